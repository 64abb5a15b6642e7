/*
 * Runs the acquisition engine and the server inside the test process, so a test can talk to them
 * over TCP and also call them directly. Frames go as bytes into the fake bus, a tick of the engine
 * reads them, and the server sends the results to its clients.
 */
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "server/acquisition_engine.h"
#include "server/ryx_server.h"
#include "server/settings_keys.h"
#include "shell/settings_store.h"
#include "tests/server/server_fakes.h"
#include "tests/server_app/server_app_support.h"
#include "tests/support/test_support.h"

namespace serverapptest {

// Device 1's channels 1..6 read 10, 20, ... 60, its temperature 25 degrees.
inline QByteArray device1Frame(int scale = 1) {
    // The words are hundredths: 1000 reads as 10, and with scale 2 channel 1 reads 20. The
    // temperature word does not scale.
    const int words[6] = {1000 * scale, 2000 * scale, 3000 * scale,
                          4000 * scale, 5000 * scale, 6000 * scale};
    return servertest::type4(words, 0x0190, 1001);
}

// The server core on fake serial ports and a hand-moved clock, listening on
// a free loopback port.
class ServerFixture : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse, so what the engine and server
    // refer to outlives them.
    testsupport::ScopedConfigHome home;
    QTemporaryDir dir;
    shell::SettingsStore settings{shell::SettingsStore::userFilePath(server::keys::kApplication)};
    server::ChannelTables tables;
    servertest::FakeClock clock;
    servertest::FakeBus bus;
    server::AcquisitionEngine engine{tables, settings, clock, servertest::fakePorts(bus),
                                     shell::DecimalChars::point()};
    server::RyxServer server{
        tables,
        settings,
        engine,
        clock,
        server::ServerPaths{QDir(dir.path()).filePath(QStringLiteral("program")),
                            QDir(dir.path()).filePath(QStringLiteral("settings"))},
        shell::DecimalChars::point()};

    void SetUp() override {
        QDir(dir.path()).mkpath(QStringLiteral("program"));
        // Port 0 lets the system pick a free port; it must be set before listening starts.
        server.setPortOverride(0);
        server.startListening();
        ASSERT_NE(port(), 0);
    }

    quint16 port() const { return server.tcp().listeningPort(); }

    // Device 1 on COM3 with a frame read.
    void device1Reads(int scale = 1) {
        bus.available.insert(3);
        if (engine.device(1).portChoice != QLatin1String("3")) {
            engine.chooseComPort(1, QStringLiteral("3"));
        }
        bus.incoming[3] += device1Frame(scale);
        engine.tick();
    }
};

}  // namespace serverapptest
