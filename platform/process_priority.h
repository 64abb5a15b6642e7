#pragma once

namespace platform {

// The priority classes and thread priorities the program offers, mapped onto
// the scheduler's nice values (a lower nice value is a higher priority).
enum class PriorityClass { Idle, BelowNormal, Normal, AboveNormal, High, RealTime };
enum class ThreadPriority { Idle, BelowNormal, Normal, AboveNormal, TimeCritical };

// Gives every thread of the process the nice value of the class. Returns false
// when the system refuses it, typically because raising the priority needs
// privileges; a refused thread keeps its value.
bool setProcessPriorityClass(PriorityClass cls);

// Sets the calling thread's priority within the class: idle and time critical
// are the lowest and highest the system has, the others one step around the
// class. Returns false when refused.
bool setCurrentThreadPriority(PriorityClass cls, ThreadPriority priority);

// The calling thread's nice value.
int currentThreadNice();

}  // namespace platform
