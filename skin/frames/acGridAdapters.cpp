#include "skin/frames/acGridAdapters.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "base/Classes.h"
#include "framework/Controls.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/os/KernelCalls.h"
#include "platform/win/Messages.h"
#include "platform/win/ScrollBars.h"
#include "platform/win/WindowClasses.h"
#include "platform/win/WindowLong.h"
#include "skin/engine/acntUtils.h"
#include "skin/engine/sConst.h"
#include "skin/engine/sPixelBlend.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sSkinTables.h"

namespace parch {
namespace {

// A colour property that no longer names a colour.
constexpr TColor kGridNoColor = static_cast<TColor>(0x1FFFFFFF);

// Splits "Object.Property" into the object the control publishes and the property's name;
// a plain name stays on the control. Null when the object is not there.
TObject* GridPropertyHolder(const TObject& control, std::string_view path, std::string_view& name) {
    const std::size_t dot = path.find('.');
    if (dot == std::string_view::npos) {
        name = path;
        return const_cast<TObject*>(&control);
    }
    name = path.substr(dot + 1);
    return GetObjectPropertyByName(control, path.substr(0, dot));
}

std::optional<TColor> GridReadColor(const TObject& control, std::string_view path) {
    std::string_view name;
    const TObject* holder = GridPropertyHolder(control, path, name);
    if (!holder || !HasPublishedProperty(*holder, name)) return std::nullopt;
    return static_cast<TColor>(GetOrdPropertyByName(*holder, name));
}

void GridWriteColor(TObject& control, std::string_view path, TColor value) {
    std::string_view name;
    if (TObject* holder = GridPropertyHolder(control, path, name)) SetColorPropIfExists(*holder, name, value);
}

bool GridControlGoing(const TWinControl* control) {
    return !control || (control->ComponentState() & csDestroying) != 0;
}

// The properties the grid adapter skins, in the order they are written; those marked
// needLook exist only on grids with a "ControlLook" object.
struct GridColorRule {
    const char* path;
    bool needLook;
};

constexpr GridColorRule kGridColorRules[] = {
    {"FixedColor", false},
    {"TitleFont.Color", false},
    {"FixedFont.Color", true},
    {"GridFixedLineColor", true},
    {"GridLineColor", true},
    {"ControlLook.FixedGradientFrom", false},
    {"ControlLook.FixedGradientTo", false},
    {"ControlLook.FixedGradientMirrorFrom", false},
    {"ControlLook.FixedGradientMirrorTo", false},
    {"SelectionColor", true},
    {"SelectionTextColor", true},
    {"LineColors.FixedColor", false},
    {"LineColors.DataColor", false},
    {"FooterColor", false},
    {"FooterCellColor", false},
    {"TitleColor", false},
    {"IndicatorIconColor", false},
};

// The shadow lines are not kept apart: they get the data lines' own colour back.
constexpr const char* kGridShadowPath = "LineColors.ShadowColor";
constexpr const char* kGridDataLinePath = "LineColors.DataColor";

bool GridNeedsLook(std::string_view path) {
    return std::any_of(std::begin(kGridColorRules), std::end(kGridColorRules),
                       [path](const GridColorRule& rule) { return rule.needLook && path == rule.path; });
}

bool GridIsGradient(std::string_view path) { return path.starts_with("ControlLook.FixedGradient"); }

TColor GridSectionColor(const TsSkinManager& manager, const char* section) {
    const int index = GetSectionIndex(manager.Tables(), section);
    if (index < 0) return static_cast<TColor>(0);
    return static_cast<TColor>(manager.Tables().Sections[static_cast<size_t>(index)].Color);
}

}  // namespace

void SetColorPropIfExists(TObject& control, std::string_view name, TColor value) {
    if (HasPublishedProperty(control, name)) SetOrdPropertyByName(control, name, static_cast<int>(value));
}

COLORREF GetColorPropIfExists(const TObject& control, std::string_view name) {
    if (!HasPublishedProperty(control, name)) return 0;
    return ColorToRGB(static_cast<TColor>(GetOrdPropertyByName(control, name)));
}

// ---------------------------------------------------------------------------------------------
// TacGridWnd

TacGridWnd::TacGridWnd(HWND handle, TsSkinManager* manager, const std::string& section, bool repaint,
                       TWinControl* ownerControl)
    : TacEditWnd(handle, manager, section, repaint, ownerControl) {
    // The edit adapter kept its own colours already; the grid's are added here, where the
    // grid's part of the adapter exists.
    SaveGridColors();
}

TacGridWnd::~TacGridWnd() {
    // The control is reachable only while the adapter is in its chain: give its colours back
    // before leaving.
    if (!Destroyed() && OwnerControl()) RestoreOwnColors();
    LeaveWindow();
}

void TacGridWnd::Save(const std::string& path) {
    TWinControl* control = OwnerControl();
    if (!control) return;
    std::optional<TColor> value = GridReadColor(*control, path);
    if (!value) return;
    if (GridIsGradient(path) && *value == kGridNoColor) value = clBtnFace;
    // One kept colour per property: a grid that publishes two of the properties that name the
    // same thing keeps both.
    auto it = std::find_if(saved_.begin(), saved_.end(), [&](const SavedColor& s) { return s.path == path; });
    if (it != saved_.end()) it->color = *value;
    else saved_.push_back(SavedColor{path, *value});
}

void TacGridWnd::SaveGridColors() {
    TWinControl* control = OwnerControl();
    if (!control) return;
    const bool hasLook = HasPublishedProperty(*control, "ControlLook");
    for (const GridColorRule& rule : kGridColorRules)
        if (!rule.needLook || hasLook) Save(rule.path);
}

void TacGridWnd::SaveOwnColors() {
    TacEditWnd::SaveOwnColors();
    SaveGridColors();
}

void TacGridWnd::RestoreOwnColors() {
    TacEditWnd::RestoreOwnColors();
    TWinControl* control = OwnerControl();
    if (GridControlGoing(control)) return;
    for (const SavedColor& s : saved_) {
        GridWriteColor(*control, s.path, s.color);
        if (s.path == kGridDataLinePath) GridWriteColor(*control, kGridShadowPath, s.color);
    }
}

void TacGridWnd::SetSkinColors() {
    TacEditWnd::SetSkinColors();
    TWinControl* control = OwnerControl();
    if (GridControlGoing(control) || !skinData_.IsSkinned(true)) return;
    ApplyGridColors(*control);
}

void TacGridWnd::ApplyGridColors(TWinControl& control) {
    TsSkinManager& manager = *skinData_.GetSkinManager();
    const TsSkinManager& lines = TsSkinManager::DefaultManager() ? *TsSkinManager::DefaultManager() : manager;
    const TColor global = manager.GetGlobalColor();
    const TColor hot = manager.GetGlobalHotColor();
    const TColor font = manager.GetGlobalFontColor();
    const auto border = static_cast<TColor>(manager.SkinData().BorderColor);
    const auto mixLines = [&](double k) {
        return MixColorsByFactor(lines.GetGlobalHotColor(), lines.GetEditFontColor(), k);
    };
    const TColor info = GridSectionColor(manager, "GLOBALINFO");
    const TsGeneralData* own = skinData_.Section();
    const std::vector<std::pair<const char*, std::function<TColor()>>> values = {
        {"FixedColor", [&] { return global; }},
        {"TitleFont.Color", [&] { return font; }},
        {"FixedFont.Color", [&] { return font; }},
        {"GridFixedLineColor", [&] { return border; }},
        {"GridLineColor", [&] { return mixLines(0.7); }},
        {"ControlLook.FixedGradientFrom", [&] { return MixColorsByFactor(global, hot, 0.5); }},
        {"ControlLook.FixedGradientTo", [&] { return global; }},
        {"ControlLook.FixedGradientMirrorFrom", [&] { return MixColorsByFactor(global, clBlack, 0.95); }},
        {"ControlLook.FixedGradientMirrorTo", [&] { return MixColorsByFactor(global, clWhite, 0.9); }},
        {"SelectionColor", [&] { return manager.GetSelectionColor(true); }},
        {"SelectionTextColor", [&] { return manager.GetSelectionFontColor(true); }},
        {"LineColors.FixedColor", [&] { return border; }},
        {"LineColors.DataColor", [&] { return mixLines(0.8); }},
        {kGridShadowPath, [&] { return MixColorsByFactor(hot, manager.GetEditFontColor(), 0.8); }},
        {"FooterColor", [&] { return info; }},
        {"FooterCellColor", [&] { return info; }},
        {"TitleColor", [&] { return info; }},
        {"IndicatorIconColor", [&] { return own ? static_cast<TColor>(own->FontColor) : font; }},
    };
    const bool hasLook = HasPublishedProperty(control, "ControlLook");
    for (const auto& entry : values) {
        if (GridNeedsLook(entry.first) && !hasLook) continue;
        GridWriteColor(control, entry.first, entry.second());
    }
}

LRESULT TacGridWnd::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) { return GridWndProc(msg, wParam, lParam); }

