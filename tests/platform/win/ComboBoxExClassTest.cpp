// No peer program exists for the common controls here: the message sequences and answers
// pinned below are taken from Windows' public documentation of the extended combo box (CBEM_
// messages, COMBOBOXEXITEM, CBEN_ notifications, WM_COMMAND passed on from the inner combo),
// recorded through the test parent.

#include <cstring>
#include <utility>
#include <gtest/gtest.h>

#include "platform/display/PngFile.h"
#include "tests/platform/win/BarsTestSupport.h"

namespace parch {
namespace {

using test::Lines;

// Fixture whose MakeCombo puts one extended combo with id 9 on the parent and gives it a
// three-picture image list; TearDown destroys that list before the base teardown runs.
class ComboBoxEx : public test::BarsTest {
protected:
    void TearDown() override {
        if (images) ImageList_Destroy(images);
        BarsTest::TearDown();
    }
    // Pictures 0, 1 and 2 are solid red, green and blue. Each appended item i gets text "item i",
    // picture i % 2, selected picture 2, indent i and lParam 1000 + i. For example, item 3 is
    // green, turns blue when selected, is indented 3 levels and carries 1003. The log and notes
    // are cleared only after pumping, so later checks see nothing from creation or insertion.
    HWND MakeCombo(DWORD style, int count = 4) {
        HWND combo = Make(WC_COMBOBOXEX, "", style, {20, 20, 220, 220}, 9);
        images = ImageList_Create(16, 16, ILC_COLOR32, 4, 0);
        for (COLORREF c : {RGB(200, 0, 0), RGB(0, 150, 0), RGB(0, 0, 200)}) {
            HICON icon = test::MakeSolidIcon(16, 16, c);
            ImageList_AddIcon(images, icon);
            DestroyIcon(icon);
        }
        // CBEM_SETIMAGELIST answers with the list it replaces, and a new combo has none, so 0 is
        // expected.
        EXPECT_EQ(SendMessage(combo, CBEM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images)), 0);
        for (int i = 0; i < count; ++i) Insert(combo, -1, "item " + std::to_string(i), i % 2, 2, i);
        display.PumpMessages();
        log.clear();
        notes.clear();
        return combo;
    }
    // Returns the index the item landed at. iItem -1 appends. lParam is 1000 + indent, so a
    // read-back can tell which item it got.
    LRESULT Insert(HWND combo, INT_PTR at, std::string text, int image, int selected, int indent) {
        COMBOBOXEXITEMA item;
        item.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE | CBEIF_INDENT | CBEIF_LPARAM;
        item.iItem = at;
        // The pointer refers to the by-value parameter and is valid only until SendMessage
        // returns.
        item.pszText = text.data();
        item.iImage = image;
        item.iSelectedImage = selected;
        item.iIndent = indent;
        item.lParam = 1000 + indent;
        return SendMessage(combo, CBEM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    }
    // Reads an item's text in the A form into a 64-byte buffer and returns it up to the first NUL.
    // The read is expected to succeed.
    std::string TextOf(HWND combo, INT_PTR index) {
        char buffer[64] = {};
        COMBOBOXEXITEMA item;
        item.mask = CBEIF_TEXT;
        item.iItem = index;
        item.pszText = buffer;
        item.cchTextMax = sizeof buffer;
        EXPECT_TRUE(SendMessage(combo, CBEM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)));
        return buffer;
    }
    // The child combo that holds the items; several tests query it directly to check that the
    // outer combo's CB_ messages reach it.
    HWND Inner(HWND combo) { return reinterpret_cast<HWND>(SendMessage(combo, CBEM_GETCOMBOCONTROL, 0, 0)); }

