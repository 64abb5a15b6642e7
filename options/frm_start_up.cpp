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
#include "comm/remote_control.h"
#include "comm/tcp_control.h"
#include "options/option_rules.h"
#include "options/server_programs.h"
#include "platform/dialogs.h"
#include "shell/app_context.h"
#include "shell/machine_registry.h"
#include "shell/settings_keys.h"

namespace options {

namespace o = shell::keys::options;

namespace {

const QString kLoopback = QStringLiteral("127.0.0.1");
// Source numbers of the links, as the data client counts them.
constexpr int kPrimary = 1;
constexpr int kAdditional = 2;
constexpr int kThird = 4;

QLineEdit* numberBox(const QString& text, QWidget* parent) {
    auto* box = new QLineEdit(text, parent);
    box->setAlignment(Qt::AlignRight);
    return box;
}

QString boxValue(const QCheckBox* box) {
    return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
}

}  // namespace

// One link's controls, variables and keys.
struct frmStartUp::ServerRow {
    QComboBox* list;
    QLineEdit* ip;
    QLineEdit* port;
    QLabel* label;
    QString& server;
    QString& address;
    QString& portText;
    shell::keys::Key serverKey;
    shell::keys::Key ipKey;
    shell::keys::Key portKey;
};

frmStartUp::frmStartUp(shell::AppContext& app, platform::Dialogs& dialogs, OptionsHost& host,
                       OptionsLinks links, QString programFolder, QWidget* parent)
    : QDialog(parent),
      m_app(app),
      m_dialogs(dialogs),
      m_host(host),
      m_links(links),
      m_programFolder(std::move(programFolder)) {
    setObjectName(QStringLiteral("frmStartUp"));
    setWindowTitle(QStringLiteral("Program Options"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    buildLayout();
    connectHandlers();
    Form_Load();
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
    const struct {
        const char* caption;
        QComboBox** list;
        QLineEdit** ip;
        QLineEdit** port;
        const char* portText;
        QLabel** status;
    } servers[] = {
        {"Primary data server", &cmbPrimaryServer, &RemoteIP, &RemotePort, "6850", &lblStatus},
        {"Additional data server", &cmbServer, &RemoteIP2, &RemotePort2, "6851", &lblStatus2},
        {"No data providing server", &cmbServer3, &RemoteIP3, &RemotePort3, "6852", &lblStatus3},
    };
    int i = 0;
    for (const auto& s : servers) {
        auto* frame = new QGroupBox(QLatin1String(s.caption), frame1);
        auto* g = new QGridLayout(frame);
        *s.list = new QComboBox(frame);
        (*s.list)->setEditable(true);
        (*s.list)->setInsertPolicy(QComboBox::NoInsert);
        *s.ip = numberBox(kLoopback, frame);
        (*s.ip)->setToolTip(ipTip);
        (*s.ip)->hide();
        Label[std::size_t(i)] = new QLabel(QStringLiteral("Local TCP Port"), frame);
        Label[std::size_t(i)]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        *s.port = numberBox(QLatin1String(s.portText), frame);
        (*s.port)->setToolTip(portTip);
        *s.status = new QLabel(QStringLiteral("Closed"), frame);
        g->addWidget(*s.list, 0, 0, 1, 2);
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
    ServerPort = numberBox(QStringLiteral("6852"), frame8);
    ServerPort->setToolTip(portTip);
    lblServerStatus = new QLabel(QStringLiteral("Closed"), frame8);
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
        for (int k = 0; k < 3; ++k) {
            auto* b = new QRadioButton(QLatin1String(grp.texts[std::size_t(k)]), frame);
            (*grp.buttons)[std::size_t(k)] = b;
            buttons->addButton(b, k);
            v->addWidget(b);
        }
        (*grp.buttons)[1]->setChecked(true);
        files->addWidget(frame);
    }
    auto* safety = new QGroupBox(QStringLiteral("Safety"), frame2);
    auto* gs = new QGridLayout(safety);
    Start[1] = new QCheckBox(QStringLiteral("Autosave every"), safety);
    AutoSaveTime = numberBox(QStringLiteral("60"), safety);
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
    Frame4 = new QWidget(Frame5);
    auto* g4 = new QGridLayout(Frame4);
    g4->setContentsMargins(0, 0, 0, 0);
    txtScreenSaverTime = numberBox(QStringLiteral("10"), Frame4);
    g4->addWidget(txtScreenSaverTime, 0, 0);
    g4->addWidget(new QLabel(QStringLiteral("min timeout"), Frame4), 0, 1);
    auto* ssButtons = new QButtonGroup(Frame4);
    const char* const kinds[] = {"Keyhole", "Spotlight", "Monitor OFF"};
    for (int k = 0; k < 3; ++k) {
        SS[std::size_t(k)] = new QRadioButton(QLatin1String(kinds[k]), Frame4);
        ssButtons->addButton(SS[std::size_t(k)], k);
        g4->addWidget(SS[std::size_t(k)], k + 1, 0, 1, 2);
    }
    SS[0]->setChecked(true);
    g5->addWidget(SW1);
    g5->addWidget(Frame4);
    Frame4->hide();
    top->addWidget(Frame5, 1, 1);

    // Temperature, autostart, OK
    auto* frame9 = new QGroupBox(QStringLiteral("Normalization temperature"), this);
    const QString tempTip = QStringLiteral(
        "Temperature the values are corrected to when using Temperature correction in Chart "
        "properties");
    frame9->setToolTip(tempTip);
    auto* h9 = new QHBoxLayout(frame9);
    txtNormTemp = numberBox(QStringLiteral("25"), frame9);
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

void frmStartUp::connectHandlers() {
    for (QComboBox* list : {cmbPrimaryServer, cmbServer, cmbServer3}) {
        // Only picking an entry applies it; typed text applies nothing.
        connect(list, QOverload<int>::of(&QComboBox::activated), this, [this, list](int) {
            const int source = list == cmbPrimaryServer ? kPrimary
                               : list == cmbServer      ? kAdditional
                                                        : kThird;
            chooseServer(source, list->currentText());
        });
    }
    for (QLineEdit* box : {RemoteIP, RemotePort, RemoteIP2, RemotePort2, RemoteIP3, RemotePort3}) {
        box->installEventFilter(this);
    }
    connect(HW0, &QCheckBox::toggled, this, [this] { HW_Click(); });
    connect(ServerPort, &QLineEdit::textChanged, this, [this] { ServerPort_Change(); });
    for (int k = 0; k < 3; ++k) {
        connect(Start[std::size_t(k)], &QCheckBox::toggled, this, [this, k] { Start_Click(k); });
    }
    connect(AutoSaveTime, &QLineEdit::textChanged, this, [this] { AutoSaveTime_Change(); });
    connect(txtNormTemp, &QLineEdit::textChanged, this, [this] { txtNormTemp_Change(); });
    connect(txtScreenSaverTime, &QLineEdit::textChanged, this,
            [this] { txtScreenSaverTime_Change(); });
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
                        if (on) storeIndex(key, k);
                    });
        }
    }
    connect(cmdOK, &QPushButton::clicked, this, &frmStartUp::cmdOK_Click);
}

