/*
 * Drives one content run: it finds the run's resource dictionary, joins and decodes its content
 * text, seeds the graphics state, then hands each token to the dispatchers. Any token no
 * dispatcher claims goes onto a bounded operand deque, which operators pop from the newest end.
 * Errors raised while interpreting or drawing annotations are caught, mark the run failed, and
 * only the first message of the page reaches the renderer's ErrorText. The path recorder keeps
 * device-space segments in Shape while mirroring every call to an optional forward canvas.
 */
#include "pdf/render/ScrivletContentRun.h"

#include <cmath>
#include <string>
#include <string_view>

#include "base/NumberText.h"
#include "base/SysUtils.h"
#include "pdf/core/ScrivletStreamData.h"
#include "pdf/core/ScrivletStructure.h"

namespace parch {

// ---- TPDFPathRecorder

void TPDFPathRecorder::NewPath() {
    // Painting and path-start calls are only forwarded and never touch Shape, so outlines from
    // successive paths keep accumulating in it.
    if (Forward) Forward->NewPath();
}

void TPDFPathRecorder::MoveTo(double x, double y) {
    Shape.AddMoveTo(x, y);
    if (Forward) Forward->MoveTo(x, y);
}

void TPDFPathRecorder::LineTo(double x, double y) {
    Shape.AddLineTo(x, y);
    if (Forward) Forward->LineTo(x, y);
}

void TPDFPathRecorder::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
    Shape.AddCurveTo(x1, y1, x2, y2, x3, y3);
    if (Forward) Forward->CurveTo(x1, y1, x2, y2, x3, y3);
}

void TPDFPathRecorder::QuadCurveTo(double x1, double y1, double x2, double y2) {
    Shape.AddQuadCurveTo(x1, y1, x2, y2);
    if (Forward) Forward->QuadCurveTo(x1, y1, x2, y2);
}

void TPDFPathRecorder::ClosePath() {
    Shape.AddClosePath();
    if (Forward) Forward->ClosePath();
}

void TPDFPathRecorder::Stroke() {
    if (Forward) Forward->Stroke();
}

void TPDFPathRecorder::Fill() {
    if (Forward) Forward->Fill();
}

void TPDFPathRecorder::FillAndStroke() {
    if (Forward) Forward->FillAndStroke();
}

void TPDFPathRecorder::DrawImage(const TPDFStreamableGraphic& graphic, double x1, double y1, double x2, double y2,
                                 double x3, double y3) {
    // Images reach the forward canvas but add nothing to Shape.
    if (Forward) Forward->DrawImage(graphic, x1, y1, x2, y2, x3, y3);
}

// ---- Set-up

TPDFContentRun::TPDFContentRun(TPDFRenderer& renderer, TPDFObject* object, TPDFIndRef* reference,
                               const std::string* glyphText)
    : renderer_(renderer), object_(object), reference_(reference), glyphText_(glyphText) {}

TPDFContentRun::~TPDFContentRun() = default;

TPDFDictionary* TPDFContentRun::FindResources() {
    if (TPDFDictionary* dictionary = AsDictionary(object_)) {
        // A glyph run looks only at its own Resources entry, with no inheritance, and falls back
        // to the renderer's saved resources.
        if (glyphText_) {
            TPDFDictionary* own = AsDictionary(Resolve(dictionary->GetValue("Resources")));
            return own ? own : renderer_.SavedResources;
        }
        return AsDictionary(renderer_.FindInheritedKey(dictionary, "Resources"));
    }
    if (TPDFStream* stream = AsStream(object_)) {
        if (TPDFDictionary* found = AsDictionary(renderer_.FindInheritedKey(stream->StreamDict, "Resources")))
            return found;
        // With no inherited Resources, a stream whose Type is missing or is /XObject borrows
        // SavedResources. Any other Type gets none. A stream with no dictionary counts as having
        // no Type.
        TPDFObject* type = Resolve(stream->StreamDict ? stream->StreamDict->GetValue("Type") : nullptr);
        const bool formLike =
            !type || (type->Kind == kPDFKindName && static_cast<TPDFName*>(type)->NameBytes == "XObject");
        return formLike ? renderer_.SavedResources : nullptr;
    }
    return nullptr;
}

std::string TPDFContentRun::DecodeStream(TPDFObject* item, TPDFIndRef* reference, StreamKind kind) {
    TPDFStream* stream = AsStream(item);
    if (!stream) return {};
    // Decode callbacks fire only for streams reached through an indirect reference; direct streams
    // are decoded silently.
    if (reference && renderer_.OnBeforeDecode) renderer_.OnBeforeDecode(stream, reference);
    std::string data = kind == StreamKind::Content ? GetDecodedContent(*stream) : GetDecodedData(*stream);
    if (reference && renderer_.OnAfterDecode) renderer_.OnAfterDecode(stream, reference);
    return data;
}

