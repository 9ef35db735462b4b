// Hostile message storms against standard controls skinned by the adapter families, on the
// headless display: paints and prints, states and checks, ranges and tick counts of any size,
// list drops, header clicks, thumb requests with any position, styles changed on the fly, the
// skin switched off and on, adapters detached and attached again in any order, and windows
// destroyed under their adapters. Nothing may crash, and once a session's windows and adapters
// are gone every GDI object they made is gone too.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "FuzzHarness.h"
#include "FuzzInput.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/gdi/Bitmaps.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiObject.h"
#include "platform/win/ButtonClass.h"
#include "platform/win/ComboBoxClass.h"
#include "platform/win/EditClass.h"
#include "platform/win/HeaderClass.h"
#include "platform/win/ListViewClass.h"
#include "platform/win/ScrollBars.h"
#include "platform/win/StaticClass.h"
#include "platform/win/ToolBarClass.h"
#include "platform/win/TrackBarClass.h"
#include "platform/win/TreeViewClass.h"
#include "platform/win/UpDownClass.h"
#include "platform/win/WinApi.h"
#include "skin/engine/sSkinManager.h"
#include "skin/frames/acButtonAdapters.h"
#include "skin/frames/acComboAdapters.h"
#include "skin/frames/acEditAdapters.h"
#include "skin/frames/acListViewAdapter.h"
#include "skin/frames/acSpinAdapters.h"
#include "skin/frames/acStaticAdapters.h"

// fontconfig keeps a little of its configuration parse unreachable for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer calls this hook once at start and reads each line of the returned text as one
    // suppression. This line drops leak reports whose stack passes through the named shared
    // library, so only that library's own retained allocations are excused.
    return "leak:libfontconfig.so\n";
}

