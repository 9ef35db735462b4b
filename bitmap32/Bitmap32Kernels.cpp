/*
 * Implements resampling kernels as weight functions of a distance x, each with a half-width beyond
 * which it is zero. Fixed-form kernels compute their polynomial or trigonometric shape directly.
 * Windowed-sinc kernels multiply Sinc by a window evaluated on |x|, scaled by the reciprocal width
 * that SetWidth keeps current. Setters validate their input, store a value only when it differs
 * and then call ParameterChanged to tell the observer. Adjustable parameters are published as text
 * properties through member-pointer lambdas, and a lazily built class list maps class names to
 * factories.
 */
#include "bitmap32/Bitmap32Kernels.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace parch {

namespace {

constexpr float kKernelPi = std::numbers::pi_v<float>;
// Upper bound for every settable kernel width; larger requests are clamped to 4.
constexpr float kMaxKernelWidth = 4.0f;

// Builds a float property whose getter and setter reach the kernel through dynamic_cast on a
// reference, which throws std::bad_cast when the object is not a K. The name is copied into a
// string so the setter can hand it to FloatPropertyValue along with the text.
template <class K>
TPropertyInfo KernelFloatProperty(const char* name, float (K::*get)() const, void (K::*set)(float)) {
    TPropertyInfo info;
    info.Name = name;
    info.Kind = TTypeKind::tkFloat;
    info.GetText = [get](const TObject& o) { return FloatPropertyText((dynamic_cast<const K&>(o).*get)()); };
    const std::string property = name;
    info.SetText = [set, property](TObject& o, const std::string& text) {
        (dynamic_cast<K&>(o).*set)(static_cast<float>(FloatPropertyValue(property, text)));
    };
    return info;
}

// Same shape as the float helper, for int-valued parameters such as the Albrecht Terms.
template <class K>
TPropertyInfo KernelIntegerProperty(const char* name, int (K::*get)() const, void (K::*set)(int)) {
    TPropertyInfo info;
    info.Name = name;
    info.Kind = TTypeKind::tkInteger;
    info.GetText = [get](const TObject& o) { return std::to_string((dynamic_cast<const K&>(o).*get)()); };
    const std::string property = name;
    info.SetText = [set, property](TObject& o, const std::string& text) {
        (dynamic_cast<K&>(o).*set)(IntegerPropertyValue(property, text));
    };
    return info;
}

// The widths that point sampling and the tap arrays support.
bool KernelWidthAcceptable(float value) {
    // NaN, infinities, zero and negative values fail, and the width setters then ignore them.
    return std::isfinite(value) && value > 0.0f;
}

// Row r holds the r + 2 polynomial coefficients for an Albrecht window of r + 2 terms; shorter
// rows are zero-padded by the initializer. Row 0 sums to 1.0, so the 2-term window is 1 at t = 0.
constexpr double kAlbrechtCoefficients[10][11] = {
    {0.5383553946707251, 0.4616446053292749},
    {0.346100822018625, 0.497340635096738, 0.156558542884637},
    {0.226982412792069, 0.457254070828427, 0.273199027957384, 0.0425644884221201},
    {0.14894260601583, 0.386001173639176, 0.340977403214053, 0.1139879604246, 0.0100908567063414},
    {0.0971676200107429, 0.308845222524055, 0.362623371437917, 0.188953325525116, 0.0402095714148751,
     0.0022008890872942},
    {0.0639644241143904, 0.239938645993528, 0.350159563238205, 0.247741118970808, 0.085438256055858, 0.0123202033692932,
     0.000437788257917735},
    {0.0421072107042137, 0.182076226633776, 0.317713781059942, 0.284438001373442, 0.136762237777383, 0.0334038053504025,
     0.00341677216705768, 8.19649337831348e-05},
    {0.0276143731612611, 0.135382228758844, 0.275287234472237, 0.298843335317801, 0.185319330279284, 0.0648884482549063,
     0.0117641910285655, 0.000885987580106899, 1.48711469943406e-05},
    {0.0179908225352538, 0.098795958606521, 0.229883817001211, 0.294113019095183, 0.224338977814325, 0.103248806248099,
     0.0275674109448523, 0.00383958622947123, 0.000218971708430106, 2.62981665347889e-06},
    {0.0118717127796602, 0.0719533651951142, 0.187887160922585, 0.275808174097291, 0.248904243244464, 0.141729867200712,
     0.0502002976228256, 0.0104589649084984, 0.0011361511274166, 4.96285981703436e-05, 4.3430326268572e-07},
};

// Constructs one throwaway instance only to read its ClassName, then stores a factory that makes a
// fresh K on each call.
template <class K>
void KernelAddClass(TClassList<TKernelClass>& list) {
    K probe;
    list.Add({probe.ClassName(), [] { return std::unique_ptr<TCustomKernel>(new K()); }});
}

}  // namespace

