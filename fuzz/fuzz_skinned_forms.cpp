// Storms against skinned forms on the headless display: clicks, double clicks and drags on the
// frame and its buttons, non-client messages with any hit code and point, system commands
// (menus, moves and sizes included), sizes and window states of any kind, outline sizing and
// screen snapping, MDI parents with children maximized, tiled and closed, skin switches (off and
// on, another skin, re-tinted, extended borders, skinned popups), and providers, controls,
// children and whole forms freed at any point, forms freeing themselves on close included.
// Nothing may crash, and once a session's forms are gone every GDI object they made is gone too.
//
// Menu, move and size loops wait for input: a watchdog timer feeds them a few keys and moves
// chosen by the input, then ends them, so no loop outlives its step.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <memory>
#include <string>
#include <vector>

#include "FuzzHarness.h"
#include "FuzzInput.h"
#include "framework/Application.h"
#include "framework/ExtCtrls.h"
#include "framework/Forms.h"
#include "framework/ListView.h"
#include "framework/Menus.h"
#include "framework/StdCtrls.h"
#include "framework/TreeView.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/gdi/Bitmaps.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiObject.h"
#include "platform/win/Messages.h"
#include "platform/win/PopupMenus.h"
#include "platform/win/Timers.h"
#include "platform/win/WinApi.h"
#include "resources/EmbeddedResources.h"
#include "skin/engine/sConst.h"
#include "skin/engine/sSkinManager.h"
#include "skin/frames/sSkinProvider.h"

// fontconfig keeps a little of its configuration parse unreachable for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace parch::fuzzforms {

constexpr std::size_t kMaxSteps = 120;
constexpr std::size_t kMaxForms = 5;
constexpr const char* kSecondSkinName = "Second copy";

HeadlessDisplay& FuzzDisplay() {
    static HeadlessDisplay display{1280, 900, 40};
    return display;
}

// PARCH_FUZZ_TRACE set: every step is written to stderr, to follow a finding.
bool Tracing() {
    static const bool tracing = std::getenv("PARCH_FUZZ_TRACE") != nullptr;
    return tracing;
}

// ---- The watchdog that keeps modal loops short

struct LoopWatch {
    fuzzing::FuzzInput* in = nullptr;
    int ticks = 0;
};

LoopWatch& Watch() {
    static LoopWatch watch;
    return watch;
}

void WatchdogTick(HWND, UINT, UINT_PTR, DWORD) {
    LoopWatch& watch = Watch();
    HeadlessDisplay& display = FuzzDisplay();
    if (++watch.ticks > 6 || !watch.in || watch.in->Empty()) {
        EndMenu();
        if (GetCapture()) ReleaseCapture();
        display.MouseUp();
        return;
    }
    static const UINT kKeys[] = {VK_DOWN, VK_RIGHT, VK_LEFT, VK_RETURN, VK_ESCAPE, VK_MENU};
    const std::uint8_t choice = watch.in->Byte();
    if (choice < 120) {
        display.PressKey(kKeys[choice % std::size(kKeys)]);
    } else {
        display.MoveMouse(watch.in->Byte() * 5, watch.in->Byte() * 4);
        if (choice & 1) display.MouseUp();
    }
}

// ---- The skin

void LoadSkins(TsSkinManager& manager) {
    const std::string data = *ReadEmbeddedResource(kInternalSkinResource);
    TsStoredSkin& first = manager.InternalSkins().Add();
    first.Name = kInternalSkinName;
    first.Data = data;
    TsStoredSkin& second = manager.InternalSkins().Add();
    second.Name = kSecondSkinName;
    second.Data = data;
    // The framework's standard controls are adapted as foreign controls of their kind.
    const std::pair<int, const char*> lists[] = {
        {0, "TEdit\r\nTMemo\r\nTListBox"},
        {1, "TButton"},
        {3, "TCheckBox\r\nTRadioButton"},
        {4, "TComboBox"},
        {6, "TGroupBox"},
        {7, "TListView"},
        {9, "TTreeView"},
    };
    for (const auto& [kind, names] : lists) manager.ThirdParty.WriteKindList(kind, names);
    manager.FillThirdLists(false);
    manager.SetSkinName(kInternalSkinName);
}

// The manager outlives the sessions; each session leaves it as it found it.
struct SharedManager {
    SharedManager() {
        LoadSkins(manager);
        extendedBorders = manager.ExtendedBorders();
        skinnedPopups = manager.SkinnedPopups();
    }
    TsSkinManager manager{nullptr};
    bool extendedBorders = false;
    bool skinnedPopups = false;
};

