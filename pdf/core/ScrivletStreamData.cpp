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

std::string GetDecodedData(const TPDFStream& stream, std::size_t expectedSize, std::size_t limit) {
    const TPDFDictionary* dictionary = stream.StreamDict;
    if (!dictionary) return stream.Data;

    std::vector<std::string> filters;
    const TPDFObject* filter = dictionary->GetValue("Filter", true);
    if (const TPDFName* name = AsName(filter)) {
        filters.push_back(name->NameBytes);
    } else if (filter && filter->Kind == kPDFKindArray) {
        const auto* list = static_cast<const TPDFArray*>(filter);
        // An element that names no filter keeps its place, so that each parameter dictionary
        // still meets the filter at its own index.
        for (int i = 0; i < list->GetCount(); ++i) {
            const TPDFName* item = AsName(list->GetItem(i));
            filters.push_back(item ? item->NameBytes : std::string());
        }
    }
    if (filters.empty()) return stream.Data;

    std::vector<const TPDFDictionary*> parms(filters.size(), nullptr);
    const TPDFObject* decodeParms = dictionary->IndexOfKey("DecodeParms") >= 0
                                        ? dictionary->GetValue("DecodeParms", true)
                                        : dictionary->GetValue("DP", true);
    if (const TPDFDictionary* single = ResolvedDictionary(decodeParms)) {
        parms[0] = single;
    } else if (decodeParms && decodeParms->Kind == kPDFKindArray) {
        const auto* list = static_cast<const TPDFArray*>(decodeParms);
        for (int i = 0; i < list->GetCount() && static_cast<std::size_t>(i) < parms.size(); ++i)
            parms[i] = ResolvedDictionary(list->GetItem(i));
    }

    // The expected size is that of the first filter's output only when no other follows. The
    // first filter that decodes reads the stream's own bytes: they are not copied on the way.
    // The stages share a budget of twice the limit: a long chain of filters that each keep the
    // data near the limit would otherwise cost the limit over again for every name in the list.
    std::size_t budget = limit > SIZE_MAX / 2 ? SIZE_MAX : 2 * limit;
    std::string data;
    bool decoded = false;
    for (std::size_t i = 0; i < filters.size(); ++i) {
        std::string out;
        const std::string_view input = decoded ? std::string_view(data) : std::string_view(stream.Data);
        const std::size_t stageLimit = std::min(limit, budget);
        if (!ApplyFilter(filters[i], parms[i], input, filters.size() == 1 ? expectedSize : 0, stageLimit, out))
            continue;
        budget -= out.size();
        data = std::move(out);
        decoded = true;
    }
    if (!decoded) return stream.Data;
    return data;
}

}  // namespace parch
