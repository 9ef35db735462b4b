#include "skin/controls/sSpinEdit.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <span>
#include <string>

#include "base/ScopeExit.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Drawing.h"
#include "platform/gdi/Rects.h"
#include "platform/win/EditClass.h"
#include "platform/win/Input.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Messages.h"
#include "platform/win/Painting.h"
#include "platform/win/WindowTree.h"
#include "skin/controls/sFade.h"
#include "skin/engine/sBitmapUtils.h"
#include "skin/engine/sPixelBlend.h"
#include "skin/engine/sColorTransforms.h"
#include "skin/engine/sSectionPaint.h"
#include "skin/engine/sSkinText.h"
#include "skin/engine/sControlQueries.h"
#include "skin/engine/sPaintHelpers.h"
#include "skin/engine/sMaskData.h"
#include "skin/engine/sSectionPaint.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sSkinnedForms.h"

namespace parch {

namespace {

constexpr char kSpinSection[] = "SPEEDBUTTON_SMALL";
constexpr unsigned kFirstRepeatDelay = 400;
constexpr unsigned kRepeatInterval = 100;
constexpr unsigned kFadeFrameInterval = 10;  // as the skinned buttons' fades step
constexpr int kMinSpinWidth = 15;
constexpr char kSpinSeparator = '.';  // the system decimal separator here, in any locale

const TsGeneralData* SpinSectionRecord(TsSkinManager* manager, int index) {
    if (manager == nullptr || index < 0 || index >= static_cast<int>(manager->Tables().Sections.size())) return nullptr;
    return &manager->Tables().Sections[index];
}

bool IsSpinSign(char c) {
    return c == '+' || c == '-';
}

}  // namespace

// ----- number text -----

namespace {

// The shown text's precision: significant digits of a value before its decimals are cut.
constexpr int kShownDigits = 18;
// A pasted text that is no number brings the previous value back with at most this many.
constexpr int kRestoredDigits = 15;

// A non-zero magnitude's first `count` significant digits, rounded, and the power of ten of
// the first.
struct SignificantDigits {
    std::string digits;
    int exponent = 0;
};

SignificantDigits LeadingDigits(long double magnitude, int count) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*Le", count - 1, magnitude);
    const std::string text = buffer;  // "d.ddd...de+XX"
    SignificantDigits result;
    result.digits = text.substr(0, 1) + (count > 1 ? text.substr(2, static_cast<size_t>(count - 1)) : "");
    result.exponent = std::stoi(text.substr(text.find('e') + 1));
    return result;
}

// The general number form over the whole range of the value: at most `count` significant
// digits, no trailing zeros, and an exponent ("1E400", "-2.5E-7") from `count` integer digits
// on and below 0.0001.
std::string GeneralNumberText(long double value, int count) {
    if (!std::isfinite(value) || value == 0) return "0";
    SignificantDigits d = LeadingDigits(std::fabs(value), count);
    while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
    std::string text = value < 0 ? "-" : "";
    if (d.exponent >= count || d.exponent < -4) {
        text += d.digits.front();
        if (d.digits.size() > 1) text += kSpinSeparator + d.digits.substr(1);
        return text + "E" + std::to_string(d.exponent);
    }
    if (d.exponent < 0) return text + "0" + kSpinSeparator + std::string(static_cast<size_t>(-d.exponent - 1), '0') + d.digits;
    const auto integerDigits = static_cast<size_t>(d.exponent + 1);
    if (d.digits.size() <= integerDigits) return text + d.digits + std::string(integerDigits - d.digits.size(), '0');
    return text + d.digits.substr(0, integerDigits) + kSpinSeparator + d.digits.substr(integerDigits);
}

// Adds one at the last digit; true when it carried out of the first.
bool IncrementDigits(std::string& digits) {
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return false;
        }
        *it = '0';
    }
    digits.insert(digits.begin(), '1');
    return true;
}

}  // namespace

// As the number is first taken to 18 significant digits and then to the decimals shown, a value
// typed with a 5 past the last decimal is rounded up as written ("1.005" shows "1.01"), however
// close to it the binary number lies.
std::string SpinValueText(long double value, int decimals) {
    decimals = std::clamp(decimals, 0, 18);
    if (!std::isfinite(value)) value = 0;
    // More integer digits than the 18 of the format's precision: scientific notation.
    if (std::fabs(value) >= 1e18L) return GeneralNumberText(value, kShownDigits);
    std::string digits = "0";
    int integerDigits = 1;
    if (value != 0) {
        SignificantDigits significant = LeadingDigits(std::fabs(value), kShownDigits);
        integerDigits = significant.exponent + 1;
        const int kept = integerDigits + decimals;
        if (kept < 0) {
            digits.clear();
        } else if (kept < static_cast<int>(significant.digits.size())) {
            const bool up = significant.digits[static_cast<size_t>(kept)] >= '5';
            digits = significant.digits.substr(0, static_cast<size_t>(kept));
            if (up && IncrementDigits(digits)) ++integerDigits;
        } else {
            digits = significant.digits;
        }
        if (integerDigits > kShownDigits) return GeneralNumberText(value, kShownDigits);
    }
    // Digits at their places: integer part (at least one digit), then exactly `decimals`.
    auto digitAt = [&](int place) {
        return place >= 0 && place < static_cast<int>(digits.size()) ? digits[static_cast<size_t>(place)] : '0';
    };
    std::string text;
    for (int place = 0; place < integerDigits; ++place) text += digitAt(place);
    if (text.empty()) text = "0";
    if (decimals > 0) text += kSpinSeparator;
    for (int place = integerDigits; place < integerDigits + decimals; ++place) text += digitAt(place);
    // A negative value that rounds to zero is shown without its sign.
    if (value < 0 && text.find_first_of("123456789") != std::string::npos) text.insert(0, "-");
    return text;
}

