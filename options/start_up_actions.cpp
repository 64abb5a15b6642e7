#include "options/start_up_actions.h"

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

QString boxValue(bool checked) { return checked ? QStringLiteral("1") : QStringLiteral("0"); }

}  // namespace

StartUpActions::StartUpActions(shell::AppContext& app, platform::Dialogs& dialogs,
                               OptionsHost& host, OptionsLinks links, QString programFolder)
    : m_app(app),
      m_dialogs(dialogs),
      m_host(host),
      m_links(links),
      m_programFolder(std::move(programFolder)) {}

QString StartUpActions::read(const char* key, const char* def) const {
    return m_app.store.read(shell::keys::kOptions, QLatin1String(key), QLatin1String(def));
}

void StartUpActions::write(const QString& key, const QString& value) {
    m_app.store.write(shell::keys::kOptions, key, value);
}

void StartUpActions::storeIndex(const char* key, int index) {
    write(QLatin1String(key), QString::number(index));
}

comm::TCPControl* StartUpActions::link(int source) const {
    return m_links.dataClient ? m_links.dataClient->link(source) : nullptr;
}

comm::TCPControl* StartUpActions::listener() const {
    return m_links.dataClient ? &m_links.dataClient->TCPServer() : nullptr;
}

void StartUpActions::readLinkStates(StartUpValues& values) const {
    for (int source : kSources) {
        if (const comm::TCPControl* l = link(source)) {
            values.servers[std::size_t(rowOf(source))].status = l->ConnectState();
        }
    }
    if (const comm::TCPControl* l = listener()) values.serverStatus = l->ConnectState();
}

// ---- Load --------------------------------------------------------------------------------

// The load sets each control to what the store holds; a control's handler runs
// only when that changes what the control shows, as a control's signal comes
// only then.
StartUpValues StartUpActions::load(QWidget* messageParent) {
    StartUpValues v;
    const shell::DecimalChars& dc = m_app.state.decimalChars;
    auto index = [&](const shell::keys::Key& key) {
        return storedIndex(read(key.name, key.defaultValue), dc);
    };
    // A stored text that is no number leaves a box or a choice as it is.
    auto select = [&](int& shown, const shell::keys::Key& key) {
        const auto i = index(key);
        if (!i || *i < 0 || *i >= 3 || *i == shown) return;
        shown = *i;
        storeIndex(key.name, *i);
    };

    // 1. The listener.
    if (const auto open = index(o::kOpenPort); open && (*open == 1) != v.openPort) {
        v.openPort = *open == 1;
        setOpenPort(v.openPort);
    }
    if (const QString port = read(o::kServerPort.name, o::kServerPort.defaultValue);
        port != v.serverPort) {
        v.serverPort = port;
        setServerPort(port);
    }
    if (const comm::RemoteControl* rc = m_links.remoteControl) {
        v.bindAddress = QStringLiteral("on ") + rc->bindAddress().toString();
    }
    // 2.-5. Screen saver and temperature. The layout has the saver off: the
    // load can only switch it on, and it starts watching at the end.
    if (const auto on = index(o::kScreenSaverOn); on && (*on != 0) != v.saverOn) {
        v.saverOn = *on != 0;
        write(o::kScreenSaverOn.key(), boxValue(v.saverOn));
    }
    loadText(TextBox::ScreenSaverTime, v.saverTime,
             read(o::kScreenSaverTime.name, o::kScreenSaverTime.defaultValue));
    if (const auto t = floatOf(read(o::kNormTemp.name, o::kNormTemp.defaultValue), dc)) {
        m_host.setNormTemp(*t);
        loadText(TextBox::NormTemp, v.normTemp, shell::singleText(*t, dc));
    } else {
        // A stored text that is no number would leave the temperature at 0 °C;
        // the default takes its place instead.
        m_host.setNormTemp(25.0f);
        write(o::kNormTemp.key(), o::kNormTemp.def());
        loadText(TextBox::NormTemp, v.normTemp, o::kNormTemp.def());
    }
    select(v.saverType, o::kScreenSaverType);
    // 6. Servers.
    loadServers(v);
    // 7.-9. Safety and files.
    const shell::keys::Key* startKeys[] = {&o::kAutostart, &o::kAutosave, &o::kAutosaveDelete};
    for (int k = 0; k < 3; ++k) {
        bool& shown = v.start[std::size_t(k)];
        const auto stored = index(*startKeys[k]);
        if (!stored || (*stored != 0) == shown) continue;
        shown = *stored != 0;
        // Stored, the tick would delete the autosave copy at the next exit:
        // only the user's own tick does that.
        if (startKeys[k] == &o::kAutosaveDelete &&
            !m_app.store.contains(shell::keys::kOptions, o::kAutosaveDelete.key())) {
            continue;
        }
        if (!startChanged(k, shown, messageParent)) {
            shown = false;
            startChanged(k, shown, messageParent);
        }
    }
    if (const auto minutes = index(o::kAutosaveTime)) {
        loadText(TextBox::AutoSaveTime, v.autoSaveTime, QString::number(*minutes));
    }
    select(v.iniFile, o::kIniFile);
    select(v.eventsFile, o::kEventsFile);
    select(v.logFile, o::kLogFile);
    // 10. Link states.
    readLinkStates(v);

    // The saver watches only once the user has switched it on: now, or in
    // an earlier run whose "1" the store keeps.
    if (v.saverOn) m_host.setScreenSaverLoaded(true);
    return v;
}

void StartUpActions::loadText(TextBox box, QString& shown, const QString& text) {
    if (text == shown) return;
    shown = text;
    // A corrected text changes the box again and so raises its handler again.
    for (QString fixed = fixedText(box, shown); fixed != shown; fixed = fixedText(box, shown)) {
        shown = fixed;
    }
    storeText(box, shown);
}

