/*
 * Finds what lies behind a control or window so a caller can draw over it. The target is first
 * asked through the skin command message to fill the request itself. If it leaves Kind at 0, it
 * either paints itself into the caller's DC or the request falls back to a plain colour.
 * BackdropFromQuery turns the answer into a background source, and RegionFromBitmap builds a
 * region that leaves out one colour.
 */
#include "skin/engine/sBackdrop.h"

#include "framework/WinControls.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Drawing.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/PensBrushes.h"
#include "platform/win/Messages.h"
#include "platform/win/WinMessages.h"
#include "skin/engine/sClassCast.h"
#include "skin/engine/sPixelBlend.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sVclUtils.h"

namespace parch {

namespace backdrop_detail {

// Puts the command in WPARAM's high word: command 3 becomes 0x30000, with the low word 0.
constexpr WPARAM CommandWord(unsigned command) {
    return static_cast<WPARAM>(command) << 16;
}

// The asker's rectangle drawn by the window itself into the request's DC, shifted so that it
// lines up with the asker.
template <typename Send>
void PaintIntoRequest(TsBackgroundRequest& request, Send send) {
    // The shift by (-X, -Y) maps the window's R+(X, Y) onto R in the DC, and the clip keeps the
    // paint inside it; R (0,0,10,10) with X 5, Y 3 clips to (5,3,15,13), which lands at
    // (0,0,10,10). RestoreDC undoes both.
    int saved = SaveDC(request.DC);
    OffsetViewportOrgEx(request.DC, -request.X, -request.Y, nullptr);
    RECT r{request.R.left + request.X, request.R.top + request.Y, request.R.right + request.X,
           request.R.bottom + request.Y};
    IntersectClipRect(request.DC, r.left, r.top, r.right, r.bottom);
    send(WM_ERASEBKGND, reinterpret_cast<WPARAM>(request.DC));
    send(WM_PAINT, reinterpret_cast<WPARAM>(request.DC));
    RestoreDC(request.DC, saved);
}

void FillRequestWithColour(TsBackgroundRequest& request) {
    // Paints only when PaintIt is set and there is both a bitmap and a DC.
    if (!request.PaintIt || !request.Bmp || !request.DC) return;
    HBRUSH brush = CreateSolidBrush(request.Color);
    FillRect(request.DC, &request.R, brush);
    DeleteObject(brush);
}

}  // namespace backdrop_detail

using namespace backdrop_detail;

bool GetControlBackdrop(TsBackgroundRequest& request, TControl& control, bool askToPaint) {
    // PaintIt on entry says whether the caller wants a picture, so it is read before askToPaint
    // replaces it. Kind is reset, so a nonzero Kind afterwards means the target answered.
    bool callerWantsPaint = request.PaintIt != 0;
    request.Kind = 0;
    request.PaintIt = askToPaint ? 1 : 0;
    auto* windowed = ClassCast<TWinControl>(&control);
    auto send = [&](UINT message, WPARAM wParam, LPARAM lParam) {
        // A control with a window handle gets a real SendMessage; one without goes through
        // Perform.
        if (windowed && windowed->HandleAllocated()) return SendMessage(windowed->Handle(), message, wParam, lParam);
        return control.Perform(message, wParam, lParam);
    };
    send(SkinCommandMessage, CommandWord(kSkinCommandGetBackground), reinterpret_cast<LPARAM>(&request));
    if (request.Kind != 0) return true;
    if (callerWantsPaint && request.DC) {
        // With no answer, a caller that wanted painting gets the control's own erase and paint,
        // always through Perform.
        PaintIntoRequest(request, [&](UINT message, WPARAM wParam) { control.Perform(message, wParam, 0); });
        return false;
    }
    request.Kind = 1;
    // Kind 1 marks a colour answer; a zero reply falls back to the control's own Color.
    auto answer = static_cast<std::uint32_t>(send(SkinCommandMessage, CommandWord(kSkinCommandBackgroundColor), 0));
    request.Color = answer != 0 ? answer : ColorToRGB(control.Color());
    FillRequestWithColour(request);
    return false;
}

bool GetWndBackdrop(TsBackgroundRequest& request, HWND wnd, bool askToPaint) {
    bool callerWantsPaint = request.PaintIt != 0;
    request.Kind = 0;
    request.PaintIt = askToPaint ? 1 : 0;
    SendMessage(wnd, SkinCommandMessage, CommandWord(kSkinCommandGetBackground), reinterpret_cast<LPARAM>(&request));
    if (request.Kind != 0) return true;
    if (callerWantsPaint && request.DC) {
        PaintIntoRequest(request, [&](UINT message, WPARAM wParam) { SendMessage(wnd, message, wParam, 0); });
        return false;
    }
    request.Kind = 1;
    TsSkinManager* manager = TsSkinManager::DefaultManager();
    request.Color = ColorToRGB(manager ? manager->GetGlobalColor() : clBtnFace);
    FillRequestWithColour(request);
    return false;
}

TsBackgroundSource BackdropFromQuery(const TsBackgroundRequest& request) {
    // Kind 2 is a bitmap answer; any other Kind gives a colour source at the same offset.
    if (request.Kind == 2) return InitBackgroundSource(request.Bmp, request.X, request.Y);
    TsBackgroundSource source;
    source.X = request.X;
    source.Y = request.Y;
    source.Color = ColorToRGB(static_cast<TColor>(request.Color));
    return source;
}

void CollectColorRuns(std::vector<RECT>& rects, TBitmap& bitmap, TColor color) {
    TacFast32 fast;
    if (!fast.Attach(bitmap)) return;
    for (int y = 0; y < fast.Height; ++y) {
        int x = 0;
        while (x < fast.Width) {
            // Each run of the colour becomes a one-row rectangle: a row A x x A with colour x
            // gives {1, y, 3, y+1}. A bitmap that cannot be attached gives no runs.
            if (fast.GetPixel(x, y) != color) {
                ++x;
                continue;
            }
            int start = x;
            while (x < fast.Width && fast.GetPixel(x, y) == color) ++x;
            rects.push_back(RECT{start, y, x, y + 1});
        }
    }
}

HRGN RegionFromBitmap(TBitmap& bitmap, std::uint32_t color) {
    // Cuts every run of the colour out of the whole bitmap's area, so only the other pixels
    // remain; the caller owns the region.
    HRGN region = CreateRectRgn(0, 0, bitmap.Width(), bitmap.Height());
    std::vector<RECT> runs;
    CollectColorRuns(runs, bitmap, static_cast<TColor>(color));
    for (const RECT& run : runs) {
        HRGN hole = CreateRectRgn(run.left, run.top, run.right, run.bottom);
        CombineRgn(region, region, hole, RGN_DIFF);
        DeleteObject(hole);
    }
    return region;
}

}  // namespace parch
