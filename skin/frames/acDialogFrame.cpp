/*
 * Skins a system dialog window. TacDialogWnd renders the whole window into the skin data's cache
 * bitmap in PaintAll: the frame, title, caption, title buttons and client background. The
 * non-client paint, erase-background and background-request handlers then copy or hand out parts
 * of that cache. The window region is cut at corner holes collected from the skin's border masks,
 * unless the dialog answers the own-region query; with a border window, only the client and the
 * frame below the caption stay in the region. WndProc routes skin commands, size, activation,
 * paint and mouse messages, setting BackgroundDirty and rgnChanged_ so the next paint rebuilds the
 * cache and region. Destroyed() is checked after many calls into the previous procedure or the
 * provider, and handling stops there when it reports true.
 */
#include "skin/frames/acDialogFrame.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/SysUtils.h"
#include "framework/Forms.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/PensBrushes.h"
#include "platform/gdi/Regions.h"
#include "platform/win/DialogTemplates.h"
#include "platform/win/Dialogs.h"
#include "platform/win/Focus.h"
#include "platform/win/Input.h"
#include "platform/win/Messages.h"
#include "platform/win/Painting.h"
#include "platform/win/SysCommand.h"
#include "platform/win/SystemValues.h"
#include "platform/win/WinMessages.h"
#include "platform/win/WindowLife.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowTree.h"
#include "skin/engine/acWindowHelpers.h"
#include "skin/engine/sBitmapUtils.h"
#include "skin/engine/sConst.h"
#include "skin/engine/sControlQueries.h"
#include "skin/engine/sSectionPaint.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sSkinTables.h"
#include "skin/frames/acAdapterPaint.h"
#include "skin/frames/acDials.h"
#include "skin/frames/sSkinMenus.h"
#include "skin/frames/sSkinProvider.h"

