#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QWidget>
#include <array>

class QLabel;
class QLineEdit;

namespace charts {

class ChartCollection;
struct ChartContext;
class frmChart;

// The values window "Values": a small tool window, kept on top where the
// desktop allows, that shows the newest value of each drawn pen of chart
// `ValuesChart` in bold digits, with the pen's name on a band in the pen's
// colour and its unit. Pen 0 top left, 1 top right, 2 bottom left, 3 bottom
// right.
//
// A chart asks for it with `valuesWindowRequested` (after `showvalues` has set
// `ValuesChart`, `CurrentChart` and `ValuesShown`) and closes it with
// `valuesWindowCloseRequested`; `attach` connects a chart to it. The window
// refreshes from its chart's `valuesRefreshed`, follows the chart to its new
// number when an earlier chart closes, and closes when its chart closes.
class frmValues : public QWidget {
    Q_OBJECT

public:
    static constexpr int kPens = 4;
    static constexpr int kWidthTwips = 2760;
    static constexpr int kHeightTwips = 1215;

    frmValues(ChartContext& context, ChartCollection& charts, QWidget* parent = nullptr);

    // Connects the chart's requests to open and to close this window.
    void attach(frmChart& chart);

    // Caption, place beside chart `ValuesChart`, set-up, show on top.
    void Form_Load();
    // Names, colours and units of the pens of chart `ValuesChart`, then its
    // newest values.
    void Make_Show_Setup();
    // Closes the window (`Form_Unload`); nothing when it is not open.
    void unload();

    QLineEdit* PenDisp(int i) const;
    QLabel* chn_show(int i) const;
    QLabel* unit(int i) const;
    // The chart whose values the window shows; null when none.
    frmChart* shownChart() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void watch(frmChart* chart);
    void showValues();
    void followRenumbering();
    // Places each pen's band, value and unit and sizes the window to them.
    void layOut();

    ChartContext& m_ctx;
    QPointer<ChartCollection> m_charts;
    QPointer<frmChart> m_chart;
    QMetaObject::Connection m_refresh;
    std::array<QLineEdit*, kPens> m_names{};
    std::array<QLabel*, kPens> m_values{};
    std::array<QLabel*, kPens> m_units{};
    // Room of each pen's value: the widest value shown since the set-up, in
    // pixels. The unit stands after it, so it does not move with every digit.
    std::array<int, kPens> m_valueRoom{};
};

}  // namespace charts
