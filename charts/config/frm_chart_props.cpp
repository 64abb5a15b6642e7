/*
 * Runs the chart properties dialog on live data: a control's signal runs a handler, which stores
 * the new value in the chart tables and has the chart recalculate or redraw, so there is nothing
 * to apply or cancel and "OK" only closes. Loading goes the other way: Form_Load binds the current
 * chart and fills the lists, then assignChart sets the boxes pen by pen. Setting boxes runs many
 * of the same handlers, so m_chartAssigned, m_assigning and m_quietAxisCheck hold back redrawing,
 * source taking and warnings that belong to the user's own edits. Closing passes through
 * QueryUnload, which can refuse. assignAndCloseUnbuilt repeats what loading and closing do to
 * tables and chart without building a control, so a change to the handlers has to be carried over
 * there.
 */
#include "charts/config/frm_chart_props.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValidator>
#include <algorithm>
#include <cmath>

#include "charts/config/chart_props_host.h"
#include "charts/engine/chart_collection.h"
#include "charts/engine/color_palette.h"
#include "charts/engine/frm_chart.h"
#include "charts/engine/pen_sources.h"
#include "charts/engine/rt_chart.h"
#include "charts/engine/rt_chart_color.h"
#include "charts/interaction/frm_color.h"
#include "charts/interaction/frm_values.h"
#include "comm/device_info.h"
#include "platform/dialogs.h"
#include "shell/helpers.h"
#include "shell/program_state.h"
#include "shell/units.h"
#include "shell/window_fit.h"

namespace charts {

namespace {

namespace slot = pen_slot;

// m_pickerTarget holds a pen number 0..3 or this value, the first one that is no pen; -1 means
// that no colour choice is awaited.
constexpr int kAxisColorTarget = 4;
// Side of the square chart colour buttons; the pen buttons on the tabs are 4 pixels smaller, so
// 12.
constexpr int kColorButtonPx = 16;
// The chart settings slots of the colour buttons "Backg.", "Grid", "Axis", "Frame".
constexpr std::array<int, 4> kChartColorSlots = {chart_slot::kBackColor, chart_slot::kGridColor,
                                                 chart_slot::kScaleColor, chart_slot::kFrameColor};
const QString kAxisTooltip = QStringLiteral("Select Left/Right axis  for pen charting");
// A pen that is not drawn is free: its tab says so and how to add a pen there.
const QString kFreePenCaption = QStringLiteral("(free)");
const QString kFreePenHint =
    QStringLiteral("Free pen: tick \"Draw\" and give it a name to add it to the chart.");

// Names typed into the dialog go into the settings file, which has no escape
// for a double quote and splits a chart record at its commas: such characters
// are refused as they are typed, pasted or set.
class NameValidator : public QValidator {
public:
    // `refused` is a set of single characters, not a word: a character found anywhere in it is
    // taken out. The parent given here, the box itself, owns the validator.
    NameValidator(QString refused, QObject* parent)
        : QValidator(parent), m_refused(std::move(refused)) {}
    // Repairs the text in place instead of rejecting it, and so answers Acceptable in the end; an
    // answer of Invalid would throw away a whole paste because of one character. With `"` refused,
    // the text a"b and the caret at 3 become ab and 2. The loop runs from the end so that a
    // removal does not shift the positions still to be looked at.
    State validate(QString& input, int& pos) const override {
        for (int i = input.size() - 1; i >= 0; --i) {
            if (!m_refused.contains(input.at(i))) continue;
            input.remove(i, 1);
            // Only a character standing before the caret moves it; one removed behind it leaves it
            // where it is.
            if (i < pos) --pos;
        }
        return Acceptable;
    }

private:
    QString m_refused;
};

// A name longer than the box's limit is shown whole: the limit holds only for
// typing (a longer name built elsewhere is not cut by being shown).
void setTextUncut(QLineEdit* box, const QString& text, int limit) {
    // The limit has to be raised before the text is set, because QLineEdit cuts a text to the
    // limit in force. With a limit of 10 and a text of 14 characters it becomes 14; connectPen
    // brings a pen name's limit back once the user has shortened the text.
    box->setMaxLength(std::max(limit, static_cast<int>(text.size())));
    box->setText(text);
}

// The box lost the focus to another control of the dialog or to Enter, not
// because its window lost the activation to a message box or another program.
bool leftByUser(const QLineEdit* box) {
    // Enter reports the end of editing while the box still has the focus, which the first test
    // catches. When another control takes the focus, the window's focus widget is no longer the
    // box. When the whole window is deactivated, the box stays the window's focus widget without
    // having the focus, so both tests fail and an unfinished entry is left alone.
    return box->hasFocus() || box->window()->focusWidget() != box;
}

// A list replaced without touching the box's text.
void fillList(QComboBox* box, const QStringList& entries) {
    // The text is read first and put back last: clear() empties an editable box, and adding
    // entries to an empty one selects the first of them.
    const QString text = box->currentText();
    box->clear();
    box->addItems(entries);
    box->setEditText(text);
}

// The channels of the device unit a source box shows: 16 for an installed
// unit, 4 for any other entry ("None" too).
int shownUnitChannels(const QString& entry, const SourceCatalogue& cat) {
    // With two units installed, an entry for unit 2 gives 16 channels and one for unit 3 gives 4.
    // An advanced row also carries a number, so the kind is tested before the number is taken for
    // a unit.
    const SourceEntry e = classifySourceEntry(entry, cat.additionalServer);
    return e.kind == SourceKind::Device && e.number && cat.unitInstalled(*e.number) ? 16 : 4;
}

// "Emptied": no entries and no text.
void emptyList(QComboBox* box) {
    box->clear();
    box->setEditText(QString());
}

// Shows a stored colour number on a button. The resolved colour value is also kept in the property
// "colorValue", from which buttonColor hands it to the picker; a number that resolves to no colour
// leaves the button's look and its property as they were.
void setButtonColor(QToolButton* button, float colorNumber) {
    const std::optional<quint32> value = colorValueOf(colorNumber);
    if (!button || !value) return;
    const QColor color = colorFromWin(*value, button->palette());
    button->setProperty("colorValue", static_cast<qint64>(*value));
    button->setStyleSheet(QStringLiteral("QToolButton { background-color: %1; border: 1px solid "
                                         "gray; }")
                              .arg(color.name()));
}

// A button that was never coloured has no such property and reads 0. The value is stored unsigned
// and returned signed, so one with the top bit set comes back negative: 0x8000000F reads
// -2147483633.
qint32 buttonColor(const QToolButton* button) {
    return static_cast<qint32>(button->property("colorValue").toLongLong());
}

QString numberText(float v, const shell::DecimalChars& dc) { return shell::singleText(v, dc); }

// The text a number box holds before a chart is loaded ("0,0", "1,0").
QString designNumber(int whole, const shell::DecimalChars& dc) {
    return QString::number(whole) + dc.decimal + QLatin1Char('0');
}

QGroupBox* frame(const QString& caption, QWidget* parent) { return new QGroupBox(caption, parent); }

// Image 7 of the chart toolbar: the "Scroll" button's picture while scrolling is off.
constexpr int kScrollOffImage = 7;

// The toolbar button is found by its object name; a key that no action carries changes nothing.
void setToolbarButtonEnabled(frmChart& chart, const QString& key, bool enabled) {
    for (QAction* action : chart.tbrGraph()->actions()) {
        if (action->objectName() == key) action->setEnabled(enabled);
    }
}

// The three pen slots holding a primary or a secondary source.
struct SourceSlotIds {
    int unit, channel, row;
};
constexpr SourceSlotIds kPrimarySlots = {slot::kUnit, slot::kChannel, slot::kAdvRow};
constexpr SourceSlotIds kSecondarySlots = {slot::kSecUnit, slot::kSecChannel, slot::kSecAdvRow};

// The braces fill SourceSlots in its declared order: unit, channel, row. Reordering that struct's
// members would mix up the slots without an error from the compiler, as they share one type.
SourceSlots readSource(const ChartTables& t, int c, int p, SourceSlotIds ids) {
    return {t.PenSettings(c, p, ids.unit), t.PenSettings(c, p, ids.channel),
            t.PenSettings(c, p, ids.row)};
}

void storeSource(ChartTables& t, int c, int p, SourceSlotIds ids, const SourceSlots& source) {
    t.setPenSettings(c, p, ids.row, source.row);
    t.setPenSettings(c, p, ids.unit, source.unit);
    t.setPenSettings(c, p, ids.channel, source.channel);
}

// The installed units, each listed under its own number unless it has one.
QList<int> listUnits(comm::HardwareDescription& hw, const SourceCatalogue& cat) {
    // Changes the hardware description too: a unit without a number gets its own position and
    // keeps it. With two units and the numbers 0 and 7 at positions 1 and 2, the list is 1, 7 and
    // position 1 now holds 1. Position 0 is not used, and kMaxUnit keeps the loop inside the table
    // when more units are reported as installed.
    QList<int> units;
    for (int n = 1; n <= std::min(cat.installedUnits, comm::HardwareDescription::kMaxUnit); ++n) {
        if (hw.UnitList[n] == 0) hw.UnitList[n] = static_cast<std::int16_t>(n);
        units << hw.UnitList[n];
    }
    return units;
}

// A chart drawn against pen 0 cannot scroll along the time axis. The chart
// window may be gone; the chart's setting is switched off all the same.
void switchOffScrolling(ChartTables& t, frmChart* chart, int c) {
    // The button stays disabled until chkChartXY_Click runs with X-Y mode off. That run enables
    // the button but does not put the scroll setting back to 1.
    if (chart) {
        chart->setToolbarImage(QStringLiteral("Scroll"), kScrollOffImage);
        setToolbarButtonEnabled(*chart, QStringLiteral("Scroll"), false);
    }
    t.setChartSettings(c, chart_slot::kScroll, 0.0f);
}

// The values window shows the pens anew (while it is shown).
void refreshValuesWindow(ChartPropertiesHost& host) {
    // The window may not exist yet, or exist without being shown; in both cases nothing is
    // rebuilt.
    frmValues* values = host.valuesWindow();
    if (values && host.context().ValuesShown) values->Make_Show_Setup();
}

// Controls that come and go keep their room, so the tab does not jump.
template <typename W>
W* keepRoom(W* widget) {
    // sizePolicy() returns a copy, so the change counts only once it is set back. The widget is
    // returned so that the call can wrap its construction.
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
    return widget;
}

}  // namespace

// Builds the window only. No chart is bound yet and the boxes show design values; Form_Load has to
// run before an edit can reach a chart.
frmChartProps::frmChartProps(ChartPropertiesHost& host, QWidget* parent)
    : QWidget(parent), m_host(host) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setWindowTitle(QStringLiteral("Chart Properties"));
    // One of the main window's windows: closing it never ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    createControls();
    // The size is taken once, after the controls exist. Controls made with keepRoom count in it
    // even while hidden, so the fixed window has room for them when they appear later.
    setFixedSize(sizeHint());
}

