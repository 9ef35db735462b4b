// The adapter families on standard controls: they join and leave the window's subclass chain
// in any order, paint from the skin through their caches, and give the window back as it was.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/Application.h"
#include "framework/Messages.h"
#include "platform/display/PngFile.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/Fonts.h"
#include "platform/gdi/Rects.h"
#include "platform/os/ProcedureTable.h"
#include "platform/win/Compositor.h"
#include "platform/win/ListBoxClass.h"
#include "platform/win/ListViewClass.h"
#include "skin/frames/acListViewAdapter.h"
#include "skin/frames/acSpinAdapters.h"
#include "platform/win/ScrollBars.h"
#include "platform/win/WinMessages.h"
#include "skin/engine/sBitmapUtils.h"
#include "skin/engine/sPixelBlend.h"
#include "skin/engine/sSkinTables.h"
#include "tests/skin/engine/CommonDataFixtures.h"
#include "tests/skin/engine/PaintFixtures.h"
#include "tests/skin/engine/PicturePath.h"
#include "tests/skin/frames/AdapterFamiliesFixtures.h"
#include "tests/skin/frames/MouseDragFixture.h"

namespace parch {
namespace {

using test::FamilyColour;
using test::kFamilyBackdrop;
using test::ScreenShot;
using test::WindowRect;
using AdapterMaker = std::function<std::unique_ptr<TacMainWnd>(HWND, TsSkinManager*)>;

struct FamilyCase {
    const char* name;
    const char* cls;
    DWORD style;
    DWORD exStyle;
    AdapterMaker make;
};

const std::vector<FamilyCase>& FamilyCases() {
    static const std::vector<FamilyCase> cases = {
        {"edit", "Edit", WS_VSCROLL | ES_MULTILINE, WS_EX_CLIENTEDGE,
         [](HWND h, TsSkinManager* m) { return std::make_unique<TacEditWnd>(h, m, "", true); }},
        {"list box", "ListBox", WS_VSCROLL, WS_EX_CLIENTEDGE,
         [](HWND h, TsSkinManager* m) { return std::make_unique<TacEditWnd>(h, m, "EDIT", true); }},
        {"tree view", "SysTreeView32", 0, WS_EX_CLIENTEDGE,
         [](HWND h, TsSkinManager* m) { return std::make_unique<TacTreeViewWnd>(h, m, "", true); }},
        {"list view", "SysListView32", LVS_REPORT | WS_VSCROLL, WS_EX_CLIENTEDGE,
         [](HWND h, TsSkinManager* m) { return std::make_unique<TacListViewWnd>(h, m, "", true); }},
        {"combo box", "ComboBox", CBS_DROPDOWNLIST, 0,
         [](HWND h, TsSkinManager* m) { return std::make_unique<TacComboBoxWnd>(h, m, "", true); }},
        {"push button", "Button", BS_PUSHBUTTON, 0,
         [](HWND h, TsSkinManager* m) { return std::make_unique<TacBtnWnd>(h, m, ""); }},
        {"check box", "Button", BS_AUTOCHECKBOX, 0,
         [](HWND h, TsSkinManager* m) { return std::make_unique<TacCheckBoxWnd>(h, m, ""); }},
        {"group box", "Button", BS_GROUPBOX, 0,
         [](HWND h, TsSkinManager* m) { return std::make_unique<TacGroupBoxWnd>(h, m, ""); }},
        {"static", "Static", SS_LEFT, 0,
         [](HWND h, TsSkinManager* m) { return std::make_unique<TacStaticWnd>(h, m, ""); }},
        {"link", "Static", SS_LEFT, 0, [](HWND h, TsSkinManager* m) { return std::make_unique<TacLinkWnd>(h, m, ""); }},
        {"tool bar", TOOLBARCLASSNAME, 0, WS_EX_CLIENTEDGE,
         [](HWND h, TsSkinManager* m) { return std::make_unique<TacToolBarWnd>(h, m, ""); }},
        {"size grip", "ScrollBar", SBS_SIZEGRIP, 0,
         [](HWND h, TsSkinManager* m) { return std::make_unique<TacSizerWnd>(h, m, ""); }},
        {"spin", "msctls_updown32", 0, 0,
         [](HWND h, TsSkinManager* m) { return std::make_unique<TacSpinWnd>(h, m, ""); }},
        {"track bar", "msctls_trackbar32", TBS_AUTOTICKS, 0,
         [](HWND h, TsSkinManager* m) { return std::make_unique<TacTrackWnd>(h, m, ""); }},
        {"page", "Static", 0, 0, [](HWND h, TsSkinManager* m) { return std::make_unique<TacTransPanelWnd>(h, m, ""); }},
    };
    return cases;
}

struct FrontCounter {
    int seen = 0;
};

LRESULT CountInFront(HWND h, UINT m, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR ref) {
    if (m == WM_USER + 7) ++reinterpret_cast<FrontCounter*>(ref)->seen;
    return DefSubclassProc(h, m, wp, lp);
}

class AdapterFamilies : public test::FamilyTest {};

TEST_F(AdapterFamilies, EveryAdapterLeavesTheChainInAnyOrder) {
    for (const FamilyCase& c : FamilyCases())
        for (bool windowFirst : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (windowFirst ? ", window destroyed first" : ", adapter freed first"));
            HWND h = Make(c.cls, "Text <A>here</A>", c.style, {20, 20, 220, 120}, c.exStyle);
            std::unique_ptr<TacMainWnd> adapter = c.make(h, &manager);
            FrontCounter front;
            SetWindowSubclass(h, &CountInFront, 5, reinterpret_cast<DWORD_PTR>(&front));
            display.PumpMessages();
            ASSERT_EQ(GetAdapterOfWnd(h), adapter.get());
            EXPECT_EQ(SendMessage(h, SkinCommandMessage, MAKEWPARAM(0, kCmdIsSkinned), 0), 1);
            const test::OwnProcedureLog& log = own[h];
            if (windowFirst) {
                DestroyWindow(h);
                EXPECT_TRUE(adapter->Destroyed());
                adapter.reset();
            } else {
                adapter.reset();
                EXPECT_EQ(GetProp(h, kAdapterProperty), nullptr);
                // Whoever subclassed after the adapter still sits in front of the window.
                SendMessage(h, WM_USER + 7, 0, 0);
                EXPECT_EQ(front.seen, 1);
                EXPECT_EQ(log.Count(WM_USER + 7), 1);
                display.PumpMessages();
                DestroyWindow(h);
            }
            EXPECT_EQ(log.Count(WM_DESTROY), 1);
            EXPECT_EQ(log.Count(WM_NCDESTROY), 1);
            display.PumpMessages();
        }
}

// What a child window of an adapted window finds while it goes: its parent has been told it is
// being destroyed, has not yet had its last message.
struct LeavingProbe {
    HWND adaptedWindow = nullptr;
    TacMainWnd* adapter = nullptr;
    bool probed = false;
    void* adapterOfWindow = nullptr;
    LRESULT skinnedAnswer = 0;
    const void* heldPart = nullptr;  // a list view's header, a combo's list adapter
};

const void* HeldPart(TacMainWnd* adapter) {
    if (auto* list = dynamic_cast<TacListViewWnd*>(adapter)) return list->Header();
    if (auto* combo = dynamic_cast<TacComboBoxWnd*>(adapter)) return combo->ListAdapter();
    return nullptr;
}

LRESULT ProbeParentOnDestroy(HWND h, UINT m, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR ref) {
    if (m == WM_DESTROY) {
        auto& probe = *reinterpret_cast<LeavingProbe*>(ref);
        probe.probed = true;
        probe.adapterOfWindow = GetAdapterOfWnd(probe.adaptedWindow);
        probe.skinnedAnswer = SendMessage(probe.adaptedWindow, SkinCommandMessage, MAKEWPARAM(0, kCmdIsSkinned), 0);
        probe.heldPart = HeldPart(probe.adapter);
    }
    return DefSubclassProc(h, m, wp, lp);
}

// An adapter leaves its window at WM_DESTROY, before the child windows go: what they send on
// their way out reaches the window's own procedure, and the parts the adapter keeps on its
// children (a list view's header subclass, a combo's list adapter) have left with it.
TEST_F(AdapterFamilies, EveryAdapterLeavesAtDestroyBeforeItsChildWindowsGo) {
    for (const FamilyCase& c : FamilyCases()) {
        SCOPED_TRACE(c.name);
        HWND h = Make(c.cls, "Text", c.style, {20, 20, 220, 120}, c.exStyle);
        std::unique_ptr<TacMainWnd> adapter = c.make(h, &manager);
        display.PumpMessages();
        if (auto* combo = dynamic_cast<TacComboBoxWnd*>(adapter.get())) {
            SendMessage(h, CB_SHOWDROPDOWN, 1, 0);
            display.PumpMessages();
            SendMessage(h, CB_SHOWDROPDOWN, 0, 0);
            display.PumpMessages();
            ASSERT_NE(combo->ListAdapter(), nullptr);
        }
        if (auto* list = dynamic_cast<TacListViewWnd*>(adapter.get())) {
            ASSERT_NE(list->Header(), nullptr);
        }
        HWND child = CreateWindowEx(0, "Static", "", WS_CHILD | WS_VISIBLE, 0, 0, 8, 8, h, nullptr, nullptr, nullptr);
        LeavingProbe probe{h, adapter.get()};
        SetWindowSubclass(child, &ProbeParentOnDestroy, 9, reinterpret_cast<DWORD_PTR>(&probe));
        DestroyWindow(h);
        ASSERT_TRUE(probe.probed);
        EXPECT_EQ(probe.adapterOfWindow, nullptr);
        EXPECT_NE(probe.skinnedAnswer, 1);
        EXPECT_EQ(probe.heldPart, nullptr);
        EXPECT_TRUE(adapter->Destroyed());
        const test::OwnProcedureLog& log = own[h];
        EXPECT_EQ(log.Count(WM_DESTROY), 1);
        EXPECT_EQ(log.Count(WM_NCDESTROY), 1);
        adapter.reset();
        display.PumpMessages();
    }
}

// Calls a theme library's SetWindowTheme received, while a test listens.
struct ThemeCall {
    HWND window;
    bool switchedOff;  // " ", " "; else given back (null, null)
};
std::vector<ThemeCall>* themeCalls = nullptr;

HRESULT RecordThemeCall(HWND window, const wchar_t* appName, const wchar_t* idList) {
    if (!themeCalls) return 0;
    const bool blank = appName && idList && std::wstring(appName) == L" " && std::wstring(idList) == L" ";
    EXPECT_TRUE(blank || (!appName && !idList));
    themeCalls->push_back({window, blank});
    return 0;
}

// With a theme library there, every adapter switches its window's visual theme off while it
// paints the window and gives it back when it leaves; a dialog keeps its theme. A window that
// shows gets its own frame painted again as the adapter leaves.
TEST_F(AdapterFamilies, AdaptersSwitchTheVisualThemeOffAndGiveTheWindowItsFrameBack) {
    std::vector<ThemeCall> calls;
    themeCalls = &calls;
    RegisterProcedureOf("uxtheme", "SetWindowTheme", &RecordThemeCall);
    for (const FamilyCase& c : FamilyCases()) {
        SCOPED_TRACE(c.name);
        calls.clear();
        HWND h = Make(c.cls, "x", c.style, {20, 20, 220, 120}, c.exStyle);
        std::unique_ptr<TacMainWnd> adapter = c.make(h, &manager);
        display.PumpMessages();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].window, h);
        EXPECT_TRUE(calls[0].switchedOff);
        const int framePaints = own[h].Count(WM_NCPAINT);
        adapter.reset();
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[1].window, h);
        EXPECT_FALSE(calls[1].switchedOff);
        EXPECT_EQ(own[h].Count(WM_NCPAINT), framePaints + 1);
        DestroyWindow(h);
    }
    calls.clear();
    HWND hidden = Make("Static", "x", SS_LEFT, {20, 20, 220, 120});
    ShowWindow(hidden, SW_HIDE);
    auto dialog = std::make_unique<TacStaticWnd>(hidden, &manager, "DIALOG");
    EXPECT_TRUE(calls.empty()) << "a dialog keeps its theme";
    dialog.reset();
    EXPECT_EQ(own[hidden].Count(WM_NCPAINT), 0) << "a hidden window is not painted";
    UnregisterLibrary("uxtheme");
    themeCalls = nullptr;
}

