/*
 * Edits the limits of one chart axis in a small tool window and applies them while they are typed.
 * ShowAxisScaling reads the axis from the chart, fills the boxes and keeps the chart and
 * SourceAxis, from which targets, applyX and applyY then work. A key release reaches XY_Val_KeyUp
 * through eventFilter, and targets picks the charts to change. The unload timer closes the window
 * unless typing or the pointer over the window stops it. AxisScalingHost creates the form on first
 * use and holds it in a QPointer that turns null once the closed form is deleted.
 */
#include "charts/interaction/frm_axis_scaling.h"

#include <QCheckBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <cmath>

#include "charts/engine/chart_collection.h"
#include "charts/engine/frm_chart.h"
#include "charts/engine/rt_chart.h"
#include "charts/interaction/axis_scaling_rules.h"
#include "recording/data_buffer.h"
#include "shell/program_state.h"
#include "shell/window_fit.h"

namespace charts {

namespace {

// Places of the design, in twips of the window's inside.
constexpr int kValueLeft = 570;
// At scale 1, 15 twips make a pixel, so these tops become 6 and 32 px.
constexpr int kValueTop[2] = {90, 480};
constexpr int kValueHeight = 285;
constexpr int kFixLeft = 150;
constexpr int kFixTop[3] = {150, 540, 900};
constexpr int kFixSize = 195;
constexpr int kScopeWidth = 1515;
constexpr int kUnitLeft = 1500;
constexpr int kUnitTop[2] = {120, 510};
constexpr int kUnitWidth = 435;
constexpr int kUnitHeight = 255;
// The inside holds every control with a margin.
constexpr int kInsideWidth = 2000;
constexpr int kInsideHeight = 1185;

// The chart keeps one current selection, and the window and scale calls after this act on it, so
// the axis must be selected before its limits are read or set.
void selectAxis(RtChart& rt, int window, int dimension) {
    rt.setWnd_Select(window);
    rt.setScale_Select(window);
    rt.setScaleDimension(dimension);
}

}  // namespace

frmAxisScaling::frmAxisScaling(ChartCollection& charts, QWidget* parent)
    : QWidget(parent), m_charts(charts) {
    // A tool window on top of the others, without minimise and maximise
    // buttons and without a task-bar entry.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setWindowTitle(QStringLiteral("axis scaling"));
    // Closing this window must not end the program, even if it is the last one open.
    setAttribute(Qt::WA_QuitOnClose, false);
    // Without tracking, Qt sends mouse moves only while a button is held, and event() would miss a
    // pointer that merely passes over.
    setMouseTracking(true);
    // Must come before createControls, whose geometry goes through scaled() and so through
    // m_scale.
    m_scale = shell::designFontScale(fontMetrics());
    createControls();
    // The inside holds every control, the check boxes with their whole texts.
    QRect used;
    for (const QWidget* w : findChildren<QWidget*>()) used |= w->geometry();
    setFixedSize(QSize(scaled(kInsideWidth), scaled(kInsideHeight))
                     .expandedTo(QSize(used.right() + scaled(kFixLeft), used.bottom() + 1)));

    m_tmrUnload.setInterval(kUnloadMs);
    connect(&m_tmrUnload, &QTimer::timeout, this, &frmAxisScaling::tmrUnload_Timer);
}

frmAxisScaling::~frmAxisScaling() = default;

void frmAxisScaling::createControls() {
    for (int i = 0; i < 2; ++i) {
        auto* box = new QLineEdit(QStringLiteral("1"), this);
        box->setObjectName(QStringLiteral("XY_Val(%1)").arg(i));
        box->setAlignment(Qt::AlignRight);
        box->setGeometry(scaled(kValueLeft), scaled(kValueTop[i]), scaled(kValueBoxTwips),
                         scaled(kValueHeight));
        box->setMouseTracking(true);
        box->installEventFilter(this);
        m_values[i] = box;

        auto* unit = new QLabel(QStringLiteral("[s]"), this);
        unit->setObjectName(QStringLiteral("lblUnit(%1)").arg(i));
        unit->setGeometry(scaled(kUnitLeft), scaled(kUnitTop[i]), scaled(kUnitWidth),
                          scaled(kUnitHeight));
        m_units[i] = unit;
    }
    for (int i = 0; i < 3; ++i) {
        auto* box = new QCheckBox(i == 2 ? QStringLiteral("to all windows") : QString(), this);
        box->setObjectName(QStringLiteral("auto_XY(%1)").arg(i));
        box->setToolTip(QStringLiteral("fix value"));
        box->setGeometry(scaled(kFixLeft), scaled(kFixTop[i]),
                         scaled(i == 2 ? kScopeWidth : kFixSize), scaled(kFixSize));
        if (i < 2) box->setMinimumSize(box->sizeHint());
        // Replaces the size given by setGeometry with the size hint, so that only the position is
        // kept from the design.
        box->adjustSize();
        // Only the user's click acts: filling the dialog sets the boxes too.
        connect(box, &QCheckBox::clicked, this, [this, i] { auto_XY_Click(i); });
        m_fix[i] = box;
    }
}

int frmAxisScaling::SourceChart() const { return m_source ? m_source->ChartNr : 0; }

// ---- hand-over -------------------------------------------------------------------

void frmAxisScaling::ShowAxisScaling(frmChart& chart, int Axis) {
    RtChart& rt = *chart.rtChart();
    const shell::DecimalChars dc = m_charts.context().state.decimalChars;
    AxisView view;
    view.scroll = chart.Scroll;
    view.xyMode = chart.xyMode();
    for (int i = 0; i < frmChart::kFixBoxes; ++i) view.fixBoxes[i] = chart.auto_XY(i)->isChecked();
    // Axis 1 and 2 are also the numbers of the chart windows with the left and right Y scale. The
    // X axis is read from window 1 alone, as applyX gives both windows the same range.
    if (Axis == 1 || Axis == 2) {
        selectAxis(rt, Axis, RtChart_Vert);
        view.ymin = rt.WndYmin();
        view.height = rt.WndHeight();
        view.yLabel = rt.LabelCaption();
    } else {
        selectAxis(rt, 1, RtChart_Horz);
        view.xmin = rt.WndXmin();
        view.width = rt.WndWidth();
        view.xFactor = rt.ScaleFactor();
        view.xLabel = rt.LabelCaption();
    }
    const std::optional<AxisHandOver> h = handOverAxis(Axis, view, dc);
    // Without a hand-over the dialog keeps its former chart, axis and texts and is not shown by
    // this call.
    if (!h) return;

    for (int i = 0; i < 2; ++i) {
        m_fix[i]->setVisible(h->fixVisible[i]);
        m_fix[i]->setChecked(h->fixChecked[i]);
        m_values[i]->setVisible(h->valueVisible[i]);
        // Filling the box applies nothing to the chart, because eventFilter reacts to key releases
        // and not to text changes.
        if (h->text[i]) m_values[i]->setText(*h->text[i]);
        if (h->toolTip[i]) m_values[i]->setToolTip(*h->toolTip[i]);
        if (h->widthTwips[i]) {
            m_values[i]->resize(scaled(*h->widthTwips[i]), m_values[i]->height());
        }
        m_units[i]->setText(h->unit);
        m_units[i]->setVisible(h->unitVisible[i]);
    }
    setWindowTitle(h->caption);
    m_source = &chart;
    SourceAxis = h->SourceAxis;
    // Each hand-over starts with the source chart alone, so a tick set for an earlier axis cannot
    // spread the next change to other charts.
    m_fix[2]->setChecked(false);
    show();
    raise();
}

// ---- values ------------------------------------------------------------------------

QList<frmChart*> frmAxisScaling::targets() const {
    QList<frmChart*> list;
    const frmChart* source = m_source;
    if (!source) return list;
    const ChartTables& t = m_charts.context().tables;
    const float sourceXY = t.ChartSettings(source->ChartNr, chart_slot::kXYMode);
    const bool all = m_fix[2]->isChecked();
    for (int n = 1; n <= m_charts.NrChilds(); ++n) {
        frmChart* chart = m_charts.GRFchilds(n);
        if (!chart || (chart != source && !all)) continue;
        // The X values depend on the X-Y mode, so charts of another mode are left out. With charts
        // 1 to 3 holding modes 0, 1 and 1 and chart 2 as the source, "to all windows" gives charts
        // 2 and 3 for X but all three for a Y axis.
        if (SourceAxis == -1 && t.ChartSettings(n, chart_slot::kXYMode) != sourceXY) continue;
        list << chart;
    }
    return list;
}

void frmAxisScaling::XY_Val_KeyUp(int Index) {
    m_tmrUnload.stop();
    if (Index != 0 && Index != 1) return;
    for (frmChart* chart : targets()) {
        // The list holds plain pointers. If this chart is destroyed while it takes the values, the
        // loop ends before it touches the rest of the list, which may be stale too.
        QPointer<frmChart> alive(chart);
        if (SourceAxis == -1) {
            applyX(*chart, Index);
        } else {
            applyY(*chart, Index);
        }
        if (!alive) break;
    }
    m_charts.context().state.SettingsChanged = true;
}

void frmAxisScaling::applyX(frmChart& chart, int Index) {
    ChartContext& ctx = m_charts.context();
    RtChart& rt = *chart.rtChart();
    // Has to run before the new limits are set, while the chart still has the old ones.
    chart.saveZoomPrevious();
    selectAxis(rt, 1, RtChart_Horz);

    XAxisInput in;
    in.text = {m_values[0]->text(), m_values[1]->text()};
    in.keyIndex = Index;
    in.xyMode = chart.xyMode();
    in.scroll = chart.Scroll;
    in.xmin = rt.WndXmin();
    in.width = rt.WndWidth();
    const int rows = ctx.buffer.Rows();
    // Rows() is also the number of the newest row, so with 5 rows this reads the time of row 4.
    // With an empty buffer the field keeps its initial value.
    if (rows >= 1) in.newestButOne = ctx.buffer.RowTime(rows - 1);
    const XAxisResult r = applyXAxis(in, ctx.state.decimalChars);

    // Windows 1 and 2 carry the left and right Y axis over the same X axis, so both need the same
    // range or their curves would drift apart.
    for (int w = 1; w <= 2; ++w) {
        selectAxis(rt, w, RtChart_Horz);
        rt.setWndXmin(r.xmin);
        rt.setWndWidth(r.width);
        rt.setScaleFactor(r.factor);
        if (r.places) rt.setScalePlaces(*r.places);
        // The scale action is switched for this rescale only and then put back to
        // RtChart_ScaleInitialize, the one applyY rescales with.
        rt.setScaleAction(RtChart_ScaleChangeWindow);
        rt.setAction(RtChart_Rescale);
        rt.setScaleAction(RtChart_ScaleInitialize);
    }
    ctx.tables.setPenSettings(chart.ChartNr, 2, pen_slot::kXAxis, r.recordMin);
    ctx.tables.setPenSettings(chart.ChartNr, 3, pen_slot::kXAxis, r.recordMax);
    chart.X_relabel();
    chart.redraw_all();
}

void frmAxisScaling::applyY(frmChart& chart, int Index) {
    ChartContext& ctx = m_charts.context();
    RtChart& rt = *chart.rtChart();
    // SourceAxis counts the Y axes from 0, the chart windows count from 1: the right axis is 1
    // here and window 2 there.
    const int a = SourceAxis + 1;
    chart.saveZoomPrevious();
    selectAxis(rt, a, RtChart_Vert);
    // A chart that does not show this Y axis is not rescaled, which matters when "to all windows"
    // reaches charts with only one.
    if (rt.ScaleVisibility() == RtChart_Hidden) return;

    const YAxisResult r =
        applyYAxis({m_values[0]->text(), m_values[1]->text()}, Index, ctx.state.decimalChars);
    // A limit the rules return empty stays as the chart has it.
    if (r.ymin) rt.setWndYmin(*r.ymin);
    if (r.height) rt.setWndHeight(*r.height);
    rt.setScaleAction(RtChart_ScaleInitialize);
    rt.setAction(RtChart_Rescale);
    // Display actions go to the selected channel, so every channel is selected in turn after the
    // rescale.
    for (int channel = 1; channel <= RtChart::kChannels; ++channel) {
        rt.setChn_Select(channel);
        rt.setChnDspAction(RtChart_ChnInitialize);
        rt.setAction(RtChart_EnablePaint);
    }
    chart.setScalePlaces(a);
    chart.redraw_all();
    // Only the limit of the box typed in is recorded, and only if the rules return one, whereas
    // applyX records both ends each time.
    if (r.record) {
        ctx.tables.setPenSettings(chart.ChartNr, yLimitEntry(SourceAxis, Index), pen_slot::kYLimits,
                                  *r.record);
    }
}

// ---- fix boxes and closing ----------------------------------------------------------

void frmAxisScaling::auto_XY_Click(int Index) {
    // Ticking "to all windows" changes no chart by itself; targets reads the box at the next key
    // or fix click.
    if (Index == 2) {
        if (!m_fix[2]->isChecked()) m_tmrUnload.stop();
        return;
    }
    const std::optional<int> box = chartFixBox(SourceAxis, Index);
    if (!box) return;
    const bool on = m_fix[Index]->isChecked();
    for (frmChart* chart : targets()) {
        QCheckBox* chartBox = chart->auto_XY(*box);
        // Charts already in the wanted state are skipped, so their handler runs only for a real
        // change.
        if (!chartBox || chartBox->isChecked() == on) continue;
        chartBox->setChecked(on);
        // setChecked emits no clicked signal, so the chart's handler is called directly.
        chart->auto_XY_Click(*box);
    }
    m_tmrUnload.stop();
}

void frmAxisScaling::enableUnloadTimer() {
    // start() on a running timer would begin the 2 s again, and a pointer moving over a chart
    // would keep the dialog open.
    if (!m_tmrUnload.isActive()) m_tmrUnload.start();
}

void frmAxisScaling::tmrUnload_Timer() {
    // The timer is not single-shot and would fire again.
    m_tmrUnload.stop();
    close();
}

bool frmAxisScaling::event(QEvent* event) {
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) m_tmrUnload.stop();
    return QWidget::event(event);
}

