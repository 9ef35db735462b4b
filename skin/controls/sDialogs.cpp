/*
 * Builds the folder picker form in code, runs it modally, and shows the system message box for the
 * skin engine. TPathDialogForm lays out a shell tree, a hidden column of root buttons and OK,
 * Cancel and Create buttons; Prepare readies it, and its handlers keep the tree's selection,
 * caption edits and new folders in step. TsPathDialog::Execute creates the form through
 * TPathDialogFormScope, which publishes it to PathDialogForm only while it exists.
 * MessageBoxDlgPos turns a kind and a button set into a system style and keeps the application's
 * modal state and the requested position for as long as the box is up. TsDialogServices makes
 * these boxes the skin engine's way of showing messages.
 */
#include "skin/controls/sDialogs.h"

#include <algorithm>
#include <array>
#include <climits>
#include <filesystem>

#include "framework/Application.h"
#include "platform/os/Files.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Messages.h"
#include "platform/win/ShellFileInfo.h"
#include "platform/win/SystemValues.h"
#include "skin/engine/acAlphaImageList.h"
#include "skin/engine/sConst.h"
#include "skin/engine/sControlServices.h"

namespace parch {

namespace {

// Set only by the TPathDialogFormScope constructor and cleared by its destructor; PathDialogForm
// reads it.
TPathDialogForm* shownPathDialogForm = nullptr;

// This order is the order of the root column's buttons, since AddRootButton stacks each new button
// below the ones already there.
constexpr TacRootFolder kRootButtonKinds[] = {TacRootFolder::rfDesktop, TacRootFolder::rfMyComputer,
                                              TacRootFolder::rfPersonal, TacRootFolder::rfNetwork};

// The system's large icons, fetched once per process.
HIMAGELIST LargeSystemImages() {
    // A function-local static, so ShellLargeImages runs on the first call only and every later
    // call answers the same handle.
    static HIMAGELIST list = ShellLargeImages();
    return list;
}


// The form is passed as the owner and also made the parent, so the control is shown on it; its
// bounds are set last.
template <class T>
T* PlaceOnForm(TPathDialogForm* form, int left, int top, int width, int height) {
    auto* control = new T(form);
    control->SetParent(form);
    control->SetBounds(left, top, width, height);
    return control;
}

// Every dialog button sits at top 344 with size 75x25, and only its left differs: Create at 12, OK
// at 173, Cancel at 250.
TsBitBtn* DialogButton(TPathDialogForm* form, int left, const char* caption, int tabOrder) {
    auto* button = PlaceOnForm<TsBitBtn>(form, left, 344, 75, 25);
    button->SetCaption(caption);
    button->SetTabOrder(tabOrder);
    button->SkinData().SetSkinSection("BUTTON");
    button->SetShowFocus(false);
    return button;
}

}  // namespace

TPathDialogForm* PathDialogForm() {
    return shownPathDialogForm;
}

// The form as its description lays it out: components read under one loader, so each is
// finished (Loaded) once all of them stand.
TPathDialogForm::TPathDialogForm(TComponent* owner) : TForm(owner) {
    TComponentLoader loader;
    SetPosition(TPosition::poScreenCenter);
    // The form is 350x420 and centred on the screen when shown; the constraints let it shrink no
    // further than 275x250.
    SetBounds(0, 0, 350, 420);
    Constraints().MinWidth = 275;
    Constraints().MinHeight = 250;
    SetCaption("Select directory");

    sShellTreeView1 = PlaceOnForm<TsShellTreeView>(this, 8, 20, 321, 319);
    loader.Read(sShellTreeView1);
    sShellTreeView1->SetIndent(19);
    sShellTreeView1->SetShowRoot(false);
    sShellTreeView1->SetTabOrder(0);
    sShellTreeView1->SkinData().SetSkinSection("EDIT");
    // Hidden folders are programs' settings and caches, no place to choose for output.
    sShellTreeView1->SetObjectTypes({TacShellObjectType::otFolders});
    sShellTreeView1->SetUseShellImages(true);
    sShellTreeView1->SetAutoRefresh(false);
    sShellTreeView1->SetShowExt(TacShowExtension::seSystem);
    // The change handler enables OK and Create only while the tree's path names an existing
    // directory.
    sShellTreeView1->OnChange = [this](TObject* sender, TTreeNode* node) { sShellTreeView1Change(sender, node); };
    TsBoundLabel& label = sShellTreeView1->BoundLabel();
    label.SetActive(true);
    label.SetCaption(" ");
    label.SetIndent(4);
    label.SetLayout(sclTopLeft);
    label.SetMaxWidth(0);

    sLabel1 = PlaceOnForm<TsLabel>(this, 8, 3, 3, 13);
    sBitBtn1 = DialogButton(this, 173, "OK", 1);
    sBitBtn1->SetDefault(true);
    sBitBtn1->SetModalResult(mrOk);
    sBitBtn1->OnClick = [this](TObject* sender) { sBitBtn1Click(sender); };
    sBitBtn2 = DialogButton(this, 250, "Cancel", 2);
    sBitBtn2->SetCancel(true);
    sBitBtn2->SetModalResult(mrCancel);
    sBitBtn2->OnClick = [this](TObject* sender) { sBitBtn2Click(sender); };
    sBitBtn3 = DialogButton(this, 12, "Create", 3);
    sBitBtn3->SetEnabled(false);
    sBitBtn3->OnClick = [this](TObject* sender) { sBitBtn3Click(sender); };

    // The column shares the tree's top and left and stays hidden until ShowRootColumn shows it and
    // moves the tree to its right.
    sScrollBox1 = PlaceOnForm<TsScrollBox>(this, 8, 20, 101, 318);
    sScrollBox1->SetVisible(false);
    sScrollBox1->SetTabOrder(4);
    sScrollBox1->SkinData().SetSkinSection("BAR");
    sScrollBox1->VertScrollBar().SetTracking(true);

    sSkinProvider1 = new TsSkinProvider(this);
    sSkinProvider1->SkinData().SetSkinSection("DIALOG");
    sSkinProvider1->SetGripMode(gmRightBottom);
    sSkinProvider1->SetShowAppIcon(false);
    ImageList1 = new TsAlphaImageList(this);
    // Its list is the system's, given by MakeRootButtons and never destroyed here.
    ImageList1->FreeSystemList();
    ImageList1->SetShareImages(true);
    loader.Finish();
}

void TPathDialogForm::SetCaptions() {
    SetCaption(SkinText(stSelectDirectory));
    sLabel1->SetCaption(SkinText(stRoot));
    sBitBtn1->SetCaption(SkinText(stOK));
    sBitBtn2->SetCaption(SkinText(stCancel));
    sBitBtn3->SetCaption(SkinText(stCreate));
}

void TPathDialogForm::Prepare(TSelectDirOpts options, bool showRootButtons, const std::string& text,
                              const TacRoot& root) {
    SetCaptions();
    sBitBtn3->SetVisible(options.Contains(TSelectDirOpt::sdAllowCreate));
    ShowRootColumn(showRootButtons);
    // Anchors are set after ShowRootColumn has moved the controls and widened the form, so each
    // anchor keeps the moved position.
    SetAnchors();
    sShellTreeView1->BoundLabel().SetCaption(text);
    sShellTreeView1->SetRoot(root);
    sShellTreeView1->HandleNeeded();
}

void TPathDialogForm::ShowRootColumn(bool show) {
    sScrollBox1->SetVisible(show);
    sLabel1->SetVisible(show);
    if (!show) return;
    // With the 101-pixel column the shift is 105: the tree goes from left 8 to 113, OK from 173 to
    // 278 and Cancel from 250 to 355. Create stays at 12, below the column.
    const int shift = sScrollBox1->Width() + 4;
    for (TControl* moved :
         {static_cast<TControl*>(sShellTreeView1), static_cast<TControl*>(sBitBtn1), static_cast<TControl*>(sBitBtn2)})
        moved->SetLeft(moved->Left() + shift);
    // The form grows by the column, one frame width and 4 pixels of margin, so the shifted tree
    // keeps its width.
    SetWidth(Width() + sScrollBox1->Width() + GetSystemMetrics(SM_CXFRAME) + 4);
    MakeRootButtons();
}

void TPathDialogForm::MakeRootButtons() {
    sScrollBox1->SetColor(clAppWorkSpace);
    // The list is given the system's large icons, so ShellIconIndex indices can be used on it
    // directly.
    ImageList1->SetHandle(LargeSystemImages());
    for (TacRootFolder kind : kRootButtonKinds) AddRootButton(kind);
}

void TPathDialogForm::AddRootButton(TacRootFolder kind) {
    static constexpr const char* kNames[] = {"rfDesktop", "rfMyComputer", "rfNetwork"};
    TacRoot name = kind == TacRootFolder::rfPersonal ? "rfPersonal" : kNames[static_cast<int>(kind)];
    std::unique_ptr<TacShellFolder> folder;
    try {
        // A kind with no folder on this machine throws here, and the return leaves it without a
        // button.
        folder = ChangeRootFolder(nullptr, name, name, nullptr);
    } catch (const Exception&) {
        return;  // the kind has no folder here
    }
    auto* button = new TsSpeedButton(sScrollBox1);
    button->SetHeight(70);
    button->SetLayout(TButtonLayout::blGlyphTop);
    button->SetFlat(true);
    button->SkinData().SetSkinSection("TOOLBUTTON");
    button->SetCaption(
        ItemDisplayName(ShellDesktop().get(), folder->AbsoluteID(), SHGDN_NORMAL, TacShowExtension::seSystem));
    button->SetImages(ImageList1);
    button->SetImageIndex(ShellIconIndex(folder->AbsoluteID(), true, false));
    // The kind is kept in Tag so that RootButtonClick can map a click back to its root.
    button->Tag = static_cast<std::intptr_t>(kind);
    // Below the buttons already there, so that they stack in the order added (a top button
    // placed at the top would go before the first one).
    int bottom = 0;
    // The bottom is the largest top plus height of the column's children. With 70-high buttons the
    // tops run 0, 70, 140, and so on.
    for (int i = 0; i < sScrollBox1->ControlCount(); ++i)
        bottom = std::max(bottom, sScrollBox1->Controls(i)->Top() + sScrollBox1->Controls(i)->Height());
    button->SetTop(bottom);
    // Alignment is set after the top, so alTop keeps the button below the earlier ones.
    button->SetAlign(alTop);
    button->OnClick = [this](TObject* sender) { RootButtonClick(sender); };
    // Parenting comes last, once size, look, position and handler are all set.
    button->SetParent(sScrollBox1);
}

void TPathDialogForm::RootButtonClick(TObject* sender) {
    // A sender that is not a component, or a Tag outside the four kinds, changes nothing.
    auto* button = dynamic_cast<TComponent*>(sender);
    if (!button) return;
    switch (static_cast<TacRootFolder>(button->Tag)) {
        case TacRootFolder::rfDesktop: sShellTreeView1->SetRoot("rfDesktop"); break;
        case TacRootFolder::rfMyComputer: sShellTreeView1->SetRoot("rfMyComputer"); break;
        case TacRootFolder::rfPersonal: sShellTreeView1->SetRoot("rfPersonal"); break;
        case TacRootFolder::rfNetwork: sShellTreeView1->SetRoot("rfNetwork"); break;
        default: break;
    }
}

void TPathDialogForm::SetAnchors() {
    // The anchors change between DisableAlign and EnableAlign, so the form realigns once and not
    // after each control.
    DisableAlign();
    sShellTreeView1->SetAnchors(akLeft | akTop | akRight | akBottom);
    sScrollBox1->SetAnchors(akLeft | akTop | akBottom);
    sBitBtn1->SetAnchors(akRight | akBottom);
    sBitBtn2->SetAnchors(akRight | akBottom);
    sBitBtn3->SetAnchors(akLeft | akBottom);
    EnableAlign();
    sShellTreeView1->RefreshScrollBars();
}

std::string TPathDialogForm::NewFolderName() const {
    TacShellFolder* selected = sShellTreeView1->SelectedFolder();
    if (!selected) return {};
    std::string base = selected->ParsingName();
    // A separator is added only when one is missing. For "/home/u" the candidates are "/home/u/New
    // folder1", then "New folder2" and so on, with no space before the number.
    if (base.empty() || base.back() != '/') base += '/';
    for (int n = 1; n < INT_MAX; ++n) {
        std::string name = base + "New folder" + std::to_string(n);
        if (!DirectoryExists(name)) return name;
    }
    return {};
}

void TPathDialogForm::sShellTreeView1Change(TObject*, TTreeNode*) {
    // Folders without a file-system path, such as a virtual shell root, fail this check and
    // disable both OK and Create.
    const bool folder = DirectoryExists(sShellTreeView1->GetPath());
    sBitBtn1->SetEnabled(folder);
    sBitBtn3->SetEnabled(folder);
}

// A button pressed while a folder's caption is edited ends the edit (taking the caption, or
// giving it up) and keeps the dialog; false when nothing was edited.
bool TPathDialogForm::EndCaptionEdit(bool giveUp) {
    if (!sShellTreeView1->IsEditing()) return false;
    // Clearing the modal result undoes the mrOk or mrCancel that the clicked button set, so the
    // form stays open.
    SetModalResult(mrNone);
    // In TVM_ENDEDITLABELNOW a nonzero wParam throws the edit away and 0 keeps the typed caption.
    SendMessage(sShellTreeView1->Handle(), TVM_ENDEDITLABELNOW, giveUp ? 1 : 0, 0);
    sShellTreeView1->SetFocus();
    return true;
}

void TPathDialogForm::sBitBtn1Click(TObject*) {
    // With an edit running, OK only commits it; a second press closes the dialog.
    if (!EndCaptionEdit(false)) SetModalResult(mrOk);
}

// Cancel (and Escape, which reaches it) while a caption is edited gives the caption up and keeps
// the dialog; left open, the box renamed the folder at the next Enter.
void TPathDialogForm::sBitBtn2Click(TObject*) {
    if (!EndCaptionEdit(true)) SetModalResult(mrCancel);
}

void TPathDialogForm::sBitBtn3Click(TObject*) {
    const std::string name = NewFolderName();
    // A failed CreateDir is caught by the DirectoryExists check below. An empty name gives
    // "Directory  can`t be created!".
    if (!name.empty()) CreateDir(name);
    if (name.empty() || !DirectoryExists(name)) {
        ShowErrorMessage("Directory " + name + " can`t be created!");
        return;
    }
    TTreeNode* parent = sShellTreeView1->Selected();
    // The refresh rebuilds the node's children so the new folder appears, and Selected is read
    // again because the refresh may replace the selected node.
    sShellTreeView1->RefreshNode(parent);
    sShellTreeView1->RefreshScrollBars();
    parent = sShellTreeView1->Selected();
    if (!parent) return;
    for (TTreeNode* child = parent->GetFirstChild(); child; child = child->GetNextSibling()) {
        auto* folder = static_cast<TacShellFolder*>(child->Data());
        // Each child's Data is its TacShellFolder, and its parsing name must equal the created
        // path exactly.
        if (!folder || folder->ParsingName() != name) continue;
        // The new folder is selected where the user made it: looked up by its path, the same
        // folder could be found through another branch (Computer for one under Home).
        child->SetSelected(true);
        sShellTreeView1->SetFocus();
        child->Expand(false);
        // Its row whole in view first, so that the rename box opens over it.
        child->MakeVisible();
        // The caption edit opens at once, so the user can rename "New folder<N>" right away.
        child->EditText();
        return;
    }
}

TPathDialogFormScope::TPathDialogFormScope(TComponent* owner) : form_(new TPathDialogForm(owner)) {
    // Only one form is published at a time; a second scope would overwrite the first one's entry.
    shownPathDialogForm = form_;
}

TPathDialogFormScope::~TPathDialogFormScope() {
    // The variable is cleared before the delete, so PathDialogForm never answers a form that is
    // being destroyed.
    shownPathDialogForm = nullptr;
    delete form_;
}

bool ChangeCurrentFolder(const std::string& folder) {
    std::error_code error;
    // This overload of current_path does not throw; a failure only sets error.
    std::filesystem::current_path(folder, error);
    return !error;
}

bool TsPathDialog::Execute() {
    std::string start = Path;
    // "." and a missing folder both give no start folder, and then the tree's first node is
    // selected instead.
    if (start == "." || !DirectoryExists(start)) start.clear();
    // The result is ignored: if the change fails, the current folder stays as it was.
    if (!start.empty() && !NoChangeDir) ChangeCurrentFolder(start);
    TPathDialogFormScope scope(Application);
    TPathDialogForm& form = scope.Form();
    form.Prepare(DialogOptions, ShowRootBtns, Caption, Root);
    if (!start.empty()) {
        form.sShellTreeView1->SetPath(start);
    } else if (TTreeNode* first = form.sShellTreeView1->Items().GetFirstNode()) {
        first->SetSelected(true);
    }
    // Any close other than OK, including Cancel, Escape or the close box, answers false and leaves
    // Path as it was.
    if (form.ShowModal() != mrOk) return false;
    // OK answers true even when the selection names no folder to take; Path keeps its value.
    const std::string chosen = form.sShellTreeView1->GetPath();
    if (!chosen.empty() && DirectoryExists(chosen)) Path = chosen;
    return true;
}

TsOpenDialog::TsOpenDialog(TComponent* owner) : TOpenDialog(owner) {}

TsSaveDialog::TsSaveDialog(TComponent* owner) : TSaveDialog(owner) {}

const std::string& DefaultMessageBoxCaption(TMsgDlgType kind) {
    // Indexed by the kind's numeric value, so the entries follow the order of TMsgDlgType; the
    // fifth, empty one is mtCustom's.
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
    // mtCustom and any value outside the switch get no icon flag.
    return 0;
}

// The first rule that matches wins: OK before Yes/No, so [Yes, No, Cancel, OK] is OK/Cancel.
UINT ButtonStyle(TMsgDlgButtons buttons) {
    // For example, [Yes, No] gives MB_YESNO, [Abort, Retry, Ignore] gives MB_ABORTRETRYIGNORE,
    // [Retry] alone gives MB_RETRYCANCEL, and an empty set gives MB_OK.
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
    // The system calls this when the box's Help button is pressed. Context 0 means no help
    // context, so nothing is asked.
    if (info->dwContextId != 0 && Application) Application->HelpContext(static_cast<int>(info->dwContextId));
}

// The box's modal time as the application sees it, and the requested place, for exactly as long
// as the box is up, whatever way the call ends.
class MessageBoxScope {
public:
    MessageBoxScope(int x, int y) {
        // The dialog frame reads this position while the box is shown; {-1, -1} asks for no
        // particular place.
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
    // For example, mtError with [Yes, No, Help] gives MB_ICONERROR | MB_YESNO | MB_HELP.
    return IconStyle(kind) | ButtonStyle(buttons) | (buttons.Contains(mbHelp) ? MB_HELP : 0);
}

int MessageBoxDlgPos(const std::string& caption, const std::string& msg, TMsgDlgType kind, TMsgDlgButtons buttons,
                     int helpCtx, int x, int y) {
    // A reference either to the caller's caption or to the static default, both of which outlive
    // the box.
    const std::string& shownCaption = caption.empty() ? DefaultMessageBoxCaption(kind) : caption;
    // Made before the box opens and destroyed after MessageBoxIndirect returns or throws.
    MessageBoxScope scope(x, y);
    MSGBOXPARAMS params;
    params.hwndOwner = Application ? Application->Handle() : nullptr;
    params.lpszText = msg.c_str();
    params.lpszCaption = shownCaption.c_str();
    params.dwStyle = MessageBoxStyle(kind, buttons);
    // This value comes back to AskApplicationForHelp as dwContextId.
    params.dwContextHelpId = static_cast<DWORD_PTR>(helpCtx);
    params.lpfnMsgBoxCallback = AskApplicationForHelp;
    return MessageBoxIndirect(&params);
}

int MessageBoxDlg(const std::string& msg, TMsgDlgType kind, TMsgDlgButtons buttons, int helpCtx) {
    // An empty caption takes the kind's default, and -1, -1 asks for no position.
    return MessageBoxDlgPos("", msg, kind, buttons, helpCtx, -1, -1);
}

// Registers itself while being constructed and keeps whatever services were registered before.
TsDialogServices::TsDialogServices() : previous_(SetControlServices(this)) {}

TsDialogServices::~TsDialogServices() {
    // Restores the previous services only while this one is still registered, so a registration
    // made later is not undone.
    if (ControlServices() == this) SetControlServices(previous_);
}

// Box identifiers and modal results share their values (IDOK is mrOk, IDNO mrNo...).
TModalResult TsDialogServices::MessageBoxDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) {
    // Passes help context 0, so the Help button asks the application for nothing.
    return parch::MessageBoxDlg(text, type, buttons, 0);
}

}  // namespace parch
