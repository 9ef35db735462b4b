/*
 * Skinned painting for five kinds of window: static text, link text, toolbars, size grips and
 * transparent panels. Each adapter derives from TacPaintedWnd, which settles the skin section (the
 * default when none is given), sets up skinData_, keeps the window's text in text_ and attaches.
 * Every WndProc first checks Skinned() and otherwise hands the message to TacMainWnd::WndProc.
 * Painting follows one pattern: mark skinData_.BackgroundDirty, rebuild the cache bitmap, draw the
 * face or buttons over it, then copy the result to a given DC or to the window DC. Panels and
 * toolbars also coordinate with their parent through SkinCommandMessage codes carried in the high
 * word of wParam.
 */
#include "skin/frames/acStaticAdapters.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "framework/Application.h"
#include "framework/Forms.h"
#include "framework/graphics/Bitmap.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/DrawText.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/Fonts.h"
#include "platform/gdi/Rects.h"
#include "platform/win/ImageLists.h"
#include "platform/win/Input.h"
#include "platform/win/Messages.h"
#include "platform/win/WindowLife.h"
#include "platform/win/Painting.h"
#include "platform/win/StaticClass.h"
#include "platform/win/ToolBarClass.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowTree.h"
#include "skin/engine/sConst.h"
#include "skin/engine/sControlPaint.h"
#include "skin/engine/sMaskPaint.h"
#include "skin/engine/sPaintHelpers.h"
#include "skin/engine/sPixelBlend.h"
#include "skin/engine/sSectionPaint.h"
#include "skin/engine/sVclUtils.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sSkinTables.h"
#include "skin/engine/sSkinText.h"

