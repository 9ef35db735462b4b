#include "pdf/core/ScrivletFilters.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/Streams.h"
#include "platform/os/LargeBuffers.h"

namespace parch {

namespace {

[[noreturn]] void ThrowTooLarge() {
    throw EPDFDamagedData("Decoded stream data exceeds the size limit");
}

void CheckLimit(std::size_t size, std::size_t limit) {
    if (size > limit) ThrowTooLarge();
}

// No deflate data expand beyond this: an expected size above it is not believed.
constexpr std::size_t kMaxDeflateRatio = 1032;

std::uint8_t Byte(std::string_view data, std::size_t index) {
    return static_cast<std::uint8_t>(data[index]);
}

// --- Flate -------------------------------------------------------------------------------------

}  // namespace

// Outside the unnamed namespace: the row reader's state holds one.
class Inflater {
public:
    // windowBits as inflateInit2 takes them: 15 for zlib data, -15 for raw deflate data.
    explicit Inflater(int windowBits = 15) { ok_ = inflateInit2(&stream_, windowBits) == Z_OK; }
    ~Inflater() {
        if (ok_) inflateEnd(&stream_);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    std::string Run(std::string_view data, std::size_t limit, std::size_t expectedSize) {
        if (!ok_) return {};
        std::string out;
        std::size_t produced = 0;
        std::size_t inputLeft = data.size();
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        // One byte beyond the limit tells a stream that reaches the limit from one that breaks it.
        const std::size_t window = limit == SIZE_MAX ? limit : limit + 1;
        for (;;) {
            if (stream_.avail_in == 0 && inputLeft > 0) {
                stream_.avail_in = static_cast<uInt>(std::min<std::size_t>(inputLeft, UINT_MAX));
                inputLeft -= stream_.avail_in;
            }
            if (produced == out.size()) {
                if (out.size() >= window) ThrowTooLarge();
                // A size the caller expects is taken when the data could inflate to it, so that
                // one buffer is made once and no more is cleared than the data fills; without
                // one, flate data commonly expands three- to tenfold. Never no room at all: an
                // empty body (a header alone) still has its end to find.
                const std::size_t guess = (data.size() * 4 + 256) / 256 * 256;
                const std::size_t expected = std::min(expectedSize, data.size() * kMaxDeflateRatio) + 1;
                const std::size_t start = out.empty() ? (expectedSize > 0 ? expected : guess) : 0;
                ResizeStringForFilling(out, std::min(window, std::max(start, out.size() * 2)));
            }
            const std::size_t room = std::min<std::size_t>(out.size() - produced, UINT_MAX);
            stream_.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
            stream_.avail_out = static_cast<uInt>(room);
            const int result = inflate(&stream_, Z_NO_FLUSH);
            produced += room - stream_.avail_out;
            if (result == Z_STREAM_ERROR || result == Z_MEM_ERROR) return {};
            reachedEnd_ = result == Z_STREAM_END;
            // Stream end, damage, a preset dictionary we do not have: keep what was decoded.
            if (result == Z_STREAM_END || result == Z_DATA_ERROR || result == Z_NEED_DICT) break;
            if (result == Z_BUF_ERROR && stream_.avail_out > 0) break;
            // Input used up before the stream end: a cut stream.
            if (stream_.avail_in == 0 && inputLeft == 0 && stream_.avail_out > 0) break;
        }
        CheckLimit(produced, limit);
        out.resize(produced);
        return out;
    }
    // Whether the last Run found the stream's end (not damage, a cut or a missing dictionary).
    bool ReachedEnd() const { return reachedEnd_; }

    // Piecewise use, for readers that take the output in parts: Start once, then each Read
    // fills up to `size` bytes, fewer once the stream has ended (or broke off: what was decoded
    // before the damage stands).
    void Start(std::string_view data) {
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        stream_.avail_in = 0;
        inputLeft_ = data.size();
        ended_ = !ok_;
    }
    std::size_t Read(std::uint8_t* out, std::size_t size) {
        std::size_t produced = 0;
        while (!ended_ && produced < size) {
            if (stream_.avail_in == 0 && inputLeft_ > 0) {
                stream_.avail_in = static_cast<uInt>(std::min<std::size_t>(inputLeft_, UINT_MAX));
                inputLeft_ -= stream_.avail_in;
            }
            const std::size_t room = std::min<std::size_t>(size - produced, UINT_MAX);
            stream_.next_out = out + produced;
            stream_.avail_out = static_cast<uInt>(room);
            const int result = inflate(&stream_, Z_NO_FLUSH);
            produced += room - stream_.avail_out;
            ended_ = result == Z_STREAM_END || result == Z_DATA_ERROR || result == Z_NEED_DICT ||
                     result == Z_STREAM_ERROR || result == Z_MEM_ERROR ||
                     (result == Z_BUF_ERROR && stream_.avail_out > 0) ||
                     (stream_.avail_in == 0 && inputLeft_ == 0 && stream_.avail_out > 0);
        }
        return produced;
    }

private:
    z_stream stream_{};
    bool ok_ = false;
    std::size_t inputLeft_ = 0;
    bool ended_ = true;
    bool reachedEnd_ = false;
};

namespace {

// --- Predictors --------------------------------------------------------------------------------

struct PixelLayout {
    std::size_t BytesPerPixel;
    std::size_t RowLength;
};

// Bits beyond which a row could not fit any data we hold.
constexpr std::int64_t kMaxRowBits = std::int64_t{1} << 40;

bool LayoutOf(const TPDFPredictorParms& parms, PixelLayout& layout) {
    if (parms.Colors < 1 || parms.Columns < 1 || parms.BitsPerComponent < 1 || parms.BitsPerComponent > 16)
        return false;
    const std::int64_t bitsPerPixel = std::int64_t{parms.Colors} * parms.BitsPerComponent;
    if (parms.Columns > kMaxRowBits / bitsPerPixel) return false;
    const std::int64_t rowBits = bitsPerPixel * parms.Columns;
    layout.BytesPerPixel = static_cast<std::size_t>((bitsPerPixel + 7) / 8);
    layout.RowLength = static_cast<std::size_t>((rowBits + 7) / 8);
    return true;
}

// The component at `index` of a row of packed components of `bits` bits, most significant first.
unsigned ReadComponent(const std::uint8_t* row, std::size_t index, int bits) {
    std::size_t bit = index * static_cast<std::size_t>(bits);
    unsigned value = 0;
    for (int i = 0; i < bits; ++i, ++bit) value = (value << 1) | ((row[bit / 8] >> (7 - bit % 8)) & 1u);
    return value;
}

void WriteComponent(std::uint8_t* row, std::size_t index, int bits, unsigned value) {
    std::size_t bit = index * static_cast<std::size_t>(bits) + static_cast<std::size_t>(bits) - 1;
    for (int i = 0; i < bits; ++i, --bit, value >>= 1) {
        const auto mask = static_cast<std::uint8_t>(1u << (7 - bit % 8));
        row[bit / 8] = static_cast<std::uint8_t>((value & 1u) ? (row[bit / 8] | mask) : (row[bit / 8] & ~mask));
    }
}

// TIFF predictor 2: each component is the difference to the same component of the pixel to
// its left, modulo its own size.
void UndoTiffRow(std::uint8_t* row, const TPDFPredictorParms& parms, const PixelLayout& layout) {
    const std::size_t colors = static_cast<std::size_t>(parms.Colors);
    const int bits = parms.BitsPerComponent;
    if (bits == 8) {
        for (std::size_t i = colors; i < layout.RowLength; ++i)
            row[i] = static_cast<std::uint8_t>(row[i] + row[i - colors]);
        return;
    }
    const std::size_t components = colors * static_cast<std::size_t>(parms.Columns);
    if (bits == 16) {
        for (std::size_t i = colors; i < components; ++i) {
            const unsigned left = (unsigned{row[2 * (i - colors)]} << 8) | row[2 * (i - colors) + 1];
            const unsigned value = ((unsigned{row[2 * i]} << 8) | row[2 * i + 1]) + left;
            row[2 * i] = static_cast<std::uint8_t>(value >> 8);
            row[2 * i + 1] = static_cast<std::uint8_t>(value);
        }
        return;
    }
    const unsigned mask = (1u << bits) - 1;
    for (std::size_t i = colors; i < components; ++i)
        WriteComponent(row, i, bits, (ReadComponent(row, i, bits) + ReadComponent(row, i - colors, bits)) & mask);
}

std::uint8_t Paeth(int left, int above, int upperLeft) {
    const int estimate = left + above - upperLeft;
    const int toLeft = std::abs(estimate - left);
    const int toAbove = std::abs(estimate - above);
    const int toUpperLeft = std::abs(estimate - upperLeft);
    if (toLeft <= toAbove && toLeft <= toUpperLeft) return static_cast<std::uint8_t>(left);
    if (toAbove <= toUpperLeft) return static_cast<std::uint8_t>(above);
    return static_cast<std::uint8_t>(upperLeft);
}

// One PNG row in place; `above` is the decoded previous row, or nil for the first.
void UndoPngRow(std::uint8_t filterType, std::uint8_t* row, const std::uint8_t* above, const PixelLayout& layout) {
    const std::size_t bpp = layout.BytesPerPixel;
    const std::size_t length = layout.RowLength;
    switch (filterType) {
        case 1:
            for (std::size_t i = bpp; i < length; ++i) row[i] = static_cast<std::uint8_t>(row[i] + row[i - bpp]);
            break;
        case 2:
            if (above)
                for (std::size_t i = 0; i < length; ++i) row[i] = static_cast<std::uint8_t>(row[i] + above[i]);
            break;
        case 3:
            for (std::size_t i = 0; i < length; ++i) {
                const int left = i >= bpp ? row[i - bpp] : 0;
                const int up = above ? above[i] : 0;
                row[i] = static_cast<std::uint8_t>(row[i] + (left + up) / 2);
            }
            break;
        case 4:
            for (std::size_t i = 0; i < length; ++i) {
                const int left = i >= bpp ? row[i - bpp] : 0;
                const int up = above ? above[i] : 0;
                const int upperLeft = (above && i >= bpp) ? above[i - bpp] : 0;
                row[i] = static_cast<std::uint8_t>(row[i] + Paeth(left, up, upperLeft));
            }
            break;
        default: break;
    }
}

// --- ASCII85 -----------------------------------------------------------------------------------

constexpr std::uint64_t kMaxGroupValue = 0xFFFFFFFFull;

std::uint64_t GroupValue(const char* digits) {
    std::uint64_t value = 0;
    for (int i = 0; i < 5; ++i)
        value = value * 85 + static_cast<std::uint64_t>(static_cast<std::uint8_t>(digits[i]) - 33);
    return value;
}

void AppendGroup(std::string& out, std::uint64_t value, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) out += static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
}

// Encodes one group of 1 to 4 bytes (a short group padded with zeros).
void EncodeGroup(const std::uint8_t* bytes, std::size_t count, std::string& line) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | (i < count ? bytes[i] : 0);
    if (count == 4 && value == 0) {
        line += 'z';
        return;
    }
    char digits[5];
    for (int i = 4; i >= 0; --i, value /= 85) digits[i] = static_cast<char>('!' + value % 85);
    line.append(digits, count + 1);
}

class ASCII85Writer {
public:
    explicit ASCII85Writer(TStream& destination) : destination_(destination) {}

