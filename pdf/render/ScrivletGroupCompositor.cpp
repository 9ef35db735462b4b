/*
 * Composes transparency groups on a device context's bitmap by saving the pixels under each group
 * (its backdrop) tile by tile as Touch reports painted boxes, then, at End, blending what was
 * painted back over that backdrop with the group's alpha. Read, Write and Fill move pixels between
 * the bitmap and 0xRRGGBB buffers whose rows cover a given box, shifting box coordinates by the
 * surface origin. Knockout groups take a second path: KnockOutArea saves what lay under an object,
 * and the object is drawn onto a black field (and, for images, also a white one). The coverage
 * read back from those fields decides how much of the object replaces earlier objects and how much
 * backdrop shows through. Scratch buffers reused across those objects are freed once no open group
 * knocks out.
 */
#include "pdf/render/ScrivletGroupCompositor.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "platform/gdi/Bitmaps.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/PixelView.h"

namespace parch {

namespace {

// Pixel coordinates are held within this many pixels of the origin.
constexpr double kGroupLimit = 1 << 30;
// The side of the squares a group's backdrop is kept in.
constexpr int kGroupTile = 32;

// Takes the 8-bit channel at bit offset `shift`; shifts 16, 8 and 0 give red, green and blue of
// 0xRRGGBB.
int GroupChannel(std::uint32_t pixel, int shift) {
    return static_cast<int>((pixel >> shift) & 0xFF);
}

// Packs three channels, red first at bit 16, into 0xRRGGBB with a zero top byte; each is clamped
// to 0..255 so a blend that overshoots cannot spill into the next channel.
std::uint32_t GroupPixel(const int channels[3]) {
    std::uint32_t pixel = 0;
    for (int i = 0; i < 3; ++i) pixel |= static_cast<std::uint32_t>(std::clamp(channels[i], 0, 255)) << (16 - 8 * i);
    return pixel;
}

// backdrop + alpha x (painted - backdrop), channel by channel.
std::uint32_t GroupLaidOver(std::uint32_t painted, std::uint32_t backdrop, double alpha) {
    // Equal pixels blend to themselves for any alpha, so the arithmetic is skipped and the result
    // is exactly the backdrop where nothing was painted.
    if (painted == backdrop) return painted;
    int channels[3];
    for (int i = 0; i < 3; ++i) {
        const int shift = 16 - 8 * i;
        const int below = GroupChannel(backdrop, shift);
        // E.g. alpha 0.5, painted 200 and backdrop 100 give 100 + lround(0.5 x 100) = 150.
        channels[i] = below + static_cast<int>(std::lround(alpha * (GroupChannel(painted, shift) - below)));
    }
    return GroupPixel(channels);
}

// An object painted over the backdrop (`painted`) with coverage `cover` (0..255) laid into
// what lay there before: painted + (1 - cover) x (before - backdrop).
std::uint32_t GroupKnockedOut(std::uint32_t painted, std::uint32_t before, std::uint32_t backdrop, int cover) {
    // Full coverage leaves only the object, and where earlier objects left the backdrop unchanged
    // there is nothing of theirs to keep.
    if (cover >= 255 || before == backdrop) return painted;
    int channels[3];
    for (int i = 0; i < 3; ++i) {
        const int shift = 16 - 8 * i;
        const int rest = (255 - cover) * (GroupChannel(before, shift) - GroupChannel(backdrop, shift));
        // Divides by 255 rounding to nearest on either sign; e.g. cover 128, before 200, backdrop
        // 100: rest = 127 x 100 = 12700, (12700 + 127) / 255 = 50, so the painted channel gains
        // 50.
        channels[i] = GroupChannel(painted, shift) + (rest >= 0 ? rest + 127 : rest - 127) / 255;
    }
    return GroupPixel(channels);
}

// x * y / 255, rounded as the drawing service rounds it.
int GroupTimes(int x, int y) {
    // A rounded division by 255 built from shifts: x = y = 255 gives t = 65153 and (254 + 65153)
    // >> 8 = 255; x = 128, y = 255 gives 128.
    const int t = x * y + 0x80;
    return ((t >> 8) + t) >> 8;
}

// A colour of one alpha as the drawing service paints it: its channels premultiplied by the
// alpha (as cairo keeps a colour, in 16 bits of which 8 are taken).
struct GroupSolid {
    int Premultiplied[3];
    int Alpha;

