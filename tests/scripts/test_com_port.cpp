#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>

#include "platform/pty.h"
#include "tests/scripts/action_fakes.h"
#include "tests/support/test_support.h"

using namespace scripts;

TEST(ComPort, HexStringsBecomeBytesPairByPair) {
    const struct {
        const char* hex;
        QByteArray bytes;
    } cases[] = {
        {"414243", "ABC"}, {"41424", "AB"},  // an odd last character is ignored
        {"0d0A", "\r\n"},  {"4G41", "A"},    // a pair that is no hexadecimal number adds nothing
        {"41 42", "A"},                      // no separators: " 4" and "2" are no pairs
        {"", ""},          {"00ff", QByteArray("\x00\xff", 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(ComPortActions::hexBytes(c.hex), c.bytes);
    }
}

TEST(ComPort, PumpTextsByActionAndValue) {
    const shell::DecimalChars point = shell::DecimalChars::point();
    const struct {
        const char* action;
        const char* value;
        std::optional<QByteArray> text;
    } cases[] = {
        {"Syringe Volume", "10", QByteArray("MMD0.46\r\n")},
        {"Syringe Volume", "25", QByteArray("MMD0.729\r\n")},
        {"Syringe Volume", "50", QByteArray("MMD1.031\r\n")},
        {"Syringe Volume", "100", QByteArray("MMD1.46\r\n")},
        {"Syringe Volume", "250", QByteArray("MMD2.30\r\n")},
        {"Syringe Volume", "30", std::nullopt},
        {"Start Dispense", "", QByteArray("RUN\r\n")},
        {"Start Withdraw", "", QByteArray("REV\r\n")},
        {"Set dispense rate", "12.5", QByteArray("ULH12.5\r\n")},
        {"Set dispense rate", "fast", std::nullopt},
        {"Stop", "", QByteArray("STP\r\n")},
        {"Start", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " " + c.value);
        EXPECT_EQ(ComPortActions::pumpText(c.action, c.value, point), c.text);
    }
    // The rate is written with the locale's decimal character.
    EXPECT_EQ(ComPortActions::pumpText("Set dispense rate", "12,5", shell::DecimalChars::comma()),
              QByteArray("ULH12,5\r\n"));
}

TEST(ComPort, LineSettingsAreFourFields) {
    const struct {
        const char* text;
        bool ok;
    } cases[] = {{"9600,n,8,1", true},   {"19200,E,7,2", true},
                 {"4800,o,5,1.5", true}, {" 9600 , n , 8 , 1", true},
                 {"9600,x,8,1", false},  {"9600,n,9,1", false},
                 {"9600,n,8,3", false},  {"fast,n,8,1", false},
                 {"9600,n,8", false},    {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ScriptComPort::parseSettings(c.text).has_value(), c.ok);
    }
}

namespace {

// COM1 and COM2 are pseudo-terminals whose other side the test reads.
class ComPortLines : public ::testing::Test {
protected:
    void SetUp() override {
        for (int n = 1; n <= 2; ++n) {
            ASSERT_TRUE(pty[n].open());
            ASSERT_TRUE(QFile::link(pty[n].slavePath(),
                                    QDir(r.ports.path()).filePath(QStringLiteral("COM%1").arg(n))));
        }
    }
    // What arrived on COM n once `size` bytes are there (or the limit passed).
    QByteArray received(int n, int size) {
        testsupport::waitFor(
            [&] {
                got[n] += pty[n].readAvailable();
                return got[n].size() >= size;
            },
            5000);
        // Anything more that is on its way.
        QCoreApplication::processEvents();
        got[n] += pty[n].readAvailable();
        return got[n];
    }
    ScriptComPort& port() { return r.actions.port(); }

    actionfakes::ActionsRunner r;
    platform::PseudoTerminal pty[3];
    QByteArray got[3];
};

}  // namespace

TEST_F(ComPortLines, TextsGoOutAsTypedNeverEvaluated) {
    r.setRows({{"COM-Port", "Send String", "1", "1E05"},
               {"COM-Port", "Send String+CRLF", "1", "A+1"},
               {"COM-Port", "Send Hex String", "1", "41424"},
               {"COM-Port", "Send String", "1", "µ°"}});
    // Each of these values would read as a formula.
    ASSERT_FALSE(r.model.evaluate("1E05").isEmpty());
    r.model.setScriptVar(0, "2");
    for (int row = 1; row <= 4; ++row) r.runner.executeNow(row);
    EXPECT_EQ(received(1, 13), QByteArray("1E05A+1\r\nAB\xb5\xb0"));
    EXPECT_TRUE(port().PortOpen());
    EXPECT_EQ(port().CommPort(), 1);
}

TEST_F(ComPortLines, SendingToAnotherPortClosesTheOpenOneAndKeepsTheSettings) {
    r.setRows({{"COM-Port", "Set Port Settings", "1", "9600,e,7,2"},
               {"COM-Port", "Send String", "2", "to two"},
               {"COM-Port", "Send String", "x", "still two"}});
    r.runner.executeNow(1);
    EXPECT_TRUE(port().PortOpen());
    r.runner.executeNow(2);
    EXPECT_EQ(port().CommPort(), 2);
    EXPECT_TRUE(port().PortOpen());
    EXPECT_EQ(port().Settings(), "9600,e,7,2");
    // A port number that is no number keeps the port.
    r.runner.executeNow(3);
    EXPECT_EQ(received(2, 15), QByteArray("to twostill two"));
    EXPECT_EQ(received(1, 0), QByteArray());
}

TEST_F(ComPortLines, PortSettingsReopenThePortAndRefusedOnesLeaveTheFormer) {
    r.setRows({{"COM-Port", "Show Port Settings"},
               {"COM-Port", "Set Port Settings", "1", "9600,n,8,1"},
               {"COM-Port", "Set Port Settings", "1", "9600,q,8,1"},
               {"COM-Port", "Close Port"}});
    r.runner.executeNow(1);
    ASSERT_EQ(r.window.shown.size(), 1u);
    EXPECT_EQ(r.window.shown[0].caption, "COM Port Information");
    EXPECT_EQ(r.window.shown[0].text, "COM1\r\nPort open: False\r\n19200,n,8,1");
    EXPECT_FALSE(r.window.shown[0].cancel);
    EXPECT_TRUE(r.window.shown[0].beeping);

    r.runner.executeNow(2);
    EXPECT_TRUE(port().PortOpen());
    EXPECT_EQ(port().Settings(), "9600,n,8,1");
    r.runner.executeNow(3);
    EXPECT_TRUE(port().PortOpen());
    EXPECT_EQ(port().Settings(), "9600,n,8,1");
    r.runner.executeNow(4);
    EXPECT_FALSE(port().PortOpen());

    // A port that is not there stays closed; the script goes on.
    r.setRows({{"COM-Port", "Send String", "7", "lost"}, {"Mark", "after"}});
    r.start();
    r.run();
    EXPECT_FALSE(port().PortOpen());
    EXPECT_EQ(r.marks.actions(), QStringList{"after"});

    // The hardware search's reload: closed, port 1, the settings of a fresh load.
    r.runner.executeNow(1);  // (Send String to 7 again: stays closed)
    port().setCommPort(2);
    port().reset();
    EXPECT_EQ(port().CommPort(), 1);
    EXPECT_EQ(port().Settings(), "19200,n,8,1");
}

TEST_F(ComPortLines, ThePumpSendsItsFirstCommandThreeTimesAndHoldsTheRunMeanwhile) {
    ComPortActions& pump = r.actions.comPort();
    r.setRows({{"COM-Port", "Set Port Settings", "1", "9600,n,8,1"},
               {"Syringe Pump", "Start Dispense"},
               {"Mark", "dispensing"},
               {"Syringe Pump", "Stop"},
               {"Mark", "stopped"},
               {"Syringe Pump", "Syringe Volume", "30"}});
    r.start();
    r.run();
    // The first cycle has started; the run waits for the third.
    EXPECT_TRUE(r.marks.seen.empty());
    EXPECT_FALSE(r.timer.active);
    EXPECT_EQ(pump.PumpSends(), 1);
    ASSERT_TRUE(testsupport::waitFor([&] { return r.timer.active; }, 5000));
    EXPECT_EQ(pump.PumpSends(), 3);
    // The third text is still going out when the run goes on; "Stop" waits for it.
    r.run();
    EXPECT_EQ(r.marks.actions(), QStringList{"dispensing"});
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            r.run();
            return r.marks.seen.size() == 2 && !pump.pumpBusy() && !r.timer.active;
        },
        5000));
    EXPECT_EQ(pump.PumpSends(), 5);
    const QByteArray expected = "\rRUN\r\n\rRUN\r\n\rRUN\r\n\rSTP\r\n\r";
    EXPECT_EQ(received(1, expected.size()), expected);
    EXPECT_EQ(r.view.info, "Script completed ");
}