    void Group(const std::uint8_t* bytes, std::size_t count) {
        EncodeGroup(bytes, count, line_);
        if (line_.size() > 70) {
            line_ += "\r\n";
            Flush();
        }
    }
    void Finish() {
        line_ += "~>";
        Flush();
    }

private:
    void Flush() {
        destination_.WriteString(line_);
        line_.clear();
    }

    TStream& destination_;
    std::string line_;
};

// --- LZW ---------------------------------------------------------------------------------------

constexpr unsigned kLZWEndCode = 257;
constexpr unsigned kLZWFirstFree = 258;
constexpr unsigned kLZWTableSize = 4096;

class LZWReader {
public:
    LZWReader(std::string_view data, int bitOrder) : data_(data), mostSignificantFirst_(bitOrder != 0) {}

    // The next code, or the end code when fewer than `width` bits are left.
    unsigned Next(int width) {
        while (held_ < width) {
            if (next_ >= data_.size()) return kLZWEndCode;
            const std::uint32_t byte = Byte(data_, next_++);
            bits_ = mostSignificantFirst_ ? (bits_ << 8) | byte : bits_ | (byte << held_);
            held_ += 8;
        }
        held_ -= width;
        const std::uint32_t mask = (1u << width) - 1;
        if (mostSignificantFirst_) return (bits_ >> held_) & mask;
        const unsigned code = bits_ & mask;
        bits_ >>= width;
        return code;
    }

private:
    std::string_view data_;
    bool mostSignificantFirst_;
    std::size_t next_ = 0;
    std::uint32_t bits_ = 0;  // at most 7 + 12 bits are held
    int held_ = 0;
};

// The string table, each entry a known entry plus one byte: an entry costs the same whatever
// its length, and a code's string is written straight into the output.
class LZWTable {
public:
    LZWTable() {
        for (unsigned i = 0; i < 256; ++i) {
            const auto byte = static_cast<std::uint8_t>(i);
            entries_[i] = {kNone, byte, byte, 1};
        }
    }

