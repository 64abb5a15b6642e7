// The chart window's mouse: cursor read-out and help texts, the rubber band
// that zooms, the right-button drag that pans, the chart menu and the axis
// dialog, comment marks and legend labels; and the wiring of the mouse, keys
// and activation of the window's controls.

#include <QAction>
#include <QCheckBox>
#include <QChildEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QTime>
#include <algorithm>
#include <cmath>

#include "charts/engine/frm_chart.h"
#include "charts/engine/pen_sources.h"
#include "charts/engine/rt_chart.h"
#include "charts/engine/rt_chart_input.h"
#include "shell/program_state.h"
#include "shell/units.h"

namespace charts {

namespace {

// A frame never shrinks to nothing: a band of zero width still shows its line.
QRect framePixels(const QRectF& twips) {
    return QRect(px(twips.left()), px(twips.top()), std::max(1, px(twips.width())),
                 std::max(1, px(twips.height())));
}

}  // namespace

// Every entry of the three lists is dereferenced, and so is the chart control, so they must be
// filled before this runs. It is meant to run once per window: Qt keeps repeated connections side
// by side, so a second call would make each chart handler run twice per event.
void frmChart::connectInteraction() {
    RtChart* chart = m_rtChart;
    connect(chart, &RtChart::MouseDown, this, &frmChart::RtChart_MouseDown);
    connect(chart, &RtChart::MouseMove, this, &frmChart::RtChart_MouseMove);
    connect(chart, &RtChart::MouseUp, this, &frmChart::RtChart_MouseUp);
    connect(chart, &RtChart::DblClick, this, &frmChart::RtChart_DblClick);
    connect(chart, &RtChart::KeyDown, this, &frmChart::RtChart_KeyDown);

    for (QCheckBox* box : m_fixBoxes) box->installEventFilter(this);
    for (QLabel* label : m_penLabels) label->installEventFilter(this);
    for (QPushButton* mark : m_commentMarks) mark->installEventFilter(this);
    // The window's own keys and activation; comment marks loaded later are
    // picked up when they are first shown (ChildPolished).
    installEventFilter(this);
}

// The rubber band strips are children of the window, while the mouse positions come relative to
// the chart control; the band functions need this offset to move from one to the other.
double frmChart::chartTopTwips() const {
    return static_cast<double>(m_rtChart->y()) * kTwipsPerPixel;
}

// Receives events before the watched widget does. Returning true ends the event here; a case that
// only breaks hands it to the base class and so on to the widget. The window is a watched object
// too, so its own events pass through here as well.
bool frmChart::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::LayoutRequest:
            // The window's own layout request stops here, while those of the watched boxes, labels
            // and marks go through to them.
            return watched == this;
        // Qt sends ChildAdded while a child may still be under construction, when the cast to
        // QPushButton could fail; at ChildPolished its type is complete. Push buttons that are not
        // comment marks get the filter too, which does no harm as the release case looks the
        // button up in m_commentMarks. Installing the filter a second time on a button does not
        // make it run twice.
        case QEvent::ChildPolished:
            if (watched == this) {
                QObject* child = static_cast<QChildEvent*>(event)->child();
                if (auto* button = qobject_cast<QPushButton*>(child)) {
                    button->installEventFilter(this);
                }
            }
            break;
        case QEvent::ParentChange:
            if (watched == this) {
                // Which sub-window holds the chart depends on its parent, so the connection is
                // made when the parent changes.
                if (QMdiSubWindow* sub = subWindow()) {
                    connect(sub, &QMdiSubWindow::windowStateChanged, this,
                            [this](Qt::WindowStates before, Qt::WindowStates now) {
                                // The exclusive or leaves the active bit set only if it differs
                                // between the two states. Gaining and losing activation both count
                                // as activity; minimizing a window that was already inactive does
                                // not.
                                if ((before ^ now) & Qt::WindowActive) Form_Activate();
                            });
                }
            }
            break;
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
            if (watched == this) Form_Activate();
            break;
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            const int code = virtualKeyCode(key->key());
            // Keys without a code of their own here, and Tab and Backtab, go on to the widget, so
            // Tab can still move the focus.
            if (code == 0 || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) break;
            const int shift = shiftMask(key->modifiers());
            if (watched == this) {
                RtChart_KeyDown(code, shift);
                return true;
            }
            for (QCheckBox* box : m_fixBoxes) {
                if (watched != box) continue;
                // Handling the key may make the box go away. The pointer then turns null and the
                // filter returns true, since the event must not be delivered to a destroyed
                // receiver. With the box alive, Left returns true and ends here, while 32 returns
                // false and reaches the box.
                QPointer<QObject> alive(watched);
                RtChart_KeyDown(code, shift);
                // Space still ticks the box; arrows and letters stay with the chart.
                return !alive || code != 32;
            }
            break;
        }
        case QEvent::MouseButtonPress:
            for (int i = 0; i < kPens; ++i) {
                if (watched == m_penLabels[i]) PenDisp_MouseDown(i);
            }
            break;
        case QEvent::MouseButtonRelease: {
            for (int i = 0; i < kPens; ++i) {
                if (watched != m_penLabels[i]) continue;
                auto* mouse = static_cast<QMouseEvent*>(event);
                PenDisp_MouseUp(i, buttonMask(mouse->button()), shiftMask(mouse->modifiers()),
                                mouse->globalPos());
                // This leaves only the loop over the pens. The search below finds no mark for a
                // label, so its release still goes on to the label.
                break;
            }
            const auto it = std::find(m_commentMarks.begin(), m_commentMarks.end(), watched);
            if (it == m_commentMarks.end()) break;
            const int index = static_cast<int>(it - m_commentMarks.begin());
            auto* mouse = static_cast<QMouseEvent*>(event);
            const int button = buttonMask(mouse->button());
            // Worked out before the comment handlers run, because unloading marks can invalidate
            // the iterator; the index is copied for the same reason. A left release outside the
            // mark still reaches c_MouseUp but does not count as a click.
            const bool click = button == 1 && (*it)->rect().contains(mouse->pos());
            // The comment routines may unload marks: the event must not go on
            // to a button that is gone.
            QPointer<QObject> alive(watched);
            c_MouseUp(index, button);
            if (click && alive) c_Click(index);
            return !alive;
        }
        case QEvent::MouseButtonDblClick:
            for (int i = 0; i < kPens; ++i) {
                if (watched == m_penLabels[i]) PenDisp_DblClick(i);
            }
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- press, move, release ------------------------------------------------------

