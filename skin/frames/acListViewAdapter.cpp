/*
 * Makes a Windows list view follow the skin: its background and text colours come from the skin
 * section (or the system window colours in dialog mode), the list's own colours come back when
 * skinning ends, and in details view its column header is painted from skin sections. The header
 * is hooked by a window subclass whose procedure (HeaderSubclass, then HeaderProc) paints through
 * PaintHeader, keeps the lit and pressed column, and unhooks itself when the header is destroyed.
 * PaintHeader describes every visible column (HeaderFaces), folds that into a key and redraws its
 * cached bitmap only when the key changed. WndProc sets the skin colours again at each paint,
 * turns thumb tracking into list scrolling and watches for a header being created.
 */
#include "skin/frames/acListViewAdapter.h"

#include <algorithm>
#include <vector>

#include "base/Classes.h"
#include "framework/ImgList.h"
#include "framework/ListView.h"
#include "framework/graphics/Bitmap.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Fonts.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/Rects.h"
#include "platform/gdi/SystemColors.h"
#include "platform/win/Focus.h"
#include "platform/win/HeaderClass.h"
#include "platform/win/Input.h"
#include "platform/win/ListViewClass.h"
#include "platform/win/Messages.h"
#include "platform/win/Painting.h"
#include "platform/win/WindowClasses.h"
#include "platform/win/WindowLife.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowProcs.h"
#include "platform/win/WindowTree.h"
#include "skin/engine/sConst.h"
#include "skin/engine/sMaskPaint.h"
#include "skin/engine/sSectionPaint.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sSkinTables.h"
#include "skin/engine/sSkinText.h"
#include "skin/engine/sVclUtils.h"

