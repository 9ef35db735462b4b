/*
 * Lays out and paints buttons that show a glyph and a caption. ArrangeButtonGlyph places the glyph
 * and text for a layout, margin and spacing. DrawButtonGlyphAndCaption measures the caption, cuts
 * the state's picture out of a glyph strip and paints both. TSpeedButton paints itself in Paint,
 * and buttons with the same nonzero GroupIndex under one parent put each other up by broadcasting
 * CM_BUTTONPRESSED. TBitBtn is an owner-drawn window button that paints in DrawItem; any Kind but
 * bkCustom gives it a caption, a modal result and a drawn glyph.
 */
#include "framework/Buttons.h"

#include <algorithm>

#include "framework/Actions.h"
#include "framework/ControlInternals.h"
#include "framework/PropertyText.h"
#include "platform/gdi/DrawText.h"
#include "platform/gdi/Drawing.h"
#include "platform/gdi/Rects.h"
#include "platform/win/WinApi.h"

namespace parch {

// Places everything relative to the client's top-left and then shifts by the client origin plus
// offset. A margin or spacing of -1 takes a share of the free space. Example: blGlyphLeft, client
// 100 wide, glyph 16, text 40, both -1: margin = spacing = (100-16-40)/3 = 14, so the glyph is at
// 14 and the text at 44.
TButtonArrangement ArrangeButtonGlyph(const RECT& client, POINT offset, SIZE glyphSize, SIZE textSize,
                                      TButtonLayout layout, int margin, int spacing) {
    POINT clientSize{client.right - client.left, client.bottom - client.top};
    POINT glyph{}, text{};
    bool horizontal = layout == blGlyphLeft || layout == blGlyphRight;
    if (horizontal) {
        // Across the layout, items are centred, and the +1 puts an odd pixel above. Example:
        // client 23 high, glyph 16 gives (23-16+1)/2 = 4, with 3 below.
        glyph.y = (clientSize.y - glyphSize.cy + 1) / 2;
        text.y = (clientSize.y - textSize.cy + 1) / 2;
    } else {
        glyph.x = (clientSize.x - glyphSize.cx + 1) / 2;
        text.x = (clientSize.x - textSize.cx + 1) / 2;
    }
    // With only a glyph or only text, spacing becomes 0 even when it was -1. A margin of -1 then
    // centres the single item.
    if (textSize.cx == 0 || glyphSize.cx == 0) spacing = 0;
    int along = horizontal ? clientSize.x : clientSize.y;
    int glyphAlong = horizontal ? glyphSize.cx : glyphSize.cy;
    int textAlong = horizontal ? textSize.cx : textSize.cy;
    if (margin == -1) {
        if (spacing == -1) {
            margin = (along - glyphAlong - textAlong) / 3;
            spacing = margin;
        } else {
            // Spacing fixed, margin automatic: the whole glyph-spacing-text block is centred.
            // Example: 100 wide, glyph 16, spacing 4, text 40 gives margin (100-60+1)/2 = 20.
            margin = (along - (glyphAlong + spacing + textAlong) + 1) / 2;
        }
    } else if (spacing == -1) {
        // Margin fixed, spacing automatic: the text sits midway in what is left. Example: 100
        // wide, margin 2, glyph 16, text 40 gives spacing (100-18-40)/2 = 21.
        spacing = (along - (margin + glyphAlong) - textAlong) / 2;
    }
    switch (layout) {
        case blGlyphLeft:
            glyph.x = margin;
            text.x = glyph.x + glyphSize.cx + spacing;
            break;
        case blGlyphRight:
            // For the right and bottom layouts the glyph is measured from the far edge, and the
            // text goes before it.
            glyph.x = clientSize.x - margin - glyphSize.cx;
            text.x = glyph.x - spacing - textSize.cx;
            break;
        case blGlyphTop:
            glyph.y = margin;
            text.y = glyph.y + glyphSize.cy + spacing;
            break;
        case blGlyphBottom:
            glyph.y = clientSize.y - margin - glyphSize.cy;
            text.y = glyph.y - spacing - textSize.cy;
            break;
    }
    int dx = client.left + offset.x, dy = client.top + offset.y;
    TButtonArrangement result;
    result.GlyphPos = {glyph.x + dx, glyph.y + dy};
    // TextBounds is exactly the measured text size at its computed place.
    result.TextBounds = {text.x + dx, text.y + dy, text.x + dx + textSize.cx, text.y + dy + textSize.cy};
    return result;
}

void DrawButtonGlyphAndCaption(TCanvas& canvas, TBitmap& glyph, int numGlyphs, const TButtonFace& look,
                               const RECT& face, POINT offset, UINT textFlags) {
    // The strip holds numGlyphs pictures side by side; a strip 64 wide with 4 pictures gives 16
    // each. An empty bitmap gives size 0 by 0, which means no glyph.
    int glyphWidth = glyph.Empty() ? 0 : glyph.Width() / std::max(numGlyphs, 1);
    SIZE glyphSize{glyphWidth, glyphWidth ? glyph.Height() : 0};
    RECT textRect{0, 0, 0, 0};
    if (!look.Caption.empty()) {
        // Measured against the face width with DT_CALCRECT. Only the size is used;
        // ArrangeButtonGlyph decides the place.
        textRect.right = face.right - face.left;
        DrawText(canvas.Handle(), look.Caption.c_str(), -1, &textRect, DT_CALCRECT | DT_SINGLELINE);
    }
    SIZE textSize{textRect.right - textRect.left, textRect.bottom - textRect.top};
    TButtonArrangement place =
        ArrangeButtonGlyph(face, offset, glyphSize, textSize, look.Layout, look.Margin, look.Spacing);
    if (glyphWidth > 0) {
        // The picture for the state, the first one where the strip has none of its own.
        int index = look.GlyphIndex < numGlyphs ? look.GlyphIndex : 0;
        // Example: with pictures 16 wide, index 2 takes x from 32 to 48.
        RECT source{index * glyphWidth, 0, (index + 1) * glyphWidth, glyphSize.cy};
        RECT dest{place.GlyphPos.x, place.GlyphPos.y, place.GlyphPos.x + glyphWidth, place.GlyphPos.y + glyphSize.cy};
        // The picture is copied into its own bitmap so that it alone is drawn transparent, at its
        // own size.
        TBitmap part;
        part.SetSize(glyphWidth, glyphSize.cy);
        part.Canvas().CopyRect({0, 0, glyphWidth, glyphSize.cy}, glyph.Canvas(), source);
        part.SetTransparent(true);
        canvas.StretchDraw(dest, &part);
    }
    // A clear brush leaves the face showing behind the text.
    canvas.Brush().SetStyle(bsClear);
    RECT text = place.TextBounds;
    if (look.Disabled) {
        // Embossed: a light copy one pixel down and right under a shadowed one.
        OffsetRect(&text, 1, 1);
        canvas.Font().SetColor(clBtnHighlight);
        DrawText(canvas.Handle(), look.Caption.c_str(), -1, &text, textFlags);
        OffsetRect(&text, -1, -1);
        canvas.Font().SetColor(clBtnShadow);
    }
    // Drawn in the font's own colour, or for a disabled button in the shadow colour as the upper
    // copy.
    DrawText(canvas.Handle(), look.Caption.c_str(), -1, &text, textFlags);
}

TSpeedButton::TSpeedButton(TComponent* owner) : TGraphicControl(owner), glyph_(std::make_unique<TBitmap>()) {
    // Click comes from MouseUp: on release inside, after the state changed.
    SetControlStyle(csCaptureMouse | csDoubleClicks);
    // The default bounds are 23 wide and 22 high at the origin.
    StoreBounds(0, 0, 23, 22);
    SetParentFont(true);
    SetColor(clBtnFace);
    glyph_->OnChange = [this] { Invalidate(); };
}

TSpeedButton::~TSpeedButton() {
    // The handler is cleared so that a change event raised while glyph_ is being torn down does
    // not call Invalidate on a dying control.
    glyph_->OnChange = nullptr;
}

void TSpeedButton::SetGroupIndex(int value) {
    if (value == groupIndex_) return;
    groupIndex_ = value;
    // A new group index is broadcast so that the group's other buttons match it.
    UpdateExclusive();
}

void TSpeedButton::SetDown(bool value) {
    // Only grouped buttons stay down; with GroupIndex 0, Down is always false.
    if (groupIndex_ == 0) value = false;
    if (value == down_) return;
    if (down_ && !value && !allowAllUp_) return;  // one of the group stays down
    down_ = value;
    state_ = value ? bsExclusive : bsUp;
    Invalidate();
    // Going down tells the group, and its other members go up in ButtonPressed.
    if (value) UpdateExclusive();
}

void TSpeedButton::SetAllowAllUp(bool value) {
    if (value == allowAllUp_) return;
    allowAllUp_ = value;
    UpdateExclusive();
}

void TSpeedButton::UpdateExclusive() {
    if (groupIndex_ == 0 || !Parent()) return;
    // The group rides in WParam and the sender in LParam. This button receives the broadcast too
    // and ignores its own message.
    TMessage message{CM_BUTTONPRESSED, static_cast<WPARAM>(groupIndex_), reinterpret_cast<LPARAM>(this), 0};
    Parent()->Broadcast(message);
}

void TSpeedButton::ButtonPressed(int group, TSpeedButton* sender) {
    if (group != groupIndex_ || sender == this) return;
    // Another member went down, so this one goes up. The sender's AllowAllUp is copied either way,
    // so the whole group shares one setting.
    if (sender->down_ && down_) {
        down_ = false;
        state_ = bsUp;
        Invalidate();
    }
    allowAllUp_ = sender->allowAllUp_;
}

void TSpeedButton::SetFlat(bool value) {
    if (value == flat_) return;
    flat_ = value;
    Invalidate();
}

void TSpeedButton::SetNumGlyphs(int value) {
    // Example: 0 becomes 1 and 6 becomes 4.
    value = std::clamp(value, 1, 4);
    if (value == numGlyphs_) return;
    numGlyphs_ = value;
    Invalidate();
}

void TSpeedButton::SetLayout(TButtonLayout value) {
    if (value == layout_) return;
    layout_ = value;
    Invalidate();
}

void TSpeedButton::SetMargin(int value) {
    // -1 is the automatic margin, and values below it are ignored.
    if (value == margin_ || value < -1) return;
    margin_ = value;
    Invalidate();
}

void TSpeedButton::SetSpacing(int value) {
    if (value == spacing_) return;
    spacing_ = value;
    Invalidate();
}

void TSpeedButton::SetTransparent(bool value) {
    if (value == transparent_) return;
    transparent_ = value;
    Invalidate();
}

void TSpeedButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TGraphicControl::MouseDown(button, shift, x, y);
    // The base handler always runs first. Only a left press on an enabled button starts a drag,
    // and a button already down keeps its exclusive face.
    if (button != mbLeft || !Enabled()) return;
    if (!down_) {
        state_ = bsDown;
        Invalidate();
    }
    dragging_ = true;
}

