#pragma once
// The control pressed under the mouse, as the skin engine records it. A press switches the
// application's hints off; the engine keeps the setting they had, so that whichever ends the
// press first gives it back: the control's own release, or a popup menu the press opened (its
// first drawn item tells the control the mouse has gone into the menu).

namespace parch {

class TControl;

// Skin command the recorded control gets when a popup menu takes the mouse from it.
constexpr int kCommandMouseTakenByMenu = 675;

// Records the control and switches hints off, keeping the setting they had. Nothing when a press
// is already recorded (the first press keeps the setting from before it).
void RecordPressedControl(TControl* control);
// The release of the recorded control: the hint setting comes back and the record is cleared.
// Nothing for another control.
void ReleasePressedControl(const TControl* control);
// The recorded control, nullptr for none. A control destroyed while recorded is forgotten.
TControl* PressedControl();
// A popup menu took the mouse: the hint setting comes back, the recorded control gets skin
// command 675 and the record is cleared. Nothing without a record.
void PressedControlLostToMenu();

}  // namespace parch
