#pragma once
// What every benchmark here shares: one iteration runs our side and each peer once, on the same
// input, in an order that alternates from iteration to iteration (neither side always finds the
// caches the other left). Our time is the iteration's manual time; the ratios are medians of the
// repetitions' ratios with their range (counters "vs_<peer>", "vs_<peer>_lo", "vs_<peer>_hi",
// below 1 means we are faster), and the label says in words where we are slower or faster.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace parch::bench {

using Clock = std::chrono::steady_clock;

template <typename F>
double SecondsOf(F&& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Peer {
    Peer(std::string name, std::function<void()> run, std::function<void()> prepare = {})
        : Name(std::move(name)), Run(std::move(run)), Prepare(std::move(prepare)) {}

    std::string Name;  // a counter name: no blanks
    std::function<void()> Run;
    std::function<void()> Prepare;  // when set, runs untimed before every Run
};

// "ours is 1.8x slower than qpdf", "ours is 2.5x faster than qpdf", or on par within 3 %.
inline std::string Verdict(double ratio, const std::string& peer) {
    char text[96];
    if (ratio > 1.03)
        std::snprintf(text, sizeof text, "ours is %.2fx slower than %s", ratio, peer.c_str());
    else if (ratio < 1 / 1.03)
        std::snprintf(text, sizeof text, "ours is %.2fx faster than %s", 1 / ratio, peer.c_str());
    else
        std::snprintf(text, sizeof text, "ours is on par with %s (%.2fx)", peer.c_str(), ratio);
    return text;
}

// The value below which the fraction of the values lies, between the two nearest.
inline double Quantile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const double at = fraction * static_cast<double>(values.size() - 1);
    const auto below = static_cast<std::size_t>(at);
    const std::size_t above = std::min(below + 1, values.size() - 1);
    return values[below] + (at - static_cast<double>(below)) * (values[above] - values[below]);
}

inline double Median(const std::vector<double>& values) {
    return Quantile(values, 0.5);
}

// The seconds of one side, one entry per repetition.
struct SideTimes {
    std::string Name;  // a counter name: no blanks
    std::vector<double> Seconds;
};

// Sets the counters and the label from the times of each repetition. A repetition's ratio is
// our time over the peer's in that same repetition, so a slow spell of the shared machine
// weighs on both sides of it; the figure is the median ratio, with the range of the middle half
// of the ratios (the lowest and highest single ones on a shared machine say only how busy it
// was). Counters: ours_ms and <peer>_ms (medians), vs_<peer> (median ratio, below 1 means we
// are faster), vs_<peer>_lo and vs_<peer>_hi (first and third quartiles).
inline void ReportRatios(benchmark::State& state, const std::vector<double>& ours,
                         const std::vector<SideTimes>& peers) {
    if (ours.empty()) return;
    state.counters["ours_ms"] = 1000 * Median(ours);
    std::string label;
    for (const SideTimes& peer : peers) {
        if (peer.Seconds.size() != ours.size()) continue;
        std::vector<double> ratios;
        for (std::size_t i = 0; i < ours.size(); ++i)
            if (peer.Seconds[i] > 0) ratios.push_back(ours[i] / peer.Seconds[i]);
        if (ratios.empty()) continue;
        const double lowest = Quantile(ratios, 0.25), highest = Quantile(ratios, 0.75);
        const double median = Median(ratios);
        state.counters[peer.Name + "_ms"] = 1000 * Median(peer.Seconds);
        state.counters["vs_" + peer.Name] = median;
        state.counters["vs_" + peer.Name + "_lo"] = lowest;
        state.counters["vs_" + peer.Name + "_hi"] = highest;
        char range[80];
        std::snprintf(range, sizeof range, " (median of %zu runs, middle half %.2f-%.2fx)", ratios.size(), lowest,
                      highest);
        label += (label.empty() ? "" : "; ") + Verdict(median, peer.Name) + range;
    }
    state.SetLabel(label);
}

// A peer that times its own work (a process of its own that measures around the operation
// alone) and answers the seconds.
struct SelfTimedPeer {
    std::string Name;  // a counter name: no blanks
    std::function<double()> Seconds;
};

// Runs the iterations of a benchmark registered with UseManualTime(); an iteration is one
// repetition of every side. Every side runs once untimed first, so that no side's first timed
// run pays for cold memory. Ours and the peers run once per iteration in an order that
// alternates; a self-timed peer runs last in every iteration, so whichever side comes first
// follows the switch to it equally often. A side that throws ends the benchmark with its
// message.
inline void CompareWithPeers(benchmark::State& state, const std::function<void()>& ours, const std::vector<Peer>& peers,
                             const SelfTimedPeer* selfTimed = nullptr) {
    std::vector<double> oursTimes;
    std::vector<SideTimes> peerTimes;
    for (const Peer& peer : peers) peerTimes.push_back({peer.Name, {}});
    if (selfTimed) peerTimes.push_back({selfTimed->Name, {}});
    bool peersFirst = false;
    auto runPeers = [&](bool timed) {
        for (std::size_t i = 0; i < peers.size(); ++i) {
            if (peers[i].Prepare) peers[i].Prepare();
            const double seconds = SecondsOf(peers[i].Run);
            if (timed) peerTimes[i].Seconds.push_back(seconds);
        }
    };
    try {
        ours();
        runPeers(false);
        if (selfTimed) selfTimed->Seconds();
        for (auto _ : state) {
            if (peersFirst) runPeers(true);
            const double seconds = SecondsOf(ours);
            state.SetIterationTime(seconds);
            oursTimes.push_back(seconds);
            if (!peersFirst) runPeers(true);
            if (selfTimed) peerTimes.back().Seconds.push_back(selfTimed->Seconds());
            peersFirst = !peersFirst;
        }
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return;
    }
    ReportRatios(state, oursTimes, peerTimes);
}

// The main of a benchmark whose cases are registered at run time by registerAll.
inline int RunRegisteredBenchmarks(int argc, char** argv, void (*registerAll)()) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace parch::bench
