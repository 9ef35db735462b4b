// The page preview: real pages through the renderer, fitting and zoom, paging by buttons,
// pager and arrows, the render error path, and the document buttons.

#include "app/RenderingWorker.h"
#include "bitmap32/view/Image32.h"
#include "framework/ExtCtrls.h"
#include "platform/gdi/Drawing.h"
#include "platform/win/Painting.h"
#include "tests/app/DesktopFixture.h"

#include <cmath>
#include <string>

namespace parch {
namespace {

using test::DesktopFixture;

// The colour bands of the three-page fixture, as 0xRRGGBB with some tolerance.
bool Near(TColor32 pixel, std::uint32_t rgb) {
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((pixel >> shift) & 0xFF) - static_cast<int>((rgb >> shift) & 0xFF)) > 12)
            return false;
    return true;
}

class PreviewTest : public DesktopFixture {
protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        ASSERT_TRUE(MakePreviewDocs());
    }
    std::string Doc(const char* name) const { return docs.Path() + name; }

    // The band near the top of the shown page identifies it: red, green, blue for pages 1 to 3.
    static std::uint32_t BandColour(TMainForm& form) {
        TBitmap32& page = form.tImage32Preview->Bitmap();
        return page.GetPixel(page.Width() / 2, page.Height() * 110 / 842) & 0xFFFFFF;
    }
    static int ExpectedZoomPercent(TMainForm& form) {
        TBitmap32& page = form.tImage32Preview->Bitmap();
        const float scale = std::min({static_cast<float>(form.tImage32Preview->ClientWidth()) / page.Width(),
                                      static_cast<float>(form.tImage32Preview->ClientHeight()) / page.Height(), 1.0f});
        return static_cast<int>(std::nearbyint(scale * 100));
    }
};

TEST_F(PreviewTest, ShowsTheRenderedPageFittedAndTurnsPages) {
    RunDesktop([&](TMainForm& form) {
        ASSERT_TRUE(AddDocuments(form, {Doc("three-pages.pdf")}));
        EXPECT_EQ(form.sPanelContent->Caption(), "Click on the list to preview");
        ASSERT_TRUE(SelectAndRender(form, 0));
        EXPECT_TRUE(prompts.Messages.empty()) << prompts.Messages.front().Text;
        ASSERT_TRUE(form.tImage32Preview->Visible());
        EXPECT_EQ(form.sPanelContent->Caption(), "");
        EXPECT_EQ(form.tImage32Preview->Bitmap().Width(), 794);
        EXPECT_EQ(form.tImage32Preview->Bitmap().Height(), 1123);
        EXPECT_EQ(form.sDecimalSpinEditPDFPager->MaxValue(), 3);
        EXPECT_TRUE(Near(BandColour(form), 0xD93333)) << std::hex << BandColour(form);
        const int percent = ExpectedZoomPercent(form);
        EXPECT_LT(percent, 100);
        EXPECT_EQ(form.sLabelZoom->Caption(), "Zoom: " + std::to_string(percent) + " %  ");
        EXPECT_FLOAT_EQ(form.tImage32Preview->Scale(), std::min(form.tImage32Preview->ClientWidth() / 794.0f,
                                                                form.tImage32Preview->ClientHeight() / 1123.0f));
        SaveScreen("preview-page-1");
        // The page reaches the screen: the preview's bitmap is described with a master alpha of 0,
        // which an opaque bitmap does not draw by.
        {
            const RECT view = form.tImage32Preview->ViewRect();
            const POINT band = form.tImage32Preview->ClientToScreen(
                {(view.left + view.right) / 2, view.top + (view.bottom - view.top) * 110 / 842});
            HDC screen = GetDC(nullptr);
            const COLORREF shown = GetPixel(screen, band.x, band.y);
            ReleaseDC(nullptr, screen);
            const TColor32 asPixel =
                0xFF000000u | (GetRValue(shown) << 16) | (GetGValue(shown) << 8) | GetBValue(shown);
            EXPECT_TRUE(Near(asPixel, 0xD93333)) << std::hex << shown;
        }

        form.ImagePDFLastPageClick(&form);
        ASSERT_TRUE(WaitRendered(form));
        EXPECT_EQ(form.Shared().PreviewPage, 3);
        EXPECT_TRUE(Near(BandColour(form), 0x3359D9)) << std::hex << BandColour(form);
        form.ImagePDFNextPageClick(&form);
        ASSERT_TRUE(WaitRendered(form));
        EXPECT_EQ(form.Shared().PreviewPage, 3);

        form.ImagePDFPrevPageClick(&form);
        ASSERT_TRUE(WaitRendered(form));
        EXPECT_EQ(form.Shared().PreviewPage, 2);
        EXPECT_TRUE(Near(BandColour(form), 0x339940)) << std::hex << BandColour(form);

        // A page beyond the document changes nothing, and the pager goes back to the page shown;
        // below the first, the pager shows its minimum, page 1.
        const std::tuple<double, const char*, int> values[] = {{7.0, "2", 2}, {0.0, "1", 1}};
        for (const auto& [value, shown, page] : values) {
            form.sDecimalSpinEditPDFPager->SetMaxValue(0);  // no upper bound, as while typing
            form.sDecimalSpinEditPDFPager->SetValue(value);
            ASSERT_TRUE(WaitRendered(form));
            EXPECT_EQ(form.sDecimalSpinEditPDFPager->Text(), shown) << value;
            EXPECT_EQ(form.Shared().PreviewPage, page) << value;
        }
        form.ImagePDFFirstPageClick(&form);
        ASSERT_TRUE(WaitRendered(form));
        EXPECT_EQ(form.Shared().PreviewPage, 1);
        EXPECT_TRUE(prompts.Messages.empty());

        // The pager's own arrows turn pages through the window's handlers, up to the last page.
        TsSpinButton& arrows = form.sDecimalSpinEditPDFPager->Button();
        const POINT up = arrows.ClientToScreen({arrows.Width() / 2, arrows.Height() / 4});
        const POINT down = arrows.ClientToScreen({arrows.Width() / 2, arrows.Height() * 3 / 4});
        const std::pair<POINT, int> clicks[] = {{up, 2}, {up, 3}, {up, 3}, {down, 2}};
        for (const auto& [at, page] : clicks) {
            display.Click(at.x, at.y);
            Pump();
            ASSERT_TRUE(WaitRendered(form));
            EXPECT_EQ(form.Shared().PreviewPage, page);
            EXPECT_EQ(form.sDecimalSpinEditPDFPager->Text(), std::to_string(page));
        }
    });
}

