// XObjects, inline images, marked and optional content, and annotation appearances.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "base/ScopeExit.h"
#include "framework/graphics/Bitmap.h"
#include "pdf/core/ScrivletFilters.h"
#include "pdf/core/ScrivletStructure.h"
#include "pdf/graphics/ScrivletEPSOperations.h"
#include "pdf/images/ScrivletImageDecoder.h"
#include "pdf/images/ScrivletInlineImage.h"
#include "pdf/render/ScrivletContentRun.h"
#include "pdf/render/ScrivletImageList.h"
#include "pdf/render/ScrivletPicasso.h"

namespace parch {

namespace {

// The device-space box round four corners.
struct XObjectDeviceBox {
    double Left = HUGE_VAL, Top = HUGE_VAL, Right = -HUGE_VAL, Bottom = -HUGE_VAL;
};

XObjectDeviceBox DeviceBoxAround(const TPDFPoint (&corners)[4]) {
    XObjectDeviceBox box;
    for (const TPDFPoint& corner : corners) {
        box.Left = std::min(box.Left, corner.X);
        box.Right = std::max(box.Right, corner.X);
        box.Top = std::min(box.Top, corner.Y);
        box.Bottom = std::max(box.Bottom, corner.Y);
    }
    return box;
}

const TPDFName* XObjectAsName(const TPDFObject* object) {
    return object && object->Kind == kPDFKindName ? static_cast<const TPDFName*>(object) : nullptr;
}

// The numbers of an array of exactly `count` numbers (at least `count` when not exact).
bool XObjectNumbers(TPDFRenderer& renderer, TPDFObject* object, std::size_t count, bool exact, double* values) {
    TPDFArray* array = AsArray(renderer.ResolveReference(object));
    if (!array) return false;
    const auto items = static_cast<std::size_t>(array->GetCount());
    if (exact ? items != count : items < count) return false;
    for (std::size_t i = 0; i < count; ++i) {
        const TPDFNumeric* number = AsNumber(renderer.ResolveReference(array->GetItem(static_cast<int>(i))));
        if (!number || !std::isfinite(number->GetValue())) return false;
        values[i] = number->GetValue();
    }
    return true;
}

// Where a group without a box may reach: everywhere the canvas has pixels.
constexpr double kPDFGroupUnbounded = 1e9;

TPDFIndRef* XObjectAsReference(TPDFObject* object) {
    return object && object->Kind == kPDFKindIndRef ? static_cast<TPDFIndRef*>(object) : nullptr;
}

std::uint64_t ImageCacheKey(const TPDFIndRef& reference) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(reference.RefGenerationNumber)) << 32) |
           static_cast<std::uint32_t>(reference.RefObjectNumber);
}

// The image as the EPS writer takes it: the decoder's bitmap when it kept one, else the PNG or
// BMP it was kept as; a stencil's two-colour PNG is the unpatched one, which the writer paints in
// the current colour itself.
TPDFEPSImage EPSImageOf(TPDFImageDecoder& decoder) {
    TPDFEPSImage image;
    image.Bitmap = decoder.Bitmap.get();
    if (decoder.EncodedStream) image.Encoded = decoder.EncodedStream->Bytes();
    image.Mask = decoder.MaskBitmap.get();
    image.Stencil = decoder.MaskKind == kMaskStencil;
    return image;
}

// Whether a decoder made for a smaller drawing than device width x height (both rounded up).
bool DecodedTooSmall(const TPDFImageDecoder& decoder, double deviceWidth, double deviceHeight) {
    const auto smaller = [](double decodedFor, double wanted) {
        return decodedFor > 0 && wanted > 0 && std::ceil(wanted) > std::ceil(decodedFor);
    };
    return smaller(decoder.DeviceWidth, deviceWidth) || smaller(decoder.DeviceHeight, deviceHeight);
}

}  // namespace

bool TPDFContentRun::DispatchOther(std::string_view token) {
    if (token == "[") return ReadArray(), true;
    if (token == "Do") return Do(), true;
    if (token == "BI") return PaintInlineImage(), true;
    if (token == "BMC") {
        BeginMarkedContent(PopString(), {});
        return true;
    }
    if (token == "BDC") {
        std::string properties = PopString();
        BeginMarkedContent(PopString(), properties);
        return true;
    }
    if (token == "EMC") return EndMarkedContent(), true;
    return false;
}

