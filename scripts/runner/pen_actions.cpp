/*
 * Carries out the script steps that work on chart pens and whole charts. For most pen steps the
 * Action is the pen's name, which `findPen` turns into a chart and pen number for the slot and
 * position helpers. Transforming and calibrating write the pen's settings and then have the chart
 * recalculate it. Copy and paste are two separate steps joined by `m_copiedPenValue`, so the copy
 * has to run before the paste that is to use it.
 */
#include "scripts/runner/pen_actions.h"

#include <cmath>

#include "charts/engine/chart_tables.h"
#include "recording/data_buffer.h"
#include "recording/row_consumers.h"
#include "scripts/runner/script_values.h"

namespace scripts {

namespace {

constexpr int kPens = charts::ChartTables::kPens;

}  // namespace

PenActions::PenActions(ScriptRunner& runner) : m_runner(runner), m_model(runner.model()) {}

void PenActions::executeStep(int nrEvent, StepClass kind) {
    switch (kind) {
        case StepClass::TransformPen:
            transformPen(nrEvent);
            break;
        case StepClass::CalibratePen:
            calibratePen(nrEvent);
            break;
        case StepClass::CopyPenData:
            copyPenData(nrEvent);
            break;
        case StepClass::PastePenData:
            pastePenData(nrEvent);
            break;
        case StepClass::Graphs:
            graphs(nrEvent);
            break;
        default:
            break;
    }
}

// Charts count from 1 and pens from 0; the first match in that order wins. A found pen also proves
// that the tables and charts are set, so callers use both untested after `found()`.
PenActions::Pen PenActions::findPen(const QString& name) const {
    if (!m_n.tables || !m_n.charts) return {};
    const int count = m_n.charts->NrChilds();
    for (int c = 1; c <= count; ++c) {
        for (int p = 0; p < kPens; ++p) {
            if (m_n.tables->ChartNames(c, p) == name) return {c, p};
        }
    }
    return {};
}

float PenActions::slot(const Pen& pen, int slot) const {
    return m_n.tables->PenSettings(pen.chart, pen.pen, slot);
}

void PenActions::setSlot(const Pen& pen, int slot, float value) {
    m_n.tables->setPenSettings(pen.chart, pen.pen, slot, value);
}

// Slot `kAdvRow` at 0 means the pen follows the recorded rows; otherwise it holds the
// advanced-data row whose point count applies. The slot is a float, hence the rounding.
qint32 PenActions::newestPosition(const Pen& pen) const {
    if (!m_n.buffer) return 0;
    const float row = slot(pen, charts::pen_slot::kAdvRow);
    if (row == 0.0f) return m_n.buffer->Rows();
    return m_n.buffer->AdvPoints(int(std::nearbyint(row)));
}

// Value1 the conversion mode, Value2 the offset, Value3 the gain; a value that
// is no number leaves its slot as it is.
void PenActions::transformPen(int nrEvent) {
    const Pen pen = findPen(m_model.table().actionOf(nrEvent));
    if (!pen.found()) return;
    // The order matches Value1 to Value3, as the loop pairs them by index.
    const int targets[] = {charts::pen_slot::kConversion, charts::pen_slot::kOffset,
                           charts::pen_slot::kGain};
    for (int n = 1; n <= 3; ++n) {
        const std::optional<float> v =
            toSingle(m_model.eventValue(n, nrEvent), m_model.decimalChars());
        if (v) setSlot(pen, targets[n - 1], *v);
    }
    m_n.charts->recalc(pen.chart, pen.pen);
}

// Value1 0 adjusts the offset, 1 the gain, so that the mean of the pen's newest
// readings (as the chart shows them) becomes Value2; Value3 is the number of
// readings. The mean is taken over the readings that exist: a pen with fewer
// rows than asked for is not pulled towards 0.
void PenActions::calibratePen(int nrEvent) {
    namespace slot_ = charts::pen_slot;
    const Pen pen = findPen(m_model.table().actionOf(nrEvent));
    if (!pen.found()) return;
    const shell::DecimalChars& dc = m_model.decimalChars();

    std::optional<double> wanted = toDouble(m_model.eventValue(3, nrEvent), dc);
    // A missing, zero or negative count becomes 1 and is written into the step, so the table shows
    // the count used.
    if (!wanted || *wanted <= 0.0) {
        m_model.table().setField(nrEvent, kValue3Field, QStringLiteral("1"));
        wanted = 1.0;
    }
    // The count stays a double until it is capped by the existing readings, so a huge one cannot
    // overflow the integer: 1e12 wanted with 4 readings gives 4.
    const double count = std::nearbyint(*wanted);
    const qint32 newest = newestPosition(pen);
    // Readings sit at positions 1..newest.
    const qint32 taken = qint32(std::min(count, double(std::max(newest, 0))));
    if (taken < 1) {
        m_runner.reportSkippedStep(
            nrEvent, QStringLiteral("\"Calibrate Pen\" %1: the pen has no readings yet")
                         .arg(quoted(m_model.table().actionOf(nrEvent))));
        return;
    }
    double sum = 0.0;
    // Runs backwards from the newest: newest 50 and 3 taken read 50, 49 and 48. As `taken` never
    // exceeds `newest`, the position stays at 1 or above.
    for (qint32 i = 1; i <= taken; ++i) sum += m_n.charts->getG(pen.chart, pen.pen, newest - i + 1);
    const double mean = sum / double(taken);

    const std::optional<double> target = toDouble(m_model.eventValue(2, nrEvent), dc);
    const std::optional<double> which = toDouble(m_model.eventValue(1, nrEvent), dc);
    // The old settings are read before any slot is written, since the new ones are worked out from
    // them.
    const float mode = slot(pen, slot_::kConversion);
    const double offset = slot(pen, slot_::kOffset);
    const double gain = slot(pen, slot_::kGain);

    // A Value1 that is empty or no number counts as 0. The sums below take a shown value as
    // reading minus offset in mode 1, and as gain times that difference from mode 2 on.
    if (!which || *which == 0.0) {
        if (mode < 1.0f) {
            setSlot(pen, slot_::kConversion, 1.0f);
            if (target) setSlot(pen, slot_::kOffset, float(mean - *target));
        } else if (mode == 1.0f) {
            // The mean already has the old offset taken off, so the correction is added to it:
            // offset 3, mean 5 and target 4 give 4.
            if (target) setSlot(pen, slot_::kOffset, float(offset + mean - *target));
        } else if (target && gain != 0.0) {
            // The error is in scaled units and is divided back by the gain: offset 1, gain 2, mean
            // 6 and target 4 give 2. A gain of 0 cannot be divided by and leaves the offset alone.
            setSlot(pen, slot_::kOffset, float(offset + (mean - *target) / gain));
        }
    } else if (*which == 1.0) {
        // Below mode 1 the offset had no part in the mean; an old one would start to count once
        // the mode is 2.
        if (mode < 1.0f) setSlot(pen, slot_::kOffset, 0.0f);
        // No factor can lift a mean of 0 to the target, so the gain then stays.
        if (target && mean != 0.0) {
            const double factor = *target / mean;
            // From mode 2 on the mean already contains the gain, so the factor multiplies it: mean
            // 4, target 10 and gain 2 give 5. In lower modes the factor 2.5 is itself the gain.
            setSlot(pen, slot_::kGain, float(mode < 2.0f ? factor : gain * factor));
        }
        setSlot(pen, slot_::kConversion, 2.0f);
    }
    m_n.charts->recalc(pen.chart, pen.pen);
}

void PenActions::copyPenData(int nrEvent) {
    const Pen pen = findPen(m_model.table().actionOf(nrEvent));
    // An unknown pen leaves the value copied earlier in place.
    if (!pen.found()) return;
    m_copiedPenValue = m_n.charts->getG(pen.chart, pen.pen, newestPosition(pen));
}

// The copied value becomes one point of the user-data field that the Action names.
void PenActions::pastePenData(int nrEvent) {
    recording::AdvancedData* adv = m_n.advanced;
    if (!adv) return;
    const QString field = m_model.table().actionOf(nrEvent);
    const int count = adv->AdvCount();
    for (int k = 1; k <= count; ++k) {
        // Column 3 holds the field's name, compared with case; the first match takes the point and
        // ends the search.
        if (adv->AdvData(k, 3) != field) continue;
        adv->fitIt(nrEvent, k, QString(), float(m_copiedPenValue), 0, 0, 0.0f, QString());
        return;
    }
    m_runner.reportSkippedStep(nrEvent, QStringLiteral("\"Paste Pen Data\": no user-data field is "
                                                       "named %1")
                                            .arg(quoted(field)));
}

// "Print Graph" or "Autosize" on the first chart whose caption is Value1,
// upper and lower case alike.
void PenActions::graphs(int nrEvent) {
    if (!m_n.charts) return;
    const QString action = m_model.table().actionOf(nrEvent);
    const bool print = action == QLatin1String("Print Graph");
    if (!print && action != QLatin1String("Autosize")) return;
    const QString caption = m_model.eventText(1, nrEvent).toUpper();
    const int count = m_n.charts->NrChilds();
    for (int c = 1; c <= count; ++c) {
        if (m_n.charts->caption(c).toUpper() != caption) continue;
        if (!print) {
            m_n.charts->Autosize(c);
        } else if (!m_n.charts->PrintChart(c)) {
            m_runner.reportSkippedStep(
                nrEvent, QStringLiteral("\"Print Graph\" %1: printing charts is not available in "
                                        "this program")
                             .arg(quoted(m_n.charts->caption(c))));
        }
        // The first matching chart settles the step, printed or not; a later one with the same
        // caption is left alone.
        return;
    }
}

}  // namespace scripts
