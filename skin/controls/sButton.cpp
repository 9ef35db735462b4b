/*
 * Lays out and paints the owner-drawn push button on top of the shared push-button behaviour, and
 * keeps the image margins that feed that layout. CaptionRect and ImageRect place caption and image
 * from the style, image alignment, content margin and image margins, and both move by (1,1) while
 * CurrentState is 2. PrepareCache fills the skin cache in the order background, image, caption,
 * split part, finish, while DrawUnskinnedContent paints the same parts on the owner-draw canvas. A
 * split button keeps its right 16 pixels for an arrow. A press there pops up DropDownMenu, and
 * droppedDown_ shows the button pressed until the menu returns.
 */
#include "skin/controls/sButton.h"

#include <algorithm>

#include "framework/Actions.h"
#include "platform/gdi/DrawText.h"
#include "platform/win/ButtonClass.h"
#include "platform/win/Focus.h"
#include "skin/engine/acAlphaImageList.h"
#include "skin/engine/sSectionPaint.h"
#include "skin/engine/sSkinText.h"
#include "skin/engine/sControlQueries.h"
#include "skin/engine/sGlow.h"
#include "skin/engine/sMaskData.h"
#include "skin/engine/sPaintHelpers.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sVclUtils.h"

namespace parch {

// ----- TImageMargins -----

void TImageMargins::SetMargin(int index, int value) {
    // An index outside 0..3 is ignored, and an unchanged value skips Change, so OnChange fires
    // only on a real difference.
    if (index < 0 || index > 3 || values_[index] == value) return;
    values_[index] = value;
    Change();
}

// Copies all four values even when they are equal and calls Change unconditionally, giving one
// notification for the whole set.
void TImageMargins::Assign(const TImageMargins& source) {
    std::copy(std::begin(source.values_), std::end(source.values_), std::begin(values_));
    Change();
}

void TImageMargins::Change() {
    if (OnChange) OnChange();
}

// ----- TsButton -----

namespace {

constexpr int kButtonKind = 93;
// Width of the split part at the right edge: ContentWidth leaves it out, and MouseDown,
// DrawSplitPart and DrawUnskinnedContent treat x in [Width-16, Width) as the arrow area.
constexpr int kSplitWidth = 16;
// Size that ImageSizeWithMargins assumes without a valid image, so captions of command links and
// split buttons still leave room for one.
constexpr int kDefaultImageSize = 32;

RECT ShiftedRect(RECT r, int dx, int dy) {
    return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// The caption font of a command link: bold and two points larger while it lives.
class TsCommandLinkFont {
public:
    // Saves style and size and enlarges the font only when active; the destructor restores exactly
    // those, so a 9-point font is 11-point bold just for this object's scope.
    TsCommandLinkFont(TFont& font, bool active) : font_(font), active_(active) {
        if (!active_) return;
        style_ = font.Style();
        size_ = font.Size();
        font.SetStyle(style_ | fsBold);
        font.SetSize(size_ + 2);
    }
    ~TsCommandLinkFont() {
        if (!active_) return;
        font_.SetStyle(style_);
        font_.SetSize(size_);
    }
    // Copying is deleted so the saved style and size are restored exactly once.
    TsCommandLinkFont(const TsCommandLinkFont&) = delete;
    TsCommandLinkFont& operator=(const TsCommandLinkFont&) = delete;

private:
    TFont& font_;
    bool active_;
    TFontStyles style_{};
    int size_ = 0;
};

}  // namespace

TsButton::TsButton(TComponent* owner) : TsPushButton(owner, kButtonKind) {
    SetControlStyle(ControlStyle() & ~(csOpaque | csDoubleClicks));
    // Margins only affect layout when an image list is set; otherwise the cache is left as it is.
    imageMargins_.OnChange = [this] {
        if (Images() != nullptr) SkinData().Invalidate();
    };
    AfterConstruction();
}

void TsButton::Loaded() {
    TsPushButton::Loaded();
    // The cache exists here only if something built it before loading finished; it then takes the
    // font read from the stream.
    if (SkinData().CacheBitmap != nullptr) SkinData().CacheBitmap->Canvas().Font().Assign(Font());
}

void TsButton::CreateParams(TCreateParams& params) {
    TsPushButton::CreateParams(params);
    // The low four style bits hold the button type; replacing them with BS_OWNERDRAW makes the
    // window leave its drawing to its owner.
    params.Style = (params.Style & ~0xFu) | BS_OWNERDRAW;
}

void TsButton::ActionChange(TBasicAction* sender, bool checkDefaults) {
    TsPushButton::ActionChange(sender, checkDefaults);
    if (auto* action = dynamic_cast<TCustomAction*>(sender)) SetEnabled(action->Enabled());
}

void TsButton::Notification(TComponent* component, TOperation operation) {
    TsPushButton::Notification(component, operation);
    // Drops the pointer when the menu is freed, so a later press on the split part pops up
    // nothing.
    if (operation == TOperation::opRemove && component == DropDownMenu) DropDownMenu = nullptr;
}

void TsButton::SetImageAlignment(TImageAlignment value) {
    if (imageAlignment_ == value) return;
    imageAlignment_ = value;
    if (Images() != nullptr) SkinData().Invalidate();
}

void TsButton::SetStateImage(int which, int value) {
    if (stateImages_[which] == value) return;
    stateImages_[which] = value;
    if (Images() != nullptr) SkinData().Invalidate();
}

int TsButton::CurrentState() {
    // While the drop-down menu is open the button reports pressed, so layout shift and pressed
    // background apply.
    return droppedDown_ ? 2 : TsPushButton::CurrentState();
}

bool TsButton::HasValidImage() {
    return Images() != nullptr && ImageIndex() >= 0 && ImageIndex() < Images()->Count();
}

int TsButton::ImageIndexForState() {
    // Priority is disabled (4), pressed (2), focused (3), then CurrentState (0 normal, 1 hot); a
    // focused button under the mouse therefore picks the focused image, not the hot one.
    int state = !Enabled() ? 4 : CurrentState() == 2 ? 2 : Focused() ? 3 : CurrentState();
    int chosen = ImageIndex();
    switch (state) {
        case 1: chosen = HotImageIndex(); break;
        case 2: chosen = PressedImageIndex(); break;
        case 3: chosen = SelectedImageIndex(); break;
        case 4: chosen = DisabledImageIndex(); break;
        default: break;
    }
    int count = Images() != nullptr ? Images()->Count() : 0;
    // An unset or out-of-range state image falls back on ImageIndex: HotImageIndex -1, or 7 in a
    // list of 5, gives ImageIndex, and without a list count is 0, so ImageIndex is returned.
    return chosen >= 0 && chosen < count ? chosen : ImageIndex();
}

SIZE TsButton::ImageSizeWithMargins() {
    SIZE size =
        HasValidImage() ? SIZE{Images()->Width(), Images()->Height()} : SIZE{kDefaultImageSize, kDefaultImageSize};
    return SIZE{size.cx + imageMargins_.Left() + imageMargins_.Right(),
                size.cy + imageMargins_.Top() + imageMargins_.Bottom()};
}

int TsButton::ContentWidth() const {
    return style_ == bsSplitButton ? Width() - kSplitWidth : Width();
}

SIZE TsButton::MeasureCaption() {
    std::string caption = Text();
    if (caption.empty()) return SIZE{0, 0};
    TsCommonData& data = SkinData();
    // The cache canvas is the measuring device, so the cache bitmap is created first if needed.
    data.PrepareCacheBitmap();
    TCanvas& canvas = data.CacheBitmap->Canvas();
    canvas.Font().Assign(Font());
    TsCommandLinkFont linkFont(canvas.Font(), style_ == bsCommandLink);
    // A plain push button measures against its whole width. Other styles leave room for both
    // content margins, the image with its margins and a 6-pixel gap: width 200, margin 6 and the
    // default image give 150. A negative result is clamped to 0.
    int width = style_ == bsPushButton ? Width() : Width() - 2 * contentMargin_ - ImageSizeWithMargins().cx - 6;
    RECT r{0, 0, std::max(width, 0), 0};
    // DT_CALCRECT only measures; with DT_WORDBREAK the height grows for each wrapped line within
    // the given width.
    UINT flags = DT_CALCRECT | DT_EXPANDTABS | DT_CENTER | (WordWrap() ? DT_WORDBREAK : DT_SINGLELINE);
    DrawText(canvas.Handle(), caption.c_str(), static_cast<int>(caption.size()), &r, flags);
    return SIZE{RectWidth(r), RectHeight(r)};
}

RECT TsButton::CaptionRect() {
    const int cw = ContentWidth();
    const int m = contentMargin_;
    const SIZE text = MeasureCaption();
    RECT r{};
    // The same offset is used above and below, so the rectangle stays centred: height 25 and text
    // height 13 give top 6 and bottom 19.
    const int centredTop = (Height() - text.cy) / 2;
    if (style_ == bsCommandLink) {
        // A command link's caption sits at the top, right of the image, its margins and a 6-pixel
        // gap; DrawCaption puts the hint below it.
        r = RECT{ImageSizeWithMargins().cx + m + 6, m, cw - m, m + text.cy};
    } else if (!HasValidImage() || imageAlignment_ == iaCenter) {
        // Centred horizontally with one spare pixel on each side: content width 100 and text width
        // 40 give left 29 and right 71.
        r.left = (cw - text.cx) / 2 - 1;
        r.right = r.left + text.cx + 2;
        r.top = centredTop;
        r.bottom = Height() - centredTop;
    } else {
        const int iw = Images()->Width();
        const int ih = Images()->Height();
        switch (imageAlignment_) {
            case iaLeft:
                r = RECT{imageMargins_.Left() + imageMargins_.Right() + m + iw, centredTop, cw - m,
                         Height() - centredTop};
                break;
            case iaRight:
                r = RECT{m, centredTop, cw - imageMargins_.Left() - imageMargins_.Right() - m - iw,
                         Height() - centredTop};
                break;
            case iaTop: {
                // The text is centred in the band between the image's lower edge plus a content
                // margin and the bottom content margin.
                int top0 = imageMargins_.Top() + 2 * m + ih;
                r.top = top0 + (Height() - m - top0 - text.cy) / 2;
                r.bottom = r.top + text.cy;
                r.left = m;
                r.right = cw - m;
                break;
            }
            case iaBottom: {
                // bottom0 is the top of the image block; the text is centred between the top image
                // margin and that edge.
                int bottom0 = Height() - imageMargins_.Bottom() - m - ih - imageMargins_.Top();
                r.top = imageMargins_.Top() + (bottom0 - imageMargins_.Top() - text.cy) / 2;
                r.bottom = r.top + text.cy;
                r.left = m;
                r.right = cw - m;
                break;
            }
            case iaCenter: break;
        }
    }
    if (CurrentState() == 2) r = ShiftedRect(r, 1, 1);
    return r;
}

RECT TsButton::ImageRect() {
    if (!HasValidImage()) return RECT{0, 0, 0, 0};
    const int cw = ContentWidth();
    const int m = contentMargin_;
    const int iw = Images()->Width();
    const int ih = Images()->Height();
    // Starts centred on both axes; each alignment then moves only its own axis, so iaLeft keeps
    // the vertical centring.
    POINT p{(cw - iw) / 2, (Height() - ih) / 2};
    if (style_ == bsCommandLink) {
        p = POINT{imageMargins_.Left() + m, m};
    } else {
        switch (imageAlignment_) {
            case iaLeft: p.x = imageMargins_.Left() + m; break;
            case iaRight: p.x = cw - imageMargins_.Right() - m - iw; break;
            case iaTop: p.y = imageMargins_.Top() + m; break;
            case iaBottom: p.y = Height() - imageMargins_.Bottom() - m - ih; break;
            case iaCenter: break;
        }
    }
    RECT r{p.x, p.y, p.x + iw, p.y + ih};
    if (CurrentState() == 2) r = ShiftedRect(r, 1, 1);
    return r;
}

TsButtonGlyphInputs TsButton::ButtonGlyphInputs() {
    TsButtonGlyphInputs in;
    in.Images = Images();
    in.ImageIndex = ImageIndexForState();
    in.GlyphRect = ImageRect();
    in.State = PaintState();
    in.Down = in.State == 2;
    in.Reflected = Reflected();
    return in;
}

void TsButton::DrawImage() {
    if (!HasValidImage()) return;
    RECT r = ImageRect();
    SIZE size{};
    DrawImageListGlyph(*Images(), *SkinData().CacheBitmap, r.left, r.top, ImageIndexForState(), 0, 1, Reflected(), 0,
                       clNone, size);
}

void TsButton::DrawCaption(TCanvas* canvas) {
    TsCommonData& data = SkinData();
    // Null means the skin cache canvas; DrawUnskinnedContent passes the owner-draw canvas instead.
    if (canvas == nullptr) canvas = &data.CacheBitmap->Canvas();
    canvas->Font().Assign(Font());
    canvas->Brush().SetStyle(bsClear);
    RECT r = CaptionRect();
    const int state = PaintState();
    UINT flags = style_ == bsCommandLink ? DT_WORDBREAK | DT_EXPANDTABS
                                         : DT_EXPANDTABS | DT_CENTER | DT_VCENTER | (WordWrap() ? DT_WORDBREAK : 0);
    if (UseRightToLeftReading()) flags |= DT_RTLREADING;
    // A skinned button draws its text as enabled, and its disabled look comes later from
    // FinishCache.
    bool enabled = Enabled() || data.IsSkinned();
    {
        // The enlarged bold font lasts only for this block, so the hint after it is drawn in the
        // normal font.
        TsCommandLinkFont linkFont(canvas->Font(), style_ == bsCommandLink);
        DrawControlText(*canvas, Text(), enabled, r, flags, data, state != 0);
    }
    // The hint starts 6 pixels below the caption and ends at the bottom content margin.
    if (style_ == bsCommandLink && !commandLinkHint_.empty())
        DrawControlText(*canvas, commandLinkHint_, enabled,
                        RECT{r.left, r.bottom + 6, r.right, Height() - contentMargin_}, flags, data, state != 0);
    DrawFocusFrame(*canvas, r);
}

void TsButton::DrawSplitPart(int state) {
    TsCommonData& data = SkinData();
    const TsGeneralData* section = data.Section();
    // Without a skin section there is no font colour to draw with, so the split part is left out.
    if (section == nullptr) return;
    auto colour = static_cast<TColor>(state == 0 ? section->FontColor : section->HotFontColor);
    TCanvas& canvas = data.CacheBitmap->Canvas();
    canvas.Pen().SetColor(colour);
    canvas.Pen().SetWidth(1);
    // The separator lies one pixel inside the 16-pixel split area and stops 4 pixels short of top
    // and bottom.
    canvas.MoveTo(Width() - 15, 4);
    canvas.LineTo(Width() - 15, Height() - 4);
    DrawSmallArrow(canvas, colour, RECT{Width() - kSplitWidth, 0, Width(), Height()}, 8);
}

void TsButton::DrawUnskinnedContent(TCanvas& canvas) {
    DrawCaption(&canvas);
    DrawButtonGlyph(*this, &canvas);
    if (style_ != bsSplitButton) return;
    canvas.Pen().SetColor(clWindowFrame);
    canvas.Pen().SetWidth(1);
    canvas.MoveTo(Width() - 15, 4);
    canvas.LineTo(Width() - 15, Height() - 4);
    DrawSmallArrow(canvas, Font().Color(), RECT{Width() - kSplitWidth, 0, Width(), Height()}, 8);
}

void TsButton::PrepareCache() {
    TsCommonData& data = SkinData();
    if (!data.IsSkinned()) return;
    const int state = PaintState();
    // Order matters: background and borders come first (over everything there is, since
    // drawOverBorder is true), then image, caption and split part, and the disabled look last.
    TsBackgroundSource backdrop = PaintFaceBackground(state, true);
    DrawImage();
    DrawCaption(nullptr);
    if (style_ == bsSplitButton) DrawSplitPart(state);
    FinishCache(backdrop);
}

void TsButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (style_ == bsSplitButton && DropDownMenu != nullptr && x >= Width() - kSplitWidth && x < Width() && y >= 0 &&
        y < Height()) {
        // Set before the repaint so the button looks pressed while the menu is up; Popup returns
        // when the menu closes, and only then is the flag cleared.
        droppedDown_ = true;
        SkinData().Invalidate();
        // The menu opens under the button's bottom-left corner, given in screen coordinates.
        POINT origin = ClientToScreen(POINT{0, Height()});
        DropDownMenu->Popup(origin.x, origin.y);
        droppedDown_ = false;
        // The menu had the press: the window's own press ends here, so that a release reaching
        // the button later clicks nothing, and one the menu's loop took leaves the button
        // neither pushed nor holding the mouse.
        if (HandleAllocated() && GetCapture() == Handle()) ReleaseCapture();
        // Repaints in the normal state now that droppedDown_ is false.
        SkinData().Invalidate();
        return;
    }
    TsPushButton::MouseDown(button, shift, x, y);
}

void TsButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    // A release that follows no press on the button ends nothing here: no mouse-up handling.
    if (SkinData().IsSkinned() && Enabled() && !MouseClicked) return;
    TsPushButton::MouseUp(button, shift, x, y);
}

}  // namespace parch
