#include "cli/ConversionWhileExtracting.h"

#include "base/SysUtils.h"
#include "platform/os/Files.h"

#include <chrono>
#include <cstdio>
#include <map>
#include <optional>

namespace parch {

namespace {

constexpr std::chrono::microseconds kBatchPause{1000};

// The index of an engine file "tmp-<index>.<kind>", its index written with three digits at
// least: such names sort by index. Nothing for another name.
std::optional<int> DumpIndex(std::string_view name) {
    constexpr std::string_view kRoot = "tmp-";
    if (!name.starts_with(kRoot)) return std::nullopt;
    const std::size_t dot = name.find('.', kRoot.size());
    if (dot == std::string_view::npos || dot + 1 == name.size()) return std::nullopt;
    const std::string_view digits = name.substr(kRoot.size(), dot - kRoot.size());
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    const int index = StrToInt(digits);
    char written[16];
    std::snprintf(written, sizeof written, "%03d", index);
    return digits == written ? std::optional(index) : std::nullopt;
}

}  // namespace

ConversionWhileExtracting::ConversionWhileExtracting(const RunParameters& params, const std::string& scratchFolder,
                                                     std::int32_t page)
    : converter_(params, scratchFolder, page), watch_(ClosedFileWatch::Start(scratchFolder)) {}

void ConversionWhileExtracting::Begin() {
    // Without a watch everything is converted after the engine's end.
    if (watch_ && !thread_.joinable() && !completing_) thread_ = std::thread([this] { ConvertAsClosed(); });
}

ConversionWhileExtracting::~ConversionWhileExtracting() {
    Stop();
    if (!kept_) converter_.RemoveSaved();
}

void ConversionWhileExtracting::Stop() {
    if (!thread_.joinable()) return;
    {
        const std::lock_guard lock(stopMutex_);
        stopping_ = true;
    }
    stopped_.notify_all();
    watch_->Wake();
    thread_.join();
}

bool ConversionWhileExtracting::PausedUntilStopped() {
    std::unique_lock lock(stopMutex_);
    return stopped_.wait_for(lock, kBatchPause, [this] { return stopping_.load(); });
}

bool ConversionWhileExtracting::Complete(const LinePrinter& printLine) {
    Stop();
    completing_ = true;
    for (const std::string& line : heldLines_) printLine(line);
    if (error_) std::rethrow_exception(error_);
    return converter_.ConvertRemaining(printLine);
}

void ConversionWhileExtracting::ConvertAsClosed() {
    try {
        ConvertInIndexOrder();
    } catch (...) {
        error_ = std::current_exception();
    }
}

void ConversionWhileExtracting::ConvertInIndexOrder() {
    const LinePrinter hold = [this](std::string_view line) { heldLines_.emplace_back(line); };
    std::map<int, std::string> closed;  // by index, not yet converted
    int next = 0;
    for (bool first = true; !stopping_; first = false) {
        // Files come every fraction of a millisecond: taking them in batches spares the
        // processor a wake-up for each.
        if (!first && PausedUntilStopped()) return;
        for (std::string& name : watch_->Wait()) {
            if (!MatchesMask(name, "tmp-*.*")) continue;  // not the engine's
            const std::optional<int> index = DumpIndex(name);
            // A name out of the engine's order: where it belongs is known only at the end.
            if (!index || *index < next || !closed.emplace(*index, std::move(name)).second) return;
        }
        for (auto file = closed.find(next); file != closed.end() && !stopping_; file = closed.find(next)) {
            if (FileExists(converter_.NextTarget(file->second))) return;
            converter_.Convert(file->second, hold);
            closed.erase(file);
            ++next;
        }
    }
}

}  // namespace parch
