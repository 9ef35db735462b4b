/*
 * Decodes one PDF image stream into a bitmap and draws it. LoadFromObject reads the dictionary
 * (size, Decode, colour space, masks, filter chain), undoes the plain filters itself with each
 * stage bounded by the image's size, then hands the result to a codec (DCT, CCITT, JPX, JBIG2) or
 * to DecodeSamples, and last brings the bitmaps down toward the device size. The stream's bytes
 * are read in place through streamData_ during the load until a filter's output or OwnData puts
 * them in Data. Painting uses premultiplied picture values for images drawn often, or else an
 * encoded stream that carries the mask as alpha; a stencil's PNG palette is patched for each draw
 * and put back afterwards. Masks are decoded by nested decoders that have IsMaskDecoder set.
 */
#include "pdf/images/ScrivletImageDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/Streams.h"
#include "framework/graphics/Bitmap.h"
#include "pdf/core/ScrivletExtra.h"
#include "pdf/core/ScrivletFilters.h"
#include "pdf/core/ScrivletParser.h"
#include "pdf/core/ScrivletStreamData.h"
#include "pdf/core/ScrivletStructure.h"
#include "pdf/graphics/ScrivletImageSurface.h"
#include "pdf/images/ScrivletBitmapAccess.h"
#include "pdf/images/ScrivletBitmapSurface.h"
#include "pdf/images/ScrivletImageLimits.h"
#include "pdf/images/ScrivletImageReduction.h"
#include "pdf/images/ScrivletPNG.h"
#include "platform/gdi/AntiAliasedGraphics.h"

