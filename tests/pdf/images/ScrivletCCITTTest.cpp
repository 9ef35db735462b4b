#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "CodecFixtures.h"
#include "base/Exceptions.h"
#include "pdf/images/ScrivletCCITT.h"

namespace parch {
namespace {

using test::CodecCase;

TCCITTByteArray ByteArray(const std::string& text) {
    return TCCITTByteArray(text.begin(), text.end());
}

// Packs a string of '0' and '1' into bytes, most significant bit first, padded with zeros.
TCCITTByteArray PackedBits(const std::string& bits) {
    TCCITTByteArray bytes((bits.size() + 7) / 8, 0);
    for (std::size_t i = 0; i < bits.size(); ++i)
        if (bits[i] == '1') bytes[i / 8] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
    return bytes;
}

struct FaxRows {
    TCCITTByteArray rows;
    std::int32_t rowsDecoded = 0;
    bool ok = true;
};

// Decodes with the stream parameters of a fixture case (and data of one's choosing).
FaxRows DecodeFaxCase(const CodecCase& c, const TCCITTByteArray& data, std::int32_t bitOrder = 1,
                      bool fillBits = false) {
    const std::int32_t columns = c.Integer("Columns", 1728);
    const std::int32_t rows = c.Integer("Rows", 0);
    TSVLCCITTDecoder decoder(columns, fillBits, c.Flag("EncodedByteAlign"), bitOrder, rows);
    decoder.SetEndOfLine(c.Flag("EndOfLine"));
    FaxRows result;
    result.rows.assign(static_cast<std::size_t>(decoder.RowBytes() * rows), 0);
    const std::int32_t k = c.Integer("K", 0);
    if (k < 0)
        result.ok = decoder.DecodeG4(result.rows, data);
    else if (k == 0)
        decoder.DecodeG3OneD(result.rows, data);
    else
        decoder.DecodeG3TwoD(result.rows, data);
    result.rowsDecoded = decoder.RowsDecoded();
    return result;
}

class CCITTFixtureTest : public ::testing::TestWithParam<CodecCase> {};

// libtiff coded these pictures; poppler decoded them (black is 1 in both).
TEST_P(CCITTFixtureTest, DecodesAsPopplerDoes) {
    const CodecCase& c = GetParam();
    const test::PNMPicture expected = test::ReadPNM(c.name + ".expected");
    const FaxRows decoded = DecodeFaxCase(c, ByteArray(test::ReadCodecFile(c.name + ".data")));
    EXPECT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.rowsDecoded, expected.height);
    ASSERT_EQ(decoded.rows.size(), expected.bytes.size());
    EXPECT_TRUE(std::equal(decoded.rows.begin(), decoded.rows.end(), expected.bytes.begin(),
                           [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }));
}

std::vector<CodecCase> PlainCases() {
    std::vector<CodecCase> cases = test::CodecCases("ccitt");
    // BlackIs1 and Decode change the palette, not the decoded bits: the image decoder's tests.
    cases.erase(std::remove_if(cases.begin(), cases.end(),
                               [](const CodecCase& c) { return c.Flag("BlackIs1") || !c.Text("Decode").empty(); }),
                cases.end());
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, CCITTFixtureTest, ::testing::ValuesIn(PlainCases()),
                         [](const auto& info) { return info.param.name; });

CodecCase FaxFixtureCase(const std::string& name) {
    for (const CodecCase& c : test::CodecCases("ccitt"))
        if (c.name == name) return c;
    ADD_FAILURE() << "no case " << name;
    return {};
}

TEST(CCITTDecoderTest, LeastSignificantBitFirstInputDecodesTheSame) {
    const CodecCase c = FaxFixtureCase("ccitt_g4");
    TCCITTByteArray data = ByteArray(test::ReadCodecFile(c.name + ".data"));
    const FaxRows plain = DecodeFaxCase(c, data);
    for (std::uint8_t& byte : data) {
        std::uint8_t reversed = 0;
        for (int bit = 0; bit < 8; ++bit) reversed |= static_cast<std::uint8_t>(((byte >> bit) & 1) << (7 - bit));
        byte = reversed;
    }
    const FaxRows reversed = DecodeFaxCase(c, data, 2);
    EXPECT_TRUE(reversed.ok);
    EXPECT_EQ(reversed.rows, plain.rows);
}

TEST(CCITTDecoderTest, RejectsBadSettings) {
    EXPECT_THROW(TSVLCCITTDecoder(100, false, false, 3, 10), EInvalidOperation);
    EXPECT_THROW(TSVLCCITTDecoder(0, false, false, 1, 10), EInvalidOperation);
    EXPECT_THROW(TSVLCCITTDecoder(-5, false, false, 1, 10), EInvalidOperation);
    EXPECT_THROW(TSVLCCITTDecoder(2'000'000'000, false, false, 1, 10), EInvalidOperation);
}

TEST(CCITTDecoderTest, Group4OnesAreWhiteRows) {
    TSVLCCITTDecoder decoder(64, false, false, 1, 3);
    TCCITTByteArray rows(8 * 3, 0);
    EXPECT_TRUE(decoder.DecodeG4(rows, TCCITTByteArray(4, 0xFF)));
    EXPECT_EQ(rows, TCCITTByteArray(24, 0));
}

TEST(CCITTDecoderTest, LongRunsUseExtendedMakeUpCodesAndStopAtTheRowEnd) {
    // One-dimensional rows without end-of-line codes, 2,600 columns: a white run of
    // 2,560 + 0, then a black run of 64 + 0 that is clipped at the row end after 40 pixels.
    const std::string white2560 =
        "000000011111"
        "00110101";
    const std::string black64 =
        "0000001111"
        "0000110111";
    TSVLCCITTDecoder decoder(2600, false, false, 1, 2);
    TCCITTByteArray rows(325 * 2, 0);
    decoder.DecodeG3OneD(rows, PackedBits(white2560 + black64 + white2560 + black64));
    EXPECT_EQ(decoder.RowsDecoded(), 2);
    for (int row = 0; row < 2; ++row) {
        const auto* start = rows.data() + row * 325;
        EXPECT_EQ(std::count(start, start + 320, 0), 320);
        EXPECT_EQ(std::count(start + 320, start + 325, 0xFF), 5);
    }
}

TEST(CCITTDecoderTest, OneDimensionalDataCutShortKeepsTheCompleteRows) {
    const CodecCase c = FaxFixtureCase("ccitt_g3_1d");
    const std::string data = test::ReadCodecFile(c.name + ".data");
    const test::PNMPicture expected = test::ReadPNM(c.name + ".expected");
    const FaxRows decoded = DecodeFaxCase(c, ByteArray(data.substr(0, data.size() / 2)));
    ASSERT_GT(decoded.rowsDecoded, 10);
    ASSERT_LT(decoded.rowsDecoded, expected.height);
    const std::size_t kept = expected.RowBytes() * static_cast<std::size_t>(decoded.rowsDecoded - 1);
    EXPECT_EQ(std::string(decoded.rows.begin(), decoded.rows.begin() + static_cast<std::ptrdiff_t>(kept)),
              expected.bytes.substr(0, kept));
}

// A failed Group 4 decode zeroes the whole output, for the caller's next attempt, and keeps the
// rows before the fault aside.
TEST(CCITTDecoderTest, Group4FaultsZeroTheOutputAndKeepTheRowsBeforeThem) {
    const CodecCase c = FaxFixtureCase("ccitt_g4");
    std::string data = test::ReadCodecFile(c.name + ".data");
    const test::PNMPicture expected = test::ReadPNM(c.name + ".expected");
    data.resize(data.size() / 2);
    data += std::string(8, '\0');  // zeros are no mode code
    TSVLCCITTDecoder decoder(c.Integer("Columns", 1728), false, false, 1, expected.height);
    TCCITTByteArray rows(expected.bytes.size(), 0);
    EXPECT_FALSE(decoder.DecodeG4(rows, ByteArray(data)));
    EXPECT_EQ(rows, TCCITTByteArray(expected.bytes.size(), 0));
    ASSERT_GT(decoder.RowsDecoded(), 10);
    ASSERT_LT(decoder.RowsDecoded(), expected.height);
    const TCCITTByteArray& before = decoder.RowsBeforeFault();
    ASSERT_EQ(before.size(), expected.bytes.size());
    const std::size_t kept = expected.RowBytes() * static_cast<std::size_t>(decoder.RowsDecoded());
    EXPECT_EQ(std::string(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(kept)),
              expected.bytes.substr(0, kept));

    // A decode that succeeds keeps nothing aside.
    EXPECT_TRUE(decoder.DecodeG4(rows, ByteArray(test::ReadCodecFile(c.name + ".data"))));
    EXPECT_TRUE(decoder.RowsBeforeFault().empty());
}

// Rows kept elsewhere (a bottom-up bitmap's, wider than the decoded rows) receive the same
// bits as a plain buffer, and the bytes past each row stay as they were. A Group 4 fault leaves
// them holding what was decoded before it, as the plain buffer's decode keeps aside.
TEST(CCITTDecoderTest, RowsKeptElsewhereGetTheSameBitsAndKeepTheRowsBeforeAGroup4Fault) {
    constexpr std::uint8_t kPastTheRow = 0x5A;
    const auto decodeBottomUp = [&](const CodecCase& c, const TCCITTByteArray& data, bool& ok) {
        const std::int32_t columns = c.Integer("Columns", 1728), height = c.Integer("Rows", 0);
        TSVLCCITTDecoder decoder(columns, false, c.Flag("EncodedByteAlign"), 1, height);
        decoder.SetEndOfLine(c.Flag("EndOfLine"));
        const auto rowBytes = static_cast<std::size_t>(decoder.RowBytes()), stride = rowBytes + 3;
        TCCITTByteArray storage(stride * static_cast<std::size_t>(height), 0);
        for (std::size_t at = rowBytes; at < storage.size(); at += stride)
            std::fill_n(storage.begin() + static_cast<std::ptrdiff_t>(at), 3, kPastTheRow);
        const TCCITTRows rows{storage.data() + stride * static_cast<std::size_t>(height - 1),
                              -static_cast<std::ptrdiff_t>(stride), height};
        const std::int32_t k = c.Integer("K", 0);
        ok = true;
        if (k < 0)
            ok = decoder.DecodeG4(rows, data);
        else if (k == 0)
            decoder.DecodeG3OneD(rows, data);
        else
            decoder.DecodeG3TwoD(rows, data);
        // Back to top-down rows of rowBytes, checking the bytes past each row on the way.
        TCCITTByteArray topDown;
        for (std::int32_t y = 0; y < height; ++y) {
            const std::uint8_t* row = rows.First + static_cast<std::ptrdiff_t>(y) * rows.Stride;
            topDown.insert(topDown.end(), row, row + rowBytes);
            EXPECT_EQ(std::count(row + rowBytes, row + stride, kPastTheRow), 3) << c.name << " row " << y;
        }
        return topDown;
    };
    for (const CodecCase& c : PlainCases()) {
        const TCCITTByteArray data = ByteArray(test::ReadCodecFile(c.name + ".data"));
        bool ok = false;
        EXPECT_EQ(decodeBottomUp(c, data, ok), DecodeFaxCase(c, data).rows) << c.name;
        EXPECT_TRUE(ok) << c.name;
    }

    const CodecCase g4 = FaxFixtureCase("ccitt_g4");
    TCCITTByteArray damaged = ByteArray(test::ReadCodecFile(g4.name + ".data"));
    damaged.resize(damaged.size() / 2);
    damaged.insert(damaged.end(), 8, 0);  // zeros are no mode code
    TSVLCCITTDecoder plain(g4.Integer("Columns", 1728), false, false, 1, g4.Integer("Rows", 0));
    TCCITTByteArray zeroed(static_cast<std::size_t>(plain.RowBytes() * g4.Integer("Rows", 0)), 0);
    ASSERT_FALSE(plain.DecodeG4(zeroed, damaged));
    bool ok = true;
    EXPECT_EQ(decodeBottomUp(g4, damaged, ok), plain.RowsBeforeFault());
    EXPECT_FALSE(ok);
}

TEST(CCITTDecoderTest, TwoDimensionalErrorsRaiseWithTheirMessages) {
    struct Case {
        const char* name;
        std::string bits;
        bool endOfLine;
        const char* message;
    };
    const Case cases[] = {
        {"first row two-dimensional",
         "0"
         "1"
         "1",
         false, "First scanline must be 1D encoded."},
        {"no EOL code where codes are declared",
         "1"
         "10011000",
         true, "EOL not found"},
        {"EOL inside a horizontal run",
         "000000000001"
         "1"
         "10011"
         "000000000001"
         "0"
         "001"
         "000000000001",
         true, "EOL code word encountered in White run."},
        {"no mode code",
         "000000000001"
         "1"
         "10011"
         "000000000001"
         "0"
         "0000000000",
         true, "Invalid code encountered while decoding 2D group 3 compressed data."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSVLCCITTDecoder decoder(8, false, false, 1, 2);
        decoder.SetEndOfLine(c.endOfLine);
        TCCITTByteArray rows(2, 0);
        try {
            decoder.DecodeG3TwoD(rows, PackedBits(c.bits));
            ADD_FAILURE() << "no exception";
        } catch (const EInvalidOperation& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

// Two one-dimensional rows of 8 pixels, black from pixel 2 to 4 (white 2, black 3, white 3),
// each after an end-of-line code and its tag bit, with fill bits declared or not and codes
// required or not. Zero bits before a code are passed over either way; declared fill bits must
// be zeros that make the code end on a byte boundary; where codes are required, other bits
// before one are passed over, and a code that never comes is an error.
TEST(CCITTDecoderTest, EndOfLineCodesAndFillBits) {
    const std::string eol = "000000000001";
    const std::string row =
        "1"
        "0111"
        "10"
        "1000";  // the tag bit, then the runs
    struct Case {
        const char* name;
        std::string bits;
        bool fillBits;
        bool endOfLine;
        const char* message;  // null: both rows decode
    };
    const Case cases[] = {
        {"padded codes, fill bits declared", "0000" + eol + row + "0" + eol + row, true, true, nullptr},
        {"padded codes, fill bits not declared", "0000" + eol + row + "0" + eol + row, false, true, nullptr},
        {"first code unpadded: no fill bits after all", eol + row + eol + row, true, true, nullptr},
        {"a set fill bit", "0000" + eol + row + "1" + eol + row, true, true,
         "All fill bits preceding EOL code must be 0."},
        {"a set bit before a required code", "0000" + eol + row + "1" + eol + row, false, true, nullptr},
        {"a later code ending inside a byte", "0000" + eol + row + eol + row, true, true, "0 bits expected before EOL"},
        {"unpadded later code, fill bits not declared", "0000" + eol + row + eol + row, false, true, nullptr},
        {"no codes where they are required", row + row, false, true, "EOL not found"},
        {"no codes where they are not required", row + row, false, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSVLCCITTDecoder decoder(8, c.fillBits, false, 1, 2);
        decoder.SetEndOfLine(c.endOfLine);
        TCCITTByteArray rows(2, 0);
        try {
            decoder.DecodeG3TwoD(rows, PackedBits(c.bits));
            EXPECT_EQ(c.message, nullptr) << "no exception";
            EXPECT_EQ(decoder.RowsDecoded(), 2);
            EXPECT_EQ(rows, (TCCITTByteArray{0x38, 0x38}));
        } catch (const EInvalidOperation& error) {
            EXPECT_STREQ(error.what(), c.message ? c.message : "(no error)");
        }
    }
}

// Byte-aligned rows start on the byte after the row's end: the fill zeros there and the next
// row's leading zeros are no end-of-line code, while real codes that begin on the boundary or
// end on one are passed over. 32 columns: a white run of 30 then black 2, and a second row
// ending in black (white 29, black 3 one-dimensionally; vertical -3 and 0 two-dimensionally).
TEST(CCITTDecoderTest, ByteAlignedGroup3RowsStartOnTheByteAfterTheRow) {
    const std::string eol = "000000000001";
    const std::string first = "0000001111";           // white 30, black 2
    const std::string second = "0000001010";          // white 29, black 3
    const std::string secondTwoD = "000000101";        // tag 0, vertical -3, vertical 0
    struct Case {
        const char* name;
        int k;
        std::string bits;
        std::uint8_t lastRowByte;
    };
    const Case cases[] = {
        {"one-dimensional, no codes (03 C0 02 80)", 0, first + "000000" + second, 0x07},
        {"one-dimensional, codes beginning on the boundary", 0, eol + first + "00" + eol + second, 0x07},
        {"one-dimensional, codes ending on the boundary", 0, "0000" + eol + first + "00" + eol + second, 0x07},
        {"two-dimensional, no codes (81 E0 02 80)", 1, "1" + first + "00000" + secondTwoD, 0x1F},
        {"two-dimensional, codes ending on the boundary", 1, "0000" + eol + "1" + first + "0" + eol + secondTwoD,
         0x1F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSVLCCITTDecoder decoder(32, false, true, 1, 2);
        TCCITTByteArray rows(8, 0);
        if (c.k == 0)
            decoder.DecodeG3OneD(rows, PackedBits(c.bits));
        else
            decoder.DecodeG3TwoD(rows, PackedBits(c.bits));
        EXPECT_EQ(decoder.RowsDecoded(), 2);
        EXPECT_EQ(rows, (TCCITTByteArray{0, 0, 0, 0x03, 0, 0, 0, c.lastRowByte}));
    }
    EXPECT_EQ(PackedBits("1" + first + "00000" + secondTwoD), (TCCITTByteArray{0x81, 0xE0, 0x02, 0x80}));
}

// libtiff's Group 3 two-dimensional data with fill bits before every end-of-line code.
TEST(CCITTDecoderTest, LibtiffsFillBitsReadDeclaredOrNotAndASetOneIsCaughtOnlyWhenDeclared) {
    const CodecCase c = FaxFixtureCase("ccitt_g3_2d_fill");
    const std::string data = test::ReadCodecFile(c.name + ".data");
    const test::PNMPicture expected = test::ReadPNM(c.name + ".expected");
    const auto matches = [&expected](const FaxRows& decoded) {
        return std::equal(decoded.rows.begin(), decoded.rows.end(), expected.bytes.begin(), expected.bytes.end(),
                          [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
    };
    for (const bool declared : {true, false}) {
        SCOPED_TRACE(declared ? "declared" : "not declared");
        EXPECT_TRUE(matches(DecodeFaxCase(c, ByteArray(data), 1, declared)));
    }

    // A row's last code ends in at most three zeros: before a code that follows fifteen or more
    // zeros, the bit just before the code's own eleven zeros is a fill bit. Set one half-way.
    std::string bits;
    for (const char byte : data)
        for (int bit = 7; bit >= 0; --bit) bits += (byte >> bit & 1) ? '1' : '0';
    std::size_t zeros = 0, fillBit = 0;
    for (std::size_t at = bits.size() / 2; at < bits.size() && fillBit == 0; ++at) {
        if (bits[at] == '0')
            ++zeros;
        else if (zeros >= 15)
            fillBit = at - 12;
        else
            zeros = 0;
    }
    ASSERT_NE(fillBit, 0u);
    bits[fillBit] = '1';
    const TCCITTByteArray damaged = PackedBits(bits);
    try {
        DecodeFaxCase(c, damaged, 1, true);
        ADD_FAILURE() << "no exception";
    } catch (const EInvalidOperation& error) {
        EXPECT_STREQ(error.what(), "All fill bits preceding EOL code must be 0.");
    }
    // Not declared, the set bit is passed over on the way to the required code.
    EXPECT_TRUE(matches(DecodeFaxCase(c, damaged, 1, false)));
}

// Group 4 rows of 8 pixels: a change coded past the row's end stops at it, and a code the
// decoder does not know ends its row (the next row starts where byte alignment puts it);
// damage that remains damage still fails the decode.
TEST(CCITTDecoderTest, Group4ClipsChangesPastTheRowEndAndEndsRowsAtUnknownCodes) {
    struct Case {
        const char* name;
        std::string bits;
        bool byteAlign;
        bool ok;
        TCCITTByteArray rows;
    };
    // White 2, black 3 in horizontal mode; then three V0 codes copy that row.
    const std::string twoBlackThree = "001" "0111" "10";
    const std::string copyRow = "1" "1" "1";
    const Case cases[] = {
        {"white change past the end", twoBlackThree + "0000011" + copyRow, false, true, {0x38, 0x38}},
        {"black change past the end", "0000010" "0000011" "1" "0000011", false, true, {0x07, 0x07}},
        {"unknown code, aligned rows", twoBlackThree + "0000000" + copyRow, true, true,
         {0x38, 0x38}},
        {"unknown code, unaligned rows", twoBlackThree + "0000000" "1", false, true, {0x38, 0x00}},
        {"extension code without 111", "0000001" "000" "1" "1", false, false, {0x00, 0x00}},
        {"data ending inside a row", twoBlackThree, false, false, {0x00, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSVLCCITTDecoder decoder(8, false, c.byteAlign, 1, 2);
        TCCITTByteArray rows(2, 0);
        EXPECT_EQ(decoder.DecodeG4(rows, PackedBits(c.bits)), c.ok);
        EXPECT_EQ(rows, c.rows);
    }
}

// Group 3 two-dimensional rows end at the row's end too: a vertical code placing a change past
// it (VR1 from the reference's end) clips the run there. Row 1 is coded one-dimensionally.
TEST(CCITTDecoderTest, Group3TwoDimensionalRowsClipChangesPastTheRowEnd) {
    struct Case {
        const char* name;
        std::string bits;
        TCCITTByteArray rows;
    };
    const Case cases[] = {
        // row 1 black (white 0, black 8); row 2: V0, then VR1 ends the black run at 9
        {"black run past the end", "1" "00110101" "000101" "0" "1" "011", {0xFF, 0xFF}},
        // row 1 white 2, black 3, white 3; row 2: V0, V0, then VR1 ends the white run at 9
        {"white run past the end", "1" "0111" "10" "1000" "0" "1" "1" "011", {0x38, 0x38}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSVLCCITTDecoder decoder(8, false, false, 1, 2);
        TCCITTByteArray rows(2, 0);
        decoder.DecodeG3TwoD(rows, PackedBits(c.bits));
        EXPECT_EQ(decoder.RowsDecoded(), 2);
        EXPECT_EQ(rows, c.rows);
    }
}

TEST(CCITTDecoderTest, ChangingElementsNeverOverrunTheirLists) {
    // Horizontal mode with two empty runs, over and over: each records two elements at the
    // same place, far more than a row of 8 columns can have.
    std::string bits;
    for (int i = 0; i < 40; ++i)
        bits +=
            "001"
            "00110101"
            "0000110111";
    TSVLCCITTDecoder decoder(8, false, false, 1, 1);
    TCCITTByteArray rows(1, 0);
    EXPECT_FALSE(decoder.DecodeG4(rows, PackedBits(bits)));
    EXPECT_EQ(decoder.RowsDecoded(), 0);
}

TEST(CCITTDecoderTest, Group4UncompressedModeSetsItsPixels) {
    // Extension code 0000001 + 111 enters uncompressed mode: "1" is one black pixel, "01" one
    // white and one black, then the exit code 0000001 with T = 0 (next run white); V0 ends the
    // row against the all-white reference line.
    TSVLCCITTDecoder decoder(8, false, false, 1, 1);
    TCCITTByteArray rows(1, 0);
    EXPECT_TRUE(decoder.DecodeG4(rows, PackedBits("0000001111"
                                                  "1"
                                                  "01"
                                                  "0000001"
                                                  "0"
                                                  "1")));
    EXPECT_EQ(rows[0], 0xA0);
}

}  // namespace
}  // namespace parch
