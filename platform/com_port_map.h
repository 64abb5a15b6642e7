#pragma once

#include <QString>

namespace platform {

// COM port n on this system: the link COM<n> in the port folder when there is
// one (a USB adapter, a pseudo-terminal), otherwise the n-th serial port
// /dev/ttyS<n-1>. The data server and the main program's scripts find their
// serial devices the same way; each program names its own folder.
class ComPortMap {
public:
    static constexpr int kFirstPort = 1;
    static constexpr int kLastPort = 127;

    // `fallbackPattern` gets n-1 for %1; empty: no port without a link.
    explicit ComPortMap(QString folder, QString fallbackPattern = QStringLiteral("/dev/ttyS%1"));

    // The device path of port n; empty when there is none.
    QString devicePath(int portNumber) const;
    const QString& folder() const { return m_folder; }
    void setFolder(const QString& folder) { m_folder = folder; }

private:
    QString m_folder;
    QString m_fallbackPattern;
};

}  // namespace platform