namespace {

// Digits from `at` on; how many were read.
size_t SkipDigits(const std::string& text, size_t& at) {
    const size_t start = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    return at - start;
}

}  // namespace

bool TryReadSpinNumber(const std::string& text, long double& value) {
    size_t begin = 0, end = text.size();
    while (begin < end && text[begin] == ' ') ++begin;
    while (end > begin && text[end - 1] == ' ') --end;
    const std::string number = text.substr(begin, end - begin);
    size_t at = 0;
    if (at < number.size() && IsSpinSign(number[at])) ++at;
    const size_t digitsStart = at;
    size_t digits = SkipDigits(number, at);
    if (at < number.size() && number[at] == kSpinSeparator) {
        ++at;
        digits += SkipDigits(number, at);
    }
    if (digits == 0) return false;
    if (at < number.size() && (number[at] == 'e' || number[at] == 'E')) {
        ++at;
        if (at < number.size() && IsSpinSign(number[at])) ++at;
        if (SkipDigits(number, at) == 0) return false;
    }
    if (at != number.size()) return false;
    // A leading separator reads as "0." does; from_chars takes no "+".
    std::string plain = number.substr(digitsStart);
    if (plain.front() == kSpinSeparator) plain.insert(0, "0");
    long double magnitude = 0;
    auto [stop, error] = std::from_chars(plain.data(), plain.data() + plain.size(), magnitude);
    // A number too small to hold ("2E-6000") is still a number: it reads as 0.
    const size_t exponent = plain.find_first_of("eE");
    if (error == std::errc::result_out_of_range && exponent != std::string::npos && plain[exponent + 1] == '-') {
        magnitude = 0;
        error = std::errc();
    }
    if (error != std::errc() || stop != plain.data() + plain.size() || !std::isfinite(magnitude)) return false;
    value = number.front() == '-' ? -magnitude : magnitude;
    return true;
}

bool TryReadSpinNumber(const std::string& text, double& value) {
    long double read = 0;
    if (!TryReadSpinNumber(text, read) || std::fabs(read) > std::numeric_limits<double>::max()) return false;
    value = static_cast<double>(read);
    return true;
}

// ----- TsTimerSpeedButton -----

TsTimerSpeedButton::TsTimerSpeedButton(TsSpinButton& owner, bool up) : owner_(owner), up_(up) {}

TsTimerSpeedButton::~TsTimerSpeedButton() = default;

int TsTimerSpeedButton::CurrentState() const {
    if (down_) return 2;
    return MouseInside ? 1 : 0;
}

void TsTimerSpeedButton::MouseDown() {
    down_ = true;
    if (!AutoRepeat) return;
    if (!repeatTimer_) {
        repeatTimer_ = std::make_unique<TTimer>(nullptr);
        repeatTimer_->SetOnTimer([this](TObject* sender) { TimerTick(sender); });
    }
    repeatTimer_->SetEnabled(false);
    repeatTimer_->SetInterval(kFirstRepeatDelay);
    repeatTimer_->SetEnabled(true);
}

void TsTimerSpeedButton::MouseUp(bool overButton) {
    down_ = false;
    if (repeatTimer_) repeatTimer_->SetEnabled(false);
    if (overButton) owner_.ButtonClick(*this);
}

bool TsTimerSpeedButton::Repeating() const {
    return repeatTimer_ && repeatTimer_->Enabled();
}

void TsTimerSpeedButton::TimerTick(TObject*) {
    repeatTimer_->SetInterval(kRepeatInterval);
    if (!owner_.MouseCapture()) return;
    try {
        owner_.ButtonClick(*this);
    } catch (...) {
        repeatTimer_->SetEnabled(false);
        throw;
    }
}

TColor TsTimerSpeedButton::ArrowColor() const {
    TsEdit* edit = owner_.OwnerEdit();
    TsSkinManager* manager = edit != nullptr ? edit->SkinData().GetSkinManager() : nullptr;
    int index = manager != nullptr ? GetSectionIndex(manager, kSpinSection) : -1;
    if (edit != nullptr && edit->SkinData().IsSkinned() && index >= 0 && !edit->SkinData().CustomFont()) {
        if (CurrentState() == 0) {
            if (const TsGeneralData* own = edit->SkinData().Section()) return static_cast<TColor>(own->FontColor);
        }
        if (const TsGeneralData* section = SpinSectionRecord(manager, index))
            return static_cast<TColor>(section->StateCount > 1 ? section->HotFontColor : section->FontColor);
    }
    return owner_.Enabled() ? owner_.Font().Color() : clGrayText;
}

