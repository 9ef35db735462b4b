#pragma once
// TsCustomComboBox, TsComboBox: the framework's combo box drawn in the loaded skin. The face and
// border come from the control's section ("COMBOBOX"), the drop-down button from "COMBOBTN" with
// the skin's combo glyph, the shown item and the list items are drawn by the control itself
// (selected ones from "SELECTION"), and the list window gets a skin adapter the first time it
// asks for its colours. A read-only box takes the focus but keeps its selection and text.

#include <memory>

#include "framework/StdCtrls.h"
#include "skin/controls/sPanel.h"
#include "skin/engine/sBoundLabel.h"
#include "skin/engine/sColorTransforms.h"

namespace parch {

class TacComboListWnd;

// Whether a read-only combo box drops the key: space, the page, end, home and arrow keys, "9",
// the letters and (when blockF4) F4.
bool ComboReadOnlyBlocksKey(WPARAM key, bool blockF4);
// The drop-down button into the control's cache: the "COMBOBTN" section over the face and the
// skin's combo glyph centred in it, for the state (2 while the list is down).
void PaintComboButton(TsCommonData& data, RECT button, int state, int glyphHeight, int controlHeight);
// The state height of the skin's combo glyph, else 16.
int ComboGlyphHeight(const TsCommonData& data);

class TsCustomComboBox : public TsSkinnedControl<TCustomComboBox, TsCtrlSkinData> {
public:
    explicit TsCustomComboBox(TComponent* owner);
    ~TsCustomComboBox() override;

    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment value);
    TsBoundLabel& BoundLabel() const { return *boundLabel_; }
    TsDisabledKind DisabledKind() const { return disabledKind_; }
    void SetDisabledKind(TsDisabledKind value);
    bool ReadOnly = false;
    void SetDropDownCount(int value) override;

    // The window exists and the focus is in its inner edit or list, or the skin data says so.
    bool ComboFocused() const;
    // Owner-draw style with an OnDrawItem handler.
    bool IsOwnerDrawn() const;
    // The drop-down button's rectangle; no width for csSimple.
    RECT ButtonRect() const;
    int GlyphHeight() const;
    // True between the list's drop-down and close-up notifications.
    bool ListDropped() const { return droppedDown_; }
    TacComboListWnd* ListAdapter() const { return listAdapter_.get(); }

    // Rebuilds the cache: face, the shown item, the button, the disabled look.
    void PrepareCache();
    void PaintButton();
    // The cache onto the DC (the client DC for nullptr) as the style shows it.
    void PaintTo(HDC dc);

    void Invalidate() override;

protected:
    void WndProc(TMessage& message) override;
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void ComboWndProc(TMessage& message, HWND comboWnd, WNDPROC comboProc) override;
    void DrawItem(int index, RECT rect, TOwnerDrawState state) override;

private:
    bool HandleSkinCommand(TMessage& message);
    bool ReadOnlyGuard(TMessage& message);
    bool MeasureOwnItem(TMessage& message);
    bool SkinnedMessage(TMessage& message);
    void AfterStandard(TMessage& message);
    void MouseHover(TMessage& message);
    void AdaptList(HWND list);
    void DropListAdapter();
    void DrawItemUnskinned(int index, RECT rect, TOwnerDrawState state);
    void DrawItemSkinned(int index, RECT rect, TOwnerDrawState state);
    int CacheHeight() const;

    std::unique_ptr<TsBoundLabel> boundLabel_;
    std::unique_ptr<TacComboListWnd> listAdapter_;
    HWND adaptedList_ = nullptr;
    TAlignment alignment_ = taLeftJustify;
    TsDisabledKind disabledKind_ = kDisabledBlended;
    bool droppedDown_ = false;
};

class TsComboBox : public TsCustomComboBox {
public:
    using TsCustomComboBox::TsCustomComboBox;
};

}  // namespace parch
