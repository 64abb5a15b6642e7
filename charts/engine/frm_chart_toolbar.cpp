// The chart window's toolbar and display toggles (legend, grid, toolbar), the
// fix boxes beside the axes, and the chart image for the clipboard. Every toggle
// writes its state into the chart's row of `ChartSettings` at once, so the
// settings file saves what the user sees.

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <algorithm>
#include <cmath>

#include "charts/engine/chart_collection.h"
#include "charts/engine/frm_chart.h"
#include "charts/engine/rt_chart.h"
#include "shell/program_state.h"

namespace charts {

namespace {

// Also the canvas size in toolbarPicture, whose coordinates are written for 16 by 16 pixels and do
// not scale with it: at 32 the pictures would fill just the top left quarter.
constexpr int kIconSize = 16;

// Images of `ImageList1` (1-based). The three toggles show their state by
// image: Scroll 7 off / 8 on, Legend 9 / 10, grid 11 / 14.
enum ToolbarImage {
    // The numbers start at 1 because 0 is taken: in kButtons it marks a separator, and
    // toolbarImage returns it for a key it does not find.
    kImgValues = 1,
    kImgProps = 2,
    kImgScaleX = 3,
    kImgScaleY = 4,
    kImgScaleXY = 5,
    kImgPrint = 6,
    kImgScrollOff = 7,
    kImgScrollOn = 8,
    kImgLegendOff = 9,
    kImgLegendOn = 10,
    kImgGridOff = 11,
    kImgCopy = 12,
    kImgGridOn = 14,
};

// The key does double duty: it becomes the action's object name, by which setToolbarImage finds
// the button, and the text tbrGraph_ButtonClick compares. A key changed in the table has to change
// in both places, or the click falls through without effect. An image of 0 makes the entry a
// separator, with or without a key.
struct Button {
    const char* key;
    const char* tip;
    int image;
};

// The buttons in order; an empty key is a separator.
constexpr Button kButtons[] = {
    {"showValues", "Show Values", kImgValues},
    {"chartProps", "Chart Properties", kImgProps},
    {"Scroll", "Scroll on/off", kImgScrollOff},
    {"Legend", "Legend on/off", kImgLegendOff},
    {"Scaling", "Grid on/off", kImgGridOff},
    {"tbrsep", "", 0},
    {"ScaleX", "Auto Scale X Axis", kImgScaleX},
    {"ScaleY", "Auto Scale Y Axis", kImgScaleY},
    {"ScaleXY", "Auto Scale X and Y Axis", kImgScaleXY},
    {"", "", 0},
    {"chartPrint", "Print Chart", kImgPrint},
    {"chartCopy", "Copy Chart to Clipboard", kImgCopy},
};

// The head is two strokes from the tip, 3 units back along the shaft and 2.5 to either side. From
// (8, 8) to (15, 8), u is (1, 0) and n is (0, 1), so the strokes end at (12, 10.5) and (12, 5.5).
void arrow(QPainter& g, QPointF from, QPointF to) {
    g.drawLine(from, to);
    const QPointF d = to - from;
    const double len = std::hypot(d.x(), d.y());
    // Equal end points give no direction, and the division below would be by zero.
    if (len <= 0) return;
    const QPointF u = d / len;
    const QPointF n(-u.y(), u.x());
    g.drawLine(to, to - 3 * u + 2.5 * n);
    g.drawLine(to, to - 3 * u - 2.5 * n);
}

// Picture n of `ImageList1`, drawn rather than loaded: the chart windows carry
// no image files.
QIcon toolbarPicture(int n) {
    // Drawn on an image that goes afterwards, and with it its paint engine.
    QImage pix(kIconSize, kIconSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be cleared before anything is drawn.
    pix.fill(Qt::transparent);
    QPainter g(&pix);
    g.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0x20, 0x20, 0x20);
    const QColor off(0x9a, 0x9a, 0x9a);
    const QColor blue(0x1f, 0x5f, 0xbf);
    const QColor red(0xc0, 0x20, 0x20);
    const QColor green(0x20, 0x90, 0x30);
    g.setPen(QPen(ink, 1.2));

    switch (n) {
        case kImgValues: {
            g.setBrush(Qt::white);
            g.drawRect(QRectF(1.5, 3.5, 13, 9));
            QFont f = g.font();
            f.setPixelSize(8);
            f.setBold(true);
            g.setFont(f);
            g.drawText(QRectF(1.5, 3.5, 13, 9), Qt::AlignCenter, QStringLiteral("1.2"));
            break;
        }
        case kImgProps:
            g.setBrush(Qt::white);
            g.drawRect(QRectF(1.5, 1.5, 10, 13));
            for (double y : {4.5, 7.5, 10.5}) g.drawLine(QPointF(3.5, y), QPointF(9.5, y));
            g.setPen(QPen(blue, 2));
            g.drawLine(QPointF(8, 13), QPointF(14.5, 5));
            break;
        case kImgScaleX:
        case kImgScaleY:
        case kImgScaleXY:
            g.setPen(QPen(blue, 1.4));
            // Each single-axis picture leaves out the other axis; kImgScaleXY passes both tests
            // and gets all four arrows from the centre.
            if (n != kImgScaleY) {
                arrow(g, {8, 8}, {15, 8});
                arrow(g, {8, 8}, {1, 8});
            }
            if (n != kImgScaleX) {
                arrow(g, {8, 8}, {8, 1});
                arrow(g, {8, 8}, {8, 15});
            }
            break;
        case kImgPrint:
            g.setBrush(Qt::white);
            g.drawRect(QRectF(4.5, 1.5, 7, 5));
            g.setBrush(QColor(0xd0, 0xd0, 0xd0));
            g.drawRect(QRectF(1.5, 6.5, 13, 6));
            g.setBrush(Qt::white);
            g.drawRect(QRectF(4.5, 10.5, 7, 4));
            break;
        case kImgScrollOff:
        case kImgScrollOn: {
            // Both states share one shape: off is grey throughout, on has a green curve over a
            // blue arrow.
            const QColor c = n == kImgScrollOn ? blue : off;
            g.setPen(QPen(n == kImgScrollOn ? green : off, 1.2));
            g.drawPolyline(QPolygonF({{1, 11}, {4, 7}, {7, 10}, {10, 5}}));
            g.setPen(QPen(c, 1.6));
            arrow(g, {6, 13.5}, {15, 13.5});
            break;
        }
        case kImgLegendOff:
        case kImgLegendOn: {
            const bool on = n == kImgLegendOn;
            const QColor colors[3] = {on ? red : off, on ? blue : off, on ? green : off};
            for (int k = 0; k < 3; ++k) {
                // The three rows lie at y = 3.5, 8 and 12.5.
                const double y = 3.5 + 4.5 * k;
                g.setPen(QPen(colors[k], 2));
                g.drawLine(QPointF(1.5, y), QPointF(5.5, y));
                g.setPen(QPen(on ? ink : off, 1));
                g.drawLine(QPointF(7.5, y), QPointF(14.5, y));
            }
            break;
        }
        case kImgGridOff:
        case kImgGridOn:
            g.setBrush(Qt::white);
            g.drawRect(QRectF(1.5, 1.5, 13, 13));
            if (n == kImgGridOn) {
                g.setPen(QPen(ink, 0.8, Qt::DotLine));
                for (double v : {5.5, 9.5}) {
                    g.drawLine(QPointF(v, 2), QPointF(v, 14));
                    g.drawLine(QPointF(2, v), QPointF(14, v));
                }
            }
            break;
        case kImgCopy:
            g.setBrush(QColor(0xe8, 0xe8, 0xe8));
            g.drawRect(QRectF(1.5, 1.5, 9, 10));
            g.setBrush(Qt::white);
            g.drawRect(QRectF(5.5, 4.5, 9, 10));
            g.setPen(QPen(green, 1.2));
            g.drawPolyline(QPolygonF({{6.5, 12.5}, {9, 9}, {11, 11}, {13.5, 7}}));
            break;
        // A number without a picture gives a fully transparent icon rather than a failure.
        default:
            break;
    }
    // Painting ends before the image is converted, so no painter is still active on it when its
    // pixels are read.
    g.end();
    return QIcon(QPixmap::fromImage(pix));
}

}  // namespace

// Needs the toolbar and the fix boxes to exist already, and is meant for one call per window: a
// second would append every button again and connect each box twice, storing each click two times.
void frmChart::createToolbarCommands() {
    m_toolbar->setIconSize(QSize(kIconSize, kIconSize));
    for (const Button& b : kButtons) {
        const QString key = QLatin1String(b.key);
        if (b.image == 0) {
            QAction* sep = m_toolbar->addSeparator();
            sep->setObjectName(key);
            continue;
        }
        QAction* action = m_toolbar->addAction(QLatin1String(b.tip));
        action->setObjectName(key);
        action->setToolTip(QLatin1String(b.tip));
        // The key is captured by value, since the loop's variable is gone by the time of a click.
        // With the window as context, the connection ends when the window does.
        connect(action, &QAction::triggered, this, [this, key] { tbrGraph_ButtonClick(key); });
        // Comes after setObjectName, because the button is looked up by that name.
        setToolbarImage(key, b.image);
    }

    for (int i = 0; i < kFixBoxes; ++i) {
        // Only the user's click stores the box: the set-up fills the boxes from
        // the same entries.
        connect(m_fixBoxes[i], &QCheckBox::clicked, this, [this, i] { auto_XY_Click(i); });
    }
}

// Reads back the number setToolbarImage left in the action's data. A separator has no data and so
// also yields 0.
int frmChart::toolbarImage(const QString& key) const {
    for (const QAction* action : m_toolbar->actions()) {
        if (action->objectName() == key) return action->data().toInt();
    }
    return 0;
}

// The picture and its number change together here, so that toolbarImage reports what the button
// shows. An unknown key changes nothing.
void frmChart::setToolbarImage(const QString& key, int image) {
    for (QAction* action : m_toolbar->actions()) {
        if (action->objectName() != key || action->isSeparator()) continue;
        action->setIcon(m_collection ? m_collection->toolbarPicture(image, toolbarPicture)
                                     : toolbarPicture(image));
        // The action's own data, not a named property: that would give each of
        // the 24 charts' buttons a table of its own.
        action->setData(image);
    }
}

// For the three toggles the member is flipped first, because the method called afterwards reads it
// to choose the picture and the stored value. Those methods do not set SettingsChanged themselves,
// so a new toggle has to set it here.
void frmChart::tbrGraph_ButtonClick(const QString& key) {
    shell::ProgramState& state = m_ctx.state;
    if (key == QLatin1String("showValues")) {
        showvalues();
    } else if (key == QLatin1String("chartProps")) {
        // Set as soon as the dialog is requested, whatever the user then does in it.
        state.SettingsChanged = true;
        // The values window would show the pens as they were before the dialog.
        m_ctx.ValuesShown = false;
        // Emitted after the flag is cleared and before the dialog is requested, so a directly
        // connected slot finds ValuesShown already false.
        emit valuesWindowCloseRequested();
        ChartProps();
    } else if (key == QLatin1String("Scroll")) {
        Scroll = !Scroll;
        state.SettingsChanged = true;
        scroll_do();
    } else if (key == QLatin1String("Legend")) {
        Legend = !Legend;
        state.SettingsChanged = true;
        Legend_do();
    } else if (key == QLatin1String("Scaling")) {
        Scaling = !Scaling;
        state.SettingsChanged = true;
        scaling_do();
    } else if (key == QLatin1String("ScaleX")) {
        Autosize(false, true);
    } else if (key == QLatin1String("ScaleY")) {
        Autosize(true, false);
    } else if (key == QLatin1String("ScaleXY")) {
        Autosize(false, false);
    } else if (key == QLatin1String("chartPrint")) {
        DoPrint();
    } else if (key == QLatin1String("chartCopy")) {
        chartCopy_do();
    }
}

// The boxes come in two groups: 0 to 3 hold the fix flag of pens 0 to 3, and those from 4 on the X
// axis setting of pen Index - 4. Box 2 thus writes pen 2's kFixFlags, box 5 pen 1's kXAxis. A
// checked box is stored as 1, whereas the window's toggles store -1.
void frmChart::auto_XY_Click(int Index) {
    if (Index < 0 || Index >= kFixBoxes) return;
    m_ctx.state.SettingsChanged = true;
    const float value = m_fixBoxes[Index]->isChecked() ? 1.0f : 0.0f;
    if (Index < 4) {
        m_ctx.tables.setPenSettings(ChartNr, Index, pen_slot::kFixFlags, value);
    } else {
        m_ctx.tables.setPenSettings(ChartNr, Index - 4, pen_slot::kXAxis, value);
    }
}

// ---- toggles ---------------------------------------------------------------------

void frmChart::Legend_do() {
    setToolbarImage(QStringLiteral("Legend"), Legend ? kImgLegendOn : kImgLegendOff);
    // On is stored as -1 and off as 0, as for the grid and the toolbar; code reading the slot
    // should not compare with 1.
    m_ctx.tables.setChartSettings(ChartNr, chart_slot::kLegend, Legend ? -1.0f : 0.0f);
    // The top margin then follows the frame. With px(60) = 4, a legend 40 high gives 4 + 40 + 2 =
    // 46, one 10 high gives 16 and is raised to 25; without a legend the margin is 5.
    m_legendFrame->setVisible(Legend);
    // The legend stands in the room above the plot area, 60 twips below the
    // chart's top.
    m_rtChart->setMarginTop(Legend ? std::max(25, px(60) + legendHeight() + 2) : 5);
    // Window, scale and dimension are chosen before the action, which names none of them itself.
    m_rtChart->setWnd_Select(1);
    m_rtChart->setScale_Select(1);
    m_rtChart->setScaleDimension(RtChart_Horz);
    m_rtChart->setScaleAction(RtChart_ScaleInitialize);
}

// Despite its name, Scaling is the grid's state. The margins stay as they are, so no scale is set
// up again as in Legend_do.
void frmChart::scaling_do() {
    setToolbarImage(QStringLiteral("Scaling"), Scaling ? kImgGridOn : kImgGridOff);
    m_rtChart->setGridOn(Scaling);
    m_ctx.tables.setChartSettings(ChartNr, chart_slot::kGrid, Scaling ? -1.0f : 0.0f);
}

void frmChart::showTbr() {
    // isHidden tells whether the toolbar itself was hidden; isVisible would also be false while
    // the window around it is not on screen.
    m_toolbar->setVisible(m_toolbar->isHidden());
    // Read after the switch, so t is the new state: 1 puts the chart 330 twips down and the legend
    // 390, 0 puts them at 0 and 60.
    const int t = m_toolbar->isHidden() ? 0 : 1;
    m_rtChart->move(0, px(330 * t));
    m_legendFrame->move(m_legendFrame->x(), px(330 * t + 60));
    m_ctx.tables.setChartSettings(ChartNr, chart_slot::kToolbar, t ? -1.0f : 0.0f);
    // Last, once the new positions and visibility are in place.
    Form_Resize();
}

void frmChart::chartCopy_do() { m_rtChart->setAction(RtChart_CopyToClipboard); }

// ---- the values window, chart properties and print, as other windows --------------

void frmChart::showvalues() {
    // The shared state is set before the signal, so a directly connected slot already finds this
    // chart as the current one.
    m_ctx.ValuesChart = ChartNr;
    m_ctx.tables.setCurrentChart(ChartNr);
    m_ctx.ValuesShown = true;
    emit valuesWindowRequested(ChartNr);
}

void frmChart::ChartProps() {
    m_ctx.tables.setCurrentChart(ChartNr);
    emit chartPropertiesRequested(ChartNr);
}

// Passes on the number alone; unlike showvalues and ChartProps it leaves the current chart
// unchanged.
void frmChart::DoPrint() { emit printRequested(ChartNr); }

}  // namespace charts
