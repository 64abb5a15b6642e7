/*
 * Builds a small non-modal window once, in its constructor: icon, titles, version lines and a
 * close button in one layout, with an unmarked square laid over the top left corner. Afterwards
 * the event filter turns a double click on that square into servicePanelRequested, and whoever is
 * connected decides what opens.
 */
#include "server/frm_about.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace server {

namespace {
constexpr int kTwipsPerPixel = 15;
// Integer division drops any remainder: 4680 by 3195 twips become 312 by 213 pixels, and 615
// becomes 41.
constexpr int px(int twips) { return twips / kTwipsPerPixel; }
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
    // Closing destroys the window, so it must be created with new, and a plain pointer kept to it
    // dangles afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    auto* picture = new QLabel(this);
    picture->setPixmap(icon.pixmap(32, 32));

    // The title a little larger than the window's font, as designed.
    QFont plain = font();
    plain.setPointSizeF(plain.pointSizeF() * 1.18);
    QFont bold = plain;
    bold.setBold(true);
    const QString navy = QStringLiteral("color: navy;");
    auto* title = new QLabel(QStringLiteral("Ryx Device Server Application"), this);
    title->setFont(bold);
    title->setStyleSheet(navy);
    title->setAlignment(Qt::AlignCenter);
    auto* part = new QLabel(QStringLiteral("(component of Orvane)"), this);
    part->setFont(plain);
    part->setStyleSheet(navy);
    part->setAlignment(Qt::AlignCenter);
    auto* version = new QLabel(versionText(), this);
    version->setObjectName(QStringLiteral("lblVersion"));
    auto* revision = new QLabel(revisionText(), this);
    revision->setObjectName(QStringLiteral("lblRevision"));
    auto* copyright = new QLabel(QStringLiteral("Copyright: the Orvane authors"), this);

    auto* close = new QPushButton(QStringLiteral("close"), this);
    close->setObjectName(QStringLiteral("cmdClose"));
    connect(close, &QPushButton::clicked, this, &QDialog::close);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 12, 8, 10);
    layout->addWidget(picture, 0, Qt::AlignRight);
    layout->addWidget(title);
    layout->addWidget(part);
    layout->addSpacing(8);
    for (QLabel* l : {version, revision, copyright}) {
        l->setIndent(16);
        layout->addWidget(l);
    }
    layout->addStretch(1);
    layout->addWidget(close, 0, Qt::AlignHCenter);
    // At least the designed size; larger where the font needs it.
    setFixedSize(layout->sizeHint().expandedTo(QSize(px(4680), px(3195))));

    // A borderless, empty square: the way into the service panel.
    m_frame1 = new QFrame(this);
    m_frame1->setObjectName(QStringLiteral("Frame1"));
    m_frame1->setFrameShape(QFrame::NoFrame);
    // Placed by hand because the square is not in the layout; created last, it lies above the
    // earlier widgets and gets the clicks there.
    m_frame1->setGeometry(0, 0, px(615), px(615));
    m_frame1->installEventFilter(this);
}

// QFrame has no double-click signal, hence the filter. Returning true ends the handling of that
// event; all others go on to QDialog.
bool frmAbout::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_frame1 && event->type() == QEvent::MouseButtonDblClick) {
        emit servicePanelRequested();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace server
