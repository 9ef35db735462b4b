/*
 * Writes little-endian TIFF files. TPDFTIFFMaker wraps one already-encoded one-bit strip in a
 * fixed layout: the header at 0, the strip at 128, the optional resolution rationals at the next
 * 32-byte boundary, then the directory. SaveBitmapAsTIFF lays out RGB data as it goes: LZW strips
 * follow the 8-byte header, then values too big for an entry, then the directory, whose offset is
 * patched into the header last. One TIFFLZWEncoder serves every strip, and each Encode call starts
 * from a cleared table.
 */
#include "pdf/images/ScrivletTIFF.h"

#include <cmath>
#include <unordered_map>

#include "base/Streams.h"
#include "framework/graphics/Bitmap.h"
#include "pdf/images/ScrivletBitmapAccess.h"
#include "pdf/images/ScrivletImageLimits.h"

namespace parch {

namespace {

// TIFF field types: SHORT, LONG and RATIONAL (two LONGs, numerator then denominator).
constexpr std::uint16_t kShort = 3;
constexpr std::uint16_t kLong = 4;
constexpr std::uint16_t kRational = 5;

void Put16(std::string& out, std::uint32_t value) {
    out.push_back(static_cast<char>(value));
    out.push_back(static_cast<char>(value >> 8));
}

void Put32(std::string& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// Overwrites bytes in place, so at + 4 must not pass the string's size.
void Put32At(std::string& out, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
}

std::size_t RoundUp32(std::size_t value) {
    return (value + 31) / 32 * 32;
}

// One 12-byte directory entry. With a count of one, the value sits in the last four bytes, low
// bytes first, so a SHORT lands in the two bytes a reader looks at. Otherwise that field holds the
// file offset of the values.
void PutEntry(std::string& out, const TTIFFEntry& entry) {
    Put16(out, entry.Tag);
    Put16(out, entry.Type);
    Put32(out, entry.Count);
    Put32(out, entry.Value);
}

// TIFF's LZW: codes of 9 to 12 bits written most significant bit first, Clear 256 and
// EndOfInformation 257, the code width growing one code early.
class TIFFLZWEncoder {
public:
    // Each strip decodes on its own. Empty input gives Clear and EndOfInformation at 9 bits each:
    // 18 bits, padded to three bytes.
    std::string Encode(const std::uint8_t* data, std::size_t size) {
        out_.clear();
        Reset();
        Emit(kClear);
        if (size == 0) {
            Emit(kEnd);
            Flush();
            return out_;
        }
        int prefix = data[0];
        for (std::size_t i = 1; i < size; ++i) {
            // The current string's code (at most 4093) is shifted above the next byte, so prefix
            // plus byte fit one key.
            const std::uint32_t key = (static_cast<std::uint32_t>(prefix) << 8) | data[i];
            const auto found = table_.find(key);
            if (found != table_.end()) {
                prefix = found->second;
                continue;
            }
            // The longest known string ends here. Its code goes out, and prefix + byte takes the
            // next code, which is dropped if Advance clears the table.
            Emit(prefix);
            table_.emplace(key, next_);
            Advance();
            prefix = data[i];
        }
        Emit(prefix);
        // Takes the code the decoder adds on reading that last code, so EndOfInformation is
        // written at the width the decoder then expects.
        Advance();
        Emit(kEnd);
        Flush();
        return out_;
    }

private:
    static constexpr int kClear = 256;
    static constexpr int kEnd = 257;
    static constexpr int kTableEnd = 4094;

    // One more code is taken: the width grows once the next code no longer fits (the decoder,
    // one entry behind, grows one code early), and a full table starts over.
    void Advance() {
        ++next_;
        if (next_ == kTableEnd) {
            Emit(kClear);
            Reset();
        } else if (next_ > (1 << width_) - 1) {
            ++width_;
        }
    }

    void Reset() {
        table_.clear();
        next_ = 258;
        width_ = 9;
    }
    // Writes full bytes high bits first. At most 7 bits stay pending, so 7 + 12 bits always fit in
    // bits_.
    void Emit(int code) {
        bits_ = (bits_ << width_) | static_cast<std::uint32_t>(code);
        count_ += width_;
        while (count_ >= 8) {
            out_.push_back(static_cast<char>(bits_ >> (count_ - 8)));
            count_ -= 8;
        }
        // Keeps only the bits not yet written, so the next shift cannot push old bits past 32.
        bits_ &= (1u << count_) - 1;
    }
    void Flush() {
        // Left-aligns the last partial byte and zero-fills its low bits.
        if (count_ > 0) out_.push_back(static_cast<char>(bits_ << (8 - count_)));
        bits_ = 0;
        count_ = 0;
    }

    // Maps prefix code << 8 | byte to the string's code. Single bytes are their own codes and are
    // never stored.
    std::unordered_map<std::uint32_t, int> table_;
    int next_ = 258;
    int width_ = 9;
    std::uint32_t bits_ = 0;
    int count_ = 0;
    std::string out_;
};

}  // namespace

// --- Bilevel strip wrapper --------------------------------------------------------------------

void TPDFTIFFMaker::AddEntry(std::uint16_t tag, std::uint16_t type, std::uint32_t value) {
    Entries.push_back(TTIFFEntry{tag, type, 1, value});
}

void TPDFTIFFMaker::SaveToStream(TMemoryStream& stream) {
    const bool withResolution = HorizontalResolution > 0 && VerticalResolution > 0;
    const std::size_t stripEnd = 128 + Strip.size();
    const std::size_t rationals = RoundUp32(stripEnd);
    // A 100-byte strip ends at 228, so the rationals go at 256 and the directory at RoundUp32(256
    // + 16 + 32) = 320. Without resolution the directory goes at RoundUp32(288) = 288.
    const std::size_t directory = RoundUp32((withResolution ? rationals + 16 : rationals) + 32);

    Entries.clear();
    // Tags go in ascending order: compression 4 is Group 4, 5 is LZW and 3 is Group 3. Photometric
    // 1 makes zero black and 0 makes zero white. The whole image is one strip at 128.
    AddEntry(256, kLong, static_cast<std::uint32_t>(Columns));
    AddEntry(257, kLong, static_cast<std::uint32_t>(Rows));
    AddEntry(258, kShort, 1);
    if (Kind == kTIFFGroup4) AddEntry(259, kShort, 4);
    if (Kind == kTIFFLZW) AddEntry(259, kShort, 5);
    if (Kind == kTIFFGroup3OneD || Kind == kTIFFGroup3TwoD) AddEntry(259, kShort, 3);
    AddEntry(262, kShort, MinIsBlack ? 1 : 0);
    AddEntry(266, kShort, 1);
    AddEntry(273, kLong, 128);
    AddEntry(277, kShort, 1);
    AddEntry(278, kLong, static_cast<std::uint32_t>(Rows));
    AddEntry(279, kLong, static_cast<std::uint32_t>(Strip.size()));
    if (withResolution) {
        AddEntry(282, kRational, static_cast<std::uint32_t>(rationals));
        AddEntry(283, kRational, static_cast<std::uint32_t>(rationals + 8));
    }
    if (Kind == kTIFFGroup3OneD || Kind == kTIFFGroup3TwoD)
        AddEntry(292, kLong, (ByteAlign ? 4u : 0u) + (Kind == kTIFFGroup3TwoD ? 1u : 0u));
    if (Kind == kTIFFGroup4) AddEntry(293, kLong, 0);
    if (withResolution) AddEntry(296, kShort, 2);

    // Zero-filled up to the directory offset, so the gaps are zero bytes and the appended
    // directory starts where the header says. Byte 3 stays 0, completing 42 as a 16-bit value.
    std::string file(directory, '\0');
    file[0] = file[1] = 'I';
    file[2] = 42;
    Put32At(file, 4, static_cast<std::uint32_t>(directory));
    file.replace(128, Strip.size(), Strip);
    if (withResolution) {
        // Each resolution is the value over 1; unit 2 (tag 296) is inches.
        Put32At(file, rationals, static_cast<std::uint32_t>(HorizontalResolution));
        Put32At(file, rationals + 4, 1);
        Put32At(file, rationals + 8, static_cast<std::uint32_t>(VerticalResolution));
        Put32At(file, rationals + 12, 1);
    }
    Put16(file, static_cast<std::uint32_t>(Entries.size()));
    for (const TTIFFEntry& entry : Entries) PutEntry(file, entry);
    // A next-directory offset of 0 ends the chain.
    Put32(file, 0);

    // Replaces the stream's whole contents.
    stream.Clear();
    stream.Write(file.data(), static_cast<std::int64_t>(file.size()));
}

// --- Bitmaps as TIFF --------------------------------------------------------------------------

bool SaveBitmapAsTIFF(TBitmap& bitmap, TStream& stream, const TGDIPlusSettings&, double dpi) {
    if (bitmap.Empty() || !ImageSizeFits(bitmap.Width(), bitmap.Height())) return false;
    const std::unique_ptr<TBitmap> rgb = Bitmap24Copy(bitmap);
    const std::uint32_t width = static_cast<std::uint32_t>(rgb->Width());
    const std::uint32_t height = static_cast<std::uint32_t>(rgb->Height());
    const std::uint32_t rowBytes = width * 3;
    // A width of 1000 gives 3000-byte rows and 21 rows per strip, so 100 rows need 5 strips, the
    // last with 16 rows. Rows over 65536 bytes give 0 here, raised to 1.
    const std::uint32_t rowsPerStrip = std::max<std::uint32_t>(1, 65536 / rowBytes);
    const std::uint32_t strips = (height + rowsPerStrip - 1) / rowsPerStrip;

    std::string file;
    // The zero directory offset is patched once the directory's place is known.
    file.append("II*\0\0\0\0\0", 8);
    std::vector<std::uint32_t> offsets, counts;
    TIFFLZWEncoder encoder;
    std::string rows;
    for (std::uint32_t s = 0; s < strips; ++s) {
        rows.clear();
        const std::uint32_t last = std::min(height, (s + 1) * rowsPerStrip);
        for (std::uint32_t y = s * rowsPerStrip; y < last; ++y) {
            const BYTE* row = BitmapRow(*rgb, static_cast<int>(y));
            for (std::uint32_t x = 0; x < width; ++x) {
                // Each pixel's bytes are written in the order 2, 1, 0, the sample order recorded
                // below as RGB (photometric 2).
                rows.push_back(static_cast<char>(row[3 * x + 2]));
                rows.push_back(static_cast<char>(row[3 * x + 1]));
                rows.push_back(static_cast<char>(row[3 * x]));
            }
        }
        const std::string strip = encoder.Encode(reinterpret_cast<const std::uint8_t*>(rows.data()), rows.size());
        offsets.push_back(static_cast<std::uint32_t>(file.size()));
        counts.push_back(static_cast<std::uint32_t>(strip.size()));
        file += strip;
        // Even lengths keep every later strip and table at an even offset.
        if (file.size() & 1) file.push_back(0);
    }
    // Offsets and counts are 32-bit fields; a file this large is refused before anything reaches
    // the stream.
    if (file.size() > 0xFFFF0000u) return false;

    // Values that do not fit an entry: bits per sample, resolutions, strip tables.
    const auto bitsAt = static_cast<std::uint32_t>(file.size());
    // BitsPerSample needs three SHORTs, too many for an entry. A zero SHORT keeps the length at
    // eight.
    for (int i = 0; i < 3; ++i) Put16(file, 8);
    Put16(file, 0);
    // Stored in hundredths, so 300.5 dpi becomes 30050/100, written for X and then for Y.
    const double resolution = dpi > 0 && std::isfinite(dpi) && dpi < 1e6 ? dpi : 96;
    const auto resolutionAt = static_cast<std::uint32_t>(file.size());
    for (int i = 0; i < 2; ++i) {
        Put32(file, static_cast<std::uint32_t>(std::lround(resolution * 100)));
        Put32(file, 100);
    }
    // A single offset or count stays in the entry itself; several go out as a LONG array that the
    // entry points at.
    auto table = [&](const std::vector<std::uint32_t>& values) {
        if (values.size() == 1) return values[0];
        const auto at = static_cast<std::uint32_t>(file.size());
        for (std::uint32_t v : values) Put32(file, v);
        return at;
    };
    const std::uint32_t offsetsAt = table(offsets);
    const std::uint32_t countsAt = table(counts);

    // PlanarConfiguration 1 interleaves the three samples per pixel. The strip entries carry the
    // strip count, which tells a reader whether offsetsAt and countsAt are values or array
    // offsets.
    const std::vector<TTIFFEntry> entries = {{256, kLong, 1, width},
                                             {257, kLong, 1, height},
                                             {258, kShort, 3, bitsAt},
                                             {259, kShort, 1, 5},
                                             {262, kShort, 1, 2},
                                             {273, kLong, strips, offsetsAt},
                                             {277, kShort, 1, 3},
                                             {278, kLong, 1, rowsPerStrip},
                                             {279, kLong, strips, countsAt},
                                             {282, kRational, 1, resolutionAt},
                                             {283, kRational, 1, resolutionAt + 8},
                                             {284, kShort, 1, 1},
                                             {296, kShort, 1, 2}};
    // Every piece appended after the header has an even length, so the directory starts at an even
    // offset.
    Put32At(file, 4, static_cast<std::uint32_t>(file.size()));
    Put16(file, static_cast<std::uint32_t>(entries.size()));
    for (const TTIFFEntry& entry : entries) PutEntry(file, entry);
    Put32(file, 0);
    // True only when the stream takes every byte.
    return stream.Write(file.data(), static_cast<std::int64_t>(file.size())) == static_cast<std::int64_t>(file.size());
}

}  // namespace parch