float Sinc(float x) {
    // Returns the limit 1 at 0 instead of dividing 0 by 0. Elsewhere it is sin(pi x)/(pi x), which
    // is 0 at every nonzero integer.
    if (x == 0.0f) return 1.0f;
    const float px = kKernelPi * x;
    return std::sin(px) / px;
}

// ---- base ----------------------------------------------------------------------------------

const TPropertyTable& TCustomKernel::PublishedProperties() const {
    // Kernels without parameters share this empty table.
    static const TPropertyTable none;
    return none;
}

void TCustomKernel::AssignTo(TPersistent* dest) const {
    if (auto* kernel = dynamic_cast<TCustomKernel*>(dest)) {
        // Copies every published property except those of method and unknown kinds; any other
        // destination falls through to the base handling.
        CopyPublishedProperties(*this, *kernel,
                                TTypeKinds::All().Without(TTypeKind::tkMethod).Without(TTypeKind::tkUnknown));
        return;
    }
    TPersistent::AssignTo(dest);
}

// ---- fixed forms -----------------------------------------------------------------------------

float TBoxKernel::Evaluate(float x) const {
    // 1 on the closed interval [-0.5, 0.5] and 0 elsewhere, although KernelWidth reports 1.
    return (x >= -0.5f && x <= 0.5f) ? 1.0f : 0.0f;
}

float TLinearKernel::Evaluate(float x) const {
    // Triangle: 1 at 0, 0.5 at ±0.5, and 0 at and beyond ±1.
    if (x < -1.0f) return 0.0f;
    if (x < 0.0f) return 1.0f + x;
    if (x < 1.0f) return 1.0f - x;
    return 0.0f;
}

float TCosineKernel::Evaluate(float x) const {
    // Raised cosine: 1 at 0, 0.5 at ±0.5 since (cos(pi/2)+1)/2 = 0.5, and 0 from ±1 on.
    if (std::abs(x) >= 1.0f) return 0.0f;
    return (std::cos(kKernelPi * x) + 1.0f) * 0.5f;
}

float TSplineKernel::Evaluate(float x) const {
    // Cubic B-spline: 2/3 at 0, and 1/6 at |x| = 1 from either branch, so the pieces join; no
    // weight is negative.
    const float t = std::abs(x);
    if (t < 1.0f) {
        const float t2 = t * t;
        return 0.5f * t2 * t - t2 + 2.0f / 3.0f;
    }
    if (t < 2.0f) {
        const float u = 2.0f - t;
        return u * u * u / 6.0f;
    }
    return 0.0f;
}

float TMitchellKernel::Evaluate(float x) const {
    const float t = std::abs(x);
    const float t2 = t * t, t3 = t2 * t;
    // Piecewise cubic over 18: 16/18 at 0, and 1/18 at |x| = 1 from both branches ((21-36+16)/18
    // and (-7+36-60+32)/18).
    if (t < 1.0f) return (21.0f * t3 - 36.0f * t2 + 16.0f) / 18.0f;
    if (t < 2.0f) return (-7.0f * t3 + 36.0f * t2 - 60.0f * t + 32.0f) / 18.0f;
    return 0.0f;
}

float TCubicKernel::Evaluate(float x) const {
    const float t = std::abs(x);
    const float t2 = t * t, t3 = t2 * t;
    const float a = coeff_;
    // Cubic with a = coeff_: 1 at 0 and 0 at |x| = 1 and 2. With the default -0.5, x = 1.5 gives
    // -0.0625, so negative lobes occur, and ClampResult reports true.
    if (t < 1.0f) return (a + 2.0f) * t3 - (a + 3.0f) * t2 + 1.0f;
    if (t < 2.0f) return a * (t3 - 5.0f * t2 + 8.0f * t - 4.0f);
    return 0.0f;
}

void TCubicKernel::SetCoeff(float value) {
    // Non-finite and unchanged values are ignored, so the observer hears only real changes.
    if (!std::isfinite(value) || value == coeff_) return;
    coeff_ = value;
    ParameterChanged();
}

const TPropertyTable& TCubicKernel::PublishedProperties() const {
    static const TPropertyTable table{KernelFloatProperty("Coeff", &TCubicKernel::Coeff, &TCubicKernel::SetCoeff)};
    return table;
}

