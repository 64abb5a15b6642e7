#pragma once

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <memory>
#include <random>
#include <vector>

#include "platform/pty.h"
#include "server/channel_tables.h"

namespace ryxsim {

struct Options {
    QString portFolder;
    int devices = 1;
    int firstPort = 1;
    double framesPerSecond = 10.0;
    quint32 idBase = 1000;
    quint32 seed = 1;
    bool printFrames = false;
};

// The data server's hardware settings for `devices` simulated devices: device
// d of the tables is the simulator's d-th device, its channels named by their
// usual roles, currents in nA and the temperature in °C, gains 1, offsets 0.
server::ChannelTables definitionTables(int devices);

// One simulated device: a pseudo-terminal linked as COM<port>, sending FT1.2
// frames as the real device does.
class Device {
public:
    Device(int port, quint32 id, quint32 seed);

    bool open(const QString& folder, QString* error);
    void close();

    int port() const { return m_port; }
    const QString& linkPath() const { return m_linkPath; }
    QString slavePath() const { return m_pty.slavePath(); }
    int masterFd() const { return m_pty.masterFd(); }

    // Type 4: six channels, the temperature word and the device ID.
    QByteArray measurementFrame(double seconds, QString* valuesText);
    // Type 1: the six channels in reverse order.
    QByteArray reversedFrame(double seconds);
    // Type 2: the temperature alone.
    QByteArray temperatureFrame(double seconds);
    // Type 5: a device error.
    static QByteArray errorFrame(int code);

    bool send(const QByteArray& bytes);
    // Frames the server wrote to the device, as log lines.
    QStringList takeReceived();

    bool paused = false;

private:
    double channelValue(int c, double seconds);
    int temperatureWord(double seconds);

    int m_port;
    quint32 m_id;
    std::mt19937 m_random;
    std::normal_distribution<double> m_noise{0.0, 1.0};
    platform::PseudoTerminal m_pty;
    QString m_linkPath;
    QByteArray m_received;
};

class Simulator : public QObject {
    Q_OBJECT
public:
    explicit Simulator(Options options, QObject* parent = nullptr);
    ~Simulator() override;

    bool start(QString* error);
    void stop();

private:
    void sendFrames();
    void onDeviceReadable(Device* device);
    void onStdinReadable();
    void command(const QString& line);
    Device* deviceOnPort(int port);
    double seconds() const;

    Options m_options;
    std::vector<std::unique_ptr<Device>> m_devices;
    std::vector<QSocketNotifier*> m_notifiers;
    QSocketNotifier* m_stdin = nullptr;
    QByteArray m_stdinBuffer;
    QTimer m_timer;
    qint64 m_startMs = 0;
};

// FT1.2 variable-length frame around the user bytes.
QByteArray frame(const QByteArray& user);

}  // namespace ryxsim
