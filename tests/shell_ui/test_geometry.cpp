/*
 * Checks how windows are measured and placed. The first tests call the pure geometry functions
 * with made-up screens and areas: unit conversion, fitting onto screens, tiling, centring and
 * growing to hold charts. The later ones bring up the real main window through the shell fixture
 * and check that its stored geometry, kept in twips, follows its real size and position. Those
 * wait for window events, because a resize or a change of window state may take effect only after
 * the call returns.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <set>

#include <QMdiArea>
#include <QMdiSubWindow>

#include "shell/window_fit.h"
#include "shell/window_geometry.h"
#include "tests/shell_ui/shell_fixture.h"

using shelltest::ShellFixture;
using ::testing::ElementsAre;

namespace {

// The conversion is 15 twips to a pixel, rounded to the nearest pixel: 1000 / 15 is 66.7 and gives
// 67, and the negative value rounds the same way to -67.
TEST(WindowGeometry, TwipsAndPixels) {
    EXPECT_EQ(shell::twipsToPixels(6000), 400);
    EXPECT_EQ(shell::twipsToPixels(1000), 67);
    EXPECT_EQ(shell::twipsToPixels(-1000), -67);
    EXPECT_EQ(shell::pixelsToTwips(400), 6000);
    // Wider than a 16-bit twips value can hold.
    EXPECT_EQ(shell::pixelsToTwips(3840), 57600);
    EXPECT_EQ(shell::twipsToPixels(57600), 3840);
    // The array order is top, left, height, width, not that of QRect: 1500 twips become x 100 and
    // 1000 become y 67, while 8000 become the height 533 and 6000 the width 400.
    EXPECT_EQ(shell::pixelRect({1000, 1500, 8000, 6000}), QRect(100, 67, 400, 533));
    // Going back does not restore values that were rounded: 67 pixels are 1005 twips, not 1000,
    // and 533 are 7995, not 8000. Only multiples of 15 survive the round trip.
    EXPECT_THAT(shell::twipsGeometry(QRect(100, 67, 400, 533)),
                ElementsAre(1005, 1500, 7995, 6000));
}

TEST(WindowGeometry, FitsOntoTheScreenItOverlapsMost) {
    const QList<QRect> screens{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    struct Case {
        const char* name;
        QRect wanted;
        QRect expected;
    };
    // The two screens lie side by side and end at x 3200, so a window 800 wide is moved back to
    // 2400. In the last case the window spans 1800 to 2400, with 120 pixels on the first screen
    // and 480 on the second, so it moves right to 1920 rather than left.
    const Case cases[] = {
        {"inside stays", QRect(100, 100, 800, 600), QRect(100, 100, 800, 600)},
        {"off to the right moves back", QRect(5000, 100, 800, 600), QRect(2400, 100, 800, 600)},
        {"above the top", QRect(100, -500, 800, 600), QRect(100, 0, 800, 600)},
        {"left of everything", QRect(-3000, -3000, 400, 300), QRect(0, 0, 400, 300)},
        {"larger than its screen shrinks", QRect(2000, 10, 4000, 3000), QRect(1920, 0, 1280, 1024)},
        {"mostly on the second screen", QRect(1800, 200, 600, 400), QRect(1920, 200, 600, 400)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shell::fitOntoScreens(c.wanted, screens), c.expected);
    }
    // With no screens known there is nothing to fit to, and the rectangle comes back unchanged.
    EXPECT_EQ(shell::fitOntoScreens(QRect(1, 2, 3, 4), {}), QRect(1, 2, 3, 4));
}

TEST(WindowGeometry, TilesCoverTheAreaWithoutOverlap) {
    // The odd sizes do not divide evenly by most counts, so leftover pixels must be handed out
    // among the tiles rather than dropped.
    const QRect area(10, 20, 1003, 701);
    for (auto orientation :
         {shell::TileOrientation::Horizontal, shell::TileOrientation::Vertical}) {
        for (int n = 1; n <= 24; ++n) {
            SCOPED_TRACE(n);
            const std::vector<QRect> rects = shell::tileRects(n, area, orientation);
            ASSERT_EQ(int(rects.size()), n);
            // Three checks together prove an exact tiling: each tile lies inside the area, no two
            // intersect, and their sizes add up to the whole area. Any gap would leave the sum
            // short.
            qint64 covered = 0;
            for (std::size_t i = 0; i < rects.size(); ++i) {
                EXPECT_TRUE(area.contains(rects[i]));
                covered += qint64(rects[i].width()) * rects[i].height();
                for (std::size_t j = i + 1; j < rects.size(); ++j) {
                    EXPECT_FALSE(rects[i].intersects(rects[j])) << i << " " << j;
                }
            }
            EXPECT_EQ(covered, qint64(area.width()) * area.height());
        }
    }
    // Up to three: horizontal stacks full-width windows, vertical sets full-height ones side by
    // side.
    for (const QRect& r : shell::tileRects(3, area, shell::TileOrientation::Horizontal)) {
        EXPECT_EQ(r.width(), area.width());
    }
    for (const QRect& r : shell::tileRects(3, area, shell::TileOrientation::Vertical)) {
        EXPECT_EQ(r.height(), area.height());
    }
    // No windows give no rectangles.
    EXPECT_TRUE(shell::tileRects(0, area, shell::TileOrientation::Vertical).empty());
}

TEST(WindowGeometry, TilesAreNoSmallerThanTheWindowsMayBeWhereTheAreaAllows) {
    const QSize minimum(200, 160);
    using shell::TileOrientation;
    struct Case {
        int count;
        QSize area;
        TileOrientation orientation;
        int lines;  // columns (horizontal) or rows (vertical)
        bool fits;  // every tile at least `minimum`
    } cases[] = {
        // Eight in two columns of four would be 155 high: three columns instead.
        {8, {834, 620}, TileOrientation::Horizontal, 3, true},
        {8, {620, 834}, TileOrientation::Vertical, 3, true},
        // Three stacked in a low area would be 133 high: two columns.
        {3, {1000, 400}, TileOrientation::Horizontal, 2, true},
        // The usual grid already fits and stays.
        {4, {900, 700}, TileOrientation::Horizontal, 2, true},
        {3, {1000, 700}, TileOrientation::Vertical, 1, true},
        // No count fits: the one falling least short. Two columns of four
        // would be 118 high, three columns of three are 158.
        {8, {610, 475}, TileOrientation::Horizontal, 3, false},
        {24, {600, 400}, TileOrientation::Horizontal, 3, false},
        // Two stacked would fall further short than two side by side.
        {2, {100, 100}, TileOrientation::Vertical, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.count << " in " << c.area.width() << "x" << c.area.height());
        // The area starts away from the origin, so tiles laid out from 0, 0 would fail the
        // containment check below.
        const QRect area(QPoint(5, 7), c.area);
        const std::vector<QRect> rects = shell::tileRects(c.count, area, c.orientation, minimum);
        ASSERT_EQ(int(rects.size()), c.count);
        bool allFit = true;
        std::set<int> lineStarts;
        for (std::size_t i = 0; i < rects.size(); ++i) {
            EXPECT_TRUE(area.contains(rects[i]));
            allFit = allFit && rects[i].width() >= minimum.width() &&
                     rects[i].height() >= minimum.height();
            // Tiles in one column share their left edge and tiles in one row their top edge, so
            // the number of distinct values is the number of columns or rows. Eight tiles in three
            // columns give three values, although the columns do not hold equally many tiles.
            lineStarts.insert(c.orientation == TileOrientation::Horizontal ? rects[i].x()
                                                                           : rects[i].y());
            for (std::size_t j = i + 1; j < rects.size(); ++j) {
                EXPECT_FALSE(rects[i].intersects(rects[j])) << i << " " << j;
            }
        }
        EXPECT_EQ(int(lineStarts.size()), c.lines);
        // Compared in both directions: a case marked as not fitting must really have a tile below
        // the minimum, which keeps the table's own numbers honest.
        EXPECT_EQ(allFit, c.fits);
    }
}

TEST(WindowGeometry, ANewWindowOpensOverItsParentsMiddleOnTheScreen) {
    const QList<QRect> screens{QRect(0, 0, 1600, 1000)};
    struct Case {
        const char* name;
        QRect parent;
        QSize size;
        QRect expected;
    };
    // In the first case the parent's middle is at 600, 410, and half of 400x300 taken off gives
    // 400, 260. The parent at the edge has its middle at 1500, 950, which would put the window at
    // 1300, 800, so it is pushed back to 1200, 700, where it ends exactly at the screen's edge.
    const Case cases[] = {
        {"over the parent's middle", QRect(100, 60, 1000, 700), QSize(400, 300),
         QRect(400, 260, 400, 300)},
        {"no parent: the screen's middle", QRect(), QSize(400, 300), QRect(600, 350, 400, 300)},
        {"a parent at the edge keeps it on the screen", QRect(1400, 900, 200, 100),
         QSize(400, 300), QRect(1200, 700, 400, 300)},
        {"larger than the screen", QRect(100, 60, 1000, 700), QSize(2000, 1200),
         QRect(0, 0, 1600, 1000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shell::centredPlace(c.size, c.parent, screens), c.expected);
    }
}

// The settings file of the run command on a 1600x1000 screen: a main window
// of 967x600 whose chart area (the window less the hardware pane, bars and
// frame) is 760x500, with a second chart reaching to 900 pixels.
TEST(WindowGeometry, AMainWindowGrowsToHoldItsChartsAsFarAsTheScreenLets) {
    const QRect frame(100, 60, 967, 600);
    const QSize area(760, 500);
    struct Case {
        const char* name;
        QRect children;
        QRect screen;
        QRect expected;
    };
    // The window grows by what the charts lack in the area, each direction on its own: 900 - 760
    // adds 140 to the width, 967 to 1107, and 700 - 500 adds 200 to the height, 600 to 800. On the
    // small screen the result is cut to the screen's size and moved to its corner.
    const Case cases[] = {
        {"two charts side by side", QRect(0, 0, 900, 400), QRect(0, 0, 1600, 1000),
         QRect(100, 60, 1107, 600)},
        {"a chart below the area", QRect(0, 0, 500, 700), QRect(0, 0, 1600, 1000),
         QRect(100, 60, 967, 800)},
        {"all inside: unchanged", QRect(10, 10, 700, 400), QRect(0, 0, 1600, 1000), frame},
        {"no charts: unchanged", QRect(), QRect(0, 0, 1600, 1000), frame},
        {"a small screen: as large as it", QRect(0, 0, 2000, 1400), QRect(0, 0, 1280, 800),
         QRect(0, 0, 1280, 800)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shell::grownToHold(frame, area, c.children, {c.screen}), c.expected);
    }
}

// Lets the second start stage run after 1 ms and waits until it is over, so that start-up work
// does not change the window during a test. A failed assertion here keeps the test body from
// running.
class MainWindowLayout : public ShellFixture {
protected:
    void SetUp() override {
        start(1);
        ASSERT_TRUE(waitLoaded());
        ASSERT_TRUE(waitSecondStage());
    }
};

TEST_F(MainWindowLayout, NormalWindowKeepsItsMinimumSize) {
    shell::frmTerminal& w = main();
    // Asks for 333x200 pixels, below the minimum of 400x267 that 6000x4000 twips amount to. The
    // width must land on the minimum exactly, while the height is only checked from below.
    w.resize(shell::twipsToPixels(5000), shell::twipsToPixels(3000));
    ASSERT_TRUE(testsupport::waitFor([&] { return w.width() == 400; }));
    EXPECT_GE(w.height(), 267);
    EXPECT_EQ(w.MainWindowGeometry[shell::kWidth], 6000);
    EXPECT_GE(w.MainWindowGeometry[shell::kHeight], 4000);
}

TEST_F(MainWindowLayout, MaximizingKeepsTheNormalGeometry) {
    shell::frmTerminal& w = main();
    // All four values are multiples of 15, so they pass through pixels unchanged and can be
    // compared exactly.
    w.setNormalGeometryTwips({1500, 1200, 6000, 7500});
    const auto normal = w.MainWindowGeometry;
    EXPECT_THAT(normal, ElementsAre(1500, 1200, 6000, 7500));
    w.showMaximized();
    ASSERT_TRUE(testsupport::waitFor([&] { return w.isMaximized(); }));
    // Lets move and resize events still queued from maximizing arrive first; one of them could
    // otherwise overwrite the stored geometry after the check.
    QCoreApplication::processEvents();
    EXPECT_EQ(w.MainWindowGeometry, normal);
    w.showNormal();
    ASSERT_TRUE(testsupport::waitFor([&] { return !w.isMaximized(); }));
    // Once the window is normal again, its size must be followed again, so a further resize has to
    // reach the stored width.
    w.resize(w.width() + 30, w.height());
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return w.MainWindowGeometry[shell::kWidth] == shell::pixelsToTwips(w.width()); }));
}

TEST_F(MainWindowLayout, GeometryOffTheScreenIsBroughtBack) {
    shell::frmTerminal& w = main();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Left and top far beyond the screen, width beyond a 16-bit twips value.
    w.setNormalGeometryTwips({90000, 120000, 6000, 70000});
    // For a top-level window pos() is the corner of the frame, so it is paired with the frame's
    // size: the borders must fit on the screen too. The stored width below is compared with
    // width(), which leaves the frame out.
    const QRect placed(w.pos(), w.frameGeometry().size());
    EXPECT_TRUE(screen.contains(placed))
        << placed.x() << "," << placed.y() << " " << placed.width() << "x" << placed.height();
    EXPECT_EQ(w.MainWindowGeometry[shell::kLeft], shell::pixelsToTwips(w.x()));
    EXPECT_EQ(w.MainWindowGeometry[shell::kTop], shell::pixelsToTwips(w.y()));
    EXPECT_EQ(w.MainWindowGeometry[shell::kWidth], shell::pixelsToTwips(w.width()));
}

TEST_F(MainWindowLayout, TheChartAreaGrowsToShowEveryChartWhole) {
    shell::frmTerminal& w = main();
    w.setNormalGeometryTwips({900, 900, 6000, 7500});  // 500x400 at 60, 60
    QCoreApplication::processEvents();
    // The area takes ownership of the subwindow when it is added, and the subwindow that of its
    // inner widget, so neither is deleted here.
    auto* chart = new QMdiSubWindow;
    chart->setWidget(new QWidget);
    w.mdiArea->addSubWindow(chart);
    chart->setGeometry(150, 20, 300, 150);
    chart->show();
    // Read back after show, as the window may not get exactly the size asked for. QRect's right()
    // is the last pixel inside, 449 for x 150 and width 300, so the viewport shows the chart whole
    // only when its width is greater than this value.
    const int right = chart->geometry().right();
    ASSERT_GT(right, w.mdiArea->viewport()->width()) << "the chart reaches beyond the area";
    w.holdChildWindows();
    ASSERT_TRUE(testsupport::waitFor([&] { return w.mdiArea->viewport()->width() > right; }));
    EXPECT_EQ(w.MainWindowGeometry[shell::kWidth], shell::pixelsToTwips(w.width()));
}

}  // namespace
