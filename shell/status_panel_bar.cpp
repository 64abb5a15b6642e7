/*
 * Builds a status bar from labels that are found by key and report mouse clicks. A panel sends its
 * key with its signals and the bar passes them on as its own, so a listener connects once for all
 * panels. Notices and their timer stay within the panel.
 */
#include "shell/status_panel_bar.h"

#include <QMouseEvent>

namespace shell {

StatusPanel::StatusPanel(QString key, QWidget* parent) : QLabel(parent), m_key(std::move(key)) {
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setContentsMargins(3, 0, 3, 0);
    m_noticeTimer.setSingleShot(true);
    connect(&m_noticeTimer, &QTimer::timeout, this, [this] {
        if (text() == m_notice) setText(m_beforeNotice);
        m_notice.clear();
    });
}

void StatusPanel::showNotice(const QString& notice, int ms) {
    // A notice replacing another brings back what stood before the first.
    if (m_notice.isEmpty() || text() != m_notice) m_beforeNotice = text();
    m_notice = notice;
    setText(notice);
    // Starting a running timer restarts it, so a second notice gets its full time and the first
    // one's expiry never fires.
    m_noticeTimer.start(ms);
}

void StatusPanel::setLeastWidth(int pixels) {
    m_leastWidth = pixels;
    // Makes the layout ask for the size hints again, which now include the new width.
    updateGeometry();
}

QSize StatusPanel::minimumSizeHint() const {
    QSize size = QLabel::minimumSizeHint();
    size.setWidth(qMax(size.width(), m_leastWidth));
    return size;
}

QSize StatusPanel::sizeHint() const {
    QSize size = QLabel::sizeHint();
    size.setWidth(qMax(size.width(), m_leastWidth));
    return size;
}

void StatusPanel::setPicture(const QIcon& icon) {
    const int side = qMax(16, fontMetrics().height());
    setPixmap(icon.pixmap(side, side));
    setAlignment(Qt::AlignCenter);
}

void StatusPanel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // A release after dragging off the panel is no click.
    if (event->button() == Qt::LeftButton && rect().contains(event->pos())) emit clicked(m_key);
}

void StatusPanel::mouseDoubleClickEvent(QMouseEvent* event) {
    QLabel::mouseDoubleClickEvent(event);
    // Qt also delivers two releases around a double click, so clicked is emitted as well.
    if (event->button() == Qt::LeftButton) emit doubleClicked(m_key);
}

StatusPanelBar::StatusPanelBar(QWidget* parent) : QStatusBar(parent) { setSizeGripEnabled(false); }

StatusPanel* StatusPanelBar::addPanel(const QString& key, const QString& text,
                                      const QString& toolTip, int stretch, int minimumWidth) {
    auto* p = new StatusPanel(key, this);
    p->setObjectName(key);
    p->setText(text);
    p->setToolTip(toolTip);
    if (minimumWidth > 0) p->setLeastWidth(minimumWidth);
    addPermanentWidget(p, stretch);
    connect(p, &StatusPanel::clicked, this, &StatusPanelBar::panelClick);
    connect(p, &StatusPanel::doubleClicked, this, &StatusPanelBar::panelDblClick);
    // The bar owns the panel as its Qt parent; this list only points to it. Duplicate keys are
    // accepted, and panel() then finds the first.
    m_panels.push_back(p);
    return p;
}

StatusPanel* StatusPanelBar::panel(const QString& key) const {
    for (StatusPanel* p : m_panels) {
        if (p->key() == key) return p;
    }
    return nullptr;
}

}  // namespace shell
