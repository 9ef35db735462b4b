/*
 * Draws and drives a skinned extended combo box. PrepareCache builds a cache bitmap of the face,
 * the drop-down button and the shown item, and PaintTo copies it onto the inner combo window when
 * that window gets WM_PAINT. The style always includes CBS_OWNERDRAWFIXED, so list rows and the
 * shown item arrive as WM_DRAWITEM and are composed by DrawSkinItem. The box tracks whether its
 * list is open from the drop-down and close-up notifications, and it attaches a skin adapter to
 * the list window when the list first asks for its colours. WndProc tries the skin commands first,
 * then the read-only guard, then the skinned handlers, and only after those the base handling.
 */
#include "skin/controls/sComboBoxes.h"

#include <algorithm>

#include "base/ScopedAssign.h"
#include "framework/Application.h"
#include "framework/Messages.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Drawing.h"
#include "platform/gdi/DrawText.h"
#include "platform/win/ComboBoxClass.h"
#include "platform/win/WindowLong.h"
#include "platform/win/ComboBoxExClass.h"
#include "platform/win/Focus.h"
#include "platform/win/Input.h"
#include "platform/win/Messages.h"
#include "platform/win/Painting.h"
#include "platform/win/SystemValues.h"
#include "platform/win/WindowLife.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowTree.h"
#include "skin/controls/sComboBox.h"
#include "skin/controls/sEdit.h"
#include "skin/engine/acAlphaImageList.h"
#include "skin/engine/sBitmapUtils.h"
#include "skin/engine/sControlPaint.h"
#include "skin/engine/sControlQueries.h"
#include "skin/engine/sGlow.h"
#include "skin/engine/sPaintHelpers.h"
#include "skin/engine/sPixelBlend.h"
#include "skin/engine/sSectionPaint.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sSkinTables.h"
#include "skin/engine/sSkinText.h"
#include "skin/engine/sVclUtils.h"
#include "skin/frames/acComboAdapters.h"
#include "skin/frames/acSBUtils.h"

namespace parch {

namespace {

constexpr int kComboBoxExKind = 1;
// Inset of the button and of the shown item from the control's edges, on both sides.
constexpr int kComboExMargin = 2;
// Pixels per indent level in list rows: an indent of 3 shifts the row's contents 30 px, but never
// past the row's width.
constexpr int kComboExIndentStep = 10;
// Notification codes compared with HIWORD of a WM_COMMAND or CN_COMMAND wParam. ReadOnlyGuard
// swallows the first three, and SkinnedMessage uses the drop-down and close-up codes to set
// droppedDown_.
constexpr WORD kExCbnSelChange = 1;
constexpr WORD kExCbnEditChange = 5;
constexpr WORD kExCbnDropDown = 7;
constexpr WORD kExCbnCloseUp = 8;

// Key messages of a read-only box. ReadOnlyGuard lets ComboReadOnlyBlocksKey decide on them (never
// blocking F4), and the inner window drops them outright.
bool ComboExKeyMessage(UINT msg) {
    switch (msg) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_SYSCHAR:
        case CN_KEYDOWN:
        case CN_SYSKEYDOWN:
        case CN_SYSCHAR: return true;
        default: return false;
    }
}

// Messages a read-only inner window drops, alongside the key messages, so its text cannot be
// changed.
bool ComboExClipboardMessage(UINT msg) {
    return msg == WM_CUT || msg == WM_PASTE || msg == WM_CLEAR || msg == WM_UNDO || msg == WM_CHAR || msg == WM_KEYUP ||
           msg == WM_SYSKEYUP || msg == CN_CHAR;
}

}  // namespace

// The "COMBOBOX" section is set only when no section was given. The bound label is built over the
// skin data, and AfterConstruction runs last.
TsCustomComboBoxEx::TsCustomComboBoxEx(TComponent* owner) : TsSkinnedControl(owner, kComboBoxExKind, true) {
    if (SkinData().SkinSection().empty()) SkinData().SetSkinSection("COMBOBOX");
    boundLabel_ = std::make_unique<TsBoundLabel>(SkinData());
    AfterConstruction();
}

// The list adapter is released before the bound label.
TsCustomComboBoxEx::~TsCustomComboBoxEx() {
    DropListAdapter();
    boundLabel_.reset();
}

