// The provider's side of the border window: when a form uses one, its geometry in the larger
// frame image, the shadow, the form's reduced region and what the border window asks of it.

#include <algorithm>
#include <cstring>

#include "framework/Application.h"
#include "framework/graphics/Bitmap.h"
#include "platform/gdi/Regions.h"
#include "platform/win/Layered.h"
#include "platform/win/MenuBar.h"
#include "platform/win/Painting.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowTree.h"
#include "skin/engine/acPNG.h"
#include "skin/engine/sBitmapUtils.h"
#include "skin/engine/sMaskPaint.h"
#include "skin/engine/sSkinManager.h"
#include "skin/frames/acSBUtils.h"
#include "skin/frames/sSkinProvider.h"

namespace parch {

namespace {

DWORD BorderProviderStyle(HWND window, int index) {
    return static_cast<DWORD>(GetWindowLongPtr(window, index));
}

// The client area's top left corner in window coordinates.
POINT BorderClientOrigin(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    return POINT{origin.x - rect.left, origin.y - rect.top};
}

// The window's size as the window system has it: inside WM_SIZE the form's own bounds still
// hold the size it had before.
SIZE BorderWindowSizeOf(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

}  // namespace

bool TsSkinProvider::QualifiesForBorderForm() const {
    TsSkinManager* manager = skinData_->GetSkinManager();
    if (!manager || !manager->Active() || !manager->ExtendedBorders() || !allowExtBorders_) return false;
    if (passive_ || !drawNonClientArea_ || !form_->HandleAllocated() || (form_->ComponentState() & csDestroying))
        return false;
    if (form_->BorderStyle() == bsNone || form_->FormStyle() == fsMDIChild || form_->Parent() != nullptr) return false;
    if (BorderProviderStyle(form_->Handle(), GWL_STYLE) & WS_CHILD) return false;
    return skinData_->IsSkinned(true);
}

void TsSkinProvider::SetAllowExtBorders(bool value) {
    allowExtBorders_ = value;
    if (ComponentState() & csLoading) return;
    TsSkinManager* manager = skinData_->GetSkinManager();
    UpdateBorderForm(manager && manager->ExtendedBorders());
    skinData_->BackgroundDirty = true;
    if (form_->HandleAllocated()) RedrawWindow(form_->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
}

void TsSkinProvider::UpdateBorderForm(bool on) {
    bool wanted = on && QualifiesForBorderForm();
    if (wanted == (borderForm_ != nullptr)) return;
    skinData_->BackgroundDirty = true;
    regionChanged_ = true;
    if (!wanted) {
        borderForm_.reset();
        if (form_->HandleAllocated() && !(form_->ComponentState() & csDestroying) && IsSkinnedNow()) RefreshRegion();
        return;
    }
    borderForm_ = std::make_unique<TacBorderForm>(*this, *skinData_);
    SetBorderFormRegion();
    if (IsWindowVisible(form_->Handle()) && !anim_.InAnimation) {
        PaintAll();
        borderForm_->UpdateBorderWindow(true, 255);
    }
}

RECT TsSkinProvider::ShadowSize() const {
    return borderForm_ ? borderForm_->GetShadowSize() : RECT{};
}

SIZE TsSkinProvider::FrameImageSize() const {
    SIZE size = form_->HandleAllocated() ? BorderWindowSizeOf(form_->Handle()) : SIZE{form_->Width(), form_->Height()};
    if (!borderForm_) return size;
    RECT shadow = ShadowSize();
    int delta = borderForm_->ExtFrameDelta();
    size.cx += 2 * delta + shadow.left + shadow.right;
    size.cy += delta + borderForm_->ExtraTitleHeight() + shadow.top + shadow.bottom;
    // The maximized title puts the form 4 pixels lower in the image; its bottom stays inside.
    if (HasMaximizedTitle()) size.cy += 4;
    return size;
}

POINT TsSkinProvider::WindowOriginInImage() const {
    if (!borderForm_) return POINT{0, 0};
    return POINT{borderForm_->GetLeftOffset(), borderForm_->OwnerTopInImage()};
}

void TsSkinProvider::SetBorderFormRegion() {
    if (!borderForm_ || !form_->HandleAllocated() || inMenuLoop_) return;
    HWND window = form_->Handle();
    int frame = GetFrameWidth(window);
    int top = frame + (CaptionHeight(false) != 0 ? GetSysCaptionHeight(*form_) : 0);
    SIZE size = BorderWindowSizeOf(window);
    settingRegion_ = true;
    SetWindowRgn(window, CreateRectRgn(frame, top, size.cx - frame, size.cy - frame), 0);
    ownsRegion_ = true;
    regionChanged_ = false;
    settingRegion_ = false;
}

// The extended border picture's corners keep the sizes its mask gives them. The top corners hold
// the title: they reach below it by half of what is left of the height.
RECT TsSkinProvider::ExtendedBorderCorners(int imageHeight) const {
    const int caption = CaptionHeight(true);
    const int below = std::max(0, (imageHeight - caption) / 2);
    RECT corners = borderForm_->ExtendedBorderWidths();
    corners.top = std::min<LONG>(corners.top, below + caption);
    corners.bottom = std::min<LONG>(corners.bottom, below);
    return corners;
}

// The shadow around the face is the extended border picture, stretched as the picture's mask
// says (a skin without the picture or its mask gets the plain shadow template).
void TsSkinProvider::PaintBorderShadow(TBitmap& image, int imageHeight) {
    borderForm_->PaintExtendedBorder(image, activeLook_, ExtendedBorderCorners(imageHeight));
}

// The form's own rounded corners show over the border picture: its key-coloured corner pixels let
// the picture through where the face and the title would cover it. The title's mask gives the
// top corners (a title without one the form's mask, at most 8 x 8), the form's mask the bottom
// ones. A corner cut to 8 pixels keeps its pixels over the mask's own: the right one starts where
// the mask's corner starts.
std::vector<TsSkinProvider::MaskCornerPicture> TsSkinProvider::BorderPictureAtMaskCorners(TBitmap& image, RECT face,
                                                                                          int titleIndex) const {
    std::vector<MaskCornerPicture> corners;
    const TsSkinManager* manager = skinData_->GetSkinManager();
    if (!manager) return corners;
    const TsSkinTables& tables = manager->Tables();
    const int formMask = skinData_->BordersMaskIndex;
    const int titleMask =
        IsValidSectionIndex(tables, titleIndex) ? tables.Sections[static_cast<size_t>(titleIndex)].BordersMaskIdx : -1;
    auto add = [&](int maskIndex, int kind, int limit) {
        if (!IsValidMaskIndex(tables, maskIndex)) return;
        const TsMaskData& mask = tables.Masks[static_cast<size_t>(maskIndex)];
        const bool right = kind == 14 || kind == 17, bottom = kind == 16 || kind == 17;
        const int cornerWidth = right ? mask.RightWidth : mask.LeftWidth;
        const int cornerHeight = bottom ? mask.BottomWidth : mask.TopWidth;
        const int width = std::min(cornerWidth, limit), height = std::min(cornerHeight, limit);
        if (width <= 0 || height <= 0) return;
        const int left = right ? face.right - cornerWidth : face.left;
        const int top = bottom ? face.bottom - cornerHeight : face.top;
        if (left < 0 || top < 0 || left + width > image.Width() || top + height > image.Height()) return;
        auto picture = NewPf32Bitmap(width, height);
        for (int y = 0; y < height; ++y)
            std::memcpy(picture->ScanLine(y), image.ScanLine(top + y) + static_cast<size_t>(left) * 4,
                        static_cast<size_t>(width) * 4);
        corners.push_back({RECT{left, top, left + width, top + height}, maskIndex, kind, std::move(picture)});
    };
    constexpr int kUnlimited = 1 << 30, kFormCornerAtTheTitle = 8;
    const bool titleHasMask = IsValidMaskIndex(tables, titleMask);
    const int topMask = titleHasMask ? titleMask : formMask;
    const int topLimit = titleHasMask ? kUnlimited : kFormCornerAtTheTitle;
    add(topMask, 13, topLimit);
    add(topMask, 14, topLimit);
    add(formMask, 16, kUnlimited);
    add(formMask, 17, kUnlimited);
    return corners;
}

void TsSkinProvider::ShowBorderPictureThroughMaskCorners(TBitmap& image,
                                                         const std::vector<MaskCornerPicture>& corners) const {
    const TsSkinManager* manager = skinData_->GetSkinManager();
    for (const MaskCornerPicture& corner : corners)
        CopyThroughMaskCorner(image, *corner.Picture, corner.Place,
                              RECT{0, 0, corner.Picture->Width(), corner.Picture->Height()}, corner.MaskIndex, manager,
                              corner.Kind);
}

// The skinned menu line paints in window coordinates: it is painted into a window-sized piece
// of the image and copied back to where the window lies.
void TsSkinProvider::PaintMenuLineInImage(TBitmap& image) {
    if (!borderForm_) {
        PaintMenuLine(image);
        return;
    }
    if (form_->Menu() == nullptr) return;
    POINT origin = WindowOriginInImage();
    // The window's own size: while it is being resized the form's bounds still hold the old one.
    SIZE window = BorderWindowSizeOf(form_->Handle());
    int width = std::min<int>(window.cx, image.Width() - origin.x);
    int height = std::min<int>(window.cy, image.Height() - origin.y);
    if (width <= 0 || height <= 0 || origin.x < 0 || origin.y < 0) return;
    auto piece = NewPf32Bitmap(width, height);
    for (int y = 0; y < height; ++y)
        std::memcpy(piece->ScanLine(y), image.ScanLine(origin.y + y) + origin.x * 4, static_cast<size_t>(width) * 4);
    PaintMenuLine(*piece);
    for (int y = 0; y < height; ++y)
        std::memcpy(image.ScanLine(origin.y + y) + origin.x * 4, piece->ScanLine(y), static_cast<size_t>(width) * 4);
}

// ---- What the border window asks

HWND TsSkinProvider::BorderOwnerHandle() const {
    return form_->HandleAllocated() ? form_->Handle() : nullptr;
}

int TsSkinProvider::BorderMenuLineHeight() const {
    if (form_->Menu() == nullptr || !form_->HandleAllocated() || !GetMenu(form_->Handle())) return 0;
    return BorderClientOrigin(form_->Handle()).y - GetFrameWidth(form_->Handle()) - GetSysCaptionHeight(*form_);
}

int TsSkinProvider::BorderButtonAt(POINT frame) {
    LayOutTitleButtons();
    int code = CodeForPosition(ButtonAtPosition(frame));
    return code == HTCLIENT ? 0 : code;
}

void TsSkinProvider::BorderSetHotButton(int code) {
    if (pressedCode_ != 0) return;
    SetHotButton(code < 0 ? 0 : code);
}

TacOwnerStates TsSkinProvider::BorderOwnerState() const {
    TacOwnerStates state = 0;
    if (inNcActivate_) state |= osInNcActivate;
    if (anim_.HideSnapshot) state |= osHideSnapshot;
    if (anim_.Blending) state |= osBlending;
    if (anim_.Minimizing) state |= osMinimizing;
    if (anim_.Sizing) state |= osResizing;
    if (FrozenForSkinChange) state |= osFrozen;
    return state;
}

int TsSkinProvider::BorderSnapDistance() const {
    return ScreenSnap && form_->WindowState() != wsMaximized ? SnapBuffer : 0;
}

void TsSkinProvider::BorderCaptureOwner() {
    if (auto picture = CopyFormImage(true)) skinData_->CacheBitmap = std::move(picture);
}

int TsSkinProvider::BorderConstantAlpha() const {
    return form_->AlphaBlend() ? form_->AlphaBlendValue() : -1;
}

// The client area with the menu line above it, both shown by the form itself.
RECT TsSkinProvider::BorderClientHole(int newWidth, int newHeight) const {
    if (!form_->HandleAllocated()) return RECT{};
    HWND window = form_->Handle();
    RECT client{};
    GetClientRect(window, &client);
    if (newWidth > 0 && newHeight > 0) {
        client.right = std::max<LONG>(0, client.right + newWidth - form_->Width());
        client.bottom = std::max<LONG>(0, client.bottom + newHeight - form_->Height());
    }
    POINT origin = WindowOriginInImage();
    POINT clientOrigin = BorderClientOrigin(window);
    RECT hole{origin.x + clientOrigin.x, origin.y + clientOrigin.y, 0, 0};
    // The form paints its skinned scroll bars itself: they belong to the hole.
    SIZE bars = SkinnedScrollBarSize();
    if (scrollWnd_ && scrollWnd_->LeftScrollBar()) hole.left -= bars.cx;
    hole.right = hole.left + client.right + bars.cx;
    hole.bottom = hole.top + client.bottom + bars.cy;
    if (!inNcActivate_) hole.top -= BorderMenuLineHeight();
    return hole;
}

bool TsSkinProvider::BorderIsMainForm() const {
    return Application != nullptr && Application->MainForm() == form_;
}

bool TsSkinProvider::BorderOwnerGoing() const {
    return (form_->ComponentState() & csDestroying) || (ComponentState() & csDestroying);
}

bool TsSkinProvider::BorderOwnerCreating() const {
    return (form_->ControlState() & csCreating) != 0;
}

}  // namespace parch