namespace parch {
namespace {

// A style bit that, like WS_EX_STATICEDGE, makes KeepsSystemLook true, so the static keeps its own
// painting.
constexpr DWORD kStaticUnskinnedStyle = 0x10000;
constexpr UINT kStaticTextFlags = 0x150;  // word break, expand tabs, no clip
// Invalidates, erases and paints at once, rather than waiting for a WM_PAINT from the queue.
constexpr UINT kStaticRedraw = RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE;
// Codes sent in the high word of SkinCommandMessage's wParam: MustWait is asked of a toolbar's
// parent, Resume is answered by the toolbar, and RebuildCache is sent by the transparent panel to
// itself.
constexpr int kStaticMustWait = 10;
constexpr int kStaticResume = 6;
constexpr int kStaticRebuildCache = 23;

// The style is read as a 32-bit value so it can be masked with the DWORD flags below.
DWORD StaticStyle(HWND window) {
    return static_cast<DWORD>(GetWindowLongPtr(window, GWL_STYLE));
}
DWORD StaticExStyle(HWND window) {
    return static_cast<DWORD>(GetWindowLongPtr(window, GWL_EXSTYLE));
}

// Finds a named mask in the GLOBALINFO section; it returns null with no manager or when the index
// falls outside the Masks table, so a negative result from GetMaskIndex also gives null.
const TsMaskData* StaticGlobalMask(const TsCommonData& data, const char* name) {
    const TsSkinManager* manager = data.GetSkinManager();
    if (!manager) return nullptr;
    const int info = GetSectionIndex(manager->Tables(), "GLOBALINFO");
    const int index = manager->GetMaskIndex(info, "GLOBALINFO", name);
    if (index < 0 || index >= static_cast<int>(manager->Tables().Masks.size())) return nullptr;
    return &manager->Tables().Masks[static_cast<size_t>(index)];
}

// The search resumes at the erase point, so text that joins up there into a new tag is kept:
// "<A<A>>" becomes "<A>".
void StaticRemoveAll(std::string& text, const std::string& tag) {
    for (size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at)) text.erase(at, tag.size());
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TacPaintedWnd

TacPaintedWnd::TacPaintedWnd(HWND handle, TsSkinManager* manager, const std::string& section,
                             const char* defaultSection, TWinControl* ownerControl)
    : TacMainWnd(handle, manager, section.empty() ? std::string(defaultSection) : section, ownerControl) {
    // Section() already holds defaultSection when the caller passed an empty section, because the
    // base constructor made that substitution; the skin data and text are set before Attach runs.
    InitAdapterSkinData(skinData_, manager, Section(), defaultSection);
    text_ = ReadWindowText(handle);
    Attach();
}

TacPaintedWnd::~TacPaintedWnd() {
    // Whether the adapter was still live is read before Detach. Only then, and only for a window
    // that still exists and is visible, is the whole window, frame included, invalidated and
    // erased so it repaints without the skin.
    const bool wasAttached = !Destroyed();
    Detach();
    if (wasAttached && IsWindow(Handle()) && IsWindowVisible(Handle()))
        RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
}

bool TacPaintedWnd::Skinned() const {
    // All three conditions must hold; every WndProc in this file tests this first and otherwise
    // falls through to TacMainWnd::WndProc untouched.
    return !Destroyed() && SkinActive() && skinData_.IsSkinned(true);
}

void TacPaintedWnd::RedrawNow() {
    RedrawWindow(Handle(), nullptr, nullptr, kStaticRedraw);
}

// ---------------------------------------------------------------------------------------------
// TacStaticWnd

TacStaticWnd::TacStaticWnd(HWND handle, TsSkinManager* manager, const std::string& section, TWinControl* ownerControl)
    : TacPaintedWnd(handle, manager, section, "CHECKBOX", ownerControl) {
    // The window is invalidated with erase only when it is visible and will actually be
    // skin-painted.
    if (IsWindowVisible(handle) && !KeepsSystemLook()) InvalidateRect(handle, nullptr, 1);
}

bool TacStaticWnd::KeepsSystemLook() const {
    return (StaticStyle(Handle()) & kStaticUnskinnedStyle) || (StaticExStyle(Handle()) & WS_EX_STATICEDGE);
}

LRESULT TacStaticWnd::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    return StaticWndProc(msg, wParam, lParam);
}

// Kept apart from WndProc so TacLinkWnd can fall back on the static behaviour while overriding
// WndProc itself.
LRESULT TacStaticWnd::StaticWndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!Skinned() || KeepsSystemLook()) return TacMainWnd::WndProc(msg, wParam, lParam);
    const HWND h = Handle();
    const bool visible = IsWindowVisible(h);
    switch (msg) {
        case WM_MOVE:
        case WM_ENABLE: {
            if (!visible) break;
            // The background is marked stale before the original procedure runs; the repaint after
            // it is skipped if the window was destroyed during the call. A hidden window breaks
            // out to the base procedure.
            skinData_.BackgroundDirty = true;
            const LRESULT result = CallPrevWndProc(msg, wParam, lParam);
            if (!Destroyed()) RedrawNow();
            return result;
        }
        case WM_SETTEXT: {
            if (!visible) break;
            // Redraw is switched off around the original handler so its own text drawing never
            // reaches the screen. If the window dies during the call, the method returns before
            // redraw is switched back on.
            SendMessage(h, WM_SETREDRAW, 0, 0);
            const LRESULT result = CallPrevWndProc(msg, wParam, lParam);
            if (Destroyed()) return result;
            text_ = ReadWindowText(h);
            skinData_.BackgroundDirty = true;
            SendMessage(h, WM_SETREDRAW, 1, 0);
            RedrawNow();
            return result;
        }
        case WM_PAINT: {
            PAINTSTRUCT paint{};
            HDC paintDc = BeginPaint(h, &paint);
            // BeginPaint and EndPaint run even for a hidden window so the update region gets
            // validated; a DC passed in wParam is used in place of the paint DC.
            if (visible) PaintToDC(wParam ? reinterpret_cast<HDC>(wParam) : paintDc);
            EndPaint(h, &paint);
            return 0;
        }
        case WM_ERASEBKGND:
            // While visible the erase is swallowed, because PaintToDC puts the cached picture over
            // the background.
            if (!visible) break;
            return 1;
        case WM_NCPAINT: return 0;
        case WM_PRINT: PaintToDC(reinterpret_cast<HDC>(wParam)); return 0;
        default: break;
    }
    return TacMainWnd::WndProc(msg, wParam, lParam);
}