namespace parch {

namespace {

// References to references are followed this far.
constexpr int kMaxReferenceChain = 8;

// Tests only the object's Kind tag and follows no reference, so callers resolve first; a null
// object gives null.
const TPDFName* AsName(const TPDFObject* object) {
    return object && object->Kind == kPDFKindName ? static_cast<const TPDFName*>(object) : nullptr;
}

// Gives the reference itself, not its target; ResolveObject and ReadImageFilterParms use it to
// tell whether another step is needed.
TPDFIndRef* AsReference(TPDFObject* object) {
    return object && object->Kind == kPDFKindIndRef ? static_cast<TPDFIndRef*>(object) : nullptr;
}

// A value outside 32 bits gives the fallback rather than a truncated number: a Width of 2^40 reads
// as 0, which ImageSizeFits then refuses.
std::int32_t ClampedInteger(const TPDFNumeric* number, std::int32_t fallback) {
    if (!number) return fallback;
    const std::int64_t value = number->GetInteger();
    return value < INT32_MIN || value > INT32_MAX ? fallback : static_cast<std::int32_t>(value);
}

// The Decode range of a stencil read as an inverted grey image: its first pair reversed.
std::vector<double> ReversedDecode(const std::vector<double>& values) {
    // With fewer than two values the default range [0 1] is assumed, so the result is [1 0]; an
    // inverted [1 0] becomes [0 1]. Any pairs past the first are dropped.
    const double low = values.size() >= 2 ? values[0] : 0;
    const double high = values.size() >= 2 ? values[1] : 1;
    return {high, low};
}

// The integer a number object holds, when it holds one that fits 32 bits.
std::optional<std::int32_t> IntegerOf(const TPDFObject* object) {
    // Unlike ClampedInteger this reads the real value and refuses fractions and non-finite values:
    // 3.0 gives 3, while 3.5, NaN or 1e12 give nullopt.
    const TPDFNumeric* number = AsNumber(object);
    if (!number) return std::nullopt;
    const double value = number->GetValue();
    if (!std::isfinite(value) || value != std::trunc(value) || value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

// Only a direct boolean counts: a number 1 or a name reads as false.
bool IsTrue(const TPDFObject* object) {
    return object && object->Kind == kPDFKindBoolean && static_cast<const TPDFBoolean*>(object)->GetValue();
}

}  // namespace

// --- Names and parameters ----------------------------------------------------------------------

TPDFImageColorSpace ImageColorSpaceOfName(std::string_view name) {
    using enum TPDFImageColorSpace;
    // Searched linearly; the eight family names are the only ones recognised by name alone.
    static constexpr std::pair<std::string_view, TPDFImageColorSpace> kKnown[] = {{"DeviceGray", DeviceGray},
                                                                                  {"DeviceRGB", DeviceRGB},
                                                                                  {"DeviceCMYK", DeviceCMYK},
                                                                                  {"Indexed", Indexed},
                                                                                  {"Lab", Lab},
                                                                                  {"Separation", Separation},
                                                                                  {"DeviceN", DeviceN},
                                                                                  {"Pattern", Pattern}};
    // An empty name is None (no colour space), kept apart from Unknown, which covers any other
    // unlisted name such as CalRGB given bare.
    if (name.empty()) return None;
    for (const auto& [known, space] : kKnown)
        if (name == known) return space;
    return Unknown;
}

namespace {

// A profile's alternate counts only where it names a device space; any other name (CalRGB without
// its dictionary, a misspelt one) would leave the image undrawn, so the profile's component count
// decides instead (None).
TPDFImageColorSpace ProfileAlternateOfName(std::string_view name) {
    using enum TPDFImageColorSpace;
    // For example /Alternate /CalRGB gives Unknown here and None below, so the profile's /N is
    // read instead.
    const TPDFImageColorSpace space = ImageColorSpaceOfName(name);
    return space == DeviceGray || space == DeviceRGB || space == DeviceCMYK ? space : None;
}

}  // namespace

TPDFImageFilter ImageFilterOfName(std::string_view name) {
    using enum TPDFImageFilter;
    // Full and abbreviated names map to one filter, and JPEGDecode counts as DCT; any other name
    // is Unknown, which DecodeFilters skips without touching the data.
    static constexpr std::pair<std::string_view, TPDFImageFilter> kNames[] = {{"LZWDecode", LZW},
                                                                              {"LZW", LZW},
                                                                              {"RunLengthDecode", RunLength},
                                                                              {"RL", RunLength},
                                                                              {"FlateDecode", Flate},
                                                                              {"Fl", Flate},
                                                                              {"ASCIIHexDecode", ASCIIHex},
                                                                              {"AHx", ASCIIHex},
                                                                              {"ASCII85Decode", ASCII85},
                                                                              {"A85", ASCII85},
                                                                              {"DCTDecode", DCT},
                                                                              {"DCT", DCT},
                                                                              {"JPEGDecode", DCT},
                                                                              {"CCITTFaxDecode", CCITTFax},
                                                                              {"CCF", CCITTFax},
                                                                              {"JBIG2Decode", JBIG2},
                                                                              {"JPXDecode", JPX}};
    for (const auto& [known, filter] : kNames)
        if (name == known) return filter;
    return Unknown;
}

// The fallback is the predictor used when the dictionary gives none; Flate callers pass 1 and LZW
// passes 0, so an absent entry means no prediction in both.
TPDFPredictorParms ImagePredictorParms(const TPDFImageFilterParms& parms, std::int32_t fallback) {
    TPDFPredictorParms p;
    p.Predictor = parms.Predictor.value_or(fallback);
    p.Colors = parms.Colors.value_or(1);
    p.BitsPerComponent = parms.BitsPerComponent.value_or(8);
    p.Columns = parms.Columns.value_or(1);
    return p;
}

// A null dictionary gives every field unset and HasEntries false; UndoFilter uses HasEntries to
// choose plain inflation over predicted inflation.
TPDFImageFilterParms ReadImageFilterParms(const TPDFDictionary* dictionary, const TPDFResolveEvent& resolver) {
    TPDFImageFilterParms parms;
    if (!dictionary) return parms;
    for (int i = 0; i < dictionary->GetCount(); ++i) {
        const TPDFPair entry = dictionary->GetEntry(i);
        if (!entry.Key || !entry.Value) continue;
        // Any entry with a key and a value sets this, even an unrecognised one, so an unknown key
        // alone sends Flate down the predicted path with default parameters.
        parms.HasEntries = true;
        const std::string& key = entry.Key->NameBytes;
        // Kept as the unresolved reference, since DecodeJBIG2 resolves it itself; a direct stream
        // here yields null and so no globals.
        if (key == "JBIG2Globals") {
            parms.JBIG2Globals = AsReference(entry.Value);
            continue;
        }
        TPDFObject* value = entry.Value;
        if (TPDFIndRef* reference = AsReference(value)) {
            // A reference that resolves to null stays as the reference, which IntegerOf and IsTrue
            // then refuse.
            TPDFObject* target = resolver ? resolver(reference) : reference->Resolve();
            if (target) value = target;
        }
        // A key matching an entry overwrites that field, so a value that is not a whole number
        // resets it to nullopt and a later value_or default applies; with duplicate keys the last
        // one wins.
        const std::pair<std::string_view, std::optional<std::int32_t>*> integers[] = {
            {"Predictor", &parms.Predictor},
            {"Colors", &parms.Colors},
            {"BitsPerComponent", &parms.BitsPerComponent},
            {"Columns", &parms.Columns},
            {"EarlyChange", &parms.EarlyChange},
            {"K", &parms.K}};
        for (const auto& [name, field] : integers)
            if (key == name) *field = IntegerOf(value);
        const std::pair<std::string_view, bool*> flags[] = {{"EncodedByteAlign", &parms.EncodedByteAlign},
                                                            {"BlackIs1", &parms.BlackIs1},
                                                            {"EndOfLine", &parms.EndOfLine}};
        for (const auto& [name, field] : flags)
            if (key == name) *field = IsTrue(value);
    }
    return parms;
}

// --- Life cycle --------------------------------------------------------------------------------

TPDFImageDecoder::TPDFImageDecoder()
    : Bitmap(std::make_unique<TBitmap>()), ownColorManager_(std::make_unique<TPDFSimpleColorManager>()) {
    // The decoder starts with its own manager; SetColorManager may later swap in a borrowed one.
    ColorManager = ownColorManager_.get();
    GDIPlusSettings.AntiAlias = GDIPlusSettings.UseGDIPlus = GDIPlusSettings.Reserved =
        GDIPlusSettings.KeepImageQuality = 1;
    // Runs on every construction, nested mask decoders included.
    WarmUpGDIPlus();
}

TPDFImageDecoder::~TPDFImageDecoder() = default;

// Writes an 8 x 8 one-bit bitmap both through TBitmap's own saving and through TPNGWriter into
// streams that are then discarded; nothing of the result is kept.
void TPDFImageDecoder::WarmUpGDIPlus() {
    TBitmap blank(8, 8, pf1bit);
    TMemoryStream bmp;
    blank.SaveToStream(bmp);
    TMemoryStream png;
    TPNGWriter(blank).SaveToStream(png);
}

// A null manager is ignored and the owned one stays; otherwise the owned manager is destroyed and
// the caller's must outlive this decoder.
void TPDFImageDecoder::SetColorManager(TPDFSimpleColorManager* manager) {
    if (!manager) return;
    ownColorManager_.reset();
    ColorManager = manager;
    OwnsColorManager = false;
}

// Follows at most kMaxReferenceChain links: a reference to a reference to a name gives the name
// after two steps, while a cycle or a chain of nine references gives null. A null object comes
// back as null.
TPDFObject* TPDFImageDecoder::ResolveObject(TPDFObject* object) const {
    for (int step = 0; step < kMaxReferenceChain; ++step) {
        TPDFIndRef* reference = AsReference(object);
        if (!reference) return object;
        object = OnResolveObject ? OnResolveObject(reference) : reference->Resolve();
    }
    // Still a reference after the last step means the chain was too long or circular.
    return AsReference(object) ? nullptr : object;
}

// An image whose data cannot be decoded (damaged, or decoding past what the image can hold) is
// left empty and draws nothing: the page it stands on goes on being drawn. Faults of the
// program itself still reach the caller.
void TPDFImageDecoder::LoadFromObject(TPDFObject* object) {
    // Set before reading, since ReadImageDictionary takes the stream from image_.
    image_ = object;
    structure_ = object ? object->Structure : nullptr;
    // Only std::runtime_error is taken as damaged data; any other exception leaves this call.
    try {
        ReadImageDictionary();
    } catch (const std::runtime_error&) {
        // Every result the load may have started is dropped, so a half-decoded image is neither
        // drawn nor counted by GetDataSize.
        Drawable = false;
        Bitmap.reset();
        MaskBitmap.reset();
        EncodedStream.reset();
        Data.clear();
    }
}

// --- The image dictionary ---------------------------------------------------------------------

void TPDFImageDecoder::ReadImageDictionary() {
    // With no stream dictionary nothing is read, and every field keeps its earlier value.
    TPDFStream* stream = AsStream(image_);
    if (!stream || !stream->StreamDict) return;
    TPDFDictionary& dictionary = *stream->StreamDict;
    // Every key is looked up with its references followed, so a Width given indirectly reads the
    // same as a direct one.
    auto value = [&](std::string_view key) { return ResolveObject(dictionary.GetValue(key)); };

    // Missing, negative or out-of-range sizes become 0, which FilterOutputBound and the codecs'
    // size checks treat as no image.
    Width = std::max(0, ClampedInteger(AsNumber(value("Width")), 0));
    Height = std::max(0, ClampedInteger(AsNumber(value("Height")), 0));
    // Read before the stencil test below, which may replace it with the reversed range.
    ReadDecode(value("Decode"));
    ColorSpace = ReadColorSpace(value("ColorSpace"));
    BitsPerComponent = ClampedInteger(AsNumber(value("BitsPerComponent")), 0);

    // /ImageMask counts only as a direct boolean; an image mask may leave out its one bit.
    TPDFObject* imageMask = dictionary.GetValue("ImageMask");
    // A true /ImageMask with BitsPerComponent 8 is not a stencil; a missing BitsPerComponent reads
    // as 0 and passes.
    const bool stencil = imageMask && imageMask->Kind == kPDFKindBoolean &&
                         static_cast<TPDFBoolean*>(imageMask)->GetValue() && BitsPerComponent <= 1;
    if (stencil) {
        BitsPerComponent = 1;
        if (IsMaskDecoder) {
            // Read as an inverted grey image, so that the painted samples come out white.
            ColorSpace = TPDFImageColorSpace::DeviceGray;
            // The reversed range makes DecodeInverts true for a stencil whose own Decode was
            // absent or [0 1].
            Decode = ReversedDecode(DecodeValues());
        } else {
            MaskKind = kMaskStencil;
        }
    }
    // The filter chain is known before any data is touched, so InflatesSamplesByRow can decide the
    // route in DecodeFilters.
    ReadFilterChain(value("Filter"), value("DecodeParms"));
    // The stream's bytes are read where they are, never past this load.
    struct InPlaceReadEnd {
        const std::string*& data;
        ~InPlaceReadEnd() { data = nullptr; }
    } inPlaceReadEnd{streamData_};
    // Data is emptied so that bytes from an earlier load cannot be read as this stream's.
    streamData_ = &stream->Data;
    Data.clear();
    // A mask decoder and a stencil image read no SMask or Mask, so a mask never brings in a mask
    // of its own.
    if (!IsMaskDecoder && MaskKind == kMaskNone) ReadMasks(dictionary);
    // Runs while streamData_ still points at the stream, so a filter or codec can read the bytes
    // without copying them first.
    DecodeFilters();
}

// Copies the in-place bytes into Data once and drops the pointer; later calls return Data
// unchanged.
std::string& TPDFImageDecoder::OwnData() {
    if (streamData_) {
        Data = *streamData_;
        streamData_ = nullptr;
    }
    return Data;
}

// When the stream holds at least `size` bytes, a view of its first `size` bytes is returned
// without a copy. Otherwise the bytes are copied and padded with zeros: 90 bytes for 100 needed
// give 10 zero bytes at the end.
std::string_view TPDFImageDecoder::SampleData(std::size_t size) {
    if (streamData_ && streamData_->size() >= size) return std::string_view(*streamData_).substr(0, size);
    std::string& own = OwnData();
    own.resize(size, '\0');
    return own;
}

// The hooks run only around a stream reached through a reference; a direct stream gets neither
// call.
std::string TPDFImageDecoder::StreamData(TPDFStream& stream, TPDFIndRef* reference) {
    if (reference && OnBeforeStream) OnBeforeStream(&stream, reference);
    std::string data = GetDecodedData(stream);
    if (reference && OnAfterStream) OnAfterStream(&stream, reference);
    return data;
}

// A CalRGB space that is not calibrated leaves CalRGBSpace null, and the image counts as plain
// DeviceRGB.
void TPDFImageDecoder::LoadCalRGBSpace(TPDFArray* array) {
    auto space = std::make_unique<TPDFCalRGBColorSpace>();
    space->OnResolve = [this](TPDFIndRef* reference) { return ResolveObject(reference); };
    space->LoadFromArray(array);
    CalRGBSpace = space->Calibrated() ? std::move(space) : nullptr;
}

// `depth` is 0 for the image's own space and 1 for an Indexed base, which stops Indexed inside
// Indexed and calibration loading for a base. An object that is neither a name nor an array gives
// None.
TPDFImageColorSpace TPDFImageDecoder::ReadColorSpace(TPDFObject* object, int depth) {
    using enum TPDFImageColorSpace;
    if (const TPDFName* name = AsName(object)) return ImageColorSpaceOfName(name->NameBytes);
    TPDFArray* array = AsArray(object);
    // The family name may itself be a reference.
    const TPDFName* family = array ? AsName(ResolveObject(array->GetItem(0))) : nullptr;
    if (!family) return None;
    const std::string& kind = family->NameBytes;
    if (kind == "DeviceGray" || kind == "DeviceRGB" || kind == "DeviceCMYK") return ImageColorSpaceOfName(kind);
    if (kind == "CalRGB") {
        // A CalRGB base of an Indexed space (depth 1) still counts as DeviceRGB but loads no
        // calibration.
        if (depth == 0) LoadCalRGBSpace(array);
        return DeviceRGB;
    }
    // CalGray is read as plain grey; its calibration entries are not read.
    if (kind == "CalGray") return DeviceGray;
    if (kind == "Indexed") {
        // An Indexed base may not be Indexed itself (nor reach back to its own array).
        if (depth > 0) return None;
        // Reading the base at depth 1 sets BaseColorSpace, which BilevelPalette and the sample
        // decoding use for the lookup entries.
        BaseColorSpace = ReadColorSpace(ResolveObject(array->GetItem(1)), depth + 1);
        const TPDFNumeric* high = AsNumber(ResolveObject(array->GetItem(2)));
        // The high value is held to -1..255: 300 becomes 255, and a missing one becomes -1, which
        // BilevelPalette takes as no lookup.
        HiVal = high ? std::clamp<std::int64_t>(high->GetInteger(), -1, 255) : -1;
        TPDFObject* lookupItem = array->GetItem(3);
        TPDFObject* lookup = ResolveObject(lookupItem);
        // A lookup that is neither a string nor a stream leaves Lookup as it was; a stream's hooks
        // run only when the item was a reference.
        if (lookup && lookup->Kind == kPDFKindString)
            Lookup = static_cast<TPDFString*>(lookup)->GetValue();
        else if (TPDFStream* lookupStream = AsStream(lookup))
            Lookup = StreamData(*lookupStream, AsReference(lookupItem));
        return Indexed;
    }
    // With fewer than two elements the ICCBased family matches none of the cases below and gives
    // None.
    if (kind == "ICCBased" && array->GetCount() >= 2) {
        TPDFImageColorSpace result = None;
        if (TPDFStream* profile = AsStream(ResolveObject(array->GetItem(1)))) {
            // The profile is kept even when the alternate decides the space, so ApplyICCProfile
            // can still run on the bitmap.
            ICCProfile = GetDecodedData(*profile);
            if (const TPDFName* alternate = AsName(ResolveObject(profile->StreamDict->GetValue("Alternate"))))
                result = ProfileAlternateOfName(alternate->NameBytes);
            if (result == None) {
                const TPDFNumeric* n = AsNumber(ResolveObject(profile->StreamDict->GetValue("N")));
                const std::int64_t components = n ? n->GetInteger() : 0;
                // For example N 3 gives DeviceRGB, while N 2 or a missing N gives None.
                result = components == 1   ? DeviceGray
                         : components == 3 ? DeviceRGB
                         : components == 4 ? DeviceCMYK
                                           : None;
            }
        }
        return result;
    }
    // The three spaces below resolve their own references through this decoder's bounded chain.
    const TPDFResolveEvent resolver = [this](TPDFIndRef* reference) { return ResolveObject(reference); };
    if (kind == "DeviceN") {
        // DeviceN and Separation get the colour manager for their conversions; Lab is given none.
        DeviceNSpace = std::make_unique<TPDFDeviceNColorSpace>(ColorManager);
        DeviceNSpace->OnResolve = resolver;
        DeviceNSpace->LoadFromArray(array);
        return DeviceN;
    }
    if (kind == "Lab") {
        LabSpace = std::make_unique<TPDFLabColorSpace>();
        LabSpace->OnResolve = resolver;
        LabSpace->LoadFromArray(array);
        return Lab;
    }
    if (kind == "Separation") {
        SeparationSpace = std::make_unique<TPDFSeparationColorSpace>(ColorManager);
        SeparationSpace->OnResolve = resolver;
        SeparationSpace->LoadFromArray(array);
        return Separation;
    }
    // Pattern arrays and any unlisted family give None.
    return None;
}

// --- Masks -------------------------------------------------------------------------------------

std::unique_ptr<TPDFImageDecoder> TPDFImageDecoder::DecodeNestedMask(TPDFStream& stream, TPDFIndRef* reference,
                                                                     bool withHooks) {
    // The nested decoder loads the mask stream as an image of its own; IsMaskDecoder changes how
    // stencils, CCITT and JBIG2 read it.
    auto nested = std::make_unique<TPDFImageDecoder>();
    nested->IsMaskDecoder = true;
    // A mask is brought down with its image, and kept whole with it.
    nested->DeviceWidth = MayReduce() ? DeviceWidth : 0;
    nested->DeviceHeight = MayReduce() ? DeviceHeight : 0;
    // Shared, not owned: the nested decoder borrows this decoder's manager.
    nested->SetColorManager(ColorManager);
    // ReadMasks asks for hooks only for /SMask, and then passes the hooks on so the mask's own
    // references resolve alike.
    if (withHooks) {
        nested->OnResolveObject = OnResolveObject;
        nested->OnBeforeStream = OnBeforeStream;
        nested->OnAfterStream = OnAfterStream;
        if (reference && OnBeforeStream) OnBeforeStream(&stream, reference);
    }
    try {
        // A runtime error while loading drops the nested decoder, and the image is then drawn
        // unmasked.
        nested->LoadFromObject(&stream);
    } catch (const std::runtime_error&) {
        // A mask that cannot be decoded leaves the image unmasked.
        nested.reset();
    }
    // Called even when the nested load failed, so each OnBeforeStream has its matching
    // OnAfterStream.
    if (withHooks && reference && OnAfterStream) OnAfterStream(&stream, reference);
    // An empty mask bitmap counts as no mask, so ReadMasks tries /Mask next or leaves the image
    // unmasked.
    if (!nested || !nested->Bitmap || nested->Bitmap->Empty()) return nullptr;
    return nested;
}

// A usable /SMask wins and /Mask is then not read; a stream /Mask gives an image mask, an array
// gives colour-key ranges, and anything else leaves MaskKind as it was.
void TPDFImageDecoder::ReadMasks(TPDFDictionary& dictionary) {
    TPDFObject* softEntry = dictionary.GetValue("SMask");
    if (TPDFStream* soft = AsStream(ResolveObject(softEntry))) {
        if (auto nested = DecodeNestedMask(*soft, AsReference(softEntry), true)) {
            // The bitmap is taken from the nested decoder, which is destroyed on return; its
            // Decode goes along so drawing can invert the alpha.
            MaskBitmap = std::move(nested->Bitmap);
            // For a stencil mask this is the reversed range set in ReadImageDictionary, so
            // MakeEncodedStream and MakePictureValues invert its alpha when it starts high.
            MaskDecode = nested->Decode;
            MaskKind = kMaskSoft;
            return;
        }
    }
    TPDFObject* mask = ResolveObject(dictionary.GetValue("Mask"));
    if (TPDFStream* explicitMask = AsStream(mask)) {
        if (auto nested = DecodeNestedMask(*explicitMask, nullptr, false)) {
            MaskBitmap = std::move(nested->Bitmap);
            MaskDecode = nested->Decode;
            MaskKind = kMaskImage;
        }
    } else if (TPDFArray* ranges = AsArray(mask)) {
        // Each element keeps its place: a non-number or non-finite value becomes 0 rather than
        // being skipped, since ColorKeyLimits needs exactly 2, 6 or 8 values.
        ColorKeyRanges.clear();
        for (int i = 0; i < ranges->GetCount(); ++i) {
            const TPDFNumeric* number = AsNumber(ResolveObject(ranges->GetItem(i)));
            ColorKeyRanges.push_back(number && std::isfinite(number->GetValue()) ? number->GetValue() : 0);
        }
        MaskKind = kMaskColorKey;
    }
}

// --- Filters -----------------------------------------------------------------------------------

namespace {

// The output of a filter that this decoder undoes itself (not the image codecs) in `output`;
// false for any other filter. `rows`, when not 0, is how many rows of samples the output should
// hold and `rowBytes` their length: inflated output is then sized once.
bool UndoFilter(TPDFImageFilter filter, const TPDFImageFilterParms& parms, std::string_view input, std::size_t limit,
                std::size_t rows, std::size_t rowBytes, std::string& output) {
    auto predictor = [&](std::int32_t fallback) { return ImagePredictorParms(parms, fallback); };
    switch (filter) {
        case TPDFImageFilter::LZW: {
            TPDFLZWDecompressor lzw;
            // Only an EarlyChange of exactly 1 (or none) switches early change on; 0, 2 or a
            // non-integer turn it off.
            lzw.EarlyChange = parms.EarlyChange.value_or(1) == 1;
            lzw.Limit = limit;
            const TPDFLZWParms p = predictor(0);
            // The predicted path is taken only when a Predictor entry is given and is at least 1.
            output = p.Predictor < 1 ? lzw.Decompress(input) : lzw.DecompressWithParms(input, p);
            return true;
        }
        case TPDFImageFilter::RunLength: output = RunLengthDecodeStr(input, limit); return true;
        case TPDFImageFilter::Flate: {
            // A size past the limit is no size: the inflater bounds its buffer by the data anyway.
            const auto bytesOf = [limit](std::size_t count, std::size_t length) {
                return length > 0 && count <= limit / length ? count * length : 0;
            };
            // A filter with no parameter dictionary inflates without prediction, with the expected
            // sample size as its size hint.
            if (!parms.HasEntries) {
                output = FlateDecompressStr(input, limit, bytesOf(rows, rowBytes));
                return true;
            }
            // PNG predictors put a filter-type byte before each row of their own length.
            const TPDFFlateParms p = predictor(1);
            // For example 100 columns of 3 colours at 8 bits give (2400 + 7) / 8 = 300 bytes, plus
            // the filter-type byte, 301.
            const std::size_t predictedRow =
                (static_cast<std::size_t>(std::max(p.Columns, 0)) * static_cast<std::size_t>(std::max(p.Colors, 0)) *
                     static_cast<std::size_t>(std::max(p.BitsPerComponent, 0)) +
                 7) /
                    8 +
                1;
            // PNG predictors (10 and up) size their output by the predicted row, TIFF and no
            // predictor by the image's sample row.
            output = FlateDecodePredicted(input, p, limit, bytesOf(rows, p.Predictor >= 10 ? predictedRow : rowBytes));
            return true;
        }
        case TPDFImageFilter::ASCIIHex:
            // Anything after the first '>' is dropped, and the whole input is used when none is
            // found; this filter is given no limit.
            output = HexStringToBytes("<" + std::string(input.substr(0, input.find('>'))) + ">");
            return true;
        case TPDFImageFilter::ASCII85:
            // A missing end marker is supplied, so data that simply stops is still decoded.
            output = input.find("~>") == std::string_view::npos ? ASCII85DecodeStr(std::string(input) + "~>", limit)
                                                                : ASCII85DecodeStr(input, limit);
            return true;
        // Image codecs and unknown filters come back false with `output` untouched.
        default: return false;
    }
}

}  // namespace

// Filter and DecodeParms always get one entry each per filter, so an index into one is valid in
// the other.
void TPDFImageDecoder::ReadFilterChain(TPDFObject* filter, TPDFObject* parms) {
    Filter.clear();
    DecodeParms.clear();
    TPDFArray* filters = AsArray(filter);
    // A lone filter stands for a one-element array, and so does a lone parameter dictionary.
    const int count = filters ? filters->GetCount() : filter ? 1 : 0;
    TPDFArray* parmArray = AsArray(parms);
    const TPDFResolveEvent resolver = [this](TPDFIndRef* reference) { return ResolveObject(reference); };
    for (int i = 0; i < count; ++i) {
        // A filter name may stand in the array as a reference, like any other element.
        const TPDFName* name = AsName(filters ? ResolveObject(filters->GetItem(i)) : filter);
        Filter.push_back(name ? ImageFilterOfName(name->NameBytes) : TPDFImageFilter::Unknown);
        // With a parameter array each filter takes its own element; a lone dictionary applies only
        // to the first filter.
        TPDFObject* parmItem = parmArray ? ResolveObject(parmArray->GetItem(i)) : i == 0 ? parms : nullptr;
        DecodeParms.push_back(ReadImageFilterParms(AsDictionary(parmItem), resolver));
    }
}

// A malformed array counts by what it starts with: its leading numbers, in whole pairs (a grey
// image's [1 0 0] or [1 0 /x] still inverts).
void TPDFImageDecoder::ReadDecode(TPDFObject* decode) {
    // Reading stops at the first element that is not a finite number: [0 1 /x 1] gives [0 1], and
    // [0.5] gives an empty array, which inverts nothing.
    Decode.clear();
    TPDFArray* array = AsArray(decode);
    for (int i = 0; array && i < array->GetCount(); ++i) {
        const TPDFNumeric* number = AsNumber(ResolveObject(array->GetItem(i)));
        if (!number || !std::isfinite(number->GetValue())) break;
        Decode.push_back(number->GetValue());
    }
    if (Decode.size() % 2 != 0) Decode.pop_back();
}

// True for a single Flate filter whose rows match the samples: no predictor (or one below 2), or a
// predictor row as long as the sample row. DecodeFilters then skips UndoFilter and goes straight
// to DecodeSamples.
bool TPDFImageDecoder::InflatesSamplesByRow() const {
    if (Filter.size() != 1 || Filter[0] != TPDFImageFilter::Flate || KeepEncoded) return false;
    if (DecodeParms.empty()) return true;
    const TPDFPredictorParms predictor = ImagePredictorParms(DecodeParms[0], 1);
    return predictor.Predictor < 2 || PredictorRowLength(predictor) == SampleRowBytes();
}

// What one filter of an image's chain may decode. The samples of an image, or the codec data
// that holds them, never need more than a few times four bytes a pixel; so a chain of filters
// that expand one another (a few bytes of run lengths, each stage 64 times the last) is refused
// as damaged once a stage outgrows the image, instead of at the limit for any stream.
std::size_t TPDFImageDecoder::FilterOutputBound() const {
    // No stage is held below 1 MiB, however small the image.
    constexpr std::size_t kFloor = std::size_t{1} << 20;
    if (Width <= 0 || Height <= 0) return kFloor;
    // For example a 1000 x 1000 image at 8 bits gives 4,000,000 bytes of samples and a bound of
    // 16,000,000, capped at kMaxDecodedSize.
    const std::uint64_t bytesPerPixel = BitsPerComponent > 8 ? 8 : 4;
    const std::uint64_t samples =
        static_cast<std::uint64_t>(Width) * static_cast<std::uint64_t>(Height) * bytesPerPixel;
    const std::uint64_t bound = std::max<std::uint64_t>(kFloor, 4 * samples);
    return static_cast<std::size_t>(std::min<std::uint64_t>(bound, kMaxDecodedSize));
}

void TPDFImageDecoder::DecodeFilters() {
    // The row-by-row route still reduces afterwards, like every other route.
    if (InflatesSamplesByRow()) {
        DecodeSamples();
        ReduceToDevice();
        return;
    }
    TPDFImageFilter codec = TPDFImageFilter::Unknown;
    const TPDFImageFilterParms noParms;
    const TPDFImageFilterParms* codecParms = &noParms;
    // The same bound applies to every stage, not to the chain as a whole.
    const std::size_t limit = FilterOutputBound();
    // The last filter of a chain that ends in samples gives the sample rows.
    const bool endsInSamples = std::none_of(Filter.begin(), Filter.end(), [](TPDFImageFilter filter) {
        return filter == TPDFImageFilter::DCT || filter == TPDFImageFilter::CCITTFax ||
               filter == TPDFImageFilter::JBIG2 || filter == TPDFImageFilter::JPX;
    });
    for (std::size_t i = 0; i < Filter.size(); ++i) {
        const TPDFImageFilterParms& parms = i < DecodeParms.size() ? DecodeParms[i] : noParms;
        // Only the last stage of a sample chain is told the image's row count; earlier stages get
        // 0, which means no size hint.
        const bool givesSamples = endsInSamples && i + 1 == Filter.size();
        std::string output;
        if (UndoFilter(Filter[i], parms, CurrentData(), limit, givesSamples ? static_cast<std::size_t>(Height) : 0,
                       SampleRowBytes(), output)) {
            // The stage's output becomes the input of the next stage, and the in-place stream
            // bytes are not read again.
            Data = std::move(output);
            streamData_ = nullptr;
        } else if (Filter[i] != TPDFImageFilter::Unknown) {
            // A later codec replaces an earlier one; later filters still apply before it runs.
            codec = Filter[i];
            codecParms = &parms;
        }
    }
    // The codecs read and keep their bytes as Data.
    if (codec != TPDFImageFilter::Unknown) OwnData();
    switch (codec) {
        case TPDFImageFilter::DCT: DecodeDCT(); break;
        case TPDFImageFilter::CCITTFax: DecodeCCITT(*codecParms); break;
        case TPDFImageFilter::JPX: DecodeJPX(); break;
        case TPDFImageFilter::JBIG2: DecodeJBIG2(codecParms->JBIG2Globals); break;
        // No codec in the chain: the undone bytes are the samples themselves.
        default: DecodeSamples(); break;
    }
    ReduceToDevice();
}

// Stencil and colour-key images keep their full size, as do images kept encoded or as bitmaps.
bool TPDFImageDecoder::MayReduce() const {
    return !KeepEncoded && !KeepBitmap && MaskKind != kMaskStencil && MaskKind != kMaskColorKey;
}

void TPDFImageDecoder::ReduceToDevice() {
    if (!MayReduce()) return;
    // A one-bit image stays packed up to here; its reduction is read from the packed rows.
    const auto reduce = [this](std::unique_ptr<TBitmap>& bitmap) {
        if (!bitmap || bitmap->Empty()) return;
        const std::int32_t width = ReducedSide(bitmap->Width(), DeviceWidth);
        const std::int32_t height = ReducedSide(bitmap->Height(), DeviceHeight);
        // ReducedSide gives 0 for a side that needs no reduction; only when both are 0 is the
        // bitmap left as it is.
        if (width == 0 && height == 0) return;
        bitmap = ReducedBitmap(*bitmap, width ? width : bitmap->Width(), height ? height : bitmap->Height());
    };
    reduce(Bitmap);
    reduce(MaskBitmap);
}

// --- Decode arrays -----------------------------------------------------------------------------

bool TPDFImageDecoder::DecodeInverts() const {
    // Only the first pair is compared: [1 0 0 1] inverts, and an empty or one-value array does
    // not.
    return Decode.size() >= 2 && Decode[0] > Decode[1];
}

// --- Results -----------------------------------------------------------------------------------

std::int64_t TPDFImageDecoder::GetDataSize() const {
    // Rows are counted padded to 32 bits: a 10-pixel one-bit row takes (10 + 31) / 32 * 4 = 4
    // bytes. A format not listed counts as 24 bits.
    auto pixelBytes = [](const std::unique_ptr<TBitmap>& bitmap) -> std::int64_t {
        if (!bitmap || bitmap->Empty()) return 0;
        const TPixelFormat format = bitmap->PixelFormat();
        const int bits = format == pf1bit    ? 1
                         : format == pf4bit  ? 4
                         : format == pf8bit  ? 8
                         : format == pf32bit ? 32
                                             : 24;
        return (static_cast<std::int64_t>(bitmap->Width()) * bits + 31) / 32 * 4 * bitmap->Height();
    };
    // The encoded stream, when there is one, is counted in place of the raw data.
    const std::int64_t held = EncodedStream ? EncodedStream->GetSize() : static_cast<std::int64_t>(Data.size());
    // Each picture value is one 32-bit premultiplied pixel.
    const auto picture = static_cast<std::int64_t>(pictureValues_.size() * sizeof(std::uint32_t));
    return held + pixelBytes(Bitmap) + pixelBytes(MaskBitmap) + picture;
}

// The encoded stream is returned when there is one; otherwise the bitmap in TBitmap's own saved
// form, or an empty string when there is no bitmap.
std::string TPDFImageDecoder::GetImageData() {
    if (EncodedStream) return EncodedStream->Bytes();
    if (!Bitmap || Bitmap->Empty()) return {};
    TMemoryStream stream;
    Bitmap->SaveToStream(stream);
    return stream.Bytes();
}

void TPDFImageDecoder::EncodeBitmapAsPNG() {
    // Bitmap is moved into the writer below, so after this call it is empty and only EncodedStream
    // holds the picture.
    if (!Bitmap || Bitmap->Empty()) return;
    auto stream = std::make_unique<TMemoryStream>();
    // The bitmap goes to the writer, which needs no copy of it: only the stream is kept.
    TPNGWriter(std::move(Bitmap)).SaveToStream(*stream);
    EncodedStream = std::move(stream);
    EncodedKind = kEncodedPNG;
}

// The drawing service's filters address source pixels in 16.16 fixed point, so a side much past
// half that range (a long strip scanned at full resolution, say) leaves the picture undrawn: such a
// picture is thinned to the bound first, a loss no page at a usual resolution shows.
constexpr double kMaxDrawnSide = 16384;

// For example a 40000 x 1000 picture gets scale 16384 / 40000 = 0.4096 and becomes 16384 x 409.
// When the scaled area still passes AaImage::kMaxPixels, the scale shrinks by the square root of
// the overshoot: an area four times the bound halves it.
void TPDFImageDecoder::FitDrawingService() {
    if (MaskKind == kMaskStencil) return;  // its two-colour palette is patched in place when drawn
    const std::int64_t width = Bitmap->Width(), height = Bitmap->Height();
    double scale =
        std::min({1.0, kMaxDrawnSide / static_cast<double>(width), kMaxDrawnSide / static_cast<double>(height)});
    const double area = static_cast<double>(width) * static_cast<double>(height) * scale * scale;
    if (area > static_cast<double>(AaImage::kMaxPixels))
        scale *= std::sqrt(static_cast<double>(AaImage::kMaxPixels) / area);
    if (scale >= 1.0) return;
    // Each side is floored and kept at least 1 pixel, so a very thin strip never becomes empty.
    const auto fitted = [scale](std::int64_t side) {
        return static_cast<std::int32_t>(
            std::max<std::int64_t>(1, static_cast<std::int64_t>(std::floor(side * scale))));
    };
    Bitmap = ScaledBitmap(*Bitmap, fitted(width), fitted(height));
    // The mask is scaled to the image's fitted size, not by its own sides.
    if (MaskBitmap && !MaskBitmap->Empty()) MaskBitmap = ScaledBitmap(*MaskBitmap, fitted(width), fitted(height));
}

bool TPDFImageDecoder::FitMaskToImage() {
    // Only image and soft masks are fitted; any other mask kind leaves both bitmaps as they are
    // and reports no alpha.
    if (!MaskBitmap || MaskBitmap->Empty() || (MaskKind != kMaskImage && MaskKind != kMaskSoft)) return false;
    // Both bitmaps grow to the larger side of each: an image of 100 x 50 with a mask of 200 x 40
    // gives both 200 x 50.
    const int width = std::max(Bitmap->Width(), MaskBitmap->Width());
    const int height = std::max(Bitmap->Height(), MaskBitmap->Height());
    if (Bitmap->Width() != width || Bitmap->Height() != height) Bitmap = ScaledBitmap(*Bitmap, width, height);
    if (MaskBitmap->Width() != width || MaskBitmap->Height() != height)
        MaskBitmap = ScaledBitmap(*MaskBitmap, width, height);
    return true;
}

// Each call builds a new stream from the bitmaps; PaintToCanvas calls it only while no stream
// exists.
void TPDFImageDecoder::MakeEncodedStream() {
    FitDrawingService();
    auto stream = std::make_unique<TMemoryStream>();
    if (FitMaskToImage()) {
        TPNGWriter writer(*Bitmap);
        // The mask's grey is written as alpha, inverted when its Decode range starts high.
        writer.SetAlphaMask(MaskBitmap.get(), MaskDecode.size() >= 2 && MaskDecode[0] > MaskDecode[1]);
        writer.SaveToStream(*stream);
    } else {
        Bitmap->SaveToStream(*stream);
    }
    EncodedStream = std::move(stream);
    // The stream is what is drawn from now on; an unmasked picture's bitmap is given back at
    // once, so that decoding the stream for the drawing reuses its memory.
    if (!MaskBitmap && MaskKind == kMaskNone) Bitmap.reset();
}

// Returns early when a stream already exists and was last built for this colour, so a new fill
// colour always rebuilds it.
void TPDFImageDecoder::MakeCoverageStream(TColor fillColor) {
    if (EncodedStream && coverageColor_ == fillColor) return;
    if (!Bitmap || Bitmap->Empty()) return;
    auto color = std::make_unique<TBitmap>(Bitmap->Width(), Bitmap->Height(), pf24bit);
    // The colour's low byte goes last in the pixel's blue-green-red order, so a TColor of 0x0000FF
    // gives the pixel bytes 00 00 FF.
    const BYTE bgr[3] = {static_cast<BYTE>(fillColor >> 16), static_cast<BYTE>(fillColor >> 8),
                         static_cast<BYTE>(fillColor)};
    for (int y = 0; y < color->Height(); ++y) {
        BYTE* pixel = color->ScanLine(y);
        for (int x = 0; x < color->Width(); ++x, pixel += 3) std::memcpy(pixel, bgr, 3);
    }
    TPNGWriter writer(std::move(color));
    // The bitmap's values serve as the alpha of every pixel, so coverage decides how much of the
    // fill shows.
    writer.SetAlphaMask(Bitmap.get(), false);
    auto stream = std::make_unique<TMemoryStream>();
    writer.SaveToStream(*stream);
    EncodedStream = std::move(stream);
    EncodedKind = kEncodedPNG;
    coverageColor_ = fillColor;
}

// --- Painting ----------------------------------------------------------------------------------

bool TPDFImageDecoder::DrawCoverage(TPDFImageSurface& canvas, TPDFPoint upperLeft, TPDFPoint upperRight,
                                    TPDFPoint lowerLeft, TColor fillColor) {
    // The bitmap's rows are handed over in place, with no copy.
    TPDFCoverageSamples samples;
    samples.Values = Bitmap->ScanLine(0);
    samples.Width = Bitmap->Width();
    samples.Height = Bitmap->Height();
    // The stride is the distance between the first two rows, which may be negative for a bottom-up
    // bitmap; a single row gives 0.
    samples.Stride = Bitmap->Height() > 1 ? Bitmap->ScanLine(1) - Bitmap->ScanLine(0) : 0;
    return canvas.DrawCoveragePoints(samples, fillColor, upperLeft.X, upperLeft.Y, upperRight.X, upperRight.Y,
                                     lowerLeft.X, lowerLeft.Y);
}

// Builds one premultiplied ARGB value per pixel from 24-bit copies of the picture and, when
// masked, its mask; the values are kept and reused by later draws.
void TPDFImageDecoder::MakePictureValues() {
    FitDrawingService();
    // The mask's grey is the alpha, as the encoded picture's is.
    const bool masked = FitMaskToImage();
    const std::unique_ptr<TBitmap> colors = Bitmap24Copy(*Bitmap);
    const std::unique_ptr<TBitmap> alpha = masked ? Bitmap24Copy(*MaskBitmap) : nullptr;
    const bool invert = MaskDecode.size() >= 2 && MaskDecode[0] > MaskDecode[1];
    const int width = colors->Width(), height = colors->Height();
    pictureValues_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const BYTE* color = BitmapRow(*colors, y);
        const BYTE* grey = alpha ? BitmapRow(*alpha, y) : nullptr;
        std::uint32_t* out = pictureValues_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int x = 0; x < width; ++x, color += 3) {
            // Alpha comes from the first byte of the mask's pixel, inverted for a Decode range
            // that starts high; without a mask each pixel is opaque.
            const std::uint32_t a = grey ? (invert ? 255u - grey[3 * x] : grey[3 * x]) : 255u;
            out[x] = AaPremultiply(a << 24 | std::uint32_t{color[2]} << 16 | std::uint32_t{color[1]} << 8 | color[0]);
        }
    }
    pictureWidth_ = width;
    pictureHeight_ = height;
}

void TPDFImageDecoder::MakeStencilPictureValues(TColor fillColor) {
    // Rearranges the TColor into 0xRRGGBB: a TColor of 0x0000FF becomes 0xFF0000.
    const std::uint32_t rgb = (fillColor & 0xFF) << 16 | (fillColor & 0xFF00) | (fillColor >> 16 & 0xFF);
    const int width = Bitmap->Width(), height = Bitmap->Height();
    pictureValues_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const BYTE* coverage = BitmapRow(*Bitmap, y);
        std::uint32_t* out = pictureValues_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        // Each coverage byte is one pixel's alpha, which needs the 8-bit bitmap that DrawStencil
        // checks for.
        for (int x = 0; x < width; ++x) out[x] = AaPremultiply(std::uint32_t{coverage[x]} << 24 | rgb);
    }
    pictureWidth_ = width;
    pictureHeight_ = height;
    // Remembered so DrawStencil rebuilds the values only when the fill colour changes.
    pictureColor_ = fillColor;
}

