#pragma once

#include <QElapsedTimer>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstddef>
#include <functional>
#include <vector>

#include "charts/engine/rt_chart_buffer.h"
#include "charts/engine/rt_chart_color.h"

class QwtPlot;
class QwtPlotGrid;

namespace charts {

class PenCurve;
class RtChartPlot;

// Values of the command, mode and style properties, under the names the chart
// window's code uses for them.
constexpr int RtChart_Rescale = 0;
constexpr int RtChart_CopyToClipboard = 1;
constexpr int RtChart_DisablePaint = 5;
constexpr int RtChart_EnablePaint = 6;
constexpr int RtChart_ChnInitialize = 1;
constexpr int RtChart_ChnErase = 2;
constexpr int RtChart_ChnFlush = 8;
constexpr int RtChart_ScaleInitialize = 1;
constexpr int RtChart_ScaleErase = 2;
constexpr int RtChart_ScaleChangePen = 5;
constexpr int RtChart_ScaleChangeWindow = 7;
constexpr int RtChart_CRT = 0;
constexpr int RtChart_ScrollRight = 1;
constexpr int RtChart_Lines = 1;
constexpr int RtChart_Horz = 0;
constexpr int RtChart_Vert = 1;
// ScaleVisibility is a mask: 1 the scale (ticks and numbers), 2 its label.
constexpr int RtChart_Hidden = 0;
constexpr int RtChart_ScaleOnly = 1;
constexpr int RtChart_LabelOnly = 2;
constexpr int RtChart_ScaleAndLabel = 3;

// Results of ChartData.
constexpr int kChartDataOk = 0;
constexpr int kChartDataBadChannel = -1;
constexpr int kChartDataBadCount = -2;
constexpr int kChartDataBadRange = -3;

// What lies under the mouse (ObjType of the mouse events).
constexpr int kObjNothing = 0;
constexpr int kObjChannel = 1;     // Obj: channel 1..4
constexpr int kObjScale = 2;       // Obj: scale 1 (left) or 2 (right); Position: 0 X, 1 Y
constexpr int kObjScaleLabel = 3;  // as kObjScale, over the scale's label

struct RtHit {
    int objType = kObjNothing;
    int obj = 0;
    int position = 0;
};

struct RtWindowRange {
    float xmin = 0.0f;
    float width = 0.0f;
    float ymin = 0.0f;
    float height = 0.0f;
};

// Counters that let tests and benchmarks see which drawing path ran.
struct RtChartStats {
    qint64 fullReplots = 0;
    qint64 directPaints = 0;
    // Channels that took the summary of all their points anew because points
    // they held changed (not the points appended after an erase).
    qint64 summaryRebuilds = 0;
};

// The real-time chart control of the chart windows, over a QwtPlot.
//
// Two windows share one X range: window 1 draws against the left Y scale, window 2
// against the right one. Four channels hold their own copies of the points handed
// to ChartData (up to ChnDspBufLen + 1 points each, the oldest dropped beyond that),
// so the caller may rewrite its arrays at any time; the chart shows them again only
// when they are sent again.
//
// It is driven as the chart window's code expects: select a pen, channel, window,
// scale (and its X or Y part) or viewport, set or read properties of the selection,
// then issue Action, ChnDspAction or ScaleAction. Values outside their range are
// ignored and reads of an invalid selection give 0, so a failing access changes
// nothing. Typed, selection-free methods sit beside them.
//
// Drawing is cheap for live data: appending only stores points and arms a
// single-shot timer, so redraws merge (at most 25 a second). While windows and
// scales stay, new points are drawn onto the canvas backing store alone (all
// channels with one painter, as Qwt's direct painter draws them) and the
// window system is asked to update the area they took; any other change
// redraws the chart, and PenCurve keeps that
// at O(pixels) per channel. A shift of the X window by less than one pixel (the
// scroll mode moves it a little with every row) waits until it adds up to one.
class RtChart : public QWidget {
    Q_OBJECT

public:
    static constexpr int kPens = 16;
    static constexpr int kChannels = 4;
    static constexpr int kWindows = 2;
    static constexpr int kScales = 2;
    static constexpr int kMaxBufLen = 28800;
    static constexpr int kTwipsPerPixel = 15;
    static constexpr int kMinFlushIntervalMs = 40;
    static constexpr int kHitTolerancePx = 4;
    // A Y scale is split evenly into this many major divisions; the X scale
    // has its ticks at round values of its numbers (about as many).
    static constexpr int kMajorDivisions = 5;
    // Scales by their place: the X scale under the plot area, the left and
    // the right Y scale.
    static constexpr int kAxisX = 0;
    static constexpr int kAxisLeft = 1;
    static constexpr int kAxisRight = 2;

