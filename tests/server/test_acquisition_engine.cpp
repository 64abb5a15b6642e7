#include <gtest/gtest.h>

#include <QSignalSpy>

#include "server/acquisition_engine.h"
#include "server/settings_keys.h"
#include "shell/settings_store.h"
#include "tests/server/server_fakes.h"
#include "tests/support/test_support.h"

using namespace server;
using servertest::type4;

namespace {

class Engine : public ::testing::Test {
protected:
    testsupport::ScopedConfigHome home;
    shell::SettingsStore settings{shell::SettingsStore::userFilePath(keys::kApplication)};
    ChannelTables tables;
    servertest::FakeClock clock;
    servertest::FakeBus bus;
    AcquisitionEngine engine{tables, settings, clock, servertest::fakePorts(bus),
                             shell::DecimalChars::point()};

    QString saved(int device) {
        return settings.read(keys::kSettings, keys::comPortKey(device), QStringLiteral("none"));
    }
    void scan() {
        QSignalSpy done(&engine, &AcquisitionEngine::scanFinished);
        engine.ScanComPorts();
        ASSERT_TRUE(testsupport::waitFor([&] { return done.count() == 1; }, 10000));
    }
    // Device 1 on COM3, open and waiting.
    void openDevice1() {
        bus.available = {3};
        engine.chooseComPort(1, QStringLiteral("3"));
        ASSERT_EQ(engine.device(1).mark, PortMark::Yellow);
    }
};

const int kWords[6] = {1234, 0x8000, 0x8001, 0xFFFF, 0, 500};

}  // namespace

TEST_F(Engine, ScanListsThePortsAndRestoresEachDevice) {
    bus.available = {3, 5};
    settings.write(keys::kSettings, keys::comPortKey(1), QStringLiteral("3"));
    settings.write(keys::kSettings, keys::comPortKey(2), QStringLiteral("X"));
    settings.write(keys::kSettings, keys::comPortKey(3), QStringLiteral("7"));
    QSignalSpy progress(&engine, &AcquisitionEngine::scanProgress);
    scan();
    EXPECT_EQ(progress.count(), 127);
    EXPECT_EQ(progress.first().at(0).toString(), QStringLiteral("scanning COM1"));
    EXPECT_EQ(progress.last().at(0).toString(), QStringLiteral("scanning COM127"));
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(engine.device(n).portList, (QStringList{"X", "3", "5"}));
    }
    EXPECT_EQ(engine.device(1).portChoice, QStringLiteral("3"));
    EXPECT_EQ(engine.device(1).mark, PortMark::Yellow);
    EXPECT_EQ(engine.device(2).portChoice, QStringLiteral("X"));
    EXPECT_EQ(engine.device(2).mark, PortMark::Red);
    EXPECT_EQ(saved(2), QStringLiteral("X"));
    // A saved port that is gone is shown as "X" but stays saved.
    EXPECT_EQ(engine.device(3).portChoice, QStringLiteral("X"));
    EXPECT_EQ(saved(3), QStringLiteral("7"));
    EXPECT_EQ(saved(4), QStringLiteral("none"));
}

TEST_F(Engine, PortChoiceSavesOnlyAPortThatOpened) {
    bus.available = {4};
    engine.chooseComPort(2, QStringLiteral("9"));
    EXPECT_EQ(engine.device(2).mark, PortMark::Red);
    EXPECT_EQ(saved(2), QStringLiteral("none"));
    engine.chooseComPort(2, QStringLiteral("4"));
    EXPECT_EQ(engine.device(2).mark, PortMark::Yellow);
    EXPECT_EQ(saved(2), QStringLiteral("4"));
    engine.chooseComPort(2, QStringLiteral("X"));
    EXPECT_EQ(engine.device(2).mark, PortMark::Red);
    EXPECT_EQ(saved(2), QStringLiteral("X"));
}

