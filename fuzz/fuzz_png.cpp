// PNG files: the chunk walk, sample extraction with every option, pixel decoding, and the
// palette patches on whatever the walk accepts. The declared size is looked at first, by a walk
// over the chunks alone, only to keep the fuzzer's pace on legal but large pictures.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/Streams.h"
#include "pdf/images/ScrivletImageDecoder.h"
#include "pdf/images/ScrivletPNG.h"

namespace {

// Width x height as the chunk walk finds it, wherever the header chunk stands.
std::int64_t DeclaredPixels(const std::string& data) {
    parch::TStringStream stream(data);
    parch::TPNGReader header;
    header.ChunksOnly = true;
    header.LoadFromStream(stream);
    return std::int64_t{header.Width} * header.Height;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string data(reinterpret_cast<const char*>(bytes), size);
    if (DeclaredPixels(data) > (std::int64_t{1} << 20)) return 0;
    for (int options = 0; options < 4; ++options) {
        parch::TStringStream stream(data);
        parch::TPNGReader reader;
        reader.ChunksOnly = options == 3;
        reader.Reduce16BitColor = (options & 1) != 0;
        reader.Reduce16BitAlpha = (options & 2) != 0;
        reader.LoadFromStream(stream);
    }
    parch::TPNGPixels pixels;
    parch::DecodePNGPixels(data, pixels);
    parch::TStringStream patched(data);
    parch::TPDFImageDecoder decoder;
    decoder.PatchPNGPalette(patched, parch::TPDFPaletteOperation::SetTransparent, 0x00FF00);
    decoder.PatchPNGPalette(patched, parch::TPDFPaletteOperation::Reset, 0);
    decoder.PatchPNGPalette(patched, parch::TPDFPaletteOperation::Swap, 0);
    return 0;
}
