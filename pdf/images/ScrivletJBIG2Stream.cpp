/*
 * Reads a JBIG2 byte stream segment by segment. TStreamReader gives bounded big-endian byte and
 * bit reads over the data. DecodeStream chooses the organisation from the file header. A stream
 * without a header is treated as one sequential page, with any global data read first by a reader
 * of its own. ReadSegments then reads each header, builds the segment class its type selects and
 * hands that segment the reader limited to its data. Segments and stored bitmaps stay listed, so
 * later segments can find earlier ones by number. The Huffman, MMR and arithmetic decoders are
 * bound to one reader when created, so they are rebuilt whenever the reader changes.
 */
#include "pdf/images/ScrivletJBIG2Stream.h"

#include <algorithm>

#include "pdf/images/ScrivletJBIG2Arith.h"
#include "pdf/images/ScrivletJBIG2Bitmap.h"
#include "pdf/images/ScrivletJBIG2Generic.h"
#include "pdf/images/ScrivletJBIG2Halftone.h"
#include "pdf/images/ScrivletJBIG2Huffman.h"
#include "pdf/images/ScrivletJBIG2Symbols.h"

namespace parch {

// ---- TStreamReader

std::uint8_t TStreamReader::ReadByte() {
    // Both bounds checks test the limit, not the data's size, so a segment's reads cannot run into
    // the bytes of the segment that follows.
    if (position_ >= limit_) throw EJBIG2Damage("read past the end of a segment");
    return data_[position_++];
}

std::int32_t TStreamReader::ReadBit() {
    if (position_ >= limit_) throw EJBIG2Damage("read past the end of a segment");
    // Bits come from the most significant end of the current byte: bitPointer_ counts down from 7,
    // and the byte is passed once its bit 0 has been read.
    const std::int32_t bit = (data_[position_] >> bitPointer_) & 1;
    if (--bitPointer_ < 0) {
        bitPointer_ = 7;
        ++position_;
    }
    return bit;
}

std::uint32_t TStreamReader::ReadBits(int count) {
    std::uint32_t value = 0;
    // The first bit read ends up highest: reading 1, 0, 1 gives 5.
    for (int i = 0; i < count; ++i) value = (value << 1) | static_cast<std::uint32_t>(ReadBit());
    return value;
}

void TStreamReader::ReadBytes(TJBIG2ByteArray& array) {
    // Fills the array to the size it already has; the caller sizes it.
    for (auto& byte : array) byte = ReadByte();
}

std::uint32_t TStreamReader::ReadUInt32() {
    std::uint32_t value = 0;
    // Big-endian: the bytes 0x00 0x00 0x01 0x02 give 258.
    for (int i = 0; i < 4; ++i) value = (value << 8) | ReadByte();
    return value;
}

std::uint16_t TStreamReader::ReadUInt16() {
    const std::uint32_t high = ReadByte();
    return static_cast<std::uint16_t>((high << 8) | ReadByte());
}

void TStreamReader::MovePointer(std::int64_t delta) {
    const std::int64_t target = static_cast<std::int64_t>(position_) + delta;
    // The target is checked against the whole data, not the segment's limit. A target equal to the
    // size is allowed and leaves the reader finished.
    if (target < 0 || target > static_cast<std::int64_t>(data_.size())) throw EJBIG2Damage("move outside the data");
    position_ = static_cast<std::size_t>(target);
}

void TStreamReader::SetPosition(std::size_t position) {
    // The position is clamped to the data's size, and any partly read byte is dropped by
    // restarting at its top bit.
    position_ = std::min(position, data_.size());
    bitPointer_ = 7;
}

void TStreamReader::ConsumeRemainingBits() {
    // Skips the unread bits of a partly read byte, so the next read starts on a byte boundary.
    // With bitPointer_ at 3, four bits are read; at 7 no byte is partly read and nothing is
    // skipped.
    if (bitPointer_ != 7) ReadBits(bitPointer_ + 1);
}

// ---- TFlags

std::int32_t TFlags::GetFlagValue(const std::string& name) const {
    // Linear search in field order; a name that no subclass listed reads as 0.
    for (const auto& [flagName, value] : values_) {
        if (flagName == name) return value;
    }
    return 0;
}

void TFlags::SplitFields(std::int32_t flagsValue, const Field* fields, std::size_t count) {
    flagsValue_ = flagsValue;
    values_.clear();
    for (std::size_t i = 0; i < count; ++i) {
        const auto raw = static_cast<std::uint32_t>(flagsValue);
        // Each field is the group of Bits bits starting Shift bits up: with Shift 2 and Bits 2,
        // the value 0x0C gives 3.
        values_.emplace_back(fields[i].Name,
                             static_cast<std::int32_t>((raw >> fields[i].Shift) & ((1u << fields[i].Bits) - 1)));
    }
}

// ---- TSegment

TSegment::TSegment(TJBIG2StreamDecoder& decoder)
    : decoder_(decoder),
      huffmanDecoder_(decoder.HuffmanDecoder()),
      arithmeticDecoder_(decoder.ArithmeticDecoder()),
      mmrDecoder_(decoder.MMRDecoder()) {}

std::int32_t TSegment::ReadSignedByte() {
    // Two's complement: the byte 0xFE gives -2, which the signed AT pixel offsets read by the
    // segments need.
    return static_cast<std::int8_t>(decoder_.ReadByte());
}

void TExtensionSegment::ReadSegment() {
    // Skips the data. ReadSegmentData also moves the reader to the data's end after this call.
    if (header_->DataLength > 0) decoder_.MovePointer(header_->DataLength);
}

// ---- TJBIG2StreamDecoder

namespace {

// The identifier that CheckFileHeader compares with the first bytes of the data.
constexpr std::uint8_t kJbig2FileId[8] = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::int32_t kJbig2EndOfPage = 49;
constexpr std::int32_t kJbig2EndOfFile = 51;

bool Jbig2IsGenericRegion(std::int32_t type) {
    // These are the types CreateSegment turns into generic regions; only they may give their data
    // length as -1.
    return type == 36 || type == 38 || type == 39;
}

}  // namespace

TJBIG2StreamDecoder::TJBIG2StreamDecoder() : factory_(std::make_unique<TJBIG2BitmapFactory>()) {}

TJBIG2StreamDecoder::~TJBIG2StreamDecoder() = default;

void TJBIG2StreamDecoder::Reset() {
    // Clears the state of one stream; the bitmap factory and the global data are kept.
    noOfPagesKnown_ = false;
    randomAccessOrganisation_ = false;
    noOfPages_ = -1;
    segments_.clear();
    bitmaps_.clear();
}

void TJBIG2StreamDecoder::CreateDecoders() {
    // Each decoder is bound to the current reader, so this must follow any replacement of reader_.
    huffmanDecoder_ = std::make_unique<THuffmanDecoder>(*reader_);
    mmrDecoder_ = std::make_unique<TMMRDecoder>(*reader_);
    arithmeticDecoder_ = std::make_unique<TArithmeticDecoder>(*reader_);
}

void TJBIG2StreamDecoder::FreeDecoders() {
    // Must run before reader_ is replaced, because the decoders refer to it.
    huffmanDecoder_.reset();
    mmrDecoder_.reset();
    arithmeticDecoder_.reset();
}

void TJBIG2StreamDecoder::DecodeStream(const TJBIG2ByteArray& data) {
    // The old decoders go first, while the reader they refer to still exists.
    FreeDecoders();
    reader_ = std::make_unique<TStreamReader>(data);
    Reset();
    // With the identifier present, the file header's flags decide the organisation. Without it the
    // data is an embedded page stream: sequential, one page, read from its first byte.
    if (CheckFileHeader()) {
        ReadFileHeaderFlags();
    } else {
        noOfPagesKnown_ = true;
        randomAccessOrganisation_ = false;
        noOfPages_ = 1;
        reader_->SetPosition(0);
        if (!globalData_.empty()) {
            // Global segments stay listed (and their bitmaps in the factory) for the page's
            // segments; the globals' decoders end with their pass.
            reader_ = std::make_unique<TStreamReader>(globalData_);
            // The global segments are read with decoders bound to the global data's reader.
            CreateDecoders();
            ReadSegments();
            FreeDecoders();
            reader_ = std::make_unique<TStreamReader>(data);
        }
    }
    // Fresh decoders for the page data, created after reader_ holds it.
    CreateDecoders();
    ReadSegments();
}

bool TJBIG2StreamDecoder::CheckFileHeader() {
    // Data shorter than the identifier cannot hold it. The comma expression moves past the
    // identifier only when it matched, so otherwise the position stays at 0.
    if (reader_->Size() < sizeof kJbig2FileId) return false;
    return std::equal(std::begin(kJbig2FileId), std::end(kJbig2FileId), reader_->Data()) &&
           (reader_->SetPosition(sizeof kJbig2FileId), true);
}

void TJBIG2StreamDecoder::ReadFileHeaderFlags() {
    const std::uint8_t flags = reader_->ReadByte();
    // Flag bit 0 clear means random access, and bit 1 clear means a four-byte page count follows.
    // Flags 0x01 give sequential with a count; flags 0x03 give sequential without one.
    randomAccessOrganisation_ = (flags & 1) == 0;
    noOfPagesKnown_ = (flags & 2) == 0;
    if (noOfPagesKnown_) noOfPages_ = reader_->ReadInt32();
}

std::int32_t TJBIG2StreamDecoder::GetNumberOfPages() const {
    // A file that leaves its page count open still has the pages it holds.
    return noOfPagesKnown_ ? noOfPages_ : (FindPageSegment(1) != nullptr ? 1 : 0);
}

TJBIG2Bitmap* TJBIG2StreamDecoder::GetPageBitmap() const {
    TPageInformationSegment* page = FindPageSegment(1);
    return page != nullptr ? page->PageBitmap() : nullptr;
}

TSegment* TJBIG2StreamDecoder::FindSegment(std::uint32_t number) const {
    // Linear search; when numbers repeat, the segment listed earliest is returned.
    for (const auto& segment : segments_) {
        if (segment->SegmentHeader().SegmentNumber == number) return segment.get();
    }
    return nullptr;
}

TPageInformationSegment* TJBIG2StreamDecoder::FindPageSegment(std::int32_t page) const {
    for (const auto& segment : segments_) {
        const TSegmentHeader& header = segment->SegmentHeader();
        // Page information segments are type 48; the first one with the page's association is
        // returned.
        if (header.SegmentType == 48 && header.PageAssociation == page) {
            return static_cast<TPageInformationSegment*>(segment.get());
        }
    }
    return nullptr;
}

TJBIG2Bitmap* TJBIG2StreamDecoder::FindBitmap(std::uint32_t number) const {
    // Linear search over stored bitmaps; when numbers repeat, the earliest stored bitmap is
    // returned.
    for (TJBIG2Bitmap* bitmap : bitmaps_) {
        if (bitmap->Number() == number) return bitmap;
    }
    return nullptr;
}

std::unique_ptr<TSegmentHeader> TJBIG2StreamDecoder::ReadSegmentHeader() {
    auto header = std::make_unique<TSegmentHeader>();
    TStreamReader& reader = *reader_;
    header->SegmentNumber = reader.ReadUInt32();
    const std::uint8_t flags = reader.ReadByte();
    // The low six bits hold the type, and bit 6 widens the page association to four bytes.
    header->SegmentType = flags & 0x3F;
    header->PageAssociationIs4Bytes = (flags & 0x40) != 0;

    const std::uint8_t countAndRetention = reader.ReadByte();
    // The top three bits hold the referred-to count; the value 7 there announces the long form.
    std::int64_t referredToCount = countAndRetention >> 5;
    if (referredToCount == 7) {
        // Long form: a 29-bit count built from the low five bits and the next three bytes.
        referredToCount = countAndRetention & 0x1F;
        for (int i = 0; i < 3; ++i) referredToCount = (referredToCount << 8) | reader.ReadByte();
        // Each referred-to number takes a byte at least: a count the data cannot hold is damage.
        if (referredToCount > static_cast<std::int64_t>(reader.Remaining())) {
            throw EJBIG2Damage("referred-to count beyond the data");
        }
        // One retention bit per referred-to segment plus one for this segment, in whole bytes: a
        // count of 10 takes (10 + 1 + 7) / 8 = 2 bytes.
        header->RetentionFlags.resize(static_cast<std::size_t>((referredToCount + 1 + 7) / 8));
        for (auto& retention : header->RetentionFlags) retention = reader.ReadByte();
    } else {
        // Short form: the low five bits are the retention bits.
        header->RetentionFlags.push_back(static_cast<std::int16_t>(countAndRetention & 0x1F));
    }
    header->ReferredToSegmentCount = static_cast<std::int32_t>(referredToCount);

    // Referred-to numbers are as wide as this segment's own number needs: segment 300 refers with
    // two-byte numbers, and segment 70000 with four-byte numbers.
    const int numberSize = header->SegmentNumber <= 256 ? 1 : header->SegmentNumber <= 65536 ? 2 : 4;
    // Checked before the resize, so a huge count cannot allocate more than the data could hold.
    if (referredToCount * numberSize > static_cast<std::int64_t>(reader.Remaining())) {
        throw EJBIG2Damage("referred-to segments beyond the data");
    }
    header->ReferredToSegments.resize(static_cast<std::size_t>(referredToCount));
    for (auto& referred : header->ReferredToSegments) {
        referred = numberSize == 1 ? reader.ReadByte() : numberSize == 2 ? reader.ReadUInt16() : reader.ReadInt32();
    }
    // One byte of page association unless flag bit 6 widened it to four.
    header->PageAssociation = header->PageAssociationIs4Bytes ? reader.ReadInt32() : reader.ReadByte();
    // An end-of-file header carries its (zero) length too; in the random-access organisation
    // the data parts start after it. A stream cut right after its page association loses nothing.
    if (header->SegmentType == kJbig2EndOfFile && reader.Remaining() < 4) {
        header->DataLength = 0;
    } else {
        header->DataLength = reader.ReadInt32();
    }
    return header;
}

std::unique_ptr<TSegment> TJBIG2StreamDecoder::CreateSegment(const TSegmentHeader& header) {
    // Every type not listed here, extension or otherwise, becomes a TExtensionSegment, whose data
    // is only skipped.
    switch (header.SegmentType) {
        case 0: return std::make_unique<TSymbolDictionarySegment>(*this);
        case 4: return std::make_unique<TTextRegionSegment>(*this, false);
        case 6:
        case 7: return std::make_unique<TTextRegionSegment>(*this, true);
        case 16: return std::make_unique<TPatternDictionarySegment>(*this);
        case 20: return std::make_unique<THalftoneRegionSegment>(*this, false);
        case 22:
        case 23: return std::make_unique<THalftoneRegionSegment>(*this, true);
        case 36: return std::make_unique<TGenericRegionSegment>(*this, false);
        case 38:
        case 39: return std::make_unique<TGenericRegionSegment>(*this, true);
        case 40: return std::make_unique<TRefinementRegionSegment>(*this, false);
        case 42:
        case 43: return std::make_unique<TRefinementRegionSegment>(*this, true);
        case 48: return std::make_unique<TPageInformationSegment>(*this);
        case 50: return std::make_unique<TEndOfStripeSegment>(*this);
        case 53: return std::make_unique<TCodeTableSegment>(*this);
        default: return std::make_unique<TExtensionSegment>(*this);
    }
}

// Reads one segment's data, which starts at dataStart, and moves the reader to its end: a
// segment that reads less or more than its length (look-ahead, padding, extension data) never
// shifts what follows.
void TJBIG2StreamDecoder::ReadSegmentData(TSegment& segment, std::size_t dataStart) {
    const TSegmentHeader& header = segment.SegmentHeader();
    TStreamReader& reader = *reader_;
    reader.SetPosition(dataStart);
    const std::int64_t length = header.DataLength;
    // A length of -1 is accepted only for generic regions. That read then finds its own end, and
    // the reader is left wherever it stopped.
    const bool unknownLength = length == -1 && Jbig2IsGenericRegion(header.SegmentType);
    if (!unknownLength) {
        if (length < 0) throw EJBIG2Damage("negative data length");
        if (length > static_cast<std::int64_t>(reader.Size() - dataStart)) {
            throw EJBIG2Damage("data length beyond the data");
        }
        // The limit makes any over-read throw: data starting at 200 with length 50 may read bytes
        // 200 to 249.
        reader.SetLimit(dataStart + static_cast<std::size_t>(length));
    } else {
        reader.SetLimit(reader.Size());
    }
    segment.ReadSegment();
    // Skips whatever the segment left unread, so the next header is found at the declared end.
    if (!unknownLength) reader.SetPosition(dataStart + static_cast<std::size_t>(length));
    // The limit returns to the whole data for the next header.
    reader.SetLimit(reader.Size());
}

void TJBIG2StreamDecoder::ReadSegments() {
    std::vector<TSegment*> pending;  // random-access organisation: data follows all headers
    TStreamReader& reader = *reader_;
    // Headers are read until the data ends or an end-of-file segment appears. In the sequential
    // organisation each header is followed at once by its data.
    while (!reader.IsFinished()) {
        std::unique_ptr<TSegmentHeader> header = ReadSegmentHeader();
        const std::int32_t type = header->SegmentType;
        if (type == kJbig2EndOfFile) break;
        if (type == kJbig2EndOfPage) {
            // Sequential end-of-page segments are not listed; their data, if any, is only skipped.
            if (!randomAccessOrganisation_) {
                if (header->DataLength < 0 ||
                    header->DataLength > static_cast<std::int64_t>(reader.Size() - reader.Position())) {
                    throw EJBIG2Damage("data length beyond the data");
                }
                reader.MovePointer(header->DataLength);
            } else if (header->DataLength != 0) {
                // Its data still occupies room among the data parts.
                auto skipped = std::make_unique<TExtensionSegment>(*this);
                skipped->SetSegmentHeader(std::move(header));
                pending.push_back(skipped.get());
                segments_.push_back(std::move(skipped));
            }
            continue;
        }
        std::unique_ptr<TSegment> segment = CreateSegment(*header);
        segment->SetSegmentHeader(std::move(header));
        TSegment& current = *segment;
        segments_.push_back(std::move(segment));
        // In random access the data parts follow all the headers, so reading waits until the last
        // header is in.
        if (randomAccessOrganisation_) {
            pending.push_back(&current);
        } else {
            ReadSegmentData(current, reader.Position());
        }
    }
    // Data parts lie back to back in header order, starting at the end of the headers. With
    // headers ending at 100 and lengths 10 and 20, the parts are read from 100 and from 110.
    std::size_t dataStart = reader.Position();
    for (TSegment* segment : pending) {
        const std::int32_t length = segment->SegmentHeader().DataLength;
        // Without a length the next part's start cannot be found, so -1 is damage here even for
        // generic regions.
        if (length < 0) throw EJBIG2Damage("unknown data length in a random-access file");
        ReadSegmentData(*segment, dataStart);
        dataStart += static_cast<std::size_t>(length);
    }
}

}  // namespace parch
