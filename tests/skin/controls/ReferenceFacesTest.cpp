// The edit, the combo edit, the panel and the speed button in the internal skin against the faces that
// tools/make_skinned_control_refs.py draws with Pillow from the skin's own pictures: the face
// outside the text and glyph boxes pixel for pixel, the glyph box within 1 of Pillow's alpha
// composition of the glyph picture, and the text as ink of the section's font colour. Hovered
// or focused, an edit's client area is the edit control's own plain painting: within 1 of the
// section's colour (it leaves the face's near-white corner pixels where it does not paint).

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "skin/controls/sCustomComboEdit.h"
#include "skin/controls/sEdit.h"
#include "skin/controls/sGroupBox.h"
#include "skin/controls/sPanel.h"
#include "skin/controls/sSpeedButton.h"
#include "tests/skin/controls/SkinnedControlFixtures.h"

namespace parch {
namespace {

using test::ChannelOf;
using test::PixelAt;

// The internal skin's text colour (red, green, blue) of the EDIT and PANEL sections.
constexpr int kInkColour[3] = {32, 38, 46};

bool Inside(RECT r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

struct Boxes {
    RECT text{};
    RECT glyph{};
    RECT ownClient{};  // painted by the edit control itself: within 1
};

std::unique_ptr<TBitmap> ReferenceFile(const std::string& file) {
    auto reference = test::ReadPngFile(PARCH_SOURCE_DIR "/tests/skin/controls/refs/" + file);
    EXPECT_TRUE(reference) << "run tools/make_skinned_control_refs.py tests/skin/controls/refs";
    return reference;
}

void ExpectAsPicture(TBitmap& shown, TBitmap* reference, Boxes boxes, const std::string& what) {
    ASSERT_TRUE(reference);
    ASSERT_EQ(reference->Width(), shown.Width()) << what;
    ASSERT_EQ(reference->Height(), shown.Height()) << what;
    int faceDiffering = 0, glyphOff = 0, ink = 0, core = 0;
    for (int y = 0; y < shown.Height(); ++y)
        for (int x = 0; x < shown.Width(); ++x) {
            const std::uint32_t p = PixelAt(shown, x, y), r = PixelAt(*reference, x, y);
            if (Inside(boxes.text, x, y)) {
                ink += ChannelOf(p, 0) < 110 && ChannelOf(p, 1) < 110 && ChannelOf(p, 2) < 110;
                core += std::abs(ChannelOf(p, 2) - kInkColour[0]) < 12 &&
                        std::abs(ChannelOf(p, 1) - kInkColour[1]) < 12 &&
                        std::abs(ChannelOf(p, 0) - kInkColour[2]) < 12;
            } else if (Inside(boxes.glyph, x, y) || Inside(boxes.ownClient, x, y)) {
                for (int c = 0; c < 3; ++c) glyphOff += std::abs(ChannelOf(p, c) - ChannelOf(r, c)) > 1;
            } else {
                faceDiffering += (p & 0xFFFFFF) != (r & 0xFFFFFF);
            }
        }
    EXPECT_EQ(faceDiffering, 0) << what << ": the face outside the text and glyph boxes";
    EXPECT_EQ(glyphOff, 0) << what << ": the glyph box and the edit control's client within 1";
    EXPECT_GT(ink, 15) << what << ": the text is drawn";
    EXPECT_GT(core, 3) << what << ": in the section's font colour";
}

void ExpectAsReference(TBitmap& shown, const std::string& file, Boxes boxes, const std::string& what) {
    auto reference = ReferenceFile(file);
    ExpectAsPicture(shown, reference.get(), boxes, what);
}

// A look of an edit-like control: how to arrange it, and whether the control paints its client
// itself in that look.
struct EditLook {
    const char* name;
    std::function<void()> arrange;
    bool ownClient;
};

class ReferenceFaces : public test::SkinnedFaceForm {
protected:
    void SetUp() override { ShowSkinnedForm(300, 200); }
    void Focus(TCustomEdit& edit) {
        edit.SetFocus();
        edit.SetSelStart(0);
        edit.SetSelLength(0);
        RunClock(100);
    }
    template <class T>
    T* Place(const std::string& text, int width, int height) {
        auto* control = Child<T>(form, 20, 20, width, height);
        control->Font().SetName("DejaVu Sans");
        control->Font().SetSize(9);
        control->SetText(text);
        display.PumpMessages();
        return control;
    }
    // From the left of the text area to a little past the text's end, top to bottom inside
    // the border.
    static RECT TextBox(TControl& control, const std::string& text, int left, int border) {
        auto probe = NewPf32Bitmap(1, 1);
        probe->Canvas().Font().Assign(control.Font());
        const int width = probe->Canvas().TextWidth(text);
        return RECT{left, border, left + width + 4, control.Height() - border};
    }

    // Inside the two-pixel frame strips.
    static RECT ClientBox(TControl& control) { return RECT{2, 2, control.Width() - 2, control.Height() - 2}; }
};

TEST_F(ReferenceFaces, EditInItsNormalHotAndFocusedLooks) {
    const std::string text = "Prefix_";
    auto* edit = Place<TsEdit>(text, 150, 24);
    const RECT textBox = TextBox(*edit, text, 2, 2);
    const EditLook looks[] = {
        {"normal", [&] { Rest(); }, false},
        {"hot", [&] { MoveTo(edit, 100, 12); }, true},
        {"focused", [&] { Focus(*edit); }, true},
    };
    for (const EditLook& look : looks) {
        Rest();
        look.arrange();
        auto shown = test::WholeWindowImage(*form, *edit);
        const Boxes boxes{textBox, RECT{}, look.ownClient ? ClientBox(*edit) : RECT{}};
        ExpectAsReference(*shown, std::string("edit_") + look.name + "_150x24.png", boxes,
                          std::string("edit ") + look.name);
    }
}

TEST_F(ReferenceFaces, ComboEditWithTheFolderGlyphInEachLook) {
    const std::string text = "C:/output";
    auto* combo = Place<TsCustomComboEdit>(text, 170, 22);
    combo->SetDefaultGlyphId(dgFolder);
    display.PumpMessages();
    TsEditButton& button = combo->Button();
    // Where the button centres its glyph in the window, and one further for the press.
    const int glyphLeft = combo->ButtonOffset() + button.Left() + (button.Width() - 16) / 2;
    const int glyphTop = combo->ButtonOffset() + button.Top() + (button.Height() - 16) / 2;
    const RECT textBox = TextBox(*combo, text, 2, 2);
    const RECT glyphBox{glyphLeft, glyphTop, glyphLeft + 17, glyphTop + 17};
    const EditLook looks[] = {
        {"normal", [&] { Rest(); }, false},
        {"hot", [&] { MoveTo(&button, button.Width() / 2, button.Height() / 2); }, false},
        {"pressed",
         [&] {
             MoveTo(&button, button.Width() / 2, button.Height() / 2);
             display.MouseDown();
             RunClock(100);
         },
         false},
        {"focused", [&] { Focus(*combo); }, true},
    };
    for (const EditLook& look : looks) {
        Rest();
        look.arrange();
        auto shown = test::WholeWindowImage(*form, *combo);
        const Boxes boxes{textBox, glyphBox, look.ownClient ? ClientBox(*combo) : RECT{}};
        ExpectAsReference(*shown, std::string("combo_edit_") + look.name + "_170x22.png", boxes,
                          std::string("combo edit ") + look.name);
        display.MouseUp();
        RunClock(100);
    }
}

TEST_F(ReferenceFaces, PanelIsItsSectionsColourAroundTheCaption) {
    const std::string caption = "Panel";
    auto* panel = Place<::parch::TsPanel>(caption, 120, 50);
    Rest();
    auto probe = NewPf32Bitmap(1, 1);
    probe->Canvas().Font().Assign(panel->Font());
    const SIZE size = probe->Canvas().TextExtent(caption);
    const int left = (panel->Width() - size.cx) / 2, top = (panel->Height() - size.cy) / 2;
    const Boxes boxes{RECT{left - 3, top - 3, left + size.cx + 3, top + size.cy + 3}, RECT{}};
    auto shown = test::ScreenImage(*form, *panel);
    ExpectAsReference(*shown, "panel_0_120x50.png", boxes, "panel");
}

// The frame is the section's face from the middle of the caption band down; above it lies the
// parent's background.
TEST_F(ReferenceFaces, GroupBoxFrameBelowTheMiddleOfItsCaptionBand) {
    auto* box = Place<TsGroupBox>("Output Folder", 160, 70);
    Rest();
    const RECT band = box->CaptionRect();
    const int frameTop = (band.bottom - band.top) / 2;
    ASSERT_EQ(frameTop, 8) << "the reference draws the frame from row 8";
    auto frame = ReferenceFile("group_box_frame_160x62.png");
    ASSERT_TRUE(frame);
    WindowPixels pixels(form);
    const COLORREF parent = pixels.At(form, 10, 10);
    auto expected = test::FilledBitmap(160, 70,
                                       0xFF000000u | (std::uint32_t{GetRValue(parent)} << 16) |
                                           (std::uint32_t{GetGValue(parent)} << 8) | GetBValue(parent));
    for (int y = 0; y < frame->Height(); ++y)
        for (int x = 0; x < frame->Width(); ++x) PixelAt(*expected, x, frameTop + y) = PixelAt(*frame, x, y);
    auto shown = test::ScreenImage(*form, *box);
    const RECT caption{band.left - 2, band.top, band.right + 2, band.bottom + 1};
    ExpectAsPicture(*shown, expected.get(), Boxes{caption, RECT{}, RECT{}}, "group box");
}

// The speed button's section takes the push button's pictures, so its faces are the button's.
TEST_F(ReferenceFaces, SpeedButtonInItsNormalHotAndPressedLooks) {
    auto* button = Place<TsSpeedButton>("Open", 90, 30);
    ASSERT_EQ(button->SkinData().SkinSection(), "SPEEDBUTTON");
    struct Look {
        const char* name;
        std::function<void()> arrange;
        int state;
    };
    const Look looks[] = {
        {"normal", [&] { Rest(); }, 0},
        {"hot", [&] { MoveTo(button, 45, 25); }, 1},
        {"pressed",
         [&] {
             MoveTo(button, 45, 25);
             display.MouseDown();
             RunClock(100);
         },
         2},
    };
    for (const Look& look : looks) {
        Rest();
        look.arrange();
        RECT caption = button->CaptionRect();
        caption = RECT{caption.left - 2, caption.top - 2, caption.right + 3, caption.bottom + 3};
        auto shown = test::ScreenImage(*form, *button);
        ExpectAsReference(*shown, "button_" + std::to_string(look.state) + "_90x30.png", Boxes{caption, RECT{}, RECT{}},
                          std::string("speed button ") + look.name);
        display.MouseUp();
        RunClock(100);
    }
}

}  // namespace
}  // namespace parch
