#pragma once

#include <QString>

#include "platform/dialogs.h"

class QWidget;

// The questions before a file of this folder's commands is written.
namespace logfiles {

// "Replace file - <path>?" with OK and Cancel; true on OK.
bool confirmReplace(platform::Dialogs& dialogs, QWidget* parent, const QString& path);

// The file dialog of `request` until the user names a new file or agrees to
// replace an existing one (Cancel of the replace question asks again).
// `extension` (without the dot) is added to a name that has none. "" when the
// dialog was cancelled.
QString askTargetFile(platform::Dialogs& dialogs, QWidget* parent,
                      const platform::FileRequest& request, const QString& extension);

}  // namespace logfiles