    explicit RtChart(QWidget* parent = nullptr);
    ~RtChart() override;

    // Pens 1..16.
    int Pen_Select() const { return m_penSel; }
    void setPen_Select(int pen);
    WinColor PenColor() const { return m_penColors[m_penSel]; }
    void setPenColor(WinColor color);

    // Channels 1..4.
    int Chn_Select() const { return m_chnSel; }
    void setChn_Select(int channel);
    int ChnDspWindow() const { return chn().window; }
    void setChnDspWindow(int window);
    int ChnDspPen() const { return chn().pen; }
    void setChnDspPen(int pen);
    int ChnDspMode() const { return chn().mode; }
    void setChnDspMode(int mode);
    int ChnDspStyle() const { return chn().style; }
    void setChnDspStyle(int style);
    int ChnDspBufLen() const { return chn().bufLen; }
    void setChnDspBufLen(int length);  // takes effect at RtChart_ChnInitialize
    float ChnDspOffsetX() const { return chn().offsetX; }
    void setChnDspOffsetX(float offset);
    int ChnDspViewport() const { return chn().viewport; }
    void setChnDspViewport(int viewport);
    // 1 initialise (take over the settings, empty the buffer), 2 erase, 8 flush (both
    // empty the channel).
    void setChnDspAction(int action);

    // Windows 1 (left Y) and 2 (right Y); data units. Xmin and width are shared.
    int Wnd_Select() const { return m_wndSel; }
    void setWnd_Select(int window);
    float WndXmin() const { return m_xmin; }
    void setWndXmin(float value);
    float WndWidth() const { return m_xwidth; }
    void setWndWidth(float value);
    float WndYmin() const { return m_windows[m_wndSel].ymin; }
    void setWndYmin(float value);
    float WndHeight() const { return m_windows[m_wndSel].height; }
    void setWndHeight(float value);
    // Set to a mouse position in twips of this control; read back as the data
    // coordinate of that position in the selected window.
    float WndX() const;
    void setWndX(float twips) { m_windows[m_wndSel].mouseTwips.setX(twips); }
    float WndY() const;
    void setWndY(float twips) { m_windows[m_wndSel].mouseTwips.setY(twips); }

    // Scales 1 (left) and 2 (right); ScaleDimension 0 the X part, 1 the Y part.
    int Scale_Select() const { return m_scaleSel; }
    void setScale_Select(int scale);
    int ScaleDimension() const { return m_scaleDim; }
    void setScaleDimension(int dimension);
    int ScalePen() const { return part().pen; }
    void setScalePen(int pen);
    int LabelPen() const { return part().labelPen; }
    void setLabelPen(int pen);
    int ScalePlaces() const { return part().places; }
    void setScalePlaces(int places);
    // Numbers on the scale are data values times this factor (60: minutes shown as s).
    float ScaleFactor() const { return part().factor; }
    void setScaleFactor(float factor);
    QString LabelCaption() const { return part().caption; }
    void setLabelCaption(const QString& caption);
    int ScaleVisibility() const { return part().visibility; }
    void setScaleVisibility(int visibility);
    // 1 initialise (show with the current settings), 2 erase (hide), 5 take over a
    // changed pen, 7 follow a changed window.
    void setScaleAction(int action);

    // Viewport 1: edges of the plot area in twips of this control.
    int Viewport_Select() const { return m_viewportSel; }
    void setViewport_Select(int viewport);
    float ViewportLeft() const;
    float ViewportRight() const;
    float ViewportTop() const;
    float ViewportBottom() const;

