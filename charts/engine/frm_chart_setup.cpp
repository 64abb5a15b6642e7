// Set-up of the chart control from the chart's settings, the full redraw, and
// the members that name and mark the chart (built by the chart interaction).

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <array>
#include <optional>

#include "charts/engine/chart_collection.h"
#include "charts/engine/chart_annotations.h"
#include "charts/engine/color_palette.h"
#include "charts/engine/frm_chart.h"
#include "charts/engine/rt_chart.h"
#include "charts/engine/rt_chart_color.h"
#include "recording/data_buffer.h"
#include "recording/row_consumers.h"
#include "shell/units.h"

namespace charts {

namespace {

constexpr WinColor kPenOneColor = 0x111111u;  // colour number 0 draws with this

}  // namespace

void frmChart::init_GRAPH() {
    RtChart& chart = *m_rtChart;
    applyPenColors();
    // The channels are set up here without being given any data; applyPenSettings calls redraw_all
    // afterwards to send the rows.
    const int mode = Scroll && !xyMode() ? RtChart_ScrollRight : RtChart_CRT;
    for (int p = 0; p < kPens; ++p) {
        chart.setChn_Select(p + 1);
        if (const auto window = roundToInteger(S(p, pen_slot::kAxis) + 1.0)) {
            chart.setChnDspWindow(*window);
        }
        chart.setChnDspMode(mode);
        chart.setChnDspStyle(RtChart_Lines);
        chart.setChnDspBufLen(RtChart::kMaxBufLen);
        chart.setChnDspAction(RtChart_ChnInitialize);
        chart.setChnDspAction(RtChart_ChnFlush);
        // Entries 0 and 2 of the limits slot are the tops of the left and right axis, each
        // followed by its bottom.
        if (p == 0 || p == 2) {
            // A Y window needs a max above its min.
            const float max = S(p, pen_slot::kYLimits);
            const float min = S(p + 1, pen_slot::kYLimits);
            // With both limits stored as 3 the top becomes 4. The negated test also replaces a top
            // that is not a number.
            if (!(max > min)) m_ctx.tables.setPenSettings(ChartNr, p, pen_slot::kYLimits, min + 1);
        }
        m_fixBoxes[p]->setChecked(S(p, pen_slot::kFixFlags) != 0.0f);
    }
    m_fixBoxes[4]->setChecked(S(0, pen_slot::kXAxis) != 0.0f);
    m_fixBoxes[5]->setChecked(S(1, pen_slot::kXAxis) != 0.0f);

    for (int w = 1; w <= 2; ++w) {
        chart.setWnd_Select(w);
        chart.setScale_Select(w);
        chart.setScaleDimension(RtChart_Horz);
        chart.setScaleAction(RtChart_ScaleInitialize);
        chart.setAction(RtChart_Rescale);
    }
    chart.setHitTest(true);
}

// Palette numbers are claimed first, for the pens and for the scales, and only then are control
// pens lent to colours given as values. Lending earlier could recolour a control pen that a later
// pen or the scales draw with.
void frmChart::applyPenColors() {
    RtChart& chart = *m_rtChart;
    // Control pen k + 1 draws palette number k; a pen whose colour number is
    // a colour value of its own borrows a control pen that none of the
    // chart's palette numbers (its pens' and its scales') uses.
    chart.setPenColorAt(1, kPenOneColor);
    for (int k = 1; k < kPaletteSize; ++k) {
        if (const auto color = colorValueOf(GetPen(k))) chart.setPenColorAt(k + 1, *color);
    }
    std::array<int, kPens> pens{};
    // Indexed by control pen number, so entry 0 stays idle. Palette number k marks entry k + 1,
    // which relies on the palette being no larger than the number of control pens.
    std::array<bool, RtChart::kPens + 1> used{};
    auto paletteNumber = [](float number) -> std::optional<int> {
        const auto k = roundToInteger(number);
        // The comparison with the unrounded number keeps fractions out: 3 is a palette number,
        // while 3.4 rounds to 3 but does not equal it.
        if (k && *k >= 0 && *k < kPaletteSize && float(*k) == number) return k;
        return std::nullopt;
    };
    for (int p = 0; p < kPens; ++p) {
        if (const auto k = paletteNumber(S(p, pen_slot::kColor))) {
            pens[p] = *k + 1;
            used[std::size_t(*k + 1)] = true;
        }
    }
    if (const auto k = paletteNumber(CS(chart_slot::kScaleColor))) used[std::size_t(*k + 1)] = true;
    // The search starts at the highest control pen and only moves down. A pen just lent is marked
    // as used, so two pens with colour values of their own do not end up on the same one.
    int free = RtChart::kPens;
    for (int p = 0; p < kPens; ++p) {
        if (pens[p] > 0) continue;
        const auto value = colorValueOf(S(p, pen_slot::kColor));
        if (!value) continue;
        while (free >= 1 && used[std::size_t(free)]) --free;
        // No control pen is left to lend, so the remaining pens keep what their channels had.
        if (free < 1) break;
        used[std::size_t(free)] = true;
        chart.setPenColorAt(free, *value);
        pens[p] = free;
    }
    // A colour number that is neither keeps the pen the channel had.
    for (int p = 0; p < kPens; ++p) {
        if (pens[p] == 0) continue;
        chart.setChn_Select(p + 1);
        chart.setChnDspPen(pens[p]);
    }
}

void frmChart::init_GRAPHScales() {
    RtChart& chart = *m_rtChart;
    ChartTables& t = m_ctx.tables;
    // An end of 0 would leave a window that starts at 0 without any width.
    if (S(3, pen_slot::kXAxis) == 0.0f) t.setPenSettings(ChartNr, 3, pen_slot::kXAxis, 0.1f);
    const bool xy = xyMode();
    const int rows = m_ctx.buffer.Rows();

    for (int w = 1; w <= 2; ++w) {
        chart.setWnd_Select(w);
        chart.setScale_Select(w);
        chart.setScaleDimension(RtChart_Vert);
        if (chart.ScaleVisibility() != RtChart_Hidden) {
            // Window 1 takes its bottom from entry 1 and its top from entry 0, window 2 from
            // entries 3 and 2.
            const float min = S(2 * w - 1, pen_slot::kYLimits);
            chart.setWndYmin(min);
            chart.setWndHeight(S(2 * w - 2, pen_slot::kYLimits) - min);
            setScalePlaces(w);
            chart.setScaleAction(RtChart_ScaleInitialize);
            chart.setAction(RtChart_Rescale);
        }
        chart.setScaleDimension(RtChart_Horz);
        // Starting values: X_relabel below sets the factor and the caption again once the width is
        // known.
        if (xy) {
            chart.setScaleFactor(1);
            chart.setLabelCaption(t.ChartNames(ChartNr, 0) + QStringLiteral(" [") +
                                  shell::unitText(S(0, pen_slot::kUnitCode)) + QStringLiteral("]"));
        } else {
            chart.setScaleFactor(60);  // the X data are minutes
            chart.setLabelCaption(QStringLiteral("[s]"));
        }

        const float storedMin = S(2, pen_slot::kXAxis);
        const float storedMax = S(3, pen_slot::kXAxis);
        if (Scroll) {
            chart.setWndXmin(0);
            chart.setWndWidth(storedMax);
        } else {
            const bool minFixed = S(0, pen_slot::kXAxis) != 0.0f;
            const bool maxFixed = S(1, pen_slot::kXAxis) != 0.0f;
            // Stored limits count when the edge is fixed or more than two rows exist: 5 to 20 then
            // gives a start of 5 and a width of 15. Otherwise a free time axis starts afresh at 0
            // with a width of 0.1.
            chart.setWndXmin(minFixed || rows > 2 ? storedMin : 0.0f);
            chart.setWndWidth(maxFixed || rows > 2 ? storedMax - storedMin : (xy ? 1.0f : 0.1f));
        }
        if (!(chart.WndWidth() > 0)) chart.setWndWidth(0.1f);
        X_relabel();
        // Follows the stored limits, so an end that is not fixed can still be moved out to the
        // newest row.
        X_rescale();
    }

    for (int channel = 1; channel <= RtChart::kChannels; ++channel) {
        chart.setChn_Select(channel);
        chart.setChnDspAction(RtChart_ChnInitialize);
    }
    setAxisLabels();
}

// Erases each channel, then sends every drawn pen again from the pen buffers. Pens on device data
// go out against the row times or pen 0's values, pens on advanced-data rows against their own X
// buffer.
void frmChart::redraw_all() {
    RtChart& chart = *m_rtChart;
    const recording::DataBuffer& buffer = m_ctx.buffer;
    const int rows = buffer.Rows();
    for (int channel = 1; channel <= RtChart::kChannels; ++channel) {
        chart.setChn_Select(channel);
        chart.setAction(RtChart_DisablePaint);
        chart.setAction(RtChart_Rescale);
        // Also with no rows: a chart whose rows are gone shows nothing.
        chart.setChnDspAction(RtChart_ChnErase);
        chart.setAction(RtChart_EnablePaint);
    }

    const FloatSpan time(buffer.rowTimes(), recording::kRowCapacity);
    auto drawn = [&](int p) { return S(p, pen_slot::kDrawn) == 1.0f; };
    // The advanced-data row feeding pen p: 0 for device data, nothing when the
    // number lies outside the advanced-data table.
    auto advRow = [&](int p) -> std::optional<int> {
        const float k = S(p, pen_slot::kAdvRow);
        if (k == 0.0f) return 0;
        const auto r = roundToInteger(k);
        if (!r || *r < 1 || !recording::DataBuffer::validAdvRow(*r)) return std::nullopt;
        return r;
    };
    auto sendAdvanced = [&](int p, int r) {
        const int points = buffer.AdvPoints(r);
        if (points > 0) chart.ChartData(p + 1, points, m_pens.PenY[p], 1, m_pens.PenX[p], 1);
    };

    // Rows 1..Rows: row 0 holds no measured value, so drawing it would put a
    // point at time 0 and join the first row to it.
    if (xyMode()) {
        for (int p = 1; p < kPens; ++p) {
            // An empty optional does not equal 0, so a pen with an unusable row number is left out
            // here and in the passes below.
            if (drawn(p) && advRow(p) == 0) {
                chart.ChartData(p + 1, rows, m_pens.PenY[p], 1, m_pens.PenY[0], 1);
            }
        }
    } else {
        // The X buffers are filled again from the stored times before anything is sent from them.
        // The X-Y mode skips this and sends them as they stand.
        for (int p = 0; p < kPens; ++p) {
            const auto r = advRow(p);
            if (!drawn(p) || !r || *r == 0) continue;
            const int points = buffer.AdvPoints(*r);
            float* x = m_pens.PenX[p].writable(points);
            for (int k = 0; k <= points; ++k) x[k] = buffer.AdvancedTime(*r, k);
        }
        for (int p = 0; p < kPens; ++p) {
            if (drawn(p) && advRow(p) == 0) {
                chart.ChartData(p + 1, rows, m_pens.PenY[p], 1, time, 1);
            }
        }
        // Pen 0 is sent apart from the others because in the X-Y mode it supplies the X values and
        // is not a curve of its own.
        if (drawn(0)) {
            const auto r = advRow(0);
            if (r && *r != 0) sendAdvanced(0, *r);
        }
    }
    for (int p = 1; p < kPens; ++p) {
        const auto r = advRow(p);
        if (drawn(p) && r && *r != 0) sendAdvanced(p, *r);
    }
    ShowCommentMarks();
}

// ---- captions, legend, marks and values ----------------------------------------

void frmChart::setCaptions() {
    if (Legend) CreateLegend();
    CreateCaption();
    setAxisLabels();
}

// The drawing of captions, legend, labels, marks and values is handed to the annotations object. A
// chart whose context has none skips these steps.
void frmChart::CreateCaption() {
    if (m_ctx.annotations) m_ctx.annotations->CreateCaption(*this);
}

QStringList frmChart::fitSourceNames() const {
    // Names of the pens that feed a fit: the sources named by the advanced-data rows.
    QStringList fitSources;
    if (const recording::AdvancedData* adv = m_ctx.advanced) {
        // Rows count from 1, and the count is clamped to the table so that no row outside it is
        // read.
        const int rows = std::clamp(adv->AdvCount(), 0, recording::kMaxAdvRows);
        for (int k = 1; k <= rows; ++k) {
            const QString source = adv->AdvData(k, 6);
            if (!source.isEmpty()) fitSources << source;
        }
    }
    return fitSources;
}

// The link is made by name: the pen's name must equal a source name exactly, and two drawn pens
// with the same name both count. A pen that is not drawn or has no name feeds nothing.
bool frmChart::penFeedsFit(int pen) const {
    if (!PenBuffers::validPen(pen) || S(pen, pen_slot::kDrawn) != 1.0f) return false;
    const QString name = m_ctx.tables.ChartNames(ChartNr, pen);
    return !name.isEmpty() && fitSourceNames().contains(name);
}

void frmChart::CreateLegend() {
    if (m_ctx.annotations) m_ctx.annotations->CreateLegend(*this);
}

void frmChart::setAxisLabels() {
    if (m_ctx.annotations) m_ctx.annotations->setAxisLabels(*this);
}

void frmChart::ShowCommentMarks() {
    m_marksDue = false;
    if (m_ctx.annotations) m_ctx.annotations->ShowCommentMarks(*this);
}

// Notes that the marks are out of date and leaves the drawing to the repaint pacer, so rows
// arriving quickly need not each redraw them. ShowCommentMarks clears the note, whoever calls it.
void frmChart::commentMarksDue() {
    m_marksDue = true;
    if (m_collection) m_collection->repaintPacer().request(this, this);
}

bool frmChart::Get_Values_Now() {
    if (m_ctx.annotations) m_ctx.annotations->Get_Values_Now(*this);
    return true;
}

// The values are fetched before the signal goes out, so its receivers find the new ones.
void frmChart::Show_Values_Now() {
    Get_Values_Now();
    emit valuesRefreshed(ChartNr);
}

}  // namespace charts
