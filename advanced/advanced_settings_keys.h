#pragma once

#include "shell/settings_keys.h"

// Keys of the advanced data editor window in the settings section "Settings".
namespace advanced::keys {

using shell::keys::Key;

// Window place and size in twips.
inline constexpr Key kEditorTop{"AdvancedEditorTop", "500"};
inline constexpr Key kEditorLeft{"AdvancedEditorLeft", "500"};
inline constexpr Key kEditorHeight{"AdvancedEditorHeight", "5500"};
inline constexpr Key kEditorWidth{"AdvancedEditorWidth", "6500"};
// "AdvancedEditorColumn1".."AdvancedEditorColumn5": column widths in twips.
inline constexpr Key kEditorColumns[5] = {
    {"AdvancedEditorColumn1", "500"},  {"AdvancedEditorColumn2", "1300"},
    {"AdvancedEditorColumn3", "1300"}, {"AdvancedEditorColumn4", "1000"},
    {"AdvancedEditorColumn5", "1000"},
};

}  // namespace advanced::keys