LRESULT TacGridWnd::GridWndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (Destroyed() || !SkinActive() || !skinData_.IsSkinned(true)) return EditWndProc(msg, wParam, lParam);
    switch (msg) {
        case WM_ERASEBKGND:
            // The grid fills every cell itself; erasing first would only make it flicker.
            return 0;
        case WM_VSCROLL: return OnVScroll(wParam, lParam);
        case WM_PRINT: return OnPrint(wParam, lParam);
        default: break;
    }
    const LRESULT result = EditWndProc(msg, wParam, lParam);
    if (Destroyed()) return result;
    if (msg == WM_PAINT) UpdateScrollInfo(true);
    else if (msg == WM_WINDOWPOSCHANGED && IsWindowVisible(Handle())) SendMessage(Handle(), WM_NCPAINT, 0, 0);
    return result;
}

LRESULT TacGridWnd::OnVScroll(WPARAM wParam, LPARAM lParam) {
    TWinControl* control = OwnerControl();
    if (control && HasPublishedProperty(*control, "DataSource")) {
        // A data-aware grid scrolls its records itself; its bar only follows the thumb.
        const int code = LOWORD(static_cast<DWORD>(wParam));
        SCROLLINFO info{};
        info.cbSize = sizeof(info);
        info.fMask = SIF_ALL;
        GetScrollInfo(Handle(), SB_VERT, &info);
        if (code == SB_THUMBPOSITION || code == SB_THUMBTRACK) {
            info.fMask = SIF_POS;
            info.nPos = info.nTrackPos;
            SetScrollInfo(Handle(), SB_VERT, &info, false);
        } else if (code == SB_ENDSCROLL && control->ClassName() != "TwwDBGrid") {
            SendScrollCommand(Handle(), WM_VSCROLL, SB_THUMBPOSITION, info.nTrackPos);
            if (Destroyed()) return 0;
        }
    }
    return EditWndProc(WM_VSCROLL, wParam, lParam);
}

