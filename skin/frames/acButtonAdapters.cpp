/*
 * Skin adapters for button-class windows: push buttons (TacBtnWnd), check boxes and radio buttons
 * (TacCheckBoxWnd) and group boxes (TacGroupBoxWnd). Each adapter draws the whole face into the
 * skin data's cache bitmap in PrepareCache, then copies that cache to the DC the message gave or
 * to the window's client DC. Each WndProc passes messages on unchanged when the skin is off.
 * Messages that change state are passed on with redraw turned off, so the system's own drawing
 * never shows, and then the skinned face is repainted. Hover comes from TrackMouseEvent and skin
 * commands, and is kept in skinData_.MouseInside.
 */
#include "skin/frames/acButtonAdapters.h"

#include <algorithm>

#include "framework/Controls.h"
#include "framework/graphics/Bitmap.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/DrawText.h"
#include "platform/gdi/Fonts.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/PensBrushes.h"
#include "platform/gdi/Rects.h"
#include "platform/gdi/Drawing.h"
#include "platform/win/ButtonClass.h"
#include "platform/win/Focus.h"
#include "platform/win/Input.h"
#include "platform/win/Messages.h"
#include "platform/win/WindowLife.h"
#include "platform/win/Painting.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowTree.h"
#include "skin/engine/sConst.h"
#include "skin/engine/sControlPaint.h"
#include "skin/engine/sControlQueries.h"
#include "skin/engine/sMaskPaint.h"
#include "skin/engine/sPaintHelpers.h"
#include "skin/engine/sSectionPaint.h"
#include "skin/engine/sVclUtils.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sSkinnedForms.h"
#include "skin/engine/sSkinTables.h"
#include "skin/engine/sScopedPaint.h"
#include "skin/engine/sSkinText.h"