    // Alpha is the top byte; each channel is scaled by alpha into 0..65535 and only its top 8 bits
    // are kept, so an opaque channel of 255 stays 255.
    explicit GroupSolid(std::uint32_t argb) : Alpha(static_cast<int>(argb >> 24)) {
        for (int i = 0; i < 3; ++i) {
            const double channel = GroupChannel(argb, 16 - 8 * i) / 255.0 * (Alpha / 255.0);
            Premultiplied[i] = static_cast<int>(channel * 65535.999) >> 8;
        }
    }

    // The colour laid with coverage `cover` over `below`.
    std::uint32_t Over(std::uint32_t below, int cover) const {
        // rest is how much of `below` survives: cover 0 keeps all of it (255), and an opaque
        // colour at full cover keeps none (255 - 255 = 0).
        const int rest = 255 - GroupTimes(Alpha, cover);
        int channels[3];
        for (int i = 0; i < 3; ++i)
            channels[i] = GroupTimes(Premultiplied[i], cover) + GroupTimes(GroupChannel(below, 16 - 8 * i), rest);
        return GroupPixel(channels);
    }
};

// Where pixel (x, y) of box lies in a buffer of rows covering `of`.
std::size_t GroupAt(const TPDFPixelBox& of, int x, int y) {
    // Row-major offset from `of`'s top-left corner; the point must lie inside `of`, since the
    // differences are cast to size_t.
    return static_cast<std::size_t>(y - of.Top) * static_cast<std::size_t>(of.Width()) +
           static_cast<std::size_t>(x - of.Left);
}

std::size_t GroupPixels(const TPDFPixelBox& box) {
    // Zero for empty or inverted boxes, so buffers sized from it never get a negative count.
    return box.Empty() ? 0 : static_cast<std::size_t>(box.Width()) * static_cast<std::size_t>(box.Bottom - box.Top);
}

}  // namespace

TPDFPixelBox TPDFPixelBox::Around(double left, double top, double right, double bottom) {
    // Clamps before the int cast, so huge or infinite coordinates stay within the limit.
    const auto whole = [](double value) { return static_cast<int>(std::clamp(value, -kGroupLimit, kGroupLimit)); };
    // The negated comparisons also reject NaN edges, which yield an empty box.
    if (!(left <= right) || !(top <= bottom)) return {};
    // Goes one pixel past the floor and the ceiling: left 3.2 and right 7.5 become 2 and 9.
    return {whole(std::floor(left) - 1), whole(std::floor(top) - 1), whole(std::ceil(right) + 1),
            whole(std::ceil(bottom) + 1)};
}

// When the boxes do not meet, the result is inverted rather than zeroed; Empty() reports it.
TPDFPixelBox TPDFPixelBox::Intersect(const TPDFPixelBox& other) const {
    return {std::max(Left, other.Left), std::max(Top, other.Top), std::min(Right, other.Right),
            std::min(Bottom, other.Bottom)};
}

// The surface origin is added to a device point to reach a bitmap pixel, so in device coordinates
// the bitmap starts at minus that origin. Empty when no bitmap is selected.
TPDFPixelBox TPDFGroupCompositor::BitmapBox() const {
    DeviceContext* context = ResolveHandle(dc_);
    GdiBitmap* target = context ? context->Target() : nullptr;
    if (!target) return {};
    const POINT origin = context->SurfaceOrigin();
    return {-origin.x, -origin.y, target->Width() - origin.x, target->Height() - origin.y};
}

// Each row of box lands at its place within `into`; box must lie inside both `into` and the
// bitmap. Returns false only when there is no bitmap.
bool TPDFGroupCompositor::Read(const TPDFPixelBox& box, std::uint32_t* buffer, const TPDFPixelBox& into) const {
    DeviceContext* context = ResolveHandle(dc_);
    GdiBitmap* target = context ? context->Target() : nullptr;
    if (!target) return false;
    const POINT origin = context->SurfaceOrigin();
    const PixelView view = PixelView::Of(*target);
    for (int y = box.Top; y < box.Bottom; ++y) {
        std::uint32_t* out = buffer + GroupAt(into, box.Left, y);
        const BYTE* row = view.Row(y + origin.y);
        const int from = box.Left + origin.x, to = box.Right + origin.x;
        // 24-bit rows store blue, green, red, which are assembled here into 0xRRGGBB.
        if (view.bitsPerPixel == 24) {
            for (int x = from; x < to; ++x) {
                const BYTE* p = row + 3 * x;
                *out++ = p[0] | p[1] << 8 | static_cast<std::uint32_t>(p[2]) << 16;
            }
        } else if (view.bitsPerPixel == 32) {
            const auto* pixels = reinterpret_cast<const std::uint32_t*>(row);
            // The top byte is masked off, so buffers hold colour only and compare equal whatever
            // that byte was.
            for (int x = from; x < to; ++x) *out++ = pixels[x] & 0xFFFFFF;
        } else {
            // Other depths go through the view's per-pixel colour conversion.
            for (int x = from; x < to; ++x) *out++ = view.ReadColor(x, y + origin.y) & 0xFFFFFF;
        }
    }
    return true;
}

// The inverse of Read: box's pixels are taken from rows laid out over `from`.
void TPDFGroupCompositor::Write(const TPDFPixelBox& box, const std::uint32_t* buffer,
                                const TPDFPixelBox& from) const {
    DeviceContext* context = ResolveHandle(dc_);
    GdiBitmap* target = context ? context->Target() : nullptr;
    if (!target) return;
    const POINT origin = context->SurfaceOrigin();
    const PixelView view = PixelView::Of(*target);
    for (int y = box.Top; y < box.Bottom; ++y) {
        const std::uint32_t* in = buffer + GroupAt(from, box.Left, y);
        BYTE* row = view.Row(y + origin.y);
        const int left = box.Left + origin.x, right = box.Right + origin.x;
        if (view.bitsPerPixel == 24) {
            for (int x = left; x < right; ++x, ++in) {
                // Bytes are stored blue, green, red, mirroring Read.
                BYTE* p = row + 3 * x;
                p[0] = static_cast<BYTE>(*in);
                p[1] = static_cast<BYTE>(*in >> 8);
                p[2] = static_cast<BYTE>(*in >> 16);
            }
        } else if (view.bitsPerPixel == 32) {
            // A 32-bit bitmap keeps its fourth byte.
            auto* pixels = reinterpret_cast<std::uint32_t*>(row);
            for (int x = left; x < right; ++x, ++in) pixels[x] = (pixels[x] & 0xFF000000u) | *in;
        } else {
            // Other depths convert the colour to a pixel value one pixel at a time.
            for (int x = left; x < right; ++x, ++in) view.WriteValue(x, y + origin.y, view.ValueOfColor(*in));
        }
    }
}

// Lays one 0xRRGGBB colour over box; it sets the black and white fields that objects are drawn on
// to measure their coverage.
void TPDFGroupCompositor::Fill(const TPDFPixelBox& box, std::uint32_t colour) const {
    DeviceContext* context = ResolveHandle(dc_);
    GdiBitmap* target = context ? context->Target() : nullptr;
    if (!target) return;
    const POINT origin = context->SurfaceOrigin();
    const PixelView view = PixelView::Of(*target);
    for (int y = box.Top; y < box.Bottom; ++y) {
        BYTE* row = view.Row(y + origin.y);
        const int left = box.Left + origin.x, right = box.Right + origin.x;
        // Black and white have three equal bytes, so a 24-bit row can be filled bytewise; other
        // colours take the per-pixel path.
        if (view.bitsPerPixel == 24 && (colour == 0 || colour == 0xFFFFFF)) {
            std::fill(row + 3 * left, row + 3 * right, static_cast<BYTE>(colour));
        } else if (view.bitsPerPixel == 32) {
            auto* pixels = reinterpret_cast<std::uint32_t*>(row);
            for (int x = left; x < right; ++x) pixels[x] = (pixels[x] & 0xFF000000u) | colour;
        } else {
            for (int x = left; x < right; ++x) view.WriteValue(x, y + origin.y, view.ValueOfColor(colour));
        }
    }
}

// Only grows: smaller requests reuse the buffer, and a larger one drops the old pixels before
// allocating, so both are never held at once. Contents are uninitialised after growing.
std::uint32_t* TPDFGroupCompositor::Scratch::Of(std::size_t count) {
    if (capacity_ < count) {
        pixels_.reset();
        pixels_ = std::make_unique_for_overwrite<std::uint32_t[]>(count);
        capacity_ = count;
    }
    return pixels_.get();
}

void TPDFGroupCompositor::Scratch::Release() {
    pixels_.reset();
    capacity_ = 0;
}

// Counts reserved pixels, not bytes.
std::size_t TPDFGroupCompositor::ScratchPixels() const {
    return before_.Capacity() + overBlack_.Capacity() + row_.Capacity();
}

// Tiles are numbered row by row from the area's top-left; with TilesAcross 3, index 4 is column 1,
// row 1, at (Left + 32, Top + 32). Edge tiles are clipped to the area.
TPDFPixelBox TPDFGroupCompositor::Tile(const Group& group, int index) const {
    const int left = group.Area.Left + index % group.TilesAcross * kGroupTile;
    const int top = group.Area.Top + index / group.TilesAcross * kGroupTile;
    return TPDFPixelBox{left, top, left + kGroupTile, top + kGroupTile}.Intersect(group.Area);
}

// Copies into the backdrop each tile box overlaps that is not yet kept, so the backdrop holds each
// tile as it was before the group first painted there.
void TPDFGroupCompositor::Keep(Group& group, const TPDFPixelBox& box, const TPDFGroupCompositor& pixels) {
    const TPDFPixelBox part = box.Intersect(group.Area);
    if (part.Empty()) return;
    // Right and Bottom are exclusive, hence the -1: a part spanning Left..Left+33 covers columns 0
    // and 1.
    const int firstColumn = (part.Left - group.Area.Left) / kGroupTile;
    const int lastColumn = (part.Right - 1 - group.Area.Left) / kGroupTile;
    const int firstRow = (part.Top - group.Area.Top) / kGroupTile;
    const int lastRow = (part.Bottom - 1 - group.Area.Top) / kGroupTile;
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int column = firstColumn; column <= lastColumn; ++column) {
            const int index = row * group.TilesAcross + column;
            if (group.Kept[static_cast<std::size_t>(index)]) continue;
            group.Kept[static_cast<std::size_t>(index)] = 1;
            pixels.Read(pixels.Tile(group, index), group.Backdrop.get(), group.Area);
        }
    }
}

