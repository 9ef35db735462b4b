#include "pdf/graphics/ScrivletGenericCanvas.h"

#include <algorithm>
#include <atomic>

namespace parch {

namespace {
constexpr int kShapeGrowth = 20;

std::uint64_t NextShapeSerial() {
    // Counts up for the whole process, from any thread; 64 bits do not wrap.
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}
}  // namespace

TPDFGenericShape::ShapeSerial::ShapeSerial() : Value(NextShapeSerial()) {}

TPDFGenericShape::ShapeSerial& TPDFGenericShape::ShapeSerial::operator=(const ShapeSerial&) {
    Value = NextShapeSerial();
    return *this;
}

TPDFGenericShape::TPDFGenericShape() : commands_(kShapeGrowth) {}

void TPDFGenericShape::Append(const TPDFShapeCommand& command) {
    commands_[static_cast<std::size_t>(count_)] = command;
    ++count_;
    // Always one free entry after the last command. The room grows by a step, not by doubling
    // as resizing alone would: a page of many different glyphs keeps every shape until it
    // ends. The step grows with the shape, so that a damaged font's outline of tens of
    // thousands of points is not copied over thousands of times while it is built.
    if (count_ == Capacity()) {
        const std::size_t step = std::max<std::size_t>(kShapeGrowth, commands_.size() / 8);
        commands_.reserve(commands_.size() + step);
        commands_.resize(commands_.size() + step);
    }
}

void TPDFGenericShape::AddMoveTo(double x, double y) {
    Append({static_cast<std::uint8_t>(TPDFShapeCommandKind::MoveTo), x, y});
}

void TPDFGenericShape::AddLineTo(double x, double y) {
    Append({static_cast<std::uint8_t>(TPDFShapeCommandKind::LineTo), x, y});
}

void TPDFGenericShape::AddCurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
    Append({static_cast<std::uint8_t>(TPDFShapeCommandKind::CurveTo), x1, y1, x2, y2, x3, y3});
}

void TPDFGenericShape::AddQuadCurveTo(double x1, double y1, double x2, double y2) {
    Append({static_cast<std::uint8_t>(TPDFShapeCommandKind::QuadCurveTo), x1, y1, x2, y2});
}

void TPDFGenericShape::AddClosePath() {
    Append({static_cast<std::uint8_t>(TPDFShapeCommandKind::ClosePath)});
}

void TPDFGenericShape::Translate(double dx, double dy) {
    serial_ = ShapeSerial();
    for (int i = 0; i < count_; ++i) {
        TPDFShapeCommand& command = commands_[static_cast<std::size_t>(i)];
        int points = 0;
        switch (static_cast<TPDFShapeCommandKind>(command.Kind)) {
            case TPDFShapeCommandKind::MoveTo:
            case TPDFShapeCommandKind::LineTo: points = 1; break;
            case TPDFShapeCommandKind::QuadCurveTo: points = 2; break;
            case TPDFShapeCommandKind::CurveTo: points = 3; break;
            case TPDFShapeCommandKind::ClosePath: break;
        }
        double* coordinates[3][2] = {{&command.X1, &command.Y1}, {&command.X2, &command.Y2}, {&command.X3, &command.Y3}};
        for (int point = 0; point < points; ++point) {
            *coordinates[point][0] += dx;
            *coordinates[point][1] += dy;
        }
    }
}

void PaintShape(TPDFGenericCanvas& canvas, const TPDFGenericShape& shape, TPDFMatrix matrix) {
    for (int i = 0; i < shape.Count(); ++i) {
        const TPDFShapeCommand& command = shape.Command(i);
        // Only the points the command uses: glyph outlines are replayed through here per show.
        auto point = [&](double x, double y) { return MatrixTransformPoint(matrix, {x, y}); };
        switch (static_cast<TPDFShapeCommandKind>(command.Kind)) {
            case TPDFShapeCommandKind::MoveTo: {
                const TPDFPoint p1 = point(command.X1, command.Y1);
                canvas.MoveTo(p1.X, p1.Y);
                break;
            }
            case TPDFShapeCommandKind::LineTo: {
                const TPDFPoint p1 = point(command.X1, command.Y1);
                canvas.LineTo(p1.X, p1.Y);
                break;
            }
            case TPDFShapeCommandKind::CurveTo: {
                const TPDFPoint p1 = point(command.X1, command.Y1);
                const TPDFPoint p2 = point(command.X2, command.Y2);
                const TPDFPoint p3 = point(command.X3, command.Y3);
                canvas.CurveTo(p1.X, p1.Y, p2.X, p2.Y, p3.X, p3.Y);
                break;
            }
            case TPDFShapeCommandKind::QuadCurveTo: {
                const TPDFPoint p1 = point(command.X1, command.Y1);
                const TPDFPoint p2 = point(command.X2, command.Y2);
                canvas.QuadCurveTo(p1.X, p1.Y, p2.X, p2.Y);
                break;
            }
            case TPDFShapeCommandKind::ClosePath: canvas.ClosePath(); break;
            default: break;
        }
    }
}

}  // namespace parch
