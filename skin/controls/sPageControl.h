#pragma once
// TsPageControl, the page control drawn in the skin, and TsTabSheet, its page.
//
// The platform's tab window keeps the tab geometry and the framework keeps the pages; the
// skinned control draws the page area, the tab strip and every tab into its cache. Tabs come in
// three kinds: ordinary tabs select their page, button tabs fire OnClickBtn and menu tabs drop
// down their menu; only ordinary tabs ever become active. Tabs may carry close buttons.

#include <functional>
#include <memory>
#include <string>

#include "framework/Menus.h"
#include "framework/PageControl.h"
#include "platform/win/TabControlClass.h"
#include "skin/controls/sPanel.h"
#include "skin/engine/sMaskData.h"  // acSpinAdapters.h uses it without including it
#include "skin/frames/acSpinAdapters.h"

namespace parch {

enum class TacTabType { ttButton, ttMenu, ttTab };
using enum TacTabType;
enum class TacCloseAction { acaHide, acaFree };
using enum TacCloseAction;

using TacCloseBtnClick = std::function<void(TComponent* sender, int tabIndex, bool& canClose, TacCloseAction& action)>;
class TsTabSheet;
using TacTabChangingEvent = std::function<void(TObject* sender, TsTabSheet* newPage, bool& allowChange)>;
using TacTabMouseEvent = std::function<void(TComponent* sender, int tabIndex)>;

// The skin settings a page keeps for itself.
struct TsTabSkinData {
    bool CustomColor = false;
    bool CustomFont = false;
    std::string SkinSection;
};

class TsPageControl;

class TsTabSheet : public TTabSheet {
public:
    explicit TsTabSheet(TComponent* owner);

    TacTabType TabType() const { return tabType_; }
    void SetTabType(TacTabType value);
    TPopupMenu* TabMenu() const { return tabMenu_; }
    void SetTabMenu(TPopupMenu* menu) { tabMenu_ = menu; }
    const std::string& TabSkin() const { return tabSkin_; }
    void SetTabSkin(const std::string& value);
    // Kept for the page; setting it repaints the page control.
    const std::string& ButtonSkin() const { return buttonSkin_; }
    void SetButtonSkin(const std::string& value);
    bool UseCloseBtn() const { return useCloseBtn_; }
    void SetUseCloseBtn(bool value);
    TsTabSkinData& SkinData() { return skinData_; }

    // The skinned page control holding this page, nullptr for none.
    TsPageControl* SkinnedPageControl() const;

    // Fired (Sender = the page) when a button tab is released.
    TNotifyEvent OnClickBtn;

protected:
    void CreateParams(TCreateParams& params) override;
    void WndProc(TMessage& message) override;

private:
    bool SkinCommand(TMessage& message, TsPageControl& control);
    bool SkinnedMessage(TMessage& message, TsPageControl& control);
    // The page's own section when the skin has it, else the page control's.
    int SectionIndexForPage(TsPageControl& control) const;
    // The page control's picture where the page lies.
    void AnswerBackgroundRequest(TsPageControl& control, TsBackgroundRequest& request);
    bool PaintFromPageControl(HDC dc);
    // The margin of BorderWidth shows the page control's background, as the page itself does.
    void PaintMarginFromPageControl(TsPageControl& control);

    TacTabType tabType_ = ttTab;
    TPopupMenu* tabMenu_ = nullptr;
    std::string tabSkin_;
    std::string buttonSkin_;
    bool useCloseBtn_ = true;
    TsTabSkinData skinData_;
    std::unique_ptr<TBitmap> childrenPicture_;  // the windowless children painted off screen
};

// A close button without skin: state 0 normal, 1 hot, 2 pressed.
void DrawPlainCloseButton(HDC dc, RECT r, int state);

// Where the parts of one tab go inside the tab's own bitmap.
struct TsTabLayout {
    RECT Text{};
    RECT Image{};
    RECT Close{};
    RECT Arrow{};
    RECT Focus{};
    int ArrowKind = 0;
    POINT RotatedOrigin{};
};

class TsPageControl : public TsSkinnedControl<TPageControl> {
public:
    static constexpr int kCloseButtonSize = 15;
    // Kept for whoever reads it; the control's own tabs do not fade.
    TacAnimatEvents AnimatEvents = 1u << aeGlobalDef;

