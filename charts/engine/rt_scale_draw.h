#pragma once

#include <qwt_scale_draw.h>
#include <qwt_text.h>

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "charts/engine/axis_fit.h"
#include "charts/engine/rt_scale_text.h"

namespace charts {

// The numbers of one scale of the chart control: data values times the scale
// factor with a fixed number of places. Numbers that would run into their
// neighbours are left out (labelStep); the ticks stay.
//
// A number's text is made once while its tick stays on the scale (Qwt asks
// for it anew whenever the scale moves), and its size is measured once
// (scaleText).
class RtScaleDraw : public QwtScaleDraw {
public:
    RtScaleDraw(double factor, int places) : m_factor(factor), m_places(places) {}

    // The number's text, whether or not its tick shows it.
    QString text(double value) const {
        double shown = value * m_factor;
        // Keep "-0.00" off the scale when a tick lands a rounding error below zero.
        if (std::abs(shown) < 0.5 * std::pow(10.0, -m_places)) {
            shown = 0.0;
        }
        // Scale numbers carry no thousands separators.
        QLocale locale;
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        return locale.toString(shown, 'f', m_places);
    }

    QwtText label(double value) const override {
        if (!labelShown(tickIndex(value), m_divisions, m_step)) return scaleText(QString());
        return QwtText(keptText(value), scaleTextFormat());
    }

    // text(value), made once while the value is a tick of the scale.
    const QString& keptText(double value) const {
        for (const auto& kept : m_texts) {
            if (kept.first == value) return kept.second;
        }
        if (m_texts.size() >= kKeptTexts) {
            // Texts of ticks that have left the scale go.
            const QList<double> ticks = scaleDiv().ticks(QwtScaleDiv::MajorTick);
            m_texts.erase(std::remove_if(m_texts.begin(), m_texts.end(),
                                         [&ticks](const auto& kept) {
                                             return !ticks.contains(kept.first);
                                         }),
                          m_texts.end());
        }
        m_texts.emplace_back(value, text(value));
        return m_texts.back().second;
    }

    int labelStepValue() const { return m_step; }
    int labelDivisions() const { return m_divisions; }
    // The scale has `divisions` major divisions; `step` as labelStep gives it.
    void setLabelStep(int step, int divisions) {
        if (step == m_step && divisions == m_divisions) return;
        m_step = step;
        m_divisions = divisions;
        invalidateCache();
    }

    // Index 0..divisions of the major tick nearest to this value.
    int tickIndex(double value) const {
        const QList<double> ticks = scaleDiv().ticks(QwtScaleDiv::MajorTick);
        int nearest = 0;
        for (int k = 1; k < ticks.size(); ++k) {
            if (std::abs(ticks[k] - value) < std::abs(ticks[nearest] - value)) nearest = k;
        }
        return nearest;
    }

private:
    static constexpr std::size_t kKeptTexts = 32;

    double m_factor;
    int m_places;
    int m_step = 1;
    int m_divisions = 5;
    mutable std::vector<std::pair<double, QString>> m_texts;
};

}  // namespace charts
