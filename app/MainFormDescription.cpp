/*
 * Describes the main window as a tree of component descriptions, each holding a class name, a
 * component name, property pairs, event-to-handler pairs and children. It also registers the
 * component classes under the names that tree uses. Every property value is text, and every
 * handler is named by its method's name as text. Small builders fix the look shared by buttons,
 * check boxes, combos and labels. The panel functions lay out the list on the left and the preview
 * and options on the right. MainFormDescription joins them under the page control and over the
 * status bar.
 */
#include "app/MainFormDescription.h"

#include <initializer_list>
#include <string>

#include "bitmap32/view/Image32.h"
#include "skin/controls/sBevel.h"
#include "skin/controls/sBitBtn.h"
#include "skin/controls/sButton.h"
#include "skin/controls/sCheckBox.h"
#include "skin/controls/sComboBox.h"
#include "skin/controls/sEdit.h"
#include "skin/controls/sFrameAdapter.h"
#include "skin/controls/sGauge.h"
#include "skin/controls/sGroupBox.h"
#include "skin/controls/sLabel.h"
#include "skin/controls/sListView.h"
#include "skin/controls/sPageControl.h"
#include "skin/controls/sPanel.h"
#include "skin/controls/sSpeedButton.h"
#include "skin/controls/sSpinEdit.h"
#include "skin/controls/sSplitter.h"
#include "skin/controls/sStatusBar.h"
#include "skin/controls/sTooledit.h"
#include "skin/engine/sConst.h"
#include "skin/engine/sSkinEngineClasses.h"