// Typed into the pager, a number turns to its page; one beyond the last page shows the last
// page, and the pager always ends showing the page shown. A box emptied to type anew stays
// empty while the user types.
TEST_F(PreviewTest, TypedPageNumbersShowThePageTheBoxSays) {
    RunDesktop([&](TMainForm& form) {
        ASSERT_TRUE(AddDocuments(form, {Doc("three-pages.pdf")}));
        ASSERT_TRUE(SelectAndRender(form, 0));
        TsDecimalSpinEdit& pager = *form.sDecimalSpinEditPDFPager;
        const struct {
            bool SelectAll;
            const char* Keys;  // "\b": Backspace
            const char* Text;
            int Page;
        } kSteps[] = {
            {true, "2", "2", 2}, {false, "7", "3", 3},  // "27", beyond the last page
            {true, "9", "3", 3}, {true, "\b", "", 3},  {false, "1", "1", 1},
        };
        pager.SetFocus();
        Pump();
        for (const auto& step : kSteps) {
            if (step.SelectAll) pager.SelectAll();
            if (std::string(step.Keys) == "\b")
                display.PressKey(VK_BACK);
            else
                display.TypeText(step.Keys);
            Pump();
            ASSERT_TRUE(WaitRendered(form));
            EXPECT_EQ(pager.Text(), step.Text) << step.Keys;
            EXPECT_EQ(form.Shared().PreviewPage, step.Page) << step.Keys;
        }
        // The caret stays at the end of what the box shows: the next digit follows it.
        pager.SelectAll();
        display.TypeText("9");
        Pump();
        ASSERT_TRUE(WaitRendered(form));
        ASSERT_EQ(pager.Text(), "3");
        display.PressKey(VK_BACK);
        display.TypeText("2");
        Pump();
        ASSERT_TRUE(WaitRendered(form));
        EXPECT_EQ(pager.Text(), "2");
        EXPECT_EQ(form.Shared().PreviewPage, 2);
        EXPECT_TRUE(Near(BandColour(form), 0x339940)) << std::hex << BandColour(form);
        // Emptied and left: the box shows the page shown again.
        pager.SelectAll();
        display.PressKey(VK_BACK);
        Pump();
        form.sEditOutputPrefix->SetFocus();
        Pump();
        EXPECT_EQ(pager.Text(), "2");
        EXPECT_EQ(form.Shared().PreviewPage, 2);
        EXPECT_TRUE(prompts.Messages.empty());
    });
}

