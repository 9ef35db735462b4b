/*
 * Paints a skinned combo box from a cached bitmap and routes its messages. PrepareCache draws the
 * face, the current item through DrawItem and the drop button through PaintComboButton into the
 * skin data's cache, and PaintTo copies that cache, or only its frame strips, to the window.
 * WndProc passes each message through skin commands, item measuring and the read-only guard, then
 * SkinnedMessage, the shared handler, the base and AfterStandard. ComboWndProc filters what the
 * inner combo window sees. The flags BackgroundDirty, HasFocus and MouseInside in the skin data,
 * and droppedDown_, are shared by all of these; any step that sets BackgroundDirty makes the next
 * PaintTo rebuild the cache first.
 */
#include "skin/controls/sComboBox.h"

#include <algorithm>

#include "framework/Application.h"
#include "framework/Messages.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/DrawText.h"
#include "platform/win/ComboBoxClass.h"
#include "platform/win/Focus.h"
#include "platform/win/Input.h"
#include "platform/win/EditClass.h"
#include "platform/win/Messages.h"
#include "platform/win/WindowLife.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowTree.h"
#include "platform/gdi/Drawing.h"
#include "skin/engine/acRectMath.h"
#include "skin/engine/sScopedPaint.h"
#include "platform/win/Painting.h"
#include "platform/win/SystemValues.h"
#include "skin/engine/sBitmapUtils.h"
#include "skin/engine/sColorTransforms.h"
#include "skin/engine/sControlPaint.h"
#include "skin/engine/sControlQueries.h"
#include "skin/engine/sGlow.h"
#include "skin/engine/sMaskPaint.h"
#include "skin/engine/sPaintHelpers.h"
#include "skin/engine/sPixelBlend.h"
#include "skin/engine/sSectionPaint.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sSkinnedForms.h"
#include "skin/engine/sSkinTables.h"
#include "skin/engine/sSkinText.h"
#include "skin/engine/sVclUtils.h"
#include "skin/frames/acComboAdapters.h"
#include "skin/frames/acSBUtils.h"
#include "skin/controls/sEdit.h"

