#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

#include "recording/comments_bar.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace shell {
class SettingsStore;
}

namespace logfiles {

// The status window "Status": a small tool window above the other windows
// with two uses. While a LOG file is read it shows the progress, the import
// options and the buttons "Open", "Pause" and "Cancel" (import mode); the
// comment editor uses it as the one-line input of the current comment
// (comment mode).
//
// The window "loads" on first use after it closed: its controls go back to
// their design state and it takes its place and options from the settings
// store. What outlives a display are the three public flags, and the place
// and options in the store. Every way of closing it passes the closing step,
// which stores the place and sets `cancelImportFlag`, so a reading still
// going on stops.
class frmStatus : public QWidget, public recording::CommentEditorView {
    Q_OBJECT
public:
    static constexpr int kTwipsPerPixel = 15;
    static constexpr int kCommittedPlaceTwips = 60;
    static constexpr int kFadeMs = 3000;

    explicit frmStatus(shell::SettingsStore& store, QWidget* parent = nullptr);
    ~frmStatus() override;

    // The user ended the import, or the window closed.
    bool cancelImportFlag = false;
    // The import is paused.
    bool PauseFlag = false;
    // "Open" was pressed.
    bool Gooo = false;

    // The load: design state, place and options from the store, "Cancel",
    // `Gooo` false. Runs by itself on the first use after a close.
    void Form_Load();
    bool isLoaded() const { return m_loaded; }
    void ensureLoaded() {
        if (!m_loaded) Form_Load();
    }
    // Closes the window through the closing step (as every other way does).
    void unload();

    // The end of an import display: "Pause" off, "Done" focused, and the
    // window closes by itself 3 s later.
    void FadeAway();

    // Centred over `over` (or the screen when null).
    void centreOver(const QWidget* over);
    // The window a display without a stored place opens over.
    void setMainWindow(QWidget* window) { m_mainWindow = window; }

    // --- Controls, addressed by the LOG reader ---
    QProgressBar* pbrStatus = nullptr;
    QFrame* fr = nullptr;
    QLabel* lbl = nullptr;
    QCheckBox* ChartOnImport = nullptr;
    QCheckBox* chkApplySettings = nullptr;
    QCheckBox* chkMakeMean = nullptr;
    QPushButton* cmdOKMain = nullptr;
    QPushButton* Pause = nullptr;
    QPushButton* CancelImport = nullptr;
    QLineEdit* txtInput = nullptr;
    QPushButton* cmdOK = nullptr;
    QTimer Timer1;

    // Button actions (also what a click does).
    void CancelImport_Click();
    void cmdOKMain_Click();
    void Pause_Click();

    // --- Comment mode ---

    // The comments bar the input reports to; null: comment mode does nothing.
    void setCommentsBar(recording::CommentsBar* bar) { m_bar = bar; }
    // Asks for a colour without blocking; a colour dialog unless set.
    void setColourChooser(recording::CommentColourChooser chooser) {
        m_chooser = std::move(chooser);
    }

    // recording::CommentEditorView
    bool isOpen() const override;
    void open(const QString& caption, const QString& text, const QColor& colour) override;
    void follow(const QString& caption, const QString& text, const QColor& colour) override;
    QString text() const override;
    // As "O K": stores text and colour in the comment, redraws the marks, and
    // the window closes at 60, 60 twips.
    void accept() override;
    QColor background() const { return m_colour; }
    void txtInput_DblClick();

    // The window's place in twips, as the closing step stores it.
    QPoint placeTwips() const;

signals:
    void openPressed();
    void pauseToggled(bool paused);
    // The window closed (any way); `cancelImportFlag` is set.
    void unloaded();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void storeOption(const QString& key, bool checked);
    void setBackground(const QColor& colour);
    void commitComment();

    shell::SettingsStore& m_store;
    QPointer<recording::CommentsBar> m_bar;
    recording::CommentColourChooser m_chooser;
    QColor m_colour = Qt::white;
    QPointer<QWidget> m_mainWindow;
    // Where the window was centred; it keeps that centre while its texts
    // change its size, until it is placed otherwise.
    std::optional<QPoint> m_centre;
    bool m_loaded = false;
    bool m_unloading = false;
};

}  // namespace logfiles
