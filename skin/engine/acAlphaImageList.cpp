/*
 * An image list that keeps each image's source stream (PNG or icon) as an item and builds the
 * system image list from those items. GenerateStdList turns every item into an icon. Change
 * compares the counts: more images than items means images came in through framework operations,
 * which RepairAddedImages gives alpha to; more items than images means a full rebuild.
 * CreateBitmap32 and ImageListItemToBitmap decode PNG items at a requested size, and each item
 * caches the last result. Images without a PNG item are read back from the system list as icons.
 * updating_, set through ListUpdatingScope, stops Change from reacting to the list's own edits.
 */
#include "skin/engine/acAlphaImageList.h"

#include <algorithm>

#include "framework/graphics/Graphics.h"
#include "framework/graphics/Picture.h"
#include "platform/gdi/Bitmaps.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/GdiObject.h"
#include "skin/engine/acPNG.h"
#include "skin/engine/sBitmapUtils.h"
#include "skin/engine/sConst.h"
#include "skin/engine/sPixelBlend.h"

namespace parch {

namespace {

constexpr std::uint32_t kAlphaListKey = 0xFF00FF;  // magenta: the transparent colour of old images
constexpr int kMitchellFilter = 6;

// Callers use this on 32-bit bitmaps, where each value is one pixel with alpha in its top byte.
std::uint32_t* ListPixelRow(TBitmap& bitmap, int y) {
    return reinterpret_cast<std::uint32_t*>(bitmap.ScanLine(y));
}

// Returns true at the first pixel with a non-zero alpha byte; a bitmap whose alpha bytes are all
// zero counts as having no alpha.
bool ListHasAnyAlpha(TBitmap& bitmap) {
    for (int y = 0; y < bitmap.Height(); ++y) {
        const std::uint32_t* row = ListPixelRow(bitmap, y);
        for (int x = 0; x < bitmap.Width(); ++x)
            if (row[x] >> 24) return true;
    }
    return false;
}

// Opaque everywhere but on the key colour, which becomes fully transparent.
void OpaqueExceptKey(TBitmap& bitmap, std::uint32_t key) {
    for (int y = 0; y < bitmap.Height(); ++y) {
        std::uint32_t* row = ListPixelRow(bitmap, y);
        for (int x = 0; x < bitmap.Width(); ++x) {
            // Any alpha already present is dropped: 0x80123456 becomes 0xFF123456, and a pixel of
            // the key colour ends with alpha 0.
            std::uint32_t colour = row[x] & 0xFFFFFFu;
            row[x] = colour == key ? colour : colour | 0xFF000000u;
        }
    }
}

// The icon's colour pixels as a 32-bit bitmap; false for a stale icon.
bool BitmapFromIcon(HICON icon, TBitmap& bitmap) {
    IconImage image;
    // Monochrome icons are refused, because they carry no colour pixels to copy.
    if (!icon || !GetIconImage(icon, image) || image.Monochrome()) return false;
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(image.width, image.height);
    for (int y = 0; y < image.height; ++y)
        std::copy_n(image.color.begin() + static_cast<std::ptrdiff_t>(y) * image.width, image.width,
                    ListPixelRow(bitmap, y));
    return true;
}

// Sets the one-bit mask white where `transparent` says so.
template <class IsTransparent>
void MarkMask(TBitmap& mask, IsTransparent transparent) {
    for (int y = 0; y < mask.Height(); ++y) {
        BYTE* row = mask.ScanLine(y);
        for (int x = 0; x < mask.Width(); ++x)
            if (transparent(x, y)) row[x >> 3] = static_cast<BYTE>(row[x >> 3] | (0x80 >> (x & 7)));
    }
}

// CreateIconIndirect copies both bitmaps, so the caller still owns colour and mask and must
// destroy the returned icon.
HICON ListIconOf(TBitmap& colour, HBITMAP mask) {
    ICONINFO info;
    info.fIcon = 1;
    info.hbmColor = colour.Handle();
    info.hbmMask = mask;
    return CreateIconIndirect(&info);
}

// A 32-bit copy of a picture that has no alpha: magenta transparent, the rest opaque.
void MakeKeyedOpaque32(TBitmap& image) {
    image.SetPixelFormat(pf32bit);
    OpaqueExceptKey(image, kAlphaListKey);
}

// Sets the flag for the scope; at its end the flag goes back to what it was, or is cleared when
// the scope ends an update (building and copying the list end any update begun before).
class ListUpdatingScope {
public:
    enum class OnExit { Restore, Clear };
    // With Clear the flag ends false whatever it was before; with Restore a flag that was true
    // stays true, so nested scopes do not end an outer update.
    explicit ListUpdatingScope(bool& flag, OnExit onExit = OnExit::Restore)
        : flag_(flag), after_(onExit == OnExit::Clear ? false : flag) {
        flag_ = true;
    }
    ~ListUpdatingScope() { flag_ = after_; }
    ListUpdatingScope(const ListUpdatingScope&) = delete;
    ListUpdatingScope& operator=(const ListUpdatingScope&) = delete;

private:
    bool& flag_;
    bool after_;
};

}  // namespace

// --- Items -----------------------------------------------------------------------------------

TsImgListItem::TsImgListItem(TCollection* collection) : TCollectionItem(collection) {}
TsImgListItem::~TsImgListItem() = default;

void TsImgListItem::Assign(const TPersistent* source) {
    auto* item = dynamic_cast<const TsImgListItem*>(source);
    // Sources that are not items of this kind go to the base class.
    if (!item) return TCollectionItem::Assign(source);
    ImageFormat = item->ImageFormat;
    PixelFormat = item->PixelFormat;
    auto& from = const_cast<TMemoryStream&>(item->data_);
    data_.Clear();
    // The bytes are copied and the stream rewound so that the next decode reads from the start;
    // the cache is dropped because it was made from the old data.
    if (from.GetSize() > 0) data_.Write(from.Memory(), from.GetSize());
    data_.Seek(0, TSeekOrigin::soBeginning);
    cache_.reset();
}

TsImgListItems::TsImgListItems(TsAlphaImageList* owner) : TCollection(ItemClass<TsImgListItem>(), owner) {}

// --- The list --------------------------------------------------------------------------------

TsAlphaImageList::TsAlphaImageList(TComponent* owner) : TsAlphaImageList(owner, 16, 16) {}

TsAlphaImageList::TsAlphaImageList(TComponent* owner, int width, int height)
    : TImageList(owner, width, height), items_(std::make_unique<TsImgListItems>(this)) {
    // A 32-bit depth keeps the alpha of the images; the list is then built unless the component is
    // loading.
    SetColorDepth(cd32Bit);
    GenerateIfNeeded();
}

TsAlphaImageList::~TsAlphaImageList() {
    items_.reset();
}

void TsAlphaImageList::Loaded() {
    TImageList::Loaded();
    GenerateIfNeeded();
    // A list read empty from its form counts as generated: items added later regenerate it on
    // the next change.
    generated_ = true;
}

void TsAlphaImageList::GenerateIfNeeded() {
    // While loading, nothing is built yet; Loaded calls this again.
    if (ComponentState() & csLoading) return;
    CreateSystemList();
    if (!generated_) GenerateStdList();
}

void TsAlphaImageList::CreateSystemList() {
    Handle();
}

void TsAlphaImageList::FreeSystemList() {
    if (!HandleAllocated()) return;
    HIMAGELIST list = ReleaseHandle();
    // A shared list belongs to someone else, so only the handle is released and the list is not
    // destroyed.
    if (!ShareImages()) ImageList_Destroy(list);
    Change();
}

int TsAlphaImageList::ImageCount() {
    return HandleAllocated() ? ImageList_GetImageCount(Handle()) : 0;
}

TColor TsAlphaImageList::BkColor() {
    // A colour set through SetBkColor wins over the base class's value unless it is clNone.
    return storedBkColor_ != clNone ? storedBkColor_ : TImageList::BkColor();
}

void TsAlphaImageList::SetBkColor(TColor color) {
    storedBkColor_ = color;
    TImageList::SetBkColor(color);
}

void TsAlphaImageList::EndItemsUpdate(bool doChange) {
    updating_ = false;
    if (doChange) Change();
}

void TsAlphaImageList::GenerateStdList() {
    if (!HandleAllocated()) return;
    // Clear: once the list is rebuilt, any update begun before counts as ended.
    ListUpdatingScope updating(updating_, ListUpdatingScope::OnExit::Clear);
    HIMAGELIST list = Handle();
    // Index -1 removes every image, so the list is rebuilt from the items alone.
    ImageList_Remove(list, -1);
    COLORREF background = ColorToRGB(TImageList::BkColor());
    for (int i = 0; i < items_->Count(); ++i) {
        TsImgListItem& item = *items_->Items(i);
        item.data_.Seek(0, TSeekOrigin::soBeginning);
        if (item.ImageFormat == ifPNG) {
            TPNGGraphic png;
            png.LoadFromStream(item.data_);
            item.decodedWidth_ = png.Width();
            item.decodedHeight_ = png.Height();
            // PNGs are turned into icons over the list's background colour. Passing -1 appends the
            // icon, and the list keeps its own copy, so the icon is destroyed afterwards.
            HICON icon = PngToIconOnColor(png, static_cast<TColor>(background));
            ImageList_ReplaceIcon(list, -1, icon);
            DestroyIcon(icon);
        } else {
            TIcon icon;
            icon.LoadFromStream(item.data_);
            item.decodedWidth_ = icon.Width();
            item.decodedHeight_ = icon.Height();
            ImageList_ReplaceIcon(list, -1, icon.Handle());
        }
    }
    // An empty collection leaves generated_ as it was, so a list made in code still builds on the
    // first change that brings items.
    if (items_->Count() > 0) generated_ = true;
}

void TsAlphaImageList::Change() {
    // A list not generated yet builds on its first change that brings items: made in code, it
    // has none when it is created, and its items would otherwise never become images.
    if (updating_ || !HandleAllocated() || (ComponentState() & csLoading)) return;
    // For example, 5 images and 3 items repairs the extra images; 3 images and 5 items rebuilds
    // everything; equal counts do nothing and send no notification.
    int images = ImageCount(), items = items_->Count();
    if (images > items) {
        TImageList::Change();
        RepairAddedImages();
    } else if (items > images) {
        GenerateStdList();
        TImageList::Change();
    }
}

// Images added through the framework's operations carry no alpha yet: magenta is transparent,
// everything else opaque. Images that already have alpha stay as they are.
void TsAlphaImageList::RepairAddedImages() {
    // Restore keeps an update already running, and replacing images here does not re-enter Change.
    ListUpdatingScope updating(updating_);
    HIMAGELIST list = Handle();
    for (int i = 0; i < ImageList_GetImageCount(list); ++i) {
        HICON icon = ImageList_GetIcon(list, i, ILD_NORMAL);
        TBitmap colour;
        ICONINFO info;
        // Only icons without any alpha are repaired. GetIconInfo hands back bitmaps that the
        // caller must delete, which happens after the replacement is made.
        if (BitmapFromIcon(icon, colour) && !ListHasAnyAlpha(colour) && GetIconInfo(icon, &info)) {
            OpaqueExceptKey(colour, kAlphaListKey);
            // The new icon reuses the icon's own mask, with only the colour pixels changed.
            HICON repaired = ListIconOf(colour, info.hbmMask);
            ImageList_ReplaceIcon(list, i, repaired);
            DestroyIcon(repaired);
            DeleteObject(info.hbmMask);
            DeleteObject(info.hbmColor);
        }
        if (icon) DestroyIcon(icon);
    }
}

// A PNG decoded at the list's own size is used as it stands and the requested size is ignored.
// Otherwise it is resampled: a 32x32 PNG in a 16x16 list asked for at 16x16 is scaled down.
// decodedWidth_ and decodedHeight_ come from GenerateStdList.
std::unique_ptr<TBitmap> TsAlphaImageList::DecodeItem(TsImgListItem& item, int width, int height) {
    auto png = std::make_unique<TPNGGraphic>();
    item.data_.Seek(0, TSeekOrigin::soBeginning);
    png->LoadFromStream(item.data_);
    std::unique_ptr<TBitmap> decoded;
    if (item.decodedWidth_ == Width() && item.decodedHeight_ == Height()) {
        decoded = std::move(png);
    } else {
        decoded = std::make_unique<TBitmap>(width, height, png->PixelFormat() == pf32bit ? pf32bit : pf24bit);
        ResampleBitmap(*png, *decoded, width, height, kMitchellFilter);
    }
    // A picture without alpha of its own is opaque but for its corner's key colour, whatever its
    // size: read as 32 bits as it stands, it would be wholly transparent.
    if (decoded->PixelFormat() != pf32bit) {
        decoded->SetPixelFormat(pf32bit);
        RepairAlphaFromCorner(*decoded);
    }
    return decoded;
}

std::unique_ptr<TBitmap> TsAlphaImageList::CreateBitmap32(int index, int width, int height) {
    // The index is checked against the system list's count, which can be larger than the number of
    // items.
    if (!HandleAllocated() || index < 0 || index >= ImageCount()) return nullptr;
    if (index < items_->Count()) {
        TsImgListItem& item = *items_->Items(index);
        if (item.ImageFormat == ifPNG && item.data_.GetSize() > 0) {
            // The cache is used only when the size matches; the caller gets a copy it owns, and
            // the cache stays with the item.
            if (item.cache_ && item.cache_->Width() == width && item.cache_->Height() == height) {
                auto copy = std::make_unique<TBitmap>();
                copy->Assign(item.cache_.get());
                return copy;
            }
            item.cache_.reset();
            std::unique_ptr<TBitmap> result = DecodeItem(item, width, height);
            item.cache_ = std::make_unique<TBitmap>();
            item.cache_->Assign(result.get());
            // The cache is kept at 32 bits whatever the decoded format.
            item.cache_->SetPixelFormat(pf32bit);
            return result;
        }
    }
    // Icon items, and images that have no item, are read back from the system list.
    HICON icon = ImageList_GetIcon(Handle(), index, ILD_NORMAL);
    auto result = std::make_unique<TBitmap>();
    bool read = BitmapFromIcon(icon, *result);
    if (icon) DestroyIcon(icon);
    return read ? std::move(result) : nullptr;
}

// Icon items and images without an item are drawn as icons. PNG items are blended over what the
// canvas already shows: the area under the image is copied out, the image is alpha-drawn onto the
// copy, and the copy is put back.
void TsAlphaImageList::DoDraw(int index, TCanvas& canvas, int x, int y, UINT, bool) {
    if (!HandleAllocated() || index < 0) return;
    HIMAGELIST list = Handle();
    if (index >= items_->Count() || items_->Items(index)->ImageFormat == ifICO) {
        // With no background colour set, the icon comes out of the list with its transparency.
        ImageList_SetBkColor(list, CLR_NONE);
        HICON icon = ImageList_GetIcon(list, index, ILD_TRANSPARENT);
        if (!icon) return;
        DrawIconEx(canvas.Handle(), x, y, icon, Width(), Height(), 0, nullptr, DI_NORMAL);
        DestroyIcon(icon);
        return;
    }
    std::unique_ptr<TBitmap> image = CreateBitmap32(index, Width(), Height());
    if (!image) return;
    TBitmap work(Width(), Height(), pf32bit);
    RECT whole{0, 0, Width(), Height()};
    RECT under{x, y, x + Width(), y + Height()};
    work.Canvas().CopyRect(whole, canvas, under);
    TsBackgroundSource behind;
    behind.Bmp = &work;
    behind.Valid = true;
    DrawAlphaImage(whole, RECT{0, 0, image->Width(), image->Height()}, work, *image, behind, true, clNone, 0, false);
    canvas.CopyRect(under, work.Canvas(), whole);
}

void TsAlphaImageList::Assign(const TPersistent* source) {
    // A null source empties the list by freeing its system list.
    if (!source) return FreeSystemList();
    auto* other = dynamic_cast<const TsAlphaImageList*>(source);
    if (!other) return TImageList::Assign(source);
    CopyFrom(const_cast<TsAlphaImageList&>(*other));
}

void TsAlphaImageList::CopyFrom(TsAlphaImageList& source) {
    if (&source == this) return;
    ListUpdatingScope updating(updating_, ListUpdatingScope::OnExit::Clear);
    Clear();
    SetMasked(source.Masked());
    SetImageType(source.ImageType());
    SetDrawingStyle(source.DrawingStyle());
    SetShareImages(source.ShareImages());
    int width = source.Width(), height = source.Height();
    // The system list's real icon size takes precedence over the source's Width and Height.
    if (source.HandleAllocated()) ImageList_GetIconSize(source.Handle(), &width, &height);
    SetWidth(width);
    SetHeight(height);
    CreateSystemList();
    if (source.HandleAllocated()) {
        COLORREF background = ImageList_GetBkColor(source.Handle());
        // The system's special values are mapped back to the framework's none and default colours.
        SetBkColor(background == CLR_NONE      ? clNone
                   : background == CLR_DEFAULT ? clDefault
                                               : static_cast<TColor>(background));
        ImageList_SetBkColor(source.Handle(), CLR_NONE);
    }
    SetBlendColor(source.BlendColor());
    items_->Clear();
    // Items are copied first and the system list is then rebuilt from them, so the copy holds
    // images made from the source's streams.
    for (int i = 0; i < source.items_->Count(); ++i) items_->Add()->Assign(source.items_->Items(i));
    GenerateStdList();
}

// --- Free routines ---------------------------------------------------------------------------

void DrawImageListGlyph(TCustomImageList& list, TBitmap& bitmap, int x, int y, int imageIndex, int frameIndex,
                        int frameCount, bool reflected, int blendPercent, TColor tintColor, SIZE& frameSize) {
    // For example, a list 64 wide with frameCount 4 and frameIndex 7 clamps the index to 3: frames
    // are 16 wide, and the frame used spans x 48 to 64.
    frameCount = std::max(frameCount, 1);
    frameIndex = std::clamp(frameIndex, 0, frameCount - 1);
    int frameWidth = list.Width() / frameCount, height = list.Height();
    frameSize = SIZE{frameWidth, height};
    // frameSize is reported before this check, so it is set even when nothing is drawn.
    if (bitmap.Width() == 0 || !list.HandleAllocated() || frameWidth <= 0) return;
    RECT frame{frameIndex * frameWidth, 0, (frameIndex + 1) * frameWidth, height};
    RECT target{x, y, x + frameWidth, y + height};

    if (auto* alphaList = dynamic_cast<TsAlphaImageList*>(&list)) {
        // The whole strip is decoded at the list's full width, and only the frame rectangle is
        // drawn from it.
        std::unique_ptr<TBitmap> image = alphaList->CreateBitmap32(imageIndex, list.Width(), height);
        if (!image) return;
        DrawAlphaImage(target, frame, bitmap, *image, EmptyBackdrop, false, tintColor, blendPercent, reflected);
        return;
    }
    // Other lists draw through the framework onto a copy of what lies under the frame.
    TBitmap work(list.Width(), height, pf32bit);
    // The area under the target goes into the frame's place in the work bitmap, the whole image is
    // drawn over it at the origin, and the frame's part is copied back.
    work.Canvas().CopyRect(frame, bitmap.Canvas(), target);
    list.Draw(work.Canvas(), 0, 0, imageIndex, true);
    bitmap.Canvas().CopyRect(target, work.Canvas(), frame);
}

void DrawImageListGlyphToDC(TCustomImageList& list, HDC dc, int x, int y, int imageIndex, int frameIndex,
                            int frameCount, bool reflected, int blendPercent, TColor tintColor, SIZE& frameSize) {
    // A reflected glyph needs half the height again: a list 16 high gives 24 rows.
    int width = list.Width(), height = list.Height() + (reflected ? list.Height() / 2 : 0);
    if (width <= 0 || height <= 0) {
        frameSize = SIZE{0, list.Height()};
        return;
    }
    TBitmap work(width, height, pf32bit);
    // The area of the device context is copied out, drawn on and copied back, so that blending
    // sees what lies beneath.
    BitBlt(work.Canvas().Handle(), 0, 0, width, height, dc, x, y, SRCCOPY);
    DrawImageListGlyph(list, work, 0, 0, imageIndex, frameIndex, frameCount, reflected, blendPercent, tintColor,
                       frameSize);
    BitBlt(dc, x, y, width, height, work.Canvas().Handle(), 0, 0, SRCCOPY);
}

bool ImageListItemToBitmap(TsAlphaImageList& list, int index, TBitmap* bitmap) {
    if (!bitmap || !list.HandleAllocated() || index < 0 || index >= list.ImageCount()) return false;
    if (index < list.items_->Count()) {
        TsImgListItem& item = *list.items_->Items(index);
        if (item.ImageFormat == ifPNG && item.data_.GetSize() > 0) {
            // The bitmap's own size is the requested size.
            int width = bitmap->Width(), height = bitmap->Height();
            if (item.cache_ && item.cache_->Width() == width && item.cache_->Height() == height) {
                bitmap->Assign(item.cache_.get());
            } else {
                item.cache_.reset();
                bool ownSize = item.decodedWidth_ == list.Width() && item.decodedHeight_ == list.Height();
                // A size of zero falls back to the list's size; when the PNG already has that
                // size, DecodeItem ignores the size anyway.
                if (!ownSize && (width <= 0 || height <= 0)) width = list.Width(), height = list.Height();
                std::unique_ptr<TBitmap> decoded = list.DecodeItem(item, width, height);
                bitmap->Assign(decoded.get());
            }
            if (bitmap->PixelFormat() != pf32bit) {
                bitmap->SetPixelFormat(pf32bit);
                RepairAlphaFromCorner(*bitmap);
            }
            // The cache is replaced on every call, including when it was hit.
            item.cache_ = std::make_unique<TBitmap>();
            item.cache_->Assign(bitmap);
            return true;
        }
    }
    HICON icon = ImageList_GetIcon(list.Handle(), index, ILD_NORMAL);
    bool read = BitmapFromIcon(icon, *bitmap);
    if (icon) DestroyIcon(icon);
    return read;
}

void RepairAlphaFromCorner(TBitmap& bitmap) {
    // This needs at least two rows and a bitmap with no alpha anywhere; the bottom-left pixel's
    // colour becomes the transparent key.
    if (bitmap.PixelFormat() != pf32bit || bitmap.Height() < 2 || bitmap.Width() < 1 || ListHasAnyAlpha(bitmap)) return;
    OpaqueExceptKey(bitmap, ListPixelRow(bitmap, bitmap.Height() - 1)[0] & 0xFFFFFFu);
}

HICON PngToIconOnColor(TPNGGraphic& graphic, TColor color) {
    int width = graphic.Width(), height = graphic.Height();
    if (width <= 0 || height <= 0) return nullptr;
    TBitmap image;
    image.Assign(&graphic);
    // A PNG without alpha becomes opaque with magenta transparent.
    if (image.PixelFormat() != pf32bit) MakeKeyedOpaque32(image);
    TBitmap colour(width, height, pf32bit);
    // With two or more rows, mask bits are set wherever alpha is 0.
    if (height >= 2) {
        colour.Assign(&image);
        TBitmap mask(width, height, pf1bit);
        MarkMask(mask, [&](int x, int y) { return (ListPixelRow(image, y)[x] >> 24) == 0; });
        return ListIconOf(colour, mask.Handle());
    }
    // A single row is drawn over the colour and shown whole.
    colour.Canvas().Brush().SetColor(color);
    colour.Canvas().FillRect(RECT{0, 0, width, height});
    graphic.Draw(colour.Canvas(), RECT{0, 0, width, height});
    TBitmap mask(width, height, pf1bit);
    return ListIconOf(colour, mask.Handle());
}

HICON PngToIcon(TPNGGraphic& graphic, bool forceMask) {
    int width = graphic.Width(), height = graphic.Height();
    if (width <= 0 || height <= 0) return nullptr;
    TBitmap image;
    image.Assign(&graphic);
    // A 32-bit PNG relies on its alpha and gets a blank mask, unless forceMask is set.
    if (!forceMask && image.PixelFormat() == pf32bit) {
        TBitmap mask(width, height, pf1bit);
        return ListIconOf(image, mask.Handle());
    }
    image.SetPixelFormat(pf32bit);
    // The key is the top-left pixel's full 32-bit value, alpha included; only pixels equal to it
    // in every byte get a set mask bit.
    std::uint32_t corner = ListPixelRow(image, 0)[0];
    TBitmap mask(width, height, pf1bit);
    MarkMask(mask, [&](int x, int y) { return ListPixelRow(image, y)[x] == corner; });
    return ListIconOf(image, mask.Handle());
}

}  // namespace parch
