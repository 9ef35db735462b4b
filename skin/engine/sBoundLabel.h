#pragma once
// An optional caption label kept beside an edit-like skinned control, placed by its layout,
// indent and maximum width.

#include <memory>
#include <string>

#include "base/Classes.h"
#include "framework/graphics/Graphics.h"
#include "skin/engine/sConst.h"

namespace parch {

class TCustomLabel;
class TWinControl;
class TsCommonData;

class TsBoundLabel;

// Makes the label a bound label shows and keeps its skin-colour switch: the skinned controls
// install their skinned edit label as they load; a plain framework label, always in the skin's
// colours, until then. The bound label owns the label until its parent frees it first: a parent
// frees its child controls, and the label is the child of the control's parent.
class TsBoundLabelMaker {
public:
    virtual ~TsBoundLabelMaker() = default;
    virtual std::unique_ptr<TCustomLabel> Make(TWinControl& control, TsBoundLabel& bound) const = 0;
    virtual bool UseSkinColor(const TCustomLabel& label) const = 0;
    virtual void SetUseSkinColor(TCustomLabel& label, bool value) const = 0;
};
// The maker lives as long as the program (it is a constant of the library that installs it).
void SetBoundLabelMaker(const TsBoundLabelMaker* maker);

class TsBoundLabel : public TPersistent {
public:
    // data is the bound control's skin data; its HostControl is the control.
    explicit TsBoundLabel(TsCommonData& data);
    ~TsBoundLabel() override;

    bool Active() const { return active_; }
    void SetActive(bool value);
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& value);
    int Indent() const { return indent_; }
    void SetIndent(int value);
    int MaxWidth() const { return maxWidth_; }
    void SetMaxWidth(int value);
    TsCaptionLayout Layout() const { return layout_; }
    void SetLayout(TsCaptionLayout value);
    // The label's font while there is a label, else the own one.
    TFont& Font();
    // Only a shown label takes the font; without one nothing is kept.
    void SetFont(const TFont& value);

    // The label's choice while there is a label, else true; set only on a label.
    bool UseSkinColor() const;
    void SetUseSkinColor(bool value);

    TCustomLabel* Label() const { return label_.get(); }
    void UpdateAlignment();
    void PlaceLabel();

private:
    TWinControl* Control() const;
    void DropLabel();

    // Hears of the label's freeing by its parent, so the label is not freed twice.
    class LabelWatch;

    TsCommonData& data_;
    int maxWidth_ = 0;
    std::string caption_;
    TsCaptionLayout layout_ = sclLeft;
    TFont font_;
    int indent_ = 0;
    bool active_ = false;
    std::unique_ptr<TCustomLabel> label_;
    std::unique_ptr<LabelWatch> watch_;
};

}  // namespace parch
