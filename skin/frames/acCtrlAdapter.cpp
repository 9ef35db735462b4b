#include "skin/frames/acCtrlAdapter.h"

#include <algorithm>
#include <utility>

#include "base/ComponentWatch.h"
#include "base/SysUtils.h"
#include "bitmap32/PropertyTable.h"
#include "framework/Buttons.h"
#include "framework/Controls.h"
#include "framework/FormDescription.h"
#include "framework/Scrolling.h"
#include "framework/StdCtrls.h"
#include "framework/WinControls.h"
#include "platform/win/Messages.h"
#include "platform/win/WindowLong.h"
#include "skin/engine/acWindowHelpers.h"
#include "skin/engine/sClassCast.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sSkinColoredLabel.h"
#include "skin/engine/sConst.h"
#include "skin/engine/sControlQueries.h"
#include "skin/engine/sSkinManager.h"
#include "skin/frames/acBarAdapters.h"
#include "skin/frames/acSBUtils.h"
#include "skin/frames/sSkinProvider.h"

namespace parch {
namespace {

// The manager's kinds, in the order of its class lists. A kind the class table knows stands on
// the window class it knows it under; the others name their adapter family directly.
struct CtrlAdapterKindRow {
    const char* windowClass;
    TacAdapterKind kind;
    const char* section;
};
constexpr CtrlAdapterKindRow kCtrlAdapterKinds[ThirdPartyKindCount] = {
    {"edit", TacAdapterKind::None, ""},                     // Edit
    {nullptr, TacAdapterKind::Button, "BUTTON"},            // Button
    {nullptr, TacAdapterKind::BitBtn, "BUTTON"},            // BitBtn
    {nullptr, TacAdapterKind::CheckBox, "CHECKBOX"},        // CheckBox
    {"combobox", TacAdapterKind::None, ""},                 // ComboBox
    {nullptr, TacAdapterKind::Grid, "EDIT"},                // Grid
    {nullptr, TacAdapterKind::GroupBox, "GROUPBOX"},        // GroupBox
    {"syslistview32", TacAdapterKind::None, ""},            // ListView
    {nullptr, TacAdapterKind::FormPanel, ""},               // Panel
    {"systreeview32", TacAdapterKind::None, ""},            // TreeView
    {nullptr, TacAdapterKind::WWComboBox, ""},              // wwEdit
    {nullptr, TacAdapterKind::GridEh, "EDIT"},              // GridEh
    {nullptr, TacAdapterKind::VirtualTree, "EDIT"},         // VirtualTree
    {nullptr, TacAdapterKind::PageControl, "PAGECONTROL"},  // PageControl
    {nullptr, TacAdapterKind::TabControl, "PAGECONTROL"},   // TabControl
    {nullptr, TacAdapterKind::ToolBarVCL, "TOOLBAR"},       // ToolBar
    {nullptr, TacAdapterKind::StatusBar, "STATUSBAR"},      // StatusBar
    {nullptr, TacAdapterKind::None, ""},                    // SpeedButton: windowless, see AddGraphControl
    {"listbox", TacAdapterKind::None, ""},                  // ScrollControl
    {"msctls_updown32", TacAdapterKind::None, ""},          // UpDownBtn
};
constexpr int kCtrlAdapterScrollControlKind = 18;

bool CtrlAdapterAnswersSkinned(TControl* control) {
    return SendSkinQuery(control, scIsSkinned) == 1;
}

}  // namespace

int ThirdPartyKindOf(const TsSkinManager& manager, const std::string& className) {
    for (int kind = 0; kind < ThirdPartyKindCount; ++kind) {
        const auto& names = manager.ThirdLists(kind);
        if (std::find(names.begin(), names.end(), className) != names.end()) return kind;
    }
    return -1;
}

TacAdapterChoice ThirdPartyChoice(int kind, DWORD style, DWORD exStyle, bool visible) {
    if (kind < 0 || kind >= ThirdPartyKindCount) return {};
    const CtrlAdapterKindRow& row = kCtrlAdapterKinds[kind];
    // The list a control is in decides its adapter; a window class the table knows is asked only
    // for kinds whose adapter depends on the window's style.
    if (!row.windowClass) return TacAdapterChoice{row.kind, row.section};
    return ChooseChildAdapter(row.windowClass, style, exStyle, visible);
}

TacGraphItem::TacGraphItem() = default;
TacGraphItem::~TacGraphItem() {
    ButtonHandler.reset();
    ItemSkinData.reset();
}

// Told when an adapted control goes, so its item never outlives it.
class TacCtrlAdapter::Watch : public TComponentWatch {
public:
    explicit Watch(TacCtrlAdapter& adapter)
        : TComponentWatch([&adapter](TComponent* control) { adapter.ControlGone(control); }) {}
};

TacCtrlAdapter::TacCtrlAdapter(TsSkinProvider& provider)
    : provider_(provider), watch_(std::make_unique<Watch>(*this)), factory_(std::make_unique<TacProvider>()) {}

TacCtrlAdapter::~TacCtrlAdapter() {
    RemoveDestroyed();
    ClearItems();
}

TsSkinManager* TacCtrlAdapter::Manager() const {
    return provider_.SkinData().GetSkinManager();
}

bool TacCtrlAdapter::AllowedByEvent(TComponent* item, std::string& section) const {
    bool canBeAdded = true;
    if (provider_.OnSkinItem) provider_.OnSkinItem(item, canBeAdded, section);
    return canBeAdded;
}

int TacCtrlAdapter::KindOf(const TControl& control, KindCache* kinds) const {
    // The kind follows from the class, whose name takes some work to spell out.
    const std::type_info* type = &typeid(control);
    if (kinds) {
        if (auto known = kinds->find(type); known != kinds->end()) return known->second;
    }
    const int kind = ThirdPartyKindOf(*Manager(), control.ClassName());
    if (kinds) kinds->emplace(type, kind);
    return kind;
}

bool TacCtrlAdapter::IsControlSupported(TControl* control) const {
    return Supported(control, nullptr);
}

bool TacCtrlAdapter::Supported(TControl* control, KindCache* kinds) const {
    TsSkinManager* manager = Manager();
    if (!control || !manager || control->Tag == kHelperFormTag) return false;
    if (auto* windowed = ClassCast<TWinControl>(control)) {
        if (!windowed->HandleAllocated() || CtrlAdapterAnswersSkinned(windowed)) return false;
        std::string section;
        if (ClassCast<TFrame>(control)) return AllowedByEvent(control, section);
        return KindOf(*control, kinds) >= 0;
    }
    std::string section;
    if (ClassCast<TCustomLabel>(control)) return AllowedByEvent(control, section);
    if (ClassCast<TSpeedButton>(control)) return KindOf(*control, kinds) >= 0 && AllowedByEvent(control, section);
    return false;
}

void TacCtrlAdapter::AdaptAll(TWinControl* root) {
    TsSkinManager* manager = Manager();
    if (adapting_ || !manager || !(manager->SkinningRules & (1u << srThirdParty))) return;
    if (!root) root = provider_.ProvidedForm();
    if (!root || (root->ComponentState() & csDestroying)) return;
    adapting_ = true;
    RemoveDestroyed();
    Walk walk;
    AdaptTree(*root, walk);
    adapting_ = false;
}

void TacCtrlAdapter::AdaptTree(TWinControl& root, Walk& walk) {
    if (root.ComponentState() & csDestroying) return;
    for (int i = 0; i < root.ComponentCount(); ++i)
        if (auto* control = ClassCast<TControl>(root.Components(i))) AdaptControl(control, true, walk);
    for (int i = 0; i < root.ControlCount(); ++i) AdaptControl(root.Controls(i), false, walk);
}

void TacCtrlAdapter::AdaptControl(TControl* control, bool ownedPass, Walk& walk) {
    // A control is met once among its owner's components and once among its parent's controls,
    // and its subtree the same way. Each is adapted once, its tree walked once; meeting it
    // among its parent's controls adds what that pass does beyond the owned one (tagged labels
    // and speed buttons).
    auto [seen, first] = walk.seen.try_emplace(control, ownedPass);
    if (!first) {
        if (ownedPass || !seen->second) return;
        seen->second = false;
        if (ClassCast<TWinControl>(control) == nullptr) Adapt(control, false, walk.kinds);
        return;
    }
    Adapt(control, ownedPass, walk.kinds);
    auto* windowed = ClassCast<TWinControl>(control);
    if (windowed && windowed->HandleAllocated() && windowed->Parent()) AdaptTree(*windowed, walk);
}

void TacCtrlAdapter::Adapt(TControl* control, bool ownedPass, KindCache& kinds) {
    if (!Supported(control, &kinds)) return;
    if (auto* windowed = ClassCast<TWinControl>(control))
        AddItem(windowed, "");
    else if (TakesGlobalFontColor(*control, ownedPass))
        PaintLabel(control);
    else if (auto* button = ClassCast<TSpeedButton>(control); button && !ownedPass)
        AddGraphControl(button);
}

// Among the form's own components every label but the skin's own and those tagged to keep their
// colour takes the skin's font colour; among a parent's controls the framework's plain labels do.
bool TacCtrlAdapter::TakesGlobalFontColor(TControl& control, bool ownedPass) {
    if (!ownedPass) return ClassCast<TLabel>(&control) != nullptr;
    return ClassCast<TCustomLabel>(&control) != nullptr && dynamic_cast<ISkinColoredLabel*>(&control) == nullptr &&
           control.Tag != kKeepLabelColorTag;
}

void TacCtrlAdapter::PaintLabel(TControl* label) {
    TsSkinManager* manager = TsSkinManager::DefaultManager();
    if (!manager) manager = Manager();
    const bool known =
        std::any_of(labels_.begin(), labels_.end(), [label](const LabelLook& look) { return look.Ctrl == label; });
    if (!known) {
        labels_.push_back({label, label->Font().Color(), (label->ControlStyle() & csOpaque) != 0});
        label->FreeNotification(watch_.get());
    }
    label->SetControlStyle(label->ControlStyle() & ~csOpaque);
    label->Font().SetColor(manager->GetGlobalFontColor());
}

void TacCtrlAdapter::AddItem(TWinControl* control, const std::string& section) {
    if (!control || control->Tag == kHelperFormTag || !control->Parent() || CtrlAdapterAnswersSkinned(control)) return;
    std::string chosen = section;
    if (!AllowedByEvent(control, chosen)) return;
    if (auto* frame = ClassCast<TFrame>(control)) {
        AdaptFrame(*frame);
        return;
    }
    auto found = std::find_if(adaptedItems_.begin(), adaptedItems_.end(),
                              [control](const TacAdapterItem& item) { return item.Ctrl == control; });
    if (found != adaptedItems_.end()) {
        found->Section = chosen;
        if (found->WindowAdapter && !found->WindowAdapter->Destroyed()) return;
        if (found->WindowAdapter) std::exchange(found->WindowAdapter, nullptr)->Release();
        if (!AttachItem(*found)) RemoveItem(static_cast<int>(found - adaptedItems_.begin()));
        return;
    }
    TacAdapterItem item{control, chosen, nullptr};
    if (!AttachItem(item)) return;
    control->FreeNotification(watch_.get());
    adaptedItems_.push_back(item);
}

// A frame is skinned by the frame adapter of the skinned controls, made by its registered
// class name (this layer does not know the class) and owned by the frame: it draws the frame
// as a group box and passes the skin on to the frame's controls.
void TacCtrlAdapter::AdaptFrame(TFrame& frame) {
    TComponentClass adapterClass;
    try {
        adapterClass = FindComponentClass(kFrameAdapterClassName);
    } catch (const EClassNotFound&) {
        return;
    }
    if (!adapterClass.Create) return;
    TComponent* adapter = adapterClass.Create(&frame);
    const TPropertyInfo* skinData = adapter ? FindPublishedProperty(*adapter, "SkinData") : nullptr;
    auto* data = skinData && skinData->GetObject ? dynamic_cast<TsCommonData*>(skinData->GetObject(*adapter)) : nullptr;
    if (data) data->SetSkinSection("GROUPBOX");
}

bool TacCtrlAdapter::AttachItem(TacAdapterItem& item) {
    TWinControl* control = item.Ctrl;
    TsSkinManager* manager = Manager();
    if (!manager || !control->HandleAllocated() || !control->Parent() || CtrlAdapterAnswersSkinned(control))
        return false;
    const HWND window = control->Handle();
    const int kind = ThirdPartyKindOf(*manager, control->ClassName());
    // Unlike a dialog's hidden edits, a form's controls are adapted whether they show or not.
    TacAdapterChoice choice = ThirdPartyChoice(kind, static_cast<DWORD>(GetWindowLongPtr(window, GWL_STYLE)),
                                               static_cast<DWORD>(GetWindowLongPtr(window, GWL_EXSTYLE)), true);
    if (choice.kind == TacAdapterKind::None) return false;
    std::string section = item.Section.empty() ? std::string(choice.section) : UpperCase(item.Section);
    if (item.Section.empty() && kind == kCtrlAdapterScrollControlKind) section = "PANEL_LOW";
    choice.section = section.c_str();
    // Waiting for a painted picture is a dialog's rule: a form's control takes its frame and
    // scroll bars over at once, or it keeps the system's until its next frame change.
    choice.repaintWhenCacheShown = false;
    item.WindowAdapter = factory_->MakeChildAdapter(window, choice, manager, control);
    return item.WindowAdapter != nullptr;
}

void TacCtrlAdapter::AddGraphControl(TSpeedButton* button) {
    if (!button || button->Tag == kHelperFormTag || !button->Parent() || CtrlAdapterAnswersSkinned(button)) return;
    std::string ignored = "SPEEDBUTTON";
    if (!AllowedByEvent(button, ignored)) return;
    const std::string section = button->Flat() ? "SPEEDBUTTON_SMALL" : "SPEEDBUTTON";
    auto found = std::find_if(graphicItems_.begin(), graphicItems_.end(),
                              [button](const auto& item) { return item->Ctrl == button; });
    TacGraphItem* item = found != graphicItems_.end() ? found->get() : nullptr;
    if (item && item->ButtonHandler && !item->ButtonHandler->Detached()) return;
    if (!item) {
        graphicItems_.push_back(std::make_unique<TacGraphItem>());
        item = graphicItems_.back().get();
        item->Ctrl = button;
        button->FreeNotification(watch_.get());
    }
    item->ButtonHandler.reset();
    item->ItemSkinData = std::make_unique<TsCommonData>(button, true);
    item->ItemSkinData->SetSkinSection(section);
    item->ButtonHandler = std::make_unique<TacSpeedButtonHandler>(button, section, Manager(), item->ItemSkinData.get());
}

void TacCtrlAdapter::RemoveItem(int index) {
    if (index < 0 || index >= Count()) return;
    auto& item = adaptedItems_[static_cast<size_t>(index)];
    if (item.WindowAdapter) std::exchange(item.WindowAdapter, nullptr)->Release();
    if (item.Ctrl) item.Ctrl->RemoveFreeNotification(watch_.get());
    item = adaptedItems_.back();
    adaptedItems_.pop_back();
}

void TacCtrlAdapter::RemoveDestroyed() {
    for (auto& item : adaptedItems_)
        if (item.WindowAdapter && item.WindowAdapter->Destroyed())
            std::exchange(item.WindowAdapter, nullptr)->Release();
    std::erase_if(adaptedItems_, [this](TacAdapterItem& item) {
        if (item.WindowAdapter) return false;
        item.Ctrl->RemoveFreeNotification(watch_.get());
        return true;
    });
    std::erase_if(graphicItems_, [this](const auto& item) {
        if (item->ButtonHandler && !item->ButtonHandler->Detached() && item->ButtonHandler->Control()) return false;
        if (item->Ctrl) item->Ctrl->RemoveFreeNotification(watch_.get());
        return true;
    });
}

void TacCtrlAdapter::ClearItems() {
    while (!adaptedItems_.empty()) RemoveItem(Count() - 1);
    while (!graphicItems_.empty()) {
        if (TSpeedButton* button = graphicItems_.back()->Ctrl) button->RemoveFreeNotification(watch_.get());
        graphicItems_.pop_back();
    }
    for (const LabelLook& look : labels_) {
        look.Ctrl->RemoveFreeNotification(watch_.get());
        look.Ctrl->Font().SetColor(look.FontColor);
        if (look.Opaque) look.Ctrl->SetControlStyle(look.Ctrl->ControlStyle() | csOpaque);
        look.Ctrl->Invalidate();
    }
    labels_.clear();
}

void TacCtrlAdapter::ControlGone(TComponent* control) {
    // The control is being freed: its adapter leaves with its window; only the item goes here.
    for (size_t i = 0; i < adaptedItems_.size();) {
        if (adaptedItems_[i].Ctrl != control) {
            ++i;
            continue;
        }
        if (adaptedItems_[i].WindowAdapter) std::exchange(adaptedItems_[i].WindowAdapter, nullptr)->Release();
        adaptedItems_[i] = adaptedItems_.back();
        adaptedItems_.pop_back();
    }
    std::erase_if(graphicItems_, [control](const auto& item) { return item->Ctrl == control; });
    std::erase_if(labels_, [control](const LabelLook& look) { return look.Ctrl == control; });
}

void TacCtrlAdapter::WndProc(const TMessage& message) {
    for (const TacAdapterItem& item : adaptedItems_)
        if (item.WindowAdapter && !item.WindowAdapter->Destroyed() && item.Ctrl->Parent())
            SendMessage(item.WindowAdapter->Handle(), message.Msg, message.WParam, message.LParam);
}

const TacAdapterItem* TacCtrlAdapter::GetItem(int index) const {
    return index >= 0 && index < Count() ? &adaptedItems_[static_cast<size_t>(index)] : nullptr;
}

const TacGraphItem* TacCtrlAdapter::GetGraphItem(int index) const {
    return index >= 0 && index < GraphCount() ? graphicItems_[static_cast<size_t>(index)].get() : nullptr;
}

const TacAdapterItem* TacCtrlAdapter::ItemOf(const TControl* control) const {
    for (const TacAdapterItem& item : adaptedItems_)
        if (item.Ctrl == control) return &item;
    return nullptr;
}

}  // namespace parch
