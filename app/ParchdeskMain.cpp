#include "app/ParchdeskMain.h"

#include "app/InstanceLock.h"
#include "app/MainWindow.h"
#include "bitmap32/view/ThemeLibrary.h"
#include "framework/Application.h"
#include "resources/EmbeddedResources.h"
#include "skin/controls/sDialogs.h"
#include "skin/engine/sConst.h"
#include "skin/engine/sSkinManager.h"
#include "skin/frames/sFormSkinning.h"

#include <cstdio>

namespace parch {

namespace {

// The warning comes before the main window and its skin manager: a manager of its own with the
// internal skin dresses it like the program's other boxes.
void WarnAlreadyRunning(DesktopPrompts& prompts) {
    TsSkinManager skins;
    TsStoredSkin& stored = skins.InternalSkins().Add();
    stored.Name = kInternalSkinName;
    stored.Data = *ReadEmbeddedResource(kInternalSkinResource);
    skins.SetSkinName(kInternalSkinName);
    prompts.Message(kAlreadyRunning, mtWarning, {mbOK});
}

}  // namespace

int RunParchdesk(const ParchdeskOptions& options) {
    DesktopPrompts standardPrompts;
    DesktopPrompts& prompts = options.Prompts ? *options.Prompts : standardPrompts;
    // The application comes first: the message that another instance runs is a modal form.
    TApplication application;
    application.Initialize();
    application.SetTitle("Parchwise");
    // The preview's image control looks up its theme through this for the program's lifetime;
    // the skin engine reaches form skinning (providers, the creation hook that skins the
    // framework's own dialogs, menus) through the other.
    const TThemeSupport themeSupport;
    const TsFormSkinning formSkinning;
    // The skin engine's messages show in the skinned message box.
    const TsDialogServices dialogServices;
    // The skin engine's system values and default form shadows stand before the first form;
    // "/acver" shows the library's version.
    StartSkinEngine([&prompts](const std::string& text, TMsgDlgType type) { prompts.Message(text, type, {mbOK}); });
    const InstanceLock lock(options.LockPath);
    if (lock.State() == InstanceLockState::HeldElsewhere) {
        WarnAlreadyRunning(prompts);
        return 0;
    }
    if (lock.State() == InstanceLockState::Unavailable)
        std::fprintf(stderr, "Parchdesk: the lock file \"%s\" cannot be used; starting without it\n",
                     options.LockPath.c_str());

    PendingDesktopSetup = {options.ProgramFolder, &prompts};
    TMainForm* form = nullptr;
    application.CreateForm(form);
    PendingDesktopSetup = {};
    if (!application.Terminated()) options.RunLoop(*form);
    return 0;
}

}  // namespace parch
