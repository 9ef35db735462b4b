#pragma once
// The data of a stream object with its filter chain (/Filter and /DecodeParms) undone through
// the decoders of ScrivletFilters. The object model itself knows no filter.

#include <cstddef>
#include <string>

#include "pdf/core/ScrivletFilters.h"

namespace parch {

class TPDFStream;

// The stream's raw data decoded by each filter of its chain in turn; filters without a decoder
// here (image codecs, crypt filters) pass the data on unchanged. EPDFDamagedData when a
// decoder's output breaks its size limit: `limit` for each filter, lower where the caller knows
// what the data can sensibly hold. `expectedSize`, when the caller knows what a single filter
// will give, sizes its output once.
std::string GetDecodedData(const TPDFStream& stream, std::size_t expectedSize = 0, std::size_t limit = kMaxDecodedSize);

// The decoded data of a content stream (a page's, a form's, a glyph procedure's), which hold
// operators as text: as GetDecodedData, and EPDFDamagedData where the content cannot be read,
// so that it is neither taken for empty nor drawn from bytes that are no operators: Flate data
// that inflate to nothing without being a whole stream (not zlib data at all, or damaged from
// the start), or an image codec in the chain (DCT, JPX, JBIG2, CCITT fax), whose data
// GetDecodedData passes on as they are. Data cut or damaged later give what was decoded.
std::string GetDecodedContent(const TPDFStream& stream);

}  // namespace parch