bool frmStartUp::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyRelease) {
        // Every key release in an address or port box applies, whatever the key.
        if (watched == RemoteIP || watched == RemotePort) ApplyPrimaryServer();
        if (watched == RemoteIP2 || watched == RemotePort2) ApplyAdditionalServer();
        if (watched == RemoteIP3 || watched == RemotePort3) ApplyThirdServer();
    }
    return QDialog::eventFilter(watched, event);
}

// ---- Store -------------------------------------------------------------------------------

QString frmStartUp::read(const char* key, const char* def) const {
    return m_app.store.read(shell::keys::kOptions, QLatin1String(key), QLatin1String(def));
}

void frmStartUp::write(const QString& key, const QString& value) {
    m_app.store.write(shell::keys::kOptions, key, value);
}

void frmStartUp::storeIndex(const char* key, int index) {
    write(QLatin1String(key), QString::number(index));
}

// ---- Load --------------------------------------------------------------------------------

void frmStartUp::Form_Load() {
    m_loading = true;
    const shell::DecimalChars& dc = m_app.state.decimalChars;
    auto index = [&](const shell::keys::Key& key) {
        return storedIndex(read(key.name, key.defaultValue), dc);
    };
    auto setBox = [&](QCheckBox* box, const shell::keys::Key& key) {
        // A stored text that is no number leaves the box as it is.
        if (const auto v = index(key)) box->setChecked(*v != 0);
    };
    auto select = [&](std::array<QRadioButton*, 3>& buttons, const shell::keys::Key& key) {
        const auto v = index(key);
        if (v && *v >= 0 && *v < 3) buttons[std::size_t(*v)]->setChecked(true);
    };

    // 1. The listener.
    if (const auto open = index(o::kOpenPort)) HW0->setChecked(*open == 1);
    ServerPort->setText(read(o::kServerPort.name, o::kServerPort.defaultValue));
    if (const comm::RemoteControl* rc = m_links.remoteControl) {
        lblBindAddress->setText(QStringLiteral("on ") + rc->bindAddress().toString());
    }
    // 2.-5. Screen saver and temperature.
    setBox(SW1, o::kScreenSaverOn);
    txtScreenSaverTime->setText(read(o::kScreenSaverTime.name, o::kScreenSaverTime.defaultValue));
    if (const auto t = floatOf(read(o::kNormTemp.name, o::kNormTemp.defaultValue), dc)) {
        m_host.setNormTemp(*t);
        txtNormTemp->setText(shell::singleText(*t, dc));
    } else {
        // A stored text that is no number would leave the temperature at 0 °C;
        // the default takes its place instead.
        m_host.setNormTemp(25.0f);
        write(o::kNormTemp.key(), o::kNormTemp.def());
        txtNormTemp->setText(o::kNormTemp.def());
    }
    select(SS, o::kScreenSaverType);
    // 6. Servers.
    loadServers();
    // 7.-9. Safety and files.
    setBox(Start[0], o::kAutostart);
    setBox(Start[1], o::kAutosave);
    setBox(Start[2], o::kAutosaveDelete);
    if (const auto minutes = index(o::kAutosaveTime)) {
        AutoSaveTime->setText(QString::number(*minutes));
    }
    select(INI, o::kIniFile);
    select(EVT, o::kEventsFile);
    select(LOG, o::kLogFile);
    // 10. Link states.
    showLinkStates();
    m_loading = false;

    // The saver watches only once the user has switched it on: now, or in
    // an earlier run whose "1" the store keeps.
    Frame4->setVisible(SW1->isChecked());
    if (SW1->isChecked()) m_host.setScreenSaverLoaded(true);
}

