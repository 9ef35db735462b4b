/*
 * Draws a window's standard scroll bars from skin sections and takes over their mouse handling, so
 * the system never operates bars it does not draw. TacScrollWnd subclasses the window.
 * WM_NCCALCSIZE measures the frame without the bars and reserves their room. WM_NCPAINT lets the
 * previous procedure paint and then blits each bar from a 32-bit bitmap built from SCROLLINFO
 * geometry. Presses, auto-repeat, hover and thumb drags all share one process-wide
 * TacScrollTracking record, and scroll requests go out as WM_HSCROLL/WM_VSCROLL between before and
 * after skin commands. TacBaseWnd adds cache and frame refreshes for skinned data, and
 * RefreshScrollWnd creates or drops a control's adapter as its skin data turns skinned or not.
 */
#include "skin/frames/acSBUtils.h"

#include <algorithm>
#include <type_traits>
#include <utility>

#include "base/SysUtils.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/Messages.h"
#include "framework/graphics/Bitmap.h"
#include "framework/graphics/Graphics.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/Rects.h"
#include "platform/os/ProcedureTable.h"
#include "platform/win/Focus.h"
#include "platform/win/Input.h"
#include "platform/win/Messages.h"
#include "platform/win/Painting.h"
#include "platform/win/ScrollBarInfo.h"
#include "platform/win/SystemValues.h"
#include "platform/win/Timers.h"
#include "platform/win/WindowLife.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowProcs.h"
#include "platform/win/WindowTree.h"
#include "skin/engine/sBackdrop.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sConst.h"
#include "skin/engine/sMaskPaint.h"
#include "skin/engine/sPixelBlend.h"
#include "skin/engine/sSkinTables.h"
#include "skin/engine/sSectionPaint.h"
#include "skin/engine/sVclUtils.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sSkinnedForms.h"
#include "skin/frames/acAdapterPaint.h"