LRESULT TacGridWnd::OnPrint(WPARAM wParam, LPARAM lParam) {
    const LRESULT result = EditWndProc(WM_PRINT, wParam, lParam);
    HDC dc = reinterpret_cast<HDC>(wParam);
    if (Destroyed() || !dc) return result;
    const int edge = FrameWidth();
    RECT client{};
    GetClientRect(Handle(), &client);
    const int saved = SaveDC(dc);
    OffsetWindowOrgEx(dc, -edge, -edge, nullptr);
    IntersectClipRect(dc, 0, 0, client.right, client.bottom);
    SendMessage(Handle(), WM_PAINT, wParam, lParam);
    RestoreDC(dc, saved);
    return result;
}

// ---------------------------------------------------------------------------------------------
// TacGridEhWnd

namespace {

constexpr const char* kGridEhOptions = "OptionsEh";
constexpr const char* kGridEhFixed3D = "dghFixed3D";

}  // namespace

TacGridEhWnd::TacGridEhWnd(HWND handle, TsSkinManager* manager, const std::string& section, bool repaint,
                           TWinControl* ownerControl)
    : TacGridWnd(handle, manager, section, repaint, ownerControl) {
    if (fixed3DStepApplies()) fixed3D_ = SetPropertyHasElement(*OwnerControl(), kGridEhOptions, kGridEhFixed3D);
}

TacGridEhWnd::~TacGridEhWnd() {
    if (!Destroyed() && OwnerControl()) RestoreOwnColors();
    LeaveWindow();
}

bool TacGridEhWnd::fixed3DStepApplies() const {
    // Only old systems drew the grid's 3-D fixed cells over a themed look; themes are never
    // reported on here, so the grid keeps its option.
    OSVERSIONINFO version;
    if (!GetVersionEx(&version) || version.dwMajorVersion >= 6) return false;
    constexpr bool kThemesEnabled = false;
    TWinControl* control = OwnerControl();
    return kThemesEnabled && control && HasPublishedProperty(*control, kGridEhOptions);
}

void TacGridEhWnd::SaveOwnColors() {
    TacGridWnd::SaveOwnColors();
    if (fixed3DStepApplies()) fixed3D_ = SetPropertyHasElement(*OwnerControl(), kGridEhOptions, kGridEhFixed3D);
}

void TacGridEhWnd::RestoreOwnColors() {
    TacGridWnd::RestoreOwnColors();
    TWinControl* control = OwnerControl();
    if (!GridControlGoing(control) && fixed3DStepApplies())
        ChangeSetPropertyElement(*control, kGridEhOptions, kGridEhFixed3D, fixed3D_);
}

void TacGridEhWnd::SetSkinColors() {
    TacGridWnd::SetSkinColors();
    TWinControl* control = OwnerControl();
    if (!GridControlGoing(control) && fixed3DStepApplies())
        ChangeSetPropertyElement(*control, kGridEhOptions, kGridEhFixed3D, false);
}

}  // namespace parch
