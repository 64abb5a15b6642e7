#pragma once

#include <QWidget>
#include <array>

class QToolButton;

namespace charts {

// The colour picker "Color": the 16 palette colours as buttons in four rows
// of four. The caller presets `selColor` and `selColorNr`, calls `Form_Load`
// and shows the picker; a click on a colour stores it in both and hides the
// picker (`colorChosen`). Closed with the window's close box it makes no
// choice: both read 0 afterwards (`closedWithoutChoice`).
class frmColor : public QWidget {
    Q_OBJECT

public:
    static constexpr int kButtons = 16;
    static constexpr int kButtonPx = 22;  // 335 twips
    static constexpr int kPitchPx = 24;   // 360 twips
    static constexpr int kOffsetPx = 33;  // 500 twips beside the chart properties dialog

    explicit frmColor(QWidget* parent = nullptr);

    // The chosen colour value and its number 0..15.
    qint32 selColor = 0;
    int selColorNr = 0;

    // The colour value of a colour number (see charts::GetPen).
    static double GetPen(double Nr);

    // Places the picker beside `propertiesDialog` (when given), colours the
    // buttons and puts the focus on the button of `selColorNr`.
    void Form_Load(QWidget* propertiesDialog = nullptr);
    // A palette button was clicked.
    void C1_Click(int Index);

    QToolButton* C1(int index) const;

signals:
    void colorChosen(qint32 selColor, int selColorNr);
    void closedWithoutChoice();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::array<QToolButton*, kButtons> m_buttons{};
    std::array<quint32, kButtons> m_backColors{};
};

}  // namespace charts