TEST_F(Engine, FramesTurnTheMarkGreenAndShowCalibratedValues) {
    openDevice1();
    tables.chnUnit[0] = -1;       // nA
    tables.chnGain[1] = 0.01f;    // four places
    tables.chnGain[2] = 1000.0f;  // no places
    tables.chnSubtract[5] = 1;    // channel 6 minus channel 1
    tables.chnWeight[5] = 0.5f;
    tables.chnUnit[6] = 18;  // °C
    QSignalSpy changed(&engine, &AcquisitionEngine::deviceChanged);
    bus.incoming[3] = type4(kWords, 0x0190, 1001);
    engine.tick();
    const DeviceState& d = engine.device(1);
    EXPECT_EQ(d.mark, PortMark::Green);
    EXPECT_EQ(d.labels[1], QStringLiteral("12.34 nA"));
    EXPECT_EQ(d.labels[2], QStringLiteral("3.2768 "));
    EXPECT_EQ(d.labels[3], QStringLiteral("-327670 "));
    EXPECT_EQ(d.labels[4], QStringLiteral("-0.01 "));
    EXPECT_EQ(d.labels[6], QStringLiteral("-1.17 "));  // 5.00 - 0.5 * 12.34
    EXPECT_EQ(d.labels[7], QStringLiteral("25.00 \u00B0C"));
    EXPECT_EQ(d.labels[8], QStringLiteral("ID=1001"));
    EXPECT_EQ(d.bar, 25);
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(changed.last().at(0).toInt(), 1);
}

TEST_F(Engine, LabelsUseTheLocalesDecimalCharacter) {
    engine.setDecimalChars(shell::DecimalChars::comma());
    openDevice1();
    bus.incoming[3] = type4(kWords, 0x0190, 1);
    engine.tick();
    EXPECT_EQ(engine.device(1).labels[1], QStringLiteral("12,34 "));
}

TEST_F(Engine, MinimizedWindowKeepsLabelsWhileFramesAreSummed) {
    openDevice1();
    bus.incoming[3] = type4(kWords, 0x0190, 1);
    engine.tick();
    engine.setDisplayActive(false);
    const int other[6] = {1, 2, 3, 4, 5, 6};
    engine.AnalogIn(QStringLiteral("A"), QStringLiteral("0\t1"));
    QSignalSpy lines(&engine, &AcquisitionEngine::dataLine);
    bus.incoming[3] = type4(other, 0x0190, 1);
    engine.tick();
    EXPECT_EQ(engine.device(1).labels[1], QStringLiteral("12.34 "));
    EXPECT_EQ(engine.device(1).readings.chnRaw[1], 0.01);
    ASSERT_EQ(lines.count(), 1);
    EXPECT_EQ(lines.at(0).at(0).toString(), QStringLiteral("A"));
    EXPECT_TRUE(lines.at(0).at(1).toString().startsWith(QStringLiteral("data:           ")));
}

// An unknown type or a wrong length is logged and keeps the device's mark
// green, but is no sample: it would only repeat the last values.
TEST_F(Engine, UninterpretableFramesAreLoggedButAreNoSamples) {
    openDevice1();
    QSignalSpy log(&engine, &AcquisitionEngine::deviceLog);
    engine.AnalogIn(QStringLiteral("A"), QStringLiteral("0\t1"));
    QSignalSpy lines(&engine, &AcquisitionEngine::dataLine);
    bus.incoming[3] = QByteArray::fromHex("680303680507000C16");
    engine.tick();
    ASSERT_EQ(log.count(), 2);
    EXPECT_EQ(log.at(0).at(1).toString(), QStringLiteral("5 3"));
    EXPECT_EQ(log.at(1).at(1).toString(), QStringLiteral("PUZZLED: 68 3 3 68 5 7 0 C 16 "));
    // A periodic request of 0 ms is answered in every pass that saw a sample.
    EXPECT_EQ(lines.count(), 0);
    EXPECT_EQ(engine.device(1).mark, PortMark::Green);

    // Known messages count, whatever they change.
    bus.incoming[3] = type4(kWords, 0x0190, 1) +
                      QByteArray::fromHex("680909680907000000000000001016") +
                      QByteArray::fromHex("6802026805070C16");
    engine.tick();
    ASSERT_EQ(lines.count(), 1);
    // Channel 8 of device 1: the number of samples in the line.
    EXPECT_EQ(lines.at(0).at(1).toString().mid(16).split('\t').value(8), QStringLiteral("2"));
}

