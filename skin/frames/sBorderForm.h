#pragma once
// The border window of a skinned window with extended borders: a layered, non-activating tool
// window placed right behind its owner that shows the owner's whole frame image (wide borders,
// tall title, soft shadow) with per-pixel alpha. Its region has a hole where the owner's client
// area lies, frame clicks go to the owner as non-client messages, and clicks on the shadow fall
// through to the windows below.

#include <memory>

#include "framework/Forms.h"
#include "framework/graphics/Bitmap.h"
#include "framework/WindowProcChain.h"
#include "platform/win/WinUser.h"

namespace parch {

class TsCommonData;
class TsSkinManager;

// States of the owner the border window follows.
enum TacOwnerStateBit : unsigned {
    osResizing = 1u << 0,
    osBlending = 1u << 1,
    osMinimizing = 1u << 2,
    osHideSnapshot = 1u << 3,
    osFrozen = 1u << 4,
    osInNcActivate = 1u << 5,
};
using TacOwnerStates = unsigned;

// Hit code the border window answers for its frame, so that all frame input arrives as non-client
// messages.
constexpr LRESULT kBorderHitObject = 19;

// What the border window needs of its owner (a form's skin provider or a dialog's frame).
class TacBorderOwner {
public:
    virtual ~TacBorderOwner() = default;
    // The owner window (0 while it has none).
    virtual HWND BorderOwnerHandle() const = 0;
    // Caption height with or without the skin's extended title.
    virtual int BorderCaptionHeight(bool ext) const = 0;
    // A maximized owner whose skin title is lower than the system caption + 4: its caption keeps
    // that height and it sits 4 pixels lower in the frame image than the offsets alone say.
    virtual bool BorderMaximizedTitle() const { return false; }
    virtual int BorderMenuLineHeight() const = 0;
    // The title icon in frame-image coordinates.
    virtual RECT BorderIconRect() const = 0;
    // The title or user button at a frame-image point: its hit code, 0 for none, -1 for a
    // disabled one.
    virtual int BorderButtonAt(POINT frame) = 0;
    // Hot look for a button code (0: none, -1: leave every button).
    virtual void BorderSetHotButton(int code) = 0;
    // Rebuilds the frame image.
    virtual void BorderPaintOwner() = 0;
    // Makes the frame image the owner's whole picture, client and children included, for the
    // states in which the border window shows the owner alone (a translucent move).
    virtual void BorderCaptureOwner() { BorderPaintOwner(); }
    virtual TacOwnerStates BorderOwnerState() const = 0;
    // The owner's own constant opacity (a translucent form), -1 for none.
    virtual int BorderConstantAlpha() const = 0;
    virtual void BorderStopAnimations() = 0;
    // The owner's client area (with its menu lines when they are to be cut out too) in frame-image
    // coordinates, for a window size being applied (0, 0: the present one).
    virtual RECT BorderClientHole(int newWidth, int newHeight) const = 0;
    // While the border window is dragged in the owner's place (a translucent move): the
    // distance at which its face snaps to the work area's edges, 0 for none, and that area.
    virtual int BorderSnapDistance() const { return 0; }
    virtual RECT BorderWorkArea() const { return RECT{0, 0, 0, 0}; }
    // Double clicks on the borders stretch the owner over the work area (sizeable forms only).
    virtual bool BorderStretchable() const { return false; }
    // An outline drag of the owner in progress ends at the screen point, the owner taking the
    // outline's place (owners that drag no outline do nothing).
    virtual void BorderEndOutlineDrag(POINT screen) { (void)screen; }
    // The owner is being destroyed or is going: the border window is not to be shown any more.
    virtual bool BorderOwnerGoing() const = 0;
    // The owner's form is still being created: a click on the shadow does not open the region.
    virtual bool BorderOwnerCreating() const { return false; }
    // A dialog's frame rather than a form's: the border window's z-order follows the dialog's
    // rules.
    virtual bool BorderIsDialog() const { return false; }
    // A form that stays on top of other windows; with composition, its application's main form.
    virtual bool BorderStaysOnTop() const { return false; }
    virtual bool BorderIsMainForm() const { return false; }
    // The owner's own answer for a screen point, asked before the border window's; 0 for none.
    virtual int BorderExtHitTest(POINT screen) {
        (void)screen;
        return 0;
    }
    // The owner's size grip lies at a frame-image point.
    virtual bool BorderGripAt(POINT frame) const {
        (void)frame;
        return false;
    }
};

class TacBorderForm {
public:
    TacBorderForm(TacBorderOwner& owner, TsCommonData& ownerSkinData);
    ~TacBorderForm();
    TacBorderForm(const TacBorderForm&) = delete;
    TacBorderForm& operator=(const TacBorderForm&) = delete;

