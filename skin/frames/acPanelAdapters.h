#pragma once
// Adapters of framework panels and bit buttons that sit on skinned forms or inside system
// dialogs without knowing the skin: TacPanelWnd paints the panel's face, caption and border from
// a section chosen by its bevels; TacBitBtnWnd places and draws a bit button's glyph and caption
// over the push-button face.
#include <string>

#include "skin/frames/acButtonAdapters.h"
#include "skin/frames/acStaticAdapters.h"

namespace parch {

class TCustomPanel;
class TBitBtn;
class TCanvas;

// The section a panel is skinned with when none is given: raised outer bevels give "PANEL",
// lowered ones "PANEL_LOW", an inner bevel cut the other way "GROUPBOX"; a panel without an outer
// bevel looks like its border style says ("PANEL_LOW" with one, "CHECKBOX" without).
std::string PanelSectionByBevels(const TCustomPanel& panel);

class TacPanelWnd : public TacPaintedWnd {
public:
    // An empty section is chosen from the owner panel's bevels ("CHECKBOX" without a panel).
    TacPanelWnd(HWND handle, TsSkinManager* manager, const std::string& section, TWinControl* ownerControl = nullptr);
    ~TacPanelWnd() override;

    // The framework panel, while it lives; null for a plain window.
    TCustomPanel* Panel() const;
    // Repaints the cache (face and caption) when it must and copies its client part into the DC
    // (the window's client DC when null).
    void PaintToDC(HDC dc);
    // The face over what lies behind the panel and the caption, into the cache.
    void PaintCache();
    // Copies the border strips of the cache into the DC (the window DC when null).
    void PaintBorder(HDC dc);
    // The whole window into a DC that stands for its top-left corner (WM_PRINT and its options).
    void Print(HDC dc, LPARAM options);

protected:
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    LRESULT PanelWndProc(UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT OnSkinCommand(WPARAM wParam, LPARAM lParam);
    void PaintText(RECT r, TCanvas& canvas);
    // Width of the border around the client area.
    int BorderWidth() const;
};

class TacBitBtnWnd : public TacBtnWnd {
public:
    TacBitBtnWnd(HWND handle, TsSkinManager* manager, const std::string& section, TWinControl* ownerControl = nullptr);
    ~TacBitBtnWnd() override;

    // The framework bit button, while it lives; null for a plain button window.
    TBitBtn* BitButton() const;
    // Where the glyph goes in the window; empty without a glyph.
    RECT GlyphRect();
    // Where the caption goes in the window.
    RECT BitCaptionRect();

protected:
    void PaintText() override;
    void PaintGlyph() override;
    SIZE GlyphSize() override;
    int MaxCaptionWidth() override;

private:
    bool Pressed() const { return ButtonState() == 2; }
};

}  // namespace parch