    std::uint8_t First(unsigned code) const { return entries_[code].first; }
    void Add(unsigned at, unsigned prefix, std::uint8_t last) {
        const Entry& before = entries_[prefix];
        entries_[at] = {prefix, last, before.first, before.length + 1};
    }
    // Appends the code's string to `out`, within `limit` bytes in all.
    void Write(unsigned code, std::string& out, std::size_t limit) const {
        const std::size_t length = entries_[code].length;
        const std::size_t end = out.size() + length;
        CheckLimit(end, limit);
        out.resize(end);
        for (std::size_t at = end; at > end - length; code = entries_[code].prefix)
            out[--at] = static_cast<char>(entries_[code].last);
    }

private:
    static constexpr unsigned kNone = kLZWTableSize;
    struct Entry {
        unsigned prefix = kNone;
        std::uint8_t last = 0;
        std::uint8_t first = 0;
        std::uint32_t length = 0;
    };
    std::array<Entry, kLZWTableSize> entries_;
};

}  // namespace

// --- Public functions --------------------------------------------------------------------------

std::string FlateCompressStr(std::string_view data) {
    if (data.empty()) return {};
    z_stream stream{};
    if (deflateInit(&stream, Z_DEFAULT_COMPRESSION) != Z_OK) return {};
    // Room for the worst case is reserved but not filled: the pages that the deflated bytes
    // never reach (most of them, for pictures) are never touched.
    std::string out;
    out.reserve(compressBound(static_cast<uLong>(data.size())));
    std::array<Bytef, 16384> piece;
    const auto* next = reinterpret_cast<const Bytef*>(data.data());
    std::size_t left = data.size();
    int status = Z_OK;
    while (status == Z_OK) {
        if (stream.avail_in == 0) {
            stream.next_in = const_cast<Bytef*>(next);
            stream.avail_in = static_cast<uInt>(std::min<std::size_t>(left, UINT_MAX));
            next += stream.avail_in;
            left -= stream.avail_in;
        }
        stream.next_out = piece.data();
        stream.avail_out = static_cast<uInt>(piece.size());
        status = deflate(&stream, left ? Z_NO_FLUSH : Z_FINISH);
        out.append(reinterpret_cast<const char*>(piece.data()), piece.size() - stream.avail_out);
    }
    deflateEnd(&stream);
    if (status != Z_STREAM_END) return {};
    return out;
}

