/*
 * Checks when the program falls back to Qt's offscreen platform and how it names the operating
 * system. The choice is tested first as a function of three plain strings, then through the real
 * process environment, which the second function reads and may change. Environment variables are
 * shared by the whole test process, so the second test changes them through a guard object that
 * puts the old values back when the test ends.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <optional>
#include <utility>
#include <vector>

#include "platform/host_system.h"

namespace {

TEST(HostSystem, OffscreenOnlyWithoutAnyDisplayOrChosenPlatform) {
    struct Case {
        const char* name;
        const char* display;
        const char* wayland;
        const char* platform;
        bool offscreen;
    } cases[] = {
        {"nothing set", "", "", "", true},
        {"X display", ":0", "", "", false},
        {"Wayland display", "", "wayland-0", "", false},
        {"platform chosen", "", "", "xcb", false},
        {"offscreen chosen already", "", "", "offscreen", false},
        {"everything set", ":1", "wayland-1", "wayland", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::offscreenWanted(QString::fromLatin1(c.display),
                                            QString::fromLatin1(c.wayland),
                                            QString::fromLatin1(c.platform)),
                  c.offscreen);
    }
}

// Sets or unsets variables for one test and puts the old values back.
class ScopedEnvironment {
public:
    void set(const char* name, const char* value) {
        remember(name);
        if (value) {
            qputenv(name, value);
        } else {
            qunsetenv(name);
        }
    }
    ~ScopedEnvironment() {
        for (const auto& [name, value] : m_old) {
            if (value) {
                qputenv(name.constData(), *value);
            } else {
                qunsetenv(name.constData());
            }
        }
    }

private:
    void remember(const char* name) {
        // The first call for a name keeps its value and later calls add nothing. DISPLAY is set
        // three times below, and its second value, ":0", must not be taken for the original.
        for (const auto& old : m_old)
            if (old.first == name) return;
        // qgetenv gives an empty array for an unset variable and for an empty one, so nullopt
        // marks the unset case and the destructor can unset it again.
        m_old.emplace_back(QByteArray(name), qEnvironmentVariableIsSet(name)
                                                 ? std::optional<QByteArray>(qgetenv(name))
                                                 : std::nullopt);
    }
    std::vector<std::pair<QByteArray, std::optional<QByteArray>>> m_old;
};

TEST(HostSystem, WithoutADisplayTheProcessTakesTheOffscreenPlatform) {
    ScopedEnvironment env;
    env.set("DISPLAY", nullptr);
    env.set("WAYLAND_DISPLAY", nullptr);
    env.set("QT_QPA_PLATFORM", nullptr);
    EXPECT_TRUE(platform::takeOffscreenWithoutDisplay());
    EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), "offscreen");

    // A display, or a platform of the user's choice, is left alone.
    env.set("QT_QPA_PLATFORM", nullptr);
    // The platform was unset just above, because the "offscreen" left by the first call would
    // itself count as a chosen platform.
    env.set("DISPLAY", ":0");
    EXPECT_FALSE(platform::takeOffscreenWithoutDisplay());
    EXPECT_FALSE(qEnvironmentVariableIsSet("QT_QPA_PLATFORM"));
    env.set("DISPLAY", nullptr);
    env.set("QT_QPA_PLATFORM", "minimal");
    EXPECT_FALSE(platform::takeOffscreenWithoutDisplay());
    EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), "minimal");
}

#ifdef Q_OS_LINUX
TEST(HostSystem, NamesTheSystemItRunsOn) { EXPECT_EQ(platform::operatingSystemName(), "Linux"); }
#endif

}  // namespace
