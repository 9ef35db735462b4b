/*
 * Turns PDF colour values in Lab, CalRGB, Separation and DeviceN spaces, and CMYK inks, into
 * packed display colours and PostScript colour operators. Separation and DeviceN spaces read their
 * colorant names, alternate space and tint transform from the space array through one shared
 * helper. SetTint and SetColor then evaluate the transform, pick a conversion by alternate name
 * and output count, and cache the result for each input. Lab values convert through
 * TPDFSimpleColorManager, whose white point and a/b range are shared state that
 * TPDFLabColorSpace::ToRGB overwrites before each conversion. CalRGB builds a littleCMS
 * XYZ-to-sRGB transform once in LoadFromArray and applies gamma, matrix and white adaptation
 * before it in ToRGB.
 */
#include "pdf/graphics/ScrivletColor.h"

#include <algorithm>
#include <cmath>

#include <lcms2.h>

#include "base/Exceptions.h"
#include "base/NumberText.h"
#include "pdf/core/ScrivletStructure.h"

namespace parch {

namespace {

// Clamps to 0..1, so 1.7 gives 1 and -0.2 gives 0.
double ClampUnit(double value) {
    if (!(value >= 0)) return 0;  // below 0 or not a number
    if (value > 1) return 1;
    return value;
}

// Round half to even of a channel 0..1 times 255.
std::int32_t Channel(double value) {
    // For example 0.5 gives 127.5, which rounds to the even 128 under the default rounding mode.
    return static_cast<std::int32_t>(std::nearbyint(ClampUnit(value) * 255));
}

// A reference resolved through the callback when one is assigned, else through the structure.
TPDFObject* Resolve(const TPDFResolveEvent& onResolve, TPDFObject* object) {
    // Null and non-reference objects pass through unchanged, so callers can resolve any array item
    // or dictionary value without checking its kind first.
    if (!object || object->Kind != kPDFKindIndRef) return object;
    auto* reference = static_cast<TPDFIndRef*>(object);
    return onResolve ? onResolve(reference) : reference->Resolve();
}

const TPDFName* NameOf(const TPDFObject* object) {
    return object && object->Kind == kPDFKindName ? static_cast<const TPDFName*>(object) : nullptr;
}

// An array of exactly `count` numbers into `values`; false (and nothing stored) otherwise.
bool ReadNumbers(const TPDFObject* object, double* values, int count) {
    const TPDFArray* array = AsArray(const_cast<TPDFObject*>(object));
    // On a wrong count or a non-number item, `values` is left untouched, so defaults the caller
    // set beforehand survive.
    if (!array || array->GetCount() != count || !array->IsNumberArray()) return false;
    for (int i = 0; i < count; ++i) values[i] = AsNumber(array->GetItem(i))->GetValue();
    return true;
}

// ICCBased is left here only when LoadAlternateAndTransform could not map the profile to a device
// name; three outputs are then read as RGB.
bool IsRGBAlternate(const std::string& name) {
    return name == "DeviceRGB" || name == "CalRGB" || name == "ICCBased";
}

// The alternate space (item 2) and the tint transform (item 3) of a Separation or DeviceN array.
void LoadAlternateAndTransform(TPDFArray* array, const TPDFResolveEvent& onResolve, std::string& alternateName,
                               std::unique_ptr<TPDFLabColorSpace>& labSpace,
                               std::unique_ptr<TPDFFunction>& tintTransform) {
    const int count = array->GetCount();
    // Item 2 is either a bare family name or an array whose first item names the family.
    if (count > 2) {
        TPDFObject* alternate = Resolve(onResolve, array->GetItem(2));
        if (const TPDFName* name = NameOf(alternate)) {
            alternateName = name->NameBytes;
        } else if (TPDFArray* space = AsArray(alternate)) {
            if (const TPDFName* first = NameOf(Resolve(onResolve, space->GetItem(0)))) alternateName = first->NameBytes;
            // For an ICCBased profile, /Alternate wins over /N; an N of 1, 3 or 4 maps to the
            // device space, so N 4 sends four outputs down the CMYK path, and any other N keeps
            // the name ICCBased.
            if (alternateName == "ICCBased" && space->GetCount() > 1) {
                if (const TPDFStream* profile = AsStream(Resolve(onResolve, space->GetItem(1)))) {
                    const TPDFDictionary* dictionary = profile->StreamDict;
                    if (const TPDFName* replacement =
                            NameOf(Resolve(onResolve, dictionary ? dictionary->GetValue("Alternate") : nullptr))) {
                        alternateName = replacement->NameBytes;
                    } else if (const TPDFNumeric* components =
                                   AsNumber(Resolve(onResolve, dictionary ? dictionary->GetValue("N") : nullptr))) {
                        switch (components->GetInteger()) {
                            case 1: alternateName = "DeviceGray"; break;
                            case 3: alternateName = "DeviceRGB"; break;
                            case 4: alternateName = "DeviceCMYK"; break;
                            default: break;
                        }
                    }
                }
            } else if (alternateName == "Lab" && space->GetCount() > 1) {
                // Only a Lab array gets its own space, so its WhitePoint and Range are kept; a
                // bare /Lab name leaves labSpace null.
                labSpace = std::make_unique<TPDFLabColorSpace>();
                labSpace->OnResolve = onResolve;
                labSpace->LoadFromArray(space);
            }
        }
    }
    // With fewer than four items, tintTransform is not touched, which is why both LoadFromArray
    // methods reset it first.
    if (count >= 4) tintTransform = CreatePDFFunction(Resolve(onResolve, array->GetItem(3)));
}

std::string RGBPostScript(double r, double g, double b) {
    // Each number already ends in a space, so the operands concatenate directly before the
    // operator.
    return FormatPSNumber(r) + FormatPSNumber(g) + FormatPSNumber(b) + "setrgbcolor";
}

}  // namespace

TColor PackColor(double r, double g, double b) {
    // Red lands in the low byte and blue in bits 16 to 23: r 1, g 0.5, b 0 gives 255 + (128 << 8)
    // = 0x0080FF.
    return (Channel(b) << 16) + (Channel(g) << 8) + Channel(r);
}

std::string FormatPSNumber(double value) {
    // The trailing space lets numbers be joined into operand lists; SetColor also uses these
    // strings as its cache key.
    return FloatToPDFStr(3, value) + " ";
}

// ---- TPDFSimpleColorManager

void TPDFSimpleColorManager::CMYKToRGB(const TPDFCMYKValue& cmyk, TPDFRGBValue& rgb) {
    // Without AccurateCMYK the simple formula is used; otherwise each channel is a 16-term
    // multilinear polynomial in C, M, Y and K.
    if (!AccurateCMYK) {
        rgb = SimpleCMYKToRGB(cmyk);
        return;
    }
    // Results are not clamped here; PackColor clamps each channel later. With C = M = Y = K = 0,
    // only the constant term remains, so r, g and b are all 1.
    const double c = cmyk.C, m = cmyk.M, y = cmyk.Y, k = cmyk.K;
    // The multilinear terms in the order of the table: 1, C, M, Y, K, CM, CY, CK, MY, MK, YK,
    // CMY, CMK, CYK, MYK, CMYK.
    const double terms[16] = {1,     c,     m,     y,         k,         c * m,     c * y,     c * k,
                              m * y, m * k, y * k, c * m * y, c * m * k, c * y * k, m * y * k, c * m * y * k};
    static constexpr double kR[16] = {1,      -1,     -0.0745, 0,      -0.8627, 0.2549, 0,      0.8627,
                                      0.0039, 0.0784, -0.0275, 0.0275, -0.2588, 0.0275, 0.0157, -0.0471};
    static constexpr double kG[16] = {1,      -0.3216, -1,     -0.051,  -0.8784, 0.5138, 0.0236,  0.2588,
                                      0.1608, 0.8784,  0.0314, -0.1137, -0.451,  0.0117, -0.1412, 0.0784};
    static constexpr double kB[16] = {1,     -0.0627, -0.451, -1,      -0.8745, 0.0862,  0.5176,  0.0784,
                                      0.451, 0.3255,  0.8745, -0.3176, -0.0941, -0.5333, -0.3255, 0.3255};
    double r = 0, g = 0, b = 0;
    for (int i = 0; i < 16; ++i) {
        r += kR[i] * terms[i];
        g += kG[i] * terms[i];
        b += kB[i] * terms[i];
    }
    rgb = {r, g, b};
}

TPDFRGBValue SimpleCMYKToRGB(const TPDFCMYKValue& cmyk) {
    // Each channel is 1 - min(1, v(1 - K) + K): C 0.5 with K 0.2 gives 0.4 + 0.2 = 0.6, so R is
    // 0.4; K 1 gives black whatever C, M and Y are.
    const auto channel = [&cmyk](double value) { return 1 - std::min(1.0, value * (1 - cmyk.K) + cmyk.K); };
    return {channel(cmyk.C), channel(cmyk.M), channel(cmyk.Y)};
}

TColor TPDFSimpleColorManager::RGBToColor(const TPDFRGBValue& rgb) {
    return PackColor(rgb.R, rgb.G, rgb.B);
}

void TPDFSimpleColorManager::LabToRGB(const TPDFLabValue& lab, TPDFRGBValue& rgb) {
    // Values that are not numbers become the lower bound.
    const auto clamp = [](double value, double low, double high) {
        if (!(value >= low)) return low;
        return value > high ? high : value;
    };
    // The a and b ranges come from SetABRange, so they are whatever the last space to call it set.
    const double L = clamp(lab.L, 0, 100);
    const double a = clamp(lab.a, ABRange[0], ABRange[1]);
    const double b = clamp(lab.b, ABRange[2], ABRange[3]);
    // Inverse CIE Lab: L 100 with a = b = 0 gives fy = fx = fz = 1, so X, Y and Z equal the white
    // point.
    const double fy = (L + 16) / 116;
    const double fx = fy + a / 500;
    const double fz = fy - b / 200;
    // The inverse of the Lab f function, linear below 6/29 with slope 3·(6/29)² = 108/841.
    const auto g = [](double t) { return t >= 6.0 / 29.0 ? t * t * t : (t - 4.0 / 29.0) * 108.0 / 841.0; };
    const double X = g(fx) * WhitePoint[0];
    const double Y = g(fy) * WhitePoint[1];
    const double Z = g(fz) * WhitePoint[2];
    const auto gamma = [](double v) {
        // The sRGB transfer curve; ClampUnit then cuts out-of-gamut values to 0..1. With the
        // default white, L 100 gives about 3.0802 - 1.5372 - 0.5430 = 1.0 for red, so white stays
        // white.
        v = v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
        return ClampUnit(v);
    };
    // sRGB's primaries, as the gamma above is sRGB's (Adobe RGB's wider green gave out-of-gamut
    // greens a red they do not have)
    rgb.R = gamma(3.2406 * X - 1.5372 * Y - 0.4986 * Z);
    rgb.G = gamma(-0.9689 * X + 1.8758 * Y + 0.0415 * Z);
    rgb.B = gamma(0.0557 * X - 0.2040 * Y + 1.0570 * Z);
}

bool TPDFSimpleColorManager::SetWhitePoint(double x, double y, double z) {
    // Only positive X and Z with Y exactly 1 are accepted; anything else restores
    // kDefaultWhitePoint and returns false.
    if (x > 0 && y == 1 && z > 0) {
        WhitePoint[0] = x;
        WhitePoint[1] = 1.0;
        WhitePoint[2] = z;
        return true;
    }
    std::copy(std::begin(kDefaultWhitePoint), std::end(kDefaultWhitePoint), WhitePoint);
    return false;
}

void TPDFSimpleColorManager::SetABRange(double aMin, double aMax, double bMin, double bMax) {
    // The bounds are stored as given and apply to every later LabToRGB until the next call.
    ABRange[0] = aMin;
    ABRange[1] = aMax;
    ABRange[2] = bMin;
    ABRange[3] = bMax;
}

// ---- TPDFLabColorSpace

void TPDFLabColorSpace::LoadFromArray(TPDFArray* array) {
    // Expects [/Lab dict]; shorter arrays or a non-dictionary second item leave all fields
    // unchanged.
    if (!array || array->GetCount() < 2) return;
    const TPDFDictionary* dictionary = AsDictionary(Resolve(OnResolve, array->GetItem(1)));
    if (!dictionary) return;
    ReadNumbers(Resolve(OnResolve, dictionary->GetValue("WhitePoint")), WhitePoint, 3);
    // Range is reset to -100..100 before it is read, so a missing or malformed /Range gives the
    // default and not an earlier load's values.
    Range[0] = -100;
    Range[1] = 100;
    Range[2] = -100;
    Range[3] = 100;
    ReadNumbers(Resolve(OnResolve, dictionary->GetValue("Range")), Range, 4);
}

double TPDFLabColorSpace::DecodeA(std::int32_t sample, double maximum) const {
    if (maximum == 0) throw EZeroDivide("Floating point division by zero");
    // Linear decode of a sample against its maximum: with Range -100..100, sample 128 of 255 gives
    // -100 + 200·128/255 ≈ 0.39. A zero maximum throws instead of dividing.
    return Range[0] + (Range[1] - Range[0]) * sample / maximum;
}

double TPDFLabColorSpace::DecodeB(std::int32_t sample, double maximum) const {
    if (maximum == 0) throw EZeroDivide("Floating point division by zero");
    return Range[2] + (Range[3] - Range[2]) * sample / maximum;
}

TColor TPDFLabColorSpace::ToColor(const TPDFLabValue& lab, TPDFColorManager& manager) const {
    return manager.RGBToColor(ToRGB(lab, manager));
}

TPDFRGBValue TPDFLabColorSpace::ToRGB(const TPDFLabValue& lab, TPDFColorManager& manager) const {
    // Only the simple manager gets its white point and range set here; other managers convert with
    // their own state.
    if (auto* simple = dynamic_cast<TPDFSimpleColorManager*>(&manager)) {
        // Every Lab conversion runs with the default white point (0.9505, 1, 1.089), although
        // LoadFromArray reads /WhitePoint: the conversion has no chromatic adaptation, so a
        // space's D50 white point taken as it is would turn its whites yellow. The rejected
        // white point restores the default, as the original's hand-over of a Y of -5 does.
        simple->SetWhitePoint(WhitePoint[0], -5.0, WhitePoint[2]);
        simple->SetABRange(Range[0], Range[1], Range[2], Range[3]);
    }
    TPDFRGBValue rgb;
    manager.LabToRGB(lab, rgb);
    return rgb;
}

// ---- TPDFCalRGBColorSpace

TPDFCalRGBColorSpace::TPDFCalRGBColorSpace() = default;

TPDFCalRGBColorSpace::~TPDFCalRGBColorSpace() {
    // transform_ is owned by this object and deleted only here.
    if (transform_) cmsDeleteTransform(static_cast<cmsHTRANSFORM>(transform_));
}

void TPDFCalRGBColorSpace::LoadFromArray(TPDFArray* array) {
    // An existing transform makes any later load return at once, so the dictionary is read only by
    // the first successful load.
    if (!array || array->GetCount() < 2 || transform_) return;
    const TPDFDictionary* dictionary = AsDictionary(Resolve(OnResolve, array->GetItem(1)));
    if (!dictionary) return;
    // /WhitePoint is required; /Gamma and /Matrix are optional and keep their current values when
    // missing or malformed.
    if (!ReadNumbers(Resolve(OnResolve, dictionary->GetValue("WhitePoint")), WhitePoint, 3)) return;
    ReadNumbers(Resolve(OnResolve, dictionary->GetValue("Gamma")), Gamma, 3);
    ReadNumbers(Resolve(OnResolve, dictionary->GetValue("Matrix")), Matrix, 9);
    // A non-positive white component leaves transform_ null, so ToRGB then returns the clamped
    // inputs unchanged.
    if (!(WhitePoint[0] > 0 && WhitePoint[1] > 0 && WhitePoint[2] > 0)) return;
    cmsHPROFILE xyz = cmsCreateXYZProfile();
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    if (xyz && srgb)
        transform_ = cmsCreateTransform(xyz, TYPE_XYZ_DBL, srgb, TYPE_RGB_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    // Both profiles are closed once the transform exists, which littleCMS allows; a failed
    // creation leaves transform_ null.
    if (xyz) cmsCloseProfile(xyz);
    if (srgb) cmsCloseProfile(srgb);
}

TPDFRGBValue TPDFCalRGBColorSpace::ToRGB(double a, double b, double c) const {
    const double components[3] = {ClampUnit(a), ClampUnit(b), ClampUnit(c)};
    if (!transform_) return {components[0], components[1], components[2]};
    double raised[3];
    // A gamma of 0 or less leaves that component linear.
    for (int i = 0; i < 3; ++i) raised[i] = Gamma[i] > 0 ? std::pow(components[i], Gamma[i]) : components[i];
    cmsCIEXYZ xyz{};
    double* const values[3] = {&xyz.X, &xyz.Y, &xyz.Z};
    // Matrix is read as PDF lays it out, [XA YA ZA XB YB ZB XC YC ZC], so row r takes items r, 3 +
    // r and 6 + r; negative XYZ is raised to 0.
    for (int row = 0; row < 3; ++row)
        *values[row] =
            std::max(0.0, Matrix[row] * raised[0] + Matrix[3 + row] * raised[1] + Matrix[6 + row] * raised[2]);
    // from the space's white to the D50 white the profiles connect by, as a colour profile of the
    // space would adapt it
    const cmsCIEXYZ white{WhitePoint[0], WhitePoint[1], WhitePoint[2]};
    cmsCIEXYZ adapted{};
    // If adaptation fails, the unadapted XYZ is converted as it is.
    if (!cmsAdaptToIlluminant(&adapted, &white, cmsD50_XYZ(), &xyz)) adapted = xyz;
    double rgb[3] = {0, 0, 0};
    cmsDoTransform(static_cast<cmsHTRANSFORM>(transform_), &adapted, rgb, 1);
    return {ClampUnit(rgb[0]), ClampUnit(rgb[1]), ClampUnit(rgb[2])};
}

// ---- TPDFSeparationColorSpace

TPDFSeparationColorSpace::TPDFSeparationColorSpace(TPDFSimpleColorManager* manager)
    : Manager(manager ? manager : &ownManager_) {}

void TPDFSeparationColorSpace::LoadFromArray(TPDFArray* array, std::string resourceName) {
    // Every field and the cache are reset first, so a reload never keeps a previous colorant,
    // transform or cached tint.
    ResourceName = std::move(resourceName);
    AlternateName.clear();
    ColorantName.clear();
    TintTransform.reset();
    LabSpace.reset();
    cache_.clear();
    if (!array) return;
    if (array->GetCount() > 1) {
        // A non-name item 1 leaves ColorantName empty.
        if (const TPDFName* name = NameOf(Resolve(OnResolve, array->GetItem(1)))) ColorantName = name->NameBytes;
    }
    LoadAlternateAndTransform(array, OnResolve, AlternateName, LabSpace, TintTransform);
}

namespace {

// A Lab alternate converts through its own space's range (the default one when the alternate
// is a bare name): the shared manager holds whatever range the space converted last gave it.
TPDFRGBValue LabAlternateToRGB(const TPDFDoubleArray& outputs, const TPDFLabColorSpace* space,
                               TPDFSimpleColorManager& manager) {
    // Used when the alternate was a bare /Lab, giving the default range and white point.
    const TPDFLabColorSpace defaultSpace;
    return (space ? *space : defaultSpace).ToRGB({outputs[0], outputs[1], outputs[2]}, manager);
}

// Three outputs of a tint transform in an RGB-like or Lab alternate; other alternates keep the
// defaults.
void ConvertThreeComponents(const TPDFDoubleArray& outputs, const std::string& alternate,
                            const TPDFLabColorSpace* labSpace, TPDFSimpleColorManager& manager, TColor& color,
                            std::string& postScript) {
    // For any other alternate, color and postScript keep the values the caller set before the
    // call.
    if (IsRGBAlternate(alternate)) {
        color = PackColor(outputs[0], outputs[1], outputs[2]);
        postScript = RGBPostScript(outputs[0], outputs[1], outputs[2]);
    } else if (alternate == "Lab") {
        const TPDFRGBValue rgb = LabAlternateToRGB(outputs, labSpace, manager);
        color = manager.RGBToColor(rgb);
        postScript = RGBPostScript(rgb.R, rgb.G, rgb.B);
    }
}

}  // namespace

namespace {

// Inputs clipped to the function's domain, as every PDF function takes them: a tint of 2 on a
// transform of domain [0 1] is the full ink, not an ink beyond it.
TPDFDoubleArray InputsInDomain(const TPDFFunction& function, TPDFDoubleArray inputs) {
    // Domain holds one low/high pair per input; inputs without a pair, or with a pair whose low
    // exceeds its high, pass through unclipped.
    for (std::size_t i = 0; i < inputs.size() && 2 * i + 1 < function.Domain.size(); ++i) {
        const double low = function.Domain[2 * i], high = function.Domain[2 * i + 1];
        if (low <= high) inputs[i] = std::clamp(inputs[i], low, high);
    }
    return inputs;
}

}  // namespace

void TPDFSeparationColorSpace::SetTint(double tint) {
    // The cache is keyed by the exact double, so tints that differ in the last bit are converted
    // separately.
    if (const auto found = cache_.find(tint); found != cache_.end()) {
        Color = found->second.Color;
        PostScript = found->second.PostScript;
        return;
    }
    // Black and a 50% grey operator remain when there is no one-input transform or the outputs
    // match no alternate handled below.
    Color = 0;
    PostScript = "0.5 setgray";
    if (TintTransform && TintTransform->InputCount() == 1) {
        TPDFDoubleArray outputs;
        TintTransform->Evaluate(InputsInDomain(*TintTransform, {tint}), outputs);
        // The display colour comes from the actual tint, while the PostScript names the ink by its
        // full-strength CMYK and then applies the tint with setcustomcolor.
        if (outputs.size() == 4 && AlternateName == "DeviceCMYK") {
            TPDFRGBValue rgb;
            Manager->CMYKToRGB({outputs[0], outputs[1], outputs[2], outputs[3]}, rgb);
            Color = Manager->RGBToColor(rgb);
            TPDFDoubleArray full;
            // The full-strength ink is evaluated at 1 unclipped; padding to four zeros covers a
            // transform that returns fewer outputs.
            TintTransform->Evaluate({1.0}, full);
            full.resize(4, 0.0);
            PostScript = FormatPSNumber(full[0]) + FormatPSNumber(full[1]) + FormatPSNumber(full[2]) +
                         FormatPSNumber(full[3]) + "(" + ColorantName + ") " + "findcmykcustomcolor " +
                         FormatPSNumber(tint) + "setcustomcolor";
        } else if (outputs.size() == 3) {
            ConvertThreeComponents(outputs, AlternateName, LabSpace.get(), *Manager, Color, PostScript);
        } else if (outputs.size() == 1 && AlternateName == "DeviceGray") {
            Color = PackColor(outputs[0], outputs[0], outputs[0]);
            PostScript = RGBPostScript(outputs[0], outputs[0], outputs[0]);
        }
    }
    // The whole cache is dropped once it passes the limit, so it never holds more than
    // kColorCacheLimit + 1 entries.
    if (cache_.size() > kColorCacheLimit) cache_.clear();
    cache_[tint] = {Color, PostScript};
}

// ---- TPDFDeviceNColorSpace

TPDFDeviceNColorSpace::TPDFDeviceNColorSpace(TPDFSimpleColorManager* manager)
    : Manager(manager ? manager : &ownManager_) {}

void TPDFDeviceNColorSpace::LoadFromArray(TPDFArray* array, std::string resourceName) {
    ResourceName = std::move(resourceName);
    AlternateName.clear();
    ColorantNames.clear();
    ColorantCount = 0;
    TintTransform.reset();
    LabSpace.reset();
    cache_.clear();
    if (!array || array->GetCount() < 2) return;
    const TPDFArray* names = AsArray(Resolve(OnResolve, array->GetItem(1)));
    if (!names) return;
    // ColorantCount counts every item, while the text below holds only the items that resolve to
    // names, e.g. /Cyan /Spot gives "[Cyan,Spot]".
    ColorantCount = names->GetCount();
    ColorantNames = "[";
    for (int i = 0; i < names->GetCount(); ++i) {
        if (const TPDFName* name = NameOf(Resolve(OnResolve, names->GetItem(i)))) {
            ColorantNames += name->NameBytes;
            if (i != names->GetCount() - 1) ColorantNames += ",";
        }
    }
    ColorantNames += "]";
    LoadAlternateAndTransform(array, OnResolve, AlternateName, LabSpace, TintTransform);
}

TColor TPDFDeviceNColorSpace::ColorOf(const TPDFDeviceNColor& components) {
    // Returns 0 on an input count mismatch. Otherwise it leaves the transform outputs in outputs_,
    // which SetColor reads straight after calling it.
    if (!TintTransform || static_cast<std::size_t>(TintTransform->InputCount()) != components.size()) return 0;
    TintTransform->Evaluate(InputsInDomain(*TintTransform, components), outputs_);
    if (outputs_.size() == 4 && AlternateName == "DeviceCMYK") {
        // Through the manager, as a Separation's ink: the simple formula gave the same ink
        // another colour in a DeviceN space.
        TPDFRGBValue rgb;
        Manager->CMYKToRGB({outputs_[0], outputs_[1], outputs_[2], outputs_[3]}, rgb);
        return Manager->RGBToColor(rgb);
    }
    if (outputs_.size() == 3) {
        if (IsRGBAlternate(AlternateName)) return PackColor(outputs_[0], outputs_[1], outputs_[2]);
        // The Lab path needs the manager so that its white point and range are set before
        // conversion.
        if (AlternateName == "Lab") return Manager->RGBToColor(LabAlternateToRGB(outputs_, LabSpace.get(), *Manager));
    }
    if (outputs_.size() == 1 && AlternateName == "DeviceGray") return PackColor(outputs_[0], outputs_[0], outputs_[0]);
    return 0;
}

void TPDFDeviceNColorSpace::SetColor(const TPDFDeviceNColor& components) {
    std::string key;
    // Components that format to the same text share one cache entry, e.g. "0.5 1 " for 0.5 and 1.
    for (double component : components) key += FormatPSNumber(component);
    if (const auto found = cache_.find(key); found != cache_.end()) {
        Color = found->second.Color;
        PostScript = found->second.PostScript;
        return;
    }
    Color = ColorOf(components);
    PostScript = "0.5 setgray";
    // This guard matches ColorOf's, so outputs_ here always holds the outputs for these
    // components.
    if (TintTransform && static_cast<std::size_t>(TintTransform->InputCount()) == components.size()) {
        if (outputs_.size() == 4 && AlternateName == "DeviceCMYK") {
            // Full strength sets only the first component to 1 and keeps the others as given.
            TPDFDoubleArray full = components;
            if (!full.empty()) full[0] = 1.0;
            TPDFDoubleArray fullOutputs;
            TintTransform->Evaluate(full, fullOutputs);
            fullOutputs.resize(4, 0.0);
            PostScript = FormatPSNumber(fullOutputs[0]) + FormatPSNumber(fullOutputs[1]) +
                         FormatPSNumber(fullOutputs[2]) + FormatPSNumber(fullOutputs[3]) + "(" + ColorantNames + ") " +
                         "findcmykcustomcolor " + key + "setcustomcolor";
        } else if (outputs_.size() == 3) {
            // The packed colour is discarded, since Color already came from ColorOf; only the
            // PostScript text is taken.
            TColor converted = 0;
            ConvertThreeComponents(outputs_, AlternateName, LabSpace.get(), *Manager, converted, PostScript);
        } else if (outputs_.size() == 1 && AlternateName == "DeviceGray") {
            PostScript = RGBPostScript(outputs_[0], outputs_[0], outputs_[0]);
        }
    }
    // Same wholesale clearing as SetTint keeps the cache at most one entry over its limit.
    if (cache_.size() > kColorCacheLimit) cache_.clear();
    cache_.emplace(std::move(key), TPDFCachedColor{Color, PostScript});
}

}  // namespace parch
