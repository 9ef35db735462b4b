// The text converters and the Shift-JIS path against the C library's iconv, which a user would
// call instead, on the same generated text, the two sides interleaved in one run. Each side
// converts the whole input into an output buffer it keeps between repetitions (iconv's made
// once with room for all; ours a string that keeps its capacity), and both give the same text
// (the library's tests compare them with iconv); BM_ShiftJisToUnicodeAsRendered instead takes
// the text string by string as the renderer does (see there). The counter "vs_iconv" is the
// median of the repetitions' ratios of our time over iconv's, with the first and third
// quartiles in vs_iconv_lo and vs_iconv_hi.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "PeerComparison.h"

#include "pdf/core/ScrivletCMap.h"
#include "pdf/core/ScrivletUnicode.h"
#include "pdf/render/ScrivletFontCollection.h"
#include "tests/pdf/render/ScrivletFontTestObjects.h"

namespace {

using parch::bench::CompareWithPeers;

// About 1 MB of UTF-8: ASCII, accented Latin, CJK and characters beyond the BMP.
const std::string& MixedUtf8() {
    static const std::string text = [] {
        std::string s;
        while (s.size() < (1 << 20)) s += "Text and t\xC3\xA9xte, \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80. ";
        return s;
    }();
    return text;
}

// About 256 KB of Shift-JIS: half-width Latin, kana and kanji.
const std::string& ShiftJisText() {
    static const std::string text = [] {
        std::string s;
        while (s.size() < (1 << 18)) s += "abc \x82\xA0\x82\xA2\x83\x41\x88\x9F\x90\x6C ";
        return s;
    }();
    return text;
}

// iconv with its output buffer made once, as a caller converting many texts would keep it:
// four bytes of room for every input byte.
class IconvConverter {
public:
    IconvConverter(const char* to, const char* from, std::size_t inputSize)
        : cd_(iconv_open(to, from)), output_(inputSize * 4, '\0') {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error(std::string("iconv cannot convert ") + from);
    }
    ~IconvConverter() { iconv_close(cd_); }
    IconvConverter(const IconvConverter&) = delete;
    IconvConverter& operator=(const IconvConverter&) = delete;