// A zlib header that says deflate and passes its check, but claims a window beyond 32K: zlib
// refuses it, yet the deflate data after it are as good as any.
bool FlateHeaderOnlyOverstatesWindow(std::string_view data) {
    if (data.size() < 2) return false;
    const unsigned method = Byte(data, 0) & 0x0F, window = Byte(data, 0) >> 4;
    return method == 8 && window > 7 && ((Byte(data, 0) << 8) | Byte(data, 1)) % 31 == 0;
}

std::string FlateDecompressStr(std::string_view data, std::size_t limit, std::size_t expectedSize) {
    if (data.empty()) return {};
    if (FlateHeaderOnlyOverstatesWindow(data)) return Inflater(-15).Run(data.substr(2), limit, expectedSize);
    return Inflater().Run(data, limit, expectedSize);
}

bool FlateDataReachesEnd(std::string_view data) {
    if (data.empty()) return false;
    const bool raw = FlateHeaderOnlyOverstatesWindow(data);
    Inflater inflater(raw ? -15 : 15);
    inflater.Run(raw ? data.substr(2) : data, kMaxDecodedSize, 0);
    return inflater.ReachedEnd();
}

namespace {

// One row of a predictor's output from its coded row (a PNG row with its filter byte first),
// written to `row`, which may overlap the coded row; a PNG row reads the previous output row
// `above` (none for the first).
void UndoPredictorRow(const std::uint8_t* coded, std::uint8_t* row, const std::uint8_t* above,
                      const TPDFPredictorParms& parms, const PixelLayout& layout) {
    const bool png = parms.Predictor >= 10;
    const std::uint8_t filter = png ? coded[0] : 0;
    std::memmove(row, coded + (png ? 1 : 0), layout.RowLength);
    if (png)
        UndoPngRow(filter, row, above, layout);
    else if (parms.Predictor == 2)
        UndoTiffRow(row, parms, layout);
}

}  // namespace

