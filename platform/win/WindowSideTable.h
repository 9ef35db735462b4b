#pragma once
// Per-window data kept beside the window records by the parts of the window system that own
// it (scroll bars, the frame's look). A window's entries go with its record: every table is
// known to ForgetInSideTables, which the record's removal calls. Lock held for every call.

#include <unordered_map>

#include "platform/win/WinState.h"

namespace parch::win {

// The tables' common face, as the removal of a window record sees them.
class SideTableBase {
public:
    SideTableBase(const SideTableBase&) = delete;
    SideTableBase& operator=(const SideTableBase&) = delete;

    virtual void Erase(HWND hwnd) = 0;

protected:
    SideTableBase();
    ~SideTableBase();
};

// Drops the window's entries from every table (lock held).
void ForgetInSideTables(HWND hwnd);

template <typename T>
class WindowSideTable final : public SideTableBase {
public:
    WindowSideTable() = default;

    T* Find(HWND hwnd) {
        auto it = entries_.find(hwnd);
        return it == entries_.end() ? nullptr : &it->second;
    }

    // The entry of a live window, made from init when missing. An entry asked for a window
    // that is gone already is dropped when the table has grown.
    T& Get(HWND hwnd, const T& init = T{}) {
        if (T* found = Find(hwnd)) return *found;
        if (entries_.size() >= pruneAt_) {
            std::erase_if(entries_, [](const auto& entry) { return FindLive(entry.first) == nullptr; });
            pruneAt_ = 2 * entries_.size() + 16;
        }
        return entries_.emplace(hwnd, init).first->second;
    }

    void Erase(HWND hwnd) override { entries_.erase(hwnd); }

private:
    std::unordered_map<HWND, T> entries_;
    std::size_t pruneAt_ = 16;
};

}  // namespace parch::win
