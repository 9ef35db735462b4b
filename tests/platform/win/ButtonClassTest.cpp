// No peer program exists for the standard controls here: the message sequences, answers and
// notifications pinned below are taken from Windows' public documentation of the button control
// (button styles, BM_* messages, BN_* notifications, WM_GETDLGCODE, owner drawing), recorded
// with the message recorder.

#include <gtest/gtest.h>

#include "platform/win/WinApi.h"
#include "tests/platform/win/ControlTestSupport.h"

namespace parch {
namespace {

using test::Lines;
using test::MemoryPicture;
using test::ScreenShot;

// Fixture for the button tests. The two tables filled in SetUp name what the recorder reports, and
// each test compares Pump()'s returned lines against literal expectations built from those names.
class Button : public test::ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        // Names for the parent's notification lines. The expectations read "parent BN_CLICKED 7",
        // where the number after the code is the control id.
        codeNames = {{BN_CLICKED, "BN_CLICKED"},   {BN_DOUBLECLICKED, "BN_DOUBLECLICKED"},
                     {BN_SETFOCUS, "BN_SETFOCUS"}, {BN_KILLFOCUS, "BN_KILLFOCUS"},
                     {BN_HILITE, "BN_HILITE"},     {BN_UNHILITE, "BN_UNHILITE"}};
        // Messages reaching a button that appear in the expected lines, such as "btn WM_KEYDOWN
        // 32", which carries the key code. A message left out of this map is not expected in any
        // line, which is why one test erases WM_MOUSELEAVE.
        logged = {{WM_LBUTTONDOWN, "WM_LBUTTONDOWN"},
                  {WM_LBUTTONUP, "WM_LBUTTONUP"},
                  {WM_LBUTTONDBLCLK, "WM_LBUTTONDBLCLK"},
                  {WM_SETFOCUS, "WM_SETFOCUS"},
                  {WM_KILLFOCUS, "WM_KILLFOCUS"},
                  {WM_CAPTURECHANGED, "WM_CAPTURECHANGED"},
                  {WM_KEYDOWN, "WM_KEYDOWN"},
                  {WM_KEYUP, "WM_KEYUP"},
                  {BM_SETSTATE, "BM_SETSTATE"},
                  {BM_SETCHECK, "BM_SETCHECK"},
                  {WM_MOUSEHOVER, "WM_MOUSEHOVER"},
                  {WM_MOUSELEAVE, "WM_MOUSELEAVE"}};
    }

    // A button at (20, 20) of the parent, 100 x 24, id 7.
    HWND MakeButton(DWORD style, const char* text = "OK", int id = 7) {
        // The rectangle is left, top, right, bottom, so the button is 100 x 24 at (20, 20). Many
        // tests rely on that size for centring arithmetic such as (24 - 8) / 2.
        HWND b = Make("Button", text, style, {20, 20, 120, 44}, id);
        // Lines about this window read "btn …".
        names[b] = "btn";
        // Drains the creation traffic so the caller's next Pump() returns only what its own action
        // caused.
        Pump();
        return b;
    }

    // Unlike the bars fixture's version, this neither pumps nor advances time. The caller's Pump()
    // therefore returns the click's lines, and DoubleClicksByStyle advances time itself.
    void ClickAt(HWND h, int x, int y) {
        const POINT p = ScreenPointOf(h, x, y);
        display.Click(p.x, p.y);
    }
};

// Mixed spellings of the same class must all create a window, and the class name read back is one
// of the two canonical spellings.
TEST_F(Button, ClassNamesAreFoundWithoutRegardToCase) {
    for (const char* name : {"Button", "button", "BUTTON", "Static", "static", "STATIC"}) {
        // Child windows of the parent, 10 x 10, with no id.
        HWND h = CreateWindowEx(0, name, "x", WS_CHILD, 0, 0, 10, 10, parent, nullptr, nullptr, nullptr);
        ASSERT_NE(h, nullptr) << name;
        char cls[32] = {};
        GetClassName(h, cls, sizeof cls);
        // The test only requires one of the two canonical names, not which one matches the name
        // passed.
        EXPECT_TRUE(std::string(cls) == "Button" || std::string(cls) == "Static") << cls;
    }
}

TEST_F(Button, DialogCodesFollowTheStyle) {
    struct Case {
        const char* cls;
        DWORD style;
        LRESULT code;
    };
    // Push buttons add the default or non-default flag, and both radio styles add
    // DLGC_RADIOBUTTON. A group box answers like a static, and the owner-drawn button like a plain
    // button.
    const Case cases[] = {
        {"Button", BS_PUSHBUTTON, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},
        {"Button", BS_DEFPUSHBUTTON, DLGC_BUTTON | DLGC_DEFPUSHBUTTON},
        {"Button", BS_CHECKBOX, DLGC_BUTTON},
        {"Button", BS_AUTOCHECKBOX, DLGC_BUTTON},
        {"Button", BS_3STATE, DLGC_BUTTON},
        {"Button", BS_AUTO3STATE, DLGC_BUTTON},
        {"Button", BS_RADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON},
        {"Button", BS_AUTORADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON},
        {"Button", BS_GROUPBOX, DLGC_STATIC},
        {"Button", BS_OWNERDRAW, DLGC_BUTTON},
        {"Static", SS_LEFT, DLGC_STATIC},
        {"Static", SS_ETCHEDFRAME, DLGC_STATIC},
    };
    // Each case gets its own window at (0, 0). WM_GETDLGCODE is answered at once, with no pumping
    // needed.
    for (const Case& c : cases) {
        HWND h = Make(c.cls, "x", c.style, {0, 0, 10, 10});
        EXPECT_EQ(SendMessage(h, WM_GETDLGCODE, 0, 0), c.code) << c.cls << " style " << c.style;
    }
}

