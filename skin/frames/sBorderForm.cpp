/*
 * Keeps a separate layered, never-activated helper window (the layer) that shows the skinned frame
 * and shadow picture around an owner window, and makes that layer behave like the owner's border.
 * UpdateBorderWindow is the main path: it places the layer in the z-order next to the owner, has
 * the owner repaint or capture itself into the shared cache bitmap, then pushes that bitmap with
 * UpdateLayeredWindow and sets a region whose client hole lets the owner show through.
 * LayerWndProc, joined into the layer's window procedure chain, answers hit tests and cursor
 * requests and forwards clicks on the frame to the owner, while clicks on the shadow get a
 * one-pixel hole punched under them. The Updating, editingRegion_, regionReset_ and replacing_
 * flags block re-entry while the layer's own SetWindowPos and SetWindowRgn calls come back as
 * messages. ShowSnapshot holds Updating until ReleaseSnapshot, a click or TakeLayerForm clears it.
 */
#include "skin/frames/sBorderForm.h"

#include <algorithm>
#include <cstring>

#include "base/ScopedAssign.h"
#include "framework/Application.h"
#include "framework/graphics/Bitmap.h"
#include "framework/graphics/Canvas.h"
#include "platform/gdi/Rects.h"
#include "platform/gdi/Regions.h"
#include "platform/win/Focus.h"
#include "platform/win/Input.h"
#include "platform/win/Layered.h"
#include "platform/win/Messages.h"
#include "platform/win/Monitors.h"
#include "platform/win/Painting.h"
#include "platform/win/WinMessages.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowTree.h"
#include "skin/engine/acPNG.h"
#include "skin/engine/acWindowHelpers.h"
#include "skin/engine/sBitmapUtils.h"
#include "skin/engine/sMaskPaint.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sMaskData.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sSkinTables.h"
#include "skin/engine/sSkinnedForms.h"
#include "skin/frames/sSkinProvider.h"

