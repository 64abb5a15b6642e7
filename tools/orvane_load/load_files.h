#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace loadtool {

// The files a load run hands the main program on its command line.
struct LoadSetup {
    int charts = 24;           // chart windows of four pens each
    bool tiled = true;         // side by side; false: cascaded, mostly covered
    double windowMinutes = 60; // X window of every chart (scroll mode)
    int fits = 64;             // advanced-data rows, every fit method in turn
    bool fitsOnServer = false; // fits over the server's channels instead of the pens
    int comments = 300;        // added by the script before its timed loop
    bool commentAfterWaits = true;  // the timed loop adds a comment after each wait
    QString serverClass = QStringLiteral("Remote");  // the primary server's name
};

// Pen p (0..3) of chart n (1..).
QString penName(int chart, int pen);

// The settings file: `charts` charts in scroll mode, pens on the 64 channels
// of four units in turn, left and right axes alternating.
QByteArray settingsFile(const LoadSetup& setup);
// The advanced data file: `fits` rows "Fit <pen>" (or "Fit <server><unit>
// chn<channel>"), the methods in turn.
QByteArray advancedDataFile(const LoadSetup& setup);
// What the data lines of a LOG file say, read from its start to its trailer.
struct LogScan {
    qint64 dataLines = 0;
    qint64 firstCounter = -1;
    qint64 lastCounter = -1;
    qint64 notLater = 0;     // rows whose time is not after the row before
    qint64 counterGaps = 0;  // rows whose counter does not follow the one before
    qint64 comments = 0;     // lines of the trailer's "[Comments]" section
    bool trailer = false;
};
LogScan scanLog(const QString& path);

// Halvings of the data buffer after `rows` rows of one recording: the first
// when the newest row index passes 27,360, then one every 13,680 rows (the
// halving leaves 13,681 rows).
int halvingsAfter(qint64 rows);

// The script: `comments` comments in a quick loop, then for ever a 2 s and a
// 3 s wait, each between two commands to the primary server ("mark" with the
// wait in ms, then "mark" "end") and followed by a comment (unless
// `commentAfterWaits` is false).
QByteArray scriptFile(const LoadSetup& setup);

}  // namespace loadtool
