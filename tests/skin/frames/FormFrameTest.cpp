// A skinned form's shape and title on the headless screen: the window region cut from the key-
// coloured corners of the skin, the title icon and added title, and the fading title buttons on
// the virtual clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "framework/Application.h"
#include "framework/ExtCtrls.h"
#include "framework/Forms.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/display/PngFile.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Drawing.h"
#include "platform/gdi/Regions.h"
#include "platform/win/Compositor.h"
#include "platform/win/Focus.h"
#include "platform/win/Messages.h"
#include "platform/win/Painting.h"
#include "platform/win/WinApi.h"
#include "platform/win/WinMessages.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowTree.h"
#include "skin/engine/acSystemSettings.h"
#include "skin/engine/sSkinManager.h"
#include "skin/frames/sSkinProvider.h"
#include "tests/skin/engine/PaintFixtures.h"
#include "tests/skin/engine/PicturePath.h"

namespace parch::test {
namespace {

// Screen pixels of a rectangle, read from one composed capture.
std::vector<COLORREF> FrameTestScreenPixels(const RECT& rect) {
    // Captures the screen once and reads the rectangle row by row, top to bottom and left to
    // right, so two calls on the same rectangle give vectors that match pixel for pixel. The
    // capture is selected into a memory device context only for reading, and the old object is put
    // back before the context and the bitmap are deleted, since a bitmap still selected into a
    // context must not be deleted.
    HBITMAP screen = CaptureScreen();
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, screen);
    std::vector<COLORREF> pixels;
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x) pixels.push_back(GetPixel(dc, x, y));
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(screen);
    return pixels;
}

// The sum of absolute differences of the three low bytes of each pair of pixels, taken in index
// order and stopping at the shorter vector; the high byte is not read. For example RGB(10, 20, 30)
// against RGB(12, 20, 25) adds 2 + 0 + 5 = 7, and equal pictures give 0.
long FrameTestDistance(const std::vector<COLORREF>& a, const std::vector<COLORREF>& b) {
    long sum = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        for (int shift : {0, 8, 16})
            sum += std::abs(static_cast<int>((a[i] >> shift) & 0xFF) - static_cast<int>((b[i] >> shift) & 0xFF));
    return sum;
}

// Each test gets its own headless screen of 800 by 600, application and skin manager. Members are
// built in the order they are declared and destroyed in reverse, so the display comes before the
// application and the manager and goes after them.
class FormFrameTest : public ::testing::Test {
protected:
    // The internal skin is loaded before any test makes a form or a provider.
    void SetUp() override { LoadInternalSkin(manager); }

    // A form at (100, 100), 320 by 200, with a fixed caption, not yet shown; the caller deletes
    // it.
    TForm* MakeForm(TFormBorderStyle style = bsSizeable) {
        auto* form = new TForm(&app);
        form->SetBorderStyle(style);
        form->SetBounds(100, 100, 320, 200);
        form->SetCaption("Parchwise");
        return form;
    }
    // Pumping after Show lets the showing messages run before a provider is attached or anything
    // is measured.
    void Show(TForm* form) {
        form->Show();
        display.PumpMessages();
    }
    // Moves the virtual clock on by one animation interval per step and pumps, so any timer that
    // comes due runs before the next step. The fade tests switch off the clock's auto advance, so
    // time only moves here.
    void Tick(int times = 1) {
        for (int i = 0; i < times; ++i) {
            display.AdvanceTime(TacSBAnimation::kInterval);
            display.PumpMessages();
        }
    }
    // Turns a rectangle relative to the window's top-left corner into screen coordinates. With the
    // window at (100, 100), {8, 6, 24, 22} becomes {108, 106, 124, 122}.
    RECT OnScreen(TForm* form, const RECT& frameRect) {
        RECT window{};
        GetWindowRect(form->Handle(), &window);
        return RECT{window.left + frameRect.left, window.top + frameRect.top, window.left + frameRect.right,
                    window.top + frameRect.bottom};
    }
    // The integer midpoint; {108, 106, 124, 122} gives (116, 114).
    POINT Centre(const RECT& rect) { return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2}; }
    // Packs x into the low 16 bits of lParam and y into the high 16, as WM_NCHITTEST expects
    // screen points, and returns the hit code the form answers. The masks keep a negative
    // coordinate as its 16-bit two's complement.
    LRESULT HitAt(TForm* form, POINT screen) {
        return SendMessage(form->Handle(), WM_NCHITTEST, 0, (screen.x & 0xFFFF) | ((screen.y & 0xFFFF) << 16));
    }

    HeadlessDisplay display{800, 600, 0};
    TApplication app;
    TsSkinManager manager;
};

// ---- Window region

// Cuts a three-pixel staircase of key colour into every corner of the form's borders mask.
void CutFormMaskCorners(TsSkinManager& manager, int maskIndex) {
    // The mask's source rectangle lies in the manager's master bitmap. right and bottom are the
    // last column and row of the span that MaskFrameWidth and MaskStateHeight give from the source
    // rectangle's corner, so the staircase is mirrored inside that span.
    const TsMaskData& mask = manager.Tables().Masks[static_cast<size_t>(maskIndex)];
    TBitmap& master = *manager.Tables().MasterBitmap;
    int left = mask.SourceRect.left;
    int top = mask.SourceRect.top;
    int right = left + MaskFrameWidth(mask) - 1;
    int bottom = top + MaskStateHeight(mask) - 1;
    // Rows 0, 1 and 2 get runs of 3, 2 and 1 pixels, so each corner holds three horizontal runs;
    // the region test expects 12 corner rectangles from this.
    const POINT stairs[] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {0, 2}};
    for (POINT s : stairs) {
        // The same key colour value is written into all four mirrored corners.
        PixelAt(master, left + s.x, top + s.y) = 0xFFFF00FFu;
        PixelAt(master, right - s.x, top + s.y) = 0xFFFF00FFu;
        PixelAt(master, left + s.x, bottom - s.y) = 0xFFFF00FFu;
        PixelAt(master, right - s.x, bottom - s.y) = 0xFFFF00FFu;
    }
}

