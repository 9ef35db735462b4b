#pragma once
// The forms that carry a skin provider, and how a skin command reaches every skinned window.

#include <vector>

#include "framework/Messages.h"

namespace parch {

class TCustomForm;

// Forms with a skin provider (form skinning adds and removes them); the order means nothing.
extern std::vector<TCustomForm*> SkinnedForms;
// True while a form or dialog shows or hides animated, a page or control change is animated or a
// skin is switched: skinned windows then leave their own painting (except into a printing DC)
// and are repainted when it ends.
bool SkinPaintingSuspended();

// Sets a process-wide flag for its lifetime and then restores the state it found, so nested
// animations and an exception leave the flag as it was.
class TsProcessFlagScope {
public:
    TsProcessFlagScope(const TsProcessFlagScope&) = delete;
    TsProcessFlagScope& operator=(const TsProcessFlagScope&) = delete;

protected:
    explicit TsProcessFlagScope(bool& flag);
    ~TsProcessFlagScope();

private:
    bool& flag_;
    bool previous_;
};

// Suspends skin painting for its lifetime.
class TsSkinPaintingSuspension : private TsProcessFlagScope {
public:
    TsSkinPaintingSuspension();
};

// True while a dialog shows or hides animated: adapters then leave their painting and border
// windows their updates, which the animation's end brings.
bool AnimationRunning();

// Marks an animation running for its lifetime.
class TsAnimationRunningScope : private TsProcessFlagScope {
public:
    TsAnimationRunningScope();
};

void AddSkinnedForm(TCustomForm* form);
// The MDI frame form among the skinned forms, or nullptr.
TCustomForm* SkinnedMdiFrame();
// Every slot holding the form takes the last entry; a form not in the list changes nothing.
void RemoveSkinnedForm(TCustomForm* form);

// A skin command message: the command in the high word of WParam, LParam the manager.
TMessage MakeSkinCommand(int command, const void* manager);

// Sends the message to every form the application owns (last to first) that has no skin provider,
// with its controls and its MDI client, then to the skinned forms (BroadcastToSkinnedForms).
void BroadcastToAllForms(TMessage& message);
// Sends the message to every skinned form, its controls and MDI client, then to the visible
// windows of the creation hook's adapters.
void BroadcastToSkinnedForms(TMessage& message);

}  // namespace parch
