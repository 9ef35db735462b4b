/*
 * Skins owner-drawn menus with one TsSkinableMenus object per skin manager, which SkinableMenusOf
 * creates on demand. HookComponentTree walks the application's components, giving menu-bar items
 * menu-line handlers and popup items popup handlers; switching off removes only handlers this
 * object set. Measuring reports item sizes for the menu system. Drawing fetches a popup background
 * from a unit-wide cache keyed by the popup's first item, building it on first use, paints each
 * item onto a bitmap taken from it and copies that to the menu's canvas. Menu-bar items are drawn
 * over the provider's menu-line image instead.
 */
#include "skin/frames/sSkinMenus.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>

#include "framework/Application.h"
#include "framework/Screen.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DrawText.h"
#include "platform/gdi/Rects.h"
#include "platform/gdi/Regions.h"
#include "platform/gdi/TextLayout.h"
#include "platform/win/MenuBar.h"
#include "platform/win/Messages.h"
#include "platform/win/Painting.h"
#include "platform/win/SysCommand.h"
#include "platform/win/SystemValues.h"
#include "platform/win/WindowLife.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "skin/engine/sConst.h"
#include "skin/engine/sControlQueries.h"
#include "skin/engine/sMaskPaint.h"
#include "skin/engine/sPixelBlend.h"
#include "skin/engine/sPressedControl.h"
#include "skin/engine/sSectionPaint.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sSkinTables.h"
#include "skin/engine/sSkinText.h"
#include "skin/frames/sSkinProvider.h"

