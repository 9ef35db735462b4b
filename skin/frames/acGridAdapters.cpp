/*
 * Adapts grid and tree controls whose colours are reached only by published property names,
 * including dotted paths into sub-objects. On attach, each adapter reads and keeps the values of
 * its known paths. SetSkinColors runs the edit adapter's step, then writes skin-derived colours to
 * the same paths, and RestoreOwnColors writes the kept values back unless the control is being
 * destroyed. The grid adapter also handles erase, vertical scrolling of data-aware grids and
 * print. The virtual-tree adapter installs header drawing events, paints header columns from skin
 * sections, and paints its frame around the tree's own header.
 */
#include "skin/frames/acGridAdapters.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "base/Classes.h"
#include "bitmap32/PropertyTable.h"
#include "framework/Controls.h"
#include "framework/graphics/Bitmap.h"
#include "framework/graphics/Canvas.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/os/KernelCalls.h"
#include "platform/win/Messages.h"
#include "platform/win/Painting.h"
#include "platform/win/ScrollBars.h"
#include "platform/win/WindowClasses.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowTree.h"
#include "skin/engine/acPropertyAccess.h"
#include "skin/engine/sConst.h"
#include "skin/engine/sMaskPaint.h"
#include "skin/engine/sPaintHelpers.h"
#include "skin/engine/sPixelBlend.h"
#include "skin/engine/sSectionPaint.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sSkinTables.h"
#include "skin/engine/sSkinText.h"
#include "skin/engine/sVclUtils.h"
#include "skin/frames/acAdapterPaint.h"

