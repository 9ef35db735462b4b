#pragma once
// The fills of a Type 3 glyph whose procedure only builds paths and fills them (an outline, a
// logo, a symbol: the common kind), read once into outlines and painted again from them at each
// show, in that show's fill colour and alpha: running a procedure of thousands of points as
// content for every show cost milliseconds a glyph. The outlines hold no colour, so a glyph
// painted in the colour it is shown in looks the same whichever colour that is. A procedure
// doing anything else (colours, strokes, clips, images, text, XObjects, marked content, even-odd
// fills, state beyond the matrix) is run as content at every show, as before.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/graphics/ScrivletGenericCanvas.h"
#include "pdf/render/GlyphNameCache.h"

namespace parch {

// The outlines the procedure fills with the non-zero rule, in order, in the glyph's space (its
// own cm operators applied); nothing when the procedure does more than that, or leaves a path
// open for the text show to paint.
std::optional<std::vector<TPDFGenericShape>> ReadType3GlyphFills(std::string_view procedure);

class Type3GlyphFillCache {
public:
    using Procedure = std::function<std::string()>;

    // The glyph's fills, read through `procedure` when the glyph is first asked for; nullptr
    // when the glyph is to be run as content. The answer stays valid until the next call.
    const std::vector<TPDFGenericShape>* FillsOf(const std::string& glyphName, const Procedure& procedure);

    static constexpr std::size_t kMaxBytes = std::size_t{64} << 20;

private:
    struct Entry {
        bool Plain = false;
        std::vector<TPDFGenericShape> Shapes;
    };
    GlyphNameCache<Entry> glyphs_{kMaxBytes};
};

}  // namespace parch
