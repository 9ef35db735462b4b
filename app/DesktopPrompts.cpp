/*
 * Carries out DesktopPrompts with the skinned dialogs. Messages and text queries go straight to
 * the dialog functions, and the password query goes to TMyInputQuery. The open and save dialogs
 * share one start folder: the folder of the last file chosen, or the home folder while none is
 * remembered or it no longer exists. The folder dialog keeps a path of its own, apart from that
 * one.
 */
#include "app/DesktopPrompts.h"

#include "app/PasswordInputQuery.h"
#include "platform/os/Files.h"
#include "platform/os/UserDirs.h"
#include "skin/controls/sDialogs.h"

namespace parch {

namespace {

// The extension of the filter's first pattern ("*.lst" gives "lst"): a name typed without
// one gets it, as the platform's dialogs add a default extension.
std::string DefaultExtensionOf(const std::string& filter) {
    // The first pattern runs from the first bar to the next bar or semicolon: "Lists
    // (*.lst)|*.lst;*.txt" gives "lst". A filter without a bar gives none, as does a pattern such
    // as "*.*" that has a wildcard after "*.".
    const std::size_t bar = filter.find('|');
    if (bar == std::string::npos) return {};
    const std::string pattern = filter.substr(bar + 1, filter.find_first_of("|;", bar + 1) - bar - 1);
    if (pattern.rfind("*.", 0) != 0 || pattern.find_first_of("*?", 2) != std::string::npos) return {};
    return pattern.substr(2);
}

}  // namespace

std::string DesktopPrompts::StartFolder() const {
    return !lastFolder_.empty() && DirectoryExists(lastFolder_) ? lastFolder_ : HomeFolder();
}

void DesktopPrompts::RememberFolderOf(const std::string& file) {
    // An empty name keeps the folder remembered before.
    if (!file.empty()) lastFolder_ = ExtractFilePath(file);
}

TModalResult DesktopPrompts::Message(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) {
    return MessageDlg(text, type, buttons, 0);
}

bool DesktopPrompts::AskText(const std::string& caption, const std::string& prompt, std::string& value) {
    return InputQuery(caption, prompt, value);
}

bool DesktopPrompts::AskPassword(const std::string& caption, const std::string& prompt, std::string& value) {
    return TMyInputQuery().InputQuery(caption, prompt, value);
}

std::vector<std::string> DesktopPrompts::ChooseFiles(const std::string& title, const std::string& filter,
                                                     bool several) {
    TsOpenDialog dialog(nullptr);
    dialog.SetTitle(title);
    dialog.SetFilter(filter);
    dialog.SetDefaultExt(DefaultExtensionOf(filter));
    dialog.SetInitialDir(StartFolder());
    dialog.SetOptions(ofPathMustExist | ofFileMustExist | (several ? ofAllowMultiSelect : 0));
    std::vector<std::string> files;
    if (!dialog.Execute()) return files;
    for (int i = 0; i < dialog.Files().Count(); ++i) files.push_back(dialog.Files().Strings(i));
    // When the dialog lists no files but has a file name, that name is the answer.
    if (files.empty() && !dialog.FileName().empty()) files.push_back(dialog.FileName());
    // Only the first file's folder is remembered.
    if (!files.empty()) RememberFolderOf(files.front());
    return files;
}

// The folder dialog from the desktop down, with the root buttons and the prompt; it starts at
// the folder chosen last.
std::string DesktopPrompts::ChooseFolder(const std::string& title) {
    TsPathDialog dialog(nullptr);
    dialog.Caption = title;
    dialog.Root = "rfDesktop";
    dialog.ShowRootBtns = true;
    dialog.DialogOptions = TSelectDirOpts{TSelectDirOpt::sdPrompt};
    dialog.Path = folderDialogPath_;
    if (!dialog.Execute()) return {};
    // A cancel returns before this line, so the path stays as it was.
    folderDialogPath_ = dialog.Path;
    return dialog.Path;
}

std::string DesktopPrompts::ChooseSaveFile(const std::string& title, const std::string& filter) {
    TsSaveDialog dialog(nullptr);
    dialog.SetTitle(title);
    dialog.SetFilter(filter);
    dialog.SetDefaultExt(DefaultExtensionOf(filter));
    dialog.SetInitialDir(StartFolder());
    if (!dialog.Execute()) return {};
    RememberFolderOf(dialog.FileName());
    return dialog.FileName();
}

}  // namespace parch
