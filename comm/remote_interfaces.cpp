/*
 * Holds the colour constant and a cleanup that swaps characters one for one, keeping length.
 */
#include "comm/remote_interfaces.h"

namespace comm {

const QString CommentSink::kRed = QStringLiteral("255");

QString CommentSink::sanitized(QString text) {
    for (QChar& c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QLatin1Char(' ');
    }
    return text;
}

}  // namespace comm
