#pragma once
// What the adapter families share for painting a window the library did not create: where the
// window lies in its parent, its face painted from a skin section into the skin data's cache
// over what lies behind it, the system's fonts, and the copy of the cache to the window.
#include <cstdint>
#include <functional>
#include <string>

#include "framework/graphics/Graphics.h"
#include "platform/win/WinUser.h"

namespace parch {

class TsCommonData;
class TsSkinManager;
class TBitmap;
class TControl;

struct TacWndGeometry {
    HWND parent = nullptr;
    RECT windowRect{};
    POINT posInParent{};
    SIZE size{};
    RECT parentRect{};
};

// The window's rectangle, its parent's, and its top-left in the parent's client coordinates.
TacWndGeometry GetWindowGeometry(HWND window);

// A font of the system's non-client metrics: 1 caption, 2 small caption, 3 menu, 4 status,
// 5 message. Null for any other kind or when the metrics cannot be read. The caller owns it.
HFONT CreateSystemFont(int kind);

// A font of the kind kept for the life of the object that paints with it, made once.
class TacSystemFont {
public:
    explicit TacSystemFont(int kind, bool underline = false);
    // Null when the system has no such font.
    TFont* Font() { return valid_ ? &font_ : nullptr; }

private:
    TFont font_;
    bool valid_ = false;
};

// Skin data of an adapter that has no control of its own: section and manager set, the cache
// made at once.
void InitAdapterSkinData(TsCommonData& data, TsSkinManager* manager, const std::string& section,
                         const char* defaultSection);

// The answer kind of a backdrop query whose window is waiting to paint itself.
inline constexpr std::uint8_t kBackdropParentUpdating = 3;

// Whether the data's face has a hot look: its borders mask has more than one frame or its
// section more than one state.
bool HasHotState(const TsCommonData& data);

// Paints the window's face into the data's cache when its background changed: the section in
// the state (below 0: hot when the window has the focus or the mouse and the face has a hot
// look) over the parent's backdrop, or with plainFrame a window-coloured face framed in the
// skin's border colour. A disabled ownerControl's face takes the disabled look the window asks
// for (skin command 35; faded by default): adapters that fade their face themselves give none.
// A height at or above 0 paints the face only that high, at the window's top.
// False while the parent's painting waits (the data is marked updating, the cache stays marked).
bool UpdateWndCache(TsCommonData& data, HWND window, bool plainFrame, int state = -1,
                    TControl* ownerControl = nullptr, int height = -1);

// After a window painted its frame into the cache, lets the rounded corners of the skin's
// borders mask (frame of the state) show what lies behind the window: each corner pixel whose
// mask pixel is the key colour takes the parent's backdrop. Nothing in dialog mode, without a
// valid borders mask or cache, or for a window one pixel wide or high.
void FillMaskCornersFromBackdrop(TsCommonData& data, int state, HWND window, bool dialogMode);

// The section's colours of the state: its background and its font colour.
TColor SectionColor(const TsCommonData& data, bool hot);
TColor SectionFontColor(const TsCommonData& data, bool hot);

// What lies behind the window laid over the rectangle R of the bitmap (R in window
// coordinates): the parent's backdrop picture at that place, else its colour.
void CopyParentBackdrop(TBitmap& bitmap, HWND window, RECT r);

// Runs the painter with the DC's origin moved to the window's client area and its clip cut to
// it, for a DC whose origin stands for the window's top-left corner (a print of the window).
void PaintClientPartInto(HWND window, HDC dc, const std::function<void(HDC)>& paint);

// Prints each visible child window of the window, with its frame and its own children, at its
// place into a DC whose origin stands for the window's top-left corner; the lowest in the
// z-order first, and only inside the window's client area, as the screen shows them.
void PrintChildWindows(HWND window, HDC dc);

// Copies the whole cache to the DC at (0, 0).
void CopyCacheToDC(TsCommonData& data, HDC dc);

// Blends every pixel of the cache (the key colour apart) 60 percent toward what lies behind
// the window: the look of a disabled control.
void FadeCacheToBackdrop(TsCommonData& data, HWND window);

// The text of the window (WM_GETTEXT), as UTF-8.
std::string ReadWindowText(HWND window);

// The "CAPTION" plate behind a title's text: the section (index given) painted into box inflated
// by (4, 2), kept inside the image's top bandRows rows, over a copy of those rows.
void PaintCaptionPlate(TBitmap& image, int sectionIndex, RECT box, int bandRows, int state, TsSkinManager* manager);

}  // namespace parch