// Which of the given window points the form's region holds; every point when it has none.
std::vector<bool> RegionHolds(HWND window, const std::vector<POINT>& points) {
    // An empty region receives a copy of the window's region. GetWindowRgn returns ERROR when the
    // window has no region, and then every point counts as held. Points are in window coordinates.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    bool hasRegion = GetWindowRgn(window, region) != ERROR;
    std::vector<bool> held;
    for (POINT p : points) held.push_back(!hasRegion || PtInRegion(region, p.x, p.y));
    DeleteObject(region);
    return held;
}

// The mask is cut after the provider exists, so only the following resize builds a shape from the
// cut corners.
TEST_F(FormFrameTest, RegionCutsTheKeyColouredCorners) {
    TForm* form = MakeForm();
    Show(form);
    auto* provider = new TsSkinProvider(form);
    CutFormMaskCorners(manager, provider->SkinData().BordersMaskIndex);
    form->SetBounds(100, 100, 330, 210);  // a new size rebuilds the shape
    display.PumpMessages();

    // Expected shape, from the staircase: at the top-left corner, row 0 is cut for x 0 to 2 and
    // held from x 3 on, row 1 is cut for x 0 and 1 and held at 2, row 2 is cut at x 0 and held at
    // 3. The other corners mirror this, so (w - 3, 0) is cut and (w - 4, 0) held, and (1, h - 2)
    // is cut and (2, h - 2) held.
    int w = form->Width(), h = form->Height();
    struct {
        POINT At;
        bool Held;
    } cases[] = {{{0, 0}, false},        {{2, 0}, false},    {{3, 0}, true},          {{1, 1}, false},
                 {{2, 1}, true},         {{0, 2}, false},    {{0, 3}, true},          {{w - 1, 0}, false},
                 {{w - 3, 0}, false},    {{w - 4, 0}, true}, {{w - 1, 2}, false},     {{0, h - 1}, false},
                 {{1, h - 2}, false},    {{2, h - 2}, true}, {{w - 1, h - 1}, false}, {{w - 2, h - 2}, false},
                 {{w - 3, h - 2}, true}, {{w / 2, 0}, true}, {{w / 2, h / 2}, true}};
    std::vector<POINT> points;
    for (const auto& c : cases) points.push_back(c.At);
    std::vector<bool> held = RegionHolds(form->Handle(), points);
    for (size_t i = 0; i < points.size(); ++i) EXPECT_EQ(held[i], cases[i].Held) << points[i].x << "," << points[i].y;
    EXPECT_EQ(provider->CornerRects().size(), 12u);  // three runs in each corner

    // The shape goes with the skin and comes back with it.
    manager.SetActive(false);
    // With the skin off the form keeps no region, so its corner point is held again.
    display.PumpMessages();
    EXPECT_TRUE(RegionHolds(form->Handle(), {POINT{0, 0}})[0]);
    manager.SetActive(true);  // reads the skin anew: the corners are cut again
    // The corners are cut again after reactivation, since the master bitmap comes back without
    // them.
    CutFormMaskCorners(manager, provider->SkinData().BordersMaskIndex);
    display.PumpMessages();
    // A frame paint is sent before the region is read, so the shape from the cut mask is in place.
    form->Perform(WM_NCPAINT, 1, 0);
    EXPECT_FALSE(RegionHolds(form->Handle(), {POINT{0, 0}})[0]);
    // Deleting the provider alone, with the form still there, must take its region away.
    delete provider;
    EXPECT_TRUE(RegionHolds(form->Handle(), {POINT{0, 0}})[0]);
    delete form;
}

