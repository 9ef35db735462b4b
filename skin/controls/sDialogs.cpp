#include "skin/controls/sDialogs.h"

#include <array>

#include "framework/Application.h"
#include "platform/win/MessageBox.h"

namespace parch {

TsOpenDialog::TsOpenDialog(TComponent* owner) : TOpenDialog(owner) {}

TsSaveDialog::TsSaveDialog(TComponent* owner) : TSaveDialog(owner) {}

const std::string& DefaultMessageBoxCaption(TMsgDlgType kind) {
    static const std::array<std::string, 5> captions = {"Warning", "Error", "Information", "Confirm", ""};
    return captions[static_cast<std::size_t>(kind)];
}

namespace {

UINT IconStyle(TMsgDlgType kind) {
    switch (kind) {
        case mtWarning: return MB_ICONWARNING;
        case mtError: return MB_ICONERROR;
        case mtInformation: return MB_ICONINFORMATION;
        case mtConfirmation: return MB_ICONQUESTION;
        case mtCustom: break;
    }
    return 0;
}

// The first rule that matches wins: OK before Yes/No, so [Yes, No, Cancel, OK] is OK/Cancel.
UINT ButtonStyle(TMsgDlgButtons buttons) {
    const bool yesOrNo = buttons.Contains(mbYes) || buttons.Contains(mbNo);
    if (buttons.Contains(mbOK) && buttons.Contains(mbCancel)) return MB_OKCANCEL;
    if (buttons.Contains(mbOK)) return MB_OK;
    if (buttons.Contains(mbAbort) || buttons.Contains(mbIgnore)) return MB_ABORTRETRYIGNORE;
    if (yesOrNo && buttons.Contains(mbCancel)) return MB_YESNOCANCEL;
    if (yesOrNo) return MB_YESNO;
    if (buttons.Contains(mbRetry)) return MB_RETRYCANCEL;
    return MB_OK;
}

void AskApplicationForHelp(HELPINFO* info) {
    if (info->dwContextId != 0 && Application) Application->HelpContext(static_cast<int>(info->dwContextId));
}

// The box's modal time as the application sees it, and the requested place, for exactly as long
// as the box is up, whatever way the call ends.
class MessageBoxScope {
public:
    MessageBoxScope(int x, int y) {
        RequestedMessageBoxPos() = {x, y};
        if (Application) Application->ModalStarted();
    }
    ~MessageBoxScope() {
        if (Application) Application->ModalFinished();
        RequestedMessageBoxPos() = {};
    }
    MessageBoxScope(const MessageBoxScope&) = delete;
    MessageBoxScope& operator=(const MessageBoxScope&) = delete;
};

}  // namespace

UINT MessageBoxStyle(TMsgDlgType kind, TMsgDlgButtons buttons) {
    return IconStyle(kind) | ButtonStyle(buttons) | (buttons.Contains(mbHelp) ? MB_HELP : 0);
}

int MessageBoxDlgPos(const std::string& caption, const std::string& msg, TMsgDlgType kind, TMsgDlgButtons buttons,
                     int helpCtx, int x, int y) {
    const std::string& shownCaption = caption.empty() ? DefaultMessageBoxCaption(kind) : caption;
    MessageBoxScope scope(x, y);
    MSGBOXPARAMS params;
    params.hwndOwner = Application ? Application->Handle() : nullptr;
    params.lpszText = msg.c_str();
    params.lpszCaption = shownCaption.c_str();
    params.dwStyle = MessageBoxStyle(kind, buttons);
    params.dwContextHelpId = static_cast<DWORD_PTR>(helpCtx);
    params.lpfnMsgBoxCallback = AskApplicationForHelp;
    return MessageBoxIndirect(&params);
}

int MessageBoxDlg(const std::string& msg, TMsgDlgType kind, TMsgDlgButtons buttons, int helpCtx) {
    return MessageBoxDlgPos("", msg, kind, buttons, helpCtx, -1, -1);
}

TsDialogServices::TsDialogServices() : previous_(SetControlServices(this)) {}

TsDialogServices::~TsDialogServices() {
    if (ControlServices() == this) SetControlServices(previous_);
}

// Box identifiers and modal results share their values (IDOK is mrOk, IDNO mrNo...).
TModalResult TsDialogServices::MessageBoxDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) {
    return parch::MessageBoxDlg(text, type, buttons, 0);
}

}  // namespace parch
