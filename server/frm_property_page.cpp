/*
 * Edits the shared channel tables through eight device tabs plus one field outside them. Data runs
 * both ways: ShowPropertyPage copies the tables into the widgets, while the handlers connected in
 * buildTab and the constructor copy edits back as they happen. Loading a file changes the tables
 * first and then refreshes the widgets from them. Closing reads the widgets once more, writes the
 * default file and has the server send the channel information. Widgets and tables share one flat
 * index, device * 8 + row, so device 2, channel 3 is index 10.
 */
#include "server/frm_property_page.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cfloat>
#include <cmath>
#include <limits>

#include "server/ryx_server.h"
#include "server/server_dialogs.h"
#include "server/settings_dialog_rules.h"
#include "shell/window_fit.h"

namespace server {

namespace {

constexpr int kPerDevice = ChannelTables::kChannelsPerDevice;
const QString kDefFilter = QStringLiteral("Hardware settings files (*.DEF)|*.def");
const QString kSaveFilter = QStringLiteral("Settings files (*.DEF)|*.def");

// Gives each widget a name that findChild can look up, built from the flat channel index or the
// tab number: arrayName("USBOff", 10) is "USBOff_10".
QString arrayName(const char* array, int i) {
    return QString::fromLatin1(array) + QLatin1Char('_') + QString::number(i);
}

QLineEdit* numberBox(QWidget* parent, const char* array, int i, const QString& tip) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(arrayName(array, i));
    e->setToolTip(tip);
    e->setFixedWidth(70);
    e->setAlignment(Qt::AlignRight);
    return e;
}

}  // namespace

// Uses native separators for both paths, so that the user sees them as the system writes them. The
// empty strings become blank lines when the list is joined.
QString frmPropertyPage::notFoundMessage(const QString& programFolder) {
    const QString folder = QDir::toNativeSeparators(programFolder);
    return QStringList{QStringLiteral("Hardware definition file"),
                       QDir::toNativeSeparators(defaultSettingsFilePath(programFolder)),
                       QStringLiteral("not found !"),
                       QString(),
                       QStringLiteral("Creating new file."),
                       QStringLiteral("Please check settings."),
                       QString(),
                       QStringLiteral("If the file is in a different folder exit now - "),
                       QStringLiteral("move the file in folder "),
                       folder,
                       QStringLiteral("and restart.")}
        .join(QLatin1Char('\n'));
}

// Builds the widgets but leaves the unit and subtract lists empty; ShowPropertyPage fills them. It
// has to run before the dialog is closed, because closing copies unit and name texts into the
// tables as they stand. The tables, server and dialogs are held by reference and must outlive this
// window.
frmPropertyPage::frmPropertyPage(ChannelTables& tables, RyxServer& server, ServerDialogs& dialogs,
                                 QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_tables(tables),
      m_server(server),
      m_dialogs(dialogs),
      m_dc(server.decimalChars()) {
    setObjectName(QStringLiteral("frmPropertyPage"));
    setWindowTitle(QStringLiteral("Settings"));
    // The dialog deletes itself after an accepted close, so it must live on the heap and its owner
    // must not keep using a plain pointer to it.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);

    auto* layout = new QVBoxLayout(this);
    auto* menuBar = new QMenuBar(this);
    QMenu* file = menuBar->addMenu(QStringLiteral("File"));
    QAction* save = file->addAction(QStringLiteral("Save settings as..."));
    save->setObjectName(QStringLiteral("mnuSaveSettings"));
    connect(save, &QAction::triggered, this, &frmPropertyPage::mnuSaveSettings);
    QAction* load = file->addAction(QStringLiteral("Load settings..."));
    load->setObjectName(QStringLiteral("mnuLoadSettings"));
    connect(load, &QAction::triggered, this, &frmPropertyPage::mnuLoadSettings);
    file->addSeparator();
    QAction* exit = file->addAction(QStringLiteral("Close"));
    exit->setObjectName(QStringLiteral("mnuExit"));
    connect(exit, &QAction::triggered, this, &QDialog::close);
    layout->setMenuBar(menuBar);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("SSTab1"));
    layout->addWidget(m_tabs);
    for (int k = 0; k < ChannelTables::kDevices; ++k) buildTab(k);

    // Channel 8 of every device carries no coefficient; of device 1 it holds
    // the normalization temperature, shown outside the tabs.
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("NT:"), this));
    for (int k = 0; k < ChannelTables::kDevices; ++k) {
        // The last channel of each device: 7 for the first, 15 for the second, 63 for the eighth.
        // buildTab leaves m_tc empty at these places.
        const int i = k * kPerDevice + kPerDevice - 1;
        QLineEdit* tc = numberBox(this, "TC", i, QString());
        m_tc[i] = tc;
        bindNumberField(tc, i, NumberTable::TC);
        if (i == ChannelTables::kNormTempIndex) {
            tc->setToolTip(QStringLiteral("Normalization temperature"));
            tc->setText(QStringLiteral("25"));
            bottom->addWidget(tc);
        } else {
            // Hidden but still bound and stored in m_tc, so ShowPropertyPage and takeFields treat
            // these entries like the visible ones.
            tc->hide();
        }
    }
    bottom->addStretch();
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("cmdClose"));
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    bottom->addWidget(close);
    layout->addLayout(bottom);
}

