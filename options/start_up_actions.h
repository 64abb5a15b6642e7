#pragma once

#include <QString>
#include <QStringList>
#include <array>

class QWidget;

namespace shell {
struct AppContext;
}
namespace comm {
class frmDataClient;
class RemoteControl;
class TCPControl;
}  // namespace comm
namespace platform {
class Dialogs;
}

namespace options {

// What the options dialog changes outside the windows of the options.
class OptionsHost {
public:
    virtual ~OptionsHost() = default;
    // `NormTemp`, the temperature the pens are corrected to.
    virtual void setNormTemp(float celsius) = 0;
    // Every chart window recalculates its four pens.
    virtual void recalcCharts() = 0;
    // Loads (starts watching for idle time) or unloads the screen saver.
    virtual void setScreenSaverLoaded(bool loaded) = 0;
};

// The links the "Communication" group re-makes; either may be null (nothing
// to re-make then).
struct OptionsLinks {
    comm::frmDataClient* dataClient = nullptr;
    comm::RemoteControl* remoteControl = nullptr;
};

// What the options dialog's controls show, starting from the dialog as it is
// laid out. A load made while the dialog is not built waits in it for the
// dialog.
struct StartUpValues {
    // One link's row: primary, additional, third.
    struct Server {
        QStringList items;
        QString text;  // the list's (editable) text
        QString ip;
        QString port;
        bool remote = false;  // the address box shows, "Local TCP Port" does not
        QString status = QStringLiteral("Closed");
    };

    bool openPort = false;
    QString serverPort = QStringLiteral("6852");
    QString serverStatus = QStringLiteral("Closed");
    QString bindAddress;
    bool saverOn = false;  // also shows the saver's settings
    QString saverTime = QStringLiteral("10");
    int saverType = 0;
    QString normTemp = QStringLiteral("25");
    std::array<Server, 3> servers;
    std::array<bool, 3> start{};  // autostart, autosave, delete the autosave file
    QString autoSaveTime = QStringLiteral("60");
    int iniFile = 1;
    int eventsFile = 1;
    int logFile = 1;
};

// What the options dialog's controls do beyond the dialog: to the store, the
// links, the remote-control port, the charts' temperature, the autostart entry
// and the screen saver. The dialog's handlers come here, and so does its load,
// which runs also while the dialog is not built.
class StartUpActions {
public:
    // Source numbers of the links, as the data client counts them.
    static constexpr int kPrimary = 1;
    static constexpr int kAdditional = 2;
    static constexpr int kThird = 4;
    // The sources in the order of the dialog's rows.
    static constexpr std::array<int, 3> kSources{kPrimary, kAdditional, kThird};
    // The row a source's controls and status label are in; -1 for none.
    static constexpr int rowOf(int source) {
        for (std::size_t i = 0; i < kSources.size(); ++i) {
            if (kSources[i] == source) return int(i);
        }
        return -1;
    }
    // Where a link not set to "Remote" connects.
    static inline const QString kLoopback = QStringLiteral("127.0.0.1");

    // The text boxes that correct their own text.
    enum class TextBox { AutoSaveTime, ScreenSaverTime, NormTemp };

    // The references must outlive the object.
    StartUpActions(shell::AppContext& app, platform::Dialogs& dialogs, OptionsHost& host,
                   OptionsLinks links, QString programFolder);

    // The dialog's load: brings every control in line with the store, and for
    // each control it changes does what that control's handler does, so that
    // what differs from the layout is stored again; sets the temperature, the
    // links' addresses, and loads the screen saver when it is switched on. A
    // failed autostart entry is told over `messageParent`.
    StartUpValues load(QWidget* messageParent);

    // "Open port": opens or closes the remote-control port, when that differs
    // from the store.
    void setOpenPort(bool open);
    // The remote-control port's number text: the listener moves to it.
    void setServerPort(const QString& text);
    // "Use" of the screen saver.
    void setScreenSaverOn(bool on);
    // One of the three start boxes changed to `checked`. False when a checked
    // autostart entry could not be written (the user was told): the box is to
    // be cleared, which comes here again and stores "0".
    bool startChanged(int index, bool checked, QWidget* messageParent);
    // What `box` holds once its handler has run to the end.
    QString fixedText(TextBox box, const QString& text) const;
    // Stores a text `fixedText` keeps (the temperature goes to the charts).
    void storeText(TextBox box, const QString& text);
    void storeIndex(const char* key, int index);
    // Stores one key of the options.
    void write(const QString& key, const QString& value);

    comm::TCPControl* link(int source) const;
    comm::TCPControl* listener() const;
    // The links' and the listener's states into the status texts; a link
    // that is not there leaves its text as it is.
    void readLinkStates(StartUpValues& values) const;

private:
    void loadServers(StartUpValues& values);
    // A text box set by the load: its handler runs while the text changes.
    void loadText(TextBox box, QString& shown, const QString& text);
    void openListener();
    void closeListener();
    QString read(const char* key, const char* def) const;

    shell::AppContext& m_app;
    platform::Dialogs& m_dialogs;
    OptionsHost& m_host;
    OptionsLinks m_links;
    QString m_programFolder;
};

}  // namespace options