float THermiteKernel::Evaluate(float x) const {
    // Tension and bias set the tangent scales p and q; with both at 0, p = q = 0.5.
    const float t = (1.0f - tension_) * 0.5f;
    const float p = (1.0f + bias_) * t;
    const float q = (1.0f - bias_) * t;
    // floor(x) picks the segment from -2 to 1, and f in [0, 1) is the position within it. For
    // example, x = -0.25 gives fi = -1 and f = 0.75.
    const float fi = std::floor(x);
    const float f = std::abs(fi - x);
    const float f2 = f * f, f3 = f2 * f;
    const float h1 = f3 - 2.0f * f2 + f;
    const float h2 = f3 - f2;
    const float h3 = -2.0f * f3 + 3.0f * f2;
    const float h4 = 1.0f - h3;
    // At x = 0, fi and f are both 0: h4 is 1 and the rest are 0, giving weight 1. At x = -1, every
    // term is 0. Anything outside [-2, 2) gets 0.
    if (fi == -2.0f) return h2 * q;
    if (fi == -1.0f) return h1 * q + h3 + (p - q) * h2;
    if (fi == 0.0f) return (p - q) * h1 + h4 - h2 * p;
    if (fi == 1.0f) return -h1 * p;
    return 0.0f;
}

namespace {
bool HermiteParameterAcceptable(float value) {
    // Unlike the other kernel setters, infinities pass; only NaN is rejected.
    return !std::isnan(value);
}
}  // namespace

void THermiteKernel::SetBias(float value) {
    if (!HermiteParameterAcceptable(value) || value == bias_) return;
    bias_ = value;
    ParameterChanged();
}

void THermiteKernel::SetTension(float value) {
    if (!HermiteParameterAcceptable(value) || value == tension_) return;
    tension_ = value;
    ParameterChanged();
}

const TPropertyTable& THermiteKernel::PublishedProperties() const {
    static const TPropertyTable table{
        KernelFloatProperty("Bias", &THermiteKernel::Bias, &THermiteKernel::SetBias),
        KernelFloatProperty("Tension", &THermiteKernel::Tension, &THermiteKernel::SetTension)};
    return table;
}

float TSinshKernel::Evaluate(float x) const {
    // x = 0 returns the limit 1, since the numerator and denominator both vanish there. This
    // Evaluate has no width cut-off of its own.
    if (x == 0.0f) return 1.0f;
    return coeff_ * std::sin(kKernelPi * x) / std::sinh(kKernelPi * coeff_ * x);
}

void TSinshKernel::SetWidth(float value) {
    // Validity is checked before clamping, and clamping before the equality test. So 5 and 4 both
    // store 4, and only the first of the two fires a change.
    if (!KernelWidthAcceptable(value)) return;
    value = std::min(value, kMaxKernelWidth);
    if (value == width_) return;
    width_ = value;
    ParameterChanged();
}

void TSinshKernel::SetCoeff(float value) {
    // A zero coefficient would make the denominator sinh(0) = 0 at every x.
    if (!std::isfinite(value) || value == 0.0f || value == coeff_) return;
    coeff_ = value;
    ParameterChanged();
}

const TPropertyTable& TSinshKernel::PublishedProperties() const {
    static const TPropertyTable table{KernelFloatProperty("Width", &TSinshKernel::Width, &TSinshKernel::SetWidth),
                                      KernelFloatProperty("Coeff", &TSinshKernel::Coeff, &TSinshKernel::SetCoeff)};
    return table;
}

// ---- windowed sinc ---------------------------------------------------------------------------

float TWindowedSincKernel::Evaluate(float x) const {
    // Symmetric because only |x| is used; at |x| >= width the weight is exactly 0.
    const float t = std::abs(x);
    if (t >= width_) return 0.0f;
    return Window(t) * Sinc(t);
}

void TWindowedSincKernel::SetWidth(float value) {
    if (!KernelWidthAcceptable(value)) return;
    value = std::min(value, kMaxKernelWidth);
    if (value == width_) return;
    width_ = value;
    // Window implementations scale t by this reciprocal, so t * widthReciprocal_ runs from 0 to 1
    // across the support. It must change together with width_.
    widthReciprocal_ = 1.0f / value;
    ParameterChanged();
}

const TPropertyTable& TWindowedSincKernel::PublishedProperties() const {
    static const TPropertyTable table{
        KernelFloatProperty("Width", &TWindowedSincKernel::Width, &TWindowedSincKernel::SetWidth)};
    return table;
}

void TAlbrechtKernel::SetTerms(int value) {
    // For example, 20 clamps to 11 and 1 to 2. After a real change, the first value coefficients
    // come from row value - 2 and the rest are zeroed.
    value = std::clamp(value, 2, 11);
    if (value == terms_) return;
    terms_ = value;
    for (int k = 0; k < 11; ++k) coefficients_[k] = k < value ? kAlbrechtCoefficients[value - 2][k] : 0.0;
    ParameterChanged();
}

