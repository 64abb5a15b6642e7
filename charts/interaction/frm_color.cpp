/*
 * Shows the palette as a grid of buttons and reports the picked colour through selColor,
 * selColorNr and a signal. Form_Load puts the focus on the button of selColorNr, so that number
 * must be set first. A click hides the window and keeps the choice, while closing it resets both
 * fields to 0.
 */
#include "charts/interaction/frm_color.h"

#include <QCloseEvent>
#include <QColor>
#include <QToolButton>

#include "charts/engine/color_palette.h"

namespace charts {

namespace {

// The lowest byte is red and the third is blue: 0xFF8000 gives red 0, green 128, blue 255.
QColor toQColor(quint32 value) {
    return QColor(static_cast<int>(value & 0xFFu), static_cast<int>((value >> 8) & 0xFFu),
                  static_cast<int>((value >> 16) & 0xFFu));
}

}  // namespace

frmColor::frmColor(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setWindowTitle(QStringLiteral("Color"));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setFixedSize(95, 96);  // 1425 x 1440 twips
    m_backColors = kPalette;
    for (int i = 0; i < kButtons; ++i) {
        auto* button = new QToolButton(this);
        // Button 6 stands in column 2, row 1, at x = 50, y = 26.
        button->setGeometry(2 + (i % 4) * kPitchPx, 2 + (i / 4) * kPitchPx, kButtonPx, kButtonPx);
        button->setFocusPolicy(Qt::StrongFocus);
        button->setAccessibleName(QStringLiteral("C1(%1)").arg(i));
        connect(button, &QToolButton::clicked, this, [this, i] { C1_Click(i); });
        m_buttons[i] = button;
    }
}

double frmColor::GetPen(double Nr) { return charts::GetPen(Nr); }

QToolButton* frmColor::C1(int index) const {
    return index >= 0 && index < kButtons ? m_buttons[index] : nullptr;
}

void frmColor::Form_Load(QWidget* propertiesDialog) {
    if (propertiesDialog) {
        move(propertiesDialog->frameGeometry().topLeft() + QPoint(kOffsetPx, kOffsetPx));
    }
    for (int i = 0; i < kButtons; ++i) {
        m_backColors[i] = kPalette[i];
        // The focused button, the current colour, carries a thick dark frame.
        m_buttons[i]->setStyleSheet(
            QStringLiteral("QToolButton { background-color: %1; border: 1px solid gray; }"
                           "QToolButton:focus { border: 3px solid black; }")
                .arg(toQColor(m_backColors[i]).name()));
    }
    // A number outside 0 to 15 gives null here and leaves the focus alone.
    if (QToolButton* current = C1(selColorNr)) current->setFocus();
}

void frmColor::C1_Click(int Index) {
    if (Index < 0 || Index >= kButtons) return;
    selColor = static_cast<qint32>(m_backColors[Index]);
    selColorNr = Index;
    // hide() sends no close event, so closeEvent cannot reset the choice.
    hide();
    emit colorChosen(selColor, selColorNr);
}

void frmColor::closeEvent(QCloseEvent* event) {
    // 0 is also the number of the first button, so closedWithoutChoice is what tells the two cases
    // apart.
    selColor = 0;
    selColorNr = 0;
    QWidget::closeEvent(event);
    emit closedWithoutChoice();
}

}  // namespace charts