void TPDFContentRun::Do() {
    if (renderer_.UsesEPS()) renderer_.EPSExport->SaveState();
    SaveGraphicsState();
    PaintXObject(PopString());
    RestoreGraphicsState(true);
    if (renderer_.UsesEPS()) renderer_.EPSExport->RestoreState();
}

void TPDFContentRun::PaintXObject(std::string name) {
    if (!visible_ || name.empty() || name[0] != '/') return;
    TPDFDictionary* xobjects = ResourceCategory("XObject");
    if (!xobjects) return;
    TPDFObject* entry = xobjects->GetValue(DecodeNameToken(name));
    TPDFIndRef* reference = XObjectAsReference(entry);
    TPDFStream* stream = AsStream(Resolve(entry));
    if (!stream || !stream->StreamDict) return;
    const TPDFName* subtype = XObjectAsName(Resolve(stream->StreamDict->GetValue("Subtype")));
    if (!subtype) return;
    // An XObject of a hidden group is left out whole.
    if (TPDFObject* group = stream->StreamDict->GetValue("OC");
        group && !renderer_.OptionalContent.Shows(group, Resolver()))
        return;
    if (subtype->NameBytes == "Form")
        PaintForm(stream, reference);
    else if (subtype->NameBytes == "Image" && renderer_.Kind != kRenderTextFunnel)
        PaintImage(stream, reference);
}

void TPDFContentRun::PaintForm(TPDFStream* form, TPDFIndRef* reference) {
    double box[4];
    const bool hasBox = XObjectNumbers(renderer_, form->StreamDict->GetValue("BBox"), 4, false, box);
    double m[6];
    if (XObjectNumbers(renderer_, form->StreamDict->GetValue("Matrix"), 6, true, m)) {
        if (renderer_.UsesEPS())
            renderer_.EPSExport->ConcatMatrix(m[0], m[1], m[2], m[3], m[4], m[5]);
        else
            MatrixMultiply(renderer_.CTM, TPDFMatrix{m[0], m[1], m[2], m[3], m[4], m[5]}, renderer_.CTM);
    }
    renderer_.SavedResources = resources_;
    SaveGraphicsState();
    const bool composed = BeginTransparencyGroup(form, hasBox ? box : nullptr);
    renderer_.InheritedState = state_;
    renderer_.InheritState = true;
    if (hasBox) ClipToRectangle(box[0], box[1], box[2], box[3]);
    try {
        renderer_.RunContent(form, reference, nullptr);
    } catch (const EPDFDamagedData& error) {
        // A form whose content cannot be read is left out and the page is drawn on, as the
        // peers draw it; the page says why.
        if (renderer_.ErrorText.empty()) renderer_.ErrorText = "Rendering exception: " + error.Message();
    }
    renderer_.InheritState = false;
    if (composed) renderer_.Canvas->EndGroup();
    RestoreGraphicsState(true);
}

// A transparency group is drawn as a whole under the fill alpha in force where it is drawn:
// its content starts from alphas of 1. Where the canvas composes groups, the group is composed
// on its own and laid over what lies below with that alpha (true: the group must be ended);
// elsewhere each object takes its own alpha times the group's.
bool TPDFContentRun::BeginTransparencyGroup(TPDFStream* form, const double* box) {
    TPDFDictionary* group = AsDictionary(Resolve(form->StreamDict->GetValue("Group")));
    const TPDFName* groupKind = group ? XObjectAsName(Resolve(group->GetValue("S"))) : nullptr;
    if (!groupKind || groupKind->NameBytes != "Transparency") return false;
    const double alpha = std::clamp(state_.FillAlpha, 0.0, 1.0);
    state_.FillAlpha = state_.StrokeAlpha = 1;
    const TPDFObject* knockoutEntry = Resolve(group->GetValue("K"));
    const bool knockout = knockoutEntry && knockoutEntry->Kind == kPDFKindBoolean &&
                          static_cast<const TPDFBoolean*>(knockoutEntry)->GetValue();
    if (renderer_.Canvas && !renderer_.UsesEPS()) {
        double left = -kPDFGroupUnbounded, top = -kPDFGroupUnbounded;
        double right = kPDFGroupUnbounded, bottom = kPDFGroupUnbounded;
        if (box) {
            const TPDFPoint corners[4] = {renderer_.TransformPoint({box[0], box[1]}),
                                          renderer_.TransformPoint({box[0], box[3]}),
                                          renderer_.TransformPoint({box[2], box[1]}),
                                          renderer_.TransformPoint({box[2], box[3]})};
            const XObjectDeviceBox around = DeviceBoxAround(corners);
            left = around.Left;
            top = around.Top;
            right = around.Right;
            bottom = around.Bottom;
        }
        if (renderer_.Canvas->BeginGroup(left, top, right, bottom, alpha, knockout))
            return true;
    }
    state_.GroupFillAlpha *= alpha;
    state_.GroupStrokeAlpha *= alpha;
    return false;
}

