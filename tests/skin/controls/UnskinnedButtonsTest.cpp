// The skinned buttons where no skin is active: each still draws a push button's frame, its
// caption and its image-list glyph, and stays owner-drawn when the focus moves. Contact sheets
// show the buttons without a skin (build/test-output/skinned_controls/buttons_unskinned.png) and
// once the internal skin is loaded (buttons_skinned.png, both rows then skinned).

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "platform/display/PngFile.h"
#include "platform/win/Compositor.h"
#include "skin/controls/sBitBtn.h"
#include "skin/controls/sButton.h"
#include "skin/controls/sSpeedButton.h"
#include "tests/skin/controls/SkinnedControlFixtures.h"
#include "tests/skin/engine/PicturePath.h"

namespace parch {
namespace {

using test::PixelAt;

constexpr std::uint32_t kGlyphRed = 0xE01010;

// Reads the pixel as 0xRRGGBB and accepts a strong red with little green or blue, so a shaded or
// blended glyph edge still counts. For example, kGlyphRed gives r=224, g=16, b=16 and passes,
// while a grey such as 0xC0C0C0 fails on green.
bool IsGlyphRed(std::uint32_t pixel) {
    const int r = static_cast<int>((pixel >> 16) & 0xFF), g = static_cast<int>((pixel >> 8) & 0xFF),
              b = static_cast<int>(pixel & 0xFF);
    return r > 180 && g < 80 && b < 80;
}

// Each test gets a shown form of 360 by 200 and an image list whose only entry, at index 0, is a
// solid 16 by 16 square of the glyph colour.
class UnskinnedButtons : public FormFixture {
protected:
    void SetUp() override {
        form = MakeForm(360, 200);
        Show(form);
        images = std::make_unique<TImageList>(&app);
        images->SetWidth(16);
        images->SetHeight(16);
        TBitmap picture(16, 16, pf24bit);
        picture.Canvas().Brush().SetColor(static_cast<TColor>(0x1010E0));  // BGR: kGlyphRed
        picture.Canvas().FillRect(RECT{0, 0, 16, 16});
        // No mask is given, so all 256 pixels of the square belong to the glyph that the later
        // tests count.
        images->Add(&picture, nullptr);
    }
    template <class T>
    T* Place(int left, int top, int width, int height, const std::string& caption) {
        auto* control = Child<T>(form, left, top, width, height);
        control->SetText(caption);
        control->Font().SetName("DejaVu Sans");
        control->Font().SetSize(9);
        display.PumpMessages();
        return control;
    }
    std::unique_ptr<TBitmap> Shown(TControl& control) { return test::RepaintedImage(display, *form, control); }
    // The top byte is masked off before the predicate sees the pixel, so only RGB decides. A 120
    // by 32 button means 3840 pixels tested.
    static int Count(TBitmap& picture, bool (*test)(std::uint32_t)) {
        int count = 0;
        for (int y = 0; y < picture.Height(); ++y)
            for (int x = 0; x < picture.Width(); ++x) count += test(PixelAt(picture, x, y) & 0xFFFFFF);
        return count;
    }
    // Counts distinct RGB values: a flat fill gives 1, and each extra shade in a frame or caption
    // raises it.
    static int Colours(TBitmap& picture) {
        std::set<std::uint32_t> seen;
        for (int y = 0; y < picture.Height(); ++y)
            for (int x = 0; x < picture.Width(); ++x) seen.insert(PixelAt(picture, x, y) & 0xFFFFFF);
        return static_cast<int>(seen.size());
    }

