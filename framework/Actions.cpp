/*
 * Keeps actions and their linked controls in step. Each TControlActionLink adds itself to its
 * action's links_ when built and takes itself out when destroyed, so Changed can reach every
 * linked control through its ActionChange. The TCustomAction setters store a value and call
 * Changed only when it differs. An action and its list point to each other by raw pointers, and
 * each destructor clears the other side: a dying action erases itself from its list's actions_,
 * and a dying list nulls each action's actionList_.
 */
#include "framework/Actions.h"

#include <algorithm>

#include "framework/Controls.h"
#include "framework/ImgList.h"

namespace parch {

TBasicAction::TBasicAction(TComponent* owner) : TComponent(owner) {}

TBasicAction::~TBasicAction() {
    // Each control drops its link, which takes itself off links_.
    while (!links_.empty()) links_.back()->client_->SetAction(nullptr);
}

bool TBasicAction::Execute() {
    // The result says whether a handler ran, not what it did. The action itself is the sender.
    if (!OnExecute) return false;
    OnExecute(this);
    return true;
}

bool TBasicAction::Update() {
    if (!OnUpdate) return false;
    OnUpdate(this);
    return true;
}

void TBasicAction::Changed() {
    // Iterates over a copy of links_ because an ActionChange handler may unlink a control, which
    // would erase from links_ during the loop. checkDefaults is passed as false, so a speed button
    // always takes the action's Checked.
    for (TControlActionLink* link : std::vector(links_)) link->client_->ActionChange(this, false);
}

template <class T>
void TCustomAction::Store(T& field, const T& value) {
    // Because equality is tested first, setting a value again (SetEnabled(true) on an enabled
    // action) notifies no control.
    if (field == value) return;
    field = value;
    Changed();
}

void TCustomAction::SetCaption(const std::string& value) {
    Store(caption_, value);
}
void TCustomAction::SetEnabled(bool value) {
    Store(enabled_, value);
}
void TCustomAction::SetChecked(bool value) {
    Store(checked_, value);
}
void TCustomAction::SetVisible(bool value) {
    Store(visible_, value);
}
void TCustomAction::SetHint(const std::string& value) {
    Store(hint_, value);
}

TCustomAction::~TCustomAction() {
    // Erasing itself leaves the list with no pointer to a freed action. The base destructor then
    // unlinks the controls.
    if (actionList_ != nullptr) std::erase(actionList_->actions_, this);
}

void TCustomAction::SetImageIndex(int value) {
    Store(imageIndex_, value);
}

void TCustomAction::SetActionList(TCustomActionList* list) {
    if (list == actionList_) return;
    // Leaves the old list and joins the new one at its end. It then notifies the controls, because
    // the images behind ImageIndex may have changed. Passing nullptr only leaves the list.
    if (actionList_ != nullptr) std::erase(actionList_->actions_, this);
    actionList_ = list;
    if (actionList_ != nullptr) actionList_->actions_.push_back(this);
    Changed();
}

bool TCustomAction::Execute() {
    // Update runs first so that OnUpdate can set Enabled for this very call. A disabled action
    // returns false and OnExecute never runs.
    Update();
    return enabled_ && TBasicAction::Execute();
}

TCustomActionList::TCustomActionList(TComponent* owner) : TComponent(owner) {}

TCustomActionList::~TCustomActionList() {
    // Nulls each back pointer so that a later action destructor or SetActionList does not touch
    // this freed list.
    for (TCustomAction* action : actions_) action->actionList_ = nullptr;
}

void TCustomActionList::SetImages(TCustomImageList* value) {
    if (value == images_) return;
    if (images_ != nullptr) images_->RemoveFreeNotification(this);
    images_ = value;
    if (images_ != nullptr) images_->FreeNotification(this);
    ActionsChanged();
}

void TCustomActionList::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation == TOperation::opRemove && component == images_) images_ = nullptr;
}

void TCustomActionList::ActionsChanged() {
    // Uses a copy of actions_, so a handler that moves an action to another list does not disturb
    // the loop.
    for (TCustomAction* action : std::vector(actions_)) action->Changed();
}

TControlActionLink::TControlActionLink(TControl* client, TBasicAction* action) : client_(client), action_(action) {
    // The action must not be null here, because the link registers with it at once.
    action_->links_.push_back(this);
}

TControlActionLink::~TControlActionLink() {
    auto& links = action_->links_;
    // Erase-remove takes out every entry equal to this link. The action must still exist when the
    // link dies.
    links.erase(std::remove(links.begin(), links.end(), this), links.end());
}

}  // namespace parch
