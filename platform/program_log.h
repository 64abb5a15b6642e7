#pragma once

#include <QString>

namespace platform {

// Where a program says what went wrong when nobody is there to be asked (after
// a termination signal or an Exit without questions): every line goes to
// standard error and, with its date and time, to the log file. A full disk
// leaves standard error as the one place that still hears of it.
class ProgramLog {
public:
    // `programName` leads each line on standard error; `filePath` is the log
    // file, appended to (its folder is made when missing).
    ProgramLog(QString programName, QString filePath);

    // A text of several lines is written as one line. False when the log file
    // could not take it (standard error has it all the same).
    bool write(const QString& text) const;

    const QString& filePath() const { return m_filePath; }

private:
    QString m_programName;
    QString m_filePath;
};

}  // namespace platform
