/*
 * Builds the shell model: it resolves a root name or path to an item-ID list, wraps namespace
 * items in TacShellFolder objects and reads their names, attributes and column texts. Every object
 * made without a parent hangs under one desktop object, created lazily and kept in a static slot.
 * A folder's absolute ID is its parent's absolute ID joined with its own relative ID. Questions
 * about an item go to its parent's folder interface with the relative ID. ChangeRootFolder
 * resolves a new root, falls back to the old one, and makes the replacement object before it
 * releases the previous one.
 */
#include "skin/controls/acShellCtrls.h"

#include "base/SysUtils.h"
#include "skin/controls/acShellNames.h"
#include "platform/os/Files.h"
#include "platform/os/ShellExecute.h"
#include "platform/win/ShellFileInfo.h"
#include "skin/engine/sControlServices.h"

namespace parch {

namespace acshell {

// Paired by index with kRootFolderCsidls and with the TacRootFolder enumeration; all three must
// keep the same order and length.
constexpr std::string_view kRootFolderNames[] = {"rfDesktop",        "rfMyComputer",       "rfNetwork",
                                                 "rfRecycleBin",     "rfAppData",          "rfCommonDesktopDirectory",
                                                 "rfCommonPrograms", "rfCommonStartMenu",  "rfCommonStartup",
                                                 "rfControlPanel",   "rfDesktopDirectory", "rfFavorites",
                                                 "rfFonts",          "rfInternet",         "rfPersonal",
                                                 "rfPrinters",       "rfPrintHood",        "rfPrograms",
                                                 "rfRecent",         "rfSendTo",           "rfStartMenu",
                                                 "rfStartup",        "rfTemplates"};

constexpr int kRootFolderCsidls[] = {0x00, 0x11, 0x12, 0x0A, 0x1A, 0x19, 0x17, 0x16, 0x18, 0x03, 0x10, 0x06,
                                     0x14, 0x01, 0x05, 0x04, 0x1B, 0x02, 0x08, 0x09, 0x0B, 0x07, 0x15};

// "%s"-style formatting of one text into a message.
std::string FormatMessageText(std::string_view pattern, std::string_view value) {
    std::string text(pattern);
    std::size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, value);
    return text;
}

// A resolved root: its absolute ID, or nothing.
TIdList ResolveRoot(TacRoot& root) {
    // A special-folder name goes to the shell by its number; anything else is treated as a path.
    int index = RootFolderIndex(root);
    if (index >= 0) {
        LPITEMIDLIST id = nullptr;
        if (FAILED(SHGetSpecialFolderLocation(kRootFolderCsidls[index], &id))) return nullptr;
        return TIdList(id);
    }
    if (root.empty()) return nullptr;
    // The caller's root is rewritten here, so it comes back with the trailing separator added.
    root = IncludeTrailingSlash(root);
    std::string path = ExpandFileName(root);
    ULONG eaten = static_cast<ULONG>(path.size());
    ULONG attributes = 0;
    LPITEMIDLIST id = nullptr;
    if (FAILED(ShellDesktop()->ParseDisplayName(path, &eaten, &id, &attributes))) return nullptr;
    return TIdList(id);
}

}  // namespace acshell

int RootFolderIndex(std::string_view name) {
    // Linear search; the position found is also the index into kRootFolderCsidls.
    for (std::size_t i = 0; i < std::size(acshell::kRootFolderNames); ++i)
        if (SameText(acshell::kRootFolderNames[i], name)) return static_cast<int>(i);
    return -1;
}

int RootFolderCsidl(TacRootFolder folder) {
    // folder must be a TacRootFolder enumerator; the array is indexed without a range check.
    return acshell::kRootFolderCsidls[static_cast<int>(folder)];
}

namespace acshell {
std::unique_ptr<TacShellFolder>& DesktopObjectSlot() {
    static std::unique_ptr<TacShellFolder> desktop;
    return desktop;
}
}  // namespace acshell

TacShellFolder* ShellDesktopObject() {
    auto& desktop = acshell::DesktopObjectSlot();
    if (!desktop) {
        TIdList id = DesktopIdList();
        // The desktop's ID is empty, so the constructor finds no items and leaves the desktop
        // object without a parent; this also keeps it from calling back into ShellDesktopObject.
        desktop = std::make_unique<TacShellFolder>(nullptr, ShellDesktop(), id.get());
    }
    return desktop.get();
}

