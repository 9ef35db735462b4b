/*
 * Runs a custom-draw handler on a canvas lent the given DC, preset with the control's font and
 * colour, and reports back the look the handler left.
 */
#include "framework/CustomDraw.h"

#include "base/ScopeExit.h"
#include "platform/gdi/DeviceContext.h"

namespace parch {

bool RunCustomDrawEvent(TCanvas& canvas, HDC dc, const TFont& font, TColor color, TCustomDrawLook& look,
                        const std::function<bool()>& event) {
    const int saved = SaveDC(dc);
    canvas.SetHandle(dc);
    // Undone on every exit, even when the handler throws.
    ScopeExit release([&canvas, dc, saved] {
        canvas.SetHandle(nullptr);
        RestoreDC(dc, saved);
    });
    canvas.SetFont(font);
    canvas.Brush().SetColor(color);
    const bool defaultDraw = event();
    look.textColor = canvas.Font().Color();
    look.backColor = canvas.Brush().Color();
    look.font = canvas.Font().Handle();
    return defaultDraw;
}

}  // namespace parch
