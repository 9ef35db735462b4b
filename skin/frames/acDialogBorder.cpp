// The border window of a skinned dialog: with the skin manager's extended borders on, the
// dialog's frame, title and shadow are shown by a layered window behind it, as for forms; the
// dialog itself keeps only its client area and the frame below its caption.

#include <algorithm>

#include "platform/gdi/Blits.h"
#include "platform/gdi/Rects.h"
#include "platform/gdi/Regions.h"
#include "platform/win/Messages.h"
#include "platform/win/Painting.h"
#include "platform/win/WinMessages.h"
#include "platform/win/WindowLife.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowTree.h"
#include "skin/engine/acWindowHelpers.h"
#include "skin/engine/sBitmapUtils.h"
#include "skin/engine/sControlQueries.h"
#include "skin/engine/sPaintHelpers.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sSkinTables.h"
#include "skin/frames/acDialogFrame.h"

namespace parch {

bool TacDialogWnd::QualifiesForBorderWindow() const {
    TsSkinManager* manager = SkinManager();
    if (!manager || !manager->Active() || !manager->ExtendedBorders() || Destroyed()) return false;
    if (frameKind_ == dfkNone || (GetWindowLongPtr(Handle(), GWL_STYLE) & WS_CHILD)) return false;
    return IsValidSectionIndex(manager->Tables(), skinData_.SectionIndex);
}

void TacDialogWnd::SetExtBorders(bool on) {
    const bool wanted = on && QualifiesForBorderWindow();
    if (wanted == (borderWindow_ != nullptr)) return;
    skinData_.BackgroundDirty = true;
    rgnChanged_ = true;
    if (!wanted) {
        borderWindow_.reset();
        return;
    }
    borderWindow_ = std::make_unique<TacBorderForm>(*this, skinData_);
    if (IsWindowVisible(Handle())) {
        UpdateRgn(false);
        borderWindow_->UpdateBorderWindow(true, 255);
    }
}

// While the dialog is dragged translucent the border window shows the picture of the drag.
void TacDialogWnd::UpdateBorderWindowIfShown(bool repaint) {
    if (borderWindow_ && !blendMoving_ && !Destroyed() && IsWindowVisible(Handle()))
        borderWindow_->UpdateBorderWindow(repaint, 255);
}

RECT TacDialogWnd::GetShadowSize() const {
    return borderWindow_ ? borderWindow_->GetShadowSize() : RECT{0, 0, 0, 0};
}

void TacDialogWnd::CutWindowPicture() {
    TBitmap* image = skinData_.CacheBitmap.get();
    RECT window{};
    if (!borderWindow_ || !image || !GetWindowRect(Handle(), &window)) return;
    const int width = std::max<int>(1, window.right - window.left);
    const int height = std::max<int>(1, window.bottom - window.top);
    windowPicture_ = NewPf32Bitmap(width, height);
    BitBlt(windowPicture_->Canvas().Handle(), 0, 0, width, height, image->Canvas().Handle(),
           borderWindow_->GetLeftOffset(), borderWindow_->GetTopOffset(), SRCCOPY);
}

// ---- What the border window asks

HWND TacDialogWnd::BorderOwnerHandle() const {
    return Destroyed() ? nullptr : Handle();
}

RECT TacDialogWnd::BorderIconRect() const {
    const RECT shadow = GetShadowSize();
    RECT icon = IconRect();
    OffsetRect(&icon, shadow.left, shadow.top);
    return icon;
}

int TacDialogWnd::BorderButtonAt(POINT frame) {
    const RECT shadow = GetShadowSize();
    const POINT face{frame.x - shadow.left, frame.y - shadow.top};
    for (int code : {HTCLOSE, HTMAXBUTTON, HTMINBUTTON, HTHELP}) {
        const TacTitleButton* button = Button(code);
        if (!button || !PtInRect(&button->Rect, face)) continue;
        const bool enabled = code == HTCLOSE ? CloseEnabled() : code == HTMAXBUTTON ? MaxEnabled()
                                                                : code == HTMINBUTTON ? MinEnabled() : true;
        return enabled ? code : -1;
    }
    return 0;
}

void TacDialogWnd::BorderSetHotButton(int code) {
    if (!pressed_) SetHotButton(code < 0 ? 0 : code);
}

TacOwnerStates TacDialogWnd::BorderOwnerState() const {
    TacOwnerStates state = 0;
    if (inNcActivate_) state |= osInNcActivate;
    if (resizing_) state |= osResizing;
    if (blendMoving_) state |= osBlending;
    if (hideSnapshotShown_) state |= osHideSnapshot;
    return state;
}

RECT TacDialogWnd::BorderClientHole(int newWidth, int newHeight) const {
    if (Destroyed()) return RECT{0, 0, 0, 0};
    RECT client{}, window{};
    GetClientRect(Handle(), &client);
    GetWindowRect(Handle(), &window);
    if (newWidth > 0 && newHeight > 0) {
        client.right = std::max<LONG>(0, client.right + newWidth - (window.right - window.left));
        client.bottom = std::max<LONG>(0, client.bottom + newHeight - (window.bottom - window.top));
    }
    const int x = ClientOffsetX();
    const int y = ClientOffsetY();
    return RECT{x, y, x + client.right, y + client.bottom};
}

bool TacDialogWnd::BorderOwnerGoing() const {
    return Destroyed() || !IsWindow(Handle());
}

// Children whose backdrop is the dialog's face learn that it changed when the face depends on
// the dimension that changed.
void TacDialogWnd::TellChildrenOfSizeDependentBackground(const RECT& last, const RECT& client) {
    const bool width = client.right - client.left != last.right - last.left;
    const bool height = client.bottom - client.top != last.bottom - last.top;
    const int kind = skinData_.BackgroundKind;
    if (!((width && (kind & bkChangesWithWidth)) || (height && (kind & bkChangesWithHeight)))) return;
    TMessage changed{SkinCommandMessage, SkinCommandWParam(scParentBackgroundChanged, 1), 0, 0};
    BroadcastToChildWindows(Handle(), changed);
}

// A new size: the frame image, the dialog's region and the border window follow it.
LRESULT TacDialogWnd::OnSizeWithBorderWindow(WPARAM wParam, LPARAM lParam) {
    if (skinData_.PaintSuspended) return CallPrevWndProc(WM_SIZE, wParam, lParam);
    RECT client{};
    GetClientRect(Handle(), &client);
    const RECT last = lastClientRect_;
    lastClientRect_ = client;
    // Corner images of the old bottom-right corner would stay where a narrower or lower client
    // keeps its picture.
    TsSkinManager* manager = skinData_.GetSkinManager();
    if (manager && (IsRectEmpty(&last) || client.right < last.right || client.bottom < last.bottom))
        InvalidateRightCornerImages(Handle(), *manager, skinData_.SectionIndex, last, !skinData_.NeedsSkinPainting());
    skinData_.BackgroundDirty = true;
    rgnChanged_ = true;
    const LRESULT result = CallPrevWndProc(WM_SIZE, wParam, lParam);
    if (Destroyed() || !borderWindow_) return result;
    if (!IsWindowVisible(Handle())) return result;
    UpdateRgn(false);
    rgnChanged_ = false;
    // A frame image larger than the window before this change: the client is invalidated once
    // more at the end, after the border window has been placed.
    RECT window{};
    GetWindowRect(Handle(), &window);
    const TBitmap* cache = skinData_.CacheBitmap.get();
    const bool cacheLarger = cache != nullptr && skinData_.NeedsSkinPainting() &&
                             (cache->Width() > window.right - window.left || cache->Height() > window.bottom - window.top);
    resizing_ = true;
    borderWindow_->UpdateBorderWindow(true, 255);
    resizing_ = false;
    SendMessage(Handle(), WM_NCPAINT, 0, 0);
    TellChildrenOfSizeDependentBackground(last, client);
    RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_NOFRAME);
    if (HWND layer = borderWindow_ ? borderWindow_->LayerHandle() : nullptr)
        SetWindowPos(layer, Handle(), 0, 0, 0, 0,
                     SWP_NOSIZE | SWP_NOMOVE | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING);
    if (cacheLarger && !IsCompositionEnabled()) InvalidateRect(Handle(), nullptr, 0);
    return result;
}

}  // namespace parch
