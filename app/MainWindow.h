#pragma once
// Parchdesk's main window: the document list, the extraction options, Start/Stop and the
// status bar; the state the window shares with its workers; the busy state that a reading or
// an extraction run holds.

#include "app/DesktopExtraction.h"
#include "app/DesktopPrompts.h"
#include "app/WorkerWindows.h"
#include "framework/CustomDraw.h"
#include "framework/Forms.h"
#include "framework/Thread.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace parch {

class TAboutDialog;
class TImage;
class TsAlphaImageList;
class TImage32;
class TListItem;
class TCustomListView;
class TMenuItem;
class TPopupMenu;
class TPicture;
class TScrivlet0813;
class ProcessCancel;
class TsBitBtn;
class TsButton;
class TsCheckBox;
class TsComboBox;
class TsDecimalSpinEdit;
class TsDirectoryEdit;
class TsEdit;
class TsGauge;
class TsHintManager;
class TsLabel;
class TsLabelFX;
class TsListView;
class TsPageControl;
class TsPanel;
class TsSkinManager;
class TsSkinProvider;
class TsSpeedButton;
class TsStatusBar;
class TsTabSheet;

// Set by the program block before the main window is made; the window reads it in FormCreate.
struct DesktopSetup {
    std::string ProgramFolder;
    DesktopPrompts* Prompts = nullptr;  // not owned; the standard dialogs when null
};
extern DesktopSetup PendingDesktopSetup;

