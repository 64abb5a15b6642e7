#pragma once

#include <QString>
#include <QStringList>
#include <vector>

class QWidget;

namespace testsupport {

// A text that its widget cannot show whole at the widget's present size: too
// narrow or too low, or reaching past an ancestor that clips it.
struct CutText {
    QString where;  // window caption / object path of the widget
    QString kind;   // "label", "button", "group title", "header", "combo box", "popup", "cell"
    QString text;
    int needed = 0;  // pixels the text needs
    int room = 0;    // pixels it has
};

// Every label, button, check box, radio button, group title, header section,
// item cell and combo box (closed, and its popup, opened for the check) of
// `window` and its visible children that is cut. Hidden widgets are skipped;
// a widget inside a scroll area is measured against its own size, not the
// viewport's, since it can be scrolled into view.
std::vector<CutText> cutTexts(QWidget* window);

// One line per cut text, for a failure message.
QString describe(const std::vector<CutText>& cuts);

}  // namespace testsupport