namespace parch {
namespace {

// A colour property that no longer names a colour.
constexpr TColor kGridNoColor = static_cast<TColor>(0x1FFFFFFF);

// Splits "Object.Property" into the object the control publishes and the property's name;
// a plain name stays on the control. Null when the object is not there.
TObject* GridPropertyHolder(const TObject& control, std::string_view path, std::string_view& name) {
    // Only the first dot splits. "ControlLook.FixedGradientFrom" gives object "ControlLook" and
    // name "FixedGradientFrom", while "Header.Font.Color" gives "Header" and "Font.Color".
    const std::size_t dot = path.find('.');
    if (dot == std::string_view::npos) {
        name = path;
        // A plain name yields the control itself; the const_cast lets GridWriteColor write through
        // the same helper.
        return const_cast<TObject*>(&control);
    }
    name = path.substr(dot + 1);
    return GetObjectPropertyByName(control, path.substr(0, dot));
}

std::optional<TColor> GridReadColor(const TObject& control, std::string_view path) {
    std::string_view name;
    const TObject* holder = GridPropertyHolder(control, path, name);
    // A missing object or property gives nullopt, and Save skips that path.
    if (!holder || !HasPublishedProperty(*holder, name)) return std::nullopt;
    return static_cast<TColor>(GetOrdPropertyByName(*holder, name));
}

void GridWriteColor(TObject& control, std::string_view path, TColor value) {
    std::string_view name;
    // Writing does nothing when the object or the property is missing.
    if (TObject* holder = GridPropertyHolder(control, path, name)) SetColorPropIfExists(*holder, name, value);
}

// A null control counts as going, so callers need no separate null test.
bool GridControlGoing(const TWinControl* control) {
    return !control || (control->ComponentState() & csDestroying) != 0;
}

// The properties the grid adapter skins, in the order they are written; those marked
// needLook exist only on grids with a "ControlLook" object.
struct GridColorRule {
    const char* path;
    bool needLook;
};

// RestoreOwnColors writes in the order values were saved, which follows this table.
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

// A linear scan. A path not in the table, such as the shadow path, is never needLook.
bool GridNeedsLook(std::string_view path) {
    return std::any_of(std::begin(kGridColorRules), std::end(kGridColorRules),
                       [path](const GridColorRule& rule) { return rule.needLook && path == rule.path; });
}

bool GridIsGradient(std::string_view path) {
    // Matches the four FixedGradient paths under ControlLook.
    return path.starts_with("ControlLook.FixedGradient");
}

TColor GridSectionColor(const TsSkinManager& manager, const char* section) {
    const int index = GetSectionIndex(manager.Tables(), section);
    // A skin without the section gives colour 0.
    if (index < 0) return static_cast<TColor>(0);
    return static_cast<TColor>(manager.Tables().Sections[static_cast<size_t>(index)].Color);
}

}  // namespace

void SetColorPropIfExists(TObject& control, std::string_view name, TColor value) {
    // A missing property is left alone.
    if (HasPublishedProperty(control, name)) SetOrdPropertyByName(control, name, static_cast<int>(value));
}

COLORREF GetColorPropIfExists(const TObject& control, std::string_view name) {
    // A missing property reads as 0.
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
    if (!Destroyed() && ColorOwner()) RestoreOwnColors();
    LeaveWindow();
}

void TacGridWnd::Save(const std::string& path) {
    TWinControl* control = OwnerControl();
    if (!control) return;
    std::optional<TColor> value = GridReadColor(*control, path);
    if (!value) return;
    // A gradient property holding kGridNoColor is kept as clBtnFace, so the restore writes a real
    // colour.
    if (GridIsGradient(path) && *value == kGridNoColor) value = clBtnFace;
    // One kept colour per property: a grid that publishes two of the properties that name the
    // same thing keeps both.
    auto it = std::find_if(saved_.begin(), saved_.end(), [&](const SavedColor& s) { return s.path == path; });
    // A second Save of the same path replaces its colour instead of adding an entry.
    if (it != saved_.end())
        it->color = *value;
    else
        saved_.push_back(SavedColor{path, *value});
}

void TacGridWnd::SaveGridColors() {
    TWinControl* control = OwnerControl();
    if (!control) return;
    // Checked once per pass, so needLook rules are skipped on grids without ControlLook.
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
    TWinControl* control = ColorOwner();
    // A null or dying control skips the grid's part of the restore.
    if (GridControlGoing(control)) return;
    for (const SavedColor& s : saved_) {
        GridWriteColor(*control, s.path, s.color);
        // The shadow lines are never saved on their own; they get the data lines' kept colour.
        if (s.path == kGridDataLinePath) GridWriteColor(*control, kGridShadowPath, s.color);
    }
}

void TacGridWnd::SetSkinColors() {
    TacEditWnd::SetSkinColors();
    TWinControl* control = OwnerControl();
    // Only a living control of a skinned adapter gets the grid colours.
    if (GridControlGoing(control) || !skinData_.IsSkinned(true)) return;
    ApplyGridColors(*control);
}

void TacGridWnd::ApplyGridColors(TWinControl& control) {
    TsSkinManager& manager = *skinData_.GetSkinManager();
    // Line colours come from the default manager when one exists, else from this adapter's own
    // manager.
    const TsSkinManager& lines = TsSkinManager::DefaultManager() ? *TsSkinManager::DefaultManager() : manager;
    const TColor global = manager.GetGlobalColor();
    const TColor hot = manager.GetGlobalHotColor();
    const TColor font = manager.GetGlobalFontColor();
    const auto border = static_cast<TColor>(manager.SkinData().BorderColor);
    // Blends the lines manager's hot colour with its edit font colour by k: 0.7 for GridLineColor,
    // 0.8 for LineColors.DataColor.
    const auto mixLines = [&](double k) {
        return MixColorsByFactor(lines.GetGlobalHotColor(), lines.GetEditFontColor(), k);
    };
    const TColor info = GridSectionColor(manager, "GLOBALINFO");
    const TsGeneralData* own = skinData_.Section();
    // Each value is computed just before its write, so a path skipped for lacking ControlLook
    // never computes its value.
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
        // The shadow path is not in the rule table, so it is always attempted and written only if
        // the property exists.
        if (GridNeedsLook(entry.first) && !hasLook) continue;
        GridWriteColor(control, entry.first, entry.second());
    }
}

