#pragma once

#include <QByteArray>
#include <QString>

#include "logfiles/log_text.h"
#include "shell/number_text.h"

namespace recording {
class CommentsTable;
}

// The trailer sections of a LOG file, as the reader finds them and hands them
// to the owners of their formats. Sections are taken from the text in memory:
// nothing is written to disk, and no section becomes a file of its own.
namespace logfiles {

// The bodies of the four sections: the lines from behind the start marker's
// line to the end marker's line, each with CR LF (whatever line end the file
// has); empty when a marker is missing or the end lies before the start.
// Markers are whole lines; they are looked for in the trailer (from the last
// "[Comments]" line on), or in the whole file when it has no "[Comments]" line.
struct LogSections {
    QByteArray comments;
    QByteArray advancedData;
    QByteArray settings;
    QByteArray script;
    // "[Settings End]" lies at least 101 characters behind "[Settings]": the
    // settings can be applied.
    bool settingsApplicable = false;
    // The file holds its "[Comments]" and "[Comments End]" lines: it was
    // closed with its trailer (a file left by a crash has none).
    bool commentsSection = false;

    // The conditions under which a section is handed on: advanced data and
    // settings longer than 10 characters, a script whose text after its first
    // line is longer than 23 characters.
    bool hasAdvancedData() const { return advancedData.size() > 10; }
    bool hasSettings() const { return settings.size() > 10; }
    bool hasScript() const;
};

// The trailer is looked for from the file's end backwards, a window at a
// time, and only the sections' own lines are read again: a file with its
// trailer reads the trailer alone, and no more than a window and the
// sections are held.
LogSections findLogSections(LogSource& source, qsizetype windowBytes = LogWindow::kDefaultBytes);
LogSections findLogSections(const QByteArray& text);

// Lines a section takes in the line count estimate: its own lines and its two markers.
qint64 sectionLines(const QByteArray& body);

// Reads the comments section into the table, replacing what it held:
// time, TAB, text, TAB, colour per line; time, TAB, text takes colour "255";
// an empty field after the time is skipped. The decimal repair applies to the
// time only: a comment's text keeps its "." and ",". Reading stops at an empty
// line, before a line shorter than three characters, and after 1000 comments.
// Afterwards `CommentCount` and `CurrentComment` are the number read.
int readLogComments(const QByteArray& body, recording::CommentsTable& table,
                    const shell::DecimalChars& dc);

// A LOG file left without its trailer (the program ended by a crash) has its
// comments in the journal that the recording kept beside the autosave copy
// (recording/comments_journal.h). Looks in `journalFolder` for the journal of
// the LOG file `logPath` with the creation line's `createdDate` and
// `createdTime`, and reads its comments into the table, replacing what it
// held, the last one current. Returns the journal's path, "" when there is
// none (the table is left alone then).
QString readJournalComments(const QString& journalFolder, const QString& logPath,
                            const QString& createdDate, const QString& createdTime,
                            recording::CommentsTable& table, const shell::DecimalChars& dc);

// The owners of the other sections. Each takes the section's bytes (Windows-1252,
// lines ended by CR LF) as it would take the content of its own file, but the
// bytes name no file: afterwards a "Save" of that owner asks for a name, and
// the settings store's file entries ("Advanced File", "Events File", "INI
// File") stay as they were. `logPath` names the LOG file in the owner's
// reports. Errors in the text are the owner's to report.

// The advanced data table (the records of an advanced data file).
class AdvancedSectionReader {
public:
    virtual ~AdvancedSectionReader() = default;
    virtual void loadAdvancedSection(const QByteArray& body, const QString& logPath) = 0;
};

// The script (the records of a script file). Called only after the user agreed.
class ScriptSectionReader {
public:
    virtual ~ScriptSectionReader() = default;
    virtual void adoptScriptSection(const QByteArray& body, const QString& logPath) = 0;
};

// Windows, charts and pens (the records of a settings file): applied as a
// settings file is loaded, closing the chart windows and making those of the
// records.
class SettingsSectionReader {
public:
    virtual ~SettingsSectionReader() = default;
    virtual void applySettingsSection(const QByteArray& body, const QString& logPath) = 0;
};

// Any of them may be null: that section is kept (see `LogReading::lastSections`)
// and not applied.
struct SectionReaders {
    AdvancedSectionReader* advanced = nullptr;
    ScriptSectionReader* script = nullptr;
    SettingsSectionReader* settings = nullptr;
};

}  // namespace logfiles