// While the adapted list window still exists, its thick frame is swapped for a thin border before
// the adapter goes. Clearing adaptedList_ lets AdaptList build a new adapter on the next
// WM_CTLCOLORLISTBOX.
void TsCustomComboBoxEx::DropListAdapter() {
    if (adaptedList_ != nullptr && IsWindow(adaptedList_)) {
        LONG_PTR style = GetWindowLongPtr(adaptedList_, GWL_STYLE);
        SetWindowLongPtr(adaptedList_, GWL_STYLE, (style & ~static_cast<LONG_PTR>(WS_THICKFRAME)) | WS_BORDER);
    }
    ReleaseAdapter(listAdapter_);
    adaptedList_ = nullptr;
}

// An unchanged value does nothing; a new one repaints through the skin data.
void TsCustomComboBoxEx::SetDisabledKind(TsDisabledKind value) {
    if (disabledKind_ == value) return;
    disabledKind_ = value;
    SkinData().Invalidate();
}

void TsCustomComboBoxEx::SetShowButton(bool value) {
    if (showButton_ == value) return;
    showButton_ = value;
    SkinData().Invalidate();
}

// The button is one scroll bar wide, or zero wide for csExSimple or a hidden button. With Width
// 120 and SM_CXVSCROLL 17 the left edge is 120-17-2 = 101, giving {101, 2, 118, Height-2}. With
// right-to-left alignment the left edge is 2.
RECT TsCustomComboBoxEx::ButtonRect() const {
    const int width = Style() != csExSimple && showButton_ ? GetSystemMetrics(SM_CXVSCROLL) : 0;
    const int left = UseRightToLeftAlignment() ? kComboExMargin : Width() - width - kComboExMargin;
    return RECT{left, kComboExMargin, left + width, Height() - kComboExMargin};
}

// The skin data's focus flag wins. Otherwise the focus must be on the outer window, the inner
// combo or the edit, and without a handle the answer is false.
bool TsCustomComboBoxEx::IsFocusedNow() const {
    if (SkinData().HasFocus) return true;
    if (!HandleAllocated()) return false;
    HWND focus = GetFocus();
    HWND own = const_cast<TsCustomComboBoxEx*>(this)->Handle();
    return focus != nullptr && (focus == own || focus == ComboHandle() || focus == EditHandle());
}

void TsCustomComboBoxEx::CreateParams(TCreateParams& params) {
    TsSkinnedControl::CreateParams(params);
    // Owner-draw is forced, so every row and the shown item go through DrawSkinItem.
    params.Style |= CBS_OWNERDRAWFIXED;
}

void TsCustomComboBoxEx::CreateWnd() {
    TsSkinnedControl::CreateWnd();
    SkinData().Loaded();
    // Once the window exists, the skin data is loaded, the minimum visible row count follows
    // DropDownCount, and the skin colours are applied.
    if (HandleAllocated()) SendMessage(Handle(), CB_SETMINVISIBLE, static_cast<WPARAM>(DropDownCount()), 0);
    ApplySkinColours();
}

// Only values the user has not customised are replaced: the colour comes from the section, and the
// font colour from its first state. Nothing changes when unskinned or when the section is missing.
void TsCustomComboBoxEx::ApplySkinColours() {
    TsCtrlSkinData& data = SkinData();
    const TsGeneralData* section = data.Section();
    if (!data.IsSkinned() || section == nullptr) return;
    if (!data.CustomColor()) SetColor(static_cast<TColor>(section->Color));
    if (!data.CustomFont()) Font().SetColor(static_cast<TColor>(section->StateProps[0].FontColor));
}