// A press and release inside: pushed on the press, released, toggled when automatic, then the
// capture goes and the parent hears BN_CLICKED.
TEST_F(Button, MouseClickSequencesByStyle) {
    // The prefix every style shares. Focus follows the press, the pushed state is set on the press
    // and cleared on the release, before any check change or notification.
    const Lines pressed{"btn WM_LBUTTONDOWN", "btn WM_SETFOCUS", "btn BM_SETSTATE 1", "btn WM_LBUTTONUP",
                        "btn BM_SETSTATE 0"};
    struct Case {
        DWORD style;
        Lines afterRelease;
        LRESULT check;
    };
    // Only the automatic styles change their check. Each starts unchecked, so one click leaves it
    // checked. The other styles still notify but keep BST_UNCHECKED.
    const Case cases[] = {
        {BS_PUSHBUTTON, {"btn WM_CAPTURECHANGED", "parent BN_CLICKED 7"}, BST_UNCHECKED},
        {BS_CHECKBOX, {"btn WM_CAPTURECHANGED", "parent BN_CLICKED 7"}, BST_UNCHECKED},
        {BS_AUTOCHECKBOX, {"btn BM_SETCHECK 1", "btn WM_CAPTURECHANGED", "parent BN_CLICKED 7"}, BST_CHECKED},
        {BS_AUTO3STATE, {"btn BM_SETCHECK 1", "btn WM_CAPTURECHANGED", "parent BN_CLICKED 7"}, BST_CHECKED},
        {BS_RADIOBUTTON, {"btn WM_CAPTURECHANGED", "parent BN_CLICKED 7"}, BST_UNCHECKED},
        {BS_AUTORADIOBUTTON, {"btn BM_SETCHECK 1", "btn WM_CAPTURECHANGED", "parent BN_CLICKED 7"}, BST_CHECKED},
    };
    // Each style gets a fresh button. It is destroyed and the queue drained so its teardown lines
    // do not leak into the next case.
    for (const Case& c : cases) {
        HWND b = MakeButton(c.style);
        // (10, 10) lies inside the 100 x 24 client area.
        ClickAt(b, 10, 10);
        Lines expected = pressed;
        // The expected sequence is the shared prefix followed by the style's own tail.
        expected.insert(expected.end(), c.afterRelease.begin(), c.afterRelease.end());
        EXPECT_EQ(Pump(), expected) << "style " << c.style;
        EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), c.check) << "style " << c.style;
        // The release must give up the mouse capture, whatever the style.
        EXPECT_EQ(GetCapture(), nullptr);
        DestroyWindow(b);
        Pump();
    }
}

// While the button stays pressed and captured, moving out and back only switches the pushed look.
// A release outside neither toggles the check nor sends BN_CLICKED.
TEST_F(Button, PressedLookOnlyWhileTheCursorIsInsideAndNoClickOutside) {
    HWND b = MakeButton(BS_AUTOCHECKBOX);
    logged.erase(WM_MOUSELEAVE);  // hover has its own test
    const POINT inside = ScreenPointOf(b, 10, 10);
    // x = 150 is past the button's right edge at 100.
    const POINT outside = ScreenPointOf(b, 150, 10);
    display.MoveMouse(inside.x, inside.y);
    display.MouseDown();
    Pump();
    EXPECT_EQ(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED, BST_PUSHED);
    display.MoveMouse(outside.x, outside.y);
    // Leaving while pressed clears the pushed look, but the capture is kept.
    EXPECT_EQ(Pump(), (Lines{"btn BM_SETSTATE 0"}));
    EXPECT_EQ(GetCapture(), b);  // still tracking the press
    display.MoveMouse(inside.x, inside.y);
    EXPECT_EQ(Pump(), (Lines{"btn BM_SETSTATE 1"}));
    display.MoveMouse(outside.x, outside.y);
    display.MouseUp();
    // On release outside, the pushed state is cleared again and the capture is released, with no
    // BM_SETCHECK and no parent line.
    EXPECT_EQ(Pump(), (Lines{"btn BM_SETSTATE 0", "btn WM_LBUTTONUP", "btn WM_CAPTURECHANGED"}));
    EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

// The space bar clicks like the mouse: press on key down, toggle and notify on key up.
TEST_F(Button, SpaceBarPressAndReleaseClick) {
    HWND b = MakeButton(BS_AUTOCHECKBOX);
    SetFocus(b);
    Pump();
    display.KeyDown(VK_SPACE);
    // The virtual-key code 32 is VK_SPACE, appended to the logged message.
    EXPECT_EQ(Pump(), (Lines{"btn WM_KEYDOWN 32", "btn BM_SETSTATE 1"}));
    display.KeyDown(VK_SPACE);  // auto-repeat does not press again
    EXPECT_EQ(Pump(), (Lines{"btn WM_KEYDOWN 32"}));
    display.KeyUp(VK_SPACE);
    // The key up runs the same tail as a mouse release: unpush, toggle the automatic check, drop
    // capture, then BN_CLICKED.
    EXPECT_EQ(Pump(), (Lines{"btn WM_KEYUP 32", "btn BM_SETSTATE 0", "btn BM_SETCHECK 1", "btn WM_CAPTURECHANGED",
                             "parent BN_CLICKED 7"}));
    // Focus taken away during a press: released without a click.
    display.KeyDown(VK_SPACE);
    Pump();
    // Losing focus mid-press unpushes the button and drops capture. The later key up then finds no
    // press to complete.
    SetFocus(parent);
    EXPECT_EQ(Pump(), (Lines{"btn WM_KILLFOCUS", "btn BM_SETSTATE 0", "btn WM_CAPTURECHANGED"}));
    display.KeyUp(VK_SPACE);
    Pump();
    // Still checked from the first completed press, which proves the interrupted press did not
    // toggle it back.
    EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), BST_CHECKED);
}

