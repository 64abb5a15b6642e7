/*
 * Brings a server program up and reports through `finished` how that went. launch() answers
 * hopeless requests at once, otherwise it creates one Wait per program file and probes the port. A
 * connection ends the wait as Ready; a failure goes to onProbeFailed(), which decides whether a
 * program must be started, and from then on the poll timer repeats the probe until the time limit.
 * A wait that reaches its outcome ends in finish(), which deletes the Wait, so its pointer must
 * not be used after that call.
 */
#include "comm/data_client_launcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QTcpSocket>
#include <QTimer>

#include "platform/process_table.h"
#include "shell/data_server_program.h"

namespace comm {

// State of one wait, held in m_waits from launch() until finish() or the destructor deletes it.
struct LocalServerLauncher::Wait {
    QString serverName;
    QString program;
    quint16 port = 0;
    // Also set while the wait relies on an earlier process: it means that polling is under way,
    // not that this wait started something.
    bool programStarted = false;
    // Waiting on a program started for an earlier request instead of one of
    // our own: should it end without answering, one is started after all.
    bool waitsOnEarlier = false;
    QElapsedTimer clock;
    QTimer* poll = nullptr;
    QTcpSocket* probe = nullptr;
};

namespace {

const QString kExe = QStringLiteral(".exe");

// The signals are cut first, so that abort() cannot call back with a Wait that is about to go.
// deleteLater() is needed because this also runs inside the socket's own signals.
void dropSocket(QTcpSocket* socket, QObject* receiver) {
    if (!socket) return;
    QObject::disconnect(socket, nullptr, receiver, nullptr);
    socket->abort();
    socket->deleteLater();
}

bool isExecutableFile(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

}  // namespace

LocalServerLauncher::LocalServerLauncher(QObject* parent)
    : QObject(parent), m_programFolder(QCoreApplication::applicationDirPath()) {}

LocalServerLauncher::~LocalServerLauncher() {
    // Waits still open end without `finished`; their timers are children of the launcher and go
    // with it.
    for (Wait* w : qAsConst(m_waits)) {
        dropSocket(w->probe, this);
        delete w;
    }
}

bool LocalServerLauncher::isAcceptableName(const QString& serverName) {
    return shell::isAcceptableServerName(serverName);
}

QString LocalServerLauncher::plainName(const QString& serverName) {
    if (serverName.endsWith(kExe, Qt::CaseInsensitive)) return serverName.chopped(kExe.size());
    return serverName;
}

// The path returned is the key of m_waits and m_started, so "abc" and "abc.exe" lead to the same
// wait.
QString LocalServerLauncher::programFile(const QString& serverName) const {
    const QString name = plainName(serverName);
    if (!isAcceptableName(name)) return QString();
    const QDir folder(m_programFolder);
    const QString plain = folder.absoluteFilePath(QStringLiteral("tcp") + name);
    if (isExecutableFile(plain)) return plain;
    if (isExecutableFile(plain + kExe)) return plain + kExe;
    return QString();
}

bool LocalServerLauncher::isWaiting(const QString& serverName) const {
    const QString program = programFile(serverName);
    return !program.isEmpty() && m_waits.contains(program);
}

void LocalServerLauncher::launch(const QString& serverName, quint16 port) {
    if (serverName.isEmpty() || serverName == QLatin1String("none")) {
        emit finished(serverName, Outcome::NoServer);
        return;
    }
    if (!isAcceptableName(plainName(serverName)) || port == 0) {
        emit finished(serverName, Outcome::Refused);
        return;
    }
    const QString program = programFile(serverName);
    if (program.isEmpty()) {
        emit finished(serverName, Outcome::Missing);
        return;
    }
    // The request under way keeps its own port and name; the single `finished` carries that first
    // name.
    if (m_waits.contains(program)) return;  // it is coming up already

    auto* w = new Wait;
    w->serverName = serverName;
    w->program = program;
    w->port = port;
    w->clock.start();
    // The timer stays stopped until a probe has failed, since a server that already listens needs
    // no polling.
    w->poll = new QTimer(this);
    w->poll->setInterval(m_pollMs);
    connect(w->poll, &QTimer::timeout, this, [this, w] { onPollTick(w); });
    m_waits.insert(program, w);
    // A server that runs already is only reached, not started again.
    probe(w);
}

void LocalServerLauncher::probe(Wait* w) {
    // A probe that is still connecting is left to finish, so ticks do not pile up sockets.
    if (w->probe) return;
    w->probe = new QTcpSocket(this);
    connect(w->probe, &QTcpSocket::connected, this, [this, w] { finish(w, Outcome::Ready); });
    connect(w->probe, &QTcpSocket::errorOccurred, this, [this, w] { onProbeFailed(w); });
    w->probe->connectToHost(QHostAddress(QHostAddress::LocalHost), w->port);
}

void LocalServerLauncher::onProbeFailed(Wait* w) {
    dropSocket(w->probe, this);
    w->probe = nullptr;

    // The program started here before is still coming up (or hangs): a
    // second one would only find its port taken.
    const qint64 earlier = m_started.value(w->program, 0);
    const bool earlierRuns = earlier > 0 && platform::processRunning(earlier);
    // A program this wait started itself is not started twice, even if it has ended: the wait then
    // runs to its time limit. Only when an earlier process has ended does control go on to a new
    // start.
    if (w->programStarted && (!w->waitsOnEarlier || earlierRuns)) return;  // next poll tick tries again
    if (earlierRuns) {
        w->programStarted = true;
        w->waitsOnEarlier = true;
        w->poll->start();
        return;
    }
    w->waitsOnEarlier = false;
    // Asked only after a failed probe, so a running server is reached even while starts are not
    // allowed.
    if (m_startAllowed && !m_startAllowed()) {
        finish(w, Outcome::NotAllowed);
        return;
    }
    w->programStarted = true;
    const QString folder = QFileInfo(w->program).absolutePath();
    // The program serves the port the link is waited on; everything else it
    // takes from its own settings, as when it is started by hand.
    const QStringList arguments = {QStringLiteral("--minimized"), QStringLiteral("--port"),
                                   QString::number(w->port)};
    qint64 pid = 0;
    if (!QProcess::startDetached(w->program, arguments, folder, &pid)) {
        finish(w, Outcome::StartFailed);
        return;
    }
    // The entry outlives the wait, so a later launch() can tell that this process still runs.
    m_started.insert(w->program, pid);
    emit starting(w->serverName, w->program, pid);
    w->poll->start();
}

void LocalServerLauncher::onPollTick(Wait* w) {
    // Checked only on ticks, so the end can come about one interval late. With the defaults, 50000
    // ms at 500 ms per tick, that is about 100 ticks.
    if (w->clock.elapsed() >= m_waitLimitMs) {
        finish(w, Outcome::TimedOut);
        return;
    }
    probe(w);
}

// The wait is removed and deleted before `finished` is emitted, so a receiver may call launch()
// for the same program again and gets a new wait. The name is copied first because it lives in the
// Wait.
void LocalServerLauncher::finish(Wait* w, Outcome outcome) {
    m_waits.remove(w->program);
    dropSocket(w->probe, this);
    w->poll->stop();
    w->poll->disconnect(this);
    w->poll->deleteLater();
    const QString name = w->serverName;
    delete w;
    emit finished(name, outcome);
}

}  // namespace comm
