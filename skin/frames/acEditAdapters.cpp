/*
 * Subclasses an edit-like or tree-view window so the skin paints its frame and standard scroll
 * bars while the window paints its own client area. Construction records the owner control's own
 * colours. SetSkinColors pushes the skin's colours onto the control, or into color_ and edgeColor_
 * when there is no control. RestoreOwnColors gives back only the values the adapter itself
 * applied. Focus, mouse, size and enable changes mark the background dirty and send WM_NCPAINT,
 * and PaintFrame rebuilds the cache before copying the frame strips. WM_PRINT paints the frame and
 * then the client into the given DC.
 */
#include "skin/frames/acEditAdapters.h"

#include <utility>

#include "base/Classes.h"
#include "framework/Controls.h"
#include "framework/Messages.h"
#include "framework/TreeView.h"
#include "framework/graphics/Bitmap.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/PensBrushes.h"
#include "platform/gdi/Drawing.h"
#include "platform/gdi/SystemColors.h"
#include "platform/win/Focus.h"
#include "platform/win/Input.h"
#include "platform/win/WindowTree.h"
#include "platform/win/Messages.h"
#include "platform/win/WindowLife.h"
#include "platform/win/Painting.h"
#include "platform/win/TreeViewClass.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "skin/engine/acPropertyAccess.h"
#include "skin/engine/sConst.h"
#include "skin/engine/sPaintHelpers.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sSkinnedForms.h"
#include "skin/frames/acAdapterPaint.h"