TEST_F(PreviewTest, SmallPageIsShownAtItsOwnSize) {
    RunDesktop([&](TMainForm& form) {
        ASSERT_TRUE(AddDocuments(form, {Doc("small-page.pdf")}));
        ASSERT_TRUE(SelectAndRender(form, 0));
        EXPECT_EQ(form.tImage32Preview->Scale(), 1.0f);
        EXPECT_EQ(form.sLabelZoom->Caption(), "Zoom: 100 %  ");
    });
}

TEST_F(PreviewTest, DamagedPageShowsTheRenderersMessageAndStaysUsable) {
    RunDesktop([&](TMainForm& form) {
        ASSERT_TRUE(AddDocuments(form, {Doc("damaged-page.pdf"), Doc("small-page.pdf")}));
        ASSERT_TRUE(SelectAndRender(form, 0));
        ASSERT_EQ(prompts.Messages.size(), 1u);
        EXPECT_EQ(prompts.Messages[0].Type, mtError);
        EXPECT_EQ(prompts.Messages[0].Text, "The page is too large to render at this resolution\r\n");
        EXPECT_EQ(form.sPanelContent->Caption(), "Rendering error!");
        EXPECT_FALSE(form.tImage32Preview->Visible());
        EXPECT_FALSE(form.Shared().IsRendering);
        SaveScreen("preview-rendering-error");
        // The next document still shows, and drops are taken again.
        ASSERT_TRUE(SelectAndRender(form, 1));
        EXPECT_TRUE(form.tImage32Preview->Visible());
        EXPECT_EQ(form.sPanelContent->Caption(), "");
    });
}

TEST_F(PreviewTest, ChoosingAnotherDocumentDuringARenderShowsItAfterwards) {
    RunDesktop([&](TMainForm& form) {
        ASSERT_TRUE(AddDocuments(form, {Doc("three-pages.pdf"), Doc("small-page.pdf")}));
        form.sListViewPDF->SetSelected(form.sListViewPDF->Items()[0]);
        ASSERT_TRUE(form.Shared().IsRendering);
        // The first render is still waiting for the GUI thread; the second choice waits for it.
        form.sListViewPDF->SetSelected(form.sListViewPDF->Items()[1]);
        ASSERT_TRUE(WaitRendered(form));
        EXPECT_EQ(form.Shared().PreviewPath, Doc("small-page.pdf"));
        EXPECT_EQ(form.tImage32Preview->Bitmap().Width(), 267);
        EXPECT_EQ(form.sDecimalSpinEditPDFPager->MaxValue(), 1);

        // Deselecting and selecting the shown document again starts nothing.
        form.sListViewPDF->ClearSelection();
        EXPECT_FALSE(form.Shared().IsRendering);
        EXPECT_TRUE(form.tImage32Preview->Visible());
        form.sListViewPDF->SetSelected(form.sListViewPDF->Items()[1]);
        EXPECT_FALSE(form.Shared().IsRendering);
    });
}

// The hover frame of a page button goes when the pointer leaves it, wherever it goes: onto the
// pager beside it, onto the neighbouring button, out of the window.
TEST_F(PreviewTest, PageButtonHoverFrameGoesWhenThePointerLeaves) {
    RunDesktop([&](TMainForm& form) {
        ASSERT_TRUE(AddDocuments(form, {Doc("three-pages.pdf")}));
        ASSERT_TRUE(SelectAndRender(form, 0));
        TImage& next = *form.PageButtons[2];
        ASSERT_TRUE(next.Enabled());
        const POINT corner = next.ClientToScreen({0, 0});
        const auto face = [&] {
            Pump();
            HDC screen = GetDC(nullptr);
            std::vector<COLORREF> pixels;
            for (int y = 0; y < next.Height(); ++y)
                for (int x = 0; x < next.Width(); ++x) pixels.push_back(GetPixel(screen, corner.x + x, corner.y + y));
            ReleaseDC(nullptr, screen);
            return pixels;
        };
        const std::vector<COLORREF> normal = face();
        const auto centreOf = [](TControl& control) {
            return control.ClientToScreen({control.Width() / 2, control.Height() / 2});
        };
        const POINT outside = form.ClientToScreen({form.ClientWidth() + 40, form.ClientHeight() + 40});
        const std::pair<std::string, POINT> aways[] = {{"pager", centreOf(*form.sDecimalSpinEditPDFPager)},
                                                       {"last-page-button", centreOf(*form.PageButtons[3])},
                                                       {"outside", outside}};
        for (const auto& [name, away] : aways) {
            SCOPED_TRACE(name);
            const POINT over = centreOf(next);
            display.MoveMouse(over.x, over.y);
            ASSERT_NE(face(), normal) << "no hover frame";
            display.MoveMouse(away.x, away.y);
            EXPECT_TRUE(PumpUntil([&] { return face() == normal; })) << "the hover frame stayed";
            SaveScreen("page-button-after-leaving-to-" + name);
        }
    });
}

