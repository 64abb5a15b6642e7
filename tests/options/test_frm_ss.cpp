/*
 * Runs the screen saver form without waiting: the fixture gives it a clock the test sets and a
 * screen of 1000 by 800, and the tests call the timer handler by hand. A test moves `now` past the
 * last activity, ticks, and then looks at the hole's centre, the mask and the recorded power
 * commands. The activity stamp in the application state is shared by form and fixture, and the
 * form's load writes it, so the fixture sets its own stamp only after loading.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <functional>
#include <cstdlib>
#include <memory>

#include "options/frm_ss.h"
#include "platform/power_control.h"
#include "shell/app_context.h"
#include "tests/options/options_test_support.h"
#include "tests/shell/qstring_printer.h"
#include "tests/support/test_support.h"

using options::frmSS;

namespace {

class FakeValues : public options::SaverValuesWindow {
public:
    bool shown = true;
    QRect rect{400, 300, 200, 100};
    bool valuesShown() const override { return shown; }
    QRect valuesGeometry() const override { return rect; }
    // The size stays, so the mask's hole can be checked against the rectangle after a move.
    void moveValuesCentre(const QPoint& c) override { rect.moveCenter(c); }
};

class ScreenSaverTest : public ::testing::Test {
protected:
    void SetUp() override {
        app = std::make_unique<shell::AppContext>();
        // Half a minute is 30000 ms, the limit the tests step around.
        app->state.decimalChars = shell::DecimalChars::point();
        app->store.write("Options", "ScreenSaverTime", "0.5");
    }
    frmSS& load(options::SaverValuesWindow* values = nullptr) {
        saver = std::make_unique<frmSS>(*app, power, values);
        // The lambda reads `now` at each call, so a later change of the member reaches the form
        // without setting the clock again.
        saver->setClock([this] { return now; });
        saver->setScreenSize(QSize(1000, 800));
        // The load stamped the activity time from the system clock.
        EXPECT_LE(std::abs(app->state.LastActivityTime.msecsTo(QTime::currentTime())), 5000);
        // Without this the idle time would run from the real time of day to the test's 12:00.
        app->state.LastActivityTime = now;
        return *saver;
    }
    // Counts from the last activity and not from `now`, so calls do not add up: 30000 and then
    // 30001 leaves 30001 ms.
    void idle(int ms) { now = app->state.LastActivityTime.addMSecs(ms); }
    void move(const QPoint& p) {
        QMouseEvent e(QEvent::MouseMove, p, p, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(saver.get(), &e);
    }

    testsupport::ScopedConfigHome home;
    std::unique_ptr<shell::AppContext> app;
    optionstest::RecordingLauncher launcher;
    platform::PowerControl power{launcher, [] { return true; }};
    QTime now{12, 0, 0};
    // Declared last and so destroyed first, before the app and the power control it was built
    // from.
    std::unique_ptr<frmSS> saver;
};

TEST_F(ScreenSaverTest, StartsJustOverTheIdleTimeAndEndsOnARealMove) {
    frmSS& s = load();
    // The fixture writes no such key; the form's load stores it.
    EXPECT_EQ(app->store.read("Options", "ScreenSaverOn", "?"), "1");
    EXPECT_TRUE(s.Timer1().isActive());
    EXPECT_EQ(s.Timer1().interval(), frmSS::kIdleTickMs);

    idle(30000);
    s.Timer1_Timer();
    EXPECT_FALSE(s.Active);
    idle(30001);
    s.Timer1_Timer();
    ASSERT_TRUE(s.Active);
    EXPECT_TRUE(s.isVisible());
    EXPECT_EQ(s.motion().centre, QPoint(500, 400));
    EXPECT_TRUE(launcher.calls.isEmpty());

    s.Timer1_Timer();
    EXPECT_EQ(s.Timer1().interval(), frmSS::kMoveTickMs);
    EXPECT_EQ(s.motion().centre, QPoint(502, 402));
    EXPECT_FALSE(s.saverMask().contains(QPoint(502, 402)));
    EXPECT_TRUE(s.saverMask().contains(QPoint(10, 10)));

    move(QPoint(300, 300));  // the first move after a start never ends it
    EXPECT_TRUE(s.Active);
    move(QPoint(302, 302));  // 4 px
    EXPECT_TRUE(s.Active);
    // Moves the clock on, so that the stamp checked below can only be that of the ending move.
    now = now.addSecs(5);
    move(QPoint(305, 304));  // 5 px
    EXPECT_FALSE(s.Active);
    EXPECT_FALSE(s.isVisible());
    EXPECT_EQ(launcher.calls, QStringList{"xset dpms force on"});
    EXPECT_EQ(app->state.LastActivityTime, now);

    // The next start goes on from the last position.
    idle(31000);
    s.Timer1_Timer();
    ASSERT_TRUE(s.Active);
    // The one earlier tick had moved the hole from (500, 400) to here; starting again adds no
    // step.
    EXPECT_EQ(s.motion().centre, QPoint(502, 402));
}

// Typing in an editor or moving the mouse over a dialog is activity as much
// as a movement over the charts: the idle time starts again.
TEST_F(ScreenSaverTest, KeysAndMovesInAnyWindowOfTheProgramAreActivity) {
    frmSS& s = load();
    QLineEdit editor;
    QWidget dialog;
    dialog.setMouseTracking(true);
    const struct {
        const char* name;
        std::function<void()> act;
    } cases[] = {
        {"a key in an editor",
         [&] {
             QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
             // The editor has no tie to the saver form, so the key must be noticed for the program
             // as a whole.
             QCoreApplication::sendEvent(&editor, &key);
         }},
        {"a mouse move over a dialog",
         [&] {
             QMouseEvent moved(QEvent::MouseMove, QPoint(5, 5), QPoint(5, 5), Qt::NoButton,
                               Qt::NoButton, Qt::NoModifier);
             QCoreApplication::sendEvent(&dialog, &moved);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        idle(29000);
        c.act();
        EXPECT_EQ(app->state.LastActivityTime, now);
        // 49 s without activity would start it; 20 s after the activity do not.
        now = now.addSecs(20);
        s.Timer1_Timer();
        EXPECT_FALSE(s.Active);
    }
    // Without activity the saver starts as before.
    idle(30001);
    s.Timer1_Timer();
    EXPECT_TRUE(s.Active);
}

TEST_F(ScreenSaverTest, MonitorOffNeedsThePowerTool) {
    app->store.write("Options", "ScreenSaverType", "2");
    frmSS& s = load();
    idle(31000);
    s.Timer1_Timer();
    ASSERT_TRUE(s.Active);
    EXPECT_EQ(launcher.calls, QStringList{"xset dpms force off"});
    s.Timer1_Timer();  // nothing moves
    // While the monitor is off there is no hole to move, so the slow tick stays although the saver
    // is active.
    EXPECT_EQ(s.Timer1().interval(), frmSS::kIdleTickMs);
    s.EndSaver();
    EXPECT_EQ(launcher.calls.last(), "xset dpms force on");

    // Without the tool the saver ends before it shows.
    launcher.succeed = false;
    idle(31000);
    s.Timer1_Timer();
    EXPECT_FALSE(s.Active);
    EXPECT_FALSE(s.isVisible());
}

TEST_F(ScreenSaverTest, CarriesTheValuesWindowAbout) {
    FakeValues values;
    frmSS& s = load(&values);
    idle(31000);
    s.Timer1_Timer();
    ASSERT_TRUE(s.Active);
    // QRect rounds its centre down, here to (499, 349), so the test reads it instead of assuming
    // (500, 350).
    const QPoint start = values.rect.center();
    EXPECT_EQ(s.motion().centre, start);
    s.Timer1_Timer();
    EXPECT_EQ(values.rect.center(), start + QPoint(1, 1));
    EXPECT_FALSE(s.saverMask().contains(values.rect.center()));
    EXPECT_TRUE(s.saverMask().contains(values.rect.topLeft() - QPoint(1, 1)));
    s.EndSaver();
    EXPECT_EQ(values.rect.center(), start + QPoint(1, 1));  // stays where it was left
}

}  // namespace
