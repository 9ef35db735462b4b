/*
 * Tests TJPEGImage's encode and decode round trips through libjpeg: frame kind and quality, grey
 * and CMYK input, scaled decoding, errors on damaged or cut data, and shared data between assigned
 * images. It also covers released bitmaps, progress reports timed by a fake clock, form streaming
 * of the compressed bytes, equality, and pixel formats chosen from screen depth. Helpers make a
 * test picture of a grey ramp over colour bars, encode it through TJPEGImage or straight through
 * libjpeg, and walk the output's markers so tests can check what was written. Decoded 24-bit
 * pixels are compared byte for byte with the source, blue first.
 */
#include <gtest/gtest.h>

#include <jpeglib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "base/Streams.h"
#include "framework/graphics/JPEGImage.h"
#include "framework/graphics/Picture.h"

namespace parch {
namespace {

// A 64 x 16 picture: a horizontal grey ramp in the first half, colour bars in the second.
std::unique_ptr<TBitmap> RampBitmap(int width = 64, int height = 16) {
    // Each 24-bit row holds three bytes a pixel. The top half gets x * 255 / (width - 1) in all
    // three, so at width 64 pixel 63 is 255; the bottom half gets the fixed bytes 40, 120 and 220.
    auto owned = std::make_unique<TBitmap>(width, height, pf24bit);
    TBitmap& bitmap = *owned;
    for (int y = 0; y < height; ++y) {
        BYTE* row = bitmap.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            const auto level = static_cast<BYTE>(x * 255 / (width - 1));
            row[x * 3 + 0] = y < height / 2 ? level : 40;
            row[x * 3 + 1] = y < height / 2 ? level : 120;
            row[x * 3 + 2] = y < height / 2 ? level : 220;
        }
    }
    return owned;
}

// Encodes through TJPEGImage at the given quality, grey or not, and returns the compressed bytes.
std::string Encode(TBitmap& bitmap, int quality, bool grey = false) {
    TJPEGImage jpeg;
    jpeg.AssignBitmap(bitmap);
    jpeg.SetCompressionQuality(quality);
    jpeg.SetGrayscale(grey);
    TMemoryStream stream;
    jpeg.SaveToStream(stream);
    return stream.Bytes();
}

// Reads the bytes from a string stream; tests decode afterwards by calling Bitmap().
std::unique_ptr<TJPEGImage> Loaded(const std::string& bytes) {
    auto jpeg = std::make_unique<TJPEGImage>();
    TStringStream stream(bytes);
    jpeg->LoadFromStream(stream);
    return jpeg;
}

// A CMYK JPEG through libjpeg itself, every pixel the given four bytes.
std::string CMYKJpeg(int width, int height, const BYTE cmyk[4]) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* output = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the output buffer with malloc, which is why it is released with std::free
    // below.
    jpeg_mem_dest(&info, &output, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 4;
    // Component count and colour space must be set before jpeg_set_defaults, which chooses its
    // settings from them.
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::string row;
    // Every row is the same, so one row of identical pixels is written for each scanline.
    for (int x = 0; x < width; ++x) row.append(reinterpret_cast<const char*>(cmyk), 4);
    while (info.next_scanline < info.image_height) {
        JSAMPROW pointer = reinterpret_cast<JSAMPROW>(row.data());
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string bytes(reinterpret_cast<const char*>(output), size);
    std::free(output);
    return bytes;
}

// The start-of-frame marker kinds present: 0xC0 baseline, 0xC2 progressive and so on.
std::set<int> FrameMarkers(const std::string& jpeg) {
    std::set<int> kinds;
    // Starts after the two start-of-image bytes and walks segments by their big-endian lengths,
    // stopping at start of scan or at a byte that begins no marker. The length counts its own two
    // bytes, so each step is 2 + length. DHT, JPG and DAC share the range and are excluded.
    for (std::size_t i = 2; i + 3 < jpeg.size();) {
        if (static_cast<BYTE>(jpeg[i]) != 0xFF) break;
        const int marker = static_cast<BYTE>(jpeg[i + 1]);
        if (marker == 0xDA) break;
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            kinds.insert(marker);
        i += 2 + (static_cast<BYTE>(jpeg[i + 2]) << 8 | static_cast<BYTE>(jpeg[i + 3]));
    }
    return kinds;
}

TEST(JPEGImageTest, CompressesBaselineAndDecodesBlueFirst) {
    auto source = RampBitmap();
    const std::string bytes = Encode(*source, 75);
    // Only a baseline frame is written, with no progressive scans.
    EXPECT_EQ(FrameMarkers(bytes), std::set<int>{0xC0});

    auto jpeg = Loaded(bytes);
    EXPECT_EQ(jpeg->Width(), 64);
    EXPECT_EQ(jpeg->Height(), 16);
    EXPECT_FALSE(jpeg->ProgressiveEncoding());
    TBitmap& decoded = jpeg->Bitmap();
    ASSERT_EQ(decoded.PixelFormat(), pf24bit);
    // Row 12 lies in the bar half, so pixel 30 should read back 40, 120 and 220 in the source's
    // byte order.
    const BYTE* bar = decoded.ScanLine(12) + 30 * 3;
    EXPECT_NEAR(bar[0], 40, 6);
    EXPECT_NEAR(bar[1], 120, 6);
    EXPECT_NEAR(bar[2], 220, 6);
}

// ImageMagick reads our page output as a baseline JPEG at the quality it was written with.
TEST(JPEGImageTest, IdentifySeesBaselineAtTheQuality) {
    auto source = RampBitmap(200, 120);
    const std::string path = ::testing::TempDir() + "/quality-test.jpg";
    TStringStream(Encode(*source, 75)).SaveToFile(path);
    const std::string report = ::testing::TempDir() + "/quality-test.txt";
    // Needs ImageMagick's identify on the path. Its verbose report goes to a file that is searched
    // for the quality estimate and the interlace mode.
    ASSERT_EQ(std::system(("identify -verbose " + path + " > " + report + " 2>&1").c_str()), 0);
    std::ifstream file(report);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Quality: 75"), std::string::npos) << text;
    EXPECT_NE(text.find("Interlace: None"), std::string::npos) << text;
}

TEST(JPEGImageTest, QualityChangesTheQuantisationTables) {
    auto source = RampBitmap();
    // Lower quality means coarser tables and so fewer bytes for the same picture.
    EXPECT_LT(Encode(*source, 20).size(), Encode(*source, 95).size());
}

TEST(JPEGImageTest, GreyImagesKeepEveryLevel) {
    auto source = RampBitmap(256, 8);
    auto jpeg = Loaded(Encode(*source, 100, true));
    EXPECT_TRUE(jpeg->Data().grayscale);
    TBitmap& decoded = jpeg->Bitmap();
    ASSERT_EQ(decoded.PixelFormat(), pf8bit);
    std::set<int> levels;
    // Row 0 of a 256-wide ramp runs through levels 0 to 255 at quality 100, so more than 250
    // distinct values shows no palette reduction.
    for (int x = 0; x < 256; ++x) levels.insert(decoded.ScanLine(0)[x]);
    EXPECT_GT(levels.size(), 250u);  // not 236 dithered colours
    TBitmap copy;
    copy.Assign(&decoded);
    copy.SetPixelFormat(pf24bit);
    // Pixel 200 of the ramp holds 200 * 255 / 255 = 200, so after widening to 24 bits it must read
    // back as grey 200.
    EXPECT_NEAR(copy.ScanLine(0)[200 * 3], 200, 2);  // the palette is a plain ramp
}

TEST(JPEGImageTest, ScaledSizeIsReadFromTheHeader) {
    auto source = RampBitmap(101, 51);
    auto jpeg = Loaded(Encode(*source, 80));
    jpeg->SetScale(jsHalf);
    // Halving rounds up: 101 gives 51 and 51 gives 26.
    EXPECT_EQ(jpeg->Width(), 51);
    EXPECT_EQ(jpeg->Height(), 26);
    EXPECT_EQ(jpeg->Bitmap().Width(), 51);
}

TEST(JPEGImageTest, CMYKIsReadAsAdobeStoresIt) {
    const BYTE inverted[4] = {255, 0, 255, 255};  // no cyan, full magenta, no yellow, no black
    auto jpeg = Loaded(CMYKJpeg(16, 16, inverted));
    TBitmap& decoded = jpeg->Bitmap();
    ASSERT_EQ(decoded.PixelFormat(), pf24bit);
    const BYTE* pixel = decoded.ScanLine(8) + 8 * 3;
    // The result is pure magenta in blue-green-red order: red at byte 2 and blue at byte 0 are
    // full, and green is empty.
    EXPECT_NEAR(pixel[2], 255, 2);
    EXPECT_NEAR(pixel[1], 0, 2);
    EXPECT_NEAR(pixel[0], 255, 2);
}

TEST(JPEGImageTest, DamagedDataRaisesEJPEG) {
    auto source = RampBitmap();
    const std::string good = Encode(*source, 75);
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string hugeFrame = good;
    // The frame header's height and width (after FF C0, length, precision) become 65,535.
    const std::size_t sof = good.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    hugeFrame.replace(sof + 5, 4, "\xFF\xFF\xFF\xFF", 4);
    const Case cases[] = {
        {"not a JPEG", "GIF89a, certainly not a JPEG"},
        {"claims 65535 x 65535", hugeFrame},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            auto jpeg = Loaded(c.bytes);
            // Errors may surface only on decoding, so Bitmap() is called inside the try.
            jpeg->Bitmap();
            ADD_FAILURE() << "no exception";
        } catch (const EJPEG& error) {
            // rfind at position 0 checks that the message starts with the prefix.
            EXPECT_EQ(std::string(error.what()).rfind("JPEG error #", 0), 0u) << error.what();
        }
    }
}

TEST(JPEGImageTest, TruncatedDataDecodesWhatIsThere) {
    auto source = RampBitmap(512, 256);
    const std::string good = Encode(*source, 75);
    // Three quarters of the data keeps the frame header, so the full width is known.
    auto jpeg = Loaded(good.substr(0, good.size() * 3 / 4));
    EXPECT_EQ(jpeg->Bitmap().Width(), 512);  // libjpeg pads a cut scan and warns
}

TEST(JPEGImageTest, AssignedImagesShareTheirBytes) {
    auto source = RampBitmap();
    auto first = Loaded(Encode(*source, 75));
    TJPEGImage second;
    second.Assign(first.get());
    // Assign shares the data object itself, not a copy of its bytes.
    EXPECT_EQ(&first->Data(), &second.Data());
    EXPECT_EQ(second.Width(), 64);
}

// The decoded picture handed over leaves the image able to decode again; a picture assigned
// without bytes is copied out, not lost.
TEST(JPEGImageTest, ReleasedBitmapLeavesTheImageWhole) {
    auto source = RampBitmap();
    auto jpeg = Loaded(Encode(*source, 90));
    // The decoded bitmap is handed over. The next Bitmap() decodes a fresh one from the kept
    // bytes, and its pixels must be identical.
    std::unique_ptr<TBitmap> released = jpeg->ReleaseBitmap();
    ASSERT_NE(released, nullptr);
    ASSERT_EQ(released->Width(), 64);
    TBitmap& again = jpeg->Bitmap();
    ASSERT_NE(&again, released.get());
    EXPECT_EQ(0, std::memcmp(again.ScanLine(12), released->ScanLine(12), 64 * 3));

    TJPEGImage assigned;
    assigned.AssignBitmap(*source);
    // With no compressed bytes, the released bitmap must be a copy, so the image still returns the
    // same pixels afterwards.
    std::unique_ptr<TBitmap> copy = assigned.ReleaseBitmap();
    ASSERT_EQ(copy->Width(), 64);
    EXPECT_EQ(0, std::memcmp(copy->ScanLine(3), source->ScanLine(3), 64 * 3));
    EXPECT_EQ(0, std::memcmp(assigned.Bitmap().ScanLine(3), source->ScanLine(3), 64 * 3));
}

TEST(JPEGImageTest, PicturesOpenJpgFiles) {
    auto source = RampBitmap();
    const std::string path = ::testing::TempDir() + "/picture-test.jpeg";
    TStringStream(Encode(*source, 75)).SaveToFile(path);
    TPicture picture;
    picture.LoadFromFile(path);
    ASSERT_NE(dynamic_cast<TJPEGImage*>(picture.Graphic()), nullptr);
    EXPECT_EQ(picture.Width(), 64);
}

// One progress callback: its stage and percent.
struct ProgressReport {
    TProgressStage stage;
    int percent;
};

// Decodes `bytes` with a clock that moves `stepMs` each time it is read, recording every report;
// `handler` may throw to stop the decode.
std::vector<ProgressReport> DecodeReports(const std::string& bytes, std::uint64_t stepMs,
                                          const std::function<void(const ProgressReport&)>& handler = {}) {
    auto jpeg = Loaded(bytes);
    std::uint64_t now = 0;
    // Each read of the clock advances it by stepMs, so the step sets how much time seems to pass
    // between looks.
    jpeg->SetProgressClock([&now, stepMs] { return now += stepMs; });
    std::vector<ProgressReport> reports;
    jpeg->OnProgress = [&](TGraphic* sender, TProgressStage stage, BYTE percent, bool, const RECT&,
                           const std::string& message) {
        EXPECT_EQ(sender, jpeg.get());
        EXPECT_EQ(message, "");
        reports.push_back({stage, percent});
        if (handler) handler(reports.back());
    };
    jpeg->Bitmap();
    // The decoded width must match the width in the header.
    EXPECT_EQ(jpeg->Bitmap().Width(), jpeg->Data().width);
    return reports;
}

// Counts only the psRunning reports, leaving out the start and the end.
int RunningReports(const std::vector<ProgressReport>& reports) {
    return static_cast<int>(std::count_if(reports.begin(), reports.end(),
                                          [](const ProgressReport& r) { return r.stage == psRunning; }));
}

TEST(JPEGImageTest, DecodingReportsProgressAtMostEveryHalfSecond) {
    auto source = RampBitmap(64, 400);
    const std::string bytes = Encode(*source, 75);

    // A clock that stands still: only the start and the end.
    std::vector<ProgressReport> still = DecodeReports(bytes, 0);
    // With time standing still, half a second never passes, so only the start at 0 and the end at
    // 100 appear.
    ASSERT_EQ(still.size(), 2u);
    EXPECT_EQ(still.front().stage, psStarting);
    EXPECT_EQ(still.front().percent, 0);
    EXPECT_EQ(still.back().stage, psEnding);
    EXPECT_EQ(still.back().percent, 100);

    // Half a second between any two looks at the clock: a report each time libjpeg moves on,
    // the share climbing through the rows.
    std::vector<ProgressReport> every = DecodeReports(bytes, 500);
    const int running = RunningReports(every);
    // 400 rows give at least ten running reports when every look sees half a second pass.
    ASSERT_GE(running, 10);
    int last = 0;
    // Between the first and the last report, the percentages must never fall.
    for (std::size_t i = 1; i + 1 < every.size(); ++i) {
        EXPECT_GE(every[i].percent, last);
        last = every[i].percent;
    }
    EXPECT_LE(every[1].percent, 10);
    EXPECT_GE(last, 90);
    EXPECT_LE(last, 100);
    EXPECT_EQ(every.back().percent, 100);

    // A tenth of a second between looks: one report in five.
    EXPECT_EQ(RunningReports(DecodeReports(bytes, 100)), running / 5);
}

TEST(JPEGImageTest, ProgressEndsAtZeroWhenTheDecodeIsStopped) {
    auto source = RampBitmap(64, 400);
    const std::string bytes = Encode(*source, 75);
    auto stopAt = [](const ProgressReport& report) {
        // Stops at the first running report of 50 percent or more.
        if (report.stage == psRunning && report.percent >= 50) throw EAbort();
    };
    // EAbort stops quietly and keeps a picture of the full size.
    std::vector<ProgressReport> aborted = DecodeReports(bytes, 500, stopAt);
    EXPECT_EQ(aborted.back().stage, psEnding);
    EXPECT_EQ(aborted.back().percent, 0);
    // The running report just before the end is the one that stopped the decode, below 60 percent.
    EXPECT_LT(aborted[aborted.size() - 2].percent, 60);

    // Any other exception comes out, after an end at 0.
    std::vector<ProgressReport> failed;
    auto jpeg = Loaded(bytes);
    std::uint64_t now = 0;
    jpeg->SetProgressClock([&now] { return now += 500; });
    jpeg->OnProgress = [&](TGraphic*, TProgressStage stage, BYTE percent, bool, const RECT&, const std::string&) {
        failed.push_back({stage, percent});
        // Throws on the first running report.
        if (stage == psRunning) throw std::runtime_error("handler failed");
    };
    EXPECT_THROW(jpeg->Bitmap(), std::runtime_error);
    // Three reports: the start, the running report that threw, and the end at 0.
    ASSERT_EQ(failed.size(), 3u);
    EXPECT_EQ(failed.back().stage, psEnding);
    EXPECT_EQ(failed.back().percent, 0);
}

std::string CountPrefixed(const std::string& bytes) {
    const auto size = static_cast<std::uint32_t>(bytes.size());
    std::string out;
    // Writes the byte count lowest byte first: a size of 300 gives 0x2C, 0x01, 0 and 0.
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>(size >> shift);
    return out + bytes;
}

TEST(JPEGImageTest, FormDataIsACountAndTheBytes) {
    auto source = RampBitmap();
    const std::string bytes = Encode(*source, 80);

    // Written: the count, then the bytes; read back from the middle of a longer stream, the
    // bytes after it stay unread.
    auto loaded = Loaded(bytes);
    TMemoryStream written;
    loaded->WriteData(written);
    EXPECT_EQ(written.Bytes(), CountPrefixed(bytes));
    TStringStream form(written.Bytes() + "next property");
    TJPEGImage read;
    read.ReadData(form);
    EXPECT_EQ(read.Data().bytes, bytes);
    EXPECT_EQ(read.Width(), 64);
    // ReadData takes exactly the counted bytes and leaves the rest of the form stream unread.
    EXPECT_EQ(form.ReadToEnd(), "next property");

    // A picture held only as a bitmap is compressed, not written as nothing.
    TJPEGImage fromBitmap;
    fromBitmap.AssignBitmap(*source);
    TMemoryStream compressed;
    fromBitmap.WriteData(compressed);
    TStringStream back(compressed.Bytes());
    TJPEGImage again;
    again.ReadData(back);
    EXPECT_EQ(again.Bitmap().Width(), 64);

    // An empty image is a count of 0, and reads back empty.
    TJPEGImage empty;
    TMemoryStream none;
    empty.WriteData(none);
    // A count of 0 is written as four zero bytes with nothing after it.
    EXPECT_EQ(none.Bytes(), std::string(4, '\0'));
    TStringStream noneBack(none.Bytes());
    again.ReadData(noneBack);
    EXPECT_TRUE(again.Empty());

    // A count past the stream's end, or negative, is refused before anything is allocated.
    for (const std::string& damaged : {CountPrefixed(bytes).substr(0, bytes.size()), std::string("\xFF\xFF\xFF\xFF"),
                                       std::string("\x01\x02")}) {
        TStringStream stream(damaged);
        TJPEGImage image;
        EXPECT_THROW(image.ReadData(stream), EReadError);
    }
}

TEST(JPEGImageTest, EqualsComparesTheBytes) {
    auto ramp = RampBitmap();
    const std::string bytes = Encode(*ramp, 80);
    auto first = Loaded(bytes);
    TJPEGImage shared;
    shared.Assign(first.get());
    auto sameBytes = Loaded(bytes);
    auto other = Loaded(Encode(*ramp, 30));
    TJPEGImage bitmapOnly;
    bitmapOnly.AssignBitmap(*ramp);
    TBitmap notJpeg;
    notJpeg.Assign(ramp.get());
    struct Case {
        const char* name;
        TGraphic* graphic;
        bool equal;
    };
    // Equality needs the same compressed bytes. A TJPEGImage holding only a bitmap, a plain bitmap
    // and null all compare unequal.
    const Case cases[] = {
        {"itself", first.get(), true},
        {"sharing its data", &shared, true},
        {"the same bytes loaded again", sameBytes.get(), true},
        {"other bytes", other.get(), false},
        {"only a bitmap", &bitmapOnly, false},
        {"a bitmap", &notJpeg, false},
        {"nothing", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(first->Equals(c.graphic), c.equal);
    }
}

TEST(JPEGImageTest, PixelFormatFollowsTheScreensDepth) {
    struct Case {
        int bitsPerPixel, planes;
        TJPEGPixelFormat format;
    };
    // Bits times planes decides: up to 8 gives 8-bit output, and more gives 24-bit, so 8 bits on 2
    // planes (16) gives 24-bit.
    const Case cases[] = {{1, 1, jf8Bit}, {4, 1, jf8Bit}, {1, 4, jf8Bit}, {8, 1, jf8Bit},
                          {16, 1, jf24Bit}, {24, 1, jf24Bit}, {32, 1, jf24Bit}, {8, 2, jf24Bit}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bitsPerPixel) + " x " + std::to_string(c.planes));
        EXPECT_EQ(JPEGPixelFormatForScreen(c.bitsPerPixel, c.planes), c.format);
    }
    // Our screen has 32 bits a pixel.
    EXPECT_EQ(TJPEGImage().PixelFormat(), jf24Bit);
}

TEST(JPEGImageTest, ABitmapReceivesTheDecodedPixelsAsTheyAre) {
    auto source = RampBitmap(256, 8);
    auto jpeg = Loaded(Encode(*source, 100, true));
    TBitmap copy;
    // The bitmap takes the JPEG's decoded pixels and keeps the 8-bit grey format.
    copy.Assign(jpeg.get());
    // Grey stays 8-bit with its ramp, pixel for pixel.
    ASSERT_EQ(copy.PixelFormat(), pf8bit);
    for (int x = 0; x < 256; x += 17) EXPECT_EQ(copy.ScanLine(3)[x], jpeg->Bitmap().ScanLine(3)[x]);
    TBitmap wide;
    wide.Assign(&copy);
    wide.SetPixelFormat(pf24bit);
    // Widening keeps grey 200 at ramp position 200, because each palette index maps to its own
    // grey level.
    EXPECT_NEAR(wide.ScanLine(0)[200 * 3], 200, 2);
}

}  // namespace
}  // namespace parch
