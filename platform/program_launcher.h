#pragma once

#include <QString>
#include <QStringList>
#include <memory>

namespace platform {

// A program that runs for as long as its starter holds it, for the lock that
// its process stands for (for example a power-save inhibitor). Destroying the
// handle ends the process.
class HeldProgram {
public:
    virtual ~HeldProgram() = default;
    virtual bool running() const = 0;
};

// Starts outside programs as processes of their own, with an argument list and
// never through a shell, so that no text from settings, scripts or files can
// change what is run. Nothing is waited for and nothing is read back.
class ProgramLauncher {
public:
    virtual ~ProgramLauncher() = default;
    // True when the process was started; false when the program is missing or
    // could not be started.
    virtual bool start(const QString& program, const QStringList& arguments) = 0;
    // Starts a program that runs until the handle is destroyed; null when it
    // is missing or could not be started. A launcher that cannot hold
    // programs starts none.
    virtual std::unique_ptr<HeldProgram> startHeld(const QString& program,
                                                   const QStringList& arguments);
    // The program can be found (a start may still fail).
    virtual bool available(const QString& program) const;
};

// The launcher of the running program: a name without a path separator is
// looked for in `programFolder` first, then along PATH; a path must name an
// executable file.
class DetachedProgramLauncher : public ProgramLauncher {
public:
    explicit DetachedProgramLauncher(QString programFolder = QString());
    bool start(const QString& program, const QStringList& arguments) override;
    // The process is this program's child; it ends with the handle, and with
    // this program at the latest.
    std::unique_ptr<HeldProgram> startHeld(const QString& program,
                                           const QStringList& arguments) override;
    bool available(const QString& program) const override;

    // The executable a program name or path stands for; "" when there is none.
    static QString resolve(const QString& program, const QString& programFolder);

private:
    QString m_programFolder;
};

}  // namespace platform
