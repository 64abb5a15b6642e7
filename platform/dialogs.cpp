/*
 * Turns requests for messages, input, files and colours into Qt dialogs, or answers them itself
 * when nobody is there. A public call first looks at m_unattended: if it is set, the caller gets
 * the dismiss answer or nothing, otherwise a virtual show method builds the dialog. Dialogs that
 * block go through runTracked, which lists them in m_open so that dismissOpenDialogs can reject
 * them from inside their own event loops. ScriptedDialogs replaces the show methods but not that
 * first check, so once unattended its requests are neither recorded nor answered from the script.
 */
#include "platform/dialogs.h"

#include <QColorDialog>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QUrl>
#include <algorithm>
#include <cstdio>

namespace platform {

namespace {

// The table is read both ways: buttonOf goes from answer to button, Dialogs::showMessage from the
// clicked button back to the answer. An answer missing here would be shown as OK and come back as
// Ok.
struct ButtonOfAnswer {
    Answer answer;
    QMessageBox::StandardButton button;
};

const ButtonOfAnswer kButtons[] = {
    {Answer::Ok, QMessageBox::Ok},         {Answer::Cancel, QMessageBox::Cancel},
    {Answer::Yes, QMessageBox::Yes},       {Answer::No, QMessageBox::No},
    {Answer::Retry, QMessageBox::Retry},   {Answer::Abort, QMessageBox::Abort},
    {Answer::Ignore, QMessageBox::Ignore},
};

// Lists the buttons in the order they are added to the box. defaultAnswer and dismissAnswer call
// front() on the result unchecked, so it must never be empty; hence the last return, for a value
// outside the enumeration.
std::vector<Answer> answersOf(MessageButtons buttons) {
    switch (buttons) {
        case MessageButtons::Ok:
            return {Answer::Ok};
        case MessageButtons::OkCancel:
            return {Answer::Ok, Answer::Cancel};
        case MessageButtons::YesNo:
            return {Answer::Yes, Answer::No};
        case MessageButtons::YesNoCancel:
            return {Answer::Yes, Answer::No, Answer::Cancel};
        case MessageButtons::RetryCancel:
            return {Answer::Retry, Answer::Cancel};
        case MessageButtons::AbortRetryIgnore:
            return {Answer::Abort, Answer::Retry, Answer::Ignore};
    }
    return {Answer::Ok};
}

QMessageBox::StandardButton buttonOf(Answer a) {
    for (const auto& b : kButtons) {
        if (b.answer == a) return b.button;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon iconOf(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::None:
            return QMessageBox::NoIcon;
        case MessageIcon::Information:
            return QMessageBox::Information;
        case MessageIcon::Question:
            return QMessageBox::Question;
        case MessageIcon::Exclamation:
            return QMessageBox::Warning;
        case MessageIcon::Critical:
            return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

QString titleOr(const QString& title) { return title.isEmpty() ? Dialogs::programTitle() : title; }

}  // namespace

// Walks the parts in pairs: "Text files (*.TXT)|*.txt|All files|*.*" splits into four and gives
// "Text files (*.TXT)" and "All files (*.*)". A last description without a pattern is dropped, and
// an empty filter, which splits into one empty part, gives an empty list.
QStringList nameFilters(const QString& oldFilter) {
    QStringList out;
    const QStringList parts = oldFilter.split(QLatin1Char('|'));
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts.at(i + 1);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // A description that shows its patterns already ("INI files (*.INI)"
        // for *.ini) reads as it is; the dialog matches without regard to case.
        const QString shown = QLatin1Char('(') + patterns + QLatin1Char(')');
        if (parts.at(i).trimmed().endsWith(shown, Qt::CaseInsensitive)) {
            out << parts.at(i).trimmed();
        } else {
            out << parts.at(i) + QLatin1Char(' ') + shown;
        }
    }
    return out;
}

QString askFileToWrite(Dialogs& dialogs, QWidget* parent, const FileRequest& request,
                       const QString& extension) {
    // Only an empty path from the file dialog ends the loop without a file. Unattended, the
    // replace question is answered with Cancel and the next fileName call returns "", so the loop
    // still ends.
    for (;;) {
        QString path = dialogs.fileName(parent, request);
        if (path.isEmpty()) return QString();
        // Added before the test for an existing file, so that the question is about the name
        // really written: "run" with extension "txt" is tested as "run.txt", while "run.dat" keeps
        // its suffix.
        if (QFileInfo(path).suffix().isEmpty()) path += QLatin1Char('.') + extension;
        if (!QFileInfo::exists(path)) return path;
        const Answer a =
            dialogs.message(parent, {QStringLiteral("Replace file - ") + path + QStringLiteral("?"),
                                     QString(), MessageButtons::OkCancel, MessageIcon::Question});
        if (a == Answer::Ok) return path;
    }
}

QString askBeforeReplace(Dialogs& dialogs, QWidget* parent, const QString& path,
                         const std::function<QString()>& otherName) {
    if (!QFileInfo::exists(path)) return path;
    // Yes throws the earlier file away: Enter keeps it.
    switch (dialogs.message(
        parent, {QStringLiteral("Replace file - ") + path + QStringLiteral("?"), QString(),
                 MessageButtons::YesNoCancel, MessageIcon::Question, Answer::No})) {
        case Answer::Yes:
            return path;
        case Answer::No:
            return otherName();
        // Cancel, which is also the dismiss answer of this box, so an unattended run replaces
        // nothing.
        default:
            return QString();
    }
}

Answer defaultAnswer(const MessageRequest& request) {
    const std::vector<Answer> answers = answersOf(request.buttons);
    if (request.defaultButton &&
        std::find(answers.begin(), answers.end(), *request.defaultButton) != answers.end()) {
        return *request.defaultButton;
    }
    return answers.front();
}

Answer dismissAnswer(MessageButtons buttons) {
    const std::vector<Answer> answers = answersOf(buttons);
    // The order decides: YesNoCancel gives Cancel, YesNo gives No, and AbortRetryIgnore, which has
    // neither, gives Ignore. Only the plain Ok box gets to the return below.
    for (const Answer a : {Answer::Cancel, Answer::No, Answer::Ignore}) {
        if (std::find(answers.begin(), answers.end(), a) != answers.end()) return a;
    }
    return answers.front();
}

Dialogs::~Dialogs() = default;

int Dialogs::runTracked(QDialog& dialog) {
    // exec() runs an event loop of its own, in which further dialogs may open or
    // dismissOpenDialogs may be called, so the entry must be there before it.
    m_open.emplace_back(&dialog);
    const int result = dialog.exec();
    // Removed by address, not from the end, since a notice opened meanwhile may stand behind it.
    // Null entries, left by notices closed and deleted, are swept out here too.
    m_open.erase(
        std::remove_if(m_open.begin(), m_open.end(),
                       [&](const QPointer<QObject>& d) { return d.isNull() || d == &dialog; }),
        m_open.end());
    return result;
}

QString Dialogs::programTitle() { return QStringLiteral("Orvane"); }

Answer Dialogs::message(QWidget* parent, const MessageRequest& request) {
    if (!m_unattended) return showMessage(parent, request);
    // A box with one button tells something; one with a choice is a question
    // that nobody answers now.
    report(request.buttons == MessageButtons::Ok ? request.text
                                                 : QStringLiteral("not asked: ") + request.text);
    return dismissAnswer(request.buttons);
}

std::optional<QString> Dialogs::input(QWidget* parent, const InputRequest& request) {
    if (!m_unattended) return showInput(parent, request);
    report(QStringLiteral("not asked: ") + request.prompt);
    return std::nullopt;
}

QString Dialogs::fileName(QWidget* parent, const FileRequest& request) {
    if (!m_unattended) return showFileDialog(parent, request);
    report(QStringLiteral("no file chosen: ") + request.title);
    return QString();
}

std::optional<quint32> Dialogs::color(QWidget* parent) {
    if (!m_unattended) return showColorDialog(parent);
    return std::nullopt;
}

void Dialogs::beginUnattended() {
    // Set before the open dialogs are rejected: the code that waited on them goes on and may ask
    // again, and must then find the unattended state. The flag is never cleared.
    m_unattended = true;
    dismissOpenDialogs();
}

// A report function gets the text unchanged; on standard error a line break becomes a space, so
// that a report stays on one line after the program's title.
void Dialogs::report(const QString& text) const {
    if (m_report) {
        m_report(text);
        return;
    }
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    std::fprintf(stderr, "%s: %s\n", programTitle().toLocal8Bit().constData(),
                 line.toLocal8Bit().constData());
}

Answer Dialogs::showMessage(QWidget* parent, const MessageRequest& request) {
    QMessageBox box(iconOf(request.icon), titleOr(request.title), request.text,
                    QMessageBox::NoButton, parent);
    const std::vector<Answer> answers = answersOf(request.buttons);
    for (const Answer a : answers) box.addButton(buttonOf(a));
    // Qt looks for the default button among those already added, so this follows the loop.
    box.setDefaultButton(buttonOf(defaultAnswer(request)));
    runTracked(box);
    QAbstractButton* clicked = box.clickedButton();
    if (clicked) {
        const QMessageBox::StandardButton b = box.standardButton(clicked);
        for (const auto& entry : kButtons) {
            if (entry.button == b) return entry.answer;
        }
    }
    // Reached when no button was clicked, for example when dismissOpenDialogs rejected the box.
    return dismissAnswer(request.buttons);
}

std::optional<QString> Dialogs::showInput(QWidget* parent, const InputRequest& request) {
    QInputDialog dialog(parent);
    dialog.setWindowTitle(titleOr(request.title));
    dialog.setLabelText(request.prompt);
    dialog.setTextValue(request.defaultText);
    if (runTracked(dialog) != QDialog::Accepted) return std::nullopt;
    return dialog.textValue();
}

QString Dialogs::showFileDialog(QWidget* parent, const FileRequest& request) {
    QString folder = request.startPath;
    const QFileInfo start(folder);
    // A path that is no existing folder is replaced by the folder it lies in: "/data/run.txt"
    // starts in "/data". An empty path stays empty and leaves the choice to Qt.
    if (!folder.isEmpty() && !start.isDir()) folder = start.absolutePath();
    QFileDialog dialog(parent, request.title, folder);
    const QStringList filters = nameFilters(request.filter);
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    if (request.kind == FileDialogKind::Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        if (!request.confirmOverwrite) dialog.setOption(QFileDialog::DontConfirmOverwrite);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
    if (runTracked(dialog) != QDialog::Accepted) return QString();
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.constFirst();
}

std::optional<quint32> Dialogs::showColorDialog(QWidget* parent) {
    QColorDialog dialog(QColor::fromRgb(m_lastColor), parent);
    if (runTracked(dialog) != QDialog::Accepted) return std::nullopt;
    // rgb() carries an opaque alpha in its top byte, so red comes as 0xFFFF0000 and is kept as
    // 0xFF0000. A cancelled dialog returns earlier and leaves the last colour as it was.
    m_lastColor = dialog.selectedColor().rgb() & 0xFFFFFFu;
    return m_lastColor;
}

bool Dialogs::openUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

void Dialogs::dismissOpenDialogs() {
    // Newest first: a box opened from a dialog ends before the dialog.
    const std::vector<QPointer<QObject>> open = m_open;
    // Runs over a copy, since rejecting a dialog can run code that changes m_open. A pointer whose
    // dialog has been deleted is null, and the cast then skips it.
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        if (auto* dialog = qobject_cast<QDialog*>(it->data())) dialog->reject();
    }
}

void Dialogs::inform(QWidget* parent, const QString& text, const QString& title) {
    message(parent, {text, title, MessageButtons::Ok, MessageIcon::None});
}

void Dialogs::notice(QWidget* parent, const MessageRequest& request) {
    report(request.text);
    if (!m_unattended) showNotice(parent, request);
}

void Dialogs::showNotice(QWidget* parent, const MessageRequest& request) {
    // On the heap, because show() returns at once and the box outlives this call. It deletes
    // itself when closed, which leaves a null entry in m_open until runTracked next removes it.
    auto* box = new QMessageBox(iconOf(request.icon), titleOr(request.title), request.text,
                                QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    // Closed with the other boxes when the program is told to end.
    m_open.emplace_back(box);
    box->show();
}

Answer ScriptedDialogs::showMessage(QWidget* parent, const MessageRequest& request) {
    Asked a{Asked::Message, request, {}, {}, parent};
    if (a.message.title.isEmpty()) a.message.title = programTitle();
    m_asked.push_back(a);
    // The request is recorded by now and the script not yet read, so the hook can look at asked()
    // and may still add the answer this box takes.
    if (m_hook) m_hook(a.message);
    if (m_answers.empty()) {
        ++unanswered;
        return dismissAnswer(request.buttons);
    }
    const Answer answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

// Takes no answer from the script, leaves `unanswered` alone and does not run the hook.
void ScriptedDialogs::showNotice(QWidget* parent, const MessageRequest& request) {
    Asked a{Asked::Notice, request, {}, {}, parent};
    if (a.message.title.isEmpty()) a.message.title = programTitle();
    m_asked.push_back(a);
}

std::optional<QString> ScriptedDialogs::showInput(QWidget* parent, const InputRequest& request) {
    m_asked.push_back({Asked::Input, {}, request, {}, parent});
    if (m_inputs.empty()) {
        ++unanswered;
        return std::nullopt;
    }
    // A scripted nothing is a planned cancel: it is returned here and not counted as unanswered,
    // unlike an empty queue.
    auto text = m_inputs.front();
    m_inputs.pop_front();
    return text;
}

bool ScriptedDialogs::openUrl(const QUrl& url) {
    m_openedUrls << url.toString();
    return true;
}

QString ScriptedDialogs::showFileDialog(QWidget* parent, const FileRequest& request) {
    m_asked.push_back({Asked::File, {}, {}, request, parent});
    if (m_files.empty()) {
        ++unanswered;
        return QString();
    }
    const QString path = m_files.front();
    m_files.pop_front();
    return path;
}

std::optional<quint32> ScriptedDialogs::showColorDialog(QWidget* parent) {
    m_asked.push_back({Asked::Color, {}, {}, {}, parent});
    if (m_colors.empty()) {
        ++unanswered;
        return std::nullopt;
    }
    auto chosen = m_colors.front();
    m_colors.pop_front();
    return chosen;
}

QStringList ScriptedDialogs::messageTexts() const {
    QStringList out;
    for (const auto& a : m_asked) {
        if (a.kind == Asked::Message || a.kind == Asked::Notice) out << a.message.text;
    }
    return out;
}

}  // namespace platform
