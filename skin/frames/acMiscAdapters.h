#pragma once
// Adapters of picture statics: TacIconWnd draws the icon or bitmap a static shows over its
// skinned background; TacEdgeWnd lets a static with a sunken edge paint itself and gives it a
// frame from the skin. TacMnuWnd gives popup-menu windows their skinned border and background
// and shows them first fully transparent, then with the menus' opacity.
#include <string>
#include <vector>

#include "skin/frames/acEditAdapters.h"

#include "skin/frames/acStaticAdapters.h"

namespace parch {

class TacIconWnd : public TacStaticWnd {
public:
    TacIconWnd(HWND handle, TsSkinManager* manager, const std::string& section, TWinControl* ownerControl = nullptr);
    // The static shows a bitmap (not an icon or cursor).
    bool IsBitmap() const { return isBitmap_; }

protected:
    // Draws the static's image, when it has one, into the cache at (0, 0). The image
    // stays the static's: it is read again at every paint and never freed here.
    bool DrawFace() override;

private:
    // False when the static has no picture of that kind.
    bool DrawIcon();
    bool DrawBitmap();

    bool isBitmap_ = false;
};

class TacEdgeWnd : public TacStaticWnd {
public:
    TacEdgeWnd(HWND handle, TsSkinManager* manager, const std::string& section, TWinControl* ownerControl = nullptr);
    // Paints the skin's frame over the window's edge; a null DC means the window DC.
    void PaintEdge(HDC given);

protected:
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
};

class TacMnuWnd : public TacScrollWnd {
public:
    TacMnuWnd(HWND handle, TsSkinManager* manager, const std::string& section, bool repaint);
    ~TacMnuWnd() override;

    TsCommonData& SkinData() { return skinData_; }
    // The border has been painted once.
    bool Shown() const { return shown_; }
    bool NeedsRepaint() const { return needsRepaint_; }
    // Paints the menu's face into the cache when its background changed.
    void PrepareCache();

protected:
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    TsCommonData* AdapterSkinData() override { return &skinData_; }

private:
    LRESULT OnWindowGoing(UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT OnSkinCommand(WPARAM wParam, LPARAM lParam);
    LRESULT OnEraseBackground(WPARAM wParam);
    LRESULT OnWindowPosChanging(WPARAM wParam, LPARAM lParam);
    LRESULT OnNcPaint();

    TsCommonData skinData_{nullptr, true};
    bool shown_ = false;
    bool needsRepaint_ = false;
};

// The adapters of the popup-menu windows the creation hook adapted, in the order made; an entry
// is null once its adapter is gone.
const std::vector<TacMnuWnd*>& MenuWndList();
// Gives a popup-menu window its adapter while the default manager skins popups; null when it
// gets none (already skinned, no manager, popups not skinned).
TacMnuWnd* AdaptPopupMenuWindow(HWND window);
// Frees every adapter of the list and empties it.
void FreeMenuWnds();

}  // namespace parch
