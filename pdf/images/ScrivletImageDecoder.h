#pragma once
// TPDFImageDecoder turns one image of a page (an image XObject or an inline image) into
// something drawable: it reads the image dictionary, sums up the colour space, undoes the filter
// chain, hands the data to the sample decoder or to a codec, obtains the image's mask, and
// paints the result with a matrix onto an image surface. Decoded images without a mask are kept
// as PNG bytes only, which keeps the renderer's image cache small.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/core/ScrivletGDIPlusSettings.h"
#include "pdf/graphics/ScrivletColor.h"
#include "pdf/graphics/ScrivletMatrix.h"

namespace parch {

class TBitmap;
class TMemoryStream;
class TPDFDictionary;
class TPDFImageSurface;
class TPDFIndRef;
class TPDFObject;
class TPDFSampleMapping;
class TPDFSampleRows;
class TPDFStream;
class TPDFStructure;
struct TPDFInlineImage;
struct TPDFPredictorParms;

// Hooks called with a stream and the reference it was reached through, around the decoder's
// reading of that stream's data.
using TPDFImageStreamEvent = std::function<void(TPDFStream*, TPDFIndRef*)>;

// What MaskKind holds.
inline constexpr std::uint8_t kMaskNone = 0;
inline constexpr std::uint8_t kMaskStencil = 1;   // /ImageMask true: painted in the fill colour
inline constexpr std::uint8_t kMaskImage = 2;     // /Mask stream, or a colour key turned into one
inline constexpr std::uint8_t kMaskSoft = 3;      // /SMask stream
inline constexpr std::uint8_t kMaskColorKey = 4;  // /Mask array of ranges

// The colour-space families the decoder tells apart. Unknown is a name no colour space has;
// None means no space could be derived (an array of an unknown family, say).
enum class TPDFImageColorSpace : std::uint8_t {
    None,
    DeviceGray,
    DeviceRGB,
    DeviceCMYK,
    Indexed,
    Lab,
    Separation,
    DeviceN,
    Pattern,
    Unknown
};
// The family a colour-space name stands for ("DeviceRGB" and so on; empty gives None).
TPDFImageColorSpace ImageColorSpaceOfName(std::string_view name);

// The filters of an image's filter chain; Unknown ones leave the data as it is.
enum class TPDFImageFilter : std::uint8_t {
    Unknown,
    LZW,
    RunLength,
    Flate,
    ASCIIHex,
    ASCII85,
    DCT,
    CCITTFax,
    JBIG2,
    JPX
};
// The filter a /Filter name (full or abbreviated) stands for.
TPDFImageFilter ImageFilterOfName(std::string_view name);

// The entries of one filter's parameter dictionary that the decoder reads. An integer entry is
// missing when absent or not an integral number; a flag is set only by the Boolean true.
struct TPDFImageFilterParms {
    bool HasEntries = false;  // the dictionary held at least one entry
    std::optional<std::int32_t> Predictor, Colors, BitsPerComponent, Columns, EarlyChange, K;
    bool EncodedByteAlign = false;
    bool BlackIs1 = false;
    bool EndOfLine = false;
    TPDFIndRef* JBIG2Globals = nullptr;  // only when given as a reference; not owned
};
// The parameters of a dictionary (none: empty), references resolved through resolver when given.
TPDFImageFilterParms ReadImageFilterParms(const TPDFDictionary* dictionary, const TPDFResolveEvent& resolver);
// The predictor the parameters ask for, `fallback` when they name none, with their defaults.
TPDFPredictorParms ImagePredictorParms(const TPDFImageFilterParms& parms, std::int32_t fallback);

// How PatchPNGPalette changes a two-entry palette.
enum class TPDFPaletteOperation : std::uint8_t {
    SetTransparent,  // the black entry transparent, the other one the given colour
    Swap,            // the two entries exchanged
    Reset,           // the entries before the last patch
};

// What EncodedKind holds.
inline constexpr std::uint8_t kEncodedNone = 0;
inline constexpr std::uint8_t kEncodedJPEG = 1;
inline constexpr std::uint8_t kEncodedTIFF = 3;
inline constexpr std::uint8_t kEncodedPNG = 4;

class TPDFImageDecoder {
public:
    TPDFImageDecoder();
    ~TPDFImageDecoder();
    TPDFImageDecoder(const TPDFImageDecoder&) = delete;
    TPDFImageDecoder& operator=(const TPDFImageDecoder&) = delete;