void TSpeedButton::MouseMove(TShiftState shift, int x, int y) {
    TGraphicControl::MouseMove(shift, x, y);
    if (!dragging_) return;
    bool inside = PtInRect(ClientRect(), {x, y});
    // During a drag the face follows the pointer: pressed inside, up outside. A button that is
    // already down stays exclusive.
    TButtonState newState = down_ ? bsExclusive : (inside ? bsDown : bsUp);
    if (newState != state_) {
        state_ = newState;
        Invalidate();
    }
}

void TSpeedButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TGraphicControl::MouseUp(button, shift, x, y);
    if (!dragging_ || button != mbLeft) return;
    dragging_ = false;
    // A click counts only when the button is released inside the client area.
    bool doClick = PtInRect(ClientRect(), {x, y});
    if (groupIndex_ == 0) {
        state_ = bsUp;
        // Ungrouped buttons spring back up. mouseInControl_ follows where the release happened,
        // which decides a flat button's hover face.
        mouseInControl_ = doClick;
    } else if (doClick) {
        // Toggles Down. When AllowAllUp is false, SetDown refuses to go up and returns early,
        // leaving state_ as it was.
        SetDown(!down_);
    } else if (down_) {
        state_ = bsExclusive;
    } else {
        state_ = bsUp;
    }
    Invalidate();
    // Click comes after Down has changed, so OnClick sees the new value.
    if (doClick) Click();
}

