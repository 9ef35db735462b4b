#include "pdf/core/ScrivletStreamData.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "base/SysUtils.h"
#include "pdf/core/ScrivletFilters.h"
#include "pdf/core/ScrivletParser.h"
#include "pdf/core/ScrivletStructure.h"

namespace parch {

namespace {

// A number entry of a parameter dictionary (a reference resolved), rounded; else the default.
std::int32_t NumberParameter(const TPDFDictionary* parms, std::string_view key, std::int32_t fallback) {
    if (!parms) return fallback;
    const TPDFObject* value = parms->GetValue(key, true);
    if (!value || value->Kind != kPDFKindNumeric) return fallback;
    return ClampToInt32(static_cast<const TPDFNumeric*>(value)->GetInteger());
}

TPDFPredictorParms PredictorParmsOf(const TPDFDictionary* parms) {
    TPDFPredictorParms result;
    result.Predictor = NumberParameter(parms, "Predictor", 1);
    result.Colors = NumberParameter(parms, "Colors", 1);
    result.BitsPerComponent = NumberParameter(parms, "BitsPerComponent", 8);
    result.Columns = NumberParameter(parms, "Columns", 1);
    return result;
}

// The object, through a reference when it is one, as a dictionary (or null).
const TPDFDictionary* ResolvedDictionary(const TPDFObject* object) {
    if (object && object->Kind == kPDFKindIndRef) object = static_cast<const TPDFIndRef*>(object)->Resolve();
    return AsDictionary(object);
}

const TPDFName* AsName(const TPDFObject* object) {
    if (object && object->Kind == kPDFKindIndRef) object = static_cast<const TPDFIndRef*>(object)->Resolve();
    return object && object->Kind == kPDFKindName ? static_cast<const TPDFName*>(object) : nullptr;
}

// The filter's output in `out`; false for filters left to their own readers (image codecs,
// crypt filters), whose input passes on unchanged.
bool ApplyFilter(const std::string& name, const TPDFDictionary* parms, std::string_view data, std::size_t expectedSize,
                 std::size_t limit, std::string& out) {
    if (name == "FlateDecode" || name == "Fl") {
        const TPDFFlateParms flate = PredictorParmsOf(parms);
        out = flate.Predictor < 2 ? FlateDecompressStr(data, limit, expectedSize)
                                  : FlateDecodePredicted(data, flate, limit, expectedSize);
    } else if (name == "ASCII85Decode" || name == "A85") {
        out = ASCII85DecodeStr(data, limit);
    } else if (name == "ASCIIHexDecode" || name == "AHx") {
        // Bracketed, so that a closing ">" already in the data is harmless.
        out = HexStringToBytes("<" + std::string(data) + ">");
        if (out.size() > limit) throw EPDFDamagedData("Decoded stream data exceeds the size limit");
    } else if (name == "LZWDecode" || name == "LZW") {
        TPDFLZWDecompressor lzw;
        lzw.BitOrder = 1;
        lzw.StartWidth = 9;
        lzw.EarlyChange = NumberParameter(parms, "EarlyChange", 1) == 1;
        lzw.Limit = limit;
        out = lzw.DecompressWithParms(data, PredictorParmsOf(parms));
    } else if (name == "RunLengthDecode" || name == "RL") {
        out = RunLengthDecodeStr(data, limit);
    } else {
        return false;
    }
    return true;
}

}  // namespace

// --- The filter chain of a stream --------------------------------------------------------------

namespace {

// The names of a stream's filters, each with its parameter dictionary (or none).
struct FilterChain {
    std::vector<std::string> Names;
    std::vector<const TPDFDictionary*> Parms;
};

FilterChain FilterChainOf(const TPDFDictionary& dictionary) {
    FilterChain chain;
    const TPDFObject* filter = dictionary.GetValue("Filter", true);
    if (const TPDFName* name = AsName(filter)) {
        chain.Names.push_back(name->NameBytes);
    } else if (filter && filter->Kind == kPDFKindArray) {
        const auto* list = static_cast<const TPDFArray*>(filter);
        // An element that names no filter keeps its place, so that each parameter dictionary
        // still meets the filter at its own index.
        for (int i = 0; i < list->GetCount(); ++i) {
            const TPDFName* item = AsName(list->GetItem(i));
            chain.Names.push_back(item ? item->NameBytes : std::string());
        }
    }

    chain.Parms.assign(chain.Names.size(), nullptr);
    if (chain.Names.empty()) return chain;
    const TPDFObject* decodeParms = dictionary.IndexOfKey("DecodeParms") >= 0 ? dictionary.GetValue("DecodeParms", true)
                                                                              : dictionary.GetValue("DP", true);
    if (const TPDFDictionary* single = ResolvedDictionary(decodeParms)) {
        chain.Parms[0] = single;
    } else if (decodeParms && decodeParms->Kind == kPDFKindArray) {
        const auto* list = static_cast<const TPDFArray*>(decodeParms);
        for (int i = 0; i < list->GetCount() && static_cast<std::size_t>(i) < chain.Parms.size(); ++i)
            chain.Parms[i] = ResolvedDictionary(list->GetItem(i));
    }
    return chain;
}

bool IsImageCodec(const std::string& name) {
    return name == "DCTDecode" || name == "DCT" || name == "JPXDecode" || name == "JBIG2Decode" ||
           name == "CCITTFaxDecode" || name == "CCF";
}

bool IsFlate(const std::string& name) {
    return name == "FlateDecode" || name == "Fl";
}

// How a chain is undone: for any stream, or for content, whose data must decode to text.
enum class ChainReading { AnyStream, Content };

std::string DecodeChain(const TPDFStream& stream, const FilterChain& chain, std::size_t expectedSize,
                        std::size_t limit, ChainReading reading) {
    // The expected size is that of the first filter's output only when no other follows. The
    // first filter that decodes reads the stream's own bytes: they are not copied on the way.
    // The stages share a budget of twice the limit: a long chain of filters that each keep the
    // data near the limit would otherwise cost the limit over again for every name in the list.
    std::size_t budget = limit > SIZE_MAX / 2 ? SIZE_MAX : 2 * limit;
    std::string data;
    bool decoded = false;
    for (std::size_t i = 0; i < chain.Names.size(); ++i) {
        const std::string& name = chain.Names[i];
        if (reading == ChainReading::Content && IsImageCodec(name))
            throw EPDFDamagedData("Content stream data coded as an image (" + name + ") cannot be read");
        std::string out;
        const std::string_view input = decoded ? std::string_view(data) : std::string_view(stream.Data);
        const std::size_t stageLimit = std::min(limit, budget);
        if (!ApplyFilter(name, chain.Parms[i], input, chain.Names.size() == 1 ? expectedSize : 0, stageLimit, out))
            continue;
        if (reading == ChainReading::Content && IsFlate(name) && out.empty() && !input.empty() &&
            !FlateDataReachesEnd(input))
            throw EPDFDamagedData("Content stream data cannot be inflated");
        budget -= out.size();
        data = std::move(out);
        decoded = true;
    }
    if (!decoded) return stream.Data;
    return data;
}

std::string DecodedData(const TPDFStream& stream, std::size_t expectedSize, std::size_t limit, ChainReading reading) {
    if (!stream.StreamDict) return stream.Data;
    const FilterChain chain = FilterChainOf(*stream.StreamDict);
    if (chain.Names.empty()) return stream.Data;
    return DecodeChain(stream, chain, expectedSize, limit, reading);
}

}  // namespace

std::string GetDecodedData(const TPDFStream& stream, std::size_t expectedSize, std::size_t limit) {
    return DecodedData(stream, expectedSize, limit, ChainReading::AnyStream);
}

std::string GetDecodedContent(const TPDFStream& stream) {
    return DecodedData(stream, 0, kMaxDecodedSize, ChainReading::Content);
}

}  // namespace parch