    // Whole chart. Margins are in pixels: the room beside the plot area for a scale
    // and its label (left, right) and above it (top).
    WinColor BackColor() const { return m_backColor; }
    void setBackColor(WinColor color);
    WinColor FrameColor() const { return m_frameColor; }
    void setFrameColor(WinColor color);
    WinColor GridColor() const { return m_gridColor; }
    void setGridColor(WinColor color);
    bool GridOn() const { return m_gridOn; }
    void setGridOn(bool on);
    int MarginLeft() const { return m_marginLeft; }
    void setMarginLeft(int margin);
    int MarginTop() const { return m_marginTop; }
    void setMarginTop(int margin);
    int MarginRight() const { return m_marginRight; }
    void setMarginRight(int margin);
    // Room under the X scale, for what the window shows below the chart.
    int MarginBottom() const { return m_marginBottom; }
    void setMarginBottom(int margin);
    // Room kept at both ends of every shown scale for a box of this size
    // (pixels), clear of the scale's numbers and label: above and below each Y
    // scale, and at both ends of the X scale's label line. Empty: none.
    QSize ScaleEndBox() const { return m_endBox; }
    void setScaleEndBox(const QSize& box);
    bool HitTest() const { return m_hitTest; }
    void setHitTest(bool on) { m_hitTest = on; }
    // 0 rescale (redraw with the current windows and scales), 1 chart image to the
    // clipboard, 5 stop painting, 6 paint again.
    void setAction(int action);
    QString ToolTipText() const { return toolTip(); }
    void setToolTipText(const QString& text);

    // Appends nPts points to channel Chn (1..4): y from yData[yOffset..], x from
    // xData[xOffset..]. O(nPts). Returns 0, or a negative code (kChartDataBad...) with
    // nothing appended.
    int ChartData(int Chn, int nPts, FloatSpan yData, int yOffset, FloatSpan xData, int xOffset);
    // Pen buffers that ChartData reads in place instead of copying their points
    // (see RtChartBuffer::appendInPlace): y from one of them, x from one of them
    // or copied into the chart's one time axis, which all channels share. The
    // arrays must outlive the chart or be withdrawn (a new list without them:
    // channels reading them then copy their points), and whoever changes an
    // entry already sent sends the points again or erases the channel.
    void shareArrays(const std::vector<const PenArray*>& arrays);

    // Typed interface.
    void setPenColorAt(int pen, WinColor color);
    WinColor penColorAt(int pen) const;
    void setWindowRange(int window, double xmin, double width, double ymin, double height);
    RtWindowRange windowRange(int window) const;
    // Data coordinates in window 1 or 2 of a position in twips of this control.
    QPointF toData(int window, const QPointF& twips) const;
    // What lies at a position in pixels of this control.
    RtHit hitTest(const QPoint& pixel) const;
    // The plot area in pixels of this control.
    QRectF viewportRect() const;
    // The area of a scale (kAxisX, kAxisLeft, kAxisRight) with its numbers and
    // label, in pixels of this control; empty while it is hidden.
    QRect axisRect(int axis) const;
    // Where the end box of a scale goes (the maximum's or the minimum's end),
    // in pixels of this control; empty while the scale is hidden or no box
    // size is set.
    QRect axisEndRect(int axis, bool maxEnd) const;
    const RtChartBuffer* channelBuffer(int channel) const;
    // The chart as shown, brought up to date first.
    QImage chartImage();
    // Draws whatever is pending now instead of at the next timer tick.
    void flush();
    // Who decides when pending drawing is done: called (instead of starting the
    // chart's own timer) whenever something waits to be drawn; it must see that
    // flush() follows. Empty: the chart's own timer.
    void setFlushRequest(std::function<void()> request) { m_flushRequest = std::move(request); }
    // Redraws the whole chart now.
    void replotNow();
    bool paintEnabled() const { return m_paintEnabled; }
    // Bytes held for the points besides the shared arrays: the channels' own
    // storage and summaries, the time axis and the curves' kept columns.
    std::size_t storageBytes() const;
    const RtChartStats& stats() const { return m_stats; }
    // For printing and export (QwtPlotRenderer); do not change its settings.
    QwtPlot* plot() const;

signals:
    // Button and Shift are masks (rt_chart_input.h); X and Y in twips of this control.
    void MouseDown(int Button, int Shift, float X, float Y, int Obj, int Position, int ObjType);
    void MouseMove(int Button, int Shift, float X, float Y, int Obj, int Position, int ObjType);
    void MouseUp(int Button, int Shift, float X, float Y, int Obj, int Position, int ObjType);
    void DblClick();
    void KeyDown(int KeyCode, int Shift);
    // The plot area or a scale has moved or changed its size.
    void layoutChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Channel {
        int window = 1;
        int pen = 1;
        int mode = RtChart_CRT;
        int style = RtChart_Lines;
        int bufLen = kMaxBufLen;
        int viewport = 1;
        float offsetX = 0.0f;
        RtChartBuffer buffer{kMaxBufLen + 1};
        PenCurve* curve = nullptr;  // owned by the plot
        qint64 paintedSerial = 0;   // points before this serial are on the canvas
    };
    struct ScalePart {
        int pen = 1;
        int labelPen = 1;
        int places = 0;
        float factor = 1.0f;
        QString caption;
        int visibility = RtChart_ScaleAndLabel;
        bool erased = false;
    };
    struct Window {
        float ymin = 0.0f;
        float height = 1.0f;
        QPointF mouseTwips;
    };

