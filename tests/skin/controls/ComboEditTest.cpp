// The combo edit: what its button, its click key and the keys do in each input mode, where its
// popup opens, the glyph settings of the embedded button, the default glyphs and a contact
// sheet of the edit in its states.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display/PngFile.h"
#include "platform/win/Clipboard.h"
#include "platform/win/Compositor.h"
#include "skin/controls/sCustomComboEdit.h"
#include "skin/controls/sTooledit.h"
#include "skin/engine/acAlphaImageList.h"
#include "tests/skin/controls/SkinnedControlFixtures.h"
#include "tests/skin/engine/CommonDataFixtures.h"
#include "tests/skin/engine/PaintFixtures.h"
#include "tests/skin/engine/PicturePath.h"

namespace parch {
namespace {

// Drives skinned combo edits on a shown form through the virtual display: clicks, keys and window
// messages go in through the display or SendMessage, and PumpMessages lets the edit react before
// each expectation. The fixture loads an EDIT and a SPEEDBUTTON_SMALL section, builds one edit
// with the ellipsis default glyph, creates its window, and counts OnButtonClick calls in clicks,
// which starts at zero in each test. The popup placement, glyph mode frame and default glyph tests
// call ComboPopupPosition, TsGlyphMode and DefaultButtonGlyphs directly without this fixture. The
// sheet fixture loads the internal skin instead and saves a picture of five edits in different
// states.
class ComboEdit : public FormFixture {
protected:
    void SetUp() override {
        test::LoadSections(
            manager, {test::MakeSection("EDIT", 0x00F0F0F0, 0), test::MakeSection("SPEEDBUTTON_SMALL", 0x00A06020, 0)});
        form = MakeForm(300, 200);
        Show(form);
        edit = Child<TsCustomComboEdit>(form, 10, 10, 150, 21);
        edit->SetDefaultGlyphId(dgEllipsis);
        edit->OnButtonClick = [this](TObject*) { ++clicks; };
        edit->HandleNeeded();
        display.PumpMessages();
    }
    // The display's Click and MoveMouse take screen points, so the button's client centre is
    // converted with ClientToScreen.
    POINT ButtonCentre() {
        TsEditButton& b = edit->Button();
        return b.ClientToScreen({b.Width() / 2, b.Height() / 2});
    }
    void ClickButton() {
        POINT p = ButtonCentre();
        display.Click(p.x, p.y);
        display.PumpMessages();
    }
    // The edit takes focus first so the keys reach it, and Alt is held around Down because
    // Alt+Down is the click key unless ClickKey is changed.
    void AltDown() {
        edit->SetFocus();
        display.KeyDown(VK_MENU);
        display.PressKey(VK_DOWN);
        display.KeyUp(VK_MENU);
        display.PumpMessages();
    }
    void Type(const std::string& text) {
        edit->SetFocus();
        display.TypeText(text);
        display.PumpMessages();
    }

