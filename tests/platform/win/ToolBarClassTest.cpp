// No peer program exists for the common controls here: the message sequences and answers
// pinned below are taken from Windows' public documentation of the tool bar (TB_ messages,
// TBBUTTON and TBBUTTONINFO, BTNS_ and TBSTATE_ flags, NM_CLICK then WM_COMMAND on a release
// inside, TBN_DROPDOWN with its TBDDRET_ answers, the NMTBCUSTOMDRAW stages), recorded through
// the test parent.

#include <gtest/gtest.h>

#include "platform/display/PngFile.h"
#include "platform/win/WindowProcs.h"
#include "tests/platform/win/BarsTestSupport.h"

namespace parch {
namespace {

using test::Lines;

// Command ids run consecutively from 101, so kOpen is 102 and kOff is 107. They are idCommand
// values and are distinct from button indices: kBold is 103 but sits at index 3, and the separator
// carries command 0.
enum Command { kNew = 101, kOpen, kBold, kLeft, kRight, kDrop, kOff };

// Answers WM_ERASEBKGND by filling the client with the colour in refData.
LRESULT EraseInColour(HWND h, UINT m, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR colour) {
    // This is a subclass procedure. The colour arrives as the dwRefData given to
    // SetWindowSubclass, and every message other than WM_ERASEBKGND goes on unchanged through
    // DefSubclassProc.
    if (m != WM_ERASEBKGND) return DefSubclassProc(h, m, wp, lp);
    RECT r;
    GetClientRect(h, &r);
    // For WM_ERASEBKGND the wParam is the device context to fill. A brush is made for each erase
    // and deleted once FillRect is done, and returning 1 reports the background as erased.
    HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(colour));
    FillRect(reinterpret_cast<HDC>(wp), &r, brush);
    DeleteObject(brush);
    return 1;
}

// The fixture builds on test::BarsTest and uses its Make, display, log, notes, notify, customDraw,
// stages, recordDraw and parent. It adds only the image list that MakeBar creates.
class ToolBar : public test::BarsTest {
protected:
    void TearDown() override {
        // images stays null unless MakeBar ran, so it is destroyed only when one exists, and
        // before the base fixture tears down.
        if (images) ImageList_Destroy(images);
        BarsTest::TearDown();
    }