    explicit TsPageControl(TComponent* owner);
    ~TsPageControl() override;

    TsTabSheet* Page(int index) const { return dynamic_cast<TsTabSheet*>(Pages(index)); }
    TsTabSheet* ActiveSheet() const { return dynamic_cast<TsTabSheet*>(ActivePage()); }

    // A page becomes active only when it is an ordinary tab; other pages are redirected to the
    // nearest selectable one (see FirstSelectablePage).
    void SetActivePage(TTabSheet* page) override;
    // Index of a page whose tab is ordinary becomes active; any other index is ignored.
    void SelectPage(int index);
    void SetTabIndex(int value) override;

    bool IsButtonTab(int pageIndex) const;
    // pageIndex itself unless it is a button tab or its tab is hidden; else the first
    // selectable page above it, else below it, else pageIndex.
    int FirstSelectablePage(int pageIndex) const;
    // The page whose tab is the visibleIndex-th shown one; -1 when there is none.
    int PageIndexOfTab(int visibleIndex) const;
    // The page whose tab holds the client point, -1 for none.
    int TabAt(POINT p);
    // The tab rectangle of a page; the active ordinary tab grows by 2 on every side.
    RECT TabRectEx(int pageIndex, bool active);
    RECT PageAreaRect();
    RECT TabStripRect();
    int VisibleTabCount() const;
    // Whether the user may switch to the page (OnPageChanging decides for selectable pages).
    bool CanChangeTo(TsTabSheet* page);

    // The control's whole look into its cache and onto the DC (its own window's for nullptr).
    void PaintSkinned(HDC dc);
    // One tab into the DC (the window's for nullptr); state 0 normal, 1 hot, 2 active or pressed.
    void RepaintTab(int pageIndex, int state, HDC dc = nullptr);
    void PaintTab(int pageIndex, int state, HDC dc);
    // The control without skin, drawn by the control itself so that close buttons, button tabs
    // and menu tabs show as they behave.
    void PaintUnskinned(HDC dc);
    void PaintTabUnskinned(int pageIndex, int state, HDC dc);
    // The tab strip refilled and its tabs painted in the cache, then copied onto the DC.
    void RepaintTabStrip(HDC dc);
    virtual void PaintCloseButton(TBitmap& bitmap, RECT r, int state);
    TsTabLayout LayoutTab(TCanvas& canvas, TsTabSheet& page, bool buttonTab, int state, RECT r);
    void UpdateCloseButtonMetrics();
    // The arrows the platform shows when the tabs do not fit are skinned while the control is.
    void UpdateUpDown();
    TacSpinWnd* UpDownAdapter() const { return upDown_.get(); }

    // DT_RTLREADING (with DT_NOCLIP) for captions of a control that reads right to left.
    UINT CaptionReadingFlags() const;

    // The section the page area uses: a positional one for tabs not on top.
    std::string PositionalSection() const;

    bool AccessibleDisabledPages = true;
    // The active tab's caption is bold; a change shows at once.
    bool ActiveIsBold() const { return activeIsBold_; }
    void SetActiveIsBold(bool value);
    // Both show at once: setting one redraws the control.
    bool ShowFocus() const { return showFocus_; }
    void SetShowFocus(bool value);
    const std::string& CloseBtnSkin() const { return closeBtnSkin_; }
    void SetCloseBtnSkin(const std::string& value);
    bool ShowCloseBtns() const { return showCloseBtns_; }
    void SetShowCloseBtns(bool value);
    int TabPadding() const { return tabPadding_; }
    void SetTabPadding(int value);
    bool RotateCaptions() const { return rotateCaptions_; }
    void SetRotateCaptions(bool value);

    int HotTab() const { return hotTab_; }
    int HotCloseButton() const { return hotClose_; }
    int PressedCloseButton() const { return pressedClose_; }
    int DroppedDownTab() const { return droppedDownTab_; }