frmPropertyPage::~frmPropertyPage() = default;

// Makes the page of device k (0 to 7) and stores its widgets under their flat indexes. Channels 7
// and 8 get no subtract box and no weight, so m_subtract and m_weight stay null there and every
// user of them has to test first. The widgets belong to their Qt parents; the arrays only point to
// them.
void frmPropertyPage::buildTab(int k) {
    auto* page = new QWidget(m_tabs);
    auto* row = new QHBoxLayout(page);

    auto* usb =
        new QGroupBox(QStringLiteral("Nr.     Offset        Gain        Unit          Name"), page);
    usb->setObjectName(arrayName("USB", k));
    auto* usbGrid = new QGridLayout(usb);
    auto* sub = new QGroupBox(QStringLiteral("Nr.            weight"), page);
    sub->setObjectName(QStringLiteral("Frame1"));
    sub->setToolTip(QStringLiteral("subtract"));
    auto* subGrid = new QGridLayout(sub);
    auto* tcBox = new QGroupBox(QStringLiteral("%/degree"), page);
    tcBox->setObjectName(QStringLiteral("Frame1"));
    auto* tcGrid = new QGridLayout(tcBox);

    for (int r = 0; r < kPerDevice; ++r) {
        const int i = k * kPerDevice + r;
        const int channel = r + 1;
        const QString nr = QLatin1Char('#') + QString::number(channel);

        auto* lbl = new QLabel(nr, usb);
        lbl->setObjectName(arrayName("lblUSBChn", i));
        usbGrid->addWidget(lbl, r, 0);
        m_off[i] = numberBox(usb, "USBOff", i, QStringLiteral("Channel offset"));
        m_gain[i] = numberBox(usb, "USBGain", i, QStringLiteral("Channel gain"));
        auto* unit = new QComboBox(usb);
        unit->setObjectName(arrayName("USBUnit", i));
        unit->setEditable(true);
        unit->setToolTip(QStringLiteral("Default channel unit"));
        // Five characters of a unit in the font shown; the list shows all.
        unit->setMinimumContentsLength(5);
        unit->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        unit->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        shell::keepPopupWide(unit);
        m_unit[i] = unit;
        auto* name = new QLineEdit(usb);
        name->setObjectName(arrayName("USBN", i));
        name->setToolTip(QStringLiteral("Default channel name"));
        name->setMinimumWidth(120);
        // Set before textChanged is connected below, so this default appears in the field without
        // overwriting the name held in the tables.
        name->setText(designName(k + 1, r + 1));
        m_name[i] = name;
        usbGrid->addWidget(m_off[i], r, 1);
        usbGrid->addWidget(m_gain[i], r, 2);
        usbGrid->addWidget(unit, r, 3);
        usbGrid->addWidget(name, r, 4);

        bindNumberField(m_off[i], i, NumberTable::Offset);
        bindNumberField(m_gain[i], i, NumberTable::Gain);
        connect(name, &QLineEdit::textChanged, this,
                [this, i](const QString& text) { m_tables.chnName[i] = text; });
        // activated reports a user's choice and not a change made by code, so filling the box from
        // the tables does not start a unit conversion.
        connect(unit, QOverload<int>::of(&QComboBox::activated), this,
                [this, i, unit](int index) { chooseUnit(i, unit->itemText(index)); });

        // Channel 8 keeps its boxes so that the rows line up, but only its name can be edited.
        if (channel == kPerDevice) {
            m_off[i]->setEnabled(false);
            m_gain[i]->setEnabled(false);
            unit->setEnabled(false);
            continue;
        }
        // Channel 7 is the temperature input: it has offset, gain, unit and name, but nothing to
        // subtract and no coefficient of its own.
        if (channel == 7) continue;

        auto* subtract = new QComboBox(sub);
        subtract->setObjectName(arrayName("ChnX", i));
        subtract->setEditable(true);
        subtract->setToolTip(QStringLiteral("channel to subtract"));
        subtract->setFixedWidth(48);
        m_subtract[i] = subtract;
        connect(subtract, QOverload<int>::of(&QComboBox::activated), this,
                [this, i, subtract](int index) { chooseSubtract(i, subtract->itemText(index)); });
        m_weight[i] =
            numberBox(sub, "ChnW", i, QStringLiteral("multiplier for channel subtracted"));
        bindNumberField(m_weight[i], i, NumberTable::Weight);
        subGrid->addWidget(new QLabel(nr, sub), r, 0);
        subGrid->addWidget(subtract, r, 1);
        subGrid->addWidget(m_weight[i], r, 2);

        m_tc[i] = numberBox(tcBox, "TC", i, QString());
        bindNumberField(m_tc[i], i, NumberTable::TC);
        tcGrid->addWidget(m_tc[i], r, 0);
    }
    // Rows 7 and 8 have no subtraction or coefficient: keep the grids aligned.
    subGrid->setRowStretch(kPerDevice, 1);
    tcGrid->setRowStretch(kPerDevice, 1);

    auto* loadButton = new QPushButton(page);
    loadButton->setObjectName(arrayName("cmdDEF", k));
    loadButton->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    // k is captured by value because the button is clicked long after this call has returned.
    connect(loadButton, &QPushButton::clicked, this, [this, k] { loadDevice(k); });
    m_load[k] = loadButton;

    row->addWidget(usb);
    row->addWidget(sub);
    row->addWidget(tcBox);
    auto* side = new QVBoxLayout;
    side->addWidget(loadButton);
    side->addStretch();
    row->addLayout(side);
    m_tabs->addTab(page, QStringLiteral("Ryx %1").arg(k + 1));
}

