/*
 * Keeps image lists as per-image pixel vectors in a process-wide table keyed by opaque handles,
 * and implements the ImageList_* calls on top of them. Each public call takes the table's
 * recursive lock, usually through WithList, finds the handle and acts on the ImageList only while
 * it is live. Bitmaps and icons are cut or scaled into ListImage pixels on the way in. Composed
 * turns one image into premultiplied pixels that Blend hands to AlphaBlend on the way out. Every
 * change calls Changed, so the strip bitmaps returned by ImageList_GetImageInfo are rebuilt lazily
 * by RebuildStrip.
 */
#include "platform/win/ImageLists.h"

#include <array>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/gdi/Bitmaps.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/PixelView.h"
#include "platform/gdi/SystemColors.h"
#include "platform/gdi/ImagePixels.h"

namespace parch {
namespace imagelists {

using imagepixels::OwnedBitmap;

// Largest number of images one list may hold (a bound on memory from callers' counts).
constexpr std::int64_t kMaxImages = 1 << 16;
// Bound on the image count times cx times cy for one list; Room checks it together with
// kMaxImages.
constexpr std::int64_t kMaxListPixels = std::int64_t{1} << 26;

// One cx by cy picture stored row by row: color always holds PixelCount entries, and mask holds as
// many in a masked list and is empty otherwise.
struct ListImage {
    std::vector<std::uint32_t> color;  // straight alpha; alpha bytes 0 when !hasAlpha
    std::vector<std::uint8_t> mask;    // 1: transparent; masked lists only
    bool hasAlpha = false;
};

// State of one list. Every image is cx by cy, and overlays maps an overlay number to an index into
// images.
struct ImageList {
    int cx = 0;
    int cy = 0;
    UINT flags = 0;
    // Stored as given, clamped to at least 1 by ImageList_Create; nothing here reads it back.
    int grow = 4;
    // Used by Draw whenever a request asks for CLR_DEFAULT as its background.
    COLORREF background = CLR_NONE;
    std::vector<ListImage> images;
    std::array<int, 16> overlays{};  // overlay number -> image index, -1 unset
    // Set by ImageList_SetSystemList; ImageList_Destroy refuses a list while it is true.
    bool system = false;
    // The whole list as bitmaps, for ImageList_GetImageInfo; rebuilt after changes.
    OwnedBitmap strip;
    // Made only for masked lists and left null otherwise, so hbmMask comes back null for an
    // unmasked list.
    OwnedBitmap stripMask;
    // Cleared by Changed; while it is true RebuildStrip returns at once.
    bool stripValid = false;

    bool Masked() const { return flags & ILC_MASK; }
    // 0xFE covers every colour-depth bit (it is ILC_COLORDDB's value), so only a depth of exactly
    // ILC_COLOR32 keeps per-pixel alpha; ILC_MASK in bit 0 does not affect the test.
    bool KeepsAlpha() const { return (flags & 0xFE) == ILC_COLOR32; }
    // The product is taken in size_t, so large sides cannot overflow int.
    std::size_t PixelCount() const { return static_cast<std::size_t>(cx) * cy; }
    bool Valid(int index) const { return index >= 0 && index < static_cast<int>(images.size()); }
    // Must follow every change to images or their pixels, or GetImageInfo would hand out an
    // outdated strip.
    void Changed() { stripValid = false; }
    // A black image that is fully transparent in a masked list; ImageList_SetImageCount fills new
    // slots with copies of it.
    ListImage Blank() const {
        ListImage image;
        image.color.assign(PixelCount(), 0);
        if (Masked()) image.mask.assign(PixelCount(), 1);
        return image;
    }
};

// Process-wide owner of every live list. The map holds each ImageList through a unique_ptr, so
// Remove frees it. Callers hold Mutex() around Find and around every use of the returned pointer.
class ListTable {
public:
    static ListTable& Instance() {
        static ListTable table;
        return table;
    }
    std::recursive_mutex& Mutex() { return mutex_; }