LRESULT AnswerBackdropUpdating(HWND h, UINT m, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
    if (m == SkinCommandMessage && HIWORD(static_cast<DWORD>(wp)) == scGetBackground) {
        reinterpret_cast<TsBackgroundRequest*>(lp)->Kind = kBackdropParentUpdating;
        return 0;
    }
    return DefSubclassProc(h, m, wp, lp);
}

// Rebuilding a window's cache paints the hot face while the mouse is over a face that has one,
// and waits, marked updating, while the parent's own painting waits.
TEST_F(AdapterFamilies, RebuiltCacheIsHotUnderTheMouseAndWaitsForItsParent) {
    HWND h = Make("Static", "", SS_LEFT, {20, 20, 120, 60});
    TsCommonData data(nullptr, true);
    InitAdapterSkinData(data, &manager, "EDIT", "EDIT");
    EXPECT_FALSE(HasHotState(data)) << "no borders mask";
    // A borders mask of one frame: the section's second state makes the hot look.
    manager.Tables().Masks.emplace_back().FrameCount = 1;
    data.BordersMaskIndex = static_cast<int>(manager.Tables().Masks.size()) - 1;
    ASSERT_TRUE(HasHotState(data));
    for (const bool mouseInside : {false, true}) {
        SCOPED_TRACE(mouseInside ? "mouse inside" : "mouse outside");
        data.MouseInside = mouseInside;
        data.BackgroundDirty = true;
        ASSERT_TRUE(UpdateWndCache(data, h, false));
        EXPECT_EQ(static_cast<COLORREF>(data.CacheBitmap->Canvas().Pixels(50, 20)) & 0xFFFFFF,
                  FamilyColour("EDIT", mouseInside));
    }

    SetWindowSubclass(parent, &AnswerBackdropUpdating, 93, 0);
    data.BackgroundDirty = true;
    EXPECT_FALSE(UpdateWndCache(data, h, false));
    EXPECT_TRUE(data.PaintSuspended);
    EXPECT_TRUE(data.BackgroundDirty);
    RemoveWindowSubclass(parent, &AnswerBackdropUpdating, 93);
}

// A disabled scroll bar fades toward what lies behind it in its window: an edit's face, not the
// skin's global colour.
TEST_F(AdapterFamilies, DisabledScrollBarFadesTowardTheWindowsFace) {
    HWND h = Make("Edit", "", WS_VSCROLL | ES_MULTILINE, {20, 20, 220, 160}, WS_EX_CLIENTEDGE);
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMax = 100;
    info.nPage = 10;
    SetScrollInfo(h, SB_VERT, &info, 1);
    auto adapter = std::make_unique<TacEditWnd>(h, &manager, "", true);
    EnableScrollBar(h, SB_VERT, ESB_DISABLE_BOTH);
    display.PumpMessages();
    ASSERT_FALSE(adapter->IsScrollBarEnabled(SB_VERT));
    TBitmap bar(1, 1, pf32bit);
    ASSERT_TRUE(adapter->PaintBar(SB_VERT, bar));
    // A quarter down the bar lies the track before the middle (no thumb on a disabled bar).
    const COLORREF track = RGB(0, 0, 200), face = FamilyColour("EDIT");
    auto fade = [](int part, int behind) { return (part * 4 + behind * 6) / 10; };
    const COLORREF expected = RGB(fade(GetRValue(track), GetRValue(face)), fade(GetGValue(track), GetGValue(face)),
                                  fade(GetBValue(track), GetBValue(face)));
    EXPECT_EQ(static_cast<COLORREF>(bar.Canvas().Pixels(bar.Width() / 2, bar.Height() / 4)) & 0xFFFFFF, expected);
}

// An edit adapter spares the window painting into a DC that shows nothing, and paints the frame
// and text anew when the control's font changes.
TEST_F(AdapterFamilies, EditSkipsPaintingThatShowsNothingAndRepaintsForANewFont) {
    HWND h = Make("Edit", "text", ES_MULTILINE, {20, 20, 220, 120}, WS_EX_CLIENTEDGE);
    auto adapter = std::make_unique<TacEditWnd>(h, &manager, "", true);
    display.PumpMessages();
    test::MemoryPicture picture(200, 100);
    for (const bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "nothing shows" : "the whole DC shows");
        const int saved = SaveDC(picture.Dc());
        if (hidden) IntersectClipRect(picture.Dc(), 0, 0, 0, 0);
        const auto dc = reinterpret_cast<WPARAM>(picture.Dc());
        for (const UINT message : {WM_PAINT, WM_ERASEBKGND}) {
            const int before = own[h].Count(message);
            SendMessage(h, message, dc, 0);
            EXPECT_EQ(own[h].Count(message), before + (hidden ? 0 : 1)) << message;
        }
        RestoreDC(picture.Dc(), saved);
    }

    // The adapter paints the frame itself: frame paints are counted in front of it.
    test::OwnProcedureLog inFront;
    SetWindowSubclass(h, &test::CountOwnMessages, 94, reinterpret_cast<DWORD_PTR>(&inFront));
    SendMessage(h, 0xB00E, 0, 0);
    display.PumpMessages();
    EXPECT_GT(inFront.Count(WM_NCPAINT), 0);
    RemoveWindowSubclass(h, &test::CountOwnMessages, 94);
}

