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

int GroupChannel(std::uint32_t pixel, int shift) {
    return static_cast<int>((pixel >> shift) & 0xFF);
}

std::uint32_t GroupPixel(const int channels[3]) {
    std::uint32_t pixel = 0;
    for (int i = 0; i < 3; ++i) pixel |= static_cast<std::uint32_t>(std::clamp(channels[i], 0, 255)) << (16 - 8 * i);
    return pixel;
}

// backdrop + alpha x (painted - backdrop), channel by channel.
std::uint32_t GroupLaidOver(std::uint32_t painted, std::uint32_t backdrop, double alpha) {
    if (painted == backdrop) return painted;
    int channels[3];
    for (int i = 0; i < 3; ++i) {
        const int shift = 16 - 8 * i;
        const int below = GroupChannel(backdrop, shift);
        channels[i] = below + static_cast<int>(std::lround(alpha * (GroupChannel(painted, shift) - below)));
    }
    return GroupPixel(channels);
}

// An object painted over the backdrop (`painted`) with coverage `cover` (0..255) laid into
// what lay there before: painted + (1 - cover) x (before - backdrop).
std::uint32_t GroupKnockedOut(std::uint32_t painted, std::uint32_t before, std::uint32_t backdrop, int cover) {
    if (cover >= 255 || before == backdrop) return painted;
    int channels[3];
    for (int i = 0; i < 3; ++i) {
        const int shift = 16 - 8 * i;
        const int rest = (255 - cover) * (GroupChannel(before, shift) - GroupChannel(backdrop, shift));
        channels[i] = GroupChannel(painted, shift) + (rest >= 0 ? rest + 127 : rest - 127) / 255;
    }
    return GroupPixel(channels);
}

// Where pixel (x, y) of box lies in a buffer of rows covering `of`.
std::size_t GroupAt(const TPDFPixelBox& of, int x, int y) {
    return static_cast<std::size_t>(y - of.Top) * static_cast<std::size_t>(of.Width()) +
           static_cast<std::size_t>(x - of.Left);
}

std::size_t GroupPixels(const TPDFPixelBox& box) {
    return box.Empty() ? 0 : static_cast<std::size_t>(box.Width()) * static_cast<std::size_t>(box.Bottom - box.Top);
}

}  // namespace

TPDFPixelBox TPDFPixelBox::Around(double left, double top, double right, double bottom) {
    const auto whole = [](double value) { return static_cast<int>(std::clamp(value, -kGroupLimit, kGroupLimit)); };
    if (!(left <= right) || !(top <= bottom)) return {};
    return {whole(std::floor(left) - 1), whole(std::floor(top) - 1), whole(std::ceil(right) + 1),
            whole(std::ceil(bottom) + 1)};
}

TPDFPixelBox TPDFPixelBox::Intersect(const TPDFPixelBox& other) const {
    return {std::max(Left, other.Left), std::max(Top, other.Top), std::min(Right, other.Right),
            std::min(Bottom, other.Bottom)};
}

TPDFPixelBox TPDFGroupCompositor::BitmapBox() const {
    DeviceContext* context = ResolveHandle(dc_);
    GdiBitmap* target = context ? context->Target() : nullptr;
    if (!target) return {};
    const POINT origin = context->SurfaceOrigin();
    return {-origin.x, -origin.y, target->Width() - origin.x, target->Height() - origin.y};
}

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
        if (view.bitsPerPixel == 24) {
            for (int x = from; x < to; ++x) {
                const BYTE* p = row + 3 * x;
                *out++ = p[0] | p[1] << 8 | static_cast<std::uint32_t>(p[2]) << 16;
            }
        } else if (view.bitsPerPixel == 32) {
            const auto* pixels = reinterpret_cast<const std::uint32_t*>(row);
            for (int x = from; x < to; ++x) *out++ = pixels[x] & 0xFFFFFF;
        } else {
            for (int x = from; x < to; ++x) *out++ = view.ReadColor(x, y + origin.y) & 0xFFFFFF;
        }
    }
    return true;
}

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
            for (int x = left; x < right; ++x, ++in) view.WriteValue(x, y + origin.y, view.ValueOfColor(*in));
        }
    }
}

void TPDFGroupCompositor::Fill(const TPDFPixelBox& box, std::uint32_t colour) const {
    const std::vector<std::uint32_t> pixels(GroupPixels(box), colour);
    Write(box, pixels.data(), box);
}

TPDFPixelBox TPDFGroupCompositor::Tile(const Group& group, int index) const {
    const int left = group.Area.Left + index % group.TilesAcross * kGroupTile;
    const int top = group.Area.Top + index / group.TilesAcross * kGroupTile;
    return TPDFPixelBox{left, top, left + kGroupTile, top + kGroupTile}.Intersect(group.Area);
}