void StartUpActions::loadServers(StartUpValues& v) {
    const ServerProgramLists lists = serverProgramLists(programFolderEntries(m_programFolder));
    StartUpValues::Server& primary = v.servers[0];
    StartUpValues::Server& additional = v.servers[1];
    StartUpValues::Server& third = v.servers[2];
    primary.items = lists.primary;
    primary.items << kRemote;
    for (StartUpValues::Server* s : {&additional, &third}) {
        s->items = QStringList{kNone} + lists.others;
        s->items << kRemote;
    }
    shell::ServerSettings& sv = m_app.servers;
    const ServerListTexts texts = serverListTexts(lists, sv);
    // Setting a list's text is no choice: nothing is re-made here. A primary
    // server whose program is missing keeps its name, as the additional and
    // third do: the main window's load reports it at every start, and the
    // shut-down stores it as it was, until the user picks another.
    primary.text = texts.primary;
    additional.text = texts.additional;
    third.text = texts.third;

    const struct {
        int source;
        StartUpValues::Server& shown;
        const QString& server;
        const QString& address;
        const QString& port;
    } rows[] = {{kAdditional, additional, sv.AdditionalServer, sv.AdditionalIP, sv.AdditionalPort},
                {kThird, third, sv.ThirdServer, sv.ThirdIP, sv.ThirdPort},
                {kPrimary, primary, sv.PrimaryServer, sv.PrimaryIP, sv.PrimaryPort}};
    for (const auto& r : rows) {
        r.shown.ip = r.address;
        r.shown.port = r.port;
        r.shown.remote = r.shown.text == kRemote;
        // The link serves the configured server, not the list's fallback.
        if (comm::TCPControl* l = link(r.source); l && r.server == kRemote) {
            l->setRemoteComputer(r.shown.ip);
            l->setPortNr(r.shown.port);
        } else if (l) {
            l->setRemoteComputer(kLoopback);
        }
    }
    m_app.state.HasAdditional = texts.hasAdditional;
}

// ---- Controls ----------------------------------------------------------------------------

bool StartUpActions::startChanged(int index, bool checked, QWidget* messageParent) {
    const QString value = boxValue(checked);
    if (index == 1) {
        write(o::kAutosave.key(), value);
        return true;
    }
    if (index == 2) {
        write(o::kAutosaveDelete.key(), value);
        return true;
    }
    const QString runOnce = shell::registry::kRunOnceKey + QLatin1Char('\\');
    if (!checked) {
        write(o::kAutostart.key(), value);
        m_app.registry.DeleteRegValue(shell::RegistryRoot::HKEY_LOCAL_MACHINE, runOnce,
                                      shell::registry::kAutostartValue);
        return true;
    }
    QString error;
    if (m_app.registry.tryWriteRegString(shell::RegistryRoot::HKEY_LOCAL_MACHINE, runOnce,
                                         shell::registry::kAutostartValue,
                                         shell::autostartProgramPath(m_programFolder), &error)) {
        write(o::kAutostart.key(), value);
        return true;
    }
    m_dialogs.message(
        messageParent,
        {QStringLiteral("The autostart entry could not be written.") + QLatin1Char('\n') + error,
         QString(), platform::MessageButtons::Ok, platform::MessageIcon::Critical});
    return false;
}

QString StartUpActions::fixedText(TextBox box, const QString& text) const {
    const shell::DecimalChars& dc = m_app.state.decimalChars;
    switch (box) {
        case TextBox::AutoSaveTime:
            return autosaveTimeText(text, dc);
        case TextBox::ScreenSaverTime:
            return screenSaverTimeText(text, dc);
        case TextBox::NormTemp:
            return normTempText(text, read(o::kNormTemp.name, o::kNormTemp.defaultValue), dc);
    }
    return text;
}

void StartUpActions::storeText(TextBox box, const QString& text) {
    switch (box) {
        case TextBox::AutoSaveTime:
            write(o::kAutosaveTime.key(), text);
            return;
        case TextBox::ScreenSaverTime:
            write(o::kScreenSaverTime.key(), text);
            return;
        case TextBox::NormTemp:
            write(o::kNormTemp.key(), text);
            if (const auto t = floatOf(text, m_app.state.decimalChars)) m_host.setNormTemp(*t);
            m_host.recalcCharts();
            return;
    }
}

void StartUpActions::setScreenSaverOn(bool on) {
    write(o::kScreenSaverOn.key(), boxValue(on));
    m_host.setScreenSaverLoaded(on);
}

void StartUpActions::openListener() {
    if (m_links.remoteControl && m_links.remoteControl->TCPServer()) {
        m_links.remoteControl->openPort();
    } else if (comm::TCPControl* l = listener()) {
        l->Connect(true);
    }
}

void StartUpActions::closeListener() {
    if (comm::TCPControl* l = listener()) l->Connect(false, true);
}

void StartUpActions::setOpenPort(bool open) {
    const QString value = boxValue(open);
    if (value == read(o::kOpenPort.name, o::kOpenPort.defaultValue)) return;
    write(o::kOpenPort.key(), value);
    if (open) {
        openListener();
    } else {
        closeListener();
    }
}

void StartUpActions::setServerPort(const QString& text) {
    comm::TCPControl* l = listener();
    if (l && text == l->PortNr()) return;
    closeListener();
    write(o::kServerPort.key(), text);
    // A text that is no port leaves the listener on its port.
    if (l) l->setPortNr(text);
    if (read(o::kOpenPort.name, o::kOpenPort.defaultValue) != QLatin1String("0")) openListener();
}

}  // namespace options
