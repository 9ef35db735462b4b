#pragma once
// Forms as form skinning makes them, for the tests of applying and removing skins: a fake of
// form skinning's services and forms that record the skin commands they receive.

#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "framework/Forms.h"
#include "framework/Menus.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/win/Messages.h"
#include "platform/win/Painting.h"
#include "platform/win/WinMessages.h"
#include "platform/win/WindowLong.h"
#include "skin/engine/sAnimations.h"
#include "skin/engine/sBitmapUtils.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sPixelBlend.h"
#include "skin/engine/sConst.h"
#include "skin/engine/sFormServices.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sSkinnedForms.h"

namespace parch::test {

// A form as the animations see it: its picture printed from its window, opaque; with
// oldPictureWindow a layered window standing for its border window.
struct PrintedForm : IAnimatedForm {
    explicit PrintedForm(TCustomForm& animatedForm) : form(animatedForm) {}
    TCustomForm& AnimatedForm() override { return form; }
    std::unique_ptr<TBitmap> CopyFormImage() override {
        auto picture = NewPf32Bitmap(form.Width(), form.Height());
        SendMessage(form.Handle(), WM_PRINT, reinterpret_cast<WPARAM>(picture->Canvas().Handle()),
                    PRF_NONCLIENT | PRF_ERASEBKGND | PRF_CLIENT | PRF_CHILDREN);
        SetAlphaInRect(*picture, RECT{0, 0, form.Width(), form.Height()}, 255, false);
        if (!framePicture) return picture;
        // The frame picture with the form's own inside it at its origin.
        auto whole = std::make_unique<TBitmap>();
        whole->Assign(framePicture.get());
        BitBlt(whole->Canvas().Handle(), origin.x, origin.y, form.Width(), form.Height(), picture->Canvas().Handle(), 0,
               0, SRCCOPY);
        return whole;
    }
    POINT WindowOriginInPicture() override { return origin; }
    HWND OldPictureWindow() override { return oldPictureWindow; }
    std::unique_ptr<TBitmap> TakeOldPicture() override { return std::move(oldPicture); }
    void ChangeAnimationDone() override { *changeDone = true; }

    TCustomForm& form;
    POINT origin{0, 0};
    std::unique_ptr<TBitmap> framePicture;
    HWND oldPictureWindow = nullptr;
    std::unique_ptr<TBitmap> oldPicture;
    // Shared: the animation frees what it was given before the caller looks.
    std::shared_ptr<bool> changeDone = std::make_shared<bool>(false);
};

// Form skinning's side, recording what the engine asks of it.
struct FakeFormSkinning : TsFormSkinningServices {
    explicit FakeFormSkinning(std::vector<std::string>& log) : events(log) { previous = SetFormSkinningServices(this); }
    ~FakeFormSkinning() override { SetFormSkinningServices(previous); }

