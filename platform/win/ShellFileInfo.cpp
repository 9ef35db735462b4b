/*
 * Answers SHGetFileInfo by filling an ItemLook for the item and then copying into the caller's
 * record only what the flags ask for. A plain path is parsed into an item-ID list through the
 * desktop folder, an item-ID list passed with SHGFI_PIDL is described as it is, and with
 * SHGFI_USEFILEATTRIBUTES only the name and the given attributes are used. DescribeItem gives
 * folder icons to the desktop root, to its direct children and to drives under Computer, and asks
 * FileTypes about the path of every other item. The icon names are finally turned into an index in
 * the process's system image lists.
 */
#include "platform/win/ShellFileInfo.h"

#include <sys/stat.h>

#include <cstring>
#include <memory>

#include "platform/gdi/Utf8Text.h"
#include "platform/os/FileTypes.h"
#include "platform/os/Files.h"
#include "platform/win/SystemImageLists.h"

namespace parch {

namespace shell_file_info {

// What SHGetFileInfo reports of one item.
struct ItemLook {
    std::string displayName;
    std::string typeName;
    // The SFGAO_ bits the namespace reported; SHGetFileInfo masks them again with the bits that
    // were asked for.
    SFGAOF attributes = 0;
    std::vector<std::string> iconNames;      // most specific first
    std::vector<std::string> openIconNames;  // the same for the open state
    // The fallback icon passed to SystemImageLists::IndexOf alongside the name lists.
    win::GenericIcon generic = win::GenericIcon::Document;
};

constexpr const char* kFolderTypeName = "Folder";
constexpr DWORD kDirectoryAttribute = 0x10;  // FILE_ATTRIBUTE_DIRECTORY

// Frees the owned list with ILFree when it leaves scope, so every early return in the callers
// releases it.
struct IdList {
    LPITEMIDLIST p = nullptr;
    ~IdList() { ILFree(p); }
};

// Appends the generic "folder" after the more specific names, so {"user-home"} becomes
// {"user-home", "folder"} for both states; names is taken by value so it can be moved into the
// open list.
void DescribeFolderIcons(ItemLook& look, std::vector<std::string> names) {
    names.push_back("folder");
    look.iconNames = names;
    look.openIconNames = std::move(names);
    look.generic = win::GenericIcon::Folder;
    look.typeName = kFolderTypeName;
}

// Type name and icons of a file-system object of the given content type.
void DescribeContent(ItemLook& look, const std::string& contentType) {
    const FileTypes& types = FileTypes::System();
    FileTypeInfo info = types.Describe(contentType, false);
    // For directories the content type's own icons come first, and "folder-open" is put ahead of
    // all of them in the open list only.
    if (info.contentType == "inode/directory") {
        DescribeFolderIcons(look, info.iconNames);
        look.openIconNames.insert(look.openIconNames.begin(), "folder-open");
        return;
    }
    look.typeName = info.typeName;
    look.iconNames = info.iconNames;
    look.openIconNames = std::move(info.iconNames);
}

// The icons of the desktop's own places, by the names the namespace gives them.
std::vector<std::string> PlaceIconNames(const std::string& name) {
    if (name == "Home") return {"user-home"};
    if (name == "Desktop") return {"user-desktop"};
    if (name == "Documents") return {"folder-documents"};
    if (name == "Computer") return {"computer"};
    return {};
}

// True when the item's first ID equals the Computer folder (CSIDL_DRIVES), so a depth-two item is
// a drive; both lists are freed by IdList.
bool IsUnderComputer(LPCITEMIDLIST item) {
    IdList computer, first;
    if (FAILED(SHGetSpecialFolderLocation(CSIDL_DRIVES, &computer.p))) return false;
    first.p = ILCloneFirst(item);
    return first.p && ILIsEqual(first.p, computer.p);
}

// An absolute item of the namespace; false when it names nothing.
bool DescribeItem(LPCITEMIDLIST item, SFGAOF asked, ItemLook& look) {
    std::shared_ptr<IShellFolder> desktop;
    if (FAILED(SHGetDesktopFolder(desktop)) || !item) return false;
    STRRET name;
    if (FAILED(desktop->GetDisplayNameOf(item, SHGDN_NORMAL, &name))) return false;
    look.displayName = StrRetToString(name, item);
    // The empty list is the desktop itself: fixed folder attributes, with no call to
    // GetAttributesOf.
    if (ILIsEmpty(item)) {
        look.attributes = SFGAO_FOLDER | SFGAO_HASSUBFOLDER | SFGAO_FILESYSANCESTOR;
        DescribeFolderIcons(look, {"user-desktop"});
        return true;
    }
    // look.attributes is both the input (the bits asked) and the output (the bits reported) of
    // GetAttributesOf.
    look.attributes = asked;
    if (FAILED(desktop->GetAttributesOf(1, &item, &look.attributes))) return false;
    if (!(look.attributes & (SFGAO_FOLDER | SFGAO_FILESYSTEM))) return false;  // gone, or not ours

    // Depth 1 is a place directly on the desktop, iconed by its display name; depth 2 under
    // Computer is a drive; anything else must have a file-system path or the item fails.
    const UINT depth = ILGetCount(item);
    if (depth == 1) {
        DescribeFolderIcons(look, PlaceIconNames(look.displayName));
    } else if (depth == 2 && IsUnderComputer(item)) {
        DescribeFolderIcons(look, {"drive-harddisk"});
    } else {
        std::string path;
        if (!SHGetPathFromIDList(item, path)) return false;
        DescribeContent(look, FileTypes::System().ContentTypeOf(path));
    }
    return true;
}

// The root form the desktop's callers use for the system lists stands for "/".
std::string PathOf(std::string_view given) {
    if (given == "C:\\" || given == "C:" || given == "C:/") return "/";
    return ExpandFileName(given);
}

bool DescribePath(const char* path, SFGAOF asked, ItemLook& look) {
    // An empty string fails before any parsing.
    if (!*path) return false;
    std::shared_ptr<IShellFolder> desktop;
    IdList item;
    if (FAILED(SHGetDesktopFolder(desktop)) ||
        FAILED(desktop->ParseDisplayName(PathOf(path), nullptr, &item.p, nullptr)))
        return false;
    return DescribeItem(item.p, asked, look);
}

// Only the name and the given attributes: nothing is read from the disk.
bool DescribeName(const char* path, DWORD fileAttributes, ItemLook& look) {
    std::string name = ExtractFileName(path);
    // When ExtractFileName yields nothing, the whole path is shown instead.
    if (name.empty()) name = path;
    look.displayName = name;
    // Only the directory bit of fileAttributes is read; it chooses S_IFDIR or S_IFREG for the
    // name-only lookup.
    const bool folder = (fileAttributes & kDirectoryAttribute) != 0;
    DescribeContent(look, FileTypes::System().ContentTypeOfName(name, folder ? S_IFDIR : S_IFREG));
    return true;
}

// Copies at most size - 1 bytes, cut by CutAtCharacterBoundary, and always writes the terminator;
// size must be at least 1.
void CopyCut(char* buffer, std::size_t size, std::string_view text) {
    std::string_view cut = CutAtCharacterBoundary(text, size - 1);
    std::memcpy(buffer, cut.data(), cut.size());
    buffer[cut.size()] = '\0';
}

}  // namespace shell_file_info

using namespace shell_file_info;

DWORD_PTR SHGetFileInfo(const char* path, DWORD fileAttributes, SHFILEINFO* info, UINT infoSize, UINT flags) {
    // Flags that write into info; SHGFI_SYSICONINDEX alone may be used without a record.
    constexpr UINT kNeedsRecord = SHGFI_ICON | SHGFI_DISPLAYNAME | SHGFI_TYPENAME | SHGFI_ATTRIBUTES;
    if (!path) return 0;
    // With a record its size must cover SHFILEINFO; without one, any flag of kNeedsRecord makes
    // the call fail.
    if (info ? infoSize < sizeof(SHFILEINFO) : (flags & kNeedsRecord) != 0) return 0;
    if ((flags & SHGFI_USEFILEATTRIBUTES) && (flags & (SHGFI_ATTRIBUTES | SHGFI_PIDL))) return 0;

    // With SHGFI_ATTR_SPECIFIED the caller's dwAttributes selects the bits to ask for; otherwise
    // every bit is asked.
    SFGAOF asked = (flags & SHGFI_ATTR_SPECIFIED) && info ? info->dwAttributes : ~SFGAOF{0};
    if (!(flags & SHGFI_ATTRIBUTES)) asked = 0;  // spares the look inside folders
    ItemLook look;
    // With SHGFI_PIDL the path pointer is the item-ID list itself.
    const bool found = (flags & SHGFI_USEFILEATTRIBUTES) ? DescribeName(path, fileAttributes, look)
                       : (flags & SHGFI_PIDL) ? DescribeItem(reinterpret_cast<LPCITEMIDLIST>(path), asked, look)
                                              : DescribePath(path, asked, look);
    if (!found) return 0;

    if (flags & SHGFI_DISPLAYNAME) CopyCut(info->szDisplayName, sizeof info->szDisplayName, look.displayName);
    if (flags & SHGFI_TYPENAME) CopyCut(info->szTypeName, sizeof info->szTypeName, look.typeName);
    // Bits that were not asked for always read as zero.
    if (flags & SHGFI_ATTRIBUTES) info->dwAttributes = look.attributes & asked;

    DWORD_PTR result = 1;
    if (flags & (SHGFI_SYSICONINDEX | SHGFI_ICON)) {
        win::SystemImageLists& lists = win::SystemImageLists::Process();
        HIMAGELIST list = (flags & SHGFI_SMALLICON) ? lists.Small() : lists.Large();
        // SHGFI_OPENICON chooses the open-state names, for example "folder-open" first for a
        // directory.
        const int index = lists.IndexOf((flags & SHGFI_OPENICON) ? look.openIconNames : look.iconNames, look.generic);
        if (info) info->iIcon = index;
        if (flags & SHGFI_ICON) info->hIcon = ImageList_GetIcon(list, index, ILD_NORMAL);
        // The answer becomes the image-list handle instead of 1.
        if (flags & SHGFI_SYSICONINDEX) result = reinterpret_cast<DWORD_PTR>(list);
    }
    return result;
}

}  // namespace parch
