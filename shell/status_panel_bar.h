#pragma once

#include <QIcon>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>
#include <QString>
#include <vector>

namespace shell {

// One panel of a status bar: text, tooltip and an optional picture; found by
// its key and reporting clicks and double clicks.
class StatusPanel : public QLabel {
    Q_OBJECT
public:
    StatusPanel(QString key, QWidget* parent = nullptr);
    const QString& key() const { return m_key; }
    void setPicture(const QIcon& icon);
    // At least this wide, and never narrower than its text: a bar with less
    // room than its panels want squeezes the others, not this one's text.
    void setLeastWidth(int pixels);
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;
    // A notice shown for `ms` milliseconds; the text the panel showed before
    // comes back afterwards, unless another text has replaced the notice.
    void showNotice(const QString& text, int ms);

signals:
    void clicked(const QString& key);
    void doubleClicked(const QString& key);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QString m_key;
    int m_leastWidth = 0;
    QString m_notice;
    QString m_beforeNotice;
    QTimer m_noticeTimer;
};

// A status bar made of keyed panels, in the order they were added.
class StatusPanelBar : public QStatusBar {
    Q_OBJECT
public:
    explicit StatusPanelBar(QWidget* parent = nullptr);

    // `stretch` 0: as wide as the content (at least `minimumWidth` pixels).
    StatusPanel* addPanel(const QString& key, const QString& text, const QString& toolTip,
                          int stretch = 0, int minimumWidth = 0);
    // Null when no panel has that key.
    StatusPanel* panel(const QString& key) const;
    const std::vector<StatusPanel*>& panels() const { return m_panels; }

signals:
    void panelClick(const QString& key);
    void panelDblClick(const QString& key);

private:
    std::vector<StatusPanel*> m_panels;
};

}  // namespace shell
