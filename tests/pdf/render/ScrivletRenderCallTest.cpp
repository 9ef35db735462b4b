// The render call on a document whose file another program saves over while it is open.

#include <gtest/gtest.h>

#include <string>

#include "base/Streams.h"
#include "pdf/core/Scrivlet0813.h"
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

}  // namespace
}  // namespace parch
