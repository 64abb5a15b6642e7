#include "server/frm_about.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace server {

namespace {
constexpr int kTwipsPerPixel = 15;
constexpr int px(int twips) { return twips / kTwipsPerPixel; }

QLabel* label(QWidget* parent, const QString& text, int x, int y, int w, int h) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(x, y, w, h);
    return l;
}
}  // namespace

QString frmAbout::versionText() {
    return QStringLiteral("Version: %1.%2").arg(ORVANE_VERSION_MAJOR).arg(ORVANE_VERSION_MINOR);
}

QString frmAbout::revisionText() {
    return QStringLiteral("Revision: %1").arg(ORVANE_VERSION_PATCH);
}

frmAbout::frmAbout(const QIcon& icon, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About"));
    setWindowIcon(icon);
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    const int w = px(4680);
    const int h = px(3195);
    setFixedSize(w, h);

    auto* picture = new QLabel(this);
    picture->setPixmap(icon.pixmap(32, 32));
    picture->setGeometry(w - 48, 12, 32, 32);

    QFont bold = font();
    bold.setPointSizeF(9.75);
    bold.setBold(true);
    QFont plain = font();
    plain.setPointSizeF(9.75);
    const QString navy = QStringLiteral("color: navy;");

    QLabel* title = label(this, QStringLiteral("Ryx Device Server Application"), 8, 56, w - 16, 20);
    title->setFont(bold);
    title->setStyleSheet(navy);
    title->setAlignment(Qt::AlignCenter);
    QLabel* part = label(this, QStringLiteral("(component of Orvane)"), 8, 78, w - 16, 20);
    part->setFont(plain);
    part->setStyleSheet(navy);
    part->setAlignment(Qt::AlignCenter);

    label(this, versionText(), 24, 108, w - 48, 18)->setObjectName(QStringLiteral("lblVersion"));
    label(this, revisionText(), 24, 128, w - 48, 18)->setObjectName(QStringLiteral("lblRevision"));
    label(this, QStringLiteral("Copyright: the Orvane authors"), 24, 148, w - 48, 18);

    auto* close = new QPushButton(QStringLiteral("close"), this);
    close->setObjectName(QStringLiteral("cmdClose"));
    close->setGeometry(w / 2 - 40, h - 36, 80, 26);
    connect(close, &QPushButton::clicked, this, &QDialog::close);

    // A borderless, empty square: the way into the service panel.
    m_frame1 = new QFrame(this);
    m_frame1->setObjectName(QStringLiteral("Frame1"));
    m_frame1->setFrameShape(QFrame::NoFrame);
    m_frame1->setGeometry(0, 0, px(615), px(615));
    m_frame1->installEventFilter(this);
}

bool frmAbout::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_frame1 && event->type() == QEvent::MouseButtonDblClick) {
        emit servicePanelRequested();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace server
