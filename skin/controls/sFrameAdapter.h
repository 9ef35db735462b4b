#pragma once
// TsFrameAdapter: a component dropped on a frame that draws the frame in the loaded skin. It
// joins the frame's window procedure chain, paints the frame's face and border from its section
// ("GROUPBOX" unless set otherwise) over the parent's backdrop, answers the skin commands the
// frame's children ask their parent and passes skin changes on to them. When it goes, the frame
// handles its messages alone again.

#include <memory>

#include "base/Classes.h"
#include "bitmap32/PropertyTable.h"
#include "framework/Scrolling.h"
#include "framework/WindowProcChain.h"
#include "skin/engine/sCommonData.h"
#include "skin/frames/acSBUtils.h"

namespace parch {

class TsFrameAdapter : public TComponent, public IPublishedProperties {
public:
    // The owner must be the frame to skin; anything else raises EComponentError.
    explicit TsFrameAdapter(TComponent* owner);
    ~TsFrameAdapter() override;
    TsFrameAdapter(const TsFrameAdapter&) = delete;
    TsFrameAdapter& operator=(const TsFrameAdapter&) = delete;

    void Loaded() override;
    const TPropertyTable& PublishedProperties() const override;

    TsCommonData& SkinData() const { return *skinData_; }
    TCustomFrame* Frame() const { return frame_; }
    TacScrollWnd* ScrollAdapter() const { return scrollAdapter_.get(); }
    // True while the adapter is in the frame's window procedure chain.
    bool Subclassing() const { return link_.Joined(); }

    // The frame's face and border into the DC (the frame's client DC is used when painting flat).
    void PaintFrame(HDC dc);
    // Rebuilds the cache: the section's face over the parent's backdrop.
    void PrepareCache();

private:
    void AfterConstruction();
    void FrameWndProc(TMessage& message, const TWndMethod& inherited);
    bool LifecycleCommand(TMessage& message);
    void SkinnedWndProc(TMessage& message, const TWndMethod& inherited);
    void SkinnedCommand(TMessage& message);
    void HandlePaint(HDC dc);
    void PaintCached(HDC dc);
    void PaintFlat(HDC dc);
    void HookPopupMenus();
    void RedrawEverything();
    bool FrameSkinned() const;
    bool ThirdPartyRule() const;

    TCustomFrame* frame_ = nullptr;
    std::unique_ptr<TsCommonData> skinData_;
    std::unique_ptr<TacScrollWnd> scrollAdapter_;
    TWindowProcChain::Link link_;
};

// Makes the frame adapter known by the class name form skinning asks for, so that frames on a
// skinned form are skinned as group boxes.
void RegisterFrameAdapterClass();

}  // namespace parch
