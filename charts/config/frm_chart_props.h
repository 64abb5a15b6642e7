#pragma once

#include <QPointer>
#include <QWidget>
#include <array>

#include "charts/config/chart_props_rules.h"
#include "shell/helpers.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;

namespace charts {

class ChartPropertiesHost;
class ChartTables;
class frmChart;
class frmColor;

// The chart properties dialog "Chart Properties": the chart's name and
// colours, and on four tabs each pen's name, draw switch, sources, operator,
// conversion, temperature correction, unit, axis and colour. Every change goes
// into the chart and pen tables at once and to the chart window; closing
// checks the pen names and recalculates the pens. There is no Cancel.
//
// The dialog works on one chart: the one it was opened or last reloaded for
// (`Form_Load`, `assignChart`). It follows that chart when an earlier chart
// closes, and another chart becoming current meanwhile does not redirect it.
class frmChartProps : public QWidget {
    Q_OBJECT

public:
    static constexpr int kPens = 4;
    static constexpr int kPenNameLength = 19;
    static constexpr int kChartNameLength = 180;

    explicit frmChartProps(ChartPropertiesHost& host, QWidget* parent = nullptr);
    ~frmChartProps() override;

    // The opening sequence for chart `CurrentChart`: caption and place from
    // its window, the lists, then `assignChart`. False when there is no such
    // chart window (nothing is shown then).
    bool Form_Load();
    // Loads chart `CurrentChart` into the controls and shows the dialog; 1.
    double assignChart();
    // What a new dialog opened for chart `CurrentChart` (`Form_Load`, then
    // `assignChart` once more, as the host's `assignChart` does) and closed
    // again does to the tables, the hardware's unit list, the chart window and
    // the values window, without building a dialog; step for step the
    // handlers those two loads and the closing run, which must follow any
    // change to them. False, with nothing done, when the closing would be
    // refused (a drawn pen without a name): only a dialog can ask for it.
    static bool assignAndCloseUnbuilt(ChartPropertiesHost& host);
    // The closing step: false (with a message) while a drawn pen has no name.
    bool QueryUnload();
    // The close request (close box, OK, another part of the program): the
    // closing step, then the dialog goes. False when it was refused.
    bool requestClose();
    // The host has let the dialog go (it is deleted soon): it no longer
    // follows its chart.
    void releaseChart();

    // The chart the dialog works on; 0 when it is gone.
    int chartNr() const;
    frmChart* chart() const;
    bool ChartAssigned() const { return m_chartAssigned; }

    // ---- handlers (public for the loading step and the other windows) ----
    void cmbDevice_Click(int p);
    void cmbDiffDevice_Click(int p);
    void cmbChannel_Click(int p);
    void cmbDiffChannel_Click(int p);
    void cmbDiffOperator_Click(int p);
    void chkTempCorr_Click(int p);
    void chkDraw_Click(int Index);
    void PenName_Change(int Index);
    void PenName_LostFocus(int Index);
    void Option1_Click(int Index);
    void cmbAxis_Click(int k);
    void cmbConcUnit_Click(int k);
    void btPenColor_Click(int k);
    void btChartColor_Click(int Index);
    void ChartName_Change();
    // "Copy": the chart into a new chart window, which becomes the current one.
    void btCopy_Click();
    // "Chart vs ": X-Y mode of the chart on or off, and the release of the
    // mouse on the box (the chart's scales set up again, then the switch).
    void chkChartXY_Click();
    void chkChartXY_MouseUp();
    void cmdHelp_Click(int i);
    void cmdOK_Click();
    // The number routine of the offset, gain, coefficient and weight boxes.
    void ChnOffset_LostFocus(int k);
    void ChnGain_LostFocus(int k);
    void TempSens_LostFocus(int k);
    void DiffChnWt_LostFocus(int k);

    // ---- controls ----
    QLineEdit* ChartName() const { return m_chartName; }
    QPushButton* btCopy() const { return m_btCopy; }
    QCheckBox* chkChartXY() const { return m_chkChartXY; }
    QLabel* lblChartVS() const { return m_lblChartVS; }
    QToolButton* btChartColor(int i) const { return shell::controlAt(m_btChartColor, i); }
    QToolButton* btPenColor(int k) const { return shell::controlAt(m_btPenColor, k); }
    QTabWidget* SSTab2() const { return m_tabs; }
    QPushButton* cmdOK() const { return m_cmdOK; }
    QCheckBox* chkDraw(int k) const { return shell::controlAt(m_chkDraw, k); }
    QLineEdit* PenName(int k) const { return shell::controlAt(m_penName, k); }
    QLabel* lblFreePen(int k) const { return shell::controlAt(m_lblFreePen, k); }
    QComboBox* cmbAxis(int k) const { return shell::controlAt(m_cmbAxis, k); }
    QComboBox* cmbDevice(int k) const { return shell::controlAt(m_cmbDevice, k); }
    QComboBox* cmbChannel(int k) const { return shell::controlAt(m_cmbChannel, k); }
    QToolButton* cmdHelp(int i) const { return shell::controlAt(m_cmdHelp, i); }
    QComboBox* cmbDiffDevice(int k) const { return shell::controlAt(m_cmbDiffDevice, k); }
    QWidget* diffOptions(int k) const { return shell::controlAt(m_diffOptions, k); }
    QComboBox* cmbDiffOperator(int k) const { return shell::controlAt(m_cmbDiffOperator, k); }
    QComboBox* cmbDiffChannel(int k) const { return shell::controlAt(m_cmbDiffChannel, k); }
    QLineEdit* DiffChnWt(int k) const { return shell::controlAt(m_diffChnWt, k); }
    QLabel* lblWeight(int k) const { return shell::controlAt(m_lblWeight, k); }
    QRadioButton* Option1(int i) const { return shell::controlAt(m_option1, i); }
    QLineEdit* ChnOffset(int k) const { return shell::controlAt(m_chnOffset, k); }
    QLineEdit* ChnGain(int k) const { return shell::controlAt(m_chnGain, k); }
    QLabel* lblT(int i) const { return shell::controlAt(m_lblT, i); }
    QCheckBox* chkTempCorr(int k) const { return shell::controlAt(m_chkTempCorr, k); }
    QLineEdit* TempSens(int k) const { return shell::controlAt(m_tempSens, k); }
    QLabel* Label2(int k) const { return shell::controlAt(m_label2, k); }
    QComboBox* cmbConcUnit(int k) const { return shell::controlAt(m_cmbConcUnit, k); }
    frmColor* colorPicker() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    QWidget* createPenTab(int k);
    QComboBox* sourceCombo(QWidget* parent, const QString& name, int k);
    QLineEdit* numberBox(QWidget* parent, const QString& name, int k, const QString& text,
                         void (frmChartProps::*routine)(int));
    void connectPen(int k);

