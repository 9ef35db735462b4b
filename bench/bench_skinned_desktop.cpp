// Parchdesk's skinned main window repainted whole: after skin command 3, which rebuilds every
// control's cache ("cold"), and again with every cache valid ("warm"). Against a cairo painter
// doing the same work in the same run:
//  - cold: cairo draws every face afresh, as the refresh rebuilds every cache: for every skinned
//    control its section's colour, the nine-part frame of its borders mask cut from the same
//    master picture, and its caption; then the caption of every label, over the form's
//    background filled first. cairo gets the frames ready-made as premultiplied surfaces,
//    untimed, as our skin holds its masks decoded.
//  - warm: cairo has painted every face once, untimed, into a surface of its own, as each of our
//    controls keeps its cache; the repaint fills the form's background, copies each ready face
//    where it lies (as our controls blit their valid caches) and draws every label's caption
//    (our labels keep no cache and draw their text on every paint).
// One iteration runs every side once, the order alternating; the ratios are medians of the
// iterations' ratios with their first and third quartiles.
//
// The warm repaint also runs against "self_bare_windows", a self-comparison (both sides are our
// own window system; no other program's figure): a tree of plain windows with the main
// window's geometry and styles, window for window, whose class does nothing but what the
// default procedure does (its erase fills the class brush). Its repaint is what the window system
// alone costs for a window of this shape, before any control or skin does its part.
//
// The cold side is the manager's refresh with the forms frozen, as a skin switch runs it: command 3
// to every form while the forms' redraw is off, then each form redrawn whole as it is let go, so
// no control paints twice. The window's services are those the program sets up; without form
// skinning no form would be frozen or redrawn, and the refresh would repaint the controls one by
// one but not the form's face or its labels. That the refresh alone repaints the whole window is
// checked before the timing, untimed: every window is first filled with a colour no face uses,
// and after the refresh the window must equal what a warm repaint then draws.
#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CairoNinePart.h"
#include "PeerComparison.h"
#include "app/MainWindow.h"
#include "bitmap32/PropertyTable.h"
#include "bitmap32/view/ThemeLibrary.h"
#include "framework/Application.h"
#include "framework/StdCtrls.h"
#include "framework/graphics/Graphics.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/gdi/PensBrushes.h"
#include "platform/win/DefWindowProc.h"
#include "platform/win/Messages.h"
#include "platform/win/Painting.h"
#include "platform/win/WindowClasses.h"
#include "platform/win/WindowLife.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowTree.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sConst.h"
#include "skin/engine/sMaskPaint.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sVclUtils.h"
#include "skin/frames/sFormSkinning.h"
#include "tests/platform/os/ScratchDir.h"
#include "tests/platform/win/WindowScribble.h"

