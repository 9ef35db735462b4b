/*
 * Implements LoadImage, CopyImage and byte-based loaders for bitmaps, icons and cursors that come
 * from files or module resources. Bitmaps are decoded from BMP or PNG, then Finished resizes them
 * or converts them to the kind asked for. Icons are decoded, scaled by nearest neighbour and
 * turned into handles by Adopt. A process-wide Registry records where each loaded icon came from,
 * so that CopyImage with LR_COPYFROMRESOURCE can reload a better-sized entry. The Registry also
 * caches LR_SHARED images by module, name, type and size, and a cached image is reused only while
 * it still exists.
 */
#include "platform/win/ImageLoading.h"

#include <map>
#include <memory>
#include <mutex>
#include <tuple>

#include "platform/gdi/Bitmaps.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/BmpFile.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/IconFile.h"
#include "platform/gdi/ImagePixels.h"
#include "platform/gdi/PngFile.h"
#include "platform/os/Files.h"
#include "platform/win/SystemValues.h"

namespace parch {
namespace imageloading {

// Where an icon came from, so that LR_COPYFROMRESOURCE can take another entry.
struct Origin {
    std::shared_ptr<const std::string> file;  // a whole file's bytes, or null for a resource
    HINSTANCE module = nullptr;
    std::string name;  // resource name as given (a number is kept as "#n")
    // Whether the icon was loaded as a cursor; a reload passes it back unchanged.
    bool cursor = false;
};

using SharedKey = std::tuple<HINSTANCE, std::string, UINT, int, int>;

// Both maps share one mutex, and each member holds it only for its own lookup or store.
class Registry {
public:
    static Registry& Instance() {
        static Registry registry;
        return registry;
    }
    void Remember(HICON icon, Origin origin) {
        std::lock_guard lock(mutex_);
        origins_[icon] = std::move(origin);
    }
    bool OriginOf(HICON icon, Origin& origin) {
        std::lock_guard lock(mutex_);
        auto it = origins_.find(icon);
        if (it == origins_.end()) return false;
        // Copies the Origin; the file bytes stay shared through the shared_ptr.
        origin = it->second;
        return true;
    }
    // Null when nothing is cached for the key; the caller must still check that the handle is
    // alive.
    void* Shared(const SharedKey& key) {
        std::lock_guard lock(mutex_);
        auto it = shared_.find(key);
        return it == shared_.end() ? nullptr : it->second;
    }
    void SetShared(const SharedKey& key, void* image) {
        std::lock_guard lock(mutex_);
        shared_[key] = image;
    }

private:
    std::mutex mutex_;
    std::map<HICON, Origin> origins_;
    std::map<SharedKey, void*> shared_;
};

// Null gives empty text, and a resource number such as 5 gives "#5".
std::string NameText(const char* name) {
    if (!name) return {};
    if (IS_INTRESOURCE(name)) return "#" + std::to_string(reinterpret_cast<std::uintptr_t>(name));
    return name;
}

IconImage Scaled(IconImage image, int cx, int cy) {
    // A size of 0 or less, or the picture's own size, returns the image unchanged. Otherwise the
    // mask is scaled, together with either the XOR bits or the colour pixels, depending on
    // Monochrome.
    if (cx <= 0 || cy <= 0 || (cx == image.width && cy == image.height)) return image;
    const int w = image.width, h = image.height;
    image.mask = imagepixels::ScaledNearest(image.mask, w, h, cx, cy);
    if (image.Monochrome())
        image.xorBits = imagepixels::ScaledNearest(image.xorBits, w, h, cx, cy);
    else
        image.color = imagepixels::ScaledNearest(image.color, w, h, cx, cy);
    image.width = cx;
    image.height = cy;
    return image;
}

// The size asked for: 0 is the picture's own size, or the system size with LR_DEFAULTSIZE.
void WantedSize(UINT type, UINT flags, int& cx, int& cy) {
    // Without LR_DEFAULTSIZE a 0 stays 0, and Scaled later keeps the picture's own size.
    if (!(flags & LR_DEFAULTSIZE)) return;
    if (cx == 0) cx = GetSystemMetrics(type == IMAGE_CURSOR ? SM_CXCURSOR : SM_CXICON);
    if (cy == 0) cy = GetSystemMetrics(type == IMAGE_CURSOR ? SM_CYCURSOR : SM_CYICON);
}

// Scales to the asked size first, then makes either a shared handle or an ordinary one; the second
// argument is true for icons.
HICON Adopt(IconImage image, bool cursor, POINT hotspot, int cx, int cy, bool shared) {
    image = Scaled(std::move(image), cx, cy);
    return shared ? CreateSharedIcon(std::move(image), !cursor, hotspot)
                  : CreateIconFromImage(std::move(image), !cursor, hotspot);
}

// PNG data is a single picture, never a cursor, and leaves hotspot unset. Other data goes to the
// icon-file decoder, which picks an entry by cx and cy and reports the cursor flag and hotspot.
// Error text is discarded.
bool DecodeIconBytes(const BYTE* data, std::size_t size, int cx, int cy, IconImage& image, POINT& hotspot,
                     bool& cursor) {
    std::string error;
    if (IsPngData(data, size)) {
        cursor = false;
        return DecodeIconPicture(data, size, image, error);
    }
    return DecodeIconFile(data, size, cx, cy, image, hotspot, cursor, error);
}

HICON IconFromFileBytes(std::shared_ptr<const std::string> file, int cx, int cy, bool wantCursor, bool shared) {
    IconImage image;
    POINT hotspot;
    bool cursor = wantCursor;
    if (!DecodeIconBytes(reinterpret_cast<const BYTE*>(file->data()), file->size(), cx, cy, image, hotspot, cursor))
        return nullptr;
    // The handle's kind follows wantCursor, not what the file says it is.
    HICON icon = Adopt(std::move(image), wantCursor, hotspot, cx, cy, shared);
    // Keeps the whole file's bytes so that CopyImage can decode another entry later.
    if (icon) Registry::Instance().Remember(icon, Origin{std::move(file), nullptr, {}, wantCursor});
    return icon;
}

// Reads the group directory, picks the best entry for cx and cy, and loads the one picture
// resource that entry names.
HICON IconFromResource(HINSTANCE module, const char* name, int cx, int cy, bool cursor, bool shared) {
    const std::string_view group = ResourceBytes(module, name, cursor ? RT_GROUP_CURSOR : RT_GROUP_ICON);
    IconDirectory directory;
    std::string error;
    if (!ReadIconDirectory(reinterpret_cast<const BYTE*>(group.data()), group.size(), true, directory, error))
        return nullptr;
    if (cursor)  // group entries of cursors hold plane and bit counts, not hotspots
        for (IconEntryInfo& entry : directory.entries) entry.bitCount = static_cast<int>(entry.hotspot.y);
    const int best = BestIconEntry(directory.entries, cx, cy);
    // In a resource group the field read as offset holds the picture's 16-bit resource id.
    const auto id = static_cast<WORD>(directory.entries[static_cast<std::size_t>(best)].offset);
    std::string_view picture = ResourceBytes(module, MAKEINTRESOURCE(id), cursor ? RT_CURSOR : RT_ICON);
    POINT hotspot;
    // A cursor picture begins with two little-endian 16-bit hotspot values, which are removed
    // before decoding; for example, bytes 10 00 05 00 give hotspot (16, 5).
    if (cursor) {
        if (picture.size() < 4) return nullptr;
        hotspot = POINT{static_cast<unsigned char>(picture[0]) | (static_cast<unsigned char>(picture[1]) << 8),
                        static_cast<unsigned char>(picture[2]) | (static_cast<unsigned char>(picture[3]) << 8)};
        picture.remove_prefix(4);
    }
    IconImage image;
    if (!DecodeIconPicture(reinterpret_cast<const BYTE*>(picture.data()), picture.size(), image, error)) return nullptr;
    HICON icon = Adopt(std::move(image), cursor, hotspot, cx, cy, shared);
    // The icon is remembered by module and name text for later reloads at another size.
    if (icon) Registry::Instance().Remember(icon, Origin{nullptr, module, NameText(name), cursor});
    return icon;
}

// A 32-bit copy of a bitmap at width x height (a DIB section or a device bitmap).
HBITMAP StretchedCopy(HBITMAP source, int width, int height, bool dibSection) {
    int w = 0, h = 0;
    if (!imagepixels::BitmapSize(source, w, h)) return nullptr;
    // A size of 0 or less keeps the source's size.
    if (width <= 0) width = w;
    if (height <= 0) height = h;
    HBITMAP copy = nullptr;
    // The DIB section starts all zero before StretchBlt fills it.
    if (dibSection) {
        std::vector<std::uint32_t> blank(static_cast<std::size_t>(width) * height, 0);
        copy = imagepixels::BitmapOfValues(width, height, blank.data()).release();
    } else {
        copy = CreateBitmap(width, height, 1, 32, nullptr);
    }
    HDC from = CreateCompatibleDC(nullptr);
    HDC to = CreateCompatibleDC(nullptr);
    // If the copy or either DC could not be made, or if StretchBlt fails, any copy made is deleted
    // and null is returned.
    bool ok = copy && from && to;
    if (ok) {
        HGDIOBJ oldFrom = SelectObject(from, source);
        HGDIOBJ oldTo = SelectObject(to, copy);
        ok = StretchBlt(to, 0, 0, width, height, from, 0, 0, w, h, SRCCOPY);
        SelectObject(from, oldFrom);
        SelectObject(to, oldTo);
    }
    if (from) DeleteDC(from);
    if (to) DeleteDC(to);
    if (!ok && copy) {
        DeleteObject(copy);
        copy = nullptr;
    }
    return copy;
}

// The loaded bitmap at the size and kind asked for; takes ownership of `bitmap`.
HBITMAP Finished(HBITMAP bitmap, int cx, int cy, UINT flags) {
    if (!bitmap) return nullptr;
    int w = 0, h = 0;
    imagepixels::BitmapSize(bitmap, w, h);
    // A size of 0 or less means the bitmap's own size.
    const bool sameSize = (cx <= 0 || cx == w) && (cy <= 0 || cy == h);
    // Only a DIB section at its own size comes back unchanged. Every other case goes through
    // StretchedCopy, and the original is deleted even when the copy fails.
    if (sameSize && (flags & LR_CREATEDIBSECTION)) return bitmap;
    HBITMAP copy = StretchedCopy(bitmap, cx, cy, flags & LR_CREATEDIBSECTION);
    DeleteObject(bitmap);
    return copy;
}

HBITMAP DecodeBitmapBytes(const BYTE* data, std::size_t size) {
    std::string error;
    // Anything that is not PNG is handed to the BMP reader; PNG pixels become a 32-bit DIB
    // section.
    if (!IsPngData(data, size)) return ReadBmp(data, size, error);
    DecodedPixels pixels;
    if (!DecodePng(data, size, pixels, error)) return nullptr;
    return imagepixels::BitmapOfValues(pixels.width, pixels.height, pixels.pixels.data()).release();
}

// Routes by LR_LOADFROMFILE first, then by type. `shared` matters only to icon and cursor
// creation.
void* LoadUnshared(HINSTANCE module, const char* name, UINT type, int cx, int cy, UINT flags, bool shared) {
    const bool cursor = type == IMAGE_CURSOR;
    if (flags & LR_LOADFROMFILE) {
        // Loading from a file needs a real path string, not a resource number.
        if (!name || IS_INTRESOURCE(name)) return nullptr;
        // The read is capped at kMaxImageFileBytes.
        std::optional<std::string> bytes = ReadFileBytes(name, static_cast<std::size_t>(kMaxImageFileBytes));
        if (!bytes) return nullptr;
        if (type == IMAGE_BITMAP)
            return Finished(DecodeBitmapBytes(reinterpret_cast<const BYTE*>(bytes->data()), bytes->size()), cx, cy,
                            flags);
        return IconFromFileBytes(std::make_shared<const std::string>(std::move(*bytes)), cx, cy, cursor, shared);
    }
    if (type == IMAGE_BITMAP) return Finished(LoadBitmapResource(module, name), cx, cy, flags);
    if (!module && cursor && IS_INTRESOURCE(name))  // the system cursors (IDC_ values)
        return SharedSystemCursor(static_cast<UINT>(reinterpret_cast<std::uintptr_t>(name)));
    return IconFromResource(module, name, cx, cy, cursor, shared);
}

// A cached handle is reused only while it is still a bitmap or a live icon; otherwise the image is
// loaded again and the cache entry is overwritten.
bool StillAlive(void* image, UINT type) {
    return type == IMAGE_BITMAP ? GetObjectType(static_cast<HGDIOBJ>(image)) == OBJ_BITMAP
                                : IsIconHandle(static_cast<HICON>(image));
}

}  // namespace imageloading

void* LoadImage(HINSTANCE module, const char* name, UINT type, int cx, int cy, UINT flags) {
    // Rejects types above IMAGE_CURSOR, negative sizes and a null name.
    if (type > IMAGE_CURSOR || cx < 0 || cy < 0 || !name) return nullptr;
    if (type != IMAGE_BITMAP) imageloading::WantedSize(type, flags, cx, cy);
    if (!(flags & LR_SHARED)) return imageloading::LoadUnshared(module, name, type, cx, cy, flags, false);
    // The key uses the sizes after WantedSize, so loads that resolve to the same default size
    // share one image. Flags are not part of the key, so a second shared load returns the first
    // one's image whatever its other LR_ flags.
    const imageloading::SharedKey key{module, imageloading::NameText(name), type, cx, cy};
    imageloading::Registry& registry = imageloading::Registry::Instance();
    if (void* known = registry.Shared(key); known && imageloading::StillAlive(known, type)) return known;
    void* image = imageloading::LoadUnshared(module, name, type, cx, cy, flags, true);
    if (image) registry.SetShared(key, image);
    return image;
}

void* CopyImage(void* image, UINT type, int cx, int cy, UINT flags) {
    if (!image || cx < 0 || cy < 0) return nullptr;
    void* copy = nullptr;
    if (type == IMAGE_BITMAP) {
        auto* bitmap = static_cast<HBITMAP>(image);
        if (GetObjectType(bitmap) != OBJ_BITMAP) return nullptr;
        // A DIB section source stays a DIB section in the copy even without LR_CREATEDIBSECTION.
        copy = imageloading::StretchedCopy(bitmap, cx, cy,
                                           (flags & LR_CREATEDIBSECTION) || ResolveHandle(bitmap)->IsDib());
        // LR_COPYDELETEORG deletes the original only when a copy was made.
        if (copy && (flags & LR_COPYDELETEORG)) DeleteObject(bitmap);
        return copy;
    }
    if (type != IMAGE_ICON && type != IMAGE_CURSOR) return nullptr;
    auto* icon = static_cast<HICON>(image);
    IconImage picture;
    if (!GetIconImage(icon, picture)) return nullptr;
    // LR_COPYRETURNORG gives back the same handle when the asked size matches the icon's current
    // size.
    if ((flags & LR_COPYRETURNORG) && (cx == 0 || cx == picture.width) && (cy == 0 || cy == picture.height))
        return icon;
    imageloading::Origin origin;
    // Reloads from the icon's file or resource at the asked size; if no origin is known or the
    // reload fails, the icon's own pixels are rescaled below.
    if ((flags & LR_COPYFROMRESOURCE) && imageloading::Registry::Instance().OriginOf(icon, origin)) {
        // A size of 0 means the icon's current size.
        const int wantX = cx ? cx : picture.width, wantY = cy ? cy : picture.height;
        if (origin.file)
            copy = imageloading::IconFromFileBytes(origin.file, wantX, wantY, origin.cursor, false);
        else
            copy =
                imageloading::IconFromResource(origin.module, origin.name.c_str(), wantX, wantY, origin.cursor, false);
    }
    if (!copy) {
        ICONINFO info{};
        const bool cursor = type == IMAGE_CURSOR;
        POINT hotspot;
        // The hotspot is taken from GetIconInfo, whose returned bitmaps belong to the caller and
        // are deleted here.
        if (GetIconInfo(icon, &info)) {
            hotspot = POINT{static_cast<LONG>(info.xHotspot), static_cast<LONG>(info.yHotspot)};
            DeleteObject(info.hbmMask);
            if (info.hbmColor) DeleteObject(info.hbmColor);
        }
        copy = imageloading::Adopt(std::move(picture), cursor, hotspot, cx, cy, false);
    }
    if (copy && (flags & LR_COPYDELETEORG)) DestroyIcon(icon);
    return copy;
}

// The bytes are copied into a shared string, so the caller's buffer is not needed after the call
// and the Registry can reload from the copy.
HICON IconFromBytes(const BYTE* data, std::size_t size, int cx, int cy, bool wantCursor) {
    if (!data) return nullptr;
    return imageloading::IconFromFileBytes(
        std::make_shared<const std::string>(reinterpret_cast<const char*>(data), size), cx, cy, wantCursor, false);
}

HBITMAP BitmapFromBytes(const BYTE* data, std::size_t size, bool dibSection) {
    if (!data) return nullptr;
    // The bitmap keeps its own size; with dibSection false it is converted to a device bitmap.
    return imageloading::Finished(imageloading::DecodeBitmapBytes(data, size), 0, 0,
                                  dibSection ? LR_CREATEDIBSECTION : 0);
}

}  // namespace parch
