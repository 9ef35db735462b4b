#pragma once
// Adapters of tab controls the skinned classes did not create: the tab control itself
// (TacTabControlWnd: page frame and tabs from the skin's page-control and tab sections, its
// scroll arrows kept skinned by a spin adapter), a page control holding page windows
// (TacPageControlWnd), and each such page (TacPageWnd), which shows what lies behind it.
#include <memory>
#include <string>
#include <vector>

#include "skin/engine/sConst.h"
#include "skin/frames/acAdapterPaint.h"
#include "skin/frames/acSpinAdapters.h"
#include "skin/frames/acStaticAdapters.h"

namespace parch {

// Where the tabs stand: from the live style.
enum class TacTabPosition { Top = 0, Bottom = 1, Left = 2, Right = 3 };
// What the tabs look like: flat buttons are tested first.
enum class TacTabKind { Tabs = 0, Buttons = 1, FlatButtons = 2 };

// The row of a tab within rowCount rows, from its rectangle and the tabs' area. One row, or a tab
// whose rectangle is empty, is row 1.
int TabRowOf(TacTabPosition position, int rowCount, RECT tab, RECT tabsArea);

// A tab rectangle as the skin draws it, grown or shrunk from the control's item rectangle.
RECT SkinTabRect(RECT item, TacTabPosition position, TacTabKind kind, bool selected);

class TacTabControlWnd : public TacPaintedWnd {
public:
    TacTabControlWnd(HWND handle, TsSkinManager* manager, const std::string& section,
                     TWinControl* ownerControl = nullptr);
    ~TacTabControlWnd() override;

    TacTabPosition TabPosition() const;
    TacTabKind TabKind() const;
    int ItemCount() const;
    int Selected() const;
    int RowCount() const;

    virtual RECT DisplayRect() const;
    virtual RECT FrameRect() const;
    RECT TabsAreaRect() const;
    // Empty for an index that is no tab.
    RECT TabRect(int index, bool selected) const;
    int TabRow(int index) const;
    // The section the face is painted with as the control stands.
    std::string FaceSection() const;

    // The adapter of the tab control's scroll arrows, or null when it has none.
    TacSpinWnd* UpDownAdapter() const { return upDown_.get(); }
    void UpdateUpDownAdapter();
    // Paints the whole control into the DC (null: the window's own DC).
    void PaintAll(HDC given);

protected:
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    LRESULT TabWndProc(UINT msg, WPARAM wParam, LPARAM lParam);

private:
    void PaintTabsArea(TBitmap& cache);
    void PaintTab(int index, int state, POINT offset, TBitmap& target);
    void DrawTabToDC(int index, int state, HDC dc);
    void WriteTabFace(TBitmap& bitmap, RECT r, const std::string& text, int image, int sectionIndex, int state);

    std::unique_ptr<TacSpinWnd> upDown_;
    SIZE lastPaintSize_{};
};

class TacPageWnd;
class TTabSheet;

class TacPageControlWnd : public TacTabControlWnd {
public:
    TacPageControlWnd(HWND handle, TsSkinManager* manager, const std::string& section,
                      TWinControl* ownerControl = nullptr);
    ~TacPageControlWnd() override;
    // Gives every page window that has no adapter one of its own.
    void AdaptPages();
    const std::vector<std::unique_ptr<TacPageWnd>>& Pages() const { return pages_; }

protected:
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void AdaptPage(HWND window, TTabSheet* sheet);

    std::vector<std::unique_ptr<TacPageWnd>> pages_;
};

class TacPageWnd : public TacPaintedWnd {
public:
    TacPageWnd(HWND handle, TsSkinManager* manager, const std::string& section, TWinControl* ownerControl = nullptr);
    // Paints the page from its parent's backdrop into the DC.
    void PaintPage(HDC dc);
    // The framework's tab sheet the page window belongs to; null for a bare window.
    TTabSheet* Page = nullptr;

protected:
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    bool HandlePageCommand(WPARAM wParam, LPARAM lParam, LRESULT& result);
    void PaintTabSideStrip(HDC dc, const TacWndGeometry& g, const TsBackgroundRequest& request);
};

}  // namespace parch
