#include "app/MainWindow.h"

#include "app/ConversionWorker.h"
#include "app/DocumentFiles.h"
#include "app/MainFormDescription.h"
#include "app/RenderingWorker.h"
#include "app/WebCheckWorker.h"
#include "cli/EngineSession.h"
#include "cli/ScratchFolder.h"
#include "app/ReadingWorker.h"
#include "base/ScopedAssign.h"
#include "app/StatusPictures.h"
#include "base/SysUtils.h"
#include "platform/os/Process.h"
#include "cli/RegistryAccess.h"
#include "framework/ExtCtrls.h"
#include "framework/Menus.h"
#include "skin/controls/sBitBtn.h"
#include "skin/controls/sButton.h"
#include "skin/controls/sCheckBox.h"
#include "skin/controls/sComboBox.h"
#include "skin/controls/sEdit.h"
#include "skin/controls/sGauge.h"
#include "skin/controls/sLabel.h"
#include "skin/controls/sListView.h"
#include "skin/controls/sPageControl.h"
#include "skin/controls/sPanel.h"
#include "skin/controls/sSpeedButton.h"
#include "skin/controls/sSpinEdit.h"
#include "skin/controls/sStatusBar.h"
#include "skin/controls/sTooledit.h"
#include "skin/engine/acAlphaImageList.h"
#include "skin/engine/sSkinManager.h"
#include "skin/frames/sSkinProvider.h"
#include "framework/graphics/Picture.h"
#include "pdf/core/Scrivlet0813.h"
#include "platform/os/Files.h"
#include "platform/gdi/Utf8Text.h"
#include "platform/os/ShellExecute.h"
#include "platform/win/FileDrop.h"
#include "platform/win/Messages.h"
#include "skin/frames/sHintManager.h"

#include <array>

