/*
 * Skinned labels. TsCustomLabel takes its font colour from the default skin manager and can paint
 * a named skin section behind its text. TsLabel makes the skin colour optional. TsEditLabel is the
 * label that an installed maker builds for bound labels. TsLabelFX adds a choice of text colour
 * and a drop shadow: the text is drawn white into a mask, blurred into a byte plane, and laid in
 * the shadow colour over the background before the text goes on top. The blurred plane is kept
 * between paints under a key built from the font, the rectangle, the flags, the settings and the
 * text. Two global guards keep the font change that Paint causes from sizing and repainting the
 * label again.
 */
#include "skin/controls/sLabel.h"

#include <algorithm>
#include <utility>

#include "framework/Forms.h"
#include "framework/PropertyText.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/DrawText.h"
#include "platform/gdi/Fonts.h"
#include "platform/gdi/Rects.h"
#include "skin/engine/sBackdrop.h"
#include "skin/engine/sBitmapUtils.h"
#include "skin/engine/sBoundLabel.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sControlQueries.h"
#include "skin/engine/sPixelBlend.h"
#include "skin/engine/sSectionPaint.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sSkinText.h"

namespace parch {

namespace slabel_detail {

// Set while Paint adjusts the font colour, so that the font change it causes does not size
// and repaint the label again.
bool paintFontGuard = false;
// Set while a label handles its own font change, against re-entry.
bool fontChangeGuard = false;

// Sets the flag for its own lifetime and clears it to false on any exit, including early returns;
// it does not restore a previous value, and both callers enter only while the flag is false.
class GuardScope {
public:
    explicit GuardScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~GuardScope() { flag_ = false; }
    GuardScope(const GuardScope&) = delete;
    GuardScope& operator=(const GuardScope&) = delete;

private:
    bool& flag_;
};

// The default manager when it holds an applied skin.
TsSkinManager* ActiveDefaultManager() {
    TsSkinManager* manager = TsSkinManager::DefaultManager();
    // Returns null when there is no default manager, it is inactive, or its skin is not applied.
    return manager != nullptr && manager->Active() && manager->SkinData().SkinActive ? manager : nullptr;
}

const TsGeneralData* SectionAt(const TsSkinManager& manager, int index) {
    const TsSkinTables& tables = manager.Tables();
    // Gives null for any index outside the section table, -1 included, so callers can pass an
    // index that was never found.
    return IsValidSectionIndex(tables, index) ? &tables.Sections[static_cast<size_t>(index)] : nullptr;
}

void AssignFontColor(TFont& font, TColor color) {
    // A colour equal to the transparent key, or equal to the current one, leaves the font
    // untouched.
    if (color != static_cast<TColor>(TransparentKey) && color != font.Color()) font.SetColor(color);
}

bool FromDefaultManager(const TMessage& message) {
    TsSkinManager* manager = TsSkinManager::DefaultManager();
    // The sending manager's address arrives in LParam.
    return manager != nullptr && message.LParam == reinterpret_cast<LPARAM>(manager);
}

bool IsSkinCommand(const TMessage& message, int command) {
    return message.Msg == SkinCommandMessage && SkinCommandOf(message.WParam) == command;
}

// Text through the canvas's context as it stands now: the canvas selects a changed font colour
// only when its handle is asked for again.
void CanvasDrawText(TCanvas& canvas, const std::string& text, RECT& rect, UINT flags) {
    // A length of -1 draws up to the string's terminating null.
    DrawText(canvas.Handle(), text.c_str(), -1, &rect, flags);
}

}  // namespace slabel_detail

using namespace slabel_detail;

// ---- TsCustomLabel

TsCustomLabel::TsCustomLabel(TComponent* owner) : TCustomLabel(owner) {
    // Labels start transparent, so a skin section or the parent's backdrop shows through.
    SetTransparent(true);
}

void TsCustomLabel::SetSkinSection(const std::string& value) {
    if (value == skinSection_) return;
    skinSection_ = value;
    Invalidate();
}

void TsCustomLabel::SetPropertyText(const std::string& name, const std::string& value) {
    // Only "SkinSection" is handled here; every other name goes to the base class.
    if (SameText(name, "SkinSection")) return SetSkinSection(value);
    TCustomLabel::SetPropertyText(name, value);
}

TFont& TsCustomLabel::GetCurrentFont() {
    // The font takes the colour of the font section found for this label, or the manager's global
    // font colour when no valid section is found. Without an active skin the font is returned
    // unchanged.
    if (TsSkinManager* manager = ActiveDefaultManager()) {
        int index = FindFontSectionIndex(this, -1, manager, 0);
        const TsGeneralData* section = SectionAt(*manager, index);
        AssignFontColor(Font(),
                        section != nullptr ? static_cast<TColor>(section->FontColor) : manager->GetGlobalFontColor());
    }
    return Font();
}

void TsCustomLabel::WndProc(TMessage& message) {
    // A font change re-sizes and repaints the label, unless Paint caused it, in which case it is
    // dropped entirely. When the label is already inside this handling, the message goes on to the
    // base class.
    if (message.Msg == CM_FONTCHANGED && !Destroying() && !fontChangeGuard) {
        if (paintFontGuard) return;
        GuardScope guard(fontChangeGuard);
        AdjustBounds();
        Invalidate();
        return;
    }
    TCustomLabel::WndProc(message);
    // These run after the base class has handled the message. Removal of the default manager's
    // skin resets the colour to clWindowText, and a refresh at design time repaints.
    if (IsSkinCommand(message, scSkinRemoved) && FromDefaultManager(message)) {
        if (!Destroying()) Font().SetColor(clWindowText);
    } else if (IsSkinCommand(message, scRefreshFromSkin) && (ComponentState() & csDesigning)) {
        Invalidate();
    }
}

void TsCustomLabel::ApplySectionFontColor(TsSkinManager& manager) {
    // paintSectionIndex_ keeps the found index only when it names a real section and is -1
    // otherwise; Paint and DoDrawText go by it.
    paintSectionIndex_ = GetSectionIndex(&manager, skinSection_);
    if (const TsGeneralData* section = SectionAt(manager, paintSectionIndex_))
        AssignFontColor(Font(), static_cast<TColor>(section->FontColor));
    else
        paintSectionIndex_ = -1;
}

void TsCustomLabel::PaintSectionBackdrop(TsSkinManager& manager) {
    TsBackgroundRequest request;
    request.R = BoundsRect();
    // The parent is asked for the backdrop behind the label's bounds; the section is then painted
    // over the client area, offset by the label's place in the parent.
    if (Parent() != nullptr) GetControlBackdrop(request, *Parent(), false);
    PaintSectionToDC(paintSectionIndex_, skinSection_, BackdropFromQuery(request), 0, ClientRect(),
                     POINT{Left(), Top()}, Canvas().Handle(), &manager);
}

void TsCustomLabel::Paint() {
    // Resets the index when Paint exits, so PaintSectionIndex() is at or above 0 only while a
    // section-backed paint is running.
    struct IndexReset {
        int& index;
        ~IndexReset() { index = -1; }
    } reset{paintSectionIndex_};
    paintSectionIndex_ = -1;
    // The font colour is chosen before the base paint draws the text; the guard swallows the font
    // change this causes.
    if (!Destroying() && !paintFontGuard) {
        GuardScope guard(paintFontGuard);
        GetCurrentFont();
        if (TsSkinManager* manager = ActiveDefaultManager(); manager != nullptr && !skinSection_.empty())
            ApplySectionFontColor(*manager);
    }
    // The first section of a skin is never painted as a background.
    if (paintSectionIndex_ > 0)
        if (TsSkinManager* manager = ActiveDefaultManager()) PaintSectionBackdrop(*manager);
    TCustomLabel::Paint();
}

std::string TsCustomLabel::TextToDraw(UINT flags) const {
    std::string text = GetLabelText();
    // When measuring, an empty caption or a lone "&" (which shows nothing as a prefix) gets a
    // space, so the measured rectangle keeps a line's height.
    if ((flags & DT_CALCRECT) && (text.empty() || (ShowAccelChar() && text == "&"))) text += ' ';
    return text;
}

UINT TsCustomLabel::PrepareTextFlags(UINT flags) {
    // Without ShowAccelChar, "&" is drawn literally.
    if (!ShowAccelChar()) flags |= DT_NOPREFIX;
    return DrawTextBiDiModeFlags(flags);
}

void TsCustomLabel::DoDrawText(RECT& rect, UINT flags) {
    // Only a disabled label under an active skin takes the mixed colour below; every other case
    // draws as the base class does.
    if (Enabled() || Destroying() || ActiveDefaultManager() == nullptr) return TCustomLabel::DoDrawText(rect, flags);
    // Disabled under a skin: 40 % of the font colour over 60 % of what lies behind.
    std::string text = TextToDraw(flags);
    flags = PrepareTextFlags(flags);
    TCanvas& canvas = Canvas();
    canvas.SetFont(Font());
    canvas.Font().SetColor(
        MixColorsByFactor(static_cast<TColor>(ColorToRGB(Font().Color())), GetControlBgColor(Parent()), 0.4));
    CanvasDrawText(canvas, text, rect, flags);
}

// ---- TsLabel

TsLabel::TsLabel(TComponent* owner) : TsCustomLabel(owner) {}

void TsLabel::SetPropertyText(const std::string& name, const std::string& value) {
    // "UseSkinColor" is parsed as a boolean; other names pass down.
    if (SameText(name, "UseSkinColor")) return SetUseSkinColor(PropertyBool(name, value));
    TsCustomLabel::SetPropertyText(name, value);
}

bool TsLabel::InFrameAtDesignTime() const {
    // Design-time labels placed in a frame keep their own colours.
    return (ComponentState() & csDesigning) != 0 && FindOwnerFrame(const_cast<TsLabel*>(this)) != nullptr;
}

TFont& TsLabel::GetCurrentFont() {
    // With UseSkinColor off, during destruction, or at design time in a frame, the font is left as
    // set.
    if (Destroying() || !useSkinColor_ || InFrameAtDesignTime()) return Font();
    return TsCustomLabel::GetCurrentFont();
}

void TsLabel::WndProc(TMessage& message) {
    // Skin removal is handled here instead of in TsCustomLabel, so the colour is reset only for
    // labels that use the skin colour.
    if (!IsSkinCommand(message, scSkinRemoved)) return TsCustomLabel::WndProc(message);
    if (!Destroying() && FromDefaultManager(message) && useSkinColor_ && !InFrameAtDesignTime())
        Font().SetColor(clWindowText);
}

// ---- TsEditLabel

TsEditLabel::TsEditLabel(TComponent* owner, TsBoundLabel* boundLabel) : TsLabel(owner), boundLabel_(boundLabel) {}

TsEditLabel::~TsEditLabel() {
    // The bound label frees its label itself and has let go of it by then; only its state is
    // left to clear.
    if (boundLabel_ != nullptr && boundLabel_->Label() != this) boundLabel_->SetActive(false);
}

namespace {

// Bound labels of the skinned controls show skinned edit labels.
class TEditLabelMaker final : public TsBoundLabelMaker {
public:
    std::unique_ptr<TCustomLabel> Make(TWinControl&, TsBoundLabel& bound) const override {
        // The edit label has no owner and keeps a pointer to its bound label, which it uses in its
        // destructor.
        return std::make_unique<TsEditLabel>(nullptr, &bound);
    }
    bool UseSkinColor(const TCustomLabel& label) const override {
        // A label that is not a TsLabel counts as using the skin colour.
        const auto* skinned = dynamic_cast<const TsLabel*>(&label);
        return skinned == nullptr || skinned->UseSkinColor();
    }
    void SetUseSkinColor(TCustomLabel& label, bool value) const override {
        if (auto* skinned = dynamic_cast<TsLabel*>(&label)) skinned->SetUseSkinColor(value);
    }
};

// Installed as the library loads, before any control can make its label.
const bool kEditLabelsInstalled = [] {
    // The static maker lives until the program ends, so the pointer handed over stays valid.
    static const TEditLabelMaker maker;
    SetBoundLabelMaker(&maker);
    return true;
}();

}  // namespace

// ---- TsShadow and TsKind

void TsShadow::Changed() {
    owner_.Invalidate();
}

// COLORREF keeps red in the low byte; 0x00336699 gives red 0x99, green 0x66 and blue 0x33.
void TsShadow::SetColorBytes(TColor color) {
    COLORREF rgb = ColorToRGB(color);
    red_ = static_cast<std::uint8_t>(rgb & 0xFF);
    green_ = static_cast<std::uint8_t>((rgb >> 8) & 0xFF);
    blue_ = static_cast<std::uint8_t>((rgb >> 16) & 0xFF);
}

void TsShadow::SetMode(TsShadowMode value) {
    if (value == mode_) return;
    mode_ = value;
    // The bytes are rebuilt from the stored colour, because EffectiveShadow may have overwritten
    // them with a skin's colour.
    SetColorBytes(color_);
    Changed();
}

void TsShadow::SetColor(TColor value) {
    if (value == color_) return;
    color_ = value;
    SetColorBytes(color_);
    Changed();
}

void TsShadow::SetBlurCount(int value) {
    // Clamped before comparing, so a value that clamps to the current one changes nothing.
    value = std::clamp(value, 0, kMaxBlur);
    if (value == blurCount_) return;
    blurCount_ = value;
    Changed();
}

void TsShadow::SetDistance(int value) {
    // The distance is limited the same amount either way from zero.
    value = std::clamp(value, -kMaxDistance, kMaxDistance);
    if (value == distance_) return;
    distance_ = value;
    Changed();
}

void TsKind::SetKindType(TsKindType value) {
    if (value == kindType_) return;
    kindType_ = value;
    owner_.Invalidate();
}

void TsKind::SetColor(TColor value) {
    if (value == color_) return;
    color_ = value;
    owner_.Invalidate();
}

// ---- TsLabelFX

TsLabelFX::TsLabelFX(TComponent* owner)
    : TsCustomLabel(owner),
      kind_(std::make_unique<TsKind>(*this)),
      shadow_(std::make_unique<TsShadow>(*this)),
      mask_(NewPf32Bitmap(0, 0)) {}

TsLabelFX::~TsLabelFX() = default;

void TsLabelFX::SetPropertyText(const std::string& name, const std::string& value) {
    // The dotted names address the shadow and kind sub-objects; anything else goes to
    // TsCustomLabel.
    if (SameText(name, "Shadow.Mode"))
        return shadow_->SetMode(PropertyEnum<TsShadowMode>(
            name, value, {{"smNone", smNone}, {"smCustom", smCustom}, {"smSkin1", smSkin1}}));
    if (SameText(name, "Shadow.Color")) return shadow_->SetColor(PropertyColor(name, value));
    if (SameText(name, "Shadow.BlurCount")) return shadow_->SetBlurCount(PropertyInt(name, value));
    if (SameText(name, "Shadow.Distance")) return shadow_->SetDistance(PropertyInt(name, value));
    if (SameText(name, "Kind.KindType"))
        return kind_->SetKindType(PropertyEnum<TsKindType>(
            name, value, {{"ktStandard", ktStandard}, {"ktCustom", ktCustom}, {"ktSkin", ktSkin}}));
    if (SameText(name, "Kind.Color")) return kind_->SetColor(PropertyColor(name, value));
    TsCustomLabel::SetPropertyText(name, value);
}

void TsLabelFX::WndProc(TMessage& message) {
    // Every cache is rebuilt when the skin is refreshed: the kept shadow too.
    if (IsSkinCommand(message, scRefreshFromSkin)) shadowKey_.clear();
    TsCustomLabel::WndProc(message);
}

TsLabelFX::ShadowSettings TsLabelFX::EffectiveShadow() {
    // smNone keeps a zero blur, which DoDrawText treats as no shadow.
    ShadowSettings settings{clBlack, 0, 0};
    switch (shadow_->Mode()) {
        case smNone: break;
        case smCustom: settings = {shadow_->Color(), shadow_->BlurCount(), shadow_->Distance()}; break;
        case smSkin1: {
            TsSkinManager* manager = ActiveDefaultManager();
            // A skin whose Shadow1Blur is -1 gives no values, so the label's own settings are used
            // instead.
            if (manager != nullptr && manager->SkinData().Shadow1Blur != -1) {
                const TsSkinData& skin = manager->SkinData();
                settings = {static_cast<TColor>(skin.Shadow1Color), skin.Shadow1Blur, skin.Shadow1Offset};
            } else {
                settings = {shadow_->Color(), shadow_->BlurCount(), shadow_->Distance()};
            }
            break;
        }
    }
    // A skin may ask for any amount; the work per paint grows with both.
    settings.blur = std::clamp(settings.blur, 0, TsShadow::kMaxBlur);
    settings.distance = std::clamp(settings.distance, -TsShadow::kMaxDistance, TsShadow::kMaxDistance);
    // The colour bytes that DrawShadowedText lays down follow the effective colour, not the stored
    // one.
    shadow_->SetColorBytes(settings.color);
    return settings;
}

TColor TsLabelFX::TextColor(int& sectionIndex) {
    switch (kind_->KindType()) {
        // ktStandard returns the control's Color() and ktCustom the kind colour; only ktSkin looks
        // at the skin.
        case ktStandard: return Color();
        case ktCustom: return kind_->Color();
        case ktSkin: break;
    }
    TsSkinManager* manager = ActiveDefaultManager();
    if (manager == nullptr) return kind_->Color();
    // Returns the kind colour with sectionIndex set when the label's own section is valid; the
    // caller then draws in that section's text look.
    if (!SkinSection().empty()) sectionIndex = GetSectionIndex(manager, SkinSection());
    if (SectionAt(*manager, sectionIndex) != nullptr) return kind_->Color();  // the section's colours are used
    sectionIndex = -1;
    const TsGeneralData* global = SectionAt(*manager, GetSectionIndex(manager, "GLOBALINFO"));
    // Otherwise the GLOBALINFO section's TCLeft is used, unless it has all bits set; failing that,
    // the kind colour.
    if (global != nullptr && global->TCLeft != 0xFFFFFFFFu) return static_cast<TColor>(global->TCLeft);
    return kind_->Color();
}

void TsLabelFX::DoDrawText(RECT& rect, UINT flags) {
    // While loading, or with no shadow and no painted section, the label draws as TsCustomLabel.
    if ((ComponentState() & csLoading) || (shadow_->Mode() == smNone && PaintSectionIndex() < 0))
        return TsCustomLabel::DoDrawText(rect, flags);
    const ShadowSettings shadow = EffectiveShadow();
    // The shadow's reach past the text: distance 2 with blur 3 gives -1 and 5, while distance -4
    // with blur 1 gives -5 and 0.
    topLeftExtent_ = std::min(0, shadow.distance - shadow.blur);
    rightBottomExtent_ = std::max(0, shadow.distance + shadow.blur);
    const bool measuring = (flags & DT_CALCRECT) != 0;
    std::string text = TextToDraw(flags);
    flags = PrepareTextFlags(flags);
    TCanvas& canvas = Canvas();
    canvas.SetFont(Font());
    // A disabled label is drawn embossed: highlight one pixel down and right, then the shadow
    // colour in place. When measuring, only the second call runs, to get the rectangle.
    if (!Enabled()) {
        if (!measuring) {
            OffsetRect(&rect, 1, 1);
            canvas.Font().SetColor(clBtnHighlight);
            CanvasDrawText(canvas, text, rect, flags);
            OffsetRect(&rect, -1, -1);
        }
        canvas.Font().SetColor(clBtnShadow);
        CanvasDrawText(canvas, text, rect, flags);
        return;
    }
    int sectionIndex = -1;
    const TColor textColor = TextColor(sectionIndex);
    // A distance without any blur draws plain text.
    const bool shadowInUse = shadow.color != clNone && shadow.blur != 0;
    const int shadowGrowth = rightBottomExtent_ - topLeftExtent_;
    // Wrapped text is measured in the width it is painted in, inside the shadow's reach; measured
    // in the whole label it would wrap wider, and an auto-sized label grew at every caption.
    if (measuring && shadowInUse) rect.right = std::max(rect.left, rect.right - shadowGrowth);
    if (measuring || !shadowInUse) {
        // With a section found, the font keeps the colour Paint gave it.
        if (!measuring && sectionIndex < 0) canvas.Font().SetColor(textColor);
        CanvasDrawText(canvas, text, rect, flags);
    } else {
        DrawShadowedText(rect, flags, text, shadow, textColor, sectionIndex);
    }
    // The measured size grows by the shadow's reach; with reach 6, a 100x20 text measures 106x26.
    if (measuring && shadowInUse) {
        rect.right += shadowGrowth;
        rect.bottom += shadowGrowth;
    }
}

void TsLabelFX::BlurMask(int blur) {
    const int width = mask_->Width(), height = mask_->Height();
    // The plane has a one-pixel zero border, so the four-neighbour sum never reads outside it. The
    // buffer only grows and is reused.
    const size_t stride = static_cast<size_t>(width) + 2;
    const size_t planeSize = stride * (static_cast<size_t>(height) + 2);
    if (blurPlane_.size() < planeSize) blurPlane_.resize(planeSize);
    std::fill_n(blurPlane_.begin(), planeSize, std::uint8_t{0});
    std::uint8_t* plane = blurPlane_.data();
    // The text's pixels, found once: every pass starts from them at full strength.
    std::vector<size_t> textPixels;
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(mask_->ScanLine(y));
        // The mask starts as 0xFF000000 with the text in white, so a nonzero low byte marks text.
        for (int x = 0; x < width; ++x)
            if (row[x] & 0xFF) textPixels.push_back((static_cast<size_t>(y) + 1) * stride + x + 1);
    }
    for (int pass = 0; pass < blur; ++pass) {
        // Each pass sets the text back to 255 and then averages every pixel with its four
        // neighbours. A pixel with one text neighbour and the rest zero becomes (255+0+0+0)>>2 =
        // 63. A blur of 0 leaves the plane zero.
        for (size_t at : textPixels) plane[at] = 255;
        // In place: the neighbours above and to the left already hold this pass's values.
        for (size_t y = 1; y <= static_cast<size_t>(height); ++y)
            for (size_t x = 1; x <= static_cast<size_t>(width); ++x) {
                size_t at = y * stride + x;
                plane[at] = static_cast<std::uint8_t>(
                    (plane[at - stride] + plane[at + stride] + plane[at - 1] + plane[at + 1]) >> 2);
            }
    }
}

