/*
 * Accumulates the exact area a closed outline covers in each pixel of a width-by-height box. Each
 * edge, a line or a cubic split into lines, adds its signed area row by row as differences between
 * neighbouring cells. Resolve then sums each row left to right into 0..255 coverage. Downward and
 * upward edges cancel, so the absolute sum capped at one gives a non-zero fill. Cells are only
 * ever added to, so every edge must be added before Resolve.
 */
#include "platform/gdi/AreaCoverage.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace parch {

namespace {

// How far a chord may stray from its curve, in pixels; kMaxCurveLines caps how many lines one
// curve becomes.
constexpr double kFlatness = 0.1;
constexpr int kMaxCurveLines = 64;

}  // namespace

// Negative sizes count as 0. Each row has two cells past its width: a span at the right edge
// writes cells[width] or cells[width + 1], which Resolve never reads.
AreaCoverage::AreaCoverage(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      cells_(static_cast<std::size_t>(width_ + 2) * static_cast<std::size_t>(height_), 0.0f) {}

void AreaCoverage::AddLine(double x0, double y0, double x1, double y1) {
    // A level edge covers no height, and a non-finite end would spoil every cell summed after it.
    if (y0 == y1 || !std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
    // Downward edges add, upward ones take away.
    double direction = 1;
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        direction = -1;
    }
    // Only the part within rows 0..height counts, and x starts where the edge enters the first
    // kept row; an edge from y 0.5 to 2 gives row 0 a height of 0.5 and row 1 a height of 1.
    const double top = std::max(y0, 0.0), bottom = std::min(y1, static_cast<double>(height_));
    if (top >= bottom) return;
    const double dxdy = (x1 - x0) / (y1 - y0);
    double x = x0 + (top - y0) * dxdy;
    for (int row = static_cast<int>(top); row < bottom; ++row) {
        const double dy = std::min(row + 1.0, bottom) - std::max(static_cast<double>(row), top);
        const double xNext = x + dxdy * dy;
        AddRowSpan(row, x, xNext, dy * direction);
        x = xNext;
    }
}

// The edge crosses the row from x to xNext, covering `area` of its height (signed): each cell
// gets the part of that area the edge leaves to its right from that cell on.
void AreaCoverage::AddRowSpan(int row, double x, double xNext, double area) {
    const double limit = static_cast<double>(width_);
    // Parts left of the box fall onto column 0, so they still cover the whole row to their right;
    // parts right of it land in the unread cells.
    const double left = std::clamp(std::min(x, xNext), 0.0, limit);
    const double right = std::clamp(std::max(x, xNext), 0.0, limit);
    float* cells = cells_.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(width_ + 2);
    const double leftFloor = std::floor(left);
    const int first = static_cast<int>(leftFloor);
    const int end = static_cast<int>(std::ceil(right));
    if (end <= first + 1) {
        // Within one pixel: its share is what lies right of the edge's middle.
        const double middle = 0.5 * (left + right) - leftFloor;
        cells[first] += static_cast<float>(area * (1 - middle));
        cells[first + 1] += static_cast<float>(area * middle);
        return;
    }
    const double slope = 1 / (right - left);
    const double firstRest = left - leftFloor;
    const double firstShare = 0.5 * slope * (1 - firstRest) * (1 - firstRest);
    const double lastRest = right - (end - 1);
    const double lastShare = 0.5 * slope * lastRest * lastRest;
    cells[first] += static_cast<float>(area * firstShare);
    if (end == first + 2) {
        cells[first + 1] += static_cast<float>(area * (1 - firstShare - lastShare));
    } else {
        // The running share through the second column; each column in between adds slope, and the
        // last takes what keeps the span's total at exactly `area`.
        const double throughSecond = slope * (1.5 - firstRest);
        cells[first + 1] += static_cast<float>(area * (throughSecond - firstShare));
        for (int column = first + 2; column < end - 1; ++column) cells[column] += static_cast<float>(area * slope);
        const double beforeLast = throughSecond + (end - first - 3) * slope;
        cells[end - 1] += static_cast<float>(area * (1 - beforeLast - lastShare));
    }
    cells[end] += static_cast<float>(area * lastShare);
}

void AreaCoverage::AddCubic(double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3) {
    // Enough lines that none strays beyond the flatness: the curve's largest second difference
    // bounds how far a chord may bow.
    const double ax = x0 - 2 * x1 + x2, ay = y0 - 2 * y1 + y2;
    const double bx = x1 - 2 * x2 + x3, by = y1 - 2 * y2 + y3;
    const double bend = std::sqrt(std::max(ax * ax + ay * ay, bx * bx + by * by));
    // E.g. a bend of 2 asks for ceil(sqrt(15)) = 4 lines.
    const double wanted = std::ceil(std::sqrt(0.75 * bend / kFlatness));
    const int lines = std::isfinite(wanted) ? std::clamp(static_cast<int>(wanted), 1, kMaxCurveLines) : 1;
    double px = x0, py = y0;
    for (int i = 1; i <= lines; ++i) {
        const double t = static_cast<double>(i) / lines, u = 1 - t;
        const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        // The last point is taken as given, so the lines end exactly where the next edge starts.
        const double qx = i == lines ? x3 : a * x0 + b * x1 + c * x2 + d * x3;
        const double qy = i == lines ? y3 : a * y0 + b * y1 + c * y2 + d * y3;
        AddLine(px, py, qx, qy);
        px = qx;
        py = qy;
    }
}

void AreaCoverage::Resolve(std::uint8_t* out, int stride) const {
    for (int row = 0; row < height_; ++row) {
        const float* cells = cells_.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(width_ + 2);
        std::uint8_t* values = out + static_cast<std::ptrdiff_t>(row) * stride;
        float sum = 0;
        for (int column = 0; column < width_; ++column) {
            sum += cells[column];
            // Winding in either direction counts as inside; overlapping figures never exceed full
            // coverage.
            const float coverage = std::min(std::fabs(sum), 1.0f);
            values[column] = static_cast<std::uint8_t>(coverage * 255 + 0.5f);
        }
    }
}

}  // namespace parch