    TacCloseBtnClick OnCloseBtnClick;
    TacTabChangingEvent OnPageChanging;
    TacTabMouseEvent OnTabMouseEnter;
    TacTabMouseEvent OnTabMouseLeave;

protected:
    void Loaded() override;
    void WndProc(TMessage& message) override;
    void UpdateActivePage() override;
    void Change() override;
    // A docked client goes into the page made for it while it docks.
    void DoAddDockClient(TControl* client, const RECT& rect) override;

private:
    // A control docked here gets a page of its own (or its page moves to the end).
    void DockClientIntoPage(TMessage& message);
    bool RotatedCaption() const;
    std::string TabSectionName(TsTabSheet& page, bool buttonTab) const;
    RECT CloseButtonRect(int pageIndex);
    void PrepareCache();
    void PaintTabs(HDC dc);
    // Every shown tab in its state, the active one last.
    void PaintEveryTab(void (TsPageControl::*paint)(int pageIndex, int state, HDC dc), HDC dc);
    // The state a tab is painted in among the others: dropped down, hot or normal.
    int Resting(int pageIndex) const;
    void DrawPlainTabFace(TCanvas& canvas, int pageIndex, int state, RECT r, HDC dc);
    void DrawRotatedCaption(TCanvas& canvas, const std::string& caption, const TsTabLayout& layout, TColor color);
    void FillTabStrip(TBitmap& cache, const TsBackgroundSource& backdrop);
    void RepaintHotTab(int pageIndex);
    void SendPadding();
    bool SkinCommand(TMessage& message);
    void RefreshFromSkin(TMessage& message);
    // The arrows of a printed control drawn where they stand.
    void PrintUpDown(HDC dc);
    // A tab's hint is its page's; true when the cursor is on a tab.
    bool ShowTabHint(TMessage& message);
    void AfterStandardProcessing(TMessage& message);
    void PaintMessage(TMessage& message);
    // The frame paint of the skinned control, drawn only where the background erase does not
    // draw (a background that is not plain, the focus or a dropped-down menu tab).
    void NonClientPaintSkinned(TMessage& message);
    // The page area's frame from the cache, the tab strip and the active page and tab left out.
    void PaintFrameAroundActivePage();
    // The messages of the control without skin.
    void PlainMessage(TMessage& message);
    void TrackTabsUnderMouse(TMessage& message);
    void MouseLeave(TMessage& message);
    bool ClickTab(TMessage& message);
    // The selection notifications of the tab window: a page change animated through the skin
    // manager's page-change effect.
    void SelectionNotify(TMessage& message);
    bool PageChangeAnimated() const;
    // A menu tab's text as the tab window gets it carries room for the arrow beside the caption.
    bool GiveMenuTabRoom(TMessage& message, TCITEMA& roomy, std::string& roomyText);
    // An owner-drawn tab: the skinned face, then OnDrawTab for the rest.
    void DrawOwnerTab(int pageIndex, int state, RECT r, TBitmap& face, HDC dc);
    void CloseTab(int pageIndex);
    void DropDownMenu(int pageIndex);
    bool KeyAllowed(WPARAM key);

    bool showCloseBtns_ = false;
    bool showFocus_ = true;
    std::string closeBtnSkin_;
    int tabPadding_ = 0;
    bool rotateCaptions_ = false;
    bool activeIsBold_ = false;
    int visibleTabsAtPaint_ = 0;
    int hotTab_ = -1;
    int hotClose_ = -1;
    int pressedClose_ = -1;
    bool closePressed_ = false;
    int droppedDownTab_ = -1;
    int closeGlyph_ = -1;
    int closeWidth_ = kCloseButtonSize;
    int closeHeight_ = kCloseButtonSize;
    bool paddingUpdate_ = false;
    bool pageChangeCovered_ = false;
    int pagesAtAdapterRequest_ = 0;
    std::unique_ptr<TacSpinWnd> upDown_;
    TsTabSheet* newDockSheet_ = nullptr;  // the page a client docks into, while it docks
};

}  // namespace parch