std::string TsLabelFX::ShadowKey(const RECT& rect, UINT flags, const std::string& text, const ShadowSettings& shadow) {
    std::string key;
    // Values are appended as raw bytes, so keys are equal only when their bytes match exactly.
    auto append = [&key](const auto& value) { key.append(reinterpret_cast<const char*>(&value), sizeof(value)); };
    LOGFONT font{};
    // If the font cannot be read, a zeroed LOGFONT stands in, so the key is still built.
    if (!GetObject(Canvas().Font().Handle(), sizeof(font), &font)) font = LOGFONT{};
    append(font);
    // The place of the rectangle too: the layout moves the text within the label.
    const int numbers[] = {static_cast<int>(rect.left),
                           static_cast<int>(rect.top),
                           static_cast<int>(rect.right),
                           static_cast<int>(rect.bottom),
                           static_cast<int>(flags),
                           shadow.blur,
                           shadow.distance,
                           topLeftExtent_,
                           rightBottomExtent_};
    // The shadow colour is left out of the key: it is applied later from the colour bytes, not
    // baked into the blurred plane.
    append(numbers);
    key += text;
    return key;
}

namespace {

// The text itself, in the skin section's text look when it has one, else in the given colour.
void DrawTextOverShadow(TCanvas& canvas, const std::string& text, RECT textRect, UINT flags, TColor textColor,
                        int sectionIndex) {
    // With a valid section the section's text look is used; otherwise plain text in textColor,
    // with no background fill.
    TsSkinManager* manager = ActiveDefaultManager();
    if (manager != nullptr && SectionAt(*manager, sectionIndex) != nullptr) {
        WriteSectionText(canvas, text, true, textRect, flags, sectionIndex, false, manager);
    } else {
        canvas.Font().SetColor(textColor);
        SetBkMode(canvas.Handle(), TRANSPARENT);
        CanvasDrawText(canvas, text, textRect, flags);
    }
}

}  // namespace

