#include "platform/com_port_map.h"

#include <QDir>
#include <QFileInfo>

namespace platform {

ComPortMap::ComPortMap(QString folder, QString fallbackPattern)
    : m_folder(std::move(folder)), m_fallbackPattern(std::move(fallbackPattern)) {}

QString ComPortMap::devicePath(int portNumber) const {
    if (portNumber < kFirstPort || portNumber > kLastPort) return QString();
    if (!m_folder.isEmpty()) {
        const QString link = QDir(m_folder).filePath(QStringLiteral("COM%1").arg(portNumber));
        const QFileInfo info(link);
        // A dangling link still names this port: opening it fails, which is
        // the truth about the port.
        if (info.isSymLink() || info.exists()) return link;
    }
    if (m_fallbackPattern.isEmpty()) return QString();
    return m_fallbackPattern.arg(portNumber - 1);
}

}  // namespace platform
