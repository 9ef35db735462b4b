// Skinned system dialogs on the headless screen: which windows the creation hook skins, the
// adapter each child gets, the dialog's frame kind, title images and title buttons, caption
// hit-testing and clicks, the system menu, and a dialog given back its own look.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "framework/Application.h"
#include "framework/Forms.h"
#include "framework/graphics/Bitmap.h"
#include "platform/display/PngFile.h"
#include "platform/gdi/Drawing.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/Regions.h"
#include "platform/win/Hooks.h"
#include "platform/win/Input.h"
#include "platform/win/Messages.h"
#include "platform/win/Painting.h"
#include "skin/engine/acWindowHelpers.h"
#include "skin/engine/sSkinTables.h"
#include "skin/frames/acButtonAdapters.h"
#include "skin/frames/acComboAdapters.h"
#include "skin/frames/acEditAdapters.h"
#include "skin/frames/acListViewAdapter.h"
#include "skin/frames/acMiscAdapters.h"
#include "skin/frames/acSpinAdapters.h"
#include "skin/frames/acStaticAdapters.h"
#include "skin/frames/acTabAdapters.h"
#include "skin/frames/sSkinMenus.h"
#include "skin/frames/sSkinProvider.h"
#include "tests/skin/frames/DialogFrameFixtures.h"
#include "tests/skin/engine/PicturePath.h"

namespace parch::test {
namespace {

// ---- The hook and the class table

TEST_F(DialogFrameTest, EachChildOfASkinnedDialogGetsTheAdapterOfItsClassTableRow) {
    // One case of the class table: the window class and style bits a child is made with, the
    // extended style, a check on the adapter it gets, and a label that is used only as the trace
    // text.
    struct Row {
        const char* cls;
        DWORD style;
        DWORD exStyle;
        std::function<bool(TacMainWnd*)> expected;  // null: no adapter
        const char* what;
    };
    // Builds an adapter check from a typed null pointer, which is used only for its type. The
    // check compares exact dynamic types, so an adapter of a class derived from T fails. For
    // example, is(static_cast<TacStaticWnd*>(nullptr)) accepts only an adapter whose typeid is
    // TacStaticWnd, and it rejects a null adapter.
    auto is = [](auto* sample) {
        using T = std::remove_pointer_t<decltype(sample)>;
        // The null test comes first so that a child with no adapter gives false instead of
        // dereferencing null in typeid.
        return [](TacMainWnd* a) { return a && typeid(*a) == typeid(T); };
    };
    // The rows are matched to the children by index, so each row must make exactly one child. Rows
    // that give the static type as a raw value record in their label what the class table makes of
    // that value.
    const std::vector<Row> rows = {
        {"Static", SS_LEFT, 0, is(static_cast<TacStaticWnd*>(nullptr)), "text static"},
        {"Static", SS_ICON, 0, is(static_cast<TacIconWnd*>(nullptr)), "icon static"},
        {"Static", 0x04, 0, is(static_cast<TacStaticWnd*>(nullptr)), "type 4: bit tests make it text"},
        {"Static", 0x05, 0, nullptr, "type 5: none"},
        {"Static", 0x0D, 0, nullptr, "type 13: none"},
        {"Static", 0x0F, 0, is(static_cast<TacIconWnd*>(nullptr)), "type 15: both low bits, a picture"},
        {"Static", SS_ICON, WS_EX_STATICEDGE, is(static_cast<TacEdgeWnd*>(nullptr)), "picture with a static edge"},
        {"Button", BS_PUSHBUTTON, 0, is(static_cast<TacBtnWnd*>(nullptr)), "push button"},
        {"Button", BS_DEFPUSHBUTTON, 0, is(static_cast<TacBtnWnd*>(nullptr)), "default button"},
        {"Button", BS_AUTOCHECKBOX, 0, is(static_cast<TacCheckBoxWnd*>(nullptr)), "check box"},
        {"Button", BS_AUTORADIOBUTTON, 0, is(static_cast<TacCheckBoxWnd*>(nullptr)), "radio button"},
        {"Button", BS_GROUPBOX, 0, is(static_cast<TacGroupBoxWnd*>(nullptr)), "group box"},
        {"Edit", WS_BORDER, 0, is(static_cast<TacEditWnd*>(nullptr)), "edit"},
        {"ListBox", WS_BORDER, 0, is(static_cast<TacEditWnd*>(nullptr)), "list box"},
        {"ComboBox", CBS_DROPDOWNLIST, 0, is(static_cast<TacComboBoxWnd*>(nullptr)), "combo box"},
        {"ScrollBar", SBS_SIZEGRIP, 0, is(static_cast<TacSizerWnd*>(nullptr)), "size grip"},
        {"ScrollBar", SBS_VERT, 0, nullptr, "plain scroll bar: none"},
        {"SysListView32", WS_BORDER, 0, is(static_cast<TacListViewWnd*>(nullptr)), "list view"},
        {"SysTreeView32", WS_BORDER, 0, is(static_cast<TacTreeViewWnd*>(nullptr)), "tree view"},
        {"msctls_updown32", 0, 0, is(static_cast<TacSpinWnd*>(nullptr)), "up-down"},
        {"msctls_trackbar32", 0, 0, is(static_cast<TacTrackWnd*>(nullptr)), "track bar"},
        {"ToolbarWindow32", 0, 0, is(static_cast<TacToolBarWnd*>(nullptr)), "tool bar"},
        {"SysTabControl32", 0, 0, is(static_cast<TacTabControlWnd*>(nullptr)), "tab control"},
        {"SysTabControl32", 0x2000, 0, nullptr, "owner-drawn tab control: none"},
    };
    // The dialog has no items, so each child below is made by CreateWindowEx after the hook has
    // already handled the dialog's creation.
    HWND dialog = MakeDialog(kMessageBoxStyle);
    ASSERT_TRUE(dialog);
    TacDialogWnd* dialogAdapter = DialogAdapterOf(dialog);
    ASSERT_NE(dialogAdapter, nullptr);
    std::vector<HWND> children;
    int y = 0;
    for (const Row& row : rows) {
        // A failed creation pushes a null handle. It is reported by the ASSERT in the loop below,
        // under that row's trace, instead of stopping here.
        children.push_back(CreateWindowEx(row.exStyle, row.cls, "x", WS_CHILD | WS_VISIBLE | row.style, 4, y, 80, 16,
                                          dialog, nullptr, nullptr, nullptr));
        // Each row moves down only two pixels, so the children overlap. The test reads adapters,
        // not pixels.
        y += 2;
    }
    // Windows made after the dialog are adapted when it asks for its children again.
    SendMessage(dialog, SkinCommandMessage, MAKEWPARAM(0, 28), 0);
    // Index i names the same case in rows and in children, because the loop above pushes exactly
    // one handle per row.
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].what);
        ASSERT_TRUE(children[i]);
        TacMainWnd* adapter = GetAdapterOfWnd(children[i]);
        if (rows[i].expected)
            EXPECT_TRUE(rows[i].expected(adapter));
        else
            EXPECT_EQ(adapter, nullptr);
    }
    // Dialogs that hold edits, list and combo boxes paint themselves.
    EXPECT_FALSE(dialogAdapter->SkipOwnPaint);
    // Asking again adapts nothing twice.
    const size_t adapted = SkinHookProviders().front()->SkinnedControls().size();
    // The count taken from the first provider before this second request must not grow, so
    // children that already have an adapter are not added to the list again.
    SendMessage(dialog, SkinCommandMessage, MAKEWPARAM(0, 28), 0);
    EXPECT_EQ(SkinHookProviders().front()->SkinnedControls().size(), adapted);
}

