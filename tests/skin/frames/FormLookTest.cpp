// The published look of a skinned form: its colour from the skin, the caption's alignment and
// plate, the strip behind the title buttons, the size grip, the title sections by name, the
// border window's outside hit test and the end-of-animation event.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/Application.h"
#include "framework/Forms.h"
#include "framework/Menus.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/display/PngFile.h"
#include "platform/gdi/Drawing.h"
#include "platform/win/Input.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "platform/win/Messages.h"
#include "platform/win/Painting.h"
#include "platform/gdi/Regions.h"
#include "platform/win/WinApi.h"
#include "platform/win/WinMessages.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sSkinTables.h"
#include "skin/frames/sSkinProvider.h"
#include "tests/skin/engine/PaintFixtures.h"
#include "tests/skin/engine/PicturePath.h"

namespace parch::test {
namespace {

class FormLookTest : public ::testing::Test {
protected:
    void SetUp() override { LoadInternalSkin(manager); }

    TForm* MakeForm(TFormBorderStyle style = bsSizeable) {
        auto* form = new TForm(&app);
        form->SetBorderStyle(style);
        form->SetBounds(100, 100, 320, 200);
        form->SetCaption("Parchwise");
        return form;
    }
    void Show(TForm* form) {
        form->Show();
        display.PumpMessages();
    }
    // A shown form whose main menu holds one item.
    TForm* ShownFormWithMenuItem(const char* caption) {
        TForm* form = MakeForm();
        auto* menu = new TMainMenu(form);
        auto* item = new TMenuItem(menu->Items());
        item->SetCaption(caption);
        menu->Items()->Add(item);
        form->SetMenu(menu);
        Show(form);
        return form;
    }

    // The frame image of the form as painted now.
    std::unique_ptr<TBitmap> Picture(TsSkinProvider& provider) {
        provider.SkinData().BackgroundDirty = true;
        provider.PaintAll();
        auto copy = NewPf32Bitmap(1, 1);
        copy->Assign(provider.SkinData().CacheBitmap.get());
        return copy;
    }
    LRESULT HitAt(TForm* form, POINT frame) {
        RECT window{};
        GetWindowRect(form->Handle(), &window);
        int x = window.left + frame.x, y = window.top + frame.y;
        return SendMessage(form->Handle(), WM_NCHITTEST, 0, (x & 0xFFFF) | ((y & 0xFFFF) << 16));
    }
    std::uint32_t SectionColour(const char* name, bool hot) {
        const TsGeneralData& section = manager.Tables().Sections[static_cast<size_t>(GetSectionIndex(&manager, name))];
        // Section colours are 0x00BBGGRR, pixels 0xAARRGGBB.
        std::uint32_t colour = hot ? section.HotColor : section.Color;
        return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
    }

    std::uint32_t SectionFontColour(const char* name, bool hot) {
        const TsGeneralData& section = manager.Tables().Sections[static_cast<size_t>(GetSectionIndex(&manager, name))];
        std::uint32_t colour = hot ? section.HotFontColor : section.FontColor;
        return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
    }