void TsTimerSpeedButton::DrawArrow(TCanvas& canvas, TColor color, RECT r) const {
    // The press shows in the face alone: the arrow keeps its place.
    const int x0 = r.left + ((r.right - r.left) - 9) / 2;
    const int y0 = r.top + ((r.bottom - r.top) - 5) / 2;
    POINT up[] = {{x0 + 1, y0 + 4}, {x0 + 7, y0 + 4}, {x0 + 4, y0 + 1}};
    POINT down[] = {{x0 + 1, y0 + 1}, {x0 + 7, y0 + 1}, {x0 + 4, y0 + 4}};
    canvas.Pen().SetColor(color);
    canvas.Brush().SetStyle(bsSolid);
    canvas.Brush().SetColor(color);
    canvas.Polygon(up_ ? std::span<const POINT>(up) : std::span<const POINT>(down));
}

void TsTimerSpeedButton::PaintTo(HDC dc, POINT at, const TsBackgroundSource& backdrop) {
    if (Width() <= 0 || Height() <= 0) return;
    auto face = NewPf32Bitmap(Width(), Height());
    RECT r{0, 0, Width(), Height()};
    TsEdit* edit = owner_.OwnerEdit();
    TsSkinManager* manager = edit != nullptr ? edit->SkinData().GetSkinManager() : nullptr;
    int index = manager != nullptr && edit->SkinData().IsSkinned() ? GetSectionIndex(manager, kSpinSection) : -1;
    if (index >= 0) {
        // What lies behind shows through the section's transparent parts.
        if (backdrop.Valid && backdrop.Bmp != nullptr)
            BitBlt(face->Canvas().Handle(), 0, 0, Width(), Height(), backdrop.Bmp->Canvas().Handle(), backdrop.X,
                   backdrop.Y, SRCCOPY);
        PaintSkinSection(index, kSpinSection, backdrop, CurrentState(), r, POINT{backdrop.X, backdrop.Y}, *face,
                         manager);
    } else {
        face->Canvas().Brush().SetColor(clBtnFace);
        face->Canvas().FillRect(r);
        DrawEdge(face->Canvas().Handle(), &r, down_ ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    }
    if (glyph_->Empty()) {
        DrawArrow(face->Canvas(), ArrowColor(), RECT{0, 0, Width(), Height()});
    } else {
        // The picture centred, a pixel further while held down.
        const int x = (Width() - glyph_->Width()) / 2, y = (Height() - glyph_->Height()) / 2;
        DrawTransparentGlyph(*glyph_, *face, RECT{x, y, x + glyph_->Width(), y + glyph_->Height()}, 1, owner_.Enabled(),
                             1u << dkBlended, CurrentState(), 0, down_ ? 1 : 0);
    }
    if (ShowFocus) {
        RECT focus{3, 3, Width() - 3, Height() - 3};
        if (down_) OffsetRect(&focus, 1, 1);
        DrawFocusRect(face->Canvas().Handle(), &focus);
    }
    if (fadeFrom_ != nullptr && fadeFrom_->Width() == Width() && fadeFrom_->Height() == Height()) {
        // The frame: the picture the fade started from, giving way to the new look.
        auto frame = NewPf32Bitmap(Width(), Height());
        BitBlt(frame->Canvas().Handle(), 0, 0, Width(), Height(), fadeFrom_->Canvas().Handle(), 0, 0, SRCCOPY);
        BlendBitmaps(*frame, *face, FadeFrameAlpha(fadeLevel_, fadeSteps_));
        face = std::move(frame);
    }
    BitBlt(dc, at.x, at.y, Width(), Height(), face->Canvas().Handle(), 0, 0, SRCCOPY);
    shownFace_ = std::move(face);
}

const TsGeneralData* TsTimerSpeedButton::SkinnedSection() const {
    TsEdit* edit = owner_.OwnerEdit();
    if (edit == nullptr || !edit->SkinData().IsSkinned()) return nullptr;
    TsSkinManager* manager = edit->SkinData().GetSkinManager();
    return manager != nullptr ? SpinSectionRecord(manager, GetSectionIndex(manager, kSpinSection)) : nullptr;
}

void TsTimerSpeedButton::LookChanged(TacAnimatEvent event) {
    const TsGeneralData* section = SkinnedSection();
    TsEdit* edit = owner_.OwnerEdit();
    const bool half = event == aeMouseDown || event == aeMouseUp;
    const int steps = section != nullptr ? (half ? section->FadingIterations / 2 : section->FadingIterations) : 0;
    const bool canFade = section != nullptr && section->FadingEnabled && steps > 0 && !SkinLoading && !FadingStopped &&
                         AnimatEventAllowed(event, 1u << aeGlobalDef, edit->SkinData().GetSkinManager()) &&
                         shownFace_ != nullptr && shownFace_->Width() == Width() && shownFace_->Height() == Height() &&
                         owner_.HandleAllocated() && IsWindowVisible(owner_.Handle());
    if (!canFade) {
        StopFade();
        return;
    }
    // From what shows now, a fade's frame included: a fade turned back goes on from there.
    fadeFrom_ = std::move(shownFace_);
    fadeSteps_ = steps;
    fadeLevel_ = 1;
    if (!fadeTimer_) {
        fadeTimer_ = std::make_unique<TTimer>(nullptr);
        fadeTimer_->SetInterval(kFadeFrameInterval);
        fadeTimer_->SetOnTimer([this](TObject*) { FadeTick(); });
    }
    fadeTimer_->SetEnabled(false);
    fadeTimer_->SetEnabled(true);
}

void TsTimerSpeedButton::FadeTick() {
    if (++fadeLevel_ > fadeSteps_) StopFade();
    owner_.Invalidate();
}

void TsTimerSpeedButton::StopFade() {
    if (fadeTimer_) fadeTimer_->SetEnabled(false);
    fadeFrom_.reset();
}

// ----- TsSpinButton -----

TsSpinButton::TsSpinButton(TComponent* owner)
    : TWinControl(owner), upButton_(CreateButton(true)), downButton_(CreateButton(false)) {
    SetControlStyle(ControlStyle() & ~(csAcceptsControls | csSetCaption));
    SetTabStop(false);
    focusedButton_ = upButton_.get();
    SetBounds(Left(), Top(), 18, Height());
}

TsSpinButton::~TsSpinButton() = default;

std::unique_ptr<TsTimerSpeedButton> TsSpinButton::CreateButton(bool up) {
    auto button = std::make_unique<TsTimerSpeedButton>(*this, up);
    button->AutoRepeat = true;
    return button;
}

void TsSpinButton::SetUpGlyph(TBitmap* value) {
    upButton_->Glyph().Assign(value);
    Invalidate();
}

void TsSpinButton::SetDownGlyph(TBitmap* value) {
    downButton_->Glyph().Assign(value);
    Invalidate();
}

void TsSpinButton::ClearGlyphs() {
    upButton_->Glyph().SetSize(0, 0);
    downButton_->Glyph().SetSize(0, 0);
}

TsEdit* TsSpinButton::OwnerEdit() const {
    return dynamic_cast<TsEdit*>(Owner());
}

void TsSpinButton::SetFocusControl(TWinControl* value) {
    if (focusControl_ != nullptr) focusControl_->RemoveFreeNotification(this);
    focusControl_ = value;
    if (value != nullptr) value->FreeNotification(this);
}

void TsSpinButton::Notification(TComponent* component, TOperation operation) {
    TWinControl::Notification(component, operation);
    if (operation == TOperation::opRemove && component == focusControl_) focusControl_ = nullptr;
}

// The halves are not laid out while the spin button is read: now they are.
void TsSpinButton::Loaded() {
    TWinControl::Loaded();
    SetBounds(Left(), Top(), Width(), Height());
}

void TsSpinButton::SetBounds(int left, int top, int width, int height) {
    LayoutButtons(width, height);
    TWinControl::SetBounds(left, top, width, height);
}

void TsSpinButton::LayoutButtons(int& width, int& height) {
    if (!upButton_ || !downButton_ || (ComponentState() & csLoading) != 0 || height == 0) return;
    width = std::max(width, kMinSpinWidth);
    upButton_->SetBoundsRect(RECT{0, 0, width, height / 2});
    downButton_->SetBoundsRect(RECT{0, upButton_->Height(), width, height});
}

void TsSpinButton::ButtonClick(TsTimerSpeedButton& button) {
    const TNotifyEvent& handler = button.Up() ? OnUpClick : OnDownClick;
    if (handler) handler(this);
}

void TsSpinButton::SetFocusedButton(TsTimerSpeedButton* button) {
    if (!TabStop() || !CanFocus() || button == focusedButton_) return;
    if (focusedButton_ != nullptr) focusedButton_->ShowFocus = false;
    focusedButton_ = button;
    if (Focused() && button != nullptr) {
        button->ShowFocus = true;
        Invalidate();
    }
}

// The pressed half becomes the focused one, and the focus goes to the edit (or the spin button).
void TsSpinButton::ButtonMouseDown(TsTimerSpeedButton& pressed) {
    SetFocusedButton(&pressed);
    if (focusControl_ != nullptr && focusControl_->TabStop() && focusControl_->CanFocus() && !focusControl_->Focused())
        focusControl_->SetFocus();
    else if (TabStop() && !Focused() && CanFocus())
        SetFocus();
}

TsTimerSpeedButton* TsSpinButton::ButtonAt(int x, int y) const {
    POINT p{x, y};
    RECT up = upButton_->BoundsRect();
    RECT down = downButton_->BoundsRect();
    if (PtInRect(&up, p)) return upButton_.get();
    if (PtInRect(&down, p)) return downButton_.get();
    return nullptr;
}

void TsSpinButton::StopFades() {
    upButton_->StopFade();
    downButton_->StopFade();
}

void TsSpinButton::SetHotButton(TsTimerSpeedButton* button) {
    bool changed = false;
    for (TsTimerSpeedButton* half : {upButton_.get(), downButton_.get()}) {
        const bool inside = half == button;
        if (half->MouseInside == inside) continue;
        half->MouseInside = inside;
        half->LookChanged(inside ? aeMouseEnter : aeMouseLeave);
        changed = true;
    }
    if (changed) Invalidate();
}

void TsSpinButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TWinControl::MouseDown(button, shift, x, y);
    if (button != mbLeft) return;
    TsTimerSpeedButton* pressed = ButtonAt(x, y);
    if (pressed == nullptr) return;
    ButtonMouseDown(*pressed);
    pressedButton_ = pressed;
    SetMouseCapture(true);
    pressed->MouseDown();
    pressed->LookChanged(aeMouseDown);
    Invalidate();
}

void TsSpinButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TWinControl::MouseUp(button, shift, x, y);
    if (button != mbLeft || pressedButton_ == nullptr) return;
    TsTimerSpeedButton* released = pressedButton_;
    pressedButton_ = nullptr;
    SetMouseCapture(false);
    Invalidate();
    released->MouseUp(ButtonAt(x, y) == released);
    released->LookChanged(aeMouseUp);
}

void TsSpinButton::MouseMove(TShiftState shift, int x, int y) {
    TWinControl::MouseMove(shift, x, y);
    SetHotButton(ButtonAt(x, y));
}

TsBackgroundSource TsSpinButton::BackdropOf(const TsTimerSpeedButton& button, POINT at) const {
    TsBackgroundSource backdrop;
    TsEdit* edit = OwnerEdit();
    if (edit == nullptr || !edit->SkinData().CacheBitmap) return backdrop;
    backdrop.Bmp = edit->SkinData().CacheBitmap.get();
    backdrop.X = at.x + button.BoundsRect().left;
    backdrop.Y = at.y + button.BoundsRect().top;
    backdrop.Valid = backdrop.Bmp->Width() > 0;
    return backdrop;
}

void TsSpinButton::PaintButtonsTo(HDC dc, POINT at) {
    upButton_->PaintTo(dc, at, BackdropOf(*upButton_, at));
    POINT below{at.x, at.y + upButton_->Height()};
    downButton_->PaintTo(dc, below, BackdropOf(*downButton_, at));
}