TEST_F(AdapterFamilies, UnskinnedManagerLetsEverythingThrough) {
    manager.SkinData().SkinActive = false;
    for (const FamilyCase& c : FamilyCases()) {
        SCOPED_TRACE(c.name);
        HWND h = Make(c.cls, "x", c.style, {20, 20, 220, 120}, c.exStyle);
        manager.SkinData().SkinActive = true;
        std::unique_ptr<TacMainWnd> adapter = c.make(h, &manager);
        manager.SkinData().SkinActive = false;
        // Without a skin the window's own procedure answers its painting itself, its print too
        // (frame and children included).
        UpdateWindow(h);
        RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW | RDW_ERASE);
        EXPECT_GT(own[h].Count(WM_PAINT), 0);
        test::MemoryPicture printed(200, 100);
        SendMessage(h, WM_PRINT, reinterpret_cast<WPARAM>(printed.Dc()), PRF_NONCLIENT | PRF_CLIENT);
        EXPECT_EQ(own[h].Count(WM_PRINT), 1);
        adapter.reset();
        DestroyWindow(h);
        manager.SkinData().SkinActive = true;
    }
}

// What every adapter answers from its skin data, and the window messages every adapter acts on
// before its own handling: a new size marks the face for repainting, a new text is read again,
// and a glow goes with the window.
TEST_F(AdapterFamilies, EveryAdapterAnswersFromItsSkinDataAndFollowsItsWindow) {
    TApplication app;
    for (const FamilyCase& c : FamilyCases()) {
        SCOPED_TRACE(c.name);
        HWND h = Make(c.cls, "First", c.style, {20, 20, 220, 120}, c.exStyle);
        std::unique_ptr<TacMainWnd> adapter = c.make(h, &manager);
        display.PumpMessages();
        auto ask = [&](int command, LPARAM lParam = 0) {
            return SendMessage(h, SkinCommandMessage, SkinCommandWParam(command), lParam);
        };
        auto* data = reinterpret_cast<TsCommonData*>(ask(scGetCommonData));
        ASSERT_NE(data, nullptr) << "no skin data answered";
        EXPECT_EQ(ask(scGetApplication), reinterpret_cast<LRESULT>(&app));
        data->SetUpdating(true);
        EXPECT_EQ(ask(scMustPaintingWait), 1);
        data->SetUpdating(false);
        EXPECT_EQ(ask(scMustPaintingWait), 0);
        // The end of an update lets the window paint again.
        data->SetUpdating(true);
        ask(scResumePainting);
        EXPECT_FALSE(data->PaintSuspended) << "the window still waits after its update ended";
        TsBackgroundRequest request;
        ask(scGetBackground, reinterpret_cast<LPARAM>(&request));
        EXPECT_NE(request.Kind, 0) << "no backdrop answered";
        EXPECT_NE(ask(scGetBackgroundColor), 0);
        TacSectionInfo section{};
        section.Name = "TRACKBAR";
        ask(scTakeSection, reinterpret_cast<LPARAM>(&section));
        EXPECT_EQ(data->SkinSection(), "TRACKBAR");

        // A face painted through the cache is painted again at the new size.
        const bool throughCache = data->CacheBitmap && data->CacheBitmap->Width() > 0;
        SetWindowPos(h, nullptr, 0, 0, 236, 112, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
        display.PumpMessages();
        if (throughCache) {
            EXPECT_EQ(data->CacheBitmap->Width(), WindowRect(h).right - WindowRect(h).left) << "the old face stayed";
        }
        SetWindowText(h, "Second");
        char text[16] = {};
        GetWindowText(h, text, sizeof text);
        EXPECT_EQ(adapter->Text(), text);

        data->GlowSlot = 4711;
        DestroyWindow(h);
        EXPECT_EQ(data->GlowSlot, -1) << "the glow outlived its window";
        adapter.reset();
        display.PumpMessages();
    }
}

TEST_F(AdapterFamilies, PrintOfAPaintedAdapterShowsItsSkinnedFace) {
    struct PrintCase {
        const char* name;
        const char* cls;
        DWORD style;
        const char* section;
        AdapterMaker make;
    };
    const PrintCase cases[] = {
        {"static", "Static", SS_LEFT, "CHECKBOX",
         [](HWND h, TsSkinManager* m) { return std::make_unique<TacStaticWnd>(h, m, ""); }},
        {"track bar", "msctls_trackbar32", 0, "TRACKBAR",
         [](HWND h, TsSkinManager* m) { return std::make_unique<TacTrackWnd>(h, m, ""); }},
    };
    for (const PrintCase& c : cases) {
        SCOPED_TRACE(c.name);
        HWND h = Make(c.cls, "", c.style, {20, 20, 220, 60});
        std::unique_ptr<TacMainWnd> adapter = c.make(h, &manager);
        display.PumpMessages();
        const int printsBefore = own[h].Count(WM_PRINT);
        test::MemoryPicture printed(200, 40, RGB(255, 0, 255));
        SendMessage(h, WM_PRINT, reinterpret_cast<WPARAM>(printed.Dc()), PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND);
        EXPECT_EQ(own[h].Count(WM_PRINT), printsBefore) << "the window printed its own look";
        EXPECT_EQ(printed.Pixel(1, 1), FamilyColour(c.section));
        adapter.reset();
        DestroyWindow(h);
    }
}

// Magenta drawn straight onto the window's pixels on the screen, behind the window's back.
void ScribbleOverOnScreen(HWND h, RECT r) {
    HDC screen = GetDC(h);
    HBRUSH stale = CreateSolidBrush(RGB(255, 0, 255));
    FillRect(screen, &r, stale);
    DeleteObject(stale);
    ReleaseDC(h, screen);
}

// Printing a picture of a button, group box, spin or track bar leaves the paint it owes the
// screen owed: what was scribbled over it on the screen goes at the next paint.
TEST_F(AdapterFamilies, PrintingAnAdapterLeavesItsScreenPaintOwed) {
    struct PrintCase {
        const char* name;
        const char* windowClass;
        DWORD style;
        RECT bounds;
        POINT probe;
        const char* section;  // whose colour shows at the probe; null: whatever the screen shows
        AdapterMaker make;
    };
    const PrintCase cases[] = {
        {"button", "Button", BS_PUSHBUTTON, {20, 20, 220, 120}, {100, 80}, "BUTTON",
         [](HWND h, TsSkinManager* m) { return std::make_unique<TacBtnWnd>(h, m, ""); }},
        {"group box", "Button", BS_GROUPBOX, {20, 20, 220, 120}, {100, 80}, "GROUPBOX",
         [](HWND h, TsSkinManager* m) { return std::make_unique<TacGroupBoxWnd>(h, m, ""); }},
        {"spin", "msctls_updown32", 0, {20, 20, 40, 60}, {8, 8}, nullptr,
         [](HWND h, TsSkinManager* m) { return std::make_unique<TacSpinWnd>(h, m, "UPDOWNBTN"); }},
        {"track bar", "msctls_trackbar32", 0, {20, 20, 220, 60}, {100, 3}, nullptr,
         [](HWND h, TsSkinManager* m) { return std::make_unique<TacTrackWnd>(h, m, "TRACKBAR"); }},
    };
    for (const PrintCase& c : cases) {
        SCOPED_TRACE(c.name);
        HWND h = Make(c.windowClass, "", c.style, c.bounds);
        std::unique_ptr<TacMainWnd> adapter = c.make(h, &manager);
        display.PumpMessages();
        const COLORREF shown = WindowPixel(h, c.probe.x, c.probe.y);
        if (c.section) {
            ASSERT_EQ(shown, FamilyColour(c.section));
        }
        const int width = c.bounds.right - c.bounds.left, height = c.bounds.bottom - c.bounds.top;
        ScribbleOverOnScreen(h, RECT{0, 0, width, height});
        ASSERT_NE(WindowPixel(h, c.probe.x, c.probe.y), shown);
        InvalidateRect(h, nullptr, 0);
        test::MemoryPicture printed(width, height, RGB(0, 0, 0));
        SendMessage(h, WM_PRINT, reinterpret_cast<WPARAM>(printed.Dc()), PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND);
        EXPECT_EQ(printed.Pixel(c.probe.x, c.probe.y), shown);
        display.PumpMessages();
        EXPECT_EQ(WindowPixel(h, c.probe.x, c.probe.y), shown) << "the stale pixels stayed on the screen";
        adapter.reset();
        DestroyWindow(h);
    }
}

// The corners of a frame a window painted itself show what lies behind it wherever the state's
// frame of the skin's borders mask is key-coloured, and only there.
TEST_F(AdapterFamilies, MaskCornersShowTheBackdropWhereTheMaskIsKeyed) {
    constexpr std::uint32_t kFace = 0x00123456;
    const std::uint32_t behind = static_cast<std::uint32_t>(ExchangeRedBlue(static_cast<TColor>(kFamilyBackdrop)));
    // Three 8 x 8 frames, corners 2 pixels: frame 0 keyed at its bottom-right pixel, frame 1 at
    // its top-left one, frame 2 nowhere.
    TsMaskData& mask = manager.Tables().Masks.emplace_back();
    mask.Picture = NewPf32Bitmap(24, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 24; ++x) reinterpret_cast<std::uint32_t*>(mask.Picture->ScanLine(y))[x] = 0x00808080;
    reinterpret_cast<std::uint32_t*>(mask.Picture->ScanLine(7))[7] = TransparentKey;
    reinterpret_cast<std::uint32_t*>(mask.Picture->ScanLine(0))[8] = TransparentKey;
    mask.SourceRect = RECT{0, 0, 24, 8};
    mask.FrameCount = 3;
    mask.LeftWidth = mask.TopWidth = mask.RightWidth = mask.BottomWidth = 2;
    const int maskIndex = static_cast<int>(manager.Tables().Masks.size()) - 1;

    HWND h = Make("Static", "", 0, {20, 20, 60, 50});
    TsCommonData data(nullptr, true);
    data.SetSkinManager(&manager);
    struct Case {
        const char* name;
        int state;
        bool dialogMode;
        bool topLeftBehind;
        bool bottomRightBehind;
    };
    const Case cases[] = {
        {"first frame", 0, false, false, true},
        {"second frame", 1, false, true, false},
        {"a state past the last frame takes the last", 5, false, false, false},
        {"dialog mode leaves the corners", 1, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        data.BordersMaskIndex = maskIndex;
        data.CacheBitmap->SetSize(40, 30);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) reinterpret_cast<std::uint32_t*>(data.CacheBitmap->ScanLine(y))[x] = kFace;
        FillMaskCornersFromBackdrop(data, c.state, h, c.dialogMode);
        auto pixel = [&](int x, int y) {
            return reinterpret_cast<std::uint32_t*>(data.CacheBitmap->ScanLine(y))[x] & 0xFFFFFFu;
        };
        EXPECT_EQ(pixel(0, 0), c.topLeftBehind ? behind : kFace);
        EXPECT_EQ(pixel(39, 29), c.bottomRightBehind ? behind : kFace);
        EXPECT_EQ(pixel(1, 1), kFace);
        EXPECT_EQ(pixel(20, 15), kFace);
    }
    DestroyWindow(h);
}

// ---------------------------------------------------------------------------------------------
// Edits and tree views

TEST_F(AdapterFamilies, EditFrameComesFromTheSkinAndGoesWithTheAdapter) {
    HWND h = Make("Edit", "text", WS_VSCROLL | ES_MULTILINE, {20, 20, 220, 120}, WS_EX_CLIENTEDGE);
    display.PumpMessages();
    const COLORREF systemFrame = WindowPixel(h, 0, 0);
    auto adapter = std::make_unique<TacEditWnd>(h, &manager, "", true);
    EXPECT_EQ(adapter->SkinData().SkinSection(), "EDIT");
    display.PumpMessages();
    const int ncPaintsBefore = own[h].Count(WM_NCPAINT);
    RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
    display.PumpMessages();
    EXPECT_EQ(own[h].Count(WM_NCPAINT), ncPaintsBefore) << "the window's own frame painting ran";
    EXPECT_EQ(WindowPixel(h, 0, 0), FamilyColour("EDIT"));
    EXPECT_EQ(WindowPixel(h, 1, 30), FamilyColour("EDIT"));

    // The mouse over it turns the frame hot, and cold again when it leaves.
    const RECT r = WindowRect(h);
    display.MoveMouse(r.left + 40, r.top + 20);
    display.PumpMessages();
    EXPECT_EQ(WindowPixel(h, 0, 0), FamilyColour("EDIT", true));
    display.MoveMouse(5, 5);
    display.PumpMessages();
    EXPECT_EQ(WindowPixel(h, 0, 0), FamilyColour("EDIT"));
    // So does the focus.
    SetFocus(h);
    display.PumpMessages();
    EXPECT_EQ(WindowPixel(h, 0, 0), FamilyColour("EDIT", true));

    // Printed, the window shows the skin's frame around its own client area.
    test::MemoryPicture printed(200, 100, RGB(255, 0, 255));
    SendMessage(h, WM_PRINT, reinterpret_cast<WPARAM>(printed.Dc()), PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND);
    EXPECT_EQ(printed.Pixel(0, 0), FamilyColour("EDIT", true));
    EXPECT_EQ(printed.Pixel(60, 90), GetSysColor(COLOR_WINDOW)) << "the client area was not printed";

    adapter.reset();
    display.PumpMessages();
    EXPECT_EQ(WindowPixel(h, 0, 0), systemFrame);
}

// An edit adapter keeps its frame in step with the window: painted again when the window is
// enabled or disabled, marked for a rebuild when a move or size ends; and the window's own
// procedure never sees the message the adapter keeps from it.
TEST_F(AdapterFamilies, EditFrameFollowsTheWindowsState) {
    HWND h = Make("Edit", "text", WS_VSCROLL | ES_MULTILINE, {20, 20, 220, 120}, WS_EX_CLIENTEDGE);
    auto adapter = std::make_unique<TacEditWnd>(h, &manager, "", true);
    display.PumpMessages();
    // Frame paints are counted in front of the adapter.
    test::OwnProcedureLog inFront;
    SetWindowSubclass(h, &test::CountOwnMessages, 95, reinterpret_cast<DWORD_PTR>(&inFront));
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"disabled", [h] { EnableWindow(h, 0); }},
        {"enabled", [h] { EnableWindow(h, 1); }},
        {"control's enabled state changed", [h] { SendMessage(h, CM_ENABLEDCHANGED, 0, 0); }},
    };
    for (const Case& c : cases) {
        const int before = inFront.Count(WM_NCPAINT);
        c.change();
        EXPECT_EQ(inFront.Count(WM_NCPAINT), before + 1) << c.name;
    }
    RemoveWindowSubclass(h, &test::CountOwnMessages, 95);

    RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
    ASSERT_FALSE(adapter->SkinData().BackgroundDirty);
    SendMessage(h, WM_EXITSIZEMOVE, 0, 0);
    EXPECT_TRUE(adapter->SkinData().BackgroundDirty);

    SendMessage(h, 0x2100, 0, 0);
    EXPECT_EQ(own[h].Count(0x2100), 0);
}

