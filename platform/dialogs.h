#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

class QDialog;
class QUrl;
class QWidget;

namespace platform {

// Every message box, input box and file dialog of the program, and every
// address it hands to the desktop, goes through one `Dialogs` object, handed
// to the windows by reference. The program uses the
// real dialogs; a test (or an unattended run) hands in `ScriptedDialogs`, which
// answers from a script and records what was asked.

enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class MessageIcon { None, Information, Question, Exclamation, Critical };
enum class Answer { Ok, Cancel, Yes, No, Retry, Abort, Ignore };

struct MessageRequest {
    QString text;
    // Empty: the program's title.
    QString title;
    MessageButtons buttons = MessageButtons::Ok;
    MessageIcon icon = MessageIcon::None;
    // The button that Enter presses; nothing (or a button the box does not
    // have): the first one. A question whose Yes ends a recording or the
    // program, or throws something away, names No.
    std::optional<Answer> defaultButton = std::nullopt;
};

struct InputRequest {
    QString prompt;
    QString title;  // empty: the program's title
    QString defaultText;
};

enum class FileDialogKind { Open, Save };

struct FileRequest {
    FileDialogKind kind = FileDialogKind::Open;
    QString title;
    // Filters in the old form, description and pattern alternating:
    // "Text files (*.TXT)|*.txt|All files|*.*".
    QString filter;
    // Folder to start in, or a path whose folder is taken.
    QString startPath;
    // The name offered in the dialog's name box (a path: its folder is the
    // start folder); empty: none.
    QString fileName;
    // The save dialog asks nothing itself before replacing a file: the
    // callers ask "Replace file - ...?" themselves.
    bool confirmOverwrite = false;
};

// The old filter form as a Qt name filter list: "Text files|*.txt" gives
// "Text files (*.txt)", and "Text files (*.TXT)|*.txt", whose description shows
// its pattern, "Text files (*.TXT)".
QStringList nameFilters(const QString& oldFilter);

class Dialogs;

// A file to write, asked with the save dialog of `request`: `extension` is
// added to a name that has none, and a file that exists is taken only after
// "Replace file - <path>?" is answered OK (Cancel asks for another name). ""
// when the dialog was cancelled.
QString askFileToWrite(Dialogs& dialogs, QWidget* parent, const FileRequest& request,
                       const QString& extension);

// Before a new file is written at `path`: when a file of that name exists,
// asks "Replace file - <path>?" with Yes, No and Cancel. Yes gives `path` (the
// file is replaced), No gives `otherName()` (a name for another file), Cancel
// gives "" (nothing is written). A name no file has is given without asking.
QString askBeforeReplace(Dialogs& dialogs, QWidget* parent, const QString& path,
                         const std::function<QString()>& otherName);

// The answer of the button that Enter presses in the box of `request`.
Answer defaultAnswer(const MessageRequest& request);

// The answer a box gives when it is closed without a button (Escape, the
// window's close box, a program ending): Cancel when it has one, else No, else
// the single button there is.
Answer dismissAnswer(MessageButtons buttons);

class Dialogs {
public:
    virtual ~Dialogs();

    Answer message(QWidget* parent, const MessageRequest& request);
    // Nothing when the user cancelled; an empty text when the answer was empty.
    std::optional<QString> input(QWidget* parent, const InputRequest& request);
    // The chosen path; "" when the dialog was cancelled.
    QString fileName(QWidget* parent, const FileRequest& request);
    // The colour dialog; the chosen colour as 0xRRGGBB, nothing when it was
    // cancelled. It opens with the colour chosen last in it, as one dialog
    // shared by every caller.
    std::optional<quint32> color(QWidget* parent);

    // Hands a web page or a local file to the desktop's program for it;
    // false when none takes it.
    virtual bool openUrl(const QUrl& url);

    // Closes whatever box or dialog of this object is open, each with its
    // dismiss answer, so that the code waiting on it goes on. Used when the
    // program is told to end while it asks something.
    virtual void dismissOpenDialogs();

