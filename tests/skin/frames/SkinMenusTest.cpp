// Skinned menus on the headless screen with the internal skin: which handlers the menus take
// and give back, item measuring, popups and the menu line painted from the skin's sections,
// keyboard and mouse navigation through skinned menus, and a contact sheet of what they show.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/Application.h"
#include "framework/Forms.h"
#include "framework/ImgList.h"
#include "framework/Menus.h"
#include "framework/Screen.h"
#include "framework/Scrolling.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/display/PngFile.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Drawing.h"
#include "platform/win/Compositor.h"
#include "platform/win/Focus.h"
#include "platform/win/MenuBar.h"
#include "platform/win/Messages.h"
#include "platform/win/Painting.h"
#include "platform/win/PopupMenus.h"
#include "platform/win/WinApi.h"
#include "platform/win/WinMessages.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowLong.h"
#include "skin/engine/sConst.h"
#include "skin/engine/sPressedControl.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sSkinTables.h"
#include "skin/frames/sSkinMenus.h"
#include "skin/frames/sSkinProvider.h"
#include "tests/skin/engine/CommonDataFixtures.h"
#include "tests/skin/engine/PaintFixtures.h"
#include "tests/skin/engine/PicturePath.h"

namespace parch::test {
namespace {

constexpr UINT kMenuStep = WM_USER + 0x3A1;

int Brightness(COLORREF c) {
    return GetRValue(c) + GetGValue(c) + GetBValue(c);
}

class SkinMenusTest : public ::testing::Test {
protected:
    void SetUp() override {
        LoadInternalSkin(manager);
        form = new TForm(&app);
        form->SetBounds(60, 60, 360, 240);
        form->SetCaption("Menus");
    }
    void TearDown() override {
        delete form;
        ClearMenuBgCache();
        ForgetSkinableMenus(manager);
    }

    TsSkinableMenus& Menus() { return SkinableMenusOf(manager); }

    static TMenuItem* Add(TMenuItem* parent, const std::string& caption, TShortCut shortCut = 0) {
        auto* item = new TMenuItem(parent);
        item->SetCaption(caption);
        item->SetShortCut(shortCut);
        parent->Add(item);
        return item;
    }

    void Show() {
        form->Show();
        display.PumpMessages();
    }

    // Runs step each time a popup has opened and the loop is idle again.
    TWindowProcChain::Link OnPopupShown(std::function<void(HMENU)> step) {
        return form->WindowProcChain().Join([this, step](TMessage& m, const TWndMethod& inherited) {
            if (m.Msg == kMenuStep) {
                step(reinterpret_cast<HMENU>(m.WParam));
                return;
            }
            if (m.Msg == WM_INITMENUPOPUP) PostMessage(form->Handle(), kMenuStep, m.WParam, 0);
            inherited(m);
        });
    }

    static HWND PopupWindow() { return FindWindow("#32768", nullptr); }

    // A copy of the screen as it is now.
    std::unique_ptr<TBitmap> Screenshot() {
        HBITMAP screen = CaptureScreen();
        BITMAP info{};
        GetObject(screen, sizeof info, &info);
        auto copy = std::make_unique<TBitmap>(info.bmWidth, info.bmHeight, pf32bit);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, screen);
        BitBlt(copy->Canvas().Handle(), 0, 0, info.bmWidth, info.bmHeight, dc, 0, 0, SRCCOPY);
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(screen);
        return copy;
    }

    static COLORREF At(TBitmap& bitmap, int x, int y) { return GetPixel(bitmap.Canvas().Handle(), x, y) & 0xFFFFFF; }

    // The screen while the popup shows at (150, 120) with its first item selected (the items and
    // the border are painted then), and the popup's window; null when it never showed so.
    // whileShown runs once the picture is taken, before the popup closes.
    std::unique_ptr<TBitmap> PictureOfPopup(TPopupMenu& popup, TMenuItem& first, RECT& window,
                                            const std::function<void()>& whileShown = {}) {
        std::unique_ptr<TBitmap> screen;
        auto steps = form->WindowProcChain().Join([&](TMessage& m, const TWndMethod& inherited) {
            if (m.Msg == WM_INITMENUPOPUP && !screen) display.PressKey(VK_DOWN);
            if (m.Msg == WM_MENUSELECT && LOWORD(m.WParam) == first.Command() && !screen)
                PostMessage(form->Handle(), kMenuStep, 0, 0);
            if (m.Msg == kMenuStep) {
                screen = Screenshot();
                GetWindowRect(PopupWindow(), &window);
                if (whileShown) whileShown();
                display.PressKey(VK_ESCAPE);
                return;
            }
            inherited(m);
        });
        popup.Popup(150, 120);
        app.ProcessMessages();
        steps.Leave();
        return screen;
    }

    // The darkest pixel inside r: where the text ink lies.
    static int DarkestIn(TBitmap& bitmap, RECT r) {
        int darkest = 3 * 255;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) darkest = std::min(darkest, Brightness(At(bitmap, x, y)));
        return darkest;
    }

    TColor SectionColor(const std::string& name, bool hot) {
        int index = GetSectionIndex(&manager, name);
        const auto& section = manager.Tables().Sections[static_cast<size_t>(index)];
        return static_cast<TColor>((hot ? section.HotColor : section.Color) & 0xFFFFFF);
    }

