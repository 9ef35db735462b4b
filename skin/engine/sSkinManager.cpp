/*
 * Loads skins from packs, skin folders, editor text or stored data into the manager's tables, then
 * applies, repaints or removes them across the program's forms by broadcasting skin commands.
 * Reading runs from SetSkinName or ReloadSkin through LoadNamedSkin to the pack, folder or stored
 * loader and then ReadTables, which also tints the result. UpdateSkin then announces the tables to
 * every form, and RepaintForms freezes, refreshes and unfreezes the forms with an optional change
 * animation. The first manager constructed becomes the default unless SetIsDefault moves that
 * role; the default hooks the application window for minimize, restore, refresh and popup-border
 * messages and installs the creation hook. The manager also tracks one hot windowed control or
 * plain window and one hot graphic control, sending each of them mouse-entered and mouse-left
 * commands.
 */
#include "skin/engine/sSkinManager.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <utility>

#include "base/ScopedAssign.h"
#include "base/ComponentWatch.h"
#include "base/NumberText.h"
#include "base/ScopeExit.h"
#include "base/StringList.h"
#include "base/SysUtils.h"
#include "framework/Application.h"
#include "framework/Forms.h"
#include "framework/Menus.h"
#include "framework/Screen.h"
#include "framework/graphics/Graphics.h"
#include "platform/win/Messages.h"
#include "platform/win/Focus.h"
#include "platform/win/Painting.h"
#include "platform/win/PopupMenus.h"
#include "platform/win/Resources.h"
#include "platform/win/WinMessages.h"
#include "platform/win/WinUser.h"
#include "platform/win/WindowLife.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowTree.h"
#include "platform/os/Files.h"
#include "platform/win/SystemValues.h"
#include "resources/EmbeddedResources.h"
#include "skin/engine/acPNG.h"
#include "skin/engine/acSkinPack.h"
#include "skin/engine/acSystemSettings.h"
#include "skin/engine/acWindowHelpers.h"
#include "skin/engine/sAnimations.h"
#include "skin/engine/sBitmapUtils.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sControlQueries.h"
#include "skin/engine/sFormServices.h"
#include "skin/engine/sGlow.h"
#include "skin/engine/sSkinTint.h"
#include "skin/engine/sSkinnedForms.h"
#include "skin/engine/sVclUtils.h"

