/*
 * Shows the program options and applies each change at once; OK only catches up on edits that have
 * not been applied yet and closes. The stored values are loaded before the dialog exists, put into
 * the controls, and only then are the handlers connected. Storing and checking is left to
 * m_actions, while this class moves texts between controls, the shared server settings and the
 * three TCP links. The servers share their code through row(), which bundles one link's controls,
 * variables and setting keys.
 */
#include "options/frm_start_up.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "comm/data_client.h"
#include "comm/tcp_control.h"
#include "options/server_programs.h"
#include "shell/app_context.h"
#include "shell/settings_keys.h"

namespace options {

namespace o = shell::keys::options;

namespace {

// The load gives every box its text.
QLineEdit* numberBox(QWidget* parent) {
    auto* box = new QLineEdit(parent);
    box->setAlignment(Qt::AlignRight);
    return box;
}

}  // namespace

// One link's controls, variables and keys.
struct frmStartUp::ServerRow {
    QComboBox* list;
    QLineEdit* ip;
    QLineEdit* port;
    QLabel* label;
    // These three are references into m_app.servers, so assigning through a row changes the
    // program's settings directly. The text in the controls is separate and has to be copied over.
    QString& server;
    QString& address;
    QString& portText;
    shell::keys::Key serverKey;
    shell::keys::Key ipKey;
    shell::keys::Key portKey;
};

// Loads through a temporary StartUpActions, because m_actions does not exist yet at this point.
// For the same reason the load is given the parent, not this dialog, as its window.
frmStartUp::frmStartUp(shell::AppContext& app, platform::Dialogs& dialogs, OptionsHost& host,
                       OptionsLinks links, const QString& programFolder, QWidget* parent)
    : frmStartUp(app, dialogs, host, links, programFolder,
                 StartUpActions(app, dialogs, host, links, programFolder).load(parent), parent) {}

frmStartUp::frmStartUp(shell::AppContext& app, platform::Dialogs& dialogs, OptionsHost& host,
                       OptionsLinks links, QString programFolder, const StartUpValues& loaded,
                       QWidget* parent)
    : QDialog(parent),
      m_app(app),
      m_links(links),
      m_actions(app, dialogs, host, links, std::move(programFolder)) {
    setObjectName(QStringLiteral("frmStartUp"));
    setWindowTitle(QStringLiteral("Program Options"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(false);
    // The dialog deletes itself when closed, so it must be created with new and not be used after
    // close.
    setAttribute(Qt::WA_DeleteOnClose);
    buildLayout();
    // The load did what the handlers would do for what it changed; the
    // controls take its outcome before they have handlers.
    applyValues(loaded);
    connectHandlers();
}

frmStartUp::~frmStartUp() = default;

// ---- Layout ----------------------------------------------------------------------------

void frmStartUp::buildLayout() {
    auto* top = new QGridLayout(this);

    // Communication
    auto* frame1 = new QGroupBox(QStringLiteral("Communication"), this);
    auto* comm = new QVBoxLayout(frame1);
    const QString ipTip = QStringLiteral("IP of remote computer");
    const QString portTip = QStringLiteral("Remote port");
    // The table holds the addresses of the member pointers, so one loop can create the controls of
    // all three servers and leave them in the right members.
    const struct {
        const char* caption;
        QComboBox** list;
        QLineEdit** ip;
        QLineEdit** port;
        QLabel** status;
    } servers[] = {
        {"Primary data server", &cmbPrimaryServer, &RemoteIP, &RemotePort, &lblStatus},
        {"Additional data server", &cmbServer, &RemoteIP2, &RemotePort2, &lblStatus2},
        {"No data providing server", &cmbServer3, &RemoteIP3, &RemotePort3, &lblStatus3},
    };
    int i = 0;
    for (const auto& s : servers) {
        auto* frame = new QGroupBox(QLatin1String(s.caption), frame1);
        auto* g = new QGridLayout(frame);
        *s.list = new QComboBox(frame);
        (*s.list)->setEditable(true);
        (*s.list)->setInsertPolicy(QComboBox::NoInsert);
        *s.ip = numberBox(frame);
        (*s.ip)->setToolTip(ipTip);
        Label[std::size_t(i)] = new QLabel(QStringLiteral("Local TCP Port"), frame);
        Label[std::size_t(i)]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        *s.port = numberBox(frame);
        (*s.port)->setToolTip(portTip);
        *s.status = new QLabel(frame);
        g->addWidget(*s.list, 0, 0, 1, 2);
        // The caption and the address box share one grid cell. Exactly one of them may be visible:
        // the box for a remote server, the caption otherwise. Code that shows one must hide the
        // other.
        g->addWidget(Label[std::size_t(i)], 1, 0);
        g->addWidget(*s.ip, 1, 0);
        g->addWidget(*s.port, 1, 1);
        g->addWidget(*s.status, 2, 0, 1, 2);
        comm->addWidget(frame);
        ++i;
    }
    auto* frame8 = new QGroupBox(QStringLiteral("Open port for incoming communication"), frame1);
    auto* g8 = new QGridLayout(frame8);
    HW0 = new QCheckBox(frame8);
    HW0->setToolTip(QStringLiteral("Open TCPIP port to allow incoming communication and control"));
    ServerPort = numberBox(frame8);
    ServerPort->setToolTip(portTip);
    lblServerStatus = new QLabel(frame8);
    lblBindAddress = new QLabel(frame8);
    g8->addWidget(HW0, 0, 0);
    g8->addWidget(ServerPort, 0, 1);
    g8->addWidget(lblServerStatus, 0, 2);
    g8->addWidget(lblBindAddress, 1, 0, 1, 3);
    comm->addWidget(frame8);
    top->addWidget(frame1, 0, 0, 2, 1);

    // Files
    auto* frame2 = new QGroupBox(QStringLiteral("Files"), this);
    auto* files = new QVBoxLayout(frame2);
    const struct {
        const char* caption;
        std::array<QRadioButton*, 3>* buttons;
        std::array<const char*, 3> texts;
    } groups[] = {
        {"INI File",
         &INI,
         {"Prompt for INI file", "Open last INI file", "Start without Graph Windows"}},
        {"Script File",
         &EVT,
         {"Prompt for Script file", "Open last Script file", "Start without Script"}},
        {"LOG File",
         &LOG,
         {"Do not create a LOG file", "Create new LOG file", "Prompt for LOG file name"}},
    };
    for (const auto& grp : groups) {
        auto* frame = new QGroupBox(QLatin1String(grp.caption), frame2);
        auto* v = new QVBoxLayout(frame);
        auto* buttons = new QButtonGroup(frame);
        // The position k is also the number that is stored when the button is chosen, so
        // reordering the texts would change the meaning of settings already saved. The button
        // group makes the three exclusive.
        for (int k = 0; k < 3; ++k) {
            auto* b = new QRadioButton(QLatin1String(grp.texts[std::size_t(k)]), frame);
            (*grp.buttons)[std::size_t(k)] = b;
            buttons->addButton(b, k);
            v->addWidget(b);
        }
        files->addWidget(frame);
    }
    auto* safety = new QGroupBox(QStringLiteral("Safety"), frame2);
    auto* gs = new QGridLayout(safety);
    // Start is filled out of order: 1 and 2 here, 0 with the OK button. The index is what
    // Start_Click passes on, so it must stay tied to its option.
    Start[1] = new QCheckBox(QStringLiteral("Autosave every"), safety);
    AutoSaveTime = numberBox(safety);
    Start[2] = new QCheckBox(QStringLiteral("Delete Autosave File on Exit"), safety);
    gs->addWidget(Start[1], 0, 0);
    gs->addWidget(AutoSaveTime, 0, 1);
    gs->addWidget(new QLabel(QStringLiteral("min"), safety), 0, 2);
    gs->addWidget(Start[2], 1, 0, 1, 3);
    files->addWidget(safety);
    top->addWidget(frame2, 0, 1);

    // Screen saver: shown, so that it can be switched on and off.
    Frame5 = new QGroupBox(QStringLiteral("Internal Screen Saver"), this);
    auto* g5 = new QVBoxLayout(Frame5);
    SW1 = new QCheckBox(QStringLiteral("Use"), Frame5);
    // Time and kind sit in a widget of their own, so they can be hidden together while the "Use"
    // box stays reachable.
    Frame4 = new QWidget(Frame5);
    auto* g4 = new QGridLayout(Frame4);
    g4->setContentsMargins(0, 0, 0, 0);
    txtScreenSaverTime = numberBox(Frame4);
    g4->addWidget(txtScreenSaverTime, 0, 0);
    g4->addWidget(new QLabel(QStringLiteral("min timeout"), Frame4), 0, 1);
    auto* ssButtons = new QButtonGroup(Frame4);
    const char* const kinds[] = {"Keyhole", "Spotlight", "Monitor OFF"};
    for (int k = 0; k < 3; ++k) {
        SS[std::size_t(k)] = new QRadioButton(QLatin1String(kinds[k]), Frame4);
        ssButtons->addButton(SS[std::size_t(k)], k);
        g4->addWidget(SS[std::size_t(k)], k + 1, 0, 1, 2);
    }
    g5->addWidget(SW1);
    g5->addWidget(Frame4);
    top->addWidget(Frame5, 1, 1);

    // Temperature, autostart, OK
    auto* frame9 = new QGroupBox(QStringLiteral("Normalization temperature"), this);
    const QString tempTip = QStringLiteral(
        "Temperature the values are corrected to when using Temperature correction in Chart "
        "properties");
    frame9->setToolTip(tempTip);
    auto* h9 = new QHBoxLayout(frame9);
    txtNormTemp = numberBox(frame9);
    txtNormTemp->setToolTip(tempTip);
    h9->addWidget(txtNormTemp);
    h9->addWidget(new QLabel(QStringLiteral("degC"), frame9));
    top->addWidget(frame9, 2, 0);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    Start[0] = new QCheckBox(QStringLiteral("Autostart after a crash"), this);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(cmdOK);
    bottom->addWidget(Start[0]);
    top->addLayout(bottom, 2, 1);
}

// Must run before connectHandlers: setChecked and setText raise the signals the handlers listen
// to, and the loaded values would be applied and stored a second time.
void frmStartUp::applyValues(const StartUpValues& v) {
    HW0->setChecked(v.openPort);
    ServerPort->setText(v.serverPort);
    lblServerStatus->setText(v.serverStatus);
    lblBindAddress->setText(v.bindAddress);
    SW1->setChecked(v.saverOn);
    Frame4->setVisible(v.saverOn);
    txtScreenSaverTime->setText(v.saverTime);
    // The index is not checked, here or for the file groups below, so the loaded values must lie
    // between 0 and 2.
    SS[std::size_t(v.saverType)]->setChecked(true);
    txtNormTemp->setText(v.normTemp);
    const std::array<QLabel*, 3> statuses = statusLabels();
    for (int source : StartUpActions::kSources) {
        const std::size_t i = std::size_t(StartUpActions::rowOf(source));
        const StartUpValues::Server& shown = v.servers[i];
        ServerRow r = row(source);
        r.list->clear();
        r.list->addItems(shown.items);
        // Comes after the items, because filling an empty list selects its first entry and would
        // overwrite the text. The list is editable, so a name outside it is shown as well.
        r.list->setCurrentText(shown.text);
        r.ip->setText(shown.ip);
        r.port->setText(shown.port);
        r.ip->setVisible(shown.remote);
        r.label->setVisible(!shown.remote);
        statuses[i]->setText(shown.status);
    }
    for (std::size_t k = 0; k < 3; ++k) Start[k]->setChecked(v.start[k]);
    AutoSaveTime->setText(v.autoSaveTime);
    INI[std::size_t(v.iniFile)]->setChecked(true);
    EVT[std::size_t(v.eventsFile)]->setChecked(true);
    LOG[std::size_t(v.logFile)]->setChecked(true);
}

void frmStartUp::connectHandlers() {
    for (int source : StartUpActions::kSources) {
        QComboBox* list = row(source).list;
        // Only picking an entry applies it; typed text applies nothing.
        connect(list, QOverload<int>::of(&QComboBox::activated), this,
                [this, list, source](int) { chooseServer(source, list->currentText()); });
    }
    for (QLineEdit* box : {RemoteIP, RemotePort, RemoteIP2, RemotePort2, RemoteIP3, RemotePort3}) {
        // The address and port boxes are watched for key releases and not for textChanged, so a
        // text set by code applies nothing.
        box->installEventFilter(this);
    }
    connect(HW0, &QCheckBox::toggled, this, [this] { HW_Click(); });
    // Runs for every change of the text, so partly typed numbers are passed on too.
    connect(ServerPort, &QLineEdit::textChanged, this,
            [this] { m_actions.setServerPort(ServerPort->text()); });
    for (int k = 0; k < 3; ++k) {
        // toggled also fires when code changes the box, and Start_Click relies on that when it
        // takes a tick back.
        connect(Start[std::size_t(k)], &QCheckBox::toggled, this, [this, k] { Start_Click(k); });
    }
    using Box = StartUpActions::TextBox;
    const std::pair<QLineEdit*, Box> boxes[] = {{AutoSaveTime, Box::AutoSaveTime},
                                                {txtNormTemp, Box::NormTemp},
                                                {txtScreenSaverTime, Box::ScreenSaverTime}};
    // The names are copied in the capture because a lambda cannot portably capture structured
    // bindings directly in C++17.
    for (const auto& [edit, box] : boxes) {
        connect(edit, &QLineEdit::textChanged, this,
                [this, edit = edit, box = box] { textChanged(box, edit); });
    }
    connect(SW1, &QCheckBox::toggled, this, [this] { SW_Click(); });
    const struct {
        std::array<QRadioButton*, 3>* buttons;
        const char* key;
    } groups[] = {{&INI, o::kIniFile.name},
                  {&EVT, o::kEventsFile.name},
                  {&LOG, o::kLogFile.name},
                  {&SS, o::kScreenSaverType.name}};
    for (const auto& g : groups) {
        for (int k = 0; k < 3; ++k) {
            const char* key = g.key;
            connect((*g.buttons)[std::size_t(k)], &QRadioButton::toggled, this,
                    [this, key, k](bool on) {
                        // Choosing a button raises toggled twice, once for the button going off
                        // and once for the one going on. Only the second may store its number.
                        if (on) m_actions.storeIndex(key, k);
                    });
        }
    }
    connect(cmdOK, &QPushButton::clicked, this, &frmStartUp::cmdOK_Click);
}

// The character is inserted on key press, so the box already holds the new text at the release.
// Typing 5000 one key at a time applies "5", "50", "500" and "5000", each with a new connection
// attempt. The event itself is passed on unchanged.
bool frmStartUp::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyRelease) {
        // Every key release in an address or port box applies, whatever the key.
        if (watched == RemoteIP || watched == RemotePort) ApplyPrimaryServer();
        if (watched == RemoteIP2 || watched == RemotePort2) ApplyAdditionalServer();
        if (watched == RemoteIP3 || watched == RemotePort3) ApplyThirdServer();
    }
    return QDialog::eventFilter(watched, event);
}

// ---- Link states -------------------------------------------------------------------------

std::array<QLabel*, 3> frmStartUp::statusLabels() const {
    // The order must match the row numbers from StartUpActions::rowOf, since callers index both
    // with the same number.
    return {lblStatus, lblStatus2, lblStatus3};
}

void frmStartUp::showLinkStates() {
    // The current texts are put into the structure first, so a state that readLinkStates leaves
    // alone keeps its label instead of going blank.
    const std::array<QLabel*, 3> labels = statusLabels();
    StartUpValues states;
    for (std::size_t i = 0; i < labels.size(); ++i) states.servers[i].status = labels[i]->text();
    states.serverStatus = lblServerStatus->text();
    m_actions.readLinkStates(states);
    for (std::size_t i = 0; i < labels.size(); ++i) labels[i]->setText(states.servers[i].status);
    lblServerStatus->setText(states.serverStatus);
}

// ---- Safety, files, temperature, screen saver -------------------------------------------

void frmStartUp::Start_Click(int index) {
    // If a tick is refused, setChecked(false) comes back here with the box cleared. Should that
    // call be refused as well, the box is already clear, no further signal is raised and the
    // recursion stops.
    QCheckBox* box = Start[std::size_t(index)];
    // Not stored as on: clearing the box stores "0".
    if (!m_actions.startChanged(index, box->isChecked(), this)) box->setChecked(false);
}

// Only text that needs no correction is stored. Otherwise the corrected text is set and the nested
// call stores it, so the return keeps the bad text out of the settings. Correcting a corrected
// text must change nothing, or the calls would never end.
void frmStartUp::textChanged(StartUpActions::TextBox box, QLineEdit* edit) {
    const QString text = edit->text();
    const QString fixed = m_actions.fixedText(box, text);
    if (fixed != text) {
        edit->setText(fixed);  // raises this handler for the corrected text
        return;
    }
    m_actions.storeText(box, text);
}

void frmStartUp::SW_Click() {
    m_actions.setScreenSaverOn(SW1->isChecked());
    Frame4->setVisible(SW1->isChecked());
}

// ---- Communication -----------------------------------------------------------------------

frmStartUp::ServerRow frmStartUp::row(int source) {
    // Any source other than the additional and third one yields the primary row. The values are
    // assigned by position, so their order must follow the fields of ServerRow.
    shell::ServerSettings& sv = m_app.servers;
    if (source == StartUpActions::kAdditional) {
        return {cmbServer,           RemoteIP2,       RemotePort2,       Label[1],
                sv.AdditionalServer, sv.AdditionalIP, sv.AdditionalPort, o::kDataServer,
                o::kRemoteIP2,       o::kRemotePort2};
    }
    if (source == StartUpActions::kThird) {
        return {cmbServer3, RemoteIP3,    RemotePort3, Label[2],      sv.ThirdServer,
                sv.ThirdIP, sv.ThirdPort, o::kServer3, o::kRemoteIP3, o::kRemotePort3};
    }
    return {cmbPrimaryServer, RemoteIP,      RemotePort,     Label[0],
            sv.PrimaryServer, sv.PrimaryIP,  sv.PrimaryPort, o::kPrimaryDataServer,
            o::kRemoteIP,     o::kRemotePort};
}

// Applies a server picked from the list. The setting is changed and stored even if there is no
// link, as each use of the link is guarded.
void frmStartUp::chooseServer(int source, const QString& text) {
    ServerRow r = row(source);
    comm::TCPControl* l = link(source);
    // Comes before the address and port are changed, so the new values are not put on a link still
    // in use; the plain Connect() calls below take them up.
    if (l) l->Connect(false, true);
    r.server = text;
    m_actions.write(r.serverKey.key(), text);
    if (text == kRemote) {
        r.ip->show();
        r.label->hide();
        if (l) {
            // The address and port are taken as they stand in the boxes, including an address kept
            // from before while the box was hidden.
            l->setRemoteComputer(r.ip->text());
            l->setPortNr(r.port->text());
            l->Connect();
        }
        return;
    }
    r.ip->hide();
    r.label->show();
    if (l) l->setRemoteComputer(StartUpActions::kLoopback);
    // "None" leaves an additional or third link without a new connection. The primary source is
    // exempt and always goes on to open its server.
    if (source != StartUpActions::kPrimary && text == kNone) return;
    // Starts the program unless its port answers already; the link connects
    // now, and the data client's reconnect keeps trying while it comes up.
    if (m_links.dataClient) m_links.dataClient->OpenServer(text);
    if (l) l->Connect();
}

// Carries the address and port texts of one server to the settings, the shared variables and the
// link. It runs on key releases and from OK, and leaves the choice of server itself alone.
void frmStartUp::applyServer(int source) {
    ServerRow r = row(source);
    comm::TCPControl* l = link(source);
    if (l) l->Connect(false, true);
    m_actions.write(r.ipKey.key(), r.ip->text());
    m_actions.write(r.portKey.key(), r.port->text());
    // Set before the link is configured, because the calls below read these variables and not the
    // boxes.
    r.address = r.ip->text();
    r.portText = r.port->text();
    if (!l) return;
    // A local server is reached on this computer whatever the hidden box holds.
    l->setRemoteComputer(r.server == kRemote ? r.address : StartUpActions::kLoopback);
    // A port text that is no port leaves the link's port as it was.
    l->setPortNr(r.portText);
    // Uses the server last applied, not what is typed in the list. Without an additional or third
    // server, the new texts are kept for later but no connection is tried.
    if (source != StartUpActions::kPrimary && (r.server == kNone || r.server.isEmpty())) return;
    l->Connect();
}

void frmStartUp::ApplyPrimaryServer() { applyServer(StartUpActions::kPrimary); }
void frmStartUp::ApplyAdditionalServer() { applyServer(StartUpActions::kAdditional); }
void frmStartUp::ApplyThirdServer() { applyServer(StartUpActions::kThird); }

void frmStartUp::HW_Click() { m_actions.setOpenPort(HW0->isChecked()); }

// ---- OK ------------------------------------------------------------------------------------

void frmStartUp::cmdOK_Click() {
    // Taken from the text shown in the list, so a typed name that was never picked counts as well.
    m_app.state.HasAdditional = cmbServer->currentText() != kNone;
    // Edits that raised no key release (a paste with the mouse) apply here.
    for (int source : StartUpActions::kSources) {
        ServerRow r = row(source);
        comm::TCPControl* l = link(source);
        if (!l) continue;
        const bool remote = r.list->currentText() == kRemote;
        // Only a link that differs from its boxes is applied again, so OK does not interrupt
        // connections that are already right. The address counts only for a remote server: a local
        // link uses the loopback address, and comparing it with the hidden box could report a
        // difference that means nothing.
        if (r.port->text() != l->PortNr() || (remote && r.ip->text() != l->RemoteComputer())) {
            applyServer(source);
        }
    }
    close();
}

}  // namespace options