    HeadlessDisplay display{800, 600, 0};
    TApplication app;
    TsSkinManager manager;
    TForm* form = nullptr;
};

// ---- Handlers

TEST_F(SkinMenusTest, HooksKeepTheApplicationsOwnHandlers) {
    auto* popup = new TPopupMenu(form);
    TMenuItem* plain = Add(popup->Items(), "Plain");
    TMenuItem* ownDraw = Add(popup->Items(), "Own draw");
    TMenuItem* ownMeasure = Add(popup->Items(), "Own measure");
    TMenuItem* nested = Add(Add(popup->Items(), "Sub"), "Nested");
    int appDraws = 0, appMeasures = 0;
    ownDraw->OnAdvancedDrawItem = [&](TObject*, TCanvas&, RECT, TOwnerDrawState) { ++appDraws; };
    ownMeasure->OnMeasureItem = [&](TObject*, TCanvas&, int&, int&) { ++appMeasures; };

    struct Case {
        TMenuItem* item;
        bool ourDraw;
        bool ourMeasure;
    };
    const Case cases[] = {{plain, true, true}, {ownDraw, false, true}, {ownMeasure, true, false}, {nested, true, true}};

    popup->SetMenuAnimation(maTopToBottom);
    Menus().HookPopupMenu(popup, true);
    EXPECT_TRUE(popup->OwnerDraw());
    // The skinned popup comes up without animation; the menu's own choice stays beside it.
    EXPECT_EQ(popup->MenuAnimation(), maTopToBottom | maNone);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item->Caption());
        EXPECT_TRUE(c.item->OnAdvancedDrawItem);
        EXPECT_TRUE(c.item->OnMeasureItem);
        EXPECT_EQ(Menus().HasPopupHandlers(*c.item), c.ourDraw && c.ourMeasure);
    }
    // Hooking twice changes nothing; unhooking takes only ours away.
    Menus().HookPopupMenu(popup, true);
    Menus().HookPopupMenu(popup, false);
    EXPECT_FALSE(popup->OwnerDraw());
    EXPECT_EQ(popup->MenuAnimation(), maTopToBottom);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item->Caption());
        EXPECT_EQ(static_cast<bool>(c.item->OnAdvancedDrawItem), !c.ourDraw);
        EXPECT_EQ(static_cast<bool>(c.item->OnMeasureItem), !c.ourMeasure);
    }
    TBitmap scratch(4, 4, pf32bit);
    TCanvas& canvas = scratch.Canvas();
    ownDraw->OnAdvancedDrawItem(ownDraw, canvas, RECT{}, 0);
    int w = 0, h = 0;
    ownMeasure->OnMeasureItem(ownMeasure, canvas, w, h);
    EXPECT_EQ(appDraws, 1);
    EXPECT_EQ(appMeasures, 1);
}

TEST_F(SkinMenusTest, MainMenuTakesLineHandlersOnlyWithSkinnedPopups) {
    auto* menu = new TMainMenu(form);
    TMenuItem* file = Add(menu->Items(), "&File");
    TMenuItem* open = Add(file, "&Open");
    form->SetMenu(menu);

    manager.SetSkinnedPopups(false);
    Menus().HookMainMenu(menu, true);
    EXPECT_FALSE(menu->OwnerDraw());
    EXPECT_FALSE(file->OnAdvancedDrawItem);

    manager.SetSkinnedPopups(true);
    Menus().UpdateMenus(true);
    EXPECT_TRUE(menu->OwnerDraw());
    EXPECT_TRUE(Menus().HasMenuLineHandlers(*file));
    EXPECT_TRUE(Menus().HasPopupHandlers(*open));

    Menus().UpdateMenus(false);
    EXPECT_FALSE(menu->OwnerDraw());
    EXPECT_FALSE(file->OnAdvancedDrawItem);
    EXPECT_FALSE(open->OnMeasureItem);
}

// ---- Measuring

TEST_F(SkinMenusTest, ItemKindsAndColumns) {
    auto* popup = new TPopupMenu(form);
    TMenuItem* heading = Add(popup->Items(), "-Files-and more-");
    TMenuItem* line = Add(popup->Items(), "-");
    TMenuItem* half = Add(popup->Items(), "-half");
    TMenuItem* second = Add(popup->Items(), "Second column");
    TMenuItem* after = Add(popup->Items(), "After");
    second->SetBreak(mbBreak);

    struct Case {
        TMenuItem* item;
        bool caption;
        bool later;
    };
    const Case cases[] = {{heading, true, false},
                          {line, false, false},
                          {half, false, false},
                          {second, false, true},
                          {after, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item->Caption());
        EXPECT_EQ(IsCaptionItem(*c.item), c.caption);
        EXPECT_EQ(IsInLaterColumn(*c.item), c.later);
        EXPECT_FALSE(IsMenuLineItem(*c.item));
    }
    auto* bar = new TMainMenu(form);
    TMenuItem* top = Add(bar->Items(), "Top");
    EXPECT_TRUE(IsMenuLineItem(*top));
    EXPECT_FALSE(IsMenuLineItem(*Add(top, "Below")));
}