    HeadlessDisplay display{800, 600, 0};
    TApplication app;
    TsSkinManager manager;
};

// ---- The form's colour

TEST_F(FormLookTest, UseGlobalColorGivesTheFormTheSkinsColour) {
    const TColor global = manager.GetGlobalColor();
    ASSERT_NE(ColorToRGB(global), ColorToRGB(clBtnFace)) << "the skin must differ from the system colour";
    struct Case {
        const char* Name;
        bool Use;
        bool Custom;
        bool Skinned;
        TColor Expected;
    } cases[] = {
        {"on", true, false, true, global},
        {"off", false, false, true, clBtnFace},
        {"custom colour", true, true, true, clBtnFace},
        {"no skin", true, false, false, clBtnFace},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        manager.SetActive(c.Skinned);
        TForm* form = MakeForm();
        form->SetColor(clBtnFace);
        Show(form);
        auto* provider = new TsSkinProvider(form);
        provider->SkinData().SetCustomColor(c.Custom);
        provider->SetUseGlobalColor(!c.Use);
        provider->SetUseGlobalColor(c.Use);
        EXPECT_EQ(ColorToRGB(form->Color()), ColorToRGB(c.Expected));
        delete form;
    }
}

// A form prepared with the skin active takes the colour without being told.
TEST_F(FormLookTest, PreparedFormTakesTheGlobalColour) {
    TForm* form = MakeForm();
    form->SetColor(clBtnFace);
    Show(form);
    auto* provider = new TsSkinProvider(form);
    EXPECT_TRUE(provider->UseGlobalColor());
    EXPECT_EQ(ColorToRGB(form->Color()), ColorToRGB(manager.GetGlobalColor()));
    delete form;
}

// ---- Caption

// The columns of the title where the caption changed the picture: [first, last].
std::pair<int, int> CaptionColumns(TBitmap& with, TBitmap& without, int rows) {
    int first = with.Width(), last = -1;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < with.Width(); ++x)
            if (PixelAt(with, x, y) != PixelAt(without, x, y)) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return {first, last};
}

TEST_F(FormLookTest, CaptionAlignmentPlacesTheCaptionAndMirrorsForRightToLeft) {
    struct Case {
        const char* Name;
        TAlignment Alignment;
        bool RightToLeft;
        int Side;  // -1 against the icon, 0 centred, 1 against the buttons
    } cases[] = {
        {"left", taLeftJustify, false, -1},
        {"centre", taCenter, false, 0},
        {"right", taRightJustify, false, 1},
        {"left, right to left", taLeftJustify, true, 1},
        {"right, right to left", taRightJustify, true, -1},
        {"centre, right to left", taCenter, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TForm* form = MakeForm();
        form->SetBounds(100, 100, 420, 200);
        if (c.RightToLeft) form->SetBiDiMode(bdRightToLeft);
        Show(form);
        auto* provider = new TsSkinProvider(form);
        provider->SetCaptionAlignment(c.Alignment);
        auto with = Picture(*provider);
        form->SetCaption("");
        auto without = Picture(*provider);
        int rows = provider->TopAreaHeight();
        auto [first, last] = CaptionColumns(*with, *without, rows);
        ASSERT_LT(first, last);
        int from = provider->IconRect().right;
        int to = provider->CaptionButton(HTMINBUTTON).Rect.left;
        int room = to - from;
        if (c.Side < 0) {
            EXPECT_LT(first - from, 12);
        }
        if (c.Side > 0) {
            EXPECT_LT(to - last, 20);
        }
        if (c.Side == 0) {
            EXPECT_NEAR((first + last) / 2, (from + to) / 2, 8);
        }
        EXPECT_GT(room, 3 * (last - first)) << "the caption must leave room to be placed";
        delete form;
    }
}

// The caption's rectangle in a text room of 200 columns: a centred caption's rectangle ends
// where its text ends; one too wide for the room keeps the whole room.
TEST_F(FormLookTest, AlignedCaptionRectangle) {
    struct Case {
        const char* Name;
        TAlignment Alignment;
        bool RightToLeft;
        int Caption, Added;
        RECT Expected;
    } cases[] = {
        {"left", taLeftJustify, false, 60, 30, {10, 2, 210, 22}},
        // Caption, added title and 4 pixels end at the right edge.
        {"right", taRightJustify, false, 60, 30, {116, 2, 210, 22}},
        {"right, no added title", taRightJustify, false, 60, 0, {146, 2, 210, 22}},
        {"centre", taCenter, false, 60, 30, {63, 2, 123, 22}},
        {"centre, no added title", taCenter, false, 60, 0, {80, 2, 140, 22}},
        {"centre, too wide", taCenter, false, 300, 0, {10, 2, 210, 22}},
        {"left, right to left", taLeftJustify, true, 60, 30, {116, 2, 210, 22}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TForm* form = MakeForm();
        if (c.RightToLeft) form->SetBiDiMode(bdRightToLeft);
        auto* provider = new TsSkinProvider(form);
        provider->SetCaptionAlignment(c.Alignment);
        RECT text{10, 2, 210, 22};
        provider->AlignCaption(text, c.Caption, c.Added);
        EXPECT_EQ(text.left, c.Expected.left);
        EXPECT_EQ(text.right, c.Expected.right);
        EXPECT_EQ(text.top, c.Expected.top);
        EXPECT_EQ(text.bottom, c.Expected.bottom);
        delete form;
    }
}

// The added title goes on where a centred caption ends, in its own colour.
TEST_F(FormLookTest, CentredCaptionKeepsItsAddedTitle) {
    TForm* form = MakeForm();
    form->SetBounds(100, 100, 420, 200);
    Show(form);
    auto* provider = new TsSkinProvider(form);
    provider->SetCaptionAlignment(taCenter);
    TFont red;
    red.SetColor(clRed);
    provider->AddedTitle().SetFont(red);
    provider->AddedTitle().SetText("extra");
    auto with = Picture(*provider);
    provider->AddedTitle().Font().SetColor(clNone);  // the title's own colour: only the added text differs
    auto plain = Picture(*provider);
    auto [first, last] = CaptionColumns(*with, *plain, provider->TopAreaHeight());
    ASSERT_LT(first, last) << "no added title drawn";
    int reddish = 0;
    for (int y = 0; y < provider->TopAreaHeight(); ++y)
        for (int x = first; x <= last; ++x)
            if (ChannelOf(PixelAt(*with, x, y), 2) > 150 && ChannelOf(PixelAt(*with, x, y), 1) < 90) ++reddish;
    EXPECT_GT(reddish, 0);
    // It lies right of the centre, where the caption ends.
    EXPECT_GT(first, (provider->IconRect().right + provider->CaptionButton(HTMINBUTTON).Rect.left) / 2);
    delete form;
}

// The skin's "CAPTION" section is laid behind the caption text, in its colour for the look.
TEST_F(FormLookTest, CaptionSitsOnTheCaptionPlate) {
    for (bool active : {true, false}) {
        SCOPED_TRACE(active ? "active" : "inactive");
        TForm* form = MakeForm();
        Show(form);
        auto* provider = new TsSkinProvider(form);
        SendMessage(form->Handle(), WM_NCACTIVATE, active ? 1 : 0, 0);
        auto with = Picture(*provider);
        form->SetCaption("");
        auto without = Picture(*provider);
        const std::uint32_t plate = SectionColour("CAPTION", active);
        int onPlate = 0, elsewhere = 0;
        for (int y = 0; y < provider->TopAreaHeight(); ++y)
            for (int x = 0; x < with->Width(); ++x) {
                bool changed = PixelAt(*with, x, y) != PixelAt(*without, x, y);
                bool plateColour = (PixelAt(*with, x, y) & 0xFFFFFF) == plate;
                if (changed && plateColour) ++onPlate;
                if (!changed && plateColour && (PixelAt(*without, x, y) & 0xFFFFFF) != plate) ++elsewhere;
            }
        EXPECT_GT(onPlate, 40) << "plate pixels around the text";
        EXPECT_EQ(elsewhere, 0);
        delete form;
    }
}

// The caption's room in the title: it ends 12 pixels before the room the title buttons take
// from the frame image's right edge, and spans the title's rows from 2 below its top edge (3 for
// a maximized form) down to the title's bottom. A caption too long for it is cut, and the caption
// plate, 4 pixels wider on each side than the text, ends 4 pixels past the room; the plate lies
// centred on the room's rows.
TEST_F(FormLookTest, CaptionRoomInTheTitle) {
    struct Case {
        const char* Name;
        TFormBorderStyle Style;
        bool Maximized;
        bool UserButton;
    } cases[] = {
        {"sizeable", bsSizeable, false, false},
        {"single", bsSingle, false, false},
        {"sizeable, maximized", bsSizeable, true, false},
        {"sizeable, with a title button", bsSizeable, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TForm* form = MakeForm(c.Style);
        form->SetBounds(100, 100, 420, 200);
        form->SetCaption(std::string(120, 'W'));
        Show(form);
        auto* provider = new TsSkinProvider(form);
        if (c.UserButton) provider->TitleButtons().Add();
        if (c.Maximized) {
            form->SetWindowState(wsMaximized);
            display.PumpMessages();
        }
        auto with = Picture(*provider);
        form->SetCaption("");
        auto without = Picture(*provider);
        const int rows = provider->TopAreaHeight();
        auto [first, last] = CaptionColumns(*with, *without, rows);
        ASSERT_LT(first, last);
        int top = rows, bottom = -1;
        for (int y = 0; y < rows; ++y)
            for (int x = first; x <= last; ++x)
                if (PixelAt(*with, x, y) != PixelAt(*without, x, y)) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        // The buttons' room: from the leftmost button to the frame at the right edge.
        int buttonsLeft = with->Width();
        for (int hit : {HTCLOSE, HTMAXBUTTON, HTMINBUTTON}) {
            const RECT r = provider->CaptionButton(hit).Rect;
            if (r.right > r.left) buttonsLeft = std::min<int>(buttonsLeft, r.left);
        }
        for (int i = 0; i < provider->TitleButtons().Count(); ++i) {
            const RECT r = provider->TitleButtons().Items(i).Button.Rect;
            if (r.right > r.left) buttonsLeft = std::min<int>(buttonsLeft, r.left);
        }
        const int frame = GetFrameWidth(form->Handle());
        const int buttonsRoom = with->Width() - frame - buttonsLeft;
        const int roomRight = with->Width() - buttonsRoom - 12;
        EXPECT_EQ(last, roomRight + 4 - 1);
        const int roomTop = c.Maximized ? 3 : 2, roomBottom = frame + provider->CaptionHeight(true);
        EXPECT_NEAR((top + bottom + 1) / 2.0, (roomTop + roomBottom) / 2.0, 1.0);
        delete form;
    }
}

// A caption section with a glow for the look draws it round the caption in its colour, under
// the text; a look without one draws none.
TEST_F(FormLookTest, CaptionGlowsInTheLookThatHasAGlow) {
    TForm* form = MakeForm();
    form->SetBounds(100, 100, 420, 200);
    Show(form);
    auto* provider = new TsSkinProvider(form);
    TsGeneralData& caption = manager.Tables().Sections[static_cast<size_t>(GetSectionIndex(&manager, "CAPTION"))];
    ASSERT_GT(caption.StateCount, 1);
    const TsProps saved = caption.StateProps;
    for (bool active : {true, false}) {
        SCOPED_TRACE(active ? "active" : "inactive");
        SendMessage(form->Handle(), WM_NCACTIVATE, active ? 1 : 0, 0);
        caption.StateProps = saved;
        caption.StateProps[0].GlowSize = caption.StateProps[1].GlowSize = 0;
        auto plain = Picture(*provider);
        // Only the active look glows, in red.
        caption.StateProps[1].GlowSize = 4;
        caption.StateProps[1].GlowColor = clRed;
        auto glowing = Picture(*provider);
        const int rows = provider->TopAreaHeight();
        int redder = 0;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < plain->Width(); ++x) {
                const std::uint32_t before = PixelAt(*plain, x, y), after = PixelAt(*glowing, x, y);
                if (ChannelOf(after, 2) > ChannelOf(before, 2) && ChannelOf(after, 0) < ChannelOf(before, 0)) ++redder;
            }
        if (active) {
            SavePng(glowing->Handle(), PicturePath("caption_glow.png"));
            EXPECT_GT(redder, 100) << "the glow spreads round the whole caption";
            // It lies under the text: the pixels the text covers whole keep the font's colour.
            const std::uint32_t ink = 0xFF000000u | SectionFontColour("CAPTION", true);
            int inked = 0;
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < plain->Width(); ++x)
                    if (PixelAt(*plain, x, y) == ink) {
                        ++inked;
                        EXPECT_EQ(PixelAt(*glowing, x, y), ink) << x << "," << y;
                    }
            EXPECT_GT(inked, 5);
        } else {
            EXPECT_EQ(redder, 0);
        }
    }
    caption.StateProps = saved;
    delete form;
}

// ---- The strip behind the title buttons

TEST_F(FormLookTest, TitleBarStripLiesBehindTheButtonsOnly) {
    TForm* form = MakeForm();
    Show(form);
    auto* provider = new TsSkinProvider(form);
    auto without = Picture(*provider);
    // The skin keeps the strip with the title; a form section that has one shows it.
    int strip = FindOwnMaskIndex(manager.Tables(), "FORMTITLE", "TITLEBAR");
    ASSERT_GE(strip, 0);
    TsMaskData& mask = const_cast<TsMaskData&>(manager.Tables().Masks[static_cast<size_t>(strip)]);
    mask.SectionName = "FORM";
    // The skin's strip is the title's own gradient: a colour of its own makes it visible.
    TBitmap& master = *manager.Tables().MasterBitmap;
    for (int y = mask.SourceRect.top; y < mask.SourceRect.bottom; ++y)
        for (int x = mask.SourceRect.left; x < mask.SourceRect.right; ++x) PixelAt(master, x, y) = 0xFF8040C0u;
    auto with = Picture(*provider);
    int stripLeft = with->Width();
    int changedBelow = 0;
    for (int y = 0; y < with->Height(); ++y)
        for (int x = 0; x < with->Width(); ++x)
            if (PixelAt(*with, x, y) != PixelAt(*without, x, y)) {
                stripLeft = std::min(stripLeft, x);
                if (y >= provider->TopAreaHeight()) ++changedBelow;
            }
    EXPECT_EQ(changedBelow, 0);
    const RECT leftmost = provider->CaptionButton(HTMINBUTTON).Rect;
    EXPECT_LE(stripLeft, leftmost.left) << "the strip reaches behind every button";
    EXPECT_GT(stripLeft, with->Width() / 3) << "and not under the caption";
    EXPECT_EQ(PixelAt(*with, stripLeft + 2, 2), 0xFF8040C0u);
    delete form;
}

// ---- Title and menu-line sections

// The menu line draws its items without accelerator marks: "&File" looks as "File" does.
TEST_F(FormLookTest, TheMenuLineShowsNoAcceleratorMarks) {
    auto frameWith = [&](const char* caption) {
        TForm* form = ShownFormWithMenuItem(caption);
        auto* provider = new TsSkinProvider(form);
        auto image = Picture(*provider);
        delete form;
        return image;
    };
    auto marked = frameWith("&File");
    auto plain = frameWith("File");
    ASSERT_EQ(marked->Width(), plain->Width());
    ASSERT_EQ(marked->Height(), plain->Height());
    int differing = 0;
    for (int y = 0; y < plain->Height(); ++y)
        for (int x = 0; x < plain->Width(); ++x) differing += PixelAt(*marked, x, y) != PixelAt(*plain, x, y);
    EXPECT_EQ(differing, 0);
}

// Without a border window the menu line's captions are drawn in the line section's colours,
// its contour copies included: a skin that outlines the line's text outlines its items.
TEST_F(FormLookTest, TheMenuLineDrawsItsSectionsTextContours) {
    TsGenState& look = const_cast<TsGenState&>(
        manager.Tables().Sections[static_cast<size_t>(GetSectionIndex(&manager, "MENULINE"))].StateProps[0]);
    const TsGenState saved = look;
    auto reddish = [&](std::uint32_t leftContour) {
        look = saved;
        look.TCLeft = leftContour;
        look.TCTop = look.TCRight = look.TCBottom = 0xFFFFFFFFu;
        TForm* form = ShownFormWithMenuItem("File");
        auto* provider = new TsSkinProvider(form);
        EXPECT_EQ(provider->BorderForm(), nullptr);
        auto image = Picture(*provider);
        delete form;
        if (leftContour != 0xFFFFFFFFu) SavePng(image->Handle(), PicturePath("menu_line_contour.png"));
        int count = 0;
        for (int y = 0; y < image->Height(); ++y)
            for (int x = 0; x < image->Width(); ++x) {
                const std::uint32_t p = PixelAt(*image, x, y);
                const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
                if (r > 160 && g < 90 && b < 90) {
                    ++count;
                    EXPECT_EQ(p >> 24, 0xFFu) << "the frame's picture stays opaque under the text";
                }
            }
        return count;
    };
    EXPECT_EQ(reddish(0xFFFFFFFFu), 0) << "the skin itself shows no red";
    EXPECT_GT(reddish(0x000000FFu), 4) << "a red left contour shows beside the caption";
    look = saved;
}

TEST_F(FormLookTest, TitleSkinAndMenuLineSkinNameTheSections) {
    TForm* form = MakeForm();
    auto* menu = new TMainMenu(form);
    auto* item = new TMenuItem(menu->Items());
    item->SetCaption("File");
    menu->Items()->Add(item);
    form->SetMenu(menu);
    form->SetCaption("");
    Show(form);
    auto* provider = new TsSkinProvider(form);
    EXPECT_EQ(provider->TitleSectionName(), "FORMTITLE");
    EXPECT_EQ(provider->MenuLineSection(), "MENULINE");
    provider->SetTitleSkin("EXTRALINE");
    provider->SetMenuLineSkin("CAPTION");
    auto image = Picture(*provider);
    // Rows in the middle of the title and of the menu line, away from icon and buttons.
    int titleRow = GetFrameWidth(form->Handle()) + 12;
    int menuRow = provider->TopAreaHeight() - 3;
    EXPECT_EQ(PixelAt(*image, image->Width() / 2, titleRow) & 0xFFFFFF, SectionColour("EXTRALINE", false));
    EXPECT_EQ(PixelAt(*image, image->Width() - 40, menuRow) & 0xFFFFFF, SectionColour("CAPTION", false));
    provider->SetTitleSkin("");
    auto plain = Picture(*provider);
    EXPECT_NE(PixelAt(*plain, plain->Width() / 2, titleRow) & 0xFFFFFF, SectionColour("EXTRALINE", false));
    delete form;
}

// ---- Size grip

TEST_F(FormLookTest, GripShowsAndAnswersTheCornerOnSizeableForms) {
    struct Case {
        const char* Name;
        TFormBorderStyle Style;
        TsGripMode Mode;
        bool Maximized;
        bool Shows;
    } cases[] = {
        {"sizeable", bsSizeable, gmRightBottom, false, true},
        {"no grip asked", bsSizeable, gmNone, false, false},
        {"maximized", bsSizeable, gmRightBottom, true, false},
        {"fixed frame", bsSingle, gmRightBottom, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TForm* form = MakeForm(c.Style);
        Show(form);
        auto* provider = new TsSkinProvider(form);
        provider->SetGripMode(c.Mode);
        if (c.Maximized) form->SetWindowState(wsMaximized);
        display.PumpMessages();
        EXPECT_EQ(provider->ShowsGrip(), c.Shows);
        ASSERT_GE(provider->GripImageIndex(), 0);
        POINT grip = provider->GripPosition();
        POINT inside{grip.x + 4, grip.y + 4};
        EXPECT_EQ(HitAt(form, inside), c.Shows ? HTBOTTOMRIGHT : HTCLIENT);
        EXPECT_EQ(HitAt(form, POINT{grip.x - 3, grip.y - 3}), HTCLIENT);
        // On screen the corner shows the grip over the client's colour.
        RedrawWindow(form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        display.PumpMessages();
        RECT window{};
        GetWindowRect(form->Handle(), &window);
        const TsMaskData& mask = manager.Tables().Masks[static_cast<size_t>(provider->GripImageIndex())];
        int marks = 0;
        HDC screen = GetDC(nullptr);
        COLORREF face = GetPixel(screen, window.left + grip.x - 2, window.top + grip.y - 2);
        for (int y = 0; y < MaskStateHeight(mask); ++y)
            for (int x = 0; x < MaskFrameWidth(mask); ++x)
                if (GetPixel(screen, window.left + grip.x + x, window.top + grip.y + y) != face) ++marks;
        ReleaseDC(nullptr, screen);
        EXPECT_EQ(marks > 0, c.Shows);
        // A larger form leaves no grip behind at the old corner.
        if (c.Shows) {
            form->SetBounds(form->Left(), form->Top(), form->Width() + 40, form->Height() + 30);
            display.PumpMessages();
            screen = GetDC(nullptr);
            int left = 0;
            for (int y = 0; y < MaskStateHeight(mask); ++y)
                for (int x = 0; x < MaskFrameWidth(mask); ++x)
                    if (GetPixel(screen, window.left + grip.x + x, window.top + grip.y + y) != face) ++left;
            ReleaseDC(nullptr, screen);
            EXPECT_EQ(left, 0);
        }
        delete form;
    }
}

// What the form itself marks for painting on a new size: the grip's old place on a larger form,
// its new place on a smaller one, and the section's right corner images at the old corner when
// the client shrinks. (The window is made valid just before the form hears of the size and its
// marks are read right after, apart from the whole repaint the framework asks for later.)
TEST_F(FormLookTest, NewSizeRepaintsTheGripAndTheRightCornerImages) {
    struct Case {
        const char* Name;
        int Grow;
    } cases[] = {{"larger", 40}, {"smaller", -40}, {"slightly smaller", -4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto* form = new TForm(&app);
        form->SetBounds(100, 100, 320, 200);
        auto* provider = new TsSkinProvider(form);
        provider->SetGripMode(gmRightBottom);
        Show(form);
        // The grip's picture stands in for a corner image of the form's section.
        const int image = manager.ConstData().GripImage;
        ASSERT_GE(image, 0);
        auto& section = manager.Tables().Sections[static_cast<size_t>(provider->SkinData().SectionIndex)];
        section.ImgTopRightIdx = image;
        const TsMaskData& mask = manager.Tables().Masks[static_cast<size_t>(image)];
        const int w = MaskFrameWidth(mask), h = MaskStateHeight(mask);
        HRGN update = CreateRectRgn(0, 0, 0, 0);
        auto link = form->WindowProcChain().Join([&](TMessage& m, const TWndMethod& inherited) {
            if (m.Msg != WM_SIZE) return inherited(m);
            ValidateRect(form->Handle(), nullptr);
            inherited(m);
            GetUpdateRgn(form->Handle(), update, 0);
        });
        RECT before{};
        GetClientRect(form->Handle(), &before);
        form->SetBounds(form->Left(), form->Top(), form->Width() + c.Grow, form->Height() + c.Grow);
        RECT after{};
        GetClientRect(form->Handle(), &after);
        auto marked = [&](int x, int y) { return PtInRegion(update, x, y) != 0; };
        EXPECT_FALSE(marked(after.right / 2, after.bottom / 2)) << "only the corners";
        // The old corner (grip on a larger form, corner image on a smaller one, where it still
        // lies in the client).
        const POINT oldCorner{before.right - w + 1, before.bottom - h + 1};
        if (oldCorner.x < after.right && oldCorner.y < after.bottom) {
            EXPECT_TRUE(marked(oldCorner.x, oldCorner.y)) << "old corner";
        }
        if (c.Grow < 0) {
            EXPECT_TRUE(marked(after.right - 1, after.bottom - 1)) << "the grip's new place";
        }
        DeleteObject(update);
        section.ImgTopRightIdx = -1;
        link.Leave();
        delete form;
    }
}

// ---- Border window

TEST_F(FormLookTest, ExtHitTestAnswersBeforeTheBorderWindow) {
    manager.SetExtendedBorders(true);
    TForm* form = MakeForm();
    Show(form);
    auto* provider = new TsSkinProvider(form);
    display.PumpMessages();
    ASSERT_NE(provider->BorderForm(), nullptr);
    RECT window{};
    GetWindowRect(form->Handle(), &window);
    POINT caption{window.left + 120, window.top - 4};
    int plain = provider->BorderForm()->HitTest(caption);
    EXPECT_EQ(plain, HTCAPTION);
    POINT asked{-1, -1};
    LRESULT answer = HTHELP;
    provider->OnExtHitTest = [&](TMessage& message) {
        asked = POINT{static_cast<short>(LOWORD(message.LParam)), static_cast<short>(HIWORD(message.LParam))};
        message.Result = answer;
    };
    EXPECT_EQ(provider->BorderForm()->HitTest(caption), HTHELP);
    EXPECT_EQ(asked.x, caption.x);
    EXPECT_EQ(asked.y, caption.y);
    answer = 0;  // no answer: the border window's own
    EXPECT_EQ(provider->BorderForm()->HitTest(caption), HTCAPTION);
    delete form;
}

// ---- Hints of the user's title buttons

TEST_F(FormLookTest, UserTitleButtonShowsItsHintWhileHot) {
    TForm* form = MakeForm();
    Show(form);
    auto* provider = new TsSkinProvider(form);
    TsTitleButton& hinted = provider->TitleButtons().Add();
    hinted.Hint = "Open the page list";
    TsTitleButton& silent = provider->TitleButtons().Add();
    provider->LayOutTitleButtons();
    RECT window{};
    GetWindowRect(form->Handle(), &window);
    auto moveTo = [&](const TsTitleButton& button) {
        RECT r = button.Button.Rect;
        POINT p{window.left + (r.left + r.right) / 2, window.top + (r.top + r.bottom) / 2};
        SetCursorPos(p.x, p.y);
        SendMessage(form->Handle(), WM_NCMOUSEMOVE, HTCAPTION, (p.x & 0xFFFF) | ((p.y & 0xFFFF) << 16));
        display.PumpMessages();
    };
    moveTo(hinted);
    ASSERT_NE(provider->TitleButtonHint(), nullptr);
    EXPECT_TRUE(IsWindowVisible(provider->TitleButtonHint()->Handle()));
    RECT hint{};
    GetWindowRect(provider->TitleButtonHint()->Handle(), &hint);
    POINT cursor{};
    GetCursorPos(&cursor);
    EXPECT_EQ(hint.left, cursor.x + 8);
    EXPECT_EQ(hint.top, cursor.y + 16);
    moveTo(silent);
    EXPECT_EQ(provider->TitleButtonHint(), nullptr);
    moveTo(hinted);
    ASSERT_NE(provider->TitleButtonHint(), nullptr);
    SendMessage(form->Handle(), WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(provider->TitleButtonHint(), nullptr);
    delete form;
}

// A short hint fades in over 200 ms, as the system's tooltips do; a long one shows at once.
TEST_F(FormLookTest, ShortTitleButtonHintsFadeInAndLongOnesShowAtOnce) {
    TForm* form = MakeForm();
    Show(form);
    auto* provider = new TsSkinProvider(form);
    TsTitleButton& button = provider->TitleButtons().Add();
    provider->LayOutTitleButtons();
    struct Case {
        std::string hint;
        bool fades;
    };
    const Case cases[] = {{"Open the page list", true}, {std::string(99, 'x'), true}, {std::string(100, 'x'), false}};
    for (const Case& c : cases) {
        button.Hint = c.hint;
        const std::uint64_t before = GetTickCount64();
        provider->ShowTitleButtonHint(button);
        const std::uint64_t took = GetTickCount64() - before;
        ASSERT_NE(provider->TitleButtonHint(), nullptr);
        HWND hint = provider->TitleButtonHint()->Handle();
        EXPECT_TRUE(IsWindowVisible(hint)) << c.hint.size();
        EXPECT_EQ(took >= 200, c.fades) << c.hint.size() << " characters took " << took << " ms";
        EXPECT_NE(GetWindowLongPtr(hint, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
        provider->HideTitleButtonHint();
    }
    delete form;
}

// ---- The form's own painting

// OnPaint draws on the window over the skinned client, and into the frame image at the client's
// place when the image holds the client's face.
TEST_F(FormLookTest, OnPaintDrawsOnTheWindowAndIntoTheFrameImage) {
    TForm* form = MakeForm();
    int calls = 0;
    form->OnPaint = [&](TObject*) {
        ++calls;
        form->Canvas().Brush().SetColor(static_cast<TColor>(0x2020E0));
        form->Canvas().FillRect(RECT{10, 10, 30, 30});
    };
    Show(form);
    auto* provider = new TsSkinProvider(form);
    RedrawWindow(form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    display.PumpMessages();
    EXPECT_GT(calls, 0);
    POINT client{20, 20};
    ClientToScreen(form->Handle(), &client);
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetPixel(screen, client.x, client.y), static_cast<COLORREF>(0x2020E0));
    ReleaseDC(nullptr, screen);

    // A face the image must hold (not one plain colour) takes the handler's drawing too.
    provider->SkinData().StateFlags &= ~sfPlainBackground;
    auto image = Picture(*provider);
    EXPECT_EQ(PixelAt(*image, provider->ClientOffsetX() + 20, provider->ClientOffsetY() + 20) & 0xFFFFFF, 0xE02020u);
    EXPECT_NE(PixelAt(*image, provider->ClientOffsetX() + 40, provider->ClientOffsetY() + 40) & 0xFFFFFF, 0xE02020u);
    delete form;
}

}  // namespace
}  // namespace parch::test