class TMainForm : public TForm,
                  public ReadingWindow,
                  public ConversionWindow,
                  public PreviewWindow,
                  public WebCheckWindow {
public:
    explicit TMainForm(TComponent* owner);
    ~TMainForm() override;

    DesktopShared& Shared() override { return shared_; }
    DesktopPrompts& Prompts() override { return *prompts_; }

    // Event handlers of the description.
    void FormCreate(TObject* sender);
    void FormDestroy(TObject* sender);
    void FormCloseQuery(TObject* sender, bool& canClose);
    void ResizeMainForm(TObject* sender);
    // Keeps the list's count 8 pixels from the list panel's right edge.
    void sPanel1Resize(TObject* sender);
    void sBitBtnAddPDFClick(TObject* sender);
    void sBitBtnAddFolderClick(TObject* sender);
    void sBitBtnStartClick(TObject* sender);
    void Openlist1Click(TObject* sender);
    void Savelist1Click(TObject* sender);
    void sListViewPDFChange(TObject* sender);
    void sComboBoxImageFormatChange(TObject* sender);
    void sComboBoxTextFormatChange(TObject* sender);
    void sCheckBoxImagesEnabledClick(TObject* sender);
    void sCheckBoxTextEnabledClick(TObject* sender);
    void sComboBoxDPIChange(TObject* sender);
    void sComboBoxSizeFilterChange(TObject* sender);
    void sDecimalSpinEditSizeFilterChange(TObject* sender);
    void sCheckBoxCreateSubfoldersClick(TObject* sender);
    void sFilenameEditOutputClick(TObject* sender);
    void sFilenameEditOutputChange(TObject* sender);
    void sBitBtnClearOutputClick(TObject* sender);
    void sSpeedButtonOpenFolderClick(TObject* sender);
    void Stoponerror1Click(TObject* sender);
    void CommandLineClick(TObject* sender);
    void Defaultviewer1Click(TObject* sender);

    // The page preview.
    void SelectPDFFromList(TObject* sender, TListItem* item, bool selected);
    void StartPageRender(const std::string& path, const std::string& password);
    // The render worker's synchronous step: opens the path (when not empty) in SharedPdf,
    // sets the pager's maximum and shows page PreviewPage, or reports why it cannot.
    void ShowPreviewPage(const std::string& path, const std::string& password) override;
    void PreviewResize(TObject* sender);
    void sDecimalSpinEditPDFPagerChange(TObject* sender);
    void sDecimalSpinEditPDFPagerUpClick();
    void sDecimalSpinEditPDFPagerDownClick();
    void ImagePDFFirstPageClick(TObject* sender);
    void ImagePDFPrevPageClick(TObject* sender);
    void ImagePDFNextPageClick(TObject* sender);
    void ImagePDFLastPageClick(TObject* sender);
    void sBitBtnPreviewPrevClick(TObject* sender);
    void sBitBtnPreviewNextClick(TObject* sender);
    void UpdatePreviewControls();
    void UpdatePreviewPlaceholder();
    void ClearPreview();
    int SharedPageCount() const;

    // List commands, menu and keys.
    void sButtonSelectAllClick(TObject* sender);
    void sButtonDeselectAllClick(TObject* sender);
    void sButtonInverseSelectionClick(TObject* sender);
    void Successful1Click(TObject* sender);
    void Unsuccessfull1Click(TObject* sender);
    void Waiting1Click(TObject* sender);
    void sBitBtnRemoveClick(TObject* sender);
    void sBitBtnClearClick(TObject* sender);
    void Removeduplications1Click(TObject* sender);
    void sListViewPDFClick(TObject* sender);
    void Settoall1Click(TObject* sender);
    void Clearall1Click(TObject* sender);
    void Showgrid1Click(TObject* sender);
    void UpdateGridLines() override;
    void sListViewPDFCustomDrawItem(TCustomListView* sender, TListItem* item, TCustomDrawState state,
                                    bool& defaultDraw);
    // The "Help" button, the "Website" item and the status bar's web label.
    void OpenWebsite(TObject* sender);
    void Videotutorial1Click(TObject* sender);
    void Feedback1Click(TObject* sender);
    void Exit1Click(TObject* sender);
    void sBitBtnAboutClick(TObject* sender);
    void FormShortCut(TMessage& message, bool& handled);

    void ListViewWindowProc(TMessage& message);
    // Files dropped on the list.
    void HandleDroppedFiles(const std::vector<std::string>& names);
    // Starts a reading worker on the paths.
    void StartReading(std::vector<std::string> paths);
    void UpdateListInfo();

    // Busy state, entered and left on the GUI thread by the worker that owns it.
    void EnterBusyState(bool reading, int gaugeMax) override;
    void LeaveBusyState() override;
    void ShowStatusPath(const std::string& text) override;

    // For the workers, on the GUI thread.
    ExtractionOptions ReadOptions() const override;
    int ItemCount() const override;
    ListItemValues ItemValues(int index) const override;
    // ownerPassword: the password opened the document as its owner's.
    void AddDocumentItem(const std::string& path, int pages, const std::string& sizeText, const std::string& password,
                         bool ownerPassword = false) override;
    // Sets the status picture; a success also clears the check.
    void SetItemStatus(int index, int picture, bool succeeded) override;
    void ShowCurrentItem(int index) override;
    void SetProgress(int value) override;
    bool OpenFolderWhenDone() const override;
    std::string OutputFolderText() const override;
    void ShowRunDone() override;
    // The web check found a tutorial: the "Video tutorial" item shows.
    void ShowVideoTutorialItem() override;

    // The controls, by their names in the description.
    TsListView* sListViewPDF = nullptr;
    TsBitBtn* sBitBtnAddPDF = nullptr;
    TsBitBtn* sBitBtnAddFolder = nullptr;
    TsBitBtn* sBitBtnStart = nullptr;
    TsPageControl* sPageControl = nullptr;
    TsTabSheet* sTabSheetMenu = nullptr;
    TsTabSheet* sTabSheetEdit = nullptr;
    TsBitBtn* sBitBtnRemove = nullptr;
    TsBitBtn* sBitBtnClear = nullptr;
    TsBitBtn* sBitBtnHelp = nullptr;
    TsBitBtn* sBitBtnAbout = nullptr;
    TsButton* sButtonSelectAll = nullptr;
    TsButton* sButtonDeselectAll = nullptr;
    TsButton* sButtonInverseSelection = nullptr;
    TsBitBtn* sBitBtnClearOutput = nullptr;
    TsPanel* sPanel1 = nullptr;
    TsLabel* sLabelListInfo = nullptr;
    TsCheckBox* sCheckBoxImagesEnabled = nullptr;
    TsComboBox* sComboBoxImageFormat = nullptr;
    TsCheckBox* sCheckBoxTextEnabled = nullptr;
    TsComboBox* sComboBoxTextFormat = nullptr;
    TsCheckBox* sCheckBoxTextPageBreaks = nullptr;
    TsComboBox* sComboBoxSizeFilter = nullptr;
    TsDecimalSpinEdit* sDecimalSpinEditSizeFilter = nullptr;
    TsComboBox* sComboBoxDPI = nullptr;
    TsCheckBox* sCheckBoxCreateSubfolders = nullptr;
    TsEdit* sEditOutputPrefix = nullptr;
    TsCheckBox* sCheckBoxSeparatePages = nullptr;
    TsDirectoryEdit* sFilenameEditOutput = nullptr;
    TsSpeedButton* sSpeedButtonOpenFolder = nullptr;
    TsStatusBar* sStatusBar1 = nullptr;
    TsLabelFX* sLabelFXProcessing = nullptr;
    TsLabelFX* sLabelFXCurrentPDF = nullptr;
    TsLabelFX* sLabelFXWebpage = nullptr;
    TPopupMenu* PopupMenu1 = nullptr;
    // The skinned look: the manager with the internal skin, the form's provider, the hints.
    TsSkinManager* sSkinManager1 = nullptr;
    TsSkinProvider* sSkinProvider1 = nullptr;
    TsHintManager* sHintManager1 = nullptr;
    TMenuItem* Openlist1 = nullptr;
    TMenuItem* Savelist1 = nullptr;
    TMenuItem* Defaultviewer1 = nullptr;
    TMenuItem* Showgrid1 = nullptr;
    TMenuItem* Stoponerror1 = nullptr;
    TMenuItem* Videotutorial1 = nullptr;
    TMenuItem* CommandLine1 = nullptr;
    TsGauge* sGaugeProcess = nullptr;
    TsPanel* sPanelContent = nullptr;
    TsPanel* sPanel10 = nullptr;
    TImage32* tImage32Preview = nullptr;
    TsLabel* sLabelZoom = nullptr;
    TsBitBtn* sBitBtnPreviewPrev = nullptr;
    TsBitBtn* sBitBtnPreviewNext = nullptr;
    TsDecimalSpinEdit* sDecimalSpinEditPDFPager = nullptr;
    // The About box while it is shown.
    TAboutDialog* AboutBox = nullptr;
    // First, previous, next, last page; and their hover pictures.
    std::array<TImage*, 4> PageButtons{};
    std::array<TImage*, 4> PageButtonBorders{};

private:
    void FindControls();
    void SetUpSpinEdits();
    void CreateSkinProvider();
    void CreateHintManager();
    void BuildPopupMenu();
    void SetUpPageControl();
    std::vector<TControl*> OptionControls() const;
    std::vector<TControl*> CommandControls(bool reading) const;
    void StopWorkersAndWait();
    void ReportRegistryError(const std::string& what);
    void SetUpLeastSizes();
    void ApplyLeastSize();
    void KeepPreviewHalfWidth();
    std::string LastSelectedPath() const;

    void SetEveryCheck(const std::function<bool(TListItem&)>& checked);
    void CheckByStatus(int firstPicture);
    void StartWebCheck();
    void FindPreviewControls();
    void CreateSharedPdfObject();
    void FreeSharedPdfObject();
    void ShowPreviewError(const std::string& message);
    void SetPager(int value);
    // The pager shows the page shown, unless the user is still typing a number into it.
    void ShowPreviewPageInPager();
    bool PagerBeingTyped() const;
    bool PreviewRefused() const;
    void ShowHoverPicture(int button);
    void RestorePageButtonPictures();
    void WaitForRender();

    TWndMethod previousListProc_;
    // The preview half and the client size below which controls would be cut or overlap.
    TWinControl* previewHalf_ = nullptr;
    SIZE leastClient_{};
    // The list's width as the form or the splitter set it, which a narrower window takes from
    // and a wider one gives back; 0 until the window is first sized.
    int wantedListWidth_ = 0;
    int firstListWidth_ = 0;  // the list panel's width as the form laid it out
    bool fittingList_ = false;
    // Owned by the form as components.
    TsAlphaImageList* statusPictures_ = nullptr;
    TsAlphaImageList* startPictures_ = nullptr;
    TsAlphaImageList* ribbonPictures_ = nullptr;
    // The PDF object of the preview; used on the GUI thread only.
    std::unique_ptr<TScrivlet0813> SharedPdf;
    std::array<std::unique_ptr<TPicture>, 4> PageButtonPictures;
    DesktopShared shared_;
    DesktopPrompts standardPrompts_;
    DesktopPrompts* prompts_ = &standardPrompts_;
    std::vector<bool> savedOptionStates_;
    std::vector<bool> savedCommandStates_;
    bool stopPending_ = false;
    // A reading holds the busy state: the document buttons stay shut while its items arrive.
    bool readingBusy_ = false;
    // The checked items as the list info last showed them; set, knownChecked_ is what the next
    // update shows, known without asking each item (a message per item).
    int checkedCount_ = 0;
    std::optional<int> knownChecked_;
    bool listInfoHeld_ = false;  // while every check is set: updated once at the end
};

}  // namespace parch
