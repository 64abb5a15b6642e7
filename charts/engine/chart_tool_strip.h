#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <vector>

class QAction;
class QStyleOptionToolButton;

namespace charts {

// The chart window's toolbar as one widget. It lays out, draws and clicks its
// actions the way a horizontal tool bar of auto-raised icon buttons does, with
// the style's own panel, buttons, separators and extension arrow, but without
// a widget for each button: 24 chart windows of 13 buttons each would
// otherwise keep more than 300 button widgets for a row of pictures.
//
// Buttons that do not fit go behind the extension arrow at the right end,
// whose menu offers them, as a tool bar does. Accessibility tools see a tool
// bar of pressable buttons.
class ChartToolStrip : public QWidget {
    Q_OBJECT

public:
    explicit ChartToolStrip(QWidget* parent = nullptr);

    using QWidget::addAction;
    // A new button with `text`; its picture and tooltip are set on the action.
    QAction* addAction(const QString& text);
    QAction* addSeparator();

    void setIconSize(const QSize& size);
    QSize iconSize() const { return m_iconSize; }

    // Where the button of `action` stands; empty for a separator, a hidden
    // action or a button beyond the strip's width.
    QRect buttonRect(const QAction* action) const;
    // The extension arrow; empty while every button fits.
    QRect extensionRect() const;
    // The buttons that do not fit, in order: what the arrow's menu offers.
    QList<QAction*> overflowActions() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void actionEvent(QActionEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    static constexpr int kNone = -1;
    static constexpr int kExtension = -2;

    struct Item {
        QAction* action = nullptr;
        QRect rect;  // empty: not shown
    };

    void layOut() const;
    int margin() const;
    int spacing() const;
    int separatorWidth() const;
    QSize buttonSize() const;
    int itemAt(const QPoint& pos) const;
    void initButtonOption(QStyleOptionToolButton* option, const QRect& rect, int index) const;
    void showExtensionMenu();
    void setHover(int index);

    QSize m_iconSize{16, 16};
    mutable std::vector<Item> m_items;
    mutable QRect m_extension;
    mutable bool m_laidOut = false;
    int m_hover = kNone;
    int m_pressed = kNone;         // the button the left button went down on
    bool m_pressedInside = false;  // and the pointer is still over it
};

}  // namespace charts