namespace parch {

DesktopSetup PendingDesktopSetup;

namespace {

constexpr const char* kProduct = "Parchwise";
constexpr const char* kNoPdfFound = "Could not found PDF files!";
constexpr const char* kPdfFilter = "Portable Document Format (*.pdf)|*.pdf";
constexpr const char* kListFilter = "List Text File (*.lst)|*.lst";
constexpr int kPathColumnWidth = 317;

template <class T>
T* Find(TComponent& owner, const std::string& name) {
    return dynamic_cast<T*>(owner.FindComponent(name));
}

// The host of an address: "http://www.example.com/x" gives "www.example.com".
std::string HostOf(const std::string& address) {
    std::string rest = address;
    if (const std::size_t scheme = rest.find("://"); scheme != std::string::npos) rest = rest.substr(scheme + 3);
    return rest.substr(0, rest.find('/'));
}

// The width a panel of placed controls needs: its controls as placed, with the margin the
// leftmost keeps on the left kept on the right too; a control anchored to the right edge keeps
// its distance from it and clears the controls it stands beside.
int NeededWidth(TWinControl& panel) {
    std::vector<TControl*> fixed, rightAnchored;
    int margin = panel.ClientWidth();
    for (int i = 0; i < panel.ControlCount(); ++i) {
        TControl* control = panel.Controls(i);
        if (!control->Visible() || control->Align() != alNone) continue;
        ((control->Anchors() & akRight) && !(control->Anchors() & akLeft) ? rightAnchored : fixed).push_back(control);
        margin = std::min(margin, control->Left());
    }
    int needed = 0;
    for (TControl* control : fixed) needed = std::max(needed, control->Left() + control->Width() + margin);
    for (TControl* control : rightAnchored) {
        const int rightGap = panel.ClientWidth() - (control->Left() + control->Width());
        int beside = 0;
        for (TControl* other : fixed)
            if (other->Top() < control->Top() + control->Height() && control->Top() < other->Top() + other->Height())
                beside = std::max(beside, other->Left() + other->Width());
        needed = std::max(needed, beside + margin + control->Width() + rightGap);
    }
    return needed;
}

std::string RegistryErrorText(const std::string& what) {
    return "Could not determinated the application's\r\n" + what + "\r\n\r\nPlease re-install this software!\r\n";
}

}  // namespace

int StatusPicture(int base, const std::string& password) {
    return base + (Trim(password).empty() ? 0 : 1);
}

TMainForm::TMainForm(TComponent* owner) : TForm(owner) {
    if (PendingDesktopSetup.Prompts) prompts_ = PendingDesktopSetup.Prompts;
    RegisterMainFormClasses();
    THandlerTable handlers;
    const auto notify = [&handlers, this](const char* name, void (TMainForm::*method)(TObject*)) {
        handlers[name] = TNotifyEvent([this, method](TObject* sender) { (this->*method)(sender); });
    };
    notify("FormCreate", &TMainForm::FormCreate);
    notify("FormDestroy", &TMainForm::FormDestroy);
    notify("ResizeMainForm", &TMainForm::ResizeMainForm);
    notify("sPanel1Resize", &TMainForm::sPanel1Resize);
    notify("sBitBtnAddPDFClick", &TMainForm::sBitBtnAddPDFClick);
    notify("sBitBtnAddFolderClick", &TMainForm::sBitBtnAddFolderClick);
    notify("sBitBtnStartClick", &TMainForm::sBitBtnStartClick);
    notify("sComboBoxImageFormatChange", &TMainForm::sComboBoxImageFormatChange);
    notify("sComboBoxTextFormatChange", &TMainForm::sComboBoxTextFormatChange);
    notify("sCheckBoxImagesEnabledClick", &TMainForm::sCheckBoxImagesEnabledClick);
    notify("sCheckBoxTextEnabledClick", &TMainForm::sCheckBoxTextEnabledClick);
    notify("sComboBoxDPIChange", &TMainForm::sComboBoxDPIChange);
    notify("sComboBoxSizeFilterChange", &TMainForm::sComboBoxSizeFilterChange);
    notify("sDecimalSpinEditSizeFilterChange", &TMainForm::sDecimalSpinEditSizeFilterChange);
    notify("sCheckBoxCreateSubfoldersClick", &TMainForm::sCheckBoxCreateSubfoldersClick);
    notify("sFilenameEditOutputClick", &TMainForm::sFilenameEditOutputClick);
    notify("sFilenameEditOutputChange", &TMainForm::sFilenameEditOutputChange);
    notify("sBitBtnClearOutputClick", &TMainForm::sBitBtnClearOutputClick);
    notify("sSpeedButtonOpenFolderClick", &TMainForm::sSpeedButtonOpenFolderClick);
    notify("PreviewResize", &TMainForm::PreviewResize);
    notify("sBitBtnRemoveClick", &TMainForm::sBitBtnRemoveClick);
    notify("sBitBtnClearClick", &TMainForm::sBitBtnClearClick);
    notify("OpenWebsite", &TMainForm::OpenWebsite);
    notify("sBitBtnAboutClick", &TMainForm::sBitBtnAboutClick);
    notify("sButtonSelectAllClick", &TMainForm::sButtonSelectAllClick);
    notify("sButtonDeselectAllClick", &TMainForm::sButtonDeselectAllClick);
    notify("sButtonInverseSelectionClick", &TMainForm::sButtonInverseSelectionClick);
    notify("sListViewPDFClick", &TMainForm::sListViewPDFClick);
    notify("sDecimalSpinEditPDFPagerChange", &TMainForm::sDecimalSpinEditPDFPagerChange);
    notify("ImagePDFFirstPageClick", &TMainForm::ImagePDFFirstPageClick);
    notify("ImagePDFPrevPageClick", &TMainForm::ImagePDFPrevPageClick);
    notify("ImagePDFNextPageClick", &TMainForm::ImagePDFNextPageClick);
    notify("ImagePDFLastPageClick", &TMainForm::ImagePDFLastPageClick);
    notify("sBitBtnPreviewPrevClick", &TMainForm::sBitBtnPreviewPrevClick);
    notify("sBitBtnPreviewNextClick", &TMainForm::sBitBtnPreviewNextClick);
    const char* const pageButtonNames[] = {"ImagePDFFirstPage", "ImagePDFPrevPage", "ImagePDFNextPage",
                                           "ImagePDFLastPage"};
    for (int i = 0; i < 4; ++i)
        handlers[std::string(pageButtonNames[i]) + "MouseMove"] =
            TMouseMoveEvent([this, i](TObject*, TShiftState, int, int) { ShowHoverPicture(i); });
    handlers["sPanel10MouseMove"] =
        TMouseMoveEvent([this](TObject*, TShiftState, int, int) { RestorePageButtonPictures(); });
    handlers["FormCloseQuery"] =
        TCloseQueryEvent([this](TObject* sender, bool& canClose) { FormCloseQuery(sender, canClose); });
    try {
        // The picture lists come before the controls that show them: the form frees its
        // components from the last made, so no control outlives a list it refers to.
        statusPictures_ = CreateStatusPictures(this);
        startPictures_ = CreateStartPictures(this);
        ribbonPictures_ = CreateRibbonPictures(this);
        ReadDescription(MainFormDescription(), handlers);
    } catch (...) {
        // The base class's destructor runs next, on an object that is no longer a TMainForm:
        // nothing of this class may be called from it.
        OnDestroy = nullptr;
        OnResize = nullptr;
        OnCloseQuery = nullptr;
        throw;
    }
}

// The base class would run OnDestroy and free the controls once this object is no longer a
// TMainForm, while handlers and the list's window procedure still call into it.
TMainForm::~TMainForm() {
    if (TNotifyEvent destroy = std::exchange(OnDestroy, nullptr)) destroy(this);
    StopWorkersAndWait();
    OnResize = nullptr;
    OnCloseQuery = nullptr;
    if (sListViewPDF && previousListProc_) sListViewPDF->WindowProc = previousListProc_;
    Destroying();
    DestroyComponents();
}

// The manager comes with the window's description; the provider draws the whole window in its
// skin. Skins are looked up beside the program.
void TMainForm::CreateSkinProvider() {
    sSkinManager1 = Find<TsSkinManager>(*this, "sSkinManager1");
    sSkinManager1->SetSkinDirectory(shared_.AppFolder);
    sSkinProvider1 = new TsSkinProvider(this);
    sSkinProvider1->SetName("sSkinProvider1");
    // The window snaps to the edges of the work area while it is moved.
    sSkinProvider1->ScreenSnap = true;
    // One title button without a skin picture or glyph: it stands empty beside the caption buttons.
    sSkinProvider1->TitleButtons().Add().UseSkinData = false;
    TFont added;
    added.SetHeight(-11);
    added.SetName("MS Sans Serif");
    added.SetColor(clNone);
    sSkinProvider1->AddedTitle().SetFont(added);
}

// Hints carry small markup ("<br>", "<b>"): the hint manager lays them out, in the skin's
// "HINT" section when a skin is active, for up to 15 seconds and at most 501 pixels wide.
void TMainForm::CreateHintManager() {
    auto* hints = new TsHintManager(this);  // owned by the form
    sHintManager1 = hints;
    hints->SetName("sHintManager1");
    hints->HTMLMode = true;
    hints->SetPauseHide(15000);
    // The form's own look: a plain rectangle, no preset over it.
    hints->SetPredefinitions(shCustom);
    hints->ApplyPredefinitions();
    hints->SetSkinSection("HINT");
    hints->SetUseSkinData(true);
    TsHintKind& kind = hints->HintKind();
    kind.SetStyle(hsSimply);
    kind.MaxWidth = 501;
    kind.SetShadowEnabled(false);
}

void TMainForm::FindControls() {
    sListViewPDF = Find<TsListView>(*this, "sListViewPDF");
    sBitBtnAddPDF = Find<TsBitBtn>(*this, "sBitBtnAddPDF");
    sBitBtnAddFolder = Find<TsBitBtn>(*this, "sBitBtnAddFolder");
    sBitBtnStart = Find<TsBitBtn>(*this, "sBitBtnStart");
    sPageControl = Find<TsPageControl>(*this, "sPageControl");
    sTabSheetMenu = Find<TsTabSheet>(*this, "sTabSheetMenu");
    sTabSheetEdit = Find<TsTabSheet>(*this, "sTabSheetEdit");
    sBitBtnRemove = Find<TsBitBtn>(*this, "sBitBtnRemove");
    sBitBtnClear = Find<TsBitBtn>(*this, "sBitBtnClear");
    sBitBtnHelp = Find<TsBitBtn>(*this, "sBitBtnHelp");
    sBitBtnAbout = Find<TsBitBtn>(*this, "sBitBtnAbout");
    sButtonSelectAll = Find<TsButton>(*this, "sButtonSelectAll");
    sButtonDeselectAll = Find<TsButton>(*this, "sButtonDeselectAll");
    sButtonInverseSelection = Find<TsButton>(*this, "sButtonInverseSelection");
    sBitBtnClearOutput = Find<TsBitBtn>(*this, "sBitBtnClearOutput");
    sPanel1 = Find<TsPanel>(*this, "sPanel1");
    sLabelListInfo = Find<TsLabel>(*this, "sLabelListInfo");
    sCheckBoxImagesEnabled = Find<TsCheckBox>(*this, "sCheckBoxImagesEnabled");
    sComboBoxImageFormat = Find<TsComboBox>(*this, "sComboBoxImageFormat");
    sCheckBoxTextEnabled = Find<TsCheckBox>(*this, "sCheckBoxTextEnabled");
    sComboBoxTextFormat = Find<TsComboBox>(*this, "sComboBoxTextFormat");
    sCheckBoxTextPageBreaks = Find<TsCheckBox>(*this, "sCheckBoxTextPageBreaks");
    sComboBoxSizeFilter = Find<TsComboBox>(*this, "sComboBoxSizeFilter");
    sDecimalSpinEditSizeFilter = Find<TsDecimalSpinEdit>(*this, "sDecimalSpinEditSizeFilter");
    sComboBoxDPI = Find<TsComboBox>(*this, "sComboBoxDPI");
    sCheckBoxCreateSubfolders = Find<TsCheckBox>(*this, "sCheckBoxCreateSubfolders");
    sEditOutputPrefix = Find<TsEdit>(*this, "sEditOutputPrefix");
    sCheckBoxSeparatePages = Find<TsCheckBox>(*this, "sCheckBoxSeparatePages");
    sFilenameEditOutput = Find<TsDirectoryEdit>(*this, "sFilenameEditOutput");
    sSpeedButtonOpenFolder = Find<TsSpeedButton>(*this, "sSpeedButtonOpenFolder");
    sStatusBar1 = Find<TsStatusBar>(*this, "sStatusBar1");
    sLabelFXProcessing = Find<TsLabelFX>(*this, "sLabelFXProcessing");
    sLabelFXCurrentPDF = Find<TsLabelFX>(*this, "sLabelFXCurrentPDF");
    sLabelFXWebpage = Find<TsLabelFX>(*this, "sLabelFXWebpage");
    sGaugeProcess = Find<TsGauge>(*this, "sGaugeProcess");
}

// The size filter: whole pixels from 1 to 9999, "16" at first.
void TMainForm::SetUpSpinEdits() {
    sDecimalSpinEditSizeFilter->SetDecimalPlaces(0);
    sDecimalSpinEditSizeFilter->SetIncrement(1);
    sDecimalSpinEditSizeFilter->SetMinValue(1);
    sDecimalSpinEditSizeFilter->SetMaxValue(9999);
    sDecimalSpinEditSizeFilter->SetValue(16);
    sDecimalSpinEditSizeFilter->OnExit = [this](TObject* sender) { sDecimalSpinEditSizeFilterChange(sender); };
    // The output folder is chosen in the folder dialog only, from the desktop down.
    sFilenameEditOutput->SetDirectInput(false);
    sFilenameEditOutput->Root = "rfDesktop";
    sFilenameEditOutput->ShowRootBtns = true;
}

void TMainForm::BuildPopupMenu() {
    PopupMenu1 = new TPopupMenu(this);
    const auto add = [this](TMenuItem* parent, const std::string& caption,
                            void (TMainForm::*method)(TObject*) = nullptr, TShortCut shortCut = 0) {
        auto* item = new TMenuItem(this);
        item->SetCaption(caption);
        if (method) item->OnClick = [this, method](TObject* sender) { (this->*method)(sender); };
        if (shortCut) item->SetShortCut(shortCut);
        parent->Add(item);
        return item;
    };
    TMenuItem* root = PopupMenu1->Items();
    TMenuItem* file = add(root, "File");
    add(file, "Add PDF", &TMainForm::sBitBtnAddPDFClick, ShortCut('A', ssCtrl));
    add(file, "Add folder", &TMainForm::sBitBtnAddFolderClick, ShortCut('F', ssCtrl));
    add(file, "-");
    Openlist1 = add(file, "Open file list", &TMainForm::Openlist1Click, ShortCut('O', ssCtrl));
    Savelist1 = add(file, "Save file list", &TMainForm::Savelist1Click, ShortCut('S', ssCtrl));
    Savelist1->SetEnabled(false);
    add(file, "-");
    Defaultviewer1 = add(file, "Default viewer", &TMainForm::Defaultviewer1Click, ShortCut('V', ssCtrl));
    Defaultviewer1->SetEnabled(false);
    add(file, "-");
    add(file, "Start conversion", &TMainForm::sBitBtnStartClick);
    add(file, "-");
    add(file, "Exit", &TMainForm::Exit1Click, ShortCut('W', ssCtrl));

    TMenuItem* edit = add(root, "Edit");
    add(edit, "Select all", &TMainForm::sButtonSelectAllClick);
    add(edit, "Deselect all", &TMainForm::sButtonDeselectAllClick);
    add(edit, "Inverse selections", &TMainForm::sButtonInverseSelectionClick);
    TMenuItem* byStatus = add(edit, "Select for status");
    add(byStatus, "Successful", &TMainForm::Successful1Click);
    add(byStatus, "Unsuccessful", &TMainForm::Unsuccessfull1Click);
    add(byStatus, "Waiting", &TMainForm::Waiting1Click);
    add(edit, "-");
    add(edit, "Remove duplications", &TMainForm::Removeduplications1Click);
    add(edit, "Remove selected", &TMainForm::sBitBtnRemoveClick);
    add(edit, "Clear list", &TMainForm::sBitBtnClearClick);
    add(edit, "-");
    TMenuItem* pageRange = add(edit, "Page Range");
    add(pageRange, "Set to all...", &TMainForm::Settoall1Click);
    add(pageRange, "Reset all", &TMainForm::Clearall1Click);
    add(edit, "-");
    Showgrid1 = add(edit, "Show grid", &TMainForm::Showgrid1Click);
    Showgrid1->SetChecked(true);
    add(edit, "-");
    Stoponerror1 = add(edit, "Stop on error", &TMainForm::Stoponerror1Click);

    TMenuItem* help = add(root, "Help");
    add(help, "Website", &TMainForm::OpenWebsite);
    Videotutorial1 = add(help, "Video tutorial", &TMainForm::Videotutorial1Click);
    Videotutorial1->SetVisible(false);
    add(help, "Feedback", &TMainForm::Feedback1Click);
    add(help, "-");
    CommandLine1 = add(help, "Command-line", &TMainForm::CommandLineClick);
    add(help, "-");
    add(help, "About", &TMainForm::sBitBtnAboutClick, ShortCut('B', ssCtrl));
}

// The Menu tab drops the popup menu down below itself and never becomes the active page; while
// it is disabled (busy state) a click on it is refused, so the menu cannot be reached.
void TMainForm::SetUpPageControl() {
    sTabSheetMenu->SetTabType(ttMenu);
    sTabSheetMenu->SetTabMenu(PopupMenu1);
    sPageControl->AccessibleDisabledPages = false;
    sPageControl->SetActivePage(sTabSheetEdit);
}

void TMainForm::FormCreate(TObject*) {
    FindControls();
    SetUpSpinEdits();
    FindPreviewControls();
    sListViewPDF->OnSelectItem = [this](TObject* sender, TListItem* item, bool selected) {
        SelectPDFFromList(sender, item, selected);
    };
    sListViewPDF->OnChange = [this](TObject* sender, TListItem*, TItemChange) { sListViewPDFChange(sender); };
    sListViewPDF->OnCustomDrawItem = [this](TCustomListView* sender, TListItem* item, TCustomDrawState state,
                                            bool& defaultDraw) {
        sListViewPDFCustomDrawItem(sender, item, state, defaultDraw);
    };
    sListViewPDF->SetGridLines(false);
    OnShortCut = [this](TMessage& message, bool& handled) { FormShortCut(message, handled); };
    BuildPopupMenu();
    SetUpPageControl();
    sListViewPDF->SetSmallImages(statusPictures_);
    sBitBtnStart->SetImages(startPictures_);
    sBitBtnStart->SetImageIndex(0);
    const std::array<TsBitBtn*, 6> ribbon{sBitBtnAddPDF, sBitBtnAddFolder, sBitBtnRemove,
                                          sBitBtnClear,  sBitBtnHelp,      sBitBtnAbout};
    for (std::size_t i = 0; i < ribbon.size(); ++i) {
        ribbon[i]->SetImages(ribbonPictures_);
        ribbon[i]->SetImageIndex(static_cast<int>(i));
    }
    TListColumns& columns = sListViewPDF->Columns();
    const struct {
        const char* Caption;
        TAlignment Alignment;
        int Width;
    } kColumns[] = {{"Input PDF File", taLeftJustify, kPathColumnWidth},
                    {"Pages", taCenter, 50},
                    {"Size", taCenter, 50},
                    {"Page Range", taCenter, 100}};
    for (const auto& c : kColumns) {
        TListColumn* column = columns.Add();
        column->SetCaption(c.Caption);
        column->SetAlignment(c.Alignment);
        column->SetWidth(c.Width);
    }
    firstListWidth_ = sPanel1->Width();
    // Drops reach the list's window; every other message goes where it went before.
    previousListProc_ = sListViewPDF->WindowProc;
    sListViewPDF->WindowProc = [this](TMessage& message) { ListViewWindowProc(message); };
    DragAcceptFiles(sListViewPDF->Handle(), 1);
    for (const int width : {295, 217, 50}) sStatusBar1->Panels().Add()->SetWidth(width);

    shared_.AppFolder = PendingDesktopSetup.ProgramFolder.empty() ? ProgramFolder() : PendingDesktopSetup.ProgramFolder;
    CreateSkinProvider();
    CreateHintManager();
    SetUpLeastSizes();
    shared_.VersionText = ReadVersionValue(kProduct);
    if (shared_.VersionText.empty()) {
        ReportRegistryError("version number!");
    } else {
        shared_.WebsiteAddress = ReadWebsiteValue(kProduct);
        if (shared_.WebsiteAddress.empty()) ReportRegistryError("website!");
    }
    SetCaption("Parchwise");
    shared_.WebDomain = HostOf(shared_.WebsiteAddress);
    sLabelFXWebpage->SetCaption(shared_.WebDomain);
    shared_.MailLink = "mailto:feedback@" + shared_.WebDomain;
    CreateSharedPdfObject();
    sComboBoxImageFormatChange(this);
    sComboBoxTextFormatChange(this);
    sLabelZoom->SetCaption("");
    shared_.IsExtracting = false;
    shared_.IsReading = false;
    shared_.PreviewPath.clear();
    UpdatePreviewPlaceholder();
    for (std::size_t i = 0; i < PageButtons.size(); ++i) {
        PageButtonPictures[i] = std::make_unique<TPicture>();
        PageButtonPictures[i]->Assign(PageButtons[i]->Picture());
    }
    sLabelFXProcessing->SetVisible(false);
    sLabelFXCurrentPDF->SetVisible(false);
    UpdateListInfo();
    ResizeMainForm(this);
    if (!Application->Terminated()) StartWebCheck();
}

void TMainForm::StartWebCheck() {
    auto* worker = new TCheckForNewVersionProcess(*this);
    worker->SetFreeOnTerminate(true);
    shared_.WebCheck = worker->Ref();
    worker->Start();
}

void TMainForm::ReportRegistryError(const std::string& what) {
    prompts_->Message(RegistryErrorText(what), mtError, {mbOK});
    Application->Terminate();
}

void TMainForm::StopWorkersAndWait() {
    if (shared_.Conversion) shared_.Conversion.Terminate();
    // Nothing is left to wait for an engine that may never end.
    if (shared_.EngineStop && shared_.Conversion && !shared_.Conversion.Finished()) shared_.EngineStop->Cancel();
    if (shared_.Reading) shared_.Reading.Terminate();
    // The web check is never waited for while it runs; asked to stop, it ends within a second.
    if (shared_.WebCheck) shared_.WebCheck.Terminate();
    shared_.Conversion.WaitFor();
    shared_.Reading.WaitFor();
    shared_.Rendering.WaitFor();
}

void TMainForm::FormCloseQuery(TObject*, bool& canClose) {
    if (shared_.IsExtracting && shared_.Conversion && !shared_.Conversion.Finished()) {
        canClose = prompts_->Message("Are you sure you want to cancel the extraction?", mtConfirmation,
                                     {mbYes, mbNo}) == mrYes;
        if (!canClose) return;
    }
    // The window stays until no worker can reach it any more.
    StopWorkersAndWait();
}

namespace {

// What ended runs left in the program folder goes with the window: loose files in "Temp"
// (subfolders and hidden files stay), run folders nobody holds, and the engines unless a run
// of either program still uses them. A deletion that fails is left for the next run.
void ClearProgramFolderOnClose(const std::string& programFolder) {
    const std::string temp = programFolder + "Temp/";
    for (const std::string& name : ListFiles(temp, "*.*")) DeleteFile(temp + name);
    ScratchFolder::RemoveAbandoned(programFolder);
    try {
        EngineSession(programFolder).Finish();
    } catch (const Exception&) {
        // No usable engine lock: nothing shows which engines another run needs, so they stay.
    }
}

}  // namespace

void TMainForm::FormDestroy(TObject*) {
    StopWorkersAndWait();
    FreeSharedPdfObject();
    ClearProgramFolderOnClose(shared_.AppFolder);
}

// The least sizes that keep every control whole: the preview half is as wide as its options
// need, and the window holds the list at its least, the splitter, that half, and the bands
// above and below them with the preview at its least height.
void TMainForm::SetUpLeastSizes() {
    auto* splitter = Find<TSplitter>(*this, "sSplitter1");
    previewHalf_ = Find<TWinControl>(*this, "sPanel4");
    auto* header = Find<TControl>(*this, "sPanel5");
    auto* preview = Find<TControl>(*this, "sPanelPreviewImage");
    auto* options = Find<TWinControl>(*this, "sPanel6");
    if (!splitter || !previewHalf_ || !header || !preview || !options) return;
    const int halfWidth = std::max(previewHalf_->Constraints().MinWidth, NeededWidth(*options));
    previewHalf_->Constraints().MinWidth = halfWidth;
    splitter->SetMinSize(halfWidth);
    leastClient_ = {sPanel1->Constraints().MinWidth + splitter->Width() + halfWidth,
                    sPageControl->Height() + header->Height() + preview->Constraints().MinHeight + options->Height() +
                        sStatusBar1->Height()};
    ApplyLeastSize();
}

// The frame may change with the skin: the least size follows it.
void TMainForm::ApplyLeastSize() {
    if (leastClient_.cx == 0) return;
    Constraints().MinWidth = leastClient_.cx + Width() - ClientWidth();
    Constraints().MinHeight = leastClient_.cy + Height() - ClientHeight();
}

// A narrower window takes the room from the list (down to its least width), so that the
// preview half keeps what its options need; a wider one gives the list back the width it had.
void TMainForm::KeepPreviewHalfWidth() {
    if (!previewHalf_ || !sPanel1) return;
    if (wantedListWidth_ == 0) wantedListWidth_ = sPanel1->Width();
    // What is left beside the list and the splitter (the half itself keeps its least width
    // and reaches beyond the window).
    const int left = ClientWidth() - (previewHalf_->Left() - sPanel1->Left());
    const int spare = left - previewHalf_->Constraints().MinWidth;
    const int width = sPanel1->Width();
    int fitted = width;
    if (spare < 0)
        fitted = std::max(width + spare, sPanel1->Constraints().MinWidth);
    else if (width < wantedListWidth_)
        fitted = std::min(width + spare, wantedListWidth_);
    if (fitted == width) return;
    const ScopedAssign<bool> fitting(fittingList_, true);
    sPanel1->SetWidth(fitted);
}

void TMainForm::ResizeMainForm(TObject*) {
    ApplyLeastSize();
    KeepPreviewHalfWidth();
    if (!sLabelFXWebpage || !sStatusBar1) return;
    sLabelFXWebpage->SetLeft(Width() - sLabelFXWebpage->Width() - 25);
    const int panel0 = sStatusBar1->Panels().Items(0)->Width();
    sStatusBar1->Panels().Items(1)->SetWidth(Width() - (panel0 + sLabelFXWebpage->Width()) - 38);
}

// Adding documents.

namespace {

// The names of a drop, each taken whole however long; the drop is released.
void TakeDroppedNames(HDROP drop, std::vector<std::string>& names) {
    const UINT count = DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        std::string name(DragQueryFile(drop, i, nullptr, 0) + 1, '\0');
        name.resize(DragQueryFile(drop, i, name.data(), static_cast<UINT>(name.size())));
        names.push_back(std::move(name));
    }
    DragFinish(drop);
}

}  // namespace