// Each case gives the state of two points: (0, 0) and (frame - 1, frame), the last frame column
// just below the corner. A normal form cuts only (0, 0). A maximized form without a width limit
// insets its region by the frame, so it cuts both. With a 2000 width limit it is shaped as a
// normal form, and a borderless form is not cut at all.
TEST_F(FormFrameTest, RegionByFormState) {
    struct Case {
        const char* Name;
        TFormBorderStyle Style;
        bool Maximized;
        int MaxWidth;
        bool CornerCut;     // (0, 0) cut by the skin's corner
        bool InsetByFrame;  // a maximized form shows only what lies inside its frame
    } cases[] = {
        {"normal", bsSizeable, false, 0, true, false},
        {"maximized", bsSizeable, true, 0, false, true},
        {"maximized with a width limit", bsSizeable, true, 2000, true, false},
        {"no border", bsNone, false, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TForm* form = MakeForm(c.Style);
        // Three cases leave MaxWidth at 0; only the width-limited case sets it.
        TSizeConstraints limits;
        limits.MaxWidth = c.MaxWidth;
        form->SetConstraints(limits);
        Show(form);
        auto* provider = new TsSkinProvider(form);
        CutFormMaskCorners(manager, provider->SkinData().BordersMaskIndex);
        if (c.Maximized) form->SetWindowState(wsMaximized);
        // Growing the width by one pixel makes a new size, which rebuilds the shape after the mask
        // was cut.
        form->SetBounds(form->Left(), form->Top(), form->Width() + 1, form->Height());
        display.PumpMessages();
        form->Perform(WM_NCPAINT, 1, 0);
        // (frame, frame) is the first point inside the frame, and every case must hold it.
        int frame = GetFrameWidth(form->Handle());
        std::vector<bool> held =
            RegionHolds(form->Handle(), {POINT{0, 0}, POINT{frame - 1, frame}, POINT{frame, frame}});
        // For "normal" this gives held[0] false and held[1] true; for "maximized" both false.
        EXPECT_EQ(held[0], !c.CornerCut && !c.InsetByFrame);
        EXPECT_EQ(held[1], !c.InsetByFrame);
        EXPECT_TRUE(held[2]);
        delete form;
    }
}

// A window that keeps a region of its own says so, and keeps it until its frame was painted.
TEST_F(FormFrameTest, WindowWithItsOwnRegionKeepsIt) {
    TForm* form = MakeForm();
    // The hook answers a kOwnRegionQuery that carries kOwnRegionAnswer with that same answer,
    // telling the provider the window keeps a region of its own; every other message goes on to
    // the inherited handler.
    auto keeper = form->WindowProcChain().Join([](TMessage& message, const TWndMethod& inherited) {
        if (message.Msg == kOwnRegionQuery && message.WParam == kOwnRegionAnswer) {
            message.Result = static_cast<LRESULT>(kOwnRegionAnswer);
            return;
        }
        inherited(message);
    });
    Show(form);
    // The window's own region, from (10, 10) to (60, 60), is set before the provider is attached.
    SetWindowRgn(form->Handle(), CreateRectRgn(10, 10, 60, 60), 0);
    auto* provider = new TsSkinProvider(form);
    provider->UpdateRgn(false);
    // (0, 0) lies outside the window's own region and (20, 20) inside it, so the provider left
    // that region in place.
    std::vector<bool> held = RegionHolds(form->Handle(), {POINT{0, 0}, POINT{20, 20}});
    EXPECT_FALSE(held[0]);
    EXPECT_TRUE(held[1]);
    // The hook leaves the chain before the form is deleted.
    keeper.Leave();
    delete form;
}

// A minimized application window stands as its taskbar button: its frame is not painted.
TEST_F(FormFrameTest, MinimizedApplicationWindowPaintsNoFrame) {
    // A plain minimized window must show what the skin paints for it, more than nine pixels in ten
    // alike; one with WS_EX_APPWINDOW must not, fewer than half alike.
    for (bool appWindow : {false, true}) {
        SCOPED_TRACE(appWindow ? "application window" : "plain window");
        TForm* form = MakeForm();
        Show(form);
        if (appWindow)
            SetWindowLongPtr(form->Handle(), GWL_EXSTYLE,
                             GetWindowLongPtr(form->Handle(), GWL_EXSTYLE) | WS_EX_APPWINDOW);
        auto* provider = new TsSkinProvider(form);
        display.PumpMessages();
        form->SetWindowState(wsMinimized);
        display.PumpMessages();
        ASSERT_TRUE(IsIconic(form->Handle()));
        // The skin's picture is marked dirty before the forced frame redraw.
        provider->SkinData().BackgroundDirty = true;
        RedrawWindow(form->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
        display.PumpMessages();
        // The minimized caption, as the window shows it and as the skin paints it.
        HBITMAP shot = CaptureWindow(form->Handle());
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, shot);
        // PaintAll fills CacheBitmap with what the skin would paint for the minimized caption; it
        // is compared with the capture of the window.
        provider->SkinData().BackgroundDirty = true;
        provider->PaintAll();
        TBitmap& image = *provider->SkinData().CacheBitmap;
        RECT window{};
        GetWindowRect(form->Handle(), &window);
        int same = 0, count = 0;
        // Only the overlap of the cached picture and the window is compared, and count counts each
        // compared pixel. The cached pixel keeps blue in channel 0 and red in channel 2, so it is
        // rebuilt with RGB before comparing; the capture's high byte is masked off.
        for (int y = 0; y < std::min<int>(image.Height(), window.bottom - window.top); ++y)
            for (int x = 0; x < std::min<int>(image.Width(), window.right - window.left); ++x, ++count)
                if (std::uint32_t p = PixelAt(image, x, y);
                    (GetPixel(dc, x, y) & 0xFFFFFF) == RGB(ChannelOf(p, 2), ChannelOf(p, 1), ChannelOf(p, 0)))
                    ++same;
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(shot);
        // A zero count would make both thresholds meaningless.
        ASSERT_GT(count, 0);
        if (appWindow)
            EXPECT_LT(same, count / 2);
        else
            EXPECT_GT(same, count * 9 / 10);
        delete form;
    }
}

// ---- Title icon and added title

TEST_F(FormFrameTest, TitleIconShowsAndAnswersAsSystemMenu) {
    // Only the sizeable and single forms with a system menu and the icon switched on show the
    // icon; dialogs, tool windows, forms without a system menu and a switched-off icon do not.
    struct {
        const char* Name;
        TFormBorderStyle Style;
        TBorderIcons Icons;
        bool ShowAppIcon;
        bool Shown;
    } cases[] = {
        {"sizeable", bsSizeable, biSystemMenu | biMinimize | biMaximize, true, true},
        {"single", bsSingle, biSystemMenu, true, true},
        {"dialog", bsDialog, biSystemMenu, true, false},
        {"tool window", bsToolWindow, biSystemMenu, true, false},
        {"no system menu", bsSizeable, 0, true, false},
        {"icon switched off", bsSizeable, biSystemMenu, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TForm* form = MakeForm(c.Style);
        form->SetBorderIcons(c.Icons);
        Show(form);
        auto* provider = new TsSkinProvider(form);
        provider->SetShowAppIcon(c.ShowAppIcon);
        EXPECT_EQ(provider->ShowsIcon(), c.Shown);
        // Where the icon sits (or would sit) in the title.
        RECT icon{8, 6, 24, 22};
        if (c.Shown) {
            icon = provider->IconRect();
            EXPECT_EQ(icon.right - icon.left, 16);
            EXPECT_GT(icon.top, 0);
        }
        POINT onIcon = Centre(OnScreen(form, icon));
        // The same spot answers HTSYSMENU when the icon shows and HTCAPTION otherwise.
        EXPECT_EQ(HitAt(form, onIcon), c.Shown ? HTSYSMENU : HTCAPTION);
        // A double click on the icon closes the form.
        display.DoubleClick(onIcon.x, onIcon.y);
        display.PumpMessages();
        EXPECT_EQ(form->Visible(), !c.Shown);
        delete form;
    }
}

// The title's picture kept for the title buttons is the frame's top rows without the buttons,
// after every repaint: larger, smaller and of the same size.
TEST_F(FormFrameTest, TitleBackgroundFollowsTheFrameThroughResizes) {
    // The last two sizes are the same, so the band is also checked after a repaint that keeps the
    // size.
    TForm* form = MakeForm();
    Show(form);
    auto* provider = new TsSkinProvider(form);
    const SIZE sizes[] = {{320, 200}, {420, 260}, {300, 180}, {300, 180}};
    for (const SIZE& size : sizes) {
        SCOPED_TRACE(std::to_string(size.cx) + " x " + std::to_string(size.cy));
        form->SetBounds(100, 100, size.cx, size.cy);
        display.PumpMessages();
        provider->PaintAll();
        TBitmap& image = *provider->SkinData().CacheBitmap;
        // The band must be as wide as the frame picture and at least as high as the top area.
        TBitmap* band = provider->TitleBackground();
        ASSERT_NE(band, nullptr);
        ASSERT_EQ(band->Width(), image.Width());
        ASSERT_GE(band->Height(), provider->TopAreaHeight());
        // Pixels under the close, maximize and minimize buttons are skipped, since the band holds
        // the title without them.
        auto onButton = [&](int x, int y) {
            for (int code : {HTCLOSE, HTMAXBUTTON, HTMINBUTTON}) {
                const RECT r = provider->CaptionButton(code).Rect;
                if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
            }
            return false;
        };
        int wrong = 0;
        for (int y = 0; y < band->Height(); ++y)
            for (int x = 0; x < band->Width(); ++x)
                if (!onButton(x, y) && PixelAt(*band, x, y) != PixelAt(image, x, y)) ++wrong;
        EXPECT_EQ(wrong, 0);
    }
    delete form;
}

TEST_F(FormFrameTest, TitleIconGlyphs) {
    // Nothing else in the title changes between the pictures, so any difference at the icon comes
    // from the glyph.
    TForm* form = MakeForm();
    // No caption: its plate would take the icon's place in the picture without icon.
    form->SetCaption("");
    Show(form);
    auto* provider = new TsSkinProvider(form);
    provider->SetShowAppIcon(false);
    provider->PaintAll();
    // Holds the picture without icon and without caption for every later comparison.
    auto bare = NewPf32Bitmap(1, 1);
    bare->Assign(provider->SkinData().CacheBitmap.get());
    provider->SetShowAppIcon(true);
    // The icon's rectangle is read after the icon is switched on.
    RECT icon = provider->IconRect();
    POINT middle = Centre(icon);

    // A 32-bit glyph keeps its own colours.
    auto red = FilledBitmap(16, 16, 0xFFE02020u);
    provider->TitleIcon().SetGlyph(red.get());
    provider->PaintAll();
    TBitmap& image = *provider->SkinData().CacheBitmap;
    // Each of the four channels may be off by one from the glyph's colour.
    auto expectGlyphAt = [&](int x, int y, std::uint32_t colour) {
        std::uint32_t shown = PixelAt(image, x, y);
        for (int channel = 0; channel < 4; ++channel)
            EXPECT_NEAR(ChannelOf(shown, channel), ChannelOf(colour, channel), 1) << x << "," << y << " " << channel;
    };
    expectGlyphAt(middle.x, middle.y, 0xFFE02020u);

    // One larger than the icon's square is shown whole from the square's corner on.
    auto large = FilledBitmap(icon.right - icon.left + 6, icon.bottom - icon.top + 3, 0xFF20A040u);
    provider->TitleIcon().SetGlyph(large.get());
    provider->PaintAll();
    expectGlyphAt(icon.left, icon.top, 0xFF20A040u);
    expectGlyphAt(icon.left + large->Width() - 1, icon.top + large->Height() - 1, 0xFF20A040u);
    EXPECT_EQ(PixelAt(image, icon.left + large->Width(), icon.top), PixelAt(*bare, icon.left + large->Width(), icon.top));

    // Another glyph is stretched to the icon; its magenta pixels show the title.
    TBitmap keyed(8, 8, pf24bit);
    keyed.Canvas().Brush().SetColor(static_cast<TColor>(0xFF00FF));
    keyed.Canvas().FillRect(RECT{0, 0, 8, 4});
    keyed.Canvas().Brush().SetColor(static_cast<TColor>(0xFF0000));
    keyed.Canvas().FillRect(RECT{0, 4, 8, 8});
    provider->TitleIcon().SetGlyph(&keyed);
    provider->PaintAll();
    EXPECT_EQ(PixelAt(image, icon.left + 2, icon.top + 2), PixelAt(*bare, icon.left + 2, icon.top + 2));
    EXPECT_EQ(PixelAt(image, icon.left + 2, icon.bottom - 2), 0xFF0000FFu);

    // Without a glyph the system icon is drawn, opaque where it changed the title.
    provider->TitleIcon().SetGlyph(nullptr);
    provider->PaintAll();
    // Every pixel the system icon changes must be fully opaque, alpha 0xFF, and more than 16 must
    // change.
    int changed = 0;
    for (int y = icon.top; y < icon.bottom; ++y)
        for (int x = icon.left; x < icon.right; ++x)
            if (PixelAt(image, x, y) != PixelAt(*bare, x, y)) {
                ++changed;
                EXPECT_EQ(PixelAt(image, x, y) >> 24, 0xFFu);
            }
    EXPECT_GT(changed, 16);
    delete form;
}

TEST_F(FormFrameTest, AddedTitleFollowsTheCaption) {
    TForm* form = MakeForm();
    Show(form);
    auto* provider = new TsSkinProvider(form);
    // Paints anew and returns the left half of the top area's rows, where the caption and added
    // title are written.
    auto titleBand = [&] {
        provider->PaintAll();
        TBitmap& image = *provider->SkinData().CacheBitmap;
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < provider->TopAreaHeight(); ++y)
            for (int x = 0; x < image.Width() / 2; ++x) pixels.push_back(PixelAt(image, x, y));
        return pixels;
    };
    // Counts pixels whose red channel is above 150 with green below 90.
    auto reddish = [](const std::vector<std::uint32_t>& pixels) {
        int count = 0;
        for (std::uint32_t p : pixels)
            if (ChannelOf(p, 2) > 150 && ChannelOf(p, 1) < 90) ++count;
        return count;
    };
    std::vector<std::uint32_t> plain = titleBand();
    provider->AddedTitle().SetText("extra");
    std::vector<std::uint32_t> added = titleBand();
    EXPECT_NE(added, plain);
    EXPECT_EQ(reddish(added), 0);  // clNone: the title's own text colour

    TFont red;
    red.SetColor(clRed);
    provider->AddedTitle().SetFont(red);
    EXPECT_GT(reddish(titleBand()), 0);

    // Without the main caption the added title takes its place.
    provider->AddedTitle().SetFont(TFont{});
    provider->AddedTitle().Font().SetColor(clNone);
    provider->AddedTitle().SetShowMainCaption(false);
    // With only the added title drawn, the band differs from the one holding both captions.
    std::vector<std::uint32_t> alone = titleBand();
    EXPECT_NE(alone, added);
    provider->AddedTitle().SetText("");
    std::vector<std::uint32_t> empty = titleBand();
    EXPECT_NE(empty, plain);  // no caption drawn at all
    delete form;
}

// The caption is measured and written in the system's caption font, not in the frame picture's
// default font: its ink spans the caption font's width of the text.
TEST_F(FormFrameTest, CaptionIsWrittenInTheSystemCaptionFont) {
    // The caption plate adds its margins to the ink: the growth of the ink from a short to a long
    // caption is the growth of the text alone.
    const std::string shortCaption = "W", longCaption = "WWWWWWWWWWWW";
    // How much wider the long caption is than the short one in the given font; a null handle keeps
    // the canvas's own default font.
    auto growthIn = [&](HFONT handle) {
        TBitmap probe(10, 10, pf32bit);
        if (handle != nullptr) {
            TFont font;
            font.SetHandle(handle);
            probe.Canvas().SetFont(font);
        }
        return probe.Canvas().TextWidth(longCaption) - probe.Canvas().TextWidth(shortCaption);
    };
    const int captionFontGrowth = growthIn(CreateCaptionFont());
    const int defaultFontGrowth = growthIn(nullptr);
    // The check below only means something if the two fonts grow by more than 6 pixels apart.
    ASSERT_GT(std::abs(captionFontGrowth - defaultFontGrowth), 6) << "the two fonts must be told apart";

    TForm* form = MakeForm();
    form->SetBounds(100, 100, 480, 200);
    Show(form);
    auto* provider = new TsSkinProvider(form);
    auto titleBand = [&](const std::string& text) {
        form->SetCaption(text);
        provider->PaintAll();
        TBitmap& image = *provider->SkinData().CacheBitmap;
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < provider->TopAreaHeight(); ++y)
            for (int x = 0; x < image.Width(); ++x) pixels.push_back(PixelAt(image, x, y));
        return pixels;
    };
    provider->PaintAll();
    // The picture's width turns a band index into a column: x = i % width.
    const int width = provider->SkinData().CacheBitmap->Width();
    // The band with an empty caption is the background every written caption is compared with.
    const std::vector<std::uint32_t> bare = titleBand("");
    // The ink is the span from the leftmost to the rightmost differing column. If no pixel
    // differs, left stays at width and right at -1, giving a negative width.
    auto inkOf = [&](const std::string& text) {
        const std::vector<std::uint32_t> written = titleBand(text);
        int left = width, right = -1;
        for (size_t i = 0; i < bare.size() && i < written.size(); ++i)
            if (bare[i] != written[i]) {
                const int x = static_cast<int>(i % static_cast<size_t>(width));
                left = std::min(left, x);
                right = std::max(right, x);
            }
        return right - left + 1;
    };
    // The caption plate's margins appear in both inks and cancel: with inks of 30 and 118 pixels
    // the growth is 88, which must be within 2 of the caption font's growth.
    const int growth = inkOf(longCaption) - inkOf(shortCaption);
    EXPECT_NEAR(growth, captionFontGrowth, 2) << "the default font would grow by " << defaultFontGrowth;
    delete form;
}