void TPDFContentRun::ClipToRectangle(double x1, double y1, double x2, double y2) {
    TPDFGenericCanvas& target = PathTarget();
    if (!pathOpen_) target.NewPath();
    const TPDFPoint corners[4] = {renderer_.TransformPoint({x1, y1}), renderer_.TransformPoint({x1, y2}),
                                  renderer_.TransformPoint({x2, y2}), renderer_.TransformPoint({x2, y1})};
    target.MoveTo(corners[0].X, corners[0].Y);
    for (int i = 1; i < 4; ++i) target.LineTo(corners[i].X, corners[i].Y);
    target.ClosePath();
    if (renderer_.UsesEPS()) {
        renderer_.EPSExport->Clip(false);
    } else {
        renderer_.Canvas->RequestClip(2);
        renderer_.Canvas->EndPath();
    }
    pathOpen_ = false;
}

// An image XObject, decoded once per page and reference and drawn from the cache after that.
void TPDFContentRun::PaintImage(TPDFStream* stream, TPDFIndRef* reference) {
    const TPDFPoint corner1 = renderer_.TransformPoint({0, 1});
    const TPDFPoint corner2 = renderer_.TransformPoint({1, 1});
    const TPDFPoint corner3 = renderer_.TransformPoint({1, 0});
    const TPDFPoint corner4 = renderer_.TransformPoint({0, 0});
    auto [deviceWidth, deviceHeight] = DeviceSidesOf(corner1, corner2, corner4);
    TPDFImageDecoder* decoder = nullptr;
    std::unique_ptr<TPDFImageDecoder> uncached;
    if (reference) {
        const std::uint64_t key = ImageCacheKey(*reference);
        auto& cache = renderer_.ImageCache;
        const auto cached = std::find_if(cache.begin(), cache.end(),
                                         [key](const TPDFImageCollection& entry) { return entry.Key == key; });
        if (cached != cache.end() && DecodedTooSmall(*cached->Decoder, deviceWidth, deviceHeight)) {
            // Drawn larger than it was decoded for: decoded afresh, for the larger of the sizes.
            deviceWidth = std::max(deviceWidth, cached->Decoder->DeviceWidth);
            deviceHeight = std::max(deviceHeight, cached->Decoder->DeviceHeight);
            cache.erase(cached);
        } else if (cached != cache.end()) {
            decoder = cached->Decoder.get();
        }
    }
    if (!decoder) {
        auto fresh = std::make_unique<TPDFImageDecoder>();
        SetUpDecoder(*fresh, corner1, corner2, corner4);
        fresh->DeviceWidth = deviceWidth;
        fresh->DeviceHeight = deviceHeight;
        fresh->DrawnOften = glyphText_ && !renderer_.RunningGlyph().empty();
        // Its pixels at the drawn size, three bytes each (decoded no larger), with the cache's.
        const double unpacked = 3 * std::ceil(deviceWidth) * std::ceil(deviceHeight);
        fresh->KeepUnpacked = deviceWidth > 0 && deviceHeight > 0 &&
                              static_cast<double>(renderer_.ImageCacheSize) + unpacked <
                                  static_cast<double>(kUnpackedImageBudget);
        fresh->OnBeforeStream = renderer_.OnBeforeDecode;
        fresh->OnAfterStream = renderer_.OnAfterDecode;
        if (reference && renderer_.OnBeforeDecode) renderer_.OnBeforeDecode(stream, reference);
        fresh->LoadFromObject(stream);
        if (reference && renderer_.OnAfterDecode) renderer_.OnAfterDecode(stream, reference);
        decoder = fresh.get();
        if (reference) {
            renderer_.TrimImageCache();
            renderer_.ImageCache.push_back(TPDFImageCollection{ImageCacheKey(*reference), reference, std::move(fresh)});
            renderer_.ImageCacheSize += static_cast<std::uint64_t>(std::max<std::int64_t>(0, decoder->GetDataSize()));
        } else {
            uncached = std::move(fresh);
        }
    }
    DrawDecodedImage(*decoder, reference ? ReferenceImageName(*reference) : std::string(), corner1, corner2, corner3,
                     corner4);
}

