#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>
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
    // Tells the user what the intake refused (status bar and program log).
    virtual void intakeNotice(const QString& text) { Q_UNUSED(text); }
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
// A row is read completely before anything of it is stored. Channels that a
// row does not carry are 0, and so is a value that is no number or lies
// outside what a single holds (NaN, inf, 1e309, 3.5e38, "", "1e"): the row
// keeps its other channels. A row whose time is no number cannot be placed
// and is dropped (it is counted); the rows after it in the payload are read.
// Every index is checked against the buffer's 80 columns and 28,801 rows.
// Fields and values are read as the wire protocol defines them
// (comm::wire::DataRowReader, readChannelValue).
//
// What was refused is told to the user per link, at once for the first and
// then at most once a minute, with the counts since the last notice.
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

    // The least time between two notices of one link (a minute).
    static constexpr int kRefusalNoticeMs = 60000;
    void setRefusalNoticeIntervalMs(int ms) { m_noticeIntervalMs = ms; }

private:
    static constexpr int kMaxValues = kMaxUnits * kChannelsPerUnit;
    struct ParsedRow {
        qint64 stamp = 0;
        std::array<float, kMaxValues> values{};
    };

    // What was refused from one link since its last notice.
    struct Refused {
        QString sender;
        int values = 0;
        int rows = 0;
        QElapsedTimer lastNotice;  // invalid: never told
    };

    void primaryPayload(const QString& sender, const QString& data);
    void additionalPayload(const QString& sender, const QString& data);
    // Reads one row: a time and up to `valueCount` values. A value that cannot
    // be taken is 0 and counted in `refused`. False when the time is not readable.
    bool parseRow(QStringView text, int valueCount, ParsedRow& row, int& refused) const;
    // Counts what link `source` had refused and tells it when a notice is due.
    void noteRefused(int source, const QString& sender, int values, int rows);
    void tellRefused();

    RowStep& m_step;
    IntakeHost& m_host;
    shell::DecimalChars m_dc;
    int m_numDataPoints = -1;
    ParsedRow m_row;
    std::array<Refused, 3> m_refused;  // by source: 1 primary, 2 additional
    int m_noticeIntervalMs = kRefusalNoticeMs;
    QTimer m_noticeTimer;  // due when a link's counts wait for their notice
};

}  // namespace recording