void TMainForm::ListViewWindowProc(TMessage& message) {
    if (message.Msg != WM_DROPFILES) return previousListProc_(message);
    std::vector<std::string> names;
    TakeDroppedNames(reinterpret_cast<HDROP>(message.WParam), names);
    // A window system may hand over the files of one drop one by one, each as a drop of its
    // own: those already queued are the same drop, read in one go and in their order.
    MSG queued;
    while (PeekMessage(&queued, sListViewPDF->Handle(), WM_DROPFILES, WM_DROPFILES, PM_REMOVE))
        TakeDroppedNames(reinterpret_cast<HDROP>(queued.wParam), names);
    HandleDroppedFiles(names);
}

void TMainForm::StartReading(std::vector<std::string> paths) {
    auto* worker = new TReadingPDFsProcess(*this, std::move(paths));
    worker->SetFreeOnTerminate(true);
    shared_.Reading = worker->Ref();
    // Set before the worker runs: a command or drop handled before its first step would
    // otherwise start a second reading beside it.
    shared_.IsReading = true;
    worker->Start();
}

void TMainForm::sBitBtnAddPDFClick(TObject*) {
    if (shared_.IsExtracting || shared_.IsReading) return;
    std::vector<std::string> files = prompts_->ChooseFiles("", kPdfFilter, true);
    if (!files.empty()) StartReading(std::move(files));
}

