// The frame picture of a skinned form in the internal skin against the one
// tools/make_frame_refs.py composes with Pillow from the skin's own pictures: face, title band
// and caption buttons, in the frame image and as the window shows it, every pixel around the
// client area exactly except in the caption box, which only has to show some text. The windows
// as shown and their references are written side by side to test-pictures/test_skin_frames/frame_sheet.png for a look.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/Application.h"
#include "framework/Forms.h"
#include "framework/Menus.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/display/PngFile.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Drawing.h"
#include "platform/gdi/Regions.h"
#include "platform/win/Compositor.h"
#include "platform/win/Input.h"
#include "platform/win/Messages.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WinApi.h"
#include "platform/win/WinMessages.h"
#include "skin/engine/sSkinManager.h"
#include "skin/frames/sSkinMenus.h"
#include "skin/frames/sSkinProvider.h"
#include "tests/skin/engine/PaintFixtures.h"
#include "tests/skin/engine/PicturePath.h"

namespace parch::test {
namespace {

enum class FrameRefWindow { Normal, Maximized, Minimized };

// One cell of the reference script's CELLS.
struct FrameRefCell {
    const char* Name;
    TFormBorderStyle Style;
    int Width, Height;
    int FrameWidth, CaptionHeight;
    bool Active = true;
    FrameRefWindow Window = FrameRefWindow::Normal;
    int HotCode = 0;       // the title button under the mouse, 0 none
    bool Pressed = false;  // and held down
    bool Menu = false;
    bool Border = false;  // with the border window of the extended borders
    bool Mdi = false;     // an MDI parent whose active child is maximized
};

constexpr FrameRefWindow kMaximized = FrameRefWindow::Maximized;
constexpr FrameRefWindow kMinimized = FrameRefWindow::Minimized;
constexpr FrameRefWindow kNormal = FrameRefWindow::Normal;

const FrameRefCell kFrameRefCells[] = {
    {"sizeable_active", bsSizeable, 320, 200, 4, 23},
    {"sizeable_inactive", bsSizeable, 320, 200, 4, 23, false},
    {"sizeable_maximized", bsSizeable, 808, 608, 4, 23, true, kMaximized},
    {"sizeable_maximized_inactive", bsSizeable, 808, 608, 4, 23, false, kMaximized},
    {"sizeable_minimized", bsSizeable, 160, 28, 4, 23, true, kMinimized},
    {"sizeable_minimized_inactive", bsSizeable, 160, 28, 4, 23, false, kMinimized},
    {"sizeable_close_hot", bsSizeable, 320, 200, 4, 23, true, kNormal, HTCLOSE},
    {"sizeable_max_pressed", bsSizeable, 320, 200, 4, 23, true, kNormal, HTMAXBUTTON, true},
    {"sizeable_min_hot_inactive", bsSizeable, 320, 200, 4, 23, false, kNormal, HTMINBUTTON},
    {"sizeable_menu", bsSizeable, 320, 200, 4, 23, true, kNormal, 0, false, true},
    {"sizeable_menu_inactive", bsSizeable, 320, 200, 4, 23, false, kNormal, 0, false, true},
    {"sizeable_menu_maximized", bsSizeable, 808, 608, 4, 23, true, kMaximized, 0, false, true},
    {"single_active", bsSingle, 300, 180, 3, 23},
    {"single_inactive", bsSingle, 300, 180, 3, 23, false},
    {"single_maximized", bsSingle, 806, 606, 3, 23, true, kMaximized},
    {"single_minimized", bsSingle, 160, 28, 3, 23, true, kMinimized},
    {"single_menu", bsSingle, 300, 180, 3, 23, true, kNormal, 0, false, true},
    {"dialog_active", bsDialog, 280, 160, 3, 23},
    {"dialog_inactive", bsDialog, 280, 160, 3, 23, false},
    {"dialog_close_pressed", bsDialog, 280, 160, 3, 23, true, kNormal, HTCLOSE, true},
    {"tool_window_active", bsToolWindow, 240, 140, 3, 17},
    {"tool_window_inactive", bsToolWindow, 240, 140, 3, 17, false},
    {"tool_window_close_hot", bsToolWindow, 240, 140, 3, 17, true, kNormal, HTCLOSE},
    {"size_tool_win_active", bsSizeToolWin, 240, 140, 4, 17},
    {"size_tool_win_inactive", bsSizeToolWin, 240, 140, 4, 17, false},
    {"size_tool_win_menu", bsSizeToolWin, 240, 140, 4, 17, true, kNormal, 0, false, true},
    {"mdi_maximized_child", bsSizeable, 420, 300, 4, 23, true, kNormal, 0, false, true, false, true},
    {"mdi_maximized_child_inactive", bsSizeable, 420, 300, 4, 23, false, kNormal, 0, false, true, false, true},
    {"border_sizeable_active", bsSizeable, 320, 200, 4, 23, true, kNormal, 0, false, false, true},
    {"border_sizeable_inactive", bsSizeable, 320, 200, 4, 23, false, kNormal, 0, false, false, true},
    {"border_single_close_hot", bsSingle, 300, 180, 3, 23, true, kNormal, HTCLOSE, false, false, true},
    {"border_tool_window_active", bsToolWindow, 240, 140, 3, 17, true, kNormal, 0, false, false, true},
};

constexpr const char* kFrameRefs = PARCH_SOURCE_DIR "/tests/skin/frames/refs/";

// The boxes of the reference script: each caption button painted, by hit code, and the
// caption's text ("cell what left top right bottom" lines of frame_boxes.txt).
struct PaintedBox {
    std::string What;
    RECT Rect{};
};

std::multimap<std::string, PaintedBox> PaintedBoxes() {
    std::multimap<std::string, PaintedBox> boxes;
    std::ifstream in(std::string(kFrameRefs) + "frame_boxes.txt");
    std::string cell;
    PaintedBox box;
    while (in >> cell >> box.What >> box.Rect.left >> box.Rect.top >> box.Rect.right >> box.Rect.bottom)
        boxes.emplace(cell, box);
    return boxes;
}

bool Inside(const RECT& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// A part of a capture (of a window, or of the screen) from (x, y).
std::unique_ptr<TBitmap> CapturedPart(HBITMAP captured, int x, int y, int width, int height) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, captured);
    auto copy = NewPf32Bitmap(width, height);
    BitBlt(copy->Canvas().Handle(), 0, 0, width, height, dc, x, y, SRCCOPY);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(captured);
    return copy;
}

class FrameRefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        LoadInternalSkin(manager);
        manager.SetExtendedBorders(false);
        // The frame itself shows a hot or pressed button, not a fading window over it.
        manager.Effects.AllowGlowing = false;
    }

    // The main menu of the reference: one item per picture menu_item_<n>.png, the last disabled.
    void GiveMenu(TForm& form) {
        auto* menu = new TMainMenu(&form);
        for (int n = 0;; ++n) {
            auto picture = ReadPngFile(std::string(kFrameRefs) + "menu_item_" + std::to_string(n) + ".png");
            if (!picture) break;
            auto* item = new TMenuItem(menu->Items());
            item->SetBitmap(picture.get());
            menu->Items()->Add(item);
        }
        ASSERT_GT(menu->Items()->Count(), 1) << "run tools/make_frame_refs.py tests/skin/frames/refs";
        menu->Items()->Items(menu->Items()->Count() - 1)->SetEnabled(false);
        form.SetMenu(menu);
    }

    HeadlessDisplay display{800, 600, 0};
    TApplication app;
    TsSkinManager manager;
};

