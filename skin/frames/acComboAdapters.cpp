/*
 * Skins combo boxes by subclassing them. TacComboBoxWnd lets the combo paint itself, then lays the
 * skin's frame strips from its cache and a drawn drop button over that output. The button's state
 * comes from the flags kept in skinData_ and from whether the list is open. The list window is
 * found when the combo first sends WM_CTLCOLORLISTBOX; at that point a TacComboListWnd is made for
 * it, which frames the list from a flat cache of its own. listHandle_ and listAdapter_ are set
 * together there and cleared together by DropListAdapter, which runs when the adapter is
 * destroyed, when the window is gone, or when the skin is removed. TacWWComboBoxWnd covers
 * framework combo controls: it takes the button's presence from the control's style and leaves the
 * list's colours to the control.
 */
#include "skin/frames/acComboAdapters.h"

#include <algorithm>
#include <string>

#include "framework/StdCtrls.h"
#include "framework/graphics/Bitmap.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/PensBrushes.h"
#include "platform/gdi/Drawing.h"
#include "platform/win/ComboBoxClass.h"
#include "platform/win/ComboBoxExClass.h"
#include "platform/win/EditClass.h"
#include "platform/win/Focus.h"
#include "platform/win/ListBoxClass.h"
#include "platform/win/Messages.h"
#include "platform/win/WindowClasses.h"
#include "platform/win/WindowProcs.h"
#include "platform/win/WindowLife.h"
#include "platform/win/Painting.h"
#include "platform/win/SystemValues.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowTree.h"
#include "skin/engine/sConst.h"
#include "skin/engine/sMaskPaint.h"
#include "skin/engine/sPaintHelpers.h"
#include "skin/engine/sSectionPaint.h"
#include "skin/engine/sVclUtils.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sSkinTables.h"
#include "skin/frames/acAdapterPaint.h"

