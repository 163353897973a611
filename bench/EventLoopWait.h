// For the benchmarks that run a Qt event loop: waiting on it, the median of
// the runs, and keeping the whole process on one core (bench/OneCore.h).
#pragma once

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <vector>

#include "bench/OneCore.h"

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

}  // namespace pelora::bench
