// A dialog-like window holding every standard control the adapter families skin, in the
// internal skin, saved as a picture to look at: the build's test-pictures/test_skin_frames/adapter_families-headless.png.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/PngFile.h"
#include "platform/win/Compositor.h"
#include "platform/win/ListBoxClass.h"
#include "platform/win/ListViewClass.h"
#include "skin/frames/acListViewAdapter.h"
#include "platform/win/ScrollBars.h"
#include "platform/win/StatusBarClass.h"
#include "tests/platform/display/OnScreenCheck.h"
#include "tests/skin/engine/PaintFixtures.h"
#include "tests/skin/frames/AdapterFamiliesFixtures.h"
#include "tests/skin/engine/PicturePath.h"

namespace parch {
namespace {

// A fixture that builds a popup parent painted in the skin's global colour. It has helpers that
// create child controls on that parent and wrap each one in an adapter, which the fixture keeps
// alive until teardown.
class AdapterSheet : public test::RecorderTest {
protected:
    void SetUp() override {
        // The internal skin must be loaded first, because the backdrop is read from the manager's
        // global colour. The erase handler and the background answer below both use this one
        // colour.
        test::LoadInternalSkin(manager);
        backdrop = static_cast<COLORREF>(ColorToRGB(manager.GetGlobalColor()));
        parent = rec.Create("parent", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, nullptr, {40, 40, 600, 440});
        // The handler acts only for the parent and only for two messages. Everything else returns
        // std::nullopt, so those messages go on unanswered by this handler.
        rec.SetHandler([this](HWND h, UINT m, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
            if (h != parent) return std::nullopt;
            // A control asking its parent for a background gets kind 1 and the backdrop colour,
            // matching what the erase below paints. The lp check skips requests that carry no
            // structure.
            if (m == SkinCommandMessage && HIWORD(static_cast<DWORD>(wp)) == scGetBackground && lp) {
                auto* request = reinterpret_cast<TsBackgroundRequest*>(lp);
                request->Kind = 1;
                request->Color = backdrop;
                return 1;
            }
            // The whole client is filled with the backdrop. The brush is created and deleted on
            // each erase, and returning 1 reports the background as erased.
            if (m == WM_ERASEBKGND) {
                RECT r;
                GetClientRect(h, &r);
                HBRUSH brush = CreateSolidBrush(backdrop);
                FillRect(reinterpret_cast<HDC>(wp), &r, brush);
                DeleteObject(brush);
                return 1;
            }
            return std::nullopt;
        });
    }

    // Every control becomes a visible child of the parent. The RECT is taken as corners and turned
    // into a size: {10, 10, 190, 80} gives a 180 x 70 window at (10, 10).
    HWND Make(const char* cls, const char* text, DWORD style, RECT r, DWORD exStyle = 0) {
        return CreateWindowEx(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                              r.bottom - r.top, parent, nullptr, nullptr, nullptr);
    }

    // Builds the adapter from the window, the fixture's manager and any extra arguments. The
    // adapter is stored in adapters so it lives past the test body, and the handle is returned
    // unchanged.
    template <typename Adapter, typename... Args>
    HWND Adapt(HWND h, Args&&... args) {
        adapters.push_back(std::make_unique<Adapter>(h, &manager, std::forward<Args>(args)...));
        return h;
    }