void frmChart::RtChart_MouseDown(int Button, int Shift, float X, float Y, int Obj, int Position,
                                 int ObjType) {
    Q_UNUSED(Shift);
    m_rtChart->setFocus(Qt::MouseFocusReason);
    // The first two entries hold the press in control twips during a drag; RtChart_MouseUp later
    // replaces them with axis values, so they are only good as a drag's start after a new press.
    if (Button == 1 || Button == 2) {
        downPoint[0] = X;
        downPoint[1] = Y;
    }
    // The double click signal carries no position, so the press records here what was hit and
    // RtChart_DblClick reads it. Clearing first keeps an earlier hit from being taken for this
    // one; an empty text stands for neither an axis nor a pen.
    hitText.clear();
    if (Button == 1 && (ObjType == kObjScale || ObjType == kObjScaleLabel)) {
        hitText = Position == 0
                      ? QStringLiteral("X Axis")
                      : (Obj == 1 ? QStringLiteral("Left Y Axis") : QStringLiteral("Right Y Axis"));
    }
    if (Button == 1 && ObjType == kObjChannel)
        hitText = QStringLiteral("Pen") + QString::number(Obj);
}

void frmChart::RtChart_MouseMove(int Button, int Shift, float X, float Y, int Obj, int Position,
                                 int ObjType) {
    Q_UNUSED(Shift);
    if (AxisScalingDialog* axis = m_interaction.axisScaling; axis && axis->Visible()) {
        axis->enableUnloadTimer();
    }
    m_ctx.state.LastActivityTime = QTime::currentTime();

    const double x0 = downPoint[0];
    const double y0 = downPoint[1];
    if (Button == 1) {
        showBand(rubberBandFrames(x0, y0, X, Y, chartTopTwips()));
    } else if (Button == 2) {
        showBand(panFrames(x0, y0, X, Y, chartTopTwips(),
                           static_cast<double>(m_rtChart->width()) * kTwipsPerPixel,
                           static_cast<double>(m_rtChart->height()) * kTwipsPerPixel));
    } else {
        readOut(X, Y, Obj, Position, ObjType);
    }
}

