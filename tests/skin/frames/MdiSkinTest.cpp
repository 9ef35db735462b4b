// A skinned MDI parent on the headless screen: the MDI client adapter coming and going with the
// skin and leaving in every order, a maximized child's icon and buttons in the parent's menu
// line (hit where they are painted, acting on the child), the window menu's list of children,
// and a contact sheet of the parent with a maximized and with a normal child.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "framework/Application.h"
#include "framework/ExtCtrls.h"
#include "framework/Forms.h"
#include "framework/Menus.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/display/PngFile.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Drawing.h"
#include "platform/gdi/PensBrushes.h"
#include "platform/gdi/Rects.h"
#include "platform/win/Compositor.h"
#include "platform/win/Mdi.h"
#include "platform/win/MenuBar.h"
#include "platform/win/PopupMenus.h"
#include "platform/win/Messages.h"
#include "platform/win/Painting.h"
#include "platform/win/WindowProcs.h"
#include "platform/win/WinApi.h"
#include "platform/win/WinMessages.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "skin/engine/acWindowHelpers.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sConst.h"
#include "skin/engine/sControlQueries.h"
#include "skin/engine/sSkinManager.h"
#include "skin/frames/acMDIAdapter.h"
#include "skin/frames/acSBUtils.h"
#include "skin/frames/sMDIForm.h"
#include "skin/frames/sSkinMenus.h"
#include "skin/frames/sSkinProvider.h"
#include "tests/skin/engine/PaintFixtures.h"
#include "tests/skin/engine/PicturePath.h"
#include "tests/skin/frames/MouseDragFixture.h"
#include "tests/skin/frames/OnScreenCompare.h"

namespace parch::test {
namespace {

LPARAM MdiTestPoint(POINT p) {
    return (p.x & 0xFFFF) | ((p.y & 0xFFFF) << 16);
}

// Counts what reaches the window below every subclasser put on after it.
struct MdiTestCounter {
    int ncDestroy = 0;
    int ncPaint = 0;
    int paint = 0;
    int calls = 0;
    static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
        auto* counter = reinterpret_cast<MdiTestCounter*>(data);
        ++counter->calls;
        if (msg == WM_NCDESTROY) ++counter->ncDestroy;
        if (msg == WM_NCPAINT) ++counter->ncPaint;
        if (msg == WM_PAINT) ++counter->paint;
        return DefSubclassProc(hwnd, msg, wParam, lParam);
    }
    void Join(HWND hwnd) { SetWindowSubclass(hwnd, &Proc, Id(), reinterpret_cast<DWORD_PTR>(this)); }
    void Leave(HWND hwnd) { RemoveWindowSubclass(hwnd, &Proc, Id()); }
    UINT_PTR Id() const { return reinterpret_cast<UINT_PTR>(this); }
};

// Stands for a splitter with a skin of its own: it answers as skinned.
class MdiSkinnedSplitter : public TSplitter {
public:
    using TSplitter::TSplitter;

protected:
    void WndProc(TMessage& message) override {
        if (message.Msg == SkinCommandMessage && SkinCommandOf(message.WParam) == scIsSkinned) {
            message.Result = 1;
            return;
        }
        TSplitter::WndProc(message);
    }
};

// The background requests that reach a window.
struct MdiBackdropRequests {
    std::vector<TsBackgroundRequest> seen;
    static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
        if (msg == SkinCommandMessage && SkinCommandOf(wParam) == scGetBackground && lParam != 0)
            reinterpret_cast<MdiBackdropRequests*>(data)->seen.push_back(
                *reinterpret_cast<TsBackgroundRequest*>(lParam));
        return DefSubclassProc(hwnd, msg, wParam, lParam);
    }
    void Join(HWND hwnd) { SetWindowSubclass(hwnd, &Proc, Id(), reinterpret_cast<DWORD_PTR>(this)); }
    void Leave(HWND hwnd) { RemoveWindowSubclass(hwnd, &Proc, Id()); }
    UINT_PTR Id() const { return reinterpret_cast<UINT_PTR>(this); }
};

class MdiSkinTest : public ::testing::Test {
public:
    void SetUp() override {
        LoadInternalSkin(manager);
        manager.SetExtendedBorders(extendedBorders);
        TForm* made = nullptr;
        app.CreateForm(made);
        main = made;
        main->SetFormStyle(fsMDIForm);
        main->SetBounds(40, 30, 520, 380);
        main->SetCaption("Parchwise");
        auto* menu = new TMainMenu(main);
        Add(menu->Items(), "File");
        windowItem = Add(menu->Items(), "Window");
        tileItem = Add(windowItem, "Tile");
        main->SetMenu(menu);
        main->SetWindowMenu(windowItem->Handle());
        main->Show();
        display.PumpMessages();
        provider = new TsSkinProvider(main);
        display.PumpMessages();
    }
    void TearDown() override {
        // The forms go first: a child's end repaints its parent's menu line with the skinned menus.
        app.DestroyComponents();
        ClearMenuBgCache();
        ForgetSkinableMenus(manager);
    }

    static TMenuItem* Add(TMenuItem* parent, const std::string& caption) {
        auto* item = new TMenuItem(parent);
        item->SetCaption(caption);
        parent->Add(item);
        return item;
    }
    TForm* NewChild(const std::string& caption, bool skinned = false) {
        auto* child = new TForm(&app);
        if (skinned) new TsSkinProvider(child);
        child->SetFormStyle(fsMDIChild);
        child->SetCaption(caption);
        child->SetBounds(0, 0, 220, 150);
        child->OnClose = [](TObject*, TCloseAction& action) { action = caFree; };
        child->Show();
        display.PumpMessages();
        return child;
    }
    void Maximize(TForm* child) {
        SendMessage(main->ClientHandle(), WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(child->Handle()), 0);
        display.PumpMessages();
    }
    HWND Client() const { return main->ClientHandle(); }
    TacMainWnd* ClientAdapter() const { return GetAdapterOfWnd(Client()); }

    // Screen rectangle of a frame rectangle of the parent.
    RECT OnScreen(const RECT& frame) {
        RECT window{};
        GetWindowRect(main->Handle(), &window);
        POINT origin = provider->WindowOriginInImage();
        RECT r = frame;
        OffsetRect(&r, window.left - origin.x, window.top - origin.y);
        return r;
    }
    static POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
    LRESULT HitAt(POINT screen) { return SendMessage(main->Handle(), WM_NCHITTEST, 0, MdiTestPoint(screen)); }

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
    // Pixels of an adapter's bar in a screen picture that differ from what the skin paints for
    // it, alpha aside; -1 when the skin's picture of the bar is not the bar's size.
    static int BarMismatches(TacScrollWnd& adapter, int kind, TBitmap& picture) {
        RECT bar = kind == SB_VERT ? adapter.GetVertBarRect() : adapter.GetHorzBarRect();
        TBitmap expected(1, 1, pf32bit);
        if (!adapter.PaintBar(kind, expected) || expected.Width() != bar.right - bar.left ||
            expected.Height() != bar.bottom - bar.top)
            return -1;
        TBitmap part(expected.Width(), expected.Height(), pf32bit);
        BitBlt(part.Canvas().Handle(), 0, 0, part.Width(), part.Height(), picture.Canvas().Handle(), bar.left, bar.top,
               SRCCOPY);
        int mismatches = 0;
        for (int y = 0; y < part.Height(); ++y)
            for (int x = 0; x < part.Width(); ++x)
                mismatches += ((PixelAt(part, x, y) ^ PixelAt(expected, x, y)) & 0xFFFFFF) != 0;
        return mismatches;
    }
    // The mouse pressed at a screen point, moved on with the button held, and let go.
    void PressAt(POINT p) {
        display.MoveMouse(p.x, p.y);
        display.PumpMessages();
        display.MouseDown();
        display.PumpMessages();
    }
    void HoldTo(POINT p) {
        display.MoveMouse(p.x, p.y);
        display.PumpMessages();
    }
    void Release() {
        display.MouseUp();
        display.PumpMessages();
    }
    // Opens the first menu of the parent's bar with the mouse and runs `during` inside the menu
    // loop once its popup shows; then the loop is ended.
    void DuringFirstMenu(const std::function<void()>& during) {
        constexpr UINT kPopupShown = WM_USER + 0x3B8;
        TMenuItem* first = main->Menu()->Items()->Items(0);
        if (first->Count() == 0) Add(first, "&Open");
        HWND window = main->Handle();
        HMENU bar = GetMenu(window);
        std::vector<RECT> items = win::MenuBarItemRects(window, win::MenuBarRect(window));
        RECT item{};
        for (int i = 0; i < GetMenuItemCount(bar); ++i)
            if (GetSubMenu(bar, i) == first->Handle()) item = items[static_cast<size_t>(i)];
        ASSERT_GT(item.right, item.left);
        RECT frame{};
        GetWindowRect(window, &frame);
        int popups = 0;
        auto link = main->WindowProcChain().Join([&](TMessage& m, const TWndMethod& inherited) {
            if (m.Msg == kPopupShown) {
                ++popups;
                during();
                EndMenu();
                return;
            }
            if (m.Msg == WM_INITMENUPOPUP) PostMessage(window, kPopupShown, 0, 0);
            inherited(m);
        });
        display.AdvanceTime(1000);  // a click of an earlier loop does not make this one a double click
        display.Click(frame.left + (item.left + item.right) / 2, frame.top + (item.top + item.bottom) / 2);
        app.ProcessMessages();
        app.ProcessMessages();
        link.Leave();
        EXPECT_EQ(popups, 1) << "the menu loop ran";
    }
    void ExpectHelperFormKeepsTheButtons(const char* picturePath);
    // The parent's window region's bounds (empty without a region).
    RECT RegionBox() {
        RECT box{};
        GetWindowRgnBox(main->Handle(), &box);
        return box;
    }
    // Pixels of a screen rectangle that differ from its top-left pixel.
    int InkIn(const RECT& r) {
        auto shot = Screenshot();
        HDC dc = shot->Canvas().Handle();
        COLORREF ground = GetPixel(dc, r.left, r.top) & 0xFFFFFF;
        int ink = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) ink += (GetPixel(dc, x, y) & 0xFFFFFF) != ground;
        return ink;
    }

    HeadlessDisplay display{800, 600, 0};
    TApplication app;
    TsSkinManager manager;
    TForm* main = nullptr;
    TMenuItem* windowItem = nullptr;
    TMenuItem* tileItem = nullptr;
    TsSkinProvider* provider = nullptr;
    bool extendedBorders = false;
};

// ---- The MDI area object and the client adapter

TEST_F(MdiSkinTest, ClientAdapterComesAndGoesWithTheSkin) {
    ASSERT_NE(provider->MDIForm(), nullptr);
    TacMDIWnd* adapter = provider->MDIForm()->ClientAdapter();
    ASSERT_NE(adapter, nullptr);
    EXPECT_EQ(ClientAdapter(), adapter);
    EXPECT_TRUE(WndAnswersSkinCommand(Client(), kCmdIsSkinned));
    EXPECT_EQ(provider->MDIForm()->ParentForm(), main);

    // Connecting again keeps the adapter there is.
    provider->MDIForm()->Connect();
    EXPECT_EQ(provider->MDIForm()->ClientAdapter(), adapter);

    manager.SetActive(false);
    EXPECT_EQ(provider->MDIForm(), nullptr);
    EXPECT_EQ(ClientAdapter(), nullptr);
    EXPECT_FALSE(WndAnswersSkinCommand(Client(), kCmdIsSkinned));

    manager.SetActive(true);
    display.PumpMessages();
    ASSERT_NE(provider->MDIForm(), nullptr);
    EXPECT_NE(provider->MDIForm()->ClientAdapter(), nullptr);
    EXPECT_TRUE(WndAnswersSkinCommand(Client(), kCmdIsSkinned));
}

