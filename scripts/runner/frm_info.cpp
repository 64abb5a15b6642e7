/*
 * Shows the runner's messages in one small window and passes the user's answer back. `showMessage`
 * fills the window and starts or stops `Timer1`, whose ticks call `beep`. Both answers stop the
 * timer, hide the window and then call the runner, and Escape takes the same path.
 */
#include "scripts/runner/frm_info.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QScreen>
#include <QVBoxLayout>

#include "scripts/runner/script_runner.h"

namespace scripts {

frmInfo::frmInfo(ScriptRunner& runner, int beepsBefore, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_runner(runner),
      m_beeps(beepsBefore) {
    setObjectName(QStringLiteral("frmInfo"));
    setModal(false);

    txtInfo = new QTextEdit(this);
    txtInfo->setObjectName(QStringLiteral("txtInfo"));
    txtInfo->setReadOnly(true);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(txtInfo);
    layout->addLayout(buttons);
    setFixedSize(360, 200);

    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &frmInfo::beep);
    connect(cmdOK, &QPushButton::clicked, this, &frmInfo::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmInfo::cmdCancel_Click);
    centreOnScreen();
}

void frmInfo::centreOnScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    // `rect()` is in the window's own coordinates, so the difference is the top left corner:
    // centre (959, 519) minus (179, 99) gives (780, 420).
    move(area.center() - rect().center());
}

void frmInfo::showMessage(const QString& caption, const QString& text, bool cancelVisible,
                          bool beeping) {
    setWindowTitle(caption);
    txtInfo->setPlainText(text);
    // Alignment applies to the selected paragraphs, hence the selection first; moving the cursor
    // afterwards drops it.
    txtInfo->selectAll();
    txtInfo->setAlignment(Qt::AlignCenter);
    txtInfo->moveCursor(QTextCursor::Start);
    cmdCancel->setVisible(cancelVisible);
    show();
    raise();
    if (beeping) {
        // Starting a running timer begins its second anew, so the first beep comes one second
        // after the latest message.
        Timer1.start();
    } else {
        // A silent message also ends the beeping of the one before.
        Timer1.stop();
    }
}

QString frmInfo::text() const { return txtInfo->toPlainText(); }

void frmInfo::appendText(const QString& text) {
    txtInfo->append(text);
    txtInfo->selectAll();
    txtInfo->setAlignment(Qt::AlignCenter);
    txtInfo->moveCursor(QTextCursor::Start);
}

void frmInfo::beep() {
    ++m_beeps;
    QApplication::beep();
}

void frmInfo::cmdOK_Click() {
    Timer1.stop();
    // Hidden before the runner is told, so a message shown in reply is not hidden again.
    hide();
    m_runner.messageOk();
}

void frmInfo::cmdCancel_Click() {
    Timer1.stop();
    hide();
    m_runner.messageCancel();
}

void frmInfo::reject() {
    if (cmdCancel->isVisible()) {
        cmdCancel_Click();
    } else {
        cmdOK_Click();
    }
}

// Refusing the event keeps a question open until it is answered; the answers use `hide`, which
// does not pass here.
void frmInfo::closeEvent(QCloseEvent* event) { event->ignore(); }

}  // namespace scripts