// Radio, owner-drawn and BS_NOTIFY buttons report double clicks; the others take the second
// click as another press.
TEST_F(Button, DoubleClicksByStyle) {
    // Each case lists only the parent's lines. The button's own messages are filtered out.
    struct Case {
        DWORD style;
        Lines notifications;
    };
    // With BS_NOTIFY, the press that brings focus also sends BN_SETFOCUS before the clicks.
    const Case cases[] = {
        {BS_PUSHBUTTON, {"parent BN_CLICKED 7", "parent BN_CLICKED 7"}},
        {BS_AUTOCHECKBOX, {"parent BN_CLICKED 7", "parent BN_CLICKED 7"}},
        {BS_PUSHBUTTON | BS_NOTIFY, {"parent BN_SETFOCUS 7", "parent BN_CLICKED 7", "parent BN_DOUBLECLICKED 7"}},
        {BS_AUTORADIOBUTTON, {"parent BN_CLICKED 7", "parent BN_DOUBLECLICKED 7"}},
        {BS_OWNERDRAW, {"parent BN_CLICKED 7", "parent BN_DOUBLECLICKED 7"}},
    };
    for (const Case& c : cases) {
        HWND b = MakeButton(c.style);
        const POINT p = ScreenPointOf(b, 10, 10);
        display.DoubleClick(p.x, p.y);
        Lines notifications;
        // rfind(prefix, 0) == 0 tests that the line starts with "parent".
        for (const std::string& line : Pump())
            if (line.rfind("parent", 0) == 0) notifications.push_back(line);
        EXPECT_EQ(notifications, c.notifications) << "style " << c.style;
        // Two full clicks on an automatic check box toggle it twice, back to unchecked.
        if (c.style == BS_AUTOCHECKBOX) {
            EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), BST_UNCHECKED);
        }
        DestroyWindow(b);
        Pump();
        display.AdvanceTime(1000);  // the next button's first click is no double click
    }
}

TEST_F(Button, FocusNotificationsOnlyWithNotifyStyle) {
    // The same sequence runs once without and once with BS_NOTIFY.
    for (DWORD extra : {DWORD{0}, BS_NOTIFY}) {
        HWND b = MakeButton(BS_PUSHBUTTON | extra);
        SetFocus(b);
        // While focused, the state holds BST_FOCUS and nothing else, with no pushed, hot or check
        // bits.
        EXPECT_EQ(SendMessage(b, BM_GETSTATE, 0, 0), BST_FOCUS);
        SetFocus(parent);
        Lines expected{"btn WM_SETFOCUS", "btn WM_KILLFOCUS"};
        // BS_NOTIFY adds a parent line right after each focus message, in that order.
        if (extra) expected = {"btn WM_SETFOCUS", "parent BN_SETFOCUS 7", "btn WM_KILLFOCUS", "parent BN_KILLFOCUS 7"};
        EXPECT_EQ(Pump(), expected);
        // After focus leaves, the state is zero.
        EXPECT_EQ(SendMessage(b, BM_GETSTATE, 0, 0), 0);
        DestroyWindow(b);
    }
}

TEST_F(Button, CheckValuesAreKeptWithinWhatTheStyleCanShow) {
    struct Case {
        DWORD style;
        WPARAM set;
        LRESULT got;
    };
    // Push buttons and group boxes keep no check. Two-state check boxes and radios turn
    // BST_INDETERMINATE into BST_CHECKED, and only the three-state styles keep it.
    const Case cases[] = {
        {BS_PUSHBUTTON, BST_CHECKED, BST_UNCHECKED},       {BS_GROUPBOX, BST_CHECKED, BST_UNCHECKED},
        {BS_CHECKBOX, BST_CHECKED, BST_CHECKED},           {BS_CHECKBOX, BST_INDETERMINATE, BST_CHECKED},
        {BS_3STATE, BST_INDETERMINATE, BST_INDETERMINATE}, {BS_AUTO3STATE, BST_CHECKED, BST_CHECKED},
        {BS_RADIOBUTTON, BST_INDETERMINATE, BST_CHECKED},  {BS_AUTOCHECKBOX, BST_UNCHECKED, BST_UNCHECKED},
    };
    for (const Case& c : cases) {
        HWND b = Make("Button", "x", c.style, {0, 0, 10, 10});
        SendMessage(b, BM_SETCHECK, c.set, 0);
        EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), c.got) << "style " << c.style << " set " << c.set;
        // The low two bits of BM_GETSTATE mirror the check value.
        EXPECT_EQ(SendMessage(b, BM_GETSTATE, 0, 0) & 3, c.got);
    }
}