// An activated child keeps the skinned look: a normal one the skin's title buttons, a maximized
// one its place in the parent's menu line, whose MDI area comes back when it was gone.
TEST_F(MdiSkinTest, AnActivatedChildKeepsTheSkinnedLook) {
    TForm* child = NewChild("Report", true);
    HWND window = child->Handle();
    auto style = [window] { return static_cast<DWORD>(GetWindowLongPtr(window, GWL_STYLE)); };
    ASSERT_EQ(style() & WS_SYSMENU, 0u);
    SetWindowLongPtr(window, GWL_STYLE, static_cast<LONG_PTR>(style() | WS_SYSMENU));
    SendMessage(window, WM_CHILDACTIVATE, 0, 0);
    EXPECT_EQ(style() & WS_SYSMENU, 0u);

    Maximize(child);
    provider->UpdateMDIArea(false);
    ASSERT_EQ(ClientAdapter(), nullptr);
    SendMessage(window, WM_CHILDACTIVATE, 0, 0);
    ASSERT_NE(provider->MDIForm(), nullptr);
    EXPECT_NE(ClientAdapter(), nullptr);
}

// Disabling or enabling the client paints its edge and bars again, in the state they now show.
TEST_F(MdiSkinTest, ClientFramePaintsAgainWhenDisabledOrEnabled) {
    ASSERT_NE(ClientAdapter(), nullptr);
    display.PumpMessages();
    // In front of the adapter: it sees what the adapter sends the window.
    MdiTestCounter front;
    front.Join(Client());
    for (const bool enable : {false, true}) {
        SCOPED_TRACE(enable ? "enabled" : "disabled");
        front.ncPaint = 0;
        EnableWindow(Client(), enable ? 1 : 0);
        EXPECT_GE(front.ncPaint, 1);
    }
    front.Leave(Client());
}

TEST_F(MdiSkinTest, AttachingWithoutASkinLeavesNoAdapter) {
    TsMDIForm area(*provider);
    manager.SetActive(false);
    area.AttachAdapter();
    EXPECT_EQ(area.ClientAdapter(), nullptr);
    area.Connect();
    EXPECT_EQ(area.ClientAdapter(), nullptr);
    EXPECT_EQ(ClientAdapter(), nullptr);
}

// A new menu for the parent: its frame is painted again through its own window procedure, so
// that every subclasser of the form takes part.
TEST_F(MdiSkinTest, ANewParentMenuRepaintsTheParentsFrameThroughItsWindow) {
    MdiTestCounter front;
    front.Join(main->Handle());
    SendMessage(Client(), WM_MDISETMENU, reinterpret_cast<WPARAM>(GetMenu(main->Handle())),
                reinterpret_cast<LPARAM>(windowItem->Handle()));
    EXPECT_GE(front.ncPaint, 1);
    front.Leave(main->Handle());
}