    TsSkinManager manager;
    COLORREF backdrop = 0;
    HWND parent = nullptr;
    // Owns every adapter made by Adapt; they are freed together with the fixture.
    std::vector<std::unique_ptr<TacMainWnd>> adapters;
};

TEST_F(AdapterSheet, EveryAdaptedControlInTheInternalSkin) {
    // With no sections the internal skin did not load, and every later look would mean nothing.
    ASSERT_FALSE(manager.Tables().Sections.empty());
    // Left column: text and lists.
    HWND edit = Make("Edit", "Some text\r\nin an edit\r\nwith lines\r\nenough\r\nto\r\nscroll",
                     WS_VSCROLL | ES_MULTILINE, {10, 10, 190, 80}, WS_EX_CLIENTEDGE);
    Adapt<TacEditWnd>(edit, "", true);
    HWND list = Make("ListBox", "", WS_VSCROLL, {10, 90, 190, 170}, WS_EX_CLIENTEDGE);
    for (int i = 0; i < 20; ++i)
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(("List item " + std::to_string(i)).c_str()));
    // The list box is given the edit adapter with the section name "EDIT".
    Adapt<TacEditWnd>(list, "EDIT", true);
    HWND tree = Make("SysTreeView32", "", 0, {10, 180, 190, 270}, WS_EX_CLIENTEDGE);
    for (const char* name : {"Documents", "Pictures", "Music"}) {
        TVINSERTSTRUCTA item;
        item.hParent = TVI_ROOT;
        item.item.mask = TVIF_TEXT;
        item.item.pszText = const_cast<char*>(name);
        SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
    }
    Adapt<TacTreeViewWnd>(tree, "", true);
    HWND combo = Make("ComboBox", "", CBS_DROPDOWNLIST | WS_VSCROLL, {10, 280, 190, 400});
    for (const char* name : {"First choice", "Second choice", "Third choice"})
        SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    SendMessage(combo, CB_SETCURSEL, 1, 0);
    Adapt<TacComboBoxWnd>(combo, "", true);
    HWND comboEdit = Make("ComboBox", "Typed", CBS_DROPDOWN, {10, 315, 190, 420});
    Adapt<TacComboBoxWnd>(comboEdit, "", true);

