/*
 * Exercises the server's main window, its tray icon and its settings dialog against a running
 * server, acquisition engine and settings store supplied by the fixture. A test usually prepares
 * stored settings or channel tables, loads the window, then acts through menu actions, key
 * presses, client connections or simulated device frames. Results come back through the event
 * loop, so the tests wait for a condition before they check widgets, tables, stored values or
 * client messages. Questions to the user are answered from a queue filled beforehand, except in
 * the test that puts up the real message box. The settings and tables must be prepared before the
 * window loads, because loading reads and applies them.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "comm/wire_protocol.h"
#include "platform/dialogs.h"
#include "server/frm_ryx.h"
#include "server/server_dialogs.h"
#include "server/settings_file.h"
#include "server/tray_area.h"
#include "tests/server_app/server_fixture.h"

using namespace server;
using namespace serverapptest;
namespace wire = comm::wire;

namespace {

// Degree sign in UTF-8 followed by the letter. The letter is written as an escape too, because a
// hex escape takes in every hex digit after it, and both C and F are hex digits.
const QString kDegC = QString::fromUtf8("\xC2\xB0\x43");
const QString kDegF = QString::fromUtf8("\xC2\xB0\x46");

// Holds two sets of dialogs over one server: one answers from a script and records what was asked,
// the other shows real boxes. The dialog objects are declared before the window that uses them, so
// they outlive it even if it is destroyed along with the fixture.
class Windows : public ServerFixture {
protected:
    platform::ScriptedDialogs scripted;
    ServerDialogs dialogs{scripted};
    // The real boxes, answered from the keyboard.
    platform::Dialogs boxes;
    ServerDialogs boxDialogs{boxes};
    std::unique_ptr<frmRyx> window;
    // Every priority the window asked for, in order. The applier set in open() records the value
    // here, so a test can tell one application from two.
    std::vector<int> priorities;

    // A window still loaded is closed through its normal path, with the exit question switched off
    // first, since clients may still be registered and no answer is queued for it. Afterwards the
    // pointer is null, so a second call does nothing; one test relies on that by calling this
    // between its own rounds.
    void TearDown() override {
        if (window && !window->unloaded()) {
            server.setSkipExitQuestion();
            window->close();
        }
        window.reset();
    }

    // The window as the program loads it; the default hardware settings file
    // is written first unless the test wants it missing.
    void open(bool withDefaultFile = true, ServerDialogs* with = nullptr) {
        // The file is written from the tables as they stand now, so a test that wants other values
        // in it changes the tables before calling open().
        if (withDefaultFile) WriteSettingsFile(server.paths().defaultSettingsFile(), tables);
        window = std::make_unique<frmRyx>(server, tables, settings, with ? *with : dialogs);
        // Must come before load(), which already applies the stored priority; set later, the
        // recorder would miss that first call.
        window->setPriorityApplier([this](int p) { priorities.push_back(p); });
        window->load(frmRyx::LoadOptions{});
        // The port scan started by loading runs on after load() returns. Waiting for its end gives
        // the tests a settled engine, with ports already chosen.
        ASSERT_TRUE(testsupport::waitFor([&] { return !engine.scanRunning(); }, 20000));
    }
    frmPropertyPage* page() {
        window->ShowPropertyPage();
        return window->propertyPage();
    }
    QString stored(const shell::keys::Key& key) {
        // The fallback text tells a key that was never written from one stored with an empty
        // value.
        return settings.read(keys::kSettings, key.key(), QStringLiteral("<none>"));
    }
    int questions() const {
        int n = 0;
        // Counts message boxes alone. Requests for a file name or an input text are recorded in
        // the same list but leave this number unchanged.
        for (const auto& a : scripted.asked())
            n += a.kind == platform::ScriptedDialogs::Asked::Message;
        return n;
    }
    // Where a keyboard's keys go while `box` is open: the widget with the
    // focus in it. Should the keys leave the box open, it is closed after a
    // while and the test fails instead of waiting for good.
    static QWidget* keyboardFocus(QMessageBox* box) {
        box->activateWindow();
        // Activation is granted by the window system some time after it is requested, so the focus
        // has to be waited for. Keys sent earlier would miss the default button.
        const bool focused = testsupport::waitFor([box] {
            return QApplication::focusWidget() && QApplication::focusWidget()->window() == box;
        });
        EXPECT_TRUE(focused);
        // The box is the timer's context object: once the box is destroyed the timer goes with it,
        // and the lambda cannot run on a dead pointer.
        QTimer::singleShot(10000, box, [box] {
            ADD_FAILURE() << "the keys left the box open";
            box->reject();
        });
        // Without focus the box itself receives the keys, so the caller still has a valid widget;
        // the failure was already recorded above.
        return focused ? QApplication::focusWidget() : box;
    }
    // Replaces the text of a field as typing would.
    static void type(QLineEdit* field, const QString& text) {
        // With the whole text selected, the first key replaces it. Key clicks pass through the
        // field's input checks and count as user edits, which setText() would bypass.
        field->selectAll();
        QTest::keyClicks(field, text);
    }
};

// Calls `changed` at every change of the window's state.
class StateWatch : public QObject {
public:
    StateWatch(QWidget& window, std::function<void()> changed)
        : m_window(window), m_changed(std::move(changed)) {
        window.installEventFilter(this);
    }
    // The watched window must still exist here. In its one use the watch is local to the test
    // body, while the window lives until TearDown().
    ~StateWatch() override { m_window.removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        // Show counts as well as a state change, because a window can appear unminimized without
        // its state ever having changed while the filter was installed.
        if (event->type() == QEvent::WindowStateChange || event->type() == QEvent::Show)
            m_changed();
        // Returning false lets the event go on to the window, so watching does not alter its
        // behaviour.
        return false;
    }

private:
    QWidget& m_window;
    std::function<void()> m_changed;
};

}  // namespace

// ---- Main window ----------------------------------------------------------------

TEST_F(Windows, AnEmptySettingsStoreGivesTheDefaults) {
    open();
    // Never placed: in the middle of the screen, not in its corner.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Centring can be checked only along a direction in which the window is smaller than the
    // screen. The margin of 3 pixels leaves room for rounding in halved sizes.
    if (window->width() < screen.width()) {
        EXPECT_NEAR(window->geometry().center().x(), screen.center().x(), 3);
    }
    if (window->height() < screen.height()) {
        EXPECT_NEAR(window->geometry().center().y(), screen.center().y(), 3);
    }
    EXPECT_TRUE(window->topmost());
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    // Comparing the whole list shows that loading applied the priority exactly once. The default
    // is also written to the store, as the check on the stored value shows.
    EXPECT_EQ(priorities, std::vector<int>{4});
    EXPECT_EQ(window->priorityIndex(), 4);
    EXPECT_EQ(stored(keys::kPriority), QStringLiteral("4"));
    EXPECT_FALSE(window->minimizeOnConnect());
    EXPECT_FALSE(server.autoUnload());
    EXPECT_FALSE(server.closeTimerActive());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Ryx_Server"));
    EXPECT_EQ(window->action("mnuShow")->text(), QStringLiteral("Show Ryx_Server"));
    EXPECT_EQ(window->tcpPortMenuCaption(), QStringLiteral("TCP port: ") + QString::number(port()));
    EXPECT_EQ(window->requestsMenuCaption(), QStringLiteral("Nr. requests: 0"));
    EXPECT_FALSE(window->frInfo()->isVisible());
    EXPECT_EQ(window->chn(0)->toolTip(), QStringLiteral("Channel 1"));
    // The labels are numbered straight through, eight to a device, so 8 * 3 + 6 = 30 is the
    // seventh label of the fourth device. The eighth label of a device shows its ID instead of a
    // measured value, hence no channel name on label 7, and 63 is the last label of the eighth
    // device.
    EXPECT_EQ(window->chn(8 * 3 + 6)->toolTip(), QStringLiteral("Temperature"));
    EXPECT_EQ(window->chn(7)->toolTip(), QString());
    EXPECT_EQ(window->chn(63)->text(), QStringLiteral("-"));
    EXPECT_FALSE(window->trayArea().Visible());
    EXPECT_EQ(questions(), 0);
}

TEST_F(Windows, StartedMinimizedTheWindowGoesToTheTrayWhereThereIsOne) {
    WriteSettingsFile(server.paths().defaultSettingsFile(), tables);
    window = std::make_unique<frmRyx>(server, tables, settings, dialogs);
    window->setPriorityApplier([](int) {});
    // Loaded by hand instead of with open(), which passes default options and so cannot start the
    // window minimized.
    frmRyx::LoadOptions options;
    options.minimized = true;
    window->load(options);
    EXPECT_TRUE(window->isMinimized());
    EXPECT_EQ(window->trayArea().Visible(), TrayArea::available());
    ASSERT_TRUE(testsupport::waitFor([&] { return !engine.scanRunning(); }, 20000));
    EXPECT_EQ(window->isVisible(), !TrayArea::available());
    window->action("mnuShow")->trigger();
    EXPECT_FALSE(window->isMinimized());
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->trayArea().Visible());
}

TEST_F(Windows, TheStoredPositionIsKeptOnTheScreen) {
    struct Case {
        const char* left;
        const char* top;
        int x;  // -1: flush with the right edge
        int y;
    };
    // Stored positions count fifteen units to a pixel: 300 / 15 = 20 and 750 / 15 = 50. Negative
    // values are pulled back to 0, and 30000 would be pixel 2000, which is expected to end flush
    // right. The last case shows that text which is no number gives the fallback position and not
    // 0.
    const Case cases[] = {
        {"300", "750", 20, 50},
        {"-500", "-1", 0, 0},
        {"30000", "0", -1, 0},
        {"left", "top", 10, 30},  // unreadable: the design position
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.left);
        settings.write(keys::kSettings, keys::kLeft.key(), QLatin1String(c.left));
        settings.write(keys::kSettings, keys::kTop.key(), QLatin1String(c.top));
        open();
        // A window wider than the screen stands at its left edge.
        const int screenWidth = QGuiApplication::primaryScreen()->geometry().width();
        // The largest x that keeps the whole window on the screen, held at 0 when the window is
        // wider than the screen. The expected x of the other cases is capped by it too, so the
        // test holds on narrow screens.
        const int rightmost = std::max(0, screenWidth - window->width());
        EXPECT_EQ(window->x(), c.x < 0 ? rightmost : std::min(c.x, rightmost));
        EXPECT_EQ(window->y(), c.y);
        // Closes this round's window before the next open(). Closing stores a position of its own,
        // which does no harm because the next round writes both keys again first.
        TearDown();
    }
}

TEST_F(Windows, StoredTicksPriorityAndTopmost) {
    // The stored value is a number, not a word: -2 loads as not topmost, and after the menu
    // switches it on the store holds -1.
    settings.write(keys::kSettings, keys::kTopmost.key(), QStringLiteral("-2"));
    settings.write(keys::kSettings, keys::kMinimizeOnConnect.key(), QStringLiteral("True"));
    settings.write(keys::kSettings, keys::kAutoUnload.key(), QStringLiteral("True"));
    settings.write(keys::kSettings, keys::kPriority.key(), QStringLiteral("1"));
    open();
    EXPECT_FALSE(window->topmost());
    EXPECT_FALSE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(window->minimizeOnConnect());
    EXPECT_TRUE(server.autoUnload());
    EXPECT_TRUE(server.closeTimerActive());
    EXPECT_EQ(priorities, std::vector<int>{1});

    // Changing the stay-on-top flag at run time has to reach three places: the window's own state,
    // the Qt window flag and the store.
    window->action("mnuProp_8")->trigger();
    EXPECT_TRUE(window->topmost());
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(stored(keys::kTopmost), QStringLiteral("-1"));
    window->action("mnuP_0")->trigger();
    EXPECT_EQ(priorities, (std::vector<int>{1, 0}));
    EXPECT_EQ(window->priorityIndex(), 0);
    EXPECT_EQ(stored(keys::kPriority), QStringLiteral("0"));
}

TEST_F(Windows, APriorityOutOfRangeChangesNothing) {
    settings.write(keys::kSettings, keys::kPriority.key(), QStringLiteral("9"));
    open();
    // The applier is not called at all for 9, and the index stays at 2, the value it has before
    // any priority is applied. A missing entry behaves differently: it gives 4 and does apply it.
    EXPECT_TRUE(priorities.empty());
    EXPECT_EQ(window->priorityIndex(), 2);
}

TEST_F(Windows, ClosingWithClientsAsksAndNoKeepsThemConnected) {
    open();
    Client a(QStringLiteral("A"), port());
    Client b(QStringLiteral("B"), port());
    ASSERT_TRUE(a.waitRegistered());
    ASSERT_TRUE(b.waitRegistered());
    // The answer has to be queued before close(), because the question is asked and answered
    // inside that call.
    scripted.answer(platform::Answer::No);
    window->close();
    ASSERT_EQ(questions(), 1);
    const auto& q = scripted.asked().back().message;
    EXPECT_EQ(q.text,
              QStringLiteral(
                  "Close Data Server Application ?\nRegistered Client(s) will be disconnected."));
    EXPECT_EQ(q.title, QStringLiteral("Exit"));
    EXPECT_EQ(q.buttons, platform::MessageButtons::YesNo);
    EXPECT_EQ(q.defaultButton, platform::Answer::No);
    EXPECT_FALSE(window->unloaded());
    EXPECT_EQ(server.tcp().ConnectState(), QStringLiteral("Listening"));
    EXPECT_TRUE(a.connected());

    scripted.answer(platform::Answer::Yes);
    // Moved to a known place so that the stored position can be checked: 300 * 15 = 4500 and 150 *
    // 15 = 2250. The position is written while the window unloads, so the move must come before
    // the close.
    window->move(300, 150);
    window->close();
    EXPECT_TRUE(window->unloaded());
    // The disconnect reaches the clients through the event loop, some time after close() has
    // returned.
    ASSERT_TRUE(testsupport::waitFor([&] { return !a.connected() && !b.connected(); }));
    EXPECT_EQ(stored(keys::kLeft), QStringLiteral("4500"));
    EXPECT_EQ(stored(keys::kTop), QStringLiteral("2250"));
    EXPECT_EQ(stored(keys::kMinimizeOnConnect), QStringLiteral("False"));
    EXPECT_EQ(stored(keys::kAutoUnload), QStringLiteral("False"));
    EXPECT_FALSE(engine.isRunning());
}

// The exit question's default button is No: Enter on it, as a user pressing
// it without reading, keeps the server and its clients.
TEST_F(Windows, EnterAtTheExitQuestionKeepsTheServerAndItsClients) {
    open(true, &boxDialogs);
    Client a(QStringLiteral("A"), port());
    Client b(QStringLiteral("B"), port());
    ASSERT_TRUE(a.waitRegistered());
    ASSERT_TRUE(b.waitRegistered());
    QString asked;
    // close() does not return while the box is open, so the key press has to come from inside the
    // box's own event loop. A timer of zero length queued beforehand fires there, when the box is
    // already the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        // Copied out while the box still exists; after close() returns, the pointer to it can no
        // longer be used.
        asked = box->text();
        QTest::keyClick(keyboardFocus(box), Qt::Key_Return);
    });
    window->close();
    EXPECT_EQ(asked, QStringLiteral("Close Data Server Application ?\n"
                                    "Registered Client(s) will be disconnected."));
    EXPECT_FALSE(window->unloaded());
    EXPECT_EQ(server.tcp().ConnectState(), QStringLiteral("Listening"));
    EXPECT_TRUE(a.connected());
    EXPECT_TRUE(b.connected());
}

TEST_F(Windows, ClosingWithoutClientsAsksNothing) {
    open();
    window->close();
    EXPECT_TRUE(window->unloaded());
    EXPECT_EQ(questions(), 0);
}

TEST_F(Windows, TheAutomaticCloseWaitsForTheLastClientAndAsksNothing) {
    settings.write(keys::kSettings, keys::kAutoUnload.key(), QStringLiteral("True"));
    open();
    auto a = std::make_unique<Client>(QStringLiteral("A"), port());
    ASSERT_TRUE(a->waitRegistered());
    // The tick is called directly, so the test need not wait for the timer's interval. With a
    // client registered the tick must leave the window loaded.
    server.closeTimerTick();
    EXPECT_FALSE(window->unloaded());
    a.reset();
    // The server learns of the closed socket only through the event loop. A tick before that would
    // still count the client and close nothing.
    ASSERT_TRUE(testsupport::waitFor([&] { return server.connectedClients() == 0; }));
    server.closeTimerTick();
    EXPECT_TRUE(window->unloaded());
    EXPECT_EQ(questions(), 0);
}

TEST_F(Windows, TerminationClosesWithoutTheQuestion) {
    open();
    Client a(QStringLiteral("A"), port());
    ASSERT_TRUE(a.waitRegistered());
    // A registered client would normally bring up the exit question, as the test of closing with
    // clients shows. Termination must skip it, since nobody may be there to answer.
    window->requestTermination();
    EXPECT_TRUE(window->unloaded());
    EXPECT_EQ(questions(), 0);
}

TEST_F(Windows, AClientsCloseEntryEndsTheProgramWithoutAsking) {
    open();
    Client a(QStringLiteral("A"), port());
    ASSERT_TRUE(a.waitRegistered());
    a.send(wire::doContextMenuMessage(QStringLiteral("Close"), QLatin1Char('1')));
    ASSERT_TRUE(testsupport::waitFor([&] { return window->unloaded(); }));
    EXPECT_EQ(questions(), 0);
}

TEST_F(Windows, ShowAndMinimizeFromAClient) {
    open();
    // The argument follows the command name after a tab: 0 minimizes the window, and the command
    // without an argument brings it back.
    server.ExecuteCommand(QStringLiteral("Show\t0"), QStringLiteral("C"));
    ASSERT_TRUE(testsupport::waitFor([&] { return window->isMinimized(); }));
    // Without a notification area the window stays where it can be found.
    if (!TrayArea::available()) {
        EXPECT_TRUE(window->isVisible());
    }

    // Minimized, the labels stand still while the frames are still summed.
    device1Reads();
    EXPECT_EQ(window->chn(0)->text(), QStringLiteral("-"));

    server.ExecuteCommand(QStringLiteral("Show"), QStringLiteral("C"));
    ASSERT_TRUE(testsupport::waitFor([&] { return !window->isMinimized(); }));
    EXPECT_TRUE(window->isVisible());
    device1Reads();
    // Shown at the next display tick.
    ASSERT_TRUE(testsupport::waitFor([&] { return window->chn(0)->text() != QLatin1String("-"); }));
    // One frame fills the whole row of the device: the values with two decimals and a trailing
    // blank, and the device ID in the eighth label.
    EXPECT_EQ(window->chn(0)->text(), QStringLiteral("10.00 "));
    EXPECT_EQ(window->chn(6)->text(), QStringLiteral("25.00 "));
    EXPECT_EQ(window->chn(7)->text(), QStringLiteral("ID=1001"));
}

// Frames arrive about ten times a second per device; the window shows them
// at its own display ticks, and not at all while it cannot be seen.
TEST_F(Windows, DeviceValuesFollowAtDisplayTicksAndNotWhileHidden) {
    // Showing the window refreshes it: this runs at least as long as the
    // window's last refresh is ago.
    QElapsedTimer sinceShown;
    sinceShown.start();
    open();
    device1Reads(1);
    if (window->chn(0)->text() == QLatin1String("-")) {
        // Not at the frame itself, but at the next display tick.
        EXPECT_TRUE(window->displayRefreshPending());
    } else {
        // Only a machine slow enough to let the display fall due already may
        // show the frame in the tick that read it.
        EXPECT_GE(sinceShown.elapsed(), server::frmRyx::kDisplayMs);
    }
    device1Reads(2);
    device1Reads(3);
    // A slow machine may show frame 2 at a tick before frame 3 came; the
    // newest frame is what stays.
    ASSERT_TRUE(
        testsupport::waitFor([&] { return window->chn(0)->text() == QLatin1String("30.00 "); }));
    EXPECT_EQ(window->chn(7)->text(), QStringLiteral("ID=1001"));

    // Frame 4 arrives while the window is hidden: no refresh is scheduled and the label keeps the
    // text of frame 3. Showing the window must then bring up the newest frame without waiting for
    // another one to arrive.
    window->hide();
    device1Reads(4);
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->displayRefreshPending());
    EXPECT_EQ(window->chn(0)->text(), QStringLiteral("30.00 "));
    window->show();
    ASSERT_TRUE(
        testsupport::waitFor([&] { return window->chn(0)->text() == QLatin1String("40.00 "); }));
}

// A new value repaints only the glyphs that changed: what the window shows
// stays what a full painting of it gives, whether the value changes a digit,
// grows or shrinks.
TEST_F(Windows, ValuesRepaintedInPartLookAsIfPaintedWhole) {
    // The scale is multiplied into the frame, so channel 1 reads ten times the scale. The sequence
    // changes the first digit (10 to 20), adds a digit (120), changes a digit in the middle (110),
    // drops one (10) and finally adds a sign (-30).
    open();
    window->show();
    const struct {
        int scale;
        const char* channel1;
    } steps[] = {{1, "10.00 "}, {2, "20.00 "}, {12, "120.00 "}, {11, "110.00 "}, {1, "10.00 "},
                 {-3, "-30.00 "}};
    for (const auto& step : steps) {
        device1Reads(step.scale);
        ASSERT_TRUE(testsupport::waitFor(
            [&] { return window->chn(0)->text() == QLatin1String(step.channel1); }));
        // Handling one round of events can post further ones, such as a repaint after a layout
        // pass, so a second round lets those finish before the picture is taken.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        // This reads the pixels really standing on the screen, the result of the partial repaints,
        // while grab() below paints the whole window afresh. Both are converted to one format so
        // that the comparison concerns colours alone.
        const QImage shown = window->screen()->grabWindow(window->winId()).toImage().convertToFormat(
            QImage::Format_RGB32);
        const QImage whole = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shown.size(), whole.size());
        EXPECT_TRUE(shown == whole) << step.channel1;
    }
}

// The port mark shows the colour and border it was last given, also when it
// comes back to a look it showed before.
TEST_F(Windows, ThePortMarkShowsItsColourAndBorder) {
    open();
    window->show();
    QWidget* mark = window->findChild<QWidget*>(QStringLiteral("shpCOMState_0"));
    ASSERT_NE(mark, nullptr);
    const QRgb kRed = qRgb(0xFF, 0x00, 0x00), kYellow = qRgb(0xFF, 0xD8, 0x00),
               kGreen = qRgb(0x00, 0xC0, 0x00);
    // The steps build on one another and cannot be reordered. The border flips at each frame and
    // stays as it is otherwise: on at frame 1, off at 2, unchanged by the timeout, on at 3, still
    // on when the port is closed, off at 4. Green therefore appears with and without a border, and
    // so the mark must return to looks it had before.
    const struct {
        const char* step;
        std::function<void()> act;
        QRgb colour;
        bool border;
    } steps[] = {
        {"loaded", [] {}, kRed, false},
        {"first frame", [&] { device1Reads(1); }, kGreen, true},
        {"next frame", [&] { device1Reads(2); }, kGreen, false},
        {"silent", [&] { engine.deviceTimeout(1); }, kYellow, false},
        {"opened again, a frame",
         [&] {
             engine.deviceTimeout(1);
             device1Reads(3);
         },
         kGreen, true},
        {"closed", [&] { engine.chooseComPort(1, QStringLiteral("X")); }, kRed, true},
        {"chosen again, a frame", [&] { device1Reads(4); }, kGreen, false},
    };
    for (const auto& step : steps) {
        step.act();
        // A frame or state change only marks the display as due. Until the pending refresh has
        // run, the screen still shows the look of the previous step.
        ASSERT_TRUE(testsupport::waitFor([&] { return !window->displayRefreshPending(); }));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        const QImage shown = window->screen()->grabWindow(window->winId()).toImage();
        const QPoint centre = mark->mapTo(window.get(), mark->rect().center());
        const QPoint top = mark->mapTo(window.get(), QPoint(mark->width() / 2, 0));
        EXPECT_EQ(shown.pixel(centre), step.colour) << step.step;
        // The pixel at the middle of the top edge is dark only where a border is drawn. The fills
        // are all brighter than the limit: qGray gives 87 for the red, 96 for the green and 195
        // for the yellow, against 64.
        EXPECT_EQ(qGray(shown.pixel(top)) < 64, step.border) << step.step;
        // Around the circle the window's background, as beside the mark.
        const QPoint corner = mark->mapTo(window.get(), QPoint(0, 0));
        EXPECT_EQ(shown.pixel(corner), shown.pixel(corner - QPoint(1, 0))) << step.step;
    }
}

// A new value that fits in the room its label was given leaves the window's
// layout alone: a layout pass measures the texts and goes up through the
// frame and the window, at nearly every display tick of every device. A value
// wider than any before it asks for a layout pass at once.
TEST_F(Windows, OnlyAValueWiderThanBeforeLaysTheWindowOutAgain) {
    // Counts the layout requests that reach the device's frame and lets them pass, so the layout
    // still takes place. The comparison adds 1 or 0 to the count.
    struct LayoutRequests : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            count += e->type() == QEvent::LayoutRequest;
            return false;
        }
    } requests;
    open();
    window->show();
    QWidget* frame = window->findChild<QWidget*>(QStringLiteral("fr_0"));
    ASSERT_NE(frame, nullptr);
    frame->installEventFilter(&requests);
    QLabel* label = window->chn(0);
    // This index counts devices and channels from 1 and gives the position in the flat tables,
    // which count from 0.
    const int channel1 = ChannelTables::index(1, 1);
    // At gain 1 even the sign of -20.00 fits in the room given at the start. Scale 2 at gain 1e8
    // gives 20 * 1e8 = 2000000000, wider than anything before, so a layout pass is due. 3000000000
    // has the same number of digits and fits in the room just gained, and going back to 10.00 must
    // not give that room up through another pass.
    const struct {
        int scale;
        double gain;  // 1e8: ten digits, wider than the window was designed for
        const char* shown;
        bool laidOut;
    } steps[] = {{2, 1, "20.00 ", false},         {1, 1, "10.00 ", false},
                 {3, 1, "30.00 ", false},         {-2, 1, "-20.00 ", false},
                 {2, 1e8, "2000000000 ", true},   {3, 1e8, "3000000000 ", false},
                 {1, 1, "10.00 ", false}};
    for (const auto& step : steps) {
        tables.chnGain[channel1] = step.gain;
        // Reset after the gain is set and before the frame is read, so that requests left from the
        // step before are not charged to this one.
        requests.count = 0;
        device1Reads(step.scale);
        ASSERT_TRUE(testsupport::waitFor([&] { return label->text() == QLatin1String(step.shown); }));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(requests.count > 0, step.laidOut) << step.shown;
        // Skipping the layout pass is right only if the text is not cut off, so the label's inner
        // width is compared with the width of the text.
        if (step.gain == 1) {
            EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(label->text()))
                << step.shown;
        }
    }
}

TEST_F(Windows, MinimizeOnConnectAndRestoreWhenTheLastClientLeaves) {
    settings.write(keys::kSettings, keys::kMinimizeOnConnect.key(), QStringLiteral("True"));
    open();
    auto a = std::make_unique<Client>(QStringLiteral("A"), port());
    ASSERT_TRUE(a->waitRegistered());
    // Registering is seen by the client first; the window minimizes when the server's state event
    // reaches it, so this needs a wait of its own.
    ASSERT_TRUE(testsupport::waitFor([&] { return window->isMinimized(); }));
    EXPECT_EQ(window->clientsMenuCaption(), QStringLiteral("Clients: 1"));
    EXPECT_EQ(window->trayArea().ToolTip(), QStringLiteral("Ryx Server\n1 client(s) registered"));
    a.reset();
    ASSERT_TRUE(testsupport::waitFor([&] { return !window->isMinimized(); }));
    EXPECT_EQ(window->clientsMenuCaption(), QStringLiteral("Clients: 0"));
}

// Started minimized, as the main program starts it, the window stays
// minimized, whatever its clients do, until the user opens it: the state
// events of listening, of clients registering and leaving, and of a
// connection closed for never registering bring it up no more.
TEST_F(Windows, StartedMinimizedItStaysMinimizedUntilTheUserOpensIt) {
    settings.write(keys::kSettings, keys::kMinimizeOnConnect.key(), QStringLiteral("True"));
    WriteSettingsFile(server.paths().defaultSettingsFile(), tables);
    window = std::make_unique<frmRyx>(server, tables, settings, dialogs);
    window->setPriorityApplier([](int) {});
    // Every moment the window is not minimized, however short.
    int restored = 0;
    // Installed before load(), so a window that came up for a moment during loading would be
    // counted too. Checking the state at the end alone would miss it.
    StateWatch watch(*window, [&] { restored += window->isMinimized() ? 0 : 1; });
    QElapsedTimer sinceLoad;
    sinceLoad.start();
    frmRyx::LoadOptions options;
    options.minimized = true;
    window->load(options);
    // Waits for the menu caption and not for the server's count: the caption changes when the
    // window has handled the event, which is the moment at which it could wrongly restore itself.
    const auto clients = [&](int n) {
        return testsupport::waitFor(
            [&] { return window->clientsMenuCaption() == QStringLiteral("Clients: %1").arg(n); });
    };
    ASSERT_TRUE(clients(0));  // listening, no client

    auto a = std::make_unique<Client>(QStringLiteral("A"), port());
    ASSERT_TRUE(a->waitRegistered());
    ASSERT_TRUE(clients(1));
    a.reset();
    ASSERT_TRUE(clients(0));
    // Two clients at once, so that one leaves while another stays. Both the step from 2 to 1 and
    // the step from 1 to 0 must leave the window minimized.
    auto b = std::make_unique<Client>(QStringLiteral("B"), port());
    auto c = std::make_unique<Client>(QStringLiteral("C"), port());
    ASSERT_TRUE(b->waitRegistered() && c->waitRegistered());
    ASSERT_TRUE(clients(2));
    b.reset();
    ASSERT_TRUE(clients(1));
    c.reset();
    ASSERT_TRUE(clients(0));
    // A connection that never registers is closed by the server after its
    // check interval.
    QTcpSocket silent;
    silent.connectToHost(QHostAddress::LocalHost, port());
    ASSERT_TRUE(silent.waitForConnected(5000));
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return silent.state() == QAbstractSocket::UnconnectedState; }, 20000));
    ASSERT_TRUE(clients(0));
    // Ten seconds after the start, without a client.
    ASSERT_TRUE(testsupport::waitFor([&] { return sinceLoad.elapsed() >= 10000; }, 20000));

    EXPECT_EQ(restored, 0);
    EXPECT_TRUE(window->isMinimized());
    EXPECT_EQ(window->trayArea().Visible(), TrayArea::available());
    EXPECT_EQ(questions(), 0);

    // Opened by the user, it follows its clients as a window shown at the
    // start does: minimized while one is connected, shown when the last leaves.
    window->action("mnuShow")->trigger();
    EXPECT_FALSE(window->isMinimized());
    auto d = std::make_unique<Client>(QStringLiteral("D"), port());
    ASSERT_TRUE(d->waitRegistered());
    ASSERT_TRUE(testsupport::waitFor([&] { return window->isMinimized(); }));
    d.reset();
    ASSERT_TRUE(testsupport::waitFor([&] { return !window->isMinimized(); }));
}

TEST_F(Windows, PortListsAndRequestsMenu) {
    bus.available = {3, 4};
    settings.write(keys::kSettings, keys::comPortKey(1), QStringLiteral("3"));
    open();
    QComboBox* com = window->cmbCOM(0);
    // Two ports are available, yet the list has three entries: X, which stands for no port, comes
    // in addition to 3 and 4. That puts port 4 at index 2.
    ASSERT_EQ(com->count(), 3);
    ASSERT_TRUE(testsupport::waitFor([&] { return com->currentText() == QLatin1String("3"); }));
    EXPECT_EQ(window->cmbCOM(1)->currentText(), QStringLiteral("X"));
    com->setCurrentIndex(2);
    // Qt emits activated() for a choice made by the user, not for setCurrentIndex(), so the test
    // emits it itself to have the choice reach the engine and the store.
    emit com->activated(2);
    EXPECT_EQ(engine.device(1).portChoice, QStringLiteral("4"));
    EXPECT_EQ(settings.read(keys::kSettings, keys::comPortKey(1), QString()), QStringLiteral("4"));

    engine.AnalogIn(QStringLiteral("A"), QStringLiteral("1000\t1"));
    EXPECT_EQ(window->requestsMenuCaption(), QStringLiteral("Requests: 1"));
}

TEST_F(Windows, TheAboutBoxReleasesAWaitAndOpensTheServicePanel) {
    bus.available = {3};
    settings.write(keys::kSettings, keys::comPortKey(1), QStringLiteral("3"));
    open();
    // Puts the server into waiting for device 1. No frame is sent in this test, so the wait can
    // end only through the About action below.
    server.ExecuteCommand(QStringLiteral("Wait for RYX #1 data"), QStringLiteral("C"));
    ASSERT_TRUE(engine.awaitingDevice1());
    window->action("mnuAbout")->trigger();
    EXPECT_FALSE(engine.awaitingDevice1());
    EXPECT_TRUE(server.waitingForDevice1().isEmpty());
    frmAbout* about = window->aboutBox();
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    EXPECT_FALSE(about->isModal());
    EXPECT_EQ(about->windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(about->findChild<QLabel*>("lblVersion")->text(), QStringLiteral("Version: 1.0"));

    QFrame* frame1 = about->findChild<QFrame*>("Frame1");
    ASSERT_NE(frame1, nullptr);
    QTest::mouseDClick(frame1, Qt::LeftButton);
    EXPECT_TRUE(window->frWrite()->isVisible());

    // The service panel's fields stay in range; "write!" sends the frame to device 1.
    struct Case {
        int field;
        const char* typed;
        const char* shown;
    };
    // Field 0 stops at 15 and field 2 at 255, a negative entry becomes 0, and text that is no
    // number gives 128 in field 3. The order matters: what each field shows last is what gets
    // sent, so the cases leave 7, 0, 255 and 64 behind.
    const Case cases[] = {{2, "300", "255"}, {0, "20", "15"}, {1, "-3", "0"},
                          {3, "abc", "128"}, {3, "64", "64"}, {0, "7", "7"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        auto* field =
            window->frWrite()->findChild<QLineEdit*>(QStringLiteral("txtDat_%1").arg(c.field));
        field->setText(QLatin1String(c.typed));
        EXPECT_EQ(field->text(), QLatin1String(c.shown));
    }
    window->frWrite()->findChild<QPushButton*>("Command1")->click();
    // Written bytes are kept by port number, and device 1 was given port 3 at the start of the
    // test.
    EXPECT_EQ(bus.written[3], serviceFrame(7, 0, 255, 64));
    QTest::mouseDClick(window->frWrite(), Qt::LeftButton);
    EXPECT_FALSE(window->frWrite()->isVisible());
}

TEST_F(Windows, TheTcpPortMenuAsksUntilItGetsANumber) {
    open();
    QTcpServer probe;
    // Port 0 lets the system pick a free port. The probe is closed before the menu is used, as the
    // server could not listen on a port still held.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 next = probe.serverPort();
    probe.close();
    // The first two answers each bring the question up again, and the third, a port number, ends
    // it. That makes three recorded questions in a single use of the menu.
    scripted.answerInput(QStringLiteral("abc"));
    scripted.answerInput(QString());
    scripted.answerInput(QString::number(next));
    window->action("mnuTCPport")->trigger();
    ASSERT_EQ(scripted.asked().size(), 3u);
    EXPECT_EQ(scripted.asked()[0].input.prompt, QStringLiteral("Enter TCP port to open"));
    EXPECT_EQ(scripted.asked()[0].input.defaultText, QStringLiteral("6850"));
    EXPECT_EQ(server.tcp().listeningPort(), next);
    EXPECT_EQ(window->tcpPortMenuCaption(), QStringLiteral("TCP port: ") + QString::number(next));
    // Cancel ends the question.
    window->action("mnuTCPport")->trigger();
    // No answer is queued for this use of the menu, which counts as Cancel: one more question is
    // recorded, no repetition follows, and the server keeps listening where it was.
    EXPECT_EQ(scripted.asked().size(), 4u);
    EXPECT_EQ(server.tcp().listeningPort(), next);
}

TEST(TrayAreaControl, ToolTipAndIcon) {
    TrayArea tray;
    // The text is stored without its outer blanks but in full, 70 characters, while the text
    // handed to the tray is cut to the maximum length. The two getters therefore differ for long
    // texts.
    tray.setToolTip(QStringLiteral("  ") + QString(70, QLatin1Char('x')) + QStringLiteral(" "));
    EXPECT_EQ(tray.ToolTip(), QString(70, QLatin1Char('x')));
    EXPECT_EQ(tray.shownToolTip().size(), TrayArea::kMaxToolTip);
    QPixmap pm(16, 16);
    pm.fill(Qt::red);
    tray.setIcon(QIcon(pm));
    tray.setVisible(true);
    // Asking twice must change nothing. Visible() tells what was requested, while shown() also
    // depends on whether the system has a notification area.
    tray.setVisible(true);
    EXPECT_TRUE(tray.Visible());
    EXPECT_EQ(tray.shown(), TrayArea::available());
    // An empty icon takes the tray entry away and also clears the request itself, so Visible()
    // turns false without a call to setVisible(false).
    tray.setIcon(QIcon());
    EXPECT_FALSE(tray.Visible());
    EXPECT_FALSE(tray.shown());
}

// ---- Settings dialog --------------------------------------------------------------

TEST_F(Windows, AMissingDefaultFileIsReportedAndTheDialogOpens) {
    open(false);
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return window->propertyPage() && window->propertyPage()->isVisible(); }));
    // Exactly one message is shown for the missing file, and the server goes on listening in spite
    // of it.
    ASSERT_EQ(scripted.messageTexts().size(), 1);
    const QString text = scripted.messageTexts().first();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Hardware definition file\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("#Ryx.def\nnot found !\n\nCreating new file.")));
    EXPECT_TRUE(text.endsWith(server.paths().programFolder + QStringLiteral("\nand restart.")));
    EXPECT_EQ(server.tcp().ConnectState(), QStringLiteral("Listening"));
    // The file is written when the dialog closes, which is why its existence is checked after this
    // call and not when the dialog appears.
    window->propertyPage()->close();
    EXPECT_TRUE(QFileInfo::exists(server.paths().defaultSettingsFile()));
}

TEST_F(Windows, ACalibrationTypedInATabReachesTheNextDataLine) {
    bus.available = {3};
    settings.write(keys::kSettings, keys::comPortKey(1), QStringLiteral("3"));
    open();
    frmPropertyPage* p = page();
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->isModal());
    EXPECT_EQ(p->windowTitle(), QStringLiteral("Settings"));
    EXPECT_EQ(p->SSTab1()->count(), 8);
    EXPECT_EQ(p->SSTab1()->tabText(7), QStringLiteral("Ryx 8"));
    type(p->USBGain(0), QStringLiteral("2"));
    type(p->USBOff(0), QStringLiteral("1.5"));
    // The tables follow every key typed in the field; the dialog need not be closed for the engine
    // to use the new values.
    EXPECT_EQ(tables.chnGain[0], 2.0f);
    EXPECT_EQ(tables.chnOffset[0], 1.5f);

    // Connected before the request is made, because a spy records only what is emitted after its
    // creation.
    QSignalSpy lines(&engine, &AcquisitionEngine::dataLine);
    engine.AnalogIn(QStringLiteral("T"), QStringLiteral("0\t1"));
    device1Reads();
    ASSERT_EQ(lines.count(), 1);
    // The first 16 characters of the line are cut off before splitting at the tabs. In what
    // remains, channel 1 stands at index 1 and channel 2 at index 2; the latter keeps its raw 20
    // because its calibration was not touched.
    const QStringList fields = lines.first().at(1).toString().mid(16).split('\t');
    EXPECT_EQ(fields[1], QStringLiteral("17"));  // (10 - 1.5) * 2
    EXPECT_EQ(fields[2], QStringLiteral("20"));
}

TEST_F(Windows, NumberFieldsRejectWhatIsNoNumber) {
    open();
    frmPropertyPage* p = page();
    QLineEdit* gain = p->USBGain(1);
    // The cursor goes to the end without selecting, so an accepted letter would show as "1a". The
    // unchanged text proves that the key itself was refused.
    gain->end(false);
    QTest::keyClicks(gain, QStringLiteral("a"));
    EXPECT_EQ(gain->text(), QStringLiteral("1"));
    EXPECT_EQ(tables.chnGain[1], 1.0f);

    QLineEdit* offset = p->USBOff(1);
    // A minus sign alone in an empty field is refused, but it is taken in front of a digit. Hence
    // 5 is typed first and the sign is then put before it.
    offset->clear();
    QTest::keyClicks(offset, QStringLiteral("-"));
    EXPECT_EQ(offset->text(), QString());
    QTest::keyClicks(offset, QStringLiteral("5"));
    offset->home(false);
    QTest::keyClicks(offset, QStringLiteral("-"));
    EXPECT_EQ(offset->text(), QStringLiteral("-5"));
    EXPECT_EQ(tables.chnOffset[1], -5.0f);

    QLineEdit* weight = p->ChnW(2);
    type(weight, QStringLiteral("0.5"));
    // An emptied field holds no number, so the table keeps its last valid value of 0.5, also when
    // the dialog takes over its fields on closing.
    weight->selectAll();
    QTest::keyClick(weight, Qt::Key_Backspace);
    EXPECT_EQ(weight->text(), QString());
    EXPECT_EQ(tables.chnWeight[2], 0.5f);
    p->close();
    EXPECT_EQ(tables.chnWeight[2], 0.5f);
}

TEST_F(Windows, FahrenheitAndBackAtGainTwo) {
    // In this test 18 is the table's value for degrees Celsius and 19 the one for Fahrenheit.
    // Index 6 is channel 7 of device 1, which the engine addresses as (1, 7).
    tables.chnUnit[6] = 18;
    tables.chnGain[6] = 2.0f;
    bus.available = {3};
    settings.write(keys::kSettings, keys::comPortKey(1), QStringLiteral("3"));
    open();
    device1Reads();
    const double celsius = *engine.shownValue(1, 7);  // 25 degrees at gain 2
    EXPECT_DOUBLE_EQ(celsius, 50.0);

    frmPropertyPage* p = page();
    EXPECT_EQ(p->USBUnit(6)->count(), 2);
    p->chooseUnit(6, kDegF);
    // A shown value is (raw - offset) * gain. For Fahrenheit the gain becomes 2 * 1.8 = 3.6, and
    // the 32 degrees are expressed through the offset: 32 / 3.6 = 8.888..., cut to three decimals
    // and subtracted from the old offset of 0.
    EXPECT_EQ(p->USBOff(6)->text(), QStringLiteral("-8.888"));
    EXPECT_EQ(p->USBGain(6)->text(), QStringLiteral("3.6"));
    EXPECT_EQ(tables.chnUnit[6], 19.0f);
    // The cut offset leaves a small error: (25 + 8.888) * 3.6 = 121.9968 against the exact 122.
    // The difference of 0.0032 is what the tolerance allows for.
    EXPECT_NEAR(*engine.shownValue(1, 7), celsius * 1.8 + 32, 0.004);

    p->chooseUnit(6, kDegC);
    EXPECT_EQ(p->USBOff(6)->text(), QStringLiteral("0"));
    EXPECT_EQ(p->USBGain(6)->text(), QStringLiteral("2"));
    EXPECT_EQ(tables.chnUnit[6], 18.0f);
    // The way back must restore offset 0 and gain 2 exactly, without the error of the cut offset,
    // hence the much narrower tolerance.
    EXPECT_NEAR(*engine.shownValue(1, 7), celsius, 1e-9);

    // Gain 1 as the unit list has always done it.
    type(p->USBGain(6), QStringLiteral("1"));
    p->chooseUnit(6, kDegF);
    // Same rule at gain 1: 32 / 1.8 = 17.777..., cut and not rounded, which would give 17.778.
    EXPECT_EQ(p->USBOff(6)->text(), QStringLiteral("-17.777"));
    EXPECT_EQ(p->USBGain(6)->text(), QStringLiteral("1.8"));
    p->chooseUnit(6, kDegF);  // already Fahrenheit: nothing moves
    EXPECT_EQ(p->USBOff(6)->text(), QStringLiteral("-17.777"));
}

TEST_F(Windows, OpeningTheDialogShowsTheCalibrationInMemory) {
    tables.chnGain[0] = 3.0f;
    open();                    // the default file holds gain 3
    tables.chnGain[0] = 7.0f;  // calibrated by a client, not saved
    frmPropertyPage* p = page();
    EXPECT_EQ(p->USBGain(0)->text(), QStringLiteral("7"));
    EXPECT_EQ(tables.chnGain[0], 7.0f);
    p->close();
    // Opened again, the dialog still shows the tables.
    tables.chnGain[0] = 8.0f;
    EXPECT_EQ(page()->USBGain(0)->text(), QStringLiteral("8"));
}

TEST_F(Windows, ClosingTakesTheFieldsWritesTheFileAndInformsEveryClient) {
    tables.chnUnit[0] = 4;
    open();
    Client a(QStringLiteral("A"), port());
    Client b(QStringLiteral("B"), port());
    ASSERT_TRUE(a.waitRegistered());
    ASSERT_TRUE(b.waitRegistered());
    // Waits until the unit lists sent on registration are in; A, which was there first, gets one
    // more than B. Messages still on their way could otherwise arrive after the lists are cleared
    // below.
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return a.count("InstalledUnits:") >= 2 && b.count("InstalledUnits:") >= 1; }));
    frmPropertyPage* p = page();
    type(p->USBN(0), QStringLiteral("glucose"));
    // A name that is not a known unit is stored as 0 on closing, replacing the 4 that the channel
    // had before.
    p->USBUnit(0)->setCurrentText(QStringLiteral("no such unit"));
    p->USBUnit(1)->setCurrentText(QStringLiteral("pA"));
    // Emptied directly before the close, so the counts below cover just what closing the dialog
    // sends.
    a.messages.clear();
    b.messages.clear();
    QSignalSpy closed(p, &frmPropertyPage::closed);
    p->close();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(tables.chnName[0], QStringLiteral("glucose"));
    EXPECT_EQ(tables.chnUnit[0], 0.0f);
    EXPECT_EQ(tables.chnUnit[1], 17.0f);
    // Read into a fresh set of tables and compared as a whole, so a value lost in writing shows up
    // even on channels that this test does not touch.
    ChannelTables back;
    ASSERT_TRUE(ReadSettingsFile(server.paths().defaultSettingsFile(), 0, back,
                                 shell::DecimalChars::point())
                    .opened);
    EXPECT_TRUE(back == tables);
    for (Client* c : {&a, &b}) {
        // Closing sends four of these messages to every client, and both clients must get the full
        // set, not just one that asked for something.
        ASSERT_TRUE(testsupport::waitFor([&] { return c->count("ChnInfo:") == 4; }));
        EXPECT_TRUE(
            payloadOf(c->withKey("ChnInfo:").at(0)).contains(QStringLiteral("glucose,,0,1")));
    }
}

TEST_F(Windows, SaveSettingsAsAsksBeforeReplacingAFile) {
    open();
    const QString existing = QDir(dir.path()).filePath(QStringLiteral("lab.def"));
    ChannelTables other;
    other.chnGain[0] = 9.0f;
    ASSERT_TRUE(WriteSettingsFile(existing, other).ok);
    tables.chnGain[0] = 4.0f;
    frmPropertyPage* p = page();
    // Reads the file into new tables each time, so the result comes from the disk and not from the
    // tables the dialog works on.
    const auto gainIn = [](const QString& file) {
        ChannelTables t;
        ReadSettingsFile(file, 0, t, shell::DecimalChars::point());
        return t.chnGain[0];
    };

    // Cancel asks for another name; no name ends it.
    scripted.answerFile(existing);
    // The answers are used up in the order of the questions: the existing name, Cancel at the
    // replace question, then no name. The last recorded question is therefore a file question, and
    // the file still holds gain 9.
    scripted.answer(platform::Answer::Cancel);
    scripted.answerFile(QString());
    p->mnuSaveSettings();
    ASSERT_EQ(scripted.messageTexts(),
              QStringList{QStringLiteral("Replace file - ") + QDir::toNativeSeparators(existing) +
                          QStringLiteral("?")});
    EXPECT_EQ(scripted.asked().back().kind, platform::ScriptedDialogs::Asked::File);
    EXPECT_EQ(gainIn(existing), 9.0f);

    scripted.answerFile(existing);
    scripted.answer(platform::Answer::Ok);
    p->mnuSaveSettings();
    EXPECT_EQ(gainIn(existing), 4.0f);
    // The folder holds nothing but the one file after replacing it, so no temporary or backup file
    // may stay behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("lab.def")});

    // The folder in this path does not exist, so the file cannot be opened for writing and an
    // error message appears in place of a saved file.
    scripted.answerFile(QDir(dir.path()).filePath(QStringLiteral("no/such/folder.def")));
    scripted.answer(platform::Answer::Ok);
    p->mnuSaveSettings();
    EXPECT_EQ(scripted.messageTexts().last(), QStringLiteral("Error trying to access file"));

    const QString fresh = QDir(dir.path()).filePath(QStringLiteral("fresh.def"));
    // No message answer is queued here: a new name must be saved without the replace question. If
    // the question came up all the same, the check on unanswered questions at the end would fail.
    scripted.answerFile(fresh);
    p->mnuSaveSettings();
    EXPECT_EQ(gainIn(fresh), 4.0f);
    EXPECT_EQ(scripted.unanswered, 0);
}

TEST_F(Windows, LoadingOneDeviceFillsItsTabOnly) {
    open();
    const QString file = QDir(dir.path()).filePath(QStringLiteral("device.def"));
    ChannelTables other;
    other.chnGain[0] = 5.0f;
    other.chnName[0] = QStringLiteral("from file");
    ASSERT_TRUE(WriteSettingsFile(file, other).ok);
    frmPropertyPage* p = page();
    scripted.answerFile(file);
    p->cmdDEF(1)->click();
    // The button of the second tab takes the first device's values from the file and puts them
    // into the second device's channels, so index 0 of the file lands at 8. Index 0 in memory
    // keeps its gain of 1.
    EXPECT_EQ(tables.chnGain[8], 5.0f);
    EXPECT_EQ(tables.chnGain[0], 1.0f);
    EXPECT_EQ(p->USBGain(8)->text(), QStringLiteral("5"));
    EXPECT_EQ(p->USBN(8)->text(), QStringLiteral("from file"));
    EXPECT_EQ(p->cmdDEF(1)->toolTip(),
              QStringLiteral("Last DEF file loaded: ") + QDir::toNativeSeparators(file));

    scripted.answerFile(file);
    // Loading through the menu fills the tables from their start, so now the first device gets the
    // gain of 5 that the button had left alone.
    p->mnuLoadSettings();
    EXPECT_EQ(tables.chnGain[0], 5.0f);
    EXPECT_EQ(p->USBGain(0)->text(), QStringLiteral("5"));
}

TEST_F(Windows, AClientOpensTheDialog) {
    open();
    Client a(QStringLiteral("A"), port());
    ASSERT_TRUE(a.waitRegistered());
    // The dialog opens in the server's window, not at the client, and only once the message has
    // travelled through the socket, hence the wait below.
    a.send(wire::showPropPageMessage(QLatin1Char('1')));
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return window->propertyPage() && window->propertyPage()->isVisible(); }));
}
