/*
 * Keeps one process-wide record of the pressed control in a function-local static, shared by every
 * function here. RecordPressedControl fills it, saves Application->ShowHint and switches hints
 * off. Whichever comes first ends the press and gives the hints back: the control's release, a
 * popup menu taking the mouse, or the control's destruction, which the lazily created component
 * watch reports. While a record is held, further presses are ignored.
 */
#include "skin/engine/sPressedControl.h"

#include <memory>

#include "base/ComponentWatch.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "skin/engine/sControlQueries.h"

namespace parch {

namespace {

struct PressRecord {
    TControl* Control = nullptr;
    // The hint setting is to be given back (it was saved when the press switched hints off).
    bool RestoreHints = false;
    bool SavedShowHint = true;
    std::unique_ptr<TComponentWatch> Watch;
};

PressRecord& Record() {
    static PressRecord record;
    return record;
}

void RestoreHints(PressRecord& record) {
    if (record.RestoreHints && Application != nullptr) Application->ShowHint = record.SavedShowHint;
    record.RestoreHints = false;
}

// A control destroyed in the middle of its press never sees its release: hints come back now.
void ForgetRecordedControl(TComponent* component) {
    // The watch calls this for any component it was told about, so other components are ignored
    // here.
    PressRecord& record = Record();
    if (component != record.Control) return;
    record.Control = nullptr;
    RestoreHints(record);
}

void ClearRecord() {
    PressRecord& record = Record();
    RestoreHints(record);
    // The watch is told to stop following the control only when one is still recorded;
    // ForgetRecordedControl has already set it to nullptr.
    if (record.Control != nullptr && record.Watch) record.Watch->RemoveFreeNotification(record.Control);
    record.Control = nullptr;
}

}  // namespace

void RecordPressedControl(TControl* control) {
    PressRecord& record = Record();
    if (control == nullptr || record.Control != nullptr) return;
    // The watch is created on the first press and kept for the rest of the process.
    if (!record.Watch) record.Watch = std::make_unique<TComponentWatch>(ForgetRecordedControl);
    record.Control = control;
    record.Watch->FreeNotification(control);
    if (Application != nullptr) {
        record.SavedShowHint = Application->ShowHint;
        record.RestoreHints = true;
        Application->ShowHint = false;
    }
}

void ReleasePressedControl(const TControl* control) {
    if (control == nullptr || Record().Control != control) return;
    ClearRecord();
}

TControl* PressedControl() {
    return Record().Control;
}

void PressedControlLostToMenu() {
    PressRecord& record = Record();
    if (record.Control == nullptr) return;
    // Copied first because ClearRecord sets record.Control to nullptr; the command goes out after
    // clearing, so a handler that calls PressedControl() gets nullptr.
    TControl* control = record.Control;
    ClearRecord();
    SendSkinCommand(control, kCommandMouseTakenByMenu, 0);
}

}  // namespace parch
