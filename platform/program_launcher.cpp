#include "platform/program_launcher.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace platform {

DetachedProgramLauncher::DetachedProgramLauncher(QString programFolder)
    : m_programFolder(std::move(programFolder)) {}

QString DetachedProgramLauncher::resolve(const QString& program, const QString& programFolder) {
    const QString name = program.trimmed();
    if (name.isEmpty()) return QString();
    if (name.contains(QLatin1Char('/'))) {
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

}  // namespace platform