void TSpeedButton::ActionChange(TBasicAction* sender, bool checkDefaults) {
    TGraphicControl::ActionChange(sender, checkDefaults);
    // With checkDefaults set, the action's Checked is taken only while the button is up. Otherwise
    // it always overrides Down, except that SetDown still forces false at GroupIndex 0.
    if (auto* action = dynamic_cast<TCustomAction*>(sender); action && (!checkDefaults || !down_))
        SetDown(action->Checked());
}

void TSpeedButton::Dispatch(TMessage& message) {
    switch (message.Msg) {
        case CM_BUTTONPRESSED:
            // The sender comes back from LParam as UpdateExclusive packed it. The message is not
            // passed on to the base class.
            ButtonPressed(static_cast<int>(message.WParam), reinterpret_cast<TSpeedButton*>(message.LParam));
            return;
        case CM_MOUSEENTER:
            if (Enabled()) {
                mouseInControl_ = true;
                // Only flat buttons change their look on hover, so only they repaint.
                if (flat_) Invalidate();
            }
            break;
        case CM_MOUSELEAVE:
            if (mouseInControl_ && Enabled()) {
                mouseInControl_ = false;
                if (flat_) Invalidate();
            }
            break;
        case CM_ENABLEDCHANGED:
            // A disabled button loses its hover flag.
            if (!Enabled()) mouseInControl_ = false;
            break;
        default: break;
    }
    TGraphicControl::Dispatch(message);
}