namespace parch {

// Raised by ReloadSkin and SetSkinName through ScopedAssign only for the span of a skin read.
bool SkinLoading = false;
// Raised only while UpdateSkin broadcasts the skin-loaded command to all forms.
bool SkinApplying = false;
// Raised only for that same broadcast inside UpdateSkin.
bool SkinBroadcastActive = false;
// Set by ReceiveEditorSkin and never cleared here; once set, LoadNamedSkin called with
// followEditorLink prefers a skin folder over a pack of the same name.
bool EditorLinkActive = false;

namespace {

// The manager that hooks the application window and installs the creation hook; set by the first
// constructor or by SetIsDefault, and emptied by its own destructor.
TsSkinManager* defaultManager = nullptr;

const char* const kOptionsFile = "Options.dat";
const char* const kPackExtension = ".vlz";

// Adds a trailing '/' to a non-empty folder; an empty folder stays empty, so callers can still
// tell that there is no folder.
std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

// Cuts the last folder off a slash-ended path by finding the slash before the trailing one:
// "C:/App/bin/" (size 11) searches back from index 9, finds the '/' at 6 and gives "C:/App/". A
// one-character path, or one with no earlier slash, comes back unchanged.
std::string ParentFolder(const std::string& folderWithSlash) {
    if (folderWithSlash.size() <= 1) return folderWithSlash;
    size_t cut = folderWithSlash.rfind('/', folderWithSlash.size() - 2);
    return cut == std::string::npos ? folderWithSlash : folderWithSlash.substr(0, cut + 1);
}

// True for "C:..." style paths; ResolveSkinDirectoryAgainst refuses such paths.
bool HasDriveLetter(const std::string& path) {
    return path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
}

}  // namespace

// Reads the process's own command line from /proc/self/cmdline, where arguments are separated by
// NUL bytes, and drops the first entry. A missing file gives an empty list. A trailing NUL adds no
// empty argument: for "a\0b\0" the loop takes "a" and "b" and stops once start reaches 4.
std::vector<std::string> ProgramArguments() {
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> arguments;
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\0', start);
        if (end == std::string::npos) end = all.size();
        arguments.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    if (!arguments.empty()) arguments.erase(arguments.begin());
    return arguments;
}

namespace {

// Reads the command line again on every call; only the version gate uses it.
bool TestSwitchGiven() {
    return HasCommandLineSwitch(ProgramArguments(), "/actest");
}

// Drops a trailing pack extension so the name can match a skin folder or stored skin: "Ocean.vlz"
// becomes "Ocean". The length test keeps a bare ".vlz" as it is.
std::string StripPackExtension(const std::string& name) {
    if (name.size() > 4 && EndsText(kPackExtension, name)) return name.substr(0, name.size() - 4);
    return name;
}

// Two process-wide pictures behind the shadow accessors: 0 selects the active one, any other value
// the inactive one.
TBitmap& ShadowPicture(int which) {
    static TBitmap active;
    static TBitmap inactive;
    return which == 0 ? active : inactive;
}

// Holds 16 until StartSkinEngine replaces it with the system's horizontal scroll-bar arrow width.
int scrollBarArrowWidth = 16;

// The embedded shadow becomes a raw-data resource of the program (where form descriptions find
// it by name) and is read from there.
void LoadShadowPicture(const char* resource, TBitmap& picture) {
    // The bytes are registered once; later calls find them already among the program's resources
    // and skip the embedded read.
    if (ResourceBytes(nullptr, resource, RT_RCDATA).empty()) {
        std::optional<std::string> embedded = ReadEmbeddedResource(std::string_view(resource));
        if (!embedded) return;
        RegisterResource(nullptr, RT_RCDATA, resource, std::move(*embedded));
    }
    std::string_view bytes = ResourceBytes(nullptr, resource, RT_RCDATA);
    // When no bytes are found either way, the picture is left as it was; InitShadowTemplates
    // treats an empty picture as no shadow.
    if (bytes.empty()) return;
    TStringStream stream{std::string(bytes)};
    TPNGGraphic png;
    png.LoadFromStream(stream);
    picture.Assign(&png);
}

}  // namespace

// Compares each argument after lowering it, so the switch passed in must already be lower case:
// "/ACTEST" matches "/actest", but a switch given as "/AcTest" can match nothing.
bool HasCommandLineSwitch(const std::vector<std::string>& arguments, std::string_view lowerCaseSwitch) {
    for (const std::string& argument : arguments)
        if (LowerCase(argument) == lowerCaseSwitch) return true;
    return false;
}

TBitmap& ActiveShadowPicture() {
    return ShadowPicture(0);
}
TBitmap& InactiveShadowPicture() {
    return ShadowPicture(1);
}
int ScrollBarArrowWidth() {
    return scrollBarArrowWidth;
}

// Reads the arguments of the running process and forwards them.
void StartSkinEngine(const TsMessageSink& sink) {
    StartSkinEngine(sink, ProgramArguments());
}

// Call this before forms are skinned: it sets the scroll arrow width and loads both embedded
// shadow pictures that InitShadowTemplates copies. The "/acver" switch only shows the version
// text, through the sink when one is given and in a dialog otherwise.
void StartSkinEngine(const TsMessageSink& sink, const std::vector<std::string>& arguments) {
    scrollBarArrowWidth = GetSystemMetrics(SM_CXHSCROLL);
    LoadShadowPicture(kActiveShadowResource, ActiveShadowPicture());
    LoadShadowPicture(kInactiveShadowResource, InactiveShadowPicture());
    if (HasCommandLineSwitch(arguments, "/acver")) {
        const std::string text = std::string("Velvane v") + TsSkinManager::kVersion;
        if (sink)
            sink(text, mtInformation);
        else
            MessageDlg(text, mtInformation, {mbOK}, 0);
    }
}

// Turns the configured skin directory into a '/'-separated path. UNC paths ("\\" or "//") and
// drive-letter paths give an empty string, which callers treat as no directory. Relative forms
// hang off the program folder: with "C:/App/bin", "..\Skins" gives "C:/App/Skins", "./Skins" and
// "Skins" give "C:/App/bin/Skins", and "/x" stays "/x".
std::string ResolveSkinDirectoryAgainst(const std::string& skinDirectory, const std::string& programFolder) {
    if (skinDirectory.rfind("\\\\", 0) == 0 || skinDirectory.rfind("//", 0) == 0 || HasDriveLetter(skinDirectory))
        return {};
    std::string directory = skinDirectory;
    std::replace(directory.begin(), directory.end(), '\\', '/');
    std::string program = WithSlash(programFolder);
    if (directory.rfind("..", 0) == 0)
        return ParentFolder(program) + directory.substr(std::min<size_t>(3, directory.size()));
    if (directory.rfind("./", 0) == 0) return program + directory.substr(2);
    if (!directory.empty() && directory.front() == '/') return directory;
    return program + directory;
}

// A name that can be joined to the skin directory as a single path part. "Ocean" passes; "", ".",
// "..", "a/b" and "a\b" do not, and such names skip the folder and pack lookup.
bool IsPlainSkinName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

// Hears of the hot controls' destruction, so the manager never talks to a control that is gone.
class TsSkinManager::HotControlWatch : public TComponentWatch {
public:
    explicit HotControlWatch(TsSkinManager& manager)
        : TComponentWatch([&manager](TComponent* control) { manager.ForgetHotControl(control); }) {}
};

// Every manager fills its third-party class lists from ThirdParty. Only the one constructed while
// no default exists becomes the default and hooks the application window.
TsSkinManager::TsSkinManager(TComponent* owner)
    : TComponent(owner), internalSkins_(this), hotWatch_(std::make_unique<HotControlWatch>(*this)) {
    FillThirdLists(false);
    if (defaultManager != nullptr) return;
    defaultManager = this;
    WatchApplication();
}

// The default manager, and only it, hears the application window's messages.
void TsSkinManager::WatchApplication() {
    // A non-negative id marks the hook as installed, so a second call does nothing; without an
    // application there is nothing to hook yet.
    if (applicationHookId_ >= 0 || Application == nullptr) return;
    applicationHookId_ = Application->HookMainWindow([this](TMessage& message) { return ApplicationHook(message); });
}

// The id is reset to -1 even when no application remains, so WatchApplication can hook again
// later.
void TsSkinManager::StopWatchingApplication() {
    if (applicationHookId_ >= 0 && Application != nullptr) Application->UnhookMainWindow(applicationHookId_);
    applicationHookId_ = -1;
}

TsSkinManager::~TsSkinManager() {
    // Marked going first: the skin data that hears the skin go forgets this manager.
    Destroying();
    // The watch goes before the skin is removed, so no control's destruction calls
    // ForgetHotControl on this manager from here on.
    hotWatch_.reset();
    // Removing an applied skin also frees the glows; with no skin applied, the glows are freed
    // directly.
    if (tables_.SkinData.SkinActive)
        RemoveSkin();
    else
        FreeAllGlowEffects(false);  // a glow keeps its manager: none may outlive it
    StopWatchingApplication();
    // The default slot is emptied, not handed on; a later manager's constructor or SetIsDefault
    // fills it again.
    if (defaultManager == this) defaultManager = nullptr;
}

namespace {

constexpr UINT kFormsRefreshMessage = 0xB000;
// Both popup messages are handled alike; they differ only in whether LParam carries the popup
// window itself or a menu item.
constexpr UINT kPopupMenuOfItemMessage = 0xBCB3;
constexpr UINT kPopupMenuWindowMessage = 0xBCB4;
constexpr int kCommandFormRefresh = 18;
constexpr const char* kPopupMenuClass = "#32768";

// Gives the main form only when its window exists and is visible on screen, and null otherwise.
TCustomForm* VisibleMainForm() {
    if (Application == nullptr) return nullptr;
    TCustomForm* form = Application->MainForm();
    return form != nullptr && form->HandleAllocated() && IsWindowVisible(form->Handle()) ? form : nullptr;
}

// The popup window that shows the menu holding the item: the window at the centre of the
// menu's first item.
HWND PopupWindowOfItem(TMenuItem* item) {
    // An item without a parent menu has no popup to find.
    if (item == nullptr || item->Parent() == nullptr) return nullptr;
    HMENU menu = item->Parent()->Handle();
    RECT rect{};
    // The rectangle is asked for first without a window, then with the window of the menu that
    // owns the item; if both fail, no window is returned.
    if (!GetMenuItemRect(nullptr, menu, 0, &rect)) {
        TMenu* owner = item->GetParentMenu();
        if (owner == nullptr || !GetMenuItemRect(owner->WindowHandle(), menu, 0, &rect)) return nullptr;
    }
    // The centre of the first item's rectangle: an item at (10,20)-(110,40) gives the point
    // (60,30).
    return WindowFromPoint(POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
}

}  // namespace

// Runs for each message the application window receives while this manager is default; the result
// reports whether the hook took the message. The theme-changed message is always taken, and popup
// messages are always taken while skinned popups are on. Minimize and restore are taken only when
// this manager did the work itself.
bool TsSkinManager::ApplicationHook(TMessage& message) {
    constexpr UINT kThemeChanged = 0x031A;
    switch (message.Msg) {
        case WM_WINDOWPOSCHANGED: {
            const auto* position = reinterpret_cast<const WINDOWPOS*>(message.LParam);
            // The exit fade can start only for a hide of the application window, and only with
            // layered windows available.
            if (position != nullptr && (position->flags & SWP_HIDEWINDOW) != 0 && LayeredWindowsAvailable())
                HideMainFormAtExit();
            return false;
        }
        case WM_SYSCOMMAND:
            // With no skin applied, minimize and restore are left alone; any other system command
            // resets sysCommandState_.
            if (!tables_.SkinData.SkinActive) return false;
            // The low four bits of the command word are masked off before comparing, because the
            // system uses them internally.
            switch (message.WParam & 0xFFF0) {
                case SC_MINIMIZE: return MinimizeFromApplication();
                case SC_RESTORE: return RestoreFromApplication();
                default: sysCommandState_ = 0;
            }
            return false;
        case kThemeChanged: return true;
        case kFormsRefreshMessage:
            // Walks the forms from the last one down and checks the count again at each step,
            // since a form may close while it handles the refresh command sent to it. The command
            // number rides in the high word of WPARAM.
            if (Screen != nullptr)
                for (int i = Screen->FormCount() - 1; i >= 0; --i) {
                    if (i >= Screen->FormCount()) break;
                    TCustomForm* form = Screen->Forms(i);
                    if (form->HandleAllocated())
                        SendMessage(form->Handle(), SkinCommandMessage, static_cast<WPARAM>(kCommandFormRefresh) << 16,
                                    0);
                }
            return false;
        case kPopupMenuOfItemMessage:
        case kPopupMenuWindowMessage: {
            // With skinned popups off the message is not taken; with them on it is taken even when
            // no border gets painted.
            if (!skinnedPopups_) return false;
            HWND window = message.Msg == kPopupMenuWindowMessage
                              ? reinterpret_cast<HWND>(message.LParam)
                              : PopupWindowOfItem(reinterpret_cast<TMenuItem*>(message.LParam));
            TsFormSkinningServices* services = FormSkinningServices();
            // Only windows of the standard popup-menu class get the skinned border.
            if (window != nullptr && services != nullptr && GetWindowClassName(window) == kPopupMenuClass)
                services->PaintPopupMenuBorder(*this, window);
            return true;
        }
        default: return false;
    }
}

// The application window goes while the program ends: the main form still on screen fades out
// instead of vanishing. The steps run at once, since the program is ending.
void TsSkinManager::HideMainFormAtExit() {
    const TacFormAnimation& hide = AnimEffects.FormHide;
    // The fade needs a hide animation with a non-zero time, an application that is not minimized
    // and one already marked terminated; a form the services will not prepare is left alone.
    if (!hide.Active || hide.Time == 0 || Application == nullptr) return;
    if (IsIconic(Application->Handle()) || !Application->Terminated()) return;
    TsFormSkinningServices* services = FormSkinningServices();
    TCustomForm* mainForm = VisibleMainForm();
    if (services == nullptr || mainForm == nullptr || !services->PrepareExitHide(*mainForm)) return;
    // The form becomes layered and is brought up to date before the fade; the pending hide timer
    // is forgotten, so only this fade acts on the form.
    SetWindowAnimLayered(mainForm->Handle(), true);
    mainForm->Update();
    ForgetHideTimer();
    services->AnimateExitHide(*mainForm);
}

namespace {

// Runs step with the window system's own minimize animation off, and the setting back after.
template <typename Step>
void WithoutSystemMinimizeAnimation(Step step) {
    const bool systemAnimation = GetMinimizeAnimation();
    SetMinimizeAnimation(false);
    // ScopeExit puts the saved setting back even if step throws.
    const ScopeExit settingBack([systemAnimation] { SetMinimizeAnimation(systemAnimation); });
    step();
}

}  // namespace

// Records the minimize in sysCommandState_ before any check. Returns true only when it minimized
// the application itself, after starting its own animation.
bool TsSkinManager::MinimizeFromApplication() {
    sysCommandState_ = kSysCommandMinimize;
    TsFormSkinningServices* services = FormSkinningServices();
    TCustomForm* mainForm = VisibleMainForm();
    if (IsIconic(Application->Handle()) || mainForm == nullptr || services == nullptr) return false;
    // With the minimize animation off, the services release the main form's border helper and
    // nothing else happens.
    if (!AnimEffects.Minimizing.Active) {
        services->ReleaseBorderHelper(*mainForm);
        return false;
    }
    if (!services->DrawsNonClientArea(*mainForm)) return false;
    services->StartMinimizeAnimation(*mainForm);
    // With composition on, the animation runs beside the system's minimize instead of replacing
    // it, so the message is not taken.
    if (IsCompositionEnabled()) return false;
    // The animation stands in for the window system's own.
    WithoutSystemMinimizeAnimation([] { Application->Minimize(); });
    return true;
}

// There are three paths. A picture prepared earlier is taken and the application restored without
// the system animation, yet false is returned. A visible main form with the minimize animation on
// gets the restore animation, or a plain show when that cannot start. Otherwise, with composition
// on, the application is restored and the form invalidated.
bool TsSkinManager::RestoreFromApplication() {
    sysCommandState_ = kSysCommandRestore;
    TsFormSkinningServices* services = FormSkinningServices();
    if (Application == nullptr || services == nullptr || Application->MainForm() == nullptr) return false;
    TCustomForm& mainForm = *Application->MainForm();
    if (services->TakePreparedPicture(mainForm)) {
        WithoutSystemMinimizeAnimation([] { Application->Restore(); });
        return false;
    }
    if (AnimEffects.Minimizing.Active && mainForm.Visible()) {
        if (!services->DrawsNonClientArea(mainForm)) return false;
        if (!services->StartRestoreAnimation(mainForm)) services->ShowWithoutRestoreAnimation(mainForm);
        if (IsCompositionEnabled()) return false;
        WithoutSystemMinimizeAnimation([] { Application->Restore(); });
        return true;
    }
    if (IsCompositionEnabled()) {
        Application->Restore();
        InvalidateRect(mainForm.Handle(), nullptr, 1);
        return true;
    }
    return false;
}

bool TacSkinEffects::GetAllowGlowing() const {
    // Glowing needs the setting on, layered windows available and Wow64NoComposition false.
    return AllowGlowing && LayeredWindowsAvailable() && !Wow64NoComposition();
}

TsSkinManager* TsSkinManager::DefaultManager() {
    return defaultManager;
}

// A request to stop being default does nothing while a default exists. Becoming default takes the
// application hook from the previous default. Then the skin is applied or removed according to
// active_.
void TsSkinManager::SetIsDefault(bool value) {
    if (!value && defaultManager != nullptr) return;
    if (defaultManager != this) {
        if (defaultManager != nullptr) defaultManager->StopWatchingApplication();
        defaultManager = this;
        WatchApplication();
    }
    if (active_)
        UpdateSkin(true);
    else
        RemoveSkin();
}

namespace {

// Skin command numbers for hot controls; the answer to kCommandGiveSkinData is a pointer to the
// control's common skin data.
constexpr int kCommandMouseEntered = 29;
constexpr int kCommandMouseLeft = 30;
constexpr int kCommandGiveSkinData = 37;

}  // namespace

namespace {

// A copy of the rectangle of a 32-bit picture; what lies outside the picture stays clear.
std::unique_ptr<TBitmap> CopyOfRect(TBitmap& source, RECT r) {
    // Copies rows and columns clipped to the source, putting source pixel (x, y) at (x - r.left, y
    // - r.top). For r = (-2, 0, 10, 5) on an 8-wide picture, source columns 0..7 land at 2..9 and
    // columns 0 and 1 stay clear. A negative width or height gives an empty picture.
    auto copy = NewPf32Bitmap(std::max(0, RectWidth(r)), std::max(0, RectHeight(r)));
    if (source.PixelFormat() != pf32bit) return copy;
    for (int y = std::max(0, r.top); y < std::min(r.bottom, source.Height()); ++y) {
        const auto* from = reinterpret_cast<const std::uint32_t*>(source.ScanLine(y));
        auto* to = reinterpret_cast<std::uint32_t*>(copy->ScanLine(y - r.top));
        for (int x = std::max(0, r.left); x < std::min(r.right, source.Width()); ++x) to[x - r.left] = from[x];
    }
    return copy;
}

std::unique_ptr<TBitmap> CopyOfPicture(const TBitmap& picture) {
    auto copy = std::make_unique<TBitmap>();
    copy->Assign(const_cast<TBitmap*>(&picture));
    return copy;
}

}  // namespace

// The indexes come first because the shadow templates read tables_.ConstData.ExBorderMask.
void TsSkinManager::InitConstData() {
    InitConstIndexes(tables_);
    InitShadowTemplates();
}

void TsSkinManager::InitShadowTemplates() {
    // shadowSize_ is cleared first, so a manager left without templates reports no shadow margin.
    shadowSize_ = RECT{};
    // Without extended borders nothing casts the shadow: the templates wait for the next build.
    if (!active_ || !ExtendedBorders()) return;
    activeShadow_.reset();
    inactiveShadow_.reset();
    const int exBorder = tables_.ConstData.ExBorderMask;
    // Without a valid extended-border mask the embedded pictures serve, with a fixed 9-pixel
    // margin on each side. If either picture is empty, no templates are made and the margin stays
    // zero.
    if (!IsValidMaskIndex(tables_, exBorder)) {
        if (ActiveShadowPicture().Empty() || InactiveShadowPicture().Empty()) return;
        activeShadow_ = CopyOfPicture(ActiveShadowPicture());
        inactiveShadow_ = CopyOfPicture(InactiveShadowPicture());
        shadowSize_ = RECT{9, 9, 9, 9};
        return;
    }
    const TsMaskData& mask = tables_.Masks[static_cast<size_t>(exBorder)];
    const TsSkinData& data = tables_.SkinData;
    // A border narrower than the form's own offset casts no shadow on that side.
    auto beyondOffset = [&](int width) { return std::max(0, width - data.FormOffset); };
    // A non-zero BorderMode gives FormOffset on every side. Otherwise each side is the mask width
    // beyond the offset: LeftWidth 12 with FormOffset 4 gives 8, and a width of 3 gives 0.
    if (data.BorderMode != 0)
        shadowSize_ = RECT{data.FormOffset, data.FormOffset, data.FormOffset, data.FormOffset};
    else
        shadowSize_ = RECT{beyondOffset(mask.LeftWidth), beyondOffset(mask.TopWidth), beyondOffset(mask.RightWidth),
                           beyondOffset(mask.BottomWidth)};
    // A mask cut from the master bitmap gives its frames from there.
    TBitmap* picture = mask.Picture ? mask.Picture.get() : tables_.MasterBitmap.get();
    if (picture == nullptr) return;
    // The inactive template is the first frame of the mask's state band and the active one is the
    // next frame to its right; a one-frame mask serves both. With SourceRect at (100,50), frame
    // width 30 and band height 40, inactive is (100,50)-(130,90) and active is (130,50)-(160,90).
    const int frameWidth = MaskFrameWidth(mask);
    const int bandHeight = MaskStateHeight(mask);
    const RECT inactive{mask.SourceRect.left, mask.SourceRect.top, mask.SourceRect.left + frameWidth,
                        mask.SourceRect.top + bandHeight};
    const RECT active = mask.FrameCount > 1 ? RECT{inactive.left + frameWidth, inactive.top,
                                                   inactive.right + frameWidth, inactive.bottom}
                                            : inactive;
    inactiveShadow_ = CopyOfRect(*picture, inactive);
    activeShadow_ = CopyOfRect(*picture, active);
    BlackenTransparentWhite(*inactiveShadow_);
    BlackenTransparentWhite(*activeShadow_);
}

// Makes a windowed control the hot one, and passing null just releases. Nothing happens when the
// control is already hot and no plain window is. If a windowed item and a graphic control are both
// hot and the graphic control refuses to let go, the change is abandoned. Otherwise the old items
// hear mouse-left, and the new control is watched and hears mouse-entered with this manager in
// LPARAM.
void TsSkinManager::SetActiveControl(TWinControl* control) {
    if (control == activeControl_ && activePlainWindow_ == nullptr) return;
    const bool windowedHot = activeControl_ != nullptr || activePlainWindow_ != nullptr;
    if (windowedHot && activeGraphControl_ != nullptr && !SetActiveGraphControl(nullptr)) return;
    ReleaseActiveControl();
    activeControl_ = control;
    if (control == nullptr) return;
    hotWatch_->FreeNotification(control);
    SendSkinCommand(control, kCommandMouseEntered, reinterpret_cast<LPARAM>(this));
}

void TsSkinManager::SetActivePlainWindow(HWND window) {
    // Null goes through SetActiveControl(nullptr), which releases a hot plain window too because
    // activePlainWindow_ is non-null then.
    if (window == nullptr) {
        SetActiveControl(nullptr);
        return;
    }
    if (window == activePlainWindow_) return;
    const bool windowedHot = activeControl_ != nullptr || activePlainWindow_ != nullptr;
    if (windowedHot && activeGraphControl_ != nullptr && !SetActiveGraphControl(nullptr)) return;
    ReleaseActiveControl();
    activePlainWindow_ = window;
    // A plain window is not watched for destruction; ReleaseActiveControl checks IsWindow before
    // telling it the mouse left.
    SendSkinCommandToWnd(window, kCommandMouseEntered, reinterpret_cast<LPARAM>(this));
}

void TsSkinManager::ReleaseActiveControl() {
    // Each hot item is cleared before it hears mouse-left, so a handler that calls back finds it
    // already released.
    if (HWND window = std::exchange(activePlainWindow_, nullptr); window != nullptr && IsWindow(window))
        SendSkinCommandToWnd(window, kCommandMouseLeft, reinterpret_cast<LPARAM>(this));
    TWinControl* previous = activeControl_;
    if (previous == nullptr) return;
    activeControl_ = nullptr;
    hotWatch_->RemoveFreeNotification(previous);
    SendSkinCommand(previous, kCommandMouseLeft, reinterpret_cast<LPARAM>(this));
}

// Returns false only when asked to clear a graphic control whose common skin data still reports
// the mouse inside; then nothing changes. Setting a new control releases any hot windowed item
// first. After the swap the previous control hears mouse-left and the new one mouse-entered.
bool TsSkinManager::SetActiveGraphControl(TControl* control) {
    if (control == activeGraphControl_) return true;
    TControl* previous = activeGraphControl_;
    if (control == nullptr) {
        auto* data = reinterpret_cast<TsCommonData*>(
            previous->Perform(SkinCommandMessage, SkinCommandWParam(kCommandGiveSkinData), 0));
        if (data != nullptr && data->MouseInside) return false;
    } else {
        ReleaseActiveControl();
    }
    activeGraphControl_ = control;
    const LPARAM self = reinterpret_cast<LPARAM>(this);
    if (previous != nullptr) {
        hotWatch_->RemoveFreeNotification(previous);
        previous->Perform(SkinCommandMessage, SkinCommandWParam(kCommandMouseLeft), self);
    }
    if (control != nullptr) {
        hotWatch_->FreeNotification(control);
        control->Perform(SkinCommandMessage, SkinCommandWParam(kCommandMouseEntered), self);
    }
    return true;
}

// Called by the watch when a watched control is destroyed; it only clears pointers and sends
// nothing.
void TsSkinManager::ForgetHotControl(const TComponent* component) {
    if (component == activeControl_) activeControl_ = nullptr;
    if (component == activeGraphControl_) activeGraphControl_ = nullptr;
}

// After reading, empty settings take their defaults and the third-party lists are rebuilt from
// what was read. An active manager with a skin name then applies it once, without freezing.
void TsSkinManager::Loaded() {
    TComponent::Loaded();
    if (skinDirectory_.empty()) skinDirectory_ = kDefaultSkinDirectory;
    if (MenuSupport.IcoLineSkin.empty()) MenuSupport.IcoLineSkin = "ICOLINE";
    FillThirdLists(false);
    if (active_ && !skinName_.empty()) UpdateSkin(false);
}

bool TsSkinManager::ExtendedBorders() const {
    // The setting counts only where layered windows are available.
    return extendedBorders_ && LayeredWindowsAvailable();
}

void TsSkinManager::SetExtendedBorders(bool value) {
    if (value == extendedBorders_) return;
    extendedBorders_ = value;
    // The templates are rebuilt at once, before any reload.
    InitShadowTemplates();
    // The skin in use is read again: its form borders and shadows depend on the setting.
    if (!tables_.SkinData.SkinActive) return;
    ReloadSkin();
    if ((ComponentState() & (csLoading | csReading)) == 0) RepaintForms(true);
}

// A tint is read into the tables: the skin in use is read again, and only while one is applied
// (with none, the reload would pick a skin no window has heard of, or switch the manager off).
void TsSkinManager::SetHueOffset(int value) {
    if (value == hueOffset_) return;
    hueOffset_ = value;
    ReloadTinted();
}

void TsSkinManager::SetSaturation(int value) {
    if (value == saturation_) return;
    saturation_ = value;
    ReloadTinted();
}

void TsSkinManager::ReloadTinted() {
    // Does nothing while the manager is off, no skin is applied or the component is loading; forms
    // repaint only when autoUpdate_ is on.
    if (!active_ || !tables_.SkinData.SkinActive || (ComponentState() & csLoading) != 0) return;
    ReloadSkin();
    if (autoUpdate_) RepaintForms(true);
}

// The same skin read again for a setting that the reading applies: no change events and no
// switch, and a failed read reaches the caller with the tables in use kept.
void TsSkinManager::ReloadSkin() {
    // SkinLoading stays raised through the read and the version gate.
    ScopedAssign loading(SkinLoading, true);
    bool packed = false;
    // false: a re-read never follows the editor link, so an existing pack wins over a same-named
    // folder.
    std::optional<TsSkinTables> loaded = LoadNamedSkin(false, packed);
    if (!loaded) return;
    const bool applied = tables_.SkinData.SkinActive;
    tables_ = std::move(*loaded);
    // SkinActive is taken from the tables in use, not from those just read, so a reload neither
    // applies nor unapplies the skin.
    tables_.SkinData.SkinActive = applied;
    packed_ = packed;
    // Every reading of a skin passes the version gate, a re-reading for a setting too.
    RunVersionGate(tables_.SkinData.Version);
    InitConstData();
}

// Picks the source. The pack <directory><name>.vlz is used when the name is plain and the file
// exists, unless the followed editor link finds a same-named folder. Otherwise the folder loader
// runs, with an empty directory for non-plain names or an unresolvable directory, which leaves
// only editor text or stored skins. packed reports the choice.
std::optional<TsSkinTables> TsSkinManager::LoadNamedSkin(bool followEditorLink, bool& packed) {
    // The directory is resolved once: packs and folders are looked for in the same place.
    std::string resolved = ResolveSkinDirectory();
    std::string directory = WithSlash(resolved);
    bool plainName = IsPlainSkinName(skinName_) && !resolved.empty();
    std::string packFile = directory + skinName_ + kPackExtension;
    packed = plainName && FileExists(packFile);
    if (followEditorLink && EditorLinkActive && plainName && DirectoryExists(directory + skinName_)) packed = false;
    return packed ? LoadSkinPackFile(packFile) : LoadFolderOrStoredSkin(plainName ? directory : std::string());
}

// Comment lines (starting with ';') and empty ones stay as they are; every space and tab is
// stripped from the rest, so "Color = 255" becomes "Color=255". SetSkinName then reads the skin
// again, so the sections take effect at once on an active manager.
void TsSkinManager::SetCommonSections(const std::vector<std::string>& lines) {
    commonSections_.clear();
    for (std::string line : lines) {
        if (!line.empty() && line[0] != ';')
            line.erase(std::remove_if(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t'; }),
                       line.end());
        commonSections_.push_back(std::move(line));
    }
    SetSkinName(skinName_);
}

void TsSkinManager::SetSkinnedPopups(bool value) {
    // Turning popups on in the default manager applies the menu skin state at once; turning them
    // off only clears the flag that ApplicationHook checks.
    if (value == skinnedPopups_) return;
    skinnedPopups_ = value;
    if (value && IsDefault())
        if (TsFormSkinningServices* services = FormSkinningServices()) services->ApplyMenuSkinState(*this);
}

ThirdPartyList::ThirdPartyList() {
    // Each kind starts with its default class list text.
    for (int i = 0; i < ThirdPartyKindCount; ++i) lists_[i] = acThirdDefaults[i];
}

void ThirdPartyList::ReadKindList(int index, std::string& text) const {
    // Out-of-range indexes leave text untouched, and WriteKindList ignores them too.
    if (index >= 0 && index < ThirdPartyKindCount) text = lists_[index];
}

void ThirdPartyList::WriteKindList(int index, const std::string& text) {
    if (index >= 0 && index < ThirdPartyKindCount) lists_[index] = text;
}

namespace {

// Splits on CR, LF or a CR-LF pair and drops empty lines: "A\r\nB\n\nC" gives A, B and C, and
// empty text gives no lines. The loop runs while start <= size, so a last line without a break is
// still taken.
std::vector<std::string> ClassNameLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty()) lines.push_back(line);
        // A CR directly followed by LF counts as one break.
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
        start = end + 1;
    }
    return lines;
}

}  // namespace