namespace parch {

namespace {

// The text format flag of a caption alignment.
UINT TextAlignmentFlag(TAlignment alignment) {
    // Any alignment other than right-justified or centred gives DT_LEFT.
    return alignment == taRightJustify ? DT_RIGHT : alignment == taCenter ? DT_CENTER : DT_LEFT;
}

// DrawItem peeks for any message in the range between these two numbers before posting one, so at
// most one border request from it waits in the application's queue.
constexpr UINT kMenuBorderOfItemMessage = 0xBCB3;
constexpr UINT kMenuBorderOfWindowMessage = 0xBCB4;
// Shifted into the high word of SkinCommandMessage's wParam by PaintMenuBorder; only a zero reply
// to the first lets the region be set.
constexpr int kCmdHasRegion = 8;
constexpr int kCmdSetRegion = 14;
// The popup window's own frame: client (x, y) lies at (x + 3, y + 3) of the background.
constexpr int kPopupFrame = 3;
// An item with this name as first of its popup gets no extra line, whatever the event would say.
constexpr const char* kSkinSelectItemName = "SkinSelectItem";
// Kept when no OnGetMenuExtraLineData handler is assigned or the handler leaves the caption
// unchanged.
constexpr const char* kDefaultExtraLineCaption = "Use OnGetExtraLineData event";

// The cache of prepared popup backgrounds.
struct MenuBgRecord {
    // The key of the record: the first child of the items' parent, shared by every item of one
    // popup.
    TMenuItem* FirstItem = nullptr;
    std::unique_ptr<TBitmap> Background;
    // The popup window the background was built for, if known; GetMenuBgInfo can look a record up
    // by it when no item is given.
    HWND Wnd = nullptr;
    // The extra line's visibility as the request answered it when the background was built;
    // ExtraLineWidth also checks UseExtraLine.
    bool HaveExtraLine = false;
};

// A function-local static, created on first use and living for the rest of the program; records
// leave it only all at once, through ClearMenuBgCache.
std::vector<MenuBgRecord>& MenuBgCache() {
    static std::vector<MenuBgRecord> cache;
    return cache;
}

// The background pointer stays valid while the record exists, even when the vector grows, because
// the bitmap lives on the heap behind the unique_ptr.
TacMenuBgInfo InfoOf(const MenuBgRecord& record) {
    return TacMenuBgInfo{record.FirstItem, record.Background.get(), record.Wnd, record.HaveExtraLine};
}

// Set by MeasureItem, and read and written through MenusInUse and SetMenusInUse.
bool menusInUse = false;
// The kind of the item last measured or drawn, passed on to the menus' own OnDrawItem.
TsMenuItemType lastMenuItemType = smNormal;
// Both are set by BuildMenuBg from the first item of the popup built last, so DrawDivider uses the
// icon column width of that popup.
int lastGlyphWidth = 0;
int lastIconLineWidth = 0;

// Keyed by the manager's address: SkinableMenusOf fills a slot on first use, and
// ForgetSkinableMenus destroys the object.
std::map<const TsSkinManager*, std::unique_ptr<TsSkinableMenus>>& MenusRegistry() {
    static std::map<const TsSkinManager*, std::unique_ptr<TsSkinableMenus>> registry;
    return registry;
}

// The handlers are small callable types so that an item's event can be asked whether it holds
// this object's handler (an application's own handler is never touched).
struct SkinMenuDrawHandler {
    // The object whose method is called; HoldsHandlerOf compares it, so a handler set by another
    // TsSkinableMenus never matches.
    TsSkinableMenus* Menus;
    void operator()(TObject* sender, TCanvas& canvas, RECT rect, TOwnerDrawState state) const {
        Menus->DrawItem(sender, canvas, rect, state);
    }
};
struct SkinMenuMeasureHandler {
    TsSkinableMenus* Menus;
    void operator()(TObject* sender, TCanvas& canvas, int& width, int& height) const {
        Menus->MeasureItem(sender, canvas, width, height);
    }
};
struct SkinLineDrawHandler {
    TsSkinableMenus* Menus;
    void operator()(TObject* sender, TCanvas& canvas, RECT rect, TOwnerDrawState state) const {
        Menus->DrawMenuLineItem(sender, canvas, rect, state);
    }
};
struct SkinLineMeasureHandler {
    TsSkinableMenus* Menus;
    void operator()(TObject* sender, TCanvas& canvas, int& width, int& height) const {
        Menus->MeasureMenuLineItem(sender, canvas, width, height);
    }
};

// target<Handler>() yields a pointer only when the event stores exactly that handler type, so an
// application's own callable never matches and is never cleared.
template <typename Handler, typename Event>
bool HoldsHandlerOf(const Event& event, const TsSkinableMenus* menus) {
    const Handler* handler = event.template target<Handler>();
    return handler != nullptr && handler->Menus == menus;
}

// Every ampersand is removed, doubled ones too: "Save && Exit" becomes "Save  Exit".
std::string WithoutAmpersands(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
    return text;
}

// Skips leading dashes and stops at the next one: "--Tools--" gives "Tools", "-A-B-" gives "A",
// and a caption made only of dashes gives an empty string.
std::string FirstDashWord(const std::string& caption) {
    std::size_t start = caption.find_first_not_of('-');
    if (start == std::string::npos) return {};
    std::size_t end = caption.find('-', start);
    return caption.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// nearbyint follows the current rounding mode, which by default rounds halves to even: 12.5 gives
// 12 and 13.5 gives 14.
int MenuRoundHalfEven(double value) {
    return static_cast<int>(std::nearbyint(value));
}

int SectionIndexOf(TsSkinManager& manager, const std::string& name) {
    return GetSectionIndex(&manager, name);
}

bool SectionExists(TsSkinManager& manager, const std::string& name) {
    return IsValidSectionIndex(manager.Tables(), SectionIndexOf(manager, name));
}

// Sizes of zero or below copy nothing, so callers may pass computed extents that shrink to
// nothing.
void CopyBitmapRect(HDC target, int x, int y, int width, int height, TBitmap& source, int sx, int sy) {
    if (width <= 0 || height <= 0) return;
    BitBlt(target, x, y, width, height, source.Canvas().Handle(), sx, sy, SRCCOPY);
}

}  // namespace

// Both bitmaps are read and written as rows of 32-bit pixels. Negative origins are clipped first:
// with sx = -2, x = 5 and width 10, the copy starts at x = 7, sx = 0, width 8.
void CopyPixels32(TBitmap& dst, int x, int y, TBitmap& src, int sx, int sy, int width, int height) {
    if (sx < 0) {
        x -= sx;
        width += sx;
        sx = 0;
    }
    if (sy < 0) {
        y -= sy;
        height += sy;
        sy = 0;
    }
    if (x < 0) {
        sx -= x;
        width += x;
        x = 0;
    }
    if (y < 0) {
        sy -= y;
        height += y;
        y = 0;
    }
    // Then the copy is cut to what fits in both bitmaps from the shifted origins; a copy wholly
    // outside either bitmap ends with a size of zero or less and copies nothing.
    width = std::min({width, dst.Width() - x, src.Width() - sx});
    height = std::min({height, dst.Height() - y, src.Height() - sy});
    if (width <= 0 || height <= 0) return;
    for (int row = 0; row < height; ++row)
        std::memcpy(reinterpret_cast<std::uint32_t*>(dst.ScanLine(y + row)) + x,
                    reinterpret_cast<const std::uint32_t*>(src.ScanLine(sy + row)) + sx,
                    static_cast<size_t>(width) * 4);
}

namespace {

std::unique_ptr<TBitmap> NewItemBitmap(int width, int height) {
    // Negative sizes become zero, so an item narrower than the extra line yields an empty bitmap
    // instead of a failure.
    auto bitmap = std::make_unique<TBitmap>(std::max(width, 0), std::max(height, 0), pf32bit);
    return bitmap;
}

// The item must have a parent; the result is null for the parent's last child, visible or not.
TMenuItem* NextSibling(TMenuItem* item) {
    TMenuItem* parent = item->Parent();
    int index = parent->IndexOf(item);
    return index + 1 < parent->Count() ? parent->Items(index + 1) : nullptr;
}

// True only if the item is the parent's first visible child; an invisible item, or a parent with
// no visible children, gives false.
bool IsFirstVisible(TMenuItem* item) {
    TMenuItem* parent = item->Parent();
    for (int i = 0; i < parent->Count(); ++i)
        if (parent->Items(i)->Visible()) return parent->Items(i) == item;
    return false;
}

bool IsLastVisible(TMenuItem* item) {
    TMenuItem* parent = item->Parent();
    for (int i = parent->Count() - 1; i >= 0; --i)
        if (parent->Items(i)->Visible()) return parent->Items(i) == item;
    return false;
}

// Side of the square the skinned system menu's item pictures are drawn in.
constexpr int kSystemGlyphSide = 9;

// The picture of a skinned system menu item (minimize, maximize, restore, close) as the bars,
// boxes and cross of the caption buttons, in the colour given (0xRRGGBB), with its top-left
// corner at `at`. They are drawn rather than taken from a symbol font: no font here holds those
// symbols, and any other font shows its plain letters ("0", "1", "2", "r") in their place.
bool DrawSystemMenuGlyph(TBitmap& bitmap, UINT command, POINT at, std::uint32_t colour) {
    // plot writes an opaque pixel into a 32-bit bitmap and ignores points outside it, so a glyph
    // placed near an edge is clipped.
    constexpr int n = kSystemGlyphSide;
    auto plot = [&](int x, int y) {
        const int px = at.x + x, py = at.y + y;
        if (px < 0 || py < 0 || px >= bitmap.Width() || py >= bitmap.Height()) return;
        reinterpret_cast<std::uint32_t*>(bitmap.ScanLine(py))[px] = 0xFF000000u | colour;
    };
    // Fills the half-open box [left, right) by [top, bottom).
    auto bar = [&](int left, int top, int right, int bottom) {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) plot(x, y);
    };
    // A window: an outline with a thick title edge.
    auto window = [&](int left, int top, int right, int bottom) {
        bar(left, top, right, top + 2);
        bar(left, bottom - 1, right, bottom);
        bar(left, top, left + 1, bottom);
        bar(right - 1, top, right, bottom);
    };
    switch (command) {
        // With a side of 9: a bar two rows high, rows 7 and 8, over columns 1 to 7.
        case SC_MINIMIZE: bar(1, n - 2, n - 1, n); return true;
        // Title rows 0 and 1, bottom row 8, and side columns 0 and 8.
        case SC_MAXIMIZE: window(0, 0, n, n); return true;
        case SC_RESTORE:
            // The back window shows only where the front one leaves it.
            bar(3, 0, n, 2);
            bar(3, 2, 4, 3);
            bar(n - 1, 0, n, n - 3);
            bar(n - 3, n - 4, n, n - 3);
            window(0, 3, n - 3, n);
            return true;
        case SC_CLOSE:
            // Each row i gets a two-pixel run starting at column i and another ending at column 8
            // - i, so the two diagonals cross in the middle; row 0 has columns 0 to 1 and 7 to 8.
            for (int i = 0; i < n; ++i) {
                bar(i, i, std::min(n, i + 2), i + 1);
                bar(std::max(0, n - 2 - i), i, n - i, i + 1);
            }
            return true;
        // Any other command draws nothing; DrawItem ignores the result.
        default: return false;
    }
}

bool InSystemMenu(const TMenuItem& item) {
    // rfind with a start position of 0 matches only at the front, so this tests for a name
    // starting with "acSysMenu".
    const TMenu* menu = item.GetParentMenu();
    return menu != nullptr && menu->Name().rfind("acSysMenu", 0) == 0;
}

// Magenta runs of a mask's first frame rows, as rectangles at the given y of the target.
void CollectMaskHoles(const TsMaskData& mask, int sourceRow, int rows, int targetY, int targetWidth,
                      std::vector<RECT>& holes) {
    // A mask without a picture yields no holes.
    TBitmap* picture = MaskImage(mask);
    if (picture == nullptr) return;
    int frameWidth = MaskFrameWidth(mask);
    // Each side of the frame is as wide as the larger of its own width and the common border
    // width.
    int left = std::max<int>(mask.LeftWidth, mask.CommonBorderWidth);
    int right = std::max<int>(mask.RightWidth, mask.CommonBorderWidth);
    for (int row = 0; row < rows; ++row) {
        int sy = mask.SourceRect.top + sourceRow + row;
        if (sy < 0 || sy >= picture->Height()) continue;
        auto* line = reinterpret_cast<const std::uint32_t*>(picture->ScanLine(sy));
        // The frame may reach past the picture, which holds no key pixel there.
        auto keyAt = [&](int x) {
            // Past the picture's left or right edge there is no key pixel, so the run ends there.
            const std::int64_t sx = std::int64_t{mask.SourceRect.left} + x;
            return sx >= 0 && sx < picture->Width() && IsSkinKeyPixel(line[sx]);
        };
        auto scan = [&](int from, int to, int targetX) {
            // Columns from..to are walked with one extra step at x == to that counts as no key,
            // closing a run that reaches the end. Each run becomes a one-row rectangle moved by
            // targetX - from.
            int run = -1;
            for (int x = from; x <= to; ++x) {
                bool key = x < to && keyAt(x);
                if (key && run < 0) run = x;
                if (!key && run >= 0) {
                    holes.push_back(RECT{targetX + run - from, targetY + row, targetX + x - from, targetY + row + 1});
                    run = -1;
                }
            }
        };
        // Left border columns go to the target's left edge. Right border columns go to its right
        // edge: with frameWidth 20, right 4 and target width 100, frame column 16 lands at x 96.
        scan(0, std::min(left, frameWidth), 0);
        scan(std::max(0, frameWidth - right), frameWidth, targetWidth - std::min(right, frameWidth));
    }
}

}  // namespace

// ---- Unit state

struct TsSkinableMenus::ExtraLineRequest {
    // RequestExtraLine resets a request to these defaults before every query, so nothing carries
    // over from a previous popup.
    std::string Section = "EXTRALINE";
    std::string Caption = kDefaultExtraLineCaption;
    std::unique_ptr<TBitmap> Glyph;
    bool LineVisible = true;
};

// Drops every prepared background; each popup's next measure or draw finds none, and its next draw
// builds one again.
void ClearMenuBgCache() {
    MenuBgCache().clear();
}
int MenuBgCacheCount() {
    return static_cast<int>(MenuBgCache().size());
}
bool MenusInUse() {
    return menusInUse;
}
void SetMenusInUse(bool value) {
    menusInUse = value;
}

TsSkinableMenus& SkinableMenusOf(TsSkinManager& manager) {
    // operator[] adds an empty slot for a new manager, which is then filled; later calls return
    // the same object.
    auto& slot = MenusRegistry()[&manager];
    if (!slot) slot = std::make_unique<TsSkinableMenus>(&manager);
    return *slot;
}

void ForgetSkinableMenus(TsSkinManager& manager) {
    MenusRegistry().erase(&manager);
}

// ---- Item classification

bool IsCaptionItem(const TMenuItem& item) {
    // A caption item is any non-divider whose text has at least two characters and starts and ends
    // with a dash, such as "-Tools-".
    const std::string& caption = item.Caption();
    return !item.IsLine() && caption.size() >= 2 && caption.front() == '-' && caption.back() == '-';
}

bool IsMenuLineItem(const TMenuItem& item) {
    // True only for the direct children of a main menu's root, which are the entries of the menu
    // bar.
    const TMenu* menu = item.GetParentMenu();
    return dynamic_cast<const TMainMenu*>(menu) != nullptr && item.Parent() == menu->Items();
}

bool IsInLaterColumn(const TMenuItem& item) {
    // Scanning from the top, a break on any earlier item or on this one puts it in a later column.
    // For A, B (break), C, only A is in the first column.
    TMenuItem* parent = item.Parent();
    if (parent == nullptr) return false;
    for (int i = 0; i < parent->Count(); ++i) {
        if (parent->Items(i)->Break() != mbNone) return true;
        if (parent->Items(i) == &item) break;
    }
    return false;
}

// On a right-to-left system a popup reads right to left unless its menu is left to right; the
// menu line only when its menu is right to left.
bool PopupReadsRightToLeft(const TMenuItem& item) {
    const TMenu* menu = item.GetParentMenu();
    // Any mode other than left to right counts, but only while the system reports middle-eastern
    // support enabled.
    return menu != nullptr && menu->BiDiMode() != bdLeftToRight && GetSystemMetrics(SM_MIDEASTENABLED) != 0;
}

bool MenuLineReadsRightToLeft(const TMenuItem& item) {
    const TMenu* menu = item.GetParentMenu();
    return menu != nullptr && menu->BiDiMode() == bdRightToLeft && GetSystemMetrics(SM_MIDEASTENABLED) != 0;
}

// Reverses each row of 32-bit pixels, which mirrors the bitmap left to right.
void MirrorMenuBackground(TBitmap& bitmap) {
    for (int y = 0; y < bitmap.Height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(bitmap.ScanLine(y));
        std::reverse(row, row + bitmap.Width());
    }
}

SIZE GetGlyphSize(const TMenuItem& item, bool bitmapOnly) {
    // The item's bitmap wins when it has one; bitmapOnly stops there with 0 by 0. Otherwise the
    // size is that of the item's image list, or 16 by 16 when there is none.
    auto& self = const_cast<TMenuItem&>(item);
    if (!self.Bitmap().Empty()) return SIZE{self.Bitmap().Width(), self.Bitmap().Height()};
    if (bitmapOnly) return SIZE{0, 0};
    if (const TCustomImageList* images = item.ImageList()) return SIZE{images->Width(), images->Height()};
    return SIZE{16, 16};
}

// ---- TsSkinableMenus

TsSkinableMenus::TsSkinableMenus(TsSkinManager* owner) : manager_(owner), captionFont_(std::make_unique<TFont>()) {}

TsSkinableMenus::~TsSkinableMenus() {
    // After this, Skinned reports false for any call still reaching this object.
    manager_ = nullptr;
}

bool TsSkinableMenus::Skinned() const {
    // Both the manager and its skin must be active; ApplySkinState looks only at SkinActive.
    return manager_ != nullptr && manager_->Active() && manager_->SkinData().SkinActive;
}

void TsSkinableMenus::ApplySkinState() {
    SetActive(manager_ != nullptr && manager_->SkinData().SkinActive);
}

void TsSkinableMenus::SetActive(bool value) {
    // A repeated value does nothing; UpdateMenus, called directly, rehooks every time.
    if (value == menusActive_) return;
    menusActive_ = value;
    UpdateMenus(value);
}

void TsSkinableMenus::UpdateMenus(bool value) {
    menusActive_ = value;
    // Without an application object nothing gets hooked, though the flag is still updated.
    if (Application == nullptr) return;
    HookComponentTree(*Application, value);
}

// Recurses over every owned component. A main menu's bar items get menu-line handlers and their
// submenus get popup handlers only when popups are skinned. Loose items are hooked only when they
// do not belong to a main menu, since those were handled with their menu.
void TsSkinableMenus::HookComponentTree(TComponent& component, bool value) {
    bool popups = manager_ != nullptr && manager_->SkinnedPopups();
    for (int i = 0; i < component.ComponentCount(); ++i) {
        TComponent* child = component.Components(i);
        if (auto* mainMenu = dynamic_cast<TMainMenu*>(child)) {
            HookMainMenu(mainMenu, value);
            for (int k = 0; k < mainMenu->Items()->Count(); ++k)
                HookItemTree(mainMenu->Items()->Items(k), value && popups);
        } else if (auto* popupMenu = dynamic_cast<TPopupMenu*>(child)) {
            HookPopupMenu(popupMenu, value && popups);
        } else if (auto* item = dynamic_cast<TMenuItem*>(child)) {
            if (dynamic_cast<TMainMenu*>(item->GetParentMenu()) == nullptr) HookItemTree(item, value && popups);
        }
        HookComponentTree(*child, value);
    }
}

bool TsSkinableMenus::HasPopupHandlers(const TMenuItem& item) const {
    // Both the draw and the measure handler must be this object's own; one alone counts as not
    // hooked.
    return HoldsHandlerOf<SkinMenuDrawHandler>(item.OnAdvancedDrawItem, this) &&
           HoldsHandlerOf<SkinMenuMeasureHandler>(item.OnMeasureItem, this);
}

bool TsSkinableMenus::HasMenuLineHandlers(const TMenuItem& item) const {
    return HoldsHandlerOf<SkinLineDrawHandler>(item.OnAdvancedDrawItem, this) &&
           HoldsHandlerOf<SkinLineMeasureHandler>(item.OnMeasureItem, this);
}

void TsSkinableMenus::SetPopupHandlers(TMenuItem& item, bool value) {
    // Switching on fills only empty events, so an application's own handler stays in place and the
    // item is then left unskinned.
    if (value) {
        if (!item.OnAdvancedDrawItem) item.OnAdvancedDrawItem = SkinMenuDrawHandler{this};
        if (!item.OnMeasureItem) item.OnMeasureItem = SkinMenuMeasureHandler{this};
        return;
    }
    // Switching off clears only handlers that this object set.
    if (HoldsHandlerOf<SkinMenuDrawHandler>(item.OnAdvancedDrawItem, this)) item.OnAdvancedDrawItem = nullptr;
    if (HoldsHandlerOf<SkinMenuMeasureHandler>(item.OnMeasureItem, this)) item.OnMeasureItem = nullptr;
}

void TsSkinableMenus::SetMenuLineHandlers(TMenuItem& item, bool value) {
    // Unlike popup items, bar items get their handlers unconditionally, replacing whatever was
    // assigned.
    if (value) {
        item.OnAdvancedDrawItem = SkinLineDrawHandler{this};
        item.OnMeasureItem = SkinLineMeasureHandler{this};
        return;
    }
    if (HoldsHandlerOf<SkinLineDrawHandler>(item.OnAdvancedDrawItem, this)) item.OnAdvancedDrawItem = nullptr;
    if (HoldsHandlerOf<SkinLineMeasureHandler>(item.OnMeasureItem, this)) item.OnMeasureItem = nullptr;
}

void TsSkinableMenus::HookPopupMenu(TPopupMenu* menu, bool value) {
    if (menu == nullptr) return;
    // Owner drawing also needs the manager to skin popups, while the handlers and the animation
    // flag follow value alone.
    bool on = value && manager_ != nullptr && manager_->SkinnedPopups();
    menu->SetOwnerDraw(on);
    // The skinned popup comes up at once, its border painted as it appears.
    if (value)
        menu->SetMenuAnimation(menu->MenuAnimation() | maNone);
    else
        menu->SetMenuAnimation(menu->MenuAnimation() & ~maNone);
    // A std::function lets the lambda call itself, so handlers reach every item at every depth.
    std::function<void(TMenuItem*)> walk = [&](TMenuItem* parent) {
        for (int i = 0; i < parent->Count(); ++i) {
            SetPopupHandlers(*parent->Items(i), value);
            walk(parent->Items(i));
        }
    };
    walk(menu->Items());
}

void TsSkinableMenus::HookItemTree(TMenuItem* item, bool value) {
    if (item == nullptr) return;
    for (int i = 0; i < item->Count(); ++i) {
        TMenuItem* child = item->Items(i);
        // Bar items are skipped only when switching on, since they get menu-line handlers
        // elsewhere; switching off clears popup handlers from them as well.
        if (!(value && IsMenuLineItem(*child))) SetPopupHandlers(*child, value);
        HookItemTree(child, value);
    }
}

void TsSkinableMenus::HookMainMenu(TMainMenu* menu, bool value) {
    if (menu == nullptr) return;
    TMenuItem* root = menu->Items();
    for (int i = 0; i < root->Count(); ++i) {
        TMenuItem* item = root->Items(i);
        // With an active manager that does not skin popups, the loop ends at the first item,
        // leaving every bar item without handlers and the owner-draw setting unchanged.
        if (value && manager_ != nullptr && manager_->Active()) {
            if (!manager_->SkinnedPopups()) return;
            SetMenuLineHandlers(*item, true);
        } else if (!value) {
            SetMenuLineHandlers(*item, false);
        }
    }
    // A menu being destroyed or one without items keeps its owner-draw setting.
    if (!(menu->ComponentState() & csDestroying) && root->Count() > 0) menu->SetOwnerDraw(value);
}

void TsSkinableMenus::HookItem(TMenuItem* item, bool value) {
    // Switching off removes only popup handlers. Switching on gives bar items menu-line handlers,
    // and other items popup handlers only while popups are skinned.
    if (item == nullptr) return;
    if (!value) {
        SetPopupHandlers(*item, false);
    } else if (IsMenuLineItem(*item)) {
        SetMenuLineHandlers(*item, true);
    } else if (manager_ != nullptr && manager_->SkinnedPopups()) {
        SetPopupHandlers(*item, true);
    }
}

// ---- Measuring

void TsSkinableMenus::UseMenuFont(TCanvas& canvas, TMenuItem* item, bool bold) {
    // Starts from the screen's menu font, takes the charset of the menu's owner form when there is
    // one, then sets or clears bold.
    if (Screen != nullptr) canvas.Font().Assign(Screen->MenuFont());
    if (item != nullptr) {
        const TMenu* menu = item->GetParentMenu();
        if (TCustomForm* form = FindOwnerForm(const_cast<TMenu*>(menu)))
            canvas.Font().SetCharset(form->Font().Charset());
    }
    TFontStyles style = canvas.Font().Style();
    canvas.Font().SetStyle(bold ? (style | fsBold) : (style & ~fsBold));
}

int TsSkinableMenus::GetSkinBorderWidth() {
    // A negative SkinBorderWidth means not yet worked out; once set, the value is kept until it is
    // reset outside this method.
    if (SkinBorderWidth >= 0) return SkinBorderWidth;
    if (manager_ == nullptr) return 0;
    int index = manager_->FindOwnMaskIndex("MAINMENU", "BORDERSMASK");
    if (!IsValidMaskIndex(manager_->Tables(), index)) {
        SkinBorderWidth = 0;
    } else {
        int width = manager_->Tables().Masks[static_cast<size_t>(index)].CommonBorderWidth;
        // A mask whose common border width is zero or less counts as 3 pixels wide; a skin without
        // the mask gives 0.
        SkinBorderWidth = width <= 0 ? 3 : width;
    }
    return SkinBorderWidth;
}

int TsSkinableMenus::ExtraLineWidth(const TacMenuBgInfo& info) const {
    // Nonzero only when the manager supports extra lines and the popup's cached record has its
    // line visible.
    if (manager_ == nullptr || !manager_->MenuSupport.UseExtraLine || !info.HaveExtraLine) return 0;
    return manager_->MenuSupport.ExtraLineWidth;
}

int TsSkinableMenus::ItemHeight(TCanvas& canvas, TMenuItem* item) {
    if (Screen != nullptr) canvas.Font().Assign(Screen->MenuFont());
    // Dividers are 2 pixels high. Other items use 1.25 times the height of "W", rounded: a text
    // height of 13 gives 16.25, so 16, then the larger of that and the glyph height, plus two
    // margins. Caption items ignore the glyph.
    if (item->IsLine()) return 2;
    int text = MenuRoundHalfEven(canvas.TextHeight("W") * 1.25);
    if (IsCaptionItem(*item)) return text + 2 * Margin;
    return std::max(text, static_cast<int>(GetGlyphSize(*item, false).cy)) + 2 * Margin;
}

void TsSkinableMenus::RequestExtraLine(TMenuItem* firstItem, ExtraLineRequest& request) {
    request = ExtraLineRequest{};
    // The event is not asked for this item, and the line is hidden.
    if (firstItem != nullptr && firstItem->Name() == kSkinSelectItemName) {
        request.LineVisible = false;
        return;
    }
    // Without a handler the defaults stand: a visible line with the default caption in the
    // "EXTRALINE" section.
    if (!OnGetMenuExtraLineData) return;
    OnGetMenuExtraLineData(firstItem, request.Section, request.Caption, request.Glyph, request.LineVisible);
    request.Caption = WithoutAmpersands(request.Caption);
    // A hidden line drops any glyph the handler supplied.
    if (!request.LineVisible) request.Glyph.reset();
}

void TsSkinableMenus::MeasureItem(TObject* sender, TCanvas& canvas, int& width, int& height) {
    auto* item = dynamic_cast<TMenuItem*>(sender);
    // Measuring requires an item that has a parent and is not being destroyed.
    if (item == nullptr || (item->ComponentState() & csDestroying) || item->Parent() == nullptr) return;
    menusInUse = true;
    // Zero sizes make GetMenuBgInfo only look up, never build.
    TacMenuBgInfo info = GetMenuBgInfo(item, 0, 0, nullptr);
    lastMenuItemType = item->IsLine() ? smDivider : IsCaptionItem(*item) ? smCaption : smNormal;

    bool lineVisible = info.HaveExtraLine;
    // Before the background exists, the line's visibility comes straight from the event; the flag
    // keeps a handler that triggers measuring again from asking a second time.
    if (info.FirstItem == nullptr && !requestingExtraLine_) {
        requestingExtraLine_ = true;
        ExtraLineRequest request;
        RequestExtraLine(item->Parent()->Items(0), request);
        lineVisible = request.LineVisible;
        requestingExtraLine_ = false;
    }

    UseMenuFont(canvas, item, item->Default());
    // A caption item's text already has its dashes, so "-Tools-" is measured as "--Tools--".
    // Dividers measure no text, leaving the rectangle at zero width.
    std::string text = lastMenuItemType == smCaption   ? "-" + item->Caption() + "-"
                       : lastMenuItemType == smDivider ? std::string()
                                                       : item->Caption() + ShortCutToText(item->ShortCut());
    RECT r{0, 0, 0, 0};
    if (!text.empty())
        DrawText(canvas.Handle(), text.c_str(), static_cast<int>(text.size()), &r,
                 DT_CALCRECT | DT_NOCLIP | DT_EXPANDTABS | DT_SINGLELINE);
    int glyphWidth = GetGlyphSize(*item, false).cx;
    // Two glyph widths plus the text, three margins and the spacing; a 16-pixel glyph and 60
    // pixels of text give 92 + 3 * Margin + Spacing.
    width = 2 * glyphWidth + (r.right - r.left) + 3 * Margin + Spacing;
    bool useLine = manager_ != nullptr && manager_->MenuSupport.UseExtraLine && lineVisible;
    // Only first-column items are widened by the extra line.
    if (useLine && !IsInLaterColumn(*item)) width += manager_->MenuSupport.ExtraLineWidth;
    height = ItemHeight(canvas, item);
}

int TsSkinableMenus::MenuHeight(TCanvas& canvas, TMenuItem* item) {
    // The height of the tallest column: each break starts a new sum, so visible heights 20, 20,
    // then 20 with a break give columns of 40 and 20 and a result of 40.
    TMenuItem* parent = item->Parent();
    int best = 0;
    int column = 0;
    for (int i = 0; i < parent->Count(); ++i) {
        TMenuItem* child = parent->Items(i);
        if (!child->Visible()) continue;
        if (child->Break() != mbNone) column = 0;
        column += ItemHeight(canvas, child);
        best = std::max(best, column);
    }
    return best;
}

int TsSkinableMenus::MenuWidth(TCanvas& canvas, TMenuItem* item) {
    // Each column is its widest item plus 12, and each finished column adds 4 more. Items
    // measuring 100 then 80 with a break give 112 + 4 + 92 = 208. Measuring also updates
    // lastMenuItemType.
    TMenuItem* parent = item->Parent();
    int finished = 0;
    int column = 0;
    for (int i = 0; i < parent->Count(); ++i) {
        TMenuItem* child = parent->Items(i);
        if (!child->Visible()) continue;
        if (child->Break() != mbNone) {
            finished += column + 4;
            column = 0;
        }
        int width = 0, height = 0;
        MeasureItem(child, canvas, width, height);
        column = std::max(column, width + 12);
    }
    return finished + column;
}

// ---- Backgrounds

TacMenuBgInfo TsSkinableMenus::GetMenuBgInfo(TMenuItem* item, int width, int height, HWND window) {
    // With no item, the window alone finds a record. With an item, the record of its popup's first
    // child is returned; a missing one is built only when both sizes are positive, and may still
    // fail to appear when BuildMenuBg returns early.
    auto& cache = MenuBgCache();
    if (item == nullptr) {
        if (window == nullptr) return {};
        for (const auto& record : cache)
            if (record.Wnd == window) return InfoOf(record);
        return {};
    }
    TMenuItem* parent = item->Parent();
    if (parent == nullptr || parent->Count() == 0) return {};
    TMenuItem* first = parent->Items(0);
    for (const auto& record : cache)
        if (record.FirstItem == first) return InfoOf(record);
    if (width <= 0 || height <= 0) return {};
    BuildMenuBg(first, width, height, window);
    for (const auto& record : cache)
        if (record.FirstItem == first) return InfoOf(record);
    return {};
}

void TsSkinableMenus::PaintExtraLine(TBitmap& target, int height, const ExtraLineRequest& request,
                                     TMenuItem* firstItem) {
    // Nothing is painted when the request names a section the skin lacks.
    int sectionIndex = SectionIndexOf(*manager_, request.Section);
    if (!IsValidSectionIndex(manager_->Tables(), sectionIndex)) return;
    int sbw = GetSkinBorderWidth();
    int stripWidth = manager_->MenuSupport.ExtraLineWidth;
    // The strip sits inside the skin border, at (sbw, sbw), and its height is the menu's height
    // less both borders.
    int stripHeight = height - 2 * sbw;
    if (stripWidth <= 0 || stripHeight <= 0) return;
    TBitmap strip(stripWidth, stripHeight, pf32bit);
    TsBackgroundSource backdrop{&target, sbw, sbw, TransparentKey, true};
    PaintSkinSection(sectionIndex, request.Section, backdrop, 0, RECT{0, 0, stripWidth, stripHeight}, POINT{0, 0},
                     strip, manager_);
    // The glyph sits centred 12 pixels above the strip's bottom, and the caption starts its glyph
    // height plus 20 pixels above the bottom. With a strip 300 high and a 32-pixel glyph, the
    // glyph is at y 256 and the text at y 248.
    int textBottom = 12;
    if (request.Glyph && !request.Glyph->Empty()) {
        int gx = (stripWidth - request.Glyph->Width()) / 2;
        int gy = stripHeight - 12 - request.Glyph->Height();
        strip.Canvas().Draw(gx, gy, request.Glyph.get());
        textBottom = request.Glyph->Height() + 20;
    }
    if (!request.Caption.empty()) {
        // The rotated font lives only for this strip: its handle goes with it.
        const TFont& source = manager_->MenuSupport.ExtraLineFont();
        TFont rotated;
        rotated.SetName(source.Name());
        TCustomForm* form = FindOwnerForm(firstItem ? firstItem->GetParentMenu() : nullptr);
        rotated.SetCharset(form ? form->Font().Charset() : source.Charset());
        rotated.SetStyle(source.Style() & ~fsBold);
        rotated.SetHeight(source.Size());
        rotated.SetOrientation(-2700);
        const auto& section = manager_->Tables().Sections[static_cast<size_t>(sectionIndex)];
        rotated.SetColor(static_cast<TColor>(section.FontColor));
        TCanvas& canvas = strip.Canvas();
        canvas.Font().Assign(rotated);
        canvas.Brush().SetStyle(bsClear);
        // TextHeight measures across the rotated text's line, which is its horizontal extent here,
        // so this centres the caption in the strip.
        int x = (stripWidth - canvas.TextHeight(request.Caption)) / 2;
        canvas.TextRect(RECT{0, 0, stripWidth, stripHeight}, x, stripHeight - textBottom, request.Caption);
        // Assigning a fresh font before rotated goes out of scope leaves the canvas with no
        // reference to it.
        canvas.Font().Assign(TFont());
    }
    CopyBitmapRect(target.Canvas().Handle(), sbw, sbw, stripWidth, stripHeight, strip, 0, 0);
}

void TsSkinableMenus::BuildMenuBg(TMenuItem* firstItem, int width, int height, HWND window) {
    // Nothing is built or cached without a manager, a first item and a positive size.
    if (manager_ == nullptr || firstItem == nullptr || width <= 0 || height <= 0) return;
    ExtraLineRequest request;
    RequestExtraLine(firstItem, request);

    auto background = std::make_unique<TBitmap>(width, height, pf32bit);
    background->Canvas().Lock();
    // The icon column follows the first item's glyph width, whichever glyphs later items have.
    lastGlyphWidth = GetGlyphSize(*firstItem, false).cx;
    lastIconLineWidth = Margin + lastGlyphWidth + Spacing;
    int sbw = GetSkinBorderWidth();
    int extraLine =
        manager_->MenuSupport.UseExtraLine && request.LineVisible ? manager_->MenuSupport.ExtraLineWidth : 0;

    // The skin's MAINMENU section is painted first, then the icon column, then the borders mask
    // over them, then the extra line inside the border and, for right-to-left menus, the
    // mirroring. A skin without MAINMENU gets an unpainted background that is still cached.
    int menuIndex = SectionIndexOf(*manager_, "MAINMENU");
    if (IsValidSectionIndex(manager_->Tables(), menuIndex)) {
        RECT all{0, 0, width, height};
        PaintSectionBackground(menuIndex, "MAINMENU", EmptyBackdrop, 0, all, POINT{0, 0}, *background, manager_);

        const TMenu* menu = firstItem->GetParentMenu();
        HWND owner = menu ? menu->WindowHandle() : nullptr;
        // A menu whose owner window has the WS_EX_RIGHT style gets no icon column.
        bool rightAligned = owner != nullptr && (GetWindowLongPtr(owner, GWL_EXSTYLE) & WS_EX_RIGHT);
        const std::string& icoLine = manager_->MenuSupport.IcoLineSkin;
        int icoIndex = SectionIndexOf(*manager_, icoLine);
        int icoHeight = height - 2 * sbw;
        if (!rightAligned && IsValidSectionIndex(manager_->Tables(), icoIndex) && lastIconLineWidth > 0 &&
            icoHeight > 0) {
            TBitmap column(lastIconLineWidth, icoHeight, pf32bit);
            // The icon column is painted over the background just right of the extra line and
            // inside the border.
            TsBackgroundSource backdrop{background.get(), extraLine + sbw, sbw, TransparentKey, true};
            PaintSkinSection(icoIndex, icoLine, backdrop, 0, RECT{0, 0, lastIconLineWidth, icoHeight}, POINT{0, 0},
                             column, manager_);
            CopyBitmapRect(background->Canvas().Handle(), extraLine + sbw, sbw, lastIconLineWidth, icoHeight, column, 0,
                           0);
        }

        int maskIndex = manager_->GetMaskIndex(menuIndex, "MAINMENU", "BORDERSMASK");
        if (IsValidMaskIndex(manager_->Tables(), maskIndex)) {
            TsBackgroundSource behind{background.get(), 0, 0, TransparentKey, true};
            DrawBordersMask(*background, all, behind, manager_->Tables().Masks[static_cast<size_t>(maskIndex)], 0,
                            true);
        }

        if (extraLine > 0) PaintExtraLine(*background, height, request, firstItem);
        // A right-to-left menu has its icon column and extra line on the right.
        if (PopupReadsRightToLeft(*firstItem)) MirrorMenuBackground(*background);

        // CornerRects belongs to this object, not to the record, so it holds the holes of the
        // popup built last; PaintMenuBorder reads it.
        CornerRects.clear();
        if (IsValidMaskIndex(manager_->Tables(), maskIndex)) {
            const TsMaskData& mask = manager_->Tables().Masks[static_cast<size_t>(maskIndex)];
            int top = std::max<int>(mask.TopWidth, mask.CommonBorderWidth);
            int bottom = std::max<int>(mask.BottomWidth, mask.CommonBorderWidth);
            int stateHeight = MaskStateHeight(mask);
            // The mask's top rows map to the top of the menu, and the last rows of its first state
            // map to the menu's bottom rows.
            CollectMaskHoles(mask, 0, top, 0, width, CornerRects);
            CollectMaskHoles(mask, stateHeight - bottom, bottom, height - bottom, width, CornerRects);
        }
        // Without a known window the border waits for a later call; DrawItem posts a message to
        // the application for that.
        if (window != nullptr) PaintMenuBorder(window, background.get());
    }
    background->Canvas().Unlock();
    // The record keeps the extra line's visibility as the request gave it, which ExtraLineWidth
    // later checks.
    MenuBgCache().push_back(MenuBgRecord{firstItem, std::move(background), window, request.LineVisible});
}

void TsSkinableMenus::PaintMenuBorder(HWND window, TBitmap* background) {
    // The flag stops a nested call while the messages sent below are being handled.
    if (paintingBorder_ || background == nullptr || window == nullptr) return;
    paintingBorder_ = true;
    WPARAM hasRegion = static_cast<WPARAM>(kCmdHasRegion) << 16;
    // A region is set only when the window answers that it has none; later calls neither reshape
    // nor repaint the border.
    if (SendMessage(window, SkinCommandMessage, hasRegion, 0) == 0) {
        SendMessage(window, SkinCommandMessage, static_cast<WPARAM>(kCmdSetRegion) << 16, 0);
        int width = background->Width();
        int height = background->Height();
        HRGN region = CreateRectRgn(0, 0, width, height);
        auto cut = [&](const RECT& r) {
            HRGN piece = CreateRectRgn(r.left, r.top, r.right, r.bottom);
            CombineRgn(region, region, piece, RGN_DIFF);
            DeleteObject(piece);
        };
        // With no holes collected, the single top-left pixel is cut instead.
        if (CornerRects.empty())
            cut(RECT{0, 0, 1, 1});
        else
            for (const RECT& r : CornerRects) cut(r);
        // The window owns the region from here on.
        SetWindowRgn(window, region, 1);
        HDC dc = GetWindowDC(window);
        if (dc != nullptr) {
            // Each side of the window's own frame, kPopupFrame pixels wide, is copied from the
            // same place in the background onto the window DC.
            CopyBitmapRect(dc, 0, 0, kPopupFrame, height, *background, 0, 0);
            CopyBitmapRect(dc, 0, 0, width, kPopupFrame, *background, 0, 0);
            CopyBitmapRect(dc, width - kPopupFrame, 0, kPopupFrame, height, *background, width - kPopupFrame, 0);
            CopyBitmapRect(dc, 0, height - kPopupFrame, width, kPopupFrame, *background, 0, height - kPopupFrame);
            ReleaseDC(window, dc);
        }
    }
    paintingBorder_ = false;
}

// ---- Popup items

void TsSkinableMenus::CopyPopupBorders(HWND window, TBitmap& background, TMenuItem* item, RECT rect, int extraLine) {
    // The top edge and the left side, which in the first column includes the extra line, are
    // copied only while the first visible item is drawn, and the bottom edge only for the last.
    // The right edge is copied just beside this item's rows.
    HDC dc = GetWindowDC(window);
    if (dc == nullptr) return;
    int bw = BorderWidth;
    int width = background.Width();
    int height = background.Height();
    // Items in later columns have no extra line, so it counts as zero there.
    int fc = IsInLaterColumn(*item) ? 0 : 1;
    if (IsFirstVisible(item)) {
        CopyBitmapRect(dc, 0, 0, width, bw, background, 0, 0);
        int left = extraLine * fc + std::max(GetSkinBorderWidth(), bw);
        CopyBitmapRect(dc, 0, 0, left, height, background, 0, 0);
    }
    if (IsLastVisible(item)) CopyBitmapRect(dc, 0, height - bw, width, bw, background, 0, height - bw);
    CopyBitmapRect(dc, width - bw, bw + rect.top, bw, rect.bottom - rect.top, background, width - bw, bw + rect.top);
    ReleaseDC(window, dc);
}

void TsSkinableMenus::DrawItem(TObject* sender, TCanvas& canvas, RECT rect, TOwnerDrawState state) {
    auto* item = dynamic_cast<TMenuItem*>(sender);
    // Only skinned menus are drawn here; otherwise nothing is drawn at all, not even by the item's
    // own OnDrawItem.
    if (item == nullptr || item->Parent() == nullptr || !Skinned()) return;
    int fc = IsInLaterColumn(*item) ? 0 : 1;
    // A control pressed to open this menu no longer has the mouse: it is told so, and the hints
    // its press switched off come back for the menu.
    PressedControlLostToMenu();

    canvas.Lock();
    HDC canvasDC = canvas.Handle();
    HWND window = WindowFromDC(canvasDC);
    int width, height;
    // When the canvas DC belongs to the popup window, its real size is used; otherwise the size is
    // measured from the items plus a border on each side.
    if (window != nullptr) {
        RECT bounds{};
        GetWindowRect(window, &bounds);
        width = bounds.right - bounds.left;
        height = bounds.bottom - bounds.top;
    } else {
        width = MenuWidth(canvas, item) + 2 * BorderWidth;
        height = MenuHeight(canvas, item) + 2 * BorderWidth;
    }
    // The first item drawn with a real size builds the popup's background; later items reuse it.
    TacMenuBgInfo info = GetMenuBgInfo(item, width, height, window);
    TBitmap* bg = info.Background;
    int extraLine = ExtraLineWidth(info);

    if (window != nullptr && bg != nullptr) {
        CopyPopupBorders(window, *bg, item, rect, extraLine);
    } else if (window == nullptr && Application != nullptr) {
        MSG pending{};
        HWND app = Application->Handle();
        // With no window known, the application is asked to paint the border later. PM_NOREMOVE
        // only checks whether such a request already waits in the queue.
        if (!PeekMessage(&pending, app, kMenuBorderOfItemMessage, kMenuBorderOfWindowMessage, PM_NOREMOVE))
            PostMessage(app, kMenuBorderOfItemMessage, 0, reinterpret_cast<LPARAM>(item));
    }

    // Every return after Lock goes through this, so the canvas is unlocked and the item's own
    // OnDrawItem runs after the skin has drawn.
    auto finish = [&] {
        if (item->OnDrawItem) item->OnDrawItem(item, canvas, rect, (state & odSelected) != 0);
        canvas.Unlock();
    };
    // Without a background nothing skinned is drawn, but the item's own handler still runs.
    if (bg == nullptr) {
        finish();
        return;
    }
    if (item->IsLine()) {
        lastMenuItemType = smDivider;
        DrawDivider(canvas, rect, *bg, item, extraLine);
        finish();
        return;
    }
    if (IsCaptionItem(*item)) {
        lastMenuItemType = smCaption;
        DrawCaption(canvas, rect, *bg, item, extraLine);
        finish();
        return;
    }
    lastMenuItemType = smNormal;

    // The rest of a column below its last item, and the gap left of a column break.
    TMenuItem* next = NextSibling(item);
    int rectWidth = rect.right - rect.left;
    int rectHeight = rect.bottom - rect.top;
    // Below the last item of a column, the rest of the column is filled from the background,
    // offset by the frame. With a 206-pixel background and rect.bottom 180, 20 rows are copied
    // from y 183.
    if ((next != nullptr && next->Break() != mbNone) ||
        (next == nullptr && bg->Height() - 2 * kPopupFrame > rect.bottom))
        CopyBitmapRect(canvasDC, rect.left, rect.bottom, rectWidth, bg->Height() - 2 * kPopupFrame - rect.bottom, *bg,
                       rect.left + kPopupFrame, rect.bottom + kPopupFrame);
    // An item starting a new column also fills the 4-pixel gap to its left.
    if (item->Break() != mbNone)
        CopyBitmapRect(canvasDC, rect.left - 4, rect.top, 4, bg->Height() - 2 * kPopupFrame, *bg, rect.left - 1,
                       rect.top + kPopupFrame);

    // In the first column the item bitmap begins right of the extra line, which the first item
    // paints separately.
    int shift = extraLine * fc;
    auto itemBitmap = NewItemBitmap(rectWidth - shift, rectHeight);
    TBitmap& ib = *itemBitmap;
    int ibWidth = ib.Width();
    // A disabled item is never drawn selected or hot; hot also covers hot-light.
    bool selected = item->Enabled() && (state & odSelected);
    bool hot = item->Enabled() && (state & (odSelected | odHotLight));
    int itemIndex = SectionIndexOf(*manager_, "MENUITEM");
    // The item's own place in the background, offset by the frame, serves as what lies behind it.
    TsBackgroundSource behind{bg, shift + rect.left + kPopupFrame, rect.top + kPopupFrame, TransparentKey, true};
    if (IsValidSectionIndex(manager_->Tables(), itemIndex))
        PaintSkinSection(itemIndex, "MENUITEM", behind, selected ? 1 : 0, RECT{0, 0, ibWidth, rectHeight}, POINT{0, 0},
                         ib, manager_);
    else
        CopyBitmapRect(ib.Canvas().Handle(), 0, 0, ibWidth, rectHeight, *bg, behind.X, behind.Y);

    // Check mark of an item without a picture.
    TCustomImageList* images = item->ImageList();
    bool hasImage = images != nullptr && item->ImageIndex() >= 0;
    const bool rtl = PopupReadsRightToLeft(*item);
    // A check mark appears only on an item without a bitmap or an image; a missing radio or check
    // mask falls back to BOXCHECKED.
    if ((state & odChecked) && item->Bitmap().Empty() && !hasImage) {
        int checkIndex = manager_->FindOwnMaskIndex("GLOBALINFO", item->RadioItem() ? "RADIOCHECKED" : "CHECK");
        if (!IsValidMaskIndex(manager_->Tables(), checkIndex))
            checkIndex = manager_->FindOwnMaskIndex("GLOBALINFO", "BOXCHECKED");
        if (IsValidMaskIndex(manager_->Tables(), checkIndex)) {
            const TsMaskData& mask = manager_->Tables().Masks[static_cast<size_t>(checkIndex)];
            TsBackgroundSource glyphBehind{&ib, 0, 0, TransparentKey, true};
            int x = rtl ? ibWidth - 2 - MaskFrameWidth(mask) + Margin : Margin;
            DrawMaskGlyph(ib, POINT{x, (rectHeight - MaskStateHeight(mask)) / 2}, selected ? 1 : 0, 1, mask,
                          glyphBehind);
        }
    }

    // Picture: an image of the menu's list, the system menu's glyph, or the item's bitmap.
    SIZE glyph = GetGlyphSize(*item, false);
    // A checked item's picture gets state 2 of SPEEDBUTTON_SMALL as a frame one pixel wider on
    // each side; a skin without that section draws no frame.
    auto checkedFrame = [&](RECT r) {
        int speedIndex = SectionIndexOf(*manager_, "SPEEDBUTTON_SMALL");
        if (!(state & odChecked) || !IsValidSectionIndex(manager_->Tables(), speedIndex)) return;
        InflateRect(&r, 1, 1);
        TsBackgroundSource frameBehind{&ib, 0, 0, TransparentKey, true};
        PaintSkinSection(speedIndex, "SPEEDBUTTON_SMALL", frameBehind, 2, r, POINT{r.left, r.top}, ib, manager_);
    };
    if (hasImage) {
        int top = (rectHeight - images->Height()) / 2;
        // The picture sits as far from the side as from the top: a 24-pixel row and a 16-pixel
        // image give top 4 and left 4, or ibWidth - 20 right to left.
        int left = rtl ? ibWidth - top - images->Width() : top;
        checkedFrame(RECT{left, top, left + images->Width(), top + images->Height()});
        images->Draw(ib.Canvas(), left, top, item->ImageIndex(), true);
    } else if (InSystemMenu(*item)) {
        TColor ink = ib.Canvas().Font().Color();
        if (IsValidSectionIndex(manager_->Tables(), itemIndex)) {
            const auto& section = manager_->Tables().Sections[static_cast<size_t>(itemIndex)];
            ink = static_cast<TColor>(hot && section.StateCount > 0 ? section.HotFontColor : section.FontColor);
        }
        ink = static_cast<TColor>(ColorToRGB(ink));
        const int top = (rectHeight - kSystemGlyphSide) / 2;
        const int left = rtl ? ibWidth - 6 - kSystemGlyphSide : 6;
        DrawSystemMenuGlyph(ib, static_cast<UINT>(item->Tag), POINT{left, top},
                            static_cast<std::uint32_t>(GetRValue(ink)) << 16 |
                                static_cast<std::uint32_t>(GetGValue(ink)) << 8 | GetBValue(ink));
    } else if (!item->Bitmap().Empty()) {
        TBitmap& picture = item->Bitmap();
        int top = (rectHeight - picture.Height()) / 2;
        int left = rtl ? ibWidth - top - picture.Width() : top;
        checkedFrame(RECT{left, top, left + picture.Width(), top + picture.Height()});
        // 32-bit pictures are blended by their alpha over the item; others are drawn as they are.
        if (picture.PixelFormat() == pf32bit) {
            TsBackgroundSource pictureBehind{&ib, 0, 0, TransparentKey, true};
            BlendAlphaRect(RECT{left, top, left + picture.Width(), top + picture.Height()},
                           RECT{0, 0, picture.Width(), picture.Height()}, ib, picture, pictureBehind, false);
        } else {
            ib.Canvas().Draw(left, top, &picture);
        }
    }

    // Caption and shortcut.
    UseMenuFont(ib.Canvas(), item, (state & odDefault) != 0);
    std::string caption = item->Caption();
    const int glyphColumn = glyph.cx + 2 * Margin + Spacing;
    // The text starts past the glyph column, on the opposite side for right-to-left menus.
    RECT textRect = rtl ? RECT{0, 0, ibWidth - glyphColumn, rectHeight} : RECT{glyphColumn, 0, ibWidth, rectHeight};
    UINT format = DT_EXPANDTABS | DT_SINGLELINE | DT_VCENTER | DT_NOCLIP;
    // A caption starting with a backspace character loses it and is right-aligned, padded with six
    // spaces.
    if (!caption.empty() && caption.front() == '\x08') {
        caption = caption.substr(1) + "      ";
        format |= DT_RIGHT;
    } else {
        format |= TextAlignmentFlag(Alignment);
    }
    // Right-to-left menus are always right-aligned, whatever Alignment says.
    if (rtl) format |= DT_RIGHT | DT_RTLREADING;
    if (state & odNoAccel) format |= DT_HIDEPREFIX;
    WriteSectionTextOnBitmap(ib, caption, false, textRect, format, itemIndex, hot, manager_);
    std::string shortcut = ShortCutToText(item->ShortCut());
    if (!shortcut.empty()) {
        int textWidth = ib.Canvas().TextWidth(shortcut);
        // The shortcut ends 8 pixels in from the item bitmap's right edge, since rectWidth - shift
        // is its width.
        int right = rectWidth - 8 - shift;
        RECT r = rtl ? RECT{6, 0, 6 + textWidth, rectHeight} : RECT{right - textWidth, 0, right, rectHeight};
        WriteSectionTextOnBitmap(ib, shortcut, false, r, DT_VCENTER | DT_SINGLELINE, itemIndex, hot, manager_);
    }

    // The menus' own handler draws on the item bitmap, so its drawing is dimmed with a disabled
    // item and clipped to the item.
    if (OnDrawItem) OnDrawItem(item, ib.Canvas(), RECT{0, 0, ibWidth, rectHeight}, state, lastMenuItemType);

    // A disabled item is blended toward the background at its own place, here offset by
    // BorderWidth.
    if (!item->Enabled())
        BlendKeyedRect(ib, 0, 0, *bg,
                       RECT{shift + BorderWidth + rect.left, BorderWidth + rect.top,
                            shift + BorderWidth + rect.left + ibWidth, BorderWidth + rect.top + rectHeight},
                       0.4, TransparentKey);
    CopyBitmapRect(canvasDC, shift + rect.left, rect.top, ibWidth, rectHeight, ib, 0, 0);
    // Only the first item repaints the extra line, copying it down the whole height of the popup.
    if (item->Parent()->Items(0) == item && shift > 0)
        CopyBitmapRect(canvasDC, 0, 0, shift, bg->Height(), *bg, kPopupFrame, kPopupFrame);
    itemBitmap.reset();
    finish();
}

void TsSkinableMenus::DrawDivider(TCanvas& canvas, RECT rect, TBitmap& background, TMenuItem* item, int extraLine) {
    (void)item;
    int width = rect.right - rect.left;
    int height = rect.bottom - rect.top;
    // The line starts after the icon column. With no extra line and an icon column 30 wide, any
    // start short of 30 becomes 32.
    int from = extraLine + Margin + Spacing;
    if (from < extraLine + lastIconLineWidth) from = extraLine + lastIconLineWidth + 2;
    int to = width - Margin;
    int dividerIndex = SectionIndexOf(*manager_, "DIVIDERV");
    int maskIndex = IsValidSectionIndex(manager_->Tables(), dividerIndex)
                        ? manager_->GetMaskIndex(dividerIndex, "DIVIDERV", "BORDERSMASK")
                        : -1;
    // With the DIVIDERV section's borders mask, the mask is drawn over the item's piece of
    // background; otherwise a one-pixel pen line is drawn along the item's top row.
    if (IsValidMaskIndex(manager_->Tables(), maskIndex) && to > from && height > 0) {
        TBitmap line(width, height, pf32bit);
        CopyBitmapRect(line.Canvas().Handle(), 0, 0, width, height, background, rect.left + kPopupFrame,
                       rect.top + kPopupFrame);
        TsBackgroundSource behind{&line, 0, 0, TransparentKey, true};
        DrawBordersMask(line, RECT{from, 0, to, height}, behind,
                        manager_->Tables().Masks[static_cast<size_t>(maskIndex)], 0, true);
        CopyBitmapRect(canvas.Handle(), rect.left, rect.top, width, height, line, 0, 0);
        return;
    }
    CopyBitmapRect(canvas.Handle(), rect.left, rect.top, width, height, background, rect.left + kPopupFrame,
                   rect.top + kPopupFrame);
    if (to <= from) return;
    TColor colour = static_cast<TColor>(manager_->SkinData().BorderColor);
    // A border colour equal to the transparent key would not show, so the button shadow colour is
    // used.
    if (static_cast<std::uint32_t>(colour) == TransparentKey) colour = clBtnShadow;
    canvas.Pen().SetColor(colour);
    canvas.Pen().SetWidth(1);
    canvas.MoveTo(rect.left + from, rect.top);
    canvas.LineTo(rect.left + to, rect.top);
}

void TsSkinableMenus::DrawCaption(TCanvas& canvas, RECT rect, TBitmap& background, TMenuItem* item, int extraLine) {
    int width = rect.right - rect.left;
    int height = rect.bottom - rect.top;
    // An empty rectangle draws nothing at all.
    if (width <= 0 || height <= 0) return;
    TBitmap heading(width, height, pf32bit);
    HDC dc = heading.Canvas().Handle();
    CopyBitmapRect(dc, 0, 0, width, height, background, rect.left + kPopupFrame, rect.top + kPopupFrame);
    // The extra line's strip, one pixel wider, is copied from the left of the background so the
    // heading does not cover it.
    if (extraLine > 0) CopyBitmapRect(dc, 0, 0, extraLine + 1, height, background, kPopupFrame, rect.top + kPopupFrame);
    // MENUCAPTION is used when the skin has it, and TOOLBAR otherwise.
    std::string section = SectionExists(*manager_, "MENUCAPTION") ? "MENUCAPTION" : "TOOLBAR";
    int sectionIndex = SectionIndexOf(*manager_, section);
    if (IsValidSectionIndex(manager_->Tables(), sectionIndex) && width - 1 > extraLine + 1 && height > 2) {
        // The heading is inset by one pixel, so its backdrop lies at the frame's 3 pixels plus
        // that 1.
        TsBackgroundSource behind{&background, extraLine + rect.left + 4, rect.top + 4, TransparentKey, true};
        PaintSkinSection(sectionIndex, section, behind, 0, RECT{extraLine + 1, 1, width - 1, height - 1},
                         POINT{-(extraLine + 1), -1}, heading, manager_);
    }
    heading.Canvas().Font().Assign(*captionFont_);
    // Only the word between the dashes is written, centred and in captionFont_.
    WriteSectionTextOnBitmap(heading, FirstDashWord(item->Caption()), false, RECT{extraLine, 0, width, height},
                             DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_HIDEPREFIX, sectionIndex, false, manager_);
    CopyBitmapRect(canvas.Handle(), rect.left, rect.top, width, height, heading, 0, 0);
}

// ---- Menu-line items

void TsSkinableMenus::MeasureMenuLineItem(TObject* sender, TCanvas& canvas, int& width, int& height) {
    auto* item = dynamic_cast<TMenuItem*>(sender);
    if (item == nullptr) return;
    // Bar items are one pixel lower than the system menu bar height. The width is the caption
    // without ampersands, plus 6 pixels and the image or bitmap width; the menu's image list wins
    // over the bitmap.
    height = GetSystemMetrics(SM_CYMENU) - 1;
    UseMenuFont(canvas, item, item->Default());
    width = canvas.TextWidth(WithoutAmpersands(item->Caption()));
    const TMenu* menu = item->GetParentMenu();
    if (menu != nullptr && menu->Images() != nullptr && item->ImageIndex() >= 0)
        width += menu->Images()->Width() + 6;
    else if (!item->Bitmap().Empty())
        width += item->Bitmap().Width() + 6;
}

void TsSkinableMenus::DrawMenuLineItem(TObject* sender, TCanvas& canvas, RECT rect, TOwnerDrawState state) {
    auto* item = dynamic_cast<TMenuItem*>(sender);
    if (item == nullptr || !Skinned()) return;
    const TMenu* menu = item->GetParentMenu();
    // A merged menu's items show in the bar of the menu they are merged into.
    const auto* mainMenu = dynamic_cast<const TMainMenu*>(menu);
    // A merged menu's items show in the window of the menu they are merged into.
    const TMenu* shownIn = mainMenu != nullptr && mainMenu->MergedInto() != nullptr ? mainMenu->MergedInto() : menu;
    HWND window = shownIn != nullptr ? shownIn->WindowHandle() : nullptr;
    if (window == nullptr || !IsWindow(window)) return;
    // The provider comes back as the message's result; without one, or without its menu line
    // picture, nothing is drawn.
    auto* provider = reinterpret_cast<TsSkinProvider*>(
        SendMessage(window, SkinCommandMessage, static_cast<WPARAM>(scGetProvider) << 16, 0));
    if (provider == nullptr || provider->MenuLineImage() == nullptr) return;
    TBitmap& line = *provider->MenuLineImage();

    int width = rect.right - rect.left;
    int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) return;
    // On the window's own DC the rectangle is in window coordinates and the line image starts
    // where the menu bar lies; on the provider's line picture it is in the line's coordinates.
    int offsetX = rect.left;
    int offsetY = rect.top;
    // On the window's DC a rectangle at x 40 with the bar at x 8 reads the line image from x 32.
    if (WindowFromDC(canvas.Handle()) == window) {
        RECT bar = win::MenuBarRect(window);
        offsetX -= bar.left;
        offsetY -= bar.top;
    }