    TForm* form = nullptr;
    std::unique_ptr<TImageList> images;
};

// A push button's face: a frame unlike its middle, and a dark caption on it.
TEST_F(UnskinnedButtons, PushButtonsShowFrameAndCaption) {
    auto* button = Place<TsButton>(10, 10, 120, 32, "Select all");
    auto* bit = Place<TsBitBtn>(10, 60, 120, 32, "Add PDF");
    for (TWinControl* control : {static_cast<TWinControl*>(button), static_cast<TWinControl*>(bit)}) {
        SCOPED_TRACE(control->Text());
        auto shown = Shown(*control);
        // With a height of 32 this is row 16, the right edge's middle, away from any rounded
        // corner.
        const int midY = control->Height() / 2;
        // The face is sampled 8 pixels in from the right and 4 down, inside the frame but clear of
        // the centred caption: for a width of 120 that is (112, 4).
        const std::uint32_t face = PixelAt(*shown, control->Width() - 8, 4) & 0xFFFFFF;
        EXPECT_NE(PixelAt(*shown, control->Width() - 1, midY) & 0xFFFFFF, face) << "no frame on the right";
        EXPECT_NE(PixelAt(*shown, control->Width() / 2, control->Height() - 1) & 0xFFFFFF, face) << "no frame below";
        // A pixel is dark when its three channels sum below 150: black text (0) passes, mid-grey
        // 0x606060 (288) does not. More than 10 dark pixels means caption text was drawn.
        EXPECT_GT(Count(*shown, [](std::uint32_t p) { return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 150; }),
                  10)
            << "no caption";
        // At least the face, the frame and the caption colour.
        EXPECT_GE(Colours(*shown), 3);
    }
}

// A push button being destroyed tells its program of no hover: the handlers may reach what
// goes away with it.
TEST_F(UnskinnedButtons, APushButtonGoingAwayReportsNoHover) {
    auto* button = Place<TsButton>(10, 10, 120, 32, "Select all");
    int events = 0;
    button->OnMouseEnter = [&](TObject*) { ++events; };
    button->OnMouseLeave = [&](TObject*) { ++events; };
    button->Perform(CM_MOUSEENTER, 0, 0);
    button->Perform(CM_MOUSELEAVE, 0, 0);
    // Proves the handlers fire while the button is alive, so the unchanged count below comes from
    // Destroying and not from handlers that never ran.
    ASSERT_EQ(events, 2);
    button->Destroying();
    button->Perform(CM_MOUSEENTER, 0, 0);
    button->Perform(CM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(events, 2);
    // The button was already told it is going away, so it is freed here rather than left for the
    // form to free.
    delete button;
}

// The focus moving between buttons leaves both drawn by themselves.
TEST_F(UnskinnedButtons, ButtonsStayOwnerDrawnWhenTheFocusMoves) {
    auto* first = Place<TsButton>(10, 10, 120, 32, "Select all");
    auto* second = Place<TsButton>(10, 60, 120, 32, "Deselect all");
    auto* bit = Place<TsBitBtn>(150, 10, 120, 32, "Add PDF");
    // The focus visits each button and ends back on the first, so every button both gains and
    // loses the focus at least once.
    for (TWinControl* focus : {static_cast<TWinControl*>(first), static_cast<TWinControl*>(second),
                               static_cast<TWinControl*>(bit), static_cast<TWinControl*>(first)}) {
        focus->SetFocus();
        display.PumpMessages();
    }
    for (TWinControl* control : {static_cast<TWinControl*>(first), static_cast<TWinControl*>(second),
                                 static_cast<TWinControl*>(bit)}) {
        const auto style = static_cast<DWORD>(GetWindowLongPtr(control->Handle(), GWL_STYLE));
        // The type bits must still read BS_OWNERDRAW; any other button type would let the system
        // draw the face instead of the control.
        EXPECT_EQ(style & BS_TYPEMASK, static_cast<DWORD>(BS_OWNERDRAW)) << control->Text();
        auto shown = Shown(*control);
        EXPECT_GE(Colours(*shown), 3) << control->Text();
    }
}

// The glyph of the image list shows on every button kind.
TEST_F(UnskinnedButtons, ImageListGlyphsShow) {
    auto* bit = Place<TsBitBtn>(10, 10, 120, 32, "Add PDF");
    bit->SetImages(images.get());
    bit->SetImageIndex(0);
    auto* button = Place<TsButton>(10, 60, 120, 32, "Select all");
    button->SetImages(images.get());
    button->SetImageIndex(0);
    // An empty caption leaves the glyph as the button's only content.
    auto* speed = Place<TsSpeedButton>(150, 10, 60, 32, "");
    speed->SetImages(images.get());
    speed->SetImageIndex(0);
    auto* flat = Place<TsSpeedButton>(150, 60, 80, 32, "Open");
    flat->SetFlat(true);
    flat->SetImages(images.get());
    flat->SetImageIndex(0);
    for (TControl* control : {static_cast<TControl*>(bit), static_cast<TControl*>(button),
                              static_cast<TControl*>(speed), static_cast<TControl*>(flat)}) {
        auto shown = Shown(*control);
        // At least 100 of the glyph's 256 red pixels must show, so a glyph that is clipped or
        // painted over fails.
        EXPECT_GE(Count(*shown, IsGlyphRed), 100) << control->Name() << " " << control->Left() << "," << control->Top();
    }
}

// The speed button's styles without a skin: a drop-down button draws its arrow part, a
// separator leaves the form's face, a divider is one etched line down its middle.
TEST_F(UnskinnedButtons, SpeedButtonStylesDrawTheirOwnShapes) {
    // The same darkness rule as the caption check: the channel sum must be under 150.
    auto isDark = [](std::uint32_t p) { return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 150; };
    // Counts dark pixels over every row in the columns from fromX up to, but not including, toX.
    auto darkIn = [&](TBitmap& shown, int fromX, int toX) {
        int count = 0;
        for (int y = 0; y < shown.Height(); ++y)
            for (int x = fromX; x < toX; ++x) count += isDark(PixelAt(shown, x, y) & 0xFFFFFF);
        return count;
    };
    auto* dropDown = Place<TsSpeedButton>(10, 10, 60, 32, "");
    dropDown->SetButtonStyle(TToolButtonStyle::tbsDropDown);
    auto* plain = Place<TsSpeedButton>(10, 60, 76, 32, "");
    auto* separator = Place<TsSpeedButton>(120, 10, 40, 32, "");
    separator->SetButtonStyle(TToolButtonStyle::tbsSeparator);
    auto* divider = Place<TsSpeedButton>(120, 60, 40, 32, "");
    divider->SetButtonStyle(TToolButtonStyle::tbsDivider);
    display.PumpMessages();

    // Equal widths make the arrow's column range land on the same x values in both pictures, so
    // the plain button serves as the control.
    ASSERT_EQ(dropDown->Width(), plain->Width());
    auto withArrow = Shown(*dropDown);
    auto withoutArrow = Shown(*plain);
    // Inside the frame of the arrow part: the arrow is the only dark shape there.
    const int arrowFrom = dropDown->Width() - 14, arrowTo = dropDown->Width() - 3;
    EXPECT_GE(darkIn(*withArrow, arrowFrom, arrowTo), 6) << "no arrow";
    EXPECT_EQ(darkIn(*withoutArrow, arrowFrom, arrowTo), 0);

    auto gap = Shown(*separator);
    // The separator's top-left pixel serves as the form's face colour for the checks that follow.
    const std::uint32_t face = PixelAt(*gap, 0, 0) & 0xFFFFFF;
    EXPECT_EQ(Colours(*gap), 1) << "a separator paints nothing";
    auto line = Shown(*divider);
    // Away from the middle (x=3, row 16) the divider shows the same face as the separator.
    EXPECT_EQ(PixelAt(*line, 3, 16) & 0xFFFFFF, face);
    // For a width of 40 this is column 19, just left of centre, where the line's first side lies.
    EXPECT_NE(PixelAt(*line, divider->Width() / 2 - 1, 16) & 0xFFFFFF, face) << "no line in the middle";
    EXPECT_EQ(Colours(*line), 3) << "the face and the two sides of the etched line";
}

// The buttons without a skin, then with the internal skin (made again below).
TEST_F(UnskinnedButtons, ContactSheet) {
    // Widened so the last button of a row, ending at 370+40=410, fits inside the client area.
    form->SetClientSize(420, 200);
    // Builds one row of five buttons at the given top and returns them in placing order, so index
    // 1 is the bit button.
    auto row = [&](int top) {
        auto* button = Place<TsButton>(10, top, 100, 30, "Select all");
        button->SetImages(images.get());
        button->SetImageIndex(0);
        auto* bit = Place<TsBitBtn>(120, top, 100, 30, "Add PDF");
        bit->SetImages(images.get());
        bit->SetImageIndex(0);
        auto* disabled = Place<TsBitBtn>(230, top, 80, 30, "Remove");
        disabled->SetEnabled(false);
        auto* speed = Place<TsSpeedButton>(320, top, 40, 30, "");
        speed->SetImages(images.get());
        speed->SetImageIndex(0);
        auto* toggle = Place<TsSpeedButton>(370, top, 40, 30, "");
        // A group index with AllowAllUp lets this lone speed button be set down and later
        // released.
        toggle->SetGroupIndex(3);
        toggle->SetAllowAllUp(true);
        toggle->SetDown(true);
        toggle->SetFlat(true);
        toggle->SetImages(images.get());
        toggle->SetImageIndex(0);
        return std::vector<TControl*>{button, bit, disabled, speed, toggle};
    };
    std::vector<TControl*> plain = row(20);
    // Captured before any skin manager exists; it is checked at the end, after skinning, against
    // the glyph count.
    auto unskinned = Shown(*plain[1]);
    HBITMAP before = CaptureWindow(form->Handle());
    std::filesystem::create_directories(test::PicturePath("test-output/skinned_controls"));
    EXPECT_TRUE(SavePng(before, test::PicturePath("test-output/skinned_controls/buttons_unskinned.png")));
    // Frees the GDI bitmap once it has been saved.
    DeleteObject(before);

    TsSkinManager manager;
    test::LoadInternalSkin(manager);
    // The second row is created while the skin is active.
    std::vector<TControl*> skinned = row(110);
    // The first row last painted without a skin; invalidating it makes it repaint under the skin.
    for (TControl* control : plain) control->Invalidate();
    display.PumpMessages();
    // Forces the frames and all child windows to repaint at once, so the capture below doesn't
    // catch a half-painted form.
    RedrawWindow(form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    display.PumpMessages();
    HBITMAP after = CaptureWindow(form->Handle());
    EXPECT_TRUE(SavePng(after, test::PicturePath("test-output/skinned_controls/buttons_skinned.png")));
    DeleteObject(after);
    EXPECT_GE(Count(*unskinned, IsGlyphRed), 100);
    // Turns the skin off while the controls still exist, before the manager leaves scope.
    manager.SetActive(false);
}

}  // namespace
}  // namespace parch