// Invalidates the inner combo and updates it at once; its WM_PAINT copies the cache.
void TsCustomComboBoxEx::RedrawInner() {
    HWND inner = ComboHandle();
    if (inner != nullptr) RedrawWindow(inner, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

// ---------------------------------------------------------------------------------------------
// Painting

void TsCustomComboBoxEx::PrepareCache() {
    TsCtrlSkinData& data = SkinData();
    data.PrepareCacheBitmap();
    TBitmap& cache = *data.CacheBitmap;
    const bool simple = Style() == csExSimple;
    // In csExSimple the cache covers only the edit strip, ItemHeight() + 8 high; otherwise it
    // covers the whole control.
    const int height = simple ? ItemHeight() + 8 : Height();
    // The bitmap is resized only when its height differs.
    if (cache.Height() != height) cache.SetSize(Width(), height);
    // State 1 when hot or focused, else 0. The button gets 2 instead while the list is open.
    const int state = data.IsHotOrFocused() ? 1 : 0;
    const TsBackgroundSource backdrop = data.GetParentBackground();
    PaintControlFace(data, backdrop, state, RECT{0, 0, Width(), height}, POINT{Left(), Top()}, cache, true);
    if (!simple) {
        const RECT button = ButtonRect();
        if (showButton_) PaintComboButton(data, button, droppedDown_ ? 2 : state, ComboGlyphHeight(data), Height());
        // The shown item lies between the inner margin and one pixel left of the button, mirrored
        // for right-to-left. With width 120, height 24 and the button at 101, the item is {3, 3,
        // 100, 21}.
        RECT item{kComboExMargin + 1, kComboExMargin + 1, button.left - 1, Height() - kComboExMargin - 1};
        if (UseRightToLeftAlignment())
            item =
                RECT{button.right + 1, kComboExMargin + 1, Width() - kComboExMargin - 1, Height() - kComboExMargin - 1};
        TOwnerDrawState itemState = ODS_COMBOBOXEDIT;
        // A focused, enabled drop-down-list box draws its field as selected and focused, so
        // DrawSkinItem paints it with "SELECTION".
        if (GetFocus() != nullptr && IsFocusedNow() && Style() == csExDropDownList && Enabled())
            itemState |= odSelected | odFocused;
        // A null DC makes DrawSkinItem draw straight into the cache.
        DrawSkinItem(ItemIndex(), item, nullptr, itemState);
    }
    // The disabled look goes over the finished cache, button and item included.
    if (!Enabled()) ApplyDisabledLook(cache, disabledKind_, Color(), backdrop, POINT{Left(), Top()});
    // Cleared so PaintTo reuses the cache until a message marks it dirty again.
    data.BackgroundDirty = false;
}

void TsCustomComboBoxEx::PaintTo(HDC given) {
    if (!HandleAllocated()) return;
    TsCtrlSkinData& data = SkinData();
    // The cache is rebuilt only when dirty, and the border is painted before copying.
    if (data.BackgroundDirty) PrepareCache();
    PaintControlBorder(data, 0);
    HWND window = ComboHandle() != nullptr ? ComboHandle() : Handle();
    HDC dc = given != nullptr ? given : GetDC(window);
    if (dc == nullptr) return;
    HDC source = data.CacheBitmap->Canvas().Handle();
    // While the list is open only the button area is copied; otherwise the whole cache is.
    if (droppedDown_) {
        const RECT b = ButtonRect();
        BitBlt(dc, b.left, b.top, b.right - b.left, b.bottom - b.top, source, b.left, b.top, SRCCOPY);
    } else {
        BitBlt(dc, 0, 0, Width(), Height(), source, 0, 0, SRCCOPY);
    }
    // Only a DC obtained here is released; a caller's DC stays with the caller.
    if (given == nullptr) ReleaseDC(window, dc);
}

// Composes one row or the shown item in a 32-bit bitmap, then copies it to the given DC, or into
// the cache when dc is null. An empty rectangle draws nothing, and the result is always true.
bool TsCustomComboBoxEx::DrawSkinItem(int index, RECT rect, HDC dc, TOwnerDrawState state) {
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    if (w <= 0 || h <= 0) return true;
    TsCtrlSkinData& data = SkinData();
    TsSkinManager* manager = data.GetSkinManager();
    const bool editPart = (state & ODS_COMBOBOXEDIT) != 0;
    const bool selected = (state & odSelected) != 0;
    TComboExItem* item = index >= 0 && index < ItemsEx().Count() ? ItemsEx().Items(index) : nullptr;
    TBitmap* cache = data.CacheBitmap.get();
    // Row background: the skin's global hot colour when a manager exists, else the control's
    // colour.
    const TColor backColour = manager != nullptr ? manager->GetGlobalHotColor() : Color();

    // The section: selection for selected list items and the field of a list-only box.
    int section = -1;
    bool selection = false;
    // A selected list row, or the selected field of a drop-down-list box, uses "SELECTION". An
    // unselected list row uses "EDIT", and the field otherwise uses the control's own section.
    // Without a manager both looked-up sections are -1.
    if (selected && (!editPart || Style() == csExDropDownList)) {
        section = manager != nullptr ? GetSectionIndex(manager->Tables(), "SELECTION") : -1;
        selection = true;
    } else if (!editPart) {
        section = manager != nullptr ? GetSectionIndex(manager->Tables(), "EDIT") : -1;
    } else {
        section = data.SectionIndex;
    }

    auto picture = NewPf32Bitmap(w, h);
    TCanvas& canvas = picture->Canvas();
    canvas.Font().Assign(Font());
    int x0 = 0;
    // List rows only. Indent 2 in a 150 px row gives x0 = 20, filled with the background colour.
    // When x0 reaches the width, the row is pure background and is copied out at once.
    if (!editPart && item != nullptr && item->Indent() >= 0) {
        x0 = std::min(w, item->Indent() * kComboExIndentStep);
        FillBitmapRect32(*picture, RECT{0, 0, x0, h}, backColour);
        if (x0 >= w) {
            if (dc != nullptr)
                BitBlt(dc, rect.left, rect.top, w, h, canvas.Handle(), 0, 0, SRCCOPY);
            else if (cache != nullptr)
                BitBlt(cache->Canvas().Handle(), rect.left, rect.top, w, h, canvas.Handle(), 0, 0, SRCCOPY);
            return true;
        }
    }
    const RECT body{x0, 0, w, h};
    TCustomImageList* images = Images();
    const int imageWidth = images != nullptr ? images->Width() : 0;

    if (selection) {
        RECT selected = body;
        // In a drop-down box only a box around the caption is selected. With x0 0, a 16 px image
        // and a 40 px caption it spans 18 to 66, capped at the row's width.
        if (Style() == csExDropDown) {
            // Only a box around the text is selected.
            FillBitmapRect32(*picture, body, backColour);
            const std::string caption = item != nullptr ? item->Caption() : std::string();
            selected.left = x0 + (images != nullptr ? imageWidth + 2 : 0);
            selected.right = std::min<int>(w, selected.left + canvas.TextWidth(caption) + 8);
        }
        // The selection section is painted over the picture itself as background, in state 1.
        // Without the section, the skin's selection colour or clHighlight is filled instead.
        if (section >= 0)
            PaintSkinSection(section, "SELECTION", InitBackgroundSource(picture.get(), 0, 0), 1, selected, POINT{0, 0},
                             *picture, manager);
        else
            FillBitmapRect32(*picture, selected, manager != nullptr ? manager->GetSelectionColor(true) : clHighlight);
    } else if (editPart && cache != nullptr && dc != nullptr) {
        // The field copies the matching part of the cache, so it shows the painted face beneath
        // its text.
        BitBlt(canvas.Handle(), 0, 0, w, h, cache->Canvas().Handle(), rect.left, rect.top, SRCCOPY);
    } else if (editPart && cache != nullptr) {
        BitBlt(canvas.Handle(), 0, 0, w, h, cache->Canvas().Handle(), rect.left, rect.top, SRCCOPY);
    } else {
        // List rows, and a field with no cache, get a flat background.
        FillBitmapRect32(*picture, body, backColour);
    }

    RECT text{x0 + 2, 0, w - 2, h};
    if (images != nullptr) {
        // No item gives no image. The field and rows without a selected image use ImageIndex, and
        // other rows use SelectedImageIndex, whatever their state.
        const int imageIndex = item == nullptr                              ? -1
                               : editPart || item->SelectedImageIndex() < 0 ? item->ImageIndex()
                                                                            : item->SelectedImageIndex();
        if (imageIndex >= 0 && imageIndex < images->Count()) {
            SIZE size{};
            DrawImageListGlyph(*images, *picture, x0, (h - images->Height()) / 2, imageIndex, 0, 1, false, 0, clNone,
                               size);
        }
        // The text starts 4 px past the image column, even when this row drew no image.
        text.left = x0 + imageWidth + 4;
    }
    const UINT flags = DT_SINGLELINE | DT_VCENTER | DT_EXPANDTABS | DT_NOCLIP | DT_NOPREFIX;
    // A drop-down box's field draws the control's Text() rather than the item caption. It is
    // bottom-aligned, inset 1 px top and bottom, and 2 px wider on each side.
    if (editPart && Style() == csExDropDown) {
        RECT r{text.left - 2, text.top + 1, text.right + 2, text.bottom - 1};
        DrawSectionText(canvas, Text(), true, r, (flags & ~static_cast<UINT>(DT_VCENTER)) | DT_BOTTOM, section,
                        selected, manager);
    } else if (item != nullptr) {
        // Without a section the text is drawn plainly, using the skin's selection font colour for
        // selected rows, else the skin's edit font colour, else the control's font colour.
        if (section < 0) {
            canvas.Font().SetColor(selected && manager != nullptr ? manager->GetSelectionFontColor(true)
                                   : manager != nullptr           ? manager->GetEditFontColor()
                                                                  : Font().Color());
            canvas.Brush().SetStyle(bsClear);
            SetBkMode(canvas.Handle(), TRANSPARENT);
            DrawTextOnDC(canvas.Handle(), item->Caption(), text, flags);
        } else {
            DrawSectionText(canvas, item->Caption(), true, text, flags, section, selected, manager);
        }
    }
    HDC target = dc != nullptr ? dc : (cache != nullptr ? cache->Canvas().Handle() : nullptr);
    if (target != nullptr) BitBlt(target, rect.left, rect.top, w, h, canvas.Handle(), 0, 0, SRCCOPY);
    // A focus rectangle appears only on rows drawn without a skin section.
    if ((state & odFocused) != 0 && section < 0 && target != nullptr) DrawFocusRect(target, &rect);
    return true;
}

// Does nothing when unskinned, leaving Result as it was. Otherwise it copies the DRAWITEMSTRUCT,
// maps its ODS flags to TOwnerDrawState (passing ODS_COMBOBOXEDIT through), and answers 1.
void TsCustomComboBoxEx::DrawItemMessage(TMessage& message) {
    if (!SkinData().IsSkinned()) return;
    const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(message.LParam);
    if (draw == nullptr) return;
    const DRAWITEMSTRUCT item = *draw;
    TOwnerDrawState state = 0;
    if ((item.itemState & ODS_SELECTED) != 0) state |= odSelected;
    if ((item.itemState & ODS_FOCUS) != 0) state |= odFocused;
    if ((item.itemState & ODS_DISABLED) != 0) state |= odDisabled;
    if ((item.itemState & ODS_COMBOBOXEDIT) != 0) state |= ODS_COMBOBOXEDIT;
    message.Result = DrawSkinItem(static_cast<int>(item.itemID), item.rcItem, item.hDC, state) ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Messages

void TsCustomComboBoxEx::ComboWndProc(TMessage& message, HWND innerWnd) {
    // A read-only inner window draws its own items, drops key and editing messages, and turns
    // clicks into taking focus only, so a click never opens the list.
    if (ReadOnly) {
        if (message.Msg == WM_DRAWITEM) {
            DrawItemMessage(message);
            if (message.Result == 1) return;
        }
        if (ComboExKeyMessage(message.Msg) || ComboExClipboardMessage(message.Msg)) return;
        if (message.Msg == WM_LBUTTONDOWN || message.Msg == WM_LBUTTONDBLCLK) {
            if (!IsFocusedNow() && CanFocus()) SetFocus();
            return;
        }
    }
    // A graphic mouse-leave command becomes CM_MOUSELEAVE, except at design time.
    if (message.Msg == SkinCommandMessage && SkinCommandOf(message.WParam) == scGraphicMouseLeave &&
        (ComponentState() & csDesigning) == 0)
        Perform(CM_MOUSELEAVE, 0, 0);
    TsCtrlSkinData& data = SkinData();
    if (data.IsSkinned() && (ComponentState() & csDestroying) == 0) {
        const bool innerCombo = innerWnd == ComboHandle();
        switch (message.Msg) {
            case WM_SETFOCUS:
            case WM_KILLFOCUS:
                // Redraw is switched off on the inner combo while the base handles the focus
                // change, and switched back on afterwards.
                if (innerCombo) SendMessage(innerWnd, WM_SETREDRAW, 0, 0);
                TsSkinnedControl::ComboWndProc(message, innerWnd);
                if (innerCombo) SendMessage(innerWnd, WM_SETREDRAW, 1, 0);
                return;
            case WM_PAINT:
                // The inner combo is painted from the cache, using the WParam DC when one is
                // given. Otherwise it uses BeginPaint and skips drawing while painting is
                // suspended.
                if (innerCombo) {
                    HDC given = reinterpret_cast<HDC>(message.WParam);
                    if (given != nullptr) {
                        PaintTo(given);
                    } else {
                        PAINTSTRUCT ps{};
                        HDC dc = BeginPaint(innerWnd, &ps);
                        data.SetUpdating(data.CheckUpdating());
                        if (!data.PaintSuspended) PaintTo(dc);
                        EndPaint(innerWnd, &ps);
                    }
                } else if (Enabled()) {
                    // The enabled edit paints itself.
                    TsSkinnedControl::ComboWndProc(message, innerWnd);
                } else {
                    // The disabled edit shows the cache beneath it; the edit can paint before
                    // the inner combo window has renewed a cache made stale by the change.
                    if (data.BackgroundDirty || data.CacheBitmap == nullptr) PrepareCache();
                    PAINTSTRUCT ps{};
                    HDC dc = BeginPaint(innerWnd, &ps);
                    RECT inner{}, outer{};
                    GetWindowRect(innerWnd, &inner);
                    GetWindowRect(Handle(), &outer);
                    // The edit's offset inside the outer window picks the matching part of the
                    // cache. An edit at screen (203,105) in a control at (200,100) copies from
                    // (3,5).
                    BitBlt(dc, 0, 0, inner.right - inner.left, inner.bottom - inner.top,
                           data.CacheBitmap->Canvas().Handle(), inner.left - outer.left, inner.top - outer.top,
                           SRCCOPY);
                    EndPaint(innerWnd, &ps);
                }
                message.Result = 0;
                return;
            // Erasing is skipped because the paint covers the area, and the non-client frame is
            // reported as drawn.
            case WM_ERASEBKGND: message.Result = 0; return;
            case WM_NCPAINT: message.Result = 1; return;
            case WM_MOUSEMOVE:
                // Moving the mouse makes this the skin manager's active control, then the message
                // goes on to the base.
                if ((ComponentState() & csDesigning) == 0 && data.GetSkinManager() != nullptr)
                    data.GetSkinManager()->SetActiveControl(this);
                break;
            default: break;
        }
    }
    TsSkinnedControl::ComboWndProc(message, innerWnd);
}

// Handles skin commands only. Load, removal and refresh act only when they come from the control's
// own manager, while an animation frame just marks the cache dirty and redraws.
bool TsCustomComboBoxEx::HandleSkinCommand(TMessage& message) {
    if (message.Msg != SkinCommandMessage) return false;
    TsCtrlSkinData& data = SkinData();
    const bool own = IsOwnManagerCommand(message, data);
    switch (SkinCommandOf(message.WParam)) {
        case scSkinLoaded:
            if (!own) return false;
            SharedControlMessageHandler(message, &data);
            // The adapted list gets the same skin-loaded command.
            if (listAdapter_ != nullptr) SendMessage(adaptedList_, message.Msg, message.WParam, message.LParam);
            ApplySkinColours();
            return true;
        case scSkinRemoved:
            if (!own) return false;
            SharedControlMessageHandler(message, &data);
            // After a skin is removed, uncustomised colours fall back to system colours and the
            // list adapter is dropped.
            if (!data.CustomColor()) SetColor(clWindow);
            if (!data.CustomFont()) Font().SetColor(clWindowText);
            DropListAdapter();
            return true;
        case scRefreshFromSkin:
        case scAnimationFrameReady:
            if (SkinCommandOf(message.WParam) == scRefreshFromSkin) {
                if (!own) return false;
                SharedControlMessageHandler(message, &data);
                ApplySkinColours();
                ApplyListColour();
            }
            data.BackgroundDirty = true;
            if (HandleAllocated())
                RedrawWindow(Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_INVALIDATE);
            return true;
        case scResumePainting:
            // Resuming applies only when painting was suspended; otherwise the command goes on.
            if (!data.PaintSuspended) return false;
            data.SetUpdating(false);
            Repaint();
            return true;
        case scIsSkinned: message.Result = 1; return true;
        case scGetApplication: message.Result = reinterpret_cast<LRESULT>(Application); return true;
        // Answers 1 while the list is open.
        case scMenuNotify: message.Result = droppedDown_ ? 1 : 0; return true;
        default: return false;
    }
}

// Returns true when a read-only box swallows the message. Keys are decided by
// ComboReadOnlyBlocksKey without blocking F4, WM_CHAR is always dropped, and the selection-change,
// edit-change and drop-down notifications are answered with 1 and not passed on.
bool TsCustomComboBoxEx::ReadOnlyGuard(TMessage& message) {
    if (!ReadOnly) return false;
    if (ComboExKeyMessage(message.Msg)) return ComboReadOnlyBlocksKey(message.WParam, false);
    switch (message.Msg) {
        case WM_CHAR: return true;
        case WM_COMMAND:
        case CN_COMMAND: {
            const WORD code = HIWORD(message.WParam);
            if (code == kExCbnSelChange || code == kExCbnEditChange || code == kExCbnDropDown) {
                message.Result = 1;
                return true;
            }
            return false;
        }
        default: return false;
    }
}

void TsCustomComboBoxEx::AdaptList(HWND list) {
    // Skipped while loading or without a list handle. The adapter is made once per list, with the
    // simple-style flag and the "EDIT" section, but its colour is reapplied on every colour
    // request.
    if ((ComponentState() & csLoading) != 0 || list == nullptr) return;
    if (listAdapter_ == nullptr) {
        adaptedList_ = list;
        listAdapter_ =
            std::make_unique<TacComboListWnd>(list, Style() == csExSimple, true, "EDIT", SkinData().GetSkinManager());
    }
    ApplyListColour();
}

void TsCustomComboBoxEx::ApplyListColour() {
    if (listAdapter_ == nullptr) return;
    // The list takes the box's own colour, or the skin's window colour its rows are drawn on.
    listAdapter_->SkinData().SetCustomColor(true);
    TsSkinManager* manager = SkinData().GetSkinManager();
    // The list takes the box's colour when that is customised or unskinned, else the skin's global
    // hot colour.
    listAdapter_->SetColor(SkinData().CustomColor() || manager == nullptr ? Color() : manager->GetGlobalHotColor());
}

// Returns true when the message is fully handled; false lets the shared handler and the base run.
bool TsCustomComboBoxEx::SkinnedMessage(TMessage& message) {
    TsCtrlSkinData& data = SkinData();
    switch (message.Msg) {
        case WM_SETFOCUS:
        case CM_ENTER:
        case WM_KILLFOCUS:
        case CM_EXIT: {
            const bool gained = message.Msg == WM_SETFOCUS || message.Msg == CM_ENTER;
            if (gained && !CanFocus()) return false;
            // A focus message that arrives during a focus change goes to normal handling instead
            // of re-entering this branch.
            if (inFocusChange_) return false;
            {
                // Cleared however the change ends: an OnExit handler may throw (a validation abort).
                const ScopedAssign<bool> changing(inFocusChange_, true);
                // Losing focus closes an open list first.
                if (!gained && droppedDown_ && HandleAllocated()) SetDroppedDown(false);
                data.HasFocus = gained;
                data.MouseInside = false;
                data.BackgroundDirty = true;
                TsSkinnedControl::WndProc(message);
            }
            // Runs after the guard is cleared, so the inner combo repaints with the new focus
            // look.
            RedrawInner();
            return true;
        }
        // Outer WM_PAINT goes to the base; the inner combo's painting happens in ComboWndProc.
        case WM_PAINT: return false;
        case WM_ERASEBKGND: message.Result = 1; return true;
        case WM_NCPAINT:
            // Only the updating state is refreshed; no frame is drawn.
            data.SetUpdating(data.CheckUpdating());
            message.Result = 0;
            return true;
        case WM_DRAWITEM:
            // While painting is suspended, item drawing falls through to the shared and base
            // handling.
            if (data.PaintSuspended) return false;
            DrawItemMessage(message);
            return true;
        case WM_PRINT:
            data.SetUpdating(false);
            PaintTo(reinterpret_cast<HDC>(message.WParam));
            return true;
        case WM_SETFONT:
        case CB_SETITEMHEIGHT:
        case CM_VISIBLECHANGED:
        case CM_ENABLEDCHANGED:
        case CM_COLORCHANGED:
        // These mark the cache dirty but still pass on to the base.
        case CM_MOUSEWHEEL: data.BackgroundDirty = true; return false;
        // A style change drops the adapter, so the next colour request adapts the list afresh.
        case WM_STYLECHANGED: DropListAdapter(); return false;
        case WM_COMMAND:
            // Close-up can arrive directly or reflected as CN_COMMAND; both clear droppedDown_.
            // Only the reflected path sees the drop-down code.
            if (HIWORD(message.WParam) == kExCbnCloseUp) {
                droppedDown_ = false;
                Repaint();
            }
            return false;
        case CN_COMMAND:
            if (HIWORD(message.WParam) == kExCbnDropDown) {
                droppedDown_ = true;
                data.BackgroundDirty = true;
            } else if (HIWORD(message.WParam) == kExCbnCloseUp) {
                data.BackgroundDirty = true;
                droppedDown_ = false;
                // After close-up the hover state is cleared and the inner combo repaints.
                Perform(CM_MOUSELEAVE, 0, 0);
                RedrawInner();
            }
            return false;
        case WM_CTLCOLORLISTBOX: AdaptList(reinterpret_cast<HWND>(message.LParam)); return false;
        case CM_MOUSEENTER:
        case CM_MOUSELEAVE: {
            if ((ComponentState() & csDesigning) != 0) return false;
            // While the list is open, enter and leave go to the base unchanged, so the hover state
            // is kept.
            if (droppedDown_) {
                TsSkinnedControl::WndProc(message);
                return true;
            }
            const bool enter = message.Msg == CM_MOUSEENTER;
            // A leave while the cursor is still inside the window rectangle is swallowed, so the
            // hot look stays.
            if (!enter && HandleAllocated()) {
                POINT cursor{};
                GetCursorPos(&cursor);
                RECT window{};
                GetWindowRect(Handle(), &window);
                if (PtInRect(&window, cursor)) return true;
            }
            // A repeated enter is ignored.
            if (enter && data.MouseInside) return true;
            if (enter && data.GetSkinManager() != nullptr) data.GetSkinManager()->SetActiveControl(this);
            data.MouseInside = enter;
            data.BackgroundDirty = true;
            RedrawInner();
            TsSkinnedControl::WndProc(message);
            // Entering replaces any existing glow with a fresh one; leaving frees all glow
            // effects.
            if (enter) {
                if (data.GlowSlot != -1) RemoveGlowEffect(data.GlowSlot);
                data.UpdateGlow(false, nullptr);
            } else {
                FreeAllGlowEffects(false);
            }
            return true;
        }
        default: return false;
    }
}

// Runs after the base. Size, selection and text changes mark the cache dirty and repaint the inner
// combo at once, while an enabled change only invalidates it and its children.
void TsCustomComboBoxEx::AfterStandard(TMessage& message) {
    TsCtrlSkinData& data = SkinData();
    switch (message.Msg) {
        case WM_SIZE:
        case CB_SETCURSEL:
        case CM_TEXTCHANGED:
        case CM_CHANGED:
            data.BackgroundDirty = true;
            RedrawInner();
            break;
        case CM_ENABLEDCHANGED:
            data.BackgroundDirty = true;
            if (ComboHandle() != nullptr)
                RedrawWindow(ComboHandle(), nullptr, nullptr, RDW_ALLCHILDREN | RDW_INVALIDATE);
            break;
        default: break;
    }
}

// Skin commands and read-only blocking come first and return early, skipping the bound label.
// Skinned, paintable controls then try SkinnedMessage and the shared handler before the base and
// AfterStandard; all other controls use only the base.
void TsCustomComboBoxEx::WndProc(TMessage& message) {
    if (HandleSkinCommand(message)) return;
    if (ReadOnlyGuard(message)) return;
    if (ControlCanPaint(this) && SkinData().IsSkinned()) {
        if (!SkinnedMessage(message) && !SharedControlMessageHandler(message, &SkinData())) {
            TsSkinnedControl::WndProc(message);
            AfterStandard(message);
        }
    } else {
        TsSkinnedControl::WndProc(message);
    }
    FollowWithBoundLabel(boundLabel_.get(), *this, disabledKind_, message);
}

}  // namespace parch
