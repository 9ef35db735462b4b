/*
 * Decodes JBIG2 pattern dictionaries and the halftone regions that draw with them. A pattern
 * dictionary decodes all its patterns as one wide bitmap and cuts it into equal slices. A halftone
 * region then looks up the dictionary named by its first referred-to segment, so that dictionary
 * must be read first. It decodes one gray value per grid cell from Gray-coded bit planes, and
 * draws the matching pattern at each cell's position. Drawing goes either into a new region bitmap
 * that is placed afterwards, or straight onto the page clipped to the region.
 */
#include "pdf/images/ScrivletJBIG2Halftone.h"

#include <algorithm>
#include <vector>

#include "pdf/images/ScrivletJBIG2Arith.h"

namespace parch {

namespace {

// Segment type that a halftone region's first referred-to segment must carry before it is read as
// a pattern dictionary.
constexpr std::int32_t kJbig2PatternDictionaryType = 16;

// Division by 256 rounded toward minus infinity.
std::int64_t Jbig2FloorDiv256(std::int64_t value) {
    // Plain division truncates toward zero, so negatives are rounded down by hand: -1 gives -1,
    // -256 gives -1, -257 gives -2, and 300 gives 1. Grid positions carry eight fractional bits,
    // and this turns them into whole pixels.
    return value >= 0 ? value / 256 : -((-value + 255) / 256);
}

}  // namespace

// Returns the smallest bit count whose power of two reaches patternCount. Five patterns need 3
// bits and four need 2. A single pattern needs 0, so no plane is decoded and every cell uses
// pattern 0.
std::int32_t Jbig2BitsPerGrayValue(std::int64_t patternCount) {
    std::int32_t bits = 0;
    while ((std::int64_t{1} << bits) < patternCount) ++bits;
    return bits;
}

void TPatternDictionaryFlags::SetFlags(std::int32_t flagsValue) {
    static constexpr Field kFields[] = {{"HD_MMR", 0, 1}, {"HD_TEMPLATE", 1, 2}};
    SplitFields(flagsValue, kFields, std::size(kFields));
}

void THalftoneRegionFlags::SetFlags(std::int32_t flagsValue) {
    static constexpr Field kFields[] = {
        {"H_MMR", 0, 1}, {"H_TEMPLATE", 1, 2}, {"H_ENABLE_SKIP", 3, 1}, {"H_COMB_OP", 4, 3}, {"H_DEF_PIXEL", 7, 1}};
    SplitFields(flagsValue, kFields, std::size(kFields));
}

// Pattern i starts at column i times the width of the shared bitmap. With grayMax 3 and
// 8-pixel-wide patterns, the bitmap is 32 pixels wide and pattern 2 starts at column 16.
void TPatternDictionarySegment::ReadSegment() {
    TStreamReader& reader = decoder_.Reader();
    flags_.SetFlags(reader.ReadByte());
    width_ = reader.ReadByte();
    height_ = reader.ReadByte();
    grayMax_ = reader.ReadUInt32();
    const bool mmr = flags_.GetFlagValue("HD_MMR") != 0;
    const std::int32_t patternTemplate = flags_.GetFlagValue("HD_TEMPLATE");
    const std::int64_t count = grayMax_ + 1;
    if (width_ == 0 || height_ == 0) throw EJBIG2Damage("patterns of no size");
    // The collective bitmap's size is checked by the factory; 64 bits keep the product whole.
    const std::int64_t collectiveWidth = count * width_;
    // Arithmetic contexts are reset and the decoder is started before the generic decode; MMR data
    // needs neither.
    if (!mmr) {
        arithmeticDecoder_->ResetGenericStats(patternTemplate, nullptr);
        arithmeticDecoder_->InitDecode();
    }
    TJBIG2Bitmap* collective =
        decoder_.BitmapFactory().Create(collectiveWidth, height_, mmrDecoder_, huffmanDecoder_, arithmeticDecoder_);
    TJBIG2AtPixels at;
    // The first adaptive pixel lies one pattern width to the left, so each pattern is coded in the
    // context of the one before it.
    at.X[0] = -width_;
    at.Y[0] = 0;
    at.X[1] = -3;
    at.Y[1] = -1;
    at.X[2] = 2;
    at.Y[2] = -2;
    at.X[3] = -2;
    at.Y[3] = -2;
    // The coded bitmap's length is the segment length less the seven header bytes just read:
    // flags, width, height and the four-byte grayMax.
    collective->GenericDecode(mmr, patternTemplate, header_->DataLength - 7, at, nullptr, false, false);
    // Clearing first means a repeated read leaves exactly count patterns rather than appending to
    // old ones.
    patterns_.clear();
    for (std::int64_t i = 0; i < count; ++i) {
        patterns_.push_back(collective->Extract(static_cast<std::int32_t>(i * width_), 0, width_, height_));
    }
}

void THalftoneRegionSegment::ReadSegment() {
    TRegionSegment::ReadSegment();
    TStreamReader& reader = decoder_.Reader();
    flags_.SetFlags(reader.ReadByte());
    const std::int64_t gridWidth = reader.ReadUInt32();
    const std::int64_t gridHeight = reader.ReadUInt32();
    const std::int64_t gridX = reader.ReadInt32();
    const std::int64_t gridY = reader.ReadInt32();
    const std::int64_t stepX = reader.ReadUInt16();
    const std::int64_t stepY = reader.ReadUInt16();
    const bool mmr = flags_.GetFlagValue("H_MMR") != 0;
    const std::int32_t grayTemplate = flags_.GetFlagValue("H_TEMPLATE");
    const bool enableSkip = flags_.GetFlagValue("H_ENABLE_SKIP") != 0;
    const std::int32_t combinationOperator = flags_.GetFlagValue("H_COMB_OP");

    // Only the first referred-to segment is consulted. If it is absent or of another type, that
    // counts as damage.
    if (header_->ReferredToSegments.empty()) throw EJBIG2Damage("halftone region without patterns");
    TSegment* referred = decoder_.FindSegment(static_cast<std::uint32_t>(header_->ReferredToSegments[0]));
    if (referred == nullptr || referred->SegmentHeader().SegmentType != kJbig2PatternDictionaryType) {
        throw EJBIG2Damage("halftone region refers to no pattern dictionary");
    }
    // The segment-type check just above is what makes this downcast valid.
    const auto& dictionary = static_cast<const TPatternDictionarySegment&>(*referred);
    const TJBIG2BitmapArray& patterns = dictionary.Patterns();
    if (patterns.empty()) throw EJBIG2Damage("pattern dictionary without patterns");
    const std::int64_t patternCount = dictionary.Size();
    const std::int32_t bitsPerValue = Jbig2BitsPerGrayValue(patternCount);
    // Sizes come from the first pattern, since every pattern was cut with the same width and
    // height from one bitmap.
    const std::int64_t patternWidth = patterns[0]->Width();
    const std::int64_t patternHeight = patterns[0]->Height();

    if (gridWidth > kMaxJBIG2Pixels || gridHeight > kMaxJBIG2Pixels) throw EJBIG2Damage("grid beyond the limit");
    // A cell costs its gray value's bits (one decision a plane), its pattern's pixels and its
    // placement: a grid that would cost more than a decode may hold is damage, not minutes of
    // work.
    const std::int64_t cellCost = kJBIG2HalftoneCellPixels + bitsPerValue + patternWidth * patternHeight;
    // Dividing the limit instead of multiplying the cost keeps the test itself from overflowing.
    // For example, with 3 bits per value and 4 by 4 patterns, each cell costs the cell constant
    // plus 19.
    if (gridWidth * gridHeight > kMaxJBIG2Pixels / cellCost) {
        throw EJBIG2Damage("halftone grid beyond the limit");
    }
    if (!mmr) {
        arithmeticDecoder_->ResetGenericStats(grayTemplate, nullptr);
        arithmeticDecoder_->InitDecode();
    }
    const bool startsWhite = flags_.GetFlagValue("H_DEF_PIXEL") == 0;
    TJBIG2Bitmap* page = DirectPageTarget(startsWhite, combinationOperator);
    // If the region can be drawn straight onto the page, no region bitmap is made. Otherwise
    // patterns go into a fresh bitmap that is placed at the end.
    TJBIG2Bitmap* region = page != nullptr ? nullptr : CreateBitmap(regionWidth_, regionHeight_);
    if (!startsWhite) region->Fill(1);  // a new bitmap is white already

    // The skip map, the planes and the gray values all count against the decode's limit.
    TJBIG2Bitmap* skip = nullptr;
    // Cell positions are in 1/256 pixel. One column (n) adds stepX to x and subtracts stepY from
    // y. One row (m) adds stepY to x and stepX to y.
    auto cellX = [&](std::int64_t m, std::int64_t n) { return gridX + m * stepY + n * stepX; };
    auto cellY = [&](std::int64_t m, std::int64_t n) { return gridY + m * stepX - n * stepY; };
    if (enableSkip) {
        skip = CreateBitmap(gridWidth, gridHeight);
        for (std::int64_t m = 0; m < gridHeight; ++m) {
            for (std::int64_t n = 0; n < gridWidth; ++n) {
                // In pixels: a cell whose pattern lies wholly outside the region is skipped.
                const std::int64_t x = Jbig2FloorDiv256(cellX(m, n));
                const std::int64_t y = Jbig2FloorDiv256(cellY(m, n));
                // With patternWidth 4, x = -4 gives x + 4 = 0 and the cell is skipped, while x =
                // -3 still touches column 0.
                if (x + patternWidth <= 0 || x >= regionWidth_ || y + patternHeight <= 0 || y >= regionHeight_) {
                    skip->SetPixel(static_cast<std::int32_t>(n), static_cast<std::int32_t>(m), 1);
                }
            }
        }
    }

    decoder_.BitmapFactory().AccountPixels(gridWidth * gridHeight);
    // One gray value per cell, row by row, so a cell's index is m times gridWidth plus n; the
    // drawing loop relies on that same order.
    std::vector<std::uint32_t> grayValues(static_cast<std::size_t>(gridWidth * gridHeight), 0);
    TJBIG2AtPixels at;
    // The first adaptive pixel is on the row above, 3 columns right for templates 0 and 1 and 2
    // columns right otherwise.
    at.X[0] = grayTemplate <= 1 ? 3 : 2;
    at.Y[0] = -1;
    at.X[1] = -3;
    at.Y[1] = -1;
    at.X[2] = 2;
    at.Y[2] = -2;
    at.X[3] = -2;
    at.Y[3] = -2;
    // Planes arrive most significant first; each plane shifts the bits gathered so far one place
    // left.
    for (std::int32_t plane = bitsPerValue - 1; plane >= 0; --plane) {
        TJBIG2Bitmap* planeBitmap = CreateBitmap(gridWidth, gridHeight);
        planeBitmap->GenericDecode(mmr, grayTemplate, -1, at, skip, enableSkip, false);
        std::size_t index = 0;
        for (std::int32_t m = 0; m < planeBitmap->Height(); ++m) {
            for (std::int32_t n = 0; n < planeBitmap->Width(); ++n, ++index) {
                std::uint32_t& value = grayValues[index];
                // Gray decoding XORs each plane's bit with the value's previous low bit. Planes
                // giving 1 then 1 yield 1, then (1 << 1) | (1 ^ 1) = 2.
                value = (value << 1) | (planeBitmap->GetPixel(n, m) ^ (value & 1));
            }
        }
    }

    std::size_t index = 0;
    for (std::int64_t m = 0; m < gridHeight; ++m) {
        for (std::int64_t n = 0; n < gridWidth; ++n, ++index) {
            if (skip != nullptr && skip->GetPixel(static_cast<std::int32_t>(n), static_cast<std::int32_t>(m))) continue;
            // Gray values without a pattern (damaged data, or a count short of a power of two) draw nothing.
            const std::uint32_t value = grayValues[index];
            // With 5 patterns, 3 bits can hold values 5 to 7, and those cells are passed over.
            if (value >= patternCount) continue;
            const std::int64_t x = Jbig2FloorDiv256(cellX(m, n));
            const std::int64_t y = Jbig2FloorDiv256(cellY(m, n));
            if (region != nullptr) {
                region->Combine(*patterns[value], x, y, combinationOperator);
            } else {
                // The pattern is offset by the region's position on the page and clipped to the
                // region's rectangle, so nothing lands outside it.
                page->CombineClipped(*patterns[value], regionX_ + x, regionY_ + y, combinationOperator, regionX_,
                                     regionY_, std::int64_t{regionX_} + regionWidth_,
                                     std::int64_t{regionY_} + regionHeight_);
            }
        }
    }
    // Only the separate bitmap needs placing; drawing straight onto the page has already changed
    // it.
    if (region != nullptr) PlaceRegion(*region);
}

}  // namespace parch