// A form placed on a control shows its parent through a see-through face: half of the parent's
// colour shows in a face of transparency 50, where a top-level form has nothing behind it.
TEST_F(FormFrameTest, FormOnAControlShowsItsParentThroughItsFace) {
    // The host form holds a panel, and the tested form is parented to that panel.
    TForm* host = MakeForm();
    host->SetBounds(50, 50, 520, 400);
    auto* panel = new TPanel(host);
    panel->SetParent(host);
    panel->SetBounds(10, 10, 480, 340);
    TForm* form = MakeForm();
    form->SetParent(panel);
    form->SetBounds(20, 15, 300, 200);
    Show(host);
    // The frame image needs the form's window, not the form on the screen.
    form->HandleNeeded();
    auto* provider = new TsSkinProvider(form);
    // The form's skin section is set to transparency 50, normal and hot, and restored before the
    // forms are deleted.
    TsGeneralData& section = manager.Tables().Sections[static_cast<size_t>(provider->SkinData().SectionIndex)];
    const int savedTransparency = section.Transparency, savedHot = section.HotTransparency;
    section.Transparency = section.HotTransparency = 50;
    // Sets the panel's colour, marks the skin's picture dirty so it is painted anew, and returns
    // the middle pixel of the frame picture.
    auto faceWith = [&](TColor parentColour) {
        panel->SetColor(parentColour);
        provider->SkinData().BackgroundDirty = true;
        provider->PaintAll();
        TBitmap& image = *provider->SkinData().CacheBitmap;
        return PixelAt(image, image.Width() / 2, image.Height() / 2);
    };
    const std::uint32_t onRed = faceWith(clRed), onBlue = faceWith(clBlue);
    // Channels of the pixel: blue 0, green 1, red 2.
    EXPECT_NEAR(ChannelOf(onRed, 2) - ChannelOf(onBlue, 2), 127, 3);
    // Red on the red parent minus red on the blue parent, and blue the other way round, must each
    // be about half of 255; green is the same in both.
    EXPECT_NEAR(ChannelOf(onBlue, 0) - ChannelOf(onRed, 0), 127, 3);
    EXPECT_NEAR(ChannelOf(onRed, 1), ChannelOf(onBlue, 1), 1);

    // Taken out of the control, the form has nothing behind it: the parent's colour is gone.
    form->SetParent(nullptr);
    // Without a parent the face no longer depends on the panel's colour.
    EXPECT_EQ(faceWith(clRed), faceWith(clBlue));
    section.Transparency = savedTransparency;
    section.HotTransparency = savedHot;
    delete form;
    delete host;
}

