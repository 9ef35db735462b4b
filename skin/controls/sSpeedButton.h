#pragma once
// TsSpeedButton: the windowless speed button drawn in the skin, with tool-button styles
// (button, check, drop-down with a menu, separator, divider), an image-list glyph, hover and
// press animation and a reflected glyph. It paints its cache onto the parent's canvas.

#include "framework/Buttons.h"
#include "framework/Menus.h"
#include "framework/ToolBar.h"
#include "skin/controls/sFade.h"
#include "skin/controls/sGlyphUtils.h"
#include "skin/controls/sPanel.h"

namespace parch {

class TsSpeedButton : public TsSkinnedControl<TSpeedButton, TsCtrlSkinData>, public IsButtonGlyphSource {
public:
    explicit TsSpeedButton(TComponent* owner);
    ~TsSpeedButton() override;

    void Loaded() override;
    void Invalidate() override;

    // 2 down, 1 hot or focused, 0 normal.
    int CurrentState();
    RECT CaptionRect();
    RECT GlyphRect();
    int GlyphWidth();
    int GlyphHeight();
    void PrepareCache();
    // Paints at once, without waiting for the parent's next paint.
    void RepaintNow();
    TsButtonGlyphInputs ButtonGlyphInputs() override;
    TsCommonData& ButtonSkinData() override { return SkinData(); }

    TToolButtonStyle ButtonStyle() const { return buttonStyle_; }
    // A drop-down button is 16 pixels wider than the others.
    void SetButtonStyle(TToolButtonStyle value);
    // The menu of a drop-down button; forgotten when it is freed, whoever owns it.
    TPopupMenu* DropdownMenu() const { return dropdownMenu_; }
    void SetDropdownMenu(TPopupMenu* value);
    TCustomImageList* Images() const { return images_; }
    void SetImages(TCustomImageList* value);
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int value);
    int Blend() const { return blend_; }
    void SetBlend(int value);
    // The look's settings: a change rebuilds the picture and shows it at once.
    bool Grayed() const { return grayed_; }
    void SetGrayed(bool value);
    bool Reflected() const { return reflected_; }
    void SetReflected(bool value);
    bool ShowCaption() const { return showCaption_; }
    void SetShowCaption(bool value) { ChangeLook(showCaption_, value); }
    bool DrawOverBorder() const { return drawOverBorder_; }
    void SetDrawOverBorder(bool value) { ChangeLook(drawOverBorder_, value); }
    int TextOffset() const { return textOffset_; }
    void SetTextOffset(int value) { ChangeLook(textOffset_, value); }
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment value) { ChangeLook(alignment_, value); }
    TAlignment TextAlignment() const { return textAlignment_; }
    void SetTextAlignment(TAlignment value) { ChangeLook(textAlignment_, value); }
    TacAnimatEvents AnimatEvents = 1u << aeGlobalDef;
    TsDisabledKind DisabledKind = 1u << dkBlended;
    TsDisabledGlyphKind DisabledGlyphKind() const { return disabledGlyphKind_; }
    void SetDisabledGlyphKind(TsDisabledGlyphKind value) { ChangeLook(disabledGlyphKind_, value); }
    TBmpPaintEvent OnPaint;
    bool DroppedDown() const { return droppedDown_; }
    TsAnimTimer* AnimTimer() const { return animTimer_.get(); }

protected:
    void WndProc(TMessage& message) override;
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void Notification(TComponent* component, TOperation operation) override;
    // The action's image (its list's Images and its ImageIndex) takes the place of Glyph.
    void ActionChange(TBasicAction* sender, bool checkDefaults) override;

private:
    template <class T>
    void ChangeLook(T& field, T value) {
        if (field == value) return;
        field = value;
        LookChanged(true);
    }
    // A setting of the look changed: the picture is rebuilt, and shown at once when the button
    // shows (unless its skin data is inside an update and repaintWhileUpdating is off).
    void LookChanged(bool repaintWhileUpdating);
    // A new glyph bitmap is a new look.
    void ChainGlyphChange();
    // The image list's contents changed.
    void ImagesChanged();
    // Skinned, the button is opaque.
    void FollowOpaqueness();
    // Windowless siblings above the button with a corner on it, painted into the canvas at their
    // places, so that a repaint of the button alone does not cover them.
    void PaintOverlappingSiblings(TCanvas& canvas);
    int ArrowWidth() const;
    int MarginOffset() const;
    SIZE MeasureCaption();
    // The caption into the cache, or onto another canvas.
    void DrawCaption(int state, TCanvas* onCanvas = nullptr);
    // Without skin: the framework's face (a push button, or flat edges), the arrow part of a
    // drop-down button, then caption and glyph, the image list's included.
    void PaintUnskinned(bool drawFrame);
    void NormaliseState();
    void PaintPlainFace(TCanvas& canvas, RECT face);
    void PaintPlainArrowPart(TCanvas& canvas);
    void PaintArrowPart(const TsBackgroundSource& backdrop, int& faceState);
    void DoAnimation(bool half, bool allowed);
    void StartAnimation(bool half);
    void StopAnimation();
    void MouseEntered();
    void MouseLeft();
    void OpenDropDown();
    bool Separating() const;

    std::unique_ptr<TsAnimTimer> animTimer_;
    std::unique_ptr<TChangeLink> imageChangeLink_;
    TToolButtonStyle buttonStyle_ = TToolButtonStyle::tbsButton;
    TCustomImageList* images_ = nullptr;
    TPopupMenu* dropdownMenu_ = nullptr;
    TsDisabledGlyphKind disabledGlyphKind_ = 1u << dgBlended;
    int imageIndex_ = -1;
    int blend_ = 0;
    bool droppedDown_ = false;
    bool storedDown_ = false;
    bool grayed_ = false;
    bool reflected_ = false;
    bool showCaption_ = true;
    bool drawOverBorder_ = true;
    int textOffset_ = 0;
    TAlignment alignment_ = taCenter;
    TAlignment textAlignment_ = taCenter;
    // What the picture was last built with, of the settings the framework button keeps.
    int builtSpacing_ = 4;
    int builtNumGlyphs_ = 1;
    TButtonLayout builtLayout_ = blGlyphLeft;
};

}  // namespace parch