bool TPDFImageDecoder::DrawPicture(TPDFImageSurface& canvas, TPDFPoint upperLeft, TPDFPoint upperRight,
                                   TPDFPoint lowerLeft) {
    // Only images marked as drawn often take this route; colour-key and stencil images always go
    // through the encoded stream.
    if (!DrawnOften || MaskKind == kMaskColorKey || MaskKind == kMaskStencil) return false;
    if (pictureValues_.empty()) {
        if (!Bitmap || Bitmap->Empty()) return false;
        MakePictureValues();
    }
    return DrawPictureValues(canvas, upperLeft, upperRight, lowerLeft);
}

bool TPDFImageDecoder::DrawStencil(TPDFImageSurface& canvas, TPDFPoint upperLeft, TPDFPoint upperRight,
                                   TPDFPoint lowerLeft, TColor fillColor) {
    // Damaged samples may leave the coverage unmade: a 24-bit bitmap of no rows.
    if (!Bitmap || Bitmap->Empty() || Bitmap->PixelFormat() != pf8bit) return false;
    // A bitmap smaller than the image's declared size is drawn as coverage straight from its rows,
    // not through picture values.
    if (Bitmap->Width() < Width || Bitmap->Height() < Height)
        return DrawCoverage(canvas, upperLeft, upperRight, lowerLeft, fillColor);
    if (pictureValues_.empty() || pictureColor_ != fillColor) MakeStencilPictureValues(fillColor);
    return DrawPictureValues(canvas, upperLeft, upperRight, lowerLeft);
}

