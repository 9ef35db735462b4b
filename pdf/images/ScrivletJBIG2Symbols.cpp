/*
 * Decodes symbol dictionary and text region segments, and the placement of symbol instances that
 * both share. A dictionary first gathers the symbols its referred-to dictionaries export. It then
 * decodes new symbols height class by height class: by generic decoding, by refinement or
 * aggregation through a text region decode, or by cutting them from a collective bitmap. Finally
 * it marks which symbols it exports. A text region collects those exports, picks its Huffman
 * tables or resets its arithmetic contexts, and TextRegionDecode places each instance by strip and
 * S position. Both switch on one flag between the Huffman and arithmetic decoders, and damage met
 * after the arithmetic data ran out keeps what was already decoded.
 */
#include "pdf/images/ScrivletJBIG2Symbols.h"

#include <algorithm>
#include <initializer_list>

namespace parch {

// The smallest length whose power of two reaches count: 5 gives 3, 8 gives 3 and 9 gives 4. Counts
// 0 and 1 give 0, so a single symbol needs no ID bits.
std::int32_t Jbig2CodeLengthFor(std::int64_t count) {
    std::int32_t length = 0;
    while ((std::int64_t{1} << length) < count) ++length;
    return length;
}

namespace {

constexpr std::int32_t kJbig2SymbolDictionaryType = 0;

// One value from a Huffman table or an arithmetic integer context set; false for out of band.
bool Jbig2DecodeValue(bool huffman, THuffmanDecoder& huffmanDecoder, const THuffmanTableArray* table,
                      TArithmeticDecoder& arithmeticDecoder, TArithmeticDecoderStats& stats, std::int64_t& value) {
    // Only the Huffman path reads the table, which must then be non-null; the arithmetic path
    // ignores it.
    if (huffman) return huffmanDecoder.Decode(*table, value);
    std::int32_t decoded = 0;
    const bool valid = arithmeticDecoder.DecodeInt(stats, decoded);
    value = decoded;
    return valid;
}

std::int64_t Jbig2RequireValue(bool valid, std::int64_t value) {
    if (!valid) throw EJBIG2Damage("out-of-band value where a number belongs");
    return value;
}

// The exported symbols of the symbol dictionaries a segment refers to, in header order. Other
// referred-to segments (code tables, regions) add no symbols and are passed over.
void Jbig2CollectSymbols(const TJBIG2StreamDecoder& decoder, const TSegmentHeader& header, TJBIG2BitmapArray& symbols,
                         const TSymbolDictionarySegment** lastDictionary) {
    for (std::int32_t number : header.ReferredToSegments) {
        // Referred-to numbers are looked up among the segments read so far; a number that is not
        // found stops the decode.
        TSegment* segment = decoder.FindSegment(static_cast<std::uint32_t>(number));
        if (segment == nullptr) throw EJBIG2Damage("referred-to segment missing");
        const std::int32_t type = segment->SegmentHeader().SegmentType;
        if (type == kJbig2SymbolDictionaryType) {
            const auto* dictionary = static_cast<const TSymbolDictionarySegment*>(segment);
            const TJBIG2BitmapArray& exported = dictionary->ExportedSymbols();
            symbols.insert(symbols.end(), exported.begin(), exported.end());
            // Ends as the last dictionary in header order, the one whose retained contexts a
            // dictionary may reuse.
            if (lastDictionary != nullptr) *lastDictionary = dictionary;
        }
    }
}

// Positions far outside any bitmap only come from damaged data; bounding them keeps the sums
// in range.
std::int64_t Jbig2Bounded(std::int64_t position) {
    constexpr std::int64_t kFar = std::int64_t{1} << 40;
    // A position past 2^40 either way throws, so later sums with 32-bit sizes and offsets stay far
    // inside 64 bits.
    if (position > kFar || position < -kFar) throw EJBIG2Damage("position out of range");
    return position;
}

const THuffmanTableArray& Jbig2Keep(THuffmanTableArray& slot, int standardTable) {
    // The table is built into a slot the caller owns, so the returned reference and any pointer
    // taken from it live as long as that slot.
    slot = THuffmanDecoder::StandardTable(standardTable);
    return slot;
}

// The tables of the code-table segments a segment refers to, in header order: each selection
// of a user table takes the next.
class Jbig2UserTables {
public:
    Jbig2UserTables(const TJBIG2StreamDecoder& decoder, const TSegmentHeader& header) {
        for (std::int32_t number : header.ReferredToSegments) {
            // dynamic_cast passes over referred-to segments that are not code tables, so
            // dictionaries among the references use up no user table.
            const auto* table = dynamic_cast<const TCodeTableSegment*>(decoder.FindSegment(static_cast<std::uint32_t>(number)));
            if (table != nullptr) tables_.push_back(&table->Table());
        }
    }
    const THuffmanTableArray& Next() {
        // More user-table selections than referred-to code tables is damage.
        if (next_ == tables_.size()) throw EJBIG2Damage("user Huffman table missing");
        return *tables_[next_++];
    }

private:
    std::vector<const THuffmanTableArray*> tables_;
    std::size_t next_ = 0;
};

// Standard table number standard[selection], or the next user table when the selection is the
// value that names one (any value past the standard ones when `userSelection` is negative);
// any other selection is damage.
const THuffmanTableArray& Jbig2SelectTable(THuffmanTableArray& slot, std::int32_t selection,
                                           std::initializer_list<int> standard, std::int32_t userSelection,
                                           Jbig2UserTables& user) {
    // Selection 1 with the list {4, 5} gives B.5. With userSelection -1, any selection past the
    // list takes the next user table. With userSelection 3 and the list {8, 9, 10}, only 3 does;
    // with the list {6, 7}, selection 2 throws.
    if (selection >= 0 && selection < static_cast<std::int32_t>(standard.size()))
        return Jbig2Keep(slot, *(standard.begin() + selection));
    if (userSelection >= 0 && selection != userSelection) throw EJBIG2Damage("selection of no Huffman table");
    // The user table is copied into the slot, so callers always hold a table that lives in their
    // own slot.
    slot = user.Next();
    return slot;
}

}  // namespace

// ---- flags

void TSymbolDictionaryFlags::SetFlags(std::int32_t flagsValue) {
    // Bit positions within the 16-bit dictionary flags. Two-bit fields such as SD_HUFF_DH hold
    // table selections; the one-bit fields hold switches.
    static constexpr Field kFields[] = {
        {"SD_HUFF", 0, 1},         {"SD_REF_AGG", 1, 1},       {"SD_HUFF_DH", 2, 2},     {"SD_HUFF_DW", 4, 2},
        {"SD_HUFF_BM_SIZE", 6, 1}, {"SD_HUFF_AGG_INST", 7, 1}, {"BITMAP_CC_USED", 8, 1}, {"BITMAP_CC_RETAINED", 9, 1},
        {"SD_TEMPLATE", 10, 2},    {"SD_R_TEMPLATE", 12, 1},
    };
    SplitFields(flagsValue, kFields, std::size(kFields));
}

void TTextRegionFlags::SetFlags(std::int32_t flagsValue) {
    // SB_DS_OFFSET is stored here as five unsigned bits; ReadSegment turns it into a signed
    // offset.
    static constexpr Field kFields[] = {
        {"SB_HUFF", 0, 1},      {"SB_REFINE", 1, 1},     {"LOG_SB_STRIPES", 2, 2},
        {"REF_CORNER", 4, 2},   {"TRANSPOSED", 6, 1},    {"SB_COMB_OP", 7, 2},
        {"SB_DEF_PIXEL", 9, 1}, {"SB_DS_OFFSET", 10, 5}, {"SB_R_TEMPLATE", 15, 1},
    };
    SplitFields(flagsValue, kFields, std::size(kFields));
}

void TTextRegionHuffmanFlags::SetFlags(std::int32_t flagsValue) {
    // Read only for Huffman text regions: each two-bit field selects a table, and SB_HUFF_RSIZE
    // selects with one bit.
    static constexpr Field kFields[] = {
        {"SB_HUFF_FS", 0, 2},  {"SB_HUFF_DS", 2, 2},   {"SB_HUFF_DT", 4, 2},   {"SB_HUFF_RDW", 6, 2},
        {"SB_HUFF_RDH", 8, 2}, {"SB_HUFF_RDX", 10, 2}, {"SB_HUFF_RDY", 12, 2}, {"SB_HUFF_RSIZE", 14, 1},
    };
    SplitFields(flagsValue, kFields, std::size(kFields));
}

// ---- TJBIG2Bitmap: text region decoding

void TJBIG2Bitmap::TextRegionDecode(const TJBIG2TextRegionParams& params) {
    TArithmeticDecoder& arithmetic = *arithmeticDecoder_;
    THuffmanDecoder& huffman = *huffmanDecoder_;
    // Plain bit fields come from the reader the Huffman decoder shares, so Huffman codes and plain
    // bits stay in step.
    TStreamReader& reader = huffman.Reader();
    const bool useHuffman = params.Huffman;
    auto value = [&](const THuffmanTableArray* table, TArithmeticDecoderStats& stats, std::int64_t& result) {
        return Jbig2DecodeValue(useHuffman, huffman, table, arithmetic, stats, result);
    };
    auto required = [&](const THuffmanTableArray* table, TArithmeticDecoderStats& stats) {
        std::int64_t result = 0;
        const bool valid = value(table, stats, result);
        return Jbig2RequireValue(valid, result);
    };
    // The Huffman path never counts as exhausted; it stops at its limit by throwing.
    auto exhausted = [&] { return !useHuffman && arithmetic.IsExhausted(); };

    if (params.DefaultPixel != 0) Fill(1);  // a new bitmap is white already
    try {
        // A strip is 2^LogStripSize rows: LOG_SB_STRIPES 2 gives strips of 4.
        const std::int64_t strips = std::int64_t{1} << params.LogStripSize;
        // The first T value starts the strip position negative, so the first strip's own delta
        // places it. Deltas 3 then 5 with strips of 4 give -12 and then 8.
        std::int64_t stripT = -required(params.TableDeltaT, arithmetic.IadtStats()) * strips;
        std::int64_t firstS = 0;
        std::int64_t instances = 0;
        // Each pass is one strip. The instance count comes from the data, so running out of
        // arithmetic data also ends the loop.
        while (instances < params.Instances && !exhausted()) {
            stripT = Jbig2Bounded(stripT + required(params.TableDeltaT, arithmetic.IadtStats()) * strips);
            // First S carries over from strip to strip, and each strip's S restarts from it.
            firstS = Jbig2Bounded(firstS + required(params.TableFirstS, arithmetic.IafsStats()));
            std::int64_t curS = firstS;
            for (;;) {
                if (exhausted()) return;
                std::int64_t curT = 0;
                // With one-row strips, T within a strip is always 0 and no bits are read for it.
                if (strips != 1) {
                    // Huffman codes T within the strip as LogStripSize plain bits.
                    curT = useHuffman ? std::int64_t{reader.ReadBits(params.LogStripSize)}
                                      : required(nullptr, arithmetic.IaitStats());
                }
                const std::int64_t t = stripT + curT;
                std::int64_t id;
                if (!useHuffman) {
                    id = arithmetic.DecodeIAID(params.SymbolCodeLength, arithmetic.IaidStats());
                } else if (params.SymbolIdTable != nullptr) {
                    id = required(params.SymbolIdTable, arithmetic.IaidStats());
                } else {
                    // Without a symbol ID table, as for aggregates inside a dictionary, the ID is
                    // SymbolCodeLength plain bits.
                    id = reader.ReadBits(params.SymbolCodeLength);
                }
                const TJBIG2Bitmap* symbol = nullptr;
                // An ID beyond SymbolCount or beyond the symbols present draws nothing, yet it
                // still counts as an instance below.
                if (id >= 0 && id < params.SymbolCount && id < static_cast<std::int64_t>(params.Symbols->size())) {
                    symbol = (*params.Symbols)[static_cast<std::size_t>(id)];
                }
                if (symbol != nullptr) {
                    std::int32_t refine = 0;
                    // The refinement flag is read only in regions that allow refinement; in
                    // Huffman mode it is one plain bit.
                    if (params.Refine) {
                        refine = useHuffman ? reader.ReadBit()
                                            : static_cast<std::int32_t>(required(nullptr, arithmetic.IariStats()));
                    }
                    const TJBIG2Bitmap* instance = symbol;
                    if (refine != 0) {
                        const std::int64_t rdw = required(params.TableRdw, arithmetic.IardwStats());
                        const std::int64_t rdh = required(params.TableRdh, arithmetic.IardhStats());
                        const std::int64_t rdx = required(params.TableRdx, arithmetic.IardxStats());
                        const std::int64_t rdy = required(params.TableRdy, arithmetic.IardyStats());
                        std::size_t refinementEnd = 0;
                        // In Huffman mode the refinement itself is still arithmetic coded. Its
                        // byte size comes first, its data starts at the next byte boundary with a
                        // fresh arithmetic decoder, and afterwards the reader jumps to that data's
                        // end.
                        if (useHuffman) {
                            const std::int64_t size = required(params.TableRefinementSize, arithmetic.IariStats());
                            reader.ConsumeRemainingBits();
                            if (size < 0 || size > static_cast<std::int64_t>(reader.Remaining())) {
                                throw EJBIG2Damage("refinement data beyond the segment");
                            }
                            refinementEnd = reader.Position() + static_cast<std::size_t>(size);
                            arithmetic.InitDecode();
                        }
                        // The refined size is the symbol's size changed by the deltas: a symbol 10
                        // wide with rdw -3 becomes 7 wide.
                        const std::int64_t width = symbol->Width() + rdw;
                        const std::int64_t height = symbol->Height() + rdh;
                        if (width <= 0 || height <= 0) throw EJBIG2Damage("refined symbol of no size");
                        TJBIG2Bitmap* refined =
                            factory_.Create(width, height, mmrDecoder_, huffmanDecoder_, arithmeticDecoder_);
                        // The reference offset adds half the size change, rounded down by the
                        // shift: rdw -3 adds -2, and rdw 5 adds 2.
                        const std::int64_t dx = rdx + (rdw >> 1);
                        const std::int64_t dy = rdy + (rdh >> 1);
                        if (dx < INT32_MIN || dx > INT32_MAX || dy < INT32_MIN || dy > INT32_MAX) {
                            throw EJBIG2Damage("refinement offset out of range");
                        }
                        refined->RefinementDecode(params.RefinementTemplate, false, params.RefinementAt,
                                                  static_cast<std::int32_t>(dy), static_cast<std::int32_t>(dx),
                                                  *symbol);
                        if (useHuffman) reader.SetPosition(refinementEnd);
                        instance = refined;
                    }
                    // w and h are the extents less one, the distance from the first to the last
                    // column or row.
                    const std::int64_t w = instance->Width() - 1;
                    const std::int64_t h = instance->Height() - 1;
                    const std::int32_t corner = params.ReferenceCorner;
                    std::int64_t column;
                    std::int64_t row;
                    if (!params.Transposed) {
                        column = curS;
                        // Corners 0 and 2 put T on the instance's bottom row, so its top lies h
                        // rows above. Corners 1 and 3 put T on the top row.
                        row = (corner == 0 || corner == 2) ? t - h : t;
                        // S moves to the instance's last column. For a 10-wide symbol at S 5 with
                        // deltaS 2 and SOffset 0, the next instance starts at 16.
                        curS += w;
                    } else {
                        row = curS;
                        // Transposed, S runs down the rows and T picks the column: corners 0 and 1
                        // put T on the left column, corners 2 and 3 on the right.
                        column = (corner == 0 || corner == 1) ? t : t - w;
                        curS += h;
                    }
                    if (params.DrawTarget != nullptr) {
                        // Draws straight onto the page, clipped to the region's rectangle there,
                        // so no region-sized bitmap is needed.
                        params.DrawTarget->CombineClipped(*instance, params.TargetX + column, params.TargetY + row,
                                                          params.CombinationOperator, params.TargetX, params.TargetY,
                                                          params.TargetX + params.TargetWidth,
                                                          params.TargetY + params.TargetHeight);
                    } else {
                        Combine(*instance, column, row, params.CombinationOperator);
                    }
                }
                // Counted whether or not a symbol was drawn.
                ++instances;
                std::int64_t deltaS = 0;
                // Out of band for the S delta ends the strip.
                if (!value(params.TableDeltaS, arithmetic.IadsStats(), deltaS)) break;
                curS = Jbig2Bounded(curS + params.SOffset + deltaS);
            }
        }
    } catch (const EJBIG2Damage&) {
        // Damage met after the data ran out is the 1-bits' doing: what was decoded stands.
        if (useHuffman || !arithmetic.HasOverrun()) throw;
    }
}

}  // namespace parch

