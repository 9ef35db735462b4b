// The client area of a skinned form: the skin's face under it, the windowless children over
// the face, and the backdrop the form's children are told of.

#include "base/ScopeExit.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Drawing.h"
#include "platform/win/Messages.h"
#include "platform/win/Painting.h"
#include "platform/win/WinMessages.h"
#include "platform/win/WindowPos.h"
#include "skin/engine/sControlPaint.h"
#include "skin/engine/sControlQueries.h"
#include "skin/engine/sPaintHelpers.h"
#include "skin/engine/sScopedPaint.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sSkinnedForms.h"
#include "skin/frames/acCtrlAdapter.h"
#include "skin/frames/sSkinProvider.h"

namespace parch {

namespace {

// Holds a flag set for its lifetime.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;
    ~FlagScope() { flag_ = false; }

private:
    bool& flag_;
};

}  // namespace

bool TsSkinProvider::ClientFromImage() const {
    return (skinData_->StateFlags & sfPlainBackground) == 0;
}

int TsSkinProvider::ClientState() const {
    const TsGeneralData* section = skinData_->Section();
    return activeLook_ && section != nullptr && section->StateCount > 1 ? 1 : 0;
}

// An active form shows its section's hot colour, as its frame and a skinned dialog's body do.
TColor TsSkinProvider::FormColor() const {
    return skinData_->IsSkinned() ? skinData_->GetBackgroundColor(ClientState(), form_->Handle()) : form_->Color();
}

// A background that changes with the width or the height is another one behind the children
// after such a change.
void TsSkinProvider::TellChildrenOfSizeDependentBackground(const RECT& lastClient) {
    if (skinData_->PaintSuspended || !form_->HandleAllocated()) return;
    RECT client{};
    GetClientRect(form_->Handle(), &client);
    const bool width = client.right - client.left != lastClient.right - lastClient.left;
    const bool height = client.bottom - client.top != lastClient.bottom - lastClient.top;
    const int kind = skinData_->BackgroundKind;
    if (!((width && (kind & bkChangesWithWidth)) || (height && (kind & bkChangesWithHeight)))) return;
    TMessage changed{SkinCommandMessage, SkinCommandWParam(scParentBackgroundChanged, 1), 0, 0};
    BroadcastToControls(*form_, changed);
}

bool TsSkinProvider::ClientLookFollowsActivation() const {
    const TsGeneralData* section = skinData_->Section();
    if (section == nullptr || section->StateCount < 2 || !skinData_->IsSkinned()) return false;
    return skinData_->GetBackgroundColor(0, form_->Handle()) != skinData_->GetBackgroundColor(1, form_->Handle()) ||
           section->HotGradientPercent != section->GradientPercent || section->HotImagePercent != section->ImagePercent;
}

