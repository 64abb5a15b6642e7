#pragma once

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <array>

#include "charts/engine/chart_interaction.h"
#include "shell/helpers.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace charts {

class ChartCollection;
class frmChart;

// "axis scaling": the small topmost tool window in which the limits of one
// axis of one chart are typed, the X axis, the left or the right Y axis. A
// chart hands it an axis (`ShowAxisScaling`); every key released in one of the
// two value boxes applies both boxes to that chart, or with "to all windows"
// to every open chart; the two fix boxes copy the chart's fix boxes. It closes
// itself 2 s after the pointer went over the main window or a chart without
// coming back. There is no OK or Cancel: what is typed applies at once.
class frmAxisScaling : public QWidget {
    Q_OBJECT

public:
    static constexpr int kUnloadMs = 2000;

    frmAxisScaling(ChartCollection& charts, QWidget* parent = nullptr);
    ~frmAxisScaling() override;

    // The chart and axis the dialog edits: -1 X, 0 left Y, 1 right Y. The
    // chart is held as its window, so that it stays the same chart when an
    // earlier one closes; 0 once it is gone.
    int SourceChart() const;
    int SourceAxis = 0;

    // `ShowAxisScaling` of `chart` (Axis 0 X, 1 left Y, 2 right Y): fills the
    // dialog from the chart and shows it.
    void ShowAxisScaling(frmChart& chart, int Axis);

    // ---- handlers ----
    void XY_Val_KeyUp(int Index);
    void auto_XY_Click(int Index);
    void tmrUnload_Timer();
    // The pointer went over the main window or a chart: the countdown to the
    // close starts, unless it runs already.
    void enableUnloadTimer();

    // ---- controls ----
    QLineEdit* XY_Val(int i) const { return shell::controlAt(m_values, i); }
    QCheckBox* auto_XY(int i) const { return shell::controlAt(m_fix, i); }
    QLabel* lblUnit(int i) const { return shell::controlAt(m_units, i); }
    QTimer& tmrUnload() { return m_tmrUnload; }

protected:
    // The pointer over the dialog or its value boxes stops the countdown.
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    // Twips of the design in pixels of the font the dialog shows.
    int scaled(int twips) const { return int(twips / 15.0 * m_scale + 0.5); }
    // The charts a change reaches, in chart order: the source chart, or all
    // of them with "to all windows"; X changes only charts of the source's X-Y mode.
    QList<frmChart*> targets() const;
    void applyX(frmChart& chart, int Index);
    void applyY(frmChart& chart, int Index);

    ChartCollection& m_charts;
    QPointer<frmChart> m_source;
    std::array<QLineEdit*, 2> m_values{};
    std::array<QCheckBox*, 3> m_fix{};
    std::array<QLabel*, 2> m_units{};
    double m_scale = 1.0;
    QTimer m_tmrUnload;
};

// The axis dialog as the chart windows reach it: loaded when first used,
// unloaded (and so forgetting its chart and axis) when it closes.
class AxisScalingHost : public QObject, public AxisScalingDialog {
    Q_OBJECT

public:
    // The references must outlive the host.
    explicit AxisScalingHost(ChartCollection& charts, QObject* parent = nullptr);
    ~AxisScalingHost() override;

    // The window the dialog belongs to (the main window); may be null.
    void setParentWindow(QWidget* parent) { m_parent = parent; }

    // ---- AxisScalingDialog ----
    bool Visible() const override;
    void enableUnloadTimer() override;
    void place(const QPoint& screen) override;
    void ShowAxisScaling(frmChart& chart, int Axis) override;

    // The dialog while it is loaded; null otherwise.
    frmAxisScaling* form() const { return m_form; }

private:
    frmAxisScaling* load();

    ChartCollection& m_charts;
    QPointer<QWidget> m_parent;
    QPointer<frmAxisScaling> m_form;
};

}  // namespace charts
