// The skinned check box: clicks and the space bar handled by the box itself while skinned,
// read-only boxes, a release off the box, the grayed cycle, glyph sources and their frames,
// auto size, and Checked while a form loads.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "framework/Application.h"
#include "framework/Forms.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/gdi/GdiObject.h"
#include "platform/win/Focus.h"
#include "platform/win/Input.h"
#include "skin/controls/sCheckBox.h"
#include "skin/engine/sPaintHelpers.h"
#include "tests/skin/controls/SkinnedControlFixtures.h"
#include "tests/skin/engine/CommonDataFixtures.h"
#include "tests/skin/engine/PaintFixtures.h"

namespace parch {
namespace {

using test::PixelAt;

// Face colour of the CHECKBOX section loaded in SetUp; the zero-glyph test reads it back as
// 0x404040 where nothing else is drawn.
constexpr std::uint32_t kBoxFace = 0x00404040;

LPARAM At(int x, int y) {
    // Casting through short keeps negative coordinates as their 16-bit two's complement, so -1
    // becomes the word 0xFFFF, as a real mouse message would carry it.
    return MAKELPARAM(static_cast<WORD>(static_cast<short>(x)), static_cast<WORD>(static_cast<short>(y)));
}

// Colours equal but for the rounding of a blend.
bool NearColour(std::uint32_t shown, std::uint32_t expected) {
    // Only channels 0 to 2 are compared, each within 1, so a blend that rounds one step off still
    // matches; the fourth channel is ignored.
    for (int channel = 0; channel < 3; ++channel)
        if (std::abs(test::ChannelOf(shown, channel) - test::ChannelOf(expected, channel)) > 1) return false;
    return true;
}

// A glyph strip of square frames, each frame one colour.
std::unique_ptr<TBitmap> FrameStrip(int height, const std::vector<std::uint32_t>& colours, int extraWidth = 0) {
    // With height 16 and three colours the strip is 48 wide; an extraWidth of -8 gives 40, which
    // is not a whole number of frames.
    const int width = height * static_cast<int>(colours.size()) + extraWidth;
    auto strip = NewPf32Bitmap(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            PixelAt(*strip, x, y) =
                colours[static_cast<size_t>(std::min(x / height, static_cast<int>(colours.size()) - 1))];
    return strip;
}

class SkinnedCheckBox : public ::testing::Test {
protected:
    // Every test starts with a CHECKBOX face and a GLOBALINFO section, and with the form shown so
    // its children can get window handles.
    void SetUp() override {
        test::LoadSections(manager,
                           {test::MakeSection("CHECKBOX", kBoxFace, 0), test::MakeSection("GLOBALINFO", 0, 0)});
        form.SetBounds(0, 0, 300, 200);
        form.Show();
    }

    // The handle is made here so that Perform, SendMessage and painting work at once; each test
    // deletes the boxes it makes.
    TsCheckBox* NewBox(const std::string& caption = "Keep") {
        auto* box = new TsCheckBox(&form);
        box->SetParent(&form);
        box->SetCaption(caption);
        box->SetBounds(10, 10, 80, 20);
        box->HandleNeeded();
        return box;
    }

    // A skin glyph in the master bitmap: three state frames of 16 x 16 (red, green, blue) above
    // their masks (black: wholly the glyph).
    int AddSkinGlyph(int slot, std::int16_t frames, std::int16_t bands) {
        // The master bitmap is replaced on every call, so all masks added so far point into this
        // same 48 x 32 picture.
        auto& master = manager.Tables().MasterBitmap;
        master = NewPf32Bitmap(48, 32);
        const std::uint32_t colours[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 48; ++x) PixelAt(*master, x, y) = y < 16 ? colours[x / 16] : 0xFF000000u;
        TsMaskData mask;
        mask.SectionName = "GLOBALINFO";
        mask.KeyName = "BOXCHECKED";
        mask.SourceRect = RECT{0, 0, 48, 32};
        mask.FrameCount = frames;
        mask.ExtraBands = bands;
        mask.OwnerManager = &manager;
        manager.Tables().Masks.push_back(std::move(mask));
        // The new mask is the last entry, and its index goes into the CheckGlyph slot; the tests
        // treat slot 0 as the checked glyph and slot 1 as the unchecked one.
        int index = static_cast<int>(manager.Tables().Masks.size()) - 1;
        manager.Tables().ConstData.CheckGlyph[static_cast<size_t>(slot)] = static_cast<std::int16_t>(index);
        return index;
    }

    std::unique_ptr<TBitmap> Painted(TsCheckBox& box) {
        // The target is pre-filled with an odd colour, so any pixel the box did not paint stays
        // recognisable; the device context goes in through wParam.
        auto target = test::FilledBitmap(box.Width(), box.Height(), 0xFF123456u);
        box.Perform(WM_PAINT, reinterpret_cast<WPARAM>(target->Canvas().Handle()), 0);
        return target;
    }

    // Members are built in this order and destroyed in reverse, so the form goes first and the
    // display last, after everything that draws on it.
    HeadlessDisplay display;
    TApplication app;
    TsSkinManager manager;
    TForm form{&app};
};

enum class Act { Click, DragOff, Space, DoubleClick };

// Click releases one pixel away from where it pressed but still inside the box; DragOff releases
// 40 pixels past the right edge; DoubleClick sends WM_LBUTTONDBLCLK with no WM_LBUTTONDOWN before
// it.
void Perform(TsCheckBox& box, Act act) {
    switch (act) {
        case Act::Click:
            box.Perform(WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5));
            box.Perform(WM_LBUTTONUP, 0, At(6, 5));
            break;
        case Act::DragOff:
            box.Perform(WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5));
            box.Perform(WM_LBUTTONUP, 0, At(box.Width() + 40, 5));
            break;
        case Act::Space:
            box.Perform(WM_KEYDOWN, VK_SPACE, 0);
            box.Perform(WM_KEYUP, VK_SPACE, 0);
            break;
        case Act::DoubleClick:
            box.Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, At(5, 5));
            box.Perform(WM_LBUTTONUP, 0, At(5, 5));
            break;
    }
}

