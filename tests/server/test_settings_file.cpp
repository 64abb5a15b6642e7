/*
 * Checks how the server's channel tables are written to and read from a settings file on disk. The
 * tests write a table, sometimes edit the resulting lines as bytes, and read the file into another
 * table to compare. The second argument of the read picks the mode: 0 loads the file for all
 * channels, and a device number loads one device's eight. A full file has 15 lines: seven for the
 * first 32 channels, a quoted version line, and seven more for the channels from 32 on. The tests
 * share only helpers and a temporary folder, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include "server/settings_file.h"
#include "shell/codepage.h"

using namespace server;

namespace {

// GoogleTest builds a new fixture for each test, so each has its own temporary folder, removed
// with its files when the fixture is destroyed.
class SettingsFile : public ::testing::Test {
protected:
    QTemporaryDir dir;
    shell::DecimalChars dc = shell::DecimalChars::point();

    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // ASSERT_TRUE may stand here because the method returns void. On failure it leaves this helper
    // only, not the calling test. The file is closed when f goes out of scope, so its text can be
    // read back after the call.
    void writeText(const QString& p, const QByteArray& text) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // Splits at '\n' only, so each line keeps its '\r', and joining with '\n' gives back the same
    // bytes. The empty element after the final line break is dropped. EXPECT_TRUE is used because
    // ASSERT_TRUE cannot stand in a method that returns a value.
    QList<QByteArray> lines(const QString& p) {
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        QList<QByteArray> l = f.readAll().split('\n');
        if (!l.isEmpty() && l.last().isEmpty()) l.removeLast();
        return l;
    }

    // Every element different, with values that need all the digits of a
    // Single, signs, exponents and names with commas and code-page characters.
    static ChannelTables filled() {
        ChannelTables t;
        for (int i = 0; i < ChannelTables::kChannels; ++i) {
            // Gives 1/3, 1/4, 1/5 and so on. Thirds and the like have no exact decimal form, so a
            // writer that printed too few digits would fail the exact comparison after reading.
            t.chnGain[i] = 1.0f / (i + 3);
            t.chnOffset[i] = -1234.5678f + i * 0.1f;
            t.chnUnit[i] = static_cast<float>((i % 9) - 1);
            t.chnName[i] = QStringLiteral("#%1 glucose, \u00B5A \u00B0C").arg(i);
            t.chnSubtract[i] = static_cast<int16_t>(i % 7);
            t.chnWeight[i] = i % 2 ? 3.0e-12f : 7.5e20f;
            t.chnTC[i] = -0.05f * i;
        }
        t.setNormTemp(37.5f);
        return t;
    }
};

}  // namespace

TEST_F(SettingsFile, StartValuesGiveTheKnownFile) {
    ChannelTables start;
    ASSERT_TRUE(WriteSettingsFile(path("start.def"), start).ok);
    const QList<QByteArray> l = lines(path("start.def"));
    ASSERT_EQ(l.size(), 15);
    for (const QByteArray& line : l) EXPECT_TRUE(line.endsWith('\r'));
    const QByteArray ones = QByteArray("1,").repeated(31) + "1\r";
    const QByteArray zeros = QByteArray("0,").repeated(31) + "0\r";
    EXPECT_EQ(l[0], ones);
    EXPECT_EQ(l[1], zeros);
    EXPECT_EQ(l[3], QByteArray("\"\",").repeated(31) + "\"\"\r");
    // The start value 25 stands in the eighth column, and 7 + 1 + 23 + 1 makes the 32 columns of
    // the line.
    EXPECT_EQ(l[6], QByteArray("0,").repeated(7) + "25," + QByteArray("0,").repeated(23) + "0\r");
    EXPECT_EQ(l[7], QByteArray("\"Ryx Server settings file version 1\"\r"));
    EXPECT_EQ(l[14], zeros);
}

TEST_F(SettingsFile, WriteThenReadRestoresEveryValue) {
    const ChannelTables written = filled();
    ASSERT_TRUE(WriteSettingsFile(path("all.def"), written).ok);
    ChannelTables read;
    const SettingsReadResult r = ReadSettingsFile(path("all.def"), 0, read, dc);
    EXPECT_TRUE(r.opened);
    EXPECT_FALSE(r.damaged) << r.message.toStdString();
    EXPECT_TRUE(read == written);
}

TEST_F(SettingsFile, NumbersUseAPointUnderACommaLocale) {
    // A default-constructed QLocale copies the current default, so it has to be taken before
    // setDefault() replaces that default.
    const QLocale old;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ChannelTables t;
    t.chnGain[0] = 1.5f;
    ASSERT_TRUE(WriteSettingsFile(path("comma.def"), t).ok);
    ChannelTables back;
    // 7 differs from both the start value 1 and the written 1.5, so a read that leaves the gain
    // alone cannot pass.
    back.chnGain[0] = 7;
    ReadSettingsFile(path("comma.def"), 0, back, shell::DecimalChars::comma());
    QLocale::setDefault(old);
    // With a decimal comma the line would begin "1,5,1," and the one gain would turn into two
    // columns.
    EXPECT_TRUE(lines(path("comma.def"))[0].startsWith("1.5,1,"));
    EXPECT_EQ(back.chnGain[0], 1.5f);
}

TEST_F(SettingsFile, ThirtyTwoChannelFileSetsDevicesOneToFour) {
    const ChannelTables source = filled();
    ASSERT_TRUE(WriteSettingsFile(path("all.def"), source).ok);
    QList<QByteArray> l = lines(path("all.def"));
    // Keeps only the seven lines before the version line. Such a shorter file is not damaged:
    // channels 0 to 31 come from it and the others keep their start values.
    writeText(path("32.def"), l.mid(0, 7).join('\n') + '\n');

    ChannelTables t;
    const SettingsReadResult r = ReadSettingsFile(path("32.def"), 0, t, dc);
    EXPECT_FALSE(r.damaged) << r.message.toStdString();
    const ChannelTables start;
    for (int i = 0; i < ChannelTables::kChannels; ++i) {
        SCOPED_TRACE(i);
        const ChannelTables& expected = i < 32 ? source : start;
        EXPECT_EQ(t.chnGain[i], expected.chnGain[i]);
        EXPECT_EQ(t.chnName[i], expected.chnName[i]);
        EXPECT_EQ(t.chnTC[i], expected.chnTC[i]);
    }
}

TEST_F(SettingsFile, DeviceLoadTakesTheFilesFirstDeviceColumns) {
    ChannelTables source = filled();
    // filled() sets 37.5. With 25 the load brings no new temperature, so normTempMessage has to
    // stay empty.
    source.setNormTemp(25.0f);
    ASSERT_TRUE(WriteSettingsFile(path("dev.def"), source).ok);

    ChannelTables t;
    // The marker text shows whether names outside the loaded device were touched, which empty
    // start names could not distinguish from a reset.
    t.chnName.fill(QStringLiteral("kept"));
    const ChannelTables before = t;
    const SettingsReadResult r = ReadSettingsFile(path("dev.def"), 3, t, dc);
    EXPECT_TRUE(r.opened);
    EXPECT_FALSE(r.damaged);
    EXPECT_TRUE(r.normTempMessage.isEmpty());
    for (int i = 0; i < ChannelTables::kChannels; ++i) {
        SCOPED_TRACE(i);
        // Device 3 owns channels (3 - 1) * 8 = 16 to 23. They are filled from file columns 0 to 7,
        // so channel 18 takes column 2, whatever device is loaded.
        const bool loaded = i >= 16 && i <= 23;
        const int from = i - 16;
        EXPECT_EQ(t.chnGain[i], loaded ? source.chnGain[from] : before.chnGain[i]);
        EXPECT_EQ(t.chnOffset[i], loaded ? source.chnOffset[from] : before.chnOffset[i]);
        EXPECT_EQ(t.chnUnit[i], loaded ? source.chnUnit[from] : before.chnUnit[i]);
        EXPECT_EQ(t.chnName[i], loaded ? source.chnName[from] : before.chnName[i]);
        EXPECT_EQ(t.chnSubtract[i], loaded ? source.chnSubtract[from] : before.chnSubtract[i]);
        EXPECT_EQ(t.chnWeight[i], loaded ? source.chnWeight[from] : before.chnWeight[i]);
        // The device's eighth chnTC element, channel 23, is left out of the load and keeps its old
        // value.
        const bool tcLoaded = i >= 16 && i <= 22;
        EXPECT_EQ(t.chnTC[i], tcLoaded ? source.chnTC[from] : before.chnTC[i]);
    }
}

TEST_F(SettingsFile, DeviceLoadTakesANewNormalizationTemperature) {
    ChannelTables source;
    source.setNormTemp(30.0f);
    ASSERT_TRUE(WriteSettingsFile(path("nt.def"), source).ok);
    ChannelTables t;
    // The comma setting shapes the message text only. The file itself has a decimal point, and a
    // whole number such as 30 is shown without decimals.
    const SettingsReadResult r =
        ReadSettingsFile(path("nt.def"), 2, t, shell::DecimalChars::comma());
    EXPECT_EQ(r.normTempMessage, QStringLiteral("Normalization Temperature changed to 30"));
    EXPECT_EQ(t.normTemp(), 30.0f);

    source.setNormTemp(22.5f);
    ASSERT_TRUE(WriteSettingsFile(path("nt.def"), source).ok);
    // The table still holds 30 from the load above, so 22.5 counts as a change again, this time
    // through device 1.
    EXPECT_EQ(ReadSettingsFile(path("nt.def"), 1, t, shell::DecimalChars::comma()).normTempMessage,
              QStringLiteral("Normalization Temperature changed to 22,5"));
}

TEST_F(SettingsFile, DamagedFileKeepsTheDefaultsAndSaysWhy) {
    writeText(path("junk.def"), "this is not\r\na settings file\r\n\x01\x02\x03\r\n");
    ChannelTables t;
    const SettingsReadResult r = ReadSettingsFile(path("junk.def"), 0, t, dc);
    EXPECT_TRUE(r.opened);
    EXPECT_TRUE(r.damaged);
    EXPECT_TRUE(r.message.contains(path("junk.def"))) << r.message.toStdString();
    EXPECT_TRUE(r.message.contains(QStringLiteral("line 1, field 1"))) << r.message.toStdString();
    EXPECT_TRUE(t == ChannelTables());

    ChannelTables empty;
    writeText(path("empty.def"), "");
    // A file without any content opens but counts as damaged, and the table keeps its start
    // values.
    EXPECT_TRUE(ReadSettingsFile(path("empty.def"), 0, empty, dc).damaged);
    EXPECT_TRUE(empty == ChannelTables());
}

TEST_F(SettingsFile, ABadFieldEndsOnlyItsLine) {
    ChannelTables source = filled();
    ASSERT_TRUE(WriteSettingsFile(path("all.def"), source).ok);
    QList<QByteArray> l = lines(path("all.def"));
    QList<QByteArray> offsets = l[1].split(',');
    offsets[4] = "1.2.3";
    l[1] = offsets.join(',');
    writeText(path("bad.def"), l.join('\n') + '\n');

    ChannelTables t;
    const SettingsReadResult r = ReadSettingsFile(path("bad.def"), 0, t, dc);
    EXPECT_TRUE(r.damaged);
    EXPECT_TRUE(r.message.contains(QStringLiteral("line 2, field 5"))) << r.message.toStdString();
    for (int i = 0; i < ChannelTables::kChannels; ++i) {
        SCOPED_TRACE(i);
        // Offsets 0 to 3 were read before the bad field and stay. Offsets 4 to 31 keep the start
        // value 0, and those from 32 on come from a later line that still loads.
        EXPECT_EQ(t.chnOffset[i], i < 4 || i >= 32 ? source.chnOffset[i] : 0.0f);
        EXPECT_EQ(t.chnGain[i], source.chnGain[i]);
        EXPECT_EQ(t.chnUnit[i], source.chnUnit[i]);
    }
}

TEST_F(SettingsFile, ReaderTakesOtherNumberFormsAndBlanks) {
    ChannelTables source;
    ASSERT_TRUE(WriteSettingsFile(path("a.def"), source).ok);
    QList<QByteArray> l = lines(path("a.def"));
    // Three special forms and 29 ones make the 32 columns: blanks around a number, no digit before
    // the point, and exponents in either letter case. The '\r' is added because the replaced line
    // carried one.
    l[0] = " .5 , -2.5E+3,1e-2" + QByteArray(",1").repeated(29) + "\r";
    l[4] = "2,6" + QByteArray(",0").repeated(30) + "\r";
    writeText(path("b.def"), l.join('\n') + '\n');
    ChannelTables t;
    EXPECT_FALSE(ReadSettingsFile(path("b.def"), 0, t, dc).damaged);
    EXPECT_EQ(t.chnGain[0], 0.5f);
    EXPECT_EQ(t.chnGain[1], -2500.0f);
    EXPECT_EQ(t.chnGain[2], 0.01f);
    EXPECT_EQ(t.chnSubtract[1], 6);
}

TEST_F(SettingsFile, NamesWithQuotesAndLineBreaksStayOneField) {
    ChannelTables t;
    t.chnName[5] = QStringLiteral("say \"hi\"\r\nthere");
    ASSERT_TRUE(WriteSettingsFile(path("q.def"), t).ok);
    ChannelTables back;
    EXPECT_FALSE(ReadSettingsFile(path("q.def"), 0, back, dc).damaged);
    // After writing and reading, double quotes have become single ones, and '\r' and '\n' one
    // blank each, hence the two blanks before "there". The next name stays empty, so nothing
    // spilled into its column.
    EXPECT_EQ(back.chnName[5], QStringLiteral("say 'hi'  there"));
    EXPECT_EQ(back.chnName[6], QString());
}

// A channel name longer than any window takes is cut on reading; the file is
// not damaged for it.
TEST_F(SettingsFile, OversizedChannelNamesAreCut) {
    ChannelTables t;
    t.chnName[3] = QString(1000000, QLatin1Char('g'));
    ASSERT_TRUE(WriteSettingsFile(path("long.def"), t).ok);
    ChannelTables back;
    EXPECT_FALSE(ReadSettingsFile(path("long.def"), 0, back, dc).damaged);
    EXPECT_EQ(back.chnName[3], QString(255, QLatin1Char('g')));
}

TEST_F(SettingsFile, FailuresAreReported) {
    ChannelTables t;
    const SettingsWriteResult w = WriteSettingsFile(path("no/such/folder/x.def"), t);
    EXPECT_FALSE(w.ok);
    EXPECT_FALSE(w.message.isEmpty());

    // 9 is not the start value, so the check below also notices a table that was reset although
    // the file could not be opened.
    t.chnGain[0] = 9;
    const SettingsReadResult r = ReadSettingsFile(path("missing.def"), 0, t, dc);
    EXPECT_FALSE(r.opened);
    EXPECT_EQ(t.chnGain[0], 9.0f);
}