frmChartProps::~frmChartProps() = default;

// ---- the window ------------------------------------------------------------

void frmChartProps::createControls() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(6, 6, 6, 6);
    root->setSpacing(4);

    m_chartName = new QLineEdit(this);
    m_chartName->setObjectName(QStringLiteral("ChartName"));
    m_chartName->setMaxLength(kChartNameLength);
    // The chart name refuses the comma as well as the double quote; the pen name boxes refuse only
    // the quote.
    m_chartName->setValidator(new NameValidator(QStringLiteral("\","), m_chartName));
    QFont bold = m_chartName->font();
    bold.setBold(true);
    m_chartName->setFont(bold);
    m_chartName->setToolTip(QStringLiteral("Chart name (required to access chart from script)"));
    root->addWidget(m_chartName);

    auto* chartRow = new QHBoxLayout;
    m_btCopy = new QPushButton(QStringLiteral("Copy"), this);
    m_btCopy->setObjectName(QStringLiteral("btCopy"));
    m_btCopy->setAutoDefault(false);
    m_chkChartXY = new QCheckBox(QStringLiteral("Chart vs "), this);
    m_chkChartXY->setObjectName(QStringLiteral("chkChartXY"));
    // Pen 0 is the one the others are drawn against, so this box can be used only while pen 0 is
    // drawn; chkDraw_Click(0) enables and disables it.
    m_chkChartXY->setEnabled(false);
    m_lblChartVS = new QLabel(QStringLiteral("Pen 1"), this);
    m_lblChartVS->setObjectName(QStringLiteral("lblChartVS"));
    chartRow->addWidget(m_btCopy);
    chartRow->addSpacing(6);
    chartRow->addWidget(m_chkChartXY);
    chartRow->addWidget(m_lblChartVS);
    chartRow->addStretch(1);
    root->addLayout(chartRow);

    auto* colorRow = new QHBoxLayout;
    const QStringList colorLabels = {QStringLiteral("Backg."), QStringLiteral("Grid"),
                                     QStringLiteral("Axis"), QStringLiteral("Frame")};
    // The index i ties together a button, its label and its entry in kChartColorSlots, so captions
    // and slots must stay in the same order. Index 2, the axis, is the one btChartColor_Click
    // treats differently.
    for (int i = 0; i < 4; ++i) {
        auto* button = new QToolButton(this);
        button->setObjectName(QStringLiteral("btChartColor(%1)").arg(i));
        button->setFixedSize(kColorButtonPx, kColorButtonPx);
        auto* label = new QLabel(colorLabels[i], this);
        label->setObjectName(QStringLiteral("lblChartBackColor(%1)").arg(i));
        colorRow->addWidget(button);
        colorRow->addWidget(label);
        colorRow->addSpacing(8);
        m_btChartColor[i] = button;
        m_lblChartBackColor[i] = label;
        connect(button, &QToolButton::clicked, this, [this, i] { btChartColor_Click(i); });
    }
    colorRow->addStretch(1);
    root->addLayout(colorRow);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("SSTab2"));
    m_tabs->setToolTip(kAxisTooltip);
    const QStringList captions = {QStringLiteral("Pen 1"), QStringLiteral("2"), QStringLiteral("3"),
                                  QStringLiteral("4")};
    for (int k = 0; k < kPens; ++k) {
        m_tabs->addTab(createPenTab(k), captions[k]);
        auto* button = new QToolButton(m_tabs->tabBar());
        button->setObjectName(QStringLiteral("btPenColor(%1)").arg(k));
        button->setFixedSize(kColorButtonPx - 4, kColorButtonPx - 4);
        button->setToolTip(QStringLiteral("Change pen color"));
        // The button sits in the tab itself, so a pen's colour can be changed without opening its
        // tab. It is shown only for a drawn pen: assignPen and chkDraw_Click see to that.
        m_tabs->tabBar()->setTabButton(k, QTabBar::LeftSide, button);
        m_btPenColor[k] = button;
        connect(button, &QToolButton::clicked, this, [this, k] { btPenColor_Click(k); });
    }
    root->addWidget(m_tabs);

    auto* okRow = new QHBoxLayout;
    m_cmdOK = new QPushButton(QStringLiteral("OK"), this);
    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
    m_cmdOK->setAutoDefault(false);
    okRow->addStretch(1);
    okRow->addWidget(m_cmdOK);
    okRow->addStretch(1);
    root->addLayout(okRow);

    // The handlers come last: the design values above run none of them.
    connect(m_chartName, &QLineEdit::textChanged, this, [this] { ChartName_Change(); });
    connect(m_cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(m_btCopy, &QPushButton::clicked, this, [this] { btCopy_Click(); });
    // The switch runs whenever the box changes, by the user or by the loading
    // step; a release of the mouse on it runs it once more afterwards.
    connect(m_chkChartXY, &QCheckBox::toggled, this, [this] { chkChartXY_Click(); });
    // Qt sends `toggled` before `clicked`, so the run of the mouse release follows the ordinary
    // one. Switching the box with the space bar also sends `clicked`, but no release has been
    // noted then and the second run is left out.
    connect(m_chkChartXY, &QCheckBox::clicked, this, [this] {
        if (!m_xyReleased) return;
        m_xyReleased = false;
        chkChartXY_MouseUp();
    });
    m_chkChartXY->installEventFilter(this);
    for (int k = 0; k < kPens; ++k) connectPen(k);
}

// Makes a list box whose text can be set freely by code but not typed by the user. `k` serves only
// the object name; the caller keeps the box in its own array and connectPen wires the pick.
QComboBox* frmChartProps::sourceCombo(QWidget* parent, const QString& name, int k) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("%1(%2)").arg(name).arg(k));
    // The box shows texts that its list need not hold ("User data", a channel
    // beyond the list); they are set by the dialog, never typed.
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    // A press on a read-only text would do no more than place a caret, so the event filter
    // installed next turns it into opening the list.
    box->lineEdit()->setReadOnly(true);
    box->lineEdit()->installEventFilter(this);
    // The width follows the minimum of six characters rather than the longest entry, so a long
    // server name cannot push the fixed-size window apart.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(6);
    shell::keepPopupWide(box);
    return box;
}

// Makes a box whose number is stored when the user leaves it, not at each keystroke: half-typed
// numbers never reach the tables. The handler comes in as a member pointer and gets the pen
// number. Setting the text from code does not send editingFinished, so loading a number stores
// nothing.
QLineEdit* frmChartProps::numberBox(QWidget* parent, const QString& name, int k,
                                    const QString& text, void (frmChartProps::*routine)(int)) {
    auto* box = keepRoom(new QLineEdit(text, parent));
    box->setObjectName(QStringLiteral("%1(%2)").arg(name).arg(k));
    box->setMaximumWidth(70);
    connect(box, &QLineEdit::editingFinished, this, [this, box, k, routine] {
        if (leftByUser(box)) (this->*routine)(k);
    });
    return box;
}

