/*
 * Lets the user set how many buffer lines go into an export and how many lines make one mean, then
 * writes the file. The constructor only builds the hidden window; Form_Load fills it for a new
 * export, and FileType has to be set before that call. Each edit of a count box runs through
 * clampBox, and cmdExport_Click reads both boxes once more through lineCount and meanCount. It
 * joins them with the host's start date, start time and AdvCount into a request, and
 * writeTabExport writes the resulting table to m_fileName.
 */
#include "logfiles/frm_excel.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "platform/dialogs.h"
#include "recording/data_buffer.h"
#include "shell/status_panel_bar.h"

namespace logfiles {

frmExcel::frmExcel(ExportSources sources, ExportHost& host, platform::Dialogs& dialogs,
                   const shell::DecimalChars& dc, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_sources(sources),
      m_host(host),
      m_dialogs(dialogs),
      m_dc(dc) {
    setObjectName(QStringLiteral("frmExcel"));
    setWindowTitle(QStringLiteral("Export"));

    Frame1 = new QFrame(this);
    Frame2[0] = new QFrame(this);
    Frame2[1] = new QFrame(this);
    const char* labels[] = {"Exporting", "lines", "to file",          "export mean of",
                            "lines",     "",      "Exporting at line"};
    // Parents run in step with the texts above; both arrays need an entry for each place of
    // Label1, since the loop goes by its size.
    QWidget* labelParents[] = {Frame1, Frame1, Frame1, Frame2[0], Frame2[0], Frame1, Frame1};
    for (std::size_t k = 0; k < Label1.size(); ++k) {
        Label1[k] = new QLabel(QString::fromLatin1(labels[k]), labelParents[k]);
        Label1[k]->setObjectName(QStringLiteral("Label1_%1").arg(k));
    }
    Label1[5]->hide();  // no label 5 on this window
    for (int k : {0, 2, 3, 6})
        Label1[std::size_t(k)]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    num = new QLineEdit(QStringLiteral("30"), Frame1);
    num->setObjectName(QStringLiteral("num"));
    Text2 = new QLineEdit(Frame1);
    Text2->setObjectName(QStringLiteral("Text2"));
    Text2->setEnabled(false);
    Text1 = new QLineEdit(Frame1);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setEnabled(false);
    ModExp = new QLineEdit(QStringLiteral("1"), Frame2[0]);
    ModExp->setObjectName(QStringLiteral("ModExp"));
    chkExcelLaunch = new QCheckBox(Frame2[1]);
    chkExcelLaunch->setObjectName(QStringLiteral("chkExcelLaunch"));
    chkExcelLaunch->hide();
    cmdExport = new QPushButton(QStringLiteral("Export"), this);
    cmdExport->setObjectName(QStringLiteral("cmdExport"));
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    StatusBar1 = new shell::StatusPanelBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    m_status = StatusBar1->addPanel(QStringLiteral("1"), QStringLiteral("Ready"), QString(), 1);

    // The boxes hold numbers of up to seven digits and a whole path; the
    // window takes the size its texts need in the font it shows.
    const int digit = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    for (QLineEdit* box : {num, Text2, ModExp}) box->setMinimumWidth(9 * digit);
    Text1->setMinimumWidth(40 * fontMetrics().averageCharWidth());
    auto* counts = new QGridLayout(Frame1);
    counts->addWidget(Label1[0], 0, 0);
    counts->addWidget(num, 0, 1);
    counts->addWidget(Label1[1], 0, 2);
    counts->addWidget(Label1[6], 0, 3);
    counts->addWidget(Text2, 0, 4);
    counts->addWidget(Label1[2], 1, 0);
    counts->addWidget(Text1, 1, 1, 1, 4);
    counts->setColumnStretch(3, 1);
    auto* mean = new QHBoxLayout(Frame2[0]);
    mean->addWidget(Label1[3]);
    mean->addWidget(ModExp);
    mean->addWidget(Label1[4]);
    mean->addStretch(1);
    auto* launch = new QHBoxLayout(Frame2[1]);
    launch->addWidget(chkExcelLaunch);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdExport);
    buttons->addWidget(cmdCancel);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The window is held at its layout's size hint, so it shrinks when Form_Load hides the lower
    // frame and cannot be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(Frame1);
    layout->addWidget(Frame2[0]);
    layout->addWidget(Frame2[1]);
    layout->addLayout(buttons);
    layout->addWidget(StatusBar1);

    // Connected after the boxes got their first texts, so building the window clamps nothing. Text
    // that is no number turns into 1 here and into the row count in num.
    connect(ModExp, &QLineEdit::textChanged, this, [this] { clampBox(ModExp, 1); });
    connect(num, &QLineEdit::textChanged, this, [this] { clampBox(num, m_sources.buffer.Rows()); });
    connect(cmdExport, &QPushButton::clicked, this, [this] { cmdExport_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, &frmExcel::cmdCancel_Click);
    hide();
}

frmExcel::~frmExcel() = default;

// Rewrites the box with the value the export would take. With 500 rows, "900" becomes "500"; "abc"
// becomes "500" in num but "1" in ModExp.
void frmExcel::clampBox(QLineEdit* box, int notNumber) {
    const int value = clampExportCount(box->text(), m_sources.buffer.Rows(), notNumber, m_dc);
    const QString text = QString::number(value);
    // Setting the text raises the change again, which then finds it clamped.
    if (box->text() != text) box->setText(text);
}

void frmExcel::setStatus(const QString& text) { m_status->setText(text); }

QString frmExcel::statusText() const { return m_status->text(); }

// Clamped again when read, because Rows may have changed since the box was last edited.
int frmExcel::lineCount() const {
    return clampExportCount(num->text(), m_sources.buffer.Rows(), m_sources.buffer.Rows(), m_dc);
}

int frmExcel::meanCount() const {
    return clampExportCount(ModExp->text(), m_sources.buffer.Rows(), 1, m_dc);
}

void frmExcel::Form_Load(const QString& exportFileName) {
    m_fileName = exportFileName;
    Frame2[1]->setVisible(FileType != 1);
    {
        // The design values, before the change handlers see them.
        const QSignalBlocker blockModExp(ModExp);
        ModExp->setText(QStringLiteral("1"));
    }
    num->setText(QString::number(m_sources.buffer.Rows()));
    // setText raises no change when the box already holds the same text, so the clamp is called
    // directly too.
    clampBox(num, m_sources.buffer.Rows());
    Text1->setText(exportFileName);
    Text2->clear();
    // A successful export hides the window with both buttons still disabled, so they have to be
    // enabled for the next one.
    cmdExport->setEnabled(true);
    cmdCancel->setEnabled(true);
    setStatus(QStringLiteral("Ready"));
}

// The export writes to m_fileName and never reads Text1, so both have to change together.
void frmExcel::setExportFileName(const QString& exportFileName) {
    m_fileName = exportFileName;
    Text1->setText(exportFileName);
}

// Disabling the buttons first keeps a second export or a Cancel click out while this one runs.
// Values are taken from the boxes and the host at this moment, not when the window was loaded.
bool frmExcel::cmdExport_Click() {
    cmdExport->setEnabled(false);
    cmdCancel->setEnabled(false);
    setStatus(QStringLiteral("Exporting data..."));

    ExportRequest request;
    request.lines = lineCount();
    request.mean = meanCount();
    request.advCount = m_host.AdvCount();
    request.startDate = m_host.MeasurementStartDate();
    request.startTime = m_host.MeasurementStartTime();
    request.dc = m_dc;
    const TabExport table(m_sources.buffer, m_sources.comments, m_sources.tables, m_sources.charts,
                          request);
    QString error;
    // The callback gets a line index counted from 0 and the box counts from 1, so first = 0 shows
    // "1".
    const bool written = writeTabExport(table, m_fileName, &error, [this](int first) {
        Text2->setText(QString::number(first + 1));
    });
    // After a failure both buttons come back and the window keeps its boxes and target name, so
    // the user can simply try again.
    if (!written) {
        platform::MessageRequest failed;
        failed.text =
            QStringLiteral("File access error !\r\n") + m_fileName + QStringLiteral(": ") + error;
        failed.icon = platform::MessageIcon::Critical;
        m_dialogs.message(this, failed);
        setStatus(QStringLiteral("File error !"));
        cmdExport->setEnabled(true);
        cmdCancel->setEnabled(true);
        return false;
    }
    setStatus(QStringLiteral("Done"));
    hide();
    return true;
}

void frmExcel::cmdCancel_Click() { hide(); }

}  // namespace logfiles