TacShellFolder::TacShellFolder(TacShellFolder* parent, std::shared_ptr<IShellFolder> shellFolder,
                               LPCITEMIDLIST relativeId)
    : relativeId_(CopyIdList(relativeId)), parent_(parent), shellFolder_(std::move(shellFolder)) {
    if (parent) {
        absoluteId_ = JoinIdLists(parent->AbsoluteID(), relativeId);
    } else {
        TIdList desktopId = DesktopIdList();
        absoluteId_ = JoinIdLists(desktopId.get(), relativeId);
        // An item given no parent belongs to the desktop object, made now when none stands yet;
        // the desktop itself (no item of its own) has no parent.
        if (acshell::DesktopObjectSlot())
            parent_ = acshell::DesktopObjectSlot().get();
        else if (IdItemCount(relativeId) > 0)
            parent_ = ShellDesktopObject();
    }
    // Counts the ancestors of parent. A root made by CreateRootFolder, whose parent is the
    // parentless desktop object, gets level 0, and its children get level 1. An object given no
    // parent stays at level 0 even when attached to the desktop object.
    if (parent)
        for (TacShellFolder* above = parent->Parent(); above; above = above->Parent()) ++level_;
}

TacShellFolder::~TacShellFolder() = default;

std::shared_ptr<IShellFolder> TacShellFolder::ParentInterface() const {
    // A parent that is no container has no folder interface, so the desktop answers instead.
    if (parent_ && parent_->ShellFolder()) return parent_->ShellFolder();
    return ShellDesktop();
}

TacItemAttributes TacShellFolder::Attributes() const {
    return ItemAttributes(ParentInterface().get(), RelativeID());
}

TacItemAbilities TacShellFolder::Abilities() const {
    return ItemAbilities(ParentInterface().get(), RelativeID());
}

bool TacShellFolder::HasSubFolders() const {
    return ItemHasSubFolders(ParentInterface().get(), RelativeID());
}

bool TacShellFolder::IsContainer(std::string_view name, bool openZipFiles) const {
    // The extension is lowercased, so ".ZIP" matches as well as ".zip".
    if (!openZipFiles && !name.empty() && LowerCase(acshell::NameExtension(name)) == ".zip") return false;
    return ItemIsContainer(ParentInterface().get(), RelativeID());
}

std::string TacShellFolder::ParsingName() const {
    return ItemDisplayName(ShellDesktop().get(), AbsoluteID(), SHGDN_FORPARSING, TacShowExtension::seSystem);
}

std::string TacShellFolder::ShownName(TacShowExtension showExt) const {
    std::shared_ptr<IShellFolder> parent = ParentInterface();
    if (!parent) return "?";
    return ItemDisplayName(parent.get(), RelativeID(), SHGDN_INFOLDER, showExt);
}

int TacShellFolder::IconIndex(bool large) const {
    return ShellIconIndex(AbsoluteID(), large, false);
}

bool TacShellFolder::RenameTo(const std::string& newName) {
    if (!Abilities().Contains(TacItemAbility::caRename)) return false;
    // The folder refuses names with "/" or NUL, "." and "..", and never replaces another item.
    LPITEMIDLIST renamed = nullptr;
    if (ParentInterface()->SetNameOf(RelativeID(), newName, SHGDN_NORMAL, &renamed) != S_OK || !renamed) {
        // The shell may hand back a list even on failure; it is freed before raising.
        FreeIdList(renamed);
        throw Exception(acshell::FormatMessageText("Rename to %s failed", newName));
    }
    relativeId_.reset(renamed);
    // With no parent, the new relative ID alone becomes the absolute ID.
    absoluteId_ = parent_ ? JoinIdLists(parent_->AbsoluteID(), renamed) : CopyIdList(renamed);
    // Cached texts describe the old name; they are read again on the next LoadColumnDetails.
    columnTexts_.clear();
    columnsLoaded_ = false;
    return true;
}

void TacShellFolder::OpenWithShell() const {
    std::string path;
    // An item with no file-system path is not opened, and no error is given.
    if (!SHGetPathFromIDList(AbsoluteID(), path)) return;
    SHELLEXECUTEINFO info;
    info.lpFile = path;
    // The opener works in the item's folder; this process's own current folder stays as it is.
    info.lpDirectory = ExtractFilePath(path);
    ShellExecuteEx(info);
}

void TacShellFolder::RunVerb(std::string_view verb) const {
    std::shared_ptr<IContextMenu> menu;
    LPCITEMIDLIST items[] = {RelativeID()};
    if (FAILED(CreateShellContextMenu(ParentInterface(), 1, items, menu)) || !menu) return;
    // lpVerb points into verbText, which must outlive InvokeCommand.
    std::string verbText(verb);
    CMINVOKECOMMANDINFO info;
    info.fMask = CMIC_MASK_ASYNCOK;
    info.lpVerb = verbText.c_str();
    info.nShow = SW_SHOWNORMAL;
    menu->InvokeCommand(&info);
}

void TacShellFolder::ReadFindData(WIN32_FIND_DATA& data) const {
    data = WIN32_FIND_DATA{};
    DWORD error = 0;
    // A failure that reports no code is raised as ERROR_FILE_NOT_FOUND.
    if (!parch::ReadFindData(ParsingName(), data, &error)) RaiseDetailsError(error ? error : ERROR_FILE_NOT_FOUND);
}

