#pragma once
// The adapter of a skinned MDI parent's client window: its background is the part of the
// parent's frame image that the provider paints with the skin's "MDIAREA" section, its edge the
// two pixels around that part, and its scroll bars the skin's: they show while children lie
// beyond the client, and a dragged thumb moves the children where it is let go. Tiling,
// cascading and a new window menu repaint the parent's frame with it. Its own skin data (the
// "CHECKBOX" section, as the MDI-area object names it) keeps the frame and bars in step with the
// window's size and enabled state, as for the other standard windows.

#include "skin/frames/acSBUtils.h"

namespace parch {

class TCustomForm;
class TsCommonData;
class TsSkinProvider;

class TacMDIWnd : public TacBaseWnd {
public:
    // Attaches to the form's MDI client; form, provider and skin data are not owned and must
    // outlive the adapter (the provider frees it before it goes).
    TacMDIWnd(HWND client, TsSkinManager* manager, TCustomForm& form, TsSkinProvider& provider);
    ~TacMDIWnd() override;

    // The client window's rectangle inside the provider's frame image.
    RECT ClientRectInImage() const;
    // The client's background into a DC whose origin is the client area (wholeWindow false) or
    // the client window's corner (true).
    void PaintMDIArea(HDC dc, bool wholeWindow);
    // The client edge into the client's window DC.
    void PaintMDIFrame(HDC windowDC);
    // An active child is maximized: it covers the client, which paints nothing of its own.
    bool ActiveChildMaximized() const;

protected:
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    bool SkinnedArea() const;
    int EdgeWidth() const;
    void RepaintFormSplitters();
    LRESULT OnSkinCommand(WPARAM wParam, LPARAM lParam);
    LRESULT AfterArrange(UINT msg, WPARAM wParam, LPARAM lParam);
    void ScrollToThumb(UINT msg, WPARAM wParam, LPARAM lParam);

    TCustomForm* form_;
    TsSkinProvider* provider_;
    TsCommonData* mdiSkinData_;
    // The skinned bars are sending a thumb request with its full position in LParam.
    bool fullThumbPosition_ = false;
};

}  // namespace parch