void TacStaticWnd::PaintToDC(HDC given) {
    const HWND h = Handle();
    HDC dc = given ? given : GetWindowDC(h);
    if (!dc) return;
    const int saved = SaveDC(dc);
    // The cache is marked stale on every paint, so each paint rebuilds it and then writes the text
    // afresh. SaveDC and RestoreDC undo any changes to the DC's state, and a window DC is released
    // only when this method obtained it.
    skinData_.BackgroundDirty = true;
    UpdateWndCache(skinData_, h, false, 0);
    if (DrawFace()) CopyCacheToDC(skinData_, dc);
    RestoreDC(dc, saved);
    if (!given) ReleaseDC(h, dc);
}

bool TacStaticWnd::DrawFace() {
    // DrawFace returns true on every path, so the cache is always copied; with no text or no
    // bitmap only the background shows.
    if (text_.empty() || !skinData_.CacheBitmap) return true;
    TBitmap& cache = *skinData_.CacheBitmap;
    if (TFont* font = messageFont_.Font()) cache.Canvas().Font().Assign(*font);
    UINT flags = kStaticTextFlags;
    // Styles adjust the fixed flags: SS_NOPREFIX keeps '&' literal, and WS_EX_RIGHT right-aligns
    // the text.
    if (StaticStyle(Handle()) & SS_NOPREFIX) flags |= DT_NOPREFIX;
    if (StaticExStyle(Handle()) & WS_EX_RIGHT) flags |= DT_RIGHT;
    // The program reads right to left where its main form does.
    TCustomForm* mainForm = Application ? Application->MainForm() : nullptr;
    if (mainForm && mainForm->UseRightToLeftReading()) flags |= DT_RTLREADING;
    WriteSectionTextOnBitmap(cache, text_, false, RECT{0, 0, cache.Width(), cache.Height()}, flags,
                             skinData_.SectionIndex, false, skinData_.GetSkinManager());
    return true;
}

// ---------------------------------------------------------------------------------------------
// TacLinkWnd

std::string StripLinkTags(const std::string& text) {
    // Only the exact uppercase tags are removed: "See <A>help</A>." becomes "See help.", while
    // "<a>" or "<A HREF=...>" stay in the text.
    std::string result = text;
    StaticRemoveAll(result, "<A>");
    StaticRemoveAll(result, "</A>");
    return result;
}

TacLinkWnd::TacLinkWnd(HWND handle, TsSkinManager* manager, const std::string& section, TWinControl* ownerControl)
    : TacStaticWnd(handle, manager, section, ownerControl) {}

LRESULT TacLinkWnd::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Falls back to StaticWndProc rather than to the base, and StaticWndProc then applies its own
    // checks.
    if (!Skinned() || (StaticExStyle(Handle()) & WS_EX_STATICEDGE)) return StaticWndProc(msg, wParam, lParam);
    const HWND h = Handle();
    switch (msg) {
        case WM_MOVE:
        case WM_SETTEXT: {
            // Unlike the plain static, no visibility check and no WM_SETREDRAW bracketing are done
            // here; only WM_SETTEXT re-reads the text.
            const LRESULT result = CallPrevWndProc(msg, wParam, lParam);
            if (Destroyed()) return result;
            if (msg == WM_SETTEXT) text_ = ReadWindowText(h);
            skinData_.BackgroundDirty = true;
            RedrawNow();
            return result;
        }
        case WM_PAINT: {
            // The text is drawn with the background.
            PAINTSTRUCT paint{};
            // Validates the update region only; the whole picture comes from WM_ERASEBKGND below.
            BeginPaint(h, &paint);
            EndPaint(h, &paint);
            return 0;
        }
        case WM_ERASEBKGND:
            if (!IsWindowVisible(h)) break;
            // A null wParam makes PaintToDC use the window DC.
            PaintToDC(reinterpret_cast<HDC>(wParam));
            return 1;
        case WM_NCPAINT: return 0;
        default: break;
    }
    return StaticWndProc(msg, wParam, lParam);
}

bool TacLinkWnd::DrawFace() {
    if (text_.empty() || !skinData_.CacheBitmap) return true;
    TBitmap& cache = *skinData_.CacheBitmap;
    if (TFont* font = linkFont_.Font()) cache.Canvas().Font().Assign(*font);
    // The text rectangle runs 4 pixels past the cache width, and the flags are fixed: unlike the
    // static, no prefix, right-align or right-to-left options are added.
    WriteSectionTextOnBitmap(cache, StripLinkTags(text_), false, RECT{0, 0, cache.Width() + 4, cache.Height()},
                             kStaticTextFlags, skinData_.SectionIndex, false, skinData_.GetSkinManager());
    return true;
}

