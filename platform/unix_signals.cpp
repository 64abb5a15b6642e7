#include "platform/unix_signals.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {
int g_fds[2] = {-1, -1};
// A closed terminal or ssh session sends SIGHUP: the program ends through its
// own shut-down as on SIGTERM, instead of dying on the spot.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

void handler(int sig) {
    const unsigned char b = static_cast<unsigned char>(sig);
    // Nothing else is safe in a signal handler; the event loop does the work.
    [[maybe_unused]] ssize_t n = ::write(g_fds[0], &b, 1);
}

// A program started with the signal ignored (nohup) keeps it ignored.
bool ignoredAtStart(int sig) {
    struct sigaction old = {};
    return ::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN;
}
}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    if (g_fds[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_fds) != 0) return;
    m_notifier = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::onReadable);
    struct sigaction sa = {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : kSignals) {
        if (sig == SIGHUP && ignoredAtStart(sig)) continue;
        if (::sigaction(sig, &sa, nullptr) == 0) m_handled.push_back(sig);
    }
}

TerminationSignals::~TerminationSignals() {
    struct sigaction sa = {};
    sa.sa_handler = SIG_DFL;
    for (int sig : m_handled) ::sigaction(sig, &sa, nullptr);
}

void TerminationSignals::onReadable() {
    unsigned char b = 0;
    if (::read(g_fds[1], &b, 1) == 1) emit terminationRequested(b);
}

}  // namespace platform
