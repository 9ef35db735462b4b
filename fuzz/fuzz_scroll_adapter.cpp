// Hostile message storms against a window whose bars a scroll adapter skins, on the headless
// display: scroll data of any kind, styles changed on the fly, clicks, drags and held arrows on
// the clock, capture taken away, the adapter detached and attached again, the skin emptied and
// refilled, and the window destroyed in the middle of a drag. Nothing may crash, and once the
// window is gone no bar interaction may be left running.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "FuzzHarness.h"
#include "FuzzInput.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/win/WinApi.h"
#include "skin/engine/sSkinManager.h"
#include "skin/frames/acSBUtils.h"

namespace parch::fuzzscroll {

// Each session stops after 250 steps or when the input runs out, whichever comes first.
constexpr std::size_t kMaxSteps = 250;
// The class is registered once in LLVMFuzzerInitialize and is used for both the scrolled window
// and the other popup.
constexpr const char* kClass = "FuzzScrolled";

using fuzzing::Fail;

// The window keeps its position as the requests ask, or, answering command 51, by itself.
struct Target {
    // The flag is a function-local static. Session never resets it, so the value step 12 last set
    // carries into later sessions.
    static bool& OwnPositions() {
        static bool own = false;
        return own;
    }
    // To the before-scroll skin command it answers 1 when OwnPositions is set, 0 otherwise. Line
    // up and line down move the position by one. A thumb position sets it from lParam when
    // OwnPositions is set, else from the high word of wParam, so MAKEWPARAM(SB_THUMBPOSITION, 37)
    // gives 37.
    static LRESULT Proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
        if (m == SkinCommandMessage && HIWORD(static_cast<DWORD>(wp)) == kCmdBeforeScroll)
            return OwnPositions() ? 1 : 0;
        if (m == WM_VSCROLL || m == WM_HSCROLL) {
            const int bar = m == WM_VSCROLL ? SB_VERT : SB_HORZ;
            const int step = LOWORD(wp) == SB_LINEUP ? -1 : LOWORD(wp) == SB_LINEDOWN ? 1 : 0;
            if (step) SetScrollPos(h, bar, GetScrollPos(h, bar) + step, 1);
            if (LOWORD(wp) == SB_THUMBPOSITION)
                SetScrollPos(h, bar, OwnPositions() ? static_cast<int>(lp) : HIWORD(wp), 1);
            return 0;
        }
        // All other messages, painting and non-client ones included, go to the default procedure.
        return DefWindowProc(h, m, wp, lp);
    }
};

// Appends ten sections of two states each. Colours start at 0x203040 and grow by 0x151515, so the
// second is 0x354555. Each hot colour flips the top bit of every channel: 0x203040 gives 0xA0B0C0.
// Calling it again adds duplicates; step 9 calls it only on an empty table.
void FillSkin(TsSkinManager& manager) {
    static const char* const kSections[] = {"SCROLLBTNTOP",  "SCROLLBTNBOTTOM", "SCROLLBAR1V",    "SCROLLBAR2V",
                                            "SCROLLSLIDERV", "SCROLLBTNLEFT",   "SCROLLBTNRIGHT", "SCROLLBAR1H",
                                            "SCROLLBAR2H",   "SCROLLSLIDERH"};
    std::uint32_t colour = 0x203040;
    for (const char* name : kSections) {
        TsGeneralData& section = manager.Tables().Sections.emplace_back();
        section.SectionName = name;
        section.StateCount = 2;
        section.Color = colour;
        section.HotColor = colour ^ 0x808080;
        colour += 0x151515;
    }
}

