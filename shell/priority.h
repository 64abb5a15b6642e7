#pragma once

#include <optional>

#include "platform/process_priority.h"

namespace shell {

// The process class and thread priority of a level of the priority menu.
struct PriorityOfLevel {
    platform::PriorityClass processClass;
    platform::ThreadPriority thread;
};

// Level 0 "Idle", 1 "Below Normal", 2 "Normal", 3 "Above Normal", 4 "High",
// 5 "Real Time"; nothing for any other level.
std::optional<PriorityOfLevel> priorityOfLevel(int level);

// Sets the process priority class and the priority of the calling thread for
// a level of the priority menu. Any other level changes nothing. Each of the
// two settings that the system refuses (raising the priority needs
// privileges) is skipped; the other still happens.
void SetPriority(int level);

}  // namespace shell
