#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTcpServer>

#include "comm/data_client_host.h"
#include "comm/device_info.h"
#include "comm/tcp_control.h"
#include "tests/support/test_support.h"

namespace clienttest {

class FakeHost : public comm::DataClientHost {
public:
    bool active = false;
    QString rate = "1";
    bool oversampling = false;
    bool optionsVisible = false;
    QStringList labels;  // "source:text"
    QStringList status;

    bool acquisitionActive() const override { return active; }
    QString acquisitionRateText() const override { return rate; }
    bool oversamplingChecked() const override { return oversampling; }
    bool optionsDialogVisible() const override { return optionsVisible; }
    void setLinkStatusLabel(int source, const QString& text) override {
        labels << QString("%1:%2").arg(source).arg(text);
    }
    void showServerStatus(const QString& text) override { status << text; }
};

class FakeTree : public comm::HardwareTreeView {
public:
    int updates = 0;
    int rebuilds = 0;
    void requestHardwareUpdate() override { ++updates; }
    void show_HW() override { ++rebuilds; }
};

// A small data server: a listening link on a loopback port that records what
// its clients send.
class FakeServer {
public:
    // Port 0 leaves the choice of a free port to the system, so the number is read back once the
    // link listens.
    explicit FakeServer(quint16 port = 0) {
        link.setIDName("Ryx_Server");
        link.setPort(port);
        // context is declared after link and so is destroyed before it, which cuts this connection
        // before link's own destructor runs.
        QObject::connect(&link, &comm::TCPControl::MessageIN, &context,
                         [this](const QString&, const QByteArray& m) { messages << m; });
        link.Connect(true);
        m_port = link.listeningPort();
        link.setPort(m_port);  // a restart takes the same port again
    }
    quint16 port() const { return m_port; }
    QString portText() const { return QString::number(m_port); }
    bool listening() const { return link.listeningPort() != 0; }
    void stop() { link.Connect(false, true); }
    void restart() {
        link.setPort(m_port);
        link.Connect(true);
    }
    void send(const QByteArray& message) { link.SendBytes(message); }
    QString client() const { return link.ClientIDName(1); }
    // A connection counts once the client's name is known too, so a wait on this ends after
    // registration.
    bool hasClient() const { return link.ConnectedClients() > 0 && !client().isEmpty(); }
    int count(const QByteArray& message) const { return messages.count(message); }

    comm::TCPControl link;
    QObject context;
    QList<QByteArray> messages;

private:
    quint16 m_port = 0;
};

// A loopback port that nothing listens on (at the moment of the call).
inline quint16 freePort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    const quint16 port = s.serverPort();
    s.close();
    return port;
}

// A real small bitmap file whose pixel bytes hold the byte 255.
inline QByteArray whiteBitmap(int side = 4, QColor color = Qt::white) {
    // White pixels give bytes of 255, the value that also ends a message on the wire, so the
    // bitmap puts the framing to the test.
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

}  // namespace clienttest
