/*
 * Skins the client window of an MDI parent form. Its background and two-pixel edge are copied from
 * the form's cached skin image, or filled with the form's colour when no skin section applies.
 * WndProc routes each message: skin commands go to OnSkinCommand, erasing and printing to
 * PaintMDIArea, non-client painting to PaintMDIFrame, a released thumb to ScrollToThumb, and
 * tiling or cascading to AfterArrange. The provider owns the cached image; this adapter only sets
 * BackgroundDirty and calls PaintAll to rebuild it. The before-scroll command sets
 * fullThumbPosition_ and the after-scroll command clears it, and between them the flag decides
 * where ScrollToThumb reads the position.
 */
#include "skin/frames/acMDIAdapter.h"

#include <algorithm>

#include "framework/ExtCtrls.h"
#include "framework/Forms.h"
#include "framework/graphics/Bitmap.h"
#include "framework/graphics/Graphics.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Drawing.h"
#include "platform/gdi/PensBrushes.h"
#include "platform/gdi/Rects.h"
#include "platform/win/Mdi.h"
#include "platform/win/Messages.h"
#include "platform/win/Painting.h"
#include "platform/win/WinMessages.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sConst.h"
#include "skin/engine/sControlQueries.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sSkinnedForms.h"
#include "skin/engine/sSkinTables.h"
#include "skin/frames/sMDIForm.h"
#include "skin/frames/sSkinProvider.h"
#include "skin/frames/sSystemMenu.h"