TEST_F(AdapterFamilies, LeftScrollBarWindowsHoldTheirDrawingDuringAScrollRequest) {
    for (bool left : {false, true}) {
        SCOPED_TRACE(left ? "left scroll bar" : "right scroll bar");
        HWND h = Make("Edit", "", WS_VSCROLL | ES_MULTILINE, {20, 20, 220, 120},
                      WS_EX_CLIENTEDGE | (left ? WS_EX_LEFTSCROLLBAR : 0));
        auto adapter = std::make_unique<TacEditWnd>(h, &manager, "", true);
        display.PumpMessages();
        const test::OwnProcedureLog& log = own[h];
        const int commandsBefore = log.Count(SkinCommandMessage);
        SendScrollCommand(h, WM_VSCROLL, SB_LINEDOWN, 0);
        EXPECT_EQ(log.Count(WM_SETREDRAW), left ? 2 : 0);
        EXPECT_EQ(log.Count(SkinCommandMessage) - commandsBefore, left ? 0 : 2);
        EXPECT_EQ(log.Count(WM_VSCROLL), 1);
        adapter.reset();
        DestroyWindow(h);
    }
}

TEST_F(AdapterFamilies, TreeViewTakesTheSkinsBackgroundAndGivesItBack) {
    HWND h = Make("SysTreeView32", "", 0, {20, 20, 220, 160}, WS_EX_CLIENTEDGE);
    auto adapter = std::make_unique<TacTreeViewWnd>(h, &manager, "", true);
    display.PumpMessages();
    EXPECT_EQ(static_cast<COLORREF>(SendMessage(h, TVM_GETBKCOLOR, 0, 0)), FamilyColour("EDIT"));
    RECT client{};
    GetClientRect(h, &client);
    EXPECT_EQ(ScreenShot().ClientPixel(h, client.right - 3, client.bottom - 3), FamilyColour("EDIT"));
    adapter.reset();
    EXPECT_EQ(static_cast<COLORREF>(SendMessage(h, TVM_GETBKCOLOR, 0, 0)), static_cast<COLORREF>(-1));
}

// ---------------------------------------------------------------------------------------------
// Buttons

COLORREF BlendedToBackdrop(COLORREF colour) {
    auto mix = [](int c, int b) { return static_cast<BYTE>((c * 4 + b * 6 + 5) / 10); };
    return RGB(mix(GetRValue(colour), GetRValue(kFamilyBackdrop)), mix(GetGValue(colour), GetGValue(kFamilyBackdrop)),
               mix(GetBValue(colour), GetBValue(kFamilyBackdrop)));
}

