/*
 * Runs the system's open and save dialogs for TOpenDialog and TSaveDialog and copies the user's
 * choice back into the component. DoExecute turns the component's fields into an OPENFILENAME
 * record, with option bits mapped through kOptionFlags and the filter rewritten by FilterPairs. It
 * shows the dialog inside a ModalScope and, on success, hands the returned buffer to ReadChoice,
 * which fills Files and FileName. Both dialogs share that one path; the save flag only picks which
 * system call runs.
 */
#include "framework/CommonDialogs.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/Application.h"
#include "framework/Forms.h"
#include "framework/Screen.h"
#include "platform/win/FileDialogs.h"

namespace parch {

namespace common_dialogs {

// Room for one path, and for the long lists a multi-select may give.
constexpr std::size_t kSingleFileBuffer = 4096;
constexpr std::size_t kMultipleFileBuffer = 1 << 20;

struct OptionFlag {
    TOpenOptions option;
    DWORD flag;
};
// Each entry pairs one component option with its system flag; options not listed here, such as
// ofExtensionDifferent, are never passed to the system.
constexpr OptionFlag kOptionFlags[] = {
    {ofReadOnly, OFN_READONLY},
    {ofOverwritePrompt, OFN_OVERWRITEPROMPT},
    {ofHideReadOnly, OFN_HIDEREADONLY},
    {ofNoChangeDir, OFN_NOCHANGEDIR},
    {ofShowHelp, OFN_SHOWHELP},
    {ofNoValidate, OFN_NOVALIDATE},
    {ofAllowMultiSelect, OFN_ALLOWMULTISELECT},
    {ofPathMustExist, OFN_PATHMUSTEXIST},
    {ofFileMustExist, OFN_FILEMUSTEXIST},
    {ofCreatePrompt, OFN_CREATEPROMPT},
    {ofShareAware, OFN_SHAREAWARE},
    {ofNoReadOnlyReturn, OFN_NOREADONLYRETURN},
    {ofNoTestFileCreate, OFN_NOTESTFILECREATE},
    {ofNoNetworkButton, OFN_NONETWORKBUTTON},
    {ofNoLongNames, OFN_NOLONGNAMES},
    {ofNoDereferenceLinks, OFN_NODEREFERENCELINKS},
    {ofEnableIncludeNotify, OFN_ENABLEINCLUDENOTIFY},
    {ofEnableSizing, OFN_ENABLESIZING},
    {ofDontAddToRecent, OFN_DONTADDTORECENT},
    {ofForceShowHidden, OFN_FORCESHOWHIDDEN},
};

// Example: ofHideReadOnly | ofEnableSizing gives OFN_EXPLORER | OFN_HIDEREADONLY |
// OFN_ENABLESIZING.
DWORD FlagsOf(TOpenOptions options) {
    DWORD flags = OFN_EXPLORER;  // the layout of the results read back below
    for (const OptionFlag& pair : kOptionFlags)
        if (options & pair.option) flags |= pair.flag;
    return flags;
}

// "a|b|c|d" as the system wants it: each part NUL-ended, and a final NUL.
std::string FilterPairs(const std::string& filter) {
    // An empty filter stays empty, so DoExecute passes no filter at all rather than an empty list.
    if (filter.empty()) return {};
    // Example: "Text|*.txt" becomes "Text", NUL, "*.txt", NUL, NUL.
    std::string pairs = filter;
    for (char& c : pairs)
        if (c == '|') c = '\0';
    pairs += '\0';
    pairs += '\0';
    return pairs;
}

// Tells the application a modal dialog runs, for as long as it does.
class ModalScope {
public:
    // Pairs ModalStarted with ModalFinished through the object's lifetime, so the end is reported
    // whenever the scope is left; copying is deleted so the pair cannot run twice.
    ModalScope() {
        if (Application) Application->ModalStarted();
    }
    ~ModalScope() {
        if (Application) Application->ModalFinished();
    }
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;
};

// Joins with "/" except after the root, so "/" and "a" give "/a" rather than "//a".
std::string InFolder(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

}  // namespace common_dialogs

using namespace common_dialogs;

TCommonDialog::TCommonDialog(TComponent* owner) : TComponent(owner) {}

bool TCommonDialog::Execute() {
    return Execute(DefaultParentWindow());
}

// The active form counts only when its window already exists; otherwise the application's window
// is used, or null when there is no Application.
HWND TCommonDialog::DefaultParentWindow() {
    if (Screen && Screen->ActiveForm() && Screen->ActiveForm()->HandleAllocated())
        return Screen->ActiveForm()->Handle();
    return Application ? Application->Handle() : nullptr;
}

TOpenDialog::TOpenDialog(TComponent* owner) : TCommonDialog(owner), files_(std::make_unique<TStringList>()) {}

TOpenDialog::~TOpenDialog() = default;

bool TOpenDialog::Execute(HWND parentWindow) {
    return DoExecute(parentWindow, false);
}

bool TOpenDialog::DoExecute(HWND parentWindow, bool save) {
    const std::size_t room = (options_ & ofAllowMultiSelect) ? kMultipleFileBuffer : kSingleFileBuffer;
    // The buffer is always at least one byte longer than the starting name, so the name fits with
    // its terminator. The zero fill supplies that terminator and the trailing empty entry that a
    // multi-select list ends with.
    std::vector<char> buffer(std::max(room, fileName_.size() + 1), '\0');
    std::memcpy(buffer.data(), fileName_.data(), fileName_.size());
    const std::string filter = FilterPairs(filter_);

    OPENFILENAME ofn;
    ofn.hwndOwner = parentWindow;
    ofn.lpstrFilter = filter.empty() ? nullptr : filter.c_str();
    // A zero or negative index is passed as 0.
    ofn.nFilterIndex = filterIndex_ > 0 ? static_cast<DWORD>(filterIndex_) : 0;
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = static_cast<DWORD>(buffer.size());
    ofn.lpstrInitialDir = initialDir_.empty() ? nullptr : initialDir_.c_str();
    ofn.lpstrTitle = title_.empty() ? nullptr : title_.c_str();
    ofn.lpstrDefExt = defaultExt_.empty() ? nullptr : defaultExt_.c_str();
    ofn.Flags = FlagsOf(options_);

    BOOL chosen = 0;
    {
        ModalScope modal;
        // The scope closes right after the call, so the application hears that the modal state
        // ended before any error below is thrown.
        chosen = save ? GetSaveFileName(&ofn) : GetOpenFileName(&ofn);
    }
    // Zero with no extended error means the user cancelled: the method returns false and leaves
    // Files and FileName as they were.
    if (!chosen) {
        const DWORD error = CommDlgExtendedError();
        if (error == FNERR_BUFFERTOOSMALL)
            throw ECommonDialogError("The names of the chosen files are too long to be taken over.");
        if (error != 0)
            throw ECommonDialogError("The file dialog could not be shown (error " + std::to_string(error) + ").");
        return false;
    }
    // The whole buffer is passed, not just the text up to its first NUL, because a multi-select
    // result keeps its names after embedded NULs.
    ReadChoice(std::string(buffer.data(), buffer.size()), ofn.nFileOffset);
    filterIndex_ = static_cast<int>(ofn.nFilterIndex);
    // ofExtensionDifferent is output only: it is set when the system reports the flag and cleared
    // otherwise.
    options_ =
        (ofn.Flags & OFN_EXTENSIONDIFFERENT) ? options_ | ofExtensionDifferent : options_ & ~ofExtensionDifferent;
    return true;
}

// One path, or (several files) the folder, NUL, the names, each NUL-ended, and a NUL.
void TOpenDialog::ReadChoice(const std::string& result, std::size_t nameOffset) {
    files_->Clear();
    const std::string first(result.c_str());
    // A NUL just before nameOffset marks the multi-file form. Example: "/docs", NUL, "a.txt", NUL,
    // "b.txt", NUL, NUL with offset 6 gives "/docs/a.txt" and "/docs/b.txt", and the loop stops at
    // the empty entry at 18.
    if (nameOffset > 0 && nameOffset < result.size() && result[nameOffset - 1] == '\0') {
        for (std::size_t at = nameOffset; at < result.size() && result[at] != '\0';) {
            const std::string name(result.c_str() + at);
            files_->Add(InFolder(first, name));
            at += name.size() + 1;
        }
    } else {
        files_->Add(first);
    }
    // With several files FileName becomes the first full path, not the folder.
    fileName_ = files_->Count() > 0 ? files_->Strings(0) : std::string();
}

TSaveDialog::TSaveDialog(TComponent* owner) : TOpenDialog(owner) {}

// Shares the whole of DoExecute with the open dialog; only the system call differs.
bool TSaveDialog::Execute(HWND parentWindow) {
    return DoExecute(parentWindow, true);
}

}  // namespace parch
