/*
 * Draws a progress gauge in one of five kinds (text, horizontal bar, vertical bar, pie, needle),
 * either through the loaded skin or with plain colours. Skinned painting builds the skin data's
 * cache bitmap (section face over the parent's backdrop), lets PaintProgress add the text and the
 * kind's figure, copies the cache to the canvas and frees it. Bars take their filled piece from a
 * progress section, reuse it through progressImage_ while its size holds, and when animated carry
 * a moving light. The timer drives AnimationTick, which moves lightPosition_ through AdvanceCycle
 * and paints straight onto the parent's DC; with an empty bar the timer rests, and
 * SettleRestingLight replays the missed ticks on the next start. Skin commands arriving through
 * WndProc drop the cached piece, start or stop the timer and resume painting.
 */
#include "skin/controls/sGauge.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>

#include "base/Exceptions.h"
#include "framework/Application.h"
#include "framework/PropertyText.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Drawing.h"
#include "platform/gdi/DrawText.h"
#include "platform/gdi/Rects.h"
#include "platform/win/Clock.h"
#include "platform/win/Painting.h"
#include "platform/win/Resources.h"
#include "platform/win/WindowTree.h"
#include "resources/EmbeddedResources.h"
#include "skin/engine/acPNG.h"
#include "skin/engine/sBitmapUtils.h"
#include "skin/engine/sSectionPaint.h"
#include "skin/engine/sSkinText.h"
#include "skin/engine/sControlPaint.h"
#include "skin/engine/sControlQueries.h"
#include "skin/engine/sMaskPaint.h"
#include "skin/engine/sPixelBlend.h"
#include "skin/engine/sSectionPaint.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sSkinText.h"
#include "skin/engine/sVclUtils.h"
#include "base/Streams.h"

