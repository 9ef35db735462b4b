/*
 * Implements GetOpenFileName and GetSaveFileName by turning the caller's OPENFILENAME into a
 * FileDialogRequest, running the dialog window, and writing the choice back into the record.
 * RunDialog checks the record's size and flags first. MakeRequest and ReadInitialFile then read
 * the inputs, and WriteChoice lays out the result through Layout and sets the offsets, filter
 * index, title and extension flag. Each error goes through Failure, which stores the code in a
 * per-thread variable that CommDlgExtendedError reads. RunDialog clears that variable at the start
 * of every call, so a cancel leaves it 0.
 */
#include "platform/win/FileDialogs.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/gdi/Utf8Text.h"
#include "platform/os/Files.h"
#include "platform/os/UserDirs.h"
#include "platform/win/FileDialogWindow.h"

namespace parch {

namespace file_dialogs {

// Per thread, so dialogs on different threads keep their own errors; Failure sets it and RunDialog
// resets it to 0 on entry.
thread_local DWORD lastFileDialogError = 0;

// Records the code for CommDlgExtendedError and returns FALSE, so a failing path can end with
// return Failure(...).
BOOL Failure(DWORD code) {
    lastFileDialogError = code;
    return 0;
}

// Any of these flags makes RunDialog fail with CDERR_INITIALIZATION before a dialog is built.
constexpr DWORD kUnavailableFlags = OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_ENABLETEMPLATEHANDLE;

// Where relative names start: the current folder, or home when that cannot be read.
std::string BaseFolder() {
    const std::string current = CurrentFolder();
    // A current folder that is empty or does not start with '/' counts as unreadable, so the home
    // folder is used instead.
    return !current.empty() && current.front() == '/' ? win::NormalPath(current) : win::NormalPath(HomeFolder());
}

// The folders to start in, most wanted first; the dialog shows the first it can read.
std::vector<std::string> StartFolders(const std::string& fromFile, const char* initialDir) {
    std::vector<std::string> folders;
    const std::string base = BaseFolder();
    if (!fromFile.empty()) folders.push_back(fromFile);
    // An empty lpstrInitialDir is treated like a null one and adds no entry.
    if (initialDir && *initialDir) folders.push_back(win::JoinPath(base, initialDir));
    folders.push_back(base);
    folders.push_back(win::NormalPath(HomeFolder()));
    // Root closes the list as the last choice.
    folders.push_back("/");
    return folders;
}

// What lpstrFile brings: a name for the box, a path whose folder is where to start, a folder
// to start in, or a pattern for the list.
void ReadInitialFile(const OPENFILENAME& ofn, win::FileDialogRequest& request) {
    // strnlen bounds the read by nMaxFile, so a buffer with no NUL inside it is taken as its first
    // nMaxFile bytes.
    std::string text(ofn.lpstrFile, strnlen(ofn.lpstrFile, ofn.nMaxFile));
    std::string fromFile;
    // Relative text is resolved against lpstrInitialDir when that is given, and lpstrInitialDir is
    // itself resolved against BaseFolder.
    const std::string base =
        ofn.lpstrInitialDir && *ofn.lpstrInitialDir ? win::JoinPath(BaseFolder(), ofn.lpstrInitialDir) : BaseFolder();
    // Only text holding '/' is treated as a path. For "docs/a.txt" where docs is a folder, the
    // start folder becomes base/docs and the box gets "a.txt". For a folder "docs/sub", the whole
    // path is the start folder and the box is left empty. When neither exists, the text stays
    // whole.
    if (text.find('/') != std::string::npos) {
        const std::string path = win::JoinPath(base, text);
        if (DirectoryExists(path)) {
            fromFile = path;
            text.clear();
        } else if (DirectoryExists(win::ParentFolder(path))) {
            fromFile = win::ParentFolder(path);
            text = win::LastPart(path);
        }
    }
    const std::string folder = fromFile.empty() ? base : fromFile;
    // Wildcard text becomes the list's pattern only when nothing exists under that exact name, so
    // an existing file named "*.txt" still lands in the box. Otherwise "*.txt" gives
    // initialPattern "*.txt" and an empty name.
    if (win::HasWildcards(text) && !PathExists(win::JoinPath(folder, text))) {
        request.initialPattern = text;
        text.clear();
    }
    request.fileName = text;
    request.folders = StartFolders(fromFile, ofn.lpstrInitialDir);
}

win::FileDialogRequest MakeRequest(const OPENFILENAME& ofn, bool save) {
    win::FileDialogRequest request;
    request.owner = ofn.hwndOwner;
    request.title = ofn.lpstrTitle ? ofn.lpstrTitle : (save ? "Save As" : "Open");
    request.filters = win::ParseFilterPairs(ofn.lpstrFilter);
    // nFilterIndex is one-based: 2 with three pairs gives filterIndex 1. A value of 0 or beyond
    // the pairs leaves the request's own default.
    if (ofn.nFilterIndex >= 1 && ofn.nFilterIndex <= request.filters.size()) request.filterIndex = ofn.nFilterIndex - 1;
    request.rules.save = save;
    request.rules.multiple = (ofn.Flags & OFN_ALLOWMULTISELECT) != 0;
    request.rules.fileMustExist = (ofn.Flags & OFN_FILEMUSTEXIST) != 0;
    // A file that must exist needs its folder too.
    request.rules.pathMustExist = (ofn.Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) != 0;
    if (ofn.lpstrDefExt) {
        std::string_view extension = ofn.lpstrDefExt;
        while (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
        request.rules.defaultExtension = std::string(extension);
    }
    request.overwritePrompt = save && (ofn.Flags & OFN_OVERWRITEPROMPT);
    request.showHidden = (ofn.Flags & OFN_FORCESHOWHIDDEN) != 0;
    ReadInitialFile(ofn, request);
    return request;
}

// The result in lpstrFile's layout, with the offsets of the (first) name and its extension.
struct ResultText {
    std::string bytes;
    std::size_t nameOffset = 0;
    std::size_t extensionOffset = 0;
};

// One name gives a full path; any other count gives the layout folder, NUL, each name and NUL,
// then a final NUL, with extensionOffset left at 0.
ResultText Layout(const win::FileDialogChoice& choice) {
    ResultText result;
    if (choice.names.size() == 1) {
        const std::string& name = choice.names.front();
        // The root is not doubled: folder "/" and name "a.txt" give "/a.txt".
        const std::string path = choice.folder == "/" ? "/" + name : choice.folder + "/" + name;
        // Example: "/home/u" and "a.txt" give "/home/u/a.txt" (13 bytes), nameOffset 13 - 5 = 8,
        // dot 1, extensionOffset 8 + 1 + 1 = 10, pointing at "txt".
        result.nameOffset = path.size() - name.size();
        const std::size_t dot = name.rfind('.');
        if (dot == std::string::npos)
            result.extensionOffset = path.size();  // the terminating NUL
        else if (dot + 1 < name.size())
            result.extensionOffset = result.nameOffset + dot + 1;
        result.bytes = path;
        result.bytes += '\0';
        return result;
    }
    result.bytes = choice.folder;
    result.bytes += '\0';
    result.nameOffset = result.bytes.size();
    for (const std::string& name : choice.names) {
        result.bytes += name;
        result.bytes += '\0';
    }
    result.bytes += '\0';
    return result;
}

// True when a default is set and the text after the name's last dot differs from it, ignoring
// ASCII case. A name without a dot has an empty extension and so differs: "A.TXT" against "txt" is
// false, and "a.tar.gz" against "tar" is true.
bool ExtensionDiffers(const std::string& name, const std::string& defaultExtension) {
    if (defaultExtension.empty()) return false;
    const std::size_t dot = name.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    if (extension.size() != defaultExtension.size()) return true;
    for (std::size_t i = 0; i < extension.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(extension[i]) != lower(defaultExtension[i])) return true;
    }
    return false;
}

BOOL WriteChoice(OPENFILENAME& ofn, const win::FileDialogRequest& request, const win::FileDialogChoice& choice) {
    const ResultText result = Layout(choice);
    // The size counts every NUL, including the final one of a multi-select list.
    if (result.bytes.size() > ofn.nMaxFile) {
        // As Windows does: the size needed, in characters, in the buffer's first two bytes.
        if (ofn.nMaxFile >= 2) {
            // Clamped to 0xFFFF to fit the WORD, then stored low byte first.
            const auto needed = static_cast<WORD>(std::min<std::size_t>(result.bytes.size(), 0xFFFF));
            ofn.lpstrFile[0] = static_cast<char>(needed & 0xFF);
            ofn.lpstrFile[1] = static_cast<char>(needed >> 8);
        }
        return Failure(FNERR_BUFFERTOOSMALL);
    }
    // The offsets are WORDs: a path they cannot point into is not handed out cut.
    if (result.nameOffset > 0xFFFF || result.extensionOffset > 0xFFFF) return Failure(FNERR_INVALIDFILENAME);
    std::memcpy(ofn.lpstrFile, result.bytes.data(), result.bytes.size());
    ofn.nFileOffset = static_cast<WORD>(result.nameOffset);
    ofn.nFileExtension = static_cast<WORD>(result.extensionOffset);
    // Written back one-based, and only when there are filters to index.
    if (!request.filters.empty()) ofn.nFilterIndex = static_cast<DWORD>(choice.filterIndex + 1);
    if (ofn.lpstrFileTitle && ofn.nMaxFileTitle > 0) {
        // Cut to nMaxFileTitle - 1 bytes at a character boundary, leaving room for the NUL without
        // splitting a UTF-8 sequence; with several names it is the first one.
        const std::string_view title = CutAtCharacterBoundary(choice.names.front(), ofn.nMaxFileTitle - 1);
        std::memcpy(ofn.lpstrFileTitle, title.data(), title.size());
        ofn.lpstrFileTitle[title.size()] = '\0';
    }
    // The flag is cleared as well as set, so a value left in Flags from an earlier call does not
    // survive.
    if (ExtensionDiffers(choice.names.front(), request.rules.defaultExtension))
        ofn.Flags |= OFN_EXTENSIONDIFFERENT;
    else
        ofn.Flags &= ~OFN_EXTENSIONDIFFERENT;
    return 1;
}

BOOL RunDialog(OPENFILENAME* ofn, bool save) {
    lastFileDialogError = 0;
    // Accepts the full record or the older size that ends before pvReserved.
    if (!ofn || (ofn->lStructSize != sizeof(OPENFILENAME) && ofn->lStructSize != OPENFILENAME_SIZE_VERSION_400))
        return Failure(CDERR_STRUCTSIZE);
    if ((ofn->Flags & kUnavailableFlags) || !ofn->lpstrFile || ofn->nMaxFile == 0) return Failure(CDERR_INITIALIZATION);
    const win::FileDialogRequest request = MakeRequest(*ofn, save);
    win::FileDialogChoice choice;
    switch (win::RunFileDialog(request, choice)) {
        case win::FileDialogEnd::Chosen: return WriteChoice(*ofn, request, choice);
        // A cancel returns FALSE with the error still 0.
        case win::FileDialogEnd::Cancelled: return 0;
        case win::FileDialogEnd::Failed: return Failure(CDERR_DIALOGFAILURE);
    }
    // Reached only for a FileDialogEnd value outside the three cases.
    return 0;
}

}  // namespace file_dialogs

BOOL GetOpenFileName(OPENFILENAME* ofn) {
    return file_dialogs::RunDialog(ofn, false);
}

BOOL GetSaveFileName(OPENFILENAME* ofn) {
    return file_dialogs::RunDialog(ofn, true);
}

DWORD CommDlgExtendedError() {
    return file_dialogs::lastFileDialogError;
}

}  // namespace parch