TEST_F(PreviewTest, DocumentButtonsMoveTheSelectionAndAReadingRefusesPaging) {
    RunDesktop([&](TMainForm& form) {
        ASSERT_TRUE(AddDocuments(form, {Doc("three-pages.pdf"), Doc("small-page.pdf")}));
        form.sBitBtnPreviewPrevClick(&form);  // nothing selected: the last item
        ASSERT_TRUE(WaitRendered(form));
        EXPECT_EQ(form.Shared().PreviewPath, Doc("small-page.pdf"));
        form.sBitBtnPreviewNextClick(&form);  // already the last
        EXPECT_EQ(form.sListViewPDF->ItemIndex(), 1);
        form.sBitBtnPreviewPrevClick(&form);
        ASSERT_TRUE(WaitRendered(form));
        EXPECT_EQ(form.Shared().PreviewPath, Doc("three-pages.pdf"));
        form.sBitBtnPreviewPrevClick(&form);  // already the first
        EXPECT_EQ(form.sListViewPDF->ItemIndex(), 0);

        form.Shared().IsReading = true;
        form.ImagePDFLastPageClick(&form);
        form.sBitBtnPreviewNextClick(&form);
        EXPECT_FALSE(form.Shared().IsRendering);
        EXPECT_EQ(form.sListViewPDF->ItemIndex(), 0);
        form.Shared().IsReading = false;
        EXPECT_TRUE(Near(BandColour(form), 0xD93333));
    });
}

// During a real reading the page buttons and the pager's arrows turn no page, as the keys do;
// the pager keeps naming the page shown, and paging goes on from it afterwards (the pager said 3
// over page 1, and "Next page" then did nothing).
TEST_F(PreviewTest, PagingDuringAReadingKeepsThePagerOnThePageShown) {
    docs.Write("unreadable.pdf", "no PDF at all");
    RunDesktop([&](TMainForm& form) {
        ASSERT_TRUE(AddDocuments(form, {Doc("three-pages.pdf")}));
        ASSERT_TRUE(SelectAndRender(form, 0));
        std::string pagerDuring;
        // The unreadable file's warning comes while the reading goes on.
        prompts.DuringMessage = [&] {
            ASSERT_TRUE(form.Shared().IsReading);
            form.ImagePDFLastPageClick(&form);
            form.ImagePDFNextPageClick(&form);
            form.sDecimalSpinEditPDFPager->OnUpClick(form.sDecimalSpinEditPDFPager);
            form.ImagePDFFirstPageClick(&form);
            form.ImagePDFNextPageClick(&form);
            pagerDuring = form.sDecimalSpinEditPDFPager->Text();
        };
        ASSERT_TRUE(AddDocuments(form, {Doc("unreadable.pdf")}));
        ASSERT_EQ(prompts.Messages.size(), 1u);
        EXPECT_EQ(pagerDuring, "1");
        ASSERT_TRUE(WaitRendered(form));
        EXPECT_EQ(form.sDecimalSpinEditPDFPager->Text(), "1");
        EXPECT_TRUE(Near(BandColour(form), 0xD93333));
        form.ImagePDFNextPageClick(&form);
        ASSERT_TRUE(WaitRendered(form));
        EXPECT_EQ(form.sDecimalSpinEditPDFPager->Text(), "2");
        EXPECT_TRUE(Near(BandColour(form), 0x339940)) << std::hex << BandColour(form);
    });
}

// A preview window whose page step raises what the test gives.
class RaisingPreviewWindow final : public test::RaisingWindow<PreviewWindow> {
public:
    using RaisingWindow::RaisingWindow;
    void ShowPreviewPage(const std::string&, const std::string&) override { Raise(); }
};

// A page step that failed has shown what it could and the render ends quietly; a fault of the
// program is told on standard error. Either way the render is over.
TEST(PreviewWorkerTest, AFailedPageStepEndsTheRenderQuietlyAndAFaultIsTold) {
    for (const test::WorkerRaise& c : test::ErrorAndFault("TRenderingPageProcess")) {
        SCOPED_TRACE(c.name);
        RaisingPreviewWindow window(c.raise);
        TRenderingPageProcess worker(window, "a.pdf", "");
        EXPECT_EQ(test::StandardErrorOfRun(worker), c.told);
        EXPECT_FALSE(window.shared.IsRendering);
    }
}

}  // namespace
}  // namespace parch
