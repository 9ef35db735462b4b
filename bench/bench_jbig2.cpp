// JBIG2 decoding against libjbig2dec in the same process, on A4 pages at 300 dpi (2,480 x
// 3,508). Three synthetic pages: a generic region (template 0, typical prediction), a symbol
// dictionary with a text region, and a pattern dictionary with a halftone region, encoded here
// with this file's own arithmetic (MQ) coder once per run. Two real ones: a page of a Debian
// manual rendered by pdftoppm -mono, coded by tools/make_jbig2_fixtures.py --manual (made once
// into the cache folder) as one generic region, and as a scanner's encoder codes a page: a
// symbol dictionary of its connected components in exact-match classes, in the globals, and a
// text region placing them. Debian 12 packages no JBIG2 encoder (jbig2enc is not in it), so
// the coding is our own in both. Before anything is timed the two decoders' pages are compared
// pixel by pixel; a difference skips the benchmark. Each side decodes the same bytes into a page
// of its own, freed again; "vs_jbig2dec" is the median of the repetitions' ratios of our time
// over jbig2dec's.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "PeerComparison.h"
#include "platform/os/Process.h"

#include "pdf/images/ScrivletJBIG2.h"
#include "pdf/images/ScrivletJBIG2Arith.h"

// Last: the peer's header defines names that clash with the standard library's headers.
#include <jbig2.h>