struct TPDFFlateRowReader::State {
    explicit State(bool raw) : Inflater(raw ? -15 : 15) {}
    parch::Inflater Inflater;
    // With a predictor: its parameters, the row as inflated (a PNG row with its filter byte) and
    // the row given before (a PNG row's upper neighbour), once there is one.
    TPDFPredictorParms Predictor;
    std::vector<std::uint8_t> Coded;
    std::vector<std::uint8_t> Above;
    bool AfterFirst = false;
};

TPDFFlateRowReader::TPDFFlateRowReader(std::string_view data, std::size_t rowLength,
                                       const TPDFPredictorParms& predictor)
    : row_(rowLength, 0) {
    const bool raw = FlateHeaderOnlyOverstatesWindow(data);
    state_ = std::make_unique<State>(raw);
    state_->Inflater.Start(raw ? data.substr(2) : data);
    PixelLayout layout{};
    if (predictor.Predictor >= 2 && LayoutOf(predictor, layout) && layout.RowLength == rowLength) {
        state_->Predictor = predictor;
        state_->Coded.resize(rowLength + (predictor.Predictor >= 10 ? 1 : 0));
    }
}

TPDFFlateRowReader::~TPDFFlateRowReader() = default;

const std::uint8_t* TPDFFlateRowReader::NextRow() {
    State& state = *state_;
    if (state.Coded.empty()) {
        const std::size_t filled = state.Inflater.Read(row_.data(), row_.size());
        std::fill(row_.begin() + static_cast<std::ptrdiff_t>(filled), row_.end(), std::uint8_t{0});
        return row_.data();
    }
    if (state.Inflater.Read(state.Coded.data(), state.Coded.size()) < state.Coded.size()) {
        std::fill(row_.begin(), row_.end(), std::uint8_t{0});
        return row_.data();
    }
    // The row given before becomes the one above; its buffer takes the new row.
    std::swap(row_, state.Above);
    row_.resize(state.Above.size());
    PixelLayout layout{};
    LayoutOf(state.Predictor, layout);
    UndoPredictorRow(state.Coded.data(), row_.data(), state.AfterFirst ? state.Above.data() : nullptr, state.Predictor,
                     layout);
    state.AfterFirst = true;
    return row_.data();
}

