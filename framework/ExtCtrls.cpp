/*
 * Draws and drives four controls: a panel with bevelled edges and a caption, a bevel of lines or
 * boxes, an image that places a picture in its client area, and a splitter bar that resizes the
 * control aligned next to it. Their setters compare, store, then repaint, realign or recreate the
 * window, and each SetPropertyText maps a property name, matched with SameText, onto a setter and
 * passes any other name to the base class. Frame3D is shared by panel and splitter painting and
 * shrinks its rectangle ring by ring. A splitter drag runs MouseDown, MouseMove, then MouseUp,
 * with control_ set only while it lasts.
 */
#include "framework/ExtCtrls.h"

#include "framework/ControlInternals.h"
#include "framework/PropertyText.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DrawText.h"
#include "platform/gdi/Rects.h"
#include "platform/win/WinApi.h"

namespace parch {

namespace extctrls {

// Lowered puts the shadow colour on top and left and the highlight on bottom and right; any other
// cut, bvNone and bvSpace included, gives the raised pair.
void BevelColors(TBevelCut cut, TColor& top, TColor& bottom) {
    top = cut == bvLowered ? clBtnShadow : clBtnHighlight;
    bottom = cut == bvLowered ? clBtnHighlight : clBtnShadow;
}

// Leaves the pen at (x2, y2) in the new colour, so callers go on with a bare LineTo to draw a
// second connected side.
void Line(TCanvas& canvas, TColor color, int x1, int y1, int x2, int y2) {
    canvas.Pen().SetColor(color);
    canvas.MoveTo(x1, y1);
    canvas.LineTo(x2, y2);
}

// Text-to-value table that PropertyEnum uses for both BevelInner and BevelOuter.
const std::initializer_list<std::pair<const char*, TBevelCut>> kBevelCuts = {
    {"bvNone", bvNone}, {"bvLowered", bvLowered}, {"bvRaised", bvRaised}, {"bvSpace", bvSpace}};

}  // namespace extctrls

// Each ring pulls right and bottom in by one before drawing, then left and top after, so a width
// of 1 on {0,0,10,10} draws at columns and rows 0 and 9 and leaves {1,1,9,9}. The final step to
// left - 1 carries the bottom line across to the left column. A width of 0 or less draws nothing
// and leaves rect as it was.
void Frame3D(TCanvas& canvas, RECT& rect, TColor topColor, TColor bottomColor, int width) {
    for (int i = 0; i < width; ++i) {
        --rect.bottom;
        --rect.right;
        extctrls::Line(canvas, topColor, rect.left, rect.bottom, rect.left, rect.top);
        canvas.LineTo(rect.right, rect.top);
        extctrls::Line(canvas, bottomColor, rect.right, rect.top, rect.right, rect.bottom);
        canvas.LineTo(rect.left - 1, rect.bottom);
        // The rectangle inside the ring just drawn.
        ++rect.left;
        ++rect.top;
    }
}

// The panel takes child controls, paints its whole area and starts at 185 by 41.
TCustomPanel::TCustomPanel(TComponent* owner) : TCustomControl(owner) {
    SetControlStyle(ControlStyle() | csAcceptsControls | csOpaque | csSetCaption | csParentBackground);
    SetColor(clBtnFace);
    StoreBounds(0, 0, 185, 41);
}

// Only bsSingle adds a border: a sunken client edge with Ctl3D, a plain one without it.
void TCustomPanel::CreateParams(TCreateParams& params) {
    TCustomControl::CreateParams(params);
    if (borderStyle_ == bsSingle) {
        if (Ctl3D())
            params.ExStyle |= WS_EX_CLIENTEDGE;
        else
            params.Style |= WS_BORDER;
    }
}

// Each bevel that is not bvNone counts once: BorderWidth 2, both bevels on and BevelWidth 3 give 2
// + 2 * 3 = 8 on each side.
int TCustomPanel::EdgeWidth() const {
    int cuts = (bevelInner_ != bvNone ? 1 : 0) + (bevelOuter_ != bvNone ? 1 : 0);
    return borderWidth_ + cuts * bevelWidth_;
}

// Children are aligned inside the painted edges: with EdgeWidth 8, a rect {0,0,185,41} becomes
// {8,8,177,33}.
void TCustomPanel::AdjustClientRect(RECT& rect) {
    TCustomControl::AdjustClientRect(rect);
    InflateRect(&rect, -EdgeWidth(), -EdgeWidth());
}

// Edges change both where aligned children go and what is painted, so both are redone.
void TCustomPanel::EdgesChanged() {
    Realign();
    Invalidate();
}

// Like the other setters here, an unchanged value returns early, so there is no realign or
// repaint.
void TCustomPanel::SetBevelInner(TBevelCut value) {
    if (value == bevelInner_) return;
    bevelInner_ = value;
    EdgesChanged();
}

void TCustomPanel::SetBevelOuter(TBevelCut value) {
    if (value == bevelOuter_) return;
    bevelOuter_ = value;
    EdgesChanged();
}

void TCustomPanel::SetBevelWidth(int value) {
    // Values below 1 become 1.
    value = std::max(value, 1);
    if (value == bevelWidth_) return;
    bevelWidth_ = value;
    EdgesChanged();
}

void TCustomPanel::SetBorderWidth(int value) {
    // Negative widths become 0.
    value = std::max(value, 0);
    if (value == borderWidth_) return;
    borderWidth_ = value;
    EdgesChanged();
}

// The border is part of the window style set in CreateParams, so it only shows in a new window.
void TCustomPanel::SetBorderStyle(TBorderStyle style) {
    if (style == borderStyle_) return;
    borderStyle_ = style;
    RecreateWnd();
}

void TCustomPanel::SetAlignment(TAlignment value) {
    if (value == alignment_) return;
    alignment_ = value;
    Invalidate();
}

// There is no early return, so every call repaints, even when the flag does not change.
void TCustomPanel::SetParentBackground(bool value) {
    SetControlStyle(value ? ControlStyle() | csParentBackground : ControlStyle() & ~csParentBackground);
    Invalidate();
}

// Outer bevel, then the BorderWidth ring in the panel's own colour, then the inner bevel, each
// Frame3D shrinking r, in the order EdgeWidth counts them. The fill and the caption then use what
// is left of r.
void TCustomPanel::Paint() {
    TCanvas& canvas = Canvas();
    RECT r = ClientRect();
    TColor top, bottom;
    if (bevelOuter_ != bvNone) {
        extctrls::BevelColors(bevelOuter_, top, bottom);
        Frame3D(canvas, r, top, bottom, bevelWidth_);
    }
    Frame3D(canvas, r, Color(), Color(), borderWidth_);
    if (bevelInner_ != bvNone) {
        extctrls::BevelColors(bevelInner_, top, bottom);
        Frame3D(canvas, r, top, bottom, bevelWidth_);
    }
    canvas.Brush().SetColor(Color());
    canvas.FillRect(r);
    canvas.Brush().SetStyle(bsClear);
    // Indexed by the integer value of alignment_, so the table's order has to follow the order of
    // TAlignment.
    static constexpr UINT kAlign[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
    UINT flags =
        DrawTextBiDiModeFlags(DT_EXPANDTABS | DT_SINGLELINE | DT_VCENTER | kAlign[static_cast<int>(alignment_)]);
    // Length -1 has DrawText measure the null-terminated caption. The caption is drawn on one
    // line, centred vertically in the area inside the edges.
    DrawText(canvas.Handle(), Caption().c_str(), -1, &r, flags);
}

void TCustomPanel::Dispatch(TMessage& message) {
    // The 3-D look is the border's window style: the window is made anew.
    if (message.Msg == CM_CTL3DCHANGED && borderStyle_ == bsSingle) RecreateWnd();
    // The message always reaches the base class as well, after any recreation.
    TCustomControl::Dispatch(message);
}

// Each known name returns through its setter; a value PropertyEnum or PropertyInt rejects ends
// there. Unknown names go to TCustomControl.
void TCustomPanel::SetPropertyText(const std::string& name, const std::string& value) {
    if (SameText(name, "BevelInner")) return SetBevelInner(PropertyEnum<TBevelCut>(name, value, extctrls::kBevelCuts));
    if (SameText(name, "BevelOuter")) return SetBevelOuter(PropertyEnum<TBevelCut>(name, value, extctrls::kBevelCuts));
    if (SameText(name, "BevelWidth")) return SetBevelWidth(PropertyInt(name, value));
    if (SameText(name, "BorderWidth")) return SetBorderWidth(PropertyInt(name, value));
    if (SameText(name, "BorderStyle"))
        return SetBorderStyle(PropertyEnum<TBorderStyle>(name, value, {{"bsNone", bsNone}, {"bsSingle", bsSingle}}));
    if (SameText(name, "Alignment"))
        return SetAlignment(PropertyEnum<TAlignment>(
            name, value,
            {{"taLeftJustify", taLeftJustify}, {"taRightJustify", taRightJustify}, {"taCenter", taCenter}}));
    if (SameText(name, "ParentBackground")) return SetParentBackground(PropertyBool(name, value));
    TCustomControl::SetPropertyText(name, value);
}

// Starts at 50 by 50.
TBevel::TBevel(TComponent* owner) : TGraphicControl(owner) {
    SetControlStyle(ControlStyle() | csReplicatable);
    StoreBounds(0, 0, 50, 50);
}

void TBevel::SetShape(TBevelShape value) {
    if (value == shape_) return;
    shape_ = value;
    Invalidate();
}

void TBevel::SetStyle(TBevelStyle value) {
    if (value == style_) return;
    style_ = value;
    Invalidate();
}

// The style picks the pair: lowered draws shadow first and highlight second, raised swaps them.
void TBevel::Paint() {
    TCanvas& canvas = Canvas();
    TColor first = style_ == bsLowered ? clBtnShadow : clBtnHighlight;
    TColor second = style_ == bsLowered ? clBtnHighlight : clBtnShadow;
    int w = Width(), h = Height();
    // Top and left in one colour, bottom and right in the other; the corner points included.
    auto bevelRect = [&](const RECT& r, TColor a, TColor b) {
        extctrls::Line(canvas, a, r.left, r.bottom, r.left, r.top);
        canvas.LineTo(r.right, r.top);
        extctrls::Line(canvas, b, r.right, r.top, r.right, r.bottom);
        canvas.LineTo(r.left - 1, r.bottom);
    };
    switch (shape_) {
        // Right and bottom are w - 1 and h - 1 because the lambda draws on those coordinates, not
        // one past them.
        case bsBox: bevelRect({0, 0, w - 1, h - 1}, first, second); break;
        // Two one-colour rings a pixel apart: the second colour at {1,1,w-1,h-1}, then the first
        // colour at {0,0,w-2,h-2} over it. For w = 50 they span 1..49 and 0..48.
        case bsFrame:
            bevelRect({1, 1, w - 1, h - 1}, second, second);
            bevelRect({0, 0, w - 2, h - 2}, first, first);
            break;
        // Each line shape is two adjacent one-pixel lines across the full width or height, the
        // first colour on the line nearer the top or left.
        case bsTopLine:
            extctrls::Line(canvas, first, 0, 0, w, 0);
            extctrls::Line(canvas, second, 0, 1, w, 1);
            break;
        case bsBottomLine:
            extctrls::Line(canvas, first, 0, h - 2, w, h - 2);
            extctrls::Line(canvas, second, 0, h - 1, w, h - 1);
            break;
        case bsLeftLine:
            extctrls::Line(canvas, first, 0, 0, 0, h);
            extctrls::Line(canvas, second, 1, 0, 1, h);
            break;
        case bsRightLine:
            extctrls::Line(canvas, first, w - 2, 0, w - 2, h);
            extctrls::Line(canvas, second, w - 1, 0, w - 1, h);
            break;
        // A spacer takes up room and draws nothing.
        case bsSpacer: break;
    }
}

void TBevel::SetPropertyText(const std::string& name, const std::string& value) {
    if (SameText(name, "Shape"))
        return SetShape(PropertyEnum<TBevelShape>(name, value,
                                                  {{"bsBox", bsBox},
                                                   {"bsFrame", bsFrame},
                                                   {"bsTopLine", bsTopLine},
                                                   {"bsBottomLine", bsBottomLine},
                                                   {"bsLeftLine", bsLeftLine},
                                                   {"bsRightLine", bsRightLine},
                                                   {"bsSpacer", bsSpacer}}));
    if (SameText(name, "Style"))
        return SetStyle(PropertyEnum<TBevelStyle>(name, value, {{"bsLowered", bsLowered}, {"bsRaised", bsRaised}}));
    TGraphicControl::SetPropertyText(name, value);
}

// The image owns its picture, and any change to the picture runs PictureChanged.
TImage::TImage(TComponent* owner) : TGraphicControl(owner), picture_(std::make_unique<TPicture>()) {
    picture_->OnChange = [this] { PictureChanged(); };
    StoreBounds(0, 0, 105, 105);
}

TImage::~TImage() {
    // Clears the callback so a change raised while picture_ is destroyed, after this body, cannot
    // reach the image being taken apart.
    picture_->OnChange = nullptr;
}

void TImage::PictureChanged() {
    // Pushes transparent_ into the graphic only when the two differ. AdjustSize can then take the
    // picture's size through CanAutoSize.
    if (TGraphic* g = picture_->Graphic(); g && transparent_ != g->Transparent()) g->SetTransparent(transparent_);
    AdjustSize();
    Invalidate();
}

// Shared by the flags that only affect painting: equal values return early, and anything else is
// stored and repainted.
void TImage::Changed(bool& field, bool value) {
    if (field == value) return;
    field = value;
    Invalidate();
}

void TImage::SetStretch(bool value) {
    Changed(stretch_, value);
}
void TImage::SetCenter(bool value) {
    Changed(center_, value);
}
void TImage::SetProportional(bool value) {
    Changed(proportional_, value);
}

// Goes through PictureChanged rather than Changed because the flag also has to reach the graphic.
void TImage::SetTransparent(bool value) {
    if (value == transparent_) return;
    transparent_ = value;
    PictureChanged();
}

// Picture 400 by 200 in a 100 by 100 client with Proportional: wider than tall, so w = 100 and h =
// 100 * 200 / 400 = 50, and Center then offsets it by (0, 25). Stretch alone fills the client.
// With neither flag, or a picture that fits under Proportional alone, the natural size stays at
// the origin. A zero-sized picture with Stretch fills the client.
RECT TImage::DestRect() const {
    int w = picture_->Width(), h = picture_->Height();
    RECT client = ClientRect();
    int cw = client.right, ch = client.bottom;
    if (stretch_ || (proportional_ && (w > cw || h > ch))) {
        if (proportional_ && w > 0 && h > 0) {
            // Fit the longer side first, then the other if it still sticks out.
            long long pw = w, ph = h;
            if (w > h) {
                w = cw;
                h = static_cast<int>(cw * ph / pw);
                if (h > ch) {
                    h = ch;
                    w = static_cast<int>(ch * pw / ph);
                }
            } else {
                h = ch;
                w = static_cast<int>(ch * pw / ph);
                if (w > cw) {
                    w = cw;
                    h = static_cast<int>(cw * ph / pw);
                }
            }
        } else {
            w = cw;
            h = ch;
        }
    }
    RECT r{0, 0, w, h};
    // The offsets turn negative when the picture is larger than the client: 400 wide in 100 gives
    // -150, which centres the part that shows.
    if (center_) OffsetRect(&r, (cw - w) / 2, (ch - h) / 2);
    return r;
}

void TImage::Paint() {
    TGraphic* graphic = picture_->Graphic();
    // No graphic or an empty one paints nothing.
    if (!graphic || graphic->Empty()) return;
    // StretchDraw is used even at natural size, where DestRect is as large as the picture and
    // nothing is scaled.
    Canvas().StretchDraw(DestRect(), graphic);
}

bool TImage::CanAutoSize(int& width, int& height) {
    // An empty picture gives no auto size, so the control keeps its bounds.
    if (picture_->Width() <= 0 || picture_->Height() <= 0) return false;
    width = picture_->Width();
    height = picture_->Height();
    return true;
}

void TImage::SetPropertyText(const std::string& name, const std::string& value) {
    if (SameText(name, "Stretch")) return SetStretch(PropertyBool(name, value));
    if (SameText(name, "Center")) return SetCenter(PropertyBool(name, value));
    if (SameText(name, "Proportional")) return SetProportional(PropertyBool(name, value));
    if (SameText(name, "Transparent")) return SetTransparent(PropertyBool(name, value));
    TGraphicControl::SetPropertyText(name, value);
}

// A new splitter is a 3 by 100 vertical bar aligned left, with the parent's colour.
TSplitter::TSplitter(TComponent* owner) : TGraphicControl(owner) {
    SetAlign(alLeft);
    StoreBounds(0, 0, 3, 100);
    SetCursor(crHSplit);
    SetParentColor(true);
}

void TSplitter::RequestAlign() {
    TGraphicControl::RequestAlign();
    // Only replaces one of the two split cursors, so a cursor the user chose survives realignment.
    if (Cursor() == crHSplit || Cursor() == crVSplit) SetCursor(Horizontal() ? crHSplit : crVSplit);
}

void TSplitter::SetBeveled(bool value) {
    if (value == beveled_) return;
    beveled_ = value;
    Invalidate();
}

void TSplitter::Paint() {
    TCanvas& canvas = Canvas();
    RECT r = ClientRect();
    canvas.Brush().SetColor(Color());
    canvas.FillRect(r);
    if (beveled_) {
        // A raised line along the bar.
        if (Horizontal())
            InflateRect(&r, -1, 2);
        else
            InflateRect(&r, 2, -1);
        Frame3D(canvas, r, clBtnHighlight, clBtnShadow, 1);
    }
    // The handler draws after the fill and the bevel.
    if (OnPaint) OnPaint(this);
}

// Returns the first match in the parent's control order: visible, the same Align, and touching
// exactly. A left splitter at Left 100 matches a panel at Left 0 with Width 100. alClient and
// alNone never match.
TControl* TSplitter::FindNeighbour() const {
    TWinControl* parent = Parent();
    if (!parent) return nullptr;
    // The control of the same alignment whose edge touches the bar's far side.
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* c = parent->Controls(i);
        if (c == this || !c->Visible() || c->Align() != Align()) continue;
        bool touches = false;
        switch (Align()) {
            case alLeft: touches = c->Left() + c->Width() == Left(); break;
            case alRight: touches = c->Left() == Left() + Width(); break;
            case alTop: touches = c->Top() + c->Height() == Top(); break;
            case alBottom: touches = c->Top() == Top() + Height(); break;
            default: break;
        }
        if (touches) return c;
    }
    return nullptr;
}

void TSplitter::CalcSplitSize(int x, int y, int& newSize, int& split) const {
    // split is the mouse's movement along the bar's axis since MouseDown; for right and bottom
    // alignment, moving right or down shrinks the neighbour.
    split = Horizontal() ? x - downPos_.x : y - downPos_.y;
    int size = 0;
    switch (Align()) {
        case alLeft: size = control_->Width() + split; break;
        case alRight: size = control_->Width() - split; break;
        case alTop: size = control_->Height() + split; break;
        case alBottom: size = control_->Height() - split; break;
        default: break;
    }
    // MinSize 30 with alLeft, width 100 and a drag of -90: size 10 clamps to 30 and split becomes
    // -90 + 20 = -70. The same drag of +90 with alRight gives size 10, newSize 30 and split 90 -
    // 20 = 70. std::max keeps the upper bound from falling below the lower one.
    newSize = std::clamp(size, minSize_, std::max(minSize_, maxSize_));
    if (size != newSize) split += (Align() == alRight || Align() == alBottom) ? size - newSize : newSize - size;
}

bool TSplitter::CanResize(int& newSize) {
    bool accept = true;
    // The handler may change newSize or set accept to false.
    if (OnCanResize) OnCanResize(this, newSize, accept);
    return accept;
}

bool TSplitter::DoCanResize(int& newSize) {
    bool accept = CanResize(newSize);
    // CalcSplitSize never goes below MinSize, so the snap to 0 fires when the clamp held the size
    // at MinSize or the handler lowered it.
    if (accept && newSize <= minSize_ && autoSnap_) newSize = 0;
    return accept;
}

void TSplitter::Moved() {
    // Runs after the drag has ended, so control_ is already null.
    if (OnMoved) OnMoved(this);
}

void TSplitter::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TGraphicControl::MouseDown(button, shift, x, y);
    // Only the left button starts a drag. With no neighbour, control_ stays null and the move and
    // release handlers do nothing.
    if (button != mbLeft || !Parent()) return;
    control_ = FindNeighbour();
    if (!control_) return;
    downPos_ = {x, y};
    // What the other controls on this axis leave over, less the minimum of the parent's rest.
    RECT client = Parent()->ClientRect();
    // Parent client width 500, MinSize 30, a left panel of 100, this 3-pixel bar and a right panel
    // of 50 give 500 - 30 - 100 - 3 - 50 = 317. Adding the neighbour back makes 417.
    maxSize_ = (Horizontal() ? client.right : client.bottom) - minSize_;
    for (int i = 0; i < Parent()->ControlCount(); ++i) {
        TControl* c = Parent()->Controls(i);
        if (!c->Visible()) continue;
        if (Horizontal() && (c->Align() == alLeft || c->Align() == alRight)) maxSize_ -= c->Width();
        if (!Horizontal() && (c->Align() == alTop || c->Align() == alBottom)) maxSize_ -= c->Height();
    }
    // The loop also took off the neighbour's own extent, so it is added back.
    maxSize_ += Horizontal() ? control_->Width() : control_->Height();
    oldSize_ = Horizontal() ? control_->Width() : control_->Height();
    newSize_ = oldSize_;
    split_ = 0;
    // Shows the first inverted bar at the splitter's own place, with split_ 0.
    DrawLine();
}