TEST_F(FrameRefsTest, FramesMatchThePillowComposition) {
    auto boxes = PaintedBoxes();
    ASSERT_FALSE(boxes.empty()) << "run tools/make_frame_refs.py tests/skin/frames/refs";
    std::vector<std::unique_ptr<TBitmap>> shown, composed;
    for (const FrameRefCell& cell : kFrameRefCells) {
        SCOPED_TRACE(cell.Name);
        manager.SetExtendedBorders(cell.Border);
        // MDI children live in the main form; every other form is not the main form.
        TForm* form = nullptr;
        if (cell.Mdi)
            app.CreateForm(form);
        else
            form = new TForm(&app);
        form->SetBorderStyle(cell.Style);
        form->SetBounds(60, 50, cell.Window == kMinimized ? 320 : cell.Width,
                        cell.Window == kMinimized ? 200 : cell.Height);
        form->SetCaption("Parchwise frame");
        if (cell.Mdi) form->SetFormStyle(fsMDIForm);
        if (cell.Menu) GiveMenu(*form);
        form->Show();
        display.PumpMessages();
        auto* provider = new TsSkinProvider(form);
        provider->SetShowAppIcon(false);
        display.PumpMessages();
        if (cell.Window != kNormal) {
            form->SetWindowState(cell.Window == kMaximized ? wsMaximized : wsMinimized);
            display.PumpMessages();
        }
        if (cell.Mdi) {
            auto* child = new TForm(&app);
            child->SetFormStyle(fsMDIChild);
            child->SetBounds(0, 0, 200, 120);
            child->Show();
            display.PumpMessages();
            SendMessage(form->ClientHandle(), WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(child->Handle()), 0);
            display.PumpMessages();
            ASSERT_TRUE(provider->ShowsMDIButtons());
        }
        RECT window{};
        GetWindowRect(form->Handle(), &window);
        ASSERT_EQ(window.right - window.left, cell.Width);
        ASSERT_EQ(window.bottom - window.top, cell.Height);
        ASSERT_EQ(GetFrameWidth(form->Handle()), cell.FrameWidth);
        ASSERT_EQ(provider->CaptionHeight(), cell.CaptionHeight);
        ASSERT_EQ(provider->BorderForm() != nullptr, cell.Border);
        // A minimized form gave the activation away; the look is the cell's either way.
        SendMessage(form->Handle(), WM_NCACTIVATE, cell.Active ? 1 : 0, 0);
        ASSERT_EQ(provider->ActiveLook(), cell.Active);
        // Where the frame image lies on the screen.
        const POINT origin = provider->WindowOriginInImage();
        const POINT imageAt{window.left - origin.x, window.top - origin.y};
        provider->LayOutTitleButtons();
        if (cell.HotCode != 0) {
            const RECT& r = provider->CaptionButton(cell.HotCode).Rect;
            display.MoveMouse(imageAt.x + (r.left + r.right) / 2, imageAt.y + (r.top + r.bottom) / 2);
            display.PumpMessages();
            if (cell.Pressed) {
                display.MouseDown();
                display.PumpMessages();
            }
            ASSERT_EQ(provider->CaptionButton(cell.HotCode).State, cell.Pressed ? 2 : 1);
            // Over a border window the buttons fade even without glowing; the frame shows the
            // state once the fade is taken away.
            if (cell.Border) provider->StopButtonAnimations();
        }
        provider->PaintAll();
        if (cell.Border) provider->BorderForm()->UpdateBorderWindow(true, 255);

        TBitmap& frame = *provider->SkinData().CacheBitmap;
        auto reference = ReadPngFile(std::string(kFrameRefs) + "frame_" + cell.Name + ".png");
        ASSERT_TRUE(reference) << "run tools/make_frame_refs.py tests/skin/frames/refs";
        ASSERT_EQ(frame.Width(), reference->Width());
        ASSERT_EQ(frame.Height(), reference->Height());
        auto [first, last] = boxes.equal_range(cell.Name);
        // The caption's text and a maximized MDI child's icon are only checked to show.
        std::vector<PaintedBox> buttons, shownOnly, holes;
        for (auto it = first; it != last; ++it) {
            const std::string& what = it->second.What;
            (what == "caption" || what == "icon" ? shownOnly : what == "hole" ? holes : buttons).push_back(it->second);
        }
        ASSERT_FALSE(buttons.empty()) << "no buttons painted for the cell";

        // The window's shape: its rectangle less the magenta corners of the skin's masks that
        // Pillow found; a maximized form only what lies inside its frame, a form with the
        // border window only its client part below the window system's caption.
        RECT held{0, 0, cell.Width, cell.Height};
        if (cell.Window == kMaximized) InflateRect(&held, -cell.FrameWidth, -cell.FrameWidth);
        if (cell.Border)
            held = RECT{cell.FrameWidth, cell.FrameWidth + cell.CaptionHeight, cell.Width - cell.FrameWidth,
                        cell.Height - cell.FrameWidth};
        // Checked along the window's edges and the edges of what it holds, where the shape can
        // go wrong.
        auto nearEdge = [](const RECT& r, int x, int y) {
            return std::min({x - r.left, r.right - 1 - x, y - r.top, r.bottom - 1 - y}) < 8 &&
                   std::min({x - r.left, r.right - 1 - x, y - r.top, r.bottom - 1 - y}) > -3;
        };
        const RECT whole{0, 0, cell.Width, cell.Height};
        HRGN region = CreateRectRgn(0, 0, 0, 0);
        bool shaped = GetWindowRgn(form->Handle(), region) != ERROR;
        int wrong = 0;
        for (int y = 0; y < cell.Height; ++y)
            for (int x = 0; x < cell.Width; ++x)
                if (nearEdge(whole, x, y) || nearEdge(held, x, y))
                    wrong +=
                        (!shaped || PtInRegion(region, x, y)) !=
                        (Inside(held, x, y) && std::none_of(holes.begin(), holes.end(), [&](const PaintedBox& hole) {
                             return Inside(hole.Rect, x, y);
                         }));
        DeleteObject(region);
        EXPECT_EQ(wrong, 0) << "pixels the region holds wrongly";

        // The client area is the form's own: only the frame around it is shown. Magenta in the
        // reference is the shadow ring, blended by the border window over what lies beneath.
        RECT client{};
        GetClientRect(form->Handle(), &client);
        POINT clientOrigin{0, 0};
        ClientToScreen(form->Handle(), &clientOrigin);
        OffsetRect(&client, clientOrigin.x - imageAt.x, clientOrigin.y - imageAt.y);
        auto compare = [&](const char* what, TBitmap& image, const RECT& shownPart) {
            int differing = 0;
            std::map<std::string, int> ink;
            std::string firstAt;
            for (int y = 0; y < reference->Height(); ++y)
                for (int x = 0; x < reference->Width(); ++x) {
                    if (Inside(client, x, y) || !Inside(shownPart, x, y)) continue;
                    std::uint32_t p = PixelAt(image, x, y) & 0xFFFFFF, r = PixelAt(*reference, x, y) & 0xFFFFFF;
                    if (r == 0xFF00FFu) continue;
                    auto box = std::find_if(shownOnly.begin(), shownOnly.end(),
                                            [&](const PaintedBox& b) { return Inside(b.Rect, x, y); });
                    if (box != shownOnly.end()) {
                        ink[box->What] += p != r;
                    } else if (p != r && !differing++) {
                        firstAt = std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(p) +
                                  ", composed " + std::to_string(r);
                    }
                }
            EXPECT_EQ(differing, 0) << what << ", first at " << firstAt;
            for (const PaintedBox& box : shownOnly)
                EXPECT_GT(ink[box.What], 20) << what << ": the " << box.What << " shows";
        };
        compare("frame image", frame, RECT{0, 0, frame.Width(), frame.Height()});
        // The screen shows that image around the client area: the window itself, or the
        // border window behind it.
        std::unique_ptr<TBitmap> onScreen;
        if (cell.Border) {
            onScreen = CapturedPart(CaptureScreen(), imageAt.x, imageAt.y, frame.Width(), frame.Height());
            compare("screen", *onScreen, RECT{0, 0, frame.Width(), frame.Height()});
        } else {
            onScreen = CapturedPart(CaptureWindow(form->Handle()), 0, 0, frame.Width(), frame.Height());
            compare("window", *onScreen, held);
        }

        // Where a button is painted the title answers with its code, and nowhere else, from a
        // little left of the buttons to the right edge (the border window's own answers are
        // checked with the border window).
        const int titleRows = std::min<int>(client.top, cell.Height);
        int buttonsLeft = cell.Width;
        for (const PaintedBox& button : buttons) buttonsLeft = std::min<int>(buttonsLeft, button.Rect.left);
        for (int y = 0; !cell.Border && y < titleRows; ++y)
            for (int x = std::max(0, buttonsLeft - 12); x < cell.Width; ++x) {
                int expected = 0;
                for (const PaintedBox& button : buttons)
                    if (Inside(button.Rect, x, y)) expected = std::stoi(button.What);
                int code = provider->HitTest(POINT{window.left + x, window.top + y});
                bool isButton = code == HTCLOSE || code == HTMAXBUTTON || code == HTMINBUTTON || code == HTHELP ||
                                (code >= kMDIChildCloseHit && code <= kMDIChildMinimizeHit);
                if ((expected ? code != expected : isButton)) {
                    ADD_FAILURE() << "hit test at " << x << "," << y << " answers " << code << ", painted " << expected;
                    x = cell.Width, y = titleRows;
                }
            }

        if (cell.Pressed) {
            display.MoveMouse(window.left + cell.Width / 2, window.top + cell.Height + 40);
            display.MouseUp();
            display.PumpMessages();
        }
        shown.push_back(std::move(onScreen));
        composed.push_back(std::move(reference));
        delete form;
    }

    // Shown above, composed below, cells in rows as wide as the screen.
    std::vector<POINT> at;
    int x = 0, y = 0, rowHeight = 0, width = 0;
    for (const auto& cell : shown) {
        if (x > 0 && x + cell->Width() > 1700) x = 0, y += 2 * rowHeight + 24, rowHeight = 0;
        at.push_back(POINT{x, y});
        x += cell->Width() + 8;
        width = std::max(width, x);
        rowHeight = std::max(rowHeight, cell->Height());
    }
    TBitmap sheet(width, y + 2 * rowHeight + 24, pf32bit);
    PatBlt(sheet.Canvas().Handle(), 0, 0, sheet.Width(), sheet.Height(), WHITENESS);
    for (size_t i = 0; i < shown.size(); ++i) {
        BitBlt(sheet.Canvas().Handle(), at[i].x, at[i].y, shown[i]->Width(), shown[i]->Height(),
               shown[i]->Canvas().Handle(), 0, 0, SRCCOPY);
        BitBlt(sheet.Canvas().Handle(), at[i].x, at[i].y + shown[i]->Height() + 4, composed[i]->Width(),
               composed[i]->Height(), composed[i]->Canvas().Handle(), 0, 0, SRCCOPY);
    }
    EXPECT_TRUE(SavePng(sheet.Handle(), PicturePath("frame_sheet.png")));
}