std::string TPDFContentRun::ReferenceImageName(const TPDFIndRef& reference) {
    std::string name = reference.ToText();
    std::replace(name.begin(), name.end(), ' ', '.');
    return name;
}

void TPDFContentRun::DrawDecodedImage(TPDFImageDecoder& decoder, const std::string& name, TPDFPoint corner1,
                                      TPDFPoint corner2, TPDFPoint corner3, TPDFPoint corner4) {
    // A stencil paints with the fill colour; a pattern there is left unpainted, as every pattern
    // fill is (the colour kept from before the pattern would paint solid shapes).
    const bool paints = decoder.MaskKind != kMaskStencil || state_.FillSpace != "Pattern";
    if (renderer_.UsesEPS()) {
        if (!paints) return;
        const TPDFEPSImage image = EPSImageOf(decoder);
        // A stencil paints in the fill colour, which no path may have written yet.
        if (image.Stencil && !state_.FillPSColor.empty()) renderer_.EPSExport->SetColor(state_.FillPSColor);
        renderer_.EPSExport->PaintImage(image, name);
        return;
    }
    if (renderer_.Kind == kRenderImageList) {
        if (!renderer_.ImageList) return;
        TPDFImageListItem item;
        item.Kind = decoder.EncodedKind == kEncodedJPEG ? 1 : decoder.EncodedKind == kEncodedTIFF ? 3 : 2;
        item.Data = decoder.GetImageData();
        item.ImageWidth = decoder.Width;
        item.ImageHeight = decoder.Height;
        item.UpperLeft = corner1;
        item.UpperRight = corner2;
        item.LowerLeft = corner4;
        item.LowerRight = corner3;
        AddImageListItem(*renderer_.ImageList, item);
        return;
    }
    if (!renderer_.Canvas || !paints) return;
    // Under a fill alpha an image (or stencil) is drawn on its own and laid over the page with
    // that alpha, as a transparency group is; the image drawing itself knows no alpha.
    const double alpha = std::clamp(state_.FillAlpha * state_.GroupFillAlpha, 0.0, 1.0);
    const bool grouped = alpha < 1 && BeginImageGroup(alpha, corner1, corner2, corner3, corner4);
    decoder.PaintToCanvas(*renderer_.Canvas, renderer_.CTM, state_.FillColor);
    if (grouped) renderer_.Canvas->EndGroup();
}

// A group over the image's corners (in device space) composed with the alpha; false where the
// canvas composes no groups.
bool TPDFContentRun::BeginImageGroup(double alpha, TPDFPoint corner1, TPDFPoint corner2, TPDFPoint corner3,
                                     TPDFPoint corner4) {
    if (renderer_.UsesEPS()) return false;
    const XObjectDeviceBox box = DeviceBoxAround({corner1, corner2, corner3, corner4});
    return renderer_.Canvas->BeginGroup(box.Left, box.Top, box.Right, box.Bottom, alpha, false);
}

// BI, its keys and values, ID, the data and EI. The data is skipped whether the image shows or
// not: it is never content. Inline images are drawn once and never cached, but for those of
// Type 3 glyph procedures, which are decoded when their glyph is first drawn.
void TPDFContentRun::PaintInlineImage() {
    const auto start = static_cast<std::int32_t>(tokenizer_.Position());
    const TPDFPoint corner1 = renderer_.TransformPoint({0, 1});
    const TPDFPoint corner2 = renderer_.TransformPoint({1, 1});
    const TPDFPoint corner3 = renderer_.TransformPoint({1, 0});
    const TPDFPoint corner4 = renderer_.TransformPoint({0, 0});
    const auto [deviceWidth, deviceHeight] = DeviceSidesOf(corner1, corner2, corner4);
    const bool glyph = glyphText_ && !renderer_.RunningGlyph().empty();
    const TPDFGlyphImageKey key{glyph ? object_ : nullptr, glyph ? renderer_.RunningGlyph() : std::string(), start};
    if (glyph) {
        const auto kept = renderer_.GlyphImages.find(key);
        if (kept != renderer_.GlyphImages.end() && !DecodedTooSmall(*kept->second.Decoder, deviceWidth, deviceHeight)) {
            tokenizer_.SetPosition(kept->second.End);
            if (visible_ && renderer_.Kind != kRenderTextFunnel)
                DrawDecodedImage(*kept->second.Decoder, {}, corner1, corner2, corner3, corner4);
            return;
        }
    }
    TPDFInlineImage image;
    std::int32_t position = start;
    const TPDFResolveEvent resolver = [this](TPDFIndRef* target) { return renderer_.ResolveReference(target); };
    const bool found = ParseInlineImage(content_, position, image, resolver, resources_);
    tokenizer_.SetPosition(position);
    if (!found || !visible_ || renderer_.Kind == kRenderTextFunnel) return;
    auto decoder = std::make_unique<TPDFImageDecoder>();
    SetUpDecoder(*decoder, corner1, corner2, corner4);
    decoder->DeviceWidth = deviceWidth;
    decoder->DeviceHeight = deviceHeight;
    decoder->DrawnOnce = !glyph;
    decoder->DrawnOften = glyph;
    // A kept decoder outlives this run: it resolves through the renderer, which holds it.
    if (glyph)
        decoder->OnResolveObject = [&renderer = renderer_](TPDFIndRef* target) {
            return renderer.ResolveReference(target);
        };
    decoder->LoadInlineImage(image, renderer_.Structure);
    // Inline images have no identity to share: the empty name has the writer define each afresh.
    DrawDecodedImage(*decoder, {}, corner1, corner2, corner3, corner4);
    if (glyph) {
        if (renderer_.GlyphImagesSize > kImageCacheLimit) {
            renderer_.GlyphImages.clear();
            renderer_.GlyphImagesSize = 0;
        }
        renderer_.GlyphImagesSize += static_cast<std::uint64_t>(std::max<std::int64_t>(0, decoder->GetDataSize()));
        renderer_.GlyphImages[key] = TPDFGlyphImage{std::move(decoder), position};
    }
}