// ---- Title-button hover animation

class TitleButtonFadeTest : public FormFrameTest {
protected:
    // The clock only moves by Tick. A hook counts each WM_MOUSELEAVE the form gets. After the
    // provider is attached and the buttons laid out, the close button's rectangle is turned into
    // screen coordinates and its pixels are recorded as the normal look before any hover.
    void SetUp() override {
        FormFrameTest::SetUp();
        display.Clock().SetAutoAdvance(false);
        form = MakeForm();
        Show(form);
        leaves = form->WindowProcChain().Join([this](TMessage& message, const TWndMethod& inherited) {
            if (message.Msg == WM_MOUSELEAVE) ++mouseLeaves;
            inherited(message);
        });
        provider = new TsSkinProvider(form);
        display.PumpMessages();
        provider->LayOutTitleButtons();
        closeOnScreen = OnScreen(form, provider->CaptionButton(HTCLOSE).Rect);
        normal = FrameTestScreenPixels(closeOnScreen);
    }
    // The hook leaves the chain before the form is deleted; a test that deleted the form itself
    // has set form to nullptr, and deleting nullptr does nothing.
    void TearDown() override {
        leaves.Leave();
        delete form;
    }
    const TacSBAnimation* CloseAnimation() { return provider->CaptionButton(HTCLOSE).Animation.get(); }