TEST_F(SkinMenusTest, MeasuringFollowsTheItemKindAndTheExtraLine) {
    auto* popup = new TPopupMenu(form);
    TMenuItem* first = Add(popup->Items(), "&Open", ShortCut('O', ssCtrl));
    TMenuItem* line = Add(popup->Items(), "-");
    TMenuItem* heading = Add(popup->Items(), "-Recent-");
    TMenuItem* pictured = Add(popup->Items(), "Pictured");
    TMenuItem* later = Add(popup->Items(), "Later");
    later->SetBreak(mbBreak);
    pictured->Bitmap().SetSize(24, 24);
    pictured->BitmapChanged();

    TBitmap scratch(10, 10, pf32bit);
    TCanvas& canvas = scratch.Canvas();
    canvas.Font().Assign(Screen->MenuFont());
    int textRow = static_cast<int>(std::nearbyint(canvas.TextHeight("W") * 1.25));
    TsSkinableMenus& menus = Menus();
    EXPECT_EQ(menus.ItemHeight(canvas, line), 2);
    EXPECT_EQ(menus.ItemHeight(canvas, heading), textRow + 2 * menus.Margin);
    EXPECT_EQ(menus.ItemHeight(canvas, first), std::max(textRow, 16) + 2 * menus.Margin);
    EXPECT_EQ(menus.ItemHeight(canvas, pictured), std::max(textRow, 24) + 2 * menus.Margin);

    int requests = 0;
    menus.OnGetMenuExtraLineData = [&](TMenuItem*, std::string&, std::string& caption, std::unique_ptr<TBitmap>&,
                                       bool&) {
        ++requests;
        caption = "&Parch";
    };
    auto widthOf = [&](TMenuItem* item) {
        int width = 0, height = 0;
        menus.MeasureItem(item, canvas, width, height);
        return width;
    };
    int plainFirst = widthOf(first);
    int plainLater = widthOf(later);
    canvas.Font().Assign(Screen->MenuFont());
    int text = canvas.TextWidth("Open" + ShortCutToText(first->ShortCut()));  // the prefix mark takes no room
    EXPECT_NEAR(plainFirst, 2 * 16 + text + 3 * menus.Margin + menus.Spacing, 2);

    manager.MenuSupport.UseExtraLine = true;
    manager.MenuSupport.ExtraLineWidth = 30;
    EXPECT_EQ(widthOf(first), plainFirst + 30);
    EXPECT_EQ(widthOf(later), plainLater);  // no extra line beside later columns
    EXPECT_GT(requests, 0);

    // A skin list suppresses the line and is never asked about it.
    requests = 0;
    first->SetName("SkinSelectItem");
    EXPECT_EQ(widthOf(first), plainFirst);
    EXPECT_EQ(requests, 0);
}

// A submenu's own image list gives its items their glyph column, in place of the menu's list;
// the items above it keep the menu's.
TEST_F(SkinMenusTest, SubMenuImagesSizeTheGlyphsOfTheSubmenu) {
    auto* popup = new TPopupMenu(form);
    auto* small = new TImageList(form);
    small->SetWidth(16);
    small->SetHeight(16);
    auto* large = new TImageList(form);
    large->SetWidth(40);
    large->SetHeight(40);
    popup->SetImages(small);
    TMenuItem* sub = Add(popup->Items(), "Sub");
    TMenuItem* nested = Add(sub, "Nested");
    sub->SetSubMenuImages(large);
    TBitmap scratch(10, 10, pf32bit);
    TCanvas& canvas = scratch.Canvas();
    canvas.Font().Assign(Screen->MenuFont());
    TsSkinableMenus& menus = Menus();
    EXPECT_EQ(menus.ItemHeight(canvas, nested), 40 + 2 * menus.Margin);
    EXPECT_LT(menus.ItemHeight(canvas, sub), 40);
    EXPECT_EQ(nested->ImageList(), large);
    EXPECT_EQ(sub->ImageList(), small);
    // The list going away leaves the submenu with the menu's.
    delete large;
    EXPECT_EQ(sub->SubMenuImages(), nullptr);
    EXPECT_EQ(nested->ImageList(), small);
}

