#pragma once

#include <QIcon>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>

namespace server {

// The server's icon in the notification area, with its tooltip, turning the
// mouse actions on the icon into events. Where the desktop has no
// notification area (offscreen, some window managers) the properties are kept
// but nothing is shown; the window then never hides itself.
class TrayArea : public QObject {
    Q_OBJECT
public:
    // Buttons of MouseDown/MouseUp.
    static constexpr int kLeft = 1;
    static constexpr int kRight = 2;
    // The notification area shows at most this much of the tooltip.
    static constexpr int kMaxToolTip = 63;

    explicit TrayArea(QObject* parent = nullptr);
    ~TrayArea() override;

    // Whether this desktop has a notification area.
    static bool available();

    QIcon Icon() const { return m_iconPicture; }
    // A null icon takes the icon out of the notification area.
    void setIcon(const QIcon& icon);

    QString ToolTip() const { return m_toolTip; }
    // Stored without leading and trailing blanks.
    void setToolTip(const QString& text);
    // What the notification area shows of the tooltip.
    QString shownToolTip() const { return m_toolTip.left(kMaxToolTip); }

    bool Visible() const { return m_visible; }
    void setVisible(bool visible);
    // The icon is in the notification area now.
    bool shown() const { return m_tray && m_tray->isVisible(); }

signals:
    void MouseDown(int button);
    void MouseUp(int button);
    void DblClick();

private:
    void onActivated(QSystemTrayIcon::ActivationReason reason);

    QSystemTrayIcon* m_tray = nullptr;
    QIcon m_iconPicture;
    QString m_toolTip;
    bool m_visible = false;
};

}  // namespace server
