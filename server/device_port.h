#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

#include "platform/com_port_map.h"

class QSerialPort;

namespace shell {
class SettingsStore;
}

namespace server {

// The serial port of one device, as the acquisition uses it: open by port
// number at 9600 baud 8N1, raw bytes in and out, never blocking.
class DevicePort {
public:
    virtual ~DevicePort() = default;
    virtual bool open(int portNumber) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // The number the port was opened with; 0 when closed.
    virtual int portNumber() const = 0;
    // False when the port has failed (a device unplugged, a pseudo-terminal
    // whose other side has gone).
    virtual bool stateOk() const = 0;
    virtual qint64 bytesWaiting() = 0;
    virtual QByteArray readAll() = 0;
    virtual qint64 write(const QByteArray& bytes) = 0;
};

using PortFactory = std::function<std::unique_ptr<DevicePort>()>;

// COM port n of the data server: the server's port folder (its setting
// "PortFolder", or Ryx_Server/ports in the user's config folder).
using PortMap = platform::ComPortMap;

// The server's settings file: the one the environment names
// (keys::kSettingsFileVariable), else <config folder>/Ryx_Server/Ryx_Server.conf.
QString settingsFilePath();
// The folder "ports" beside the settings file.
QString defaultPortFolder();
// The folder of the server setting "PortFolder", or the default folder.
QString portFolderFromSettings(const shell::SettingsStore& settings);
// The folder of the server setting "DefFolder", or `programFolder`.
QString definitionFolderFromSettings(const shell::SettingsStore& settings,
                                     const QString& programFolder);

// A DevicePort over QSerialPort. Qt reads the device in the event loop, so
// bytesWaiting() is what arrived up to the last return to the loop.
class SerialDevicePort : public DevicePort {
public:
    explicit SerialDevicePort(const PortMap& map);
    ~SerialDevicePort() override;

    bool open(int portNumber) override;
    void close() override;
    bool isOpen() const override;
    int portNumber() const override { return m_portNumber; }
    bool stateOk() const override;
    qint64 bytesWaiting() override;
    QByteArray readAll() override;
    qint64 write(const QByteArray& bytes) override;

private:
    const PortMap& m_map;
    std::unique_ptr<QSerialPort> m_port;
    int m_portNumber = 0;
};

// Serial ports that find their devices through `map` (which must outlive them).
PortFactory serialPortFactory(const PortMap& map);

}  // namespace server
