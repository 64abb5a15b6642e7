#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>

namespace comm {

// Starts a local data-server program and waits, without blocking, until it
// accepts connections on its TCP port: that is the sign that the program is
// ready. A program that already listens there is only reached. The program is
// started at most once per wait, with the port it is waited on ("--minimized
// --port N"), and a second request for the same program while it is coming
// up joins the wait under way. While a program started here still runs, it is
// not started again: the wait for its port goes on instead.
//
// A local data server is the executable "tcp" + its server name in the program
// folder ("tcp" + name + ".exe" is found as well, and a ".exe" behind the name
// is dropped). A name with a path separator or ".." is refused, so that no
// name from the settings or the command line points outside that folder.
class LocalServerLauncher : public QObject {
    Q_OBJECT

public:
    enum class Outcome {
        Ready,        // the port accepts connections
        NoServer,     // the name is "none" or empty: nothing to start
        Refused,      // the name or the port is not acceptable
        Missing,      // no such program in the program folder
        StartFailed,  // the program could not be started
        TimedOut,     // the port stayed closed for the whole wait
        NotAllowed,   // nothing answered, and no program may be started now
    };

    static constexpr int kDefaultPollMs = 500;
    static constexpr int kDefaultWaitLimitMs = 50000;

    explicit LocalServerLauncher(QObject* parent = nullptr);
    ~LocalServerLauncher() override;

    // The folder that holds the server programs; the program's own folder
    // unless set.
    QString programFolder() const { return m_programFolder; }
    void setProgramFolder(const QString& folder) { m_programFolder = folder; }
    void setPollInterval(int ms) { m_pollMs = ms; }
    void setWaitLimit(int ms) { m_waitLimitMs = ms; }
    // Asked right before a program would be started (the program closing
    // starts none); unset, starts are allowed.
    void setStartAllowed(std::function<bool()> allowed) { m_startAllowed = std::move(allowed); }

    static bool isAcceptableName(const QString& serverName);
    // The server name without a ".exe" behind it.
    static QString plainName(const QString& serverName);
    // The program file of a local data server; "" when the name is refused or
    // no such executable exists.
    QString programFile(const QString& serverName) const;

    // Begins the wait for the server `serverName` on 127.0.0.1:`port`, or joins
    // the wait for the same program under way. `finished` follows in any case,
    // at once (before this returns) when there is nothing to wait for.
    void launch(const QString& serverName, quint16 port);
    bool isWaiting(const QString& serverName) const;

signals:
    // The program was started (as process `pid`) and the wait for its port begins.
    void starting(const QString& serverName, const QString& programFile, qint64 pid);
    void finished(const QString& serverName, LocalServerLauncher::Outcome outcome);

private:
    struct Wait;

    void probe(Wait* wait);
    void onProbeFailed(Wait* wait);
    void onPollTick(Wait* wait);
    void finish(Wait* wait, Outcome outcome);

    QString m_programFolder;
    int m_pollMs = kDefaultPollMs;
    int m_waitLimitMs = kDefaultWaitLimitMs;
    QHash<QString, Wait*> m_waits;     // by program file
    QHash<QString, qint64> m_started;  // by program file: the process started last
    std::function<bool()> m_startAllowed;
};

}  // namespace comm