namespace parch {
namespace {

// The system's own tracker for a press on the vertical bar (SC_VSCROLL with HTVSCROLL).
constexpr UINT kSbSysCommandVertTracker = 0xF077;
// Each bar has five skin sections, one per SbSectionSlot, and both name arrays below hold them in
// slot order.
constexpr int kSbSectionCount = 5;

// Skin sections of a bar: first arrow, second arrow, track before and after the thumb's
// centre, thumb.
constexpr const char* kSbHorzSections[kSbSectionCount] = {"SCROLLBTNLEFT", "SCROLLBTNRIGHT", "SCROLLBAR1H",
                                                          "SCROLLBAR2H", "SCROLLSLIDERH"};
constexpr const char* kSbVertSections[kSbSectionCount] = {"SCROLLBTNTOP", "SCROLLBTNBOTTOM", "SCROLLBAR1V",
                                                          "SCROLLBAR2V", "SCROLLSLIDERV"};
// SbSectionName indexes the arrays directly with these values, so the enum order and the order of
// names in both arrays must stay the same.
enum SbSectionSlot { kSbSlotFirstArrow, kSbSlotSecondArrow, kSbSlotTrackBefore, kSbSlotTrackAfter, kSbSlotThumb };

// Any bar kind other than SB_VERT gets the horizontal names.
const char* SbSectionName(int barKind, SbSectionSlot slot) {
    return (barKind == SB_VERT ? kSbVertSections : kSbHorzSections)[slot];
}

// a * b / c rounded to nearest, in 64 bits; c must not be 0.
int SbScale(std::int64_t a, std::int64_t b, std::int64_t c) {
    // The product is taken in 64 bits, so values such as a position times a track length cannot
    // overflow before the division.
    std::int64_t product = a * b;
    std::int64_t half = (c > 0 ? c : -c) / 2;
    // Half of |c| is added before the truncating division, which rounds to nearest: for a=3, b=5,
    // c=4 the product is 15 and half is 2, so the result is (15+2)/4 = 4 rather than the truncated
    // 3.
    std::int64_t q = (product >= 0) == (c > 0) ? (product + ((product >= 0) ? half : -half)) / c
                                               : (product - ((product >= 0) ? half : -half)) / c;
    return ClampToInt32(q);
}

// GetMessagePos gives the screen point of the message being handled, packed like an lParam, so hit
// tests use the mouse position of that message and not where the cursor has moved to since.
POINT SbMessagePoint() {
    return PointFromLParam(static_cast<LPARAM>(GetMessagePos()));
}

// Callers treat -1 as a message that is not on a bar and pass it on.
int SbBarOfHitCode(WPARAM hit) {
    if (hit == static_cast<WPARAM>(HTHSCROLL)) return SB_HORZ;
    if (hit == static_cast<WPARAM>(HTVSCROLL)) return SB_VERT;
    return -1;
}

// A disabled bar is tinted 60 percent toward what lies behind it (the key colour stays).
void SbTintDisabled(TBitmap& bitmap, COLORREF behind) {
    // Each colour byte becomes (own*4 + behind*6)/10: own 200 over behind 100 gives (800+600)/10 =
    // 140. The bytes of a 32-bit pixel hold blue, green and red at offsets 0, 1 and 2; the fourth
    // byte is left alone.
    const int r = GetRValue(behind), g = GetGValue(behind), b = GetBValue(behind);
    for (int y = 0; y < bitmap.Height(); ++y) {
        BYTE* row = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x) {
            BYTE* px = row + x * 4;
            // Pixels in the key colour are skipped, so later blending still finds them.
            if (px[0] == 0xFF && px[1] == 0x00 && px[2] == 0xFF) continue;
            px[0] = static_cast<BYTE>((px[0] * 4 + b * 6) / 10);
            px[1] = static_cast<BYTE>((px[1] * 4 + g * 6) / 10);
            px[2] = static_cast<BYTE>((px[2] * 4 + r * 6) / 10);
        }
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Metrics and geometry

int GetScrollBarMetric(const TacScrollBar& bar, int which, bool useSkin, const TsSkinManager* manager) {
    // Only SB_HORZ and SB_VERT have metrics. A `which` of 1 asks for the thickness across the bar,
    // and any other value for the arrow length.
    if (bar.barKind != SB_HORZ && bar.barKind != SB_VERT) return 0;
    if (which == 1) {
        // A negative own value is a multiple of the system value: an ownThickness of -1 gives one
        // system thickness, and -2 gives twice it.
        if (bar.ownThickness >= 0) return bar.ownThickness;
        return -bar.ownThickness * GetSystemMetrics(bar.barKind == SB_HORZ ? SM_CYHSCROLL : SM_CXVSCROLL);
    }
    // A non-negative own arrow length is used as it is; otherwise the measured length below is
    // multiplied by -ownArrowLength.
    if (bar.ownArrowLength >= 0) return bar.ownArrowLength;
    const int systemArrow = ScrollBarArrowWidth();
    int length = systemArrow;
    // The skin's arrow image is measured only when the skin marks its left-arrow section with
    // ReservedBoolean and gives it a BORDERSMASK. The bar's own first-arrow mask is then measured:
    // one frame's width for a horizontal bar (source width 60 over 3 frames gives 20), or one
    // state's height for a vertical one.
    if (useSkin && manager) {
        const TsSkinTables& tables = manager->Tables();
        const int leftIndex = GetSectionIndex(tables, "SCROLLBTNLEFT");
        if (leftIndex >= 0 && tables.Sections[static_cast<size_t>(leftIndex)].ReservedBoolean &&
            manager->GetMaskIndex(leftIndex, "SCROLLBTNLEFT", "BORDERSMASK") >= 0) {
            const char* section = bar.barKind == SB_HORZ ? "SCROLLBTNLEFT" : "SCROLLBTNTOP";
            const int maskIndex = manager->GetMaskIndex(GetSectionIndex(tables, section), section, "BORDERSMASK");
            if (maskIndex >= 0) {
                const TsMaskData& mask = tables.Masks[static_cast<size_t>(maskIndex)];
                const int frames = std::max<int>(1, mask.FrameCount);
                const int image = bar.barKind == SB_HORZ ? (mask.SourceRect.right - mask.SourceRect.left) / frames
                                                         : MaskStateHeight(mask);
                // The arrow is never shorter than the system's: a 12-pixel image with a 17-pixel
                // system arrow still gives 17.
                length = std::max(systemArrow, image);
            }
        }
    }
    return -bar.ownArrowLength * length;
}

TacBarGeometry GetBarGeometry(const SCROLLINFO& info, int length, int arrowLength, int minThumbLength, bool enabled) {
    TacBarGeometry g;
    // Negative lengths count as 0, so a collapsed bar gives an all-zero split below rather than
    // negative parts.
    g.length = std::max(0, length);
    arrowLength = std::max(0, arrowLength);
    // When both arrows do not fit, the length is shared between them with no track: 30 pixels with
    // 17-pixel arrows gives 15 and 15, and 31 gives 15 and 16.
    if (2 * arrowLength >= g.length) {
        g.firstArrow = g.length / 2;
        g.secondArrow = g.length - g.firstArrow;
        return g;
    }
    g.firstArrow = g.secondArrow = arrowLength;
    const int track = g.Track();
    // The range is taken in 64 bits, so nMax - nMin + 1 cannot overflow for a full int range. A
    // disabled bar or an empty range keeps the arrows but sets no thumb.
    const std::int64_t range = static_cast<std::int64_t>(info.nMax) - info.nMin + 1;
    if (!enabled || range <= 0) return g;
    // The thumb is the page's share of the track: a page of 10 in a range of 100 over a 200-pixel
    // track gives 20. With no page the thumb is as long as an arrow, and minThumbLength can raise
    // it further.
    int thumb = info.nPage == 0 ? arrowLength : SbScale(info.nPage, track, range);
    thumb = std::max(thumb, minThumbLength);
    // A thumb that would fill the whole track (or has no length) is left out, and the track shows
    // no thumb.
    if (thumb <= 0 || thumb >= track) return g;
    g.thumbLength = thumb;
    // The span is the number of positions the thumb travels across. With nMin 0, nMax 99 and page
    // 10, the range is 100 and the span 90; nPos 45 on a 200-pixel track with a 20-pixel thumb
    // gives 45*180/90 = 90 pixels past the first arrow.
    const std::int64_t span = range - std::max<std::int64_t>(1, info.nPage);
    int offset = span > 0 ? SbScale(static_cast<std::int64_t>(info.nPos) - info.nMin, track - thumb, span) : 0;
    // A position outside nMin..the last page still leaves the thumb inside the track.
    offset = std::clamp(offset, 0, track - thumb);
    g.thumbStart = g.firstArrow + offset;
    return g;
}

// Offsets run along the bar from its start. Arrows are tested before the thumb. A track with no
// thumb reports kPartNone, which OnNcLButtonDown turns into a press that does nothing.
int ScrollPartAt(const TacBarGeometry& g, int offset) {
    if (offset < 0 || offset >= g.length) return kPartNone;
    if (offset < g.firstArrow) return kPartFirstArrow;
    if (offset >= g.length - g.secondArrow) return kPartSecondArrow;
    if (!g.HasThumb()) return kPartNone;
    if (offset < g.thumbStart) return kPartPageBefore;
    if (offset < g.thumbStart + g.thumbLength) return kPartThumb;
    return kPartPageAfter;
}

// This is the inverse of the thumb placement in GetBarGeometry: the highest position is nMax -
// max(1, nPage) + 1. With nMin 0, nMax 99 and page 10, that is 90; with FreeTrack() 180, a thumb
// 90 pixels into the track gives 0 + 90*90/180 = 45, the position that placed it there.
int ThumbDragPosition(const SCROLLINFO& info, const TacBarGeometry& g, int thumbOffset) {
    const std::int64_t last = static_cast<std::int64_t>(info.nMax) - std::max<std::int64_t>(1, info.nPage) + 1;
    // With no positions to move through or no free track, every drag yields nMin.
    if (last <= info.nMin || g.FreeTrack() <= 0) return info.nMin;
    const int s = std::clamp(thumbOffset, 0, g.FreeTrack());
    const std::int64_t p = info.nMin + SbScale(s, last - info.nMin, g.FreeTrack());
    return static_cast<int>(std::clamp<std::int64_t>(p, info.nMin, last));
}

// The before and after skin commands carry the scroll code in the low word and the scroll message
// in the high word of lParam, so the window can tell which request they frame.
void SendScrollCommand(HWND wnd, UINT msg, int code, int pos) {
    const LPARAM which = static_cast<LPARAM>(MAKELONG(code, msg));
    const LRESULT ownPosition = SendMessage(wnd, SkinCommandMessage, MAKEWPARAM(0, kCmdBeforeScroll), which);
    LPARAM lParam = 0;
    // The high word of wParam carries at most 65535. A window that answers 1 to the before command
    // gets the full position in lParam. Otherwise, a thumb track writes the full position into the
    // window's scroll info before the message is sent.
    if (ownPosition == 1) {
        lParam = static_cast<LPARAM>(pos);
    } else if (code == SB_THUMBTRACK) {
        SCROLLINFO info;
        info.fMask = SIF_POS;
        info.nPos = pos;
        SetScrollInfo(wnd, msg == WM_HSCROLL ? SB_HORZ : SB_VERT, &info, 0);
    }
    SendMessage(wnd, msg, MAKEWPARAM(code, std::min(pos, 65535)), lParam);
    SendMessage(wnd, SkinCommandMessage, MAKEWPARAM(0, kCmdAfterScroll), which);
}

TacScrollTracking& ScrollTracking() {
    // A function-local static gives one tracking record for every adapter in the process. Only the
    // window named in trackedWindow is tracking at any time, and each handler checks that name
    // before acting.
    static TacScrollTracking tracking;
    return tracking;
}

// ---------------------------------------------------------------------------------------------
// TacScrollWnd: attaching and layout

TacScrollWnd::TacScrollWnd(HWND handle, TsSkinManager* manager, std::string section, bool repaint,
                           TWinControl* ownerControl)
    : TacMainWnd(handle, manager, std::move(section), ownerControl) {
    InitScrollBars(repaint);
}

// Without a manager of its own, the adapter takes the manager of the given skin data.
TacScrollWnd::TacScrollWnd(HWND handle, TsSkinManager* manager, std::string section, bool repaint,
                           TWinControl* ownerControl, TsCommonData* skinData)
    : TacMainWnd(handle, manager || !skinData ? manager : skinData->GetSkinManager(), std::move(section),
                 ownerControl) {
    // Without skin data, the adapter makes its own, owned by ownScrollData_. scrollData_ then
    // points at it, or else at the data given, which the adapter does not own.
    if (!skinData) {
        ownScrollData_ = std::make_unique<TsCommonData>(nullptr, true);
        skinData = ownScrollData_.get();
        if (manager) skinData->SetSkinManager(manager);
    }
    // Skin data without a section takes the adapter's section.
    if (skinData->SkinSection().empty() && !Section().empty()) skinData->SetSkinSection(Section());
    scrollData_ = skinData;
    InitScrollBars(repaint);
}

// Both bars read their scroll info and style flags before Attach, so the first frame measured and
// painted through the adapter has values.
void TacScrollWnd::InitScrollBars(bool repaint) {
    const HWND handle = Handle();
    horz_.barKind = SB_HORZ;
    vert_.barKind = SB_VERT;
    horz_.owner = vert_.owner = this;
    ReadScrollInfo(horz_);
    ReadScrollInfo(vert_);
    const DWORD style = static_cast<DWORD>(GetWindowLongPtr(handle, GWL_STYLE));
    leftScrollBar_ = (static_cast<DWORD>(GetWindowLongPtr(handle, GWL_EXSTYLE)) & WS_EX_LEFTSCROLLBAR) != 0;
    // The flags are nonzero only while the style has the bar; OnNcCalcSize renews them each time
    // the frame is measured.
    horz_.flags = (style & WS_HSCROLL) ? 8 : 0;
    vert_.flags = (style & WS_VSCROLL) ? 8 : 0;
    Attach();
    // With repaint, the window's frame is refreshed once the adapter is attached, so the skinned
    // bars replace the system's at once.
    if (repaint) RefreshWindowFrame(handle, true);
}

TacScrollWnd::~TacScrollWnd() {
    // Whether the adapter was still live is read before teardown, because WindowGone and Detach
    // change what Destroyed() reports.
    const bool wasAttached = !Destroyed();
    WindowGone();
    Detach();
    // The bars stop pointing at the adapter being destroyed.
    horz_.owner = vert_.owner = nullptr;
    // The system takes the bars back.
    if (wasAttached && IsWindow(Handle()) && IsWindowVisible(Handle())) RefreshWindowFrame(Handle(), true);
}

void TacScrollWnd::ReadScrollInfo(TacScrollBar& bar) {
    SCROLLINFO info;
    info.fMask = SIF_ALL;
    // A failed GetScrollInfo leaves an all-zero record. fMask is set again afterwards because the
    // zeroing clears it and the stored info is used with SIF_ALL.
    if (!GetScrollInfo(Handle(), bar.barKind, &info)) info = SCROLLINFO{};
    info.fMask = SIF_ALL;
    bar.info = info;
}

void TacScrollWnd::UpdateScrollInfo(bool repaint) {
    // A hidden or destroyed window, or skin data whose painting is suspended, keeps its old values
    // until the next call.
    if (Destroyed() || !IsWindowVisible(Handle())) return;
    if (const TsCommonData* data = ScrollSkinData(); data && data->PaintSuspended) return;
    ReadScrollInfo(horz_);
    ReadScrollInfo(vert_);
    if (repaint && !SkinPaintingSuspended()) PaintScrollBars(nullptr);
}

int TacScrollWnd::ArrowLength(int kind) const {
    return GetScrollBarMetric(Bar(kind), 0, true, SkinManager());
}

// rgstate[0] describes the bar as a whole; if the system cannot report on the bar, it counts as
// disabled.
bool TacScrollWnd::IsScrollBarEnabled(int kind) const {
    SCROLLBARINFO info;
    if (!GetScrollBarInfo(Handle(), kind == SB_VERT ? OBJID_VSCROLL : OBJID_HSCROLL, &info)) return false;
    return (info.rgstate[0] & STATE_SYSTEM_UNAVAILABLE) == 0;
}

// A bar looks enabled only when the system enables it and the control in charge of it is enabled
// as well.
bool TacScrollWnd::BarLooksEnabled(int kind) const {
    if (!IsScrollBarEnabled(kind)) return false;
    // A scroll adapter of its own asks the control its skin data belongs to (none for a form's
    // or a bare window's); the adapters built on it ask their own control.
    const TControl* control = scrollData_ ? scrollData_->HostControl : OwnerControl();
    return !control || control->Enabled();
}

// The result is in screen coordinates: the window rectangle less the frame edges measured in
// OnNcCalcSize. The horizontal bar leaves out the vertical band on whichever side the vertical bar
// sits, and the vertical bar stops above the horizontal band. A hidden bar contributes no band.
RECT TacScrollWnd::BarRect(int kind) const {
    RECT w{};
    GetWindowRect(Handle(), &w);
    const int hBand = horz_.shown ? GetScrollBarMetric(horz_, 1, false, nullptr) : 0;
    const int vBand = vert_.shown ? GetScrollBarMetric(vert_, 1, false, nullptr) : 0;
    RECT r{};
    if (kind == SB_HORZ) {
        r.bottom = w.bottom - bottomEdge_;
        r.top = r.bottom - hBand;
        r.left = w.left + leftEdge_ + (leftScrollBar_ ? vBand : 0);
        r.right = w.right - rightEdge_ - (leftScrollBar_ ? 0 : vBand);
    } else {
        r.top = w.top + topEdge_;
        r.bottom = w.bottom - bottomEdge_ - hBand;
        if (leftScrollBar_) {
            r.left = w.left + leftEdge_;
            r.right = r.left + vBand;
        } else {
            r.right = w.right - rightEdge_;
            r.left = r.right - vBand;
        }
    }
    return r;
}

RECT TacScrollWnd::GetHorzBarRect() const {
    return BarRect(SB_HORZ);
}
RECT TacScrollWnd::GetVertBarRect() const {
    return BarRect(SB_VERT);
}

RECT TacScrollWnd::GetCornerRect() const {
    // The corner takes the vertical bar's columns and the horizontal bar's rows, so it is empty
    // unless both bars are shown.
    const RECT v = BarRect(SB_VERT);
    const RECT h = BarRect(SB_HORZ);
    return RECT{v.left, h.top, v.right, h.bottom};
}

// The corner between the bars sizes the window only where it is a sizeable window of its own,
// from the side the corner lies on: bottom-left with the vertical bar on the left.
int TacScrollWnd::CornerSizingCode() const {
    // A child window, or one without WS_THICKFRAME, gets 0: its corner sizes nothing.
    if (GetParent(Handle()) != nullptr || (GetWindowLongPtr(Handle(), GWL_STYLE) & WS_THICKFRAME) == 0) return 0;
    return (GetWindowLongPtr(Handle(), GWL_EXSTYLE) & WS_EX_LEFTSCROLLBAR) != 0 ? HTBOTTOMLEFT : HTBOTTOMRIGHT;
}

TacBarGeometry TacScrollWnd::Geometry(int kind) const {
    const RECT r = BarRect(kind);
    // The length runs along the bar: its height for a vertical bar, its width for a horizontal
    // one.
    const int length = kind == SB_VERT ? r.bottom - r.top : r.right - r.left;
    const TacScrollBar& bar = Bar(kind);
    TacBarGeometry g =
        GetBarGeometry(bar.info, length, ArrowLength(kind), bar.minThumbLength, IsScrollBarEnabled(kind));
    // While the thumb of this bar is dragged it stands where the mouse put it.
    const TacScrollTracking& t = ScrollTracking();
    // The drag start is clamped again, because the track may have shrunk since the drag began.
    if (t.thumbTracking && t.trackedWindow == Handle() && t.pressedBar == kind && g.HasThumb())
        g.thumbStart = std::clamp(t.dragThumbStart, g.firstArrow, g.firstArrow + g.FreeTrack());
    return g;
}

int TacScrollWnd::PartAtScreenPoint(int kind, POINT p) const {
    const RECT r = BarRect(kind);
    if (IsRectEmpty(r)) return kPartNone;
    // A point beside the bar across its thickness is outside it; offsets along the bar are judged
    // by ScrollPartAt.
    if (kind == SB_VERT ? (p.x < r.left || p.x >= r.right) : (p.y < r.top || p.y >= r.bottom)) return kPartNone;
    return ScrollPartAt(Geometry(kind), kind == SB_VERT ? p.y - r.top : p.x - r.left);
}

// ---------------------------------------------------------------------------------------------
// Painting

int TacScrollWnd::BarState(int kind, int part) const {
    // States are 0 normal, 1 hot and 2 pressed, and are passed on as the skin's state index. A
    // window that is not the tracked one always paints normal.
    const TacScrollTracking& t = ScrollTracking();
    if (t.trackedWindow != Handle()) return 0;
    const bool pressedHere = t.pressedBar == kind && t.pressedPart == part;
    const bool hoverHere = t.hoverBar == kind && t.hoverPart == part && BarLooksEnabled(kind);
    switch (part) {
        case kPartFirstArrow:
        case kPartSecondArrow: return pressedHere ? 2 : hoverHere ? 1 : 0;
        case kPartPageBefore:
        // The track halves only ever look pressed, never hot.
        case kPartPageAfter: return pressedHere ? 2 : 0;
        case kPartThumb:
            // A dragged thumb stays pressed even while the mouse is off it.
            if (t.thumbTracking && t.pressedBar == kind) return 2;
            return hoverHere ? 1 : 0;
        default: return 0;
    }
}

void TacScrollWnd::PaintSection(TBitmap& bitmap, const char* section, RECT r, int state, int kind,
                                const TsBackgroundSource& backdrop) {
    if (IsRectEmpty(r)) return;
    // Callers give rectangles with x along the bar. For a vertical bar x and y are swapped, so
    // span(0, 17) across 15 pixels, {0,0,17,15}, becomes {0,0,15,17}.
    if (kind == SB_VERT) r = RECT{r.top, r.left, r.bottom, r.right};  // along the bar -> across
    const int index = GetSectionIndex(SkinManager(), section);
    if (index < 0) return;
    // The section is drawn at bitmap position (0,0) with the bar's backdrop, so a section's
    // see-through parts show what lies behind the bar.
    PaintSkinSection(index, section, backdrop, state, r, POINT{0, 0}, bitmap, SkinManager());
}

TsBackgroundSource TacScrollWnd::BarBackdrop(int kind) {
    TsBackgroundRequest request;
    GetWndBackdrop(request, Handle(), false);
    // The backdrop is first located relative to the window's top-left.
    TsBackgroundSource backdrop = BackdropFromQuery(request);
    // The answer is placed like the window; the bar's bitmap starts at the bar.
    RECT window{};
    GetWindowRect(Handle(), &window);
    const RECT bar = BarRect(kind);
    // A bar 100 pixels from the window's left edge moves X on by 100, so the bitmap's (0,0) reads
    // the backdrop at the bar's place.
    backdrop.X += bar.left - window.left;
    backdrop.Y += bar.top - window.top;
    return backdrop;
}

void TacScrollWnd::PaintGlyph(TBitmap& bitmap, const char* section, RECT band, int state, int kind) {
    if (IsRectEmpty(band)) return;
    const TsSkinManager* manager = SkinManager();
    const int sectionIndex = GetSectionIndex(manager, section);
    if (sectionIndex < 0) return;
    const int maskIndex = manager->GetMaskIndex(sectionIndex, section, "GLYPHMASK");
    if (maskIndex < 0) return;
    const TsMaskData& mask = manager->Tables().Masks[static_cast<size_t>(maskIndex)];
    // The glyph size is one frame's width and one state's height; a mask without either draws
    // nothing.
    const int glyphWidth = MaskFrameWidth(mask), glyphHeight = MaskStateHeight(mask);
    if (glyphWidth <= 0 || glyphHeight <= 0) return;
    // The band runs along the bar; the glyph is centred in it, halves rounded toward zero.
    const int glyphAlong = kind == SB_VERT ? glyphHeight : glyphWidth;
    const int glyphAcross = kind == SB_VERT ? glyphWidth : glyphHeight;
    // A 17-pixel band with a 9-pixel glyph puts the glyph at 0 + (17-9)/2 = 4.
    const int along = band.left + (band.right - band.left - glyphAlong) / 2;
    const int across = band.top + (band.bottom - band.top - glyphAcross) / 2;
    // For a vertical bar the along and across values are swapped back, because the glyph is drawn
    // in bitmap coordinates where y runs along the bar.
    const POINT at = kind == SB_VERT ? POINT{across, along} : POINT{along, across};
    // The glyph is blended over the bitmap itself as its background, so it lands on the section
    // already painted there.
    DrawMaskGlyph(bitmap, at, state, 1, mask, InitBackgroundSource(&bitmap, 0, 0));
}

// The drawing order matters: the track halves first, then the arrows over their ends, then the
// thumb, then the glyphs over all, and the fade last. A false result means nothing was painted,
// and PaintBarToWindow then blits nothing.
bool TacScrollWnd::PaintBar(int kind, TBitmap& bitmap) {
    const TacScrollBar& bar = Bar(kind);
    if (!bar.shown || !BarsSkinned()) return false;
    // A skin without the bar's track section leaves the system's bar.
    if (GetSectionIndex(SkinManager(), SbSectionName(kind, kSbSlotTrackBefore)) < 0) return false;
    const bool enabled = BarLooksEnabled(kind);
    TacBarGeometry g = Geometry(kind);
    if (g.length < 2) return false;
    // A disabled bar draws no thumb, even when the scroll info would place one.
    if (!enabled) g.thumbLength = 0;
    const RECT r = BarRect(kind);
    const TsBackgroundSource backdrop = BarBackdrop(kind);
    const int thickness = kind == SB_VERT ? r.right - r.left : r.bottom - r.top;
    // The bitmap is as long as the bar along it and as deep as the bar across it: thickness by
    // length for a vertical bar.
    bitmap.SetSize(kind == SB_VERT ? thickness : g.length, kind == SB_VERT ? g.length : thickness);
    // Rectangles below run along the bar (x) and across it (y); PaintSection turns them for a
    // vertical bar.
    auto span = [thickness](int from, int to) { return RECT{from, 0, to, thickness}; };
    // The two track sections meet at the thumb's centre, which the thumb then covers: a thumb at
    // 107 of length 20 splits at 117. Without a thumb they meet at the middle.
    const int split = g.HasThumb() ? g.thumbStart + g.thumbLength / 2 : g.length / 2;
    PaintSection(bitmap, SbSectionName(kind, kSbSlotTrackBefore), span(0, split), BarState(kind, kPartPageBefore),
                 kind, backdrop);
    PaintSection(bitmap, SbSectionName(kind, kSbSlotTrackAfter), span(split, g.length), BarState(kind, kPartPageAfter),
                 kind, backdrop);
    PaintSection(bitmap, SbSectionName(kind, kSbSlotFirstArrow), span(0, g.firstArrow), BarState(kind, kPartFirstArrow),
                 kind, backdrop);
    PaintSection(bitmap, SbSectionName(kind, kSbSlotSecondArrow), span(g.length - g.secondArrow, g.length),
                 BarState(kind, kPartSecondArrow), kind, backdrop);
    if (g.HasThumb())
        PaintSection(bitmap, SbSectionName(kind, kSbSlotThumb), span(g.thumbStart, g.thumbStart + g.thumbLength),
                     BarState(kind, kPartThumb), kind, backdrop);
    // Arrow glyphs sit in a band as deep as the system's arrow at the bar's outer ends; the
    // thumb's glyph in its middle.
    const int band = ScrollBarArrowWidth();
    PaintGlyph(bitmap, SbSectionName(kind, kSbSlotFirstArrow), span(0, std::min(band, g.firstArrow)),
               BarState(kind, kPartFirstArrow), kind);
    PaintGlyph(bitmap, SbSectionName(kind, kSbSlotSecondArrow),
               span(g.length - std::min(band, g.secondArrow), g.length), BarState(kind, kPartSecondArrow), kind);
    if (g.HasThumb())
        PaintGlyph(bitmap, SbSectionName(kind, kSbSlotThumb), span(g.thumbStart, g.thumbStart + g.thumbLength),
                   BarState(kind, kPartThumb), kind);
    // The fade runs on the finished picture, so arrows, thumb and glyphs all fade alike.
    if (!enabled) FadeDisabledBar(kind, bitmap);
    return true;
}

void TacScrollWnd::FadeDisabledBar(int kind, TBitmap& bitmap) {
    // The bar fades toward what lies behind it in the window: the picture at the bar's place,
    // else the colour.
    TsBackgroundRequest request;
    GetWndBackdrop(request, Handle(), false);
    // A backdrop that is a picture (Kind 2 with a bitmap) is blended in at the bar's offset within
    // it, keyed by TransparentKey.
    if (request.Kind == 2 && request.Bmp) {
        RECT window{};
        GetWindowRect(Handle(), &window);
        const RECT bar = BarRect(kind);
        // Like BarBackdrop, the bar's offset from the window's top-left is added to the backdrop's
        // own origin.
        const int x = request.X + bar.left - window.left, y = request.Y + bar.top - window.top;
        BlendKeyedRect(bitmap, 0, 0, *request.Bmp, RECT{x, y, x + bitmap.Width(), y + bitmap.Height()}, 0.4,
                       TransparentKey);
        return;
    }
    // A window that knows no colour of its own behind it shows the skin's.
    const TColor behind = request.Color == TransparentKey ? SkinManager()->GetGlobalColor()
                                                          : static_cast<TColor>(request.Color);
    SbTintDisabled(bitmap, ColorToRGB(behind));
}

void TacScrollWnd::PaintBarToWindow(int kind, HDC dc) {
    // The bitmap starts at 1x1; PaintBar sizes it.
    TBitmap bitmap(1, 1, pf32bit);
    if (!PaintBar(kind, bitmap)) return;
    RECT window{};
    GetWindowRect(Handle(), &window);
    const RECT r = BarRect(kind);
    // A window DC counts from the window's top-left, so the bar's screen rectangle is shifted by
    // the window's origin.
    BitBlt(dc, r.left - window.left, r.top - window.top, r.right - r.left, r.bottom - r.top, bitmap.Canvas().Handle(),
           0, 0, SRCCOPY);
}

bool TacScrollWnd::MayPaintBars() {
    TsCommonData* data = AdapterSkinData();
    if (!data) return true;
    // The updating state is checked again before deciding, so a suspension that has ended no
    // longer blocks the paint.
    data->SetUpdating(data->CheckUpdating());
    if (data->PaintSuspended) return false;
    const TControl* control = data->HostControl;
    // A control still being created draws no bars. Neither does one that is neither visible as a
    // window nor showing as a control.
    if (control && (control->ControlState() & csCreating)) return false;
    if (!IsWindowVisible(Handle()) && !(control && control->Showing())) return false;
    // The window's picture of itself, which the bars may show through, is made first.
    if (data->BackgroundDirty) SendMessage(Handle(), SkinCommandMessage, SkinCommandWParam(scRebuildCache), 0);
    // The cache rebuild is a sent message and may destroy the window, so Destroyed() is checked
    // after it.
    return !Destroyed();
}

void TacScrollWnd::PaintScrollBars(HDC dc) {
    if (Destroyed() || !SkinActive() || !MayPaintBars()) return;
    // Without a DC from the caller, the window DC is fetched here and released at the end; a
    // failed fetch paints nothing.
    const bool ownDc = dc == nullptr;
    if (ownDc) dc = GetWindowDC(Handle());
    if (!dc) return;
    PaintBarToWindow(SB_HORZ, dc);
    PaintBarToWindow(SB_VERT, dc);
    // The corner exists only when both bars are shown.
    if (horz_.shown && vert_.shown) PaintCorner(dc);
    if (ownDc) ReleaseDC(Handle(), dc);
}

// The corner between the bars shows what lies behind the window there, and on a window of its
// own (whose corner is the window's grip) the skin's grip image.
void TacScrollWnd::PaintCorner(HDC dc) {
    // The corner is copied from the backdrop picture at the corner's offset. Otherwise it is
    // filled with the backdrop colour, or with clBtnFace when there is no backdrop (Kind 0) or the
    // colour is the key.
    const RECT corner = GetCornerRect();
    RECT window{};
    GetWindowRect(Handle(), &window);
    const POINT at{corner.left - window.left, corner.top - window.top};
    TBitmap bitmap(std::max<int>(1, corner.right - corner.left), std::max<int>(1, corner.bottom - corner.top), pf32bit);
    TsBackgroundRequest backdrop;
    GetWndBackdrop(backdrop, Handle(), false);
    if (backdrop.Kind == 2 && backdrop.Bmp) {
        BitBlt(bitmap.Canvas().Handle(), 0, 0, bitmap.Width(), bitmap.Height(), backdrop.Bmp->Canvas().Handle(),
               backdrop.X + at.x, backdrop.Y + at.y, SRCCOPY);
    } else {
        const auto colour = static_cast<TColor>(backdrop.Color);
        bitmap.Canvas().Brush().SetColor(backdrop.Kind == 0 || backdrop.Color == TransparentKey ? clBtnFace : colour);
        bitmap.Canvas().FillRect(RECT{0, 0, bitmap.Width(), bitmap.Height()});
    }
    TsSkinManager* manager = SkinManager();
    const int grip = manager ? manager->ConstData().GripImage : -1;
    // The grip picture points to the bottom-right corner: only a corner that sizes from there shows it.
    if (CornerSizingCode() == HTBOTTOMRIGHT && manager && IsValidMaskIndex(manager->Tables(), grip)) {
        const TsMaskData& mask = manager->Tables().Masks[static_cast<size_t>(grip)];
        // The grip is aligned to the corner's bottom-right, but never starts left of or above the
        // corner's origin when the grip image is larger than the corner.
        const POINT place{std::max(bitmap.Width() - MaskFrameWidth(mask), 0),
                          std::max(bitmap.Height() - MaskStateHeight(mask), 0)};
        DrawMaskGlyph(bitmap, place, 0, 1, mask, InitBackgroundSource(&bitmap, 0, 0));
    }
    BitBlt(dc, at.x, at.y, bitmap.Width(), bitmap.Height(), bitmap.Canvas().Handle(), 0, 0, SRCCOPY);
}

// ---------------------------------------------------------------------------------------------
// Window procedure

LRESULT TacScrollWnd::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    // A print is left to the adapters over this one, which print their frames with the bars.
    if (LRESULT answered = 0; msg != WM_PRINT && HandleWindowMessage(msg, wParam, lParam, answered)) return answered;
    // Capture loss and cancel mode are handled before the destroyed and skinned checks, so a press
    // or drag ends however the window is set.
    switch (msg) {
        case WM_CAPTURECHANGED:
            // A click or drag whose mouse went elsewhere ends here; the release that we make
            // ourselves is not such a loss.
            if (!releasingCapture_ && ScrollTracking().trackedWindow == Handle()) CancelTracking();
            return CallPrevWndProc(msg, wParam, lParam);
        case WM_CANCELMODE:
            if (ScrollTracking().trackedWindow == Handle()) CancelTracking();
            return CallPrevWndProc(msg, wParam, lParam);
        default: break;
    }
    // A destroyed adapter only passes messages on.
    if (Destroyed()) return CallPrevWndProc(msg, wParam, lParam);
    // With the bars unskinned, the system keeps drawing and operating them.
    if (!BarsSkinned()) return PassOnUnskinned(msg, wParam, lParam);
    switch (msg) {
        case SkinCommandMessage: {
            // An adapter with skin data answers skin commands from it; one without lets
            // HandleSkinCommand try first, then the previous procedure.
            if (scrollData_) return OnPlainSkinCommand(*scrollData_, wParam, lParam);
            LRESULT result = 0;
            if (HandleSkinCommand(wParam, lParam, result)) return result;
            return CallPrevWndProc(msg, wParam, lParam);
        }
        case WM_STYLECHANGED:
            // OnNcCalcSize removes the bar styles for a moment. The style change it causes is
            // swallowed here, so it neither changes leftScrollBar_ nor reaches the window.
            if (preventStyleChange_) return 0;
            if (wParam == static_cast<WPARAM>(GWL_EXSTYLE) && lParam)
                leftScrollBar_ = (reinterpret_cast<const STYLESTRUCT*>(lParam)->styleNew & WS_EX_LEFTSCROLLBAR) != 0;
            return CallPrevWndProc(msg, wParam, lParam);
        case WM_NCCALCSIZE: return OnNcCalcSize(wParam, lParam);
        case WM_NCHITTEST: return OnNcHitTest(wParam, lParam);
        // While a scroll request is being sent, the bars are not repainted from WM_NCPAINT; the
        // code after the request rereads and repaints them itself.
        case WM_NCPAINT: {
            // The window's own frame first, then the bars over the system's.
            const LRESULT result = CallPrevWndProc(msg, wParam, lParam);
            if (IsWindowVisible(Handle()) && !sending_) {
                ReadScrollInfo(horz_);
                ReadScrollInfo(vert_);
                PaintScrollBars(nullptr);
            }
            return result;
        }
        case WM_NCMOUSEMOVE: return OnNcMouseMove(wParam, lParam);
        // A double click on a bar is handled like a second press.
        case WM_NCLBUTTONDOWN:
        case WM_NCLBUTTONDBLCLK: return OnNcLButtonDown(msg, wParam, lParam);
        case WM_NCRBUTTONDOWN:
        case WM_NCRBUTTONUP:
        case WM_NCMBUTTONDOWN:
        case WM_NCMBUTTONUP:
            // Right and middle buttons on a bar are swallowed, so the previous procedure never
            // acts on the skinned bars.
            if (SbBarOfHitCode(wParam) >= 0) return 0;
            return CallPrevWndProc(msg, wParam, lParam);
        case WM_SYSCOMMAND:
            // The adapter runs presses itself in OnNcLButtonDown, so the system's own tracker for
            // the vertical bar is refused.
            if (LOWORD(static_cast<DWORD>(wParam)) == kSbSysCommandVertTracker) return 0;
            return CallPrevWndProc(msg, wParam, lParam);
        case WM_TIMER: return OnTimer(wParam, lParam);
        case WM_MOUSEMOVE: return OnMouseMove(wParam, lParam);
        // The release comes as a client message because OnNcLButtonDown takes the capture.
        case WM_LBUTTONUP: return OnLButtonUp(WM_LBUTTONUP, wParam, lParam);
        case WM_NCLBUTTONUP:
            // A release that was on its way before the capture was taken ends the click as well.
            return OnLButtonUp(WM_NCLBUTTONUP, wParam, lParam);
        default: {
            const LRESULT result = CallPrevWndProc(msg, wParam, lParam);
            // A window laying itself out anew (a new font or size) sets its bars again with a
            // redraw even when nothing changed, and the system draws its own bars then.
            RereadBars(msg == WM_SETFONT || msg == WM_SIZE);
            return result;
        }
    }
}

// Without adapter skin data, the bars are skinned whenever the skin is active.
bool TacScrollWnd::BarsSkinned() {
    if (!SkinActive()) return false;
    const TsCommonData* data = AdapterSkinData();
    return !data || data->IsSkinned(false);
}

// The system keeps the bars of a window whose skin data is not skinned; a skin loaded by the
// adapter's manager may give the data its sections again.
LRESULT TacScrollWnd::PassOnUnskinned(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Only the adapter's own manager's load updates the skin data's indexes; every message is
    // still passed on.
    if (msg == SkinCommandMessage && SkinCommandOf(wParam) == scSkinLoaded &&
        reinterpret_cast<TsSkinManager*>(lParam) == SkinManager())
        if (TsCommonData* data = AdapterSkinData()) data->UpdateIndexes();
    return CallPrevWndProc(msg, wParam, lParam);
}

void TacScrollWnd::RereadBars(bool repaintAnyway) {
    // Whatever the window did may have moved its bars.
    if (sending_ || ScrollTracking().thumbTracking || Destroyed()) return;
    if (const TsCommonData* data = ScrollSkinData(); data && data->PaintSuspended) return;
    const SCROLLINFO oldH = horz_.info, oldV = vert_.info;
    ReadScrollInfo(horz_);
    ReadScrollInfo(vert_);
    // Only range, page and position count as a change; nTrackPos and fMask are ignored.
    auto same = [](const SCROLLINFO& a, const SCROLLINFO& b) {
        return a.nMin == b.nMin && a.nMax == b.nMax && a.nPage == b.nPage && a.nPos == b.nPos;
    };
    // With no change and no forced repaint, nothing is drawn, so windows that set their bars often
    // do not redraw them each time.
    if ((repaintAnyway || !same(oldH, horz_.info) || !same(oldV, vert_.info)) && IsWindowVisible(Handle()))
        PaintScrollBars(nullptr);
}

// A scroll adapter of its own answers what the skin asks of a window from its skin data; the
// window itself (a skinned control, a form) hears every command afterwards and answers the rest.
LRESULT TacScrollWnd::OnPlainSkinCommand(TsCommonData& data, WPARAM wParam, LPARAM lParam) {
    // Skin commands carry the manager they come from in lParam; load, removal and refresh touch
    // the data only for this adapter's own manager.
    const bool ownManager = reinterpret_cast<TsSkinManager*>(lParam) == SkinManager();
    switch (SkinCommandOf(wParam)) {
        case scSkinLoaded:
            if (ownManager) {
                data.UpdateIndexes();
                ForwardToChildren(SkinCommandMessage, wParam, lParam);
            }
            break;
        case scSkinRemoved:
            if (ownManager) RestoreOwnColors();
            break;
        case scRefreshFromSkin:
            if (ownManager) {
                data.UpdateIndexes();
                data.BackgroundDirty = true;
            }
            break;
        case scResumePainting:
            // Resuming clears the updating flag and then checks it again. The window is redrawn
            // only when painting is really no longer suspended.
            if (data.PaintSuspended) {
                data.SetUpdating(false);
                data.SetUpdating(data.CheckUpdating());
                if (!data.PaintSuspended)
                    RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE);
            }
            break;
        // The answer is given without passing the command on.
        case scIsSkinned: return 1;
        case scSetUpdating: data.SetUpdating(SkinSubArgumentOf(wParam) == 1); break;
        case scTakeSection:
            if (const auto* info = reinterpret_cast<const TacSectionInfo*>(lParam)) data.SetSkinSection(info->Name);
            break;
        case scGetBackgroundColor: {
            // A control or form answers from this same skin data, and its 0 is black; only a
            // bare window's 0 is no answer at all.
            const LRESULT answer = CallPrevWndProc(SkinCommandMessage, wParam, lParam);
            if (answer != 0 || &data != ownScrollData_.get()) return answer;
            return static_cast<LRESULT>(data.GetBackgroundColor(0, Handle()));
        }
        case scGetBackground: {
            const LRESULT answer = CallPrevWndProc(SkinCommandMessage, wParam, lParam);
            auto* request = reinterpret_cast<TsBackgroundRequest*>(lParam);
            // The skin data fills the request only when the window left it unanswered (Kind 0).
            if (request && request->Kind == 0 && !Destroyed()) data.FillBackgroundRequest(*request, 0, Handle());
            return answer;
        }
        // The data's address is returned as the answer, so the asker can reach the adapter's skin
        // data.
        case scGetCommonData: return reinterpret_cast<LRESULT>(&data);
        case scGetApplication: return reinterpret_cast<LRESULT>(Application);
        default: break;
    }
    // Every other command, and those only partly handled above, goes on to the window.
    return CallPrevWndProc(SkinCommandMessage, wParam, lParam);
}

LRESULT TacScrollWnd::OnNcCalcSize(WPARAM wParam, LPARAM lParam) {
    // For a WPARAM of TRUE, lParam points to NCCALCSIZE_PARAMS, whose first member is the proposed
    // rectangle, so reading it as a RECT serves both forms.
    RECT* proposed = reinterpret_cast<RECT*>(lParam);
    if (!proposed) return CallPrevWndProc(WM_NCCALCSIZE, wParam, lParam);
    const RECT before = *proposed;
    const DWORD style = static_cast<DWORD>(GetWindowLongPtr(Handle(), GWL_STYLE));
    LRESULT result;
    if (style & (WS_HSCROLL | WS_VSCROLL)) {
        // The window's own frame is measured without bars: their room is ours to give.
        preventStyleChange_ = true;
        SetWindowLongPtr(Handle(), GWL_STYLE, static_cast<LONG_PTR>(style & ~(WS_HSCROLL | WS_VSCROLL)));
        result = CallPrevWndProc(WM_NCCALCSIZE, wParam, lParam);
        SetWindowLongPtr(Handle(), GWL_STYLE, static_cast<LONG_PTR>(style));
        preventStyleChange_ = false;
    } else {
        result = CallPrevWndProc(WM_NCCALCSIZE, wParam, lParam);
    }
    RECT& client = *proposed;
    // Each edge is the distance the frame moved inwards: a proposed left of 100 that becomes 102
    // gives leftEdge_ 2. BarRect uses these edges.
    leftEdge_ = client.left - before.left;
    topEdge_ = client.top - before.top;
    rightEdge_ = before.right - client.right;
    bottomEdge_ = before.bottom - client.bottom;
    horz_.flags = (style & WS_HSCROLL) ? 8 : 0;
    const int hThickness = GetScrollBarMetric(horz_, 1, false, nullptr);
    // A bar is shown only if the client area can give up its thickness: a client 10 pixels high
    // with a 17-pixel bar keeps its room and shows no horizontal bar. The horizontal bar takes its
    // room first, and the vertical bar is measured against what remains.
    horz_.shown = horz_.flags && client.bottom - client.top >= hThickness;
    if (horz_.shown) client.bottom -= hThickness;
    vert_.flags = (style & WS_VSCROLL) ? 8 : 0;
    const int vThickness = GetScrollBarMetric(vert_, 1, false, nullptr);
    vert_.shown = vert_.flags && client.right - client.left >= vThickness;
    if (vert_.shown) {
        // The vertical bar's room comes off the side the WS_EX_LEFTSCROLLBAR style names.
        if (leftScrollBar_)
            client.left += vThickness;
        else
            client.right -= vThickness;
    }
    return result;
}

LRESULT TacScrollWnd::OnNcHitTest(WPARAM wParam, LPARAM lParam) {
    const POINT p = PointFromLParam(lParam);
    // A disabled bar answers HTNOWHERE, so the window gets no presses on it.
    if (horz_.shown && PtInRect(GetHorzBarRect(), p)) return IsScrollBarEnabled(SB_HORZ) ? HTHSCROLL : HTNOWHERE;
    if (vert_.shown && PtInRect(GetVertBarRect(), p)) return IsScrollBarEnabled(SB_VERT) ? HTVSCROLL : HTNOWHERE;
    // The corner sizes only where CornerSizingCode allows; anywhere else the previous procedure
    // decides.
    if (horz_.shown && vert_.shown && PtInRect(GetCornerRect(), p))
        if (const int sizing = CornerSizingCode(); sizing != 0) return sizing;
    return CallPrevWndProc(WM_NCHITTEST, wParam, lParam);
}

LRESULT TacScrollWnd::OnNcMouseMove(WPARAM wParam, LPARAM lParam) {
    TacScrollTracking& t = ScrollTracking();
    const int kind = SbBarOfHitCode(wParam);
    // Hover changes only while no press is held.
    if (t.clickedPart == kPartNone) {
        // The hover timer runs on the window that started it, so it is stopped there.
        if (t.trackedWindow && t.trackedWindow != Handle() && t.hoverTimer) {
            // The hover moved to another window: the old one shows its bars plain again.
            HWND old = t.trackedWindow;
            KillTimer(old, kHoverTimerId);
            t.hoverTimer = 0;
            t.hoverBar = -1;
            t.hoverPart = t.lastHoverPart = kPartNone;
            if (auto* adapter = dynamic_cast<TacScrollWnd*>(GetAdapterOfWnd(old))) adapter->PaintScrollBars(nullptr);
        }
        t.trackedWindow = Handle();
        // Hover restarts only when the mouse enters a different bar. Within a bar, OnHoverTick
        // follows the part; when SetTimer fails, hoverTimer stays 0.
        if (kind >= 0 && t.hoverBar != kind) {
            t.hoverPart = t.lastHoverPart = PartAtScreenPoint(kind, PointFromLParam(lParam));
            t.hoverRect = BarRect(kind);
            t.hoverBar = kind;
            t.hoverTimer = SetTimer(Handle(), kHoverTimerId, kHoverCheckMs, nullptr) ? kHoverTimerId : 0;
            PaintScrollBars(nullptr);
        }
    }
    return CallPrevWndProc(WM_NCMOUSEMOVE, wParam, lParam);
}

LRESULT TacScrollWnd::OnNcLButtonDown(UINT msg, WPARAM wParam, LPARAM lParam) {
    const int kind = SbBarOfHitCode(wParam);
    if (kind < 0) return CallPrevWndProc(msg, wParam, lParam);
    TacScrollTracking& t = ScrollTracking();
    // Hover on another window ends before this window takes over the tracking record.
    if (t.trackedWindow != Handle() && t.trackedWindow) StopHover();
    t.trackedWindow = Handle();
    t.pressedBar = kind;
    t.scrollMessage = kind == SB_HORZ ? WM_HSCROLL : WM_VSCROLL;
    // The scroll info is read again, so the hit test sees the thumb where the window has it now.
    ReadScrollInfo(Bar(kind));
    const POINT p = PointFromLParam(lParam);
    const int part = PartAtScreenPoint(kind, p);
    t.clickedPart = part;
    if (part == kPartNone) {
        // A track without a thumb does nothing; the system must not operate a bar it does not
        // draw.
        t.pressedBar = -1;
        t.scrollMessage = 0;
        return 0;
    }
    // A press on a disabled bar is swallowed as well, so the previous procedure never runs the
    // system's bar.
    if (!IsScrollBarEnabled(kind)) {
        t.clickedPart = kPartNone;
        t.pressedBar = -1;
        t.scrollMessage = 0;
        return 0;
    }
    // The capture sends the moves and the release as client messages to OnMouseMove and
    // OnLButtonUp, even off the bar.
    SetCapture(Handle());
    if (part == kPartThumb) {
        const TacBarGeometry g = Geometry(kind);
        const RECT r = BarRect(kind);
        t.dragThumbLength = g.thumbLength;
        t.dragThumbStart = g.thumbStart;
        t.dragBarRect = r;
        // The grab offset keeps the thumb under the same point of the mouse: a press 120 pixels
        // into the bar on a thumb starting at 107 gives 13.
        t.dragGrabOffset = (kind == SB_VERT ? p.y - r.top : p.x - r.left) - g.thumbStart;
        // Pressing the thumb sends no scroll request; the drag sends them as the position changes.
        Bar(kind).info.nTrackPos = Bar(kind).info.nPos;
        t.lastPosition = Bar(kind).info.nPos;
        t.thumbTracking = true;
        t.pressedPart = kPartThumb;
        PaintScrollBars(nullptr);
        return 0;
    }
    t.pressedPart = part;
    PaintScrollBars(nullptr);
    // The part code goes out as the scroll code, so arrows and track halves scroll at once on the
    // press.
    SendTracked(part, 0);
    // The window may have gone inside the request.
    if (ScrollTracking().clickedPart != kPartNone && IsWindow(Handle())) {
        // A window that set its bar with a redraw inside the request had the system's bar drawn.
        RereadBars(true);
        // The repeat delay starts only if the press is still held after the first request.
        SetTimer(Handle(), kRepeatDelayTimerId, kRepeatDelayMs, nullptr);
        t.repeatTimer = kRepeatDelayTimerId;
    }
    return 0;
}

// sending_ is set while the request runs, so WM_NCPAINT and RereadBars inside it leave the bars
// alone. With no scroll message recorded, nothing is sent.
void TacScrollWnd::SendTracked(int code, int pos) {
    const UINT message = ScrollTracking().scrollMessage;
    if (!message) return;
    sending_ = true;
    SendScrollCommand(Handle(), message, code, pos);
    sending_ = false;
}

LRESULT TacScrollWnd::OnTimer(WPARAM wParam, LPARAM lParam) {
    TacScrollTracking& t = ScrollTracking();
    LRESULT result = 0;
    // Only the adapter's own timer ids are handled here; every other timer goes to the window.
    switch (wParam) {
        case kRepeatDelayTimerId:
            KillTimer(Handle(), kRepeatDelayTimerId);
            // The first repeat comes with the end of the delay, the next ones at the rate.
            if (t.trackedWindow == Handle() && t.repeatTimer) {
                SetTimer(Handle(), kRepeatTimerId, kRepeatMs, nullptr);
                t.repeatTimer = kRepeatTimerId;
                OnRepeatTick();
            }
            break;
        case kRepeatTimerId: OnRepeatTick(); break;
        // The hover check repaints only when the part under the mouse changes.
        case kHoverTimerId: OnHoverTick(); return 0;
        default: result = CallPrevWndProc(WM_TIMER, wParam, lParam); break;
    }
    // A repeated request, or the window's own timer, may have moved the bars.
    RereadBars(false);
    return result;
}

// Repeats stop once tracking has moved to another window, the press has ended or a thumb drag is
// running.
void TacScrollWnd::OnRepeatTick() {
    TacScrollTracking& t = ScrollTracking();
    if (t.trackedWindow != Handle() || t.clickedPart == kPartNone || t.thumbTracking) {
        KillTimer(Handle(), kRepeatTimerId);
        return;
    }
    // The info is read again before the hit test, so a page repeat sees the thumb the last request
    // moved.
    ReadScrollInfo(Bar(t.pressedBar));
    const int under = PartAtScreenPoint(t.pressedBar, SbMessagePoint());
    // The clicked part repeats only while the mouse is over it: a page-after press stops sending
    // once the thumb has reached the mouse, although the button is still held.
    const int pressed = under == t.clickedPart ? t.clickedPart : kPartNone;
    if (pressed != t.pressedPart) {
        t.pressedPart = pressed;
        PaintScrollBars(nullptr);
    }
    if (pressed != kPartNone) SendTracked(pressed, 0);
}

void TacScrollWnd::OnHoverTick() {
    TacScrollTracking& t = ScrollTracking();
    // Only a dragged thumb holds the hover still: while an arrow or the track is held, the part
    // under the mouse keeps following it, so a part left just before the press does not stay lit.
    if (t.thumbTracking) return;
    if (t.trackedWindow != Handle() || t.hoverBar < 0) {
        KillTimer(Handle(), kHoverTimerId);
        return;
    }
    POINT cursor{};
    GetCursorPos(&cursor);
    // hoverRect is the bar's rectangle from when hover started; the hover ends once the cursor
    // leaves it.
    if (PtInRect(t.hoverRect, cursor)) {
        t.hoverPart = PartAtScreenPoint(t.hoverBar, cursor);
        if (t.hoverPart != t.lastHoverPart) PaintScrollBars(nullptr);
        t.lastHoverPart = t.hoverPart;
        return;
    }
    StopHover();
    PaintScrollBars(nullptr);
}

void TacScrollWnd::StopHover() {
    TacScrollTracking& t = ScrollTracking();
    // The timer is stopped on the window that holds the tracking record, which may not be this
    // one.
    if (t.hoverTimer && t.trackedWindow) KillTimer(t.trackedWindow, kHoverTimerId);
    t.hoverTimer = 0;
    t.hoverBar = -1;
    t.hoverPart = t.lastHoverPart = kPartNone;
}

LRESULT TacScrollWnd::OnMouseMove(WPARAM wParam, LPARAM lParam) {
    TacScrollTracking& t = ScrollTracking();
    // Moves with no press held here go to the window as usual.
    if (t.trackedWindow != Handle() || t.clickedPart == kPartNone) return CallPrevWndProc(WM_MOUSEMOVE, wParam, lParam);
    if (t.thumbTracking) {
        DragThumbTo(SbMessagePoint());
        return 0;
    }
    const int under = PartAtScreenPoint(t.pressedBar, SbMessagePoint());
    // The pressed look follows the mouse on and off the clicked part, as in OnRepeatTick.
    const int pressed = under == t.clickedPart ? t.clickedPart : kPartNone;
    if (pressed != t.pressedPart) {
        t.pressedPart = pressed;
        PaintScrollBars(nullptr);
    }
    return 0;
}

void TacScrollWnd::DragThumbTo(POINT screen) {
    TacScrollTracking& t = ScrollTracking();
    const int kind = t.pressedBar;
    TacScrollBar& bar = Bar(kind);
    const RECT& r = t.dragBarRect;
    // The mouse is measured against the bar's rectangle from the drag's start, so the drag follows
    // the press position.
    const int mouse = kind == SB_VERT ? screen.y - r.top : screen.x - r.left;
    TacBarGeometry g = Geometry(kind);
    if (!g.HasThumb()) return;
    // A mouse at 150 with a grab offset of 13 puts the thumb at 137, held between the first arrow
    // and the end of the free track.
    t.dragThumbStart = std::clamp(mouse - t.dragGrabOffset, g.firstArrow, g.firstArrow + g.FreeTrack());
    g.thumbStart = t.dragThumbStart;
    PaintScrollBars(nullptr);
    const int p = ThumbDragPosition(bar.info, g, t.dragThumbStart - g.firstArrow);
    // A request is sent only when the position changes, so small moves inside one position send
    // nothing.
    if (p != t.lastPosition) {
        bar.info.nTrackPos = p;
        t.lastPosition = p;
        SendTracked(SB_THUMBTRACK, p);
    }
}

LRESULT TacScrollWnd::OnLButtonUp(UINT msg, WPARAM wParam, LPARAM lParam) {
    TacScrollTracking& t = ScrollTracking();
    if (t.trackedWindow != Handle() || t.clickedPart == kPartNone) return CallPrevWndProc(msg, wParam, lParam);
    // The drag state, last position and scroll message are saved before the tracking record is
    // cleared.
    const bool dragged = t.thumbTracking;
    const int last = t.lastPosition;
    const UINT message = t.scrollMessage;
    const bool keepCapture = KeepsCaptureAfterBarClick();
    if (!keepCapture) {
        // releasingCapture_ keeps the capture loss from this release out of CancelTracking.
        releasingCapture_ = true;
        ReleaseCapture();
        releasingCapture_ = false;
    }
    KillTimer(Handle(), kRepeatDelayTimerId);
    KillTimer(Handle(), kRepeatTimerId);
    // The record is cleared, but keeps this window and the scroll message, so the final requests
    // can still be sent.
    t = TacScrollTracking{};
    t.trackedWindow = Handle();
    t.scrollMessage = message;
    // After a drag, the window gets SB_THUMBPOSITION with the last position and then SB_ENDSCROLL.
    // The window may be gone after the first request, so it is checked before the second.
    if (dragged) SendTracked(SB_THUMBPOSITION, last);
    if (IsWindow(Handle()) && !Destroyed()) SendTracked(SB_ENDSCROLL, dragged ? last : 0);
    // Clearing the scroll message after the final requests keeps later SendTracked calls from
    // sending anything.
    ScrollTracking().scrollMessage = 0;
    if (IsWindow(Handle()) && !Destroyed()) {
        ReadScrollInfo(horz_);
        ReadScrollInfo(vert_);
        PaintScrollBars(nullptr);
        // A window that keeps the mouse would take the release for a click of its own.
        if (keepCapture) return 0;
        return CallPrevWndProc(msg, wParam, lParam);
    }
    return 0;
}

void TacScrollWnd::CancelTracking() {
    TacScrollTracking& t = ScrollTracking();
    // Whether there was anything to undo is read before the record is cleared, so bars with no
    // press or hover are not repainted.
    const bool wasActive = t.clickedPart != kPartNone || t.hoverTimer;
    if (IsWindow(Handle())) {
        KillTimer(Handle(), kRepeatDelayTimerId);
        KillTimer(Handle(), kRepeatTimerId);
        KillTimer(Handle(), kHoverTimerId);
        // releasingCapture_ keeps the WM_CAPTURECHANGED from this release from calling
        // CancelTracking again.
        if (GetCapture() == Handle()) {
            releasingCapture_ = true;
            ReleaseCapture();
            releasingCapture_ = false;
        }
    }
    t = TacScrollTracking{};
    if (wasActive && IsWindow(Handle()) && !Destroyed()) PaintScrollBars(nullptr);
}

void TacScrollWnd::WindowGone() {
    // The record is cleared only when this window holds it, so tracking on another window goes on.
    if (ScrollTracking().trackedWindow == Handle()) CancelTracking();
}

// ---------------------------------------------------------------------------------------------
// TacBaseWnd

namespace {

// A message of the window's previous subclassing that the window's own procedure must not get.
constexpr UINT kSbSwallowedMessage = 0x2100;

}  // namespace

// Windows without skinned data get the scroll adapter's handling alone.
LRESULT TacBaseWnd::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    TsCommonData* data = AdapterSkinData();
    if (Destroyed() || !data || !data->IsSkinned(true)) return TacScrollWnd::WndProc(msg, wParam, lParam);
    switch (msg) {
        case SkinCommandMessage:
            if (SkinCommandOf(wParam) == scRefreshFromSkin && reinterpret_cast<TsSkinManager*>(lParam) == SkinManager()) {
                const LRESULT result = TacScrollWnd::WndProc(msg, wParam, lParam);
                // The frame shows the refreshed skin at once.
                if (!Destroyed() && IsWindowVisible(Handle())) SendMessage(Handle(), WM_NCPAINT, 0, 0);
                return result;
            }
            // The cache is rebuilt here and the command then goes on to the scroll adapter.
            if (SkinCommandOf(wParam) == scRebuildCache) UpdateWndCache(*data, Handle(), false);
            break;
        case WM_SIZE:
        // A new size marks the background for a rebuild before the bars are next painted.
        case WM_EXITSIZEMOVE: data->BackgroundDirty = true; break;
        // The cursor changes nothing of the bars.
        case WM_SETCURSOR: return CallPrevWndProc(msg, wParam, lParam);
        // This message is answered with 0 and reaches neither the scroll adapter nor the window.
        case kSbSwallowedMessage: return 0;
        default: break;
    }
    const LRESULT result = TacScrollWnd::WndProc(msg, wParam, lParam);
    // The frame and the bars follow the window's enabled state.
    if ((msg == WM_ENABLE || msg == CM_ENABLEDCHANGED) && !Destroyed() && IsWindowVisible(Handle()))
        SendMessage(Handle(), WM_NCPAINT, 0, 0);
    return result;
}