bool TPDFImageDecoder::DrawPictureValues(TPDFImageSurface& canvas, TPDFPoint upperLeft, TPDFPoint upperRight,
                                         TPDFPoint lowerLeft) {
    // Values whose count does not match the stored size are refused, and the caller falls back to
    // the encoded stream.
    if (pictureValues_.size() != static_cast<std::size_t>(pictureWidth_) * static_cast<std::size_t>(pictureHeight_))
        return false;
    return canvas.DrawPicturePoints(TPDFPictureSamples{pictureValues_.data(), pictureWidth_, pictureHeight_},
                                    upperLeft.X, upperLeft.Y, upperRight.X, upperRight.Y, lowerLeft.X, lowerLeft.Y);
}

// Packs the colour-key ranges into 0xRRGGBB bounds on the 0..255 scale. The sample maximum comes
// from BitsPerComponent: 4 bits give 15, so a sample of 7 maps to lround(119) = 119; a depth
// outside 1..16 counts as 8 bits.
bool TPDFImageDecoder::ColorKeyLimits(std::uint32_t& low, std::uint32_t& high) {
    low = high = 0;
    const std::int64_t maximum =
        BitsPerComponent >= 1 && BitsPerComponent <= 16 ? (std::int64_t{1} << BitsPerComponent) - 1 : 255;
    auto toByte = [&](double sample) {
        const double clamped = std::clamp(sample, 0.0, static_cast<double>(maximum));
        return static_cast<std::uint32_t>(std::lround(clamped * 255.0 / static_cast<double>(maximum)));
    };
    const std::vector<double>& r = ColorKeyRanges;
    if (ColorSpace == TPDFImageColorSpace::DeviceGray && r.size() == 2) {
        // Bounds are put in order first: [200 100] at 8 bits gives low 0x646464 and high 0xC8C8C8.
        const std::uint32_t g0 = toByte(std::min(r[0], r[1])), g1 = toByte(std::max(r[0], r[1]));
        low = (g0 << 16) | (g0 << 8) | g0;
        high = (g1 << 16) | (g1 << 8) | g1;
        return true;
    }
    if (ColorSpace == TPDFImageColorSpace::DeviceRGB && r.size() == 6) {
        for (int k = 0; k < 3; ++k) {
            // The first component pair goes to the top byte, the third to the lowest.
            low |= toByte(std::min(r[2 * k], r[2 * k + 1])) << (16 - 8 * k);
            high |= toByte(std::max(r[2 * k], r[2 * k + 1])) << (16 - 8 * k);
        }
        return true;
    }
    if (ColorSpace == TPDFImageColorSpace::DeviceCMYK && r.size() == 8) {
        const std::vector<double>& decode = Decode;
        // `end` 0 takes each component's first bound and 1 its second; a Decode array of exactly
        // eight values remaps them before conversion. The two conversions are then ordered channel
        // by channel, since CMYK bounds need not stay ordered in RGB.
        auto cmykAt = [&](int end) {
            double v[4];
            for (int k = 0; k < 4; ++k) {
                double t = toByte(r[2 * k + end]) / 255.0;
                if (decode.size() == 8) t = decode[2 * k] + t * (decode[2 * k + 1] - decode[2 * k]);
                v[k] = std::clamp(t, 0.0, 1.0);
            }
            TPDFRGBValue rgb;
            ColorManager->CMYKToRGB(TPDFCMYKValue{v[0], v[1], v[2], v[3]}, rgb);
            return rgb;
        };
        const TPDFRGBValue a = cmykAt(0), b = cmykAt(1);
        const double lows[3] = {std::min(a.R, b.R), std::min(a.G, b.G), std::min(a.B, b.B)};
        const double highs[3] = {std::max(a.R, b.R), std::max(a.G, b.G), std::max(a.B, b.B)};
        for (int k = 0; k < 3; ++k) {
            low |= static_cast<std::uint32_t>(std::lround(std::clamp(lows[k], 0.0, 1.0) * 255)) << (16 - 8 * k);
            high |= static_cast<std::uint32_t>(std::lround(std::clamp(highs[k], 0.0, 1.0) * 255)) << (16 - 8 * k);
        }
        return true;
    }
    // Any other colour space, or a range count that does not fit it, gives false, and the image is
    // then drawn with no colour key.
    return false;
}

