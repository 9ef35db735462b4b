// Skinned forms with the published look switched on, against the pictures
// tools/make_frame_refs.py composes for its look cells: the whole window (client area and size
// grip included) exactly, except the caption box, where the caption on the skin's caption plate
// is checked by rule: where it lies for the alignment, and that the plate shows around the text.
// The windows and their references are written side by side to test-pictures/test_skin_frames/form_look_sheet.png.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "framework/Application.h"
#include "framework/Forms.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/display/PngFile.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Drawing.h"
#include "platform/win/Compositor.h"
#include "platform/win/Messages.h"
#include "platform/win/Painting.h"
#include "platform/win/WinApi.h"
#include "platform/win/WinMessages.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sSkinTables.h"
#include "skin/frames/sSkinProvider.h"
#include "tests/skin/engine/PaintFixtures.h"
#include "tests/skin/engine/PicturePath.h"

namespace parch::test {
namespace {

// One look cell of the reference script.
struct LookCell {
    // Also names the reference files: the cell's line in frame_boxes.txt and frame_<Name>.png in
    // kLookRefs.
    const char* Name;
    int Width, Height;
    bool Active;
    TAlignment Alignment;
    bool RightToLeft;
    bool Grip;
    int Side;  // where the caption lies in its box: -1 left, 0 centred, 1 right
};

// Side is the expected side after mirroring, so the right-to-left cell with left justification
// expects 1, the right end of the caption box.
const LookCell kLookCells[] = {
    {"look_caption_plate", 320, 200, true, taLeftJustify, false, false, -1},
    {"look_caption_centred", 360, 200, true, taCenter, false, false, 0},
    {"look_grip", 320, 200, true, taLeftJustify, false, true, -1},
    {"look_grip_inactive", 320, 200, false, taLeftJustify, false, true, -1},
    {"look_right_to_left", 320, 200, true, taLeftJustify, true, false, 1},
};

// The trailing slash matters because file names are appended directly to this prefix.
constexpr const char* kLookRefs = PARCH_SOURCE_DIR "/tests/skin/frames/refs/";

// The caption box of a cell in frame_boxes.txt.
bool LookCaptionBox(const std::string& cellName, RECT& box) {
    // Reads whitespace-separated records of the form cell, kind, left, top, right, bottom, and the
    // first caption record for the cell wins; a missing file or a malformed record ends the loop,
    // returns false and leaves box untouched.
    std::ifstream in(std::string(kLookRefs) + "frame_boxes.txt");
    std::string cell, what;
    RECT r{};
    while (in >> cell >> what >> r.left >> r.top >> r.right >> r.bottom)
        if (cell == cellName && what == "caption") {
            box = r;
            return true;
        }
    return false;
}

// Half-open: with box {10, 2, 210, 22}, x 209 is inside and x 210 is not, matching how right and
// bottom are stored.
bool LookInside(const RECT& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// The old object is selected back before DeleteDC and DeleteObject, so the captured bitmap is not
// deleted while still selected; only the top-left width by height is copied into a 32-bit bitmap.
std::unique_ptr<TBitmap> LookWindowPicture(HWND window, int width, int height) {
    HBITMAP captured = CaptureWindow(window);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, captured);
    auto copy = NewPf32Bitmap(width, height);
    BitBlt(copy->Canvas().Handle(), 0, 0, width, height, dc, 0, 0, SRCCOPY);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(captured);
    return copy;
}

class FormLookSheetTest : public ::testing::Test {
protected:
    // Extended borders off keeps the look on the form's own window (with them on, a separate
    // border window appears), and no glow alters the caption pixels compared by rule.
    void SetUp() override {
        LoadInternalSkin(manager);
        manager.SetExtendedBorders(false);
        manager.Effects.AllowGlowing = false;
    }

    // The "CAPTION" section's colour for the look, as a pixel.
    std::uint32_t PlateColour(bool active) {
        const TsGeneralData& section =
            manager.Tables().Sections[static_cast<size_t>(GetSectionIndex(&manager, "CAPTION"))];
        std::uint32_t colour = active ? section.HotColor : section.Color;
        // Swaps the red and blue bytes from the section's 0x00BBGGRR to a pixel's 0x00RRGGBB, e.g.
        // 0x00123456 becomes 0x00563412; the alpha stays zero to match the masked pixels.
        return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
    }

