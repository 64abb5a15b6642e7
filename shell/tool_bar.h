#pragma once

#include <QIcon>
#include <QString>
#include <functional>

class QAction;
class QMainWindow;
class QObject;
class QToolBar;

namespace shell {

// The window's "Tool Bar" (object name "tbrToolBar"): along the top, neither
// movable nor floatable.
QToolBar* addWindowToolBar(QMainWindow* window);

// A button on `bar` known by its key (its object name): it shows `icon` and
// `toolTip`, no text, and calls `onClick(key)` while `receiver` lives.
QAction* addKeyedButton(QToolBar* bar, const QString& key, const QString& toolTip,
                        const QIcon& icon, QObject* receiver,
                        std::function<void(const QString&)> onClick);

// The button of `bar` whose key is `key`; null when there is none.
QAction* keyedButton(const QToolBar* bar, const QString& key);

}  // namespace shell
