#pragma once
// TsCustomComboEdit: a skinned mask edit with a small button inside its right edge. The button
// runs OnButtonClick and drops down (or closes) the popup window a subclass provides; a key
// (Alt+Down by default) presses it. The button draws only its glyph over the edit's own face.

#include <memory>

#include "framework/Forms.h"
#include "skin/controls/sFade.h"
#include "skin/controls/sGlyphUtils.h"
#include "skin/controls/sMaskEdit.h"
#include "skin/controls/sSpeedButton.h"

namespace parch {

class TsCustomComboEdit;

// The button embedded in a combo edit. It fades between its looks when the mouse enters or
// leaves it; its frames are drawn over the edit's window where the button lies.
class TsEditButton : public TsSpeedButton {
public:
    explicit TsEditButton(TsCustomComboEdit& owner);

    TsCustomComboEdit& OwnerEdit() const { return owner_; }
    // The image list, index and frame count the button draws in its present state.
    struct Selection {
        TCustomImageList* Images = nullptr;
        int ImageIndex = -1;
        int FrameCount = 1;
    };
    Selection SelectGlyph();
    // Rebuilds the cache: the edit's face behind the button, the glyph, the disabled look.
    void PrepareButtonCache();
    // Skinned: the rebuilt cache onto the DC at the point; unskinned: the button paints itself.
    void PaintTo(HDC dc, POINT at);
    // The running hover fade; none when the button shows its cache.
    TsAnimTimer* FadeTimer() const { return fade_.get(); }

    TsButtonGlyphInputs ButtonGlyphInputs() override;

protected:
    void Paint() override;
    void WndProc(TMessage& message) override;

private:
    void PaintUnskinned();
    void HoverChanged(bool inside);
    void FadeToNewLook(bool allowed);
    void StartFade();
    void StopFade(bool repaint);
    // What the button shows now: the fade's frame while one runs, else the cache.
    TBitmap& ShownPicture();
    // Draws the shown picture over the edit's window at once.
    void ShowNow();

    TsCustomComboEdit& owner_;
    std::unique_ptr<TsAnimTimer> fade_;
};

// Where a popup of the given size opens for an edit at editTopLeft (screen) of the given size
// on the desktop: below the edit, above it when it would pass the desktop's bottom; aligned to
// the edit's right (or left) edge, moved back inside the desktop horizontally.
POINT ComboPopupPosition(POINT editTopLeft, SIZE edit, SIZE popup, RECT desktop, bool alignRight);

class TsCustomComboEdit : public TsMaskEdit {
public:
    explicit TsCustomComboEdit(TComponent* owner);
    ~TsCustomComboEdit() override;

    TsEditButton& Button() const { return *button_; }
    TsGlyphMode& GlyphMode() const { return *glyphMode_; }

    bool ShowButton() const { return showButton_; }
    void SetShowButton(bool value);
    TShortCut ClickKey = 32808;  // Alt+Down
    bool DirectInput() const { return directInput_; }
    void SetDirectInput(bool value);
    virtual bool GetReadOnly() const { return readOnly_; }
    bool ReadOnly() const { return GetReadOnly(); }
    void SetReadOnly(bool value);
    // Index into DefaultButtonGlyphs (-1: none); subclasses choose one.
    int DefaultGlyphId() const { return defaultGlyphId_; }
    void SetDefaultGlyphId(int value);

    // The popup window a subclass drops down (not owned; none by default) and its size.
    TWinControl* Popup = nullptr;
    int PopupWidth = 197;
    int PopupHeight = 166;
    bool PopupAlignRight = true;
    bool PopupVisible() const;

    // The button's action, as if it were clicked; nothing while read-only.
    void ClickButton() { DoClick(); }
    void DoClick();
    virtual void PopupDropDown();
    virtual void PopupCloseUp();
    virtual void SelectAllText();

    // The offset of the client area (where the button lies) in the window: 2 with a 3-D border.
    int ButtonOffset() const;

    void Invalidate() override;
    void UpdateEditRect() override;
    void PaintBorder(HDC dc) override;
    void PaintText() override;
    void PaintFromCache(HDC dc) override;
    int PaintState() const override;

    TNotifyEvent OnButtonClick;

protected:
    virtual void ButtonClick();
    void WndProc(TMessage& message) override;
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void Loaded() override;
    void Change() override;
    void Notification(TComponent* component, TOperation operation) override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyPress(char16_t& key) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;

private:
    bool HandleBeforeMaskEdit(TMessage& message);
    void HandleAfterMaskEdit(TMessage& message);
    void PrintWithButton(HDC dc);
    bool ButtonShown() const;

    TsEditButton* button_ = nullptr;  // owned as a component
    std::unique_ptr<TsGlyphMode> glyphMode_;
    int defaultGlyphId_ = -1;
    bool showButton_ = true;
    bool directInput_ = true;
    bool readOnly_ = false;
};

}  // namespace parch
