/*
 * Helpers for tests that work with real processes, sockets, files and settings folders. Settings
 * and data are redirected to temporary folders through the XDG variables, for the test itself and
 * for the programs it starts. Waiting is done by waitFor(), which keeps the Qt event loop running,
 * so process and socket states can change while a test waits; waitForLine() and the signal helpers
 * build on it. Started programs carry a marker in their environment by which leftovers are found
 * and killed.
 */
#include "tests/support/test_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QThread>
#include <QUuid>

#include "platform/process_table.h"

namespace testsupport {

namespace {
// Made on first use and kept until the test program exits, when the folder is removed with its
// contents.
QTemporaryDir* sessionHome() {
    static QTemporaryDir dir;
    return &dir;
}
}  // namespace

// Must run before the application object is made, because Qt chooses its platform plugin then. A
// platform already set from outside is kept.
void prepareEnvironment() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(false);
    QTemporaryDir* home = sessionHome();
    QDir(home->path()).mkpath("config");
    QDir(home->path()).mkpath("data");
    qputenv("XDG_CONFIG_HOME", QDir(home->path()).filePath("config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", QDir(home->path()).filePath("data").toLocal8Bit());
}

// Starts from the environment of the test and replaces single entries, so PATH and the like still
// reach the program.
QProcessEnvironment programEnvironment(const QString& configFolder, const QString& dataFolder,
                                       const ProcessMarker& marker) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", configFolder);
    env.insert("XDG_DATA_HOME", dataFolder);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    marker.addTo(env);
    return env;
}

void prepareOrvaneProcess(QProcess& process, const QString& configFolder, const QString& dataFolder,
                          const ProcessMarker& marker) {
    process.setProcessEnvironment(programEnvironment(configFolder, dataFolder, marker));
    // Both output channels arrive on standard output, so error text has to be read from there as
    // well.
    process.setProcessChannelMode(QProcess::MergedChannels);
}

QString binDir() {
    QString dir = qEnvironmentVariable("ORVANE_BIN_DIR");
    if (dir.isEmpty()) dir = QCoreApplication::applicationDirPath() + "/../bin";
    return QDir(dir).absolutePath();
}

