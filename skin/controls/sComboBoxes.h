#pragma once
// TsCustomComboBoxEx: the framework's extended combo box (items with pictures and indents)
// drawn in the loaded skin like the skinned combo box: face from the control's section
// ("COMBOBOX"), the button from "COMBOBTN" with the combo glyph, selected items from
// "SELECTION", the list adapted on its first colour request, a read-only mode and a bound label.
// The inner combo window paints from the control's cache.

#include <memory>

#include "framework/ComboBoxEx.h"
#include "skin/controls/sPanel.h"
#include "skin/engine/sBoundLabel.h"
#include "skin/engine/sColorTransforms.h"

namespace parch {

class TacComboListWnd;

class TsCustomComboBoxEx : public TsSkinnedControl<TCustomComboBoxEx, TsCtrlSkinData> {
public:
    explicit TsCustomComboBoxEx(TComponent* owner);
    ~TsCustomComboBoxEx() override;

    TsBoundLabel& BoundLabel() const { return *boundLabel_; }
    TsDisabledKind DisabledKind() const { return disabledKind_; }
    void SetDisabledKind(TsDisabledKind value);
    bool ShowButton() const { return showButton_; }
    void SetShowButton(bool value);
    bool ReadOnly = false;

    // The drop-down button (SM_CXVSCROLL wide; no width for csExSimple or without ShowButton).
    RECT ButtonRect() const;
    bool ListDropped() const { return droppedDown_; }
    TacComboListWnd* ListAdapter() const { return listAdapter_.get(); }

    // Rebuilds the cache: face, button, the shown item, the disabled look.
    void PrepareCache();
    // The cache onto the DC (the inner combo's DC for nullptr); while the list is down only
    // the button.
    void PaintTo(HDC dc);
    // One item (the field with ODS_COMBOBOXEDIT) into the DC at the rectangle; nullptr draws
    // into the cache.
    bool DrawSkinItem(int index, RECT rect, HDC dc, TOwnerDrawState state);

protected:
    void WndProc(TMessage& message) override;
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void ComboWndProc(TMessage& message, HWND innerWnd) override;
    void DrawItemMessage(TMessage& message);

private:
    bool HandleSkinCommand(TMessage& message);
    bool ReadOnlyGuard(TMessage& message);
    bool SkinnedMessage(TMessage& message);
    void AfterStandard(TMessage& message);
    void RedrawInner();
    void ApplySkinColours();
    // The colour the adapted list window is filled with and answers to what lies behind.
    void ApplyListColour();
    void AdaptList(HWND list);
    void DropListAdapter();
    bool IsFocusedNow() const;

    std::unique_ptr<TsBoundLabel> boundLabel_;
    std::unique_ptr<TacComboListWnd> listAdapter_;
    HWND adaptedList_ = nullptr;
    TsDisabledKind disabledKind_ = kDisabledBlended;
    bool showButton_ = true;
    bool droppedDown_ = false;
    bool inFocusChange_ = false;
};

class TsComboBoxEx : public TsCustomComboBoxEx {
public:
    using TsCustomComboBoxEx::TsCustomComboBoxEx;
};

}  // namespace parch