// On a right-to-left system a right-to-left popup is the left-to-right one mirrored: its
// background (icon column on the right) and its captions against the right edge.
TEST_F(SkinMenusTest, RightToLeftPopupIsMirrored) {
    const char* saved = std::getenv("LC_ALL");
    const std::string savedValue = saved != nullptr ? saved : "";
    auto* popup = new TPopupMenu(form);
    TMenuItem* open = Add(popup->Items(), "Open");
    Add(popup->Items(), "Close");
    TsSkinableMenus& menus = Menus();
    struct Look {
        std::unique_ptr<TBitmap> background;
        int firstInk = -1, lastInk = -1;
    };
    auto look = [&](const char* locale, TBiDiMode mode) {
        setenv("LC_ALL", locale, 1);
        popup->SetBiDiMode(mode);
        ClearMenuBgCache();
        Look result;
        TacMenuBgInfo info = menus.GetMenuBgInfo(open, 120, 60, nullptr);
        if (info.Background == nullptr) return result;
        result.background = std::make_unique<TBitmap>(info.Background->Width(), info.Background->Height(), pf32bit);
        CopyPixels32(*result.background, 0, 0, *info.Background, 0, 0, info.Background->Width(),
                     info.Background->Height());
        TBitmap item(114, 24, pf32bit);
        menus.DrawItem(open, item.Canvas(), RECT{0, 0, 114, 24}, 0);
        for (int x = 0; x < item.Width(); ++x)
            if (DarkestIn(item, RECT{x, 0, x + 1, item.Height()}) < 120) {
                if (result.firstInk < 0) result.firstInk = x;
                result.lastInk = x;
            }
        return result;
    };
    Look ltr = look("he_IL.UTF-8", bdLeftToRight);
    Look rtl = look("he_IL.UTF-8", bdRightToLeft);
    Look notRtlSystem = look("en_GB.UTF-8", bdRightToLeft);
    if (saved != nullptr)
        setenv("LC_ALL", savedValue.c_str(), 1);
    else
        unsetenv("LC_ALL");
    ClearMenuBgCache();
    ASSERT_TRUE(ltr.background && rtl.background && notRtlSystem.background);
    const int width = ltr.background->Width();
    bool mirrored = true, same = true;
    for (int y = 0; y < ltr.background->Height(); ++y)
        for (int x = 0; x < width; ++x) {
            COLORREF a = At(*ltr.background, x, y);
            mirrored = mirrored && a == At(*rtl.background, width - 1 - x, y);
            same = same && a == At(*notRtlSystem.background, x, y);
        }
    EXPECT_TRUE(mirrored);
    EXPECT_TRUE(same);
    ASSERT_GE(ltr.firstInk, 0);
    ASSERT_GE(rtl.firstInk, 0);
    EXPECT_LT(ltr.firstInk, 57);  // the caption starts after the glyph column
    EXPECT_GT(rtl.lastInk, 57);   // and ends before it on the right
    EXPECT_GT(rtl.firstInk, ltr.firstInk);
    EXPECT_EQ(notRtlSystem.firstInk, ltr.firstInk);
}

TEST_F(SkinMenusTest, SkinBorderWidthComesFromTheMenuMask) {
    struct Case {
        bool mask;
        int declared;
        int expected;
    };
    const Case cases[] = {{false, 0, 0}, {true, 0, 3}, {true, -2, 3}, {true, 5, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declared);
        auto& masks = manager.Tables().Masks;
        masks.erase(std::remove_if(
                        masks.begin(), masks.end(),
                        [](const TsMaskData& m) { return m.SectionName == "MAINMENU" && m.KeyName == "BORDERSMASK"; }),
                    masks.end());
        if (c.mask) {
            TsMaskData mask;
            mask.SectionName = "MAINMENU";
            mask.KeyName = "BORDERSMASK";
            mask.CommonBorderWidth = static_cast<std::int16_t>(c.declared);
            masks.push_back(std::move(mask));
        }
        Menus().SkinBorderWidth = -1;
        EXPECT_EQ(Menus().GetSkinBorderWidth(), c.expected);
    }
}

// ---- Painting and navigation

struct ShownPopup {
    std::unique_ptr<TBitmap> screen;
    RECT window{};
    std::vector<RECT> items;
    int cached = 0;
};

TEST_F(SkinMenusTest, PopupIsPaintedFromTheSkinAndChoosesByKeyboard) {
    auto* provider = new TsSkinProvider(form);
    (void)provider;
    auto* popup = new TPopupMenu(form);
    Add(popup->Items(), "&Open", ShortCut('O', ssCtrl));
    TMenuItem* save = Add(popup->Items(), "&Save");
    TMenuItem* greyed = Add(popup->Items(), "&Greyed");
    Add(popup->Items(), "-");
    TMenuItem* checked = Add(popup->Items(), "&Checked");
    greyed->SetEnabled(false);
    checked->SetChecked(true);
    int saved = 0;
    save->OnClick = [&](TObject*) { ++saved; };
    Show();
    Menus().HookPopupMenu(popup, true);

    ShownPopup shown;
    int steps = 0;
    // Once Save is selected, the step comes again to take the picture.
    auto selection = form->WindowProcChain().Join([&](TMessage& m, const TWndMethod& inherited) {
        if (m.Msg == WM_MENUSELECT && steps == 1 && LOWORD(m.WParam) == save->Command())
            PostMessage(form->Handle(), kMenuStep, static_cast<WPARAM>(m.LParam), 0);
        inherited(m);
    });
    auto link = OnPopupShown([&](HMENU menu) {
        if (steps++ == 0) {
            display.PressKey(VK_DOWN);
            display.PressKey(VK_DOWN);
            return;
        }
        shown.screen = Screenshot();
        GetWindowRect(PopupWindow(), &shown.window);
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            RECT r{};
            GetMenuItemRect(form->Handle(), menu, static_cast<UINT>(i), &r);
            shown.items.push_back(r);
        }
        shown.cached = MenuBgCacheCount();
        display.PressKey(VK_RETURN);
    });
    popup->Popup(200, 120);
    app.ProcessMessages();

    ASSERT_TRUE(shown.screen);
    ASSERT_EQ(shown.items.size(), 5u);
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(shown.cached, 1);  // one background serves every item of the popup
    TBitmap& screen = *shown.screen;
    SavePng(screen.Handle(), PicturePath("skinned_popup-headless.png"));

    // The selected item shows MENUITEM's hot state, the others its normal one.
    auto rightEdgeColour = [&](int index) {
        const RECT& r = shown.items[static_cast<size_t>(index)];
        return At(screen, r.right - 12, (r.top + r.bottom) / 2);
    };
    EXPECT_EQ(rightEdgeColour(1), ColorToRGB(SectionColor("MENUITEM", true)));
    EXPECT_EQ(rightEdgeColour(0), rightEdgeColour(4));
    EXPECT_NE(rightEdgeColour(0), rightEdgeColour(1));
    // The disabled item is the item blended 40 % over the menu: its ink is paler.
    auto textArea = [&](int index) {
        RECT r = shown.items[static_cast<size_t>(index)];
        r.left += 28;
        r.right = r.left + 40;
        return r;
    };
    EXPECT_GT(DarkestIn(screen, textArea(2)), DarkestIn(screen, textArea(0)) + 60);
    // Text is drawn: the ink is darker than the item around it.
    EXPECT_LT(DarkestIn(screen, textArea(0)), Brightness(rightEdgeColour(0)) - 150);
    // The menu closed: its background went with it.
    EXPECT_EQ(MenuBgCacheCount(), 0);
}

