/*
 * Implements the row-vector affine matrix helpers: products, point mapping, distances between
 * mapped points and the largest stretch of a matrix's linear part.
 */
#include "pdf/graphics/ScrivletMatrix.h"

#include <algorithm>
#include <cmath>

namespace parch {

// The linear parts multiply as 2×2 matrices, and l's translation passes through r before r's own
// is added: with l a scale by 2 and r a shift by (3, 0), (1, 0) maps to (5, 0).
TPDFMatrix MatrixProduct(const TPDFMatrix& l, const TPDFMatrix& r) {
    return {l.a * r.a + l.b * r.c, l.a * r.b + l.b * r.d,       l.c * r.a + l.d * r.c,
            l.c * r.b + l.d * r.d, l.e * r.a + l.f * r.c + r.e, l.e * r.b + l.f * r.d + r.f};
}

void MatrixMultiply(TPDFMatrix& result, const TPDFMatrix& left, const TPDFMatrix& right) {
    // The product is complete before it is assigned, so result may be left or right.
    result = MatrixProduct(left, right);
}

TPDFPoint MatrixTransformPoint(const TPDFMatrix& m, TPDFPoint p) {
    return {m.a * p.X + m.c * p.Y + m.e, m.b * p.X + m.d * p.Y + m.f};
}

void SetMatrix(TPDFMatrix& matrix, double a, double b, double c, double d, double e, double f) {
    matrix = {a, b, c, d, e, f};
}

double TransformedDistance(const TPDFMatrix& matrix, TPDFPoint from, TPDFPoint to) {
    const TPDFPoint p = MatrixTransformPoint(matrix, from);
    const TPDFPoint q = MatrixTransformPoint(matrix, to);
    return std::hypot(q.X - p.X, q.Y - p.Y);
}

double MatrixWidestStretch(const TPDFMatrix& m) {
    // The sum of the squared singular values is squares and their product is the determinant, so
    // the larger square is (squares + spread) / 2. For diag(3, 1), squares is 10, the determinant
    // 3, spread 8, and the result √9 = 3.
    const double squares = m.a * m.a + m.b * m.b + m.c * m.c + m.d * m.d;
    const double determinant = m.a * m.d - m.b * m.c;
    // max keeps a radicand that rounding pushes just below zero out of sqrt.
    const double spread = std::sqrt(std::max(0.0, squares * squares - 4 * determinant * determinant));
    return std::sqrt((squares + spread) / 2);
}

}  // namespace parch