void TMainForm::sBitBtnAddFolderClick(TObject*) {
    if (shared_.IsExtracting || shared_.IsReading) return;
    const std::string folder = prompts_->ChooseFolder("");
    if (folder.empty()) return;
    std::vector<std::string> paths = FindDocumentsInFolder(folder);
    if (paths.empty()) {
        prompts_->Message(kNoPdfFound, mtWarning, {mbOK});
        return;
    }
    StartReading(std::move(paths));
}

void TMainForm::HandleDroppedFiles(const std::vector<std::string>& names) {
    if (shared_.IsExtracting || shared_.IsReading || shared_.IsRendering) return;
    Application->BringToFront();
    std::vector<std::string> paths;
    for (const std::string& name : names) {
        if (DirectoryExists(name)) {
            for (std::string& path : FindDocumentsInFolder(name)) paths.push_back(std::move(path));
        } else if (EndsText(".pdf", name)) {
            paths.push_back(ExpandFileName(name));
        }
    }
    if (paths.empty()) {
        prompts_->Message(kNoPdfFound, mtWarning, {mbOK});
        return;
    }
    StartReading(std::move(paths));
}

void TMainForm::Openlist1Click(TObject*) {
    if (shared_.IsExtracting || shared_.IsReading || sListViewPDF->Items().Count() > 0) return;
    const std::vector<std::string> files = prompts_->ChooseFiles("Open PDF file list", kListFilter, false);
    if (files.empty()) return;
    std::optional<std::vector<std::string>> paths = ReadDocumentList(files.front());
    if (paths && !paths->empty()) StartReading(std::move(*paths));
}

