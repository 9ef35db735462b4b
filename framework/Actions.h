#pragma once
// Actions: one command shared by several controls. A control linked to an action shows the
// action's Caption, Enabled, Checked, Visible and Hint, and a click on it executes the
// action. The application asks each action to update itself (OnUpdate) when idle. Actions
// gathered in an action list take their images from the list's Images by ImageIndex.

#include <string>
#include <vector>

#include "base/Classes.h"

namespace parch {

class TControl;
class TControlActionLink;
class TCustomActionList;
class TCustomImageList;

class TBasicAction : public TComponent {
public:
    explicit TBasicAction(TComponent* owner);
    // The linked controls lose the action.
    ~TBasicAction() override;

    // Runs OnExecute; false when there is none.
    virtual bool Execute();
    // Runs OnUpdate; false when there is none.
    virtual bool Update();

    TNotifyEvent OnExecute;
    TNotifyEvent OnUpdate;

protected:
    // Tells every linked control that the action changed.
    void Changed();

private:
    friend class TControlActionLink;
    std::vector<TControlActionLink*> links_;
};

class TCustomAction : public TBasicAction {
public:
    using TBasicAction::TBasicAction;
    // Leaves its action list.
    ~TCustomAction() override;

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& value);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);
    bool Checked() const { return checked_; }
    void SetChecked(bool value);
    bool Visible() const { return visible_; }
    void SetVisible(bool value);
    const std::string& Hint() const { return hint_; }
    void SetHint(const std::string& value);
    // The image of the action list's Images; -1 for none.
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int value);
    // The list the action belongs to (nil for none); moving it tells the linked controls.
    TCustomActionList* ActionList() const { return actionList_; }
    void SetActionList(TCustomActionList* list);

    // A disabled action does not execute.
    bool Execute() override;

private:
    friend class TCustomActionList;
    template <class T>
    void Store(T& field, const T& value);

    std::string caption_;
    bool enabled_ = true;
    bool checked_ = false;
    bool visible_ = true;
    std::string hint_;
    int imageIndex_ = -1;
    TCustomActionList* actionList_ = nullptr;
};

class TAction : public TCustomAction {
public:
    using TCustomAction::TCustomAction;
};

// The actions of a form gathered with the image list their ImageIndex refers to.
class TCustomActionList : public TComponent {
public:
    explicit TCustomActionList(TComponent* owner);
    // The actions stay, without a list.
    ~TCustomActionList() override;

    int ActionCount() const { return static_cast<int>(actions_.size()); }
    TCustomAction* Actions(int index) const { return actions_.at(index); }
    // Another list tells the controls linked to every action.
    TCustomImageList* Images() const { return images_; }
    void SetImages(TCustomImageList* value);

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    friend class TCustomAction;
    void ActionsChanged();

    std::vector<TCustomAction*> actions_;
    TCustomImageList* images_ = nullptr;
};

class TActionList : public TCustomActionList {
public:
    using TCustomActionList::TCustomActionList;
};

// The tie between one control and its action; the control owns it.
class TControlActionLink {
public:
    TControlActionLink(TControl* client, TBasicAction* action);
    ~TControlActionLink();
    TControlActionLink(const TControlActionLink&) = delete;
    TControlActionLink& operator=(const TControlActionLink&) = delete;

    TBasicAction* Action() const { return action_; }
    TControl* Client() const { return client_; }
    bool Execute() { return action_ && action_->Execute(); }
    bool Update() { return action_ && action_->Update(); }

private:
    friend class TBasicAction;
    TControl* client_;
    TBasicAction* action_;
};

}  // namespace parch