void TPDFImageDecoder::PaintToCanvas(TPDFImageSurface& canvas, const TPDFMatrix& matrix, TColor fillColor) {
    // An undrawable image, or a canvas that draws no images, leaves the page untouched.
    if (!Drawable || !canvas.CanDrawImages()) return;
    try {
        // The corners of the unit square mapped by the image matrix; (0, 1) is the image's upper
        // left.
        const TPDFPoint upperLeft = MatrixTransformPoint(matrix, {0, 1});
        const TPDFPoint upperRight = MatrixTransformPoint(matrix, {1, 1});
        const TPDFPoint lowerLeft = MatrixTransformPoint(matrix, {0, 0});
        // Stencil coverage is drawn from its bitmap when it can be, and from a PNG of the fill
        // colour with coverage as alpha when it cannot.
        if (stencilCoverage_) {
            if (DrawStencil(canvas, upperLeft, upperRight, lowerLeft, fillColor)) return;
            MakeCoverageStream(fillColor);
        } else if (!EncodedStream) {
            if (DrawPicture(canvas, upperLeft, upperRight, lowerLeft)) return;
            if (!Bitmap || Bitmap->Empty()) return;
            // May drop the bitmap of an unmasked picture, so later draws use only the stream.
            MakeEncodedStream();
        }
        // An earlier draw leaves the stream's position at its end, so each draw starts from the
        // beginning.
        EncodedStream->Seek(0, TSeekOrigin::soBeginning);
        std::uint32_t low = 0, high = 0;
        // When ColorKeyLimits refuses the ranges, the image is drawn through the last branch with
        // no key.
        if (MaskKind == kMaskColorKey && ColorKeyLimits(low, high)) {
            canvas.DrawImageStreamColorKey(*EncodedStream, Width, upperLeft.X, upperLeft.Y, upperRight.X, upperRight.Y,
                                           lowerLeft.X, lowerLeft.Y, Height, low, high);
        } else if (MaskKind == kMaskStencil && !stencilCoverage_) {
            // The palette is patched for this fill colour only for the length of one draw, and put
            // back right after.
            PatchPNGPalette(*EncodedStream, TPDFPaletteOperation::SetTransparent, fillColor);
            EncodedStream->Seek(0, TSeekOrigin::soBeginning);
            try {
                canvas.DrawImageStreamPoints(*EncodedStream, upperLeft.X, upperLeft.Y, upperRight.X, upperRight.Y,
                                             lowerLeft.X, lowerLeft.Y);
            } catch (...) {
                // The palette goes back even then, or the next drawing would take the patch for it.
                PatchPNGPalette(*EncodedStream, TPDFPaletteOperation::Reset, fillColor);
                throw;
            }
            PatchPNGPalette(*EncodedStream, TPDFPaletteOperation::Reset, fillColor);
        } else {
            canvas.DrawImageStreamPoints(*EncodedStream, upperLeft.X, upperLeft.Y, upperRight.X, upperRight.Y,
                                         lowerLeft.X, lowerLeft.Y);
        }
    } catch (...) {
        // An image that cannot be drawn, for whatever reason, leaves the page as it was.
    }
}

