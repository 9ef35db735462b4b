#pragma once
// What an open or save dialog's file list shows, read through its list view's messages.

#include "platform/win/FileDialogs.h"
#include "platform/win/WinApi.h"

#include <string>
#include <vector>

namespace parch::test {

inline std::vector<std::string> ListedFileNames(HWND dialog) {
    std::vector<std::string> names;
    HWND list = GetDlgItem(dialog, lst1);
    char text[256] = {};
    LVITEM item;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    const auto count = static_cast<int>(SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < count; ++row) {
        SendMessage(list, LVM_GETITEMTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
        names.emplace_back(text);
    }
    return names;
}

}  // namespace parch::test