    // From now on nothing is asked: the program ends without anybody to
    // answer (a termination signal, an Exit without questions). A message's
    // text goes to the report (standard error unless set) and the message
    // gets its dismiss answer; input, file and colour dialogs are cancelled.
    void beginUnattended();
    bool unattended() const { return m_unattended; }
    // The report: what `tell` says and what nobody is asked once unattended.
    void setUnattendedReport(std::function<void(const QString&)> report) {
        m_report = std::move(report);
    }
    // Says something that needs no answer and must not stop the program (a
    // start that goes on without a file it was given): to the report, never
    // in a box.
    void tell(const QString& text) const { report(text); }

    // Writes a line to the report (the program log; standard error unless
    // set) without asking anything, whether or not somebody may answer: what
    // the program could not keep, told where it stays.
    void log(const QString& text) const { report(text); }

    // Message box shorthand: a box with one OK button.
    void inform(QWidget* parent, const QString& text, const QString& title = QString());

    // A box that tells of a failure and waits for nobody: it is shown and the
    // caller goes on at once (a start that records, a script, a recording
    // are not held up by it). Its text goes to the report (standard error
    // and the program log) as well, since nobody may be there to read it.
    void notice(QWidget* parent, const MessageRequest& request);

    // The program's title, the caption of boxes that name none.
    static QString programTitle();

protected:
    // What the requests show while somebody may answer.
    virtual Answer showMessage(QWidget* parent, const MessageRequest& request);
    virtual std::optional<QString> showInput(QWidget* parent, const InputRequest& request);
    virtual QString showFileDialog(QWidget* parent, const FileRequest& request);
    virtual std::optional<quint32> showColorDialog(QWidget* parent);
    virtual void showNotice(QWidget* parent, const MessageRequest& request);

private:
    // Runs a dialog modally while it is listed as open.
    int runTracked(QDialog& dialog);
    void report(const QString& text) const;
    std::vector<QPointer<QObject>> m_open;
    quint32 m_lastColor = 0xFFFFFFu;
    bool m_unattended = false;
    std::function<void(const QString&)> m_report;
};

// Answers from a script, in order; records every request. A request that finds
// no scripted answer left gets the dismiss answer (message), a cancel (input)
// or "" (file), and is counted in `unanswered`.
class ScriptedDialogs : public Dialogs {
public:
    struct Asked {
        // Notice: a box that did not wait for an answer.
        enum Kind { Message, Input, File, Color, Notice } kind;
        MessageRequest message;
        InputRequest input;
        FileRequest file;
        QWidget* parent = nullptr;
    };

    // Records the address; nothing is opened.
    bool openUrl(const QUrl& url) override;
    void dismissOpenDialogs() override {}

    void answer(Answer a) { m_answers.push_back(a); }
    void answerInput(std::optional<QString> text) { m_inputs.push_back(std::move(text)); }
    void answerFile(const QString& path) { m_files.push_back(path); }
    // Nothing: the colour dialog is cancelled.
    void answerColor(std::optional<quint32> rgb) { m_colors.push_back(rgb); }
    // Runs while a message box would be open (before its answer is taken), to
    // look at the program in that moment.
    void onMessage(std::function<void(const MessageRequest&)> hook) { m_hook = std::move(hook); }

    const std::vector<Asked>& asked() const { return m_asked; }
    // The texts of the message boxes (notices included) asked so far.
    QStringList messageTexts() const;
    // The addresses handed to the desktop so far.
    const QStringList& openedUrls() const { return m_openedUrls; }
    int unanswered = 0;

protected:
    Answer showMessage(QWidget* parent, const MessageRequest& request) override;
    std::optional<QString> showInput(QWidget* parent, const InputRequest& request) override;
    QString showFileDialog(QWidget* parent, const FileRequest& request) override;
    std::optional<quint32> showColorDialog(QWidget* parent) override;
    void showNotice(QWidget* parent, const MessageRequest& request) override;

private:
    std::deque<Answer> m_answers;
    std::deque<std::optional<QString>> m_inputs;
    std::deque<QString> m_files;
    std::deque<std::optional<quint32>> m_colors;
    std::vector<Asked> m_asked;
    QStringList m_openedUrls;
    std::function<void(const MessageRequest&)> m_hook;
};

}  // namespace platform
