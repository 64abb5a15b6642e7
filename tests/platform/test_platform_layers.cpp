#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/com_port_map.h"
#include "platform/power_control.h"
#include "platform/program_launcher.h"
#include "platform/window_control.h"
#include "tests/support/test_support.h"

namespace {

// A stand-in program in `folder` that writes its arguments, one a line, and
// its process id to `<name>.out`, then runs for `seconds` (0: ends at once).
QString makeRecorder(const QString& folder, const QString& name, int seconds) {
    const QString path = QDir(folder).filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    const QString out = path + QStringLiteral(".out");
    // The lines go to a .tmp file that is renamed at the end, so a reader waiting for the .out
    // file never sees it half written. "exec" lets sleep take over the shell's process id, so the
    // id written by $$ is that of the process that keeps running.
    f.write(QStringLiteral("#!/bin/sh\n"
                           "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1.tmp'\n"
                           "echo $$ >> '%1.tmp'\n"
                           "mv '%1.tmp' '%1'\n"
                           "%2\n")
                .arg(out, seconds > 0 ? QStringLiteral("exec sleep %1").arg(seconds)
                                      : QStringLiteral("exit 0"))
                .toUtf8());
    // Closed before anyone starts it: the text must be flushed, and Linux refuses to execute a
    // file that is still open for writing.
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    return out;
}

// The arguments the stand-in got, and its process id as the last line.
QStringList recorded(const QString& out) {
    // If the file never appears, the open below fails and the list is empty, so callers check its
    // size before they index it.
    testsupport::waitFor([&] { return QFileInfo::exists(out); }, 10000);
    QFile f(out);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    // The text ends in a newline, so split leaves one empty string at the end. Just that one is
    // dropped; an empty argument earlier in the list stays.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// PATH names only `folder` while it lives: no tool of the machine is found.
class ScopedPath {
public:
    explicit ScopedPath(const QString& folder) : m_old(qgetenv("PATH")) {
        qputenv("PATH", folder.toLocal8Bit());
    }
    ~ScopedPath() { qputenv("PATH", m_old); }

private:
    QByteArray m_old;
};

bool processGone(qint64 pid) {
    // Signal 0 is not delivered; kill only reports whether the process can be signalled. The check
    // is repeated because an ending process keeps its id until its parent has reaped it.
    return testsupport::waitFor([pid] { return ::kill(pid_t(pid), 0) != 0; }, 10000);
}

}  // namespace

TEST(ComPortMap, LinksInThePortFolderComeFirstThenTheSerialPorts) {
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::link("/dev/null", QDir(dir.path()).filePath("COM3")));
    // "gone" is never created, so a plain exists() check, which follows links, would miss COM4.
    ASSERT_TRUE(QFile::link(QDir(dir.path()).filePath("gone"), QDir(dir.path()).filePath("COM4")));
    const platform::ComPortMap map(dir.path());
    EXPECT_EQ(map.devicePath(3), QDir(dir.path()).filePath("COM3"));
    // A dangling link still stands for its port.
    EXPECT_EQ(map.devicePath(4), QDir(dir.path()).filePath("COM4"));
    EXPECT_EQ(map.devicePath(1), "/dev/ttyS0");
    // Port numbers count from 1 and ttyS devices from 0, so 127 becomes ttyS126. Both 0 and 128
    // give an empty path.
    EXPECT_EQ(map.devicePath(127), "/dev/ttyS126");
    EXPECT_EQ(map.devicePath(0), "");
    EXPECT_EQ(map.devicePath(128), "");
    // With a null second argument, a port that has no link gets no path, where the map above gave
    // /dev/ttyS0.
    const platform::ComPortMap linksOnly(dir.path(), QString());
    EXPECT_EQ(linksOnly.devicePath(1), "");
}

TEST(ProgramLauncher, AHeldProgramRunsUntilItsHandleGoes) {
    QTemporaryDir dir;
    const QString out = makeRecorder(dir.path(), "holder", 300);
    platform::DetachedProgramLauncher launcher(dir.path());
    EXPECT_TRUE(launcher.available("holder"));
    EXPECT_FALSE(launcher.available("no-such-holder"));
    EXPECT_EQ(launcher.startHeld("no-such-holder", {}), nullptr);

    // The space and the dollar sign would be split or expanded if a shell saw them. Three recorded
    // lines, two arguments and the process id, show that they arrive untouched.
    std::unique_ptr<platform::HeldProgram> held = launcher.startHeld("holder", {"a b", "$HOME"});
    ASSERT_NE(held, nullptr);
    const QStringList lines = recorded(out);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines.mid(0, 2), (QStringList{"a b", "$HOME"}));
    EXPECT_TRUE(held->running());
    // Dropping the handle must end the program now, long before its 300 seconds of sleep are over.
    held.reset();
    EXPECT_TRUE(processGone(lines[2].toLongLong()));
}

