#include "pdf/core/ScrivletIndObj.h"

#include <algorithm>

#include "pdf/core/ScrivletParser.h"

namespace parch {

namespace {

bool IsBlankByte(char c) {
    return c == 0 || c == 9 || c == 12 || c == ' ';
}

}  // namespace

std::size_t StreamDataStart(std::string_view text, std::size_t dictionaryEnd) {
    const std::size_t keyword = text.find("stream", std::min(dictionaryEnd, text.size()));
    if (keyword == std::string_view::npos) return std::string_view::npos;
    std::size_t p = keyword + 6;
    while (p < text.size() && IsBlankByte(text[p])) ++p;
    if (p >= text.size() || (text[p] != '\r' && text[p] != '\n')) return std::string_view::npos;
    return p + ((text[p] == '\r' && p + 1 < text.size() && text[p + 1] == '\n') ? 2 : 1);
}

std::size_t StreamDataCount(std::string_view around, std::int64_t length) {
    // Position 1 is where /Length ends the data; position 0 is the last byte it counts.
    std::size_t q = 1;
    if (q < around.size() && IsBlankByte(around[q])) ++q;
    if (q < around.size() && around[q] == 'n') --q;
    if (q < around.size() && around[q] == '\r') ++q;
    if (q < around.size() && around[q] == '\n') ++q;
    const std::size_t found = around.find("endstream", q);
    if (found == std::string_view::npos) return std::string_view::npos;
    return static_cast<std::size_t>(length) + (found - q);
}

namespace {

// Without a usable /Length the data run to the first "endstream", without the line end in front
// of it, as other readers take them.
bool StreamDataToEndstream(std::string_view text, std::size_t start, std::size_t& count) {
    const std::size_t marker = text.find("endstream", start);
    if (marker == std::string_view::npos) return false;
    std::size_t dataEnd = marker;
    if (dataEnd > start && text[dataEnd - 1] == '\n') --dataEnd;
    if (dataEnd > start && text[dataEnd - 1] == '\r') --dataEnd;
    count = dataEnd - start;
    return true;
}

}  // namespace

bool FindStreamData(std::string_view text, std::size_t dictionaryEnd, std::int64_t length, std::size_t& start,
                    std::size_t& count) {
    if (dictionaryEnd > text.size() || text.size() - dictionaryEnd < 13) return false;
    start = StreamDataStart(text, dictionaryEnd);
    if (start == std::string_view::npos) return false;
    if (length < 0) {
        // With nothing announced, only "stream" right after the dictionary makes one: an
        // object's text may run on over older objects of the file.
        const std::size_t keyword = text.find("stream", dictionaryEnd);
        const std::string_view between = text.substr(dictionaryEnd, keyword - dictionaryEnd);
        if (between.find_first_not_of(" \t\r\n\f") != std::string_view::npos) return false;
        return StreamDataToEndstream(text, start, count);
    }

    const auto size = static_cast<std::int64_t>(text.size());
    std::int64_t end = static_cast<std::int64_t>(start) + length;
    if (end > size) {
        // The announced length runs past the object: the data end before the last
        // "endstream", without the line end in front of it.
        std::int64_t marker = size - 21;
        for (std::int64_t q = size - 1; q >= 0 && q >= size - 20; --q)
            if (text.substr(static_cast<std::size_t>(q), 9) == "endstream") {
                marker = q;
                break;
            }
        if (marker < static_cast<std::int64_t>(start)) return false;
        std::int64_t dataEnd = marker;
        if (dataEnd > static_cast<std::int64_t>(start) && text[static_cast<std::size_t>(dataEnd - 1)] == '\n')
            --dataEnd;
        if (dataEnd > static_cast<std::int64_t>(start) && text[static_cast<std::size_t>(dataEnd - 1)] == '\r')
            --dataEnd;
        count = static_cast<std::size_t>(dataEnd - static_cast<std::int64_t>(start));
        return true;
    }

    // The data start after a line end, so the byte before their announced end is in the text.
    count = StreamDataCount(text.substr(static_cast<std::size_t>(end - 1)), length);
    if (count == std::string_view::npos) return false;
    if (start + count > text.size()) count = text.size() - start;
    return true;
}

TPDFObject* TPDFIndObj::GetObject() {
    if (!Loaded && (!Loader || !Loader->LoadObject(*this))) return nullptr;
    if (!Decrypted && Loader) Loader->DecryptObject(*this);
    return Obj;
}

}  // namespace parch