// ---------------------------------------------------------------------------------------------
// TacToolBarWnd

TacToolCaption SplitToolCaption(const std::string& text, int maxWidth,
                                const std::function<int(const std::string&)>& widthOf) {
    // Words are split on any whitespace, so runs of blanks and line breaks collapse when the lines
    // are re-joined.
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) words.push_back(word);
    const int n = static_cast<int>(words.size());
    // The words from..to-1 joined by single blanks.
    auto join = [&words](int from, int to) {
        std::string out;
        for (int k = from; k < to; ++k) out += (k > from ? " " : "") + words[static_cast<size_t>(k)];
        return out;
    };
    TacToolCaption caption;
    // Each pass tests the words before word i; when they overflow, the first line takes one word
    // fewer than the tested run, which is the run the previous pass found to fit. Example with
    // "Save All Files", widths "Save" 30 and "Save All" 55, maxWidth 50: at i=3 "Save All"
    // overflows, split=1, giving "Save" and "All Files". When no run overflows, reaching the last
    // word still splits at n-2, so the last two words form the second line.
    for (int i = 1; i <= n; ++i) {
        // Word i (1-based) is words[i - 1]; the text before it is words[0..i-2].
        if (widthOf(join(0, i - 1)) > maxWidth || i == n) {
            const int split = std::max(0, i - 2);
            caption.first = join(0, split);
            caption.second = join(split, n);
            break;
        }
    }
    // If TwoLines rejects the split (with two words, for instance, split 0 leaves the first line
    // empty), the whole original text, with its original spacing, goes into second with an empty
    // first.
    if (!caption.TwoLines()) caption = TacToolCaption{"", text};
    return caption;
}

TacToolBarWnd::TacToolBarWnd(HWND handle, TsSkinManager* manager, const std::string& section, TWinControl* ownerControl)
    : TacPaintedWnd(handle, manager, section, "CHECKBOX", ownerControl) {
    // The frame is included in the redraw so the skinned border shows at once.
    if (IsWindowVisible(handle)) RedrawWindow(handle, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE);
}

void TacToolBarWnd::PrepareCache() {
    // The cache is rebuilt only when it is stale, missing or zero-width.
    if (!skinData_.BackgroundDirty && skinData_.CacheBitmap && skinData_.CacheBitmap->Width() > 0) return;
    GetClientRect(Handle(), &clientRect_);
    UpdateWndCache(skinData_, Handle(), false, 0);
    FillMaskCornersFromBackdrop(skinData_, 0, Handle(), false);
    const SIZE size = GetWindowGeometry(Handle()).size;
    // The border is half the difference between the window height and the client height, clamped
    // at 0: a window 30 tall with a 26-tall client gives 2.
    borderWidth_ = std::max<int>(0, (size.cy - (clientRect_.bottom - clientRect_.top)) / 2);
    skinData_.BackgroundDirty = false;
}

bool TacToolBarWnd::PaintingWaits() {
    HWND parent = GetParent(Handle());
    // Painting waits when the parent answers the MustWait code with exactly 1, or when the skin
    // data already reports updating. The result is stored back with SetUpdating, so the wait
    // persists until the Resume command clears it.
    const bool waits = (parent && SendMessage(parent, SkinCommandMessage, MAKEWPARAM(0, kStaticMustWait), 0) == 1) ||
                       skinData_.CheckUpdating();
    skinData_.SetUpdating(waits);
    return waits;
}

int TacToolBarWnd::ButtonPaintState(int index) {
    TBBUTTON button{};
    // Returns 0 for a missing or disabled button, 2 for a pressed one, and otherwise 1 only while
    // the cursor lies inside the button's item rectangle.
    if (!SendMessage(Handle(), TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&button))) return 0;
    if (!(button.fsState & TBSTATE_ENABLED)) return 0;
    if (button.fsState & TBSTATE_PRESSED) return 2;
    RECT r{};
    SendMessage(Handle(), TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    POINT cursor{};
    GetCursorPos(&cursor);
    ScreenToClient(Handle(), &cursor);
    return PtInRect(&r, cursor) ? 1 : 0;
}

