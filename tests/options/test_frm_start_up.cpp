/*
 * Checks the start-up options against a settings store in a temporary home, with scripted message
 * boxes, a fake host and, for the links, fake servers on local ports. The first tests build the
 * dialog directly: its load shows the stored values and writes some of them back, and a later
 * change to a control is stored and passed on at once. The last four go through the options
 * module, where the first status of the primary link runs the load without a dialog, and showing
 * the options builds the dialog from that load. Store, application state and program folder are
 * shared, so a value must be written before the load that is to read it.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <string>

#include "comm/data_client.h"
#include "comm/device_info.h"
#include "comm/remote_control.h"
#include "comm/server_info.h"
#include "options/frm_start_up.h"
#include "options/options_module.h"
#include "platform/dialogs.h"
#include "shell/app_context.h"
#include "tests/comm_client/client_fakes.h"
#include "tests/options/options_test_support.h"
#include "tests/shell/qstring_printer.h"
#include "tests/support/test_support.h"

using options::frmStartUp;
using testsupport::waitFor;

namespace {

// Keeps what the options pass to the program. Counting the recalculations tells a load that leaves
// the layout's temperature (0) from one that changes it (1).
class FakeOptionsHost : public options::OptionsHost {
public:
    float normTemp = 0;
    int recalcs = 0;
    bool saverLoaded = false;
    void setNormTemp(float celsius) override { normTemp = celsius; }
    void recalcCharts() override { ++recalcs; }
    void setScreenSaverLoaded(bool loaded) override { saverLoaded = loaded; }
};

class StartUpTest : public ::testing::Test {
protected:
    void SetUp() override {
        app = std::make_unique<shell::AppContext>();
        optionstest::prepareContext(*app, folder.path());
    }
    void TearDown() override {
        // The dialog was given pointers to the client and its remote control, so it goes before
        // both. The remaining members follow in reverse order of declaration.
        dialog.reset();
        client.reset();
    }

    // The fallback text tells a key that was never written from one stored with its default value,
    // a difference many checks here rest on.
    QString option(const QString& key) const { return app->store.read("Options", key, "<absent>"); }
    void write(const QString& key, const QString& value) {
        app->store.write("Options", key, value);
    }
    frmStartUp& load(options::OptionsLinks links = {}) {
        dialog = std::make_unique<frmStartUp>(*app, dialogs, host, links, folder.path());
        // The unique_ptr owns the dialog. If closing it also deleted it, as this attribute would
        // have it, it would be destroyed twice.
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        return *dialog;
    }
    // The data client with its remote-control port, as the program has them.
    comm::frmDataClient& makeClient() {
        comm::LineReceivers rx;
        client = std::make_unique<comm::frmDataClient>(*app, info, hw, clientHost, rx);
        comm::frmDataClient::Timing t;
        // Short delays keep the connection tests quick. They are set here because the tests call
        // Form_Load, after which the client connects, only once this method has returned.
        t.reconnectMs = 200;
        t.primaryConnectDelayMs = 50;
        t.connectDelayMs = 50;
        client->setTiming(t);
        client->setProgramFolder(folder.path());
        remote = std::make_unique<comm::RemoteControl>(*app, info);
        // Passed as a bare pointer: `remote` is declared before `client`, so it is destroyed after
        // the client that uses it.
        client->setRemoteControlHandler(remote.get());
        return *client;
    }

    testsupport::ScopedConfigHome home;
    QTemporaryDir folder;
    std::unique_ptr<shell::AppContext> app;
    platform::ScriptedDialogs dialogs;
    FakeOptionsHost host;
    comm::ServerInfo info;
    comm::HardwareDescription hw;
    clienttest::FakeHost clientHost;
    std::unique_ptr<comm::RemoteControl> remote;
    std::unique_ptr<comm::frmDataClient> client;
    std::unique_ptr<frmStartUp> dialog;
};

TEST_F(StartUpTest, FirstLoadShowsTheDefaultsAndStoresWhatDiffersFromTheLayout) {
    frmStartUp& d = load();
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(d.INI[1]->isChecked());
    EXPECT_TRUE(d.EVT[1]->isChecked());
    EXPECT_TRUE(d.LOG[1]->isChecked());
    EXPECT_TRUE(d.Start[1]->isChecked());
    EXPECT_EQ(d.AutoSaveTime->text(), "60");
    EXPECT_TRUE(d.Start[2]->isChecked());
    EXPECT_FALSE(d.Start[0]->isChecked());
    EXPECT_EQ(d.txtNormTemp->text(), "25");
    // The screen saver is off until the user switches it on.
    EXPECT_FALSE(d.SW1->isChecked());
    // The dialog is not shown, so isVisible would be false for every child. isHidden tells whether
    // the control itself was hidden.
    EXPECT_TRUE(d.Frame4->isHidden());
    EXPECT_EQ(d.txtScreenSaverTime->text(), "10");
    EXPECT_TRUE(d.SS[0]->isChecked());
    // The host gets the temperature even when it equals the layout's 25, but no recalculation is
    // asked for because the box did not change.
    EXPECT_EQ(host.normTemp, 25.0f);
    EXPECT_EQ(host.recalcs, 0);
    EXPECT_FALSE(host.saverLoaded);
    EXPECT_EQ(option("ScreenSaverOn"), "<absent>");
    // Boxes ticked by default but cleared in the layout are stored at once,
    // except "Delete Autosave File on Exit": stored, it would delete the copy
    // at the next exit, which only the user's own tick does.
    EXPECT_EQ(option("AutosaveDelete"), "<absent>");
    EXPECT_EQ(option("Autosave"), "1");
    // The default button is the one the layout already has ticked, so its handler does not run and
    // nothing is stored.
    EXPECT_EQ(option("INI File"), "<absent>");
    EXPECT_EQ(option("Autostart"), "<absent>");
}

TEST_F(StartUpTest, StoredValuesAreShownAndUnusableOnesLeaveTheLayout) {
    // "5" is a number without a usable button and "x" is no number. Both leave button 1 of their
    // group ticked, while the "2" of the events group is taken.
    write("LOG File", "5");
    write("INI File", "x");
    write("Events File", "2");
    write("ScreenSaverOn", "0");
    write("ScreenSaverType", "2");
    write("NormTemp", "30");
    write("Autosavetime", "15");
    frmStartUp& d = load();
    EXPECT_TRUE(d.LOG[1]->isChecked());
    EXPECT_EQ(option("LOG File"), "5");  // not corrected
    EXPECT_TRUE(d.INI[1]->isChecked());
    EXPECT_TRUE(d.EVT[2]->isChecked());
    EXPECT_FALSE(d.SW1->isChecked());
    EXPECT_FALSE(host.saverLoaded);
    EXPECT_TRUE(d.Frame4->isHidden());
    EXPECT_TRUE(d.SS[2]->isChecked());
    EXPECT_EQ(host.normTemp, 30.0f);
    // 30 differs from the layout's 25, so the box changes once during the load and asks for one
    // recalculation.
    EXPECT_EQ(host.recalcs, 1);
    EXPECT_EQ(d.AutoSaveTime->text(), "15");
}

// The cases run in order on one dialog. The last needs the one before it: the emptied temperature
// box falls back to the 31.5 just stored, not to the default 25.
TEST_F(StartUpTest, TextBoxesCorrectAndStoreAsTheyChange) {
    frmStartUp& d = load();
    struct Case {
        QLineEdit* box;
        const char* key;
        QString typed;
        QString shown;
    } cases[] = {
        {d.AutoSaveTime, "Autosavetime", "0", "1"},
        {d.AutoSaveTime, "Autosavetime", "", "60"},
        {d.AutoSaveTime, "Autosavetime", "1.5", "1.5"},
        {d.txtScreenSaverTime, "ScreenSaverTime", "0.2", "0.5"},
        {d.txtScreenSaverTime, "ScreenSaverTime", "abc", "10"},
        {d.txtNormTemp, "NormTemp", "31.5", "31.5"},
        {d.txtNormTemp, "NormTemp", "", "31.5"},  // the stored value comes back
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + (" '" + c.typed.toStdString() + "'"));
        // QLineEdit signals a change within setText, but only if the text differs from the one
        // shown. Each case therefore types something other than what the case before left in the
        // box, and the corrected text can be checked without an event loop.
        c.box->setText(c.typed);
        EXPECT_EQ(c.box->text(), c.shown);
        EXPECT_EQ(option(c.key), c.shown);
    }
    // The emptied box passed no zero on to the host.
    EXPECT_EQ(host.normTemp, 31.5f);

    d.SS[1]->click();
    EXPECT_EQ(option("ScreenSaverType"), "1");
    d.SW1->click();
    EXPECT_EQ(option("ScreenSaverOn"), "1");
    EXPECT_TRUE(host.saverLoaded);
    d.SW1->click();
    EXPECT_EQ(option("ScreenSaverOn"), "0");
    EXPECT_FALSE(host.saverLoaded);
}

// Switched on once, the saver watches again at the next run's load.
TEST_F(StartUpTest, AScreenSaverSwitchedOnWatchesFromTheNextLoad) {
    // Must be stored before the load, which decides from it whether the host is told to load the
    // saver.
    write("ScreenSaverOn", "1");
    frmStartUp& d = load();
    EXPECT_TRUE(d.SW1->isChecked());
    EXPECT_FALSE(d.Frame4->isHidden());
    EXPECT_TRUE(host.saverLoaded);
}

TEST_F(StartUpTest, AutostartWritesTheLauncherAndReportsAFailedWrite) {
    frmStartUp& d = load();
    const QString launcher = app->registry.autostartFilePath("Orvane Autostart");
    d.Start[0]->click();
    EXPECT_EQ(option("Autostart"), "1");
    ASSERT_TRUE(QFileInfo::exists(launcher));
    // The launcher runs the program in the program folder with no arguments, so the parsed line
    // has a single element.
    EXPECT_EQ(optionstest::parseExec(optionstest::desktopValue(launcher, "Exec")),
              QStringList{QDir(folder.path()).filePath("Orvane")});
    d.Start[0]->click();
    EXPECT_EQ(option("Autostart"), "0");
    EXPECT_FALSE(QFileInfo::exists(launcher));

    // A file where the autostart folder should be: the write fails.
    QDir().rmpath(app->registry.autostartFolder());
    // rmpath removes only empty folders, and the second click has just deleted the launcher in
    // this one. A plain file now takes the folder's name, so the folder cannot be made again.
    QFile blocker(app->registry.autostartFolder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    d.Start[0]->click();
    // Exactly one message: clearing the box after the failure must not report a second time.
    ASSERT_EQ(dialogs.messageTexts().size(), 1);
    EXPECT_TRUE(
        dialogs.messageTexts().first().startsWith("The autostart entry could not be written."));
    EXPECT_FALSE(d.Start[0]->isChecked());
    EXPECT_EQ(option("Autostart"), "0");
}

TEST_F(StartUpTest, ServerListsComeFromTheProgramFolder) {
    frmStartUp& d = load();
    auto items = [](QComboBox* box) {
        QStringList out;
        for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
        return out;
    };
    // The primary list offers no "none" and leaves out Mux_Server, which is not one of the primary
    // programs. The other two lists take both programs. "Remote" ends each list without there
    // being a program of that name.
    EXPECT_EQ(items(d.cmbPrimaryServer), (QStringList{"Ryx_Server", "Remote"}));
    EXPECT_EQ(items(d.cmbServer), (QStringList{"none", "Mux_Server", "Ryx_Server", "Remote"}));
    EXPECT_EQ(items(d.cmbServer3), items(d.cmbServer));
    EXPECT_EQ(d.cmbPrimaryServer->currentText(), "Ryx_Server");
    EXPECT_EQ(d.cmbServer->currentText(), "none");
    EXPECT_TRUE(d.RemoteIP->isHidden());
    // Follows from "none" being selected as the additional server.
    EXPECT_FALSE(app->state.HasAdditional);
}

TEST_F(StartUpTest, ChoosingThePrimaryServerRelinksWithoutARestart) {
    clienttest::FakeServer first;
    clienttest::FakeServer second;
    // The client reads its port from the settings, so the fake server's port has to be there
    // before Form_Load.
    app->servers.PrimaryPort = first.portText();
    comm::frmDataClient& c = makeClient();
    c.Form_Load();
    // Waiting for the first link makes sure that the choice below replaces a live connection and
    // is not simply the first one made.
    ASSERT_TRUE(waitFor([&] { return first.hasClient(); }));

    frmStartUp& d = load({&c, remote.get()});
    EXPECT_EQ(d.RemotePort->text(), first.portText());
    d.RemoteIP->setText("127.0.0.1");
    d.RemotePort->setText(second.portText());
    const int remoteEntry = d.cmbPrimaryServer->findText("Remote");
    d.cmbPrimaryServer->setCurrentIndex(remoteEntry);
    // QComboBox emits activated only when a user chooses, not for setCurrentIndex, so the test
    // sends it itself.
    emit d.cmbPrimaryServer->activated(remoteEntry);

    // Both halves count: the new server has a client and the old one has lost its own, so the link
    // was moved and not doubled.
    EXPECT_TRUE(waitFor([&] { return second.hasClient() && first.link.ConnectedClients() == 0; }));
    EXPECT_EQ(c.tcp().ConnectState(), "Connected");
    EXPECT_EQ(app->servers.PrimaryServer, "Remote");
    EXPECT_EQ(option("OrvanePrimaryDataServer"), "Remote");
    EXPECT_FALSE(d.RemoteIP->isHidden());

    // A key release in the port box applies the port typed there.
    d.RemotePort->setText(first.portText());
    // The End key types nothing. It is the release alone that makes the dialog take the port set
    // in the line above.
    QTest::keyRelease(d.RemotePort, Qt::Key_End);
    EXPECT_TRUE(waitFor([&] { return first.hasClient() && second.link.ConnectedClients() == 0; }));
    EXPECT_EQ(option("RemotePort"), first.portText());
    EXPECT_EQ(app->servers.PrimaryPort, first.portText());
}

TEST_F(StartUpTest, ChoosingNoneClosesTheAdditionalLink) {
    clienttest::FakeServer primary;
    clienttest::FakeServer additional;
    app->servers.PrimaryPort = primary.portText();
    // The additional server has to be set before Form_Load, so that there is an open second link
    // for the dialog to close.
    app->servers.AdditionalServer = "Mux_Server";
    app->servers.AdditionalPort = additional.portText();
    comm::frmDataClient& c = makeClient();
    c.Form_Load();
    ASSERT_TRUE(waitFor([&] { return additional.hasClient(); }));
    frmStartUp& d = load({&c, remote.get()});
    EXPECT_EQ(d.cmbServer->currentText(), "Mux_Server");
    EXPECT_TRUE(app->state.HasAdditional);
    d.cmbServer->setCurrentIndex(0);  // "none"
    // As with the primary list, the signal of a user's choice must be sent by hand.
    emit d.cmbServer->activated(0);
    EXPECT_TRUE(waitFor([&] { return additional.link.ConnectedClients() == 0; }));
    EXPECT_EQ(c.tcp2().ConnectState(), "Closed");
    // The choice is stored as the list's text and not as its index.
    EXPECT_EQ(option("OrvaneDataServer"), "none");
}

TEST_F(StartUpTest, RemoteControlPortOpensMovesAndClosesAtOnce) {
    const quint16 port1 = clienttest::freePort();
    // Stored before both the client and the dialog load. A stored port alone opens nothing, as the
    // listening port of 0 shows until the box is ticked.
    write("ServerPort", QString::number(port1));
    comm::frmDataClient& c = makeClient();
    c.Form_Load();
    frmStartUp& d = load({&c, remote.get()});
    EXPECT_EQ(d.lblBindAddress->text(), "on 127.0.0.1");
    EXPECT_FALSE(d.HW0->isChecked());
    EXPECT_EQ(c.TCPServer().listeningPort(), 0);

    d.HW0->click();
    EXPECT_EQ(option("Open Port"), "1");
    EXPECT_EQ(c.TCPServer().listeningPort(), port1);
    // The listener is bound to the loopback address only, the same address the label names.
    EXPECT_EQ(c.TCPServer().listenAddress(), QHostAddress(QHostAddress::LocalHost));

    const quint16 port2 = clienttest::freePort();
    d.ServerPort->setText(QString::number(port2));
    // The listener has moved by the time setText returns, so there is nothing to wait for.
    EXPECT_EQ(c.TCPServer().listeningPort(), port2);
    EXPECT_EQ(option("ServerPort"), QString::number(port2));

    // Letters: stored, the port stays, the listener opens on it again.
    d.ServerPort->setText("abc");
    EXPECT_EQ(option("ServerPort"), "abc");
    // With "abc" in the store, the listening port and the stored text differ from here on.
    EXPECT_EQ(c.TCPServer().listeningPort(), port2);

    d.HW0->click();
    EXPECT_EQ(option("Open Port"), "0");
    EXPECT_EQ(c.TCPServer().listeningPort(), 0);
}

// Label 1 belongs to the primary link, and its first text starts the load. Until the options are
// shown the module holds the loaded values without a dialog, which is why optionsLoaded is true
// while startUpIfLoaded is still null.
TEST_F(StartUpTest, ThePrimaryLinksStateRunsTheLoadWithoutTheDialogAndOkUnloadsIt) {
    optionstest::RecordingLauncher launcher;
    options::OptionsModule::Environment env;
    env.programFolder = folder.path();
    env.desktopFolder = folder.path();
    options::OptionsModule module(*app, dialogs, launcher, env);
    EXPECT_EQ(module.startUpIfLoaded(), nullptr);
    EXPECT_FALSE(module.optionsLoaded());
    module.setLinkStatusLabel(1, "...");
    EXPECT_TRUE(module.optionsLoaded());
    EXPECT_EQ(module.startUpIfLoaded(), nullptr) << "built when it is shown";
    EXPECT_FALSE(module.linkLabelsVisible());
    EXPECT_EQ(module.NormTemp(), 25.0f);
    EXPECT_EQ(module.screenSaverIfLoaded(), nullptr) << "off until switched on";

    module.showProgramOptions();
    EXPECT_TRUE(module.linkLabelsVisible());
    module.setLinkStatusLabel(2, "Connecting");
    EXPECT_EQ(module.startUpIfLoaded()->lblStatus2->text(), "Connecting");

    module.startUpIfLoaded()->cmdOK->click();
    // A deferred deletion waits for the event loop, and none runs in this test. Delivering the
    // event by hand makes the dialog go now, so that the module can be seen to have let go of it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(module.startUpIfLoaded(), nullptr);

    // Checking "Use" loads the screen saver, clearing it unloads it.
    module.showProgramOptions();
    module.startUpIfLoaded()->SW1->click();
    ASSERT_NE(module.screenSaverIfLoaded(), nullptr);
    EXPECT_TRUE(module.screenSaverIfLoaded()->Timer1().isActive());
    module.startUpIfLoaded()->SW1->click();
    // The click unloads the saver at once, without a deferred deletion to deliver.
    EXPECT_EQ(module.screenSaverIfLoaded(), nullptr);
}

// The load runs when the primary link first reports; the dialog comes when it
// is shown and shows that load, with the labels set since, as a dialog loaded
// hidden at that moment would: what the store says later is not its.
TEST_F(StartUpTest, TheDialogShownLaterShowsTheLoadAndTheLabelsSetMeanwhile) {
    optionstest::RecordingLauncher launcher;
    options::OptionsModule::Environment env;
    env.programFolder = folder.path();
    env.desktopFolder = folder.path();
    options::OptionsModule module(*app, dialogs, launcher, env);
    // Written before the first status, so the load reads these. It corrects the save time from 0
    // to 1 and the saver time from 0.2 to 0.5, and stores both.
    write("NormTemp", "30");
    write("Autosavetime", "0");
    write("ScreenSaverTime", "0.2");
    write("LOG File", "2");
    module.setLinkStatusLabel(1, "...");
    // The load's work is done now.
    EXPECT_EQ(module.NormTemp(), 30.0f);
    EXPECT_EQ(option("Autosavetime"), "1");
    EXPECT_EQ(option("ScreenSaverTime"), "0.5");
    EXPECT_EQ(option("Autosave"), "1");
    EXPECT_EQ(option("AutosaveDelete"), "<absent>");

    module.setLinkStatusLabel(2, "Connecting");
    // The numbers are not those of the labels: 1 goes to lblStatus, 2 to lblStatus2 and 4 to
    // lblStatus3.
    module.setLinkStatusLabel(4, "Error");
    module.setServerStatusLabel("Listening");
    // Changed behind the module's back after the load. The dialog must still show 30 and log
    // button 2, the values that were loaded.
    write("NormTemp", "40");
    write("LOG File", "0");
    module.setLinkStatusLabel(1, "...");  // loads nothing again
    EXPECT_EQ(module.NormTemp(), 30.0f);
    EXPECT_EQ(module.startUpIfLoaded(), nullptr);

    module.showProgramOptions();
    frmStartUp* d = module.startUpIfLoaded();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->txtNormTemp->text(), "30");
    EXPECT_EQ(d->AutoSaveTime->text(), "1");
    EXPECT_TRUE(d->Start[1]->isChecked());
    EXPECT_TRUE(d->Start[2]->isChecked());
    EXPECT_EQ(d->txtScreenSaverTime->text(), "0.5");
    EXPECT_TRUE(d->LOG[2]->isChecked());
    EXPECT_TRUE(d->INI[1]->isChecked());
    EXPECT_EQ(d->cmbPrimaryServer->currentText(), "Ryx_Server");
    // "none", the two servers of the program folder and "Remote".
    EXPECT_EQ(d->cmbServer->count(), 4);
    EXPECT_EQ(d->RemotePort2->text(), "6851");
    EXPECT_TRUE(d->RemoteIP->isHidden());
    EXPECT_FALSE(d->Label[0]->isHidden());
    EXPECT_TRUE(d->Frame4->isHidden());
    EXPECT_EQ(d->lblStatus->text(), "...");
    EXPECT_EQ(d->lblStatus2->text(), "Connecting");
    EXPECT_EQ(d->lblStatus3->text(), "Error");
    EXPECT_EQ(d->lblServerStatus->text(), "Listening");
    // Built, it stores nothing again; its boxes act as the user changes them.
    EXPECT_EQ(option("NormTemp"), "40");
    // Had filling the dialog run the handlers, the store would hold the loaded "30" and "2" again
    // in place of "40" and "0".
    EXPECT_EQ(option("LOG File"), "0");
    EXPECT_EQ(module.NormTemp(), 30.0f);
    // From here the handlers are live: the typed value goes through to the module at once.
    d->txtNormTemp->setText("35");
    EXPECT_EQ(module.NormTemp(), 35.0f);
    d->LOG[1]->click();
    EXPECT_EQ(option("LOG File"), "1");
    module.setLinkStatusLabel(4, "Closed");
    EXPECT_EQ(d->lblStatus3->text(), "Closed");

    // Closed, the next "..." loads again from the store as it is then.
    d->cmdOK->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Closing the dialog ends the load as well, and this is what lets the next status read the
    // store anew.
    EXPECT_FALSE(module.optionsLoaded());
    write("NormTemp", "20");
    module.setLinkStatusLabel(1, "...");
    EXPECT_EQ(module.NormTemp(), 20.0f);
    module.showProgramOptions();
    EXPECT_EQ(module.startUpIfLoaded()->txtNormTemp->text(), "20");
}

// The load sets each control to what the store holds, and a control's handler
// runs only when that changes what the control shows: a stored text the
// handler would store differently is stored again, one it would store as it
// is, or one that leaves the control as laid out, is not touched.
TEST_F(StartUpTest, TheLoadWithoutTheDialogStoresWhatItsControlsWouldStore) {
    // `after` is the stored text expected both after the load and after the dialog is shown;
    // `shown` tests the control. " 1" reads as 1, ticks the box and is stored as "1", while "2"
    // leaves the Open Port box clear and stays. "2.5" is read as a whole number, halves going to
    // the even neighbour, and becomes "2". "99999" is beyond 16 bits, so the box keeps 60 and the
    // store keeps its text.
    struct Case {
        const char* key;
        const char* stored;
        const char* after;
        std::function<bool(const frmStartUp&)> shown;
    } cases[] = {
        {"Open Port", "1", "1", [](const frmStartUp& d) { return d.HW0->isChecked(); }},
        {"Open Port", " 1", "1", [](const frmStartUp& d) { return d.HW0->isChecked(); }},
        {"Open Port", "2", "2", [](const frmStartUp& d) { return !d.HW0->isChecked(); }},
        {"ServerPort", "7000", "7000",
         [](const frmStartUp& d) { return d.ServerPort->text() == "7000"; }},
        {"ScreenSaverOn", "2", "1",
         [](const frmStartUp& d) { return d.SW1->isChecked() && !d.Frame4->isHidden(); }},
        {"ScreenSaverOn", "x", "x", [](const frmStartUp& d) { return !d.SW1->isChecked(); }},
        {"ScreenSaverType", "1", "1", [](const frmStartUp& d) { return d.SS[1]->isChecked(); }},
        {"ScreenSaverType", "0", "0", [](const frmStartUp& d) { return d.SS[0]->isChecked(); }},
        {"ScreenSaverTime", "10", "10",
         [](const frmStartUp& d) { return d.txtScreenSaverTime->text() == "10"; }},
        {"ScreenSaverTime", "abc", "10",
         [](const frmStartUp& d) { return d.txtScreenSaverTime->text() == "10"; }},
        {"NormTemp", "abc", "25",
         [](const frmStartUp& d) { return d.txtNormTemp->text() == "25"; }},
        {"Autosavetime", "60", "60",
         [](const frmStartUp& d) { return d.AutoSaveTime->text() == "60"; }},
        {"Autosavetime", "2.5", "2",
         [](const frmStartUp& d) { return d.AutoSaveTime->text() == "2"; }},
        {"Autosavetime", "-5", "1",
         [](const frmStartUp& d) { return d.AutoSaveTime->text() == "1"; }},
        {"Autosavetime", "99999", "99999",
         [](const frmStartUp& d) { return d.AutoSaveTime->text() == "60"; }},
        {"Autosave", "0", "0", [](const frmStartUp& d) { return !d.Start[1]->isChecked(); }},
        {"INI File", "1", "1", [](const frmStartUp& d) { return d.INI[1]->isChecked(); }},
        {"INI File", "0", "0", [](const frmStartUp& d) { return d.INI[0]->isChecked(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = '" + c.stored + "'");
        // All cases share one store, so what an earlier case stored would otherwise be loaded here
        // too.
        app->store.deleteSection("Options");
        write(c.key, c.stored);
        optionstest::RecordingLauncher launcher;
        options::OptionsModule::Environment env;
        env.programFolder = folder.path();
        env.desktopFolder = folder.path();
        // A new module for each case, because one that is already loaded would ignore the next
        // status.
        options::OptionsModule module(*app, dialogs, launcher, env);
        module.setLinkStatusLabel(1, "...");
        EXPECT_EQ(option(c.key), c.after);
        // The saver depends on the text as stored after the load: "2" has become "1" and loads it,
        // "x" stays and does not.
        EXPECT_EQ(module.screenSaverIfLoaded() != nullptr, option("ScreenSaverOn") == "1");
        module.showProgramOptions();
        ASSERT_NE(module.startUpIfLoaded(), nullptr);
        EXPECT_TRUE(c.shown(*module.startUpIfLoaded()));
        // Asked again because building the dialog sets the same controls, and that must not store
        // anything.
        EXPECT_EQ(option(c.key), c.after);
    }
    EXPECT_TRUE(dialogs.messageTexts().isEmpty());
}

// An autostart entry the load cannot write is told at the load, over the main
// window; the box then shows clear and "0" is stored, as the dialog does.
TEST_F(StartUpTest, AnAutostartEntryTheLoadCannotWriteIsToldAtTheLoad) {
    write("Autostart", "1");
    QDir().rmpath(app->registry.autostartFolder());
    QFile blocker(app->registry.autostartFolder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // With no dialog built during the load, the message needs another parent, and the environment
    // supplies this window.
    QWidget mainWindow;
    optionstest::RecordingLauncher launcher;
    options::OptionsModule::Environment env;
    env.programFolder = folder.path();
    env.desktopFolder = folder.path();
    env.mainWindow = &mainWindow;
    options::OptionsModule module(*app, dialogs, launcher, env);
    module.setLinkStatusLabel(1, "...");
    ASSERT_EQ(dialogs.messageTexts().size(), 1);
    EXPECT_TRUE(
        dialogs.messageTexts().first().startsWith("The autostart entry could not be written."));
    EXPECT_EQ(dialogs.asked().back().parent, &mainWindow);
    // The stored "1" is taken back, so that the store agrees with the box shown below and with the
    // missing entry.
    EXPECT_EQ(option("Autostart"), "0");
    module.showProgramOptions();
    ASSERT_NE(module.startUpIfLoaded(), nullptr);
    EXPECT_FALSE(module.startUpIfLoaded()->Start[0]->isChecked());
    EXPECT_EQ(dialogs.messageTexts().size(), 1) << "showing it tells nothing again";
}

}  // namespace