    TForm* form = nullptr;
    TsSkinProvider* provider = nullptr;
    TWindowProcChain::Link leaves;
    int mouseLeaves = 0;
    RECT closeOnScreen{};
    std::vector<COLORREF> normal;
};

// Hovering creates the close button's animation and its fading window.
TEST_F(TitleButtonFadeTest, HoverFadesInAndOutOnTheClock) {
    POINT close = Centre(closeOnScreen);
    display.MoveMouse(close.x, close.y);
    display.PumpMessages();
    ASSERT_NE(CloseAnimation(), nullptr);
    HWND fade = CloseAnimation()->GlowForm()->Handle();
    // The fading window is layered, does not take activation and lets the mouse through.
    LONG_PTR exStyle = GetWindowLongPtr(fade, GWL_EXSTYLE);
    EXPECT_TRUE(exStyle & WS_EX_TRANSPARENT);
    EXPECT_TRUE(exStyle & WS_EX_NOACTIVATE);
    EXPECT_TRUE(exStyle & WS_EX_LAYERED);
    RECT fadeRect{};
    GetWindowRect(fade, &fadeRect);
    // The fading window is centred on the close button within one pixel on both axes.
    EXPECT_NEAR((fadeRect.left + fadeRect.right) / 2.0, (closeOnScreen.left + closeOnScreen.right) / 2.0, 1.0);
    EXPECT_NEAR((fadeRect.top + fadeRect.bottom) / 2.0, (closeOnScreen.top + closeOnScreen.bottom) / 2.0, 1.0);

    // Distances from the normal look must not fall over ten ticks, and the last must be more than
    // twice the first. A FadeSteps of -1 then marks the fade-in as finished.
    std::vector<long> fadeIn{FrameTestDistance(FrameTestScreenPixels(closeOnScreen), normal)};
    for (int i = 0; i < 10; ++i) {
        Tick();
        fadeIn.push_back(FrameTestDistance(FrameTestScreenPixels(closeOnScreen), normal));
    }
    SavePng(CaptureScreen(), PicturePath("title_button_faded_in.png"));
    for (size_t i = 1; i < fadeIn.size(); ++i) EXPECT_GE(fadeIn[i], fadeIn[i - 1]) << i;
    EXPECT_GT(fadeIn.back(), 2 * fadeIn.front());
    EXPECT_EQ(CloseAnimation()->FadeSteps, -1);
    // The fading window takes neither the mouse nor the focus.
    EXPECT_EQ(WindowFromPoint(close), form->Handle());
    EXPECT_EQ(GetActiveWindow(), form->Handle());

    display.MoveMouse(closeOnScreen.left - 120, closeOnScreen.top + 80);  // into the client area
    display.PumpMessages();
    // Over twelve ticks the distance must not grow; the animation ends with State -1 and no fading
    // window, and the button's pixels are back to normal exactly.
    std::vector<long> fadeOut{FrameTestDistance(FrameTestScreenPixels(closeOnScreen), normal)};
    for (int i = 0; i < 12; ++i) {
        Tick();
        fadeOut.push_back(FrameTestDistance(FrameTestScreenPixels(closeOnScreen), normal));
    }
    for (size_t i = 1; i < fadeOut.size(); ++i) EXPECT_LE(fadeOut[i], fadeOut[i - 1]) << i;
    EXPECT_EQ(CloseAnimation()->State, -1);
    EXPECT_EQ(CloseAnimation()->GlowForm(), nullptr);
    EXPECT_EQ(FrameTestScreenPixels(closeOnScreen), normal);
}

