#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <vector>

namespace platform {

// Turns SIGINT, SIGTERM and SIGHUP into a Qt signal delivered on the event loop, so a
// program ends through its normal close path (a signal handler may do almost
// nothing itself). SIGHUP stays ignored when the program was started with it
// ignored (nohup). One instance per process.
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
    std::vector<int> m_handled;  // the signals whose handler this instance set
};

}  // namespace platform
