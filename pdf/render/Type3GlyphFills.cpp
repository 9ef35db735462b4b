#include "pdf/render/Type3GlyphFills.h"

#include <cmath>
#include <cstdint>
#include <deque>
#include <utility>

#include "base/NumberText.h"
#include "pdf/graphics/ScrivletMatrix.h"
#include "pdf/render/ScrivletContentTokenizer.h"
#include "pdf/render/ScrivletRenderer.h"

namespace parch {

namespace {

// Deeper saves than this make the glyph run as content (where saves past the state bound are
// refused, which this reading does not model).
constexpr std::size_t kMaxGlyphSaves = 64;

bool Type3FillIsNumberToken(std::string_view token) {
    const char c = token[0];
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
}

// Reads a procedure the way the content interpreter runs it: operands pile up on a stack of
// bounded size and are taken from its top, 0 when it is empty; the glyph's matrix starts at
// the identity and saves and restores go with it; a path begins with m or re and ends with its
// fill (or n). Every point is recorded through the glyph's matrix, as the interpreter maps it.
class Type3FillReader {
public:
    std::optional<std::vector<TPDFGenericShape>> Read(std::string_view procedure) {
        TPDFContentTokenizer tokens(procedure);
        for (std::string_view token = tokens.NextToken(); !token.empty(); token = tokens.NextToken())
            if (!Take(token)) return std::nullopt;
        // A path left open is painted by the show in its own render mode.
        if (pathOpen_ && path_.Count() > 0) return std::nullopt;
        return std::move(fills_);
    }

private:
    bool Take(std::string_view token) {
        // d0 is no operator the interpreter knows: it stays an operand, as numbers do.
        if (Type3FillIsNumberToken(token) || token == "d0") {
            if (operands_.size() >= kMaxOperands) operands_.pop_front();
            operands_.push_back(token);
            return true;
        }
        if (token == "d1") return true;  // its operands stay on the stack
        if (token == "q") return Save();
        if (token == "Q") return Restore(), true;
        if (token == "cm") return Concat(), true;
        if (token == "m") return MoveTo(), CountPoints(1);
        if (token == "re") return Rectangle(), CountPoints(4);
        // Lines, curves, closes and paints act on a path this procedure opened; the open path
        // of another glyph is not this reading's to know.
        if (!pathOpen_) return false;
        if (token == "f" || token == "F") return Fill(), true;
        if (token == "n") return EndPath(), true;
        if (token == "l") return LineTo(), CountPoints(1);
        if (token == "c" || token == "v" || token == "y") return CurveTo(token[0]), CountPoints(3);
        if (token == "h") return path_.AddClosePath(), true;
        return false;
    }

    double PopNumber() {
        if (operands_.empty()) return 0;
        const double value = DecimalStrToFloat(operands_.back());
        operands_.pop_back();
        return std::isfinite(value) ? value : 0;
    }

    TPDFPoint PopPoint() {
        const double y = PopNumber(), x = PopNumber();
        return MatrixTransformPoint(matrix_, {x, y});
    }

    bool Save() {
        if (saved_.size() >= kMaxGlyphSaves) return false;
        saved_.push_back(matrix_);
        return true;
    }

    // A restore with nothing saved goes back to the state the glyph started in.
    void Restore() {
        if (saved_.empty()) {
            matrix_ = TPDFMatrix::Identity();
            return;
        }
        matrix_ = saved_.back();
        saved_.pop_back();
    }

    void Concat() {
        const double f = PopNumber(), e = PopNumber(), d = PopNumber(), c = PopNumber(), b = PopNumber(),
                     a = PopNumber();
        MatrixMultiply(matrix_, TPDFMatrix{a, b, c, d, e, f}, matrix_);
    }

    void OpenPath() {
        if (pathOpen_) return;
        pathOpen_ = true;
        path_ = TPDFGenericShape();
        points_ = 0;
    }

    // A path past the interpreter's bound is left to the interpreter, which fails the page.
    bool CountPoints(int points) {
        points_ += points;
        return points_ <= kMaxPathPoints;
    }

    void MoveTo() {
        const TPDFPoint p = PopPoint();
        OpenPath();
        path_.AddMoveTo(p.X, p.Y);
        current_ = p;
    }

    void LineTo() {
        const TPDFPoint p = PopPoint();
        path_.AddLineTo(p.X, p.Y);
        current_ = p;
    }

    void CurveTo(char form) {
        const TPDFPoint p3 = PopPoint(), pb = PopPoint();
        if (form == 'c') {
            const TPDFPoint p1 = PopPoint();
            path_.AddCurveTo(p1.X, p1.Y, pb.X, pb.Y, p3.X, p3.Y);
        } else if (form == 'v') {
            path_.AddCurveTo(current_.X, current_.Y, pb.X, pb.Y, p3.X, p3.Y);
        } else {
            path_.AddCurveTo(pb.X, pb.Y, p3.X, p3.Y, p3.X, p3.Y);
        }
        current_ = p3;
    }

    void Rectangle() {
        const double h = PopNumber(), w = PopNumber(), y = PopNumber(), x = PopNumber();
        OpenPath();
        const TPDFPoint corners[4] = {MatrixTransformPoint(matrix_, {x, y}), MatrixTransformPoint(matrix_, {x + w, y}),
                                      MatrixTransformPoint(matrix_, {x + w, y + h}),
                                      MatrixTransformPoint(matrix_, {x, y + h})};
        path_.AddMoveTo(corners[0].X, corners[0].Y);
        for (int i = 1; i < 4; ++i) path_.AddLineTo(corners[i].X, corners[i].Y);
        path_.AddClosePath();
        current_ = corners[0];
    }

    void Fill() {
        if (path_.Count() > 0) fills_.push_back(std::move(path_));
        EndPath();
    }

    void EndPath() {
        pathOpen_ = false;
        path_ = TPDFGenericShape();
    }

    std::deque<std::string_view> operands_;
    std::vector<TPDFMatrix> saved_;
    TPDFMatrix matrix_ = TPDFMatrix::Identity();
    TPDFGenericShape path_;
    bool pathOpen_ = false;
    std::int64_t points_ = 0;
    TPDFPoint current_{0, 0};
    std::vector<TPDFGenericShape> fills_;
};

}  // namespace

std::optional<std::vector<TPDFGenericShape>> ReadType3GlyphFills(std::string_view procedure) {
    return Type3FillReader().Read(procedure);
}

const std::vector<TPDFGenericShape>* Type3GlyphFillCache::FillsOf(const std::string& glyphName,
                                                                  const Procedure& procedure) {
    const Entry* entry = glyphs_.Find(glyphName);
    if (!entry) {
        Entry read;
        std::size_t bytes = sizeof(Entry);
        if (std::optional<std::vector<TPDFGenericShape>> fills = ReadType3GlyphFills(procedure())) {
            read.Plain = true;
            read.Shapes = std::move(*fills);
            for (const TPDFGenericShape& shape : read.Shapes) bytes += shape.Bytes();
        }
        entry = &glyphs_.Keep(glyphName, std::move(read), bytes);
    }
    return entry->Plain ? &entry->Shapes : nullptr;
}

}  // namespace parch
