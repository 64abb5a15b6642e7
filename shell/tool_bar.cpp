#include "shell/tool_bar.h"

#include <QAction>
#include <QMainWindow>
#include <QPixmap>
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

QAction* keyedButton(const QToolBar* bar, const QString& key) {
    if (!bar || key.isEmpty()) return nullptr;
    for (QAction* a : bar->actions()) {
        if (!a->isSeparator() && a->objectName() == key) return a;
    }
    return nullptr;
}

}  // namespace shell