// Turns each kind's stored text into thirdLists_. With reset, or when a kind's text is empty, the
// default text is first written back to ThirdParty and then used.
void TsSkinManager::FillThirdLists(bool reset) {
    for (int i = 0; i < ThirdPartyKindCount; ++i) {
        std::string text;
        ThirdParty.ReadKindList(i, text);
        if (reset || text.empty()) {
            text = acThirdDefaults[i];
            ThirdParty.WriteKindList(i, text);
        }
        thirdLists_[static_cast<size_t>(i)] = ClassNameLines(text);
    }
}

// The reverse of FillThirdLists: each name is followed by CR-LF, so the text ends in a break,
// which ClassNameLines drops again on reading.
void TsSkinManager::StoreThirdLists() {
    for (int i = 0; i < ThirdPartyKindCount; ++i) {
        std::string text;
        for (const std::string& name : thirdLists_[static_cast<size_t>(i)]) text += name + "\r\n";
        ThirdParty.WriteKindList(i, text);
    }
}

// Changing the directory reloads nothing. It stores the resolved folder in the skin data and tells
// listeners that the skin list may differ.
void TsSkinManager::SetSkinDirectory(const std::string& value) {
    if (value == skinDirectory_) return;
    skinDirectory_ = value;
    tables_.SkinData.SkinFolder = ResolveSkinDirectory();
    if (OnSkinListChanged) OnSkinListChanged(*this);
}

