#include "shell/tool_bar.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QPixmap>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolBar>
#include <utility>

namespace shell {

QToolBar* addWindowToolBar(QMainWindow* window) {
    auto* bar = new QToolBar(QStringLiteral("Tool Bar"), window);
    bar->setObjectName(QStringLiteral("tbrToolBar"));
    bar->setMovable(false);
    bar->setFloatable(false);
    window->addToolBar(Qt::TopToolBarArea, bar);
    return bar;
}

QAction* addKeyedButton(QToolBar* bar, const QString& key, const QString& toolTip,
                        const QIcon& icon, QObject* receiver,
                        std::function<void(const QString&)> onClick) {
    QAction* a = bar->addAction(icon, QString());
    a->setObjectName(key);
    a->setToolTip(toolTip);
    QObject::connect(a, &QAction::triggered, receiver,
                     [key, onClick = std::move(onClick)] { onClick(key); });
    return a;
}

QIcon smallStandardIcon(const QStyle* style, QStyle::StandardPixmap which) {
    const QIcon full = style->standardIcon(which);
    QIcon small;
    for (const int size : {16, 24, 32}) {
        const QPixmap picture = full.pixmap(size);
        if (!picture.isNull()) small.addPixmap(picture);
    }
    return small.isNull() ? full : small;
}

SharedIconStyle::SharedIconStyle(QStyle* base) : QProxyStyle(base) {}

QIcon SharedIconStyle::standardIcon(StandardPixmap which, const QStyleOption* option,
                                    const QWidget* widget) const {
    // Only the small title-bar pictures and the toolbar extension arrows: the
    // others come in every size up to 128 pixels, which a shared copy would
    // keep decoded once any window asked for one size. A picture drawn for a
    // style option may depend on it; the arrows take only its direction.
    const bool extensionArrow =
        which == SP_ToolBarHorizontalExtensionButton || which == SP_ToolBarVerticalExtensionButton;
    if (!extensionArrow && (option || which > SP_TitleBarContextHelpButton)) {
        return QProxyStyle::standardIcon(which, option, widget);
    }
    const Qt::LayoutDirection direction = option   ? option->direction
                                          : widget ? widget->layoutDirection()
                                                   : QGuiApplication::layoutDirection();
    const int key = int(which) * 2 + (direction == Qt::RightToLeft ? 1 : 0);
    const auto known = m_icons.constFind(key);
    if (known != m_icons.cend()) return *known;
    const QIcon icon = QProxyStyle::standardIcon(which, option, widget);
    m_icons.insert(key, icon);
    return icon;
}

void shareStandardIcons() {
    QStyle* current = QApplication::style();
    if (!current || dynamic_cast<SharedIconStyle*>(current)) return;
    // The application owns its style and deletes it when a new one is set:
    // the shared one wraps a fresh copy of it.
    QApplication::setStyle(new SharedIconStyle(QStyleFactory::create(current->objectName())));
}

QAction* keyedButton(const QToolBar* bar, const QString& key) {
    if (!bar || key.isEmpty()) return nullptr;
    for (QAction* a : bar->actions()) {
        if (!a->isSeparator() && a->objectName() == key) return a;
    }
    return nullptr;
}

}  // namespace shell
