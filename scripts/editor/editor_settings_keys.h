#pragma once

#include "shell/settings_keys.h"

// Keys of the script editor window in the settings section "Settings".
namespace scripts::keys {

using shell::keys::Key;

// Window place and size in twips.
inline constexpr Key kEditorTop{"EventsEditorTop", "1000"};
inline constexpr Key kEditorLeft{"EventsEditorLeft", "1000"};
inline constexpr Key kEditorWidth{"EventsEditorWidth", "9000"};
inline constexpr Key kEditorHeight{"EventsEditorHeight", "6000"};
// "EventsEditorColumn1".."EventsEditorColumn6": column widths in twips.
inline constexpr int kEditorColumns = 6;
inline constexpr char kEditorColumnPrefix[] = "EventsEditorColumn";
inline constexpr char kEditorColumnDefault[] = "2000";

// The hidden remote-control option. The file's default is "Comm.txt" in the
// program's data folder.
inline constexpr char kCommunicationFile[] = "Communication File";
inline constexpr Key kEnableRemoteControl{"Enable remote control", "False"};

}  // namespace scripts::keys