std::string TsSkinManager::ResolveSkinDirectory() const {
    // Resolved against the program folder on every call; empty for UNC or drive-letter
    // directories.
    return ResolveSkinDirectoryAgainst(skinDirectory_, ProgramFolder());
}

// Turning on loads and applies skinName_ through SetSkinName, and turning off removes the skin. In
// both cases the constant indexes and shadow templates are rebuilt afterwards.
void TsSkinManager::SetActive(bool value) {
    if (value == active_) return;
    if (value) {
        active_ = true;
        SetSkinName(skinName_);
    } else {
        active_ = false;
        // A manager being read has applied nothing yet: its skin waits for the end of reading.
        if ((ComponentState() & csLoading) == 0) RemoveSkin();
    }
    InitConstData();
}

// The name is stored even while the manager is off, for use when it turns on. When on, the change
// runs between OnBeforeChange and OnAfterChange: forms are prepared for the change animation and
// the named skin is read. The skin is then applied when new tables came in or a skin was already
// in use. A name ending in the pack extension is kept without it.
void TsSkinManager::SetSkinName(const std::string& value) {
    std::string oldName = skinName_;
    skinName_ = value;
    if (!active_) return;
    if (OnBeforeChange) OnBeforeChange(*this);
    PrepareSkinChangeAnimation();
    {
        ScopedAssign loading(SkinLoading, true);
        // SkinActive stays false through the read; UpdateSkin or the error path sets it again.
        bool wasActive = tables_.SkinData.SkinActive;
        tables_.SkinData.SkinActive = false;
        skinName_ = StripPackExtension(value);
        bool replaced = false;
        try {
            bool packed = false;
            // true: with the editor link active, a folder of this name wins over a pack.
            std::optional<TsSkinTables> loaded = LoadNamedSkin(true, packed);
            // A read that finds nothing returns no tables: the old tables stay, and a skin that
            // was in use is applied again.
            if (loaded) {
                tables_ = std::move(*loaded);
                replaced = true;
                packed_ = packed;
                RunVersionGate(tables_.SkinData.Version);
            }
        } catch (const Exception& error) {
            // The tables in use stay as they were: a half-read skin is never applied.
            skinName_ = oldName;
            tables_.SkinData.SkinActive = wasActive;
            ShowMessage(error.Message(), mtError);
        }
        // A failed first load leaves the program without a skin rather than with empty tables.
        const bool applying = active_ && autoUpdate_ && (replaced || wasActive);
        // LoadStoredSkin switches active_ off when no stored skin exists, and in that case the
        // skin is removed.
        if (!active_)
            RemoveSkin();
        else if (applying)
            UpdateSkin(true);
        // With autoUpdate_ off the change stays prepared. Otherwise a change that is not applied
        // is dropped, so painting is not left suspended.
        if (!applying && autoUpdate_) DropPreparedSkinChange();
    }
    if (OnAfterChange) OnAfterChange(*this);
}