void TacShellFolder::RaiseDetailsError(DWORD code) const {
    char text[64];
    // The code appears in hexadecimal after "$": code 2 gives "$2".
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(code));
    throw Exception("Unable to retrieve folder details for \"" + ShownName(TacShowExtension::seSystem) +
                    "\". Error code $" + text);
}

bool TacShellFolder::ChooseDetailsIntf() {
    if (!detailsChosen_ && shellFolder_) {
        // Marked before binding, so a failed binding is not retried on later calls. IShellDetails
        // is tried first; a folder-2 interface is bound only when it is absent.
        detailsChosen_ = true;
        details_ = BindShellDetails(shellFolder_.get(), AbsoluteID(), ownerWindow_);
        if (!details_) {
            folder2_ = BindShellFolder2(shellFolder_.get(), AbsoluteID(), ownerWindow_);
            // The object's own folder serves when it is a folder-2 object.
            if (!folder2_) folder2_ = std::dynamic_pointer_cast<IShellFolder2>(shellFolder_);
        }
    }
    return folder2_ || details_;
}

std::shared_ptr<IShellFolder2> TacShellFolder::GetShellFolder2Intf() {
    ChooseDetailsIntf();
    return folder2_;
}

std::shared_ptr<IShellDetails> TacShellFolder::GetShellDetailsIntf() {
    ChooseDetailsIntf();
    return details_;
}

void TacShellFolder::LoadColumnDetails(TacShellFolder* rootFolder, HWND ownerWindow, int columnCount) {
    // Cached texts serve while enough columns are loaded: with 3 loaded, a call for 2 reuses them
    // and a call for 5 reads them all again.
    if (columnsLoaded_ && static_cast<int>(columnTexts_.size()) >= columnCount) return;
    columnTexts_.clear();
    ownerWindow_ = ownerWindow;
    std::shared_ptr<IShellFolder2> folder2 = rootFolder ? rootFolder->GetShellFolder2Intf() : nullptr;
    std::shared_ptr<IShellDetails> details = rootFolder && !folder2 ? rootFolder->GetShellDetailsIntf() : nullptr;
    if (folder2 || details) {
        for (int column = 1; column <= columnCount; ++column) {
            SHELLDETAILS answer;
            // Asked of rootFolder, the folder holding this item, with column numbers starting at
            // 1.
            HRESULT result = folder2 ? folder2->GetDetailsOf(RelativeID(), column, &answer)
                                     : details->GetDetailsOf(RelativeID(), column, &answer);
            // A failed column keeps its position with an empty text.
            columnTexts_.push_back(SUCCEEDED(result) ? StrRetText(RelativeID(), answer.str) : std::string{});
        }
    } else if (rootFolder && rootFolder->Attributes().Contains(TacItemAttribute::iaFileSystem)) {
        WIN32_FIND_DATA data;
        // Raises on failure, leaving columnsLoaded_ unset.
        ReadFindData(data);
        for (int column = 1; column <= columnCount; ++column) columnTexts_.push_back(FindDataColumnText(data, column));
    }
    // With no interfaces and outside the file system, the item is marked loaded with no texts, so
    // every ColumnText is empty.
    columnsLoaded_ = true;
}

std::string TacShellFolder::ColumnText(int column) const {
    if (!columnsLoaded_)
        throw Exception(
            acshell::FormatMessageText("%s: Missing call to LoadColumnDetails", ShownName(TacShowExtension::seSystem)));
    if (column < 1 || column > static_cast<int>(columnTexts_.size())) return {};
    return columnTexts_[column - 1];
}

std::unique_ptr<TacShellFolder> CreateRootFolder(LPCITEMIDLIST absoluteId) {
    std::shared_ptr<IShellFolder> folder = BindShellFolder(ShellDesktop().get(), absoluteId, nullptr);
    if (!folder) folder = ShellDesktop();
    // The desktop object's absolute ID is empty, so the given absolute ID becomes both the
    // relative and the absolute ID of the new object.
    return std::make_unique<TacShellFolder>(ShellDesktopObject(), std::move(folder), absoluteId);
}

void ShowShellError(const std::string& message) {
    ShowErrorMessage(message);
}

std::unique_ptr<TacShellFolder> ChangeRootFolder(std::unique_ptr<TacShellFolder> oldRootObject, const TacRoot& oldRoot,
                                                 TacRoot& newRoot, const TacErrorReporter& reportError) {
    TIdList id = acshell::ResolveRoot(newRoot);
    if (!id) {
        // Built before newRoot is reset, so the message names the root that failed.
        std::string message = acshell::FormatMessageText("Error Setting Path : %s", newRoot);
        newRoot = oldRoot;
        id = acshell::ResolveRoot(newRoot);
        // When the old root fails as well, nothing is reported and the text is raised instead.
        if (!id) throw Exception(message);
        if (reportError) reportError(message);
    }
    std::unique_ptr<TacShellFolder> root = CreateRootFolder(id.get());
    // The new object already exists when the old one is freed.
    oldRootObject.reset();
    return root;
}

}  // namespace parch
