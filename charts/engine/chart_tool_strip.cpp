/*
 * Draws a row of QAction buttons as one widget and reports them to accessibility tools. layOut
 * turns the visible actions into m_items, a list of rectangles worked out on demand and kept until
 * m_laidOut is cleared by a change of actions, style, icon size or widget size. Painting and hit
 * testing read that list, and m_hover and m_pressed are indexes into it, with negative values for
 * no button or the arrow. A left press marks a button, and a release over the same one triggers
 * its action. The accessible classes ask the strip for the same rectangles, so they agree with
 * what is drawn.
 */
#include "charts/engine/chart_tool_strip.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QActionEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionToolBar>
#include <QStyleOptionToolButton>
#include <QToolTip>
#include <algorithm>

namespace charts {

namespace {

// What accessibility tools see: the strip as a tool bar whose children are its
// shown buttons, each pressable, as a tool bar's buttons are.
class StripButtonAccessible : public QAccessibleObject, public QAccessibleActionInterface {
public:
    explicit StripButtonAccessible(QAction* action) : QAccessibleObject(action) {}

    // The base test must come first: it fails once the action is destroyed, and strip() would then
    // follow a null object. An action whose parent is not a strip is invalid too, since the other
    // methods use strip() unchecked.
    bool isValid() const override { return QAccessibleObject::isValid() && strip(); }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(strip());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QString text(QAccessible::Text t) const override {
        switch (t) {
            case QAccessible::Name:
                return action()->text().remove(QLatin1Char('&'));
            case QAccessible::Description:
            case QAccessible::Help:
                return action()->toolTip();
            default:
                return QString();
        }
    }
    // A button behind the arrow has no place on the screen and gives an empty rectangle; otherwise
    // the strip's coordinates are mapped to the screen, which accessibility tools work in.
    QRect rect() const override {
        const QRect r = strip()->buttonRect(action());
        return r.isEmpty() ? QRect() : QRect(strip()->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.disabled = !action()->isEnabled() || !strip()->isEnabled();
        // A button beyond the strip's width is in the arrow's menu.
        s.invisible = s.offscreen =
            !strip()->isVisible() || strip()->buttonRect(action()).isEmpty();
        s.checkable = action()->isCheckable();
        s.checked = action()->isChecked();
        return s;
    }
    // The result is a void pointer, so the cast to the second base class has to happen here; a
    // plain `this` would point at the wrong part of the object.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return QAccessibleObject::interface_cast(type);
    }
    QStringList actionNames() const override { return {pressAction()}; }
    // The test covers a disabled strip as well as a disabled action, which trigger() alone would
    // not. A button behind the arrow can still be pressed this way.
    void doAction(const QString& name) override {
        if (name == pressAction() && !state().disabled) action()->trigger();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QAction* action() const { return static_cast<QAction*>(object()); }
    ChartToolStrip* strip() const { return qobject_cast<ChartToolStrip*>(object()->parent()); }
};

class StripAccessible : public QAccessibleWidget {
public:
    explicit StripAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::ToolBar) {}

    int childCount() const override { return static_cast<int>(buttons().size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QAction*> list = buttons();
        return index >= 0 && index < list.size()
                   ? QAccessible::queryAccessibleInterface(list[index])
                   : nullptr;
    }
    // A child that belongs to no QAction casts to null, which the list does not hold, so the
    // answer is -1.
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child ? buttons().indexOf(qobject_cast<QAction*>(child->object())) : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint at = strip()->mapFromGlobal(QPoint(x, y));
        for (QAction* action : buttons()) {
            if (strip()->buttonRect(action).contains(at)) {
                return QAccessible::queryAccessibleInterface(action);
            }
        }
        return nullptr;
    }

private:
    ChartToolStrip* strip() const { return static_cast<ChartToolStrip*>(widget()); }
    // Child numbers count buttons, including those behind the arrow, and differ from the indexes
    // into m_items, which count separators too. With A, a separator, a hidden action and B, B is
    // child 1 but item 2. The list is built anew at each call, so it follows the current actions.
    QList<QAction*> buttons() const {
        QList<QAction*> list;
        for (QAction* action : strip()->actions()) {
            if (!action->isSeparator() && action->isVisible()) list.append(action);
        }
        return list;
    }
};

// Qt calls this with the class names of an object, from its own class up through its bases.
// Actions are claimed just when their parent is a strip; null leaves every other object to the
// remaining factories.
QAccessibleInterface* stripAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("charts::ChartToolStrip") && object && object->isWidgetType()) {
        return new StripAccessible(static_cast<QWidget*>(object));
    }
    if (className == QLatin1String("QAction") && object &&
        qobject_cast<ChartToolStrip*>(object->parent())) {
        return new StripButtonAccessible(static_cast<QAction*>(object));
    }
    return nullptr;
}

}  // namespace

