// Graphics state, path construction and painting, clipping and colour operators.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/SysUtils.h"
#include "pdf/core/ScrivletStreamData.h"
#include "pdf/core/ScrivletStructure.h"
#include "pdf/graphics/ScrivletColor.h"
#include "pdf/graphics/ScrivletEPSOperations.h"
#include "pdf/render/ScrivletContentRun.h"
#include "pdf/render/ScrivletPicasso.h"

namespace parch {

namespace {

// Colour operands out of range (or not numbers) must not spill into other channels.
double GraphicsClampUnit(double value) {
    // Not-a-number gives 0 and everything else is clamped to [0, 1], so 1.4 becomes 1 and -0.2
    // becomes 0.
    return std::isnan(value) ? 0 : std::clamp(value, 0.0, 1.0);
}

// A null pointer or an object of another kind gives null, so callers can resolve and test in one
// step.
const TPDFName* GraphicsAsName(const TPDFObject* object) {
    return object && object->Kind == kPDFKindName ? static_cast<const TPDFName*>(object) : nullptr;
}

// A dash array as it is drawn: an odd count repeats once; no lengths, a negative one or only
// zeros draw a solid line (the empty array).
std::vector<double> UsableDashes(std::vector<double> dashes) {
    // An odd count is made even by appending a copy: [3] becomes [3 3] and [2 1 4] becomes [2 1 4
    // 2 1 4].
    if (dashes.size() % 2 == 1) dashes.insert(dashes.end(), dashes.begin(), dashes.end());
    // [3 -1] fails the first test and [0 0] fails the second; both come back empty and draw solid.
    const bool usable = std::none_of(dashes.begin(), dashes.end(), [](double v) { return v < 0; }) &&
                        std::any_of(dashes.begin(), dashes.end(), [](double v) { return v > 0; });
    return usable ? dashes : std::vector<double>{};
}

bool GraphicsHasPrefix(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// The index after a space text's prefix ("Separation3" gives 3), or -1.
int GraphicsSpaceIndex(std::string_view text, std::string_view prefix) {
    // The bare prefix ("Separation" alone) and any text without the prefix give -1, so only a key
    // carrying an index is matched.
    if (!GraphicsHasPrefix(text, prefix) || text.size() == prefix.size()) return -1;
    int index = 0;
    for (char c : text.substr(prefix.size())) {
        // Any non-digit rejects the whole text, so "Separation3a" gives -1. The cap keeps index *
        // 10 + digit within int: at most 100000000 * 10 + 9.
        if (c < '0' || c > '9' || index > 100000000) return -1;
        index = index * 10 + (c - '0');
    }
    return index;
}

// Depths 0 to 4 are followed; a deeper nested array, as a chain of Indexed bases can make, is
// taken as DeviceRGB.
constexpr int kGraphicsMaxSpaceDepth = 4;

}  // namespace

// ---- Dispatch

bool TPDFContentRun::DispatchGraphics(std::string_view token) {
    // token must not be empty. The first character narrows the choice, then an exact match picks
    // the operator. Each hit runs its action and returns true through the comma operator. false
    // tells the caller the token is not a graphics operator.
    switch (token[0]) {
        case 'q':
            if (token == "q") return SaveGraphicsState(), true;
            break;
        case 'Q':
            if (token == "Q") return RestoreGraphicsState(true), true;
            break;
        case 'c':
            if (token == "cm") return ConcatMatrix(), true;
            if (token == "c") return CurveTo('c'), true;
            // The operand is a name such as "/CS0"; a name the resources do not define leaves the
            // fill space unchanged.
            if (token == "cs") return state_.FillSpace = ResolveColorSpaceName(PopString(), state_.FillSpace), true;
            break;
        case 'w':
            if (token == "w") return SetLineWidth(), true;
            break;
        case 'J':
        case 'j':
            if (token.size() == 1) {
                // The operand is rounded and bounded to ±1e6 before the int32 cast, so 2.6 gives
                // 3.
                const auto value = static_cast<std::int32_t>(std::clamp(std::nearbyint(PopNumber()), -1e6, 1e6));
                // When exporting EPS, the value goes to the exporter and is also kept in the
                // state, so a later ExtGState or restore sees it.
                if (renderer_.UsesEPS()) {
                    if (token == "J")
                        renderer_.EPSExport->SetLineCap(value);
                    else
                        renderer_.EPSExport->SetLineJoin(value);
                }
                (token == "J" ? state_.LineCap : state_.LineJoin) = value;
                return true;
            }
            break;
        case 'M':
            if (token == "M") {
                // The miter limit is kept as given, without bounds.
                state_.MiterLimit = PopNumber();
                if (renderer_.UsesEPS()) renderer_.EPSExport->SetMiterLimit(state_.MiterLimit);
                return true;
            }
            break;
        case 'd':
            if (token == "d") return SetDash(), true;
            break;
        case 'g':
            // Pops the name of an ExtGState resource, slash included.
            if (token == "gs") return ApplyExtGState(PopString()), true;
            // The space is set before the operands are read, because SetColorFromOperands pops as
            // many numbers as the space needs: one here, three for rg, four for k.
            if (token == "g") return state_.FillSpace = "DeviceGray", SetColorFromOperands(true), true;
            break;
        case 'G':
            if (token == "G") return state_.StrokeSpace = "DeviceGray", SetColorFromOperands(false), true;
            break;
        case 'm':
            if (token == "m") return MoveTo(), true;
            break;
        case 'l':
            if (token == "l") return LineTo(), true;
            break;
        case 'v':
        case 'y':
            if (token.size() == 1) return CurveTo(token[0]), true;
            break;
        case 'h':
            if (token == "h") return ClosePath(), true;
            break;
        case 'r':
            if (token == "re") return Rectangle(), true;
            if (token == "rg") return state_.FillSpace = "DeviceRGB", SetColorFromOperands(true), true;
            break;
        case 'R':
            if (token == "RG") return state_.StrokeSpace = "DeviceRGB", SetColorFromOperands(false), true;
            break;
        case 'k':
            if (token == "k") return state_.FillSpace = "DeviceCMYK", SetColorFromOperands(true), true;
            break;
        case 'K':
            if (token == "K") return state_.StrokeSpace = "DeviceCMYK", SetColorFromOperands(false), true;
            break;
        case 'S':
            // Paint's flags are (closeFirst, fill, stroke, evenOdd): S strokes; s closes and
            // strokes; f and F fill nonzero; f* fills even-odd; B and B* fill and stroke; b and b*
            // close first.
            if (token == "S") return Paint(false, false, true, false), true;
            // SC and SCN use the stroke space already chosen, so their operand count follows it.
            if (token == "SC" || token == "SCN") return SetColorFromOperands(false), true;
            break;
        case 's':
            if (token == "s") return Paint(true, false, true, false), true;
            if (token == "sc" || token == "scn") return SetColorFromOperands(true), true;
            // The shading's name is popped so the operand stack stays balanced; nothing is drawn.
            if (token == "sh") return PopString(), true;
            break;
        case 'f':
            if (token == "f") return Paint(false, true, false, false), true;
            if (token == "f*") return Paint(false, true, false, true), true;
            break;
        case 'F':
            if (token == "F") return Paint(false, true, false, false), true;
            break;
        case 'B':
            if (token == "B") return Paint(false, true, true, false), true;
            if (token == "B*") return Paint(false, true, true, true), true;
            break;
        case 'b':
            if (token == "b") return Paint(true, true, true, false), true;
            if (token == "b*") return Paint(true, true, true, true), true;
            break;
        case 'n':
            if (token == "n") return EndPathUnpainted(), true;
            break;
        case 'W':
            // The canvas is given rule 1 for nonzero winding and 2 for even-odd, the same
            // numbering PaintOnCanvas uses.
            if (token == "W") return RequestClip(false), true;
            if (token == "W*") return RequestClip(true), true;
            break;
        case 'C':
            if (token == "CS") return state_.StrokeSpace = ResolveColorSpaceName(PopString(), state_.StrokeSpace), true;
            break;
        default: break;
    }
    return false;
}

// ---- State

TPDFGenericCanvas& TPDFContentRun::PathTarget() {
    // Path operators build into the EPS exporter when exporting and into the canvas otherwise;
    // both are driven through the same generic canvas interface.
    if (renderer_.UsesEPS()) return *renderer_.EPSExport;
    return *renderer_.Canvas;
}

void TPDFContentRun::ApplyStrokeStyle() {
    TPDFPicasso& canvas = *renderer_.Canvas;
    // This must run before the width is read below, because it may rewrite LineWidth to fit the
    // current matrix.
    FitThinnestLine();
    // The state's alpha is multiplied by the enclosing group's alpha, so 0.5 inside a group of 0.5
    // strokes at 0.25.
    canvas.SetStrokeAlpha(state_.StrokeAlpha * state_.GroupStrokeAlpha);
    canvas.SetStrokeColor(state_.StrokeColor);
    // The pen is round in user space: the page matrix draws it, stretched as it stretches. The
    // canvas's pen of no width is the thinnest line, round in device space; a dashed one keeps a
    // width in user space, which its dashes are measured in.
    canvas.SetLineWidth(state_.ThinnestLine && state_.DashArray.empty() ? 0 : state_.LineWidth);
    const TPDFMatrix& ctm = renderer_.CTM;
    // Only the linear part of the matrix is passed. Path points arrive already transformed, so the
    // translation is not needed here.
    canvas.SetPenTransform(ctm.a, ctm.b, ctm.c, ctm.d);
    TGPDashArray dashes;
    double phase = state_.DashPhase;
    if (!state_.DashArray.empty()) {
        // Dash lengths and phase are divided by the line width. With width 2, [6 2] with phase 4
        // becomes [3 1] with phase 2. A zero or negative width divides by 1.
        const double unit = state_.LineWidth > 0 ? state_.LineWidth : 1;
        for (double length : state_.DashArray) dashes.push_back(static_cast<float>(length / unit));
        phase /= unit;
    }
    canvas.SetDash(dashes, phase);
    canvas.SetLineJoin(state_.LineJoin);
    canvas.SetLineCap(state_.LineCap);
    canvas.SetMiterLimit(state_.MiterLimit);
}

// The thinnest line is a device pixel wide whatever matrix strokes it, so its width in user space
// follows the matrix in force (kept as set at `w`, a later "4 0 0 4 cm" drew it four pixels wide).
void TPDFContentRun::FitThinnestLine() {
    // Nothing changes unless the width was set to zero.
    if (!state_.ThinnestLine) return;
    // With a matrix stretching by 4 at its widest, the width becomes 0.25, one pixel in device
    // space.
    const double stretch = MatrixWidestStretch(renderer_.CTM);
    // A zero, negative or non-finite stretch, or one so small that its inverse overflows, leaves
    // the width as it was.
    if (stretch > 0 && std::isfinite(1 / stretch)) state_.LineWidth = 1 / stretch;
}

void TPDFContentRun::ApplyFillStyle(std::uint8_t rule) {
    TPDFPicasso& canvas = *renderer_.Canvas;
    // The same product of state and group alpha as for strokes.
    canvas.SetFillAlpha(state_.FillAlpha * state_.GroupFillAlpha);
    canvas.SetFillRule(rule);
    canvas.SetFillColor(state_.FillColor);
}

void TPDFContentRun::SaveGraphicsState() {
    // Saves beyond the depth bound are ignored together with the restores that match them.
    if (static_cast<int>(stack_.size()) >= kMaxStateDepth) {
        ++refusedSaves_;
        return;
    }
    // The EPS exporter keeps its own state stack. The canvas hands back a token, which is stored
    // in state_ before the copy is pushed, so the pushed copy carries it to the matching restore.
    if (renderer_.UsesEPS())
        renderer_.EPSExport->SaveState();
    else
        state_.CanvasState = renderer_.Canvas->SaveState();
    stack_.push_back(state_);
}

void TPDFContentRun::RestoreGraphicsState(bool reselectFont) {
    // A Q matching a refused q only lowers the count; the state and canvas stay as they are.
    if (refusedSaves_ > 0) {
        --refusedSaves_;
        return;
    }
    // With an empty stack the current state stays, and the canvas and matrix are still reset from
    // it.
    if (!stack_.empty()) {
        state_ = std::move(stack_.back());
        stack_.pop_back();
    }
    if (renderer_.UsesEPS())
        renderer_.EPSExport->RestoreState();
    else
        renderer_.Canvas->RestoreState(state_.CanvasState);
    // The matrix returns to the one the restored state recorded, so a cm inside q and Q does not
    // outlive Q.
    renderer_.CTM = state_.StateCTM;
    // Q passes true, so the font named by the restored state is selected again.
    if (reselectFont) SelectStateFont();
}

void TPDFContentRun::ConcatMatrix() {
    // Operands are popped in reverse, the last one first: "2 0 0 2 10 20 cm" gives a = 2, d = 2, e
    // = 10, f = 20.
    const double f = PopNumber(), e = PopNumber(), d = PopNumber(), c = PopNumber(), b = PopNumber(), a = PopNumber();
    // When exporting EPS, the exporter takes the matrix itself. The renderer's CTM and the state's
    // copy are left as they were.
    if (renderer_.UsesEPS()) {
        renderer_.EPSExport->ConcatMatrix(a, b, c, d, e, f);
        return;
    }
    // The product is written back into the CTM and also into the state, so a later q copies it and
    // the matching Q restores it.
    MatrixMultiply(renderer_.CTM, TPDFMatrix{a, b, c, d, e, f}, renderer_.CTM);
    state_.StateCTM = renderer_.CTM;
}

void TPDFContentRun::SetLineWidth() {
    const double width = PopNumber();
    // The exporter receives the width as given, zero included. Only the state turns zero into the
    // thinnest line.
    if (renderer_.UsesEPS()) renderer_.EPSExport->SetLineWidth(width);
    TakeLineWidth(width);
}

// A zero width is the thinnest line the device can show: one pixel.
void TPDFContentRun::TakeLineWidth(double width) {
    state_.ThinnestLine = width == 0;
    // At 144 dpi a zero width is stored as 72 / 144 = 0.5 units. ThinnestLine lets FitThinnestLine
    // refit it when the matrix changes.
    state_.LineWidth = width == 0 ? 72 / renderer_.Resolution : width;
}

void TPDFContentRun::SetDash() {
    // The phase is the last operand, so it is on top of the stack and is popped first.
    state_.DashPhase = PopNumber();
    // The number of lengths comes from showCount_, bounded by the operands actually held, so a
    // short stack is never popped past its end.
    const int count = std::min<int>(showCount_, static_cast<int>(operands_.size()));
    std::vector<double> dashes(static_cast<std::size_t>(count));
    // The array is filled from its end, so the lengths keep the order they were written in.
    for (int i = count - 1; i >= 0; --i) dashes[static_cast<std::size_t>(i)] = PopNumber();
    // showCount_ is cleared so the next operator does not take this array's count.
    showCount_ = 0;
    state_.DashArray = UsableDashes(std::move(dashes));
}

void TPDFContentRun::ApplyExtGState(const std::string& name) {
    TPDFDictionary* states = ResourceCategory("ExtGState");
    // An empty name returns early, which keeps substr(1) below in range; the leading slash is
    // stripped before the lookup.
    if (!states || name.empty()) return;
    TPDFDictionary* entry = AsDictionary(Resolve(states->GetValue(std::string_view(name).substr(1))));
    if (!entry) return;
    // A Type entry, when present, must be ExtGState. A dictionary without Type is accepted.
    if (const TPDFName* type = GraphicsAsName(Resolve(entry->GetValue("Type"))); type && type->NameBytes != "ExtGState")
        return;
    // A missing or non-numeric entry leaves its field untouched, so only the keys present change
    // the state.
    auto number = [&](std::string_view key, double& target) {
        if (const TPDFNumeric* value = AsNumber(Resolve(entry->GetValue(key)))) target = value->GetValue();
    };
    // Integers are bounded to ±1e6 before narrowing, as the J and j operators bound theirs.
    auto integer = [&](std::string_view key, std::int32_t& target) {
        if (const TPDFNumeric* value = AsNumber(Resolve(entry->GetValue(key))))
            target = static_cast<std::int32_t>(std::clamp<std::int64_t>(value->GetInteger(), -1000000, 1000000));
    };
    // a width of 0 here is the thinnest line too (taken as no width, its dashes were measured in
    // pixels: half as long at 144 dpi)
    if (const TPDFNumeric* width = AsNumber(Resolve(entry->GetValue("LW")))) TakeLineWidth(width->GetValue());
    integer("LC", state_.LineCap);
    integer("LJ", state_.LineJoin);
    number("ML", state_.MiterLimit);
    // The stroke and fill alphas are taken as given, without clamping.
    number("CA", state_.StrokeAlpha);
    number("ca", state_.FillAlpha);
    // /D [array phase], as the `d` operator takes it
    if (TPDFArray* dash = AsArray(Resolve(entry->GetValue("D"))); dash && dash->GetCount() == 2) {
        TPDFArray* lengths = AsArray(Resolve(dash->GetItem(0)));
        const TPDFNumeric* phase = AsNumber(Resolve(dash->GetItem(1)));
        if (lengths && phase) {
            std::vector<double> dashes;
            for (int i = 0; i < lengths->GetCount(); ++i) {
                const TPDFNumeric* length = AsNumber(Resolve(lengths->GetItem(i)));
                dashes.push_back(length ? length->GetValue() : -1);  // a non-number makes the array unusable
            }
            state_.DashArray = UsableDashes(std::move(dashes));
            state_.DashPhase = phase->GetValue();
        }
    }
    // The first item must be an indirect reference, used unresolved. Its text becomes the state's
    // font name before SelectStateFont picks it up.
    if (TPDFArray* font = AsArray(Resolve(entry->GetValue("Font"))); font && font->GetCount() == 2) {
        TPDFObject* reference = font->GetItem(0);
        const TPDFNumeric* size = AsNumber(Resolve(font->GetItem(1)));
        if (reference && reference->Kind == kPDFKindIndRef && size) {
            state_.FontName = reference->ToText();
            state_.FontSize = size->GetValue();
            SelectStateFont();
        }
    }
}

// ---- Colour spaces

// A name the resources do not define leaves the space as it was, as the peers keep it: taken as
// DeviceRGB, a grey set after it popped three operands and painted blue.
std::string TPDFContentRun::ResolveColorSpaceName(const std::string& operand, const std::string& current) {
    // Device spaces and Pattern are taken without a resource lookup, with the slash dropped:
    // "/DeviceRGB" gives "DeviceRGB".
    if (operand == "/DeviceRGB" || operand == "/DeviceGray" || operand == "/DeviceCMYK" || operand == "/Pattern")
        return operand.substr(1);
    TPDFDictionary* spaces = ResourceCategory("ColorSpace");
    // With no ColorSpace dictionary, or an empty operand, the space stays as it was.
    if (!spaces || operand.empty()) return current;
    TPDFObject* space = Resolve(spaces->GetValue(std::string_view(operand).substr(1)));
    return space ? ColorSpaceFromObject(space, operand, 0) : current;
}

// Returns either a device-space name or a key such as "Separation0". The key indexes one of the
// renderer's space lists, and SetColorFromOperands reads the index back with GraphicsSpaceIndex.
std::string TPDFContentRun::ColorSpaceFromObject(TPDFObject* space, const std::string& operand, int depth) {
    if (const TPDFName* name = GraphicsAsName(space)) {
        const std::string& n = name->NameBytes;
        if (n == "DeviceRGB" || n == "DeviceGray" || n == "DeviceCMYK" || n == "Pattern") return n;
        // The bare names carry no calibration parameters, so they map to the device space with the
        // same component count.
        if (n == "CalRGB") return "DeviceRGB";
        if (n == "CalGray") return "DeviceGray";
        // Any other bare name falls back to DeviceRGB, so three operands are popped.
        return "DeviceRGB";
    }
    TPDFArray* array = AsArray(space);
    const TPDFName* family = array ? GraphicsAsName(Resolve(array->GetItem(0))) : nullptr;
    // A non-array, an array whose first item is not a name, or a space nested too deeply is taken
    // as DeviceRGB.
    if (!family || depth > kGraphicsMaxSpaceDepth) return "DeviceRGB";
    const std::string& kind = family->NameBytes;
    if (kind == "CalGray") return "DeviceGray";
    if (kind == "CalRGB") return CalRGBSpaceFrom(array);
    if (kind == "DeviceRGB" || kind == "DeviceGray" || kind == "DeviceCMYK" || kind == "Pattern") return kind;
    if (kind == "ICCBased") {
        TPDFStream* profile = AsStream(Resolve(array->GetItem(1)));
        if (!profile || !profile->StreamDict) return "DeviceRGB";
        // A profile's alternate counts only where it names a space drawn here; any other name (CalRGB,
        // a misspelt one) would leave the colour operators without a space, so the component count decides.
        if (const TPDFName* alternate = GraphicsAsName(Resolve(profile->StreamDict->GetValue("Alternate")))) {
            const std::string& n = alternate->NameBytes;
            if (n == "DeviceRGB" || n == "DeviceGray" || n == "DeviceCMYK") return n;
            if (n == "CalRGB") return "DeviceRGB";
            if (n == "CalGray") return "DeviceGray";
        }
        // With no usable alternate, the profile's N entry decides: 1 is gray, 4 is CMYK, and 3, a
        // missing N or any other count is RGB.
        switch (profile->StreamDict->GetInteger("N", 0)) {
            case 1: return "DeviceGray";
            case 4: return "DeviceCMYK";
            default: return "DeviceRGB";
        }
    }
    // Any family not handled here falls back to DeviceRGB.
    if (kind != "Separation" && kind != "DeviceN" && kind != "Lab" && kind != "Indexed") return "DeviceRGB";

    // One colour-space object per array for the whole page, whatever resource name finds it.
    if (auto known = renderer_.ColorSpaceKeys.find(array); known != renderer_.ColorSpaceKeys.end())
        return known->second;
    std::string key;
    auto resolver = [this](TPDFIndRef* reference) { return renderer_.ResolveReference(reference); };
    if (kind == "Separation") {
        auto separation = std::make_unique<TPDFSeparationColorSpace>(renderer_.ColorManager.get());
        separation->OnResolve = resolver;
        separation->LoadFromArray(array, operand);
        // The key's number is the object's position in its list at the moment of the push, so the
        // first Separation on the page is "Separation0".
        key = "Separation" + std::to_string(renderer_.SeparationSpaces.size());
        renderer_.SeparationSpaces.push_back(std::move(separation));
    } else if (kind == "DeviceN") {
        auto deviceN = std::make_unique<TPDFDeviceNColorSpace>(renderer_.ColorManager.get());
        deviceN->OnResolve = resolver;
        deviceN->LoadFromArray(array, operand);
        key = "DeviceN" + std::to_string(renderer_.DeviceNSpaces.size());
        renderer_.DeviceNSpaces.push_back(std::move(deviceN));
    } else if (kind == "Lab") {
        auto lab = std::make_unique<TPDFLabColorSpace>();
        lab->OnResolve = resolver;
        lab->LoadFromArray(array);
        key = "Lab" + std::to_string(renderer_.LabSpaces.size());
        renderer_.LabSpaces.push_back(std::move(lab));
    } else {
        // Indexed builds its own key, or falls back to DeviceRGB. Either result is cached below
        // like the others.
        key = IndexedSpaceFrom(array, operand, depth);
    }
    renderer_.ColorSpaceKeys[array] = key;
    return key;
}

// One calibrated space per array for the whole page, like the other spaces with parameters.
std::string TPDFContentRun::CalRGBSpaceFrom(TPDFArray* array) {
    // This has its own cache check because CalRGB returns before the shared cache lookup.
    if (auto known = renderer_.ColorSpaceKeys.find(array); known != renderer_.ColorSpaceKeys.end())
        return known->second;
    auto calibrated = std::make_unique<TPDFCalRGBColorSpace>();
    calibrated->OnResolve = [this](TPDFIndRef* reference) { return renderer_.ResolveReference(reference); };
    calibrated->LoadFromArray(array);
    // An array that does not load as calibrated maps to DeviceRGB and keeps no object. The result
    // is cached either way, so the array is loaded only once.
    const std::string key =
        calibrated->Calibrated() ? "CalRGB" + std::to_string(renderer_.CalRGBSpaces.size()) : std::string("DeviceRGB");
    if (calibrated->Calibrated()) renderer_.CalRGBSpaces.push_back(std::move(calibrated));
    renderer_.ColorSpaceKeys[array] = key;
    return key;
}

// [/Indexed base hival lookup]: the lookup holds (hival + 1) base colours of one byte per
// component.
std::string TPDFContentRun::IndexedSpaceFrom(TPDFArray* array, const std::string& operand, int depth) {
    TPDFObject* baseObject = Resolve(array->GetItem(1));
    // The base is resolved one level deeper, which bounds chains of nested spaces. A missing base
    // gives "", which is rejected below.
    std::string base = baseObject ? ColorSpaceFromObject(baseObject, operand, depth + 1) : "";
    // A CalRGB base becomes DeviceRGB here, so its palette bytes are read as plain RGB.
    if (GraphicsSpaceIndex(base, "CalRGB") >= 0) base = "DeviceRGB";  // palettes hold the stored colours
    // A base that is not one of the three device spaces (Separation, Lab, Pattern, another
    // Indexed) makes the whole space DeviceRGB.
    if (base != "DeviceGray" && base != "DeviceRGB" && base != "DeviceCMYK") return "DeviceRGB";
    auto indexed = std::make_unique<TPDFIndexedColorSpace>();
    indexed->BaseSpace = base;
    if (const TPDFNumeric* high = AsNumber(Resolve(array->GetItem(2))))
        indexed->HighValue = static_cast<std::int32_t>(std::clamp<std::int64_t>(high->GetInteger(), 0, 255));
    TPDFObject* lookup = array->GetItem(3);
    // The reference is kept before resolving because DecodeStream is given both the stream and the
    // reference it came from.
    auto* lookupRef = lookup && lookup->Kind == kPDFKindIndRef ? static_cast<TPDFIndRef*>(lookup) : nullptr;
    lookup = Resolve(lookup);
    // A string lookup is used as stored and a stream is decoded; any other object leaves the
    // lookup as the object had it.
    if (lookup && lookup->Kind == kPDFKindString)
        indexed->Lookup = static_cast<TPDFString*>(lookup)->GetValue();
    else if (AsStream(lookup))
        indexed->Lookup = DecodeStream(lookup, lookupRef);
    const std::string key = "Indexed" + std::to_string(renderer_.IndexedSpaces.size());
    renderer_.IndexedSpaces.push_back(std::move(indexed));
    return key;
}

void TPDFContentRun::SetColorFromOperands(bool fill) {
    // While uncolouredGlyph_ is set, colour operators pop nothing and change nothing.
    if (uncolouredGlyph_) return;
    const std::string& space = fill ? state_.FillSpace : state_.StrokeSpace;
    // Work starts from the current colour and PostScript string. The state is written only after a
    // branch completes, so an unknown space leaves both unchanged.
    TColor color = fill ? state_.FillColor : state_.StrokeColor;
    std::string postScript = fill ? state_.FillPSColor : state_.StrokePSColor;
    TPDFSimpleColorManager& manager = *renderer_.ColorManager;

    auto fromRGB = [&](double r, double g, double b) {
        color = manager.RGBToColor({r, g, b});
        // Each colour is kept both as a canvas colour and as PostScript text for the EPS exporter.
        postScript = FormatPSNumber(r) + FormatPSNumber(g) + FormatPSNumber(b) + "setrgbcolor";
    };
    auto fromCMYK = [&](double c, double m, double y, double k) {
        TPDFRGBValue rgb;
        manager.CMYKToRGB({c, m, y, k}, rgb);
        color = manager.RGBToColor(rgb);
        postScript = FormatPSNumber(c) + FormatPSNumber(m) + FormatPSNumber(y) + FormatPSNumber(k) + "setcmykcolor";
        // The CMYK components are remembered for fills only.
        if (fill) {
            state_.FillCMYK[0] = c;
            state_.FillCMYK[1] = m;
            state_.FillCMYK[2] = y;
            state_.FillCMYK[3] = k;
        }
    };
    auto fromGray = [&](double g) {
        g = GraphicsClampUnit(g);
        // 65793 is 0x010101, which copies one byte into three channels: gray 0.5 gives 128, and
        // 128 * 65793 is 0x808080.
        color = static_cast<TColor>(std::nearbyint(g * 255)) * 65793;
        postScript = FormatPSNumber(g) + "setgray";
    };

    if (space == "DeviceRGB") {
        // Components are popped in reverse, the last written first.
        const double b = PopNumber(), g = PopNumber(), r = PopNumber();
        fromRGB(r, g, b);
    } else if (space == "DeviceCMYK") {
        const double k = PopNumber(), y = PopNumber(), m = PopNumber(), c = PopNumber();
        fromCMYK(c, m, y, k);
    } else if (space == "DeviceGray") {
        fromGray(PopNumber());
    } else if (space == "Pattern") {
        // The pattern's name is popped so the stack stays balanced; the colour is left unchanged.
        PopString();  // the pattern's name; patterns are not painted
        return;
    } else if (int index = GraphicsSpaceIndex(space, "Separation");
               index >= 0 && index < static_cast<int>(renderer_.SeparationSpaces.size())) {
        TPDFSeparationColorSpace& separation = *renderer_.SeparationSpaces[static_cast<std::size_t>(index)];
        // A Separation space takes a single tint operand.
        separation.SetTint(PopNumber());
        color = separation.Color;
        postScript = separation.PostScript;
    } else if (int index = GraphicsSpaceIndex(space, "DeviceN");
               index >= 0 && index < static_cast<int>(renderer_.DeviceNSpaces.size())) {
        TPDFDeviceNColorSpace& deviceN = *renderer_.DeviceNSpaces[static_cast<std::size_t>(index)];
        // The operand count follows the space's colorant count, bounded to 0..32 so a broken count
        // cannot drain the stack without limit.
        const int count = std::clamp<int>(deviceN.ColorantCount, 0, 32);
        TPDFDeviceNColor components(static_cast<std::size_t>(count));
        for (int i = count - 1; i >= 0; --i) components[static_cast<std::size_t>(i)] = PopNumber();
        deviceN.SetColor(components);
        color = deviceN.Color;
        postScript = deviceN.PostScript;
    } else if (int index = GraphicsSpaceIndex(space, "CalRGB");
               index >= 0 && index < static_cast<int>(renderer_.CalRGBSpaces.size())) {
        // A CalRGB space takes three components, popped in reverse and converted through the
        // space's calibration.
        const double c = PopNumber(), b = PopNumber(), a = PopNumber();
        const TPDFRGBValue rgb = renderer_.CalRGBSpaces[static_cast<std::size_t>(index)]->ToRGB(a, b, c);
        fromRGB(rgb.R, rgb.G, rgb.B);
    } else if (int index = GraphicsSpaceIndex(space, "Lab");
               index >= 0 && index < static_cast<int>(renderer_.LabSpaces.size())) {
        const double b = PopNumber(), a = PopNumber(), L = PopNumber();
        color = renderer_.LabSpaces[static_cast<std::size_t>(index)]->ToColor(L, a, b, manager);
    } else if (int index = GraphicsSpaceIndex(space, "Indexed");
               index >= 0 && index < static_cast<int>(renderer_.IndexedSpaces.size())) {
        const TPDFIndexedColorSpace& indexed = *renderer_.IndexedSpaces[static_cast<std::size_t>(index)];
        // The index is rounded and clamped to 0..HighValue: 2.6 gives 3, and with HighValue 1 it
        // gives 1.
        const int entry = static_cast<int>(std::clamp(std::nearbyint(PopNumber()), 0.0, double(indexed.HighValue)));
        const std::size_t components = indexed.BaseSpace == "DeviceGray" ? 1 : indexed.BaseSpace == "DeviceRGB" ? 3 : 4;
        double values[4] = {0, 0, 0, 0};
        for (std::size_t i = 0; i < components; ++i) {
            const std::size_t at = static_cast<std::size_t>(entry) * components + i;
            // Entry 2 of an RGB palette reads bytes 6, 7 and 8, each divided by 255. Bytes past
            // the lookup's end read as 0.
            values[i] = at < indexed.Lookup.size() ? static_cast<unsigned char>(indexed.Lookup[at]) / 255.0 : 0;
        }
        if (components == 1)
            fromGray(values[0]);
        else if (components == 3)
            fromRGB(values[0], values[1], values[2]);
        else
            fromCMYK(values[0], values[1], values[2], values[3]);
    } else {
        // A key with no matching space pops nothing and leaves the colour as it was.
        return;
    }
    (fill ? state_.FillColor : state_.StrokeColor) = color;
    (fill ? state_.FillPSColor : state_.StrokePSColor) = postScript;
}

// ---- Paths

void TPDFContentRun::OpenPath(TPDFGenericCanvas& target) {
    // NewPath runs only for the first m or re of a path. Later subpaths add to it until a painting
    // operator or n clears pathOpen_.
    if (pathOpen_) return;
    pathOpen_ = true;
    pathPoints_ = 0;
    target.NewPath();
}

void TPDFContentRun::CountPathPoints(int points) {
    pathPoints_ += points;
    // Going past the renderer's limit throws, so a path with an unbounded number of points stops
    // here rather than growing.
    if (pathPoints_ > renderer_.MaxPathPoints)
        throw Exception("A path holds more than " + std::to_string(renderer_.MaxPathPoints) + " points");
}

void TPDFContentRun::MoveTo() {
    // y is on top of the stack. The point is transformed by the current matrix before it reaches
    // the target.
    const double y = PopNumber(), x = PopNumber();
    TPDFGenericCanvas& target = PathTarget();
    OpenPath(target);
    CountPathPoints(1);
    const TPDFPoint p = renderer_.TransformPoint({x, y});
    target.MoveTo(p.X, p.Y);
    // The start of the subpath is kept, because h returns the current point to it.
    state_.CurrentX = figureStartX_ = p.X;
    state_.CurrentY = figureStartY_ = p.Y;
}

void TPDFContentRun::LineTo() {
    CountPathPoints(1);
    const double y = PopNumber(), x = PopNumber();
    const TPDFPoint p = renderer_.TransformPoint({x, y});
    PathTarget().LineTo(p.X, p.Y);
    state_.CurrentX = p.X;
    state_.CurrentY = p.Y;
}

void TPDFContentRun::CurveTo(char form) {
    // A curve counts as three points, its two controls and its end.
    CountPathPoints(3);
    TPDFGenericCanvas& target = PathTarget();
    // The last two pairs are shared by all forms: pb is the second control for c and the only
    // control for v and y.
    const double y3 = PopNumber(), x3 = PopNumber(), yb = PopNumber(), xb = PopNumber();
    const TPDFPoint p3 = renderer_.TransformPoint({x3, y3});
    const TPDFPoint pb = renderer_.TransformPoint({xb, yb});
    if (form == 'c') {
        const double y1 = PopNumber(), x1 = PopNumber();
        const TPDFPoint p1 = renderer_.TransformPoint({x1, y1});
        target.CurveTo(p1.X, p1.Y, pb.X, pb.Y, p3.X, p3.Y);
    } else if (form == 'v') {
        // The exporter has its own v and y forms, so only the canvas needs the control expanded.
        if (renderer_.UsesEPS())
            renderer_.EPSExport->CurveToV(pb.X, pb.Y, p3.X, p3.Y);
        else
            target.CurveTo(state_.CurrentX, state_.CurrentY, pb.X, pb.Y, p3.X, p3.Y);
    } else {
        // For y the second control coincides with the end point.
        if (renderer_.UsesEPS())
            renderer_.EPSExport->CurveToY(pb.X, pb.Y, p3.X, p3.Y);
        else
            target.CurveTo(pb.X, pb.Y, p3.X, p3.Y, p3.X, p3.Y);
    }
    state_.CurrentX = p3.X;
    state_.CurrentY = p3.Y;
}

void TPDFContentRun::ClosePath() {
    PathTarget().ClosePath();
    // After h the current point is the start of the subpath.
    state_.CurrentX = figureStartX_;
    state_.CurrentY = figureStartY_;
}

void TPDFContentRun::Rectangle() {
    // For "10 20 30 40 re" the corners are (10,20), (40,20), (40,60) and (10,60). Each corner is
    // transformed separately, so a rotated or skewed matrix draws a parallelogram.
    const double h = PopNumber(), w = PopNumber(), y = PopNumber(), x = PopNumber();
    TPDFGenericCanvas& target = PathTarget();
    OpenPath(target);
    CountPathPoints(4);
    const TPDFPoint corners[4] = {renderer_.TransformPoint({x, y}), renderer_.TransformPoint({x + w, y}),
                                  renderer_.TransformPoint({x + w, y + h}), renderer_.TransformPoint({x, y + h})};
    target.MoveTo(corners[0].X, corners[0].Y);
    for (int i = 1; i < 4; ++i) target.LineTo(corners[i].X, corners[i].Y);
    target.ClosePath();
    // The current point is left at the first corner.
    state_.CurrentX = figureStartX_ = corners[0].X;
    state_.CurrentY = figureStartY_ = corners[0].Y;
}

// Fills and strokes whose colour space is a pattern are not painted: shadings and patterns
// are not drawn, and their operands are no colour.
void TPDFContentRun::Paint(bool closeFirst, bool fill, bool stroke, bool evenOdd) {
    // Painting ends the path, so the next m or re opens a new one.
    pathOpen_ = false;
    // A fill or stroke in a Pattern space is not painted, though the operator still ends the path.
    const bool paintFill = fill && state_.FillSpace != "Pattern";
    const bool paintStroke = stroke && state_.StrokeSpace != "Pattern";
    if (renderer_.UsesEPS()) {
        TPDFEPSOperations& eps = *renderer_.EPSExport;
        // For fills the path is closed before filling; a stroke alone closes it further down.
        if (closeFirst && fill) eps.ClosePath();
        // A fill uses up the path: before a stroke it fills in a saved state, which keeps it.
        const bool strokeFollows = visible_ && paintFill && paintStroke;
        if (fill) {
            if (strokeFollows) eps.SaveState();
            // The colour is set even when nothing is painted.
            eps.SetColor(state_.FillPSColor);
            if (visible_ && paintFill) eps.Fill(evenOdd);
            if (strokeFollows) eps.RestoreState();
        }
        if (stroke) {
            eps.SetColor(state_.StrokePSColor);
            if (closeFirst && !fill) eps.ClosePath();
            if (visible_ && paintStroke) eps.Stroke();
        }
        return;
    }
    // Rule 2 is even-odd and rule 1 nonzero winding.
    PaintOnCanvas(paintFill, paintStroke, evenOdd ? 2 : 1, closeFirst);
}

// The path on the canvas, in its styles; a hidden path or one with nothing to paint is ended
// unpainted. fillRule: 1 nonzero winding, 2 even-odd.
void TPDFContentRun::PaintOnCanvas(bool paintFill, bool paintStroke, std::uint8_t fillRule, bool closeFirst) {
    TPDFPicasso& canvas = *renderer_.Canvas;
    // A hidden path, or one with nothing to paint, is discarded with EndPath.
    if (!visible_ || (!paintFill && !paintStroke)) {
        canvas.EndPath();
        return;
    }
    // Both styles are set before the single FillAndStroke call, so one path serves both.
    if (paintStroke) ApplyStrokeStyle();
    if (paintFill) ApplyFillStyle(fillRule);
    // The close comes after the styles and just before painting.
    if (closeFirst) canvas.ClosePath();
    if (paintFill && paintStroke)
        canvas.FillAndStroke();
    else if (paintFill)
        canvas.Fill();
    else
        canvas.Stroke();
}

void TPDFContentRun::EndPathUnpainted() {
    // Clearing pathOpen_ lets the next m start a new path.
    pathOpen_ = false;
    renderer_.Canvas->EndPath();
}

void TPDFContentRun::RequestClip(bool evenOdd) {
    // Clipping goes to the exporter when exporting; the canvas only receives the request, with
    // rule 2 for even-odd and 1 for nonzero.
    if (renderer_.UsesEPS())
        renderer_.EPSExport->Clip(evenOdd);
    else
        renderer_.Canvas->RequestClip(evenOdd ? 2 : 1);
}

}  // namespace parch