namespace parch {

// ---- TSymbolDictionarySegment

void TSymbolDictionarySegment::ReadInputSymbols(TJBIG2BitmapArray& symbols,
                                                const TSymbolDictionarySegment*& lastDictionary) const {
    Jbig2CollectSymbols(decoder_, *header_, symbols, &lastDictionary);
}

bool TSymbolDictionarySegment::DecodeValue(const THuffmanTableArray& table, TArithmeticDecoderStats& stats,
                                           std::int64_t& value) {
    return Jbig2DecodeValue(huffman_, *huffmanDecoder_, &table, *arithmeticDecoder_, stats, value);
}

// A dictionary takes the next user table for every selection past the standard tables, the
// reserved value of the height and width selections among them.
void TSymbolDictionarySegment::SelectHuffmanTables() {
    Jbig2UserTables user(decoder_, *header_);
    Jbig2SelectTable(tableDeltaHeight_, flags_.GetFlagValue("SD_HUFF_DH"), {4, 5}, -1, user);
    Jbig2SelectTable(tableDeltaWidth_, flags_.GetFlagValue("SD_HUFF_DW"), {2, 3}, -1, user);
    Jbig2SelectTable(tableBitmapSize_, flags_.GetFlagValue("SD_HUFF_BM_SIZE"), {1}, 1, user);
    Jbig2SelectTable(tableAggregateInstances_, flags_.GetFlagValue("SD_HUFF_AGG_INST"), {1}, 1, user);
}

TJBIG2Bitmap* TSymbolDictionarySegment::DecodeRefinedOrAggregate(const TJBIG2BitmapArray& symbols, std::int64_t width,
                                                                 std::int64_t height) {
    TArithmeticDecoder& arithmetic = *arithmeticDecoder_;
    TStreamReader& reader = decoder_.Reader();
    // One instance is a refinement; any other count, none or below, a text region of that many.
    std::int64_t instances = 0;
    if (!DecodeValue(tableAggregateInstances_, arithmetic.IaaiStats(), instances)) {
        throw EJBIG2Damage("aggregate instance count");
    }
    const std::int32_t refinementTemplate = flags_.GetFlagValue("SD_R_TEMPLATE");
    // The new symbol has the class height and the width accumulated so far; both paths decode into
    // it.
    TJBIG2Bitmap* bitmap =
        decoder_.BitmapFactory().Create(width, height, mmrDecoder_, huffmanDecoder_, arithmeticDecoder_);
    if (instances == 1) {
        // The ID may name any symbol listed so far: input symbols first, then this dictionary's
        // new ones.
        const std::int64_t id = huffman_
                                    ? std::int64_t{reader.ReadBits(symbolCodeLength_)}
                                    : std::int64_t{arithmetic.DecodeIAID(symbolCodeLength_, arithmetic.IaidStats())};
        std::int64_t rdx = 0;
        std::int64_t rdy = 0;
        // In Huffman mode both offsets come from table B.15.
        const bool validX = DecodeValue(tableB15_, arithmetic.IardxStats(), rdx);
        const bool validY = DecodeValue(tableB15_, arithmetic.IardyStats(), rdy);
        Jbig2RequireValue(validX && validY, 0);
        std::size_t refinementEnd = 0;
        if (huffman_) {
            std::int64_t size = 0;
            // In Huffman mode the refinement's byte size comes from B.1, and its arithmetic-coded
            // data starts at the next byte boundary.
            Jbig2RequireValue(huffmanDecoder_->Decode(tableB1_, size), size);
            reader.ConsumeRemainingBits();
            if (size < 0 || size > static_cast<std::int64_t>(reader.Remaining())) {
                throw EJBIG2Damage("refinement data beyond the segment");
            }
            refinementEnd = reader.Position() + static_cast<std::size_t>(size);
            arithmetic.InitDecode();
        }
        // The ID must name a symbol already in the list.
        if (id >= static_cast<std::int64_t>(symbols.size()) || symbols[static_cast<std::size_t>(id)] == nullptr) {
            throw EJBIG2Damage("refinement of a symbol not yet decoded");
        }
        if (rdx < INT32_MIN || rdx > INT32_MAX || rdy < INT32_MIN || rdy > INT32_MAX) {
            throw EJBIG2Damage("refinement offset out of range");
        }
        bitmap->RefinementDecode(refinementTemplate, false, refinementAt_, static_cast<std::int32_t>(rdy),
                                 static_cast<std::int32_t>(rdx), *symbols[static_cast<std::size_t>(id)]);
        // The reader resumes after the refinement's declared bytes, however many the arithmetic
        // decoder consumed.
        if (huffman_) reader.SetPosition(refinementEnd);
        return bitmap;
    }
    // Any other count makes the symbol a text region drawn from the symbols so far, with fixed
    // parameters. These are one-row strips, reference corner 1, combination operator 0, plain-bit
    // symbol IDs, and the standard tables kept in ReadSegment.
    TJBIG2TextRegionParams params;
    params.Huffman = huffman_;
    params.Refine = true;
    params.RefinementTemplate = refinementTemplate;
    params.RefinementAt = refinementAt_;
    params.TableFirstS = &tableB6_;
    params.TableDeltaS = &tableB8_;
    params.TableDeltaT = &tableB11_;
    params.TableRdw = params.TableRdh = params.TableRdx = params.TableRdy = &tableB15_;
    params.TableRefinementSize = &tableB1_;
    params.SOffset = 0;
    params.ReferenceCorner = 1;
    params.Transposed = false;
    params.CombinationOperator = 0;
    params.DefaultPixel = 0;
    params.Symbols = &symbols;
    params.SymbolCount = static_cast<std::int64_t>(symbols.size());
    params.SymbolCodeLength = symbolCodeLength_;
    params.SymbolIdTable = nullptr;
    params.LogStripSize = 0;
    // A count of zero or below still reads the first T value in TextRegionDecode, but places no
    // instance.
    params.Instances = instances;
    bitmap->TextRegionDecode(params);
    return bitmap;
}

void TSymbolDictionarySegment::DecodeCollectiveBitmap(TJBIG2BitmapArray& symbols, const HeightClass& heightClass) {
    TStreamReader& reader = decoder_.Reader();
    std::int64_t bitmapSize = 0;
    // The size follows the class's last width and is followed by a move to a byte boundary.
    Jbig2RequireValue(huffmanDecoder_->Decode(tableBitmapSize_, bitmapSize), bitmapSize);
    reader.ConsumeRemainingBits();
    TJBIG2Bitmap* collective = decoder_.BitmapFactory().Create(heightClass.TotalWidth, heightClass.Height, mmrDecoder_,
                                                               huffmanDecoder_, arithmeticDecoder_);
    if (bitmapSize == 0) {
        // Uncompressed: rows of whole bytes, pixels from the most significant bit down.
        const std::int64_t rowBytes = (heightClass.TotalWidth + 7) / 8;
        // Checked up front, so a short segment fails before any row is written.
        if (rowBytes * heightClass.Height > static_cast<std::int64_t>(reader.Remaining())) {
            throw EJBIG2Damage("collective bitmap beyond the segment");
        }
        // The bitmap's own row layout: the bytes are taken as they are, the pixels past the
        // width cleared.
        const auto padding =
            static_cast<std::uint8_t>(collective->Width() % 8 == 0 ? 0xFF : 0xFF00 >> (collective->Width() % 8));
        for (std::int32_t y = 0; y < collective->Height(); ++y) {
            std::uint8_t* row = collective->Row(y);
            for (std::int64_t byteIndex = 0; byteIndex < rowBytes; ++byteIndex) row[byteIndex] = reader.ReadByte();
            // Width 13 leaves 5 pixels in the last byte: 0xFF00 >> 5 cut to a byte is 0xF8, which
            // clears the 3 padding bits.
            if (rowBytes > 0) row[rowBytes - 1] &= padding;
        }
    } else {
        if (bitmapSize < 0 || bitmapSize > static_cast<std::int64_t>(reader.Remaining())) {
            throw EJBIG2Damage("collective bitmap beyond the segment");
        }
        const std::size_t end = reader.Position() + static_cast<std::size_t>(bitmapSize);
        const std::size_t limit = reader.Limit();
        // The limit is narrowed to the declared bytes so GenericDecode cannot read past them. It
        // is then restored, and the reader jumps to the end of those bytes whatever was consumed.
        reader.SetLimit(end);
        collective->GenericDecode(true, 0, bitmapSize, TJBIG2AtPixels{}, nullptr, false, false);
        reader.SetLimit(limit);
        reader.SetPosition(end);
    }
    std::int64_t x = 0;
    for (std::size_t k = 0; k < heightClass.Widths.size(); ++k) {
        // Symbols are cut left to right at the running width, over the placeholders from
        // FirstSymbol on: widths 3 and 5 give columns 0 to 2 and 3 to 7.
        symbols[heightClass.FirstSymbol + k] = collective->Extract(
            static_cast<std::int32_t>(x), 0, static_cast<std::int32_t>(heightClass.Widths[k]), collective->Height());
        x += heightClass.Widths[k];
    }
}

void TSymbolDictionarySegment::ExportSymbols(const TJBIG2BitmapArray& symbols, std::int64_t total) {
    TArithmeticDecoder& arithmetic = *arithmeticDecoder_;
    std::int64_t index = 0;
    bool exporting = false;
    try {
        // Runs alternate, and the first run counts symbols that are not exported. Input and new
        // symbols share one index: with 5 symbols, runs 2 and 3 skip symbols 0 and 1 and export 2
        // to 4.
        while (index < total) {
            // Arithmetic data running out ends the export with what was marked so far.
            if (!huffman_ && arithmetic.IsExhausted()) break;
            std::int64_t run = 0;
            if (!DecodeValue(tableB1_, arithmetic.IaexStats(), run) || run < 0) {
                throw EJBIG2Damage("export run");
            }
            // A run past the symbols ends at their end.
            run = std::min(run, total - index);
            if (exporting) {
                for (std::int64_t k = index; k < index + run; ++k) {
                    // Exported symbols never exceed the announced export count.
                    if (static_cast<std::int64_t>(exportedSymbols_.size()) >= numberOfExportedSymbols_) break;
                    // Null entries and indexes past the symbols actually decoded are passed over.
                    if (k < static_cast<std::int64_t>(symbols.size()) &&
                        symbols[static_cast<std::size_t>(k)] != nullptr) {
                        exportedSymbols_.push_back(symbols[static_cast<std::size_t>(k)]);
                    }
                }
            }
            index += run;
            exporting = !exporting;
        }
    } catch (const EJBIG2Damage&) {
        // Damage met after the data ran out is the 1-bits' doing: what was decoded stands.
        if (huffman_ || !arithmetic.HasOverrun()) throw;
    }
}

void TSymbolDictionarySegment::ReadSegment() {
    TStreamReader& reader = decoder_.Reader();
    // The flags decide which of the following header fields are present.
    flags_.SetFlags(reader.ReadUInt16());
    huffman_ = flags_.GetFlagValue("SD_HUFF") != 0;
    refinementAndAggregate_ = flags_.GetFlagValue("SD_REF_AGG") != 0;
    const std::int32_t genericTemplate = flags_.GetFlagValue("SD_TEMPLATE");
    const std::int32_t refinementTemplate = flags_.GetFlagValue("SD_R_TEMPLATE");
    if (!huffman_) {
        // Generic template 0 has four AT pixels and the other templates one; a Huffman dictionary
        // stores none.
        const int pairs = genericTemplate == 0 ? 4 : 1;
        for (int i = 0; i < pairs; ++i) {
            genericAt_.X[i] = ReadSignedByte();
            genericAt_.Y[i] = ReadSignedByte();
        }
    }
    // Refinement AT pixels are present only for refinement template 0.
    if (refinementAndAggregate_ && refinementTemplate == 0) {
        refinementAt_.X[0] = ReadSignedByte();
        refinementAt_.Y[0] = ReadSignedByte();
        refinementAt_.X[1] = ReadSignedByte();
        refinementAt_.Y[1] = ReadSignedByte();
    }
    numberOfExportedSymbols_ = reader.ReadUInt32();
    numberOfNewSymbols_ = reader.ReadUInt32();

    TJBIG2BitmapArray symbols;
    const TSymbolDictionarySegment* lastDictionary = nullptr;
    // Input symbols come first, so the IDs of new symbols start at inputCount.
    ReadInputSymbols(symbols, lastDictionary);
    const std::int64_t inputCount = static_cast<std::int64_t>(symbols.size());
    // A Huffman-coded symbol takes a bit of data at least. The arithmetic coder codes one in
    // far less, so an arithmetic dictionary is bounded otherwise: by the symbol code length its
    // contexts may have, by the pixels and bookkeeping every decoded bitmap is counted against,
    // and by the decoding loop stopping once the data has run out.
    if (huffman_ && numberOfNewSymbols_ > static_cast<std::int64_t>(reader.Remaining()) * 8) {
        throw EJBIG2Damage("more new symbols than the data can hold");
    }
    // IDs cover input and new symbols together: 3 input and 5 new symbols give 8 IDs, coded in 3
    // bits.
    symbolCodeLength_ = Jbig2CodeLengthFor(inputCount + numberOfNewSymbols_);

    // These standard tables serve the export runs and the refinement and aggregate decodes,
    // whatever the tables the flags select.
    Jbig2Keep(tableB1_, 1);
    Jbig2Keep(tableB6_, 6);
    Jbig2Keep(tableB8_, 8);
    Jbig2Keep(tableB11_, 11);
    Jbig2Keep(tableB15_, 15);
    TArithmeticDecoder& arithmetic = *arithmeticDecoder_;
    // Contexts are taken over from the last referred-to dictionary only when the flag asks for it
    // and such a dictionary exists; otherwise they start fresh.
    const bool contextsUsed = flags_.GetFlagValue("BITMAP_CC_USED") != 0 && lastDictionary != nullptr;
    if (huffman_) {
        SelectHuffmanTables();
    } else {
        arithmetic.ResetGenericStats(genericTemplate, contextsUsed ? lastDictionary->RetainedGenericStats() : nullptr);
        arithmetic.ResetIntStats(symbolCodeLength_);
        arithmetic.InitDecode();
    }
    // Refinement contexts are reset in Huffman mode too, because refinements are arithmetic coded
    // there as well.
    if (refinementAndAggregate_) {
        arithmetic.ResetRefinementStats(refinementTemplate,
                                        contextsUsed ? lastDictionary->RetainedRefinementStats() : nullptr);
    }

    // Only Huffman dictionaries without refinement or aggregation code each class as one
    // collective bitmap.
    const bool collective = huffman_ && !refinementAndAggregate_;
    auto exhausted = [&] { return !huffman_ && arithmetic.IsExhausted(); };
    std::int64_t decoded = 0;
    std::int64_t classHeight = 0;
    bool stopped = false;
    try {
        while (decoded < numberOfNewSymbols_ && !stopped && !exhausted()) {
            std::int64_t deltaHeight = 0;
            const bool validHeight = DecodeValue(tableDeltaHeight_, arithmetic.IadhStats(), deltaHeight);
            // Class heights accumulate from one class to the next.
            classHeight += Jbig2RequireValue(validHeight, deltaHeight);
            // Classes and symbols may be empty (no rows or no columns); only negative sizes are damage.
            if (classHeight < 0 || classHeight > kMaxJBIG2Pixels) throw EJBIG2Damage("height class below zero");
            HeightClass heightClass;
            heightClass.Height = classHeight;
            heightClass.FirstSymbol = symbols.size();
            // Widths accumulate within a class and restart from 0 at each class.
            std::int64_t symbolWidth = 0;
            for (;;) {
                if (exhausted()) {
                    stopped = true;
                    break;
                }
                std::int64_t deltaWidth = 0;
                // Out of band ends the class.
                if (!DecodeValue(tableDeltaWidth_, arithmetic.IadwStats(), deltaWidth)) break;
                // A width read after all announced symbols are decoded is damage, so no class can
                // push the count past the announcement.
                if (decoded >= numberOfNewSymbols_) throw EJBIG2Damage("more symbols in a class than announced");
                symbolWidth += deltaWidth;
                if (symbolWidth < 0 || symbolWidth > kMaxJBIG2Pixels) throw EJBIG2Damage("symbol width below zero");
                if (collective) {
                    heightClass.Widths.push_back(symbolWidth);
                    heightClass.TotalWidth += symbolWidth;
                    if (heightClass.TotalWidth > kMaxJBIG2Pixels) throw EJBIG2Damage("collective bitmap too wide");
                    // Collective symbols stay null placeholders until DecodeCollectiveBitmap cuts
                    // them.
                    symbols.push_back(nullptr);
                } else if (refinementAndAggregate_) {
                    // The symbols so far are passed, so a refinement or aggregate may use any
                    // earlier symbol of this dictionary.
                    symbols.push_back(DecodeRefinedOrAggregate(symbols, symbolWidth, classHeight));
                } else {
                    TJBIG2Bitmap* symbol = decoder_.BitmapFactory().Create(symbolWidth, classHeight, mmrDecoder_,
                                                                           huffmanDecoder_, arithmeticDecoder_);
                    symbol->GenericDecode(false, genericTemplate, 0, genericAt_, nullptr, false, false);
                    symbols.push_back(symbol);
                }
                ++decoded;
            }
            // Every class ends with its collective bitmap, also a class without symbols.
            if (collective) DecodeCollectiveBitmap(symbols, heightClass);
        }
    } catch (const EJBIG2Damage&) {
        // Damage met after the data ran out is the 1-bits' doing: what was decoded stands.
        if (huffman_ || !arithmetic.HasOverrun()) throw;
    }

    // The export runs cover the full announced total even when decoding stopped early; symbols
    // never decoded are passed over.
    ExportSymbols(symbols, inputCount + numberOfNewSymbols_);
    // Contexts are copied for later dictionaries only in arithmetic mode.
    if (!huffman_ && flags_.GetFlagValue("BITMAP_CC_RETAINED") != 0) {
        retainedGenericStats_ = arithmetic.GenericRegionStats().Copy();
        if (refinementAndAggregate_) retainedRefinementStats_ = arithmetic.RefinementRegionStats().Copy();
    }
    // Leaves the reader on a byte boundary.
    reader.ConsumeRemainingBits();
}

// ---- TTextRegionSegment

void TTextRegionSegment::ReadSymbolIdTable(std::int64_t symbolCount) {
    THuffmanDecoder& huffman = *huffmanDecoder_;
    // The run-code lengths start on a byte boundary.
    huffman.ConsumeRemainingBits();
    std::vector<THuffmanRow> runCodeRows;
    // There are 35 run codes, each given a 4-bit prefix length; a length of 0 leaves that code out
    // of the table.
    for (std::int32_t code = 0; code < 35; ++code) {
        runCodeRows.push_back({code, static_cast<std::int32_t>(huffman.ReadBits(4)), 0, 0});
    }
    const THuffmanTableArray runCodes = THuffmanDecoder::AssignPrefixCodes(runCodeRows);
    std::vector<std::int32_t> lengths;
    while (static_cast<std::int64_t>(lengths.size()) < symbolCount) {
        std::int64_t code = 0;
        if (!huffman.Decode(runCodes, code)) throw EJBIG2Damage("symbol ID run code");
        std::int64_t repeat = 1;
        std::int32_t length = 0;
        // Codes 0 to 31 give one symbol of that length.
        if (code < 32) {
            length = static_cast<std::int32_t>(code);
        } else if (code == 32) {
            if (lengths.empty()) throw EJBIG2Damage("symbol ID lengths repeat before the first");
            length = lengths.back();
            repeat = 3 + huffman.ReadBits(2);
        } else if (code == 33) {
            // Codes 33 and 34 give runs of length 0: 3 to 10 from 3 bits, or 11 to 138 from 7
            // bits. Code 33 followed by the bits 101 gives 8 zeros.
            repeat = 3 + huffman.ReadBits(3);
        } else {
            repeat = 11 + huffman.ReadBits(7);
        }
        // A run past the last symbol is cut off at that symbol.
        repeat = std::min<std::int64_t>(repeat, symbolCount - static_cast<std::int64_t>(lengths.size()));
        lengths.insert(lengths.end(), static_cast<std::size_t>(repeat), length);
    }
    std::vector<THuffmanRow> symbolRows;
    symbolRows.reserve(lengths.size());
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        // Row i holds symbol ID i; a symbol of length 0 gets no code, so no code can name it.
        symbolRows.push_back({static_cast<std::int32_t>(i), lengths[i], 0, 0});
    }
    symbolIdTable_ = THuffmanDecoder::AssignPrefixCodes(symbolRows);
    // The region data that follows starts on a byte boundary.
    huffman.ConsumeRemainingBits();
}

