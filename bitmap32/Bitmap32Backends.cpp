/*
 * Implements two pixel stores for the bitmap: plain heap memory, and a GDI DIB section with its
 * own device context, a canvas created on demand, a font and text output. It also has helpers that
 * check which service interfaces a back end implements and that move a bitmap onto a GDI back end
 * and back. Each back end builds and frees its pixels through CreateSurface and DestroySurface,
 * and each derived destructor frees its own surface. Text and blit calls skip painting while the
 * owner bitmap is only measuring, but they still report the touched rectangle to the owner.
 * EnsureBackendServices passes the parked back end out so that RestorePreviousBackend can
 * reinstall it later.
 */
#include "bitmap32/Bitmap32Backends.h"

#include <cstdlib>
#include <new>

#include "bitmap32/Bitmap32Containers.h"
#include "bitmap32/LowLevel.h"
#include "framework/graphics/Bitmap.h"
#include "platform/gdi/Bitmaps.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/DrawText.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/GdiText.h"
#include "platform/gdi/Utf8Text.h"

namespace parch {

// DestroySurface is pure virtual in the base class, so the base destructor cannot call this
// override; the derived destructor has to release the surface.
TMemoryBackend::~TMemoryBackend() {
    ReleaseSurface();
}

// The same ceiling as the graphics layer's DIB sections, so pixel counts always fit an int.
constexpr std::int64_t kMaxSurfaceBytes = std::int64_t{1} << 31;

void TMemoryBackend::CreateSurface(int newWidth, int newHeight, bool clearBuffer) {
    // The product is taken in 64 bits so it cannot overflow before the check. For example, 40000 x
    // 20000 is 800,000,000 pixels, or 3.2e9 bytes, which is over 2^31, so bad_alloc is thrown.
    const std::int64_t count = std::int64_t{newWidth} * newHeight;
    if (count * 4 > kMaxSurfaceBytes) throw std::bad_alloc();
    auto* bits = static_cast<TColor32*>(std::malloc(static_cast<std::size_t>(count) * sizeof(TColor32)));
    if (!bits) throw std::bad_alloc();
    SetBits(bits);
    // malloc leaves the memory undefined. Without clearBuffer the caller gets whatever the memory
    // held; with it, every pixel becomes opaque black.
    if (clearBuffer) FillWords(bits, static_cast<int>(count), 0xFF000000u);
}

void TMemoryBackend::DestroySurface() {
    std::free(Bits());
    SetBits(nullptr);
}

// ---------------------------------------------------------------------------------------------

namespace {

// The 8 x 8 bitmap whose canvas measures text for bitmaps that have no surface yet.
TBitmap& SharedStockBitmap() {
    // This function-local static is built on the first call and shared by every back end. That
    // sharing is why MeasureText locks its canvas.
    static TBitmap bitmap(8, 8);
    return bitmap;
}

HGDIOBJ SharedStockFont() {
    return GetStockObject(SYSTEM_FONT);
}

}  // namespace

TGDIBackend::TGDIBackend(TCustomBitmap32* owner) : TCustomBackend(owner), font_(std::make_unique<TFont>()) {
    // A 32-bit BI_RGB header: one DWORD per pixel, uncompressed, matching TColor32's byte order.
    bitmapInfo_.Header.biSize = sizeof(BITMAPINFOHEADER);
    bitmapInfo_.Header.biPlanes = 1;
    bitmapInfo_.Header.biBitCount = 32;
    bitmapInfo_.Header.biCompression = BI_RGB;
    font_->OnChange = [this] { FontChangedHandler(); };
    // The font shares this back end's recursive mutex instead of having its own lock.
    font_->SetOwnerLock(&CriticalSection());
}

TGDIBackend::~TGDIBackend() {
    // The canvas is let go first, while the DC it points at still exists.
    FreeCanvas();
    ReleaseSurface();
}

void TGDIBackend::CreateSurface(int newWidth, int newHeight, bool) {
    bitmapInfo_.Header.biWidth = newWidth;
    // A negative height makes the DIB top-down, so row 0 comes first in Bits, matching ScanLine.
    // For example, 100 x 50 gives biHeight -50 and biSizeImage 20000.
    bitmapInfo_.Header.biHeight = -newHeight;
    bitmapInfo_.Header.biSizeImage = static_cast<DWORD>(std::int64_t{newWidth} * newHeight * 4);
    PrepareMappingHandle(newWidth, newHeight);

    void* bits = nullptr;
    // clearBuffer is not used here. A null mappingHandle_ lets the system allocate the pixel
    // memory.
    bitmapHandle_ = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&bitmapInfo_), DIB_RGB_COLORS, &bits,
                                     mappingHandle_, 0);
    SetBits(static_cast<TColor32*>(bits));
    // Each failure branch deletes what the earlier steps created before throwing, so a failed call
    // leaves no handles and Bits stays null.
    if (!Bits()) {
        if (bitmapHandle_) DeleteObject(bitmapHandle_);
        bitmapHandle_ = nullptr;
        throw Exception("Can't allocate the DIB handle");
    }
    dc_ = CreateCompatibleDC(nullptr);
    if (!dc_) {
        DeleteObject(bitmapHandle_);
        bitmapHandle_ = nullptr;
        SetBits(nullptr);
        throw Exception("Can't create compatible DC");
    }
    // Drawing through dc_ only reaches Bits while the DIB is selected into it.
    if (!SelectObject(dc_, bitmapHandle_)) {
        DeleteDC(dc_);
        DeleteObject(bitmapHandle_);
        dc_ = nullptr;
        bitmapHandle_ = nullptr;
        SetBits(nullptr);
        throw Exception("Can't select an object into DC");
    }
}

