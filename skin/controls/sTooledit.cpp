#include "skin/controls/sTooledit.h"

#include <vector>

#include "base/SysUtils.h"
#include "framework/Application.h"
#include "platform/os/Files.h"
#include "platform/win/FileDrop.h"
#include "platform/win/Input.h"
#include "platform/win/Messages.h"

namespace parch {

namespace {

constexpr int kFileDirEditKind = 132;

// The pieces of a ";" separated list, each given to convert, the non-empty results joined.
std::string ConvertEachDir(const std::string& text, bool multiple, std::string (*convert)(const std::string&)) {
    if (!multiple) return convert(text);
    std::string joined;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        std::string piece = convert(text.substr(start, end - start));
        if (!piece.empty()) joined += (joined.empty() ? "" : ";") + piece;
        start = end + 1;
    }
    return joined;
}

// Linux keeps one name for a path: both conversions answer the long one.
std::string LongDirName(const std::string& path) {
    return path;
}

}  // namespace

TsFileDirEdit::TsFileDirEdit(TComponent* owner) : TsCustomComboEdit(owner) {
    SkinData().ControlKind = kFileDirEditKind;
    SetMaxLength(255);
}

void TsFileDirEdit::SetAcceptFiles(bool value) {
    if (value == acceptFiles_) return;
    if (HandleAllocated() && !(ComponentState() & csDesigning)) DragAcceptFiles(Handle(), value);
    acceptFiles_ = value;
}

void TsFileDirEdit::CreateWnd() {
    TsCustomComboEdit::CreateWnd();
    if (acceptFiles_ && !(ComponentState() & csDesigning)) DragAcceptFiles(Handle(), 1);
}

void TsFileDirEdit::DestroyWindowHandle() {
    if (acceptFiles_ && HandleAllocated() && !(ComponentState() & csDesigning)) DragAcceptFiles(Handle(), 0);
    TsCustomComboEdit::DestroyWindowHandle();
}

void TsFileDirEdit::DoAfterDialog(std::string& name, bool& action) {
    if (OnAfterDialog) OnAfterDialog(this, name, action);
}

void TsFileDirEdit::DoBeforeDialog(std::string& name, bool& action) {
    if (OnBeforeDialog) OnBeforeDialog(this, name, action);
}

void TsFileDirEdit::ButtonClick() {
    if (OnButtonClick) OnButtonClick(this);
}

void TsFileDirEdit::WndProc(TMessage& message) {
    if (message.Msg == WM_DROPFILES) {
        TakeDroppedFiles(message);
        return;
    }
    TsCustomComboEdit::WndProc(message);
}

// Each name is read whole: its length is asked first, so no name is cut into another one. A
// name holding a null byte names no file (cut at the null it would name another) and is passed
// over.
void TsFileDirEdit::TakeDroppedFiles(TMessage& message) {
    message.Result = 0;
    auto drop = reinterpret_cast<HDROP>(message.WParam);
    const UINT count = DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0);
    if (count > 0) {
        ClearFileList();
        for (UINT i = 0; i < count; ++i) {
            const UINT length = DragQueryFile(drop, i, nullptr, 0);
            std::vector<char> buffer(static_cast<std::size_t>(length) + 1, '\0');
            DragQueryFile(drop, i, buffer.data(), length + 1);
            std::string name(buffer.data(), length);
            if (name.find('\0') == std::string::npos) ReceptFileDir(name);
            if (!multipleDirs_) break;
        }
        if (OnDropFiles) OnDropFiles(this);
    }
    DragFinish(drop);
}

TsDirectoryEdit::TsDirectoryEdit(TComponent* owner) : TsFileDirEdit(owner) {
    SkinData().ControlKind = kControlKind;
    SetDefaultGlyphId(dgFolder);
}

void TsDirectoryEdit::ReceptFileDir(const std::string& name) {
    std::string folder = name;
    if (FileExists(name)) {
        folder = ExtractFilePath(name);
        if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    }
    if (MultipleDirs() && !Text().empty())
        SetText(Text() + ";" + folder);
    else
        SetText(folder);
}

void TsDirectoryEdit::GetLongName(std::string& name) {
    name = ConvertEachDir(Text(), MultipleDirs(), LongDirName);
}

void TsDirectoryEdit::GetShortName(std::string& name) {
    name = ConvertEachDir(Text(), MultipleDirs(), LongDirName);
}

// The start folder is the text (InitialDir for an empty one) when it names an existing folder,
// else nothing; it becomes the process's current folder unless NoChangeDir. "OK" takes the
// folder selected in the tree; whatever the dialog's end, the name is written back, so Cancel
// leaves the start folder as the text.
void TsDirectoryEdit::ButtonClick() {
    TsFileDirEdit::ButtonClick();
    std::string name = Text();
    bool action = true;
    DoBeforeDialog(name, action);
    if (!action) return;
    if (name.empty()) name = InitialDir;
    if (!DirectoryExists(name)) {
        name.clear();
    } else if (!NoChangeDir && !ChangeCurrentFolder(name)) {
        throw Exception("The current folder cannot be changed to " + name);
    }
    {
        TPathDialogFormScope scope(Application);
        TPathDialogForm& form = scope.Form();
        form.Prepare(DialogOptions, ShowRootBtns, DialogText, Root);
        if (!name.empty()) form.sShellTreeView1->SetPath(name);
        if (form.ShowModal() == mrOk) {
            name = form.sShellTreeView1->GetPath();
            if (DirectoryExists(name)) InitialDir = name;
        }
    }
    DoAfterDialog(name, action);
    if (action) SetText(name);
}

}  // namespace parch
