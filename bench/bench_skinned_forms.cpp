// Skinned forms against the same forms unskinned, in the same run, on one headless screen. The
// unskinned side is our own framework too, so those figures are self-comparisons (what skinning
// adds), named so: the peer "self_unskinned" and the benchmarks' suffix "SelfComparison". Only
// the frame image is measured against another program's library (cairo):
//  - a full repaint of a 1280 x 800 form holding 30 adapted controls, every adapted kind among them
//    (frame, client and every child painted again);
//  - one resize step of that form (10 pixels wider and taller, or back), from a settled state:
//    the heap keeps what it frees and both forms have been through the step's sizes before
//    (see BM_FormResizeStepSelfComparison);
//  - a thumb drag from one end of a 100,000-line list box to the other, in 20 moves given at
//    once (a fast drag);
//  - the skinned frame image of the form against cairo composing the same pieces: the form's
//    nine-part borders over its colour around the client area (which the frame never shows),
//    the title's vertical ramp, the title icon, the three caption buttons and the caption text.
//    cairo gets the pieces ready-made as premultiplied surfaces, untimed.
// The self-comparisons do the same work on both sides by construction: the same form, controls,
// sizes, list and moves, once with the skin and once without; their ratio is what skinning adds,
// and they have no target. BM_FrameImage is like for like: ours paints the whole frame image
// (PaintAll), cairo composes the same pieces at the same places into a surface of the frame
// image's size, each side leaving the client area alone.
// One iteration runs each side once, the order alternating; every vs_ figure is the median of
// the iterations' ratios (below 1 means we are faster), with their first and third quartiles.
#include <cairo.h>
#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "CairoNinePart.h"
#include "PeerComparison.h"
#include "framework/Application.h"
#include "framework/Forms.h"
#include "framework/ListView.h"
#include "framework/PageControl.h"
#include "framework/StdCtrls.h"
#include "framework/TreeView.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/win/NonClient.h"
#include "platform/win/Painting.h"
#include "platform/win/ScrollBarInfo.h"
#include "platform/win/WinApi.h"
#include "resources/EmbeddedResources.h"
#include "skin/engine/sConst.h"
#include "skin/engine/sMaskPaint.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sSkinTables.h"
#include "skin/engine/sVclUtils.h"
#include "skin/frames/acSBUtils.h"
#include "skin/frames/sSkinProvider.h"
#include "tests/skin/frames/EveryAdaptedKind.h"

namespace {

using namespace parch;

constexpr int kFormWidth = 1280, kFormHeight = 800, kControls = 30, kListLines = 100000, kDragMoves = 20;

template <class T>
T* Place(TForm& form, int left, int top, int width, int height) {
    auto* control = new T(&form);
    control->SetParent(&form);
    control->SetBounds(left, top, width, height);
    return control;
}

// Thirty controls in a grid of 6 x 5 cells, every adapted kind at least once.
void AddControls(TForm& form) {
    constexpr int kCellWidth = 205, kCellHeight = 145;
    for (int i = 0; i < kControls; ++i) {
        const int left = 8 + (i % 6) * kCellWidth, top = 8 + (i / 6) * kCellHeight;
        test::PlaceAdaptedKind(&form, i, {left, top, left + kCellWidth - 12, top + kCellHeight - 12});
    }
}

struct Scene {
    Scene() {
        // Big bitmaps come from and go back to the heap, which keeps them. By default glibc
        // maps them afresh or reuses heap memory depending on the sizes freed before, so a
        // step's first touch of new pages (hundreds of page faults, tens of milliseconds here)
        // fell on one side or the other, or neither, by what had run earlier in the process.
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
        TsStoredSkin& stored = manager.InternalSkins().Add();
        stored.Name = kInternalSkinName;
        stored.Data = *ReadEmbeddedResource(kInternalSkinResource);
        test::ListEveryAdaptedKind(manager);
        manager.SetSkinName(kInternalSkinName);

        // Side by side, so neither covers the other.
        Prepare(skinnedForm, 0, true);
        Prepare(plainForm, kFormWidth + 10, false);
        PrepareList(skinnedListForm, skinnedList, 0, true);
        PrepareList(plainListForm, plainList, kFormWidth + 10, false);
        display.PumpMessages();
    }

