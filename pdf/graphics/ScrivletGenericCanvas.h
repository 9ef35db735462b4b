#pragma once
// The abstract path surface the renderer draws on, and recorded glyph outlines (shapes) that
// replay onto any such surface through a matrix.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pdf/graphics/ScrivletMatrix.h"

namespace parch {

class TStream;
class TPDFGenericShape;

// Something drawable that can write itself into a stream as an image file (BMP or PNG).
class TPDFStreamableGraphic {
public:
    virtual ~TPDFStreamableGraphic() = default;
    virtual void SaveToStream(TStream& stream) const = 0;
};

// Coordinates are device coordinates of the implementation; the caller has applied every
// transformation. Implementations keep the current point themselves.
class TPDFGenericCanvas {
public:
    virtual ~TPDFGenericCanvas() = default;

    virtual void NewPath() = 0;
    virtual void MoveTo(double x, double y) = 0;
    virtual void LineTo(double x, double y) = 0;
    virtual void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) = 0;
    virtual void QuadCurveTo(double x1, double y1, double x2, double y2) = 0;
    virtual void ClosePath() = 0;
    virtual void Stroke() = 0;
    virtual void Fill() = 0;
    virtual void FillAndStroke() = 0;
    // Upper-left corner on (x1, y1), upper-right on (x2, y2), lower-left on (x3, y3).
    virtual void DrawImage(const TPDFStreamableGraphic& graphic, double x1, double y1, double x2, double y2, double x3,
                           double y3) = 0;
};

// Command codes equal the canvas operation that replays them.
enum class TPDFShapeCommandKind : std::uint8_t { MoveTo = 1, LineTo = 2, CurveTo = 3, QuadCurveTo = 4, ClosePath = 5 };

struct TPDFShapeCommand {
    std::uint8_t Kind = 0;
    double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0, X3 = 0, Y3 = 0;
};

// A glyph outline in the glyph units of the rasterizer that recorded it.
class TPDFGenericShape {
public:
    TPDFGenericShape();

    void AddMoveTo(double x, double y);
    void AddLineTo(double x, double y);
    void AddCurveTo(double x1, double y1, double x2, double y2, double x3, double y3);
    void AddQuadCurveTo(double x1, double y1, double x2, double y2);
    void AddClosePath();
    // Moves every point of the outline by (dx, dy).
    void Translate(double dx, double dy);

    int Count() const { return count_; }
    int Capacity() const { return static_cast<int>(commands_.size()); }
    // A number no other shape of this process carries, taken anew by a copy and by a shape
    // whose points move: pictures kept of a shape are told apart by it, where an address may
    // be taken again by a later shape once the first is freed.
    std::uint64_t Serial() const { return serial_.Value; }
    const TPDFShapeCommand& Command(int index) const { return commands_[static_cast<std::size_t>(index)]; }
    // The room the shape takes, its commands' included.
    std::size_t Bytes() const { return sizeof(*this) + commands_.capacity() * sizeof(TPDFShapeCommand); }

private:
    void Append(const TPDFShapeCommand& command);

    struct ShapeSerial {
        ShapeSerial();
        ShapeSerial(const ShapeSerial&) : ShapeSerial() {}
        ShapeSerial& operator=(const ShapeSerial&);
        std::uint64_t Value;
    };

    std::vector<TPDFShapeCommand> commands_;
    int count_ = 0;
    ShapeSerial serial_;
};

// Replays the shape's commands through the matrix; opens no path and paints nothing.
void PaintShape(TPDFGenericCanvas& canvas, const TPDFGenericShape& shape, TPDFMatrix matrix);

}  // namespace parch