void TsSpinButton::PaintWindow(HDC dc) {
    TsEdit* edit = OwnerEdit();
    // The halves lie over the edit's face where it shows through: its cache at our place.
    int nw = edit != nullptr ? EditNonClientWidth(*edit) : 0;
    POINT inEdit{Left() + nw, Top() + nw};
    upButton_->PaintTo(dc, POINT{0, 0}, BackdropOf(*upButton_, inEdit));
    downButton_->PaintTo(dc, POINT{0, upButton_->Height()}, BackdropOf(*downButton_, inEdit));
}

void TsSpinButton::WndProc(TMessage& message) {
    TsEdit* edit = OwnerEdit();
    switch (message.Msg) {
        case SkinCommandMessage:
            switch (SkinCommandOf(message.WParam)) {
                case scResumePainting: return;
                case scMustPaintingWait:
                    message.Result = edit != nullptr && edit->SkinData().PaintSuspended ? 1 : 0;
                    return;
                case scGetBackground:
                    if (edit != nullptr) {
                        auto* request = reinterpret_cast<TsBackgroundRequest*>(message.LParam);
                        int nw = EditNonClientWidth(*edit);
                        request->Kind = 2;
                        request->Color = static_cast<std::uint32_t>(
                            edit->Perform(SkinCommandMessage, SkinCommandWParam(scGetBackgroundColor), 0));
                        request->Bmp = edit->SkinData().CacheBitmap.get();
                        request->X = Left() + nw;
                        request->Y = Top() + nw;
                        return;
                    }
                    break;
                default: break;
            }
            break;
        case WM_PAINT:
            if (edit != nullptr && !edit->Enabled()) {
                PAINTSTRUCT ps;
                BeginPaint(Handle(), &ps);
                EndPaint(Handle(), &ps);
                return;
            }
            break;
        case WM_ERASEBKGND:
            if (edit != nullptr && !edit->Enabled()) return;
            break;
        case WM_SIZE: {
            int w = Width();
            int h = Height();
            LayoutButtons(w, h);
            if (w != Width() || h != Height()) SetBounds(Left(), Top(), w, h);
            message.Result = 0;
            return;
        }
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            if (focusedButton_ != nullptr) focusedButton_->ShowFocus = message.Msg == WM_SETFOCUS;
            Invalidate();
            break;
        case WM_GETDLGCODE: message.Result = DLGC_WANTARROWS; return;
        case CM_MOUSELEAVE: SetHotButton(nullptr); break;
        default: break;
    }
    TWinControl::WndProc(message);
    if (message.Msg == CM_ENABLEDCHANGED) ClearGlyphs();
}

