// Skin painting against the same composition in cairo: a 120 x 32 button cache (borders mask
// through its mask band, gradient face, check glyph, caption) and an 800 x 600 panel (gradient
// mixed with a 50 % texture, 30 % transparent over a backdrop). cairo gets the skin's pictures
// ready-made as premultiplied surfaces, untimed.
// BM_SkinPaintButton: ours paints the BUTTON section's hot state into a 32-bit cache (its
// vertical gradient, the borders mask's nine parts through its mask band), draws the check
// glyph through its mask and writes the caption in DejaVu Sans; cairo fills the same gradient,
// draws the same nine parts of the same frame, paints the same glyph and shows the same caption
// in the same face and size, into an ARGB32 surface of the same size.
// BM_SkinPaintPanel: ours paints the panel section over a patterned backdrop (gradient mixed half
// and half with the repeated texture, the result laid 30 % transparent over the backdrop);
// cairo paints the same backdrop, then the same gradient with the repeated texture at half
// strength in a group, laid over it at 70 %. The work is the same layers, blends and pixels
// on both sides; neither side keeps a result between iterations.
// One iteration runs each side once, the order alternating; vs_cairo is the median of the
// iterations' ratios (below 1 means we are faster), with their first and third quartiles.
#include <cairo.h>

#include <cstring>
#include <memory>
#include <string>

#include "CairoNinePart.h"
#include "PeerComparison.h"
#include "platform/gdi/TextLayout.h"
#include "resources/EmbeddedResources.h"
#include "skin/engine/sBitmapUtils.h"
#include "skin/engine/sGradient.h"
#include "skin/engine/sMaskPaint.h"
#include "skin/engine/sSectionPaint.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sSkinText.h"
#include "skin/engine/sVclUtils.h"

namespace {

using namespace parch;

constexpr int kButtonWidth = 120, kButtonHeight = 32, kPanelWidth = 800, kPanelHeight = 600;
const char* const kGradient = "15132390;11829830;100;0;0";

struct Skin {
    Skin() {
        TsStoredSkin& stored = manager.InternalSkins().Add();
        stored.Name = kInternalSkinName;
        stored.Data = *ReadEmbeddedResource(kInternalSkinResource);
        manager.SetSkinName(kInternalSkinName);
        button = GetSectionIndex(manager.Tables(), "BUTTON");
        TsGeneralData& face = manager.Tables().Sections[static_cast<size_t>(button)];
        face.HotGradientPercent = 100;
        face.HotGradientData = kGradient;
        ParseGradientData(face.HotGradientData, face.HotGradientArray);
        glyph = manager.Tables().ConstData.CheckGlyph[0];
        // The panel: a section of its own over a texture cut from the master bitmap.
        TsMaskData& texture = manager.Tables().Masks.emplace_back();
        texture.OwnerManager = &manager;
        texture.SourceRect = RECT{0, 126, 96, 174};
        texture.FrameCount = 1;
        texture.ImageKind = ikTexture;
        TsGeneralData& panel = manager.Tables().Sections.emplace_back();
        panel.SectionName = "BENCHPANEL";
        panel.StateCount = 1;
        panel.Color = 0xF0F0F0;
        panel.Transparency = 30;
        panel.ImagePercent = 50;
        panel.GradientPercent = 50;
        panel.GradientData = kGradient;
        ParseGradientData(panel.GradientData, panel.GradientArray);
        panel.PatternIdx = static_cast<int>(manager.Tables().Masks.size()) - 1;
        panelSection = static_cast<int>(manager.Tables().Sections.size()) - 1;
    }
    TsSkinManager manager;
    int button = -1, glyph = -1, panelSection = -1;
};

Skin& TheSkin() {
    static Skin skin;
    return skin;
}

void CairoGradient(cairo_t* cr, int width, int height) {
    cairo_pattern_t* ramp = cairo_pattern_create_linear(0, 0, 0, height);
    cairo_pattern_add_color_stop_rgb(ramp, 0, 0xE6 / 255.0, 0xE6 / 255.0, 0xE6 / 255.0);
    cairo_pattern_add_color_stop_rgb(ramp, 1, 0x46 / 255.0, 0x82 / 255.0, 0xB4 / 255.0);
    cairo_set_source(cr, ramp);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_fill(cr);
    cairo_pattern_destroy(ramp);
}

using parch::bench::CairoFrameBorders;
using parch::bench::KeyedAlpha;
using parch::bench::PremultipliedSurface;

void BM_SkinPaintButton(benchmark::State& state) {
    Skin& skin = TheSkin();
    const TsSkinTables& tables = skin.manager.Tables();
    const TsGeneralData& section = tables.Sections[static_cast<size_t>(skin.button)];
    const TsMaskData& borders = tables.Masks[static_cast<size_t>(section.BordersMaskIdx)];
    const TsMaskData& check = tables.Masks[static_cast<size_t>(skin.glyph)];
    TBitmap& master = *tables.MasterBitmap;
    auto cache = NewPf32Bitmap(kButtonWidth, kButtonHeight);
    cache->Canvas().Font().SetName("DejaVu Sans");
    cache->Canvas().Font().SetHeight(-12);
    auto ours = [&] {
        PaintSkinSection(skin.button, "BUTTON", EmptyBackdrop, 1, RECT{0, 0, kButtonWidth, kButtonHeight}, POINT{0, 0},
                         *cache, &skin.manager);
        DrawMaskGlyph(*cache, POINT{8, (kButtonHeight - MaskStateHeight(check)) / 2}, 1, 1, check,
                      InitBackgroundSource(cache.get(), 0, 0));
        WriteSectionTextOnBitmap(*cache, "Extract", false, RECT{24, 0, kButtonWidth, kButtonHeight},
                                 DT_CENTER | DT_VCENTER | DT_SINGLELINE, skin.button, true, &skin.manager);
    };
    int fw = MaskFrameWidth(borders), sh = MaskStateHeight(borders);
    cairo_surface_t* frame = PremultipliedSurface(master,
                                                  RECT{borders.SourceRect.left + fw, borders.SourceRect.top,
                                                       borders.SourceRect.left + 2 * fw, borders.SourceRect.top + sh},
                                                  sh, KeyedAlpha);
    int gw = MaskFrameWidth(check), gh = MaskStateHeight(check);
    cairo_surface_t* glyph = PremultipliedSurface(master,
                                                  RECT{check.SourceRect.left + gw, check.SourceRect.top,
                                                       check.SourceRect.left + 2 * gw, check.SourceRect.top + gh},
                                                  check.ExtraBands > 0 ? gh : 0, KeyedAlpha);
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kButtonWidth, kButtonHeight);
    auto cairoSide = [&] {
        cairo_t* cr = cairo_create(target);
        CairoGradient(cr, kButtonWidth, kButtonHeight);
        CairoFrameBorders(cr, frame, borders, kButtonWidth, kButtonHeight);
        cairo_set_source_surface(cr, glyph, 8, (kButtonHeight - gh) / 2);
        cairo_paint(cr);
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, 12);
        cairo_text_extents_t extents;
        cairo_text_extents(cr, "Extract", &extents);
        cairo_set_source_rgb(cr, 0.12, 0.15, 0.18);
        cairo_move_to(cr, 24 + (96 - extents.width) / 2, (kButtonHeight + extents.height) / 2);
        cairo_show_text(cr, "Extract");
        cairo_destroy(cr);
        cairo_surface_flush(target);
    };
    bench::CompareWithPeers(state, ours, {bench::Peer("cairo", cairoSide)});
    cairo_surface_destroy(target);
    cairo_surface_destroy(glyph);
    cairo_surface_destroy(frame);
}

