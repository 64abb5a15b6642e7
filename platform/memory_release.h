#pragma once

namespace platform {

// Gives the free pages of the heap back to the system. The C library keeps
// what a burst of short-lived objects freed (a program's start builds and drops
// dialogs by the dozen), and the process would hold it for days. Costs a walk
// over the heap: for a quiet moment, not for every event. Does nothing where
// the library offers no such call.
void releaseFreedMemory();

}  // namespace platform
