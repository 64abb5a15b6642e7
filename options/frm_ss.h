#pragma once

#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QTime>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "options/screen_saver_rules.h"

namespace shell {
struct AppContext;
}
namespace platform {
class PowerControl;
}

namespace options {

// The live values window, as the screen saver carries it about.
class SaverValuesWindow {
public:
    virtual ~SaverValuesWindow() = default;
    virtual bool valuesShown() const = 0;
    // Its frame in screen pixels.
    virtual QRect valuesGeometry() const = 0;
    virtual void moveValuesCentre(const QPoint& centre) = 0;
};

// The program's own screen saver: a black, borderless window as large as the
// screen. While it exists it watches the user's last activity in the program;
// once the idle time of the options has passed it masks the screen but for a
// wandering keyhole or spotlight (or the live values window, which it carries
// about), or switches the monitor off. Any click, key, focus loss or real mouse
// movement ends it. While it exists, every key press and mouse movement in any
// window of the program counts as activity.
class frmSS : public QWidget {
    Q_OBJECT

public:
    static constexpr int kIdleTickMs = 1000;
    static constexpr int kMoveTickMs = 100;

    // Loading: stamps the activity time, stores "ScreenSaverOn" = "1" and
    // starts the idle watch; the window stays hidden.
    frmSS(shell::AppContext& app, platform::PowerControl& power,
          SaverValuesWindow* values = nullptr, QWidget* parent = nullptr);
    ~frmSS() override;

    // The saver is showing.
    bool Active = false;

    // The time of day the idle watch compares with; the clock unless set.
    void setClock(std::function<QTime()> now) { m_now = std::move(now); }
    // The screen the saver covers; the primary screen unless set.
    void setScreenSize(const QSize& size);
    QSize screenSize() const { return m_screen; }

    // One tick of `Timer1`.
    void Timer1_Timer();
    const QTimer& Timer1() const { return m_timer; }
    // Ends the saver as user input does.
    void EndSaver();

    const SaverMotion& motion() const { return m_motion; }
    float holeSize() const { return m_holeSize; }
    QRegion saverMask() const { return m_mask; }

protected:
    // Any key press, click, wheel turn or mouse movement in any window of
    // the program is activity.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void startSaver();
    int UpdateSaverRegion(float diameter, int x, int y);
    SaverType saverType() const;

    shell::AppContext& m_app;
    platform::PowerControl& m_power;
    SaverValuesWindow* m_values;
    std::function<QTime()> m_now;
    QTimer m_timer;
    QSize m_screen;
    float m_holeSize = 100.0f;
    SaverMotion m_motion;
    bool m_ignoreNextMove = false;
    bool m_wasActivated = false;
    QPoint m_lastMouse;
    QRegion m_mask;
};

}  // namespace options