void frmStartUp::loadServers() {
    const ServerProgramLists lists = serverProgramLists(programFolderEntries(m_programFolder));
    cmbPrimaryServer->clear();
    cmbServer->clear();
    cmbServer3->clear();
    cmbPrimaryServer->addItems(lists.primary);
    cmbPrimaryServer->addItem(kRemote);
    for (QComboBox* list : {cmbServer, cmbServer3}) {
        list->addItem(kNone);
        list->addItems(lists.others);
        list->addItem(kRemote);
    }
    shell::ServerSettings& sv = m_app.servers;
    const ServerListTexts texts = serverListTexts(lists, sv);
    // Setting a list's text is no choice: nothing is re-made here.
    cmbPrimaryServer->setCurrentText(texts.primary);
    cmbServer->setCurrentText(texts.additional);
    cmbServer3->setCurrentText(texts.third);
    sv.PrimaryServer = texts.primary;

    for (int source : {kAdditional, kThird, kPrimary}) {
        ServerRow r = row(source);
        r.ip->setText(r.address);
        r.port->setText(r.portText);
        const bool remote = r.list->currentText() == kRemote;
        r.ip->setVisible(remote);
        r.label->setVisible(!remote);
        if (comm::TCPControl* l = link(source)) {
            l->setRemoteComputer(remote ? r.ip->text() : kLoopback);
            if (remote) l->setPortNr(r.portText);
        }
    }
    m_app.state.HasAdditional = texts.hasAdditional;
}

