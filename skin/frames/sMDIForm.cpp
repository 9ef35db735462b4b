/*
 * Keeps at most one MDI client adapter on the provider's form. Connect attaches it once, outside
 * design time. AttachAdapter always drops any old adapter first and then builds a new one only
 * while the provider is skinned and the form's MDI client window exists. The destructor detaches
 * it.
 */
#include "skin/frames/sMDIForm.h"

#include "framework/Forms.h"
#include "skin/engine/sCommonData.h"
#include "skin/frames/sSkinProvider.h"

namespace parch {

TsMDIForm::TsMDIForm(TsSkinProvider& provider) : ownerProvider_(provider), parentForm_(provider.ProvidedForm()) {
    if (parentForm_) parentForm_->HandleNeeded();
}

TsMDIForm::~TsMDIForm() {
    DetachAdapter();
}

void TsMDIForm::Connect() {
    if (!parentForm_ || (parentForm_->ComponentState() & csDesigning) || clientAdapter_) return;
    AttachAdapter();
}

void TsMDIForm::AttachAdapter() {
    // Detaching first means that an attach which stops early leaves no adapter behind, rather than
    // the previous one.
    DetachAdapter();
    if (!parentForm_ || !ownerProvider_.SkinData().IsSkinned(false)) return;
    HWND client = parentForm_->HandleAllocated() ? parentForm_->ClientHandle() : nullptr;
    if (!client) return;
    clientAdapter_ =
        std::make_unique<TacMDIWnd>(client, ownerProvider_.SkinData().GetSkinManager(), *parentForm_, ownerProvider_);
}

void TsMDIForm::DetachAdapter() {
    ReleaseAdapter(clientAdapter_);
}

void TsMDIForm::RefreshFrame() {
    ownerProvider_.InvalidateFrame();
}

}  // namespace parch
