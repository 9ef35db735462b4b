#pragma once
// What the skin engine asks of the skinned controls (skin/controls). The controls register
// their implementation at start; while none is registered the framework's own dialogs serve.

#include <string>

#include "framework/MessageDialogs.h"

namespace parch {

class TsControlServices {
public:
    virtual ~TsControlServices() = default;
    // The skinned message box, shown modally; answers the button chosen.
    virtual TModalResult MessageBoxDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) = 0;
};

// The registered services; nullptr while none are registered.
TsControlServices* ControlServices();
// Registers the services (not owned; nullptr unregisters). Returns the previous ones.
TsControlServices* SetControlServices(TsControlServices* services);

// The skinned message box (the framework's message dialog while none is registered), of the
// error kind, with an OK button.
void ShowErrorMessage(const std::string& text);

// Where the next skinned message box is to be placed on the screen; -1 on an axis the system
// chooses. Set while a positioned box is shown; the dialog frame moves the box there.
struct TacMessageBoxPos {
    int x = -1;
    int y = -1;
};
TacMessageBoxPos& RequestedMessageBoxPos();

}  // namespace parch