TEST_F(DialogFrameTest, AHiddenEditIsAdaptedOnceItShows) {
    HWND dialog = MakeDialog(kMessageBoxStyle);
    // No WS_VISIBLE, so the edit is still hidden when the dialog first asks for its children.
    HWND edit = CreateWindowEx(0, "Edit", "", WS_CHILD | WS_BORDER, 4, 4, 80, 20, dialog, nullptr, nullptr, nullptr);
    SendMessage(dialog, SkinCommandMessage, MAKEWPARAM(0, 28), 0);
    EXPECT_EQ(GetAdapterOfWnd(edit), nullptr);
    ShowWindow(edit, SW_SHOW);
    SendMessage(dialog, SkinCommandMessage, MAKEWPARAM(0, 28), 0);
    // The edit gets its adapter from a request made after it was shown. Showing it without asking
    // again is not checked here.
    EXPECT_NE(dynamic_cast<TacEditWnd*>(GetAdapterOfWnd(edit)), nullptr);
}

TEST_F(DialogFrameTest, ADialogPageInsideADialogIsAPanelNotADialog) {
    HWND dialog = MakeDialog(kMessageBoxStyle);
    // A child dialog template (WS_CHILD with DS_CONTROL, empty title), created below with the
    // skinned dialog as its parent.
    DialogTemplateBuilder page(WS_CHILD | WS_VISIBLE | DS_CONTROL, 0, RECT{0, 0, 100, 50}, "");
    const std::vector<BYTE> bytes = page.Build();
    HWND child = CreateDialogIndirectParam(nullptr, reinterpret_cast<const DLGTEMPLATE*>(bytes.data()), bytes.size(),
                                           dialog, &RecordingDialogProc, 0);
    ASSERT_TRUE(child);
    SendMessage(dialog, SkinCommandMessage, MAKEWPARAM(0, 28), 0);
    // Still only one provider: the inner dialog got no dialog provider of its own, only a
    // transparent panel adapter.
    EXPECT_EQ(SkinHookProviders().size(), 1u);
    EXPECT_NE(dynamic_cast<TacTransPanelWnd*>(GetAdapterOfWnd(child)), nullptr);
}

TEST_F(DialogFrameTest, BeyondTwoVisibleSkinnedDialogsOnlyOneWithAToolBarIsSkinned) {
    HWND first = MakeDialog(kMessageBoxStyle);
    HWND second = MakeDialog(kMessageBoxStyle);
    ASSERT_TRUE(DialogAdapterOf(first) && DialogAdapterOf(second));
    // Both dialogs are visible and skinned, which makes the two that the limit allows.
    EXPECT_EQ(VisibleSkinnedDialogCount(), 2);

    HWND plain = MakeDialog(kMessageBoxStyle);
    // The third dialog has no tool bar, so creating it past the limit leaves it without an
    // adapter.
    EXPECT_EQ(DialogAdapterOf(plain), nullptr);
    // Activation asks again; still no tool bar.
    SetActiveWindow(plain);
    display.PumpMessages();
    EXPECT_EQ(DialogAdapterOf(plain), nullptr);

    // A dialog that holds a tool bar (as the open dialog does) is skinned when activated.
    HWND withBar =
        MakeDialog(kMessageBoxStyle & ~static_cast<DWORD>(WS_VISIBLE), 0, "Open", [](DialogTemplateBuilder& b) {
            b.AddItem("ToolbarWindow32", WS_CHILD | WS_VISIBLE, RECT{4, 4, 100, 20}, 100, "");
        });
    ASSERT_TRUE(withBar);
    // Created hidden, so even with a tool bar it has no adapter yet. It gets one only after it is
    // shown and activated below.
    EXPECT_EQ(DialogAdapterOf(withBar), nullptr);
    ShowWindow(withBar, SW_SHOW);
    SetActiveWindow(withBar);
    display.PumpMessages();
    EXPECT_NE(DialogAdapterOf(withBar), nullptr);
}

TEST_F(DialogFrameTest, WithoutTheStandardDialogsRuleNoDialogIsSkinned) {
    // Clears only the standard-dialogs bit of the loaded rules. Activation is tried too, and no
    // provider is made at all.
    manager.SkinningRules &= ~(1u << srStdDialogs);
    HWND dialog = MakeDialog(kMessageBoxStyle);
    SetActiveWindow(dialog);
    display.PumpMessages();
    EXPECT_EQ(DialogAdapterOf(dialog), nullptr);
    EXPECT_TRUE(SkinHookProviders().empty());
}

TEST_F(DialogFrameTest, APopupWithoutBorderIsNeverSkinned) {
    // A popup with neither caption nor border. Making it and activating it both leave it without
    // an adapter.
    HWND dialog = MakeDialog(WS_POPUP | WS_VISIBLE);
    SetActiveWindow(dialog);
    display.PumpMessages();
    EXPECT_EQ(DialogAdapterOf(dialog), nullptr);
}

// MessageBoxIndirect runs its own modal loop and returns only when the box closes. The checks
// therefore run from a message posted to the helper before the call, which that loop dispatches
// while the box is up.
TEST_F(DialogFrameTest, AMessageBoxOfThePlatformIsSkinnedWhileItRunsAndFreedAfter) {
    // The helper stays hidden. It exists only to receive the posted script message.
    HWND helper = rec.Create("helper", WS_POPUP);
    constexpr UINT kScript = WM_APP + 9;
    bool checked = false;
    // Only the script message to the helper is handled here. Every other message returns nullopt.
    rec.SetHandler([&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (h != helper || m != kScript) return std::nullopt;
        // Inside the box's modal loop, the active window is the message box itself.
        HWND box = GetActiveWindow();
        TacDialogWnd* adapter = DialogAdapterOf(box);
        EXPECT_NE(adapter, nullptr);
        if (adapter) {
            EXPECT_EQ(adapter->FrameKind(), dfkDialog);
            EXPECT_EQ(adapter->TitleSection(), "DIALOGTITLE");
            // The system draws no caption buttons of its own.
            EXPECT_FALSE(GetWindowLongPtr(box, GWL_STYLE) & WS_SYSMENU);
            // The adapter still reports a system menu even though the box's style no longer has
            // WS_SYSMENU.
            EXPECT_TRUE(adapter->HasSysMenu());
        }
        HWND ok = GetDlgItem(box, IDOK);
        EXPECT_NE(dynamic_cast<TacBtnWnd*>(GetAdapterOfWnd(ok)), nullptr);
        // A message box paints nothing of its own over the skin.
        if (adapter) {
            EXPECT_TRUE(adapter->SkipOwnPaint);
        }
        // Set before the click, so the checks count as done even though the click ends the box.
        checked = true;
        const RECT r = WindowRect(ok);
        // Clicking the middle of OK's screen rectangle makes the box answer IDOK, which the call
        // below expects.
        display.Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        return 0;
    });
    PostMessage(helper, kScript, 0, 0);
    MSGBOXPARAMS params;
    params.lpszText = "The document could not be read.";
    params.lpszCaption = "Parchwise";
    params.dwStyle = MB_OK;
    // Returns only after the scripted click has closed the box.
    EXPECT_EQ(MessageBoxIndirect(&params), IDOK);
    EXPECT_TRUE(checked);
    // The next window destroyed frees the provider of the box that is gone.
    DestroyWindow(helper);
    EXPECT_TRUE(SkinHookProviders().empty());
}