// Each open group keeps its tiles, not only the innermost, since every enclosing group is later
// blended over what this painting changes.
void TPDFGroupCompositor::Touch(const TPDFPixelBox& box) {
    for (Group& group : groups_) Keep(group, box, *this);
}

bool TPDFGroupCompositor::Begin(const TPDFPixelBox& box, double alpha, bool knockout) {
    // Nothing is pushed without a bitmap, and false tells the caller to paint without composing.
    if (!ResolveHandle(dc_) || !ResolveHandle(dc_)->Target()) return false;
    TPDFPixelBox area = box.Intersect(BitmapBox());
    // A nested group is cut to its parent's area, the only place the parent composes.
    if (!groups_.empty()) area = area.Intersect(groups_.back().Area);
    // Normalises an inverted intersection so that the sizes below come out as zero.
    if (area.Empty()) area = {};
    // Nested groups each keep a backdrop of their area: beyond four pages' worth in all, a group
    // is drawn object by object instead, so that a page of deeply nested groups cannot ask for
    // many times its own size.
    std::size_t kept = GroupPixels(area);
    for (const Group& open : groups_) kept += GroupPixels(open.Area);
    // On a 1000 x 1000 bitmap, the open groups' areas plus the new one may total at most 4,000,000
    // pixels; the max with 1 keeps the limit above zero when the bitmap is empty.
    if (kept > 4 * std::max<std::size_t>(GroupPixels(BitmapBox()), 1)) return false;
    Group group;
    group.Area = area;
    // NaN alpha becomes 0; any other value is clamped to 0..1.
    group.Alpha = std::isnan(alpha) ? 0.0 : std::clamp(alpha, 0.0, 1.0);
    group.Knockout = knockout;
    // Left uninitialised: only tiles marked in Kept are ever read from it.
    group.Backdrop = std::make_unique_for_overwrite<std::uint32_t[]>(GroupPixels(area));
    // Rounded up and at least 1 even for an empty area, so Kept always has at least one tile.
    group.TilesAcross = std::max(1, (area.Width() + kGroupTile - 1) / kGroupTile);
    const int tilesDown = std::max(1, (area.Bottom - area.Top + kGroupTile - 1) / kGroupTile);
    group.Kept.assign(static_cast<std::size_t>(group.TilesAcross) * static_cast<std::size_t>(tilesDown), 0);
    if (KnocksOut() && !area.Empty()) {
        // The group is one object of the enclosing knockout group: it is composed over that
        // group's backdrop, not over what the enclosing group painted so far.
        Touch(area);
        // Touch ran first, so the enclosing backdrop is complete over the area before it is
        // copied.
        const Group& enclosing = groups_.back();
        group.Beneath.resize(GroupPixels(area));
        // The enclosing group's painting so far is saved as Beneath before being overwritten.
        Read(area, group.Beneath.data(), area);
        // The bitmap is reset to the enclosing backdrop, and that state becomes this group's
        // backdrop.
        Write(area, enclosing.Backdrop.get(), enclosing.Area);
        Read(area, group.Backdrop.get(), area);
        // The whole backdrop was filled just now, so every tile is marked and Touch will not
        // overwrite it.
        std::fill(group.Kept.begin(), group.Kept.end(), 1);
    }
    groups_.push_back(std::move(group));
    return true;
}