void BM_SkinPaintPanel(benchmark::State& state) {
    Skin& skin = TheSkin();
    const TsSkinTables& tables = skin.manager.Tables();
    const TsMaskData& texture = tables.Masks.back();
    auto backdrop = NewPf32Bitmap(kPanelWidth, kPanelHeight);
    for (int y = 0; y < kPanelHeight; ++y)
        for (int x = 0; x < kPanelWidth; ++x)
            reinterpret_cast<std::uint32_t*>(backdrop->ScanLine(y))[x] = ((x + y) / 8) % 2 ? 0xFFE8C07Au : 0xFF5A7A9Au;
    auto cache = NewPf32Bitmap(kPanelWidth, kPanelHeight);
    auto ours = [&] {
        PaintSectionBackground(skin.panelSection, "BENCHPANEL", InitBackgroundSource(backdrop.get(), 0, 0), 0,
                               RECT{0, 0, kPanelWidth, kPanelHeight}, POINT{0, 0}, *cache, &skin.manager);
    };
    cairo_surface_t* behind = PremultipliedSurface(*backdrop, RECT{0, 0, kPanelWidth, kPanelHeight}, 0, KeyedAlpha);
    cairo_surface_t* tile = PremultipliedSurface(*tables.MasterBitmap, texture.SourceRect, 0, KeyedAlpha);
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kPanelWidth, kPanelHeight);
    auto cairoSide = [&] {
        cairo_t* cr = cairo_create(target);
        cairo_set_source_surface(cr, behind, 0, 0);
        cairo_paint(cr);
        cairo_push_group(cr);
        CairoGradient(cr, kPanelWidth, kPanelHeight);
        cairo_set_source_surface(cr, tile, 0, 0);
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_REPEAT);
        cairo_paint_with_alpha(cr, 0.5);
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, 0.7);
        cairo_destroy(cr);
        cairo_surface_flush(target);
    };
    bench::CompareWithPeers(state, ours, {bench::Peer("cairo", cairoSide)});
    cairo_surface_destroy(target);
    cairo_surface_destroy(tile);
    cairo_surface_destroy(behind);
}

}  // namespace

BENCHMARK(BM_SkinPaintButton)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SkinPaintPanel)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
