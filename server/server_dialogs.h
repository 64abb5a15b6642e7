#pragma once

#include <QObject>
#include <QString>
#include <optional>

#include "platform/dialogs.h"

namespace server {

// The server windows' way to the program's message boxes and file dialogs.
// It counts the boxes that are open, so that a close requested from outside
// (a termination signal) can wait until the code that asked has its answer
// and has returned, instead of tearing windows down under it.
class ServerDialogs : public QObject {
    Q_OBJECT
public:
    // The title of boxes that name none.
    static inline const QString kTitle = QStringLiteral("Ryx_Server");

    explicit ServerDialogs(platform::Dialogs& dialogs, QObject* parent = nullptr)
        : QObject(parent), m_dialogs(dialogs) {}

    platform::Answer message(QWidget* parent, const platform::MessageRequest& request);
    std::optional<QString> input(QWidget* parent, const platform::InputRequest& request);
    QString fileName(QWidget* parent, const platform::FileRequest& request);
    void inform(QWidget* parent, const QString& text, const QString& title = QString());

    // Closes every open box with its dismiss answer.
    void dismissOpenDialogs() { m_dialogs.dismissOpenDialogs(); }
    // Boxes open now (nested ones counted).
    int openCount() const { return m_open; }

signals:
    // The last open box has returned its answer to its caller.
    void allClosed();

private:
    template <typename F>
    auto tracked(F&& ask);

    platform::Dialogs& m_dialogs;
    int m_open = 0;
};

}  // namespace server