// Blends only kept tiles, since the group never painted elsewhere; with no open group, nothing
// happens.
void TPDFGroupCompositor::End() {
    if (groups_.empty()) return;
    // Popped first, so the scratch check below sees only the groups that stay open.
    Group group = std::move(groups_.back());
    groups_.pop_back();
    // A group holding Beneath is itself one object of an enclosing knockout group.
    const bool object = !group.Beneath.empty();
    std::vector<std::uint32_t> painted;
    for (std::size_t index = 0; index < group.Kept.size(); ++index) {
        if (!group.Kept[index]) continue;
        const TPDFPixelBox tile = Tile(group, static_cast<int>(index));
        painted.resize(GroupPixels(tile));
        // Each tile is read into a buffer laid over the tile itself, so GroupAt(tile, ...) indexes
        // it, while GroupAt(group.Area, ...) indexes the backdrop.
        Read(tile, painted.data(), tile);
        for (int y = tile.Top; y < tile.Bottom; ++y) {
            for (int x = tile.Left; x < tile.Right; ++x) {
                const std::size_t at = GroupAt(group.Area, x, y);
                std::uint32_t& pixel = painted[GroupAt(tile, x, y)];
                pixel = GroupLaidOver(pixel, group.Backdrop[at], group.Alpha);
                // As an object of a knockout group it covers where it changed anything.
                if (object && pixel == group.Backdrop[at]) pixel = group.Beneath[at];
            }
        }
        Write(tile, painted.data(), tile);
    }
    // Scratch buffers serve only while some open group knocks out; once none does, they are freed.
    if (std::none_of(groups_.begin(), groups_.end(), [](const Group& open) { return open.Knockout; })) {
        before_.Release();
        overBlack_.Release();
        row_.Release();
    }
}