// Drawn on pixels, an image needs no more of them than its sides span there (0: no limit).
std::pair<double, double> TPDFContentRun::DeviceSidesOf(TPDFPoint corner1, TPDFPoint corner2,
                                                        TPDFPoint corner4) const {
    const bool onPixels =
        renderer_.Kind == kRenderBitmap || renderer_.Kind == kRenderPrinter || renderer_.Kind == kRenderTargetDC;
    if (!onPixels) return {0, 0};
    return {std::hypot(corner2.X - corner1.X, corner2.Y - corner1.Y),
            std::hypot(corner1.X - corner4.X, corner1.Y - corner4.Y)};
}

// What a decoder takes from the page before it reads an image drawn at these corners.
void TPDFContentRun::SetUpDecoder(TPDFImageDecoder& decoder, TPDFPoint corner1, TPDFPoint corner2,
                                  TPDFPoint corner4) {
    const double resolution = renderer_.Resolution > 0 ? renderer_.Resolution : 1;
    decoder.DisplayedWidth = std::abs(corner1.X - corner2.X) / resolution;
    decoder.DisplayedHeight = std::abs(corner1.Y - corner4.Y) / resolution;
    decoder.KeepEncoded = renderer_.Kind == kRenderImageList;
    decoder.KeepBitmap = renderer_.UsesEPS();
    decoder.SetColorManager(renderer_.ColorManager.get());
    decoder.OnResolveObject = [this](TPDFIndRef* target) { return renderer_.ResolveReference(target); };
    decoder.FillColor = state_.FillColor;
}

// Content shows only while every enclosing optional-content group is on.
void TPDFContentRun::BeginMarkedContent(const std::string& tag, const std::string& properties) {
    marked_.push_back(visible_);
    if (tag != "/OC" || properties.empty()) return;
    TPDFDictionary* groups = ResourceCategory("Properties");
    TPDFDictionary* group = groups ? AsDictionary(Resolve(groups->GetValue(DecodeNameToken(properties)))) : nullptr;
    if (group && !renderer_.OptionalContent.Shows(groups->GetValue(DecodeNameToken(properties)), Resolver())) {
        visible_ = false;
        return;
    }
    TPDFDictionary* usage = group ? AsDictionary(Resolve(group->GetValue("Usage"))) : nullptr;
    const bool printing = renderer_.Kind == kRenderPrinter;
    TPDFDictionary* use = usage ? AsDictionary(Resolve(usage->GetValue(printing ? "Print" : "View"))) : nullptr;
    const TPDFName* value =
        use ? XObjectAsName(Resolve(use->GetValue(printing ? "PrintState" : "ViewState"))) : nullptr;
    if (value) visible_ = visible_ && value->NameBytes != "OFF";
}

void TPDFContentRun::EndMarkedContent() {
    if (marked_.empty()) {
        visible_ = true;
        return;
    }
    visible_ = marked_.back();
    marked_.pop_back();
}