LRESULT TacGridWnd::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    return GridWndProc(msg, wParam, lParam);
}

LRESULT TacGridWnd::GridWndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    // With the skin inactive the grid gets plain edit handling.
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
    // After a paint the scroll info is refreshed; after a position change a visible grid's frame
    // is repainted.
    if (msg == WM_PAINT)
        UpdateScrollInfo(true);
    else if (msg == WM_WINDOWPOSCHANGED && IsWindowVisible(Handle()))
        SendMessage(Handle(), WM_NCPAINT, 0, 0);
    return result;
}

LRESULT TacGridWnd::OnVScroll(WPARAM wParam, LPARAM lParam) {
    TWinControl* control = OwnerControl();
    // A grid that publishes DataSource is treated as data-aware.
    if (control && HasPublishedProperty(*control, "DataSource")) {
        // A data-aware grid scrolls its records itself; its bar only follows the thumb.
        const int code = LOWORD(static_cast<DWORD>(wParam));
        SCROLLINFO info{};
        info.cbSize = sizeof(info);
        info.fMask = SIF_ALL;
        GetScrollInfo(Handle(), SB_VERT, &info);
        if (code == SB_THUMBPOSITION || code == SB_THUMBTRACK) {
            info.fMask = SIF_POS;
            // The bar position follows the track position without a redraw.
            info.nPos = info.nTrackPos;
            SetScrollInfo(Handle(), SB_VERT, &info, false);
        } else if (code == SB_ENDSCROLL && control->ClassName() != "TwwDBGrid") {
            SendScrollCommand(Handle(), WM_VSCROLL, SB_THUMBPOSITION, info.nTrackPos);
            if (Destroyed()) return 0;
        }
    }
    // The original message then goes through the edit handling.
    return EditWndProc(WM_VSCROLL, wParam, lParam);
}

LRESULT TacGridWnd::OnPrint(WPARAM wParam, LPARAM lParam) {
    // The edit print paints the frame and the client. The grid's cells are then painted by sending
    // WM_PAINT with the print DC in wParam, offset by the frame width and clipped to the client.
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
    // fixed3D_ records whether OptionsEh holds dghFixed3D, and only when the step applies.
    if (fixed3DStepApplies()) fixed3D_ = SetPropertyHasElement(*OwnerControl(), kGridEhOptions, kGridEhFixed3D);
}

TacGridEhWnd::~TacGridEhWnd() {
    // Restored while the control can still be reached, as for the grid adapter.
    if (!Destroyed() && ColorOwner()) RestoreOwnColors();
    LeaveWindow();
}

bool TacGridEhWnd::fixed3DStepApplies() const {
    // Only old systems drew the grid's 3-D fixed cells over a themed look; themes are never
    // reported on here, so the grid keeps its option.
    OSVERSIONINFO version;
    // A failed GetVersionEx or a major version of 6 or above gives false.
    if (!GetVersionEx(&version) || version.dwMajorVersion >= 6) return false;
    constexpr bool kThemesEnabled = false;
    TWinControl* control = OwnerControl();
    // Also requires a control that publishes OptionsEh.
    return kThemesEnabled && control && HasPublishedProperty(*control, kGridEhOptions);
}

void TacGridEhWnd::SaveOwnColors() {
    TacGridWnd::SaveOwnColors();
    // The option is read again after the grid colours are saved.
    if (fixed3DStepApplies()) fixed3D_ = SetPropertyHasElement(*OwnerControl(), kGridEhOptions, kGridEhFixed3D);
}

void TacGridEhWnd::RestoreOwnColors() {
    TacGridWnd::RestoreOwnColors();
    TWinControl* control = ColorOwner();
    // The option goes back to its kept value on a living control.
    if (!GridControlGoing(control) && fixed3DStepApplies())
        ChangeSetPropertyElement(*control, kGridEhOptions, kGridEhFixed3D, fixed3D_);
}

