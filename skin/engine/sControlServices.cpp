#include "skin/engine/sControlServices.h"

#include <utility>

namespace parch {

namespace {

TacMessageBoxPos requestedMessageBoxPos;

// The skinned controls above this layer register themselves once for the whole process.
TsControlServices*& RegisteredControlServices() {
    static TsControlServices* services = nullptr;
    return services;
}

}  // namespace

TsControlServices* ControlServices() {
    return RegisteredControlServices();
}

TsControlServices* SetControlServices(TsControlServices* services) {
    return std::exchange(RegisteredControlServices(), services);
}

void ShowErrorMessage(const std::string& text) {
    if (TsControlServices* services = ControlServices())
        services->MessageBoxDlg(text, mtError, {mbOK});
    else
        MessageDlg(text, mtError, {mbOK}, 0);
}

TacMessageBoxPos& RequestedMessageBoxPos() {
    return requestedMessageBoxPos;
}

}  // namespace parch
