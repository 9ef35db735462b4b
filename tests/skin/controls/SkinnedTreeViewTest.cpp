// The skinned tree view: the adapter that skins its window, the section's colours and their
// removal, and the selected node's caption painted with the skin's selection section, compared
// on the contact sheet with the section's face drawn by Pillow.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "framework/StdCtrls.h"
#include "platform/display/PngFile.h"
#include "platform/win/Compositor.h"
#include "skin/controls/sTreeView.h"
#include "skin/frames/acAdapterPaint.h"
#include "tests/platform/win/ControlTestSupport.h"
#include "tests/skin/controls/SkinnedControlFixtures.h"
#include "tests/skin/engine/PaintFixtures.h"
#include "tests/skin/engine/PicturePath.h"

namespace parch {
namespace {

// Tests the skinned tree view: it takes the EDIT section and a scroll adapter, keeps or restores
// its colours as the skin is refreshed or removed, and paints the selected caption in the
// selection colours. Those colours depend on focus, hide selection, the user's draw handlers and
// the enabled state. The SkinnedTree fixture shows a skinned form, and NewTree builds a tree with
// one expanded top node holding three children. CaptionMiddle then reads one screen pixel inside a
// node's caption box. Colours are read only after messages are pumped, so the tree has painted
// before it is sampled.
constexpr COLORREF kSelectionFocused = RGB(70, 130, 180);
constexpr COLORREF kSelectionUnfocused = RGB(214, 228, 240);

class SkinnedTree : public test::SkinnedForm {
protected:
    // 420 by 220 fits two 190-wide trees side by side: one at left 10 ends at 200, one at left 220
    // ends at 410.
    void SetUp() override { ShowSkinnedForm(420, 220); }
    // beforeWindow runs before HandleNeeded, so custom-colour and custom-font flags are already
    // set when the window is created and skinned.
    TsTreeView* NewTree(int left, const std::function<void(TsTreeView*)>& beforeWindow = nullptr) {
        auto* tree = Child<TsTreeView>(form, left, 10, 190, 200);
        if (beforeWindow) beforeWindow(tree);
        TTreeNode* top = tree->Items().AddChild(nullptr, "Documents");
        for (const char* name : {"Letters", "Invoices", "Drafts"}) tree->Items().AddChild(top, name);
        tree->HandleNeeded();
        top->Expand(false);
        // Pumping here lets the new, expanded tree paint before the caller reads its pixels.
        display.PumpMessages();
        return tree;
    }
    // The colour in the middle of the node's caption box, as the screen shows it.
    COLORREF CaptionMiddle(TsTreeView* tree, TTreeNode* node) {
        display.PumpMessages();
        // DisplayRect(true) is the caption's text box only. The sample is its middle column, 2
        // rows below its top: a box from 40 to 90 with top 18 is read at (65, 20), relative to the
        // tree.
        RECT r = node->DisplayRect(true);
        WindowPixels pixels(form);
        return pixels.At(tree, (r.left + r.right) / 2, r.top + 2);
    }
    void Focus(TWinControl* control) {
        control->SetFocus();
        display.PumpMessages();
    }
};

// A colour or font the tree keeps as its own stands through the adapter, refreshes and removal.
TEST_F(SkinnedTree, SkinCommandsAttachTheAdapterAndSetOrRestoreColours) {
    struct Case {
        bool customColor;
        bool customFont;
    };
    // All four combinations of a custom colour and a custom font.
    for (const Case& c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        SCOPED_TRACE(testing::Message() << "custom colour " << c.customColor << ", custom font " << c.customFont);
        // Yellow and red are set before the window exists, so a refresh can show whether the skin
        // overwrote them.
        TsTreeView* tree = NewTree(10, [&](TsTreeView* made) {
            made->SkinData().SetCustomColor(c.customColor);
            made->SkinData().SetCustomFont(c.customFont);
            made->SetColor(clYellow);
            made->Font().SetColor(clRed);
        });
        EXPECT_EQ(tree->SkinData().SkinSection(), "EDIT");
        EXPECT_EQ(tree->SkinData().ControlKind, 96);
        ASSERT_NE(tree->ScrollAdapter(), nullptr);

        // The refresh carries the form's own manager. Only properties not marked custom take the
        // section's colour and font colour.
        tree->Perform(SkinCommandMessage, SkinCommandWParam(scRefreshFromSkin), reinterpret_cast<LPARAM>(&manager));
        EXPECT_EQ(tree->Color(), c.customColor ? clYellow : SectionColor(tree->SkinData(), false));
        EXPECT_EQ(tree->Font().Color(), c.customFont ? clRed : SectionFontColor(tree->SkinData(), false));

        TsSkinManager other;
        // A removal sent by a different manager must leave the adapter attached.
        tree->Perform(SkinCommandMessage, SkinCommandWParam(scSkinRemoved), reinterpret_cast<LPARAM>(&other));
        EXPECT_NE(tree->ScrollAdapter(), nullptr) << "another manager's skin is none of its business";

        // The colours are set again before the real removal, so the restore shows which ones are
        // kept. Non-custom ones fall back to clWindow and clWindowText.
        tree->SetColor(clYellow);
        tree->Font().SetColor(clRed);
        tree->Perform(SkinCommandMessage, SkinCommandWParam(scSkinRemoved), reinterpret_cast<LPARAM>(&manager));
        EXPECT_EQ(tree->ScrollAdapter(), nullptr);
        EXPECT_EQ(tree->Color(), c.customColor ? clYellow : clWindow);
        EXPECT_EQ(tree->Font().Color(), c.customFont ? clRed : clWindowText);
        // Each case starts from a fresh tree at the same place.
        delete tree;
    }
}

TEST_F(SkinnedTree, SelectionIsPaintedWithTheSectionByFocusAndHideSelection) {
    TsTreeView* tree = NewTree(10);
    // A second tree that can take the focus away from the first.
    auto* elsewhere = Child<TsTreeView>(form, 220, 10, 190, 200);
    TTreeNode* letters = tree->Items().GetFirstNode()->GetFirstChild();
    letters->SetSelected(true);

    struct Case {
        bool focused;
        bool hideSelection;
        COLORREF expected;  // 0: no skinned selection, the tree's own background shows
    };
    // Focused with hide selection still shows the focused colour. Unfocused without hide selection
    // shows the unfocused colour. Unfocused with hide selection shows neither.
    for (const Case& c :
         {Case{true, true, kSelectionFocused}, Case{false, false, kSelectionUnfocused}, Case{false, true, 0}}) {
        SCOPED_TRACE(testing::Message() << "focused " << c.focused << ", hide selection " << c.hideSelection);
        tree->SetHideSelection(c.hideSelection);
        // The cast gives both branches of the conditional the same type.
        Focus(c.focused ? static_cast<TWinControl*>(tree) : elsewhere);
        // Changing focus or hide selection need not repaint the caption, so a repaint is forced
        // before sampling.
        tree->Invalidate();
        COLORREF middle = CaptionMiddle(tree, letters);
        if (c.expected != 0) {
            EXPECT_EQ(middle, c.expected);
        } else {
            EXPECT_NE(middle, kSelectionUnfocused);
            EXPECT_NE(middle, kSelectionFocused);
        }
    }
}

TEST_F(SkinnedTree, TheUsersItemHandlerRunsFirstAndMayTakeOverTheDrawing) {
    struct Case {
        bool userDefaultDraw;
        COLORREF expected;
    };
    // When the handler leaves defaultDraw true, the skin still paints the focused selection. When
    // it clears defaultDraw, the skin's selection colour must not appear.
    for (const Case& c : {Case{true, kSelectionFocused}, Case{false, 0}}) {
        SCOPED_TRACE(testing::Message() << "user leaves default drawing " << c.userDefaultDraw);
        TsTreeView* tree = NewTree(10);
        int postPaintCalls = 0;
        tree->OnAdvancedCustomDrawItem = [&](TCustomTreeView*, TTreeNode*, TCustomDrawState, TCustomDrawStage stage,
                                             bool&, bool& defaultDraw) {
            // Counting post-paint calls shows whether the handler is still called at the late
            // stage after the skin's own drawing.
            if (stage == cdPostPaint) ++postPaintCalls;
            defaultDraw = c.userDefaultDraw;
        };
        tree->Loaded();  // as when read from a form description with the handler assigned
        TTreeNode* drafts = tree->Items().GetFirstNode()->GetLastChild();
        drafts->SetSelected(true);
        Focus(tree);
        tree->Invalidate();
        COLORREF middle = CaptionMiddle(tree, drafts);
        if (c.userDefaultDraw) {
            EXPECT_EQ(middle, c.expected);
            EXPECT_GT(postPaintCalls, 0) << "the user's handler saw the late stage too";
        } else {
            EXPECT_NE(middle, kSelectionFocused);
        }
        delete tree;
    }
}

// A tree whose program draws at the control's drawing stages keeps the window's own erase (the
// skin does not fill the background first), and what the handler draws shows; without such a
// handler the skin fills the background.
TEST_F(SkinnedTree, AnAdvancedCustomDrawHandlerKeepsTheWindowsOwnErase) {
    constexpr COLORREF kMarker = RGB(1, 2, 3);
    constexpr COLORREF kBand = RGB(250, 20, 160);
    // The same tree is checked without and with a whole-tree draw handler.
    for (const bool handler : {false, true}) {
        SCOPED_TRACE(handler ? "with a handler" : "without a handler");
        std::vector<TCustomDrawStage> stages;
        TsTreeView* tree = NewTree(10, [&](TsTreeView* made) {
            if (!handler) return;
            // A band along the bottom, drawn over the background before the nodes.
            made->OnAdvancedCustomDraw = [&stages](TCustomTreeView* sender, const RECT& rect, TCustomDrawStage stage,
                                                   bool&) {
                stages.push_back(stage);
                if (stage != cdPrePaint) return;
                sender->Canvas().Brush().SetColor(static_cast<TColor>(kBand));
                sender->Canvas().FillRect(RECT{rect.left, rect.bottom - 30, rect.right, rect.bottom});
            };
        });
        ASSERT_NE(tree->ScrollAdapter(), nullptr);
        // A 60 by 60 picture pre-filled with the marker colour. If the marker survives the erase,
        // nothing was drawn into the given DC.
        test::MemoryPicture erased(60, 60, kMarker);
        // Without a handler, the skin fills the DC with the section colour and answers 0. With a
        // handler, the window's own erase answers 1 and leaves the marker.
        const LRESULT answer = SendMessage(tree->Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(erased.Dc()), 0);
        EXPECT_EQ(erased.Pixel(5, 5), handler ? kMarker : ColorToRGB(SectionColor(tree->SkinData(), false)));
        EXPECT_EQ(answer, handler ? 1 : 0) << "the window's own answer with a handler";

        tree->Invalidate();
        display.PumpMessages();
        const RECT client = tree->ClientRect();
        WindowPixels pixels(form);
        // The sample is taken 10 rows above the bottom, inside the 30-row band. A client 180 high
        // is read at row 170, within band rows 150 to 179.
        EXPECT_EQ(pixels.At(tree, client.right / 2, client.bottom - 10),
                  handler ? kBand : ColorToRGB(SectionColor(tree->SkinData(), false)));
        if (handler) {
            // The handler must have been called at the pre-paint stage, where it draws the band.
            EXPECT_NE(std::find(stages.begin(), stages.end(), cdPrePaint), stages.end());
            SavePng(pixels.Picture(), test::PicturePath("skinned_tree_custom_drawn.png"));
        }
        delete tree;
    }
}

// The tree's label keeps the enabled state the program gave it when the tree is disabled and
// enabled again.
TEST_F(SkinnedTree, TheLabelKeepsItsOwnEnabledState) {
    TsTreeView* tree = NewTree(10);
    tree->BoundLabel().SetCaption("Folders");
    tree->BoundLabel().SetActive(true);
    ASSERT_NE(tree->BoundLabel().Label(), nullptr);
    // Each of true and false is tried: disabling and re-enabling the tree must not overwrite the
    // label's own state.
    for (bool labelEnabled : {true, false}) {
        tree->BoundLabel().Label()->SetEnabled(labelEnabled);
        tree->SetEnabled(false);
        tree->SetEnabled(true);
        EXPECT_EQ(tree->BoundLabel().Label()->Enabled(), labelEnabled);
    }
}

TEST_F(SkinnedTree, ADisabledTreeFadesItsSelectionTowardTheBackground) {
    TsTreeView* tree = NewTree(10);
    TTreeNode* invoices = tree->Items().GetFirstNode()->GetFirstChild()->GetNextSibling();
    invoices->SetSelected(true);
    tree->SetHideSelection(false);
    // Focusing the form leaves the tree unfocused. Hide selection off keeps its selection drawn.
    Focus(form);
    tree->SetEnabled(false);
    tree->Invalidate();
    COLORREF middle = CaptionMiddle(tree, invoices);
    COLORREF background = ColorToRGB(tree->Color());
    // Half-way between the unfocused selection and the background, within rounding.
    EXPECT_NEAR(GetRValue(middle), (GetRValue(kSelectionUnfocused) + GetRValue(background)) / 2, 2);
    EXPECT_NEAR(GetBValue(middle), (GetBValue(kSelectionUnfocused) + GetBValue(background)) / 2, 2);
}

TEST_F(SkinnedTree, ContactSheet) {
    TsTreeView* focused = NewTree(10);
    TsTreeView* unfocused = NewTree(220);
    // The focused tree selects Letters. The unfocused tree keeps its selection visible and selects
    // Drafts.
    focused->Items().GetFirstNode()->GetFirstChild()->SetSelected(true);
    unfocused->SetHideSelection(false);
    unfocused->Items().GetFirstNode()->GetLastChild()->SetSelected(true);
    Focus(focused);
    // The whole form is captured and saved for inspection. The pixel checks below use ScreenImage
    // of each tree.
    HBITMAP picture = CaptureWindow(form->Handle());
    EXPECT_TRUE(SavePng(picture, parch::test::PicturePath("tree_contact_sheet.png")));
    DeleteObject(picture);

    // Each selected caption box against the selection's face drawn by Pillow (see
    // tools/make_skinned_control_refs.py), the columns of the text left out.
    struct Case {
        TsTreeView* tree;
        TTreeNode* node;
        // 1 for the focused look, 0 for the unfocused one. The state becomes part of the reference
        // file name.
        int state;
    };
    const Case cases[] = {{focused, focused->Items().GetFirstNode()->GetFirstChild(), 1},
                          {unfocused, unfocused->Items().GetFirstNode()->GetLastChild(), 0}};
    for (const Case& c : cases) {
        auto shown = test::ScreenImage(*form, *c.tree);
        const RECT box = c.node->DisplayRect(true);
        const int width = box.right - box.left, height = box.bottom - box.top;
        // The reference is chosen by state and box size. For example, state 1 with a 44 by 16 box
        // reads treeselection_1_44x16.png.
        const std::string name = PARCH_SOURCE_DIR "/tests/skin/controls/refs/treeselection_" + std::to_string(c.state) +
                                 "_" + std::to_string(width) + "x" + std::to_string(height) + ".png";
        auto expected = test::ReadPngFile(name);
        ASSERT_TRUE(expected) << name << ": run tools/make_skinned_control_refs.py tests/skin/controls/refs";
        // The caption is written 2 pixels in.
        auto measure = NewPf32Bitmap(1, 1);
        measure->Canvas().Font().Assign(c.tree->Font());
        // The caption's columns, from 2 to 2 plus the text width in the tree's font, are counted
        // apart as ink and not as differences.
        const int textLeft = 2, textRight = textLeft + measure->Canvas().TextExtent(c.node->Text()).cx;
        int differing = 0, ink = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Only the low 24 bits are compared, so the fourth byte of each pixel is ignored.
                const bool same = (test::PixelAt(*shown, box.left + x, box.top + y) & 0xFFFFFF) ==
                                  (test::PixelAt(*expected, x, y) & 0xFFFFFF);
                const bool inText = x >= textLeft && x < textRight;
                if (inText)
                    ink += !same;
                else
                    differing += !same;
            }
        EXPECT_EQ(differing, 0) << name;
        // More than 10 differing pixels among the text columns shows the caption was actually
        // drawn over the face.
        EXPECT_GT(ink, 10) << name << ": the caption";
    }
}

}  // namespace
}  // namespace parch
