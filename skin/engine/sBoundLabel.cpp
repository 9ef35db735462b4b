/*
 * Keeps one framework label beside a skinned windowed control. SetActive creates the label through
 * the installed maker and parents it next to the control, and PlaceLabel positions it from the
 * layout, indent and maximum width. The maker is a process-wide pointer; when none is installed,
 * or a null one is, it falls back to a plain framework label. A LabelWatch hears when the label's
 * parent frees it and then releases the unique_ptr without deleting the label. For that reason
 * DropLabel resets the watch before the label. The setters store their value even without a label,
 * and only reposition while active.
 */
#include "skin/engine/sBoundLabel.h"

#include <algorithm>
#include <functional>

#include "framework/StdCtrls.h"
#include "framework/WinControls.h"
#include "skin/engine/sClassCast.h"
#include "skin/engine/sCommonData.h"

namespace parch {

namespace {

// Labels without a skin-colour switch: the framework's own.
class TPlainLabelMaker final : public TsBoundLabelMaker {
public:
    // Both arguments are ignored; the label gets no owner, so the caller's unique_ptr alone holds
    // it.
    std::unique_ptr<TCustomLabel> Make(TWinControl&, TsBoundLabel&) const override {
        return std::make_unique<TLabel>(nullptr);
    }
    // A plain label has no switch of its own: it always reports skin colours, and SetUseSkinColor
    // does nothing.
    bool UseSkinColor(const TCustomLabel&) const override { return true; }
    void SetUseSkinColor(TCustomLabel&, bool) const override {}
};

// A function-local static, built on first use and alive until program end, so the default pointer
// held by InstalledMaker never dangles.
const TsBoundLabelMaker& PlainMaker() {
    static const TPlainLabelMaker plain;
    return plain;
}

// Returns a reference to the stored pointer itself, so SetBoundLabelMaker can overwrite it. The
// pointer starts at the plain maker.
const TsBoundLabelMaker*& InstalledMaker() {
    static const TsBoundLabelMaker* maker = &PlainMaker();
    return maker;
}

}  // namespace

void SetBoundLabelMaker(const TsBoundLabelMaker* maker) {
    // Null restores the plain maker, so InstalledMaker() never yields null.
    InstalledMaker() = maker != nullptr ? maker : &PlainMaker();
}

class TsBoundLabel::LabelWatch : public TComponent {
public:
    LabelWatch(TComponent& label, std::function<void()> gone)
        : TComponent(nullptr), label_(&label), gone_(std::move(gone)) {
        // Registers for the label's free notification. The destructor removes that registration
        // while label_ is still set, so the label is not left holding a pointer to a freed watch.
        label_->FreeNotification(this);
    }
    ~LabelWatch() override {
        if (label_) label_->RemoveFreeNotification(this);
    }

protected:
    void Notification(TComponent* component, TOperation operation) override {
        TComponent::Notification(component, operation);
        // Only the removal of the watched label acts. label_ is cleared before gone_ runs, so the
        // destructor will not reach the already freed label.
        if (operation != TOperation::opRemove || component != label_) return;
        label_ = nullptr;
        gone_();
    }

private:
    TComponent* label_;
    std::function<void()> gone_;
};

TsBoundLabel::TsBoundLabel(TsCommonData& data) : data_(data) {}

TsBoundLabel::~TsBoundLabel() {
    DropLabel();
}

void TsBoundLabel::DropLabel() {
    // The watch goes first: its destructor unregisters, so deleting the label below does not fire
    // gone_, which would release the pointer instead.
    watch_.reset();
    label_.reset();
}

TWinControl* TsBoundLabel::Control() const {
    // Null when the host is not a TWinControl or there is no host.
    return ClassCast<TWinControl>(data_.HostControl);
}

void TsBoundLabel::SetActive(bool value) {
    TWinControl* control = Control();
    // Deactivating drops the label even when there is no control.
    if (!value) {
        DropLabel();
        active_ = false;
        return;
    }
    active_ = true;
    // Without a windowed control the label is only marked active; a later SetActive(true) creates
    // it.
    if (control == nullptr) return;
    if (label_ == nullptr) {
        label_ = InstalledMaker()->Make(*control, *this);
        // Freed by its parent: only let go of it, the parent has freed it; there is no label now.
        watch_ = std::make_unique<LabelWatch>(*label_, [this] {
            (void)label_.release();
            active_ = false;
        });
        // The label stays hidden until its caption, state and position have been set below.
        label_->SetVisible(false);
        // The control's parent becomes the label's parent, so both share one set of client
        // coordinates, which PlaceLabel relies on.
        label_->SetParent(control->Parent());
        // PlaceLabel reads this link back to find the control, so a label without it is never
        // placed.
        label_->SetFocusControl(control);
    }
    UpdateAlignment();
    // A control named Edit1 gives a label named Edit1Label.
    label_->SetName(control->Name() + "Label");
    if (caption_.empty()) caption_ = control->Name();
    label_->SetCaption(caption_);
    // At design time the label shows even beside a hidden control.
    label_->SetVisible(control->Visible() || (label_->ComponentState() & csDesigning) != 0);
    label_->SetEnabled(control->Enabled());
    // PlaceLabel returns early for a hidden label, so the label of a hidden control keeps its old
    // position.
    PlaceLabel();
}

// The caption is stored even while inactive; SetActive applies it later.
void TsBoundLabel::SetCaption(const std::string& value) {
    if (caption_ == value) return;
    caption_ = value;
    if (!active_ || label_ == nullptr) return;
    label_->SetCaption(value);
    PlaceLabel();
}

// Indent and maximum width only move the label while it is active.
void TsBoundLabel::SetIndent(int value) {
    if (indent_ == value) return;
    indent_ = value;
    if (active_) PlaceLabel();
}

void TsBoundLabel::SetMaxWidth(int value) {
    if (maxWidth_ == value) return;
    maxWidth_ = value;
    if (active_) PlaceLabel();
}

void TsBoundLabel::SetLayout(TsCaptionLayout value) {
    if (layout_ == value) return;
    // Alignment changes at once if a label exists; repositioning waits for active.
    layout_ = value;
    UpdateAlignment();
    if (active_) PlaceLabel();
}

TFont& TsBoundLabel::Font() {
    return label_ != nullptr ? label_->Font() : font_;
}

void TsBoundLabel::SetFont(const TFont& value) {
    if (label_ == nullptr) return;
    label_->SetFont(value);
    if (TWinControl* control = Control()) label_->SetParent(control->Parent());
    PlaceLabel();
}

bool TsBoundLabel::UseSkinColor() const {
    // With no label the answer is true, matching the plain maker.
    return label_ == nullptr || InstalledMaker()->UseSkinColor(*label_);
}

void TsBoundLabel::SetUseSkinColor(bool value) {
    if (label_ != nullptr) InstalledMaker()->SetUseSkinColor(*label_, value);
}

// Left and right-edge layouts right-justify, so the text ends against the control. The centred
// layouts centre the text. The rest left-justify.
void TsBoundLabel::UpdateAlignment() {
    if (label_ == nullptr) return;
    switch (layout_) {
        case sclLeft:
        case sclTopRight:
        case sclBottomRight: label_->SetAlignment(taRightJustify); break;
        case sclTopCenter:
        case sclBottomCenter: label_->SetAlignment(taCenter); break;
        default: label_->SetAlignment(taLeftJustify); break;
    }
}

// Example: sclLeft with the control at left 100, top 50, height 21, a 40×13 label and indent 0.
// Then left = 100-40-0-4 = 56 and top = 50+(21-13)/2-1 = 53.
void TsBoundLabel::PlaceLabel() {
    if (label_ == nullptr || !label_->Visible()) return;
    auto* control = label_->FocusControl();
    if (control == nullptr) return;
    // Autosize is switched on first, so the width and height read next fit the caption.
    label_->SetAutoSize(true);
    const int cl = control->Left(), ct = control->Top(), cw = control->Width(), ch = control->Height();
    const int lw = label_->Width(), lh = label_->Height();
    int left = cl;
    int top = ct;
    switch (layout_) {
        case sclLeft:
            left = cl - lw - indent_ - 4;
            top = ct + (ch - lh) / 2 - 1;
            break;
        case sclTopLeft:
            left = cl;
            top = ct - lh - indent_;
            break;
        case sclTopCenter:
            left = cl + (cw - lw) / 2;
            top = ct - lh - indent_;
            break;
        case sclTopRight:
            left = cl + cw - lw;
            top = ct - lh - indent_;
            break;
        case sclLeftTop:
            left = cl - lw - indent_ - 4;
            top = ct + 3;
            break;
        case sclBottomLeft:
            left = cl;
            top = ct + ch + indent_;
            break;
        case sclBottomCenter:
            left = cl + (cw - lw) / 2;
            top = ct + ch + indent_;
            break;
        case sclBottomRight:
            left = cl + cw - lw;
            top = ct + ch + indent_;
            break;
    }
    label_->SetBounds(left, top, label_->Width(), label_->Height());
    label_->SetParent(control->Parent());
    // With maxWidth 0 the label stays autosized. Otherwise it becomes a wrapped label of that
    // width, at least as tall as the control. Note that left was computed from the autosized
    // width, not from maxWidth.
    if (maxWidth_ == 0) return;
    label_->SetAutoSize(false);
    label_->SetWidth(maxWidth_);
    label_->SetWordWrap(true);
    label_->SetHeight(std::max(label_->Height(), ch));
}

}  // namespace parch