    TBitmap ib(width, height, pf32bit);
    bool hot = item->Enabled() && (state & (odSelected | odHotLight));
    int itemIndex = SectionIndexOf(*manager_, "MENUITEM");
    TsBackgroundSource behind{&line, offsetX, offsetY, TransparentKey, true};
    // Only a hot item has a face of its own; the others show the line behind them (the item
    // section's normal face is the popup's, not the line's).
    CopyBitmapRect(ib.Canvas().Handle(), 0, 0, width, height, line, offsetX, offsetY);
    // Only a hot item paints the MENUITEM face over the line.
    if (hot && IsValidSectionIndex(manager_->Tables(), itemIndex))
        PaintSkinSection(itemIndex, "MENUITEM", behind, 1, RECT{0, 0, width, height}, POINT{0, 0}, ib, manager_);

    RECT glyphRect{0, 0, 0, height};
    bool hasImage = menu->Images() != nullptr && item->ImageIndex() >= 0;
    const bool rtl = MenuLineReadsRightToLeft(*item);
    if (!item->Bitmap().Empty()) {
        TBitmap& picture = item->Bitmap();
        // A disabled bitmap is drawn one pixel from the top rather than centred.
        int top = item->Enabled() ? (height - picture.Height()) / 2 : 1;
        int left = rtl ? width - picture.Width() - 3 : 3;
        ib.Canvas().Draw(left, top, &picture);
        glyphRect = RECT{left, top, left + picture.Width() + 3, height};
    } else if (hasImage) {
        int top = (height - menu->Images()->Height()) / 2;
        int left = rtl ? width - menu->Images()->Width() - 3 : 3;
        menu->Images()->Draw(ib.Canvas(), left, top, item->ImageIndex(), true);
        glyphRect = RECT{left, top, left + menu->Images()->Width() + 3, height};
    }
    // The glyph column includes 3 pixels after the picture, and is zero when there is no picture.
    int glyphColumn = glyphRect.right > 0 ? glyphRect.right - glyphRect.left : 0;

