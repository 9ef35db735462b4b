/*
 * Holds the skin state of one control or form provider: the section name and its indexes in the
 * skin manager's tables, a cache bitmap, hover, focus and glow state, and the custom colour and
 * font switches. Setters resolve the section through the control's own manager or the default one,
 * then tell the host through SkinCommandMessage whether it is skinned. SharedControlMessageHandler
 * turns window and framework messages into updates of this state. HandleSkinCommand answers the
 * skin commands controls send each other, such as background colour, backdrop requests and whether
 * painting must wait. A backdrop request is answered from the control's cache, or passed up to the
 * parent when the section is fully transparent.
 */
#include "skin/engine/sCommonData.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "base/Exceptions.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/ExtCtrls.h"
#include "framework/Forms.h"
#include "framework/GraphicControls.h"
#include "framework/Buttons.h"
#include "framework/Menus.h"
#include "framework/PageControl.h"
#include "framework/Scrolling.h"
#include "framework/StdCtrls.h"
#include "framework/WinControls.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Drawing.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/PensBrushes.h"
#include "platform/win/Focus.h"
#include "platform/win/Messages.h"
#include "platform/win/Painting.h"
#include "platform/win/WinMessages.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowTree.h"
#include "skin/engine/sBackdrop.h"
#include "skin/engine/sBitmapUtils.h"
#include "skin/engine/sClassCast.h"
#include "skin/engine/sColorTransforms.h"
#include "skin/engine/sControlQueries.h"
#include "skin/engine/sFormServices.h"
#include "skin/engine/sGlow.h"
#include "skin/engine/sPixelBlend.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sSkinnedForms.h"
#include "skin/engine/sVclUtils.h"