// Returns a reference into the tables, so one handler serves all four kinds of number field. TC
// leaves the switch and is returned at the end, which gives every path a return value. The index
// is not checked here; callers pass the one the field was bound with.
float& frmPropertyPage::element(NumberTable table, int i) {
    switch (table) {
        case NumberTable::Offset:
            return m_tables.chnOffset[i];
        case NumberTable::Gain:
            return m_tables.chnGain[i];
        case NumberTable::Weight:
            return m_tables.chnWeight[i];
        case NumberTable::TC:
            break;
    }
    return m_tables.chnTC[i];
}

// Field, index and table are captured by value, and each field is bound once. From then on both
// typing and setText run the check, which is how values set by code reach the tables as well.
void frmPropertyPage::bindNumberField(QLineEdit* field, int i, NumberTable table) {
    connect(field, &QLineEdit::textChanged, this,
            [this, field, i, table] { onNumberChanged(field, i, table); });
}

void frmPropertyPage::onNumberChanged(QLineEdit* field, int i, NumberTable table) {
    float& e = element(table, i);
    // The check also gets the stored number and the caret, so its result can depend on what was
    // there before the edit and where the user is typing.
    const NumberFieldCheck c = checkNumberField(field->text(), field->cursorPosition(), e, m_dc);
    // Stored before the text is corrected, because setText below re-enters this method and the
    // inner call reads the same element.
    if (c.value) e = *c.value;
    if (c.text) {
        // Runs this check again on the corrected text.
        field->setText(*c.text);
        // setText moves the caret to the end, so it is put back afterwards; otherwise a correction
        // in the middle of a number would throw the user out of place.
        field->setCursorPosition(c.caret);
    }
}

