#pragma once
// Rectangle and number tests of the skinning library.

#include <cmath>

#include "platform/gdi/GdiTypes.h"

namespace parch {

// False when the rectangles only touch or r is empty.
bool RectOverlaps(const RECT& reference, const RECT& r);
// Both corners of inner inside outer grown by one at right and bottom.
bool RectContains(const RECT& outer, const RECT& inner);
// v between a and b inclusive, whichever is larger.
bool IsBetween(int v, int a, int b);
// (100 - base) x p / 100 + base, to the nearest integer.
int ScaleToPercentRange(int p, int base);

}  // namespace parch
