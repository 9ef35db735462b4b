/*
 * Builds dialog windows from templates and runs them, modeless or modal. CreateFromTemplate reads
 * the template, makes its font and base units, plans the window's style and rectangle, creates it
 * hidden, records a DialogState in a side table keyed by the window, sets the dialog procedure,
 * then sends WM_SETFONT, creates the controls and sends WM_INITDIALOG before showing it. The state
 * entry must exist before the controls are made, because CreateControls writes the default
 * button's id into it. DefDlgProc gives each message to the dialog procedure first and falls back
 * to DefaultDialogAnswer. EndDialog only marks the state ended; RunModalDialog polls that flag,
 * and WM_NCDESTROY erases the entry and frees the font it owns.
 */
#include "platform/win/Dialogs.h"

#include <algorithm>
#include <utility>

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Drawing.h"
#include "platform/gdi/Fonts.h"
#include "platform/gdi/GdiText.h"
#include "platform/os/KernelCalls.h"
#include "platform/win/ButtonClass.h"
#include "platform/win/DefWindowProc.h"
#include "platform/win/DialogNavigation.h"
#include "platform/win/Focus.h"
#include "platform/win/Messages.h"
#include "platform/win/NonClient.h"
#include "platform/win/Painting.h"
#include "platform/win/Resources.h"
#include "platform/win/SystemIcons.h"
#include "platform/win/SystemValues.h"
#include "platform/win/WinState.h"
#include "platform/win/WindowClasses.h"
#include "platform/win/WindowLife.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowSideTable.h"
#include "platform/win/WindowTree.h"
#include "platform/win/Input.h"
#include "platform/win/MessageBox.h"

