// The page control without skin: close buttons, menu tabs and button tabs are drawn where they
// answer the mouse, in their states; hot tracking and page changes repaint the tabs.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/display/PngFile.h"
#include "platform/gdi/SystemColors.h"
#include "skin/controls/sPageControl.h"
#include "tests/skin/controls/PageControlFixtures.h"
#include "tests/skin/controls/SkinnedControlFixtures.h"
#include "tests/skin/engine/PaintFixtures.h"

namespace parch {
namespace {

using test::PixelAt;

// The pixel value a colour has in a picture of the screen.
std::uint32_t ScreenPixelOf(COLORREF c) {
    return (std::uint32_t{GetRValue(c)} << 16) | (std::uint32_t{GetGValue(c)} << 8) | GetBValue(c);
}

int CountOfColour(TBitmap& picture, RECT r, std::uint32_t rgb) {
    int count = 0;
    for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, picture.Height()); ++y)
        for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, picture.Width()); ++x)
            count += (PixelAt(picture, x, y) & 0xFFFFFF) == rgb;
    return count;
}

// The middle of the pixels of a colour inside a rectangle; (-1, -1) when there are none.
POINT MiddleOfColour(TBitmap& picture, RECT r, std::uint32_t rgb) {
    long sumX = 0, sumY = 0, count = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if ((PixelAt(picture, x, y) & 0xFFFFFF) == rgb) {
                sumX += x;
                sumY += y;
                ++count;
            }
    if (count == 0) return POINT{-1, -1};
    return POINT{static_cast<int>(sumX / count), static_cast<int>(sumY / count)};
}

constexpr std::uint32_t kCloseNormal = 0xAB5858;
constexpr std::uint32_t kCloseHot = 0xFF0000;
constexpr std::uint32_t kClosePressed = 0x800000;

class PlainPageControl : public test::PageControlFixture {
protected:
    void SetUp() override { ShowForm(); }

    std::unique_ptr<TBitmap> Shown(TsPageControl& control) { return test::ScreenImage(*form, control); }
};

TEST_F(PlainPageControl, CloseButtonsAndButtonTabsShowTheirStatesWhereTheyAnswerTheMouse) {
    test::TabMenuPageControl* control = NewControl({ttMenu, ttTab, ttTab, ttButton});
    ASSERT_FALSE(control->SkinData().IsSkinned());
    control->SetShowCloseBtns(true);
    control->SetActivePage(control->Pages(1));
    display.PumpMessages();
    const POINT away = At(control, 200, 150);

    // Where the close buttons are, found by their look with the mouse away.
    display.MoveMouse(away.x, away.y);
    display.PumpMessages();
    auto resting = Shown(*control);
    std::vector<POINT> closes(4, POINT{-1, -1});
    for (int page : {1, 2}) {
        const RECT tab = control->TabRectEx(page, page == 1);
        EXPECT_GT(CountOfColour(*resting, tab, kCloseNormal), 80) << "page " << page << " shows its close button";
        closes[static_cast<size_t>(page)] = MiddleOfColour(*resting, tab, kCloseNormal);
    }
    for (int page : {0, 3})
        EXPECT_EQ(CountOfColour(*resting, control->TabRectEx(page, false), kCloseNormal), 0)
            << "a button tab has no close button, page " << page;
    ASSERT_GE(closes[2].x, 0);

    const RECT closeTab = control->TabRectEx(2, false);
    const POINT closeAt = At(control, closes[2].x, closes[2].y);
    display.MoveMouse(closeAt.x, closeAt.y);
    display.PumpMessages();
    EXPECT_EQ(control->HotCloseButton(), 2) << "the button is where it is drawn";
    EXPECT_GT(CountOfColour(*Shown(*control), closeTab, kCloseHot), 80) << "hot";
    Press(closeAt);
    EXPECT_EQ(control->PressedCloseButton(), 2);
    EXPECT_GT(CountOfColour(*Shown(*control), closeTab, kClosePressed), 80) << "pressed";
    Release(away);
    EXPECT_EQ(control->PageCount(), 4) << "released off the button: nothing closes";

    // The menu tab under the mouse lights up in the menu's highlight.
    const RECT menuTab = control->TabRectEx(0, false);
    const POINT overMenu = TabCentre(*control, 0);
    display.MoveMouse(overMenu.x, overMenu.y);
    display.PumpMessages();
    const int menuArea = (menuTab.right - menuTab.left - 6) * (menuTab.bottom - menuTab.top - 2);
    EXPECT_GT(CountOfColour(*Shown(*control), menuTab, ScreenPixelOf(GetSysColor(COLOR_MENUHILIGHT))), menuArea / 2);

    // The button tab held down looks sunken: shadow above, white below.
    RECT button = control->TabRectEx(3, false);
    button = RECT{button.left + 3, button.top + 1, button.right - 3, button.bottom - 1};
    Press(TabCentre(*control, 3));
    auto pressed = Shown(*control);
    const int width = button.right - button.left;
    EXPECT_GE(CountOfColour(*pressed, RECT{button.left, button.top, button.right, button.top + 1},
                            ScreenPixelOf(GetSysColor(COLOR_BTNSHADOW))),
              width - 1);
    EXPECT_GE(CountOfColour(*pressed, RECT{button.left, button.bottom - 1, button.right, button.bottom}, 0xFFFFFF),
              width - 1);
    Release(TabCentre(*control, 3));

    // A click on the drawn button closes its tab.
    ClickAt(closeAt);
    EXPECT_EQ(control->PageCount(), 3);
    delete control;
}