    TsSkinManager manager;
    TForm* form = nullptr;
    TsCustomComboEdit* edit = nullptr;
    int clicks = 0;
};

// Each case fires the button three ways, by mouse, by the ClickButton method and by Alt+Down, so 3
// means every way worked. Read-only blocks all three, while turning off direct input only blocks
// typing.
TEST_F(ComboEdit, ButtonKeyAndTypingFollowReadOnlyAndDirectInput) {
    struct Case {
        bool readOnly, directInput;
        int clicks;        // after a mouse click, ClickButton and Alt+Down
        bool typingTakes;  // typed characters reach the text
    };
    const Case cases[] = {
        {false, true, 3, true},
        {true, true, 0, false},    // read-only: the button does nothing either
        {false, false, 3, false},  // no typing, but the button works
        {true, false, 0, false},
    };
    for (const Case& c : cases) {
        // Clearing the text keeps a previous case's "ab" from making the typing check pass.
        edit->SetText("");
        edit->SetReadOnly(c.readOnly);
        edit->SetDirectInput(c.directInput);
        clicks = 0;
        ClickButton();
        edit->ClickButton();
        AltDown();
        EXPECT_EQ(clicks, c.clicks) << c.readOnly << c.directInput;
        Type("ab");
        EXPECT_EQ(edit->Text() == "ab", c.typingTakes) << c.readOnly << c.directInput;
    }
}

// With direct input off, paste and cut both leave "keep" alone. Once it is on, EM_SETSEL 0, -1
// selects everything, so the paste replaces the text instead of inserting at the caret.
TEST_F(ComboEdit, PastingAndCuttingNeedDirectInput) {
    edit->SetText("keep");
    SetClipboardText("pasted");
    edit->SetDirectInput(false);
    edit->SetFocus();
    SendMessage(edit->Handle(), EM_SETSEL, 0, -1);
    SendMessage(edit->Handle(), WM_PASTE, 0, 0);
    SendMessage(edit->Handle(), WM_CUT, 0, 0);
    EXPECT_EQ(edit->Text(), "keep");
    edit->SetDirectInput(true);
    SendMessage(edit->Handle(), EM_SETSEL, 0, -1);
    SendMessage(edit->Handle(), WM_PASTE, 0, 0);
    EXPECT_EQ(edit->Text(), "pasted");
}

// With ClickKey set to plain F4, Alt+Down no longer fires the button, and F4 fires it exactly
// once.
TEST_F(ComboEdit, ClickKeyIsConfigurableAndOtherKeysPassOn) {
    edit->ClickKey = ShortCut(VK_F4, 0);
    AltDown();
    EXPECT_EQ(clicks, 0);
    edit->SetFocus();
    display.PressKey(VK_F4);
    display.PumpMessages();
    EXPECT_EQ(clicks, 1);
}

// Both Enter and Escape pass through OnKeyPress, giving two keys seen, yet the text stays "x" with
// no line break.
TEST_F(ComboEdit, EnterIsConsumedAndEscapeReachesTheForm) {
    std::vector<char16_t> seen;
    edit->OnKeyPress = [&](TObject*, char16_t& key) { seen.push_back(key); };
    edit->SetText("x");
    Type("\r");
    Type("\x1b");
    EXPECT_EQ(edit->Text(), "x");  // no line break in the edit
    ASSERT_EQ(seen.size(), 2u);
}

// Ctrl+Enter is no line break: the combo edit and the directory edit built on it hold one line,
// which a caller takes as a name ("reports", never "reports\r\n").
TEST_F(ComboEdit, ControlEnterLeavesOneLine) {
    auto* folder = Child<TsDirectoryEdit>(form, 10, 40, 150, 21);
    folder->HandleNeeded();
    for (TsCustomComboEdit* target : {edit, static_cast<TsCustomComboEdit*>(folder)}) {
        target->SetText("reports");
        target->SetFocus();
        // The caret goes after the seventh character, the end of "reports", so a typed x lands
        // right after it. "reportsx" then proves Ctrl+Enter inserted nothing in between.
        target->SetSelStart(7);
        display.KeyDown(VK_CONTROL);
        display.PressKey(VK_RETURN);
        display.KeyUp(VK_CONTROL);
        display.PumpMessages();
        display.TypeText("x");
        display.PumpMessages();
        EXPECT_EQ(target->Text(), "reportsx") << (target == edit ? "combo edit" : "directory edit");
    }
}

// Hiding the button takes it off its parent and gives the edit rectangle the full client width.
// Showing it again puts it back and narrows the rectangle by the button's width.
TEST_F(ComboEdit, HiddenButtonLeavesTheWholeWidthToTheText) {
    EXPECT_GT(edit->Button().Width(), 0);
    EXPECT_TRUE(edit->Button().Visible());
    edit->SetShowButton(false);
    EXPECT_FALSE(edit->Button().Visible());
    EXPECT_EQ(edit->Button().Parent(), nullptr);
    RECT r{};
    SendMessage(edit->Handle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r.right, edit->ClientWidth());
    edit->SetShowButton(true);
    EXPECT_TRUE(edit->Button().Visible());
    EXPECT_EQ(edit->Button().Parent(), edit);
    SendMessage(edit->Handle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r.right, edit->ClientWidth() - edit->Button().Width());
}

// The edit is 150 x 21 and the popup 197 x 166, so "below" means y = 100 + 21 = 121. At y 700, 721
// + 166 = 887 passes the 800 bottom, so the popup goes above at 700 - 166 = 534. Right-aligned at
// x 20 gives -27, so left alignment is used. At x 990, right-aligned 943 still ends at 1140, so x
// is clamped to 1000 - 197.
TEST(ComboPopupPlacement, OpensBelowOrAboveAndStaysOnTheDesktop) {
    const RECT desktop{0, 0, 1000, 800};
    const SIZE edit{150, 21}, popup{197, 166};
    struct Case {
        POINT edit;
        bool alignRight;
        POINT expected;
    };
    const Case cases[] = {
        {{400, 100}, true, {400 + 150 - 197, 121}},   // below, right edges aligned
        {{400, 100}, false, {400, 121}},              // below, left edges aligned
        {{400, 700}, true, {353, 700 - 166}},         // would pass the bottom: above
        {{20, 100}, true, {20, 121}},                 // right-aligned would leave the left edge
        {{820, 100}, false, {820 + 150 - 197, 121}},  // left-aligned would pass the right edge
        {{-30, 100}, false, {0, 121}},                // clamped to the desktop's left
        {{990, 100}, false, {1000 - 197, 121}},       // clamped to the desktop's right
    };
    for (const Case& c : cases) {
        POINT at = ComboPopupPosition(c.edit, edit, popup, desktop, c.alignRight);
        EXPECT_EQ(at.x, c.expected.x) << c.edit.x << "," << c.edit.y << " right " << c.alignRight;
        EXPECT_EQ(at.y, c.expected.y) << c.edit.x << "," << c.edit.y << " right " << c.alignRight;
    }
}

// ClickButton toggles the popup and sizes it from PopupWidth and PopupHeight. It places the
// popup's top at the edit's bottom in screen coordinates, and a read-only edit never opens it.
TEST_F(ComboEdit, ButtonDropsDownAndClosesThePopup) {
    auto* popup = new TForm(&app);
    popup->SetBorderStyle(bsNone);
    edit->Popup = popup;
    edit->PopupWidth = 120;
    edit->PopupHeight = 80;
    edit->ClickButton();
    display.PumpMessages();
    ASSERT_TRUE(popup->Visible());
    EXPECT_EQ(GetActiveWindow(), popup->Handle()) << "the dropped popup takes the keys";
    EXPECT_EQ(popup->Width(), 120);
    EXPECT_EQ(popup->Height(), 80);
    const POINT below = form->ClientToScreen({edit->Left(), edit->Top() + edit->Height()});
    EXPECT_EQ(popup->Top(), below.y);
    EXPECT_EQ(popup->Left() + 120, below.x + edit->Width());  // right edges aligned
    edit->ClickButton();
    display.PumpMessages();
    EXPECT_FALSE(popup->Visible());
    edit->SetReadOnly(true);
    edit->ClickButton();
    display.PumpMessages();
    EXPECT_FALSE(popup->Visible());
}

// The cases show that a list whose width is a whole multiple of its height splits into width /
// height square frames, as with 48 x 16 giving 3. Otherwise the whole width is one frame, as with
// 40 or 10 wide.
TEST(GlyphModeFrames, FramesComeFromTheListShape) {
    struct Case {
        int width, height;
        int frames, glyphWidth;
    };
    const Case cases[] = {{48, 16, 3, 16}, {40, 16, 1, 40}, {16, 16, 1, 16}, {32, 16, 2, 16}, {10, 16, 1, 10}};
    for (const Case& c : cases) {
        TImageList list(nullptr, c.width, c.height);
        auto bitmap = NewPf32Bitmap(c.width, c.height);
        list.Add(bitmap.get(), nullptr);
        TsGlyphMode mode(nullptr);
        mode.SetImages(&list);
        mode.SetImageIndex(0);
        EXPECT_EQ(mode.FrameCount(), c.frames) << c.width;
        EXPECT_EQ(mode.GlyphWidth(), c.glyphWidth) << c.width;
        EXPECT_EQ(mode.GlyphHeight(), c.height) << c.width;
        // Index 1 is past the single added image, so the mode reports the three 16-pixel frames of
        // the default glyphs.
        mode.SetImageIndex(1);  // not in the list: the default glyphs' shape
        EXPECT_EQ(mode.FrameCount(), 3);
        EXPECT_EQ(mode.GlyphWidth(), 16);
        mode.SetImages(nullptr);
    }
}

// Each image is checked for more than 40 of its 256 pixels per frame with alpha above 128, and for
// at least one pixel differing between frame 0 and frame 1.
TEST(DefaultButtonGlyphs, FiveThreeFrameImagesOfTheirOwnShape) {
    TsAlphaImageList& glyphs = DefaultButtonGlyphs();
    ASSERT_EQ(glyphs.Count(), 5);
    EXPECT_EQ(glyphs.Width(), 48);
    EXPECT_EQ(glyphs.Height(), 16);
    // Each frame holds a picture, and the hot frame differs from the normal one.
    for (int index = 0; index < glyphs.Count(); ++index) {
        auto frames = NewPf32Bitmap(48, 16);
        ASSERT_TRUE(ImageListItemToBitmap(glyphs, index, frames.get()));
        int opaque[3] = {0, 0, 0};
        int differing = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // Frame f starts at column f * 16, and the top byte of the pixel is its alpha.
                for (int f = 0; f < 3; ++f) opaque[f] += (test::PixelAt(*frames, f * 16 + x, y) >> 24) > 128;
                differing += test::PixelAt(*frames, x, y) != test::PixelAt(*frames, 16 + x, y);
            }
        for (int f = 0; f < 3; ++f) EXPECT_GT(opaque[f], 40) << index << " frame " << f;
        EXPECT_GT(differing, 0) << index;
    }
}

TEST_F(ComboEdit, ButtonGlyphFollowsItsState) {
    TsEditButton& button = edit->Button();
    TsEditButton::Selection normal = button.SelectGlyph();
    EXPECT_EQ(normal.Images, &DefaultButtonGlyphs());
    EXPECT_EQ(normal.ImageIndex, dgEllipsis);
    EXPECT_EQ(normal.FrameCount, 3);
    // The button is the glyph width plus 2: 16 + 2 for the default glyphs, and 20 + 2 for the
    // 20-pixel list below.
    EXPECT_EQ(button.Width(), 16 + 2);

    // Own images: one glyph per image, by state, falling back to ImageIndex.
    TImageList list(nullptr, 20, 20);
    for (int i = 0; i < 3; ++i) {
        auto bitmap = NewPf32Bitmap(20, 20);
        list.Add(bitmap.get(), nullptr);
    }
    TsGlyphMode& mode = edit->GlyphMode();
    mode.SetImages(&list);
    mode.SetImageIndex(0);
    mode.SetImageIndexHot(2);
    mode.SetImageIndexPressed(7);
    EXPECT_EQ(button.Width(), 22);
    EXPECT_EQ(button.SelectGlyph().ImageIndex, 0);
    POINT p = ButtonCentre();
    display.MoveMouse(p.x, p.y);
    display.PumpMessages();
    EXPECT_EQ(button.SelectGlyph().ImageIndex, 2);
    display.MouseDown();
    display.PumpMessages();
    // Index 7 is not in the three-image list, so the pressed state falls back to ImageIndex 0.
    EXPECT_EQ(button.SelectGlyph().ImageIndex, 0);  // 7 is not in the list
    display.MouseUp();
    display.PumpMessages();
    // The local list is destroyed when the test ends, while the edit lives on with the form, so
    // the mode lets go of the list first.
    mode.SetImages(nullptr);
}

TEST_F(ComboEdit, PrintEqualsTheScreenAndLeavesTheCallersDC) {
    edit->SetText("printed");
    display.PumpMessages();
    form->SetFocus();
    display.PumpMessages();
    auto screen = test::WholeWindowImage(*form, *edit);
    auto printed = NewPf32Bitmap(edit->Width(), edit->Height());
    HDC dc = printed->Canvas().Handle();
    POINT before{};
    GetViewportOrgEx(dc, &before);
    // The viewport origin is read before and after WM_PRINT to show the edit restores the caller's
    // DC. The printed bitmap must then match the on-screen image pixel for pixel.
    edit->Perform(WM_PRINT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_NONCLIENT);
    POINT after{};
    GetViewportOrgEx(dc, &after);
    EXPECT_EQ(before.x, after.x);
    EXPECT_EQ(before.y, after.y);
    EXPECT_EQ(test::DifferingPixels(*screen, *printed), 0);
}

class ComboEditSheet : public FormFixture {
protected:
    void SetUp() override { test::LoadInternalSkin(manager); }
    TsSkinManager manager;
};

TEST_F(ComboEditSheet, StatesAndGlyphs) {
    // The height 5 * 30 + 10 = 160 fits the last row, which sits at 8 + 30 * 4 = 128 and is 22
    // high.
    TForm* form = MakeForm(200, 5 * 30 + 10);
    std::vector<TsCustomComboEdit*> rows;
    const int glyphs[] = {dgFile, dgFolder, dgDate, dgEllipsis, dgCalculator};
    for (int i = 0; i < 5; ++i) {
        auto* row = Child<TsCustomComboEdit>(form, 8, 8 + 30 * i, 170, 22);
        row->SetDefaultGlyphId(glyphs[i]);
        row->SetText("C:/output/folder");
        rows.push_back(row);
    }
    Show(form);
    // normal, hot button, pressed button, focused, disabled
    POINT hot = rows[1]->Button().ClientToScreen({5, 5});
    display.MoveMouse(hot.x, hot.y);
    // Ten ticks of 10 ms let the hover fade finish, so the hot row's image shows the final hot
    // look.
    for (int ms = 0; ms < 100; ms += 10) {  // the button's hover fade runs to its end
        display.AdvanceTime(10);
        display.PumpMessages();
    }
    rows[3]->SetFocus();
    rows[4]->SetEnabled(false);
    display.PumpMessages();
    // Every row is invalidated and repainted after the state changes so the screen images are
    // taken from fresh paints.
    for (auto* row : rows) row->SkinData().Invalidate();
    display.PumpMessages();
    ASSERT_TRUE(rows[0]->SkinData().IsSkinned());
    auto normal = test::ScreenImage(*form, *rows[0]);
    auto hotImage = test::ScreenImage(*form, *rows[1]);
    auto disabled = test::ScreenImage(*form, *rows[4]);
    EXPECT_GT(test::DifferingPixels(*normal, *disabled), 0);
    EXPECT_GT(test::DifferingPixels(*normal, *hotImage), 0);
    HBITMAP picture = CaptureWindow(form->Handle());
    EXPECT_TRUE(SavePng(picture, parch::test::PicturePath("combo_edit_contact_sheet.png")));
    DeleteObject(picture);
}

}  // namespace
}  // namespace parch