// A pump row and a COM-Port row to another port right after it: the second
// waits until the pump's text has gone out, so each port gets its own bytes
// whole and in order; a pump row on the new port and a row back to the first
// port follow the same way.
TEST_F(ComPortLines, APumpTextAndASendToAnotherPortRightAfterItStayWholeOnTheirPorts) {
    ComPortActions& pump = r.actions.comPort();
    r.setRows({{"COM-Port", "Set Port Settings", "1", "9600,n,8,1"},
               {"Syringe Pump", "Syringe Volume", "50"},
               {"COM-Port", "Send String+CRLF", "2", "P6"},
               {"Syringe Pump", "Start Dispense"},
               {"COM-Port", "Send String", "1", "after"},
               {"Mark", "done"}});
    r.start();
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            r.run();
            return r.marks.seen.size() == 1 && !pump.pumpBusy() && !r.timer.active;
        },
        10000));
    EXPECT_EQ(pump.PumpSends(), 4);
    const QByteArray one = "\rMMD1.031\r\n\rMMD1.031\r\n\rMMD1.031\r\nafter";
    const QByteArray two = "P6\r\n\rRUN\r\n";
    EXPECT_EQ(received(1, one.size()), one);
    EXPECT_EQ(received(2, two.size()), two);
    EXPECT_EQ(port().CommPort(), 1);
    EXPECT_EQ(r.view.info, "Script completed ");

    // "Execute now !" of a COM-Port row while a pump text goes out: the row's
    // text follows the pump's, on the same port, without a hold.
    got[1].clear();
    r.setRows({{"Syringe Pump", "Stop"}, {"COM-Port", "Send String", "1", "x"}});
    r.runner.executeNow(1);
    ASSERT_TRUE(pump.pumpBusy());
    r.runner.executeNow(2);
    EXPECT_FALSE(r.timer.active);
    const QByteArray stop = "\rSTP\r\nx";
    EXPECT_EQ(received(1, stop.size()), stop);
    EXPECT_FALSE(pump.pumpBusy());
}