// The popup menu of the reference script: one item of every kind, each as wide and high as its
// own measure handler makes it, the second selected from the keyboard.
TEST_F(FrameRefsTest, PopupItemsMatchThePillowComposition) {
    constexpr int kItemWidth = 160, kItemHeight = 22;
    constexpr UINT kShot = WM_USER + 0x3A2;
    auto* form = new TForm(&app);
    form->SetBounds(60, 60, 360, 240);
    form->SetCaption("Popup");
    form->Show();
    new TsSkinProvider(form);
    display.PumpMessages();
    TsSkinableMenus& menus = SkinableMenusOf(manager);

    auto* popup = new TPopupMenu(form);
    auto add = [&](TMenuItem* parent, const std::string& caption) {
        auto* item = new TMenuItem(parent);
        item->SetCaption(caption);
        item->OnMeasureItem = [&menus](TObject* sender, TCanvas& canvas, int& width, int& height) {
            menus.MeasureItem(sender, canvas, width, height);
            width = kItemWidth;
            if (!static_cast<TMenuItem*>(sender)->IsLine()) height = kItemHeight;
        };
        parent->Add(item);
        return item;
    };
    add(popup->Items(), "&Open");
    TMenuItem* hot = add(popup->Items(), "&Save");
    add(popup->Items(), "&Greyed")->SetEnabled(false);
    add(popup->Items(), "-");
    add(popup->Items(), "&Checked")->SetChecked(true);
    TMenuItem* radio = add(popup->Items(), "&Radio");
    radio->SetRadioItem(true);
    radio->SetChecked(true);
    add(popup->Items(), "&Default")->SetDefault(true);
    auto picture = ReadPngFile(std::string(kFrameRefs) + "menu_item_0.png");
    ASSERT_TRUE(picture) << "run tools/make_frame_refs.py tests/skin/frames/refs";
    add(popup->Items(), "&Picture")->SetBitmap(picture.get());
    add(add(popup->Items(), "&More"), "&Inside");
    menus.HookPopupMenu(popup, true);

    // Down twice selects the second item; once it is selected the popup is taken as shown.
    std::unique_ptr<TBitmap> shownPopup;
    RECT popupRect{};
    std::vector<bool> regionHolds;
    auto steps = form->WindowProcChain().Join([&](TMessage& m, const TWndMethod& inherited) {
        if (m.Msg == WM_INITMENUPOPUP && !shownPopup) {
            display.PressKey(VK_DOWN);
            display.PressKey(VK_DOWN);
        }
        if (m.Msg == WM_MENUSELECT && LOWORD(m.WParam) == hot->Command()) PostMessage(form->Handle(), kShot, 0, 0);
        if (m.Msg == kShot) {
            HWND window = FindWindow("#32768", nullptr);
            GetWindowRect(window, &popupRect);
            shownPopup = CapturedPart(CaptureScreen(), popupRect.left, popupRect.top, popupRect.right - popupRect.left,
                                      popupRect.bottom - popupRect.top);
            HRGN region = CreateRectRgn(0, 0, 0, 0);
            bool shaped = GetWindowRgn(window, region) != ERROR;
            for (int y = 0; y < popupRect.bottom - popupRect.top; ++y)
                for (int x = 0; x < popupRect.right - popupRect.left; ++x)
                    regionHolds.push_back(!shaped || PtInRegion(region, x, y));
            DeleteObject(region);
            display.PressKey(VK_ESCAPE);
            return;
        }
        inherited(m);
    });
    popup->Popup(200, 120);
    app.ProcessMessages();
    steps.Leave();

    ASSERT_TRUE(shownPopup) << "the popup never showed its second item selected";
    auto reference = ReadPngFile(std::string(kFrameRefs) + "popup_items.png");
    ASSERT_TRUE(reference) << "run tools/make_frame_refs.py tests/skin/frames/refs";
    ASSERT_EQ(shownPopup->Width(), reference->Width());
    ASSERT_EQ(shownPopup->Height(), reference->Height());
    const auto boxes = PaintedBoxes();
    auto [first, last] = boxes.equal_range("popup_items");
    ASSERT_NE(first, last);
    int differing = 0, wrongRegion = 0;
    std::string firstAt;
    std::map<std::string, int> ink;
    for (int y = 0; y < reference->Height(); ++y)
        for (int x = 0; x < reference->Width(); ++x) {
            // The window's shape leaves out the top left pixel: the skin's menu has no corners.
            wrongRegion += regionHolds[static_cast<size_t>(y * reference->Width() + x)] != (x > 0 || y > 0);
            if (x == 0 && y == 0) continue;
            std::uint32_t p = PixelAt(*shownPopup, x, y) & 0xFFFFFF, r = PixelAt(*reference, x, y) & 0xFFFFFF;
            bool boxed = false;
            for (auto it = first; it != last; ++it)
                if (Inside(it->second.Rect, x, y)) {
                    boxed = true;
                    ink[it->second.What] += p != r;
                }
            if (!boxed && p != r && !differing++)
                firstAt = std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(p) + ", composed " +
                          std::to_string(r);
        }
    EXPECT_EQ(differing, 0) << "first at " << firstAt;
    EXPECT_EQ(wrongRegion, 0);
    EXPECT_GT(ink["text"], 100) << "the captions show";
    EXPECT_GT(ink["arrow"], 5) << "the submenu's arrow shows";

    TBitmap sheet(2 * reference->Width() + 8, reference->Height(), pf32bit);
    PatBlt(sheet.Canvas().Handle(), 0, 0, sheet.Width(), sheet.Height(), WHITENESS);
    BitBlt(sheet.Canvas().Handle(), 0, 0, reference->Width(), reference->Height(), shownPopup->Canvas().Handle(), 0, 0,
           SRCCOPY);
    BitBlt(sheet.Canvas().Handle(), reference->Width() + 8, 0, reference->Width(), reference->Height(),
           reference->Canvas().Handle(), 0, 0, SRCCOPY);
    EXPECT_TRUE(SavePng(sheet.Handle(), PicturePath("popup_sheet.png")));
    ClearMenuBgCache();
    delete form;
    ForgetSkinableMenus(manager);
}

