#pragma once

#include <QByteArray>
#include <QString>
#include <array>

#include "comm/line_receivers.h"
#include "recording/data_buffer.h"
#include "shell/number_text.h"

namespace recording {

class RowStep;

// What the intake needs of the main window and the data client.
class IntakeHost {
public:
    virtual ~IntakeHost() = default;
    // Stops the acquisition (the requested number of rows is reached).
    virtual void sstop_Click() = 0;
    // Sends one complete wire message (key, payload, terminator) on the primary link.
    virtual void sendOnPrimary(const QByteArray& message) = 0;
    // Records the polarization of unit 1..80 in mV.
    virtual void setPotential(int unit, float millivolts) = 0;
    // A primary payload as it arrives, for the data-client window while it is visible.
    virtual void showPayload(const QString& payload) { Q_UNUSED(payload); }
};

// a * 256 + b, to the nearest whole number (halves to even), as a 16-bit signed
// integer; 0 when it does not fit.
qint16 MakeWord(double a, double b);
// a * 65536 + b, likewise as a 32-bit signed integer; 0 when it does not fit.
qint32 MakeLong(double a, double b);
// "AnalogOut:" padded to 16 characters, the packed unit and voltage, byte 255.
QByteArray analogOutMessage(qint16 DeviceID, qint16 Voltage);

// Turns the payload of every "data:" message into rows of the data buffer and
// hands each stored primary row to the per-row step. The data client's line
// dispatcher hands it the payloads.
//
// A row is read completely before anything of it is stored: a row with a field
// that is not a number leaves no trace in the buffer (it is counted, and the rest
// of its payload is not read, since its framing can no longer be trusted).
// Channels that a row does not carry are 0. Every index is checked against the
// buffer's 80 columns and 28,801 rows.
class DataIntake : public comm::DataRowReceiver {
public:
    DataIntake(RowStep& step, IntakeHost& host, const shell::DecimalChars& dc);

    // The payload of a "data:" message (without key and terminator) from link
    // `Server` (1 primary, 2 additional, 3 remote-control client, 4 third server).
    // `SenderIDName` is not used.
    void ProcessData(const QString& SenderIDName, const QString& data, int Server) override;

    // Sends the analogue output message for unit `DeviceID` and records `Voltage`
    // as its polarization.
    void SetTavrineAnalogOut(qint16 DeviceID, qint16 Voltage);

    // When equal to `Rows` as a primary payload arrives, the acquisition is
    // stopped instead; -1 (the default) means no limit.
    int numDataPoints() const { return m_numDataPoints; }
    void setNumDataPoints(int rows) { m_numDataPoints = rows; }

private:
    static constexpr int kMaxValues = kMaxUnits * kChannelsPerUnit;
    struct ParsedRow {
        qint64 stamp = 0;
        std::array<float, kMaxValues> values{};
    };

    void primaryPayload(const QString& data);
    void additionalPayload(const QString& data);
    // Reads the row data[begin, end): a time and up to `valueCount` values, each
    // field ended by a TAB (the last one may lack it). False when a field that is
    // read is not a number.
    bool parseRow(const QString& data, int begin, int end, int valueCount, ParsedRow& row) const;

    RowStep& m_step;
    IntakeHost& m_host;
    shell::DecimalChars m_dc;
    int m_numDataPoints = -1;
    ParsedRow m_row;
};

}  // namespace recording