// The client took the other look: it is painted again, and the children lying on it learn that
// what lies behind them changed.
// A form that is not showing (minimized, say) is told too: its children must not come back with
// the look they had before.
void TsSkinProvider::ClientLookChanged() {
    if (!form_->HandleAllocated() || !ClientLookFollowsActivation()) return;
    TMessage changed{SkinCommandMessage, SkinCommandWParam(scParentBackgroundChanged, 1), 0, 0};
    BroadcastToControls(*form_, changed);
    RedrawWindow(form_->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void TsSkinProvider::PaintClient(HDC dc, bool refresh) {
    RECT client{};
    GetClientRect(form_->Handle(), &client);
    if (ClientFromImage()) {
        const auto& image = skinData_->CacheBitmap;
        if (skinData_->BackgroundDirty || CacheSizeChanged()) PaintAll();
        if (image) {
            const int x = ClientOffsetX(), y = ClientOffsetY();
            PaintChildControls(*form_, *skinData_, RECT{x, y, x + client.right, y + client.bottom}, client, dc, false,
                               0, 0);
        }
    } else {
        FillRectWithColor(dc, client, FormColor());
    }
    PaintGripOnClient(dc);
    if (!refresh) return;
    RefreshChildControls(*form_);
    if (ctrlAdapter_) ctrlAdapter_->WndProc(MakeSkinCommand(scResumePainting, skinData_->GetSkinManager()));
}

void TsSkinProvider::InvalidateClient() {
    if (form_->HandleAllocated() && form_->Showing()) InvalidateRect(form_->Handle(), nullptr, 1);
}

void TsSkinProvider::EraseBackground(HDC dc, bool refresh) {
    {
        TsWindowDCScope saved(form_->Handle(), dc);
        ExcludeGraphicChildren(dc, *form_, 0, 0);
        PaintClient(dc, refresh);
    }
    PaintGraphicChildren(dc, *form_, false, POINT{0, 0}, &skinData_->ChildrenPicture);
}

// The window's top-left lies at the context's origin, as for any window printed: a border
// window's image is placed so, its extended borders and shadow lying outside the window's part.
void TsSkinProvider::PrintForm(HDC dc) {
    if (!dc || (form_->ComponentState() & (csLoading | csDestroying)) || (form_->ControlState() & csCreating)) return;
    if (form_->FormStyle() == fsMDIChild)
        if (TsSkinProvider* parent = MDIParentProvider()) {
            // A maximized sibling covers this child wholly.
            TCustomForm* active = parent->form_->ActiveMDIChild();
            if (active != nullptr && active != form_ && active->WindowState() == wsMaximized) return;
        }
    HWND window = form_->Handle();
    const std::uint16_t printing = skinData_->StateFlags & sfPrinting;
    const HDC previousTarget = skinData_->PrintTarget;
    skinData_->StateFlags |= sfPrinting;
    skinData_->PrintTarget = dc;
    // The border window waits while the form prints, also when the form's own painting throws.
    ScopeExit restore([&] {
        skinData_->StateFlags = static_cast<std::uint16_t>((skinData_->StateFlags & ~sfPrinting) | printing);
        skinData_->PrintTarget = previousTarget;
    });
    const auto& image = skinData_->CacheBitmap;
    if (skinData_->BackgroundDirty || CacheSizeChanged()) PaintAll();
    if (image && image->Width() > 0) {
        if (borderForm_) {
            POINT origin = WindowOriginInImage();
            BitBlt(dc, -origin.x, -origin.y, image->Width(), image->Height(), image->Canvas().Handle(), 0, 0, SRCCOPY);
        } else {
            CopyFrameStrips(dc);
        }
    }
    const RECT client = GetClientRectInWindow(window);
    {
        TsWindowDCScope saved(window, dc);
        OffsetViewportOrgEx(dc, client.left, client.top, nullptr);
        IntersectClipRect(dc, 0, 0, client.right - client.left, client.bottom - client.top);
        if (form_->FormStyle() == fsMDIForm)
            PrintMDIClient(dc);
        else
            EraseBackground(dc, false);
        PaintFormOnPaint(dc);
    }
}

// The MDI client window covers the parent's client area and prints itself at its place.
void TsSkinProvider::PrintMDIClient(HDC dc) {
    HWND mdiClient = form_->ClientHandle();
    if (!mdiClient) return;
    RECT r{};
    GetWindowRect(mdiClient, &r);
    POINT at{r.left, r.top};
    ScreenToClient(form_->Handle(), &at);
    TsWindowDCScope saved(mdiClient, dc);
    OffsetViewportOrgEx(dc, at.x, at.y, nullptr);
    SendMessage(mdiClient, WM_PRINT, reinterpret_cast<WPARAM>(dc),
                PRF_NONCLIENT | PRF_ERASEBKGND | PRF_CLIENT | PRF_CHILDREN);
}

bool TsSkinProvider::HandleClientPaint(TMessage& message) {
    if (form_->FormStyle() == fsMDIForm) return false;
    switch (message.Msg) {
        // A hidden form is erased only when it is printed: pictures of it for its animations.
        case WM_ERASEBKGND: {
            erasedInPaint_ = true;
            message.Result = 1;
            auto dc = reinterpret_cast<HDC>(message.WParam);
            if (skinData_->PaintSuspended || !dc) return true;
            // A copy of the form (printing, a picture of it) leaves the children as they are.
            bool copy = (form_->ControlState() & csPaintCopy) || message.WParam == static_cast<WPARAM>(message.LParam);
            if (!copy && form_->FormStyle() == fsMDIChild) MDIChildErasing();
            EraseBackground(dc, !copy);
            return true;
        }
        case WM_PAINT: {
            if (!form_->Showing()) return false;
            message.Result = 0;
            if (auto dc = reinterpret_cast<HDC>(message.WParam)) {
                EraseBackground(dc, false);
                PaintFormOnPaint(dc);
                return true;
            }
            // The update may come without an erase (a windowless child repainting itself): the
            // face and the children are painted then, once either way.
            erasedInPaint_ = false;
            {
                TsPaintScope paint(form_->Handle(), true);
                if (paint.Handle() && !erasedInPaint_ && !skinData_->PaintSuspended)
                    EraseBackground(paint.Handle(), false);
                PaintFormOnPaint(paint.Handle());
            }
            if (form_->FormStyle() == fsMDIChild) MaximizeIfCreatedWhileMaximized();
            return true;
        }
        case WM_PRINTCLIENT:
            // The erase that came first painted the windowless children already.
            message.Result = 0;
            return true;
        default: return false;
    }
}

void TsSkinProvider::AnswerBackdropQuery(TsBackgroundRequest& request) {
    request.X = request.Y = 0;
    // A request to paint is answered with what lies behind its rectangle, given in client
    // coordinates, in the frame image.
    if (request.PaintIt) {
        request.X = ClientOffsetX() + request.R.left;
        request.Y = ClientOffsetY() + request.R.top;
    }
    // A question asked while the image is being painted for another one gets the image as it is.
    if (skinData_->BackgroundDirty && ClientFromImage() && !answeringBackdrop_) {
        FlagScope answering(answeringBackdrop_);
        PaintAll();
    }
    skinData_->FillBackgroundRequest(request, ClientState(), form_->Handle());
    // The children lie in the client area: where it starts in the frame image.
    if (request.Kind == 2 && !request.PaintIt && request.Bmp == skinData_->CacheBitmap.get()) {
        request.X += ClientOffsetX();
        request.Y += ClientOffsetY();
    }
}

}  // namespace parch
