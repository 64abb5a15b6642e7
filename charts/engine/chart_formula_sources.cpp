/*
 * Answers a formula's reads by passing them to the chart collection, the data buffer and the
 * script variable callback, holding the first two by reference, so both must outlive this object.
 */
#include "charts/engine/chart_formula_sources.h"

#include "charts/engine/chart_collection.h"
#include "recording/data_buffer.h"

namespace charts {

ChartFormulaSources::ChartFormulaSources(const ChartCollection& charts,
                                         const recording::DataBuffer& buffer, ScriptVars scriptVars)
    : m_charts(charts), m_buffer(buffer), m_scriptVars(std::move(scriptVars)) {}

int ChartFormulaSources::chartCount() const { return m_charts.chartCount(); }

float ChartFormulaSources::penSetting(int chart, int pen, int slot) const {
    return m_charts.penSetting(chart, pen, slot);
}

QString ChartFormulaSources::penName(int chart, int pen) const {
    return m_charts.penName(chart, pen);
}

int ChartFormulaSources::rows() const { return m_buffer.Rows(); }

std::optional<int> ChartFormulaSources::advPoints(int row) const {
    // The row is checked before the buffer is asked, so a refused row gives no value instead of a
    // number.
    if (!recording::DataBuffer::validAdvRow(row)) return std::nullopt;
    return m_buffer.AdvPoints(row);
}

std::optional<double> ChartFormulaSources::getG(int chart, int pen, int position) const {
    return m_charts.getG(chart, pen, position);
}

QString ChartFormulaSources::scriptVar(int index) const {
    // Calling an empty std::function throws, so it is tested first; the callback then sees only
    // indexes from 0 to kScriptVarCount - 1.
    return m_scriptVars && index >= 0 && index < shell::kScriptVarCount ? m_scriptVars(index)
                                                                        : QString();
}

}  // namespace charts