    // The caller's manager from now on (the caller keeps owning it); an own one is freed.
    void SetColorManager(TPDFSimpleColorManager* manager);
    // Runs the image service's first conversion (a blank 8 x 8 one-bit bitmap, as BMP, to PNG)
    // once at creation, so that it is not first met in the middle of a page; the result is dropped.
    void WarmUpGDIPlus();

    // Loads an image XObject. Codec and filter failures beyond the tolerated ones propagate.
    void LoadFromObject(TPDFObject* object);
    // Loads a parsed inline image; structure is the content stream's (for parameters and
    // references). Never raises for bad image data.
    void LoadInlineImage(const TPDFInlineImage& image, TPDFStructure* structure);

    // Draws the image on the unit square of image space mapped through matrix; stencils take
    // fillColor (red in the low byte). Nothing when nothing was decoded; never raises.
    void PaintToCanvas(TPDFImageSurface& canvas, const TPDFMatrix& matrix, TColor fillColor);

    // Bytes the decoder holds for the image: the encoded stream when there is one, else the
    // sample data, at least the decoded bitmaps' pixel memory and the pixels of a picture kept for
    // drawing (the renderer's cache counts it).
    std::int64_t GetDataSize() const;
    // The encoded stream's bytes; without one, the result bitmap as a BMP file.
    std::string GetImageData();

    // A reference resolved through OnResolveObject when set, else its structure's look-up;
    // other objects as they are.
    TPDFObject* ResolveObject(TPDFObject* object) const;

    // --- Steps shared with the codec paths ------------------------------------------------
    // Sample data without a codec: every depth and colour space, Decode, Indexed, colour keys.
    void DecodeSamples();
    // JPEG data (/DCTDecode).
    void DecodeDCT();
    // CCITT fax data with the filter's parameters.
    void DecodeCCITT(const TPDFImageFilterParms& parameters);
    // JPEG 2000 data (/JPXDecode).
    void DecodeJPX();
    // JBIG2 data, with the /JBIG2Globals stream reached through globals (nil: none).
    void DecodeJBIG2(TPDFIndRef* globals);

    // In-place colour conversions of a decoded bitmap (made 24-bit); each does nothing when the
    // decoder has no such space (or no profile).
    void ConvertLab(TBitmap& bitmap);
    void ConvertCalRGB(TBitmap& bitmap);
    void ConvertSeparation(TBitmap& bitmap);
    void ConvertDeviceN(TBitmap& bitmap);
    void ApplyICCProfile(TBitmap& bitmap);

    // The result bitmap written as a PNG EncodedStream (a two-entry palette PNG for a one-bit
    // bitmap); the bitmap is freed and EncodedKind becomes PNG.
    void EncodeBitmapAsPNG();
    // The operation on a two-entry palette PNG; any other PNG is left alone.
    void PatchPNGPalette(TMemoryStream& stream, TPDFPaletteOperation operation, TColor color);

    // The Decode array as numbers, two per component; empty when absent or malformed.
    const std::vector<double>& DecodeValues() const { return Decode; }
    // Whether the first component's Decode range runs downwards (as [1 0] does).
    bool DecodeInverts() const;