    // The counter only grows, so each call returns a value not handed out before and a destroyed
    // list's handle finds nothing instead of a newer list. The caller must hold the mutex.
    HIMAGELIST Add(std::unique_ptr<ImageList> list) {
        nextHandle_ += 4;
        auto handle = reinterpret_cast<HIMAGELIST>(nextHandle_);
        lists_.emplace(handle, std::move(list));
        return handle;
    }
    // Null for a handle that is not in the table, including the handle of a destroyed list.
    ImageList* Find(HIMAGELIST handle) {
        auto it = lists_.find(handle);
        return it == lists_.end() ? nullptr : it->second.get();
    }
    void Remove(HIMAGELIST handle) { lists_.erase(handle); }

private:
    std::recursive_mutex mutex_;
    std::unordered_map<HIMAGELIST, std::unique_ptr<ImageList>> lists_;
    // Handle counter; Add steps it by 4 before each use.
    std::uintptr_t nextHandle_ = 0x6C000000;
};

// Runs `action` on the live list under the table's lock; `failure` for a stale handle.
template <class Result, class Action>
Result WithList(HIMAGELIST handle, Result failure, Action action) {
    // The lock is held until the action returns, so no other thread can remove the list while it
    // runs. A null handle yields `failure` without a lookup.
    ListTable& table = ListTable::Instance();
    std::lock_guard lock(table.Mutex());
    ImageList* list = handle ? table.Find(handle) : nullptr;
    return list ? action(*list) : failure;
}

// Whether `more` images fit within the list's bounds.
bool Room(const ImageList& list, std::int64_t more) {
    // `more` may be negative when ImageList_SetImageCount shrinks a list. The product is 64-bit:
    // with 256 by 256 images (65536 pixels each), at most 1024 fit under the 2^26 pixel bound.
    const std::int64_t count = static_cast<std::int64_t>(list.images.size()) + more;
    return count <= kMaxImages && count * list.cx * list.cy <= kMaxListPixels;
}

// True when any pixel has a nonzero top (alpha) byte.
bool HasAnyAlpha(const std::vector<std::uint32_t>& pixels) {
    for (std::uint32_t c : pixels)
        if (c >> 24) return true;
    return false;
}

// Sets hasAlpha once per image. Alpha is kept only when the list keeps alpha and some pixel's
// alpha is nonzero; otherwise every alpha byte is cleared. So an image whose alpha is all zero,
// even in a 32-bit list, is drawn as opaque RGB rather than as fully transparent.
void SettleAlpha(const ImageList& list, ListImage& image) {
    image.hasAlpha = list.KeepsAlpha() && HasAnyAlpha(image.color);
    if (!image.hasAlpha)
        for (std::uint32_t& c : image.color) c &= 0x00FFFFFFu;
}

// The `index`-th cx-wide block of a picture `width` wide (rows beyond `height` stay 0).
std::vector<std::uint32_t> Block(const std::vector<std::uint32_t>& pixels, int width, int height, int index, int cx,
                                 int cy) {
    // Columns past `width` also stay 0. For example, width 40, cx 16 and index 2 copy source
    // columns 32 to 39 and leave 8 columns black. sx is computed in 64 bits so index times cx
    // cannot overflow.
    std::vector<std::uint32_t> out(static_cast<std::size_t>(cx) * cy, 0);
    for (int y = 0; y < std::min(cy, height); ++y)
        for (int x = 0; x < cx; ++x) {
            const std::int64_t sx = static_cast<std::int64_t>(index) * cx + x;
            if (sx < width)
                out[static_cast<std::size_t>(y) * cx + x] = pixels[static_cast<std::size_t>(y) * width + sx];
        }
    return out;
}

// Cuts a bitmap (and its mask) into the list's images. False when a handle is bad or the
// bitmap is narrower than one image.
bool ImagesOfBitmap(const ImageList& list, HBITMAP bitmap, HBITMAP mask, std::vector<ListImage>& out) {
    int width = 0, height = 0;
    // Only the top min(height, cy) rows are read; a bitmap shorter than cy leaves the bottom rows
    // of each image black through Block.
    if (!imagepixels::BitmapSize(bitmap, width, height) || width < list.cx) return false;
    const int rows = std::min(height, list.cy);
    std::vector<std::uint32_t> pixels, maskPixels;
    if (!imagepixels::ReadColors(bitmap, 0, rows, pixels)) return false;
    int maskWidth = 0, maskHeight = 0;
    // A mask handle is ignored in a list without ILC_MASK. A masked list given no mask bitmap gets
    // images whose mask bits are all 0, so they are fully opaque.
    const bool useMask = list.Masked() && mask;
    if (useMask) {
        if (!imagepixels::BitmapSize(mask, maskWidth, maskHeight)) return false;
        if (!imagepixels::ReadColors(mask, 0, std::min(maskHeight, list.cy), maskPixels)) return false;
    }
    // Only whole images are taken: a bitmap 50 wide in a list 16 wide gives 3 images, and its last
    // 2 columns are dropped.
    const int count = width / list.cx;
    // Checked before any image is built, so a bitmap holding too many images adds nothing.
    if (!Room(list, count)) return false;
    for (int i = 0; i < count; ++i) {
        ListImage image;
        image.color = Block(pixels, width, rows, i, list.cx, list.cy);
        if (list.Masked()) {
            image.mask.assign(list.PixelCount(), 0);
            if (useMask) {
                std::vector<std::uint32_t> m =
                    Block(maskPixels, maskWidth, std::min(maskHeight, list.cy), i, list.cx, list.cy);
                // The mask block is cut from the mask bitmap at its own width and height, at the
                // same index as the colour block.
                for (std::size_t k = 0; k < m.size(); ++k) image.mask[k] = imagepixels::MaskBit(m[k]);
            }
        }
        SettleAlpha(list, image);
        out.push_back(std::move(image));
    }
    return true;
}

// Scales the icon's mask and pixels to cx by cy by nearest neighbour, turning a monochrome icon's
// XOR bits into white or black pixels. Without kept alpha, pixels under the icon's mask are
// blackened and the icon mask becomes the list's mask; with kept alpha, a masked list's mask is
// taken from alpha 0 instead.
ListImage ImageOfIcon(const ImageList& list, const IconImage& icon) {
    ListImage image;
    const int w = icon.width, h = icon.height;
    std::vector<std::uint8_t> mask = imagepixels::ScaledNearest(icon.mask, w, h, list.cx, list.cy);
    if (icon.Monochrome()) {
        std::vector<std::uint8_t> bits = imagepixels::ScaledNearest(icon.xorBits, w, h, list.cx, list.cy);
        for (std::uint8_t b : bits) image.color.push_back(b ? 0x00FFFFFFu : 0u);
    } else {
        image.color = imagepixels::ScaledNearest(icon.color, w, h, list.cx, list.cy);
    }
    const bool alpha = icon.hasAlpha && list.KeepsAlpha();
    for (std::size_t k = 0; k < image.color.size(); ++k)
        if (!alpha && mask[k]) image.color[k] = 0;  // what the icon shows through stays black
    if (list.Masked()) image.mask = alpha ? std::vector<std::uint8_t>(list.PixelCount(), 0) : mask;
    // In an unmasked list this loop changes nothing; in a masked one, transparent means alpha 0.
    if (alpha)
        for (std::size_t k = 0; k < image.color.size(); ++k)
            if (list.Masked()) image.mask[k] = (image.color[k] >> 24) == 0;
    // SettleAlpha can still clear hasAlpha when no pixel has alpha, which leaves the colour as
    // opaque RGB.
    SettleAlpha(list, image);
    return image;
}

// An icon of one image: alpha images keep their alpha, others their mask.
IconImage IconOfImage(const ImageList& list, const ListImage& image) {
    IconImage icon;
    icon.width = list.cx;
    icon.height = list.cy;
    icon.color = image.color;
    // Icon mask 1 means transparent. An alpha image derives it from alpha 0, a masked image copies
    // its own mask and blackens those pixels, and any other image stays fully opaque.
    icon.mask.assign(list.PixelCount(), 0);
    for (std::size_t k = 0; k < icon.mask.size(); ++k) {
        if (image.hasAlpha)
            icon.mask[k] = (image.color[k] >> 24) == 0;
        else if (list.Masked() && image.mask[k]) {
            icon.mask[k] = 1;
            icon.color[k] = 0;
        }
    }
    return icon;
}

// Per-channel average of two RGB colours weighted in quarters and rounded to nearest; the result's
// alpha byte is 0. For example, channels 0x00 and 0xFF with otherPart 2 give (0*2 + 255*2 + 2) / 4
// = 128.
std::uint32_t Mix(std::uint32_t rgb, std::uint32_t other, unsigned otherPart /* of 4 */) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const unsigned a = (rgb >> shift) & 0xFF, b = (other >> shift) & 0xFF;
        out |= static_cast<std::uint32_t>((a * (4 - otherPart) + b * otherPart + 2) / 4) << shift;
    }
    return out;
}

