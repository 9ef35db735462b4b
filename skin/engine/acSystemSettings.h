#pragma once
// System settings and version tests that the skinning library asks for.

#include "platform/gdi/GdiTypes.h"

namespace parch {

// The window system's version is above 5.0.
bool IsXPOrLater();
// Processes the application's messages until the clock has moved on by ms.
void WaitProcessingMessages(unsigned ms);

// The system's caption font: its height (0 on failure) and a new font made from it (the caller
// deletes it; nullptr on failure).
int GetCaptionFontHeight();
HFONT CreateCaptionFont();
// The system's minimize animation setting.
bool GetMinimizeAnimation();
void SetMinimizeAnimation(bool on);
// True only for a 32-bit process on a 64-bit system; false when that cannot be asked.
bool IsWow64();
// A 32-bit process on a 64-bit system without desktop composition, where control glows are not
// allowed; asked once, at first use.
bool Wow64NoComposition();
// The user's short date format writes the year in four digits ("YYYY" in it, whatever the case);
// read once, at first use.
bool FourDigitYear();

}  // namespace parch