TEST(PowerControl, EachRequestIsOneProgramWithItsArguments) {
    QTemporaryDir dir;
    platform::DetachedProgramLauncher launcher(dir.path());
    using R = platform::PowerControl::Request;
    const struct {
        R request;
        const char* line;
    } cases[] = {
        {R::MonitorOff, "xset dpms force off"},    {R::MonitorOn, "xset dpms force on"},
        {R::LockSession, "loginctl lock-session"}, {R::Suspend, "systemctl suspend"},
        {R::Hibernate, "systemctl hibernate"},     {R::PowerOff, "systemctl poweroff"},
        {R::Reboot, "systemctl reboot"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Only the command line is built and compared here, as "systemctl" and "suspend" joined to
        // "systemctl suspend". Nothing is started, since a real request could switch off the
        // machine running the tests.
        QStringList line{platform::PowerControl::programOf(c.request)};
        line += platform::PowerControl::argumentsOf(c.request);
        EXPECT_EQ(line.join(' '), c.line);
    }
    // A tool that is not there: false.
    QTemporaryDir empty;
    // This request is really made, so PATH must name an empty folder first; otherwise loginctl
    // could be found and lock the tester's session.
    ScopedPath path(empty.path());
    platform::PowerControl none(launcher);
    EXPECT_FALSE(none.request(R::LockSession));
}

// The display is asked with "xset q": a stand-in answers as a display with
// and without power management does.
TEST(PowerControl, TheDisplayTellsWhetherItHasPowerManagement) {
    const struct {
        const char* name;
        const char* display;
        const char* answer;  // nullptr: no xset
        bool dpms;
    } cases[] = {
        {"enabled", ":7", "DPMS (Energy Star):\n  DPMS is Enabled\n  Monitor is On", true},
        {"disabled", ":7", "DPMS (Energy Star):\n  DPMS is Disabled", true},
        {"no extension", ":7", "DPMS (Energy Star):\n  Server does not have the DPMS Extension",
         false},
        {"no display", "", "DPMS is Enabled", false},
        {"no xset", ":7", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        if (c.answer) {
            QFile f(QDir(dir.path()).filePath(QStringLiteral("xset")));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // The answer becomes printf's format, so it must not contain a percent sign. The
            // script uses only shell built-ins and therefore still works with the narrowed PATH.
            f.write(QStringLiteral("#!/bin/sh\n[ \"$1\" = q ] && printf '%1\\n'\n")
                        .arg(QLatin1String(c.answer))
                        .toUtf8());
            f.close();
            f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
        }
        const bool hadDisplay = qEnvironmentVariableIsSet("DISPLAY");
        const QByteArray oldDisplay = qgetenv("DISPLAY");
        qputenv("DISPLAY", c.display);
        {
            ScopedPath path(dir.path());
            EXPECT_EQ(platform::PowerControl::displayHasDpms(), c.dpms);
        }
        // A failed EXPECT does not leave the loop body, so the old value is put back after a
        // mismatch too.
        if (hadDisplay) {
            qputenv("DISPLAY", oldDisplay);
        } else {
            qunsetenv("DISPLAY");
        }
    }
}

TEST(PowerControl, PowerSaveIsHeldByTheInhibitorUntilAllowedAgain) {
    QTemporaryDir dir;
    const QString out = makeRecorder(dir.path(), "systemd-inhibit", 300);
    platform::DetachedProgramLauncher launcher(dir.path());
    platform::PowerControl power(launcher);
    ASSERT_TRUE(power.preventPowerSave());
    EXPECT_TRUE(power.powerSaveHeld());
    const QStringList lines = recorded(out);
    ASSERT_FALSE(lines.isEmpty());
    // The last recorded line is the process id, and everything before it is the argument list.
    EXPECT_EQ(lines.mid(0, lines.size() - 1), platform::PowerControl::inhibitArguments());
    // Asked again while held: the same inhibitor.
    EXPECT_TRUE(power.preventPowerSave());
    // The id checked below was read before the second request, so it is the first inhibitor that
    // has to end.
    power.allowPowerSave();
    EXPECT_FALSE(power.powerSaveHeld());
    EXPECT_TRUE(processGone(lines.last().toLongLong()));
}

TEST(WindowControl, ACloseRequestNeedsADisplayAndTheWindowManagersTool) {
    QTemporaryDir dir;
    const QString out = makeRecorder(dir.path(), "wmctrl", 0);
    platform::DetachedProgramLauncher launcher(dir.path());
    using Result = platform::WindowControl::CloseResult;

    platform::WindowControl noDisplay(launcher, QString());
    EXPECT_EQ(noDisplay.closeWindow("Always On"), Result::NotAvailable);

    platform::WindowControl desktop(launcher, QStringLiteral(":0"));
    // The title must arrive as one argument, with its semicolon left as text. The four recorded
    // lines are -F, -c, the title and the process id.
    EXPECT_EQ(desktop.closeWindow("Always On; rm -rf ~"), Result::Requested);
    const QStringList lines = recorded(out);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines.mid(0, 3), (QStringList{"-F", "-c", "Always On; rm -rf ~"}));

    QTemporaryDir empty;
    ScopedPath path(empty.path());
    platform::DetachedProgramLauncher noTool(empty.path());
    platform::WindowControl withoutTool(noTool, QStringLiteral(":0"));
    EXPECT_EQ(withoutTool.closeWindow("x"), Result::NotAvailable);
}
