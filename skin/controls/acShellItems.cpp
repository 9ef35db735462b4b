/*
 * Reads facts about shell items: attribute and ability sets, container and subfolder checks,
 * display names, folder bindings and the column texts made from a file's find data. Every
 * attribute question goes through AskAttributes, which turns a null folder, a null ID or a failed
 * call into zero flags. Names arrive as STRRET and become text through StrRetText, so every name
 * path shares its rules for offsets and leading question marks.
 */
#include "skin/controls/acShellCtrls.h"

#include <cstdint>
#include <ctime>

#include "skin/controls/acShellNames.h"
#include "platform/os/Files.h"
#include "platform/win/ShellFileInfo.h"

namespace parch {

namespace acshell {

// The extension of a name: from its last "." on, "" when it has none (or only a leading one).
std::string NameExtension(std::string_view name) {
    // Only the part after the last slash is searched. "dir/archive.tar.gz" gives ".gz", ".profile"
    // gives "" because its only dot leads, and "a.b/readme" gives "".
    std::size_t slash = name.rfind('/');
    std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
    std::size_t dot = base.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    return std::string(base.substr(dot));
}

// A TFileTime as seconds since 1970.
std::int64_t UnixSecondsOf(const FILETIME& time) {
    // FILETIME counts 100-nanosecond ticks since 1601. Subtracting the ticks up to 1970 and
    // dividing by ten million gives whole Unix seconds.
    constexpr std::uint64_t kTicksTo1970 = 116444736000000000ull;
    std::uint64_t ticks = (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
    // Times before 1970 give -1, which DateTimeText shows as its no-time text.
    if (ticks < kTicksTo1970) return -1;
    return static_cast<std::int64_t>((ticks - kTicksTo1970) / 10000000ull);
}

// A date-time text as the column shows it, at the two-second steps of a DOS time. The value
// -1 (the day before the date-time origin) stands for folders and times that do not convert.
std::string DateTimeText(std::int64_t unixSeconds) {
    constexpr std::string_view kNoTime = "1899-12-29 00:00:00";
    if (unixSeconds < 0) return std::string(kNoTime);
    // tm_year counts from 1900, so the range 80 to 207 that is checked below is 1980 to 2107.
    std::time_t seconds = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    // DOS dates run from 1980 to 2107.
    if (!localtime_r(&seconds, &local) || local.tm_year < 80 || local.tm_year > 207) return std::string(kNoTime);
    // Rounds the seconds down to an even value, so 13:05:37 shows as 13:05:36.
    local.tm_sec -= local.tm_sec % 2;
    char text[32];
    // The fixed format needs 19 characters plus the terminator, well within the 32-byte buffer.
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

SFGAOF AskAttributes(IShellFolder* folder, LPCITEMIDLIST relativeId, SFGAOF asked) {
    if (!folder || !relativeId) return 0;
    // GetAttributesOf reads the asked flags from this variable and writes the reported ones back
    // into it.
    SFGAOF inOut = asked;
    if (FAILED(folder->GetAttributesOf(1, &relativeId, &inOut))) return 0;
    return inOut;
}

}  // namespace acshell

std::shared_ptr<IShellFolder> ShellDesktop() {
    std::shared_ptr<IShellFolder> desktop;
    if (FAILED(SHGetDesktopFolder(desktop)) || !desktop) throw EOleError("The desktop folder is not available");
    return desktop;
}

TacItemAttributes ItemAttributes(IShellFolder* parentFolder, LPCITEMIDLIST relativeId) {
    TacItemAttributes attributes;
    // A null folder gives the empty set; a null ID also ends empty, because AskAttributes answers
    // zero for it.
    if (!parentFolder) return attributes;
    SFGAOF asked =
        acshell::AskAttributes(parentFolder, relativeId, SFGAO_HIDDEN | SFGAO_LINK | SFGAO_SHARE | SFGAO_READONLY);
    if (asked & SFGAO_HIDDEN) attributes.Include(TacItemAttribute::iaHidden);
    if (asked & SFGAO_LINK) attributes.Include(TacItemAttribute::iaLink);
    if (asked & SFGAO_READONLY) attributes.Include(TacItemAttribute::iaReadOnly);
    if (asked & SFGAO_SHARE) attributes.Include(TacItemAttribute::iaShared);
    // With nothing asked, only the flags that the folder reports of its own accord are read.
    SFGAOF reported = acshell::AskAttributes(parentFolder, relativeId, 0);
    if (reported & SFGAO_FILESYSTEM) attributes.Include(TacItemAttribute::iaFileSystem);
    if (reported & SFGAO_FILESYSANCESTOR) attributes.Include(TacItemAttribute::iaFileSysAncestor);
    if (reported & SFGAO_REMOVABLE) attributes.Include(TacItemAttribute::iaRemovable);
    if (reported & SFGAO_VALIDATE) attributes.Include(TacItemAttribute::iaValidate);
    return attributes;
}

TacItemAbilities ItemAbilities(IShellFolder* parentFolder, LPCITEMIDLIST relativeId) {
    TacItemAbilities abilities;
    if (!parentFolder) return abilities;
    SFGAOF flags = acshell::AskAttributes(parentFolder, relativeId,
                                          SFGAO_CANCOPY | SFGAO_CANMOVE | SFGAO_CANLINK | SFGAO_CANRENAME |
                                              SFGAO_CANDELETE | SFGAO_HASPROPSHEET | SFGAO_DROPTARGET);
    if (flags & SFGAO_CANCOPY) abilities.Include(TacItemAbility::caCopy);
    if (flags & SFGAO_CANDELETE) abilities.Include(TacItemAbility::caDelete);
    if (flags & SFGAO_CANLINK) abilities.Include(TacItemAbility::caLink);
    if (flags & SFGAO_CANMOVE) abilities.Include(TacItemAbility::caMove);
    if (flags & SFGAO_CANRENAME) abilities.Include(TacItemAbility::caRename);
    if (flags & SFGAO_DROPTARGET) abilities.Include(TacItemAbility::caDropTarget);
    if (flags & SFGAO_HASPROPSHEET) abilities.Include(TacItemAbility::caPropSheet);
    return abilities;
}

bool ItemIsContainer(IShellFolder* parentFolder, LPCITEMIDLIST relativeId) {
    return (acshell::AskAttributes(parentFolder, relativeId, SFGAO_FOLDER) & SFGAO_FOLDER) != 0;
}

bool ItemHasSubFolders(IShellFolder* parentFolder, LPCITEMIDLIST relativeId) {
    return (acshell::AskAttributes(parentFolder, relativeId, SFGAO_HASSUBFOLDER) & SFGAO_HASSUBFOLDER) != 0;
}

bool FolderHasItems(IShellFolder* folder, SHCONTF flags) {
    if (!folder) return false;
    std::shared_ptr<IEnumIDList> items;
    // Any result other than S_OK, S_FALSE included, counts as a folder with no items.
    if (folder->EnumObjects(flags, items) != S_OK || !items) return false;
    LPITEMIDLIST first = nullptr;
    ULONG fetched = 0;
    // One fetched item is enough. FreeIdList ignores null, so the freeing is right whether or not
    // an item came back.
    bool found = items->Next(1, &first, &fetched) == S_OK;
    FreeIdList(first);
    return found;
}

std::string StrRetText(LPCITEMIDLIST id, const STRRET& name) {
    std::string text;
    switch (name.uType) {
        case STRRET_WSTR: text = name.pOleStr; break;
        // The fixed buffer is cut at its first NUL.
        case STRRET_CSTR: text = name.cStr.substr(0, name.cStr.find('\0')); break;
        case STRRET_OFFSET: {
            // Within the first item only, however large the offset claims to be.
            std::string_view item = ILFirstItemBytes(id);
            // The offset is taken two bytes back into the item view: an offset of 6 reads from
            // view index 4. Offsets under 2 or past the view's end leave the name empty.
            if (name.uOffset >= 2 && name.uOffset - 2 <= item.size()) {
                std::string_view rest = item.substr(name.uOffset - 2);
                text = std::string(rest.substr(0, rest.find('\0')));
            }
            break;
        }
        default: break;
    }
    // A leading '?' followed by a digit removes every '?' in the text, so "?123?45" becomes
    // "12345".
    if (text.size() > 1 && text[0] == '?' && text[1] >= '0' && text[1] <= '9') std::erase(text, '?');
    return text;
}

std::string ItemDisplayName(IShellFolder* parentFolder, LPCITEMIDLIST id, SHGDNF flags, TacShowExtension showExt) {
    // A null folder gives this literal marker text rather than an empty name.
    if (!parentFolder) return "parentfolder = nil";
    STRRET returned;
    if (FAILED(parentFolder->GetDisplayNameOf(id, flags, &returned))) return {};
    std::string name = StrRetText(id, returned);
    if (showExt != TacShowExtension::seSystem) {
        STRRET parsing;
        std::string path;
        if (SUCCEEDED(parentFolder->GetDisplayNameOf(id, SHGDN_FORPARSING, &parsing))) path = StrRetText(id, parsing);
        // Only files have extensions to show or hide: folders and virtual items keep their names.
        if (!path.empty() && FileExists(path)) {
            std::string shown = acshell::NameExtension(name);
            std::string real = acshell::NameExtension(path);
            // With seShow, "report" for the path "/d/report.txt" becomes "report.txt", and a name
            // that already shows ".txt" is left alone. With seHide, "report.txt" becomes "report".
            if (showExt == TacShowExtension::seShow && shown != real) name += real;
            if (showExt == TacShowExtension::seHide && !shown.empty()) name.resize(name.size() - shown.size());
        }
    }
    // A name that is still a class-ID string is asked for again with SHGDN_NORMAL. Because the
    // retry passes SHGDN_NORMAL, it cannot recurse a second time.
    if (name.starts_with("::{") && flags != SHGDN_NORMAL)
        return ItemDisplayName(parentFolder, id, SHGDN_NORMAL, showExt);
    return name;
}

SHCONTF ObjectTypesToEnumFlags(TacShellObjectTypes types) {
    // The type bits are shifted five places, so a Bits() value of 1 becomes the flag value 32.
    return static_cast<SHCONTF>(types.Bits() << 5);
}

std::shared_ptr<IShellFolder> BindShellFolder(IShellFolder* folder, LPCITEMIDLIST id, HWND) {
    std::shared_ptr<IShellFolder> bound;
    // The given folder is tried first and the desktop after it; the result is null when both fail.
    if (folder && SUCCEEDED(folder->BindToObject(id, bound)) && bound) return bound;
    // Items of the desktop's own children and absolute IDs bind from the desktop.
    if (SUCCEEDED(ShellDesktop()->BindToObject(id, bound)) && bound) return bound;
    return nullptr;
}

std::shared_ptr<IShellDetails> BindShellDetails(IShellFolder* folder, LPCITEMIDLIST id, HWND ownerWindow) {
    // Null when binding fails or the bound folder does not have IShellDetails.
    return std::dynamic_pointer_cast<IShellDetails>(BindShellFolder(folder, id, ownerWindow));
}

std::shared_ptr<IShellFolder2> BindShellFolder2(IShellFolder* folder, LPCITEMIDLIST id, HWND ownerWindow) {
    std::shared_ptr<IShellFolder> bound;
    // The order is reversed here: the desktop's binding is kept only if it has IShellFolder2.
    // Otherwise the given folder's binding is cast, and it gives null when it lacks IShellFolder2.
    if (SUCCEEDED(ShellDesktop()->BindToObject(id, bound)) && bound)
        if (auto folder2 = std::dynamic_pointer_cast<IShellFolder2>(bound)) return folder2;
    if (folder && SUCCEEDED(folder->BindToObject(id, bound)) && bound)
        return std::dynamic_pointer_cast<IShellFolder2>(bound);
    return nullptr;
}

std::string FindDataColumnText(const WIN32_FIND_DATA& data, int column) {
    bool isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // Column 1 is the size in bytes ("-1" for folders), 2 the extension, 3 the modified time and 4
    // the raw attribute bits in decimal. Any other column, 0 included, is empty.
    switch (column) {
        case 1: {
            if (isFolder) return "-1";
            // Joins the two 32-bit halves into one size: a high half of 1 with a low half of 0
            // gives 4294967296.
            std::uint64_t size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
            return std::to_string(size);
        }
        case 2: return acshell::NameExtension(data.cFileName);
        case 3: return acshell::DateTimeText(isFolder ? -1 : acshell::UnixSecondsOf(data.ftLastWriteTime));
        case 4: return std::to_string(data.dwFileAttributes);
        default: return {};
    }
}

}  // namespace parch
