#pragma once
// The skinning components' file dialogs and message box. The open and save dialogs are the
// framework's under their own names: their windows are skinned by the creation hook and the
// dialog frame, they draw nothing themselves. The message box is the system's, with default
// captions of its own, an optional place on the screen and help; the skin engine shows its
// errors through it once the dialog services are registered.

#include <string>

#include "framework/CommonDialogs.h"
#include "framework/MessageDialogs.h"
#include "skin/engine/sControlServices.h"

namespace parch {

enum class TsZipShowing { zsAsFolder, zsAsFile };
using enum TsZipShowing;

class TsOpenDialog : public TOpenDialog {
public:
    explicit TsOpenDialog(TComponent* owner);

    // Stored with the form; nothing reads it.
    TsZipShowing ZipShowing() const { return zipShowing_; }
    void SetZipShowing(TsZipShowing value) { zipShowing_ = value; }

private:
    TsZipShowing zipShowing_ = zsAsFolder;
};

class TsSaveDialog : public TSaveDialog {
public:
    explicit TsSaveDialog(TComponent* owner);
};

// The caption a box of this kind gets when none is given: "Warning", "Error", "Information",
// "Confirm", and none for the custom kind.
const std::string& DefaultMessageBoxCaption(TMsgDlgType kind);
// The system message-box style (icon, button set, help flag) for a kind and a button set.
UINT MessageBoxStyle(TMsgDlgType kind, TMsgDlgButtons buttons);

// Shows msg in the system's message box owned by the application window; answers the
// identifier of the button chosen (IDOK, IDCANCEL, IDYES...). An empty caption is the kind's
// default. With x, y not -1 the box is placed there (read by the dialog frame while it is
// shown). Help asks the application for helpCtx.
int MessageBoxDlgPos(const std::string& caption, const std::string& msg, TMsgDlgType kind, TMsgDlgButtons buttons,
                     int helpCtx, int x, int y);
int MessageBoxDlg(const std::string& msg, TMsgDlgType kind, TMsgDlgButtons buttons, int helpCtx);

// What the skin engine shows its messages through. Registered for as long as it lives; the
// previous services come back when it goes.
class TsDialogServices : public TsControlServices {
public:
    TsDialogServices();
    ~TsDialogServices() override;
    TsDialogServices(const TsDialogServices&) = delete;
    TsDialogServices& operator=(const TsDialogServices&) = delete;

    TModalResult MessageBoxDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) override;

private:
    TsControlServices* previous_;
};

}  // namespace parch