// Starting unchecked, four clicks go checked, indeterminate, unchecked, then checked again.
TEST_F(Button, AutoThreeStateCyclesThroughIndeterminate) {
    HWND b = MakeButton(BS_AUTO3STATE);
    std::vector<LRESULT> seen;
    for (int i = 0; i < 4; ++i) {
        SendMessage(b, BM_CLICK, 0, 0);
        seen.push_back(SendMessage(b, BM_GETCHECK, 0, 0));
    }
    EXPECT_EQ(seen, (std::vector<LRESULT>{BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED, BST_CHECKED}));
}

// Group one: radios a, b and a plain radio c; group two starts at d. Clicking b clears a and c
// and leaves group two alone.
TEST_F(Button, AutoRadioClearsTheOtherRadiosOfItsGroup) {
    // Two groups, each opened by WS_GROUP: a, b, c, then d, e. Ids 1 to 5 match the letters'
    // order.
    HWND a = Make("Button", "a", BS_AUTORADIOBUTTON | WS_GROUP, {10, 10, 90, 30}, 1);
    HWND b = Make("Button", "b", BS_AUTORADIOBUTTON, {10, 40, 90, 60}, 2);
    HWND c = Make("Button", "c", BS_RADIOBUTTON, {10, 70, 90, 90}, 3);
    HWND d = Make("Button", "d", BS_AUTORADIOBUTTON | WS_GROUP, {10, 100, 90, 120}, 4);
    HWND e = Make("Button", "e", BS_AUTORADIOBUTTON, {10, 130, 90, 150}, 5);
    // Everything except b starts checked, so the effect of clicking b is visible on both groups.
    for (HWND h : {a, c, d, e}) SendMessage(h, BM_SETCHECK, BST_CHECKED, 0);
    Pump();
    ClickAt(b, 5, 5);
    const Lines lines = Pump();
    auto checks = [&] {
        std::string s;
        for (HWND h : {a, b, c, d, e}) s += std::to_string(SendMessage(h, BM_GETCHECK, 0, 0));
        return s;
    };
    // Read in the order a, b, c, d, e. Clicking b clears a and the non-automatic radio c, while d
    // and e in the second group stay checked.
    EXPECT_EQ(checks(), "01011");
    // The clicked radio checks itself first. The others of its group are then cleared in window
    // order (a, then c) before capture is released and the parent is notified.
    const Lines expectedTail{"Button2 BM_SETCHECK 1", "Button1 BM_SETCHECK 0", "Button3 BM_SETCHECK 0",
                             "Button2 WM_CAPTURECHANGED", "parent BN_CLICKED 2"};
    ASSERT_GE(lines.size(), expectedTail.size());
    // Only the last five lines are compared, because the press sequence comes before them.
    EXPECT_EQ(Lines(lines.end() - 5, lines.end()), expectedTail);
    // The first of the parent's children with no WS_GROUP before it starts a group too.
    SetWindowLongPtr(a, GWL_STYLE, GetWindowLongPtr(a, GWL_STYLE) & ~static_cast<LONG_PTR>(WS_GROUP));
    SendMessage(a, BM_CLICK, 0, 0);
    EXPECT_EQ(checks(), "10011");
    // Top-level radio buttons are in no group: other top-level windows are left alone.
    HWND first = CreateWindowEx(0, "Button", "f", WS_POPUP | BS_AUTORADIOBUTTON, 0, 0, 50, 20, nullptr, nullptr,
                                nullptr, nullptr);
    HWND second = CreateWindowEx(0, "Button", "s", WS_POPUP | BS_AUTORADIOBUTTON, 0, 30, 50, 20, nullptr, nullptr,
                                 nullptr, nullptr);
    SendMessage(second, BM_SETCHECK, BST_CHECKED, 0);
    SendMessage(first, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessage(first, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessage(second, BM_GETCHECK, 0, 0), BST_CHECKED);
}

// BM_CLICK replays the full mouse-click sequence of a real press and release, including focus and
// capture.
TEST_F(Button, ClickMessageClicksOnlyAnEnabledButton) {
    HWND b = MakeButton(BS_AUTOCHECKBOX);
    SendMessage(b, BM_CLICK, 0, 0);
    EXPECT_EQ(Pump(),
              (Lines{"btn WM_LBUTTONDOWN", "btn WM_SETFOCUS", "btn BM_SETSTATE 1", "btn WM_LBUTTONUP",
                     "btn BM_SETSTATE 0", "btn BM_SETCHECK 1", "btn WM_CAPTURECHANGED", "parent BN_CLICKED 7"}));
    // Zero disables the button.
    EnableWindow(b, 0);
    Pump();
    SendMessage(b, BM_CLICK, 0, 0);
    // A disabled button ignores BM_CLICK entirely: no lines at all, and the earlier check stays.
    EXPECT_EQ(Pump(), Lines{});
    EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), BST_CHECKED);
}