void TGDIBackend::DestroySurface() {
    if (dc_) DeleteDC(dc_);
    if (bitmapHandle_) DeleteObject(bitmapHandle_);
    dc_ = nullptr;
    bitmapHandle_ = nullptr;
    // The DC that held the selected font is gone, so UpdateFont must select the font again on the
    // next DC.
    fontHandle_ = nullptr;
    SetBits(nullptr);
}

void TGDIBackend::Changed() {
    // A resize replaces dc_, so an existing canvas is pointed at the new one before the change is
    // announced.
    if (canvas_) canvas_->SetHandle(dc_);
    TCustomBackend::Changed();
}

TCanvas* TGDIBackend::GetCanvas() {
    if (!canvas_) {
        canvas_ = std::make_unique<TCanvas>();
        canvas_->SetHandle(dc_);
        canvas_->OnChange = [this] {
            if (onCanvasChange_) onCanvasChange_(this);
        };
    }
    return canvas_.get();
}

void TGDIBackend::FreeCanvas() {
    if (!canvas_) return;
    // DestroySurface deletes dc_, which belongs to the back end, so the canvas is detached from it
    // before the canvas is destroyed.
    canvas_->SetHandle(nullptr);
    canvas_.reset();
}

void TGDIBackend::SetFont(const TFont& font) {
    font_->Assign(font);
    if (onFontChange_) onFontChange_(this);
}

void TGDIBackend::UpdateFont() {
    // A null fontHandle_ means the current font is not yet selected, either on first use or after
    // FontChangedHandler. Both branches reset the text colour and transparent background on every
    // call, so a colour change takes effect. Without a DC nothing is done.
    if (!fontHandle_ && dc_) {
        SelectObject(dc_, font_->Handle());
        SetTextColor(dc_, ColorToRGB(font_->Color()));
        SetBkMode(dc_, TRANSPARENT);
        fontHandle_ = font_->Handle();
    } else if (dc_) {
        SelectObject(dc_, fontHandle_);
        SetTextColor(dc_, ColorToRGB(font_->Color()));
        SetBkMode(dc_, TRANSPARENT);
    }
}

void TGDIBackend::FontChangedHandler() {
    if (fontHandle_) {
        // Selecting the stock font pushes the old font out of the DC before the handle is
        // forgotten.
        if (dc_) SelectObject(dc_, SharedStockFont());
        fontHandle_ = nullptr;
    }
    if (onFontChange_) onFontChange_(this);
}

bool TGDIBackend::OwnerMeasuring() const {
    return Owner() && Owner()->MeasureOnly();
}

void TGDIBackend::ReportText(const RECT& area) {
    if (Owner()) Owner()->Changed(area, AreaKindRect);
}

