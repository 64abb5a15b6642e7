#include <gtest/gtest.h>

#include <QDir>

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
    EXPECT_EQ(store.read(keys::kOptions, o::kAutosaveDelete.key(), "x"), "x");
    // An empty value is a value.
    store.write(keys::kOptions, o::kAutosaveDelete.key(), "");
    EXPECT_EQ(store.read(keys::kOptions, o::kAutosaveDelete.key(), "1"), "");
}

TEST(SettingsStore, TextsSurviveTheFileUnchanged) {
    testsupport::ScopedConfigHome home;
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
    store.write("Options", "Autostart", "0");
    store.deleteSection("StartUp");
    EXPECT_FALSE(store.contains("StartUp", "Autostart"));
    EXPECT_FALSE(store.contains("StartUp", "Autosave"));
    EXPECT_EQ(store.read("Options", "Autostart", "?"), "0");
}