std::size_t PredictorRowLength(const TPDFPredictorParms& parms) {
    PixelLayout layout{};
    return LayoutOf(parms, layout) ? layout.RowLength : 0;
}

std::string FlateDecodePredicted(std::string_view data, const TPDFFlateParms& parms, std::size_t limit,
                                 std::size_t expectedSize) {
    std::string decoded = FlateDecompressStr(data, limit, expectedSize);
    UndoPredictorInPlace(decoded, parms);
    return decoded;
}

std::string UndoPredictor(std::string_view data, const TPDFPredictorParms& parms) {
    std::string out(data);
    UndoPredictorInPlace(out, parms);
    return out;
}

// Each row moves down over the filter bytes before it (a row never lands beyond its own
// source), so no second buffer is needed.
void UndoPredictorInPlace(std::string& data, const TPDFPredictorParms& parms) {
    PixelLayout layout{};
    if (parms.Predictor < 2 || !LayoutOf(parms, layout)) return;
    const bool png = parms.Predictor >= 10;
    const std::size_t stride = layout.RowLength + (png ? 1 : 0);
    const std::size_t rows = data.size() / stride;
    auto* bytes = reinterpret_cast<std::uint8_t*>(data.data());
    for (std::size_t r = 0; r < rows; ++r) {
        std::uint8_t* row = bytes + r * layout.RowLength;
        UndoPredictorRow(bytes + r * stride, row, r > 0 ? row - layout.RowLength : nullptr, parms, layout);
    }
    data.resize(rows * layout.RowLength);
}

std::string ASCII85DecodeStr(std::string_view data, std::size_t limit) {
    // Each "z" spells out a whole group: stop before the text alone outgrows the limit.
    const std::size_t maxText = limit / 4 * 5 + 16;
    std::string text;
    text.reserve(std::min(data.size(), maxText));
    for (char c : data) {
        if (text.size() > maxText) ThrowTooLarge();
        if (c == 'z')
            text += "!!!!!";
        else if ((c >= '!' && c <= 'u') || c == '~')
            text += c;
    }
    if (text.size() < 2 || text.compare(text.size() - 2, 2, "~>") != 0) return {};
    text.resize(text.size() - 2);

    const std::size_t whole = text.size() / 5 * 5;
    const std::size_t rest = text.size() - whole;
    const std::size_t size = whole / 5 * 4 + (rest >= 2 ? rest - 1 : 0);
    CheckLimit(size, limit);
    std::string out;
    out.reserve(size);
    for (std::size_t i = 0; i < whole; i += 5) {
        const std::uint64_t value = GroupValue(text.data() + i);
        AppendGroup(out, value > kMaxGroupValue ? 0 : value, 4);
    }
    if (rest >= 2) {
        char group[5] = {'u', 'u', 'u', 'u', 'u'};
        std::memcpy(group, text.data() + whole, rest);
        const std::uint64_t value = GroupValue(group);
        AppendGroup(out, value >= kMaxGroupValue ? 0 : value, rest - 1);
    }
    return out;
}

void ASCII85EncodeStream(TStream& source, TStream& destination) {
    source.SetPosition(0);
    ASCII85Writer writer(destination);
    std::array<std::uint8_t, 4> group{};
    for (;;) {
        // A stream may hand over fewer bytes than asked before its end.
        std::size_t count = 0;
        while (count < group.size()) {
            const std::int64_t got = source.Read(group.data() + count, static_cast<std::int64_t>(group.size() - count));
            if (got <= 0) break;
            count += static_cast<std::size_t>(got);
        }
        if (count == 0) break;
        writer.Group(group.data(), count);
        if (count < group.size()) break;
    }
    writer.Finish();
}