// An opaque pixel: `rgb` at `alpha` over `back`.
std::uint32_t Over(std::uint32_t rgb, unsigned alpha, std::uint32_t back) {
    std::uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const unsigned a = (rgb >> shift) & 0xFF, b = (back >> shift) & 0xFF;
        // Rounded to nearest: 0xFF at alpha 128 over 0x00 gives (255*128 + 127) / 255 = 128.
        out |= static_cast<std::uint32_t>((a * alpha + b * (255 - alpha) + 127) / 255) << shift;
    }
    return out;
}

// Parameters from ImageList_DrawEx. Width and height of 0 mean the whole image; Draw clamps both
// sizes and resolves a CLR_DEFAULT background before Composed sees them.
struct DrawRequest {
    int width = 0;
    int height = 0;
    COLORREF background = CLR_NONE;
    COLORREF foreground = CLR_DEFAULT;
    UINT style = 0;
};

// The image's pixels ready for AlphaBlend (premultiplied): transparency as alpha 0, the
// background colour and the blend colour already applied.
std::vector<std::uint32_t> Composed(const ImageList& list, const ListImage& image, const DrawRequest& r) {
    // After Draw's clamp, width and height never exceed cx and cy, so k stays inside the image;
    // output rows are r.width wide.
    std::vector<std::uint32_t> out(static_cast<std::size_t>(r.width) * r.height, 0);
    // With no background to paint (CLR_NONE or ILD_TRANSPARENT), transparent pixels keep alpha 0
    // and are blended over the destination. Otherwise each pixel is made opaque over the
    // background colour.
    const bool transparent = (r.style & ILD_TRANSPARENT) || r.background == CLR_NONE;
    // ILD_BLEND50 wins when both blend bits are set.
    const unsigned blendPart = (r.style & ILD_BLEND50) ? 2 : (r.style & ILD_BLEND25) ? 1 : 0;
    const std::uint32_t back = ColorOfColorRef(r.background);
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
            const std::size_t k = static_cast<std::size_t>(y) * list.cx + x;
            const std::uint32_t c = image.color[k];
            const bool masked = list.Masked() && image.mask[k];
            std::uint32_t pixel;
            // ILD_MASK draws the mask alone: opaque white where the image is transparent and
            // opaque black elsewhere.
            if (r.style & ILD_MASK) {
                const bool clear = image.hasAlpha ? (c >> 24) == 0 : masked;
                pixel = clear ? 0xFFFFFFFFu : 0xFF000000u;
            } else {
                // ILD_IMAGE ignores a non-alpha image's mask; an alpha image always uses its own
                // alpha.
                unsigned alpha = image.hasAlpha ? c >> 24 : (masked && !(r.style & ILD_IMAGE)) ? 0 : 255;
                std::uint32_t rgb = c & 0xFFFFFF;
                if (blendPart && alpha) {
                    // With foreground CLR_NONE the pixel is faded instead of tinted: alpha 255
                    // becomes 127 under BLEND50 or 191 under BLEND25. Otherwise the blend colour,
                    // the highlight colour for CLR_DEFAULT, is mixed into rgb by blendPart
                    // quarters.
                    if (r.foreground == CLR_NONE)
                        alpha = alpha * (4 - blendPart) / 4;
                    else
                        rgb = Mix(
                            rgb,
                            ColorOfColorRef(r.foreground == CLR_DEFAULT ? GetSysColor(COLOR_HIGHLIGHT) : r.foreground),
                            blendPart);
                }
                // Transparent drawing needs premultiplied pixels. Over already yields alpha 255,
                // so AlphaBlend then simply copies the pixel.
                pixel = transparent ? imagepixels::Premultiplied(rgb | alpha << 24) : Over(rgb, alpha, back);
            }
            out[static_cast<std::size_t>(y) * r.width + x] = pixel;
        }
    return out;
}

