/*
 * Win32-style RECT helpers that edit in place without reordering edges and treat right and bottom
 * as exclusive. Each returns 0 for a null pointer argument, except IsRectEmpty, which counts null
 * as empty.
 */
#include "platform/gdi/Rects.h"

#include <algorithm>

namespace parch {

BOOL SetRect(RECT* rect, int left, int top, int right, int bottom) {
    if (!rect) return 0;
    *rect = RECT{left, top, right, bottom};
    return 1;
}

BOOL CopyRect(RECT* destination, const RECT* source) {
    if (!destination || !source) return 0;
    *destination = *source;
    return 1;
}

BOOL OffsetRect(RECT* rect, int dx, int dy) {
    if (!rect) return 0;
    rect->left += dx;
    rect->right += dx;
    rect->top += dy;
    rect->bottom += dy;
    return 1;
}

BOOL InflateRect(RECT* rect, int dx, int dy) {
    if (!rect) return 0;
    // A negative dx or dy shrinks the rectangle and may turn it inside out; IsRectEmpty then sees
    // it as empty.
    rect->left -= dx;
    rect->right += dx;
    rect->top -= dy;
    rect->bottom += dy;
    return 1;
}

BOOL IsRectEmpty(const RECT* rect) {
    return !rect || rect->left >= rect->right || rect->top >= rect->bottom;
}

BOOL IntersectRect(RECT* destination, const RECT* a, const RECT* b) {
    if (!destination || !a || !b) return 0;
    const RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
                 std::min(a->bottom, b->bottom)};
    // Rectangles that only touch, such as {0,0,10,10} and {10,0,20,10}, meet in left 10 and right
    // 10, which is empty; the destination becomes all zeros and the result is 0.
    if (IsRectEmpty(&r)) {
        *destination = RECT{};
        return 0;
    }
    *destination = r;
    return 1;
}

BOOL UnionRect(RECT* destination, const RECT* a, const RECT* b) {
    if (!destination || !a || !b) return 0;
    // An empty operand is ignored wherever it lies, so it never stretches the union.
    if (IsRectEmpty(a)) {
        *destination = IsRectEmpty(b) ? RECT{} : *b;
    } else if (IsRectEmpty(b)) {
        *destination = *a;
    } else {
        *destination = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                            std::max(a->bottom, b->bottom)};
    }
    return !IsRectEmpty(destination);
}

BOOL PtInRect(const RECT* rect, POINT point) {
    // The edges are exclusive: a point on the right or bottom edge lies outside.
    return rect && point.x >= rect->left && point.x < rect->right && point.y >= rect->top && point.y < rect->bottom;
}

BOOL EqualRect(const RECT* a, const RECT* b) {
    return a && b && *a == *b;
}

}  // namespace parch
