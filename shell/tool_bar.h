#pragma once

#include <QHash>
#include <QIcon>
#include <QProxyStyle>
#include <QString>
#include <QStyle>
#include <functional>

class QAction;
class QMainWindow;
class QObject;
class QToolBar;

namespace shell {

// The window's "Tool Bar" (object name "tbrToolBar"): along the top, neither
// movable nor floatable.
QToolBar* addWindowToolBar(QMainWindow* window);

// A button on `bar` known by its key (its object name): it shows `icon` and
// `toolTip`, no text, and calls `onClick(key)` while `receiver` lives.
QAction* addKeyedButton(QToolBar* bar, const QString& key, const QString& toolTip,
                        const QIcon& icon, QObject* receiver,
                        std::function<void(const QString&)> onClick);

// Standard picture `which` of `style` at the sizes toolbars, status bars and
// title bars show (16 to 32 pixels). The style's own icon holds every size it
// comes in, up to 128 pixels, decoded when it is asked for: about 90 KB a
// picture, for pictures asked for by the dozen at the start.
QIcon smallStandardIcon(const QStyle* style, QStyle::StandardPixmap which);

// The program's style: the application's own, except that the title-bar
// pictures and the toolbar extension arrows are drawn once and shared. Every
// chart window asks for them for its window menu, every tool bar and menu bar
// for its arrow, and the style would otherwise draw them again for each
// (about 15 KB a window).
class SharedIconStyle : public QProxyStyle {
public:
    // Takes over `base`; the default style when null.
    explicit SharedIconStyle(QStyle* base = nullptr);
    QIcon standardIcon(StandardPixmap which, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;

private:
    mutable QHash<int, QIcon> m_icons;
};

// Puts a SharedIconStyle over the application's current style.
void shareStandardIcons();

// The button of `bar` whose key is `key`; null when there is none.
QAction* keyedButton(const QToolBar* bar, const QString& key);

}  // namespace shell