namespace parch {

namespace {

constexpr int kComboBoxKind = 3;
// Set by the constructor as the initial drop-down count.
constexpr int kComboBoxDropDownCount = 16;
// Glyph height used when the skin gives no usable glyph mask.
constexpr int kComboGlyphHeight = 16;
// Notification codes read from the high word of the wParam of WM_COMMAND and CN_COMMAND.
constexpr WORD kCbnDropDown = 7;
constexpr WORD kCbnCloseUp = 8;

// The canvas's DC, or nullptr while it has none (asking Handle() then raises).
HDC ComboCanvasDC(TCanvas& canvas) {
    return canvas.HandleAllocated() ? canvas.Handle() : nullptr;
}

// True while the component is being destroyed; ComboWndProc then stops its skin filtering.
bool ComboGoing(const TComponent& c) {
    return (c.ComponentState() & csDestroying) != 0;
}

bool OwnerDrawStyle(TComboBoxStyle style) {
    return style == csOwnerDrawFixed || style == csOwnerDrawVariable;
}

// The key-down family, whose wParam is a virtual key; WM_CHAR is not listed and is swallowed on
// its own by ReadOnlyGuard.
bool IsKeyMessage(UINT msg) {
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

}  // namespace

// Blocks Space through Down (32 to 40), the letters A to Z (65 to 90), key 57, and F4 (115) only
// when blockF4 is set. For example Up (38) is blocked and Enter (13) or Tab (9) passes, so focus
// can still move away.
bool ComboReadOnlyBlocksKey(WPARAM key, bool blockF4) {
    return (key >= 32 && key <= 40) || key == 57 || (key >= 65 && key <= 90) || (blockF4 && key == 115);
}

// The base class's SetDropDownCount is called here, not this class's override, so no
// CB_SETMINVISIBLE is sent. The default section is set only when none is given, and
// AfterConstruction runs last, once the bound label exists.
TsCustomComboBox::TsCustomComboBox(TComponent* owner) : TsSkinnedControl(owner, kComboBoxKind, true) {
    TCustomComboBox::SetDropDownCount(kComboBoxDropDownCount);
    if (SkinData().SkinSection().empty()) SkinData().SetSkinSection("COMBOBOX");
    boundLabel_ = std::make_unique<TsBoundLabel>(SkinData());
    AfterConstruction();
}

TsCustomComboBox::~TsCustomComboBox() {
    // Gives the adapted list back its plain border and frees the adapter before the bound label
    // goes.
    DropListAdapter();
    boundLabel_.reset();
}

// The list's border is restored only while its window still exists. Clearing adaptedList_ together
// with the adapter lets AdaptList take a list again, for example after scSkinRemoved.
void TsCustomComboBox::DropListAdapter() {
    if (adaptedList_ != nullptr && IsWindow(adaptedList_)) {
        LONG_PTR style = GetWindowLongPtr(adaptedList_, GWL_STYLE);
        SetWindowLongPtr(adaptedList_, GWL_STYLE, (style & ~static_cast<LONG_PTR>(WS_THICKFRAME)) | WS_BORDER);
    }
    ReleaseAdapter(listAdapter_);
    adaptedList_ = nullptr;
}

void TsCustomComboBox::SetAlignment(TAlignment value) {
    // An unchanged value returns at once; otherwise invalidating the skin data makes the next
    // paint show the new alignment.
    if (alignment_ == value) return;
    alignment_ = value;
    SkinData().Invalidate();
}

void TsCustomComboBox::SetDisabledKind(TsDisabledKind value) {
    if (disabledKind_ == value) return;
    disabledKind_ = value;
    SkinData().Invalidate();
}

void TsCustomComboBox::SetDropDownCount(int value) {
    // Compared before the base call, because afterwards DropDownCount already equals value; the
    // window hears of it only when it has a handle.
    const bool changed = value != DropDownCount();
    TCustomComboBox::SetDropDownCount(value);
    if (changed && HandleAllocated()) SendMessage(Handle(), CB_SETMINVISIBLE, static_cast<WPARAM>(value), 0);
}

bool TsCustomComboBox::ComboFocused() const {
    // The recorded focus flag wins. Otherwise the platform focus counts when it is on the combo,
    // its edit or its list, and without a handle the control counts as not focused.
    if (SkinData().HasFocus) return true;
    if (!HandleAllocated()) return false;
    HWND focus = GetFocus();
    HWND own = const_cast<TsCustomComboBox*>(this)->Handle();
    return focus != nullptr && (focus == own || focus == EditHandle() || focus == ListHandle());
}

bool TsCustomComboBox::IsOwnerDrawn() const {
    // Owner-drawn only when the style asks for it and a draw handler is assigned.
    return OwnerDrawStyle(Style()) && static_cast<bool>(OnDrawItem);
}

RECT TsCustomComboBox::ButtonRect() const {
    // Button width is the scroll bar width plus one, or 0 for csSimple; the button sits 2 px from
    // the left edge in right-to-left layout and from the right edge otherwise. With Width 121 and
    // a scroll bar width of 17 it spans x 101 to 119.
    const int width = Style() == csSimple ? 0 : GetSystemMetrics(SM_CXVSCROLL) + 1;
    const int left = UseRightToLeftAlignment() ? 2 : Width() - width - 2;
    return RECT{left, 2, left + width, Height() - 2};
}

int TsCustomComboBox::GlyphHeight() const {
    return ComboGlyphHeight(SkinData());
}

void TsCustomComboBox::Invalidate() {
    // Copies the actual focus into HasFocus before repainting, so the focused face is drawn. This
    // never clears the flag; the focus messages do that.
    if (Focused()) SkinData().HasFocus = true;
    TsSkinnedControl::Invalidate();
}

void TsCustomComboBox::CreateParams(TCreateParams& params) {
    TsSkinnedControl::CreateParams(params);
    // Drop-down styles become owner-drawn fixed, so the window class asks the control to measure
    // and draw items, which MeasureOwnItem and DrawItem answer.
    if (Style() == csDropDown || Style() == csDropDownList) params.Style |= CBS_OWNERDRAWFIXED;
}

void TsCustomComboBox::CreateWnd() {
    TsSkinnedControl::CreateWnd();
    // The skin data loads only once the window handle exists.
    SkinData().Loaded();
}

int TsCustomComboBox::CacheHeight() const {
    // For csSimple the cache covers only the edit line: ItemHeight 15 gives 23. Other styles cache
    // the full height.
    if (Style() == csSimple) return const_cast<TsCustomComboBox*>(this)->ItemHeight() + 8;
    return Height();
}

void TsCustomComboBox::PrepareCache() {
    TsCtrlSkinData& data = SkinData();
    data.PrepareCacheBitmap();
    TBitmap& cache = *data.CacheBitmap;
    const int height = CacheHeight();
    // The cache is sized to the control width and cache height whenever its height differs.
    if (cache.Height() != height) cache.SetSize(Width(), height);
    // Face state 1 while hot or focused, else 0.
    const int state = data.IsHotOrFocused() ? 1 : 0;
    const TsBackgroundSource backdrop = data.GetParentBackground();
    PaintControlFace(data, backdrop, state, RECT{0, 0, Width(), height}, POINT{Left(), Top()}, cache, true);
    if (Style() != csSimple) {
        const RECT button = ButtonRect();
        // The item field lies 3 px inside the border and ends 1 px before the button, mirrored in
        // right-to-left layout.
        RECT item = UseRightToLeftAlignment() ? RECT{button.right + 1, 3, Width() - 3, height - 3}
                                              : RECT{3, 3, button.left - 1, height - 3};
        TOwnerDrawState itemState = ODS_COMBOBOXEDIT;
        // Only the drop-down-list and owner-draw styles show the focused item selected; csDropDown
        // shows its edit text instead.
        if (ComboFocused() && (Style() == csDropDownList || OwnerDrawStyle(Style())))
            itemState |= odSelected | odFocused;
        TCanvas& canvas = Canvas();
        // The control's canvas is pointed at the cache DC for the call, so DrawItem's final copy
        // lands in the cache. The previous DC, or nullptr if there was none, is put back
        // afterwards.
        HDC saved = ComboCanvasDC(canvas);
        canvas.SetHandle(cache.Canvas().Handle());
        DrawItem(ItemIndex(), item, itemState);
        canvas.SetHandle(saved);
        // Painted after the item so the button lies on top of it.
        PaintButton();
    }
    // Owner-drawn boxes keep the look their handler gave them; others get the disabled look
    // blended over the cache.
    if (!Enabled() && !IsOwnerDrawn()) ApplyDisabledLook(cache, disabledKind_, Color(), backdrop, POINT{Left(), Top()});
    // Until something marks the background dirty again, PaintTo reuses this cache.
    data.BackgroundDirty = false;
}

// Returns without drawing when there is no manager, no cache, or an empty button (csSimple gives
// width 0). The COMBOBTN section reads its backdrop from a copy of the cache, because it paints
// into the cache itself.
void PaintComboButton(TsCommonData& data, RECT button, int state, int glyphHeight, int controlHeight) {
    TsSkinManager* manager = data.GetSkinManager();
    if (manager == nullptr || data.CacheBitmap == nullptr || button.right <= button.left) return;
    TBitmap& cache = *data.CacheBitmap;
    const int buttonSection = GetSectionIndex(manager->Tables(), "COMBOBTN");
    if (buttonSection >= 0) {
        auto copy = NewPf32Bitmap(cache.Width(), cache.Height());
        BitBlt(copy->Canvas().Handle(), 0, 0, cache.Width(), cache.Height(), cache.Canvas().Handle(), 0, 0, SRCCOPY);
        PaintSkinSection(buttonSection, "COMBOBTN", InitBackgroundSource(copy.get(), 0, 0), state, button, POINT{0, 0},
                         cache, manager);
    }
    const int glyph = manager->GetMaskIndex(data.SectionIndex, data.SkinSection(), "GLYPHMASK");
    if (!IsValidMaskIndex(manager->Tables(), glyph)) return;
    const TsMaskData& mask = manager->Tables().Masks[static_cast<size_t>(glyph)];
    // The glyph is centred in the button and over the control height. With the button at x 101 and
    // width 18, a 10 px mask frame and 16 px glyph in a 22 px control, it lands at (105, 3).
    const POINT at{button.left + (button.right - button.left - MaskFrameWidth(mask)) / 2,
                   (controlHeight - glyphHeight) / 2};
    DrawMaskGlyph(cache, at, state, 1, mask, InitBackgroundSource(&cache, 0, 0));
}

int ComboGlyphHeight(const TsCommonData& data) {
    TsSkinManager* manager = data.GetSkinManager();
    // Falls back to 16 px when the control is unskinned, the mask is invalid or the mask's state
    // height is not positive.
    if (manager == nullptr || !data.IsSkinned()) return kComboGlyphHeight;
    const int glyph = manager->GetMaskIndex(data.SectionIndex, data.SkinSection(), "GLYPHMASK");
    if (!IsValidMaskIndex(manager->Tables(), glyph)) return kComboGlyphHeight;
    const int height = MaskStateHeight(manager->Tables().Masks[static_cast<size_t>(glyph)]);
    return height > 0 ? height : kComboGlyphHeight;
}

void TsCustomComboBox::PaintButton() {
    TsCtrlSkinData& data = SkinData();
    // State 2 while the list is dropped down, 1 while hot or focused, else 0.
    const int state = droppedDown_ ? 2 : data.IsHotOrFocused() ? 1 : 0;
    PaintComboButton(data, ButtonRect(), state, GlyphHeight(), Height());
}

void TsCustomComboBox::PaintTo(HDC given) {
    if (!Showing() || !HandleAllocated()) return;
    TsCtrlSkinData& data = SkinData();
    // The scope supplies the DC to paint into; nothing is drawn when it yields none.
    TsWindowDCScope target(Handle(), given);
    HDC dc = target.Handle();
    if (dc == nullptr) return;
    data.SetUpdating(data.CheckUpdating());
    // While skin painting is suspended, only the recorded print target, or any DC when none is
    // recorded, is served.
    if (SkinPaintingSuspended() && !(data.PrintTarget == nullptr || data.PrintTarget == dc)) return;
    if (data.PaintSuspended) return;
    // The cache is rebuilt when it is marked dirty, when the control was or is partly outside its
    // parent, and on every paint of an owner-drawn box.
    data.BackgroundDirty =
        data.BackgroundDirty || data.PartlyVisible || SendSkinQuery(Parent(), scIsPartlyOutside) != 0 || IsOwnerDrawn();
    // Recomputed after the dirty test, so it feeds the test of the following paint.
    data.PartlyVisible = Parent() == nullptr || !RectContains(Parent()->ClientRect(), BoundsRect());
    if (data.BackgroundDirty) PrepareCache();
    // The border is painted before the cache is copied over the DC.
    PaintControlBorder(data, 0);
    TBitmap& cache = *data.CacheBitmap;
    HDC source = cache.Canvas().Handle();
    const int height = CacheHeight();
    switch (Style()) {
        case csDropDown:
            if (ComboFocused()) {
                // While focused, csDropDown copies only the frame strips and the button, so the
                // live edit inside is not overdrawn.
                CopyFrameStrips(dc, 0, 0, Width(), height, source, 0, 0, 3);
                const RECT b = ButtonRect();
                BitBlt(dc, b.left, b.top, b.right - b.left, b.bottom - b.top, source, b.left, b.top, SRCCOPY);
            } else {
                BitBlt(dc, 0, 0, Width(), height, source, 0, 0, SRCCOPY);
            }
            break;
        // csSimple copies only the frame; the edit and list inside paint themselves.
        case csSimple: CopyFrameStrips(dc, 0, 0, Width(), height, source, 0, 0, 3); break;
        default: BitBlt(dc, 0, 0, Width(), Height(), source, 0, 0, SRCCOPY); break;
    }
}

// ---------------------------------------------------------------------------------------------
// Items

void TsCustomComboBox::DrawItem(int index, RECT rect, TOwnerDrawState state) {
    // The skinned path builds the item off screen, while the unskinned path draws straight on the
    // canvas.
    if (SkinData().IsSkinned())
        DrawItemSkinned(index, rect, state);
    else
        DrawItemUnskinned(index, rect, state);
}

void TsCustomComboBox::DrawItemUnskinned(int index, RECT rect, TOwnerDrawState state) {
    TCanvas& canvas = Canvas();
    // Draws nothing while the canvas has no DC.
    if (!canvas.HandleAllocated()) return;
    canvas.Font().Assign(Font());
    const bool selected = (state & odSelected) != 0;
    canvas.Brush().SetColor(selected ? clHighlight : Color());
    canvas.Font().SetColor(selected ? clHighlightText : Font().Color());
    canvas.FillRect(rect);
    // An invalid index (an empty list, nothing selected) draws no text.
    if (index < 0 || index >= Items().Count()) return;
    RECT text{rect.left + 2, rect.top, rect.right - 2, rect.bottom};
    if (OwnerDrawStyle(Style()) && OnDrawItem) {
        // The handler gets the text rectangle, inset 2 px on each side, after the background has
        // been filled.
        OnDrawItem(this, index, text, state);
    } else {
        canvas.Brush().SetStyle(bsClear);
        DrawTextOnDC(canvas.Handle(), Items().Strings(index), text,
                     DT_SINGLELINE | DT_EXPANDTABS | DT_NOCLIP | DT_NOPREFIX);
    }
    // The focus frame surrounds the whole item rectangle, not only the text.
    if ((state & odFocused) != 0) DrawFocusRect(canvas.Handle(), &rect);
}

void TsCustomComboBox::DrawItemSkinned(int index, RECT rect, TOwnerDrawState state) {
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    // An empty or inverted rectangle draws nothing.
    if (w <= 0 || h <= 0) return;
    TsCtrlSkinData& data = SkinData();
    TsSkinManager* manager = data.GetSkinManager();
    const bool editPart = (state & ODS_COMBOBOXEDIT) != 0;
    const bool selected = (state & odSelected) != 0;
    const bool validIndex = index >= 0 && index < Items().Count();
    auto item = NewPf32Bitmap(w, h);
    TCanvas& canvas = item->Canvas();
    canvas.Font().Assign(Font());
    // Only the edit part uses the face cache as its backdrop, copied from the item's own position
    // so the field blends with the face.
    TBitmap* backdrop = editPart ? data.CacheBitmap.get() : nullptr;
    int selectionSection = -1;
    // Selected items are filled with the selection colour, then overlaid with the SELECTION
    // section when the skin has one; the font then takes the manager's selection font colour.
    if (selected) {
        selectionSection = manager != nullptr ? GetSectionIndex(manager->Tables(), "SELECTION") : -1;
        const TColor colour = manager != nullptr ? manager->GetSelectionColor(true) : clHighlight;
        FillBitmapRect32(*item, RECT{0, 0, w, h}, colour);
        if (selectionSection >= 0)
            PaintSkinSection(selectionSection, "SELECTION", InitBackgroundSource(item.get(), 0, 0), 1, RECT{0, 0, w, h},
                             POINT{0, 0}, *item, manager);
        canvas.Font().SetColor(manager != nullptr ? manager->GetSelectionFontColor(true) : clHighlightText);
    } else {
        // Unselected list items take the manager's global hot colour when there is a manager. The
        // edit part, or any item without a backdrop, is filled with the control's Color.
        const TColor colour = !editPart && manager != nullptr ? manager->GetGlobalHotColor() : Color();
        if (backdrop != nullptr && !backdrop->Empty())
            BitBlt(canvas.Handle(), 0, 0, w, h, backdrop->Canvas().Handle(), rect.left, rect.top, SRCCOPY);
        else
            FillBitmapRect32(*item, RECT{0, 0, w, h}, colour);
    }
    const bool userDraws = OwnerDrawStyle(Style()) && static_cast<bool>(OnDrawItem);
    if (!userDraws) {
        UINT flags = DT_SINGLELINE | DT_EXPANDTABS | DT_NOCLIP | DT_NOPREFIX;
        if (UseRightToLeftAlignment()) flags |= DT_RIGHT;
        if (UseRightToLeftReading()) flags |= DT_RTLREADING;
        RECT r{0, 0, w, h};
        // The csDropDown edit part draws the control's Text across the full rectangle (the else
        // branch); every other case draws the item string inset 2 px.
        if (!editPart || Style() != csDropDown) {
            r = RECT{2, 0, w - 2, h};
            // An invalid index (an empty list, nothing selected) draws no text.
            if (validIndex) {
                const std::string& text = Items().Strings(index);
                // Without a SELECTION section the text is drawn transparently in a plain colour;
                // with one, WriteSectionText takes the section's colours.
                if (selectionSection < 0) {
                    // Unselected text uses the control's font colour in the edit part and the
                    // manager's edit font colour in the list.
                    if (!selected)
                        canvas.Font().SetColor(
                            editPart ? Font().Color()
                                     : (manager != nullptr ? manager->GetEditFontColor() : Font().Color()));
                    SetBkMode(canvas.Handle(), TRANSPARENT);
                    canvas.Brush().SetStyle(bsClear);
                    DrawTextOnDC(canvas.Handle(), text, r, flags);
                } else {
                    WriteSectionText(canvas, text, true, r, flags, selectionSection, true, manager);
                }
            }
            // The focus frame is drawn only when no selection section was painted.
            if ((state & odFocused) != 0 && selectionSection < 0) {
                RECT focus{0, 0, w, h};
                DrawFocusRect(canvas.Handle(), &focus);
            }
        } else {
            canvas.Brush().SetStyle(bsClear);
            SetBkMode(canvas.Handle(), TRANSPARENT);
            DrawTextOnDC(canvas.Handle(), Text(), r, flags);
        }
    } else if (validIndex) {
        TCanvas& own = Canvas();
        HDC saved = ComboCanvasDC(own);
        own.SetHandle(canvas.Handle());
        const int dcState = SaveDC(canvas.Handle());
        // Shifting the window origin lets the handler draw in control coordinates. For rect
        // (3,3,…), a point the handler draws at (3,3) lands at (0,0) of the item bitmap; RestoreDC
        // undoes the shift.
        SetWindowOrgEx(canvas.Handle(), rect.left, rect.top, nullptr);
        OnDrawItem(this, index, rect, state);
        RestoreDC(canvas.Handle(), dcState);
        own.SetHandle(saved);
    }
    // Copied to wherever the control's canvas currently points, such as the cache during
    // PrepareCache; nothing is copied when it has no DC.
    if (HDC target = ComboCanvasDC(Canvas())) BitBlt(target, rect.left, rect.top, w, h, canvas.Handle(), 0, 0, SRCCOPY);
}

// ---------------------------------------------------------------------------------------------
// Messages

void TsCustomComboBox::ComboWndProc(TMessage& message, HWND comboWnd, WNDPROC comboProc) {
    // Non-blocked system keys still pass: Alt+F4 (115) is not blocked here because blockF4 is
    // false.
    if (ReadOnly) {
        // Alt+Down and Alt+Up at the edit part would drop the list that picks another item.
        if (message.Msg == WM_SYSKEYDOWN && ComboReadOnlyBlocksKey(message.WParam, false)) return;
        // Typing, clipboard and undo messages are swallowed whole, so the inner window never
        // changes the text.
        switch (message.Msg) {
            case WM_KEYDOWN:
            case WM_KEYUP:
            case WM_CHAR:
            case WM_SYSKEYUP:
            case WM_CUT:
            case WM_PASTE:
            case WM_CLEAR:
            case WM_UNDO:
            case CN_KEYDOWN:
            case CN_CHAR:
            case CN_SYSKEYDOWN:
            case CN_SYSCHAR: return;
            default: break;
        }
    }
    // While the box is not live (unfocused, disabled or read-only), the inner window's painting is
    // suppressed so the cached face stays. Once live, it paints normally.
    if (SkinData().IsSkinned() && !ComboGoing(*this) && Style() != csSimple) {
        const bool live = ComboFocused() && Enabled() && !ReadOnly;
        switch (message.Msg) {
            case WM_PAINT:
                if (!live) {
                    // Frame included: a dropped list's border left in the update would bring
                    // this paint back for ever.
                    RedrawWindow(comboWnd, nullptr, nullptr, RDW_VALIDATE | RDW_FRAME | RDW_NOCHILDREN);
                    message.Result = 0;
                    return;
                }
                break;
            case WM_ERASEBKGND:
            case WM_NCPAINT:
                if (!live) {
                    // Reports the background as erased so the inner window does not clear it.
                    message.Result = 1;
                    return;
                }
                break;
            default: break;
        }
    }
    TsSkinnedControl::ComboWndProc(message, comboWnd, comboProc);
}

// Returns true when the message is fully handled. Load, remove and refresh act only on commands
// from this control's own manager.
bool TsCustomComboBox::HandleSkinCommand(TMessage& message) {
    if (message.Msg != SkinCommandMessage) return false;
    TsCtrlSkinData& data = SkinData();
    const bool own = IsOwnManagerCommand(message, data);
    switch (SkinCommandOf(message.WParam)) {
        case scSkinLoaded:
            if (!own) return false;
            SharedControlMessageHandler(message, &data);
            // adaptedList_ and listAdapter_ are set together by AdaptList, so the adapted list
            // hears of the new skin too.
            if (listAdapter_ != nullptr) SendMessage(adaptedList_, message.Msg, message.WParam, message.LParam);
            return true;
        case scSkinRemoved:
            if (!own) return false;
            SharedControlMessageHandler(message, &data);
            // Colours the user did not set go back to the platform's window colours.
            if (!data.CustomColor()) SetColor(clWindow);
            if (!data.CustomFont()) Font().SetColor(clWindowText);
            DropListAdapter();
            return true;
        case scRefreshFromSkin:
            if (!own) return false;
            SharedControlMessageHandler(message, &data);
            Repaint();
            return true;
        case scResumePainting:
            // Handled only when painting was being held back; then it is released and drawn.
            if (!data.CheckUpdating()) return false;
            data.SetUpdating(false);
            Repaint();
            return true;
        case scIsSkinned: message.Result = 1; return true;
        case scGetApplication: message.Result = reinterpret_cast<LRESULT>(Application); return true;
        // Returns false, so the message still goes on after the leave is performed.
        case scGraphicMouseLeave: Perform(CM_MOUSELEAVE, 0, 0); return false;
        default: return false;
    }
}

// Returns true to swallow the message. F4 is blocked here as well, so no key opens the list.
bool TsCustomComboBox::ReadOnlyGuard(TMessage& message) {
    if (!ReadOnly) return false;
    if (IsKeyMessage(message.Msg)) return ComboReadOnlyBlocksKey(message.WParam, true);
    switch (message.Msg) {
        case WM_CHAR: return true;
        case WM_COMMAND:
        // Only CBN_DROPDOWN is swallowed; other notifications pass.
        case CN_COMMAND: return HIWORD(message.WParam) == kCbnDropDown;
        case WM_LBUTTONDOWN:
            // A click still gives focus but never drops the list.
            if (CanFocus() && !Focused()) SetFocus();
            return true;
        case WM_LBUTTONDBLCLK:
            if (CanFocus() && !Focused()) SetFocus();
            if (OnDblClick) OnDblClick(this);
            return true;
        default: return false;
    }
}

void TsCustomComboBox::AdaptList(HWND list) {
    // Takes a list only once: not while loading, not while an adapter exists and not for a null
    // handle. DropListAdapter resets this.
    if ((ComponentState() & csLoading) != 0 || listAdapter_ != nullptr || list == nullptr) return;
    adaptedList_ = list;
    listAdapter_ =
        std::make_unique<TacComboListWnd>(list, Style() == csSimple, true, "EDIT", SkinData().GetSkinManager());
}

void TsCustomComboBox::MouseHover(TMessage& message) {
    TsCtrlSkinData& data = SkinData();
    const bool enter = message.Msg == CM_MOUSEENTER;
    if (!enter && HandleAllocated()) {
        POINT cursor{};
        GetCursorPos(&cursor);
        RECT window{};
        GetWindowRect(Handle(), &window);
        // A leave while the cursor is still inside the window rectangle is ignored.
        if (PtInRect(&window, cursor)) return;  // moved onto the inner edit
    }
    // A repeated enter is ignored, so the glow is not rebuilt.
    if (enter && data.MouseInside) return;
    if (enter && data.GetSkinManager() != nullptr) data.GetSkinManager()->SetActiveControl(this);
    data.MouseInside = enter;
    data.BackgroundDirty = true;
    Repaint();
    TsSkinnedControl::WndProc(message);
    // Entering replaces any existing glow; leaving frees all glow effects.
    if (enter) {
        if (data.GlowSlot != -1) RemoveGlowEffect(data.GlowSlot);
        data.UpdateGlow(false, nullptr);
    } else {
        FreeAllGlowEffects(false);
    }
}

// Returns true when the message is fully handled; false lets WndProc continue with the shared
// handler and the base.
bool TsCustomComboBox::SkinnedMessage(TMessage& message) {
    TsCtrlSkinData& data = SkinData();
    switch (message.Msg) {
        case WM_SETFOCUS:
        case CM_ENTER:
            if (!CanFocus()) return false;
            data.HasFocus = true;
            data.MouseInside = false;
            data.BackgroundDirty = true;
            TsSkinnedControl::WndProc(message);
            Repaint();
            return true;
        case WM_KILLFOCUS:
        case CM_EXIT:
            // A dropped list is closed when focus leaves.
            if (HandleAllocated() && droppedDown_) SetDroppedDown(false);
            data.HasFocus = false;
            data.MouseInside = false;
            data.BackgroundDirty = true;
            TsSkinnedControl::WndProc(message);
            Repaint();
            return true;
        // A DC in wParam is painted into without BeginPaint. Otherwise BeginPaint and EndPaint
        // validate the area, and painting is skipped while skin painting is suspended.
        case WM_PAINT: {
            PAINTSTRUCT ps{};
            HDC given = reinterpret_cast<HDC>(message.WParam);
            if (given == nullptr) BeginPaint(Handle(), &ps);
            if (!SkinPaintingSuspended() || given != nullptr) PaintTo(given);
            if (given == nullptr) EndPaint(Handle(), &ps);
            message.Result = 0;
            return true;
        }
        case WM_NCPAINT:
            if (SkinPaintingSuspended()) PaintTo(nullptr);
            // The base never sees this message in the skinned path.
            message.Result = 0;
            return true;
        case WM_PRINT: {
            data.SetUpdating(false);
            HDC dc = reinterpret_cast<HDC>(message.WParam);
            PaintTo(dc);
            // A focused csDropDown copies only its frame in PaintTo, so here the whole cache is
            // copied to give the printed image the full face.
            if (Style() == csDropDown && data.HasFocus && dc != nullptr)
                BitBlt(dc, 0, 0, Width(), Height(), data.CacheBitmap->Canvas().Handle(), 0, 0, SRCCOPY);
            return true;
        }
        case WM_SETFONT:
        case CM_VISIBLECHANGED:
        case CM_ENABLEDCHANGED:
        case CM_COLORCHANGED:
        // Marked dirty and passed on, so the base still handles the change.
        case CM_MOUSEWHEEL: data.BackgroundDirty = true; return false;
        case WM_COMMAND:
            // Read-only, the box takes no command from its inner windows.
            if (ReadOnly) return true;
            // Any command clears droppedDown_ and repaints from a rebuilt cache before the base
            // handles it.
            droppedDown_ = false;
            data.BackgroundDirty = true;
            PaintTo(nullptr);
            return false;
        // lParam carries the list window; AdaptList skins it the first time.
        case WM_CTLCOLORLISTBOX: AdaptList(reinterpret_cast<HWND>(message.LParam)); return false;
        case CM_MOUSEENTER:
        case CM_MOUSELEAVE:
            if ((ComponentState() & csDesigning) != 0) return false;
            // While the list is dropped, hover changes go only to the base and leave the look
            // unchanged.
            if (droppedDown_) {
                TsSkinnedControl::WndProc(message);
                return true;
            }
            MouseHover(message);
            return true;
        case CN_COMMAND:
            // These notifications track droppedDown_, which gives the button its pressed state 2.
            if (HIWORD(message.WParam) == kCbnDropDown) {
                droppedDown_ = true;
            } else if (HIWORD(message.WParam) == kCbnCloseUp) {
                droppedDown_ = false;
                data.BackgroundDirty = true;
                PaintTo(nullptr);
            }
            return false;
        default: return false;
    }
}

// Runs after the base for messages the skinned handlers passed on.
void TsCustomComboBox::AfterStandard(TMessage& message) {
    TsCtrlSkinData& data = SkinData();
    switch (message.Msg) {
        case WM_SETFONT:
        case CM_ENABLEDCHANGED: Repaint(); break;
        case CB_SETCURSEL:
        case CM_TEXTCHANGED:
        case CM_CHANGED:
            data.BackgroundDirty = true;
            Repaint();
            break;
        case CM_FONTCHANGED:
            // Re-applies the current item height to the window after a font change, but only while
            // it is visible.
            if (HandleAllocated() && IsWindowVisible(Handle())) SetItemHeight(ItemHeight());
            break;
        default:
            if (message.Msg == SkinCommandMessage && SkinCommandOf(message.WParam) == scMenuNotify)
                message.Result = droppedDown_ ? 1 : 0;
            break;
    }
}

// The window class sizes the edit field and the list items of the drawn styles from this answer:
// a line of the font, so that the item's text fills its field from top to bottom.
bool TsCustomComboBox::MeasureOwnItem(TMessage& message) {
    // Only styles that are not owner-drawn are measured here, and only when lParam points to a
    // structure.
    if (message.Msg != CN_MEASUREITEM || OwnerDrawStyle(Style()) || message.LParam == 0) return false;
    auto& item = *reinterpret_cast<MEASUREITEMSTRUCT*>(message.LParam);
    // A font line of 19 px gives 15; the height is never below 1.
    item.itemHeight = static_cast<UINT>(std::max(1, GetFontLineHeight(Font().Handle()) - 4));
    message.Result = 1;
    return true;
}

void TsCustomComboBox::WndProc(TMessage& message) {
    // Skin commands, item measuring and the read-only guard come first. A message any of them ends
    // also skips the bound label.
    if (HandleSkinCommand(message)) return;
    if (MeasureOwnItem(message)) return;
    if (ReadOnlyGuard(message)) return;
    // Controls that cannot paint, or are unskinned, go straight to the base.
    if (ControlCanPaint(this) && SkinData().IsSkinned()) {
        if (!SkinnedMessage(message)) {
            if (!SharedControlMessageHandler(message, &SkinData())) {
                TsSkinnedControl::WndProc(message);
                AfterStandard(message);
            }
        }
    } else {
        TsSkinnedControl::WndProc(message);
    }
    // The bound label follows every message that reaches this point.
    FollowWithBoundLabel(boundLabel_.get(), *this, disabledKind_, message);
}

}  // namespace parch