// Wraps the pixels in a temporary bitmap, selects it into a memory DC and calls AlphaBlend with
// per-pixel source alpha, so the pixels must already be premultiplied. The DC's old selection is
// restored before the DC is deleted.
bool Blend(HDC dc, int x, int y, int width, int height, const std::vector<std::uint32_t>& pixels) {
    OwnedBitmap bitmap = imagepixels::BitmapOfValues(width, height, pixels.data());
    HDC memory = bitmap ? CreateCompatibleDC(nullptr) : nullptr;
    if (!memory) return false;
    HGDIOBJ old = SelectObject(memory, bitmap.get());
    const bool ok = AlphaBlend(dc, x, y, width, height, memory, 0, 0, width, height,
                               BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
    SelectObject(memory, old);
    DeleteDC(memory);
    return ok;
}

// The overlay is drawn second at the same size and with the same colours but forced transparent,
// so the base image shows around it. A failed overlay blend does not change the result.
bool Draw(const ImageList& list, int index, HDC dc, int x, int y, DrawRequest request) {
    if (!list.Valid(index) || !ResolveHandle(dc)) return false;
    if (request.width <= 0 || request.width > list.cx) request.width = list.cx;
    if (request.height <= 0 || request.height > list.cy) request.height = list.cy;
    if (request.background == CLR_DEFAULT) request.background = list.background;
    if (!Blend(dc, x, y, request.width, request.height, Composed(list, list.images[index], request))) return false;
    // The overlay number sits in bits 8 to 11 of the style (INDEXTOOVERLAYMASK). Zero means none,
    // and Valid skips a slot still at -1 or past the current image count.
    const UINT overlay = (request.style & ILD_OVERLAYMASK) >> 8;
    if (overlay && !(request.style & ILD_MASK) && list.Valid(list.overlays[overlay])) {
        request.style = (request.style & ~ILD_OVERLAYMASK) | ILD_TRANSPARENT;
        Blend(dc, x, y, request.width, request.height, Composed(list, list.images[list.overlays[overlay]], request));
    }
    return true;
}

// Lays the images side by side in one row, image i at x = i * cx, which matches
// ImageList_GetImageRect. An empty list still gets a strip cx wide. If a bitmap cannot be made,
// stripValid stays false and false is returned.
bool RebuildStrip(ImageList& list) {
    if (list.stripValid) return true;
    const int count = static_cast<int>(list.images.size());
    const int width = list.cx * std::max(count, 1);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * list.cy, 0);
    std::vector<std::uint8_t> mask(pixels.size(), 0);
    for (int i = 0; i < count; ++i)
        for (int y = 0; y < list.cy; ++y)
            for (int x = 0; x < list.cx; ++x) {
                const std::size_t from = static_cast<std::size_t>(y) * list.cx + x;
                const std::size_t to = static_cast<std::size_t>(y) * width + static_cast<std::size_t>(i) * list.cx + x;
                pixels[to] = list.images[i].color[from];
                if (list.Masked()) mask[to] = list.images[i].mask[from];
            }
    list.strip = imagepixels::BitmapOfValues(width, list.cy, pixels.data());
    list.stripMask.reset(list.Masked() ? imagepixels::MonochromeBitmap(width, list.cy, mask.data()) : nullptr);
    list.stripValid = list.strip && (!list.Masked() || list.stripMask);
    return list.stripValid;
}