std::string TPDFContentRun::JoinContent() {
    if (TPDFDictionary* dictionary = AsDictionary(object_)) {
        if (glyphText_) return *glyphText_;
        TPDFObject* contents = dictionary->GetValue("Contents");
        // The reference is taken before Resolve, because the resolved stream no longer tells which
        // indirect object it came from.
        auto* contentsRef = contents && contents->Kind == kPDFKindIndRef ? static_cast<TPDFIndRef*>(contents) : nullptr;
        contents = Resolve(contents);
        if (AsStream(contents)) return DecodeStream(contents, contentsRef, StreamKind::Content);
        TPDFArray* array = AsArray(contents);
        if (!array) return {};
        std::string joined;
        bool first = true;
        for (int i = 0; i < array->GetCount(); ++i) {
            TPDFObject* item = array->GetItem(i);
            auto* itemRef = item && item->Kind == kPDFKindIndRef ? static_cast<TPDFIndRef*>(item) : nullptr;
            TPDFObject* resolved = Resolve(item);
            // Items that are not streams are skipped without adding a separator.
            if (!AsStream(resolved)) continue;
            // The newline keeps the last token of one stream from fusing with the first token of
            // the next, e.g. "cm" followed by "q".
            if (!first) joined += '\n';
            joined += DecodeStream(resolved, itemRef, StreamKind::Content);
            first = false;
        }
        return joined;
    }
    // A bare stream is decoded only when it came with a reference; otherwise the run has empty
    // content.
    if (AsStream(object_) && reference_) return DecodeStream(object_, reference_, StreamKind::Content);
    return {};
}

bool TPDFContentRun::Execute() {
    if (object_) renderer_.Structure = object_->Structure;
    resources_ = FindResources();
    // content_ is filled before the tokenizer is built over it, and it must not change for the
    // rest of the run.
    content_ = JoinContent();
    tokenizer_ = TPDFContentTokenizer(content_);

    if (renderer_.InheritState) {
        // Inheriting is one-shot: the flag is cleared so that only this run starts from
        // InheritedState.
        renderer_.InheritState = false;
        state_ = renderer_.InheritedState;
    }
    // Whether inherited or fresh, the state gets identity text matrices and the renderer's current
    // CTM before the base level is saved.
    state_.TextMatrix = TPDFMatrix::Identity();
    state_.TextLineMatrix = TPDFMatrix::Identity();
    state_.StateCTM = renderer_.CTM;
    SaveGraphicsState();

    Interpret();

    // Annotations are drawn only for page-like dictionary runs, never for glyphs, and only if
    // interpretation did not fail.
    if (AsDictionary(object_) && !glyphText_ && !failed_) {
        try {
            DrawAnnotations();
        } catch (const Exception& error) {
            RecordFailure(error.Message());
        }
    }
    if (renderer_.OnRunFinished) renderer_.OnRunFinished(state_);
    return !failed_;
}

void TPDFContentRun::RecordFailure(const std::string& message) {
    failed_ = true;
    // The first failure of the page is the one worth reporting.
    if (renderer_.ErrorText.empty())
        renderer_.ErrorText =
            "Rendering exception: " + message + "\r\n" + "Token position " + std::to_string(tokenizer_.Position());
}

void TPDFContentRun::Interpret() {
    try {
        // The loop stops at the first empty token. An exception ends it early, and the tokenizer
        // position then goes into the error text.
        for (std::string_view token = tokenizer_.NextToken(); !token.empty(); token = tokenizer_.NextToken())
            if (!Dispatch(token)) PushOperand(token);
    } catch (const Exception& error) {
        RecordFailure(error.Message());
    }
}

bool TPDFContentRun::Dispatch(std::string_view token) {
    // Short-circuits in this order, so a token claimed by the graphics dispatcher never reaches
    // the text or other dispatchers.
    return DispatchGraphics(token) || DispatchText(token) || DispatchOther(token);
}

// "[" collects the elements of an array operand; the operator after "]" takes them.
void TPDFContentRun::ReadArray() {
    showCount_ = 0;
    // A missing "]" lets the array run to the end of the content.
    for (std::string_view token = tokenizer_.NextToken(); !token.empty() && token != "]";
         token = tokenizer_.NextToken()) {
        PushOperand(token);
        ++showCount_;
    }
    // PushOperand evicts the oldest operands past kMaxOperands. A long array can therefore count
    // more tokens than remain, so showCount_ is capped at the deque's size.
    if (showCount_ > static_cast<int>(operands_.size())) showCount_ = static_cast<int>(operands_.size());
}

// ---- Operands

void TPDFContentRun::PushOperand(std::string_view token) {
    // Empty tokens are ignored.
    if (token.empty()) return;
    // Left-over operands pile up for the whole run; the newest stay on top.
    if (operands_.size() >= kMaxOperands) operands_.pop_front();
    operands_.emplace_back(token);
}

double TPDFContentRun::PopNumber() {
    if (operands_.empty()) return 0;
    // The top token is consumed even when it does not parse as a usable number. An empty stack,
    // NaN or infinity all give 0.
    const double value = DecimalStrToFloat(operands_.back());
    operands_.pop_back();
    return std::isfinite(value) ? value : 0;
}

std::string TPDFContentRun::PopString() {
    if (operands_.empty()) return {};
    std::string value = std::move(operands_.back());
    operands_.pop_back();
    return value;
}

TPDFDictionary* TPDFContentRun::ResourceCategory(std::string_view category) {
    // Null when there are no resources or when the category, once resolved, is not a dictionary.
    return resources_ ? AsDictionary(Resolve(resources_->GetValue(category))) : nullptr;
}

}  // namespace parch
