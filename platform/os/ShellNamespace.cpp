/*
 * Presents the file system as a shell namespace whose item lists are byte strings (kind, flags,
 * UTF-8 name, NUL): a Desktop holds virtual places and Computer, Computer holds mount points as
 * drives, and those lead down to files and folders. ResolvePath turns a list into a path by
 * letting virtual and drive items restart it and file-system items extend it. Each Folder keeps a
 * clone of its own absolute list, so BindToObject can build its child folders' lists and
 * AttributesOf can make temporary inner folders. The free functions at the end are the entry
 * points, giving the desktop folder, special-folder lists and paths, and list-to-path conversion.
 */
#include "platform/os/ShellNamespace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "platform/os/FileTypes.h"
#include "platform/os/Files.h"
#include "platform/os/UserDirs.h"

namespace parch {

namespace shellns {

// Item bytes: kind, flags, UTF-8 name, NUL.
constexpr char kVirtual = 'V';     // a desktop child: "home", "desktop", "documents", "computer"
// Its name is a whole absolute path, such as "/" or a mount point, so it restarts the path in
// ResolvePath.
constexpr char kDrive = 'D';       // a file-system root under Computer: its absolute path
constexpr char kFileSystem = 'F';  // a folder or file: its name within the parent
// The only flag bit, set when the item was a folder at the time it was encoded; CompareIDs sorts
// folders first by it.
constexpr BYTE kFlagFolder = 0x1;

// Reported as Computer's parsing name and accepted by the desktop's ParseDisplayName in its place.
constexpr std::string_view kComputerParsingName = "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}";
// A cap of 4 MiB on the mount table read; an unreadable table leaves Computer with "/" alone.
constexpr std::size_t kMaxMountinfo = 4u << 20;
// Attributes of the Desktop, of Computer and of the Computer item.
constexpr SFGAOF kVirtualFolderAttributes =
    SFGAO_FOLDER | SFGAO_FILESYSANCESTOR | SFGAO_STORAGEANCESTOR | SFGAO_HASSUBFOLDER;

// The mount table Computer lists; PARCH_MOUNTINFO names another file in the same format (a
// fixed table for tests).
std::string MountTablePath() {
    const char* path = std::getenv("PARCH_MOUNTINFO");
    return path && *path ? path : "/proc/self/mountinfo";
}

struct Item {
    char kind = 0;
    BYTE flags = 0;
    std::string name;
    bool IsFolder() const { return flags & kFlagFolder; }
};

// An item needs at least its kind, its flags and the closing NUL (3 bytes), and only the three
// known kinds are accepted. Example: bytes 'F', 0x1, "docs", NUL decode to a file-system folder
// named "docs".
std::optional<Item> DecodeItem(LPCITEMIDLIST list) {
    std::string_view bytes = ILFirstItemBytes(list);
    if (bytes.size() < 3 || bytes.back() != '\0') return std::nullopt;
    Item item{bytes[0], static_cast<BYTE>(bytes[1]), std::string(bytes.substr(2, bytes.size() - 3))};
    if (item.kind != kVirtual && item.kind != kDrive && item.kind != kFileSystem) return std::nullopt;
    return item;
}

// The same layout as ItemBytes, turned into a one-item list that the caller owns and frees.
LPITEMIDLIST EncodeItem(char kind, BYTE flags, std::string_view name) {
    std::string bytes;
    bytes += kind;
    bytes += static_cast<char>(flags);
    bytes += name;
    bytes += '\0';
    return ILFromItemBytes(bytes);
}

// A list with no items, made by building one from empty item bytes and removing that item again.
LPITEMIDLIST EmptyList() {
    LPITEMIDLIST list = ILFromItemBytes({});
    ILRemoveLastID(list);
    return list;
}

// Frees its list on scope exit; Folder's constructor clones the list it is given, so the original
// may go.
struct ListOwner {
    LPITEMIDLIST list = nullptr;
    ~ListOwner() { ILFree(list); }
};

struct Status {
    bool exists = false;
    bool isLink = false;
    struct stat target {};
};

// exists comes from lstat, so a dangling link still exists; target is stat's view of what a link
// points to, used for the folder, size and permission checks.
Status StatusOf(const std::string& path) {
    Status status;
    struct stat own {};
    if (lstat(path.c_str(), &own) != 0) return status;
    status.exists = true;
    status.isLink = S_ISLNK(own.st_mode);
    status.target = own;
    if (status.isLink) stat(path.c_str(), &status.target);
    return status;
}

// Follows links, so a link to a folder counts; false when the path is missing.
bool IsFolderPath(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Example: "/" and "etc" give "/etc"; "/home/u" and "a" give "/home/u/a".
std::string JoinPath(const std::string& folder, std::string_view name) {
    return folder.empty() || folder.back() == '/' ? folder + std::string(name) : folder + "/" + std::string(name);
}

// "computer" and unknown tokens give "", as Computer has no path.
std::string VirtualFolderPath(std::string_view token) {
    if (token == "home") return HomeFolder();
    if (token == "desktop") return UserDirPath("DESKTOP");
    if (token == "documents") return UserDirPath("DOCUMENTS");
    return {};
}

std::string VirtualDisplayName(std::string_view token) {
    if (token == "home") return "Home";
    if (token == "desktop") return "Desktop";
    if (token == "documents") return "Documents";
    return "Computer";
}

// Desktop children sort in this fixed order; an unknown token ranks last, at 4.
int VirtualRank(std::string_view token) {
    static constexpr std::string_view kOrder[] = {"home", "desktop", "documents", "computer"};
    for (int i = 0; i < 4; ++i)
        if (kOrder[i] == token) return i;
    return 4;
}

// The path an item list leads to from the given start; "" for virtual places without one.
// valid is cleared when the list holds an item that cannot appear there.
std::string ResolvePath(std::string path, LPCITEMIDLIST list, bool& valid) {
    // Each virtual or drive item replaces the path built so far; each file-system item appends one
    // name to it.
    valid = true;
    for (auto* at = list; !ILIsEmpty(at); at = ILGetNext(at)) {
        auto item = DecodeItem(at);
        if (!item) {
            valid = false;
            return {};
        }
        switch (item->kind) {
            case kVirtual: path = VirtualFolderPath(item->name); break;
            case kDrive: path = item->name; break;
            default:
                // A file-system item needs a path before it (so none directly under Computer) and
                // must be one non-empty component.
                if (path.empty() || item->name.empty() || item->name.find('/') != std::string::npos) {
                    valid = false;
                    return {};
                }
                path = JoinPath(path, item->name);
        }
    }
    return path;
}

// Rounds up to whole kilobytes and groups digits by three: 1,500,000 bytes give (1,500,000 + 1023)
// / 1024 = 1465, shown as "1,465 KB"; 0 bytes give "0 KB", 1 byte "1 KB".
std::string FormatSize(std::uint64_t bytes) {
    std::uint64_t kb = (bytes + 1023) / 1024;
    std::string digits = std::to_string(kb);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return grouped + " KB";
}

// Local time as "YYYY-MM-DD HH:MM"; empty when the time cannot be converted.
std::string FormatTime(std::time_t time) {
    std::tm local{};
    if (!localtime_r(&time, &local)) return {};
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

// The order goes into the low 16 bits as a signed short: -1 becomes 0xFFFF, 1 becomes 1, 0 stays
// 0.
HRESULT CompareResult(int order) {
    return static_cast<HRESULT>(static_cast<std::uint16_t>(static_cast<std::int16_t>(order < 0   ? -1
                                                                                     : order > 0 ? 1
                                                                                                 : 0)));
}

// Case folds only ASCII letters; a shorter name that matches a longer one's start sorts first; an
// exact byte compare breaks ties, so "A" sorts before "a".
int CompareNames(std::string_view a, std::string_view b) {
    // Bytes compare unsigned, so that UTF-8 letters come after ASCII ones, not before them.
    auto lower = [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return (byte >= 'A' && byte <= 'Z') ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
    };
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return lower(a[i]) < lower(b[i]) ? -1 : 1;
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : a.compare(b) > 0 ? 1 : 0;
}

// Hands out one-item lists built from stored item bytes, in order; each returned list belongs to
// the caller.
class ItemEnumerator final : public IEnumIDList {
public:
    explicit ItemEnumerator(std::vector<std::string> items) : items_(std::move(items)) {}

    HRESULT Next(ULONG count, LPITEMIDLIST* items, ULONG* fetched) override {
        if (!items) return E_INVALIDARG;
        ULONG got = 0;
        while (got < count && position_ < items_.size()) {
            items[got] = ILFromItemBytes(items_[position_++]);
            // When a list cannot be built, the count stops there and S_FALSE reports the short
            // batch.
            if (!items[got]) break;
            ++got;
        }
        if (fetched) *fetched = got;
        return got == count ? S_OK : S_FALSE;
    }
    // Moving past the end stops at the end and returns S_FALSE.
    HRESULT Skip(ULONG count) override {
        position_ = std::min(items_.size(), position_ + count);
        return position_ < items_.size() ? S_OK : S_FALSE;
    }
    HRESULT Reset() override {
        position_ = 0;
        return S_OK;
    }

private:
    std::vector<std::string> items_;  // item bytes
    std::size_t position_ = 0;
};

std::string ItemBytes(char kind, BYTE flags, std::string_view name) {
    std::string bytes;
    bytes += kind;
    bytes += static_cast<char>(flags);
    bytes += name;
    bytes += '\0';
    return bytes;
}

enum class FolderKind { Desktop, Computer, FileSystem };

// One class for all three folder kinds; kind_ chooses how children are listed, bound, named and
// described.
class Folder final : public IShellFolder2, public IShellDetails {
public:
    Folder(FolderKind kind, std::string path, LPCITEMIDLIST absolute)
        : kind_(kind), path_(std::move(path)), absolute_(ILClone(absolute)) {}
    ~Folder() override { ILFree(absolute_); }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    HRESULT ParseDisplayName(std::string_view name, ULONG* eaten, LPITEMIDLIST* item, ULONG* attributes) override;
    HRESULT EnumObjects(SHCONTF flags, std::shared_ptr<IEnumIDList>& items) override;
    HRESULT BindToObject(LPCITEMIDLIST item, std::shared_ptr<IShellFolder>& folder) override;
    HRESULT CompareIDs(std::intptr_t column, LPCITEMIDLIST a, LPCITEMIDLIST b) override;
    HRESULT GetAttributesOf(UINT count, const LPCITEMIDLIST* items, SFGAOF* inOut) override;
    HRESULT GetDisplayNameOf(LPCITEMIDLIST item, SHGDNF flags, STRRET* name) override;
    HRESULT SetNameOf(LPCITEMIDLIST item, std::string_view newName, SHGDNF flags, LPITEMIDLIST* newItem) override;
    HRESULT GetDetailsOf(LPCITEMIDLIST item, UINT column, SHELLDETAILS* details) override;
    HRESULT GetDefaultColumnState(UINT column, SHCOLSTATEF* state) override;
    HRESULT ColumnClick(UINT) override { return S_FALSE; }

private:
    std::vector<std::string> ChildItems(SHCONTF flags) const;
    SFGAOF AttributesOf(LPCITEMIDLIST relative, SFGAOF asked) const;
    std::string ItemPath(LPCITEMIDLIST relative, bool& valid) const { return ResolvePath(path_, relative, valid); }

    // Fixed at construction: path_ is where file-system children are looked up, and absolute_ is
    // an owned clone freed in the destructor.
    FolderKind kind_;
    std::string path_;  // the folder's own path ("" for virtual folders)
    LPITEMIDLIST absolute_;
};

// Only the file-system kind honours non-folder and hidden flags; the Desktop and Computer list
// folders only, and nothing when folders are not asked for.
std::vector<std::string> Folder::ChildItems(SHCONTF flags) const {
    std::vector<std::string> items;
    bool folders = flags & SHCONTF_FOLDERS;
    if (kind_ == FolderKind::Desktop) {
        if (!folders) return items;
        std::string home = HomeFolder();
        items.push_back(ItemBytes(kVirtual, kFlagFolder, "home"));
        // Desktop and Documents are left out when they are the home folder itself or not an
        // existing folder; Home and Computer are always listed.
        for (const char* token : {"desktop", "documents"}) {
            std::string path = VirtualFolderPath(token);
            if (path != home && IsFolderPath(path)) items.push_back(ItemBytes(kVirtual, kFlagFolder, token));
        }
        items.push_back(ItemBytes(kVirtual, kFlagFolder, "computer"));
        return items;
    }
    if (kind_ == FolderKind::Computer) {
        if (!folders) return items;
        items.push_back(ItemBytes(kDrive, kFlagFolder, "/"));
        auto mountinfo = ReadFileBytes(MountTablePath(), kMaxMountinfo);
        // "/" is already the first drive, so it is not added twice.
        for (const auto& point : RealMountPoints(mountinfo.value_or(std::string{})))
            if (point != "/") items.push_back(ItemBytes(kDrive, kFlagFolder, point));
        return items;
    }
    DIR* dir = opendir(path_.c_str());
    if (!dir) return items;
    while (dirent* entry = readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (name[0] == '.' && !(flags & SHCONTF_INCLUDEHIDDEN)) continue;
        bool isFolder;
        // When the directory entry does not give the type, or it is a link, fstatat follows it, so
        // a link to a folder lists as a folder.
        if (entry->d_type == DT_DIR) {
            isFolder = true;
        } else if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat status {};
            isFolder = fstatat(dirfd(dir), entry->d_name, &status, 0) == 0 && S_ISDIR(status.st_mode);
        } else {
            isFolder = false;
        }
        if (isFolder ? folders : (flags & SHCONTF_NONFOLDERS))
            items.push_back(ItemBytes(kFileSystem, isFolder ? kFlagFolder : 0, name));
    }
    closedir(dir);
    return items;
}

// A folder whose path has gone reports not-found instead of an empty listing.
HRESULT Folder::EnumObjects(SHCONTF flags, std::shared_ptr<IEnumIDList>& items) {
    if (kind_ == FolderKind::FileSystem && !IsFolderPath(path_)) return HRESULT_FILE_NOT_FOUND;
    items = std::make_shared<ItemEnumerator>(ChildItems(flags));
    return S_OK;
}

// The item may span several levels; a list ending in the Computer item gives a Computer folder,
// anything else must resolve to an existing folder.
HRESULT Folder::BindToObject(LPCITEMIDLIST item, std::shared_ptr<IShellFolder>& folder) {
    folder.reset();
    if (ILIsEmpty(item)) return E_INVALIDARG;
    bool valid;
    std::string path = ItemPath(item, valid);
    if (!valid) return E_INVALIDARG;
    // The child's absolute list is this folder's list plus the item; the new Folder clones it and
    // ListOwner frees this copy.
    ListOwner absolute{ILCombine(absolute_, item)};
    if (!absolute.list) return E_OUTOFMEMORY;
    auto last = DecodeItem(ILFindLastID(item));
    if (last && last->kind == kVirtual && last->name == "computer") {
        folder = std::make_shared<Folder>(FolderKind::Computer, std::string{}, absolute.list);
        return S_OK;
    }
    if (path.empty() || !IsFolderPath(path)) return E_FAIL;
    folder = std::make_shared<Folder>(FolderKind::FileSystem, path, absolute.list);
    return S_OK;
}

// Compares only the first items at this level; when they tie, the rest is handed to the folder of
// that first item, recursively.
HRESULT Folder::CompareIDs(std::intptr_t column, LPCITEMIDLIST a, LPCITEMIDLIST b) {
    auto itemA = DecodeItem(a), itemB = DecodeItem(b);
    if (!itemA || !itemB) {
        // Empty lists sort before non-empty ones and equal each other; other undecodable items are
        // an error.
        if (ILIsEmpty(a) || ILIsEmpty(b)) return CompareResult(ILIsEmpty(a) ? (ILIsEmpty(b) ? 0 : -1) : 1);
        return E_INVALIDARG;
    }
    int order = 0;
    // Different kinds sort by their letters: drives ('D') before file-system items ('F') before
    // virtual ones ('V').
    if (itemA->kind != itemB->kind) {
        order = itemA->kind < itemB->kind ? -1 : 1;
    } else if (itemA->kind == kVirtual) {
        order = VirtualRank(itemA->name) - VirtualRank(itemB->name);
    } else if (itemA->IsFolder() != itemB->IsFolder()) {
        order = itemA->IsFolder() ? -1 : 1;  // folders first, as the shell lists them
    } else {
        // The low 16 bits pick the detail: 1 size, 2 type, 3 modified; 0 or any other value
        // compares by name alone.
        UINT detail = static_cast<UINT>(column & 0xFFFF);
        if (detail >= 1 && detail <= 3) {
            ListOwner firstA{ILCloneFirst(a)}, firstB{ILCloneFirst(b)};
            SHELLDETAILS da, db;
            bool validA, validB;
            struct stat sa {
            }, sb{};
            // Details are looked up for the first items only, as this level's sort needs.
            std::string pa = ItemPath(firstA.list, validA), pb = ItemPath(firstB.list, validB);
            stat(pa.c_str(), &sa);
            stat(pb.c_str(), &sb);
            if (detail == 1 && sa.st_size != sb.st_size) order = sa.st_size < sb.st_size ? -1 : 1;
            if (detail == 3 && sa.st_mtime != sb.st_mtime) order = sa.st_mtime < sb.st_mtime ? -1 : 1;
            if (detail == 2 && GetDetailsOf(firstA.list, 2, &da) == S_OK && GetDetailsOf(firstB.list, 2, &db) == S_OK)
                order = CompareNames(da.str.pOleStr, db.str.pOleStr);
        }
        // Equal details, or name sorting, fall back to CompareNames on the item names.
        if (order == 0) order = CompareNames(itemA->name, itemB->name);
    }
    if (order != 0) return CompareResult(order);
    // Same first item: the rest decides, seen from the folder of that item.
    LPITEMIDLIST restA = ILGetNext(a), restB = ILGetNext(b);
    if (ILIsEmpty(restA) || ILIsEmpty(restB)) return CompareResult(ILIsEmpty(restA) ? (ILIsEmpty(restB) ? 0 : -1) : 1);
    ListOwner first{ILCloneFirst(a)};
    std::shared_ptr<IShellFolder> sub;
    // When the shared first item cannot be bound as a folder, the next items' raw bytes decide.
    if (FAILED(BindToObject(first.list, sub))) {
        int raw = CompareNames(ILFirstItemBytes(restA), ILFirstItemBytes(restB));
        return CompareResult(raw);
    }
    return sub->CompareIDs(column, restA, restB);
}

// Works from the last item for the kind and from the resolved path for the file data; a path that
// does not exist yields only SFGAO_VALIDATE.
SFGAOF Folder::AttributesOf(LPCITEMIDLIST relative, SFGAOF asked) const {
    // The empty list is the folder itself: the desktop always holds Home and Computer, and
    // Computer always holds "/".
    if (relative && ILIsEmpty(relative) && kind_ != FolderKind::FileSystem) return kVirtualFolderAttributes;
    auto last = DecodeItem(ILFindLastID(relative));
    if (!last) return 0;
    bool valid;
    std::string path = ItemPath(relative, valid);
    if (!valid) return 0;
    SFGAOF attributes = 0;
    if (last->kind == kVirtual && last->name == "computer") return kVirtualFolderAttributes;
    Status status = StatusOf(path);
    if (!status.exists) return SFGAO_VALIDATE;
    bool isFolder = S_ISDIR(status.target.st_mode);
    attributes |= SFGAO_FILESYSTEM | SFGAO_CANCOPY | SFGAO_CANLINK | SFGAO_HASPROPSHEET;
    if (last->kind == kFileSystem) {
        attributes |= SFGAO_CANMOVE | SFGAO_CANDELETE;
        // The parent keeps its trailing slash: "/home/u/a.txt" gives "/home/u/"; renaming needs
        // write access to it.
        std::string parent = path.substr(0, path.rfind('/') + 1);
        if (access(parent.c_str(), W_OK) == 0) attributes |= SFGAO_CANRENAME;
        if (last->name[0] == '.') attributes |= SFGAO_HIDDEN;
    }
    if (status.isLink) attributes |= SFGAO_LINK;
    // From the permission bits, as the find data says it: access() would grant root anything.
    if ((status.target.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) attributes |= SFGAO_READONLY;
    if (isFolder) {
        attributes |= SFGAO_FOLDER | SFGAO_FILESYSANCESTOR | SFGAO_STORAGEANCESTOR | SFGAO_DROPTARGET;
        // Looking inside costs a folder read: only when asked.
        if (asked & SFGAO_HASSUBFOLDER) {
            // A temporary folder for the item, listing hidden entries too, so a folder whose only
            // subfolders are hidden still counts.
            Folder inner(FolderKind::FileSystem, path, absolute_);
            if (!inner.ChildItems(SHCONTF_FOLDERS | SHCONTF_INCLUDEHIDDEN).empty()) attributes |= SFGAO_HASSUBFOLDER;
        }
    } else {
        attributes |= SFGAO_STREAM;
    }
    return attributes;
}

// With no items it reports this folder's own attributes; otherwise each bit is kept only when
// every item has it.
HRESULT Folder::GetAttributesOf(UINT count, const LPCITEMIDLIST* items, SFGAOF* inOut) {
    if (!inOut || (count && !items)) return E_INVALIDARG;
    SFGAOF asked = *inOut;
    if (count == 0) {
        *inOut = SFGAO_FOLDER | SFGAO_HASSUBFOLDER | (kind_ == FolderKind::FileSystem ? SFGAO_FILESYSTEM : 0);
        return S_OK;
    }
    SFGAOF common = ~SFGAOF{0};
    for (UINT i = 0; i < count; ++i) common &= AttributesOf(items[i], asked);
    *inOut = common;
    return S_OK;
}

// The empty list names the folder itself; for items, SHGDN_FORPARSING without SHGDN_INFOLDER asks
// for the full path, otherwise the short name.
HRESULT Folder::GetDisplayNameOf(LPCITEMIDLIST item, SHGDNF flags, STRRET* name) {
    if (!name) return E_INVALIDARG;
    *name = STRRET{};
    bool forParsing = (flags & SHGDN_FORPARSING) != 0;
    bool inFolder = (flags & SHGDN_INFOLDER) != 0;
    if (ILIsEmpty(item)) {
        if (kind_ == FolderKind::Computer)
            name->pOleStr = forParsing ? std::string(kComputerParsingName) : "Computer";
        else if (kind_ == FolderKind::Desktop)
            name->pOleStr = forParsing ? UserDirPath("DESKTOP") : "Desktop";
        else
            name->pOleStr = forParsing ? path_ : ExtractFileName(path_);
        return S_OK;
    }
    auto last = DecodeItem(ILFindLastID(item));
    bool valid;
    std::string path = ItemPath(item, valid);
    if (!last || !valid) return E_INVALIDARG;
    if (last->kind == kVirtual) {
        name->pOleStr = forParsing && !inFolder ? (last->name == "computer" ? std::string(kComputerParsingName) : path)
                                                : VirtualDisplayName(last->name);
    } else if (last->kind == kDrive) {
        // A drive shows its full path for parsing and for "/", else the file-name part
        // ExtractFileName takes from its mount point.
        name->pOleStr = forParsing || last->name == "/" ? last->name : ExtractFileName(last->name);
    } else {
        name->pOleStr = forParsing && !inFolder ? path : last->name;
    }
    return S_OK;
}

// Builds an item list for a path relative to this folder, or an absolute one at the Desktop or
// Computer; every component must exist, and eaten is always the whole name.
HRESULT Folder::ParseDisplayName(std::string_view name, ULONG* eaten, LPITEMIDLIST* item, ULONG* attributes) {
    if (!item) return E_INVALIDARG;
    *item = nullptr;
    std::string_view rest = name;
    LPITEMIDLIST built = nullptr;
    std::string path = path_;
    // Joins next onto the list built so far (none at first) and frees both inputs, so built always
    // owns one list.
    auto append = [&](LPITEMIDLIST next) {
        LPITEMIDLIST joined = ILCombine(built ? built : nullptr, next);
        ILFree(next);
        ILFree(built);
        built = joined;
    };
    if (kind_ == FolderKind::Desktop) {
        if (rest == kComputerParsingName) {
            built = EncodeItem(kVirtual, kFlagFolder, "computer");
            rest = {};
        } else if (!rest.empty() && rest[0] == '/') {
            // An absolute path at the Desktop becomes Computer, then the "/" drive, then one
            // file-system item per component.
            built = EncodeItem(kVirtual, kFlagFolder, "computer");
            append(EncodeItem(kDrive, kFlagFolder, "/"));
            path = "/";
        } else {
            return E_INVALIDARG;
        }
    } else if (kind_ == FolderKind::Computer) {
        if (rest.empty() || rest[0] != '/') return E_INVALIDARG;
        built = EncodeItem(kDrive, kFlagFolder, "/");
        path = "/";
    } else if (!rest.empty() && rest[0] == '/') {
        return E_INVALIDARG;
    }
    // "." and empty parts are dropped and ".." removes the previous component, so "a/./b/../c"
    // yields a and c; ".." never climbs above the start.
    std::vector<std::string> components;
    while (!rest.empty()) {
        std::size_t slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!components.empty()) components.pop_back();
            continue;
        }
        components.emplace_back(part);
    }
    for (const auto& part : components) {
        path = JoinPath(path, part);
        // lstat decides existence, stat the folder flag, so a link to a folder becomes a folder
        // item; a missing component frees the partial list.
        Status status = StatusOf(path);
        if (!status.exists) {
            ILFree(built);
            return HRESULT_FILE_NOT_FOUND;
        }
        append(EncodeItem(kFileSystem, S_ISDIR(status.target.st_mode) ? kFlagFolder : 0, part));
    }
    if (!built) built = EmptyList();  // the folder itself
    if (eaten) *eaten = static_cast<ULONG>(name.size());
    // Only the attribute bits the caller asked for are returned.
    if (attributes && *attributes) {
        SFGAOF asked = *attributes;
        *attributes = AttributesOf(built, asked) & asked;
    }
    *item = built;
    return S_OK;
}

// Renames one direct file-system child within this folder; the new name must be a single
// component, not "." or "..", without NUL.
HRESULT Folder::SetNameOf(LPCITEMIDLIST item, std::string_view newName, SHGDNF, LPITEMIDLIST* newItem) {
    auto current = DecodeItem(item);
    if (!current || current->kind != kFileSystem || !ILIsEmpty(ILGetNext(item))) return E_INVALIDARG;
    if (newName.empty() || newName == "." || newName == ".." || newName.find('/') != std::string_view::npos ||
        newName.find('\0') != std::string_view::npos)
        return E_INVALIDARG;
    std::string from = JoinPath(path_, current->name);
    std::string to = JoinPath(path_, newName);
    // Never replaces what is there under the new name.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0)
        return errno == EEXIST ? HRESULT_ALREADY_EXISTS : E_FAIL;
    // The new item keeps the old folder flag, as renaming does not change what the entry is.
    if (newItem) *newItem = EncodeItem(kFileSystem, current->flags, newName);
    return S_OK;
}

// File-system folders have four columns; the Desktop and Computer have two, their column 1 being
// shown as Type. A null item asks for the column header.
HRESULT Folder::GetDetailsOf(LPCITEMIDLIST item, UINT column, SHELLDETAILS* details) {
    static constexpr struct {
        const char* title;
        int fmt;
        int width;
    } kColumns[] = {{"Name", LVCFMT_LEFT, 25},
                    {"Size", LVCFMT_RIGHT, 10},
                    {"Type", LVCFMT_LEFT, 10},
                    {"Modified", LVCFMT_LEFT, 14}};
    if (!details) return E_INVALIDARG;
    UINT columns = kind_ == FolderKind::FileSystem ? 4 : 2;
    if (column >= columns) return E_FAIL;
    *details = SHELLDETAILS{};
    // Example: column 1 at Computer maps to entry 2, so it reports Type with its format and width.
    UINT shown = kind_ == FolderKind::FileSystem || column == 0 ? column : 2;
    details->fmt = kColumns[shown].fmt;
    details->cxChar = kColumns[shown].width;
    if (!item) {
        details->str.pOleStr = kColumns[shown].title;
        return S_OK;
    }
    // The name column is the short in-folder display name.
    if (shown == 0) return GetDisplayNameOf(item, SHGDN_INFOLDER, &details->str);
    auto last = DecodeItem(ILFindLastID(item));
    bool valid;
    std::string path = ItemPath(item, valid);
    if (!last || !valid) return E_INVALIDARG;
    if (last->kind == kVirtual && last->name == "computer") {
        details->str.pOleStr = shown == 2 ? "Computer" : "";
        return S_OK;
    }
    Status status = StatusOf(path);
    if (!status.exists) return HRESULT_FILE_NOT_FOUND;
    bool isFolder = S_ISDIR(status.target.st_mode);
    // Only regular files show a size; folders and other entries show an empty text.
    if (shown == 1) {
        details->str.pOleStr = S_ISREG(status.target.st_mode)
                                   ? FormatSize(static_cast<std::uint64_t>(status.target.st_size))
                                   : std::string{};
    } else if (shown == 2) {
        const FileTypes& types = FileTypes::System();
        // Folders use the MIME type inode/directory; other paths get their content type from
        // FileTypes, and Type shows that type's comment.
        std::string type = isFolder ? std::string("inode/directory") : types.ContentTypeOf(path);
        details->str.pOleStr = types.Mime().Comment(type);
    } else {
        details->str.pOleStr = FormatTime(status.target.st_mtime);
    }
    return S_OK;
}

// Uses the same column mapping as GetDetailsOf, so a two-column folder reports column 1 as a text
// column.
HRESULT Folder::GetDefaultColumnState(UINT column, SHCOLSTATEF* state) {
    static constexpr SHCOLSTATEF kStates[] = {SHCOLSTATE_TYPE_STR, SHCOLSTATE_TYPE_INT, SHCOLSTATE_TYPE_STR,
                                              SHCOLSTATE_TYPE_DATE};
    if (!state) return E_INVALIDARG;
    UINT columns = kind_ == FolderKind::FileSystem ? 4 : 2;
    if (column >= columns) return E_INVALIDARG;
    *state = kStates[kind_ == FolderKind::FileSystem || column == 0 ? column : 2] | SHCOLSTATE_ONBYDEFAULT;
    return S_OK;
}

// Undoes the kernel's octal escapes in mountinfo fields: "/mnt/my\040disk" becomes "/mnt/my disk".
// A first digit of 0 to 3 keeps the value within a byte; other backslashes stay as they are.
std::string UnescapeMountField(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() + 0 && field[i + 1] >= '0' && field[i + 1] <= '3' &&
            field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

}  // namespace shellns

// STRRET_OFFSET counts two bytes before the first item's bytes, so offset 2 is its first byte;
// offsets below 2 or past the end give an empty text.
std::string StrRetToString(const STRRET& name, LPCITEMIDLIST item) {
    switch (name.uType) {
        case STRRET_WSTR: return name.pOleStr;
        case STRRET_CSTR: return name.cStr.substr(0, name.cStr.find('\0'));
        case STRRET_OFFSET: {
            std::string_view bytes = ILFirstItemBytes(item);
            if (name.uOffset < 2 || name.uOffset - 2 > bytes.size()) return {};
            std::string_view text = bytes.substr(name.uOffset - 2);
            return std::string(text.substr(0, text.find('\0')));
        }
        default: return {};
    }
}

// Each mountinfo line has the mount point as its fifth field, and after the "-" separator the
// file-system type and source. A mount is kept when its source is under /dev/ or its type is a
// known network type, and it is not a system area; the first occurrence of each point is kept, in
// table order.
std::vector<std::string> RealMountPoints(std::string_view mountinfo) {
    static constexpr std::string_view kNetworkTypes[] = {"nfs",   "nfs4",       "cifs", "smb3",    "smbfs",
                                                         "sshfs", "fuse.sshfs", "9p",   "virtiofs"};
    static constexpr std::string_view kHiddenRoots[] = {"/proc", "/sys", "/dev", "/run", "/boot/efi", "/snap"};
    std::vector<std::string> points;
    while (!mountinfo.empty()) {
        std::size_t end = mountinfo.find('\n');
        std::string_view line = mountinfo.substr(0, end);
        mountinfo = end == std::string_view::npos ? std::string_view{} : mountinfo.substr(end + 1);
        std::vector<std::string_view> fields;
        while (!line.empty()) {
            std::size_t blank = line.find(' ');
            fields.push_back(line.substr(0, blank));
            line = blank == std::string_view::npos ? std::string_view{} : line.substr(blank + 1);
        }
        auto separator = std::find(fields.begin(), fields.end(), "-");
        // Lines lacking the mount point field, the separator or the two fields after it are
        // skipped.
        if (fields.size() < 5 || separator == fields.end() || fields.end() - separator < 3) continue;
        std::string point = shellns::UnescapeMountField(fields[4]);
        std::string_view type = separator[1];
        std::string_view source = separator[2];
        bool real = source.substr(0, 5) == "/dev/" ||
                    std::find(std::begin(kNetworkTypes), std::end(kNetworkTypes), type) != std::end(kNetworkTypes);
        bool hidden = false;
        // Hidden roots cover everything under them as well: "/sys/fs/cgroup" is hidden like
        // "/sys".
        for (auto root : kHiddenRoots) hidden = hidden || point == root || point.rfind(std::string(root) + "/", 0) == 0;
        // Removable media under /run/media are shown even so.
        if (point.rfind("/run/media/", 0) == 0) hidden = false;
        if (!real || hidden || point.empty() || point[0] != '/') continue;
        if (std::find(points.begin(), points.end(), point) == points.end()) points.push_back(point);
    }
    return points;
}

// The desktop is the folder whose absolute list is empty.
HRESULT SHGetDesktopFolder(std::shared_ptr<IShellFolder>& folder) {
    shellns::ListOwner empty{shellns::EmptyList()};
    folder = std::make_shared<shellns::Folder>(shellns::FolderKind::Desktop, std::string{}, empty.list);
    return S_OK;
}

// On success the caller owns and must free *item; Desktop and Documents fail when their folders do
// not exist, while Computer is always available.
HRESULT SHGetSpecialFolderLocation(int csidl, LPITEMIDLIST* item) {
    if (!item) return E_INVALIDARG;
    *item = nullptr;
    const char* token = nullptr;
    switch (csidl) {
        case CSIDL_DESKTOP: {
            *item = shellns::EmptyList();
            return *item ? S_OK : E_OUTOFMEMORY;
        }
        case CSIDL_DRIVES: token = "computer"; break;
        case CSIDL_PERSONAL: token = "documents"; break;
        case CSIDL_DESKTOPDIRECTORY: token = "desktop"; break;
        // Templates has no virtual item, so its path is parsed from the desktop into Computer, the
        // root drive and one item per component.
        case CSIDL_TEMPLATES: {
            std::string path = UserDirPath("TEMPLATES");
            if (!shellns::IsFolderPath(path)) return E_FAIL;
            std::shared_ptr<IShellFolder> desktop;
            SHGetDesktopFolder(desktop);
            return desktop->ParseDisplayName(path, nullptr, item, nullptr);
        }
        default: return E_INVALIDARG;
    }
    if (std::string_view(token) != "computer" && !shellns::IsFolderPath(shellns::VirtualFolderPath(token)))
        return E_FAIL;
    *item = shellns::EncodeItem(shellns::kVirtual, shellns::kFlagFolder, token);
    return *item ? S_OK : E_OUTOFMEMORY;
}

// The Desktop and its directory both give the user's desktop folder; a path that is not an
// existing folder is cleared and reported as failure.
HRESULT SHGetFolderPath(int csidl, std::string& path) {
    path.clear();
    switch (csidl) {
        case CSIDL_DESKTOP:
        case CSIDL_DESKTOPDIRECTORY: path = UserDirPath("DESKTOP"); break;
        case CSIDL_PERSONAL: path = UserDirPath("DOCUMENTS"); break;
        case CSIDL_TEMPLATES: path = UserDirPath("TEMPLATES"); break;
        default: return E_INVALIDARG;
    }
    if (!shellns::IsFolderPath(path)) {
        path.clear();
        return E_FAIL;
    }
    return S_OK;
}

// The empty list is the desktop folder; Computer and other lists without a path give false.
bool SHGetPathFromIDList(LPCITEMIDLIST item, std::string& path) {
    path.clear();
    if (!item) return false;
    if (ILIsEmpty(item)) {
        path = UserDirPath("DESKTOP");
        return true;
    }
    bool valid;
    std::string resolved = shellns::ResolvePath(std::string{}, item, valid);
    if (!valid || resolved.empty()) return false;
    path = std::move(resolved);
    return true;
}

}  // namespace parch