// Used by both Create and SetIconSize, so every list keeps sides between 1 and kMaxIconSide.
bool ValidSize(int cx, int cy) {
    return cx > 0 && cy > 0 && cx <= kMaxIconSide && cy <= kMaxIconSide;
}

}  // namespace imagelists

using imagelists::ImageList;
using imagelists::WithList;

// Flags are stored unchecked and `initial` only sizes the reservation. A new list has no images,
// no background and every overlay slot unset.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow) {
    if (!imagelists::ValidSize(cx, cy) || initial < 0) return nullptr;
    auto list = std::make_unique<ImageList>();
    list->cx = cx;
    list->cy = cy;
    list->flags = flags;
    list->grow = std::max(grow, 1);
    list->overlays.fill(-1);
    // The initial count is only a capacity hint; keep it bounded.
    const std::int64_t hint =
        std::min<std::int64_t>(initial, imagelists::kMaxListPixels / (static_cast<std::int64_t>(cx) * cy));
    // The hint is capped by the pixel bound and then at 1024. For example, initial 100000 with 32
    // by 32 images gives 65536, which is then cut to 1024.
    list->images.reserve(static_cast<std::size_t>(std::min<std::int64_t>(hint, 1024)));
    imagelists::ListTable& table = imagelists::ListTable::Instance();
    // The list is built before the lock is taken; the lock covers only Add.
    std::lock_guard lock(table.Mutex());
    return table.Add(std::move(list));
}

