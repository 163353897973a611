// For the benchmarks that run a Qt event loop: waiting on it, the median of
// the runs, and keeping the whole process on one core.
#pragma once

#include <sched.h>

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <vector>

namespace pelora::bench {

// Runs the event loop until `done`, sleeping in it (a short timer wakes it
// to look again).
inline void WaitUntil(const std::function<bool()>& done) {
    QTimer guard;
    guard.start(2);
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Pins the process to the first core it may use; every thread started later
// inherits it, so the window thread and the workers share that core.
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
