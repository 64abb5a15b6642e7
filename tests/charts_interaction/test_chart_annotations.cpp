// A chart window names and marks itself: legend, caption, Y-axis labels,
// comment marks under the time axis; and every number and label of its scales
// stays whole and uncovered in every size the window may take.

#include <qwt_plot.h>
#include <qwt_scale_div.h>
#include <qwt_scale_draw.h>
#include <qwt_scale_widget.h>
#include <qwt_text.h>

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QToolBar>
#include <cmath>
#include <functional>
#include <vector>

#include "recording/comments_table.h"
#include "tests/charts_windows/chart_window_fixture.h"
#include "tests/comm/qt_print.h"
#include "tests/support/test_support.h"

namespace chartstest {
namespace {

using charts::frmChart;
using charts::RtChart;
using charts::RtWindowRange;

class ChartAnnotations : public ChartWindowFixture {
protected:
    ChartAnnotations() { ctx.comments = &table; }

    void namePen(int chart, int pen, const char* name, int unitCode, int axis) {
        drawPen(chart, pen, 1, pen + 1, axis);
        tables.setChartNames(chart, pen, QString::fromUtf8(name));
        tables.setPenSettings(chart, pen, slot::kUnitCode, static_cast<float>(unitCode));
    }
    QString axisCaption(frmChart* chart, int scale) {
        RtChart& c = rt(chart);
        c.setScale_Select(scale);
        c.setScaleDimension(charts::RtChart_Vert);
        return c.LabelCaption();
    }
    // The label a scale draws, its lines joined again.
    static QString drawnTitle(frmChart* chart, int qwtAxis) {
        QString text = chart->rtChart()->plot()->axisWidget(qwtAxis)->title().text();
        return text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    }
    void addComment(const char* minutes, const char* text, const char* colour = "255") {
        table.addComment(QString::fromUtf8(minutes), QString::fromUtf8(text),
                         QString::fromUtf8(colour));
    }

