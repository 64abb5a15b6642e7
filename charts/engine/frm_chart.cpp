#include "charts/engine/frm_chart.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "charts/engine/chart_collection.h"
#include "charts/engine/color_palette.h"
#include "charts/engine/rt_chart.h"
#include "charts/engine/rt_chart_color.h"
#include "platform/dialogs.h"
#include "recording/row_consumers.h"
#include "shell/program_state.h"

namespace charts {

namespace {

QRect twipsRect(int left, int top, int width, int height) {
    return QRect(px(left), px(top), px(width), px(height));
}

}  // namespace

frmChart::frmChart(ChartContext& context, ChartCollection& collection, QWidget* parent)
    : QWidget(parent), m_ctx(context), m_collection(&collection) {
    setWindowTitle(QStringLiteral("Chart 1"));
    resize(px(4770), px(3915));
    yBounds = {{{0.0f, 1.0f}, {0.0f, 1.0f}, {0.0f, 1.0f}}};
    createControls();
}

frmChart::~frmChart() {
    if (m_collection) m_collection->forget(this);
    // The chart control outlives the pen buffers by a moment (children go last).
    m_rtChart->shareArrays({});
}

void frmChart::createControls() {
    m_rtChart = new RtChart(this);
    m_rtChart->setGeometry(twipsRect(0, 360, 4725, 3495));
    // The chart draws the pen buffers where they are: each value held once.
    std::vector<const PenArray*> pens;
    for (int p = 0; p < kPens; ++p) {
        pens.push_back(&m_pens.PenY[p]);
        pens.push_back(&m_pens.PenX[p]);
    }
    m_rtChart->shareArrays(pens);

    m_toolbar = new ChartToolStrip(this);
    m_toolbar->setObjectName(QStringLiteral("tbrGraph"));
    m_toolbar->setGeometry(0, 0, width(), px(360));

    const std::array<QPoint, kFixBoxes> boxPlaces = {QPoint(60, 690),   QPoint(60, 2880),
                                                     QPoint(4470, 690), QPoint(4470, 2880),
                                                     QPoint(900, 3570), QPoint(3840, 3570)};
    const QString fixMax = QStringLiteral("fix max value");
    const QString fixMin = QStringLiteral("fix min value");
    const std::array<QString, kFixBoxes> tips = {fixMax, fixMin, fixMax, fixMin, fixMin, fixMax};
    for (int i = 0; i < kFixBoxes; ++i) {
        auto* box = new QCheckBox(this);
        box->setObjectName(QStringLiteral("auto_XY(%1)").arg(i));
        box->setGeometry(twipsRect(boxPlaces[i].x(), boxPlaces[i].y(), 195, 195));
        box->setToolTip(tips[i]);
        m_fixBoxes[i] = box;
    }

    m_legendFrame = new QFrame(this);
    m_legendFrame->setObjectName(QStringLiteral("legendFrame"));
    m_legendFrame->setFrameShape(QFrame::NoFrame);
    m_legendFrame->setAutoFillBackground(true);
    m_legendFrame->setGeometry(twipsRect(900, 390, 2955, 195));
    m_legendFrame->hide();
    for (int p = 0; p < kPens; ++p) {
        auto* label = new QLabel(m_legendFrame);
        label->setObjectName(QStringLiteral("PenDisp(%1)").arg(p));
        // The size the legend was designed for: one line in 195 twips.
        QFont font = label->font();
        font.setPointSizeF(8.25);
        label->setFont(font);
        label->hide();
        m_penLabels[p] = label;
    }

    // No style sheet of its own while hidden: each one costs its widget a
    // style of its own, kept for the whole run. A mark takes its comment's
    // colour as it comes into view.
    auto* mark = new QPushButton(this);
    mark->setObjectName(QStringLiteral("c(0)"));
    mark->setGeometry(twipsRect(0, 0, 135, 195));
    mark->setCursor(Qt::WhatsThisCursor);
    mark->setFocusPolicy(Qt::NoFocus);
    mark->hide();
    m_commentMarks.push_back(mark);

    for (QWidget* w : m_fixBoxes) w->raise();
    m_legendFrame->raise();
    // The fix boxes stand at the ends of the scales, clear of numbers and labels.
    m_rtChart->setScaleEndBox(m_fixBoxes[0]->size());
    connect(m_rtChart, &RtChart::layoutChanged, this, &frmChart::chartLayoutChanged);
    // The chart control draws when the collection's pace says so, together
    // with the other charts, and not while it cannot be seen.
    m_rtChart->setFlushRequest([this] {
        if (m_collection) m_collection->repaintPacer().request(this, this);
    });
    createToolbarCommands();
    connectInteraction();
}

QPushButton* frmChart::loadCommentMark() {
    if (commentMarkCount() > kMaxCommentMarks) return nullptr;
    QPushButton* first = m_commentMarks[0];
    auto* mark = new QPushButton(this);
    mark->setObjectName(QStringLiteral("c(%1)").arg(commentMarkCount()));
    mark->setGeometry(first->geometry());
    mark->setCursor(first->cursor());
    mark->setFocusPolicy(first->focusPolicy());
    mark->hide();
    mark->installEventFilter(this);
    m_commentMarks.push_back(mark);
    return mark;
}

void frmChart::unloadCommentMark() {
    if (m_commentMarks.size() > 1) {
        delete m_commentMarks.back();
        m_commentMarks.pop_back();
    } else {
        m_commentMarks[0]->hide();
    }
}

void frmChart::placeFixBoxes() {
    struct End {
        int axis;
        bool maxEnd;
    };
    const std::array<End, kFixBoxes> ends = {
        End{RtChart::kAxisLeft, true},  End{RtChart::kAxisLeft, false},
        End{RtChart::kAxisRight, true}, End{RtChart::kAxisRight, false},
        End{RtChart::kAxisX, false},    End{RtChart::kAxisX, true}};
    for (int i = 0; i < kFixBoxes; ++i) {
        const QRect r = m_rtChart->axisEndRect(ends[i].axis, ends[i].maxEnd);
        if (!r.isEmpty()) m_fixBoxes[i]->move(r.topLeft() + m_rtChart->pos());
    }
}

void frmChart::chartLayoutChanged() {
    // Placing the marks may change the layout once more (the room under the
    // time axis); that round is taken here rather than nested.
    if (m_followingLayout) {
        m_layoutMovedAgain = true;
        return;
    }
    m_followingLayout = true;
    for (int round = 0; round < 3; ++round) {
        m_layoutMovedAgain = false;
        placeFixBoxes();
        if (m_loaded && !m_unloaded) ShowCommentMarks();
        if (!m_layoutMovedAgain) break;
    }
    m_followingLayout = false;
}

int frmChart::legendHeight() const {
    int h = px(195);
    for (const QLabel* label : m_penLabels) h = std::max(h, label->sizeHint().height());
    return h;
}

QCheckBox* frmChart::auto_XY(int index) const {
    return index >= 0 && index < kFixBoxes ? m_fixBoxes[index] : nullptr;
}

QLabel* frmChart::PenDisp(int index) const {
    return index >= 0 && index < kPens ? m_penLabels[index] : nullptr;
}

QPushButton* frmChart::c(int index) const {
    return index >= 0 && index < commentMarkCount() ? m_commentMarks[index] : nullptr;
}

QMdiSubWindow* frmChart::subWindow() const { return qobject_cast<QMdiSubWindow*>(parentWidget()); }

bool frmChart::minimizedNow() const {
    const QMdiSubWindow* sub = subWindow();
    return sub ? sub->isMinimized() : isMinimized();
}

bool frmChart::repaintExposed() const {
    if (!m_rtChart->isVisible() || minimizedNow()) return false;
    if (const QWidget* top = window(); top && top->isMinimized()) return false;
    const QMdiSubWindow* sub = subWindow();
    const QMdiArea* area = sub ? sub->mdiArea() : nullptr;
    if (!area) return true;
    const QWidget* viewport = area->viewport();
    const QRect chart(m_rtChart->mapTo(viewport, QPoint(0, 0)), m_rtChart->size());
    std::vector<QRect> above;
    const QList<QMdiSubWindow*> stack =
        m_collection ? m_collection->stackingOrder(*area) : area->subWindowList(QMdiArea::StackingOrder);
    for (int i = stack.indexOf(const_cast<QMdiSubWindow*>(sub)) + 1; i < stack.size(); ++i) {
        if (stack[i]->isVisible()) above.push_back(stack[i]->geometry());
    }
    return partlyUncovered(chart, viewport->rect(), above);
}

void frmChart::repaintNow() {
    // The chart first: showing the moved X window may move the plot area, and
    // the marks are then placed once, where it ends up.
    m_rtChart->flush();
    if (m_marksDue) ShowCommentMarks();
}

bool frmChart::xyMode() const { return CS(chart_slot::kXYMode) != 0.0f; }

QSize frmChart::windowTwips() const {
    // The twips a window of this client size has: 120 across and 500 down are
    // its borders and caption.
    return QSize(width() * kTwipsPerPixel + 120, height() * kTwipsPerPixel + 500);
}

// ---- load ------------------------------------------------------------------------

void frmChart::Form_Load() {
    yBounds = {{{0.0f, 1.0f}, {0.0f, 1.0f}, {0.0f, 1.0f}}};
    QMdiSubWindow* sub = subWindow();
    QWidget* frame = sub ? static_cast<QWidget*>(sub) : this;
    frame->hide();
    // An open values window goes on showing its chart: `ValuesShown` stays.

    if (m_collection) ChartNr = static_cast<qint16>(m_collection->add(this));
    // Tiling leaves no chart smaller than this, so none hides another's edge.
    if (sub) sub->setMinimumSize(px(kMinWidthTwips), px(kMinHeightTwips));

    const ChartTables& t = m_ctx.tables;
    int state = 0;
    if (t.WindowGeometry(ChartNr, ChartTables::kWidth) != 0) {
        frame->setGeometry(twipsRect(t.WindowGeometry(ChartNr, ChartTables::kLeft),
                                     t.WindowGeometry(ChartNr, ChartTables::kTop),
                                     t.WindowGeometry(ChartNr, ChartTables::kWidth),
                                     t.WindowGeometry(ChartNr, ChartTables::kHeight)));
        state = roundToInteger(CS(chart_slot::kWindowState)).value_or(0);
    } else {
        const int offset = kDefaultStepTwips * ChartNr;
        frame->setGeometry(twipsRect(offset, offset, kDefaultSizeTwips, kDefaultSizeTwips));
    }

    const int comments =
        m_ctx.comments ? std::clamp(m_ctx.comments->CommentCount(), 0, kMaxCommentMarks) : 0;
    while (commentMarkCount() <= comments) loadCommentMark();

    init_GRAPH();
    // In front of the sub-window's own filter (installed by its MDI area), so
    // that the layout requests that reach this window go no further: every
    // mark or box shown, hidden or restyled sends one, and the sub-window
    // answers each by measuring its title bar and frame anew. This window
    // has no layout; its children's sizes are no matter of the sub-window.
    installEventFilter(this);
    m_ctx.state.LastActivityTime = QTime::currentTime();
    m_loaded = true;
    m_laidOut = false;
    frame->show();
    if (!m_laidOut) Form_Resize();
    applyWindowState(state);

    applyChartSettings();
    init_GRAPHScales();
    setCaptions();
}

int frmChart::windowStateNumber() const {
    const QWidget* frame = subWindow() ? static_cast<const QWidget*>(subWindow()) : this;
    if (frame->isMinimized()) return 1;
    if (frame->isMaximized()) return 2;
    return 0;
}

void frmChart::applyWindowState(int state) {
    QWidget* frame = subWindow() ? static_cast<QWidget*>(subWindow()) : this;
    if (state == 1) {
        if (!frame->isMinimized()) frame->showMinimized();
    } else if (state == 2) {
        if (!frame->isMaximized()) frame->showMaximized();
    } else if (state == 0) {
        if (frame->isMinimized() || frame->isMaximized()) frame->showNormal();
    }
}

void frmChart::applyChartSettings() {
    applyChartColors();

    if (CS(chart_slot::kToolbar) == -1.0f) {
        m_rtChart->move(0, px(330));
        m_legendFrame->move(m_legendFrame->x(), px(430));
    } else {
        showTbr();
    }

    Scaling = CS(chart_slot::kGrid) != 0.0f;
    scaling_do();
    Scroll = CS(chart_slot::kScroll) != 0.0f;
    if (Scroll) scroll_do();
    Legend = CS(chart_slot::kLegend) != 0.0f;
    if (Legend) Legend_do();

    if (const auto state = roundToInteger(CS(chart_slot::kWindowState))) applyWindowState(*state);
}

void frmChart::applyChartColors() {
    RtChart& chart = *m_rtChart;
    if (const auto back = colorValueOf(CS(chart_slot::kBackColor))) {
        chart.setBackColor(*back);
        QPalette pal = m_legendFrame->palette();
        pal.setColor(QPalette::Window, colorFromWin(*back, palette()));
        m_legendFrame->setPalette(pal);
    }
    if (const auto grid = colorValueOf(CS(chart_slot::kGridColor))) chart.setGridColor(*grid);

    const auto scalePen = roundToInteger(CS(chart_slot::kScaleColor) + 1.0);
    for (int w = 1; w <= 2; ++w) {
        chart.setWnd_Select(w);
        chart.setScale_Select(w);
        for (int dim : {RtChart_Horz, RtChart_Vert}) {
            chart.setScaleDimension(dim);
            if (scalePen) {
                chart.setScalePen(*scalePen);
                chart.setLabelPen(*scalePen);
            }
            chart.setScaleAction(RtChart_ScaleChangePen);
        }
    }
    if (const auto frameColor = colorValueOf(CS(chart_slot::kFrameColor))) {
        chart.setFrameColor(*frameColor);
    }
}

void frmChart::ResetChart(int chrtNr) { m_ctx.tables.ResetChart(chrtNr); }

// ---- layout ----------------------------------------------------------------------

void frmChart::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_loaded && !m_unloaded) Form_Resize();
}

