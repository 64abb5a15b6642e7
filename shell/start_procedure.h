#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

namespace shell {

struct AppContext;

// What the command line says, before the settings store has its word.
//
// Grammar: file arguments "/" path with ".txt" (LOG), ".ini" (settings file),
// ".sct" or ".evt" (script), ".adf" (advanced data), a file being known by its
// last extension ("ed.orig.adf"); then at most two server
// links "/tcp" name ".exe:" port or "/tcpRemote.exe:" address ":" port (primary,
// then additional); "/n" and "/s" last. A path without "/" is taken whole. The
// "/" of a file argument doubles as the root of an absolute path
// ("/home/u/run1.txt"), while "/C:\data\run1.txt" names C:\data\run1.txt. A "."
// in a folder name ("run.old/", "run.old\") does not decide the kind of argument.
struct CommandLine {
    QString LogFileName;
    QString IniFileName;
    QString ScriptFileName;
    QString AdvFileName;
    // The argument was met, so its remembered name in "Settings" is written
    // (with the former value when the argument gave no path).
    bool iniArgument = false;
    bool scriptArgument = false;
    bool advArgument = false;

    QString PrimaryServer;
    QString PrimaryIP;
    QString PrimaryPort;
    QString AdditionalServer;
    QString AdditionalIP;
    QString AdditionalPort;

    // What parsing left unconsumed; "/n" and "/s" are looked for only here.
    QString rest;
    // What the line named that the start cannot use, each said in a sentence:
    // arguments not taken, server names and ports the settings refuse.
    QStringList unused;
    bool NewLogFlag = false;
    bool StartRecordFlag = false;
};

// The program's arguments (QCoreApplication::arguments(), the program itself
// first) as one command-line text, separated by single blanks.
QString commandLineFromArguments(const QStringList& arguments);

// Removes double quotes, parses, and looks for the flags in what is left.
CommandLine parseCommandLine(const QString& commandLine);

// A port text as the servers take it: a whole number 0..65535.
bool isValidPort(const QString& text);

// The start procedure: fills the start-up files and flags, the data-server
// settings and the decimal characters of `context`, writes what the command line
// gave back into the settings store, and carries old start-up options over.
// Shows nothing and never fails; the caller then brings up the first window.
void Main(AppContext& context, const QString& commandLine, const QLocale& locale = QLocale());

}  // namespace shell