void TGDIBackend::DrawTextAt(int x, int y, const std::string& text) {
    UpdateFont();
    // While measuring nothing is painted, but the extent is still reported, grown by 1. For
    // example, text at (10,20) measuring 30 x 12 reports (10,20,41,33).
    if (!OwnerMeasuring()) {
        if (Owner() && Owner()->ClipActive()) {
            const RECT clip = Owner()->ClipArea();
            ExtTextOut(dc_, x, y, ETO_CLIPPED, &clip, text.data(), static_cast<UINT>(text.size()), nullptr);
        } else {
            ExtTextOut(dc_, x, y, 0, nullptr, text.data(), static_cast<UINT>(text.size()), nullptr);
        }
    }
    const SIZE extent = MeasureText(text);
    ReportText(RECT{x, y, x + extent.cx + 1, y + extent.cy + 1});
}

void TGDIBackend::DrawTextAt(int x, int y, const RECT& clipArea, const std::string& text) {
    UpdateFont();
    if (!OwnerMeasuring())
        ExtTextOut(dc_, x, y, ETO_CLIPPED, &clipArea, text.data(), static_cast<UINT>(text.size()), nullptr);
    const SIZE extent = MeasureText(text);
    ReportText(RECT{x, y, x + extent.cx + 1, y + extent.cy + 1});
}

void TGDIBackend::DrawTextAt(RECT& dstRect, unsigned flags, const std::string& text) {
    // The copy can be adjusted by DrawText (as with DT_CALCRECT) without writing to dstRect. While
    // measuring, the unadjusted copy is reported.
    RECT r = dstRect;
    UpdateFont();
    if (!OwnerMeasuring()) DrawText(dc_, text.data(), static_cast<int>(text.size()), &r, flags);
    ReportText(r);
}

SIZE TGDIBackend::MeasureText(const std::string& text) {
    UpdateFont();
    SIZE extent{};
    // A bitmap with no surface has no DC, so the shared 8 x 8 bitmap's canvas measures the text
    // instead.
    if (dc_) {
        GetTextExtentPoint32(dc_, text.data(), static_cast<int>(text.size()), &extent);
        return extent;
    }
    TCanvas& stock = SharedStockBitmap().Canvas();
    // The shared canvas is locked, and the guard unlocks it on every exit path. The old font is
    // selected back so the shared DC is left as it was.
    stock.Lock();
    struct Unlock {
        TCanvas& canvas;
        ~Unlock() { canvas.Unlock(); }
    } unlockOnEveryPath{stock};
    HDC stockDc = stock.Handle();
    HGDIOBJ oldFont = SelectObject(stockDc, font_->Handle());
    GetTextExtentPoint32(stockDc, text.data(), static_cast<int>(text.size()), &extent);
    SelectObject(stockDc, oldFont);
    return extent;
}

void TGDIBackend::DrawTextAtW(int x, int y, const std::u16string& text) {
    // Each wide variant converts to UTF-8 and uses the narrow overload.
    DrawTextAt(x, y, Utf8FromUtf16(text));
}

void TGDIBackend::DrawTextAtW(int x, int y, const RECT& clipArea, const std::u16string& text) {
    DrawTextAt(x, y, clipArea, Utf8FromUtf16(text));
}

void TGDIBackend::DrawTextAtW(RECT& dstRect, unsigned flags, const std::u16string& text) {
    DrawTextAt(dstRect, flags, Utf8FromUtf16(text));
}

SIZE TGDIBackend::MeasureTextW(const std::u16string& text) {
    return MeasureText(Utf8FromUtf16(text));
}

void TGDIBackend::Draw(const RECT& dstRect, const RECT& srcRect, HDC source) {
    // Nothing happens without an owner or with an empty owner. The destination is reported even
    // while measuring.
    if (!Owner() || Owner()->Empty()) return;
    if (!OwnerMeasuring())
        StretchBlt(dc_, dstRect.left, dstRect.top, dstRect.right - dstRect.left, dstRect.bottom - dstRect.top, source,
                   srcRect.left, srcRect.top, srcRect.right - srcRect.left, srcRect.bottom - srcRect.top, SRCCOPY);
    Owner()->Changed(dstRect, AreaKindRect);
}

