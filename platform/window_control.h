#pragma once

#include <QString>

namespace platform {

class ProgramLauncher;

// Windows of other programs on the desktop. Only an X11 desktop with the
// window-manager tool "wmctrl" lets this program ask another program's window
// to close; elsewhere the request is not available.
class WindowControl {
public:
    enum class CloseResult {
        Requested,     // the close request went to the window manager
        NotAvailable,  // no tool or no desktop that takes such a request
        Failed,        // the tool could not be started
    };

    // `display`: the X11 display the program runs on ("" for none); the
    // program's own environment unless given.
    explicit WindowControl(ProgramLauncher& launcher);
    WindowControl(ProgramLauncher& launcher, QString display);

    // Posts the standard close request to the top-level window whose title is
    // exactly `title` (case-sensitive), without waiting; a title that no
    // window has closes nothing.
    CloseResult closeWindow(const QString& title);

    bool closeAvailable() const;

    static QString closeProgram();
    static QStringList closeArguments(const QString& title);

private:
    ProgramLauncher& m_launcher;
    QString m_display;
};

}  // namespace platform
