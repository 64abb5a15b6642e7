#pragma once

#include "shell/machine_registry.h"
#include "shell/program_state.h"
#include "shell/settings_store.h"

namespace shell {

// Everything the main program shares between its windows and modules. Created
// once by main() (a test builds its own) and handed on by reference; each
// subsystem's shared objects are members here.
//
// The store and the registry take their files from XDG_CONFIG_HOME when the
// context is created.
struct AppContext {
    SettingsStore store;
    MachineRegistry registry;
    ProgramState state;
    ServerSettings servers;
};

}  // namespace shell