// Expects an open group. Touch comes first so every open group's backdrop is kept before the
// object changes anything.
TPDFPixelBox TPDFGroupCompositor::KnockOutArea(const TPDFPixelBox& box) {
    Touch(box);
    const TPDFPixelBox area = box.Intersect(groups_.back().Area);
    // Outside the group's area the object is cut away by the group's box.
    if (area.Empty()) return {};
    // Before is laid out over the area itself, so later lookups use GroupAt(area, ...).
    Read(area, before_.Of(GroupPixels(area)), area);
    return area;
}

// The shape drawn in white over black leaves its coverage in each pixel; the colour is composed
// over the backdrop at that coverage and merged with what lay before.
void TPDFGroupCompositor::PaintKnockingOut(const TPDFPixelBox& box, std::uint32_t argb,
                                           const std::function<void()>& shape) {
    const TPDFPixelBox area = KnockOutArea(box);
    if (area.Empty()) return;
    // A black field, so that the shape's white reads back as its coverage.
    Fill(area, 0);
    shape();
    const Group& group = groups_.back();
    const GroupSolid colour(argb);
    // Neighbouring pixels mostly share their backdrop and coverage: the colour laid over them is
    // worked out again only where either changes.
    std::uint32_t lastBackdrop = 0, lastPainted = colour.Over(0, 0);
    // The cache starts at backdrop 0 and coverage 0, matching the precomputed lastPainted.
    int lastCover = 0;
    const int width = area.Width();
    // One row buffer is reused for each line: read, rewritten in place, then written back.
    std::uint32_t* row = row_.Of(static_cast<std::size_t>(width));
    for (int y = area.Top; y < area.Bottom; ++y) {
        // The shape's coverage over black, a row at a time, replaced by the object's pixels.
        const TPDFPixelBox line{area.Left, y, area.Right, y + 1};
        Read(line, row, line);
        const std::uint32_t* before = before_.Data() + GroupAt(area, area.Left, y);
        const std::uint32_t* backdrops = group.Backdrop.get() + GroupAt(group.Area, area.Left, y);
        for (int x = 0; x < width; ++x) {
            // The green channel is taken as the coverage.
            const int covered = GroupChannel(row[x], 8);
            if (covered == 0) {
                // Uncovered pixels get back what lay there before, undoing the black field.
                row[x] = before[x];
                continue;
            }
            if (backdrops[x] != lastBackdrop || covered != lastCover) {
                lastBackdrop = backdrops[x];
                lastCover = covered;
                lastPainted = colour.Over(lastBackdrop, covered);
            }
            // E.g. coverage 128 keeps about half of what earlier objects added over the backdrop.
            row[x] = GroupKnockedOut(lastPainted, before[x], lastBackdrop, covered);
        }
        Write(line, row, line);
    }
}

