/*
 * Window procedure and registration of the "Static" class: text labels, filled rectangles, frames,
 * etched lines, bitmaps or icons, and owner-drawn statics, chosen by the SS_TYPEMASK part of the
 * style. Each window keeps a StaticData in its first extra slot, made at WM_NCCREATE and deleted
 * at WM_NCDESTROY; its font and image are set by WM_SETFONT and STM_SETIMAGE or STM_SETICON and
 * read back by the matching getters. Paint selects the font into a saved DC, hands over to one
 * painter for the type and restores the DC; WM_PAINT goes through PaintControl, while
 * WM_PRINTCLIENT paints the given DC directly. SS_NOTIFY decides both hit-testing and whether
 * clicks and enabling are reported to the parent.
 */
#include "platform/win/StaticClass.h"

#include "platform/gdi/Bitmaps.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/DrawText.h"
#include "platform/gdi/Drawing.h"
#include "platform/gdi/Fonts.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/PensBrushes.h"
#include "platform/gdi/SystemColors.h"
#include "platform/win/ControlLabel.h"
#include "platform/win/ControlSupport.h"
#include "platform/win/DefWindowProc.h"
#include "platform/win/Input.h"
#include "platform/win/Messages.h"
#include "platform/win/Painting.h"
#include "platform/win/WindowClasses.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowTree.h"

namespace parch::win {

namespace staticclass {

// What a static keeps beside its window record; made at WM_NCCREATE, freed at WM_NCDESTROY.
struct StaticData {
    // Null means DEFAULT_GUI_FONT is selected when painting.
    HFONT font = nullptr;
    // The handle as given; SetImage hands back the one it replaces, and WM_NCDESTROY deletes only
    // the StaticData, never the image.
    void* image = nullptr;
    // IMAGE_BITMAP, IMAGE_ICON or IMAGE_CURSOR, as AcceptsImage allowed it.
    UINT imageType = IMAGE_BITMAP;
};

// Null before WM_NCCREATE and after WM_NCDESTROY, so the callers test it before use.
StaticData* Data(HWND hwnd) {
    return reinterpret_cast<StaticData*>(GetWindowLongPtr(hwnd, 0));
}

DWORD Style(HWND hwnd) {
    return static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE));
}

DWORD TypeOf(DWORD style) {
    return style & SS_TYPEMASK;
}

// Only these five types paint the window text; every other type ignores it.
bool IsTextType(DWORD type) {
    return type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT || type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP;
}

RECT ClientRect(HWND hwnd) {
    RECT r{};
    GetClientRect(hwnd, &r);
    return r;
}

// The parent hears nothing unless the style has SS_NOTIFY.
void Notify(HWND hwnd, WORD code) {
    if (Style(hwnd) & SS_NOTIFY) NotifyParent(hwnd, code);
}

// ---- painting ----

UINT TextFormat(DWORD style) {
    // DT_EXPANDTABS is always set; SS_LEFT and any unlisted type fall to the default of
    // left-aligned, wrapped text.
    UINT format = DT_EXPANDTABS;
    switch (TypeOf(style)) {
        case SS_CENTER: format |= DT_CENTER | DT_WORDBREAK; break;
        case SS_RIGHT: format |= DT_RIGHT | DT_WORDBREAK; break;
        case SS_SIMPLE: format |= DT_LEFT | DT_SINGLELINE; break;
        case SS_LEFTNOWORDWRAP: format |= DT_LEFT; break;
        default: format |= DT_LEFT | DT_WORDBREAK; break;
    }
    if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
    // Vertical centring needs a single line, so wrapping is dropped; SS_CENTER | SS_CENTERIMAGE
    // gives DT_EXPANDTABS | DT_CENTER | DT_SINGLELINE.
    if (style & SS_CENTERIMAGE) format = (format & ~DT_WORDBREAK) | DT_SINGLELINE;
    // Shortened text stays on its lines rather than wrapping.
    switch (style & SS_ELLIPSISMASK) {
        case SS_ENDELLIPSIS: format = (format & ~DT_WORDBREAK) | DT_END_ELLIPSIS; break;
        case SS_PATHELLIPSIS: format = (format & ~DT_WORDBREAK) | DT_PATH_ELLIPSIS; break;
        case SS_WORDELLIPSIS: format = (format & ~DT_WORDBREAK) | DT_WORD_ELLIPSIS; break;
        default: break;
    }
    return format;
}