void TacToolBarWnd::PaintButton(TBitmap& target, int index) {
    TBBUTTON button{};
    if (!SendMessage(Handle(), TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&button))) return;
    if (button.fsState & TBSTATE_HIDDEN) return;
    RECT item{};
    if (!SendMessage(Handle(), TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item))) return;
    // Item rectangles are in client coordinates, while the cache covers the whole window, hence
    // the shift by the border width.
    OffsetRect(&item, borderWidth_, borderWidth_);
    const int width = item.right - item.left, height = item.bottom - item.top;
    if (width <= 0 || height <= 0) return;
    TsSkinManager* manager = skinData_.GetSkinManager();
    // The picture starts as a copy of what lies under the button in target, so skin sections are
    // drawn over the real background; the finished picture is copied back.
    const TsBackgroundSource behind{&target, item.left, item.top, TransparentKey, true};
    TBitmap picture(width, height, pf32bit);
    BitBlt(picture.Canvas().Handle(), 0, 0, width, height, target.Canvas().Handle(), item.left, item.top, SRCCOPY);

    if (button.fsStyle & BTNS_SEP) {
        // A separator is drawn only if the skin has a DIVIDER section with a BORDERSMASK;
        // otherwise the background is left as it is. The strip is 4 pixels wide, centred and inset
        // 2 pixels vertically: for an 8-wide item, left is 3 and the strip covers 3 to 7.
        const int divider = GetSectionIndex(manager->Tables(), "DIVIDER");
        if (divider < 0 || manager->GetMaskIndex(divider, "DIVIDER", "BORDERSMASK") < 0) return;
        const int left = width / 2 - 1;
        PaintSkinSection(divider, "DIVIDER", behind, 0, RECT{left, 2, left + 4, height - 2}, POINT{0, 0}, picture,
                         manager);
        BitBlt(target.Canvas().Handle(), item.left, item.top, width, height, picture.Canvas().Handle(), 0, 0, SRCCOPY);
        return;
    }
    const int state = ButtonPaintState(index);
    // A pressed button moves its image and text one pixel right and down.
    const int shift = state == 2 ? 1 : 0;
    const int section = GetSectionIndex(manager->Tables(), "TOOLBUTTON");
    PaintSkinSection(section, "TOOLBUTTON", behind, state, RECT{0, 0, width, height}, POINT{0, 0}, picture, manager);

    // -1 means no image was drawn, so the text starts at the top of the button.
    int imageHeight = -1;
    HIMAGELIST images = reinterpret_cast<HIMAGELIST>(SendMessage(Handle(), TB_GETIMAGELIST, 0, 0));
    // An image is drawn only for a non-zero image index with an image list present.
    if (button.iBitmap != 0 && images) {
        int cx = 0, cy = 0;
        ImageList_GetIconSize(images, &cx, &cy);
        // CLR_NONE makes ImageList_Draw use the list's mask, so the skinned face shows around the
        // image.
        ImageList_SetBkColor(images, CLR_NONE);
        const int y = shift + 4;
        // The image is centred across the button and sits 4 pixels from the top: width 40 and cx
        // 16 give x=12, or 13 when pressed.
        int x = (width - cx) / 2 + shift;
        const TsMaskData* arrow = nullptr;
        // A whole-dropdown button gets the SCROLLBTNBOTTOM glyph 2 pixels in from the right edge,
        // and the image is re-centred in the remaining width: width 40, arrow 8 and cx 16 give
        // x=(40-8-2-16)/2=7.
        if (button.fsStyle & BTNS_WHOLEDROPDOWN) {
            const int arrowSection = GetSectionIndex(manager->Tables(), "SCROLLBTNBOTTOM");
            const int arrowMask = manager->GetMaskIndex(arrowSection, "SCROLLBTNBOTTOM", "GLYPHMASK");
            if (arrowMask >= 0) arrow = &manager->Tables().Masks[static_cast<size_t>(arrowMask)];
        }
        if (arrow) {
            const int arrowWidth = MaskFrameWidth(*arrow);
            DrawMaskGlyph(picture,
                          POINT{width + shift - arrowWidth - 2, (height - MaskStateHeight(*arrow)) / 2 + shift}, state,
                          1, *arrow, InitBackgroundSource(&picture, 0, 0));
            x = (width - arrowWidth - 2 - cx) / 2 + shift;
        }
        ImageList_Draw(images, button.iBitmap, picture.Canvas().Handle(), x, y, ILD_NORMAL);
        imageHeight = cy;
    }

    char text[260] = {};
    // The text is fetched by command id into a 260-character buffer; an id of -1 skips the fetch,
    // and a non-positive length or an empty buffer means no text is drawn.
    const LRESULT length = button.idCommand != -1
                               ? SendMessage(Handle(), TB_GETBUTTONTEXTA, static_cast<WPARAM>(button.idCommand),
                                             reinterpret_cast<LPARAM>(text))
                               : -1;
    if (length > 0 && text[0]) {
        HFONT font = reinterpret_cast<HFONT>(SendMessage(Handle(), WM_GETFONT, 0, 0));
        TCanvas& canvas = picture.Canvas();
        if (font) {
            LOGFONT description{};
            // A new font built from the toolbar font's description is put into the canvas, so
            // TextWidth and TextHeight measure what will be drawn.
            if (GetObject(font, sizeof(description), &description))
                canvas.Font().SetHandle(CreateFontIndirect(&description));
        }
        // The text box sits 2 pixels below the image and is inset 2 pixels on every side, all
        // moved by shift: with height 40 and a 16-pixel image, unpressed, it spans y 20 to 38.
        RECT r{shift + 2, (imageHeight >= 0 ? imageHeight + 2 : 0) + shift + 2, width + shift - 2, shift + height - 2};
        const std::string caption(text);
        const TacToolCaption lines = SplitToolCaption(caption, r.right - r.left,
                                                      [&canvas](const std::string& s) { return canvas.TextWidth(s); });
        // Text is coloured from TOOLBUTTON, except that a button in state 0 uses the toolbar's own
        // section when that section sets GiveOwnFont.
        int colourSection = section;
        if (state == 0 && skinData_.Section() && skinData_.Section()->GiveOwnFont)
            colourSection = skinData_.SectionIndex;
        if (lines.TwoLines()) {
            // The first line is as tall as "Wg" measures and is centred; the second takes the
            // remaining height and ends in an ellipsis if it is too long.
            const int lineHeight = std::max(1, canvas.TextHeight("Wg"));
            WriteSectionTextOnBitmap(picture, lines.first, false, RECT{r.left, r.top, r.right, r.top + lineHeight},
                                     DT_CENTER, colourSection, state != 0, manager);
            WriteSectionTextOnBitmap(picture, lines.second, false, RECT{r.left, r.top + lineHeight, r.right, r.bottom},
                                     DT_END_ELLIPSIS, colourSection, state != 0, manager);
        } else {
            WriteSectionTextOnBitmap(picture, caption, false, r, 0x8015, colourSection, state != 0, manager);
        }
    }
    // A disabled button's picture is mixed with the target's pixels at the item, factor 0.4, with
    // TransparentKey as the key, before being copied back.
    if (!(button.fsState & TBSTATE_ENABLED))
        BlendKeyedRect(picture, 0, 0, target, RECT{item.left, item.top, item.right - 1, item.bottom - 1}, 0.4,
                       TransparentKey);
    BitBlt(target.Canvas().Handle(), item.left, item.top, width, height, picture.Canvas().Handle(), 0, 0, SRCCOPY);
}

