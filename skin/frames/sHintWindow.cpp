// TsCustomHintWindow: measuring, placing, composing and showing one hint.

#include <algorithm>
#include <cmath>
#include <utility>

#include "framework/MessageDialogs.h"
#include "framework/Screen.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/DrawText.h"
#include "platform/gdi/Rects.h"
#include "platform/os/ProcedureTable.h"
#include "platform/win/Layered.h"
#include "platform/win/WinApi.h"
#include "platform/win/WindowClasses.h"
#include "skin/engine/acWindowHelpers.h"
#include "skin/engine/sBackdrop.h"
#include "skin/engine/sBitmapUtils.h"
#include "skin/engine/sControlPaint.h"
#include "skin/engine/sMaskPaint.h"
#include "skin/engine/sPixelBlend.h"
#include "skin/engine/sSectionPaint.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sSkinTables.h"
#include "skin/engine/sSkinText.h"
#include "skin/engine/sVclUtils.h"
#include "skin/frames/sHintManager.h"
#include "skin/frames/sHintPixels.h"
#include "skin/frames/sHtmlParse.h"

namespace parch {

namespace {

// The fade-in runs in this many steps of kHintFadeStepMs each, so 31 × 8 ms keeps the calling
// thread asleep for about a quarter of a second, plus the time the updates themselves take.
constexpr int kHintFadeSteps = 31;
constexpr int kHintFadeStepMs = 8;
// The background a skinned mask is painted on; what keeps it lies outside the hint.
constexpr TColor kHintSkinMaskKey = 0xFF00FE;
// This padding goes on each side inside the skin borders, both when the size is measured
// (AddSkinBorders) and when the text is placed (PaintSkinnedText). The two must stay equal or the
// text will not fit the measured rectangle.
constexpr int kHintSkinTextPadding = 4;

using HintLayeredUpdateFunction = decltype(&UpdateLayeredWindow);

// The layered-window call, bound by name; null when the window system has none.
HintLayeredUpdateFunction BoundHintLayeredUpdate() {
    // GetModuleHandle only looks at modules already loaded into the process and loads nothing. The
    // lookup is repeated on every call rather than cached.
    HMODULE user = GetModuleHandle("user32");
    return user ? GetProcAddressOf<std::remove_pointer_t<HintLayeredUpdateFunction>>(user, "UpdateLayeredWindow")
                : nullptr;
}

// The monitor's rectangle: the one screen here.
RECT HintMonitorRect() {
    // The rectangle starts at 0,0 and has the primary screen's size, so PlaceAtPoint keeps hints
    // inside that area only.
    return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

// Every child of an unskinned frame at its place: windowed ones print themselves (with their
// own children), windowless ones paint on the DC moved to their corner.
void PaintHintFrameChildren(TFrame& frame, HDC dc) {
    for (int i = 0; i < frame.ControlCount(); ++i) {
        TControl* child = frame.Controls(i);
        if (!child->Visible()) continue;
        if (auto* windowed = dynamic_cast<TWinControl*>(child)) {
            windowed->PaintTo(dc, child->Left(), child->Top());
            continue;
        }
        // Each windowless child gets the DC's original viewport and clip back when its iteration
        // ends. Without this, the offsets and clip rectangles of earlier children would pile up on
        // later ones.
        struct RestoredAfterChild {
            HDC dc;
            int saved;
            ~RestoredAfterChild() { RestoreDC(dc, saved); }
        } restore{dc, SaveDC(dc)};
        OffsetViewportOrgEx(dc, child->Left(), child->Top(), nullptr);
        IntersectClipRect(dc, 0, 0, child->Width(), child->Height());
        // The DC travels in wParam, which lets a windowless control paint onto a DC it is given
        // instead of its parent's.
        child->Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    }
}

// Turns a transparency percentage into an opacity from 0 to 255, after clamping the input to
// 0..100. For example, 0 gives 255, 100 gives 0, and -5 is clamped to 0 and gives 255.
int HintConstantAlpha(int transparency) {
    return static_cast<int>(std::lround((100 - std::clamp(transparency, 0, 100)) * 2.55));
}

}  // namespace

TsCustomHintWindow::TsCustomHintWindow(TComponent* owner) : THintWindow(owner) {}

TsCustomHintWindow::~TsCustomHintWindow() = default;

void TsCustomHintWindow::CreateParams(TCreateParams& params) {
    THintWindow::CreateParams(params);
    // Without the border, the window's size is exactly the size of the picture that gets painted
    // into it.
    params.Style &= ~static_cast<DWORD>(WS_BORDER);
    // The window needs no class bits of the platform's hint; 0x20 is kept as a private
    // marker of the skinned hint windows.
    params.Style |= 0x20;
}

// This is false when there is no current hint manager, so every skinned path also needs a manager.
bool TsCustomHintWindow::SkinUsed() const {
    TsHintManager* manager = TsHintManager::Current();
    return manager && manager->SkinUsed();
}

TsHintManager* TsCustomHintWindow::UnskinnedManager() const {
    TsHintManager* manager = TsHintManager::Current();
    return manager && !manager->SkinUsed() ? manager : nullptr;
}

// A negative offset counts as no shadow. Every measurement adds this strip on the right and
// bottom, and GetBody takes it off again.
int TsCustomHintWindow::ShadowSize() const {
    TsHintManager* manager = TsHintManager::Current();
    if (!manager || !manager->HintKind().ShadowEnabled()) return 0;
    return std::max(0, manager->HintKind().ShadowOffset);
}

// corner_ encodes where the hint lies: bit 1 means the right side and values 1 and 3 mean the
// bottom. The point sits 3 pixels in from that corner. For example, corner 3 on a 100×40 hint
// gives (97,37).
POINT TsCustomHintWindow::TailPoint() const {
    bool right = corner_ >= 2;
    bool bottom = corner_ == 1 || corner_ == 3;
    return {right ? HintWidth() - 3 : 3, bottom ? HintHeight() - 3 : 3};
}

// If the requested section is missing, the "EDIT" section is used instead. The mask and texture
// are then looked up under whichever name was found, and both are -1 when neither section exists.
void TsCustomHintWindow::ResolveSkinSection(TsSkinManager* skin, const std::string& sectionName) {
    sectionIndex_ = GetSectionIndex(skin->Tables(), sectionName);
    std::string name = sectionName;
    if (sectionIndex_ < 0) {
        name = "EDIT";
        sectionIndex_ = GetSectionIndex(skin->Tables(), name);
    }
    maskIndex_ = sectionIndex_ >= 0 ? skin->FindOwnMaskIndex(name, "BORDERSMASK") : -1;
    textureIndex_ = sectionIndex_ >= 0 ? skin->GetTextureIndex(sectionIndex_, name, "PATTERN") : -1;
}

// All four widths stay 0 when there is no skin manager or the mask index is invalid. For example,
// a mask frame 30 wide with no LeftWidth gives left = 10.
void TsCustomHintWindow::SkinBorderWidths(int& left, int& top, int& right, int& bottom) const {
    left = top = right = bottom = 0;
    TsSkinManager* skin = TsSkinManager::DefaultManager();
    if (!skin || !IsValidMaskIndex(skin->Tables(), maskIndex_)) return;
    const TsMaskData& mask = skin->Tables().Masks[static_cast<size_t>(maskIndex_)];
    // A missing width is a third of a frame; a mask without frames or states gives 0.
    int side = MaskFrameWidth(mask) / 3;
    int band = MaskStateHeight(mask) / 3;
    left = mask.LeftWidth > 0 ? mask.LeftWidth : side;
    right = mask.RightWidth > 0 ? mask.RightWidth : side;
    top = mask.TopWidth > 0 ? mask.TopWidth : band;
    bottom = mask.BottomWidth > 0 ? mask.BottomWidth : band;
}

// Only the right and bottom edges grow, so the rectangle keeps its origin. For example, borders of
// 6 on every side add 6 + 6 + 2 × 4 = 20 to the width.
void TsCustomHintWindow::AddSkinBorders(RECT& r) const {
    int left, top, right, bottom;
    SkinBorderWidths(left, top, right, bottom);
    r.right += left + right + 2 * kHintSkinTextPadding;
    r.bottom += top + bottom + 2 * kHintSkinTextPadding;
}

// Without a manager the framework's measurement is used and maxWidth is passed on. Otherwise text
// wraps at kind.MaxWidth and maxWidth is not used. For example, text measuring 120×16 with MarginH
// 4, MarginV 2, BevelWidth 1 and a shadow of 3 gives 120 + 2×5 + 3 = 133 by 16 + 2×3 + 3 = 25.
RECT TsCustomHintWindow::CalcHintRect(int maxWidth, const std::string& hint) {
    TsHintManager* manager = TsHintManager::Current();
    if (!manager) return THintWindow::CalcHintRect(maxWidth, hint);
    // The frame OnShowHint handed out is this window's from now on.
    if (TFrame* frame = std::exchange(PendingHintFrame(), nullptr)) frame_.reset(frame);
    TsHintKind& kind = manager->HintKind();
    bool skinUsed = manager->SkinUsed();
    TsSkinManager* skin = TsSkinManager::DefaultManager();
    if (skinUsed && skin->Active()) ResolveSkinSection(skin, manager->SkinSection());
    extraWidth_ = extraHeight_ = 0;
    // A frame hint is sized by the frame alone: the text, margins and skin borders are not
    // measured.
    if (frame_) {
        RECT r{0, 0, frame_->Width(), frame_->Height()};
        r.right += ShadowSize();
        r.bottom += ShadowSize();
        return r;
    }
    RECT r{0, 0, kind.MaxWidth, 0};
    TBitmap& scratch = manager->ScratchBitmap();
    // The scratch bitmap is only needed for its DC here, but that DC must belong to a bitmap of at
    // least 1×1.
    if (scratch.Width() < 1 || scratch.Height() < 1) scratch.SetSize(1, 1);
    scratch.Canvas().Font().Assign(skinUsed && Screen ? Screen->HintFont() : kind.Font());
    if (manager->HTMLMode) {
        TsHtml html;
        html.Init(&scratch, hint, r);
        r = html.Render();
    } else {
        DrawText(scratch.Canvas().Handle(), hint.c_str(), -1, &r,
                 DT_CALCRECT | DT_WORDBREAK | DT_CENTER | DT_VCENTER | DT_NOPREFIX | DrawTextBiDiModeFlagsReadingOnly());
    }
    TsHintStyle style = kind.Style();
    // Ellipse and balloon hints are never narrower than 50 pixels, however short the text is.
    if ((style == hsEllipse || style == hsBalloon) && r.right < 50) r.right = 50;
    if (skinUsed) {
        AddSkinBorders(r);
    } else {
        r.right += 2 * (kind.MarginH + kind.BevelWidth);
        r.bottom += 2 * (kind.MarginV + kind.BevelWidth);
    }
    r.right += ShadowSize();
    r.bottom += ShadowSize();
    return r;
}

// An x of -1 means no position is remembered. ActivateHint sets x back to -1 after each show, so a
// remembered position is used for one hint only.
void TsCustomHintWindow::GetMousePosition(POINT& p) {
    TsHintManager* manager = TsHintManager::Current();
    POINT remembered = manager ? manager->HintPos() : POINT{-1, -1};
    if (remembered.x != -1) {
        p = remembered;
        return;
    }
    GetCursorPos(&p);
}

// This needs a current manager. DefaultMousePos chooses where the hint goes: 0 is below-right of
// the point, 1 above-right, 2 below-left and 3 above-left. Hints that overflow are flipped or
// pinned, and corner_ is updated to match. For example, on a 1024×768 screen with the point at
// (1000,700), a 100×40 hint in corner 0 overflows on the right and is flipped left to
// (900,700,1000,740), which makes corner_ 2.
RECT TsCustomHintWindow::PlaceAtPoint(const RECT& rect, POINT p) {
    TsHintManager& manager = *TsHintManager::Current();
    int w = rect.right - rect.left;
    int h = rect.bottom - rect.top;
    RECT r{p.x, p.y, p.x + w, p.y + h};
    corner_ = manager.DefaultMousePos;
    if (corner_ == 1 || corner_ == 3) OffsetRect(&r, 0, -h);
    if (corner_ == 2 || corner_ == 3) OffsetRect(&r, -w, 0);
    RECT monitor = HintMonitorRect();
    bool simply = manager.HintKind().Style() == hsSimply;
    bool below = corner_ == 0 || corner_ == 2;
    bool right = corner_ == 0 || corner_ == 1;
    bool moved = false;
    // A hsSimply hint is pinned to the bottom edge of the screen; any other style is flipped above
    // the point.
    if (r.bottom > monitor.bottom) {
        int top = simply ? monitor.bottom - h : p.y - h;
        OffsetRect(&r, 0, top - r.top);
        below = false;
        moved = true;
    }
    // This check runs after the bottom check, so a hint taller than the screen ends up pinned to
    // the top.
    if (r.top < monitor.top) {
        OffsetRect(&r, 0, monitor.top - r.top);
        below = true;
        moved = true;
    }
    // Only a non-simple hint in corner 0 is flipped to the left of the point; in every other case
    // the hint is pinned to the right edge.
    if (r.right > monitor.right) {
        right = false;
        int left = !simply && corner_ == 0 ? p.x - w : monitor.right - w;
        OffsetRect(&r, left - r.left, 0);
        moved = true;
    }
    if (r.left < monitor.left) {
        OffsetRect(&r, monitor.left - r.left, 0);
        right = true;
        moved = true;
    }
    if (moved) corner_ = below ? (right ? 0 : 2) : (right ? 1 : 3);
    return r;
}

// The hsNone style shows nothing at all. The section is resolved here when CalcHintRect did not
// resolve it, for example because the skin was not active at that moment.
void TsCustomHintWindow::ActivateHint(const RECT& rect, const std::string& hint) {
    TsHintManager* manager = TsHintManager::Current();
    if (!manager || manager->HintKind().Style() == hsNone) return;
    bool wasVisible = IsHintShowing();
    TsSkinManager* skin = TsSkinManager::DefaultManager();
    if (manager->SkinUsed() && sectionIndex_ < 0) ResolveSkinSection(skin, manager->SkinSection());
    UpdateDropShadowStyle(skin, manager->SkinUsed());
    SetText(hint);
    POINT p = presetPos_;
    // A preset position is used only when both of its coordinates are non-zero; otherwise the
    // mouse position is used.
    if (p.x == 0 || p.y == 0) GetMousePosition(p);
    RECT r = PlaceAtPoint(rect, p);
    size_ = SIZE{r.right - r.left, r.bottom - r.top};
    // The scratch bitmap is resized to the whole hint, at least 1×1. Paint draws only while this
    // size matches size_.
    manager->ScratchBitmap().SetSize(std::max<LONG>(size_.cx, 1), std::max<LONG>(size_.cy, 1));
    if (LayeredWindowsAvailable() && BoundHintLayeredUpdate())
        ShowLayered(r, wasVisible);
    else
        ShowOverScreenCopy(r);
    // Only x is reset to -1, which marks the remembered position as used; y is kept.
    manager->SetHintPos({-1, manager->HintPos().y});
}

// The window system's own shadow goes under a skinned hint, unless the hint's section is see-
// through with a shape of its own (the shadow would outline the invisible rectangle).
void TsCustomHintWindow::UpdateDropShadowStyle(TsSkinManager* skin, bool skinUsed) {
    bool seeThroughShape = false;
    if (skinUsed && skin != nullptr && IsValidSectionIndex(skin->Tables(), sectionIndex_))
        seeThroughShape = skin->Tables().Sections[static_cast<size_t>(sectionIndex_)].Transparency == 100 &&
                          maskIndex_ >= 0;
    const bool shadow = skinUsed && LayeredWindowsAvailable() && !seeThroughShape;
    // The class style is shared by every window of this class, so switching the shadow on or off
    // affects all of them.
    const auto style = static_cast<LONG_PTR>(GetClassLongPtr(Handle(), GCL_STYLE));
    const LONG_PTR wanted = shadow ? (style | CS_DROPSHADOW) : (style & ~static_cast<LONG_PTR>(CS_DROPSHADOW));
    if (wanted != style) SetClassLongPtr(Handle(), GCL_STYLE, wanted);
}

// The image is composed before WS_EX_LAYERED is set, and it must stay alive for as long as the
// lambda uses it. The fade only runs when the hint was not already showing, so a hint that is
// shown again does not blink.
void TsCustomHintWindow::ShowLayered(const RECT& rect, bool wasVisible) {
    TsHintManager& manager = *TsHintManager::Current();
    HandleNeeded();
    SetBounds(rect.left, rect.top, size_.cx, size_.cy);
    SetWindowPos(Handle(), HWND_TOPMOST, rect.left, rect.top, size_.cx, size_.cy, SWP_NOACTIVATE);
    std::unique_ptr<TBitmap> image = PrepareLayeredImage();
    SetWindowLongPtr(Handle(), GWL_EXSTYLE, GetWindowLongPtr(Handle(), GWL_EXSTYLE) | WS_EX_LAYERED);
    HintLayeredUpdateFunction update = BoundHintLayeredUpdate();
    int transparency = std::clamp(manager.HintKind().Transparency, 0, 100);
    int finalAlpha = HintConstantAlpha(transparency);
    POINT origin{0, 0};
    POINT at{rect.left, rect.top};
    auto give = [&](int alpha) {
        BLENDFUNCTION blend;
        blend.BlendOp = AC_SRC_OVER;
        blend.SourceConstantAlpha = static_cast<BYTE>(std::clamp(alpha, 0, 255));
        blend.AlphaFormat = AC_SRC_ALPHA;
        // With ULW_ALPHA and no ULW_COLORKEY, the color key (clNone) is ignored. The picture's own
        // alpha is combined with the constant alpha.
        update(Handle(), nullptr, &at, &size_, image->Canvas().Handle(), &origin, clNone, &blend, ULW_ALPHA);
    };
    give(finalAlpha);
    if (manager.Animated && !wasVisible) {
        give(0);
        ShowWindow(Handle(), SW_SHOWNOACTIVATE);
        RedrawWindow(Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_NOERASE);
        // For example, a final alpha of 255 gives steps of about 8.23, and the 31st step reaches
        // 255. The loop stops early once the component is being destroyed.
        double step = static_cast<double>(finalAlpha) / kHintFadeSteps;
        double alpha = 0;
        for (int i = 0; i < kHintFadeSteps; ++i) {
            if (ComponentState() & csDestroying) break;
            alpha += step;
            give(static_cast<int>(std::lround(alpha)));
            Sleep(kHintFadeStepMs);
        }
    } else {
        give(finalAlpha);
        ShowWindow(Handle(), SW_SHOWNOACTIVATE);
    }
}

// This is the path used without layered windows. The screen under the future hint is copied before
// the window is shown; after that, the copy would contain the hint itself. screenCopy_ becomes the
// backdrop of the skinned body, and the scratch copy is what Paint blends onto.
void TsCustomHintWindow::ShowOverScreenCopy(const RECT& rect) {
    TsHintManager& manager = *TsHintManager::Current();
    HDC screen = GetDC(nullptr);
    if (!screen) {
        MessageDlg("GDI error (out of resources)", mtError, {mbOK}, 0);
        return;
    }
    if (!screenCopy_) screenCopy_ = std::make_unique<TBitmap>(0, 0, pf32bit);
    screenCopy_->SetSize(size_.cx, size_.cy);
    BitBlt(screenCopy_->Canvas().Handle(), 0, 0, size_.cx, size_.cy, screen, rect.left, rect.top, SRCCOPY);
    BitBlt(manager.ScratchBitmap().Canvas().Handle(), 0, 0, size_.cx, size_.cy, screen, rect.left, rect.top, SRCCOPY);
    ReleaseDC(nullptr, screen);
    HandleNeeded();
    // The layered bit is cleared because Paint returns without drawing while the bit is set.
    if (GetWindowLongPtr(Handle(), GWL_EXSTYLE) & WS_EX_LAYERED)
        SetWindowLongPtr(Handle(), GWL_EXSTYLE,
                         GetWindowLongPtr(Handle(), GWL_EXSTYLE) & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
    SetBounds(rect.left, rect.top, size_.cx, size_.cy);
    SetWindowPos(Handle(), HWND_TOPMOST, rect.left, rect.top, size_.cx, size_.cy, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    Invalidate();
}

std::unique_ptr<TBitmap> TsCustomHintWindow::RebuildShape() {
    // The old region is cleared first. Only skinned hints get a new region built from the mask;
    // after SetWindowRgn the window owns that region.
    SetWindowRgn(Handle(), nullptr, 0);
    std::unique_ptr<TBitmap> mask = MakeMask();
    if (SkinUsed()) SetWindowRgn(Handle(), RegionFromBitmap(*mask, 0xFFFFFFFFu), 0);
    return mask;
}

bool TsCustomHintWindow::SectionFullyTransparent() const {
    TsSkinManager* skin = TsSkinManager::DefaultManager();
    if (!SkinUsed() || !skin || !IsValidSectionIndex(skin->Tables(), sectionIndex_)) return false;
    const TsGeneralData& section = skin->Tables().Sections[static_cast<size_t>(sectionIndex_)];
    // This needs a skin, a valid section whose first state has transparency 100, and a mask index.
    return section.StateProps[0].Transparency == 100 && maskIndex_ >= 0;
}

std::unique_ptr<TBitmap> TsCustomHintWindow::PrepareLayeredImage() {
    TsHintManager& manager = *TsHintManager::Current();
    std::unique_ptr<TBitmap> mask = RebuildShape();
    std::unique_ptr<TBitmap> body = MakeBody();
    // In the see-through case the body alone becomes the image: the mask and the scratch bitmap
    // are not used.
    if (SectionFullyTransparent()) {
        auto image = std::make_unique<TBitmap>(size_.cx, size_.cy, pf32bit);
        PremultiplyHintPixels(*image, *body);
        // lastBody_ is kept so that background requests in Dispatch can be answered with the
        // current picture.
        lastBody_ = std::move(body);
        return image;
    }
    TBitmap& scratch = manager.ScratchBitmap();
    // Otherwise the scratch bitmap is filled with white, the shadow is painted onto it, and the
    // image is composed from the body, the mask and this backdrop.
    FillBitmapRect32(scratch, {0, 0, scratch.Width(), scratch.Height()}, clWhite);
    PaintShadow(&scratch);
    auto image = std::make_unique<TBitmap>(size_.cx, size_.cy, pf32bit);
    ComposeHintImage(*image, *body, *mask, scratch);
    lastBody_ = std::move(body);
    return image;
}

void TsCustomHintWindow::Paint() {
    TsHintManager* manager = TsHintManager::Current();
    if (!manager) {
        THintWindow::Paint();  // no manager any more: the framework's look
        return;
    }
    // Paint draws only on the screen-copy path. There the scratch bitmap holds the copied screen,
    // and it must match size_.
    if (GetWindowLongPtr(Handle(), GWL_EXSTYLE) & WS_EX_LAYERED) return;  // the layered picture shows
    TBitmap& scratch = manager->ScratchBitmap();
    if (scratch.Width() != size_.cx || scratch.Height() != size_.cy) return;
    if (manager->HintKind().ShadowEnabled()) PaintShadow(&scratch);
    std::unique_ptr<TBitmap> body = MakeBody();
    // A mask built by WM_NCPAINT is used once and then dropped. The mask is rebuilt when it is
    // missing or has the wrong size.
    std::unique_ptr<TBitmap> mask = std::move(shapeMask_);
    if (!mask || mask->Width() != size_.cx || mask->Height() != size_.cy) mask = MakeMask();
    MixByMaskBitmap(scratch, *body, *mask, {0, 0, size_.cx, size_.cy});
    BitBlt(Canvas().Handle(), 0, 0, size_.cx, size_.cy, scratch.Canvas().Handle(), 0, 0, SRCCOPY);
    lastBody_ = std::move(body);
}

void TsCustomHintWindow::Dispatch(TMessage& message) {
    switch (message.Msg) {
        // Reporting the background as erased avoids a flash, because Paint covers the whole
        // window.
        case WM_ERASEBKGND: message.Result = 1; return;
        case WM_NCPAINT:
            // The frame is redrawn: the shape and the region follow the current look.
            if (TsHintManager::Current() && HandleAllocated() && size_.cx > 0 && size_.cy > 0)
                shapeMask_ = RebuildShape();
            message.Result = 1;
            return;
        case SkinCommandMessage:
            // The request of kind 34 is answered with the last body at offset 0,0 and is not
            // passed on, even when no body is available yet. The pointer handed out stays valid
            // until the next body replaces lastBody_.
            if (HIWORD(message.WParam) == 19) message.LParam = 1;
            if (HIWORD(message.WParam) == 34) {
                auto* request = reinterpret_cast<TsBackgroundRequest*>(message.LParam);
                if (request && lastBody_) {
                    request->Kind = 2;
                    request->X = request->Y = 0;
                    request->Bmp = lastBody_.get();
                }
                return;
            }
            break;
        default: break;
    }
    THintWindow::Dispatch(message);
}

void TsCustomHintWindow::GetBody(RECT& rect) {
    // The body is the whole hint minus the shadow strip on the right and bottom.
    rect = {0, 0, HintWidth() - ShadowSize(), HintHeight() - ShadowSize()};
}

std::unique_ptr<TBitmap> TsCustomHintWindow::MakeMask() {
    if (SkinUsed()) return MakeSkinnedMask();
    // An unskinned hint gets a uniform black mask the size of the full hint.
    auto mask = std::make_unique<TBitmap>(HintWidth(), HintHeight(), pf32bit);
    FillBitmapRect32(*mask, {0, 0, HintWidth(), HintHeight()}, clBlack);
    return mask;
}

// The background is painted first, then the text, then the border. Only the body rectangle gets a
// background, while the bitmap keeps the full size including the shadow strip.
std::unique_ptr<TBitmap> TsCustomHintWindow::MakeBody() {
    if (SkinUsed()) return MakeSkinnedBody();
    auto body = std::make_unique<TBitmap>(HintWidth(), HintHeight(), pf32bit);
    RECT r;
    GetBody(r);
    PaintBackground(*body, r);
    PaintText(*body);
    PaintBorder(*body);
    return body;
}

void TsCustomHintWindow::PaintBackground(TBitmap& bitmap, const RECT& rect) {
    if (TsHintManager* manager = TsHintManager::Current()) manager->PaintBackground(bitmap, rect);
}

// PaintBorder and PaintShadow draw nothing in this class.
void TsCustomHintWindow::PaintBorder(TBitmap&) {}

void TsCustomHintWindow::PaintShadow(TBitmap*) {}

// The bitmap is filled with the key color and the section is painted over it with a backdrop of
// the same key. Pixels the section leaves unpainted therefore keep the key, and KeyToHintMask then
// turns them into the mask.
std::unique_ptr<TBitmap> TsCustomHintWindow::MakeSkinnedMask() {
    TsSkinManager* skin = TsSkinManager::DefaultManager();
    auto mask = std::make_unique<TBitmap>(HintWidth(), HintHeight(), pf32bit);
    RECT all{0, 0, HintWidth(), HintHeight()};
    FillBitmapRect32(*mask, all, kHintSkinMaskKey);
    TsBackgroundSource backdrop;
    backdrop.Color = static_cast<std::uint32_t>(kHintSkinMaskKey);
    std::string name = TsHintManager::Current()->SkinSection();
    PaintSectionWithMask(sectionIndex_, maskIndex_, textureIndex_, -1, name, backdrop, 0, all, {0, 0}, *mask, skin);
    KeyToHintMask(*mask, static_cast<std::uint32_t>(kHintSkinMaskKey));
    return mask;
}

std::unique_ptr<TBitmap> TsCustomHintWindow::MakeSkinnedBody() {
    TsSkinManager* skin = TsSkinManager::DefaultManager();
    auto body = std::make_unique<TBitmap>(HintWidth(), HintHeight(), pf32bit);
    RECT all{0, 0, HintWidth(), HintHeight()};
    int left, top, right, bottom;
    SkinBorderWidths(left, top, right, bottom);
    // The picture is taken from the mask image: one frame wide and two state-heights tall. It is
    // stretched while the corners keep the border widths. The inner area, widened by one pixel
    // into the borders, is then made opaque.
    if (SectionFullyTransparent()) {
        const TsMaskData& mask = skin->Tables().Masks[static_cast<size_t>(maskIndex_)];
        TBitmap* source = MaskImage(mask);
        if (source) {
            RECT frame = mask.SourceRect;
            frame.right = frame.left + MaskFrameWidth(mask);
            frame.bottom = frame.top + MaskStateHeight(mask) * 2;
            std::unique_ptr<TBitmap> picture = SplitMaskedImage(*source, frame);
            if (picture) StretchHintKeepingCorners(*body, *picture, left, top, right, bottom);
        }
        PaintSkinnedText(*body, all);
        SetAlphaInRect(*body, {left - 1, top - 1, HintWidth() - right + 1, HintHeight() - bottom + 1}, 255, false);
        return body;
    }
    TsBackgroundSource backdrop;
    // The screen copy serves as the backdrop only when it has the hint's size, which happens on
    // the screen-copy path. Otherwise a default backdrop is used.
    if (screenCopy_ && screenCopy_->Width() == HintWidth() && screenCopy_->Height() == HintHeight())
        backdrop = InitBackgroundSource(screenCopy_.get(), 0, 0);
    std::string name = TsHintManager::Current()->SkinSection();
    PaintSectionWithMask(sectionIndex_, maskIndex_, textureIndex_, -1, name, backdrop, 0, all, {0, 0}, *body, skin);
    PaintSkinnedText(*body, all);
    return body;
}

void TsCustomHintWindow::PaintText(TBitmap& bitmap) {
    RECT body;
    GetBody(body);
    if (SkinUsed())
        PaintSkinnedText(bitmap, body);
    else
        PaintUnskinnedText(bitmap, body);
}

void TsCustomHintWindow::PaintSkinnedText(TBitmap& bitmap, const RECT& body) {
    TsHintManager& manager = *TsHintManager::Current();
    TsSkinManager* skin = TsSkinManager::DefaultManager();
    int left, top, right, bottom;
    SkinBorderWidths(left, top, right, bottom);
    // These insets mirror AddSkinBorders, so the text lands inside the rectangle that was
    // measured.
    RECT r{body.left + left + kHintSkinTextPadding, body.top + top + kHintSkinTextPadding,
           body.right - right - kHintSkinTextPadding, body.bottom - bottom - kHintSkinTextPadding};
    TCanvas& canvas = bitmap.Canvas();
    if (Screen) canvas.Font().Assign(Screen->HintFont());
    if (manager.HTMLMode) {
        if (IsValidSectionIndex(skin->Tables(), sectionIndex_)) {
            const TsGeneralData& section = skin->Tables().Sections[static_cast<size_t>(sectionIndex_)];
            // In HTML mode the text color comes from the section's first state, and the clear
            // brush leaves the text without a background box.
            canvas.Font().SetColor(static_cast<TColor>(section.StateProps[0].FontColor));
        }
        canvas.Brush().SetStyle(bsClear);
        TsHtml html;
        html.Init(&bitmap, Text(), r);
        html.Render();
        // Setting full alpha over the text rectangle keeps the rendered text opaque in the layered
        // picture.
        SetAlphaInRect(bitmap, r, 255, false);
    } else {
        // Right-to-left reading as the hint window reads.
        const UINT format = DT_WORDBREAK | DT_CENTER | DT_EXPANDTABS | DrawTextBiDiModeFlagsReadingOnly();
        WriteSectionTextOnBitmap(bitmap, Text(), false, r, format, sectionIndex_, false, skin);
    }
}

void TsCustomHintWindow::PaintUnskinnedText(TBitmap& bitmap, RECT body) {
    // A frame, when one is present, takes the place of the text.
    if (frame_) {
        PaintFrame(bitmap, body);
        return;
    }
    TsHintManager& manager = *TsHintManager::Current();
    TsHintKind& kind = manager.HintKind();
    // These insets mirror the margins and bevel added in CalcHintRect. The extra size is split
    // evenly between the two sides, and CalcHintRect resets it to 0.
    body.left += kind.MarginH + kind.BevelWidth + extraWidth_ / 2;
    body.right -= kind.MarginH + kind.BevelWidth + extraWidth_ / 2;
    body.top += kind.MarginV + kind.BevelWidth + extraHeight_ / 2;
    body.bottom -= kind.MarginV + kind.BevelWidth + extraHeight_ / 2;
    TCanvas& canvas = bitmap.Canvas();
    canvas.Brush().SetStyle(bsClear);
    canvas.Font().Assign(kind.Font());
    if (manager.HTMLMode) {
        TsHtml html;
        html.Init(&bitmap, Text(), body);
        html.Render();
    } else {
        DrawText(canvas.Handle(), Text().c_str(), -1, &body,
                 DT_WORDBREAK | DT_CENTER | DT_NOPREFIX | DrawTextBiDiModeFlagsReadingOnly());
    }
}

// The frame is moved out of frame_ and destroyed when this method returns, so later paints draw
// text instead. It is hidden while it is reparented so that it never appears as a live child
// window.
void TsCustomHintWindow::PaintFrame(TBitmap& bitmap, const RECT& body) {
    // The frame is shown once, as a picture, then freed.
    std::unique_ptr<TFrame> frame = std::move(frame_);
    frame->SetVisible(false);
    frame->SetBounds(body.left, body.top, frame->Width(), frame->Height());
    frame->SetParent(this);
    const int width = frame->Width(), height = frame->Height();
    auto picture = NewPf32Bitmap(width, height);
    HDC pictureDc = picture->Canvas().Handle();
    // What the frame leaves unpainted shows the body behind it.
    BitBlt(pictureDc, 0, 0, width, height, bitmap.Canvas().Handle(), body.left, body.top, SRCCOPY);
    TsSkinManager* skin = TsSkinManager::DefaultManager();
    if (skin && skin->Active()) {
        // With an active skin the frame is painted as a whole; without one, its children are
        // painted one by one.
        frame->SetVisible(true);
        PaintControlToBitmap(*picture, *frame, 0, 0, nullptr);
    } else {
        PaintHintFrameChildren(*frame, pictureDc);
    }
    BitBlt(bitmap.Canvas().Handle(), body.left, body.top, width, height, pictureDc, 0, 0, SRCCOPY);
    // The parent is removed before the frame is destroyed at the end of the method.
    frame->SetParent(nullptr);
}

}  // namespace parch
