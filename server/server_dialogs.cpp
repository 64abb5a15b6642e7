/*
 * Forwards each request to the platform dialogs and counts it as open until its answer arrives.
 * Message and input boxes without a title get kTitle first, on a copy of the request.
 */
#include "server/server_dialogs.h"

#include <QTimer>

namespace server {

template <typename F>
auto ServerDialogs::tracked(F&& ask) {
    // A box opened while another waits takes the count from 1 to 2 and back to 1, so only the
    // outer one schedules the signal.
    ++m_open;
    auto answer = ask();
    --m_open;
    // Signalled from the event loop, once the caller has finished with the
    // answer.
    if (m_open == 0)
        QTimer::singleShot(0, this, [this] {
            // Checked again because another box may have opened meanwhile; its own closing then
            // schedules the signal.
            if (m_open == 0) emit allClosed();
        });
    return answer;
}

platform::Answer ServerDialogs::message(QWidget* parent, const platform::MessageRequest& request) {
    platform::MessageRequest r = request;
    if (r.title.isEmpty()) r.title = kTitle;
    return tracked([&] { return m_dialogs.message(parent, r); });
}

std::optional<QString> ServerDialogs::input(QWidget* parent,
                                            const platform::InputRequest& request) {
    platform::InputRequest r = request;
    if (r.title.isEmpty()) r.title = kTitle;
    return tracked([&] { return m_dialogs.input(parent, r); });
}

QString ServerDialogs::fileName(QWidget* parent, const platform::FileRequest& request) {
    return tracked([&] { return m_dialogs.fileName(parent, request); });
}

void ServerDialogs::inform(QWidget* parent, const QString& text, const QString& title) {
    platform::MessageRequest r;
    r.text = text;
    r.title = title;
    message(parent, r);
}

}  // namespace server