float TAlbrechtKernel::Window(float t) const {
    // Evaluates the sum of coefficients_[k] * u^k by Horner's rule with u = cos(pi t / width),
    // from the highest used term down. At t = 0, u is 1, and the 2-term window is 0.5384 + 0.4616
    // = 1.
    const double u = std::cos(static_cast<double>(kKernelPi * t * widthReciprocal_));
    float sum = static_cast<float>(coefficients_[terms_ - 1]);
    for (int k = terms_ - 2; k >= 0; --k) sum = static_cast<float>(sum * u + coefficients_[k]);
    return sum;
}

const TPropertyTable& TAlbrechtKernel::PublishedProperties() const {
    // Built once: the inherited Width property first, then Terms.
    static const TPropertyTable table = [] {
        TPropertyTable t{KernelFloatProperty("Width", &TWindowedSincKernel::Width, &TWindowedSincKernel::SetWidth)};
        t.push_back(KernelIntegerProperty("Terms", &TAlbrechtKernel::Terms, &TAlbrechtKernel::SetTerms));
        return t;
    }();
    return table;
}

float TLanczosKernel::Window(float t) const {
    // The sinc stretched to the kernel width: 1 at t = 0 and 0 at t = width.
    return Sinc(t * widthReciprocal_);
}

float TBlackmanKernel::Window(float t) const {
    const float u = std::cos(kKernelPi * t * widthReciprocal_);
    // Equals 0.42 + 0.5 cos θ + 0.08 cos 2θ rewritten with cos 2θ = 2u² - 1. It is 1 at t = 0 and
    // 0 at t = width, since 0.34 - 0.5 + 0.16 = 0.
    return 0.34f + 0.5f * u + 0.16f * u * u;
}

float THannKernel::Window(float t) const {
    // 1 at t = 0 and 0 at t = width.
    return 0.5f + 0.5f * std::cos(kKernelPi * t * widthReciprocal_);
}

float THammingKernel::Window(float t) const {
    // 1 at t = 0 but 0.08 at t = width; the cut-off in Evaluate supplies the zero beyond it.
    return 0.54f + 0.46f * std::cos(kKernelPi * t * widthReciprocal_);
}

void TGaussianKernel::SetSigma(float value) {
    if (!std::isfinite(value) || value <= 0.0f || value == sigma_) return;
    sigma_ = value;
    // Stores -ln2 / sigma, so Window is exp(-ln2 t² / sigma) = 2^(-t²/sigma); with the default
    // 1.33, t = 1 gives about 0.59. The constructor relies on sigma_ starting at 0 so that this
    // assignment runs.
    g_ = -std::numbers::ln2_v<float> / value;
    ParameterChanged();
}

float TGaussianKernel::Window(float t) const {
    // Uses t without width scaling, so sigma, not Width, sets the falloff inside the support.
    return std::exp(t * t * g_);
}

const TPropertyTable& TGaussianKernel::PublishedProperties() const {
    static const TPropertyTable table = [] {
        TPropertyTable t{KernelFloatProperty("Width", &TWindowedSincKernel::Width, &TWindowedSincKernel::SetWidth)};
        t.push_back(KernelFloatProperty("Sigma", &TGaussianKernel::Sigma, &TGaussianKernel::SetSigma));
        return t;
    }();
    return table;
}

// ---- class list ------------------------------------------------------------------------------

namespace {

// The kernel classes: the standard ones first, then those registered later.
TClassList<TKernelClass>& KernelClasses() {
    // Built on first use by a function-local static. The standard order here is fixed, and
    // RegisterKernelClass appends after it.
    static TClassList<TKernelClass> list = [] {
        TClassList<TKernelClass> l;
        KernelAddClass<TBoxKernel>(l);
        KernelAddClass<TLinearKernel>(l);
        KernelAddClass<TCosineKernel>(l);
        KernelAddClass<TSplineKernel>(l);
        KernelAddClass<TCubicKernel>(l);
        KernelAddClass<TMitchellKernel>(l);
        KernelAddClass<TAlbrechtKernel>(l);
        KernelAddClass<TLanczosKernel>(l);
        KernelAddClass<TGaussianKernel>(l);
        KernelAddClass<TBlackmanKernel>(l);
        KernelAddClass<THannKernel>(l);
        KernelAddClass<THammingKernel>(l);
        KernelAddClass<TSinshKernel>(l);
        KernelAddClass<THermiteKernel>(l);
        return l;
    }();
    return list;
}

}  // namespace

// Read-only view for lookups by class name.
const TClassList<TKernelClass>& KernelClassList() {
    return KernelClasses();
}

void RegisterKernelClass(TKernelClass kernelClass) {
    KernelClasses().Add(std::move(kernelClass));
}

}  // namespace parch
