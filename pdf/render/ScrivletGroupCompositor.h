#pragma once
// Transparency groups composed on the pixels of the bitmap a device context draws into. The
// drawing service keeps no alpha of its own, so a group is composed against the pixels that
// lay below it when it began (its backdrop): drawn there at full strength, the result is laid
// over the backdrop with the group's alpha afterwards, which for normal blending is the same
// as composing the group alone and laying it over. The backdrop is kept only where the group
// paints, tile by tile, as each painting announces its box: a page may hold hundreds of groups
// whose boxes are the whole page.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/gdi/GdiTypes.h"

namespace parch {

// A rectangle of device pixels: left and top inside, right and bottom outside.
struct TPDFPixelBox {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;

    bool Empty() const { return Left >= Right || Top >= Bottom; }
    int Width() const { return Right - Left; }
    // The whole pixels a box of device coordinates touches, a pixel more on each side for
    // anti-aliased edges.
    static TPDFPixelBox Around(double left, double top, double right, double bottom);
    TPDFPixelBox Intersect(const TPDFPixelBox& other) const;
};

class TPDFGroupCompositor {
public:
    explicit TPDFGroupCompositor(HDC dc) : dc_(dc) {}

    // Starts a group over the box (device coordinates, cut to the bitmap and to the enclosing
    // group). False, with nothing started, when the context has no bitmap to compose on.
    bool Begin(const TPDFPixelBox& box, double alpha, bool knockout);
    // Lays the innermost group over its backdrop.
    void End();
    bool Open() const { return !groups_.empty(); }
    // Whether what is painted now is an object of a knockout group.
    bool KnocksOut() const { return !groups_.empty() && groups_.back().Knockout; }
    // To be called before anything is painted inside box while a group is open: every open
    // group keeps what lies there first.
    void Touch(const TPDFPixelBox& box);
    // Paints one object of a single colour (`argb`, its alpha in the top byte) of the innermost
    // knockout group, lying inside box: where it covers, it replaces what the group's earlier
    // objects painted and is laid over the group's backdrop instead. `shape` paints where the
    // object covers in opaque white; the object's own pixels follow from that coverage, so it
    // is painted once.
    void PaintKnockingOut(const TPDFPixelBox& box, std::uint32_t argb, const std::function<void()>& shape);
    // As above for an object of many colours (an image): its coverage is told from `paint`
    // drawn over black and over white.
    void PaintKnockingOut(const TPDFPixelBox& box, const std::function<void()>& paint);
    // The pixels held now for the objects of knockout groups.
    std::size_t ScratchPixels() const;

private:
    struct Group {
        TPDFPixelBox Area;
        // What lay below when the group began, in rows of the area's width: the backdrop its
        // objects are laid over. Held only on the tiles marked in Kept.
        std::unique_ptr<std::uint32_t[]> Backdrop;
        std::vector<std::uint8_t> Kept;
        int TilesAcross = 0;
        // Inside a knockout group: what the enclosing group had painted before, which this group
        // (one object of the enclosing one) replaces only where it paints. Empty otherwise.
        std::vector<std::uint32_t> Beneath;
        double Alpha = 1;
        bool Knockout = false;
    };

    static void Keep(Group& group, const TPDFPixelBox& box, const TPDFGroupCompositor& pixels);
    TPDFPixelBox Tile(const Group& group, int index) const;
    // The bitmap's pixels of box (as 0xRRGGBB) into a buffer of rows covering `into`, and back.
    bool Read(const TPDFPixelBox& box, std::uint32_t* buffer, const TPDFPixelBox& into) const;
    void Write(const TPDFPixelBox& box, const std::uint32_t* buffer, const TPDFPixelBox& from) const;
    void Fill(const TPDFPixelBox& box, std::uint32_t colour) const;
    TPDFPixelBox BitmapBox() const;
    // The part of box inside the innermost group, with what lay there before the object (as
    // Before) and that group's backdrop kept first; empty when the group's box cuts it away.
    TPDFPixelBox KnockOutArea(const TPDFPixelBox& box);
    // Pixels kept for the objects of knockout groups, across objects: a knockout group may hold
    // thousands, and fresh zeroed buffers of each one's box cost more than painting it. Each
    // grows to the largest box asked for so far and no further (its old pixels are not carried
    // over), and is let go when the last knockout group ends.
    class Scratch {
    public:
        std::uint32_t* Of(std::size_t count);
        std::uint32_t* Data() const { return pixels_.get(); }
        std::size_t Capacity() const { return capacity_; }
        void Release();

    private:
        std::unique_ptr<std::uint32_t[]> pixels_;
        std::size_t capacity_ = 0;
    };

    HDC dc_;
    std::vector<Group> groups_;
    // What lay below the object being knocked out, and an image drawn over black; the object's
    // coverage, and the image over white, are taken a row at a time.
    Scratch before_, overBlack_, row_;
};

}  // namespace parch