    // Also handed to the tool bar in the form test.
    HIMAGELIST images = nullptr;
};

// The hook records each CBEN_INSERTITEM and CBEN_DELETEITEM as its index and text. Items are then
// inserted, read and changed through both the A and W forms.
TEST_F(ComboBoxEx, ItemsAreKeptToldAndReadInBothForms) {
    std::vector<std::pair<int, std::string>> told;
    notify = [&](const NMHDR* h) -> std::optional<LRESULT> {
        if (h->code == CBEN_INSERTITEM || h->code == CBEN_DELETEITEM) {
            const auto* note = reinterpret_cast<const NMCOMBOBOXEX*>(h);
            told.emplace_back(static_cast<int>(note->ceItem.iItem),
                              std::string(h->code == CBEN_INSERTITEM ? "insert " : "delete ") + note->ceItem.pszText);
        }
        return std::nullopt;
    };
    HWND combo = MakeCombo(CBS_DROPDOWNLIST, 3);
    HWND inner = Inner(combo);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(GetParent(inner), combo);
    // The inner combo carries the outer combo's id, 9.
    EXPECT_EQ(GetDlgCtrlID(inner), 9);
    EXPECT_TRUE(GetWindowLongPtr(inner, GWL_STYLE) & CBS_OWNERDRAWFIXED);
    EXPECT_EQ(SendMessage(combo, CBEM_GETEDITCONTROL, 0, 0), 0);  // no edit for a drop-down list
    // Each append is told with the index it ended at.
    EXPECT_EQ(told, (std::vector<std::pair<int, std::string>>{
                        {0, "insert item 0"}, {1, "insert item 1"}, {2, "insert item 2"}}));
    EXPECT_EQ(SendMessage(combo, CB_GETCOUNT, 0, 0), 3);

    // Inserting at 1 shifts the old items 1 and 2 to indexes 2 and 3, so the W append at -1 lands
    // at index 4.
    EXPECT_EQ(Insert(combo, 1, "between", 2, 2, 0), 1);
    const char16_t wide[] = u"\u00FCber";
    COMBOBOXEXITEMW w;
    w.mask = CBEIF_TEXT;
    w.iItem = -1;
    w.pszText = const_cast<char16_t*>(wide);
    EXPECT_EQ(SendMessage(combo, CBEM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&w)), 4);
    EXPECT_EQ(TextOf(combo, 1), "between");
    // The A read gives the wide text back as the UTF-8 bytes of the same characters.
    EXPECT_EQ(TextOf(combo, 4),
              "\xC3\xBC"
              "ber");
    char16_t back[16] = {};
    COMBOBOXEXITEMW readBack;
    readBack.mask = CBEIF_TEXT | CBEIF_INDENT | CBEIF_LPARAM;
    // Index 3 now holds the former item 2, so its indent is 2 and its lParam is 1002.
    readBack.iItem = 3;
    readBack.pszText = back;
    readBack.cchTextMax = 16;
    EXPECT_TRUE(SendMessage(combo, CBEM_GETITEMW, 0, reinterpret_cast<LPARAM>(&readBack)));
    EXPECT_EQ(std::u16string(back), u"item 2");
    EXPECT_EQ(readBack.iIndent, 2);
    EXPECT_EQ(readBack.lParam, 1002);

    COMBOBOXEXITEMA change;
    change.mask = CBEIF_TEXT;
    change.iItem = 0;
    change.pszText = const_cast<char*>("first");
    EXPECT_TRUE(SendMessage(combo, CBEM_SETITEMA, 0, reinterpret_cast<LPARAM>(&change)));
    EXPECT_EQ(TextOf(combo, 0), "first");
    // Only five items exist, so setting index 9 fails.
    change.iItem = 9;
    EXPECT_FALSE(SendMessage(combo, CBEM_SETITEMA, 0, reinterpret_cast<LPARAM>(&change)));

    told.clear();
    // Deleting index 1 removes "between" and answers with the four items left. Index 7 is out of
    // range: it gives CB_ERR and no notification, which is why only one delete is told.
    EXPECT_EQ(SendMessage(combo, CBEM_DELETEITEM, 1, 0), 4);
    EXPECT_EQ(SendMessage(combo, CBEM_DELETEITEM, 7, 0), CB_ERR);
    EXPECT_EQ(told, (std::vector<std::pair<int, std::string>>{{1, "delete between"}}));
    EXPECT_EQ(SendMessage(inner, CB_GETCOUNT, 0, 0), 4);
    char text[32] = {};
    // After the delete, "item 1" is back at index 1, and the answer is its length, 6.
    EXPECT_EQ(SendMessage(combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text)), 6);
    EXPECT_STREQ(text, "item 1");
    notify = nullptr;
}

// A selection set by message is forwarded to the inner combo silently. A selection made with a key
// reaches the parent as CBN_SELCHANGE under id 9, sent from the outer combo.
TEST_F(ComboBoxEx, InnerNotificationsReachTheParentAsTheExtendedCombos) {
    HWND combo = MakeCombo(CBS_DROPDOWNLIST);
    EXPECT_EQ(SendMessage(combo, CB_SETCURSEL, 1, 0), 1);
    EXPECT_EQ(SendMessage(Inner(combo), CB_GETCURSEL, 0, 0), 1);
    EXPECT_TRUE(log.empty());  // CB_ messages tell nothing
    SetFocus(combo);
    display.PumpMessages();
    // Focus given to the outer combo passes to the inner one, so the key press goes there.
    EXPECT_EQ(GetFocus(), Inner(combo));
    log.clear();
    display.PressKey(VK_DOWN);
    display.PumpMessages();
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 2);
    ASSERT_FALSE(log.empty());
    EXPECT_NE(std::find(log.begin(), log.end(), "command 9 code " + std::to_string(CBN_SELCHANGE)), log.end());
    EXPECT_EQ(commandFrom, combo);
}