// Rebuilds the choices without changing what the boxes show. Clearing an editable box also empties
// its text, so each text is saved first and put back after the new entries are in.
void frmPropertyPage::FillUnitLists() {
    const QStringList subtract{QStringLiteral("1"),
                               QStringLiteral("2"),
                               QStringLiteral("3"),
                               QStringLiteral("4"),
                               QStringLiteral("5"),
                               QStringLiteral("6"),
                               QString()};
    const QStringList currents{
        QString(),   QStringLiteral("mM"), UnitText(2),         QStringLiteral("mg%"),
        UnitText(4), QStringLiteral("nA"), QStringLiteral("pA")};
    const QStringList temperature{UnitText(kUnitCelsius), UnitText(kUnitFahrenheit)};
    for (int i = 0; i < kChannels; ++i) {
        // Turns the flat index into the channel number on its device: 14 gives 7, which gets the
        // temperature units, and 15 gives 8, which is skipped.
        const int channel = i % kPerDevice + 1;
        if (channel == kPerDevice) continue;
        QComboBox* unit = m_unit[i];
        const QSignalBlocker blockUnit(unit);
        const QString unitText = unit->currentText();
        unit->clear();
        unit->addItems(channel == 7 ? temperature : currents);
        unit->setCurrentText(unitText);
        if (QComboBox* sub = m_subtract[i]) {
            const QSignalBlocker blockSub(sub);
            const QString subText = sub->currentText();
            sub->clear();
            sub->addItems(subtract);
            sub->setCurrentText(subText);
        }
    }
}

// Refreshes every widget from the tables, then brings the window to the front. It serves both for
// opening the dialog and after a file has been read, so it can be called again while the dialog is
// visible.
void frmPropertyPage::ShowPropertyPage() {
    FillUnitLists();
    for (int i = 0; i < kChannels; ++i) {
        // Each text runs its field's check, as a typed change would; the
        // texts read back as the very same numbers.
        m_off[i]->setText(fieldText(m_tables.chnOffset[i], m_dc));
        m_gain[i]->setText(fieldText(m_tables.chnGain[i], m_dc));
        m_unit[i]->setCurrentText(UnitText(m_tables.chnUnit[i]));
        m_name[i]->setText(m_tables.chnName[i]);
        if (m_subtract[i]) {
            const int s = m_tables.chnSubtract[i];
            // Zero means that nothing is subtracted and shows as an empty box; chooseSubtract
            // turns the empty text back into 0.
            m_subtract[i]->setCurrentText(s == 0 ? QString() : QString::number(s));
        }
        if (m_weight[i]) m_weight[i]->setText(fieldText(m_tables.chnWeight[i], m_dc));
        if (m_tc[i]) m_tc[i]->setText(fieldText(m_tables.chnTC[i], m_dc));
    }
    show();
    raise();
    activateWindow();
}

