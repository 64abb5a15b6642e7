#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "charts/engine/chart_context.h"
#include "charts/engine/chart_interaction.h"
#include "charts/engine/chart_interaction_math.h"
#include "charts/engine/chart_scaling.h"
#include "charts/engine/chart_tool_strip.h"
#include "charts/engine/pen_buffers.h"
#include "charts/engine/repaint_pacer.h"
#include "charts/engine/zoom_history.h"
#include "recording/row_consumers.h"

class QCheckBox;
class QFrame;
class QLabel;
class QMdiSubWindow;
class QPushButton;

namespace charts {

class ChartCollection;
class RtChart;

// The chart window: one MDI child per chart, at most 24. It draws four pens
// (0..3) in one real-time chart control, keeps the pens' point buffers, and
// holds row `ChartNr` of the chart and pen tables, which is also its place in
// the main window's collection (`GRFchilds`). Closing a chart gives the later
// ones the number below, together with their table rows.
//
// Placements follow a window designed in twips (15 twips a pixel).
class frmChart : public QWidget, public recording::ChartWindow, public RepaintClient {
    Q_OBJECT

public:
    static constexpr int kTwipsPerPixel = 15;
    static constexpr int kMinWidthTwips = 3000;
    static constexpr int kMinHeightTwips = 2400;
    static constexpr int kDefaultSizeTwips = 6000;
    static constexpr int kDefaultStepTwips = 300;
    static constexpr int kFixBoxes = 6;
    static constexpr int kPens = 4;
    // Comment marks a chart shows at most, besides the template mark c(0).
    static constexpr int kMaxCommentMarks = 1000;

    // A window is created by the collection (`ChartCollection::newGraph`), which
    // then runs its load.
    frmChart(ChartContext& context, ChartCollection& collection, QWidget* parent = nullptr);
    ~frmChart() override;

    // ---- public variables ----
    float val1 = 0.0f;  // newest values of pens 0..3 (Get_Values_Now)
    float val2 = 0.0f;
    float val3 = 0.0f;
    float val4 = 0.0f;
    qint16 ChartNr = 0;  // 1..24: row in the chart tables and place in the collection
    bool Scroll = false;
    bool Legend = false;
    bool Scaling = false;  // grid shown

    // ---- controls ----
    RtChart* rtChart() const { return m_rtChart; }
    ChartToolStrip* tbrGraph() const { return m_toolbar; }
    QCheckBox* auto_XY(int index) const;
    QFrame* legendFrame() const { return m_legendFrame; }
    QLabel* PenDisp(int index) const;
    // Comment marks `c`: element 0 is the hidden template.
    int commentMarkCount() const { return static_cast<int>(m_commentMarks.size()); }
    QPushButton* c(int index) const;
    // Loads the next mark as a hidden copy of `c`(0); null once 1000 marks
    // (besides `c`(0)) are loaded.
    QPushButton* loadCommentMark();
    // Unloads the highest mark, or hides `c`(0) when it is the only one.
    void unloadCommentMark();
    // The MDI sub-window that holds the chart; null when it stands on its own.
    QMdiSubWindow* subWindow() const;

    // ---- pen data ----
    const PenBuffers& pens() const { return m_pens; }
    const PenArray& PenY(int pen) const {
        return m_pens.PenY[PenBuffers::validPen(pen) ? pen : 0];
    }
    const PenArray& PenX(int pen) const {
        return m_pens.PenX[PenBuffers::validPen(pen) ? pen : 0];
    }
    const ChnPointerTable& ChnPointers() const { return m_pens.ChnPointers; }

    // ---- load, settings, layout ----
    // The load: number, geometry, comment marks, set-up, show, stored settings.
    void Form_Load();
    void applyChartSettings();
    // Background, grid, scale and frame colours of the chart settings on the
    // chart control (the background also on the legend).
    void applyChartColors();
    // Writes the defaults of chart chrtNr into the tables; touches no control.
    void ResetChart(int chrtNr);
    // Window state 0 normal, 1 minimised, 2 maximised; other numbers change nothing.
    void applyWindowState(int state);
    int windowStateNumber() const;
    // Lays the controls out for the window's size.
    void Form_Resize();

    // ---- set-up and full redraw ----
    void init_GRAPH() override;
    void init_GRAPHScales();
    // The colours of the chart control's pens and the one each pen's channel
    // draws with: palette numbers by their control pen, a colour value by a
    // control pen that the chart's palette numbers leave free.
    void applyPenColors();
    // Hands every pen to the chart control again: rows 1..`Rows` of the pens
    // fed by device data, points 1..`AdvPoints` of those fed by an
    // advanced-data row; a chart with neither shows nothing.
    void redraw_all() override;

