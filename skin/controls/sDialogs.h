#pragma once
// The skinned folder picker: TPathDialogForm (a shell folder tree, an optional column of root
// buttons, "OK", "Cancel" and "Create") and TsPathDialog, which shows it modally and hands
// back the chosen folder.

#include <string>

#include "framework/Forms.h"
#include "framework/ImgList.h"
#include "skin/controls/acShellCtrls.h"
#include "skin/controls/sBitBtn.h"
#include "skin/controls/sLabel.h"
#include "skin/controls/sScrollBox.h"
#include "skin/controls/sSpeedButton.h"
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
    void MakeRootButtons();
    // A button of the root column for a root kind; none for a kind without a folder here.
    void AddRootButton(TacRootFolder kind);
    void RootButtonClick(TObject* sender);
    void SetAnchors();
    // The first "New folder<N>" below the selected folder that names no existing entry; empty
    // when every number is taken.
    std::string NewFolderName() const;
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
    TCustomImageList* ImageList1;
};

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

    // Shows the picker; true when "OK" gave Path a chosen, existing folder.
    bool Execute();

    std::string Path;
    TacRoot Root = "rfDesktop";
    std::string Caption;
    // Kept for stored forms; the process's current folder is never changed.
    bool NoChangeDir = false;
    bool ShowRootBtns = false;
    TSelectDirOpts DialogOptions = kDefaultSelectDirOpts;
};

}  // namespace parch
