/*
 * Tests MachineRegistry, which keeps registry-style values in an INI file and turns values under
 * the RunOnce key into desktop launcher files. The fixture gives each test a config home and a
 * registry of its own. Results are read back through value(), through a separate QSettings and as
 * raw file bytes. Ordinary values are followed from writing to deletion, autostart values into the
 * launcher's Exec line with its quoting, and on to the inputs that must leave, remove or rename a
 * launcher.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include "shell/machine_registry.h"
#include "shell/settings_store.h"
#include "tests/shell/qstring_printer.h"
#include "tests/support/test_support.h"

using namespace shell;

namespace {

constexpr RegistryRoot kRoot = RegistryRoot::HKEY_LOCAL_MACHINE;

// A file that cannot be opened reads as empty, just like an empty one, so tests that care about
// existence ask QFileInfo.
QByteArray contents(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray();
    return f.readAll();
}

// Returns the first Exec line without its five-character "Exec=" prefix, still escaped as it
// stands in the file. The result is empty if there is no such line or no file.
QString execLine(const QString& desktopFile) {
    for (const QByteArray& line : contents(desktopFile).split('\n')) {
        if (line.startsWith("Exec=")) return QString::fromUtf8(line.mid(5));
    }
    return QString();
}

class MachineRegistryTest : public ::testing::Test {
protected:
    // Keep this above reg: members are constructed in order of declaration and destroyed in
    // reverse, so the config home exists for the registry's whole life.
    testsupport::ScopedConfigHome home;
    MachineRegistry reg;
};

}  // namespace

// The machine file shares its folder with the user's settings, while the autostart folder lies
// directly in the config home.
TEST_F(MachineRegistryTest, LivesBesideTheUserStore) {
    EXPECT_EQ(reg.filePath(), QDir(home.path()).filePath("Orvane/machine.conf"));
    EXPECT_EQ(QFileInfo(reg.filePath()).absolutePath(),
              QFileInfo(SettingsStore::userFilePath()).absolutePath());
    EXPECT_EQ(reg.autostartFolder(), QDir(home.path()).filePath("autostart"));
}

TEST_F(MachineRegistryTest, WritesStringValuesUnderTheirKey) {
    struct Case {
        const char* name;
        QString value;
        // What value() must return. It differs from the written text only in the last row, where
        // the Greek letter has no place in the code page and is replaced by "?" for good.
        QString stored;
    } cases[] = {
        {"folder", "/opt/orvane", "/opt/orvane"},
        {"version", "1.0.0", "1.0.0"},
        {"empty text", "", ""},
        {"blanks and separators", R"( C:\My Data\, a;b )", R"( C:\My Data\, a;b )"},
        {"code page characters", QString::fromUtf8("25 \u00B0C \u00B5A"),
         QString::fromUtf8("25 \u00B0C \u00B5A")},
        {"characters outside the code page", QString::fromUtf8("\u03A9"), "?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reg.WriteRegString(kRoot, registry::kOrvaneKey, registry::kDirectoryValue, c.value);
        const auto v = reg.value(kRoot, registry::kOrvaneKey, registry::kDirectoryValue);
        // An empty text is still a stored value, so presence is checked apart from content.
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(*v, c.stored);
    }
    // Another reader of the file sees one key holding the value.
    QSettings ini(reg.filePath(), QSettings::IniFormat);
    // The backslash is part of one group name. Were it taken as a level separator, the only child
    // group would be "Software".
    EXPECT_EQ(ini.childGroups(), QStringList{"Software\\Orvane"});
}

// Covers three ways to miss: no file at all, a known key without the value, and an unknown key.
// The first must not create the file.
TEST_F(MachineRegistryTest, DeletingAMissingValueChangesNothing) {
    reg.DeleteRegValue(kRoot, registry::kOrvaneKey, registry::kVersionValue);
    EXPECT_FALSE(QFileInfo::exists(reg.filePath()));

    reg.WriteRegString(kRoot, registry::kOrvaneKey, registry::kDirectoryValue, "/opt/orvane");
    // Comparing raw bytes also catches side effects that value() would not show, such as an empty
    // section left behind.
    const QByteArray before = contents(reg.filePath());
    reg.DeleteRegValue(kRoot, registry::kOrvaneKey, registry::kVersionValue);
    reg.DeleteRegValue(kRoot, "Software\\Missing", registry::kDirectoryValue);
    EXPECT_EQ(contents(reg.filePath()), before);
}

// Both values sit under the same key, so clearing the whole key would be noticed.
TEST_F(MachineRegistryTest, DeletesOnlyTheNamedValue) {
    reg.WriteRegString(kRoot, registry::kOrvaneKey, registry::kDirectoryValue, "/opt/orvane");
    reg.WriteRegString(kRoot, registry::kOrvaneKey, registry::kVersionValue, "1.0.0");
    reg.DeleteRegValue(kRoot, registry::kOrvaneKey, registry::kVersionValue);
    EXPECT_FALSE(reg.value(kRoot, registry::kOrvaneKey, registry::kVersionValue).has_value());
    EXPECT_EQ(reg.value(kRoot, registry::kOrvaneKey, registry::kDirectoryValue), "/opt/orvane");
}

TEST_F(MachineRegistryTest, AutostartValueIsALauncherThatComesAndGoes) {
    const QString launcher = reg.autostartFilePath(registry::kAutostartValue);
    EXPECT_EQ(launcher, QDir(home.path()).filePath("autostart/orvane-autostart.desktop"));

    reg.WriteRegString(kRoot, registry::kRunOnceKey, registry::kAutostartValue,
                       autostartProgramPath("/opt/orvane"));
    // Stops here if the file is missing; contents() would return empty text and each check below
    // would fail without saying why.
    ASSERT_TRUE(QFileInfo::exists(launcher));
    const QByteArray text = contents(launcher);
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
    // The leading line break ties the match to the start of a line. The header check needs none
    // because it must open the file.
    EXPECT_TRUE(text.contains("\nType=Application\n"));
    EXPECT_TRUE(text.contains("\nName=Orvane Autostart\n"));
    EXPECT_EQ(execLine(launcher), "\"/opt/orvane/Orvane\"");
    // The launcher stands in for the value: the INI file holds no copy.
    EXPECT_FALSE(reg.value(kRoot, registry::kRunOnceKey, registry::kAutostartValue).has_value());

    reg.DeleteRegValue(kRoot, registry::kRunOnceKey, registry::kAutostartValue);
    EXPECT_FALSE(QFileInfo::exists(launcher));
    // Removed at every shut-down, also when there is none.
    reg.DeleteRegValue(kRoot, registry::kRunOnceKey, registry::kAutostartValue);
    EXPECT_FALSE(QFileInfo::exists(launcher));
}

TEST_F(MachineRegistryTest, AutostartProgramIsQuotedForTheLauncher) {
    struct Case {
        const char* name;
        QString subKey;
        QString program;
        // The raw text after "Exec=". One backslash in the program takes four here: quoting
        // doubles it, then the file's own escaping doubles both. A "$" becomes "\$" by quoting and
        // "\\$" in the file.
        QString exec;
    } cases[] = {
        {"blank in the folder", registry::kRunOnceKey, "/opt/my orvane/Orvane",
         R"("/opt/my orvane/Orvane")"},
        // Quoting escapes $ ` " \ with a backslash, then the file escapes every backslash
        // and the field codes' %.
        {"reserved characters", registry::kRunOnceKey, R"(/opt/a$b`c"d\e%f/Orvane)",
         R"("/opt/a\\$b\\`c\\"d\\\\e%%f/Orvane")"},
        {"the .exe of the value is dropped", registry::kRunOnceKey, "/opt/orvane/Orvane.exe",
         R"("/opt/orvane/Orvane")"},
        {"key in another spelling", "software/microsoft/windows/currentversion/runonce",
         "/opt/orvane/Orvane", R"("/opt/orvane/Orvane")"},
    };
    const QString launcher = reg.autostartFilePath(registry::kAutostartValue);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows write the same value, so each write replaces the launcher line of the row
        // before.
        reg.WriteRegString(kRoot, c.subKey, registry::kAutostartValue, c.program);
        EXPECT_EQ(execLine(launcher), c.exec);
    }
}

TEST_F(MachineRegistryTest, AutostartValueThatCannotMakeALauncher) {
    const QString launcher = reg.autostartFilePath(registry::kAutostartValue);
    // A good launcher comes first, so the writes below have something to keep or to remove.
    reg.WriteRegString(kRoot, registry::kRunOnceKey, registry::kAutostartValue,
                       "/opt/orvane/Orvane");
    ASSERT_TRUE(QFileInfo::exists(launcher));
    // A line break would add lines of its own to the launcher: the old one stays.
    reg.WriteRegString(kRoot, registry::kRunOnceKey, registry::kAutostartValue,
                       "/opt/x\nExec=/bin/false");
    EXPECT_EQ(execLine(launcher), R"("/opt/orvane/Orvane")");
    // An empty value starts nothing.
    reg.WriteRegString(kRoot, registry::kRunOnceKey, registry::kAutostartValue, "");
    // Writing an empty value has the same effect on the launcher as deleting the value.
    EXPECT_FALSE(QFileInfo::exists(launcher));
    // A value name cannot lead out of the autostart folder.
    reg.WriteRegString(kRoot, registry::kRunOnceKey, "../../evil", "/opt/orvane/Orvane");
    // Only the last part of "../../evil" is used as the file name.
    EXPECT_EQ(QDir(reg.autostartFolder()).entryList(QDir::Files), QStringList{"evil.desktop"});
    // Deleting must reduce the name in the same way as writing, or the launcher could not be
    // removed again.
    reg.DeleteRegValue(kRoot, registry::kRunOnceKey, "../../evil");
    EXPECT_TRUE(QDir(reg.autostartFolder()).entryList(QDir::Files).isEmpty());
}