// Reads tables from the given ini and files, plus the common sections joined into an ini of their
// own. Those sections are passed only when they hold at least one section, and files for them only
// with a non-empty folder. Hue and saturation are applied to every result, so a tint survives each
// reload.
TsSkinTables TsSkinManager::ReadTables(const TMemIniFile* ini, const TsSkinFiles* files, const std::string& folder) {
    TsSkinReadContext context;
    context.Ini = ini;
    context.Files = files;
    context.Owner = this;
    std::string commonText;
    for (const std::string& line : commonSections_) commonText += line + "\n";
    TMemIniFile common(commonText);
    TsFolderFiles commonFiles(folder);
    if (!common.ReadSections().empty()) {
        context.Common = &common;
        if (!folder.empty()) context.CommonFiles = &commonFiles;
    }
    TsSkinTables tables = ReadSkinTables(context);
    ChangeHue(tables, hueOffset_);
    ChangeSaturation(tables, saturation_);
    return tables;
}

// A pack that cannot be read gives no tables. The pack's Options entry serves as the ini, and an
// empty ini is used without one. SkinFolder becomes the resolved, slash-ended skin directory.
std::optional<TsSkinTables> TsSkinManager::LoadSkinPackFile(const std::string& packFile) {
    std::unique_ptr<TacSkinConvertor> pack;
    ReadPackFile(packFile, pack, true);
    if (!pack) return std::nullopt;
    TMemIniFile ini(pack->Options ? pack->Options->Bytes() : std::string());
    TsPackFiles files(*pack);
    TsSkinTables tables = ReadTables(&ini, &files, WithSlash(ResolveSkinDirectory()));
    tables.SkinData.SkinFolder = WithSlash(ResolveSkinDirectory());
    return tables;
}