std::string ASCII85EncodeStr(std::string_view data) {
    TStringStream source{std::string(data)};
    TStringStream destination;
    ASCII85EncodeStream(source, destination);
    return destination.DataString();
}

namespace {

// Walks the runs of run-length data: `copy`(offset, count) for a literal run of the data's own
// bytes, `repeat`(byte, count) for a repeated byte. A literal run cut short by the data's end
// gives what there is; the end-of-data code or a repeat without its byte ends the walk.
template <typename Copy, typename Repeat>
void WalkRuns(std::string_view data, Copy&& copy, Repeat&& repeat) {
    std::size_t i = 0;
    while (i < data.size()) {
        const std::uint8_t length = Byte(data, i++);
        if (length == 128) break;
        if (length < 128) {
            const std::size_t count = std::min<std::size_t>(length + 1u, data.size() - i);
            copy(i, count);
            i += count;
        } else {
            if (i >= data.size()) break;
            repeat(data[i++], 257u - length);
        }
    }
}

}  // namespace

// The output is sized by a first walk over the runs, so that megabytes of output are written
// once into their place instead of grown by doubling.
std::string RunLengthDecodeStr(std::string_view data, std::size_t limit) {
    std::size_t size = 0;
    WalkRuns(
        data, [&size](std::size_t, std::size_t count) { size += count; },
        [&size](char, std::size_t count) { size += count; });
    CheckLimit(size, limit);
    std::string out(size, '\0');
    char* at = out.data();
    WalkRuns(
        data,
        [&](std::size_t offset, std::size_t count) {
            std::memcpy(at, data.data() + offset, count);
            at += count;
        },
        [&at](char byte, std::size_t count) {
            std::memset(at, byte, count);
            at += count;
        });
    return out;
}

std::string TPDFLZWDecompressor::Decompress(std::string_view data) {
    const int startWidth = std::clamp(StartWidth, 9, 12);
    const unsigned resetCode = 1u << (startWidth - 1);
    int width = startWidth;
    unsigned nextEntry = kLZWFirstFree;
    auto widenAt = [&] { return (1u << width) - (EarlyChange ? 2 : 1); };
    // Entries are made in order after each reset, so the codes below the next entry hold one.
    auto holds = [&](unsigned code) { return code < 256 || (code >= kLZWFirstFree && code < nextEntry); };

    LZWTable table;
    std::string out;
    LZWReader reader(data, BitOrder);
    unsigned previous = kLZWTableSize;  // none: the next code makes no entry
    for (unsigned code; (code = reader.Next(width)) != kLZWEndCode;) {
        if (code == resetCode) {
            width = startWidth;
            nextEntry = kLZWFirstFree;
            previous = kLZWTableSize;
            continue;
        }
        const bool known = holds(code);
        // A code not yet in the table can only be the one about to be made: the previous string
        // plus its own first byte. Anything else is damage, where the data ends.
        if (!known && (code != nextEntry || previous == kLZWTableSize)) break;
        // A full table takes no more entries; codes go on reading it as it stands.
        if (previous != kLZWTableSize && nextEntry < kLZWTableSize) {
            table.Add(nextEntry, previous, known ? table.First(code) : table.First(previous));
            if (nextEntry == widenAt() && width < 12) ++width;
            ++nextEntry;
        }
        table.Write(code, out, Limit);
        previous = code;
    }
    return out;
}

std::string TPDFLZWDecompressor::DecompressWithParms(std::string_view data, const TPDFLZWParms& parms) {
    std::string decoded = Decompress(data);
    UndoPredictorInPlace(decoded, parms);
    return decoded;
}

}  // namespace parch
