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
// The script: `comments` comments in a quick loop, then for ever a 2 s and a
// 3 s wait, each between two commands to the primary server ("mark" with the
// wait in ms, then "mark" "end") and followed by a comment.
QByteArray scriptFile(const LoadSetup& setup);

}  // namespace loadtool