// With AllowGrayed the state cycles unchecked, grayed, checked and back to unchecked, one step per
// click; clicks counts OnClick calls, which a release off the box and a read-only box must not
// raise.
TEST_F(SkinnedCheckBox, MouseAndSpaceToggleOnlyWhenReleasedOnAWritableBox) {
    struct Case {
        const char* name;
        std::vector<Act> acts;
        bool readOnly;
        bool allowGrayed;
        TCheckBoxState expected;
        int clicks;
    };
    const Case cases[] = {
        {"click", {Act::Click}, false, false, cbChecked, 1},
        {"click twice", {Act::Click, Act::Click}, false, false, cbUnchecked, 2},
        {"space", {Act::Space}, false, false, cbChecked, 1},
        {"double click", {Act::DoubleClick}, false, false, cbChecked, 1},
        {"released off the box", {Act::DragOff}, false, false, cbUnchecked, 0},
        {"read-only click", {Act::Click}, true, false, cbUnchecked, 0},
        {"read-only space", {Act::Space}, true, false, cbUnchecked, 0},
        {"grayed after one", {Act::Click}, false, true, cbGrayed, 1},
        {"grayed then checked", {Act::Click, Act::Click}, false, true, cbChecked, 2},
        {"grayed cycle back", {Act::Click, Act::Click, Act::Click}, false, true, cbUnchecked, 3},
    };
    for (bool skinned : {true, false}) {
        // Toggling the manager decides whether a new box is skinned, and the assert below checks
        // that it follows.
        manager.SetActive(skinned);
        SCOPED_TRACE(skinned ? "skinned" : "no skin");
        for (const Case& c : cases) {
            TsCheckBox* box = NewBox();
            ASSERT_EQ(box->SkinData().IsSkinned(), skinned);
            box->SetReadOnly(c.readOnly);
            box->SetAllowGrayed(c.allowGrayed);
            int clicks = 0;
            box->OnClick = [&](TObject*) { ++clicks; };
            for (Act act : c.acts) Perform(*box, act);
            EXPECT_EQ(box->State(), c.expected) << c.name;
            EXPECT_EQ(clicks, c.clicks) << c.name;
            EXPECT_FALSE(box->Pressed()) << c.name;
            if (!skinned) {
                // Without a skin the window's own check must agree; both sides are cast to int, so
                // this holds only while the state enum counts the same way as BM_GETCHECK.
                EXPECT_EQ(static_cast<int>(SendMessage(box->Handle(), BM_GETCHECK, 0, 0)), static_cast<int>(c.expected))
                    << c.name << ": the box shown";
            }
            delete box;
        }
    }
}