namespace parch {

namespace {

constexpr int kGaugeKind = 161;
constexpr const char* kLightResource = "ACGL";

std::string RangeErrorText(std::int64_t low, std::int64_t high) {
    return "Value must be between " + std::to_string(low) + " and " + std::to_string(high);
}

// A 32-bit bitmap that keeps its alpha when stretched: nearest source pixel per target pixel.
void StretchRowsKeepingAlpha(TBitmap& dst, TBitmap& src, int firstRow) {
    // Rows from firstRow to the bottom form the source, and each target pixel takes the nearest
    // source pixel by integer division. With 20 usable source rows and 10 target rows, row y reads
    // source row firstRow + 2y. The products are taken in 64 bits so that they cannot overflow
    // int.
    const int srcHeight = src.Height() - firstRow;
    // An empty bitmap on either side, or a firstRow at or below the source's last row, leaves dst
    // untouched.
    if (dst.Width() <= 0 || dst.Height() <= 0 || src.Width() <= 0 || srcHeight <= 0) return;
    for (int y = 0; y < dst.Height(); ++y) {
        const auto* from = reinterpret_cast<const std::uint32_t*>(
            src.ScanLine(firstRow + static_cast<int>(static_cast<std::int64_t>(y) * srcHeight / dst.Height())));
        auto* to = reinterpret_cast<std::uint32_t*>(dst.ScanLine(y));
        for (int x = 0; x < dst.Width(); ++x) to[x] = from[static_cast<std::int64_t>(x) * src.Width() / dst.Width()];
    }
}

// The module's RCDATA resource is tried first and the embedded copy second. The embedded bytes are
// moved into storage and the view points into it, so the caller must keep storage alive while it
// uses the view. An empty view means there is no light picture.
std::string_view LightPngBytes(std::string& storage) {
    std::string_view bytes = ResourceBytes(nullptr, kLightResource, RT_RCDATA);
    if (!bytes.empty()) return bytes;
    std::optional<std::string> embedded = ReadEmbeddedResource(std::string_view(kLightResource));
    if (!embedded) return {};
    storage = std::move(*embedded);
    return storage;
}

// The angle (percent / 50 + 0.5) * pi places the start point on the ellipse. At 0 percent it lands
// at (w/2, 0), which is the end point Pie is given. At 25 percent it lands at (w, h/2), the right
// middle. With GDI's default counterclockwise arc direction, the wedge from start to the top
// middle covers that share of the ellipse. Note that w / 2 is an integer division.
POINT PieStart(int w, int h, int percent) {
    double a = (percent / 50.0 + 0.5) * std::numbers::pi;
    return POINT{static_cast<int>(std::lround((w / 2) * (1 - std::cos(a)))),
                 static_cast<int>(std::lround((h / 2) * (1 - std::sin(a))))};
}

// The needle sweeps a half circle from the left end of the base line, through the top, to the
// right end. At 0 percent it points to (0, bottom - 1). With width 120 and bottom 30, 50 percent
// gives (60, 0) and 100 percent gives (120, 29).
POINT NeedleEnd(int width, int bottom, int percent) {
    double a = percent / 100.0 * std::numbers::pi;
    return POINT{static_cast<int>(std::lround((width / 2) * (1 - std::cos(a)))),
                 static_cast<int>(std::lround((bottom - 1) * (1 - std::sin(a))))};
}

}  // namespace

// When the range is zero (minimum equal to maximum) the result is 0 instead of a division by zero.
// The cast truncates: a part of 1 in a whole of 3 gives 33. Callers pass 64-bit differences so
// that max - min cannot overflow.
int PercentOf(std::int64_t part, std::int64_t whole) {
    if (whole == 0) return 0;
    return static_cast<int>(static_cast<double>(part) * 100.0 / static_cast<double>(whole));
}

// Truncates as well: 50 percent of 121 gives 60.
int ScalePercent(int percent, int length) {
    return static_cast<int>(length * (percent * 0.01));
}

TsGauge::TsGauge(TComponent* owner) : TsSkinnedControl(owner, kGaugeKind, false) {
    // csOpaque is set because every paint path covers each pixel of the control.
    SetControlStyle(ControlStyle() | csOpaque);
    SetBounds(Left(), Top(), 120, 30);
    // The timer is created with the gauge as its owner and stays off. Only SetTimerRunning turns
    // it on, once animation is wanted and loading is over.
    timer_ = new TTimer(this);
    timer_->SetEnabled(false);
    timer_->SetInterval(kAnimationInterval);
    timer_->SetOnTimer([this](TObject*) { AnimationTick(); });
    // Runs last, after the timer exists.
    AfterConstruction();
}

TsGauge::~TsGauge() {
    // Stopping the timer and clearing its callback keeps a late tick from reaching a gauge that is
    // being destroyed.
    timer_->SetEnabled(false);
    timer_->SetOnTimer(nullptr);
}

bool TsGauge::Loading() const {
    return (ComponentState() & csLoading) != 0;
}
bool TsGauge::Designing() const {
    return (ComponentState() & csDesigning) != 0;
}

void TsGauge::Loaded() {
    TsSkinnedControl::Loaded();
    // SetAnimated does not start the timer while the gauge loads, so the start happens here, once
    // all properties are read. Design mode never animates.
    if (!Designing() && animated_ && !AnimationRunning()) SetTimerRunning(true);
}

// ----- properties -----

void TsGauge::SetKind(TsGaugeKind value) {
    if (value == kind_) return;
    kind_ = value;
    Refresh();
}

void TsGauge::SetShowText(bool value) {
    if (value == showText_) return;
    showText_ = value;
    Refresh();
}

void TsGauge::SetBorderStyle(TBorderStyle value) {
    if (value == borderStyle_) return;
    borderStyle_ = value;
    Refresh();
}

void TsGauge::SetBackColor(TColor value) {
    if (value == backColor_) return;
    backColor_ = value;
    Refresh();
}

void TsGauge::SetForeColor(TColor value) {
    if (value == foreColor_) return;
    foreColor_ = value;
    Repaint();
}

void TsGauge::SetSuffix(const std::string& value) {
    if (value == suffix_) return;
    suffix_ = value;
    // Only the shown text changes, so invalidating the skin data is enough.
    SkinData().Invalidate();
}

void TsGauge::SetCalcPercents(bool value) {
    if (value == calcPercents_) return;
    calcPercents_ = value;
    SkinData().Invalidate();
}

void TsGauge::SetMinValue(int value) {
    if (value == minValue_) return;
    // A minimum above the maximum is refused unless the gauge is loading, when stored properties
    // may arrive in any order. The bound in the message is computed in 64 bits.
    if (value > maxValue_ && !Loading())
        throw EInvalidOperation(RangeErrorText(-2147483647, std::int64_t{maxValue_} - 1));
    minValue_ = value;
    // Progress is pulled up to the new minimum so that it stays in range. SetMaxValue pulls it
    // down the same way.
    if (progress_ < value) progress_ = value;
    Refresh();
}

void TsGauge::SetMaxValue(int value) {
    if (value == maxValue_) return;
    if (value < minValue_ && !Loading())
        throw EInvalidOperation(RangeErrorText(std::int64_t{minValue_} + 1, 2147483647));
    maxValue_ = value;
    if (progress_ > value) progress_ = value;
    Refresh();
}

void TsGauge::SetProgress(int value) {
    // The percentage from before the change is kept so that redrawing happens only when the
    // visible figure moves. In a range of 0..1000, going from 10 to 11 stays at 1 percent, so no
    // refresh happens.
    const int oldPercent = GetPercent();
    value = ClampInt(value, minValue_, maxValue_);
    if (value == progress_) return;
    progress_ = value;
    // A resting timer (stopped for an empty bar) wakes as soon as the bar has something to show.
    // SetTimerRunning first catches the light up.
    if (progress_ > 0 && resting_) SetTimerRunning(true);
    if (GetPercent() != oldPercent) {
        // A skin being announced marks every control's picture out of date on its own.
        if (!SkinBroadcastActive) SkinData().BackgroundDirty = true;
        Refresh();
    }
    // Fires for every accepted change, even when the percentage is unchanged.
    if (OnChange) OnChange(this);
}

void TsGauge::SetAnimated(bool value) {
    if (value == animated_) return;
    animated_ = value;
    // At design time only the flag is stored.
    if (Designing()) return;
    // PaintFilledPart reuses progressImage_ whenever its size matches. Animation switches a
    // vertical bar between PROGRESSV upright and PROGRESSH painted lying down, so the old piece
    // must go.
    DropProgressImage();
    SetTimerRunning(value && !Loading());
    // Marks the skin data invalid so the bar is painted once more without the light.
    if (!value) SkinData().Invalidate();
}

void TsGauge::SetProgressSkin(const std::string& value) {
    if (value == progressSkin_) return;
    progressSkin_ = value;
    // The cached piece was painted from the old section and would otherwise be reused at the same
    // size.
    DropProgressImage();
    SkinData().BackgroundDirty = true;
    Repaint();
}

void TsGauge::SetPropertyText(const std::string& name, const std::string& value) {
    // Names are matched without regard to case, and names not listed here go to the base class.
    // Values pass through the ordinary setters, so the range checks and their loading exception
    // apply here too.
    if (SameText(name, "Kind"))
        return SetKind(PropertyEnum<TsGaugeKind>(name, value,
                                                 {{"gkText", gkText},
                                                  {"gkHorizontalBar", gkHorizontalBar},
                                                  {"gkVerticalBar", gkVerticalBar},
                                                  {"gkPie", gkPie},
                                                  {"gkNeedle", gkNeedle}}));
    if (SameText(name, "CalcPercents")) return SetCalcPercents(PropertyBool(name, value));
    if (SameText(name, "Animated")) return SetAnimated(PropertyBool(name, value));
    if (SameText(name, "ShowText")) return SetShowText(PropertyBool(name, value));
    if (SameText(name, "MinValue")) return SetMinValue(PropertyInt(name, value));
    if (SameText(name, "MaxValue")) return SetMaxValue(PropertyInt(name, value));
    if (SameText(name, "Progress")) return SetProgress(PropertyInt(name, value));
    if (SameText(name, "ProgressSkin")) return SetProgressSkin(value);
    if (SameText(name, "Suffix")) return SetSuffix(value);
    TsSkinnedControl::SetPropertyText(name, value);
}

int TsGauge::GetPercent() const {
    // Worked in 64 bits. With minimum 10, maximum 60 and progress 35: 25 * 100 / 50 = 50.
    return PercentOf(std::int64_t{progress_} - minValue_, std::int64_t{maxValue_} - minValue_);
}

std::string TsGauge::ShownText() const {
    // With the same numbers and suffix "%", the text is "50%". Without CalcPercents it is "35%".
    return std::to_string(calcPercents_ ? GetPercent() : progress_) + suffix_;
}

int TsGauge::LightStep(int length) {
    // The step is proportional to the bar length, so once above the floor of 15 pixels, bars of
    // any length are crossed in the same number of ticks.
    return std::max(15, static_cast<int>(std::lround(length * 44.0 / kAnimationCycle)));
}

int TsGauge::BarLength() const {
    // The length the light travels along: the height for a vertical bar, else the width.
    return kind_ == gkVerticalBar ? Height() : Width();
}

// ----- painting -----

void TsGauge::Paint() {
    // A control with no area gets no bitmaps and no painting.
    if (Width() < 1 || Height() < 1) return;
    if (SkinData().IsSkinned())
        PaintSkinned();
    else
        PaintPlain();
}

void TsGauge::PaintSkinned() {
    TsCommonData& data = SkinData();
    // While painting must wait the parent repaints us later; nothing is drawn now.
    if (data.CheckUpdating()) return;
    PrepareCache();
    // The border goes onto the cache before it is copied, so the control is shown in one blit.
    PaintControlBorder(data, 0);
    CopyCacheTo(Canvas().Handle());
    // The cache is freed once copied; the next paint builds it again through PrepareCache.
    data.CacheBitmap.reset();
}

void TsGauge::CopyCacheTo(HDC dc) {
    TBitmap* cache = SkinData().CacheBitmap.get();
    // A missing DC or cache means nothing is copied.
    if (dc == nullptr || cache == nullptr) return;
    BitBlt(dc, 0, 0, Width(), Height(), cache->Canvas().Handle(), 0, 0, SRCCOPY);
}

void TsGauge::PrepareCache() {
    TsCommonData& data = SkinData();
    data.PrepareCacheBitmap();
    TBitmap& cache = *data.CacheBitmap;
    // The parent's backdrop is used with the gauge's Left/Top as offset, so the part behind the
    // gauge shows through the face.
    TsBackgroundSource backdrop = data.GetParentBackground();
    const RECT all{0, 0, Width(), Height()};
    const TsGeneralData* section = data.Section();
    const bool bar = kind_ == gkHorizontalBar || kind_ == gkVerticalBar;
    TsSkinManager* manager = data.GetSkinManager();
    // For bar kinds whose section carries ReservedBoolean, the section background, then the bar,
    // then the borders mask are painted in that order, so the border lies over the bar. Every
    // other case uses the ordinary control face under the progress.
    if (section != nullptr && section->ReservedBoolean && bar && manager != nullptr) {
        PaintSectionBackground(data.SectionIndex, data.SkinSection(), backdrop, 0, all, POINT{Left(), Top()}, cache,
                               manager);
        PaintProgress(all);
        // The mask index is checked before the mask table is indexed.
        if (IsValidMaskIndex(manager->Tables(), data.BordersMaskIndex))
            DrawBordersMask(cache, all, InitBackgroundSource(&cache, 0, 0),
                            manager->Tables().Masks[static_cast<size_t>(data.BordersMaskIndex)], 0, true);
    } else {
        PaintControlFace(data, backdrop, 0, all, POINT{Left(), Top()}, cache, true);
        PaintProgress(all);
    }
    // Cleared here so that SetProgress and SetProgressSkin can mark the picture out of date again.
    data.BackgroundDirty = false;
}

void TsGauge::PaintProgress(RECT r) {
    // The text goes onto the cache first, beneath the bar. Bar paths write it again onto their
    // filled piece, so the filled part shows the section's text and the empty part keeps this one.
    if (showText_) DrawSkinnedText(r);
    switch (kind_) {
        case gkHorizontalBar:
        case gkVerticalBar: PaintSkinnedBar(r); break;
        case gkPie: PaintSkinnedPie(r); break;
        case gkNeedle: PaintSkinnedNeedle(r); break;
        case gkText: break;
    }
}

void TsGauge::DrawSkinnedText(RECT r) {
    TCanvas& canvas = SkinData().CacheBitmap->Canvas();
    canvas.Font().Assign(Font());
    // A clear brush leaves the face visible behind the letters.
    canvas.Pen().SetStyle(psInsideFrame);
    canvas.Brush().SetStyle(bsClear);
    UINT flags = TextAlignFlags(*this, taCenter) | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
    DrawControlText(canvas, ShownText(), Enabled(), r, flags, SkinData(), false);
}

void TsGauge::DrawTextOnBar(TBitmap& bitmap, RECT r, int sectionIndex) {
    bitmap.Canvas().Font().Assign(Font());
    UINT flags = TextAlignFlags(*this, taCenter) | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
    // The progress section's index is passed, so the text on the filled piece is written by that
    // section's rules instead of the gauge's own.
    WriteSectionTextOnBitmap(bitmap, ShownText(), false, r, flags, sectionIndex, false, SkinData().GetSkinManager());
}

void TsGauge::PaintSkinnedBar(RECT r) {
    TsSkinManager* manager = SkinData().GetSkinManager();
    // Without a skin manager no bar is drawn.
    if (manager == nullptr) return;
    // A set ProgressSkin wins. Otherwise a static vertical bar asks for PROGRESSV. An animated
    // vertical bar uses PROGRESSH, because it is painted lying down and turned upright afterwards.
    std::string name = !progressSkin_.empty()                   ? progressSkin_
                       : (kind_ == gkVerticalBar && !animated_) ? std::string("PROGRESSV")
                                                                : std::string("PROGRESSH");
    int index = GetSectionIndex(manager, name);
    const bool vertical = kind_ == gkVerticalBar;
    if (vertical && !animated_ && IsValidSectionIndex(manager->Tables(), index)) {
        PaintStaticVerticalBar(r, index, name);
        return;
    }
    // When PROGRESSV is missing, a vertical bar falls back to PROGRESSH painted lying down. A
    // missing custom ProgressSkin gets no fallback, so PaintLyingBar finds an invalid index and
    // draws nothing.
    if (vertical && !IsValidSectionIndex(manager->Tables(), index) && progressSkin_.empty()) {
        name = "PROGRESSH";
        index = GetSectionIndex(manager, name);
    }
    PaintLyingBar(r, index, name, vertical);
}

void TsGauge::PaintStaticVerticalBar(RECT r, int sectionIndex, const std::string& sectionName) {
    TBitmap& cache = *SkinData().CacheBitmap;
    const int height = RectHeight(r);
    // The fill grows from the bottom. With height 30 and 40 percent, fill is 12 and top is 18. The
    // min keeps fill at or below the height.
    const int fill = std::min(ScalePercent(GetPercent(), height), height);
    if (fill <= 0 || RectWidth(r) <= 0) return;
    auto part = NewPf32Bitmap(RectWidth(r), fill);
    const int top = Height() - fill;
    // The cache serves as backdrop, and the piece's offset (r.left, top) tells the section where
    // on it the piece lies.
    PaintSkinSection(sectionIndex, sectionName, InitBackgroundSource(&cache, 0, 0), 0, RECT{0, 0, RectWidth(r), fill},
                     POINT{r.left, top}, *part, SkinData().GetSkinManager());
    // The text rectangle is moved up by top, so the text stays centred on the whole gauge. With
    // r.top 0, r.bottom 30 and top 18, the rectangle is {0, -18, width, 12}.
    if (showText_) DrawTextOnBar(*part, RECT{0, r.top - top, RectWidth(r), r.bottom - top}, sectionIndex);
    BitBlt(cache.Canvas().Handle(), r.left, top, RectWidth(r), fill, part->Canvas().Handle(), 0, 0, SRCCOPY);
}

void TsGauge::PaintLyingBar(RECT r, int sectionIndex, const std::string& sectionName, bool vertical) {
    TsSkinManager* manager = SkinData().GetSkinManager();
    TBitmap& cache = *SkinData().CacheBitmap;
    // Length and thickness swap for a vertical bar, which is painted lying on its side.
    const int length = vertical ? RectHeight(r) : RectWidth(r);
    const int thickness = vertical ? RectWidth(r) : RectHeight(r);
    const int fill = std::min(ScalePercent(GetPercent(), length), length);
    // An empty fill, no thickness or an unknown section leaves the cache as it is.
    if (fill <= 0 || thickness <= 0 || !IsValidSectionIndex(manager->Tables(), sectionIndex)) return;

    std::unique_ptr<TBitmap> lyingBackdrop;
    TsBackgroundSource backdrop = InitBackgroundSource(&cache, 0, 0);
    if (vertical) {
        // Laid down with the bottom, where the bar starts, at the left: the start cap and the
        // light's way run from there as on a horizontal bar.
        lyingBackdrop = RotateBitmap90(cache, true);
        backdrop = InitBackgroundSource(lyingBackdrop.get(), 0, 0);
    }
    // The piece covers only the filled length, starting at the bar's beginning.
    auto work = NewPf32Bitmap(fill, thickness);
    PaintFilledPart(*work, sectionIndex, sectionName, backdrop);
    // DrawLight clips the light to the piece itself. Drawing it after PaintFilledPart keeps
    // progressImage_ free of the light.
    if (animated_ && lightPosition_ < kLightWidth + fill) DrawLight(*work, sectionIndex, sectionName);

    if (vertical) {
        // Turned back the other way, the piece stands upright again and is placed at the bottom,
        // where a vertical bar starts.
        auto upright = RotateBitmap90(*work, false);
        const int top = Height() - fill;
        if (showText_) DrawTextOnBar(*upright, RECT{r.left, r.top - top, r.right, r.bottom - top}, sectionIndex);
        BitBlt(cache.Canvas().Handle(), 0, top, upright->Width(), fill, upright->Canvas().Handle(), 0, 0, SRCCOPY);
    } else {
        // The horizontal piece is placed from the bar's left edge, fill pixels wide.
        if (showText_) DrawTextOnBar(*work, r, sectionIndex);
        BitBlt(cache.Canvas().Handle(), r.left, r.top, fill, thickness, work->Canvas().Handle(), 0, 0, SRCCOPY);
    }
    (void)manager;
}

void TsGauge::PaintFilledPart(TBitmap& work, int sectionIndex, const std::string& sectionName,
                              const TsBackgroundSource& backdrop) {
    // A piece of the same fill and thickness is copied from the last one instead of being painted
    // again. When only the light moves, each tick pays one blit.
    if (progressImage_ != nullptr && progressImage_->Width() == work.Width() &&
        progressImage_->Height() == work.Height()) {
        BitBlt(work.Canvas().Handle(), 0, 0, work.Width(), work.Height(), progressImage_->Canvas().Handle(), 0, 0,
               SRCCOPY);
        return;
    }
    TsSkinManager* manager = SkinData().GetSkinManager();
    const RECT all{0, 0, work.Width(), work.Height()};
    const TsGeneralData* own = SkinData().Section();
    // The same section flag that PrepareCache tests chooses between the two section painters; the
    // background painter is also given the transparent key colour.
    if (own != nullptr && own->ReservedBoolean)
        PaintSectionBackground(sectionIndex, sectionName, backdrop, 0, all, POINT{0, 0}, work, manager, -1, -1,
                               static_cast<TColor>(TransparentKey));
    else
        PaintSkinSection(sectionIndex, sectionName, backdrop, 0, all, POINT{0, 0}, work, manager);
    // Created on first use and resized to the current piece. The copy is taken before any light is
    // drawn.
    if (progressImage_ == nullptr) progressImage_ = NewPf32Bitmap(0, 0);
    progressImage_->SetSize(work.Width(), work.Height());
    BitBlt(progressImage_->Canvas().Handle(), 0, 0, work.Width(), work.Height(), work.Canvas().Handle(), 0, 0, SRCCOPY);
}

void TsGauge::DrawLight(TBitmap& work, int sectionIndex, const std::string& sectionName) {
    // The light spans the bar's thickness, which is the width when a vertical bar lies down.
    const int thickness = kind_ == gkVerticalBar ? Width() : Height();
    // The picture is reloaded whenever its height no longer matches, for example after the gauge
    // is resized.
    if (light_ == nullptr || light_->Width() != kLightWidth || light_->Height() != thickness) LoadLight(thickness);
    if (light_ == nullptr) return;
    const RECT lightRect{lightPosition_, 0, lightPosition_ + kLightWidth, light_->Height()};
    const RECT lit = IntersectRects(lightRect, RECT{0, 0, work.Width(), work.Height()});
    if (IsRectEmpty(lit)) return;
    // When the light has started left of the piece, its first -lightPosition_ columns are skipped.
    // At lightPosition_ -10, lit starts at 0 and the source at column 10.
    const int sourceX = std::max(0, -lightPosition_);

    TsSkinManager* manager = SkinData().GetSkinManager();
    const TsGeneralData* own = SkinData().Section();
    int maskIndex = -1;
    // An "LRGN" mask is looked up only for sections without ReservedBoolean.
    if (own != nullptr && !own->ReservedBoolean && manager != nullptr)
        maskIndex = manager->GetMaskIndex(sectionIndex, sectionName, "LRGN");
    // With a mask, the borders mask is drawn onto a white bitmap, and the light is blended through
    // it so that it stays inside the bar's shaped region.
    if (manager != nullptr && IsValidMaskIndex(manager->Tables(), maskIndex)) {
        auto mask = NewPf32Bitmap(work.Width(), work.Height());
        TsBackgroundSource white;
        white.Color = 0xFFFFFF;
        FillBitmapRect32(*mask, RECT{0, 0, mask->Width(), mask->Height()}, static_cast<TColor>(0xFFFFFF));
        DrawBordersMask(*mask, RECT{0, 0, mask->Width(), mask->Height()}, white,
                        manager->Tables().Masks[static_cast<size_t>(maskIndex)], 0, false);
        // The light laid where it falls on the bar, so that the three pictures share coordinates.
        auto placed = NewPf32Bitmap(work.Width(), work.Height());
        for (int y = lit.top; y < lit.bottom; ++y) {
            const auto* from = reinterpret_cast<const std::uint32_t*>(light_->ScanLine(y));
            auto* to = reinterpret_cast<std::uint32_t*>(placed->ScanLine(y));
            // The source column is sourceX + x - lit.left, which equals x - lightPosition_.
            for (int x = lit.left; x < lit.right; ++x) to[x] = from[sourceX + x - lit.left];
        }
        BlendThroughMask(work, *placed, *mask, lit);
        return;
    }
    // Without a mask, the visible slice of the light is alpha-blended straight onto the piece.
    DrawAlphaImage(lit, RECT{sourceX, lit.top, sourceX + RectWidth(lit), lit.bottom}, work, *light_, EmptyBackdrop,
                   false, clNone, 0, false);
}

void TsGauge::LoadLight(int thickness) {
    // Reset first, so any failure below leaves no light and DrawLight returns early.
    light_.reset();
    if (thickness <= 0) return;
    std::string storage;
    std::string_view bytes = LightPngBytes(storage);
    if (bytes.empty()) return;  // no light picture: the bar shows without its light
    TPNGGraphic png;
    try {
        TMemoryStream stream;
        stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
        stream.SetPosition(0);
        png.LoadFromStream(stream);
    } catch (const Exception&) {
        return;
    }
    if (png.Width() <= 0 || png.Height() <= 0) return;
    png.SetPixelFormat(pf32bit);
    int firstRow = 0;
    // The gauge's height is compared here, not the thickness. With a 40-row picture and thickness
    // 20, firstRow is 11, so rows 11..39 are stretched into 20.
    if (png.Height() > Height()) {
        firstRow = (png.Height() - thickness) / 2 + 1;
        // When the skipped rows would exceed half the picture, the top row is used instead.
        if (png.Height() - 2 * firstRow < 0) firstRow = 0;
    }
    // Keeps at least one source row for the stretch.
    firstRow = std::clamp(firstRow, 0, png.Height() - 1);
    light_ = NewPf32Bitmap(kLightWidth, thickness);
    StretchRowsKeepingAlpha(*light_, png, firstRow);
}

void TsGauge::PaintSkinnedPie(RECT r) {
    TCanvas& canvas = SkinData().CacheBitmap->Canvas();
    const int w = std::max(0, RectWidth(r));
    const int h = std::max(0, RectHeight(r));
    canvas.Pen().SetWidth(1);
    canvas.Pen().SetStyle(psSolid);
    canvas.Pen().SetColor(foreColor_);
    canvas.Brush().SetStyle(bsSolid);
    // The third and fourth arguments are right and bottom coordinates, so they equal the size only
    // because PrepareCache passes a rectangle starting at 0, 0.
    canvas.Ellipse(r.left, r.top, w, h);
    canvas.Brush().SetColor(foreColor_);
    const int percent = GetPercent();
    // At 0 percent the start and end points coincide, and GDI would then draw a full ellipse, so
    // no wedge is drawn.
    if (percent > 0) {
        POINT start = PieStart(w, h, percent);
        Pie(canvas.Handle(), r.left, r.top, w, h, start.x, start.y, w / 2, 0);
    }
}

void TsGauge::PaintSkinnedNeedle(RECT r) {
    TCanvas& canvas = SkinData().CacheBitmap->Canvas();
    const int w = std::max(0, RectWidth(r));
    const int h = std::max(0, RectHeight(r));
    canvas.Brush().SetStyle(bsClear);
    canvas.Pen().SetWidth(1);
    canvas.MoveTo(r.left, r.bottom);
    // The base line is drawn first, with whatever pen colour the canvas holds.
    canvas.LineTo(r.left + w, r.bottom);
    canvas.Pen().SetColor(foreColor_);
    // The bounding box is 2h - 1 high, so only its upper half falls inside the gauge. Going from
    // right to left along bottom - 1, the pie draws that half disc.
    Pie(canvas.Handle(), r.left, r.top, w, 2 * h - 1, r.left + w, r.bottom - 1, r.left, r.bottom - 1);
    const int percent = GetPercent();
    if (percent > 0) {
        POINT end = NeedleEnd(Width(), r.bottom, percent);
        canvas.MoveTo(Width() / 2, r.bottom - 1);
        canvas.LineTo(end.x, end.y);
    }
}

void TsGauge::PaintPlain() {
    const int width = Width(), height = Height();
    // Both bitmaps start black. The figures go onto overlay, and XORing overlay onto a black image
    // copies it unchanged.
    auto image = NewPf32Bitmap(width, height);
    auto overlay = NewPf32Bitmap(width, height);
    FillBitmapRect32(*image, RECT{0, 0, width, height}, clBlack);
    FillBitmapRect32(*overlay, RECT{0, 0, width, height}, clBlack);
    RECT p{0, 0, width, height};
    // A single border shrinks the drawing area by one pixel on each side. The untouched edge stays
    // black and forms the frame.
    if (borderStyle_ == bsSingle) p = RECT{1, 1, width - 1, height - 1};
    const int percent = GetPercent();
    TCanvas& canvas = overlay->Canvas();
    auto fill = [&](RECT r, TColor color) {
        canvas.Brush().SetStyle(bsSolid);
        canvas.Brush().SetColor(color);
        canvas.FillRect(r);
    };
    switch (kind_) {
        case gkText: fill(p, backColor_); break;
        case gkHorizontalBar:
        case gkVerticalBar: {
            // With width 120 and no border, w is 121, and 50 percent fills x from 0 to 59. The
            // rectangle's right and bottom are given as coordinates.
            const int w = p.right - p.left + 1, h = p.bottom - p.top + 1;
            fill(p, backColor_);
            if (kind_ == gkHorizontalBar) {
                const int filled = std::min(ScalePercent(percent, w), w);
                if (filled >= 1) fill(RECT{p.left, p.top, filled, h}, foreColor_);
            } else {
                int filled = ScalePercent(percent, h);
                // The vertical fill is capped at h - 1. With height 30, h is 31, and 100 percent
                // gives 31, which is capped to 30, so the rectangle starts at top 1.
                if (filled >= h) filled = h - 1;
                fill(RECT{p.left, h - filled, w, h}, foreColor_);
            }
            break;
        }
        case gkPie: {
            // Adding 1 with a border makes the ellipse's box equal to p in both cases. For width
            // 120 with a border, that is Ellipse(1, 1, 119, 29).
            const int extra = borderStyle_ == bsSingle ? 1 : 0;
            const int w = p.right - p.left + extra, h = p.bottom - p.top + extra;
            // Outside the dial the control's Color shows; BackColor fills only the dial.
            fill(p, Color());
            canvas.Brush().SetColor(backColor_);
            canvas.Pen().SetColor(foreColor_);
            canvas.Pen().SetWidth(1);
            canvas.Ellipse(p.left, p.top, w, h);
            // As in the skinned pie, 0 percent draws no wedge, which avoids a full ellipse.
            if (percent > 0) {
                canvas.Brush().SetColor(foreColor_);
                POINT start = PieStart(w, h, percent);
                Pie(canvas.Handle(), p.left, p.top, w, h, start.x, start.y, w / 2, 0);
            }
            break;
        }
        case gkNeedle: {
            const int extra = borderStyle_ == bsSingle ? 1 : 0;
            const int x = p.left, y = p.top, w = p.right - p.left + extra, h = p.bottom - p.top + extra;
            fill(p, Color());
            canvas.Brush().SetColor(backColor_);
            canvas.Pen().SetColor(foreColor_);
            Pie(canvas.Handle(), x, y, w, 2 * h - 1, x + w, p.bottom - 1, x, p.bottom - 1);
            canvas.MoveTo(x, p.bottom);
            canvas.LineTo(x + w, p.bottom);
            if (percent > 0) {
                POINT end = NeedleEnd(width, p.bottom, percent);
                canvas.MoveTo(width / 2, p.bottom - 1);
                canvas.LineTo(end.x, end.y);
            }
            break;
        }
    }
    BitBlt(image->Canvas().Handle(), 0, 0, width, height, overlay->Canvas().Handle(), 0, 0, SRCINVERT);
    if (showText_) {
        auto text = NewPf32Bitmap(width, height);
        FillBitmapRect32(*text, RECT{0, 0, width, height}, clBlack);
        TCanvas& textCanvas = text->Canvas();
        textCanvas.Font().Assign(Font());
        // White text on black, XORed onto the image, inverts whatever lies under the letters. The
        // text thus stays readable over both the filled and the empty part.
        textCanvas.Font().SetColor(clWhite);
        textCanvas.Brush().SetStyle(bsClear);
        const std::string shown = ShownText();
        SIZE size = textCanvas.TextExtent(shown);
        const int x = (p.right - p.left + 1 - size.cx) / 2;
        const int y = (p.bottom - p.top + 1 - size.cy) / 2;
        textCanvas.TextRect(p, x, y, shown);
        BitBlt(image->Canvas().Handle(), 0, 0, width, height, text->Canvas().Handle(), 0, 0, SRCINVERT);
    }
    // The finished picture reaches the control in one copy, after all composing has been done off
    // screen.
    BitBlt(Canvas().Handle(), 0, 0, width, height, image->Canvas().Handle(), 0, 0, SRCCOPY);
}

// ----- the light -----

void TsGauge::AnimationTick() {
    // The light exists only on skinned bars, so an unskinned gauge stops its timer.
    if (!SkinData().IsSkinned()) {
        SetTimerRunning(false);
        return;
    }
    // While the light is still crossing the bar, a frame is painted, but only when the gauge and
    // its parent window are showing.
    if (AdvanceCycle()) {
        if (Visible() && progress_ > 0 && Parent() != nullptr && Parent()->HandleAllocated() &&
            IsWindowVisible(Parent()->Handle()))
            PaintAnimationFrame();
        // The step is taken even when nothing was painted, so the light's position follows the
        // clock.
        lightPosition_ += LightStep(BarLength());
    }
    // An empty bar shows nothing of the light: the program need not wake for its ticks (45 a
    // second), which are taken all at once when they matter.
    if (progress_ <= 0) {
        timer_->SetEnabled(false);
        resting_ = true;
        restedAt_ = GetTickCount64();
    }
}

bool TsGauge::AdvanceCycle() {
    // Once a cycle has passed, the light is put back just before the bar's start and the count
    // restarts. After the light passes the bar's end, ticks keep counting, which leaves a pause
    // before the next sweep.
    if (elapsed_ > kAnimationCycle) {
        lightPosition_ = -kLightWidth;
        elapsed_ = 0;
    }
    elapsed_ += kAnimationInterval;
    // Reports whether the light still has bar left to cross.
    return lightPosition_ < BarLength();
}

void TsGauge::SettleRestingLight() {
    if (!resting_) return;
    // Only whole intervals count. restedAt_ moves by exactly those, so a part tick carries over to
    // the next call.
    const std::uint64_t passed = (GetTickCount64() - restedAt_) / kAnimationInterval;
    restedAt_ += passed * kAnimationInterval;
    // From a restart on, the cycle repeats every so many ticks: only the last turn is taken.
    constexpr std::uint64_t kTicksPerCycle = kAnimationCycle / kAnimationInterval + 1;
    bool restarted = false;
    for (std::uint64_t left = passed; left > 0; --left) {
        if (!restarted && elapsed_ > kAnimationCycle) {
            restarted = true;
            // Keeps the remaining count congruent modulo the period while bounding it to one turn.
            // With period T, 3T + 5 remaining ticks become (3T + 4) % T + 1 = 5 for any T above 4.
            left = (left - 1) % kTicksPerCycle + 1;
        }
        if (AdvanceCycle()) lightPosition_ += LightStep(BarLength());
    }
}

void TsGauge::SetTimerRunning(bool value) {
    // Every start or stop goes through here, so the light is first brought to where a running
    // timer would have left it.
    SettleRestingLight();
    resting_ = false;
    timer_->SetEnabled(value);
}

void TsGauge::PaintAnimationFrame() {
    // Paints outside WM_PAINT, between the parent's repaints. It is skipped while painting is held
    // back.
    if (Width() < 1 || Height() < 1 || SkinData().CheckUpdating()) return;
    PrepareCache();
    PaintControlBorder(SkinData(), 0);
    HWND window = Parent()->Handle();
    // The cache is drawn onto the parent's DC at the gauge's position. GetDC must be paired with
    // ReleaseDC.
    HDC dc = GetDC(window);
    if (dc == nullptr) return;
    BitBlt(dc, Left(), Top(), Width(), Height(), SkinData().CacheBitmap->Canvas().Handle(), 0, 0, SRCCOPY);
    ReleaseDC(window, dc);
}

// ----- messages -----

void TsGauge::SkinCommand(TMessage& message) {
    TsCommonData& data = SkinData();
    // Loaded, removed and refresh commands are acted on only when they come from the gauge's own
    // skin manager. Others fall through to the general handling at the end.
    const int command = SkinCommandOf(message.WParam);
    const bool own = IsOwnManagerCommand(message, data);
    switch (command) {
        case scSkinLoaded:
            if (!own) break;
            SharedControlMessageHandler(message, &data);
            return;
        case scSkinRemoved:
            if (!own) break;
            // Without a skin there is no light, so the timer is stopped and the cached piece is
            // dropped before the gauge is repainted plainly.
            if (animated_) SetTimerRunning(false);
            DropProgressImage();
            SharedControlMessageHandler(message, &data);
            Repaint();
            return;
        case scRefreshFromSkin:
            if (!own) break;
            DropProgressImage();
            SharedControlMessageHandler(message, &data);
            Repaint();
            // After a skin refresh, the piece is painted anew from the new section and the light
            // restarts.
            if (animated_ && !Designing()) SetTimerRunning(true);
            return;
        case scResumePainting:
            // PaintSkinned draws nothing while painting is held back. The flag is cleared here,
            // and the held-back paint happens now.
            if (data.CheckUpdating()) {
                data.SetUpdating(false);
                Repaint();
                return;
            }
            break;
        // Answers the query without further handling.
        case scIsSkinned: message.Result = 1; return;
        // After dropping the piece, the command still reaches the shared handler below.
        case scDropCaches: DropProgressImage(); break;
        case scGetApplication: message.Result = reinterpret_cast<LRESULT>(Application); return;
        default: break;
    }
    // The base class handles the message when the control cannot paint, is not skinned, or the
    // shared handler declines it.
    if (!ControlCanPaint(this) || !data.IsSkinned() || !SharedControlMessageHandler(message, &data))
        TsSkinnedControl::WndProc(message);
}

void TsGauge::WndProc(TMessage& message) {
    // Skin commands and background erasing get their own handlers. Everything else takes the same
    // route as in SkinCommand.
    if (message.Msg == SkinCommandMessage) {
        SkinCommand(message);
        return;
    }
    if (message.Msg == WM_ERASEBKGND) {
        WMEraseBkgnd(message);
        return;
    }
    TsCommonData& data = SkinData();
    if (!ControlCanPaint(this) || !data.IsSkinned() || !SharedControlMessageHandler(message, &data))
        TsSkinnedControl::WndProc(message);
}

// Skinned, the cache covers every pixel: nothing is erased.
void TsGauge::WMEraseBkgnd(TMessage& message) {
    // Unskinned, the gauge erases as the base class does.
    if (!SkinData().IsSkinned()) TsSkinnedControl::WndProc(message);
}

}  // namespace parch
