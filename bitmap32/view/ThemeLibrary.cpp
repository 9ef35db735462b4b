/*
 * Loads uxtheme.dll on demand, binds its entry points, and keeps the scrollbar and globals theme
 * handles open for a hidden window that reopens them on WM_THEMECHANGED. TThemeSupport instances
 * are counted: the first creates the TThemeNexus that owns the window and the handles, and the
 * last destroys it, closing the handles and unloading the library. All state lives in one
 * function-local static. When ProgramIsLibrary is set, the library is never freed and handles are
 * not closed.
 */
#include "bitmap32/view/ThemeLibrary.h"

#include <memory>

#include "framework/UtilWindow.h"
#include "platform/os/ProcedureTable.h"
#include "platform/win/DefWindowProc.h"

namespace parch {

bool ProgramIsLibrary = false;

namespace {

// The unit's state: the library, its entry points, the open themes and the theme window.
struct ThemeState {
    HMODULE library = nullptr;
    TThemeEntryPoints entries;
    bool themesInUse = false;
    HTHEME scrollbarTheme = nullptr;
    HTHEME globalsTheme = nullptr;
    // Number of live TThemeSupport instances; the nexus exists only while this is above zero.
    int holders = 0;
    std::unique_ptr<TThemeNexus> nexus;
};

ThemeState& State() {
    // Created on first use, so functions called during static initialization still find valid
    // state.
    static ThemeState state;
    return state;
}

template <class Function>
void Bind(Function*& entry, const char* name) {
    // A name the library lacks leaves the entry null.
    entry = GetProcAddressOf<Function>(State().library, name);
}

void OpenThemeHandles(HWND window) {
    ThemeState& state = State();
    // Reset first so that any early return leaves themes marked as not in use.
    state.themesInUse = false;
    if (!LoadThemeLibrary()) return;
    // Handles are opened only when the application is themed and a theme is active.
    state.themesInUse = ThemesAvailable();
    if (!state.themesInUse) return;
    state.scrollbarTheme = state.entries.OpenThemeData(window, u"SCROLLBAR");
    state.globalsTheme = state.entries.OpenThemeData(window, u"GLOBALS");
}

void CloseThemeHandles() {
    ThemeState& state = State();
    // Handles are closed whenever they are held: styles switched off before a theme change
    // would otherwise leave the old ones open and answered.
    if (!ProgramIsLibrary && state.entries.CloseThemeData) {
        for (HTHEME* theme : {&state.scrollbarTheme, &state.globalsTheme}) {
            if (!*theme) continue;
            state.entries.CloseThemeData(*theme);
            *theme = nullptr;
        }
    }
    // The library is unloaded too, so the next OpenThemeHandles loads it and binds the entry
    // points again.
    UnloadThemeLibrary();
}

}  // namespace

bool LoadThemeLibrary() {
    ThemeState& state = State();
    // Loading is idempotent while the library stays loaded.
    if (state.library) return true;
    state.library = LoadLibraryA("uxtheme.dll");
    if (!state.library) return false;
    TThemeEntryPoints& e = state.entries;
    Bind(e.OpenThemeData, "OpenThemeData");
    Bind(e.CloseThemeData, "CloseThemeData");
    Bind(e.DrawThemeBackground, "DrawThemeBackground");
    Bind(e.DrawThemeEdge, "DrawThemeEdge");
    Bind(e.GetThemeColor, "GetThemeColor");
    Bind(e.GetThemeMetric, "GetThemeMetric");
    Bind(e.GetThemeMargins, "GetThemeMargins");
    Bind(e.SetWindowTheme, "SetWindowTheme");
    Bind(e.IsThemeActive, "IsThemeActive");
    Bind(e.IsAppThemed, "IsAppThemed");
    Bind(e.EnableTheming, "EnableTheming");
    // These five entries are required and their absence unloads the library; the remaining entries
    // may stay null.
    if (!e.OpenThemeData || !e.CloseThemeData || !e.IsThemeActive || !e.IsAppThemed || !e.EnableTheming)
        UnloadThemeLibrary();
    return state.library != nullptr;
}

void UnloadThemeLibrary() {
    ThemeState& state = State();
    if (!state.library) return;
    if (!ProgramIsLibrary) FreeLibrary(state.library);
    state.library = nullptr;
    // Entries are reset to null so no pointer into the freed library can be called.
    state.entries = TThemeEntryPoints{};
}

bool ThemesAvailable() {
    const ThemeState& state = State();
    // Safe to call both entries once loaded, since loading fails without them.
    return state.library && state.entries.IsAppThemed() != 0 && state.entries.IsThemeActive() != 0;
}

bool ThemeLibraryLoaded() {
    return State().library != nullptr;
}
const TThemeEntryPoints& ThemeEntryPoints() {
    return State().entries;
}
bool ThemesInUse() {
    return State().themesInUse;
}
HTHEME ScrollbarTheme() {
    return State().scrollbarTheme;
}
HTHEME GlobalsTheme() {
    return State().globalsTheme;
}

TThemeNexus::TThemeNexus() {
    // The window exists before the handles are opened, because they are opened against it.
    windowHandle_ = AllocateHWnd([this](TMessage& message) { ThemeWindowProc(message); });
    OpenThemeHandles(windowHandle_);
}

TThemeNexus::~TThemeNexus() {
    CloseThemeHandles();
    // The entry points are gone with the library: nobody may take themes for in use now.
    State().themesInUse = false;
    DeallocateHWnd(windowHandle_);
}

void TThemeNexus::ThemeWindowProc(TMessage& message) {
    if (message.Msg == WM_THEMECHANGED) {
        CloseThemeHandles();
        OpenThemeHandles(windowHandle_);
    }
    // Every message, the theme change included, then goes to the default window procedure.
    message.Result = DefWindowProc(windowHandle_, message.Msg, message.WParam, message.LParam);
}

TThemeSupport::TThemeSupport() {
    ThemeState& state = State();
    // Only the first holder creates the nexus; later ones share it.
    if (state.holders++ == 0) state.nexus = std::make_unique<TThemeNexus>();
}

TThemeSupport::~TThemeSupport() {
    ThemeState& state = State();
    if (--state.holders == 0) state.nexus.reset();
}

TThemeNexus* TThemeSupport::Nexus() {
    return State().nexus.get();
}

}  // namespace parch