// Builds the page of pen k and files its controls under the indexes the handlers later take apart.
// With four pens, pen 2 owns help buttons 2 (primary) and 6 (secondary), options 6 to 8, and
// labels 4 (offset) and 5 (gain). Nothing is connected to the lists and check boxes here;
// connectPen does that once all the pages stand.
QWidget* frmChartProps::createPenTab(int k) {
    const shell::DecimalChars& dc = m_host.context().state.decimalChars;
    auto* page = new QWidget(m_tabs);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(3);

    // Name, draw switch, axis.
    QGroupBox* penFrame = frame(k == 0 ? QStringLiteral("Pen") : QStringLiteral("Pen name"), page);
    auto* penRow = new QHBoxLayout(penFrame);
    m_chkDraw[k] = new QCheckBox(QStringLiteral("Draw"), penFrame);
    m_chkDraw[k]->setObjectName(QStringLiteral("chkDraw(%1)").arg(k));
    m_penName[k] = new QLineEdit(penFrame);
    m_penName[k]->setObjectName(QStringLiteral("PenName(%1)").arg(k));
    m_penName[k]->setMaxLength(kPenNameLength);
    m_penName[k]->setValidator(new NameValidator(QStringLiteral("\""), m_penName[k]));
    if (k == 0) {
        m_penName[k]->setText(QStringLiteral("Pen 1"));
        m_penName[k]->setToolTip(QStringLiteral("Pen name (has to be unique)"));
    }
    m_cmbAxis[k] = new QComboBox(penFrame);
    m_cmbAxis[k]->setObjectName(QStringLiteral("cmbAxis(%1)").arg(k));
    m_cmbAxis[k]->addItems({QStringLiteral("Left axis"), QStringLiteral("Right axis")});
    shell::keepPopupWide(m_cmbAxis[k]);
    if (k != 1) m_cmbAxis[k]->setToolTip(kAxisTooltip);
    penRow->addWidget(m_chkDraw[k]);
    penRow->addWidget(m_penName[k], 1);
    penRow->addWidget(m_cmbAxis[k]);
    column->addWidget(penFrame);
    m_lblFreePen[k] = keepRoom(new QLabel(kFreePenHint, page));
    m_lblFreePen[k]->setObjectName(QStringLiteral("lblFreePen(%1)").arg(k));
    m_lblFreePen[k]->hide();
    column->addWidget(m_lblFreePen[k]);

    // Primary source.
    QGroupBox* channelFrame = frame(QStringLiteral("Channel"), page);
    auto* channelRow = new QHBoxLayout(channelFrame);
    m_cmbDevice[k] = sourceCombo(channelFrame, QStringLiteral("cmbDevice"), k);
    m_cmbChannel[k] = keepRoom(sourceCombo(channelFrame, QStringLiteral("cmbChannel"), k));
    m_cmbChannel[k]->setEditText(QStringLiteral("Channel 1"));
    // Both help buttons of the pen are made in one go, the one for the secondary source under k +
    // kPens; it finds its place in the row of that source further down.
    for (int i : {k, k + kPens}) {
        auto* help = keepRoom(new QToolButton(page));
        help->setObjectName(QStringLiteral("cmdHelp(%1)").arg(i));
        help->setText(QStringLiteral("?"));
        help->hide();
        m_cmdHelp[i] = help;
        connect(help, &QToolButton::clicked, this, [this, i] { cmdHelp_Click(i); });
    }
    channelRow->addWidget(m_cmbDevice[k], 3);
    channelRow->addWidget(m_cmbChannel[k], 2);
    channelRow->addWidget(m_cmdHelp[k]);
    column->addWidget(channelFrame);

    // Secondary source with operator, channel and weight.
    QGroupBox* secondaryFrame = frame(QStringLiteral("Secondary channel"), page);
    auto* secondaryColumn = new QVBoxLayout(secondaryFrame);
    auto* secondaryRow = new QHBoxLayout;
    m_cmbDiffDevice[k] = sourceCombo(secondaryFrame, QStringLiteral("cmbDiffDevice"), k);
    m_cmbDiffDevice[k]->setEditText(QStringLiteral("None"));
    secondaryRow->addWidget(m_cmbDiffDevice[k], 1);
    secondaryRow->addWidget(m_cmdHelp[k + kPens]);
    secondaryColumn->addLayout(secondaryRow);
    // One container holds operator, channel and weight, so a single show or hide covers them when
    // the secondary source changes to or from "None".
    m_diffOptions[k] = keepRoom(new QWidget(secondaryFrame));
    m_diffOptions[k]->setObjectName(QStringLiteral("diffOptions(%1)").arg(k));
    auto* optionsRow = new QHBoxLayout(m_diffOptions[k]);
    optionsRow->setContentsMargins(0, 0, 0, 0);
    m_cmbDiffOperator[k] = sourceCombo(m_diffOptions[k], QStringLiteral("cmbDiffOperator"), k);
    m_cmbDiffOperator[k]->setEditText(QStringLiteral("subtract"));
    m_cmbDiffOperator[k]->setToolTip(QStringLiteral("Operation for secondary channel"));
    m_cmbDiffChannel[k] =
        keepRoom(sourceCombo(m_diffOptions[k], QStringLiteral("cmbDiffChannel"), k));
    m_cmbDiffChannel[k]->setEditText(QStringLiteral("Channel 1"));
    m_lblWeight[k] = new QLabel(QStringLiteral("Weight"), m_diffOptions[k]);
    m_lblWeight[k]->setObjectName(QStringLiteral("lblWeight(%1)").arg(k));
    m_diffChnWt[k] = numberBox(m_diffOptions[k], QStringLiteral("DiffChnWt"), k,
                               designNumber(1, dc), &frmChartProps::DiffChnWt_LostFocus);
    optionsRow->addWidget(m_cmbDiffOperator[k], 1);
    optionsRow->addWidget(m_cmbDiffChannel[k], 1);
    optionsRow->addWidget(m_lblWeight[k]);
    optionsRow->addWidget(m_diffChnWt[k]);
    secondaryColumn->addWidget(m_diffOptions[k]);
    column->addWidget(secondaryFrame);

    // Conversion.
    QGroupBox* conversionFrame = frame(QStringLiteral("Conversion"), page);
    auto* conversionColumn = new QVBoxLayout(conversionFrame);
    auto* optionRow = new QHBoxLayout;
    m_conversion[k] = new QButtonGroup(this);
    const QStringList modes = {QStringLiteral("No Conversion"), QStringLiteral("Baseline shift"),
                               QStringLiteral("2 point")};
    for (int m = 0; m < 3; ++m) {
        auto* option = new QRadioButton(modes[m], conversionFrame);
        option->setObjectName(QStringLiteral("Option1(%1)").arg(3 * k + m));
        // The button's id within the group is the conversion code itself, the same 0, 1 or 2 that
        // Option1_Click stores.
        m_conversion[k]->addButton(option, m);
        m_option1[3 * k + m] = option;
        optionRow->addWidget(option);
    }
    m_option1[3 * k]->setChecked(true);
    conversionColumn->addLayout(optionRow);
    auto* valueRow = new QHBoxLayout;
    m_lblT[2 * k] = keepRoom(new QLabel(QStringLiteral("Offset"), conversionFrame));
    m_chnOffset[k] = numberBox(conversionFrame, QStringLiteral("ChnOffset"), k, designNumber(0, dc),
                               &frmChartProps::ChnOffset_LostFocus);
    m_lblT[2 * k + 1] = keepRoom(new QLabel(QStringLiteral("Gain"), conversionFrame));
    m_chnGain[k] = numberBox(conversionFrame, QStringLiteral("ChnGain"), k, designNumber(1, dc),
                             &frmChartProps::ChnGain_LostFocus);
    // Hidden to match "No Conversion", the option selected above; Option1_Click brings back the
    // offset for codes 1 and 2 and the gain for code 2.
    for (QWidget* w : std::initializer_list<QWidget*>{m_lblT[2 * k], m_chnOffset[k],
                                                      m_lblT[2 * k + 1], m_chnGain[k]}) {
        valueRow->addWidget(w);
        w->hide();
    }
    valueRow->addStretch(1);
    conversionColumn->addLayout(valueRow);
    column->addWidget(conversionFrame);

    // Temperature correction and unit.
    auto* lastRow = new QHBoxLayout;
    QGroupBox* tempFrame = frame(QStringLiteral("Temperature Correction"), page);
    auto* tempRow = new QHBoxLayout(tempFrame);
    m_chkTempCorr[k] = new QCheckBox(QStringLiteral("on/off"), tempFrame);
    m_chkTempCorr[k]->setObjectName(QStringLiteral("chkTempCorr(%1)").arg(k));
    m_tempSens[k] = numberBox(tempFrame, QStringLiteral("TempSens"), k, designNumber(0, dc),
                              &frmChartProps::TempSens_LostFocus);
    m_label2[k] = keepRoom(new QLabel(QStringLiteral("%/K"), tempFrame));
    m_tempSens[k]->hide();
    m_label2[k]->hide();
    tempRow->addWidget(m_chkTempCorr[k]);
    tempRow->addWidget(m_tempSens[k]);
    tempRow->addWidget(m_label2[k]);
    QGroupBox* unitFrame = frame(QStringLiteral("Unit"), page);
    auto* unitRow = new QHBoxLayout(unitFrame);
    m_cmbConcUnit[k] = sourceCombo(unitFrame, QStringLiteral("cmbConcUnit"), k);
    unitRow->addWidget(m_cmbConcUnit[k]);
    lastRow->addWidget(tempFrame, 3);
    lastRow->addWidget(unitFrame, 2);
    column->addLayout(lastRow);
    column->addStretch(1);
    return page;
}