SharedManager& Shared() {
    static SharedManager* shared = new SharedManager;
    return *shared;
}

TsSkinManager& Manager() {
    return Shared().manager;
}

void RestoreManager(TsSkinManager& manager) {
    manager.SetExtendedBorders(Shared().extendedBorders);
    manager.SetSkinnedPopups(Shared().skinnedPopups);
    manager.SetHueOffset(0);
    if (manager.SkinName() != kInternalSkinName) manager.SetSkinName(kInternalSkinName);
    manager.SetActive(true);
}

// ---- Forms of a session

// Drops forms from the session's list as they are freed, by the session or by themselves.
class FormWatcher : public TComponent {
public:
    explicit FormWatcher(std::vector<TForm*>& forms) : TComponent(nullptr), forms_(forms) {}

protected:
    void Notification(TComponent* component, TOperation operation) override {
        TComponent::Notification(component, operation);
        if (operation == TOperation::opRemove)
            forms_.erase(std::remove(forms_.begin(), forms_.end(), component), forms_.end());
    }

private:
    std::vector<TForm*>& forms_;
};

TsSkinProvider* ProviderOf(TForm* form) {
    const WPARAM query = static_cast<WPARAM>(scGetProvider) << 16;
    return reinterpret_cast<TsSkinProvider*>(form->Perform(SkinCommandMessage, query, 0));
}

constexpr TFormBorderStyle kBorderStyles[] = {bsSizeable, bsSingle, bsDialog, bsToolWindow, bsSizeToolWin, bsNone};

constexpr UINT kSysCommands[] = {SC_MINIMIZE, SC_MAXIMIZE,  SC_RESTORE,    SC_CLOSE,      SC_MOVE,       SC_SIZE,
                                 SC_KEYMENU,  SC_MOUSEMENU, SC_NEXTWINDOW, SC_PREVWINDOW, SC_CONTEXTHELP};