// The pixels of R as the window shows them.
std::vector<std::uint32_t> ShownPixels(HWND window, const RECT& r) {
    HBITMAP captured = CaptureWindow(window);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, captured);
    std::vector<std::uint32_t> pixels;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) pixels.push_back(GetPixel(dc, x, y) & 0xFFFFFF);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(captured);
    return pixels;
}

// The pixels of R of the frame image, in the window's colour order.
std::vector<std::uint32_t> ImagePixels(TBitmap& image, const RECT& r) {
    std::vector<std::uint32_t> pixels;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            std::uint32_t p = PixelAt(image, x, y);
            pixels.push_back(RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
        }
    return pixels;
}

// Maximized and restored from the title, the window shows the maximize button of its new state
// as soon as it has been painted, also when the form already had the maximized size.
TEST_F(FrameRefsTest, MaximizeButtonFollowsTheStateWithoutAForcedRepaint) {
    struct Case {
        const char* Name;
        RECT Bounds;
    };
    for (const Case& c :
         {Case{"smaller than maximized", {60, 50, 380, 250}}, Case{"where maximized", {-4, -4, 804, 604}}}) {
        SCOPED_TRACE(c.Name);
        auto* form = new TForm(&app);
        form->SetBorderStyle(bsSizeable);
        form->SetBounds(c.Bounds.left, c.Bounds.top, c.Bounds.right - c.Bounds.left, c.Bounds.bottom - c.Bounds.top);
        form->Show();
        display.PumpMessages();
        auto* provider = new TsSkinProvider(form);
        provider->SetShowAppIcon(false);
        display.PumpMessages();

        struct Step {
            WPARAM Command;
            TWindowState State;
        };
        std::vector<std::vector<std::uint32_t>> shownButtons;
        for (const Step& step : {Step{SC_MAXIMIZE, wsMaximized}, Step{SC_RESTORE, wsNormal}}) {
            SendMessage(form->Handle(), WM_SYSCOMMAND, step.Command, 0);
            display.PumpMessages();
            EXPECT_EQ(form->WindowState(), step.State);
            // The part of the button on the screen (a maximized frame reaches past its edges).
            RECT window{}, button{}, screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
            GetWindowRect(form->Handle(), &window);
            OffsetRect(&screen, -window.left, -window.top);
            IntersectRect(&button, &provider->CaptionButton(HTMAXBUTTON).Rect, &screen);
            ASSERT_GT(button.right, button.left);
            std::vector<std::uint32_t> shown = ShownPixels(form->Handle(), button);
            // What the window shows against the frame painted afresh for the form as it is now.
            provider->PaintAll();
            EXPECT_EQ(shown, ImagePixels(*provider->SkinData().CacheBitmap, button));
            shownButtons.push_back(std::move(shown));
        }
        EXPECT_NE(shownButtons[0], shownButtons[1]) << "the restore and maximize glyphs differ";
        delete form;
    }
}

}  // namespace
}  // namespace parch::test