void frmChartProps::connectPen(int k) {
    // Check boxes, option buttons and text boxes run their handler on every
    // change of their value, also one made here; the lists only for a pick.
    connect(m_chkDraw[k], &QCheckBox::toggled, this, [this, k] { chkDraw_Click(k); });
    connect(m_chkTempCorr[k], &QCheckBox::toggled, this, [this, k] { chkTempCorr_Click(k); });
    for (int m = 0; m < 3; ++m) {
        const int index = 3 * k + m;
        // Changing the option sends `toggled` twice, for the button that goes off and the one that
        // comes on. Only the second may run the handler, or the old code would be stored as well.
        connect(m_option1[index], &QRadioButton::toggled, this, [this, index](bool on) {
            if (on) Option1_Click(index);
        });
    }
    QLineEdit* name = m_penName[k];
    connect(name, &QLineEdit::textChanged, this, [this, k] { PenName_Change(k); });
    connect(name, &QLineEdit::editingFinished, this, [this, k, name] {
        if (leftByUser(name)) PenName_LostFocus(k);
    });
    // setTextUncut may have raised the limit for a long name. The usual limit returns only when
    // the user's editing has brought the text down to it; setting it sooner would cut the name at
    // the first keystroke. `textEdited` is not sent for texts set by code.
    connect(name, &QLineEdit::textEdited, this, [name](const QString& text) {
        if (text.size() <= kPenNameLength) name->setMaxLength(kPenNameLength);
    });

    // Wires a list for picks by the user: `activated` comes from the user's choice, also when the
    // same entry is chosen again, and not from setEditText. That is why assignPen calls the source
    // handlers itself after changing a text.
    const auto pick = [this](QComboBox* box, void (frmChartProps::*handler)(int), int pen) {
        connect(box, QOverload<int>::of(&QComboBox::activated), this,
                [this, box, handler, pen](int index) {
                    // The handlers read the box's text and not its index, so the picked entry has
                    // to stand in the box before they run.
                    if (box->isEditable()) {
                        box->setEditText(box->itemText(index));
                    } else {
                        box->setCurrentIndex(index);
                    }
                    (this->*handler)(pen);
                });
    };
    pick(m_cmbDevice[k], &frmChartProps::cmbDevice_Click, k);
    pick(m_cmbChannel[k], &frmChartProps::cmbChannel_Click, k);
    pick(m_cmbDiffDevice[k], &frmChartProps::cmbDiffDevice_Click, k);
    pick(m_cmbDiffChannel[k], &frmChartProps::cmbDiffChannel_Click, k);
    pick(m_cmbDiffOperator[k], &frmChartProps::cmbDiffOperator_Click, k);
    pick(m_cmbConcUnit[k], &frmChartProps::cmbConcUnit_Click, k);
    pick(m_cmbAxis[k], &frmChartProps::cmbAxis_Click, k);
}