void TPDFContentRun::DrawAnnotations() {
    auto* page = AsDictionary(object_);
    TPDFArray* annotations = AsArray(Resolve(page->GetValue("Annots")));
    if (!annotations) return;
    for (int i = 0; i < annotations->GetCount(); ++i) {
        TPDFIndRef* item = XObjectAsReference(annotations->GetItem(i));
        if (!item) continue;
        // Each is looked at once: a page of many keeps none of them after it is drawn, unless the
        // caller resolves references its own way.
        const TPDFPassingUse passing(renderer_.OnLookup ? nullptr : item->Structure);
        TPDFDictionary* annotation = AsDictionary(Resolve(renderer_.OnLookup ? item : passing.Resolve(*item)));
        if (!annotation) continue;
        const TPDFNumeric* flagsNumber = AsNumber(Resolve(annotation->GetValue("F")));
        const std::int64_t flags = flagsNumber ? flagsNumber->GetInteger() : 0;
        renderer_.CTM = renderer_.DeviceMatrix;
        const bool shown = renderer_.Kind == kRenderPrinter ? (flags & 2) == 0 && (flags & 4) != 0
                                                            : (flags & 2) == 0 && (flags & 0x20) == 0;
        if (shown) DrawAnnotationAppearance(annotation);
    }
}

// The appearance's bounding box, carried through its /Matrix, lands exactly on the
// annotation's rectangle.
void TPDFContentRun::DrawAnnotationAppearance(TPDFDictionary* annotation) {
    double rect[4];
    if (!XObjectNumbers(renderer_, annotation->GetValue("Rect"), 4, true, rect)) return;
    const double x1 = std::min(rect[0], rect[2]), x2 = std::max(rect[0], rect[2]);
    const double y1 = std::min(rect[1], rect[3]), y2 = std::max(rect[1], rect[3]);
    TPDFDictionary* appearances = AsDictionary(Resolve(annotation->GetValue("AP")));
    if (!appearances) return;
    TPDFObject* normal = appearances->GetValue("N");
    TPDFIndRef* reference = nullptr;
    if (TPDFDictionary* states = AsDictionary(Resolve(normal))) {
        const TPDFName* state = XObjectAsName(Resolve(annotation->GetValue("AS")));
        if (!state) return;
        reference = XObjectAsReference(states->GetValue(state->NameBytes));
    } else {
        reference = XObjectAsReference(normal);
    }
    TPDFStream* appearance = reference ? AsStream(Resolve(reference)) : nullptr;
    if (!appearance || !appearance->StreamDict) return;
    double box[4];
    if (!XObjectNumbers(renderer_, appearance->StreamDict->GetValue("BBox"), 4, true, box)) return;
    TPDFMatrix matrix;
    if (double m[6]; XObjectNumbers(renderer_, appearance->StreamDict->GetValue("Matrix"), 6, true, m))
        matrix = TPDFMatrix{m[0], m[1], m[2], m[3], m[4], m[5]};

    // The box through the matrix, as an upright rectangle.
    const TPDFPoint corners[4] = {
        MatrixTransformPoint(matrix, {box[0], box[1]}), MatrixTransformPoint(matrix, {box[2], box[1]}),
        MatrixTransformPoint(matrix, {box[2], box[3]}), MatrixTransformPoint(matrix, {box[0], box[3]})};
    double bx1 = corners[0].X, bx2 = corners[0].X, by1 = corners[0].Y, by2 = corners[0].Y;
    for (const TPDFPoint& corner : corners) {
        bx1 = std::min(bx1, corner.X);
        bx2 = std::max(bx2, corner.X);
        by1 = std::min(by1, corner.Y);
        by2 = std::max(by2, corner.Y);
    }
    const double sx = bx2 - bx1 != 0 ? (x2 - x1) / (bx2 - bx1) : 1;
    const double sy = by2 - by1 != 0 ? (y2 - y1) / (by2 - by1) : 1;

    SaveGraphicsState();
    ClipToRectangle(x1, y1, x2, y2);
    const TPDFMatrix remembered = renderer_.CTM;
    const TPDFMatrix toRect{sx, 0, 0, sy, x1 - bx1 * sx, y1 - by1 * sy};
    renderer_.CTM = MatrixProduct(matrix, MatrixProduct(toRect, renderer_.CTM));
    renderer_.SavedResources = resources_;
    renderer_.InheritState = false;
    ScopeExit restore([this, remembered] {
        renderer_.CTM = remembered;
        RestoreGraphicsState(true);
    });
    renderer_.RunContent(appearance, reference, nullptr);
}

}  // namespace parch