void PaintText(HWND hwnd, HDC dc, DWORD style) {
    const RECT client = ClientRect(hwnd);
    // The text colour is read from dc after ControlColors, so whatever the parent's answer to
    // WM_CTLCOLORSTATIC left there is used for the label.
    FillRect(dc, &client, ControlColors(hwnd, dc, WM_CTLCOLORSTATIC));
    Label label;
    label.text = WindowText(hwnd);
    label.format = TextFormat(style);
    label.place = (style & SS_CENTERIMAGE) ? LabelPlace::Middle : LabelPlace::Top;
    label.color = GetTextColor(dc);
    label.enabled = IsWindowEnabled(hwnd) != 0;
    DrawLabel(dc, client, label);
}

// Rectangles and frames in the system's frame (black), desktop (grey) and window (white) colours.
int ShapeColor(DWORD type) {
    switch (type) {
        case SS_BLACKRECT:
        case SS_BLACKFRAME: return COLOR_WINDOWFRAME;
        case SS_GRAYRECT:
        case SS_GRAYFRAME: return COLOR_BACKGROUND;
        default: return COLOR_WINDOW;
    }
}

// The three rectangle types fill the client area; the frame types draw only its one-pixel outline
// in the same colour.
void PaintShape(HWND hwnd, HDC dc, DWORD type) {
    RECT client = ClientRect(hwnd);
    HBRUSH brush = GetSysColorBrush(ShapeColor(type));
    if (type == SS_BLACKRECT || type == SS_GRAYRECT || type == SS_WHITERECT)
        FillRect(dc, &client, brush);
    else
        FrameRect(dc, &client, brush);
}

// SS_ETCHEDFRAME keeps all four sides; the horizontal line draws the top and bottom edges of the
// client area, the vertical line its left and right.
void PaintEtched(HWND hwnd, HDC dc, DWORD type) {
    RECT client = ClientRect(hwnd);
    UINT sides = BF_RECT;
    if (type == SS_ETCHEDHORZ) sides = BF_TOP | BF_BOTTOM;
    if (type == SS_ETCHEDVERT) sides = BF_LEFT | BF_RIGHT;
    DrawEdge(dc, &client, EDGE_ETCHED, sides);
}

// A centred bitmap leaves the rest of the control in the colour of its top-left pixel.
void FillWithCornerColor(HDC dc, const RECT& client, void* image) {
    HDC source = CreateCompatibleDC(dc);
    if (!source) return;
    // The bitmap is selected into a memory DC only to read pixel (0, 0), and deselected before
    // that DC is deleted.
    HGDIOBJ old = SelectObject(source, static_cast<HBITMAP>(image));
    const COLORREF corner = GetPixel(source, 0, 0);
    SelectObject(source, old);
    DeleteDC(source);
    // When the pixel cannot be read, the background PaintImage already filled stays.
    if (corner == CLR_INVALID) return;
    HBRUSH brush = CreateSolidBrush(corner);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
}

// By default the image is drawn at its own size at the top-left; SS_CENTERIMAGE centres it at that
// size, and SS_REALSIZECONTROL stretches it over the whole client area.
void PaintImage(HWND hwnd, HDC dc, DWORD style) {
    const RECT client = ClientRect(hwnd);
    FillRect(dc, &client, ControlColors(hwnd, dc, WM_CTLCOLORSTATIC));
    const StaticData* data = Data(hwnd);
    if (!data || !data->image) return;
    const SIZE size = ControlImageSize(data->image, data->imageType);
    RECT target{0, 0, size.cx, size.cy};
    if (style & SS_CENTERIMAGE) {
        // Only bitmaps get the corner colour around them; icons and cursors keep the static's
        // background.
        if (data->imageType == IMAGE_BITMAP) FillWithCornerColor(dc, client, data->image);
        target = PlaceImage(client, size, DT_CENTER, LabelPlace::Middle);
    } else if (style & SS_REALSIZECONTROL) {
        target = client;
    }
    DrawControlImage(dc, target, data->image, data->imageType);
}