void frmChart::Form_Resize() {
    m_laidOut = true;
    if (!m_ctx.state.LoadingSettings) m_ctx.state.SettingsChanged = true;

    const QWidget* top = window();
    const bool minimised = minimizedNow() || (top && top->isMinimized());
    if (!minimised) {
        // A window shrunk below 3000 x 2400 twips snaps back to that size.
        QWidget* frame = subWindow() ? static_cast<QWidget*>(subWindow()) : this;
        const QSize outer = frame->size() * kTwipsPerPixel;
        if (outer.width() < kMinWidthTwips || outer.height() < kMinHeightTwips) {
            if (!frame->isMaximized()) {
                frame->resize(std::max(frame->width(), px(kMinWidthTwips)),
                              std::max(frame->height(), px(kMinHeightTwips)));
            }
        }

        const QSize win = windowTwips();
        const bool toolbar = !m_toolbar->isHidden();
        m_toolbar->setGeometry(0, 0, width(), px(360));
        m_rtChart->setGeometry(0, m_rtChart->y(), px(win.width() - 120),
                               px(win.height() - 500 - (toolbar ? 330 : 0)));
        m_legendFrame->resize(std::max(0, px(win.width() - 1500)), legendHeight());
    }

    QPalette pal = m_legendFrame->palette();
    pal.setColor(QPalette::Window, colorFromWin(m_rtChart->BackColor(), palette()));
    m_legendFrame->setPalette(pal);
    CreateLegend();
    redraw_all();
    placeFixBoxes();
}