void TSplitter::MouseMove(TShiftState shift, int x, int y) {
    TGraphicControl::MouseMove(shift, x, y);
    if (!control_) return;
    int newSize, split;
    CalcSplitSize(x, y, newSize, split);
    // A refused size leaves both the drawn line and the stored sizes as they were.
    if (!DoCanResize(newSize)) return;
    // Inverting the old place first erases the previous line; the second call draws it at the new
    // split_.
    DrawLine();
    newSize_ = newSize;
    split_ = split;
    // With rsUpdate the neighbour is resized live, and UpdateControlSize sets split_ back to 0
    // because the bar has already moved with it.
    if (resizeStyle_ == rsUpdate) UpdateControlSize();
    DrawLine();
}

void TSplitter::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TGraphicControl::MouseUp(button, shift, x, y);
    // Release of any button ends a drag in progress.
    if (control_) StopSizing();
}

void TSplitter::StopSizing() {
    // Erases the line and forces the flag off before the size is applied and the neighbour
    // repaints.
    DrawLine();
    lineVisible_ = false;
    UpdateControlSize();
    control_ = nullptr;
    Moved();
}

void TSplitter::UpdateControlSize() {
    // Also reached with rsUpdate after every move; an unchanged size does nothing.
    if (newSize_ == oldSize_ || !control_) return;
    TWinControl* parent = Parent();
    // Alignment is held off so the parent realigns once, at EnableAlign, and Update then repaints
    // it at once.
    parent->DisableAlign();
    switch (Align()) {
        case alLeft: control_->SetWidth(newSize_); break;
        case alTop: control_->SetHeight(newSize_); break;
        // Right and bottom neighbours keep their far edge: Left 400, Width 100 and newSize 150
        // become Left 350, Width 150.
        case alRight:
            control_->SetBounds(control_->Left() + control_->Width() - newSize_, control_->Top(), newSize_,
                                control_->Height());
            break;
        case alBottom:
            control_->SetBounds(control_->Left(), control_->Top() + control_->Height() - newSize_, control_->Width(),
                                newSize_);
            break;
        default: break;
    }
    parent->EnableAlign();
    parent->Update();
    oldSize_ = newSize_;
    split_ = 0;  // the bar followed the neighbour
}