namespace {

using namespace parch;

// Every question the window asks is answered at once.
class SilentPrompts : public DesktopPrompts {
public:
    TModalResult Message(const std::string&, TMsgDlgType, TMsgDlgButtons) override { return mrOk; }
};

struct Face {
    RECT Place;  // in the window's client area
    const TsMaskData* Borders;
    std::uint32_t Color;
    std::string Caption;
    cairo_surface_t* Frame;
    cairo_surface_t* Ready = nullptr;  // the whole face painted once, as a control's cache holds it
};

// A label's caption where the label lies.
struct LabelText {
    RECT Place;  // in the window's client area
    std::string Caption;
};

struct Scene {
    Scene() {
        namespace fs = std::filesystem;
        program.Write("Parchwise.reg",
                      "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Tolvane\\Parchwise]\r\n"
                      "\"Version\"=\"9.8.7\"\r\n\"Website\"=\"http://www.parchwise.test/\"\r\n");
        ::setenv("PARCH_REGISTRY_HIVE", (program.Path() + "Parchwise.reg").c_str(), 1);
        ::setenv("PARCH_WEB_BASE", "http://127.0.0.1:9/", 1);
        PendingDesktopSetup = {program.Path(), &prompts};
        Application->CreateForm(form);
        PendingDesktopSetup = {};
        form->Show();
        display.PumpMessages();
        Application->ProcessMessages();
    }
    ~Scene() {
        for (Face& face : faces) {
            cairo_surface_destroy(face.Frame);
            if (face.Ready) cairo_surface_destroy(face.Ready);
        }
    }
    // The faces of the skinned controls with a borders mask, as the cairo side draws them.
    void CollectFaces() {
        const TsSkinTables& tables = form->sSkinManager1->Tables();
        for (int i = 0; i < form->ComponentCount(); ++i) {
            auto* control = dynamic_cast<TControl*>(form->Components(i));
            const TPropertyInfo* property = control ? FindPublishedProperty(*control, "SkinData") : nullptr;
            auto* data =
                property && property->GetObject ? dynamic_cast<TsCommonData*>(property->GetObject(*control)) : nullptr;
            if (!data || !control->Visible() || data->BordersMaskIndex < 0 || !data->Section()) continue;
            const TsMaskData& borders = tables.Masks[static_cast<std::size_t>(data->BordersMaskIndex)];
            const int fw = MaskFrameWidth(borders), sh = MaskStateHeight(borders);
            if (fw <= 0 || sh <= 0) continue;
            faces.push_back({PlaceInForm(*control), &borders, data->Section()->Color, control->Text(),
                             FrameSurface(*tables.MasterBitmap, borders, fw, sh)});
        }
    }
    // The captions of the visible labels, which the window draws over their parents.
    void CollectLabels() {
        for (int i = 0; i < form->ComponentCount(); ++i) {
            auto* label = dynamic_cast<TCustomLabel*>(form->Components(i));
            if (label == nullptr || !label->Visible() || label->Text().empty()) continue;
            labels.push_back({PlaceInForm(*label), label->Text()});
        }
    }
    // A plain window for every visible window of the form, placed and styled alike, beside it.
    void BuildBareTree() {
        WNDCLASSEX bareClass;
        bareClass.lpfnWndProc = DefWindowProc;
        bareClass.hbrBackground = CreateSolidBrush(ColorToRGB(form->Color()));
        bareClass.lpszClassName = "BareWindow";
        RegisterClassEx(&bareClass);
        const HWND original = form->Handle();
        RECT place{};
        GetWindowRect(original, &place);
        bareTop = CreateWindowEx(static_cast<DWORD>(GetWindowLongPtr(original, GWL_EXSTYLE)), "BareWindow", "bare",
                                 static_cast<DWORD>(GetWindowLongPtr(original, GWL_STYLE)), BareLeft(place), place.top,
                                 RectWidth(place), RectHeight(place), nullptr, nullptr, nullptr, nullptr);
        MirrorChildren(original, bareTop);
        display.PumpMessages();
    }
    // Where the copy lies wholly on the screen without covering the form.
    int BareLeft(const RECT& formPlace) const {
        const int width = RectWidth(formPlace);
        return formPlace.left >= width + 8 ? formPlace.left - width - 8 : formPlace.right + 8;
    }
    void MirrorChildren(HWND original, HWND mirror) {
        for (HWND child = GetWindow(original, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            if (!IsWindowVisible(child)) continue;
            RECT place{};
            GetWindowRect(child, &place);
            MapWindowPoints(nullptr, original, reinterpret_cast<POINT*>(&place), 2);
            const HWND copy =
                CreateWindowEx(static_cast<DWORD>(GetWindowLongPtr(child, GWL_EXSTYLE)), "BareWindow", "",
                               static_cast<DWORD>(GetWindowLongPtr(child, GWL_STYLE)), place.left, place.top,
                               RectWidth(place), RectHeight(place), mirror, nullptr, nullptr, nullptr);
            MirrorChildren(child, copy);
        }
    }
    RECT PlaceInForm(TControl& control) const {
        POINT origin = control.ClientToScreen({0, 0});
        POINT formOrigin = form->ClientToScreen({0, 0});
        const int x = origin.x - formOrigin.x, y = origin.y - formOrigin.y;
        return RECT{x, y, x + control.Width(), y + control.Height()};
    }
    static cairo_surface_t* FrameSurface(TBitmap& master, const TsMaskData& borders, int fw, int sh) {
        const RECT r{borders.SourceRect.left, borders.SourceRect.top, borders.SourceRect.left + fw,
                     borders.SourceRect.top + sh};
        return bench::PremultipliedSurface(master, r, borders.ExtraBands > 0 ? sh : 0, bench::OwnAlpha);
    }

    test::ScratchDir program;
    SilentPrompts prompts;
    HeadlessDisplay display{3840, 1080};  // room for the form and the bare copy side by side
    // Outlive the application, whose forms use them to the end.
    const TThemeSupport themeSupport;
    const TsFormSkinning formSkinning;
    TApplication application;
    TMainForm* form = nullptr;
    std::vector<Face> faces;
    std::vector<LabelText> labels;
    HWND bareTop = nullptr;
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

// A face from the origin: the section's colour, the nine-part frame, the caption centred.
void CairoFaceAtOrigin(cairo_t* cr, const Face& face) {
    const double W = RectWidth(face.Place), H = RectHeight(face.Place);
    cairo_set_source_rgb(cr, (face.Color & 0xFF) / 255.0, ((face.Color >> 8) & 0xFF) / 255.0,
                         ((face.Color >> 16) & 0xFF) / 255.0);
    cairo_rectangle(cr, 0, 0, W, H);
    cairo_fill(cr);
    parch::bench::CairoFrameBorders(cr, face.Frame, *face.Borders, W, H);
    if (!face.Caption.empty()) {
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, 12);
        cairo_text_extents_t extents;
        cairo_text_extents(cr, face.Caption.c_str(), &extents);
        cairo_set_source_rgb(cr, 32 / 255.0, 38 / 255.0, 46 / 255.0);
        cairo_move_to(cr, (W - extents.width) / 2, (H + 9) / 2);
        cairo_show_text(cr, face.Caption.c_str());
    }
}

// A face where it lies.
void CairoFace(cairo_t* cr, const Face& face) {
    cairo_save(cr);
    cairo_translate(cr, face.Place.left, face.Place.top);
    CairoFaceAtOrigin(cr, face);
    cairo_restore(cr);
}

// Paints every face once into a surface of its own, as each control paints its cache once.
void MakeReadyFaces(std::vector<Face>& faces) {
    for (Face& face : faces) {
        if (face.Ready) continue;
        face.Ready = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, RectWidth(face.Place), RectHeight(face.Place));
        cairo_t* cr = cairo_create(face.Ready);
        CairoFaceAtOrigin(cr, face);
        cairo_destroy(cr);
        cairo_surface_flush(face.Ready);
    }
}

// A ready face copied where it lies, as a control blits its valid cache.
void CairoReadyFace(cairo_t* cr, const Face& face) {
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, face.Ready, face.Place.left, face.Place.top);
    cairo_rectangle(cr, face.Place.left, face.Place.top, RectWidth(face.Place), RectHeight(face.Place));
    cairo_fill(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
}

// A label's caption from its top-left corner.
void CairoLabel(cairo_t* cr, const LabelText& label) {
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 12);
    cairo_set_source_rgb(cr, 32 / 255.0, 38 / 255.0, 46 / 255.0);
    cairo_move_to(cr, label.Place.left, label.Place.top + 12);
    cairo_show_text(cr, label.Caption.c_str());
}