TEST_F(Engine, SilentDeviceIsClosedThenReopened) {
    openDevice1();
    engine.deviceTimeout(1);
    EXPECT_EQ(engine.device(1).mark, PortMark::Yellow);
    bus.incoming[3] = type4(kWords, 0x0190, 1);
    engine.tick();  // closed: nothing read
    EXPECT_EQ(engine.device(1).mark, PortMark::Yellow);
    engine.deviceTimeout(1);  // the port choice again
    EXPECT_EQ(engine.device(1).mark, PortMark::Yellow);
    engine.tick();
    EXPECT_EQ(engine.device(1).mark, PortMark::Green);

    // Unplugged for good: red until the port comes back.
    bus.available.clear();
    engine.deviceTimeout(1);
    engine.deviceTimeout(1);
    EXPECT_EQ(engine.device(1).mark, PortMark::Red);
    EXPECT_EQ(saved(1), QStringLiteral("3"));
}

TEST_F(Engine, TheDeviceTimerDrivesTheTimeOut) {
    engine.setDeviceTimeoutMs(20);
    openDevice1();
    ASSERT_TRUE(testsupport::waitFor([&] { return bus.opens >= 3; }, 5000));
}

TEST_F(Engine, AFailedPortIsChosenAgainAndItsBufferEmptied) {
    openDevice1();
    bus.incoming[3] = QByteArray::fromHex("68131368");
    engine.tick();
    ASSERT_EQ(engine.device(1).frames.rxBuffer().size(), 4);
    bus.failed = {3};
    const int opens = bus.opens;
    engine.tick();
    EXPECT_EQ(bus.opens, opens + 1);
    EXPECT_TRUE(engine.device(1).frames.rxBuffer().isEmpty());
}

// A server started during a recording: the client's request comes while the
// ports are scanned and falls due before the device's first frame. No line
// goes out until the device's values are there; the first holds them.
TEST_F(Engine, NoLineGoesOutBeforeTheRestoredDeviceSentItsValues) {
    bus.available = {3};
    settings.write(keys::kSettings, keys::comPortKey(1), QStringLiteral("3"));
    QSignalSpy lines(&engine, &AcquisitionEngine::dataLine);
    QSignalSpy done(&engine, &AcquisitionEngine::scanFinished);
    engine.ScanComPorts();
    ASSERT_EQ(engine.AnalogIn(QStringLiteral("A"), QStringLiteral("1000\t1")),
              RequestTable::AnalogInResult::Started);
    clock.advance(1.0);
    engine.tick();
    EXPECT_EQ(lines.count(), 0) << "answered during the scan";
    ASSERT_TRUE(testsupport::waitFor([&] { return done.count() == 1; }, 10000));
    ASSERT_EQ(engine.device(1).mark, PortMark::Yellow);

    clock.advance(1.0);
    engine.tick();
    EXPECT_EQ(lines.count(), 0) << "answered before the device's first frame";

    bus.incoming[3] = type4(kWords, 0x0190, 1);
    engine.tick();
    clock.advance(1.0);
    engine.tick();
    ASSERT_EQ(lines.count(), 1);
    const QStringList fields = lines.at(0).at(1).toString().mid(16).split('\t');
    EXPECT_EQ(fields.value(1), QStringLiteral("12.34"));
    EXPECT_EQ(fields.value(65), QStringLiteral("1"));
}