// With the real mouse: the box holds the mouse while pressed, and a press dragged off the box
// ends with the mouse given back and the box unchanged, however the pointer left it.
TEST_F(SkinnedCheckBox, APressDraggedOffTheBoxGivesTheMouseBack) {
    TsCheckBox* box = NewBox();
    // The box must be created and shown on the display before the real pointer can reach it.
    display.PumpMessages();
    const POINT inside = box->ClientToScreen({5, 5});
    const POINT outside = box->ClientToScreen({box->Width() + 60, 5});
    display.MoveMouse(inside.x, inside.y);
    display.PumpMessages();
    display.MouseDown();
    display.PumpMessages();
    // Capture is what lets the box still see the release once the pointer has moved off it.
    EXPECT_EQ(GetCapture(), box->Handle()) << "held while pressed";
    display.MoveMouse(outside.x, outside.y);
    display.PumpMessages();
    display.MouseUp();
    display.PumpMessages();
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_FALSE(box->Pressed());
    // A release outside the box must not toggle it, even though the press began inside.
    EXPECT_EQ(box->State(), cbUnchecked);
    delete box;
}

// The box turns its window's redrawing off while the focus leaves it: an OnExit handler that
// throws still leaves the box shown and redrawn.
TEST_F(SkinnedCheckBox, AnExitHandlerThatThrowsLeavesTheBoxShown) {
    TsCheckBox* box = NewBox();
    TsCheckBox* other = NewBox("Other");
    other->SetTop(60);
    // EAbort is thrown from inside the focus change caused by the click on the other box.
    box->OnExit = [](TObject*) { throw EAbort(); };
    display.PumpMessages();
    box->SetFocus();
    display.PumpMessages();
    const POINT onOther = other->ClientToScreen({5, 5});
    display.Click(onOther.x, onOther.y);
    display.PumpMessages();
    // The focus must still have moved despite the throw; the visibility check is only meaningful
    // after that.
    ASSERT_TRUE(other->Focused());
    EXPECT_TRUE(IsWindowVisible(box->Handle()));
    delete other;
    delete box;
}

TEST_F(SkinnedCheckBox, ReadOnlyBoxNeverShowsTheHotLook) {
    TsCheckBox* box = NewBox("");
    // Slot 1 is the unchecked glyph, so the box's default state draws these three frames.
    AddSkinGlyph(1, 3, 1);  // unchecked: frames normal, hot, pressed
    box->SetBounds(10, 10, 20, 20);
    for (bool readOnly : {false, true}) {
        box->SetReadOnly(readOnly);
        // Pretending the mouse is over the box picks the hot frame; the dirty flag makes the next
        // paint rebuild the background instead of reusing a cached picture.
        box->SkinData().MouseInside = true;
        box->SkinData().BackgroundDirty = true;
        RECT glyph = box->CheckRect();
        ASSERT_EQ(RectWidth(glyph), 16);
        auto hot = Painted(*box);
        box->SkinData().MouseInside = false;
        auto normal = Painted(*box);
        // A writable box must paint its hot and normal looks differently, while a read-only one
        // must paint them identically.
        EXPECT_EQ(test::DifferingPixels(*hot, *normal) == 0, readOnly) << readOnly;
    }
}