void TMainForm::Savelist1Click(TObject*) {
    if (shared_.IsExtracting || shared_.IsReading || sListViewPDF->Items().Count() == 0) return;
    // The name is used as chosen: trimming it could replace a different file without asking.
    const std::string file = prompts_->ChooseSaveFile("Save PDF file list", kListFilter);
    if (file.empty()) return;
    std::vector<std::string> paths;
    for (int i = 0; i < sListViewPDF->Items().Count(); ++i) paths.push_back(sListViewPDF->Items()[i]->Caption());
    if (!WriteDocumentList(file, paths)) prompts_->Message("Couldn't write \"" + file + "\"!", mtError, {mbOK});
}

void TMainForm::AddDocumentItem(const std::string& path, int pages, const std::string& sizeText,
                                const std::string& password, bool ownerPassword) {
    TListItem* item = sListViewPDF->Items().Add();
    item->SetCaption(path);
    item->SubItems().Add(IntToStr(pages));
    item->SubItems().Add(sizeText);
    item->SubItems().Add("");
    item->SubItems().Add(password);
    if (ownerPassword) item->SubItems().Add(kOwnerPasswordMark);
    item->SetImageIndex(StatusPicture(kPictureWaiting, password));
    item->SetChecked(true);
    // Below a long list's last visible row it would come in out of sight.
    item->MakeVisible(false);
    UpdateListInfo();
}