// ---------------------------------------------------------------------------------------------
// Entry points for skinned controls

namespace {

// A flat-scroll-bar function of the common controls library, when there is one that has it.
using SbFlatBarFunction = int (*)(HWND window);
SbFlatBarFunction SbFlatBarCall(const char* name) {
    // GetModuleHandle finds the library only if it is already loaded; the result is null when it
    // is not loaded or lacks the function.
    HMODULE library = GetModuleHandle("comctl32");
    return library ? GetProcAddressOf<std::remove_pointer_t<SbFlatBarFunction>>(library, name) : nullptr;
}

}  // namespace

void RefreshScrollWnd(TsCommonData& skinData, std::unique_ptr<TacScrollWnd>& adapter) {
    auto* control = dynamic_cast<TWinControl*>(skinData.HostControl);
    // Nothing changes while the control is loading, being destroyed or in the designer; a control
    // without a window of its own has no bars.
    if (!control || (control->ComponentState() & (csLoading | csDestroying | csDesigning))) return;
    const HWND window = control->HandleAllocated() ? control->Handle() : nullptr;
    // Unskinned data drops the adapter and hands the bars back to the system.
    if (!skinData.IsSkinned()) {
        RemoveScrollWnd(adapter);
        // The system's flat bars may draw the window's bars again.
        if (SbFlatBarFunction initialize = SbFlatBarCall("InitializeFlatSB"); initialize && window)
            initialize(window);
        return;
    }
    // Flat bars would draw over the skin's.
    if (SbFlatBarFunction uninitialize = SbFlatBarCall("UninitializeFlatSB"); uninitialize && window)
        uninitialize(window);
    // An adapter whose window has gone is released first, so a new one can attach.
    if (adapter && adapter->Destroyed()) ReleaseAdapter(adapter);
    // A new adapter is made only once the control has a window handle; it repaints the frame on
    // attaching and uses the control's skin data.
    if (!adapter && control->HandleAllocated())
        adapter = std::make_unique<TacScrollWnd>(control->Handle(), skinData.GetSkinManager(), skinData.SkinSection(),
                                                 true, control, &skinData);
}

// The adapter held by the unique_ptr is released through ReleaseAdapter.
void RemoveScrollWnd(std::unique_ptr<TacScrollWnd>& adapter) {
    ReleaseAdapter(adapter);
}

}  // namespace parch
