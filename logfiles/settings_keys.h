#pragma once

#include "shell/settings_keys.h"

// Keys of LOG reading in the settings store, section "Settings".
namespace logfiles::keys {

using shell::keys::Key;

// Where the status window opens, in twips.
inline constexpr Key kImportLeft{"ImportLeft", "0"};
inline constexpr Key kImportTop{"ImportTop", "0"};
// The status window's options ("1" on, "0" off).
inline constexpr Key kChartOnImport{"ChartOnImport", "1"};
inline constexpr Key kApplySettings{"ApplySettings", "1"};
inline constexpr Key kImportMean{"ImportMean", "1"};

}  // namespace logfiles::keys