void frmChart::showBand(const BandFrames& frames) {
    // Kept for the release, which judges by the same frames that were last shown whether the drag
    // was large enough to act on.
    m_bandTwips = frames;
    // The four edges of the zoom frame: grey strips, filled from their palette
    // rather than a style sheet, which would give each a style of its own.
    // Made by the first zoom: 24 charts would keep them for nothing.
    if (!m_rubberBand[0]) {
        for (QFrame*& band : m_rubberBand) {
            band = new QFrame(this);
            band->setFrameShape(QFrame::NoFrame);
            QPalette grey = band->palette();
            grey.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
            band->setPalette(grey);
            band->setAutoFillBackground(true);
            // The strips lie above the chart near the pointer; without this they could take mouse
            // events meant for the chart.
            band->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
    }
    for (std::size_t i = 0; i < frames.size(); ++i) {
        m_rubberBand[i]->setGeometry(framePixels(frames[i]));
        m_rubberBand[i]->show();
        m_rubberBand[i]->raise();
    }
}

// Builds the chart's tool tip for the pointer. The order matters: the chart window and scale are
// selected first, because the conversion of the position and the limits read afterwards refer to
// the selected ones. The selection stays changed on return, so other methods must make their own.
void frmChart::readOut(float X, float Y, int Obj, int Position, int ObjType) {
    RtChart& chart = *m_rtChart;
    PointerReadOut p;
    p.xyMode = xyMode();
    p.objType = ObjType;
    p.obj = Obj;
    p.position = Position;

    // Must come before the channel's window and viewport are read, as those belong to the selected
    // channel.
    chart.setChn_Select(Obj);
    if (ObjType == kObjChannel && Obj >= 1) {
        chart.setWnd_Select(chart.ChnDspWindow());
        chart.setViewport_Select(chart.ChnDspViewport());
    } else {
        // The first drawn pen decides the window and the units; in X-Y mode the
        // search starts at pen 1, as pen 0 only supplies X.
        const int first = std::max(0, roundToInteger(CS(chart_slot::kXYMode)).value_or(0));
        for (int pen = first; pen < kPens; ++pen) {
            if (S(pen, pen_slot::kDrawn) != 1.0f) continue;
            // The pen's axis is stored from 0 while the control counts from 1: a stored 0 selects
            // window 1, a stored 1 selects window 2. If the value does not convert, or no pen is
            // drawn, the earlier selection stays in force.
            if (const auto a = roundToInteger(S(pen, pen_slot::kAxis) + 1.0)) {
                chart.setWnd_Select(*a);
                chart.setViewport_Select(*a);
                chart.setScale_Select(*a);
            }
            break;
        }
        // The caption read is that of the selected dimension, so the dimension is switched before
        // each of the two reads.
        chart.setScaleDimension(RtChart_Horz);
        p.xu = unitOfCaption(chart.LabelCaption());
        chart.setScaleDimension(RtChart_Vert);
        p.yu = unitOfCaption(chart.LabelCaption());
    }

    // The position goes in as control twips and is read back in the units of the selected window's
    // axes.
    chart.setWndX(X);
    chart.setWndY(Y);
    p.xd = chart.WndX();
    p.yd = chart.WndY();
    const float xEnd = chart.WndXmin() + chart.WndWidth();
    const float yEnd = chart.WndYmin() + chart.WndHeight();
    // The limits themselves count as outside: with a minimum of 0 and a height of 10, a value of
    // 9.9 is inside and 10 is not.
    p.inside = p.xd > chart.WndXmin() && p.yd > chart.WndYmin() && p.xd < xEnd && p.yd < yEnd;

    if (ObjType == kObjChannel && Obj >= 1) {
        // Channels count from 1 and pens from 0, so channel 3 takes its name and unit from pen 2.
        p.penName = m_ctx.tables.ChartNames(ChartNr, Obj - 1);
        p.penUnit = shell::unitText(S(Obj - 1, pen_slot::kUnitCode));
    }
    p.xPenUnit = shell::unitText(S(0, pen_slot::kUnitCode));
    if (p.xyMode && ObjType == kObjScaleLabel && Position == 0 && m_interaction.penInfo) {
        p.xLabelInfo = m_interaction.penInfo->CreateLabelInfo(*this, 0);
    }

    QString text = pointerToolTip(p, m_ctx.state.decimalChars);
    // Where there is a help text for the scale under the pointer, it replaces the read-out.
    if (const auto help = scaleHelpText(ObjType, Obj, Position, p.xyMode,
                                        CS(chart_slot::kScroll) != 0.0f, selectedYAxis)) {
        text = *help;
    }
    chart.setToolTipText(text);
}

void frmChart::RtChart_MouseUp(int Button, int Shift, float X, float Y, int Obj, int Position,
                               int ObjType) {
    Q_UNUSED(Shift);
    RtChart& chart = *m_rtChart;

    // The dialog is placed on each release, click or drag, before it can be opened further down;
    // the offset puts it 500 twips left of the pointer and 1100 below.
    if (AxisScalingDialog* axis = m_interaction.axisScaling) {
        // From the main window's corner, the chart's place in the MDI area (the
        // area's own offset stands for the hardware tree beside it) and the
        // pointer.
        const QWidget* main = window();
        QPoint origin = main->frameGeometry().topLeft();
        if (QMdiSubWindow* sub = subWindow()) {
            origin += sub->pos();
            if (QMdiArea* area = sub->mdiArea()) origin.rx() += area->mapTo(main, QPoint()).x();
        }
        axis->place(origin + QPoint(px(X - 500.0), px(Y + 1100.0)));
    }

    // Only a move with a button held shows the band, so a missing or hidden band means the pointer
    // did not drag. This relies on each drag hiding the band again at its end.
    if (!m_rubberBand[0] || m_rubberBand[0]->isHidden()) {
        // A click.
        if (Button == 2 && ObjType == kObjNothing && Obj == 0) {
            m_ctx.tables.setCurrentChart(ChartNr);
            if (ChartMenu* menu = m_interaction.chartMenu) {
                ChartMenuChecks checks;
                checks.Scroll = Scroll;
                checks.Legend = Legend;
                checks.Grid = Scaling;
                checks.Toolbar = !m_toolbar->isHidden();
                menu->popupChartMenu(checks, chart.mapToGlobal(QPoint(px(X), px(Y))));
            }
        } else if (Button == 2 && (ObjType == kObjScale || ObjType == kObjScaleLabel)) {
            if (AxisScalingDialog* axis = m_interaction.axisScaling) {
                // Axis 0 is X, 1 the left Y and 2 the right Y axis, the same numbers
                // RtChart_DblClick passes.
                axis->ShowAxisScaling(*this, Position == 0 ? 0 : (Obj == 1 ? 1 : 2));
            }
        }
        return;
    }

    for (QFrame* band : m_rubberBand) {
        if (band) band->hide();
    }
    // Zooming and panning change the X window and the selected Y axis; the other Y axis keeps its
    // range.
    const int a = selectedYAxis ? 2 : 1;
    chart.setWnd_Select(a);
    chart.setScale_Select(a);
    chart.setScaleDimension(RtChart_Vert);
    // Release and press are both converted while the old window is still in force; after any
    // change of the limits the same twips would give other values. The release goes to entries 2
    // and 3, and the press is converted in place.
    chart.setWndX(X);
    chart.setWndY(Y);
    downPoint[2] = chart.WndX();
    downPoint[3] = chart.WndY();
    chart.setWndX(static_cast<float>(downPoint[0]));
    chart.setWndY(static_cast<float>(downPoint[1]));
    downPoint[0] = chart.WndX();
    downPoint[1] = chart.WndY();

    if (Button == 1) {
        if (!bandZooms(m_bandTwips)) return;
        // Width and height below are differences of the corners, so a drag to the left would give
        // a negative width without this. A press at x 8 and a release at x 3 must give a minimum
        // of 3 and a width of 5.
        orderCorners(downPoint);
        // Saved before the limits change, and only once the band has passed its test, so a drag
        // that is too small leaves no entry among the earlier zooms.
        saveZoomPrevious();
        setXWindow(static_cast<float>(downPoint[0]),
                   static_cast<float>(downPoint[2] - downPoint[0]));
        // setXWindow leaves window 2 and the horizontal dimension selected, so the Y axis has to
        // be selected again before its limits are set.
        chart.setWnd_Select(a);
        chart.setScale_Select(a);
        chart.setScaleDimension(RtChart_Vert);
        chart.setWndYmin(static_cast<float>(downPoint[1]));
        chart.setWndHeight(static_cast<float>(downPoint[3] - downPoint[1]));
    } else if (Button == 2) {
        if (!panMoves(m_bandTwips, chartTopTwips())) return;
        saveZoomPrevious();
        // The X limits are read from window 1, as both windows share them. The content follows the
        // pointer: with a minimum of 100, a press at 130 and a release at 150, the shift is 20 and
        // the new minimum 80.
        chart.setWnd_Select(1);
        const double shiftX = downPoint[2] - downPoint[0];
        setXWindow(static_cast<float>(chart.WndXmin() - shiftX), chart.WndWidth());
        chart.setWnd_Select(a);
        chart.setScale_Select(a);
        chart.setScaleDimension(RtChart_Vert);
        // Y moves the same way: from a minimum of 0, a press at 2 and a release at 5 give a new
        // minimum of -3.
        chart.setWndYmin(static_cast<float>(chart.WndYmin() - downPoint[3] + downPoint[1]));
    }
    chart.setScaleAction(RtChart_ScaleInitialize);
    chart.setAction(RtChart_Rescale);
    setScalePlaces(a);
    redraw_all();
}

// Both chart-control windows show the same X window: it is set once for each, as
// a shift applied per window would move a shared window twice.
void frmChart::setXWindow(float xmin, float width) {
    RtChart& chart = *m_rtChart;
    for (int w = 1; w <= 2; ++w) {
        chart.setWnd_Select(w);
        chart.setScale_Select(w);
        chart.setScaleDimension(RtChart_Horz);
        chart.setWndXmin(xmin);
        chart.setWndWidth(width);
        X_relabel();
    }
}

// ---- double click, comment marks, legend labels ----------------------------------

void frmChart::RtChart_DblClick() {
    AxisScalingDialog* axis = m_interaction.axisScaling;
    if (hitText == QLatin1String("X Axis")) {
        if (axis) axis->ShowAxisScaling(*this, 0);
    } else if (hitText == QLatin1String("Left Y Axis")) {
        if (axis) axis->ShowAxisScaling(*this, 1);
    } else if (hitText == QLatin1String("Right Y Axis")) {
        if (axis) axis->ShowAxisScaling(*this, 2);
    } else if (hitText.isEmpty()) {
        // Neither an axis nor a pen was hit: the values window is asked to close and the chart's
        // properties open on the tab that was already chosen.
        m_ctx.state.SettingsChanged = true;
        m_ctx.ValuesShown = false;
        emit valuesWindowCloseRequested();
        ChartProps();
    } else if (hitText.startsWith(QLatin1String("Pen"))) {
        bool ok = false;
        // Reads the one digit after the three letters, which counts from 1 while the tabs count
        // from 0: "Pen3" gives 3 and selects tab 2. Text that is not a digit opens nothing.
        const int pen = hitText.mid(3, 1).toInt(&ok);
        if (!ok) return;
        m_ctx.tables.setSelectedPenTab(ChartNr, static_cast<qint16>(pen - 1));
        ChartProps();
    }
}

void frmChart::c_Click(int Index) {
    CommentMarkActions* comments = m_interaction.comments;
    if (!comments) return;
    // The two updates take no index, so the current comment has to be set before them. On a left
    // click c_MouseUp has already run for the same mark.
    comments->setCurrentComment(Index);
    comments->UpdateComments();
    comments->UpdateCommentMarks();
}

void frmChart::c_MouseUp(int Index, int Button) {
    CommentMarkActions* comments = m_interaction.comments;
    if (!comments) return;
    comments->setCurrentComment(Index);
    if (Button == 2) comments->EditComment();
}

// A pressed label shows bold until the button is released or a drag starts.
void frmChart::PenDisp_MouseDown(int Index) {
    // Drops what an earlier press on the chart recorded, so it cannot be used for a later double
    // click.
    hitText.clear();
    setLabelBold(Index, true);
}

void frmChart::setLabelBold(int Index, bool bold) {
    QLabel* label = PenDisp(Index);
    if (!label) return;
    // Changing a copy of the label's font keeps its family and size.
    QFont font = label->font();
    font.setBold(bold);
    label->setFont(font);
}

void frmChart::PenDisp_MouseUp(int Index, int Button, int Shift, const QPoint& screen) {
    // Done before the test of the button, so that a release of any button or with a modifier also
    // ends the bold state.
    setLabelBold(Index, false);
    if (Button != 2 || Shift != 0) return;
    // The menu is given only a screen position, so the chart and pen it concerns are stored before
    // it opens.
    m_ctx.tables.setCurrentChart(ChartNr);
    m_ctx.tables.setSelectedPenTab(ChartNr, static_cast<qint16>(Index));
    if (ChartMenu* menu = m_interaction.chartMenu) menu->popupPenMenu(screen);
}

void frmChart::PenDisp_DblClick(int Index) {
    // Set before ChartProps, which takes no pen number. The index already counts from 0, unlike
    // the one in the hit text.
    m_ctx.tables.setSelectedPenTab(ChartNr, static_cast<qint16>(Index));
    hitText.clear();
    ChartProps();
}

}  // namespace charts
