#pragma once
// What each worker of the desktop program sees of the main window: the state they share, and
// for each worker only the steps it calls. Except for Shared(), the steps run on the GUI thread.

#include "app/DesktopExtraction.h"
#include "app/DesktopPrompts.h"
#include "framework/Thread.h"

#include <atomic>
#include <memory>
#include <string>

namespace parch {

class ProcessCancel;

// What the program shares between the window and its workers. The flags are written by the
// worker that owns the busy period and read by the GUI thread.
struct DesktopShared {
    std::atomic<bool> IsExtracting{false};
    std::atomic<bool> IsReading{false};
    std::atomic<bool> IsRendering{false};
    std::string AppFolder;
    std::string VersionText;
    std::string WebsiteAddress;
    std::string WebDomain;
    std::string MailLink;
    std::string PreviewPath;
    std::string PreviewPassword;
    int PreviewPage = 1;
    bool PreviewLive = true;
    TThreadRef Rendering;
    TThreadRef WebCheck;
    TThreadRef Reading;
    TThreadRef Conversion;
    // Ends the running engine of the run when a Stop cannot wait for it.
    std::shared_ptr<ProcessCancel> EngineStop;
};

// The values of the list item a run is on.
struct ListItemValues {
    DocumentJob Job;
    bool Checked = false;
};

// The image index of a status picture: the even picture, plus one when a password is set.
int StatusPicture(int base, const std::string& password);
constexpr int kPictureWaiting = 0;
// The sub-items of a list item: pages, size, page range, password.
constexpr int kSubItemPages = 0;
constexpr int kSubItemRange = 2;
constexpr int kSubItemPassword = 3;
// Present only when the password opened the document as its owner's; beyond the columns.
constexpr int kSubItemOwnerPassword = 4;
inline constexpr const char* kOwnerPasswordMark = "owner";
constexpr int kPictureDone = 4;
// The run's gauge counts every pass in this many steps, so that a pass run page by page moves it
// as its pages are written.
constexpr int kProgressStepsPerPass = 100;
constexpr int kPictureFailed = 6;

// What every worker uses: the shared state and the prompts.
class WorkerWindow {
public:
    virtual DesktopShared& Shared() = 0;
    virtual DesktopPrompts& Prompts() = 0;

protected:
    ~WorkerWindow() = default;
};

// A worker that holds the busy state while it runs and shows its progress.
class BusyWorkerWindow : public virtual WorkerWindow {
public:
    virtual void EnterBusyState(bool reading, int gaugeMax) = 0;
    virtual void LeaveBusyState() = 0;
    virtual void SetProgress(int value) = 0;
    virtual void ShowStatusPath(const std::string& text) = 0;

protected:
    ~BusyWorkerWindow() = default;
};

// The reading worker: adds the documents it opened to the list.
class ReadingWindow : public virtual BusyWorkerWindow {
public:
    // ownerPassword: the password opened the document as its owner's.
    virtual void AddDocumentItem(const std::string& path, int pages, const std::string& sizeText,
                                 const std::string& password, bool ownerPassword) = 0;
    virtual void UpdateGridLines() = 0;

protected:
    ~ReadingWindow() = default;
};

// The extraction run: reads the list and the options, and marks each item's outcome.
class ConversionWindow : public virtual BusyWorkerWindow {
public:
    virtual ExtractionOptions ReadOptions() const = 0;
    virtual int ItemCount() const = 0;
    virtual ListItemValues ItemValues(int index) const = 0;
    // Sets the status picture; a success also clears the check.
    virtual void SetItemStatus(int index, int picture, bool succeeded) = 0;
    virtual void ShowCurrentItem(int index) = 0;
    virtual bool OpenFolderWhenDone() const = 0;
    virtual std::string OutputFolderText() const = 0;
    // Says in the status line that the run went through to its end.
    virtual void ShowRunDone() = 0;

protected:
    ~ConversionWindow() = default;
};

// The page render: its whole step runs in one call.
class PreviewWindow : public virtual WorkerWindow {
public:
    // Opens the path (when not empty), sets the pager's maximum and shows page PreviewPage, or
    // reports why it cannot.
    virtual void ShowPreviewPage(const std::string& path, const std::string& password) = 0;

protected:
    ~PreviewWindow() = default;
};

// The web check: offers the video tutorial when the server has one.
class WebCheckWindow : public virtual WorkerWindow {
public:
    virtual void ShowVideoTutorialItem() = 0;

protected:
    ~WebCheckWindow() = default;
};

}  // namespace parch
