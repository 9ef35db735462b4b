#pragma once
// Adapters of bars on skinned forms whose classes are not skinned themselves: the status bar
// (TacStatusBarWnd: face, panels, dividers and panel texts), the framework tool bar
// (TacToolBarVCLWnd: it takes over the bar's custom-draw events) and the speed button
// (TacSpeedButtonHandler: the button has no window, so the handler joins its window procedure
// chain and paints it from the skin).
#include <memory>
#include <string>

#include "framework/CustomDraw.h"
#include "framework/ToolBar.h"
#include "framework/WindowProcChain.h"
#include "skin/frames/acStaticAdapters.h"

namespace parch {

class TBitmap;
class TStatusBar;
class TToolBar;
class TToolButton;
class TSpeedButton;
struct TsBackgroundSource;
struct NMHDR;

class TacStatusBarWnd : public TacPaintedWnd {
public:
    TacStatusBarWnd(HWND handle, TsSkinManager* manager, const std::string& section,
                    TWinControl* ownerControl = nullptr);
    // The framework status bar, or null (a plain window, or its control went).
    TStatusBar* StatusBar() const;
    int PartCount() const;
    bool Simple() const;
    // Empty without parts; the simple part's text in simple mode; else the part's text.
    std::string PanelText(int index) const;
    // The text of one part of the bar, SB_SIMPLEID for the simple part.
    std::string PartText(WPARAM part) const;
    void PaintCache();

protected:
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void PaintPanels(TBitmap& cache);
    void PaintPanel(TBitmap& cache, int index, RECT r);
    void PaintToDC(HDC given);
    void PaintClientDC(HDC given);
    void PaintBorder(HDC given);
};

class TacToolBarVCLWnd : public TacPaintedWnd {
public:
    TacToolBarVCLWnd(HWND handle, TsSkinManager* manager, const std::string& section,
                     TWinControl* ownerControl = nullptr);
    ~TacToolBarVCLWnd() override;
    // The framework tool bar, or null.
    TToolBar* ToolBar() const;
    int HotIndex() const { return hotIndex_; }
    TToolButton* DroppedButton() const { return droppedButton_; }
    // The enabled button of a clickable style under the client point, else -1.
    int ButtonAt(POINT p) const;
    // The state a button is drawn in: 2 down or highlighted, 1 hot, else 0.
    int ButtonState(int index, bool hot) const;

protected:
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void SetEvents(bool on);
    void PaintCache();
    void PaintBarEvent(const RECT& rect, int stage, bool& defaultDraw);
    void PaintButton(TToolButton* button, TCustomDrawState drawState, HDC dc);
    void PaintDropDownPart(TBitmap& picture, RECT part, int state, const TsBackgroundSource& behind);
    void RepaintButton(int index);
    void PaintBorder(HDC given);
    RECT ClientRectInWindow() const;
    bool HandleBarCommand(WPARAM wParam, LPARAM lParam, LRESULT& result);
    void PrintTo(HDC dc);
    void TakeNotification(const NMHDR& header);
    void FollowMouse(POINT p);
    void AfterMessage(UINT msg, LPARAM lParam);

    // The bar whose events this adapter set, reached after the adapter left its chain.
    std::unique_ptr<TacControlWatch> barWatch_;
    // The program's own drawing handlers, given back when the adapter's come off.
    bool eventsSet_ = false;
    TTBAdvancedCustomDrawEvent ownBarDraw_;
    TTBAdvancedCustomDrawBtnEvent ownButtonDraw_;
    int hotIndex_ = -1;
    TToolButton* droppedButton_ = nullptr;
};

// Message the framework tool bar posts to itself when a button's drop-down menu has closed.
inline constexpr UINT kToolBarDropDownClosed = 0x1400;

class TacSpeedButtonHandler {
public:
    TacSpeedButtonHandler(TSpeedButton* control, const std::string& section, TsSkinManager* manager,
                          TsCommonData* skinData);
    ~TacSpeedButtonHandler();
    TacSpeedButtonHandler(const TacSpeedButtonHandler&) = delete;
    TacSpeedButtonHandler& operator=(const TacSpeedButtonHandler&) = delete;

    // The button while the handler is in its chain and the button lives.
    TSpeedButton* Control() const;
    bool Detached() const { return detached_; }
    // 2 down, 1 hot or focused, else 0.
    int State() const;
    RECT GlyphRect() const;
    RECT CaptionRect() const;
    void PaintCache();

private:
    void HandleMessage(TMessage& message, const TWndMethod& inherited);
    void PaintCaption(TBitmap& cache, int state);
    void PaintToDC(HDC dc);
    void Repaint();
    SIZE CaptionSize() const;
    SIZE GlyphSize() const;

    TSpeedButton* control_;
    TWindowProcChain::Link link_;
    TsSkinManager* manager_;
    TsCommonData* skinData_;
    bool detached_ = false;
};

}  // namespace parch
