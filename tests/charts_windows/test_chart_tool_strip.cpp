/*
 * Holds ChartToolStrip against a real QToolBar by giving both the same nine buttons and two
 * separators inside one host widget. The fixture builds both for each test; place() then sets the
 * width and shows the host, which has to happen before rectangles, clicks or grabbed pictures mean
 * anything. At 400 pixels every button fits, at 120 some move into the menu behind the arrow. One
 * test compares the two widgets, the others send mouse, tooltip and accessibility requests to the
 * strip alone.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QToolTip>
#include <memory>

#include "charts/engine/chart_tool_strip.h"

namespace {

QIcon square(const QColor& color) {
    QPixmap picture(16, 16);
    // A new QPixmap has undefined pixels. Filling it transparent also lets the button's background
    // show through in the comparison.
    picture.fill(Qt::transparent);
    QPainter g(&picture);
    // The block sits off centre, so an icon drawn a pixel off or at another size changes the
    // picture.
    g.fillRect(QRect(2, 3, 11, 10), color);
    g.setPen(Qt::black);
    g.drawLine(1, 14, 14, 1);
    return QIcon(picture);
}

// The chart window's buttons as a strip, and the same as a plain tool bar:
// the strip must look and behave as the tool bar did.
class ChartToolStripTest : public ::testing::Test {
protected:
    ChartToolStripTest() {
        const QColor colors[] = {Qt::red,    Qt::green, Qt::blue,    Qt::cyan,     Qt::magenta,
                                 Qt::yellow, Qt::gray,  Qt::darkRed, Qt::darkGreen};
        bar.setMovable(false);
        bar.setIconSize(QSize(16, 16));
        bar.setToolButtonStyle(Qt::ToolButtonIconOnly);
        strip.setIconSize(QSize(16, 16));
        // Counts buttons but not separators, so the nine colours match the nine keys.
        int n = 0;
        for (const char* key : {"a", "b", "c", "|", "d", "e", "f", "|", "g", "h", "i"}) {
            if (QLatin1String(key) == QLatin1String("|")) {
                bar.addSeparator();
                strip.addSeparator();
                continue;
            }
            const QIcon icon = square(colors[n++]);
            // Both widgets get actions of their own with equal properties, added in the same
            // order. An index into actions() therefore means the same button in both, separators
            // included.
            for (QAction* a :
                 {bar.addAction(QLatin1String(key)), strip.addAction(QLatin1String(key))}) {
                a->setObjectName(QLatin1String(key));
                a->setIcon(icon);
                a->setToolTip(QStringLiteral("Tip ") + QLatin1String(key));
            }
        }
        // Index 1 is "b". It is disabled in both widgets, so the picture comparison covers the
        // greyed look as well.
        bar.actions().at(1)->setEnabled(false);
        strip.actions().at(1)->setEnabled(false);
    }

    // Finds an action by object name. Separators have none, so they do not match; an unknown key
    // gives nullptr.
    QAction* stripAction(const char* key) {
        for (QAction* a : strip.actions()) {
            if (a->objectName() == QLatin1String(key)) return a;
        }
        return nullptr;
    }

    // Both at `width` x 24 in a window, as the chart window places its toolbar.
    void place(int width) {
        host.resize(width, 60);
        bar.setGeometry(0, 0, width, 24);
        strip.setGeometry(0, 30, width, 24);
        host.show();
        // Delivers the pending show and resize events, so that both widgets are laid out before a
        // test measures them.
        QApplication::processEvents();
    }

    // The host must stay declared before its two children. Members are destroyed in reverse order,
    // so the children leave the host first; otherwise its destructor would try to delete them as
    // child widgets.
    QWidget host;
    QToolBar bar{&host};
    charts::ChartToolStrip strip{&host};
};

TEST_F(ChartToolStripTest, LooksLikeTheToolBarItStandsFor) {
    struct Case {
        int width;
        bool overflow;
    };
    for (const Case c : {Case{400, false}, Case{190, true}, Case{120, true}}) {
        SCOPED_TRACE(c.width);
        place(c.width);
        QImage fromBar = bar.grab().toImage();
        QImage fromStrip = strip.grab().toImage();
        ASSERT_EQ(fromBar.size(), fromStrip.size());
        // The arrow has a rectangle exactly when something does not fit.
        EXPECT_EQ(strip.extensionRect().isEmpty(), !c.overflow);
        QStringList hidden;
        for (QAction* a : bar.actions()) {
            // QToolBar hides the buttons it has no room for. This relies on the shown host, since
            // a child of a hidden window is not visible either.
            if (!a->isSeparator() && !bar.widgetForAction(a)->isVisible())
                hidden << a->objectName();
        }
        QStringList overflow;
        for (QAction* a : strip.overflowActions()) overflow << a->objectName();
        EXPECT_EQ(overflow, hidden);
        if (c.overflow) {
            // The tool bar's arrow button reaches past its lower edge and draws
            // the arrow lower; the rest must match pixel for pixel.
            const int arrow = strip.extensionRect().left();
            // Both pictures are cut at the strip's arrow, keeping the columns 0 to arrow - 1.
            fromBar = fromBar.copy(0, 0, arrow, 24);
            fromStrip = fromStrip.copy(0, 0, arrow, 24);
        }
        EXPECT_TRUE(fromBar == fromStrip);
        for (int i = 0; i < bar.actions().size(); ++i) {
            QAction* a = strip.actions().at(i);
            // A separator has no button to measure, and an action in the overflow has an empty
            // rectangle in the strip.
            if (a->isSeparator() || overflow.contains(a->objectName())) continue;
            EXPECT_EQ(strip.buttonRect(a), bar.widgetForAction(bar.actions().at(i))->geometry())
                << a->objectName().toStdString();
        }
    }
}

TEST_F(ChartToolStripTest, AClickTriggersAnEnabledButtonWhereItWasPressedAndReleased) {
    place(400);
    QSignalSpy first(stripAction("a"), &QAction::triggered);
    QSignalSpy disabled(stripAction("b"), &QAction::triggered);
    QSignalSpy third(stripAction("c"), &QAction::triggered);
    const QPoint a = strip.buttonRect(stripAction("a")).center();
    const QPoint b = strip.buttonRect(stripAction("b")).center();
    const QPoint c = strip.buttonRect(stripAction("c")).center();

    QTest::mouseClick(&strip, Qt::LeftButton, {}, a);
    EXPECT_EQ(first.count(), 1);
    QTest::mouseClick(&strip, Qt::LeftButton, {}, b);
    EXPECT_EQ(disabled.count(), 0);
    QTest::mouseClick(&strip, Qt::RightButton, {}, c);
    EXPECT_EQ(third.count(), 0);
    // Pressed on one button, let go over another: nothing, as with a button.
    QTest::mousePress(&strip, Qt::LeftButton, {}, a);
    QTest::mouseRelease(&strip, Qt::LeftButton, {}, c);
    EXPECT_EQ(first.count(), 1);
    EXPECT_EQ(third.count(), 0);
    // Between the buttons and on a separator: nothing.
    QTest::mouseClick(&strip, Qt::LeftButton, {}, QPoint(1, 12));
    const int separatorX = strip.buttonRect(stripAction("c")).right() + 4;
    QTest::mouseClick(&strip, Qt::LeftButton, {}, QPoint(separatorX, 12));
    // The one trigger left is the first click on "a"; everything after it added nothing.
    EXPECT_EQ(first.count() + third.count(), 1);
}

TEST_F(ChartToolStripTest, TheArrowOffersTheButtonsThatDoNotFitAndTheyStillWork) {
    place(120);
    const QList<QAction*> overflow = strip.overflowActions();
    ASSERT_FALSE(overflow.isEmpty());
    // An empty rectangle is how the strip reports that an action has no place of its own.
    for (QAction* a : overflow) EXPECT_TRUE(strip.buttonRect(a).isEmpty());

    // The click has to return while the menu is open, since the lines below look for the visible
    // menu among the strip's children.
    QTest::mouseClick(&strip, Qt::LeftButton, {}, strip.extensionRect().center());
    QMenu* menu = nullptr;
    for (QMenu* m : strip.findChildren<QMenu*>()) {
        if (m->isVisible()) menu = m;
    }
    ASSERT_NE(menu, nullptr);
    QList<QAction*> offered;
    for (QAction* a : menu->actions()) {
        if (!a->isSeparator()) offered << a;
    }
    // The pointers are compared, not the names: the menu offers the strip's own actions, so a
    // trigger there reaches the same receivers as a click on the button.
    EXPECT_EQ(offered, overflow);
    QSignalSpy last(overflow.back(), &QAction::triggered);
    overflow.back()->trigger();
    EXPECT_EQ(last.count(), 1);
    menu->close();
    QApplication::processEvents();

    // Wide again: every button is back in the strip and the arrow is gone.
    place(400);
    EXPECT_TRUE(strip.overflowActions().isEmpty());
    EXPECT_TRUE(strip.extensionRect().isEmpty());
}

TEST_F(ChartToolStripTest, ShowsEachButtonsTooltipAndFollowsActionChanges) {
    place(400);
    QAction* d = stripAction("d");
    const QRect at = strip.buttonRect(d);
    // The event carries the position twice, within the strip and on the screen. It is sent
    // directly, so the tooltip text is set when sendEvent returns.
    QHelpEvent help(QEvent::ToolTip, at.center(), strip.mapToGlobal(at.center()));
    QApplication::sendEvent(&strip, &help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Tip d"));
    QToolTip::hideText();

    // A hidden action leaves no gap; a removed one is gone from the strip.
    d->setVisible(false);
    EXPECT_TRUE(strip.buttonRect(d).isEmpty());
    // All buttons have the same size, so "e" moving up lands exactly on the rectangle "d" had. No
    // events are processed in between: buttonRect must be right immediately after the action
    // changes.
    EXPECT_EQ(strip.buttonRect(stripAction("e")), at);
    d->setVisible(true);
    EXPECT_EQ(strip.buttonRect(d), at);
    strip.removeAction(d);
    EXPECT_EQ(strip.buttonRect(stripAction("e")), at);
}

TEST_F(ChartToolStripTest, AccessibilityToolsSeeAToolBarOfPressableButtons) {
    place(120);
    // Qt owns the interface, so the test does not delete it.
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(&strip);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->role(), QAccessible::ToolBar);
    // Buttons in the overflow still count as children; they differ by their invisible state, as
    // child 8 shows below.
    ASSERT_EQ(bar->childCount(), 9);  // the buttons, without the separators
    QStringList names;
    for (int i = 0; i < bar->childCount(); ++i) {
        QAccessibleInterface* button = bar->child(i);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->role(), QAccessible::Button);
        EXPECT_EQ(button->parent(), bar);
        EXPECT_EQ(bar->indexOfChild(button), i);
        names << button->text(QAccessible::Name);
    }
    EXPECT_EQ(names, QStringList({"a", "b", "c", "d", "e", "f", "g", "h", "i"}));

    QAccessibleInterface* a = bar->child(0);
    EXPECT_EQ(a->text(QAccessible::Description), QStringLiteral("Tip a"));
    // Accessibility rectangles are in screen coordinates, hence the mapping of the strip's local
    // corner.
    EXPECT_EQ(a->rect(), QRect(strip.mapToGlobal(strip.buttonRect(stripAction("a")).topLeft()),
                               strip.buttonRect(stripAction("a")).size()));
    // Comparing pointers demands that the strip hands out the same interface object for a button
    // each time.
    EXPECT_EQ(bar->childAt(a->rect().center().x(), a->rect().center().y()), a);
    EXPECT_TRUE(bar->child(1)->state().disabled);
    // Beyond the width: in the arrow's menu, not on the strip.
    EXPECT_TRUE(bar->child(8)->state().invisible);
    EXPECT_FALSE(a->state().invisible);

    QSignalSpy pressedA(stripAction("a"), &QAction::triggered);
    QSignalSpy pressedB(stripAction("b"), &QAction::triggered);
    a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // "b" is disabled, so a press through accessibility must be ignored just like a mouse click.
    bar->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(pressedA.count(), 1);
    EXPECT_EQ(pressedB.count(), 0);
}

}  // namespace
