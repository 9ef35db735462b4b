#pragma once
// The skinning components' dialogs. The folder picker: TPathDialogForm (a shell folder tree, an
// optional column of root buttons, "OK", "Cancel" and "Create") and TsPathDialog, which shows it
// modally and hands back the chosen folder. The open and save dialogs are the framework's under
// their own names: their windows are skinned by the creation hook and the dialog frame, they draw
// nothing themselves. The message box is the system's, with default captions of its own, an
// optional place on the screen and help; the skin engine shows its errors through it once the
// dialog services are registered.

#include <string>

#include "framework/CommonDialogs.h"
#include "framework/Forms.h"
#include "framework/ImgList.h"
#include "framework/MessageDialogs.h"
#include "skin/controls/acShellCtrls.h"
#include "skin/controls/sBitBtn.h"
#include "skin/controls/sLabel.h"
#include "skin/controls/sScrollBox.h"
#include "skin/controls/sSpeedButton.h"
#include "skin/engine/acAlphaImageList.h"
#include "skin/engine/sControlServices.h"
#include "skin/frames/sSkinProvider.h"

namespace parch {

enum class TSelectDirOpt { sdAllowCreate, sdPerformCreate, sdPrompt };
using TSelectDirOpts = TacFlagSet<TSelectDirOpt>;
inline constexpr TSelectDirOpts kDefaultSelectDirOpts{TSelectDirOpt::sdAllowCreate, TSelectDirOpt::sdPerformCreate,
                                                      TSelectDirOpt::sdPrompt};

class TPathDialogForm : public TForm {
public:
    explicit TPathDialogForm(TComponent* owner);

    void SetCaptions();
    // Readies the form to be shown: captions, the Create button, the root column and anchors,
    // the text above the tree, the tree's root and its window.
    void Prepare(TSelectDirOpts options, bool showRootButtons, const std::string& text, const TacRoot& root);
    void MakeRootButtons();
    // A button of the root column for a root kind; none for a kind without a folder here.
    void AddRootButton(TacRootFolder kind);
    void RootButtonClick(TObject* sender);
    void SetAnchors();
    // The first "New folder<N>" below the selected folder that names no existing folder; empty
    // when every number is taken.
    std::string NewFolderName() const;
    bool EndCaptionEdit(bool giveUp);
    // Shows the root-button column and widens the form for it, or hides it.
    void ShowRootColumn(bool show);

    void sShellTreeView1Change(TObject* sender, TTreeNode* node);
    void sBitBtn1Click(TObject* sender);
    void sBitBtn2Click(TObject* sender);
    void sBitBtn3Click(TObject* sender);

    TsLabel* sLabel1;
    TsBitBtn* sBitBtn1;  // OK
    TsBitBtn* sBitBtn2;  // Cancel
    TsBitBtn* sBitBtn3;  // Create
    TsShellTreeView* sShellTreeView1;
    TsScrollBox* sScrollBox1;
    TsSkinProvider* sSkinProvider1;
    TsAlphaImageList* ImageList1;
};

// Makes the folder the process's current folder; false when it cannot be.
bool ChangeCurrentFolder(const std::string& folder);

// The dialog form while one is shown by TsPathDialog or a directory edit; nullptr otherwise.
TPathDialogForm* PathDialogForm();

// Keeps the shown form in the unit's variable and frees it on every path.
class TPathDialogFormScope {
public:
    explicit TPathDialogFormScope(TComponent* owner);
    ~TPathDialogFormScope();
    TPathDialogFormScope(const TPathDialogFormScope&) = delete;
    TPathDialogFormScope& operator=(const TPathDialogFormScope&) = delete;
    TPathDialogForm& Form() const { return *form_; }

private:
    TPathDialogForm* form_;
};

class TsPathDialog : public TComponent {
public:
    explicit TsPathDialog(TComponent* owner) : TComponent(owner) {}

    // Shows the picker; true when it was closed with "OK". Path then holds the folder chosen,
    // or keeps its value when the selection names no existing folder. The start folder becomes
    // the process's current folder unless NoChangeDir.
    bool Execute();

    std::string Path;
    TacRoot Root = "rfDesktop";
    std::string Caption;
    bool NoChangeDir = false;
    bool ShowRootBtns = false;
    TSelectDirOpts DialogOptions = kDefaultSelectDirOpts;
};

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