    // ---- sources and values ----
    double SetChnPointers();
    double assignChart();
    // The chart window's part of pushing changed pen settings to it: captions
    // and legend, set-up, full redraw, the four pens recalculated. What the
    // properties dialog's `Apply_Change` does to the window, for callers that
    // find no dialog.
    void applyPenSettings();
    double getG(int Channel, qint32 Position) const { return m_pens.getG(Channel, Position); }
    std::optional<float> ChartValue(int Channel, int Index) const {
        return m_pens.ChartValue(Channel, Index);
    }
    float Xform(float Yvalue, int ChtNr, int chnNr, float secondaryY = 0.0f,
                qint32 tCounter = 0) const;

    // ---- rows ----
    // Rows offS .. offS + nrX - 1 of the data buffer into the pens and the chart.
    // 1 after a full pass, 0 when the chart is minimised (the pens are filled, the
    // chart control, values window and axes are left alone).
    double drawIt(int nrX, int offS);
    void drawIt(int nrX, float offS) override;
    // Halves the pens fed from the data buffer and redraws; always true.
    bool cutdown() override;
    // Empties the pen buffers, `Rows`, `RowTime` and the advanced-data times.
    void clean_up() override;
    void recalc(int chn) override;
    void drawFit(int FitNr, int i) override;
    // Halves the pens fed by advanced-data row FNr before the row itself is halved.
    void CutDownFit(int FNr);
    // The export's fields of this chart: per drawn pen a TAB and the mean over
    // entries i .. i + modCount - 1 (advanced-data pens first their mean time).
    QString TellIt(int i, int modCount, float timeFactor) const;

    // Pen `pen` is drawn under a name that an advanced-data row fits: the pen
    // may not go (closing the chart, deleting the pen) while the fit exists.
    bool penFeedsFit(int pen) const;
    // The message that refuses it.
    void reportFitSource(const QString& penName);

    // ---- toggles ----
    void Legend_do();
    void scaling_do();
    void showTbr();
    void scroll_do();
    void chartCopy_do();

    // ---- toolbar and fix boxes ----
    // The fix boxes stand at the ends of their scales, wherever the chart
    // control lays them out (settings not yet applied are applied first); a
    // hidden scale leaves its boxes where they are.
    void placeFixBoxes();
    void tbrGraph_ButtonClick(const QString& key);
    void auto_XY_Click(int Index);
    // The image (of `ImageList1`, 1-based) toolbar button `key` shows; 0 for none.
    int toolbarImage(const QString& key) const;
    void setToolbarImage(const QString& key, int image);
    // The values window, the chart properties dialog and the chart print are
    // other windows: these set the shared state and ask for them by the signals.
    void showvalues();
    void ChartProps();
    void DoPrint();

    // ---- captions, legend, values ----
    // The work is the chart interaction's (ChartContext::annotations); a chart
    // without it leaves legend, captions, marks and values as they are.
    void setCaptions();
    void CreateLegend();
    void CreateCaption();
    // Fills val1..val4; always true.
    bool Get_Values_Now();
    void Show_Values_Now();
    // Places the comment marks now.
    void ShowCommentMarks();
    // The X window may have moved: the marks follow it at the next repaint
    // (rows move it with every row in the scroll mode).
    void commentMarksDue();

    // ---- repaint pace ----
    // Part of the chart shows: it is visible, not minimised (nor the main
    // window), and not covered whole by the charts above it in its MDI area.
    bool repaintExposed() const override;
    // Places marks that are due and draws what the chart control holds.
    void repaintNow() override;

    // ---- axes ----
    // Automatic scaling of X (unless notX) and of the Y windows (unless notY).
    void Autosize(bool notX = false, bool notY = false);
    void X_relabel();
    void X_rescale();
    void Y_rescale();
    void Y_scaling(int Axis);
    void setScalePlaces(int Axis);

    // ---- zoom history ----
    // Saves the view on the screen as the newest entry; always true.
    bool saveZoomPrevious();
    // One step back (or, with Forward, forward again) through the saved views.
    void ZoomPrevious(bool Forward = false);
    const ZoomHistory& zoomHistory() const { return m_zoomHistory; }

    // ---- mouse and keys ----
    // The axis dialog, chart menu, comments bar and pen descriptions that the
    // mouse reaches; a null entry is skipped.
    void setInteraction(const ChartInteraction& services) { m_interaction = services; }
    const ChartInteraction& interaction() const { return m_interaction; }
    // Doubles the visible X window and the Y window of the selected axis.
    void ZoomOut();
    void minimize();

    bool minimizedNow() const;
    bool xyMode() const;

signals:
    // Show_Values_Now has stored the newest values in val1..val4.
    void valuesRefreshed(int chartNr);
    // Open the values window for this chart / close it.
    void valuesWindowRequested(int chartNr);
    void valuesWindowCloseRequested();
    // Open the chart properties dialog for `CurrentChart` (this chart).
    void chartPropertiesRequested(int chartNr);
    // Print this chart (a print job around PrintChart).
    void printRequested(int chartNr);
    // The zoom history now holds (or no longer holds) a view to step back to;
    // the main window's "Zoom Previous" follows it.
    void zoomPreviousEnabled(bool enabled);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    friend class ChartCollection;