namespace parch::fuzzfamilies {

// Upper bound on steps per session. Run also stops as soon as the input runs dry, so a short input
// gives a short session.
constexpr std::size_t kMaxSteps = 200;

using Maker = std::function<std::unique_ptr<TacMainWnd>(HWND, TsSkinManager*)>;

// One control recipe: the window class passed to CreateWindowEx, the style bits OR-ed onto
// WS_CHILD | WS_VISIBLE, and a factory that takes the control's handle and the session's skin
// manager and returns an owned adapter. Several recipes share a class and differ only in style or
// adapter.
struct Kind {
    const char* cls;
    DWORD style;
    Maker make;
};

// Built once on first call and kept for the process, so the index stored in Control::kind stays
// valid across sessions. MakeControl picks a recipe by reducing an input byte modulo the table
// size, and Step rebuilds a matching adapter from the same index.
const std::vector<Kind>& Kinds() {
    static const std::vector<Kind> kinds = {
        {"Edit", WS_VSCROLL | WS_HSCROLL | ES_MULTILINE,
         [](HWND h, TsSkinManager* m) { return std::make_unique<TacEditWnd>(h, m, "", true); }},
        {"ListBox", WS_VSCROLL,
         [](HWND h, TsSkinManager* m) { return std::make_unique<TacEditWnd>(h, m, "EDIT", true); }},
        {"SysTreeView32", WS_VSCROLL,
         [](HWND h, TsSkinManager* m) { return std::make_unique<TacTreeViewWnd>(h, m, "", true); }},
        {"SysListView32", LVS_REPORT | WS_VSCROLL | WS_HSCROLL,
         [](HWND h, TsSkinManager* m) { return std::make_unique<TacListViewWnd>(h, m, "", true); }},
        {"ComboBox", CBS_DROPDOWNLIST | WS_VSCROLL,
         [](HWND h, TsSkinManager* m) { return std::make_unique<TacComboBoxWnd>(h, m, "", true); }},
        {"ComboBox", CBS_SIMPLE,
         [](HWND h, TsSkinManager* m) { return std::make_unique<TacComboBoxWnd>(h, m, "", true); }},
        {"Button", BS_DEFPUSHBUTTON, [](HWND h, TsSkinManager* m) { return std::make_unique<TacBtnWnd>(h, m, ""); }},
        {"Button", BS_AUTO3STATE, [](HWND h, TsSkinManager* m) { return std::make_unique<TacCheckBoxWnd>(h, m, ""); }},
        {"Button", BS_OWNERDRAW, [](HWND h, TsSkinManager* m) { return std::make_unique<TacCheckBoxWnd>(h, m, ""); }},
        {"Button", BS_GROUPBOX, [](HWND h, TsSkinManager* m) { return std::make_unique<TacGroupBoxWnd>(h, m, ""); }},
        {"Static", SS_LEFT, [](HWND h, TsSkinManager* m) { return std::make_unique<TacStaticWnd>(h, m, ""); }},
        {"Static", SS_LEFT, [](HWND h, TsSkinManager* m) { return std::make_unique<TacLinkWnd>(h, m, ""); }},
        {TOOLBARCLASSNAME, 0, [](HWND h, TsSkinManager* m) { return std::make_unique<TacToolBarWnd>(h, m, ""); }},
        {"ScrollBar", SBS_SIZEGRIP, [](HWND h, TsSkinManager* m) { return std::make_unique<TacSizerWnd>(h, m, ""); }},
        {"Static", 0, [](HWND h, TsSkinManager* m) { return std::make_unique<TacTransPanelWnd>(h, m, ""); }},
        {"msctls_updown32", 0, [](HWND h, TsSkinManager* m) { return std::make_unique<TacSpinWnd>(h, m, ""); }},
        {"msctls_trackbar32", TBS_AUTOTICKS,
         [](HWND h, TsSkinManager* m) { return std::make_unique<TacTrackWnd>(h, m, ""); }},
    };
    return kinds;
}

// Appends one section per name to the manager's tables and marks the skin active. It appends
// without clearing, so Step only calls it again after the section list has been emptied; a second
// call on filled tables would leave duplicate names.
void FillSkin(TsSkinManager& manager) {
    static const char* const kSections[] = {
        "SCROLLBTNTOP",   "SCROLLBTNBOTTOM", "SCROLLBAR1V", "SCROLLBAR2V",   "SCROLLSLIDERV", "SCROLLBTNLEFT",
        "SCROLLBTNRIGHT", "SCROLLBAR1H",     "SCROLLBAR2H", "SCROLLSLIDERH", "EDIT",          "BUTTON",
        "CHECKBOX",       "GROUPBOX",        "COMBOBOX",    "COMBOBTN",      "TOOLBUTTON",    "TRACKBAR"};
    // Each section's colour steps by 0x0B in every channel: the first is 0x203040 and the second
    // 0x2B3B4B. After seventeen steps the blue channel reaches 0xFB, so no channel ever carries
    // into its neighbour.
    std::uint32_t colour = 0x203040;
    for (const char* name : kSections) {
        TsGeneralData& section = manager.Tables().Sections.emplace_back();
        section.SectionName = name;
        // Two states per section. The hot colour flips the top bit of each channel, and the font
        // colour inverts all three, e.g. 0x203040 gives hot 0xA0B0C0 and font 0xDFCFBF.
        section.StateCount = 2;
        section.Color = colour;
        section.HotColor = colour ^ 0x808080;
        section.FontColor = colour ^ 0xFFFFFF;
        colour += 0x0B0B0B;
    }
    manager.SkinData().SkinActive = true;
}

// One child control and its adapter, each of which may go on its own. Step can drop the adapter
// and keep the window, or destroy the window and keep the record, so later steps can reach a dead
// handle or an empty adapter.
struct Control {
    HWND window = nullptr;
    std::size_t kind = 0;
    std::unique_ptr<TacMainWnd> adapter;
};

class Session {
public:
    // The skin is filled before any adapter exists, and the popup parent is created before
    // MakeControl, which puts every child under it. Three attempts are made, but MakeControl adds
    // nothing when a window cannot be created, so a session can start with fewer than three
    // controls.
    explicit Session(fuzzing::FuzzInput& in) : in_(in) {
        FillSkin(manager_);
        parent_ = CreateWindowEx(0, "Static", "", WS_POPUP | WS_VISIBLE, 50, 50, 500, 400, nullptr, nullptr, nullptr,
                                 nullptr);
        for (int i = 0; i < 3; ++i) MakeControl();
    }
    ~Session() {
        // Adapters and windows go in an order the input chose.
        const bool adaptersFirst = in_.Bit();
        // The bit is read at teardown, so the same input prefix can end either way. With the bit
        // set, every adapter is released while its window still lives. Otherwise DestroyWindow
        // takes the parent and its children first, and controls_.clear() then releases adapters
        // whose windows are gone.
        if (adaptersFirst)
            for (Control& c : controls_) c.adapter.reset();
        DestroyWindow(parent_);
        controls_.clear();
        // A release and a last pump let anything a press left pending, and messages the
        // destruction posted, run out before the session is judged.
        display_.MouseUp();
        display_.PumpMessages();
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void Run() {
        for (std::size_t step = 0; step < kMaxSteps && !in_.Empty(); ++step) Step();
    }

private:
    void MakeControl() {
        // At most six controls. Past that the call returns without reading input, so those bytes
        // go to the next step instead.
        if (controls_.size() >= 6) return;
        Control c;
        // Reads the kind, x, y, width and height bytes in that order, then the client-edge bit.
        c.kind = in_.Byte() % Kinds().size();
        const Kind& kind = Kinds()[c.kind];
        // The position stays within the top-left 400×300 of the parent. For byte values 0..255 the
        // width runs 1..256 and the height 1..160; e.g. a height byte of 170 gives 1 + 170 % 160 =
        // 11.
        const int x = in_.Byte() % 400, y = in_.Byte() % 300;
        const int w = 1 + in_.Byte(), h = 1 + in_.Byte() % 160;
        c.window = CreateWindowEx(in_.Bit() ? WS_EX_CLIENTEDGE : 0, kind.cls, "Text <A>link</A> words",
                                  WS_CHILD | WS_VISIBLE | kind.style, x, y, w, h, parent_, nullptr, nullptr, nullptr);
        // When a class refuses the style or size there is no window, so nothing is recorded and no
        // adapter is made.
        if (!c.window) return;
        // Content goes in before the adapter attaches, so the adapter first meets a populated
        // control.
        Fill(c);
        c.adapter = kind.make(c.window, &manager_);
        controls_.push_back(std::move(c));
    }

    void Fill(Control& c) {
        // Up to 39 strings. Each goes out under both the list-box and the combo-box message, so
        // both list-box and combo-box kinds fill from this one loop.
        const int count = in_.Byte() % 40;
        std::string text = "item";
        for (int i = 0; i < count; ++i) {
            SendMessage(c.window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
            SendMessage(c.window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        }
        // Only the list view gets a column of input-chosen width and as many rows as the strings
        // above, each inserted at the next index.
        if (std::string(Kinds()[c.kind].cls) == "SysListView32") {
            LVCOLUMNA column;
            column.mask = LVCF_TEXT | LVCF_WIDTH;
            column.cx = in_.Byte();
            column.pszText = text.data();
            SendMessage(c.window, LVM_INSERTCOLUMN, 0, reinterpret_cast<LPARAM>(&column));
            for (int i = 0; i < count; ++i) {
                LVITEMA item;
                item.mask = LVIF_TEXT;
                item.iItem = i;
                item.pszText = text.data();
                SendMessage(c.window, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
            }
        }
        // The toolbar gets three buttons with input-chosen state bytes, styles kept to the bits of
        // 0x81, image indexes 0..2 and captions passed by pointer. TB_BUTTONSTRUCTSIZE goes first
        // because the toolbar needs the structure size before it takes TB_ADDBUTTONS.
        if (std::string(Kinds()[c.kind].cls) == TOOLBARCLASSNAME) {
            TBBUTTON buttons[3];
            const char* captions[3] = {"One", "Two words here", ""};
            for (int i = 0; i < 3; ++i) {
                buttons[i].idCommand = i + 1;
                buttons[i].fsState = static_cast<BYTE>(in_.Byte());
                buttons[i].fsStyle = static_cast<BYTE>(in_.Byte() & 0x81);
                buttons[i].iBitmap = in_.Byte() % 3;
                buttons[i].iString = reinterpret_cast<INT_PTR>(captions[i]);
            }
            SendMessage(c.window, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
            SendMessage(c.window, TB_ADDBUTTONS, 3, reinterpret_cast<LPARAM>(buttons));
        }
    }

    // Returns null on an empty list without reading input; otherwise one byte modulo the count
    // chooses. The pointer is good only until controls_ changes, so Step uses it before anything
    // adds or erases a record.
    Control* Pick() {
        if (controls_.empty()) return nullptr;
        return &controls_[in_.Byte() % controls_.size()];
    }

    void Step() {
        Control* c = Pick();
        // Of the sixteen operations, only 12 and 13 need no control. With no control present,
        // every other choice becomes a MakeControl, and the step ends without advancing time or
        // pumping.
        const std::uint8_t op = in_.Byte() % 16;
        if (!c && op != 12 && op != 13) {  // every other step works on a control
            MakeControl();
            return;
        }
        switch (op) {
            case 0:
                // A full redraw, frame included, painted at once.
                RedrawWindow(c->window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
                break;
            case 1: {
                // Prints into a 64×64 32-bit memory bitmap. The previous object is selected back
                // before anything is deleted, and every object made here is deleted within the
                // step. The print flags are a raw input byte.
                HDC dc = CreateCompatibleDC(nullptr);
                HBITMAP bitmap = CreateBitmap(64, 64, 1, 32, nullptr);
                HGDIOBJ old = SelectObject(dc, bitmap);
                SendMessage(c->window, in_.Bit() ? WM_PRINT : WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc),
                            static_cast<LPARAM>(in_.Byte()));
                SelectObject(dc, old);
                DeleteObject(bitmap);
                DeleteDC(dc);
                break;
            }
            case 2:
                // Pushed-state and check messages go to every kind. The check value covers 0..2:
                // unchecked, checked and indeterminate.
                SendMessage(c->window, BM_SETSTATE, in_.Bit(), 0);
                SendMessage(c->window, BM_SETCHECK, in_.Byte() % 3, 0);
                break;
            case 3:
                // Ranges and tick frequencies of any size.
                SendMessage(c->window, TBM_SETRANGEMAX, 1, static_cast<LPARAM>(in_.Number()));
                SendMessage(c->window, TBM_SETTICFREQ, static_cast<WPARAM>(in_.Number()), 0);
                break;
            // Drops or closes a combo list; every other kind gets the message too.
            case 4: SendMessage(c->window, CB_SHOWDROPDOWN, in_.Bit(), 0); break;
            case 5: {
                // Scroll codes 0..8 carry a byte as the thumb position in the high word. The
                // lParam is any number, and scroll messages read it as a scroll-bar handle.
                const UINT message = in_.Bit() ? WM_VSCROLL : WM_HSCROLL;
                SendMessage(c->window, message, MAKEWPARAM(in_.Byte() % 9, in_.Byte()),
                            static_cast<LPARAM>(in_.Number()));
                break;
            }
            case 6: {
                // Flips the bits of the input byte after shifting it left by 0..23, so any of the
                // low 31 style bits can change; e.g. byte 5 with shift 8 flips bits 8 and 10.
                // WS_CHILD is put back so the window stays a child, and SWP_FRAMECHANGED applies
                // the new style to the frame at once.
                const LONG_PTR style =
                    GetWindowLongPtr(c->window, GWL_STYLE) ^ (static_cast<LONG_PTR>(in_.Byte()) << (in_.Byte() % 24));
                SetWindowLongPtr(c->window, GWL_STYLE, style | WS_CHILD);
                SetWindowPos(c->window, nullptr, 0, 0, 0, 0,
                             SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
                break;
            }
            // Detaches the adapter while the window lives on.
            case 7: c->adapter.reset(); break;
            case 8:
                // Reattaches only where no live adapter is left, and only to a window that still
                // exists. An adapter that reports itself Destroyed is released first.
                if (!c->adapter || c->adapter->Destroyed()) {
                    c->adapter.reset();
                    if (IsWindow(c->window)) c->adapter = Kinds()[c->kind].make(c->window, &manager_);
                }
                break;
            case 9:
                // With the bit clear, the record stays, holding a dead handle and an adapter whose
                // window is gone, for later steps to hit. With it set, the record is erased, its
                // index found from the pointer's offset into the vector.
                DestroyWindow(c->window);
                if (in_.Bit()) {
                    c->adapter.reset();
                    controls_.erase(controls_.begin() + (c - controls_.data()));
                }
                break;
            case 10: {
                // For byte values 0..255, each coordinate falls in 50..560. That covers the parent
                // placed at (50,50) and runs just past its 500-pixel width.
                const POINT p{50 + in_.Byte() * 2, 50 + in_.Byte() * 2};
                display_.MoveMouse(p.x, p.y);
                // A press is let go within its step: a scroll bar tracks the mouse in a loop of
                // its own until the release, which no later step could bring while it runs.
                // Escape follows for the same reason: a press on the system menu box of a control
                // given a caption opens that menu, which stays open after the release until a key
                // or another press closes it.
                if (in_.Bit()) {
                    display_.MouseDown();
                    if (in_.Bit()) display_.MoveMouse(50 + in_.Byte() * 2, 50 + in_.Byte() * 2);
                    display_.MouseUp();
                    display_.PressKey(VK_ESCAPE);
                }
                break;
            }
            case 11: {
                // A header comes back only from a list view. The IsWindow test keeps the clicks
                // off a handle that no longer names a window.
                HWND header = reinterpret_cast<HWND>(SendMessage(c->window, LVM_GETHEADER, 0, 0));
                if (header && IsWindow(header)) {
                    // x is any byte and y runs 0..29, which keeps the point in the header's top
                    // band. The hit test goes between press and release, and ReleaseCapture drops
                    // any capture the press took, since the release went straight to the window.
                    const LPARAM at = MAKELPARAM(in_.Byte(), in_.Byte() % 30);
                    SendMessage(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
                    SendMessage(header, WM_NCHITTEST, 0, at);
                    SendMessage(header, WM_LBUTTONUP, 0, at);
                    ReleaseCapture();
                }
                break;
            }
            case 12:
                // The active flag follows the bit, but either branch below can overrule it:
                // clearing the tables also turns the skin off, and refilling empty tables turns it
                // back on. Tables are refilled only when empty, so repeated steps never stack
                // duplicate sections.
                manager_.SkinData().SkinActive = in_.Bit();
                if (in_.Bit()) {
                    manager_.Tables().Sections.clear();
                    manager_.SkinData().SkinActive = false;
                } else if (manager_.Tables().Sections.empty()) {
                    FillSkin(manager_);
                }
                break;
            case 13: MakeControl(); break;
            case 14:
                // Width and height are each reduced modulo 600; position and z-order are
                // unchanged.
                SetWindowPos(c->window, nullptr, 0, 0, static_cast<int>(in_.Number() % 600),
                             static_cast<int>(in_.Number() % 600), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
                break;
            case 15: {
                // Commands that carry a manager get this one or none; the rest carry nothing.
                const int command = in_.Byte() % 64;
                const bool carriesManager = command >= 1 && command <= 3;
                SendMessage(c->window, SkinCommandMessage, MAKEWPARAM(0, command),
                            carriesManager && in_.Bit() ? reinterpret_cast<LPARAM>(&manager_) : 0);
                break;
            }
        }
        // Each step ends by moving the display's clock by a byte and pumping, so timers and posted
        // messages from the step run before the next one.
        display_.AdvanceTime(in_.Byte());
        display_.PumpMessages();
    }

    fuzzing::FuzzInput& in_;
    HeadlessDisplay& display_ = fuzzing::SharedDisplay();
    // The one skin manager every adapter of the session is given. It is declared before controls_,
    // so it is destroyed after them.
    TsSkinManager manager_;
    HWND parent_ = nullptr;
    std::vector<Control> controls_;
};

}  // namespace parch::fuzzfamilies

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Called first so the shared display exists before the warm-up session runs on an empty input.
    parch::fuzzing::SharedDisplay();
    // One quiet session first: what the window system makes once and keeps (its shared
    // pictures) is not counted against the sessions that follow.
    const std::uint8_t warmUp[] = {0};
    parch::fuzzing::RunOneSession<parch::fuzzing::FuzzInput, parch::fuzzfamilies::Session>(warmUp, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Inputs over 4096 bytes return -1, which libFuzzer takes as a sign not to add them to its
    // corpus. Every other input runs one session under the GDI-object check.
    if (size > 4096) return -1;
    parch::fuzzing::CheckNoGdiObjectOutlives<parch::fuzzfamilies::Session>(data, size);
    return 0;
}
