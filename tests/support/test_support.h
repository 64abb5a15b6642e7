#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>

class QTcpSocket;

namespace testsupport {

// Offscreen platform and a private config folder for the whole test program, so
// that no test reads or writes the user's real settings.
void prepareEnvironment();

// Folder that holds the built programs (Orvane, tcpRyx_Server, tools).
QString binDir();

// Points XDG_CONFIG_HOME (and the data folder) at a fresh temporary folder for
// the lifetime of the object, and back to the previous one afterwards.
class ScopedConfigHome {
public:
    ScopedConfigHome();
    ~ScopedConfigHome();
    QString path() const;

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QByteArray m_oldConfig;
    QByteArray m_oldData;
};

// Marks the processes a test starts: put `environmentEntry()` into their
// environment, and every process carrying it (also programs they started
// detached, which inherit it) is killed when the marker goes out of scope.
class ProcessMarker {
public:
    ProcessMarker();
    ~ProcessMarker();
    QByteArray environmentEntry() const { return kName + '=' + m_token; }
    void addTo(QProcessEnvironment& env) const;
    // Kills every marked process now; returns how many were found.
    int killAll() const;

private:
    static inline const QByteArray kName = QByteArrayLiteral("ORVANE_TEST_MARKER");
    QByteArray m_token;
};

// The environment the tests start programs with: the system's, with the
// settings in `configFolder`, the data folder `dataFolder`, the offscreen
// platform and the marker.
QProcessEnvironment programEnvironment(const QString& configFolder, const QString& dataFolder,
                                       const ProcessMarker& marker);

// Prepares `process` to run Orvane as the tests start it: its settings in
// `configFolder`, its data folder `dataFolder`, the offscreen platform, the
// marker in its environment, and its output and errors in one channel.
void prepareOrvaneProcess(class QProcess& process, const QString& configFolder,
                          const QString& dataFolder, const ProcessMarker& marker);

// Asks the process to end with SIGTERM and waits up to `timeoutMs` for it;
// kills it when it does not end. Returns whether it ended by itself.
bool endWithSigterm(class QProcess& process, int timeoutMs = 30000);
// The same with another signal (SIGINT, SIGHUP ...).
bool endWithSignal(class QProcess& process, int signalNumber, int timeoutMs = 30000);

// Keeps the Qt warnings written while it lives, so that a test can see that
// something was reported.
class WarningLog {
public:
    WarningLog();
    ~WarningLog();
    static const QStringList& lines() { return store(); }

private:
    static QStringList& store();
    static void handler(QtMsgType type, const QMessageLogContext&, const QString& text);
    QtMessageHandler m_previous;
};

// A remote client's "COMMENT" message, with its terminator: the text " a" to
// "g" with NUL, 1Ah, VT, FF, ESC and DEL between the letters (blanks, it
// must read " a b c d e f g").
QByteArray commentWithControlBytes();

// Runs the event loop until pred() is true or timeoutMs passes; returns pred().
bool waitFor(const std::function<bool()>& pred, int timeoutMs = 10000);

// The whole content of a file; empty when it cannot be read.
QByteArray fileContents(const QString& path);

// The text of page `page` (1 first) of a PDF file as poppler's pdftotext lays
// it out; nothing when the tool is not installed.
std::optional<QString> pdfPageText(const QString& pdf, int page);

// The device simulator on a pseudo-terminal in `portFolder` and the data
// server reading it on a free loopback port, both with the environment `env`
// (whose config folder must already map COM port 1 to the simulator's first
// device). Both end with the object.
class SimulatedDataServer {
public:
    SimulatedDataServer();
    ~SimulatedDataServer();
    // False, with the reason in `errors`, when either does not come up.
    bool start(const QProcessEnvironment& env, const QString& portFolder, int devices = 1,
               int rate = 10);
    QString port;  // the data server's TCP port
    QString errors;

private:
    std::unique_ptr<class QProcess> m_simulator;
    std::unique_ptr<class QProcess> m_server;
};

// The first line of the process's standard output from now on that starts
// with `prefix`; "" when none came within the time or the process ended.
QString waitForLine(class QProcess& process, const QString& prefix, int timeoutMs = 20000);

// The memory a process holds (its resident set), in KiB; -1 when unknown.
qint64 residentKiB(qint64 pid);

// Whether a program's resident memory says what it keeps: under
// AddressSanitizer (whose build starts the programs the tests run as well)
// freed blocks stay in quarantine, up to 256 MB, so there it grows with all
// that was ever freed.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kResidentMemoryTellsWhatIsKept = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kResidentMemoryTellsWhatIsKept = false;
#else
constexpr bool kResidentMemoryTellsWhatIsKept = true;
#endif
#else
constexpr bool kResidentMemoryTellsWhatIsKept = true;
#endif

// A connection to 127.0.0.1:`port` of a client that reads nothing unless
// the test reads it: the system keeps no more than a few KB for it, and the
// socket takes no more than 4 KB at a time. Null when it cannot connect.
std::unique_ptr<QTcpSocket> connectNotReading(quint16 port);
// Such a client that registers under `name`, then sends `request` `count`
// times; null when it cannot connect.
std::unique_ptr<QTcpSocket> askWithoutReading(quint16 port, const QString& name,
                                              const QByteArray& request, int count);

// A connection to 127.0.0.1:`port` that registers under `name` and then only
// drops what it is sent: a client that stays and asks nothing.
class IdleClient {
public:
    IdleClient(const QString& name, quint16 port);
    ~IdleClient();
    // The server has answered the registration.
    bool answered() const { return m_answered; }

private:
    std::unique_ptr<QTcpSocket> m_socket;
    bool m_answered = false;
};

}  // namespace testsupport