// The image is drawn twice: over black it leaves its own contribution, and the rise from black to
// white in each channel is how much background it lets through.
void TPDFGroupCompositor::PaintKnockingOut(const TPDFPixelBox& box, const std::function<void()>& paint) {
    const TPDFPixelBox area = KnockOutArea(box);
    if (area.Empty()) return;
    std::uint32_t* overBlack = overBlack_.Of(GroupPixels(area));
    Fill(area, 0);
    paint();
    Read(area, overBlack, area);
    // The second drawing follows the read of the first, since both use the same pixels.
    Fill(area, 0xFFFFFF);
    paint();
    const Group& group = groups_.back();
    const std::uint32_t* before = before_.Data();
    // The row buffer serves as both the over-white line and the output; each pixel is read before
    // it is overwritten.
    std::uint32_t* overWhite = row_.Of(static_cast<std::size_t>(area.Width()));
    for (int y = area.Top; y < area.Bottom; ++y) {
        const TPDFPixelBox line{area.Left, y, area.Right, y + 1};
        Read(line, overWhite, line);
        for (int x = area.Left; x < area.Right; ++x) {
            const std::size_t i = GroupAt(area, x, y);
            const std::uint32_t white = overWhite[x - area.Left];
            const std::uint32_t backdrop = group.Backdrop[GroupAt(group.Area, x, y)];
            // Over black the object leaves its own contribution; over white the white let
            // through is what it leaves uncovered, which the backdrop shows through instead.
            int channels[3];
            int let = 0;
            for (int k = 0; k < 3; ++k) {
                const int shift = 16 - 8 * k;
                // E.g. 60 over black and 200 over white let 140 through, so backdrop 100 adds
                // GroupTimes(100, 140) = 55, giving 115.
                const int through = std::clamp(GroupChannel(white, shift) - GroupChannel(overBlack[i], shift), 0, 255);
                channels[k] = GroupChannel(overBlack[i], shift) + GroupTimes(GroupChannel(backdrop, shift), through);
                // Green's let-through stands for the image's coverage when merging with earlier
                // objects.
                if (k == 1) let = through;
            }
            // Coverage is 255 minus the let-through, so a fully opaque pixel replaces earlier
            // objects entirely.
            overWhite[x - area.Left] = GroupKnockedOut(GroupPixel(channels), before[i], backdrop, 255 - let);
        }
        Write(line, overWhite, line);
    }
}

}  // namespace parch