namespace parch {
namespace {

// Names this adapter's subclass on the header; attaching and removing must pass the same procedure
// and id, or the removal finds nothing.
constexpr UINT_PTR kListHeaderSubclassId = 0x4C56;
constexpr UINT kListArrange = 0x1016;
constexpr UINT kListHeaderTextFlags = 0x8064;  // vcenter, single line, expand tabs, end ellipsis
constexpr int kListViewKind = 10;

// Commands after which the skin may paint a header otherwise than before.
bool ChangesSkinLook(int command) {
    // WndProc asks this before passing a skin command on, and throws away the cached header bitmap
    // on true so the next header paint draws it afresh.
    switch (command) {
        case scSkinLoaded:
        case scSkinRemoved:
        case scRefreshFromSkin:
        case scRepaintNamedSection:
        case scTakeSection:
        case scBackgroundChanged:
        case scParentBackgroundChanged:
        case scRebuildCache:
        case scDropCaches: return true;
        default: return false;
    }
}

}  // namespace

TacListViewWnd::TacListViewWnd(HWND handle, TsSkinManager* manager, const std::string& section, bool repaint,
                               TWinControl* ownerControl)
    : TacEditWnd(handle, manager, section, false, ownerControl) {
    skinData_.ControlKind = kListViewKind;
    // The list's own colours are read before any skin colour is set, so RestoreOwnColors can give
    // them back later.
    SaveOwnColors();
    // Only the first header child is looked for here; a list that gets its header later has it
    // hooked through WM_PARENTNOTIFY in WndProc.
    if (HWND header = FindWindowEx(handle, nullptr, "SysHeader32", nullptr)) AttachHeader(header);
    // A hidden list is not recoloured now; ReapplySkinColors sets the colours at its first
    // WM_PAINT.
    if (repaint && IsWindowVisible(handle)) {
        SetSkinColors();
        RefreshWindowFrame(handle, true);
        RedrawWindow(handle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    }
}

TacListViewWnd::~TacListViewWnd() {
    // The header's subclass holds this adapter as its reference data, so it is removed here, and
    // the header no longer calls into the adapter once it is gone.
    LeaveWindow();
    DetachHeader();
}

int TacListViewWnd::GetViewStyle() const {
    // Icon view gives 0, small icon 1, details 3, and any other view 2; the rest of this file
    // tests 3 for the header and for row scrolling, and 2 for scrolling by item width.
    switch (SendMessage(Handle(), LVM_GETVIEW, 0, 0)) {
        case LV_VIEW_ICON: return 0;
        case LV_VIEW_DETAILS: return 3;
        case LV_VIEW_SMALLICON: return 1;
        default: return 2;
    }
}

void TacListViewWnd::AttachHeader(HWND header) {
    // Only one header is hooked at a time, and none once RestoreOwnColors has set headerLocked_.
    if (header_ || headerLocked_) return;
    // header_ is set only when the hook succeeds, so a failed hook leaves the adapter without a
    // header and every header path returns early.
    if (SetWindowSubclass(header, &TacListViewWnd::HeaderSubclass, kListHeaderSubclassId,
                          reinterpret_cast<DWORD_PTR>(this)))
        header_ = header;
}

void TacListViewWnd::WindowGone() {
    TacEditWnd::WindowGone();
    // The header is unhooked after the base has handled the window's end, so the header does not
    // keep pointing at this adapter.
    DetachHeader();
}

void TacListViewWnd::DetachHeader() {
    // Leaves the header's chain wherever it stands, so later subclassers keep working.
    if (header_) RemoveWindowSubclass(header_, &TacListViewWnd::HeaderSubclass, kListHeaderSubclassId);
    header_ = nullptr;
    // The cached bitmap, its key and the column states all describe the old header, so they go
    // with it.
    DropHeaderImage();
    pressedColumn_ = hoverColumn_ = -1;
}

void TacListViewWnd::ForgetHoverColumn() {
    // Repaints only when a column was lit, so repeated leave messages cost no paint.
    if (hoverColumn_ < 0) return;
    hoverColumn_ = -1;
    if (header_) InvalidateRect(header_, nullptr, 0);
}

void TacListViewWnd::SaveOwnColors() {
    TacEditWnd::SaveOwnColors();
    // Without a window there is nothing to read, and the colours saved before stay.
    if (!Handle()) return;
    savedBk_ = static_cast<COLORREF>(SendMessage(Handle(), LVM_GETBKCOLOR, 0, 0));
    savedText_ = static_cast<COLORREF>(SendMessage(Handle(), LVM_GETTEXTCOLOR, 0, 0));
}

void TacListViewWnd::RestoreOwnColors() {
    // The colours are sent back only while the list window still exists.
    if (IsWindow(Handle())) {
        SendMessage(Handle(), LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(savedText_));
        SendMessage(Handle(), LVM_SETBKCOLOR, 0, static_cast<LPARAM>(savedBk_));
        SendMessage(Handle(), LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(savedBk_));
    }
    // The header is unhooked and locked so that it paints itself again; AttachHeader refuses any
    // header after this.
    if (header_) {
        DetachHeader();
        headerLocked_ = true;
    }
    TacEditWnd::RestoreOwnColors();
}

void TacListViewWnd::SetSkinColors() {
    TacEditWnd::SetSkinColors();
    COLORREF background = GetSysColor(COLOR_WINDOW), text = GetSysColor(COLOR_WINDOWTEXT);
    // In dialog mode the list takes the system window colours; otherwise the skin section's colour
    // and font colour, and with no section the list colours stay untouched.
    if (!DialogMode) {
        const TsGeneralData* section = skinData_.Section();
        if (!section) return;
        background = section->Color;
        text = section->FontColor;
    }
    SendMessage(Handle(), LVM_SETBKCOLOR, 0, static_cast<LPARAM>(background));
    // The item text background gets the same colour as the list background, so item text shows no
    // box of another colour.
    SendMessage(Handle(), LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(background));
    SendMessage(Handle(), LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(text));
}

void TacListViewWnd::DropHeaderImage() {
    // Either emptied field makes the next PaintHeader draw the header again.
    headerImage_.reset();
    headerKey_.clear();
}

TacListViewWnd::AppliedColors TacListViewWnd::ColorsNow() const {
    // A snapshot of every colour SetSkinColors may touch: the list's background, text background
    // and text colours, the owner's colour and font colour when there is an owner, and the
    // adapter's own colour and edge colour.
    AppliedColors now;
    now.list = {static_cast<COLORREF>(SendMessage(Handle(), LVM_GETBKCOLOR, 0, 0)),
                static_cast<COLORREF>(SendMessage(Handle(), LVM_GETTEXTBKCOLOR, 0, 0)),
                static_cast<COLORREF>(SendMessage(Handle(), LVM_GETTEXTCOLOR, 0, 0))};
    if (TWinControl* owner = OwnerControl()) now.owner = {owner->Color(), owner->Font().Color()};
    now.own = {Color(), EdgeColor()};
    return now;
}

void TacListViewWnd::ReapplySkinColors() {
    // The colours are set again at every paint, as the list may have been given others; the
    // frame is painted anew only when that changed a colour.
    const bool frameStale = skinData_.BackgroundDirty;
    const AppliedColors before = ColorsNow();
    SetSkinColors();
    if (!frameStale && ColorsNow() == before) skinData_.BackgroundDirty = false;
}

int TacListViewWnd::ItemSize(bool width) const {
    // The size of item 0's bounds; 0 for an empty list or a failed query, which OnThumbTrack takes
    // as "do not scroll".
    if (SendMessage(Handle(), LVM_GETITEMCOUNT, 0, 0) <= 0) return 0;
    RECT r{};
    r.left = LVIR_BOUNDS;
    if (!SendMessage(Handle(), LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r))) return 0;
    return width ? r.right - r.left : r.bottom - r.top;
}

LRESULT TacListViewWnd::OnThumbTrack(UINT msg, WPARAM wParam, LPARAM lParam) {
    const int bar = msg == WM_HSCROLL ? SB_HORZ : SB_VERT;
    // The thumb position is taken from lParam when it is non-zero, otherwise from the high word of
    // wParam.
    const int target = lParam ? static_cast<int>(lParam) : HIWORD(static_cast<DWORD>(wParam));
    const int last = GetScrollPos(Handle(), bar);
    if (target == last) return 0;
    // Example: the thumb moves from 3 to 7 in details view with rows 17 pixels high, so delta
    // becomes 4 * 17 = 68 and LVM_SCROLL gets 68; in any other case than the two below, delta goes
    // to LVM_SCROLL unscaled.
    long long delta = static_cast<long long>(target) - last;
    const int view = GetViewStyle();
    // A list without items has no item size to scroll by: it does not scroll at all.
    if (bar == SB_HORZ && view == 2) {
        const int width = ItemSize(true);
        if (width <= 0) return 0;
        delta *= width;
    } else if (bar == SB_VERT && view == 3) {
        const int height = ItemSize(false);
        if (height <= 0) return 0;
        delta *= height;
    }
    // The product of two ints can pass the int range, so it is computed in long long and clamped
    // before the cast.
    delta = std::clamp<long long>(delta, INT32_MIN, INT32_MAX);
    if (bar == SB_HORZ)
        SendMessage(Handle(), LVM_SCROLL, static_cast<WPARAM>(static_cast<int>(delta)), 0);
    else
        SendMessage(Handle(), LVM_SCROLL, 0, static_cast<LPARAM>(static_cast<int>(delta)));
    return 0;
}

LRESULT TacListViewWnd::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Unskinned, destroyed or inactive, every message goes straight to the edit adapter's
    // handling.
    if (Destroyed() || !SkinActive() || !skinData_.IsSkinned(true)) return EditWndProc(msg, wParam, lParam);
    const HWND h = Handle();
    switch (msg) {
        case SkinCommandMessage: {
            const int command = HIWORD(static_cast<DWORD>(wParam));
            // The before-scroll command is answered with 1 here and never reaches the base.
            if (command == kCmdBeforeScroll) return 1;
            if (command == scGetSection) {
                if (lParam) reinterpret_cast<TacSectionInfo*>(lParam)->Index = skinData_.SectionIndex;
                return 0;
            }
            // The bitmap is dropped before the base handles the command, so any repaint the
            // command causes already draws the header afresh.
            if (ChangesSkinLook(command)) DropHeaderImage();
            const LRESULT result = EditWndProc(msg, wParam, lParam);
            // A refresh from this adapter's own skin manager repaints the header as well as the
            // list.
            if (command == kCmdRefresh && reinterpret_cast<TsSkinManager*>(lParam) == SkinManager() && header_)
                InvalidateRect(header_, nullptr, 0);
            return result;
        }
        // Colours are reapplied before the base paints, so the paint already uses them.
        case WM_PAINT: ReapplySkinColors(); return EditWndProc(msg, wParam, lParam);
        case WM_NCHITTEST:
            // A hit test on the list itself means the mouse is over the list rather than its
            // header, so any lit or pressed column is cleared and the header repainted.
            if (hoverColumn_ >= 0 || pressedColumn_ >= 0) {
                hoverColumn_ = pressedColumn_ = -1;
                if (header_) InvalidateRect(header_, nullptr, 0);
            }
            return EditWndProc(msg, wParam, lParam);
        case WM_HSCROLL:
        case WM_VSCROLL:
            // Thumb tracking is done by OnThumbTrack and never reaches the base.
            if (LOWORD(static_cast<DWORD>(wParam)) == SB_THUMBTRACK) return OnThumbTrack(msg, wParam, lParam);
            return EditWndProc(msg, wParam, msg == WM_VSCROLL ? 0 : lParam);
        default: break;
    }
    const LRESULT result = EditWndProc(msg, wParam, lParam);
    // Handling the message may have destroyed the window; nothing below may touch it then.
    if (Destroyed()) return result;
    switch (msg) {
        case WM_STYLECHANGED:
        case kListArrange:
        case LVM_INSERTITEMA:
            // A style change, arrange or inserted item can change the scroll ranges; they are
            // updated unless painting is suspended.
            if (!skinData_.PaintSuspended) UpdateScrollInfo(true);
            break;
        case WM_LBUTTONUP:
            if (GetCapture() == h) ReleaseCapture();
            break;
        case WM_PARENTNOTIFY:
            if (LOWORD(static_cast<DWORD>(wParam)) == WM_CREATE) {
                char name[97] = {};
                HWND child = reinterpret_cast<HWND>(lParam);
                GetClassName(child, name, sizeof(name));
                if (std::string(name) == "SysHeader32") {
                    if (header_)
                        DetachHeader();
                    else
                        AttachHeader(child);
                }
            }
            break;
        case WM_PRINT:
            // After the base has printed the list in details view, the header is drawn into the
            // same DC: the origin is shifted by the frame width so the header lands inside the
            // frame, drawing is clipped to the client size, and RestoreDC undoes both.
            if (GetViewStyle() == 3 && header_ && wParam) {
                HDC dc = reinterpret_cast<HDC>(wParam);
                const int saved = SaveDC(dc);
                const int edge = FrameWidth();
                POINT old{};
                OffsetWindowOrgEx(dc, -edge, -edge, &old);
                RECT client{};
                GetClientRect(h, &client);
                IntersectClipRect(dc, 0, 0, client.right, client.bottom);
                PaintHeader(dc);
                RestoreDC(dc, saved);
            }
            break;
        default: break;
    }
    return result;
}