    bool ProviderUsesManager(TCustomForm& form, const TsSkinManager& manager) override {
        return providers.count(&form) != 0 && (usedManager == nullptr || usedManager == &manager);
    }
    void PrepareSkinChange(TCustomForm&) override {
        if (logSteps) events.push_back("snapshot");
    }
    void DropSkinChange(TCustomForm&) override {
        if (logSteps) events.push_back("snapshot dropped");
    }
    void MarkFrozen(TCustomForm& form) override { frozen.insert(&form); }
    std::unique_ptr<IAnimatedForm> AnimatedFormOf(TCustomForm& form) override {
        if (providers.count(&form) == 0 || !animatesForms) return nullptr;
        if (makeAnimatedForm) return makeAnimatedForm(form);
        return std::make_unique<PrintedForm>(form);
    }
    bool IsFrozen(TCustomForm& form) override { return frozen.count(&form) != 0; }
    void FinishSkinChange(TCustomForm& form, bool animate, const TsSkinChangeAnimation& animation) override {
        if (logSteps)
            events.push_back(animate && animation.Active ? "fade " + std::to_string(animation.Time) : "shown");
        frozen.erase(&form);
        // As a provider does: the form draws its new look.
        if (form.HandleAllocated())
            RedrawWindow(form.Handle(), nullptr, nullptr,
                         RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    }
    void InstallCreationHook() override {
        if (logSteps) events.push_back("hook on");
    }
    void RemoveCreationHook() override {
        if (logSteps) events.push_back("hook off");
    }
    std::vector<HWND> AdapterWindows() override {
        if (failAdapterList) throw std::runtime_error("adapter list failed");
        return {};
    }
    void ResetMenuBorderWidth() override {}
    bool DrawsNonClientArea(TCustomForm& form) override { return drawsNonClientArea && providers.count(&form) != 0; }
    void StartMinimizeAnimation(TCustomForm&) override { events.push_back("minimize animation"); }
    bool StartRestoreAnimation(TCustomForm&) override {
        events.push_back("restore animation");
        return restoreAnimationStarts;
    }
    void ReleaseBorderHelper(TCustomForm&) override { events.push_back("border helper released"); }
    bool TakePreparedPicture(TCustomForm&) override { return std::exchange(picturePrepared, false); }
    void ShowWithoutRestoreAnimation(TCustomForm&) override { events.push_back("shown restored"); }
    bool PrepareExitHide(TCustomForm&) override {
        events.push_back(exitHideAllowed ? "exit hide prepared" : "exit hide declined");
        return exitHideAllowed;
    }
    void AnimateExitHide(TCustomForm& form) override {
        const bool layered = (GetWindowLongPtr(form.Handle(), GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
        events.push_back(layered ? "exit hide of a layered form" : "exit hide of an opaque form");
        if (!fadesOnExit) return;
        const TacFormAnimation& hide = TsSkinManager::DefaultManager()->AnimEffects.FormHide;
        PrintedForm picture(form);
        AnimateFormHide(picture, hide.Time, hide.Mode);
    }
    void ApplyMenuSkinState(TsSkinManager&) override { events.push_back("menus follow the skin"); }
    void HookPopupMenu(TsSkinManager&, TPopupMenu& menu, bool on) override {
        events.push_back("popup menu " + menu.Name() + (on ? " skinned" : " plain"));
    }
    void PaintPopupMenuBorder(TsSkinManager&, HWND window) override { paintedMenus.push_back(window); }

    std::vector<std::string>& events;
    std::set<TCustomForm*> providers;
    std::set<TCustomForm*> frozen;
    std::vector<HWND> paintedMenus;
    bool restoreAnimationStarts = true;
    // The providers draw their forms' frames (else the window system does).
    bool drawsNonClientArea = true;
    bool picturePrepared = false;
    // The main form's provider takes the exit hide; with fadesOnExit it runs the engine's fade.
    bool exitHideAllowed = true;
    bool fadesOnExit = false;
    // The providers hand the change animation what they see of their forms (else the control
    // snapshot path runs); makeAnimatedForm makes it instead of a PrintedForm.
    bool animatesForms = true;
    std::function<std::unique_ptr<IAnimatedForm>(TCustomForm&)> makeAnimatedForm;
    const TsSkinManager* usedManager = nullptr;
    // Snapshots, fades and the creation hook are logged too.
    bool logSteps = true;
    // The adapter list fails (the window system raises out of the middle of a broadcast).
    bool failAdapterList = false;
    TsFormSkinningServices* previous = nullptr;
};

// Records the skin commands a form gets as "<name>: applied|removed <skin name>" (a skin loaded
// or removed), with logRepaints "<name>: repainted" (a repaint from the skin), each with
// "frozen" added while its drawing is off; with logAllCommands others as "<name>: <command>".
// Its redraw switches show as "<name>: redraw 0|1" ("<name>: " left out for an unnamed form).
// `heard` keeps every command in order. A form with a provider is in SkinnedForms and says so
// when asked.
struct RecordingForm {
    RecordingForm(TComponent* owner, std::string formName, std::vector<std::string>& log, bool withProvider)
        : RecordingForm(new TForm(owner), std::move(formName), log, withProvider) {}
    // Records for a form made elsewhere (the application's main form); takes it over.
    RecordingForm(TForm* madeForm, std::string formName, std::vector<std::string>& log, bool withProvider)
        : form(madeForm), name(std::move(formName)), events(log) {
        TWndMethod inherited = form->WindowProc;
        form->WindowProc = [this, inherited, withProvider](TMessage& message) {
            if (message.Msg == SkinCommandMessage) {
                int command = static_cast<int>(message.WParam >> 16);
                if (command == scIsSkinned) {
                    message.Result = withProvider ? 1 : 0;
                    return;
                }
                Record(command, reinterpret_cast<TsSkinManager*>(message.LParam));
                return;
            }
            if (message.Msg == WM_SETREDRAW) {
                drawing = message.WParam != 0;
                if (logRedraw) events.push_back(Prefix() + "redraw " + std::to_string(message.WParam));
            }
            inherited(message);
        };
        form->SetBounds(10, 10, 200, 120);
        form->Show();
        if (withProvider) AddSkinnedForm(form);
    }
    ~RecordingForm() {
        RemoveSkinnedForm(form);
        delete form;
    }
    RecordingForm(const RecordingForm&) = delete;
    RecordingForm& operator=(const RecordingForm&) = delete;

    std::string Prefix() const { return name.empty() ? std::string() : name + ": "; }

    void Record(int command, const TsSkinManager* manager) {
        heard.push_back(command);
        const std::string frozen = drawing ? "" : " frozen";
        if (command == scSkinLoaded || command == scSkinRemoved) {
            std::string what = command == scSkinLoaded ? "applied " : "removed ";
            events.push_back(Prefix() + what + (manager ? manager->SkinName() : "") + frozen);
        } else if (command == scRefreshFromSkin && logRepaints) {
            events.push_back(Prefix() + "repainted" + frozen);
        } else if (logAllCommands) {
            events.push_back(Prefix() + std::to_string(command));
        }
    }

    TForm* form;
    std::string name;
    std::vector<std::string>& events;
    bool drawing = true;
    bool logRedraw = false;
    bool logRepaints = false;
    bool logAllCommands = false;
    std::vector<int> heard;
};

}  // namespace parch::test