ChartToolStrip::ChartToolStrip(QWidget* parent) : QWidget(parent) {
    // The static local makes the factory go in once, with the first strip, however many strips
    // follow.
    static const bool accessible = (QAccessible::installFactory(stripAccessible), true);
    Q_UNUSED(accessible);
    // Without tracking, moves would arrive just while a mouse button is held, and no button would
    // light up under the pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QAction* ChartToolStrip::addAction(const QString& text) {
    // The strip must be the parent: it owns the action, and the accessible interface finds its
    // strip through the parent. QWidget::addAction then sends the event that makes actionEvent
    // drop the old layout.
    auto* action = new QAction(text, this);
    QWidget::addAction(action);
    return action;
}

QAction* ChartToolStrip::addSeparator() {
    auto* action = new QAction(this);
    action->setSeparator(true);
    QWidget::addAction(action);
    return action;
}

void ChartToolStrip::setIconSize(const QSize& size) {
    if (size == m_iconSize) return;
    m_iconSize = size;
    m_laidOut = false;
    updateGeometry();
    update();
}

int ChartToolStrip::margin() const {
    return style()->pixelMetric(QStyle::PM_ToolBarItemMargin, nullptr, this) +
           style()->pixelMetric(QStyle::PM_ToolBarFrameWidth, nullptr, this);
}

int ChartToolStrip::spacing() const {
    return style()->pixelMetric(QStyle::PM_ToolBarItemSpacing, nullptr, this);
}

int ChartToolStrip::separatorWidth() const {
    QStyleOption option;
    option.initFrom(this);
    option.state |= QStyle::State_Horizontal;
    return style()->pixelMetric(QStyle::PM_ToolBarSeparatorExtent, &option, this);
}

// The style adds its own frame and padding around the icon. Buttons show no text, so one size
// serves them all.
QSize ChartToolStrip::buttonSize() const {
    QStyleOptionToolButton option;
    option.initFrom(this);
    option.iconSize = m_iconSize;
    option.toolButtonStyle = Qt::ToolButtonIconOnly;
    option.rect.setSize(m_iconSize);
    return style()->sizeFromContents(QStyle::CT_ToolButton, &option, m_iconSize, this);
}

// Fills m_items and m_extension from the current actions and size. It is const and writes mutable
// members so that any reader can call it first; while the layout is still good it returns at once.
void ChartToolStrip::layOut() const {
    if (m_laidOut) return;
    m_laidOut = true;
    m_items.clear();
    m_extension = QRect();

    const int m = margin();
    const int gap = spacing();
    const int separator = separatorWidth();
    const QSize button = buttonSize();
    // The buttons take the height of the line, as in a tool bar that is lower
    // than their natural size.
    const int lineHeight = std::max(0, std::min(button.height(), height() - 2 * m));

    // x is where the next item starts and end is where the last one stops, without the gap after
    // it, so a trailing gap cannot push the row into overflow.
    int x = m;
    int end = m;
    for (QAction* action : actions()) {
        if (!action->isVisible()) continue;
        const int w = action->isSeparator() ? separator : button.width();
        m_items.push_back({action, QRect(x, m, w, lineHeight)});
        end = x + w;
        x = end + gap;
    }
    if (end <= width() - m) return;

    // Not all fit: the arrow takes the right end, and what reaches past the
    // room left of it goes to the arrow's menu.
    const int extent = style()->pixelMetric(QStyle::PM_ToolBarExtensionExtent, nullptr, this);
    // With width 100, margin 2, no gap, an arrow 12 wide and five buttons of 22, the row would end
    // at 112, past 98. The arrow then starts at 87. The fourth button ends at 90 and goes behind
    // it along with the fifth, although it would fit without an arrow.
    m_extension = QRect(width() - m - extent + 1, m, extent, lineHeight);
    for (Item& item : m_items) {
        // QRect::right() is the last pixel inside the rectangle, hence the + 1. Items stand in
        // ascending order, so once one is cut, the later ones are too; their empty rectangle is
        // the mark the other methods test for.
        if (item.rect.right() + 1 > m_extension.left() - gap) item.rect = QRect();
    }
}

QRect ChartToolStrip::buttonRect(const QAction* action) const {
    layOut();
    for (const Item& item : m_items) {
        if (item.action == action) return action->isSeparator() ? QRect() : item.rect;
    }
    return QRect();
}

QRect ChartToolStrip::extensionRect() const {
    layOut();
    return m_extension;
}

QList<QAction*> ChartToolStrip::overflowActions() const {
    layOut();
    QList<QAction*> list;
    for (const Item& item : m_items) {
        if (item.rect.isEmpty() && !item.action->isSeparator()) list.append(item.action);
    }
    return list;
}