void TacGridEhWnd::SetSkinColors() {
    TacGridWnd::SetSkinColors();
    TWinControl* control = OwnerControl();
    // The skin turns the option off.
    if (!GridControlGoing(control) && fixed3DStepApplies())
        ChangeSetPropertyElement(*control, kGridEhOptions, kGridEhFixed3D, false);
}

// ---------------------------------------------------------------------------------------------
// Events by name

bool HasPublishedEvent(const TObject& object, std::string_view name) {
    // An object without the events interface has no published events.
    const auto* events = dynamic_cast<const IacPublishedEvents*>(&object);
    return events && events->HasEvent(name);
}

bool EventAssigned(const TObject& object, std::string_view name) {
    const auto* events = dynamic_cast<const IacPublishedEvents*>(&object);
    // An event counts as assigned when its handler holds a value.
    return events && events->HasEvent(name) && events->EventHandler(name).has_value();
}

void SetPublishedEvent(TObject& object, std::string_view name, const std::any& handler) {
    auto* events = dynamic_cast<IacPublishedEvents*>(&object);
    // An unknown event name is ignored silently.
    if (events && events->HasEvent(name)) events->SetEventHandler(name, handler);
}

// ---------------------------------------------------------------------------------------------
// TacVirtualTreeViewWnd

namespace {

constexpr const char* kTreeDrawEvent = "OnAdvancedHeaderDraw";
constexpr const char* kTreeQueryEvent = "OnHeaderDrawQueryElements";
constexpr const char* kTreeOwnerDraw = "hoOwnerDraw";
// Background, drop mark, sort glyph and text.
constexpr unsigned kTreeSkinnedElements = kHeaderBackground | kHeaderDropMark | kHeaderSortGlyph | kHeaderText;
// Wrapped captions break at words; both flag sets end long text with an ellipsis and centre it
// vertically.
constexpr UINT kTreeWrappedText = DT_END_ELLIPSIS | DT_WORDBREAK | DT_VCENTER;
constexpr UINT kTreeSingleLineText = DT_END_ELLIPSIS | DT_SINGLELINE | DT_VCENTER;
constexpr UINT kTreeRedraw = RDW_FRAME | RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE;
// What the tree shows while skinned and what it had: its text colours, the column and header
// colours, the header's font colour, the column's style and the tree's theming.
constexpr const char* kTreeVetColors[] = {"VETColors.CompressedTextColor", "VETColors.FileTextColor",
                                          "VETColors.FolderTextColor"};
// These paths are kept only when the tree publishes PaintInfoColumn.
constexpr const char* kTreeLookPaths[] = {"PaintInfoColumn.Color", "PaintInfoColumn.Style", "Header.Color", "Themed"};

std::string TreeText(const TObject& object, std::string_view name) {
    const TPropertyInfo* property = FindPublishedProperty(object, name);
    // A property without a text getter gives an empty string.
    return property && property->GetText ? property->GetText(object) : std::string();
}

// The header's font colour lives two objects down.
TObject* TreeHeaderFont(const TObject& control) {
    TPersistent* header = GetObjectPropertyByName(control, "Header");
    return header ? GetObjectPropertyByName(*header, "Font") : nullptr;
}

int TreeOrd(const TObject& object, std::string_view path) {
    std::string_view name;
    const TObject* holder = GridPropertyHolder(object, path, name);
    // A missing property gives -1, which HeaderHeight clamps to 0.
    return holder && HasPublishedProperty(*holder, name) ? GetOrdPropertyByName(*holder, name) : -1;
}

void TreeSetOrd(TObject& object, std::string_view path, int value) {
    std::string_view name;
    // Written through the colour setter, which is also used for the integer Style value.
    if (TObject* holder = GridPropertyHolder(object, path, name))
        SetColorPropIfExists(*holder, name, static_cast<TColor>(value));
}

}  // namespace

