#pragma once

#include <QDialog>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

#include "scripts/runner/runner_services.h"

namespace scripts {

class ScriptRunner;

// The message window through which "Prompt User" and "Inform User" talk to
// the user: a centred text, "OK" and, for a prompt with a row to go to,
// "Cancel". It never blocks the program; while it beeps it beeps every second
// until it is answered. When the run waits for the answer (`Relaunch` of the
// runner), OK continues with the next row and Cancel with the prompt's
// Value2 row.
class frmInfo : public QDialog, public MessageWindow {
    Q_OBJECT

public:
    // `beepsBefore`: the beeps of the runner before the window was built.
    explicit frmInfo(ScriptRunner& runner, int beepsBefore = 0, QWidget* parent = nullptr);

    // --- MessageWindow ---
    void showMessage(const QString& caption, const QString& text, bool cancelVisible,
                     bool beeping) override;
    bool isShown() const override { return isVisible(); }
    QString text() const override;
    void appendText(const QString& text) override;
    void beep() override;

    QTextEdit* txtInfo = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    // A beep every 1000 ms while it runs.
    QTimer Timer1;

    void cmdOK_Click();
    void cmdCancel_Click();
    // Beeps heard so far, also those before the window was built (the system
    // beep cannot be observed otherwise).
    int beeps() const { return m_beeps; }
    // Escape answers as the buttons shown do; the window has no close box.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void centreOnScreen();

    ScriptRunner& m_runner;
    int m_beeps = 0;
};

}  // namespace scripts