// The old values are read in the initializer list, before the body overwrites them, and the
// destructor puts them back. Scopes can be nested if they end in reverse order.
ScopedConfigHome::ScopedConfigHome()
    : m_dir(std::make_unique<QTemporaryDir>()),
      m_oldConfig(qgetenv("XDG_CONFIG_HOME")),
      m_oldData(qgetenv("XDG_DATA_HOME")) {
    QDir(m_dir->path()).mkpath("config");
    QDir(m_dir->path()).mkpath("data");
    qputenv("XDG_CONFIG_HOME", QDir(m_dir->path()).filePath("config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", QDir(m_dir->path()).filePath("data").toLocal8Bit());
}

ScopedConfigHome::~ScopedConfigHome() {
    qputenv("XDG_CONFIG_HOME", m_oldConfig);
    qputenv("XDG_DATA_HOME", m_oldData);
}

QString ScopedConfigHome::path() const { return QDir(m_dir->path()).filePath("config"); }

// A fresh UUID per marker keeps test runs side by side from killing each other's programs.
ProcessMarker::ProcessMarker() : m_token(QUuid::createUuid().toByteArray(QUuid::WithoutBraces)) {}

ProcessMarker::~ProcessMarker() { killAll(); }

void ProcessMarker::addTo(QProcessEnvironment& env) const {
    env.insert(QString::fromLatin1(kName), QString::fromLatin1(m_token));
}

// Returns how many marked processes were found, so zero means that nothing was left running.
int ProcessMarker::killAll() const {
    const QList<qint64> pids = platform::processesWithEnvironmentEntry(environmentEntry());
    for (qint64 pid : pids) platform::killProcess(pid);
    return pids.size();
}

bool endWithSigterm(QProcess& process, int timeoutMs) {
    return endWithSignal(process, SIGTERM, timeoutMs);
}

// False means that the signal did not end the process in time. It is then killed, so the caller
// has no running process left to care for, but the result stays false. A process that is not
// running counts as ended.
bool endWithSignal(QProcess& process, int signalNumber, int timeoutMs) {
    if (process.state() == QProcess::NotRunning) return true;
    ::kill(static_cast<pid_t>(process.processId()), signalNumber);
    const bool ended = waitFor([&] { return process.state() == QProcess::NotRunning; }, timeoutMs);
    if (!ended) {
        process.kill();
        process.waitForFinished(5000);
    }
    return ended;
}

// No value means that pdftotext is not installed, so a caller can tell that from an empty string,
// which a page without text or a failed run gives. First and last page are the same number, which
// limits the output to one page.
std::optional<QString> pdfPageText(const QString& pdf, int page) {
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty()) return std::nullopt;
    QProcess text;
    text.start(pdftotext, {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page),
                           QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-")});
    if (!text.waitForFinished(30000)) return QString();
    // The page's font sets "fi" and "fl" as ligatures, which the text comes
    // back with (a temporary folder named "...fi..." would not match).
    return QString::fromUtf8(text.readAllStandardOutput())
        .normalized(QString::NormalizationForm_KC);
}

// A file that cannot be opened gives the same result as an empty one.
QByteArray fileContents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

SimulatedDataServer::SimulatedDataServer()
    : m_simulator(std::make_unique<QProcess>()), m_server(std::make_unique<QProcess>()) {}

// The server goes before the simulator, the reverse of the start order.
SimulatedDataServer::~SimulatedDataServer() {
    endWithSigterm(*m_server);
    endWithSigterm(*m_simulator);
}

// The server is started only once the simulator has printed "ready". On failure, errors holds the
// standard error text of the process that did not come up.
bool SimulatedDataServer::start(const QProcessEnvironment& env, const QString& portFolder,
                                int devices, int rate) {
    m_simulator->setProcessEnvironment(env);
    m_simulator->start(QDir(binDir()).filePath("ryx_simulator"),
                       {portFolder, "--devices", QString::number(devices), "--rate",
                        QString::number(rate)});
    if (waitForLine(*m_simulator, "ready").isEmpty()) {
        errors = QString::fromLocal8Bit(m_simulator->readAllStandardError());
        return false;
    }
    m_server->setProcessEnvironment(env);
    m_server->start(QDir(binDir()).filePath("tcpRyx_Server"),
                    {"--minimized", "--port", "0", "--port-folder", portFolder});
    const QString prefix = QStringLiteral("listening 127.0.0.1:");
    const QString listening = waitForLine(*m_server, prefix);
    if (listening.isEmpty()) {
        errors = QString::fromLocal8Bit(m_server->readAllStandardError());
        return false;
    }
    port = listening.mid(prefix.size()).trimmed();
    return true;
}

WarningLog::WarningLog() {
    store().clear();
    m_previous = qInstallMessageHandler(&WarningLog::handler);
}

WarningLog::~WarningLog() { qInstallMessageHandler(m_previous); }

// Static, because a Qt message handler is a plain function that is given no object. The list is
// therefore shared, and each new WarningLog empties it.
QStringList& WarningLog::store() {
    static QStringList lines;
    return lines;
}

void WarningLog::handler(QtMsgType type, const QMessageLogContext&, const QString& text) {
    // Messages of other types are dropped while the log is installed; nothing is passed on to the
    // previous handler.
    if (type == QtWarningMsg) store() << text;
}

QByteArray commentWithControlBytes() {
    // The literal is split because a hex escape takes every hex digit after it: "\x1Ac" would be
    // one escape, not byte 1A and the letter c.
    static const char bytes[] =
        "COMMENT a\0b\x1A"
        "c\x0B"
        "d\x0C"
        "e\x1B"
        "f\x7F"
        "g\xFF";
    // The length is given because the text holds a null byte: reading up to the first null would
    // give 9 of the 22 bytes. The 1 taken off is the closing null.
    return QByteArray(bytes, sizeof bytes - 1);
}

bool waitFor(const std::function<bool()>& pred, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        // Asks once more after the deadline, so a condition met during the last pass still counts.
        if (deadline.hasExpired()) return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

QString waitForLine(QProcess& process, const QString& prefix, int timeoutMs) {
    QString found;
    QString seen;
    waitFor(
        [&] {
            // Output is collected over all passes, since a line can arrive in pieces. It is read
            // before the process state is checked, so the last lines of an ended process are still
            // searched.
            seen += QString::fromLocal8Bit(process.readAllStandardOutput());
            for (const QString& l : seen.split(QLatin1Char('\n'))) {
                if (l.startsWith(prefix)) {
                    found = l;
                    return true;
                }
            }
            // Ends the wait early when the process is gone; the result is then empty, as after a
            // timeout.
            return process.state() == QProcess::NotRunning;
        },
        timeoutMs);
    return found;
}

qint64 residentKiB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith("VmRSS:")) continue;
        bool ok = false;
        // A line "VmRSS:   5120 kB" loses its first 6 characters and the blanks, and the first
        // word, "5120", is the result.
        const qint64 kib = line.mid(6).trimmed().split(' ').value(0).toLongLong(&ok);
        return ok ? kib : -1;
    }
    return -1;
}

std::unique_ptr<QTcpSocket> connectNotReading(quint16 port) {
    // The receive buffer is set before the connection, so that the window
    // the peer sees stays small.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return nullptr;
    const int small = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return nullptr;
    }
    auto socket = std::make_unique<QTcpSocket>();
    // Limits Qt's own buffer as well. Without it Qt would keep emptying the system's buffer into
    // memory, and the peer would never be held up.
    socket->setReadBufferSize(small);
    // The socket owns the descriptor only after this succeeds; until then it has to be closed by
    // hand.
    if (!socket->setSocketDescriptor(fd)) {
        ::close(fd);
        return nullptr;
    }
    return socket;
}

namespace {
// The registration as the wire protocol has it: "SenderID", the name, byte 255.
QByteArray registration(const QString& name) { return "SenderID" + name.toLatin1() + '\xFF'; }
}  // namespace

std::unique_ptr<QTcpSocket> askWithoutReading(quint16 port, const QString& name,
                                              const QByteArray& request, int count) {
    std::unique_ptr<QTcpSocket> socket = connectNotReading(port);
    if (!socket) return nullptr;
    socket->write(registration(name));
    QByteArray burst;
    for (int i = 0; i < 1000; ++i) burst += request;
    // Requests go out in blocks of 1000 to save calls: a count of 2500 writes two blocks, then 500
    // single requests. The data is queued in the socket and leaves as events are processed.
    for (int i = 0; i < count / 1000; ++i) socket->write(burst);
    for (int i = 0; i < count % 1000; ++i) socket->write(request);
    return socket;
}

IdleClient::IdleClient(const QString& name, quint16 port) : m_socket(new QTcpSocket) {
    QObject::connect(m_socket.get(), &QTcpSocket::readyRead, [this] {
        if (m_socket->readAll().contains("ServerID")) m_answered = true;
    });
    m_socket->connectToHost(QStringLiteral("127.0.0.1"), port);
    // Written without waiting for the connection; the socket keeps the data and sends it once
    // connected.
    m_socket->write(registration(name));
}

IdleClient::~IdleClient() = default;

}  // namespace testsupport