// A CBS_DROPDOWN combo has an edit. Typing marks it changed, and Enter ends the edit with
// CBEN_ENDEDITA after a CBEN_BEGINEDIT.
TEST_F(ComboBoxEx, TheEditTellsBeginAndEndOfEditing) {
    std::vector<std::string> told;
    notify = [&](const NMHDR* h) -> std::optional<LRESULT> {
        if (h->code == CBEN_BEGINEDIT) told.push_back("begin");
        if (h->code == CBEN_ENDEDITA) {
            const auto* end = reinterpret_cast<const NMCBEENDEDITA*>(h);
            told.push_back("end " + std::to_string(end->iWhy) + " changed " + std::to_string(end->fChanged) + " " +
                           end->szText + " sel " + std::to_string(end->iNewSelection));
        }
        return std::nullopt;
    };
    HWND combo = MakeCombo(CBS_DROPDOWN);
    HWND edit = reinterpret_cast<HWND>(SendMessage(combo, CBEM_GETEDITCONTROL, 0, 0));
    ASSERT_NE(edit, nullptr);
    SendMessage(combo, CB_SETCURSEL, 2, 0);
    // Selecting an item copies its text into the edit, which does not count as an edit change.
    EXPECT_EQ(win::WindowText(edit), "item 2");
    EXPECT_EQ(SendMessage(combo, CBEM_HASEDITCHANGED, 0, 0), 0);
    SetFocus(combo);
    display.PumpMessages();
    EXPECT_EQ(GetFocus(), edit);
    display.TypeText("x");
    display.PumpMessages();
    EXPECT_EQ(SendMessage(combo, CBEM_HASEDITCHANGED, 0, 0), 1);
    EXPECT_NE(std::find(log.begin(), log.end(), "command 9 code " + std::to_string(CBN_EDITCHANGE)), log.end());
    display.PressKey(VK_RETURN);
    display.PumpMessages();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0], "begin");
    // 2 is CBENF_RETURN, meaning Enter ended the edit. fChanged 1 follows from the typed "x". The
    // string "end 2 changed 1 " is exactly 16 characters.
    EXPECT_EQ(told[1].substr(0, 16), "end 2 changed 1 ");
    EXPECT_EQ(told[1].back(), '2');                       // the selection is still item 2
    EXPECT_EQ(TextOf(combo, -1), win::WindowText(edit));  // item -1 is the field
    notify = nullptr;
}