// ----- TsBaseSpinEdit -----

TsBaseSpinEdit::TsBaseSpinEdit(TComponent* owner) : TsEdit(owner) {
    button_ = new TsSpinButton(this);
    button_->SetVisible(false);
    button_->SetParent(this);
    button_->SetFocusControl(this);
    button_->OnUpClick = [this](TObject*) { StepUp(); };
    button_->OnDownClick = [this](TObject*) { StepDown(); };
    button_->SetVisible(true);
}

TsBaseSpinEdit::~TsBaseSpinEdit() {
    button_ = nullptr;
}

void TsBaseSpinEdit::Loaded() {
    TsEdit::Loaded();
    UpdateEditRect();
    button_->ClearGlyphs();
}

void TsBaseSpinEdit::SetAlignment(TAlignment value) {
    if (value == alignment_) return;
    alignment_ = value;
    RecreateWnd();
}

void TsBaseSpinEdit::CreateParams(TCreateParams& params) {
    TsEdit::CreateParams(params);
    // Single line: the text is a number, a line break has no place in it.
    static constexpr DWORD kAlignStyle[] = {ES_LEFT, ES_RIGHT, ES_CENTER};
    params.Style |= WS_CLIPCHILDREN | kAlignStyle[static_cast<int>(alignment_)];
}

void TsBaseSpinEdit::CreateWnd() {
    TsEdit::CreateWnd();
    PlaceButton();
    UpdateEditRect();
}

// Sizes set before the window exists arrive without WM_SIZE.
void TsBaseSpinEdit::Resize() {
    TsEdit::Resize();
    PlaceButton();
    UpdateEditRect();
}

void TsBaseSpinEdit::UpdateEditRect() {
    if (!HandleAllocated() || button_ == nullptr) return;
    // One line takes margins, not a text rectangle: the text stops where the buttons begin.
    const int right = std::max(ClientWidth() - button_->Left(), 0);
    SendMessage(Handle(), EM_SETMARGINS, EC_RIGHTMARGIN, MAKELONG(0, right));
}

void TsBaseSpinEdit::PlaceButton() {
    if (button_ == nullptr) return;
    button_->SetBounds(Width() - button_->Width() - 4, 0, button_->Width(), Height() - 4);
}

void TsBaseSpinEdit::PrepareCache() {
    // The skin may have come without a command that told the edit (a form's description disables
    // it, then the form makes its skin manager): the face drawn skinned decides the buttons'
    // window too, or the window, which paints nothing while the edit is disabled, stays over the
    // greyed buttons drawn here.
    ShowButtonFor(true);
    TsCtrlSkinData& data = SkinData();
    data.PrepareCacheBitmap();
    TBitmap& cache = *data.CacheBitmap;
    TsBackgroundSource backdrop = data.GetParentBackground();
    int state = PaintState();
    PaintControlFace(data, backdrop, state, RECT{0, 0, Width(), Height()}, POINT{Left(), Top()}, cache, true);
    int frame = EditFrameWidth(*this);
    if (data.CustomColor())
        FillRectWithColor(cache.Canvas().Handle(), RECT{frame, frame, Width() - frame, Height() - frame}, Color());
    PaintText();
    if (!Enabled() || state == 0)
        button_->PaintButtonsTo(cache.Canvas().Handle(), POINT{frame + button_->Left(), frame + button_->Top()});
    if (!Enabled()) ApplyDisabledLook(cache, DisabledKind(), Color(), backdrop, POINT{Left(), Top()});
    data.BackgroundDirty = false;
}

void TsBaseSpinEdit::PaintText() {
    if (alignment_ == taLeftJustify) {
        TsEdit::PaintText();
        return;
    }
    int inset = (BorderStyle() == bsNone ? 0 : (Ctl3D() ? 1 : 0) + 1);
    if (BevelKind() != bkNone) inset += (BevelInner() != bvNone ? 1 : 0) + (BevelOuter() != bvNone ? 1 : 0);
    RECT r{inset + 1, inset + 1, Width() - inset - button_->Width(), Height() - inset};
    UINT flags = DT_SINGLELINE | DT_NOPREFIX | (TextAlignFlags(*this, alignment_) & ~DT_VCENTER);
    WriteCacheText(r, flags);
}

namespace {

// The control characters the edit answers by changing its text: Backspace, Ctrl+V, Ctrl+X and
// Ctrl+Z.
bool ChangesText(char16_t key) {
    return key == 8 || key == 0x16 || key == 0x18 || key == 0x1A;
}

}  // namespace

bool TsBaseSpinEdit::AcceptsChar(char16_t& key) {
    bool control = key < 32;
    bool valid =
        key == '+' || key == '-' || (key >= '0' && key <= '9') || key == kSpinSeparator || (control && key != 13);
    if (!editorEnabled_ && valid) valid = control && !ChangesText(key);
    return valid;
}