bool frmAxisScaling::eventFilter(QObject* watched, QEvent* event) {
    for (int i = 0; i < 2; ++i) {
        if (watched != m_values[i]) continue;
        if (event->type() == QEvent::KeyRelease) {
            // The key press has already changed the text, so the new value can be read before the
            // box handles the release. Keys that change nothing, such as the arrows, apply the
            // values too.
            XY_Val_KeyUp(i);
        } else if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) {
            m_tmrUnload.stop();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- the host ------------------------------------------------------------------------

AxisScalingHost::AxisScalingHost(ChartCollection& charts, QObject* parent)
    : QObject(parent), m_charts(charts) {}

// The parent window may have deleted the form already; the pointer is then null and the delete
// does nothing.
AxisScalingHost::~AxisScalingHost() { delete m_form.data(); }

frmAxisScaling* AxisScalingHost::load() {
    if (!m_form) {
        m_form = new frmAxisScaling(m_charts, m_parent);
        // Unloaded when closed: the next opening starts afresh.
        m_form->setAttribute(Qt::WA_DeleteOnClose);
    }
    return m_form;
}

// A loaded form need not be visible: place() creates it hidden, and after a close it exists until
// its deferred deletion.
bool AxisScalingHost::Visible() const { return m_form && m_form->isVisible(); }

void AxisScalingHost::enableUnloadTimer() {
    if (m_form) m_form->enableUnloadTimer();
}

// Loads the form if needed, and a following ShowAxisScaling fills that same form, so the position
// holds.
void AxisScalingHost::place(const QPoint& screen) { load()->move(screen); }

void AxisScalingHost::ShowAxisScaling(frmChart& chart, int Axis) {
    load()->ShowAxisScaling(chart, Axis);
}

}  // namespace charts
