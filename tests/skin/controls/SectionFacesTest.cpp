// The memo, the bevel, the splitter, the scroll box, the combo boxes and the spin edit in the
// internal skin, and the disabled look of the skinned controls, against the faces that
// tools/make_skinned_control_refs.py draws with Pillow from the skin's own pictures. Outside the
// boxes that hold text or drawn glyphs the face must equal the reference pixel for pixel; glyph
// boxes taken from the skin's pictures come within 1; text boxes hold ink.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/PngFile.h"
#include "skin/controls/sBevel.h"
#include "skin/controls/sButton.h"
#include "skin/controls/sComboBox.h"
#include "skin/controls/sComboBoxes.h"
#include "skin/controls/sEdit.h"
#include "skin/controls/sMemo.h"
#include "skin/controls/sPanel.h"
#include "skin/controls/sScrollBox.h"
#include "skin/controls/sSpinEdit.h"
#include "skin/controls/sSplitter.h"
#include "tests/skin/controls/SkinnedControlFixtures.h"

namespace parch {
namespace {

using test::ChannelOf;
using test::PixelAt;

const char* const kSectionFacesDir = "build/test-output/skinned_controls/faces/";

bool InsideBox(RECT r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// What a comparison leaves out of the exact match.
struct FaceBoxes {
    std::vector<RECT> ink;    // text or arrows drawn by the control: must differ from the face
    std::vector<RECT> close;  // pictures composed by the reference: within 1
};

// The whole window of a windowed control (its border included) as the form's picture shows it.
std::unique_ptr<TBitmap> WindowImageOf(TForm& form, TControl& control) {
    auto* windowed = dynamic_cast<TWinControl*>(&control);
    return windowed != nullptr ? test::WholeWindowImage(form, *windowed) : test::ScreenImage(form, control);
}

void SaveShown(TBitmap& shown, const std::string& name) {
    std::filesystem::create_directories(kSectionFacesDir);
    SavePng(shown.Handle(), std::string(kSectionFacesDir) + name);
}

void ExpectFace(TBitmap& shown, const std::string& file, const FaceBoxes& boxes) {
    SaveShown(shown, file);
    auto reference = test::ReadPngFile(PARCH_SOURCE_DIR "/tests/skin/controls/refs/" + file);
    ASSERT_TRUE(reference) << "run tools/make_skinned_control_refs.py tests/skin/controls/refs";
    ASSERT_EQ(reference->Width(), shown.Width()) << file;
    ASSERT_EQ(reference->Height(), shown.Height()) << file;
    auto within = [](const std::vector<RECT>& rects, int x, int y) {
        for (const RECT& r : rects)
            if (InsideBox(r, x, y)) return true;
        return false;
    };
    int faceDiffering = 0, closeOff = 0, ink = 0;
    for (int y = 0; y < shown.Height(); ++y)
        for (int x = 0; x < shown.Width(); ++x) {
            const std::uint32_t p = PixelAt(shown, x, y), r = PixelAt(*reference, x, y);
            if (within(boxes.ink, x, y)) {
                ink += (p & 0xFFFFFF) != (r & 0xFFFFFF);
            } else if (within(boxes.close, x, y)) {
                for (int c = 0; c < 3; ++c) closeOff += std::abs(ChannelOf(p, c) - ChannelOf(r, c)) > 1;
            } else {
                faceDiffering += (p & 0xFFFFFF) != (r & 0xFFFFFF);
            }
        }
    EXPECT_EQ(faceDiffering, 0) << file << ": the face outside the text and glyph boxes";
    EXPECT_EQ(closeOff, 0) << file << ": the glyph boxes within 1";
    if (!boxes.ink.empty()) {
        EXPECT_GT(ink, 10) << file << ": the text or arrows are drawn";
    }
}

struct SectionLook {
    const char* name;
    std::function<void()> arrange;
};

class SectionFaces : public test::SkinnedFaceForm {
protected:
    void SetUp() override { ShowSkinnedForm(320, 220); }
    template <class T>
    T* Place(int width, int height) {
        auto* control = Child<T>(form, 20, 20, width, height);
        control->Font().SetName("DejaVu Sans");
        control->Font().SetSize(9);
        display.PumpMessages();
        return control;
    }
    // The text's box from Left, inside the border.
    static RECT TextBoxOf(TControl& control, const std::string& text, int left, int border) {
        auto probe = NewPf32Bitmap(1, 1);
        probe->Canvas().Font().Assign(control.Font());
        return RECT{left, border, left + probe->Canvas().TextWidth(text) + 4, control.Height() - border};
    }
    // Each look arranged from rest; the control's whole window then matches the reference named
    // prefix, the look's name and suffix.
    void ExpectLooks(TControl& control, const std::vector<SectionLook>& looks, const std::string& prefix,
                     const std::string& suffix, const FaceBoxes& boxes) {
        for (const SectionLook& look : looks) {
            Rest();
            look.arrange();
            ExpectFace(*WindowImageOf(*form, control), prefix + look.name + suffix, boxes);
        }
    }
    // The control disabled, its fade run out.
    SectionLook DisabledLook(TControl& control) {
        return {"disabled", [this, &control] {
                    control.SetEnabled(false);
                    RunClock(50);
                }};
    }
};

// Hovered or focused, the frame strips turn hot; the memo paints its client in the section's
// colour itself (within 1, as the edit does).
TEST_F(SectionFaces, MemoFrameIsTheEditFace) {
    auto* memo = Place<TsMemo>(150, 60);
    const std::vector<SectionLook> looks = {
        {"normal", [&] { Rest(); }},
        {"focused",
         [&] {
             memo->SetFocus();
             RunClock(100);
         }},
    };
    ExpectLooks(*memo, looks, "memo_", "_150x60.png",
                FaceBoxes{{}, {RECT{2, 2, memo->Width() - 2, memo->Height() - 2}}});
}

TEST_F(SectionFaces, LoweredBevelScrollBoxAndSplitter) {
    auto* bevel = Place<TsBevel>(100, 40);
    bevel->SetStyle(bsLowered);
    Rest();
    ExpectFace(*WindowImageOf(*form, *bevel), "bevel_lowered_100x40.png", FaceBoxes{});
    bevel->SetVisible(false);

    auto* box = Place<TsScrollBox>(120, 60);
    Rest();
    ExpectFace(*WindowImageOf(*form, *box), "scroll_box_120x60.png", FaceBoxes{});
    box->SetVisible(false);

    auto* splitter = Place<TsSplitter>(8, 100);
    splitter->SetAlign(alNone);
    splitter->SetBounds(20, 20, 8, 100);
    display.PumpMessages();
    Rest();
    ExpectFace(*WindowImageOf(*form, *splitter), "splitter_0_8x100.png", FaceBoxes{});
    MoveTo(splitter, 4, 50);
    ExpectFace(*WindowImageOf(*form, *splitter), "splitter_1_8x100.png", FaceBoxes{});
}

// The button and glyph come from the skin's pictures; the item text is the combo's own.
TEST_F(SectionFaces, ComboBoxFaceButtonAndGlyph) {
    auto* combo = Place<TsComboBox>(170, 22);
    combo->SetStyle(csDropDownList);
    combo->Items().Add("First");
    combo->SetItemIndex(0);
    display.PumpMessages();
    const RECT button = combo->ButtonRect();
    ASSERT_EQ(button.left, 150) << "the reference places the button at 150, 2, 168, 20";
    ASSERT_EQ(button.right, 168);
    ASSERT_EQ(combo->Height(), 22);
    const FaceBoxes boxes{{TextBoxOf(*combo, "First", 3, 3)}, {}};
    const std::vector<SectionLook> looks = {
        {"normal", [&] { Rest(); }},
        {"hot", [&] { MoveTo(combo, 60, 11); }},
        DisabledLook(*combo),
    };
    ExpectLooks(*combo, looks, "combo_box_", "_170x22.png", boxes);
}

// The extended combo box draws its face like the combo box. Disabled, its inner edit shows the
// control's picture beneath it, renewed when the edit paints first.
TEST_F(SectionFaces, ExtendedComboBoxFaceButtonAndGlyph) {
    auto* combo = Place<TsComboBoxEx>(170, 20);
    combo->ItemsEx().AddItem("First", -1, -1, -1, 0, nullptr);
    combo->SetItemIndex(0);
    display.PumpMessages();

    // Its height is that of the inner combo window, which does the painting.
    RECT outer{}, inner{};
    GetWindowRect(combo->Handle(), &outer);
    GetWindowRect(combo->ComboHandle(), &inner);
    ASSERT_EQ(outer.bottom - outer.top, inner.bottom - inner.top);
    ASSERT_EQ(combo->ButtonRect().left, 151) << "the reference places the button at 151, 2, 168, 18";
    // The inner edit paints its own text a little right of the item's text in the cache.
    const FaceBoxes boxes{{TextBoxOf(*combo, "|First", 3, 3)}, {}};
    ExpectLooks(*combo, {{"normal", [&] { Rest(); }}, DisabledLook(*combo)}, "combo_box_ex_", "_170x20.png", boxes);
}

// The arrows are the control's drawing; the buttons are the small speed button's face.
TEST_F(SectionFaces, SpinEditButtons) {
    auto* spin = Place<TsDecimalSpinEdit>(120, 22);
    TsSpinButton& buttons = spin->Button();
    ASSERT_EQ(buttons.Left() + 2, 100) << "the reference places the buttons at 100, 2";
    ASSERT_EQ(buttons.UpButton().Height(), 9);
    ASSERT_EQ(buttons.Width(), 18);
    const RECT up{103, 4, 116, 11}, down{103, 13, 116, 20};
    const FaceBoxes boxes{{up, down, TextBoxOf(*spin, "0", 2, 2)}, {}};
    Rest();
    ExpectFace(*WindowImageOf(*form, *spin), "spin_edit_normal_120x22.png", boxes);
    spin->SetEnabled(false);
    RunClock(50);
    ExpectFace(*WindowImageOf(*form, *spin), "spin_edit_disabled_120x22.png", boxes);
}

// Disabled, a control's normal face is mixed half and half with the plain form behind it.
TEST_F(SectionFaces, DisabledEditAndButtonAreHalfWayToTheForm) {
    auto* edit = Place<TsEdit>(150, 24);
    edit->SetText("Prefix_");
    edit->SetEnabled(false);
    auto* button = Child<TsButton>(form, 20, 60, 90, 30);
    button->Font().SetName("DejaVu Sans");
    button->Font().SetSize(9);
    button->SetCaption("Run");
    button->SetEnabled(false);
    Rest();
    ExpectFace(*WindowImageOf(*form, *edit), "edit_disabled_150x24.png",
               FaceBoxes{{TextBoxOf(*edit, "Prefix_", 2, 2)}, {}});
    ExpectFace(*WindowImageOf(*form, *button), "button_disabled_90x30.png", FaceBoxes{{RECT{25, 5, 65, 25}}, {}});
}

}  // namespace
}  // namespace parch
