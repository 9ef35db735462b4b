#pragma once
// The worker of an extraction run: every checked document of the list, its text pass and its
// image pass, with progress, status pictures and Stop. Every value of the window is read, and
// every change made, on the GUI thread.

#include "app/WorkerWindows.h"
#include "framework/Thread.h"

#include <memory>
#include <string>
#include <vector>

namespace parch {

class ProcessCancel;
class ScratchFolder;

class TConversionProcess : public TThread {
public:
    TConversionProcess(ConversionWindow& form, std::shared_ptr<ProcessCancel> cancel)
        : form_(form), cancel_(std::move(cancel)) {}

protected:
    void Execute() override;

private:
    void RunDocuments();
    void RunDocument(int index, int& passesDone, const ScratchFolder& scratch);
    // Runs on the GUI thread and waits; the changes held back by Later are made first.
    template <class F>
    void OnGui(F&& call) {
        Synchronize([this, &call] {
            MakeHeldBackChanges();
            call();
        });
    }
    // A change of the window the worker need not wait for: it is made, in order, at the start of
    // the next call onto the GUI thread. Each engine run follows such a call, so no change waits
    // for an engine. A round trip onto a busy GUI thread costs more than the change itself.
    void Later(TThreadMethod change) { heldBack_.push_back(std::move(change)); }
    void MakeHeldBackChanges();

    ConversionWindow& form_;
    const std::shared_ptr<ProcessCancel> cancel_;
    std::string errorText_;
    std::string warningText_;
    std::vector<TThreadMethod> heldBack_;  // touched by the GUI thread only while the worker waits
};

}  // namespace parch