// A device whose port does not open when chosen (taken by another program a
// moment, or not there yet) is still meant to be read: no line carries zeros
// for it before its time-out, when the server answers as one without it.
TEST_F(Engine, APortThatDoesNotOpenHoldsTheLinesUntilItsTimeOut) {
    openDevice1();
    engine.chooseComPort(2, QStringLiteral("4"));  // not available
    ASSERT_EQ(engine.device(2).mark, PortMark::Red);
    QSignalSpy lines(&engine, &AcquisitionEngine::dataLine);
    engine.AnalogIn(QStringLiteral("A"), QStringLiteral("1000\t1"));
    bus.incoming[3] = type4(kWords, 0x0190, 1);
    engine.tick();
    clock.advance(1.0);
    engine.tick();
    EXPECT_EQ(lines.count(), 0) << "a line with zeros for device 2";
    engine.deviceTimeout(2);
    clock.advance(1.0);
    engine.tick();
    EXPECT_EQ(lines.count(), 1);
}

// A device that stays silent holds the lines for its time-out only: from
// then on the server answers as one without that device, also after the
// time-out has opened its port again.
TEST_F(Engine, ASilentDeviceHoldsTheLinesNoLongerThanItsTimeOut) {
    openDevice1();
    QSignalSpy lines(&engine, &AcquisitionEngine::dataLine);
    engine.AnalogIn(QStringLiteral("A"), QStringLiteral("1000\t1"));
    clock.advance(1.0);
    engine.tick();
    EXPECT_EQ(lines.count(), 0);
    engine.deviceTimeout(1);  // closed
    clock.advance(1.0);
    engine.tick();
    EXPECT_EQ(lines.count(), 1);
    engine.deviceTimeout(1);  // open again
    ASSERT_EQ(engine.device(1).mark, PortMark::Yellow);
    clock.advance(1.0);
    engine.tick();
    EXPECT_EQ(lines.count(), 2);
}

TEST_F(Engine, MeanFrameIntervalAfterTwentyFrames) {
    openDevice1();
    for (int i = 0; i < 22; ++i) {
        bus.incoming[3] = type4(kWords, 0x0190, 1);
        engine.tick();
        clock.advance(0.25);
    }
    EXPECT_EQ(engine.device(1).barToolTip, QStringLiteral("Interval: 0.25s"));
}

TEST_F(Engine, FirstFrameOfDeviceOneReleasesTheWait) {
    openDevice1();
    bus.available.insert(4);
    engine.chooseComPort(2, QStringLiteral("4"));
    QSignalSpy resumed(&engine, &AcquisitionEngine::device1Resumed);
    engine.setAwaitingDevice1();
    bus.incoming[4] = type4(kWords, 0x0190, 2);
    engine.tick();
    EXPECT_EQ(resumed.count(), 0);
    bus.incoming[3] = QByteArray::fromHex("680303680700070E16");  // type 7 counts too
    engine.tick();
    EXPECT_EQ(resumed.count(), 1);
    EXPECT_FALSE(engine.awaitingDevice1());

    engine.setAwaitingDevice1();
    engine.releaseAwaitingDevice1();
    EXPECT_EQ(resumed.count(), 2);
}

TEST_F(Engine, ServiceFrameGoesToDeviceOne) {
    EXPECT_FALSE(engine.writeServiceFrame(3, 0, 1, 128));
    openDevice1();
    EXPECT_TRUE(engine.writeServiceFrame(3, 0, 1, 128));
    EXPECT_EQ(bus.written[3].toHex(' '), QByteArray("68 05 05 68 08 03 00 01 80 8c 16"));
}

TEST_F(Engine, TimerTicksAfterStart) {
    openDevice1();
    engine.start();
    bus.incoming[3] = type4(kWords, 0x0190, 1);
    EXPECT_TRUE(
        testsupport::waitFor([&] { return engine.device(1).mark == PortMark::Green; }, 5000));
    engine.stop();
}