    // The opening sequence's part for pen k: lists and the texts its slots give.
    void fillPenLists(int k, const QList<int>& units, const SourceCatalogue& cat);
    // The loading step for pen p.
    void assignPen(int p, const SourceCatalogue& cat);
    void bindChart(frmChart* chart);
    void placeOverChart();

    // Pen slot of the dialog's chart.
    float S(int pen, int slot) const;
    void setS(int pen, int slot, float value);
    float CS(int slot) const;
    ChartTables& tables() const;

    void applySourcePick(const SourcePick& pick, QComboBox* channel, QToolButton* help);
    // The number routine of box `box` (pen k) for pen slot `slot`.
    void numberRoutine(QLineEdit* box, int k, int slot, bool keepCaret);
    // The values window shows its pens anew (while it is shown).
    void refreshValues();
    void checkAxisUnits(int pen);
    // Colour buttons of the chart settings.
    void showChartColors();
    void showPenColor(int k);
    void ensurePicker();
    // The palette picker made a choice for the button it was opened for.
    void colorPicked(qint32 selColor, int selColorNr);
    void setTabCaption(int k, const QString& caption);
    // Tab k's caption, tooltip and hint for a drawn pen named `name` or a free pen.
    void showPenTab(int k, bool drawn, const QString& name);
    // Pen p takes the primary source its box shows when its slots name another.
    void takeShownSource(int p);

    ChartPropertiesHost& m_host;
    QPointer<frmChart> m_chart;
    QMetaObject::Connection m_chartGone;
    bool m_chartAssigned = false;
    bool m_discarded = false;
    bool m_xyReleased = false;      // the mouse was released on chkChartXY
    bool m_quietAxisCheck = false;  // checkAxisUnits shows nothing
    bool m_assigning = false;       // assignChart is loading the controls

    QLineEdit* m_chartName = nullptr;
    QPushButton* m_btCopy = nullptr;
    QCheckBox* m_chkChartXY = nullptr;
    QLabel* m_lblChartVS = nullptr;
    std::array<QToolButton*, 4> m_btChartColor{};
    std::array<QLabel*, 4> m_lblChartBackColor{};
    std::array<QToolButton*, kPens> m_btPenColor{};
    QTabWidget* m_tabs = nullptr;
    QPushButton* m_cmdOK = nullptr;

    std::array<QCheckBox*, kPens> m_chkDraw{};
    std::array<QLineEdit*, kPens> m_penName{};
    std::array<QLabel*, kPens> m_lblFreePen{};  // how a free pen is added
    std::array<QComboBox*, kPens> m_cmbAxis{};
    std::array<QComboBox*, kPens> m_cmbDevice{};
    std::array<QComboBox*, kPens> m_cmbChannel{};
    std::array<QToolButton*, 2 * kPens> m_cmdHelp{};
    std::array<QComboBox*, kPens> m_cmbDiffDevice{};
    std::array<QWidget*, kPens> m_diffOptions{};
    std::array<QComboBox*, kPens> m_cmbDiffOperator{};
    std::array<QComboBox*, kPens> m_cmbDiffChannel{};
    std::array<QLineEdit*, kPens> m_diffChnWt{};
    std::array<QLabel*, kPens> m_lblWeight{};
    std::array<QRadioButton*, 3 * kPens> m_option1{};
    std::array<QButtonGroup*, kPens> m_conversion{};
    std::array<QLineEdit*, kPens> m_chnOffset{};
    std::array<QLineEdit*, kPens> m_chnGain{};
    std::array<QLabel*, 2 * kPens> m_lblT{};
    std::array<QCheckBox*, kPens> m_chkTempCorr{};
    std::array<QLineEdit*, kPens> m_tempSens{};
    std::array<QLabel*, kPens> m_label2{};
    std::array<QComboBox*, kPens> m_cmbConcUnit{};

    // The palette picker and the colour button it was opened for: pen 0..3,
    // or 4 for the axis colour; -1 none.
    QPointer<frmColor> m_picker;
    int m_pickerTarget = -1;
    QPointer<frmChart> m_pickerChart;
};

}  // namespace charts
