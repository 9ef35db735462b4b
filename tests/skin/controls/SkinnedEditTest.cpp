// The skinned edit: skin queries, the cached face and text while it is neither focused nor
// hot, printing that matches the screen and leaves the caller's DC alone, the bound label.

#include <optional>

#include <gtest/gtest.h>

#include "framework/Application.h"
#include "framework/StdCtrls.h"
#include "platform/display/PngFile.h"
#include "platform/gdi/Bitmaps.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "skin/controls/sEdit.h"
#include "skin/engine/sSkinnedForms.h"
#include "tests/skin/controls/SkinnedControlFixtures.h"
#include "tests/skin/engine/CommonDataFixtures.h"
#include "tests/skin/engine/PicturePath.h"

namespace parch {
namespace {

// Written as 0x00BBGGRR, the same layout as COLORREF, so the values compare directly with read
// pixels.
constexpr std::uint32_t kEditFace = 0x00C0E0F0;  // BGR as the skin stores it
constexpr std::uint32_t kEditInk = 0x000000C0;   // dark red
constexpr std::uint32_t kEditFormColour = 0x00804000;

// Counts pixels of the window (frame included) in a colour.
int CountWindowPixels(const WindowPixels& pixels, TWinControl* control, COLORREF colour) {
    // Coordinates run over the whole window size through AtWindow, so frame pixels are counted as
    // well as the client area.
    int count = 0;
    for (int y = 0; y < control->Height(); ++y)
        for (int x = 0; x < control->Width(); ++x) count += pixels.AtWindow(control, x, y) == colour;
    return count;
}

class SkinnedEdit : public FormFixture {
protected:
    void SetUp() override {
        auto section = test::MakeSection("EDIT", kEditFace, 0);
        section.FontColor = kEditInk;
        section.HotFontColor = kEditInk;
        // Every state gets the ink colour, so focused, hot or normal text all draw in kEditInk.
        for (TsGenState& state : section.StateProps) {
            state.FontColor = kEditInk;
            state.TCLeft = state.TCTop = state.TCRight = state.TCBottom = 0xFFFFFFFFu;  // no contour copies
        }
        // A FORM section is loaded with the same colour the form is given below.
        test::LoadSections(manager, {section, test::MakeSection("FORM", kEditFormColour, 0)});
        form = MakeForm(260, 120);
        form->SetColor(static_cast<TColor>(kEditFormColour));
        Show(form);
    }
    // The handle is forced and messages are pumped, so the edit is painted before a caller reads
    // pixels. Tests stacking edits pass tops 10, 40 and 70, which keeps the 24-pixel-high edits
    // from overlapping.
    TsEdit* NewEdit(const std::string& text, int top = 10) {
        auto* edit = Child<TsEdit>(form, 10, top, 120, 24);
        edit->SetText(text);
        edit->HandleNeeded();
        display.PumpMessages();
        return edit;
    }

