#pragma once
// A helper component for whoever keeps pointers to components it does not own: given free
// notification by them (FreeNotification), it passes on the removal of each, so the keeper can
// forget it before it is gone.

#include <functional>
#include <utility>

#include "base/Classes.h"

namespace parch {

class TComponentWatch : public TComponent {
public:
    explicit TComponentWatch(std::function<void(TComponent*)> removed)
        : TComponent(nullptr), removed_(std::move(removed)) {}

protected:
    void Notification(TComponent* component, TOperation operation) override {
        TComponent::Notification(component, operation);
        if (operation == TOperation::opRemove && removed_) removed_(component);
    }

private:
    std::function<void(TComponent*)> removed_;
};

}  // namespace parch
