// The render call on a document whose file another program saves over while it is open.

#include <gtest/gtest.h>

#include <string>

#include "base/Streams.h"
#include "pdf/core/Scrivlet0813.h"
#include "pdf/core/ScrivletFilters.h"
#include "pdf/render/ScrivletRenderCall.h"
#include "tests/pdf/core/PdfBuilder.h"
#include "tests/pdf/core/ToolOracle.h"
#include "tests/pdf/render/ScrivletRendererTestPages.h"

namespace parch {
namespace {

// Two red pages and, after them, a filler that makes the file large enough to be read on demand.
std::string RenderCallTwoPagesOnDemand() {
    testpdf::PdfParts parts = testpdf::PagesParts("<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>");
    parts.Objects[3] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 72 72] /Contents 4 0 R >>";
    parts.Objects[4] = rendertest::StreamObject("", "1 0 0 rg 0 0 72 72 re f");
    parts.Objects[5] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 72 72] /Contents 4 0 R >>";
    parts.Objects[6] = rendertest::StreamObject("", std::string(200000, 'f'));
    return testpdf::BuildPdf(parts);
}

// The change is found while the page's own object loads: the call answers 0 and says why, as it
// does when the change is found inside the page's content.
TEST(RenderCall, AFileChangedWhileOpenAnswersFailureWithAMessage) {
    const std::string file = RenderCallTwoPagesOnDemand();
    const std::string path = oracle::WriteScratchFile("render-call-changed.pdf", file);
    testpdf::WaitUntilWrittenBefore(path);
    TScrivlet0813 api;
    ASSERT_EQ(api.OpenPdfFile(path, u""), 1);
    TMemoryStream first;
    ASSERT_EQ(RenderPageImage(api, 72, 1, 0, first), 1) << api.Message();

    testpdf::RewriteInPlace(path, file.find("5 0 obj"), "7 0 obj");
    TMemoryStream second;
    int answer = -1;
    EXPECT_NO_THROW(answer = RenderPageImage(api, 72, 2, 0, second));
    EXPECT_EQ(answer, 0);
    EXPECT_NE(api.Message().find("The file was changed after it was opened"), std::string::npos) << api.Message();
}

// A zlib stream of `blanks` spaces and then `tail`, written as one block of the fixed codes:
// runs of 258 copies at distance 1 make it small, and writing it costs far less than compressing.
class RenderCallBlankRun {
public:
    static std::string Deflated(std::size_t blanks, std::string_view tail) {
        RenderCallBlankRun out;
        out.bytes_ = "\x78\x01";
        out.Bits(1, 1);  // the final block
        out.Bits(1, 2);  // fixed codes
        out.Literal(' ');
        std::size_t left = blanks - 1;
        for (; left >= 258; left -= 258) {
            out.Code(0xC5, 8);  // length 258
            out.Code(0, 5);     // distance 1
        }
        for (; left > 0; --left) out.Literal(' ');
        for (const char c : tail) out.Literal(static_cast<unsigned char>(c));
        out.Code(0, 7);  // end of block
        if (out.count_ > 0) out.bytes_ += static_cast<char>(out.pending_);
        // Adler-32 of the data.
        std::uint64_t a = 1, b = 0;
        for (std::size_t i = 0; i < blanks; ++i) {
            a += ' ';
            b += a;
            if ((i & 0xFFF) == 0xFFF) a %= 65521, b %= 65521;
        }
        for (const char c : tail) a = (a + static_cast<unsigned char>(c)) % 65521, b = (b + a) % 65521;
        a %= 65521;
        b %= 65521;
        const std::uint32_t adler = static_cast<std::uint32_t>(b << 16 | a);
        for (int shift = 24; shift >= 0; shift -= 8) out.bytes_ += static_cast<char>(adler >> shift & 0xFF);
        return out.bytes_;
    }

private:
    // Values go least significant bit first; Huffman codes most significant bit first.
    void Bits(std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i) Bit(value >> i & 1);
    }
    void Code(std::uint32_t code, int length) {
        for (int i = length - 1; i >= 0; --i) Bit(code >> i & 1);
    }
    void Literal(unsigned char c) { c < 144 ? Code(0x30 + c, 8) : Code(0x190 + c - 144, 9); }
    void Bit(std::uint32_t bit) {
        pending_ |= bit << count_;
        if (++count_ == 8) {
            bytes_ += static_cast<char>(pending_);
            pending_ = 0;
            count_ = 0;
        }
    }
    std::string bytes_;
    std::uint32_t pending_ = 0;
    int count_ = 0;
};