// The place of a picture at R, as a bitmap of its own.
std::unique_ptr<TBitmap> PlainCellOf(TBitmap& picture, RECT r) {
    auto cell = NewPf32Bitmap(r.right - r.left, r.bottom - r.top);
    for (int y = 0; y < cell->Height(); ++y)
        for (int x = 0; x < cell->Width(); ++x) PixelAt(*cell, x, y) = PixelAt(picture, r.left + x, r.top + y);
    return cell;
}

bool InsideAny(const std::vector<RECT>& boxes, int x, int y) {
    for (const RECT& r : boxes)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
    return false;
}

// Outside the left-out boxes the cell equals its reference pixel for pixel; inside the ink box
// (when there is one) something is drawn over the reference's face.
void ExpectPlainFace(TBitmap& cell, const std::string& file, const std::vector<RECT>& leftOut, RECT inkBox) {
    auto reference = test::ReadPngFile(PARCH_SOURCE_DIR "/tests/skin/controls/refs/" + file);
    ASSERT_TRUE(reference) << "run tools/make_skinned_control_refs.py tests/skin/controls/refs";
    ASSERT_EQ(reference->Width(), cell.Width()) << file;
    ASSERT_EQ(reference->Height(), cell.Height()) << file;
    int differing = 0, ink = 0;
    for (int y = 0; y < cell.Height(); ++y)
        for (int x = 0; x < cell.Width(); ++x) {
            const bool same = (PixelAt(cell, x, y) & 0xFFFFFF) == (PixelAt(*reference, x, y) & 0xFFFFFF);
            if (InsideAny({inkBox}, x, y)) ink += !same;
            if (!InsideAny(leftOut, x, y)) differing += !same;
        }
    EXPECT_EQ(differing, 0) << file;
    if (inkBox.right > inkBox.left) {
        EXPECT_GT(ink, 8) << file << ": what is drawn over the face";
    }
}

// The band of a close button's cross, whose 2-pixel pen the reference draws only for the eye.
std::vector<RECT> CrossBand(int size) {
    std::vector<RECT> band;
    for (int i = 2; i < size - 2; ++i) {
        band.push_back(RECT{i - 2, i - 1, i + 2, i + 1});
        band.push_back(RECT{size - 1 - i - 2, i - 1, size - 1 - i + 2, i + 1});
    }
    return band;
}

void SavePlainSheet(const std::vector<std::unique_ptr<TBitmap>>& pictures, const std::string& name) {
    int width = 0, height = 4;
    for (const auto& picture : pictures) {
        width = std::max(width, picture->Width() + 8);
        height += picture->Height() + 4;
    }
    auto sheet = test::FilledBitmap(width, height, 0xFFFFFFFFu);
    int top = 4;
    for (const auto& picture : pictures) {
        for (int y = 0; y < picture->Height(); ++y)
            for (int x = 0; x < picture->Width(); ++x)
                PixelAt(*sheet, 4 + x, top + y) = PixelAt(*picture, x, y) | 0xFF000000u;
        top += picture->Height() + 4;
    }
    std::filesystem::create_directories("build/test-output/skinned_controls/");
    ASSERT_TRUE(SavePng(sheet->Handle(), "build/test-output/skinned_controls/" + name));
}

