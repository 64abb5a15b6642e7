#include "charts/interaction/frm_values.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <cmath>

#include "charts/engine/chart_collection.h"
#include "charts/engine/chart_context.h"
#include "charts/engine/color_palette.h"
#include "charts/engine/frm_chart.h"
#include "charts/engine/rt_chart_color.h"
#include "charts/interaction/chart_annotation_rules.h"
#include "recording/data_buffer.h"
#include "shell/helpers.h"
#include "shell/program_state.h"
#include "shell/units.h"

namespace charts {

namespace {

QFont boldFont(double points) {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(points);
    font.setBold(true);
    return font;
}

// The designed block of a pen in twips: a 2 x 2 grid of blocks 1440 wide and
// 600 high, pen 0 top left; in each the name band at its top left, the value
// below it from 300 and the unit from 840. The window is 2760 x 1215.
constexpr int kBlockWidth = 1440;
constexpr int kBlockHeight = 600;
constexpr int kBandWidth = 1315;
constexpr int kBandHeight = 195;
constexpr int kValueLeft = 300;
constexpr int kValueTop = 180;
constexpr int kUnitLeft = 840;

// Room a read-only text box needs beside its text (frame and margins).
constexpr int kTextBoxMargins = 8;

}  // namespace

frmValues::frmValues(ChartContext& context, ChartCollection& charts, QWidget* parent)
    : QWidget(parent), m_ctx(context), m_charts(&charts) {
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setWindowTitle(QStringLiteral("Values"));

    for (int i = 0; i < kPens; ++i) {
        auto* name = new QLineEdit(this);
        name->setObjectName(QStringLiteral("PenDisp(%1)").arg(i));
        name->setReadOnly(true);
        name->setFrame(false);
        name->setAlignment(Qt::AlignCenter);
        name->setFont(boldFont(8.25));
        name->setFocusPolicy(Qt::NoFocus);
        m_names[i] = name;

        auto* value = new QLabel(QStringLiteral("x.xxx"), this);
        value->setObjectName(QStringLiteral("chn_show(%1)").arg(i));
        value->setFont(boldFont(9.75));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->adjustSize();
        m_values[i] = value;

        auto* unitLabel = new QLabel(QStringLiteral("[nA]"), this);
        unitLabel->setObjectName(QStringLiteral("unit(%1)").arg(i));
        unitLabel->setFont(boldFont(9.75));
        unitLabel->adjustSize();
        m_units[i] = unitLabel;
    }
    layOut();

    connect(&charts, &ChartCollection::chartsRenumbered, this, &frmValues::followRenumbering);
}

QLineEdit* frmValues::PenDisp(int i) const { return i >= 0 && i < kPens ? m_names[i] : nullptr; }
QLabel* frmValues::chn_show(int i) const { return i >= 0 && i < kPens ? m_values[i] : nullptr; }
QLabel* frmValues::unit(int i) const { return i >= 0 && i < kPens ? m_units[i] : nullptr; }

frmChart* frmValues::shownChart() const { return m_chart.data(); }

void frmValues::attach(frmChart& chart) {
    connect(&chart, &frmChart::valuesWindowRequested, this, &frmValues::Form_Load,
            Qt::UniqueConnection);
    connect(&chart, &frmChart::valuesWindowCloseRequested, this, &frmValues::unload,
            Qt::UniqueConnection);
}

void frmValues::Form_Load() {
    setWindowTitle(QStringLiteral("Values"));
    if (frmChart* chart = m_charts ? m_charts->GRFchilds(m_ctx.ValuesChart) : nullptr) {
        // Beside the chart: its top left corner moved by the window's own size.
        const QWidget* frame =
            chart->subWindow() ? static_cast<QWidget*>(chart->subWindow()) : chart;
        const QPoint corner =
            frame->isWindow() ? frame->frameGeometry().topLeft() : frame->mapToGlobal(QPoint());
        move(corner + QPoint(width(), height()));
    }
    Make_Show_Setup();
    m_ctx.ValuesShown = true;
    show();
    raise();
    activateWindow();
}

void frmValues::Make_Show_Setup() {
    // Names, colours and units come from the chart whose values are shown, so
    // that the window never mixes two charts.
    const int c = m_ctx.ValuesChart;
    const ChartTables& t = m_ctx.tables;
    for (int i = 0; i < kPens; ++i) {
        const bool drawn = t.PenSettings(c, i, pen_slot::kDrawn) != 0.0f;
        m_names[i]->setVisible(drawn);
        m_values[i]->setVisible(drawn);
        m_units[i]->setVisible(drawn);

        m_names[i]->setText(t.ChartNames(c, i));
        QPalette pal = m_names[i]->palette();
        if (const auto color = colorValueOf(GetPen(t.PenSettings(c, i, pen_slot::kColor)))) {
            pal.setColor(QPalette::Base, colorFromWin(*color, palette()));
        }
        pal.setColor(QPalette::Text, Qt::white);
        m_names[i]->setPalette(pal);

        m_units[i]->setText(QStringLiteral("[") +
                            shell::unitText(t.PenSettings(c, i, pen_slot::kUnitCode)) +
                            QStringLiteral("]"));
        m_units[i]->adjustSize();
        m_valueRoom[i] = 0;
    }
    layOut();
    if (m_ctx.ValuesChart == 0 || !m_charts) return;
    if (frmChart* chart = m_charts->GRFchilds(m_ctx.ValuesChart)) {
        watch(chart);
        chart->Show_Values_Now();
    }
}

void frmValues::watch(frmChart* chart) {
    if (m_chart == chart && m_refresh) return;
    disconnect(m_refresh);
    m_chart = chart;
    m_refresh = connect(chart, &frmChart::valuesRefreshed, this, &frmValues::showValues);
}

void frmValues::showValues() {
    const frmChart* chart = m_chart.data();
    if (!chart) return;
    const shell::DecimalChars& dc = m_ctx.state.decimalChars;
    const recording::DataBuffer& buffer = m_ctx.buffer;
    setWindowTitle(valuesCaption(buffer.RowTime(buffer.Rows()), dc));
    const std::array<float, kPens> vals = {chart->val1, chart->val2, chart->val3, chart->val4};
    bool wider = false;
    for (int i = 0; i < kPens; ++i) {
        QLabel* label = m_values[i];
        label->setText(shell::FormatByMagnitude(vals[i], dc));
        label->adjustSize();
        wider = wider || label->width() > m_valueRoom[i];
    }
    if (wider) layOut();
}

void frmValues::layOut() {
    // Where each pen's unit stands and what the pen needs, from its block's
    // left edge: the band for its name, and the value with its unit after it
    // (at the designed place at least).
    std::array<int, kPens> unitLeft{};
    std::array<int, kPens> need;
    need.fill(px(kBandWidth));
    for (int i = 0; i < kPens; ++i) {
        m_valueRoom[i] = std::max(m_valueRoom[i], m_values[i]->width());
        const int gap = m_units[i]->fontMetrics().horizontalAdvance(QLatin1Char(' '));
        unitLeft[i] = std::max(px(kUnitLeft), px(kValueLeft) + m_valueRoom[i] + gap);
        const QLineEdit* name = m_names[i];
        // A pen that is not drawn shows nothing and needs no more room.
        if (name->isHidden()) continue;
        need[i] = std::max({px(kBandWidth),
                            name->fontMetrics().horizontalAdvance(name->text()) + kTextBoxMargins,
                            unitLeft[i] + m_units[i]->width()});
    }
    // Pens 0 and 2 share the left column, 1 and 3 the right one; a column is
    // as wide as designed or as its widest pen needs, with the designed room
    // after its bands.
    const std::array<int, 2> bands = {std::max(need[0], need[2]), std::max(need[1], need[3])};
    const int leftColumn = bands[0] + px(kBlockWidth - kBandWidth);
    const int width = std::max(px(kWidthTwips),
                               leftColumn + bands[1] + px(kWidthTwips - kBlockWidth - kBandWidth));
    int height = px(kHeightTwips);
    for (int i = 0; i < kPens; ++i) {
        const int x = i % 2 == 0 ? 0 : leftColumn;
        const int y = px(i < 2 ? 0 : kBlockHeight);
        m_names[i]->setGeometry(x, y, bands[i % 2], px(kBandHeight));
        m_values[i]->move(x + px(kValueLeft), y + px(kValueTop));
        m_units[i]->move(x + unitLeft[i], y + px(kValueTop));
        height = std::max(height, m_values[i]->geometry().bottom() + 1);
    }
    setFixedSize(width, height);
}

void frmValues::unload() {
    if (isHidden()) return;
    close();
}

void frmValues::closeEvent(QCloseEvent* event) {
    m_ctx.ValuesShown = false;
    disconnect(m_refresh);
    m_chart = nullptr;
    QWidget::closeEvent(event);
}

void frmValues::followRenumbering() {
    if (!m_chart || isHidden() || !m_charts) return;
    const int nr = m_chart->ChartNr;
    if (m_charts->GRFchilds(nr) != m_chart) {
        // Its chart has closed.
        unload();
        return;
    }
    m_ctx.ValuesChart = nr;
}

}  // namespace charts