TEST_F(DialogFrameTest, AMessageBoxClosedByItsTitleButtonAnswersCancel) {
    HWND helper = rec.Create("helper", WS_POPUP);
    constexpr UINT kScript = WM_APP + 10;
    rec.SetHandler([&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (h != helper || m != kScript) return std::nullopt;
        HWND box = GetActiveWindow();
        TacDialogWnd* adapter = DialogAdapterOf(box);
        EXPECT_NE(adapter, nullptr);
        if (!adapter) return 0;
        // The frame is painted before the close button's rectangle is read, so ButtonCentre works
        // from the rectangle of the painted frame.
        adapter->PaintAll();
        const POINT close = ButtonCentre(box, *adapter->Button(HTCLOSE));
        // The box goes away inside the release its adapter is handling.
        display.Click(close.x, close.y);
        return 0;
    });
    PostMessage(helper, kScript, 0, 0);
    MSGBOXPARAMS params;
    params.lpszText = "Stop the extraction?";
    params.lpszCaption = "Parchwise";
    params.dwStyle = MB_OKCANCEL;
    // Closing by the title button gives IDCANCEL, not IDOK, for an OK/Cancel box.
    EXPECT_EQ(MessageBoxIndirect(&params), IDCANCEL);
    DestroyWindow(helper);
    EXPECT_TRUE(SkinHookProviders().empty());
}

// ---- Framework forms

class DialogHookFormTest : public DialogFrameTest {
protected:
    // The form is created with the test's application as its owner, and each test deletes it
    // itself. The tag decides whether the hook treats it as a helper form.
    TForm* MakeForm(std::intptr_t tag) {
        auto* form = new TForm(&app);
        form->Tag = tag;
        form->SetBounds(100, 100, 300, 200);
        return form;
    }
    TApplication app;
};

TEST_F(DialogHookFormTest, FormsAreSkinnedByTheirRuleAndHelperFormsAreLeftAlone) {
    struct Case {
        std::intptr_t tag;
        bool formsRule;
        bool skinned;
    };
    // Tag 0 with the forms rule is skinned. The helper tag, tag -2, and tag 0 without the forms
    // rule are all left alone.
    const Case cases[] = {{0, true, true}, {kHelperFormTag, true, false}, {-2, true, false}, {0, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("tag " + std::to_string(c.tag) + (c.formsRule ? " with" : " without") + " the forms rule");
        // The rules are set afresh in each case, so an earlier case's rule bits do not carry over.
        manager.SkinningRules = c.formsRule ? AllSkinningRules : AllSkinningRules & ~(1u << srStdForms);
        TForm* form = MakeForm(c.tag);
        // Creates the window handle that TrySkinWindow needs.
        form->HandleNeeded();
        EXPECT_EQ(TrySkinWindow(form->Handle()), c.skinned);
        bool found = false;
        // The case counts as skinned only if a provider is owned by this form and is a form skin
        // provider.
        for (TacProvider* provider : SkinHookProviders())
            if (provider->Owner() == form && provider->FormSkinProvider()) found = true;
        EXPECT_EQ(found, c.skinned);
        // Deleting the form must take its provider out of the hook's list, which the loop below
        // checks.
        delete form;
        // The form took its provider with it.
        for (TacProvider* provider : SkinHookProviders()) EXPECT_NE(provider->Owner(), form);
    }
}

// A form the program did not skin itself keeps its own colour when the hook skins it.
TEST_F(DialogHookFormTest, HookedFormKeepsItsOwnColour) {
    TForm* form = MakeForm(0);
    // The colour is set before the handle exists, so it is already the form's colour when the hook
    // skins it.
    form->SetColor(clRed);
    form->HandleNeeded();
    ASSERT_TRUE(TrySkinWindow(form->Handle()));
    TsSkinProvider* skinned = nullptr;
    for (TacProvider* provider : SkinHookProviders())
        if (provider->Owner() == form) skinned = provider->FormSkinProvider();
    ASSERT_NE(skinned, nullptr);
    // A provider that ignores the global colour leaves the form's red in place, which the next
    // check confirms.
    EXPECT_FALSE(skinned->UseGlobalColor());
    EXPECT_EQ(form->Color(), clRed);
    delete form;
}

// A child asking for its backdrop painted into a DC (as a transparent control painting itself
// does) gets the dialog's face painted there.
TEST_F(DialogFrameTest, BackdropQueryPaintsIntoTheAskersDC) {
    HWND dialog = MakeDialog(kMessageBoxStyle);
    ASSERT_NE(DialogAdapterOf(dialog), nullptr);
    TBitmap target(40, 20, pf32bit);
    // The target is filled with a colour first, so any painting at all changes the sampled pixel.
    target.Canvas().Brush().SetColor(static_cast<TColor>(0x123456));
    target.Canvas().FillRect(RECT{0, 0, 40, 20});
    TsBackgroundRequest request;
    // Asks the dialog to paint its face into request.DC over request.R instead of handing back a
    // bitmap.
    request.PaintIt = 1;
    request.DC = target.Canvas().Handle();
    request.R = RECT{0, 0, 40, 20};
    request.X = 10;
    request.Y = 10;
    SendMessage(dialog, SkinCommandMessage, SkinCommandWParam(scGetBackground), reinterpret_cast<LPARAM>(&request));
    // Checks first that something was painted at all, then compares the pixel with the colour the
    // dialog reports.
    EXPECT_NE(GetPixel(request.DC, 20, 10) & 0xFFFFFF, 0x123456u) << "nothing was painted";
    // The background colour is asked for separately and converted with ColorToRGB. Both sides are
    // masked to the low 24 bits before they are compared.
    const COLORREF face = static_cast<COLORREF>(
        SendMessage(dialog, SkinCommandMessage, SkinCommandWParam(scGetBackgroundColor), 0));
    EXPECT_EQ(GetPixel(request.DC, 20, 10) & 0xFFFFFF, ColorToRGB(static_cast<TColor>(face)) & 0xFFFFFF);
    DestroyWindow(dialog);
}

// ---- Frame kind and title images

TEST_F(DialogFrameTest, FrameKindTitleSectionAndButtonImagesFollowTheStyle) {
    // The expected frame kind, title section, and close-button picture name for one dialog style.
    struct Case {
        DWORD style;
        int kind;
        const char* title;
        const char* closeImage;
    };
    const Case cases[] = {
        {kMessageBoxStyle, dfkDialog, "DIALOGTITLE", "SICONCLOSE"},
        {kSizeableDialogStyle, dfkSizeable, "FORMTITLE", "BICONCLOSE"},
        // Only a close button on a single frame: the close-alone picture.
        {WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, dfkSizeable, "FORMTITLE", "BICLOSEALONE"},
        {WS_POPUP | WS_BORDER | WS_VISIBLE, dfkNone, "DIALOGTITLE", "SICONCLOSE"},
    };
    // The GLOBALINFO section's index, used to look up each expected close picture's mask index.
    const int global = GetSectionIndex(&manager, "GLOBALINFO");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.closeImage);
        HWND dialog = MakeDialog(c.style);
        TacDialogWnd* adapter = DialogAdapterOf(dialog);
        ASSERT_NE(adapter, nullptr);
        EXPECT_EQ(adapter->FrameKind(), c.kind);
        EXPECT_EQ(adapter->TitleSection(), c.title);
        // The close button's image must be that named mask of the global section.
        EXPECT_EQ(adapter->Button(HTCLOSE)->ImageIndex, manager.GetMaskIndex(global, "GLOBALINFO", c.closeImage));
        DestroyWindow(dialog);
    }
}

// ---- Hit-testing

