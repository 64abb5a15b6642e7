/*
 * Turns a priority level into a process class and a thread priority, then applies the pair to the
 * process and the calling thread.
 */
#include "shell/priority.h"

namespace shell {

std::optional<PriorityOfLevel> priorityOfLevel(int level) {
    using platform::PriorityClass;
    using platform::ThreadPriority;
    switch (level) {
        case 0:
            return PriorityOfLevel{PriorityClass::Idle, ThreadPriority::Idle};
        case 1:
            return PriorityOfLevel{PriorityClass::BelowNormal, ThreadPriority::BelowNormal};
        case 2:
            return PriorityOfLevel{PriorityClass::Normal, ThreadPriority::Normal};
        case 3:
            return PriorityOfLevel{PriorityClass::AboveNormal, ThreadPriority::AboveNormal};
        case 4:
            // Levels 4 and 5 share the thread priority TimeCritical, so just the process class
            // tells them apart.
            return PriorityOfLevel{PriorityClass::High, ThreadPriority::TimeCritical};
        case 5:
            return PriorityOfLevel{PriorityClass::RealTime, ThreadPriority::TimeCritical};
        default:
            return std::nullopt;
    }
}

void SetPriority(int level) {
    const auto p = priorityOfLevel(level);
    // An unknown level, such as 6 or -1, leaves here before either priority is touched.
    if (!p) return;
    platform::setProcessPriorityClass(p->processClass);
    platform::setCurrentThreadPriority(p->processClass, p->thread);
}

}  // namespace shell