TacVirtualTreeViewWnd::TacVirtualTreeViewWnd(HWND handle, TsSkinManager* manager, const std::string& section,
                                             bool repaint, TWinControl* ownerControl)
    : TacEditWnd(handle, manager, section, repaint, ownerControl) {
    // Called here because the base constructor's SaveOwnColors runs only the edit version.
    SaveTreeColors();
}

TacVirtualTreeViewWnd::~TacVirtualTreeViewWnd() {
    // The control is reachable only while the adapter is in its chain.
    if (!Destroyed() && ColorOwner()) RestoreOwnColors();
    LeaveWindow();
}

void TacVirtualTreeViewWnd::SaveTreeColors() {
    TWinControl* control = OwnerControl();
    if (!control) return;
    // Cleared, so saving again replaces the list instead of growing it.
    saved_.clear();
    const auto keep = [&](const char* path) {
        std::string_view name;
        TObject* holder = GridPropertyHolder(*control, path, name);
        if (holder && HasPublishedProperty(*holder, name))
            saved_.push_back(TacGridWnd::SavedColor{path, static_cast<TColor>(GetOrdPropertyByName(*holder, name))});
    };
    for (const char* path : kTreeVetColors) keep(path);
    if (GetObjectPropertyByName(*control, "PaintInfoColumn"))
        for (const char* path : kTreeLookPaths) keep(path);
    // Kept under a three-part path that is restored separately, since GridPropertyHolder splits
    // only at the first dot.
    if (TObject* font = TreeHeaderFont(*control); font && HasPublishedProperty(*font, "Color"))
        saved_.push_back(
            TacGridWnd::SavedColor{"Header.Font.Color", static_cast<TColor>(GetOrdPropertyByName(*font, "Color"))});
    TPersistent* header = GetObjectPropertyByName(*control, "Header");
    // Records hoOwnerDraw, so the restore can put it back after the header events forced it on.
    ownerDraw_ = header && SetPropertyHasElement(*header, "Options", kTreeOwnerDraw);
}

void TacVirtualTreeViewWnd::SaveOwnColors() {
    TacEditWnd::SaveOwnColors();
    // Not again while the skin's colours are on: they would be kept as the tree's own.
    if (!drawInstalled_ && !ColorsApplied()) SaveTreeColors();
}

void TacVirtualTreeViewWnd::SetSkinColors() {
    TacEditWnd::SetSkinColors();
    TWinControl* control = OwnerControl();
    if (GridControlGoing(control) || !skinData_.IsSkinned(true)) return;
    TsSkinManager& manager = *skinData_.GetSkinManager();
    const TsGeneralData* own = skinData_.Section();
    // The font colour comes from the adapter's own section, or the global font colour when there
    // is none.
    const TColor font = own ? static_cast<TColor>(own->FontColor) : manager.GetGlobalFontColor();
    for (const char* path : kTreeVetColors) GridWriteColor(*control, path, font);
    // Called on every colour pass; drawInstalled_ keeps the handlers from being installed twice.
    InstallHeaderEvents(*control);
    if (GetObjectPropertyByName(*control, "PaintInfoColumn")) {
        GridWriteColor(*control, "PaintInfoColumn.Color", manager.GetGlobalColor());
        TreeSetOrd(*control, "PaintInfoColumn.Style", 1);
        GridWriteColor(*control, "Header.Color", manager.GetGlobalHotColor());
        if (TObject* headerFont = TreeHeaderFont(*control))
            SetColorPropIfExists(*headerFont, "Color", manager.GetGlobalFontColor());
        // The whole window, frame included, is redrawn in the new header and column colours.
        RedrawWindow(Handle(), nullptr, nullptr, kTreeRedraw);
        if (HasPublishedProperty(*control, "Themed")) SetOrdPropertyByName(*control, "Themed", 0);
    }
}