namespace {

using parch::bench::CompareWithPeers;
using Bytes = std::vector<std::uint8_t>;

// Every synthetic page and region takes these sizes, and the halftone grid below is worked out
// from them.
constexpr int kPageWidth = 2480;
constexpr int kPageHeight = 3508;

// ---- input encoding

// One byte per pixel, with a white margin so context pixels never need bounds checks.
class Picture {
public:
    // Zero means white, margin included. A 2480 x 3508 picture holds (2480 + 16) x (3508 + 16)
    // bytes.
    Picture(int width, int height)
        : width_(width),
          height_(height),
          pixels_(static_cast<std::size_t>(width + 2 * kMargin) * (height + 2 * kMargin), 0) {}
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Get and Set accept x from -8 to width + 7 and y from -8 to height + 7 without leaving the
    // vector. That is how context reads near the edges see white.
    std::uint8_t Get(int x, int y) const { return pixels_[Index(x, y)]; }
    void Set(int x, int y, std::uint8_t value) { pixels_[Index(x, y)] = value; }
    // Clips at the right and bottom edges only. Callers pass starts inside the picture.
    void Fill(int x, int y, int w, int h) {
        for (int j = y; j < y + h && j < height_; ++j) {
            for (int i = x; i < x + w && i < width_; ++i) Set(i, j, 1);
        }
    }

private:
    // Must cover the farthest context reach: two rows up, four pixels left, and an AT pixel eight
    // to the left in the pattern dictionary.
    static constexpr int kMargin = 8;
    std::size_t Index(int x, int y) const {
        return static_cast<std::size_t>(y + kMargin) * static_cast<std::size_t>(width_ + 2 * kMargin) +
               static_cast<std::size_t>(x + kMargin);
    }
    int width_;
    int height_;
    std::vector<std::uint8_t> pixels_;
};

// Arithmetic coder over the same probability table the decoder reads. a_ is the interval width, c_
// is the code register, and ct_ counts the shifts left until the next byte leaves c_.
class MQEncoder {
public:
    // Starts the output with a zero byte so that ByteOut always has a previous byte to test for
    // 0xFF or to carry into. Finish drops that byte; a_ starts at 0x8000 and ct_ at 12 before the
    // first byte.
    MQEncoder() { bytes_.push_back(0); }
    // Each context byte keeps a table state index in its upper seven bits and the more probable
    // symbol in its low bit. Coding a bit updates that byte in place, so a context vector must not
    // be shared between unrelated streams.
    void Encode(std::vector<std::uint8_t>& contexts, std::uint32_t context, int bit) {
        std::uint8_t& cx = contexts[context];
        const auto& entry = parch::kJBIG2QeTable[cx >> 1];
        const int mps = cx & 1;
        // Shifted down 16 bits to the scale of a_, which renormalisation keeps at or above 0x8000.
        const std::uint32_t qe = entry.Qe >> 16;
        a_ -= qe;
        if (bit == mps) {
            // a_ still holds bit 0x8000 after the subtraction, so the probable symbol costs no
            // shift and the state stays the same.
            if (a_ & 0x8000) {
                c_ += qe;
                return;
            }
            // Conditional exchange: when the remaining interval is smaller than qe, the two halves
            // swap so the coded symbol gets the larger one.
            if (a_ < qe) {
                a_ = qe;
            } else {
                c_ += qe;
            }
            cx = static_cast<std::uint8_t>((entry.Nmps << 1) | mps);
        } else {
            if (a_ < qe) {
                c_ += qe;
            } else {
                a_ = qe;
            }
            // On states whose Switch flag is set, an improbable symbol flips which symbol is the
            // probable one.
            cx = static_cast<std::uint8_t>((entry.Nlps << 1) | (entry.Switch ? 1 - mps : mps));
        }
        // Doubles a_ and c_ until bit 0x8000 of a_ is set again, handing a byte to ByteOut
        // whenever ct_ runs out.
        do {
            a_ <<= 1;
            c_ <<= 1;
            if (--ct_ == 0) ByteOut();
        } while ((a_ & 0x8000) == 0);
    }
    // Sign bit first, then a prefix of ones ending in a zero (none in the last class), then the
    // magnitude less the class offset in Bits bits. Example: value 10 skips class 0 because 10 >=
    // 4, stops at class 1 because 10 < 20, and codes sign 0, prefix 1 0, then 6 as 0110.
    void EncodeInt(std::vector<std::uint8_t>& contexts, std::int64_t value) {
        const std::uint64_t magnitude =
            value < 0 ? static_cast<std::uint64_t>(-value) : static_cast<std::uint64_t>(value);
        // Every integer restarts its context chain at 1, so the same value always walks the same
        // contexts.
        prev_ = 1;
        IntBit(contexts, value < 0);
        static constexpr struct {
            int Ones;
            int Bits;
            std::uint64_t Offset;
        } kClasses[] = {{0, 2, 0}, {1, 4, 4}, {2, 6, 20}, {3, 8, 84}, {4, 12, 340}, {5, 32, 4436}};
        for (int k = 0; k < 6; ++k) {
            if (k < 5 && magnitude >= kClasses[k + 1].Offset) continue;
            for (int i = 0; i < kClasses[k].Ones; ++i) IntBit(contexts, 1);
            if (k < 5) IntBit(contexts, 0);
            for (int i = kClasses[k].Bits - 1; i >= 0; --i)
                IntBit(contexts, static_cast<int>(((magnitude - kClasses[k].Offset) >> i) & 1));
            return;
        }
    }
    // The out-of-band value: a sign of 1 with a magnitude prefix of 0 and zero bits, which no
    // ordinary value produces.
    void EncodeOutOfBand(std::vector<std::uint8_t>& contexts) {
        prev_ = 1;
        for (int bit : {1, 0, 0, 0}) IntBit(contexts, bit);
    }
    // Symbol IDs use a fixed code length, most significant bit first, each bit in the context of
    // the bits before it with a leading 1. With length 7 the context stays below 128, so a
    // 256-entry vector suffices.
    void EncodeIAID(std::vector<std::uint8_t>& contexts, int codeLength, std::uint32_t id) {
        std::uint32_t prev = 1;
        for (int i = codeLength - 1; i >= 0; --i) {
            const int bit = static_cast<int>((id >> i) & 1);
            Encode(contexts, prev, bit);
            prev = (prev << 1) | static_cast<std::uint32_t>(bit);
        }
    }
    // Picks a final code value inside the interval with as many trailing ones as it can, then
    // pushes two bytes out through ByteOut so carries and stuffing apply to them too.
    Bytes Finish() {
        const std::uint32_t temp = c_ + a_;
        c_ |= 0xFFFF;
        if (c_ >= temp) c_ -= 0x8000;
        c_ <<= ct_;
        ByteOut();
        c_ <<= ct_;
        ByteOut();
        Bytes out(bytes_.begin() + 1, bytes_.end());
        // The trailing pair must follow a 0xFF, so one is added only when the last coded byte is
        // not already 0xFF.
        if (out.empty() || out.back() != 0xFF) out.push_back(0xFF);
        out.push_back(0xAC);
        return out;
    }

private:
    // Shifts the bit into prev_ while prev_ stays under 256. After that it keeps the low eight
    // bits and holds bit 8 set, so contexts stay in 256..511 and each integer kind needs 512
    // entries.
    void IntBit(std::vector<std::uint8_t>& contexts, int bit) {
        Encode(contexts, prev_, bit);
        prev_ = prev_ < 256 ? (prev_ << 1) | static_cast<std::uint32_t>(bit)
                            : (((prev_ << 1) | static_cast<std::uint32_t>(bit)) & 511u) | 256u;
    }
    // After a 0xFF only seven bits go into the next byte, so no byte pair in the output reads
    // above 0xFF8F.
    void ByteOut() {
        if (bytes_.back() == 0xFF) {
            bytes_.push_back(static_cast<std::uint8_t>(c_ >> 20));
            c_ &= 0xFFFFF;
            ct_ = 7;
        } else if (c_ < 0x8000000) {
            bytes_.push_back(static_cast<std::uint8_t>(c_ >> 19));
            c_ &= 0x7FFFF;
            ct_ = 8;
        } else {
            // The carry goes into the byte already written. If that turns it into 0xFF, the
            // following byte gets the seven-bit treatment.
            ++bytes_.back();
            if (bytes_.back() == 0xFF) {
                c_ &= 0x7FFFFFF;
                bytes_.push_back(static_cast<std::uint8_t>(c_ >> 20));
                c_ &= 0xFFFFF;
                ct_ = 7;
            } else {
                bytes_.push_back(static_cast<std::uint8_t>(c_ >> 19));
                c_ &= 0x7FFFF;
                ct_ = 8;
            }
        }
    }
    Bytes bytes_;
    std::uint32_t a_ = 0x8000;
    std::uint32_t c_ = 0;
    int ct_ = 12;
    std::uint32_t prev_ = 1;
};

// Big-endian, as every multi-byte field of the stream is.
void PutU32(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}
void PutU16(Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

// Segment header: a 4-byte number, the type, the referred-to count in the top three bits of one
// byte (one reference gives 0x20), and one byte per referred segment number. Then page association
// 1 and the 4-byte data length ahead of the data.
void PutSegment(Bytes& out, std::uint32_t number, std::uint8_t type, const std::vector<std::uint8_t>& referred,
                const Bytes& data) {
    PutU32(out, number);
    out.push_back(type);
    out.push_back(static_cast<std::uint8_t>(referred.size() << 5));
    out.insert(out.end(), referred.begin(), referred.end());
    // Every segment belongs to page 1, the only page in these streams.
    out.push_back(1);
    PutU32(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
}

// Width, height, two 32-bit resolution fields, a zero flags byte and a zero 16-bit striping field:
// 19 bytes.
Bytes PageInformation(int width, int height) {
    Bytes out;
    PutU32(out, static_cast<std::uint32_t>(width));
    PutU32(out, static_cast<std::uint32_t>(height));
    PutU32(out, 300 * 39);
    PutU32(out, 300 * 39);
    out.push_back(0);
    PutU16(out, 0);
    return out;
}

// Width, height, x and y at 0, and a zero flags byte: 17 bytes, placing each region over the whole
// page.
Bytes RegionInformation(int width, int height) {
    Bytes out;
    PutU32(out, static_cast<std::uint32_t>(width));
    PutU32(out, static_cast<std::uint32_t>(height));
    PutU32(out, 0);
    PutU32(out, 0);
    out.push_back(0);
    return out;
}

// Four (x, y) pairs for the AT pixels. The same bytes go into the segment headers, so decoder and
// encoder read the same offsets.
constexpr std::int8_t kNominalAt[8] = {3, -1, -3, -1, 2, -2, -2, -2};

// Template 0 generic coding with the AT pixels given, typical prediction when asked.
void EncodeGeneric(MQEncoder& encoder, std::vector<std::uint8_t>& contexts, const Picture& picture,
                   const std::int8_t (&at)[8], bool tpgdon) {
    // Whether the previous row was typical. The flag codes only its change, so a run of typical
    // rows costs one context per row.
    bool ltp = false;
    for (int y = 0; y < picture.Height(); ++y) {
        // A row is typical when it equals the row above; the row above the first one counts as
        // white.
        if (tpgdon) {
            bool typical = true;
            for (int x = 0; x < picture.Width() && typical; ++x)
                typical = picture.Get(x, y) == (y > 0 ? picture.Get(x, y - 1) : 0);
            // Every row's flag goes through the one fixed context the code gives this flag, inside
            // the same 16-bit context space as the pixels.
            encoder.Encode(contexts, 0x3953, typical != ltp);
            ltp = typical;
            if (typical) continue;
        }
        for (int x = 0; x < picture.Width(); ++x) {
            // 3 pixels from two rows up, 5 from the row above and 4 to the left make 12 bits. The
            // 4 AT pixels bring the context to 16 bits, which is why every generic context vector
            // has 65536 entries.
            std::uint32_t context = 0;
            for (int dx = -1; dx <= 1; ++dx) context = (context << 1) | picture.Get(x + dx, y - 2);
            for (int dx = -2; dx <= 2; ++dx) context = (context << 1) | picture.Get(x + dx, y - 1);
            for (int dx = -4; dx <= -1; ++dx) context = (context << 1) | picture.Get(x + dx, y);
            for (int k = 0; k < 4; ++k) {
                const int ax = x + at[2 * k];
                const int ay = y + at[2 * k + 1];
                // The AT pixels are tested against the picture rather than the margin. An AT
                // offset past the margin still reads white, and so does any pixel off the right
                // edge.
                const bool inside = ax >= 0 && ax < picture.Width() && ay >= 0;
                context = (context << 1) | (inside ? picture.Get(ax, ay) : 0u);
            }
            encoder.Encode(contexts, context, picture.Get(x, y));
        }
    }
}

// Blobs that look like letters: a few strokes in a box.
Picture Glyph(std::mt19937& random, int width, int height) {
    Picture glyph(width, height);
    // Two to four strokes. Each is a 3-pixel bar running the full height or the full width. The
    // modulus keeps the bar's start inside the box, so widths must be at least 3.
    const int strokes = 2 + static_cast<int>(random() % 3);
    for (int s = 0; s < strokes; ++s) {
        if (random() % 2) {
            glyph.Fill(static_cast<int>(random() % static_cast<unsigned>(width - 2)), 0, 3, height);
        } else {
            glyph.Fill(0, static_cast<int>(random() % static_cast<unsigned>(height - 2)), width, 3);
        }
    }
    return glyph;
}

// A page of text-like lines: 60 lines of words between white margins.
Picture TextPage() {
    // A fixed seed: every run codes the same page, so timings compare across runs.
    std::mt19937 random(2480);
    Picture page(kPageWidth, kPageHeight);
    for (int line = 0; line < 60; ++line) {
        const int top = 200 + line * 52;
        int x = 200;
        // Words start until x passes 2220. The longest word, 8 letters of 23 + 3 pixels, ends by
        // 2219 + 208 = 2427, inside the 2480 width. The last line's top at 200 + 59 x 52 = 3268
        // leaves room for its 30 rows.
        while (x < kPageWidth - 260) {
            const int letters = 2 + static_cast<int>(random() % 7);
            for (int i = 0; i < letters; ++i) {
                const int width = 14 + static_cast<int>(random() % 10);
                const Picture glyph = Glyph(random, width, 30);
                for (int j = 0; j < glyph.Height(); ++j) {
                    for (int k = 0; k < glyph.Width(); ++k) {
                        if (glyph.Get(k, j)) page.Set(x + k, top + j, 1);
                    }
                }
                x += width + 3;
            }
            x += 18;
        }
    }
    return page;
}

Bytes GenericPageData() {
    const Picture page = TextPage();
    Bytes region = RegionInformation(kPageWidth, kPageHeight);
    region.push_back(0x08);  // arithmetic, template 0, TPGDON
    for (std::int8_t offset : kNominalAt) region.push_back(static_cast<std::uint8_t>(offset));
    MQEncoder encoder;
    // One context vector for the whole region, 16 bits of context wide.
    std::vector<std::uint8_t> contexts(65536, 0);
    EncodeGeneric(encoder, contexts, page, kNominalAt, true);
    const Bytes coded = encoder.Finish();
    region.insert(region.end(), coded.begin(), coded.end());
    Bytes out;
    // Page information first, then the region, then an empty segment closing the page.
    PutSegment(out, 0, 48, {}, PageInformation(kPageWidth, kPageHeight));
    PutSegment(out, 1, 38, {}, region);
    PutSegment(out, 2, 49, {}, {});
    return out;
}

// A dictionary of 96 glyphs in one height class and a text region setting 60 lines of words.
Bytes SymbolTextPageData() {
    std::mt19937 random(3508);
    constexpr int kSymbols = 96;
    constexpr int kHeight = 30;
    std::vector<Picture> glyphs;
    std::vector<int> widths;
    for (int i = 0; i < kSymbols; ++i) {
        // Widths run 12 to 25 and then repeat, so the width deltas coded below are mostly +1.
        widths.push_back(12 + i % 14);
        glyphs.push_back(Glyph(random, widths.back(), kHeight));
    }
    // A separate context vector per integer kind, since each kind adapts on its own. iaid matches
    // the 7-bit code length of EncodeIAID.
    std::vector<std::uint8_t> iadh(512), iadw(512), iaex(512), iadt(512), iafs(512), iads(512), iaid(1 << 8);
    std::vector<std::uint8_t> generic(65536);

    // Zero flags for the dictionary, followed by its AT bytes and the exported and new symbol
    // counts, both 96.
    Bytes dictionary = {0x00, 0x00};
    for (std::int8_t offset : kNominalAt) dictionary.push_back(static_cast<std::uint8_t>(offset));
    PutU32(dictionary, kSymbols);
    PutU32(dictionary, kSymbols);
    MQEncoder dictionaryEncoder;
    // One height class: its height delta of 30, then each symbol's width delta and its bitmap,
    // then an out-of-band width delta closing the class.
    dictionaryEncoder.EncodeInt(iadh, kHeight);
    int width = 0;
    for (int i = 0; i < kSymbols; ++i) {
        // Example: symbol 0 codes 12, the next ones +1, and symbol 14, back at width 12 after 25,
        // codes -13.
        dictionaryEncoder.EncodeInt(iadw, widths[static_cast<std::size_t>(i)] - width);
        width = widths[static_cast<std::size_t>(i)];
        EncodeGeneric(dictionaryEncoder, generic, glyphs[static_cast<std::size_t>(i)], kNominalAt, false);
    }
    dictionaryEncoder.EncodeOutOfBand(iadw);
    // Export runs: 0 symbols not exported, then all 96 exported.
    dictionaryEncoder.EncodeInt(iaex, 0);
    dictionaryEncoder.EncodeInt(iaex, kSymbols);
    const Bytes dictionaryCoded = dictionaryEncoder.Finish();
    dictionary.insert(dictionary.end(), dictionaryCoded.begin(), dictionaryCoded.end());

    MQEncoder textEncoder;
    std::uint32_t instances = 0;
    // The starting strip position, 0. Each line's delta below is taken from it.
    textEncoder.EncodeInt(iadt, 0);
    std::int64_t stripT = 0;
    std::int64_t firstS = 0;
    for (int line = 0; line < 60; ++line) {
        const std::int64_t top = 200 + line * 52;
        // The first line codes 200 and every later one 52, the line pitch.
        textEncoder.EncodeInt(iadt, top - stripT);
        stripT = top;
        // The first symbol's start: 200 on the first line, 0 afterwards, since every line starts
        // at x = 200.
        textEncoder.EncodeInt(iafs, 200 - firstS);
        firstS = 200;
        std::int64_t x = 200;
        bool first = true;
        while (x < kPageWidth - 260) {
            const std::uint32_t id = random() % kSymbols;
            // Gaps go between symbols only, 19 about one time in six, otherwise 4. x here only
            // decides how many symbols a line holds.
            if (!first) textEncoder.EncodeInt(iads, (random() % 6 == 0) ? 19 : 4);
            first = false;
            // Seven bits cover the 96 IDs, since 2 to the 7th is 128.
            textEncoder.EncodeIAID(iaid, 7, id);
            ++instances;
            x += widths[id] + 3;
        }
        // An out-of-band gap ends the strip's line of symbols.
        textEncoder.EncodeOutOfBand(iads);
    }
    Bytes text = RegionInformation(kPageWidth, kPageHeight);
    PutU16(text, 0x0010);  // arithmetic, corner top left, OR
    // The instance count is only known after coding, so the header is built after the loop.
    PutU32(text, instances);
    const Bytes textCoded = textEncoder.Finish();
    text.insert(text.end(), textCoded.begin(), textCoded.end());

    Bytes out;
    PutSegment(out, 0, 0, {}, dictionary);
    PutSegment(out, 1, 48, {}, PageInformation(kPageWidth, kPageHeight));
    // The text region refers to segment 0, the dictionary whose symbols it places.
    PutSegment(out, 2, 6, {0}, text);
    PutSegment(out, 3, 49, {}, {});
    return out;
}

// Sixteen 8 x 8 patterns of rising darkness, drawn over a 310 x 439 grid of a shaded picture.
Bytes HalftonePageData() {
    constexpr int kCell = 8;
    constexpr int kPatterns = 16;
    // Pattern p sets the cells whose threshold is below p, so pattern 0 is white and pattern 15
    // has 15 of every 16 pixels set.
    static constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    Picture collective(kCell * kPatterns, kCell);
    for (int p = 0; p < kPatterns; ++p) {
        for (int y = 0; y < kCell; ++y) {
            for (int x = 0; x < kCell; ++x) collective.Set(p * kCell + x, y, kBayer[y % 4][x % 4] < p);
        }
    }
    // Zero flags, then pattern width and height 8, then the largest gray value, 15. The patterns
    // are coded side by side as one 128 x 8 bitmap.
    Bytes patterns = {0x00, kCell, kCell};
    PutU32(patterns, kPatterns - 1);
    // The first AT pixel sits one pattern width to the left, so each pattern's pixels draw on the
    // one before it.
    const std::int8_t patternAt[8] = {-kCell, 0, -3, -1, 2, -2, -2, -2};
    MQEncoder patternEncoder;
    std::vector<std::uint8_t> contexts(65536);
    EncodeGeneric(patternEncoder, contexts, collective, patternAt, false);
    const Bytes patternCoded = patternEncoder.Finish();
    patterns.insert(patterns.end(), patternCoded.begin(), patternCoded.end());

    const int gridWidth = kPageWidth / kCell;
    // 2480 / 8 = 310 columns. The 3508 rows round up to 439 rows, so the last row of cells runs
    // past the page bottom.
    const int gridHeight = (kPageHeight + kCell - 1) / kCell;
    std::vector<int> gray(static_cast<std::size_t>(gridWidth * gridHeight));
    for (int m = 0; m < gridHeight; ++m) {
        for (int n = 0; n < gridWidth; ++n) {
            const double dx = n - gridWidth / 2.0;
            const double dy = m - gridHeight / 3.0;
            // A ring pattern about a point at mid-width and a third of the height, plus a slow
            // left-to-right ramp, wrapped into the 16 pattern indices.
            const int shade = static_cast<int>((dx * dx + dy * dy) / 900.0 + n / 40.0) % kPatterns;
            gray[static_cast<std::size_t>(m * gridWidth + n)] = shade;
        }
    }
    Bytes halftone = RegionInformation(kPageWidth, kPageHeight);
    halftone.push_back(0x00);  // arithmetic, template 0, no skip, OR
    PutU32(halftone, static_cast<std::uint32_t>(gridWidth));
    PutU32(halftone, static_cast<std::uint32_t>(gridHeight));
    PutU32(halftone, 0);
    PutU32(halftone, 0);
    // Grid origin 0, 0 and a step of 8 pixels given in 256ths of a pixel: 2048 along and 0 across,
    // so cell (m, n) lands at (8n, 8m).
    PutU16(halftone, kCell * 256);
    PutU16(halftone, 0);
    MQEncoder planeEncoder;
    std::vector<std::uint8_t> planeContexts(65536);
    // Bit planes go from the most significant down, all through one encoder and one context
    // vector, in the order the decoder reads them.
    for (int plane = 3; plane >= 0; --plane) {
        Picture bits(gridWidth, gridHeight);
        for (int m = 0; m < gridHeight; ++m) {
            for (int n = 0; n < gridWidth; ++n) {
                const int value = gray[static_cast<std::size_t>(m * gridWidth + n)];
                // Gray-coded planes: plane j takes bit j xor bit j + 1. Value 6 (0110) gives plane
                // 3 a 0, plane 2 a 1, plane 1 a 0 and plane 0 a 1, which is 0101.
                bits.Set(n, m, static_cast<std::uint8_t>(((value >> plane) ^ (value >> (plane + 1))) & 1));
            }
        }
        EncodeGeneric(planeEncoder, planeContexts, bits, kNominalAt, false);
    }
    const Bytes planeCoded = planeEncoder.Finish();
    halftone.insert(halftone.end(), planeCoded.begin(), planeCoded.end());

    Bytes out;
    PutSegment(out, 0, 16, {}, patterns);
    PutSegment(out, 1, 48, {}, PageInformation(kPageWidth, kPageHeight));
    // The halftone region refers to segment 0, the pattern dictionary.
    PutSegment(out, 2, 22, {0}, halftone);
    PutSegment(out, 3, 49, {}, {});
    return out;
}

// ---- the real page, made by the fixture tool

struct Input {
    // The page's own segment stream. Globals, when there are any, hold the segments the page
    // refers to, fed to each decoder separately.
    Bytes Page;
    Bytes Globals;  // empty: none
};

// Reads the whole file as raw bytes and throws when it cannot open it.
Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " + path.string());
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The manual page coded as `name` (manual-generic, manual-symbol), made into the cache folder
// when missing.
Input ManualPage(const std::string& name) {
    const std::filesystem::path folder = std::filesystem::path(PARCH_BENCH_CACHE_DIR) / "jbig2-manual";
    // Only the symbol globals file is checked. Once it exists the tool is not run again, and a
    // missing page file then makes ReadFile throw.
    if (!std::filesystem::exists(folder / "manual-symbol.globals.jb2")) {
        // Run from the source folder with the cache folder as its output. A failure to start or a
        // nonzero exit throws with the start error and the tool's output.
        const parch::ProcessResult made = parch::RunProcessCaptured(
            {"/usr/bin/python3", PARCH_SOURCE_DIR "/tools/make_jbig2_fixtures.py", "--manual", folder.string()},
            PARCH_SOURCE_DIR);
        if (!made.Started || made.ExitCode != 0)
            throw std::runtime_error("cannot make the manual page: " + made.StartError + made.Output);
    }
    // Globals are read when a file with that name exists. Otherwise they stay empty and the page
    // decodes on its own.
    Input input{ReadFile(folder / (name + ".jb2")), {}};
    if (std::filesystem::exists(folder / (name + ".globals.jb2")))
        input.Globals = ReadFile(folder / (name + ".globals.jb2"));
    return input;
}

// ---- the two sides

bool DecodeInto(parch::TSVLJBIG2Decoder& decoder, const Input& input) {
    // Empty globals pick the one-argument Decode.
    return input.Globals.empty() ? decoder.Decode(input.Page) : decoder.Decode(input.Page, input.Globals);
}

// A fresh decoder per call, so each timed decode includes setting up and freeing its page.
std::size_t DecodeOurs(const Input& input) {
    parch::TSVLJBIG2Decoder decoder;
    if (!DecodeInto(decoder, input)) throw std::runtime_error("our decoder failed on the input");
    // The pixel count gives DoNotOptimize a result that depends on the decode.
    return static_cast<std::size_t>(decoder.Width()) * static_cast<std::size_t>(decoder.Height());
}

// jbig2dec's context for the input (its globals in a global context of their own); the page
// is out when `page` is not null.
class Jbig2decPage {
public:
    // Everything happens in the constructor, so the timed side runs construction and destruction
    // together. A failed decode leaves page null.
    explicit Jbig2decPage(const Input& input) {
        if (!input.Globals.empty()) {
            // The globals are fed through a context of their own and turned into a global context,
            // which the page's context then reads from.
            Jbig2Ctx* globals = jbig2_ctx_new(nullptr, JBIG2_OPTIONS_EMBEDDED, nullptr, nullptr, nullptr);
            jbig2_data_in(globals, input.Globals.data(), input.Globals.size());
            globals_ = jbig2_make_global_ctx(globals);
        }
        context_ = jbig2_ctx_new(nullptr, JBIG2_OPTIONS_EMBEDDED, globals_, nullptr, nullptr);
        jbig2_data_in(context_, input.Page.data(), input.Page.size());
        // Completes the page even when no end-of-page segment closed it, before asking for it.
        jbig2_complete_page(context_);
        page = jbig2_page_out(context_);
    }
    // Releases the page before its context, and frees the globals only after the context that uses
    // them.
    ~Jbig2decPage() {
        if (page != nullptr) jbig2_release_page(context_, page);
        jbig2_ctx_free(context_);
        if (globals_ != nullptr) jbig2_global_ctx_free(globals_);
    }
    // The destructor frees the handles, so a copy would free them twice.
    Jbig2decPage(const Jbig2decPage&) = delete;
    Jbig2decPage& operator=(const Jbig2decPage&) = delete;

    Jbig2Image* page = nullptr;

private:
    Jbig2GlobalCtx* globals_ = nullptr;
    Jbig2Ctx* context_ = nullptr;
};

// As with DecodeOurs, the pixel count keeps the work from being dropped.
std::size_t DecodeJbig2dec(const Input& input) {
    const Jbig2decPage decoded(input);
    if (decoded.page == nullptr) throw std::runtime_error("jbig2dec failed on the input");
    return static_cast<std::size_t>(decoded.page->width) * decoded.page->height;
}

// Both decoders' pages compared pixel by pixel, untimed: empty when they agree, otherwise what
// differs first. jbig2dec packs eight pixels to the byte, the first in the high bit.
std::string PageDifference(const Input& input) {
    // Each check returns the first reason the pages are not equal. Construction fails before any
    // pixel is compared.
    parch::TSVLJBIG2Decoder ours;
    if (!DecodeInto(ours, input)) return "our decoder failed on the input";
    const Jbig2decPage decoded(input);
    const Jbig2Image* theirs = decoded.page;
    if (theirs == nullptr) return "jbig2dec failed on the input";
    if (static_cast<std::uint32_t>(ours.Width()) != theirs->width ||
        static_cast<std::uint32_t>(ours.Height()) != theirs->height)
        return "the two decoders disagree on the page size";
    Bytes row;
    for (std::int32_t y = 0; y < ours.Height(); ++y) {
        // Our row comes back one byte per pixel, 0 or 1, so it compares directly with the bit
        // unpacked from jbig2dec's row.
        ours.GetRow(y, row);
        const std::uint8_t* packed = theirs->data + static_cast<std::size_t>(y) * theirs->stride;
        for (std::int32_t x = 0; x < ours.Width(); ++x) {
            // Example: x = 10 reads byte 1 at shift 5, the third pixel of that byte from the high
            // end.
            const int theirPixel = (packed[x / 8] >> (7 - x % 8)) & 1;
            if (row[static_cast<std::size_t>(x)] != theirPixel)
                return "the pages differ first at pixel " + std::to_string(x) + ", " + std::to_string(y);
        }
    }
    return {};
}

void RunComparison(benchmark::State& state, const Input& input) {
    // Compared before timing, so a speed is never reported for a decoder that draws a different
    // page.
    if (const std::string difference = PageDifference(input); !difference.empty()) {
        state.SkipWithError(difference.c_str());
        return;
    }
    CompareWithPeers(state, [&] { benchmark::DoNotOptimize(DecodeOurs(input)); },
                     {{"jbig2dec", [&] { benchmark::DoNotOptimize(DecodeJbig2dec(input)); }}});
    // Counts the globals with the page, since both decoders read both.
    state.counters["input_kB"] = static_cast<double>(input.Page.size() + input.Globals.size()) / 1024.0;
}

void RunManualComparison(benchmark::State& state, const std::string& name) {
    try {
        // Kept for the whole process: each manual page is made and read once, however many times
        // the benchmark is run. A throw stores nothing, so the next call tries again.
        static std::map<std::string, Input> inputs;
        if (!inputs.count(name)) inputs[name] = ManualPage(name);
        RunComparison(state, inputs[name]);
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
}

void BM_JBIG2GenericPage(benchmark::State& state) {
    // Built on the first call and kept after it, so the encoding is never timed.
    static const Input input{GenericPageData(), {}};
    RunComparison(state, input);
}

void BM_JBIG2SymbolTextPage(benchmark::State& state) {
    static const Input input{SymbolTextPageData(), {}};
    RunComparison(state, input);
}

void BM_JBIG2HalftonePage(benchmark::State& state) {
    static const Input input{HalftonePageData(), {}};
    RunComparison(state, input);
}

void BM_JBIG2ManualGenericPage(benchmark::State& state) {
    RunManualComparison(state, "manual-generic");
}

void BM_JBIG2ManualSymbolPage(benchmark::State& state) {
    RunManualComparison(state, "manual-symbol");
}

}  // namespace

// Each benchmark's time comes from the comparison rather than the loop, in milliseconds.
BENCHMARK(BM_JBIG2GenericPage)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JBIG2SymbolTextPage)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JBIG2HalftonePage)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JBIG2ManualGenericPage)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JBIG2ManualSymbolPage)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