namespace parch {
namespace {

// The width of the frame strips copied from the cache onto the combo, and onto a printed list.
constexpr int kComboFrameWidth = 3;
// The greatest frame width a list takes on WM_NCPAINT; the smaller of this and FrameWidth() is
// used.
constexpr int kComboListFrameWidth = 2;
// The glyph height used when the glyph mask gives no state height.
constexpr int kComboDefaultGlyphHeight = 16;
// Goes through the same branch as WM_COMMAND in WndProc, but skips the style-bit check that
// WM_COMMAND gets.
constexpr UINT kComboReflectedCommand = 0xBD11;
// Sets showed_ on the list adapter; kComboListEndTracking clears it.
constexpr UINT kComboListStartTracking = 0x1AE;
constexpr UINT kComboListEndTracking = 0x1AF;
// These two commands arrive in the HIWORD of SkinCommandMessage and set or clear
// skinData_.MouseInside.
constexpr int kComboMouseEntered = 29;
constexpr int kComboMouseLeft = 30;

// The low two bits are compared with CBS_SIMPLE elsewhere to tell a simple combo from a drop-down
// one.
DWORD ComboStyle(HWND window) {
    return static_cast<DWORD>(GetWindowLongPtr(window, GWL_STYLE));
}

// The combo box's own painting of its client into the DC, by the window class every combo box
// stands on: a framework control hands a print of a face its class draws to the class's screen
// painting.
void PaintComboFaceInto(HWND combo, HDC dc) {
    // A combo box with pictures stands on a class of its own and holds a plain combo box, a child
    // window that prints itself; the plain class's procedure would take its data for a combo's.
    if (SendMessage(combo, CBEM_GETCOMBOCONTROL, 0, 0) != 0) return;
    // The class is looked up with a null instance, so the system's registered "ComboBox" class is
    // used.
    WNDCLASSEX comboClass{};
    if (!GetClassInfoEx(nullptr, "ComboBox", &comboClass) || !comboClass.lpfnWndProc) return;
    // Calling the class procedure directly goes around any subclass procedure on the window,
    // including this adapter's, so no skin painting happens again inside the print.
    CallWindowProc(comboClass.lpfnWndProc, combo, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TacComboListWnd

TacComboListWnd::TacComboListWnd(HWND listHandle, bool simpleStyle, bool repaint, const std::string& section,
                                 TsSkinManager* manager)
    : TacEditWnd(listHandle, manager, section, false, nullptr), simpleStyle_(simpleStyle) {
    // The frame is refreshed only for a list already on screen; a hidden list is framed when it
    // first shows.
    if (repaint && IsWindowVisible(listHandle)) RefreshWindowFrame(listHandle, true);
}

TacComboListWnd::~TacComboListWnd() {
    // The adapter leaves the window before it goes, so the window stops calling into a destroyed
    // object.
    LeaveWindow();
}

// For a simple combo the list window rebuilds its own cache through scRebuildCache. Otherwise the
// cache is flat: the list's size, filled with Color() and framed with EdgeColor().
void TacComboListWnd::PrepareListCache() {
    if (simpleStyle_) {
        SendMessage(Handle(), SkinCommandMessage, MAKEWPARAM(0, scRebuildCache), 0);
        return;
    }
    skinData_.UpdateIndexes();
    SetSkinColors();
    skinData_.PrepareCacheBitmap();
    const SIZE size = GetWindowGeometry(Handle()).size;
    TBitmap& cache = *skinData_.CacheBitmap;
    // A negative size is clamped to zero; the fill and the frame are drawn only when both sides
    // are positive.
    cache.SetSize(std::max<int>(0, size.cx), std::max<int>(0, size.cy));
    if (size.cx > 0 && size.cy > 0) {
        cache.Canvas().Brush().SetColor(Color());
        cache.Canvas().FillRect(RECT{0, 0, size.cx, size.cy});
        cache.Canvas().Brush().SetColor(EdgeColor());
        cache.Canvas().FrameRect(RECT{0, 0, size.cx, size.cy});
    }
    // Cleared so the cache is not rebuilt again until kComboListEndTracking marks it dirty.
    skinData_.BackgroundDirty = false;
}

// The list of a simple combo may end above the combo's bottom: the strip left below it shows
// what lies behind the combo.
void TacComboListWnd::FillStripBelowList() {
    const HWND combo = GetParent(Handle());
    if (!combo) return;
    RECT list{}, whole{};
    GetWindowRect(Handle(), &list);
    GetWindowRect(combo, &whole);
    // The strip is in the combo's window coordinates and runs from the list's bottom to the
    // combo's bottom. For example, a combo spanning 100 to 200 on screen with its list ending at
    // 180 gives a strip from 80 to 100.
    const RECT strip{list.left - whole.left, list.bottom - whole.top, list.right - whole.left, whole.bottom - whole.top};
    // A list that reaches the combo's bottom leaves an empty strip, so nothing is drawn.
    if (strip.right <= strip.left || strip.bottom <= strip.top) return;
    // The picture is as large as the whole combo, so the strip's coordinates can be used in it
    // unchanged.
    TBitmap picture(whole.right - whole.left, whole.bottom - whole.top, pf32bit);
    CopyParentBackdrop(picture, combo, strip);
    // A window DC is used because the strip lies in window coordinates, not client ones.
    if (HDC dc = GetWindowDC(combo)) {
        BitBlt(dc, strip.left, strip.top, strip.right - strip.left, strip.bottom - strip.top, picture.Canvas().Handle(),
               strip.left, strip.top, SRCCOPY);
        ReleaseDC(combo, dc);
    }
}

LRESULT TacComboListWnd::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    // When the window is destroyed, the skin is inactive or this control is unskinned, every
    // message goes through unchanged.
    if (Destroyed() || !SkinActive() || !skinData_.IsSkinned(true)) return EditWndProc(msg, wParam, lParam);
    const HWND h = Handle();
    switch (msg) {
        case WM_ERASEBKGND: {
            // Without a DC the erase is left to the inherited handling; with one, the client is
            // filled with Color() and 1 tells the sender it is erased.
            if (!wParam) return EditWndProc(msg, wParam, lParam);
            RECT client{};
            GetClientRect(h, &client);
            const HBRUSH brush = CreateSolidBrush(ColorToRGB(Color()));
            FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
            DeleteObject(brush);
            return 1;
        }
        case WM_NCPAINT: {
            // While sending_ is set, non-client painting is skipped entirely.
            if (sending_) return 0;
            PrepareListCache();
            FillMaskCornersFromBackdrop(skinData_, 0, h, DialogMode);
            if (HDC dc = GetWindowDC(h)) {
                // SaveDC and RestoreDC undo any changes that frame copying and scroll-bar painting
                // make to the window DC.
                const int saved = SaveDC(dc);
                if (skinData_.CacheBitmap) {
                    TBitmap& cache = *skinData_.CacheBitmap;
                    CopyFrameStrips(dc, 0, 0, cache.Width(), cache.Height(), cache.Canvas().Handle(), 0, 0,
                                    std::min(kComboListFrameWidth, FrameWidth()));
                }
                PaintScrollBars(dc);
                RestoreDC(dc, saved);
                ReleaseDC(h, dc);
            }
            if (simpleStyle_) FillStripBelowList();
            return 0;
        }
        // showed_ stays set between the tracking messages; while it is set, WM_PRINT lays no frame
        // strips.
        case kComboListStartTracking: showed_ = true; return EditWndProc(msg, wParam, lParam);
        case kComboListEndTracking:
            showed_ = false;
            // Marking the background dirty at the end of tracking makes the next paint rebuild the
            // cache.
            skinData_.BackgroundDirty = true;
            return EditWndProc(msg, wParam, lParam);
        case WM_PRINT:
        case WM_PRINTCLIENT: {
            // A print without a DC, or of a hidden list, returns 0 with nothing painted.
            if (!wParam || !IsWindowVisible(h)) return 0;
            PrepareListCache();
            // The print is handled at the TacScrollWnd level rather than by EditWndProc.
            const LRESULT result = TacScrollWnd::WndProc(msg, wParam, lParam);
            // The frame strips and scroll bars are added only for WM_PRINT, and only when the list
            // holds items.
            if (msg == WM_PRINT && SendMessage(h, LB_GETCOUNT, 0, 0) > 0) {
                HDC dc = reinterpret_cast<HDC>(wParam);
                if (!showed_ && skinData_.CacheBitmap) {
                    TBitmap& cache = *skinData_.CacheBitmap;
                    CopyFrameStrips(dc, 0, 0, cache.Width(), cache.Height(), cache.Canvas().Handle(), 0, 0,
                                    kComboFrameWidth);
                }
                PaintScrollBars(dc);
            }
            return result;
        }
        default: {
            const LRESULT result = EditWndProc(msg, wParam, lParam);
            // After button-up on a simple combo's list, a capture the list still holds is
            // released.
            if (msg == WM_LBUTTONUP && simpleStyle_ && GetCapture() == h) ReleaseCapture();
            // The scroll information is refreshed after each move or resize.
            if (msg == WM_WINDOWPOSCHANGED && !Destroyed()) UpdateScrollInfo(true);
            return result;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// TacComboBoxWnd

TacComboBoxWnd::TacComboBoxWnd(HWND handle, TsSkinManager* manager, const std::string& section, bool repaint,
                               TWinControl* ownerControl)
    : TacEditWnd(handle, manager, section.empty() ? std::string("COMBOBOX") : section, false, ownerControl) {
    // Frame and content are redrawn at once only when the combo is already visible.
    if (repaint && IsWindowVisible(handle)) {
        RefreshWindowFrame(handle, true);
        RedrawWindow(handle, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
    }
}

TacComboBoxWnd::~TacComboBoxWnd() {
    // The list adapter is released before the combo's own adapter leaves its window; the list
    // brush lives until this point.
    DropListAdapter();
    LeaveWindow();
    if (listBrush_) DeleteObject(listBrush_);
}

void TacComboBoxWnd::WindowGone() {
    TacEditWnd::WindowGone();
    // Dropping the adapter here keeps no list handle after its combo's window is gone.
    DropListAdapter();
}

void TacComboBoxWnd::DropListAdapter() {
    listAdapter_.reset();
    listHandle_ = nullptr;
}

RECT TacComboBoxWnd::GetButtonRect() const {
    // CBS_DROPDOWN's bit is set in both drop-down styles, so they get a button as wide as a
    // vertical scroll bar, while a simple combo gets width 0.
    return ButtonRectOfWidth((ComboStyle(Handle()) & CBS_DROPDOWN) ? GetSystemMetrics(SM_CXVSCROLL) : 0);
}

RECT TacComboBoxWnd::ButtonRectOfWidth(int width) const {
    const SIZE size = GetWindowGeometry(Handle()).size;
    const bool rtl = (static_cast<DWORD>(GetWindowLongPtr(Handle(), GWL_EXSTYLE)) & WS_EX_RTLREADING) != 0;
    // For example, a window 120×24 with a 17-pixel button gives {101,2,118,22}; with RTL reading
    // the button sits at the left edge, {2,2,19,22}.
    const int left = rtl ? 2 : size.cx - width - 2;
    return RECT{left, 2, left + width, size.cy - 2};
}

int TacComboBoxWnd::ButtonState() const {
    // An open list, by its window or by the dropped state, outranks focus and hover, so the button
    // shows pressed (2) before hot (1).
    if (listHandle_ && IsWindowVisible(listHandle_)) return 2;
    if (SendMessage(Handle(), CB_GETDROPPEDSTATE, 0, 0)) return 2;
    if (skinData_.HasFocus || skinData_.MouseInside || GetFocus() == Handle()) return 1;
    return 0;
}

// The cache is copied into a picture of at least 1×1. The COMBOBTN section and the glyph are
// painted into that picture, and only the button rectangle is copied to the DC.
void TacComboBoxWnd::PaintButton(HDC dc) {
    const RECT button = GetButtonRect();
    if (button.right <= button.left || !skinData_.CacheBitmap || !dc) return;
    TsSkinManager* manager = skinData_.GetSkinManager();
    TBitmap& cache = *skinData_.CacheBitmap;
    TBitmap picture(std::max(1, cache.Width()), std::max(1, cache.Height()), pf32bit);
    BitBlt(picture.Canvas().Handle(), 0, 0, cache.Width(), cache.Height(), cache.Canvas().Handle(), 0, 0, SRCCOPY);
    const int state = ButtonState();
    const int buttonSection = GetSectionIndex(manager->Tables(), "COMBOBTN");
    if (buttonSection >= 0) {
        const TsBackgroundSource behind{&cache, 0, 0, TransparentKey, true};
        PaintSkinSection(buttonSection, "COMBOBTN", behind, state, button, POINT{0, 0}, picture, manager);
    }
    const int comboSection = GetSectionIndex(manager->Tables(), "COMBOBOX");
    const int glyph = manager->GetMaskIndex(comboSection, "COMBOBOX", "GLYPHMASK");
    if (glyph >= 0) {
        const TsMaskData& mask = manager->Tables().Masks[static_cast<size_t>(glyph)];
        const int glyphHeight = MaskStateHeight(mask) > 0 ? MaskStateHeight(mask) : kComboDefaultGlyphHeight;
        // The glyph is centred in the button. For example, a button from 101 to 118 and a mask
        // frame 9 wide give x = 101 + 4 = 105; a cache 24 high with a 16-pixel glyph gives y = 4.
        const int x = button.left + (button.right - button.left - MaskFrameWidth(mask)) / 2;
        const int y = (cache.Height() - glyphHeight) / 2;
        DrawMaskGlyph(picture, POINT{x, y}, state, 1, mask, InitBackgroundSource(&picture, 0, 0));
    }
    BitBlt(dc, button.left, button.top, button.right - button.left, button.bottom - button.top,
           picture.Canvas().Handle(), button.left, button.top, SRCCOPY);
}

// Nothing happens on a hidden combo. Otherwise the cache is rebuilt and the button alone is
// painted straight onto the window DC, outside any WM_PAINT.
void TacComboBoxWnd::RepaintButton() {
    if (!IsWindowVisible(Handle())) return;
    skinData_.BackgroundDirty = true;
    SendMessage(Handle(), SkinCommandMessage, MAKEWPARAM(0, scRebuildCache), 0);
    if (HDC dc = GetWindowDC(Handle())) {
        PaintButton(dc);
        ReleaseDC(Handle(), dc);
    }
}

void TacComboBoxWnd::TrackFocus(HWND focus) {
    // IsChild covers every descendant, so focus on the inner edit counts as the combo's focus.
    const bool within = focus && (focus == Handle() || IsChild(Handle(), focus));
    // Only a change in focus redraws the combo, and it redraws at once through RDW_UPDATENOW.
    if (skinData_.HasFocus == within) return;
    skinData_.HasFocus = within;
    skinData_.BackgroundDirty = true;
    if (IsWindowVisible(Handle())) RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

LRESULT TacComboBoxWnd::OnCtlColorListBox(WPARAM wParam, LPARAM lParam) {
    // opening_ guards against re-entry: a WM_CTLCOLORLISTBOX sent while one is being handled
    // returns 0.
    if (opening_) return 0;
    opening_ = true;
    LRESULT result = EditWndProc(WM_CTLCOLORLISTBOX, wParam, lParam);
    // The first call that carries a list handle records it and creates the adapter; later calls
    // for that list only reuse the brush.
    if (!listHandle_ && lParam && !Destroyed()) {
        listHandle_ = reinterpret_cast<HWND>(lParam);
        if (!listAdapter_) {
            const bool simple = (ComboStyle(Handle()) & 3) == CBS_SIMPLE;
            listAdapter_ = std::make_unique<TacComboListWnd>(
                listHandle_, simple, SendMessage(Handle(), CB_GETCOUNT, 0, 0) > 0, "EDIT", skinData_.GetSkinManager());
            listAdapter_->DialogMode = DialogMode;
        }
        TacSectionInfo info;
        SendMessage(listHandle_, SkinCommandMessage, MAKEWPARAM(0, scGetSection), reinterpret_cast<LPARAM>(&info));
        const TsSkinManager* manager = skinData_.GetSkinManager();
        // The section index from the list is checked against the skin's table before use; in
        // dialog mode the inherited colours stay.
        if (info.Index >= 0 && !DialogMode && manager &&
            info.Index < static_cast<int>(manager->Tables().Sections.size())) {
            const TsGeneralData& section = manager->Tables().Sections[static_cast<size_t>(info.Index)];
            HDC dc = reinterpret_cast<HDC>(wParam);
            if (dc) {
                SetTextColor(dc, section.FontColor);
                SetBkColor(dc, section.Color);
            }
            // The brush is made once from the section colour and is deleted only in the
            // destructor.
            if (!listBrush_) listBrush_ = CreateSolidBrush(section.Color);
            result = reinterpret_cast<LRESULT>(listBrush_);
        }
    } else if (listBrush_ && lParam && reinterpret_cast<HWND>(lParam) == listHandle_ && !DialogMode) {
        // The list keeps its skinned colours on every later paint.
        if (HDC dc = reinterpret_cast<HDC>(wParam)) {
            TacSectionInfo info;
            SendMessage(listHandle_, SkinCommandMessage, MAKEWPARAM(0, scGetSection), reinterpret_cast<LPARAM>(&info));
            const TsSkinManager* manager = skinData_.GetSkinManager();
            if (manager && info.Index >= 0 && info.Index < static_cast<int>(manager->Tables().Sections.size())) {
                const TsGeneralData& section = manager->Tables().Sections[static_cast<size_t>(info.Index)];
                SetTextColor(dc, section.FontColor);
                SetBkColor(dc, section.Color);
            }
        }
        result = reinterpret_cast<LRESULT>(listBrush_);
    }
    opening_ = false;
    return result;
}

LRESULT TacComboBoxWnd::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (Destroyed() || !SkinActive() || !skinData_.IsSkinned(true)) return EditWndProc(msg, wParam, lParam);
    const HWND h = Handle();
    switch (msg) {
        case SkinCommandMessage: {
            const int command = HIWORD(static_cast<DWORD>(wParam));
            // Only the removal of this adapter's own manager is handled here. After the inherited
            // handling, the list's thick frame is swapped for a plain border and the list adapter
            // is dropped.
            if (command == kCmdSkinRemoved && reinterpret_cast<TsSkinManager*>(lParam) == SkinManager()) {
                const LRESULT result = EditWndProc(msg, wParam, lParam);
                if (listHandle_ && IsWindow(listHandle_)) {
                    const DWORD style = ComboStyle(listHandle_);
                    SetWindowLongPtr(listHandle_, GWL_STYLE,
                                     static_cast<LONG_PTR>((style & ~WS_THICKFRAME) | WS_BORDER));
                }
                DropListAdapter();
                return result;
            }
            if (command == kComboMouseEntered || command == kComboMouseLeft) {
                // MouseInside is set before the inherited handling, so the repaint that follows
                // shows the hot or cold button.
                skinData_.MouseInside = command == kComboMouseEntered;
                const LRESULT result = EditWndProc(msg, wParam, lParam);
                RepaintButton();
                return result;
            }
            return EditWndProc(msg, wParam, lParam);
        }
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
        case WM_LBUTTONUP: {
            const LRESULT result = EditWndProc(msg, wParam, lParam);
            if (Destroyed()) return result;
            // An editable combo hands the focus on to its edit while it takes it: the nested
            // WM_KILLFOCUS has come and gone by now, so the flag is read from the focus itself.
            if (msg == WM_SETFOCUS) TrackFocus(GetFocus());
            if (msg == WM_KILLFOCUS) TrackFocus(reinterpret_cast<HWND>(wParam));
            // Each of the three messages repaints the button, since focus and clicks change its
            // state.
            RepaintButton();
            return result;
        }
        case WM_PAINT: {
            // The skin colours are applied before the previous procedure paints, so the combo's
            // own text uses them.
            if (!ColorsApplied()) SetSkinColors();
            const LRESULT result = CallPrevWndProc(msg, wParam, lParam);
            if (Destroyed()) return result;
            // A DC passed in wParam is used as given; otherwise a window DC is taken and released
            // after the overlay.
            HDC dc = wParam ? reinterpret_cast<HDC>(wParam) : GetWindowDC(h);
            if (!dc) return result;
            PaintSkinOver(dc);
            if (!wParam) ReleaseDC(h, dc);
            return result;
        }
        // Fully handled here and returns 0; the inherited procedures never see WM_PRINT.
        case WM_PRINT: PrintSkinned(reinterpret_cast<HDC>(wParam)); return 0;
        // Erasing is swallowed; the face is laid over after the combo paints.
        case WM_ERASEBKGND: return 1;
        case WM_NCCALCSIZE: {
            // A combo's scroll-bar styles are its list's: the combo itself has no bars to make
            // room for.
            const DWORD style = ComboStyle(h);
            if (!(style & (WS_HSCROLL | WS_VSCROLL))) return CallPrevWndProc(msg, wParam, lParam);
            // The scroll bits are cleared only for the previous procedure's size calculation and
            // restored right after, so the style is left as it was found.
            SetWindowLongPtr(h, GWL_STYLE, static_cast<LONG_PTR>(style & ~(WS_HSCROLL | WS_VSCROLL)));
            const LRESULT result = CallPrevWndProc(msg, wParam, lParam);
            SetWindowLongPtr(h, GWL_STYLE, static_cast<LONG_PTR>(style));
            return result;
        }
        case WM_COMMAND:
        case kComboReflectedCommand: {
            // When the style has bit 1 set (simple and drop-down-list combos), WM_COMMAND goes
            // straight through without the focus and close-up handling below.
            if (msg == WM_COMMAND && (ComboStyle(h) & 1)) return EditWndProc(msg, wParam, lParam);
            const WORD code = HIWORD(static_cast<DWORD>(wParam));
            // The inner edit's focus is the combo's: only the edit tells when it leaves.
            if (msg == WM_COMMAND && lParam && IsChild(h, reinterpret_cast<HWND>(lParam)) &&
                (code == EN_SETFOCUS || code == EN_KILLFOCUS)) {
                const LRESULT result = EditWndProc(msg, wParam, lParam);
                // EN_KILLFOCUS passes a null window, so the focus flag clears.
                if (!Destroyed()) TrackFocus(code == EN_SETFOCUS ? reinterpret_cast<HWND>(lParam) : nullptr);
                return result;
            }
            // On close-up the button is repainted out of its pressed state.
            if (code == CBN_CLOSEUP) RepaintButton();
            return EditWndProc(msg, wParam, lParam);
        }
        case WM_CTLCOLORLISTBOX: return OnCtlColorListBox(wParam, lParam);
        case WM_DRAWITEM: {
            // A control's owner-drawn item is laid over the skinned face: the face is put back at
            // once.
            const LRESULT result = EditWndProc(msg, wParam, lParam);
            // Only framework-owned combos are repainted here, and at once through UpdateWindow.
            if (!Destroyed() && OwnerControl()) {
                InvalidateRect(h, nullptr, 0);
                UpdateWindow(h);
            }
            return result;
        }
        default: return EditWndProc(msg, wParam, lParam);
    }
}

// The skin's frame, and the button but on a simple combo, laid over what the combo painted into
// a DC of its whole window.
void TacComboBoxWnd::PaintSkinOver(HDC dc) {
    // Each overlay rebuilds the face first; a simple combo gets only the frame strips, with no
    // drop button.
    const bool simple = RebuildFace();
    if (!skinData_.CacheBitmap) return;
    TBitmap& cache = *skinData_.CacheBitmap;
    CopyFrameStrips(dc, 0, 0, cache.Width(), cache.Height(), cache.Canvas().Handle(), 0, 0, kComboFrameWidth);
    if (!simple) PaintButton(dc);
}

// The face in the cache made anew; true for a simple combo, whose face is its edit field's.
bool TacComboBoxWnd::RebuildFace() {
    const HWND h = Handle();
    // Marking the background dirty on every call makes each paint rebuild the cache from scratch.
    skinData_.BackgroundDirty = true;
    const bool simple = (ComboStyle(h) & 3) == CBS_SIMPLE;
    if (simple)
        PaintSimpleFrame();
    else
        SendMessage(h, SkinCommandMessage, MAKEWPARAM(0, scRebuildCache), 0);
    return simple;
}

// A picture of the combo (a form printing its children), made as the screen shows it: the combo
// paints itself, its edit or list shows what it holds, and the skin's frame and button are laid
// over them.
void TacComboBoxWnd::PrintSkinned(HDC dc) {
    const HWND h = Handle();
    // Updating is set around applying the colours and cleared before any painting starts.
    skinData_.SetUpdating(true);
    if (!ColorsApplied()) SetSkinColors();
    if (Destroyed()) return;
    skinData_.SetUpdating(false);
    if (!dc) return;
    // The client part is painted by the system combo class through PaintComboFaceInto; then the
    // child windows are printed, and the skin is laid over them last.
    PaintClientPartInto(h, dc, [h](HDC clientDC) { PaintComboFaceInto(h, clientDC); });
    if (Destroyed()) return;
    PrintChildWindows(h, dc);
    PaintSkinOver(dc);
}

// The edit field of a simple combo: the frame as high as one item and its margins, at the top of
// the window above the list.
void TacComboBoxWnd::PaintSimpleFrame() {
    const HWND h = Handle();
    // The frame is one item high plus 8 pixels of margin, so a 16-pixel item gives 24; std::max
    // keeps the height from going negative.
    const int height = static_cast<int>(SendMessage(h, CB_GETITEMHEIGHT, 0, 0)) + 8;
    UpdateWndCache(skinData_, h, DialogMode, -1, OwnerControl(), std::max(height, 0));
}

// ---------------------------------------------------------------------------------------------
// TacWWComboBoxWnd

namespace {

bool WWComboHasButton(TWinControl& comboBox) {
    auto* combo = dynamic_cast<TCustomComboBox*>(&comboBox);
    // A control that is not a TCustomComboBox is taken to have a button; a combo box has one only
    // in the two drop-down styles.
    return combo == nullptr || combo->Style() == csDropDown || combo->Style() == csDropDownList;
}

}  // namespace

TacWWComboBoxWnd::TacWWComboBoxWnd(TWinControl& comboBox, TsSkinManager* manager, const std::string& section,
                                   bool repaint)
    : TacComboBoxWnd(comboBox.Handle(), manager, section, repaint, &comboBox), hasButton_(WWComboHasButton(comboBox)) {}

RECT TacWWComboBoxWnd::GetButtonRect() const {
    return ButtonRectOfWidth(hasButton_ ? GetSystemMetrics(SM_CXVSCROLL) : 0);
}

LRESULT TacWWComboBoxWnd::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    // The control colours its own list.
    if (msg == WM_CTLCOLORLISTBOX) return CallPrevWndProc(msg, wParam, lParam);
    return TacComboBoxWnd::WndProc(msg, wParam, lParam);
}

}  // namespace parch
