#include "skin/frames/sFormSkinning.h"

#include "framework/Forms.h"
#include "platform/win/Painting.h"
#include "platform/win/WindowPos.h"
#include "skin/engine/sAnimations.h"
#include "skin/engine/sClassCast.h"
#include "skin/engine/sSkinManager.h"
#include "skin/frames/acDials.h"
#include "skin/frames/acMiscAdapters.h"
#include "skin/frames/sSkinMenus.h"
#include "skin/frames/sSkinProvider.h"

namespace parch {

// A form owns a great many components; a plain dynamic_cast of each made this look-up a large
// part of a skin refresh.
TsSkinProvider* ActiveSkinProviderOf(TCustomForm& form) {
    for (int i = 0; i < form.ComponentCount(); ++i)
        if (auto* provider = ClassCast<TsSkinProvider>(form.Components(i)); provider && !provider->Passive())
            return provider;
    return nullptr;
}

TsFormSkinning::TsFormSkinning() : previous_(SetFormSkinningServices(this)) {}

TsFormSkinning::~TsFormSkinning() {
    if (FormSkinningServices() == this) SetFormSkinningServices(previous_);
}

bool TsFormSkinning::ProviderUsesManager(TCustomForm& form, const TsSkinManager& manager) {
    TsSkinProvider* provider = ActiveSkinProviderOf(form);
    return provider != nullptr && provider->SkinData().GetSkinManager() == &manager;
}

void TsFormSkinning::PrepareSkinChange(TCustomForm& form) {
    TsSkinProvider* provider = ActiveSkinProviderOf(form);
    if (provider == nullptr) return;
    provider->StopButtonAnimations();
    provider->PrepareChangeSnapshot();
}

void TsFormSkinning::DropSkinChange(TCustomForm& form) {
    if (TsSkinProvider* provider = ActiveSkinProviderOf(form)) provider->DropChangeSnapshot();
}

void TsFormSkinning::MarkFrozen(TCustomForm& form) {
    TsSkinProvider* provider = ActiveSkinProviderOf(form);
    if (provider == nullptr) return;
    provider->FrozenForSkinChange = true;
    provider->ShowChangeSnapshot();
}

std::unique_ptr<IAnimatedForm> TsFormSkinning::AnimatedFormOf(TCustomForm& form) {
    TsSkinProvider* provider = ActiveSkinProviderOf(form);
    return provider != nullptr ? provider->AnimationSource() : nullptr;
}

bool TsFormSkinning::IsFrozen(TCustomForm& form) {
    TsSkinProvider* provider = ActiveSkinProviderOf(form);
    return provider != nullptr && provider->FrozenForSkinChange;
}

// The form comes back in the new skin at once: its shape, its frame and every child redrawn.
void TsFormSkinning::FinishSkinChange(TCustomForm& form, bool animate, const TsSkinChangeAnimation& animation) {
    TsSkinProvider* provider = ActiveSkinProviderOf(form);
    if (provider == nullptr) return;
    provider->FrozenForSkinChange = false;
    provider->DropChangeSnapshot();
    if (!form.HandleAllocated()) return;
    provider->UpdateCornerRects();
    // With a border window the form keeps only its client part, the shape the border window
    // gave it; the form's own shape would uncover the window system's frame around the client.
    if (provider->BorderForm() == nullptr) provider->UpdateRgn(false);
    RedrawWindow(form.Handle(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // Last: the handler may free the form.
    if (animate && animation.Active && provider->OnAfterAnimation) provider->OnAfterAnimation(aeSkinChanging);
}

void TsFormSkinning::InstallCreationHook() {
    InstallSkinHook();
}

void TsFormSkinning::RemoveCreationHook() {
    // The menu windows the hook adapted lose their adapters first: an open menu would keep one the
    // skin no longer stands behind.
    FreeMenuWnds();
    RemoveSkinHook();
}

std::vector<HWND> TsFormSkinning::AdapterWindows() {
    return SkinHookAdapterWindows();
}

void TsFormSkinning::ResetMenuBorderWidth() {
    if (TsSkinManager* manager = TsSkinManager::DefaultManager()) SkinableMenusOf(*manager).SkinBorderWidth = -1;
}

void TsFormSkinning::ApplyMenuSkinState(TsSkinManager& manager) {
    SkinableMenusOf(manager).ApplySkinState();
}

void TsFormSkinning::HookPopupMenu(TsSkinManager& manager, TPopupMenu& menu, bool on) {
    SkinableMenusOf(manager).HookPopupMenu(&menu, on);
}

bool TsFormSkinning::DrawsNonClientArea(TCustomForm& form) {
    TsSkinProvider* provider = ActiveSkinProviderOf(form);
    return provider != nullptr && provider->DrawNonClientArea();
}

void TsFormSkinning::StartMinimizeAnimation(TCustomForm& form) {
    if (TsSkinProvider* provider = ActiveSkinProviderOf(form)) provider->StartMinimizeAnimation();
}

bool TsFormSkinning::StartRestoreAnimation(TCustomForm& form) {
    TsSkinProvider* provider = ActiveSkinProviderOf(form);
    return provider != nullptr && provider->StartRestoreAnimation();
}

// The border window here needs no helper of its own while the form is minimized.
void TsFormSkinning::ReleaseBorderHelper(TCustomForm& /*form*/) {}

// The provider prepares no picture ahead of a restore: a restore always starts from the form.
bool TsFormSkinning::TakePreparedPicture(TCustomForm& /*form*/) {
    return false;
}

void TsFormSkinning::ShowWithoutRestoreAnimation(TCustomForm& form) {
    if (form.HandleAllocated()) ShowWindow(form.Handle(), SW_RESTORE);
}

bool TsFormSkinning::PrepareExitHide(TCustomForm& form) {
    TsSkinProvider* provider = ActiveSkinProviderOf(form);
    return provider != nullptr && provider->PrepareExitHide();
}

void TsFormSkinning::AnimateExitHide(TCustomForm& form) {
    if (TsSkinProvider* provider = ActiveSkinProviderOf(form)) provider->AnimateExitHide();
}

void TsFormSkinning::PaintPopupMenuBorder(TsSkinManager& manager, HWND popupWindow) {
    TsSkinableMenus& menus = SkinableMenusOf(manager);
    menus.PaintMenuBorder(popupWindow, menus.GetMenuBgInfo(nullptr, 0, 0, popupWindow).Background);
}

}  // namespace parch