LRESULT TacListViewWnd::HeaderSubclass(HWND, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR refData) {
    // What goes wrong while the header is handled is reported like any event's failure; the
    // message counts as handled and the header's caller goes on.
    try {
        return reinterpret_cast<TacListViewWnd*>(refData)->HeaderProc(msg, wParam, lParam);
    } catch (...) {
        HandleEventException(nullptr);
        return 0;
    }
}

LRESULT TacListViewWnd::HeaderProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND header = header_;
    // The rest of the chain handles the destruction first; then the hook is removed so header_
    // never names a destroyed window.
    if (msg == WM_NCDESTROY) {
        const LRESULT result = DefSubclassProc(header, msg, wParam, lParam);
        DetachHeader();
        return result;
    }
    // Outside details view, or while the list is not skinned, the header behaves as it does on its
    // own.
    if (GetViewStyle() != 3 || Destroyed() || !SkinActive() || !skinData_.IsSkinned(true))
        return DefSubclassProc(header, msg, wParam, lParam);
    switch (msg) {
        case WM_PAINT: {
            PAINTSTRUCT paint{};
            // BeginPaint is always called so the update region is validated; drawing goes to the
            // DC in wParam when one is given.
            HDC dc = BeginPaint(header, &paint);
            PaintHeader(wParam ? reinterpret_cast<HDC>(wParam) : dc);
            EndPaint(header, &paint);
            return 0;
        }
        // Returns 1 so the header's background is not erased before the skin paint.
        case WM_ERASEBKGND: return 1;
        case WM_WINDOWPOSCHANGING:
            // When the header moves or resizes while the list is visible, the list's frame is
            // repainted with it.
            if (IsWindowVisible(Handle())) SendMessage(Handle(), WM_NCPAINT, 0, 0);
            return DefSubclassProc(header, msg, wParam, lParam);
        case WM_NCHITTEST: {
            const LRESULT result = DefSubclassProc(header, msg, wParam, lParam);
            if (!HeaderSectionsLightUp()) return result;
            const POINT p{static_cast<short>(LOWORD(static_cast<DWORD>(lParam))),
                          static_cast<short>(HIWORD(static_cast<DWORD>(lParam)))};
            // ColumnAt gives a display position, or -2 when no column is under the mouse;
            // HDM_ORDERTOINDEX turns the position into the item index that hoverColumn_ holds, and
            // -2 becomes -1.
            const int position = ColumnAt(p);
            const int item = position >= 0 ? static_cast<int>(SendMessage(header, HDM_ORDERTOINDEX, position, 0)) : -1;
            if (item != hoverColumn_) {
                hoverColumn_ = item;
                InvalidateRect(header, nullptr, 0);
                // HeaderSectionLit is called only when the mouse comes onto a column, not when it
                // leaves all of them.
                if (item >= 0) HeaderSectionLit();
            }
            return result;
        }
        case WM_MOUSEMOVE: {
            const LRESULT result = DefSubclassProc(header, msg, wParam, lParam);
            if (hoverColumn_ >= 0) {
                // A lit header hears when the mouse leaves it, wherever it goes.
                TRACKMOUSEEVENT track{};
                track.dwFlags = TME_LEAVE;
                track.hwndTrack = header;
                TrackMouseEvent(&track);
            }
            return result;
        }
        case WM_MOUSELEAVE: {
            const LRESULT result = DefSubclassProc(header, msg, wParam, lParam);
            POINT cursor{};
            GetCursorPos(&cursor);
            // The lit column is cleared only when the cursor is no longer over the header window
            // itself.
            if (WindowFromPoint(cursor) != header) ForgetHoverColumn();
            return result;
        }
        case WM_LBUTTONUP:
            if (!HeaderSectionsPress()) return DefSubclassProc(header, msg, wParam, lParam);
            // Releasing the button clears the pressed column and headerButtonDown_ wherever the
            // press began.
            pressedColumn_ = -1;
            headerButtonDown_ = false;
            InvalidateRect(header, nullptr, 0);
            return DefSubclassProc(header, msg, wParam, lParam);
        case WM_LBUTTONDOWN: {
            const LRESULT result = DefSubclassProc(header, msg, wParam, lParam);
            // The header may have been destroyed while it handled the press, so it is checked
            // before it is asked anything.
            if (!IsWindow(header) || !HeaderSectionsPress()) return result;
            headerButtonDown_ = true;
            HDHITTESTINFO hit;
            hit.pt = POINT{static_cast<short>(LOWORD(static_cast<DWORD>(lParam))),
                           static_cast<short>(HIWORD(static_cast<DWORD>(lParam)))};
            SendMessage(header, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
            // A press on a divider starts a resize, so no column is shown pressed then.
            pressedColumn_ = (hit.flags & (HHT_ONDIVIDER | HHT_ONDIVOPEN)) ? -1 : hit.iItem;
            RedrawWindow(header, nullptr, nullptr, RDW_INVALIDATE);
            return result;
        }
        default: return DefSubclassProc(header, msg, wParam, lParam);
    }
}

