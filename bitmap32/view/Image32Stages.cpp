// The image control's composition: the paint stages, PaintInto, and how changes of the shown
// bitmap reach the screen in each repaint mode.

#include <algorithm>
#include <climits>
#include <cmath>

#include "base/ScopeExit.h"
#include "bitmap32/Bitmap32Resamplers.h"
#include "bitmap32/view/Image32.h"
#include "platform/gdi/Drawing.h"

namespace parch {

namespace {

// The bitmap pixels a change reaches once the resampler has spread it: the kernel's width in
// view pixels, which is more bitmap pixels when the view is reduced.
int ResamplerReach(const TCustomBitmap32& bitmap, float viewScale) {
    const TCustomResampler* resampler = bitmap.Resampler();
    const double width = resampler ? resampler->KernelWidth() : 0.0;
    const double spread = viewScale > 0 ? std::max(1.0, 1.0 / viewScale) : 1.0;
    // Capping at INT_MAX / 4 keeps the int cast from overflowing for extreme widths or tiny
    // scales.
    return static_cast<int>(std::min(std::ceil(width * spread), static_cast<double>(INT_MAX / 4))) + 1;
}

// Beyond this many tiles a change in the bitmap repaints the whole view.
constexpr long long kMostTileRepeats = 256;

RECT GrownRect(const RECT& r, int by) {
    // Sums are done in long long and clamped to the int range, so a rectangle near INT_MIN or
    // INT_MAX saturates instead of wrapping.
    auto grow = [](long long v, long long d) {
        return static_cast<int>(std::clamp(v + d, static_cast<long long>(INT_MIN), static_cast<long long>(INT_MAX)));
    };
    return RECT{grow(r.left, -by), grow(r.top, -by), grow(r.right, by), grow(r.bottom, by)};
}

}  // namespace

// Stage order is paint order: background, control frame, bitmap, bitmap frame, then visible
// layers, each painted over the last. Both frames are added for design time only.
void TCustomImage32::SetUpDefaultStages() {
    auto add = [this](bool atDesignTime, bool atRunTime, std::uint32_t kind, std::uint32_t parameter) {
        TPaintStage& stage = paintStages_->Add();
        stage.AtDesignTime = atDesignTime;
        stage.AtRunTime = atRunTime;
        stage.Stage = kind;
        stage.Parameter = parameter;
    };
    add(true, true, PST_CLEAR_BACKGND, 0);
    add(true, false, PST_CONTROL_FRAME, 0);
    add(true, true, PST_DRAW_BITMAP, 0);
    add(true, false, PST_BITMAP_FRAME, 0);
    add(true, true, PST_DRAW_LAYERS, LOB_VISIBLE);
}

TCustomImage32::TStageHandler TCustomImage32::HandlerOf(std::uint32_t kind) {
    switch (kind) {
        case PST_CUSTOM: return &TCustomImage32::StageCustom;
        case PST_CLEAR_BUFFER: return &TCustomImage32::StageClearBuffer;
        case PST_CLEAR_BACKGND: return &TCustomImage32::StageClearBackground;
        case PST_DRAW_BITMAP: return &TCustomImage32::StageDrawBitmap;
        case PST_DRAW_LAYERS: return &TCustomImage32::StageDrawLayers;
        case PST_CONTROL_FRAME: return &TCustomImage32::StageControlFrame;
        case PST_BITMAP_FRAME: return &TCustomImage32::StageBitmapFrame;
        // Unknown stage kinds yield null, and every caller skips them.
        default: return nullptr;
    }
}

// Rebuilt on every render from the design-time or run-time flags; each entry keeps its index into
// paintStages_ so handlers can read the stage's Parameter.
void TCustomImage32::SelectStages() {
    const bool designing = (ComponentState() & csDesigning) != 0;
    selectedStages_.clear();
    selectedStages_.reserve(static_cast<std::size_t>(paintStages_->Count()));
    for (int i = 0; i < paintStages_->Count(); ++i) {
        const TPaintStage& stage = (*paintStages_)[i];
        if (!(designing ? stage.AtDesignTime : stage.AtRunTime)) continue;
        if (TStageHandler handler = HandlerOf(stage.Stage)) selectedStages_.push_back({handler, i});
    }
}

void TCustomImage32::RunSelectedStages(TBitmap32* dest) {
    for (const TSelectedStage& stage : selectedStages_) (this->*stage.Handler)(dest, stage.Index);
}

void TCustomImage32::RenderBuffer() {
    TCustomRepaintOptimizer& optimizer = RepaintOptimizer();
    if (optimizer.Enabled()) optimizer.BeginBufferPaint();
    UpdateView();
    SelectStages();
    TBitmap32& buffer = Buffer();
    TRectList& invalid = InvalidAreas();
    {
        // EndUpdate runs through ScopeExit even if a stage throws.
        buffer.BeginUpdate();
        ScopeExit endUpdate([&buffer] { buffer.EndUpdate(); });
        // With no pending rectangles the whole viewport is painted once. Otherwise all selected
        // stages run once for each rectangle, clipped to it.
        if (invalid.Count() == 0) {
            buffer.SetClipArea(ComputeViewport());
            RunSelectedStages(&buffer);
        } else {
            for (int i = 0; i < invalid.Count(); ++i) {
                buffer.SetClipArea(*invalid.Item(i));
                RunSelectedStages(&buffer);
            }
            // The clip is set back to the viewport so later drawing on the buffer is not confined
            // to the last rectangle.
            buffer.SetClipArea(ComputeViewport());
        }
    }
    if (optimizer.Enabled()) optimizer.EndBufferPaint();
    SetBufferValid(true);
}

bool TCustomImage32::HasInvalidAreas() {
    // Collecting first makes the count reflect the optimizer's current rectangles, not the last
    // paint's.
    CollectInvalidAreas();
    return InvalidAreas().Count() > 0;
}

void TCustomImage32::RenderOverlay() {
    for (int i = 0; i < layers_->Count(); ++i) {
        TCustomLayer* layer = layers_->Items(i);
        // Layers with the GDI overlay flag draw on the control's canvas before the base class
        // fires OnGDIOverlay.
        if (layer->LayerFlags() & LOB_GDI_OVERLAY) layer->PaintOverlay(&Canvas());
    }
    TCustomPaintBox32::RenderOverlay();
}

void TCustomImage32::PaintInto(TBitmap32* dest, const RECT& destRect) {
    if (!dest) return;
    const TRepaintMode savedMode = RepaintMode();
    // Full mode rewires the bitmap's change hooks for the duration; the saved mode restores them
    // on exit.
    SetRepaintMode(rmFull);
    PlaceBitmapIn(destRect);
    printingMode_ = true;
    ScopeExit endPrinting([this, savedMode] {
        printingMode_ = false;
        // Marking the view stale makes the next render compute it again for the control's own size
        // instead of destRect.
        viewRectCurrent_ = false;
        SetRepaintMode(savedMode);
    });
    // Every stage flagged for run time is run, whatever the design state, so the design-only
    // frames never reach the printed bitmap.
    for (int i = 0; i < paintStages_->Count(); ++i) {
        const TPaintStage& stage = (*paintStages_)[i];
        if (!stage.AtRunTime) continue;
        if (TStageHandler handler = HandlerOf(stage.Stage)) (this->*handler)(dest, i);
    }
}

// ---------------------------------------------------------------------------------------------
// Stages

void TCustomImage32::StageCustom(TBitmap32* dest, int stageNum) {
    // The stage's index is passed so one handler can tell several custom stages apart.
    if (OnPaintStage) OnPaintStage(this, dest, stageNum);
}

void TCustomImage32::StageClearBuffer(TBitmap32* dest, int) {
    dest->Clear(ToColor32(Color()));
}

void TCustomImage32::StageClearBackground(TBitmap32* dest, int) {
    const TColor32 color = ToColor32(Color());
    // Pending rectangles belong to the control's own buffer, not to a bitmap painted into.
    TRectList& invalid = InvalidAreas();
    // Outside PaintInto only the pending rectangles are filled; the bitmap stage then paints over
    // them.
    if (!printingMode_ && invalid.Count() > 0) {
        for (int i = 0; i < invalid.Count(); ++i) {
            const RECT& r = *invalid.Item(i);
            dest->FillRectClipped(r.left, r.top, r.right, r.bottom, color);
        }
        return;
    }
    // An empty or non-opaque bitmap does not fully cover its rectangle, so everything is cleared.
    if (bitmap_->Empty() || bitmap_->DrawMode() != dmOpaque) {
        dest->Clear(color);
        return;
    }
    const RECT r = viewRect_;
    const int width = printingMode_ ? dest->Width() : Width();
    const int height = printingMode_ ? dest->Height() : Height();
    // Otherwise only the bands above, below, left and right of the view rectangle are filled.
    // Example: control 200x100 with view {50,0,150,100} fills the bands 0..50 and 150..200 wide,
    // while the top and bottom bands are empty.
    if (r.left > 0 || r.right < width || r.top > 0 || (r.bottom < height && bitmapAlign_ != baTile)) {
        dest->FillRectClipped(0, 0, width, r.top, color);
        dest->FillRectClipped(0, r.bottom, width, height, color);
        dest->FillRectClipped(0, r.top, r.left, r.bottom, color);
        dest->FillRectClipped(r.right, r.top, width, r.bottom, color);
    }
}

void TCustomImage32::StageDrawBitmap(TBitmap32* dest, int) {
    if (bitmap_->Empty() || IsRectEmpty(viewRect_)) return;
    // The bitmap stays locked for every draw, and ScopeExit unlocks it even on a throw.
    bitmap_->Lock();
    ScopeExit unlock([this] { bitmap_->Unlock(); });
    if (bitmapAlign_ != baTile) {
        bitmap_->DrawOnto(dest, viewRect_);
    } else {
        const RECT tile = viewRect_;
        // The view rectangle's right and bottom serve as the tile size. With a height of 100 and a
        // tile bottom of 30, j runs 0 through 3, and the last row is partly off the bitmap.
        for (int j = 0; j <= dest->Height() / tile.bottom; ++j)
            for (int i = 0; i <= dest->Width() / tile.right; ++i) {
                RECT placed = tile;
                OffsetRect(placed, i * tile.right, j * tile.bottom);
                bitmap_->DrawOnto(dest, placed);
            }
    }
}

void TCustomImage32::StageDrawLayers(TBitmap32* dest, int stageNum) {
    const std::uint32_t mask = (*paintStages_)[stageNum].Parameter;
    for (int i = 0; i < layers_->Count(); ++i) {
        TCustomLayer* layer = layers_->Items(i);
        // A layer is painted when any of its flag bits matches the stage's Parameter mask.
        if (layer->LayerFlags() & mask) layer->PaintSurface(dest);
    }
}

void TCustomImage32::StageControlFrame(TBitmap32* dest, int) {
    const RECT frame{0, 0, Width(), Height()};
    // The frame is drawn only when the destination has a device context handle.
    if (HDC dc = dest->Handle()) DrawFocusRect(dc, &frame);
}

void TCustomImage32::StageBitmapFrame(TBitmap32* dest, int) {
    if (TCanvas* canvas = dest->Canvas()) canvas->DrawFocusRect(viewRect_);
}

// ---------------------------------------------------------------------------------------------
// Repaint modes

void TCustomImage32::SetRepaintMode(TRepaintMode mode) {
    TCustomPaintBox32::SetRepaintMode(mode);
    // Each mode sets exactly one of the two hooks and clears the other, so a change is never
    // reported twice: direct repaints at once, the optimizer notes tiles, and other modes report
    // the whole content.
    switch (mode) {
        case rmDirect:
            bitmap_->OnAreaChanged = [this](TObject* sender, const RECT& area, std::uint32_t info) {
                OnBitmapDirectAreaChange(sender, area, info);
            };
            bitmap_->OnChange = nullptr;
            break;
        case rmOptimizer:
            bitmap_->OnAreaChanged = [this](TObject* sender, const RECT& area, std::uint32_t info) {
                OnBitmapAreaChange(sender, area, info);
            };
            bitmap_->OnChange = nullptr;
            break;
        default:
            bitmap_->OnAreaChanged = nullptr;
            bitmap_->OnChange = [this](TObject* sender) { OnBitmapContentChange(sender); };
    }
}

void TCustomImage32::OnBitmapContentChange(TObject*) {
    // The whole bitmap changed, so the optimizer's pending tiles are discarded.
    RepaintOptimizer().ResetState();
    BitmapChanged(bitmap_->BoundsRect());
}

std::vector<RECT> TCustomImage32::ReachOfBitmapArea(const RECT& area) {
    UpdateView();
    std::vector<RECT> reach;
    if (IsRectEmpty(viewRect_)) return reach;  // nothing of the bitmap is shown
    // The smaller of the two scales gives the larger spread, so the reach covers the more reduced
    // axis.
    const RECT grown = GrownRect(area, ResamplerReach(*bitmap_, std::min(viewScaleX_, viewScaleY_)));
    const POINT topLeft = ImageToControl(POINT{grown.left, grown.top});
    const POINT bottomRight = ImageToControl(POINT{grown.right, grown.bottom});
    const RECT mapped{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    if (bitmapAlign_ != baTile) {
        reach.push_back(mapped);
        return reach;
    }
    const RECT tile = viewRect_;
    // Example: a 400x300 buffer with 100x100 tiles gives 5 columns and 4 rows, so 20 rectangles.
    // With 10x10 tiles it gives 41 by 31, which is 1271 and goes past the limit.
    const long long columns = Buffer().Width() / tile.right + 1, rows = Buffer().Height() / tile.bottom + 1;
    if (columns * rows > kMostTileRepeats) {
        // Small tiles: one rectangle over everything beats a list that each repaint walks once
        // per rectangle.
        reach.push_back(ComputeViewport());
        return reach;
    }
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            RECT placed = mapped;
            OffsetRect(placed, i * tile.right, j * tile.bottom);
            reach.push_back(placed);
        }
    return reach;
}

void TCustomImage32::OnBitmapAreaChange(TObject* sender, const RECT& area, std::uint32_t) {
    // Only changes from the shown bitmap reach the optimizer, but BitmapChanged is called for any
    // sender.
    if (sender == bitmap_.get())
        for (const RECT& r : ReachOfBitmapArea(area)) RepaintOptimizer().NoteAreaUpdate(this, r, AreaKindRect);
    BitmapChanged(area);
}

void TCustomImage32::OnBitmapDirectAreaChange(TObject* sender, const RECT& area, std::uint32_t) {
    if (sender == bitmap_.get())
        for (const RECT& r : ReachOfBitmapArea(area)) InvalidAreas().Add(r);
    // Inside BeginUpdate/EndUpdate the areas still collect, but repaint and OnChange are left for
    // later.
    if (updateCount_ != 0) return;
    if (!(ControlState() & csCustomPaint)) Repaint();
    if (OnChange) OnChange(this);
}

}  // namespace parch
