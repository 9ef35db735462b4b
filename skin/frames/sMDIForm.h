#pragma once
// The MDI area of a skinned MDI parent form: the object through which the form's provider puts
// the MDI client adapter on the form's MDI client window and takes it off again.

#include <memory>

#include "skin/frames/acMDIAdapter.h"

namespace parch {

class TCustomForm;
class TsSkinProvider;

class TsMDIForm {
public:
    // The form's window is made here, so that its MDI client exists.
    explicit TsMDIForm(TsSkinProvider& provider);
    ~TsMDIForm();
    TsMDIForm(const TsMDIForm&) = delete;
    TsMDIForm& operator=(const TsMDIForm&) = delete;

    TCustomForm* ParentForm() const { return parentForm_; }
    TacMDIWnd* ClientAdapter() const { return clientAdapter_.get(); }
    TsSkinProvider& OwnerProvider() const { return ownerProvider_; }

    // Attaches the adapter unless the form is being designed or one is attached already.
    void Connect();
    // A new adapter on the MDI client while the provider is skinned; none otherwise.
    void AttachAdapter();
    void DetachAdapter();
    // The parent's frame and menu line painted again (children came, went or moved).
    void RefreshFrame();

private:
    TsSkinProvider& ownerProvider_;
    TCustomForm* parentForm_;
    std::unique_ptr<TacMDIWnd> clientAdapter_;
};

}  // namespace parch