std::vector<int> TacListViewWnd::ItemsInOrder() const {
    // Columns can stand in another order than their indexes, dragged or set by the program:
    // the order array says which item stands at each position.
    const int count = static_cast<int>(SendMessage(header_, HDM_GETITEMCOUNT, 0, 0));
    // A failed count query (-1) gives an empty order; without the order array the identity order
    // 0, 1, 2 stands.
    std::vector<int> order(static_cast<size_t>(std::max(count, 0)));
    for (int position = 0; position < count; ++position) order[static_cast<size_t>(position)] = position;
    if (count > 0) {
        std::vector<int> asked(order.size());
        // Example: with the first column dragged to the end, the array is {1, 2, 0}, so position 2
        // shows item 0.
        if (SendMessage(header_, HDM_GETORDERARRAY, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(asked.data())))
            order = std::move(asked);
    }
    return order;
}

RECT TacListViewWnd::ItemRect(int item) const {
    RECT r{};
    // On a failed query the rectangle stays empty.
    SendMessage(header_, HDM_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&r));
    return r;
}

int TacListViewWnd::ColumnAt(POINT screen) const {
    // Returns a display position, not an item index; -2 when there is no header or no column under
    // the point.
    if (!header_) return -2;
    RECT window{};
    GetWindowRect(header_, &window);
    // The screen point is made relative to the header window's top-left corner, the coordinates in
    // which the item rectangles are compared.
    const POINT p{screen.x - window.left, screen.y - window.top};
    const std::vector<int> order = ItemsInOrder();
    for (size_t position = 0; position < order.size(); ++position) {
        const RECT r = ItemRect(order[position]);
        if (PtInRect(&r, p)) return static_cast<int>(position);
    }
    return -2;
}