namespace parch::win {

namespace dialogs {

// What the dialog manager keeps for each dialog beside its window bytes.
struct DialogState {
    // The font made from the template; ownsFont tells Forget to delete it when the dialog is
    // destroyed.
    HFONT font = nullptr;
    bool ownsFont = false;
    // The last control inside the dialog that had the focus, saved when the dialog is hidden or
    // deactivated and given back on activation.
    HWND focusSave = nullptr;
    // Starts at IDOK; later replaced by the last created control that answers DLGC_DEFPUSHBUTTON,
    // and by DM_SETDEFID.
    int defaultId = IDOK;
    // Set only by EndDialog. Once set, RestoreFocus and DM_SETDEFID do nothing, DM_GETDEFID
    // answers 0, and the modal loop stops.
    bool ended = false;
    INT_PTR result = 0;
    HWND disabledOwner = nullptr;  // the owner a modal loop disabled, until it is enabled again
};

// Built on first use and kept for the program's life; every access below takes S().mutex first.
WindowSideTable<DialogState>& States() {
    static WindowSideTable<DialogState> table;  // guarded by the window system's lock
    return table;
}

// Runs f under the lock with the dialog's state, or null when it has none. The pointer is valid
// only inside f, so callers copy out what they need and act on windows after the lock is released.
template <typename F>
auto WithState(HWND dialog, F&& f) -> decltype(f(std::declval<DialogState*>())) {
    Lock lock(S().mutex);
    return f(States().Find(dialog));
}

// The largest point size CreateTemplateFont will make.
constexpr int kMaxFontPoints = 144;

// A positive size in points becomes a negative lfHeight in pixels at 96 per inch. For example, 8
// points gives MulDiv(8, 96, 72) = 11 (rounded), so the height is -11; a size of 200 is cut to
// 144, giving -192.
HFONT CreateTemplateFont(const DialogFont& font) {
    LOGFONT lf{};
    if (font.pointSize == 0x7FFF) {
        // The template asks for the message font.
        NONCLIENTMETRICS metrics;
        SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
        lf = metrics.lfMessageFont;
    } else {
        // A template's size is taken up to a limit: glyphs of an absurd size would cost memory
        // without end.
        lf.lfHeight = -MulDiv(std::min<int>(font.pointSize, kMaxFontPoints), 96, 72);
        // A weight of 0 in the template is taken as 400.
        lf.lfWeight = font.weight ? font.weight : 400;
        lf.lfItalic = font.italic;
        lf.lfCharSet = font.charSet;
        // The face name is cut to one less than the array so that the terminator written below
        // always fits.
        std::size_t n = std::min(font.face.size(), sizeof(lf.lfFaceName) - 1);
        std::copy_n(font.face.data(), n, lf.lfFaceName);
        lf.lfFaceName[n] = 0;
    }
    return CreateFontIndirect(&lf);
}

// Dialog units of the template to pixels with the base units.
RECT MapUnits(SIZE base, int x, int y, int cx, int cy) {
    // A horizontal dialog unit is a quarter of the base width and a vertical one an eighth of the
    // base height. With base {6, 13}, x = 10 maps to 15 pixels and y = 8 maps to 13.
    int left = MulDiv(x, base.cx, 4);
    int top = MulDiv(y, base.cy, 8);
    return {left, top, left + MulDiv(cx, base.cx, 4), top + MulDiv(cy, base.cy, 8)};
}

// Clamps the window so its right and bottom edges stay in the work area; the outer max is applied
// last, so a window larger than the work area is pinned to its left and top. With work 0..1000 and
// width 300, x = 900 becomes 700 and x = -50 becomes 0.
POINT KeptInWorkArea(POINT at, SIZE size) {
    const RECT work = WorkArea();
    return {std::max(work.left, std::min(at.x, work.right - size.cx)),
            std::max(work.top, std::min(at.y, work.bottom - size.cy))};
}

// Where a top-level dialog goes: centred on the window it is shown for (DS_CENTER), else at its
// template position from the owner's client origin; kept inside the work area either way.
POINT TopLevelPosition(const DialogTemplate& t, DWORD style, HWND owner, SIZE base, SIZE windowSize) {
    if (style & DS_CENTER) return CentredDialogPosition(owner, windowSize);
    RECT r = MapUnits(base, t.x, t.y, 0, 0);
    POINT at{r.left, r.top};
    // The template position is relative to the owner's client origin unless DS_ABSALIGN makes it a
    // screen position.
    if (owner && !(style & DS_ABSALIGN)) ClientToScreen(owner, &at);
    return KeptInWorkArea(at, windowSize);
}

struct Creation {
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND parent = nullptr;
    RECT rect;
};

// WS_VISIBLE is stripped so the dialog is created hidden and shown only after WM_INITDIALOG.
// DS_CONTROL drops the caption and system menu and marks the dialog as a control parent, so it can
// sit inside another window as a child.
Creation PlanWindow(const DialogTemplate& t, HWND parent, SIZE base) {
    Creation c;
    c.style = t.style & ~WS_VISIBLE;
    c.exStyle = t.exStyle;
    if (t.style & DS_CONTROL) {
        c.style &= ~(WS_CAPTION | WS_SYSMENU);
        c.exStyle |= WS_EX_CONTROLPARENT;
    }
    if (t.style & DS_MODALFRAME) c.exStyle |= WS_EX_DLGMODALFRAME;
    if (t.style & DS_CONTEXTHELP) c.exStyle |= WS_EX_CONTEXTHELP;
    const bool child = (c.style & WS_CHILD) != 0;
    // A top-level dialog is owned by its parent's top-level window.
    c.parent = child || !parent ? parent : GetAncestor(parent, GA_ROOT);
    RECT client = MapUnits(base, 0, 0, t.cx, t.cy);
    // Grows the client size in pixels to the full window size by the frame, the caption and a menu
    // bar when the template names a menu.
    AdjustWindowRectEx(&client, c.style, t.menu.Present(), c.exStyle);
    SIZE size{client.right - client.left, client.bottom - client.top};
    POINT at;
    if (child) {
        RECT r = MapUnits(base, t.x, t.y, 0, 0);
        at = {r.left, r.top};
    } else {
        // For a top-level dialog, c.parent is already the root window, and the position is
        // computed against it.
        at = TopLevelPosition(t, t.style, c.parent, base, size);
    }
    c.rect = {at.x, at.y, at.x + size.cx, at.y + size.cy};
    return c;
}

// Creates the controls; false when one cannot be made and the template does not allow that.
bool CreateControls(HWND dialog, const DialogTemplate& t, HINSTANCE instance, HFONT font, SIZE base) {
    // Each control is forced to WS_CHILD with WS_POPUP removed, and gets WS_EX_NOPARENTNOTIFY. An
    // item with an ordinal title is created with empty text, and its creation data is handed to
    // the control through lpParam.
    for (const DialogItemTemplate& item : t.items) {
        RECT r = MapUnits(base, item.x, item.y, item.cx, item.cy);
        const char* title = item.title.ordinal ? "" : item.title.name.c_str();
        HWND control =
            CreateWindowEx(item.exStyle | WS_EX_NOPARENTNOTIFY, item.className.c_str(), title,
                           (item.style & ~WS_POPUP) | WS_CHILD, r.left, r.top, r.right - r.left, r.bottom - r.top,
                           dialog, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.id)), instance,
                           item.creationData.empty() ? nullptr : const_cast<BYTE*>(item.creationData.data()));
        if (!control) {
            // Under DS_NOFAILCREATE a control that cannot be made is skipped, and the dialog is
            // built from the others.
            if (t.style & DS_NOFAILCREATE) continue;
            return false;
        }
        if (font) SendMessage(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
        // Asked after WM_SETFONT, so the last control claiming to be a default push button wins;
        // the state entry already exists because CreateFromTemplate adds it first.
        if (SendMessage(control, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) {
            Lock lock(S().mutex);
            if (DialogState* s = States().Find(dialog)) s->defaultId = static_cast<int>(item.id);
        }
    }
    return true;
}

// The focus the dialog should get back: the control that had it, else the first tab stop.
HWND FocusToRestore(HWND dialog) {
    // A saved control is used only while it is still a visible, enabled child of this dialog.
    HWND saved = WithState(dialog, [](DialogState* s) { return s ? s->focusSave : nullptr; });
    if (saved && IsChild(dialog, saved) && IsWindowVisible(saved) && IsWindowEnabled(saved)) return saved;
    // Not yet shown: the control that was chosen before the dialog showed.
    if (saved && IsChild(dialog, saved) && !IsWindowVisible(dialog)) return saved;
    // With no usable saved control, the first WS_TABSTOP control gets the focus.
    return GetNextDlgTabItem(dialog, nullptr, 0);
}

// Only a focus inside the dialog is kept, so focus that has moved to another window does not
// overwrite the saved control.
void SaveFocus(HWND dialog) {
    HWND focus = GetFocus();
    if (!focus || !IsChild(dialog, focus)) return;
    Lock lock(S().mutex);
    if (DialogState* s = States().Find(dialog)) s->focusSave = focus;
}

void RestoreFocus(HWND dialog) {
    // Does nothing for an ended dialog, so a dialog that EndDialog is hiding does not pull the
    // focus back.
    if (WithState(dialog, [](DialogState* s) { return !s || s->ended; })) return;
    if (HWND control = FocusToRestore(dialog)) SetDialogFocus(dialog, control);
}

// The brush comes from the dialog's own WM_CTLCOLORDLG answer, which the procedure returns
// directly (see AnswersDirectly). It falls back to the 3D face color, and returning 1 tells the
// caller the background is erased.
LRESULT EraseBackground(HWND dialog, HDC dc) {
    auto brush = reinterpret_cast<HBRUSH>(
        SendMessage(dialog, WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(dialog)));
    if (!brush) brush = GetSysColorBrush(COLOR_3DFACE);
    RECT r;
    GetClientRect(dialog, &r);
    FillRect(dc, &r, brush);
    return 1;
}

// WM_CLOSE becomes an IDCANCEL click, posted rather than sent. It beeps and does nothing when a
// Cancel control exists but is disabled; with no Cancel control the click still goes out, with a
// null lParam.
void Close(HWND dialog) {
    HWND cancel = GetDlgItem(dialog, IDCANCEL);
    if (cancel && !IsWindowEnabled(cancel)) {
        MessageBeep(0);
        return;
    }
    PostMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
}

// Stores the id, then lets UpdateDefaultButton redraw the default button against the current
// focus. It answers 1 even for an ended or unknown dialog.
LRESULT SetDefaultId(HWND dialog, int id) {
    bool ended = WithState(dialog, [&](DialogState* s) {
        if (!s || s->ended) return true;
        s->defaultId = id;
        return false;
    });
    if (!ended) UpdateDefaultButton(dialog, GetFocus());
    return 1;
}

// Packs the id in the low word and DC_HASDEFID in the high word; for example, id 1 gives
// MAKELONG(1, DC_HASDEFID). It answers 0 for an ended or unknown dialog, or when the stored id is
// 0.
LRESULT GetDefaultId(HWND dialog) {
    int id = WithState(dialog, [](DialogState* s) { return s && !s->ended ? s->defaultId : 0; });
    return id ? static_cast<LRESULT>(MAKELONG(static_cast<WORD>(id), DC_HASDEFID)) : 0;
}

// A nonzero low word of lParam means wParam is the control itself. Otherwise wParam picks the
// direction: nonzero for the previous tab stop, zero for the next one. A target outside the dialog
// is ignored.
void NextControl(HWND dialog, WPARAM wParam, LPARAM lParam) {
    HWND target;
    if (LOWORD(static_cast<std::uintptr_t>(lParam)))
        target = reinterpret_cast<HWND>(wParam);
    else
        target = GetNextDlgTabItem(dialog, GetFocus(), wParam != 0);
    if (target && IsChild(dialog, target)) SetDialogFocus(dialog, target);
}

// The entry is erased under the lock, but the font is deleted after the lock is released.
void Forget(HWND dialog) {
    HFONT font = nullptr;
    {
        Lock lock(S().mutex);
        if (DialogState* s = States().Find(dialog)) {
            if (s->ownsFont) font = s->font;
            States().Erase(dialog);
        }
    }
    if (font) DeleteObject(font);
}

LRESULT DefaultDialogAnswer(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ERASEBKGND: return EraseBackground(dialog, reinterpret_cast<HDC>(wParam));
        case WM_SHOWWINDOW:
            // Hiding the dialog saves its focused control, so it can be given back when the dialog
            // shows again.
            if (!wParam) SaveFocus(dialog);
            return DefWindowProc(dialog, message, wParam, lParam);
        case WM_ACTIVATE:
            // A nonzero high word means the dialog is minimized, so no control takes the focus.
            if (HIWORD(wParam)) return 0;  // minimized: nothing takes the focus
            if (LOWORD(wParam) == WA_INACTIVE)
                SaveFocus(dialog);
            else
                RestoreFocus(dialog);
            return 0;
        case WM_SETFOCUS: RestoreFocus(dialog); return 0;
        case WM_CLOSE: Close(dialog); return 0;
        case WM_NCDESTROY: Forget(dialog); return DefWindowProc(dialog, message, wParam, lParam);
        case DM_SETDEFID: return SetDefaultId(dialog, static_cast<int>(wParam));
        case DM_GETDEFID: return GetDefaultId(dialog);
        case WM_NEXTDLGCTL: NextControl(dialog, wParam, lParam); return 0;
        // Answering 0 means CreateFromTemplate sets no initial focus when no procedure handled the
        // message.
        case WM_INITDIALOG: return 0;
        default: return DefWindowProc(dialog, message, wParam, lParam);
    }
}

// Messages whose answer is the dialog procedure's return value itself, not DWLP_MSGRESULT.
bool AnswersDirectly(UINT message) {
    switch (message) {
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
        case WM_INITDIALOG:
        case 0x0039:  // WM_COMPAREITEM
        case 0x002E:  // WM_VKEYTOITEM
        case 0x002F:  // WM_CHARTOITEM
        case 0x0037:  // WM_QUERYDRAGICON
            return true;
        default: return false;
    }
}

// A child dialog gets SW_SHOW and a top-level one SW_SHOWNORMAL; UpdateWindow paints it at once
// rather than waiting for the message loop.
void Show(HWND dialog, DWORD style) {
    ShowWindow(dialog, (style & WS_CHILD) ? SW_SHOW : SW_SHOWNORMAL);
    if (style & DS_SETFOREGROUND) SetForegroundWindow(dialog);
    UpdateWindow(dialog);
}

// The size bounds every read of the template. showVisible is false for modal dialogs, which
// RunModalDialog shows itself.
HWND CreateFromTemplate(HINSTANCE instance, const DLGTEMPLATE* dialogTemplate, std::size_t size, HWND parent,
                        DLGPROC proc, LPARAM initParam, bool showVisible) {
    std::optional<DialogTemplate> t = ReadDialogTemplate(dialogTemplate, size);
    if (!t) return nullptr;
    HFONT font = t->font ? CreateTemplateFont(*t->font) : nullptr;
    // Without DS_SETFONT the base units come from the system font, through GetDialogBaseUnits.
    SIZE base = font ? FontBaseUnits(font) : SIZE{LOWORD(GetDialogBaseUnits()), HIWORD(GetDialogBaseUnits())};
    Creation plan = PlanWindow(*t, parent, base);
    // An ordinal names a class by atom and a name by string; with neither, the dialog class
    // "#32770" is used.
    const char* className = t->windowClass.ordinal
                                ? MAKEINTATOM(*t->windowClass.ordinal)
                                : (t->windowClass.name.empty() ? WC_DIALOG : t->windowClass.name.c_str());
    HWND dialog = CreateWindowEx(plan.exStyle, className, t->title.c_str(), plan.style, plan.rect.left, plan.rect.top,
                                 plan.rect.right - plan.rect.left, plan.rect.bottom - plan.rect.top, plan.parent,
                                 nullptr, instance, reinterpret_cast<void*>(initParam));
    // No state owns the font yet, so it is deleted here.
    if (!dialog) {
        if (font) DeleteObject(font);
        return nullptr;
    }
    {
        Lock lock(S().mutex);
        // Get may return an entry that already exists under this handle; assigning a fresh
        // DialogState clears anything it held before the font is recorded.
        DialogState& s = States().Get(dialog);
        s = DialogState{};
        s.font = font;
        s.ownsFont = font != nullptr;
    }
    // The procedure is set only after creation, so messages sent during CreateWindowEx find no
    // procedure in DefDlgProc and get the default answers.
    SetWindowLongPtr(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    if (font) SendMessage(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    // The procedure may destroy the dialog while handling WM_SETFONT; each later send is then
    // skipped.
    if (!IsWindow(dialog)) return nullptr;
    if (!CreateControls(dialog, *t, instance, font, base)) {
        DestroyWindow(dialog);
        // Set after DestroyWindow, so this is the error callers see rather than one left by the
        // destruction.
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    HWND first = GetNextDlgTabItem(dialog, nullptr, 0);
    // wParam is the first tab stop; the procedure's return value reaches here directly because
    // AnswersDirectly lists WM_INITDIALOG.
    LRESULT wantsFocus = SendMessage(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), initParam);
    if (!IsWindow(dialog)) return nullptr;
    if (wantsFocus) {
        // The procedure may have changed the controls; the first tab stop of now gets it.
        if (HWND target = GetNextDlgTabItem(dialog, nullptr, 0)) SetDialogFocus(dialog, target);
    }
    // Shown only for a WS_VISIBLE template, and only when the procedure has not already shown it.
    if (showVisible && (t->style & WS_VISIBLE) && !IsWindowVisible(dialog)) Show(dialog, plan.style);
    return dialog;
}

}  // namespace dialogs

using namespace dialogs;

// The class procedure forwards every message to DefDlgProc, so dialogs made by CreateWindowEx with
// this class behave like template ones.
LRESULT DialogClassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefDlgProc(hwnd, message, wParam, lParam);
}

void RegisterDialogClass() {
    WNDCLASSEX wc;
    wc.style = CS_DBLCLKS | CS_SAVEBITS;
    wc.lpfnWndProc = &DialogClassProc;
    // The extra window bytes hold DWLP_MSGRESULT, DWLP_DLGPROC and DWLP_USER.
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = WC_DIALOG;
    RegisterClassEx(&wc);
}

// Ignored for a window that has no dialog state.
void RememberDialogFocus(HWND dialog, HWND control) {
    Lock lock(S().mutex);
    if (DialogState* s = States().Find(dialog)) s->focusSave = control;
}

bool IsDialogWindow(HWND hwnd) {
    Lock lock(S().mutex);
    // True only for a live window that has a dialog state, so windows of the dialog class created
    // any other way are not dialogs here.
    return FindLive(hwnd) && States().Find(hwnd) != nullptr;
}

// Uses a private memory DC so the caller's DCs are untouched, and selects the old object back
// before deleting it.
SIZE FontBaseUnits(HFONT font) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    // The average width of the Latin letters, as Windows measures a dialog font.
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    SIZE extent{};
    GetTextExtentPoint32(dc, kLetters, 52, &extent);
    SelectObject(dc, old);
    DeleteDC(dc);
    // The extent covers 52 letters. Dividing by 26 gives twice the average width, and (n + 1) / 2
    // rounds the halving: an extent of 312 gives 312 / 26 = 12, then (12 + 1) / 2 = 6.
    int width = (extent.cx / 26 + 1) / 2;
    // Both units are at least 1, so mapping never collapses to zero.
    return {std::max(1, width), std::max(1, static_cast<int>(tm.tmHeight))};
}