    // Builds a bar with eight items at indices 0 to 7: New, Open, a separator, Bold (a check
    // button), Left and Right (one check group, Left checked), Drop (a drop-down) and Off (state
    // 0, so disabled). Texts are given only when texts is true.
    HWND MakeBar(DWORD style = TBSTYLE_FLAT, bool texts = false) {
        HWND bar = Make(TOOLBARCLASSNAME, "", style, {0, 0, 10, 10}, 4);
        // The TBBUTTON size is sent before any button is added, so the control reads the array
        // below with this layout.
        SendMessage(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
        // Holds four 16 by 16, 32-bit images with no room to grow: image 0 is red, 1 green, 2 blue
        // and 3 amber. iBitmap values below pick from these.
        images = ImageList_Create(16, 16, ILC_COLOR32, 4, 0);
        const COLORREF colors[] = {RGB(200, 0, 0), RGB(0, 150, 0), RGB(0, 0, 200), RGB(200, 150, 0)};
        for (COLORREF c : colors) {
            HICON icon = test::MakeSolidIcon(16, 16, c);
            // ImageList_AddIcon copies the icon's image into the list, so the icon can be
            // destroyed at once.
            ImageList_AddIcon(images, icon);
            DestroyIcon(icon);
        }
        SendMessage(bar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
        // Hands the literal's address over as iString, or -1 for a button with no text.
        auto text = [&](const char* t) { return texts ? reinterpret_cast<INT_PTR>(t) : INT_PTR{-1}; };
        TBBUTTON buttons[] = {
            {0, kNew, TBSTATE_ENABLED, BTNS_BUTTON, {}, 11, text("New")},
            {1, kOpen, TBSTATE_ENABLED, BTNS_BUTTON, {}, 12, text("Open")},
            {8, 0, 0, BTNS_SEP, {}, 0, -1},
            {2, kBold, TBSTATE_ENABLED, BTNS_CHECK, {}, 0, text("Bold")},
            {3, kLeft, TBSTATE_ENABLED | TBSTATE_CHECKED, BTNS_CHECKGROUP, {}, 0, text("Left")},
            {0, kRight, TBSTATE_ENABLED, BTNS_CHECKGROUP, {}, 0, text("Right")},
            {1, kDrop, TBSTATE_ENABLED, BTNS_DROPDOWN, {}, 0, text("Drop")},
            {2, kOff, 0, BTNS_BUTTON, {}, 0, text("Off")},
        };
        // Adds all eight entries in one message. On a BTNS_SEP entry, iBitmap (here 8) gives the
        // separator's width rather than an image.
        EXPECT_TRUE(SendMessage(bar, TB_ADDBUTTONSA, std::size(buttons), reinterpret_cast<LPARAM>(buttons)));
        // After sizing, pending messages are pumped and then log and notes are cleared. Each test
        // therefore sees only what its own actions cause.
        SendMessage(bar, TB_AUTOSIZE, 0, 0);
        display.PumpMessages();
        log.clear();
        notes.clear();
        return bar;
    }
    // Returns the item rectangle in the bar's client coordinates, looked up by index rather than
    // by command. A failed lookup records a test failure and returns an empty rectangle.
    RECT Item(HWND bar, int index) {
        RECT r{};
        EXPECT_TRUE(SendMessage(bar, TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r)));
        return r;
    }
    // Takes the integer midpoint of the item and maps it to screen coordinates for the display's
    // mouse. For example, left 0 and right 23 give x 11.
    POINT Centre(HWND bar, int index) {
        const RECT r = Item(bar, index);
        return ScreenPointOf(bar, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // Clicks at the button's centre, pumps the results through, then moves the display's clock on
    // by 1000 so that successive calls are spaced in time.
    void ClickButton(HWND bar, int index) {
        const POINT p = Centre(bar, index);
        display.Click(p.x, p.y);
        display.PumpMessages();
        display.AdvanceTime(1000);
    }
    // Looks the button up by command id. An unknown id answers -1.
    LRESULT State(HWND bar, int command) { return SendMessage(bar, TB_GETSTATE, static_cast<WPARAM>(command), 0); }
    // Gives the log line expected for a WM_COMMAND from the given id with notification code 0.
    std::string Command(int id) { return "command " + std::to_string(id) + " code 0"; }

    HIMAGELIST images = nullptr;
};

// Reads buttons back by index and by command, reads their texts in both character forms, then
// inserts and deletes a button.
TEST_F(ToolBar, ButtonsAreAddedReadAndFoundByCommand) {
    HWND bar = MakeBar(TBSTYLE_FLAT, true);
    // The separator counts as a button, so the total is 8.
    EXPECT_EQ(SendMessage(bar, TB_BUTTONCOUNT, 0, 0), 8);
    EXPECT_EQ(SendMessage(bar, TB_COMMANDTOINDEX, kBold, 0), 3);
    // An id that no button carries gives -1.
    EXPECT_EQ(SendMessage(bar, TB_COMMANDTOINDEX, 999, 0), -1);
    TBBUTTON got;
    EXPECT_TRUE(SendMessage(bar, TB_GETBUTTON, 1, reinterpret_cast<LPARAM>(&got)));
    EXPECT_EQ(got.idCommand, kOpen);
    EXPECT_EQ(got.iBitmap, 1);
    EXPECT_EQ(got.dwData, 12u);
    EXPECT_STREQ(reinterpret_cast<const char*>(got.iString), "Open");
    // Index 8 is one past the last button, so the read fails.
    EXPECT_FALSE(SendMessage(bar, TB_GETBUTTON, 8, reinterpret_cast<LPARAM>(&got)));

    // A null buffer answers the length; the W form counts UTF-16 units.
    EXPECT_EQ(SendMessage(bar, TB_GETBUTTONTEXTA, kOpen, 0), 4);
    char text[16] = {};
    // Copies the four characters plus a terminator into the 16-byte buffer.
    EXPECT_EQ(SendMessage(bar, TB_GETBUTTONTEXTA, kOpen, reinterpret_cast<LPARAM>(text)), 4);
    EXPECT_STREQ(text, "Open");
    EXPECT_EQ(SendMessage(bar, TB_GETBUTTONTEXTA, 999, 0), -1);
    TBBUTTONINFOW wide;
    wide.dwMask = TBIF_TEXT;
    // "Öffnen" is 6 UTF-16 units. The A form below answers 7 because Ö takes two bytes in its
    // narrow form.
    char16_t newText[] = u"\u00D6ffnen";
    wide.pszText = newText;
    // Without TBIF_BYINDEX, the wParam is a command id.
    EXPECT_TRUE(SendMessage(bar, TB_SETBUTTONINFOW, kOpen, reinterpret_cast<LPARAM>(&wide)));
    EXPECT_EQ(SendMessage(bar, TB_GETBUTTONTEXTW, kOpen, 0), 6);
    EXPECT_EQ(SendMessage(bar, TB_GETBUTTONTEXTA, kOpen, 0), 7);
    char16_t back[16] = {};
    SendMessage(bar, TB_GETBUTTONTEXTW, kOpen, reinterpret_cast<LPARAM>(back));
    EXPECT_EQ(std::u16string(back), std::u16string(newText));

    TBBUTTONINFOA info;
    info.dwMask = TBIF_IMAGE | TBIF_STATE | TBIF_STYLE | TBIF_LPARAM | TBIF_TEXT | TBIF_COMMAND;
    char buffer[3] = {};
    info.pszText = buffer;
    // cchText 3 leaves room for two characters and the terminator, hence "Ne".
    info.cchText = sizeof buffer;
    EXPECT_EQ(SendMessage(bar, TB_GETBUTTONINFOA, kNew, reinterpret_cast<LPARAM>(&info)), 0);  // the index
    EXPECT_EQ(info.idCommand, kNew);
    EXPECT_EQ(info.lParam, 11u);
    EXPECT_STREQ(buffer, "Ne");  // cut to the buffer
    info.dwMask = TBIF_BYINDEX | TBIF_COMMAND;
    // With TBIF_BYINDEX the wParam is an index, so 3 answers index 3 and kBold.
    EXPECT_EQ(SendMessage(bar, TB_GETBUTTONINFOA, 3, reinterpret_cast<LPARAM>(&info)), 3);
    EXPECT_EQ(info.idCommand, kBold);
    // Read as a command id, 999 matches no button.
    EXPECT_EQ(SendMessage(bar, TB_GETBUTTONINFOA, 999, reinterpret_cast<LPARAM>(&info)), -1);

    TBBUTTON inserted{0, 200, TBSTATE_ENABLED, BTNS_BUTTON, {}, 0, reinterpret_cast<INT_PTR>("Ins")};
    // Inserting at index 1 pushes Open from index 1 to index 2, as the next two checks show.
    EXPECT_TRUE(SendMessage(bar, TB_INSERTBUTTONA, 1, reinterpret_cast<LPARAM>(&inserted)));
    EXPECT_EQ(SendMessage(bar, TB_COMMANDTOINDEX, 200, 0), 1);
    EXPECT_EQ(SendMessage(bar, TB_COMMANDTOINDEX, kOpen, 0), 2);
    // This removes the inserted button at index 1, bringing the count back to 8. Index 50 does not
    // exist, so that deletion fails.
    EXPECT_TRUE(SendMessage(bar, TB_DELETEBUTTON, 1, 0));
    EXPECT_FALSE(SendMessage(bar, TB_DELETEBUTTON, 50, 0));
    EXPECT_EQ(SendMessage(bar, TB_BUTTONCOUNT, 0, 0), 8);
    // The list given through TB_SETIMAGELIST in MakeBar comes back as the same handle.
    EXPECT_EQ(SendMessage(bar, TB_GETIMAGELIST, 0, 0), reinterpret_cast<LRESULT>(images));
}

TEST_F(ToolBar, StatesAreSetAndAsked) {
    HWND bar = MakeBar();
    EXPECT_EQ(State(bar, kLeft), TBSTATE_ENABLED | TBSTATE_CHECKED);
    EXPECT_EQ(State(bar, 999), -1);
    // An lParam of 0 disables the button. Here the wParam is a command id, not an index.
    EXPECT_TRUE(SendMessage(bar, TB_ENABLEBUTTON, kNew, 0));
    EXPECT_EQ(SendMessage(bar, TB_ISBUTTONENABLED, kNew, 0), 0);
    SendMessage(bar, TB_CHECKBUTTON, kBold, 1);
    EXPECT_NE(SendMessage(bar, TB_ISBUTTONCHECKED, kBold, 0), 0);
    SendMessage(bar, TB_PRESSBUTTON, kOpen, 1);
    EXPECT_NE(SendMessage(bar, TB_ISBUTTONPRESSED, kOpen, 0), 0);
    SendMessage(bar, TB_INDETERMINATE, kOpen, 1);
    EXPECT_NE(SendMessage(bar, TB_ISBUTTONINDETERMINATE, kOpen, 0), 0);
    // Checking a group button unchecks the rest of its group.
    SendMessage(bar, TB_CHECKBUTTON, kRight, 1);
    EXPECT_EQ(SendMessage(bar, TB_ISBUTTONCHECKED, kLeft, 0), 0);
    EXPECT_NE(SendMessage(bar, TB_ISBUTTONCHECKED, kRight, 0), 0);
    // A hidden button takes no room.
    const RECT before = Item(bar, 3);
    SendMessage(bar, TB_HIDEBUTTON, kOpen, 1);
    EXPECT_NE(SendMessage(bar, TB_ISBUTTONHIDDEN, kOpen, 0), 0);
    EXPECT_LT(Item(bar, 3).left, before.left);
    // Setting the state to TBSTATE_ENABLED alone drops TBSTATE_HIDDEN, so Bold returns to its
    // earlier place.
    SendMessage(bar, TB_SETSTATE, kOpen, TBSTATE_ENABLED);
    EXPECT_EQ(Item(bar, 3).left, before.left);
}

TEST_F(ToolBar, AClickReleasedInsideTellsClickThenCommandAndToggles) {
    HWND bar = MakeBar();
    Lines heard;
    // Logs each NM_CLICK: dwItemSpec is the command id and dwItemData is the button's data (11 for
    // New). Returning std::nullopt gives no answer of its own.
    notify = [&](const NMHDR* h) -> std::optional<LRESULT> {
        if (h->code == NM_CLICK) {
            const auto* m = reinterpret_cast<const NMMOUSE*>(h);
            log.push_back("click " + std::to_string(static_cast<long long>(m->dwItemSpec)) + " data " +
                          std::to_string(m->dwItemData));
        }
        return std::nullopt;
    };
    ClickButton(bar, 0);
    // NM_CLICK comes before the WM_COMMAND.
    EXPECT_EQ(log, (Lines{"click " + std::to_string(kNew) + " data 11", Command(kNew)}));
    log.clear();
    ClickButton(bar, 3);  // check: on, then off
    EXPECT_NE(SendMessage(bar, TB_ISBUTTONCHECKED, kBold, 0), 0);
    ClickButton(bar, 3);
    EXPECT_EQ(SendMessage(bar, TB_ISBUTTONCHECKED, kBold, 0), 0);
    ClickButton(bar, 5);  // group: right on, left off; again: stays on
    EXPECT_NE(SendMessage(bar, TB_ISBUTTONCHECKED, kRight, 0), 0);
    EXPECT_EQ(SendMessage(bar, TB_ISBUTTONCHECKED, kLeft, 0), 0);
    ClickButton(bar, 5);
    EXPECT_NE(SendMessage(bar, TB_ISBUTTONCHECKED, kRight, 0), 0);
    log.clear();
    // Off was added with state 0, so a click on it produces neither NM_CLICK nor a command.
    ClickButton(bar, 7);  // disabled: nothing
    EXPECT_TRUE(log.empty());

    // Pressed while held, released outside: no command, no state left behind.
    const POINT p = Centre(bar, 1);
    display.MoveMouse(p.x, p.y);
    display.MouseDown();
    display.PumpMessages();
    // Pressing the button captures the mouse to the bar.
    EXPECT_EQ(GetCapture(), bar);
    EXPECT_NE(SendMessage(bar, TB_ISBUTTONPRESSED, kOpen, 0), 0);
    // Moving 200 pixels down leaves the button, so it no longer shows as pressed even though the
    // bar still holds capture.
    display.MoveMouse(p.x, p.y + 200);
    display.PumpMessages();
    EXPECT_EQ(SendMessage(bar, TB_ISBUTTONPRESSED, kOpen, 0), 0);
    display.MouseUp();
    display.PumpMessages();
    // The release ends capture. Because it happened outside the button, nothing was logged.
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_TRUE(log.empty());
}

TEST_F(ToolBar, TheDropDownArrowAsksTheParentAndFollowsItsAnswer) {
    // Each case gives the parent's answer to TBN_DROPDOWN, whether split arrows are on, whether
    // the click lands on the arrow, and the log expected.
    struct Case {
        LRESULT answer;
        bool split;
        bool onArrow;
        Lines expected;
    };
    const std::string drop = "dropdown " + std::to_string(kDrop);
    // On the arrow, TBDDRET_DEFAULT and TBDDRET_NODEFAULT log only the drop-down, while
    // TBDDRET_TREATPRESSED also sends the command. The last two cases click the left part of the
    // button.
    const Case cases[] = {
        {TBDDRET_DEFAULT, true, true, {drop}},
        {TBDDRET_NODEFAULT, true, true, {drop}},
        {TBDDRET_TREATPRESSED, true, true, {drop, Command(kDrop)}},
        {TBDDRET_DEFAULT, true, false, {Command(kDrop)}},  // the button part is a button
        {TBDDRET_DEFAULT, false, false, {drop}},           // without split arrows all of it drops
    };
    for (const Case& c : cases) {
        HWND bar = MakeBar();
        if (c.split) {
            // TB_SETEXTENDEDSTYLE answers the previous extended style, which is 0 on a fresh bar.
            EXPECT_EQ(SendMessage(bar, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS), 0);
        }
        bool pressedDuring = false;
        notify = [&](const NMHDR* h) -> std::optional<LRESULT> {
            if (h->code != TBN_DROPDOWN) return std::nullopt;
            const auto* note = reinterpret_cast<const NMTOOLBAR*>(h);
            log.push_back("dropdown " + std::to_string(note->iItem));
            // Records whether Drop shows as pressed while the parent handles the drop-down.
            pressedDuring = SendMessage(bar, TB_ISBUTTONPRESSED, kDrop, 0) != 0;
            return c.answer;
        };
        const RECT r = Item(bar, 6);
        // Four pixels in from the right edge lands on the arrow, and four in from the left lands
        // on the button part.
        const POINT p = ScreenPointOf(bar, c.onArrow ? r.right - 4 : r.left + 4, (r.top + r.bottom) / 2);
        display.Click(p.x, p.y);
        display.PumpMessages();
        display.AdvanceTime(1000);
        // On failure, the case's three fields are printed.
        EXPECT_EQ(log, c.expected) << c.answer << c.split << c.onArrow;
        if (c.expected.front() == drop) {
            EXPECT_TRUE(pressedDuring);
        }
        // In every case, once the click is over, the button is no longer pressed.
        EXPECT_EQ(SendMessage(bar, TB_ISBUTTONPRESSED, kDrop, 0), 0);
        // The hook refers to this case and this bar, so it is cleared before the bar is destroyed
        // and the next case builds its own.
        notify = nullptr;
        DestroyWindow(bar);
        log.clear();
    }
}

// The parent hears of a button about to go while it still stands on the bar; a parent that
// deletes the button itself meanwhile leaves the bar's own deletion with nothing to do.
TEST_F(ToolBar, DeletingAButtonTellsTheParentFirst) {
    HWND bar = MakeBar();
    int seenCount = -1;
    notify = [&](const NMHDR* h) -> std::optional<LRESULT> {
        if (h->code != TBN_DELETINGBUTTON) return std::nullopt;
        const auto* note = reinterpret_cast<const NMTOOLBAR*>(h);
        // For TBN_DELETINGBUTTON, iItem carries the command id and not the index. Deleting index 1
        // therefore logs "deleting 102 102".
        log.push_back("deleting " + std::to_string(note->iItem) + " " + std::to_string(note->tbButton.idCommand));
        // The count is still 8 during the notification, because the button is still on the bar.
        seenCount = static_cast<int>(SendMessage(bar, TB_BUTTONCOUNT, 0, 0));
        return 0;
    };
    EXPECT_EQ(SendMessage(bar, TB_DELETEBUTTON, 1, 0), 1);
    EXPECT_EQ(log, (Lines{"deleting " + std::to_string(kOpen) + " " + std::to_string(kOpen)}));
    EXPECT_EQ(seenCount, 8);
    EXPECT_EQ(SendMessage(bar, TB_BUTTONCOUNT, 0, 0), 7);
    EXPECT_EQ(SendMessage(bar, TB_COMMANDTOINDEX, kOpen, 0), -1);

    log.clear();
    // The outer call deletes index 0 (New). The hook deletes index 0 itself during the first
    // notification, and the count must go from 7 to 6 only.
    bool deletedOnce = false;
    notify = [&](const NMHDR* h) -> std::optional<LRESULT> {
        if (h->code != TBN_DELETINGBUTTON) return std::nullopt;
        if (!deletedOnce) {
            deletedOnce = true;
            SendMessage(bar, TB_DELETEBUTTON, 0, 0);
        }
        return 0;
    };
    SendMessage(bar, TB_DELETEBUTTON, 0, 0);
    EXPECT_EQ(SendMessage(bar, TB_BUTTONCOUNT, 0, 0), 6) << "one button deleted, not two";
    notify = nullptr;
    DestroyWindow(bar);
}

// The parent may destroy the bar from its drop-down menu: the bar reads nothing of itself after.
TEST_F(ToolBar, TheParentMayDestroyTheBarWhileItDropsDown) {
    // The bar is destroyed inside the notification under both answers, including the one that
    // would otherwise send a command.
    for (LRESULT answer : {TBDDRET_DEFAULT, TBDDRET_TREATPRESSED}) {
        HWND bar = MakeBar();
        notify = [&](const NMHDR* h) -> std::optional<LRESULT> {
            if (h->code != TBN_DROPDOWN) return std::nullopt;
            DestroyWindow(bar);
            return answer;
        };
        const RECT r = Item(bar, 6);
        // Split arrows are off, so a click on the button part drops the whole button down.
        const POINT p = ScreenPointOf(bar, r.left + 4, (r.top + r.bottom) / 2);
        display.Click(p.x, p.y);
        display.PumpMessages();
        EXPECT_FALSE(IsWindow(bar));
        EXPECT_EQ(GetCapture(), nullptr);
        // After destruction, no WM_COMMAND reaches the log, whichever answer was given.
        EXPECT_EQ(log, Lines{}) << answer;
        notify = nullptr;
        log.clear();
    }
}

TEST_F(ToolBar, FlatBarsTrackTheHotButtonButNeverADisabledOne) {
    HWND bar = MakeBar();
    // -1 means no button is hot.
    EXPECT_EQ(SendMessage(bar, TB_GETHOTITEM, 0, 0), -1);
    POINT p = Centre(bar, 1);
    display.MoveMouse(p.x, p.y);
    display.PumpMessages();
    EXPECT_EQ(SendMessage(bar, TB_GETHOTITEM, 0, 0), 1);
    p = Centre(bar, 7);
    display.MoveMouse(p.x, p.y);
    display.PumpMessages();
    // Hovering over the disabled Off at index 7 leaves no button hot.
    EXPECT_EQ(SendMessage(bar, TB_GETHOTITEM, 0, 0), -1);
    p = Centre(bar, 0);
    display.MoveMouse(p.x, p.y);
    display.PumpMessages();
    EXPECT_EQ(SendMessage(bar, TB_GETHOTITEM, 0, 0), 0);
    display.MoveMouse(p.x, p.y + 250);  // out of the bar: WM_MOUSELEAVE
    display.PumpMessages();
    EXPECT_EQ(SendMessage(bar, TB_GETHOTITEM, 0, 0), -1);
    // TB_SETHOTITEM answers the previous hot index (-1 here) and makes index 3 hot.
    EXPECT_EQ(SendMessage(bar, TB_SETHOTITEM, 3, 0), -1);
    EXPECT_EQ(SendMessage(bar, TB_GETHOTITEM, 0, 0), 3);
    // Asking for the disabled index 7 clears the hot button instead.
    SendMessage(bar, TB_SETHOTITEM, 7, 0);
    EXPECT_EQ(SendMessage(bar, TB_GETHOTITEM, 0, 0), -1);

    POINT inside{Item(bar, 4).left + 2, Item(bar, 4).top + 2};
    // TB_HITTEST takes a point in client coordinates and answers the index of the button under it.
    EXPECT_EQ(SendMessage(bar, TB_HITTEST, 0, reinterpret_cast<LPARAM>(&inside)), 4);
    POINT onSeparator{Item(bar, 2).left + 1, Item(bar, 2).top + 2};
    // On a separator the answer is negative, and its absolute value, 2, is the separator's index.
    EXPECT_EQ(SendMessage(bar, TB_HITTEST, 0, reinterpret_cast<LPARAM>(&onSeparator)), -2);
    POINT nowhere{390, 3};
    // x 390 lies past the last button.
    EXPECT_LT(SendMessage(bar, TB_HITTEST, 0, reinterpret_cast<LPARAM>(&nowhere)), 0);
}

TEST_F(ToolBar, ANarrowWrapableBarWrapsIntoRows) {
    // CCS_NORESIZE and CCS_NOPARENTALIGN keep the bar at the size given by SetWindowPos instead of
    // fitting it to the parent.
    HWND bar = MakeBar(TBSTYLE_FLAT | TBSTYLE_WRAPABLE | CCS_NORESIZE | CCS_NOPARENTALIGN);
    SetWindowPos(bar, nullptr, 0, 0, 390, 200, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(SendMessage(bar, TB_GETROWS, 0, 0), 1);
    // TB_GETBUTTONSIZE packs the width in the low word and the height in the high word.
    const SIZE button{LOWORD(SendMessage(bar, TB_GETBUTTONSIZE, 0, 0)),
                      HIWORD(SendMessage(bar, TB_GETBUTTONSIZE, 0, 0))};
    // Room for three buttons in a row.
    SetWindowPos(bar, nullptr, 0, 0, button.cx * 3 + 4, 200, SWP_NOMOVE | SWP_NOZORDER);
    const LRESULT rows = SendMessage(bar, TB_GETROWS, 0, 0);
    EXPECT_GE(rows, 3);
    RECT client;
    GetClientRect(bar, &client);
    int wrapped = 0;
    for (int i = 0; i < 8; ++i) {
        const RECT r = Item(bar, i);
        EXPECT_LE(r.right, client.right) << i;
        // Each row after the first starts at x 0, and the button before it carries TBSTATE_WRAP.
        // Counting these starts gives rows - 1.
        if (i > 0 && r.top > Item(bar, i - 1).top) {
            EXPECT_EQ(r.left, 0) << i;
            TBBUTTON b;
            SendMessage(bar, TB_GETBUTTON, static_cast<WPARAM>(i - 1), reinterpret_cast<LPARAM>(&b));
            EXPECT_TRUE(b.fsState & TBSTATE_WRAP) << i;
            ++wrapped;
        }
    }
    EXPECT_EQ(wrapped, rows - 1);
    // Wide again: one row, no wrap marks.
    SetWindowPos(bar, nullptr, 0, 0, 390, 200, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(SendMessage(bar, TB_GETROWS, 0, 0), 1);
    // TBSTATE_WRAP given by hand ends a row on a bar that does not wrap by itself.
    HWND fixed = MakeBar(TBSTYLE_FLAT);
    // The wrap mark on Open (index 1) moves the separator at index 2 to a second row.
    SendMessage(fixed, TB_SETSTATE, kOpen, TBSTATE_ENABLED | TBSTATE_WRAP);
    EXPECT_EQ(SendMessage(fixed, TB_GETROWS, 0, 0), 2);
    EXPECT_EQ(Item(fixed, 2).left, 0);
    EXPECT_GT(Item(fixed, 2).top, Item(fixed, 1).top);
    // Autosizing lets the bar grow to hold two rows of button height.
    SendMessage(fixed, TB_AUTOSIZE, 0, 0);
    EXPECT_GE(test::WindowRect(fixed).bottom - test::WindowRect(fixed).top, 2 * button.cy);
}

TEST_F(ToolBar, CustomDrawStagesPerButtonAndTheirAnswers) {
    HWND bar = MakeBar();
    // With recordDraw set, the fixture writes each draw stage into stages, which is checked below.
    recordDraw = true;
    std::vector<UINT> states;
    customDraw = [&](const NMCUSTOMDRAW& draw) -> LRESULT {
        // The pre-paint answer asks for a notification for each item and one for the post-paint
        // stage.
        if (draw.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
        if (draw.dwDrawStage == CDDS_ITEMPREPAINT) {
            states.push_back(draw.uItemState);
            // New is skipped entirely. Open asks for its own post-paint, which shows up as the
            // single itempostpaint line.
            if (draw.dwItemSpec == kNew) return CDRF_SKIPDEFAULT;
            if (draw.dwItemSpec == kOpen) return CDRF_NOTIFYPOSTPAINT;
        }
        return CDRF_DODEFAULT;
    };
    RedrawWindow(bar, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    auto item = [](int id) { return "itemprepaint " + std::to_string(id); };
    EXPECT_EQ(stages, (Lines{"prepaint", item(kNew), item(kOpen), "itempostpaint " + std::to_string(kOpen), item(kBold),
                             item(kLeft), item(kRight), item(kDrop), item(kOff), "postpaint"}));
    // The separator gets no item stage, so seven states are recorded for eight items. states[3] is
    // Left, which is checked, and states[6] is Off, which is disabled.
    ASSERT_EQ(states.size(), 7u);
    EXPECT_EQ(states[3], static_cast<UINT>(CDIS_CHECKED));
    EXPECT_EQ(states[6], static_cast<UINT>(CDIS_DISABLED));
    // The skipped button shows the bar's face only.
    const RECT r = Item(bar, 0);
    const test::ScreenShot shot;
    // The skipped New shows only the face colour at its centre. Open's green icon is sampled at
    // the same height.
    EXPECT_EQ(shot.ClientPixel(bar, (r.left + r.right) / 2, (r.top + r.bottom) / 2), GetSysColor(COLOR_3DFACE));
    EXPECT_EQ(shot.ClientPixel(bar, (Item(bar, 1).left + Item(bar, 1).right) / 2, (r.top + r.bottom) / 2),
              RGB(0, 150, 0));
}

// The background is laid by the erase, before the paint: whoever answers the bar's
// WM_ERASEBKGND (the bar itself, a subclass, or for a transparent bar its parent) decides it,
// and what custom drawing lays at the pre-paint stage stays around the buttons.
TEST_F(ToolBar, TheEraseAndThePrePaintStageLayTheBackground) {
    constexpr COLORREF kMint = RGB(150, 230, 190);
    constexpr COLORREF kRose = RGB(240, 170, 190);
    constexpr COLORREF kSky = RGB(140, 190, 240);
    struct Case {
        const char* name;
        DWORD style;
        std::function<void(HWND bar)> arrange;
        COLORREF background;
    };
    // The cases are: the bar's own erase, a subclass on the bar, a fill at the pre-paint stage,
    // and a transparent bar whose parent is subclassed.
    const Case cases[] = {
        {"its own erase", TBSTYLE_FLAT, [](HWND) {}, GetSysColor(COLOR_3DFACE)},
        {"a subclass answers the erase", TBSTYLE_FLAT,
         [&](HWND bar) { SetWindowSubclass(bar, &EraseInColour, 1, kMint); }, kMint},
        {"the pre-paint stage", TBSTYLE_FLAT,
         [&](HWND) {
             // Fills the whole area passed to the pre-paint stage with rose, then still asks for
             // item notifications so the buttons are drawn over it.
             customDraw = [&](const NMCUSTOMDRAW& draw) -> LRESULT {
                 if (draw.dwDrawStage != CDDS_PREPAINT) return CDRF_DODEFAULT;
                 HBRUSH brush = CreateSolidBrush(kRose);
                 FillRect(draw.hdc, &draw.rc, brush);
                 DeleteObject(brush);
                 return CDRF_NOTIFYITEMDRAW;
             };
         },
         kRose},
        {"a transparent bar: its parent's erase", TBSTYLE_FLAT | TBSTYLE_TRANSPARENT,
         [&](HWND) { SetWindowSubclass(parent, &EraseInColour, 2, kSky); }, kSky},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND bar = MakeBar(c.style);
        // The arrangement is applied after MakeBar, so it acts on this case's bar only.
        c.arrange(bar);
        RedrawWindow(bar, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        display.PumpMessages();
        const test::ScreenShot shot;
        const RECT last = Item(bar, 7);
        RECT client;
        GetClientRect(bar, &client);
        // The sample point 4 pixels right of the last button must lie inside the client area,
        // where only background is drawn.
        ASSERT_LT(last.right + 4, client.right);
        EXPECT_EQ(shot.ClientPixel(bar, last.right + 4, (last.top + last.bottom) / 2), c.background);
        // The buttons are still drawn over it.
        const RECT first = Item(bar, 0);
        EXPECT_EQ(shot.ClientPixel(bar, (first.left + first.right) / 2, (first.top + first.bottom) / 2),
                  RGB(200, 0, 0));
        // Both subclasses are removed on every pass, identified by ids 1 and 2, so no colour
        // carries over to the next case.
        RemoveWindowSubclass(bar, &EraseInColour, 1);
        RemoveWindowSubclass(parent, &EraseInColour, 2);
        customDraw = nullptr;
        DestroyWindow(bar);
        display.PumpMessages();
    }
}

TEST_F(ToolBar, HotPressedCheckedAndDisabledLooks) {
    HWND bar = MakeBar(TBSTYLE_FLAT, true);
    // The split arrows change button widths, so the bar is autosized again.
    SendMessage(bar, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
    SendMessage(bar, TB_AUTOSIZE, 0, 0);
    // Hovering over Open makes it the hot button. Bold is then pressed by message.
    const POINT hot = Centre(bar, 1);
    display.MoveMouse(hot.x, hot.y);
    display.PumpMessages();
    SendMessage(bar, TB_PRESSBUTTON, kBold, 1);
    display.PumpMessages();
    // Writes a PNG of the parent to the test temp directory for inspection.
    EXPECT_TRUE(SaveWindowPng(parent, ::testing::TempDir() + "toolbar.png"));
    const test::ScreenShot shot;
    auto at = [&](int index, int dx, int dy) {
        const RECT r = Item(bar, index);
        return shot.ClientPixel(bar, r.left + dx, r.top + dy);
    };
    const COLORREF face = GetSysColor(COLOR_3DFACE);
    const COLORREF light = GetSysColor(COLOR_3DHILIGHT);
    const COLORREF shadow = GetSysColor(COLOR_3DSHADOW);
    EXPECT_EQ(at(0, 0, 5), face);    // a flat button at rest has no edge
    EXPECT_EQ(at(1, 0, 5), light);   // hot: raised, light on the left
    EXPECT_EQ(at(3, 0, 5), shadow);  // pressed: sunken
    EXPECT_EQ(at(4, 0, 5), shadow);  // checked: sunken
    EXPECT_EQ(at(4, 3, 3), light);   // over a light face
    // The icons: red at rest, the hot one green, the disabled one embossed in grey.
    const RECT first = Item(bar, 0);
    // Samples the middle of New, 8 pixels down inside its red 16-pixel icon.
    EXPECT_EQ(at(0, (first.right - first.left) / 2, 8), RGB(200, 0, 0));
    const RECT off = Item(bar, 7);
    bool grey = false;
    bool blue = false;
    // Scans every pixel of Off, whose image is the blue one. Embossing must show the shadow grey
    // and none of the icon's own blue.
    for (int y = off.top; y < off.bottom; ++y)
        for (int x = off.left; x < off.right; ++x) {
            const COLORREF c = shot.ClientPixel(bar, x, y);
            grey |= c == shadow;
            blue |= c == RGB(0, 0, 200);
        }
    EXPECT_TRUE(grey);
    EXPECT_FALSE(blue);
}

}  // namespace
}  // namespace parch