// What a header face is drawn from, in one string: two paints with equal keys draw the same
// pixels, so the second copies the first.
void TacListViewWnd::AppendHeaderKey(std::string& key, const HeaderItemFace& face) {
    // Each field goes in as its raw bytes; the text's length is appended before the text, so
    // captions "ab" + "c" and "a" + "bc" give different keys.
    auto append = [&key](const auto& value) { key.append(reinterpret_cast<const char*>(&value), sizeof(value)); };
    append(face.index);
    append(face.place);
    append(face.state);
    append(face.format);
    append(face.image);
    append(face.text.size());
    key += face.text;
}

std::vector<TacListViewWnd::HeaderItemFace> TacListViewWnd::HeaderFaces() {
    std::vector<HeaderItemFace> faces;
    const std::vector<int> order = ItemsInOrder();
    const int count = static_cast<int>(order.size());
    int right = 0;
    for (int position = 0; position < count; ++position) {
        const RECT r = ItemRect(order[static_cast<size_t>(position)]);
        // Columns with no width or height, such as ones sized to zero, get no face and are neither
        // painted nor keyed.
        if (r.right <= r.left || r.bottom <= r.top) continue;
        // The line height is that of the last column drawn; it bounds the face for the area right
        // of the columns.
        lineHeight_ = r.bottom - r.top;
        HeaderItemFace face;
        face.index = order[static_cast<size_t>(position)];
        face.place = r;
        char text[129] = {};
        HDITEMA item;
        item.mask = HDI_TEXT | HDI_FORMAT | HDI_BITMAP | HDI_IMAGE | HDI_ORDER;
        item.pszText = text;
        item.cchTextMax = sizeof(text) - 1;
        if (face.index >= 0) {
            SendMessage(header_, HDM_GETITEMA, static_cast<WPARAM>(face.index), reinterpret_cast<LPARAM>(&item));
            face.text = text;
            face.format = item.fmt;
            face.image = item.iImage;
        }
        faces.push_back(std::move(face));
        right = std::max<int>(right, r.right);
    }
    // With no columns, the height comes from the first item's rectangle, and from the header's
    // client height when that gives nothing.
    if (count == 0) {
        RECT first{};
        SendMessage(header_, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
        lineHeight_ = first.bottom - first.top;
    }
    RECT client{};
    GetClientRect(header_, &client);
    if (lineHeight_ <= 0) lineHeight_ = client.bottom;
    const RECT rest{right, 0, client.right, lineHeight_};
    // Example: a client 300 wide with columns ending at 220 gives an extra face {220, 0, 300,
    // lineHeight_} with index -2, drawn as background only.
    if (rest.right > rest.left && rest.bottom > rest.top) faces.push_back(HeaderItemFace{-2, rest, 0, 0, -1, {}});
    // While a column is pressed only it shows state 2 and all others 0, even a lit one; otherwise
    // the lit column shows 1. The -2 face is never lit or pressed.
    for (HeaderItemFace& face : faces)
        face.state = pressedColumn_ >= 0 ? (face.index == pressedColumn_ ? 2 : 0)
                                         : (face.index == hoverColumn_ && face.index >= 0 ? 1 : 0);
    return faces;
}

void TacListViewWnd::PaintHeader(HDC dc) {
    if (!header_ || !dc) return;
    const std::vector<HeaderItemFace> faces = HeaderFaces();
    RECT client{};
    GetClientRect(header_, &client);
    LOGFONT font{};
    bool fontKnown = false;
    // The list's font goes into the key and into the drawing; when it cannot be read the font is
    // zeroed, so the key still has fixed bytes and drawing keeps the bitmap's own font.
    if (HFONT handle = reinterpret_cast<HFONT>(SendMessage(Handle(), WM_GETFONT, 0, 0)))
        fontKnown = GetObject(handle, sizeof(font), &font) != 0;
    if (!fontKnown) font = LOGFONT{};
    const TColor behind = OwnerControl() ? OwnerControl()->Color() : clWindow;
    std::string key;
    key.append(reinterpret_cast<const char*>(&client), sizeof(client));
    key.append(reinterpret_cast<const char*>(&font), sizeof(font));
    key += fontKnown ? '1' : '0';
    key.append(reinterpret_cast<const char*>(&behind), sizeof(behind));
    const TCustomImageList* images = HeaderImages();
    key.append(reinterpret_cast<const char*>(&images), sizeof(images));
    for (const HeaderItemFace& face : faces) AppendHeaderKey(key, face);
    // The bitmap is redrawn when it does not exist or anything in the key changed; the old key is
    // cleared first, so a failure while drawing leaves a key that no later key matches and the
    // next paint draws again.
    if (!headerImage_ || key != headerKey_) {
        headerKey_.clear();
        if (!headerImage_) headerImage_ = std::make_unique<TBitmap>();
        headerImage_->SetSize(std::max<int>(0, client.right), std::max<int>(0, client.bottom));
        headerImage_->SetPixelFormat(pf32bit);
        for (const HeaderItemFace& face : faces)
            DrawHeaderItem(*headerImage_, face, behind, fontKnown ? &font : nullptr);
        headerKey_ = std::move(key);
    }
    HDC image = headerImage_->Canvas().Handle();
    // Only the faces' rectangles are copied, so header pixels outside every face are left as they
    // were.
    for (const HeaderItemFace& face : faces) {
        const RECT& r = face.place;
        BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, image, r.left, r.top, SRCCOPY);
    }
}