TEST_F(SkinnedCheckBox, UserGlyphFramesFollowTheLook) {
    struct Case {
        int extraWidth;  // a strip that is not a multiple of its height is one frame
        bool hot;
        bool pressed;
        std::uint32_t expected;
    };
    const std::uint32_t red = 0xFFFF0000u, green = 0xFF00FF00u, blue = 0xFF0000FFu;
    // Frames run normal, hot, pressed as red, green, blue; the last case is a 40-wide strip taken
    // whole, so its left corner shows red even when hot and pressed.
    const Case cases[] = {
        {0, false, false, red},
        {0, true, false, green},
        {0, true, true, blue},
        {-8, true, true, red},
    };
    for (const Case& c : cases) {
        TsCheckBox* box = NewBox("");
        auto strip = FrameStrip(16, {red, green, blue}, c.extraWidth);
        box->SetGlyphUnChecked(strip.get());
        box->SetGlyphChecked(strip.get());  // the checked glyph gives the place
        box->SetBounds(10, 10, 20, 20);
        box->SkinData().MouseInside = c.hot;
        // Only a button-down is sent, with no release, so the box stays pressed while it paints.
        if (c.pressed) box->Perform(WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5));
        RECT glyph = box->CheckRect();
        EXPECT_EQ(RectWidth(glyph), c.extraWidth == 0 ? 16 : 40) << c.extraWidth;
        auto picture = Painted(*box);
        // Sampling two pixels inside the glyph's corner avoids edge blending; for a single 40-wide
        // frame that spot lies in the red part.
        const std::uint32_t shown = PixelAt(*picture, glyph.left + 2, glyph.top + 2);
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(test::ChannelOf(shown, channel), test::ChannelOf(c.expected, channel), 1)
                << c.extraWidth << " " << c.hot << " " << c.pressed;
        delete box;
    }
}

// Taking a user glyph away shows what comes after it (the skin's glyph), not the glyph the last
// paint left in the cache.
TEST_F(SkinnedCheckBox, TakingAUserGlyphAwayShowsTheSkinGlyphAgain) {
    AddSkinGlyph(1, 3, 1);  // unchecked: red, green, blue frames
    const std::uint32_t yellow = 0xFFFFFF00u;
    struct Case {
        const char* name;
        bool checked;
    };
    for (const Case& c : {Case{"unchecked", false}, Case{"checked", true}}) {
        // Copying slot 1 into slot 0 gives the checked and unchecked states the same red, green,
        // blue skin glyph, so either removal should fall back to red.
        manager.Tables().ConstData.CheckGlyph[0] = manager.Tables().ConstData.CheckGlyph[1];
        TsCheckBox* box = NewBox("");
        box->SetAutoSize(false);
        box->SetBounds(10, 10, 20, 20);
        box->SetChecked(c.checked);
        auto strip = FrameStrip(16, {yellow});
        if (c.checked)
            box->SetGlyphChecked(strip.get());
        else
            box->SetGlyphUnChecked(strip.get());
        const RECT glyph = box->CheckRect();
        auto shownAtGlyph = [&] { return PixelAt(*Painted(*box), glyph.left + 2, glyph.top + 2); };
        EXPECT_TRUE(NearColour(shownAtGlyph(), yellow)) << c.name;
        // An empty bitmap takes the user glyph away; the next paint must not reuse the yellow one
        // left in the cache.
        TBitmap empty;
        if (c.checked)
            box->SetGlyphChecked(&empty);
        else
            box->SetGlyphUnChecked(&empty);
        // Red is the skin glyph's normal frame, since the mouse is never inside the box here.
        EXPECT_TRUE(NearColour(shownAtGlyph(), 0xFFFF0000u)) << c.name << ": the skin's glyph";
        delete box;
    }
}