// A popup over a white ground (a white tool bar, a white page) keeps a visible edge: its
// outermost ring stands apart both from the white behind it and from the menu's own body.
TEST_F(SkinMenusTest, PopupHasAnEdgeOverAWhiteGround) {
    form->SetColor(clWhite);
    auto* popup = new TPopupMenu(form);
    TMenuItem* open = Add(popup->Items(), "&Open");
    Add(popup->Items(), "&Save");
    Add(popup->Items(), "-");
    Add(popup->Items(), "&Close");
    Show();
    Menus().HookPopupMenu(popup, true);

    RECT window{};
    std::unique_ptr<TBitmap> screen = PictureOfPopup(*popup, *open, window);

    ASSERT_TRUE(screen) << "the popup never showed its first item selected";
    const int width = window.right - window.left, height = window.bottom - window.top;
    ASSERT_GT(width, 20);
    ASSERT_GT(height, 20);
    TBitmap shot(width + 16, height + 16, pf32bit);
    BitBlt(shot.Canvas().Handle(), 0, 0, shot.Width(), shot.Height(), screen->Canvas().Handle(), window.left - 8,
           window.top - 8, SRCCOPY);
    SavePng(shot.Handle(), PicturePath("skinned_popup_edge-headless.png"));

    const COLORREF white = RGB(255, 255, 255);
    // The ground really is white on every side, and the body is the menu's colour.
    EXPECT_EQ(At(*screen, window.left - 2, window.top + height / 2), white);
    EXPECT_EQ(At(*screen, window.right + 1, window.top + height / 2), white);
    EXPECT_EQ(At(*screen, window.left + width / 2, window.top - 2), white);
    EXPECT_EQ(At(*screen, window.left + width / 2, window.bottom + 1), white);
    const COLORREF body = ColorToRGB(SectionColor("MAINMENU", false));
    EXPECT_EQ(At(*screen, window.left + 2, window.bottom - 3), body);

    auto distance = [](COLORREF a, COLORREF b) {
        return std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) +
               std::abs(GetBValue(a) - GetBValue(b));
    };
    int ring = 0, faint = 0;
    std::string firstFaint;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            bool outermost = x == 0 || y == 0 || x == width - 1 || y == height - 1;
            // The window's shape leaves out the top left pixel.
            if (!outermost || (x == 0 && y == 0)) continue;
            ++ring;
            COLORREF p = At(*screen, window.left + x, window.top + y);
            if (distance(p, white) >= 90 && distance(p, body) >= 90) continue;
            if (!faint++) firstFaint = std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(p);
        }
    EXPECT_EQ(ring, 2 * (width + height) - 5);
    EXPECT_EQ(faint, 0) << "first at " << firstFaint;
}

// A popup in two columns shows the popup's body in the strip between them, from top to bottom.
TEST_F(SkinMenusTest, AColumnBreakShowsThePopupsBodyBetweenTheColumns) {
    new TsSkinProvider(form);
    auto* popup = new TPopupMenu(form);
    TMenuItem* open = Add(popup->Items(), "&Open");
    Add(popup->Items(), "&Save");
    Add(popup->Items(), "&Close");
    TMenuItem* second = Add(popup->Items(), "&Second column");
    second->SetBreak(mbBreak);
    Show();
    Menus().HookPopupMenu(popup, true);
    RECT secondRect{};
    RECT window{};
    std::unique_ptr<TBitmap> screen = PictureOfPopup(
        *popup, *open, window, [&] { GetMenuItemRect(form->Handle(), popup->Handle(), 3, &secondRect); });
    ASSERT_TRUE(screen) << "the popup never showed its first item selected";
    ASSERT_GT(secondRect.left, window.left + 20);
    const COLORREF body = ColorToRGB(SectionColor("MAINMENU", false));
    int other = 0;
    for (int y = window.top + 4; y < window.bottom - 4; ++y)
        for (int x = secondRect.left - 4; x < secondRect.left; ++x) other += At(*screen, x, y) != body;
    EXPECT_EQ(other, 0) << "strip pixels that are not the popup's body";
}