void TGDIBackend::DrawOnto(HDC destination, int dstX, int dstY) {
    if (Empty()) return;
    // The size comes from the owner; with no owner it is 0 x 0.
    const int width = Owner() ? Owner()->Width() : 0;
    const int height = Owner() ? Owner()->Height() : 0;
    StretchDIBits(destination, dstX, dstY, width, height, 0, 0, width, height, Bits(),
                  reinterpret_cast<const BITMAPINFO*>(&bitmapInfo_), DIB_RGB_COLORS, SRCCOPY);
}

void TGDIBackend::DrawOnto(HDC destination, const RECT& dstRect, const RECT& srcRect) {
    StretchBlt(destination, dstRect.left, dstRect.top, dstRect.right - dstRect.left, dstRect.bottom - dstRect.top, dc_,
               srcRect.left, srcRect.top, srcRect.right - srcRect.left, srcRect.bottom - srcRect.top, SRCCOPY);
}

void TGDIBackend::PaintSurface(TBitmap32& buffer, const TRectList* invalidRects, TCanvas& canvas,
                               const RECT& viewport) {
    HDC source = buffer.Handle();
    auto copy = [&](const RECT& r) {
        BitBlt(canvas.Handle(), r.left, r.top, r.right - r.left, r.bottom - r.top, source, r.left, r.top, SRCCOPY);
    };
    // Each listed rectangle is copied at the same coordinates in the source and on the canvas. An
    // empty or null list copies the whole viewport.
    if (invalidRects && invalidRects->Count() > 0) {
        for (int i = 0; i < invalidRects->Count(); ++i) copy(*invalidRects->Item(i));
    } else {
        copy(viewport);
    }
}

// ---------------------------------------------------------------------------------------------

bool BackendSupports(const TCustomBackend* backend, TBackendService service) {
    // Each service is one interface, tested by dynamic_cast. A null back end casts to null, so it
    // supports nothing.
    switch (service) {
        case TBackendService::DeviceContext: return dynamic_cast<const IDeviceContextSupport*>(backend) != nullptr;
        case TBackendService::Canvas: return dynamic_cast<const ICanvasSupport*>(backend) != nullptr;
        case TBackendService::Font: return dynamic_cast<const IFontSupport*>(backend) != nullptr;
        case TBackendService::Text: return dynamic_cast<const ITextSupport*>(backend) != nullptr;
        case TBackendService::BitmapContext: return dynamic_cast<const IBitmapContextSupport*>(backend) != nullptr;
        case TBackendService::Paint: return dynamic_cast<const IPaintSupport*>(backend) != nullptr;
    }
    return false;
}

void EnsureBackendServices(TCustomBitmap32& target, std::initializer_list<TBackendService> services,
                           TRequireOperatorMode mode, bool releaseTarget, TCustomBackend*& backendDetached) {
    bool supported = false;
    // romAnd stops at the first unsupported service; any other mode stops at the first supported
    // one. For example, romAnd with {Canvas, Font} on a memory back end stops at Canvas with
    // false. An empty list also leaves false, so the bitmap is switched.
    for (TBackendService service : services) {
        supported = BackendSupports(target.Backend(), service);
        if (mode == TRequireOperatorMode::romAnd ? !supported : supported) break;
    }
    backendDetached = nullptr;
    if (supported) return;
    // Emptying the bitmap first means ReplaceBackend has no pixels to copy into the new surface.
    if (releaseTarget) target.SetSize(0, 0);
    // The extra reference keeps the old back end alive after ReplaceBackend drops it. The caller
    // inherits that reference through backendDetached.
    TCustomBackend* detached = target.DetachBackend();
    try {
        target.ReplaceBackend(new TGDIBackend());
    } catch (...) {
        // The target stays on its own back end: the reference taken for parking it goes.
        if (detached) detached->Release();
        throw;
    }
    backendDetached = detached;
}

void RestorePreviousBackend(TCustomBitmap32& target, TCustomBackend* savedBackend) {
    // Null means EnsureBackendServices parked nothing. Otherwise the parked reference is handed
    // back to the bitmap.
    if (!savedBackend) return;
    target.ReplaceBackend(savedBackend);
}

}  // namespace parch