    void Prepare(TForm& form, int left, bool skinned) {
        form.SetCaption("Parchdesk: batch extraction");
        form.SetBounds(left, 0, kFormWidth, kFormHeight);
        AddControls(form);
        form.Show();
        if (skinned) provider = new TsSkinProvider(&form);
    }

    void PrepareList(TForm& form, TListBox*& list, int left, bool skinned) {
        form.SetCaption("A long list");
        form.SetBounds(left, kFormHeight + 10, 360, 600);
        list = Place<TListBox>(form, 10, 10, 320, 520);
        list->Items().BeginUpdate();
        for (int line = 0; line < kListLines; ++line) list->Items().Add("Line " + std::to_string(line));
        list->Items().EndUpdate();
        form.Show();
        if (skinned) new TsSkinProvider(&form);
    }

    HeadlessDisplay display{2 * kFormWidth + 20, 2 * kFormHeight, 0};
    TApplication app;
    TsSkinManager manager;
    TForm skinnedForm{&app}, plainForm{&app}, skinnedListForm{&app}, plainListForm{&app};
    TsSkinProvider* provider = nullptr;
    TListBox* skinnedList = nullptr;
    TListBox* plainList = nullptr;
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

void Repaint(TForm& form, HeadlessDisplay& display) {
    RedrawWindow(form.Handle(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    display.PumpMessages();
}

void BM_FormRepaintSelfComparison(benchmark::State& state) {
    Scene& scene = TheScene();
    bench::CompareWithPeers(state, [&] { Repaint(scene.skinnedForm, scene.display); },
                            {bench::Peer("self_unskinned", [&] { Repaint(scene.plainForm, scene.display); })});
}

// Each run is one step: 10 pixels larger on the odd runs, back on the even ones. Both forms
// start at their first size and have gone through both sizes a few times untimed, so every
// bitmap a step makes has been made before and no step pays for what ran before it.
void BM_FormResizeStepSelfComparison(benchmark::State& state) {
    constexpr int kSettlingSteps = 8;
    Scene& scene = TheScene();
    auto stepper = [&](TForm& form) {
        return [&form, &scene, larger = false]() mutable {
            larger = !larger;
            const int grow = larger ? 10 : 0;
            form.SetBounds(form.Left(), form.Top(), kFormWidth + grow, kFormHeight + grow);
            scene.display.PumpMessages();
        };
    };
    auto skinnedStep = stepper(scene.skinnedForm), plainStep = stepper(scene.plainForm);
    for (int step = 0; step < kSettlingSteps; ++step) {
        skinnedStep();
        plainStep();
    }
    bench::CompareWithPeers(state, skinnedStep, {bench::Peer("self_unskinned", plainStep)});
}

// Where the vertical bar's thumb is, on screen.
POINT SkinnedThumbCentre(TListBox& list) {
    auto* adapter = dynamic_cast<TacScrollWnd*>(GetAdapterOfWnd(list.Handle()));
    if (!adapter) throw std::runtime_error("the skinned list box has no scroll adapter");
    const RECT bar = adapter->GetVertBarRect();
    const TacBarGeometry geometry = adapter->Geometry(SB_VERT);
    return {(bar.left + bar.right) / 2, bar.top + geometry.thumbStart + geometry.thumbLength / 2};
}

POINT PlainThumbCentre(TListBox& list) {
    SCROLLBARINFO info{};
    info.cbSize = sizeof info;
    if (!GetScrollBarInfo(list.Handle(), OBJID_VSCROLL, &info)) throw std::runtime_error("no scroll bar info");
    return {(info.rcScrollBar.left + info.rcScrollBar.right) / 2,
            info.rcScrollBar.top + (info.xyThumbTop + info.xyThumbBottom) / 2};
}

// Each run drags the thumb to the other end: down on the odd runs, up on the even ones.
void BM_ListThumbDragSelfComparison(benchmark::State& state) {
    Scene& scene = TheScene();
    HeadlessDisplay& display = scene.display;
    auto dragger = [&](TListBox& list, POINT (*thumbCentre)(TListBox&)) {
        return [&list, &display, thumbCentre, down = false]() mutable {
            down = !down;
            const POINT from = thumbCentre(list);
            const int distance = (down ? 1 : -1) * list.Height();
            // The whole drag is queued before it is handled: the system's bar tracks the thumb in a
            // loop of its own that returns only with the release.
            display.MoveMouse(from.x, from.y);
            display.MouseDown();
            for (int i = 1; i <= kDragMoves; ++i) display.MoveMouse(from.x, from.y + distance * i / kDragMoves);
            display.MouseUp();
            display.PumpMessages();
            const int top = static_cast<int>(SendMessage(list.Handle(), LB_GETTOPINDEX, 0, 0));
            if (down ? top < kListLines / 2 : top != 0)
                throw std::runtime_error("the thumb drag " + std::string(down ? "down" : "up") +
                                         " left the list at line " + std::to_string(top));
        };
    };
    bench::CompareWithPeers(state, dragger(*scene.skinnedList, SkinnedThumbCentre),
                            {bench::Peer("self_unskinned", dragger(*scene.plainList, PlainThumbCentre))});
}

// ---- The frame image against cairo

// A mask's first state as a premultiplied surface.
cairo_surface_t* MaskSurface(const TsSkinTables& tables, const TsMaskData& mask) {
    TBitmap& image = mask.Picture ? *mask.Picture : *tables.MasterBitmap;
    const int width = MaskFrameWidth(mask), height = MaskStateHeight(mask);
    const RECT state{mask.SourceRect.left, mask.SourceRect.top, mask.SourceRect.left + width,
                     mask.SourceRect.top + height};
    return bench::PremultipliedSurface(image, state, mask.ExtraBands > 0 ? height : 0, bench::KeyedAlpha);
}

void SetSourceColor(cairo_t* cr, std::uint32_t color) {
    cairo_set_source_rgb(cr, (color & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, ((color >> 16) & 0xFF) / 255.0);
}

// A section's face in cairo: its colour, then its borders stretched in nine parts over rect.
struct CairoSection {
    std::uint32_t color = 0;
    const TsMaskData* borders = nullptr;
    cairo_surface_t* frame = nullptr;

    void Paint(cairo_t* cr, double x, double y, double w, double h) const {
        SetSourceColor(cr, color);
        cairo_rectangle(cr, x, y, w, h);
        cairo_fill(cr);
        if (!frame) return;
        cairo_save(cr);
        cairo_translate(cr, x, y);
        bench::CairoFrameBorders(cr, frame, *borders, w, h);
        cairo_restore(cr);
    }
};

CairoSection MakeCairoSection(const TsSkinTables& tables, int index) {
    CairoSection section;
    if (index < 0 || index >= static_cast<int>(tables.Sections.size())) return section;
    const TsGeneralData& data = tables.Sections[static_cast<size_t>(index)];
    section.color = data.Color;
    if (data.BordersMaskIdx >= 0 && data.BordersMaskIdx < static_cast<int>(tables.Masks.size())) {
        section.borders = &tables.Masks[static_cast<size_t>(data.BordersMaskIdx)];
        section.frame = MaskSurface(tables, *section.borders);
    }
    return section;
}

void BM_FrameImage(benchmark::State& state) {
    Scene& scene = TheScene();
    TsSkinProvider& provider = *scene.provider;
    const TsSkinTables& tables = scene.manager.Tables();
    auto ours = [&] { provider.PaintAll(); };

    const CairoSection form = MakeCairoSection(tables, provider.SkinData().SectionIndex);
    const int titleIndex = GetSectionIndex(&scene.manager, "FORMTITLE");
    const CairoSection title = MakeCairoSection(tables, titleIndex);
    const int titleHeight = provider.TopAreaHeight();
    // The title's vertical ramp between the first two colours of its gradient.
    cairo_pattern_t* titleRamp = cairo_pattern_create_linear(0, 0, 0, titleHeight);
    const std::string ramp = tables.Sections[static_cast<size_t>(titleIndex)].HotGradientData;
    for (int stop = 0; stop < 2; ++stop) {
        const std::uint32_t color = static_cast<std::uint32_t>(std::stoul(ramp.substr(stop ? ramp.find(';') + 1 : 0)));
        cairo_pattern_add_color_stop_rgb(titleRamp, stop, (color & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0,
                                         ((color >> 16) & 0xFF) / 255.0);
    }
    // A plain form's client area is never shown by the frame: neither side paints it.
    RECT client{}, window{};
    GetClientRect(scene.skinnedForm.Handle(), &client);
    GetWindowRect(scene.skinnedForm.Handle(), &window);
    POINT clientOrigin{0, 0};
    ClientToScreen(scene.skinnedForm.Handle(), &clientOrigin);
    OffsetRect(&client, clientOrigin.x - window.left, clientOrigin.y - window.top);
    struct Button {
        cairo_surface_t* glyph;
        RECT rect;
    };
    std::vector<Button> buttons;
    provider.LayOutTitleButtons();
    for (int code : {HTCLOSE, HTMAXBUTTON, HTMINBUTTON}) {
        const TsTitleButtonRecord& record = provider.CaptionButton(code);
        if (record.ImageIndex < 0 || record.ImageIndex >= static_cast<int>(tables.Masks.size())) continue;
        buttons.push_back({MaskSurface(tables, tables.Masks[static_cast<size_t>(record.ImageIndex)]), record.Rect});
    }
    // The title icon as the frame shows it, ready-made for cairo.
    provider.PaintAll();
    const RECT iconRect = provider.IconRect();
    cairo_surface_t* icon =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max<int>(1, iconRect.right - iconRect.left),
                                   std::max<int>(1, iconRect.bottom - iconRect.top));
    for (int y = iconRect.top; y < iconRect.bottom; ++y)
        for (int x = iconRect.left; x < iconRect.right; ++x)
            reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(icon) +
                                             (y - iconRect.top) *
                                                 cairo_image_surface_get_stride(icon))[x - iconRect.left] =
                reinterpret_cast<const std::uint32_t*>(provider.SkinData().CacheBitmap->ScanLine(y))[x] | 0xFF000000u;
    cairo_surface_mark_dirty(icon);
    const SIZE size = provider.FrameImageSize();
    const std::string caption = scene.skinnedForm.Caption();
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size.cx, size.cy);
    auto cairoSide = [&] {
        cairo_t* cr = cairo_create(target);
        cairo_save(cr);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_rectangle(cr, 0, 0, size.cx, size.cy);
        cairo_rectangle(cr, client.left, client.top, client.right - client.left, client.bottom - client.top);
        cairo_clip(cr);
        form.Paint(cr, 0, 0, size.cx, size.cy);
        cairo_restore(cr);
        title.Paint(cr, 0, 0, size.cx, titleHeight);
        cairo_set_source(cr, titleRamp);
        cairo_rectangle(cr, 0, 0, size.cx, titleHeight);
        cairo_fill(cr);
        cairo_set_source_surface(cr, icon, iconRect.left, iconRect.top);
        cairo_paint(cr);
        for (const Button& button : buttons) {
            cairo_set_source_surface(cr, button.glyph, button.rect.left, button.rect.top);
            cairo_paint(cr);
        }
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
        cairo_set_font_size(cr, 12);
        SetSourceColor(cr, tables.Sections.empty() ? 0 : 0x202020);
        cairo_move_to(cr, 30, titleHeight * 0.65);
        cairo_show_text(cr, caption.c_str());
        cairo_destroy(cr);
        cairo_surface_flush(target);
    };
    bench::CompareWithPeers(state, ours, {bench::Peer("cairo", cairoSide)});
    cairo_surface_destroy(target);
    cairo_pattern_destroy(titleRamp);
    cairo_surface_destroy(icon);
    for (const Button& button : buttons) cairo_surface_destroy(button.glyph);
    for (const CairoSection* section : {&form, &title})
        if (section->frame) cairo_surface_destroy(section->frame);
}

}  // namespace

BENCHMARK(BM_FormRepaintSelfComparison)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormResizeStepSelfComparison)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameImage)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListThumbDragSelfComparison)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