// Editor text, when set, is read instead of the folder's Options.dat and may come with no folder
// at all. Otherwise the folder is <directory><name>/ and needs an Options.dat. When neither
// applies, the stored skins are tried.
std::optional<TsSkinTables> TsSkinManager::LoadFolderOrStoredSkin(const std::string& directory) {
    std::string folder = directory.empty() ? std::string() : directory + skinName_ + "/";
    if (editorText_ || (!folder.empty() && FileExists(folder + kOptionsFile))) {
        TMemoryStream text;
        if (!editorText_) text.LoadFromFile(folder + kOptionsFile);
        TMemIniFile ini(editorText_ ? *editorText_ : text.Bytes());
        TsFolderFiles files(folder);
        TsSkinTables tables = ReadTables(&ini, &files, folder);
        tables.SkinData.SkinFolder = folder;
        return tables;
    }
    return LoadStoredSkin();
}

std::optional<TsSkinTables> TsSkinManager::LoadStoredSkin() {
    // An unknown name falls back to the first stored skin, and skinName_ changes to match. With no
    // stored skins the manager is switched off and no tables come back. A stored skin without data
    // is read from no ini and no files.
    int index = internalSkins_.IndexOf(skinName_);
    if (index < 0 && internalSkins_.Count() > 0) {
        index = 0;
        skinName_ = internalSkins_.Items(0).Name;
    }
    if (index < 0) {
        active_ = false;
        return std::nullopt;
    }
    const TsStoredSkin& stored = internalSkins_.Items(index);
    if (stored.Data.empty()) return ReadTables(nullptr, nullptr, std::string());
    std::unique_ptr<TacSkinConvertor> pack = UnpackBytes(stored.Data);
    TMemIniFile ini(pack->Options ? pack->Options->Bytes() : std::string());
    TsPackFiles files(*pack);
    return ReadTables(&ini, &files, std::string());
}

// Warns on every read of a skin newer than 7.99. The note for skins older than 7.0 appears only
// with the /actest switch on the command line. Version 7.5 passes silently.
void TsSkinManager::RunVersionGate(double version) {
    if (version > 7.99) {
        ShowMessage(
            "This version of the skin have not complete support by used Velvane package release.\r\n"
            "Components must be updated up to latest version for using this skin.",
            mtWarning);
    } else if (version < 7.0 && TestSwitchGiven()) {
        ShowMessage("You are using an old version of the \"" + skinName_ +
                        "\" skin. Please, update a skins to latest or link with the Velvane support for upgrading "
                        "of existing skin.\r\n\r\nThis notification occurs in design-time only for your information "
                        "and will not occur in real-time.",
                    mtInformation);
    }
}

void TsSkinManager::ShowMessage(const std::string& text, TMsgDlgType type) {
    // MessageSink, when set, receives the message in place of a dialog.
    if (MessageSink)
        MessageSink(text, type);
    else
        MessageDlg(text, type, {mbOK}, 0);
}

// Sets autoUpdate_ back and, when active, applies the skin. animated false switches the
// skin-change animation off for this apply only, and ScopeExit restores it even if UpdateSkin
// throws.
void TsSkinManager::EndUpdate(bool freeze, bool animated) {
    autoUpdate_ = true;
    if (!active_) return;
    const bool savedAnimation = AnimEffects.SkinChanging.Active;
    if (!animated) AnimEffects.SkinChanging.Active = false;
    ScopeExit restore([this, savedAnimation] { AnimEffects.SkinChanging.Active = savedAnimation; });
    UpdateSkin(freeze);
}

namespace {

bool ApplicationMinimized() {
    return Application != nullptr && IsIconic(Application->Handle());
}

// Forms frozen for a switch draw again however the switch ends: an exception that leaves
// UpdateSkin must not leave the program's windows frozen.
class FrozenFormsGuard {
public:
    explicit FrozenFormsGuard(TsSkinManager& manager) : manager_(manager) {}
    // Unfreezes only when an exception raised after construction is unwinding through it; a normal
    // exit leaves unfreezing to the guarded code.
    ~FrozenFormsGuard() {
        if (std::uncaught_exceptions() > exceptionsAtStart_) manager_.UnfreezeForms(false);
    }
    FrozenFormsGuard(const FrozenFormsGuard&) = delete;
    FrozenFormsGuard& operator=(const FrozenFormsGuard&) = delete;

private:
    TsSkinManager& manager_;
    // Captured at construction, so an exception already in flight when the guard is made does not
    // count.
    int exceptionsAtStart_ = std::uncaught_exceptions();
};

// Skin command numbers broadcast to all forms.
constexpr int kCommandSkinLoaded = 1;
constexpr int kCommandSkinRemoved = 2;
constexpr int kCommandRefresh = 3;
constexpr int kCommandBeforeRefresh = 16;

}  // namespace

// Applies the current tables and is ignored while the component is loading or being read. The
// skin-loaded command goes to all forms with SkinActive still false, and the applying, announcing
// and broadcasting flags are raised only for that block. SkinActive is raised after every form has
// heard. The default manager then installs the creation hook.
void TsSkinManager::UpdateSkin(bool freeze) {
    if ((ComponentState() & (csLoading | csReading)) != 0) return;
    // A glow drawn in the old skin would outlive it: the control that shows it never hears again.
    FreeAllGlowEffects(false);
    TsFormSkinningServices* services = FormSkinningServices();
    FrozenFormsGuard unfreezeOnError(*this);
    // Freezing comes before the broadcast, so frozen forms do not redraw while they take in the
    // new skin.
    if (freeze) FreezeForms();
    if (services != nullptr) services->ResetMenuBorderWidth();
    tables_.SkinData.SkinActive = false;
    {
        ScopedAssign applying(SkinApplying, true);
        ScopedAssign announcing(announcingSkin_, true);
        InitConstData();
        TMessage loaded = MakeSkinCommand(kCommandSkinLoaded, this);
        ScopedAssign broadcasting(SkinBroadcastActive, true);
        BroadcastToAllForms(loaded);
    }
    tables_.SkinData.SkinActive = true;
    if (IsDefault() && !hookInstalled_) InstallCreationHook();
    // Only the frozen repaint plays a prepared change; without it the change is dropped, or
    // skin painting would stay suspended for good.
    if (freeze)
        RepaintForms(false);
    else if (skinChangePrepared_)
        DropPreparedSkinChange();
}

// removing_ stays raised for the whole removal. The removal is broadcast before the masks,
// patterns and sections are cleared, so forms handle it while the old tables are still there.
void TsSkinManager::RemoveSkin() {
    ScopedAssign removing(removing_, true);
    // An unskinned control no longer hears the mouse leave, so its glow would stay for good.
    FreeAllGlowEffects(false);
    RemoveCreationHook();
    // A change prepared for a skin that is now removed never plays.
    if (skinChangePrepared_) DropPreparedSkinChange();
    tables_.SkinData.SkinActive = false;
    TMessage removed = MakeSkinCommand(kCommandSkinRemoved, this);
    BroadcastToAllForms(removed);
    tables_.Masks.clear();
    tables_.Patterns.clear();
    tables_.Sections.clear();
}