    // The number of bytes written.
    std::size_t Convert(const std::string& input) {
        char* in = const_cast<char*>(input.data());
        size_t inLeft = input.size();
        char* out = output_.data();
        size_t outLeft = output_.size();
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        iconv(cd_, &in, &inLeft, &out, &outLeft);
        benchmark::DoNotOptimize(output_.data());
        return output_.size() - outLeft;
    }

private:
    iconv_t cd_;
    std::string output_;
};

void AgainstIconv(benchmark::State& state, const std::function<void()>& ours, const char* to, const char* from,
                  const std::string& input) {
    std::unique_ptr<IconvConverter> made;
    try {
        made = std::make_unique<IconvConverter>(to, from, input.size());
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return;
    }
    IconvConverter& iconv = *made;
    CompareWithPeers(state, ours, {{"iconv", [&] { benchmark::DoNotOptimize(iconv.Convert(input)); }}});
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

const std::string& MixedUtf16() {
    static const std::string bytes = [] {
        const std::u16string wide = parch::Utf8ToWide(MixedUtf8());
        return std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
    }();
    return bytes;
}

void BM_Utf8ToUtf16(benchmark::State& state) {
    std::u16string wide;
    AgainstIconv(
        state,
        [&] {
            parch::Utf8ToUtf16(MixedUtf8(), wide, false, 3, 1, 1);
            benchmark::DoNotOptimize(wide.data());
        },
        "UTF-16LE", "UTF-8", MixedUtf8());
}
BENCHMARK(BM_Utf8ToUtf16)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Utf16ToUtf8(benchmark::State& state) {
    const std::u16string wide = parch::Utf8ToWide(MixedUtf8());  // the text of MixedUtf16()
    std::string bytes;
    AgainstIconv(
        state,
        [&] {
            parch::Utf16ToUtf8(wide, bytes, 1, 3, 1, 0);
            benchmark::DoNotOptimize(bytes.data());
        },
        "UTF-8", "UTF-16LE", MixedUtf16());
}
BENCHMARK(BM_Utf16ToUtf8)->UseManualTime()->Unit(benchmark::kMillisecond);

// Both sides turn the same Shift-JIS bytes into UTF-16 and keep their output buffers between
// iterations. iconv maps CP932 bytes to Unicode with one table. The CMap path must take two
// steps, as a page's text does: the 90ms-RKSJ-H CMap splits the bytes into character codes and
// names each code's CID, and the Adobe-Japan1 map gives each CID's Unicode text (one or more
// units). That keeps a list of codes between the steps, and a CID's text is the font's, which
// differs from CP932's table for a few codes (the library's tests list them).
void BM_ShiftJisToUnicode(benchmark::State& state) {
    parch::TScrivletCodeList codes;
    std::u16string text;
    AgainstIconv(
        state,
        [&] {
            parch::SplitCharCodes("90ms-RKSJ-H", "Adobe-Japan1-6", ShiftJisText(), codes);
            parch::MapCodesToUnicode("90ms-RKSJ-H", "Adobe-Japan1-6", codes, text);
            benchmark::DoNotOptimize(text.data());
        },
        "UTF-16LE", "CP932", ShiftJisText());
}
BENCHMARK(BM_ShiftJisToUnicode)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same Shift-JIS text as a page's content shows it: strings of four units (60 bytes, about
// 25 characters, a line of text), each one the operand of its own show operator.
const std::vector<std::string>& ShiftJisShowStrings() {
    static const std::vector<std::string> strings = [] {
        const std::string unit = "abc \x82\xA0\x82\xA2\x83\x41\x88\x9F\x90\x6C ";
        std::vector<std::string> made((1 << 18) / (4 * unit.size()), unit + unit + unit + unit);
        return made;
    }();
    return strings;
}

// A composite font with the 90ms-RKSJ-H CMap and the Adobe-Japan1 ordering and no ToUnicode map,
// loaded and selected in a font collection as a page's font resource is.
class ShiftJisFont {
public:
    ShiftJisFont() {
        objects_.Define(1,
                        "<< /Subtype /CIDFontType0 /BaseFont /KozMinPro-Regular "
                        "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 6 >> >>");
        objects_.Define(2,
                        "<< /Subtype /Type0 /BaseFont /KozMinPro-Regular /Encoding /90ms-RKSJ-H "
                        "/DescendantFonts [1 0 R] >>");
        fonts_.SelectFont(objects_.Ref(2));
        if (!fonts_.CurrentFont || fonts_.CurrentFont->EncodingName != "90ms-RKSJ-H")
            throw std::runtime_error("the Shift-JIS font did not load");
    }
    const parch::TPDFFontCollection& Fonts() const { return fonts_; }

private:
    parch::testfont::FontObjects objects_;
    parch::TPDFFontCollection fonts_;
};

// What the renderer does with every shown string of a composite font: split the bytes into
// codes by the font's CMap, then ask the text of each code by itself into a text per code, both
// lists made afresh per string as the renderer makes them. iconv converts the same strings one
// call each, its state reset and its output buffer kept, as a caller converting shown strings
// would. The texts match iconv's but where the font's CID text differs from CP932's table (here
// the half-width space, whose CID reads as an en space).
void BM_ShiftJisToUnicodeAsRendered(benchmark::State& state) {
    std::unique_ptr<ShiftJisFont> font;
    std::unique_ptr<IconvConverter> iconv;
    try {
        font = std::make_unique<ShiftJisFont>();
        iconv = std::make_unique<IconvConverter>("UTF-16LE", "CP932", ShiftJisShowStrings().front().size());
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return;
    }
    const parch::TPDFFontCollection& fonts = font->Fonts();
    auto ours = [&] {
        for (const std::string& shown : ShiftJisShowStrings()) {
            std::vector<std::uint32_t> codes;
            fonts.SplitCodes(shown, codes);
            std::vector<std::u16string> texts(codes.size());
            for (std::size_t i = 0; i < codes.size(); ++i) fonts.GetUnicode(codes[i], texts[i]);
            benchmark::DoNotOptimize(texts.data());
        }
    };
    auto peer = [&] {
        for (const std::string& shown : ShiftJisShowStrings()) benchmark::DoNotOptimize(iconv->Convert(shown));
    };
    CompareWithPeers(state, ours, {{"iconv", peer}});
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * ShiftJisShowStrings().size() *
                                                      ShiftJisShowStrings().front().size()));
}
BENCHMARK(BM_ShiftJisToUnicodeAsRendered)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