// ---- unload ----------------------------------------------------------------------

void frmChart::closeEvent(QCloseEvent* event) {
    if (!m_loaded || m_unloaded) {
        event->accept();
        return;
    }
    if (!Form_Unload()) {
        event->ignore();
        return;
    }
    event->accept();
    // Closed by itself rather than through its frame: the frame goes too.
    if (QMdiSubWindow* sub = subWindow()) {
        QTimer::singleShot(0, sub, [sub] { sub->close(); });
    }
}

void frmChart::reportFitSource(const QString& penName) {
    if (!m_ctx.dialogs) return;
    platform::MessageRequest box;
    box.text =
        QStringLiteral("Pen ") + penName + QStringLiteral(" is the data source for a Fit !") +
        QStringLiteral("\r\n") +
        QStringLiteral("To delete - first delete corresponding Fit in Advanced Data Editor.");
    m_ctx.dialogs->message(this, box);
}

bool frmChart::Form_Unload() {
    if (!m_ctx.state.UnloadingAll) {
        for (QLabel* label : m_penLabels) {
            if (!label->isHidden() && label->font().underline() && !label->text().isEmpty()) {
                reportFitSource(label->text());
                return false;
            }
        }
    }

    if (m_ctx.chartProps) m_ctx.chartProps->unload();
    m_unloaded = true;
    if (m_collection) m_collection->removeAndRenumber(this);
    m_ctx.state.SettingsChanged = true;
    if (m_collection) m_collection->showAdvancedIcons();
    return true;
}

}  // namespace charts
