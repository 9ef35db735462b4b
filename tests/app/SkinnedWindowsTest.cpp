// Parchdesk in the internal skin: every window the program shows is drawn by the skin (it
// answers "skinned?" itself) or carries the adapter that draws it; the skin components of the
// main window and its built-in pictures; the option defaults and the size filter's rules on the
// skinned controls.

#include <array>
#include <cstdint>
#include <memory>

#include "app/UnitAboutDialog.h"
#include "bitmap32/PropertyTable.h"
#include "framework/Screen.h"
#include "platform/win/WindowClasses.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowTree.h"
#include "skin/engine/acAlphaImageList.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sConst.h"
#include "skin/engine/sSkinManager.h"
#include "skin/frames/acSBUtils.h"
#include "skin/frames/sSkinProvider.h"
#include "tests/app/DesktopFixture.h"

namespace parch {
namespace {

using test::DesktopFixture;

std::string WindowName(HWND window) {
    char className[128] = {};
    GetClassName(window, className, sizeof className);
    char text[128] = {};
    GetWindowText(window, text, sizeof text);
    return std::string(className) + " \"" + text + "\"";
}

// The visible windows, top-level ones with all their visible descendants.
std::vector<HWND> VisibleWindows() {
    std::vector<HWND> windows;
    EnumWindows(
        [](HWND top, LPARAM list) -> BOOL {
            if (!IsWindowVisible(top)) return 1;
            auto& found = *reinterpret_cast<std::vector<HWND>*>(list);
            found.push_back(top);
            EnumChildWindows(
                top,
                [](HWND child, LPARAM inner) -> BOOL {
                    if (IsWindowVisible(child)) reinterpret_cast<std::vector<HWND>*>(inner)->push_back(child);
                    return 1;
                },
                list);
            return 1;
        },
        reinterpret_cast<LPARAM>(&windows));
    return windows;
}

bool AnswersSkinned(HWND window) {
    return SendMessage(window, SkinCommandMessage, SkinCommandWParam(scIsSkinned), 0) == 1;
}

// A window that a skinned control made for itself and draws as part of it: the edit inside a
// combo box, the header of a list view (no control of their own) and the arrows of a spin edit
// (a control owned by the edit, not by a form).
bool IsPartOfSkinnedParent(HWND window) {
    HWND parent = GetParent(window);
    if (!parent || !AnswersSkinned(parent)) return false;
    TWinControl* control = TWinControl::FindControl(window);
    return !control ||
           (control->Owner() == TWinControl::FindControl(parent) && !dynamic_cast<TCustomForm*>(control->Owner()));
}

// A window the skin makes for a form's extended borders and shadow beside the form, which also
// fades the form's picture out when it closes.
bool IsBorderWindowOfTheSkin(HWND window) {
    char className[64] = {};
    GetClassName(window, className, sizeof className);
    return std::string(className) == "TacBorderLayerForm";
}

// The windows that neither answer the skin's "skinned?" with 1, nor carry an adapter, nor are
// a part of a skinned control or form.
std::vector<std::string> UnskinnedWindows() {
    std::vector<std::string> unskinned;
    for (HWND window : VisibleWindows())
        if (!AnswersSkinned(window) && GetProp(window, kAdapterProperty) == nullptr && !IsPartOfSkinnedParent(window) &&
            !IsBorderWindowOfTheSkin(window))
            unskinned.push_back(WindowName(window));
    return unskinned;
}

class SkinnedWindowsTest : public DesktopFixture {};

TEST_F(SkinnedWindowsTest, MainWindowAboutBoxFolderDialogAndPromptAreAllSkinned) {
    RunDesktop([&](TMainForm& form) {
        ASSERT_NE(form.sSkinManager1, nullptr);
        EXPECT_TRUE(form.sSkinManager1->Active());
        EXPECT_EQ(form.sSkinManager1->SkinName(), kInternalSkinName);
        EXPECT_EQ(form.sSkinManager1->SkinDirectory(), program.Path());
        EXPECT_GT(VisibleWindows().size(), 20u) << "the main window's controls are windows of their own";
        // Every control with skin data of its own is drawn from a section of the active skin.
        std::vector<std::string> notSkinned;
        int withSkinData = 0;
        for (int i = 0; i < form.ComponentCount(); ++i) {
            TComponent* component = form.Components(i);
            const TPropertyInfo* property = FindPublishedProperty(*component, "SkinData");
            auto* data = property && property->GetObject ? dynamic_cast<TsCommonData*>(property->GetObject(*component))
                                                         : nullptr;
            if (!data) continue;
            ++withSkinData;
            if (!data->IsSkinned()) notSkinned.push_back(component->Name());
        }
        EXPECT_GT(withSkinData, 40);
        EXPECT_EQ(notSkinned, std::vector<std::string>{});
        EXPECT_EQ(UnskinnedWindows(), std::vector<std::string>{}) << "main window";

        std::vector<std::string> inAbout{"not shown"};
        auto* aboutTimer = new TTimer(&form);
        aboutTimer->SetInterval(20);
        aboutTimer->SetOnTimer([&](TObject*) {
            if (!form.AboutBox || !form.AboutBox->Visible()) return;
            aboutTimer->SetEnabled(false);
            Pump();
            inAbout = UnskinnedWindows();
            for (const char* bar : {"sPanel1", "sPanelButtons"}) {
                auto* panel = dynamic_cast<TsPanel*>(form.AboutBox->FindComponent(bar));
                ASSERT_NE(panel, nullptr) << bar;
                EXPECT_EQ(panel->SkinData().SkinSection(), "BAR") << bar;
            }
            form.AboutBox->Close();
        });
        form.sBitBtnAboutClick(&form);
        EXPECT_EQ(inAbout, std::vector<std::string>{}) << "About box";

        // The folder dialog of the output folder, and the framework's input query.
        std::vector<std::string> inFolderDialog{"not shown"};
        auto* folderTimer = new TTimer(&form);
        folderTimer->SetInterval(20);
        folderTimer->SetOnTimer([&](TObject*) {
            TPathDialogForm* dialog = PathDialogForm();
            if (!dialog || !dialog->Visible()) return;
            folderTimer->SetEnabled(false);
            Pump();
            inFolderDialog = UnskinnedWindows();
            dialog->SetModalResult(mrCancel);
        });
        form.sFilenameEditOutputClick(&form);
        EXPECT_EQ(inFolderDialog, std::vector<std::string>{}) << "folder dialog";

        std::vector<std::string> inPrompt{"not shown"};
        auto* promptTimer = new TTimer(&form);
        promptTimer->SetInterval(20);
        promptTimer->SetOnTimer([&](TObject*) {
            TCustomForm* prompt = Screen->ActiveForm();
            if (!prompt || prompt == &form) return;
            promptTimer->SetEnabled(false);
            Pump();
            inPrompt = UnskinnedWindows();
            display.PressKey(VK_ESCAPE);
        });
        std::string password;
        form.Prompts().DesktopPrompts::AskPassword("Password", "Password:", password);
        EXPECT_EQ(inPrompt, std::vector<std::string>{}) << "password prompt";
    });
}

// Skin command 3 (the manager's refresh of every form) rebuilds every control's picture
// without an error: the status bar has no device context to set up outside its painting.
TEST_F(SkinnedWindowsTest, RefreshingTheSkinRaisesNoError) {
    RunDesktop([&](TMainForm& form) {
        std::vector<std::string> errors;
        Application->OnException = [&errors](TObject*, const std::exception& error) { errors.push_back(error.what()); };
        form.sSkinManager1->RepaintForms(false);
        Pump();
        Application->OnException = nullptr;
        EXPECT_EQ(errors, std::vector<std::string>{});
    });
}

// A description names a skinned control's section through its skin data; a name the skin
// data does not have is an error of the description, not a silent no-op.
TEST(SkinDataPropertyTest, DescriptionsReachTheSkinDataByName) {
    TsPanel panel(nullptr);
    panel.SetPropertyText("SkinData.SkinSection", "BAR");
    EXPECT_EQ(panel.SkinData().SkinSection(), "BAR");
    panel.SetPropertyText("skindata.CustomColor", "True");
    EXPECT_TRUE(panel.SkinData().CustomColor());
    for (const char* wrong : {"SkinData.NoSuchSetting", "SkinData.", "SkinData.CustomColor.Deeper"})
        EXPECT_THROW(panel.SetPropertyText(wrong, "1"), EPropertyError) << wrong;
    EXPECT_THROW(panel.SetPropertyText("SkinData.CustomColor", "maybe"), EPropertyError);
}

// The description's values reach the skinned controls as they reached the standard ones.
TEST_F(SkinnedWindowsTest, OptionsStartFromTheirDefaults) {
    RunDesktop([&](TMainForm& form) {
        const std::pair<TsCheckBox*, bool> boxes[] = {{form.sCheckBoxImagesEnabled, true},
                                                      {form.sCheckBoxTextEnabled, true},
                                                      {form.sCheckBoxTextPageBreaks, true},
                                                      {form.sCheckBoxCreateSubfolders, false},
                                                      {form.sCheckBoxSeparatePages, false}};
        for (const auto& [box, ticked] : boxes) EXPECT_EQ(box->Checked(), ticked) << box->Name();
        const std::pair<TsComboBox*, const char*> combos[] = {{form.sComboBoxImageFormat, "Original"},
                                                              {form.sComboBoxTextFormat, "Layout"},
                                                              {form.sComboBoxSizeFilter, "None"},
                                                              {form.sComboBoxDPI, "-"}};
        for (const auto& [combo, text] : combos) EXPECT_EQ(combo->Text(), text) << combo->Name();
        EXPECT_EQ(form.sFilenameEditOutput->Text(), "");
        EXPECT_FALSE(form.sFilenameEditOutput->DirectInput());
        EXPECT_TRUE(form.sSpeedButtonOpenFolder->Down());
        EXPECT_EQ(form.sBitBtnStart->Caption(), "Start");
        EXPECT_EQ(form.sBitBtnStart->ImageIndex(), 0);
        EXPECT_FALSE(form.sGaugeProcess->ShowText());
        EXPECT_EQ(form.sGaugeProcess->Progress(), 0) << "an idle gauge shows no progress";
    });
}

TEST_F(SkinnedWindowsTest, ListStartAndOperationsPicturesAreTheBuiltInPngsWithTheirTransparency) {
    RunDesktop([&](TMainForm& form) {
        auto* status = dynamic_cast<TsAlphaImageList*>(form.sListViewPDF->SmallImages());
        auto* start = dynamic_cast<TsAlphaImageList*>(form.sBitBtnStart->Images());
        auto* ribbon = dynamic_cast<TsAlphaImageList*>(form.sBitBtnAddPDF->Images());
        ASSERT_NE(status, nullptr);
        ASSERT_NE(start, nullptr);
        ASSERT_NE(ribbon, nullptr);
        EXPECT_EQ(status->Name(), "sAlphaImageList3");
        EXPECT_EQ((std::array{status->Count(), status->Width(), status->Height()}), (std::array{8, 22, 12}));
        EXPECT_EQ((std::array{start->Count(), start->Width(), start->Height()}), (std::array{2, 20, 20}));
        EXPECT_EQ((std::array{ribbon->Count(), ribbon->Width(), ribbon->Height()}), (std::array{6, 24, 24}));
        // The Operations tab's buttons each show their own picture of the list, over the caption.
        const std::array<TsBitBtn*, 6> operations{form.sBitBtnAddPDF, form.sBitBtnAddFolder, form.sBitBtnRemove,
                                                  form.sBitBtnClear,  form.sBitBtnHelp,      form.sBitBtnAbout};
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(operations[i]->Images(), ribbon) << operations[i]->Name();
            EXPECT_EQ(operations[i]->ImageIndex(), i) << operations[i]->Name();
            EXPECT_EQ(operations[i]->TBitBtn::Layout(), blGlyphTop) << operations[i]->Name();
        }
        // One telling pixel of each picture (opaque, ARGB), and a corner that lets the row show.
        struct Case {
            TsAlphaImageList* list;
            int index;
            POINT probe;
            std::uint32_t argb;
            const char* what;
        };
        const Case cases[] = {{status, 0, {6, 3}, 0xFFE0A030, "hourglass"},
                              {status, 1, {15, 5}, 0xFFF0C000, "the key beside the hourglass"},
                              {status, 2, {6, 6}, 0xFFFFFFFF, "the gear's hole"},
                              {status, 4, {3, 8}, 0xFF00A000, "green tick"},
                              {status, 6, {6, 6}, 0xFFD00000, "red cross"},
                              {status, 7, {15, 5}, 0xFFF0C000, "the key beside the cross"},
                              {start, 0, {9, 10}, 0xFF30B030, "play"},
                              {start, 1, {10, 10}, 0xFFD02020, "stop"},
                              {ribbon, 0, {14, 16}, 0xFF30B030, "Add PDF's green plus"},
                              {ribbon, 1, {5, 15}, 0xFFF0C050, "Add Folder's folder"},
                              {ribbon, 2, {14, 16}, 0xFFD02020, "Remove's red minus"},
                              {ribbon, 3, {8, 20}, 0xFFFAFAFA, "Clear's page"},
                              {ribbon, 4, {12, 19}, 0xFFFFFFFF, "Help's question mark"},
                              {ribbon, 5, {4, 12}, 0xFF3070C8, "About's blue disc"}};
        for (const Case& c : cases) {
            std::unique_ptr<TBitmap> picture = c.list->CreateBitmap32(c.index, c.list->Width(), c.list->Height());
            ASSERT_NE(picture, nullptr) << c.what;
            const auto pixel = [&](int x, int y) {
                return reinterpret_cast<const std::uint32_t*>(picture->ScanLine(y))[x];
            };
            EXPECT_EQ(pixel(c.probe.x, c.probe.y), c.argb) << c.what;
            EXPECT_EQ(pixel(0, 0) >> 24, 0u) << c.what << ": the corner is transparent";
        }
    });
}

TEST_F(SkinnedWindowsTest, SizeFilterKeepsWholePixelsWithinItsLimits) {
    RunDesktop([&](TMainForm& form) {
        TsDecimalSpinEdit& spin = *form.sDecimalSpinEditSizeFilter;
        EXPECT_EQ(spin.Text(), "16");
        EXPECT_FALSE(spin.Enabled());
        const std::pair<const char*, const char*> typed[] = {{"40", "40"}, {"12x", "16"}, {"", "16"}, {"7.5", "16"}};
        for (const auto& [text, kept] : typed) {
            spin.SetText(text);
            EXPECT_EQ(spin.Text(), kept) << text;
        }
        const std::pair<double, const char*> values[] = {{0, "1"}, {12000, "9999"}, {250, "250"}};
        for (const auto& [value, kept] : values) {
            spin.SetValue(value);
            EXPECT_EQ(spin.Text(), kept) << value;
        }
    });
}

// Typed with the keys: the box keeps what the user types, keystroke by keystroke, and limits
// it only when the focus leaves it.
TEST_F(SkinnedWindowsTest, SizeFilterKeepsWhatIsTypedAndLimitsItOnLeaving) {
    RunDesktop([&](TMainForm& form) {
        TsDecimalSpinEdit& spin = *form.sDecimalSpinEditSizeFilter;
        form.sComboBoxSizeFilter->SetText("Smaller than");
        form.sComboBoxSizeFilterChange(form.sComboBoxSizeFilter);
        ASSERT_TRUE(spin.Enabled());
        const struct {
            const char* Keys;
            std::vector<std::string> WhileTyping;  // after each key
            const char* Left;                      // once the focus has gone
        } kCases[] = {
            {"100", {"1", "10", "100"}, "100"},
            {"12345", {"1", "12", "123", "1234", "12345"}, "9999"},
            {"0", {"0"}, "1"},
            {"", {}, "16"},
            {"-", {"-"}, "16"},
        };
        for (const auto& c : kCases) {
            spin.SetFocus();
            Pump();
            spin.SelectAll();
            display.PressKey(VK_BACK);
            Pump();
            EXPECT_EQ(spin.Text(), "") << c.Keys << ": deleting all leaves the box empty";
            EXPECT_TRUE(spin.Focused());
            for (std::size_t i = 0; i < c.WhileTyping.size(); ++i) {
                display.TypeText(std::string(1, c.Keys[i]));
                Pump();
                EXPECT_EQ(spin.Text(), c.WhileTyping[i]) << c.Keys << " key " << i;
            }
            form.sEditOutputPrefix->SetFocus();
            Pump();
            EXPECT_EQ(spin.Text(), c.Left) << c.Keys;
            EXPECT_EQ(form.ReadOptions().SizeValue, c.Left) << c.Keys;
        }
    });
}

}  // namespace
}  // namespace parch