void frmStartUp::showLinkStates() {
    const std::pair<QLabel*, comm::TCPControl*> labels[] = {
        {lblStatus, link(kPrimary)},
        {lblStatus2, link(kAdditional)},
        {lblStatus3, link(kThird)},
        {lblServerStatus, listener()},
    };
    for (const auto& [label, l] : labels) {
        if (l) label->setText(l->ConnectState());
    }
}

// ---- Safety, files, temperature, screen saver -------------------------------------------

void frmStartUp::Start_Click(int index) {
    QCheckBox* box = Start[std::size_t(index)];
    if (index == 1) {
        write(o::kAutosave.key(), boxValue(box));
        return;
    }
    if (index == 2) {
        write(o::kAutosaveDelete.key(), boxValue(box));
        return;
    }
    const QString runOnce = shell::registry::kRunOnceKey + QLatin1Char('\\');
    if (!box->isChecked()) {
        write(o::kAutostart.key(), boxValue(box));
        m_app.registry.DeleteRegValue(shell::RegistryRoot::HKEY_LOCAL_MACHINE, runOnce,
                                      shell::registry::kAutostartValue);
        return;
    }
    QString error;
    if (m_app.registry.tryWriteRegString(shell::RegistryRoot::HKEY_LOCAL_MACHINE, runOnce,
                                         shell::registry::kAutostartValue,
                                         shell::autostartProgramPath(m_programFolder), &error)) {
        write(o::kAutostart.key(), boxValue(box));
        return;
    }
    // Not stored as on: clearing the box stores "0".
    m_dialogs.message(
        this,
        {QStringLiteral("The autostart entry could not be written.") + QLatin1Char('\n') + error,
         QString(), platform::MessageButtons::Ok, platform::MessageIcon::Critical});
    box->setChecked(false);
}

void frmStartUp::AutoSaveTime_Change() {
    const QString text = AutoSaveTime->text();
    const QString fixed = autosaveTimeText(text, m_app.state.decimalChars);
    if (fixed != text) {
        AutoSaveTime->setText(fixed);  // raises this handler for the corrected text
        return;
    }
    write(o::kAutosaveTime.key(), text);
}

void frmStartUp::txtNormTemp_Change() {
    const QString text = txtNormTemp->text();
    const QString stored = read(o::kNormTemp.name, o::kNormTemp.defaultValue);
    const QString fixed = normTempText(text, stored, m_app.state.decimalChars);
    if (fixed != text) {
        txtNormTemp->setText(fixed);
        return;
    }
    write(o::kNormTemp.key(), text);
    if (const auto t = floatOf(text, m_app.state.decimalChars)) m_host.setNormTemp(*t);
    m_host.recalcCharts();
}

void frmStartUp::txtScreenSaverTime_Change() {
    const QString text = txtScreenSaverTime->text();
    const QString fixed = screenSaverTimeText(text, m_app.state.decimalChars);
    if (fixed != text) {
        txtScreenSaverTime->setText(fixed);
        return;
    }
    write(o::kScreenSaverTime.key(), text);
}

void frmStartUp::SW_Click() {
    write(o::kScreenSaverOn.key(), boxValue(SW1));
    if (!m_loading || !SW1->isChecked()) m_host.setScreenSaverLoaded(SW1->isChecked());
    Frame4->setVisible(SW1->isChecked());
}

// ---- Communication -----------------------------------------------------------------------

frmStartUp::ServerRow frmStartUp::row(int source) {
    shell::ServerSettings& sv = m_app.servers;
    if (source == kAdditional) {
        return {cmbServer,           RemoteIP2,       RemotePort2,       Label[1],
                sv.AdditionalServer, sv.AdditionalIP, sv.AdditionalPort, o::kDataServer,
                o::kRemoteIP2,       o::kRemotePort2};
    }
    if (source == kThird) {
        return {cmbServer3, RemoteIP3,    RemotePort3, Label[2],      sv.ThirdServer,
                sv.ThirdIP, sv.ThirdPort, o::kServer3, o::kRemoteIP3, o::kRemotePort3};
    }
    return {cmbPrimaryServer, RemoteIP,      RemotePort,     Label[0],
            sv.PrimaryServer, sv.PrimaryIP,  sv.PrimaryPort, o::kPrimaryDataServer,
            o::kRemoteIP,     o::kRemotePort};
}

