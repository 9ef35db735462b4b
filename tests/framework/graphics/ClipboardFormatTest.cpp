// Pictures as clipboard data: a bitmap and a JPEG image go out as a 32-bit device-independent
// bitmap that the platform clipboard takes as it stands, and come back with the same pixels.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/Streams.h"
#include "framework/graphics/Bitmap.h"
#include "framework/graphics/JPEGImage.h"
#include "platform/win/Clipboard.h"

namespace parch {
namespace {

// Size of the fixed header at the front of every CF_DIB blob these tests build or read; one test
// checks it against biSize, 40.
constexpr std::size_t kHeaderBytes = sizeof(BITMAPINFOHEADER);

// Blue, green, red, alpha of the pixel at (x, y) of a 24- or 32-bit bitmap.
std::uint32_t Pixel(TBitmap& bitmap, int x, int y) {
    // Three bytes per pixel for pf24bit, otherwise four, so this helper only suits 24- and 32-bit
    // bitmaps.
    const int bytes = bitmap.PixelFormat() == pf24bit ? 3 : 4;
    const BYTE* p = bitmap.ScanLine(y) + x * bytes;
    // Blue goes into the low byte, then green and red; alpha fills the top byte only at 32 bits,
    // so a 24-bit read has alpha 0.
    std::uint32_t value = p[0] | p[1] << 8 | p[2] << 16;
    if (bytes == 4) value |= std::uint32_t{p[3]} << 24;
    return value;
}

// A 3 x 2 bitmap of pure colours (they survive every palette) with alpha bytes of all kinds.
std::unique_ptr<TBitmap> Colours() {
    auto bitmap = std::make_unique<TBitmap>(3, 2, pf32bit);
    const std::uint32_t pixels[] = {0xFF0000FFu, 0x8000FF00u, 0x00FF0000u, 0xFFFFFFFFu, 0x40000000u, 0xC0FF00FFu};
    // Pixel i goes to row i / 3, column i % 3: the first three values fill row 0, the next three
    // fill row 1.
    for (int i = 0; i < 6; ++i) std::memcpy(bitmap->ScanLine(i / 3) + (i % 3) * 4, &pixels[i], 4);
    return bitmap;
}

BITMAPINFOHEADER HeaderOf(const std::vector<BYTE>& data) {
    BITMAPINFOHEADER header;
    // memcpy copies the header out, so the byte vector need not be aligned for the struct; the
    // caller must supply at least kHeaderBytes bytes.
    std::memcpy(&header, data.data(), kHeaderBytes);
    return header;
}

TEST(BitmapClipboardFormat, PixelsTravelAsA32BitDibFromEveryFormat) {
    struct Case {
        TPixelFormat format;
        bool keepsAlpha;
    };
    // Only pf32bit keeps the alpha bytes; the other formats lose them on conversion, so their
    // pasted pixels are expected to be opaque.
    const Case cases[] = {{pf32bit, true}, {pf24bit, false}, {pf8bit, false}, {pf4bit, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        auto source = Colours();
        // An untouched second copy supplies the expected colours, since source itself is
        // converted.
        auto original = Colours();
        source->SetPixelFormat(c.format);

        WORD format = 0;
        std::vector<BYTE> data;
        source->SaveToClipboardFormat(format, data);
        ASSERT_EQ(format, CF_DIB);
        // Whatever the source format, the blob is the header plus 3 × 2 pixels of 4 bytes: 40 + 24
        // = 64 bytes.
        ASSERT_EQ(data.size(), kHeaderBytes + 3 * 2 * 4);
        const BITMAPINFOHEADER header = HeaderOf(data);
        EXPECT_EQ(header.biSize, 40u);
        EXPECT_EQ(header.biWidth, 3);
        EXPECT_EQ(header.biHeight, 2);  // bottom row first, as readers of a DIB expect
        EXPECT_EQ(header.biPlanes, 1);
        EXPECT_EQ(header.biBitCount, 32);
        EXPECT_EQ(header.biCompression, BI_RGB);
        std::uint32_t firstInData;
        std::memcpy(&firstInData, data.data() + kHeaderBytes, 4);
        // Only the colour bytes are compared, because alpha does not survive every source format.
        EXPECT_EQ(firstInData & 0xFFFFFFu, Pixel(*original, 0, 1) & 0xFFFFFFu) << "the bottom-left pixel comes first";

        TBitmap pasted;
        pasted.LoadFromClipboardFormat(format, data);
        ASSERT_EQ(pasted.PixelFormat(), pf32bit);
        ASSERT_EQ(pasted.Width(), 3);
        ASSERT_EQ(pasted.Height(), 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                // For formats that lost alpha, the expected pixel is the original colour with its
                // alpha forced to 0xFF.
                const std::uint32_t want = c.keepsAlpha ? Pixel(*original, x, y) : Pixel(*original, x, y) | 0xFF000000u;
                EXPECT_EQ(Pixel(pasted, x, y), want) << x << "," << y;
            }
    }
}

TEST(BitmapClipboardFormat, EmptyBitmapsGiveNoDataAndTopDownDibsReadTheRightWayUp) {
    TBitmap empty;
    WORD format = 0;
    // data starts non-empty to show that saving an empty bitmap clears it.
    std::vector<BYTE> data{1, 2, 3};
    empty.SaveToClipboardFormat(format, data);
    EXPECT_EQ(format, CF_DIB);
    EXPECT_TRUE(data.empty());

    BITMAPINFOHEADER header;
    header.biWidth = 1;
    header.biHeight = -2;  // top row first
    header.biBitCount = 32;
    const std::uint32_t topThenBottom[] = {0xFF0000FFu, 0xFFFF0000u};
    data.resize(kHeaderBytes + sizeof topThenBottom);
    std::memcpy(data.data(), &header, kHeaderBytes);
    std::memcpy(data.data() + kHeaderBytes, topThenBottom, sizeof topThenBottom);
    TBitmap pasted;
    pasted.LoadFromClipboardFormat(CF_DIB, data);
    // With a negative height the first row in the data is the top row, so pixel (0, 0) gets the
    // first value.
    EXPECT_EQ(Pixel(pasted, 0, 0), 0xFF0000FFu);
    EXPECT_EQ(Pixel(pasted, 0, 1), 0xFFFF0000u);
}

TEST(BitmapClipboardFormat, DataItCannotTakeRaisesAndKeepsThePicture) {
    auto original = Colours();
    WORD format = 0;
    std::vector<BYTE> good;
    // good is a valid blob; each case damages its own copy.
    original->SaveToClipboardFormat(format, good);
    using Damage = std::function<void(WORD&, std::vector<BYTE>&)>;
    // Reads the header out, lets the case change one field, and writes it back over the front of
    // the blob.
    auto header = [](std::vector<BYTE>& data, const std::function<void(BITMAPINFOHEADER&)>& change) {
        BITMAPINFOHEADER h = HeaderOf(data);
        change(h);
        std::memcpy(data.data(), &h, kHeaderBytes);
    };
    // Each case breaks one thing and keeps the rest valid: the format, a header cut short, a pixel
    // byte count that is not exactly width × height × 4, a bit count other than 32, compression,
    // the header size, or a width or height that is zero, negative, or does not match the data.
    const struct {
        const char* what;
        Damage damage;
    } cases[] = {
        {"another format", [](WORD& f, std::vector<BYTE>&) { f = 2; }},
        {"no data", [](WORD&, std::vector<BYTE>& d) { d.clear(); }},
        {"a cut header", [](WORD&, std::vector<BYTE>& d) { d.resize(20); }},
        {"a row byte missing", [](WORD&, std::vector<BYTE>& d) { d.pop_back(); }},
        {"a pixel too many", [](WORD&, std::vector<BYTE>& d) { d.insert(d.end(), 4, 0); }},
        {"24-bit pixels", [&](WORD&, std::vector<BYTE>& d) { header(d, [](auto& h) { h.biBitCount = 24; }); }},
        {"compressed rows", [&](WORD&, std::vector<BYTE>& d) { header(d, [](auto& h) { h.biCompression = 3; }); }},
        {"a longer header", [&](WORD&, std::vector<BYTE>& d) { header(d, [](auto& h) { h.biSize = 108; }); }},
        {"no width", [&](WORD&, std::vector<BYTE>& d) { header(d, [](auto& h) { h.biWidth = 0; }); }},
        {"a negative width", [&](WORD&, std::vector<BYTE>& d) { header(d, [](auto& h) { h.biWidth = -3; }); }},
        {"no height", [&](WORD&, std::vector<BYTE>& d) { header(d, [](auto& h) { h.biHeight = 0; }); }},
        {"a height the bytes do not hold",
         [&](WORD&, std::vector<BYTE>& d) { header(d, [](auto& h) { h.biHeight = 1 << 30; }); }},
        {"the lowest height", [&](WORD&, std::vector<BYTE>& d) { header(d, [](auto& h) { h.biHeight = INT32_MIN; }); }},
    };
    // Each damaged blob is loaded into a fresh Colours bitmap, which must raise and keep its size
    // and pixels.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WORD damagedFormat = format;
        std::vector<BYTE> damaged = good;
        c.damage(damagedFormat, damaged);
        auto bitmap = Colours();
        EXPECT_THROW(bitmap->LoadFromClipboardFormat(damagedFormat, damaged), EInvalidGraphic);
        ASSERT_EQ(bitmap->Width(), 3);
        ASSERT_EQ(bitmap->Height(), 2);
        EXPECT_EQ(Pixel(*bitmap, 2, 1), Pixel(*original, 2, 1));
    }
}

// A 40 x 24 JPEG of a grey ramp above colour bars, at a quality that leaves artefacts to keep.
std::unique_ptr<TJPEGImage> RampJpeg(bool grey) {
    TBitmap bitmap(40, 24, pf24bit);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x) {
            BYTE* p = bitmap.ScanLine(y) + x * 3;
            // The top 12 rows form a grey ramp with every channel at x × 6, 0 to 234 across the 40
            // columns; the rows below are one fixed colour.
            const auto level = static_cast<BYTE>(x * 6);
            p[0] = y < 12 ? level : 40;
            p[1] = y < 12 ? level : 120;
            p[2] = y < 12 ? level : 220;
        }
    TJPEGImage encoder;
    encoder.AssignBitmap(bitmap);
    encoder.SetCompressionQuality(60);
    encoder.SetGrayscale(grey);
    TMemoryStream stream;
    encoder.SaveToStream(stream);
    auto jpeg = std::make_unique<TJPEGImage>();
    // The new image is read from a copy of the encoded bytes, so it holds compressed data as if
    // read from a file.
    TStringStream bytes(stream.Bytes());
    jpeg->LoadFromStream(bytes);
    return jpeg;
}

// The picture's clipboard data, which must be a DIB.
std::vector<BYTE> DibOf(TGraphic& picture) {
    WORD format = 0;
    std::vector<BYTE> data;
    picture.SaveToClipboardFormat(format, data);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions that
    // return void.
    EXPECT_EQ(format, CF_DIB);
    return data;
}

// The decoded picture of a JPEG as opaque 32-bit pixels, whatever format it decoded to.
void ExpectSamePixels(TJPEGImage& jpeg, TBitmap& pasted) {
    TBitmap decoded;
    decoded.Assign(&jpeg.Bitmap());
    // Converting to pf24bit makes Pixel read three bytes with alpha 0, so the pasted 32-bit value
    // is compared against that colour plus an opaque alpha.
    decoded.SetPixelFormat(pf24bit);
    ASSERT_EQ(pasted.Width(), decoded.Width());
    ASSERT_EQ(pasted.Height(), decoded.Height());
    for (int y = 0; y < decoded.Height(); ++y)
        for (int x = 0; x < decoded.Width(); ++x)
            ASSERT_EQ(Pixel(pasted, x, y), Pixel(decoded, x, y) | 0xFF000000u) << x << "," << y;
}

TEST(JPEGClipboardFormat, TheDecodedPixelsGoOutAndAPastedPictureIsCompressedWhenSaved) {
    for (bool grey : {false, true}) {
        SCOPED_TRACE(grey ? "grey" : "colour");
        auto jpeg = RampJpeg(grey);
        const std::vector<BYTE> data = DibOf(*jpeg);
        TBitmap pasted;
        pasted.LoadFromClipboardFormat(CF_DIB, data);
        ExpectSamePixels(*jpeg, pasted);

        TJPEGImage fromClipboard;
        fromClipboard.LoadFromClipboardFormat(CF_DIB, data);
        // A JPEG loaded from a DIB holds no compressed bytes yet; compression is expected only
        // when it is saved.
        EXPECT_TRUE(fromClipboard.Data().bytes.empty()) << "held as a bitmap until saved";
        EXPECT_EQ(fromClipboard.Width(), 40);
        EXPECT_EQ(fromClipboard.Height(), 24);
        TMemoryStream saved;
        fromClipboard.SaveToStream(saved);
        const std::string bytes = saved.Bytes();
        ASSERT_GE(bytes.size(), 2u);
        EXPECT_EQ(bytes.substr(0, 2), "\xFF\xD8");
        TJPEGImage reread;
        TStringStream in(bytes);
        reread.LoadFromStream(in);
        TBitmap again;
        again.Assign(&reread.Bitmap());
        again.SetPixelFormat(pf24bit);
        // Compressed once more at quality 90: close to what went out, not the same bytes.
        EXPECT_NEAR(again.ScanLine(4)[30 * 3 + 2], Pixel(pasted, 30, 4) >> 16 & 0xFF, 12);
        EXPECT_NEAR(again.ScanLine(20)[10 * 3 + 2], Pixel(pasted, 10, 20) >> 16 & 0xFF, 12);
    }
}

TEST(JPEGClipboardFormat, DataItCannotTakeLeavesTheImageAsItWas) {
    auto jpeg = RampJpeg(false);
    const std::string bytes = jpeg->Data().bytes;
    // A 12-byte blob is shorter than the header and the next call names another format; both must
    // raise and leave the compressed bytes and size as they were.
    EXPECT_THROW(jpeg->LoadFromClipboardFormat(CF_DIB, std::vector<BYTE>(12, 0)), EInvalidGraphic);
    EXPECT_THROW(jpeg->LoadFromClipboardFormat(2, {}), EInvalidGraphic);
    EXPECT_EQ(jpeg->Data().bytes, bytes);
    EXPECT_EQ(jpeg->Width(), 40);
}

// What a clipboard of the window system does with the data: it keeps the header and the rows.
TEST(JPEGClipboardFormat, AJpegTravelsThroughThePlatformClipboard) {
    auto jpeg = RampJpeg(false);
    const std::vector<BYTE> data = DibOf(*jpeg);
    ClipboardPicture out;
    std::memcpy(&out.header, data.data(), kHeaderBytes);
    // The blob is split into ClipboardPicture's header and pixel fields; SetClipboardPicture
    // returning false fails the test.
    out.pixels.assign(data.begin() + kHeaderBytes, data.end());
    ASSERT_TRUE(SetClipboardPicture(std::move(out))) << "the clipboard refuses the data as it stands";

    const std::optional<ClipboardPicture> in = GetClipboardPicture();
    ASSERT_TRUE(in);
    // The blob is rebuilt header-first from what comes back, the single-buffer layout that
    // LoadFromClipboardFormat reads.
    std::vector<BYTE> pastedData(kHeaderBytes);
    std::memcpy(pastedData.data(), &in->header, kHeaderBytes);
    pastedData.insert(pastedData.end(), in->pixels.begin(), in->pixels.end());
    TBitmap pasted;
    pasted.LoadFromClipboardFormat(CF_DIB, pastedData);
    ExpectSamePixels(*jpeg, pasted);
}

}  // namespace
}  // namespace parch