TCustomImageList* TacListViewWnd::HeaderImages() const {
    // The small images of the owner when it is a TCustomListView; no images otherwise.
    const auto* view = dynamic_cast<const TCustomListView*>(OwnerControl());
    return view ? view->SmallImages() : nullptr;
}

namespace {

// A caption as the header it adapts asks: right-aligned text ends before the arrow's room,
// centred text is centred with its picture and arrow, other text follows its picture; the text
// never reaches past the text rectangle.
void PlaceCaption(RECT& text, int format, int textWidth, int imageSpace, int arrowSpace) {
    switch (format & 0xFF & HDF_JUSTIFYMASK) {
        case HDF_RIGHT: text.left = std::max<int>(text.left, text.right - arrowSpace - textWidth); break;
        case HDF_CENTER:
            // Example: a text rectangle from 4 to 96, text 40 wide, picture room 20, no arrow:
            // left = (92 - 40 - 0 - 20) / 2 + 4 + 20 = 40, and right becomes min(96, 80) = 80.
            text.left = (text.right - text.left - textWidth - arrowSpace - imageSpace) / 2 + text.left + imageSpace;
            break;
        default: text.left += imageSpace; break;
    }
    text.right = std::min<int>(text.right, text.left + textWidth);
}

// A caption of the program's own lists: right and centred captions keep their alignment only
// while picture, text and arrow fit into the section; otherwise they start 6 pixels in, after
// the picture, and end before the arrow's room. Other captions follow their picture and end 6
// pixels before the section's right edge at the latest.
void FitCaption(RECT& text, int format, int sectionWidth, int textWidth, int imageSpace, int arrowSpace) {
    const int available = sectionWidth - 6;
    // Example: section 100 wide, picture room 20, text 40, no arrow: 20 + 40 + 0 + 6 = 66 < 94, so
    // the caption keeps its alignment; with text 80 it does not fit.
    const bool fits = imageSpace + textWidth + arrowSpace + 6 < available;
    switch (format & 0xFF & HDF_JUSTIFYMASK) {
        case HDF_RIGHT:
            text.right -= arrowSpace;
            text.left = fits ? text.right - textWidth : imageSpace + 6;
            break;
        case HDF_CENTER:
            if (fits) {
                text.left += imageSpace + (text.right - text.left - textWidth - arrowSpace - imageSpace) / 2;
                text.right = text.left + textWidth;
            } else {
                text.left = imageSpace + 6;
                text.right -= arrowSpace;
            }
            break;
        default:
            text.left += imageSpace;
            // The right edge is capped at the section width less 6, in the section's own
            // coordinates.
            text.right = std::min(available, text.left + textWidth);
            break;
    }
}

}  // namespace

