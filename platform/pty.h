#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// A pseudo-terminal whose slave side stands for a serial device: a program
// opens the slave path like a serial port, and whoever holds this object plays
// the device on the master side. The slave is kept open here as well, in raw
// mode, so the master never sees a hang-up while the reader closes and
// re-opens its side.
class PseudoTerminal {
public:
    PseudoTerminal() = default;
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // False with a reason when no pseudo-terminal could be made.
    bool open(QString* error = nullptr);
    void close();
    bool isOpen() const { return m_master >= 0; }

    // For a read notifier: readable when the slave's reader wrote bytes.
    int masterFd() const { return m_master; }
    QString slavePath() const { return m_slavePath; }

    // Writes without blocking; returns the bytes taken (possibly fewer than
    // given when the reader lags) or -1.
    qint64 write(const QByteArray& bytes);
    // What the slave's reader has written, without blocking.
    QByteArray readAvailable();

    // Bytes written here that the slave's reader has not taken yet, and a way
    // to drop them (a serial line keeps nothing while its port is closed).
    int pendingForReader() const;
    void discardPendingForReader();

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
};

}  // namespace platform
