/*
 * Queries Windows settings (version, caption font, minimize animation, WOW64, date format) and
 * provides a wait that keeps messages flowing. Two of the answers are computed once and cached in
 * function-local statics.
 */
#include "skin/engine/acSystemSettings.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>

#include "framework/Application.h"
#include "platform/gdi/Fonts.h"
#include "platform/os/DateFormat.h"
#include "platform/os/KernelCalls.h"
#include "platform/os/ProcedureTable.h"
#include "platform/win/SystemValues.h"
#include "platform/win/Clock.h"
#include "skin/engine/acWindowHelpers.h"

namespace parch {

bool IsXPOrLater() {
    OSVERSIONINFO info;
    if (!GetVersionEx(&info)) return false;
    // Version 5.1 counts as XP, 5.0 does not, and any later major version passes.
    return info.dwMajorVersion > 5 || (info.dwMajorVersion == 5 && info.dwMinorVersion > 0);
}

void WaitProcessingMessages(unsigned ms) {
    std::uint64_t start = GetTickCount64();
    // Messages are pumped with 1 ms sleeps until ms have passed, so the wait lasts at least ms; 0
    // returns at once.
    while (GetTickCount64() - start < ms) {
        if (Application != nullptr) Application->ProcessMessages();
        Sleep(1);
    }
}

int GetCaptionFontHeight() {
    NONCLIENTMETRICS metrics;
    if (!SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return 0;
    return metrics.lfCaptionFont.lfHeight;
}

HFONT CreateCaptionFont() {
    NONCLIENTMETRICS metrics;
    if (!SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return nullptr;
    // The caller owns the returned font and must delete it; nullptr means the metrics could not be
    // read.
    return CreateFontIndirect(&metrics.lfCaptionFont);
}

bool GetMinimizeAnimation() {
    ANIMATIONINFO info;
    return SystemParametersInfo(SPI_GETANIMATION, sizeof info, &info, 0) && info.iMinAnimate != 0;
}

void SetMinimizeAnimation(bool on) {
    ANIMATIONINFO info;
    // Any non-zero value means on.
    info.iMinAnimate = on ? -1 : 0;
    SystemParametersInfo(SPI_SETANIMATION, sizeof info, &info, 0);
}

bool IsWow64() {
    using IsWow64ProcessFunction = BOOL(HANDLE process, BOOL * wow64);
    HMODULE kernel = LoadLibrary("kernel32.dll");
    // The function is looked up at run time, so this code still runs where kernel32 lacks it and
    // then reports false.
    auto* query = kernel != nullptr ? GetProcAddressOf<IsWow64ProcessFunction>(kernel, "IsWow64Process") : nullptr;
    BOOL wow64 = 0;
    return query != nullptr && query(nullptr, &wow64) && wow64 != 0;
}

bool Wow64NoComposition() {
    // Cached on first call, so later changes to composition are not seen.
    static const bool forbidden = IsWow64() && !IsCompositionEnabled();
    return forbidden;
}

bool FourDigitYear() {
    static const bool fourDigits = [] {
        std::string format = ShortDateFormat();
        // Upper-casing lets "yyyy" match too; the answer is cached for the life of the process.
        std::transform(format.begin(), format.end(), format.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        return format.find("YYYY") != std::string::npos;
    }();
    return fourDigits;
}

}  // namespace parch
