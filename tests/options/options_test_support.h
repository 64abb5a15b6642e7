#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include "shell/app_context.h"
#include "tests/support/recording_launcher.h"

namespace optionstest {

// An executable file (a shell script that ends at once) in `folder`.
inline void makeProgram(const QString& folder, const QString& name) {
    QFile f(QDir(folder).filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write("#!/bin/sh\nexit 0\n");
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
}

using RecordingLauncher = testsupport::RecordingLauncher;

// The arguments of an Exec value as a launcher reads them: string escapes
// first, then the quoting rules, then "%%".
inline QStringList parseExec(const QString& value) {
    QString unescaped;
    for (int i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            const QChar n = value[++i];
            unescaped += n == 's'   ? QChar(' ')
                         : n == 'n' ? QChar('\n')
                         : n == 't' ? QChar('\t')
                                    : n;
        } else {
            unescaped += value[i];
        }
    }
    QStringList args;
    QString cur;
    bool quoted = false, any = false;
    for (int i = 0; i < unescaped.size(); ++i) {
        const QChar c = unescaped[i];
        if (quoted) {
            if (c == '\\' && i + 1 < unescaped.size()) {
                cur += unescaped[++i];
            } else if (c == '"') {
                quoted = false;
            } else {
                cur += c;
            }
        } else if (c == '"') {
            quoted = any = true;
        } else if (c == ' ') {
            if (any) args << cur;
            cur.clear();
            any = false;
        } else {
            cur += c;
            any = true;
        }
    }
    if (any) args << cur;
    for (QString& a : args) a.replace("%%", "%");
    return args;
}

inline QString desktopValue(const QString& path, const QString& key) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QString();
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(key.toUtf8() + '=')) return QString::fromUtf8(line.mid(key.size() + 1));
    }
    return QString();
}

inline QString desktopFileValidate() {
    return QStandardPaths::findExecutable("desktop-file-validate");
}

// Runs desktop-file-validate on a file: its exit code, what it printed in
// `out`; -1 when it did not run.
inline int validateDesktopFile(const QString& validator, const QString& path, QString* out) {
    QProcess p;
    p.start(validator, {path});
    if (!p.waitForFinished(30000)) return -1;
    *out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    return p.exitCode();
}

// A context as the start procedure leaves it with the default servers: the
// device data server local, no additional or third server; and a program
// folder holding it and one other "tcp" program.
inline void prepareContext(shell::AppContext& app, const QString& programFolder) {
    app.state.decimalChars = shell::DecimalChars::point();
    shell::ServerSettings& s = app.servers;
    s.PrimaryServer = "Ryx_Server";
    s.PrimaryIP = "127.0.0.1";
    s.PrimaryPort = "6850";
    s.AdditionalServer = "none";
    s.AdditionalIP = "127.0.0.1";
    s.AdditionalPort = "6851";
    s.ThirdServer = "none";
    s.ThirdIP = "127.0.0.1";
    s.ThirdPort = "6852";
    makeProgram(programFolder, "tcpRyx_Server");
    makeProgram(programFolder, "tcpMux_Server");
}

}  // namespace optionstest