    TsSkinManager manager;
    TForm* form = nullptr;
};

TEST_F(SkinnedEdit, TakesTheEditSectionAndAnswersSkinQueries) {
    TsEdit* edit = NewEdit("x");
    EXPECT_EQ(edit->SkinData().SkinSection(), "EDIT");
    EXPECT_EQ(edit->SkinData().ControlKind, 3);
    EXPECT_EQ(edit->Perform(SkinCommandMessage, SkinCommandWParam(scIsSkinned), 0), 1);
    EXPECT_EQ(edit->Perform(SkinCommandMessage, SkinCommandWParam(scGetApplication), 0),
              reinterpret_cast<LRESULT>(Application));

    // Command 21 answers the own colour only while unskinned.
    edit->SkinData().SetSkinSection("NO SUCH SECTION");
    edit->SetColor(static_cast<TColor>(0x00123456));
    EXPECT_EQ(edit->Perform(SkinCommandMessage, SkinCommandWParam(scGetBackgroundColor), 0), 0x00123456);
}

TEST_F(SkinnedEdit, FaceAndTextComeFromTheSkin) {
    TsEdit* edit = NewEdit("WWWW");
    WindowPixels pixels(form);
    // The sample is taken four pixels above the bottom edge, at mid-width, away from the text.
    EXPECT_EQ(pixels.AtWindow(edit, edit->Width() / 2, edit->Height() - 4), COLORREF{kEditFace});
    EXPECT_GT(CountWindowPixels(pixels, edit, kEditInk), 4) << "text in the section's font colour";
}

TEST_F(SkinnedEdit, PasswordAndEmptyTextAsTheFaceShowsThem) {
    TsEdit* secret = NewEdit("abc", 10);
    // The mask character is '*', and "abc" has three characters like "***", so both edits should
    // draw alike.
    secret->SetPasswordChar(U'*');
    TsEdit* stars = NewEdit("***", 40);
    TsEdit* empty = NewEdit("", 70);
    display.PumpMessages();
    auto secretImage = test::WholeWindowImage(*form, *secret);
    auto starsImage = test::WholeWindowImage(*form, *stars);
    auto emptyImage = test::WholeWindowImage(*form, *empty);
    EXPECT_EQ(test::DifferingPixels(*secretImage, *starsImage), 0) << "one mask character per character";
    EXPECT_GT(test::DifferingPixels(*secretImage, *emptyImage), 0);
    WindowPixels pixels(form);
    // Empty text draws no ink pixels anywhere in the window.
    EXPECT_EQ(CountWindowPixels(pixels, empty, kEditInk), 0);
}

// A borderless edit has no frame: its outer pixels are its own live client area, and a repaint
// of the (empty) frame leaves the selection and the caret at its edges as the edit drew them.
TEST_F(SkinnedEdit, ABorderlessEditKeepsItsEdgesOnAFramePaint) {
    TsEdit* edit = NewEdit("WWWWWWWWWWWW");
    edit->SetBorderStyle(bsNone);
    display.PumpMessages();
    edit->SetFocus();
    edit->SelectAll();
    display.PumpMessages();
    // The caret is hidden so a blink cannot make the before and after captures differ.
    HideCaret(edit->Handle());
    display.PumpMessages();
    auto before = test::WholeWindowImage(*form, *edit);
    // The loop compares the top row of the screen with the cached picture, ignoring alpha. Columns
    // that differ show that the selection on the screen is live, not the cached picture.
    ASSERT_NE(edit->SkinData().CacheBitmap, nullptr);
    int selectedAtTheTop = 0;
    for (int x = 0; x < edit->Width(); ++x)
        selectedAtTheTop += (test::PixelAt(*before, x, 0) & 0xFFFFFF) !=
                            (test::PixelAt(*edit->SkinData().CacheBitmap, x, 0) & 0xFFFFFF);
    ASSERT_GT(selectedAtTheTop, 0) << "the live edit's selection differs from the picture at the top edge";
    // A wParam of 1 asks for the whole frame to be repainted.
    SendMessage(edit->Handle(), WM_NCPAINT, 1, 0);
    display.PumpMessages();
    auto after = test::WholeWindowImage(*form, *edit);
    SavePng(after->Handle(), test::PicturePath("borderless_edit_selected.png"));
    EXPECT_EQ(test::DifferingPixels(*after, *before), 0);
}

// A caller printing several windows into one DC relies on getting it back as it gave it.
TEST_F(SkinnedEdit, PrintMatchesTheScreenAndGivesTheDCBack) {
    TsEdit* edit = NewEdit("Print me");
    // Focus is set only in the second pass and stays set for it.
    for (bool focused : {false, true}) {
        if (focused) {
            edit->SetFocus();
            HideCaret(edit->Handle());
        }
        display.PumpMessages();
        auto screen = test::WholeWindowImage(*form, *edit);

        // Ten pixels of margin on each side, with the viewport shifted by 10, place the edit in
        // the middle. The clip, in logical units, stays at the edit's size.
        auto printed = NewPf32Bitmap(edit->Width() + 20, edit->Height() + 20);
        HDC dc = printed->Canvas().Handle();
        SetViewportOrgEx(dc, 10, 10, nullptr);
        IntersectClipRect(dc, 0, 0, edit->Width(), edit->Height());
        POINT originBefore{};
        RECT clipBefore{};
        GetViewportOrgEx(dc, &originBefore);
        GetClipBox(dc, &clipBefore);

        edit->Perform(WM_PRINT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_NONCLIENT | PRF_ERASEBKGND);

        POINT originAfter{};
        RECT clipAfter{};
        GetViewportOrgEx(dc, &originAfter);
        GetClipBox(dc, &clipAfter);
        EXPECT_EQ(originAfter.x, originBefore.x) << "focused " << focused;
        EXPECT_EQ(originAfter.y, originBefore.y);
        EXPECT_EQ(clipAfter.left, clipBefore.left);
        EXPECT_EQ(clipAfter.top, clipBefore.top);
        EXPECT_EQ(clipAfter.right, clipBefore.right);
        EXPECT_EQ(clipAfter.bottom, clipBefore.bottom);

        // The origin is reset so BitBlt reads the device rectangle starting at 10, 10, where the
        // edit was printed.
        SetViewportOrgEx(dc, 0, 0, nullptr);
        auto part = NewPf32Bitmap(edit->Width(), edit->Height());
        BitBlt(part->Canvas().Handle(), 0, 0, edit->Width(), edit->Height(), dc, 10, 10, SRCCOPY);
        EXPECT_EQ(test::DifferingPixels(*part, *screen), 0) << "focused " << focused;
    }
}

TEST_F(SkinnedEdit, DisabledKindDecidesWhetherTheLabelIsDisabledToo) {
    struct Case {
        TsDisabledKind kind;
        bool labelEnabled;
    };
    // Blending, alone or together with graying, disables the label too. Graying alone, or no kind
    // at all, leaves the label enabled.
    const Case cases[] = {
        {kDisabledBlended, false},
        {kDisabledBlended | kDisabledGrayed, false},
        {kDisabledGrayed, true},
        {0, true},
    };
    for (const Case& c : cases) {
        // A fresh edit is used for each case and deleted at the end, so each label is set up from
        // scratch.
        TsEdit* edit = NewEdit("x", 40);
        edit->BoundLabel().SetCaption("Name");
        edit->BoundLabel().SetActive(true);
        ASSERT_NE(edit->BoundLabel().Label(), nullptr);
        edit->SetDisabledKind(c.kind);
        edit->SetEnabled(false);
        EXPECT_EQ(edit->BoundLabel().Label()->Enabled(), c.labelEnabled) << c.kind;
        delete edit;
    }
}

TEST_F(SkinnedEdit, SuspendedPaintingLeavesTheScreenAsItWas) {
    TsEdit* edit = NewEdit("before");
    auto before = test::WholeWindowImage(*form, *edit);
    // The suspension is held in an optional so it can end in mid-test through reset().
    auto suspension = std::make_optional<TsSkinPaintingSuspension>();
    edit->SetText("after, changed");
    edit->Invalidate();
    display.PumpMessages();
    auto during = test::WholeWindowImage(*form, *edit);
    RECT pending{};
    // The paint still validates the update region though nothing is drawn, so no repaint is
    // pending once the suspension ends.
    EXPECT_FALSE(GetUpdateRect(edit->Handle(), &pending, 0)) << "WM_PAINT validates";
    suspension.reset();
    EXPECT_EQ(test::DifferingPixels(*before, *during), 0);
    // An explicit skin-data invalidation is needed before the new text reaches the screen.
    edit->SkinData().Invalidate();
    display.PumpMessages();
    auto after = test::WholeWindowImage(*form, *edit);
    EXPECT_GT(test::DifferingPixels(*before, *after), 0);
}

TEST_F(SkinnedEdit, SkinCommandsOfAnotherManagerLeaveTheEditAlone) {
    TsEdit* edit = NewEdit("x");
    TsSkinManager other;
    // Cleared first, so the check at the end shows that only the refresh from its own manager set
    // it.
    edit->SkinData().BackgroundDirty = false;
    for (int command : {scSkinLoaded, scSkinRemoved, scRefreshFromSkin}) {
        // Each command carries the other manager in lParam, and the edit ignores all three
        // commands.
        edit->Perform(SkinCommandMessage, SkinCommandWParam(command), reinterpret_cast<LPARAM>(&other));
        EXPECT_TRUE(edit->SkinData().IsSkinned()) << command;
        EXPECT_EQ(edit->SkinData().SkinSection(), "EDIT");
    }
    // From its own manager, a removed skin reaches the skin data.
    edit->Perform(SkinCommandMessage, SkinCommandWParam(scRefreshFromSkin), reinterpret_cast<LPARAM>(&manager));
    EXPECT_TRUE(edit->SkinData().BackgroundDirty);
}

}  // namespace
}  // namespace parch