// The whole window drawn at once, as a user's repaint does.
void RepaintWhole(HWND window) {
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

// Command 3 to every form with the forms frozen: each is redrawn whole as it is let go.
void RefreshFromSkin(Scene& scene) {
    scene.form->sSkinManager1->RepaintForms(true);
}

// The window's picture over its client area, kOutside elsewhere: the frame is not what either
// side draws (a form with extended borders leaves it to its border window).
constexpr COLORREF kOutside = 0xFFFFFFFF;  // no colour GetPixel answers
std::vector<COLORREF> ClientColors(HWND window) {
    std::vector<COLORREF> colors = test::WindowColors(window);
    RECT frame, client;
    GetWindowRect(window, &frame);
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    const int width = frame.right - frame.left;
    const int left = origin.x - frame.left, top = origin.y - frame.top;
    for (std::size_t i = 0; i < colors.size(); ++i) {
        const int x = static_cast<int>(i % width) - left, y = static_cast<int>(i / width) - top;
        if (x < 0 || y < 0 || x >= client.right || y >= client.bottom) colors[i] = kOutside;
    }
    return colors;
}

// Empty when the refresh alone paints every pixel of the window as a warm repaint then does.
std::string RefreshPaintsEverything(Scene& scene) {
    constexpr COLORREF kNoFace = 0xFF00FF;
    const HWND window = scene.form->Handle();
    test::ScribbleOverWindows(window, kNoFace);
    const std::vector<COLORREF> scribbled = ClientColors(window);
    if (std::count(scribbled.begin(), scribbled.end(), kNoFace) +
            std::count(scribbled.begin(), scribbled.end(), kOutside) !=
        static_cast<std::ptrdiff_t>(scribbled.size()))
        return "the window could not be filled";
    RefreshFromSkin(scene);
    const std::vector<COLORREF> refreshed = ClientColors(window);
    RepaintWhole(scene.form->Handle());
    const std::vector<COLORREF> warm = ClientColors(window);
    if (std::count(warm.begin(), warm.end(), kNoFace) != 0) return "a face uses the check's colour";
    if (refreshed != warm) return "the refresh from the skin leaves part of the window unpainted";
    return {};
}

void RunAgainstCairo(benchmark::State& state, bool cold) {
    Scene& scene = TheScene();
    if (scene.faces.empty()) {
        scene.CollectFaces();
        scene.CollectLabels();
    }
    const std::uint32_t formColor = static_cast<std::uint32_t>(ColorToRGB(scene.form->Color()));
    if (!cold) MakeReadyFaces(scene.faces);
    if (cold) {
        if (const std::string fault = RefreshPaintsEverything(scene); !fault.empty()) {
            state.SkipWithError(fault.c_str());
            return;
        }
    }
    auto ours = [&] {
        if (cold)
            RefreshFromSkin(scene);
        else
            RepaintWhole(scene.form->Handle());
    };
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, scene.form->ClientWidth(), scene.form->ClientHeight());
    auto cairoSide = [&] {
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, (formColor & 0xFF) / 255.0, ((formColor >> 8) & 0xFF) / 255.0,
                             ((formColor >> 16) & 0xFF) / 255.0);
        cairo_paint(cr);
        for (const Face& face : scene.faces) {
            if (cold)
                CairoFace(cr, face);
            else
                CairoReadyFace(cr, face);
        }
        for (const LabelText& label : scene.labels) CairoLabel(cr, label);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
    };
    state.counters["faces"] = static_cast<double>(scene.faces.size());
    state.counters["labels"] = static_cast<double>(scene.labels.size());
    std::vector<bench::Peer> peers{bench::Peer("cairo", cairoSide)};
    if (!cold) {
        if (!scene.bareTop) scene.BuildBareTree();
        peers.emplace_back("self_bare_windows", [&] { RepaintWhole(scene.bareTop); });
    }
    bench::CompareWithPeers(state, ours, peers);
    cairo_surface_destroy(surface);
}

void BM_SkinnedDesktopColdRepaint(benchmark::State& state) {
    RunAgainstCairo(state, true);
}
void BM_SkinnedDesktopWarmRepaint(benchmark::State& state) {
    RunAgainstCairo(state, false);
}

}  // namespace

BENCHMARK(BM_SkinnedDesktopColdRepaint)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SkinnedDesktopWarmRepaint)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
