/*
 * Finds the server's settings file and folders and runs a device's serial port through
 * QSerialPort. A port number becomes a system path through the port map at each open, so a changed
 * mapping counts from the next open on. Reads, writes and the byte count test for an open port
 * first, so they can be called in either state.
 */
#include "server/device_port.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPort>

#include "server/settings_keys.h"
#include "shell/settings_store.h"

namespace server {

QString settingsFilePath() {
    const QString named = qEnvironmentVariable(keys::kSettingsFileVariable);
    if (!named.isEmpty()) return QFileInfo(named).absoluteFilePath();
    return shell::SettingsStore::userFilePath(keys::kApplication);
}

QString defaultPortFolder() {
    // Built from the settings file's own folder, so naming another file in the environment moves
    // the default port folder with it.
    return QDir(QFileInfo(settingsFilePath()).absolutePath()).filePath(QStringLiteral("ports"));
}

QString portFolderFromSettings(const shell::SettingsStore& settings) {
    const QString f =
        settings.read(keys::kSettings, keys::kPortFolder.key(), keys::kPortFolder.def()).trimmed();
    // A setting of blanks only counts as empty after the trimming and gives the default.
    return f.isEmpty() ? defaultPortFolder() : f;
}

QString definitionFolderFromSettings(const shell::SettingsStore& settings,
                                     const QString& programFolder) {
    const QString f =
        settings.read(keys::kSettings, keys::kDefFolder.key(), keys::kDefFolder.def()).trimmed();
    return f.isEmpty() ? programFolder : QDir(f).absolutePath();
}

SerialDevicePort::SerialDevicePort(const PortMap& map)
    : m_map(map), m_port(std::make_unique<QSerialPort>()) {}

SerialDevicePort::~SerialDevicePort() { close(); }

bool SerialDevicePort::open(int portNumber) {
    // Closing first means that a failed open leaves the port closed with number 0, not on its
    // former device.
    close();
    const QString path = m_map.devicePath(portNumber);
    if (path.isEmpty()) return false;
    m_port->setPortName(path);
    m_port->setBaudRate(QSerialPort::Baud9600);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    // stateOk() judges by the last error kept in the port, so one from an earlier use must not
    // carry over to this opening.
    m_port->clearError();
    if (!m_port->open(QIODevice::ReadWrite)) return false;
    m_portNumber = portNumber;
    return true;
}

void SerialDevicePort::close() {
    // QSerialPort answers the closing of a port that is not open with NotOpenError, which
    // stateOk() would take for a failure.
    if (m_port->isOpen()) m_port->close();
    m_portNumber = 0;
}

bool SerialDevicePort::isOpen() const { return m_port->isOpen(); }

bool SerialDevicePort::stateOk() const {
    switch (m_port->error()) {
        case QSerialPort::ResourceError:
        case QSerialPort::DeviceNotFoundError:
        case QSerialPort::PermissionError:
        case QSerialPort::NotOpenError:
        case QSerialPort::UnknownError:
            return false;
        // Other errors, a time-out for example, do not count as the loss of the port.
        default:
            return true;
    }
}

qint64 SerialDevicePort::bytesWaiting() { return m_port->isOpen() ? m_port->bytesAvailable() : 0; }

QByteArray SerialDevicePort::readAll() {
    return m_port->isOpen() ? m_port->readAll() : QByteArray();
}

qint64 SerialDevicePort::write(const QByteArray& bytes) {
    return m_port->isOpen() ? m_port->write(bytes) : -1;
}

PortFactory serialPortFactory(const PortMap& map) {
    // The lambda holds the map by reference, and each call makes a separate port, still closed.
    return
        [&map]() -> std::unique_ptr<DevicePort> { return std::make_unique<SerialDevicePort>(map); };
}

}  // namespace server