void TacVirtualTreeViewWnd::RestoreOwnColors() {
    TacEditWnd::RestoreOwnColors();
    TWinControl* control = ColorOwner();
    if (GridControlGoing(control)) return;
    // The adapter's handlers go first, then the owner-draw option returns to its kept value, then
    // the kept values.
    RemoveHeaderEvents(*control);
    if (TPersistent* header = GetObjectPropertyByName(*control, "Header"))
        ChangeSetPropertyElement(*header, "Options", kTreeOwnerDraw, ownerDraw_);
    for (const TacGridWnd::SavedColor& s : saved_) {
        // The header font colour and Themed are written separately; the other paths go through
        // TreeSetOrd.
        if (s.path == "Header.Font.Color") {
            if (TObject* font = TreeHeaderFont(*control)) SetColorPropIfExists(*font, "Color", s.color);
        } else if (s.path == "Themed") {
            SetOrdPropertyByName(*control, "Themed", static_cast<int>(s.color));
        } else {
            TreeSetOrd(*control, s.path, static_cast<int>(s.color));
        }
    }
}

void TacVirtualTreeViewWnd::InstallHeaderEvents(TWinControl& control) {
    // A painter the program gave the header stays; the skin then leaves the header alone.
    if (drawInstalled_ || !HasPublishedEvent(control, kTreeDrawEvent) || EventAssigned(control, kTreeDrawEvent)) return;
    SetPublishedEvent(control, kTreeDrawEvent,
                      TacAdvancedHeaderDrawEvent(
                          [this](TacHeaderPaintInfo& info, unsigned elements) { PaintHeader(info, elements); }));
    drawInstalled_ = true;
    if (HasPublishedEvent(control, kTreeQueryEvent)) {
        if (!EventAssigned(control, kTreeQueryEvent)) {
            SetPublishedEvent(control, kTreeQueryEvent,
                              TacHeaderDrawQueryElementsEvent(
                                  [](TacHeaderPaintInfo&, unsigned& elements) { elements = kTreeSkinnedElements; }));
            queryInstalled_ = true;
        }
        // Owner draw is turned on whenever the tree has the query event, whether or not the
        // adapter installed the handler.
        if (TPersistent* header = GetObjectPropertyByName(control, "Header"))
            ChangeSetPropertyElement(*header, "Options", kTreeOwnerDraw, true);
    }
}

void TacVirtualTreeViewWnd::RemoveHeaderEvents(TWinControl& control) {
    // Only the adapter's own handlers go: a program's painter is never taken away.
    if (drawInstalled_) SetPublishedEvent(control, kTreeDrawEvent, std::any());
    if (queryInstalled_) SetPublishedEvent(control, kTreeQueryEvent, std::any());
    // Both flags are cleared, so a later install can run again.
    drawInstalled_ = queryInstalled_ = false;
}

int TacVirtualTreeViewWnd::HeaderHeight() const {
    TWinControl* control = OwnerControl();
    TPersistent* header = control ? GetObjectPropertyByName(*control, "Header") : nullptr;
    // A hidden header gives 0; a missing or negative Height gives 0 as well.
    if (!header || !SetPropertyHasElement(*header, "Options", "hoVisible")) return 0;
    return std::max(0, TreeOrd(*header, "Height"));
}

