/*
 * Builds LOG texts in memory and returns them as one named list. Most are put together from the
 * line helpers of log_fixtures.h, with sampleRun() and sampleTrailer() supplying longer runs and
 * closing sections, and the damaged ones are made by replacing or cutting bytes of a good text.
 * writtenLog() instead drives the real writer through a temporary file and reads the result back.
 * Inputs are fixed, so a sample keeps its content from call to call.
 */
#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "recording/comments_table.h"
#include "recording/data_buffer.h"
#include "recording/log_writer.h"
#include "shell/number_text.h"
#include "tests/logfiles/log_fixtures.h"
#include "tests/recording/recording_fakes.h"

// The LOG texts the reading tests hold, gathered in one list: whole files, cut
// ones, damaged ones, files with and without a trailer, files of the writer.
namespace logtest {

// The name is a bare pointer, so it has to point to a string literal or something else that
// outlives the list.
struct SampleLog {
    const char* name;
    QByteArray text;
};

// A trailer of every section, as the writer closes a file.
inline QByteArray sampleTrailer(int comments) {
    // Comment i stands at i.5 minutes, so the number of comments in a trailer also tells which
    // trailer was read.
    QList<QByteArray> lines{"[Comments]"};
    for (int i = 1; i <= comments; ++i)
        lines << QByteArray::number(i) + ".5\tnote " + QByteArray::number(i) + "\t255";
    lines << "[Comments End]"
          << "[Advanced data]"
          << "\"Version 1.0\""
          << "\"Fit x\",\"Linear\",\"10\",\"0\",\"1\""
          << "[Advanced data End]"
          << "[Settings]"
          << "\"Version 34 \"";
    for (int i = 0; i < 4; ++i)
        lines << "\"Pen\",1,0,1,1,-1,0,1,0,0,1,3,0,0,0,0,0,0,0,0,0,0,0,0,0,0";
    // The empty last entry becomes a blank line after the end of the script section.
    lines << "[Settings End]"
          << "[Script]"
          << "\"Version 3\""
          << "\"1\",\"System\",\"Wait\",\"00:00:05\",\"\",\"\""
          << "[Script End]"
          << "";
    return crlf(lines);
}

// `rows` data lines of `units` units with one fit group on every other line.
inline QByteArray sampleRun(int rows, int units, bool withTrailer) {
    QList<QByteArray> lines{creation(), header(units), "Start: 2027-01-02\t03:04:05"};
    for (int i = 1; i <= rows; ++i) {
        lines << dataLine(i, QByteArray::number(i * 0.5), units, i,
                          {i % 2 ? QByteArray::number(i * 0.5) + "\t1\t2\t3\t4" : QByteArray()});
    }
    return crlf(lines) + (withTrailer ? sampleTrailer(2) : QByteArray());
}

// A file of the program's own writer: `rows` rows of `units` units and
// `groups` fit groups, a point of group k on every third row, and a trailer.
// Its dates are those of `locale`; the Swedish one writes the ISO forms.
inline QByteArray writtenLog(int rows, int units, int groups, const shell::DecimalChars& dc,
                             const QLocale& locale = QLocale(QLocale::Swedish, QLocale::Sweden)) {
    // A default-constructed QLocale is the current default. It is kept here because setDefault()
    // acts on the whole process and must be undone before returning.
    const QLocale before;
    QLocale::setDefault(locale);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.txt"));
    auto source = std::make_unique<recording::DataBuffer>();
    recordingtest::FakeClock clock;
    recording::AcquisitionState acquisition;
    recording::LogWriter log(clock, dc);
    log.makeNewLOGFile(path, units, *source, acquisition);
    log.writeStartLine(QDateTime(QDate(2027, 1, 2), QTime(3, 4, 5)));
    for (int row = 1; row <= rows; ++row) {
        source->setRowTime(row, row * 0.5f);
        for (int j = 1; j <= 16 * units; ++j) {
            // Four channels share a column: j = 6 goes to column 2, place 2. The values stay
            // within 1000/7 on either side of zero; row 1, channel 1 gives (48 - 1000) / 7 = -136.
            source->setRawData((j - 1) / 4 + 1, (j - 1) % 4 + 1, row,
                               float((row * 37 + j * 11) % 2001 - 1000) / 7.0f);
        }
        for (int k = 1; k <= groups; ++k) {
            // The groups take turns: group 1 has points on rows 2, 5, 8 and group 2 on rows 1, 4,
            // 7.
            if ((row + k) % 3 != 0) continue;
            // Points are counted per group, apart from the rows, so the second point of group 1
            // comes from row 5 and is stored at place 2 with time 2.5.
            const int p = source->AdvPoints(k) + 1;
            source->setAdvPoints(k, p);
            source->setAdvancedTime(k, p, row * 0.5f);
            for (int s = 1; s <= 4; ++s) {
                source->setRawData(recording::advancedColumn(units, k), s, p,
                                   float(k * s * 3 + row) / 9.0f);
            }
            // Raised once the point is complete and before the data line of the same row is
            // written.
            source->setAdvPending(k, true);
        }
        log.writeDataLine(*source, row, row, units, groups);
    }
    recording::CommentsTable comments;
    // The text holds commas of its own, which must not be confused with a decimal comma in the
    // time before it.
    comments.addComment(shell::singleText(1.5f, dc), QStringLiteral("pH 7.4, 25,5 \u00b0C"),
                        QStringLiteral("65280"));
    comments.addComment(shell::singleText(99.25f, dc), QStringLiteral("end"),
                        QStringLiteral("255"));
    QStringList settingsLines{QStringLiteral("\"Version 34 \"")};
    for (int i = 0; i < 8; ++i)
        settingsLines << QStringLiteral("\"Pen %1\",1,0,1,1,-1,0,1,0,0,1,3").arg(i);
    const recordingtest::FakeSection advanced(
        {QStringLiteral("\"Version 1.0\""),
         QStringLiteral("\"Fit x\",\"Linear\",\"10\",\"0\",\"1\"")}),
        settings(settingsLines),
        script({QStringLiteral("\"Version 3\""),
                QStringLiteral("\"1\",\"System\",\"Wait\",\"00:00:05\",\"\",\"\"")});
    log.WriteLogTrailer({&comments, &advanced, &settings, &script});
    // The file is closed before it is read back. The temporary directory goes away only after
    // readFile() has returned the bytes.
    log.close();
    QLocale::setDefault(before);
    return readFile(path);
}

// Every sample, each under its own name.
inline std::vector<SampleLog> sampleLogs() {
    std::vector<SampleLog> s;
    s.push_back({"three rows", crlf({creation(), header(1), dataLine(1, "0.5", 1, 10),
                                     dataLine(2, "1", 1, 20), dataLine(3, "1.5", 1, 30)})});
    // Each line fills one group and blanks the other, so group 1 ends up with points at 0.75 and
    // 2.75 and group 2 with one at 1.75.
    s.push_back({"two fit groups",
                 crlf({creation(), header(1), dataLine(1, "1", 1, 0, {"0.75\t1\t2\t3\t4", ""}),
                       dataLine(2, "2", 1, 0, {"", "1.75\t5\t6\t7\t8"}),
                       dataLine(3, "3", 1, 0, {"2.75\t9\t10\t11\t12", ""})})});
    // A line has 2 + 16 * lineUnits + 5 * groups fields before its final TAB, whatever the header
    // says. With a header of one unit and lines of four, channel values stand where the header
    // already names fit groups.
    const struct {
        const char* name;
        int headerUnits, lineUnits, groups;
    } layouts[] = {
        {"layout: one unit", 1, 1, 3},        {"layout: two units", 2, 2, 64},
        {"layout: four units", 4, 4, 64},     {"layout: three units", 3, 3, 1},
        {"layout: no header names", 0, 2, 5}, {"layout: header of one, lines of four", 1, 4, 2},
        {"layout: no units at all", 0, 0, 4}, {"layout: twenty units", 20, 20, 3}};
    for (const auto& c : layouts) {
        QList<QByteArray> groups;
        // The last value repeats the group number, so a group read from the wrong place shows.
        for (int k = 1; k <= c.groups; ++k)
            groups << QByteArray::number(k) + ".5\t1\t2\t3\t" + QByteArray::number(k);
        s.push_back({c.name, crlf({creation(), header(c.headerUnits),
                                   dataLine(1, "1", c.lineUnits, 100, groups),
                                   dataLine(2, "2", c.lineUnits, 200, groups)})});
    }
    {
        QByteArray h = "counter\tt[min]";
        // The first channel value, 1, stands under the name of channel 16, so going by position
        // and going by name give different results.
        for (int c = 16; c >= 1; --c) h += "\t#1ch" + QByteArray::number(c);
        s.push_back({"reversed header", crlf({creation(), h + "\t", dataLine(1, "1", 1, 0)})});
        // Channel 1 is named twice and channel 2 not at all, while the lines still hold 16 values.
        QByteArray twice = "counter\tt[min]\t#1ch1\t#1ch1";
        for (int c = 3; c <= 16; ++c) twice += "\t#1ch" + QByteArray::number(c);
        // Gives 2.003333, which is 0.2 seconds after the row at 2 minutes.
        const QByteArray close = QByteArray::number(2.0 + 0.2 / 60.0, 'f', 6);
        QByteArray last = dataLine(4, "3", 1, 100);
        // The first of the two fields for the same place holds 50 and the second is blank, unlike
        // the other lines, where both hold numbers.
        last.replace("\t101\t102\t", "\t50\t    \t");
        s.push_back({"a place named twice",
                     crlf({creation(), twice + "\t", dataLine(1, "1", 1, 0),
                           dataLine(2, "2", 1, 10), dataLine(3, close, 1, 20), last})});
    }
    s.push_back({"lines that are no rows",
                 crlf({creation(), header(1), "Start: 2027-01-02\t03:04:05", dataLine(1, "1", 1, 0),
                       "Closed\t2027-01-02", "a line without tab", "", "   ",
                       "Start: 2027-01-03\t04:05:06", dataLine(2, "2", 1, 0)})});
    // In order: a counter alone, a time that is no number, three channel values in place of 16, a
    // line cut after value 15 and its TAB, and bytes that are no text. Good lines at both ends
    // show whether reading carries on past them.
    s.push_back({"damaged lines",
                 crlf({creation(), header(1), dataLine(1, "1", 1, 0), "1\t", "2\tabc\t1\t2\t",
                       "3\t2\t1\t2\t3\t", dataLine(4, "2", 1, 0).left(40),
                       "\x01\x02\xff\xfe\t\x80\x81\t", dataLine(5, "3", 1, 50)})});
    {
        QByteArray line = dataLine(1, "1", 1, 0);
        // The TABs on both sides limit the change to channel 3; value 13 stays as it is.
        line.replace("\t3\t", "\tx\t");
        s.push_back({"a field that is no number", crlf({creation(), header(1), line})});
    }
    {
        const QByteArray close = QByteArray::number(2.0 + 0.2 / 60.0, 'f', 6);
        s.push_back(
            {"rows closer than a quarter second",
             crlf({creation(), header(1), dataLine(1, "1", 1, 0), dataLine(2, "1.001", 1, 10),
                   dataLine(3, "2", 1, 20), dataLine(4, close, 1, 30), dataLine(5, "3", 1, 40)})});
    }
    for (int units : {1, 20}) {
        QList<QByteArray> lines{creation(), header(units)};
        for (int i = 1; i <= 150; ++i) {
            const QByteArray n = QByteArray::number(i);
            const QByteArray first =
                QByteArray::number(i * 0.5) + "\t" + QByteArray::number(100 + i) + "\t" +
                (i % 5 == 0 ? QByteArray("    ") : "2" + n) + "\t3" + n + "\t4" + n;
            // Every third line has a point, with a negative value and a blank last one; the other
            // lines blank the whole group.
            const QByteArray second =
                i % 3 == 0 ? n + "\t" + n + ".25\t0\t-" + n + "\t    " : QByteArray();
            // The third group has a time that is no number in front of four good values.
            lines << dataLine(i, n, units, i, {first, second, "x\t1\t2\t3\t4"});
        }
        s.push_back(
            {units == 1 ? "fit points, one unit" : "fit points, twenty units", crlf(lines)});
    }
    {
        QList<QByteArray> lines{creation(), header(1)};
        // Each line brings one row and one point of group 1, so both counts pass the limit
        // together, with 11 lines to go on after it.
        for (int i = 1; i <= recording::kHalvingLimit + 11; ++i) {
            const QByteArray n = QByteArray::number(i);
            lines << dataLine(i, n, 1, i % 1000,
                              {n + "\t" + n + "\t" + QByteArray::number(2 * i) + "\t    \t-" + n});
        }
        s.push_back({"rows and a fit group halved", crlf(lines)});
    }
    // A well-formed data line follows the trailer, which shows whether reading stops at the first
    // section.
    s.push_back({"data end at the trailer", crlf({creation(), header(1), dataLine(1, "1", 1, 0),
                                                  "[Comments]", "1\tnote\t255", "[Comments End]"}) +
                                                dataLine(2, "2", 1, 0) + "\r\n"});
    {
        const QByteArray full =
            crlf({creation(), header(1), dataLine(1, "1", 1, 0), dataLine(2, "2", 1, 0)});
        // Twenty bytes less leaves the last line with values 1 to 10 and a TAB, but no line end.
        s.push_back({"cut in a line", full.left(full.size() - 20)});
        // The text ends in a CR whose LF is gone.
        s.push_back({"cut in a CR LF", full.left(full.size() - 1)});
    }
    // The second line has 32 channel values against 16 in the first, so its fit group starts 16
    // fields further on.
    s.push_back({"more units later",
                 crlf({creation(), header(0), dataLine(1, "1", 1, 0, {"0.5\t1\t2\t3\t4"}),
                       dataLine(2, "2", 2, 100, {"1.5\t5\t6\t7\t8"})})});
    s.push_back({"run with trailer", sampleRun(3, 1, true)});
    s.push_back({"run of two units without trailer", sampleRun(2000, 2, false)});
    s.push_back({"long run of four units with trailer", sampleRun(3000, 4, true)});
    {
        QByteArray text = sampleRun(3, 1, false);
        text += "1\tabc\t\r\n\x01\x02garbage\r\n";
        text += dataLine(4, "9", 1, 0) + "\r\n";
        // The cut falls right after the digits of channel value 10, with neither a TAB nor a line
        // end behind them.
        text += dataLine(5, "10", 1, 0).left(25);
        s.push_back({"damaged and cut", text});
    }
    // The first 14 characters of header(0) are just the two leading column names; the single fit
    // group is then named by hand. The times lack a leading zero, and one value has an exponent.
    s.push_back(
        {"one unit with its fit",
         crlf({creation(),
               header(0).left(14) + "\t#1ch1\t#1ch2\t#1ch3\t#1ch4\t#1ch5\t#1ch6"
                                    "\t#1ch7\t#1ch8\t#1ch9\t#1ch10\t#1ch11"
                                    "\t#1ch12\t#1ch13\t#1ch14\t#1ch15\t#1ch16"
                                    "\tX(Fit1)\tFit1a1\tFit1a2\tFit1a3\tFit1a4\t",
               "Start: 2026-12-14\t22:35:30",
               "1\t.0167\t1.5\t-0.25\t0\t1234568\t0.1\t1E-05\t123.4567\t8\t9\t10\t11\t12\t13"
               "\t14\t15\t16\t.016\t1\t2\t3\t4\t",
               "2\t.0333\t1.5\t-0.25\t0\t1234568\t0.1\t1E-05\t123.4567\t8\t9\t10\t11\t12\t13"
               "\t14\t15\t16\t    \t    \t    \t    \t    \t"}) +
             sampleTrailer(1)});
    // The last section mark is itself cut short, and the start line has no date.
    s.push_back({"decimal commas, damaged",
                 QByteArray("Created: 2026-12-14\t22:35:27\r\ncounter\tt[min]\t\r\n1\t1,5\t2,25\t"
                            "\r\n2\t2\t    \t\r\nClosed\r\nStart: x\r\n[Comme")});
    s.push_back({"header only", crlf({creation(), header(1)})});
    // The length is given because the text contains zero bytes; 15 takes in the zero that ends the
    // literal. The literal is split after the first byte because E would otherwise be read as
    // another hex digit.
    s.push_back({"binary garbage", QByteArray("\x7f"
                                              "ELF\x02\x01\x01\x00\x00\xff\r\n\t\t",
                                              15)});
    s.push_back({"sections without comments",
                 crlf({creation(), header(1), dataLine(1, "1", 1, 0), "[Advanced data]",
                       "\"Version 1.0\"", "\"x\"", "[Advanced data End]", "[Script]",
                       "\"Version 3\"", QByteArray(30, 'a'), "[Script End]"})});
    // The trailers hold two and three comments, so the count tells them apart; a data line stands
    // between them.
    s.push_back({"two trailers, the last holds",
                 sampleRun(20, 1, true) + crlf({dataLine(21, "30", 1, 0)}) + sampleTrailer(3)});
    // The end mark comes before the start mark, so the settings have a start with no end after it.
    s.push_back({"settings end before start",
                 crlf({creation(), header(1), dataLine(1, "1", 1, 0), "[Comments]",
                       "[Comments End]", "[Settings End]", "[Settings]", QByteArray(200, 's')})});
    s.push_back({"written: one unit", writtenLog(300, 1, 0, shell::DecimalChars::point())});
    s.push_back(
        {"written: two units, commas", writtenLog(300, 2, 5, shell::DecimalChars::comma())});
    s.push_back(
        {"written: four units, 64 groups", writtenLog(1200, 4, 64, shell::DecimalChars::point())});
    return s;
}

}  // namespace logtest
