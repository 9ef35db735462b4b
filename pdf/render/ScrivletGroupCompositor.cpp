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

// The part of a buffer covering `from` that lies in box, row by row.
template <typename Visit>
void GroupRows(const TPDFPixelBox& box, const TPDFPixelBox& from, Visit visit) {
    const auto width = static_cast<std::size_t>(from.Right - from.Left);
    for (int y = box.Top; y < box.Bottom; ++y)
        visit(y, static_cast<std::size_t>(y - from.Top) * width + static_cast<std::size_t>(box.Left - from.Left));
}

// The part of a buffer covering `from` that lies in box, as a buffer of its own.
std::vector<std::uint32_t> GroupSlice(const std::vector<std::uint32_t>& pixels, const TPDFPixelBox& from,
                                      const TPDFPixelBox& box) {
    std::vector<std::uint32_t> slice;
    slice.reserve(static_cast<std::size_t>(box.Right - box.Left) * static_cast<std::size_t>(box.Bottom - box.Top));
    GroupRows(box, from, [&](int, std::size_t at) {
        slice.insert(slice.end(), pixels.begin() + static_cast<std::ptrdiff_t>(at),
                     pixels.begin() + static_cast<std::ptrdiff_t>(at) + (box.Right - box.Left));
    });
    return slice;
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

bool TPDFGroupCompositor::Read(const TPDFPixelBox& box, std::vector<std::uint32_t>& pixels) const {
    pixels.clear();
    DeviceContext* context = ResolveHandle(dc_);
    GdiBitmap* target = context ? context->Target() : nullptr;
    if (!target) return false;
    const POINT origin = context->SurfaceOrigin();
    const PixelView view = PixelView::Of(*target);
    pixels.resize(static_cast<std::size_t>(box.Right - box.Left) * static_cast<std::size_t>(box.Bottom - box.Top));
    GroupRows(box, box, [&](int y, std::size_t at) {
        for (int x = box.Left; x < box.Right; ++x)
            pixels[at++] = view.ReadColor(x + origin.x, y + origin.y) & 0xFFFFFF;
    });
    return true;
}

void TPDFGroupCompositor::Write(const TPDFPixelBox& box, const std::vector<std::uint32_t>& pixels,
                                const TPDFPixelBox& from) const {
    DeviceContext* context = ResolveHandle(dc_);
    GdiBitmap* target = context ? context->Target() : nullptr;
    if (!target || box.Empty()) return;
    const POINT origin = context->SurfaceOrigin();
    const PixelView view = PixelView::Of(*target);
    GroupRows(box, from, [&](int y, std::size_t at) {
        for (int x = box.Left; x < box.Right; ++x) {
            const int bx = x + origin.x, by = y + origin.y;
            const DWORD colour = pixels[at++];
            // A 32-bit bitmap keeps its fourth byte.
            view.WriteValue(bx, by,
                            view.bitsPerPixel == 32 ? (view.ReadValue(bx, by) & 0xFF000000u) | colour
                                                    : view.ValueOfColor(colour));
        }
    });
}

void TPDFGroupCompositor::Fill(const TPDFPixelBox& box, std::uint32_t colour) const {
    Write(box, std::vector<std::uint32_t>(static_cast<std::size_t>(box.Right - box.Left) *
                                              static_cast<std::size_t>(box.Bottom - box.Top),
                                          colour),
          box);
}

bool TPDFGroupCompositor::Begin(const TPDFPixelBox& box, double alpha, bool knockout) {
    TPDFPixelBox area = box.Intersect(BitmapBox());
    if (!groups_.empty()) area = area.Intersect(groups_.back().Area);
    if (area.Empty()) area = {};
    Group group;
    group.Area = area;
    group.Alpha = std::isnan(alpha) ? 0.0 : std::clamp(alpha, 0.0, 1.0);
    group.Knockout = knockout;
    if (KnocksOut()) {
        // The group is one object of the enclosing knockout group: it is composed over that
        // group's backdrop, not over what the enclosing group painted so far.
        const Group& enclosing = groups_.back();
        if (!Read(area, group.Beneath)) return false;
        Write(area, enclosing.Backdrop, enclosing.Area);
    }
    if (!Read(area, group.Backdrop)) return false;
    groups_.push_back(std::move(group));
    return true;
}

void TPDFGroupCompositor::End() {
    if (groups_.empty()) return;
    Group group = std::move(groups_.back());
    groups_.pop_back();
    std::vector<std::uint32_t> painted;
    if (!Read(group.Area, painted)) return;
    const bool object = !group.Beneath.empty();
    for (std::size_t i = 0; i < painted.size(); ++i) {
        painted[i] = GroupLaidOver(painted[i], group.Backdrop[i], group.Alpha);
        // As an object of a knockout group it covers where it changed anything.
        if (object && painted[i] == group.Backdrop[i]) painted[i] = group.Beneath[i];
    }
    Write(group.Area, painted, group.Area);
}

void TPDFGroupCompositor::PaintKnockingOut(const TPDFPixelBox& box, const std::function<void()>& paint,
                                           const std::function<void()>& shape) {
    const Group& group = groups_.back();
    const TPDFPixelBox area = box.Intersect(group.Area);
    // Outside the group's area the object is cut away by the group's box.
    if (area.Empty()) return;
    std::vector<std::uint32_t> before, painted, cover, overWhite;
    Read(area, before);
    Write(area, group.Backdrop, group.Area);
    paint();
    Read(area, painted);
    Fill(area, 0);
    if (shape) {
        shape();
        Read(area, cover);
    } else {
        paint();
        Read(area, cover);
        Fill(area, 0xFFFFFF);
        paint();
        Read(area, overWhite);
    }
    const std::vector<std::uint32_t> backdrop = GroupSlice(group.Backdrop, group.Area, area);
    for (std::size_t i = 0; i < painted.size(); ++i) {
        // Over black and white: the white let through is what the object leaves uncovered.
        const int covered = shape ? GroupChannel(cover[i], 8)
                                  : 255 - (GroupChannel(overWhite[i], 8) - GroupChannel(cover[i], 8));
        painted[i] = GroupKnockedOut(painted[i], before[i], backdrop[i], std::clamp(covered, 0, 255));
    }
    Write(area, painted, area);
}

}  // namespace parch