// Works on the table directly because Remove frees the list that was just inspected. Returns 0 for
// an unknown handle or for a system list.
BOOL ImageList_Destroy(HIMAGELIST handle) {
    imagelists::ListTable& table = imagelists::ListTable::Instance();
    std::lock_guard lock(table.Mutex());
    ImageList* list = handle ? table.Find(handle) : nullptr;
    if (!list || list->system) return 0;
    table.Remove(handle);
    return 1;
}

BOOL ImageList_SetSystemList(HIMAGELIST handle, bool system) {
    return WithList(handle, 0, [&](ImageList& list) {
        list.system = system;
        return 1;
    });
}

bool IsImageListHandle(HIMAGELIST handle) {
    return WithList(handle, false, [](ImageList&) { return true; });
}

// Images are cut into a temporary vector first, so a failure leaves the list untouched. The result
// is the old count, which is the index of the first appended image.
int ImageList_Add(HIMAGELIST handle, HBITMAP image, HBITMAP mask) {
    return WithList(handle, -1, [&](ImageList& list) {
        std::vector<imagelists::ListImage> added;
        if (!imagelists::ImagesOfBitmap(list, image, mask, added)) return -1;
        const int first = static_cast<int>(list.images.size());
        for (auto& a : added) list.images.push_back(std::move(a));
        list.Changed();
        return first;
    });
}

// No mask bitmap is passed, so masked images start fully opaque; then every pixel whose RGB equals
// the key becomes transparent and black. In an unmasked list the colour key has no effect.
int ImageList_AddMasked(HIMAGELIST handle, HBITMAP image, COLORREF maskColor) {
    return WithList(handle, -1, [&](ImageList& list) {
        std::vector<imagelists::ListImage> added;
        if (!imagelists::ImagesOfBitmap(list, image, nullptr, added)) return -1;
        const std::uint32_t key = ColorOfColorRef(maskColor) & 0xFFFFFF;
        for (auto& a : added) {
            if (!list.Masked()) continue;
            for (std::size_t k = 0; k < a.color.size(); ++k)
                if ((a.color[k] & 0xFFFFFF) == key) {
                    a.mask[k] = 1;
                    a.color[k] = 0;
                }
            // Run again because blackened pixels now have alpha 0, which can leave the image with
            // no alpha at all.
            imagelists::SettleAlpha(list, a);
        }
        const int first = static_cast<int>(list.images.size());
        for (auto& a : added) list.images.push_back(std::move(a));
        list.Changed();
        return first;
    });
}

