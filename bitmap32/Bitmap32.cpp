/*
 * Implements a 32-bit bitmap's pixel map: helpers that move colours and rectangles between
 * integer, 16.16 fixed and float forms, a reference-counted persistent base, a back end that owns
 * the pixel surface, a registry of resampler classes, and the bitmap classes. A bitmap holds one
 * back end with one reference, and the back end writes its size into the owning bitmap's width and
 * height fields. ReplaceBackend copies the old surface into the new back end and hooks its events;
 * each time the back end reports Changed, the bitmap re-reads the pixel pointer and resets its
 * clip area. TBitmap32 defaults to a GDI back end and also hooks and unhooks that back end's
 * canvas and font events.
 */
#include "bitmap32/Bitmap32.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/Exceptions.h"
#include "bitmap32/Bitmap32Backends.h"
#include "bitmap32/LowLevel.h"

namespace parch {

// COLORREF keeps red in its low byte and blue in bits 16 to 23; TColor32 swaps the two and sets
// alpha to 0xFF. For example, rgb 0x00FF8040 becomes 0xFF4080FF.
TColor32 ToColor32(TColor color) {
    const COLORREF rgb = ColorToRGB(color);
    return 0xFF000000u | ((rgb & 0xFFu) << 16) | (rgb & 0xFF00u) | ((rgb >> 16) & 0xFFu);
}

RECT BuildRect(int left, int top, int right, int bottom) {
    return RECT{left, top, right, bottom};
}

// Shifts floor (1.5 in 16.16 is 0x18000), and adding in 64 bits keeps values near the top of the
// int range from overflowing before the shift.
RECT BuildRect(const TFixedRect& rect, int roundingMode) {
    switch (roundingMode) {
        case 1:
            // Mode 1 rounds outward: left and top floor, right and bottom ceil. Left 0x18000 gives
            // 1, and right 0x28000 gives (0x28000+0xFFFF)>>16 = 3.
            return RECT{rect.Left >> 16, rect.Top >> 16, static_cast<LONG>((std::int64_t{rect.Right} + 0xFFFF) >> 16),
                        static_cast<LONG>((std::int64_t{rect.Bottom} + 0xFFFF) >> 16)};
        // Mode 2 rounds inward: left and top ceil, right and bottom floor. Left 0x18000 gives 2.
        case 2: {
            RECT r{static_cast<LONG>((std::int64_t{rect.Left} + 0xFFFF) >> 16),
                   static_cast<LONG>((std::int64_t{rect.Top} + 0xFFFF) >> 16), rect.Right >> 16, rect.Bottom >> 16};
            // A span narrower than one pixel inverts. For 1.2 to 1.8, left is 2 and right is 1, so
            // right is raised to 2 and the rectangle is empty rather than inverted.
            r.right = std::max(r.right, r.left);
            r.bottom = std::max(r.bottom, r.top);
            return r;
        }
        // Any other mode rounds to nearest, with halves going down: 0x18000+0x7FFF = 0x1FFFF gives
        // 1, and 2.5 gives 2.
        default:
            return RECT{static_cast<LONG>((std::int64_t{rect.Left} + 0x7FFF) >> 16),
                        static_cast<LONG>((std::int64_t{rect.Top} + 0x7FFF) >> 16),
                        static_cast<LONG>((std::int64_t{rect.Right} + 0x7FFF) >> 16),
                        static_cast<LONG>((std::int64_t{rect.Bottom} + 0x7FFF) >> 16)};
    }
}

TFixedRect ToFixedRect(const RECT& rect) {
    return TFixedRect{ToFixed(rect.left), ToFixed(rect.top), ToFixed(rect.right), ToFixed(rect.bottom)};
}

TFixedRect ToFixedRect(TFixed left, TFixed top, TFixed right, TFixed bottom) {
    return TFixedRect{ToFixed(left), ToFixed(top), ToFixed(right), ToFixed(bottom)};
}

TFloatRect ToFloatRect(const RECT& rect) {
    return TFloatRect{static_cast<float>(rect.left), static_cast<float>(rect.top), static_cast<float>(rect.right),
                      static_cast<float>(rect.bottom)};
}

// Rectangles that don't overlap collapse to the all-zero rectangle, so dst never holds an inverted
// one. Rectangles that only touch, such as {0,0,10,10} and {10,0,20,10}, keep {10,0,10,10} but
// return false, because the result is tested with IsRectEmpty.
bool IntersectRect(RECT& dst, const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (r.right < r.left || r.bottom < r.top) r = RECT{};
    dst = r;
    return !IsRectEmpty(r);
}

bool EqualRect(const RECT& a, const RECT& b) {
    return a == b;
}

// A negative dx or dy shrinks the rectangle instead.
TFloatRect GrowArea(const TFloatRect& rect, float dx, float dy) {
    return TFloatRect{rect.Left - dx, rect.Top - dy, rect.Right + dx, rect.Bottom + dy};
}

void OffsetRect(RECT& rect, int dx, int dy) {
    rect.left += dx;
    rect.right += dx;
    rect.top += dy;
    rect.bottom += dy;
}

// Values past the 16.16 range are held at its ends (NaN is 0): converting them as they are
// would be undefined.
TFixed ToFixed(float value) {
    if (std::isnan(value)) return 0;
    // Scaling by 65536 is exact in double, so the only rounding is nearbyint's. For example, 1.5f
    // gives 98304, and 40000.0f gives 2621440000, which the clamp holds at 2147483647.
    const double fixed = std::nearbyint(static_cast<double>(value) * 65536.0);
    return static_cast<TFixed>(std::clamp(fixed, -2147483648.0, 2147483647.0));
}

// ---------------------------------------------------------------------------------------------

TPlainInterfacedPersistent::~TPlainInterfacedPersistent() = default;

// When the object doesn't count references, returns -1 and changes nothing.
int TPlainInterfacedPersistent::AddRef() {
    if (!countsReferences_) return -1;
    return ++referenceCount_;
}

// The object deletes itself when the count reaches zero, so the caller must not touch it after a
// return of 0.
int TPlainInterfacedPersistent::Release() {
    if (!countsReferences_) return -1;
    const int count = --referenceCount_;
    if (count == 0) delete this;
    return count;
}

// BeforeDestruction throws while references remain, and in that case the object is not deleted.
void TPlainInterfacedPersistent::Free() {
    BeforeDestruction();
    delete this;
}

void TPlainInterfacedPersistent::BeforeDestruction() const {
    if (countsReferences_ && referenceCount_.load() != 0) throw EBitmap32Error("Unmatched reference counting.");
}

// Fires only when no update is open, so changes made between BeginUpdate and EndUpdate are not
// reported here.
void TNotifiablePersistent::Changed() {
    if (updateCount_ == 0 && OnChange) OnChange(this);
}

// Lock and Unlock must be paired. lockDepth_ rises before the mutex is taken and falls after it is
// released.
void TThreadPersistent::Lock() {
    ++lockDepth_;
    lock_.lock();
}

void TThreadPersistent::Unlock() {
    lock_.unlock();
    --lockDepth_;
}

// Negative sizes become 0. An unchanged size returns false and fires no events; otherwise the new
// size is applied, then Changed fires, then Resized.
bool TCustomMap::SetSize(int newWidth, int newHeight) {
    newWidth = std::max(newWidth, 0);
    newHeight = std::max(newHeight, 0);
    if (newWidth == width_ && newHeight == height_) return false;
    ApplySize(newWidth, newHeight);
    Changed();
    Resized();
    return true;
}

void TCustomMap::ApplySize(int newWidth, int newHeight) {
    width_ = newWidth;
    height_ = newHeight;
}

void TCustomMap::Resized() {
    if (OnResize) OnResize(this);
}

// ---------------------------------------------------------------------------------------------

TCustomBackend::TCustomBackend(TCustomBitmap32* owner) : owner_(owner) {
    // The back end starts with one reference, held by its creator. ReplaceBackend takes over that
    // reference and DropBackend releases it.
    SetCountsReferences(true);
    AddRef();
}

TCustomBackend::~TCustomBackend() = default;

void TCustomBackend::Changing() {
    if (OnChanging) OnChanging(this);
}

// The guard calls Changed on every exit, including when CreateSurface throws. Zeroing the size
// first means a failure leaves a zero size that matches the destroyed surface. Changing runs
// before the surface goes, so an owner can free anything drawn on it.
void TCustomBackend::ApplySize(int& width, int& height, int newWidth, int newHeight, bool clearBuffer) {
    struct ReportChanged {
        TCustomBackend& backend;
        ~ReportChanged() { backend.Changed(); }
    } reportOnEveryPath{*this};
    Changing();
    DestroySurface();
    width = 0;
    height = 0;
    if (newWidth > 0 && newHeight > 0) CreateSurface(newWidth, newHeight, clearBuffer);
    width = newWidth;
    height = newHeight;
}

// With no owner, local fields take the zero size, so the surface is still freed.
void TCustomBackend::Clear() {
    if (owner_) {
        ApplySize(owner_->width_, owner_->height_, 0, 0, false);
    } else {
        int width = 0;
        int height = 0;
        ApplySize(width, height, 0, 0, false);
    }
}

void TCustomBackend::ReleaseSurface() {
    // The owner's size goes with the surface, as Clear does, but without notifications: the
    // back end is going away.
    OnChange = nullptr;
    OnChanging = nullptr;
    DestroySurface();
    bits_ = nullptr;
}

// A source that isn't a back end goes to the base Assign. With no owner nothing is copied, since
// the size lives in the owner. Pixels are copied only when both surfaces exist; the size comes
// from the source's owner, or 0 when it has none.
void TCustomBackend::Assign(const TPersistent* source) {
    const auto* other = dynamic_cast<const TCustomBackend*>(source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    if (!owner_) return;
    const int width = other->owner_ ? other->owner_->Width() : 0;
    const int height = other->owner_ ? other->owner_->Height() : 0;
    ApplySize(owner_->width_, owner_->height_, width, height, false);
    if (!other->Empty() && other->bits_ && bits_) MoveWords(other->bits_, bits_, width * height);
}

// ---------------------------------------------------------------------------------------------

namespace {
// A function-local static, so registration works during static initialisation in any order.
std::vector<TResamplerClass>& ResamplerClassList() {
    static std::vector<TResamplerClass> list;
    return list;
}
}  // namespace

// Registers the standard resamplers, then scans in order, so the first entry with a matching name
// wins. The pointer it returns refers into a vector and is valid only until the next
// RegisterResamplerClass.
const TResamplerClass* FindResamplerClass(const std::string& className) {
    RegisterStandardResamplers();
    for (const TResamplerClass& entry : ResamplerClassList())
        if (entry.ClassName == className) return &entry;
    return nullptr;
}

void RegisterResamplerClass(TResamplerClass resamplerClass) {
    ResamplerClassList().push_back(std::move(resamplerClass));
}

// Virtual calls in a constructor resolve to the class being built. So the delegated tag
// constructor creates no back end, and each class calls its own CreateDefaultBackend; TBitmap32
// does the same.
TCustomBitmap32::TCustomBitmap32() : TCustomBitmap32(TOwnBackend{}) {
    CreateDefaultBackend();
}

// Chooses the wrap routines from the initial clip area.
TCustomBitmap32::TCustomBitmap32(TOwnBackend) {
    SelectWrapRoutines();
}

TCustomBitmap32::~TCustomBitmap32() {
    // No notification from here on: handlers may belong to objects already gone.
    SilenceNotifications();
    BeginUpdate();
    Lock();
    try {
        SetSize(0, 0);
    } catch (...) {
        // Shrinking to nothing frees memory and does not fail; nothing can be done here if it
        // did, but a fault of the program is told.
        ReportProgramFault("TCustomBitmap32 destructor");
    }
    // The raw resampler pointer is cleared before its owning object is destroyed, so it never
    // points at freed memory.
    resampler_ = nullptr;
    resamplerObject_.reset();
    DropBackend();
    Unlock();
}

void TCustomBitmap32::SilenceNotifications() {
    OnChange = nullptr;
    OnResize = nullptr;
    OnAreaChanged = nullptr;
    OnPixelCombine = nullptr;
}

void TCustomBitmap32::CreateDefaultBackend() {
    ReplaceBackend(new TMemoryBackend());
    CreateDefaultResampler();
}

void TCustomBitmap32::CreateDefaultResampler() {
    // If no class is registered under this name, the bitmap keeps no resampler.
    if (const TResamplerClass* nearest = FindResamplerClass("TNearestResampler")) nearest->CreateFor(this);
}

// The area callback gets the whole bounds when no update is open, or at any time while measuring.
// While measuring, the general change event is held back, so observers see only the areas touched.
void TCustomBitmap32::Changed() {
    if ((UpdateCount() == 0 || measureOnly_) && OnAreaChanged) OnAreaChanged(this, BoundsRect(), AreaKindRect);
    if (!measureOnly_) TCustomMap::Changed();
}

void TCustomBitmap32::Changed(const RECT& area, std::uint32_t info) {
    if ((UpdateCount() == 0 || measureOnly_) && OnAreaChanged) OnAreaChanged(this, area, info);
    if (!measureOnly_) TCustomMap::Changed();
}

// Reports a setting change through the map's event alone, with no area.
void TCustomBitmap32::PropertyChanged() {
    TCustomMap::Changed();
}

// Empty when the back end has no surface or when either side is 0.
bool TCustomBitmap32::Empty() const {
    return (backend_ && backend_->Empty()) || Width() == 0 || Height() == 0;
}

// With a back end, the surface is rebuilt and cleared, and the back end writes width_ and height_
// itself.
void TCustomBitmap32::ApplySize(int newWidth, int newHeight) {
    if (backend_)
        backend_->ApplySize(width_, height_, newWidth, newHeight, true);
    else
        TCustomMap::ApplySize(newWidth, newHeight);
}

// While measuring, only the change is reported. With an active clip, only the clip area is filled,
// and FillRect also reports that area.
void TCustomBitmap32::Clear(TColor32 fillColor) {
    if (Empty()) return;
    if (!measureOnly_) {
        if (clipActive_)
            FillRect(clipArea_.left, clipArea_.top, clipArea_.right, clipArea_.bottom, fillColor);
        else
            FillWords(bits_, Width() * Height(), fillColor);
    }
    Changed();
}

// Nothing is clipped here, so the caller must pass x1 <= x2 and y1 <= y2 inside the bitmap. The
// area is reported even when there are no pixels.
void TCustomBitmap32::FillRect(int x1, int y1, int x2, int y2, TColor32 value) {
    if (bits_)
        for (int y = y1; y < y2; ++y) FillWords(PixelAddress(x1, y), x2 - x1, value);
    Changed(RECT{x1, y1, x2, y2});
}

// Rectangles that are empty or lie outside the clip are not filled. Others are cut to the clip:
// with clip {0,0,100,100}, {-10,5,50,20} fills {0,5,50,20}. The change is reported for the
// rectangle as it stands after cutting.
void TCustomBitmap32::FillRectClipped(int x1, int y1, int x2, int y2, TColor32 value) {
    if (!measureOnly_ && x1 < x2 && y1 < y2 && x1 < clipArea_.right && y1 < clipArea_.bottom && x2 > clipArea_.left &&
        y2 > clipArea_.top) {
        x1 = std::max<int>(x1, clipArea_.left);
        y1 = std::max<int>(y1, clipArea_.top);
        x2 = std::min<int>(x2, clipArea_.right);
        y2 = std::min<int>(y2, clipArea_.bottom);
        FillRect(x1, y1, x2, y2, value);
    }
    Changed(RECT{x1, y1, x2, y2});
}

// Keeps each pixel's RGB and replaces its alpha: alpha 0x80 turns 0x12345678 into 0x80345678. The
// 64-bit count keeps large width-by-height products from overflowing.
void TCustomBitmap32::MakeOpaque(std::uint8_t alpha) {
    if (!measureOnly_ && bits_) {
        const std::int64_t count = std::int64_t{Width()} * Height();
        const TColor32 alphaBits = TColor32{alpha} << 24;
        for (std::int64_t i = 0; i < count; ++i) bits_[i] = (bits_[i] & 0x00FFFFFFu) | alphaBits;
    }
    Changed();
}

// The clip is cut to the bounds and also kept in 16.16 and 24.8 forms for the drawing routines.
// clipActive_ is true only when the clip differs from the whole bitmap. The wrap routines are
// chosen again because their ranges come from the clip.
void TCustomBitmap32::SetClipArea(const RECT& value) {
    IntersectRect(clipArea_, value, BoundsRect());
    if (clipArea_.right < clipArea_.left || clipArea_.bottom < clipArea_.top) clipArea_ = RECT{};
    fixedClipRect_ = ToFixedRect(clipArea_);
    clip256_ = RECT{clipArea_.left << 8, clipArea_.top << 8, clipArea_.right << 8, clipArea_.bottom << 8};
    clipActive_ = !EqualRect(clipArea_, BoundsRect());
    SelectWrapRoutines();
}

void TCustomBitmap32::SelectWrapRoutines() {
    // Wrap ranges are inclusive, so a clip from 0 to 10 wraps onto 0 to 9.
    wrapRoutineX_ = SelectWrapProcRange(wrapMode_, clipArea_.left, clipArea_.right - 1);
    wrapRoutineY_ = SelectWrapProcRange(wrapMode_, clipArea_.top, clipArea_.bottom - 1);
}

// StartMeasuring must be paired with StopMeasuring and not nested: a second start would save the
// measuring callback over the one it replaced.
void TCustomBitmap32::StartMeasuring(TAreaChangedEvent callback) {
    measureOnly_ = true;
    savedOnAreaChanged_ = std::move(OnAreaChanged);
    OnAreaChanged = std::move(callback);
}

void TCustomBitmap32::StopMeasuring() {
    measureOnly_ = false;
    OnAreaChanged = std::move(savedOnAreaChanged_);
    savedOnAreaChanged_ = nullptr;
}

// Right and bottom are exclusive; points outside read as the outer colour.
TColor32 TCustomBitmap32::GetPixelClipped(int x, int y) const {
    if (x < clipArea_.left || x >= clipArea_.right || y < clipArea_.top || y >= clipArea_.bottom) return outerColor_;
    return GetPixel(x, y);
}

// An empty clip rectangle has no pixel to wrap onto: it reads as the outer colour.
TColor32 TCustomBitmap32::GetPixelWrapped(int x, int y) const {
    if (IsRectEmpty(clipArea_)) return outerColor_;
    return GetPixel(wrapRoutineX_(x, clipArea_.left, clipArea_.right - 1),
                    wrapRoutineY_(y, clipArea_.top, clipArea_.bottom - 1));
}

// Each setter returns without an event when the value is unchanged.
void TCustomBitmap32::SetDrawMode(TDrawMode mode) {
    if (drawMode_ == mode) return;
    drawMode_ = mode;
    Changed();
}

void TCustomBitmap32::SetCombineMode(TCombineMode mode) {
    if (combineMode_ == mode) return;
    combineMode_ = mode;
    Changed();
}

void TCustomBitmap32::SetWrapMode(TWrapMode mode) {
    if (wrapMode_ == mode) return;
    wrapMode_ = mode;
    SelectWrapRoutines();
    Changed();
}

void TCustomBitmap32::SetMasterAlpha(std::uint32_t alpha) {
    if (masterAlpha_ == alpha) return;
    masterAlpha_ = alpha;
    Changed();
}

// Takes ownership of asPersistent and deletes the previous object. When resampler is null or
// already installed, nothing is taken, and the caller keeps asPersistent.
void TCustomBitmap32::InstallResampler(TCustomResampler* resampler, TNotifiablePersistent* asPersistent) {
    if (!resampler || resampler == resampler_) return;
    resamplerObject_.reset(asPersistent);
    resampler_ = resampler;
    Changed();
}

std::string TCustomBitmap32::ResamplerClassName() const {
    return resamplerObject_ ? resamplerObject_->ClassName() : std::string();
}

// An empty, unchanged or unregistered name is ignored without error.
void TCustomBitmap32::SetResamplerClassName(const std::string& name) {
    if (name.empty() || name == ResamplerClassName()) return;
    if (const TResamplerClass* found = FindResamplerClass(name)) found->CreateFor(this);
}

// The update guard batches the notifications of the copy. The owner is set before Assign, so the
// new back end sizes this bitmap through its fields.
void TCustomBitmap32::ReplaceBackend(TCustomBackend* backend) {
    if (!backend || backend == backend_) return;
    {
        TUpdateGuard<TCustomBitmap32> update(*this);
        backend->SetOwner(this);
        if (backend_) {
            // The new back end sizes itself through this bitmap's size fields: a failed copy
            // gives the size back, as the old back end still holds the surface.
            const int width = Width();
            const int height = Height();
            try {
                // The new back end's own Changed fires inside Assign before its events are hooked,
                // so this bitmap sees nothing yet.
                backend->Assign(backend_);
            } catch (...) {
                // The new back end was handed over with its reference: it is not kept.
                backend->SetOwner(nullptr);
                backend->Release();
                width_ = width;
                height_ = height;
                throw;
            }
            DropBackend();
        }
        backend_ = backend;
        backend->OnChange = [this](TObject* sender) { BackendSwitchedHandler(sender); };
        backend->OnChanging = [this](TObject* sender) { BackendSwitchingHandler(sender); };
    }
    // Fires now that the handlers are hooked, so the bitmap reads the new surface's pixel pointer
    // and resets its clip.
    backend->Changed();
    Changed();
}

// Clears the field before releasing, so nothing reaches the back end through this bitmap. The
// release deletes the back end only if this was its last reference.
void TCustomBitmap32::DropBackend() {
    if (!backend_) return;
    TCustomBackend* backend = backend_;
    backend_ = nullptr;
    backend->SetOwner(nullptr);
    backend->OnChange = nullptr;
    backend->OnChanging = nullptr;
    backend->Release();
}

// The caller gets an added reference and must Release it; the bitmap keeps its own.
TCustomBackend* TCustomBitmap32::DetachBackend() {
    if (backend_) backend_->AddRef();
    return backend_;
}

void TCustomBitmap32::BackendSwitchedHandler(TObject*) {
    bits_ = backend_ ? backend_->Bits() : nullptr;
    ResetClipArea();
}

namespace {

// The caller must pass an object that is a TCustomBitmap32.
TCustomBitmap32& PublishedBitmap(TObject& object) {
    return static_cast<TCustomBitmap32&>(object);
}
const TCustomBitmap32& PublishedBitmap(const TObject& object) {
    return static_cast<const TCustomBitmap32&>(object);
}

// The names must follow the enum's ordinal order. The getter looks up a name by index, with at
// throwing on an unknown value, and the setter casts the index that EnumPropertyValue returns.
template <class Enum>
TPropertyInfo BitmapEnumProperty(const char* name, std::initializer_list<const char*> names,
                                 Enum (TCustomBitmap32::*get)() const, void (TCustomBitmap32::*set)(Enum)) {
    std::vector<std::string> texts(names.begin(), names.end());
    return TPropertyInfo{
        name, TTypeKind::tkEnumeration,
        [texts, get](const TObject& o) { return texts.at(static_cast<std::size_t>((PublishedBitmap(o).*get)())); },
        [name, texts, set](TObject& o, const std::string& text) {
            (PublishedBitmap(o).*set)(static_cast<Enum>(EnumPropertyValue(name, text, texts)));
        },
        nullptr, texts};
}

}  // namespace

// Built once and shared by all bitmaps; each entry works on the object passed to it.
const TPropertyTable& TCustomBitmap32::PublishedProperties() const {
    static const TPropertyTable table = {
        BitmapEnumProperty<TDrawMode>("DrawMode", {"dmOpaque", "dmBlend", "dmCustom", "dmTransparent"},
                                      &TCustomBitmap32::DrawMode, &TCustomBitmap32::SetDrawMode),
        BitmapEnumProperty<TCombineMode>("CombineMode", {"cmBlend", "cmMerge"}, &TCustomBitmap32::CombineMode,
                                         &TCustomBitmap32::SetCombineMode),
        BitmapEnumProperty<TWrapMode>("WrapMode", {"wmClamp", "wmRepeat", "wmMirror"}, &TCustomBitmap32::WrapMode,
                                      &TCustomBitmap32::SetWrapMode),
        TPropertyInfo{"MasterAlpha", TTypeKind::tkInteger,
                      [](const TObject& o) { return IntToStr(PublishedBitmap(o).MasterAlpha()); },
                      [](TObject& o, const std::string& text) {
                          PublishedBitmap(o).SetMasterAlpha(
                              static_cast<std::uint32_t>(IntegerPropertyValue("MasterAlpha", text)));
                      },
                      nullptr},
        TPropertyInfo{
            "OuterColor", TTypeKind::tkInteger,
            [](const TObject& o) { return IntToStr(static_cast<std::int32_t>(PublishedBitmap(o).OuterColor())); },
            [](TObject& o, const std::string& text) {
                PublishedBitmap(o).SetOuterColor(static_cast<TColor32>(IntegerPropertyValue("OuterColor", text)));
            },
            nullptr},
        TPropertyInfo{"ResamplerClassName", TTypeKind::tkString,
                      [](const TObject& o) { return PublishedBitmap(o).ResamplerClassName(); },
                      [](TObject& o, const std::string& text) { PublishedBitmap(o).SetResamplerClassName(text); },
                      nullptr},
        TPropertyInfo{"Resampler", TTypeKind::tkClass, nullptr, nullptr,
                      [](const TObject& o) -> TPersistent* { return PublishedBitmap(o).resamplerObject_.get(); }},
    };
    return table;
}

// ---------------------------------------------------------------------------------------------

TBitmap32::TBitmap32() : TCustomBitmap32(TOwnBackend{}) {
    // Installs the GDI back end in place of the memory one.
    CreateDefaultBackend();
}

TBitmap32::~TBitmap32() {
    // Drop the back end here, while this class's DropBackend still unhooks its events.
    SilenceNotifications();
    OnHandleChanged = nullptr;
    BeginUpdate();
    Lock();
    try {
        SetSize(0, 0);
    } catch (...) {
        ReportProgramFault("TBitmap32 destructor");
    }
    DropBackend();
    Unlock();
    // Closes the update opened above.
    EndUpdate();
}

void TBitmap32::CreateDefaultBackend() {
    ReplaceBackend(new TGDIBackend());
    CreateDefaultResampler();
}

// Hooks the font and canvas events before the base installs the back end. A font change does
// nothing, and a canvas change reports the bitmap changed.
void TBitmap32::ReplaceBackend(TCustomBackend* backend) {
    if (auto* fontSupport = dynamic_cast<IFontSupport*>(backend)) fontSupport->OnFontChange() = [](TObject*) {};
    if (auto* canvasSupport = dynamic_cast<ICanvasSupport*>(backend))
        canvasSupport->OnCanvasChange() = [this](TObject*) { Changed(); };
    TCustomBitmap32::ReplaceBackend(backend);
}

// Unhooks these events before the base releases the back end.
void TBitmap32::DropBackend() {
    if (auto* fontSupport = BackendAs<IFontSupport>()) fontSupport->OnFontChange() = nullptr;
    if (auto* canvasSupport = BackendAs<ICanvasSupport>()) canvasSupport->OnCanvasChange() = nullptr;
    TCustomBitmap32::DropBackend();
}

void TBitmap32::BackendSwitchedHandler(TObject* sender) {
    TCustomBitmap32::BackendSwitchedHandler(sender);
    HandleChanged();
}

void TBitmap32::BackendSwitchingHandler(TObject*) {
    // Runs from the back end's Changing, before its surface is destroyed, so the canvas never
    // outlives the surface.
    if (auto* canvasSupport = BackendAs<ICanvasSupport>()) canvasSupport->FreeCanvas();
}

void TBitmap32::HandleChanged() {
    if (OnHandleChanged) OnHandleChanged(this);
}

TCanvas* TBitmap32::Canvas() const {
    auto* canvasSupport = BackendAs<ICanvasSupport>();
    // Canvas, Handle and Font return null when the back end lacks the interface.
    return canvasSupport ? canvasSupport->GetCanvas() : nullptr;
}

HDC TBitmap32::Handle() const {
    auto* dcSupport = BackendAs<IDeviceContextSupport>();
    return dcSupport ? dcSupport->DCHandle() : nullptr;
}

TFont* TBitmap32::Font() const {
    auto* fontSupport = BackendAs<IFontSupport>();
    return fontSupport ? fontSupport->GetFont() : nullptr;
}

void TBitmap32::SetFont(const TFont& font) {
    if (auto* fontSupport = BackendAs<IFontSupport>()) fontSupport->SetFont(font);
}

void TBitmap32::CopySettingsTo(TCustomBitmap32* dst) const {
    TCustomBitmap32::CopySettingsTo(dst);
    auto* target = dynamic_cast<TBitmap32*>(dst);
    // The font is copied only when both bitmaps' back ends provide one.
    if (target && Font() && target->Font()) target->SetFont(*Font());
}

}  // namespace parch
