#pragma once
// The coverage of filled outlines from the exact area of each pixel inside them (non-zero
// winding): every edge adds the signed area it sweeps to the pixels it crosses, and sums along
// each row give the coverage. For small shapes such as glyphs this costs a fraction of a scan
// conversion by sub-rows, and it is as exact as a coverage byte holds. Where figures of opposite
// winding overlap within a pixel the areas cancel, as the winding numbers do.

#include <cstdint>
#include <vector>

namespace parch {

class AreaCoverage {
public:
    // A box of width x height pixels; points are in its coordinates, (0, 0) being the
    // upper-left corner of its upper-left pixel. Edges beyond the box count where they lie.
    AreaCoverage(int width, int height);

    // Every figure must be closed by its caller: its edges end where they began.
    void AddLine(double x0, double y0, double x1, double y1);
    // A cubic Bézier curve, as lines no farther than a tenth of a pixel from it.
    void AddCubic(double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3);
    // The coverage (0..255) of each pixel, rows `stride` bytes apart.
    void Resolve(std::uint8_t* out, int stride) const;

private:
    void AddRowSpan(int row, double x, double xNext, double area);

    int width_;
    int height_;
    // Per row width + 2 cells: an edge at the right side adds to the cell past the last pixel.
    std::vector<float> cells_;
};

}  // namespace parch