// Broadcasts before-refresh outside the freeze. Then it freezes if asked, broadcasts refresh and
// unfreezes with animation, and the guard unfreezes if a broadcast throws. Each visible adapter
// window is then redrawn whole, frame and children included.
void TsSkinManager::RepaintForms(bool freeze) {
    TMessage beforeRefresh = MakeSkinCommand(kCommandBeforeRefresh, this);
    BroadcastToAllForms(beforeRefresh);
    {
        FrozenFormsGuard unfreezeOnError(*this);
        if (freeze) FreezeForms();
        TMessage refresh = MakeSkinCommand(kCommandRefresh, this);
        BroadcastToAllForms(refresh);
        UnfreezeForms(true);
    }
    if (TsFormSkinningServices* services = FormSkinningServices())
        for (HWND window : services->AdapterWindows())
            if (IsWindowVisible(window))
                RedrawWindow(window, nullptr, nullptr,
                             RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
}

// Keeps top-level forms only, with no MDI children and no parented forms, and only those whose
// window exists. Visibility is judged by the window when needVisibleWindow is set and by the
// Visible property otherwise. The list is empty when no form services exist.
std::vector<TCustomForm*> TsSkinManager::FormsOfThisManager(bool needVisibleWindow) const {
    std::vector<TCustomForm*> forms;
    TsFormSkinningServices* services = FormSkinningServices();
    if (services == nullptr) return forms;
    for (TCustomForm* form : SkinnedForms) {
        if (form == nullptr || form->FormStyle() == fsMDIChild || form->Parent() != nullptr) continue;
        if (!form->HandleAllocated()) continue;
        if (needVisibleWindow ? !IsWindowVisible(form->Handle()) : !form->Visible()) continue;
        if (services->ProviderUsesManager(*form, *this)) forms.push_back(form);
    }
    return forms;
}

void TsSkinManager::SuspendPaintingForSwitch() {
    // Only the default manager with the skin-change animation on suspends painting. It does so
    // once, until UnfreezeForms or DropPreparedSkinChange resets the suspension.
    if (IsDefault() && AnimEffects.SkinChanging.Active && !switchSuspension_) switchSuspension_.emplace();
}

void TsSkinManager::FreezeForms() {
    // Does nothing while the application is minimized. Each visible form of this manager that is
    // not minimized is marked frozen and has redraw turned off.
    if (ApplicationMinimized()) return;
    SuspendPaintingForSwitch();
    TsFormSkinningServices* services = FormSkinningServices();
    for (TCustomForm* form : FormsOfThisManager(true)) {
        if (form->WindowState() == wsMinimized) continue;
        services->MarkFrozen(*form);
        SendMessage(form->Handle(), WM_SETREDRAW, 0, 0);
    }
}

// Clears the prepared state and the suspension first. Every frozen form gets redraw back before
// any change is finished, so no finishing runs while another frozen form still has redraw off.
// Minimized forms are skipped.
void TsSkinManager::UnfreezeForms(bool animate) {
    if (ApplicationMinimized()) return;
    skinChangePrepared_ = false;
    switchSuspension_.reset();
    TsFormSkinningServices* services = FormSkinningServices();
    std::vector<TCustomForm*> frozen;
    for (TCustomForm* form : FormsOfThisManager(false))
        if (services->IsFrozen(*form)) frozen.push_back(form);
    for (TCustomForm* form : frozen) SendMessage(form->Handle(), WM_SETREDRAW, 1, 0);
    for (TCustomForm* form : frozen) {
        if (form->WindowState() == wsMinimized) continue;
        FinishFormChange(*form, animate);
    }
}

// The animation settings are captured and passed to FinishSkinChange whether or not they are used
// here. When animated, a form the skin paints fades over changing.Time at its own alpha:
// AlphaBlendValue when AlphaBlend is on, else 255.
void TsSkinManager::FinishFormChange(TCustomForm& form, bool animate) {
    TsFormSkinningServices* services = FormSkinningServices();
    const TacFormAnimation& changing = AnimEffects.SkinChanging;
    TsSkinChangeAnimation animation{changing.Active, changing.Time, changing.Mode == atFading};
    if (animate && changing.Active) {
        // A form whose frame the window system draws takes its new look at once.
        if (services->DrawsNonClientArea(form))
            AnimateControlChange(form, changing.Time, form.AlphaBlend() ? form.AlphaBlendValue() : 255, changing.Mode);
        else
            AnimateControlChange(form, 0, 255, atFading);
    }
    // Both later steps check the handle again, since the animation runs in between.
    if (animate && IsWindow(form.Handle())) ReshowMaximizedWithBorder(form);
    if (IsWindow(form.Handle())) services->FinishSkinChange(form, animate, animation);
}

// A maximized form with a border window is shown maximized anew once its change has faded in,
// its visible mark taken off first so that the show runs whole; the window active before stays
// active.
void TsSkinManager::ReshowMaximizedWithBorder(TCustomForm& form) {
    HWND window = form.Handle();
    if (!IsZoomed(window)) return;
    // Only forms that still have an old picture window from the change are shown again.
    std::unique_ptr<IAnimatedForm> animated = FormSkinningServices()->AnimatedFormOf(form);
    if (animated == nullptr || animated->OldPictureWindow() == nullptr) return;
    HWND active = GetActiveWindow();
    SetWindowLongPtr(window, GWL_STYLE, GetWindowLongPtr(window, GWL_STYLE) & ~static_cast<LONG_PTR>(WS_VISIBLE));
    ShowWindow(window, SW_SHOWMAXIMIZED);
    if (active != nullptr && active != window && IsWindow(active)) SetActiveWindow(active);
}

// Undoes PrepareSkinChangeAnimation: clears the flag and the suspension, and each form of this
// manager drops its prepared change.
void TsSkinManager::DropPreparedSkinChange() {
    skinChangePrepared_ = false;
    switchSuspension_.reset();
    if (TsFormSkinningServices* services = FormSkinningServices())
        for (TCustomForm* form : FormsOfThisManager(false)) services->DropSkinChange(*form);
}

void TsSkinManager::PrepareSkinChangeAnimation() {
    // A manager being read applies its skin only when the reading ends, without freezing.
    if (ApplicationMinimized() || (ComponentState() & (csLoading | csReading)) != 0) return;
    // UpdateSkin with freeze plays this prepared change; the other paths drop it.
    skinChangePrepared_ = true;
    SuspendPaintingForSwitch();
    TsFormSkinningServices* services = FormSkinningServices();
    for (TCustomForm* form : FormsOfThisManager(false)) {
        if (form->WindowState() == wsMinimized) continue;
        services->PrepareSkinChange(*form);
    }
}

void TsSkinManager::InstallCreationHook() {
    // Only the default installs the hook, and hookInstalled_ keeps it to one installation even
    // when no form services exist.
    if (!IsDefault() || hookInstalled_) return;
    hookInstalled_ = true;
    if (TsFormSkinningServices* services = FormSkinningServices()) services->InstallCreationHook();
}

void TsSkinManager::RemoveCreationHook() {
    if (!IsDefault() || !hookInstalled_) return;
    hookInstalled_ = false;
    if (TsFormSkinningServices* services = FormSkinningServices()) services->RemoveCreationHook();
}

// Lists stored skins first. For kind up to sckBoth and an existing directory, it adds folders
// holding Options.dat and files ending in the pack extension, skipping names that start with '.'.
// A pack's name is what precedes its first dot: "Ocean.vlz" gives "Ocean". firstName is taken
// before sorting, so it is the first stored skin when one exists.
std::vector<std::string> TsSkinManager::BuildSkinCatalogue(int kind, std::string& firstName) const {
    std::vector<std::string> names;
    for (int i = 0; i < internalSkins_.Count(); ++i) names.push_back(internalSkins_.Items(i).Name);
    std::string directory = ResolveSkinDirectory();
    if (kind <= sckBoth && !directory.empty() && DirectoryExists(directory)) {
        directory = WithSlash(directory);
        if (kind == sckFolders || kind == sckBoth)
            for (const std::string& folder : ListFolders(directory, "*"))
                if (folder.front() != '.' && FileExists(directory + folder + "/" + kOptionsFile))
                    names.push_back(folder);
        if (kind == sckPacks || kind == sckBoth)
            for (const std::string& file : ListFiles(directory, "*"))
                if (file.front() != '.' && file.size() > 4 && file.compare(file.size() - 4, 4, kPackExtension) == 0)
                    names.push_back(file.substr(0, file.find('.')));
    }
    firstName = names.empty() ? std::string() : names.front();
    // In the order a string list sorts, case folded: "Ocean" before "blue" as a person reads.
    TStringList sorted;
    for (const std::string& name : names) sorted.Add(name);
    sorted.Sort();
    for (int i = 0; i < sorted.Count(); ++i) names[static_cast<size_t>(i)] = sorted.Strings(i);
    return names;
}

TacSkinInfo TsSkinManager::GetSkinInfo() const {
    // The version as text while a skin is applied, else "N/A".
    return tables_.SkinData.SkinActive ? FloatToStr(tables_.SkinData.Version) : "N/A";
}

// Each GLOBALINFO getter has its own fallback when the section is missing: clBtnFace here,
// TransparentKey for the font colour and clWindow for the hot colour.
TColor TsSkinManager::GetGlobalColor() const {
    int index = GetSectionIndex(tables_, "GLOBALINFO");
    if (index < 0) return static_cast<TColor>(ColorToRGB(clBtnFace));
    return static_cast<TColor>(tables_.Sections[static_cast<size_t>(index)].Color);
}

TColor TsSkinManager::GetGlobalFontColor() const {
    int index = GetSectionIndex(tables_, "GLOBALINFO");
    if (index < 0) return static_cast<TColor>(TransparentKey);
    return static_cast<TColor>(ColorToRGB(static_cast<TColor>(tables_.Sections[static_cast<size_t>(index)].FontColor)));
}

TColor TsSkinManager::GetGlobalHotColor() const {
    int index = GetSectionIndex(tables_, "GLOBALINFO");
    if (index < 0) return static_cast<TColor>(ColorToRGB(clWindow));
    return static_cast<TColor>(ColorToRGB(static_cast<TColor>(tables_.Sections[static_cast<size_t>(index)].HotColor)));
}

namespace {

const TsGeneralData* SectionNamed(const TsSkinTables& tables, const char* name) {
    int index = GetSectionIndex(tables, name);
    return index < 0 ? nullptr : &tables.Sections[static_cast<size_t>(index)];
}

// The hot state is used only when asked for and when the section has more than one state;
// otherwise state 0 is used.
const TsGenState& StateOf(const TsGeneralData& section, bool hot) {
    return section.StateProps[hot && section.StateCount > 1 ? 1 : 0];
}

// All bits set and the transparent key both mean the skin gives no colour.
bool IsNoColour(std::uint32_t colour) {
    return colour == 0xFFFFFFFFu || colour == TransparentKey;
}

}  // namespace

// The normal-state font colour of EDIT, or clWindowText when that section is missing.
TColor TsSkinManager::GetEditFontColor() const {
    const TsGeneralData* edit = SectionNamed(tables_, "EDIT");
    if (edit == nullptr) return clWindowText;
    return static_cast<TColor>(ColorToRGB(static_cast<TColor>(edit->StateProps[0].FontColor)));
}

// Tries SELECTION's state colour first. Next comes MENUITEM's hot colour, unless it is missing,
// gives no colour or equals 0xFFFFFF. clHighlight is the last fallback.
TColor TsSkinManager::GetSelectionColor(bool hot) const {
    if (const TsGeneralData* selection = SectionNamed(tables_, "SELECTION")) {
        std::uint32_t colour = StateOf(*selection, hot).Color;
        if (!IsNoColour(colour)) return static_cast<TColor>(ColorToRGB(static_cast<TColor>(colour)));
    }
    const TsGeneralData* item = SectionNamed(tables_, "MENUITEM");
    if (item == nullptr || IsNoColour(item->HotColor) || item->HotColor == 0xFFFFFF) return clHighlight;
    return static_cast<TColor>(ColorToRGB(static_cast<TColor>(item->HotColor)));
}

// Same order as GetSelectionColor, except MENUITEM's hot font colour is taken even when it is
// 0xFFFFFF, and the fallback is clHighlightText.
TColor TsSkinManager::GetSelectionFontColor(bool hot) const {
    if (const TsGeneralData* selection = SectionNamed(tables_, "SELECTION")) {
        std::uint32_t colour = StateOf(*selection, hot).FontColor;
        if (!IsNoColour(colour)) return static_cast<TColor>(colour);
    }
    const TsGeneralData* item = SectionNamed(tables_, "MENUITEM");
    if (item != nullptr && !IsNoColour(item->HotFontColor))
        return static_cast<TColor>(ColorToRGB(static_cast<TColor>(item->HotFontColor)));
    return clHighlightText;
}

int GetSectionIndex(const TsSkinManager* manager, const std::string& name) {
    // A null manager gives -1, the same not-found value the table lookup gives.
    return manager == nullptr ? -1 : GetSectionIndex(manager->Tables(), name);
}

}  // namespace parch