void TTextRegionSegment::ReadSegment() {
    // Runs before the flags are read, so whatever it reads comes first in the data.
    TRegionSegment::ReadSegment();
    TStreamReader& reader = decoder_.Reader();
    flags_.SetFlags(reader.ReadUInt16());
    const bool huffman = flags_.GetFlagValue("SB_HUFF") != 0;
    const bool refine = flags_.GetFlagValue("SB_REFINE") != 0;
    const std::int32_t refinementTemplate = flags_.GetFlagValue("SB_R_TEMPLATE");
    // A second flags field follows only in Huffman regions.
    if (huffman) huffmanFlags_.SetFlags(reader.ReadUInt16());
    if (refine && refinementTemplate == 0) {
        refinementAt_.X[0] = ReadSignedByte();
        refinementAt_.Y[0] = ReadSignedByte();
        refinementAt_.X[1] = ReadSignedByte();
        refinementAt_.Y[1] = ReadSignedByte();
    }
    numberOfInstances_ = reader.ReadUInt32();

    TJBIG2BitmapArray symbols;
    // Symbols from all referred-to dictionaries in header order; symbol IDs index this list.
    Jbig2CollectSymbols(decoder_, *header_, symbols, nullptr);
    const std::int64_t symbolCount = static_cast<std::int64_t>(symbols.size());
    const std::int32_t symbolCodeLength = Jbig2CodeLengthFor(symbolCount);

    TJBIG2TextRegionParams params;
    params.Huffman = huffman;
    params.Refine = refine;
    params.RefinementTemplate = refinementTemplate;
    params.RefinementAt = refinementAt_;
    if (huffman) {
        Jbig2UserTables user(decoder_, *header_);
        auto select = [&](const char* name, std::initializer_list<int> choices, int slot, std::int32_t userSelection) {
            // Each selection writes into its own slot of tables_, so the pointers kept in params
            // stay valid during the decode.
            return &Jbig2SelectTable(tables_[slot], huffmanFlags_.GetFlagValue(name), choices, userSelection, user);
        };
        // User tables are used up in the order of these calls: FS, DS, DT, then the four
        // refinement deltas and the size. For these fields selection 3 names a user table, and FS
        // selection 2 throws.
        params.TableFirstS = select("SB_HUFF_FS", {6, 7}, 0, 3);
        params.TableDeltaS = select("SB_HUFF_DS", {8, 9, 10}, 1, 3);
        params.TableDeltaT = select("SB_HUFF_DT", {11, 12, 13}, 2, 3);
        if (refine) {
            params.TableRdw = select("SB_HUFF_RDW", {14, 15}, 3, 3);
            params.TableRdh = select("SB_HUFF_RDH", {14, 15}, 4, 3);
            params.TableRdx = select("SB_HUFF_RDX", {14, 15}, 5, 3);
            params.TableRdy = select("SB_HUFF_RDY", {14, 15}, 6, 3);
            // RSIZE has one bit: 0 gives B.1 and 1 gives a user table.
            params.TableRefinementSize = select("SB_HUFF_RSIZE", {1}, 7, 1);
        }
        // The table selections read no data, so the symbol ID table is the next thing read after
        // the instance count.
        ReadSymbolIdTable(symbolCount);
        params.SymbolIdTable = &symbolIdTable_;
    } else {
        // The integer contexts depend on the ID width, so they are reset for each region.
        arithmeticDecoder_->ResetIntStats(symbolCodeLength);
        arithmeticDecoder_->InitDecode();
    }
    // Refinement contexts start fresh in every region, in Huffman mode as well.
    if (refine) arithmeticDecoder_->ResetRefinementStats(refinementTemplate, nullptr);

    const std::int32_t dsOffset = flags_.GetFlagValue("SB_DS_OFFSET");
    // Five-bit two's complement: 17 gives -15, and 15 stays 15.
    params.SOffset = dsOffset >= 16 ? dsOffset - 32 : dsOffset;
    params.ReferenceCorner = flags_.GetFlagValue("REF_CORNER");
    params.Transposed = flags_.GetFlagValue("TRANSPOSED") != 0;
    params.CombinationOperator = flags_.GetFlagValue("SB_COMB_OP");
    params.DefaultPixel = flags_.GetFlagValue("SB_DEF_PIXEL");
    params.Symbols = &symbols;
    params.SymbolCount = symbolCount;
    params.SymbolCodeLength = symbolCodeLength;
    params.LogStripSize = flags_.GetFlagValue("LOG_SB_STRIPES");
    params.Instances = numberOfInstances_;

    // When DirectPageTarget offers the page, instances are drawn onto it clipped to the region,
    // and the decoding bitmap is 0 x 0. Otherwise a region-sized bitmap is decoded and then
    // placed.
    if (TJBIG2Bitmap* page = DirectPageTarget(params.DefaultPixel == 0, params.CombinationOperator)) {
        params.DrawTarget = page;
        params.TargetX = regionX_;
        params.TargetY = regionY_;
        params.TargetWidth = regionWidth_;
        params.TargetHeight = regionHeight_;
        CreateBitmap(0, 0)->TextRegionDecode(params);
    } else {
        TJBIG2Bitmap* region = CreateBitmap(regionWidth_, regionHeight_);
        region->TextRegionDecode(params);
        PlaceRegion(*region);
    }
    // Leaves the reader on a byte boundary after the region's data.
    reader.ConsumeRemainingBits();
}

}  // namespace parch