HWND WindowDialogIsFor(HWND owner) {
    // Tries the owner's root window first, then the thread's active window; the first candidate
    // that is visible and not minimized wins.
    for (HWND candidate : {owner ? GetAncestor(owner, GA_ROOT) : nullptr, GetActiveWindow()})
        if (candidate && IsWindowVisible(candidate) && !IsIconic(candidate)) return candidate;
    return nullptr;
}

// With the window at {100, 100, 900, 700} and a size of 400 x 300, the dialog goes to left 100 +
// (800 - 400) / 2 = 300 and top 100 + (600 - 300) / 2 = 250, before it is clamped to the work
// area.
POINT CentredDialogPosition(HWND owner, SIZE size) {
    RECT over = WorkArea();
    if (HWND window = WindowDialogIsFor(owner)) GetWindowRect(window, &over);
    const POINT centred{over.left + (over.right - over.left - size.cx) / 2,
                        over.top + (over.bottom - over.top - size.cy) / 2};
    return dialogs::KeptInWorkArea(centred, size);
}

// Answers -1 with ERROR_WINDOW_NOT_DIALOG for a window without dialog state.
INT_PTR RunModalDialog(HWND dialog, HWND owner, const ModalFilter& filter) {
    if (!IsDialogWindow(dialog)) {
        SetLastError(ERROR_WINDOW_NOT_DIALOG);
        return -1;
    }
    // Disables the owner only when it is currently enabled, and records it, so the end of the loop
    // only undoes its own disabling.
    if (owner && IsWindowEnabled(owner)) {
        EnableWindow(owner, 0);
        WithState(dialog, [&](DialogState* s) {
            if (s) s->disabledOwner = owner;
            return 0;
        });
    }
    // Not shown when EndDialog already ran, for example during WM_INITDIALOG.
    if (!WithState(dialog, [](DialogState* s) { return s && s->ended; }) && !IsWindowVisible(dialog))
        Show(dialog, static_cast<DWORD>(GetWindowLongPtr(dialog, GWL_STYLE)));
    MSG msg;
    // The ended flag is checked after each message; EndDialog posts WM_NULL so that GetMessage
    // returns and the check runs.
    while (IsWindow(dialog) && !WithState(dialog, [](DialogState* s) { return !s || s->ended; })) {
        if (!GetMessage(&msg, nullptr, 0, 0)) {
            // WM_QUIT is posted again with its exit code, so the caller's own message loop also
            // ends.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (filter && filter(msg)) continue;
        // Keyboard navigation goes through IsDialogMessage; only the messages it does not take are
        // translated and dispatched.
        if (!IsDialogMessage(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    // Stays -1 unless EndDialog ended the dialog.
    INT_PTR result = -1;
    HWND stillDisabled = nullptr;
    WithState(dialog, [&](DialogState* s) {
        if (s && s->ended) result = s->result;
        // The exchange clears the record, so the owner is enabled once here or once in EndDialog,
        // never twice.
        if (s) stillDisabled = std::exchange(s->disabledOwner, nullptr);
        return 0;
    });
    // Ended some other way than EndDialog (WM_QUIT, destroyed): the owner is still disabled.
    if (stillDisabled) EnableWindow(stillDisabled, 1);
    // The modal path destroys the dialog here; EndDialog itself only hides it.
    if (IsWindow(dialog)) DestroyWindow(dialog);
    return result;
}

}  // namespace parch::win

namespace parch {

using namespace win;

HWND CreateDialogIndirectParam(HINSTANCE instance, const DLGTEMPLATE* dialogTemplate, std::size_t size, HWND parent,
                               DLGPROC proc, LPARAM initParam) {
    // Modeless: the dialog is shown at creation when its template has WS_VISIBLE.
    return CreateFromTemplate(instance, dialogTemplate, size, parent, proc, initParam, true);
}

INT_PTR DialogBoxIndirectParam(HINSTANCE instance, const DLGTEMPLATE* dialogTemplate, std::size_t size, HWND parent,
                               DLGPROC proc, LPARAM initParam) {
    // The modal owner is the parent's root window, which RunModalDialog disables for the length of
    // the loop.
    HWND owner = parent ? GetAncestor(parent, GA_ROOT) : nullptr;
    HWND dialog = CreateFromTemplate(instance, dialogTemplate, size, owner, proc, initParam, false);
    if (!dialog) return -1;
    return RunModalDialog(dialog, owner);
}

namespace {

// An empty view means the resource was not found, and the last error says so.
std::string_view DialogResource(HINSTANCE instance, const char* name) {
    std::string_view bytes = ResourceBytes(instance, name, RT_DIALOG);
    if (bytes.empty()) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return bytes;
}

}  // namespace

HWND CreateDialogParam(HINSTANCE instance, const char* name, HWND parent, DLGPROC proc, LPARAM initParam) {
    std::string_view bytes = DialogResource(instance, name);
    if (bytes.empty()) return nullptr;
    // The resource's own size is passed on, so ReadDialogTemplate never reads past its end.
    return CreateDialogIndirectParam(instance, reinterpret_cast<const DLGTEMPLATE*>(bytes.data()), bytes.size(), parent,
                                     proc, initParam);
}

INT_PTR DialogBoxParam(HINSTANCE instance, const char* name, HWND parent, DLGPROC proc, LPARAM initParam) {
    std::string_view bytes = DialogResource(instance, name);
    if (bytes.empty()) return -1;
    return DialogBoxIndirectParam(instance, reinterpret_cast<const DLGTEMPLATE*>(bytes.data()), bytes.size(), parent,
                                  proc, initParam);
}

// Records the result and the ended flag under the lock, and takes the disabled owner so that
// RunModalDialog does not enable it again.
BOOL EndDialog(HWND dialog, INT_PTR result) {
    HWND owner = nullptr;
    bool known = WithState(dialog, [&](DialogState* s) {
        if (!s) return false;
        s->ended = true;
        s->result = result;
        owner = std::exchange(s->disabledOwner, nullptr);
        return true;
    });
    if (!known) {
        SetLastError(ERROR_WINDOW_NOT_DIALOG);
        return 0;
    }
    // The owner is enabled before the dialog hides, so that the activation can go back to it.
    const bool wasActive = GetActiveWindow() == dialog;
    if (owner) EnableWindow(owner, 1);
    // Activation goes back to the owner the loop disabled, or else to the dialog's owner window,
    // and only if that window is enabled and visible.
    HWND activateNext = owner ? owner : GetWindow(dialog, GW_OWNER);
    if (wasActive && activateNext && IsWindowEnabled(activateNext) && IsWindowVisible(activateNext))
        SetActiveWindow(activateNext);
    // Hidden without activating anything, so the activation chosen above stands.
    SetWindowPos(dialog, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
    PostMessage(dialog, WM_NULL, 0, 0);  // wakes the modal loop
    return 1;
}

// MSGRESULT is cleared before each call, so a handled message never returns a value left over from
// an earlier one.
LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtr(dialog, DWLP_DLGPROC));
    if (proc) {
        SetWindowLongPtr(dialog, DWLP_MSGRESULT, 0);
        INT_PTR handled = proc(dialog, message, wParam, lParam);
        // The procedure destroyed the dialog, so its window bytes are no longer read.
        if (!IsWindow(dialog)) return handled;
        // A message the procedure does not handle (answer 0) falls through to the default answers.
        if (handled) return AnswersDirectly(message) ? handled : GetWindowLongPtr(dialog, DWLP_MSGRESULT);
    }
    return DefaultDialogAnswer(dialog, message, wParam, lParam);
}

// Measures the stock system font each time it is called; the width is in the low word and the
// height in the high word.
LONG GetDialogBaseUnits() {
    HFONT font = reinterpret_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    SIZE base = FontBaseUnits(font);
    return static_cast<LONG>(MAKELONG(static_cast<WORD>(base.cx), static_cast<WORD>(base.cy)));
}

BOOL MapDialogRect(HWND dialog, RECT* rect) {
    if (!rect || !IsDialogWindow(dialog)) {
        SetLastError(ERROR_WINDOW_NOT_DIALOG);
        return 0;
    }
    HFONT font = WithState(dialog, [](DialogState* s) { return s ? s->font : nullptr; });
    // Uses the dialog's template font when it has one, else the system font. With base {6, 13},
    // {0, 0, 100, 50} becomes {0, 0, 150, 81}.
    SIZE base = font ? FontBaseUnits(font) : SIZE{LOWORD(GetDialogBaseUnits()), HIWORD(GetDialogBaseUnits())};
    *rect = {MulDiv(rect->left, base.cx, 4), MulDiv(rect->top, base.cy, 8), MulDiv(rect->right, base.cx, 4),
             MulDiv(rect->bottom, base.cy, 8)};
    return 1;
}

}  // namespace parch
