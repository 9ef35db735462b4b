#pragma once
// Form skinning's answers to the skin engine: which forms carry a provider of a manager, the
// freeze and refresh of a skin change, the window-creation hook, the menus and the minimize and
// restore animations. The program makes one at start; it is registered for as long as it lives
// and the services before it come back when it goes.

#include <memory>
#include <vector>

#include "skin/engine/sFormServices.h"

namespace parch {

class TsSkinProvider;

// The active provider of a form (the one that draws it), nullptr for none.
TsSkinProvider* ActiveSkinProviderOf(TCustomForm& form);

class TsFormSkinning : public TsFormSkinningServices {
public:
    TsFormSkinning();
    ~TsFormSkinning() override;
    TsFormSkinning(const TsFormSkinning&) = delete;
    TsFormSkinning& operator=(const TsFormSkinning&) = delete;

    bool ProviderUsesManager(TCustomForm& form, const TsSkinManager& manager) override;
    void PrepareSkinChange(TCustomForm& form) override;
    void DropSkinChange(TCustomForm& form) override;
    void MarkFrozen(TCustomForm& form) override;
    bool IsFrozen(TCustomForm& form) override;
    std::unique_ptr<IAnimatedForm> AnimatedFormOf(TCustomForm& form) override;
    void FinishSkinChange(TCustomForm& form, bool animate, const TsSkinChangeAnimation& animation) override;

    void InstallCreationHook() override;
    void RemoveCreationHook() override;
    std::vector<HWND> AdapterWindows() override;
    void ResetMenuBorderWidth() override;
    void ApplyMenuSkinState(TsSkinManager& manager) override;
    void HookPopupMenu(TsSkinManager& manager, TPopupMenu& menu, bool on) override;
    bool DrawsNonClientArea(TCustomForm& form) override;
    void StartMinimizeAnimation(TCustomForm& form) override;
    bool StartRestoreAnimation(TCustomForm& form) override;
    void ReleaseBorderHelper(TCustomForm& form) override;
    bool TakePreparedPicture(TCustomForm& form) override;
    void ShowWithoutRestoreAnimation(TCustomForm& form) override;
    bool PrepareExitHide(TCustomForm& form) override;
    void AnimateExitHide(TCustomForm& form) override;
    void PaintPopupMenuBorder(TsSkinManager& manager, HWND popupWindow) override;

private:
    TsFormSkinningServices* previous_;
};

}  // namespace parch