namespace parch {

namespace {

// A skin command whose high word is this is sent on to the form window with the same wParam and a
// zero lParam.
constexpr int kMdiCmdForwardToForm = 5;
// The width in pixels of the sunken edge, also used as the strip width that PaintMDIFrame copies
// from the image.
constexpr int kMdiClientEdge = 2;

bool MdiHasClientEdge(HWND window) {
    return (static_cast<DWORD>(GetWindowLongPtr(window, GWL_EXSTYLE)) & WS_EX_CLIENTEDGE) != 0;
}

// Empty or inverted rectangles are skipped, so callers can pass strips computed for a tiny window
// without checking them first.
void MdiFillRect(HDC dc, RECT rect, TColor color) {
    if (rect.right <= rect.left || rect.bottom <= rect.top) return;
    HBRUSH brush = CreateSolidBrush(ColorToRGB(color));
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

// A splitter with a skin of its own answers as skinned; a plain one is drawn by the framework.
bool IsSkinnedSplitter(TControl* control) {
    return dynamic_cast<TSplitter*>(control) != nullptr && SendSkinCommand(control, scIsSkinned, 0) == 1;
}

}  // namespace

// Skin data is reached through a pointer into the provider, so the cache that PaintAll rebuilds is
// the one read here.
TacMDIWnd::TacMDIWnd(HWND client, TsSkinManager* manager, TCustomForm& form, TsSkinProvider& provider)
    : TacBaseWnd(client, manager, "CHECKBOX", true, nullptr, nullptr),
      form_(&form),
      provider_(&provider),
      mdiSkinData_(&provider.SkinData()) {}

// With mdiSkinData_ null, WndProc sends every message straight to the base handling.
TacMDIWnd::~TacMDIWnd() {
    mdiSkinData_ = nullptr;
    provider_ = nullptr;
}

// WM_MDIGETACTIVE returns the active child and writes its maximized flag into the BOOL passed as
// lParam; with no child the result is false.
bool TacMDIWnd::ActiveChildMaximized() const {
    BOOL maximized = 0;
    HWND active =
        reinterpret_cast<HWND>(SendMessage(Handle(), WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximized)));
    return active != nullptr && maximized != 0;
}

// Moves the client's screen rectangle into the image's coordinates: a client at screen (208,130)
// on a form at (200,100), with the window origin at (0,0) in the image, gives (8,30).
RECT TacMDIWnd::ClientRectInImage() const {
    RECT client{};
    RECT frame{};
    GetWindowRect(Handle(), &client);
    GetWindowRect(form_->Handle(), &frame);
    POINT origin = provider_->WindowOriginInImage();
    OffsetRect(&client, origin.x - frame.left, origin.y - frame.top);
    return client;
}

// The skin paints the area when it has "MDIAREA" or the form's background is the skin's.
bool TacMDIWnd::SkinnedArea() const {
    TsSkinManager* manager = SkinManager();
    return (manager && IsValidSectionIndex(manager->Tables(), GetSectionIndex(manager, "MDIAREA"))) ||
           mdiSkinData_->NeedsSkinPainting();
}

int TacMDIWnd::EdgeWidth() const {
    return MdiHasClientEdge(Handle()) ? kMdiClientEdge : 0;
}

// With wholeWindow the area spans the edge too and is copied from the client's corner unshifted;
// otherwise the client starts inside the edge, so with a 2-pixel edge, client pixel (0,0) comes
// from image point (left+2, top+2).
void TacMDIWnd::PaintMDIArea(HDC dc, bool wholeWindow) {
    if (provider_->MinimizeAnimationRunning()) return;
    RECT area{};
    GetClientRect(Handle(), &area);
    if (wholeWindow) {
        RECT window{};
        GetWindowRect(Handle(), &window);
        area = RECT{0, 0, window.right - window.left, window.bottom - window.top};
    }
    if (!SkinnedArea()) {
        MdiFillRect(dc, area, form_->Color());
        return;
    }
    // The cache is rebuilt first if it is missing or dirty; if it is still missing afterwards,
    // nothing is painted.
    if (!mdiSkinData_->CacheBitmap || mdiSkinData_->BackgroundDirty) provider_->PaintAll();
    TBitmap* image = mdiSkinData_->CacheBitmap.get();
    if (!image) return;
    RECT inImage = ClientRectInImage();
    int shift = wholeWindow ? 0 : EdgeWidth();
    BitBlt(dc, 0, 0, area.right, area.bottom, image->Canvas().Handle(), inImage.left + shift, inImage.top + shift,
           SRCCOPY);
}

// A maximized child covers the client, but the skinned splitters on the form beside it lose
// their ground with the client's erasing: the form paints it again where they lie, into its
// client area (its canvas draws only while it paints, so a DC of its own is taken).
void TacMDIWnd::RepaintFormSplitters() {
    HWND formWindow = form_->Handle();
    HDC formDC = nullptr;
    // The DC is taken only when the first skinned splitter is found, and it is released once after
    // the loop.
    for (int i = 0; i < form_->ControlCount(); ++i) {
        TControl* control = form_->Controls(i);
        if (!IsSkinnedSplitter(control)) continue;
        if (formDC == nullptr) formDC = GetDC(formWindow);
        TsBackgroundRequest request;
        request.R = control->BoundsRect();
        request.DC = formDC;
        request.PaintIt = 1;
        // PaintIt 1 asks the form to paint its background for R into the given DC.
        SendSkinCommand(form_, scGetBackground, reinterpret_cast<LPARAM>(&request));
    }
    if (formDC != nullptr) ReleaseDC(formWindow, formDC);
}

// Frame strips in window coordinates: for a 400×300 window they are top (0,0,400,2), bottom
// (0,298,400,300), left (0,2,2,298) and right (398,2,400,298); the skinned branch always copies
// two-pixel strips.
void TacMDIWnd::PaintMDIFrame(HDC windowDC) {
    TBitmap* image = mdiSkinData_->CacheBitmap.get();
    if (!image) return;
    RECT window{};
    GetWindowRect(Handle(), &window);
    int width = window.right - window.left;
    int height = window.bottom - window.top;
    if (!SkinnedArea()) {
        int edge = EdgeWidth();
        if (edge == 0) return;
        TColor color = form_->Color();
        MdiFillRect(windowDC, RECT{0, 0, width, edge}, color);
        MdiFillRect(windowDC, RECT{0, height - edge, width, height}, color);
        MdiFillRect(windowDC, RECT{0, edge, edge, height - edge}, color);
        MdiFillRect(windowDC, RECT{width - edge, edge, width, height - edge}, color);
        return;
    }
    RECT inImage = ClientRectInImage();
    HDC source = image->Canvas().Handle();
    int strip = kMdiClientEdge;
    BitBlt(windowDC, 0, 0, width, strip, source, inImage.left, inImage.top, SRCCOPY);
    BitBlt(windowDC, 0, height - strip, width, strip, source, inImage.left, inImage.top + height - strip, SRCCOPY);
    BitBlt(windowDC, 0, strip, strip, height - 2 * strip, source, inImage.left, inImage.top + strip, SRCCOPY);
    BitBlt(windowDC, width - strip, strip, strip, height - 2 * strip, source, inImage.left + width - strip,
           inImage.top + strip, SRCCOPY);
}

LRESULT TacMDIWnd::OnSkinCommand(WPARAM wParam, LPARAM lParam) {
    // The kind of command sits in the high word of wParam.
    switch (HIWORD(static_cast<DWORD>(wParam))) {
        case kMdiCmdForwardToForm:
            return form_->HandleAllocated() ? SendMessage(form_->Handle(), SkinCommandMessage, wParam, 0) : 0;
        // Records whether the coming scroll comes from the thumb; answering 1 tells the caller so.
        // The after-scroll command clears the flag and refreshes the bars.
        case kCmdBeforeScroll: {
            int code = LOWORD(static_cast<DWORD>(lParam));
            fullThumbPosition_ = code == SB_THUMBPOSITION || code == SB_THUMBTRACK;
            return fullThumbPosition_ ? 1 : 0;
        }
        case kCmdAfterScroll:
            fullThumbPosition_ = false;
            UpdateScrollInfo(true);
            return 0;
        default: return TacBaseWnd::WndProc(SkinCommandMessage, wParam, lParam);
    }
}

// Children tiled or cascaded: the parent's frame and the whole client are painted again, the
// active child keeps the skin's caption buttons in place of the system's, and the parent's
// system menu follows what changed.
LRESULT TacMDIWnd::AfterArrange(UINT msg, WPARAM wParam, LPARAM lParam) {
    // The previous procedure arranges the children first; Destroyed and provider_ are checked
    // again afterwards.
    LRESULT result = CallPrevWndProc(msg, wParam, lParam);
    if (Destroyed() || !provider_) return result;
    mdiSkinData_->BackgroundDirty = true;
    // Only an MDI-style form has an active child to look up; removing WS_SYSMENU drops that
    // child's system caption buttons.
    if (TCustomForm* active = form_->FormStyle() == fsMDIForm ? form_->ActiveMDIChild() : nullptr) {
        HWND child = active->Handle();
        auto style = static_cast<DWORD>(GetWindowLongPtr(child, GWL_STYLE));
        if (style & WS_SYSMENU) SetWindowLongPtr(child, GWL_STYLE, static_cast<LONG_PTR>(style & ~WS_SYSMENU));
    }
    if (TsMDIForm* area = provider_->MDIForm()) area->RefreshFrame();
    RedrawWindow(Handle(), nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_INVALIDATE);
    provider_->SystemMenu().UpdateItems(false);
    return result;
}

// The thumb was let go at a position: the children move by its distance from the bar's own
// position, which stays where the client stands until the bars are set anew.
void TacMDIWnd::ScrollToThumb(UINT msg, WPARAM wParam, LPARAM lParam) {
    // After a before-scroll command the full position is in lParam; otherwise it is the signed
    // 16-bit high word of wParam.
    int position =
        fullThumbPosition_ ? static_cast<int>(lParam) : static_cast<short>(HIWORD(static_cast<DWORD>(wParam)));
    // SIF_ALL makes nMin, nMax, nPage and nPos all come back filled.
    SCROLLINFO info;
    info.fMask = SIF_ALL;
    if (!GetScrollInfo(Handle(), msg == WM_HSCROLL ? SB_HORZ : SB_VERT, &info)) return;
    // The last reachable position is nMax − page + 1, never below nMin. With 0..499 and a page of
    // 100, the last is 400, so 450 clamps to 400; from nPos 100, shift is −300 and the children
    // move 300 pixels.
    int last = std::max(info.nMin, info.nMax - static_cast<int>(std::max(info.nPage, 1u)) + 1);
    int shift = info.nPos - std::clamp(position, info.nMin, last);
    if (shift == 0) return;
    if (msg == WM_HSCROLL)
        ScrollWindow(Handle(), shift, 0, nullptr, nullptr);
    else
        ScrollWindow(Handle(), 0, shift, nullptr, nullptr);
}

LRESULT TacMDIWnd::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    // The adapter steps aside when the window is gone, the skin is off or the skin data was
    // cleared.
    if (Destroyed() || !SkinActive() || !mdiSkinData_) return TacBaseWnd::WndProc(msg, wParam, lParam);
    if (msg == SkinCommandMessage) return OnSkinCommand(wParam, lParam);
    bool skinned = mdiSkinData_->IsSkinned(false);
    switch (msg) {
        case WM_PAINT:
            // While painting is suspended, WM_PAINT is answered without passing it on.
            if (SkinPaintingSuspended()) return 0;
            break;
        case WM_ERASEBKGND: {
            // wParam carries the DC; without it, or without a skin, the erase goes to the base
            // handling.
            if (!wParam || !skinned) break;
            if (SkinPaintingSuspended()) return 1;
            // A maximized child covers the client, so only the splitters' ground is restored.
            if (ActiveChildMaximized()) {
                RepaintFormSplitters();
                return 1;
            }
            auto dc = reinterpret_cast<HDC>(wParam);
            // Saving and restoring the DC hands it back to the caller in the state it came in.
            int saved = SaveDC(dc);
            PaintMDIArea(dc, false);
            RestoreDC(dc, saved);
            return 1;
        }
        // Any move or resize makes the cached background stale before it happens.
        case WM_WINDOWPOSCHANGING: mdiSkinData_->BackgroundDirty = true; break;
        case WM_WINDOWPOSCHANGED: {
            // The base handles the change first; then the form's frame is invalidated to match the
            // client's new place.
            LRESULT result = TacBaseWnd::WndProc(msg, wParam, lParam);
            if (!Destroyed() && form_->HandleAllocated())
                RedrawWindow(form_->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
            return result;
        }
        // Style changes go straight to the previous procedure, bypassing the base handling.
        case WM_STYLECHANGED: return CallPrevWndProc(msg, wParam, lParam);
        case WM_NCPAINT:
            if (!skinned) break;
            // Zero is returned even when nothing is painted, so the system never draws this frame
            // while skinned.
            if (!ActiveChildMaximized() && !SkinPaintingSuspended()) {
                HDC dc = GetWindowDC(Handle());
                PaintMDIFrame(dc);
                ReleaseDC(Handle(), dc);
                UpdateScrollInfo(true);
            }
            return 0;
        case WM_HSCROLL:
        case WM_VSCROLL: {
            WORD code = LOWORD(static_cast<DWORD>(wParam));
            // Drags are swallowed, so the children stay put until the thumb is released at
            // SB_THUMBPOSITION.
            if (code == SB_THUMBTRACK) return 0;
            if (code == SB_THUMBPOSITION) {
                ScrollToThumb(msg, wParam, lParam);
                return 0;
            }
            break;
        }
        case WM_MDITILE:
        case WM_MDICASCADE: return AfterArrange(msg, wParam, lParam);
        case WM_MDISETMENU: {
            LRESULT result = CallPrevWndProc(msg, wParam, lParam);
            // A new menu may change the form's menu bar, so the frame is invalidated.
            if (!Destroyed() && provider_) provider_->InvalidateFrame();
            return result;
        }
        case WM_PRINT: {
            if (!wParam || !skinned) break;
            // Under a border form or a maximized child, the print request is answered with nothing
            // drawn.
            if (provider_->BorderForm() || ActiveChildMaximized()) return 0;
            auto dc = reinterpret_cast<HDC>(wParam);
            int saved = SaveDC(dc);
            PaintMDIArea(dc, true);
            PaintScrollBars(dc);
            RestoreDC(dc, saved);
            return 0;
        }
        default: break;
    }
    LRESULT result = TacBaseWnd::WndProc(msg, wParam, lParam);
    if (Destroyed()) return result;
    // Children came, went or moved: the client has set its bars for them.
    if (msg == WM_PARENTNOTIFY || msg == WM_MDICALCCHILDSCROLL) UpdateScrollInfo(true);
    // A refreshed MDI menu has the form's frame redrawn at once rather than on the next paint.
    if (msg == WM_MDIREFRESHMENU && provider_) provider_->RedrawFrameNow();
    return result;
}

}  // namespace parch