namespace parch {
namespace {

// Private message: after the previous procedure handles it, the children are adapted again and the
// window and frame are redrawn at once.
constexpr UINT kDlgFrameAdaptAgain = 0x052E;
// Skin command codes, read from the high word of a SkinCommandMessage's wParam in OnSkinCommand.
constexpr int kDlgFrameCmdUpdating = 8;
constexpr int kDlgFrameCmdIsUpdating = 10;
constexpr int kDlgFrameCmdAnimationFrame = 18;
constexpr int kDlgFrameCmdHasTexture = 19;
constexpr int kDlgFrameCmdBackgroundColor = 21;
constexpr int kDlgFrameCmdAdaptChildren = 28;
constexpr int kDlgFrameCmdClientOffset = 61;

// The live style, read afresh on each call; savedStyle_ holds the style captured at construction
// or InitDialog.
DWORD DlgFrameStyle(HWND window) {
    return static_cast<DWORD>(GetWindowLongPtr(window, GWL_STYLE));
}

// Outer size of the window, frame and caption included.
SIZE DlgFrameWindowSize(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// Client rectangles start at 0,0, so right and bottom are the client width and height.
SIZE DlgFrameClientSize(HWND window) {
    RECT r{};
    GetClientRect(window, &r);
    return SIZE{r.right, r.bottom};
}

// Fill value that marks pixels PaintFace has not painted in a face piece; only its low 24 bits are
// compared.
constexpr std::uint32_t kDlgFrameKeyPixel = 0x00FF00FFu;

// Fills every pixel of a 32-bit bitmap with the key value, so what PaintFace leaves untouched can
// be told from what it painted.
void DlgFrameFillKey(TBitmap& image) {
    for (int y = 0; y < image.Height(); ++y) {
        auto* pixel = reinterpret_cast<std::uint32_t*>(image.ScanLine(y));
        std::fill(pixel, pixel + image.Width(), kDlgFrameKeyPixel);
    }
}

// The face is painted without alpha over the key colour: what it painted becomes opaque, and
// the key colour it left (the skin's transparent corners) shows the shadow beneath.
void DlgFrameLayFaceOnShadow(TBitmap& image, int x, int y, TBitmap& face) {
    // The face is placed with its top-left at x,y; rows and columns that would fall past the
    // image's bottom or right edge are skipped.
    for (int row = 0; row < face.Height() && y + row < image.Height(); ++row) {
        const auto* from = reinterpret_cast<const std::uint32_t*>(face.ScanLine(row));
        auto* to = reinterpret_cast<std::uint32_t*>(image.ScanLine(y + row)) + x;
        // Alpha is ignored in the comparison and painted pixels are forced to full alpha, so a
        // painted pixel whose colour equals the key is treated as unpainted.
        for (int col = 0; col < face.Width() && x + col < image.Width(); ++col)
            if ((from[col] & 0x00FFFFFFu) != kDlgFrameKeyPixel) to[col] = from[col] | 0xFF000000u;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Life

TacDialogWnd::TacDialogWnd(HWND handle, TsSkinManager* manager, const std::string& section, bool repaint)
    : TacScrollWnd(handle, manager, section.empty() ? std::string("DIALOG") : section, repaint) {
    // Sets up the skin data for the section passed to the base class, which is DIALOG when the
    // caller gave none.
    InitAdapterSkinData(skinData_, manager, Section(), "DIALOG");
    // Painting stays suspended until the first UpdateFrame or background erase clears it.
    skinData_.SetUpdating(true);
    systemMenu_ = std::make_unique<TacSystemMenu>(this);
    systemMenu_->UpdateItems();
    // The system menu is hooked for skinned drawing only when a default manager exists and skins
    // popup menus.
    if (TsSkinManager* menus = TsSkinManager::DefaultManager(); menus != nullptr && menus->SkinnedPopups())
        SkinableMenusOf(*menus).HookPopupMenu(systemMenu_.get(), true);
    // Styles are captured here and again in InitDialog, which also removes WS_SYSMENU from the
    // live style.
    savedStyle_ = DlgFrameStyle(handle);
    savedExStyle_ = static_cast<DWORD>(GetWindowLongPtr(handle, GWL_EXSTYLE));
    LoadTitleButtons();
}

// The shared alive flag is cleared first, so whoever holds a copy of alive_ sees the adapter gone.
// Then the move timer, border window, button timers and any press are dropped, and the brush made
// for WM_CTLCOLORDLG is deleted.
TacDialogWnd::~TacDialogWnd() {
    *alive_ = false;
    moveTimer_.reset();
    borderWindow_.reset();
    FreeButtonTimers();
    ReleasePress();
    if (dialogBrush_) DeleteObject(dialogBrush_);
}

// Does nothing if the adapter or window is already gone. The border window and press state are
// dropped before Detach; afterwards WS_SYSMENU is ORed back into the live style only when the
// saved style had it.
void TacDialogWnd::GiveBackOwnLook() {
    if (Destroyed() || !IsWindow(Handle())) return;
    FreeButtonTimers();
    ReleasePress();
    borderWindow_.reset();
    Detach();
    // Its system menu, its region and the system's frame.
    SetWindowLongPtr(Handle(), GWL_STYLE, static_cast<LONG_PTR>(DlgFrameStyle(Handle()) | (savedStyle_ & WS_SYSMENU)));
    // A region the dialog manages itself (regionKeptByWindow_) is left in place; otherwise the
    // skinned region is removed.
    if (!regionKeptByWindow_) SetWindowRgn(Handle(), nullptr, 0);
    // A hidden window is not redrawn; RDW_FRAME also repaints the non-client frame.
    if (IsWindowVisible(Handle()))
        RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

// Drops the border window and button timers and clears the press and capture flags without calling
// ReleasePress or releasing the mouse capture.
void TacDialogWnd::WindowGone() {
    borderWindow_.reset();
    FreeButtonTimers();
    pressed_ = false;
    capturing_ = false;
}

void TacDialogWnd::InitDialog() {
    savedStyle_ = DlgFrameStyle(Handle());
    savedExStyle_ = static_cast<DWORD>(GetWindowLongPtr(Handle(), GWL_EXSTYLE));
    // Frame kind from the style. A popup without both caption bits gets no frame; otherwise a
    // thick frame is sizeable, a modal frame is a dialog frame, and anything else falls back to
    // sizeable. Example: WS_POPUP|WS_CAPTION|DS_MODALFRAME gives dfkDialog; WS_POPUP alone gives
    // dfkNone.
    if ((savedStyle_ & WS_POPUP) && (savedStyle_ & WS_CAPTION) != WS_CAPTION)
        frameKind_ = dfkNone;
    else if (savedStyle_ & WS_THICKFRAME)
        frameKind_ = dfkSizeable;
    else if (savedStyle_ & DS_MODALFRAME)
        frameKind_ = dfkDialog;
    else
        frameKind_ = dfkSizeable;
    LoadTitleIcon();
    LoadTitleButtons();
    // The caption font is copied only when TacSystemFont yields one; otherwise titleFont_ keeps
    // its earlier value.
    TacSystemFont caption(1);
    if (TFont* font = caption.Font()) titleFont_.Assign(*font);
    // Only the live style loses WS_SYSMENU; savedStyle_ keeps it for HasSysMenu, the system menu
    // items and GiveBackOwnLook.
    SetWindowLongPtr(Handle(), GWL_STYLE, static_cast<LONG_PTR>(savedStyle_ & ~static_cast<DWORD>(WS_SYSMENU)));
    systemMenu_->UpdateItems();
    // Both flags force the next PaintAll and UpdateFrame to rebuild the cache and the region.
    skinData_.BackgroundDirty = true;
    rgnChanged_ = true;
    if (TsSkinManager* manager = SkinManager()) SetExtBorders(manager->ExtendedBorders());
}

void TacDialogWnd::LoadTitleIcon() {
    // Asks for the small icon first, then the big one; titleIcon_ stays null when neither is set.
    titleIcon_ = reinterpret_cast<HICON>(SendMessage(Handle(), WM_GETICON, ICON_SMALL, 0));
    if (!titleIcon_) titleIcon_ = reinterpret_cast<HICON>(SendMessage(Handle(), WM_GETICON, ICON_BIG, 0));
}

// After a skin load, the section indexes are re-read and the caption section looked up. The cached
// brush is deleted so the next WM_CTLCOLORDLG makes one in the new global colour.
void TacDialogWnd::LoadSkin() {
    skinData_.UpdateIndexes();
    captionSectionIndex_ = GetSectionIndex(SkinManager(), "CAPTION");
    if (dialogBrush_) {
        DeleteObject(dialogBrush_);
        dialogBrush_ = nullptr;
    }
    LoadTitleButtons();
    skinData_.BackgroundDirty = true;
    rgnChanged_ = true;
}

// ---------------------------------------------------------------------------------------------
// Metrics

int TacDialogWnd::FrameWidth() const {
    // With a border window its frame width (asked with true) is used; otherwise the window's own
    // frame width.
    return borderWindow_ ? borderWindow_->FrameWidth(true) : GetFrameWidth(Handle());
}

bool TacDialogWnd::Iconic() const {
    return IsIconic(Handle()) != 0;
}
bool TacDialogWnd::Maximized() const {
    return IsZoomed(Handle()) != 0;
}

// Zero when the window lacks either caption bit, unless it is minimized. When useExtended is set,
// a non-zero extended title height from the border window wins. Otherwise the system caption
// height is used, the small one for the two tool-window kinds.
int TacDialogWnd::CaptionHeight(bool useExtended) const {
    if ((DlgFrameStyle(Handle()) & WS_CAPTION) != WS_CAPTION && !Iconic()) return 0;
    if (useExtended && borderWindow_ && borderWindow_->ExtTitleHeight() != 0) return borderWindow_->ExtTitleHeight();
    const bool tool = frameKind_ == dfkToolWindow || frameKind_ == dfkSizeToolWin;
    return GetSystemMetrics(tool ? SM_CYSMCAPTION : SM_CYCAPTION);
}

// With a border window the dialog lies inside the larger frame image.
int TacDialogWnd::ClientOffsetX() const {
    // Half the width difference between window and client gives one side frame. Example: window
    // 410 wide, client 400 gives 5, plus the border window's left offset when there is one.
    const int inWindow = (DlgFrameWindowSize(Handle()).cx - DlgFrameClientSize(Handle()).cx) / 2;
    return inWindow + (borderWindow_ ? borderWindow_->GetLeftOffset() : 0);
}

int TacDialogWnd::ClientOffsetY() const {
    const SIZE window = DlgFrameWindowSize(Handle());
    const SIZE client = DlgFrameClientSize(Handle());
    // The height difference minus one frame width (the bottom frame, when there is a caption)
    // leaves caption plus top frame. Example: window 300 high, client 270, frame 4, caption
    // present: 300-270-4 = 26 rows above the client.
    const int inWindow = window.cy - client.cy - (CaptionHeight(false) != 0 ? GetFrameWidth(Handle()) : 0);
    return inWindow + (borderWindow_ ? borderWindow_->GetTopOffset() : 0);
}

// ---------------------------------------------------------------------------------------------
// Painting into the cache

void TacDialogWnd::PaintAll() {
    // The picture being dragged stays as it was taken.
    if (blendMoving_) return;
    // With a border window the cache covers the whole frame image. The extended frame delta on
    // both sides and the shadow margins widen it (except when minimized); the delta, extra title
    // height and shadows heighten it. Example: window 400x300, delta 6, extra title 10, shadows 8
    // all round gives 428x332.
    SIZE size = DlgFrameWindowSize(Handle());
    const RECT shadow = GetShadowSize();
    if (borderWindow_) {
        const int delta = borderWindow_->ExtFrameDelta();
        if (!Iconic()) size.cx += 2 * delta + shadow.left + shadow.right;
        size.cy += delta + borderWindow_->ExtraTitleHeight() + shadow.top + shadow.bottom;
    }
    // At least 1x1, so a zero-size window still gets a bitmap.
    const int width = std::max<int>(1, size.cx);
    const int height = std::max<int>(1, size.cy);
    auto& cache = skinData_.CacheBitmap;
    // A size change reallocates the cache and forces a repaint; at the same size the existing
    // picture is reused.
    if (!cache || cache->Width() != width || cache->Height() != height) {
        cache = NewPf32Bitmap(width, height);
        skinData_.BackgroundDirty = true;
    }
    TsSkinManager* manager = SkinManager();
    // Nothing is painted while the background is clean, without a manager, or with an invalid
    // section; in those cases BackgroundDirty stays set, so the next caller tries again.
    if (!skinData_.BackgroundDirty || !manager || !IsValidSectionIndex(manager->Tables(), skinData_.SectionIndex))
        return;
    // A repaint may change the corners, so the region is marked for rebuilding.
    rgnChanged_ = true;
    // The face is the cache less the shadow margins.
    RECT face{shadow.left, shadow.top, width - shadow.right, height - shadow.bottom};
    if (!borderWindow_) {
        PaintFace(*cache, face);
    } else if (ExtendedDrawMode()) {
        PaintExtendedFace(*cache, face);
    } else {
        // The face is painted in its own coordinates over the shadow beneath it; the skin's
        // transparent corners leave the shadow showing.
        borderWindow_->PaintShadow(*cache, frameActive_);
        auto piece = NewPf32Bitmap(std::max<int>(1, face.right - face.left), std::max<int>(1, face.bottom - face.top));
        // Pre-filling with the key lets DlgFrameLayFaceOnShadow copy only what PaintFace painted.
        DlgFrameFillKey(*piece);
        PaintFace(*piece, RECT{0, 0, piece->Width(), piece->Height()});
        DlgFrameLayFaceOnShadow(*cache, face.left, face.top, *piece);
    }
    // Cleared only after a full paint.
    skinData_.BackgroundDirty = false;
}

void TacDialogWnd::PaintFace(TBitmap& image, RECT face) {
    // A minimized dialog paints only its title bar plus one row.
    if (Iconic()) face.bottom = std::min<LONG>(face.bottom, face.top + TitleHeight() + 1);
    PaintControlFace(skinData_, EmptyBackdrop, frameActive_ ? 1 : 0, face, POINT{0, 0}, image, false);
    PaintTitle(image);
}

void TacDialogWnd::PaintTitle(TBitmap& image) {
    TsSkinManager* manager = SkinManager();
    const int width = image.Width();
    const int height = image.Height();
    // The caption is drawn first, so the clean title copied below includes it but not the buttons;
    // button repaints can then restore the title beneath a button.
    PaintCaption(image);
    const int mask = skinData_.BordersMaskIndex;
    // A frame of one picture for every state keeps a clean title under the buttons.
    if (IsSingleFrameMask(mask, manager) || !IsValidMaskIndex(manager->Tables(), mask)) {
        // At least one row and no more than the image holds; each row copies width*4 bytes of
        // 32-bit pixels.
        const int rows = std::max(1, std::min(height, TitleHeight()));
        titleBackground_ = NewPf32Bitmap(width, rows);
        for (int y = 0; y < rows; ++y)
            std::memcpy(titleBackground_->ScanLine(y), image.ScanLine(y), static_cast<size_t>(width) * 4);
    } else {
        // With a mask that has several state frames, no clean title is kept.
        titleBackground_.reset();
    }
    // Buttons go last, over the caption, and only when CaptionHeight is non-zero.
    if (CaptionHeight() != 0) PaintTitleButtons(image);
}

bool TacDialogWnd::ExtendedDrawMode() const {
    return borderWindow_ && borderWindow_->ExtendedDrawMode();
}

// Zero without a manager or outside extended draw mode.
int TacDialogWnd::ExtendedTitleShift() const {
    const TsSkinManager* manager = SkinManager();
    return manager && ExtendedDrawMode() ? manager->Tables().SkinData.CenterOffset : 0;
}

void TacDialogWnd::PaintExtendedFace(TBitmap& image, RECT face) {
    // State index 1 for an active frame, 0 for an inactive one, used for both backgrounds below.
    const int state = frameActive_ ? 1 : 0;
    if (borderWindow_->HasExtendedBorderPicture(frameActive_)) {
        // The section's background, under the picture that is laid over the whole image.
        PaintSectionBackground(skinData_.SectionIndex, skinData_.SkinSection(), EmptyBackdrop, state, face, POINT{0, 0},
                               image, SkinManager());
        borderWindow_->PaintExtendedBorder(image, frameActive_, borderWindow_->ExtendedBorderWidths());
    } else {
        // A plain shadow stretched over the whole image would hide the face: it lies around the
        // section's background, which is the face.
        borderWindow_->PaintShadow(image, frameActive_);
        PaintSectionBackground(skinData_.SectionIndex, skinData_.SkinSection(), EmptyBackdrop, state, face, POINT{0, 0},
                               image, SkinManager());
    }
    // The title's content is laid out in the face's own coordinates, as the frame's is.
    auto piece = NewPf32Bitmap(std::max<int>(1, face.right - face.left), std::max<int>(1, face.bottom - face.top));
    // Copies w 32-bit pixels per row for h rows between bitmaps at the given offsets; it does no
    // clipping of its own, so callers pass sizes that fit both.
    auto copyRows = [](TBitmap& to, int toX, int toY, TBitmap& from, int fromX, int fromY, int w, int h) {
        for (int row = 0; row < h; ++row)
            std::memcpy(reinterpret_cast<std::uint32_t*>(to.ScanLine(toY + row)) + toX,
                        reinterpret_cast<const std::uint32_t*>(from.ScanLine(fromY + row)) + fromX,
                        static_cast<size_t>(w) * 4);
    };
    // The copy is limited to what both the piece and the image hold; when the face starts at or
    // past the image's edge, the title is not drawn.
    const int w = std::min<int>(piece->Width(), image.Width() - face.left);
    const int h = std::min<int>(piece->Height(), image.Height() - face.top);
    if (w <= 0 || h <= 0) return;
    // The face area is copied into the piece so PaintTitle draws over the background already laid;
    // the result is copied back to the face's position.
    copyRows(*piece, 0, 0, image, face.left, face.top, w, h);
    PaintTitle(*piece);
    copyRows(image, face.left, face.top, *piece, 0, 0, w, h);
}

// ---------------------------------------------------------------------------------------------
// Region

void TacDialogWnd::UpdateCornerRects() {
    // Holes are rebuilt from scratch: at the top and bottom edges from the borders mask, then at
    // the top from the title section's mask when that section is valid.
    cornerRects_.clear();
    TsSkinManager* manager = SkinManager();
    if (!manager) return;
    const TsSkinTables& tables = manager->Tables();
    const SIZE size = DlgFrameWindowSize(Handle());
    const int mask = skinData_.BordersMaskIndex;
    if (IsValidMaskIndex(tables, mask)) {
        const TsMaskData& borders = tables.Masks[static_cast<size_t>(mask)];
        CollectCornerHoles(cornerRects_, size.cx, borders, 0, false);
        // Bottom holes are placed at the window height minus the mask's bottom width.
        CollectCornerHoles(cornerRects_, size.cx, borders, size.cy - borders.BottomWidth, true);
    }
    if (IsValidSectionIndex(tables, titleSectionIndex_)) {
        const int titleMask = manager->GetMaskIndex(titleSectionIndex_, titleSection_, "BORDERSMASK");
        if (IsValidMaskIndex(tables, titleMask))
            CollectCornerHoles(cornerRects_, size.cx, tables.Masks[static_cast<size_t>(titleMask)], 0, false);
    }
}

// A window-sized rectangle at x,y with each corner hole, shifted by the same offset, subtracted.
// The returned region belongs to the caller; UpdateRgn hands it to SetWindowRgn.
HRGN TacDialogWnd::CreateSkinRgn(int x, int y) const {
    const SIZE size = DlgFrameWindowSize(Handle());
    HRGN region = CreateRectRgn(x, y, x + size.cx, y + size.cy);
    for (const RECT& corner : cornerRects_) {
        HRGN hole = CreateRectRgn(corner.left + x, corner.top + y, corner.right + x, corner.bottom + y);
        CombineRgn(region, region, hole, RGN_DIFF);
        DeleteObject(hole);
    }
    return region;
}

void TacDialogWnd::UpdateRgn(bool redraw) {
    // A frameless dialog keeps its region unless it is minimized.
    if (!Iconic() && frameKind_ == dfkNone) return;
    // A dialog that answers the own-region query with the expected value manages its region
    // itself; this is remembered so GiveBackOwnLook leaves that region alone.
    if (SendMessage(Handle(), kOwnRegionQuery, kOwnRegionAnswer, 0) == static_cast<LRESULT>(kOwnRegionAnswer)) {
        regionKeptByWindow_ = true;
        return;
    }
    // UpdateFrame skips region work while this is set and clears it at its end.
    regionUpdating_ = true;
    if (borderWindow_) {
        // The border window shows the frame and title: the dialog keeps its client area and
        // the frame below its caption.
        const SIZE size = DlgFrameWindowSize(Handle());
        const int frame = GetFrameWidth(Handle());
        // Example: window 400x300, frame 4, caption 22 gives a region from (4,26) to (396,296).
        SetWindowRgn(Handle(), CreateRectRgn(frame, CaptionHeight(false) + frame, size.cx - frame, size.cy - frame),
                     redraw ? 1 : 0);
        return;
    }
    SetWindowRgn(Handle(), CreateSkinRgn(0, 0), redraw ? 1 : 0);
}

// ---------------------------------------------------------------------------------------------
// Non-client area and background

void TacDialogWnd::UpdateFrame() {
    // Children are adapted before any painting; the adapter may be gone after that call, hence the
    // check.
    if (Provider) Provider->AdaptChildren(Handle());
    if (Destroyed()) return;
    // The region is rebuilt only when marked changed, not already being updated, and when the
    // dialog has a frame kind or a thick-frame style.
    if (!regionUpdating_ && rgnChanged_ && (frameKind_ != dfkNone || (savedStyle_ & WS_THICKFRAME))) {
        UpdateCornerRects();
        rgnChanged_ = false;
        UpdateRgn(true);
    }
    // The window DC covers the non-client area; its state is saved and restored around PaintFrame.
    HDC dc = GetWindowDC(Handle());
    if (dc) {
        const int saved = SaveDC(dc);
        PaintFrame(dc);
        RestoreDC(dc, saved);
        ReleaseDC(Handle(), dc);
    }
    // The first non-client paint ends the painting suspension set in the constructor.
    skinData_.SetUpdating(false);
    regionUpdating_ = false;
}

void TacDialogWnd::PaintFrame(HDC dc) {
    // With a border window that window shows the frame, so nothing is drawn here.
    if (borderWindow_) return;
    if (skinData_.BackgroundDirty || !skinData_.CacheBitmap) PaintAll();
    TBitmap* cache = skinData_.CacheBitmap.get();
    if (!cache || cache->Empty()) return;
    const SIZE size = DlgFrameWindowSize(Handle());
    const int side = FrameWidth();
    const int bottom = FrameWidth();
    const int y0 = TitleHeight() + (Iconic() ? 1 : 0);
    HDC source = cache->Canvas().Handle();
    // Four strips are copied from the cache: the title across the top, then the left, bottom and
    // right frame strips from y0 down. The right strip is read from the cache's right edge.
    BitBlt(dc, 0, 0, size.cx, TitleHeight(), source, 0, 0, SRCCOPY);
    BitBlt(dc, 0, y0, side, size.cy, source, 0, y0, SRCCOPY);
    BitBlt(dc, side, size.cy - bottom, size.cx - side, bottom, source, side, size.cy - side, SRCCOPY);
    BitBlt(dc, size.cx - side, y0, side, size.cy, source, cache->Width() - side, y0, SRCCOPY);
}

LRESULT TacDialogWnd::PaintBackground(HDC given) {
    // On the first erase only, the children are adapted.
    if (!initialized_) {
        initialized_ = true;
        if (Provider) Provider->AdaptChildren(Handle());
        if (Destroyed()) return 1;
    }
    // Uses the given DC or takes the window's own, releasing only a DC it took. Each return path
    // gives 1, which tells Windows the background was erased.
    HDC dc = given ? given : GetDC(Handle());
    if (!dc) return 1;
    const int saved = SaveDC(dc);
    skinData_.SetUpdating(false);
    // Children paint themselves; group boxes are drawn through.
    for (HWND child = GetWindow(Handle(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        // Every visible child is clipped out so it paints itself. The exceptions are statics
        // carrying the style bit tested below and children whose low three style bits are all set;
        // the background is painted beneath those.
        if (!IsWindowVisible(child)) continue;
        const DWORD style = DlgFrameStyle(child);
        if ((style & 0x10000) && LowerCase(GetWindowClassName(child)) == "static") continue;
        if ((style & 7) == 7) continue;
        RECT r{};
        GetWindowRect(child, &r);
        POINT topLeft{r.left, r.top};
        ScreenToClient(Handle(), &topLeft);
        ExcludeClipRect(dc, topLeft.x, topLeft.y, topLeft.x + (r.right - r.left), topLeft.y + (r.bottom - r.top));
    }
    PaintClient(dc);
    RestoreDC(dc, saved);
    if (!given) ReleaseDC(Handle(), dc);
    return 1;
}

void TacDialogWnd::PaintClient(HDC dc) {
    if (skinData_.BackgroundDirty || !skinData_.CacheBitmap) PaintAll();
    if (TBitmap* cache = skinData_.CacheBitmap.get()) {
        const SIZE size = DlgFrameWindowSize(Handle());
        // The client DC's origin is the client's top-left, so the cache is read from the client
        // offset onward.
        BitBlt(dc, 0, 0, size.cx, size.cy, cache->Canvas().Handle(), ClientOffsetX(), ClientOffsetY(), SRCCOPY);
    }
    RefreshChildWindows(Handle());
}

// The body is painted with its background (WM_ERASEBKGND): painted anew with the children, it
// takes the look they now lie on (an inactive dialog's), where it kept the old one around them.
void TacDialogWnd::RepaintAll() {
    // Invalidated first without erase, then redrawn with erase, frame and all children, then the
    // border window's picture is refreshed.
    skinData_.BackgroundDirty = true;
    InvalidateRect(Handle(), nullptr, 0);
    RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
    UpdateBorderWindowIfShown(true);
}

// ---------------------------------------------------------------------------------------------
// Messages

LRESULT TacDialogWnd::BaseProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Scroll-window handling runs first. Then a caption move flushes pending painting, and
    // maximize or restore resets the hot button, pointing hotCode_ at the max button first when
    // the dialog has one.
    const LRESULT result = TacScrollWnd::WndProc(msg, wParam, lParam);
    if (Destroyed()) return result;
    if (msg == WM_SYSCOMMAND) {
        // The low four bits of a system command's wParam are masked off before comparing commands.
        const UINT command = static_cast<UINT>(wParam & 0xFFF0);
        if (wParam == (SC_MOVE | HTCAPTION)) {
            UpdateWindow(Handle());
        } else if (command == SC_MAXIMIZE || command == SC_RESTORE) {
            if (HasMaxButton()) hotCode_ = HTMAXBUTTON;
            SetHotButton(0);
        }
    }
    return result;
}

LRESULT TacDialogWnd::OnSkinCommand(WPARAM wParam, LPARAM lParam) {
    // The command code is the high word of wParam; the low word carries an argument, as for the
    // updating command.
    const int command = HIWORD(static_cast<DWORD>(wParam));
    switch (command) {
        case kCmdSkinLoaded:
            // Only a load by this dialog's own manager is acted on; it is reloaded, then the
            // command is passed on to the child windows.
            if (reinterpret_cast<TsSkinManager*>(lParam) == SkinManager()) {
                LoadSkin();
                SetExtBorders(SkinManager()->ExtendedBorders());
                SendToChildWindows(Handle(), TMessage{SkinCommandMessage, wParam, lParam, 0});
            }
            return 0;
        case kCmdRefresh:
            skinData_.UpdateIndexes();
            if (SkinManager()) SetExtBorders(SkinManager()->ExtendedBorders());
            skinData_.Invalidate();
            RepaintAll();
            return 0;
        case kDlgFrameCmdUpdating:
            skinData_.SetUpdating(LOWORD(static_cast<DWORD>(wParam)) == 1);
            // The updating state comes from the low word (1 turns it on); when CheckUpdating
            // reports true the background is marked dirty, then the command goes on to base
            // handling.
            if (skinData_.CheckUpdating()) skinData_.BackgroundDirty = true;
            return BaseProc(SkinCommandMessage, wParam, lParam);
        // Answers 1 while painting is suspended.
        case kDlgFrameCmdIsUpdating: return skinData_.PaintSuspended ? 1 : 0;
        case kDlgFrameCmdHasTexture: {
            const TsGeneralData* section = skinData_.Section();
            // A non-zero image or gradient percentage counts as a texture.
            return section && section->ImagePercent + section->GradientPercent > 0 ? 1 : 0;
        }
        case kDlgFrameCmdBackgroundColor: return static_cast<LRESULT>(skinData_.GetBackgroundColor(0, Handle()));
        case kDlgFrameCmdAdaptChildren:
            if (Provider) Provider->AdaptChildren(Handle());
            return Destroyed() ? 0 : BaseProc(SkinCommandMessage, wParam, lParam);
        case scGetBackground: {
            // A null request is answered with 0.
            if (!lParam) return 0;
            auto& request = *reinterpret_cast<TsBackgroundRequest*>(lParam);
            // A request that wants the backdrop painted into its DC gets it painted there.
            if (request.PaintIt != 0) {
                if (skinData_.BackgroundDirty || !skinData_.CacheBitmap) PaintAll();
                // The requested position is moved from client coordinates to cache coordinates
                // before it is filled.
                request.X += ClientOffsetX();
                request.Y += ClientOffsetY();
                skinData_.FillBackgroundRequest(request, 0, Handle());
                return 1;
            }
            // What lies behind a child is the painted face itself: the face is painted in the
            // active state, so the section's normal colour would differ from it.
            if (skinData_.BackgroundDirty || !skinData_.CacheBitmap) PaintAll();
            // If PaintAll could not paint (no manager or invalid section), the request is filled
            // from the skin data instead of the cache.
            if (!skinData_.CacheBitmap || skinData_.BackgroundDirty) {
                skinData_.FillBackgroundRequest(request, 0, Handle());
                return 1;
            }
            // The request is answered with the cache bitmap itself, Kind set to 2, and the
            // client's offset in it.
            request.Kind = 2;
            request.Bmp = skinData_.CacheBitmap.get();
            request.X = ClientOffsetX();
            request.Y = ClientOffsetY();
            return 1;
        }
        case kDlgFrameCmdAnimationFrame:
            UpdateBorderWindowIfShown(false);
            return BaseProc(SkinCommandMessage, wParam, lParam);
        // X goes in the low word and Y in the high word; each is cut to 16 bits.
        case kDlgFrameCmdClientOffset: return static_cast<LRESULT>(MAKELONG(ClientOffsetX(), ClientOffsetY()));
        default: return BaseProc(SkinCommandMessage, wParam, lParam);
    }
}

LRESULT TacDialogWnd::OnSize(WPARAM wParam, LPARAM lParam) {
    // Marked before the previous procedure resizes, so any paint during it rebuilds the cache and
    // region.
    skinData_.BackgroundDirty = true;
    rgnChanged_ = true;
    const LRESULT result = CallPrevWndProc(WM_SIZE, wParam, lParam);
    // RDW_UPDATENOW repaints at once, frame included.
    if (!Destroyed()) RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
    return result;
}

LRESULT TacDialogWnd::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    // On destroy a held press is released before normal handling.
    if (msg == WM_DESTROY) {
        ReleasePress();
        return BaseProc(msg, wParam, lParam);
    }
    // WM_NCDESTROY, and every message while the skin is inactive, skip all skinned handling.
    if (msg == WM_NCDESTROY || !SkinActive()) return TacScrollWnd::WndProc(msg, wParam, lParam);
    const bool visible = IsWindowVisible(Handle()) != 0;
    switch (msg) {
        case SkinCommandMessage:
            // The is-skinned query is answered directly.
            if (HIWORD(static_cast<DWORD>(wParam)) == kCmdIsSkinned) return 1;
            return OnSkinCommand(wParam, lParam);
        case WM_SIZE: return borderWindow_ ? OnSizeWithBorderWindow(wParam, lParam) : OnSize(wParam, lParam);
        case WM_SETFOCUS: {
            const LRESULT result = CallPrevWndProc(msg, wParam, lParam);
            // After focus lands, the active window is redrawn in full, frame included.
            if (HWND active = GetActiveWindow())
                RedrawWindow(active, nullptr, nullptr,
                             RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
            return result;
        }
        case WM_ENABLE:
        case WM_SETTEXT: {
            if (!visible) {
                // Drawn afresh when it shows, however it is shown (activated or not).
                skinData_.BackgroundDirty = true;
                return BaseProc(msg, wParam, lParam);
            }
            // For a visible dialog, the previous procedure applies the new text or enabled state
            // first; the frame is then redrawn through the border window, or through WM_NCPAINT
            // when there is none.
            const LRESULT result = CallPrevWndProc(msg, wParam, lParam);
            if (Destroyed()) return result;
            skinData_.BackgroundDirty = true;
            if (borderWindow_)
                borderWindow_->UpdateBorderWindow(false, 255);
            else
                SendMessage(Handle(), WM_NCPAINT, 0, 0);
            return result;
        }
        case WM_PAINT:
            // The update region is validated with an empty paint, so the dialog's own painting
            // does not draw over the skinned background.
            if (SkipOwnPaint) {
                PAINTSTRUCT ps;
                BeginPaint(Handle(), &ps);
                EndPaint(Handle(), &ps);
                return 0;
            }
            return CallPrevWndProc(msg, wParam, lParam);
        case WM_ERASEBKGND: return PaintBackground(reinterpret_cast<HDC>(wParam));
        case WM_DRAWITEM:
            if (lParam) {
                auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
                // Owner-drawn statics get a transparent text background over the skin.
                if (item->CtlType == ODT_STATIC) SetBkMode(item->hDC, TRANSPARENT);
            }
            return BaseProc(msg, wParam, lParam);
        case WM_WINDOWPOSCHANGED:
            // A hide goes to the animation code; other position changes refresh the border window.
            if (lParam && (reinterpret_cast<WINDOWPOS*>(lParam)->flags & SWP_HIDEWINDOW)) {
                const LRESULT result = OnHidingPosChanged(wParam, lParam);
                // A hidden dialog's border window lets its layer go.
                if (!Destroyed() && borderWindow_) borderWindow_->UpdateBorderWindow(false, 255);
                return result;
            }
            {
                const LRESULT result = CallPrevWndProc(msg, wParam, lParam);
                UpdateBorderWindowIfShown(false);
                return result;
            }
        case WM_SHOWWINDOW: return OnShowWindow(wParam, lParam);
        case WM_COMMAND:
            // Only IDCANCEL and IDYES with a zero high word go to OnCloseCommand; other commands
            // pass on.
            if (wParam == static_cast<WPARAM>(IDCANCEL) || wParam == static_cast<WPARAM>(IDYES))
                return OnCloseCommand(wParam, lParam);
            return BaseProc(msg, wParam, lParam);
        case WM_NCHITTEST: return OnNcHitTest(wParam, lParam);
        case WM_NCPAINT:
            // A hidden dialog gets the default non-client handling; a visible one is drawn from
            // the cache and 1 is returned without calling the previous procedure.
            if (!visible) return BaseProc(msg, wParam, lParam);
            UpdateFrame();
            UpdateBorderWindowIfShown(false);
            return 1;
        case WM_NCACTIVATE: {
            if (!visible) return BaseProc(msg, wParam, lParam);
            // Redraw is off while the previous procedure handles activation, and inNcActivate_
            // marks that span. After it, the active state is taken from wParam's low word, redraw
            // is turned back on and everything is repainted.
            SendMessage(Handle(), WM_SETREDRAW, 0, 0);
            inNcActivate_ = true;
            const LRESULT result = CallPrevWndProc(msg, wParam, lParam);
            inNcActivate_ = false;
            if (Destroyed()) return result;
            frameActive_ = LOWORD(static_cast<DWORD>(wParam)) != 0;
            SendMessage(Handle(), WM_SETREDRAW, 1, 0);
            RepaintAll();
            return result;
        }
        // Returns 0 without asking the dialog.
        case WM_GETDLGCODE: return 0;
        case WM_NCLBUTTONDOWN: return OnNcLButtonDown(wParam, lParam);
        case WM_NCLBUTTONUP:
        case WM_LBUTTONUP: return OnButtonUp(msg, wParam, lParam);
        case WM_MOUSEMOVE:
            if (pressed_ && capturing_) {
                // The pressed button shows pressed only while the mouse is over it.
                POINT p{static_cast<short>(LOWORD(static_cast<DWORD>(lParam))),
                        static_cast<short>(HIWORD(static_cast<DWORD>(lParam)))};
                ClientToScreen(Handle(), &p);
                RECT w{};
                GetWindowRect(Handle(), &w);
                if (TacTitleButton* button = MutableButton(hotCode_)) {
                    // The point is made relative to the window's top-left, the same frame the
                    // button rectangles are tested in. The state is 2 while over the button and 0
                    // otherwise, and the button is repainted only when that changes.
                    const int x = p.x - w.left, y = p.y - w.top;
                    const bool over = x >= button->Rect.left && x < button->Rect.right && y >= button->Rect.top &&
                                      y < button->Rect.bottom;
                    const int state = over ? 2 : 0;
                    if (button->State != state) {
                        button->State = state;
                        RepaintTitleButton(hotCode_);
                    }
                }
                return 0;
            }
            // Outside a press, mouse movement over an enabled dialog clears the manager's active
            // control.
            if (IsWindowEnabled(Handle()) && SkinManager()) SkinManager()->SetActiveControl(nullptr);
            return BaseProc(msg, wParam, lParam);
        case WM_NCLBUTTONDBLCLK: return OnNcLButtonDblClk(wParam, lParam);
        case WM_NCRBUTTONDOWN:
            // A right press on the caption or system icon is swallowed; the skinned system menu
            // opens on release, at the screen position in lParam.
            if (wParam == HTCAPTION || wParam == HTSYSMENU) return 0;
            return CallPrevWndProc(msg, wParam, lParam);
        case WM_NCRBUTTONUP:
            if (wParam == HTCAPTION || wParam == HTSYSMENU) {
                SetHotButton(0);
                ShowSystemMenu(static_cast<short>(LOWORD(static_cast<DWORD>(lParam))),
                               static_cast<short>(HIWORD(static_cast<DWORD>(lParam))));
            }
            return 0;
        case WM_MOUSELEAVE:
        case WM_NCMOUSELEAVE:
            // The hot button is kept while a press is held.
            if (!pressed_) SetHotButton(0);
            return BaseProc(msg, wParam, lParam);
        case WM_CAPTURECHANGED:
        case WM_CANCELMODE:
            // Capture moving to another window, or a cancel mode, ends a press; only cancel mode
            // releases the capture, and only when this window holds it.
            if (capturing_ && (msg == WM_CANCELMODE || reinterpret_cast<HWND>(lParam) != Handle())) {
                // The press ends without acting: the mouse went elsewhere.
                capturing_ = false;
                if (msg == WM_CANCELMODE && GetCapture() == Handle()) ReleaseCapture();
                pressed_ = false;
                SetHotButton(0);
            }
            return BaseProc(msg, wParam, lParam);
        case WM_CTLCOLORDLG: {
            // The brush is made once in the skin's global colour and reused until LoadSkin or the
            // destructor deletes it.
            if (!dialogBrush_) dialogBrush_ = CreateSolidBrush(ColorToRGB(SkinManager()->GetGlobalColor()));
            return reinterpret_cast<LRESULT>(dialogBrush_);
        }
        case WM_USER + 1: {
            // Normal handling first, then the children are adapted again.
            const LRESULT result = BaseProc(msg, wParam, lParam);
            if (!Destroyed() && Provider) Provider->AdaptChildren(Handle());
            return result;
        }
        case kDlgFrameAdaptAgain: {
            // The previous procedure runs first; then the children are adapted and the window and
            // frame are redrawn at once, without erase.
            const LRESULT result = CallPrevWndProc(msg, wParam, lParam);
            if (Destroyed()) return result;
            if (Provider) Provider->AdaptChildren(Handle());
            RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_FRAME);
            return result;
        }
        default: return BaseProc(msg, wParam, lParam);
    }
}

}  // namespace parch
