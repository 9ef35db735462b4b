/*
 * Carries files dropped by the display back end to the window that accepts them. DropFiles finds
 * the target and stores a Drop in a process-wide table guarded by a mutex. It then posts
 * WM_DROPFILES, using the Drop's address as the HDROP. DragQueryFile reads from that table, and
 * DragFinish removes and frees the entry. A handle is usable only until DragFinish; afterwards
 * DragQueryFile returns 0 for it.
 */
#include "platform/win/FileDrop.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/win/Messages.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowTree.h"

namespace parch::win {

namespace {

struct Drop {
    std::vector<std::string> files;
    // The drop point in the target's client coordinates.
    POINT client;
    // Whether that point lies inside the client rectangle.
    bool inClient = false;
};

struct Drops {
    std::mutex mutex;
    std::unordered_map<HDROP, std::unique_ptr<Drop>> live;
};

Drops& AllDrops() {
    // Never deleted, so the table stays usable during static destruction.
    static auto* drops = new Drops;
    return *drops;
}

}  // namespace

bool DropFiles(POINT screen, std::vector<std::string> files) {
    HWND target = WindowFromPoint(screen);
    // Climbs parents until one has WS_EX_ACCEPTFILES; reaching null or the desktop means no window
    // takes the drop.
    while (target && !(GetWindowLongPtr(target, GWL_EXSTYLE) & WS_EX_ACCEPTFILES))
        target = GetAncestor(target, GA_PARENT);
    if (!target || target == GetDesktopWindow()) return false;
    auto drop = std::make_unique<Drop>();
    drop->files = std::move(files);
    drop->client = screen;
    ScreenToClient(target, &drop->client);
    RECT client;
    GetClientRect(target, &client);
    // Right and bottom edges are excluded: a point counts only when 0 <= x < right and 0 <= y <
    // bottom.
    drop->inClient =
        drop->client.x >= 0 && drop->client.y >= 0 && drop->client.x < client.right && drop->client.y < client.bottom;
    // The Drop's address serves as the handle, unique while the entry lives.
    auto handle = reinterpret_cast<HDROP>(drop.get());
    {
        std::lock_guard guard(AllDrops().mutex);
        AllDrops().live.emplace(handle, std::move(drop));
    }
    if (PostMessage(target, WM_DROPFILES, reinterpret_cast<WPARAM>(handle), 0)) return true;
    // When the post fails, no window will call DragFinish, so the entry is freed here.
    DragFinish(handle);
    return false;
}

}  // namespace parch::win

namespace parch {

using namespace win;

void DragAcceptFiles(HWND hwnd, BOOL accept) {
    LONG_PTR ex = GetWindowLongPtr(hwnd, GWL_EXSTYLE);
    SetWindowLongPtr(hwnd, GWL_EXSTYLE,
                     accept ? (ex | WS_EX_ACCEPTFILES) : (ex & ~static_cast<LONG_PTR>(WS_EX_ACCEPTFILES)));
}

UINT DragQueryFile(HDROP drop, UINT index, char* buffer, UINT size) {
    std::lock_guard guard(AllDrops().mutex);
    auto it = AllDrops().live.find(drop);
    if (it == AllDrops().live.end()) return 0;
    const auto& files = it->second->files;
    // With index 0xFFFFFFFF, buffer and size are ignored.
    if (index == 0xFFFFFFFF) return static_cast<UINT>(files.size());
    if (index >= files.size()) return 0;
    const std::string& name = files[index];
    if (!buffer) return static_cast<UINT>(name.size());
    if (size == 0) return 0;
    // Example: a 10-byte name with size 5 copies 4 bytes plus the NUL and returns 4.
    const std::size_t n = std::min<std::size_t>(name.size(), size - 1);
    std::memcpy(buffer, name.data(), n);
    buffer[n] = 0;
    return static_cast<UINT>(n);
}

void DragFinish(HDROP drop) {
    std::lock_guard guard(AllDrops().mutex);
    AllDrops().live.erase(drop);
}

}  // namespace parch