// The icon is read before the lock is taken. Index -1 appends only when Room allows; any other
// index must name an existing image. Returns the index written.
int ImageList_ReplaceIcon(HIMAGELIST handle, int index, HICON icon) {
    IconImage picture;
    if (!GetIconImage(icon, picture)) return -1;
    return WithList(handle, -1, [&](ImageList& list) {
        if (index != -1 && !list.Valid(index)) return -1;
        if (index == -1 && !imagelists::Room(list, 1)) return -1;
        imagelists::ListImage image = imagelists::ImageOfIcon(list, picture);
        if (index == -1) {
            list.images.push_back(std::move(image));
            index = static_cast<int>(list.images.size()) - 1;
        } else {
            list.images[index] = std::move(image);
        }
        list.Changed();
        return index;
    });
}

int ImageList_AddIcon(HIMAGELIST list, HICON icon) {
    return ImageList_ReplaceIcon(list, -1, icon);
}

BOOL ImageList_Replace(HIMAGELIST handle, int index, HBITMAP image, HBITMAP mask) {
    return WithList(handle, 0, [&](ImageList& list) {
        std::vector<imagelists::ListImage> added;
        // Only the first image cut from the bitmap is used; the rest are discarded.
        if (!list.Valid(index) || !imagelists::ImagesOfBitmap(list, image, mask, added) || added.empty()) return 0;
        list.images[index] = std::move(added.front());
        list.Changed();
        return 1;
    });
}

// Erasing moves every later image down by one; overlays holds plain indexes and is not adjusted.
BOOL ImageList_Remove(HIMAGELIST handle, int index) {
    return WithList(handle, 0, [&](ImageList& list) {
        if (index == -1)
            list.images.clear();
        else if (list.Valid(index))
            list.images.erase(list.images.begin() + index);
        else
            return 0;
        list.Changed();
        return 1;
    });
}

// The flags argument is ignored. The icon's pixels are built under the lock, and the handle is
// created after the lock is released.
HICON ImageList_GetIcon(HIMAGELIST handle, int index, UINT) {
    IconImage icon;
    const bool found = WithList(handle, false, [&](ImageList& list) {
        if (!list.Valid(index)) return false;
        icon = imagelists::IconOfImage(list, list.images[index]);
        return true;
    });
    return found ? CreateIconFromImage(std::move(icon), true, POINT{0, 0}) : nullptr;
}

int ImageList_GetImageCount(HIMAGELIST handle) {
    return WithList(handle, 0, [](ImageList& list) { return static_cast<int>(list.images.size()); });
}

BOOL ImageList_SetImageCount(HIMAGELIST handle, UINT count) {
    return WithList(handle, 0, [&](ImageList& list) {
        // The difference is negative when shrinking, and Room then checks the smaller count.
        if (!imagelists::Room(list, static_cast<std::int64_t>(count) - static_cast<std::int64_t>(list.images.size())))
            return 0;
        // Shrinking drops images from the end; growing appends copies of Blank.
        list.images.resize(count, list.Blank());
        list.Changed();
        return 1;
    });
}

BOOL ImageList_GetIconSize(HIMAGELIST handle, int* cx, int* cy) {
    return WithList(handle, 0, [&](ImageList& list) {
        if (!cx || !cy) return 0;
        *cx = list.cx;
        *cy = list.cy;
        return 1;
    });
}

