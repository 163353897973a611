// Keeping a benchmark's whole process on one core, without Qt.
#pragma once

#include <sched.h>

namespace pelora::bench {

// Pins the process to the first core it may use; every thread started later
// inherits it, so the window thread and the workers share that core, and so
// do the programs it starts.
inline void PinToOneCore() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return;
    int first = 0;
    while (first < CPU_SETSIZE && !CPU_ISSET(first, &set))
        ++first;
    CPU_ZERO(&set);
    CPU_SET(first, &set);
    sched_setaffinity(0, sizeof set, &set);
}

}  // namespace pelora::bench
