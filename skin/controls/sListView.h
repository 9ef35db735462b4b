#pragma once
// TsCustomListView and TsListView, the list view drawn in the skin.
//
// While skinned the list takes its colours from its section, its frame, scroll bars and column
// header from the list-view adapter, and draws every item itself: selected rows from the skin's
// "SELECTION" section, check boxes from the skin, sub-items in their columns. The item under
// the mouse is drawn hot: the selection at half strength over the list's face. A user's own
// item drawing handler keeps control of item drawing.

#include <memory>
#include <string>

#include "framework/ListView.h"
#include "skin/controls/sPanel.h"
#include "skin/engine/sBoundLabel.h"

namespace parch {

class TacListViewWnd;

// Text shortened from its end, followed by "...", until it fits maxHeight when wrapped to width;
// "..." alone when not even one character fits.
std::string TruncateTextToHeight(HDC dc, const std::string& text, int width, UINT flags, int maxHeight);

class TsCustomListView : public TsSkinnedControl<TCustomListView> {
public:
    explicit TsCustomListView(TComponent* owner);
    ~TsCustomListView() override;

    bool HighlightHeaders = true;
    TsBoundLabel& BoundLabel() const { return *boundLabel_; }
    // The item drawn hot (under the mouse), -1 for none.
    int HotItem() const { return hotItem_; }
    // The list's own item drawing is on (skinned, no user handler of its own).
    bool DrawsItems() const;
    // The adapter that draws the frame, scroll bars and header; nullptr while unskinned.
    TacListViewWnd* ScrollAdapter() const { return adapter_.get(); }
    void UpdateSelectionIndex();
    TCustomImageList* CurrentImages() const;
    // Switches the skinned item drawing on or off.
    virtual void HookCustomDraw(bool active);
    void SetViewStyle(TViewStyle value) override;

protected:
    void CreateWnd() override;
    void DestroyWnd() override;
    void WndProc(TMessage& message) override;
    bool IsCustomDrawn(TCustomDrawTarget target, TCustomDrawStage stage) const override;
    bool CustomDraw(const RECT& rect, TCustomDrawStage stage) override;
    bool CustomDrawItem(TListItem* item, TCustomDrawState state, TCustomDrawStage stage) override;
    bool CustomDrawSubItem(TListItem* item, int subItem, TCustomDrawState state, TCustomDrawStage stage) override;

private:
    bool UserDrawsItems() const;
    void AttachAdapter();
    void ForgetHeaderStates();
    // The adapter is the one AttachAdapter would make now: same window, manager and section.
    bool AdapterFitsSkin();
    void ApplySkinColors();
    void RestorePlainColors();
    bool SkinCommand(TMessage& message);
    void DrawItem(TListItem& item, TCustomDrawState state, TCustomDrawStage stage);
    void DrawReportRow(TListItem& item, RECT row, bool selected, bool hot, TColor rowColor);
    void DrawOtherView(TListItem& item, RECT bounds, bool selected, bool hot, TColor rowColor);
    // The check box's place in the icon view, BW wide: below-left of a large icon or above the caption.
    RECT IconViewCheckBox(TListItem& item, RECT bounds, int boxWidth);
    // A user's sub-item handlers run first; false when one of them drew the cell itself.
    bool SubItemLeftToSkin(TListItem& item, int column);
    // Header sections forget the mouse once it has left the list and its header.
    void MouseLeftList();
    // The skinned header drawn now into its own window.
    void PaintHeader();
    // Whether the item is under the mouse where it is being drawn; makes it the hot item.
    bool TakesHotItem(TListItem& item, RECT bounds);
    void InvalidateItem(int index);
    void TrackHotItem(POINT p);
    void DropHotItem();
    // The list's face, which a hot item shows through its selection.
    void PrepareCache();
    void BlendListFace(TBitmap& bitmap, RECT where);
    int DrawCheckOrStateImage(TListItem& item, HDC dc, RECT box, POINT stateImageAt, bool selected);
    void DrawSubItems(TListItem& item, HDC dc, RECT row, bool selected, bool intoRowBitmap);
    void PaintSelection(TBitmap& bitmap, RECT where, bool hot);
    TColor ItemFontColor(bool selected) const;
    // An item's caption: on the selection (also a hot row's) in the selection section's colours.
    void WriteCaption(HDC dc, const std::string& caption, RECT r, UINT flags, bool selected, bool hot);
    // The caption is underlined as the hot-track styles ask for the item (hot or not).
    bool CaptionUnderlined(const TListItem& item);

    std::unique_ptr<TacListViewWnd> adapter_;
    std::unique_ptr<TsBoundLabel> boundLabel_;
    int hotItem_ = -1;
    int mouseItem_ = -1;  // the item the mouse was last over
    int selectionSection_ = -1;
    bool hooked_ = false;
    bool viewStyleChange_ = false;
    // The state and stage of the item being drawn, which the sub-item handlers are given.
    TCustomDrawState drawState_ = 0;
    TCustomDrawStage drawStage_ = cdPrePaint;
};

class TsListView : public TsCustomListView {
public:
    using TsCustomListView::TsCustomListView;
};

}  // namespace parch