TEST_F(TitleButtonFadeTest, PressShowsThePressedPictureAtOnce) {
    POINT close = Centre(closeOnScreen);
    display.MoveMouse(close.x, close.y);
    display.PumpMessages();
    // Two ticks into the fade-in the button is pressed.
    Tick(2);
    display.MouseDown();
    display.PumpMessages();
    ASSERT_NE(CloseAnimation(), nullptr);
    // The press sets State to 2 and jumps Step to FadeSteps at once, without further ticks.
    EXPECT_EQ(CloseAnimation()->State, 2);
    EXPECT_EQ(CloseAnimation()->Step, CloseAnimation()->FadeSteps);
    // Fully opaque at once: the screen shows the pressed picture itself.
    TBitmap* picture = CloseAnimation()->StateBitmap();
    ASSERT_NE(picture, nullptr);
    std::uint32_t middle = PixelAt(*picture, picture->Width() / 2, picture->Height() / 2);
    // Moves byte 2 of the picture's pixel to the low byte and byte 0 to byte 2, keeping byte 1:
    // 0xFF112233 becomes 0x332211, in the layout GetPixel returns.
    COLORREF expected = ((middle >> 16) & 0xFF) | (middle & 0xFF00) | ((middle & 0xFF) << 16);
    RECT one{close.x, close.y, close.x + 1, close.y + 1};
    EXPECT_EQ(FrameTestScreenPixels(one)[0] & 0xFFFFFF, expected);
    // The button is released with the pointer away from it, and after that no caption button is
    // pressed.
    display.MoveMouse(closeOnScreen.left - 120, closeOnScreen.top + 80);
    display.MouseUp();
    display.PumpMessages();
    EXPECT_EQ(provider->PressedCode(), 0);
}

TEST_F(TitleButtonFadeTest, LeavingAfterTheFadeInSendsOneMouseLeave) {
    POINT close = Centre(closeOnScreen);
    display.MoveMouse(close.x, close.y);
    display.PumpMessages();
    // Eleven ticks finish the fade-in, as FadeSteps -1 confirms.
    Tick(11);
    ASSERT_EQ(CloseAnimation()->FadeSteps, -1);
    // Off the form altogether: the form hears of it only from the animation.
    display.MoveMouse(closeOnScreen.right + 100, closeOnScreen.top - 60);
    display.PumpMessages();
    // Twenty ticks let the fade-out run; the hook must have counted exactly one WM_MOUSELEAVE.
    Tick(20);
    EXPECT_EQ(mouseLeaves, 1);
    EXPECT_EQ(CloseAnimation()->State, -1);
    EXPECT_EQ(FrameTestScreenPixels(closeOnScreen), normal);
}

