#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include "comm/tcp_control.h"

namespace loadtool {

// A remote-control client of the main program that adds comments: it
// registers on the program's remote-control port and sends "COMMENT" lines,
// one at a time or a burst of them in one write, and counts the comments the
// program answers as refused.
class RemoteCommenter : public QObject {
    Q_OBJECT

public:
    RemoteCommenter(quint16 port, const QString& name = QStringLiteral("orvane_load"),
                    QObject* parent = nullptr);

    // Connects (again) and registers.
    void connectToProgram();
    // The program has answered the registration.
    bool registered() const;
    // Sends one comment.
    void sendComment(const QString& text);
    // Sends `count` comments in one write: "<prefix> 1" .. "<prefix> <count>".
    void sendBurst(int count, const QString& prefix);
    qint64 sent() const { return m_sent; }
    // "Comment:" answers that refused a comment.
    qint64 refused() const { return m_refused; }
    // Asks for "Read All"; the program answers once it has taken everything
    // sent before the question: readAllAnswered gives the ms it took.
    void askReadAll();

signals:
    void commentRefused(const QString& text);
    void readAllAnswered(qint64 ms);

private:
    comm::TCPControl m_tcp;
    QElapsedTimer m_asked;
    qint64 m_sent = 0;
    qint64 m_refused = 0;
};

}  // namespace loadtool
