/*
 * Keeps the registry of window classes in the shared state's class list and answers lookups by
 * name or by atom. Registration gives each class an atom. An integer atom passed as the name, or a
 * name written "#n", is used as given. Any other name takes the next value of the state's atom
 * counter. Unregistering is refused while windows still count the class. The get and set
 * class-long calls share one routine that reads a field and, when given a new value, replaces it
 * in place.
 */
#include "platform/win/WindowClasses.h"

#include <cstring>
#include <optional>

#include "platform/win/SystemClasses.h"
#include "platform/win/WinState.h"

namespace parch {

using namespace win;

namespace {

// "#32770" names atom 32770; anything else is an ordinary name.
std::optional<ATOM> IntegerAtomOf(const char* name) {
    // Only "#" followed by decimal digits qualifies; a bare "#" or any name with another first
    // character yields nullopt and stays an ordinary string.
    if (name[0] != '#' || name[1] == 0) return std::nullopt;
    unsigned value = 0;
    for (const char* p = name + 1; *p; ++p) {
        if (*p < '0' || *p > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(*p - '0');
        // Checked on every digit, so a long digit string stops before the unsigned value can
        // overflow. For example, "#32770" passes, while "#49152" reaches 0xC000, is rejected and
        // becomes an ordinary name.
        if (value >= 0xC000) return std::nullopt;
    }
    // "#0" and "#000" give zero, which is no atom, so they fall back to ordinary names.
    if (value == 0) return std::nullopt;
    return static_cast<ATOM>(value);
}

bool ValidName(const char* name) {
    // A null pointer and an empty string are rejected; integer-resource names are accepted without
    // being dereferenced.
    return name && (IS_INTRESOURCE(name) ? reinterpret_cast<std::uintptr_t>(name) != 0 : name[0] != 0);
}

}  // namespace

}  // namespace parch

namespace parch::win {

// An integer atom is matched against stored atoms. A "#n" string is converted and looked up again
// by atom, so "#32770" and MAKEINTATOM(32770) find the same class. Other names are compared with
// SameAsciiText, and the first match in the list wins.
WindowClass* FindClass(const char* nameOrAtom) {
    if (!ValidName(nameOrAtom)) return nullptr;
    // The system classes are registered before the search, so lookups for them succeed even before
    // any registration call.
    EnsureSystemClasses();
    State& s = S();
    if (IS_INTRESOURCE(nameOrAtom)) {
        auto atom = static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(nameOrAtom));
        for (auto& c : s.classes)
            if (c->atom == atom) return c.get();
        return nullptr;
    }
    if (auto atom = IntegerAtomOf(nameOrAtom)) return FindClass(MAKEINTATOM(*atom));
    for (auto& c : s.classes)
        if (SameAsciiText(c->name, nameOrAtom)) return c.get();
    return nullptr;
}

}  // namespace parch::win

namespace parch {

ATOM RegisterClassEx(const WNDCLASSEX* wc) {
    // These checks run before the lock is taken, and each failure returns atom 0.
    if (!wc || !ValidName(wc->lpszClassName) || wc->cbClsExtra < 0 || wc->cbWndExtra < 0 || wc->cbClsExtra > 40000 ||
        wc->cbWndExtra > 40000) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    State& s = S();
    Lock lock(s.mutex);
    // The duplicate check uses the same lookup, so registering "#5" fails when atom 5 is already
    // registered.
    if (FindClass(wc->lpszClassName)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    auto c = std::make_unique<WindowClass>();
    if (IS_INTRESOURCE(wc->lpszClassName)) {
        c->atom = static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(wc->lpszClassName));
        c->name = std::string("#").append(std::to_string(c->atom));
    } else if (auto atom = IntegerAtomOf(wc->lpszClassName)) {
        c->atom = *atom;
        c->name = std::string("#").append(std::to_string(*atom));
    } else {
        // Once the counter reaches 0xFFFF, further named registrations fail without advancing it.
        if (s.nextAtom == 0xFFFF) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        c->atom = s.nextAtom++;
        c->name = wc->lpszClassName;
    }
    c->style = wc->style;
    c->proc = wc->lpfnWndProc;
    c->instance = wc->hInstance;
    c->icon = wc->hIcon;
    c->iconSmall = wc->hIconSm;
    c->cursor = wc->hCursor;
    c->background = wc->hbrBackground;
    // A menu given as an integer resource is not kept, so GetClassInfoEx later reports no menu
    // name for it.
    if (wc->lpszMenuName && !IS_INTRESOURCE(wc->lpszMenuName)) c->menuName = wc->lpszMenuName;
    c->windowExtra = wc->cbWndExtra;
    // The class extra bytes start zeroed, and their count is what GetClassInfoEx and
    // GCL_CBCLSEXTRA report.
    c->classExtra.assign(static_cast<std::size_t>(wc->cbClsExtra), 0);
    ATOM atom = c->atom;
    s.classes.push_back(std::move(c));
    return atom;
}

BOOL UnregisterClass(const char* className, HINSTANCE) {
    State& s = S();
    Lock lock(s.mutex);
    WindowClass* c = FindClass(className);
    if (!c) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return 0;
    }
    if (c->windowCount > 0) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return 0;
    }
    // Erasing by pointer identity removes exactly the class found; its unique_ptr frees the
    // record.
    std::erase_if(s.classes, [&](const std::unique_ptr<WindowClass>& p) { return p.get() == c; });
    return 1;
}