// --- Palette patches ---------------------------------------------------------------------------

void TPDFImageDecoder::PatchPNGPalette(TMemoryStream& stream, TPDFPaletteOperation operation, TColor color) {
    // Rewrites a PNG's two-entry palette in the stream. A PNG with no palette, or one not of
    // exactly two entries, is left unchanged. Reset restores SavedPalette, Swap swaps the entries
    // and saves the swapped ones, and SetTransparent saves the current entries before putting the
    // fill colour in one of them.
    stream.Seek(0, TSeekOrigin::soBeginning);
    TPNGReader reader;
    reader.ChunksOnly = true;
    reader.LoadFromStream(stream);
    // PalettePosition is the offset of the palette's data, so its type bytes lie just before it.
    if (reader.PalettePosition <= 0 || reader.PaletteCount != 2 || reader.Palette.size() != 6) return;
    std::string bytes = stream.Bytes();
    const auto at = static_cast<std::size_t>(reader.PalettePosition);
    std::array<std::array<std::uint8_t, 3>, 2> entries{};
    for (int e = 0; e < 2; ++e)
        for (int k = 0; k < 3; ++k) entries[e][k] = static_cast<std::uint8_t>(bytes[at + 3 * e + k]);

    std::string transparency;
    if (operation == TPDFPaletteOperation::Reset) {
        entries = SavedPalette;
    } else if (operation == TPDFPaletteOperation::Swap) {
        std::swap(entries[0], entries[1]);
        SavedPalette = entries;
    } else {
        SavedPalette = entries;
        const std::array<std::uint8_t, 3> fill = {static_cast<std::uint8_t>(color & 0xFF),
                                                  static_cast<std::uint8_t>((color >> 8) & 0xFF),
                                                  static_cast<std::uint8_t>((color >> 16) & 0xFF)};
        // A black first entry keeps its place, and the fill colour replaces the second; otherwise
        // the first entry takes the fill.
        const bool firstIsBlack = entries[0] == std::array<std::uint8_t, 3>{0, 0, 0};
        if (!firstIsBlack) {
            entries[0] = fill;
            transparency = std::string("\xFF\x00", 2);
        } else {
            entries[1] = fill;
            transparency = std::string("\x00\xFF", 2);
        }
    }
    for (int e = 0; e < 2; ++e)
        for (int k = 0; k < 3; ++k) bytes[at + 3 * e + k] = static_cast<char>(entries[e][k]);
    // The palette's CRC follows its six bytes and covers the type and the data.
    const std::uint32_t crc = PNGChunkCRC(reinterpret_cast<const std::uint8_t*>(bytes.data() + at - 4), 10);
    for (int i = 0; i < 4; ++i) bytes[at + 6 + i] = static_cast<char>(crc >> (24 - 8 * i));

    if (!transparency.empty()) {
        // A tRNS chunk of two data bytes: its length, type, data and a CRC over the type and data
        // (6 bytes).
        std::string chunk("\x00\x00\x00\x02tRNS", 8);
        chunk += transparency;
        const std::uint32_t chunkCRC = PNGChunkCRC(reinterpret_cast<const std::uint8_t*>(chunk.data() + 4), 6);
        for (int i = 0; i < 4; ++i) chunk.push_back(static_cast<char>(chunkCRC >> (24 - 8 * i)));
        // An existing tRNS chunk is replaced whole (12 bytes of length, type and CRC plus its
        // data); otherwise the new one goes just before the image data. With neither position
        // known, no transparency is written.
        if (reader.TransparencyPosition > 0) {
            const auto t = static_cast<std::size_t>(reader.TransparencyPosition);
            const std::size_t length = 12 + static_cast<std::size_t>(reader.Transparency.size());
            bytes.replace(t, length, chunk);
        } else if (reader.ImageDataPosition > 0) {
            bytes.insert(static_cast<std::size_t>(reader.ImageDataPosition), chunk);
        }
    }
    // The stream is rewritten from the patched bytes and rewound, ready for the next draw.
    stream.Clear();
    stream.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    stream.Seek(0, TSeekOrigin::soBeginning);
}

}  // namespace parch