// A dialog that reads right to left writes its caption at the right end of its title, next to
// the buttons; the others at the left, next to the icon. The caption's ink is found where a
// dialog with a caption differs from the same dialog without one.
TEST_F(DialogFrameTest, ARightToLeftDialogWritesItsCaptionAtTheRight) {
    // Runs once left to right and once with WS_EX_RTLREADING.
    for (DWORD exStyle : {DWORD{0}, static_cast<DWORD>(WS_EX_RTLREADING)}) {
        SCOPED_TRACE(exStyle != 0 ? "right to left" : "left to right");
        // Makes a dialog with the given title, captures it, and reads its top rows across the full
        // window width, row by row. It then destroys the dialog. Width and row count come back
        // through the references. Both calls below give the same values, since the two dialogs
        // differ only in their title.
        auto titlePixels = [&](const std::string& title, int& width, int& rows) {
            HWND dialog = MakeDialog(kMessageBoxStyle, exStyle, title);
            TacDialogWnd* adapter = DialogAdapterOf(dialog);
            EXPECT_NE(adapter, nullptr);
            rows = adapter ? adapter->TitleHeight() : 0;
            width = WindowRect(dialog).right - WindowRect(dialog).left;
            HBITMAP shown = CaptureWindow(dialog);
            HDC dc = CreateCompatibleDC(nullptr);
            HGDIOBJ old = SelectObject(dc, shown);
            std::vector<COLORREF> pixels;
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < width; ++x) pixels.push_back(GetPixel(dc, x, y));
            SelectObject(dc, old);
            DeleteDC(dc);
            DeleteObject(shown);
            DestroyWindow(dialog);
            display.PumpMessages();
            return pixels;
        };
        int width = 0, rows = 0;
        const std::vector<COLORREF> captioned = titlePixels("Parchwise", width, rows);
        // The same dialog with an empty title. Only the caption's ink can differ from the
        // captioned capture.
        const std::vector<COLORREF> bare = titlePixels("", width, rows);
        ASSERT_EQ(captioned.size(), bare.size());
        long sum = 0, count = 0;
        // Each differing pixel adds its column (index modulo width) to the sum, so the mean is the
        // horizontal centre of the ink.
        for (size_t i = 0; i < captioned.size(); ++i)
            if (captioned[i] != bare[i]) {
                sum += static_cast<long>(i % static_cast<size_t>(width));
                ++count;
            }
        // More than 20 differing pixels are needed, so a few stray pixels are not taken for a
        // caption.
        ASSERT_GT(count, 20) << "no caption ink in the title";
        // Say the window is 320 wide and the ink spans columns 40 to 100. The centre is then about
        // 70, below 160, which is what left-to-right expects.
        const long inkCentre = sum / count;
        if (exStyle != 0)
            EXPECT_GT(inkCentre, width / 2);
        else
            EXPECT_LT(inkCentre, width / 2);
    }
}