    HeadlessDisplay display{800, 600, 0};
    TApplication app;
    TsSkinManager manager;
};

TEST_F(FormLookSheetTest, LookCellsMatchThePillowComposition) {
    std::vector<std::unique_ptr<TBitmap>> shown, composed;
    for (const LookCell& cell : kLookCells) {
        SCOPED_TRACE(cell.Name);
        RECT captionBox{};
        ASSERT_TRUE(LookCaptionBox(cell.Name, captionBox)) << "run tools/make_frame_refs.py tests/skin/frames/refs";
        auto reference = ReadPngFile(std::string(kLookRefs) + "frame_" + cell.Name + ".png");
        ASSERT_TRUE(reference) << "run tools/make_frame_refs.py tests/skin/frames/refs";

        auto* form = new TForm(&app);
        form->SetBorderStyle(bsSizeable);
        form->SetBounds(60, 50, cell.Width, cell.Height);
        form->SetCaption("Parchwise frame");
        if (cell.RightToLeft) form->SetBiDiMode(bdRightToLeft);
        form->Show();
        display.PumpMessages();
        auto* provider = new TsSkinProvider(form);
        provider->SetShowAppIcon(false);
        provider->SetCaptionAlignment(cell.Alignment);
        provider->SetGripMode(cell.Grip ? gmRightBottom : gmNone);
        // The activation message picks the active or inactive look; RDW_FRAME then repaints the
        // non-client area too, and RDW_UPDATENOW paints before the pump.
        SendMessage(form->Handle(), WM_NCACTIVATE, cell.Active ? 1 : 0, 0);
        RedrawWindow(form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
        display.PumpMessages();
        // Equal sizes keep the pixel loops below inside both pictures.
        ASSERT_EQ(form->Width(), reference->Width());
        ASSERT_EQ(form->Height(), reference->Height());
        auto picture = LookWindowPicture(form->Handle(), cell.Width, cell.Height);

        // Everything outside the caption box, client area and grip included, as composed.
        int differing = 0;
        std::string firstAt;
        // Starts inverted (left at the width, right at -1), so the first differing caption pixel
        // sets it; if none differ, the left < right check further down fails.
        RECT changed{cell.Width, cell.Height, -1, -1};
        int onPlate = 0;
        for (int y = 0; y < cell.Height; ++y)
            for (int x = 0; x < cell.Width; ++x) {
                // Alpha is masked off, so only the colour channels are compared.
                std::uint32_t p = PixelAt(*picture, x, y) & 0xFFFFFF, r = PixelAt(*reference, x, y) & 0xFFFFFF;
                if (LookInside(captionBox, x, y)) {
                    // Inside the box, matching pixels are ignored; differing ones widen the
                    // changed bounds, and those in the plate colour count towards onPlate.
                    if (p == r) continue;
                    changed = RECT{std::min<LONG>(changed.left, x), std::min<LONG>(changed.top, y),
                                   std::max<LONG>(changed.right, x + 1), std::max<LONG>(changed.bottom, y + 1)};
                    onPlate += p == PlateColour(cell.Active);
                } else if (p != r && !differing++) {
                    firstAt = std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(p) + ", composed " +
                              std::to_string(r);
                }
            }
        EXPECT_EQ(differing, 0) << "first at " << firstAt;

        // The caption on its plate, placed for the alignment (mirrored right to left).
        ASSERT_LT(changed.left, changed.right) << "the caption shows";
        EXPECT_GT(onPlate, 40) << "the plate shows around the text";
        const int box = captionBox.right - captionBox.left;
        // A caption narrower than half the box keeps the side checks meaningful, since a wide one
        // would pass every placement.
        EXPECT_LT(changed.right - changed.left, box / 2);
        if (cell.Side < 0) {
            EXPECT_LE(changed.left - captionBox.left, 12);
        }
        if (cell.Side > 0) {
            EXPECT_LE(captionBox.right - changed.right, 12);
        }
        if (cell.Side == 0) {
            // E.g. box 10..210 has its centre at 110; changed 80..140 has its midpoint at 110,
            // within 10.
            EXPECT_NEAR((changed.left + changed.right) / 2, (captionBox.left + captionBox.right) / 2, 10);
        }

        // The grip answers the corner.
        if (cell.Grip) {
            // GripPosition is relative to the window, so adding the form's Left and Top gives a
            // screen point 6 pixels into the grip.
            POINT grip = provider->GripPosition();
            EXPECT_EQ(provider->HitTest(POINT{form->Left() + grip.x + 6, form->Top() + grip.y + 6}), HTBOTTOMRIGHT);
        }
        shown.push_back(std::move(picture));
        composed.push_back(std::move(reference));
        // The pictures are moved into the vectors before the form is deleted, so the sheet can use
        // them later.
        delete form;
    }

    // Shown above, composed below, side by side.
    int width = 0, height = 0;
    // Each column takes its width plus an 8-pixel gap, and the height holds two pictures with 4
    // between; for these cells that is 320·4 + 360 + 40 = 1680 wide and 2·200 + 4 = 404 high.
    for (const auto& cell : shown) {
        width += cell->Width() + 8;
        height = std::max(height, 2 * cell->Height() + 4);
    }
    TBitmap sheet(width, height, pf32bit);
    // White fills the gaps that no picture covers.
    PatBlt(sheet.Canvas().Handle(), 0, 0, sheet.Width(), sheet.Height(), WHITENESS);
    int x = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        BitBlt(sheet.Canvas().Handle(), x, 0, shown[i]->Width(), shown[i]->Height(), shown[i]->Canvas().Handle(), 0, 0,
               SRCCOPY);
        // The reference goes 4 pixels below its window picture, in the same column.
        BitBlt(sheet.Canvas().Handle(), x, shown[i]->Height() + 4, composed[i]->Width(), composed[i]->Height(),
               composed[i]->Canvas().Handle(), 0, 0, SRCCOPY);
        x += shown[i]->Width() + 8;
    }
    EXPECT_TRUE(SavePng(sheet.Handle(), PicturePath("form_look_sheet.png")));
}

}  // namespace
}  // namespace parch::test
