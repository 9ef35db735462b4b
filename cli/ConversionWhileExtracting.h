#pragma once
// Converts the image engine's scratch files while the engine goes on writing the next ones.
// The engine writes "tmp-000.<kind>", "tmp-001.<kind>", ... one after another; a file is taken
// once the engine has closed it, in that order. The run shows what converting after the
// engine's end shows: the conversion's lines wait for the engine's verdict, and a failed or
// interrupted run removes the images saved meanwhile. A file whose output name is taken already
// is left for after the verdict (saving it would replace that file), with everything after it.

#include "cli/ImageConversion.h"
#include "platform/os/ClosedFileWatch.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace parch {

class ConversionWhileExtracting {
public:
    // Before the engine starts: watches the scratch folder.
    ConversionWhileExtracting(const RunParameters& params, const std::string& scratchFolder, std::int32_t page);
    // Without Keep() (the engine failed, a conversion failed, the run was interrupted), the
    // images saved, meanwhile or by Complete(), are removed; without Complete() the conversion's
    // lines are dropped too.
    ~ConversionWhileExtracting();
    ConversionWhileExtracting(const ConversionWhileExtracting&) = delete;
    ConversionWhileExtracting& operator=(const ConversionWhileExtracting&) = delete;

    // Once the engine has started: converts on a thread of its own from here on (started
    // earlier, the thread would take the processor from the engine's start).
    void Begin();
    // The engine ended well: prints the conversion's lines so far and converts what is left.
    // False when an image could not be read or saved; raises what converting raised.
    bool Complete(const LinePrinter& printLine);
    // The pass succeeded and the run goes on: its images stay.
    void Keep() { kept_ = true; }
    // The images saved so far.
    const std::vector<std::string>& Saved() const { return converter_.Saved(); }

private:
    void ConvertAsClosed();
    void ConvertInIndexOrder();
    void Stop();
    // Waits a moment for more files; true when stopped meanwhile.
    bool PausedUntilStopped();

    ExtractedImageConverter converter_;
    std::unique_ptr<ClosedFileWatch> watch_;
    std::atomic<bool> stopping_{false};
    std::mutex stopMutex_;
    std::condition_variable stopped_;
    // Owned by the thread until it is joined.
    std::vector<std::string> heldLines_;
    std::exception_ptr error_;
    bool completing_ = false;
    bool kept_ = false;
    std::thread thread_;
};

}  // namespace parch