namespace parch {
namespace {

constexpr UINT kEditPrintClientFlags = 0x24;  // PRF_CLIENT | PRF_OWNED
constexpr const char* kFocusColorProperty = "FocusColor";
constexpr UINT kEditFrameRedraw = 0x585;      // invalidate, erase, all children, update now, frame
// The framework's notice that a control's font changed.
constexpr UINT kEditFontChanged = 0xB00E;

// True when the extended style puts the vertical scroll bar on the left; the scroll commands then
// freeze redraw around the request.
bool EditHasLeftScrollBar(HWND window) {
    return (static_cast<DWORD>(GetWindowLongPtr(window, GWL_EXSTYLE)) & WS_EX_LEFTSCROLLBAR) != 0;
}

// A null control counts as not going, so callers test for null on their own; the grid file's check
// treats null the other way.
bool EditControlGoing(const TWinControl* control) {
    return control && (control->ComponentState() & csDestroying) != 0;
}

// The skin data of a skinned control, asked from the control itself; nullptr for any other.
TsCommonData* SkinnedControlData(TWinControl* control) {
    // A control without a window handle is treated as unskinned and gets no skin data.
    if (!control || !control->HandleAllocated()) return nullptr;
    auto* data = reinterpret_cast<TsCommonData*>(
        control->Perform(SkinCommandMessage, SkinCommandWParam(scGetCommonData), 0));
    // The reply counts only when its HostControl points back at this same control; data that
    // belongs to some other control is ignored.
    return data != nullptr && data->HostControl == control ? data : nullptr;
}

// A DC given to paint into whose clip leaves nothing to paint (a print DC always paints).
bool EditNothingToPaint(WPARAM given, HDC printTarget) {
    const auto dc = reinterpret_cast<HDC>(given);
    // A null DC means the paint gets its DC from BeginPaint, so there is no clip box to test; the
    // print target is never skipped.
    if (!dc || dc == printTarget) return false;
    RECT clip{};
    // NULLREGION means the clip is empty, and the caller returns 0 without painting or erasing
    // anything.
    return GetClipBox(dc, &clip) == NULLREGION;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TacEditWnd

TacEditWnd::TacEditWnd(HWND handle, TsSkinManager* manager, const std::string& section, bool repaint,
                       TWinControl* ownerControl)
    // The control is asked before the adapter stands in its chain.
    : TacEditWnd(handle, manager, section, repaint, ownerControl, SkinnedControlData(ownerControl)) {}

// The base gets false for repaint, so only this constructor repaints, after the own colours are
// saved; an empty section becomes "EDIT" for the base.
TacEditWnd::TacEditWnd(HWND handle, TsSkinManager* manager, const std::string& section, bool repaint,
                       TWinControl* ownerControl, TsCommonData* controlData)
    : TacBaseWnd(handle, manager, section.empty() ? std::string("EDIT") : section, false, ownerControl),
      controlData_(controlData),
      ownerWatch_(std::make_unique<TacControlWatch>(OwnerControl())) {
    InitAdapterSkinData(skinData_, manager, section, "EDIT");
    // Saved before any skin colour is written, so the saved values are the control's own.
    SaveOwnColors();
    // A hidden window is not refreshed now; it gets its frame on its first WM_NCPAINT.
    if (repaint && IsWindowVisible(handle)) RefreshWindowFrame(handle, true);
}

TacEditWnd::~TacEditWnd() {
    // A descendant's destructor that already called LeaveWindow makes this call do nothing,
    // through left_.
    LeaveWindow();
}

void TacEditWnd::LeaveWindow() {
    // The guard makes leaving happen once, whichever destructor runs first.
    if (left_) return;
    left_ = true;
    WindowGone();
    Detach();
    // The window's own frame and the control's own colours come back, wherever the adapter was
    // taken out of the chain.
    if (IsWindow(Handle())) RestoreOwnColors();
}

// OwnerControl is tried first; once it returns null, the watch's control is used.
TWinControl* TacEditWnd::ColorOwner() const {
    if (TWinControl* owner = OwnerControl()) return owner;
    return ownerWatch_ ? ownerWatch_->Control() : nullptr;
}

// Only the top edge is measured, and the result is used as the width on every side. For example, a
// window top at screen y 100 and a client origin at y 102 give 2. A negative difference is clamped
// to 0.
int TacEditWnd::FrameWidth() const {
    RECT window{};
    GetWindowRect(Handle(), &window);
    POINT client{0, 0};
    ClientToScreen(Handle(), &client);
    return std::max(0, static_cast<int>(client.y - window.top));
}

// Without a control nothing is saved, and the defaults clWindow and clWindowText stay.
void TacEditWnd::SaveOwnColors() {
    TWinControl* owner = OwnerControl();
    if (!owner) return;
    savedColor_ = owner->Color();
    savedFontColor_ = owner->Font().Color();
    // savedFocusColor_ stays empty for controls without FocusColor, which keeps RestoreOwnColors
    // from writing that property.
    if (HasPublishedProperty(*owner, kFocusColorProperty))
        savedFocusColor_ = static_cast<TColor>(GetOrdPropertyByName(*owner, kFocusColorProperty));
}

void TacEditWnd::RestoreOwnColors() {
    // SWP_FRAMECHANGED makes the window recalculate and repaint its own non-client area without
    // moving or resizing.
    if (IsWindowVisible(Handle()))
        SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                     SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
    TWinControl* owner = ColorOwner();
    // For a control being destroyed nothing is written back, and the applied values are not reset
    // either.
    if (!owner || EditControlGoing(owner)) return;
    // Only what the adapter put there goes back: a colour the control chose since stays.
    if (appliedColor_ && owner->Color() == *appliedColor_ && owner->Color() != savedColor_)
        owner->SetColor(savedColor_);
    // For example, if the skin set the font colour to X and the program later set it to Y, Y
    // differs from the applied X and is kept.
    if (appliedFontColor_ && owner->Font().Color() == *appliedFontColor_ && owner->Font().Color() != savedFontColor_)
        owner->Font().SetColor(savedFontColor_);
    if (appliedFocusColor_ && savedFocusColor_ && HasPublishedProperty(*owner, kFocusColorProperty) &&
        GetOrdPropertyByName(*owner, kFocusColorProperty) == static_cast<int>(*appliedFocusColor_))
        SetOrdPropertyByName(*owner, kFocusColorProperty, static_cast<int>(*savedFocusColor_));
    // The applied values are cleared, so a second restore writes nothing.
    appliedColor_.reset();
    appliedFontColor_.reset();
    appliedFocusColor_.reset();
}

void TacEditWnd::SetSkinColors() {
    // Setting the control's colour can send messages that lead back here; the flag stops that
    // re-entry.
    if (inSetSkinColors_) return;
    inSetSkinColors_ = true;
    // Painting stays suspended while the colours change. A frame paint asked for meanwhile is
    // recorded in framePaintOwed_ by OnNcPaint.
    skinData_.SetUpdating(true);
    // Set first, so that paint handlers that check colorsApplied_ during the change do not call
    // this method again.
    colorsApplied_ = true;
    if (skinData_.IsSkinned(true)) {
        if (TWinControl* owner = OwnerControl()) {
            // FrameState 1 selects background index 1, the hot look, for both the background and
            // the font colour.
            const bool hot = FrameState() > 0;
            if (!CustomColor()) {
                const TColor colour = skinData_.GetBackgroundColor(hot ? 1 : 0, Handle());
                // The property is written only when it differs. appliedColor_ is recorded even
                // when the colours are equal, so a later restore treats the value as the
                // adapter's.
                if (owner->Color() != colour) owner->SetColor(colour);
                appliedColor_ = colour;
                // A control that colours itself otherwise while focused shows the skin's colour then too.
                if (HasPublishedProperty(*owner, kFocusColorProperty)) {
                    SetOrdPropertyByName(*owner, kFocusColorProperty, static_cast<int>(colour));
                    appliedFocusColor_ = colour;
                }
            }
            if (!CustomFont()) {
                const TColor font = SectionFontColor(skinData_, hot);
                if (owner->Font().Color() != font) owner->Font().SetColor(font);
                appliedFontColor_ = font;
            }
        } else {
            // A window without a control keeps its colours in the adapter: clWindow in dialog
            // mode, otherwise the section colour. edgeColor_ takes the skin's border colour.
            if (!CustomColor()) color_ = DialogMode ? clWindow : SectionColor(skinData_, false);
            edgeColor_ = static_cast<TColor>(skinData_.GetSkinManager()->SkinData().BorderColor);
        }
        // A dirty background makes the next frame paint rebuild the cache in the new colours.
        skinData_.BackgroundDirty = true;
    } else {
        edgeColor_ = static_cast<TColor>(0);
    }
    skinData_.SetUpdating(false);
    inSetSkinColors_ = false;
    // std::exchange clears the owed flag, and the one owed frame paint is sent, but only to a
    // visible window.
    if (std::exchange(framePaintOwed_, false) && IsWindowVisible(Handle())) SendMessage(Handle(), WM_NCPAINT, 0, 0);
}

bool TacEditWnd::CustomColor() const {
    // controlData_ is consulted only while an owner control exists; otherwise the adapter's own
    // skin data answers.
    return controlData_ && OwnerControl() ? controlData_->CustomColor() : skinData_.CustomColor();
}

bool TacEditWnd::CustomFont() const {
    return controlData_ && OwnerControl() ? controlData_->CustomFont() : skinData_.CustomFont();
}

int TacEditWnd::FrameState() const {
    const TsGeneralData* section = skinData_.Section();
    // A section with fewer than two states has no hot look, so the state stays 0.
    if (!section || section->StateCount < 2) return 0;
    return (skinData_.HasFocus || skinData_.MouseInside) ? 1 : 0;
}

void TacEditWnd::PaintFrame(HDC dc) {
    if (skinData_.BackgroundDirty) {
        // The cache takes the skin colours, so they are applied first if they never were.
        if (!colorsApplied_) SetSkinColors();
        UpdateWndCache(skinData_, Handle(), DialogMode, FrameState(), OwnerControl());
        FillMaskCornersFromBackdrop(skinData_, 0, Handle(), DialogMode);
    }
    // Without a cache bitmap nothing is painted.
    if (!skinData_.CacheBitmap) return;
    // SaveDC and RestoreDC keep any changes made by the scroll bar painting out of the caller's
    // DC.
    const int saved = SaveDC(dc);
    TBitmap& cache = *skinData_.CacheBitmap;
    // Only strips as wide as the frame are copied from the cache, so the client area is left
    // untouched.
    CopyFrameStrips(dc, 0, 0, cache.Width(), cache.Height(), cache.Canvas().Handle(), 0, 0, FrameWidth());
    PaintScrollBars(dc);
    RestoreDC(dc, saved);
}

LRESULT TacEditWnd::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    return EditWndProc(msg, wParam, lParam);
}

LRESULT TacEditWnd::EditWndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    // The skin going is answered though the manager is already off: the control's own look comes
    // back while the adapter still stands in its chain.
    if (msg == SkinCommandMessage && !Destroyed() && HIWORD(static_cast<DWORD>(wParam)) == kCmdSkinRemoved)
        return OnSkinCommand(wParam, lParam);
    // Every other message bypasses the skin handling once the adapter is destroyed, the skin is
    // off, or the section is unskinned.
    if (Destroyed() || !SkinActive() || !skinData_.IsSkinned(true)) return TacBaseWnd::WndProc(msg, wParam, lParam);
    // The DC a picture of the window is printed into: painted even while skin painting is suspended.
    if (msg == SkinCommandMessage && HIWORD(static_cast<DWORD>(wParam)) == scPrinting)
        skinData_.PrintTarget = reinterpret_cast<HDC>(lParam);
    switch (msg) {
        case SkinCommandMessage: return OnSkinCommand(wParam, lParam);
        case WM_SETFOCUS:
        case WM_KILLFOCUS: {
            // The base handles the focus change first. If that destroyed the adapter, its state is
            // not touched again.
            const LRESULT result = TacBaseWnd::WndProc(msg, wParam, lParam);
            if (Destroyed()) return result;
            skinData_.HasFocus = msg == WM_SETFOCUS;
            skinData_.BackgroundDirty = true;
            if (IsWindowVisible(Handle())) SendMessage(Handle(), WM_NCPAINT, 0, 0);
            return result;
        }
        case WM_PAINT:
            // An empty clip skips the paint entirely.
            if (IsWindowVisible(Handle()) && EditNothingToPaint(wParam, skinData_.PrintTarget)) return 0;
            // While painting is suspended and nothing is being printed, the update region is
            // validated, so WM_PAINT does not keep coming back.
            if (IsWindowVisible(Handle()) && SkinPaintingSuspended() && skinData_.PrintTarget == nullptr)
                return ValidateWithoutPainting();
            if (IsWindowVisible(Handle()) && !skinData_.PaintSuspended) {
                // The colours are applied lazily, on the first real paint.
                if (!colorsApplied_) SetSkinColors();
            }
            return TacBaseWnd::WndProc(msg, wParam, lParam);
        case WM_ERASEBKGND:
            if (IsWindowVisible(Handle()) && EditNothingToPaint(wParam, skinData_.PrintTarget)) return 0;
            if (IsWindowVisible(Handle()) && !colorsApplied_) SetSkinColors();
            // Returning 1 reports the background as erased without drawing it.
            if (SkinPaintingSuspended() && reinterpret_cast<HDC>(wParam) != skinData_.PrintTarget) return 1;
            return TacBaseWnd::WndProc(msg, wParam, lParam);
        case WM_NCPAINT: return OnNcPaint(wParam, lParam);
        case WM_PRINT: return OnPrint(wParam, lParam);
        case kEditFontChanged:
            // The frame and the text are painted anew in the new font.
            if (!skinData_.CheckUpdating())
                RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
            return TacBaseWnd::WndProc(msg, wParam, lParam);
        case WM_MOUSEMOVE:
            // A disabled window never turns hot. TrackMouseEvent is asked for once per entry, and
            // MouseInside stays true until WM_MOUSELEAVE.
            if (!skinData_.MouseInside && IsWindowEnabled(Handle())) {
                // The frame turns hot under the mouse until the mouse leaves.
                skinData_.MouseInside = true;
                TRACKMOUSEEVENT track{};
                track.cbSize = sizeof(track);
                track.dwFlags = TME_LEAVE;
                track.hwndTrack = Handle();
                TrackMouseEvent(&track);
                // Only a section that has a hot state repaints its frame on entry.
                if (FrameState() > 0) {
                    skinData_.BackgroundDirty = true;
                    SendMessage(Handle(), WM_NCPAINT, 0, 0);
                }
            }
            return TacBaseWnd::WndProc(msg, wParam, lParam);
        case WM_MOUSELEAVE:
            if (skinData_.MouseInside) {
                skinData_.MouseInside = false;
                skinData_.BackgroundDirty = true;
                if (IsWindowVisible(Handle())) SendMessage(Handle(), WM_NCPAINT, 0, 0);
            }
            return TacBaseWnd::WndProc(msg, wParam, lParam);
        case WM_ENABLE:
        case CM_ENABLEDCHANGED:
            // A control enabled or disabled shows in a frame painted anew (the base paints it).
            skinData_.BackgroundDirty = true;
            return TacBaseWnd::WndProc(msg, wParam, lParam);
        case WM_SIZE: {
            // A new size shows in a frame painted anew.
            skinData_.BackgroundDirty = true;
            const LRESULT result = TacBaseWnd::WndProc(msg, wParam, lParam);
            if (!Destroyed() && IsWindowVisible(Handle())) SendMessage(Handle(), WM_NCPAINT, 0, 0);
            return result;
        }
        default: return TacBaseWnd::WndProc(msg, wParam, lParam);
    }
}

LRESULT TacEditWnd::OnSkinCommand(WPARAM wParam, LPARAM lParam) {
    const int command = HIWORD(static_cast<DWORD>(wParam));
    // lParam names the sending manager. Commands from another manager are passed on without
    // restoring or refreshing.
    const bool ownManager = reinterpret_cast<TsSkinManager*>(lParam) == SkinManager();
    switch (command) {
        case kCmdSkinRemoved:
            if (ownManager) RestoreOwnColors();
            return TacBaseWnd::WndProc(SkinCommandMessage, wParam, lParam);
        case scResumePainting:
            // The client was not painted while the update ran: it is erased as well as redrawn.
            if (skinData_.PaintSuspended) {
                skinData_.SetUpdating(false);
                // SetUpdating(false) is followed by a re-check, so suspension stays if an
                // enclosing update is still running; the redraw happens only when suspension
                // really lifted.
                skinData_.SetUpdating(skinData_.CheckUpdating());
                if (!skinData_.PaintSuspended) RedrawWindow(Handle(), nullptr, nullptr, kEditFrameRedraw);
            }
            return TacBaseWnd::WndProc(SkinCommandMessage, wParam, lParam);
        case kCmdRefresh: {
            // The base refreshes first. The adapter then re-reads its indexes, reapplies the
            // colours and redraws, unless the refresh destroyed it.
            const LRESULT result = TacBaseWnd::WndProc(SkinCommandMessage, wParam, lParam);
            if (ownManager && !Destroyed()) {
                skinData_.UpdateIndexes();
                SetSkinColors();
                if (IsWindowVisible(Handle())) RedrawWindow(Handle(), nullptr, nullptr, kEditFrameRedraw);
            }
            return result;
        }
        // Answering 1 tells the sender the window is skinned.
        case kCmdIsSkinned: return 1;
        case scRebuildCache:
            skinData_.BackgroundDirty = true;
            // The cache is rebuilt at once rather than on the next paint.
            UpdateWndCache(skinData_, Handle(), DialogMode, FrameState(), OwnerControl());
            FillMaskCornersFromBackdrop(skinData_, 0, Handle(), DialogMode);
            return 0;
        case scGetSection:
            // A null lParam is tolerated and nothing is written.
            if (lParam) reinterpret_cast<TacSectionInfo*>(lParam)->Index = skinData_.SectionIndex;
            return 0;
        case scGetBackground: {
            // The previous window procedure fills the request first; the adapter fills it only if
            // Kind is still 0.
            const LRESULT result = CallPrevWndProc(SkinCommandMessage, wParam, lParam);
            auto* request = reinterpret_cast<TsBackgroundRequest*>(lParam);
            if (request && request->Kind == 0) {
                if (CustomColor()) {
                    // A custom colour is answered as Kind 1 with color_ converted to RGB.
                    request->Kind = 1;
                    request->Color = static_cast<std::uint32_t>(ColorToRGB(color_));
                } else {
                    skinData_.FillBackgroundRequest(*request, 0, Handle());
                }
            }
            return result;
        }
        case kCmdBeforeScroll:
            // A right-to-left window would draw its text mirrored half-way through the request.
            if (EditHasLeftScrollBar(Handle())) {
                // WM_SETREDRAW 0 freezes drawing until kCmdAfterScroll, and the base never sees
                // this command.
                SendMessage(Handle(), WM_SETREDRAW, 0, 0);
                return 0;
            }
            return TacBaseWnd::WndProc(SkinCommandMessage, wParam, lParam);
        case kCmdAfterScroll:
            if (EditHasLeftScrollBar(Handle())) {
                SendMessage(Handle(), WM_SETREDRAW, 1, 0);
                // Redraw is turned back on and the whole client is invalidated with erase, since
                // nothing was drawn while it was off.
                InvalidateRect(Handle(), nullptr, 1);
                return 0;
            }
            return TacBaseWnd::WndProc(SkinCommandMessage, wParam, lParam);
        default: return TacBaseWnd::WndProc(SkinCommandMessage, wParam, lParam);
    }
}

LRESULT TacEditWnd::ValidateWithoutPainting() {
    PAINTSTRUCT ps;
    // The BeginPaint and EndPaint pair validates the update region without drawing.
    BeginPaint(Handle(), &ps);
    EndPaint(Handle(), &ps);
    return 0;
}

LRESULT TacEditWnd::OnNcPaint(WPARAM, LPARAM) {
    // The frame is ours entirely: the window's own never shows under it.
    if (!IsWindowVisible(Handle()) || sending_ || SkinPaintingSuspended()) return 0;
    if (skinData_.PaintSuspended) {
        // Only a paint asked for during SetSkinColors is owed, and SetSkinColors sends it at its
        // end; any other paint while suspended is dropped.
        if (inSetSkinColors_) framePaintOwed_ = true;
        return 0;
    }
    // The window DC covers the whole window, frame included.
    HDC dc = GetWindowDC(Handle());
    if (!dc) return 0;
    PaintFrame(dc);
    ReleaseDC(Handle(), dc);
    return 0;
}

LRESULT TacEditWnd::OnPrint(WPARAM wParam, LPARAM lParam) {
    const LRESULT passed = TacBaseWnd::WndProc(WM_PRINT, wParam, lParam);
    // When the base returns 2, or the adapter was destroyed, the DC is left as the base left it.
    if (passed == 2 || Destroyed()) return passed;
    HDC dc = reinterpret_cast<HDC>(wParam);
    if (!dc) return passed;
    // Suspension is lifted so the print always paints, and the dirty flag rebuilds the cache for
    // the current state.
    skinData_.SetUpdating(false);
    skinData_.BackgroundDirty = true;
    PaintFrame(dc);
    // The client area draws itself inside the frame, into the given DC only: the list classes
    // answer WM_PAINT on the screen whatever DC it carries, over a list view's header there.
    const int edge = FrameWidth();
    RECT client{};
    GetClientRect(Handle(), &client);
    const int saved = SaveDC(dc);
    POINT origin{};
    // For example, a frame width of 2 moves the client origin to (2, 2) in the window DC, and the
    // clip is limited to the client size.
    OffsetWindowOrgEx(dc, -edge, -edge, &origin);
    IntersectClipRect(dc, 0, 0, client.right, client.bottom);
    // Both messages go to the window itself, so they pass through this adapter's own handling.
    SendMessage(Handle(), WM_ERASEBKGND, wParam, 0);
    SendMessage(Handle(), WM_PRINTCLIENT, wParam, kEditPrintClientFlags);
    // Restoring the DC undoes the offset and the clip.
    RestoreDC(dc, saved);
    return passed;
}

// ---------------------------------------------------------------------------------------------
// TacTreeViewWnd

TacTreeViewWnd::TacTreeViewWnd(HWND handle, TsSkinManager* manager, const std::string& section, bool repaint,
                               TWinControl* ownerControl)
    : TacTreeViewWnd(handle, manager, section, repaint, ownerControl, SkinnedControlData(ownerControl)) {}

// The base is built with repaint false. ResetColors makes the next paint apply the colours. With
// repaint on a visible window, the colours are applied now, the frame is recalculated and the
// client is invalidated in the new background.
TacTreeViewWnd::TacTreeViewWnd(HWND handle, TsSkinManager* manager, const std::string& section, bool repaint,
                               TWinControl* ownerControl, TsCommonData* controlData)
    : TacEditWnd(handle, manager, section, false, ownerControl, controlData) {
    ResetColors();
    if (repaint && IsWindowVisible(handle)) {
        SetSkinColors();
        RefreshWindowFrame(handle, true);
        InvalidateRect(handle, nullptr, 1);
    }
}

// Dialog mode is a one-way switch. It changes the colour to clWindow and repaints only a skinned,
// visible window.
void TacEditWnd::EnterDialogMode() {
    if (DialogMode) return;
    DialogMode = true;
    if (!skinData_.IsSkinned(true) || !IsWindowVisible(Handle())) return;
    SetSkinColors();
    InvalidateRect(Handle(), nullptr, 1);
}

TacTreeViewWnd::~TacTreeViewWnd() {
    // Run here while the tree's RestoreOwnColors override still stands, so the tree background is
    // reset too; the base destructor's call then does nothing.
    LeaveWindow();
}

TColor TacTreeViewWnd::SkinBackground() const {
    // Dialog mode or an unskinned section give clWindow; otherwise the section colour is used, hot
    // when FrameState is above 0.
    if (DialogMode || !skinData_.IsSkinned(true)) return clWindow;
    return SectionColor(skinData_, FrameState() > 0);
}

void TacTreeViewWnd::SetSkinColors() {
    TacEditWnd::SetSkinColors();
    if (!skinData_.IsSkinned(true)) return;
    const TColor colour = SkinBackground();
    if (TWinControl* owner = OwnerControl()) {
        if (!CustomFont()) {
            const TColor font = SectionFontColor(skinData_, FrameState() > 0);
            if (owner->Font().Color() != font) owner->Font().SetColor(font);
        }
        // A control with a custom colour keeps its tree background. A window without a control
        // always gets the skin colour.
        if (CustomColor()) return;
    }
    // TVM_SETBKCOLOR takes RGB, so system colour constants are converted through ColorToRGB first.
    SendMessage(Handle(), TVM_SETBKCOLOR, 0, static_cast<LPARAM>(ColorToRGB(colour)));
}

void TacTreeViewWnd::RestoreOwnColors() {
    TacEditWnd::RestoreOwnColors();
    // -1: the tree goes back to the system's window colour.
    if (IsWindow(Handle())) SendMessage(Handle(), TVM_SETBKCOLOR, 0, static_cast<LPARAM>(-1));
}

bool TacTreeViewWnd::ControlDrawsItsBackground() const {
    // The dynamic_cast fails for owners that are not trees, which gives false.
    const auto* tree = dynamic_cast<const TCustomTreeView*>(OwnerControl());
    return tree && tree->OnAdvancedCustomDraw;
}

LRESULT TacTreeViewWnd::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    // A program that draws the tree's background itself, at the control's drawing stages, keeps
    // the window's own erase: the skin's fill would only be painted over, or show through where
    // the program means to leave its own picture.
    if (msg == WM_ERASEBKGND && !Destroyed() && ControlDrawsItsBackground())
        return CallPrevWndProc(msg, wParam, lParam);
    // The skin erase runs only while skinned and not updating; otherwise the message goes through
    // EditWndProc.
    if (msg == WM_ERASEBKGND && !Destroyed() && SkinActive() && skinData_.IsSkinned(true) &&
        !skinData_.CheckUpdating()) {
        // A wParam of 0 means the adapter borrows the window DC and releases it after the fill.
        HDC dc = wParam ? reinterpret_cast<HDC>(wParam) : GetDC(Handle());
        RECT client{};
        GetClientRect(Handle(), &client);
        // A brush is created for each erase and deleted after the fill.
        const HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(SkinBackground())));
        FillRect(dc, &client, brush);
        DeleteObject(brush);
        if (!wParam) ReleaseDC(Handle(), dc);
        return 0;
    }
    const LRESULT result = EditWndProc(msg, wParam, lParam);
    // A capture the tree still holds after the left button goes up is released.
    if (msg == WM_LBUTTONUP && GetCapture() == Handle()) ReleaseCapture();
    return result;
}

}  // namespace parch