    // The text starts 2 pixels past the glyph column, which becomes a negative offset for
    // right-to-left menus.
    RECT textRect{rtl ? 2 - glyphColumn : 2 + glyphColumn, 0, width - 2 * Margin + 2, height};
    UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_EXPANDTABS | DT_NOCLIP | TextAlignmentFlag(Alignment);
    if (rtl) format |= DT_RTLREADING;
    if (state & odNoAccel) format |= DT_HIDEPREFIX;
    UseMenuFont(ib.Canvas(), item, (state & odDefault) != 0);
    const int lineIndex = SectionIndexOf(*manager_, "MENULINE");
    // A border window shows the picture with its alpha, which only the bitmap writer keeps. A
    // skin without the line's section still gets its captions, in the menu font's colour.
    if (provider->BorderForm() != nullptr || !IsValidSectionIndex(manager_->Tables(), lineIndex))
        WriteSectionTextOnBitmap(ib, item->Caption(), false, textRect, format, lineIndex, hot, manager_);
    else {
        DrawSectionText(ib.Canvas(), item->Caption(), true, textRect, format, lineIndex, hot, manager_);
        // Text drawn on a canvas leaves its pixels without alpha; the frame's picture is opaque.
        SetAlphaInRect(ib, RECT{0, 0, width, height}, 255, true);
    }