void TSpeedButton::DrawFace(TCanvas& canvas, RECT& face) {
    bool pressed = state_ == bsDown || state_ == bsExclusive;
    HDC dc = canvas.Handle();
    if (!flat_) {
        DrawFrameControl(dc, &face, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));
        // The system push-button frame is sunken when pressed and raised otherwise.
        InflateRect(&face, -2, -2);  // inside the push button's two-pixel edge
    } else {
        // A transparent flat button leaves its background unpainted unless it is hovered or
        // pressed.
        if (!transparent_ || pressed || mouseInControl_) {
            canvas.Brush().SetColor(Color());
            canvas.FillRect(face);
        }
        // A flat edge is one pixel: sunken when pressed, raised on hover. BF_ADJUST shrinks face
        // to fit inside it.
        if (pressed || (mouseInControl_ && state_ != bsDisabled))
            DrawEdge(dc, &face, pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
    }
    // A hovered flat button that is down shows its plain face instead of the checkers.
    if (state_ == bsExclusive && !(flat_ && mouseInControl_)) {
        // The down face of a group: a checkered face, one pixel of each colour in turn.
        for (int y = face.top; y < face.bottom; ++y)
            for (int x = face.left + ((y - face.top) & 1); x < face.right; x += 2)
                canvas.SetPixels(x, y, clBtnHighlight);
    }
}

void TSpeedButton::DrawGlyphAndCaption(TCanvas& canvas, const RECT& face, POINT offset) {
    // The state's enum value picks the picture in the strip. A strip with fewer pictures falls
    // back to the first one.
    TButtonFace look{Caption(), static_cast<int>(state_), state_ == bsDisabled, layout_, margin_, spacing_};
    DrawButtonGlyphAndCaption(canvas, *glyph_, numGlyphs_, look, face, offset,
                              DrawTextBiDiModeFlags(DT_CENTER | DT_VCENTER | DT_SINGLELINE));
}

void TSpeedButton::Paint() {
    // The state follows Enabled at paint time. Disabling ends any drag; on re-enabling, the state
    // returns to exclusive or up according to Down and GroupIndex.
    if (!Enabled()) {
        state_ = bsDisabled;
        dragging_ = false;
    } else if (state_ == bsDisabled) {
        state_ = down_ && groupIndex_ != 0 ? bsExclusive : bsUp;
    }
    TCanvas& canvas = Canvas();
    RECT face = ClientRect();
    DrawFace(canvas, face);
    // Glyph and text shift one pixel down and right when pressed. A flat button's exclusive face
    // does not shift.
    bool pressed = state_ == bsDown || (state_ == bsExclusive && !flat_);
    DrawGlyphAndCaption(canvas, face, pressed ? POINT{1, 1} : POINT{0, 0});
}

