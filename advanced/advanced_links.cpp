/*
 * Passes the fits' chart calls on to the chart windows, and the file commands' messages and file
 * questions to the program's dialogs. Calls that take a chart number look the window up afresh and
 * do nothing, or give no value, when there is none, so no window pointer is held between calls.
 * Message boxes and file dialogs open over whichever parent was set last.
 */
#include "advanced/advanced_links.h"

#include "charts/engine/chart_collection.h"
#include "charts/engine/frm_chart.h"
#include "platform/dialogs.h"

namespace advanced {

int ChartFitLink::NrChilds() const { return m_charts.NrChilds(); }

std::optional<float> ChartFitLink::ChartValue(int chart, int chn, int index) const {
    const charts::frmChart* c = m_charts.GRFchilds(chart);
    return c ? c->ChartValue(chn, index) : std::nullopt;
}

void ChartFitLink::CutDownFit(int chart, int FNr) {
    if (charts::frmChart* c = m_charts.GRFchilds(chart)) c->CutDownFit(FNr);
}

void ChartFitLink::drawFit(int chart, int FitNr, int i) {
    if (charts::frmChart* c = m_charts.GRFchilds(chart)) c->drawFit(FitNr, i);
}

void ChartFitLink::CreateLegend(int chart) {
    if (charts::frmChart* c = m_charts.GRFchilds(chart)) c->CreateLegend();
}

void ChartFitLink::rebuildChart(int chart) {
    charts::frmChart* c = m_charts.GRFchilds(chart);
    if (!c) return;
    c->init_GRAPH();
    c->redraw_all();
    c->setCaptions();
    c->SetChnPointers();
}

// Icons other than Critical and Exclamation show as Information. The answer of the box is dropped,
// so use confirm where the choice matters.
void DialogPrompts::message(const QString& text, const QString& title, Icon icon) {
    platform::MessageRequest request;
    request.text = text;
    request.title = title;
    request.icon = icon == Icon::Critical      ? platform::MessageIcon::Critical
                   : icon == Icon::Exclamation ? platform::MessageIcon::Exclamation
                                               : platform::MessageIcon::Information;
    m_dialogs.message(m_parent, request);
}

// The text goes out one way only: a notice, once set, replaces the dialogs' report.
void DialogPrompts::tell(const QString& text) {
    if (m_notice) {
        m_notice(text);
    } else {
        m_dialogs.tell(text);
    }
}

// Answers other than Ok give false, so callers can treat false as "do nothing".
bool DialogPrompts::confirm(const QString& text) {
    platform::MessageRequest request;
    request.text = text;
    request.buttons = platform::MessageButtons::OkCancel;
    return m_dialogs.message(m_parent, request) == platform::Answer::Ok;
}

QString DialogPrompts::openFileName(const QString& title, const QString& filter,
                                    const QString& preset) {
    return m_dialogs.fileName(m_parent, {platform::FileDialogKind::Open, title, filter, preset});
}

QString DialogPrompts::saveFileName(const QString& title, const QString& filter,
                                    const QString& preset) {
    return m_dialogs.fileName(m_parent, {platform::FileDialogKind::Save, title, filter, preset});
}

}  // namespace advanced