TEST_F(SkinnedCheckBox, GlyphsWithoutFramesOrSizeDrawNothingInsteadOfDividingByZero) {
    struct Case {
        std::int16_t frames;
        std::int16_t bands;
    };
    // The cases are no frames, a negative band count, and both at once.
    for (const Case& c : {Case{0, 1}, Case{3, -1}, Case{0, -1}}) {
        // Clearing first makes the two new masks indexes 0 and 1, so old masks from an earlier
        // case cannot be picked.
        manager.Tables().Masks.clear();
        AddSkinGlyph(0, c.frames, c.bands);
        AddSkinGlyph(1, c.frames, c.bands);
        TsCheckBox* box = NewBox("");
        box->SetAutoSize(false);
        box->SetBounds(10, 10, 20, 20);
        RECT glyph = box->CheckRect();
        EXPECT_TRUE(RectWidth(glyph) == 0 || RectHeight(glyph) == 0) << c.frames << " " << c.bands;
        auto picture = Painted(*box);
        // The alpha byte is masked off; only the CHECKBOX face colour may appear where the glyph
        // would have been.
        EXPECT_EQ(PixelAt(*picture, 10, 10) & 0xFFFFFF, 0x404040u) << "only the face";
        delete box;
    }
}

TEST_F(SkinnedCheckBox, ImageIndexesWithoutAListUseTheSkinGlyphs) {
    AddSkinGlyph(0, 3, 1);
    TsCheckBox* box = NewBox("");
    // With no image list both indexes stay 0, and the size comes from skin slot 0.
    EXPECT_EQ(box->ImgChecked(), 0);
    EXPECT_EQ(box->ImgUnchecked(), 0);
    EXPECT_EQ(RectWidth(box->CheckRect()), 16) << "the skin's checked glyph gives the size";
    delete box;
}

TEST_F(SkinnedCheckBox, AutoSizeFitsGlyphMarginsAndCaption) {
    AddSkinGlyph(0, 3, 1);
    TsCheckBox* box = NewBox("Keep the pages");
    SIZE text = GetFontTextSize(box->Font().Handle(), "Keep the pages");
    // Width is glyph 16, plus twice the margin (2 here), plus the caption width, plus 8; height is
    // the larger of 16 and the text height plus twice the margin, plus 2.
    EXPECT_EQ(box->Width(), 16 + 2 * 2 + text.cx + 8);
    EXPECT_EQ(box->Height(), std::max(16, static_cast<int>(text.cy) + 4) + 2);

    box->SetTextIndent(5);
    box->SetMargin(4);
    // The text indent adds 5 and the margin of 4 now counts twice: 16 + 8 + cx + 5 + 8.
    EXPECT_EQ(box->Width(), 16 + 2 * 4 + text.cx + 5 + 8);

    box->SetCaption("");
    // With no caption the indent and the extra 8 both drop out, giving 24 wide and max(16, 8) + 2
    // = 18 high.
    EXPECT_EQ(box->Width(), 16 + 2 * 4);
    EXPECT_EQ(box->Height(), std::max(16, 0 + 8) + 2);
    delete box;
}

// A skin whose glyph mask names an absurd source rectangle: the glyph is taken no larger than a
// box can be, and auto size stays within a window's extent instead of overflowing.
TEST_F(SkinnedCheckBox, AnAbsurdSkinGlyphKeepsTheBoxWithinAWindowsExtent) {
    struct Case {
        RECT Source;
        int GlyphHeight;
        int BoxHeight;
    };
    const Case cases[] = {
        {RECT{0, -2147483647, 48, 2147483647}, 32767, 32767},  // taller than any window
        {RECT{0, 2147483647, 48, -2147483647 - 1}, 0, -1},     // upside down: no glyph height
    };
    for (const Case& c : cases) {
        // Masks are not cleared between cases, so the returned index points to the newest one, and
        // slot 0 is repointed to it.
        const int index = AddSkinGlyph(0, 1, 0);
        manager.Tables().Masks[static_cast<size_t>(index)].SourceRect = c.Source;
        TsCheckBox* box = NewBox("Keep the pages");
        const RECT glyph = box->CheckRect();
        EXPECT_EQ(RectHeight(glyph), c.GlyphHeight);
        if (c.BoxHeight > 0) {
            EXPECT_EQ(box->Height(), c.BoxHeight);
        }
        EXPECT_LE(box->Height(), 32767);
        // The paint result is thrown away; it only has to get through an absurd glyph without
        // failing.
        Painted(*box);
        delete box;
    }
}