    // The unload; false when the chart must stay open.
    bool Form_Unload();
    QStringList fitSourceNames() const;
    void setAxisLabels();
    void createControls();
    // The chart control's plot area or scales moved: boxes and marks follow.
    void chartLayoutChanged();
    int legendHeight() const;
    void createToolbarCommands();
    // The window's outer size in twips (the sub-window's frame included).
    QSize windowTwips() const;
    float S(int pen, int slot) const { return m_ctx.tables.PenSettings(ChartNr, pen, slot); }
    float CS(int slot) const { return m_ctx.tables.ChartSettings(ChartNr, slot); }
    int installedUnits() const;
    // The axes have followed the newest row (Y_rescale, X_rescale) after a
    // row or a point was drawn, and no row came since.
    void axesFollowed();
    bool axesFollowNewestRow() const;
    // Scaling helpers (frm_chart_scaling.cpp).
    void selectWindow(int w, int dimension);
    // Sets the X window of both chart windows, with the time unit label, factor
    // and places that fit its width (time mode), and rescales.
    void setXWindowRelabelled(float xmin, float width);
    bool onAxis(int pen, int axis, bool xy) const;
    std::optional<int> newestIndex(int pen) const;
    int scanCount(int pen) const;
    SeriesExtremes::Range penExtremes(int pen);
    ZoomView currentView() const;
    void showView(const ZoomView& view);
    // Mouse, keys and activity (frm_chart_mouse.cpp, frm_chart_keys.cpp).
    void connectInteraction();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void RtChart_MouseDown(int Button, int Shift, float X, float Y, int Obj, int Position,
                           int ObjType);
    void RtChart_MouseMove(int Button, int Shift, float X, float Y, int Obj, int Position,
                           int ObjType);
    void RtChart_MouseUp(int Button, int Shift, float X, float Y, int Obj, int Position,
                         int ObjType);
    void RtChart_DblClick();
    void RtChart_KeyDown(int KeyCode, int Shift);
    void c_Click(int Index);
    void c_MouseUp(int Index, int Button);
    // The press of a button on a legend label.
    void PenDisp_MouseDown(int Index);
    void setLabelBold(int Index, bool bold);
    // The release of a button on a legend label: a right click without Shift,
    // Ctrl or Alt selects that pen and opens the pen menu.
    void PenDisp_MouseUp(int Index, int Button, int Shift, const QPoint& screen);
    void PenDisp_DblClick(int Index);
    void Form_Activate();
    void copyWindowMeans();
    void readOut(float X, float Y, int Obj, int Position, int ObjType);
    void showBand(const BandFrames& frames);
    void setXWindow(float xmin, float width);
    double chartTopTwips() const;

    ChartContext& m_ctx;
    QPointer<ChartCollection> m_collection;  // gone first when the program ends

    RtChart* m_rtChart = nullptr;
    ChartToolStrip* m_toolbar = nullptr;
    std::array<QCheckBox*, kFixBoxes> m_fixBoxes{};
    QFrame* m_legendFrame = nullptr;
    std::array<QLabel*, kPens> m_penLabels{};
    std::vector<QPushButton*> m_commentMarks;
    std::array<QFrame*, 4> m_rubberBand{};  // `f`(0..3), made by the first zoom

    PenBuffers m_pens;
    bool m_loaded = false;            // the load has shown the window: resizes lay it out
    bool m_laidOut = false;           // a layout ran since the load showed the window
    bool m_unloaded = false;          // the unload has run: the window is leaving
    bool m_marksDue = false;          // the marks follow the X window at the next repaint
    struct {
        int rows = -1;
        float newestTime = 0.0f;
    } m_axesFollowed;                 // the rows when the axes last followed them
    bool m_followingLayout = false;   // chartLayoutChanged is running
    bool m_layoutMovedAgain = false;  // ... and the layout changed once more meanwhile

    // ---- state of the window's own interaction ----
    bool leftAxisChanged = false;  // a Y window was widened during the current scan
    bool rightAxisChanged = false;
    // Lowest bottom [axis][0] and highest top [axis][1] of Y windows 1 and 2.
    std::array<std::array<float, 2>, 3> yBounds{};
    ZoomHistory m_zoomHistory;          // `ZoomHistory` with `zoomCount` and `zoomTop`
    ChartExtremes m_extremes;           // of the pen buffers and row times, for Autosize
    std::array<double, 4> downPoint{};  // press X, Y; release X, Y
    QString hitText;
    bool selectedYAxis = false;  // false left, true right
    BandFrames m_bandTwips{};    // where `f`(0..3) stand, in twips of the window
    ChartInteraction m_interaction;
};

// A length of the chart windows' twips layout in whole pixels.
inline int px(double twips) {
    return static_cast<int>(std::lround(twips / frmChart::kTwipsPerPixel));
}

}  // namespace charts
