// Skinned controls asked to paint into a DC someone else holds (a child asking its parent for
// the backdrop, a picture taken of a form): the picture lands in that DC, and a repaint the
// screen is still owed is not taken away by it.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "framework/StdCtrls.h"
#include "skin/controls/sCheckBox.h"
#include "skin/controls/sComboBox.h"
#include "skin/controls/sEdit.h"
#include "skin/controls/sGroupBox.h"
#include "skin/controls/sMaskEdit.h"
#include "skin/controls/sPageControl.h"
#include "skin/engine/sSkinnedForms.h"
#include "tests/skin/controls/SkinnedControlFixtures.h"
#include "tests/skin/engine/PaintFixtures.h"

namespace parch {
namespace {

using test::PixelAt;

constexpr std::uint32_t kUntouched = 0xFF123456u;

class PaintIntoGivenDC : public test::SkinnedForm {
protected:
    void SetUp() override { ShowSkinnedForm(320, 240); }

    struct Case {
        const char* what;
        std::function<TWinControl*()> make;
        UINT message;
    };

    static int PaintedPixels(TBitmap& picture) {
        int painted = 0;
        for (int y = 0; y < picture.Height(); ++y)
            for (int x = 0; x < picture.Width(); ++x) painted += PixelAt(picture, x, y) != kUntouched;
        return painted;
    }

    // The control owes the screen a repaint while it paints into a picture of its own.
    void ExpectPictureAndPendingRepaint(const Case& c) {
        TWinControl* control = c.make();
        control->HandleNeeded();
        display.PumpMessages();
        InvalidateRect(control->Handle(), nullptr, 0);
        auto picture = test::FilledBitmap(control->Width(), control->Height(), kUntouched);
        const LPARAM parts = c.message == WM_PRINT ? PRF_CLIENT | PRF_NONCLIENT : 0;
        control->Perform(c.message, reinterpret_cast<WPARAM>(picture->Canvas().Handle()), parts);
        // Child windows are left out of the picture; the rest is the control's.
        EXPECT_GT(PaintedPixels(*picture), control->Width() * 4) << c.what << ": the picture holds the control";
        RECT pending{};
        EXPECT_TRUE(GetUpdateRect(control->Handle(), &pending, 0)) << c.what << ": the screen's repaint is still due";
        display.PumpMessages();
        EXPECT_FALSE(GetUpdateRect(control->Handle(), &pending, 0)) << c.what << ": the due repaint was done";
        delete control;
    }
};

TEST_F(PaintIntoGivenDC, ThePictureTakesTheControlAndTheScreenKeepsItsRepaint) {
    const Case cases[] = {
        {"group box, WM_PAINT",
         [&] {
             auto* box = Child<TsGroupBox>(form, 10, 10, 200, 100);
             box->SetText("Output Folder");
             return box;
         },
         WM_PAINT},
        {"group box, WM_PRINT", [&] { return Child<TsGroupBox>(form, 10, 10, 200, 100); }, WM_PRINT},
        {"combo box, WM_PAINT", [&] { return Child<TsComboBox>(form, 10, 10, 150, 24); }, WM_PAINT},
        {"check box, WM_PAINT",
         [&] {
             auto* box = Child<TsCheckBox>(form, 10, 10, 120, 20);
             box->SetCaption("Keep");
             return box;
         },
         WM_PAINT},
        {"page control, WM_ERASEBKGND",
         [&] {
             auto* pages = Child<TsPageControl>(form, 10, 10, 200, 120);
             auto* page = new TsTabSheet(form);
             page->SetText("Text");
             page->SetPageControl(pages);
             return pages;
         },
         WM_ERASEBKGND},
        {"edit, WM_PRINT",
         [&] {
             auto* edit = Child<TsEdit>(form, 10, 10, 120, 24);
             edit->SetText("reports");
             return edit;
         },
         WM_PRINT},
        {"mask edit, WM_PRINT",
         [&] {
             auto* edit = Child<TsMaskEdit>(form, 10, 10, 120, 24);
             edit->SetText("reports");
             return edit;
         },
         WM_PRINT},
    };
    for (const Case& c : cases) ExpectPictureAndPendingRepaint(c);
}

// While painting waits (a form being faded), the combo box still paints into the DC its form is
// printed into, and into no other.
TEST_F(PaintIntoGivenDC, ASuspendedComboBoxPaintsOnlyIntoThePrintedPicture) {
    auto* combo = Child<TsComboBox>(form, 10, 10, 150, 24);
    combo->HandleNeeded();
    display.PumpMessages();
    auto printed = test::FilledBitmap(combo->Width(), combo->Height(), kUntouched);
    auto other = test::FilledBitmap(combo->Width(), combo->Height(), kUntouched);
    const HDC printedDC = printed->Canvas().Handle();
    TsSkinPaintingSuspension suspension;
    combo->Perform(SkinCommandMessage, MAKEWPARAM(0, scPrinting), reinterpret_cast<LPARAM>(printedDC));
    combo->Perform(WM_PAINT, reinterpret_cast<WPARAM>(printedDC), 0);
    combo->Perform(WM_PAINT, reinterpret_cast<WPARAM>(other->Canvas().Handle()), 0);
    combo->Perform(SkinCommandMessage, MAKEWPARAM(0, scPrinting), 0);
    EXPECT_GT(PaintedPixels(*printed), combo->Width() * combo->Height() / 2);
    EXPECT_EQ(PaintedPixels(*other), 0);
}

}  // namespace
}  // namespace parch