    // Shows or refreshes the window from the owner's frame image. Repaint: the picture changed.
    void UpdateBorderWindow(bool repaint, BYTE alpha);
    // The region of the layer window: the client hole cut out (the caller owns it; nullptr
    // without a layer window).
    HRGN CreateBorderRgn(int newWidth, int newHeight) const;
    // Closes a hole punched under the mouse.
    void ResetRegion();
    // Shows a picture of the whole owner (frame and client, of the frame image's size) instead
    // of the frame, without a client hole, and holds the window (Updating) until the picture is
    // released or the layer window is taken.
    void ShowSnapshot(TBitmap& picture, BYTE alpha);
    void ReleaseSnapshot();
    // Hands the layer window over (to an animation that goes on after the owner): it no longer
    // follows the owner, and a later update makes a new one.
    std::unique_ptr<TForm> TakeLayerForm();
    // The hit code at a screen point (-1: nothing).
    int HitTest(POINT screen);
    bool InShadowArea(POINT layerPoint);

    TForm* LayerForm() const { return layerForm_.get(); }
    // The layer form, made (hidden) when there is none, for an animation that shows its own
    // pictures in it.
    TForm* NeededLayerForm();
    HWND LayerHandle() const;
    HWND OwnerHandle() const { return owner_.BorderOwnerHandle(); }
    TacBorderOwner& Owner() const { return owner_; }
    // The owner's skin data, whose cache holds the frame image the window shows.
    TsCommonData& OwnerSkinData() const { return skinData_; }

    // Geometry: shadow margins and where the owner window lies in the frame image.
    RECT GetShadowSize() const;
    int GetLeftOffset() const;
    int GetTopOffset() const;
    // Where the owner window's top lies in the frame image, the maximized title counted.
    int OwnerTopInImage() const;
    // Frame width of the owner window, with the skin's extended border when ext.
    int FrameWidth(bool ext) const;
    int ExtFrameDelta() const { return FrameWidth(true) - FrameWidth(false); }
    // Title rows the extended title adds above the owner's own frame and caption.
    int ExtraTitleHeight() const;
    int ExtBorderWidth() const;
    int ExtTitleHeight() const;
    // Clears the frame image and lays the skin's active or inactive shadow over all of it.
    void PaintShadow(TBitmap& image, bool active) const;
    // Skins in extended draw mode 1 draw the whole title into their extended border picture.
    bool ExtendedDrawMode() const;
    // The skin's extended border widths (left, top, right, bottom); all 0 without its mask.
    RECT ExtendedBorderWidths() const;
    // The skin has an extended border picture for the look (mode 1 paints the frame from it).
    bool HasExtendedBorderPicture(bool active) const;
    // Mode 1: the skin's active or inactive extended border picture stretched over the whole frame
    // image, the corner blocks of the sizes given kept unscaled; without the picture, the shadow.
    void PaintExtendedBorder(TBitmap& image, bool active, RECT corners) const;

    // Set while an update runs or an animation holds the window: updates are skipped.
    bool Updating = false;
    bool RegionReset() const { return regionReset_; }
    // Double clicks on the side or top/bottom borders stretch the form over the work area.
    bool WidthStretched = false;
    bool HeightStretched = false;
    // The owner's bounds before a stretch (only the stretched direction's edges are kept).
    RECT StretchSavedBounds() const { return savedBounds_; }

private:
    void CreateHelperForm();
    void LayerWndProc(TMessage& message, const TWndMethod& inherited);
    bool UpdateCursor();
    void PunchHoleAt(POINT layerPoint);
    void ForwardToOwner(UINT msg, WPARAM wParam, POINT screen);
    void ToggleStretch(int code);
    void SnapWhileDragged(WINDOWPOS& position) const;
    TsSkinManager* Manager() const;
    POINT LayerPointOf(const TMessage& message) const;
    void ShowPicture(POINT position, SIZE size, BYTE alpha);
    // Where the layer goes in the z-order (after it has been raised where needed).
    HWND PlaceInZOrder(HWND layer, HWND ownerWindow, TacOwnerStates state);
    HWND PlaceBehindDialog(HWND layer, HWND ownerWindow, TacOwnerStates state);
    // Puts the layer of a form that stays on top back behind it after it was moved alone.
    void KeepBehindStayOnTopOwner();
    void UpdateBlur();

    TacBorderOwner& owner_;
    TsCommonData& skinData_;
    // Where the layer was last placed: fades go when it moves or takes a new size.
    RECT placedAt_{0, 0, 0, 0};
    std::unique_ptr<TForm> layerForm_;
    TWindowProcChain::Link layerLink_;
    HWND oldParent_ = nullptr;
    bool editingRegion_ = false;
    bool replacing_ = false;
    bool regionReset_ = false;
    RECT savedBounds_{0, 0, 0, 0};
};

}  // namespace parch