class Session {
public:
    // The skin is filled before MakeWindow attaches the first adapter. The other popup, at 500,500
    // away from the scrolled window, is the one step 10 hands the capture to.
    explicit Session(fuzzing::FuzzInput& in) : in_(in) {
        FillSkin(manager_);
        other_ = CreateWindowEx(0, kClass, "other", WS_POPUP | WS_VISIBLE, 500, 500, 40, 40, nullptr, nullptr, nullptr,
                                nullptr);
        MakeWindow();
    }
    // Teardown order: the adapter is freed before its window is destroyed, then the mouse is
    // released and messages are pumped. Only then is the shared tracking state checked, so an
    // interaction still open at that point fails the run.
    ~Session() {
        adapter_.reset();
        if (IsWindow(window_)) DestroyWindow(window_);
        DestroyWindow(other_);
        display_.MouseUp();
        display_.PumpMessages();
        if (ScrollTracking().clickedPart != kPartNone || ScrollTracking().thumbTracking)
            Fail("a bar interaction outlived its window");
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void Run() {
        for (std::size_t step = 0; step < kMaxSteps && !in_.Empty(); ++step) Step();
    }

private:
    // Reads four bits and two bytes. Vertical bar, horizontal bar, border and left-side bar are
    // each optional, and each side is 20 to 275.
    void MakeWindow() {
        DWORD style = WS_POPUP | WS_VISIBLE;
        if (in_.Bit()) style |= WS_VSCROLL;
        if (in_.Bit()) style |= WS_HSCROLL;
        if (in_.Bit()) style |= WS_BORDER;
        const DWORD exStyle = in_.Bit() ? WS_EX_LEFTSCROLLBAR : 0;
        window_ = CreateWindowEx(exStyle, kClass, "w", style, 100, 100, 20 + in_.Byte(), 20 + in_.Byte(), nullptr,
                                 nullptr, nullptr, nullptr);
        Attach();
    }
    void Attach() {
        // An adapter is made only for a live window; the last argument is a bit from the input.
        if (IsWindow(window_)) adapter_ = std::make_unique<TacScrollWnd>(window_, &manager_, "", in_.Bit());
    }
    // Byte() is at most 255, so each coordinate runs from 90 to 345: just before the window at
    // 100,100, inside it, and past its edges.
    POINT NearTheWindow() { return POINT{90 + in_.Byte() % 300, 90 + in_.Byte() % 300}; }

    void Step() {
        // One of 13 operations runs per step, each reading the input it needs.
        switch (in_.Byte() % 13) {
            case 0: {
                SCROLLINFO info;
                // The mask is any subset of the listed flags, and min, max, page and position are
                // arbitrary, so min may exceed max and the page may exceed the range.
                info.fMask = in_.Byte() & (SIF_ALL | SIF_DISABLENOSCROLL);
                info.nMin = static_cast<int>(in_.Number());
                info.nMax = static_cast<int>(in_.Number());
                info.nPage = static_cast<UINT>(in_.Number());
                info.nPos = static_cast<int>(in_.Number());
                SetScrollInfo(window_, in_.Bit() ? SB_VERT : SB_HORZ, &info, in_.Bit());
                break;
            }
            case 1: {
                const POINT p = NearTheWindow();
                display_.MoveMouse(p.x, p.y);
                break;
            }
            case 2:
                // A press is let go within its step: the window system's own scroll bars track the
                // mouse in a loop until the release, which no later step could bring while it runs.
                display_.MouseDown();
                // Zero to three moves happen while the button is down, so a press may become a
                // drag.
                for (int moves = in_.Byte() % 4; moves > 0; --moves) {
                    const POINT p = NearTheWindow();
                    display_.MoveMouse(p.x, p.y);
                }
                display_.MouseUp();
                break;
            // A lone release, possibly with nothing pressed.
            case 3: display_.MouseUp(); break;
            // Advances the clock by 0 to 765, so the repeat timers of a held arrow can fire
            // between steps.
            case 4: display_.AdvanceTime(in_.Byte() * 3); break;
            // Detaches the adapter while the window stays.
            case 5: adapter_.reset(); break;
            case 6:
                // A live adapter is never replaced; a missing or destroyed one is freed and a new
                // one is attached.
                if (!adapter_ || adapter_->Destroyed()) {
                    adapter_.reset();
                    Attach();
                }
                break;
            case 7:
                // Destroyed whatever it is doing; the adapter is freed afterwards, as its creator would.
                DestroyWindow(window_);
                adapter_.reset();
                // A fresh window with new random styles replaces the old one and gets its own
                // adapter.
                MakeWindow();
                break;
            case 8: {
                // (byte & 3) << 20 selects the bits 0x100000 and 0x200000, WS_HSCROLL and
                // WS_VSCROLL, so a byte of 3 toggles both bars.
                const LONG_PTR style = GetWindowLongPtr(window_, GWL_STYLE) ^ ((in_.Byte() & 3) << 20);
                SetWindowLongPtr(window_, GWL_STYLE, style);
                if (in_.Bit())
                    SetWindowLongPtr(window_, GWL_EXSTYLE,
                                     GetWindowLongPtr(window_, GWL_EXSTYLE) ^ WS_EX_LEFTSCROLLBAR);
                // SWP_FRAMECHANGED makes the window recompute its frame under the changed styles.
                SetWindowPos(window_, nullptr, 0, 0, 0, 0,
                             SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
                break;
            }
            case 9:
                // Either empties the skin's sections or refills them if empty, then repaints the
                // bars at once, so painting meets a skin both with and without sections.
                if (in_.Bit())
                    manager_.Tables().Sections.clear();
                else if (manager_.Tables().Sections.empty())
                    FillSkin(manager_);
                if (adapter_) adapter_->PaintScrollBars(nullptr);
                break;
            case 10:
                // Either the capture goes to the other window, or the scrolled window is told to
                // cancel its mode.
                if (in_.Bit())
                    SetCapture(other_);
                else
                    SendMessage(window_, WM_CANCELMODE, 0, 0);
                break;
            case 11:
                // Each side is Number() % 2000, zero included.
                SetWindowPos(window_, nullptr, 0, 0, static_cast<int>(in_.Number() % 2000),
                             static_cast<int>(in_.Number() % 2000), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
                break;
            case 12:
                // Sets who keeps positions, then sends either a frame paint or a timer message.
                // The timer id is the repeat timer's one time in four and 1 otherwise.
                Target::OwnPositions() = in_.Bit();
                SendMessage(window_, in_.Bit() ? WM_NCPAINT : WM_TIMER, in_.Byte() % 4 == 0 ? kRepeatTimerId : 1, 0);
                break;
        }
        // Messages are pumped after every step, so posted work and due timers run before the next
        // step reads input.
        display_.PumpMessages();
    }

    fuzzing::FuzzInput& in_;
    // The display is shared by all sessions.
    HeadlessDisplay& display_ = fuzzing::SharedDisplay();
    TsSkinManager manager_;
    HWND other_ = nullptr;
    HWND window_ = nullptr;
    // Declared last, so it is destroyed first among the members; the destructor also frees it
    // explicitly before destroying the window.
    std::unique_ptr<TacScrollWnd> adapter_;
};

}  // namespace parch::fuzzscroll

// Creates the shared display first, then registers the window class with Target::Proc once for the
// process.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace parch;
    fuzzing::SharedDisplay();
    WNDCLASSEX wc;
    wc.lpfnWndProc = &fuzzscroll::Target::Proc;
    wc.lpszClassName = fuzzscroll::kClass;
    RegisterClassEx(&wc);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Inputs over 4096 bytes return -1, which tells libFuzzer not to add them to the corpus.
    if (size > 4096) return -1;
    parch::fuzzing::RunOneSession<parch::fuzzing::FuzzInput, parch::fuzzscroll::Session>(data, size);
    return 0;
}