void PaintOwnerDrawn(HWND hwnd, HDC dc) {
    // Called only for its effect on dc: the parent sees the colours it chose when drawing the
    // item.
    ControlColors(hwnd, dc, WM_CTLCOLORSTATIC);
    HWND parent = GetParent(hwnd);
    if (!parent) return;
    DRAWITEMSTRUCT item;
    item.CtlType = ODT_STATIC;
    item.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED;
    item.hwndItem = hwnd;
    item.hDC = dc;
    item.rcItem = ClientRect(hwnd);
    // The static draws nothing itself; the parent draws the whole client area from the WM_DRAWITEM
    // it receives.
    SendMessage(parent, WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
}

void Paint(HWND hwnd, HDC dc) {
    const StaticData* data = Data(hwnd);
    if (!data || !dc) return;
    // SaveDC and RestoreDC undo the font selection and whatever the painter changed on the DC.
    const int saved = SaveDC(dc);
    SelectObject(dc, data->font ? static_cast<HGDIOBJ>(data->font) : GetStockObject(DEFAULT_GUI_FONT));
    const DWORD style = Style(hwnd);
    const DWORD type = TypeOf(style);
    // The range tests depend on SS_BLACKRECT to SS_WHITEFRAME and SS_ETCHEDHORZ to SS_ETCHEDFRAME
    // being contiguous values; a type in no branch paints nothing.
    if (IsTextType(type))
        PaintText(hwnd, dc, style);
    else if (type >= SS_BLACKRECT && type <= SS_WHITEFRAME)
        PaintShape(hwnd, dc, type);
    else if (type >= SS_ETCHEDHORZ && type <= SS_ETCHEDFRAME)
        PaintEtched(hwnd, dc, type);
    else if (type == SS_BITMAP || type == SS_ICON)
        PaintImage(hwnd, dc, style);
    else if (type == SS_OWNERDRAW)
        PaintOwnerDrawn(hwnd, dc);
    RestoreDC(dc, saved);
}

void PaintMessage(HWND hwnd, HDC given) {
    PaintControl(hwnd, given, [hwnd](HDC dc) { Paint(hwnd, dc); });
}

// ---- images ----

bool AcceptsImage(DWORD type, WPARAM imageType) {
    // Bitmap statics take only IMAGE_BITMAP and icon statics take icons and cursors; any other
    // pairing makes SetImage return 0.
    switch (imageType) {
        case IMAGE_BITMAP: return type == SS_BITMAP;
        case IMAGE_ICON:
        case IMAGE_CURSOR: return type == SS_ICON;
        default: return false;
    }
}

// Image statics take the size of their image unless told to keep their own.
void FitToImage(HWND hwnd, DWORD style, void* image, UINT type) {
    if (style & (SS_CENTERIMAGE | SS_REALSIZEIMAGE | SS_REALSIZECONTROL)) return;
    const SIZE size = ControlImageSize(image, type);
    if (size.cx <= 0 || size.cy <= 0) return;
    RECT window{};
    RECT client{};
    GetWindowRect(hwnd, &window);
    GetClientRect(hwnd, &client);
    // The frame is the window size minus the client size: a 104x54 window with a 100x50 client has
    // a 4x4 frame, so a 32x32 icon resizes the window to 36x36.
    const int frameX = (window.right - window.left) - client.right;
    const int frameY = (window.bottom - window.top) - client.bottom;
    SetWindowPos(hwnd, nullptr, 0, 0, size.cx + frameX, size.cy + frameY, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A rejected type leaves the old image in place and answers 0; otherwise the previous handle (0 if
// none) is returned, and nothing here destroys either handle.
LRESULT SetImage(HWND hwnd, WPARAM type, LPARAM image) {
    StaticData* data = Data(hwnd);
    const DWORD style = Style(hwnd);
    if (!data || !AcceptsImage(TypeOf(style), type)) return 0;
    void* previous = data->image;
    data->image = reinterpret_cast<void*>(image);
    data->imageType = static_cast<UINT>(type);
    // Resized before invalidating, so the repaint already has the new size.
    FitToImage(hwnd, style, data->image, data->imageType);
    InvalidateRect(hwnd, nullptr, 1);
    return reinterpret_cast<LRESULT>(previous);
}

LRESULT GetImage(HWND hwnd, WPARAM type) {
    const StaticData* data = Data(hwnd);
    if (!data || !data->image) return 0;
    const bool iconLike = type == IMAGE_ICON || type == IMAGE_CURSOR;
    const bool storedIconLike = data->imageType == IMAGE_ICON || data->imageType == IMAGE_CURSOR;
    // Icons and cursors are interchangeable when read back, while a bitmap must be asked for as
    // IMAGE_BITMAP.
    if (type != data->imageType && !(iconLike && storedIconLike)) return 0;
    return reinterpret_cast<LRESULT>(data->image);
}

LRESULT Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NCCREATE:
            // The data is in place before any later creation message reads the slot; break then
            // lets DefWindowProc carry on with creation.
            SetWindowLongPtr(hwnd, 0, reinterpret_cast<LONG_PTR>(new StaticData));
            // SS_SUNKEN is the half-sunken frame of WS_EX_STATICEDGE.
            if (Style(hwnd) & SS_SUNKEN)
                SetWindowLongPtr(hwnd, GWL_EXSTYLE, GetWindowLongPtr(hwnd, GWL_EXSTYLE) | WS_EX_STATICEDGE);
            break;
        case WM_NCDESTROY:
            // The slot is cleared so that any later message sees null rather than freed memory.
            delete Data(hwnd);
            SetWindowLongPtr(hwnd, 0, 0);
            break;
        case WM_GETDLGCODE: return DLGC_STATIC;
        // Without SS_NOTIFY the static is transparent to the mouse, so its clicks go to whatever
        // lies beneath.
        case WM_NCHITTEST: return (Style(hwnd) & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
        case WM_ERASEBKGND: {
            const DWORD type = TypeOf(Style(hwnd));
            // Frames and lines leave their inside to whatever lies under them.
            if (type >= SS_BLACKFRAME && type <= SS_WHITEFRAME) break;
            if (type >= SS_ETCHEDHORZ && type <= SS_ETCHEDFRAME) break;
            // Answering 1 skips the default erase, since each painter fills its own background.
            return 1;
        }
        case WM_PAINT: PaintMessage(hwnd, reinterpret_cast<HDC>(wParam)); return 0;
        case WM_PRINTCLIENT: Paint(hwnd, reinterpret_cast<HDC>(wParam)); return 0;
        case WM_SETFONT:
            if (StaticData* data = Data(hwnd)) data->font = reinterpret_cast<HFONT>(wParam);
            // The low word of lParam is the redraw flag; the font handle is only kept, not owned.
            if (LOWORD(static_cast<std::uintptr_t>(lParam))) InvalidateRect(hwnd, nullptr, 1);
            return 0;
        case WM_GETFONT: {
            const StaticData* data = Data(hwnd);
            return data ? reinterpret_cast<LRESULT>(data->font) : 0;
        }
        case WM_SETTEXT: {
            // DefWindowProc stores the text first, so the repaint shows the new text.
            const LRESULT result = DefWindowProc(hwnd, message, wParam, lParam);
            InvalidateRect(hwnd, nullptr, 1);
            return result;
        }
        case WM_ENABLE:
            Notify(hwnd, wParam ? STN_ENABLE : STN_DISABLE);
            // Disabled text is drawn differently (label.enabled), so the control is repainted.
            InvalidateRect(hwnd, nullptr, 1);
            return 0;
        case WM_LBUTTONDOWN: Notify(hwnd, STN_CLICKED); return 0;
        case WM_LBUTTONDBLCLK: Notify(hwnd, STN_DBLCLK); return 0;
        case STM_SETIMAGE: return SetImage(hwnd, wParam, lParam);
        case STM_GETIMAGE: return GetImage(hwnd, wParam);
        // STM_SETICON carries the icon in wParam, unlike STM_SETIMAGE, which carries it in lParam.
        case STM_SETICON: return SetImage(hwnd, IMAGE_ICON, static_cast<LPARAM>(wParam));
        case STM_GETICON: return GetImage(hwnd, IMAGE_ICON);
        default: break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace staticclass

// The one LONG_PTR of extra bytes holds the StaticData pointer at offset 0; CS_DBLCLKS is what
// delivers WM_LBUTTONDBLCLK for STN_DBLCLK.
void RegisterStaticClass() {
    WNDCLASSEX wc;
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW | CS_GLOBALCLASS;
    wc.lpfnWndProc = &staticclass::Procedure;
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = "Static";
    RegisterClassEx(&wc);
}

}  // namespace parch::win