comm::TCPControl* frmStartUp::link(int source) const {
    return m_links.dataClient ? m_links.dataClient->link(source) : nullptr;
}

comm::TCPControl* frmStartUp::listener() const {
    return m_links.dataClient ? &m_links.dataClient->TCPServer() : nullptr;
}

void frmStartUp::chooseServer(int source, const QString& text) {
    ServerRow r = row(source);
    comm::TCPControl* l = link(source);
    if (l) l->Connect(false, true);
    r.server = text;
    write(r.serverKey.key(), text);
    if (text == kRemote) {
        r.ip->show();
        r.label->hide();
        if (l) {
            l->setRemoteComputer(r.ip->text());
            l->setPortNr(r.port->text());
            l->Connect();
        }
        return;
    }
    r.ip->hide();
    r.label->show();
    if (l) l->setRemoteComputer(kLoopback);
    if (source != kPrimary && text == kNone) return;
    // Starts the program unless its port answers already; the link connects
    // now, and the data client's reconnect keeps trying while it comes up.
    if (m_links.dataClient) m_links.dataClient->OpenServer(text);
    if (l) l->Connect();
}

void frmStartUp::applyServer(int source) {
    ServerRow r = row(source);
    comm::TCPControl* l = link(source);
    if (l) l->Connect(false, true);
    write(r.ipKey.key(), r.ip->text());
    write(r.portKey.key(), r.port->text());
    r.address = r.ip->text();
    r.portText = r.port->text();
    if (!l) return;
    // A local server is reached on this computer whatever the hidden box holds.
    l->setRemoteComputer(r.server == kRemote ? r.address : kLoopback);
    // A port text that is no port leaves the link's port as it was.
    l->setPortNr(r.portText);
    if (source != kPrimary && (r.server == kNone || r.server.isEmpty())) return;
    l->Connect();
}

void frmStartUp::ApplyPrimaryServer() { applyServer(kPrimary); }
void frmStartUp::ApplyAdditionalServer() { applyServer(kAdditional); }
void frmStartUp::ApplyThirdServer() { applyServer(kThird); }

void frmStartUp::openListener() {
    if (m_links.remoteControl && m_links.remoteControl->TCPServer()) {
        m_links.remoteControl->openPort();
    } else if (comm::TCPControl* l = listener()) {
        l->Connect(true);
    }
}

void frmStartUp::closeListener() {
    if (comm::TCPControl* l = listener()) l->Connect(false, true);
}

void frmStartUp::HW_Click() {
    const QString value = boxValue(HW0);
    if (value == read(o::kOpenPort.name, o::kOpenPort.defaultValue)) return;
    write(o::kOpenPort.key(), value);
    if (HW0->isChecked()) {
        openListener();
    } else {
        closeListener();
    }
}

void frmStartUp::ServerPort_Change() {
    comm::TCPControl* l = listener();
    const QString text = ServerPort->text();
    if (l && text == l->PortNr()) return;
    closeListener();
    write(o::kServerPort.key(), text);
    // A text that is no port leaves the listener on its port.
    if (l) l->setPortNr(text);
    if (read(o::kOpenPort.name, o::kOpenPort.defaultValue) != QLatin1String("0")) openListener();
}

// ---- OK ------------------------------------------------------------------------------------

void frmStartUp::cmdOK_Click() {
    m_app.state.HasAdditional = cmbServer->currentText() != kNone;
    // Edits that raised no key release (a paste with the mouse) apply here.
    for (int source : {kPrimary, kAdditional, kThird}) {
        ServerRow r = row(source);
        comm::TCPControl* l = link(source);
        if (!l) continue;
        const bool remote = r.list->currentText() == kRemote;
        if (r.port->text() != l->PortNr() || (remote && r.ip->text() != l->RemoteComputer())) {
            applyServer(source);
        }
    }
    close();
}

}  // namespace options