// Adds up the same widths, gaps and margins as layOut, so a strip of this width needs no arrow.
// Three buttons of 22 and a separator of 6 with gap 1 and margin 2 give 72 + 3 + 4 = 79, and
// layOut ends the row at 77, which is exactly 79 - 2.
QSize ChartToolStrip::sizeHint() const {
    const QSize button = buttonSize();
    int w = 0;
    int count = 0;
    for (const QAction* action : actions()) {
        if (!action->isVisible()) continue;
        w += action->isSeparator() ? separatorWidth() : button.width();
        ++count;
    }
    if (count > 1) w += (count - 1) * spacing();
    return QSize(w + 2 * margin(), button.height() + 2 * margin());
}

// Room for one button is enough as a minimum, because the row can shrink by moving buttons behind
// the arrow.
QSize ChartToolStrip::minimumSizeHint() const {
    const int m = margin();
    const QSize button = buttonSize();
    return QSize(button.width() + 2 * m, button.height() + 2 * m);
}

// Gives an index into m_items, kExtension or kNone. Buttons behind the arrow have empty
// rectangles, which contain no point, so they are never hit.
int ChartToolStrip::itemAt(const QPoint& pos) const {
    layOut();
    if (m_extension.contains(pos)) return kExtension;
    for (int i = 0; i < static_cast<int>(m_items.size()); ++i) {
        const Item& item = m_items[i];
        if (!item.action->isSeparator() && item.rect.contains(pos)) return i;
    }
    return kNone;
}

bool ChartToolStrip::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int index = itemAt(help->pos());
        if (index >= 0) {
            const Item& item = m_items[index];
            // Passing the button's rectangle makes the tip vanish when the pointer leaves that
            // button, not just when it leaves the strip.
            QToolTip::showText(help->globalPos(), item.action->toolTip(), this, item.rect);
        } else {
            QToolTip::hideText();
            // Ignoring the event lets Qt offer it to the parent widget, which may have a tip of
            // its own.
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

void ChartToolStrip::actionEvent(QActionEvent* event) {
    // Adding or removing an action shifts the indexes. With button 2 pressed and action 0 removed,
    // index 2 would mean the next button, so hover and press are dropped.
    if (event->type() != QEvent::ActionChanged) {
        m_hover = kNone;
        m_pressed = kNone;
    }
    m_laidOut = false;
    if (event->type() != QEvent::ActionChanged) updateGeometry();
    update();
    QWidget::actionEvent(event);
}

void ChartToolStrip::changeEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::StyleChange:
        case QEvent::FontChange:
        case QEvent::LayoutDirectionChange:
            m_laidOut = false;
            updateGeometry();
            update();
            break;
        case QEvent::EnabledChange:
            // A press begun before the strip was disabled must not trigger its action if the strip
            // is enabled again before the release.
            if (!isEnabled()) m_pressed = kNone;
            break;
        default:
            break;
    }
    QWidget::changeEvent(event);
}

void ChartToolStrip::resizeEvent(QResizeEvent* event) {
    m_laidOut = false;
    QWidget::resizeEvent(event);
}

// Describes one button to the style. An index from 0 up takes icon and state from that item; a
// negative one stands for the arrow, which has no action and follows the strip's enabled state
// alone.
void ChartToolStrip::initButtonOption(QStyleOptionToolButton* option, const QRect& rect,
                                      int index) const {
    option->initFrom(this);
    // The strip is under the pointer; only the button under it is.
    option->state &= ~QStyle::State_MouseOver;
    option->rect = rect;
    option->iconSize = m_iconSize;
    option->toolButtonStyle = Qt::ToolButtonIconOnly;
    option->subControls = QStyle::SC_ToolButton;
    option->activeSubControls = QStyle::SC_None;
    option->features = QStyleOptionToolButton::None;
    option->arrowType = Qt::NoArrow;
    option->font = font();
    option->state |= QStyle::State_AutoRaise;

    bool enabled = isEnabled();
    bool checked = false;
    if (index >= 0) {
        const QAction* action = m_items[index].action;
        enabled = enabled && action->isEnabled();
        checked = action->isChecked();
        option->icon = action->icon();
        option->text = action->iconText();
    } else {
        QStyleOption arrow;
        arrow.initFrom(this);
        option->icon =
            style()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, &arrow, this);
    }
    if (!enabled) option->state &= ~QStyle::State_Enabled;
    // A pressed button looks sunken while the pointer is over it and rises again when dragged off,
    // showing that a release there would do nothing. The arrow never sinks, because a press on it
    // does not set m_pressed.
    const bool down = enabled && index == m_pressed && m_pressedInside;
    if (down) option->state |= QStyle::State_Sunken;
    if (checked) option->state |= QStyle::State_On;
    if (!checked && !down) option->state |= QStyle::State_Raised;
    if (enabled && index == m_hover) option->state |= QStyle::State_MouseOver;
}