class Session {
public:
    explicit Session(fuzzing::FuzzInput& in) : in_(in), watcher_(forms_) {
        Watch() = {&in, 0};
        watchdog_ = SetTimer(nullptr, 0, 30, WatchdogTick);
        app_ = std::make_unique<TApplication>();
        fuzzing::AbortOnProgramFaults(*app_);
        if (in_.Bit()) MakeMdiParent();
        MakeForm();
    }
    ~Session() {
        // Forms go first or with the application, as the input chose.
        if (in_.Bit())
            while (!forms_.empty()) delete forms_.back();
        app_.reset();
        forms_.clear();
        display_.MouseUp();
        display_.PumpMessages();
        DrainQuit();
        KillTimer(nullptr, watchdog_);
        Watch() = {};
        RestoreManager(manager_);
        display_.PumpMessages();
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void Run() {
        for (std::size_t step = 0; step < kMaxSteps && !in_.Empty(); ++step) {
            Watch().ticks = 0;
            try {
                Step();
            } catch (const std::runtime_error&) {
                // A refused operation is a clear error, not a fault: the storm goes on. A logic
                // error is a fault and ends the run.
            }
            display_.AdvanceTime(in_.Byte());
            display_.PumpMessages();
            DrainQuit();
        }
    }

private:
    static void DrainQuit() {
        MSG msg;
        while (PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {}
    }

    TForm* NewForm(TFormStyle style) {
        TForm* form = nullptr;
        app_->CreateForm(form);
        form->FreeNotification(&watcher_);
        forms_.push_back(form);
        form->SetFormStyle(style);
        if (style != fsMDIChild) form->SetBorderStyle(kBorderStyles[in_.Byte() % std::size(kBorderStyles)]);
        form->SetCaption("Storm form with a long caption");
        form->SetBounds(in_.Byte() * 3, in_.Byte() * 2, 120 + in_.Byte() * 2, 90 + in_.Byte() * 2);
        if (in_.Bit()) {
            // A close that frees the form: the provider must not touch it afterwards.
            form->OnClose = [](TObject*, TCloseAction& action) { action = caFree; };
        }
        return form;
    }

    void MakeMdiParent() {
        TForm* parent = NewForm(fsMDIForm);
        AddMenu(parent);
        parent->Show();
        Skin(parent);
        for (int i = in_.Byte() % 3; i > 0; --i) MakeMdiChild();
    }

    void MakeMdiChild() {
        if (forms_.size() >= kMaxForms || !MdiParent()) return;
        TForm* child = NewForm(fsMDIChild);
        AddControls(child);
        child->Show();
        Skin(child);
    }

    // Children go to the application's main form, and only when that is an MDI parent.
    TForm* MdiParent() const {
        auto* main = dynamic_cast<TForm*>(app_->MainForm());
        if (!main || main->FormStyle() != fsMDIForm || !main->HandleAllocated() || !main->ClientHandle())
            return nullptr;
        return main;
    }

    void MakeForm() {
        if (forms_.size() >= kMaxForms) return;
        if (MdiParent() && in_.Bit()) return MakeMdiChild();
        TForm* form = NewForm(fsNormal);
        if (in_.Bit()) AddMenu(form);
        AddControls(form);
        if (in_.Bit()) form->Show();
        Skin(form);
    }

    // A provider placed on the form, made as the creation hook would, or none.
    void Skin(TForm* form) {
        TsSkinProvider* provider = nullptr;
        switch (in_.Byte() % 4) {
            case 0: return;
            case 1: provider = TsSkinProvider::CreateRunTime(form); break;
            default: provider = new TsSkinProvider(form); break;
        }
        if (!provider) return;
        Configure(*provider);
    }

    void Configure(TsSkinProvider& provider) {
        const std::uint8_t flags = in_.Byte();
        provider.ResizeMode = (flags & 1) ? rmBorder : rmStandard;
        provider.ScreenSnap = (flags & 2) != 0;
        provider.SnapBuffer = in_.Byte() % 24;
        provider.AllowAnimation = (flags & 4) != 0;
        provider.AllowBlendOnMoving = (flags & 8) != 0;
        provider.SetAllowExtBorders((flags & 16) != 0);
        provider.MakeSkinMenu = (flags & 32) != 0;
        provider.SetShowAppIcon((flags & 64) != 0);
        if (flags & 128) {
            TsTitleButton& button = provider.TitleButtons().Add();
            button.Hint = "A user button";
            button.OnMouseUp = [](TsTitleButton&, TMouseButton, TShiftState, int, int) {};
        }
        if (in_.Bit()) provider.AddedTitle().SetText("and more");
    }

    void AddMenu(TForm* form) {
        auto* menu = new TMainMenu(form);
        for (const char* caption : {"&File", "&Edit", "&Window"}) {
            auto* top = new TMenuItem(menu);
            top->SetCaption(caption);
            for (const char* sub : {"&Open", "-", "&Close"}) {
                auto* item = new TMenuItem(menu);
                item->SetCaption(sub);
                item->SetChecked(in_.Bit());
                top->Add(item);
            }
            menu->Items()->Add(top);
        }
        form->SetMenu(menu);
    }

    template <class T>
    void Place(TForm* form) {
        auto* control = new T(form);
        control->SetParent(form);
        control->SetBounds(in_.Byte() % 200, in_.Byte() % 150, 20 + in_.Byte(), 16 + in_.Byte() % 120);
    }

    void AddControls(TForm* form) {
        const std::uint8_t which = in_.Byte();
        if (which & 1) Place<TEdit>(form);
        if (which & 2) Place<TButton>(form);
        if (which & 4) Place<TListBox>(form);
        if (which & 8) Place<TComboBox>(form);
        if (which & 16) Place<TCheckBox>(form);
        if (which & 32) Place<TListView>(form);
        if (which & 64) Place<TTreeView>(form);
        if (which & 128) Place<TPanel>(form);
    }

    TForm* Pick() {
        if (forms_.empty()) return nullptr;
        return forms_[in_.Byte() % forms_.size()];
    }

    // A screen point on or near the form's frame: the title bar and the borders mostly.
    POINT FramePoint(TForm* form) {
        RECT r{};
        GetWindowRect(form->Handle(), &r);
        const int width = std::max<int>(1, r.right - r.left), height = std::max<int>(1, r.bottom - r.top);
        switch (in_.Byte() % 4) {
            case 0: return {r.left + in_.Byte() * width / 256, r.top + in_.Byte() % 40};       // title bar
            case 1: return {r.right - 1 - in_.Byte() % 110, r.top + in_.Byte() % 30};          // caption buttons
            case 2: return {r.left - 4 + in_.Byte() % 12, r.top + in_.Byte() * height / 256};  // left edge
            default: return {r.right - 6 + in_.Byte() % 12, r.bottom - 6 + in_.Byte() % 12};   // corner
        }
    }

    void Step() {
        TForm* form = Pick();
        const std::uint8_t op = in_.Byte() % 16;
        if (!form) {
            MakeForm();
            return;
        }
        form->HandleNeeded();
        if (Tracing()) {
            RECT r{};
            GetWindowRect(form->Handle(), &r);
            std::fprintf(stderr, "op %d on form %p (style %d, border %d, state %d, %d,%d-%d,%d, provider %p)\n", op,
                         static_cast<void*>(form), static_cast<int>(form->FormStyle()),
                         static_cast<int>(form->BorderStyle()), static_cast<int>(form->WindowState()),
                         static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right),
                         static_cast<int>(r.bottom), static_cast<void*>(ProviderOf(form)));
        }
        switch (op) {
            case 0: {  // the mouse on the frame: a click, a double click or a drag
                const POINT from = FramePoint(form);
                const std::uint8_t how = in_.Byte() % 3;
                if (how == 0)
                    display_.Click(from.x, from.y);
                else if (how == 1)
                    display_.DoubleClick(from.x, from.y);
                else
                    display_.Drag(from, {from.x + in_.Byte() - 128, from.y + in_.Byte() - 128}, 1 + in_.Byte() % 4);
                break;
            }
            case 1: {  // the mouse moved over the frame, pressed or released there
                const POINT at = FramePoint(form);
                display_.MoveMouse(at.x, at.y);
                if (in_.Bit()) display_.MouseDown();
                if (in_.Bit()) display_.MouseUp();
                break;
            }
            case 2: {  // non-client messages with any hit code and point
                static const UINT kMessages[] = {WM_NCHITTEST,       WM_NCMOUSEMOVE, WM_NCLBUTTONDOWN,  WM_NCLBUTTONUP,
                                                 WM_NCLBUTTONDBLCLK, WM_NCRBUTTONUP, WM_NCMOUSELEAVE,   WM_NCACTIVATE,
                                                 WM_NCPAINT,         WM_NCCALCSIZE,  WM_CAPTURECHANGED, WM_CANCELMODE};
                const UINT message = kMessages[in_.Byte() % std::size(kMessages)];
                const POINT at = FramePoint(form);
                const WPARAM hit = in_.Bit() ? in_.Byte() % 25 : static_cast<WPARAM>(in_.Number());
                LPARAM lParam = MAKELPARAM(at.x, at.y);
                RECT calc{0, 0, 100, 100};
                if (message == WM_NCCALCSIZE) lParam = reinterpret_cast<LPARAM>(&calc);
                if (message == WM_NCPAINT) lParam = 0;
                SendMessage(form->Handle(), message, message == WM_NCCALCSIZE ? 0 : hit, lParam);
                break;
            }
            case 3: {  // a system command, sent at once or posted
                UINT command = kSysCommands[in_.Byte() % std::size(kSysCommands)];
                if (command == SC_SIZE || command == SC_MOUSEMENU) command += in_.Byte() % 10;
                const POINT at = FramePoint(form);
                if (in_.Bit())
                    SendMessage(form->Handle(), WM_SYSCOMMAND, command, MAKELPARAM(at.x, at.y));
                else
                    PostMessage(form->Handle(), WM_SYSCOMMAND, command, MAKELPARAM(at.x, at.y));
                break;
            }
            case 4: {  // sizes of any kind, tiny and empty ones included
                const int left = static_cast<int>(in_.Number() % 1400), top = static_cast<int>(in_.Number() % 1000);
                const int width = static_cast<int>(in_.Number() % 1500), height = static_cast<int>(in_.Number() % 1100);
                if (Tracing()) std::fprintf(stderr, "bounds %d,%d %dx%d\n", left, top, width, height);
                form->SetBounds(left, top, width, height);
                break;
            }
            case 5: {
                static const TWindowState kStates[] = {wsNormal, wsMinimized, wsMaximized};
                form->SetWindowState(kStates[in_.Byte() % 3]);
                break;
            }
            case 6: SwitchSkin(); break;
            case 7: Free(form); break;
            case 8: {  // shown, hidden, activated
                switch (in_.Byte() % 4) {
                    case 0: form->Show(); break;
                    case 1: form->Hide(); break;
                    case 2: SetActiveWindow(form->Handle()); break;
                    default: SendMessage(form->Handle(), WM_NCACTIVATE, in_.Bit(), 0); break;
                }
                break;
            }
            case 9: {  // painted on screen, printed, or the frame image rebuilt
                if (in_.Bit()) {
                    RedrawWindow(form->Handle(), nullptr, nullptr,
                                 RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_UPDATENOW);
                } else {
                    HDC dc = CreateCompatibleDC(nullptr);
                    HBITMAP bitmap = CreateBitmap(64, 64, 1, 32, nullptr);
                    HGDIOBJ old = SelectObject(dc, bitmap);
                    SendMessage(form->Handle(), WM_PRINT, reinterpret_cast<WPARAM>(dc),
                                static_cast<LPARAM>(in_.Byte()));
                    SelectObject(dc, old);
                    DeleteObject(bitmap);
                    DeleteDC(dc);
                }
                break;
            }
            case 10: {  // keys: the system menu by keyboard, menus, escapes
                static const UINT kKeys[] = {VK_MENU, VK_SPACE, VK_ESCAPE, VK_F10, VK_RETURN, VK_DOWN};
                display_.PressKey(kKeys[in_.Byte() % std::size(kKeys)]);
                break;
            }
            case 11: {  // skin commands; those that carry a manager get this one or none
                const int command = in_.Byte() % 64;
                const bool carriesManager = command >= 1 && command <= 3;
                SendMessage(form->Handle(), SkinCommandMessage, MAKEWPARAM(0, command),
                            carriesManager && in_.Bit() ? reinterpret_cast<LPARAM>(&manager_) : 0);
                break;
            }
            case 12: Mdi(); break;
            case 13: MakeForm(); break;
            case 14:
                if (TsSkinProvider* provider = ProviderOf(form))
                    Configure(*provider);
                else
                    Skin(form);
                break;
            case 15:  // time passes in steps: animations and timers run on
                for (int i = in_.Byte() % 8; i > 0; --i) {
                    display_.AdvanceTime(13);
                    display_.PumpMessages();
                }
                break;
        }
    }

    void SwitchSkin() {
        switch (in_.Byte() % 7) {
            case 0: manager_.SetActive(!manager_.Active()); break;
            case 1:
                manager_.SetSkinName(manager_.SkinName() == kInternalSkinName ? kSecondSkinName : kInternalSkinName);
                break;
            case 2: manager_.SetHueOffset(in_.Byte() % 3 == 0 ? 0 : in_.Byte()); break;
            case 3: manager_.SetExtendedBorders(!manager_.ExtendedBorders()); break;
            case 4: manager_.SetSkinnedPopups(!manager_.SkinnedPopups()); break;
            case 5: manager_.RepaintForms(in_.Bit()); break;
            default: manager_.UpdateSkin(in_.Bit()); break;
        }
    }

    // A provider, a control, the menu or the whole form freed.
    void Free(TForm* form) {
        switch (in_.Byte() % 4) {
            case 0: delete ProviderOf(form); break;
            case 1:
                if (form->ControlCount() > 0) delete form->Controls(in_.Byte() % form->ControlCount());
                break;
            case 2:
                if (TMainMenu* menu = form->Menu()) {
                    form->SetMenu(nullptr);
                    delete menu;
                }
                break;
            default: delete form; break;
        }
    }

    void Mdi() {
        TForm* parent = MdiParent();
        if (!parent) return;
        TCustomForm* child = parent->ActiveMDIChild();
        switch (in_.Byte() % 7) {
            case 0: MakeMdiChild(); break;
            case 1: parent->Cascade(); break;
            case 2: parent->Tile(); break;
            case 3: parent->Next(); break;
            case 4:
                if (child)
                    SendMessage(parent->ClientHandle(), WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(child->Handle()), 0);
                break;
            case 5:
                if (child)
                    SendMessage(parent->ClientHandle(), WM_MDIRESTORE, reinterpret_cast<WPARAM>(child->Handle()), 0);
                break;
            default:
                if (child) child->Close();
                break;
        }
    }

    fuzzing::FuzzInput& in_;
    HeadlessDisplay& display_ = FuzzDisplay();
    TsSkinManager& manager_ = Manager();
    std::vector<TForm*> forms_;
    FormWatcher watcher_;
    std::unique_ptr<TApplication> app_;
    UINT_PTR watchdog_ = 0;
};

}  // namespace parch::fuzzforms

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    parch::fuzzing::PinTestFonts(PARCH_SOURCE_DIR);
    parch::fuzzforms::FuzzDisplay();
    parch::fuzzforms::Manager();
    // One busy session first: what the window system and the skin make once and keep (shared
    // pictures, glyph caches, the second skin's tables) is not counted against the sessions.
    static const std::uint8_t kWarmUp[] = {1, 7, 0, 0, 1, 1, 3, 9, 1, 255, 0, 6, 0, 1, 0, 6, 0, 1, 0,
                                           6, 4, 0, 6, 3, 0, 0, 9, 0, 0,   0, 3, 0, 0, 3, 0, 0, 0, 1};
    parch::fuzzing::RunOneSession<parch::fuzzing::FuzzInput, parch::fuzzforms::Session>(kWarmUp, sizeof kWarmUp);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return -1;
    parch::fuzzing::CheckNoGdiObjectOutlives<parch::fuzzforms::Session>(data, size);
    return 0;
}