// Serves two kinds of watched objects: the X-Y box, where it only takes notes and lets the event
// pass, and the texts of the list boxes, where it replaces what the event does.
bool frmChartProps::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_chkChartXY) {
        // Noted here, acted on once the box has taken the click: the mouse's
        // run of the switch sees the new value.
        if (event->type() == QEvent::MouseButtonPress) m_xyReleased = false;
        if (event->type() == QEvent::MouseButtonRelease) m_xyReleased = true;
        return QWidget::eventFilter(watched, event);
    }
    // A press on a list's text opens the list, as on the arrow.
    if (event->type() == QEvent::MouseButtonPress) {
        // The text of an editable list box is a child of that box, which is how the list to open
        // is found. The press is swallowed even if the box is disabled, so it has no effect at all
        // then.
        if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
            if (auto* box = qobject_cast<QComboBox*>(edit->parentWidget())) {
                if (box->isEnabled()) box->showPopup();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- the chart ---------------------------------------------------------------

frmChart* frmChartProps::chart() const { return m_chart; }

frmColor* frmChartProps::colorPicker() const { return m_picker; }

// Reads 0 while no chart is bound.
int frmChartProps::chartNr() const { return m_chart ? m_chart->ChartNr : 0; }

ChartTables& frmChartProps::tables() const { return m_host.context().tables; }

// The chart is looked up at each call, so S and setS reach whichever chart is bound at that
// moment; bindChart has to come before them when the dialog moves to another chart.
float frmChartProps::S(int pen, int slot) const {
    return tables().PenSettings(chartNr(), pen, slot);
}

// Only stores. The handlers follow it with the recalculation, caption or redraw their value calls
// for.
void frmChartProps::setS(int pen, int slot, float value) {
    tables().setPenSettings(chartNr(), pen, slot, value);
}

float frmChartProps::CS(int slot) const { return tables().ChartSettings(chartNr(), slot); }

// Moves the dialog to another chart, or to none with null. Binding the same chart again does
// nothing and leaves an open colour picker open.
void frmChartProps::bindChart(frmChart* chart) {
    if (m_chart == chart) return;
    // Without this, the end of the chart shown before would still discard the dialog, although it
    // shows another one by then.
    disconnect(m_chartGone);
    m_chart = chart;
    // A dialog whose chart is gone has nothing left to show or edit.
    if (chart) {
        m_chartGone = connect(chart, &QObject::destroyed, this, [this] {
            // The chart is only a QObject by now: let go of it before anything
            // reads the pointer as a chart.
            m_chart.clear();
            // Set before the host is told: closeEvent then no longer asks for missing pen names,
            // and focus handlers still to come store nothing.
            m_discarded = true;
            m_host.discard(this);
        });
    }
    // A colour choice still open was meant for the chart shown before.
    m_pickerTarget = -1;
    if (m_picker) m_picker->hide();
}

void frmChartProps::placeOverChart() {
    if (!m_chart) return;
    // A chart inside the main window sits in a frame of its own, whose corner is the one to
    // measure from; a chart without such a frame is measured itself. The dialog is a top-level
    // window, so the point is turned into screen coordinates.
    const QWidget* window = m_chart->subWindow();
    if (!window) window = m_chart;
    move(window->mapToGlobal(QPoint(0, 0)) + QPoint(8, 8));  // 120 twips into the chart window
}

void frmChartProps::refreshValues() { refreshValuesWindow(m_host); }

void frmChartProps::setTabCaption(int k, const QString& caption) { m_tabs->setTabText(k, caption); }

// Shows whether the pen is in use: a drawn pen's tab carries its name, a free one's the fixed
// caption with the hint as tooltip and on the page.
void frmChartProps::showPenTab(int k, bool drawn, const QString& name) {
    setTabCaption(k, drawn ? name : kFreePenCaption);
    m_tabs->setTabToolTip(k, drawn ? QString() : kFreePenHint);
    m_lblFreePen[k]->setVisible(!drawn);
}

// Stores the source the box shows if the slots name another one or none. A new pen may show the
// first unit while its slots hold 0: sourceEntryOf then returns nothing, which equals no text, and
// cmbDevice_Click stores the unit shown. When both agree nothing runs, so the stored channel is
// not touched.
void frmChartProps::takeShownSource(int p) {
    const QString shown = m_cmbDevice[p]->currentText();
    if (shown.isEmpty()) return;
    if (sourceEntryOf(S(p, slot::kUnit), S(p, slot::kAdvRow), m_host.catalogue()) == shown) return;
    cmbDevice_Click(p);
}

// ---- opening and loading -------------------------------------------------------

bool frmChartProps::Form_Load() {
    // Answers false, with the dialog unchanged, when the current chart has no window. Otherwise
    // the lists are filled before assignChart sets the texts, because filling a source list
    // empties its box.
    frmChart* chart = m_host.charts().GRFchilds(tables().CurrentChart());
    if (!chart) return false;
    bindChart(chart);
    setWindowTitle(chart->windowTitle());
    placeOverChart();
    // From here to the end of assignChart the handlers still store values, but leave out captions,
    // redrawing and axis warnings, which would run on a half-loaded chart.
    m_chartAssigned = false;
    // Hiding matters for the loading too: chkDraw_Click turns down a pen with an empty source box
    // only while the dialog is visible.
    hide();

    const SourceCatalogue cat = m_host.catalogue();
    const QList<int> units = listUnits(m_host.hardware(), cat);
    for (int k = 0; k < kPens; ++k) fillPenLists(k, units, cat);
    raise();
    assignChart();
    return true;
}

// Fills the lists of pen k and shows what can be told from the slots alone; assignPen then sets
// the stored channel, operator and numbers. It must not run after assignPen, since it empties the
// channel texts.
void frmChartProps::fillPenLists(int k, const QList<int>& units, const SourceCatalogue& cat) {
    const shell::DecimalChars& dc = cat.dc;
    m_chkTempCorr[k]->setToolTip(QStringLiteral("Normalize signal to ") +
                                 numberText(m_host.context().transform.NormTemp, dc) +
                                 QStringLiteral("\u00B0C"));
    fillList(m_cmbDiffOperator[k], operatorEntries());
    fillList(m_cmbConcUnit[k], unitListEntries(cat.additionalServer));

    QComboBox* device = m_cmbDevice[k];
    QComboBox* secondary = m_cmbDiffDevice[k];
    emptyList(device);
    emptyList(secondary);
    secondary->addItem(QStringLiteral("None"));
    secondary->setEditText(QString());
    const QStringList entries = sourceListEntries(units, cat);
    device->addItems(entries);
    secondary->addItems(entries);
    // The first entry is shown as a proposal for a pen that has no source; nothing is stored until
    // the pen is switched on or a channel is picked. A source named by the slots replaces it
    // below.
    device->setEditText(!units.isEmpty() ? entries.constFirst() : QString());
    secondary->setEditText(QString());

    if (const std::optional<QString> text =
            sourceEntryOf(S(k, slot::kUnit), S(k, slot::kAdvRow), cat))
        device->setEditText(*text);
    // A unit slot of -1 stands for "no secondary source". It is tested first because the row slot
    // is not to be looked at then.
    if (S(k, slot::kSecUnit) == -1) {
        secondary->setEditText(QStringLiteral("None"));
        m_diffOptions[k]->hide();
    } else if (const std::optional<QString> text =
                   sourceEntryOf(S(k, slot::kSecUnit), S(k, slot::kSecAdvRow), cat)) {
        secondary->setEditText(*text);
    }

    const QString source = device->currentText();
    QToolButton* help = m_cmdHelp[k];
    // An advanced entry starts with its row number and a colon: "5: " has the colon as second
    // character, "12: " as third. A device entry starts with "#" and falls to the other branch.
    if (source.mid(1, 1) == QLatin1String(":") || source.mid(2, 1) == QLatin1String(":")) {
        emptyList(m_cmbChannel[k]);
        help->show();
        if (source.contains(QStringLiteral(": ") + cat.additionalServer)) {
            help->setToolTip(QStringLiteral("Channel information"));
            m_cmbChannel[k]->addItems(channelEntries(cat.additionalChannels));
        } else {
            // A row slot that is no whole number is read as row 0.
            const int r = roundToInteger(S(k, slot::kAdvRow)).value_or(0);
            help->setToolTip(QStringLiteral("Fit function: ") + cat.AdvData(r, 2));
            m_cmbChannel[k]->addItems(fitEntries(cat.NumChnsFit(r)));
        }
        m_cmbChannel[k]->setEditText(QString());
    } else {
        help->hide();
        // Every channel of the unit each box shows: a new pen shows the
        // first unit, whose channels it takes when it is switched on.
        emptyList(m_cmbChannel[k]);
        m_cmbChannel[k]->addItems(channelEntries(shownUnitChannels(source, cat)));
        m_cmbChannel[k]->setEditText(QString());
        emptyList(m_cmbDiffChannel[k]);
        m_cmbDiffChannel[k]->addItems(
            channelEntries(shownUnitChannels(secondary->currentText(), cat)));
        m_cmbDiffChannel[k]->setEditText(QString());
    }

    // "No Conversion" unselected without its handler, so that loading the
    // chart's conversion always runs the option's handler.
    QButtonGroup* group = m_conversion[k];
    // An exclusive group does not let its checked button be switched off by itself, so
    // exclusiveness is lifted for this one step and restored before the chart's own option is set.
    group->setExclusive(false);
    {
        const QSignalBlocker block(m_option1[3 * k]);
        m_option1[3 * k]->setChecked(false);
    }
    group->setExclusive(true);
    m_chnOffset[k]->hide();
    m_chnGain[k]->hide();
}

// Copies the bound chart's values from the tables into the boxes. Changed check boxes and names
// run their handlers, which write back the value just read. The result is 1 in every case, with or
// without a chart.
double frmChartProps::assignChart() {
    // Loading a chart binds the dialog to it.
    if (frmChart* current = m_host.charts().GRFchilds(tables().CurrentChart())) bindChart(current);
    frmChart* chart = m_chart;
    if (!chart) return 1;
    const int c = chartNr();
    const SourceCatalogue cat = m_host.catalogue();
    // The boxes show another chart until its pens are loaded.
    const QScopedValueRollback<bool> assigning(m_assigning, true);

    chart->SetChnPointers();
    showChartColors();
    // Runs chkChartXY_Click only if the state differs from the one shown before. If pen 0 then
    // turns from drawn to not drawn in assignPen, chkDraw_Click switches X-Y mode off again.
    m_chkChartXY->setChecked(CS(chart_slot::kXYMode) != 0);
    setTextUncut(m_chartName, tables().ChartNames(c, ChartTables::kChartNameEntry),
                 kChartNameLength);
    for (int p = 0; p < kPens; ++p) assignPen(p, cat);
    // Comes after the pens because assignPen brings each page to the front in turn. The stored
    // number is held within the pages there are: 7 opens the last tab, 3, and -2 the first.
    m_tabs->setCurrentIndex(std::clamp<int>(tables().SelectedPenTab(c), 0, kPens - 1));

    // The member is asked again instead of the local pointer, since handlers have run in between
    // and the member is cleared when the chart goes.
    if (m_chart) {
        m_chart->setCaptions();
        m_chart->applyChartColors();
    }
    show();
    raise();
    // Handlers now redraw and warn. When assignChart runs a second time this flag is already true
    // during the load, which is why m_assigning exists beside it: it alone keeps chkDraw_Click
    // from taking the sources of the chart shown before.
    m_chartAssigned = true;
    m_cmdOK->setFocus();
    return 1;
}

// Does to the tables and the chart what opening and at once closing a new dialog would do, without
// a window. It answers false where QueryUnload would refuse to close, and true when there is no
// chart to show. The order of the steps follows Form_Load, assignChart, assignPen and QueryUnload.
bool frmChartProps::assignAndCloseUnbuilt(ChartPropertiesHost& host) {
    ChartTables& t = host.context().tables;
    // Form_Load without a chart window shows nothing, and the dialog goes.
    frmChart* chart = host.charts().GRFchilds(t.CurrentChart());
    if (!chart) return true;
    const int c = chart->ChartNr;
    const auto S = [&t, c](int pen, int s) { return t.PenSettings(c, pen, s); };
    const auto setS = [&t, c](int pen, int s, float value) { t.setPenSettings(c, pen, s, value); };
    // QueryUnload: each name box holds its pen's name, each draw box is on for
    // a pen drawn with 1 (loading stores back the value it read).
    for (int k = 0; k < kPens; ++k) {
        // Looked at before anything is changed, so a refusal leaves the tables as they were.
        if (S(k, slot::kDrawn) == 1 && t.ChartNames(c, k).isEmpty()) return false;
    }

    // Form_Load: the units are listed under their own numbers.
    {
        const SourceCatalogue cat = host.catalogue();
        // Called for its effect on the unit numbers alone; the list it returns is not needed
        // without boxes.
        listUnits(host.hardware(), cat);
    }

    // assignChart twice: while the new dialog's boxes still change (and run
    // their handlers, the chart not yet assigned), then with the chart assigned.
    // The name and draw boxes store back what they read, the lists run nothing.
    for (const bool assigned : {false, true}) {
        // Fetched again for each pass, as assignChart does.
        const SourceCatalogue cat = host.catalogue();
        chart->SetChnPointers();
        // Belongs to the first pass only: in the second the box would be on already, and a box
        // that does not change runs no handler.
        if (!assigned && t.ChartSettings(c, chart_slot::kXYMode) != 0) {
            // chkChartXY_Click, switched on.
            t.setChartSettings(c, chart_slot::kXYMode, 1.0f);
            for (int p = 0; p < kPens; ++p) chart->recalc(p);
            chart->X_rescale();
            chart->X_relabel();
            chart->setCaptions();
            chart->redraw_all();
            switchOffScrolling(t, chart, c);
        }
        // assignPen: the source list's handler on the advanced row's entry,
        // the channel kept.
        const auto reloadAdvancedSource = [&](int p, SourceSlotIds ids, auto pickSource) {
            // A row that is no whole number or not above 0 means a device source. assignPen does
            // not call the source handler for one, so nothing is done here either.
            const std::optional<int> r = roundToInteger(S(p, ids.row));
            if (!r || *r <= 0) return;
            // Kept aside because the pick may limit the channel. It goes back after the
            // recalculation and the legend, in the order assignPen uses; the recalculation of all
            // pens at the end then works with the kept channel.
            const float i = S(p, ids.channel);
            const SourcePick pick =
                pickSource(advancedEntry(S(p, ids.unit), *r, cat), readSource(t, c, p, ids), cat);
            storeSource(t, c, p, ids, pick.source);
            chart->recalc(p);
            chart->CreateLegend();
            setS(p, ids.channel, i);
        };
        for (int p = 0; p < kPens; ++p) {
            // cmbDevice_Click, then cmbDiffDevice_Click.
            reloadAdvancedSource(p, kPrimarySlots, pickPrimarySource);
            if (S(p, slot::kSecUnit) != -1)
                reloadAdvancedSource(p, kSecondarySlots, pickSecondarySource);
            // Option1_Click: a new dialog's option switches on and runs it,
            // then the load runs it.
            if (const std::optional<int> m = roundToInteger(S(p, slot::kConversion));
                m && *m >= 0 && *m <= 2) {
                // The first pass runs this twice (run 0 and 1), the second once (run 1), so a
                // valid conversion code is handled three times in all. Captions wait for the
                // second pass, as Option1_Click leaves them out until the chart is assigned.
                for (int run = assigned ? 1 : 0; run < 2; ++run) {
                    setS(p, slot::kConversion, static_cast<float>(*m));
                    if (assigned) chart->setCaptions();
                    chart->recalc(p);
                    refreshValuesWindow(host);
                }
            }
            // chkTempCorr_Click: a new dialog's box switches on.
            if (!assigned && S(p, slot::kTempCorrection) != 0) {
                setS(p, slot::kTempCorrection, 1.0f);
                chart->recalc(p);
            }
        }
        chart->setCaptions();
        chart->applyChartColors();
    }

    // QueryUnload: the tab shown, then every pen anew.
    t.setSelectedPenTab(c, static_cast<qint16>(std::clamp<int>(t.SelectedPenTab(c), 0, kPens - 1)));
    for (int p = 0; p < kPens; ++p) chart->recalc(p);
    return true;
}

// Loads one pen. Some steps only set a text and others run handlers that store, recalculate or
// change neighbouring boxes, so a box a handler touches has to get its final text after that
// handler.
void frmChartProps::assignPen(int p, const SourceCatalogue& cat) {
    const shell::DecimalChars& dc = cat.dc;
    const int c = chartNr();
    m_tabs->setCurrentIndex(p);

    // Only the value 1 counts as drawn. If the box changes, chkDraw_Click runs at once; if not, no
    // handler runs, and the colour button's visibility is therefore set separately on the next
    // line.
    m_chkDraw[p]->setChecked(S(p, slot::kDrawn) == 1);
    m_btPenColor[p]->setVisible(m_chkDraw[p]->isChecked());
    showPenColor(p);
    // May be replaced further down: a row above 0 wins over the unit, as in sourceEntryOf.
    if (cat.unitInstalled(S(p, slot::kUnit)))
        m_cmbDevice[p]->setEditText(deviceEntry(S(p, slot::kUnit), cat));
    // The pen shown before may have left both boxes locked, so they are freed before the test for
    // a fit. PenName_Change stores a name and sets the tab's caption only for an enabled box.
    m_chkDraw[p]->setEnabled(true);
    m_penName[p]->setEnabled(true);
    // A pen that feeds a fit keeps its name and stays drawn while the fit exists.
    if (m_chkDraw[p]->isChecked() && m_chart && m_chart->penFeedsFit(p)) {
        m_chkDraw[p]->setEnabled(false);
        m_penName[p]->setEnabled(false);
    }

    // Primary source. The source handling may limit the channel; the stored
    // one is shown and kept.
    if (const std::optional<int> r = roundToInteger(S(p, slot::kAdvRow)); r && *r > 0) {
        const float i = S(p, slot::kChannel);
        m_cmbDevice[p]->setEditText(advancedEntry(S(p, slot::kUnit), *r, cat));
        // Called directly because setting the text counts as no pick. It refills the channel list
        // and sets channel text and help button, which the lines below then adjust to the stored
        // channel.
        cmbDevice_Click(p);
        // Hidden first and shown again only for the additional server and for fits; a row of user
        // data has no help to offer.
        m_cmdHelp[p]->hide();
        const QString text = m_cmbDevice[p]->currentText();
        if (cat.AdvData(*r, 1) == QLatin1String("User data")) {
            m_cmbChannel[p]->setEditText(QStringLiteral("User data"));
        } else if (text.contains(QStringLiteral(": ") + cat.additionalServer)) {
            m_cmbChannel[p]->setEditText(QStringLiteral("Channel ") + entryNumber(i, dc));
            m_cmdHelp[p]->show();
        } else {
            m_cmbChannel[p]->setEditText(QStringLiteral("Fit Result ") + entryNumber(i, dc));
            m_cmdHelp[p]->show();
        }
        // The handler's own recalculation saw the channel it had picked. Option1_Click below
        // recalculates with the one put back here if the conversion code is 0, 1 or 2.
        setS(p, slot::kChannel, i);
    } else {
        m_cmbDiffDevice[p]->setEnabled(true);
        m_cmbChannel[p]->setEditText(QStringLiteral("Channel ") +
                                     entryNumber(S(p, slot::kChannel), dc));
    }

    // Secondary source.
    if (S(p, slot::kSecUnit) == -1) {
        m_cmbDiffDevice[p]->setEditText(QStringLiteral("None"));
        m_diffOptions[p]->hide();
    } else {
        // Shown before the source handler runs, which may set the visibility anew.
        m_diffOptions[p]->show();
        if (cat.unitInstalled(S(p, slot::kSecUnit)))
            m_cmbDiffDevice[p]->setEditText(deviceEntry(S(p, slot::kSecUnit), cat));
        const float i = S(p, slot::kSecChannel);
        if (const std::optional<int> r = roundToInteger(S(p, slot::kSecAdvRow)); r && *r > 0) {
            m_cmbDiffDevice[p]->setEditText(advancedEntry(S(p, slot::kSecUnit), *r, cat));
            cmbDiffDevice_Click(p);
            if (cat.AdvData(*r, 1) == QLatin1String("User data")) {
                m_cmbDiffChannel[p]->setEditText(QStringLiteral("User data"));
            } else if (*r == cat.advCount && cat.hasAdditional) {
                // The additional server's results are the last advanced row: with 5 rows and such
                // a server, row 5 is shown with a channel and a row below it with a fit result or
                // as user data.
                m_cmbDiffChannel[p]->setEditText(QStringLiteral("Channel ") + entryNumber(i, dc));
            } else {
                m_cmbDiffChannel[p]->setEditText(QStringLiteral("Fit Result ") +
                                                 entryNumber(i, dc));
            }
            setS(p, slot::kSecChannel, i);
        } else {
            m_cmbDiffChannel[p]->setEditText(QStringLiteral("Channel ") + entryNumber(i, dc));
        }
    }
    // Has to follow cmbDiffDevice_Click, which may put "1" into this box; the stored weight then
    // has the last word.
    m_diffChnWt[p]->setText(numberText(S(p, slot::kWeight), dc));

    if (const std::optional<int> m = roundToInteger(S(p, slot::kConversion));
        m && *m >= 0 && *m <= 2) {
        // Switching the option on runs its handler only if it was off. The direct call after it
        // makes sure that boxes, captions and calculation follow the code in any case. Pen 2 with
        // code 1 is option 7.
        m_option1[3 * p + *m]->setChecked(true);
        Option1_Click(3 * p + *m);
    }
    m_chnOffset[p]->setText(numberText(S(p, slot::kOffset), dc));
    m_chnGain[p]->setText(numberText(S(p, slot::kGain), dc));
    m_chkTempCorr[p]->setChecked(S(p, slot::kTempCorrection) != 0);
    m_tempSens[p]->setText(numberText(S(p, slot::kTempCoeff), dc));
    m_cmbConcUnit[p]->setEditText(shell::unitText(S(p, slot::kUnitCode)));
    m_cmbAxis[p]->setCurrentText(axisText(S(p, slot::kAxis)));
    const QString name = tables().ChartNames(c, p);
    setTextUncut(m_penName[p], name, kPenNameLength);
    // Comes after the name has been set: that runs PenName_Change, which puts the name on the tab
    // of a pen that is not drawn too, and this call turns it back into the caption of a free pen.
    showPenTab(p, m_chkDraw[p]->isChecked(), name);
    m_lblWeight[p]->setText(QStringLiteral("Weight"));
    m_diffChnWt[p]->setToolTip(QStringLiteral("Weight for secondary channel"));
    if (const std::optional<QString> op = operatorText(S(p, slot::kOperator)))
        m_cmbDiffOperator[p]->setEditText(*op);
}

// ---- closing -------------------------------------------------------------------

bool frmChartProps::QueryUnload() {
    // A drawn pen must have a name. The first one without is brought to the front with the caret
    // in its name box, and the answer false keeps the dialog open; nothing has been stored by
    // then. A free pen may stay nameless.
    for (int k = 0; k < kPens; ++k) {
        if (!m_penName[k]->text().isEmpty() || !m_chkDraw[k]->isChecked()) continue;
        m_tabs->setCurrentIndex(k);
        m_penName[k]->setFocus();
        m_host.dialogs().message(this,
                                 {QStringLiteral("Please enter a name for this pen."), QString(),
                                  platform::MessageButtons::Ok, platform::MessageIcon::None});
        return false;
    }
    tables().setSelectedPenTab(chartNr(), static_cast<qint16>(m_tabs->currentIndex()));
    if (m_chart) {
        // Brings the pens up to the settings as they stand at closing.
        for (int p = 0; p < kPens; ++p) m_chart->recalc(p);
    }
    return true;
}

// False when QueryUnload refused and the dialog is still open.
bool frmChartProps::requestClose() { return close(); }

// Parts the dialog from its chart without the questions of closing. The flag is set first, so a
// close that follows does not go through QueryUnload, and the chart's end no longer reaches this
// dialog.
void frmChartProps::releaseChart() {
    m_discarded = true;
    bindChart(nullptr);
}

void frmChartProps::closeEvent(QCloseEvent* event) {
    // A dialog already given up is not asked: its chart may be gone, and a missing pen name must
    // not keep it open.
    if (!m_discarded && !QueryUnload()) {
        event->ignore();
        return;
    }
    event->accept();
    if (m_picker) m_picker->hide();
    // Set before the host is called, so that a name or number box losing the focus during the
    // teardown stores nothing.
    m_discarded = true;
    m_host.discard(this);
}

void frmChartProps::cmdOK_Click() { requestClose(); }

// ---- copy and X-Y mode -------------------------------------------------------------

void frmChartProps::btCopy_Click() {
    // The copy closes this dialog (and opens another for the copy): nothing of
    // this object may be used after it.
    m_host.copyChart(chartNr());
}

// Stores the mode and rebuilds what depends on it: the pens' data, the X scale and its labels,
// captions and drawing, in that order.
void frmChartProps::chkChartXY_Click() {
    const int c = chartNr();
    const bool on = m_chkChartXY->isChecked();
    tables().setChartSettings(c, chart_slot::kXYMode, on ? 1.0f : 0.0f);
    // A guarded copy, asked again before each call, as it turns null if the chart goes during one
    // of them.
    QPointer<frmChart> chart = m_chart;
    if (chart) {
        for (int p = 0; p < kPens && chart; ++p) chart->recalc(p);
    }
    if (chart) chart->X_rescale();
    if (chart) chart->X_relabel();
    if (chart) chart->setCaptions();
    if (chart) chart->redraw_all();
    if (on) {
        switchOffScrolling(tables(), chart, c);
    } else {
        // In X-Y mode pen 0 is exempt from the unit check. Leaving the mode makes it an ordinary
        // pen on a Y axis again, so this is the moment a clash can appear.
        checkAxisUnits(0);
        if (chart) setToolbarButtonEnabled(*chart, QStringLiteral("Scroll"), true);
    }
}

void frmChartProps::chkChartXY_MouseUp() {
    // The scales are set up anew before the switch runs again, so that the second run rescales and
    // redraws on that basis.
    if (m_chart) m_chart->init_GRAPHScales();
    // The click's run has warned already, if there was anything to warn of.
    m_quietAxisCheck = true;
    chkChartXY_Click();
    m_quietAxisCheck = false;
}

// ---- chart name and help ---------------------------------------------------------

void frmChartProps::ChartName_Change() {
    // Stored at each change of the text, without waiting for the box to be left. While loading
    // this writes back the name just read, and the window's caption is left alone.
    tables().setChartNames(chartNr(), ChartTables::kChartNameEntry, m_chartName->text());
    if (m_chartAssigned && m_chart) m_chart->CreateCaption();
}

// Buttons 0..3 belong to the primary sources and 4..7 to the secondary ones: button 6 is pen 2's
// secondary source. The text comes from the box and the row from the slot, so both must describe
// the same source.
void frmChartProps::cmdHelp_Click(int i) {
    if (i < 0 || i >= 2 * kPens) return;
    const bool primary = i < kPens;
    const int k = primary ? i : i - kPens;
    const QComboBox* list = primary ? m_cmbDevice[k] : m_cmbDiffDevice[k];
    const QString help = sourceHelpText(
        list->currentText(), S(k, primary ? slot::kAdvRow : slot::kSecAdvRow), m_host.catalogue());
    if (help.isEmpty()) return;
    m_host.dialogs().message(
        this, {help, QString(), platform::MessageButtons::Ok, platform::MessageIcon::Information});
}

// ---- pen name and draw switch ------------------------------------------------------

void frmChartProps::PenName_Change(int Index) {
    QLineEdit* box = PenName(Index);
    if (!box) return;
    // The pen is the box's own: the tab shown may already be another one when
    // the box reports that it was left.
    if (box->isEnabled()) {
        setTabCaption(Index, QStringLiteral("   ") + box->text());
        tables().setChartNames(chartNr(), Index, box->text());
        if (m_chartAssigned && m_chart) {
            m_chart->setCaptions();
            m_chart->X_relabel();
            refreshValues();
        }
    }
    if (Index == 0) {
        // Pen 0's name also stands behind "Chart vs". This is outside the test above, so it
        // follows the text even while the name box is locked.
        m_lblChartVS->setText(box->text());
        m_lblChartVS->adjustSize();
    }
}

// Uniqueness is settled only when the box is left, since a name may match another one while it is
// being typed. A changed name is set in the box, which runs PenName_Change and so reaches the
// tables and captions. It may exceed the typing limit and is shown whole.
void frmChartProps::PenName_LostFocus(int Index) {
    QLineEdit* box = PenName(Index);
    if (!box || m_discarded) return;
    const QString unique = shell::UniquePenName(box->text(), chartNr(), Index, m_host.charts(),
                                                m_host.context().state.decimalChars);
    if (unique != box->text()) setTextUncut(box, unique, kPenNameLength);
}

void frmChartProps::chkDraw_Click(int Index) {
    QCheckBox* box = chkDraw(Index);
    if (!box) return;
    const bool on = box->isChecked();
    if (Index == 0) {
        m_chkChartXY->setEnabled(on);
        // Without pen 0 there is nothing to draw against. Clearing the box runs chkChartXY_Click
        // in full before the rest of this handler goes on.
        if (!on) m_chkChartXY->setChecked(false);
    }
    // A pen without a source cannot be switched on (switching one off is
    // always stored).
    if (on && isVisible() &&
        (m_cmbDevice[Index]->currentText().isEmpty() ||
         m_cmbDiffDevice[Index]->currentText().isEmpty())) {
        // Clearing the box runs this handler a second time, from within, and that run stores 0 and
        // sets the controls. The outer run must stop here, or it would go on with `on` and switch
        // the pen on after all.
        box->setChecked(false);
        return;
    }
    // A pen switched on by the user takes the source and channel its boxes
    // show, also when they were never picked (a new pen shows the first unit).
    if (on && m_chartAssigned && !m_assigning) takeShownSource(Index);
    m_penName[Index]->setEnabled(on);
    showPenTab(Index, on, tables().ChartNames(chartNr(), Index));
    // Stored before the unit check, which reads the tables and not the boxes.
    setS(Index, slot::kDrawn, on ? 1.0f : 0.0f);
    checkAxisUnits(Index);
    if (m_chartAssigned && m_chart) {
        m_chart->setCaptions();
        if (QLabel* label = m_chart->PenDisp(Index)) label->setVisible(on);
        m_chart->init_GRAPH();
        m_chart->recalc(Index);
        m_chart->redraw_all();
        refreshValues();
    }
    m_btPenColor[Index]->setVisible(on);
}

// ---- sources -----------------------------------------------------------------------

void frmChartProps::applySourcePick(const SourcePick& pick, QComboBox* channel, QToolButton* help) {
    if (pick.channel.entries) {
        channel->clear();
        channel->addItems(*pick.channel.entries);
    }
    channel->setEditText(pick.channel.text);
    channel->setVisible(pick.channel.visible);
    help->setVisible(pick.helpVisible);
    if (pick.helpTooltip) help->setToolTip(*pick.helpTooltip);
}

// Works out the pick from the box's text and the slots as they are, stores the result and only
// then recalculates, since the chart is told nothing but the pen number.
void frmChartProps::cmbDevice_Click(int p) {
    if (!cmbDevice(p)) return;
    const SourcePick pick =
        pickPrimarySource(m_cmbDevice[p]->currentText(),
                          readSource(tables(), chartNr(), p, kPrimarySlots), m_host.catalogue());
    storeSource(tables(), chartNr(), p, kPrimarySlots, pick.source);
    applySourcePick(pick, m_cmbChannel[p], m_cmdHelp[p]);
    if (m_chart) {
        m_chart->recalc(p);
        m_chart->CreateLegend();
    }
}

// Same course as cmbDevice_Click for the secondary slots, with the options frame in addition; it
// is hidden when "None" is picked.
void frmChartProps::cmbDiffDevice_Click(int p) {
    if (!cmbDiffDevice(p)) return;
    const SourceCatalogue cat = m_host.catalogue();
    const SourcePick pick =
        pickSecondarySource(m_cmbDiffDevice[p]->currentText(),
                            readSource(tables(), chartNr(), p, kSecondarySlots), cat);
    storeSource(tables(), chartNr(), p, kSecondarySlots, pick.source);
    applySourcePick(pick, m_cmbDiffChannel[p], m_cmdHelp[p + kPens]);
    m_diffOptions[p]->setVisible(pick.optionsVisible);
    if (weightNeedsReset(m_diffChnWt[p]->text(), cat.dc))
        m_diffChnWt[p]->setText(QStringLiteral("1"));
    if (m_chart) {
        m_chart->recalc(p);
        m_chart->CreateLegend();
    }
}

void frmChartProps::cmbChannel_Click(int p) {
    if (!cmbChannel(p)) return;
    // The channel belongs to the source shown beside it.
    const QString picked = m_cmbChannel[p]->currentText();
    // May run cmbDevice_Click, which stores a channel of its own and resets the channel box. The
    // user's pick is therefore read before this call and stored and shown after it: "Channel 12"
    // ends as 12 in the slot.
    takeShownSource(p);
    if (const std::optional<int> ch = channelOfEntry(picked))
        setS(p, slot::kChannel, static_cast<float>(*ch));
    m_cmbChannel[p]->setEditText(picked);
    if (m_chart) m_chart->recalc(p);
}

void frmChartProps::cmbDiffChannel_Click(int p) {
    if (!cmbDiffChannel(p)) return;
    // An entry that ends in no number, such as "User data", leaves the stored channel as it is.
    if (const std::optional<int> ch = channelOfEntry(m_cmbDiffChannel[p]->currentText()))
        setS(p, slot::kSecChannel, static_cast<float>(*ch));
    if (m_chart) m_chart->recalc(p);
}

void frmChartProps::cmbDiffOperator_Click(int p) {
    if (!cmbDiffOperator(p)) return;
    m_lblWeight[p]->setText(QStringLiteral("Weight"));
    m_diffChnWt[p]->setToolTip(QStringLiteral("Weight for secondary channel"));
    // A text that names no operator keeps the stored one; the pen is recalculated either way.
    if (const std::optional<int> code = operatorCode(m_cmbDiffOperator[p]->currentText()))
        setS(p, slot::kOperator, static_cast<float>(*code));
    if (m_chart) m_chart->recalc(p);
}

void frmChartProps::chkTempCorr_Click(int p) {
    if (!chkTempCorr(p)) return;
    const bool on = m_chkTempCorr[p]->isChecked();
    m_tempSens[p]->setVisible(on);
    m_label2[p]->setVisible(on);
    setS(p, slot::kTempCorrection, on ? 1.0f : 0.0f);
    if (m_chart) m_chart->recalc(p);
}

// ---- conversion and number boxes -------------------------------------------------------

void frmChartProps::Option1_Click(int Index) {
    // Index 7 is pen 2 with code 1: offset and its label are shown, gain and its label hidden.
    // Code 2 shows both pairs, code 0 none.
    if (!Option1(Index)) return;
    const int k = Index / 3;
    const int m = Index % 3;
    m_chnOffset[k]->setVisible(m >= 1);
    m_lblT[2 * k]->setVisible(m >= 1);
    m_chnGain[k]->setVisible(m == 2);
    m_lblT[2 * k + 1]->setVisible(m == 2);
    setS(k, slot::kConversion, static_cast<float>(m));
    if (m_chartAssigned && m_chart) m_chart->setCaptions();
    if (m_chart) m_chart->recalc(k);
    refreshValues();
}

// Shared end of editing for the number boxes. A readable number is stored; then the box shows
// whatever the slot holds, so a text that cannot be read goes back to the last good number: with
// 2.5 stored, "abc" turns into 2.5 again. The number also comes out in the uniform notation of
// numberText.
void frmChartProps::numberRoutine(QLineEdit* box, int k, int slotNr, bool keepCaret) {
    if (!box || m_discarded) return;
    const shell::DecimalChars& dc = m_host.context().state.decimalChars;
    const NumberEntry entry = readNumberEntry(box->text(), box->cursorPosition(), keepCaret, dc);
    if (entry.value) setS(k, slotNr, *entry.value);
    box->setText(numberText(S(k, slotNr), dc));
    if (m_chart) m_chart->recalc(k);
}

void frmChartProps::ChnOffset_LostFocus(int k) {
    numberRoutine(ChnOffset(k), k, slot::kOffset, false);
}

void frmChartProps::ChnGain_LostFocus(int k) { numberRoutine(ChnGain(k), k, slot::kGain, false); }

void frmChartProps::TempSens_LostFocus(int k) {
    numberRoutine(TempSens(k), k, slot::kTempCoeff, false);
}

void frmChartProps::DiffChnWt_LostFocus(int k) {
    numberRoutine(DiffChnWt(k), k, slot::kWeight, true);
}

// ---- axis, unit and colours ------------------------------------------------------------

void frmChartProps::checkAxisUnits(int pen) {
    // Silent while a chart is loading and during the second run of the X-Y switch. The check only
    // warns: the setting that caused the clash stays stored. One clash is named, the first that
    // axisUnitClash finds.
    if (!m_chartAssigned || m_quietAxisCheck) return;
    const std::optional<int> other = axisUnitClash(tables(), chartNr(), pen);
    if (!other) return;
    m_host.dialogs().message(this,
                             {axisUnitMessage(tables().ChartNames(chartNr(), *other)), QString(),
                              platform::MessageButtons::Ok, platform::MessageIcon::Critical});
}

void frmChartProps::cmbAxis_Click(int k) {
    if (!cmbAxis(k)) return;
    // Goes into the slot first, since the chart's redrawing and the unit check at the end both
    // work from the tables.
    setS(k, slot::kAxis, static_cast<float>(axisCode(m_cmbAxis[k]->currentText())));
    if (m_chartAssigned && m_chart) {
        m_chart->setCaptions();
        if (QLabel* label = m_chart->PenDisp(k)) label->setVisible(m_chkDraw[k]->isChecked());
        m_chart->init_GRAPH();
        m_chart->redraw_all();
    }
    checkAxisUnits(k);
}

void frmChartProps::cmbConcUnit_Click(int k) {
    if (!cmbConcUnit(k)) return;
    // A unit changes what is written at the chart, not its data: captions, labels and the values
    // window are renewed, and no pen is recalculated.
    setS(k, slot::kUnitCode, static_cast<float>(shell::unitCode(m_cmbConcUnit[k]->currentText())));
    if (m_chartAssigned && m_chart) {
        m_chart->setCaptions();
        m_chart->X_relabel();
        refreshValues();
    }
    checkAxisUnits(k);
}

void frmChartProps::showChartColors() {
    for (int i = 0; i < 4; ++i) setButtonColor(m_btChartColor[i], CS(kChartColorSlots[i]));
}

void frmChartProps::showPenColor(int k) { setButtonColor(m_btPenColor[k], S(k, slot::kColor)); }

// The picker is made on first use and kept for later choices; the dialog is its parent and takes
// it along at the end. It is shared by pens and axis, which is why the target has to be
// remembered.
void frmChartProps::ensurePicker() {
    if (m_picker) return;
    m_picker = new frmColor(this);
    connect(m_picker, &frmColor::colorChosen, this, &frmChartProps::colorPicked);
    // Closed by its close box: no choice, the colour stays.
    connect(m_picker, &frmColor::closedWithoutChoice, this, [this] { m_pickerTarget = -1; });
}

void frmChartProps::btPenColor_Click(int k) {
    if (!btPenColor(k)) return;
    ensurePicker();
    m_picker->selColor = buttonColor(m_btPenColor[k]);
    // A number outside the 16-bit range, or one that is not whole, leaves the picker with the
    // number it had.
    if (const std::optional<int> nr = roundToInteger(S(k, slot::kColor));
        nr && *nr >= -32768 && *nr <= 32767)
        m_picker->selColorNr = *nr;
    // The picker answers later through a signal that carries no pen number, so the pen is noted
    // before the picker is shown.
    m_pickerTarget = k;
    m_picker->Form_Load(this);
    m_picker->show();
    m_picker->raise();
}

// Two values arrive: selColor is the colour shown on the button, selColorNr the number the tables
// keep.
void frmChartProps::colorPicked(qint32 selColor, int selColorNr) {
    const int target = m_pickerTarget;
    // Cleared at once, so one opening of the picker changes one target; an answer without a
    // target, as after a change of chart, is ignored.
    m_pickerTarget = -1;
    if (target < 0) return;
    if (target == kAxisColorTarget) {
        tables().setChartSettings(chartNr(), chart_slot::kScaleColor,
                                  static_cast<float>(selColorNr));
        setButtonColor(m_btChartColor[2], static_cast<float>(selColor));
        if (m_chart) m_chart->applyChartColors();
        return;
    }
    const int k = target;
    setButtonColor(m_btPenColor[k], static_cast<float>(selColor));
    setS(k, slot::kColor, static_cast<float>(selColorNr));
    // Without a loaded chart the choice ends with the button and the table.
    if (!m_chartAssigned || !m_chart) return;
    if (QLabel* label = m_chart->PenDisp(k)) {
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, colorFromWin(static_cast<WinColor>(selColor), pal));
        label->setPalette(pal);
    }
    if (RtChart* rt = m_chart->rtChart()) {
        m_chart->applyPenColors();
        // Pens and axes count from 0 here and from 1 in the chart control: pen 2 on the right axis
        // (1) is channel 3 in window 2. Both are chosen before the action, which itself names
        // neither.
        rt->setChn_Select(k + 1);
        rt->setChnDspWindow(static_cast<int>(S(k, slot::kAxis)) + 1);
        rt->setChnDspAction(RtChart_ChnInitialize);
    }
    m_chart->redraw_all();
    m_chart->setCaptions();
    refreshValues();
}

void frmChartProps::btChartColor_Click(int Index) {
    if (!btChartColor(Index)) return;
    if (Index == 2) {
        // The axis colour comes from the palette.
        const bool loaded = m_picker;
        // `loaded` had to be read before this call, since a picker exists in any case after it.
        ensurePicker();
        if (const std::optional<int> nr = roundToInteger(CS(chart_slot::kScaleColor)))
            m_picker->selColorNr = *nr;
        m_picker->selColor = buttonColor(m_btChartColor[2]);
        // Set before the picker is shown, so its answer is stored as the axis colour and not for a
        // pen.
        m_pickerTarget = kAxisColorTarget;
        // A picker already loaded reappears where it was last.
        if (!loaded) m_picker->Form_Load(this);
        m_picker->show();
        m_picker->raise();
        return;
    }
    raise();
    const std::optional<quint32> chosen = m_host.dialogs().color(this);
    // A cancelled colour dialog changes neither button nor table.
    if (!chosen) return;
    // The dialog's colour is turned into the red-lowest order of the tables before the near-blacks
    // are moved: a red of 5 alone would be the number 5, a palette colour, and becomes 5 + 256 =
    // 261. Button and table get the same number, so a reload shows the colour chosen here.
    const float number = chosenColorNumber(winFromColor(QColor::fromRgb(*chosen)));
    setButtonColor(m_btChartColor[Index], number);
    tables().setChartSettings(chartNr(), kChartColorSlots[Index], number);
    if (m_chart) m_chart->applyChartColors();
}

}  // namespace charts