void TSpeedButton::SetPropertyText(const std::string& name, const std::string& value) {
    // Property names are matched without regard to case.
    if (SameText(name, "GroupIndex")) return SetGroupIndex(PropertyInt(name, value));
    if (SameText(name, "Down")) return SetDown(PropertyBool(name, value));
    if (SameText(name, "AllowAllUp")) return SetAllowAllUp(PropertyBool(name, value));
    if (SameText(name, "Flat")) return SetFlat(PropertyBool(name, value));
    if (SameText(name, "NumGlyphs")) return SetNumGlyphs(PropertyInt(name, value));
    if (SameText(name, "Margin")) return SetMargin(PropertyInt(name, value));
    if (SameText(name, "Spacing")) return SetSpacing(PropertyInt(name, value));
    if (SameText(name, "Transparent")) return SetTransparent(PropertyBool(name, value));
    if (SameText(name, "Layout"))
        return SetLayout(PropertyEnum<TButtonLayout>(name, value,
                                                     {{"blGlyphLeft", blGlyphLeft},
                                                      {"blGlyphRight", blGlyphRight},
                                                      {"blGlyphTop", blGlyphTop},
                                                      {"blGlyphBottom", blGlyphBottom}}));
    // Names not matched above go to the base class.
    TGraphicControl::SetPropertyText(name, value);
}

}  // namespace parch

