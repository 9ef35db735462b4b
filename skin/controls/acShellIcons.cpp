/*
 * Fetches the shell's system image lists and item icon indexes through SHGetFileInfo. The list
 * handles come back as the call's return value, while an item's index comes back in the filled
 * SHFILEINFO. The small list is also wrapped once in a process-wide alpha image list that shares
 * the system handle.
 */
#include "skin/controls/acShellCtrls.h"

#include "framework/ImgList.h"
#include "platform/win/ShellFileInfo.h"
#include "skin/engine/acAlphaImageList.h"

namespace parch {

HIMAGELIST ShellSmallImages() {
    SHFILEINFO info;
    return reinterpret_cast<HIMAGELIST>(
        SHGetFileInfo("/", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
}

HIMAGELIST ShellLargeImages() {
    SHFILEINFO info;
    return reinterpret_cast<HIMAGELIST>(SHGetFileInfo("/", 0, &info, sizeof info, SHGFI_SYSICONINDEX));
}

TCustomImageList* ShellSmallAlphaImages() {
    // Built on first use and kept for the life of the process, so every call returns the same
    // wrapper.
    static const std::unique_ptr<TsAlphaImageList> images = [] {
        auto list = std::make_unique<TsAlphaImageList>(nullptr);
        // The wrapper's own empty list goes when it takes the system's; the system's is only lent.
        list->SetHandle(ShellSmallImages());
        list->SetShareImages(true);
        list->SetBkColor(clNone);
        return list;
    }();
    return images.get();
}

int ShellIconIndex(LPCITEMIDLIST absoluteId, bool large, bool open) {
    UINT flags = SHGFI_PIDL | SHGFI_SYSICONINDEX;
    if (open) flags |= SHGFI_OPENICON;
    if (!large) flags |= SHGFI_SMALLICON;
    SHFILEINFO info;
    // With SHGFI_PIDL set, the path argument carries the absolute ID list instead of a file name.
    SHGetFileInfo(reinterpret_cast<const char*>(absoluteId), 0, &info, sizeof info, flags);
    return info.iIcon;
}

}  // namespace parch