void TacVirtualTreeViewWnd::PaintHeader(TacHeaderPaintInfo& info, unsigned elements) {
    // Nothing is painted without a target canvas or skin, nor for an empty rectangle.
    if (Sending() || !info.TargetCanvas || !skinData_.IsSkinned(true)) return;
    TsSkinManager* manager = skinData_.GetSkinManager();
    TCanvas& target = *info.TargetCanvas;
    const RECT r = info.PaintRectangle;
    const int width = r.right - r.left, height = r.bottom - r.top;
    if (width <= 0 || height <= 0) return;
    // Without a column, the area beyond the columns is filled with the own section's colour.
    if (!info.Column) {
        if (const TsGeneralData* own = skinData_.Section()) {
            target.Brush().SetColor(static_cast<TColor>(own->Color));
            target.FillRect(r);
        }
        return;
    }
    // COLHEADER is used when the skin has it, BUTTON otherwise; the index may still be -1.
    const char* sectionName = GetSectionIndex(manager->Tables(), "COLHEADER") >= 0 ? "COLHEADER" : "BUTTON";
    const int section = GetSectionIndex(manager->Tables(), sectionName);
    // State 2 is pressed, 1 is hover and 0 is normal.
    const int state = info.IsDownIndex ? 2 : info.IsHoverIndex ? 1 : 0;
    TBitmap work(width, height, pf32bit);
    // The background pass paints the section into the work bitmap, copies it out and returns; the
    // other elements arrive in separate calls.
    if (elements & kHeaderBackground) {
        if (section >= 0) {
            const TsBackgroundSource behind{skinData_.CacheBitmap.get(), 0, 0, TransparentKey, false};
            PaintSkinSection(section, sectionName, behind, state, RECT{0, 0, width, height}, POINT{0, 0}, work,
                             manager);
        }
        BitBlt(target.Handle(), r.left, r.top, width, height, work.Canvas().Handle(), 0, 0, SRCCOPY);
        return;
    }
    // The other elements start from what the target already shows, so the text and glyph are drawn
    // over the painted background.
    BitBlt(work.Canvas().Handle(), 0, 0, width, height, target.Handle(), r.left, r.top, SRCCOPY);
    RECT text = info.TextRectangle;
    // The text rectangle moves into bitmap coordinates: with r.left 100 and text.left 104,
    // text.left becomes 4.
    OffsetRect(&text, -r.left, -r.top);
    work.Canvas().Font().Assign(target.Font());
    const std::string caption = TreeText(*info.Column, "Text");
    // Text is drawn here only without the drop mark; with the drop mark, the pass below draws it
    // with the wrap flags.
    if ((elements & kHeaderText) && !(elements & kHeaderDropMark))
        WriteSectionText(work.Canvas(), caption, true, text, 0, section, state != 0, manager);
    if ((elements & kHeaderSortGlyph) && info.ShowSortGlyph) {
        TWinControl* control = OwnerControl();
        TPersistent* header = control ? GetObjectPropertyByName(*control, "Header") : nullptr;
        // Any SortDirection other than 0 picks the top glyph. A missing property reads as -1 and
        // so also picks SCROLLBTNTOP.
        const bool ascending = header && TreeOrd(*header, "SortDirection") != 0;
        const char* glyphSection = ascending ? "SCROLLBTNTOP" : "SCROLLBTNBOTTOM";
        const int glyph =
            manager->GetMaskIndex(GetSectionIndex(manager->Tables(), glyphSection), glyphSection, "GLYPHMASK");
        if (glyph >= 0) {
            const TsMaskData& mask = manager->Tables().Masks[static_cast<size_t>(glyph)];
            // The glyph is centred vertically: a height of 24 and a mask state height of 16 put it
            // at y 4.
            const POINT at{info.SortGlyphPos.x - r.left, (height - MaskStateHeight(mask)) / 2};
            DrawMaskGlyph(work, at, state, 1, mask, InitBackgroundSource(&work, 0, 0));
        }
    }
    if (elements & kHeaderDropMark) {
        // coWrapCaption on the column selects wrapped text.
        const bool wrap = SetPropertyHasElement(*info.Column, "Options", "coWrapCaption");
        WriteSectionText(work.Canvas(), caption, true, text, wrap ? kTreeWrappedText : kTreeSingleLineText, section,
                         state != 0, manager);
    }
    BitBlt(target.Handle(), r.left, r.top, width, height, work.Canvas().Handle(), 0, 0, SRCCOPY);
}