void TsBaseSpinEdit::KeyPress(char16_t& key) {
    char16_t copy = key;
    bool valid = AcceptsChar(copy);
    key = copy;  // a separator key may have become the one the value is read with
    if (valid && key != 0) TsEdit::KeyPress(key);
    if (valid) return;
    // Refused keys go no further: passed on, a letter reached the number with its beep.
    key = 0;
    MessageBeep(0);
}

void TsBaseSpinEdit::KeyDown(WORD& key, TShiftState shift) {
    TsEdit::KeyDown(key, shift);
    // Without the editor the number changes by stepping alone: Delete, Shift+Delete (cut) and
    // Shift+Insert (paste) are refused.
    bool pastes = key == VK_INSERT && (shift & ssShift) != 0;
    if ((key == VK_DELETE || pastes) && !editorEnabled_) {
        key = 0;
        MessageBeep(0);
        return;
    }
    if (key == VK_UP)
        StepUp();
    else if (key == VK_DOWN)
        StepDown();
    if (key != 0) UpdateEditRect();
}

void TsBaseSpinEdit::PassSkinCommandToButtons(TMessage& message) {
    int command = SkinCommandOf(message.WParam);
    button_->Perform(message.Msg, message.WParam, message.LParam);
    if (command == scSkinLoaded) button_->SetEnabled(true);
    button_->ClearGlyphs();
    // An edit disabled before the skin came has its buttons still shown; they would cover the
    // disabled look. The manager marks the skin active only after this command: the command
    // says which way it goes.
    ShowButtonFor(command != scSkinRemoved);
    button_->Invalidate();
    UpdateEditRect();
}

void TsBaseSpinEdit::FollowEnabled() {
    button_->SetEnabled(Enabled());
    if (SkinData().IsSkinned()) ShowButtonFor(true);
}

// Skinned, the disabled look (buttons included) is in the edit's cache, so the buttons show
// only while the edit is enabled; unskinned they draw their own disabled look.
void TsBaseSpinEdit::ShowButtonFor(bool skinned) {
    button_->SetVisible(!skinned || Enabled());
}

void TsBaseSpinEdit::WndProc(TMessage& message) {
    if (message.Msg == SkinCommandMessage) {
        int command = SkinCommandOf(message.WParam);
        if (command == scGetBackgroundColor && SkinData().IsSkinned()) {
            message.Result = static_cast<LRESULT>(SkinData().GetBackgroundColor(0, Handle()));
            return;
        }
        if (command == scGetBackground && SkinData().IsSkinned()) {
            SkinData().FillBackgroundRequest(*reinterpret_cast<TsBackgroundRequest*>(message.LParam), 0, Handle());
            return;
        }
    }
    TsEdit::WndProc(message);
    if (button_ == nullptr) return;
    switch (message.Msg) {
        case SkinCommandMessage:
            switch (SkinCommandOf(message.WParam)) {
                case scSkinLoaded:
                case scSkinRemoved:
                case scRefreshFromSkin:
                    if (IsOwnManagerCommand(message, SkinData())) PassSkinCommandToButtons(message);
                    break;
                case scResumePainting: button_->Repaint(); break;
                default: break;
            }
            break;
        case WM_SIZE:
            UpdateEditRect();
            PlaceButton();
            break;
        case CM_FONTCHANGED: UpdateEditRect(); break;
        case WM_SETFOCUS:
            if (AutoSelect()) SelectAll();
            break;
        case WM_PAINT:
            // The halves are painted anew with the edit, in their present look.
            if (SkinData().IsSkinned() && !SkinData().CheckUpdating() && Enabled()) {
                button_->StopFades();
                button_->Invalidate();
            }
            break;
        case CM_ENABLEDCHANGED: FollowEnabled(); break;
        case CM_COLORCHANGED:
            if (SkinData().CustomColor() && SkinData().IsSkinned()) PrepareCache();
            if (HandleAllocated()) RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
            break;
        case CM_MOUSEENTER:
        case CM_MOUSELEAVE:
            button_->UpButton().MouseInside = false;
            button_->DownButton().MouseInside = false;
            button_->StopFades();
            button_->Invalidate();
            break;
        default: break;
    }
}

// ----- TsDecimalSpinEdit -----

TsDecimalSpinEdit::TsDecimalSpinEdit(TComponent* owner) : TsBaseSpinEdit(owner) {}

long double TsDecimalSpinEdit::ClampToBounds(long double value) const {
    // Bounds that enclose a range hold the value inside it, a bound of 0 among them.
    if (minValue_ < maxValue_) return std::clamp(value, minValue_, maxValue_);
    // The maximum first, so with crossed bounds the minimum wins every time and a bounded value
    // stays as it is when bounded again.
    if (maxValue_ != 0 && value > maxValue_) value = maxValue_;
    if (minValue_ != 0 && value < minValue_) value = minValue_;
    return value;
}

