/*
 * Runs the dialog that turns chosen files, data servers and an autostart tick into a desktop
 * launcher. The constructor builds the widgets, then fills them from the stored settings and the
 * program's current state; picking a server only changes which boxes show. Create gathers the
 * widgets into a ShortcutRows, has it checked, turns it into arguments and writes the entry, and
 * it closes the dialog only on success. Position, ticks and link name go back to the settings
 * once, on close or at the latest on destruction.
 */
#include "options/frm_shortcut.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "comm/data_client.h"
#include "options/server_programs.h"
#include "options/shortcut_arguments.h"
#include "platform/desktop_entry.h"
#include "platform/dialogs.h"
#include "shell/app_context.h"
#include "shell/settings_keys.h"
#include "shell/window_geometry.h"

namespace options {

namespace s = shell::keys::settings;

namespace {

// The six tick settings share one base key and differ in the row number at its end, 0 to 5.
// Loading and saving both build the key here, so they meet on the same entries.
QString useKey(int row) { return s::kShortcutUse.key() + QString::number(row); }

}  // namespace

// The widgets must exist before Form_Load writes to them. The handlers are already connected by
// then, yet loading triggers none of them: they listen to clicked and activated, which setChecked
// and setCurrentText do not raise.
frmShortcut::frmShortcut(shell::AppContext& app, platform::Dialogs& dialogs,
                         ShortcutEnvironment env, QWidget* parent)
    : QDialog(parent), m_app(app), m_dialogs(dialogs), m_env(std::move(env)) {
    setObjectName(QStringLiteral("frmShortcut"));
    setWindowTitle(QStringLiteral("Make Shortcut"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(false);
    // Closing deletes the dialog, so it must be created with new, and a pointer kept by the caller
    // dangles afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    buildLayout();
    Form_Load();
}

// Covers a dialog destroyed without being closed, for example together with its parent. The child
// widgets can still be read here because the base class deletes them later; the store behind m_app
// must still be alive too.
frmShortcut::~frmShortcut() { Form_Unload(); }

// The index carries the meaning in the widget arrays. In txt, 0 to 2 are the files, 3 and 4 the
// primary and secondary port, 5 the link name, 6 and 7 the two addresses. In chkLink, 3 and 4 are
// the servers and 5 is Autostart, so the same number need not mean the same row in both.
void frmShortcut::buildLayout() {
    auto* g = new QGridLayout(this);
    const QString useTip = QStringLiteral("Link this entry");

    auto* frame1 = new QGroupBox(QStringLiteral("Link name"), this);
    auto* h = new QHBoxLayout(frame1);
    txt[5] = new QLineEdit(frame1);
    txt[5]->setToolTip(
        QStringLiteral("Link name; if no path is specified link is created on desktop."));
    cmdEdit[5] = new QPushButton(QStringLiteral("..."), frame1);
    h->addWidget(txt[5]);
    h->addWidget(cmdEdit[5]);
    g->addWidget(frame1, 0, 0, 1, 4);

    auto* label1 = new QLabel(QStringLiteral("Link to:"), this);
    QFont bold = label1->font();
    bold.setBold(true);
    label1->setFont(bold);
    g->addWidget(label1, 1, 0, 1, 4);

    const char* const fileTips[] = {"Settings File to link to", "Script File to link to",
                                    "Advanced data File to link to"};
    for (int i = 0; i < 3; ++i) {
        chkLink[std::size_t(i)] = new QCheckBox(this);
        txt[std::size_t(i)] = new QLineEdit(this);
        txt[std::size_t(i)]->setToolTip(QLatin1String(fileTips[i]));
        cmdEdit[std::size_t(i)] = new QPushButton(QStringLiteral("..."), this);
        g->addWidget(chkLink[std::size_t(i)], 2 + i, 0);
        g->addWidget(txt[std::size_t(i)], 2 + i, 1, 1, 2);
        g->addWidget(cmdEdit[std::size_t(i)], 2 + i, 3);
    }
    const struct {
        // use is an index into chkLink, port and ip are indices into txt; list points at the
        // member that receives the new combo box.
        int use;
        QComboBox** list;
        int port;
        int ip;
        const char* tips[3];
    } servers[] = {
        {3,
         &cmbPrimaryServer,
         3,
         6,
         {"Primary server to link to", "Primary server port to link to",
          "Primary server IP to link to"}},
        {4,
         &cmbServer,
         4,
         7,
         {"Secondary server to link to", "Secondary server port to link to",
          "Secondary server IP to link to"}},
    };
    // The files fill grid rows 2 to 4. Each server takes two rows, with the address below the
    // name: primary 5 and 6, secondary 7 and 8. That leaves r at 9 for Autostart and 10 for the
    // buttons.
    int r = 5;
    for (const auto& sv : servers) {
        chkLink[std::size_t(sv.use)] = new QCheckBox(this);
        *sv.list = new QComboBox(this);
        (*sv.list)->setEditable(true);
        (*sv.list)->setInsertPolicy(QComboBox::NoInsert);
        (*sv.list)->setToolTip(QLatin1String(sv.tips[0]));
        txt[std::size_t(sv.port)] = new QLineEdit(this);
        txt[std::size_t(sv.port)]->setToolTip(QLatin1String(sv.tips[1]));
        txt[std::size_t(sv.ip)] = new QLineEdit(this);
        txt[std::size_t(sv.ip)]->setToolTip(QLatin1String(sv.tips[2]));
        g->addWidget(chkLink[std::size_t(sv.use)], r, 0);
        g->addWidget(*sv.list, r, 1);
        g->addWidget(txt[std::size_t(sv.port)], r, 2);
        g->addWidget(txt[std::size_t(sv.ip)], r + 1, 1);
        r += 2;
    }
    chkLink[5] = new QCheckBox(QStringLiteral("Autostart"), this);
    chkLink[5]->setToolTip(QStringLiteral("Automatically start acquisition"));
    g->addWidget(chkLink[5], r, 0, 1, 2);
    for (int i = 0; i < 5; ++i) chkLink[std::size_t(i)]->setToolTip(useTip);

    Command1 = new QPushButton(QStringLiteral("Create"), this);
    Command1->setToolTip(QStringLiteral("Make the shortcut"));
    Command2 = new QPushButton(QStringLiteral("Close"), this);
    g->addWidget(Command1, r + 1, 1);
    g->addWidget(Command2, r + 1, 2);

    // cmdEdit[3] and cmdEdit[4] stay null because ports have no file to browse for, so this cannot
    // be a plain loop from 0 to 5.
    for (int i : {0, 1, 2, 5}) {
        connect(cmdEdit[std::size_t(i)], &QPushButton::clicked, this,
                [this, i] { cmdEdit_Click(i); });
    }
    for (QComboBox* list : {cmbPrimaryServer, cmbServer}) {
        connect(list, QOverload<int>::of(&QComboBox::activated), this,
                [this] { applyVisibility(); });
    }
    // Unticking the primary row unticks the secondary one.
    connect(chkLink[3], &QCheckBox::clicked, this, [this](bool on) {
        // Works one way only: ticking the primary row leaves the secondary alone, and ticks
        // restored from the settings do not pass through here.
        if (!on) chkLink[4]->setChecked(false);
    });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, &QDialog::close);
}

void frmShortcut::Form_Load() {
    const shell::SettingsStore& store = m_app.store;
    // Positions are stored in twips. Text that does not read as a number gives 1000 twips instead,
    // so a damaged setting still yields a position; a fraction is cut off before the conversion.
    auto twips = [&](const shell::keys::Key& key) {
        bool ok = false;
        const double v = shell::readNumber(store.read(shell::keys::kSettings, key.key(), key.def()),
                                           m_app.state.decimalChars, &ok);
        return ok ? shell::twipsToPixels(qint64(v)) : shell::twipsToPixels(1000);
    };
    move(twips(s::kShortcutLeft), twips(s::kShortcutTop));
    for (int i = 0; i < 6; ++i) {
        const QString v = store.read(shell::keys::kSettings, useKey(i), s::kShortcutUse.def());
        chkLink[std::size_t(i)]->setChecked(shell::leadingValue(v) != 0);
    }
    txt[5]->setText(
        store.read(shell::keys::kSettings, s::kShortcutName.key(), s::kShortcutName.def()));

    const shell::ProgramState& st = m_app.state;
    txt[0]->setText(st.IniFileName);
    txt[1]->setText(st.ScriptFileName);
    txt[2]->setText(st.AdvFileName);

    // The secondary list starts with the "none" entry and the primary has no such entry. Both end
    // with the "remote" entry, after the programs found in the program folder.
    cmbPrimaryServer->clear();
    cmbServer->clear();
    cmbServer->addItem(kNone);
    const ServerProgramLists lists = serverProgramLists(programFolderEntries(m_env.programFolder));
    cmbPrimaryServer->addItems(lists.primary);
    cmbServer->addItems(lists.others);
    cmbPrimaryServer->addItem(kRemote);
    cmbServer->addItem(kRemote);

    const shell::ServerSettings& sv = m_app.servers;
    // The boxes are editable, so a server name that is not in the list is still shown as text.
    cmbPrimaryServer->setCurrentText(sv.PrimaryServer);
    cmbServer->setCurrentText(sv.AdditionalServer);
    txt[3]->setText(sv.PrimaryPort);
    txt[4]->setText(sv.AdditionalPort);
    // With a data client, the addresses its links hold now take precedence over the stored ones.
    if (m_env.dataClient) {
        txt[6]->setText(m_env.dataClient->tcp().RemoteComputer());
        txt[7]->setText(m_env.dataClient->tcp2().RemoteComputer());
    } else {
        txt[6]->setText(sv.PrimaryIP);
        txt[7]->setText(sv.AdditionalIP);
    }
    // Setting the texts above does not raise activated, so the visibility has to be brought in
    // line by hand.
    applyVisibility();
}

// An address is needed only for a remote server, and the secondary port only if there is a
// secondary server. Hidden boxes keep their text, and Command1_Click still reads it into the rows.
void frmShortcut::applyVisibility() {
    txt[6]->setVisible(cmbPrimaryServer->currentText() == kRemote);
    txt[7]->setVisible(cmbServer->currentText() == kRemote);
    txt[4]->setVisible(cmbServer->currentText() != kNone);
}

// Indices without a browse button return before a dialog opens. Only the link name uses a save
// dialog, starting in the desktop folder.
void frmShortcut::cmdEdit_Click(int index) {
    platform::FileRequest request;
    request.kind = platform::FileDialogKind::Open;
    switch (index) {
        case 0:
            request.title = QStringLiteral("Select settings file");
            request.filter = QStringLiteral("INI files (*.INI)|*.ini");
            break;
        case 1:
            request.title = QStringLiteral("Select script file");
            request.filter = QStringLiteral("Script files (*.SCT)|*.sct");
            break;
        case 2:
            request.title = QStringLiteral("Select advanced file");
            request.filter = QStringLiteral("Advanced data files (*.ADF)|*.adf");
            break;
        case 5:
            request.kind = platform::FileDialogKind::Save;
            request.title = QStringLiteral("Select shortcut name");
            request.filter = QStringLiteral("Shortcuts (*.DESKTOP)|*.desktop");
            request.startPath = m_env.desktopFolder;
            break;
        default:
            return;
    }
    // Declining to replace an existing link file opens the file dialog again instead of giving up.
    // Cancelling the file dialog leaves the box as it was.
    for (;;) {
        const QString path = m_dialogs.fileName(this, request);
        if (path.isEmpty()) return;
        if (index == 5 && QFileInfo::exists(path)) {
            const platform::Answer a = m_dialogs.message(
                this, {QStringLiteral("Replace file - ") + path + QStringLiteral("?"), QString(),
                       platform::MessageButtons::OkCancel, platform::MessageIcon::Question});
            if (a != platform::Answer::Ok) continue;
        }
        txt[std::size_t(index)]->setText(path);
        return;
    }
}

QString frmShortcut::linkPath() const {
    return linkFilePath(completedLinkName(txt[5]->text()), m_env.desktopFolder);
}

// A launcher shows a picture file, and a program file is none: the picture
// beside the chosen program (its name with ".png" or ".svg") is taken when
// there is one.
QString frmShortcut::iconFile() const {
    // Only the ticks and server names are filled in, as the choice of program is made from these;
    // the other fields stay empty.
    ShortcutRows rows;
    for (int i = 0; i < 6; ++i) rows.use[std::size_t(i)] = chkLink[std::size_t(i)]->isChecked();
    rows.primaryServer = cmbPrimaryServer->currentText();
    rows.secondaryServer = cmbServer->currentText();
    QString program = iconProgram(rows, m_env.programFolder);
    if (program.isEmpty()) program = m_env.executable;
    // The extension is added to the whole program name, not swapped: "abc" is tried as "abc.png",
    // then "abc.svg". If a server program was chosen but has no picture, the result is empty; the
    // main program's picture is not tried.
    for (const char* ext : {".png", ".svg"}) {
        const QString picture = program + QLatin1String(ext);
        if (QFileInfo::exists(picture)) return picture;
    }
    return QString();
}

// Everything that can refuse runs before the name box or the disk is touched, so a refused attempt
// leaves both unchanged.
bool frmShortcut::Command1_Click() {
    ShortcutRows rows;
    for (int i = 0; i < 6; ++i) rows.use[std::size_t(i)] = chkLink[std::size_t(i)]->isChecked();
    rows.settingsFile = txt[0]->text();
    rows.scriptFile = txt[1]->text();
    rows.advancedFile = txt[2]->text();
    rows.primaryServer = cmbPrimaryServer->currentText();
    rows.primaryPort = txt[3]->text();
    rows.primaryIP = txt[6]->text();
    rows.secondaryServer = cmbServer->currentText();
    rows.secondaryPort = txt[4]->text();
    rows.secondaryIP = txt[7]->text();

    auto refuse = [this](const QString& text) {
        m_dialogs.message(
            this, {text, QString(), platform::MessageButtons::Ok, platform::MessageIcon::Critical});
    };
    if (const auto problem = checkShortcutRows(rows, m_app.state.decimalChars)) {
        refuse(problem->message);
        // Translates the problem's focus number into a text box: 0 and 1 are the ports, 2 and 3
        // the addresses. It depends on the order of the values in ShortcutProblem.
        const int focus[] = {3, 4, 6, 7};
        if (problem->focus != ShortcutProblem::None)
            txt[std::size_t(focus[problem->focus])]->setFocus();
        return false;
    }
    // The joined text serves only the length check; the entry below gets the separate pieces.
    const QString arguments = shortcutArguments(rows);
    if (const auto tooLong = commandLineLengthProblem(m_env.executable, arguments)) {
        refuse(*tooLong);
        return false;
    }
    // The completed name is put back into the box first, so the user sees it, linkPath works from
    // it and Form_Unload stores it.
    txt[5]->setText(completedLinkName(txt[5]->text()));
    const QString path = linkPath();

    platform::DesktopEntry entry;
    QString name = QFileInfo(path).fileName();
    // chop removes that many characters whatever they are, so it relies on the path ending in the
    // launcher extension. A name that is blank without it falls back to the program's name.
    name.chop(kLauncherExtension.size());
    entry.name = name.trimmed().isEmpty() ? QStringLiteral("Orvane") : name;
    entry.comment = QStringLiteral("Starts Orvane");
    entry.program = m_env.executable;
    // Each piece is one argument; the start procedure joins them with blanks again.
    for (const QString& piece : shortcutArgumentPieces(rows)) entry.arguments << piece.mid(1);
    entry.workingFolder = m_env.programFolder;
    entry.icon = iconFile();

    // The desktop folder itself may not exist yet on a new account.
    if (QDir(QFileInfo(path).absolutePath()) == QDir(m_env.desktopFolder)) {
        // Only the desktop folder is created. Its result is not looked at here, since a folder
        // that is still absent shows up as a failed write below.
        QDir().mkpath(m_env.desktopFolder);
    }
    QString error;
    if (!platform::writeDesktopEntry(path, entry, true, &error)) {
        refuse(QStringLiteral("The shortcut could not be written:") + QLatin1Char('\n') + path +
               QLatin1Char('\n') + error);
        return false;
    }
    // close runs closeEvent, which saves the settings. The deletion waits for the event loop, so
    // returning from here is still valid.
    close();
    return true;
}

void frmShortcut::closeEvent(QCloseEvent* event) {
    Form_Unload();
    event->accept();
}

// Reached from closeEvent and again from the destructor; the flag lets the first call write and
// turns the second into a no-op.
void frmShortcut::Form_Unload() {
    if (m_unloaded) return;
    m_unloaded = true;
    shell::SettingsStore& store = m_app.store;
    const QPoint g = pos();
    store.write(shell::keys::kSettings, s::kShortcutTop.key(),
                QString::number(shell::pixelsToTwips(g.y())));
    store.write(shell::keys::kSettings, s::kShortcutLeft.key(),
                QString::number(shell::pixelsToTwips(g.x())));
    for (int i = 0; i < 6; ++i) {
        store.write(
            shell::keys::kSettings, useKey(i),
            chkLink[std::size_t(i)]->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    }
    store.write(shell::keys::kSettings, s::kShortcutName.key(), txt[5]->text());
}

}  // namespace options