void TMainForm::sListViewPDFChange(TObject*) {
    UpdateListInfo();
}

std::string TMainForm::LastSelectedPath() const {
    // Asks the list for its selected items only: asking each item for its state costs a
    // message, and the list info is updated after every change of the list.
    std::string path;
    for (TListItem* item = sListViewPDF->Selected(); item; item = sListViewPDF->GetNextItem(item, LVNI_SELECTED))
        path = item->Caption();
    return path;
}

void TMainForm::UpdateListInfo() {
    if (listInfoHeld_) return;
    const int count = sListViewPDF->Items().Count();
    int checked = 0;
    if (knownChecked_)
        checked = *knownChecked_;
    else
        for (int i = 0; i < count; ++i)
            if (sListViewPDF->Items()[i]->Checked()) ++checked;
    checkedCount_ = checked;
    Openlist1->SetEnabled(count == 0);
    Savelist1->SetEnabled(count > 0);
    const std::string selected = count > 0 ? LastSelectedPath() : std::string();
    if (!selected.empty()) Defaultviewer1->SetEnabled(true);
    shared_.PreviewLive = count > 0;
    sLabelListInfo->SetCaption(IntToStr(checked) + " / " + IntToStr(count));
    if (!shared_.IsExtracting) UpdatePreviewControls();
    if (!shared_.IsReading && !selected.empty() && selected != shared_.PreviewPath) {
        // The render of the newly selected document opens it in an object of its own.
        WaitForRender();
        FreeSharedPdfObject();
        CreateSharedPdfObject();
        UpdatePreviewControls();
    }
    UpdatePreviewPlaceholder();
    sPanel1Resize(this);
}

void TMainForm::sPanel1Resize(TObject*) {
    // The panel resizes while the description is still being read.
    if (!sPanel1 || !sLabelListInfo) return;
    // A width the window did not force on the list (the splitter's) is the one to give back.
    if (!fittingList_ && wantedListWidth_ != 0) wantedListWidth_ = sPanel1->Width();
    sLabelListInfo->SetLeft(sPanel1->Width() - sLabelListInfo->Width() - 8);
    // The path column takes what the list gains beyond its first width (it kept 317 pixels on a
    // widened list, the paths cut short beside blank room) and never goes below 317.
    if (firstListWidth_ != 0) {
        sListViewPDF->Columns().Items(0)->SetWidth(
            std::max(kPathColumnWidth, kPathColumnWidth + sPanel1->Width() - firstListWidth_));
    }
}

// Busy state.

std::vector<TControl*> TMainForm::OptionControls() const {
    return {sCheckBoxImagesEnabled,    sComboBoxImageFormat,  sCheckBoxTextEnabled,       sComboBoxTextFormat,
            sCheckBoxTextPageBreaks,   sComboBoxSizeFilter,   sDecimalSpinEditSizeFilter, sComboBoxDPI,
            sCheckBoxCreateSubfolders, sEditOutputPrefix,     sCheckBoxSeparatePages,     sBitBtnClearOutput,
            sFilenameEditOutput,       sSpeedButtonOpenFolder};
}

std::vector<TControl*> TMainForm::CommandControls(bool reading) const {
    std::vector<TControl*> commands{sBitBtnAddPDF,    sBitBtnAddFolder,   sBitBtnRemove,
                                    sBitBtnClear,     sTabSheetMenu,      sListViewPDF,
                                    sButtonSelectAll, sButtonDeselectAll, sButtonInverseSelection};
    // A run leaves Help and About usable; a reading shuts them too.
    if (reading) commands.insert(commands.end(), {sBitBtnHelp, sBitBtnAbout});
    return commands;
}

void TMainForm::EnterBusyState(bool reading, int gaugeMax) {
    savedOptionStates_.clear();
    for (TControl* control : OptionControls()) {
        savedOptionStates_.push_back(control->Enabled());
        control->SetEnabled(false);
    }
    for (TControl* control : CommandControls(reading)) control->SetEnabled(false);
    readingBusy_ = reading;
    if (reading) {
        // A reading keeps the picture and shuts the document buttons; paging is refused while it runs.
        UpdatePreviewControls();
    } else {
        shared_.PreviewLive = false;
        UpdatePreviewControls();
    }
    sLabelFXProcessing->SetCaption(reading ? "Reading PDF:" : "Processing:");
    sLabelFXProcessing->SetVisible(true);
    sLabelFXCurrentPDF->SetCaption("");
    sLabelFXCurrentPDF->SetLeft(sStatusBar1->Panels().Items(0)->Width() + sLabelFXProcessing->Width() - 2);
    sLabelFXCurrentPDF->SetVisible(true);
    sGaugeProcess->SetMaxValue(gaugeMax);
    sGaugeProcess->SetProgress(0);
    sGaugeProcess->SetShowText(true);
    sBitBtnStart->SetImageIndex(1);
    sBitBtnStart->SetCaption("Stop");
    if (sBitBtnStart->CanFocus()) sBitBtnStart->SetFocus();
}

void TMainForm::LeaveBusyState() {
    readingBusy_ = false;
    for (TControl* control : CommandControls(true)) control->SetEnabled(true);
    const std::vector<TControl*> options = OptionControls();
    for (std::size_t i = 0; i < options.size() && i < savedOptionStates_.size(); ++i)
        options[i]->SetEnabled(savedOptionStates_[i]);
    shared_.PreviewLive = true;
    sLabelFXProcessing->SetVisible(false);
    sLabelFXProcessing->SetCaption("Processing:");
    sLabelFXCurrentPDF->SetVisible(false);
    sGaugeProcess->SetShowText(false);
    sGaugeProcess->SetProgress(0);
    sBitBtnStart->SetImageIndex(0);
    sBitBtnStart->SetCaption("Start");
    sStatusBar1->Invalidate();
    UpdateListInfo();
    // A number typed into the pager meanwhile turned no page.
    ShowPreviewPageInPager();
}

