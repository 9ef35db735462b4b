// What a piece of work costs as whole processes see it: wall time, and the processor time of
// this process and of every process it waited for (engines started and reaped during the work).
#pragma once

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <vector>

namespace parch::bench {

struct Cost {
    double Wall = 0;  // seconds
    double Cpu = 0;   // user + system seconds of this process and of the processes it waited for
};

inline double ProcessorSeconds() {
    double seconds = 0;
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        ::getrusage(who, &usage);
        for (const timeval& t : {usage.ru_utime, usage.ru_stime})
            seconds += static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    }
    return seconds;
}

inline Cost CostOf(const std::function<void()>& run) {
    const double cpuBefore = ProcessorSeconds();
    const auto start = std::chrono::steady_clock::now();
    run();
    Cost cost;
    cost.Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cost.Cpu = ProcessorSeconds() - cpuBefore;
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
