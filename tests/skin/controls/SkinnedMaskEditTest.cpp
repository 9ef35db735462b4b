// The skinned mask edit: the unfocused picture shows the edit text with the mask's literals (or
// password characters), skinned and unskinned, the unskinned one in the plain edit's colours, its
// windowless children where they stand, and printing matches the screen.

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "framework/GraphicControls.h"
#include "platform/display/PngFile.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/PensBrushes.h"
#include "platform/win/Compositor.h"
#include "platform/win/Painting.h"
#include "skin/controls/sMaskEdit.h"
#include "skin/controls/sTooledit.h"
#include "tests/skin/controls/SkinnedControlFixtures.h"
#include "tests/skin/engine/PaintFixtures.h"
#include "tests/skin/engine/PicturePath.h"

namespace parch {
namespace {

class SkinnedMaskEdit : public test::SkinnedForm {
protected:
    void SetUp() override { ShowSkinnedForm(240, 160); }
    TsMaskEdit* NewMaskEdit(int top, const std::string& mask, const std::string& text, bool skinned) {
        auto* edit = Child<TsMaskEdit>(form, 10, top, 120, 24);
        if (!skinned) edit->SkinData().SetSkinSection("NO SUCH SECTION");
        edit->SetEditMask(mask);
        edit->SetText(text);
        edit->HandleNeeded();
        display.PumpMessages();
        return edit;
    }
};

TEST_F(SkinnedMaskEdit, UnfocusedPictureShowsTheEditTextWithItsLiterals) {
    for (bool skinned : {true, false}) {
        TsMaskEdit* masked = NewMaskEdit(10, "99/99;1;_", "12", skinned);
        ASSERT_EQ(masked->EditText(), "12/__");
        TsMaskEdit* plain = NewMaskEdit(50, "", "12/__", skinned);
        TsMaskEdit* unmasked = NewMaskEdit(90, "", "12", skinned);
        auto maskedImage = test::WholeWindowImage(*form, *masked);
        EXPECT_EQ(test::DifferingPixels(*maskedImage, *test::WholeWindowImage(*form, *plain)), 0)
            << "skinned " << skinned;
        EXPECT_GT(test::DifferingPixels(*maskedImage, *test::WholeWindowImage(*form, *unmasked)), 0)
            << "skinned " << skinned;
        delete masked;
        delete plain;
        delete unmasked;
    }
}

// A password edit shows one mask character for each character of its text, never the text.
TEST_F(SkinnedMaskEdit, PasswordShowsOneMaskCharacterPerCharacter) {
    for (bool skinned : {true, false}) {
        TsMaskEdit* secret = NewMaskEdit(10, "", "s\u00E9cret", skinned);
        secret->SetPasswordChar(U'*');
        display.PumpMessages();
        TsMaskEdit* stars = NewMaskEdit(50, "", "******", skinned);
        TsMaskEdit* clear = NewMaskEdit(90, "", "s\u00E9cret", skinned);
        auto secretImage = test::WholeWindowImage(*form, *secret);
        EXPECT_EQ(test::DifferingPixels(*secretImage, *test::WholeWindowImage(*form, *stars)), 0)
            << "skinned " << skinned;
        EXPECT_GT(test::DifferingPixels(*secretImage, *test::WholeWindowImage(*form, *clear)), 0)
            << "skinned " << skinned;
        delete secret;
        delete stars;
        delete clear;
    }
}

// Without a skin the unfocused edit draws its own picture; it must look as the plain masked edit
// does: its colour behind, its font colour for the text, and the system's grey text when it is
// disabled (in the font colour a disabled edit could not be told from an enabled one).
TEST_F(SkinnedMaskEdit, UnskinnedEditTakesThePlainEditsColoursEnabledAndDisabled) {
    constexpr const char* kBlocks = "\xE2\x96\x88\xE2\x96\x88\xE2\x96\x88";  // drawn solid in the text colour
    auto configure = [](TMaskEdit& edit, bool enabled) {
        edit.SetColor(clYellow);
        edit.Font().SetName("DejaVu Sans");
        edit.Font().SetHeight(-14);
        edit.Font().SetColor(clRed);
        edit.SetText(kBlocks);
        edit.SetEnabled(enabled);
        edit.HandleNeeded();
    };
    COLORREF textColours[2] = {};
    for (bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "enabled" : "disabled");
        auto* edit = Child<TsMaskEdit>(form, 10, 10, 120, 24);
        edit->SkinData().SetSkinSection("NO SUCH SECTION");
        configure(*edit, enabled);
        auto* plain = Child<TMaskEdit>(form, 10, 50, 120, 24);
        configure(*plain, enabled);
        display.PumpMessages();
        ASSERT_FALSE(edit->SkinData().IsSkinned());
        WindowPixels pixels(form);
        const int middle = edit->Height() / 2;
        textColours[enabled ? 1 : 0] = pixels.AtWindow(edit, 12, middle);
        EXPECT_EQ(pixels.AtWindow(edit, 12, middle), pixels.AtWindow(plain, 12, middle)) << "the text";
        EXPECT_EQ(pixels.AtWindow(edit, edit->Width() - 10, middle), ColorToRGB(clYellow)) << "beside the text";
        delete edit;
        delete plain;
    }
    EXPECT_EQ(textColours[1], ColorToRGB(clRed));
    EXPECT_NE(textColours[0], textColours[1]);
}

// A text given to an unfocused edit that has already drawn itself shows at once, as a folder
// chosen in a dialog shows in the box that asked for it: the picture came from a cache of the old
// text, so the box stayed as it was until something else redrew it.
TEST_F(SkinnedMaskEdit, TextSetWhileUnfocusedShowsAtOnce) {
    const auto check = [&](auto* edit, auto* expected, const char* later) {
        edit->HandleNeeded();
        expected->HandleNeeded();
        display.PumpMessages();
        ASSERT_FALSE(edit->Focused());
        edit->SetText(later);
        display.PumpMessages();
        EXPECT_EQ(
            test::DifferingPixels(*test::WholeWindowImage(*form, *edit), *test::WholeWindowImage(*form, *expected)), 0);
        delete edit;
        delete expected;
    };
    for (const char* later : {"/home/user/out", ""}) {
        SCOPED_TRACE(std::string("becomes \"") + later + "\"");
        {
            SCOPED_TRACE("mask edit");
            check(NewMaskEdit(10, "", "/tmp", true), NewMaskEdit(50, "", later, true), later);
        }
        {
            SCOPED_TRACE("folder box");
            auto* edit = Child<TsDirectoryEdit>(form, 10, 10, 160, 21);
            edit->SetText("/tmp");
            auto* expected = Child<TsDirectoryEdit>(form, 10, 50, 160, 21);
            expected->SetText(later);
            check(edit, expected, later);
        }
    }
}

// Every look of the edit, skinned and not, on one sheet kept in build/ for people to look at;
// each skinned look prints as the screen shows it.
TEST_F(SkinnedMaskEdit, ContactSheetOfItsLooksPrintsAsShown) {
    struct Look {
        const char* mask;
        const char* text;
        char32_t passwordChar;
        TBorderStyle border;
        bool ctl3D;
        bool enabled;
    };
    const Look looks[] = {
        {"99/99;1;_", "12", 0, bsSingle, true, true},  {"", "secret", U'*', bsSingle, true, true},
        {"", "no border", 0, bsNone, true, true},      {"", "flat", 0, bsSingle, false, true},
        {"99/99;1;_", "12", 0, bsSingle, true, false}, {"", "disabled", 0, bsNone, true, false},
    };
    form->SetBounds(0, 0, 20 + 110 * static_cast<int>(std::size(looks)), 130);
    std::vector<TsMaskEdit*> skinnedEdits;
    for (std::size_t column = 0; column < std::size(looks); ++column) {
        const Look& look = looks[column];
        for (bool skinned : {true, false}) {
            auto* edit = new TsMaskEdit(form);
            if (!skinned) {
                edit->SkinData().SetSkinSection("NO SUCH SECTION");
                edit->SetColor(clYellow);
                edit->Font().SetColor(clRed);
            }
            edit->SetEditMask(look.mask);
            edit->SetText(look.text);
            edit->SetPasswordChar(look.passwordChar);
            edit->SetBorderStyle(look.border);
            edit->SetCtl3D(look.ctl3D);
            edit->SetEnabled(look.enabled);
            edit->SetParent(form);  // the window is made with the frame chosen above
            edit->SetBounds(10 + 110 * static_cast<int>(column), skinned ? 10 : 50, 100, 24);
            edit->HandleNeeded();
            if (skinned) skinnedEdits.push_back(edit);
        }
    }
    display.PumpMessages();
    form->Repaint();
    display.PumpMessages();
    HBITMAP picture = CaptureWindow(form->Handle());
    EXPECT_TRUE(SavePng(picture, parch::test::PicturePath("mask_edit_contact_sheet.png")));
    DeleteObject(picture);
    for (TsMaskEdit* edit : skinnedEdits) {
        SCOPED_TRACE(edit->Text());
        auto screen = test::WholeWindowImage(*form, *edit);
        auto printed = NewPf32Bitmap(edit->Width(), edit->Height());
        edit->Perform(WM_PRINT, reinterpret_cast<WPARAM>(printed->Canvas().Handle()), PRF_CLIENT | PRF_NONCLIENT);
        EXPECT_EQ(test::DifferingPixels(*printed, *screen), 0);
    }
}

TEST_F(SkinnedMaskEdit, PrintMatchesTheScreenAndGivesTheDCBack) {
    TsMaskEdit* edit = NewMaskEdit(10, "999;1;_", "42", true);
    auto screen = test::WholeWindowImage(*form, *edit);
    auto printed = NewPf32Bitmap(edit->Width(), edit->Height());
    HDC dc = printed->Canvas().Handle();
    IntersectClipRect(dc, 1, 1, edit->Width() - 1, edit->Height() - 1);
    RECT clipBefore{};
    GetClipBox(dc, &clipBefore);
    edit->Perform(WM_PRINT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_NONCLIENT);
    RECT clipAfter{};
    GetClipBox(dc, &clipAfter);
    EXPECT_EQ(clipAfter.left, clipBefore.left);
    EXPECT_EQ(clipAfter.right, clipBefore.right);
    SelectClipRgn(dc, nullptr);
    edit->Perform(WM_PRINT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_NONCLIENT);
    EXPECT_EQ(test::DifferingPixels(*printed, *screen), 0);
}

// A windowless child that covers its whole place in one colour.
class TMaskEditSpot : public TGraphicControl {
public:
    explicit TMaskEditSpot(TComponent* owner) : TGraphicControl(owner) { SetControlStyle(ControlStyle() | csOpaque); }
    static constexpr COLORREF kColour = RGB(20, 40, 200);

protected:
    void Paint() override {
        Canvas().Brush().SetColor(static_cast<TColor>(kColour));
        Canvas().FillRect(RECT{0, 0, Width(), Height()});
    }
};

TEST_F(SkinnedMaskEdit, GraphicChildIsPaintedAtItsPlaceWithNothingStaleBesideIt) {
    constexpr COLORREF kStale = RGB(255, 0, 255);
    struct Row {
        const char* name;
        TBorderStyle border;
        bool ctl3D;
        bool printed;
        bool skinned = true;
    };
    const Row rows[] = {
        {"sunken frame on screen", bsSingle, true, false},
        {"flat frame on screen", bsSingle, false, false},
        {"no frame on screen", bsNone, true, false},
        {"sunken frame printed", bsSingle, true, true},
        {"flat frame printed", bsSingle, false, true},
        {"unskinned, sunken frame", bsSingle, true, false, false},
        {"unskinned, flat frame", bsSingle, false, false, false},
        {"unskinned, no frame", bsNone, true, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The frame is chosen before the window is made: the edit takes it from its style.
        auto* edit = new TsMaskEdit(form);
        if (!row.skinned) edit->SkinData().SetSkinSection("NO SUCH SECTION");
        edit->SetBorderStyle(row.border);
        edit->SetCtl3D(row.ctl3D);
        edit->SetParent(form);
        edit->SetBounds(10, 10, 160, 40);
        auto* spot = new TMaskEditSpot(edit);
        spot->SetParent(edit);
        spot->SetBounds(30, 6, 20, 12);
        edit->HandleNeeded();
        display.PumpMessages();
        RECT window{};
        GetWindowRect(edit->Handle(), &window);
        POINT client{0, 0};
        ClientToScreen(edit->Handle(), &client);
        const POINT origin{client.x - window.left, client.y - window.top};
        const int width = window.right - window.left;
        ASSERT_EQ(origin.x, row.border == bsNone ? 0 : row.ctl3D ? 2 : 1);
        const int height = window.bottom - window.top;

        // What was there before is stale: the whole window must be drawn over it.
        auto picture = NewPf32Bitmap(width, height);
        HDC dc = row.printed ? picture->Canvas().Handle() : GetWindowDC(edit->Handle());
        HBRUSH stale = CreateSolidBrush(kStale);
        RECT all{0, 0, width, height};
        FillRect(dc, &all, stale);
        DeleteObject(stale);
        if (row.printed) {
            edit->Perform(WM_PRINT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_NONCLIENT);
        } else {
            ReleaseDC(edit->Handle(), dc);
            if (row.skinned) {
                edit->PaintFromCache(nullptr);
            } else {
                RedrawWindow(edit->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
                display.PumpMessages();
            }
            WindowPixels pixels(form);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const COLORREF c = pixels.AtWindow(edit, x, y);
                    test::PixelAt(*picture, x, y) = 0xFF000000u | (std::uint32_t{GetRValue(c)} << 16) |
                                                    (std::uint32_t{GetGValue(c)} << 8) | GetBValue(c);
                }
        }
        auto colourAt = [&](int x, int y) {
            const std::uint32_t p = test::PixelAt(*picture, x, y);
            return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
        };
        int staleLeft = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) staleLeft += colourAt(x, y) == kStale ? 1 : 0;
        EXPECT_EQ(staleLeft, 0);
        // The child where it stands, the edit's face right beside it on every side.
        const RECT place{spot->Left() + origin.x, spot->Top() + origin.y, spot->Left() + spot->Width() + origin.x,
                         spot->Top() + spot->Height() + origin.y};
        EXPECT_EQ(colourAt(place.left, place.top), TMaskEditSpot::kColour);
        EXPECT_EQ(colourAt(place.right - 1, place.bottom - 1), TMaskEditSpot::kColour);
        EXPECT_NE(colourAt(place.left - 1, place.top + 2), TMaskEditSpot::kColour);
        EXPECT_NE(colourAt(place.right, place.top + 2), TMaskEditSpot::kColour);
        EXPECT_NE(colourAt(place.left + 2, place.bottom), TMaskEditSpot::kColour);
        delete edit;
    }
}

}  // namespace
}  // namespace parch