// Stores a new unit and, where temperatureUnitSwitch returns a result, replaces offset and gain to
// suit it. If either field does not hold a readable number, the conversion is left out but the
// unit is still stored.
void frmPropertyPage::chooseUnit(int i, const QString& text) {
    if (!ChannelTables::validIndex(i)) return;
    QComboBox* unit = m_unit[i];
    // After a click the box already shows the text; a direct call may bring another one, which is
    // then shown without signals.
    if (unit->currentText() != text) {
        const QSignalBlocker block(unit);
        unit->setCurrentText(text);
    }
    bool okOffset = false;
    bool okGain = false;
    const double offset = shell::readNumber(m_off[i]->text(), m_dc, &okOffset);
    const double gain = shell::readNumber(m_gain[i]->text(), m_dc, &okGain);
    if (okOffset && okGain) {
        // chnUnit still holds the previous unit here and the switch depends on it, so the new code
        // may be stored only after this step.
        const auto switched = temperatureUnitSwitch(text, static_cast<int>(m_tables.chnUnit[i]),
                                                    OffsetGain{offset, gain});
        if (switched) {
            // Setting the texts runs the number check, which carries the converted values into the
            // tables; no separate assignment is needed.
            m_off[i]->setText(fieldText(switched->offset, m_dc));
            m_gain[i]->setText(fieldText(switched->gain, m_dc));
        }
    }
    m_tables.chnUnit[i] = static_cast<float>(unitCodeOf(text));
}

void frmPropertyPage::chooseSubtract(int i, const QString& text) {
    if (!ChannelTables::validIndex(i) || !m_subtract[i]) return;
    if (m_subtract[i]->currentText() != text) {
        const QSignalBlocker block(m_subtract[i]);
        m_subtract[i]->setCurrentText(text);
    }
    if (text.isEmpty()) {
        m_tables.chnSubtract[i] = 0;
        return;
    }
    bool ok = false;
    const int s = text.trimmed().toInt(&ok);
    // The table holds 16-bit numbers, so the range is tested before narrowing. " 3 " is stored as
    // 3, while "40000" or "abc" leaves the old entry in place.
    if (ok && s >= std::numeric_limits<int16_t>::min() &&
        s <= std::numeric_limits<int16_t>::max()) {
        m_tables.chnSubtract[i] = static_cast<int16_t>(s);
    }
}

// One read can yield two independent messages, about the file and about the normalization
// temperature; each is shown only if it has text.
void frmPropertyPage::showReadMessages(const SettingsReadResult& r) {
    if (!r.message.isEmpty()) m_dialogs.inform(this, r.message);
    if (!r.normTempMessage.isEmpty()) m_dialogs.inform(this, r.normTempMessage);
}

QString frmPropertyPage::askSettingsFileToLoad() {
    platform::FileRequest request;
    request.kind = platform::FileDialogKind::Open;
    request.title = QStringLiteral("Load hardware settings file");
    request.filter = kDefFilter;
    request.startPath = m_server.paths().programFolder;
    return m_dialogs.fileName(this, request);
}

void frmPropertyPage::mnuLoadSettings() {
    const QString file = askSettingsFileToLoad();
    if (file.isEmpty()) return;
    // Passes 0 as the device, where loadDevice passes 1 to 8. The fields are refreshed even after
    // a message, so that they show whatever the tables now hold.
    showReadMessages(ReadSettingsFile(file, 0, m_tables, m_dc));
    ShowPropertyPage();
}

void frmPropertyPage::loadDevice(int k) {
    if (k < 0 || k >= ChannelTables::kDevices) return;
    const QString file = askSettingsFileToLoad();
    if (file.isEmpty()) return;
    m_load[k]->setToolTip(QStringLiteral("Last DEF file loaded: ") +
                          QDir::toNativeSeparators(file));
    // Tabs count from 0 but the reader's device numbers from 1, so the third tab passes 3.
    showReadMessages(ReadSettingsFile(file, k + 1, m_tables, m_dc));
    ShowPropertyPage();
}