// With glowing allowed, the caption of a dialog whose title section asks for a text glow is
// written over a glow of the section's colour; without it there is none.
TEST_F(DialogFrameTest, TheCaptionGlowsWhenTheSectionAsksAndGlowingIsAllowed) {
    // Every state of every section asks for a six-pixel red glow, so whichever section the title
    // uses asks for one.
    for (TsGeneralData& section : manager.Tables().Sections)
        for (TsGenState& state : section.StateProps) {
            state.GlowSize = 6;
            state.GlowColor = RGB(255, 0, 0);
        }
    for (bool glowing : {true, false}) {
        SCOPED_TRACE(glowing ? "glowing" : "not glowing");
        manager.Effects.AllowGlowing = glowing;
        HWND dialog = MakeDialog(kMessageBoxStyle);
        TacDialogWnd* adapter = DialogAdapterOf(dialog);
        ASSERT_NE(adapter, nullptr);
        RedrawWindow(dialog, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
        const RECT w = WindowRect(dialog);
        const test::ScreenShot shot;
        int reddish = 0;
        // Counts pixels whose red beats both green and blue by more than 60. For example, (200,
        // 100, 100) counts, while (200, 150, 100) does not.
        for (int y = w.top; y < w.top + adapter->TitleHeight(); ++y)
            for (int x = w.left; x < w.right; ++x) {
                const COLORREF c = shot.Pixel(x, y);
                reddish += GetRValue(c) > GetGValue(c) + 60 && GetRValue(c) > GetBValue(c) + 60;
            }
        // Without glowing the count must be zero, so the skin's own title band has no pixel that
        // passes this test.
        if (glowing)
            EXPECT_GT(reddish, 20);
        else
            EXPECT_EQ(reddish, 0);
        DestroyWindow(dialog);
        display.PumpMessages();
    }
}

// Close, minimize and help without maximize: help stands where maximize would.
constexpr DWORD kHelpBesideMinimizeStyle = kMessageBoxStyle | WS_MINIMIZEBOX;

// The last style is sizeable without WS_SYSMENU, the case with no title buttons.
TEST_F(DialogFrameTest, CaptionHitTestingFindsTheButtonPaintedUnderEveryPixel) {
    for (DWORD style : {kMessageBoxStyle, kHelpBesideMinimizeStyle, kSizeableDialogStyle,
                        kSizeableDialogStyle & ~static_cast<DWORD>(WS_SYSMENU)}) {
        SCOPED_TRACE("style " + std::to_string(style));
        // Context help is added only to the styles without a maximize box, so the help button
        // appears in the message box and the help-beside-minimize styles.
        HWND dialog = MakeDialog(style, (style & WS_MAXIMIZEBOX) == 0 ? WS_EX_CONTEXTHELP : 0);
        TacDialogWnd* adapter = DialogAdapterOf(dialog);
        ASSERT_NE(adapter, nullptr);
        const RECT w = WindowRect(dialog);
        int buttonsFound = 0;
        for (int code : {HTCLOSE, HTMAXBUTTON, HTMINBUTTON, HTHELP}) {
            const TacTitleButton& b = *adapter->Button(code);
            // A button with an empty rectangle is not shown in this style and is skipped.
            if (b.Rect.right <= b.Rect.left) continue;
            ++buttonsFound;
            // Across the button's middle row every pixel answers the button.
            const int y = w.top + (b.Rect.top + b.Rect.bottom) / 2;
            for (int x = w.left + b.Rect.left; x < w.left + b.Rect.right; ++x)
                ASSERT_EQ(SendMessage(dialog, WM_NCHITTEST, 0, ScreenPoint(POINT{x, y})), code) << "x " << x;
        }
        // With a system menu at least one button must exist. Without one, the caption's middle row
        // is scanned and no point may answer a button code.
        if (adapter->HasSysMenu()) {
            EXPECT_GT(buttonsFound, 0);
        } else {
            // Without a system menu there is no button anywhere along the caption.
            EXPECT_EQ(buttonsFound, 0);
            const int y = w.top + adapter->TitleHeight() / 2;
            for (int x = w.left + adapter->FrameWidth() + 20; x < w.right - adapter->FrameWidth(); ++x) {
                const LRESULT hit = SendMessage(dialog, WM_NCHITTEST, 0, ScreenPoint(POINT{x, y}));
                ASSERT_TRUE(hit != HTCLOSE && hit != HTMAXBUTTON && hit != HTMINBUTTON && hit != HTHELP) << "x " << x;
            }
        }
        DestroyWindow(dialog);
    }
}

// ---- Title buttons and the mouse

// With glowing allowed a button's hot look fades in over it (the close button in its glow,
// larger than the button) and fades out once the mouse left; without, the image shows the
// state at once.
TEST_F(DialogFrameTest, TitleButtonStatesFadeAndGlowWhenGlowingIsAllowed) {
    // The close button's glow picture. Its frame width is the width the glow window must have.
    const int closeGlow = manager.FindOwnMaskIndex("GLOBALINFO", "BICONCLOSEGLOW0");
    ASSERT_GE(closeGlow, 0);
    const int glowWidth = MaskFrameWidth(manager.Tables().Masks[static_cast<size_t>(closeGlow)]);
    // Moves the clock on by one animation interval at a time and pumps, so the animation's timers
    // fire in order.
    auto tick = [&](int times) {
        for (int i = 0; i < times; ++i) {
            display.AdvanceTime(TacSBAnimation::kInterval);
            display.PumpMessages();
        }
    };
    for (bool glowing : {true, false}) {
        SCOPED_TRACE(glowing ? "glowing" : "not glowing");
        manager.Effects.AllowGlowing = glowing;
        HWND dialog = MakeDialog(kSizeableDialogStyle);
        TacDialogWnd* adapter = DialogAdapterOf(dialog);
        ASSERT_NE(adapter, nullptr);
        for (int code : {HTCLOSE, HTMAXBUTTON}) {
            SCOPED_TRACE("code " + std::to_string(code));
            const TacTitleButton& button = *adapter->Button(code);
            const POINT centre = ButtonCentre(dialog, button);
            // The cursor is placed before the hit test, and the hit test alone makes the button
            // hot (State 1).
            SetCursorPos(centre.x, centre.y);
            EXPECT_EQ(SendMessage(dialog, WM_NCHITTEST, 0, ScreenPoint(centre)), code);
            EXPECT_EQ(button.State, 1);
            // An animation object exists only when glowing is allowed. Without glowing the hot
            // state shows at once and the loop moves on.
            ASSERT_EQ(button.Animation != nullptr, glowing);
            if (!glowing) continue;
            // Two ticks beyond the hover steps, so the fade-in has surely finished.
            tick(TacSBAnimation::kHoverSteps + 2);
            EXPECT_EQ(button.Animation->FadeSteps, -1) << "the fade-in completed";
            ASSERT_NE(button.Animation->GlowForm(), nullptr);
            EXPECT_TRUE(IsWindowVisible(button.Animation->GlowForm()->Handle()));
            const RECT shown = WindowRect(button.Animation->GlowForm()->Handle());
            // The close button's glow window is as wide as the glow picture, wider than the
            // button. Other buttons' glow windows are exactly as wide as the button.
            if (code == HTCLOSE)
                EXPECT_EQ(shown.right - shown.left, glowWidth);
            else
                EXPECT_EQ(shown.right - shown.left, button.Rect.right - button.Rect.left);
            // Away from the button: the animation notices, the button turns normal and fades out.
            SetCursorPos(centre.x, centre.y + 200);
            // Four ticks beyond the hover steps, enough for the animation to notice the cursor has
            // left and to fade out.
            tick(TacSBAnimation::kHoverSteps + 4);
            EXPECT_EQ(button.State, 0);
            ASSERT_NE(button.Animation, nullptr);
            // State -1 and no glow window mean the fade-out has finished and the glow window is
            // gone.
            EXPECT_EQ(button.Animation->State, -1);
            EXPECT_EQ(button.Animation->GlowForm(), nullptr);
        }
        DestroyWindow(dialog);
        display.PumpMessages();
    }
}

TEST_F(DialogFrameTest, TheCloseButtonClosesOnlyWhenReleasedOverIt) {
    HWND dialog = MakeDialog(kMessageBoxStyle);
    TacDialogWnd* adapter = DialogAdapterOf(dialog);
    ASSERT_NE(adapter, nullptr);
    const POINT close = ButtonCentre(dialog, *adapter->Button(HTCLOSE));
    const RECT w = WindowRect(dialog);

    // Pressed, then moved off into the client area and released: cancelled.
    display.MoveMouse(close.x, close.y);
    display.MouseDown();
    display.PumpMessages();
    // State 2 is pressed. The dialog holds the capture, so it still gets the mouse once the mouse
    // leaves the caption.
    EXPECT_EQ(adapter->Button(HTCLOSE)->State, 2);
    EXPECT_EQ(GetCapture(), dialog);
    display.MoveMouse((w.left + w.right) / 2, (w.top + w.bottom) / 2);
    display.PumpMessages();
    // Moving off the button while still captured turns it back to normal before the release.
    EXPECT_EQ(adapter->Button(HTCLOSE)->State, 0);
    display.MouseUp();
    display.PumpMessages();
    // A release away from the button sends no system command and gives up the capture.
    EXPECT_TRUE(DialogLogs()[dialog].sysCommands.empty());
    EXPECT_EQ(GetCapture(), nullptr);

    // Pressed and released over it: the dialog is asked to close.
    display.Click(close.x, close.y);
    display.PumpMessages();
    // Exactly one SC_CLOSE. RecordingDialogProc answers it with 1, so the dialog is not destroyed.
    EXPECT_EQ(DialogLogs()[dialog].sysCommands, (std::vector<WPARAM>{SC_CLOSE}));
    EXPECT_EQ(GetCapture(), nullptr);
}

// The second of two quick clicks on a title button reaches it as a double click: it is a click
// too, as on a form's title buttons. (This dialog declines to close, so it stays for both.)
TEST_F(DialogFrameTest, EachOfTwoQuickClicksOnATitleButtonActs) {
    HWND dialog = MakeDialog(kMessageBoxStyle);
    TacDialogWnd* adapter = DialogAdapterOf(dialog);
    ASSERT_NE(adapter, nullptr);
    const POINT close = ButtonCentre(dialog, *adapter->Button(HTCLOSE));
    // The second press arrives as a double click and must still count as a click on the button.
    display.DoubleClick(close.x, close.y);
    display.PumpMessages();
    // Two SC_CLOSE commands. The dialog survives the first because its procedure declines to
    // close.
    EXPECT_EQ(DialogLogs()[dialog].sysCommands, (std::vector<WPARAM>{SC_CLOSE, SC_CLOSE}));
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(DialogFrameTest, LosingTheMouseCancelsAPressedButton) {
    HWND dialog = MakeDialog(kSizeableDialogStyle);
    TacDialogWnd* adapter = DialogAdapterOf(dialog);
    ASSERT_NE(adapter, nullptr);
    const POINT max = ButtonCentre(dialog, *adapter->Button(HTMAXBUTTON));
    display.MoveMouse(max.x, max.y);
    display.MouseDown();
    display.PumpMessages();
    ASSERT_TRUE(adapter->Pressed());
    HWND other = rec.Create("other", WS_POPUP | WS_VISIBLE);
    // SetCapture sends WM_CAPTURECHANGED to the old capture window at once, so the adapter has
    // dropped its press before the checks below, with no pumping.
    SetCapture(other);
    EXPECT_FALSE(adapter->Pressed());
    EXPECT_EQ(adapter->Button(HTMAXBUTTON)->State, 0);
    ReleaseCapture();
    display.MouseUp();
    display.PumpMessages();
    // Releasing after losing the capture sends no command, and the dialog is not maximized.
    EXPECT_TRUE(DialogLogs()[dialog].sysCommands.empty());
    EXPECT_FALSE(IsZoomed(dialog));
}

TEST_F(DialogFrameTest, TheHelpButtonBesideMinimizeAsksForHelp) {
    HWND dialog = MakeDialog(kHelpBesideMinimizeStyle, WS_EX_CONTEXTHELP);
    TacDialogWnd* adapter = DialogAdapterOf(dialog);
    ASSERT_NE(adapter, nullptr);
    const POINT help = ButtonCentre(dialog, *adapter->Button(HTHELP));
    display.Click(help.x, help.y);
    display.PumpMessages();
    EXPECT_EQ(DialogLogs()[dialog].sysCommands, (std::vector<WPARAM>{SC_CONTEXTHELP}));
    // Not minimized: the click hit the help button, not the minimize button beside it.
    EXPECT_FALSE(IsIconic(dialog));
}

TEST_F(DialogFrameTest, MaximizeAndMinimizeButtonsSendTheirCommands) {
    HWND dialog = MakeDialog(kSizeableDialogStyle);
    TacDialogWnd* adapter = DialogAdapterOf(dialog);
    ASSERT_NE(adapter, nullptr);
    POINT max = ButtonCentre(dialog, *adapter->Button(HTMAXBUTTON));
    display.Click(max.x, max.y);
    display.PumpMessages();
    EXPECT_TRUE(IsZoomed(dialog));
    // The system menu follows the zoom: maximize is disabled and restore is enabled.
    EXPECT_FALSE(adapter->SystemMenu().ItemMaximize->Enabled());
    EXPECT_TRUE(adapter->SystemMenu().ItemRestore->Enabled());
    // The same button restores now.
    adapter->PaintAll();
    max = ButtonCentre(dialog, *adapter->Button(HTMAXBUTTON));
    display.Click(max.x, max.y);
    display.PumpMessages();
    EXPECT_FALSE(IsZoomed(dialog));
    const POINT min = ButtonCentre(dialog, *adapter->Button(HTMINBUTTON));
    display.Click(min.x, min.y);
    display.PumpMessages();
    EXPECT_TRUE(IsIconic(dialog));
    // The three clicks reach the dialog's procedure as three system commands, in click order.
    EXPECT_EQ(DialogLogs()[dialog].sysCommands, (std::vector<WPARAM>{SC_MAXIMIZE, SC_RESTORE, SC_MINIMIZE}));
}

// A maximized dialog's maximize button shows the restore picture: the global section's, or,
// in a skin whose global section has none, the dialog's own section's.
TEST_F(DialogFrameTest, AMaximizedDialogShowsTheRestorePictureOfEitherSection) {
    // The restore picture as the global section holds it.
    const int restore = manager.FindOwnMaskIndex("GLOBALINFO", "BICONNORM");
    ASSERT_GE(restore, 0);
    TsMaskData& restoreMask = manager.Tables().Masks[static_cast<size_t>(restore)];
    // Index 0 holds the pixels with the picture in the global section, index 1 with the picture
    // moved to the dialog's own section.
    std::vector<std::uint32_t> shown[2];
    for (int own = 0; own < 2; ++own) {
        HWND dialog = MakeDialog(kSizeableDialogStyle);
        TacDialogWnd* adapter = DialogAdapterOf(dialog);
        ASSERT_NE(adapter, nullptr);
        // Renaming the mask's section moves the picture from the global section to the dialog's
        // section.
        if (own) restoreMask.SectionName = adapter->SkinData().SkinSection();
        SendMessage(dialog, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        display.PumpMessages();
        ASSERT_TRUE(IsZoomed(dialog));
        adapter->PaintAll();
        // The pixels are read from the adapter's cached frame image over the maximize button's
        // rectangle.
        TBitmap& image = *adapter->SkinData().CacheBitmap;
        const RECT r = adapter->Button(HTMAXBUTTON)->Rect;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) shown[own].push_back(PixelAt(image, x, y));
        DestroyWindow(dialog);
        display.PumpMessages();
    }
    // Puts the mask back in the global section once both runs are done.
    restoreMask.SectionName = "GLOBALINFO";
    ASSERT_FALSE(shown[0].empty());
    // The same pixels in both runs show that the same restore picture was found either way.
    EXPECT_EQ(shown[0], shown[1]);
}

// ---- The system menu

TEST_F(DialogFrameTest, SystemMenuItemsFollowTheDialog) {
    struct Case {
        DWORD style;
        bool restoreVisible, sizeVisible, sizeEnabled, minVisible, maxVisible, closeVisible;
    };
    // Three styles: message box, sizeable, and sizeable-less with only a minimize box.
    const Case cases[] = {
        {kMessageBoxStyle, false, false, false, false, false, true},
        {kSizeableDialogStyle, true, true, true, true, true, true},
        {WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | WS_MINIMIZEBOX, true, true, true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("style " + std::to_string(c.style));
        HWND dialog = MakeDialog(c.style);
        TacDialogWnd* adapter = DialogAdapterOf(dialog);
        ASSERT_NE(adapter, nullptr);
        TacSystemMenu& menu = adapter->SystemMenu();
        // The items are brought up to date with the dialog before their visibility is read.
        menu.UpdateItems();
        EXPECT_EQ(menu.ItemRestore->Visible(), c.restoreVisible);
        // Restore is disabled in every case, since no dialog here is maximized.
        EXPECT_FALSE(menu.ItemRestore->Enabled());
        EXPECT_TRUE(menu.ItemMove->Visible());
        EXPECT_EQ(menu.ItemSize->Visible(), c.sizeVisible);
        EXPECT_EQ(menu.ItemMinimize->Visible(), c.minVisible);
        EXPECT_EQ(menu.ItemMaximize->Visible(), c.maxVisible);
        EXPECT_EQ(menu.ItemClose->Visible(), c.closeVisible);
        EXPECT_EQ(menu.ItemClose->ShortCut(), TextToShortCut("Alt+F4"));
        // Items are in the order of the system's menu, a separator before close.
        ASSERT_EQ(menu.Items()->Count(), 7);
        EXPECT_EQ(menu.Items()->Items(5)->Caption(), "-");
        EXPECT_EQ(menu.Items()->Items(6), menu.ItemClose);
        // An item sends its command to the dialog.
        menu.ItemClose->Click();
        EXPECT_EQ(DialogLogs()[dialog].sysCommands, (std::vector<WPARAM>{SC_CLOSE}));
        DestroyWindow(dialog);
    }
}

// With skinned popups a dialog's system menu is drawn by the skinned menus; without them it
// is left to the menu's own drawing.
TEST_F(DialogFrameTest, SystemMenuIsSkinnedWithSkinnedPopups) {
    for (bool popups : {true, false}) {
        SCOPED_TRACE(popups ? "skinned popups" : "plain popups");
        manager.SetSkinnedPopups(popups);
        HWND dialog = MakeDialog(kSizeableDialogStyle);
        TacDialogWnd* adapter = DialogAdapterOf(dialog);
        ASSERT_NE(adapter, nullptr);
        TacSystemMenu& menu = adapter->SystemMenu();
        // With skinned popups: owner-drawn, popup handlers installed on the items, and the
        // animation flag set. Without them, none of the three.
        EXPECT_EQ(menu.OwnerDraw(), popups);
        EXPECT_EQ(SkinableMenusOf(manager).HasPopupHandlers(*menu.ItemClose), popups);
        EXPECT_EQ((menu.MenuAnimation() & maNone) != 0, popups);
        DestroyWindow(dialog);
    }
}

// A global counter, because a hook procedure gets no context pointer.
int gDialogMenusOpened = 0;
// A CBT hook that counts popup menu windows (class "#32768") as they are created.
LRESULT MenuOpenedHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND) {
        const char* cls = reinterpret_cast<CBT_CREATEWND*>(lParam)->lpcs->lpszClass;
        // lpszClass may be an atom below 0x10000 instead of a string pointer. It is compared as
        // text only above that value.
        if (reinterpret_cast<std::uintptr_t>(cls) >= 0x10000 && std::string(cls) == "#32768") {
            ++gDialogMenusOpened;
            // Closes the menu again from inside its loop.
            PostMessage(reinterpret_cast<HWND>(wParam), WM_KEYDOWN, VK_ESCAPE, 0);
        }
    }
    // Passes every hook event on unchanged.
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(DialogFrameTest, RightClickOnTheCaptionOpensTheSkinnedSystemMenu) {
    HWND dialog = MakeDialog(kSizeableDialogStyle);
    TacDialogWnd* adapter = DialogAdapterOf(dialog);
    ASSERT_NE(adapter, nullptr);
    const RECT w = WindowRect(dialog);
    // A point on the title band's middle row, 30 pixels left of the window's centre.
    const POINT caption{(w.left + w.right) / 2 - 30, w.top + adapter->TitleHeight() / 2};
    gDialogMenusOpened = 0;
    // A thread hook, installed only around the two sends below.
    HHOOK hook = SetWindowsHookEx(WH_CBT, &MenuOpenedHook, nullptr, GetCurrentThreadId());
    // The release on the caption opens the menu. The hook counts it and posts Escape, so the menu
    // loop ends and SendMessage returns.
    SendMessage(dialog, WM_NCRBUTTONUP, HTCAPTION, ScreenPoint(caption));
    // Elsewhere than the caption nothing opens, and the dialog does not see the press twice.
    SendMessage(dialog, WM_NCRBUTTONDOWN, HTBOTTOM, ScreenPoint(POINT{caption.x, w.bottom - 1}));
    UnhookWindowsHookEx(hook);
    // One menu opened, from the caption click only.
    EXPECT_EQ(gDialogMenusOpened, 1);
    // The dialog's procedure sees the press on the bottom border exactly once.
    EXPECT_EQ(DialogLogs()[dialog].Count(WM_NCRBUTTONDOWN), 1);
}

// ---- Taking the skin off

TEST_F(DialogFrameTest, RemovingTheHookGivesTheDialogItsOwnLookBack) {
    HWND dialog = MakeDialog(kMessageBoxStyle, 0, "Parchwise", [](DialogTemplateBuilder& b) {
        b.AddItem("Button", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, RECT{10, 60, 60, 74}, IDOK, "OK");
    });
    HWND ok = GetDlgItem(dialog, IDOK);
    ASSERT_NE(DialogAdapterOf(dialog), nullptr);
    ASSERT_NE(GetAdapterOfWnd(ok), nullptr);
    // Taking the hook away must free both adapters at once, without destroying the dialog.
    RemoveSkinHook();
    EXPECT_EQ(GetAdapterOfWnd(dialog), nullptr);
    EXPECT_EQ(GetAdapterOfWnd(ok), nullptr);
    // WS_SYSMENU is back, so the system draws its own caption buttons again.
    EXPECT_TRUE(GetWindowLongPtr(dialog, GWL_STYLE) & WS_SYSMENU);
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    // ERROR means the dialog has no window region left.
    EXPECT_EQ(GetWindowRgn(dialog, region), ERROR);
    DeleteObject(region);
    // The dialog's own procedure keeps answering, once per message.
    const int before = DialogLogs()[dialog].Count(WM_SETTEXT);
    SetWindowText(dialog, "Again");
    // A single SetWindowText reaches the dialog's procedure once. A duplicate message would make
    // the count go up by two.
    EXPECT_EQ(DialogLogs()[dialog].Count(WM_SETTEXT), before + 1);
}

TEST_F(DialogFrameTest, ASkinnedDialogSeesItsDestructionOnceAndLeavesNoAdapterBehind) {
    HWND dialog = MakeDialog(kMessageBoxStyle, 0, "Parchwise", [](DialogTemplateBuilder& b) {
        b.AddItem("Button", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, RECT{10, 60, 60, 74}, IDOK, "OK");
        b.AddItem("Edit", WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{10, 10, 150, 24}, 100, "");
    });
    ASSERT_NE(DialogAdapterOf(dialog), nullptr);
    DestroyWindow(dialog);
    // DialogLogs keeps the entry under the destroyed handle's value, so the counts can still be
    // read after destruction.
    EXPECT_EQ(DialogLogs()[dialog].Count(WM_DESTROY), 1);
    EXPECT_EQ(DialogLogs()[dialog].Count(WM_NCDESTROY), 1);
    // As in the message box tests, destroying another window frees the providers of windows
    // already gone.
    HWND other = rec.Create("other", WS_POPUP);
    DestroyWindow(other);
    EXPECT_TRUE(SkinHookProviders().empty());
    EXPECT_TRUE(SkinHookAdapterWindows().empty());
}

// ---- Resources and the region

TEST_F(DialogFrameTest, TheDialogBrushIsMadeOnceAndNothingOutlivesTheDialog) {
    // GDI object counts taken before the dialog exists, compared after it and its provider are
    // gone.
    const GdiObjectCounts before = LiveGdiObjectCounts();
    HWND dialog = MakeDialog(kMessageBoxStyle, 0, "Parchwise", [](DialogTemplateBuilder& b) {
        b.AddItem("Static", WS_CHILD | WS_VISIBLE | SS_LEFT, RECT{10, 10, 190, 24}, 101, "Pages: 12");
        b.AddItem("Button", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, RECT{10, 60, 60, 74}, IDOK, "OK");
    });
    ASSERT_NE(DialogAdapterOf(dialog), nullptr);
    // The brush handed back for the dialog's face. Fifty more requests must return the same
    // handle, not a new brush each time.
    const LRESULT first = SendMessage(dialog, WM_CTLCOLORDLG, 0, reinterpret_cast<LPARAM>(dialog));
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(SendMessage(dialog, WM_CTLCOLORDLG, 0, reinterpret_cast<LPARAM>(dialog)), first);
    EXPECT_NE(first, 0);
    for (int i = 0; i < 20; ++i) {
        // Twenty activation changes, each followed by a full redraw, so that painting in both
        // looks runs repeatedly before the counts are checked.
        SendMessage(dialog, WM_NCACTIVATE, i % 2, 0);
        RedrawWindow(dialog, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    }
    DestroyWindow(dialog);
    // Destroying another window lets the hook free the destroyed dialog's provider before the
    // counts are compared.
    HWND other = rec.Create("other", WS_POPUP);
    DestroyWindow(other);
    ASSERT_TRUE(SkinHookProviders().empty());
    EXPECT_EQ(LiveGdiObjectCounts(), before);
}

LRESULT KeepsOwnRegion(HWND h, UINT m, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
    // Answers the own-region query with its answer value only when it is asked with that value.
    // Every other message goes to the next subclass procedure.
    if (m == kOwnRegionQuery && wp == kOwnRegionAnswer) return static_cast<LRESULT>(kOwnRegionAnswer);
    return DefSubclassProc(h, m, wp, lp);
}

// Cuts a three-pixel staircase of key colour into every corner of the dialog's borders mask.
void CutDialogMaskCorners(TsSkinManager& manager) {
    // The borders mask of the DIALOG section. Its corner pixels are changed in place, for every
    // dialog made afterwards.
    const int maskIndex = manager.GetMaskIndex(GetSectionIndex(&manager, "DIALOG"), "DIALOG", "BORDERSMASK");
    ASSERT_GE(maskIndex, 0);
    const TsMaskData& mask = manager.Tables().Masks[static_cast<size_t>(maskIndex)];
    // The mask's own picture if it has one, otherwise the shared master bitmap.
    TBitmap& source = mask.Picture ? *mask.Picture : *manager.Tables().MasterBitmap;
    const int left = mask.SourceRect.left, top = mask.SourceRect.top;
    // The last column of the first frame and the last row of the first state. For example, if the
    // mask starts at (10, 20) with frame width 30 and state height 40, right is 39 and bottom is
    // 59.
    const int right = left + MaskFrameWidth(mask) - 1, bottom = top + MaskStateHeight(mask) - 1;
    // Three pixels on the first row, two on the second, one on the third: a staircase in the
    // corner.
    const POINT stairs[] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {0, 2}};
    // Each stair point is mirrored into all four corners, so 24 pixels become key colour.
    for (POINT p : stairs)
        for (POINT at : {POINT{left + p.x, top + p.y}, POINT{right - p.x, top + p.y}, POINT{left + p.x, bottom - p.y},
                         POINT{right - p.x, bottom - p.y}})
            PixelAt(source, at.x, at.y) = 0xFFFF00FFu;
}

TEST_F(DialogFrameTest, TheSkinCutsTheRegionUnlessTheDialogKeepsItsOwn) {
    CutDialogMaskCorners(manager);
    for (bool keepsOwn : {false, true}) {
        SCOPED_TRACE(keepsOwn ? "keeps its own" : "skinned region");
        // Created hidden, so the subclass is in place before the dialog is first shown and gets
        // its region.
        HWND dialog = MakeDialog(kSizeableDialogStyle & ~static_cast<DWORD>(WS_VISIBLE));
        ASSERT_NE(DialogAdapterOf(dialog), nullptr);
        if (keepsOwn) SetWindowSubclass(dialog, &KeepsOwnRegion, 1, 0);
        ShowWindow(dialog, SW_SHOW);
        RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
        display.PumpMessages();
        HRGN region = CreateRectRgn(0, 0, 0, 0);
        const bool hasRegion = GetWindowRgn(dialog, region) != ERROR;
        // The skin sets a region only when the dialog does not keep its own.
        EXPECT_EQ(hasRegion, !keepsOwn);
        if (hasRegion) {
            // The skin's key-coloured corner pixels are cut out; the middle stays.
            const RECT w = WindowRect(dialog);
            EXPECT_TRUE(PtInRegion(region, (w.right - w.left) / 2, (w.bottom - w.top) / 2));
            EXPECT_FALSE(DialogAdapterOf(dialog)->CornerRects().empty());
            // The top-left pixel of each corner rectangle the adapter reports must be outside the
            // region.
            for (const RECT& hole : DialogAdapterOf(dialog)->CornerRects())
                EXPECT_FALSE(PtInRegion(region, hole.left, hole.top));
        }
        DeleteObject(region);
        if (keepsOwn) RemoveWindowSubclass(dialog, &KeepsOwnRegion, 1);
        DestroyWindow(dialog);
    }
}

TEST_F(DialogFrameTest, ChildrenAreToldTheFaceTheyStandOn) {
    HWND dialog = MakeDialog(kMessageBoxStyle);
    ASSERT_NE(DialogAdapterOf(dialog), nullptr);
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
    display.PumpMessages();
    // Active and inactive: what a child is told lies behind it is what the screen shows there.
    for (WPARAM active : {WPARAM{1}, WPARAM{0}}) {
        SCOPED_TRACE(active ? "active" : "inactive");
        // Toggles the frame between its active and inactive look without moving the activation.
        SendMessage(dialog, WM_NCACTIVATE, active, 0);
        RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
        display.PumpMessages();
        TsBackgroundRequest request;
        // Without PaintIt the dialog hands back a bitmap and the asker's offset into it, instead
        // of painting into a DC.
        SendMessage(dialog, SkinCommandMessage, MAKEWPARAM(0, scGetBackground), reinterpret_cast<LPARAM>(&request));
        // The answer must be of kind 2 with a bitmap, the form the pixel checks below read.
        ASSERT_EQ(request.Kind, 2);
        ASSERT_NE(request.Bmp, nullptr);
        ScreenShot shot;
        // Each sample point, offset by the answer's X and Y, must match the dialog's client pixel
        // on screen.
        for (POINT p : {POINT{5, 5}, POINT{40, 30}, POINT{120, 60}})
            EXPECT_EQ(GetPixel(request.Bmp->Canvas().Handle(), request.X + p.x, request.Y + p.y),
                      shot.ClientPixel(dialog, p.x, p.y));
    }
}

// ---- What it looks like

// A tree view in a skinned dialog has the dialog's window colour from the start, as it has after
// any later refresh.
TEST_F(DialogFrameTest, ATreeViewInADialogStartsInTheWindowColour) {
    HWND dialog = MakeDialog(kMessageBoxStyle, 0, "Folders", [](DialogTemplateBuilder& b) {
        b.AddItem("SysTreeView32", WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{10, 10, 150, 60}, 101, "");
    });
    ASSERT_NE(DialogAdapterOf(dialog), nullptr);
    HWND tree = GetDlgItem(dialog, 101);
    ASSERT_NE(dynamic_cast<TacTreeViewWnd*>(GetAdapterOfWnd(tree)), nullptr);
    // The system window colour as RGB, the colour the tree view must report.
    const auto windowColour = static_cast<LRESULT>(ColorToRGB(clWindow));
    EXPECT_EQ(SendMessage(tree, TVM_GETBKCOLOR, 0, 0), windowColour);
    SendMessage(tree, SkinCommandMessage, MAKEWPARAM(0, 3), 0);  // refresh
    // The same colour after the refresh as right after creation.
    EXPECT_EQ(SendMessage(tree, TVM_GETBKCOLOR, 0, 0), windowColour);
}

// A title changed while the dialog is hidden shows when the dialog shows again, also when it is
// shown without being activated.
TEST_F(DialogFrameTest, ATitleChangedWhileHiddenShowsWithTheDialog) {
    HWND dialog = MakeDialog(kMessageBoxStyle, 0, "Old title", [](DialogTemplateBuilder& b) {
        b.AddItem("Button", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, RECT{10, 60, 60, 74}, IDOK, "OK");
    });
    TacDialogWnd* adapter = DialogAdapterOf(dialog);
    ASSERT_NE(adapter, nullptr);
    display.PumpMessages();
    ShowWindow(dialog, SW_HIDE);
    SetWindowText(dialog, "A much longer new title");
    // Shown without activation, a case where the frame is not repainted by activation.
    ShowWindow(dialog, SW_SHOWNA);
    display.PumpMessages();
    const RECT w = WindowRect(dialog);
    auto titleBand = [&] {
        ScreenShot shot;
        std::vector<COLORREF> pixels;
        for (int y = 0; y < adapter->TitleHeight(); ++y)
            for (int x = 0; x < w.right - w.left; ++x) pixels.push_back(shot.Pixel(w.left + x, w.top + y));
        return pixels;
    };
    // The title band as first shown. Marking the background dirty and redrawing fully then gives
    // the freshly painted band to compare with.
    const std::vector<COLORREF> shown = titleBand();
    adapter->SkinData().BackgroundDirty = true;
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    display.PumpMessages();
    // Equal bands mean the first show already had the new title.
    EXPECT_TRUE(shown == titleBand()) << "the title band shows the old title";
}

TEST_F(DialogFrameTest, TheFrameOnScreenIsTheSkinnedImage) {
    HWND dialog = MakeDialog(kMessageBoxStyle, 0, "Document properties", [](DialogTemplateBuilder& b) {
        b.AddItem("Static", WS_CHILD | WS_VISIBLE | SS_LEFT, RECT{10, 10, 190, 24}, 101, "Pages: 12");
        b.AddItem("Button", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, RECT{10, 30, 150, 42}, 102, "Keep images");
        b.AddItem("Button", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, RECT{80, 76, 130, 92}, IDOK, "OK");
        b.AddItem("Button", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, RECT{140, 76, 190, 92}, IDCANCEL, "Cancel");
    });
    TacDialogWnd* adapter = DialogAdapterOf(dialog);
    ASSERT_NE(adapter, nullptr);
    // Paints everything, frame and children, so the cached image and the screen are up to date.
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    display.PumpMessages();
    TBitmap* image = adapter->SkinData().CacheBitmap.get();
    ASSERT_NE(image, nullptr);
    const RECT w = WindowRect(dialog);
    ScreenShot shot;
    // The title band and the frame on screen are the painted image, wherever the region shows it.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    const bool hasRegion = GetWindowRgn(dialog, region) != ERROR;
    int compared = 0, differing = 0;
    // Compares each title-band pixel of the cached image with the screen, skipping pixels the
    // window region cuts away.
    for (int y = 0; y < adapter->TitleHeight(); ++y)
        for (int x = 0; x < w.right - w.left; ++x) {
            if (hasRegion && !PtInRegion(region, x, y)) continue;
            const COLORREF expected = GetPixel(image->Canvas().Handle(), x, y);
            ++compared;
            if (shot.Pixel(w.left + x, w.top + y) != expected) ++differing;
        }
    DeleteObject(region);
    EXPECT_GT(compared, 0);
    // Every compared pixel must match. Comparing none would fail the check above it.
    EXPECT_EQ(differing, 0);

    // Saves the whole window as a PNG picture.
    HBITMAP picture = CaptureWindow(dialog);
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(SavePng(picture, PicturePath("skinned_dialog-headless.png")));
    DeleteObject(picture);
}

}  // namespace
}  // namespace parch::test