void TMainForm::ShowStatusPath(const std::string& text) {
    const int room = sStatusBar1->Panels().Items(1)->Width() - sLabelFXProcessing->Width();
    const auto fits = [this, room](const std::string& caption) {
        sLabelFXCurrentPDF->SetCaption(caption);
        return sLabelFXCurrentPDF->Width() <= room;
    };
    // Counted in characters, not bytes: a cut inside a character would show a replacement glyph.
    const std::size_t length = CodePointCount(text);
    const std::string head = text.substr(0, ByteOffsetOfCodePoint(text, 12)) + "... ";
    const auto shortened = [&text, &head, length](std::size_t tail) {
        return head + text.substr(ByteOffsetOfCodePoint(text, length - tail));
    };
    sLabelFXCurrentPDF->SetVisible(false);
    if (!fits(text) && length > 1) {
        // The longest tail that fits, the shortest when none does. The label narrows as the tail
        // shortens, so halving the range finds the tail that dropping one character at a time
        // would end on, measuring a few captions instead of one per character.
        std::size_t longest = 1, candidate = length - 1;
        while (longest < candidate) {
            const std::size_t middle = longest + (candidate - longest + 1) / 2;
            if (fits(shortened(middle)))
                longest = middle;
            else
                candidate = middle - 1;
        }
        sLabelFXCurrentPDF->SetCaption(shortened(longest));
    }
    sLabelFXCurrentPDF->SetVisible(true);
    sStatusBar1->Invalidate();
}

// The run.

void TMainForm::sBitBtnStartClick(TObject*) {
    if (shared_.IsExtracting) {
        if (prompts_->Message("Are you sure you want to cancel the extraction?", mtConfirmation, {mbYes, mbNo}) !=
            mrYes)
            return;
        if (std::exchange(stopPending_, true)) {
            // The engine did not end by itself since the first Stop: end it.
            shared_.EngineStop->Cancel();
            return;
        }
        shared_.Conversion.Terminate();
        prompts_->Message("Process will terminated after the current document extraction!", mtWarning, {mbOK});
        return;
    }
    if (shared_.IsReading) {
        shared_.Reading.Terminate();
        return;
    }
    const int count = sListViewPDF->Items().Count();
    if (count == 0) {
        prompts_->Message("Add at least one PDF file to the list!", mtWarning, {mbOK});
        return;
    }
    bool anyChecked = false;
    for (int i = 0; i < count; ++i) anyChecked = anyChecked || sListViewPDF->Items()[i]->Checked();
    if (!anyChecked) {
        prompts_->Message("Please select at least one PDF file from the list!", mtWarning, {mbOK});
        return;
    }
    // A resolution no image format records would be dropped without a word. A text-only run
    // writes no image, whatever the disabled box still holds.
    const std::string dpi = ReadOptions().Dpi;
    if (sCheckBoxImagesEnabled->Checked() && dpi != "-" && !IsResolution(dpi)) {
        prompts_->Message(kDpiOutOfRangeText, mtWarning, {mbOK});
        return;
    }
    const std::string output = Trim(sFilenameEditOutput->Text());
    if (!output.empty() && FileExists(output)) {
        if (prompts_->Message(output + " already exists.\r\nDo you want to replace it?", mtConfirmation,
                              {mbYes, mbNo}) != mrYes)
            return;
        // The run needs a folder where the file is.
        if (!DeleteFile(output) || !CreateDir(output)) {
            prompts_->Message("Couldn't replace \"" + output + "\" by a folder!", mtError, {mbOK});
            return;
        }
    }
    UpdatePreviewPlaceholder();
    stopPending_ = false;
    shared_.EngineStop = std::make_shared<ProcessCancel>();
    auto* worker = new TConversionProcess(*this, shared_.EngineStop);
    worker->SetFreeOnTerminate(true);
    shared_.Conversion = worker->Ref();
    shared_.IsExtracting = true;
    worker->Start();
}

ExtractionOptions TMainForm::ReadOptions() const {
    // The boxes' checks read their texts trimmed, and so does the run: " PNG" passed as PNG and
    // then wrote TIFF. The prefix and the folder are trimmed where the run takes them.
    ExtractionOptions options;
    options.TextEnabled = sCheckBoxTextEnabled->Checked();
    options.ImagesEnabled = sCheckBoxImagesEnabled->Checked();
    options.TextFormat = Trim(sComboBoxTextFormat->Text());
    options.PageBreaks = sCheckBoxTextPageBreaks->Checked();
    options.SeparatePages = sCheckBoxSeparatePages->Checked();
    options.Prefix = sEditOutputPrefix->Text();
    options.OutputFolder = sFilenameEditOutput->Text();
    options.Subfolder = sCheckBoxCreateSubfolders->Checked();
    options.ImageFormat = Trim(sComboBoxImageFormat->Text());
    options.SizeFilter = Trim(sComboBoxSizeFilter->Text());
    options.SizeValue = Trim(sDecimalSpinEditSizeFilter->Text());
    options.Dpi = Trim(sComboBoxDPI->Text());
    options.StopOnError = Stoponerror1->Checked();
    return options;
}

int TMainForm::ItemCount() const {
    return sListViewPDF->Items().Count();
}

ListItemValues TMainForm::ItemValues(int index) const {
    TListItem* item = sListViewPDF->Items()[index];
    TStringList& sub = item->SubItems();
    const auto text = [&sub](int i) { return i < sub.Count() ? sub.Strings(i) : std::string(); };
    return {{item->Caption(), text(kSubItemPassword), text(kSubItemPages), text(kSubItemRange),
             text(kSubItemOwnerPassword) == kOwnerPasswordMark},
            item->Checked()};
}

void TMainForm::SetItemStatus(int index, int picture, bool succeeded) {
    TListItem* item = sListViewPDF->Items()[index];
    item->SetImageIndex(picture);
    if (succeeded && item->Checked()) {
        // Unchecking is a change of the list, whose change event updates the list info already.
        // A run does this once per document, so the count is taken as one less than shown
        // rather than asked of every item again.
        const ScopedAssign<std::optional<int>> known(knownChecked_, checkedCount_ - 1);
        item->SetChecked(false);
    } else {
        UpdateListInfo();
    }
}

void TMainForm::ShowCurrentItem(int index) {
    sListViewPDF->Items()[index]->MakeVisible(true);
}

void TMainForm::SetProgress(int value) {
    sGaugeProcess->SetShowText(true);
    sGaugeProcess->SetProgress(value);
}

bool TMainForm::OpenFolderWhenDone() const {
    return sSpeedButtonOpenFolder->Down();
}

std::string TMainForm::OutputFolderText() const {
    return sFilenameEditOutput->Text();
}