namespace parch {

// SectionToRepaint is compared with upper-cased section names by scRepaintNamedSection.
// ReleaseCacheOnHide gates the cache release in OnVisibilityChanged.
bool GraphicsPaintedInCache = false;
bool ReleaseCacheOnHide = true;
std::string SectionToRepaint;

namespace {

// Both ends inclusive.
struct KindRange {
    int first;
    int last;
};

template <size_t N>
bool KindInRanges(int kind, const KindRange (&ranges)[N]) {
    for (const KindRange& range : ranges)
        if (kind >= range.first && kind <= range.last) return true;
    return false;
}

// ControlKind ranges. One kind may sit in several tables, as 51..52 is both in the no-hover and
// the no-glow list.
constexpr KindRange kEditKindRanges[] = {{2, 18}, {41, 41}, {76, 84}, {96, 96}, {131, 140}};
constexpr KindRange kNoHoverKindRanges[] = {{19, 19}, {51, 74}, {110, 110}, {141, 161}};
constexpr KindRange kNoGlowKindRanges[] = {{51, 52},   {54, 54},   {56, 60},   {68, 68},   {73, 74},  {110, 110},
                                           {141, 141}, {143, 143}, {151, 151}, {161, 161}, {226, 226}};

struct KindSection {
    KindRange kinds;
    const char* section;
};

// The first matching entry wins. Kinds listed nowhere give an empty string, and
// SelectDefaultSection then falls back to the class name.
constexpr KindSection kDefaultSections[] = {
    {{2, 8}, "EDIT"},          {{10, 10}, "EDIT"},       {{41, 41}, "EDIT"},          {{76, 76}, "EDIT"},
    {{78, 78}, "EDIT"},        {{83, 85}, "EDIT"},       {{96, 96}, "EDIT"},          {{131, 131}, "EDIT"},
    {{140, 140}, "EDIT"},      {{227, 227}, "EDIT"},     {{11, 18}, "COMBOBOX"},      {{81, 82}, "COMBOBOX"},
    {{19, 19}, "BAR"},         {{20, 20}, "BARTITLE"},   {{32, 32}, "CHECKBOX"},      {{152, 152}, "CHECKBOX"},
    {{33, 33}, "RADIOBUTTON"}, {{51, 51}, "PANEL"},      {{59, 59}, "PANEL"},         {{68, 68}, "PANEL"},
    {{73, 73}, "PANEL"},       {{52, 52}, "PANEL_LOW"},  {{58, 58}, "PANEL_LOW"},     {{53, 54}, "TOOLBAR"},
    {{60, 60}, "TOOLBAR"},     {{56, 56}, "DRAGBAR"},    {{57, 57}, "TABSHEET"},      {{74, 74}, "GROUPBOX"},
    {{226, 226}, "GROUPBOX"},  {{75, 75}, "SPLITTER"},   {{92, 92}, "SPEEDBUTTON"},   {{95, 95}, "SPEEDBUTTON"},
    {{93, 94}, "BUTTON"},      {{98, 98}, "TOOLBUTTON"}, {{141, 141}, "PAGECONTROL"}, {{143, 143}, "PAGECONTROL"},
    {{151, 151}, "STATUSBAR"}, {{161, 161}, "GAUGE"},    {{165, 165}, "TRACKBAR"},
};

std::string UpperCased(std::string text) {
    // Passing each char through unsigned char keeps toupper defined for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// The component overload needs no cast; the TObject one pays for a ClassCast.
bool ComponentGoing(const TComponent* component, TComponentState states) {
    return component != nullptr && (component->ComponentState() & states) != 0;
}

// Controls are components already: only other objects are asked what they are, which a repaint
// of every control would otherwise do many times over.
bool ComponentGoing(const TObject* object, TComponentState states) {
    return ComponentGoing(ClassCast<const TComponent>(object), states);
}

bool IsGoing(const TComponent* component) {
    return ComponentGoing(component, csDestroying);
}
bool IsGoing(const TObject* object) {
    return ComponentGoing(object, csDestroying);
}
bool IsLoading(const TObject* object) {
    return ComponentGoing(object, csLoading);
}

TWinControl* AsWindowed(TControl* control) {
    return ClassCast<TWinControl>(control);
}

// Null for graphic controls and for windows not yet created; the check keeps Handle() from
// creating a window.
HWND HandleIfAllocated(TControl* control) {
    TWinControl* windowed = AsWindowed(control);
    return windowed != nullptr && windowed->HandleAllocated() ? windowed->Handle() : nullptr;
}

// The control's own answer to a skin command, through its window when it has one.
LRESULT AskControl(TControl* control, int command, LPARAM lParam = 0, int subArgument = 0) {
    // A windowed control without a window answers 0 rather than having one created. Graphic
    // controls are asked directly through Perform.
    if (HWND window = HandleIfAllocated(control))
        return SendMessage(window, SkinCommandMessage, SkinCommandWParam(command, subArgument), lParam);
    if (AsWindowed(control) != nullptr) return 0;
    return control->Perform(SkinCommandMessage, SkinCommandWParam(command, subArgument), lParam);
}

bool ParentAnswers(const TControl* control, int command) {
    // A parent without a window answers false.
    if (control == nullptr || control->Parent() == nullptr || !control->Parent()->HandleAllocated()) return false;
    return AskControl(control->Parent(), command) != 0;
}

// One mix of a colour with what lies behind it: T percent of the backdrop shows through.
TColor MixWithBackdrop(TColor own, TColor behind, int transparency) {
    return MixColorsByFactor(behind, own, transparency / 100.0);
}

// Children being destroyed are skipped. Right- or bottom-anchored ones are skipped when asked, as
// OnSized does.
void ChildCommandToEvery(TWinControl& parent, int command, int subArgument, LPARAM lParam,
                         bool skipAnchoredRightOrBottom) {
    for (int i = 0; i < parent.ControlCount(); ++i) {
        TControl* child = parent.Controls(i);
        if (IsGoing(child)) continue;
        if (skipAnchoredRightOrBottom && (child->Anchors() & (akRight | akBottom)) != 0) continue;
        child->Perform(SkinCommandMessage, SkinCommandWParam(command, subArgument), lParam);
    }
}

}  // namespace

bool InEditKinds(int kind) {
    return KindInRanges(kind, kEditKindRanges);
}
bool InNoHoverKinds(int kind) {
    return KindInRanges(kind, kNoHoverKindRanges);
}
bool InNoGlowKinds(int kind) {
    return KindInRanges(kind, kNoGlowKindRanges);
}

std::string DefaultSectionOfKind(int kind) {
    for (const KindSection& entry : kDefaultSections)
        if (kind >= entry.kinds.first && kind <= entry.kinds.last) return entry.section;
    return {};
}

// ----- creation and properties -----

TsCommonData::TsCommonData(TObject* owner, bool createCache)
    : HostControl(dynamic_cast<TControl*>(owner)), HostObject(owner) {
    FrameRect1.right = 0;
    FrameRect2.bottom = 0;
    if (createCache) CacheBitmap = NewPf32Bitmap(0, 0);
}

TsCommonData::~TsCommonData() {
    SectionIndex = BordersMaskIndex = PatternIndex = HotPatternIndex = -1;
    // The indexes are cleared before the glow goes; a slot of -1 means no glow is shown.
    if (GlowSlot != -1) RemoveGlow();
}

void TsCommonData::ChangeHueOrSaturation(int& field, int value) {
    if (field == value) return;
    field = value;
    // Loaded re-resolves the section and recolours the host, then the host repaints.
    Loaded();
    Invalidate();
}

const TPropertyTable& TsCommonData::PublishedProperties() const {
    // Built once. Getters and setters turn each property to and from text: SkinSection as a
    // string, CustomColor and CustomFont as False/True, SkinManager as a component name.
    static const TPropertyTable table = {
        {"SkinSection",
         TTypeKind::tkString,
         [](const TObject& o) { return static_cast<const TsCommonData&>(o).SkinSection(); },
         [](TObject& o, const std::string& text) { static_cast<TsCommonData&>(o).SetSkinSection(text); },
         {}},
        {"CustomColor",
         TTypeKind::tkEnumeration,
         [](const TObject& o) {
             return std::string(static_cast<const TsCommonData&>(o).CustomColor() ? "True" : "False");
         },
         [](TObject& o, const std::string& text) {
             // EnumPropertyValue gives the position of text in the list, so "True" is 1.
             static_cast<TsCommonData&>(o).SetCustomColor(EnumPropertyValue("CustomColor", text, {"False", "True"}) ==
                                                          1);
         },
         {},
         {"False", "True"}},
        {"CustomFont",
         TTypeKind::tkEnumeration,
         [](const TObject& o) {
             return std::string(static_cast<const TsCommonData&>(o).CustomFont() ? "True" : "False");
         },
         [](TObject& o, const std::string& text) {
             static_cast<TsCommonData&>(o).SetCustomFont(EnumPropertyValue("CustomFont", text, {"False", "True"}) == 1);
         },
         {},
         {"False", "True"}},
        // A reference by name to a manager of the control's form (or a form above it), which a
        // description makes before the controls that name it.
        {"SkinManager",
         TTypeKind::tkClass,
         [](const TObject& o) {
             const TsSkinManager* manager = static_cast<const TsCommonData&>(o).SkinManager();
             return manager != nullptr ? manager->Name() : std::string();
         },
         [](TObject& o, const std::string& text) {
             auto& data = static_cast<TsCommonData&>(o);
             // An empty name clears the manager; any other is looked up through the owners and may
             // throw.
             data.SetSkinManager(text.empty() ? nullptr : data.ManagerNamed(text));
         },
         {}},
    };
    return table;
}

TsSkinManager* TsCommonData::ManagerNamed(const std::string& name) const {
    // Walks the owner chain upwards from the host's owner, and the first TsSkinManager of that
    // name wins. While the host is being read, EUnresolvedReference is thrown instead of
    // EPropertyAccessError.
    auto* host = dynamic_cast<TComponent*>(HostObject);
    for (TComponent* owner = host != nullptr ? host->Owner() : nullptr; owner != nullptr; owner = owner->Owner())
        if (auto* manager = dynamic_cast<TsSkinManager*>(owner->FindComponent(name))) return manager;
    const std::string message = "Invalid property value \"" + name + "\" for SkinManager";
    // A manager listed after the control in a description is found once the whole is read.
    if (host != nullptr && (host->ComponentState() & csReading) != 0) throw EUnresolvedReference(message);
    throw EPropertyAccessError(message);
}

const TPropertyTable& TsCtrlSkinData::PublishedProperties() const {
    static const TPropertyTable table = [] {
        // The qualified call reads the base table of a temporary without a cache, not this
        // override, so the base entries are copied once and two integer properties are appended.
        TPropertyTable all = TsCommonData(nullptr, false).TsCommonData::PublishedProperties();
        all.push_back({"HUEOffset",
                       TTypeKind::tkInteger,
                       [](const TObject& o) { return std::to_string(static_cast<const TsCtrlSkinData&>(o).HUEOffset); },
                       [](TObject& o, const std::string& text) {
                           static_cast<TsCtrlSkinData&>(o).SetHUEOffset(IntegerPropertyValue("HUEOffset", text));
                       },
                       {}});
        all.push_back(
            {"Saturation",
             TTypeKind::tkInteger,
             [](const TObject& o) { return std::to_string(static_cast<const TsCtrlSkinData&>(o).Saturation); },
             [](TObject& o, const std::string& text) {
                 static_cast<TsCtrlSkinData&>(o).SetSaturation(IntegerPropertyValue("Saturation", text));
             },
             {}});
        return all;
    }();
    return table;
}

TsSkinManager* TsCommonData::GetSkinManager() const {
    // The own manager if set, else the default, which may itself be null.
    return skinManager_ != nullptr ? skinManager_ : TsSkinManager::DefaultManager();
}

IFormSkinProvider* TsCommonData::Provider() const {
    return dynamic_cast<IFormSkinProvider*>(HostObject);
}

bool TsCommonData::HostIsGoing() const {
    // When the host object is the control itself, the component overload avoids a ClassCast.
    return HostControl != nullptr && HostObject == HostControl ? IsGoing(HostControl) : IsGoing(HostObject);
}

const TsGeneralData* TsCommonData::Section() const {
    TsSkinManager* manager = GetSkinManager();
    // Null whenever there is no manager or SectionIndex lies outside the tables.
    if (manager == nullptr || !IsValidSectionIndex(manager->Tables(), SectionIndex)) return nullptr;
    return &manager->Tables().Sections[static_cast<size_t>(SectionIndex)];
}

// Commands 3 or 2 tell the host whether it has a skin now.
void TsCommonData::TellHostOfSkinState(TsSkinManager* manager) {
    bool hasSkin = manager != nullptr && !manager->Tables().Sections.empty() &&
                   IsValidSectionIndex(manager->Tables(), SectionIndex);
    // HostControl must be non-null; every caller checks that first.
    HostControl->Perform(SkinCommandMessage, SkinCommandWParam(hasSkin ? scRefreshFromSkin : scSkinRemoved),
                         reinterpret_cast<LPARAM>(manager));
}

void TsCommonData::SetSkinSection(const std::string& value) {
    // An empty name stands for "UNKNOWN" also when compared: fresh data holds "" itself.
    const std::string wanted = value.empty() ? std::string("UNKNOWN") : value;
    if (skinSection_ == wanted) return;
    skinSection_ = UpperCased(wanted);
    TsSkinManager* manager = GetSkinManager();
    // With no skin loaded the index is -1 and nothing is looked up.
    if (manager == nullptr || manager->Tables().Sections.empty())
        SectionIndex = -1;
    else
        UpdateIndexes();
    // Only a parented host that is not loading, being read or destroyed is told. Form providers
    // just mark their background dirty.
    bool hostReady = HostControl != nullptr && !ComponentGoing(HostControl, csLoading | csReading | csDestroying) &&
                     HostControl->Parent() != nullptr;
    if (hostReady) {
        if (!PaintSuspended) TellHostOfSkinState(manager);
        // Any section change on a ready host removes the shown glow.
        RemoveGlow();
    } else if (Provider() != nullptr) {
        BackgroundDirty = true;
    }
}

void TsCommonData::ForgetSkinManager(const TsSkinManager& manager) {
    if (skinManager_ == &manager) WatchSkinManager(nullptr);
}

void TsCommonData::WatchSkinManager(TsSkinManager* manager) {
    // The free notification goes from the old manager before the pointer changes. The watch is
    // created once and reused, and its callback clears only a matching manager.
    if (skinManager_ != nullptr && managerWatch_ != nullptr) skinManager_->RemoveFreeNotification(managerWatch_.get());
    skinManager_ = manager;
    if (manager == nullptr) return;
    if (managerWatch_ == nullptr)
        managerWatch_ = std::make_unique<TComponentWatch>([this](TComponent* gone) {
            if (gone == skinManager_) skinManager_ = nullptr;
        });
    manager->FreeNotification(managerWatch_.get());
}

void TsCommonData::SetSkinManager(TsSkinManager* value) {
    if (skinManager_ == value) return;
    // The default manager is stored as null, so GetSkinManager follows whichever manager is
    // default later.
    WatchSkinManager(value == TsSkinManager::DefaultManager() ? nullptr : value);
    // While the host loads only the pointer changes; Loaded resolves the section afterwards.
    if (IsLoading(HostControl)) return;
    // No manager of its own means the default one, whose skin the control keeps.
    TsSkinManager* manager = GetSkinManager();
    if (manager != nullptr && !manager->Tables().Sections.empty())
        UpdateIndexes();
    else
        SectionIndex = -1;
    // Form providers are not told; only parented controls that are not being destroyed are.
    if (Provider() != nullptr) return;
    if (HostControl != nullptr && HostControl->Parent() != nullptr && !IsGoing(HostControl))
        TellHostOfSkinState(manager);
}

void TsCommonData::SetCustomColor(bool value) {
    if (customColor_ == value) return;
    customColor_ = value;
    // Colours are reapplied with a repaint, except while the host is loading.
    if (HostControl != nullptr && !IsLoading(HostControl)) UpdateControlColors(true);
}

void TsCommonData::SetCustomFont(bool value) {
    if (customFont_ == value) return;
    customFont_ = value;
    if (HostControl != nullptr && !IsLoading(HostControl)) UpdateControlColors(true);
}

// ----- state questions -----

bool TsCommonData::IsSkinned(bool checkActive) const {
    // Unskinned unless the name is set, the manager is present and not being destroyed, the index
    // is valid and the host is not being destroyed. checkActive also requires the skin to be
    // active.
    TsSkinManager* manager = GetSkinManager();
    if (skinSection_.empty() || manager == nullptr) return false;
    if (manager->ComponentState() & csDestroying) return false;
    if (!IsValidSectionIndex(manager->Tables(), SectionIndex)) return false;
    if (HostObject != nullptr && HostIsGoing()) return false;
    return !checkActive || manager->SkinData().SkinActive;
}

bool TsCommonData::NeedsSkinPainting() const {
    // Containers with a plain background only need skin painting while hot or focused.
    return (StateFlags & sfPlainBackground) == 0 || IsHotOrFocused();
}

bool TsCommonData::IsHotOrFocused() const {
    // Disabled, dying and design-time hosts are never hot. Focus counts through HasFocus or the
    // window holding focus, panels excepted. Otherwise the mouse must be inside, for kinds that
    // take hover.
    if (HostControl == nullptr || IsGoing(HostControl) || !HostControl->Enabled() ||
        ComponentGoing(HostControl, csDesigning))
        return false;
    if (HasFocus) return true;
    if (HWND window = HandleIfAllocated(HostControl); window != nullptr && GetFocus() == window)
        return ClassCast<TCustomPanel>(HostControl) == nullptr;
    return MouseInside && !InNoHoverKinds(ControlKind);
}

// True when painting should wait. Unless suspended itself, a parented control asks its parent
// through scMustPaintingWait, which HandleSkinCommand answers from BackgroundDirty or
// PaintSuspended.
bool TsCommonData::CheckUpdating() const {
    TsSkinManager* manager = GetSkinManager();
    if (manager == nullptr) return false;
    if (!NeedsSkinPainting()) return PaintSuspended;
    if (HostControl != nullptr && IsGoing(HostControl)) return PaintSuspended;
    if (PaintSuspended) return true;
    if (HostControl != nullptr)
        return HostControl->Parent() != nullptr && ParentAnswers(HostControl, scMustPaintingWait);
    if (IFormSkinProvider* provider = Provider(); provider != nullptr && provider->ProvidedForm() != nullptr)
        return ParentAnswers(provider->ProvidedForm(), scMustPaintingWait);
    return false;
}

// ----- updates and repainting -----

void TsCommonData::BeginUpdate() {
    // UpdateLevel nests. Every EndUpdate clears PaintSuspended and sfUpdating, but scUpdateEnds
    // and the repaint wait until the level is back to 0.
    ++UpdateLevel;
    PaintSuspended = true;
    StateFlags |= sfUpdating;
    if (HostControl != nullptr)
        HostControl->Perform(SkinCommandMessage, SkinCommandWParam(scUpdateBegins), 0);
    else if (IFormSkinProvider* provider = Provider(); provider != nullptr && provider->ProvidedForm() != nullptr)
        SendSkinCommandToWnd(provider->ProvidedForm()->Handle(), scUpdateBegins, 0);
}

void TsCommonData::EndUpdate(bool repaint) {
    --UpdateLevel;
    PaintSuspended = false;
    StateFlags &= static_cast<std::uint16_t>(~sfUpdating);
    if (UpdateLevel > 0) return;
    if (HostControl != nullptr)
        HostControl->Perform(SkinCommandMessage, SkinCommandWParam(scUpdateEnds), 0);
    else if (IFormSkinProvider* provider = Provider(); provider != nullptr && provider->ProvidedForm() != nullptr)
        SendSkinCommandToWnd(provider->ProvidedForm()->Handle(), scUpdateEnds, 0);
    if (repaint) Invalidate();
}

void TsCommonData::Invalidate() {
    constexpr UINT kRedrawAll = RDW_FRAME | RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE;
    if (HostControl != nullptr) {
        // A loading or dying host is neither marked dirty nor repainted.
        if (ComponentGoing(HostControl, csDestroying | csLoading)) return;
        BackgroundDirty = true;
        if (!ControlCanPaint(HostControl)) return;
        // Graphic controls repaint at once. Windowed ones redraw frame, children and background,
        // and without a window they are only marked dirty.
        if (AsWindowed(HostControl) == nullptr)
            HostControl->Repaint();
        else if (HWND window = HandleIfAllocated(HostControl))
            RedrawWindow(window, nullptr, nullptr, kRedrawAll);
        return;
    }
    if (IFormSkinProvider* provider = Provider()) {
        BackgroundDirty = true;
        TCustomForm* form = provider->ProvidedForm();
        if (form != nullptr && form->HandleAllocated()) RedrawWindow(form->Handle(), nullptr, nullptr, kRedrawAll);
    }
}

void TsCommonData::Loaded() {
    // The section is resolved first. Colours and the adapter then follow only for a skinned,
    // parented host that is not loading.
    SelectDefaultSection();
    if (!IsSkinned() || HostControl == nullptr || HostControl->Parent() == nullptr || IsLoading(HostControl)) return;
    if (AsWindowed(HostControl) != nullptr) RequestControlAdapter(HostControl);
    UpdateControlColors(false);
}

void TsCommonData::SelectDefaultSection() {
    // An explicit section is just re-resolved. Otherwise the kind table, or else the upper-cased
    // class name, becomes the section through SetSkinSection.
    if (!skinSection_.empty()) {
        UpdateIndexes();
        return;
    }
    std::string section = DefaultSectionOfKind(ControlKind);
    if (section.empty() && HostObject != nullptr) section = UpperCased(HostObject->ClassName());
    SetSkinSection(section);
}

void TsCommonData::UpdateIndexes() {
    // At design time inside a frame the indexes are cleared and nothing is resolved.
    if (ComponentGoing(HostObject, csDesigning) && FindOwnerFrame(dynamic_cast<TComponent*>(HostObject)) != nullptr) {
        SectionIndex = PatternIndex = HotPatternIndex = -1;
        return;
    }
    BackgroundDirty = true;
    TsSkinManager* manager = GetSkinManager();
    SectionIndex = manager != nullptr && manager->SectionsUsable() ? GetSectionIndex(manager, skinSection_) : -1;
    // UpdateBackgroundFlags needs the new SectionIndex. Zeroing StateFlags afterwards clears the
    // plain-background, updating and printing bits alike; UpdateBackgroundKind re-adds the plain
    // bit.
    UpdateBackgroundFlags();
    StateFlags = 0;
    if (SectionIndex >= 0) {
        BordersMaskIndex = manager->Tables().Sections[static_cast<size_t>(SectionIndex)].BordersMaskIdx;
        PatternIndex = manager->GetTextureIndex(SectionIndex, skinSection_, "PATTERN");
        HotPatternIndex = manager->GetTextureIndex(SectionIndex, skinSection_, "HOTPATTERN");
        UpdateBackgroundKind(false);
    } else {
        // Nothing of the section that no longer resolves may stay, its borders mask included.
        BordersMaskIndex = PatternIndex = HotPatternIndex = -1;
    }
}

void TsCommonData::UpdateControlColors(bool repaint) {
    // Only skinned edit kinds with a window are recoloured. IsSkinned guarantees Section() is
    // non-null. Colours take this control's hue offset and saturation, and are set only when they
    // differ.
    if (!IsSkinned() || !InEditKinds(ControlKind) || HandleIfAllocated(HostControl) == nullptr) return;
    const TsGeneralData& section = *Section();
    auto shifted = [this](std::uint32_t color) {
        return AdjustColorSaturation(ShiftColorHue(HUEOffset, static_cast<TColor>(color)), Saturation);
    };
    if (!customColor_) {
        TColor color = shifted(section.Color);
        if (color != HostControl->Color()) HostControl->SetColor(color);
    }
    if (!customFont_) {
        TColor color = shifted(section.StateProps[0].FontColor);
        if (color != HostControl->Font().Color()) HostControl->Font().SetColor(color);
    }
    if (repaint) Invalidate();
}

void TsCommonData::UpdateBackgroundFlags() {
    BackgroundKind = 0;
    const TsGeneralData* section = Section();
    if (section == nullptr) return;
    if (section->ImagePercent != 0) BackgroundKind |= bkTextured;
    if (section->GradientPercent == 0 || section->GradientArray.empty()) return;
    // Only the first gradient entry's mode counts: 0 varies with height, 1 with width, 2 with
    // both, and other modes set nothing.
    switch (section->GradientArray.front().Mode) {
        case 0: BackgroundKind |= bkChangesWithHeight; break;
        case 1: BackgroundKind |= bkChangesWithWidth; break;
        case 2: BackgroundKind |= bkChangesWithWidth | bkChangesWithHeight; break;
        default: break;
    }
}

void TsCommonData::UpdateBackgroundKind(bool passOn) {
    StateFlags &= static_cast<std::uint16_t>(~sfPlainBackground);
    if (HostControl != nullptr) {
        // Frames, panels, scrolling controls and page controls that need nothing from behind paint
        // a plain background.
        bool container = ClassCast<TFrame>(HostControl) != nullptr || ClassCast<TPanel>(HostControl) != nullptr ||
                         ClassCast<TScrollingWinControl>(HostControl) != nullptr ||
                         ClassCast<TPageControl>(HostControl) != nullptr;
        if (container && !NeedsParentBackground()) StateFlags |= sfPlainBackground;
        if (TWinControl* windowed = AsWindowed(HostControl); passOn && windowed != nullptr)
            ChildCommandToEvery(*windowed, scBackgroundKind, 0, 1, false);
        return;
    }
    if (IFormSkinProvider* provider = Provider()) {
        TCustomForm* form = provider->ProvidedForm();
        // A form gets the plain flag unless it needs its parent's background or is an MDI frame.
        if (!NeedsParentBackground() && (form == nullptr || form->FormStyle() != fsMDIForm))
            StateFlags |= sfPlainBackground;
    }
}

bool TsCommonData::NeedsParentBackground() const {
    // A non-null section implies a manager, so manager is not null below.
    const TsGeneralData* section = Section();
    if (section == nullptr) return false;
    TsSkinManager* manager = GetSkinManager();
    if (BordersMaskIndex >= 0 && IsValidMaskIndex(manager->Tables(), BordersMaskIndex)) {
        const TsMaskData& mask = manager->Tables().Masks[static_cast<size_t>(BordersMaskIndex)];
        // Example: a borders mask with widths 12 and 10 on the left and right sums to 22, over 20,
        // so the parent's background is needed.
        if ((mask.DrawFlags & 0x4) != 0 || mask.LeftWidth + mask.RightWidth > 20 ||
            mask.TopWidth + mask.BottomWidth > 20)
            return true;
    }
    if (section->Transparency == 100) {
        int pattern = section->PatternIdx;
        if (IsValidMaskIndex(manager->Tables(), pattern) &&
            manager->Tables().Masks[static_cast<size_t>(pattern)].DrawFlags == 10)
            return true;
        // A fully transparent section needs what lies behind unless the parent reports a plain
        // background; then only image or gradient decide.
        if (HostControl == nullptr || HostControl->Parent() == nullptr) return true;
        if ((AskControl(HostControl->Parent(), scBackgroundKind) & sfPlainBackground) == 0) return true;
    } else if (section->Transparency != 0) {
        return true;
    }
    return section->ImagePercent != 0 || section->GradientPercent != 0;
}

bool TsCommonData::DependsOnParentBackground() const {
    // Urgent painting, unskinned, hostless, disabled hosts and tab sheets always count as
    // dependent. Opaque sections never do, and partly transparent ones depend on the parent's
    // answer.
    if (PaintUrgent || !IsSkinned() || HostControl == nullptr || !HostControl->Enabled()) return true;
    if (ClassCast<TTabSheet>(HostControl) != nullptr) return true;
    if (Section()->Transparency <= 0) return false;
    return ParentAnswers(HostControl, scDependsOnParentBackground);
}

// ----- colours and backdrops -----

TColor TsCommonData::FallbackColor() const {
    if (HostControl != nullptr) return HostControl->Color();
    if (IFormSkinProvider* provider = Provider(); provider != nullptr && provider->ProvidedForm() != nullptr)
        return provider->ProvidedForm()->Color();
    return clBtnFace;
}

TColor TsCommonData::ParentColor(HWND window, bool btnFaceWithoutParent) const {
    if (HostControl != nullptr) return GetControlBgColor(HostControl->Parent());
    if (window != nullptr) return GetWndBgColor(GetParent(window));
    (void)btnFaceWithoutParent;
    return clBtnFace;
}

TColor TsCommonData::GetBackgroundColor(int state, HWND window) const {
    if (!IsSkinned()) return FallbackColor();
    const TsGeneralData& section = *Section();
    // Hot values are used only when the section has more than one state.
    bool hot = state > 0 && section.StateCount > 1;
    int transparency = hot ? section.HotTransparency : section.Transparency;
    auto color = static_cast<TColor>(hot ? section.HotColor : section.Color);
    // An opaque section answers its colour, or the host's own colour when CustomColor is set. Full
    // transparency answers the parent's colour, and partial transparency mixes the two.
    if (transparency == 0) return customColor_ ? FallbackColor() : color;
    TColor behind = ParentColor(window, true);
    if (transparency == 100) return behind;
    if (HostControl == nullptr && window == nullptr) return clBtnFace;
    return MixWithBackdrop(color, behind, transparency);
}

void TsCommonData::AnswerFromCache(TsBackgroundRequest& request) {
    // No cache: a solid answer in the key colour (kind 1). Otherwise kind 2: the cache is copied
    // from X,Y into the request's DC, or handed out at 0,0.
    if (CacheBitmap == nullptr) {
        request.Color = TransparentKey;
        request.Kind = 1;
        return;
    }
    request.Kind = 2;
    // Without a DC to paint into, the cache itself is the answer.
    if (request.PaintIt != 0 && request.DC != nullptr) {
        BitBlt(request.DC, request.R.left, request.R.top, RectWidth(request.R), RectHeight(request.R),
               CacheBitmap->Canvas().Handle(), request.X, request.Y, SRCCOPY);
        return;
    }
    request.Bmp = CacheBitmap.get();
    request.X = 0;
    request.Y = 0;
}

void TsCommonData::PassBackgroundRequestOn(TsBackgroundRequest& request, HWND window) {
    TControl* parent = nullptr;
    POINT offset{0, 0};
    // The host's position is added to the parent's offsets. Example: a host at 10,20 whose parent
    // answers X 5, Y 5 gives 15,25.
    if (HostControl != nullptr) {
        parent = HostControl->Parent();
        offset = POINT{HostControl->Left(), HostControl->Top()};
    } else if (IFormSkinProvider* provider = Provider(); provider != nullptr && provider->ProvidedForm() != nullptr) {
        parent = provider->ProvidedForm()->Parent();
        offset = POINT{provider->ProvidedForm()->Left(), provider->ProvidedForm()->Top()};
    }
    if (parent != nullptr) {
        GetControlBackdrop(request, *parent, request.PaintIt != 0);
        if (request.Kind == 2) {
            request.X += offset.x;
            request.Y += offset.y;
        }
        return;
    }
    // Without a parent control, the window's parent is asked, and the offsets take the window's
    // position in the parent's client area.
    if (window != nullptr && GetParent(window) != nullptr) {
        HWND parentWindow = GetParent(window);
        GetWndBackdrop(request, parentWindow, false);
        if (request.Kind == 2) {
            RECT bounds{};
            GetWindowRect(window, &bounds);
            POINT topLeft{bounds.left, bounds.top};
            ScreenToClient(parentWindow, &topLeft);
            request.X += topLeft.x;
            request.Y += topLeft.y;
        }
        return;
    }
    // With no parent at all, the answer is the default manager's global colour, or clBtnFace.
    request.Kind = 1;
    TsSkinManager* manager = TsSkinManager::DefaultManager();
    request.Color = manager != nullptr ? manager->GetGlobalColor() : clBtnFace;
}

void TsCommonData::FillBackgroundRequest(TsBackgroundRequest& request, int state, HWND window) {
    // Unskinned or custom-coloured hosts answer their own colour as a solid fill.
    if (!IsSkinned() || customColor_) {
        request.Kind = 1;
        request.Color = FallbackColor();
        return;
    }
    const TsGeneralData& section = *Section();
    bool hot = state != 0;
    int transparency = hot ? section.HotTransparency : section.Transparency;
    int gradient = hot ? section.HotGradientPercent : section.GradientPercent;
    int image = hot ? section.HotImagePercent : section.ImagePercent;
    // Opaque plain sections answer a solid colour, painted with a brush deleted right after.
    if (transparency == 0 && gradient <= 0 && image <= 0) {
        request.Kind = 1;
        request.Bmp = CacheBitmap.get();
        request.Color = GetBackgroundColor(state, nullptr);
        if (request.PaintIt != 0 && request.DC != nullptr) {
            HBRUSH brush = CreateSolidBrush(ColorToRGB(static_cast<TColor>(request.Color)));
            FillRect(request.DC, &request.R, brush);
            DeleteObject(brush);
        }
        return;
    }
    if (transparency == 0) {
        request.Color = GetSkinManager()->GetGlobalColor();
    } else if (transparency == 100) {
        // A fully transparent section answers from its own cache only when the cache is present,
        // clean and not a plain background; otherwise the parent answers.
        bool ownCacheHoldsBackdrop =
            (StateFlags & sfPlainBackground) == 0 && CacheBitmap != nullptr && !BackgroundDirty;
        if (!ownCacheHoldsBackdrop) {
            PassBackgroundRequestOn(request, window);
            return;
        }
    }
    // Also reached for opaque sections with gradient or image and for partly transparent ones; the
    // global colour set above is overwritten when there is no cache.
    AnswerFromCache(request);
}

TsBackgroundSource TsCommonData::GetParentBackground() const {
    if (IsSkinned() && HostControl != nullptr) {
        TsBackgroundRequest request;
        if (HostControl->Parent() != nullptr)
            GetControlBackdrop(request, *HostControl->Parent(), false);
        else if (HWND window = HandleIfAllocated(HostControl); window != nullptr && GetParent(window) != nullptr)
            GetWndBackdrop(request, GetParent(window), false);
        else
            request.Color = ColorToRGB(GetBackgroundColor(0, nullptr));
        return BackdropFromQuery(request);
    }
    TsBackgroundSource source;
    source.Color = GetBackgroundColor(0, nullptr);
    return source;
}

TsBackgroundSource GetWindowParentBackground(HWND window) {
    HWND parent = window != nullptr ? GetParent(window) : nullptr;
    if (parent == nullptr) return EmptyBackdrop;
    TsBackgroundRequest request;
    GetWndBackdrop(request, parent, false);
    TsBackgroundSource source = BackdropFromQuery(request);
    // Valid only when the parent answered with a bitmap (kind 2).
    source.Valid = request.Kind == 2;
    return source;
}

void TsCommonData::PrepareCacheBitmap() {
    if (CacheBitmap == nullptr) CacheBitmap = NewPf32Bitmap(0, 0);
    if (CacheBitmap->PixelFormat() != pf32bit) CacheBitmap->SetPixelFormat(pf32bit);
    if (HostControl == nullptr) return;
    // Negative host sizes become 0, and the bitmap is resized only when its size differs.
    int width = std::max(HostControl->Width(), 0);
    int height = std::max(HostControl->Height(), 0);
    if (CacheBitmap->Width() != width || CacheBitmap->Height() != height) CacheBitmap->SetSize(width, height);
}

int TsCommonData::MaxBorderWidth() const {
    TsSkinManager* manager = GetSkinManager();
    if (BordersMaskIndex < 0 || manager == nullptr || !IsValidMaskIndex(manager->Tables(), BordersMaskIndex)) return 0;
    const TsMaskData& mask = manager->Tables().Masks[static_cast<size_t>(BordersMaskIndex)];
    // Masks with draw flag bit 0x2 count as having no border width.
    if ((mask.DrawFlags & 0x2) != 0) return 0;
    return std::max({mask.LeftWidth, mask.TopWidth, mask.RightWidth, mask.BottomWidth});
}

// ----- glow -----

void TsCommonData::RemoveGlow() {
    RemoveGlowEffect(GlowSlot);
    GlowSlot = -1;
}

void TsCommonData::UpdateGlow(bool hideIfShown, HWND window) {
    TsSkinManager* manager = GetSkinManager();
    const TsGeneralData* section = Section();
    // Nothing happens unless glowing is allowed and the section has a glow of at least 1.
    if (manager == nullptr || !manager->Effects.GetAllowGlowing() || section == nullptr || section->Glow < 1) return;
    RECT bounds{};
    RECT visible{};
    HWND owner = nullptr;
    if (HostControl != nullptr) {
        // The glow is removed when the mouse is not inside, the left button is down, or
        // hideIfShown finds one already shown.
        if (!MouseInside || (HostControl->ControlState() & csLButtonDown) != 0 || (hideIfShown && GlowSlot != -1)) {
            RemoveGlow();
            return;
        }
        TCustomForm* form = HostControl->ParentForm();
        if (form == nullptr) return;
        owner = form->Parent() != nullptr ? HandleIfAllocated(form->Parent()) : form->Handle();
        // An MDI child lies inside its frame: the glow stands among the top-level windows by it.
        if (form->FormStyle() == fsMDIChild)
            if (TCustomForm* frame = SkinnedMdiFrame(); frame != nullptr && frame->HandleAllocated())
                owner = frame->Handle();
        // Windowed hosts take their screen rectangle and the clip box of their window DC as the
        // visible part.
        if (HWND own = HandleIfAllocated(HostControl)) {
            GetWindowRect(own, &bounds);
            HDC dc = GetWindowDC(own);
            GetClipBox(dc, &visible);
            ReleaseDC(own, dc);
        } else {
            POINT origin = HostControl->ClientOrigin();
            bounds = RECT{origin.x, origin.y, origin.x + HostControl->Width(), origin.y + HostControl->Height()};
            RECT parentBox{0, 0, HostControl->Width(), HostControl->Height()};
            if (HWND parentWindow = HandleIfAllocated(HostControl->Parent())) {
                HDC dc = GetDC(parentWindow);
                GetClipBox(dc, &parentBox);
                ReleaseDC(parentWindow, dc);
            }
            int left = HostControl->Left();
            int top = HostControl->Top();
            // Example: Left -5, Width 50, parent clip right 40: visible left 5, and since 40 < 45,
            // right 40-(-5) = 45.
            visible.left = left < 0 ? -left : 0;
            visible.top = top < 0 ? -top : 0;
            visible.right =
                parentBox.right < left + HostControl->Width() ? parentBox.right - left : HostControl->Width();
            visible.bottom =
                parentBox.bottom < top + HostControl->Height() ? parentBox.bottom - top : HostControl->Height();
        }
    } else {
        if (window == nullptr) return;
        GetWindowRect(window, &bounds);
        HDC dc = GetWindowDC(window);
        GetClipBox(dc, &visible);
        ReleaseDC(window, dc);
        owner = GetTopParentWindow(window);
    }
    // The old glow goes before the new slot is stored.
    RemoveGlowEffect(GlowSlot);
    GlowSlot = ShowGlowEffect(bounds, visible, skinSection_, manager, owner, 255, section->GlowMargin, "GLOW");
}

// ----- font sections -----

namespace {

int StateTransparency(const TsGeneralData& section, int state) {
    // Single-state sections always use the normal transparency.
    int k = std::min(state > 0 ? 1 : 0, section.StateCount - 1);
    return k > 0 ? section.HotTransparency : section.Transparency;
}

}  // namespace

// Walks up the parents for the section whose font applies. It reads the parent's published
// SkinData, or else asks its window by scGetSection. A section over 50 transparent passes the
// question to the next parent with state 0. The found section answers with its index only when
// GiveOwnFont is set, else with defaultIndex.
int FindFontSectionIndex(TControl* control, int defaultIndex, TsSkinManager* manager, int state) {
    if (control == nullptr || control->Parent() == nullptr || manager == nullptr) return defaultIndex;
    TWinControl* parent = control->Parent();
    const TsSkinTables& tables = manager->Tables();
    int index = -1;
    if (const TPropertyInfo* property = FindPublishedProperty(*parent, "SkinData");
        property != nullptr && property->GetObject) {
        auto* data = dynamic_cast<TsCommonData*>(property->GetObject(*parent));
        if (data != nullptr && data->SectionIndex >= 0) {
            // An index the tables do not hold names no section to read.
            if (!IsValidSectionIndex(tables, data->SectionIndex)) return defaultIndex;
            index = data->SectionIndex;
            const TsGeneralData& section = tables.Sections[static_cast<size_t>(index)];
            if (StateTransparency(section, state) > 50 && parent->Parent() != nullptr)
                return FindFontSectionIndex(parent, defaultIndex, manager, 0);
            return section.GiveOwnFont ? index : defaultIndex;
        }
    }
    TacSectionInfo info;
    if (HWND window = HandleIfAllocated(parent))
        SendMessage(window, SkinCommandMessage, SkinCommandWParam(scGetSection), reinterpret_cast<LPARAM>(&info));
    if (!IsValidSectionIndex(tables, info.Index)) return defaultIndex;
    const TsGeneralData& section = tables.Sections[static_cast<size_t>(info.Index)];
    if (StateTransparency(section, state) > 50) return FindFontSectionIndex(parent, defaultIndex, manager, 0);
    return section.GiveOwnFont ? info.Index : defaultIndex;
}

bool ParentBackgroundKind(const TsCommonData& data) {
    return ParentAnswers(data.HostControl, scDependsOnParentBackground);
}

// ----- skin commands -----

namespace {

void ForgetSkin(TsCommonData& data, TsSkinManager& manager) {
    // A manager on its way out must not be reached through the data afterwards.
    if (manager.ComponentState() & csDestroying) data.ForgetSkinManager(manager);
    data.BordersMaskIndex = data.SectionIndex = data.PatternIndex = data.HotPatternIndex = -1;
    data.PaintSuspended = true;
    if (data.CacheBitmap != nullptr) data.CacheBitmap->SetSize(0, 0);
    if (auto* edit = dynamic_cast<TCustomEdit*>(data.HostControl)) {
        if (!data.CustomColor()) edit->SetColor(clWindow);
        if (!data.CustomFont()) edit->Font().SetColor(clWindowText);
        if (edit->HandleAllocated()) RedrawWindow(edit->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
    } else if (TWinControl* windowed = AsWindowed(data.HostControl)) {
        for (int i = 0; i < windowed->ControlCount(); ++i)
            if (auto* label = dynamic_cast<TLabel*>(windowed->Controls(i))) label->Font().SetColor(clWindowText);
    }
}

LRESULT AnswerDependsOnParent(TsCommonData& data) {
    const TsGeneralData& section = *data.Section();
    // A fully transparent, parented section answers as its parent does. Otherwise gradient, image
    // or DependsOnParentBackground decide.
    if (section.Transparency == 100 && data.HostControl != nullptr && data.HostControl->Parent() != nullptr)
        return ParentBackgroundKind(data) ? 1 : 0;
    return section.GradientPercent + section.ImagePercent > 0 || data.DependsOnParentBackground() ? 1 : 0;
}

void BackgroundBehindChanged(TsCommonData& data, bool redraw) {
    bool depends = data.DependsOnParentBackground();
    // The dirty flag is only ever set here, never cleared.
    data.BackgroundDirty = data.BackgroundDirty || depends;
    TWinControl* windowed = AsWindowed(data.HostControl);
    if (windowed == nullptr) return;
    // Redrawn only for sub-argument 1; children hear of the change only when this control depends
    // on its background.
    if (redraw && windowed->HandleAllocated())
        RedrawWindow(windowed->Handle(), nullptr, nullptr,
                     RDW_INVALIDATE | RDW_NOINTERNALPAINT | RDW_NOERASE | RDW_ALLCHILDREN);
    if (depends) ChildCommandToEvery(*windowed, scParentBackgroundChanged, 0, 0, false);
}

// The colour a partly transparent section answers with: each channel moves from the section's
// colour towards the one behind by transparency/256 (the transparency taken as a weight of
// 256, not as a percent); the top byte is the one behind's.
std::uint32_t BlendAnsweredColor(std::uint32_t section, std::uint32_t behind, int transparency) {
    std::uint32_t result = behind & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        int s = static_cast<int>((section >> shift) & 0xFF);
        int c = static_cast<int>((behind >> shift) & 0xFF);
        // Example: section channel 200, behind 100, transparency 64: (64×(-100)+200×256)>>8 =
        // 44800>>8 = 175.
        result |= static_cast<std::uint32_t>(ClampToByte((transparency * (c - s) + s * 256) >> 8)) << shift;
    }
    return result;
}

// The parent's colour as command 21 gives it: its answer, else its Color property (as RGB: a
// system colour code is no colour to mix).
TColor ParentAnswerColor(TControl& host) {
    TWinControl* parent = host.Parent();
    if (parent == nullptr) return static_cast<TColor>(ColorToRGB(host.Color()));
    auto answer = static_cast<TColor>(AskControl(parent, scGetBackgroundColor));
    // The key colour as an answer means the parent gave none, so its Color property stands in.
    return answer == static_cast<TColor>(TransparentKey) ? static_cast<TColor>(ColorToRGB(parent->Color())) : answer;
}

LRESULT AnswerBackgroundColor(TsCommonData& data) {
    TControl& host = *data.HostControl;
    // Unskinned hosts answer their own colour; opaque sections answer their colour unmixed.
    if (!data.IsSkinned()) return static_cast<LRESULT>(ColorToRGB(host.Color()));
    const TsGeneralData& section = *data.Section();
    if (section.Transparency == 0) return static_cast<LRESULT>(section.Color);
    TColor behind = ParentAnswerColor(host);
    if (section.Transparency == 100) return static_cast<LRESULT>(behind);
    return static_cast<LRESULT>(BlendAnsweredColor(static_cast<std::uint32_t>(section.Color),
                                                   static_cast<std::uint32_t>(behind), section.Transparency));
}

void DropCaches(TsCommonData& data) {
    if (data.CacheBitmap == nullptr) return;
    if (TWinControl* windowed = AsWindowed(data.HostControl)) {
        // Only children with windows are told, by window message; this control's cache then
        // empties and painting stays suspended until something clears it.
        for (int i = 0; i < windowed->ControlCount(); ++i)
            if (HWND child = HandleIfAllocated(windowed->Controls(i))) SendSkinCommandToWnd(child, scDropCaches, 0);
    }
    data.CacheBitmap->SetSize(0, 0);
    data.BackgroundDirty = true;
    data.PaintSuspended = true;
}

}  // namespace

// Returns true when the message is handled and its Result answers. LParam carries the manager for
// the skin load, removal and refresh commands, which act only for this data's own manager.
bool HandleSkinCommand(TMessage& message, TsCommonData* data) {
    if (data == nullptr || message.Msg != SkinCommandMessage) return false;
    int subArgument = SkinSubArgumentOf(message.WParam);
    auto* manager = reinterpret_cast<TsSkinManager*>(message.LParam);
    bool ownManager = manager != nullptr && manager == data->GetSkinManager();
    switch (SkinCommandOf(message.WParam)) {
        case scSkinLoaded:
            if (ownManager) {
                data->UpdateIndexes();
                data->UpdateBackgroundKind(false);
                // Cleared only after the own manager's skin is applied here.
                SkinApplying = false;
            }
            return false;
        case scSkinRemoved:
            if (ownManager) ForgetSkin(*data, *manager);
            return false;
        case scRefreshFromSkin:
            if (ownManager) {
                data->BackgroundDirty = true;
                data->PaintSuspended = false;
                data->UpdateControlColors(true);
                data->UpdateBackgroundKind(false);
            }
            return false;
        case scIsSkinned: message.Result = 1; return true;
        case scSetUpdating: data->PaintSuspended = subArgument == 1; return false;
        case scSetUrgentPainting: data->PaintUrgent = subArgument == 1; return false;
        // This answer is what CheckUpdating asks parents for.
        case scMustPaintingWait: message.Result = data->BackgroundDirty || data->PaintSuspended ? 1 : 0; return true;
        case scIsPartlyOutside: message.Result = data->PartlyVisible ? 1 : 0; return true;
        case scRepaintNamedSection:
            if (UpperCased(data->SkinSection()) == SectionToRepaint) {
                SkinApplying = false;
                data->Invalidate();
            }
            return false;
        case scTakeSection:
            if (auto* info = reinterpret_cast<TacSectionInfo*>(message.LParam)) data->SetSkinSection(info->Name);
            return false;
        case scBackgroundChanged: data->BackgroundDirty = true; return false;
        case scDependsOnParentBackground:
            if (data->SectionIndex < 0 || data->Section() == nullptr) return false;
            message.Result = AnswerDependsOnParent(*data);
            // The answer is also written into LParam.
            message.LParam = message.Result;
            return true;
        case scParentBackgroundChanged: BackgroundBehindChanged(*data, subArgument == 1); return false;
        case scGetBackgroundColor:
            if (data->HostControl == nullptr) return false;
            message.Result = AnswerBackgroundColor(*data);
            return true;
        case scSetPartlyOutside: data->PartlyVisible = true; return false;
        case scGetSection:
            if (auto* info = reinterpret_cast<TacSectionInfo*>(message.LParam)) info->Index = data->SectionIndex;
            return true;
        case scDropCaches: DropCaches(*data); return false;
        case scGetBackground:
            if (auto* request = reinterpret_cast<TsBackgroundRequest*>(message.LParam))
                data->FillBackgroundRequest(*request, 0, nullptr);
            return true;
        case scBackgroundKind:
            // lParam 1 means update the flags and pass them on; anything else reads them, as
            // NeedsParentBackground does.
            if (message.LParam == 1)
                data->UpdateBackgroundKind(true);
            else
                message.Result = data->StateFlags;
            return true;
        case scGetCommonData: message.Result = reinterpret_cast<LRESULT>(data); return true;
        case scPrinting:
            if (message.LParam != 0)
                data->StateFlags |= sfPrinting;
            else
                data->StateFlags &= static_cast<std::uint16_t>(~sfPrinting);
            // A zero LParam ends printing and clears the target.
            data->PrintTarget = reinterpret_cast<HDC>(message.LParam);
            return true;
        case scGetApplication: message.Result = reinterpret_cast<LRESULT>(Application); return false;
        default: return false;
    }
}

// ----- the messages every skinned control shares -----

namespace {

bool AtDesignTime(const TsCommonData& data) {
    return ComponentGoing(data.HostObject, csDesigning);
}

bool SectionHasStates(const TsCommonData& data) {
    const TsGeneralData* section = data.Section();
    return section != nullptr && section->StateCount > 1;
}

void SendNcPaint(TControl* control) {
    if (HWND window = HandleIfAllocated(control)) SendMessage(window, WM_NCPAINT, 0, 0);
}

void OnMoved(TsCommonData& data) {
    // Only controls that depend on what lies behind react to moving. Sub-argument 1 makes
    // BackgroundBehindChanged redraw the control.
    if (!data.DependsOnParentBackground()) return;
    data.BackgroundDirty = true;
    if (data.HostControl != nullptr)
        data.HostControl->Perform(SkinCommandMessage, SkinCommandWParam(scParentBackgroundChanged, 1), 0);
    data.RemoveGlow();
}

void OnSized(TsCommonData& data) {
    if (!data.IsSkinned()) return;
    data.BackgroundDirty = true;
    TWinControl* windowed = AsWindowed(data.HostControl);
    // A gradient section repaints its children when sized; right- or bottom-anchored ones are left
    // out.
    if (windowed != nullptr && data.Section()->GradientPercent > 0)
        ChildCommandToEvery(*windowed, scParentBackgroundChanged, 1, 0, true);
    data.RemoveGlow();
}

void OnFocusChanged(TsCommonData& data, bool gained) {
    TWinControl* windowed = AsWindowed(data.HostControl);
    // Only focusable tab-stop windows track focus. Gaining focus redraws skinned edits with
    // states; losing it redraws visible edits.
    if (windowed == nullptr || !windowed->CanFocus() || !windowed->TabStop()) return;
    data.BackgroundDirty = true;
    data.HasFocus = gained;
    bool redraw = gained ? data.IsSkinned() && InEditKinds(data.ControlKind) && SectionHasStates(data)
                         : InEditKinds(data.ControlKind) && windowed->Visible();
    if (redraw && windowed->HandleAllocated())
        RedrawWindow(windowed->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
}

void OnVisibilityChanged(TsCommonData& data, bool becomesVisible) {
    // Hiding empties the cache and tells every child to drop its own, by window message or
    // Perform. Showing lets painting resume.
    if (!ReleaseCacheOnHide || data.HostControl == nullptr || IsGoing(data.HostControl) || data.CacheBitmap == nullptr)
        return;
    if (becomesVisible) {
        data.PaintSuspended = false;
    } else {
        data.CacheBitmap->SetSize(0, 0);
        if (TWinControl* windowed = AsWindowed(data.HostControl)) {
            for (int i = 0; i < windowed->ControlCount(); ++i) {
                TControl* child = windowed->Controls(i);
                if (HWND window = HandleIfAllocated(child))
                    SendSkinCommandToWnd(window, scDropCaches, 0);
                else
                    child->Perform(SkinCommandMessage, SkinCommandWParam(scDropCaches), 0);
            }
        }
    }
    data.BackgroundDirty = true;
}

bool GlowsOnHover(int kind) {
    // Kinds 92 to 94 are excluded besides the no-glow list.
    return !InNoGlowKinds(kind) && !(kind >= 92 && kind <= 94);
}

void OnMouseEnter(TsCommonData& data, LPARAM lParam) {
    if (AtDesignTime(data) || !data.IsSkinned()) return;
    TsSkinManager* defaultManager = TsSkinManager::DefaultManager();
    TWinControl* windowed = AsWindowed(data.HostControl);
    if (windowed != nullptr && defaultManager != nullptr) {
        for (int i = 0; i < windowed->ControlCount(); ++i) {
            auto* button = dynamic_cast<TSpeedButton*>(windowed->Controls(i));
            // Other speed buttons still under the mouse are sent CM_MOUSELEAVE; the host and the
            // button named by lParam are skipped.
            if (button == nullptr || button == data.HostControl || reinterpret_cast<LPARAM>(button) == lParam) continue;
            if (button->MouseInControl()) button->Perform(CM_MOUSELEAVE, 0, 0);
        }
    }
    if (!InNoHoverKinds(data.ControlKind)) data.MouseInside = true;
    if (windowed == nullptr || defaultManager == nullptr) return;
    defaultManager->SetActiveControl(windowed);
    if (GlowsOnHover(data.ControlKind)) data.UpdateGlow(false, nullptr);
    if (InEditKinds(data.ControlKind) && SectionHasStates(data)) {
        data.BackgroundDirty = true;
        SendNcPaint(windowed);
    }
}

void OnMouseLeave(TsCommonData& data) {
    if (AtDesignTime(data) || !data.IsSkinned()) return;
    if (!InNoHoverKinds(data.ControlKind)) data.MouseInside = false;
    if (GlowsOnHover(data.ControlKind)) {
        // Every glow effect is freed, not only this control's.
        FreeAllGlowEffects(false);
        data.GlowSlot = -1;
    }
    if (data.HostControl != nullptr && data.HostControl->Visible() && InEditKinds(data.ControlKind)) {
        data.BackgroundDirty = true;
        SendNcPaint(data.HostControl);
    }
}

}  // namespace

// Returns true only for handled skin commands and for WM_UPDATEUISTATE on skinned controls; every
// other message goes on to default handling.
bool SharedControlMessageHandler(TMessage& message, TsCommonData* data) {
    if (data == nullptr) return false;
    if (message.Msg == SkinCommandMessage) return HandleSkinCommand(message, data);
    switch (message.Msg) {
        case WM_MOVE: OnMoved(*data); return false;
        case WM_SIZE: OnSized(*data); return false;
        case WM_SETFOCUS: OnFocusChanged(*data, true); return false;
        case WM_KILLFOCUS: OnFocusChanged(*data, false); return false;
        case WM_FONTCHANGE:
        case CM_ENABLEDCHANGED:
            // A font or enabled change resets hover and focus; a disabled host loses its glow.
            data->MouseInside = false;
            data->HasFocus = false;
            if (data->HostControl != nullptr && !data->HostControl->Enabled() && data->GlowSlot != -1)
                data->RemoveGlow();
            return false;
        case WM_CONTEXTMENU:
            // The control's own menu is about to show: it is drawn skinned while its manager is.
            if (data->HostControl != nullptr && data->HostControl->PopupMenu() != nullptr)
                if (TsSkinManager* manager = data->GetSkinManager())
                    if (TsFormSkinningServices* services = FormSkinningServices())
                        services->HookPopupMenu(*manager, *data->HostControl->PopupMenu(), manager->Active());
            return false;
        case WM_UPDATEUISTATE:
            if (data->IsSkinned()) return true;
            // Unskinned windows get the bound SetWindowTheme with null names, when it is
            // available.
            if (SetWindowThemeFunction setTheme = BoundSetWindowTheme())
                if (HWND window = HandleIfAllocated(data->HostControl)) setTheme(window, nullptr, nullptr);
            return false;
        case WM_PARENTNOTIFY:
            // A child window being created asks for the control adapter again.
            if (AsWindowed(data->HostControl) != nullptr && LOWORD(message.WParam) == WM_CREATE)
                RequestControlAdapter(data->HostControl);
            return false;
        case CM_VISIBLECHANGED: OnVisibilityChanged(*data, message.WParam != 0); return false;
        case CM_PARENTCOLORCHANGED:
            // What lies behind the control changed: a kept cache would show the old colour.
            data->BackgroundDirty = true;
            return false;
        case CM_MOUSEENTER: OnMouseEnter(*data, message.LParam); return false;
        case CM_MOUSELEAVE: OnMouseLeave(*data); return false;
        case CM_SHOWINGCHANGED:
            // Showing a visible host resolves its section and colours again through Loaded.
            if (data->HostControl != nullptr && data->HostControl->Visible()) data->Loaded();
            return false;
        default: return false;
    }
}

}  // namespace parch