TEST_F(SkinnedCheckBox, CheckedWhileLoadingLeavesTheStateToTheDescription) {
    TsCheckBox* box = NewBox();
    box->BeginLoading();
    // While loading, Checked must not overwrite the state, which stays unchecked until the stored
    // description sets it.
    box->SetChecked(true);
    EXPECT_EQ(box->State(), cbUnchecked);
    box->SetState(cbGrayed);
    box->Loaded();
    // Loaded keeps the grayed state set during loading rather than replaying the earlier Checked.
    EXPECT_EQ(box->State(), cbGrayed);
    box->SetChecked(true);
    EXPECT_EQ(box->State(), cbChecked);
    delete box;
}

TEST_F(SkinnedCheckBox, LeftJustifiedPutsTheGlyphAtTheRightEdge) {
    TsCheckBox* box = NewBox("Right");
    box->SetAutoSize(false);
    box->SetBounds(10, 10, 100, 20);
    // By default the glyph sits at the margin, 2 pixels from the left.
    EXPECT_EQ(box->CheckRect().left, 2);
    box->SetAlignment(taLeftJustify);
    // Left-justified text moves the glyph to the right edge: 100 - 16 - 2 = 82.
    EXPECT_EQ(box->CheckRect().left, 100 - 16 - 2);
    delete box;
}

// A box's caption sits left or right of the mark; a centred alignment is the default side,
// where the window class also draws it.
TEST_F(SkinnedCheckBox, AlignmentIsLeftOrRightAndCentredMeansRight) {
    const struct {
        TAlignment given;
        TAlignment kept;
        int glyphLeft;
    } cases[] = {{taRightJustify, taRightJustify, 2}, {taLeftJustify, taLeftJustify, 100 - 16 - 2},
                 {taCenter, taRightJustify, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.given));
        TsCheckBox* box = NewBox("Side");
        box->SetAutoSize(false);
        box->SetBounds(10, 10, 100, 20);
        // Setting left first means every case changes away from a non-default alignment.
        box->SetAlignment(taLeftJustify);
        box->SetAlignment(c.given);
        EXPECT_EQ(TAlignment(box->Alignment()), c.kept);
        EXPECT_EQ(box->CheckRect().left, c.glyphLeft);
        delete box;
    }
}

// A box too large for its cache fails to paint with an error; the failed paint still ends its
// BeginPaint, so no device context is left behind.
TEST_F(SkinnedCheckBox, APaintThatFailsLeavesNoContextBehind) {
    TsCheckBox* box = NewBox();
    box->SetAutoSize(false);
    // 30000 x 30000 is beyond what the box's paint cache can take, so each paint fails.
    box->SetBounds(0, 0, 30000, 30000);
    display.PumpMessages();
    // The count is taken after the first pump, so only the three forced repaints below are
    // measured.
    const std::size_t contexts = LiveGdiObjectCount(GdiObjectKind::DeviceContext);
    for (int i = 0; i < 3; ++i) {
        // Marking the background dirty on every pass forces a full repaint through the failing
        // path each time.
        box->SkinData().BackgroundDirty = true;
        box->Invalidate();
        display.PumpMessages();
    }
    EXPECT_EQ(LiveGdiObjectCount(GdiObjectKind::DeviceContext), contexts);
    delete box;
}

}  // namespace
}  // namespace parch
