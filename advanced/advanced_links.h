#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

#include "advanced/advanced_services.h"

namespace charts {
class ChartCollection;
}
namespace platform {
class Dialogs;
}

namespace advanced {

// The fits' view of the main window's chart windows.
class ChartFitLink : public FitCharts {
public:
    explicit ChartFitLink(charts::ChartCollection& charts) : m_charts(charts) {}

    int NrChilds() const override;
    std::optional<float> ChartValue(int chart, int chn, int index) const override;
    void CutDownFit(int chart, int FNr) override;
    void drawFit(int chart, int FitNr, int i) override;
    void CreateLegend(int chart) override;
    void rebuildChart(int chart) override;

private:
    charts::ChartCollection& m_charts;
};

// The advanced data file commands' message boxes and file dialogs, through
// the program's one dialog seam, over the main window.
class DialogPrompts : public AdvancedPrompts {
public:
    explicit DialogPrompts(platform::Dialogs& dialogs) : m_dialogs(dialogs) {}
    void setParent(QWidget* parent) { m_parent = parent; }
    // What `tell` says through, when set (the main window: its status bar
    // besides standard error and the program log); else the dialogs' report.
    void setNotice(std::function<void(const QString&)> notice) { m_notice = std::move(notice); }

    void message(const QString& text, const QString& title, Icon icon) override;
    void tell(const QString& text) override;
    bool confirm(const QString& text) override;
    QString openFileName(const QString& title, const QString& filter,
                         const QString& preset) override;
    QString saveFileName(const QString& title, const QString& filter,
                         const QString& preset) override;

private:
    platform::Dialogs& m_dialogs;
    QPointer<QWidget> m_parent;
    std::function<void(const QString&)> m_notice;
};

}  // namespace advanced