    // The menus' own handler gets the glyph rectangle and the smTopLine kind.
    if (OnDrawItem) OnDrawItem(item, ib.Canvas(), glyphRect, state, smTopLine);
    // A disabled item is blended back toward the line image at its own place.
    if (!item->Enabled())
        BlendRectAt(ib, line, 102, RECT{offsetX, offsetY, offsetX + width, offsetY + height}, POINT{0, 0});
    CopyBitmapRect(canvas.Handle(), rect.left, rect.top, width, height, ib, 0, 0);
}

// ---- The form's menu line

bool PaintMenuLineBackground(TsSkinManager& manager, HWND window, TBitmap& frameImage, TBitmap& lineImage,
                             const std::string& lineSection) {
    // Returns false when the window has no menu or an empty menu band. Otherwise the line image is
    // resized to the band, filled with the frame image's pixels there, and painted with the line
    // section when the skin has it.
    RECT band = win::MenuBarRect(window);
    int width = band.right - band.left;
    int height = band.bottom - band.top;
    if (GetMenu(window) == nullptr || width <= 0 || height <= 0) return false;
    int lineIndex = GetSectionIndex(&manager, lineSection);
    lineImage.SetPixelFormat(pf32bit);
    lineImage.SetSize(width, height);
    CopyPixels32(lineImage, 0, 0, frameImage, band.left, band.top, width, height);
    if (IsValidSectionIndex(manager.Tables(), lineIndex)) {
        TsBackgroundSource behind{&frameImage, band.left, band.top, TransparentKey, true};
        PaintSkinSection(lineIndex, lineSection, behind, 0, RECT{0, 0, width, height}, POINT{0, 0}, lineImage,
                         &manager);
    }
    return true;
}

TMenuItem* MenuLineItemAt(HMENU bar, int position) {
    // An entry with a submenu is found by its submenu handle; a plain command by its command id.
    HMENU sub = GetSubMenu(bar, position);
    return sub != nullptr ? TMenuItem::FromHandle(sub) : TMenuItem::FromCommand(GetMenuItemID(bar, position));
}

void DrawMenuLineEntry(HMENU bar, int position, TMenuItem& item, TCanvas& canvas, const RECT& rect) {
    // Highlighted entries draw as selected, and greyed or disabled entries carry both the grayed
    // and disabled flags.
    UINT flags = GetMenuState(bar, static_cast<UINT>(position), MF_BYPOSITION);
    // The menu line shows no accelerator marks, as the window system's own menu bar hides them.
    TOwnerDrawState state = odNoAccel;
    if (flags & MF_HILITE) state |= odSelected;
    if (flags & (MF_GRAYED | MF_DISABLED)) state |= odGrayed | odDisabled;
    canvas.Lock();
    item.DrawItem(canvas, rect, state);
    canvas.Unlock();
}

}  // namespace parch
