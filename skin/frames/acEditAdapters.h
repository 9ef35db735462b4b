#pragma once
// Adapters of windows that paint their own client area and leave the frame and the standard
// scroll bars to the skin: edits, list boxes, memo-like controls (TacEditWnd), and tree views,
// whose background the adapter fills in the skin's colour (TacTreeViewWnd).
#include <memory>
#include <optional>
#include <string>

#include "framework/graphics/Graphics.h"
#include "skin/engine/sCommonData.h"
#include "skin/frames/acSBUtils.h"

namespace parch {

class TacEditWnd : public TacBaseWnd {
public:
    // An empty section means "EDIT". With repaint the frame is recalculated and painted at once.
    TacEditWnd(HWND handle, TsSkinManager* manager, const std::string& section, bool repaint,
               TWinControl* ownerControl = nullptr);
    // A skinned control's own adapter, given the control's skin data (borrowed; it outlives the
    // adapter): the colour and font the control keeps as its own are read from it.
    TacEditWnd(HWND handle, TsSkinManager* manager, const std::string& section, bool repaint,
               TWinControl* ownerControl, TsCommonData* controlData);
    ~TacEditWnd() override;
    void EnterDialogMode() override;

    TsCommonData& SkinData() { return skinData_; }
    // The colour of a window without control (the section's colour, the system window colour
    // in dialog mode) and its frame's colour (the skin's border colour; 0 unskinned).
    TColor Color() const { return color_; }
    // A colour given from outside, for an adapter whose skin data keeps a custom colour.
    void SetColor(TColor value) { color_ = value; }
    TColor EdgeColor() const { return edgeColor_; }
    bool ColorsApplied() const { return colorsApplied_; }

    // Width of the frame around the client area (the client's top in window coordinates).
    int FrameWidth() const;

protected:
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // Slots 1 to 3: the window's own colours remembered, given back, and the skin's applied.
    virtual void SaveOwnColors();
    void RestoreOwnColors() override;
    virtual void SetSkinColors();
    // The state the frame is painted in: hot while focused or under the mouse.
    int FrameState() const;
    // Paints the frame strips from the cache and the scroll bars into a window DC.
    void PaintFrame(HDC windowDc);
    // The handling every descendant passes through before its own.
    LRESULT EditWndProc(UINT msg, WPARAM wParam, LPARAM lParam);
    // The control whose colours the adapter keeps: its owner control while that lives, also
    // once the adapter has left the control's chain.
    TWinControl* ColorOwner() const;
    // Forces the colours on the next paint.
    void ResetColors() { colorsApplied_ = false; }
    TsCommonData* AdapterSkinData() override { return &skinData_; }
    // Undoes the colours and the frame once, before the adapter leaves; descendants call it
    // from their own destructors while their overrides still stand.
    void LeaveWindow();

    TsCommonData skinData_{nullptr, true};
    // Whether the control keeps a colour or a font colour of its own: a skinned control's skin
    // data says so, the adapter's own for any other window.
    bool CustomColor() const;
    bool CustomFont() const;

private:
    // The skin data of a skinned owner control (borrowed; read while the control lives).
    TsCommonData* controlData_ = nullptr;
    LRESULT OnSkinCommand(WPARAM wParam, LPARAM lParam);
    // Takes the update region away unpainted while skin painting is suspended.
    LRESULT ValidateWithoutPainting();
    LRESULT OnNcPaint(WPARAM wParam, LPARAM lParam);
    LRESULT OnPrint(WPARAM wParam, LPARAM lParam);

    TColor color_ = clWindow;
    TColor edgeColor_ = static_cast<TColor>(0);
    TColor savedColor_ = clWindow;
    TColor savedFontColor_ = clWindowText;
    // The colours the adapter gave the control, while it shows them.
    std::optional<TColor> appliedColor_;
    std::optional<TColor> appliedFontColor_;
    // A control's own colour while focused, when it publishes one, and the skin's given it.
    std::optional<TColor> savedFocusColor_;
    std::optional<TColor> appliedFocusColor_;
    bool colorsApplied_ = false;
    bool inSetSkinColors_ = false;
    // A frame paint asked for while the colours were being applied (a control may lay itself
    // out anew on a colour change), owed once they stand.
    bool framePaintOwed_ = false;
    bool left_ = false;
    std::unique_ptr<TacControlWatch> ownerWatch_;
};

class TacTreeViewWnd : public TacEditWnd {
public:
    TacTreeViewWnd(HWND handle, TsSkinManager* manager, const std::string& section, bool repaint,
                   TWinControl* ownerControl = nullptr);
    // A skinned tree's own adapter, given the tree's skin data (as for TacEditWnd).
    TacTreeViewWnd(HWND handle, TsSkinManager* manager, const std::string& section, bool repaint,
                   TWinControl* ownerControl, TsCommonData* controlData);
    ~TacTreeViewWnd() override;

protected:
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void RestoreOwnColors() override;
    void SetSkinColors() override;

private:
    // The colour the tree's background takes in the skin.
    TColor SkinBackground() const;
    // The tree control has a handler that draws at its whole-control drawing stages.
    bool ControlDrawsItsBackground() const;
};

}  // namespace parch