// A page disabled or enabled again shows on its tab at once, without skin as with it.
TEST_F(PlainPageControl, APagesEnabledShowsOnItsTabAtOnce) {
    TsPageControl* control = NewControl({ttTab, ttTab, ttTab});
    control->SetActivePage(control->Pages(0));
    display.PumpMessages();
    const RECT tab = control->TabRectEx(2, false);
    auto tabPixels = [&] {
        auto picture = Shown(*control);
        std::vector<std::uint32_t> pixels;
        for (int y = tab.top; y < tab.bottom; ++y)
            for (int x = tab.left; x < tab.right; ++x) pixels.push_back(PixelAt(*picture, x, y) & 0xFFFFFF);
        return pixels;
    };
    auto repainted = [&] {
        RedrawWindow(control->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
        display.PumpMessages();
        return tabPixels();
    };
    const auto enabled = tabPixels();
    for (bool value : {false, true}) {
        control->Pages(2)->SetEnabled(value);
        display.PumpMessages();
        const auto shown = tabPixels();
        EXPECT_EQ(shown, repainted()) << (value ? "enabled again" : "disabled") << ": the old tab stayed";
        EXPECT_EQ(shown == enabled, value);
    }
}

// A sheet of page controls without skin for people to look at: tabs on top with a menu tab,
// close buttons, a disabled page and a button tab; tabs at the bottom; button-style tabs. The
// close button in each state, the button tab hot and pressed and the hot menu tab are compared
// with their faces drawn by Pillow.
TEST_F(PlainPageControl, ContactSheetOfTabsWithoutSkin) {
    // The tab size the references were drawn for (TAB_SIZE there).
    constexpr int kTabWidth = 90, kTabHeight = 24;
    form->SetBounds(form->Left(), form->Top(), 600, 440);
    auto* top = Child<test::FixedTabsPageControl>(form, 10, 10, 540, 120);
    const char* captions[] = {"Menu", "Active", "Hot", "Disabled", "Run"};
    const TacTabType kinds[] = {ttMenu, ttTab, ttTab, ttTab, ttButton};
    for (int i = 0; i < 5; ++i) {
        auto* page = new TsTabSheet(form);
        page->SetText(captions[i]);
        page->SetPageControl(top);
        page->SetTabType(kinds[i]);
    }
    top->Font().SetName("DejaVu Sans");
    top->Font().SetSize(9);
    top->Pages(3)->SetEnabled(false);
    top->HandleNeeded();
    top->SetTabWidth(kTabWidth);
    top->SetTabHeight(kTabHeight);
    top->SetShowCloseBtns(true);
    top->SetActivePage(top->Pages(1));

    auto* bottom = Child<TsPageControl>(form, 10, 140, 260, 120);
    bottom->SetTabPosition(tpBottom);
    auto* buttons = Child<TsPageControl>(form, 290, 140, 260, 120);
    buttons->SetStyle(tsButtons);
    auto* flat = Child<TsPageControl>(form, 10, 270, 260, 120);
    flat->SetStyle(tsFlatButtons);
    // More tabs than fit: the tab window's arrows show beside them.
    auto* narrow = Child<TsPageControl>(form, 290, 270, 200, 120);
    for (TsPageControl* control : {bottom, buttons, flat, narrow}) {
        control->Font().SetName("DejaVu Sans");
        control->Font().SetSize(9);
        const std::vector<const char*> captions =
            control == narrow ? std::vector<const char*>{"One", "Two", "Three", "Four", "Five", "Six"}
                              : std::vector<const char*>{"First", "Second", "Third"};
        for (const char* caption : captions) {
            auto* page = new TsTabSheet(form);
            page->SetText(caption);
            page->SetPageControl(control);
        }
        control->HandleNeeded();
        control->SetShowCloseBtns(true);
        control->SetActivePage(control->Pages(1));
    }
    display.PumpMessages();
    for (int i = 0; i < 5; ++i) ASSERT_EQ(top->TabRectEx(i, false).right - top->TabRectEx(i, false).left, kTabWidth);

    // Where a tab's close button is: its layout in the tab's own bitmap, moved to the tab.
    auto measure = NewPf32Bitmap(1, 1);
    measure->Canvas().Font().Assign(top->Font());
    auto closeOf = [&](int page, int state) {
        const RECT tab = top->TabRectEx(page, state == 2);
        TsTabLayout layout = top->LayoutTab(measure->Canvas(), *top->Page(page), false, state,
                                            RECT{0, 0, tab.right - tab.left, tab.bottom - tab.top});
        OffsetRect(&layout.Close, tab.left, tab.top);
        return layout.Close;
    };
    const RECT activeClose = closeOf(1, 2), hotClose = closeOf(2, 1);
    const POINT overHotClose = At(top, (hotClose.left + hotClose.right) / 2, (hotClose.top + hotClose.bottom) / 2);
    const POINT away = At(top, 300, 100);

    std::vector<std::unique_ptr<TBitmap>> cells;
    display.MoveMouse(overHotClose.x, overHotClose.y);
    display.PumpMessages();
    ASSERT_EQ(top->HotCloseButton(), 2);
    WindowPixels whole(form);
    const RECT client = form->ClientRect();
    auto sheet = NewPf32Bitmap(client.right, client.bottom);
    for (int y = 0; y < client.bottom; ++y)
        for (int x = 0; x < client.right; ++x) {
            const COLORREF c = whole.At(form, x, y);
            PixelAt(*sheet, x, y) = 0xFF000000u | ScreenPixelOf(c);
        }
    auto hovered = Shown(*top);
    cells.push_back(PlainCellOf(*hovered, activeClose));
    cells.push_back(PlainCellOf(*hovered, hotClose));
    Press(overHotClose);
    cells.push_back(PlainCellOf(*Shown(*top), hotClose));
    Release(away);

    RECT run = top->TabRectEx(4, false);
    run = RECT{run.left + 3, run.top + 1, run.right - 3, run.bottom - 1};
    const POINT overRun = At(top, (run.left + run.right) / 2, (run.top + run.bottom) / 2);
    display.MoveMouse(overRun.x, overRun.y);
    display.PumpMessages();
    cells.push_back(PlainCellOf(*Shown(*top), run));
    Press(overRun);
    cells.push_back(PlainCellOf(*Shown(*top), run));
    Release(overRun);

    RECT menu = top->TabRectEx(0, false);
    menu = RECT{menu.left + 3, menu.top + 1, menu.right - 3, menu.bottom - 1};
    display.MoveMouse(At(top, (menu.left + menu.right) / 2, (menu.top + menu.bottom) / 2).x,
                      At(top, (menu.left + menu.right) / 2, (menu.top + menu.bottom) / 2).y);
    display.PumpMessages();
    cells.push_back(PlainCellOf(*Shown(*top), menu));
    display.MoveMouse(away.x, away.y);
    display.PumpMessages();

    const int size = TsPageControl::kCloseButtonSize;
    for (int state = 0; state < 3; ++state) {
        TBitmap& cell = *cells[static_cast<size_t>(state)];
        ExpectPlainFace(cell, "plain_close_" + std::to_string(state) + "_15x15.png", CrossBand(size), RECT{});
        // The cross is white where its strokes meet and at their four ends.
        for (POINT p : {POINT{size / 2, size / 2}, POINT{4, 4}, POINT{size - 5, size - 5}, POINT{4, size - 5},
                        POINT{size - 5, 4}})
            EXPECT_EQ(PixelAt(cell, p.x, p.y) & 0xFFFFFF, 0xFFFFFFu)
                << "state " << state << " at " << p.x << "," << p.y;
    }
    // The caption of a tab as it is laid out; the menu tab's arrow beside it.
    auto captionOf = [&](int page, int state) {
        TsTabLayout layout =
            top->LayoutTab(measure->Canvas(), *top->Page(page), true, state, RECT{0, 0, kTabWidth - 6, kTabHeight - 2});
        return layout;
    };
    const TsTabLayout runHot = captionOf(4, 1), runPressed = captionOf(4, 2), menuHot = captionOf(0, 1);
    auto grown = [](RECT r, int d) { return RECT{r.left - d, r.top - d, r.right + d, r.bottom + d}; };
    ExpectPlainFace(*cells[3], "plain_buttontab_1_84x22.png", {grown(runHot.Text, 2)}, runHot.Text);
    ExpectPlainFace(*cells[4], "plain_buttontab_2_84x22.png", {grown(runPressed.Text, 2)}, runPressed.Text);
    ExpectPlainFace(*cells[5], "plain_menutab_1_84x22.png", {grown(menuHot.Text, 2), grown(menuHot.Arrow, 1)},
                    menuHot.Arrow);

    std::vector<std::unique_ptr<TBitmap>> wholeForm;
    wholeForm.push_back(std::move(sheet));
    SavePlainSheet(wholeForm, "plain_pages.png");
    // Close buttons normal, hot, pressed; the button tab hot, pressed; the menu tab hot.
    SavePlainSheet(cells, "plain_tabs.png");
}

}  // namespace
}  // namespace parch