void TacListViewWnd::DrawHeaderItem(TBitmap& target, const HeaderItemFace& face, TColor behind, const LOGFONT* font) {
    const RECT r = face.place;
    const int width = r.right - r.left, height = r.bottom - r.top;
    if (width <= 0 || height <= 0) return;
    TsSkinManager* manager = skinData_.GetSkinManager();
    const int state = face.state;
    // Each face is drawn into its own bitmap of the face's size and then copied into the header
    // bitmap at the face's place.
    TBitmap picture(width, height, pf32bit);
    const int section =
        PaintNamedSection(picture, "COLHEADER", "BUTTON", state, manager, RECT{0, 0, width, height}, behind, nullptr);
    if (face.index >= 0) {
        if (font) picture.Canvas().Font().SetHandle(CreateFontIndirect(font));
        RECT textRect{4, 1, width - 4, height - 1};
        const TsMaskData* arrow = nullptr;
        // Sort-down is checked first, so a format with both sort flags shows the down arrow.
        const char* arrowSection = (face.format & HDF_SORTDOWN) ? "SCROLLBTNBOTTOM"
                                   : (face.format & HDF_SORTUP) ? "SCROLLBTNTOP"
                                                                : nullptr;
        if (arrowSection) {
            const int arrowIndex = GetSectionIndex(manager->Tables(), arrowSection);
            const int mask = manager->GetMaskIndex(arrowIndex, arrowSection, "GLYPHMASK");
            // With no glyph mask in the skin there is no arrow and no room kept for one.
            if (mask >= 0) arrow = &manager->Tables().Masks[static_cast<size_t>(mask)];
        }
        const int arrowSpace = arrow ? MaskFrameWidth(*arrow) + 6 : 0;
        TCustomImageList* images = HeaderImages();
        // Images are drawn only for columns whose format asks for an image or owner drawing.
        if (!(face.format & (HDF_IMAGE | HDF_OWNERDRAW))) images = nullptr;
        const int imageSpace = images ? images->Width() + 4 : 0;
        const bool fitted = FitsHeaderCaptions();
        // The measured text gets a few pixels of padding: 6 when FitCaption places it, 5 for
        // PlaceCaption.
        const int textWidth = picture.Canvas().TextWidth(face.text) + (fitted ? 6 : 5);
        if (fitted)
            FitCaption(textRect, face.format, width, textWidth, imageSpace, arrowSpace);
        else
            PlaceCaption(textRect, face.format, textWidth, imageSpace, arrowSpace);
        // The own lists centre the picture and the arrow in the text's height, others in the section's.
        const int centreHeight = fitted ? textRect.bottom - textRect.top : height;
        if (images && face.image >= 0 && face.image < images->Count()) {
            // Left of the text, centred in the height, pressed a pixel lower (and in the own
            // lists, a pixel further right, as the pressed text moves).
            const int pressed = state == 2 ? 1 : 0;
            const int top = (centreHeight - images->Height()) / 2 + pressed;
            images->Draw(picture.Canvas(), textRect.left - imageSpace + (fitted ? pressed : 0), top, face.image);
        }
        if (arrow) {
            // The arrow stands 6 pixels right of where the text ends, centred in the same height
            // as the picture.
            const POINT at{textRect.right + 6, (centreHeight - MaskStateHeight(*arrow)) / 2};
            DrawMaskGlyph(picture, at, state, 1, *arrow, InitBackgroundSource(&picture, 0, 0));
        }
        // Pressed text moves one pixel right and down, after picture and arrow have been placed.
        if (state == 2) OffsetRect(&textRect, 1, 1);
        // Any non-zero state, lit or pressed, asks for the section's highlighted text look.
        WriteSectionTextOnBitmap(picture, face.text, false, textRect, kListHeaderTextFlags, section, state != 0,
                                 manager);
    }
    BitBlt(target.Canvas().Handle(), r.left, r.top, width, height, picture.Canvas().Handle(), 0, 0, SRCCOPY);
}

}  // namespace parch