// A content stream that decodes past the decoding limit (blanks before a rectangle, as a writer
// may pad; both peers draw the rectangle): its page is not drawn whole, and is no success.
TEST(RenderCall, AContentStreamBeyondTheDecodingLimitFailsThePage) {
    const std::string rectangle = "0 0 1 rg 0 0 72 72 re f";
    const struct {
        std::size_t Blanks;
        int Answer;
    } cases[] = {{1000, 1}, {kMaxDecodedSize + (std::size_t{32} << 20), 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Blanks);
        const std::string packed = RenderCallBlankRun::Deflated(c.Blanks, rectangle);
        if (c.Answer == 1) {
            ASSERT_EQ(FlateDecompressStr(packed), std::string(c.Blanks, ' ') + rectangle) << "the stream is not written right";
        }
        testpdf::PdfParts parts = testpdf::PagesParts("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        parts.Objects[3] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 72 72] /Contents 4 0 R >>";
        parts.Objects[4] = rendertest::StreamObject("/Filter /FlateDecode", packed);
        const std::string path = oracle::WriteScratchFile("render-call-long-content.pdf", testpdf::BuildPdf(parts));
        TScrivlet0813 api;
        ASSERT_EQ(api.OpenPdfFile(path, u""), 1);
        TMemoryStream stream;
        EXPECT_EQ(RenderPageImage(api, 72, 1, 0, stream), c.Answer) << api.Message();
        if (c.Answer == 0) {
            EXPECT_NE(api.Message().find("exceeds the size limit"), std::string::npos) << api.Message();
        }
    }
}

// A page whose content cannot be read (Flate data that are no zlib stream, content coded as a
// JPEG) fails with the reason, where it once drew a blank page as a success; a form of such
// content is left out and the page drawn on, with the reason; a zlib stream cut before its end
// still gives, and draws, what it holds.
TEST(RenderCall, ContentThatCannotBeReadFailsThePage) {
    const std::string rectangle = "0 0 1 rg 0 0 72 72 re f";
    const std::string whole = RenderCallBlankRun::Deflated(10, rectangle);
    const std::string garbage = "these bytes are no zlib stream at all";
    const struct {
        const char* Case;
        std::string Content;  // the page's content object
        std::string Form;     // a form the content draws, when not empty
        int Answer;
        const char* Reason;
    } cases[] = {
        {"garbage Flate", rendertest::StreamObject("/Filter /FlateDecode", garbage), "", 0, "cannot be inflated"},
        {"coded as a JPEG", rendertest::StreamObject("/Filter /DCTDecode", rectangle), "", 0, "DCTDecode"},
        {"a form of garbage Flate", rendertest::StreamObject("", "/X Do " + rectangle),
         rendertest::StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 72 72] /Filter /FlateDecode", garbage), 1,
         "cannot be inflated"},
        {"cut before its checksum", rendertest::StreamObject("/Filter /FlateDecode", whole.substr(0, whole.size() - 4)),
         "", 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        testpdf::PdfParts parts = testpdf::PagesParts("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        parts.Objects[3] =
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 72 72] /Resources << /XObject << /X 5 0 R >> >> "
            "/Contents 4 0 R >>";
        parts.Objects[4] = c.Content;
        parts.Objects[5] = c.Form.empty() ? rendertest::StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 1 1]", "")
                                          : c.Form;
        const std::string path = oracle::WriteScratchFile("render-call-unreadable-content.pdf", testpdf::BuildPdf(parts));
        TScrivlet0813 api;
        ASSERT_EQ(api.OpenPdfFile(path, u""), 1);
        TMemoryStream stream;
        EXPECT_EQ(RenderPageImage(api, 72, 1, 0, stream), c.Answer) << api.Message();
        EXPECT_NE(api.Message().find(c.Reason), std::string::npos) << api.Message();
        if (c.Answer == 0) {
            EXPECT_EQ(stream.GetSize(), 0) << "nothing is written for a page that failed";
        } else {
            // A bitmap file of the page, its rows bottom up: the last pixel is the top right's,
            // painted blue by the rectangle after the form.
            const std::string& bitmap = stream.Bytes();
            ASSERT_GT(bitmap.size(), 3u);
            EXPECT_EQ(bitmap.substr(0, 2), "BM");
            EXPECT_EQ(bitmap.substr(bitmap.size() - 3), std::string("\xFF\x00\x00", 3));
        }
    }
}

}  // namespace
}  // namespace parch
