#include "skin/controls/acShellCtrls.h"

#include <unicode/uchar.h>

#include "base/SysUtils.h"
#include "platform/gdi/Utf8Text.h"
#include "skin/controls/acShellCombo.h"

namespace parch {

namespace acshell {

// A letter as a name is compared without regard to case in the search by typing, in every
// script: the capital's case fold (so that dotless and dotted i, final and medial sigma meet).
char32_t CaseKey(char32_t c) {
    return static_cast<char32_t>(u_foldCase(u_toupper(static_cast<UChar32>(c)), U_FOLD_CASE_DEFAULT));
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    const std::u32string name = DecodeUtf8(text), typed = DecodeUtf8(prefix);
    if (name.size() < typed.size()) return false;
    for (std::size_t i = 0; i < typed.size(); ++i)
        if (CaseKey(name[i]) != CaseKey(typed[i])) return false;
    return true;
}

bool AcceptedByFileMask(std::string_view fileMask, std::string_view name) {
    while (!fileMask.empty()) {
        std::size_t end = fileMask.find(';');
        std::string_view word = fileMask.substr(0, end);
        if (!word.empty() && MaskMatches(name, word)) return true;
        if (end == std::string_view::npos) break;
        fileMask.remove_prefix(end + 1);
    }
    return false;
}

}  // namespace acshell

namespace acshell {

// Capitals of the letters a mask compares without regard to case: the ASCII letters and the
// Cyrillic ones (those of the Cyrillic code page among them).
char32_t FoldLetter(char32_t c) {
    if (c >= U'a' && c <= U'z') return c - U'a' + U'A';
    if (c >= 0x0430 && c <= 0x044F) return c - 0x20;  // а..я
    if (c >= 0x0450 && c <= 0x045F) return c - 0x50;  // ѐ..џ: ё, ђ, ѓ, є, ѕ, і, ї, ј, љ, њ, ћ, ќ, ў
    if (c == 0x0491) return 0x0490;                   // ґ
    return c;
}

bool SameLengthLetters(std::u32string_view name, std::u32string_view mask, char32_t anyChar) {
    if (name.size() != mask.size()) return false;
    for (std::size_t i = 0; i < mask.size(); ++i)
        if (mask[i] != anyChar && FoldLetter(mask[i]) != FoldLetter(name[i])) return false;
    return true;
}

}  // namespace acshell

// Compared character by character (not byte by byte), so "?" stands for one letter of any script.
bool MaskMatches(std::string_view nameText, std::string_view maskText, char anyCharByte, char anyRunByte) {
    const std::u32string nameCodes = DecodeUtf8(nameText), maskCodes = DecodeUtf8(maskText);
    const std::u32string_view name = nameCodes;
    const std::u32string_view mask = maskCodes;
    const auto anyChar = static_cast<char32_t>(static_cast<unsigned char>(anyCharByte));
    const auto anyRun = static_cast<char32_t>(static_cast<unsigned char>(anyRunByte));
    std::size_t firstRun = mask.find(anyRun);
    if (firstRun == std::u32string_view::npos) return !name.empty() && acshell::SameLengthLetters(name, mask, anyChar);
    std::u32string_view head = mask.substr(0, firstRun);
    if (name.size() < head.size() || !acshell::SameLengthLetters(name.substr(0, head.size()), head, anyChar))
        return false;
    std::u32string_view rest = name.substr(head.size());
    std::u32string_view pattern = mask.substr(firstRun);
    std::size_t lastRun = pattern.rfind(anyRun);
    std::u32string_view tail = pattern.substr(lastRun + 1);
    pattern = pattern.substr(0, lastRun + 1);
    // The segments between runs, each taken at its first place in what is left.
    while (!pattern.empty()) {
        std::size_t start = pattern.find_first_not_of(anyRun);
        if (start == std::u32string_view::npos) break;
        std::size_t end = pattern.find(anyRun, start);
        std::u32string_view segment = pattern.substr(start, end - start);
        pattern.remove_prefix(end);
        bool found = false;
        for (std::size_t at = 0; at + segment.size() <= rest.size(); ++at) {
            if (acshell::SameLengthLetters(rest.substr(at, segment.size()), segment, anyChar)) {
                rest.remove_prefix(at + segment.size());
                found = true;
                break;
            }
        }
        if (!found) return false;
    }
    return rest.size() >= tail.size() &&
           acshell::SameLengthLetters(rest.substr(rest.size() - tail.size()), tail, anyChar);
}

namespace {

// A listed item with its kind, read once for the sort.
struct SortedFolder {
    bool container = false;
    std::unique_ptr<TacShellFolder> folder;
};

// Below 0 when a goes first: a container before a non-container; between two of a kind, the
// order of the folder that holds them. Missing items compare equal.
int CompareFolderItems(IShellFolder* parent, const SortedFolder& a, const SortedFolder& b) {
    if (!a.folder || !b.folder) return 0;
    if (a.container != b.container) return a.container ? -1 : 1;
    const HRESULT order = parent->CompareIDs(0, a.folder->RelativeID(), b.folder->RelativeID());
    return SUCCEEDED(order) ? static_cast<std::int16_t>(order & 0xFFFF) : 0;
}

}  // namespace

std::vector<std::unique_ptr<TacShellFolder>> EnumerateShellFolder(TacShellFolder& root, const TacFolderFill& fill) {
    std::vector<std::unique_ptr<TacShellFolder>> folders;
    IShellFolder* shellFolder = root.ShellFolder().get();
    std::shared_ptr<IEnumIDList> items;
    if (!shellFolder || shellFolder->EnumObjects(ObjectTypesToEnumFlags(fill.objectTypes), items) != S_OK || !items)
        return folders;
    LPITEMIDLIST next = nullptr;
    while (items->Next(1, &next, nullptr) == S_OK) {
        TIdList id(next);
        auto folder =
            std::make_unique<TacShellFolder>(&root, BindShellFolder(shellFolder, id.get(), nullptr), id.get());
        bool accepted = fill.fileMask.empty() || folder->IsContainer({}, true) ||
                        acshell::AcceptedByFileMask(fill.fileMask, folder->ShownName(TacShowExtension::seShow));
        if (fill.onAddFolder) fill.onAddFolder(folder.get(), accepted);
        if (accepted) folders.push_back(std::move(folder));
    }
    if (fill.sortItems) {
        // Containers first; between two of a kind, the folder's own order.
        std::vector<SortedFolder> keyed;
        for (auto& folder : folders) {
            const bool container = folder->IsContainer({}, true);
            keyed.push_back(SortedFolder{container, std::move(folder)});
        }
        std::stable_sort(keyed.begin(), keyed.end(), [shellFolder](const SortedFolder& a, const SortedFolder& b) {
            return CompareFolderItems(shellFolder, a, b) < 0;
        });
        folders.clear();
        for (SortedFolder& sorted : keyed) folders.push_back(std::move(sorted.folder));
    }
    return folders;
}

int FindNamePrefix(const std::function<std::string(int index)>& nameAt, int count, std::string_view prefix, bool wrap,
                   int start) {
    if (count <= 0) return -1;
    if (start < 0 || start >= count) start = 0;
    for (int visited = 0, index = start; visited < count; ++visited, ++index) {
        if (index == count) {
            if (!wrap) return -1;
            index = 0;
        }
        if (acshell::StartsWithIgnoringCase(nameAt(index), prefix)) return index;
    }
    return -1;
}

void TacShellComboItems::BuildRoot(TacRoot& root, const TacRoot& previousRoot, TacShellObjectTypes objectTypes,
                                   const TacErrorReporter& reportError) {
    items_.clear();
    itemIndex_ = -1;
    rootFolder_.reset();
    rootFolder_ = ChangeRootFolder(nullptr, previousRoot, root, reportError);
    root_ = root;
    previousRoot_ = previousRoot;
    objectTypes_ = objectTypes;
    InsertItem(0, std::make_unique<TacShellFolder>(nullptr, rootFolder_->ShellFolder(), rootFolder_->AbsoluteID()));
    if (rootItemsAdder_)
        rootItemsAdder_();
    else
        AddRootItems();
    itemIndex_ = 0;
}

void TacShellComboItems::AddRootItems() {
    if (items_.empty()) return;
    AddChildItems(0, *items_[0].folder);
    if (root_ != "rfDesktop") return;
    LPITEMIDLIST drives = nullptr;
    if (SUCCEEDED(SHGetSpecialFolderLocation(CSIDL_DRIVES, &drives))) {
        TIdList owned(drives);
        int computer = IndexOfIdList(drives);
        if (computer >= 0) AddChildItems(computer, *items_[static_cast<std::size_t>(computer)].folder);
    }
}

void TacShellComboItems::SelectIdList(LPCITEMIDLIST absoluteId) {
    if (!absoluteId) return;
    TacRoot root = root_;
    BuildRoot(root, previousRoot_, objectTypes_, nullptr);
    std::vector<TIdList> chain = IdListPrefixes(absoluteId);
    chain.push_back(CopyIdList(absoluteId));
    // The longest prefix (or the ID itself) that is listed already.
    int listed = -1;
    std::size_t from = chain.size();
    while (from > 0 && listed < 0) listed = IndexOfIdList(chain[--from].get());
    if (listed < 0) return;
    for (std::size_t next = from + 1; next < chain.size(); ++next) {
        TacShellFolder& parent = *items_[static_cast<std::size_t>(listed)].folder;
        TIdList relative = LastIdItemCopy(chain[next].get());
        auto folder = std::make_unique<TacShellFolder>(
            &parent, BindShellFolder(parent.ShellFolder().get(), relative.get(), nullptr), relative.get());
        InsertItem(++listed, std::move(folder));
    }
    itemIndex_ = listed;
}

int TacShellComboItems::IndexOfIdList(LPCITEMIDLIST absoluteId) const {
    for (int index = static_cast<int>(items_.size()) - 1; index >= 0; --index)
        if (SameIdLists(items_[static_cast<std::size_t>(index)].folder->AbsoluteID(), absoluteId)) return index;
    return -1;
}

void TacShellComboItems::AddChildItems(int index, TacShellFolder& folder) {
    if (index < 0 || index >= static_cast<int>(items_.size())) return;
    // An item that is no folder stands on the desktop's interface: it would list the desktop.
    // The desktop itself (the empty ID) always lists.
    if (IdItemCount(folder.AbsoluteID()) > 0 && !folder.IsContainer({}, true)) return;
    IShellFolder* shellFolder = folder.ShellFolder().get();
    std::shared_ptr<IEnumIDList> enumerator;
    if (!shellFolder || shellFolder->EnumObjects(ObjectTypesToEnumFlags(objectTypes_), enumerator) != S_OK ||
        !enumerator)
        return;
    std::vector<TIdList> ids;
    LPITEMIDLIST next = nullptr;
    while (enumerator->Next(1, &next, nullptr) == S_OK) ids.emplace_back(next);
    std::stable_sort(ids.begin(), ids.end(), [shellFolder](const TIdList& a, const TIdList& b) {
        HRESULT order = shellFolder->CompareIDs(0, a.get(), b.get());
        return SUCCEEDED(order) && static_cast<std::int16_t>(order & 0xFFFF) < 0;
    });
    for (const TIdList& id : ids)
        InsertItem(++index, std::make_unique<TacShellFolder>(&folder, BindShellFolder(shellFolder, id.get(), nullptr),
                                                             id.get()));
}

void TacShellComboItems::Clear() {
    items_.clear();
    itemIndex_ = -1;
    rootFolder_.reset();
}

void TacShellComboItems::InsertItem(int index, std::unique_ptr<TacShellFolder> folder) {
    TacShellComboItem item;
    item.caption = folder->ShownName(TacShowExtension::seSystem);
    item.indent = folder->Level();
    item.folder = std::move(folder);
    items_.insert(items_.begin() + index, std::move(item));
}

}  // namespace parch