// Text and picture are left to the parent. The parent is asked through CBEN_GETDISPINFOA when the
// field is drawn and answers "given" with picture 2 (blue).
TEST_F(ComboBoxEx, CallbackItemsAskTheParentWhenDrawn) {
    HWND combo = MakeCombo(CBS_DROPDOWNLIST, 0);
    COMBOBOXEXITEMA item;
    item.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_LPARAM;
    item.iItem = 0;
    item.pszText = LPSTR_TEXTCALLBACKA;
    item.iImage = I_IMAGECALLBACK;
    item.lParam = 77;
    SendMessage(combo, CBEM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    int asked = 0;
    notify = [&](const NMHDR* h) -> std::optional<LRESULT> {
        if (h->code != CBEN_GETDISPINFOA) return std::nullopt;
        // The hook receives the header as const, but the answer must be written into the control's
        // structure.
        auto* note = const_cast<NMCOMBOBOXEX*>(reinterpret_cast<const NMCOMBOBOXEX*>(h));
        ++asked;
        EXPECT_EQ(note->ceItem.lParam, 77);
        // Only the callback fields are asked for. CBEIF_LPARAM is not in the mask even though
        // lParam is filled in.
        EXPECT_EQ(note->ceItem.mask, CBEIF_TEXT | CBEIF_IMAGE);
        std::strcpy(note->ceItem.pszText, "given");
        note->ceItem.iImage = 2;
        return 0;
    };
    SendMessage(combo, CB_SETCURSEL, 0, 0);
    // RDW_UPDATENOW paints before returning, so the ask has happened by the next line.
    RedrawWindow(Inner(combo), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    EXPECT_GE(asked, 1);
    const test::ScreenShot shot;
    COMBOBOXINFO info;
    GetComboBoxInfo(Inner(combo), &info);
    // The field shows the given picture (blue) at its left.
    bool blue = false;
    // The picture sits somewhere in the first 24 pixels of the field at its mid height.
    for (int x = info.rcItem.left; x < info.rcItem.left + 24; ++x)
        blue |= shot.ClientPixel(Inner(combo), x, (info.rcItem.top + info.rcItem.bottom) / 2) == RGB(0, 0, 200);
    EXPECT_TRUE(blue);
    COMBOBOXEXITEMA read;
    read.mask = CBEIF_TEXT;
    read.iItem = 0;
    EXPECT_TRUE(SendMessage(combo, CBEM_GETITEMA, 0, reinterpret_cast<LPARAM>(&read)));
    // Without CBEIF_DI_SETITEM the answer is not kept, so the item still holds the callback
    // marker.
    EXPECT_EQ(read.pszText, LPSTR_TEXTCALLBACKA);  // still left to the parent
    notify = nullptr;
}

// While it answers for a callback item, the parent may add items before it, delete it or
// destroy the combo: an answer to keep goes to the item where it is now, or nowhere.
TEST_F(ComboBoxEx, TheParentMayChangeTheItemsWhileItAnswersForOne) {
    // In each case the answer sets CBEIF_DI_SETITEM so that it is kept. During the first ask the
    // parent inserts, deletes or destroys; later asks only answer.
    enum class Strike { InsertBefore, DeleteIt, Destroy };
    struct Case {
        Strike strike;
        LRESULT count;   // items afterwards, -1 when the combo is gone
        INT_PTR keptAt;  // where the kept answer is read, -1 for nowhere
    };
    for (const Case& c :
         {Case{Strike::InsertBefore, 9, 8}, Case{Strike::DeleteIt, 0, -1}, Case{Strike::Destroy, -1, -1}}) {
        SCOPED_TRACE(static_cast<int>(c.strike));
        HWND combo = MakeCombo(CBS_DROPDOWNLIST, 0);
        COMBOBOXEXITEMA item;
        item.mask = CBEIF_TEXT;
        item.iItem = 0;
        item.pszText = LPSTR_TEXTCALLBACKA;
        SendMessage(combo, CBEM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
        bool struck = false;
        notify = [&](const NMHDR* h) -> std::optional<LRESULT> {
            if (h->code != CBEN_GETDISPINFOA) return std::nullopt;
            auto* note = const_cast<NMCOMBOBOXEX*>(reinterpret_cast<const NMCOMBOBOXEX*>(h));
            std::strcpy(note->ceItem.pszText, "given");
            note->ceItem.mask |= CBEIF_DI_SETITEM;
            // std::exchange returns the old value, so only the first ask strikes. Asks caused by
            // the strike's own redraws just answer.
            if (std::exchange(struck, true)) return 0;
            if (c.strike == Strike::InsertBefore)
                for (int i = 0; i < 8; ++i) Insert(combo, 0, "new " + std::to_string(i), 0, 0, 0);
            else if (c.strike == Strike::DeleteIt)
                SendMessage(combo, CBEM_DELETEITEM, 0, 0);
            else
                DestroyWindow(combo);
            return 0;
        };
        SendMessage(combo, CB_SETCURSEL, 0, 0);
        RedrawWindow(Inner(combo), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
        EXPECT_TRUE(struck);
        notify = nullptr;
        // A destroyed combo has no count to read and nothing to destroy.
        if (c.count < 0) {
            EXPECT_FALSE(IsWindow(combo));
            continue;
        }
        EXPECT_EQ(SendMessage(combo, CB_GETCOUNT, 0, 0), c.count);
        if (c.keptAt >= 0) {
            EXPECT_EQ(TextOf(combo, c.keptAt), "given");
            EXPECT_EQ(TextOf(combo, 0), "new 7");
        }
        // Each case builds a fresh combo, so the one just checked is removed.
        DestroyWindow(combo);
    }
}

// Each dropped item shows its picture shifted by its indent. For item i the probe is at r.left + 2
// + i * 10 + 8, that is 8 pixels into the picture; for example, item 3 is probed at r.left + 40.
// The probe 10 pixels to the left must differ from the expected colour, which pins where the
// picture starts.
TEST_F(ComboBoxEx, DroppedItemsShowPicturesAtTheirIndent) {
    HWND combo = MakeCombo(CBS_DROPDOWNLIST);
    SendMessage(combo, CB_SETCURSEL, 1, 0);
    SendMessage(combo, CB_SHOWDROPDOWN, 1, 0);
    display.PumpMessages();
    COMBOBOXINFO info;
    GetComboBoxInfo(Inner(combo), &info);
    ASSERT_TRUE(IsWindowVisible(info.hwndList));
    EXPECT_TRUE(SaveScreenPng(::testing::TempDir() + "comboboxex.png"));
    const test::ScreenShot shot;
    for (int i = 0; i < 4; ++i) {
        RECT r{};
        SendMessage(info.hwndList, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
        const int x = r.left + 2 + i * 10 + 8;
        const int y = (r.top + r.bottom) / 2;
        // Even items show picture 0 (red), odd ones picture 1 (green), the selected one picture 2.
        const COLORREF expected = i == 1 ? RGB(0, 0, 200) : (i % 2 ? RGB(0, 150, 0) : RGB(200, 0, 0));
        EXPECT_EQ(shot.ClientPixel(info.hwndList, x, y), expected) << i;
        EXPECT_NE(shot.ClientPixel(info.hwndList, x - 10, y), expected) << i;
    }
    SendMessage(combo, CB_SHOWDROPDOWN, 0, 0);
}

}  // namespace
}  // namespace parch

namespace parch {
namespace {

// A form with every bar of this family, saved for a person to look at: a tool bar with icons,
// a check button and a drop-down, a track bar, a dropped extended combo and a three-panel status
// bar with its grip; each must have drawn something other than the face colour.
TEST_F(ComboBoxEx, FormWithEveryBarIsDrawn) {
    // The tool bar reuses the combo's image list.
    HWND combo = MakeCombo(CBS_DROPDOWN);
    HWND tools = Make(TOOLBARCLASSNAME, "", TBSTYLE_FLAT, {0, 0, 10, 10}, 3);
    // The size of TBBUTTON has to be given before buttons are added.
    SendMessage(tools, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessage(tools, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
    SendMessage(tools, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
    // Fields are picture, command id, state and style. The separator has no picture or command.
    TBBUTTON buttons[] = {
        {0, 1, TBSTATE_ENABLED, BTNS_BUTTON, {}, 0, -1},
        {1, 2, TBSTATE_ENABLED | TBSTATE_CHECKED, BTNS_CHECK, {}, 0, -1},
        {0, 0, 0, BTNS_SEP, {}, 0, -1},
        {2, 3, TBSTATE_ENABLED, BTNS_DROPDOWN, {}, 0, -1},
    };
    SendMessage(tools, TB_ADDBUTTONSA, std::size(buttons), reinterpret_cast<LPARAM>(buttons));
    // TB_AUTOSIZE re-lays out the tool bar against its parent, so the 10 x 10 rectangle passed to
    // Make does not matter.
    SendMessage(tools, TB_AUTOSIZE, 0, 0);
    // Moved below the tool bar.
    SetWindowPos(combo, nullptr, 20, 50, 200, 200, SWP_NOZORDER);
    HWND track = Make(TRACKBAR_CLASS, "", TBS_AUTOTICKS, {240, 50, 390, 90}, 5);
    SendMessage(track, TBM_SETTICFREQ, 10, 0);
    // wParam 1 asks for a redraw at position 40. With a tick every 10, the range shows several
    // ticks.
    SendMessage(track, TBM_SETPOS, 1, 40);
    HWND status = Make(STATUSCLASSNAME, "", SBARS_SIZEGRIP, {0, 0, 10, 10}, 6);
    // Right edges of the panels; -1 runs the last panel to the status bar's end.
    int parts[] = {120, 260, -1};
    SendMessage(status, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(parts));
    SendMessage(status, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>("Ready"));
    // A leading tab centres the text in its panel.
    SendMessage(status, SB_SETTEXTA, 1, reinterpret_cast<LPARAM>("\tPage 1 of 3"));
    SendMessage(status, SB_SETTEXTA, 2, reinterpret_cast<LPARAM>("100%"));
    SendMessage(combo, CB_SETCURSEL, 2, 0);
    SendMessage(combo, CB_SHOWDROPDOWN, 1, 0);
    display.PumpMessages();
    EXPECT_TRUE(SaveScreenPng(::testing::TempDir() + "bars-form.png"));
    for (HWND h : {tools, track, status, Inner(combo)}) {
        RECT client;
        GetClientRect(h, &client);
        // The client rectangles start at 0,0, so right * bottom is the whole area. Fewer
        // face-coloured pixels than that means something else was drawn.
        EXPECT_LT(test::CountPixels(h, client, GetSysColor(COLOR_3DFACE)), client.right * client.bottom);
    }
    SendMessage(combo, CB_SHOWDROPDOWN, 0, 0);
}

}  // namespace
}  // namespace parch
