/*
 * Makes a pseudo-terminal and moves bytes through its master side without blocking. open() keeps
 * both descriptors in local variables and stores them in the members only at the end, so a failed
 * attempt leaves the object closed. The other methods go by those members: -1 means closed, and
 * then they write nothing, read nothing and report no pending bytes.
 */
#include "platform/pty.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace platform {

namespace {
// Reads errno, so it has to be called before another system call such as close() can change it.
QString systemError(const char* what) {
    return QString::fromLatin1(what) + QStringLiteral(": ") +
           QString::fromLocal8Bit(strerror(errno));
}
}  // namespace

PseudoTerminal::~PseudoTerminal() { close(); }

bool PseudoTerminal::open(QString* error) {
    close();
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0) {
        if (error) *error = systemError("posix_openpt");
        return false;
    }
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        if (error) *error = systemError("grantpt/unlockpt");
        ::close(master);
        return false;
    }
    char name[256] = {};
    if (::ptsname_r(master, name, sizeof name) != 0) {
        if (error) *error = systemError("ptsname");
        ::close(master);
        return false;
    }
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (slave < 0) {
        if (error) *error = systemError("open slave");
        ::close(master);
        return false;
    }
    // Raw bytes both ways: no echo, no line editing, no CR/LF translation.
    struct termios tio;
    if (::tcgetattr(slave, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::cfsetispeed(&tio, B9600);
        ::cfsetospeed(&tio, B9600);
        ::tcsetattr(slave, TCSANOW, &tio);
    }
    const int flags = ::fcntl(master, F_GETFL);
    ::fcntl(master, F_SETFL, flags | O_NONBLOCK);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    m_master = master;
    m_slave = slave;
    m_slavePath = QString::fromLocal8Bit(name);
    return true;
}

void PseudoTerminal::close() {
    if (m_slave >= 0) ::close(m_slave);
    if (m_master >= 0) ::close(m_master);
    m_slave = m_master = -1;
    m_slavePath.clear();
}

qint64 PseudoTerminal::write(const QByteArray& bytes) {
    if (m_master < 0) return -1;
    const ssize_t n = ::write(m_master, bytes.constData(), static_cast<size_t>(bytes.size()));
    // A full buffer counts as 0 bytes taken, so the caller can try again later; -1 is left for
    // other errors and a closed terminal.
    if (n < 0) return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
    return n;
}

QByteArray PseudoTerminal::readAvailable() {
    QByteArray out;
    if (m_master < 0) return out;
    char buf[512];
    while (true) {
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        // With 1200 bytes waiting the reads could give 512, 512 and 176; the next one fails with
        // EAGAIN, as the master is non-blocking, and ends the loop.
        if (n <= 0) break;
        out.append(buf, static_cast<int>(n));
    }
    return out;
}

int PseudoTerminal::pendingForReader() const {
    int n = 0;
    if (m_slave < 0 || ::ioctl(m_slave, FIONREAD, &n) != 0) return 0;
    return n;
}

void PseudoTerminal::discardPendingForReader() {
    if (m_slave >= 0) ::tcflush(m_slave, TCIFLUSH);
}

}  // namespace platform
