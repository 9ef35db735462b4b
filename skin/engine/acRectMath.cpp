#include "skin/engine/acRectMath.h"

#include <cmath>

namespace parch {

bool RectOverlaps(const RECT& reference, const RECT& r) {
    if (reference.top >= r.bottom || reference.left >= r.right || r.left >= reference.right ||
        r.top >= reference.bottom)
        return false;
    return r.left < r.right && r.top < r.bottom;
}

bool RectContains(const RECT& outer, const RECT& inner) {
    auto inside = [&outer](int x, int y) {
        return x >= outer.left && x < outer.right + 1 && y >= outer.top && y < outer.bottom + 1;
    };
    return inside(inner.left, inner.top) && inside(inner.right, inner.bottom);
}

bool IsBetween(int v, int a, int b) {
    return a <= b ? v >= a && v <= b : v >= b && v <= a;
}

// Halves go to the even neighbour, as every other rounding of the skin's percentages does.
int ScaleToPercentRange(int p, int base) {
    return static_cast<int>(std::nearbyint((100.0 - base) * p / 100.0 + base));
}

}  // namespace parch
