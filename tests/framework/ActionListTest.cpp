// Actions gathered in an action list: the list's Images and each action's ImageIndex reach the
// controls linked to the action whenever either changes, and neither the list nor an action
// nor the image list leaves a dangling pointer behind when it goes first.

#include <gtest/gtest.h>

#include <vector>

#include "framework/Actions.h"
#include "framework/Controls.h"
#include "framework/ImgList.h"

namespace parch {
namespace {

// A control that records what each change of its action showed it.
class ActionWatcher : public TControl {
public:
    using TControl::TControl;
    struct Seen {
        TCustomImageList* images;
        int imageIndex;
    };
    std::vector<Seen> seen;

protected:
    void ActionChange(TBasicAction* sender, bool checkDefaults) override {
        TControl::ActionChange(sender, checkDefaults);
        auto* action = dynamic_cast<TCustomAction*>(sender);
        TCustomActionList* list = action->ActionList();
        seen.push_back({list ? list->Images() : nullptr, action->ImageIndex()});
    }
};

TEST(ActionList, ActionHasNoImageAndNoListAtFirst) {
    TAction action(nullptr);
    EXPECT_EQ(action.ImageIndex(), -1);
    EXPECT_EQ(action.ActionList(), nullptr);
}

// Each change that alters the image the linked control shows reaches it with the new values;
// storing the same value again tells nobody.
TEST(ActionList, ImageChangesReachTheLinkedControl) {
    TImageList first(nullptr), second(nullptr);
    TActionList list(nullptr);
    list.SetImages(&first);
    TAction action(nullptr);
    ActionWatcher watcher(nullptr);
    watcher.SetAction(&action);
    watcher.seen.clear();

    action.SetActionList(&list);
    action.SetImageIndex(2);
    action.SetImageIndex(2);
    list.SetImages(&second);
    list.SetImages(&second);
    action.SetActionList(nullptr);

    ASSERT_EQ(watcher.seen.size(), 4u);
    EXPECT_EQ(watcher.seen[0].images, &first);
    EXPECT_EQ(watcher.seen[0].imageIndex, -1);
    EXPECT_EQ(watcher.seen[1].images, &first);
    EXPECT_EQ(watcher.seen[1].imageIndex, 2);
    EXPECT_EQ(watcher.seen[2].images, &second);
    EXPECT_EQ(watcher.seen[3].images, nullptr);
}

TEST(ActionList, ListKnowsItsActionsAndAMoveLeavesTheOldList) {
    TActionList a(nullptr), b(nullptr);
    TAction one(nullptr), two(nullptr);
    one.SetActionList(&a);
    two.SetActionList(&a);
    ASSERT_EQ(a.ActionCount(), 2);
    EXPECT_EQ(a.Actions(0), &one);
    EXPECT_EQ(a.Actions(1), &two);
    one.SetActionList(&b);
    ASSERT_EQ(a.ActionCount(), 1);
    EXPECT_EQ(a.Actions(0), &two);
    ASSERT_EQ(b.ActionCount(), 1);
    EXPECT_EQ(b.Actions(0), &one);
}

// Whichever of list, action and image list is freed first, the others forget it.
TEST(ActionList, WhatGoesFirstIsForgotten) {
    TAction survivor(nullptr);
    {
        TActionList list(nullptr);
        survivor.SetActionList(&list);
    }
    EXPECT_EQ(survivor.ActionList(), nullptr);

    TActionList list(nullptr);
    {
        TAction gone(nullptr);
        gone.SetActionList(&list);
        EXPECT_EQ(list.ActionCount(), 1);
    }
    EXPECT_EQ(list.ActionCount(), 0);

    {
        TImageList images(nullptr);
        list.SetImages(&images);
    }
    EXPECT_EQ(list.Images(), nullptr);
}

}  // namespace
}  // namespace parch
