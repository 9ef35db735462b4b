#pragma once
// Edits of file-system names: TsFileDirEdit accepts dropped files and brackets its dialog with
// events; TsDirectoryEdit opens the folder picker and writes the chosen folder into the edit.
// Both are combo edits: their button (or Alt+Down) opens the dialog.

#include <functional>
#include <string>

#include "skin/controls/sDialogs.h"
#include "skin/controls/sCustomComboEdit.h"

namespace parch {

using TExecOpenDialogEvent = std::function<void(TObject* sender, std::string& name, bool& action)>;

class TsFileDirEdit : public TsCustomComboEdit {
public:
    explicit TsFileDirEdit(TComponent* owner);

    bool AcceptFiles() const { return acceptFiles_; }
    void SetAcceptFiles(bool value);
    bool MultipleDirs() const { return multipleDirs_; }
    void SetMultipleDirs(bool value) { multipleDirs_ = value; }

    TExecOpenDialogEvent OnBeforeDialog;
    TExecOpenDialogEvent OnAfterDialog;
    TNotifyEvent OnDropFiles;

protected:
    // What the button does: OnButtonClick, then the dialog of the kind of edit (no popup).
    void ButtonClick() override;
    void CreateWnd() override;
    void DestroyWindowHandle() override;
    void WndProc(TMessage& message) override;

    virtual void GetLongName(std::string& name) = 0;
    virtual void GetShortName(std::string& name) = 0;
    virtual void ReceptFileDir(const std::string& name) = 0;
    virtual void ClearFileList() {}
    void DoAfterDialog(std::string& name, bool& action);
    void DoBeforeDialog(std::string& name, bool& action);

private:
    void TakeDroppedFiles(TMessage& message);

    bool acceptFiles_ = false;
    bool multipleDirs_ = false;
};

class TsDirectoryEdit : public TsFileDirEdit {
public:
    static constexpr int kControlKind = 134;
    explicit TsDirectoryEdit(TComponent* owner);

    std::string InitialDir;
    TSelectDirOpts DialogOptions = kDefaultSelectDirOpts;
    std::string DialogText;
    // The start folder does not become the process's current folder.
    bool NoChangeDir = false;
    TacRoot Root = "rfDesktop";
    bool ShowRootBtns = false;

    // The text's folders (each, with MultipleDirs) converted to long or short names.
    void GetLongName(std::string& name) override;
    void GetShortName(std::string& name) override;

protected:
    void ButtonClick() override;
    void ReceptFileDir(const std::string& name) override;
};

}  // namespace parch
