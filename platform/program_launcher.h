#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// Starts outside programs as processes of their own, with an argument list and
// never through a shell, so that no text from settings, scripts or files can
// change what is run. Nothing is waited for and nothing is read back.
class ProgramLauncher {
public:
    virtual ~ProgramLauncher() = default;
    // True when the process was started; false when the program is missing or
    // could not be started.
    virtual bool start(const QString& program, const QStringList& arguments) = 0;
};

// The launcher of the running program: a name without a path separator is
// looked for in `programFolder` first, then along PATH; a path must name an
// executable file.
class DetachedProgramLauncher : public ProgramLauncher {
public:
    explicit DetachedProgramLauncher(QString programFolder = QString());
    bool start(const QString& program, const QStringList& arguments) override;

    // The executable a program name or path stands for; "" when there is none.
    static QString resolve(const QString& program, const QString& programFolder);

private:
    QString m_programFolder;
};

}  // namespace platform
