#pragma once

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace shell {

class ShellWindows;
class frmTerminal;
class LogFileService;

// The splash window: covers the start of the program and serves later as its
// About box. Creating it runs its load; closing it unloads (deletes) it.
class frmSplash : public QWidget {
    Q_OBJECT
public:
    explicit frmSplash(ShellWindows& windows);
    ~frmSplash() override;

    // The load routine: records the program folder and version, fills the
    // labels, shows the window; on the first run of the process it has the main
    // window loaded and then disabled. Repeatable.
    void Form_Load();
    // The second start stage: runs once, from `Timer1`.
    void go();
    // Shows the window as About box; the caller then sets `allow_unload`.
    void show_About();

    // True: a character key or a click on the window closes it.
    bool allow_unload = false;

    // Runs `go` 5000 ms after the main window's load has read the settings
    // file; tests shorten the interval.
    QTimer Timer1;

    QLabel* imgLogo = nullptr;
    QLabel* lblCompanyProduct = nullptr;
    QLabel* lblProductName = nullptr;
    QLabel* lblPlatform = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblLegalNotice = nullptr;
    QLabel* lblCompany = nullptr;
    QLabel* Info = nullptr;
    QPushButton* OK = nullptr;

    // "Version 1.2.3" and "Orvane 1" for this build.
    static QString versionText();
    static QString productNameText();
    static QString versionNumbers();

    bool secondStageRan() const { return m_goStarted; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setLabels();
    void Form_KeyPress();
    void OK_Click();
    void mainWindowLoaded();
    void centerOnScreen();
    // The file a "/n" LOG file is made in: `path`, or the next free name beside
    // it when a file of that name exists (told on standard error and in the
    // main window's status bar).
    QString newLogFileName(const QString& path, frmTerminal* main);
    // A line in the main window's status bar, also on standard error and in
    // the program log.
    void tellStatus(frmTerminal* main, const QString& text);
    // Makes the next unnamed LOG file in the data folder; its path.
    static QString makeUnnamedLogFile(LogFileService& logFiles);

    ShellWindows& m_windows;
    bool m_goStarted = false;
    bool m_unloaded = false;
};

}  // namespace shell