TEST_F(AdapterFamilies, PushButtonStates) {
    struct Row {
        const char* name;
        DWORD style;
        bool pushed;
        bool disabled;
        int state;
        COLORREF face;
    };
    const Row rows[] = {
        {"normal", BS_PUSHBUTTON, false, false, 0, FamilyColour("BUTTON")},
        {"default button is hot", BS_DEFPUSHBUTTON, false, false, 1, FamilyColour("BUTTON", true)},
        {"pushed", BS_PUSHBUTTON, true, false, 2, FamilyColour("BUTTON", true)},
        {"disabled", BS_DEFPUSHBUTTON, false, true, 0, BlendedToBackdrop(FamilyColour("BUTTON"))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HWND h = Make("Button", "OK", row.style, {20, 20, 120, 50});
        auto adapter = std::make_unique<TacBtnWnd>(h, &manager, "");
        if (row.disabled) EnableWindow(h, 0);
        const RECT caption = adapter->CaptionRect();
        if (row.pushed) SendMessage(h, BM_SETSTATE, 1, 0);
        display.PumpMessages();
        EXPECT_EQ(adapter->ButtonState(), row.state);
        const COLORREF corner = WindowPixel(h, 2, 2);
        const COLORREF expected = row.face;
        EXPECT_NEAR(GetRValue(corner), GetRValue(expected), 1);
        EXPECT_NEAR(GetGValue(corner), GetGValue(expected), 1);
        EXPECT_NEAR(GetBValue(corner), GetBValue(expected), 1);
        // A pushed caption moves one pixel right and down.
        const RECT now = adapter->CaptionRect();
        EXPECT_EQ(now.left - caption.left, row.pushed ? 1 : 0);
        EXPECT_EQ(now.top - caption.top, row.pushed ? 1 : 0);
        adapter.reset();
        DestroyWindow(h);
    }
}

TEST_F(AdapterFamilies, CheckBoxKindAndGlyphPlace) {
    struct Row {
        DWORD style;
        bool checkBox;
    };
    for (const Row row : {Row{BS_CHECKBOX, true}, Row{BS_AUTOCHECKBOX, true}, Row{BS_RADIOBUTTON, false},
                          Row{BS_3STATE, true}, Row{BS_AUTO3STATE, true}, Row{BS_AUTORADIOBUTTON, false}})
        EXPECT_EQ(TacCheckBoxWnd::IsCheckBoxStyle(row.style), row.checkBox) << row.style;

    // Without glyph images the glyph keeps 16 x 16 pixels, at the side the text leaves free.
    for (bool leftText : {false, true}) {
        HWND h = Make("Button", "Check", BS_AUTOCHECKBOX | (leftText ? BS_LEFTTEXT : 0), {20, 20, 140, 44});
        TacCheckBoxWnd adapter(h, &manager, "");
        const RECT glyph = adapter.GlyphRect();
        EXPECT_EQ(glyph.right - glyph.left, 16);
        EXPECT_EQ(glyph.bottom - glyph.top, 16);
        EXPECT_EQ(glyph.top, 4);
        EXPECT_EQ(glyph.left, leftText ? 120 - 16 : 0);
    }
}

TEST_F(AdapterFamilies, OwnerDrawCheckBoxIsDrawnByItsOwnerOverTheBackdrop) {
    int drawItems = 0;
    rec.SetHandler([&](HWND hw, UINT m, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
        if (hw == parent && m == WM_DRAWITEM) {
            ++drawItems;
            return 1;
        }
        if (hw == parent && m == SkinCommandMessage && HIWORD(static_cast<DWORD>(wp)) == scGetBackground && lp) {
            auto* request = reinterpret_cast<TsBackgroundRequest*>(lp);
            request->Kind = 1;
            request->Color = kFamilyBackdrop;
            return 1;
        }
        return std::nullopt;
    });
    HWND h = Make("Button", "Owner", BS_OWNERDRAW, {20, 20, 120, 50});
    auto adapter = std::make_unique<TacCheckBoxWnd>(h, &manager, "");
    ASSERT_TRUE(adapter->OwnerDraw());
    drawItems = 0;
    RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    display.PumpMessages();
    EXPECT_GE(drawItems, 1) << "the owner was never asked to draw";
    // The adapter lays the backdrop under what the owner draws.
    test::MemoryPicture picture(100, 30, RGB(255, 255, 255));
    EXPECT_EQ(SendMessage(h, WM_ERASEBKGND, reinterpret_cast<WPARAM>(picture.Dc()), 0), 1);
    EXPECT_EQ(picture.Pixel(3, 3), kFamilyBackdrop);
    EXPECT_EQ(picture.Pixel(99, 29), kFamilyBackdrop);
}

TEST_F(AdapterFamilies, GroupBoxFrameStartsHalfWayDownItsCaption) {
    HWND h = Make("Button", "Options", BS_GROUPBOX, {20, 20, 220, 140});
    auto adapter = std::make_unique<TacGroupBoxWnd>(h, &manager, "");
    display.PumpMessages();
    const RECT caption = adapter->CaptionArea();
    EXPECT_EQ(caption.left, 6);
    EXPECT_EQ(caption.top, 0);
    EXPECT_GT(caption.right, caption.left + 8);
    const int half = (caption.bottom - caption.top) / 2;
    EXPECT_EQ(SendMessage(h, SkinCommandMessage, MAKEWPARAM(0, 27), 0), caption.bottom - caption.top);
    EXPECT_EQ(WindowPixel(h, 1, half - 1), kFamilyBackdrop);
    EXPECT_EQ(WindowPixel(h, 1, half + 1), FamilyColour("GROUPBOX"));
    EXPECT_EQ(WindowPixel(h, 150, 100), FamilyColour("GROUPBOX"));
    EXPECT_EQ(WindowPixel(h, caption.left + 1, half + 1), kFamilyBackdrop) << "the caption's band shows the backdrop";
}

// A bare check box or group box writes its caption in the font its window was given (a dialog's
// font), not in the system's message font: a large font gives a taller caption.
TEST_F(AdapterFamilies, BareCheckAndGroupBoxesWriteInTheWindowsFont) {
    // The rows of the cache where the caption's ink lies: the text colour, not the face's.
    auto inkRows = [](TBitmap& cache, int fromX) {
        int rows = 0;
        for (int y = 0; y < cache.Height(); ++y) {
            const std::uint32_t ground = test::PixelAt(cache, cache.Width() - 1, y) & 0xFFFFFF;
            for (int x = fromX; x < cache.Width(); ++x)
                if ((test::PixelAt(cache, x, y) & 0xFFFFFF) != ground) {
                    ++rows;
                    break;
                }
        }
        return rows;
    };
    struct Case {
        const char* name;
        DWORD style;
        std::function<int(HWND)> captionHeight;
    };
    const Case cases[] = {
        {"check box", BS_AUTOCHECKBOX, [&](HWND h) {
             TacCheckBoxWnd adapter(h, &manager, "");
             adapter.PrepareCache();
             return inkRows(*adapter.SkinData().CacheBitmap, adapter.GlyphRect().right + 2);
         }},
        {"group box", BS_GROUPBOX, [&](HWND h) {
             TacGroupBoxWnd adapter(h, &manager, "");
             const RECT caption = adapter.CaptionArea();
             return static_cast<int>(caption.bottom - caption.top);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int heights[2] = {};
        for (int large = 0; large < 2; ++large) {
            HWND h = Make("Button", "Options", c.style, {20, 20, 260, 80});
            HFONT font = CreateFont(large ? -36 : -9, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                                    "Liberation Sans");
            SendMessage(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
            heights[large] = c.captionHeight(h);
            DestroyWindow(h);
            DeleteObject(font);
        }
        EXPECT_GT(heights[0], 0);
        EXPECT_GT(heights[1], heights[0] + 12);
    }
}

// Paints the window's client area in one colour behind the adapter's back, to see what a later
// paint covers.
void MarkWindow(HWND h, COLORREF colour) {
    HDC dc = GetDC(h);
    RECT r{};
    GetClientRect(h, &r);
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    ReleaseDC(h, dc);
}

constexpr COLORREF kFamilyMark = RGB(200, 10, 200);

TEST_F(AdapterFamilies, GroupBoxInADialogPaintsItsFrameAndLeavesTheInsideToTheWindow) {
    HWND h = Make("Button", "Options", BS_GROUPBOX, {20, 20, 220, 140});
    auto adapter = std::make_unique<TacGroupBoxWnd>(h, &manager, "");
    adapter->DialogMode = true;
    display.PumpMessages();
    const int paints = own[h].Count(WM_PAINT);
    const int erases = own[h].Count(WM_ERASEBKGND);
    test::MemoryPicture picture(200, 120, RGB(255, 255, 255));
    SendMessage(h, WM_ERASEBKGND, reinterpret_cast<WPARAM>(picture.Dc()), reinterpret_cast<LPARAM>(picture.Dc()));
    EXPECT_EQ(own[h].Count(WM_ERASEBKGND), erases + 1) << "the window erases its own inside";

    const RECT caption = adapter->CaptionArea();
    const int half = (caption.bottom - caption.top) / 2;
    // The frame is painted with the non-client area and on WM_PAINT (the window's own painting
    // would lay the system's frame over it); the inside is left alone either way.
    for (const UINT message : {WM_NCPAINT, WM_PAINT}) {
        SCOPED_TRACE(message);
        MarkWindow(h, kFamilyMark);
        SendMessage(h, message, message == WM_NCPAINT ? 1 : 0, 0);
        EXPECT_EQ(WindowPixel(h, 1, half + 1), FamilyColour("GROUPBOX")) << "the frame is painted";
        EXPECT_EQ(WindowPixel(h, 150, 100), kFamilyMark) << "the inside is left alone";
    }
    EXPECT_EQ(own[h].Count(WM_PAINT), paints);

    // Outside a dialog the adapter paints the whole group.
    adapter->DialogMode = false;
    MarkWindow(h, kFamilyMark);
    SendMessage(h, WM_PAINT, 0, 0);
    EXPECT_EQ(WindowPixel(h, 150, 100), FamilyColour("GROUPBOX"));
}

TEST_F(AdapterFamilies, PushButtonDropsAMouseEnteredNoticeWhenTheCursorHasLeft) {
    HWND h = Make("Button", "OK", BS_PUSHBUTTON, {20, 20, 120, 50});
    auto adapter = std::make_unique<TacBtnWnd>(h, &manager, "");
    display.PumpMessages();
    const RECT r = WindowRect(h);
    struct Row {
        const char* name;
        POINT cursor;
        bool hot;
    };
    const Row rows[] = {
        {"cursor outside", POINT{r.right + 30, r.bottom + 30}, false},
        {"cursor inside", POINT{r.left + 5, r.top + 5}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        display.MoveMouse(row.cursor.x, row.cursor.y);
        adapter->SkinData().MouseInside = false;
        const int passed = own[h].Count(SkinCommandMessage);
        SendMessage(h, SkinCommandMessage, MAKEWPARAM(0, 29), 0);
        EXPECT_EQ(adapter->SkinData().MouseInside, row.hot);
        EXPECT_EQ(own[h].Count(SkinCommandMessage) - passed, row.hot ? 1 : 0);
    }
}

// A push button whose section glows shows its glow while the mouse is over it and not held down,
// and loses it when the mouse leaves, by the window's notice or by the manager's.
TEST_F(AdapterFamilies, PushButtonGlowsWhileTheMouseIsOverIt) {
    TsGeneralData* section = nullptr;
    for (TsGeneralData& s : manager.Tables().Sections)
        if (s.SectionName == "BUTTON") section = &s;
    ASSERT_NE(section, nullptr);
    const int savedGlow = section->Glow;
    section->Glow = 4;
    manager.Effects.AllowGlowing = true;
    manager.Tables().Masks.push_back(test::MakeMask(manager, "BUTTON", "GLOW0", 30, 30, 10));
    HWND h = Make("Button", "OK", BS_PUSHBUTTON, {20, 20, 120, 50});
    auto adapter = std::make_unique<TacBtnWnd>(h, &manager, "");
    display.PumpMessages();
    const RECT r = WindowRect(h);
    for (UINT leaving : {static_cast<UINT>(WM_MOUSELEAVE), static_cast<UINT>(SkinCommandMessage)}) {
        SCOPED_TRACE(leaving);
        display.MoveMouse(r.left + 5, r.top + 5);
        SendMessage(h, SkinCommandMessage, MAKEWPARAM(0, 29), 0);
        EXPECT_TRUE(adapter->SkinData().MouseInside);
        EXPECT_GE(adapter->SkinData().GlowSlot, 0) << "no glow under the mouse";
        if (leaving == WM_MOUSELEAVE)
            SendMessage(h, WM_MOUSELEAVE, 0, 0);
        else
            SendMessage(h, SkinCommandMessage, MAKEWPARAM(0, 30), 0);
        EXPECT_FALSE(adapter->SkinData().MouseInside);
        EXPECT_EQ(adapter->SkinData().GlowSlot, -1) << "the glow stays after the mouse left";
    }
    // Held down, the button shows no glow.
    SendMessage(h, SkinCommandMessage, MAKEWPARAM(0, 29), 0);
    ASSERT_GE(adapter->SkinData().GlowSlot, 0);
    SendMessage(h, BM_SETSTATE, 1, 0);
    EXPECT_EQ(adapter->SkinData().GlowSlot, -1) << "a pressed button glows";
    SendMessage(h, BM_SETSTATE, 0, 0);
    adapter.reset();
    DestroyWindow(h);
    manager.Tables().Masks.pop_back();
    section->Glow = savedGlow;
}

TEST_F(AdapterFamilies, SeeThroughPushButtonShowsTheBackdropOfItsNewPlace) {
    TsGeneralData* section = nullptr;
    for (TsGeneralData& s : manager.Tables().Sections)
        if (s.SectionName == "BUTTON") section = &s;
    ASSERT_NE(section, nullptr);
    COLORREF backdrop = kFamilyBackdrop;
    rec.SetHandler([&](HWND hw, UINT m, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
        if (hw == parent && m == SkinCommandMessage && HIWORD(static_cast<DWORD>(wp)) == scGetBackground && lp) {
            auto* request = reinterpret_cast<TsBackgroundRequest*>(lp);
            request->Kind = 1;
            request->Color = backdrop;
            return 1;
        }
        return std::nullopt;
    });
    for (int transparency : {0, 50}) {
        SCOPED_TRACE(transparency);
        section->Transparency = transparency;
        backdrop = kFamilyBackdrop;
        HWND h = Make("Button", "", BS_PUSHBUTTON, {20, 20, 120, 50});
        auto adapter = std::make_unique<TacBtnWnd>(h, &manager, "");
        display.PumpMessages();
        const COLORREF before = WindowPixel(h, 50, 15);
        backdrop = RGB(0, 0, 255);
        SetWindowPos(h, nullptr, 30, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        const COLORREF after = WindowPixel(h, 50, 15);
        if (transparency == 0)
            EXPECT_EQ(after, before) << "an opaque face need not be painted again";
        else
            EXPECT_NE(after, before) << "the new backdrop shows through";
        adapter.reset();
        DestroyWindow(h);
    }
    section->Transparency = 0;
}

TEST_F(AdapterFamilies, CheckBoxPaintsAgainWhenItsControlReportsAChangedState) {
    HWND h = Make("Button", "Check", BS_AUTOCHECKBOX, {20, 20, 140, 44});
    auto adapter = std::make_unique<TacCheckBoxWnd>(h, &manager, "");
    display.PumpMessages();
    MarkWindow(h, kFamilyMark);
    SendMessage(h, 0xB012, 0, 0);
    EXPECT_EQ(own[h].Count(0xB012), 1);
    EXPECT_EQ(WindowPixel(h, 100, 2), FamilyColour("CHECKBOX"));
}

// ---------------------------------------------------------------------------------------------
// Statics, links, tool bars, grips, pages

TEST_F(AdapterFamilies, StaticWithSunkenEdgeKeepsTheSystemLook) {
    for (bool edge : {false, true}) {
        SCOPED_TRACE(edge ? "static edge" : "plain");
        HWND h = Make("Static", "Label", SS_LEFT, {20, 20, 160, 40}, edge ? WS_EX_STATICEDGE : 0);
        auto adapter = std::make_unique<TacStaticWnd>(h, &manager, "");
        display.PumpMessages();
        const int paints = own[h].Count(WM_PAINT);
        RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        display.PumpMessages();
        EXPECT_EQ(own[h].Count(WM_PAINT) > paints, edge);
        if (!edge) {
            EXPECT_EQ(WindowPixel(h, 139, 19), FamilyColour("CHECKBOX"));
        }
        adapter.reset();
        DestroyWindow(h);
    }
}

TEST(LinkText, AnchorTagsAreDroppedAsWritten) {
    const std::pair<const char*, const char*> cases[] = {
        {"See <A>the site</A> now", "See the site now"},
        {"<A>one</A> and <A>two</A>", "one and two"},
        {"<a>lower</a> stays", "<a>lower</a> stays"},
        {"<A href=x>kept</A>", "<A href=x>kept"},
        {"", ""},
    };
    for (const auto& [text, shown] : cases) EXPECT_EQ(StripLinkTags(text), shown) << text;
}

TEST(ToolCaption, LongCaptionsBreakBeforeTheirLastTwoWords) {
    const auto sixEach = [](const std::string& s) { return static_cast<int>(s.size()) * 6; };
    struct Row {
        const char* text;
        int width;
        const char* first;
        const char* second;
    };
    const Row rows[] = {
        {"Open", 60, "", "Open"},
        {"Open file", 60, "", "Open file"},
        {"Save all open files", 120, "Save all", "open files"},
        {"Save all open files", 30, "Save", "all open files"},
        {"Save all open files", 20, "", "Save all open files"},  // not even the first word fits
        {"Find and replace", 40, "Find", "and replace"},
        {"", 60, "", ""},
    };
    for (const Row& row : rows) {
        const TacToolCaption caption = SplitToolCaption(row.text, row.width, sixEach);
        EXPECT_EQ(caption.first, row.first) << row.text << " in " << row.width;
        EXPECT_EQ(caption.second, row.second) << row.text << " in " << row.width;
    }
}

TEST_F(AdapterFamilies, ToolBarButtonsArePaintedFromTheSkin) {
    HWND h = Make(TOOLBARCLASSNAME, "", 0, {20, 20, 320, 60});
    TBBUTTON buttons[3];
    buttons[0].idCommand = 1;
    buttons[0].fsState = TBSTATE_ENABLED;
    buttons[1].idCommand = 2;
    buttons[1].fsState = TBSTATE_ENABLED | TBSTATE_PRESSED;
    buttons[2].idCommand = 3;
    buttons[2].fsState = 0;
    SendMessage(h, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessage(h, TB_ADDBUTTONS, 3, reinterpret_cast<LPARAM>(buttons));
    auto adapter = std::make_unique<TacToolBarWnd>(h, &manager, "");
    display.MoveMouse(0, 0);
    display.PumpMessages();
    EXPECT_EQ(adapter->ButtonPaintState(0), 0);
    EXPECT_EQ(adapter->ButtonPaintState(1), 2);
    EXPECT_EQ(adapter->ButtonPaintState(2), 0);
    RECT first{}, second{};
    SendMessage(h, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
    SendMessage(h, TB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second));
    const ScreenShot shot;
    EXPECT_EQ(shot.ClientPixel(h, first.left + 1, first.top + 1), FamilyColour("TOOLBUTTON"));
    EXPECT_EQ(shot.ClientPixel(h, second.left + 1, second.top + 1), FamilyColour("TOOLBUTTON", true));
    // The cursor over the first button makes it hot.
    POINT over{first.left + 2, first.top + 2};
    ClientToScreen(h, &over);
    display.MoveMouse(over.x, over.y);
    display.PumpMessages();
    EXPECT_EQ(adapter->ButtonPaintState(0), 1);
    EXPECT_EQ(ScreenShot().ClientPixel(h, first.left + 1, first.top + 1), FamilyColour("TOOLBUTTON", true));
}

// The leftmost column of each run of rows in the client rectangle r where text is written over
// the face colour, top to bottom: one entry per line of text.
std::vector<int> LeftmostInkPerLine(const ScreenShot& shot, HWND h, RECT r, COLORREF face) {
    std::vector<int> lines;
    bool inLine = false;
    for (int y = r.top; y < r.bottom; ++y) {
        int leftmost = -1;
        for (int x = r.left; x < r.right && leftmost < 0; ++x)
            if (shot.ClientPixel(h, x, y) != face) leftmost = x;
        if (leftmost < 0) {
            inLine = false;
            continue;
        }
        if (!inLine) lines.push_back(leftmost);
        lines.back() = std::min(lines.back(), leftmost);
        inLine = true;
    }
    return lines;
}

// A two-line tool-button caption: the first line centred, the second written from the button's
// left under it (and cut with an ellipsis when too long).
TEST_F(AdapterFamilies, ToolBarCaptionsFirstLineIsCentredTheSecondStartsLeft) {
    HWND h = Make(TOOLBARCLASSNAME, "", 0, {20, 20, 320, 100});
    static char caption[] = "ab cd ef";
    TBBUTTON button;
    button.idCommand = 1;
    button.fsState = TBSTATE_ENABLED;
    button.iString = reinterpret_cast<INT_PTR>(caption);
    SendMessage(h, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessage(h, TB_ADDBUTTONS, 1, reinterpret_cast<LPARAM>(&button));
    SendMessage(h, TB_SETBUTTONSIZE, 0, MAKELPARAM(90, 50));
    auto adapter = std::make_unique<TacToolBarWnd>(h, &manager, "");
    display.MoveMouse(0, 0);
    display.PumpMessages();
    RECT item{};
    SendMessage(h, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
    HBITMAP picture = CaptureWindow(parent);
    EXPECT_TRUE(SavePng(picture, test::PicturePath("tool_button_two_lines-headless.png")));
    DeleteObject(picture);
    // "ab" above about the button's middle, "cd ef" below from the caption's left edge. The search
    // keeps to the part of the button the bar shows, less the outermost pixels of both.
    RECT client{};
    GetClientRect(h, &client);
    IntersectRect(&item, &item, &client);
    InflateRect(&item, -2, -2);
    const std::vector<int> lines = LeftmostInkPerLine(ScreenShot(), h, item, FamilyColour("TOOLBUTTON"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_GT(lines[0], item.left + 20) << "the first line is centred";
    EXPECT_LT(lines[1], item.left + 8) << "the second line starts at the caption's left edge";
    EXPECT_LT(lines[1], lines[0]) << "the second line starts further left";
}

TEST_F(AdapterFamilies, SizeGripAnswersBottomRight) {
    HWND h = Make("ScrollBar", "", SBS_SIZEGRIP, {500, 360, 520, 380});
    TacSizerWnd adapter(h, &manager, "");
    const RECT r = WindowRect(h);
    EXPECT_EQ(SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(r.left + 2, r.top + 2)), HTBOTTOMRIGHT);
}

// In a skin without a grip picture the grip shows what lies behind it, not what was on the
// screen before.
TEST_F(AdapterFamilies, SizeGripWithoutAPictureShowsTheBackdrop) {
    HWND h = Make("ScrollBar", "", SBS_SIZEGRIP, {500, 360, 520, 380});
    TacSizerWnd adapter(h, &manager, "");
    display.PumpMessages();
    ScribbleOverOnScreen(h, RECT{0, 0, 20, 20});
    InvalidateRect(h, nullptr, 1);
    display.PumpMessages();
    for (const POINT p : {POINT{1, 1}, POINT{18, 18}}) EXPECT_EQ(WindowPixel(h, p.x, p.y), kFamilyBackdrop);
}

// ---------------------------------------------------------------------------------------------
// Combo boxes

TEST_F(AdapterFamilies, ComboButtonPlace) {
    struct Row {
        const char* name;
        DWORD style;
        DWORD exStyle;
        int left;  // -1: no button
    };
    const int w = GetSystemMetrics(SM_CXVSCROLL);
    const Row rows[] = {
        {"simple", CBS_SIMPLE, 0, -1},
        {"drop-down", CBS_DROPDOWN, 0, 200 - w - 2},
        {"drop-down list", CBS_DROPDOWNLIST, 0, 200 - w - 2},
        {"right to left", CBS_DROPDOWNLIST, WS_EX_RTLREADING, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HWND h = Make("ComboBox", "", row.style, {20, 20, 220, 150}, row.exStyle);
        TacComboBoxWnd adapter(h, &manager, "", false);
        const RECT button = adapter.GetButtonRect();
        if (row.left < 0) {
            EXPECT_EQ(button.right - button.left, 0);
        } else {
            EXPECT_EQ(button.left, row.left);
            EXPECT_EQ(button.right - button.left, w);
            EXPECT_EQ(button.top, 2);
        }
    }
}

// A simple combo's edit field is framed at the height of one item and its margins, not at the
// combo's whole height; the strip its list leaves below shows what lies behind the combo.
TEST_F(AdapterFamilies, SimpleComboFramesItsFieldAndShowsTheBackdropBelowItsList) {
    HWND h = Make("ComboBox", "", CBS_SIMPLE, {20, 20, 220, 157});
    for (int i = 0; i < 3; ++i)
        SendMessage(h, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(("item " + std::to_string(i)).c_str()));
    auto adapter = std::make_unique<TacComboBoxWnd>(h, &manager, "", true);
    adapter->DialogMode = true;  // the plain frame: window colour inside the skin's border colour
    RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    display.PumpMessages();
    ASSERT_NE(adapter->ListAdapter(), nullptr);
    HWND list = adapter->ListHandle();
    const int field = static_cast<int>(SendMessage(h, CB_GETITEMHEIGHT, 0, 0)) + 8;
    const COLORREF border = RGB(1, 2, 3);
    EXPECT_EQ(WindowPixel(h, 100, 0), border);
    EXPECT_EQ(WindowPixel(h, 100, field - 1), border) << "the field's bottom edge";
    EXPECT_NE(WindowPixel(h, 100, field - 4), border) << "inside the field";

    // A list of whole items ends above the combo's bottom.
    const RECT combo = WindowRect(h);
    RECT below = WindowRect(list);
    SetWindowPos(list, nullptr, 0, 0, below.right - below.left, below.bottom - below.top - 12,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    display.PumpMessages();
    below = WindowRect(list);
    ASSERT_LT(below.bottom, combo.bottom);
    EXPECT_EQ(ScreenShot().Pixel((below.left + below.right) / 2, combo.bottom - 1), kFamilyBackdrop);
    HBITMAP screen = CaptureScreen();
    EXPECT_TRUE(SavePng(screen, test::PicturePath("simple_combo.png")));
    DeleteObject(screen);
}

// The adapter of an open drop-down list, made with or without a repaint, leaves the list the
// size the combo gave it.
TEST_F(AdapterFamilies, ComboListAdapterKeepsTheListsSize) {
    HWND h = Make("ComboBox", "", CBS_DROPDOWNLIST, {20, 20, 220, 200});
    SendMessage(h, CB_SHOWDROPDOWN, 1, 0);
    display.PumpMessages();
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetComboBoxInfo(h, &info));
    HWND list = info.hwndList;
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(IsWindowVisible(list));
    const RECT before = WindowRect(list);
    ASSERT_GT(before.bottom - before.top, 0);
    for (bool repaint : {false, true}) {
        SCOPED_TRACE(repaint ? "repainted" : "not repainted");
        auto adapter = std::make_unique<TacComboListWnd>(list, false, repaint, "EDIT", &manager);
        display.PumpMessages();
        const RECT after = WindowRect(list);
        EXPECT_EQ(after.right - after.left, before.right - before.left);
        EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
    }
    SendMessage(h, CB_SHOWDROPDOWN, 0, 0);
    display.PumpMessages();
}

// A combo box no control owns (one of a dialog's) is the skin's hot window while the mouse is
// over it: its arrow lights, and goes out when the mouse moves to another such window or the
// hot window is released. A hot window destroyed meanwhile is not told.
TEST_F(AdapterFamilies, PlainComboIsTheHotWindowUnderTheMouse) {
    ASSERT_EQ(TsSkinManager::DefaultManager(), &manager);
    HWND first = Make("ComboBox", "", CBS_DROPDOWNLIST, {20, 20, 220, 150});
    HWND second = Make("ComboBox", "", CBS_DROPDOWNLIST, {260, 20, 460, 150});
    auto firstAdapter = std::make_unique<TacComboBoxWnd>(first, &manager, "", true);
    auto secondAdapter = std::make_unique<TacComboBoxWnd>(second, &manager, "", true);
    display.PumpMessages();
    auto moveOnto = [&](HWND window) {
        const RECT r = WindowRect(window);
        display.MoveMouse(r.left + 10, r.top + 5);
        display.PumpMessages();
    };

    moveOnto(first);
    EXPECT_EQ(manager.ActivePlainWindow(), first);
    EXPECT_TRUE(firstAdapter->SkinData().MouseInside);
    EXPECT_EQ(firstAdapter->ButtonState(), 1);

    moveOnto(second);
    EXPECT_EQ(manager.ActivePlainWindow(), second);
    EXPECT_FALSE(firstAdapter->SkinData().MouseInside);
    EXPECT_EQ(firstAdapter->ButtonState(), 0);
    EXPECT_TRUE(secondAdapter->SkinData().MouseInside);

    manager.SetActiveControl(nullptr);
    EXPECT_EQ(manager.ActivePlainWindow(), nullptr);
    EXPECT_FALSE(secondAdapter->SkinData().MouseInside);

    moveOnto(second);
    ASSERT_EQ(manager.ActivePlainWindow(), second);
    secondAdapter.reset();
    DestroyWindow(second);
    manager.SetActiveControl(nullptr);
    EXPECT_EQ(manager.ActivePlainWindow(), nullptr);
}

TEST_F(AdapterFamilies, ComboMakesNoRoomForItsListsBars) {
    // The scroll styles of a combo are meant for its list; the combo's own field keeps its width.
    HWND h = Make("ComboBox", "", CBS_DROPDOWNLIST | WS_VSCROLL, {20, 20, 220, 150});
    auto adapter = std::make_unique<TacComboBoxWnd>(h, &manager, "", true);
    display.PumpMessages();
    RECT client{};
    GetClientRect(h, &client);
    EXPECT_EQ(client.right, 200);
    EXPECT_FALSE(adapter->VertBar().shown);
}

TEST_F(AdapterFamilies, ComboListGetsItsAdapterAndOneBrush) {
    HWND h = Make("ComboBox", "", CBS_DROPDOWNLIST | WS_VSCROLL, {20, 20, 220, 200});
    for (int i = 0; i < 30; ++i)
        SendMessage(h, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(("item " + std::to_string(i)).c_str()));
    auto adapter = std::make_unique<TacComboBoxWnd>(h, &manager, "", true);
    display.PumpMessages();
    EXPECT_NE(adapter->ButtonState(), 2);
    SendMessage(h, CB_SHOWDROPDOWN, 1, 0);
    // The combo repaints itself on the drop, maybe before its list paints and becomes known: the
    // button is pressed from the moment the list is open.
    EXPECT_EQ(adapter->ListHandle(), nullptr);
    EXPECT_EQ(adapter->ButtonState(), 2);
    display.PumpMessages();
    EXPECT_EQ(adapter->ButtonState(), 2);
    ASSERT_NE(adapter->ListHandle(), nullptr);
    ASSERT_NE(adapter->ListAdapter(), nullptr);
    HWND list = adapter->ListHandle();
    EXPECT_EQ(GetAdapterOfWnd(list), adapter->ListAdapter());

    // Every later paint of the list gets the same brush: none is made per message.
    const std::size_t brushes = LiveGdiObjectCount(GdiObjectKind::Brush);
    for (int i = 0; i < 20; ++i) {
        InvalidateRect(list, nullptr, 1);
        UpdateWindow(list);
    }
    EXPECT_EQ(LiveGdiObjectCount(GdiObjectKind::Brush), brushes);
    // A later colour question about the list is answered in the skin's colours too, not the
    // combo's own white.
    HDC dc = CreateCompatibleDC(nullptr);
    const auto brush = reinterpret_cast<HBRUSH>(SendMessage(h, WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(dc),
                                                            reinterpret_cast<LPARAM>(list)));
    LOGBRUSH answer{};
    ASSERT_NE(brush, nullptr);
    ASSERT_GT(GetObject(brush, sizeof answer, &answer), 0);
    EXPECT_EQ(answer.lbColor, RGB(230, 240, 250));
    EXPECT_EQ(GetBkColor(dc), RGB(230, 240, 250));
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 90));
    DeleteDC(dc);
    SendMessage(h, CB_SHOWDROPDOWN, 0, 0);
    display.PumpMessages();

    adapter.reset();
    EXPECT_EQ(GetProp(list, kAdapterProperty), nullptr);
    EXPECT_EQ(GetProp(h, kAdapterProperty), nullptr);
}

// A click on the scroll bar of a dropped list is the skinned bar's: it scrolls the list, the bar
// keeps its skin's colours while the button is held and afterwards, and the list stays dropped.
TEST_F(AdapterFamilies, DroppedListsScrollBarClickIsTheSkinnedBars) {
    HWND h = Make("ComboBox", "", CBS_DROPDOWNLIST | WS_VSCROLL, {20, 20, 220, 200});
    for (int i = 0; i < 200; ++i)
        SendMessage(h, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(("item " + std::to_string(i)).c_str()));
    auto adapter = std::make_unique<TacComboBoxWnd>(h, &manager, "", true);
    display.PumpMessages();
    SendMessage(h, CB_SHOWDROPDOWN, 1, 0);
    display.PumpMessages();
    ASSERT_NE(adapter->ListAdapter(), nullptr);
    HWND list = adapter->ListHandle();
    const RECT bar = adapter->ListAdapter()->GetVertBarRect();
    ASSERT_GT(bar.bottom - bar.top, 60);
    const POINT downArrow{(bar.left + bar.right) / 2, bar.bottom - 4};
    const POINT track{(bar.left + bar.right) / 2, (bar.top + bar.bottom) / 2 + 10};
    auto isSkinColour = [](COLORREF c) {
        for (const test::BarSectionColour& s : test::BarSectionColours())
            if (c == s.normal || c == s.hot) return true;
        return false;
    };
    std::vector<COLORREF> heldArrow, heldTrack;
    test::DragMouse(display, downArrow, downArrow, 120, [&](unsigned) {
        const ScreenShot shot;
        heldArrow.push_back(shot.Pixel(downArrow.x, downArrow.y));
        heldTrack.push_back(shot.Pixel(track.x, track.y));
    });
    display.PumpMessages();
    EXPECT_GT(SendMessage(list, LB_GETTOPINDEX, 0, 0), 0);
    EXPECT_NE(SendMessage(h, CB_GETDROPPEDSTATE, 0, 0), 0);
    ASSERT_FALSE(heldArrow.empty());
    for (std::size_t i = 0; i < heldArrow.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(isSkinColour(heldArrow[i])) << std::hex << heldArrow[i];
        EXPECT_TRUE(isSkinColour(heldTrack[i])) << std::hex << heldTrack[i];
    }
    // The mouse is still over the arrow: it shows its section, hot.
    const ScreenShot after;
    EXPECT_EQ(after.Pixel(downArrow.x, downArrow.y), test::BarSectionColours()[1].hot);
    EXPECT_TRUE(isSkinColour(after.Pixel(track.x, track.y))) << std::hex << after.Pixel(track.x, track.y);
    SendMessage(h, CB_SHOWDROPDOWN, 0, 0);
    display.PumpMessages();
}

// ---------------------------------------------------------------------------------------------
// Lasting objects

TEST_F(AdapterFamilies, PaintingMakesNoLastingGdiObjects) {
    std::vector<std::unique_ptr<TacMainWnd>> adapters;
    std::vector<HWND> windows;
    int y = 10;
    for (const FamilyCase& c : FamilyCases()) {
        HWND h = Make(c.cls, "Caption <A>x</A>", c.style, {10, y, 200, y + 28}, c.exStyle);
        adapters.push_back(c.make(h, &manager));
        windows.push_back(h);
        y += 30;
    }
    display.PumpMessages();
    auto repaintAll = [&] {
        for (HWND h : windows)
            RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
        display.PumpMessages();
    };
    repaintAll();
    const GdiObjectCounts before = LiveGdiObjectCounts();
    for (int i = 0; i < 10; ++i) repaintAll();
    EXPECT_EQ(LiveGdiObjectCounts(), before);
}

}  // namespace
}  // namespace parch