BOOL GetClassInfoEx(HINSTANCE, const char* className, WNDCLASSEX* wc) {
    Lock lock(S().mutex);
    WindowClass* c = FindClass(className);
    if (!c || !wc) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return 0;
    }
    wc->style = c->style;
    wc->lpfnWndProc = c->proc;
    wc->cbClsExtra = static_cast<int>(c->classExtra.size());
    wc->cbWndExtra = c->windowExtra;
    wc->hInstance = c->instance;
    wc->hIcon = c->icon;
    wc->hIconSm = c->iconSmall;
    wc->hCursor = c->cursor;
    wc->hbrBackground = c->background;
    wc->lpszMenuName = c->menuName.empty() ? nullptr : c->menuName.c_str();
    // Both string pointers point into the class record, so they change if the class is
    // unregistered.
    wc->lpszClassName = c->name.c_str();
    return c->atom;
}

int GetClassName(HWND hwnd, char* buffer, int size) {
    Lock lock(S().mutex);
    Window* w = Find(hwnd);
    if (!w || !buffer || size <= 0) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // Root windows carry no class here: the desktop reports "#32769" and any other root reports
    // "Message".
    std::string name = w->isRoot ? (w == S().desktop ? "#32769" : "Message") : w->windowClass->name;
    // Truncates to leave room for the terminator. For example, "Button" with size 4 gives n = 3,
    // the buffer holds "But", and 3 is returned.
    std::size_t n = std::min(name.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, name.data(), n);
    buffer[n] = 0;
    return static_cast<int>(n);
}

namespace {

// Reads or writes one value of the window's class; index >= 0 addresses the class extra bytes.
std::uintptr_t AccessClassLong(HWND hwnd, int index, const LONG_PTR* newValue) {
    Lock lock(S().mutex);
    Window* w = FindLive(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    WindowClass& c = *w->windowClass;
    auto swap = [&](auto& field) -> std::uintptr_t {
        auto old = reinterpret_cast<std::uintptr_t>(field);
        // The new value is cast to the field's own type, whether a handle or a procedure pointer.
        if (newValue) field = reinterpret_cast<std::remove_reference_t<decltype(field)>>(*newValue);
        return old;
    };
    auto swapNumber = [&](UINT& field) -> std::uintptr_t {
        std::uintptr_t old = field;
        if (newValue) field = static_cast<UINT>(*newValue);
        return old;
    };
    switch (index) {
        case GCL_STYLE: return swapNumber(c.style);
        case GCLP_WNDPROC: return swap(c.proc);
        case GCLP_HCURSOR: return swap(c.cursor);
        case GCLP_HICON: return swap(c.icon);
        case GCLP_HICONSM: return swap(c.iconSmall);
        case GCLP_HBRBACKGROUND: return swap(c.background);
        case GCLP_HMODULE: return swap(c.instance);
        // The atom and both extra sizes are read-only here: a new value passed for them is
        // ignored.
        case GCW_ATOM: return c.atom;
        case GCL_CBWNDEXTRA: return static_cast<std::uintptr_t>(c.windowExtra);
        case GCL_CBCLSEXTRA: return c.classExtra.size();
        default: break;
    }
    // Each index reads a LONG_PTR-sized slot. With an 8-byte LONG_PTR and 16 extra bytes, index 8
    // is the last one accepted and index 9 fails.
    if (index >= 0 && static_cast<std::size_t>(index) + sizeof(LONG_PTR) <= c.classExtra.size()) {
        LONG_PTR old;
        // Copying with memcpy allows any byte offset, not only aligned ones.
        std::memcpy(&old, c.classExtra.data() + index, sizeof old);
        if (newValue) std::memcpy(c.classExtra.data() + index, newValue, sizeof *newValue);
        return static_cast<std::uintptr_t>(old);
    }
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

}  // namespace

std::uintptr_t GetClassLongPtr(HWND hwnd, int index) {
    return AccessClassLong(hwnd, index, nullptr);
}

std::uintptr_t SetClassLongPtr(HWND hwnd, int index, LONG_PTR value) {
    return AccessClassLong(hwnd, index, &value);
}

}  // namespace parch
