/*
 * The tree view drawn in the loaded skin. RefreshTreeScrollWnd attaches a tree-view adapter to the
 * window while the skin is on and frees it otherwise; Loaded, CreateWnd, skin refreshes and
 * showing changes all call it. The constructor and Loaded install a TreeSelectionPainter as the
 * advanced item-drawing handler. At post-paint it runs a handler kept from the form first, then
 * paints the selected node's caption over the control's drawing. WndProc lets AnswerSkinCommand
 * take skin commands; every other message goes through the shared skin handler and the tree's own
 * procedure, and the bound label then follows the tree.
 */
#include "skin/controls/sTreeView.h"

#include "framework/Application.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/Drawing.h"
#include "platform/win/Messages.h"
#include "platform/win/Painting.h"
#include "platform/win/WindowTree.h"
#include "skin/controls/sEdit.h"
#include "skin/engine/sBitmapUtils.h"
#include "skin/engine/sColorTransforms.h"
#include "skin/engine/sControlQueries.h"
#include "skin/engine/sPaintHelpers.h"
#include "skin/engine/sSectionPaint.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sSkinText.h"
#include "skin/frames/acAdapterPaint.h"
#include "skin/frames/acEditAdapters.h"

namespace parch {

namespace {

// The item-drawing handler the tree installs; recognised by its type, so that loading keeps a
// handler of the user's and never wraps the tree's own.
struct TreeSelectionPainter {
    // The tree whose SkinDrawItem is called; the handler only points to it and owns nothing.
    TsTreeView* tree;
    void operator()(TCustomTreeView* sender, TTreeNode* node, TCustomDrawState state, TCustomDrawStage stage,
                    bool& paintImages, bool& defaultDraw) const {
        tree->SkinDrawItem(sender, node, state, stage, paintImages, defaultDraw);
    }
};

// One line of text, centred vertically, tabs expanded, not clipped, and an ampersand is drawn as
// it stands rather than read as a mnemonic prefix.
constexpr UINT kSelectionTextFlags = DT_VCENTER | DT_SINGLELINE | DT_EXPANDTABS | DT_NOCLIP | DT_NOPREFIX;

}  // namespace

void RefreshTreeScrollWnd(TsCommonData& skinData, std::unique_ptr<TacScrollWnd>& adapter) {
    auto* control = dynamic_cast<TWinControl*>(skinData.HostControl);
    // While the control is loading, being destroyed or at design time, any adapter already
    // attached is left as it is.
    if (!control || (control->ComponentState() & (csLoading | csDestroying | csDesigning))) return;
    if (!skinData.IsSkinned()) {
        RemoveScrollWnd(adapter);
        return;
    }
    // An adapter that reports itself destroyed is freed here, so that the code below makes a fresh
    // one.
    if (adapter && adapter->Destroyed()) RemoveScrollWnd(adapter);
    // A live adapter is kept. Without a handle there is nothing to attach to yet; CreateWnd calls
    // this again once the window exists.
    if (adapter || !control->HandleAllocated()) return;
    // The tree's skin data goes with the adapter, which then colours the tree only where the
    // control keeps no colour or font of its own, as the control says at the time.
    adapter = std::make_unique<TacTreeViewWnd>(control->Handle(), skinData.GetSkinManager(), skinData.SkinSection(),
                                               false, control, &skinData);
    // Only a visible window is repainted at once, so that the skinned frame and background replace
    // the old drawing.
    if (IsWindowVisible(control->Handle()))
        RedrawWindow(control->Handle(), nullptr, nullptr, RDW_FRAME | RDW_ERASE | RDW_INVALIDATE);
}

TsTreeView::TsTreeView(TComponent* owner) : TsSkinnedControl(owner, kControlKind, false) {
    // A tree given no section of its own is skinned as "EDIT".
    if (SkinData().SkinSection().empty()) SkinData().SetSkinSection("EDIT");
    boundLabel_ = std::make_unique<TsBoundLabel>(SkinData());
    // Installed now so that a tree made in code draws its selection skinned without being loaded;
    // Loaded installs it again after the form's handler has been read.
    OnAdvancedCustomDrawItem = TreeSelectionPainter{this};
    AfterConstruction();
}

TsTreeView::~TsTreeView() {
    RemoveScrollWnd(adapter_);
    boundLabel_.reset();
}

void TsTreeView::Loaded() {
    TsSkinnedControl::Loaded();
    RefreshTreeScrollWnd(SkinData(), adapter_);
    if (ComponentState() & csDesigning) return;
    // Any handler that is not a TreeSelectionPainter came from the form and is kept, so that
    // SkinDrawItem calls it first. Checking the type keeps the tree's own painter from being
    // stored and calling itself.
    if (OnAdvancedCustomDrawItem && !OnAdvancedCustomDrawItem.target<TreeSelectionPainter>())
        userItemHandler_ = OnAdvancedCustomDrawItem;
    OnAdvancedCustomDrawItem = TreeSelectionPainter{this};
}

// A window made anew (a changed style, or the skin gone) gets its adapter again.
void TsTreeView::CreateWnd() {
    TTreeView::CreateWnd();
    RefreshTreeScrollWnd(SkinData(), adapter_);
}

void TsTreeView::SkinDrawItem(TCustomTreeView* sender, TTreeNode* node, TCustomDrawState state, TCustomDrawStage stage,
                              bool& paintImages, bool& defaultDraw) {
    // Another handler that has already turned default drawing off has drawn the item, so nothing
    // is added.
    if ((ComponentState() & csDesigning) || !defaultDraw) return;
    // The kept handler may clear defaultDraw itself; the check below then leaves the item to it.
    if (userItemHandler_) userItemHandler_(sender, node, state, stage, paintImages, defaultDraw);
    if (!defaultDraw || !SkinData().IsSkinned() || node == nullptr || node != Selected()) return;
    // A selection hidden while the tree is unfocused is not painted, matching what the control
    // shows.
    if (!Focused() && HideSelection()) return;
    if (stage != cdPostPaint) return;
    // Painting only at post-paint puts the skinned caption over what the control drew. Clearing
    // defaultDraw afterwards tells the control the item is done.
    PaintSelection(sender, node, state);
    defaultDraw = false;
}

void TsTreeView::PaintSelection(TCustomTreeView* sender, TTreeNode* node, TCustomDrawState state) {
    // Only the caption's rectangle is painted. For example, a caption at (40,10)-(100,28) gives a
    // 60x18 bitmap, with its text in {2,0,59,18}.
    const RECT r = node->DisplayRect(true);
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    if (width <= 0 || height <= 0) return;
    auto bitmap = NewPf32Bitmap(width, height);
    TsBackgroundSource backdrop;
    backdrop.Color = static_cast<std::uint32_t>(ColorToRGB(Color()));
    TsSkinManager* manager = SkinData().GetSkinManager();
    const bool focused = Focused();
    // hot comes from the item's own draw state, while focused is the control's focus; the skin
    // state index uses focused.
    const bool hot = (state & cdsFocused) != 0;
    const int section = GetSectionIndex(manager, "SELECTION");
    TCanvas& canvas = bitmap->Canvas();
    const RECT whole{0, 0, width, height};
    // A skin without a "SELECTION" section falls back to the manager's selection colours.
    if (section < 0)
        FillRectWithColor(canvas.Handle(), whole, manager->GetSelectionColor(hot));
    else
        PaintSkinSection(section, "SELECTION", backdrop, focused ? 1 : 0, whole, POINT{0, 0}, *bitmap, manager);

    canvas.Font().Assign(sender->Canvas().Font());
    const RECT textRect{2, 0, width - 1, height};
    if (section < 0) {
        canvas.Font().SetColor(manager->GetSelectionFontColor(hot));
        canvas.Brush().SetStyle(bsClear);
        canvas.Refresh();
        DrawTextOnDC(canvas.Handle(), node->Text(), textRect, kSelectionTextFlags);
        if (focused) DrawFocusRect(canvas.Handle(), &whole);
    } else {
        WriteSectionText(canvas, node->Text(), true, textRect, kSelectionTextFlags, section, focused, manager);
    }
    // A disabled tree gets the disabled blend on the off-screen bitmap before it is copied onto
    // the tree.
    if (!Enabled()) ApplyDisabledLook(*bitmap, kDisabledBlended, Color(), backdrop, POINT{r.left + 3, r.top + 3});
    BitBlt(sender->Canvas().Handle(), r.left, r.top, width, height, canvas.Handle(), 0, 0, SRCCOPY);
}

// Returns true when the message is fully answered, and WndProc then stops. Commands from another
// skin manager return false and take the normal path.
bool TsTreeView::AnswerSkinCommand(TMessage& message) {
    if (message.Msg != SkinCommandMessage) return false;
    TsCtrlSkinData& data = SkinData();
    switch (SkinCommandOf(message.WParam)) {
        case scSkinLoaded:
            if (!IsOwnManagerCommand(message, data)) return false;
            SharedControlMessageHandler(message, &data);
            return true;
        case scSkinRemoved:
            if (!IsOwnManagerCommand(message, data)) return false;
            RemoveScrollWnd(adapter_);
            SharedControlMessageHandler(message, &data);
            // Once the skin is removed, colours and fonts the user did not set go back to the
            // window defaults.
            if (!data.CustomColor()) SetColor(clWindow);
            if (!data.CustomFont()) Font().SetColor(clWindowText);
            return true;
        case scRefreshFromSkin:
            if (!IsOwnManagerCommand(message, data)) return false;
            if (data.IsSkinned()) {
                if (!data.CustomColor()) SetColor(SectionColor(data, false));
                if (!data.CustomFont()) Font().SetColor(SectionFontColor(data, false));
            }
            RefreshTreeScrollWnd(data, adapter_);
            return true;
        case scResumePainting:
            // Resuming only matters while updating; the frame is then repainted through
            // WM_NCPAINT.
            if (!data.CheckUpdating()) return false;
            data.SetUpdating(false);
            Perform(WM_NCPAINT, 0, 0);
            return true;
        case scIsSkinned: message.Result = 1; return true;
        case scGetApplication: message.Result = reinterpret_cast<LRESULT>(Application); return true;
        default: return false;
    }
}

void TsTreeView::WndProc(TMessage& message) {
    if (AnswerSkinCommand(message)) return;
    SkinnedWndProc(message);
}

void TsTreeView::SkinnedWndProc(TMessage& message) {
    TsCtrlSkinData& data = SkinData();
    if (ControlCanPaint(this) && data.IsSkinned()) {
        switch (message.Msg) {
            case WM_MOVE:
            case CM_VISIBLECHANGED:
            // These changes make the cached background stale.
            case CM_ENABLEDCHANGED: data.BackgroundDirty = true; break;
            // Any wParam other than 1 starts updating; only 1 ends it.
            case WM_SETREDRAW: data.SetUpdating(message.WParam != 1); break;
            default: break;
        }
        SharedControlMessageHandler(message, &data);
        TTreeView::WndProc(message);
        // A change in showing may bring a new handle, so the adapter is checked after the tree's
        // own processing.
        if (message.Msg == CM_SHOWINGCHANGED) RefreshTreeScrollWnd(data, adapter_);
    } else {
        TTreeView::WndProc(message);
    }
    // The label follows the tree's place, visibility and reading order; its enabled state is the
    // program's (the tree's own disabled look does not blend).
    if (message.Msg != CM_ENABLEDCHANGED) FollowWithBoundLabel(boundLabel_.get(), *this, 0, message);
}

}  // namespace parch
