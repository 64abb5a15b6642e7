/*
 * Checks how SettingsStore keeps text values, addressed by section and key, in a configuration
 * file. Each test creates a ScopedConfigHome before its first store, so a store with the default
 * path opens under that temporary folder. Values go in through write and come back through read,
 * in places through a second store object, so that the writer's own memory cannot stand in for
 * stored data. The last test also watches the file's modification time to tell a real rewrite from
 * a skipped one.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "shell/settings_keys.h"
#include "shell/settings_store.h"
#include "tests/shell/qstring_printer.h"
#include "tests/support/test_support.h"

using namespace shell;

TEST(SettingsStore, LivesInTheUsersConfigFolder) {
    testsupport::ScopedConfigHome home;
    SettingsStore store;
    EXPECT_EQ(store.filePath(), QDir(home.path()).filePath("Orvane/Orvane.conf"));
}

TEST(SettingsStore, AbsentKeysReadAsTheReadersDefault) {
    testsupport::ScopedConfigHome home;
    SettingsStore store;
    namespace o = keys::options;
    EXPECT_EQ(store.read(keys::kOptions, o::kAutosaveDelete.key(), o::kAutosaveDelete.def()), "1");
    // The same missing key now gives "x", so the fallback belongs to the call and the earlier read
    // with "1" stored nothing.
    EXPECT_EQ(store.read(keys::kOptions, o::kAutosaveDelete.key(), "x"), "x");
    // An empty value is a value.
    store.write(keys::kOptions, o::kAutosaveDelete.key(), "");
    EXPECT_EQ(store.read(keys::kOptions, o::kAutosaveDelete.key(), "1"), "");
}

TEST(SettingsStore, TextsSurviveTheFileUnchanged) {
    testsupport::ScopedConfigHome home;
    // Each text holds something that an INI style file could take for syntax, trim or recode:
    // backslashes, commas, outer blanks, quotes, a leading "@", "=", ";", brackets or non-ASCII
    // characters.
    const QString texts[] = {
        R"(C:\My Data\run1.txt)",
        "/home/u/My Data/run1.txt",
        "a,b,c",
        "  padded  ",
        "\"quoted\"",
        "@Variant(x)",
        "key=value; [section]",
        "-1",
        QString::fromUtf8("25 \u00B0C, 3 \u00B5A"),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        {
            // The inner scope destroys the writer before the reader exists. "<absent>" equals none
            // of the texts, so a lost value cannot pass as a stored one.
            SettingsStore writer;
            writer.write("LOG File List", "1", text);
        }
        SettingsStore reader;
        EXPECT_EQ(reader.read("LOG File List", "1", "<absent>"), text);
    }
}

TEST(SettingsStore, AWriteIsSeenByTheNextReadAnywhere) {
    testsupport::ScopedConfigHome home;
    SettingsStore a;
    SettingsStore b;
    // Store b looks the key up while it is still missing. If it remembered that miss, or later the
    // "2", the following reads would fail.
    EXPECT_EQ(b.read("Settings", "Priority", "4"), "4");
    a.write("Settings", "Priority", "2");
    EXPECT_EQ(b.read("Settings", "Priority", "4"), "2");
    a.write("Settings", "Priority", "3");
    EXPECT_EQ(b.read("Settings", "Priority", "4"), "3");
}

TEST(SettingsStore, DeletingASectionRemovesOnlyItsKeys) {
    testsupport::ScopedConfigHome home;
    SettingsStore store;
    store.deleteSection("StartUp");  // missing: no error
    store.write("StartUp", "Autostart", "1");
    store.write("StartUp", "Autosave", "0");
    // The same key name in a second section shows that deletion goes by section and not by key
    // name.
    store.write("Options", "Autostart", "0");
    store.deleteSection("StartUp");
    EXPECT_FALSE(store.contains("StartUp", "Autostart"));
    EXPECT_FALSE(store.contains("StartUp", "Autosave"));
    EXPECT_EQ(store.read("Options", "Autostart", "?"), "0");
}

// Every write rewrites and syncs the whole file, which the shut-down would pay
// for each of its keys: values go in one rewrite, a value stored already
// causes none, and a file that cannot be written is told.
TEST(SettingsStore, SeveralValuesInOneRewriteAndNoneForStoredValues) {
    testsupport::ScopedConfigHome home;
    SettingsStore store;
    auto rewrites = [&] { return QFileInfo(store.filePath()).lastModified(); };
    ASSERT_TRUE(store.write({{"Options", "OrvanePrimaryDataServer", "Ryx_Server"},
                             {"Settings", "Show Tool Bar", "0"},
                             {"Settings", "Show Status Bar", "-1"}}));
    EXPECT_EQ(store.read("Options", "OrvanePrimaryDataServer", ""), "Ryx_Server");
    EXPECT_EQ(store.read("Settings", "Show Tool Bar", ""), "0");
    EXPECT_EQ(store.read("Settings", "Show Status Bar", ""), "-1");

    {
        QFile file(store.filePath());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // The time is set far into the past, so any rewrite changes it visibly, even on a file
        // system with coarse time stamps.
        ASSERT_TRUE(file.setFileTime(QDateTime::fromSecsSinceEpoch(1000000000),
                                     QFileDevice::FileModificationTime));
    }
    const QDateTime untouched = rewrites();
    EXPECT_TRUE(
        store.write({{"Settings", "Show Tool Bar", "0"}, {"Settings", "Show Status Bar", "-1"}}));
    EXPECT_TRUE(store.write("Options", "OrvanePrimaryDataServer", "Ryx_Server"));
    EXPECT_EQ(rewrites(), untouched);
    // One differing value is enough for a rewrite, which also proves that the time comparison
    // above can detect one.
    EXPECT_TRUE(store.write("Settings", "Show Tool Bar", "-1"));
    EXPECT_NE(rewrites(), untouched);
    EXPECT_EQ(store.read("Settings", "Show Tool Bar", ""), "-1");

    // The store's folder is a file.
    QFile blocker(QDir(home.path()).filePath("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A regular file stands where the path needs a folder, so the write fails whatever rights the
    // user running the test has.
    SettingsStore unwritable(QDir(home.path()).filePath("blocked/Orvane.conf"));
    EXPECT_FALSE(unwritable.write("Settings", "Show Tool Bar", "0"));
}
