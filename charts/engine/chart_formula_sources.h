#pragma once

#include <functional>

#include "shell/formula_evaluator.h"

namespace recording {
class DataBuffer;
}

namespace charts {

class ChartCollection;

// What a formula reads: the pens of the open charts and their buffers, the
// newest row and advanced-data points, and the script variables, which come
// from the script runner through `scriptVars` (none: every variable is "").
class ChartFormulaSources : public shell::FormulaSources {
public:
    using ScriptVars = std::function<QString(int index)>;

    ChartFormulaSources(const ChartCollection& charts, const recording::DataBuffer& buffer,
                        ScriptVars scriptVars = {});

    int chartCount() const override;
    float penSetting(int chart, int pen, int slot) const override;
    QString penName(int chart, int pen) const override;
    int rows() const override;
    std::optional<int> advPoints(int row) const override;
    std::optional<double> getG(int chart, int pen, int position) const override;
    QString scriptVar(int index) const override;

private:
    const ChartCollection& m_charts;
    const recording::DataBuffer& m_buffer;
    ScriptVars m_scriptVars;
};

}  // namespace charts