void TMainForm::ShowRunDone() {
    // Where the run named its documents: an empty status line said nothing of how the run ended.
    sLabelFXCurrentPDF->SetLeft(sStatusBar1->Panels().Items(0)->Width() + 4);
    sLabelFXCurrentPDF->SetCaption("Done.");
    sLabelFXCurrentPDF->SetVisible(true);
    sStatusBar1->Invalidate();
}

// Options.

void TMainForm::sComboBoxImageFormatChange(TObject*) {
    static const std::pair<const char*, const char*> kFormats[] = {{"BMP", " - Windows Bitmap File (*.BMP)"},
                                                                   {"JPEG", " - Independent JPEG Group (*.JPG)"},
                                                                   {"JPEG-2000", " - JPEG-2000 File Format (*.JP2)"},
                                                                   {"PNG", " - Portable Network Graphics (*.PNG)"},
                                                                   {"TIFF", " - Tagged Image File Format (*.TIFF)"}};
    const std::string text = Trim(sComboBoxImageFormat->Text());
    const char* description = nullptr;
    for (const auto& [name, about] : kFormats)
        if (text == name) description = about;
    if (!description) {
        if (text != "Original") sComboBoxImageFormat->SetText("Original");
        sComboBoxImageFormat->SetHint("Output image format: <b>Keep the original</b>");
        return;
    }
    sComboBoxImageFormat->SetHint("Forced output image format: <b>" + text + "</b>" + description);
}

void TMainForm::sComboBoxTextFormatChange(TObject*) {
    std::string text = Trim(sComboBoxTextFormat->Text());
    if (text != "Layout" && text != "Raw") sComboBoxTextFormat->SetText(text = "Layout");
    sComboBoxTextFormat->SetHint(text == "Layout"
                                     ? "Maintain (as best as possible) the<br>original physical layout of the text"
                                     : "Keep the text in content stream order");
}

void TMainForm::sCheckBoxImagesEnabledClick(TObject*) {
    const bool on = sCheckBoxImagesEnabled->Checked();
    sComboBoxImageFormat->SetEnabled(on);
    sComboBoxDPI->SetEnabled(on);
    sComboBoxSizeFilter->SetEnabled(on);
    sDecimalSpinEditSizeFilter->SetEnabled(on && Trim(sComboBoxSizeFilter->Text()) != "None");
    if (!on && !sCheckBoxTextEnabled->Checked()) sCheckBoxTextEnabled->SetChecked(true);
}

void TMainForm::sCheckBoxTextEnabledClick(TObject*) {
    const bool on = sCheckBoxTextEnabled->Checked();
    sComboBoxTextFormat->SetEnabled(on);
    sCheckBoxTextPageBreaks->SetEnabled(on);
    if (!on && !sCheckBoxImagesEnabled->Checked()) sCheckBoxImagesEnabled->SetChecked(true);
}

void TMainForm::sComboBoxDPIChange(TObject*) {
    const std::string text = Trim(sComboBoxDPI->Text());
    if (text != "-" && !TryStrToInt(text)) sComboBoxDPI->SetText("-");
    sComboBoxDPI->SetHint(Trim(sComboBoxDPI->Text()) == "-" ? "Output image's DPI<br>Keep the default" : "");
}

void TMainForm::sComboBoxSizeFilterChange(TObject*) {
    sComboBoxSizeFilter->SetHint("");
    const std::string text = Trim(sComboBoxSizeFilter->Text());
    if (text != "None" && text != "Smaller than" && text != "Larger than") sComboBoxSizeFilter->SetText("None");
    if (Trim(sComboBoxSizeFilter->Text()) == "None") {
        sDecimalSpinEditSizeFilter->SetEnabled(false);
        return;
    }
    sComboBoxSizeFilter->SetHint(std::string("Embedded image's X or Y dimension<br>is <b>") +
                                 (text == "Smaller than" ? "smaller" : "larger") + "</b> than the filter's value");
    sDecimalSpinEditSizeFilter->SetEnabled(true);
}

void TMainForm::sDecimalSpinEditSizeFilterChange(TObject*) {
    // While the user types, a text that is no number yet (emptied to type anew, a lone sign)
    // stays as typed: replacing it would put the caret before "16" and garble the number.
    // Leaving the box applies the rule.
    if (sDecimalSpinEditSizeFilter->Focused()) return;
    if (!TryStrToInt(Trim(sDecimalSpinEditSizeFilter->Text()))) sDecimalSpinEditSizeFilter->SetText("16");
}

void TMainForm::sCheckBoxCreateSubfoldersClick(TObject* sender) {
    if (!sCheckBoxCreateSubfolders->Checked() || !sFilenameEditOutput->Text().empty()) return;
    sCheckBoxCreateSubfolders->SetChecked(false);
    if (sender != sFilenameEditOutput)
        prompts_->Message("To use this function, please set the output folder first!", mtWarning, {mbOK});
}

void TMainForm::sFilenameEditOutputClick(TObject*) {
    sFilenameEditOutput->ClickButton();
    if (sBitBtnStart->CanFocus()) sBitBtnStart->SetFocus();
}

void TMainForm::sFilenameEditOutputChange(TObject*) {
    sFilenameEditOutput->SetHint(sFilenameEditOutput->Text());
    if (sFilenameEditOutput->Text().empty() && sCheckBoxCreateSubfolders->Checked())
        sCheckBoxCreateSubfoldersClick(sFilenameEditOutput);
}

void TMainForm::sBitBtnClearOutputClick(TObject*) {
    sFilenameEditOutput->SetText("");
    sFilenameEditOutput->SetHint("");
}

void TMainForm::sSpeedButtonOpenFolderClick(TObject*) {
    sSpeedButtonOpenFolder->SetHint(std::string("Open output folder after extraction<br>Status: <b>") +
                                    (sSpeedButtonOpenFolder->Down() ? "on" : "off") + "</b>");
}

void TMainForm::Stoponerror1Click(TObject*) {
    Stoponerror1->SetChecked(!Stoponerror1->Checked());
}

void TMainForm::CommandLineClick(TObject*) {
    const std::string text =
        "About command-line support\r\n\r\n  To using command-line mode, launch Parchcli.exe\r\n"
        "  from the software's folder to see how it works or\r\n  please visit this website:\r\n\r\n"
        "  http://" +
        shared_.WebDomain + "/\r\n";
    if (prompts_->Message(text, mtInformation, {mbOK, mbCancel}) == mrOk) ShellExecute("open", shared_.WebsiteAddress);
}

void TMainForm::Defaultviewer1Click(TObject*) {
    ShellExecute("open", Trim(LastSelectedPath()));
}

}  // namespace parch