LRESULT TacVirtualTreeViewWnd::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (Destroyed() || !SkinActive() || !skinData_.IsSkinned(true)) return EditWndProc(msg, wParam, lParam);
    switch (msg) {
        // The erase is reported as done without drawing.
        case WM_ERASEBKGND: return 1;
        case WM_NCPAINT: return OnNcPaint(wParam, lParam);
        case WM_HSCROLL:
        case WM_VSCROLL:
            // While the thumb is tracked, the bar's position is set to the track position before
            // the tree handles the scroll.
            if (LOWORD(static_cast<DWORD>(wParam)) == SB_THUMBTRACK) {
                const int bar = msg == WM_HSCROLL ? SB_HORZ : SB_VERT;
                SCROLLINFO info{};
                info.cbSize = sizeof(info);
                info.fMask = SIF_ALL;
                GetScrollInfo(Handle(), bar, &info);
                info.fMask = SIF_POS;
                info.nPos = info.nTrackPos;
                SetScrollInfo(Handle(), bar, &info, false);
            }
            break;
        case WM_PRINT: return OnPrint(wParam, lParam);
        default: break;
    }
    return EditWndProc(msg, wParam, lParam);
}

LRESULT TacVirtualTreeViewWnd::OnNcPaint(WPARAM wParam, LPARAM lParam) {
    // A hidden tree gets the edit handling.
    if (!IsWindowVisible(Handle())) return EditWndProc(WM_NCPAINT, wParam, lParam);
    // While the skin data is updating, no frame is painted.
    if (skinData_.CheckUpdating()) return 0;
    if (!ColorsApplied()) SetSkinColors();
    HDC dc = GetWindowDC(Handle());
    if (!dc) return 0;
    // The frame and the bars are the skin's; the header inside the frame is the tree's.
    PaintTreeFrame(dc);
    // The tree's own WM_PRINT into the window DC draws its header after the frame strips are in
    // place.
    CallPrevWndProc(WM_PRINT, reinterpret_cast<WPARAM>(dc), 0);
    ReleaseDC(Handle(), dc);
    return 0;
}

LRESULT TacVirtualTreeViewWnd::OnPrint(WPARAM wParam, LPARAM lParam) {
    HDC dc = reinterpret_cast<HDC>(wParam);
    if (!dc) return EditWndProc(WM_PRINT, wParam, lParam);
    skinData_.SetUpdating(false);
    if (!ColorsApplied()) SetSkinColors();
    // The client below the header, then the tree's own printing (its header), then the frame.
    const int edge = FrameWidth() - HeaderHeight();
    const int saved = SaveDC(dc);
    OffsetWindowOrgEx(dc, -edge, -(edge + HeaderHeight()), nullptr);
    // Sent to the previous procedure directly, bypassing this adapter's handling.
    CallPrevWndProc(WM_PRINTCLIENT, wParam, 0);
    RestoreDC(dc, saved);
    CallPrevWndProc(WM_PRINT, wParam, lParam);
    if (Destroyed()) return 0;
    // The frame is rebuilt and painted last, over the tree's print.
    skinData_.BackgroundDirty = true;
    PaintTreeFrame(dc);
    return 0;
}

void TacVirtualTreeViewWnd::PaintTreeFrame(HDC dc) {
    if (skinData_.BackgroundDirty) {
        if (!ColorsApplied()) SetSkinColors();
        UpdateWndCache(skinData_, Handle(), DialogMode, FrameState(), OwnerControl());
        FillMaskCornersFromBackdrop(skinData_, 0, Handle(), DialogMode);
    }
    if (!skinData_.CacheBitmap) return;
    const int saved = SaveDC(dc);
    TBitmap& cache = *skinData_.CacheBitmap;
    // The header lies inside the frame, below its top edge: the strips are as wide as the edge.
    CopyFrameStrips(dc, 0, 0, cache.Width(), cache.Height(), cache.Canvas().Handle(), 0, 0,
                    std::max(0, FrameWidth() - HeaderHeight()));
    PaintScrollBars(dc);
    RestoreDC(dc, saved);
}

}  // namespace parch
