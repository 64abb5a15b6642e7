/*
 * Turns priority classes and thread priorities into Linux nice values and applies them with
 * setpriority. A process-wide change walks /proc/self/task and sets the threads one by one, since
 * a nice value belongs to a single thread; a per-thread change touches the calling thread alone.
 * The class is not remembered between calls, so setCurrentThreadPriority has to be handed the
 * class it works within.
 */
#include "platform/process_priority.h"

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace platform {

namespace {

constexpr int kNiceHighest = -20;
constexpr int kNiceLowest = 19;

int niceOfClass(PriorityClass cls) {
    switch (cls) {
        case PriorityClass::Idle:
            return kNiceLowest;
        case PriorityClass::BelowNormal:
            return 10;
        case PriorityClass::Normal:
            return 0;
        case PriorityClass::AboveNormal:
            return -5;
        case PriorityClass::High:
            return -10;
        case PriorityClass::RealTime:
            return kNiceHighest;
    }
    return 0;
}

int niceOfThread(PriorityClass cls, ThreadPriority priority) {
    const int base = niceOfClass(cls);
    switch (priority) {
        case ThreadPriority::Idle:
            return kNiceLowest;
        case ThreadPriority::BelowNormal:
            // The limits matter at the ends: the Idle class gives min(19 + 1, 19) = 19, and
            // RealTime with AboveNormal gives max(-20 - 1, -20) = -20.
            return std::min(base + 1, kNiceLowest);
        case ThreadPriority::Normal:
            return base;
        case ThreadPriority::AboveNormal:
            return std::max(base - 1, kNiceHighest);
        case ThreadPriority::TimeCritical:
            return kNiceHighest;
    }
    return base;
}

// On Linux the nice value belongs to a thread; `who` is a thread id, 0 the
// calling thread.
bool setThreadNice(id_t who, int nice) { return ::setpriority(PRIO_PROCESS, who, nice) == 0; }

}  // namespace

bool setProcessPriorityClass(PriorityClass cls) {
    const int nice = niceOfClass(cls);
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks) return setThreadNice(0, nice);
    bool all = true;
    while (const dirent* entry = ::readdir(tasks)) {
        char* end = nullptr;
        const long tid = std::strtol(entry->d_name, &end, 10);
        // Skips "." and ".." and whatever else is not wholly a positive number.
        if (end == entry->d_name || *end != '\0' || tid <= 0) continue;
        // A thread that ended since the listing is no failure.
        if (!setThreadNice(static_cast<id_t>(tid), nice) && errno != ESRCH) all = false;
    }
    ::closedir(tasks);
    return all;
}

bool setCurrentThreadPriority(PriorityClass cls, ThreadPriority priority) {
    return setThreadNice(0, niceOfThread(cls, priority));
}

int currentThreadNice() {
    errno = 0;
    // -1 is a valid nice value as well as the error result, so only errno, cleared beforehand,
    // tells them apart; a failure reads as 0.
    const int nice = ::getpriority(PRIO_PROCESS, 0);
    return errno == 0 ? nice : 0;
}

}  // namespace platform
