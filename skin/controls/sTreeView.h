#pragma once
// TsTreeView: the tree view in the loaded skin. The tree control keeps doing the work of a tree;
// a tree-view adapter on its window draws the frame, the bars and the background in the skin,
// the tree takes its colours from its section, and the selected node's caption is painted over
// the control's own drawing with the skin's "SELECTION" section.

#include <memory>

#include "framework/TreeView.h"
#include "skin/controls/sPanel.h"
#include "skin/engine/sBoundLabel.h"
#include "skin/frames/acSBUtils.h"

namespace parch {

// A skinned tree's window carries a tree-view adapter while the skin is on (a detached one is
// replaced); otherwise the adapter is freed. Nothing while the control is loading or going.
void RefreshTreeScrollWnd(TsCommonData& skinData, std::unique_ptr<TacScrollWnd>& adapter);

class TsTreeView : public TsSkinnedControl<TTreeView, TsCtrlSkinData> {
public:
    static constexpr int kControlKind = 96;

    explicit TsTreeView(TComponent* owner);
    ~TsTreeView() override;

    // After loading the tree draws the selection itself: a handler assigned before is kept and
    // runs first; one assigned later replaces the skinned drawing.
    void Loaded() override;
    TsBoundLabel& BoundLabel() const { return *boundLabel_; }
    // The adapter that skins the window; nullptr while unskinned.
    TacScrollWnd* ScrollAdapter() const { return adapter_.get(); }
    // Attaches the adapter while skinned (a gone one is replaced), frees it otherwise.
    void RefreshScrollBars() { RefreshTreeScrollWnd(SkinData(), adapter_); }

    // The advanced item-drawing handler the tree installs on loading.
    void SkinDrawItem(TCustomTreeView* sender, TTreeNode* node, TCustomDrawState state, TCustomDrawStage stage,
                      bool& paintImages, bool& defaultDraw);

protected:
    void WndProc(TMessage& message) override;
    void CreateWnd() override;
    // The skinned standard processing (B of the window procedure) and the bound label after it.
    void SkinnedWndProc(TMessage& message);

private:
    bool AnswerSkinCommand(TMessage& message);
    void PaintSelection(TCustomTreeView* sender, TTreeNode* node, TCustomDrawState state);

    std::unique_ptr<TsBoundLabel> boundLabel_;
    TTVAdvancedCustomDrawItemEvent userItemHandler_;
    std::unique_ptr<TacScrollWnd> adapter_;
};

}  // namespace parch
