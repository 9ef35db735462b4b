/*
 * Keeps the clipboard's text and at most one 32-bit picture in a single process-wide record, with
 * every read and write taken under its mutex. Text goes through an installed backend when the
 * backend has the matching get or set, and otherwise through the stored string. Pictures never
 * reach the backend: they stay in process and are accepted only when their header and pixel data
 * agree.
 */
#include "platform/win/Clipboard.h"

#include <mutex>

namespace parch::win {

namespace {

struct ClipboardState {
    std::mutex mutex;
    std::string text;
    std::optional<ClipboardPicture> picture;
    ClipboardBackend backend;
};

ClipboardState& Clip() {
    // Allocated once and never deleted, so calls made while other statics are being torn down
    // still find it.
    static auto* state = new ClipboardState;
    return *state;
}

// Accepts only an uncompressed, single-plane, 32-bit picture whose header is exactly a
// BITMAPINFOHEADER, with a positive width and a nonzero height of either sign.
bool IsWhole32BitPicture(const ClipboardPicture& picture) {
    const BITMAPINFOHEADER& h = picture.header;
    if (h.biSize != sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 || h.biBitCount != 32 || h.biCompression != BI_RGB)
        return false;
    if (h.biWidth <= 0 || h.biHeight == 0) return false;
    const std::int64_t height = h.biHeight < 0 ? -std::int64_t{h.biHeight} : std::int64_t{h.biHeight};
    // Compared in pixels: width * height stays below 2^62, four times that need not.
    const std::size_t bytes = picture.pixels.size();
    // The byte count must be whole pixels and exactly width times height. For example, width 2 and
    // height -3 (rows stored top-down) need 6 pixels, so 24 bytes.
    return bytes % 4 == 0 && std::int64_t{h.biWidth} * height == static_cast<std::int64_t>(bytes / 4);
}

}  // namespace

void SetClipboardBackend(ClipboardBackend backend) {
    std::lock_guard guard(Clip().mutex);
    Clip().backend = std::move(backend);
}

}  // namespace parch::win

namespace parch {

std::string GetClipboardText() {
    auto& clip = win::Clip();
    std::lock_guard guard(clip.mutex);
    // The backend is called with the mutex held, and its get and set are checked separately, so a
    // backend may supply only one of them.
    return clip.backend.get ? clip.backend.get() : clip.text;
}

void SetClipboardText(const std::string& text) {
    auto& clip = win::Clip();
    std::lock_guard guard(clip.mutex);
    if (clip.backend.set)
        clip.backend.set(text);
    else
        clip.text = text;
}

bool HasClipboardPicture() {
    auto& clip = win::Clip();
    std::lock_guard guard(clip.mutex);
    return clip.picture.has_value();
}

std::optional<ClipboardPicture> GetClipboardPicture() {
    auto& clip = win::Clip();
    std::lock_guard guard(clip.mutex);
    return clip.picture;
}

bool SetClipboardPicture(ClipboardPicture picture) {
    if (!win::IsWhole32BitPicture(picture)) return false;
    auto& clip = win::Clip();
    std::lock_guard guard(clip.mutex);
    clip.picture = std::move(picture);
    return true;
}

}  // namespace parch