// A popup item whose caption starts with character 8 is written against the item's right end,
// the others from the left after the glyph column.
TEST_F(SkinMenusTest, ACaptionStartingWithCharacterEightStandsRight) {
    new TsSkinProvider(form);
    auto* popup = new TPopupMenu(form);
    TMenuItem* left = Add(popup->Items(), "Left");
    Add(popup->Items(), "\x08Right");
    Show();
    Menus().HookPopupMenu(popup, true);
    RECT items[2]{};
    RECT window{};
    std::unique_ptr<TBitmap> screen = PictureOfPopup(*popup, *left, window, [&] {
        for (UINT i = 0; i < 2; ++i) GetMenuItemRect(form->Handle(), popup->Handle(), i, &items[i]);
    });
    ASSERT_TRUE(screen) << "the popup never showed its first item selected";
    // The middle of the ink along the item's middle rows, against the item's middle.
    auto inkCentre = [&](const RECT& r) {
        const COLORREF ground = At(*screen, r.right - 3, (r.top + r.bottom) / 2);
        long sum = 0, count = 0;
        for (int y = r.top + 2; y < r.bottom - 2; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (std::abs(Brightness(At(*screen, x, y)) - Brightness(ground)) > 150) {
                    sum += x;
                    ++count;
                }
        return count > 0 ? static_cast<int>(sum / count) : -1;
    };
    const int middle = (items[1].left + items[1].right) / 2;
    EXPECT_GT(inkCentre(items[1]), middle) << "character 8 writes the caption at the right";
    const int leftInk = inkCentre(items[0]);
    EXPECT_GE(leftInk, 0);
    EXPECT_LT(leftInk, middle);
}

// A frame put on the skinned form later brings its own popup menu: when the form comes forward
// again the popup shows in the skin as the form's own do.
TEST_F(SkinMenusTest, AFramesPopupMadeLaterIsSkinnedWhenTheFormComesForward) {
    new TsSkinProvider(form);
    Show();
    auto* frame = new TFrame(form);
    frame->SetParent(form);
    frame->SetBounds(10, 10, 200, 120);
    auto* popup = new TPopupMenu(frame);
    TMenuItem* open = Add(popup->Items(), "&Open");
    Add(popup->Items(), "&Save");
    auto* other = new TForm(&app);
    other->SetBounds(500, 300, 200, 150);
    other->Show();
    display.PumpMessages();
    SetForegroundWindow(form->Handle());
    display.PumpMessages();
    ASSERT_EQ(GetForegroundWindow(), form->Handle());

    RECT window{};
    std::unique_ptr<TBitmap> screen = PictureOfPopup(*popup, *open, window);

    ASSERT_TRUE(screen) << "the popup never showed its first item selected";
    EXPECT_EQ(At(*screen, window.left + 2, window.bottom - 3), ColorToRGB(SectionColor("MAINMENU", false)));
    delete other;
}

// A press that opens a popup menu never sees its release (the menu's loop takes it): the menu's
// first drawn item gives the hints the press switched off back and tells the pressed control the
// mouse went into the menu; a popup with no press recorded leaves the hint setting alone.
TEST_F(SkinMenusTest, PopupGivesBackTheHintsOfThePressThatOpenedIt) {
    auto* pressed = new TsGraphic(form, 0);
    pressed->SetParent(form);
    pressed->SetBounds(10, 10, 40, 20);
    auto* popup = new TPopupMenu(form);
    Add(popup->Items(), "&Open");
    Add(popup->Items(), "&Save");
    Show();
    Menus().HookPopupMenu(popup, true);
    struct Case {
        bool hintsBefore;
        bool press;
    };
    for (const Case& c : {Case{true, true}, Case{false, true}, Case{true, false}, Case{false, false}}) {
        SCOPED_TRACE(testing::Message() << "hints " << c.hintsBefore << ", press " << c.press);
        app.ShowHint = c.hintsBefore;
        pressed->Commands.clear();
        if (c.press) RecordPressedControl(pressed);
        EXPECT_EQ(app.ShowHint, c.hintsBefore && !c.press);
        bool hintsInMenu = !c.hintsBefore;
        std::vector<int> commandsInMenu;
        auto link = OnPopupShown([&](HMENU) {
            hintsInMenu = app.ShowHint;
            commandsInMenu = pressed->Commands;
            display.PressKey(VK_ESCAPE);
        });
        popup->Popup(200, 120);
        app.ProcessMessages();
        EXPECT_EQ(hintsInMenu, c.hintsBefore);
        EXPECT_EQ(PressedControl(), nullptr);
        int told = static_cast<int>(std::count(commandsInMenu.begin(), commandsInMenu.end(), kCommandMouseTakenByMenu));
        EXPECT_EQ(told, c.press ? 1 : 0);
        // The control's own release afterwards changes nothing.
        ReleasePressedControl(pressed);
        EXPECT_EQ(app.ShowHint, c.hintsBefore);
    }
}

// Without skinned popups the form's frame is still the skin's: its menu line keeps showing the
// items, which nothing else would draw there.
TEST_F(SkinMenusTest, MenuLineShowsItsItemsWithoutSkinnedPopups) {
    manager.SetSkinnedPopups(false);
    auto* menu = new TMainMenu(form);
    Add(Add(menu->Items(), "&File"), "&Open");
    Add(Add(menu->Items(), "&Help"), "&About");
    form->SetMenu(menu);
    new TsSkinProvider(form);
    Show();
    RECT window{};
    GetWindowRect(form->Handle(), &window);
    RECT bar = win::MenuBarRect(form->Handle());
    std::vector<RECT> items = win::MenuBarItemRects(form->Handle(), bar);
    ASSERT_EQ(items.size(), 2u);
    auto screen = Screenshot();
    for (const RECT& r : items)
        EXPECT_LT(DarkestIn(*screen, RECT{window.left + r.left, window.top + r.top, window.left + r.right,
                                          window.top + r.bottom}),
                  200);
    EXPECT_EQ(At(*screen, window.left + bar.right - 6, window.top + (bar.top + bar.bottom) / 2),
              ColorToRGB(SectionColor("MENULINE", false)));
}

// A form whose frame is left to the window system has the window system's menu line, also after
// the skin is applied again (which hooks the menus anew); its popup menus keep the skin.
TEST_F(SkinMenusTest, UnderTheSystemsFrameTheMenuLineIsTheSystemsAndPopupsKeepTheSkin) {
    auto* menu = new TMainMenu(form);
    Add(Add(menu->Items(), "&File"), "&Open");
    Add(Add(menu->Items(), "&Help"), "&About");
    form->SetMenu(menu);
    auto* popup = new TPopupMenu(form);
    TMenuItem* first = Add(popup->Items(), "&Open");
    Add(popup->Items(), "&Save");
    auto* provider = new TsSkinProvider(form);
    Show();
    provider->SetDrawNonClientArea(false);
    display.PumpMessages();
    RECT window{};
    GetWindowRect(form->Handle(), &window);
    RECT bar = win::MenuBarRect(form->Handle());
    OffsetRect(&bar, window.left, window.top);
    auto barPixels = [&] {
        auto screen = Screenshot();
        std::vector<COLORREF> pixels;
        for (int y = bar.top; y < bar.bottom; ++y)
            for (int x = bar.left; x < bar.right; ++x) pixels.push_back(At(*screen, x, y));
        return pixels;
    };
    const std::vector<COLORREF> systemsLine = barPixels();

    RECT popupWindow{};
    std::unique_ptr<TBitmap> screen = PictureOfPopup(*popup, *first, popupWindow);
    ASSERT_TRUE(screen) << "the popup never showed its first item selected";
    EXPECT_EQ(At(*screen, popupWindow.left + 2, popupWindow.bottom - 3),
              ColorToRGB(SectionColor("MAINMENU", false)));

    manager.SetActive(false);
    manager.SetActive(true);
    display.PumpMessages();
    RedrawWindow(form->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    display.PumpMessages();
    EXPECT_EQ(barPixels(), systemsLine);
}

TEST_F(SkinMenusTest, MenuLineIsDrawnFromTheSkinAndOpensSkinnedPopups) {
    auto* menu = new TMainMenu(form);
    TMenuItem* file = Add(menu->Items(), "&File");
    TMenuItem* edit = Add(menu->Items(), "&Edit");
    TMenuItem* help = Add(menu->Items(), "&Help");
    TMenuItem* open = Add(file, "&Open");
    TMenuItem* quit = Add(file, "&Quit");
    Add(edit, "&Undo");
    Add(help, "&About");
    edit->SetEnabled(false);
    form->SetMenu(menu);
    auto* provider = new TsSkinProvider(form);
    Show();
    ASSERT_TRUE(Menus().HasMenuLineHandlers(*file));
    ASSERT_TRUE(Menus().HasPopupHandlers(*open));

    RECT window{};
    GetWindowRect(form->Handle(), &window);
    RECT bar = win::MenuBarRect(form->Handle());
    ASSERT_GT(bar.bottom, bar.top);
    std::vector<RECT> items = win::MenuBarItemRects(form->Handle(), bar);
    ASSERT_EQ(items.size(), 3u);
    auto screen = Screenshot();
    SavePng(screen->Handle(), PicturePath("skinned_menu_line-headless.png"));
    // Right of the last item the line shows MENULINE's colour; the items carry their captions.
    COLORREF lineColour = At(*screen, window.left + bar.right - 6, window.top + (bar.top + bar.bottom) / 2);
    EXPECT_EQ(lineColour, ColorToRGB(SectionColor("MENULINE", false)));
    auto ink = [&](const RECT& r) {
        return DarkestIn(*screen,
                         RECT{window.left + r.left, window.top + r.top, window.left + r.right, window.top + r.bottom});
    };
    EXPECT_LT(ink(items[0]), 200);
    EXPECT_GT(ink(items[1]), ink(items[0]) + 60);  // the disabled item is blended with the line
    ASSERT_TRUE(provider->MenuLineImage());
    EXPECT_EQ(provider->MenuLineImage()->Width(), bar.right - bar.left);

    // Mouse: the bar item opens its skinned popup and a click there runs the item.
    int quits = 0;
    quit->OnClick = [&](TObject*) { ++quits; };
    int popupsSeen = 0;
    int cachedWhileOpen = 0;
    auto link = OnPopupShown([&](HMENU shownMenu) {
        ++popupsSeen;
        cachedWhileOpen = MenuBgCacheCount();
        RECT item{};
        GetMenuItemRect(form->Handle(), shownMenu, 1, &item);
        display.Click(item.left + 8, (item.top + item.bottom) / 2);
    });
    display.Click(window.left + (items[0].left + items[0].right) / 2,
                  window.top + (items[0].top + items[0].bottom) / 2);
    app.ProcessMessages();
    app.ProcessMessages();
    EXPECT_EQ(popupsSeen, 1);
    EXPECT_EQ(cachedWhileOpen, 1);
    EXPECT_EQ(quits, 1);

    // Keyboard: F10 enters the line, Down opens File, Return runs Open.
    int opens = 0;
    open->OnClick = [&](TObject*) { ++opens; };
    link.Leave();
    auto keys = OnPopupShown([&](HMENU) { display.PressKey(VK_RETURN); });
    auto entered = form->WindowProcChain().Join([&](TMessage& m, const TWndMethod& inherited) {
        if (m.Msg == WM_INITMENU) PostMessage(form->Handle(), kMenuStep + 1, 0, 0);
        if (m.Msg == kMenuStep + 1) {
            display.PressKey(VK_DOWN);
            return;
        }
        inherited(m);
    });
    SetForegroundWindow(form->Handle());
    display.PressKey(VK_F10);
    app.ProcessMessages();
    app.ProcessMessages();
    EXPECT_EQ(opens, 1);
}

// Each caption of the line shows whole inside its cell: its ink is as wide as the caption's when
// drawn alone, and the cell's outer columns show the line, not letters nor a face of the item.
// A menu too wide for its form wraps to a second line: the skinned line is as high as both,
// and the items of the second line are written on it as those of the first.
TEST_F(SkinMenusTest, AMenuLineThatWrapsShowsBothLines) {
    auto* menu = new TMainMenu(form);
    for (const char* caption : {"File", "Edit", "View", "Insert", "Format", "Tools", "Table", "Window", "Help"})
        Add(Add(menu->Items(), caption), "Item");
    form->SetMenu(menu);
    form->SetBounds(60, 60, 170, 240);
    auto* provider = new TsSkinProvider(form);
    Show();
    const RECT bar = win::MenuBarRect(form->Handle());
    const std::vector<RECT> cells = win::MenuBarItemRects(form->Handle(), bar);
    ASSERT_FALSE(cells.empty());
    ASSERT_GT(cells.back().top, cells.front().top) << "the menu does not wrap";
    ASSERT_TRUE(provider->MenuLineImage());
    EXPECT_GE(provider->MenuLineImage()->Height(), bar.bottom - bar.top);
    RECT window{};
    GetWindowRect(form->Handle(), &window);
    auto screen = Screenshot();
    SavePng(screen->Handle(), PicturePath("skinned_menu_line_wrapped-headless.png"));
    for (const RECT& first : {cells.front(), cells.back()}) {
        RECT cell = first;
        OffsetRect(&cell, window.left, window.top);
        EXPECT_LT(DarkestIn(*screen, cell), 3 * 150) << "no caption in the cell at " << first.left << "," << first.top;
    }
}

// Menu-line captions stand whole in the middle of their cells.
TEST_F(SkinMenusTest, MenuLineCaptionsFitTheirCells) {
    auto* menu = new TMainMenu(form);
    const std::vector<std::string> captions{"File", "View", "Help", "Window"};
    for (const std::string& caption : captions) Add(Add(menu->Items(), caption), "Item");
    form->SetMenu(menu);
    auto* provider = new TsSkinProvider(form);
    Show();
    RECT window{};
    GetWindowRect(form->Handle(), &window);
    RECT bar = win::MenuBarRect(form->Handle());
    std::vector<RECT> cells = win::MenuBarItemRects(form->Handle(), bar);
    ASSERT_TRUE(provider->MenuLineImage());
    ASSERT_EQ(cells.size(), captions.size());
    auto screen = Screenshot();
    SavePng(screen->Handle(), PicturePath("skinned_menu_line_captions-headless.png"));
    // The columns of a rectangle that hold dark text pixels: first and one past the last.
    auto inkColumns = [](TBitmap& bitmap, RECT r) {
        std::pair<LONG, LONG> span{r.right, r.left};
        for (LONG x = r.left; x < r.right; ++x)
            for (LONG y = r.top; y < r.bottom; ++y)
                if (Brightness(At(bitmap, x, y)) < 3 * 150) {
                    span = {std::min(span.first, x), x + 1};
                    break;
                }
        return span;
    };
    for (std::size_t i = 0; i < captions.size(); ++i) {
        SCOPED_TRACE(captions[i]);
        TBitmap alone(200, 40, pf32bit);
        alone.Canvas().Brush().SetColor(clWhite);
        alone.Canvas().FillRect(RECT{0, 0, 200, 40});
        alone.Canvas().Font().Assign(Screen->MenuFont());
        alone.Canvas().TextOut(20, 10, captions[i]);
        auto [aloneFirst, aloneEnd] = inkColumns(alone, RECT{0, 0, 200, 40});
        RECT cell = cells[i];
        OffsetRect(&cell, window.left, window.top);
        auto [first, end] = inkColumns(*screen, cell);
        EXPECT_GT(first, cell.left);
        EXPECT_LT(end, cell.right);
        EXPECT_GE(end - first, aloneEnd - aloneFirst) << "the caption lost columns";
        EXPECT_NEAR((first + end) / 2.0, (cell.left + cell.right) / 2.0, 2.0) << "the caption stands in the middle";
        // No box of its own round an item that is not hot: its edge shows the line behind it.
        LONG x = cells[i].left - bar.left, y = (bar.bottom - bar.top) / 2;
        EXPECT_EQ(At(*screen, cell.left, cell.top + y), At(*provider->MenuLineImage(), x, y));
    }
}

}  // namespace
}  // namespace parch::test