void ChartToolStrip::paintEvent(QPaintEvent*) {
    // The layout must be current before the loop, since initButtonOption reads m_items directly by
    // index. The bar's panel is drawn first because the buttons lie on top of it.
    layOut();
    QPainter painter(this);

    QStyleOptionToolBar bar;
    bar.initFrom(this);
    bar.state |= QStyle::State_Horizontal;
    bar.lineWidth = style()->pixelMetric(QStyle::PM_ToolBarFrameWidth, nullptr, this);
    bar.features = QStyleOptionToolBar::None;
    bar.toolBarArea = Qt::NoToolBarArea;
    style()->drawControl(QStyle::CE_ToolBar, &bar, &painter, this);

    for (int i = 0; i < static_cast<int>(m_items.size()); ++i) {
        const Item& item = m_items[i];
        if (item.rect.isEmpty()) continue;
        if (item.action->isSeparator()) {
            QStyleOption separator;
            separator.initFrom(this);
            separator.rect = item.rect;
            separator.state |= QStyle::State_Horizontal;
            style()->drawPrimitive(QStyle::PE_IndicatorToolBarSeparator, &separator, &painter,
                                   this);
            continue;
        }
        QStyleOptionToolButton button;
        initButtonOption(&button, item.rect, i);
        style()->drawComplexControl(QStyle::CC_ToolButton, &button, &painter, this);
    }
    if (!m_extension.isEmpty()) {
        QStyleOptionToolButton arrow;
        initButtonOption(&arrow, m_extension, kExtension);
        style()->drawComplexControl(QStyle::CC_ToolButton, &arrow, &painter, this);
    }
}

void ChartToolStrip::setHover(int index) {
    if (index == m_hover) return;
    m_hover = index;
    update();
}

void ChartToolStrip::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const int index = itemAt(event->pos());
    // The menu opens on the press, not the release, and m_pressed stays kNone, so the release that
    // follows is ignored.
    if (index == kExtension) {
        showExtensionMenu();
        return;
    }
    if (index == kNone || !m_items[index].action->isEnabled()) {
        // Presses on gaps, separators and disabled buttons are passed on to the parent widget,
        // like those of other mouse buttons.
        event->ignore();
        return;
    }
    m_pressed = index;
    m_pressedInside = true;
    update();
}

void ChartToolStrip::mouseMoveEvent(QMouseEvent* event) {
    const int index = itemAt(event->pos());
    setHover(index);
    // Qt keeps sending moves to the strip while the button is held, even from outside it. Leaving
    // the pressed button keeps the press, so coming back sinks the button again.
    if (m_pressed != kNone) {
        const bool inside = index == m_pressed;
        if (inside != m_pressedInside) {
            m_pressedInside = inside;
            update();
        }
    }
    QWidget::mouseMoveEvent(event);
}

void ChartToolStrip::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || m_pressed == kNone) {
        event->ignore();
        return;
    }
    // The press is cleared before the action runs, and triggering is the last step: the action may
    // destroy the strip, so no member may be touched after it.
    const int pressed = m_pressed;
    m_pressed = kNone;
    update();
    if (itemAt(event->pos()) != pressed) return;
    QAction* action = m_items[pressed].action;
    // The action may have been disabled between press and release.
    if (action->isEnabled()) action->trigger();
}

void ChartToolStrip::leaveEvent(QEvent* event) {
    setHover(kNone);
    QWidget::leaveEvent(event);
}

void ChartToolStrip::showExtensionMenu() {
    // Not a nested event loop: what a button does may close the chart, and
    // the strip with it.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // A separator is held back until another button follows it, so none leads, trails or doubles.
    // Hidden items separator, A, separator, separator, B, separator give A, one line, B.
    bool separatorDue = false;
    for (const Item& item : m_items) {
        if (!item.rect.isEmpty()) continue;
        if (item.action->isSeparator()) {
            separatorDue = !menu->isEmpty();
            continue;
        }
        if (separatorDue) menu->addSeparator();
        separatorDue = false;
        // The menu gets the same action object, so its enabled and checked state and its effect
        // match the button's.
        menu->addAction(item.action);
    }
    // If just separators were cut off, there is nothing to offer. A menu that was never shown is
    // never closed either, so it is deleted by hand.
    if (menu->isEmpty()) {
        delete menu;
        return;
    }
    // bottomLeft() is still inside the arrow, so one pixel more puts the menu directly below it.
    menu->popup(mapToGlobal(m_extension.bottomLeft() + QPoint(0, 1)));
}

}  // namespace charts