namespace parch {

namespace {

// Layout of the editor record: a 4-byte marker, then the name, directory and options text as fixed
// zero-ended fields laid end to end, 30646 bytes in all.
constexpr std::uint32_t kEditorMarker = 0xA400;
constexpr size_t kEditorNameAt = 4, kEditorNameSize = 128;
constexpr size_t kEditorDirectoryAt = 132, kEditorDirectorySize = 513;
constexpr size_t kEditorOptionsAt = 645, kEditorOptionsSize = 30001;
constexpr size_t kEditorRecordSize = kEditorOptionsAt + kEditorOptionsSize;

// A zero-ended text field, never read past its own size.
std::string EditorField(const char* record, size_t at, size_t size) {
    const char* field = record + at;
    return std::string(field, strnlen(field, size));
}

}  // namespace

// Takes a skin sent by the editor as copy data. The message needs WParam 7, data at least one
// whole record long, and the marker read little-endian from the first four bytes. Anything else is
// ignored and Result stays unchanged.
void ReceiveEditorSkin(TMessage& message, TsSkinManager& manager) {
    const auto* copy = reinterpret_cast<const TacCopyData*>(message.LParam);
    if (message.WParam != 7 || copy == nullptr || copy->Data == nullptr || copy->Size < kEditorRecordSize) return;
    const char* record = static_cast<const char*>(copy->Data);
    std::uint32_t marker = static_cast<std::uint8_t>(record[0]) | (static_cast<std::uint8_t>(record[1]) << 8) |
                           (static_cast<std::uint8_t>(record[2]) << 16) |
                           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(record[3])) << 24);
    if (marker != kEditorMarker) return;
    // From here on, loads that follow the editor link prefer folder skins over packs.
    EditorLinkActive = true;
    manager.BeginUpdate();
    // The text and directory are set before the name, because SetSkinName reads the skin and
    // LoadFolderOrStoredSkin uses the editor text when it is set.
    manager.SetEditorText(EditorField(record, kEditorOptionsAt, kEditorOptionsSize));
    manager.SetSkinDirectory(EditorField(record, kEditorDirectoryAt, kEditorDirectorySize));
    manager.SetSkinName(EditorField(record, kEditorNameAt, kEditorNameSize));
    // A preview shows the editor's skin at once, without the skin-change fade.
    manager.EndUpdate(true, false);
    // The editor text is cleared after the apply, so later loads read files again; Result 1
    // reports the record as taken.
    manager.SetEditorText(std::nullopt);
    message.Result = 1;
}

}  // namespace parch