void TsLabelFX::DrawShadowedText(RECT rect, UINT flags, const std::string& text, const ShadowSettings& shadow,
                                 TColor textColor, int sectionIndex) {
    TCanvas& canvas = Canvas();
    HDC dc = canvas.Handle();
    const int width = std::max(0, static_cast<int>(rect.right - rect.left));
    const int height = std::max(0, static_cast<int>(rect.bottom - rect.top));
    const bool transparent = Transparent();
    // The text is moved inside the shadow's reach: with extents -1 and 5, a rectangle 0..106 wide
    // gives text at 1..101.
    RECT textRect{rect.left - topLeftExtent_, rect.top - topLeftExtent_, rect.right - rightBottomExtent_,
                  rect.bottom - rightBottomExtent_};
    // A label of no width or no height has no rows or no columns for a shadow's mask.
    if (width == 0 || height == 0) {
        DrawTextOverShadow(canvas, text, textRect, flags, textColor, sectionIndex);
        return;
    }
    // The blurred shadow depends on the text and its font alone: it is kept for the next paint.
    // An opaque label also composes in the mask's own pixels, so it always draws the mask anew.
    std::string key = ShadowKey(rect, flags, text, shadow);
    // Only a transparent label can reuse the plane. The key is cleared before any redraw, so a
    // paint that is interrupted does not leave a stale match.
    const bool shadowKept = transparent && key == shadowKey_;
    shadowKey_.clear();
    mask_->SetSize(width, height);
    TCanvas& maskCanvas = mask_->Canvas();
    HDC maskDC = maskCanvas.Handle();
    if (!shadowKept) {
        // Every pixel is set to opaque black first, so that only the text drawn next has a nonzero
        // low byte.
        for (int y = 0; y < height; ++y)
            std::fill_n(reinterpret_cast<std::uint32_t*>(mask_->ScanLine(y)), width, 0xFF000000u);
        maskCanvas.SetFont(canvas.Font());
        maskCanvas.Font().SetColor(clWhite);
        maskCanvas.Brush().SetStyle(bsClear);
        // The handle is taken again after the font and brush are set, so the context carries them.
        maskDC = maskCanvas.Handle();
        SetBkMode(maskDC, TRANSPARENT);
        RECT shadowRect = textRect;
        // The shadow is the text moved by the distance on both axes.
        OffsetRect(&shadowRect, shadow.distance, shadow.distance);
        DrawText(maskDC, text.c_str(), -1, &shadowRect, flags);
        BlurMask(shadow.blur);
    }
    if (transparent) shadowKey_ = std::move(key);

    // Matches BlurMask's layout: each row starts one in, past the zero border.
    const size_t stride = static_cast<size_t>(width) + 2;
    // The byte order is blue, green, red, as in a 32-bit bitmap row; the background colour's bytes
    // are stored in the same order.
    const std::uint32_t shadowBytes[3] = {shadow_->Blue(), shadow_->Green(), shadow_->Red()};
    std::uint32_t backBytes[3] = {0, 0, 0};
    if (transparent) {
        // A transparent label composes over the pixels already on its canvas; an opaque one uses
        // its background colour instead.
        BitBlt(maskDC, 0, 0, width, height, dc, 0, 0, SRCCOPY);
    } else {
        COLORREF back = ColorToRGB(Color());
        backBytes[0] = (back >> 16) & 0xFF, backBytes[1] = (back >> 8) & 0xFF, backBytes[2] = back & 0xFF;
    }
    for (int y = 0; y < height; ++y)
        LayShadowOnRow(reinterpret_cast<std::uint32_t*>(mask_->ScanLine(y)),
                       blurPlane_.data() + (static_cast<size_t>(y) + 1) * stride + 1, width, shadowBytes,
                       transparent ? nullptr : backBytes);
    // The composed shadow replaces the label's area, and then the text is drawn over it.
    BitBlt(dc, 0, 0, width, height, maskDC, 0, 0, SRCCOPY);
    DrawTextOverShadow(canvas, text, textRect, flags, textColor, sectionIndex);
}

}  // namespace parch