namespace parch {

namespace {

// Passed as the colour key to UpdateLayeredWindow; with only ULW_ALPHA in the flags the key is not
// used.
constexpr COLORREF kBorderNoColourKey = 0x1FFFFFFF;
// Layered for per-pixel alpha, no activation on click, and as a tool window it gets no task-bar
// button.
constexpr DWORD kBorderLayerExStyle = WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW;
// Flags for moving the layer in the z-order only: size, position, activation and the owner's own
// z-order stay as they are, and no WM_WINDOWPOSCHANGING is sent.
constexpr UINT kBorderRaise = SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING;

// The layer window: borderless, never activated, no task-bar button.
class TacBorderLayerForm : public TForm {
public:
    TacBorderLayerForm() : TForm(nullptr) {
        Tag = kHelperFormTag;
        SetBorderStyle(bsNone);
    }

protected:
    // The assignment replaces every extended style the base class chose, so the layer has exactly
    // the three flags of kBorderLayerExStyle.
    void CreateParams(TCreateParams& params) override {
        TForm::CreateParams(params);
        params.ExStyle = kBorderLayerExStyle;
    }
};

// Packs a screen point into the two 16-bit words of an LPARAM, x low and y high; masking keeps
// negative coordinates of monitors left of or above the primary one, e.g. (-5, 10) gives low word
// 0xFFFB and high word 0x000A.
LPARAM BorderPointParam(POINT point) {
    return static_cast<LPARAM>((point.x & 0xFFFF) | ((point.y & 0xFFFF) << 16));
}

// The style words fit in 32 bits, so the narrowing cast loses nothing that the style tests here
// read.
DWORD BorderStyleOf(HWND window, int index) {
    return static_cast<DWORD>(GetWindowLongPtr(window, index));
}

SIZE BorderWindowSize(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

// Standard title-bar buttons, or user title buttons whose codes lie in the 101 values from
// kUserTitleButtonHitBase up to kUserTitleButtonHitBase + 100 inclusive.
bool BorderIsButtonCode(int code) {
    return code == HTMINBUTTON || code == HTMAXBUTTON || code == HTCLOSE || code == HTHELP ||
           (code >= kUserTitleButtonHitBase && code <= kUserTitleButtonHitBase + 100);
}

// A corner wins over an edge: top with left gives HTTOPLEFT. Zero means no sizing edge, which
// HitTest reads as false and then goes on to the title tests.
int BorderSizingCode(bool top, bool bottom, bool left, bool right) {
    if (top) return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
    if (bottom) return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
    if (left) return HTLEFT;
    if (right) return HTRIGHT;
    return 0;
}

}  // namespace

// The layer exists from construction on, so OwnerHandle's window can be followed at once.
TacBorderForm::TacBorderForm(TacBorderOwner& owner, TsCommonData& ownerSkinData)
    : owner_(owner), skinData_(ownerSkinData) {
    CreateHelperForm();
}

// Animations stop first, then the procedure chain is left so that the lambda holding this is no
// longer called, and only then is the layer form destroyed.
TacBorderForm::~TacBorderForm() {
    owner_.BorderStopAnimations();
    layerLink_.Leave();
    layerForm_.reset();
}

// Creates the layer hidden and, when there is an owner window, makes that window the layer's owner
// through GWL_HWNDPARENT, saving the previous value in oldParent_ for TakeLayerForm. Joining the
// chain sends every message of the layer through LayerWndProc with the framework's procedure as
// inherited.
void TacBorderForm::CreateHelperForm() {
    auto form = std::make_unique<TacBorderLayerForm>();
    form->SetVisible(false);
    // Handle() creates the window here, before it is re-owned and hooked.
    HWND layer = form->Handle();
    if (HWND ownerWindow = OwnerHandle()) {
        oldParent_ = reinterpret_cast<HWND>(GetWindowLongPtr(layer, GWL_HWNDPARENT));
        SetWindowLongPtr(layer, GWL_HWNDPARENT, reinterpret_cast<LONG_PTR>(ownerWindow));
    }
    layerLink_ = form->WindowProcChain().Join(
        [this](TMessage& message, const TWndMethod& inherited) { LayerWndProc(message, inherited); });
    layerForm_ = std::move(form);
}

// Gives back a layer even after UpdateBorderWindow or TakeLayerForm dropped the old one.
TForm* TacBorderForm::NeededLayerForm() {
    if (!layerForm_) CreateHelperForm();
    return layerForm_.get();
}

// Unlike Handle(), this never forces creation: null without a form or before its window exists.
HWND TacBorderForm::LayerHandle() const {
    return layerForm_ && layerForm_->HandleAllocated() ? layerForm_->Handle() : nullptr;
}

TsSkinManager* TacBorderForm::Manager() const {
    return skinData_.GetSkinManager();
}

// ---- Geometry

RECT TacBorderForm::GetShadowSize() const {
    TsSkinManager* manager = Manager();
    return manager ? manager->FormShadowSize() : RECT{};
}

// With ext set, the skin's extended border width is used when it is nonzero; otherwise the system
// frame width of the owner, or 0 without an owner.
int TacBorderForm::FrameWidth(bool ext) const {
    if (ext && ExtBorderWidth() != 0) return ExtBorderWidth();
    HWND window = OwnerHandle();
    return window ? GetFrameWidth(window) : 0;
}

int TacBorderForm::ExtBorderWidth() const {
    TsSkinManager* manager = Manager();
    return manager ? manager->SkinData().BorderWidth : 0;
}

int TacBorderForm::ExtTitleHeight() const {
    TsSkinManager* manager = Manager();
    return manager ? manager->SkinData().TitleHeight : 0;
}

// How much taller the skinned title is than the plain caption, less the frame, e.g. captions 30
// and 22 with a 4-pixel frame give 4.
int TacBorderForm::ExtraTitleHeight() const {
    return owner_.BorderCaptionHeight(true) - owner_.BorderCaptionHeight(false) - FrameWidth(false);
}

// Horizontal distance from the layer's left edge to the owner's window edge, e.g. extended border
// 8, shadow 10 and frame 4 give 14, so the layer stands 14 pixels left of the owner.
int TacBorderForm::GetLeftOffset() const {
    return ExtBorderWidth() + GetShadowSize().left - FrameWidth(false);
}

// Vertical distance from the layer's top to the owner's top; the skin's title height counts only
// for an owner with a caption, e.g. shadow 10, title 32, frame 4 and caption 22 give 16, while
// without a caption it is shadow 10 minus frame 4, i.e. 6.
int TacBorderForm::GetTopOffset() const {
    int caption = owner_.BorderCaptionHeight(false);
    return GetShadowSize().top + (caption != 0 ? ExtTitleHeight() : 0) - FrameWidth(false) - caption;
}

// A maximized title lies below the shadow margin, the extra title height and 4 more pixels, the
// same 4 pixels CreateBorderRgn leaves at the top of a maximized frame.
int TacBorderForm::OwnerTopInImage() const {
    if (owner_.BorderMaximizedTitle()) return GetShadowSize().top + ExtraTitleHeight() + 4;
    return GetTopOffset();
}

// Clears the image and stretches the skin's shadow template over it.
void TacBorderForm::PaintShadow(TBitmap& image, bool active) const {
    // Every row is zeroed at 4 bytes a pixel, so without a template the image stays fully
    // transparent.
    for (int y = 0; y < image.Height(); ++y) std::memset(image.ScanLine(y), 0, static_cast<size_t>(image.Width()) * 4);
    TsSkinManager* manager = Manager();
    if (!manager) return;
    const TBitmap* shadow = active ? manager->ActiveShadowTemplate() : manager->InactiveShadowTemplate();
    if (!shadow || shadow->Empty()) return;
    TBitmap stretched(image.Width(), image.Height(), pf32bit);
    auto& source = const_cast<TBitmap&>(*shadow);
    // Corner margins are half the template less one, e.g. a 21-pixel template keeps 10-pixel
    // corners and stretches its 1-pixel middle; they are never negative.
    int corner = std::max(0, (source.Width() - 1) / 2);
    int cornerY = std::max(0, (source.Height() - 1) / 2);
    RECT margins{corner, cornerY, corner, cornerY};
    StretchKeepingCorners(stretched, source, RECT{0, 0, image.Width(), image.Height()},
                          RECT{0, 0, source.Width(), source.Height()}, margins, margins, RECT{1, 1, 1, 1}, 1, true);
    // The templates hold straight alpha; the layered picture wants it premultiplied.
    PremultiplyAlpha32(stretched);
    // The stretched copy has the image's own size and 32-bit format, so whole rows are copied
    // across.
    for (int y = 0; y < image.Height(); ++y)
        std::memcpy(image.ScanLine(y), stretched.ScanLine(y), static_cast<size_t>(image.Width()) * 4);
}

// Only BorderMode 1 selects the extended mode; every other value gives false.
bool TacBorderForm::ExtendedDrawMode() const {
    TsSkinManager* manager = Manager();
    return manager && manager->SkinData().BorderMode == 1;
}

// The four edge widths of the skin's ExBorderMask; an empty rectangle when there is no manager or
// the mask index is not valid.
RECT TacBorderForm::ExtendedBorderWidths() const {
    TsSkinManager* manager = Manager();
    const int maskIndex = manager ? manager->Tables().ConstData.ExBorderMask : -1;
    if (!manager || !IsValidMaskIndex(manager->Tables(), maskIndex)) return RECT{};
    const TsMaskData& mask = manager->Tables().Masks[static_cast<size_t>(maskIndex)];
    return RECT{mask.LeftWidth, mask.TopWidth, mask.RightWidth, mask.BottomWidth};
}

// True only when the template for this state is not empty and the ExBorderMask index is valid,
// which is exactly when PaintExtendedBorder can use it.
bool TacBorderForm::HasExtendedBorderPicture(bool active) const {
    TsSkinManager* manager = Manager();
    if (!manager) return false;
    const TBitmap* picture = active ? manager->ActiveShadowTemplate() : manager->InactiveShadowTemplate();
    return picture && !picture->Empty() && IsValidMaskIndex(manager->Tables(), manager->Tables().ConstData.ExBorderMask);
}

// The given corners serve as both source and destination margins, so the picture's corners keep
// their size and only the sides and middle stretch; without a usable picture the plain shadow is
// painted.
void TacBorderForm::PaintExtendedBorder(TBitmap& image, bool active, RECT corners) const {
    TsSkinManager* manager = Manager();
    if (!manager) return;
    if (!HasExtendedBorderPicture(active)) {
        PaintShadow(image, active);
        return;
    }
    const TBitmap* picture = active ? manager->ActiveShadowTemplate() : manager->InactiveShadowTemplate();
    auto& source = const_cast<TBitmap&>(*picture);
    // The picture's mask asks for a smooth (averaged) stretch with the first bit of its flags.
    const TsMaskData& mask = manager->Tables().Masks[static_cast<size_t>(manager->Tables().ConstData.ExBorderMask)];
    // Any other bits of DrawFlags have no effect here.
    const bool smooth = (mask.DrawFlags & 1) != 0;
    TBitmap stretched(image.Width(), image.Height(), pf32bit);
    StretchKeepingCorners(stretched, source, RECT{0, 0, image.Width(), image.Height()},
                          RECT{0, 0, source.Width(), source.Height()}, corners, corners, RECT{1, 1, 1, 1}, 1, true,
                          smooth);
    // Straight alpha in the picture; the layered frame image holds it premultiplied.
    PremultiplyAlpha32(stretched);
    for (int y = 0; y < image.Height(); ++y)
        std::memcpy(image.ScanLine(y), stretched.ScanLine(y), static_cast<size_t>(image.Width()) * 4);
}

// ---- Showing the picture

void TacBorderForm::UpdateBorderWindow(bool repaint, BYTE alpha) {
    // A running animation shows its own picture; its end brings the frame up to date.
    if (Updating || AnimationRunning() || (Application && Application->Terminated())) return;
    // Needs the owner's window rectangle to place the layer; nothing happens while the owner is
    // printed or going away.
    HWND ownerWindow = OwnerHandle();
    RECT ownerRect{};
    if (!ownerWindow || !GetWindowRect(ownerWindow, &ownerRect)) return;
    if (skinData_.StateFlags & sfPrinting) return;
    if (owner_.BorderOwnerGoing()) return;
    // The layer comes back here after a hidden owner dropped it.
    if (!layerForm_) CreateHelperForm();

    TacOwnerStates state = owner_.BorderOwnerState();
    // A hidden owner keeps its frame only while it is in some state other than osInNcActivate,
    // such as blending or minimizing. BackgroundDirty makes the owner repaint its cache when it
    // shows again.
    if (!IsWindowVisible(ownerWindow) && (state & ~osInNcActivate) == 0) {
        // A hidden owner shows no frame: the layer goes until the owner is shown again.
        layerLink_.Leave();
        layerForm_.reset();
        skinData_.BackgroundDirty = true;
        return;
    }
    // Held while the layer is moved and painted: messages that those calls send back must not
    // re-enter; each return below resets it.
    Updating = true;
    HWND layer = layerForm_->Handle();
    // The window returned is the one later SetWindowPos calls put the layer after.
    HWND insertAfter = PlaceInZOrder(layer, ownerWindow, state);
    // A blending, minimizing or frozen owner is captured as it now looks; otherwise the owner
    // paints only when its background is dirty. Both force the picture to be pushed again.
    if (state & (osBlending | osMinimizing | osFrozen)) {
        owner_.BorderCaptureOwner();
        repaint = true;
    } else if (skinData_.BackgroundDirty) {
        owner_.BorderPaintOwner();
        repaint = true;
    }
    TBitmap* picture = skinData_.CacheBitmap.get();
    if (!picture || picture->Width() <= 0 || picture->Height() <= 0) {
        Updating = false;
        return;
    }
    // The layer takes the cache bitmap's size and stands at the owner's offsets, e.g. an owner at
    // (100, 50) with offsets 14 and 16 puts the layer at (86, 34).
    SIZE size{picture->Width(), picture->Height()};
    POINT position{ownerRect.left - GetLeftOffset(), ownerRect.top - OwnerTopInImage()};
    UINT flags = SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING;
    // While resizing, the z-order stays as it is.
    if (state & osResizing) flags |= SWP_NOZORDER;
    SIZE layerSize = BorderWindowSize(layer);
    // A forced repaint counts as a change even when the size is the same.
    bool sizeChanged = repaint || layerSize.cx != size.cx || layerSize.cy != size.cy;

    // The layered path needs layered windows, a change, and no PunchHoleAt in progress, since that
    // call sets its own region.
    if (LayeredWindowsAvailable() && sizeChanged && !editingRegion_) {
        // Resized first without redraw, so that UpdateLayeredWindow finds the window at the
        // picture's size.
        if (layerSize.cx != size.cx || layerSize.cy != size.cy)
            SetWindowPos(layer, nullptr, position.x, position.y, size.cx, size.cy, flags | SWP_NOZORDER | SWP_NOREDRAW);
        UpdateBlur();
        // While blending, CreateBorderRgn returns before cutting the client hole, so the picture
        // is shown without one.
        if (state & osBlending) SetWindowRgn(layer, CreateBorderRgn(0, 0), 0);
        ShowPicture(position, size, alpha);
        // Blending alone keeps the region set before the picture; any other state sets it again
        // afterwards.
        bool blendingOnly = (state & (osBlending | osMinimizing | osFrozen)) == osBlending;
        if (!blendingOnly) SetWindowRgn(layer, CreateBorderRgn(0, 0), 0);
        // An already visible layer is only moved in the z-order.
        if (IsWindowVisible(layer)) {
            SetWindowPos(layer, insertAfter, 0, 0, 0, 0, flags | SWP_NOMOVE | SWP_NOSIZE);
        } else {
            // An owner shown with alpha 0 stays hidden to the placement, so that the layer does
            // not flash in front of it.
            DWORD ownerStyle = BorderStyleOf(ownerWindow, GWL_STYLE);
            // Only the owner's style bit is cleared around the show and written back right after
            // it.
            bool hideOwner = alpha == 0 && (ownerStyle & WS_VISIBLE);
            if (hideOwner) SetWindowLongPtr(ownerWindow, GWL_STYLE, ownerStyle & ~WS_VISIBLE);
            SetWindowPos(layer, insertAfter, 0, 0, 0, 0,
                         SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_NOMOVE | SWP_NOSIZE);
            if (hideOwner) SetWindowLongPtr(ownerWindow, GWL_STYLE, ownerStyle);
        }
    } else {
        // Without layered windows, or with nothing to repaint, the layer is only moved, and
        // redrawn only on a forced repaint.
        if (!repaint) flags |= SWP_NOREDRAW;
        SetWindowPos(layer, insertAfter, position.x, position.y, 0, 0, flags | SWP_NOSIZE);
    }
    Updating = false;
}

// Returns the window that later SetWindowPos calls put the layer after: the owner itself for a
// plain window, so the layer goes right behind it, or the topmost or top band.
HWND TacBorderForm::PlaceInZOrder(HWND layer, HWND ownerWindow, TacOwnerStates state) {
    const bool ownerTopmost = (BorderStyleOf(ownerWindow, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    // A form that no longer stays on top takes its frame down with it: a topmost layer would
    // stay in front of the windows the form now goes behind.
    if (!ownerTopmost && (BorderStyleOf(layer, GWL_EXSTYLE) & WS_EX_TOPMOST))
        SetWindowPos(layer, HWND_NOTOPMOST, 0, 0, 0, 0, kBorderRaise);
    // Dialogs follow PlaceBehindDialog's rules instead of the ones below.
    if (owner_.BorderIsDialog()) return PlaceBehindDialog(layer, ownerWindow, state);
    if (owner_.BorderStaysOnTop() && GetActiveWindow() == ownerWindow) {
        // Raised with its active form, in the band of windows the form stands in.
        HWND top = ownerTopmost ? HWND_TOPMOST : HWND_TOP;
        SetWindowPos(layer, top, 0, 0, 0, 0, kBorderRaise);
        return top;
    }
    // A topmost owner that is not the active stay-on-top form still keeps its frame in the topmost
    // band.
    if (ownerTopmost) {
        SetWindowPos(layer, HWND_TOPMOST, 0, 0, 0, 0, kBorderRaise);
        return HWND_TOPMOST;
    }
    return ownerWindow;
}

// A dialog's frame is raised into the topmost band only with its active dialog. Otherwise it goes
// behind the dialog; a minimized dialog, or one being resized (which keeps the z-order anyway),
// has it placed after the window in front of the dialog.
HWND TacBorderForm::PlaceBehindDialog(HWND layer, HWND ownerWindow, TacOwnerStates state) {
    const bool ownerTopmost = (BorderStyleOf(ownerWindow, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    if (ownerTopmost && GetActiveWindow() == ownerWindow) {
        SetWindowPos(layer, HWND_TOPMOST, 0, 0, 0, 0, kBorderRaise);
        return HWND_TOPMOST;
    }
    // GW_HWNDPREV is the window just above the dialog, so the layer goes in front of the dialog.
    if (IsIconic(ownerWindow) || (state & osResizing)) return GetWindow(ownerWindow, GW_HWNDPREV);
    return ownerWindow;
}

// Runs after every move of the layer; its own SetWindowPos sends another WM_WINDOWPOSCHANGED, and
// replacing_ makes that nested call return at the first check. When the layer already sits right
// behind the owner nothing is done; an active main form with desktop composition has its frame
// raised to the topmost band.
void TacBorderForm::KeepBehindStayOnTopOwner() {
    HWND layer = LayerHandle();
    HWND ownerWindow = OwnerHandle();
    if (replacing_ || !layer || !ownerWindow || !owner_.BorderStaysOnTop() || owner_.BorderOwnerGoing()) return;
    HWND after = IsCompositionEnabled() && owner_.BorderIsMainForm() && GetActiveWindow() == ownerWindow
                     ? HWND_TOPMOST
                     : ownerWindow;
    if (after == ownerWindow && GetWindow(ownerWindow, GW_HWNDNEXT) == layer) return;
    ScopedAssign guard(replacing_, true);
    SetWindowPos(layer, after, 0, 0, 0, 0,
                 SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOREDRAW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOOWNERZORDER |
                     SWP_NOSENDCHANGING);
}

void TacBorderForm::ShowPicture(POINT position, SIZE size, BYTE alpha) {
    // A non-negative constant alpha from the owner wins over the alpha given; a negative one lets
    // the given alpha through.
    int constant = owner_.BorderConstantAlpha();
    BLENDFUNCTION blend;
    blend.BlendOp = AC_SRC_OVER;
    blend.SourceConstantAlpha = constant >= 0 ? static_cast<BYTE>(constant) : alpha;
    // AC_SRC_ALPHA uses each pixel's alpha, which is why the painted pictures are premultiplied.
    blend.AlphaFormat = AC_SRC_ALPHA;
    POINT origin{0, 0};
    // The bitmap's pixel (0, 0) lands at position, and size covers the whole bitmap.
    UpdateLayeredWindow(LayerHandle(), nullptr, &position, &size, skinData_.CacheBitmap->Canvas().Handle(), &origin,
                        kBorderNoColourKey, &blend, ULW_ALPHA);
}

// Blur behind the face when the manager allows it and the skin asks for it: the face with one
// pixel of the shadow, less the black pixels of its corner squares.
void TacBorderForm::UpdateBlur() {
    // The face is the picture less the shadow margins, grown by one pixel on each side, e.g. a
    // 300x200 picture with 10-pixel shadows gives (9, 9)-(291, 191). Squares of FormOffset pixels
    // at its four corners lose each pixel whose colour is zero.
    TsSkinManager* manager = Manager();
    HWND layer = LayerHandle();
    if (!manager || !layer) return;
    if (!manager->Effects.AllowAeroBluring || !manager->SkinData().AeroBlur) {
        EnableBlurBehind(layer, false, nullptr);
        return;
    }
    TBitmap& picture = *skinData_.CacheBitmap;
    int width = picture.Width(), height = picture.Height();
    RECT shadow = GetShadowSize();
    RECT face{shadow.left - 1, shadow.top - 1, width - shadow.right + 1, height - shadow.bottom + 1};
    HRGN region = CreateRectRgn(face.left, face.top, face.right, face.bottom);
    // A negative FormOffset gives 0, so no pixel is cut.
    int corner = std::max(0, static_cast<int>(manager->SkinData().FormOffset));
    auto cutBlack = [&](int left, int top) {
        // The loops are clipped to the picture, so squares near its edges are cut only where they
        // overlap it.
        for (int y = std::max(0, top); y < std::min(height, top + corner); ++y)
            for (int x = std::max(0, left); x < std::min(width, left + corner); ++x)
                if ((reinterpret_cast<const std::uint32_t*>(picture.ScanLine(y))[x] & 0xFFFFFFu) == 0) {
                    HRGN pixel = CreateRectRgn(x, y, x + 1, y + 1);
                    CombineRgn(region, region, pixel, RGN_DIFF);
                    DeleteObject(pixel);
                }
    };
    cutBlack(face.left, face.top);
    cutBlack(face.right - corner, face.top);
    cutBlack(face.left, face.bottom - corner);
    cutBlack(face.right - corner, face.bottom - corner);
    EnableBlurBehind(layer, true, region);
    DeleteObject(region);
}

// ---- Snapshot of the owner

void TacBorderForm::ShowSnapshot(TBitmap& picture, BYTE alpha) {
    // Shows a caller's picture in the layer at the owner's place. Updating is left set, so
    // UpdateBorderWindow does nothing until ReleaseSnapshot, a left click on the frame or
    // TakeLayerForm clears it.
    HWND layer = LayerHandle();
    HWND ownerWindow = OwnerHandle();
    if (!layer || !ownerWindow || picture.Width() <= 0 || picture.Height() <= 0) return;
    Updating = true;
    RECT ownerRect{};
    GetWindowRect(ownerWindow, &ownerRect);
    POINT position{ownerRect.left - GetLeftOffset(), ownerRect.top - OwnerTopInImage()};
    // The owner's state says a snapshot is shown: the region has no client hole.
    SetWindowRgn(layer, CreateBorderRgn(0, 0), 0);
    SetLayeredWindowImage(layer, &picture, alpha, &position);
    SetWindowPos(layer, nullptr, 0, 0, 0, 0,
                 SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOREDRAW | SWP_NOZORDER);
}

void TacBorderForm::ReleaseSnapshot() {
    Updating = false;
}

// Hands the layer form to the caller: the chain is left first so that the form no longer calls
// this object, the owner is set back to oldParent_, and the form's bounds are set to where the
// window really stands after the SetWindowPos and UpdateLayeredWindow calls. A later update
// creates a new layer.
std::unique_ptr<TForm> TacBorderForm::TakeLayerForm() {
    Updating = false;
    if (!layerForm_) return nullptr;
    layerLink_.Leave();
    if (layerForm_->HandleAllocated()) {
        HWND layer = layerForm_->Handle();
        // Owned by the owner window it would go when that window is destroyed.
        SetWindowLongPtr(layer, GWL_HWNDPARENT, reinterpret_cast<LONG_PTR>(oldParent_));
        RECT rect{};
        GetWindowRect(layer, &rect);
        layerForm_->SetBounds(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    }
    return std::move(layerForm_);
}

// ---- Region

HRGN TacBorderForm::CreateBorderRgn(int newWidth, int newHeight) const {
    // Builds a region in layer coordinates from the layer's current size; the owner gives the
    // client hole for newWidth and newHeight. Null without a layer, or in the blending,
    // minimizing, frozen and hide-snapshot states when the owner is not maximized.
    HWND layer = LayerHandle();
    if (!layer) return nullptr;
    SIZE size = BorderWindowSize(layer);
    RECT shadow = GetShadowSize();
    HWND ownerWindow = OwnerHandle();
    bool maximized = ownerWindow && IsZoomed(ownerWindow);
    HRGN region = nullptr;
    if (maximized) {
        // Neither the shadow nor the extended border shows around a maximized window.
        int inset = FrameWidth(false) + ExtFrameDelta();
        // The top edge is inset only by the shadow and 4 pixels, the title band OwnerTopInImage
        // keeps for a maximized title.
        region = CreateRectRgn(inset + shadow.left, shadow.top + 4, size.cx - inset - shadow.right,
                               size.cy - inset - shadow.bottom);
    }
    if (owner_.BorderOwnerState() & (osBlending | osMinimizing | osFrozen | osHideSnapshot)) return region;
    if (!region) region = CreateRectRgn(0, 0, size.cx, size.cy);
    RECT hole = owner_.BorderClientHole(newWidth, newHeight);
    if (hole.right > hole.left && hole.bottom > hole.top) {
        HRGN client = CreateRectRgn(hole.left, hole.top, hole.right, hole.bottom);
        // The hole lies inside the full rectangle, so XOR takes it out and lets the owner show
        // through.
        CombineRgn(region, region, client, RGN_XOR);
        DeleteObject(client);
    }
    return region;
}

// Runs only after a PunchHoleAt, and only once: the flag is cleared first.
void TacBorderForm::ResetRegion() {
    if (!regionReset_) return;
    regionReset_ = false;
    if (HWND layer = LayerHandle()) SetWindowRgn(layer, CreateBorderRgn(0, 0), 0);
}

// One pixel under the mouse leaves the region, so that the next mouse message on the shadow
// reaches the window below; the next hit test on the frame closes it again.
void TacBorderForm::PunchHoleAt(POINT layerPoint) {
    // editingRegion_ keeps UpdateBorderWindow off the layered path while the region is set. A null
    // region from CreateBorderRgn is replaced by the full layer rectangle before the pixel is cut
    // out of it.
    HWND layer = LayerHandle();
    if (!layer) return;
    editingRegion_ = true;
    HRGN region = CreateBorderRgn(0, 0);
    if (!region) {
        SIZE size = BorderWindowSize(layer);
        region = CreateRectRgn(0, 0, size.cx, size.cy);
    }
    HRGN pixel = CreateRectRgn(layerPoint.x, layerPoint.y, layerPoint.x + 1, layerPoint.y + 1);
    CombineRgn(region, region, pixel, RGN_XOR);
    DeleteObject(pixel);
    // A form still being created keeps the region it has: the mouse stays with its frame.
    if (owner_.BorderOwnerCreating())
        DeleteObject(region);
    else
        SetWindowRgn(layer, region, 0);
    // The next InShadowArea calls ResetRegion, which closes the hole.
    regionReset_ = true;
    editingRegion_ = false;
}

// ---- Hit-testing

bool TacBorderForm::InShadowArea(POINT layerPoint) {
    // Any punched hole is closed first. True only for an active skin, a layer and an owner that is
    // not maximized, with the point in the shadow margins, e.g. with a 10-pixel shadow x = 5 is
    // shadow and x = 10 is face; a point on the shadow also clears the hot button.
    ResetRegion();
    if (Application && Application->Terminated()) return false;
    TsSkinManager* manager = Manager();
    HWND layer = LayerHandle();
    HWND ownerWindow = OwnerHandle();
    if (!manager || !manager->Active() || !layer || !ownerWindow || IsZoomed(ownerWindow)) return false;
    SIZE size = BorderWindowSize(layer);
    RECT shadow = GetShadowSize();
    bool inside = layerPoint.x >= shadow.left && layerPoint.x < size.cx - shadow.right && layerPoint.y >= shadow.top &&
                  layerPoint.y < size.cy - shadow.bottom;
    if (inside) return false;
    owner_.BorderSetHotButton(-1);
    return true;
}

// Screen point to a hit code, in this order: the owner's own test, a disabled owner (-1), title
// buttons, sizing edges, title and icon, menu line, size grip; -1 when none matches.
int TacBorderForm::HitTest(POINT screen) {
    HWND layer = LayerHandle();
    HWND ownerWindow = OwnerHandle();
    if (!layer || !ownerWindow) return -1;
    if (int answer = owner_.BorderExtHitTest(screen)) return answer;
    if (!IsWindowEnabled(ownerWindow)) return -1;
    RECT layerRect{};
    GetWindowRect(layer, &layerRect);
    POINT p{screen.x - layerRect.left, screen.y - layerRect.top};
    int width = layerRect.right - layerRect.left;
    int height = layerRect.bottom - layerRect.top;

    int button = owner_.BorderButtonAt(p);
    if (button != 0) return button;

    RECT shadow = GetShadowSize();
    int frame = FrameWidth(false);
    if ((BorderStyleOf(ownerWindow, GWL_STYLE) & WS_THICKFRAME) && !IsZoomed(ownerWindow)) {
        // The top sizing band is 5 pixels high, while the other edges are as wide as the frame
        // plus one, as the comparisons include both ends.
        bool top = p.y >= shadow.top && p.y <= shadow.top + 4;
        bool bottom = p.y >= height - frame - shadow.bottom && p.y <= height - shadow.bottom;
        bool left = p.x >= shadow.left && p.x <= frame + shadow.left;
        bool right = p.x >= width - frame - shadow.right && p.x <= width - shadow.right;
        if (int code = BorderSizingCode(top, bottom, left, right)) return code;
    }
    // The title reaches from the layer's top, shadow margin included, to the skinned caption
    // height below the shadow.
    int titleBottom = owner_.BorderCaptionHeight(true) + shadow.top;
    if (p.y >= 0 && p.y <= titleBottom) {
        RECT icon = owner_.BorderIconRect();
        bool onIcon = p.x >= icon.left && p.x < icon.right && p.y >= icon.top && p.y < icon.bottom;
        return onIcon ? HTSYSMENU : HTCAPTION;
    }
    // The menu line lies below the title, inside the shadow's top margin as the title does.
    if (p.y <= titleBottom + owner_.BorderMenuLineHeight()) return HTMENU;
    if (owner_.BorderGripAt(p)) return HTBOTTOMRIGHT;
    return -1;
}

// True only when a cursor was set here; points on the shadow and codes without a cursor in the
// switch are left to the default handling.
bool TacBorderForm::UpdateCursor() {
    POINT cursor{};
    GetCursorPos(&cursor);
    HWND layer = LayerHandle();
    if (!layer) return false;
    RECT layerRect{};
    GetWindowRect(layer, &layerRect);
    if (InShadowArea(POINT{cursor.x - layerRect.left, cursor.y - layerRect.top})) return false;
    const char* name = nullptr;
    switch (HitTest(cursor)) {
        case HTCAPTION:
        case HTMENU: name = IDC_ARROW; break;
        case HTLEFT:
        case HTRIGHT: name = IDC_SIZEWE; break;
        case HTTOP:
        case HTBOTTOM: name = IDC_SIZENS; break;
        case HTTOPLEFT:
        case HTBOTTOMRIGHT: name = IDC_SIZENWSE; break;
        case HTTOPRIGHT:
        case HTBOTTOMLEFT: name = IDC_SIZENESW; break;
        default: return false;
    }
    SetCursor(LoadCursor(nullptr, name));
    return true;
}

// ---- Window procedure of the layer

POINT TacBorderForm::LayerPointOf(const TMessage& message) const {
    // Mouse messages carry client coordinates, which for this borderless window equal layer
    // coordinates; other messages carry screen coordinates, which are made relative to the layer's
    // rectangle.
    POINT point = PointFromLParam(message.LParam);
    if (message.Msg >= WM_MOUSEFIRST && message.Msg <= WM_MOUSELAST) return point;  // client = layer coordinates
    RECT layerRect{};
    GetWindowRect(LayerHandle(), &layerRect);
    return POINT{point.x - layerRect.left, point.y - layerRect.top};
}

void TacBorderForm::ForwardToOwner(UINT msg, WPARAM wParam, POINT screen) {
    if (HWND ownerWindow = OwnerHandle()) SendMessage(ownerWindow, msg, wParam, BorderPointParam(screen));
}

void TacBorderForm::LayerWndProc(TMessage& message, const TWndMethod& inherited) {
    // Sent as WParam in place of a hit code for clicks other than on the system-menu icon.
    constexpr auto kOwnerComputes = static_cast<WPARAM>(-1);
    switch (message.Msg) {
        case WM_ERASEBKGND:
        // Background and non-client painting are claimed as done: the picture comes only from
        // UpdateLayeredWindow.
        case WM_NCPAINT: message.Result = 1; return;
        case WM_SHOWWINDOW: {
            // Hiding means WParam 0 with LParam 0 or 1, that is an explicit hide or its owner
            // closing, and no running animation. A minimizing owner has the hide answered with 0,
            // and with a hidden snapshot it is dropped; in both cases the framework never sees it.
            bool hiding = message.WParam == 0 && message.LParam <= 1 && !AnimationRunning();
            TacOwnerStates state = owner_.BorderOwnerState();
            if (hiding && (state & osMinimizing)) {
                message.Result = 0;
                return;
            }
            if (hiding && (state & osHideSnapshot)) return;
            inherited(message);
            return;
        }
        case WM_SETCURSOR:
            if (UpdateCursor()) {
                message.Result = 1;
                return;
            }
            inherited(message);
            return;
        case WM_MOUSEACTIVATE:
            // The layer never takes activation; a click brings the enabled owner forward instead.
            message.Result = MA_NOACTIVATE;
            if (HWND ownerWindow = OwnerHandle(); ownerWindow && IsWindowEnabled(ownerWindow))
                SetForegroundWindow(ownerWindow);
            return;
        case WM_WINDOWPOSCHANGING:
            if (auto* position = reinterpret_cast<WINDOWPOS*>(message.LParam)) SnapWhileDragged(*position);
            inherited(message);
            return;
        case WM_WINDOWPOSCHANGED: {
            // A fading button stays over its button while the border window is only repainted
            // or moved in the z-order; a move or a new size takes the fades away.
            RECT now{};
            GetWindowRect(LayerHandle(), &now);
            if (!EqualRect(&now, &placedAt_)) owner_.BorderStopAnimations();
            placedAt_ = now;
            inherited(message);
            KeepBehindStayOnTopOwner();
            return;
        }
        case WM_NCHITTEST:
            inherited(message);
            // The default hit code stays only for the shadow; any point on the face answers
            // kBorderHitObject.
            if (!InShadowArea(LayerPointOf(message))) message.Result = kBorderHitObject;
            return;
        case WM_NCMOUSEMOVE: {
            // The hit code is the answer; a title-button code makes that button hot and any other
            // code clears it with 0.
            int code = HitTest(PointFromLParam(message.LParam));
            message.Result = code;
            owner_.BorderSetHotButton(BorderIsButtonCode(code) ? code : 0);
            return;
        }
        case WM_NCLBUTTONDOWN: {
            POINT screen = PointFromLParam(message.LParam);
            if (InShadowArea(LayerPointOf(message))) return;
            // A click on the frame ends any hold left by ShowSnapshot.
            Updating = false;
            int code = HitTest(screen);
            // Only the system-menu icon passes its own hit code to the owner.
            ForwardToOwner(WM_NCLBUTTONDOWN, code == HTSYSMENU ? static_cast<WPARAM>(HTSYSMENU) : kOwnerComputes,
                           screen);
            return;
        }
        case WM_NCLBUTTONUP:
        case WM_NCRBUTTONUP:
            if (InShadowArea(LayerPointOf(message))) return;
            ForwardToOwner(message.Msg, kOwnerComputes, PointFromLParam(message.LParam));
            return;
        case WM_NCRBUTTONDOWN: {
            if (InShadowArea(LayerPointOf(message))) return;
            POINT screen = PointFromLParam(message.LParam);
            // The right button passes the computed hit code, unlike the left button.
            ForwardToOwner(WM_NCRBUTTONDOWN, static_cast<WPARAM>(HitTest(screen)), screen);
            return;
        }
        case WM_NCLBUTTONDBLCLK: {
            POINT screen = PointFromLParam(message.LParam);
            // An outline drag ends before the double click is tested.
            owner_.BorderEndOutlineDrag(screen);
            int code = HitTest(screen);
            // WParam carries the hit code; a caption double click is forwarded to the owner and
            // WParam is then zeroed.
            message.WParam = static_cast<WPARAM>(code);
            switch (code) {
                case HTCAPTION:
                    ForwardToOwner(WM_NCLBUTTONDBLCLK, HTCAPTION, screen);
                    message.WParam = 0;
                    return;
                case HTSYSMENU:
                    // Closing may free the owner and this window with it: nothing may follow.
                    if (HWND ownerWindow = OwnerHandle()) SendMessage(ownerWindow, WM_SYSCOMMAND, SC_CLOSE, 0);
                    return;
                case HTLEFT:
                case HTRIGHT:
                case HTTOP:
                // Sizing edges toggle the stretch; corners and other codes do nothing.
                case HTBOTTOM: ToggleStretch(code); return;
                default: return;
            }
        }
        default:
            // For client mouse messages up to the middle double click, a point on the shadow gets
            // a hole so that the next message passes to the window below.
            if (message.Msg >= WM_MOUSEFIRST && message.Msg <= WM_MBUTTONDBLCLK) {
                POINT point = LayerPointOf(message);
                if (InShadowArea(point)) PunchHoleAt(point);
            }
            inherited(message);
    }
}

// Dragged in the owner's place, the face (the picture less its shadow) snaps to the work area's
// edges, kept the skin's align offset away from them.
void TacBorderForm::SnapWhileDragged(WINDOWPOS& position) const {
    // Only while the owner is blending, with a positive snap distance, a real move, and a target
    // other than (0, 0). The size is the new one when the move also resizes.
    if (!(owner_.BorderOwnerState() & osBlending)) return;
    int distance = owner_.BorderSnapDistance();
    if (distance <= 0 || (position.flags & SWP_NOMOVE) || (position.x == 0 && position.y == 0)) return;
    HWND layer = LayerHandle();
    TsSkinManager* manager = Manager();
    if (!layer || !manager) return;
    SIZE size = BorderWindowSize(layer);
    if (!(position.flags & SWP_NOSIZE)) size = SIZE{position.cx, position.cy};
    RECT shadow = GetShadowSize();
    int align = manager->SkinData().AlignOffset;
    RECT work = owner_.BorderWorkArea();
    // The fourth value is the distance from the layer's position to the face edge, moved by the
    // skin's align offset; the left and top calls run after the right and bottom ones.
    SnapCoordinate(position.x, work.right, distance, size.cx + align - shadow.right);
    SnapCoordinate(position.y, work.bottom, distance, size.cy + align - shadow.bottom);
    SnapCoordinate(position.x, work.left, distance, shadow.left - align);
    SnapCoordinate(position.y, work.top, distance, shadow.top - align);
}

// Stretches a sizeable owner over the work area's width (side borders) or height (top and
// bottom borders); a second double click gives back the bounds it had.
void TacBorderForm::ToggleStretch(int code) {
    HWND ownerWindow = OwnerHandle();
    if (!ownerWindow || !owner_.BorderStretchable()) return;
    RECT bounds{};
    GetWindowRect(ownerWindow, &bounds);
    HMONITOR monitor = MonitorFromWindow(ownerWindow, MONITOR_DEFAULTTONEAREST);
    MONITORINFO info;
    if (!monitor || !GetMonitorInfo(monitor, &info)) return;
    RECT work = info.rcWork;
    // The stretched owner stays ExtFrameDelta inside the work area, e.g. work area 0..1920 with
    // delta 5 gives left 5 and right 1915.
    int delta = ExtFrameDelta();
    RECT target = bounds;
    // The mark goes before a stretch is undone and comes only after the stretch is in place: a
    // move of a marked owner gives it back its old size.
    bool* marked = nullptr;
    if (code == HTLEFT || code == HTRIGHT) {
        // A stretched width is given back from savedBounds_ and unmarked before the move;
        // otherwise the current sides are saved and stretched.
        if (WidthStretched) {
            target.left = savedBounds_.left;
            target.right = savedBounds_.right;
            WidthStretched = false;
        } else {
            savedBounds_.left = bounds.left;
            savedBounds_.right = bounds.right;
            target.left = work.left + delta;
            target.right = work.right - delta;
            marked = &WidthStretched;
        }
    } else {
        if (HeightStretched) {
            target.top = savedBounds_.top;
            target.bottom = savedBounds_.bottom;
            HeightStretched = false;
        } else {
            savedBounds_.top = bounds.top;
            savedBounds_.bottom = bounds.bottom;
            // The top stays the extra title height below the work area, so the taller skinned
            // title stays on it.
            target.top = work.top + ExtraTitleHeight();
            target.bottom = work.bottom - delta;
            marked = &HeightStretched;
        }
    }
    SetWindowPos(ownerWindow, nullptr, target.left, target.top, target.right - target.left, target.bottom - target.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // Only a new stretch is marked, after the move has happened.
    if (marked != nullptr) *marked = true;
}

}  // namespace parch