void TPDFGroupCompositor::Keep(Group& group, const TPDFPixelBox& box, const TPDFGroupCompositor& pixels) {
    const TPDFPixelBox part = box.Intersect(group.Area);
    if (part.Empty()) return;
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

void TPDFGroupCompositor::Touch(const TPDFPixelBox& box) {
    for (Group& group : groups_) Keep(group, box, *this);
}

bool TPDFGroupCompositor::Begin(const TPDFPixelBox& box, double alpha, bool knockout) {
    if (!ResolveHandle(dc_) || !ResolveHandle(dc_)->Target()) return false;
    TPDFPixelBox area = box.Intersect(BitmapBox());
    if (!groups_.empty()) area = area.Intersect(groups_.back().Area);
    if (area.Empty()) area = {};
    // Nested groups each keep a backdrop of their area: beyond four pages' worth in all, a group
    // is drawn object by object instead, so that a page of deeply nested groups cannot ask for
    // many times its own size.
    std::size_t kept = GroupPixels(area);
    for (const Group& open : groups_) kept += GroupPixels(open.Area);
    if (kept > 4 * std::max<std::size_t>(GroupPixels(BitmapBox()), 1)) return false;
    Group group;
    group.Area = area;
    group.Alpha = std::isnan(alpha) ? 0.0 : std::clamp(alpha, 0.0, 1.0);
    group.Knockout = knockout;
    group.Backdrop = std::make_unique_for_overwrite<std::uint32_t[]>(GroupPixels(area));
    group.TilesAcross = std::max(1, (area.Width() + kGroupTile - 1) / kGroupTile);
    const int tilesDown = std::max(1, (area.Bottom - area.Top + kGroupTile - 1) / kGroupTile);
    group.Kept.assign(static_cast<std::size_t>(group.TilesAcross) * static_cast<std::size_t>(tilesDown), 0);
    if (KnocksOut() && !area.Empty()) {
        // The group is one object of the enclosing knockout group: it is composed over that
        // group's backdrop, not over what the enclosing group painted so far.
        Touch(area);
        const Group& enclosing = groups_.back();
        group.Beneath.resize(GroupPixels(area));
        Read(area, group.Beneath.data(), area);
        Write(area, enclosing.Backdrop.get(), enclosing.Area);
        Read(area, group.Backdrop.get(), area);
        std::fill(group.Kept.begin(), group.Kept.end(), 1);
    }
    groups_.push_back(std::move(group));
    return true;
}

void TPDFGroupCompositor::End() {
    if (groups_.empty()) return;
    Group group = std::move(groups_.back());
    groups_.pop_back();
    const bool object = !group.Beneath.empty();
    std::vector<std::uint32_t> painted;
    for (std::size_t index = 0; index < group.Kept.size(); ++index) {
        if (!group.Kept[index]) continue;
        const TPDFPixelBox tile = Tile(group, static_cast<int>(index));
        painted.resize(GroupPixels(tile));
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
}

void TPDFGroupCompositor::PaintKnockingOut(const TPDFPixelBox& box, const std::function<void()>& paint,
                                           const std::function<void()>& shape) {
    Touch(box);
    const Group& group = groups_.back();
    const TPDFPixelBox area = box.Intersect(group.Area);
    // Outside the group's area the object is cut away by the group's box.
    if (area.Empty()) return;
    const std::size_t count = GroupPixels(area);
    std::vector<std::uint32_t> before(count), painted(count), cover(count), overWhite;
    Read(area, before.data(), area);
    Write(area, group.Backdrop.get(), group.Area);
    paint();
    Read(area, painted.data(), area);
    Fill(area, 0);
    if (shape) {
        shape();
        Read(area, cover.data(), area);
    } else {
        paint();
        Read(area, cover.data(), area);
        Fill(area, 0xFFFFFF);
        paint();
        overWhite.resize(count);
        Read(area, overWhite.data(), area);
    }
    for (int y = area.Top; y < area.Bottom; ++y) {
        for (int x = area.Left; x < area.Right; ++x) {
            const std::size_t i = GroupAt(area, x, y);
            // Over black and white: the white let through is what the object leaves uncovered.
            const int covered = shape ? GroupChannel(cover[i], 8)
                                      : 255 - (GroupChannel(overWhite[i], 8) - GroupChannel(cover[i], 8));
            painted[i] = GroupKnockedOut(painted[i], before[i], group.Backdrop[GroupAt(group.Area, x, y)],
                                         std::clamp(covered, 0, 255));
        }
    }
    Write(area, painted.data(), area);
}

}  // namespace parch