namespace parch {
namespace {

// Invalidate and repaint at once, for changes of state that must show before the message returns.
constexpr UINT kBtnRedrawNow = RDW_UPDATENOW | RDW_INVALIDATE;
// Focus changes invalidate the frame as well as the client area.
constexpr UINT kBtnRedrawFrame = RDW_FRAME | RDW_INVALIDATE;
constexpr UINT kBtnMouseHover = 0x02A1;
// Commands carried in the high word of SkinCommandMessage's wParam.
constexpr int kBtnMouseEntered = 29;
constexpr int kBtnMouseLeft = 30;
// Command a group box answers with the height of its caption strip.
constexpr int kBtnCaptionHeightCommand = 27;
// Glyph side used when the skin has no check box or radio mask.
constexpr int kBtnDefaultGlyph = 16;
// The framework's notice that a control's state changed (a check box's checked state, for one).
constexpr UINT kBtnFrameworkStateChanged = 0xB012;

// The style read as 32 bits; the button type and BS_* flags sit in its low bits.
DWORD BtnStyle(HWND window) {
    return static_cast<DWORD>(GetWindowLongPtr(window, GWL_STYLE));
}
DWORD BtnExStyle(HWND window) {
    return static_cast<DWORD>(GetWindowLongPtr(window, GWL_EXSTYLE));
}

// The extent of the text written with the font and flags in a rectangle as wide as maxWidth.
SIZE BtnMeasure(TFont* font, const std::string& text, int maxWidth, UINT flags) {
    // Empty text measures as zero without creating a DC.
    if (text.empty()) return SIZE{0, 0};
    // A memory DC compatible with the screen, so measurement uses screen metrics; the old font is
    // selected back before the DC is deleted.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = font ? SelectObject(dc, font->Handle()) : nullptr;
    // The width is kept at least 1, so a zero or negative maxWidth still gives DrawText a
    // rectangle; DT_CALCRECT then sets its bottom, and its right for single-line text.
    RECT r{0, 0, std::max(1, maxWidth), 0};
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, flags | DT_CALCRECT);
    if (old) SelectObject(dc, old);
    DeleteDC(dc);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// The DC a paint goes to: the one the message gave, else the window's client DC. The client DC
// and not the painting one, so that a paint asked for outright (WM_PAINT with no update region,
// as after a refresh) shows as well.
class BtnTargetDC {
public:
    // The DC is owned, and released in the destructor, only when the message gave none.
    BtnTargetDC(HWND window, HDC given) : window_(window), dc_(given ? given : GetDC(window)), owned_(!given) {}
    ~BtnTargetDC() {
        if (owned_ && dc_) ReleaseDC(window_, dc_);
    }
    BtnTargetDC(const BtnTargetDC&) = delete;
    BtnTargetDC& operator=(const BtnTargetDC&) = delete;
    HDC Get() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
    bool owned_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// TacBtnWnd

TacBtnWnd::TacBtnWnd(HWND handle, TsSkinManager* manager, const std::string& section, TWinControl* ownerControl)
    : TacMainWnd(handle, manager, section.empty() ? std::string("BUTTON") : section, ownerControl) {
    // The section falls back to "BUTTON". text_ is a copy of the window text, read again on each
    // WM_SETTEXT.
    InitAdapterSkinData(skinData_, manager, Section(), "BUTTON");
    text_ = ReadWindowText(handle);
    Attach();
    // Invalidating after Attach makes the skinned face replace what the system drew.
    if (IsWindowVisible(handle)) InvalidateRect(handle, nullptr, 1);
}

TacBtnWnd::~TacBtnWnd() {
    // Read before Detach, so the window is invalidated only if the adapter was still attached.
    const bool wasAttached = !Destroyed();
    Detach();
    // The window draws itself again.
    if (wasAttached && IsWindow(Handle()) && IsWindowVisible(Handle())) InvalidateRect(Handle(), nullptr, 1);
}

// Pressed beats everything, even a disabled window; then disabled gives 0; focus or hover gives 1.
// Otherwise a default button shows as 1.
int TacBtnWnd::ButtonState() const {
    const HWND h = Handle();
    if (SendMessage(h, BM_GETSTATE, 0, 0) & BST_PUSHED) return 2;
    if (!IsWindowEnabled(h)) return 0;
    if (GetFocus() == h || skinData_.MouseInside) return 1;
    const DWORD style = BtnStyle(h);
    // With an owner control the whole type field must equal BS_DEFPUSHBUTTON; without one only the
    // lowest style bit is tested.
    const bool isDefault = OwnerControl() ? (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON : (style & 1) != 0;
    return isDefault ? 1 : 0;
}

// Order: the owner control's font, then the message font unless captionInWindowFont_ is set, then
// a copy of the window's WM_GETFONT font. If the window has no font, or GetObject fails, the
// message font is used.
TFont* TacBtnWnd::CaptionFont() {
    if (TWinControl* owner = OwnerControl()) return &owner->Font();
    if (!captionInWindowFont_) return messageFont_.Font();
    const HFONT given = reinterpret_cast<HFONT>(SendMessage(Handle(), WM_GETFONT, 0, 0));
    LOGFONT logical{};
    if (!given || GetObject(given, sizeof logical, &logical) != static_cast<int>(sizeof logical))
        return messageFont_.Font();
    // A copy: the window keeps its own font.
    windowFont_.SetHandle(CreateFontIndirect(&logical));
    return &windowFont_;
}

// Example: a button 100 wide with a 16-wide glyph leaves 84 for text; without a glyph it leaves
// 98.
int TacBtnWnd::MaxCaptionWidth() {
    if (text_.empty()) return 0;
    const SIZE glyph = GlyphSize();
    const int width = GetWindowGeometry(Handle()).size.cx;
    // A glyph wider than the window leaves 0.
    return glyph.cx == 0 ? width - 2 : std::max<int>(0, width - glyph.cx);
}

SIZE TacBtnWnd::TextSize() {
    const UINT flags =
        DT_NOPREFIX | DT_EXPANDTABS | DT_CENTER | ((BtnStyle(Handle()) & BS_MULTILINE) ? 0 : DT_WORDBREAK);
    // Text is measured with the caption font, within MaxCaptionWidth.
    return BtnMeasure(CaptionFont(), text_, MaxCaptionWidth(), flags);
}

// Centres the measured text. Example: an 80x24 window with 40x14 text gives dx 20 and dy 5, so the
// rectangle is {19,5,62,19}; it moves by one pixel down and right while pushed.
RECT TacBtnWnd::CaptionRect() {
    const SIZE size = GetWindowGeometry(Handle()).size;
    const SIZE text = TextSize();
    const int dx = (size.cx - text.cx) / 2;
    const int dy = (size.cy - text.cy) / 2;
    RECT r{dx - 1, dy, size.cx - dx + 2, size.cy - dy};
    if (SendMessage(Handle(), BM_GETSTATE, 0, 0) & BST_PUSHED) OffsetRect(&r, 1, 1);
    return r;
}

void TacBtnWnd::PaintText() {
    // Nothing is drawn without text or a cache bitmap.
    if (text_.empty() || !skinData_.CacheBitmap) return;
    TBitmap& cache = *skinData_.CacheBitmap;
    if (TFont* font = CaptionFont()) cache.Canvas().Font().Assign(*font);
    UINT flags = (BtnStyle(Handle()) & BS_MULTILINE) ? 0x41 : 0x51;
    // Right-to-left windows add DT_RTLREADING to the text flags.
    if (BtnExStyle(Handle()) & WS_EX_RTLREADING) flags |= DT_RTLREADING;
    RECT r = CaptionRect();
    // The section's hot text colours are used whenever ButtonState is not 0, which includes
    // default buttons.
    WriteSectionTextOnBitmap(cache, text_, false, r, flags, skinData_.SectionIndex, ButtonState() != 0,
                             skinData_.GetSkinManager());
    const TsGeneralData* section = skinData_.Section();
    // The focus frame needs an enabled window, BST_FOCUS and a section with ShowFocus. It is drawn
    // one pixel outside the caption rectangle.
    if (IsWindowEnabled(Handle()) && (SendMessage(Handle(), BM_GETSTATE, 0, 0) & BST_FOCUS) && section &&
        section->ShowFocus) {
        InflateRect(&r, 1, 1);
        DrawDottedFrame(cache.Canvas(), r, clBtnFace, clBtnFace);
    }
}

void TacBtnWnd::PrepareCache() {
    // The background is marked dirty first so UpdateWndCache redraws the face for the current
    // state. Text and glyph go over the face, and the disabled fade comes last so it covers them
    // too.
    skinData_.BackgroundDirty = true;
    const int state = ButtonState();
    // A pressed button shows no glow.
    if (state == 2) skinData_.RemoveGlow();
    UpdateWndCache(skinData_, Handle(), false, state);
    // Without a cache bitmap there is nothing to draw text or a glyph on.
    if (!skinData_.CacheBitmap) return;
    PaintText();
    PaintGlyph();
    if (!IsWindowEnabled(Handle())) FadeCacheToBackdrop(skinData_, Handle());
    skinData_.BackgroundDirty = false;
}

void TacBtnWnd::PaintTo(HDC given) {
    // A print leaves the paint owed to the screen owed.
    const TsPaintScope paint(Handle(), given == nullptr);
    // While skin painting is suspended only a print goes on, and it never waits for an update.
    const bool suspended = SkinPaintingSuspended();
    // Not suspended: paints unless CheckUpdating says an update is pending. Suspended: paints only
    // when a print target was set, and does not consult CheckUpdating.
    if (!(suspended && skinData_.PrintTarget == nullptr) && (suspended || !skinData_.CheckUpdating())) {
        PrepareCache();
        // The temporary BtnTargetDC lives until the end of the statement, so an owned client DC is
        // released after the copy.
        CopyCacheToDC(skinData_, BtnTargetDC(Handle(), given).Get());
    }
}

void TacBtnWnd::Redraw(UINT flags) {
    RedrawWindow(Handle(), nullptr, nullptr, flags);
}

void TacBtnWnd::TrackHover() {
    // Returns early once the mouse is inside, so TrackMouseEvent is asked once per entry; its
    // WM_MOUSELEAVE later calls MouseGone. Disabled buttons show no hover.
    if (skinData_.MouseInside || !IsWindowEnabled(Handle())) return;
    skinData_.MouseInside = true;
    skinData_.BackgroundDirty = true;
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof(track);
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = Handle();
    TrackMouseEvent(&track);
    Redraw(kBtnRedrawNow);
    // The glow is updated after the hot face has been painted.
    skinData_.UpdateGlow(false, Handle());
}

void TacBtnWnd::MouseGone() {
    // The glow goes before the redraw, so the plain face is painted without it.
    skinData_.RemoveGlow();
    skinData_.MouseInside = false;
    skinData_.BackgroundDirty = true;
    Redraw(kBtnRedrawNow);
}

bool TacBtnWnd::ShowsWhatLiesBehind() const {
    const TsGeneralData* section = skinData_.Section();
    if (!section) return false;
    // A fixed transparency always shows the background; a hot transparency shows it only while hot
    // or focused.
    return section->Transparency > 0 || (section->HotTransparency > 0 && skinData_.IsHotOrFocused());
}

bool TacBtnWnd::CursorOverWindow() const {
    POINT cursor{};
    // The cursor and the window rectangle are both in screen coordinates.
    GetCursorPos(&cursor);
    RECT r{};
    GetWindowRect(Handle(), &r);
    return PtInRect(&r, cursor) != 0;
}

// Redraw is turned off while the message is handled, so the system's own drawing of the new state
// is not shown. It is turned back on only if the window survived. Turning it back on repaints
// nothing, so callers redraw afterwards. viaBase picks MainWndProc; otherwise the previous window
// procedure is called directly.
LRESULT TacBtnWnd::CallQuietly(UINT msg, WPARAM wParam, LPARAM lParam, bool viaBase) {
    SendMessage(Handle(), WM_SETREDRAW, 0, 0);
    const LRESULT result = viaBase ? MainWndProc(msg, wParam, lParam) : CallPrevWndProc(msg, wParam, lParam);
    if (IsWindow(Handle())) SendMessage(Handle(), WM_SETREDRAW, 1, 0);
    return result;
}

LRESULT TacBtnWnd::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Without an active skin, or once destroyed, every message goes straight to the base handling.
    if (Destroyed() || !SkinActive() || !skinData_.IsSkinned(true)) return MainWndProc(msg, wParam, lParam);
    const HWND h = Handle();
    // The DC a picture of the window is printed into: painted even while skin painting is suspended.
    if (msg == SkinCommandMessage && HIWORD(static_cast<DWORD>(wParam)) == scPrinting)
        skinData_.PrintTarget = reinterpret_cast<HDC>(lParam);
    switch (msg) {
        case WM_SETFOCUS:
        case WM_KILLFOCUS: {
            // Focus changes of a disabled button pass through untouched.
            if (!IsWindowEnabled(h)) break;
            const LRESULT result = CallQuietly(msg, wParam, lParam, true);
            // The handler may have destroyed the window, so nothing more is done then.
            if (Destroyed()) return result;
            skinData_.HasFocus = msg == WM_SETFOCUS;
            skinData_.BackgroundDirty = true;
            Redraw(kBtnRedrawFrame);
            return result;
        }
        case WM_ENABLE:
        case WM_SETTEXT:
        case BM_SETSTATE: {
            // For a hidden window these changes pass through with no repaint.
            if (!IsWindowVisible(h)) break;
            // BM_SETSTATE goes to the previous window procedure; WM_ENABLE and WM_SETTEXT go
            // through MainWndProc.
            const LRESULT result = CallQuietly(msg, wParam, lParam, msg != BM_SETSTATE);
            if (Destroyed()) return result;
            // The text is read back after the window has stored it.
            if (msg == WM_SETTEXT) text_ = ReadWindowText(h);
            skinData_.BackgroundDirty = true;
            Redraw(kBtnRedrawNow);
            return result;
        }
        case WM_MOVE:
            // A see-through face shows what lies behind it at the new place.
            if (ShowsWhatLiesBehind()) {
                skinData_.BackgroundDirty = true;
                Redraw(kBtnRedrawNow);
            }
            break;
        case WM_PAINT:
            // A hidden window with no DC falls through to default painting; a given DC is painted
            // even when the window is hidden.
            if (!IsWindowVisible(h) && !wParam) break;
            PaintTo(reinterpret_cast<HDC>(wParam));
            return 0;
        case WM_PRINT: PaintTo(reinterpret_cast<HDC>(wParam)); return 0;
        case WM_ERASEBKGND:
        case WM_NCPAINT:
        // Returning 1 stops erasing, non-client painting and UI-state redraws; the cache already
        // covers the whole window.
        case WM_UPDATEUISTATE: return 1;
        // Turned into the mouse-entered command, and then also passed on to the base handling.
        case kBtnMouseHover: SendMessage(h, SkinCommandMessage, MAKEWPARAM(0, kBtnMouseEntered), 0); break;
        case WM_MOUSELEAVE:
            if (skinData_.MouseInside) MouseGone();
            break;
        case SkinCommandMessage: {
            const int command = HIWORD(static_cast<DWORD>(wParam));
            if (command == kBtnMouseEntered) {
                // A late notice of a mouse that has already gone again is dropped.
                if (!skinData_.MouseInside && !CursorOverWindow()) return 0;
                TrackHover();
            } else if (command == kBtnMouseLeft && skinData_.MouseInside) {
                MouseGone();
            }
            break;
        }
        default: break;
    }
    const LRESULT result = MainWndProc(msg, wParam, lParam);
    // Called after every mouse move; TrackHover returns at once while the mouse is already inside.
    if (msg == WM_MOUSEMOVE && !Destroyed()) TrackHover();
    return result;
}

// ---------------------------------------------------------------------------------------------
// TacCheckBoxWnd

TacCheckBoxWnd::TacCheckBoxWnd(HWND handle, TsSkinManager* manager, const std::string& section,
                               TWinControl* ownerControl)
    : TacBtnWnd(handle, manager, section.empty() ? std::string("CHECKBOX") : section, ownerControl) {
    // Owner-draw is the whole type field, not a single bit.
    ownerDraw_ = (BtnStyle(handle) & BS_OWNERDRAW) == BS_OWNERDRAW;
    // Check box captions use the window's font rather than the message font.
    captionInWindowFont_ = true;
}

TacCheckBoxWnd::~TacCheckBoxWnd() = default;

bool TacCheckBoxWnd::IsCheckBoxStyle(DWORD style) {
    // Decides from the low style bits whether box or radio glyphs are used; GlyphName and
    // GlyphRect both depend on it.
    return ((style & 4) == 0 && (style & 9) != 9) || (style & 2) != 0 || (style & 5) == 5;
}

const char* TacCheckBoxWnd::GlyphName() const {
    const LRESULT state = SendMessage(Handle(), BM_GETSTATE, 0, 0);
    // Indeterminate wins over checked: 2, 1 or 0 indexes the name tables. The third entry is the
    // same grey box for both kinds.
    const int check = (state & BST_INDETERMINATE) ? 2 : (state & BST_CHECKED) ? 1 : 0;
    static constexpr const char* kBoxes[3] = {"BOXUNCHECKED", "BOXCHECKED", "BOXGRAYED"};
    static constexpr const char* kRadios[3] = {"RADIOUNCHECKED", "RADIOCHECKED", "BOXGRAYED"};
    return (IsCheckBoxStyle(BtnStyle(Handle())) ? kBoxes : kRadios)[check];
}

// Masks are looked up in the GLOBALINFO section. Returns null without a manager or for an index
// outside the mask table.
const TsMaskData* TacCheckBoxWnd::GlyphMask(const char* name) const {
    const TsSkinManager* manager = skinData_.GetSkinManager();
    if (!manager) return nullptr;
    const int info = GetSectionIndex(manager->Tables(), "GLOBALINFO");
    const int index = manager->GetMaskIndex(info, "GLOBALINFO", name);
    if (index < 0 || index >= static_cast<int>(manager->Tables().Masks.size())) return nullptr;
    return &manager->Tables().Masks[static_cast<size_t>(index)];
}

RECT TacCheckBoxWnd::GlyphRect() {
    // Sized from the checked mask whatever the current state, so the glyph never moves as the
    // state changes; 16x16 without a mask.
    const TsMaskData* mask = GlyphMask(IsCheckBoxStyle(BtnStyle(Handle())) ? "BOXCHECKED" : "RADIOCHECKED");
    const int width = mask ? MaskFrameWidth(*mask) : kBtnDefaultGlyph;
    const int height = mask ? MaskStateHeight(*mask) : kBtnDefaultGlyph;
    const SIZE size = GetWindowGeometry(Handle()).size;
    // BS_LEFTTEXT puts the glyph on the right. Example: a 120x20 window with a 13x13 mask gives
    // left 107 and top 3.
    const int left = (BtnStyle(Handle()) & BS_LEFTTEXT) ? size.cx - width : 0;
    const int top = (size.cy - height) / 2;
    return RECT{left, top, left + width, top + height};
}

void TacCheckBoxWnd::PrepareCache() {
    skinData_.BackgroundDirty = true;
    skinData_.PrepareCacheBitmap();
    // Owner-draw boxes only get a prepared bitmap; the owner draws the rest.
    if (ownerDraw_) return;
    const HWND h = Handle();
    const SIZE size = GetWindowGeometry(h).size;
    TBitmap& cache = *skinData_.CacheBitmap;
    cache.SetSize(std::max<int>(0, size.cx), std::max<int>(0, size.cy));
    // An empty window leaves an empty cache.
    if (size.cx <= 0 || size.cy <= 0) return;
    const LRESULT state = SendMessage(h, BM_GETSTATE, 0, 0);
    // Focus or hover counts as hot, for the background, the text colour and the glyph.
    const bool hot = GetFocus() == h || skinData_.MouseInside;
    // The face has no borders: the section's background over the parent's.
    PaintSectionBackground(skinData_.SectionIndex, skinData_.SkinSection(), GetWindowParentBackground(h), hot ? 1 : 0,
                           RECT{0, 0, size.cx, size.cy}, GetWindowGeometry(h).posInParent, cache,
                           skinData_.GetSkinManager());
    // Caption beside the glyph.
    const RECT glyph = GlyphRect();
    const DWORD style = BtnStyle(h);
    const bool multiLine = (style & BS_MULTILINE) != 0;
    // Example: 120 wide with a 13-wide glyph leaves 105 for text.
    const int avail = size.cx - (glyph.right - glyph.left) - 2;
    if (!text_.empty() && avail > 0) {
        TFont* font = CaptionFont();
        if (font) cache.Canvas().Font().Assign(*font);
        UINT flags = multiLine ? DT_WORDBREAK : DT_SINGLELINE;
        const SIZE text = BtnMeasure(font, text_, avail, flags);
        // Text taller than the window starts at the top.
        const int top = std::max<int>((size.cy - text.cy) / 2, 0);
        RECT r{0, top, 0, size.cy - top};
        // With the glyph on the left, text starts at glyph width + 4 (17 for a 13-wide glyph) and
        // runs to the right edge. It is lifted one pixel, and also moved one left when multi-line.
        if (!(style & BS_LEFTTEXT)) {
            r.left = size.cx - avail + 2;
            r.right = size.cx;
            OffsetRect(&r, multiLine ? -1 : 0, -1);
        } else if (BtnExStyle(h) & WS_EX_RTLREADING) {
            r.left = 0;
            r.right = size.cx - (glyph.right - glyph.left) - 6;
            flags |= DT_RTLREADING | (multiLine ? 0 : DT_RIGHT);
        } else {
            r.left = 2;
            r.right = 2 + avail;
        }
        WriteSectionTextOnBitmap(cache, text_, false, r, flags, skinData_.SectionIndex, hot,
                                 skinData_.GetSkinManager());
        // The focus frame is widened horizontally only.
        if (state & BST_FOCUS) {
            InflateRect(&r, 1, 0);
            DrawDottedFrame(cache.Canvas(), r, clBtnFace, clBtnFace);
        }
    }
    if (const TsMaskData* mask = GlyphMask(GlyphName())) {
        // The glyph state is 2 while pushed, then 1 when hot, else 0. The cache itself is the
        // background the mask is blended over.
        const int glyphState = (state & BST_PUSHED) ? 2 : (hot ? 1 : 0);
        DrawMaskGlyph(cache, POINT{glyph.left, glyph.top}, glyphState, 1, *mask, InitBackgroundSource(&cache, 0, 0));
    }
    // The fade comes last, so text and glyph are dimmed as well.
    if (!IsWindowEnabled(h)) FadeCacheToBackdrop(skinData_, h);
    skinData_.BackgroundDirty = false;
}

void TacCheckBoxWnd::FillOwnerDrawBackground(HDC dc) {
    const SIZE size = GetWindowGeometry(Handle()).size;
    // At least 1x1, so an empty window still gets a valid bitmap; the parent's backdrop is copied
    // in and blitted to the DC.
    TBitmap behind(std::max<int>(1, size.cx), std::max<int>(1, size.cy), pf32bit);
    CopyParentBackdrop(behind, Handle(), RECT{0, 0, size.cx, size.cy});
    BitBlt(dc, 0, 0, size.cx, size.cy, behind.Canvas().Handle(), 0, 0, SRCCOPY);
}

LRESULT TacCheckBoxWnd::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (Destroyed() || !SkinActive() || !skinData_.IsSkinned(true)) return MainWndProc(msg, wParam, lParam);
    const HWND h = Handle();
    switch (msg) {
        // These change what the box shows. They are handled with redraw off, then repainted at
        // once through a WM_PAINT with no DC, which paints to the client DC.
        case WM_ENABLE:
        case BM_SETCHECK:
        case BM_SETSTATE:
        case kBtnFrameworkStateChanged:
            if (IsWindowVisible(h)) {
                const LRESULT result = CallQuietly(msg, wParam, lParam, true);
                if (!Destroyed()) SendMessage(h, WM_PAINT, 0, 0);
                return result;
            }
            break;
        case WM_PAINT: {
            // An owner-draw button is drawn by its owner: the window's own painting asks for it.
            if (ownerDraw_) return MainWndProc(msg, wParam, lParam);
            PAINTSTRUCT paint{};
            // BeginPaint and EndPaint validate the update region even when nothing is painted, so
            // no repeated WM_PAINT follows.
            BeginPaint(h, &paint);
            // Painted when visible or when a DC was given; otherwise the client DC is used, not
            // the paint DC.
            if (!skinData_.CheckUpdating() && (IsWindowVisible(h) || wParam)) {
                PrepareCache();
                CopyCacheToDC(skinData_, BtnTargetDC(h, reinterpret_cast<HDC>(wParam)).Get());
            }
            EndPaint(h, &paint);
            return 0;
        }
        case WM_PRINT:
            // Prints only into a given DC, and never calls the base handling.
            if (wParam && !ownerDraw_) {
                PrepareCache();
                CopyCacheToDC(skinData_, reinterpret_cast<HDC>(wParam));
            }
            return 0;
        case WM_ERASEBKGND:
            // An owner-draw box is erased with the parent's backdrop, so the owner draws over what
            // lies behind. A DC is fetched and released when none is given. Other boxes erase
            // nothing, because the cache covers them.
            if (ownerDraw_) {
                HDC dc = wParam ? reinterpret_cast<HDC>(wParam) : GetDC(h);
                FillOwnerDrawBackground(dc);
                if (!wParam) ReleaseDC(h, dc);
            }
            return 1;
        // Returning 0 without the base handling leaves the non-client area unpainted.
        case WM_NCPAINT: return 0;
        case SkinCommandMessage: {
            const int command = HIWORD(static_cast<DWORD>(wParam));
            if (command == kBtnMouseEntered || command == kBtnMouseLeft) {
                // Unlike the push button, the command sets hover directly, with no check of the
                // cursor.
                skinData_.MouseInside = command == kBtnMouseEntered;
                SendMessage(h, WM_PAINT, 0, 0);
            }
            break;
        }
        case WM_MOUSELEAVE:
            skinData_.MouseInside = false;
            if (IsWindowVisible(h)) SendMessage(h, WM_PAINT, 0, 0);
            break;
        default: break;
    }
    const LRESULT result = MainWndProc(msg, wParam, lParam);
    if (Destroyed()) return result;
    const bool spaceKey = (msg == WM_KEYDOWN || msg == WM_KEYUP) && wParam == VK_SPACE;
    // The base handling changes the check state or pressed look on focus, space key and
    // left-button messages without any message this adapter catches, so the box is repainted
    // afterwards.
    if (msg == WM_SETFOCUS || msg == WM_KILLFOCUS || spaceKey || msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP)
        SendMessage(h, WM_PAINT, 0, 0);
    // The first move inside an enabled box starts tracking for WM_MOUSELEAVE and repaints it as
    // hot.
    if (msg == WM_MOUSEMOVE && !skinData_.MouseInside && IsWindowEnabled(h)) {
        skinData_.MouseInside = true;
        TRACKMOUSEEVENT track{};
        track.cbSize = sizeof(track);
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = h;
        TrackMouseEvent(&track);
        SendMessage(h, WM_PAINT, 0, 0);
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// TacGroupBoxWnd

TacGroupBoxWnd::TacGroupBoxWnd(HWND handle, TsSkinManager* manager, const std::string& section,
                               TWinControl* ownerControl)
    : TacBtnWnd(handle, manager, section.empty() ? std::string("GROUPBOX") : section, ownerControl) {
    // Group captions use the window's font.
    captionInWindowFont_ = true;
}

TacGroupBoxWnd::~TacGroupBoxWnd() = default;

// Measured single-line across the whole width. Left-to-right captions start at 6; right-to-left
// ones start text width + 14 from the right. Example: 200 wide with 50x15 text gives {6,0,64,17},
// or {136,0,194,17} when right-to-left.
RECT TacGroupBoxWnd::CaptionArea() {
    const SIZE size = GetWindowGeometry(Handle()).size;
    const SIZE text = BtnMeasure(CaptionFont(), text_, size.cx, DT_CENTER | DT_SINGLELINE);
    RECT r{};
    r.left = (BtnExStyle(Handle()) & WS_EX_RTLREADING) ? size.cx - text.cx - 14 : 6;
    r.top = 0;
    r.bottom = std::max<int>(4, text.cy) + 2;
    r.right = std::min<int>(r.left + text.cx + 8, size.cx - 1);
    return r;
}

void TacGroupBoxWnd::PrepareCache() {
    const HWND h = Handle();
    skinData_.PrepareCacheBitmap();
    const TacWndGeometry g = GetWindowGeometry(h);
    TBitmap& cache = *skinData_.CacheBitmap;
    // The cache follows the window's size; an empty window leaves it empty.
    cache.SetSize(std::max<int>(0, g.size.cx), std::max<int>(0, g.size.cy));
    if (g.size.cx <= 0 || g.size.cy <= 0) return;
    const RECT caption = CaptionArea();
    // Example: a caption 17 high gives a frame top 8 pixels down.
    const int half = (caption.bottom - caption.top) / 2;
    // The parent's backdrop fills the cache first, so the strip above the frame shows what lies
    // behind the group.
    CopyParentBackdrop(cache, h, RECT{0, 0, g.size.cx, g.size.cy});
    // The frame starts at the middle of the caption.
    TsBackgroundSource backdrop = GetWindowParentBackground(h);
    // The position in the parent moves down by the same half, so the skin's texture lines up with
    // the parent's.
    PaintSkinSection(skinData_.SectionIndex, skinData_.SkinSection(), backdrop, 0, RECT{0, half, g.size.cx, g.size.cy},
                     POINT{g.posInParent.x, g.posInParent.y + half}, cache, skinData_.GetSkinManager());
    if (!text_.empty()) {
        // The backdrop is laid over the caption strip again, hiding the frame's top edge under the
        // text.
        CopyParentBackdrop(cache, h, caption);
        if (TFont* font = CaptionFont()) cache.Canvas().Font().Assign(*font);
        UINT flags = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
        if (BtnExStyle(h) & WS_EX_RTLREADING) flags |= DT_RTLREADING;
        WriteSectionTextOnBitmap(cache, text_, false, caption, flags, skinData_.SectionIndex, false,
                                 skinData_.GetSkinManager());
    }
    if (!IsWindowEnabled(h)) FadeCacheToBackdrop(skinData_, h);
    skinData_.BackgroundDirty = false;
}

void TacGroupBoxWnd::PaintGroup(HDC given) {
    // The paint scope is told whether the paint is for the screen, that is, whether no DC was
    // given.
    const TsPaintScope paint(Handle(), given == nullptr);
    if (!skinData_.CheckUpdating()) {
        PrepareCache();
        PaintGroupInto(given);
        // Child windows waiting for the group to be painted may paint now.
        if (!Destroyed()) RefreshChildWindows(Handle());
    }
}

void TacGroupBoxWnd::PaintGroupInto(HDC given) {
    const BtnTargetDC dc(Handle(), given);
    // SaveDC and RestoreDC put back the DC's clipping after the frame's inside was excluded.
    const int saved = SaveDC(dc.Get());
    // In a dialog the inside of the frame is the dialog's own to paint.
    if (DialogMode) {
        const RECT inside = FrameInside();
        ExcludeClipRect(dc.Get(), inside.left, inside.top, inside.right, inside.bottom);
    }
    const SIZE size = GetWindowGeometry(Handle()).size;
    // Child windows inside the group paint themselves.
    PaintChildWindows(Handle(), skinData_, RECT{0, 0, size.cx, size.cy}, RECT{0, 0, size.cx, size.cy}, dc.Get(), false,
                      0, 0);
    // Labels and other windowless controls of the group have no window to paint them.
    if (OwnerControl()) PaintGraphicChildren(dc.Get(), *OwnerControl(), true, POINT{0, 0});
    RestoreDC(dc.Get(), saved);
}

RECT TacGroupBoxWnd::FrameInside() {
    // Starts below the caption strip. Without a valid borders mask the inside spans the full width
    // and reaches the bottom.
    const SIZE size = GetWindowGeometry(Handle()).size;
    RECT inside{0, CaptionArea().bottom, size.cx, size.cy};
    // Border widths come from the default manager's mask table, indexed by this adapter's borders
    // mask.
    const TsSkinManager* manager = TsSkinManager::DefaultManager();
    if (!manager) return inside;
    const TsSkinTables& tables = manager->Tables();
    const int mask = skinData_.BordersMaskIndex;
    if (!IsValidMaskIndex(tables, mask)) return inside;
    const TsMaskData& borders = tables.Masks[static_cast<size_t>(mask)];
    inside.left = borders.LeftWidth;
    inside.right = size.cx - borders.RightWidth;
    inside.bottom = size.cy - borders.BottomWidth;
    return inside;
}

LRESULT TacGroupBoxWnd::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (Destroyed() || !SkinActive() || !skinData_.IsSkinned(true)) return MainWndProc(msg, wParam, lParam);
    const HWND h = Handle();
    switch (msg) {
        case SkinCommandMessage: {
            const int command = HIWORD(static_cast<DWORD>(wParam));
            // The caption strip's height, returned as the message result.
            if (command == kBtnCaptionHeightCommand) return CaptionArea().bottom - CaptionArea().top;
            // Without the skin the control erases behind itself again.
            if (command == scSkinRemoved && OwnerControl())
                OwnerControl()->SetControlStyle(OwnerControl()->ControlStyle() & ~csOpaque);
            break;
        }
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
        case WM_SETTEXT: {
            // Handled with redraw off; the redraw then includes RDW_ERASE, so WM_ERASEBKGND paints
            // the new face.
            const LRESULT result = CallQuietly(msg, wParam, lParam, true);
            if (Destroyed()) return result;
            if (msg == WM_SETTEXT) text_ = ReadWindowText(h);
            skinData_.BackgroundDirty = true;
            Redraw(RDW_FRAME | RDW_ERASE | RDW_INVALIDATE);
            return result;
        }
        case WM_PAINT:
            // In a dialog only the frame and caption are painted, as with the non-client area:
            // a window without a frame gets no WM_NCPAINT, and the window's own painting would
            // lay the system's frame over the skin's.
            PaintGroup(reinterpret_cast<HDC>(wParam));
            return 0;
        case WM_PRINT:
            // Prints always rebuild the background.
            skinData_.BackgroundDirty = true;
            PaintGroup(reinterpret_cast<HDC>(wParam));
            return 0;
        case WM_ERASEBKGND:
            // In a dialog, erasing is left to the base handling.
            if (DialogMode) break;
            // The face is drawn only when the same DC arrives in both wParam and lParam; any other
            // erase returns 1 with nothing drawn.
            if (wParam && static_cast<LPARAM>(wParam) == lParam) EraseInto(reinterpret_cast<HDC>(wParam));
            return 1;
        case WM_NCPAINT:
            // In a dialog, non-client painting draws the group through its client DC.
            if (DialogMode) PaintGroup(nullptr);
            return 1;
        case WM_UPDATEUISTATE: return 1;
        case WM_PARENTNOTIFY: {
            const UINT event = LOWORD(static_cast<DWORD>(wParam));
            // Only creation and destruction of child windows get special handling; other notices
            // take the default path.
            if (event != WM_CREATE && event != WM_DESTROY) break;
            // The base handling runs first, so the new child exists when the adapter is requested.
            const LRESULT result = MainWndProc(msg, wParam, lParam);
            // A window made inside the group takes the skin as well.
            if (event == WM_CREATE && !Destroyed()) RequestControlAdapter(OwnerControl());
            return result;
        }
        default: break;
    }
    return MainWndProc(msg, wParam, lParam);
}

void TacGroupBoxWnd::EraseInto(HDC dc) {
    // A skinned group draws its cache. Otherwise the area is filled with the colour the window
    // reports for the scGetBackgroundColor command, using a brush that is deleted right after.
    if (skinData_.NeedsSkinPainting()) {
        PrepareCache();
        CopyCacheToDC(skinData_, dc);
        return;
    }
    const SIZE size = GetWindowGeometry(Handle()).size;
    const auto colour = static_cast<COLORREF>(
        SendMessage(Handle(), SkinCommandMessage, MAKEWPARAM(0, scGetBackgroundColor), 0));
    HBRUSH brush = CreateSolidBrush(colour);
    RECT r{0, 0, size.cx, size.cy};
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

}  // namespace parch
