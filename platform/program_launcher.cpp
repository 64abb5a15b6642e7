/*
 * Finds programs and starts them as processes without a shell. DetachedProgramLauncher passes the
 * name through resolve() for each request, so available(), start() and startHeld() agree on which
 * file is meant as long as the disk does not change. A detached process goes its own way, while a
 * held one is wrapped in a HeldProcess whose destructor ends it.
 */
#include "platform/program_launcher.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace platform {

std::unique_ptr<HeldProgram> ProgramLauncher::startHeld(const QString&, const QStringList&) {
    return nullptr;
}

bool ProgramLauncher::available(const QString& program) const {
    return !program.trimmed().isEmpty();
}

namespace {

class HeldProcess : public HeldProgram {
public:
    HeldProcess(const QString& path, const QStringList& arguments) {
        // Its output would only fill a pipe that nobody reads.
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(path, arguments);
    }
    ~HeldProcess() override {
        // Asks first, then forces: terminate() gets two seconds and kill() another two, so
        // destroying the handle can block for about four seconds.
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.terminate();
        if (!m_process.waitForFinished(2000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
    bool started() { return m_process.waitForStarted(5000); }
    bool running() const override { return m_process.state() == QProcess::Running; }

private:
    QProcess m_process;
};

}  // namespace

DetachedProgramLauncher::DetachedProgramLauncher(QString programFolder)
    : m_programFolder(std::move(programFolder)) {}

QString DetachedProgramLauncher::resolve(const QString& program, const QString& programFolder) {
    const QString name = program.trimmed();
    if (name.isEmpty()) return QString();
    if (name.contains(QLatin1Char('/'))) {
        // A relative path such as "tools/run" is taken from the current directory, not from
        // programFolder.
        const QFileInfo info(name);
        return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }
    if (!programFolder.isEmpty()) {
        const QFileInfo local(QDir(programFolder).filePath(name));
        if (local.isFile() && local.isExecutable()) return local.absoluteFilePath();
    }
    return QStandardPaths::findExecutable(name);
}

bool DetachedProgramLauncher::start(const QString& program, const QStringList& arguments) {
    const QString path = resolve(program, m_programFolder);
    if (path.isEmpty()) return false;
    return QProcess::startDetached(path, arguments);
}

std::unique_ptr<HeldProgram> DetachedProgramLauncher::startHeld(const QString& program,
                                                                const QStringList& arguments) {
    const QString path = resolve(program, m_programFolder);
    if (path.isEmpty()) return nullptr;
    auto held = std::make_unique<HeldProcess>(path, arguments);
    // Waits up to five seconds for the start; on failure the handle is destroyed here and the
    // caller gets null.
    if (!held->started()) return nullptr;
    return held;
}

bool DetachedProgramLauncher::available(const QString& program) const {
    return !resolve(program, m_programFolder).isEmpty();
}

}  // namespace platform