namespace parch {

namespace bitbtn {

struct KindInfo {
    const char* caption;
    TModalResult modalResult;
};

// Indexed by the kind's integer value, so the rows must keep the order of TBitBtnKind's
// enumerators. Help and Close carry mrNone.
constexpr KindInfo kKinds[] = {
    {"", mrNone},       {"OK", mrOk},       {"Cancel", mrCancel}, {"&Help", mrNone},     {"&Yes", mrYes}, {"&No", mrNo},
    {"&Close", mrNone}, {"Abort", mrAbort}, {"&Retry", mrRetry},  {"&Ignore", mrIgnore}, {"&All", mrAll},
};

constexpr int kGlyphSize = 18;
constexpr TColor kGlyphBackground = clOlive;  // the bottom-left pixel: drawn transparent

void ThickLine(TCanvas& canvas, std::initializer_list<POINT> points, TColor color) {
    // Every stroke uses a 3-pixel pen, and the colour and width stay set on the canvas afterwards.
    canvas.Pen().SetColor(color);
    canvas.Pen().SetWidth(3);
    canvas.Polyline(std::span<const POINT>(points.begin(), points.size()));
}

void Tick(TCanvas& canvas, int dx, TColor color) {
    // dx shifts the whole tick sideways; bkAll draws two ticks 4 pixels apart.
    ThickLine(canvas, {{3 + dx, 9}, {7 + dx, 13}, {14 + dx, 4}}, color);
}

void Cross(TCanvas& canvas, TColor color) {
    ThickLine(canvas, {{4, 4}, {14, 14}}, color);
    ThickLine(canvas, {{14, 4}, {4, 14}}, color);
}

void Letter(TCanvas& canvas, const char* text, TColor color) {
    canvas.Brush().SetStyle(bsClear);
    canvas.Font().SetColor(color);
    canvas.Font().SetStyle(fsBold);
    RECT r{0, 0, kGlyphSize, kGlyphSize};
    DrawText(canvas.Handle(), text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

// Draws the kind's picture on a square of kGlyphSize.
void DrawKindGlyph(TCanvas& canvas, TBitBtnKind kind) {
    // The whole square is filled first, so every pixel left undrawn, the bottom-left one included,
    // has the colour treated as transparent.
    canvas.Brush().SetColor(kGlyphBackground);
    canvas.FillRect({0, 0, kGlyphSize, kGlyphSize});
    switch (kind) {
        case bkOK:
        case bkYes: Tick(canvas, 0, clGreen); break;
        case bkAll:
            Tick(canvas, -2, clGreen);
            Tick(canvas, 2, clGreen);
            break;
        case bkCancel:
        case bkNo:
        case bkAbort: Cross(canvas, clRed); break;
        case bkHelp: Letter(canvas, "?", clBlue); break;
        case bkClose:
            // A door ajar.
            canvas.Pen().SetColor(clBlack);
            canvas.Brush().SetColor(clMaroon);
            canvas.Rectangle(5, 2, 13, 16);
            canvas.Brush().SetColor(clYellow);
            canvas.FillRect({10, 8, 12, 10});
            break;
        case bkRetry:
            canvas.Pen().SetColor(clGreen);
            canvas.Pen().SetWidth(2);
            canvas.Brush().SetStyle(bsClear);
            canvas.Ellipse(3, 3, 15, 15);
            canvas.Brush().SetColor(clGreen);
            canvas.Pen().SetWidth(1);
            {
                POINT head[] = {{12, 1}, {17, 5}, {11, 7}};
                canvas.Polygon(head);
            }
            break;
        case bkIgnore: Letter(canvas, "!", clGray); break;
        // Custom kinds get no picture; CurrentGlyph returns glyph_ for them instead.
        case bkCustom: break;
    }
}

}  // namespace bitbtn

std::string BitBtnCaption(TBitBtnKind kind) {
    return bitbtn::kKinds[static_cast<int>(kind)].caption;
}

TModalResult BitBtnModalResult(TBitBtnKind kind) {
    return bitbtn::kKinds[static_cast<int>(kind)].modalResult;
}

TBitBtn::TBitBtn(TComponent* owner) : TButton(owner), glyph_(std::make_unique<TBitmap>()) {
    // Glyph changes repaint through Changed, which only invalidates a window that already exists.
    glyph_->OnChange = [this] { Changed(); };
}

TBitBtn::~TBitBtn() {
    glyph_->OnChange = nullptr;
}

void TBitBtn::Changed() {
    if (HandleAllocated()) InvalidateRect(Handle(), nullptr, 0);
}

void TBitBtn::CreateParams(TCreateParams& params) {
    TButton::CreateParams(params);
    // The button style bits are replaced by BS_OWNERDRAW, so the window asks to be drawn; Dispatch
    // handles that as CN_DRAWITEM.
    params.Style = (params.Style & ~BS_TYPEMASK) | BS_OWNERDRAW;
}

void TBitBtn::SetButtonStyle(bool isDefault) {
    // The window stays owner-drawn: the default look is this control's to draw.
    if (isDefault == isFocused_) return;
    // isFocused_ holds the default look, and only a change repaints.
    isFocused_ = isDefault;
    Changed();
}

void TBitBtn::SetNumGlyphs(int value) {
    value = std::clamp(value, 1, 4);
    if (value == numGlyphs_) return;
    numGlyphs_ = value;
    Changed();
}

void TBitBtn::SetKind(TBitBtnKind value) {
    if (value == kind_) return;
    kind_ = value;
    // Drops the cached kind picture; CurrentGlyph draws the new kind's picture the next time it is
    // needed.
    kindGlyph_.reset();
    if (value != bkCustom) {
        SetCaption(BitBtnCaption(value));
        SetModalResult(BitBtnModalResult(value));
        // OK and Yes become the default button, and Cancel and No the cancel button.
        if (value == bkOK || value == bkYes) SetDefault(true);
        if (value == bkCancel || value == bkNo) SetCancel(true);
    }
    Changed();
}

void TBitBtn::SetLayout(TButtonLayout value) {
    if (value == layout_) return;
    layout_ = value;
    Changed();
}

void TBitBtn::SetMargin(int value) {
    if (value == margin_ || value < -1) return;
    margin_ = value;
    Changed();
}

void TBitBtn::SetSpacing(int value) {
    if (value == spacing_) return;
    spacing_ = value;
    Changed();
}

void TBitBtn::SetStyle(TButtonStyle value) {
    if (value == style_) return;
    style_ = value;
    Changed();
}

TBitmap* TBitBtn::CurrentGlyph() {
    // A loaded glyph always wins over the kind's picture. A custom button uses glyph_ even when it
    // is empty, and then draws no glyph.
    if (!glyph_->Empty() || kind_ == bkCustom) return glyph_.get();
    if (!kindGlyph_) {
        // The kind's picture is drawn once, 18 by 18, and kept until the kind changes.
        kindGlyph_ = std::make_unique<TBitmap>();
        kindGlyph_->SetSize(bitbtn::kGlyphSize, bitbtn::kGlyphSize);
        bitbtn::DrawKindGlyph(kindGlyph_->Canvas(), kind_);
    }
    return kindGlyph_.get();
}

void TBitBtn::Click() {
    // A Close button closes its form.
    if (TCustomForm* form = ParentForm(); kind_ == bkClose && form) {
        // A Close button with a parent form asks the form to Close and then runs only
        // TControl::Click, skipping TButton::Click.
        form->Close();
        TControl::Click();
        return;
    }
    TButton::Click();
}

void TBitBtn::DrawItem(const DRAWITEMSTRUCT& item) {
    TCanvas canvas;
    canvas.SetHandle(item.hDC);
    canvas.SetFont(Font());
    RECT r = item.rcItem;
    bool pressed = item.itemState & ODS_SELECTED;
    // Drawn as default when SetButtonStyle marked it or when it has the focus: a one-pixel
    // window-frame outline, with the rest drawn inside it.
    bool isDefault = isFocused_ || (item.itemState & ODS_FOCUS);
    if (isDefault) {
        canvas.Brush().SetColor(clWindowFrame);
        canvas.FrameRect(r);
        InflateRect(&r, -1, -1);
    }
    if (pressed) {
        // Pressed shows a flat face with a shadow frame line; otherwise the system's raised
        // push-button frame is drawn, two pixels thick.
        canvas.Brush().SetColor(clBtnFace);
        canvas.FillRect(r);
        canvas.Brush().SetColor(clBtnShadow);
        canvas.FrameRect(r);
    } else {
        DrawFrameControl(item.hDC, &r, DFC_BUTTON, DFCS_BUTTONPUSH);
        InflateRect(&r, -2, -2);
    }
    TButtonFace look{Caption(), 0, !Enabled(), layout_, margin_, spacing_};
    // The strip: up, disabled, down.
    look.GlyphIndex = !Enabled() ? 1 : pressed ? 2 : 0;
    // The content area is always the item rectangle less two pixels, whatever frame was drawn
    // above.
    RECT face = item.rcItem;
    InflateRect(&face, -2, -2);
    // The picture count applies only to the loaded strip. The drawn kind picture is a single
    // image, so indexes 1 and 2 fall back to 0.
    DrawButtonGlyphAndCaption(canvas, *CurrentGlyph(), CurrentGlyph() == glyph_.get() ? numGlyphs_ : 1, look, face,
                              pressed ? POINT{1, 1} : POINT{0, 0},
                              DrawTextBiDiModeFlags(DT_CENTER | DT_VCENTER | DT_SINGLELINE));
    // The focus rectangle, 4 pixels inside, is drawn only when the button has the focus and is
    // marked default.
    if ((item.itemState & ODS_FOCUS) && isFocused_) {
        RECT focus = item.rcItem;
        InflateRect(&focus, -4, -4);
        canvas.Brush().SetColor(clBtnFace);
        canvas.DrawFocusRect(focus);
    }
    // The device context belongs to the system's draw request, so the canvas lets go of it before
    // it goes out of scope.
    canvas.SetHandle(nullptr);
}

void TBitBtn::Dispatch(TMessage& message) {
    switch (message.Msg) {
        case CN_DRAWITEM:
            DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(message.LParam));
            // Result 1 reports the item as drawn, and the base class never sees the message.
            message.Result = 1;
            return;
        case CM_ENABLEDCHANGED:
        case CM_TEXTCHANGED:
        case CM_FONTCHANGED:
            TButton::Dispatch(message);
            // Enabled, text and font changes alter the owner-drawn face, so the button repaints
            // after the base handling.
            Changed();
            return;
        default: TButton::Dispatch(message);
    }
}

void TBitBtn::SetPropertyText(const std::string& name, const std::string& value) {
    if (SameText(name, "NumGlyphs")) return SetNumGlyphs(PropertyInt(name, value));
    if (SameText(name, "Margin")) return SetMargin(PropertyInt(name, value));
    if (SameText(name, "Spacing")) return SetSpacing(PropertyInt(name, value));
    if (SameText(name, "Kind"))
        return SetKind(PropertyEnum<TBitBtnKind>(name, value,
                                                 {{"bkCustom", bkCustom},
                                                  {"bkOK", bkOK},
                                                  {"bkCancel", bkCancel},
                                                  {"bkHelp", bkHelp},
                                                  {"bkYes", bkYes},
                                                  {"bkNo", bkNo},
                                                  {"bkClose", bkClose},
                                                  {"bkAbort", bkAbort},
                                                  {"bkRetry", bkRetry},
                                                  {"bkIgnore", bkIgnore},
                                                  {"bkAll", bkAll}}));
    if (SameText(name, "Layout"))
        return SetLayout(PropertyEnum<TButtonLayout>(name, value,
                                                     {{"blGlyphLeft", blGlyphLeft},
                                                      {"blGlyphRight", blGlyphRight},
                                                      {"blGlyphTop", blGlyphTop},
                                                      {"blGlyphBottom", blGlyphBottom}}));
    TButton::SetPropertyText(name, value);
}

}  // namespace parch