BOOL ImageList_SetIconSize(HIMAGELIST handle, int cx, int cy) {
    return WithList(handle, 0, [&](ImageList& list) {
        if (!imagelists::ValidSize(cx, cy)) return 0;
        list.cx = cx;
        list.cy = cy;
        // Every stored image is sized for the old cx and cy, so all of them are dropped.
        list.images.clear();
        list.Changed();
        return 1;
    });
}

// Returns the previous colour; a bad handle also gives CLR_NONE, the same value a list with no
// background returns.
COLORREF ImageList_SetBkColor(HIMAGELIST handle, COLORREF color) {
    return WithList(handle, CLR_NONE, [&](ImageList& list) {
        COLORREF old = list.background;
        list.background = color;
        return old;
    });
}

COLORREF ImageList_GetBkColor(HIMAGELIST handle) {
    return WithList(handle, CLR_NONE, [](ImageList& list) { return list.background; });
}

BOOL ImageList_SetOverlayImage(HIMAGELIST handle, int index, int overlay) {
    return WithList(handle, 0, [&](ImageList& list) {
        // Slots 1 to 15 match the four bits of ILD_OVERLAYMASK, and slot 0 stays unused. The index
        // is checked only at this point.
        if (overlay < 1 || overlay > 15 || !list.Valid(index)) return 0;
        list.overlays[overlay] = index;
        return 1;
    });
}

// Sizes 0, 0 draw the whole image, with CLR_DEFAULT for both colours.
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style) {
    return ImageList_DrawEx(list, index, dc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
}

BOOL ImageList_DrawEx(HIMAGELIST handle, int index, HDC dc, int x, int y, int dx, int dy, COLORREF background,
                      COLORREF foreground, UINT style) {
    return WithList(handle, 0, [&](ImageList& list) {
        return imagelists::Draw(list, index, dc, x, y, imagelists::DrawRequest{dx, dy, background, foreground, style})
                   ? 1
                   : 0;
    });
}

// Takes the lock once and finds both lists, so source and destination may be the same list.
BOOL ImageList_Copy(HIMAGELIST destination, int destinationIndex, HIMAGELIST source, int sourceIndex, UINT flags) {
    imagelists::ListTable& table = imagelists::ListTable::Instance();
    std::lock_guard lock(table.Mutex());
    ImageList* to = destination ? table.Find(destination) : nullptr;
    ImageList* from = source ? table.Find(source) : nullptr;
    if (!to || !from || !to->Valid(destinationIndex) || !from->Valid(sourceIndex)) return 0;
    // Pixels move as they are, so both lists need the same size and mask setting.
    if (to->cx != from->cx || to->cy != from->cy || to->Masked() != from->Masked()) return 0;
    // Any flags without ILCF_SWAP copy the source image over the destination image.
    if (flags & ILCF_SWAP)
        std::swap(to->images[destinationIndex], from->images[sourceIndex]);
    else
        to->images[destinationIndex] = from->images[sourceIndex];
    // Both lists are marked, since a swap also changes the source.
    to->Changed();
    from->Changed();
    return 1;
}

// The rectangle is the image's place in the strip built by RebuildStrip.
BOOL ImageList_GetImageRect(HIMAGELIST handle, int index, RECT* rect) {
    return WithList(handle, 0, [&](ImageList& list) {
        if (!rect || !list.Valid(index)) return 0;
        *rect = RECT{index * list.cx, 0, (index + 1) * list.cx, list.cy};
        return 1;
    });
}

BOOL ImageList_GetImageInfo(HIMAGELIST handle, int index, IMAGEINFO* info) {
    return WithList(handle, 0, [&](ImageList& list) {
        // The strip is rebuilt only after a change, so repeated calls without changes return the
        // same handles.
        if (!info || !list.Valid(index) || !imagelists::RebuildStrip(list)) return 0;
        info->hbmImage = list.strip.get();
        info->hbmMask = list.stripMask.get();
        info->rcImage = RECT{index * list.cx, 0, (index + 1) * list.cx, list.cy};
        return 1;
    });
}

}  // namespace parch
