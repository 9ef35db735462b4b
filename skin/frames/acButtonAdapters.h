#pragma once
// Adapters of standard "button" windows: push buttons (TacBtnWnd, section "BUTTON"), check
// boxes and radio buttons (TacCheckBoxWnd, "CHECKBOX" with glyphs from "GLOBALINFO") and group
// boxes (TacGroupBoxWnd, "GROUPBOX"). Each paints the whole control into its cache and copies
// it to the window, in the states normal (0), hot (1) and pressed (2).
#include <string>

#include "skin/engine/sCommonData.h"
#include "skin/engine/sMaskData.h"
#include "skin/frames/acAdapterPaint.h"
#include "skin/frames/acSBUtils.h"

namespace parch {

class TacBtnWnd : public TacMainWnd {
public:
    TacBtnWnd(HWND handle, TsSkinManager* manager, const std::string& section, TWinControl* ownerControl = nullptr);
    ~TacBtnWnd() override;

    TsCommonData& SkinData() { return skinData_; }
    // 2 pushed, 0 disabled, 1 focused, hovered or a default push button, else 0.
    int ButtonState() const;
    // Paints the button into the cache (exposed for the pixel tests).
    virtual void PrepareCache();
    // The rectangle the caption is written in.
    RECT CaptionRect();

protected:
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    TsCommonData* RefreshedSkinData() override { return &skinData_; }
    virtual void PaintText();
    virtual void PaintGlyph() {}
    virtual SIZE GlyphSize() { return SIZE{0, 0}; }
    virtual int MaxCaptionWidth();
    SIZE TextSize();
    // The font captions are written in: the control's, else, for a bare window, the window's own
    // font where the kind takes it and there is one, else the system's message font.
    TFont* CaptionFont();
    void PaintTo(HDC given);
    void Redraw(UINT flags);
    // Whether the face lets what lies behind it show, in the current state.
    bool ShowsWhatLiesBehind() const;
    bool CursorOverWindow() const;
    // The mouse came over the button: hot face and, where the skin allows it, its glow.
    void TrackHover();
    // The mouse left: the glow goes and the face is drawn cold.
    void MouseGone();
    // Runs the previous procedure with the window's own drawing switched off.
    LRESULT CallQuietly(UINT msg, WPARAM wParam, LPARAM lParam, bool viaBase);
    LRESULT MainWndProc(UINT msg, WPARAM wParam, LPARAM lParam) { return TacMainWnd::WndProc(msg, wParam, lParam); }

    TsCommonData skinData_{nullptr, true};
    TacSystemFont messageFont_{5};
    // Check boxes and group boxes write a bare window's caption in the font it was given.
    bool captionInWindowFont_ = false;

private:
    TFont windowFont_;
};

class TacCheckBoxWnd : public TacBtnWnd {
public:
    TacCheckBoxWnd(HWND handle, TsSkinManager* manager, const std::string& section,
                   TWinControl* ownerControl = nullptr);
    ~TacCheckBoxWnd() override;
    bool OwnerDraw() const { return ownerDraw_; }
    // Whether the style makes a check box (else a radio button), by the bit tests buttons use.
    static bool IsCheckBoxStyle(DWORD style);
    void PrepareCache() override;
    // Where the glyph lies in the window.
    RECT GlyphRect();

protected:
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    const TsMaskData* GlyphMask(const char* name) const;
    const char* GlyphName() const;
    void FillOwnerDrawBackground(HDC dc);

    bool ownerDraw_ = false;
};

class TacGroupBoxWnd : public TacBtnWnd {
public:
    TacGroupBoxWnd(HWND handle, TsSkinManager* manager, const std::string& section,
                   TWinControl* ownerControl = nullptr);
    ~TacGroupBoxWnd() override;
    // The band the caption is written in, at the top of the frame.
    RECT CaptionArea();
    void PrepareCache() override;
    // In dialog mode only the frame and caption are painted (with the non-client area and on
    // WM_PAINT); the inside shows what the dialog painted there.

protected:
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void PaintGroup(HDC given);
    // The cache with the child windows and windowless children over it, into the DC given or
    // the window's.
    void PaintGroupInto(HDC given);
    // The inside of the frame, below the caption and within the skin's borders.
    RECT FrameInside();
    // A DC given in both WParam and LParam of WM_ERASEBKGND gets the group's face.
    void EraseInto(HDC dc);
};

}  // namespace parch
