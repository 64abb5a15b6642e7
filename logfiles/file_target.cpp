/*
 * Asks the user for a target file and settles whether an existing one may be replaced; nothing is
 * opened or written here.
 */
#include "logfiles/file_target.h"

#include <QFileInfo>

namespace logfiles {

bool confirmReplace(platform::Dialogs& dialogs, QWidget* parent, const QString& path) {
    platform::MessageRequest ask;
    ask.text = QStringLiteral("Replace file - ") + path + QStringLiteral("?");
    ask.buttons = platform::MessageButtons::OkCancel;
    ask.icon = platform::MessageIcon::Question;
    return dialogs.message(parent, ask) == platform::Answer::Ok;
}

QString askTargetFile(platform::Dialogs& dialogs, QWidget* parent,
                      const platform::FileRequest& request, const QString& extension) {
    for (;;) {
        QString path = dialogs.fileName(parent, request);
        if (path.isEmpty()) return QString();
        // Added before the existence check, so "run" with extension "txt" is looked up, asked
        // about and returned as "run.txt".
        if (QFileInfo(path).suffix().isEmpty()) path += QLatin1Char('.') + extension;
        if (!QFileInfo::exists(path) || confirmReplace(dialogs, parent, path)) return path;
    }
}

}  // namespace logfiles