    Channel& chn() { return m_channels[m_chnSel]; }
    const Channel& chn() const { return m_channels[m_chnSel]; }
    ScalePart& part() { return m_scales[m_scaleSel][m_scaleDim]; }
    const ScalePart& part() const { return m_scales[m_scaleSel][m_scaleDim]; }
    bool partShown(int scale, int dim) const;

    void configChanged();
    void xWindowChanged();
    void scheduleFlush();
    void applyConfig();
    void applyXWindow();
    // A new scale draw on a Qwt axis for the scale part, as a set-up makes it.
    void installScaleDraw(int axis, const ScalePart& part, int margin);
    void ensureLayout() const;
    // Fits the scales to the room they got: labels broken into lines, numbers
    // that would touch left out, the X label line high enough for the end
    // boxes; then reports a changed layout (rt_chart_axes.cpp).
    void fitAxes();
    // Width of a text in the scale font, kept.
    double textWidth(const QString& text) const;
    // Contents margins that keep the end numbers and the end boxes inside.
    QMargins plotMargins() const;
    // Sends layoutChanged when the plot area or a scale moved since it was last sent.
    void reportLayout();
    bool xShiftVisible() const;
    void fullReplot();
    void paintNewPoints();
    void canvasDrawn();
    RtHit hitScale(const QPoint& pixel) const;
    bool isShared(const PenArray* array) const;
    // The canvas keeps its store while a channel holds points.
    void keepCanvasStore();
    // The x values of a channel whose y is read in place: copied into the time
    // axis at their own entries, which the channel then reads in place; false
    // when the axis holds the times of another array that a channel reads.
    bool takeTimes(const FloatSpan& xData, int xOffset, int n);
    int hitChannel(const QPoint& pixel) const;
    void emitMouse(int which, QMouseEvent* event, int button);

    RtChartPlot* m_plot = nullptr;
    QwtPlotGrid* m_grid = nullptr;
    QFont m_font;
    mutable QHash<QString, double> m_textWidths;
    QTimer m_flushTimer;
    QElapsedTimer m_sinceFlush;
    std::function<void()> m_flushRequest;
    RtChartStats m_stats;

    std::array<WinColor, kPens + 1> m_penColors{};
    std::array<Channel, kChannels + 1> m_channels;
    std::vector<const PenArray*> m_shared;
    PenArray m_timeAxis{kMaxBufLen + 1};
    const float* m_timeSource = nullptr;  // the array whose times the axis holds
    std::array<Window, kWindows + 1> m_windows;
    std::array<std::array<ScalePart, 2>, kScales + 1> m_scales;
    float m_xmin = 0.0f;
    float m_xwidth = 1.0f;

    int m_penSel = 1;
    int m_chnSel = 1;
    int m_wndSel = 1;
    int m_scaleSel = 1;
    int m_scaleDim = RtChart_Horz;
    int m_viewportSel = 1;

    WinColor m_backColor = 0x80000005u;
    WinColor m_frameColor = 0x000000u;
    WinColor m_gridColor = 0x8000000Au;
    bool m_gridOn = true;
    int m_marginLeft = 50;
    int m_marginTop = 20;
    int m_marginRight = 50;
    int m_marginBottom = 0;
    QSize m_endBox;
    // Where the plot area and the scales were when layoutChanged was last sent.
    std::array<QRect, 4> m_reportedLayout{};
    bool m_fitting = false;  // fitAxes reports once it is done
    bool m_hitTest = true;

    bool m_paintEnabled = true;
    bool m_configPending = true;  // settings not yet handed to the Qwt objects
    bool m_needFull = true;       // the canvas no longer matches: redraw it whole
    bool m_xPending = false;      // the X window moved since it was handed over
    bool m_dataPending = false;   // points appended since the last paint
};

}  // namespace charts