// Behind a maximized child the client paints nothing, but the skinned splitters on the form
// get their ground again from the form; a plain splitter is left to the framework.
TEST_F(MdiSkinTest, ErasingBehindAMaximizedChildRepaintsTheSkinnedSplittersOnly) {
    auto* skinned = new MdiSkinnedSplitter(main);
    skinned->SetAlign(alLeft);
    skinned->SetParent(main);
    auto* plain = new TSplitter(main);
    plain->SetAlign(alRight);
    plain->SetParent(main);
    display.PumpMessages();
    struct Case {
        const char* name;
        bool maximized;
        size_t requests;
    } cases[] = {{"normal child", false, 0}, {"maximized child", true, 1}};
    TForm* child = NewChild("Notes");
    for (const Case& c : cases) {
        if (c.maximized) Maximize(child);
        MdiBackdropRequests requests;
        requests.Join(main->Handle());
        HDC dc = GetDC(Client());
        EXPECT_EQ(SendMessage(Client(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), 1) << c.name;
        ReleaseDC(Client(), dc);
        requests.Leave(main->Handle());
        ASSERT_EQ(requests.seen.size(), c.requests) << c.name;
        if (c.requests == 0) continue;
        const TsBackgroundRequest& request = requests.seen.front();
        const RECT bounds = skinned->BoundsRect();
        EXPECT_TRUE(EqualRect(&request.R, &bounds)) << c.name;
        EXPECT_NE(request.DC, nullptr) << c.name;
        EXPECT_EQ(request.PaintIt, 1) << c.name;
    }
}

// The ground the form gives a skinned splitter behind a maximized child is the frame image's
// part behind the splitter, wherever the splitter stands (a gradient face, which only the frame
// image holds).
TEST_F(MdiSkinTest, SplittersGroundBehindAMaximizedChildIsWhatLiesBehindThem) {
    const int formIndex = GetSectionIndex(&manager, "FORM");
    ASSERT_GE(formIndex, 0);
    auto& face = const_cast<TsGeneralData&>(manager.Tables().Sections[static_cast<size_t>(formIndex)]);
    face.GradientPercent = face.HotGradientPercent = 100;
    face.GradientData = face.HotGradientData = "16711680;255;100;0;0";
    provider->SkinData().UpdateBackgroundKind(false);
    struct Case {
        const char* name;
        TAlign align;
    } cases[] = {{"left", alLeft}, {"right", alRight}, {"bottom", alBottom}};
    TForm* child = NewChild("Notes");
    Maximize(child);
    RECT window{};
    GetWindowRect(main->Handle(), &window);
    const int width = window.right - window.left;
    const int height = window.bottom - window.top;
    TBitmap sheet(static_cast<int>(std::size(cases)) * (width + 10) + 10, height + 20, pf32bit);
    sheet.Canvas().Brush().SetColor(clWhite);
    sheet.Canvas().FillRect(RECT{0, 0, sheet.Width(), sheet.Height()});
    int column = 0;
    for (const Case& c : cases) {
        auto* splitter = new MdiSkinnedSplitter(main);
        splitter->SetBounds(0, 0, 5, 5);
        splitter->SetAlign(c.align);
        splitter->SetParent(main);
        provider->SkinData().BackgroundDirty = true;
        display.PumpMessages();
        const RECT bounds = splitter->BoundsRect();
        HDC formDC = GetDC(main->Handle());
        FillRect(formDC, &bounds, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        ReleaseDC(main->Handle(), formDC);
        HDC dc = GetDC(Client());
        SendMessage(Client(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
        ReleaseDC(Client(), dc);

        TBitmap* image = provider->SkinData().CacheBitmap.get();
        ASSERT_NE(image, nullptr) << c.name;
        POINT onScreen{bounds.left, bounds.top};
        ClientToScreen(main->Handle(), &onScreen);
        const POINT inImage{provider->ClientOffsetX() + bounds.left, provider->ClientOffsetY() + bounds.top};
        auto shot = Screenshot();
        int mismatches = 0;
        for (int y = 0; y < bounds.bottom - bounds.top; ++y)
            for (int x = 0; x < bounds.right - bounds.left; ++x)
                mismatches +=
                    ((PixelAt(*shot, onScreen.x + x, onScreen.y + y) ^ PixelAt(*image, inImage.x + x, inImage.y + y)) &
                     0xFFFFFF) != 0;
        EXPECT_EQ(mismatches, 0) << c.name;
        BitBlt(sheet.Canvas().Handle(), 10 + (column++) * (width + 10), 10, width, height, shot->Canvas().Handle(),
               window.left, window.top, SRCCOPY);
        delete splitter;
    }
    ASSERT_TRUE(SavePng(sheet.Handle(), PicturePath("mdi_splitters_behind_maximized_child.png")));
}

// The client's own procedure sees WM_NCDESTROY once whatever goes first, a subclasser put on
// after the adapter keeps working when the adapter leaves, and no "ACSBSC" stays behind.
struct MdiLeaveOrder {
    const char* Name;
    std::function<void(MdiSkinTest&, MdiTestCounter&)> Run;
};

const MdiLeaveOrder kMdiLeaveOrders[] = {
    {"ProviderThenForm",
     [](MdiSkinTest& t, MdiTestCounter&) {
         delete t.provider;
         delete t.main;
     }},
    {"FormWithItsProvider", [](MdiSkinTest& t, MdiTestCounter&) { delete t.main; }},
    {"SkinThenProviderThenForm",
     [](MdiSkinTest& t, MdiTestCounter&) {
         t.manager.SetActive(false);
         delete t.provider;
         delete t.main;
     }},
    {"ClientWindowThenForm",
     [](MdiSkinTest& t, MdiTestCounter&) {
         DestroyWindow(t.main->ClientHandle());
         t.display.PumpMessages();
         delete t.main;
     }},
    {"ProviderUnderALaterSubclasser",
     [](MdiSkinTest& t, MdiTestCounter& front) {
         HWND client = t.main->ClientHandle();
         front.Join(client);
         delete t.provider;
         int before = front.calls;
         SendMessage(client, WM_NULL, 0, 0);
         EXPECT_EQ(front.calls, before + 1);
         EXPECT_EQ(GetProp(client, kAdapterProperty), nullptr);
         front.Leave(client);
         delete t.main;
     }},
};

class MdiAdapterOrderTest : public MdiSkinTest, public ::testing::WithParamInterface<int> {};

TEST_P(MdiAdapterOrderTest, ClientAdapterLeaves) {
    const MdiLeaveOrder& order = kMdiLeaveOrders[GetParam()];
    NewChild("Notes");
    HWND client = Client();
    // Put on before the adapter, the counter stands where the client's own procedure does.
    MdiTestCounter below;
    provider->UpdateMDIArea(false);
    below.Join(client);
    provider->UpdateMDIArea(true);
    ASSERT_NE(ClientAdapter(), nullptr);
    MdiTestCounter front;
    order.Run(*this, front);
    display.PumpMessages();
    EXPECT_FALSE(IsWindow(client));
    EXPECT_EQ(below.ncDestroy, 1);
    EXPECT_EQ(front.ncDestroy, 0);
}

INSTANTIATE_TEST_SUITE_P(Orders, MdiAdapterOrderTest, ::testing::Range(0, static_cast<int>(std::size(kMdiLeaveOrders))),
                         [](const ::testing::TestParamInfo<int>& info) { return kMdiLeaveOrders[info.param].Name; });

// ---- A maximized child in the parent's menu line

TEST_F(MdiSkinTest, MaximizedChildShowsItsButtonsWhereTheyAreHit) {
    NewChild("Notes");
    TForm* report = NewChild("Report");
    EXPECT_FALSE(provider->ShowsMDIButtons());

    Maximize(report);
    ASSERT_TRUE(provider->ShowsMDIButtons());
    for (int code : {kMDIChildCloseHit, kMDIChildRestoreHit, kMDIChildMinimizeHit}) {
        SCOPED_TRACE(code);
        RECT button = OnScreen(provider->MDIButton(code).Rect);
        ASSERT_GT(button.right - button.left, 0);
        EXPECT_EQ(HitAt(Centre(button)), code);
        EXPECT_GT(InkIn(button), 3) << "the skin's glyph is painted on the button";
    }
    // The three lie at the right end of the menu line, in the order minimize, restore, close.
    RECT close = provider->MDIButton(kMDIChildCloseHit).Rect;
    RECT restore = provider->MDIButton(kMDIChildRestoreHit).Rect;
    RECT minimize = provider->MDIButton(kMDIChildMinimizeHit).Rect;
    EXPECT_LT(minimize.left, restore.left);
    EXPECT_LT(restore.left, close.left);
    EXPECT_GT(close.right, main->Width() - 40);

    // Hovering lights the button up in the skin's hot look; leaving it puts the normal one back.
    RECT closeOnScreen = OnScreen(close);
    auto pixels = [&] {
        auto shot = Screenshot();
        std::vector<COLORREF> result;
        for (int y = closeOnScreen.top; y < closeOnScreen.bottom; ++y)
            for (int x = closeOnScreen.left; x < closeOnScreen.right; ++x)
                result.push_back(GetPixel(shot->Canvas().Handle(), x, y));
        return result;
    };
    const std::vector<COLORREF> normal = pixels();
    SendMessage(main->Handle(), WM_NCMOUSEMOVE, kMDIChildCloseHit, MdiTestPoint(Centre(closeOnScreen)));
    EXPECT_EQ(provider->HotCode(), kMDIChildCloseHit);
    EXPECT_EQ(provider->MDIButton(kMDIChildCloseHit).State, 1);
    EXPECT_NE(pixels(), normal);
    POINT caption{closeOnScreen.left - 150, closeOnScreen.top - 20};
    SendMessage(main->Handle(), WM_NCMOUSEMOVE, HTCAPTION, MdiTestPoint(caption));
    EXPECT_EQ(provider->MDIButton(kMDIChildCloseHit).State, 0);
    EXPECT_EQ(pixels(), normal);

    SendMessage(main->ClientHandle(), WM_MDIRESTORE, reinterpret_cast<WPARAM>(report->Handle()), 0);
    display.PumpMessages();
    EXPECT_FALSE(provider->ShowsMDIButtons());
    EXPECT_NE(HitAt(Centre(closeOnScreen)), kMDIChildCloseHit);
    EXPECT_EQ(InkIn(closeOnScreen), 0) << "the menu line is plain where the close button was";
}

// The maximized child's icon stands at the start of the parent's menu line, one pixel in from
// the line's start and as tall as the line but for a pixel above and below.
TEST_F(MdiSkinTest, MaximizedChildsIconFillsTheStartOfTheMenuLine) {
    constexpr COLORREF kIconColour = RGB(200, 30, 160);
    TForm* report = NewChild("Report");
    std::vector<std::uint32_t> colour(32 * 32, 0xFF000000u | (GetRValue(kIconColour) << 16) |
                                                   (GetGValue(kIconColour) << 8) | GetBValue(kIconColour));
    ICONINFO parts{};
    parts.fIcon = 1;
    parts.hbmColor = CreateBitmap(32, 32, 1, 32, colour.data());
    parts.hbmMask = CreateBitmap(32, 32, 1, 1, nullptr);
    report->Icon().SetHandle(CreateIconIndirect(&parts));
    DeleteObject(parts.hbmColor);
    DeleteObject(parts.hbmMask);
    Maximize(report);
    ASSERT_TRUE(provider->ShowsMDIButtons());
    HMENU bar = GetMenu(main->Handle());
    MENUITEMINFO info;
    info.fMask = MIIM_DATA;
    ASSERT_TRUE(GetMenuItemInfo(bar, 0, 1, &info));
    ASSERT_EQ(info.dwItemData, kMdiBarIconData);
    std::vector<RECT> items = win::MenuBarItemRects(main->Handle(), win::MenuBarRect(main->Handle()));
    ASSERT_FALSE(items.empty());
    RECT window{};
    GetWindowRect(main->Handle(), &window);
    RECT item = items[0];
    OffsetRect(&item, window.left, window.top);
    const int side = item.bottom - item.top - 2;
    ASSERT_GT(side, 16);
    auto shot = Screenshot();
    HDC dc = shot->Canvas().Handle();
    for (POINT corner : {POINT{item.left + 1, item.top + 1}, POINT{item.left + side, item.top + side},
                         POINT{item.left + 1, item.top + side}, POINT{item.left + side, item.top + 1}}) {
        SCOPED_TRACE(testing::Message() << corner.x - item.left << "," << corner.y - item.top);
        EXPECT_EQ(GetPixel(dc, corner.x, corner.y) & 0xFFFFFF, kIconColour);
    }
    EXPECT_NE(GetPixel(dc, item.left, item.top + 1) & 0xFFFFFF, kIconColour) << "the line's first column";
    EXPECT_NE(GetPixel(dc, item.left + 1, item.top + side + 1) & 0xFFFFFF, kIconColour) << "below the icon";
}

// The parent's menu line loses the maximized child's icon and buttons when the child leaves:
// minimized while skinned, or its window destroyed while its skin is off.
TEST_F(MdiSkinTest, LeavingMaximizedChildRepaintsTheParentsFrameAndClient) {
    for (bool destroyed : {false, true}) {
        SCOPED_TRACE(destroyed ? "destroyed" : "minimized");
        TForm* report = NewChild("Report", true);
        Maximize(report);
        ASSERT_TRUE(provider->ShowsMDIButtons());
        MdiTestCounter parentSeen;
        MdiTestCounter clientSeen;
        parentSeen.Join(main->Handle());
        clientSeen.Join(Client());
        if (destroyed) {
            auto* childProvider = reinterpret_cast<TsSkinProvider*>(
                SendMessage(report->Handle(), SkinCommandMessage, static_cast<WPARAM>(scGetProvider) << 16, 0));
            ASSERT_NE(childProvider, nullptr);
            childProvider->SkinData().SetSkinSection("NO SUCH SECTION");
            DestroyWindow(report->Handle());
        } else {
            SendMessage(report->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
        }
        EXPECT_GT(parentSeen.ncPaint, 0);
        EXPECT_GT(clientSeen.ncPaint, 0);
        parentSeen.Leave(main->Handle());
        clientSeen.Leave(Client());
        display.PumpMessages();
        EXPECT_FALSE(provider->ShowsMDIButtons());
        auto shot = Screenshot();
        ASSERT_TRUE(SavePng(shot->Handle(), destroyed ? PicturePath("mdi_child_destroyed.png")
                                                      : PicturePath("mdi_child_minimized.png")));
        delete report;
    }
}

// A refresh of the skin on a parent with a maximized child paints the parent's frame (the menu
// line with the child's title) at once, and the child anew.
TEST_F(MdiSkinTest, ARefreshWithAMaximizedChildPaintsTheParentsFrameAtOnceAndTheChild) {
    TForm* report = NewChild("Report");
    Maximize(report);
    ASSERT_TRUE(provider->ShowsMDIButtons());
    MdiTestCounter parentSeen;
    MdiTestCounter childSeen;
    parentSeen.Join(main->Handle());
    childSeen.Join(report->Handle());
    SendMessage(main->Handle(), SkinCommandMessage, SkinCommandWParam(scRefreshFromSkin, 0),
                reinterpret_cast<LPARAM>(&manager));
    EXPECT_GT(parentSeen.ncPaint, 0) << "the parent's frame waits for the next paint";
    display.PumpMessages();
    EXPECT_GT(childSeen.paint, 0);
    parentSeen.Leave(main->Handle());
    childSeen.Leave(report->Handle());
}

// Deleting a maximized skinned child: its window goes while its provider still hooks it, so the
// parent's title and menu line are the skin's again at once, as they were before the child came,
// without waiting for the parent's next paint.
TEST_F(MdiSkinTest, DeletingAMaximizedSkinnedChildRestoresTheParentsTopAtOnce) {
    RECT window{};
    GetWindowRect(main->Handle(), &window);
    RECT client{};
    GetWindowRect(Client(), &client);
    const RECT top{window.left, window.top, window.right, client.top};
    // Pixels of the parent's title and menu line that differ between two screen pictures.
    auto differing = [&top](TBitmap& one, TBitmap& other) {
        int count = 0;
        for (int y = top.top; y < top.bottom; ++y)
            for (int x = top.left; x < top.right; ++x)
                count += ((PixelAt(one, x, y) ^ PixelAt(other, x, y)) & 0xFFFFFF) != 0;
        return count;
    };
    auto alone = Screenshot();

    TForm* report = NewChild("Report", true);
    Maximize(report);
    ASSERT_TRUE(provider->ShowsMDIButtons());
    auto maximized = Screenshot();
    ASSERT_GT(differing(*maximized, *alone), 0) << "the child's icon and buttons show in the menu line";

    MdiTestCounter parentSeen;
    parentSeen.Join(main->Handle());
    delete report;
    EXPECT_GT(parentSeen.ncPaint, 0) << "the parent's frame is painted at the child's end";
    parentSeen.Leave(main->Handle());
    EXPECT_FALSE(provider->ShowsMDIButtons());
    auto deleted = Screenshot();
    EXPECT_EQ(differing(*deleted, *alone), 0);

    const int width = window.right - window.left;
    const int height = client.top - window.top;
    TBitmap sheet(width + 20, 3 * (height + 10) + 10, pf32bit);
    sheet.Canvas().Brush().SetColor(clWhite);
    sheet.Canvas().FillRect(RECT{0, 0, sheet.Width(), sheet.Height()});
    int row = 0;
    for (TBitmap* shot : {alone.get(), maximized.get(), deleted.get()})
        BitBlt(sheet.Canvas().Handle(), 10, 10 + (row++) * (height + 10), width, height, shot->Canvas().Handle(),
               window.left, window.top, SRCCOPY);
    ASSERT_TRUE(SavePng(sheet.Handle(), PicturePath("mdi_maximized_child_deleted.png")));
}

// ---- A skinned child's own messages

TsSkinProvider* MdiProviderOf(TForm* form) {
    return reinterpret_cast<TsSkinProvider*>(
        SendMessage(form->Handle(), SkinCommandMessage, static_cast<WPARAM>(scGetProvider) << 16, 0));
}

// The child that stands in its parent's frame: the one last activated or maximized, none once it
// is restored, never one whose provider is gone.
TEST_F(MdiSkinTest, TheActiveChildProviderFollowsActivationMaximizingAndRestoring) {
    TForm* notes = NewChild("Notes", true);
    TForm* report = NewChild("Report", true);
    EXPECT_EQ(TsSkinProvider::ActiveMDIChildProvider(), MdiProviderOf(report)) << "made last";
    SendMessage(Client(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(notes->Handle()), 0);
    EXPECT_EQ(TsSkinProvider::ActiveMDIChildProvider(), MdiProviderOf(notes)) << "activated";
    SendMessage(Client(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(report->Handle()), 0);
    SendMessage(notes->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_EQ(TsSkinProvider::ActiveMDIChildProvider(), MdiProviderOf(notes)) << "maximized";
    SendMessage(notes->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_EQ(TsSkinProvider::ActiveMDIChildProvider(), nullptr) << "restored";
    SendMessage(Client(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(report->Handle()), 0);
    TsSkinProvider* gone = MdiProviderOf(report);
    delete report;
    EXPECT_NE(TsSkinProvider::ActiveMDIChildProvider(), gone) << "deleted";
    delete notes;
    EXPECT_EQ(TsSkinProvider::ActiveMDIChildProvider(), nullptr) << "all deleted";
}

// Hovering a normal child's minimize, maximize or close button takes WS_SYSMENU off again (the
// window system would draw its own buttons over the skin's); the rest of the caption leaves it.
TEST_F(MdiSkinTest, HoveringAChildsCaptionButtonKeepsItsSystemMenuStyleOff) {
    TForm* child = NewChild("Report", true);
    TsSkinProvider* childProvider = MdiProviderOf(child);
    ASSERT_NE(childProvider, nullptr);
    HWND window = child->Handle();
    childProvider->LayOutTitleButtons();
    RECT frame{};
    GetWindowRect(window, &frame);
    auto onScreen = [&frame](const RECT& r) {
        return POINT{frame.left + (r.left + r.right) / 2, frame.top + (r.top + r.bottom) / 2};
    };
    struct Case {
        const char* name;
        POINT at;
        LRESULT hit;
        bool systemMenuAfter;
    } cases[] = {
        {"close", onScreen(childProvider->CaptionButton(HTCLOSE).Rect), HTCLOSE, false},
        {"maximize", onScreen(childProvider->CaptionButton(HTMAXBUTTON).Rect), HTMAXBUTTON, false},
        {"minimize", onScreen(childProvider->CaptionButton(HTMINBUTTON).Rect), HTMINBUTTON, false},
        {"caption", POINT{frame.left + 60, frame.top + childProvider->CaptionHeight() / 2 + 2}, HTCAPTION, true},
    };
    auto style = [window] { return static_cast<DWORD>(GetWindowLongPtr(window, GWL_STYLE)); };
    for (const Case& c : cases) {
        SetWindowLongPtr(window, GWL_STYLE, static_cast<LONG_PTR>(style() | WS_SYSMENU));
        EXPECT_EQ(SendMessage(window, WM_NCHITTEST, 0, MdiTestPoint(c.at)), c.hit) << c.name;
        EXPECT_EQ((style() & WS_SYSMENU) != 0, c.systemMenuAfter) << c.name;
    }
}

// A click on a minimized child's caption opens the child's system menu where it was let go (the
// skin took the child's WS_SYSMENU, so the window system opens none); a drag only moves it.
TEST_F(MdiSkinTest, AClickOnAMinimizedChildsCaptionOpensItsSystemMenu) {
    TForm* child = NewChild("Report", true);
    TsSkinProvider* childProvider = MdiProviderOf(child);
    ASSERT_NE(childProvider, nullptr);
    SendMessage(child->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    display.PumpMessages();
    ASSERT_TRUE(IsIconic(child->Handle()));
    RECT frame{};
    GetWindowRect(child->Handle(), &frame);
    POINT caption{frame.left, frame.top + childProvider->CaptionHeight() / 2 + 2};
    while (caption.x < frame.right && SendMessage(child->Handle(), WM_NCHITTEST, 0, MdiTestPoint(caption)) != HTCAPTION)
        ++caption.x;
    caption.x += 2;
    ASSERT_LT(caption.x, frame.right);

    bool opened = false;
    POINT openedAt{-1, -1};
    auto close = child->WindowProcChain().Join([&](TMessage& m, const TWndMethod& inherited) {
        constexpr UINT kShown = WM_USER + 0x3A2;
        if (m.Msg == WM_INITMENUPOPUP && !opened) {
            opened = true;
            PostMessage(child->Handle(), kShown, 0, 0);
        }
        if (m.Msg == kShown) {
            RECT popup{};
            if (HWND menu = FindWindow("#32768", nullptr)) GetWindowRect(menu, &popup);
            openedAt = POINT{popup.left, popup.top};
            display.PressKey(VK_ESCAPE);
            return;
        }
        inherited(m);
    });
    DragMouse(display, caption, caption, 48);
    display.PumpMessages();
    EXPECT_TRUE(opened);
    EXPECT_EQ(openedAt.x, caption.x);
    EXPECT_TRUE(IsIconic(child->Handle()));

    // A drag moves the icon and opens nothing.
    opened = false;
    DragMouse(display, caption, POINT{caption.x + 40, caption.y - 30}, 48);
    display.PumpMessages();
    EXPECT_FALSE(opened);
    RECT moved{};
    GetWindowRect(child->Handle(), &moved);
    EXPECT_NE(moved.left, frame.left);
}

// A child maximized or restored by its command: the parent's frame and client are painted at once,
// with the child's icon and buttons in the menu line or without them.
TEST_F(MdiSkinTest, MaximizingOrRestoringAChildRepaintsTheParentAtOnce) {
    struct Case {
        const char* name;
        bool maximizedBefore;
        UINT command;
    } cases[] = {{"maximized", false, SC_MAXIMIZE}, {"restored", true, SC_RESTORE}};
    for (const Case& c : cases) {
        TForm* child = NewChild("Report", true);
        if (c.maximizedBefore) Maximize(child);
        ASSERT_EQ(provider->ShowsMDIButtons(), c.maximizedBefore) << c.name;
        MdiTestCounter parentSeen;
        MdiTestCounter clientSeen;
        parentSeen.Join(main->Handle());
        clientSeen.Join(Client());
        SendMessage(child->Handle(), WM_SYSCOMMAND, c.command, 0);
        EXPECT_GT(parentSeen.ncPaint, 0) << c.name;
        EXPECT_GT(clientSeen.ncPaint, 0) << c.name;
        parentSeen.Leave(main->Handle());
        clientSeen.Leave(Client());
        EXPECT_EQ(provider->ShowsMDIButtons(), !c.maximizedBefore) << c.name;
        delete child;
        display.PumpMessages();
    }
}

// A child told it is maximized marks the parent's frame for painting with its icon and buttons.
TEST_F(MdiSkinTest, AChildSizedMaximizedRepaintsTheParentsFrame) {
    TForm* child = NewChild("Report", true);
    Maximize(child);
    MdiTestCounter parentSeen;
    parentSeen.Join(main->Handle());
    RECT area{};
    GetClientRect(child->Handle(), &area);
    SendMessage(child->Handle(), WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(area.right, area.bottom));
    display.PumpMessages();
    EXPECT_GT(parentSeen.ncPaint, 0);
    parentSeen.Leave(main->Handle());
}

// A press captures the mouse; only a release over the pressed button acts on the child.
TEST_F(MdiSkinTest, ButtonsActOnTheActiveChildOnlyWhenReleasedOverThem) {
    struct Case {
        const char* Name;
        int Pressed;
        int ReleasedOver;
        WPARAM Command;  // 0: none
    };
    const Case cases[] = {
        {"close", kMDIChildCloseHit, kMDIChildCloseHit, SC_CLOSE},
        {"restore", kMDIChildRestoreHit, kMDIChildRestoreHit, SC_RESTORE},
        {"minimize", kMDIChildMinimizeHit, kMDIChildMinimizeHit, SC_MINIMIZE},
        {"close, slid to restore", kMDIChildCloseHit, kMDIChildRestoreHit, 0},
        {"minimize, slid into the client", kMDIChildMinimizeHit, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TForm* child = NewChild(c.Name);
        Maximize(child);
        ASSERT_TRUE(provider->ShowsMDIButtons());
        std::vector<WPARAM> commands;
        auto link = child->WindowProcChain().Join([&commands](TMessage& m, const TWndMethod& inherited) {
            if (m.Msg == WM_SYSCOMMAND) commands.push_back(m.WParam & 0xFFF0);
            inherited(m);
        });
        POINT press = Centre(OnScreen(provider->MDIButton(c.Pressed).Rect));
        POINT release = c.ReleasedOver ? Centre(OnScreen(provider->MDIButton(c.ReleasedOver).Rect))
                                       : POINT{press.x - 200, press.y + 150};
        SendMessage(main->Handle(), WM_NCLBUTTONDOWN, static_cast<WPARAM>(c.Pressed), MdiTestPoint(press));
        EXPECT_EQ(GetCapture(), main->Handle());
        EXPECT_EQ(provider->PressedCode(), c.Pressed);
        POINT local = main->ScreenToClient(release);
        SendMessage(main->Handle(), WM_LBUTTONUP, 0, MdiTestPoint(local));
        display.PumpMessages();
        EXPECT_EQ(GetCapture(), nullptr);
        EXPECT_EQ(provider->PressedCode(), 0);
        if (c.Command == 0) {
            EXPECT_TRUE(commands.empty());
            EXPECT_TRUE(IsZoomed(child->Handle()));
        } else {
            ASSERT_EQ(commands.size(), 1u);
            EXPECT_EQ(commands[0], c.Command);
        }
        if (c.Command == SC_CLOSE) {
            EXPECT_EQ(main->MDIChildCount(), 0) << "the child closed and was freed";
            EXPECT_FALSE(provider->ShowsMDIButtons());
            continue;
        }
        link.Leave();
        EXPECT_EQ(IsIconic(child->Handle()) != 0, c.Command == SC_MINIMIZE);
        EXPECT_EQ(IsZoomed(child->Handle()) != 0, c.Command == 0);
        delete child;
        display.PumpMessages();
    }
}

// The parent's menu-line buttons ask the active child's system menu: a child without a minimize
// box shows the minimize button dimmed, and a click on it does nothing; restore and close act.
TEST_F(MdiSkinTest, DimmedButtonsOfAChildThatForbidsThemDoNothing) {
    const struct {
        const char* what;
        bool skinned;
        int button;
        WPARAM command;  // 0: none
    } cases[] = {{"minimize, child without a provider", false, kMDIChildMinimizeHit, 0},
                 {"minimize, skinned child", true, kMDIChildMinimizeHit, 0},
                 {"restore, skinned child", true, kMDIChildRestoreHit, SC_RESTORE}};
    for (const auto& c : cases) {
        TForm* child = NewChild(c.what, c.skinned);
        child->SetBorderIcons(biSystemMenu | biMaximize);
        Maximize(child);
        ASSERT_TRUE(provider->ShowsMDIButtons()) << c.what;
        std::vector<WPARAM> commands;
        auto link = child->WindowProcChain().Join([&commands](TMessage& m, const TWndMethod& inherited) {
            if (m.Msg == WM_SYSCOMMAND) commands.push_back(m.WParam & 0xFFF0);
            inherited(m);
        });
        POINT at = Centre(OnScreen(provider->MDIButton(c.button).Rect));
        SendMessage(main->Handle(), WM_NCLBUTTONDOWN, static_cast<WPARAM>(c.button), MdiTestPoint(at));
        SendMessage(main->Handle(), WM_LBUTTONUP, 0, MdiTestPoint(main->ScreenToClient(at)));
        display.PumpMessages();
        EXPECT_EQ(GetCapture(), nullptr) << c.what;
        EXPECT_EQ(provider->PressedCode(), 0) << c.what;
        if (c.command == 0) {
            EXPECT_TRUE(commands.empty()) << c.what;
            EXPECT_TRUE(IsZoomed(child->Handle())) << c.what;
        } else {
            EXPECT_EQ(commands, std::vector<WPARAM>{c.command}) << c.what;
        }
        link.Leave();
        delete child;
        display.PumpMessages();
    }
}

// While a menu of the bar is open the window system draws the bar itself: the skinned line
// with the child's buttons is what shows all the same.
TEST_F(MdiSkinTest, ButtonsKeepTheirSkinWhileAMenuIsOpen) {
    constexpr UINT kPopupShown = WM_USER + 0x3B7;
    TMenuItem* file = main->Menu()->Items()->Items(0);
    Add(file, "&Open");
    Maximize(NewChild("Notes", true));
    ASSERT_TRUE(provider->ShowsMDIButtons());
    RECT close = OnScreen(provider->MDIButton(kMDIChildCloseHit).Rect);
    auto pixels = [&] {
        auto shot = Screenshot();
        std::vector<COLORREF> result;
        for (int y = close.top; y < close.bottom; ++y)
            for (int x = close.left; x < close.right; ++x) result.push_back(GetPixel(shot->Canvas().Handle(), x, y));
        return result;
    };
    const std::vector<COLORREF> before = pixels();

    HWND window = main->Handle();
    HMENU bar = GetMenu(window);
    std::vector<RECT> items = win::MenuBarItemRects(window, win::MenuBarRect(window));
    RECT fileItem{};
    for (int i = 0; i < GetMenuItemCount(bar); ++i)
        if (GetSubMenu(bar, i) == file->Handle()) fileItem = items[static_cast<size_t>(i)];
    ASSERT_GT(fileItem.right, fileItem.left);
    RECT frame{};
    GetWindowRect(window, &frame);

    int popups = 0;
    std::vector<COLORREF> during;
    auto link = main->WindowProcChain().Join([&](TMessage& m, const TWndMethod& inherited) {
        if (m.Msg == kPopupShown) {
            ++popups;
            during = pixels();
            EndMenu();
            return;
        }
        if (m.Msg == WM_INITMENUPOPUP) PostMessage(window, kPopupShown, 0, 0);
        inherited(m);
    });
    display.Click(frame.left + (fileItem.left + fileItem.right) / 2, frame.top + (fileItem.top + fileItem.bottom) / 2);
    app.ProcessMessages();
    app.ProcessMessages();
    EXPECT_EQ(popups, 1);
    EXPECT_EQ(during, before);
    EXPECT_EQ(pixels(), before);
}

// While a menu loop runs on the parent, a helper form right above the right end of its menu
// line shows the frame image's part there, the child's skinned buttons on it; it goes with the
// loop.
void MdiSkinTest::ExpectHelperFormKeepsTheButtons(const char* picturePath) {
    Maximize(NewChild("Notes", true));
    ASSERT_TRUE(provider->ShowsMDIButtons());
    HWND window = main->Handle();
    HWND helper = nullptr;
    std::unique_ptr<TBitmap> shot;
    DuringFirstMenu([&] {
        auto* form = dynamic_cast<TForm*>(app.FindComponent("acMDIIcons"));
        ASSERT_NE(form, nullptr) << "owned by the application";
        helper = form->Handle();
        EXPECT_EQ(form->Tag, kHelperFormTag);
        EXPECT_EQ(form->BorderStyle(), bsNone);
        EXPECT_TRUE(IsWindowVisible(helper));
        EXPECT_EQ(GetActiveWindow(), window) << "shown without activation";

        RECT frame{};
        GetWindowRect(window, &frame);
        const int border = GetSystemMetrics(SM_CXFRAME);
        const RECT expected{frame.right - border - 60, frame.top + border + GetSystemMetrics(SM_CYCAPTION),
                            frame.right - border,
                            frame.top + border + GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYMENU) + 3};
        RECT place{};
        GetWindowRect(helper, &place);
        ASSERT_EQ(place, expected);
        for (int code : {kMDIChildCloseHit, kMDIChildRestoreHit, kMDIChildMinimizeHit}) {
            RECT button = OnScreen(provider->MDIButton(code).Rect);
            RECT inside{};
            IntersectRect(&inside, &button, &place);
            EXPECT_EQ(inside, button) << "button " << code << " lies on the helper form";
        }

        // Its picture is the frame image's part under it, and the screen shows it.
        TBitmap* image = provider->SkinData().CacheBitmap.get();
        ASSERT_NE(image, nullptr);
        const POINT origin = provider->WindowOriginInImage();
        HBITMAP captured = CaptureWindow(helper);
        TBitmap picture(60, place.bottom - place.top, pf32bit);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, captured);
        BitBlt(picture.Canvas().Handle(), 0, 0, picture.Width(), picture.Height(), dc, 0, 0, SRCCOPY);
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(captured);
        shot = Screenshot();
        int fromImage = 0;
        int onScreen = 0;
        for (int y = 0; y < picture.Height(); ++y)
            for (int x = 0; x < picture.Width(); ++x) {
                const std::uint32_t pixel = PixelAt(picture, x, y) & 0xFFFFFF;
                const int imageX = origin.x + place.left - frame.left + x;
                const int imageY = origin.y + place.top - frame.top + y;
                fromImage += (PixelAt(*image, imageX, imageY) & 0xFFFFFF) != pixel;
                onScreen += (PixelAt(*shot, place.left + x, place.top + y) & 0xFFFFFF) != pixel;
            }
        EXPECT_EQ(fromImage, 0);
        EXPECT_EQ(onScreen, 0);
    });
    EXPECT_FALSE(IsWindow(helper));
    EXPECT_EQ(app.FindComponent("acMDIIcons"), nullptr);
    ASSERT_NE(shot, nullptr);

    // The parent during the loop, and the right end of its menu line four times enlarged.
    RECT frame{};
    GetWindowRect(window, &frame);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    constexpr int kZoom = 4;
    constexpr int kPart = 110;
    const int partHeight =
        GetSystemMetrics(SM_CXFRAME) + GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYMENU) + 12;
    TBitmap sheet(width + 20, height + kZoom * partHeight + 30, pf32bit);
    sheet.Canvas().Brush().SetColor(clWhite);
    sheet.Canvas().FillRect(RECT{0, 0, sheet.Width(), sheet.Height()});
    BitBlt(sheet.Canvas().Handle(), 10, 10, width, height, shot->Canvas().Handle(), frame.left, frame.top, SRCCOPY);
    StretchBlt(sheet.Canvas().Handle(), 10, height + 20, kZoom * kPart, kZoom * partHeight, shot->Canvas().Handle(),
               frame.right - kPart, frame.top, kPart, partHeight, SRCCOPY);
    ASSERT_TRUE(SavePng(sheet.Handle(), picturePath));
}

TEST_F(MdiSkinTest, AMenuLoopKeepsTheSkinnedButtonsOnAHelperForm) {
    ExpectHelperFormKeepsTheButtons(PicturePath("mdi_menu_loop_buttons.png").c_str());
}

// The helper form goes with the loop also when the skin went meanwhile, and at once with the
// provider whose frame image it shows.
TEST_F(MdiSkinTest, TheHelperFormNeverOutlivesTheLoopOrItsProvider) {
    struct Case {
        const char* name;
        bool freeProvider;
        bool goneAtOnce;
    } cases[] = {{"skin removed", false, false}, {"provider freed", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TForm* child = NewChild("Notes");
        Maximize(child);
        HWND helper = nullptr;
        bool goneInLoop = false;
        DuringFirstMenu([&] {
            auto* form = dynamic_cast<TForm*>(app.FindComponent("acMDIIcons"));
            ASSERT_NE(form, nullptr);
            helper = form->Handle();
            if (c.freeProvider) {
                delete provider;
                provider = nullptr;
            } else {
                manager.SetActive(false);
            }
            goneInLoop = !IsWindow(helper);
        });
        EXPECT_EQ(goneInLoop, c.goneAtOnce);
        EXPECT_FALSE(IsWindow(helper));
        EXPECT_EQ(app.FindComponent("acMDIIcons"), nullptr);
        delete child;
        if (!provider) provider = new TsSkinProvider(main);
        manager.SetActive(true);
        display.PumpMessages();
    }
}

// The helper form comes only when the menu line holds a maximized child's buttons to keep.
TEST_F(MdiSkinTest, AMenuLoopBringsTheHelperFormOnlyOverAMaximizedChild) {
    struct Case {
        const char* name;
        bool child;
        bool maximized;
    } cases[] = {{"no child", false, false}, {"normal child", true, false}, {"maximized child", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TForm* child = c.child ? NewChild("Notes", true) : nullptr;
        if (c.maximized) Maximize(child);
        bool seen = false;
        DuringFirstMenu([&] { seen = app.FindComponent("acMDIIcons") != nullptr; });
        EXPECT_EQ(seen, c.maximized);
        delete child;
        display.PumpMessages();
    }
}

// ---- The window menu

TEST_F(MdiSkinTest, WindowMenuListsTheChildrenAsSkinnedItems) {
    TForm* notes = NewChild("Notes");
    TForm* report = NewChild("Report");
    Maximize(report);
    HMENU popup = windowItem->Handle();
    auto initPopup = [&] { return SendMessage(main->Handle(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 1); };
    auto captions = [&] {
        std::vector<std::string> result;
        for (int i = 0; i < windowItem->Count(); ++i) result.push_back(windowItem->Items(i)->Caption());
        return result;
    };
    initPopup();
    // The application's own item stays; each child is listed once, the active one checked.
    EXPECT_EQ(captions(), (std::vector<std::string>{"Tile", "-", "Report", "Notes"}));
    EXPECT_EQ(GetMenuItemCount(popup), 4) << "the client's own entries gave way";
    EXPECT_TRUE(windowItem->Items(2)->Checked());
    EXPECT_FALSE(windowItem->Items(3)->Checked());
    TsSkinableMenus& menus = SkinableMenusOf(manager);
    EXPECT_TRUE(menus.HasPopupHandlers(*windowItem->Items(3)));
    // Rebuilding the list kept the maximized child's items in the bar.
    HMENU bar = GetMenu(main->Handle());
    int mdiItems = 0;
    for (int i = 0; i < GetMenuItemCount(bar); ++i) {
        MENUITEMINFO info;
        info.fMask = MIIM_DATA;
        GetMenuItemInfo(bar, static_cast<UINT>(i), 1, &info);
        mdiItems += info.dwItemData >= kMdiBarIconData && info.dwItemData <= kMdiBarCloseData;
    }
    EXPECT_EQ(mdiItems, 4);
    EXPECT_EQ(HitAt(Centre(OnScreen(provider->MDIButton(kMDIChildCloseHit).Rect))), kMDIChildCloseHit);

    windowItem->Items(3)->Click();
    display.PumpMessages();
    EXPECT_EQ(main->ActiveMDIChild(), notes);

    // Opening again lists them anew, not twice.
    initPopup();
    EXPECT_EQ(captions(), (std::vector<std::string>{"Tile", "-", "Notes", "Report"}));
    EXPECT_TRUE(windowItem->Items(2)->Checked());
    // With no children left the list and its line go.
    delete notes;
    delete report;
    display.PumpMessages();
    initPopup();
    EXPECT_EQ(captions(), (std::vector<std::string>{"Tile"}));
}

// With extended borders the frame image is larger than the form: the client's part of it and
// the buttons' places are found at the form's place inside it.
class MdiBorderWindowTest : public MdiSkinTest {
public:
    MdiBorderWindowTest() { extendedBorders = true; }
};

TEST_F(MdiBorderWindowTest, AMenuLoopKeepsTheSkinnedButtonsOnAHelperForm) {
    ASSERT_NE(provider->BorderForm(), nullptr);
    ExpectHelperFormKeepsTheButtons(PicturePath("mdi_menu_loop_buttons_border_window.png").c_str());
}

TEST_F(MdiBorderWindowTest, AreaAndButtonsLieAtTheFormsPlaceInTheImage) {
    ASSERT_NE(provider->BorderForm(), nullptr);
    POINT origin = provider->WindowOriginInImage();
    ASSERT_GT(origin.x + origin.y, 0);
    TForm* child = NewChild("Notes", true);
    int areaIndex = GetSectionIndex(&manager, "MDIAREA");
    COLORREF areaColour =
        static_cast<COLORREF>(manager.Tables().Sections[static_cast<size_t>(areaIndex)].Color) & 0xFFFFFF;
    RECT client{};
    GetWindowRect(Client(), &client);
    auto shot = Screenshot();
    EXPECT_EQ(GetPixel(shot->Canvas().Handle(), client.right - 12, client.bottom - 12) & 0xFFFFFF, areaColour);

    Maximize(child);
    ASSERT_TRUE(provider->ShowsMDIButtons());
    for (int code : {kMDIChildCloseHit, kMDIChildRestoreHit, kMDIChildMinimizeHit}) {
        SCOPED_TRACE(code);
        RECT button = OnScreen(provider->MDIButton(code).Rect);
        EXPECT_EQ(HitAt(Centre(button)), code);
        EXPECT_GT(InkIn(button), 3);
    }
}

// ---- What it looks like

// The client shows the skin's "MDIAREA" around a normal child; the sheet (kept in build/ for
// looking at) holds the parent with a maximized child and with a normal one.
// ---- A maximized child's menu in the parent's menu line

// The screen's pixels of a rectangle, row by row, and the same from a bitmap at an offset.
std::vector<COLORREF> MdiPixelsOf(HDC dc, const RECT& r, POINT offset) {
    std::vector<COLORREF> pixels;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) pixels.push_back(GetPixel(dc, x + offset.x, y + offset.y) & 0xFFFFFF);
    return pixels;
}

// The child's items sort in between the parent's by group, its "Sheet" standing for the parent's
// "Edit" of the same group; each is painted exactly where the bar hits it, on a second line when
// the parent is too narrow for one.
TEST_F(MdiSkinTest, MaximizedChildsMenuItemsShowInTheMenuLineWhereTheyAreHit) {
    TMenuItem* edit = new TMenuItem(main->Menu());
    edit->SetCaption("Edit");
    edit->SetGroupIndex(1);
    main->Menu()->Items()->Insert(1, edit);
    windowItem->SetGroupIndex(9);
    std::vector<std::string> painted;
    SkinableMenusOf(manager).OnDrawItem = [&painted](TObject* sender, TCanvas&, RECT, TOwnerDrawState,
                                                     TsMenuItemType kind) {
        if (kind == smTopLine) painted.push_back(static_cast<TMenuItem*>(sender)->Caption());
    };

    struct Case {
        const char* name;
        int width;
        bool wraps;
    };
    for (const Case& c : {Case{"one line", 520, false}, Case{"wrapped", 140, true}}) {
        SCOPED_TRACE(c.name);
        main->SetBounds(40, 30, c.width, 380);
        TForm* child = NewChild("Report");
        auto* menu = new TMainMenu(child);
        for (auto [caption, group] : {std::pair{"Sheet", 1}, std::pair{"Tools", 5}}) {
            TMenuItem* item = Add(menu->Items(), caption);
            item->SetGroupIndex(static_cast<BYTE>(group));
            Add(item, std::string(caption) + " item");
        }
        child->SetMenu(menu);
        Maximize(child);
        painted.clear();
        provider->SkinData().BackgroundDirty = true;
        SendMessage(main->Handle(), WM_NCPAINT, 1, 0);
        display.PumpMessages();
        EXPECT_EQ(painted, (std::vector<std::string>{"File", "Sheet", "Tools", "Window"}));

        HWND window = main->Handle();
        RECT band = win::MenuBarRect(window);
        std::vector<RECT> places = win::MenuBarItemRects(window, band);
        HMENU bar = GetMenu(window);
        ASSERT_NE(provider->MenuLineImage(), nullptr);
        TBitmap expected(band.right - band.left, band.bottom - band.top, pf32bit);
        CopyPixels32(expected, 0, 0, *provider->MenuLineImage(), 0, 0, expected.Width(), expected.Height());
        RECT windowRect{};
        GetWindowRect(window, &windowRect);
        auto shot = Screenshot();
        int lines = 1;
        for (int position = 0; position < static_cast<int>(places.size()); ++position) {
            TMenuItem* item = MenuLineItemAt(bar, position);
            if (!item) continue;
            SCOPED_TRACE(item->Caption());
            RECT local = places[static_cast<size_t>(position)];
            OffsetRect(&local, -band.left, -band.top);
            if (local.top > 0) lines = 2;
            item->DrawItem(expected.Canvas(), local, 0);
            RECT screen = places[static_cast<size_t>(position)];
            OffsetRect(&screen, windowRect.left, windowRect.top);
            EXPECT_EQ(HitAt(Centre(screen)), HTMENU);
            EXPECT_EQ(MdiPixelsOf(shot->Canvas().Handle(), local,
                                  POINT{windowRect.left + band.left, windowRect.top + band.top}),
                      MdiPixelsOf(expected.Canvas().Handle(), local, POINT{0, 0}))
                << "the item is painted where the bar has it";
            EXPECT_GT(InkIn(screen), 3);
        }
        EXPECT_EQ(lines, c.wraps ? 2 : 1);
        ASSERT_TRUE(SavePng(shot->Handle(),
                            c.wraps ? PicturePath("mdi_merged_menu_wrapped.png") : PicturePath("mdi_merged_menu.png")));

        delete child;
        display.PumpMessages();
        EXPECT_EQ(MenuLineItemAt(GetMenu(window), 1), edit) << "the parent's own item is back";
    }
}

// A child lying beyond the client brings the client's skinned bars, painted where they are hit;
// an arrow click moves the children a line, a dragged thumb moves them only when let go, and a
// maximized child takes the bars away.
TEST_F(MdiSkinTest, ChildBeyondTheClientBringsSkinnedScrollBars) {
    TForm* notes = NewChild("Notes", true);
    TForm* report = NewChild("Report", true);
    RECT area{};
    GetClientRect(Client(), &area);
    report->SetBounds(area.right - 90, area.bottom - 70, 220, 150);
    display.PumpMessages();
    TacMDIWnd* adapter = provider->MDIForm()->ClientAdapter();
    ASSERT_NE(adapter, nullptr);
    ASSERT_TRUE(adapter->HorzBar().shown);
    ASSERT_TRUE(adapter->VertBar().shown);

    auto shot = Screenshot();
    RECT window{};
    GetWindowRect(main->Handle(), &window);
    TBitmap picture(window.right - window.left, window.bottom - window.top, pf32bit);
    BitBlt(picture.Canvas().Handle(), 0, 0, picture.Width(), picture.Height(), shot->Canvas().Handle(), window.left,
           window.top, SRCCOPY);
    ASSERT_TRUE(SavePng(picture.Handle(), PicturePath("mdi_client_scroll_bars.png")));
    EXPECT_EQ(BarMismatches(*adapter, SB_HORZ, *shot), 0);
    EXPECT_EQ(BarMismatches(*adapter, SB_VERT, *shot), 0);
    EXPECT_EQ(SendMessage(Client(), WM_NCHITTEST, 0, MdiTestPoint(Centre(adapter->GetHorzBarRect()))), HTHSCROLL);
    EXPECT_EQ(SendMessage(Client(), WM_NCHITTEST, 0, MdiTestPoint(Centre(adapter->GetVertBarRect()))), HTVSCROLL);

    auto placeOf = [](TForm* form) {
        RECT r{};
        GetWindowRect(form->Handle(), &r);
        return r;
    };
    // The right arrow: every child a line to the left.
    RECT horizontal = adapter->GetHorzBarRect();
    RECT before = placeOf(notes);
    display.AdvanceTime(1000);
    PressAt(POINT{horizontal.right - 3, Centre(horizontal).y});
    Release();
    EXPECT_EQ(placeOf(notes).left, before.left - GetSystemMetrics(SM_CYHSCROLL));

    // The vertical thumb dragged down: nothing moves until it is let go.
    RECT vertical = adapter->GetVertBarRect();
    TacBarGeometry thumb = adapter->Geometry(SB_VERT);
    ASSERT_TRUE(thumb.HasThumb());
    POINT grab{Centre(vertical).x, vertical.top + thumb.thumbStart + thumb.thumbLength / 2};
    before = placeOf(report);
    PressAt(grab);
    HoldTo(POINT{grab.x, vertical.bottom});
    EXPECT_EQ(placeOf(report).top, before.top) << "the thumb is still held";
    Release();
    EXPECT_LT(placeOf(report).top, before.top);
    EXPECT_LE(placeOf(report).bottom, adapter->GetHorzBarRect().top) << "scrolled to the bottom, the child shows whole";
    EXPECT_EQ(placeOf(report).left - placeOf(notes).left, area.right - 90) << "both moved together";

    Maximize(report);
    EXPECT_FALSE(adapter->HorzBar().shown);
    EXPECT_FALSE(adapter->VertBar().shown);
}

// Tiling or cascading keeps the active child without the system's caption buttons, which the
// skin draws in their place.
TEST_F(MdiSkinTest, ArrangingKeepsTheActiveChildWithoutSystemButtons) {
    for (UINT arrange : {WM_MDITILE, WM_MDICASCADE}) {
        SCOPED_TRACE(arrange == WM_MDITILE ? "tile" : "cascade");
        TForm* child = NewChild("Report", true);
        HWND window = child->Handle();
        auto style = [window] { return static_cast<DWORD>(GetWindowLongPtr(window, GWL_STYLE)); };
        SetWindowLongPtr(window, GWL_STYLE, static_cast<LONG_PTR>(style() | WS_SYSMENU));
        SendMessage(Client(), arrange, 0, 0);
        display.PumpMessages();
        EXPECT_EQ(style() & WS_SYSMENU, 0u);
        delete child;
        display.PumpMessages();
    }
}

// The thumb's position reaches the client whole, beyond what a scroll request's word holds: a
// child far to the right comes into view where the thumb is let go at the end.
TEST_F(MdiSkinTest, ThumbLetGoAtTheEndBringsAFarChildIntoView) {
    TForm* far = NewChild("Far", true);
    far->SetBounds(40000, 10, 220, 150);
    display.PumpMessages();
    TacMDIWnd* adapter = provider->MDIForm()->ClientAdapter();
    ASSERT_NE(adapter, nullptr);
    ASSERT_TRUE(adapter->HorzBar().shown);
    RECT bar = adapter->GetHorzBarRect();
    TacBarGeometry thumb = adapter->Geometry(SB_HORZ);
    ASSERT_TRUE(thumb.HasThumb());
    POINT grab{bar.left + thumb.thumbStart + thumb.thumbLength / 2, Centre(bar).y};
    display.AdvanceTime(1000);
    PressAt(grab);
    HoldTo(POINT{bar.right, grab.y});
    Release();
    RECT shown{};
    GetWindowRect(far->Handle(), &shown);
    EXPECT_EQ(shown.right, bar.right) << "the child's right edge meets the client's";
}

TEST_F(MdiSkinTest, ContactSheetOfMaximizedAndNormalChild) {
    NewChild("Notes", true);
    TForm* report = NewChild("Report", true);
    report->SetBounds(30, 20, 200, 140);
    display.PumpMessages();
    int areaIndex = GetSectionIndex(&manager, "MDIAREA");
    ASSERT_GE(areaIndex, 0);
    COLORREF areaColour =
        static_cast<COLORREF>(manager.Tables().Sections[static_cast<size_t>(areaIndex)].Color) & 0xFFFFFF;

    RECT window{};
    GetWindowRect(main->Handle(), &window);
    int width = window.right - window.left;
    int height = window.bottom - window.top;
    TBitmap sheet(2 * width + 30, height + 20, pf32bit);
    sheet.Canvas().Brush().SetColor(clWhite);
    sheet.Canvas().FillRect(RECT{0, 0, sheet.Width(), sheet.Height()});
    auto cell = [&](int index) {
        auto shot = Screenshot();
        BitBlt(sheet.Canvas().Handle(), 10 + index * (width + 10), 10, width, height, shot->Canvas().Handle(),
               window.left, window.top, SRCCOPY);
        return shot;
    };

    auto normal = cell(0);
    RECT client{};
    GetWindowRect(Client(), &client);
    // Far from both children, inside the client edge.
    COLORREF free = GetPixel(normal->Canvas().Handle(), client.right - 12, client.bottom - 12) & 0xFFFFFF;
    EXPECT_EQ(free, areaColour);

    Maximize(report);
    auto maximized = cell(1);
    EXPECT_NE(GetPixel(maximized->Canvas().Handle(), client.right - 12, client.bottom - 12) & 0xFFFFFF, areaColour)
        << "the maximized child covers the area";
    ASSERT_TRUE(SavePng(sheet.Handle(), PicturePath("mdi_parent_sheet.png")));
}

}  // namespace
}  // namespace parch::test

namespace parch::test {
namespace {

// ---- Caption covers of MDI children

// The screen's pixels in a rectangle, row by row.
std::vector<COLORREF> MdiCoverBand(const RECT& rect) {
    HBITMAP screen = CaptureScreen();
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, screen);
    std::vector<COLORREF> pixels;
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x) pixels.push_back(GetPixel(dc, x, y) & 0xFFFFFF);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(screen);
    return pixels;
}

// A skinned child with a member below its provider that runs `watch` right after the window
// system handled a new caption: the moment its own caption would show.
class MdiCaptionCoverTest : public MdiSkinTest {
public:
    TForm* WatchedChild(const std::string& caption) {
        auto* child = new TForm(&app);
        watchLink = child->WindowProcChain().Join([this](TMessage& message, const TWndMethod& inherited) {
            inherited(message);
            if (message.Msg == WM_SETTEXT && watch) watch();
        });
        childProvider = new TsSkinProvider(child);
        child->SetFormStyle(fsMDIChild);
        child->SetCaption(caption);
        child->SetBounds(30, 20, 240, 160);
        child->Show();
        display.PumpMessages();
        return child;
    }
    static RECT RectOf(HWND window) {
        RECT rect{};
        GetWindowRect(window, &rect);
        return rect;
    }

    TWindowProcChain::Link watchLink;
    std::function<void()> watch;
    TsSkinProvider* childProvider = nullptr;
};

// A normal child's new caption: a cover over the child's top band, where the child lies in the
// parent's client area, keeps the skinned caption on screen; then the skin paints the new one.
TEST_F(MdiCaptionCoverTest, NormalChildIsCoveredWhereItLies) {
    TForm* child = WatchedChild("Notes");
    ASSERT_TRUE(childProvider->SkinData().IsSkinned(true));
    RECT window = RectOf(child->Handle());
    int top = childProvider->TopAreaHeight();
    ASSERT_GT(top, 0);
    RECT band{window.left + 2, window.top + 2, window.right - 2, window.top + top};
    std::vector<COLORREF> before = MdiCoverBand(band);

    bool watched = false;
    watch = [&] {
        watched = true;
        EXPECT_EQ(MdiCoverBand(band), before);
        TForm* cover = childProvider->CaptionCover();
        ASSERT_NE(cover, nullptr);
        RECT covered = RectOf(cover->Handle());
        EXPECT_EQ(covered.left, window.left);
        EXPECT_EQ(covered.top, window.top);
        EXPECT_EQ(covered.right - covered.left, child->Width());
        EXPECT_EQ(covered.bottom - covered.top, top);
        EXPECT_EQ(WindowFromPoint(POINT{(band.left + band.right) / 2, band.top + 2}), cover->Handle());
        EXPECT_EQ(provider->CaptionCover(), nullptr);
    };
    child->SetCaption("Notes of a much longer day");
    watch = nullptr;
    display.PumpMessages();
    EXPECT_TRUE(watched);
    EXPECT_EQ(childProvider->CaptionCover(), nullptr);
    EXPECT_NE(MdiCoverBand(band), before);
    delete child;
}

// A maximized child's caption shows in the parent's frame: the parent's cover keeps its top band
// on screen while the window system handles the child's new caption.
TEST_F(MdiCaptionCoverTest, MaximizedChildIsCoveredByItsParent) {
    TForm* child = WatchedChild("Notes");
    Maximize(child);
    ASSERT_TRUE(provider->ShowsMDIButtons());
    RECT window = RectOf(main->Handle());
    POINT client{0, 0};
    ClientToScreen(main->Handle(), &client);
    RECT band{window.left + 2, window.top + 2, window.right - 2, client.y};
    std::vector<COLORREF> before = MdiCoverBand(band);

    bool watched = false;
    watch = [&] {
        watched = true;
        EXPECT_EQ(MdiCoverBand(band), before);
        TForm* cover = provider->CaptionCover();
        ASSERT_NE(cover, nullptr);
        RECT covered = RectOf(cover->Handle());
        EXPECT_EQ(covered.left, window.left);
        EXPECT_EQ(covered.top, window.top);
        EXPECT_EQ(covered.bottom, window.top + provider->TopAreaHeight());
    };
    child->SetCaption("Notes of a much longer day");
    watch = nullptr;
    display.PumpMessages();
    EXPECT_TRUE(watched);
    EXPECT_EQ(provider->CaptionCover(), nullptr);
    EXPECT_EQ(childProvider->CaptionCover(), nullptr);
    // The parent's frame is the skin's again: the child's buttons stand where they did.
    RECT close = OnScreen(provider->MDIButton(kMDIChildCloseHit).Rect);
    EXPECT_EQ(HitAt(Centre(close)), kMDIChildCloseHit);
    EXPECT_GT(InkIn(close), 3);
    char text[64] = {};
    GetWindowText(child->Handle(), text, sizeof text);
    EXPECT_STREQ(text, "Notes of a much longer day");
    delete child;
}

// A normal child gets no cover while its parent's redraw is off: nothing of the child reaches
// the screen then. The parent's redraw back on, the child is covered again.
TEST_F(MdiCaptionCoverTest, NoChildCoverWhileTheParentsRedrawIsOff) {
    TForm* child = WatchedChild("Notes");
    bool covered = false;
    watch = [&] { covered = childProvider->CaptionCover() != nullptr; };
    SendMessage(main->Handle(), WM_SETREDRAW, 0, 0);
    ASSERT_EQ(provider->RedrawLockCount(), 1);
    EXPECT_EQ(childProvider->RedrawLockCount(), 0);
    child->SetCaption("Notes, frozen");
    EXPECT_FALSE(covered);
    SendMessage(main->Handle(), WM_SETREDRAW, 1, 0);
    child->SetCaption("Notes, thawed");
    EXPECT_TRUE(covered);
    watch = nullptr;
    delete child;
}

}  // namespace
}  // namespace parch::test

namespace parch::test {
namespace {

// ---- A skinned child made, shown, erased and closed

// A skinned child whose window procedure has a member below its provider, which sees what the
// provider passes on; made and shown, its messages not yet pumped.
class MdiChildLifeTest : public MdiSkinTest {
public:
    TForm* WatchedChild(const std::string& caption, std::function<void(TMessage&)> below) {
        return WrappedChild(caption, [below](TMessage& message, const TWndMethod& inherited) {
            below(message);
            inherited(message);
        });
    }
    // The same with a member below the provider that passes messages on itself.
    TForm* WrappedChild(const std::string& caption, std::function<void(TMessage&, const TWndMethod&)> below) {
        auto* child = new TForm(&app);
        belowLink = child->WindowProcChain().Join(std::move(below));
        new TsSkinProvider(child);
        child->SetFormStyle(fsMDIChild);
        child->SetCaption(caption);
        child->SetBounds(0, 0, 220, 150);
        child->OnClose = [](TObject*, TCloseAction& action) { action = caFree; };
        child->Show();
        return child;
    }
    // The parent's title and menu line on the screen.
    std::vector<COLORREF> ParentTop() {
        RECT window{};
        GetWindowRect(main->Handle(), &window);
        RECT client{};
        GetWindowRect(Client(), &client);
        return MdiCoverBand(RECT{window.left, window.top, window.right, client.top});
    }
    // A contact sheet of screen pictures of the parent, one above another.
    void SaveSheet(const std::vector<std::unique_ptr<TBitmap>>& shots, const char* path) {
        RECT window{};
        GetWindowRect(main->Handle(), &window);
        const int width = window.right - window.left;
        const int height = window.bottom - window.top;
        TBitmap sheet(width + 20, static_cast<int>(shots.size()) * (height + 10) + 10, pf32bit);
        sheet.Canvas().Brush().SetColor(clWhite);
        sheet.Canvas().FillRect(RECT{0, 0, sheet.Width(), sheet.Height()});
        int row = 0;
        for (const auto& shot : shots)
            BitBlt(sheet.Canvas().Handle(), 10, 10 + (row++) * (height + 10), width, height, shot->Canvas().Handle(),
                   window.left, window.top, SRCCOPY);
        ASSERT_TRUE(SavePng(sheet.Handle(), path));
    }
    bool ShowsChildButtonAtItsPlace() {
        if (!provider->ShowsMDIButtons()) return false;
        RECT close = OnScreen(provider->MDIButton(kMDIChildCloseHit).Rect);
        return HitAt(Centre(close)) == kMDIChildCloseHit && InkIn(close) > 3;
    }

    TWindowProcChain::Link belowLink;
};

// A parent that has no provider yet takes the skin with its first skinned child: its title and
// menu line look as they did with a provider of its own.
TEST_F(MdiChildLifeTest, AParentWithoutASkinTakesItWithItsFirstSkinnedChild) {
    const std::vector<COLORREF> skinned = ParentTop();
    delete provider;
    provider = nullptr;
    display.PumpMessages();
    ASSERT_NE(ParentTop(), skinned);
    NewChild("Notes", true);
    provider = MdiProviderOf(main);
    ASSERT_NE(provider, nullptr);
    EXPECT_TRUE(provider->SkinData().IsSkinned(true));
    EXPECT_EQ(ParentTop(), skinned);
    EXPECT_NE(ClientAdapter(), nullptr) << "the client shows the skin's MDI area";
}

// A child made while another is maximized is shown maximized in its place: a restore reaching it
// before it was ever painted is not taken, and its first paint maximizes it by its own command
// (the application's handlers see it). The parent's menu line shows its buttons all along; once
// painted, a restore acts.
TEST_F(MdiChildLifeTest, AChildMadeWhileAnotherIsMaximizedTakesItsPlace) {
    std::vector<std::unique_ptr<TBitmap>> shots;
    TForm* notes = NewChild("Notes", true);
    Maximize(notes);
    shots.push_back(Screenshot());
    std::vector<WPARAM> commands;
    TForm* report = WatchedChild("Report", [&commands](TMessage& message) {
        if (message.Msg == WM_SYSCOMMAND) commands.push_back(message.WParam & 0xFFF0);
    });
    SendMessage(report->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_TRUE(IsZoomed(report->Handle())) << "not restored before its first paint";
    display.PumpMessages();
    EXPECT_EQ(commands, (std::vector<WPARAM>{SC_MAXIMIZE}));
    EXPECT_TRUE(IsZoomed(report->Handle()));
    EXPECT_FALSE(IsZoomed(notes->Handle()));
    EXPECT_EQ(TsSkinProvider::ActiveMDIChildProvider(), MdiProviderOf(report));
    EXPECT_TRUE(ShowsChildButtonAtItsPlace());
    shots.push_back(Screenshot());

    SendMessage(report->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
    display.PumpMessages();
    EXPECT_FALSE(IsZoomed(report->Handle()));
    EXPECT_FALSE(provider->ShowsMDIButtons());
    shots.push_back(Screenshot());
    SaveSheet(shots, PicturePath("mdi_child_made_while_maximized.png").c_str());
}

// A child with a plain face wholly inside the client keeps only the rows of its frame image
// above its client area when it is erased; one reaching beyond the client keeps its image. The
// child looks the same either way.
TEST_F(MdiChildLifeTest, AnErasedPlainChildInsideTheClientKeepsOnlyItsTopRows) {
    struct Case {
        const char* name;
        bool inside;
    } cases[] = {{"inside", true}, {"beyond the client", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TForm* child = NewChild("Notes", true);
        if (!c.inside) {
            RECT area{};
            GetClientRect(Client(), &area);
            child->SetBounds(area.right - 90, 20, 220, 150);
            display.PumpMessages();
        }
        TsSkinProvider* childProvider = MdiProviderOf(child);
        ASSERT_NE(childProvider->SkinData().StateFlags & sfPlainBackground, 0);
        RECT window{};
        GetWindowRect(child->Handle(), &window);
        const std::vector<COLORREF> before = MdiCoverBand(window);
        // The frame's paint takes the whole image again.
        SendMessage(child->Handle(), WM_NCPAINT, 1, 0);
        ASSERT_EQ(childProvider->SkinData().CacheBitmap->Height(), child->Height());

        HDC dc = GetDC(child->Handle());
        SendMessage(child->Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
        ReleaseDC(child->Handle(), dc);
        EXPECT_EQ(childProvider->SkinData().CacheBitmap->Height(),
                  c.inside ? childProvider->TopAreaHeight() + 1 : child->Height());
        RedrawWindow(child->Handle(), nullptr, nullptr, RDW_FRAME | RDW_ERASE | RDW_INVALIDATE | RDW_UPDATENOW);
        display.PumpMessages();
        EXPECT_EQ(MdiCoverBand(window), before);
        delete child;
        display.PumpMessages();
    }
}

// A child the client made, shown, puts the parent's MDI area back when it was lost: the client
// shows the skin's "MDIAREA" again.
TEST_F(MdiChildLifeTest, AShownChildBringsBackTheParentsLostMdiArea) {
    int areaIndex = GetSectionIndex(&manager, "MDIAREA");
    ASSERT_GE(areaIndex, 0);
    COLORREF areaColour =
        static_cast<COLORREF>(manager.Tables().Sections[static_cast<size_t>(areaIndex)].Color) & 0xFFFFFF;
    RECT client{};
    GetWindowRect(Client(), &client);
    const POINT free{client.right - 12, client.bottom - 12};
    provider->UpdateMDIArea(false);
    RedrawWindow(Client(), nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_UPDATENOW);
    display.PumpMessages();
    ASSERT_NE(GetPixel(Screenshot()->Canvas().Handle(), free.x, free.y) & 0xFFFFFF, areaColour);

    TForm* child = NewChild("Notes", true);
    EXPECT_NE(child->FormState() & fsCreatedMDIChild, 0u);
    EXPECT_NE(ClientAdapter(), nullptr);
    auto shot = Screenshot();
    EXPECT_EQ(GetPixel(shot->Canvas().Handle(), free.x, free.y) & 0xFFFFFF, areaColour);
}

// Closing a maximized child holds the parent's painting while the close runs and paints the
// parent's frame once afterwards, whether the close is accepted, refused or thrown out of: the
// menu line loses the child's buttons only when the child went.
TEST_F(MdiChildLifeTest, ClosingAMaximizedChildHoldsTheParentAndPaintsItOnce) {
    enum Ending { accepted, refused, thrown };
    struct Case {
        const char* name;
        Ending ending;
    } cases[] = {{"accepted", accepted}, {"refused", refused}, {"thrown", thrown}};
    const std::vector<COLORREF> alone = ParentTop();
    std::vector<std::unique_ptr<TBitmap>> shots;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool heldDuringClose = false;
        TForm* child = WatchedChild("Report", [&](TMessage& message) {
            if (message.Msg != WM_SYSCOMMAND || (message.WParam & 0xFFF0) != SC_CLOSE) return;
            heldDuringClose = provider->SkinData().PaintSuspended;
            if (c.ending == thrown) throw EAbort("closing stopped");
        });
        if (c.ending == refused) child->OnCloseQuery = [](TObject*, bool& canClose) { canClose = false; };
        display.PumpMessages();
        Maximize(child);
        ASSERT_TRUE(ShowsChildButtonAtItsPlace());
        MdiTestCounter parentSeen;
        parentSeen.Join(main->Handle());
        SendMessage(child->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
        EXPECT_EQ(parentSeen.ncPaint, 1) << "the parent's frame painted once";
        parentSeen.Leave(main->Handle());
        EXPECT_TRUE(heldDuringClose);
        EXPECT_FALSE(provider->SkinData().PaintSuspended);
        EXPECT_EQ(provider->SkinData().UpdateLevel, 0);
        display.PumpMessages();
        shots.push_back(Screenshot());
        if (c.ending == accepted) {
            EXPECT_EQ(main->MDIChildCount(), 0);
            EXPECT_EQ(ParentTop(), alone);
            continue;
        }
        EXPECT_TRUE(IsZoomed(child->Handle()));
        EXPECT_TRUE(ShowsChildButtonAtItsPlace());
        belowLink.Leave();
        delete child;
        display.PumpMessages();
    }
    SaveSheet(shots, PicturePath("mdi_child_closed.png").c_str());
}

// While a menu loop runs on the parent, or a maximized child's close, the parent's window region
// stays as it is: a new size takes its shape once that has ended.
TEST_F(MdiChildLifeTest, TheParentsRegionWaitsForTheMenuLoopOrTheChildsCloseToEnd) {
    struct Case {
        const char* name;
        bool closing;
    } cases[] = {{"menu loop", false}, {"closing the child", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RECT frame{};
        GetWindowRect(main->Handle(), &frame);
        const RECT before = RegionBox();
        ASSERT_EQ(before, (RECT{0, 0, frame.right - frame.left, frame.bottom - frame.top}));
        const RECT grown{0, 0, before.right + 40, before.bottom + 30};
        RECT during{};
        int resizes = 0;
        auto resize = [&] {
            ++resizes;
            SetWindowPos(main->Handle(), nullptr, 0, 0, grown.right, grown.bottom,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            UpdateWindow(main->Handle());
            during = RegionBox();
        };
        TForm* child = WatchedChild("Report", [&](TMessage& message) {
            if (c.closing && message.Msg == WM_SYSCOMMAND && (message.WParam & 0xFFF0) == SC_CLOSE) resize();
        });
        display.PumpMessages();
        Maximize(child);
        ASSERT_TRUE(provider->ShowsMDIButtons());
        if (c.closing)
            SendMessage(child->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
        else
            DuringFirstMenu(resize);
        ASSERT_EQ(resizes, 1);
        EXPECT_EQ(during, before);
        display.PumpMessages();
        EXPECT_EQ(RegionBox(), grown);
        if (!c.closing) {
            belowLink.Leave();
            delete child;
        }
        SetWindowPos(main->Handle(), nullptr, 0, 0, before.right, before.bottom,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        display.PumpMessages();
    }
}

// A normal child maximized from its own caption button stands in the parent's menu line; which
// child does is told again by its next activation.
TEST_F(MdiChildLifeTest, MaximizingFromTheCaptionButtonLeavesTheActiveChildToItsNextActivation) {
    TForm* child = NewChild("Report", true);
    TsSkinProvider* childProvider = MdiProviderOf(child);
    ASSERT_EQ(TsSkinProvider::ActiveMDIChildProvider(), childProvider);
    childProvider->LayOutTitleButtons();
    RECT frame{};
    GetWindowRect(child->Handle(), &frame);
    const RECT button = childProvider->CaptionButton(HTMAXBUTTON).Rect;
    const POINT at{frame.left + (button.left + button.right) / 2, frame.top + (button.top + button.bottom) / 2};
    ASSERT_EQ(SendMessage(child->Handle(), WM_NCHITTEST, 0, MdiTestPoint(at)), HTMAXBUTTON);
    SendMessage(child->Handle(), WM_NCLBUTTONDOWN, HTMAXBUTTON, MdiTestPoint(at));
    SendMessage(child->Handle(), WM_LBUTTONUP, 0, MdiTestPoint(child->ScreenToClient(at)));
    display.PumpMessages();
    EXPECT_TRUE(IsZoomed(child->Handle()));
    EXPECT_TRUE(ShowsChildButtonAtItsPlace());
    EXPECT_EQ(TsSkinProvider::ActiveMDIChildProvider(), nullptr);

    TForm* other = NewChild("Notes", true);
    EXPECT_EQ(TsSkinProvider::ActiveMDIChildProvider(), MdiProviderOf(other));
}

// The parent with a child made while another was maximized, on the headless screen and through
// SDL on a private X screen: the same pixels.
TEST_F(MdiChildLifeTest, AChildMadeWhileAnotherIsMaximizedLooksTheSameOnScreen) {
    Maximize(NewChild("Notes", true));
    NewChild("Report", true);
    ASSERT_TRUE(ShowsChildButtonAtItsPlace());
    HBITMAP headless = CaptureScreen();
    EXPECT_TRUE(SavePng(headless, PicturePath("mdi_child_made_while_maximized-headless.png")));
    DeleteObject(headless);
    EXPECT_EQ(CompareWindowsOnScreen({main->Handle()}, "mdi_child_made_while_maximized-screen.png"), "");
}

// A maximized child's minimize and restore, and a minimized child's restore, hold the parent's
// painting while the window system carries them out; the parent is painted when they are done.
// Other commands, whose default
// handling may run a menu or a move loop, and a normal child's commands leave the parent free.
// The keyboard's menu command stops at the child: the parent's menu line takes the keyboard. No
// hold outlives its command.
TEST_F(MdiChildLifeTest, AMaximizedChildsMinimizeAndRestoreHoldTheParentWhileTheyRun) {
    struct Case {
        const char* name;
        bool maximized;
        UINT command;
        bool held;
        bool passedOn;
        bool minimized = false;
    } cases[] = {
        {"minimize", true, SC_MINIMIZE, true, true},
        {"restore", true, SC_RESTORE, true, true},
        {"restore, minimized child", false, SC_RESTORE, true, true, true},
        {"next window", true, SC_NEXTWINDOW, false, true},
        {"keyboard menu", true, SC_KEYMENU, false, false},
        {"minimize, normal child", false, SC_MINIMIZE, false, true},
        {"keyboard menu, normal child", false, SC_KEYMENU, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TForm* notes = NewChild("Notes", true);
        bool passedOn = false;
        bool held = false;
        TForm* report = WatchedChild("Report", [&](TMessage& message) {
            if (message.Msg != WM_SYSCOMMAND || (message.WParam & 0xFFF0) != c.command) return;
            passedOn = true;
            held = provider->SkinData().PaintSuspended && provider->SkinData().UpdateLevel > 0;
        });
        display.PumpMessages();
        if (c.maximized) Maximize(report);
        if (c.minimized) SendMessage(report->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
        ASSERT_EQ(IsIconic(report->Handle()) != 0, c.minimized);
        ASSERT_EQ(provider->ShowsMDIButtons(), c.maximized);
        MdiTestCounter parentSeen;
        parentSeen.Join(main->Handle());
        SendMessage(report->Handle(), WM_SYSCOMMAND, c.command, 0);
        EXPECT_EQ(passedOn, c.passedOn);
        EXPECT_EQ(held, c.held);
        if (c.held) {
            EXPECT_GT(parentSeen.ncPaint, 0) << "the parent painted once the command is done";
        }
        parentSeen.Leave(main->Handle());
        EXPECT_FALSE(provider->SkinData().PaintSuspended);
        EXPECT_EQ(provider->SkinData().UpdateLevel, 0);
        belowLink.Leave();
        delete report;
        delete notes;
        display.PumpMessages();
    }
}

// A child is maximized out of sight: the window system places it as it places a hidden window,
// painting none of the steps, and the child's new picture is on the screen when the command
// returns, with nothing left for later paints. A maximize thrown out of shows the child again.
TEST_F(MdiChildLifeTest, MaximizingAChildPaintsItsNewPictureAtOnceAndNoStepOnTheWay) {
    struct Case {
        const char* name;
        bool thrown;
    } cases[] = {{"maximized", false}, {"thrown out of", true}};
    RECT parent{};
    GetWindowRect(main->Handle(), &parent);
    std::vector<std::unique_ptr<TBitmap>> shots;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TForm* child = nullptr;
        MdiTestCounter childSeen;
        bool visibleBelow = true;
        int paintsBelow = -1;
        child = WrappedChild("Report", [&](TMessage& message, const TWndMethod& inherited) {
            if (message.Msg != WM_SYSCOMMAND || (message.WParam & 0xFFF0) != SC_MAXIMIZE) {
                inherited(message);
                return;
            }
            visibleBelow = (GetWindowLongPtr(child->Handle(), GWL_STYLE) & WS_VISIBLE) != 0;
            if (c.thrown) throw EAbort("maximizing stopped");
            const int before = childSeen.ncPaint + childSeen.paint;
            inherited(message);
            paintsBelow = childSeen.ncPaint + childSeen.paint - before;
        });
        display.PumpMessages();
        childSeen.Join(child->Handle());
        SendMessage(child->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        EXPECT_FALSE(visibleBelow);
        EXPECT_TRUE(IsWindowVisible(child->Handle()));
        if (!c.thrown) {
            EXPECT_TRUE(IsZoomed(child->Handle()));
            EXPECT_EQ(paintsBelow, 0) << "no step painted";
            EXPECT_GT(childSeen.ncPaint, 0) << "the frame painted before the command returned";
            const std::vector<COLORREF> returned = MdiCoverBand(parent);
            shots.push_back(Screenshot());
            display.PumpMessages();
            EXPECT_EQ(MdiCoverBand(parent), returned) << "nothing was left to paint";
        }
        childSeen.Leave(child->Handle());
        belowLink.Leave();
        delete child;
        display.PumpMessages();
    }
    SaveSheet(shots, PicturePath("mdi_child_maximized_at_once.png").c_str());
}

// Restoring a child brings every other maximized child back to its normal place, so that an
// icon restored while another child stands maximized is seen; every other child is painted
// again with it, and the parent's menu line loses the maximized child's buttons.
TEST_F(MdiChildLifeTest, RestoringAChildBringsTheMaximizedOneBackAndRepaintsTheOthers) {
    struct Case {
        const char* name;
        bool otherMaximized;
    } cases[] = {{"another child maximized", true}, {"all others normal", false}};
    std::vector<std::unique_ptr<TBitmap>> shots;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TForm* notes = NewChild("Notes", true);
        TForm* report = NewChild("Report", true);
        report->SetBounds(240, 10, 220, 150);
        TForm* table = NewChild("Table", true);
        table->SetBounds(240, 170, 220, 110);
        display.PumpMessages();
        SendMessage(notes->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
        display.PumpMessages();
        SendMessage(Client(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(report->Handle()), 0);
        if (c.otherMaximized) Maximize(report);
        display.PumpMessages();
        ASSERT_EQ(provider->ShowsMDIButtons(), c.otherMaximized);

        MdiTestCounter notesSeen;
        MdiTestCounter reportSeen;
        MdiTestCounter tableSeen;
        notesSeen.Join(notes->Handle());
        reportSeen.Join(report->Handle());
        tableSeen.Join(table->Handle());
        SendMessage(notes->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
        display.PumpMessages();
        EXPECT_FALSE(IsIconic(notes->Handle()));
        EXPECT_FALSE(IsZoomed(report->Handle()));
        EXPECT_EQ(report->WindowState(), wsNormal);
        EXPECT_FALSE(provider->ShowsMDIButtons());
        EXPECT_GT(notesSeen.ncPaint, 0);
        EXPECT_GT(reportSeen.ncPaint, 0);
        EXPECT_GT(tableSeen.ncPaint, 0);
        notesSeen.Leave(notes->Handle());
        reportSeen.Leave(report->Handle());
        tableSeen.Leave(table->Handle());
        RECT place{};
        GetWindowRect(notes->Handle(), &place);
        EXPECT_EQ(WindowFromPoint(Centre(place)), notes->Handle()) << "the restored child is seen";
        const std::vector<COLORREF> restored = ParentTop();
        shots.push_back(Screenshot());
        RedrawWindow(main->Handle(), nullptr, nullptr, RDW_FRAME | RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE);
        display.PumpMessages();
        EXPECT_EQ(ParentTop(), restored);
        delete table;
        delete report;
        delete notes;
        display.PumpMessages();
    }
    SaveSheet(shots, PicturePath("mdi_child_restored_beside_maximized.png").c_str());
}

// A child made while another is maximized stands in the parent's frame from its first erase on,
// before its first paint maximizes it: its own activation may have been told before another
// child's.
TEST_F(MdiChildLifeTest, AChildMadeWhileAnotherIsMaximizedStandsInTheFrameFromItsFirstErase) {
    TForm* notes = NewChild("Notes", true);
    Maximize(notes);
    TForm* report = WatchedChild("Report", [](TMessage&) {});
    SendMessage(notes->Handle(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(notes->Handle()),
                reinterpret_cast<LPARAM>(report->Handle()));
    ASSERT_EQ(TsSkinProvider::ActiveMDIChildProvider(), MdiProviderOf(notes));
    HDC dc = GetDC(report->Handle());
    SendMessage(report->Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    ReleaseDC(report->Handle(), dc);
    EXPECT_EQ(TsSkinProvider::ActiveMDIChildProvider(), MdiProviderOf(report));
    display.PumpMessages();
    EXPECT_TRUE(IsZoomed(report->Handle()));
    EXPECT_EQ(TsSkinProvider::ActiveMDIChildProvider(), MdiProviderOf(report));
    belowLink.Leave();
}

}  // namespace
}  // namespace parch::test