void TacToolBarWnd::PaintClient(HDC dc) {
    PrepareCache();
    if (!skinData_.CacheBitmap || !dc) return;
    TBitmap& cache = *skinData_.CacheBitmap;
    // Buttons are drawn on a copy, so the cached background stays free of buttons for the next
    // paint; the copy is at least 1x1.
    TBitmap work(std::max(1, cache.Width()), std::max(1, cache.Height()), pf32bit);
    BitBlt(work.Canvas().Handle(), 0, 0, cache.Width(), cache.Height(), cache.Canvas().Handle(), 0, 0, SRCCOPY);
    const int count = static_cast<int>(SendMessage(Handle(), TB_BUTTONCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) PaintButton(work, i);
    // The client DC receives the area inside the border: the copy starts borderWidth_ into the
    // work bitmap and is cache size less two borders.
    BitBlt(dc, 0, 0, cache.Width() - 2 * borderWidth_, cache.Height() - 2 * borderWidth_, work.Canvas().Handle(),
           borderWidth_, borderWidth_, SRCCOPY);
}

LRESULT TacToolBarWnd::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!Skinned()) return TacMainWnd::WndProc(msg, wParam, lParam);
    const HWND h = Handle();
    switch (msg) {
        case WM_SIZE:
        case WM_WINDOWPOSCHANGED: {
            // After a size or position change the cache is marked stale, and once the base has
            // handled the message the frame is repainted from the rebuilt cache.
            skinData_.BackgroundDirty = true;
            const LRESULT result = TacMainWnd::WndProc(msg, wParam, lParam);
            if (!Destroyed()) SendMessage(h, WM_NCPAINT, 0, 0);
            return result;
        }
        // Swallowed, because PaintClient covers the client area from the cache.
        case WM_ERASEBKGND: return 1;
        case WM_NCPAINT:
            // The frame is drawn only for a client-edge toolbar whose painting is not waiting.
            // Strips as wide as half the gap between cache and client width are copied: a 104-wide
            // cache with a 100-wide client gives 2. Returning 0 keeps the system frame from being
            // drawn in every case.
            if ((StaticExStyle(h) & WS_EX_CLIENTEDGE) && !PaintingWaits()) {
                PrepareCache();
                if (HDC dc = GetWindowDC(h)) {
                    TBitmap& cache = *skinData_.CacheBitmap;
                    CopyFrameStrips(dc, 0, 0, cache.Width(), cache.Height(), cache.Canvas().Handle(), 0, 0,
                                    (cache.Width() - (clientRect_.right - clientRect_.left)) / 2);
                    ReleaseDC(h, dc);
                }
            }
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT paint{};
            HDC paintDc = BeginPaint(h, &paint);
            if (IsWindowVisible(h) && !PaintingWaits()) PaintClient(wParam ? reinterpret_cast<HDC>(wParam) : paintDc);
            EndPaint(h, &paint);
            return 0;
        }
        case WM_PRINT: PaintClient(reinterpret_cast<HDC>(wParam)); return 0;
        case SkinCommandMessage:
            // Resume clears the wait only if painting was suspended, then repaints frame, children
            // and client at once.
            if (HIWORD(static_cast<DWORD>(wParam)) == kStaticResume && skinData_.PaintSuspended) {
                skinData_.SetUpdating(false);
                RedrawWindow(h, nullptr, nullptr, RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_INVALIDATE);
                return 0;
            }
            break;
        case WM_MOUSEMOVE:
        case WM_MOUSELEAVE: {
            // The hot button follows the cursor.
            const LRESULT result = TacMainWnd::WndProc(msg, wParam, lParam);
            if (!Destroyed()) {
                if (msg == WM_MOUSEMOVE) {
                    // Asking for WM_MOUSELEAVE lets the hot button clear when the cursor leaves;
                    // the client is invalidated without erase since erase is swallowed anyway.
                    TRACKMOUSEEVENT track{};
                    track.cbSize = sizeof(track);
                    track.dwFlags = TME_LEAVE;
                    track.hwndTrack = h;
                    TrackMouseEvent(&track);
                }
                InvalidateRect(h, nullptr, 0);
            }
            return result;
        }
        default: break;
    }
    return TacMainWnd::WndProc(msg, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// TacSizerWnd

TacSizerWnd::TacSizerWnd(HWND handle, TsSkinManager* manager, const std::string& section, TWinControl* ownerControl)
    : TacPaintedWnd(handle, manager, section, "CHECKBOX", ownerControl) {
    if (IsWindowVisible(handle)) InvalidateRect(handle, nullptr, 1);
}

void TacSizerWnd::Paint() {
    const HWND h = Handle();
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(h, &paint);
    const SIZE size = GetWindowGeometry(h).size;
    if (size.cx > 0 && size.cy > 0) {
        // A skin without a grip picture shows what lies behind the grip: its erase is swallowed.
        TBitmap picture(size.cx, size.cy, pf32bit);
        // The picture is the window's size: the parent's backdrop first, then the GLOBALINFO
        // GRIPIMAGE glyph in the bottom-right corner, clamped at 0. A 17x17 grip with a 13x13
        // glyph puts it at (4,4).
        CopyParentBackdrop(picture, h, RECT{0, 0, size.cx, size.cy});
        if (const TsMaskData* grip = StaticGlobalMask(skinData_, "GRIPIMAGE")) {
            const POINT at{std::max(size.cx - MaskFrameWidth(*grip), 0),
                           std::max(size.cy - MaskStateHeight(*grip), 0)};
            DrawMaskGlyph(picture, at, 0, 1, *grip, InitBackgroundSource(&picture, 0, 0));
        }
        BitBlt(dc, 0, 0, size.cx, size.cy, picture.Canvas().Handle(), 0, 0, SRCCOPY);
    }
    EndPaint(h, &paint);
}

LRESULT TacSizerWnd::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!Skinned()) return TacMainWnd::WndProc(msg, wParam, lParam);
    switch (msg) {
        case WM_PAINT: Paint(); return 0;
        case WM_ERASEBKGND:
        // Both return 1 without drawing, because Paint covers the whole window.
        case WM_NCPAINT: return 1;
        case WM_NCHITTEST:
            // The base still sees the hit test, but its result is discarded: the whole window
            // always reports the bottom-right sizing corner.
            TacMainWnd::WndProc(msg, wParam, lParam);
            // The grip is never hot: the control that was lets go of the mouse here.
            if (IsWindowEnabled(Handle()))
                if (TsSkinManager* manager = TsSkinManager::DefaultManager()) manager->SetActiveControl(nullptr);
            return HTBOTTOMRIGHT;
        default: return TacMainWnd::WndProc(msg, wParam, lParam);
    }
}

