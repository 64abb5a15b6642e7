#pragma once

#include <QObject>
#include <QSocketNotifier>

namespace platform {

// Turns SIGINT and SIGTERM into a Qt signal delivered on the event loop, so a
// program ends through its normal close path (a signal handler may do almost
// nothing itself). One instance per process.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    void terminationRequested(int signalNumber);

private:
    void onReadable();
    QSocketNotifier* m_notifier = nullptr;
};

}  // namespace platform
