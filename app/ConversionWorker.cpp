#include "app/ConversionWorker.h"

#include "app/DesktopExtraction.h"
#include "base/SysUtils.h"
#include "cli/EngineSession.h"
#include "cli/ScratchFolder.h"
#include "platform/os/ShellExecute.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace parch {

void TConversionProcess::Execute() {
    DesktopShared& shared = form_.Shared();
    shared.IsExtracting = true;
    try {
        int checked = 0;
        OnGui([this, &checked] {
            for (int i = 0; i < form_.ItemCount(); ++i)
                if (form_.ItemValues(i).Checked) ++checked;
            form_.EnterBusyState(false, 2 * checked * kProgressStepsPerPass);
        });
        bool raised = false;
        try {
            RunDocuments();
        } catch (const EThreadShutdown&) {
            throw;
        } catch (const std::exception& error) {
            Terminate();
            errorText_ = error.what();
            raised = true;
        }
        shared.IsExtracting = false;
        // An error that ended the run is shown over the window as the run left it.
        OnGui([this, raised] {
            form_.LeaveBusyState();
            if (raised) form_.Prompts().Message(errorText_, mtError, {mbOK});
        });
        if (!Terminated() && errorText_.empty()) {
            OnGui([this] {
                form_.ShowRunDone();
                const std::string folder = Trim(form_.OutputFolderText());
                if (!folder.empty() && form_.OpenFolderWhenDone()) ShellExecute("open", folder);
            });
        }
    } catch (const EThreadShutdown&) {}
    shared.IsExtracting = false;
}

void TConversionProcess::RunDocuments() {
    const std::string programFolder = form_.Shared().AppFolder;
    // The engines stay while this run may start them; another run's engines and scratch
    // files are never touched.
    EngineSession engines(programFolder);
    engines.Prepare({"textract"});
    engines.Prepare({"iextract"});
    const ScratchFolder scratch(programFolder);
    int passesDone = 0;
    int count = 0;
    OnGui([this, &count] { count = form_.ItemCount(); });
    for (int index = 0; index < count && !Terminated(); ++index) RunDocument(index, passesDone, scratch);
    engines.Finish();
}

void TConversionProcess::RunDocument(int index, int& passesDone, const ScratchFolder& scratch) {
    ListItemValues item;
    const std::string programFolder = form_.Shared().AppFolder;
    // A pass that succeeds unchecks the document; one that fails shows the failed picture at
    // once and keeps the check. A failure wins the picture over a success of the other pass, and
    // a document the stop cut short (a pass or pages left out) gets no verdict at all: it keeps
    // its check, and its picture unless a pass failed.
    bool anySucceeded = false;
    bool anyFailed = false;
    bool cutShort = false;
    const auto showFailed = [this, index, &item] {
        OnGui([this, index, &item] {
            form_.SetItemStatus(index, StatusPicture(kPictureFailed, item.Job.Password), false);
        });
    };
    for (const bool textPass : {true, false}) {
        // One call: the progress, the options as the pass reads them and, when it runs, its line
        // in the status bar; for the text pass also the item itself, which nothing in between
        // would have waited for.
        std::optional<RunParameters> params;
        bool wanted = false;
        bool stopOnError = false;
        const auto startPass = [this, textPass, index, &passesDone, &item, &params, &wanted, &stopOnError] {
            if (textPass) {
                item = form_.ItemValues(index);
                if (!item.Checked) return;
                form_.ShowCurrentItem(index);
            }
            const ExtractionOptions options = form_.ReadOptions();
            wanted = textPass ? options.TextEnabled : options.ImagesEnabled;
            // A pass run page by page moves the gauge as its pages are written; any other
            // counts as it starts.
            form_.SetProgress((++passesDone - (wanted && options.SeparatePages ? 1 : 0)) * kProgressStepsPerPass);
            // A stop asked for meanwhile leaves this pass out.
            if (!wanted || Terminated()) return;
            params = DesktopRunParameters(options, item.Job, textPass);
            stopOnError = options.StopOnError;
            // A pass run page by page names each page as it starts.
            if (!options.SeparatePages) form_.ShowStatusPath(item.Job.Path);
        };
        OnGui(startPass);
        if (!item.Checked) return;
        if (wanted && !params) {
            cutShort = true;
            break;
        }
        if (!params) continue;
        const int passStart = (passesDone - 1) * kProgressStepsPerPass;
        PageProgress pages;
        pages.Starts = [this, &item](std::int32_t page) {
            Queue([this, text = item.Job.Path + " - Page " + IntToStr(page)] { form_.ShowStatusPath(text); });
        };
        pages.Done = [this, passStart](int done, int total) {
            const int progress = passStart + done * kProgressStepsPerPass / std::max(total, 1);
            Queue([this, progress] { form_.SetProgress(progress); });
        };
        pages.StopAsked = [this] { return Terminated(); };
        const PassOutcome outcome = RunExtractionPass(*params, programFolder, scratch, *cancel_, pages);
        // An engine that succeeded but printed something: shown where a failure's output shows,
        // as a warning; the pass stands and the run goes on.
        if (stopOnError && !outcome.Warnings.empty()) {
            warningText_ = item.Job.Path + "\r\n\r\n" + outcome.Warnings;
            OnGui([this] { form_.Prompts().Message(warningText_, mtWarning, {mbOK}); });
        }
        if (outcome.Succeeded) {
            anySucceeded = true;
            continue;
        }
        // Pages the stop left out, each page run so far complete: no verdict on the pass, though
        // a page that failed before the stop still shows.
        if (outcome.Stopped && !cancel_->Cancelled()) {
            if (!outcome.Output.empty() && !std::exchange(anyFailed, true)) showFailed();
            cutShort = true;
            break;
        }
        // A failure shows at once.
        if (!std::exchange(anyFailed, true)) showFailed();
        // A stop the user asked for is no failure of the engine.
        if (stopOnError && !outcome.Stopped) {
            errorText_ = item.Job.Path + "\r\n\r\n" + outcome.Output;
            OnGui([this] { form_.Prompts().Message(errorText_, mtError, {mbOK}); });
            Terminate();
            // A text pass that succeeded before still unchecks the document below.
            break;
        }
    }
    if (cutShort || !anySucceeded) return;
    const int picture = StatusPicture(anyFailed ? kPictureFailed : kPictureDone, item.Job.Password);
    Later([this, index, picture] { form_.SetItemStatus(index, picture, true); });
}

void TConversionProcess::MakeHeldBackChanges() {
    const std::vector<TThreadMethod> changes = std::move(heldBack_);
    heldBack_.clear();
    for (const TThreadMethod& change : changes) change();
}

}  // namespace parch