TEST_F(TitleButtonFadeTest, WithoutGlowingTheFrameShowsTheState) {
    // With glowing off, hovering makes no animation, yet the close button's pixels change at once.
    manager.Effects.AllowGlowing = false;
    POINT close = Centre(closeOnScreen);
    display.MoveMouse(close.x, close.y);
    display.PumpMessages();
    EXPECT_EQ(CloseAnimation(), nullptr);
    EXPECT_NE(FrameTestScreenPixels(closeOnScreen), normal);
}

TEST_F(TitleButtonFadeTest, NewGlyphDropsTheHoverPictures) {
    TsTitleButton& user = provider->TitleButtons().Add();
    // The frame is redrawn and the buttons laid out again, so the new user button has a rectangle
    // before the pointer is moved onto it.
    provider->RedrawFrameNow();
    provider->LayOutTitleButtons();
    POINT centre = Centre(OnScreen(form, user.Button.Rect));
    display.MoveMouse(centre.x, centre.y);
    display.PumpMessages();
    ASSERT_NE(user.Button.Animation, nullptr);
    auto glyph = FilledBitmap(8, 8, 0xFF2060C0u);
    // Setting a glyph must drop the button's animation.
    user.SetGlyph(glyph.get());
    EXPECT_EQ(user.Button.Animation, nullptr);
}

// The window going (and made anew) takes its buttons' fades with it.
TEST_F(TitleButtonFadeTest, WindowGoingStopsTheFades) {
    POINT close = Centre(closeOnScreen);
    display.MoveMouse(close.x, close.y);
    display.PumpMessages();
    Tick(3);
    ASSERT_NE(CloseAnimation(), nullptr);
    // Recreating the window must end the close button's animation.
    form->RecreateWnd();
    display.PumpMessages();
    EXPECT_EQ(CloseAnimation(), nullptr);
}

// A form with a border window (extended borders) fades its buttons too, over the button as the
// border window shows it, whether or not the skin's glowing is allowed.
TEST_F(TitleButtonFadeTest, WithABorderWindowTheButtonsFade) {
    // Each pass makes its own form with extended borders and a border window.
    for (bool glowing : {true, false}) {
        SCOPED_TRACE(glowing ? "glowing" : "not glowing");
        manager.Effects.AllowGlowing = glowing;
        manager.SetExtendedBorders(true);
        TForm* bordered = MakeForm();
        bordered->SetBounds(200, 150, 320, 200);
        Show(bordered);
        auto* borderedProvider = new TsSkinProvider(bordered);
        display.PumpMessages();
        ASSERT_NE(borderedProvider->BorderForm(), nullptr);
        // The button is placed relative to the border window's layer, not to the form, so the
        // pointer goes to the button as the layer shows it.
        HWND layer = borderedProvider->BorderForm()->LayerHandle();
        ASSERT_NE(layer, nullptr);
        borderedProvider->LayOutTitleButtons();
        RECT image{};
        GetWindowRect(layer, &image);
        const RECT button = borderedProvider->CaptionButton(HTCLOSE).Rect;
        const RECT onScreen{image.left + button.left, image.top + button.top, image.left + button.right,
                            image.top + button.bottom};
        POINT centre = Centre(onScreen);
        display.MoveMouse(centre.x, centre.y);
        display.PumpMessages();
        const TacSBAnimation* fade = borderedProvider->CaptionButton(HTCLOSE).Animation.get();
        ASSERT_NE(fade, nullptr);
        ASSERT_NE(fade->GlowForm(), nullptr);
        RECT fadeRect{};
        GetWindowRect(fade->GlowForm()->Handle(), &fadeRect);
        // The fading window is centred on the pointer, the button's centre on the layer, within
        // one pixel.
        EXPECT_NEAR((fadeRect.left + fadeRect.right) / 2.0, centre.x, 1.0);
        EXPECT_NEAR((fadeRect.top + fadeRect.bottom) / 2.0, centre.y, 1.0);
        Tick(11);
        EXPECT_EQ(fade->FadeSteps, -1);
        if (glowing) SavePng(CaptureScreen(), PicturePath("title_button_faded_in_bordered.png"));
        // The pointer is moved off the button before the form is deleted.
        display.MoveMouse(closeOnScreen.left - 120, closeOnScreen.top + 80);
        display.PumpMessages();
        delete bordered;
    }
}

// The form may go while its buttons fade: nothing ticks on afterwards.
TEST_F(TitleButtonFadeTest, FormGoesWhileFading) {
    POINT close = Centre(closeOnScreen);
    display.MoveMouse(close.x, close.y);
    display.PumpMessages();
    Tick(3);
    // The hook leaves before the form is deleted, and form is set to nullptr so TearDown does not
    // delete it again.
    leaves.Leave();
    delete form;
    form = nullptr;
    // Fifteen ticks after the form went must leave no window on the screen, the fading window
    // included.
    Tick(15);
    EXPECT_TRUE(win::WindowsOnScreen().empty());  // the fading window went with the form
}

}  // namespace
}  // namespace parch::test