namespace parch {

namespace {

using Props = std::vector<std::pair<std::string, std::string>>;
using Events = std::vector<std::pair<std::string, std::string>>;

// Moves each part into the description in the order the aggregate declares them: class, name,
// properties, events, children. Events and children default to none.
TComponentDescription Control(std::string cls, std::string name, Props props, Events events = {},
                              std::vector<TComponentDescription> children = {}) {
    return {std::move(cls), std::move(name), std::move(props), std::move(events), std::move(children)};
}

// The tool buttons of the Operations tab are 90 by 50, with the glyph over the caption. Their
// lefts go in steps of 96 (8, 104, 200 and on), leaving 6 pixels between them. An empty handler
// leaves the button without OnClick.
TComponentDescription Button(std::string name, std::string caption, int left, std::string handler) {
    return Control("TsBitBtn", std::move(name),
                   {{"Left", std::to_string(left)},
                    {"Top", "6"},
                    {"Width", "90"},
                    {"Height", "50"},
                    {"Caption", caption},
                    {"Layout", "blGlyphTop"}},
                   handler.empty() ? Events{} : Events{{"OnClick", handler}});
}

// A stored check box carries its State; the skinned box ignores Checked while it loads.
TComponentDescription CheckBox(std::string name, std::string caption, int left, int top, int width, bool checked,
                               std::string hint, std::string handler) {
    // Every box is 20 high. "Hint" and "ShowHint" come only with a hint, and OnClick only with a
    // handler.
    Props props{{"Left", std::to_string(left)},
                {"Top", std::to_string(top)},
                {"Width", std::to_string(width)},
                {"Height", "20"},
                {"Caption", caption},
                {"State", checked ? "cbChecked" : "cbUnchecked"}};
    // Both pairs go in together, joined by the comma operator.
    if (!hint.empty()) props.push_back({"Hint", hint}), props.push_back({"ShowHint", "True"});
    return Control("TsCheckBox", std::move(name), props, handler.empty() ? Events{} : Events{{"OnClick", handler}});
}

TComponentDescription Combo(std::string name, std::string items, int left, int top, int width, std::string handler,
                            std::string hint = {}) {
    // ItemIndex 0 selects the first line of the items, so the image box starts at "Original" and
    // the size filter at "None". ShowHint is always on and OnChange always set, whatever the hint
    // and handler.
    Props props{{"Left", std::to_string(left)}, {"Top", std::to_string(top)}, {"Width", std::to_string(width)},
                {"Items.Text", items},          {"ItemIndex", "0"},           {"ShowHint", "True"}};
    if (!hint.empty()) props.push_back({"Hint", hint});
    return Control("TsComboBox", std::move(name), props, {{"OnChange", handler}});
}

// Only position and caption are set; every other property keeps the class's default.
TComponentDescription Label(std::string name, std::string caption, int left, int top) {
    return Control("TsLabel", std::move(name),
                   {{"Left", std::to_string(left)}, {"Top", std::to_string(top)}, {"Caption", caption}});
}

// The look properties follow position and caption, so the status bar's labels add colour and
// shadow without a builder of their own.
TComponentDescription LabelFX(std::string name, std::string caption, int left, int top, Props look) {
    Props props{{"Left", std::to_string(left)}, {"Top", std::to_string(top)}, {"Caption", caption}};
    props.insert(props.end(), look.begin(), look.end());
    return Control("TsLabelFX", std::move(name), props);
}

// The options under the preview, in the 186 pixels the window gives them beside a list of 540:
// the Image and Text groups on the left, the Extra Settings beside them, the output folder and
// Start in the row under both.
TComponentDescription OptionPanel() {
    // In numbers: Image spans tops 0 to 50 and Text 54 to 128, both 160 wide at left 4. Extra
    // Settings starts four pixels after them, at 168, and ends at 396. The output group fills 130
    // to 182 from 4 to 288, and Start fills 132 to 182 from 292 to 396, four pixels inside the 400
    // by 186 panel. The size spin starts disabled while its filter starts at "None". The open
    // button, made a toggle by GroupIndex and AllowAllUp, starts down.
    return Control(
        "TsPanel", "sPanel6",
        {{"Top", "326"}, {"Width", "400"}, {"Align", "alBottom"}, {"Height", "186"}, {"BevelOuter", "bvNone"}}, {},
        {Control("TsGroupBox", "sGroupBoxImage",
                 {{"Left", "4"}, {"Top", "0"}, {"Width", "160"}, {"Height", "50"}, {"Caption", "Image"}}, {},
                 {CheckBox("sCheckBoxImagesEnabled", "Format:", 8, 20, 62, true,
                           "Enable/disable image content extraction", "sCheckBoxImagesEnabledClick"),
                  // Wide enough for "JPEG-2000" beside the box's button.
                  Combo("sComboBoxImageFormat", "Original\nBMP\nJPEG\nJPEG-2000\nPNG\nTIFF\n", 74, 18, 82,
                        "sComboBoxImageFormatChange")}),
         Control("TsGroupBox", "sGroupBoxText",
                 {{"Left", "4"}, {"Top", "54"}, {"Width", "160"}, {"Height", "74"}, {"Caption", "Text"}}, {},
                 {CheckBox("sCheckBoxTextEnabled", "Format:", 8, 20, 62, true, "Enable/disable text content extraction",
                           "sCheckBoxTextEnabledClick"),
                  Combo("sComboBoxTextFormat", "Layout\nRaw\n", 74, 18, 82, "sComboBoxTextFormatChange"),
                  CheckBox("sCheckBoxTextPageBreaks", "Page Breaks", 8, 44, 120, true, "Insert page break characters",
                           "")}),
         Control("TsGroupBox", "sGroupBoxExtra",
                 {{"Left", "168"}, {"Top", "0"}, {"Width", "228"}, {"Height", "128"}, {"Caption", "Extra Settings"}},
                 {},
                 {Label("sLabelSizeFilter", "Image Size Filter:", 8, 20),
                  Combo("sComboBoxSizeFilter", "None\nSmaller than\nLarger than\n", 100, 16, 120,
                        "sComboBoxSizeFilterChange"),
                  Control("TsDecimalSpinEdit", "sDecimalSpinEditSizeFilter",
                          {{"Left", "100"}, {"Top", "39"}, {"Width", "56"}, {"Enabled", "False"}},
                          {{"OnChange", "sDecimalSpinEditSizeFilterChange"}}),
                  Label("sLabelPx", "px", 160, 43), Label("sLabelDPI", "Image's DPI:", 8, 66),
                  Combo("sComboBoxDPI", "-\n72\n96\n144\n150\n200\n300\n400\n600\n", 100, 62, 56, "sComboBoxDPIChange",
                        "Output image's DPI<br>Keep the default"),
                  CheckBox("sCheckBoxCreateSubfolders", "Create subfolders", 8, 84, 114, false,
                           "Create subfolder for each PDF", "sCheckBoxCreateSubfoldersClick"),
                  Label("sLabelPrefix", "Prefix:", 124, 87),
                  Control("TsEdit", "sEditOutputPrefix",
                          {{"Left", "160"},
                           {"Top", "84"},
                           {"Width", "60"},
                           {"ShowHint", "True"},
                           {"Hint", "Output file name's prefix<br><i>Example:</i> output"}}),
                  CheckBox("sCheckBoxSeparatePages", "Separate Pages", 8, 104, 114, false, "", "")}),
         Control("TsGroupBox", "sGroupBoxOutput",
                 {{"Left", "4"}, {"Top", "130"}, {"Width", "284"}, {"Height", "52"}, {"Caption", "Output Folder"}}, {},
                 {Control("TsBitBtn", "sBitBtnClearOutput",
                          {{"Left", "8"},
                           {"Top", "20"},
                           {"Width", "24"},
                           {"Height", "24"},
                           {"Caption", "X"},
                           {"ShowHint", "True"},
                           {"Hint", "Clear output folder"}},
                          {{"OnClick", "sBitBtnClearOutputClick"}}),
                  Control("TsDirectoryEdit", "sFilenameEditOutput",
                          {{"Left", "36"}, {"Top", "21"}, {"Width", "192"}, {"MaxLength", "255"}, {"ShowHint", "True"}},
                          {{"OnClick", "sFilenameEditOutputClick"}, {"OnChange", "sFilenameEditOutputChange"}}),
                  Control("TsSpeedButton", "sSpeedButtonOpenFolder",
                          {{"Left", "232"},
                           {"Top", "20"},
                           {"Width", "46"},
                           {"Height", "24"},
                           {"GroupIndex", "1"},
                           {"AllowAllUp", "True"},
                           {"Down", "True"},
                           {"Caption", "Open"},
                           {"ShowHint", "True"},
                           {"Hint", "Open output folder after extraction<br>Status: <b>on</b>"}},
                          {{"OnClick", "sSpeedButtonOpenFolderClick"}})}),
         Control("TsBitBtn", "sBitBtnStart",
                 {{"Left", "292"},
                  {"Top", "132"},
                  {"Width", "104"},
                  {"Height", "50"},
                  {"Caption", "Start"},
                  {"Font.Color", "$000D0D0F"},
                  {"Anchors", "[akTop,akRight]"}},
                 {{"OnClick", "sBitBtnStartClick"}})});
}

// The bar under the list: the three check buttons and, at its right end, the count.
TComponentDescription ListBar() {
    // Buttons 24 high at top 3 sit centred in the 30-pixel bar. Lefts 4, 84 and 172 leave 4 pixels
    // after widths 76 and 84. A hint is stored only when one is given; OnClick is always set.
    const auto button = [](std::string name, std::string caption, int left, int width, std::string hint,
                           std::string handler) {
        Props props{{"Left", std::to_string(left)},
                    {"Top", "3"},
                    {"Width", std::to_string(width)},
                    {"Height", "24"},
                    {"Caption", caption}};
        if (!hint.empty()) props.push_back({"Hint", hint});
        return Control("TsButton", std::move(name), props, {{"OnClick", handler}});
    };
    return Control(
        "TsPanel", "sPanel8", {{"Align", "alBottom"}, {"Height", "30"}, {"BevelOuter", "bvNone"}}, {},
        {button("sButtonSelectAll", "Select all", 4, 76, "Select all PDFs", "sButtonSelectAllClick"),
         button("sButtonDeselectAll", "Deselect all", 84, 84, "Deselect all PDFs", "sButtonDeselectAllClick"),
         button("sButtonInverseSelection", "Inverse selections", 172, 116, "", "sButtonInverseSelectionClick"),
         Control("TsLabel", "sLabelListInfo",
                 {{"Top", "8"}, {"Caption", "0 / 0"}, {"Hint", "Selected / All PDF files"}, {"ShowHint", "True"}})});
}

// The left half: the document list over its bar.
TComponentDescription ListPanel() {
    // The bar is aligned to the bottom and takes 30 pixels, and the list, aligned to the client,
    // fills what is left. The panel starts 540 wide and never goes under 466.
    return Control("TsPanel", "sPanel1",
                   {{"Align", "alLeft"}, {"Width", "540"}, {"Constraints.MinWidth", "466"}, {"BevelOuter", "bvNone"}},
                   {{"OnResize", "sPanel1Resize"}},
                   {ListBar(), Control("TsListView", "sListViewPDF",
                                       {{"Align", "alClient"},
                                        {"ViewStyle", "vsReport"},
                                        {"Checkboxes", "True"},
                                        {"RowSelect", "True"},
                                        {"ReadOnly", "True"},
                                        {"ColumnClick", "False"},
                                        {"Color", "clWhite"}},
                                       {{"OnClick", "sListViewPDFClick"}})});
}

// Two kinds of 14 by 14 page image sit at top 6. A button (hover false) starts disabled, with
// MouseMove and Click handlers named after it, such as "ImagePDFFirstPageClick". A border (hover
// true) starts hidden and gets no events at all.
TComponentDescription PageImage(std::string name, int left, bool hover) {
    Props props{{"Left", std::to_string(left)}, {"Top", "6"}, {"Width", "14"}, {"Height", "14"}, {"Cursor", "-21"}};
    Events events{{"OnMouseMove", name + "MouseMove"}};
    if (hover) {
        props.push_back({"Visible", "False"});
        events.clear();
    } else {
        props.push_back({"Enabled", "False"});
        events.push_back({"OnClick", name + "Click"});
    }
    return Control("TImage", std::move(name), props, events);
}

// The header over the preview: its title, and the two document buttons at its right end.
TComponentDescription PreviewHeader() {
    // Each document button is 110 wide and starts disabled. It keeps its distance from the right
    // edge: 286 + 110 ends at 396 in the 400-wide header.
    const auto documentButton = [](std::string name, std::string caption, int left) {
        // The handler's name is taken before the name moves into the description.
        Events events{{"OnClick", name + "Click"}};
        return Control("TsBitBtn", std::move(name),
                       {{"Left", std::to_string(left)},
                        {"Top", "3"},
                        {"Width", "110"},
                        {"Height", "24"},
                        {"Caption", caption},
                        {"Enabled", "False"},
                        {"Anchors", "[akTop,akRight]"}},
                       std::move(events));
    };
    // The title sits at 8, 8 in the 30-pixel header, and the buttons' top of 3 centres their 24
    // pixels in it.
    return Control("TsPanel", "sPanel5",
                   {{"Width", "400"}, {"Align", "alTop"}, {"Height", "30"}, {"BevelOuter", "bvNone"}}, {},
                   {Label("sLabelPreviewDocument", "Preview document", 8, 8),
                    documentButton("sBitBtnPreviewPrev", "Previous document", 172),
                    documentButton("sBitBtnPreviewNext", "Next document", 286)});
}

// The page bar: the page buttons round the pager, the zoom at its right end.
TComponentDescription PageBar() {
    // Each border image lies at the left of one page button (4, 22, 104, 122), and the pager spin
    // fills 40 to 100 between the two pairs. The zoom label, right-justified from 292 to 392,
    // starts hidden.
    return Control(
        "TsPanel", "sPanel10",
        {{"Top", "500"}, {"Width", "400"}, {"Align", "alBottom"}, {"Height", "27"}, {"BevelOuter", "bvNone"}},
        {{"OnMouseMove", "sPanel10MouseMove"}},
        {PageImage("ImagePDFFirstPage", 4, false), PageImage("ImagePDFPrevPage", 22, false),
         Control("TsDecimalSpinEdit", "sDecimalSpinEditPDFPager",
                 {{"Left", "40"}, {"Top", "3"}, {"Width", "60"}, {"Enabled", "False"}},
                 {{"OnChange", "sDecimalSpinEditPDFPagerChange"}}),
         PageImage("ImagePDFNextPage", 104, false), PageImage("ImagePDFLastPage", 122, false),
         PageImage("ImagePDFFirstPageBorder", 4, true), PageImage("ImagePDFPrevPageBorder", 22, true),
         PageImage("ImagePDFNextPagebBorder", 104, true), PageImage("ImagePDFLastPageBorder", 122, true),
         Control("TsLabel", "sLabelZoom",
                 {{"Left", "292"},
                  {"Top", "7"},
                  {"Width", "100"},
                  {"AutoSize", "False"},
                  {"Alignment", "taRightJustify"},
                  {"Anchors", "[akTop,akRight]"},
                  {"Caption", "Zoom: "},
                  {"Visible", "False"}})});
}

// The preview area: the page picture over a silver background inside a 4-pixel frame of plain
// images, the page bar under it.
TComponentDescription PreviewImagePanel() {
    // The page picture fills its panel, centred over silver at scale 1 with cubic resampling, and
    // starts hidden; a resize calls PreviewResize.
    const TComponentDescription image{"TImage32",
                                      "tImage32Preview",
                                      {{"Align", "alClient"},
                                       {"Bitmap.MasterAlpha", "0"},
                                       {"Bitmap.ResamplerClassName", "TKernelResampler"},
                                       {"Bitmap.Resampler.KernelClassName", "TCubicKernel"},
                                       {"Bitmap.Resampler.Kernel.Coeff", "-0.5"},
                                       {"Bitmap.Resampler.KernelMode", "kmDynamic"},
                                       {"Bitmap.Resampler.TableSize", "32"},
                                       {"BitmapAlign", "baCenter"},
                                       {"Color", "clSilver"},
                                       {"ParentColor", "False"},
                                       {"Scale", "1.0"},
                                       {"ScaleMode", "smScale"},
                                       {"TabOrder", "0"},
                                       {"Visible", "False"}},
                                      {{"OnResize", "PreviewResize"}},
                                      {}};
    // Top and bottom frames are 4 high and side frames 4 wide: "alLeft" gives Width 4, "alTop"
    // gives Height 4.
    const auto frame = [](std::string name, std::string align) {
        const bool across = align == "alTop" || align == "alBottom";
        // Under the frame's lower edge comes the page bar, which lies further down.
        return Control("TImage", std::move(name),
                       {{"Top", "400"}, {"Align", std::move(align)}, {across ? "Height" : "Width", "4"}});
    };
    // The page bar (alBottom, Top 500) and the four 4-pixel frames surround the lowered content
    // panel, which holds the picture and fills the rest. The area never gets under 120 high.
    return Control("TsPanel", "sPanelPreviewImage",
                   {{"Align", "alClient"}, {"Constraints.MinHeight", "120"}, {"BevelOuter", "bvNone"}}, {},
                   {PageBar(), frame("ImagePreviewFrameTop", "alTop"), frame("ImagePreviewFrameBottom", "alBottom"),
                    frame("ImagePreviewFrameLeft", "alLeft"), frame("ImagePreviewFrameRight", "alRight"),
                    Control("TsPanel", "sPanelContent",
                            {{"Align", "alClient"}, {"BevelOuter", "bvLowered"}, {"Caption", ""}}, {}, {image})});
}

// The right half: header, preview and options from top to bottom. The panels are described at
// the width the window gives them (944 less the list and the splitter), so what is anchored to
// their right edges keeps its distance from there.
TComponentDescription PreviewAndOptionsPanel() {
    // The options, aligned to the bottom at 186 high, and the 30-pixel header leave the rest to
    // the preview area. The panel itself never goes under 390 wide, the same as the splitter's
    // MinSize.
    return Control("TsPanel", "sPanel4",
                   {{"Left", "544"},
                    {"Width", "400"},
                    {"Align", "alClient"},
                    {"Constraints.MinWidth", "390"},
                    {"BevelOuter", "bvNone"}},
                   {}, {PreviewHeader(), OptionPanel(), PreviewImagePanel()});
}

// The skin manager as the window stores it: the internal skin, the fades of forms, dialogs and
// pages, the extended border window, and the foreign control classes it skins as its own.
TComponentDescription SkinManager() {
    // Foreign classes by kind, one class a line.
    const auto classes = [](std::initializer_list<const char*> names) {
        // Names are joined by CRLF with none at the end: {"TComboBox", "TColorBox"} gives
        // "TComboBox\r\nTColorBox".
        std::string lines;
        for (const char* name : names) lines += lines.empty() ? name : std::string("\r\n") + name;
        return lines;
    };
    // The internal skin is stored under kInternalSkinName and also chosen as SkinName, so that
    // skin is the one in use; its data is named by "#" and the resource number. The form, dialog
    // and page fades are set to 100 each, and minimizing has none.
    return Control("TsSkinManager", "sSkinManager1",
                   {{"ExtendedBorders", "True"},
                    {"AnimEffects.Buttons.Events", "[beMouseLeave,beMouseDown,beMouseUp]"},
                    {"AnimEffects.DialogShow.Time", "100"},
                    {"AnimEffects.FormShow.Time", "100"},
                    {"AnimEffects.FormHide.Time", "100"},
                    {"AnimEffects.DialogHide.Time", "100"},
                    {"AnimEffects.Minimizing.Active", "False"},
                    {"AnimEffects.PageChange.Time", "100"},
                    {"InternalSkins.0.Name", kInternalSkinName},
                    {"InternalSkins.0.Shadow1Color", "clBlack"},
                    {"InternalSkins.0.Shadow1Offset", "0"},
                    {"InternalSkins.0.Shadow1Transparency", "0"},
                    {"InternalSkins.0.Data", "#" + std::to_string(kInternalSkinResource)},
                    {"MenuSupport.IcoLineSkin", "ICOLINE"},
                    {"MenuSupport.ExtraLineFont.Color", "clWindowText"},
                    {"MenuSupport.ExtraLineFont.Height", "-11"},
                    {"MenuSupport.ExtraLineFont.Name", "MS Sans Serif"},
                    {"SkinDirectory", "c:\\Skins"},
                    {"SkinName", kInternalSkinName},
                    {"SkinInfo", "7.2"},
                    {"ThirdParty.ThirdEdits", classes({"TEdit", "TMemo", "TMaskEdit", "TLabeledEdit", "THotKey",
                                                       "TListBox", "TCheckListBox", "TRichEdit", "TDateTimePicker"})},
                    {"ThirdParty.ThirdButtons", "TButton"},
                    {"ThirdParty.ThirdBitBtns", "TBitBtn"},
                    {"ThirdParty.ThirdCheckBoxes", classes({"TCheckBox", "TRadioButton", "TGroupButton"})},
                    {"ThirdParty.ThirdComboBoxes", classes({"TComboBox", "TColorBox"})},
                    {"ThirdParty.ThirdGrids", classes({"TStringGrid", "TDrawGrid"})},
                    {"ThirdParty.ThirdGroupBoxes", classes({"TGroupBox", "TRadioGroup"})},
                    {"ThirdParty.ThirdListViews", "TListView"},
                    {"ThirdParty.ThirdPanels", "TPanel"},
                    {"ThirdParty.ThirdTreeViews", "TTreeView"},
                    {"ThirdParty.ThirdPageControl", "TPageControl"},
                    {"ThirdParty.ThirdTabControl", "TTabControl"},
                    {"ThirdParty.ThirdToolBar", "TToolBar"},
                    {"ThirdParty.ThirdStatusBar", "TStatusBar"},
                    {"ThirdParty.ThirdSpeedButton", "TSpeedButton"},
                    {"ThirdParty.ThirdScrollControl", "TScrollBox"},
                    {"ThirdParty.ThirdUpDown", "TUpDown"}});
}

}  // namespace

// Ties each skinned control class to the text the descriptions give as its class, such as
// "TsBitBtn". The image-view and skin-engine classes are registered by the two calls first.
void RegisterMainFormClasses() {
    RegisterImageViewClasses();
    RegisterSkinEngineClasses();
    RegisterComponentClass<TsBevel>("TsBevel");
    RegisterComponentClass<TsBitBtn>("TsBitBtn");
    RegisterComponentClass<TsButton>("TsButton");
    RegisterComponentClass<TsCheckBox>("TsCheckBox");
    RegisterComponentClass<TsComboBox>("TsComboBox");
    RegisterComponentClass<TsDecimalSpinEdit>("TsDecimalSpinEdit");
    RegisterComponentClass<TsDirectoryEdit>("TsDirectoryEdit");
    RegisterComponentClass<TsEdit>("TsEdit");
    RegisterFrameAdapterClass();
    RegisterComponentClass<TsGauge>("TsGauge");
    RegisterComponentClass<TsGroupBox>("TsGroupBox");
    RegisterComponentClass<TsLabel>("TsLabel");
    RegisterComponentClass<TsLabelFX>("TsLabelFX");
    RegisterComponentClass<TsListView>("TsListView");
    RegisterComponentClass<TsPageControl>("TsPageControl");
    RegisterComponentClass<TsPanel>("TsPanel");
    RegisterComponentClass<TsSpeedButton>("TsSpeedButton");
    RegisterComponentClass<TsSplitter>("TsSplitter");
    RegisterComponentClass<TsStatusBar>("TsStatusBar");
    RegisterComponentClass<TsTabSheet>("TsTabSheet");
}

TComponentDescription MainFormDescription() {
    // The children in order: the skin manager, the page control 90 high on top, the status bar 24
    // high at the bottom, the 540-wide list on the left, and the 4-pixel splitter at 540 right
    // after it. The preview half fills the rest. The Help button and the status bar's web label
    // share the OpenWebsite handler.
    return Control("TMainForm", "MainForm",
                   {{"Caption", "Parchwise"},
                    {"Width", "952"},
                    {"Height", "656"},
                    {"Position", "poDesktopCenter"},
                    {"ShowHint", "True"},
                    {"KeyPreview", "True"}},
                   {{"OnCreate", "FormCreate"},
                    {"OnDestroy", "FormDestroy"},
                    {"OnCloseQuery", "FormCloseQuery"},
                    {"OnResize", "ResizeMainForm"}},
                   // The manager comes first: every skinned control finds its section in the loaded skin.
                   {SkinManager(),
                    Control("TsPageControl", "sPageControl", {{"Align", "alTop"}, {"Height", "90"}}, {},
                            {Control("TsTabSheet", "sTabSheetMenu", {{"Caption", "Menu        "}}),
                             Control("TsTabSheet", "sTabSheetEdit", {{"Caption", "Operations   "}}, {},
                                     {Button("sBitBtnAddPDF", "Add PDF", 8, "sBitBtnAddPDFClick"),
                                      Button("sBitBtnAddFolder", "Add Folder", 104, "sBitBtnAddFolderClick"),
                                      Button("sBitBtnRemove", "Remove", 200, "sBitBtnRemoveClick"),
                                      Button("sBitBtnClear", "Clear", 296, "sBitBtnClearClick"),
                                      Button("sBitBtnHelp", "Help", 392, "OpenWebsite"),
                                      Button("sBitBtnAbout", "About", 488, "sBitBtnAboutClick")})}),
                    Control("TsStatusBar", "sStatusBar1", {{"Top", "600"}, {"Align", "alBottom"}, {"Height", "24"}}, {},
                            {Control("TsGauge", "sGaugeProcess",
                                     {{"Left", "2"},
                                      {"Top", "3"},
                                      {"Width", "290"},
                                      {"Height", "18"},
                                      {"ShowText", "False"},
                                      {"Suffix", "%"},
                                      {"Progress", "0"}}),
                             // The path goes at the gauge's panel width plus this label's width less 2, so
                             // this label starts where that panel ends: its text then ends a shadow's width
                             // before the path's text begins.
                             LabelFX("sLabelFXProcessing", "Processing:", 294, 5,
                                     {{"Kind.Color", "clYellow"}, {"Shadow.Color", "clMaroon"}}),
                             LabelFX("sLabelFXCurrentPDF", "", 370, 5, {{"Shadow.BlurCount", "1"}}),
                             Control("TsLabelFX", "sLabelFXWebpage",
                                     {{"Left", "860"}, {"Top", "5"}, {"Cursor", "-21"}, {"Font.Style", "[fsBold]"}},
                                     {{"OnClick", "OpenWebsite"}})}),
                    ListPanel(),
                    // Dragged, the bar leaves the preview half at least 390 wide and never snaps the list
                    // away; the list panel's own constraint keeps it at 466 or more.
                    Control("TsSplitter", "sSplitter1",
                            {{"Left", "540"},
                             {"Width", "4"},
                             {"Align", "alLeft"},
                             {"ShowGrip", "True"},
                             {"MinSize", "390"},
                             {"AutoSnap", "False"}}),
                    PreviewAndOptionsPanel()});
}

}  // namespace parch