// ---------------------------------------------------------------------------------------------
// TacTransPanelWnd

TacTransPanelWnd::TacTransPanelWnd(HWND handle, TsSkinManager* manager, const std::string& section,
                                   TWinControl* ownerControl)
    : TacPaintedWnd(handle, manager, section, "CHECKBOX", ownerControl) {
    if (IsWindowVisible(handle)) InvalidateRect(handle, nullptr, 1);
}

void TacTransPanelWnd::PaintBackground(HDC given) {
    const HWND h = Handle();
    const SIZE size = GetWindowGeometry(h).size;
    HDC dc = given ? given : GetWindowDC(h);
    if (!dc) return;
    // The cache is always rebuilt through the panel's own RebuildCache command before the child
    // windows are painted over the full window rectangle.
    skinData_.BackgroundDirty = true;
    SendMessage(h, SkinCommandMessage, MAKEWPARAM(0, kStaticRebuildCache), 0);
    if (skinData_.CacheBitmap)
        PaintChildWindows(h, skinData_, RECT{0, 0, size.cx, size.cy}, RECT{0, 0, size.cx, size.cy}, dc, false, 0, 0);
    if (!given) ReleaseDC(h, dc);
}

LRESULT TacTransPanelWnd::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!Skinned()) return TacMainWnd::WndProc(msg, wParam, lParam);
    switch (msg) {
        // The erase does all the painting, using the window DC when wParam is null; nothing is
        // drawn for the frame.
        case WM_ERASEBKGND: PaintBackground(reinterpret_cast<HDC>(wParam)); return 1;
        case WM_NCPAINT: return 0;
        case SkinCommandMessage:
            if (HIWORD(static_cast<DWORD>(wParam)) == kStaticRebuildCache) {
                // The page shows what lies behind it: its parent's picture, nothing of its own.
                skinData_.PrepareCacheBitmap();
                const SIZE size = GetWindowGeometry(Handle()).size;
                skinData_.CacheBitmap->SetSize(std::max<int>(0, size.cx), std::max<int>(0, size.cy));
                if (size.cx > 0 && size.cy > 0)
                    CopyParentBackdrop(*skinData_.CacheBitmap, Handle(), RECT{0, 0, size.cx, size.cy});
                skinData_.BackgroundDirty = false;
                return 0;
            }
            break;
        default: break;
    }
    return TacMainWnd::WndProc(msg, wParam, lParam);
}

}  // namespace parch
