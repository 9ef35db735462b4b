/*
 * Checks that a TStatusBar turns its panel collection into the parts of the native status window
 * and keeps the two in step. Each test builds a form and bar through MakeBar and shows the form.
 * It then reads the window back with status bar messages (SB_GETPARTS, SB_GETTEXTA, SB_ISSIMPLE)
 * or reads drawn pixels through WindowPixels. Panel widths become cumulative right edges, and
 * alignment and bevel become the part's text prefix and drawing flags. Owner-drawn panels are
 * painted by OnDrawPanel inside the rectangles PanelRect reports.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "framework/StatusBar.h"
#include "framework/StdCtrls.h"
#include "platform/display/PngFile.h"
#include "platform/win/StatusBarClass.h"
#include "tests/framework/FormFixture.h"
#include "tests/platform/display/OnScreenCheck.h"

namespace parch {
namespace {

// Reads a part's text as the window holds it, alignment tab included. The low word of the
// SB_GETTEXTLENGTHA reply is the length and the high word holds drawing flags, so only LOWORD is
// used. One extra byte is allocated for the terminator SB_GETTEXTA writes, and the resize then
// cuts it off.
std::string StatusPartText(HWND bar, int part) {
    const auto length = LOWORD(SendMessage(bar, SB_GETTEXTLENGTHA, static_cast<WPARAM>(part), 0));
    std::string text(length + 1u, '\0');
    SendMessage(bar, SB_GETTEXTA, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(text.data()));
    text.resize(length);
    return text;
}

// Both pointers stay null until MakeBar runs, so every test calls it first.
class StatusBarTest : public FormFixture {
protected:
    TForm* form = nullptr;
    TStatusBar* bar = nullptr;

    // Makes a 600 by 120 form and a bar owned and parented by it, with one panel per width, in the
    // given order.
    void MakeBar(const std::vector<int>& widths) {
        form = MakeForm(600, 120);
        bar = new TStatusBar(form);
        bar->SetParent(form);
        for (int width : widths) bar->Panels().Add()->SetWidth(width);
    }
};

TEST_F(StatusBarTest, PanelsBecomeTheWindowsPartsWithTheirTextsAndKinds) {
    MakeBar({295, 217, 50});
    bar->Panels().Items(0)->SetText("Left");
    bar->Panels().Items(1)->SetText("Middle");
    bar->Panels().Items(1)->SetAlignment(taCenter);
    bar->Panels().Items(2)->SetBevel(pbRaised);
    Show(form);
    HWND hwnd = bar->Handle();

    // Aligned to the bottom of the form, the whole width.
    EXPECT_EQ(bar->Top() + bar->Height(), form->ClientHeight());
    EXPECT_EQ(bar->Width(), form->ClientWidth());
    int rights[3] = {};
    // Right edges are cumulative: 295, then 295 + 217 = 512. The last part is given -1 so it
    // stretches to the window's edge.
    ASSERT_EQ(SendMessage(hwnd, SB_GETPARTS, 3, reinterpret_cast<LPARAM>(rights)), 3);
    EXPECT_EQ(rights[0], 295);
    EXPECT_EQ(rights[1], 512);
    EXPECT_EQ(rights[2], -1);  // the last panel reaches the right edge
    EXPECT_EQ(StatusPartText(hwnd, 0), "Left");
    // A centred panel's text is stored with a leading tab, which tells the status window to centre
    // it.
    EXPECT_EQ(StatusPartText(hwnd, 1), "\tMiddle");
    // The raised bevel shows as the SBT_POPOUT flag in the high word of the length reply.
    EXPECT_EQ(HIWORD(SendMessage(hwnd, SB_GETTEXTLENGTHA, 2, 0)) & SBT_POPOUT, SBT_POPOUT);

    // Changes reach the window at once: a width moves the parts after it, a text only its part.
    bar->Panels().Items(0)->SetWidth(100);
    SendMessage(hwnd, SB_GETPARTS, 3, reinterpret_cast<LPARAM>(rights));
    EXPECT_EQ(rights[0], 100);
    // 100 + 217 = 317: the middle panel keeps its width, and its edge moves with the first
    // panel's.
    EXPECT_EQ(rights[1], 317);
    bar->Panels().Items(2)->SetText("50%");
    EXPECT_EQ(StatusPartText(hwnd, 2), "50%");
    bar->Panels().Delete(1);
    EXPECT_EQ(SendMessage(hwnd, SB_GETPARTS, 0, 0), 2);
    // With the middle panel gone, the former third panel becomes part 1 and keeps its text.
    EXPECT_EQ(StatusPartText(hwnd, 1), "50%");
}

// Three widths of two billion each: summing them would overflow int, so the later edges must be
// held at the largest int instead of wrapping around.
TEST_F(StatusBarTest, HugePanelWidthsKeepTheirEdgesAtTheFarthestCoordinate) {
    constexpr int kHuge = 2000000000;
    MakeBar({kHuge, kHuge, kHuge, 50});
    Show(form);
    int rights[4] = {};
    ASSERT_EQ(SendMessage(bar->Handle(), SB_GETPARTS, 4, reinterpret_cast<LPARAM>(rights)), 4);
    EXPECT_EQ(rights[0], kHuge);
    // 2000000000 + 2000000000 exceeds 2147483647, so the edge stops at that limit.
    EXPECT_EQ(rights[1], std::numeric_limits<int>::max());
    EXPECT_EQ(rights[2], std::numeric_limits<int>::max());
    EXPECT_EQ(rights[3], -1);
    // The parts past the window's edge end at it.
    EXPECT_EQ(bar->PanelRect(1).right, bar->ClientWidth());
}

// Only panel 1 is owner drawn, so every recorded call must name it. The handler fills the
// rectangle blue so the pixels can be checked.
TEST_F(StatusBarTest, OwnerDrawnPanelsAreDrawnByOnDrawPanelInTheirRectangles) {
    MakeBar({120, 120, 50});
    bar->Panels().Items(0)->SetText("Text panel");
    bar->Panels().Items(1)->SetStyle(psOwnerDraw);
    std::vector<std::pair<TStatusPanel*, RECT>> drawn;
    bar->OnDrawPanel = [&](TStatusBar* sender, TStatusPanel* panel, const RECT& rect) {
        drawn.emplace_back(panel, rect);
        sender->Canvas().Brush().SetColor(clBlue);
        sender->Canvas().FillRect(rect);
    };
    Show(form);
    ASSERT_FALSE(drawn.empty());
    for (const auto& [panel, rect] : drawn) EXPECT_EQ(panel, bar->Panels().Items(1));
    // The last call is used because the panel may be painted more than once before the check.
    const RECT part = bar->PanelRect(1);
    const RECT& rect = drawn.back().second;
    EXPECT_GE(rect.left, part.left);
    EXPECT_LE(rect.right, part.right);
    WindowPixels pixels(form);
    EXPECT_EQ(pixels.At(bar, (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2), RGB(0, 0, 255));
    // 120 pixels left of the part's centre is the centre of panel 0, which is 120 wide and must
    // not be blue.
    EXPECT_NE(pixels.At(bar, (part.left + part.right) / 2 - 120, (rect.top + rect.bottom) / 2), RGB(0, 0, 255));
}

// The simple text and mode are set before the window exists and must reach it when shown. The text
// is read back through SB_SIMPLEID.
TEST_F(StatusBarTest, SimpleModeShowsOneTextAndKeepsThePanels) {
    MakeBar({100, 100});
    bar->SetSimpleText("Reading PDF:");
    bar->SetSimplePanel(true);
    Show(form);
    HWND hwnd = bar->Handle();
    EXPECT_TRUE(SendMessage(hwnd, SB_ISSIMPLE, 0, 0));
    EXPECT_EQ(StatusPartText(hwnd, SB_SIMPLEID), "Reading PDF:");
    bar->SetSimplePanel(false);
    EXPECT_FALSE(SendMessage(hwnd, SB_ISSIMPLE, 0, 0));
    // Leaving simple mode brings back both parts.
    EXPECT_EQ(SendMessage(hwnd, SB_GETPARTS, 0, 0), 2);
    // Made again (a new grip setting), the bar keeps its panels and texts.
    bar->Panels().Items(0)->SetText("kept");
    // The size grip is a window style, so changing it makes the window again.
    bar->SetSizeGrip(false);
    EXPECT_FALSE(GetWindowLongPtr(bar->Handle(), GWL_STYLE) & SBARS_SIZEGRIP);
    EXPECT_EQ(StatusPartText(bar->Handle(), 0), "kept");
    EXPECT_EQ(SendMessage(bar->Handle(), SB_GETPARTS, 0, 0), 2);
}

TEST_F(StatusBarTest, ThreePanelBarWithControlsOnIt) {
    MakeBar({295, 217, 50});
    bar->SetHeight(24);
    bar->Panels().Items(0)->SetStyle(psOwnerDraw);
    bar->Panels().Items(1)->SetText("report.pdf");
    bar->Panels().Items(1)->SetAlignment(taCenter);
    bar->Panels().Items(2)->SetText("3/7");
    bar->Panels().Items(2)->SetAlignment(taRightJustify);
    // A progress drawn into the first panel, a label and an edit placed on the bar.
    bar->OnDrawPanel = [](TStatusBar* sender, TStatusPanel*, const RECT& rect) {
        RECT done = rect;
        // The progress covers two fifths of the rectangle with integer division: a rectangle 295
        // wide gives 295 * 2 / 5 = 118 pixels.
        done.right = rect.left + (rect.right - rect.left) * 2 / 5;
        sender->Canvas().Brush().SetColor(clGreen);
        sender->Canvas().FillRect(done);
    };
    auto* label = new TLabel(form);
    label->SetParent(bar);
    label->SetBounds(300, 4, 80, 18);
    label->SetCaption("Processing:");
    Show(form);
    EXPECT_EQ(label->Parent(), bar);
    WindowPixels pixels(form);
    // The picture is written only when PARCH_SAVE_PICTURES names a directory.
    if (const char* keep = std::getenv("PARCH_SAVE_PICTURES")) {
        EXPECT_TRUE(SavePng(pixels.Picture(), (std::filesystem::path(keep) / "status-bar.png").string()));
    }
    // Shown through the SDL display on a real X screen, the form looks as the headless screen drew it.
    if (onscreen::Xvfb::Installed()) {
        HBITMAP picture = CaptureWindow(form->Handle());
        // An empty string means the capture and the screen agreed; any other text is printed as
        // the failure.
        EXPECT_EQ(onscreen::CompareWithScreen(form->Handle(), picture, "status-bar"), "");
        DeleteObject(picture);
    }
    const RECT first = bar->PanelRect(0);
    // Ten pixels in from the panel's left edge lies inside the green part, where clGreen is
    // expected as RGB(0, 128, 0).
    EXPECT_EQ(pixels.At(bar, first.left + 10, (first.top + first.bottom) / 2), RGB(0, 128, 0));
    // The label's text is drawn over the bar (some dark pixel in its box).
    bool text = false;
    // Scans the top-left 80 by 16 area of the label for any black pixel, and both loops stop at
    // the first one found.
    for (int y = 0; y < 16 && !text; ++y)
        for (int x = 0; x < 80 && !text; ++x) text = pixels.At(label, x, y) == RGB(0, 0, 0);
    EXPECT_TRUE(text);
}

}  // namespace
}  // namespace parch