TEST_F(ComPortLines, PumpTextsToAClosedPortAreLostAndTheBufferStillEmpties) {
    ComPortActions& pump = r.actions.comPort();
    r.step({"Syringe Pump", "Set dispense rate", "12.5"});
    EXPECT_TRUE(pump.pumpBusy());
    ASSERT_TRUE(testsupport::waitFor([&] { return !pump.pumpBusy(); }, 5000));
    EXPECT_EQ(pump.PumpSends(), 3);
    port().setPortOpen(true);
    r.runner.executeNow(1);
    EXPECT_EQ(received(1, 10), QByteArray("\rULH12.5\r\n"));
}

TEST_F(ComPortLines, StopScriptDuringAPumpHoldLeavesTheRunStopped) {
    ComPortActions& pump = r.actions.comPort();
    r.setRows({{"Syringe Pump", "Start Dispense"}, {"Mark", "after"}});
    r.start();
    r.run();
    ASSERT_TRUE(pump.pumpBusy());
    ASSERT_FALSE(r.timer.active);
    // What the editor's "StopScript" does.
    r.runner.setRunning(false);
    r.runner.stopTimer();
    r.model.resetCounters();
    ASSERT_TRUE(testsupport::waitFor([&] { return !pump.pumpBusy(); }, 5000));
    EXPECT_EQ(pump.PumpSends(), 3);
    EXPECT_FALSE(r.timer.active);
    EXPECT_TRUE(r.marks.seen.empty());
}
