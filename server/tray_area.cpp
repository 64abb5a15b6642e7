/*
 * Keeps the icon, the tooltip and the wanted visibility as members and copies them to a
 * QSystemTrayIcon that is created when it is first shown. The setters therefore work before that
 * object exists, and setVisible hands over what they stored.
 */
#include "server/tray_area.h"

#include "comm/wire_protocol.h"

namespace server {

TrayArea::TrayArea(QObject* parent) : QObject(parent) {}

TrayArea::~TrayArea() {
    // No icon outlives the program.
    if (m_tray) m_tray->hide();
}

bool TrayArea::available() { return QSystemTrayIcon::isSystemTrayAvailable(); }

void TrayArea::setIcon(const QIcon& icon) {
    m_iconPicture = icon;
    if (icon.isNull()) {
        // Clears m_visible as well, so a later valid icon appears only after another
        // setVisible(true).
        setVisible(false);
        return;
    }
    if (m_tray) m_tray->setIcon(icon);
}

void TrayArea::setToolTip(const QString& text) {
    m_toolTip = comm::wire::trimBlanks(text);
    if (m_tray) m_tray->setToolTip(shownToolTip());
}

void TrayArea::setVisible(bool visible) {
    if (visible == m_visible) return;
    m_visible = visible;
    if (!visible) {
        if (m_tray) m_tray->hide();
        return;
    }
    // m_visible is already true here, so Visible() and shown() can differ.
    if (!available()) return;
    if (!m_tray) {
        m_tray = new QSystemTrayIcon(this);
        connect(m_tray, &QSystemTrayIcon::activated, this, &TrayArea::onActivated);
    }
    m_tray->setIcon(m_iconPicture);
    m_tray->setToolTip(shownToolTip());
    m_tray->show();
}

void TrayArea::onActivated(QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
        case QSystemTrayIcon::Trigger:
            // Activation comes as one event, so press and release are sent together.
            emit MouseDown(kLeft);
            emit MouseUp(kLeft);
            break;
        case QSystemTrayIcon::Context:
            emit MouseDown(kRight);
            emit MouseUp(kRight);
            break;
        case QSystemTrayIcon::DoubleClick:
            emit DblClick();
            break;
        default:
            break;
    }
}

}  // namespace server
