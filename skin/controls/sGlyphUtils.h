#pragma once
// The glyph of a skinned push button for its present state: from its image list or its own
// glyph bitmap, blended, greyed, reflected and moved when pressed.

#include <string>

#include "base/Classes.h"
#include "framework/ImgList.h"
#include "framework/graphics/Bitmap.h"
#include "framework/graphics/Canvas.h"
#include "skin/engine/sConst.h"

namespace parch {

class TControl;
class TsCommonData;
class TsAlphaImageList;
class TsCustomComboEdit;
class TsSpeedButton;

// What a button tells the glyph drawing about itself.
struct TsButtonGlyphInputs {
    TCustomImageList* Images = nullptr;
    TBitmap* Glyph = nullptr;  // nullptr or empty: none
    int ImageIndex = -1;
    RECT GlyphRect{0, 0, 0, 0};
    int FrameCount = 1;
    int Blend = 0;
    bool Down = false;
    bool Grayed = false;
    int State = 0;
    TsDisabledGlyphKind DisabledGlyphKind = 1u << dgBlended;
    bool Reflected = false;
};

// Implemented by the buttons whose glyph DrawButtonGlyph draws.
class IsButtonGlyphSource {
public:
    virtual ~IsButtonGlyphSource() = default;
    virtual TsButtonGlyphInputs ButtonGlyphInputs() = 0;
    virtual TsCommonData& ButtonSkinData() = 0;
};

// The colour a glyph is greyed toward, or clNone for none: greyed in the normal state, or
// disabled with dgGrayed.
TColor GlyphGreyColor(const TsButtonGlyphInputs& inputs, bool enabled, const TsCommonData& data);

// Draws the button's glyph; canvas nullptr means the button's cache (skinned painting). A
// control that is no glyph source draws nothing.
void DrawButtonGlyph(TControl& control, TCanvas* canvas);

// The default glyphs of the buttons embedded in combo edits, 48 x 16 each with three frames
// (normal, hot, pressed), in this order: file, folder, date, ellipsis, calculator. Made on first
// use from the embedded pictures and kept until the program ends.
enum TsDefaultGlyph { dgFile = 0, dgFolder = 1, dgDate = 2, dgEllipsis = 3, dgCalculator = 4 };
TsAlphaImageList& DefaultButtonGlyphs();

// The glyph settings of the button embedded in a combo edit. Blend, Grayed and Hint live in the
// button; without one they read as 0, false and the owner's hint.
class TsGlyphMode : public TPersistent {
public:
    explicit TsGlyphMode(TsCustomComboEdit* owner);

    TsCustomComboEdit* Owner() const { return owner_; }
    // The embedded button (not owned), used only while it is there and its owner is neither
    // loading nor going away.
    TsSpeedButton* Button = nullptr;

    TCustomImageList* Images() const { return images_; }
    void SetImages(TCustomImageList* value);
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int value);
    int ImageIndexHot() const { return imageIndexHot_; }
    void SetImageIndexHot(int value);
    int ImageIndexPressed() const { return imageIndexPressed_; }
    void SetImageIndexPressed(int value);
    int Blend() const;
    void SetBlend(int value);
    bool Grayed() const;
    void SetGrayed(bool value);
    std::string Hint() const;
    void SetHint(const std::string& value);

    // Whether Images holds ImageIndex; otherwise the default glyphs stand in.
    bool HasOwnImage() const;
    // From the own images when they hold ImageIndex, else from the default glyphs: frames are
    // the list's width over its height when it divides evenly, else 1.
    int FrameCount() const;
    int GlyphWidth() const;
    int GlyphHeight() const;
    // Fits the owner's button to the glyph and repaints it.
    void Changed();

private:
    bool ButtonUsable() const;
    TCustomImageList& SizeSource() const;

    TsCustomComboEdit* owner_;
    TCustomImageList* images_ = nullptr;
    int imageIndex_ = -1;
    int imageIndexHot_ = -1;
    int imageIndexPressed_ = -1;
};

}  // namespace parch
