/*
 * Opens a PDF and takes an image XObject from page 1's resources, loads it into a decoder and
 * paints it onto a white 24-bit bitmap. It also builds image streams in memory for tests and reads
 * pixels back as 0xRRGGBB. Resolved follows indirect references at each step of the lookup, and
 * FindImage skips entries whose Subtype is not /Image.
 */
#include "tests/pdf/images/ImageTestSupport.h"

#include <algorithm>
#include <cstring>

#include "pdf/core/Scrivlet0813.h"
#include "pdf/core/ScrivletDocument.h"
#include "pdf/core/ScrivletParser.h"
#include "pdf/core/ScrivletPageTree.h"
#include "pdf/core/ScrivletStructure.h"
#include "pdf/images/ScrivletBitmapAccess.h"
#include "pdf/images/ScrivletBitmapSurface.h"

namespace parch::imagetest {

namespace {

TPDFObject* Resolved(TPDFObject* object) {
    // Follows at most 8 references, so a chain that loops ends. The object returned can still be a
    // reference.
    for (int i = 0; i < 8 && object && object->Kind == kPDFKindIndRef; ++i)
        object = static_cast<TPDFIndRef*>(object)->Resolve();
    return object;
}

TPDFStream* FindImage(TPDFDictionary* page, const std::string& name) {
    TPDFDictionary* resources = AsDictionary(Resolved(page->GetValue("Resources")));
    TPDFDictionary* xobjects = resources ? AsDictionary(Resolved(resources->GetValue("XObject"))) : nullptr;
    if (!xobjects) return nullptr;
    for (int i = 0; i < xobjects->GetCount(); ++i) {
        const TPDFPair entry = xobjects->GetEntry(i);
        // An empty name matches every entry, so the first image stream found is taken.
        if (!name.empty() && entry.Key->NameBytes != name) continue;
        TPDFStream* stream = AsStream(Resolved(entry.Value));
        if (!stream || !stream->StreamDict) continue;
        TPDFObject* subtype = Resolved(stream->StreamDict->GetValue("Subtype"));
        if (subtype && subtype->ToText() == "/Image") return stream;
    }
    return nullptr;
}

}  // namespace

std::unique_ptr<TBitmap> PaintOnWhite(TPDFImageDecoder& decoder, TColor fill, int width, int height) {
    // If either size is not positive, both are replaced by the decoder's size. Each is kept at
    // least 1, so a decoder reporting 0 x 0 still gets a 1 x 1 bitmap.
    if (width <= 0 || height <= 0) {
        width = std::max(1, decoder.Width);
        height = std::max(1, decoder.Height);
    }
    auto picture = std::make_unique<TBitmap>(width, height, pf24bit);
    // Sets only width * 3 bytes per row, so any row padding is left as it was.
    for (int y = 0; y < height; ++y) std::memset(picture->ScanLine(y), 255, static_cast<std::size_t>(width) * 3);
    TPDFBitmapSurface surface(*picture);
    // The matrix maps the unit square onto the bitmap with y flipped. For a 4 x 3 bitmap, (0, 1)
    // lands at (0, 0) and (1, 0) lands at (4, 3).
    decoder.PaintToCanvas(surface, TPDFMatrix{double(width), 0, 0, -double(height), 0, double(height)}, fill);
    return picture;
}

PaintedImage PaintPageImage(const std::string& path, const std::string& name, TColor fill) {
    PaintedImage result;
    TScrivlet0813 api;
    if (api.OpenPdfFile(path, u"") != 1) {
        result.Error = "cannot open " + path;
        return result;
    }
    TPDFDocument* document = api.SelectedDocument();
    TPDFDictionary* page = document && document->PageTree() ? document->PageTree()->GetPageDict(1) : nullptr;
    TPDFStream* image = page ? FindImage(page, name) : nullptr;
    if (!image) {
        result.Error = "no image on page 1 of " + path;
        return result;
    }
    result.Decoder = std::make_unique<TPDFImageDecoder>();
    // A load failure is recorded in Error, but painting still happens, so Picture is set whenever
    // an image was found.
    try {
        result.Decoder->LoadFromObject(image);
    } catch (const std::exception& error) {
        result.Error = error.what();
    }
    result.Picture = PaintOnWhite(*result.Decoder, fill);
    return result;
}

TPDFStream* MakeImage(TPDFStructure& structure, const std::string& entries, const std::string& data) {
    TPDFStream* stream = structure.NewStream(data, false);
    stream->SetDictionary(AsDictionary(ParseObject(structure, "<< /Type /XObject /Subtype /Image " + entries + " >>")));
    stream->SetRawData(data);
    return stream;
}

std::uint32_t PixelRGB(const TBitmap& bitmap, int x, int y) {
    // ScanLine is called through a const_cast because it is not const.
    const BYTE* row = const_cast<TBitmap&>(bitmap).ScanLine(y);
    if (bitmap.PixelFormat() == pf8bit) {
        const std::vector<RGBQUAD> colors = BitmapColorTable(bitmap);
        // A palette index past the colour table reads as black.
        const RGBQUAD color = row[x] < colors.size() ? colors[row[x]] : RGBQUAD{0, 0, 0, 0};
        return (std::uint32_t{color.rgbRed} << 16) | (std::uint32_t{color.rgbGreen} << 8) | color.rgbBlue;
    }
    const BYTE* p = row + 3 * x;
    // Each 24-bit pixel is stored as blue, green, red, and is reassembled here into red-high
    // order.
    return (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
}

}  // namespace parch::imagetest
