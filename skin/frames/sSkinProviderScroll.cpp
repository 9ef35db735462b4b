// The provider's side of an AutoScroll form's scroll bars: the scroll adapter that draws them in
// the skin comes and goes with the skin, and the frame leaves the room they take to them.

#include <algorithm>

#include "framework/Forms.h"
#include "skin/frames/acSBUtils.h"
#include "skin/frames/sSkinProvider.h"

namespace parch {

void TsSkinProvider::UpdateFormScrollBars() {
    if (passive_ || updatingScrollBars_ || !form_->AutoScroll() || !form_->HandleAllocated()) return;
    if (form_->ComponentState() & csDestroying) return;
    updatingScrollBars_ = true;
    if (IsSkinnedNow() && drawNonClientArea_) {
        // An adapter that left the window (the window was made again) is no use any more.
        if (scrollWnd_ && scrollWnd_->Destroyed()) ReleaseAdapter(scrollWnd_);
        if (!scrollWnd_)
            scrollWnd_ = std::make_unique<TacScrollWnd>(form_->Handle(), skinData_->GetSkinManager(),
                                                        skinData_->SkinSection(), true, form_, skinData_.get());
    } else {
        ReleaseScrollWnd();
    }
    updatingScrollBars_ = false;
}

void TsSkinProvider::ReleaseScrollWnd() {
    RemoveScrollWnd(scrollWnd_);
}

SIZE TsSkinProvider::SkinnedScrollBarSize() const {
    if (!scrollWnd_ || scrollWnd_->Destroyed()) return SIZE{0, 0};
    const TacScrollBar& vert = scrollWnd_->VertBar();
    const TacScrollBar& horz = scrollWnd_->HorzBar();
    TsSkinManager* manager = skinData_->GetSkinManager();
    int width = vert.shown ? GetScrollBarMetric(vert, 1, false, manager) : 0;
    int height = horz.shown ? GetScrollBarMetric(horz, 1, false, manager) : 0;
    return SIZE{std::max(0, width), std::max(0, height)};
}

}  // namespace parch
