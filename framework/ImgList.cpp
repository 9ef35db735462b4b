/*
 * Wraps a platform image list whose handle is made lazily by Handle() from width, height, colour
 * depth, mask flag and growth step. Changing the mask flag or depth frees the list, so the next
 * Handle() makes a new, empty one. Each successful edit calls Change, which notifies the
 * registered TChangeLinks and then OnChange. While updateCount_ is above zero it only records the
 * change, and EndUpdate replays it once. A list and its links point at each other; registering
 * moves a link off its former list, and destroying either side clears the other's pointer.
 */
#include "framework/ImgList.h"

#include <algorithm>

#include "platform/gdi/SystemColors.h"

namespace parch {
namespace imglist {

// clNone and clDefault map to the list's own none/default values; other colours, system colours
// included, are resolved to RGB.
COLORREF ListColor(TColor color) {
    if (color == clNone) return CLR_NONE;
    if (color == clDefault) return CLR_DEFAULT;
    return ColorToRGB(color);
}

// The inverse mapping; any other value is taken as a plain RGB colour.
TColor FrameworkColor(COLORREF color) {
    if (color == CLR_NONE) return clNone;
    if (color == CLR_DEFAULT) return clDefault;
    return static_cast<TColor>(color);
}

UINT DepthFlags(TColorDepth depth) {
    switch (depth) {
        case cd4Bit: return ILC_COLOR4;
        case cd8Bit: return ILC_COLOR8;
        case cd16Bit: return ILC_COLOR16;
        case cd24Bit: return ILC_COLOR24;
        case cd32Bit: return ILC_COLOR32;
        case cdDeviceDependent: break;
    }
    // Device-dependent, and any value not listed, gives a device-dependent bitmap list.
    return ILC_COLORDDB;
}

}  // namespace imglist

// --- TChangeLink ---

TChangeLink::~TChangeLink() {
    // Detaches from its list so the list keeps no pointer to a destroyed link.
    if (sender_) sender_->UnRegisterChanges(this);
}

void TChangeLink::Change() {
    if (OnChange) OnChange(sender_);
}

// --- TCustomImageList ---

TCustomImageList::TCustomImageList(TComponent* owner) : TComponent(owner) {}

TCustomImageList::TCustomImageList(TComponent* owner, int width, int height)
    : TComponent(owner), width_(std::max(width, 1)), height_(std::max(height, 1)) {}

TCustomImageList::~TCustomImageList() {
    // Clears each link's sender so the links' destructors do not call back into this destroyed
    // list.
    for (TChangeLink* link : links_) link->SetSender(nullptr);
    links_.clear();
    FreeList();
}

void TCustomImageList::CreateList() {
    if (handle_) return;
    handle_ = ImageList_Create(width_, height_, imglist::DepthFlags(colorDepth_) | (masked_ ? ILC_MASK : 0), allocBy_,
                               allocBy_);
    // The stored background colour is applied when the list is made.
    if (handle_) ImageList_SetBkColor(handle_, imglist::ListColor(bkColor_));
}

void TCustomImageList::FreeList() {
    // A shared handle is left alive; handle_ is cleared either way.
    if (handle_ && !shareImages_) ImageList_Destroy(handle_);
    handle_ = nullptr;
}

HIMAGELIST TCustomImageList::Handle() {
    CreateList();
    return handle_;
}

void TCustomImageList::SetHandle(HIMAGELIST handle) {
    if (handle == handle_) return;
    FreeList();
    int cx = 0, cy = 0;
    // A handle is adopted only if its icon size can be read. Otherwise, or for nullptr, the list
    // ends with no handle. Change fires in every case.
    if (handle && ImageList_GetIconSize(handle, &cx, &cy)) {
        handle_ = handle;
        width_ = cx;
        height_ = cy;
        bkColor_ = imglist::FrameworkColor(ImageList_GetBkColor(handle));
    }
    Change();
}

// Gives up the handle without destroying it; the next Handle() makes a new list.
HIMAGELIST TCustomImageList::ReleaseHandle() {
    HIMAGELIST handle = handle_;
    handle_ = nullptr;
    return handle;
}

void TCustomImageList::SetWidth(int width) {
    // The platform call that sets the icon size also empties the list.
    if (width < 1 || width == width_) return;
    width_ = width;
    if (handle_) ImageList_SetIconSize(handle_, width_, height_);
    Change();
}

void TCustomImageList::SetHeight(int height) {
    if (height < 1 || height == height_) return;
    height_ = height;
    if (handle_) ImageList_SetIconSize(handle_, width_, height_);
    Change();
}

// Count, BkColor, Draw and GetBitmap read an existing handle only and never create one.
int TCustomImageList::Count() {
    return handle_ ? ImageList_GetImageCount(handle_) : 0;
}

TColor TCustomImageList::BkColor() {
    return handle_ ? imglist::FrameworkColor(ImageList_GetBkColor(handle_)) : bkColor_;
}

void TCustomImageList::SetBkColor(TColor color) {
    bkColor_ = color;
    if (handle_) ImageList_SetBkColor(handle_, imglist::ListColor(color));
    Change();
}

void TCustomImageList::SetDrawingStyle(TDrawingStyle style) {
    if (style == drawingStyle_) return;
    drawingStyle_ = style;
    Change();
}

void TCustomImageList::SetImageType(TImageType type) {
    if (type == imageType_) return;
    imageType_ = type;
    Change();
}

void TCustomImageList::SetMasked(bool masked) {
    if (masked == masked_) return;
    masked_ = masked;
    // The list is made again with the new flag; its images go with the old one.
    FreeList();
    Change();
}

void TCustomImageList::SetColorDepth(TColorDepth depth) {
    if (depth == colorDepth_) return;
    colorDepth_ = depth;
    FreeList();
    Change();
}

int TCustomImageList::Add(TBitmap* image, TBitmap* mask) {
    if (!image || !image->Handle()) return -1;
    // Handle() makes the list on the first add; a missing image answers -1.
    const int index = ImageList_Add(Handle(), image->Handle(), mask ? mask->Handle() : nullptr);
    if (index >= 0) Change();
    return index;
}

int TCustomImageList::AddMasked(TBitmap* image, TColor maskColor) {
    if (!image || !image->Handle()) return -1;
    const int index = ImageList_AddMasked(Handle(), image->Handle(), ColorToRGB(maskColor));
    if (index >= 0) Change();
    return index;
}

int TCustomImageList::AddIcon(TIcon* icon) {
    if (!icon || !icon->Handle()) return -1;
    // Replacing at index -1 appends the icon.
    const int index = ImageList_ReplaceIcon(Handle(), -1, icon->Handle());
    if (index >= 0) Change();
    return index;
}

void TCustomImageList::Replace(int index, TBitmap* image, TBitmap* mask) {
    if (!image || !image->Handle()) return;
    if (ImageList_Replace(Handle(), index, image->Handle(), mask ? mask->Handle() : nullptr)) Change();
}

void TCustomImageList::Delete(int index) {
    // Negative indexes are ignored here, unlike Clear, which passes -1 to remove every image.
    if (index >= 0 && ImageList_Remove(Handle(), index)) Change();
}

void TCustomImageList::Clear() {
    if (ImageList_Remove(Handle(), -1)) Change();
}

UINT TCustomImageList::DrawingFlags() const {
    UINT style = ILD_NORMAL;
    switch (drawingStyle_) {
        case dsFocus: style = ILD_FOCUS; break;
        case dsSelected: style = ILD_SELECTED; break;
        case dsTransparent: style = ILD_TRANSPARENT; break;
        case dsNormal: break;
    }
    if (imageType_ == itMask) style |= ILD_MASK;
    return style;
}

void TCustomImageList::Draw(TCanvas& canvas, int x, int y, int index, bool enabled) {
    if (!handle_ || index < 0) return;
    DoDraw(index, canvas, x, y, DrawingFlags(), enabled);
}

void TCustomImageList::DoDraw(int index, TCanvas& canvas, int x, int y, UINT style, bool enabled) {
    COLORREF blend = imglist::ListColor(blendColor_);
    if (!enabled) {
        // A disabled image is blended 50% with the window colour; a style with ILD_BLEND25 becomes
        // ILD_BLEND50.
        style = (style & ~(ILD_BLEND25 | ILD_BLEND50)) | ILD_BLEND50;
        blend = GetSysColor(COLOR_WINDOW);
    }
    // A width and height of 0 draw the whole image.
    ImageList_DrawEx(handle_, index, canvas.Handle(), x, y, 0, 0, imglist::ListColor(BkColor()), blend, style);
}

bool TCustomImageList::GetBitmap(int index, TBitmap* image) {
    if (!image || !handle_) return false;
    HICON icon = ImageList_GetIcon(handle_, index, ILD_NORMAL);
    if (!icon) return false;
    IconImage picture;
    GetIconImage(icon, picture);
    // The icon from the list belongs to this code, so it is destroyed once its pixels are copied.
    DestroyIcon(icon);
    image->SetPixelFormat(pf32bit);
    image->SetSize(picture.width, picture.height);
    for (int row = 0; row < picture.height; ++row) {
        auto* line = reinterpret_cast<std::uint32_t*>(image->ScanLine(row));
        for (int col = 0; col < picture.width; ++col) {
            const std::size_t k = static_cast<std::size_t>(row) * picture.width + col;
            const std::uint32_t c = picture.color[k];
            // Without alpha, a set mask bit makes the pixel transparent and a clear one opaque:
            // colour 0x00336699 with mask 0 becomes 0xFF336699.
            line[col] = picture.hasAlpha ? c : (c & 0xFFFFFF) | (picture.mask[k] ? 0u : 0xFF000000u);
        }
    }
    return true;
}

bool TCustomImageList::GetIcon(int index, TIcon* icon) {
    if (!icon || !handle_) return false;
    HICON handle = ImageList_GetIcon(handle_, index, ILD_NORMAL);
    if (!handle) return false;
    // The icon object takes over the handle.
    icon->SetHandle(handle);
    return true;
}

void TCustomImageList::RegisterChanges(TChangeLink* link) {
    // nullptr and links already registered are ignored.
    if (!link || std::find(links_.begin(), links_.end(), link) != links_.end()) return;
    // A link belongs to one list at a time; it leaves its previous one first.
    if (link->Sender() && link->Sender() != this) link->Sender()->UnRegisterChanges(link);
    link->SetSender(this);
    links_.push_back(link);
}

void TCustomImageList::UnRegisterChanges(TChangeLink* link) {
    auto it = std::find(links_.begin(), links_.end(), link);
    if (it == links_.end()) return;
    links_.erase(it);
    link->SetSender(nullptr);
}

void TCustomImageList::EndUpdate() {
    // Surplus EndUpdate calls are ignored; reaching zero fires one Change only if something
    // changed meanwhile.
    if (updateCount_ > 0 && --updateCount_ == 0 && changedWhileHeld_) {
        changedWhileHeld_ = false;
        Change();
    }
}

void TCustomImageList::Change() {
    if (updateCount_ > 0) {
        changedWhileHeld_ = true;
        return;
    }
    // A handler may unregister its link: walk a copy.
    const std::vector<TChangeLink*> links = links_;
    for (TChangeLink* link : links)
        if (std::find(links_.begin(), links_.end(), link) != links_.end()) link->Change();
    if (OnChange) OnChange(this);
}

}  // namespace parch
