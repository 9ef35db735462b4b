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

#include "PeerComparison.h"  // Median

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
    // The processes waited for: user and system time apart, and their minor page faults. The
    // same programs doing the same work fault the same number of times, so equal faults with
    // more time means each step cost more (colder caches), not that more was done.
    double ChildUser = 0;
    double ChildSystem = 0;
    double ChildFaults = 0;
};

inline double Seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

inline rusage UsageOf(int who) {
    rusage usage{};
    ::getrusage(who, &usage);
    return usage;
}

inline double ProcessorSeconds(const rusage& usage) {
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

inline double ThreadSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

inline Cost CostOf(const std::function<void()>& run) {
    const rusage ownBefore = UsageOf(RUSAGE_SELF), childrenBefore = UsageOf(RUSAGE_CHILDREN);
    const double threadBefore = ThreadSeconds();
    const auto start = std::chrono::steady_clock::now();
    run();
    Cost cost;
    cost.Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cost.CallingThread = ThreadSeconds() - threadBefore;
    const rusage own = UsageOf(RUSAGE_SELF), children = UsageOf(RUSAGE_CHILDREN);
    cost.Own = ProcessorSeconds(own) - ProcessorSeconds(ownBefore);
    cost.ChildUser = Seconds(children.ru_utime) - Seconds(childrenBefore.ru_utime);
    cost.ChildSystem = Seconds(children.ru_stime) - Seconds(childrenBefore.ru_stime);
    cost.Cpu = cost.Own + cost.ChildUser + cost.ChildSystem;
    cost.ChildPreemptions = static_cast<double>(children.ru_nivcsw - childrenBefore.ru_nivcsw);
    cost.ChildFaults = static_cast<double>(children.ru_minflt - childrenBefore.ru_minflt);
    return cost;
}

}  // namespace parch::bench