// Loops only to ask for another name when the user declines to replace a file. Cancelling the file
// dialog, an unusable path, or a write attempt, successful or not, ends it.
void frmPropertyPage::mnuSaveSettings() {
    while (true) {
        platform::FileRequest request;
        request.kind = platform::FileDialogKind::Save;
        request.title = QStringLiteral("Save settings file");
        request.filter = kSaveFilter;
        request.startPath = m_server.paths().programFolder;
        const QString path = m_dialogs.fileName(this, request);
        if (path.isEmpty()) return;

        const QFileInfo info(path);
        // A folder cannot be written as a file, and a path whose folder does not exist is refused
        // before any question about replacing.
        if (info.isDir() || !info.absoluteDir().exists()) {
            m_dialogs.inform(this, QStringLiteral("Error trying to access file"));
            return;
        }
        if (info.exists()) {
            platform::MessageRequest ask;
            ask.text = QStringLiteral("Replace file - ") + QDir::toNativeSeparators(path) +
                       QLatin1Char('?');
            ask.buttons = platform::MessageButtons::OkCancel;
            if (m_dialogs.message(this, ask) != platform::Answer::Ok) continue;
        }
        // The new file replaces the old one only once it is written whole.
        const SettingsWriteResult written = WriteSettingsFile(path, m_tables);
        if (!written.ok) {
            qWarning().noquote() << "Ryx_Server:" << written.message;
            m_dialogs.inform(this, written.message);
        }
        return;
    }
}

// Copies all widgets into the tables in one sweep at closing. This also catches text typed into an
// editable unit or subtract box without choosing an entry, which the activated handlers have not
// seen.
void frmPropertyPage::takeFields() {
    const auto take = [this](QLineEdit* field, float& e) {
        if (!field) return;
        bool ok = false;
        const double v = shell::readNumber(field->text(), m_dc, &ok);
        // Converting a double beyond float's range is undefined in C++, so such a value, 1e39 for
        // instance, is passed over like unreadable text and the table keeps its last number.
        if (ok && std::isfinite(v) && std::fabs(v) <= FLT_MAX) e = static_cast<float>(v);
    };
    for (int i = 0; i < kChannels; ++i) {
        take(m_off[i], m_tables.chnOffset[i]);
        take(m_gain[i], m_tables.chnGain[i]);
        take(m_weight[i], m_tables.chnWeight[i]);
        take(m_tc[i], m_tables.chnTC[i]);
        m_tables.chnUnit[i] = static_cast<float>(unitCodeOf(m_unit[i]->currentText()));
        m_tables.chnName[i] = m_name[i]->text();
        if (m_subtract[i]) {
            bool ok = false;
            const int s = m_subtract[i]->currentText().trimmed().toInt(&ok);
            if (ok && s >= std::numeric_limits<int16_t>::min() &&
                s <= std::numeric_limits<int16_t>::max()) {
                m_tables.chnSubtract[i] = static_cast<int16_t>(s);
            }
        }
    }
}

void frmPropertyPage::closeEvent(QCloseEvent* event) {
    // A second close can arrive while a message is open or before the deferred deletion runs. The
    // flag is set first, so the file is written and the clients are informed only once.
    if (!m_closed) {
        m_closed = true;
        // Must come before both the write and the send, since each works from the tables and not
        // from the widgets.
        takeFields();
        const SettingsWriteResult written =
            WriteSettingsFile(m_server.paths().defaultSettingsFile(), m_tables);
        if (!written.ok) {
            qWarning().noquote() << "Ryx_Server:" << written.message;
            // While the server ends nobody may be asked: the log has it.
            if (!m_server.isShutDown()) m_dialogs.inform(this, written.message);
        }
        // Sent even when the file could not be written: the running clients still need the values
        // now in use.
        m_server.sendChnInfoToAll();
        // Emitted while the dialog still exists; the deletion requested by WA_DeleteOnClose
        // follows only after the event has been accepted.
        emit closed();
    }
    event->accept();
}

}  // namespace server