    HWND report = Make("SysListView32", "", LVS_REPORT | WS_VSCROLL, {210, 335, 410, 398}, WS_EX_CLIENTEDGE);
    const char* columns[2] = {"Name", "Size"};
    for (int i = 0; i < 2; ++i) {
        LVCOLUMNA column;
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.cx = 60;
        column.pszText = const_cast<char*>(columns[i]);
        SendMessage(report, LVM_INSERTCOLUMN, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
    }
    for (int i = 0; i < 12; ++i) {
        std::string text = "file " + std::to_string(i);
        LVITEMA item;
        item.mask = LVIF_TEXT;
        item.iItem = i;
        item.pszText = text.data();
        SendMessage(report, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
    }
    Adapt<TacListViewWnd>(report, "", true);

    // Middle column: buttons.
    HWND ok = Make("Button", "OK", BS_DEFPUSHBUTTON, {210, 10, 300, 36});
    Adapt<TacBtnWnd>(ok, "");
    HWND cancel = Make("Button", "Cancel", BS_PUSHBUTTON, {310, 10, 400, 36});
    Adapt<TacBtnWnd>(cancel, "");
    HWND pressed = Make("Button", "Pressed", BS_PUSHBUTTON, {210, 44, 300, 70});
    Adapt<TacBtnWnd>(pressed, "");
    // The pressed state is set after adapting, so the adapter sees the state change on a live
    // button rather than at creation.
    SendMessage(pressed, BM_SETSTATE, 1, 0);
    HWND off = Make("Button", "Disabled", BS_PUSHBUTTON | WS_DISABLED, {310, 44, 400, 70});
    Adapt<TacBtnWnd>(off, "");
    HWND group = Make("Button", "Options", BS_GROUPBOX, {210, 80, 400, 200});
    Adapt<TacGroupBoxWnd>(group, "");
    HWND check = Make("Button", "Checked box", BS_AUTOCHECKBOX, {220, 100, 390, 122});
    // This check mark is set before the adapter exists, unlike the pressed state above.
    SendMessage(check, BM_SETCHECK, BST_CHECKED, 0);
    Adapt<TacCheckBoxWnd>(check, "");
    HWND box = Make("Button", "Empty box", BS_AUTOCHECKBOX, {220, 124, 390, 146});
    Adapt<TacCheckBoxWnd>(box, "");
    HWND radio = Make("Button", "Radio on", BS_AUTORADIOBUTTON, {220, 148, 390, 170});
    SendMessage(radio, BM_SETCHECK, BST_CHECKED, 0);
    Adapt<TacCheckBoxWnd>(radio, "");
    HWND radioOff = Make("Button", "Radio off", BS_AUTORADIOBUTTON, {220, 172, 390, 194});
    Adapt<TacCheckBoxWnd>(radioOff, "");

    // Right column and bottom: texts, tool bar, grip.
    HWND label = Make("Static", "A static label that wraps onto a second line", SS_LEFT, {210, 210, 400, 250});
    Adapt<TacStaticWnd>(label, "");
    HWND link = Make("Static", "Visit <A>the project page</A>", SS_LEFT, {210, 255, 400, 275});
    Adapt<TacLinkWnd>(link, "");
    HWND toolbar = Make(TOOLBARCLASSNAME, "", CCS_NORESIZE | CCS_NOPARENTALIGN, {210, 285, 418, 325});
    TBBUTTON buttons[4];
    // Entry 2 becomes a separator with iString -1 and gets no caption. Entry 3 gets fsState 0, so
    // it is added disabled.
    const char* captions[4] = {"Open", "Save all files", "", "Disabled"};
    for (int i = 0; i < 4; ++i) {
        buttons[i].idCommand = i + 1;
        buttons[i].fsState = i == 3 ? 0 : TBSTATE_ENABLED;
        buttons[i].fsStyle = i == 2 ? BTNS_SEP : BTNS_BUTTON;
        buttons[i].iString = i == 2 ? -1 : reinterpret_cast<INT_PTR>(captions[i]);
    }
    // TB_BUTTONSTRUCTSIZE is sent before TB_ADDBUTTONS so the tool bar reads the array with the
    // right structure size.
    SendMessage(toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessage(toolbar, TB_ADDBUTTONS, 4, reinterpret_cast<LPARAM>(buttons));
    Adapt<TacToolBarWnd>(toolbar, "");
    HWND grip = Make("ScrollBar", "", SBS_SIZEGRIP, {540, 360, 556, 376});
    Adapt<TacSizerWnd>(grip, "");
    // A nested page paints nothing of its own, as a dialog page does.
    HWND page = rec.Create("page", WS_CHILD | WS_VISIBLE, parent, {420, 10, 550, 120});
    // The page is made through the recorder rather than by Make, and gets the transparent panel
    // adapter.
    Adapt<TacTransPanelWnd>(page, "");
    HWND inPage = Make("Button", "On a page", BS_PUSHBUTTON, {430, 20, 540, 46});
    Adapt<TacBtnWnd>(inPage, "");

    HWND track = Make("msctls_trackbar32", "", TBS_AUTOTICKS, {420, 130, 550, 170});
    // A range of 0 to 8 with tick frequency 1 gives a tick at each of the nine positions.
    SendMessage(track, TBM_SETRANGE, 1, MAKELPARAM(0, 8));
    SendMessage(track, TBM_SETTICFREQ, 1, 0);
    Adapt<TacTrackWnd>(track, "");
    HWND number = Make("Edit", "42", 0, {420, 185, 500, 207}, WS_EX_CLIENTEDGE);
    Adapt<TacEditWnd>(number, "", true);
    HWND spin = Make("msctls_updown32", "", 0, {500, 185, 518, 207});
    Adapt<TacSpinWnd>(spin, "");

    // RDW_ALLCHILDREN with RDW_ERASE and RDW_FRAME repaints every control's frame and client
    // before the capture, and RDW_UPDATENOW paints at once. Pumping then drains whatever the
    // adapters posted.
    RedrawWindow(parent, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    display.PumpMessages();
    HBITMAP shot = CaptureWindow(parent);
    ASSERT_NE(shot, nullptr);
    EXPECT_TRUE(SavePng(shot, test::PicturePath("adapter_families-headless.png")));
    // Glyphs and masks leave what lies under their key-coloured pixels: no key colour shows.
    const RECT whole = test::WindowRect(parent);
    // The pixels cover the parent's whole window rectangle, so the frame is included as well as
    // the client.
    const std::vector<long> pixels = onscreen::PicturePixels(shot, whole.right - whole.left, whole.bottom - whole.top);
    // Any pixel still holding the key value means a glyph or mask left its key colour showing
    // instead of what lies beneath.
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0xFF00FFL), 0);
    // Shown through SDL on a private X screen, the window looks as the headless screen drew it.
    EXPECT_EQ(onscreen::CompareWithScreen(parent, shot, "adapter_families"), "");
    // The bitmap is freed only after both the pixel count and the screen comparison have used it.
    DeleteObject(shot);

    // A few places whose look the skin decides: the edit's frame is not the system's frame.
    const test::ScreenShot screen;
    // The window rectangle's top-left corner lies on the client-edge frame, so the pixel there
    // comes from whoever drew the frame.
    const RECT editRect = test::WindowRect(edit);
    EXPECT_NE(screen.Pixel(editRect.left, editRect.top), GetSysColor(COLOR_3DSHADOW));
}

}  // namespace
}  // namespace parch
