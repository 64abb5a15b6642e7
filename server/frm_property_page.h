#pragma once

#include <QDialog>
#include <array>

#include "server/channel_tables.h"
#include "server/settings_file.h"
#include "shell/number_text.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace server {

class RyxServer;
class ServerDialogs;

// The settings dialog of the data server ("Settings"): offset, gain, unit,
// name, subtract channel, weight and temperature coefficient of the 64
// channels on eight tabs, the normalization temperature, and loading and
// saving hardware settings files. It is not modal; every valid keystroke
// reaches the channel tables at once, so acquisition calibrates with the
// values being typed. Closing it takes every field, writes the default
// hardware settings file and sends the channel information to every client.
class frmPropertyPage : public QDialog {
    Q_OBJECT
public:
    static constexpr int kChannels = ChannelTables::kChannels;

    frmPropertyPage(ChannelTables& tables, RyxServer& server, ServerDialogs& dialogs,
                    QWidget* parent = nullptr);
    ~frmPropertyPage() override;

    // The message of a missing default hardware settings file.
    static QString notFoundMessage(const QString& programFolder);

    // Fills the lists and all fields from the tables and shows the dialog.
    void ShowPropertyPage();
    void FillUnitLists();

    // The fields of channel index i (0..63), for the window's own handlers
    // and for tests.
    QLineEdit* USBOff(int i) const { return m_off[static_cast<size_t>(i)]; }
    QLineEdit* USBGain(int i) const { return m_gain[static_cast<size_t>(i)]; }
    QComboBox* USBUnit(int i) const { return m_unit[static_cast<size_t>(i)]; }
    QLineEdit* USBN(int i) const { return m_name[static_cast<size_t>(i)]; }
    QComboBox* ChnX(int i) const { return m_subtract[static_cast<size_t>(i)]; }
    QLineEdit* ChnW(int i) const { return m_weight[static_cast<size_t>(i)]; }
    QLineEdit* TC(int i) const { return m_tc[static_cast<size_t>(i)]; }
    QPushButton* cmdDEF(int k) const { return m_load[static_cast<size_t>(k)]; }
    QTabWidget* SSTab1() const { return m_tabs; }

    // A choice in the unit list of channel i (what a click on an entry does).
    void chooseUnit(int i, const QString& text);
    // A choice in the subtract list of channel i.
    void chooseSubtract(int i, const QString& text);

    // The File menu's items and the device load buttons.
    void mnuSaveSettings();
    void mnuLoadSettings();
    void loadDevice(int k);

signals:
    // The dialog has taken its fields, written the file and informed the
    // clients.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    enum class NumberTable { Offset, Gain, Weight, TC };

    void buildTab(int k);
    void bindNumberField(QLineEdit* field, int i, NumberTable table);
    void onNumberChanged(QLineEdit* field, int i, NumberTable table);
    float& element(NumberTable table, int i);
    void takeFields();
    void showReadMessages(const SettingsReadResult& r);
    // The open dialog for a .def file; "" when cancelled.
    QString askSettingsFileToLoad();

    ChannelTables& m_tables;
    RyxServer& m_server;
    ServerDialogs& m_dialogs;
    shell::DecimalChars m_dc;
    bool m_closed = false;

    QTabWidget* m_tabs = nullptr;
    std::array<QLineEdit*, kChannels> m_off{};
    std::array<QLineEdit*, kChannels> m_gain{};
    std::array<QComboBox*, kChannels> m_unit{};
    std::array<QLineEdit*, kChannels> m_name{};
    std::array<QComboBox*, kChannels> m_subtract{};
    std::array<QLineEdit*, kChannels> m_weight{};
    std::array<QLineEdit*, kChannels> m_tc{};
    std::array<QPushButton*, ChannelTables::kDevices> m_load{};
};

}  // namespace server
