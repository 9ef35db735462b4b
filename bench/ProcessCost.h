// What a piece of work costs as whole processes see it: wall time, and the processor time of
// this process and of every process it waited for (engines started and reaped during the work),
// with the shares of this process alone and of the thread that ran the work.
#pragma once

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <vector>

namespace parch::bench {

// All in seconds.
struct Cost {
    double Wall = 0;
    double Cpu = 0;            // user + system of this process and of the processes it waited for
    double Own = 0;            // user + system of this process's threads alone
    double CallingThread = 0;  // user + system of the thread that ran the work
    // Involuntary context switches of the processes waited for: how often other work woke on
    // their processor and took it while they still wanted it.
    double ChildPreemptions = 0;
};

inline double ProcessorSeconds(int who) {
    rusage usage{};
    ::getrusage(who, &usage);
    double seconds = 0;
    for (const timeval& t : {usage.ru_utime, usage.ru_stime})
        seconds += static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    return seconds;
}

inline double ChildrenPreempted() {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_nivcsw);
}

inline double ThreadSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

inline Cost CostOf(const std::function<void()>& run) {
    const double ownBefore = ProcessorSeconds(RUSAGE_SELF), childrenBefore = ProcessorSeconds(RUSAGE_CHILDREN);
    const double threadBefore = ThreadSeconds(), preemptedBefore = ChildrenPreempted();
    const auto start = std::chrono::steady_clock::now();
    run();
    Cost cost;
    cost.Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cost.CallingThread = ThreadSeconds() - threadBefore;
    cost.Own = ProcessorSeconds(RUSAGE_SELF) - ownBefore;
    cost.Cpu = cost.Own + ProcessorSeconds(RUSAGE_CHILDREN) - childrenBefore;
    cost.ChildPreemptions = ChildrenPreempted() - preemptedBefore;
    return cost;
}

inline double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    if (values.size() % 2 == 1) return *middle;
    return (*middle + *std::max_element(values.begin(), middle)) / 2;
}

}  // namespace parch::bench
