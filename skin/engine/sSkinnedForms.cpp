#include "skin/engine/sSkinnedForms.h"

#include <algorithm>
#include <utility>

#include "framework/Application.h"
#include "framework/Forms.h"
#include "platform/win/Messages.h"
#include "platform/win/WindowTree.h"
#include "skin/engine/sClassCast.h"
#include "skin/engine/sConst.h"
#include "skin/engine/sControlQueries.h"
#include "skin/engine/sFormServices.h"

namespace parch {

std::vector<TCustomForm*> SkinnedForms;

namespace {

bool skinPaintingSuspended = false;
bool animationRunning = false;

// Skin command 7: a form with a skin provider answers 1 (it is reached as a skinned form).
constexpr int kCommandHasProvider = 7;

bool FormIsGoing(const TCustomForm& form) {
    return (form.ComponentState() & (csDestroying | csLoading)) != 0;
}

// A form without a window takes the skin when its window is made; asking it would make one.
bool CanHear(const TCustomForm& form) {
    return form.HandleAllocated();
}

LRESULT SendTo(HWND window, const TMessage& message) {
    return SendMessage(window, message.Msg, message.WParam, message.LParam);
}

void DeliverToForm(TCustomForm& form, TMessage& message) {
    SendTo(form.Handle(), message);
    BroadcastToControls(form, message);
    if (form.FormStyle() == fsMDIForm && form.ClientHandle() != nullptr) SendTo(form.ClientHandle(), message);
}

bool AnswersAsSkinned(TCustomForm& form) {
    TMessage ask = MakeSkinCommand(kCommandHasProvider, nullptr);
    return SendTo(form.Handle(), ask) == 1;
}

// The form skinning above this layer registers itself once for the whole process.
TsFormSkinningServices*& RegisteredServices() {
    static TsFormSkinningServices* services = nullptr;
    return services;
}

}  // namespace

TsFormSkinningServices* FormSkinningServices() {
    return RegisteredServices();
}

TsFormSkinningServices* SetFormSkinningServices(TsFormSkinningServices* services) {
    return std::exchange(RegisteredServices(), services);
}

bool SkinPaintingSuspended() {
    return skinPaintingSuspended;
}

TsProcessFlagScope::TsProcessFlagScope(bool& flag) : flag_(flag), previous_(std::exchange(flag, true)) {}

TsProcessFlagScope::~TsProcessFlagScope() {
    flag_ = previous_;
}

TsSkinPaintingSuspension::TsSkinPaintingSuspension() : TsProcessFlagScope(skinPaintingSuspended) {}

bool AnimationRunning() {
    return animationRunning;
}

TsAnimationRunningScope::TsAnimationRunningScope() : TsProcessFlagScope(animationRunning) {}

TCustomForm* SkinnedMdiFrame() {
    for (TCustomForm* form : SkinnedForms)
        if (form != nullptr && form->FormStyle() == fsMDIForm && !FormIsGoing(*form)) return form;
    return nullptr;
}

void AddSkinnedForm(TCustomForm* form) {
    SkinnedForms.push_back(form);
}

void RemoveSkinnedForm(TCustomForm* form) {
    // The order of the list means nothing, so every entry of the form simply goes.
    std::erase(SkinnedForms, form);
}

TMessage MakeSkinCommand(int command, const void* manager) {
    TMessage message;
    message.Msg = SkinCommandMessage;
    message.WParam = static_cast<WPARAM>(command) << 16;
    message.LParam = reinterpret_cast<LPARAM>(manager);
    return message;
}

void BroadcastToAllForms(TMessage& message) {
    if (Application != nullptr) {
        for (int i = Application->ComponentCount() - 1; i >= 0; --i) {
            // Components that went away meanwhile end the whole broadcast.
            if (i >= Application->ComponentCount()) return;
            auto* form = ClassCast<TCustomForm>(Application->Components(i));
            if (form == nullptr || form->FormStyle() == fsMDIChild || FormIsGoing(*form) || !CanHear(*form)) continue;
            if (AnswersAsSkinned(*form)) continue;
            DeliverToForm(*form, message);
        }
    }
    BroadcastToSkinnedForms(message);
}

void BroadcastToSkinnedForms(TMessage& message) {
    // A form may leave the list while it handles the message: walk a copy, skipping the gone.
    std::vector<TCustomForm*> forms = SkinnedForms;
    for (TCustomForm* form : forms) {
        if (form == nullptr || std::find(SkinnedForms.begin(), SkinnedForms.end(), form) == SkinnedForms.end())
            continue;
        if ((form->ComponentState() & csDestroying) != 0 || !CanHear(*form)) continue;
        DeliverToForm(*form, message);
    }
    if (TsFormSkinningServices* services = FormSkinningServices())
        for (HWND window : services->AdapterWindows())
            if (IsWindowVisible(window)) SendTo(window, message);
}

}  // namespace parch