void TsDecimalSpinEdit::WriteText(const std::string& text) {
    if (HandleAllocated())
        SendMessage(Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    else
        SetText(text);
}

// The stored value is limited exactly as the text shows it, so Value never disagrees with
// what the user sees.
void TsDecimalSpinEdit::SetValue(long double value) {
    if (!std::isfinite(value)) value = 0;
    value_ = ClampToBounds(value);
    writingText_ = true;
    ScopeExit written([this] { writingText_ = false; });
    if (!typing_) {
        // The change event tells of a changed text: a value shown as before fires none (the
        // preview's page box would render its page again).
        const std::string shown = SpinValueText(value_, decimalPlaces_);
        if (shown == Text()) return;
        WriteText(shown);
        if ((ComponentState() & csLoading) == 0 && OnChange) OnChange(this);
    }
}

long double TsDecimalSpinEdit::Value() {
    if (!typing_) return value_;
    long double typed = 0;
    return TryReadSpinNumber(Text(), typed) ? typed : 0;
}

void TsDecimalSpinEdit::SetDecimalPlaces(int value) {
    if (value == decimalPlaces_) return;
    decimalPlaces_ = value;
    SetValue(ClampToBounds(Value()));
}

void TsDecimalSpinEdit::UpdateText() {
    writingText_ = true;
    if (!typing_) WriteText(SpinValueText(ClampToBounds(value_), decimalPlaces_));
    writingText_ = false;
}

// The window's own text changes are the edit's; OnChange comes from SetValue then.
void TsDecimalSpinEdit::Change() {
    if (writingText_) return;
    TsBaseSpinEdit::Change();
}

// Text that is not (yet) a number, such as "", "-", "+", "." or "-.", reads as 0 while typed.
void TsDecimalSpinEdit::ApplyTyping() {
    if ((ComponentState() & csLoading) != 0 || writingText_) return;
    long double typed = 0;
    if (!TryReadSpinNumber(Text(), typed)) typed = 0;
    typing_ = true;
    ScopeExit typingDone([this] { typing_ = false; });
    SetValue(typed);
}

void TsDecimalSpinEdit::Paste(TMessage& message) {
    if (!EditorEnabled() || ReadOnly()) return;
    long double before = Value();
    TsBaseSpinEdit::WndProc(message);
    long double pasted = 0;
    if (TryReadSpinNumber(Text(), pasted)) return;
    // The previous value in its shortest form.
    WriteText(GeneralNumberText(before, kRestoredDigits));
}

void TsDecimalSpinEdit::WndProc(TMessage& message) {
    switch (message.Msg) {
        case CM_CHANGED:
            TsBaseSpinEdit::WndProc(message);
            ApplyTyping();
            return;
        case CM_EXIT:
            TsBaseSpinEdit::WndProc(message);
            if (ClampToBounds(Value()) != Value()) SetValue(Value());
            UpdateText();
            return;
        case CM_MOUSEWHEEL:
            TsBaseSpinEdit::WndProc(message);
            if (ReadOnly() || message.Result != 0) return;
            SetValue(Value() + (MouseWheelDelta(message.WParam) / 120) * increment_);
            message.Result = 1;
            return;
        case WM_PASTE: Paste(message); return;
        case WM_CUT:
            if (EditorEnabled() && !ReadOnly()) TsBaseSpinEdit::WndProc(message);
            return;
        default: TsBaseSpinEdit::WndProc(message);
    }
}

bool TsDecimalSpinEdit::AcceptsChar(char16_t& key) {
    if (key == 27 || (key == 8 && EditorEnabled())) return true;
    if (key == 13) {
        key = 0;
        return false;
    }
    const std::string& text = Text();
    bool separator = useSystemDecSeparator_ ? key == kSpinSeparator : (key == ',' || key == '.');
    // Either separator key types the one the value is read with.
    if (separator) key = kSpinSeparator;
    bool sign = key == '+' || key == '-';
    bool valid = separator || sign || (key >= '0' && key <= '9') || key < 32;
    int caret = HandleAllocated() ? SelStart() : static_cast<int>(text.size());
    int selection = HandleAllocated() ? SelLength() : 0;
    size_t signAt = text.find_first_of("+-");
    bool signAtOrAfterCaret = signAt != std::string::npos && static_cast<int>(signAt) >= caret;
    bool wholeSelected = selection > 0 && selection >= static_cast<int>(text.size());
    if (separator &&
        (decimalPlaces_ <= 0 || text.find(static_cast<char>(key)) != std::string::npos || signAtOrAfterCaret))
        valid = false;
    if (sign && !((caret == 0 && signAt == std::string::npos) || wholeSelected)) valid = false;
    if (!EditorEnabled()) valid = false;
    if (!valid) key = 0;
    return valid;
}

void TsDecimalSpinEdit::StepUp() {
    if (ReadOnly()) {
        MessageBeep(0);
        return;
    }
    long double current = Value();
    if (OnUpClick)
        OnUpClick(this);
    else
        SetValue(current + increment_);
}

void TsDecimalSpinEdit::StepDown() {
    if (ReadOnly()) {
        MessageBeep(0);
        return;
    }
    long double current = Value();
    if (OnDownClick)
        OnDownClick(this);
    else
        SetValue(current - increment_);
}

}  // namespace parch
