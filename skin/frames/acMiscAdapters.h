#pragma once
// Adapters of picture statics: TacIconWnd draws the icon or bitmap a static shows over its
// skinned background; TacEdgeWnd lets a static with a sunken edge paint itself and gives it a
// frame from the skin.
#include <string>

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

}  // namespace parch