void TSplitter::DrawLine() {
    // rsUpdate and rsNone draw no line; rsPattern draws the same inverted bar as rsLine.
    if (resizeStyle_ != rsLine && resizeStyle_ != rsPattern) return;
    TWinControl* parent = Parent();
    if (!control_ || !parent || !parent->HandleAllocated()) return;
    // Inverting twice restores the pixels, so lineVisible_ only records whether a bar is on screen
    // and flips on each call.
    lineVisible_ = !lineVisible_;
    // An inverted bar where the splitter would go; drawn twice it is gone again.
    RECT r = BoundsRect();
    if (Horizontal())
        OffsetRect(&r, split_, 0);
    else
        OffsetRect(&r, 0, split_);
    HDC dc = GetDC(parent->Handle());
    // The bar's bounds, moved by split_, are inverted on the parent's window DC.
    PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, DSTINVERT);
    ReleaseDC(parent->Handle(), dc);
}

void TSplitter::SetPropertyText(const std::string& name, const std::string& value) {
    if (SameText(name, "MinSize")) return SetMinSize(PropertyInt(name, value));
    if (SameText(name, "AutoSnap")) return SetAutoSnap(PropertyBool(name, value));
    if (SameText(name, "Beveled")) return SetBeveled(PropertyBool(name, value));
    if (SameText(name, "ResizeStyle"))
        return SetResizeStyle(PropertyEnum<TResizeStyle>(
            name, value, {{"rsNone", rsNone}, {"rsLine", rsLine}, {"rsUpdate", rsUpdate}, {"rsPattern", rsPattern}}));
    TGraphicControl::SetPropertyText(name, value);
}

// Handlers are stored by AssignEvent; names not listed here go to the base class.
void TSplitter::SetEvent(const std::string& name, const std::any& handler) {
    if (SameText(name, "OnCanResize")) return AssignEvent(OnCanResize, name, handler);
    if (SameText(name, "OnMoved")) return AssignEvent(OnMoved, name, handler);
    if (SameText(name, "OnPaint")) return AssignEvent(OnPaint, name, handler);
    TGraphicControl::SetEvent(name, handler);
}

}  // namespace parch