    recording::CommentsTable table;
};

TEST_F(ChartAnnotations, TwoNamedPensOnTwoAxesShowBothLabels) {
    frmChart* chart = open();
    chart->subWindow()->resize(600, 400);
    namePen(1, 0, "Glucose", 1, 0);                // mM
    namePen(1, 2, "Lactate", 4, 1);                // µA
    tables.setPenSettings(1, 2, slot::kColor, 4);  // palette blue
    chart->setCaptions();

    EXPECT_EQ(chart->windowTitle(), QStringLiteral("Glucose - Lactate"));
    QLabel* left = chart->PenDisp(0);
    QLabel* right = chart->PenDisp(2);
    ASSERT_FALSE(left->isHidden());
    ASSERT_FALSE(right->isHidden());
    EXPECT_TRUE(chart->PenDisp(1)->isHidden());
    EXPECT_EQ(left->text(), QStringLiteral("Glucose"));
    EXPECT_EQ(right->text(), QStringLiteral("Lactate"));
    EXPECT_EQ(right->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    // The left-axis label from 60 twips, the right-axis one ending at the frame's edge.
    EXPECT_EQ(left->x(), 4);
    EXPECT_NEAR(right->geometry().right() + 1, chart->legendFrame()->width(), 1);

    EXPECT_EQ(axisCaption(chart, 1), QStringLiteral("Glucose  [mM]"));
    EXPECT_EQ(axisCaption(chart, 2), QString::fromUtf8("Lactate  [µA]"));
    EXPECT_EQ(drawnTitle(chart, QwtPlot::yLeft).simplified(), QStringLiteral("Glucose [mM]"));
    EXPECT_EQ(drawnTitle(chart, QwtPlot::yRight).simplified(), QString::fromUtf8("Lactate [µA]"));
    for (int box = 0; box < 4; ++box) EXPECT_FALSE(chart->auto_XY(box)->isHidden()) << box;
    EXPECT_EQ(rt(chart).MarginLeft(), 50);
    EXPECT_EQ(rt(chart).MarginRight(), 50);
    expectFixBoxesAtScaleEnds(chart);
}

TEST_F(ChartAnnotations, NothingDrawnNamesTheChartByNumberAndHidesBothYAxes) {
    open();
    frmChart* chart = open();
    chart->setCaptions();
    EXPECT_EQ(chart->windowTitle(), QStringLiteral("Chart 2"));
    for (int p = 0; p < 4; ++p) EXPECT_TRUE(chart->PenDisp(p)->isHidden()) << p;
    for (int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        EXPECT_EQ(axisCaption(chart, scale), QString());
        EXPECT_EQ(rt(chart).ScaleVisibility(), charts::RtChart_Hidden);
    }
    EXPECT_EQ(rt(chart).MarginLeft(), 5);
    EXPECT_EQ(rt(chart).MarginRight(), 5);
    for (int box = 0; box < 4; ++box) EXPECT_TRUE(chart->auto_XY(box)->isHidden()) << box;
}

TEST_F(ChartAnnotations, XYModeHidesTheXPensLabelAndLeavesItOffTheAxis) {
    frmChart* chart = open();
    tables.setChartSettings(1, cslot::kXYMode, 1);
    namePen(1, 0, "E", 2, 0);
    namePen(1, 1, "I1", 17, 0);  // pA
    namePen(1, 2, "I2", 18, 0);
    namePen(1, 3, "I3", 0, 0);
    chart->setCaptions();
    EXPECT_TRUE(chart->PenDisp(0)->isHidden());
    EXPECT_EQ(chart->PenDisp(1)->x(), 4) << "the hidden X label takes no room";
    EXPECT_EQ(axisCaption(chart, 1), QStringLiteral("I1, I2, I3  [pA]"));
    EXPECT_EQ(chart->windowTitle(), QStringLiteral("E - I1 - I2 - I3"));
}

TEST_F(ChartAnnotations, WithTheLegendOffTheLabelsStayAsTheyWere) {
    frmChart* chart = open();
    namePen(1, 0, "A", 1, 0);
    chart->setCaptions();
    ASSERT_EQ(chart->PenDisp(0)->text(), QStringLiteral("A"));
    chart->tbrGraph_ButtonClick(QStringLiteral("Legend"));
    ASSERT_FALSE(chart->Legend);

    tables.setChartNames(1, 0, QStringLiteral("B"));
    chart->setCaptions();
    EXPECT_EQ(chart->PenDisp(0)->text(), QStringLiteral("A"));
    EXPECT_EQ(chart->windowTitle(), QStringLiteral("B"));
    EXPECT_EQ(axisCaption(chart, 1), QStringLiteral("B  [mM]"));
}

TEST_F(ChartAnnotations, OneMarkPerCommentUnderTheTimeAxis) {
    frmChart* chart = open();
    chart->subWindow()->resize(600, 400);
    namePen(1, 0, "A", 1, 0);
    chart->setCaptions();
    // X window 0..10 minutes.
    rt(chart).setWindowRange(1, 0, 10, 0, 1);
    rt(chart).setWindowRange(2, 0, 10, 0, 1);

    addComment("2", "first", "255");
    addComment("2.01", "close by", "65280");
    addComment("12", "later");
    chart->ShowCommentMarks();
    ASSERT_EQ(chart->commentMarkCount(), 4);
    QPushButton* first = chart->c(1);
    QPushButton* second = chart->c(2);
    EXPECT_FALSE(first->isHidden());
    EXPECT_FALSE(second->isHidden());
    EXPECT_TRUE(chart->c(3)->isHidden()) << "outside the X window";
    EXPECT_TRUE(chart->c(0)->isHidden());
    EXPECT_EQ(first->toolTip(), QStringLiteral("Comment 1: first"));

    // Centred on its time, below the time axis and its label.
    const QRectF plot = rt(chart).viewportRect();
    const double x = chart->rtChart()->x() + plot.left() + 0.2 * plot.width();
    EXPECT_NEAR(first->x() + 4.5, x, 1.5);
    const QRect xAxis = rt(chart).axisRect(RtChart::kAxisX).translated(chart->rtChart()->pos());
    EXPECT_GT(first->y(), xAxis.bottom());
    EXPECT_LE(first->geometry().bottom(), chart->height() - 1);
    // The one close by steps 45 twips right and 90 down.
    EXPECT_EQ(second->x(), first->x() + 3);
    EXPECT_EQ(second->y(), first->y() + 6);

    // The newest comment is current; once it is in the window it is the big one.
    addComment("5", "current");
    chart->ShowCommentMarks();
    ASSERT_EQ(table.CurrentComment(), 4);
    EXPECT_EQ(chart->c(4)->size(), QSize(14, 18));
    EXPECT_EQ(first->size(), QSize(9, 13));

    // No marks in X-Y mode.
    tables.setChartSettings(1, cslot::kXYMode, 1);
    chart->ShowCommentMarks();
    for (int k = 1; k <= 4; ++k) EXPECT_TRUE(chart->c(k)->isHidden()) << k;
}

// A mark's tooltip and colour follow its own comment: a comment added or
// another changed leaves them as they were, a change of its text or colour
// reaches it.
TEST_F(ChartAnnotations, AMarksLookFollowsItsOwnComment) {
    frmChart* chart = open();
    chart->subWindow()->resize(600, 400);
    rt(chart).setWindowRange(1, 0, 10, 0, 1);
    rt(chart).setWindowRange(2, 0, 10, 0, 1);
    // A new comment takes the colour of the one before it.
    auto addColoured = [&](const char* minutes, const char* text, const char* colour) {
        addComment(minutes, text);
        table.setComment(table.CommentCount(), recording::CommentsTable::kColourField,
                         QString::fromUtf8(colour));
    };
    addColoured("2", "first", "255");
    addColoured("4", "second", "65280");
    chart->ShowCommentMarks();
    auto look = [chart](int k) { return chart->c(k)->toolTip() + chart->c(k)->styleSheet(); };
    const QString first = look(1);
    EXPECT_EQ(first, QStringLiteral("Comment 1: firstbackground-color: #ff0000;"));

    addColoured("6", "third", "16711680");
    chart->ShowCommentMarks();
    EXPECT_EQ(look(1), first);
    EXPECT_EQ(look(3), QStringLiteral("Comment 3: thirdbackground-color: #0000ff;"));

    table.setComment(2, recording::CommentsTable::kTextField, QStringLiteral("second, edited"));
    chart->ShowCommentMarks();
    EXPECT_EQ(look(2), QStringLiteral("Comment 2: second, editedbackground-color: #00ff00;"));
    table.setComment(2, recording::CommentsTable::kColourField, QStringLiteral("255"));
    chart->ShowCommentMarks();
    EXPECT_EQ(look(2), QStringLiteral("Comment 2: second, editedbackground-color: #ff0000;"));
    EXPECT_EQ(look(1), first);
}

// Every mark of the table stands as the X window and the comments say: shown
// with its number and text, centred on its time (by its width or, when it has
// just grown or shrunk as the current mark, by the width it had), or hidden
// outside the window.
void expectMarksAtTheirTimes(frmChart* chart, const recording::CommentsTable& table) {
    const RtWindowRange range = chart->rtChart()->windowRange(1);
    const QRectF plot = chart->rtChart()->viewportRect();
    for (int k = 1; k <= table.CommentCount(); ++k) {
        SCOPED_TRACE(testing::Message() << "mark " << k);
        const QPushButton* mark = chart->c(k);
        const double t = table.timeMinutes(k, shell::DecimalChars::point());
        if (t < range.xmin || t > range.xmin + range.width) {
            EXPECT_TRUE(mark->isHidden());
            continue;
        }
        ASSERT_FALSE(mark->isHidden());
        const double x =
            chart->rtChart()->x() + plot.left() + (t - range.xmin) / range.width * plot.width();
        EXPECT_GE(mark->x(), x - 7.0 - 1.5);
        EXPECT_LE(mark->x(), x - 4.5 + 1.5);
        EXPECT_EQ(mark->width(), k == table.CurrentComment() ? 14 : 9);
        EXPECT_EQ(mark->toolTip(),
                  QStringLiteral("Comment %1: %2")
                      .arg(k)
                      .arg(table.Comments(k, recording::CommentsTable::kTextField)));
    }
}

// Rows that move the X window (scroll mode) leave the marks to the chart's
// next repaint: however many rows come before it, and however many comments
// there are, the marks are placed once then (and once more for each step the
// plot area takes as the X scale's numbers grow), and stand at their times in
// the moved window.
TEST_F(ChartAnnotations, RowsPlaceTheMarksOncePerRepaintWhateverTheCommentCount) {
    std::vector<qint64> placements;
    for (const int comments : {30, 300}) {
        SCOPED_TRACE(testing::Message() << comments << " comments");
        table.clear();
        for (int k = 0; k < comments; ++k) {
            table.addComment(QString::number(k * 0.5), QStringLiteral("c%1").arg(k + 1),
                             QStringLiteral("255"));
        }
        frmChart* chart = open();
        chart->subWindow()->resize(600, 400);
        namePen(1, 0, "A", 1, 0);
        chart->SetChnPointers();
        chart->Scroll = true;
        chart->scroll_do();
        rt(chart).setWindowRange(1, 0, 10, 0, 1);
        rt(chart).setWindowRange(2, 0, 10, 0, 1);
        chart->ShowCommentMarks();
        ASSERT_TRUE(testsupport::waitFor([&] { return !charts.repaintPacer().pending(); }));
        const qint64 before = annotator.markPlacements();

        // 20 minutes of rows, one a second: the window scrolls 10 minutes on.
        for (int r = 1; r <= 1200; ++r) {
            buffer->setRawData(1, 1, r, 0.5f);
            buffer->setRowTime(r, r / 60.0f);
            buffer->setRows(r);
            chart->drawIt(1, static_cast<float>(r));
        }
        EXPECT_EQ(annotator.markPlacements(), before) << "none in the per-row step";
        ASSERT_TRUE(testsupport::waitFor([&] { return !charts.repaintPacer().pending(); }));
        placements.push_back(annotator.markPlacements() - before);
        EXPECT_GE(placements.back(), 1);
        EXPECT_LE(placements.back(), 3);
        EXPECT_GT(rt(chart).windowRange(1).xmin, 9.0f);
        expectMarksAtTheirTimes(chart, table);
        ASSERT_TRUE(closeChart(1));
    }
    EXPECT_EQ(placements[0], placements[1]) << "the same for 30 and for 300 comments";
}

// What the comments bar and the user change shows in the marks at once.
TEST_F(ChartAnnotations, MarksFollowAddingEditingDeletingAndMovingTheXWindowAtOnce) {
    frmChart* chart = open();
    chart->subWindow()->resize(600, 400);
    namePen(1, 0, "A", 1, 0);
    chart->setCaptions();
    rt(chart).setWindowRange(1, 0, 10, 0, 1);
    rt(chart).setWindowRange(2, 0, 10, 0, 1);
    addComment("2", "two");
    addComment("4", "four");
    addComment("6", "six");
    chart->ShowCommentMarks();
    expectMarksAtTheirTimes(chart, table);

    using Table = recording::CommentsTable;
    struct Change {
        const char* name;
        std::function<void()> apply;
    } changes[] = {
        {"adding", [&] { addComment("8", "eight"); }},
        {"editing a time", [&] { table.setComment(2, Table::kTimeField, QStringLiteral("5")); }},
        {"editing a text", [&] { table.setComment(1, Table::kTextField, QStringLiteral("2nd")); }},
        {"choosing another current comment", [&] { table.setCurrentComment(1); }},
        {"deleting",
         [&] {
             table.setCurrentComment(2);
             table.deleteCurrent();
             chart->unloadCommentMark();
         }},
        {"moving a time out of the window",
         [&] { table.setComment(3, Table::kTimeField, QStringLiteral("11")); }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        c.apply();
        chart->ShowCommentMarks();  // what the comments bar has every chart do
        expectMarksAtTheirTimes(chart, table);
    }

    // The user moves the X window: the marks follow before anything else happens.
    chart->ZoomOut();
    ASSERT_EQ(rt(chart).windowRange(1).width, 20.0f);
    expectMarksAtTheirTimes(chart, table);
    EXPECT_FALSE(chart->c(3)->isHidden()) << "11 minutes lies inside now";
}

TEST_F(ChartAnnotations, ValuesFollowTheNewestRowOrTheOneBefore) {
    frmChart* chart = open();
    drawPen(1, 0, 1, 1);
    for (int r = 0; r <= 3; ++r) {
        buffer->setRawData(recording::channelColumn(1, 1), recording::channelSubIndex(1), r,
                           r == 3 ? 0.0f : 10.0f + r);
        buffer->setRowTime(r, static_cast<float>(r));
    }
    buffer->setRows(3);
    chart->SetChnPointers();
    chart->recalc(0);
    EXPECT_TRUE(chart->Get_Values_Now());
    EXPECT_EQ(chart->val1, 12.0f) << "all four newest values 0: the row before";
}

// ---- every scale number and label whole and uncovered ------------------------------

struct Piece {
    QString what;
    QRect rect;  // pixels of the chart window
    bool text;   // a number or a label, which nothing may cover
};

std::vector<Piece> piecesOf(frmChart* chart) {
    std::vector<Piece> pieces;
    RtChart& c = *chart->rtChart();
    c.viewportRect();  // the layout as it stands, pending settings applied
    const QPoint origin = c.pos();
    const QwtPlot* plot = c.plot();
    for (int axis : {QwtPlot::xBottom, QwtPlot::yLeft, QwtPlot::yRight}) {
        if (!plot->axisEnabled(axis)) continue;
        const QwtScaleWidget* w = plot->axisWidget(axis);
        const QwtScaleDraw* d = w->scaleDraw();
        const QPoint at = origin + w->pos();
        for (double v : d->scaleDiv().ticks(QwtScaleDiv::MajorTick)) {
            const QwtText label = d->label(v);
            if (label.isEmpty()) continue;
            pieces.push_back({QStringLiteral("number %1 of axis %2").arg(label.text()).arg(axis),
                              d->boundingLabelRect(w->font(), v).translated(at), true});
        }
        const QwtText title = w->title();
        if (title.text().trimmed().isEmpty()) continue;
        const QSizeF size = title.textSize(w->font());
        const int along = static_cast<int>(std::ceil(size.width()));
        const int across = static_cast<int>(std::ceil(size.height()));
        const int offset =
            w->margin() + w->spacing() + static_cast<int>(std::ceil(d->extent(w->font())));
        QRect r;
        if (axis == QwtPlot::xBottom) {
            r = QRect((w->width() - along) / 2, w->height() - across, along, across);
        } else {
            r = QRect(axis == QwtPlot::yLeft ? 0 : offset, (w->height() - along) / 2, across,
                      along);
        }
        pieces.push_back({QStringLiteral("label of axis %1").arg(axis), r.translated(at), true});
        // A label longer than its scale would be cut off at the scale's ends.
        const int length = axis == QwtPlot::xBottom ? w->width() : w->height();
        if (along > length) pieces.back().what += QStringLiteral(" (longer than its scale)");
    }
    for (int i = 0; i < frmChart::kFixBoxes; ++i) {
        if (!chart->auto_XY(i)->isHidden())
            pieces.push_back(
                {QStringLiteral("fix box %1").arg(i), chart->auto_XY(i)->geometry(), false});
    }
    for (int p = 0; p < 4; ++p) {
        const QLabel* label = chart->PenDisp(p);
        // What shows of a label: the legend frame cuts off what lies beyond it.
        const QRect shown = label->geometry() & chart->legendFrame()->rect();
        if (!label->isHidden() && !chart->legendFrame()->isHidden() && !shown.isEmpty()) {
            pieces.push_back({QStringLiteral("legend %1").arg(p),
                              shown.translated(chart->legendFrame()->pos()), false});
        }
    }
    for (int k = 1; k < chart->commentMarkCount(); ++k) {
        if (!chart->c(k)->isHidden())
            pieces.push_back({QStringLiteral("mark %1").arg(k), chart->c(k)->geometry(), false});
    }
    if (!chart->tbrGraph()->isHidden()) {
        pieces.push_back({QStringLiteral("toolbar"), chart->tbrGraph()->geometry(), false});
    }
    return pieces;
}

void expectWholeAndUncovered(frmChart* chart) {
    const std::vector<Piece> pieces = piecesOf(chart);
    int numbers = 0;
    for (const Piece& a : pieces) {
        if (a.what.startsWith(QLatin1String("number"))) ++numbers;
        if (a.what.endsWith(QLatin1String("scale)"))) ADD_FAILURE() << a.what.toStdString();
        if (a.what != QLatin1String("toolbar") && !chart->rect().contains(a.rect)) {
            ADD_FAILURE() << a.what.toStdString() << " leaves the window: " << a.rect.x() << ","
                          << a.rect.y() << " " << a.rect.width() << "x" << a.rect.height();
        }
    }
    EXPECT_GE(numbers, 2) << "at least the first number of the X scale and of a Y scale";
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        for (std::size_t j = i + 1; j < pieces.size(); ++j) {
            const Piece& a = pieces[i];
            const Piece& b = pieces[j];
            const bool marks = a.what.startsWith(QLatin1String("mark")) &&
                               b.what.startsWith(QLatin1String("mark"));
            if ((!a.text && !b.text && marks) || !a.rect.intersects(b.rect)) continue;
            if (!a.text && !b.text && a.what.startsWith(QLatin1String("legend")) &&
                b.what.startsWith(QLatin1String("legend")))
                continue;  // legend labels of a narrow window may share room
            ADD_FAILURE() << a.what.toStdString() << " and " << b.what.toStdString() << " overlap";
        }
    }
}

TEST_F(ChartAnnotations, ScaleNumbersAndLabelsStayWholeAndUncoveredInEverySize) {
    struct Variant {
        const char* name;
        bool legend, toolbar, comments, right, longNames, xy, bigNumbers;
    } variants[] = {
        {"everything on", true, true, true, true, false, false, false},
        {"bare left axis", false, false, false, false, false, false, false},
        {"right axis, long names", true, true, true, true, true, false, false},
        {"x-y mode", true, false, false, false, false, true, false},
        {"big numbers, days", true, true, true, true, false, false, true},
    };
    // From the smallest window the layout allows (3000 x 2400 twips) upwards.
    const QSize sizes[] = {{200, 160}, {260, 200}, {320, 240}, {450, 320}, {800, 600}};
    // The rows below are the chart's, as a settings file gives them.
    state.LoadingSettings = true;
    ctx.KeepChartSettings = true;
    for (const Variant& v : variants) {
        tables.ResetChart(1);
        namePen(1, 0, v.longNames ? "Glucose oxidase current" : "I", 4, 0);
        namePen(1, 1, v.longNames ? "Lactate oxidase current, corrected" : "T", 9, v.right ? 1 : 0);
        if (v.xy) namePen(1, 2, "J", 4, 0);
        tables.setChartSettings(1, cslot::kXYMode, v.xy ? 1 : 0);
        tables.setChartSettings(1, cslot::kLegend, v.legend ? -1 : 0);
        tables.setChartSettings(1, cslot::kToolbar, v.toolbar ? -1 : 0);
        const float xMax = v.bigNumbers ? 3000.0f : 0.5f;  // minutes
        tables.setPenSettings(1, 0, slot::kXAxis, 1);      // X window fixed
        tables.setPenSettings(1, 1, slot::kXAxis, 1);
        tables.setPenSettings(1, 2, slot::kXAxis, 0);
        tables.setPenSettings(1, 3, slot::kXAxis, xMax);
        if (v.bigNumbers) {
            tables.setPenSettings(1, 0, slot::kYLimits, 12500);
            tables.setPenSettings(1, 1, slot::kYLimits, -12500);
            tables.setPenSettings(1, 2, slot::kYLimits, 0.0125f);
            tables.setPenSettings(1, 3, slot::kYLimits, -0.0125f);
        }
        table.clear();
        if (v.comments) {
            addComment(v.bigNumbers ? "100" : "0.1", "one");
            addComment(v.bigNumbers ? "101" : "0.101", "two");
            addComment(v.bigNumbers ? "102" : "0.102", "three");
            table.setCurrentComment(3);
        }
        frmChart* chart = open();
        for (const QSize& size : sizes) {
            SCOPED_TRACE(testing::Message()
                         << v.name << " at " << size.width() << "x" << size.height());
            chart->subWindow()->resize(size);
            chart->setCaptions();
            chart->ShowCommentMarks();
            if (v.comments && !v.xy) {
                EXPECT_FALSE(chart->c(3)->isHidden()) << "the marks are placed";
            }
            expectWholeAndUncovered(chart);
        }
        ASSERT_TRUE(closeChart(1));
    }
}

}  // namespace
}  // namespace chartstest
