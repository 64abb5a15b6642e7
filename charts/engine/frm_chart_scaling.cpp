// The axes of a chart following its data: the Y windows widened onto the
// newest values and rounded to tidy limits, the X window growing or scrolling
// with the newest row and its time unit, the fit of a chart to all the data it
// holds, and the history of the views shown.

#include <QCheckBox>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "charts/engine/frm_chart.h"
#include "charts/engine/rt_chart.h"
#include "recording/data_buffer.h"
#include "shell/time_span.h"
#include "shell/units.h"

namespace charts {

namespace {

constexpr float kTinySpan = 1e-9f;         // size a fitted window starts from
constexpr float kEmptyXWidth = 0.1f;       // X width when the data give none
constexpr float kMinWindowHeight = 1e-6f;  // a Y window is never left flatter
constexpr int kScrollOffImage = 7;         // toolbar images of the Scroll button
constexpr int kScrollOnImage = 8;

// The run-time axis entries of slot 16: top and bottom of axis 0 (left) and 1.
int topEntry(int axis) { return 2 * axis; }
// The same numbers index the first four fix boxes, so the stored limit of an edge and its box
// share one index: the right axis, axis 1, has its top at 2 and its bottom at 3.
int bottomEntry(int axis) { return 2 * axis + 1; }

// What a pen's values are computed from, folded into a number (FNV-1a): a
// different number means the pen buffer was computed anew.
class Fingerprint {
public:
    // Folds in the bit pattern, not the numeric value, so any change of a setting counts, even one
    // from 0 to -0.
    void add(float value) {
        quint32 bits = 0;
        static_assert(sizeof bits == sizeof value, "Single is 32 bits");
        std::memcpy(&bits, &value, sizeof bits);
        // The cast picks the quint64 overload. A bare quint32 converts equally well to float and
        // to quint64, so the call would be ambiguous.
        add(static_cast<quint64>(bits));
    }
    // Takes the eight bytes from the lowest up. The result depends on the order of the calls, so
    // two slots that swap their values also change the number.
    void add(quint64 value) {
        for (int i = 0; i < 8; ++i) {
            m_hash ^= (value >> (8 * i)) & 0xFFu;
            m_hash *= 0x100000001B3ull;
        }
    }
    quint64 value() const { return m_hash; }

private:
    quint64 m_hash = 0xCBF29CE484222325ull;
};

}  // namespace

// ---- helpers -----------------------------------------------------------------

void frmChart::selectWindow(int w, int dimension) {
    // The control keeps one current window, scale and dimension, and its Wnd and Scale members act
    // on those. Callers select first and must select again after calling anything that may have
    // moved the selection, such as X_relabel, which ends on window 2.
    m_rtChart->setWnd_Select(w);
    m_rtChart->setScale_Select(w);
    m_rtChart->setScaleDimension(dimension);
}

bool frmChart::onAxis(int pen, int axis, bool xy) const {
    if (pen == 0 && xy) return false;  // pen 0 gives the X values
    return S(pen, pen_slot::kDrawn) == 1.0f && S(pen, pen_slot::kAxis) == static_cast<float>(axis);
}

// Index of a pen's newest entry in its own buffers. A pen on device data ends at the row count,
// one on an advanced-data row at that row's point count: with 500 rows and 120 points on row 3, a
// pen set to row 3 gives 120. A row number that cannot be used gives nothing. The row count is
// passed on unclamped, so callers check validPoint before they index with it.
std::optional<int> frmChart::newestIndex(int pen) const {
    const recording::DataBuffer& buffer = m_ctx.buffer;
    const float k = S(pen, pen_slot::kAdvRow);
    if (k == 0.0f) return buffer.Rows();
    const auto row = roundToInteger(k);
    if (!row || !recording::DataBuffer::validAdvRow(*row)) return std::nullopt;
    return std::clamp(buffer.AdvPoints(*row), 0, recording::kMaxRow);
}

// A pen whose row number cannot be used counts as 0 entries, so a scan over it covers nothing
// instead of failing.
int frmChart::scanCount(int pen) const { return newestIndex(pen).value_or(0); }

// Gets the lowest and highest value of a pen from its kept extremes, handing over a key made of
// the pen's settings and source addresses. The key is what tells values computed under other
// settings from the present ones.
SeriesExtremes::Range frmChart::penExtremes(int pen) {
    Fingerprint key;
    for (int slot = 0; slot < ChartTables::kPenSlots; ++slot) {
        // Y_rescale and X_rescale store new limits in these slots while data come in. Folding them
        // into the key would change it although the pen's values are the same.
        if (slot == pen_slot::kFixFlags || slot == pen_slot::kYLimits || slot == pen_slot::kXAxis) {
            continue;  // axis entries, not the pen's own settings
        }
        key.add(S(pen, slot));
    }
    // A pen has four source addresses, four entries apart: pen 2 uses 2, 6, 10 and 14. The step
    // through quint16 stops sign extension, so an address of -1 is folded in as 65535.
    for (int entry : {pen, pen + 4, pen + 8, pen + 12}) {
        key.add(static_cast<quint64>(static_cast<quint16>(m_pens.ChnPointers[entry])));
    }
    // The scan reads entries 1..n in place; entries not written yet are 0.
    const int n = scanCount(pen);
    return m_extremes.pens[static_cast<std::size_t>(pen)].over(m_pens.PenY[pen].writable(n), n,
                                                               key.value());
}

// ---- Y -------------------------------------------------------------------------

void frmChart::Y_rescale() {
    // Checks one value per pen, so the cost of a call does not grow with the length of the
    // recording; scanning whole buffers is left to Autosize. The bottom edge is settled before the
    // top because the top is worked out as bottom plus height.
    RtChart& chart = *m_rtChart;
    ChartTables& t = m_ctx.tables;
    const bool xy = xyMode();
    // The newest value of every pen drawn against the axis; a pen whose newest
    // value lies outside the buffers takes no part.
    auto newestOn = [&](int axis) {
        std::array<std::optional<float>, kPens> v{};
        for (int p = 0; p < kPens; ++p) {
            if (!onAxis(p, axis, xy)) continue;
            const auto i = newestIndex(p);
            // Values that are not finite are left out: an infinite one would ask for a window of
            // infinite height.
            if (i && PenBuffers::validPoint(*i) && std::isfinite(m_pens.PenY[p][*i])) {
                v[p] = m_pens.PenY[p][*i];
            }
        }
        return v;
    };
    // An edge moves only while its fix box is neither ticked nor hidden (a box
    // is hidden while no pen is drawn against its axis).
    auto free = [&](int box) {
        return !m_fixBoxes[box]->isChecked() && !m_fixBoxes[box]->isHidden();
    };

    for (int axis = 0; axis <= 1; ++axis) {
        const int w = axis + 1;
        const int topBox = topEntry(axis);
        const int bottomBox = bottomEntry(axis);
        bool& changed = axis == 0 ? leftAxisChanged : rightAxisChanged;
        selectWindow(w, RtChart_Vert);
        changed = false;
        const auto newest = newestOn(axis);

        // Moving WndYmin alone would drag the top along, so the height is worked out again from
        // the stored top. With a window of 2 to 10 and a newest value of -1, the bottom becomes -1
        // and the height 10 - (-1) = 11, which leaves the top at 10.
        if (free(bottomBox)) {
            for (const auto& v : newest) {
                if (v && chart.WndYmin() > *v) {
                    chart.setWndYmin(*v);
                    changed = true;
                }
            }
            // The top goes back onto the stored top.
            const float height =
                t.PenSettings(ChartNr, topEntry(axis), pen_slot::kYLimits) - chart.WndYmin();
            if (std::isfinite(height)) {
                chart.setWndHeight(height);
                t.setPenSettings(ChartNr, bottomEntry(axis), pen_slot::kYLimits, chart.WndYmin());
            }
        }
        if (free(topBox)) {
            // The top is read again for each value, so the highest one wins whatever the pen
            // order: from a top of 10, the values 15 and 12 give 15, as 12 no longer lies above
            // it.
            for (const auto& v : newest) {
                const float top = chart.WndYmin() + chart.WndHeight();
                if (v && top < *v) {
                    chart.setWndHeight(*v - chart.WndYmin());
                    changed = true;
                }
            }
            t.setPenSettings(ChartNr, topEntry(axis), pen_slot::kYLimits,
                             chart.WndYmin() + chart.WndHeight());
        }
        if (changed) {
            chart.setScaleAction(RtChart_ScaleInitialize);
            chart.setAction(RtChart_Rescale);
            // Rounding may move both edges, so it is done only when neither is fixed. With one box
            // ticked the free edge stays exactly on the value that pushed it.
            if (!m_fixBoxes[topBox]->isChecked() && !m_fixBoxes[bottomBox]->isChecked()) {
                Y_scaling(w);
            }
            redraw_all();
        }
    }
}

// Axis counts from 1 here, like the control's windows and the rows of yBounds, while the pen
// settings count axes from 0. Other numbers are ignored.
void frmChart::Y_scaling(int Axis) {
    if (Axis != 1 && Axis != 2) return;
    RtChart& chart = *m_rtChart;
    const int axis = Axis - 1;
    const bool xy = xyMode();
    selectWindow(Axis, RtChart_Vert);

    // The newest values on the axis must stay inside the rounded window.
    std::optional<ValueRange> newest;
    for (int p = 0; p < kPens; ++p) {
        if (!onAxis(p, axis, xy)) continue;
        const auto i = newestIndex(p);
        if (!i || !PenBuffers::validPoint(*i)) continue;
        const float v = m_pens.PenY[p][*i];
        if (!std::isfinite(v)) continue;
        if (!newest) {
            newest = ValueRange{v, v};
        } else {
            newest->min = std::min(newest->min, v);
            newest->max = std::max(newest->max, v);
        }
    }

    YBounds bounds{yBounds[Axis][0], yBounds[Axis][1]};
    const auto window = tidyYWindow(bounds, chart.WndYmin(), chart.WndHeight(), newest);
    // The bounds are carried from one call to the next, so they are written back before the return
    // below, also when no new window came out.
    yBounds[Axis] = {bounds.bottom, bounds.top};
    if (!window) return;

    chart.setWndHeight(static_cast<float>(window->height));
    chart.setWndYmin(static_cast<float>(window->bottom));
    setScalePlaces(Axis);
    ChartTables& t = m_ctx.tables;
    // The limits are read back from the control, so the table holds what the window really has
    // after the conversion to float. setScalePlaces has left this same window selected.
    t.setPenSettings(ChartNr, topEntry(axis), pen_slot::kYLimits,
                     chart.WndYmin() + chart.WndHeight());
    t.setPenSettings(ChartNr, bottomEntry(axis), pen_slot::kYLimits, chart.WndYmin());
}

// Selects its window itself, so it can be called whatever is selected, and leaves the vertical
// scale of that window selected. When no number of decimals can be given the old one stays, but
// the scale is still rescaled.
void frmChart::setScalePlaces(int Axis) {
    if (Axis != 1 && Axis != 2) return;
    RtChart& chart = *m_rtChart;
    selectWindow(Axis, RtChart_Vert);
    if (const auto places = yScalePlaces(chart.WndHeight())) chart.setScalePlaces(*places);
    chart.setAction(RtChart_Rescale);
}

// ---- X -------------------------------------------------------------------------

void frmChart::X_rescale() {
    // Has three ways to follow the newest row: sliding the window, growing it along the time axis,
    // or moving either end onto pen 0's newest value in the X-Y mode. Both windows are given the
    // same X range in each of them, since the left and right axes share one X axis.
    RtChart& chart = *m_rtChart;
    ChartTables& t = m_ctx.tables;
    const recording::DataBuffer& buffer = m_ctx.buffer;
    const int rows = buffer.Rows();

    if (Scroll) {
        // The window slides along; only the scale hears of it, nothing is
        // redrawn. Its end lies 1 % past the row before the newest.
        for (int w = 1; w <= 2; ++w) {
            selectWindow(w, RtChart_Horz);
            // The row before the newest is read, so at least one row is needed. Without rows the
            // window stays where it is.
            if (rows >= 1) {
                chart.setWndXmin(static_cast<float>(
                    scrollWindowStart(buffer.RowTime(rows - 1), chart.WndWidth())));
            }
            // In the X slot, entries 0 and 1 hold the fix flags of the start and the end, entries
            // 2 and 3 the start and the end themselves.
            t.setPenSettings(ChartNr, 2, pen_slot::kXAxis, chart.WndXmin());
            chart.setScaleAction(RtChart_ScaleChangeWindow);
        }
    } else if (!xyMode()) {
        // The start stays; the width grows in whole steps of the display unit,
        // so that the full redraws stay rare.
        const float newest = buffer.RowTime(rows);
        if (!m_fixBoxes[5]->isChecked() && chart.WndXmin() + chart.WndWidth() < newest) {
            // The scale factor read next belongs to the selected scale, and Y_rescale, which runs
            // just before this in drawIt and drawFit, leaves a vertical one selected.
            selectWindow(1, RtChart_Horz);
            if (const auto width = grownTimeWidth(chart.WndXmin(), newest, chart.ScaleFactor())) {
                for (int w = 1; w <= 2; ++w) {
                    selectWindow(w, RtChart_Horz);
                    chart.setWndWidth(static_cast<float>(*width));
                }
                t.setPenSettings(ChartNr, 3, pen_slot::kXAxis, chart.WndXmin() + chart.WndWidth());
                // Comes after the new width is set, because the time unit, its factor and the
                // decimals are all derived from the width.
                X_relabel();
                redraw_all();
            }
        }
    } else if (const auto i = newestIndex(0); i && PenBuffers::validPoint(*i)) {
        // Unlike row times, pen 0's values may fall as well as rise, so both ends are checked. A
        // value that is not a number fails both comparisons and moves nothing.
        const float v = m_pens.PenY[0][*i];
        if (!m_fixBoxes[5]->isChecked() && chart.WndXmin() + chart.WndWidth() < v) {
            for (int w = 1; w <= 2; ++w) {
                selectWindow(w, RtChart_Horz);
                const float width = v - chart.WndXmin();
                chart.setWndWidth(width > 0.0f ? width : kEmptyXWidth);
            }
            t.setPenSettings(ChartNr, 3, pen_slot::kXAxis, chart.WndXmin() + chart.WndWidth());
            X_relabel();
            redraw_all();
        }
        if (!m_fixBoxes[4]->isChecked() && chart.WndXmin() > v) {
            for (int w = 1; w <= 2; ++w) {
                selectWindow(w, RtChart_Horz);
                // The end stays where it was.
                const float width = chart.WndWidth() + (chart.WndXmin() - v);
                chart.setWndWidth(width > 0.0f ? width : kEmptyXWidth);
                chart.setWndXmin(v);
            }
            t.setPenSettings(ChartNr, 2, pen_slot::kXAxis, chart.WndXmin());
            t.setPenSettings(ChartNr, 3, pen_slot::kXAxis, chart.WndXmin() + chart.WndWidth());
            X_relabel();
            redraw_all();
        }
    }
    // Asked for on every path, because a sliding window moves under the marks without the redraw
    // that would place them again.
    commentMarksDue();
}

void frmChart::X_relabel() {
    // Fits captions, factor and decimals to the width the windows already have; it does not move
    // them along X. The factor has to be set before the decimals, which are worked out from width
    // and factor together.
    RtChart& chart = *m_rtChart;
    const bool xy = xyMode();
    for (int w = 1; w <= 2; ++w) {
        selectWindow(w, RtChart_Horz);
        if (xy) {
            chart.setLabelCaption(m_ctx.tables.ChartNames(ChartNr, 0) + QStringLiteral(" [") +
                                  shell::unitText(S(0, pen_slot::kUnitCode)) + QStringLiteral("]"));
            chart.setScaleFactor(1.0f);
        } else {
            const float width = chart.WndWidth();
            chart.setLabelCaption(shell::TimeUnitLabel(width));
            chart.setScaleFactor(static_cast<float>(shell::TimeUnitFactor(width)));
        }
        selectWindow(w, RtChart_Horz);
        if (const auto places = xScalePlaces(chart.WndWidth(), chart.ScaleFactor())) {
            chart.setScalePlaces(*places);
        }
        // Written as a negated comparison so that a height that is not a number is replaced too; a
        // plain "less than" would let it through.
        if (!(chart.WndHeight() >= kMinWindowHeight)) chart.setWndHeight(kMinWindowHeight);
        chart.setAction(RtChart_Rescale);
    }
    ShowCommentMarks();
}

// Carries the present value of Scroll into the toolbar, the stored settings, the fix boxes and the
// channels, so Scroll has to be set before the call.
void frmChart::scroll_do() {
    RtChart& chart = *m_rtChart;
    setToolbarImage(QStringLiteral("Scroll"), Scroll ? kScrollOnImage : kScrollOffImage);
    // On is stored as -1, so a test for 1 would miss it.
    m_ctx.tables.setChartSettings(ChartNr, chart_slot::kScroll, Scroll ? -1.0f : 0.0f);
    // The window's ends cannot be fixed while it scrolls.
    m_fixBoxes[4]->setVisible(!Scroll);
    m_fixBoxes[5]->setVisible(!Scroll);

    // The X-Y mode keeps the non-scrolling display even with Scroll on, since its X values need
    // not move steadily to the right.
    const int mode = Scroll && !xyMode() ? RtChart_ScrollRight : RtChart_CRT;
    for (int p = 0; p < kPens; ++p) {
        chart.setChn_Select(p + 1);
        // Axis 0 is window 1 and axis 1 is window 2. If the setting does not give a whole number,
        // the channel keeps its window.
        if (const auto window = roundToInteger(S(p, pen_slot::kAxis) + 1.0)) {
            chart.setChnDspWindow(*window);
        }
        chart.setChnDspMode(mode);
        chart.setChnDspStyle(RtChart_Lines);
        chart.setChnDspBufLen(RtChart::kMaxBufLen);
        chart.setChnDspAction(RtChart_ChnInitialize);
        chart.setChnDspAction(RtChart_ChnFlush);
    }
    if (!Scroll) {
        for (int channel = 1; channel <= RtChart::kChannels; ++channel) {
            chart.setChn_Select(channel);
            chart.setChnDspOffsetX(0.0f);
        }
    }
    // X_rescale may change the window, so the labels follow it. While scrolling it does not
    // relabel by itself, which is why X_relabel is called here in any case.
    X_rescale();
    X_relabel();
    redraw_all();
}

// ---- automatic scaling -----------------------------------------------------------

void frmChart::Autosize(bool notX, bool notY) {
    // Saved before anything moves, so that ZoomPrevious can return to this view. This also happens
    // when fewer than two rows end the call below.
    saveZoomPrevious();
    const recording::DataBuffer& buffer = m_ctx.buffer;
    const int rows = buffer.Rows();
    if (rows < 2) return;

    RtChart& chart = *m_rtChart;
    ChartTables& t = m_ctx.tables;
    const bool xy = xyMode();

    if (!notX) {
        // From the lower of 0 and the lowest X value to the highest: the row
        // times, or pen 0's values in the X-Y mode.
        const SeriesExtremes::Range r =
            xy ? penExtremes(0) : m_extremes.time.over(buffer.rowTimes(), rows);
        // Row times from 0.5 to 30 give a window from 0 to 30. In the X-Y mode, values from -4 to
        // 6 give a start of -4 and a width of 10.
        float xmin = 0.0f;
        float width = kTinySpan;
        if (r.any) {
            xmin = std::min(xmin, r.min);
            if (xmin + width < r.max) width = r.max - xmin;
        }
        if (!(width > 0.0f)) width = kEmptyXWidth;
        setXWindowRelabelled(xmin, width);
        t.setPenSettings(ChartNr, 2, pen_slot::kXAxis, chart.WndXmin());
        t.setPenSettings(ChartNr, 3, pen_slot::kXAxis, chart.WndXmin() + chart.WndWidth());
    }

    if (!notY) {
        for (int axis = 0; axis <= 1; ++axis) {
            const int w = axis + 1;
            selectWindow(w, RtChart_Vert);
            // The left window starts from the first value of its first pen, the
            // right one from 0.
            float ymin = 0.0f;
            if (axis == 0) {
                for (int p = 0; p < kPens; ++p) {
                    if (!onAxis(p, axis, xy)) continue;
                    // Entry 1 is the first measured row. If it is not finite the start stays 0:
                    // the loop ends at the first pen on the axis and does not try the next one.
                    if (std::isfinite(m_pens.PenY[p][1])) ymin = m_pens.PenY[p][1];
                    break;
                }
            }
            SeriesExtremes::Range all;
            for (int p = 0; p < kPens; ++p) {
                if (!onAxis(p, axis, xy)) continue;
                const SeriesExtremes::Range r = penExtremes(p);
                if (!r.any) continue;
                // The first range with data is taken over as it is. Comparing it with the empty
                // range would mix in limits that no pen has.
                all.min = all.any ? std::min(all.min, r.min) : r.min;
                all.max = all.any ? std::max(all.max, r.max) : r.max;
                all.any = true;
            }
            float height = kTinySpan;
            bool changed = false;
            if (all.any) {
                if (all.min < ymin) {
                    ymin = all.min;
                    changed = true;
                }
                // Measured from the bottom just settled: a first value of 5 with data from 3 to 9
                // gives a bottom of 3 and a height of 6. On the right axis, data from 20 to 30
                // give 0 to 30.
                if (ymin + height < all.max) {
                    height = all.max - ymin;
                    changed = true;
                }
            }
            chart.setWndYmin(ymin);
            chart.setWndHeight(height);
            (axis == 0 ? leftAxisChanged : rightAxisChanged) = changed;
            if (!changed) continue;  // the window keeps what the scan left
            if (!(chart.WndHeight() > 0.0f)) chart.setWndHeight(1.0f);
            t.setPenSettings(ChartNr, topEntry(axis), pen_slot::kYLimits,
                             chart.WndYmin() + chart.WndHeight());
            t.setPenSettings(ChartNr, bottomEntry(axis), pen_slot::kYLimits, chart.WndYmin());
            if (const auto places = yScalePlaces(chart.WndHeight())) chart.setScalePlaces(*places);
            chart.setScaleAction(RtChart_ScaleInitialize);
            chart.setAction(RtChart_Rescale);
        }
    }

    for (int channel = 1; channel <= RtChart::kChannels; ++channel) {
        chart.setChn_Select(channel);
        chart.setChnDspAction(RtChart_ChnInitialize);
        chart.setAction(RtChart_EnablePaint);
    }
    redraw_all();
}

// ---- zoom history ----------------------------------------------------------------

ZoomView frmChart::currentView() const {
    // One X range is kept for both windows, as they are moved together along X; only the Y ranges
    // differ.
    const RtWindowRange left = m_rtChart->windowRange(1);
    const RtWindowRange right = m_rtChart->windowRange(2);
    return ZoomView{{left.xmin, left.width, left.ymin, left.height, right.ymin, right.height}};
}

bool frmChart::saveZoomPrevious() {
    m_zoomHistory.save(currentView());
    emit zoomPreviousEnabled(true);
    return true;
}

// A step back hands over the view now on screen, a step forward needs none. When there is no view
// to go to, the chart and the button state stay as they are.
void frmChart::ZoomPrevious(bool Forward) {
    std::optional<ZoomView> view;
    if (Forward) {
        view = m_zoomHistory.forward();
        if (!view) return;
    } else {
        view = m_zoomHistory.back(currentView());
        if (!view) return;
    }
    emit zoomPreviousEnabled(m_zoomHistory.canStepBack());
    showView(*view);
}

// Shows a stored view without saving the present one, so stepping through the history does not add
// to it. X_relabel runs through both windows itself, hence the fresh selection at the start of
// each pass.
void frmChart::showView(const ZoomView& view) {
    RtChart& chart = *m_rtChart;
    for (int w = 1; w <= 2; ++w) {
        selectWindow(w, RtChart_Horz);
        chart.setWndXmin(static_cast<float>(view[ZoomView::kXmin]));
        chart.setWndWidth(static_cast<float>(view[ZoomView::kXwidth]));
        X_relabel();
    }
    for (int w = 1; w <= 2; ++w) {
        const int ymin = w == 1 ? ZoomView::kLeftYmin : ZoomView::kRightYmin;
        const int height = w == 1 ? ZoomView::kLeftHeight : ZoomView::kRightHeight;
        selectWindow(w, RtChart_Vert);
        chart.setWndYmin(static_cast<float>(view[ymin]));
        chart.setWndHeight(static_cast<float>(view[height]));
        chart.setScaleAction(RtChart_ScaleInitialize);
        chart.setAction(RtChart_Rescale);
        // The decimals depend on the height, so they come after it.
        setScalePlaces(w);
    }
    redraw_all();
}

// Sets the control only; storing the limits in the pen settings is left to the caller, as Autosize
// does. In the X-Y mode the caption and the factor are kept and just the decimals are worked out
// anew.
void frmChart::setXWindowRelabelled(float xmin, float width) {
    RtChart& chart = *m_rtChart;
    const bool xy = xyMode();
    for (int w = 1; w <= 2; ++w) {
        selectWindow(w, RtChart_Horz);
        chart.setWndXmin(xmin);
        chart.setWndWidth(width);
        if (!xy) {
            chart.setLabelCaption(shell::TimeUnitLabel(chart.WndWidth()));
            chart.setScaleFactor(static_cast<float>(shell::TimeUnitFactor(chart.WndWidth())));
        }
        if (const auto places = xScalePlaces(chart.WndWidth(), chart.ScaleFactor())) {
            chart.setScalePlaces(*places);
        }
        chart.setScaleAction(RtChart_ScaleInitialize);
        chart.setAction(RtChart_Rescale);
    }
}

}  // namespace charts