// The skin reads hover from WM_MOUSEHOVER and WM_MOUSELEAVE arriving at the button.
TEST_F(Button, HoverIsTrackedForTheSkin) {
    // Entering shows BST_HOT at once without logging anything. WM_MOUSEHOVER arrives only after
    // the hover time, here passed by advancing 1000 ms.
    HWND b = MakeButton(BS_PUSHBUTTON);
    const POINT inside = ScreenPointOf(b, 10, 10);
    display.MoveMouse(inside.x, inside.y);
    EXPECT_EQ(Pump(), Lines{});
    EXPECT_EQ(SendMessage(b, BM_GETSTATE, 0, 0), BST_HOT);
    display.AdvanceTime(1000);
    EXPECT_EQ(Pump(), (Lines{"btn WM_MOUSEHOVER"}));
    // 200 to the right is outside the 100-wide button, so tracking ends with WM_MOUSELEAVE and the
    // hot state clears.
    display.MoveMouse(inside.x + 200, inside.y);
    EXPECT_EQ(Pump(), (Lines{"btn WM_MOUSELEAVE"}));
    EXPECT_EQ(SendMessage(b, BM_GETSTATE, 0, 0), 0);
}

// BM_SETSTYLE replaces the type bits but keeps the other style bits, here BS_MULTILINE. Only the
// low 16 bits of the style are compared.
TEST_F(Button, StyleMessageChangesTheTypeOnly) {
    HWND b = MakeButton(BS_PUSHBUTTON | BS_MULTILINE);
    SendMessage(b, BM_SETSTYLE, BS_DEFPUSHBUTTON, 1);
    EXPECT_EQ(GetWindowLongPtr(b, GWL_STYLE) & 0xFFFF, static_cast<LONG_PTR>(BS_DEFPUSHBUTTON | BS_MULTILINE));
    // The dialog code follows the new type at once.
    EXPECT_EQ(SendMessage(b, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
}

TEST_F(Button, ImagesAreKeptByKind) {
    HWND b = MakeButton(BS_PUSHBUTTON | BS_BITMAP);
    HBITMAP one = CreateBitmap(8, 8, 1, 32, nullptr);
    HBITMAP two = CreateBitmap(8, 8, 1, 32, nullptr);
    HICON icon = test::MakeSolidIcon(8, 8, RGB(0, 0, 200));
    // The first set returns the previous image of that kind, which is none, so 0.
    EXPECT_EQ(SendMessage(b, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(one)), 0);
    EXPECT_EQ(SendMessage(b, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(two)), reinterpret_cast<LRESULT>(one));
    EXPECT_EQ(SendMessage(b, BM_GETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(two));
    EXPECT_EQ(SendMessage(b, BM_GETIMAGE, IMAGE_ICON, 0), 0);
    // An unknown kind returns 0. The test expects BM_GETIMAGE to report two as the bitmap until
    // the icon is set.
    EXPECT_EQ(SendMessage(b, BM_SETIMAGE, 5, reinterpret_cast<LPARAM>(one)), 0);  // no such kind
    // One image at a time: an icon replaces the bitmap.
    EXPECT_EQ(SendMessage(b, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon)), reinterpret_cast<LRESULT>(two));
    EXPECT_EQ(SendMessage(b, BM_GETIMAGE, IMAGE_ICON, 0), reinterpret_cast<LRESULT>(icon));
    EXPECT_EQ(SendMessage(b, BM_GETIMAGE, IMAGE_BITMAP, 0), 0);
    // The image is cleared from the button before the handles are deleted.
    SendMessage(b, BM_SETIMAGE, IMAGE_ICON, 0);
    DeleteObject(one);
    DeleteObject(two);
    DestroyIcon(icon);
}

TEST_F(Button, IconButtonShowsItsIconCentred) {
    HWND b = MakeButton(BS_PUSHBUTTON | BS_ICON);
    HICON icon = test::MakeSolidIcon(8, 8, RGB(0, 0, 200));
    SendMessage(b, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
    Pump();
    RECT client;
    GetClientRect(b, &client);
    // 64 = 8 x 8: every icon pixel is shown, with none clipped or scaled.
    EXPECT_EQ(test::CountPixels(b, client, RGB(0, 0, 200)), 64);
    const ScreenShot shot;
    EXPECT_EQ(shot.ClientPixel(b, 46, 8), RGB(0, 0, 200));  // (100 - 8) / 2, (24 - 8) / 2
    // One pixel up and left of the icon's corner is no longer blue.
    EXPECT_NE(shot.ClientPixel(b, 45, 7), RGB(0, 0, 200));
    SendMessage(b, BM_SETIMAGE, IMAGE_ICON, 0);
    DestroyIcon(icon);
}

TEST_F(Button, BitmapButtonShowsItsBitmapCentred) {
    HWND b = MakeButton(BS_PUSHBUTTON | BS_BITMAP);
    MemoryPicture red(10, 6, RGB(200, 0, 0));
    // A 32-bit bitmap is filled by copying the red memory picture through a DC. The DC's old
    // object is put back before DeleteDC, so the bitmap is no longer selected when handed to the
    // button.
    HBITMAP bitmap = CreateBitmap(10, 6, 1, 32, nullptr);
    {
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, bitmap);
        BitBlt(dc, 0, 0, 10, 6, red.Dc(), 0, 0, SRCCOPY);
        SelectObject(dc, old);
        DeleteDC(dc);
    }
    SendMessage(b, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
    Pump();
    RECT client;
    GetClientRect(b, &client);
    // 60 = 10 x 6, the whole bitmap.
    EXPECT_EQ(test::CountPixels(b, client, RGB(200, 0, 0)), 60);
    const ScreenShot shot;
    EXPECT_EQ(shot.ClientPixel(b, 45, 9), RGB(200, 0, 0));  // (100 - 10) / 2, (24 - 6) / 2
    // The column just left of the centred bitmap.
    EXPECT_NE(shot.ClientPixel(b, 44, 9), RGB(200, 0, 0));
    SendMessage(b, BM_SETIMAGE, IMAGE_BITMAP, 0);
    DeleteObject(bitmap);
}

// The check-box and radio glyphs on the screen are the DrawFrameControl cells.
TEST_F(Button, GlyphsAreTheFrameControlCells) {
    // Each case sets a style, a check value, disabled and pushed flags, and the DrawFrameControl
    // state expected to match.
    struct Case {
        DWORD style;
        WPARAM check;
        bool disabled;
        bool pushed;
        UINT cell;
    };
    const Case cases[] = {
        {BS_CHECKBOX, BST_UNCHECKED, false, false, DFCS_BUTTONCHECK},
        {BS_CHECKBOX, BST_CHECKED, false, false, DFCS_BUTTONCHECK | DFCS_CHECKED},
        {BS_3STATE, BST_INDETERMINATE, false, false, DFCS_BUTTON3STATE | DFCS_CHECKED},
        {BS_RADIOBUTTON, BST_CHECKED, false, false, DFCS_BUTTONRADIO | DFCS_CHECKED},
        {BS_RADIOBUTTON, BST_UNCHECKED, true, false, DFCS_BUTTONRADIO | DFCS_INACTIVE},
        {BS_CHECKBOX, BST_CHECKED, false, true, DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_PUSHED},
        {BS_CHECKBOX | BS_FLAT, BST_CHECKED, false, false, DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_FLAT},
    };
    for (const Case& c : cases) {
        HWND b = MakeButton(c.style | (c.disabled ? WS_DISABLED : 0));
        SendMessage(b, BM_SETCHECK, c.check, 0);
        // The bool is passed as the wParam, so true pushes the button.
        SendMessage(b, BM_SETSTATE, c.pushed, 0);
        Pump();
        // The reference cell is drawn on COLOR_3DFACE so its background matches the button face.
        MemoryPicture cell(kCheckGlyphSize, kCheckGlyphSize, GetSysColor(COLOR_3DFACE));
        RECT r{0, 0, kCheckGlyphSize, kCheckGlyphSize};
        DrawFrameControl(cell.Dc(), &r, DFC_BUTTON, c.cell);
        // The glyph sits at the left edge, centred in the 24-pixel height. An empty string from
        // the comparison means the pixels match.
        EXPECT_EQ(test::CompareClientWithPicture(b, cell, {0, (24 - kCheckGlyphSize) / 2}), "") << "cell " << c.cell;
        DestroyWindow(b);
    }
}

// With BS_LEFTTEXT, the glyph's left edge is at 100 - kCheckGlyphSize, touching the right edge,
// still vertically centred.
TEST_F(Button, LeftTextPutsTheGlyphOnTheRight) {
    HWND b = MakeButton(BS_CHECKBOX | BS_LEFTTEXT);
    SendMessage(b, BM_SETCHECK, BST_CHECKED, 0);
    Pump();
    MemoryPicture cell(kCheckGlyphSize, kCheckGlyphSize);
    RECT r{0, 0, kCheckGlyphSize, kCheckGlyphSize};
    DrawFrameControl(cell.Dc(), &r, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
    EXPECT_EQ(test::CompareClientWithPicture(b, cell, {100 - kCheckGlyphSize, (24 - kCheckGlyphSize) / 2}), "");
}

TEST_F(Button, SystemCheckBoxBitmapHoldsTheFrameControlCells) {
    // OBM_CHECKBOXES is loaded from the system, with a null instance.
    HBITMAP cells = LoadBitmap(nullptr, MAKEINTRESOURCE(OBM_CHECKBOXES));
    ASSERT_NE(cells, nullptr);
    BITMAP info;
    ASSERT_TRUE(GetObject(cells, sizeof info, &info));
    // A grid 4 cells wide and 3 high of kCheckGlyphSize squares.
    EXPECT_EQ(info.bmWidth, 4 * kCheckGlyphSize);
    EXPECT_EQ(info.bmHeight, 3 * kCheckGlyphSize);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, cells);
    // Rows are check box, radio and three-state. Columns are plain, checked, pushed, and pushed
    // plus checked.
    const UINT rows[] = {DFCS_BUTTONCHECK, DFCS_BUTTONRADIO, DFCS_BUTTON3STATE};
    const UINT columns[] = {0, DFCS_CHECKED, DFCS_PUSHED, DFCS_PUSHED | DFCS_CHECKED};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column) {
            MemoryPicture cell(kCheckGlyphSize, kCheckGlyphSize, GetSysColor(COLOR_3DFACE));
            RECT r{0, 0, kCheckGlyphSize, kCheckGlyphSize};
            DrawFrameControl(cell.Dc(), &r, DFC_BUTTON, rows[row] | columns[column]);
            // Each bitmap cell is compared pixel by pixel with DrawFrameControl's drawing, and
            // must differ nowhere.
            int differing = 0;
            for (int y = 0; y < kCheckGlyphSize; ++y)
                for (int x = 0; x < kCheckGlyphSize; ++x)
                    differing +=
                        GetPixel(dc, column * kCheckGlyphSize + x, row * kCheckGlyphSize + y) != cell.Pixel(x, y);
            EXPECT_EQ(differing, 0) << "row " << row << " column " << column;
        }
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(cells);
    // Named resources and other modules' bitmaps are not this layer's.
    EXPECT_EQ(LoadBitmap(nullptr, "checkboxes"), nullptr);
    EXPECT_EQ(LoadBitmap(reinterpret_cast<HINSTANCE>(1), MAKEINTRESOURCE(OBM_CHECKBOXES)), nullptr);
    EXPECT_EQ(LoadBitmap(nullptr, MAKEINTRESOURCE(1)), nullptr);
}

// WM_PRINTCLIENT draws what WM_PAINT put on the screen.
TEST_F(Button, PrintClientGivesThePaintedPixels) {
    // The styles cover the default frame, glyph kinds, left text, push-like check boxes and the
    // disabled look.
    const DWORD styles[] = {BS_PUSHBUTTON,
                            BS_DEFPUSHBUTTON,
                            BS_AUTOCHECKBOX,
                            BS_AUTORADIOBUTTON,
                            BS_3STATE | BS_LEFTTEXT,
                            BS_AUTOCHECKBOX | BS_PUSHLIKE,
                            BS_PUSHBUTTON | WS_DISABLED};
    for (DWORD style : styles) {
        HWND b = MakeButton(style, "&Print me");
        // The check is set on push buttons too, where the earlier test shows it is ignored.
        SendMessage(b, BM_SETCHECK, BST_CHECKED, 0);
        // Focus is given only when enabled, so the focus rectangle is part of what must be
        // reproduced.
        if (!(style & WS_DISABLED)) SetFocus(b);
        Pump();
        MemoryPicture printed(100, 24);
        // The printed 100 x 24 picture must equal the on-screen client pixels exactly.
        SendMessage(b, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(printed.Dc()), PRF_CLIENT);
        EXPECT_EQ(test::CompareClientWithPicture(b, printed), "") << "style " << style;
        MemoryPicture whole(100, 24);
        // WM_PRINT asking for non-client drawing and erasing as well must still produce the same
        // client pixels.
        SendMessage(b, WM_PRINT, reinterpret_cast<WPARAM>(whole.Dc()), PRF_CLIENT | PRF_NONCLIENT | PRF_ERASEBKGND);
        EXPECT_EQ(test::CompareClientWithPicture(b, whole), "") << "style " << style;
        DestroyWindow(b);
    }
}

// The group box draws its frame and caption and leaves its inside to what lies under it; it is
// transparent to the mouse.
TEST_F(Button, GroupBoxFrameCaptionAndTransparency) {
    // A 200 x 100 group box with id 9.
    HWND g = Make("Button", "Group", BS_GROUPBOX, {20, 20, 220, 120}, 9);
    Pump();
    const ScreenShot shot;
    EXPECT_EQ(shot.ClientPixel(g, 100, 50), GetSysColor(COLOR_3DFACE));   // inside: the parent's paint
    // The etched frame's left edge is a shadow column followed by a highlight column. y = 60
    // avoids the caption along the top.
    EXPECT_EQ(shot.ClientPixel(g, 0, 60), GetSysColor(COLOR_3DSHADOW));   // etched frame: shadow, then
    EXPECT_EQ(shot.ClientPixel(g, 1, 60), GetSysColor(COLOR_3DHILIGHT));  // highlight
    // The bottom row of the box, y = 99, is the highlight line.
    EXPECT_EQ(shot.ClientPixel(g, 100, 99), GetSysColor(COLOR_3DHILIGHT));
    // The hit test answers HTTRANSPARENT, so WindowFromPoint passes an inside point through to the
    // parent.
    EXPECT_EQ(SendMessage(g, WM_NCHITTEST, 0, MAKELPARAM(150, 170)), HTTRANSPARENT);
    const POINT p = ScreenPointOf(g, 100, 50);
    EXPECT_EQ(WindowFromPoint(p), parent);
}

TEST_F(Button, OwnerDrawGetsItsDrawItemRecords) {
    HWND b = MakeButton(BS_OWNERDRAW);
    // MakeButton's Pump already painted the button, so a WM_DRAWITEM record exists.
    ASSERT_FALSE(drawn.empty());
    const DRAWITEMSTRUCT first = drawn.back();
    EXPECT_EQ(first.CtlType, ODT_BUTTON);
    EXPECT_EQ(first.CtlID, 7u);
    EXPECT_EQ(first.itemAction, ODA_DRAWENTIRE);
    EXPECT_EQ(first.itemState, 0u);
    EXPECT_EQ(first.hwndItem, b);
    EXPECT_NE(first.hDC, nullptr);
    // rcItem covers the whole 100 x 24 client area from (0, 0).
    EXPECT_EQ(first.rcItem.right, 100);
    EXPECT_EQ(first.rcItem.bottom, 24);
    // Returns each record's (action, state) pair and empties the list, so every check sees only
    // new records.
    auto actions = [&] {
        std::vector<std::pair<UINT, UINT>> seen;
        for (const DRAWITEMSTRUCT& d : drawn) seen.emplace_back(d.itemAction, d.itemState);
        drawn.clear();
        return seen;
    };
    // The creation records are dropped.
    drawn.clear();
    SetFocus(b);
    Pump();
    EXPECT_EQ(actions(), (std::vector<std::pair<UINT, UINT>>{{ODA_FOCUS, ODS_FOCUS}}));
    SendMessage(b, BM_SETSTATE, 1, 0);
    // BM_SETSTATE draws at once, without pumping. The select action carries both selected and
    // focus.
    EXPECT_EQ(actions(), (std::vector<std::pair<UINT, UINT>>{{ODA_SELECT, ODS_SELECTED | ODS_FOCUS}}));
    SendMessage(b, BM_SETSTATE, 0, 0);
    SetFocus(parent);
    EnableWindow(b, 0);
    InvalidateRect(b, nullptr, 1);
    Pump();
    // Unpushing draws a select with focus only, losing focus draws a focus action with state 0,
    // and the repaint after disabling is a full draw in the disabled state.
    EXPECT_EQ(actions(), (std::vector<std::pair<UINT, UINT>>{
                             {ODA_SELECT, ODS_FOCUS}, {ODA_FOCUS, 0}, {ODA_DRAWENTIRE, ODS_DISABLED}}));
}

// Push buttons ask with WM_CTLCOLORBTN, the others with WM_CTLCOLORSTATIC, before painting; the
// brush and text colour of the answer are used.
TEST_F(Button, ColoursAreAskedOfTheParent) {
    HBRUSH red = CreateSolidBrush(RGB(200, 0, 0));
    std::vector<std::pair<UINT, HWND>> asked;
    // Only WM_CTLCOLORSTATIC is answered, with a red brush and blue text. Returning nullopt for
    // the button message leaves the push button to its default colours.
    colorAnswer = [&](UINT m, HDC dc, HWND control) -> std::optional<LRESULT> {
        if (m != WM_CTLCOLORBTN && m != WM_CTLCOLORSTATIC) return std::nullopt;
        asked.emplace_back(m, control);
        if (m != WM_CTLCOLORSTATIC) return std::nullopt;
        SetTextColor(dc, RGB(0, 0, 200));
        return reinterpret_cast<LRESULT>(red);
    };
    HWND push = Make("Button", "Push", BS_PUSHBUTTON, {10, 10, 110, 34}, 1);
    HWND check = Make("Button", "Check", BS_CHECKBOX, {10, 40, 110, 64}, 2);
    HWND group = Make("Button", "Group", BS_GROUPBOX, {10, 70, 110, 134}, 3);
    Pump();
    auto askedOf = [&](HWND h) {
        std::vector<UINT> messages;
        for (const auto& [m, control] : asked)
            if (control == h) messages.push_back(m);
        return messages;
    };
    EXPECT_EQ(askedOf(push), std::vector<UINT>{WM_CTLCOLORBTN});
    EXPECT_EQ(askedOf(check), std::vector<UINT>{WM_CTLCOLORSTATIC});
    EXPECT_EQ(askedOf(group), std::vector<UINT>{WM_CTLCOLORSTATIC});
    const ScreenShot shot;
    // The check box's far-right column, beyond its caption, is painted with the returned red
    // brush.
    EXPECT_EQ(shot.ClientPixel(check, 99, 2), RGB(200, 0, 0));
    int blueInk = 0;  // the caption in the parent's colour (its edges blend into the red)
    for (int y = 0; y < 24; ++y)
        for (int x = 17; x < 100; ++x) {
            const COLORREF c = shot.ClientPixel(check, x, y);
            // A pixel counts as blue ink when its blue part is high and its red part low. x starts
            // at 17, past the glyph area.
            blueInk += GetBValue(c) > 120 && GetRValue(c) < 120;
        }
    EXPECT_GT(blueInk, 10);
    DestroyWindow(check);
    DestroyWindow(group);
    DeleteObject(red);
}

// Pushing shifts the caption's ink one pixel right and one down.
TEST_F(Button, PushedButtonMovesItsCaption) {
    HWND b = MakeButton(BS_PUSHBUTTON, "W");
    RECT client;
    GetClientRect(b, &client);
    auto inkBox = [&] {
        const ScreenShot shot;
        // The box starts at (1000, 1000), so the first text-coloured pixel sets it. Only left and
        // top are tracked.
        RECT box{1000, 1000, -1, -1};
        // The scan stays 4 pixels inside each edge, keeping the button's frame out of the search.
        for (int y = 4; y < 20; ++y)
            for (int x = 4; x < 96; ++x)
                if (shot.ClientPixel(b, x, y) == GetSysColor(COLOR_BTNTEXT)) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                }
        return box;
    };
    const RECT up = inkBox();
    SendMessage(b, BM_SETSTATE, 1, 0);
    Pump();
    const RECT down = inkBox();
    EXPECT_EQ(down.left, up.left + 1);
    EXPECT_EQ(down.top, up.top + 1);
}

TEST_F(Button, MultilineCaptionWraps) {
    auto inkRows = [&](DWORD style) {
        // Each button is 70 x 50. The caption is too long for one line at that width.
        HWND b = Make("Button", "wrapping words here", style, {20, 20, 90, 70}, 3);
        Pump();
        const ScreenShot shot;
        int rows = 0;
        for (int y = 0; y < 50; ++y) {
            bool ink = false;
            // The scan starts right of the glyph, so only caption ink counts, row by row.
            for (int x = kCheckGlyphSize + 1; x < 70; ++x)
                ink |= shot.ClientPixel(b, x, y) != GetSysColor(COLOR_3DFACE);
            rows += ink;
        }
        DestroyWindow(b);
        Pump();
        return rows;
    };
    // Wrapping must add more than eight inked rows over the single-line caption.
    EXPECT_GT(inkRows(BS_CHECKBOX | BS_MULTILINE), inkRows(BS_CHECKBOX) + 8);
}

}  // namespace
}  // namespace parch
