#pragma once

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "platform/com_port_map.h"
#include "scripts/runner/script_runner.h"

namespace shell {
class SettingsStore;
}

namespace scripts {

// The scripts' serial port (`MSComm1` of the hidden window `frmCOM`): a port
// number, an open state and line settings in the form "9600,n,8,1" (baud
// rate, parity letter n/e/o/m/s, data bits 5..8, stop bits 1, 1.5 or 2). COM
// port n is the device that the program's port map names for it. Nothing here
// reports: a port that cannot be opened stays closed, settings that are
// refused leave the former ones in force, and a write to a closed port is lost.
class ScriptComPort {
public:
    static constexpr int kDefaultPort = 1;
    static const QString kDefaultSettings;  // "19200,n,8,1"

    struct LineSettings {
        qint32 baud = 19200;
        QSerialPort::Parity parity = QSerialPort::NoParity;
        QSerialPort::DataBits dataBits = QSerialPort::Data8;
        QSerialPort::StopBits stopBits = QSerialPort::OneStop;
    };
    // Nothing for a text that is not four such fields.
    static std::optional<LineSettings> parseSettings(const QString& settings);

    // COM port n is the link COM<n> in the folder of the setting "PortFolder"
    // (section "Settings"), by default "ports" beside the settings file, else
    // /dev/ttyS<n-1>.
    static platform::ComPortMap mapFromSettings(const shell::SettingsStore& store);

    explicit ScriptComPort(platform::ComPortMap map);
    ~ScriptComPort();

    // `CommPort`: 1..127; another number, or any change while the port is
    // open, is refused (false).
    int CommPort() const { return m_commPort; }
    bool setCommPort(int port);
    // `PortOpen`: opening fails (false) when the port is absent or in use.
    bool PortOpen() const;
    bool setPortOpen(bool open);
    // `Settings`, applied at once to an open port.
    QString Settings() const { return m_settings; }
    bool setSettings(const QString& settings);
    // `Output`: the bytes go out in one piece; false when the port is closed
    // or the write fails.
    bool Output(const QByteArray& bytes);

    // `frmCOM` unloaded and loaded again (the hardware search): the port is
    // closed, and its number and settings are those of a fresh load.
    void reset();

    platform::ComPortMap& map() { return m_map; }

private:
    void apply(const LineSettings& s);

    platform::ComPortMap m_map;
    std::unique_ptr<QSerialPort> m_port;
    int m_commPort = kDefaultPort;
    QString m_settings = kDefaultSettings;
};

// Rows of class "COM-Port" (open and set up the port, send texts, plain, with
// CR LF or as hexadecimal bytes, show the port's state, close it) and of class
// "Syringe Pump" (the pump's text commands, written one character per tick of
// `Timer1` after a lone CR each). Texts to send go out as they stand in the
// row, never evaluated as formulas: "1E05" is five characters.
//
// The very first pump row of a program run sends its command three times, each
// after the text before has gone out; every later row sends once. A pump row
// that finds a text still going out holds the run until its own first cycle
// starts (the step timer is off meanwhile), and the first row holds until its
// third cycle starts; the run goes on while the last text is still going out.
// A COM-Port row that comes while a pump text is going out waits for it (and
// holds the run meanwhile): a port switched, closed or written to in the
// middle of that text would split it between ports.
class ComPortActions : public QObject, public StepHandler {
    Q_OBJECT

public:
    // `Timer1`'s interval: one character per tick.
    static constexpr int kPumpTickMs = 1;
    // Pump cycles that the first pump row of a program run makes.
    static constexpr int kFirstPumpCycles = 3;

    ComPortActions(ScriptRunner& runner, ScriptComPort& port, QObject* parent = nullptr);

    void executeStep(int nrEvent, StepClass kind) override;

    // The bytes of a hexadecimal text: each pair of characters one byte; a
    // pair that is not hexadecimal adds nothing, an odd last character is
    // ignored.
    static QByteArray hexBytes(const QString& hex);
    // The pump's text for an Action with its evaluated Value1, CR LF ended;
    // nothing for an Action or a value that sends no text.
    static std::optional<QByteArray> pumpText(const QString& action, const QString& value,
                                              const shell::DecimalChars& dc);
    // The text of "Show Port Settings".
    QString portInformation() const;

    // `PumpSends`: pump cycles made in this program run.
    int PumpSends() const { return m_pumpSends; }
    // A pump text is going out, or cycles or COM-Port rows wait for it.
    bool pumpBusy() const { return m_timer1.isActive() || !m_cycles.empty(); }

private:
    // A pump cycle, or the work of a COM-Port row that waits for the pump's
    // text to have gone out.
    struct Cycle {
        std::optional<QByteArray> text;
        std::function<void()> portWork;
        // The row whose hold of the run ends when this one starts; 0: none.
        int endsHoldOf = 0;
    };

    void comPort(int nrEvent);
    void syringePump(int nrEvent);
    // Selects port P for sending: opened when it is the port, else the open
    // port is closed first and P opened.
    void selectPort(std::optional<int> port);
    void setPortSettings(std::optional<int> port, const QString& settings);
    void runCycles();
    void timer1Tick();

    ScriptRunner& m_runner;
    ScriptModel& m_model;
    ScriptComPort& m_port;

    QByteArray m_serialBuffer;  // `SerialBuffer`
    QTimer m_timer1;            // `Timer1`
    int m_pumpSends = 0;        // `PumpSends`, a 16-bit count that stops at 32767
    std::deque<Cycle> m_cycles;
};

}  // namespace scripts