    // --- State ---------------------------------------------------------------------------
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    TPDFImageColorSpace ColorSpace = TPDFImageColorSpace::None;
    std::unique_ptr<TBitmap> Bitmap;
    std::vector<TPDFImageFilter> Filter;  // in the order they are undone
    std::int32_t BitsPerComponent = 0;
    TPDFImageColorSpace BaseColorSpace = TPDFImageColorSpace::None;  // Indexed: the base family
    std::string Lookup;                                              // Indexed: the table bytes
    std::int32_t HiVal = -1;                                         // Indexed: the highest index, -1 when not a number
    // Encoded bytes; after the filters, the samples. An image stream's data is read in place
    // while it loads: Data holds bytes only once a filter decodes them or a codec needs a copy.
    std::string Data;
    std::vector<TPDFImageFilterParms> DecodeParms;  // one per filter, empty ones where none is given
    std::vector<double> Decode;                     // two numbers per component; empty when absent or malformed
    TGDIPlusSettings GDIPlusSettings;
    bool Drawable = false;
    std::unique_ptr<TBitmap> MaskBitmap;
    std::vector<double> MaskDecode;
    std::vector<double> ColorKeyRanges;
    TPDFResolveEvent OnResolveObject;
    TPDFImageStreamEvent OnBeforeStream;
    TPDFImageStreamEvent OnAfterStream;
    bool OwnsColorManager = true;
    TPDFSimpleColorManager* ColorManager = nullptr;
    std::uint8_t MaskKind = kMaskNone;
    bool IsMaskDecoder = false;
    bool KeepEncoded = false;
    // Keeps the decoded bitmap of an unmasked sample image instead of turning it into a PNG
    // stream: for page writers that read the pixels themselves (EPS).
    bool KeepBitmap = false;
    // Drawn once and dropped (an inline image): the bitmap is drawn as it is, never packed into
    // a PNG stream to be kept small in a cache.
    bool DrawnOnce = false;
    // Kept in a cache that has room for its pixels as they are: drawn and kept unpacked, as an
    // image drawn once is, without the cost of packing and unpacking a PNG stream.
    bool KeepUnpacked = false;
    // Drawn many times from a cache (an image of a Type 3 glyph): the decoded pixels are kept and
    // drawn as they are, never packed into a PNG stream that each drawing would unpack again.
    bool DrawnOften = false;
    std::uint8_t EncodedKind = kEncodedNone;
    double DisplayedWidth = 0;  // set by the renderer for its own use
    double DisplayedHeight = 0;
    // The lengths in device pixels of the image's sides where the renderer draws it, set before
    // loading: an image with more pixels than that is decoded down to them (a mask likewise).
    // 0 keeps the image's own size.
    double DeviceWidth = 0;
    double DeviceHeight = 0;
    std::unique_ptr<TMemoryStream> EncodedStream;
    std::string ICCProfile;  // applied once
    std::unique_ptr<TPDFLabColorSpace> LabSpace;
    std::unique_ptr<TPDFCalRGBColorSpace> CalRGBSpace;  // only when calibrated; samples read as DeviceRGB
    std::unique_ptr<TPDFSeparationColorSpace> SeparationSpace;
    std::unique_ptr<TPDFDeviceNColorSpace> DeviceNSpace;
    std::array<std::array<std::uint8_t, 3>, 2> SavedPalette{};
    TColor FillColor = 0;          // set by the renderer; stencils take PaintToCanvas's colour
    std::int32_t EndPosition = 0;  // kept for Type 3 glyph code; the decoder leaves it alone

private:
    void ReadImageDictionary();
    TPDFImageColorSpace ReadColorSpace(TPDFObject* object, int depth = 0);
    // Filter, DecodeParms and Decode from the image's own objects.
    void ReadFilterChain(TPDFObject* filter, TPDFObject* parms);
    void ReadDecode(TPDFObject* decode);
    void LoadCalRGBSpace(TPDFArray* array);
    void ReadMasks(TPDFDictionary& dictionary);
    std::unique_ptr<TPDFImageDecoder> DecodeNestedMask(TPDFStream& stream, TPDFIndRef* reference, bool withHooks);
    void DecodeFilters();
    // Whether DecodeJPX applies the Decode array to a picture of that many colour components.
    bool JPXTakesDecode(int components) const;
    std::string StreamData(TPDFStream& stream, TPDFIndRef* reference);
    void FitDrawingService();
    // Whether the decoded bitmaps may be averaged down to the device size: not for kept data,
    // stencils (patched as a two-colour palette) nor colour keys (matched on exact colours).
    bool MayReduce() const;
    // The bitmap and the mask averaged down to the device size where they are larger.
    void ReduceToDevice();
    // A stencil drawn smaller than it is, or a small one (at most kCoverageSamplesMaxSide a side),
    // held as its coverage at width x height: an 8-bit grey bitmap, 255 where every sample it
    // covers paints. `row` gives the packed sample rows in order;
    // `zero` and `one` are what the sample values 0 and 1 map to (0 paints, by default).
    void ReduceStencil(const std::function<const std::uint8_t*(int)>& row, std::uint8_t zero, std::uint8_t one,
                       std::int32_t width, std::int32_t height);
    // The stream of a stencil held as its coverage: the fill colour, the coverage as its alpha;
    // made again only for another colour.
    void MakeCoverageStream(TColor fillColor);
    // A stencil held as its coverage drawn where the surface can, false when it cannot (it is then
    // drawn as an encoded image). Held at its own size, it is the picture of the fill colour with
    // the coverage as alpha, sampled wherever it is drawn as the encoded picture was; held
    // smaller (averaged), its coverage is sampled once and painted in the colour (DrawCoverage).
    bool DrawStencil(TPDFImageSurface& canvas, TPDFPoint upperLeft, TPDFPoint upperRight, TPDFPoint lowerLeft,
                     TColor fillColor);
    // The coverage painted in the colour straight from its values where the surface can;
    // false when it cannot.
    bool DrawCoverage(TPDFImageSurface& canvas, TPDFPoint upperLeft, TPDFPoint upperRight, TPDFPoint lowerLeft,
                      TColor fillColor);
    // An image or soft mask and the image brought to the larger of their sizes; false when the
    // image has no such mask.
    bool FitMaskToImage();
    void MakeEncodedStream();
    // Whether a stencil of samples is held as its coverage at its own size.
    bool KeepsStencilCoverage() const;
    // A picture drawn straight from its pixels where the surface can: those of DrawnOften
    // images, made premultiplied once with the mask's alpha; false when it cannot (the picture
    // is then drawn as an encoded image).
    bool DrawPicture(TPDFImageSurface& canvas, TPDFPoint upperLeft, TPDFPoint upperRight, TPDFPoint lowerLeft);
    void MakePictureValues();
    // The fill colour with a stencil's coverage as its alpha.
    void MakeStencilPictureValues(TColor fillColor);
    bool DrawPictureValues(TPDFImageSurface& canvas, TPDFPoint upperLeft, TPDFPoint upperRight, TPDFPoint lowerLeft);
    // The bytes the next step works on: the stream's own while they are read in place, else Data.
    std::string_view CurrentData() const {
        return streamData_ ? std::string_view(*streamData_) : std::string_view(Data);
    }
    // Data as the decoder's own copy of the current bytes, for steps that change or keep them.
    std::string& OwnData();
    // The samples of `size` bytes, extended with zeros when the data is shorter: in place when
    // the stream holds them all.
    std::string_view SampleData(std::size_t size);
    bool ColorKeyLimits(std::uint32_t& low, std::uint32_t& high);
    // The steps of DecodeSamples, in the order it takes them.
    bool SamplesDrawable() const;
    void OpenSampleRows(TPDFSampleRows& rows);
    TPDFSampleMapping SampleMapping() const;
    void DecodeOneBitGrey(TPDFSampleRows& rows, const TPDFSampleMapping& mapping);
    void DecodeSampleColors(TPDFSampleRows& rows, const TPDFSampleMapping& mapping);
    void FinishColorKeyMask(TPDFSampleRows& rows);
    void FinishSampleColors(bool complete);
    void MakeStencilOfSamples();
    // Whether the samples are inflated a row at a time as they are converted, never held whole:
    // samples behind a lone Flate filter (its predictor undone row by row, when its rows are the
    // image's), read once, in order (a colour key's mask is made from the same rows), and not
    // kept afterwards (not kept encoded). Masks and masked images qualify: what is kept of them
    // is their bitmaps.
    std::size_t FilterOutputBound() const;
    // The bytes of one row of samples of this image; 0 when its depth or colour space has none.
    std::size_t SampleRowBytes() const;
    bool InflatesSamplesByRow() const;

    TPDFObject* image_ = nullptr;              // not owned
    TPDFStructure* structure_ = nullptr;       // not owned
    const std::string* streamData_ = nullptr;  // the image stream's data while it loads; not owned
    bool stencilCoverage_ = false;             // the stencil is held as its coverage (ReduceStencil)
    TColor coverageColor_ = 0;                 // the fill colour its EncodedStream was made in
    // The pixels drawn as a picture, premultiplied: a DrawnOften image's, or a stencil's at its
    // own size in pictureColor_.
    std::vector<std::uint32_t> pictureValues_;
    std::int32_t pictureWidth_ = 0;
    std::int32_t pictureHeight_ = 0;
    TColor pictureColor_ = 0;
    std::unique_ptr<TPDFSimpleColorManager> ownColorManager_;
};

}  // namespace parch
