#include "pdf/graphics/ScrivletFunctions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#include "base/Exceptions.h"
#include "base/NumberText.h"
#include "base/ScopeExit.h"
#include "pdf/core/ScrivletStreamData.h"
#include "pdf/core/ScrivletStructure.h"

namespace parch {

namespace {

// A reference resolved one step; anything else as it is.
TPDFObject* ResolveObject(TPDFObject* object) {
    if (object && object->Kind == kPDFKindIndRef) return static_cast<TPDFIndRef*>(object)->Resolve();
    return object;
}

// An array entry that the dictionary lacks reads as 0.
double At(const TPDFDoubleArray& values, std::size_t index) {
    return index < values.size() ? values[index] : 0.0;
}

double Clip(double value, double low, double high) {
    if (value < low) return low;
    if (value > high) return high;
    return value;
}

// Rounds half to even (the default rounding mode).
double RoundEven(double value) {
    return std::nearbyint(value);
}

// A result that is not finite is a floating-point fault.
double Checked(double value, const char* what) {
    if (std::isnan(value)) throw EInvalidOp(std::string("Invalid floating point operation in ") + what);
    if (std::isinf(value)) throw EOverflow(std::string("Floating point overflow in ") + what);
    return value;
}

// An operand rounded half to even as an integer; one outside 64 bits is an invalid operation.
std::int64_t ToInteger(double value) {
    const double rounded = RoundEven(value);
    if (!(rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0))
        throw EInvalidOp("Invalid floating point operation");
    return static_cast<std::int64_t>(rounded);
}

// Wraps to the 32-bit integer of the same low bits.
std::int32_t ToInt32(double value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(ToInteger(value))));
}

}  // namespace

double Interpolate(double x, double xMin, double xMax, double yMin, double yMax) {
    const double width = xMax - xMin;
    if (width == 0) throw EZeroDivide("Floating point division by zero");
    return Checked(yMin + (x - xMin) * (yMax - yMin) / width, "Interpolate");
}

// ---- TPDFFunction

// What a function's stream may decode to: a sample table twice the samples its dictionary
// describes, and never less than a calculator program's limit, which holds for any other
// stream. Beyond it a chain of filters has blown a few bytes up (to a quarter of a gigabyte per
// filter), and the stream is damaged data, found while it is decoded.
std::size_t TPDFFunction::DecodedDataLimit() const {
    if (ReadInteger("FunctionType", 0) != 0) return kCalculatorProgramLimit;
    const TPDFDoubleArray size = ReadNumberArray("Size");
    double bits = static_cast<double>(ReadNumberArray("Range").size() / 2) *
                  static_cast<double>(std::clamp<std::int64_t>(ReadInteger("BitsPerSample", 0), 0, 32));
    for (double side : size) bits *= std::max(side, 0.0);
    const double samples = std::ceil(bits / 8);
    if (!(samples < static_cast<double>(kMaxDecodedSize) / 2)) return kMaxDecodedSize;
    return std::max(kCalculatorProgramLimit, 2 * static_cast<std::size_t>(samples));
}

TPDFFunction::TPDFFunction(TPDFObject* object) {
    if (TPDFStream* stream = AsStream(object)) {
        Dictionary = stream->StreamDict;
        Data = GetDecodedData(*stream, 0, DecodedDataLimit());
    } else {
        Dictionary = AsDictionary(object);
    }
    Domain = ReadNumberArray("Domain");
    Range = ReadNumberArray("Range");
    InputCountM = static_cast<int>(Domain.size() / 2);
    OutputCountN = static_cast<int>(Range.size() / 2);
}

TPDFDoubleArray TPDFFunction::ReadNumberArray(std::string_view key) const {
    TPDFDoubleArray values;
    if (!Dictionary) return values;
    if (const TPDFArray* array = AsArray(ResolveObject(Dictionary->GetValue(key)))) {
        values.reserve(static_cast<std::size_t>(array->GetCount()));
        for (int i = 0; i < array->GetCount(); ++i) {
            const TPDFNumeric* number = AsNumber(array->GetItem(i));
            values.push_back(number ? number->GetValue() : 0.0);
        }
    }
    return values;
}

double TPDFFunction::ReadNumber(std::string_view key, double fallback) const {
    if (!Dictionary) return fallback;
    const TPDFNumeric* number = AsNumber(ResolveObject(Dictionary->GetValue(key)));
    return number ? number->GetValue() : fallback;
}

std::int64_t TPDFFunction::ReadInteger(std::string_view key, std::int64_t fallback) const {
    if (!Dictionary) return fallback;
    const TPDFNumeric* number = AsNumber(ResolveObject(Dictionary->GetValue(key)));
    return number ? number->GetInteger() : fallback;
}

// ---- Type 0, sampled

namespace {

// Offsets at or beyond this many bits lie past any data: products saturate here.
constexpr std::uint64_t kOffsetCap = std::uint64_t{1} << 60;

std::uint64_t SaturatingMultiply(std::uint64_t a, std::uint64_t b) {
    if (a == 0 || b == 0) return 0;
    if (a >= kOffsetCap || b >= kOffsetCap || a > kOffsetCap / b) return kOffsetCap;
    return a * b;
}

std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b) {
    return a >= kOffsetCap || b >= kOffsetCap || a + b >= kOffsetCap ? kOffsetCap : a + b;
}

// A non-negative count from a double, saturated at the cap.
std::uint64_t CountOf(double value) {
    const double rounded = RoundEven(value);
    if (!(rounded > 0)) return 0;
    if (rounded >= static_cast<double>(kOffsetCap)) return kOffsetCap;
    return static_cast<std::uint64_t>(rounded);
}

}  // namespace

TPDFType0Function::TPDFType0Function(TPDFObject* object) : TPDFFunction(object) {
    Size = ReadNumberArray("Size");
    BitsPerSample = ReadInteger("BitsPerSample", 0);
    Order = ReadInteger("Order", 1);
    Encode = ReadNumberArray("Encode");
    Decode = ReadNumberArray("Decode");
    if (Encode.empty()) {
        for (int i = 0; i < InputCountM; ++i) {
            Encode.push_back(0);
            Encode.push_back(At(Size, static_cast<std::size_t>(i)) - 1);
        }
    }
    if (Decode.empty()) Decode = Range;
}

namespace {

// Inputs beyond this many that fall between samples take the nearest one: each doubles the
// samples a value is interpolated from.
constexpr int kMaxInterpolatedInputs = 12;

// One input's place in the table: the sample below it, the stride to the next one along it and
// how far toward that one the input lies (0 when it lies on a sample).
struct TSampleAxis {
    std::uint64_t Stride;
    double Fraction;
};

// A sample of `bits` bits at a bit offset, most significant bit first; bits past the data read 0.
std::uint64_t ReadSample(const std::string& data, std::uint64_t offset, std::uint64_t bits) {
    const std::uint64_t dataBits = static_cast<std::uint64_t>(data.size()) * 8;
    std::uint64_t sample = 0;
    // Samples of whole bytes that lie within the data are read a byte at a time.
    if (bits % 8 == 0 && offset % 8 == 0 && offset <= dataBits && bits <= dataBits - offset) {
        for (std::uint64_t b = 0; b < bits; b += 8)
            sample = (sample << 8) | static_cast<unsigned char>(data[static_cast<std::size_t>((offset + b) >> 3)]);
        return sample;
    }
    for (std::uint64_t b = 0; b < bits; ++b) {
        const std::uint64_t at = SaturatingAdd(offset, b);
        unsigned bit = 0;
        if (at < dataBits) bit = (static_cast<unsigned char>(data[static_cast<std::size_t>(at >> 3)]) >> (7 - (at & 7))) & 1u;
        sample = (sample << 1) | bit;
    }
    return sample;
}

}  // namespace

// Samples are interpolated between their neighbours along every input (multilinear), as the
// PDF format defines sampled functions; a cubic Order is taken as linear.
void TPDFType0Function::Evaluate(const TPDFDoubleArray& inputs, TPDFDoubleArray& outputs) {
    const std::size_t n = static_cast<std::size_t>(OutputCountN);
    outputs.assign(n, 0.0);

    // The sample below the inputs, the first input varying fastest, and the inputs between two.
    std::uint64_t base = 0;
    std::uint64_t stride = n;
    std::vector<TSampleAxis> axes;
    for (std::size_t i = 0; i < static_cast<std::size_t>(InputCountM); ++i) {
        const double low = At(Domain, 2 * i), high = At(Domain, 2 * i + 1);
        const double x = Clip(At(inputs, i), low, high);
        double e = Interpolate(x, low, high, At(Encode, 2 * i), At(Encode, 2 * i + 1));
        e = std::max(0.0, std::min(e, At(Size, i) - 1));
        const double below = std::floor(e);
        const std::uint64_t count = CountOf(At(Size, i));
        const bool between = e > below && CountOf(below) + 1 < count;
        if (between && static_cast<int>(axes.size()) < kMaxInterpolatedInputs) {
            axes.push_back({stride, e - below});
            base = SaturatingAdd(base, SaturatingMultiply(CountOf(below), stride));
        } else {
            base = SaturatingAdd(base, SaturatingMultiply(CountOf(e), stride));
        }
        stride = SaturatingMultiply(stride, count);
    }
    const std::int64_t bits = BitsPerSample;
    if (bits > 32) throw EInvalidOp("Unsupported BitsPerSample " + std::to_string(bits));
    const std::uint64_t sampleBits = bits > 0 ? static_cast<std::uint64_t>(bits) : 0;
    // 2^bits − 1 without overflow for every width up to 32; 0 for a width of 0 or less.
    const double largest = sampleBits ? static_cast<double>((std::uint64_t{1} << sampleBits) - 1) : 0.0;

    // Every corner of the cell around the inputs, weighted by its nearness.
    TPDFDoubleArray sums(n, 0.0);
    for (std::uint64_t corner = 0; corner < (std::uint64_t{1} << axes.size()); ++corner) {
        double weight = 1;
        std::uint64_t index = base;
        for (std::size_t k = 0; k < axes.size(); ++k) {
            const bool above = (corner >> k) & 1u;
            weight *= above ? axes[k].Fraction : 1 - axes[k].Fraction;
            if (above) index = SaturatingAdd(index, axes[k].Stride);
        }
        std::uint64_t offset = SaturatingMultiply(index, sampleBits);
        for (std::size_t j = 0; j < n; ++j) {
            sums[j] += weight * static_cast<double>(ReadSample(Data, offset, sampleBits));
            offset = SaturatingAdd(offset, sampleBits);
        }
    }
    for (std::size_t j = 0; j < n; ++j) {
        const double value = Interpolate(sums[j], 0, largest, At(Decode, 2 * j), At(Decode, 2 * j + 1));
        outputs[j] = Clip(value, At(Range, 2 * j), At(Range, 2 * j + 1));
    }
}

// ---- Type 2, exponential interpolation

TPDFType2Function::TPDFType2Function(TPDFObject* object) : TPDFFunction(object) {
    C0 = ReadNumberArray("C0");
    if (C0.empty()) C0 = {0.0};
    C1 = ReadNumberArray("C1");
    if (C1.empty()) C1 = {1.0};
    N = ReadNumber("N", 1);
    if (Range.empty()) OutputCountN = static_cast<int>(C0.size());
}

namespace {

// a to the power b, with the faults of a floating-point unit that raises them.
double Power(double a, double b) {
    if (a == 0 && b < 0) throw EZeroDivide("Floating point division by zero");
    return Checked(std::pow(a, b), "power");
}

}  // namespace

void TPDFType2Function::Evaluate(const TPDFDoubleArray& inputs, TPDFDoubleArray& outputs) {
    const std::size_t n = static_cast<std::size_t>(OutputCountN);
    outputs.assign(n, 0.0);
    const double x = At(inputs, 0);
    const double power = Power(x, N);
    for (std::size_t j = 0; j < n; ++j)
        outputs[j] = Checked(At(C0, j) + power * (At(C1, j) - At(C0, j)), "exponential function");
}

// ---- Type 3, stitching

TPDFType3Function::TPDFType3Function(TPDFObject* object, TPDFFunctionBuild* build) : TPDFFunction(object) {
    Bounds = ReadNumberArray("Bounds");
    Bounds.push_back(At(Domain, 1));
    Encode = ReadNumberArray("Encode");
    if (Encode.empty()) Encode = {0.0, 1.0};
    const TPDFArray* functions = Dictionary ? AsArray(ResolveObject(Dictionary->GetValue("Functions"))) : nullptr;
    if (!functions) return;
    TPDFFunctionBuild own;
    if (!build) {
        // Made outside the factory: this function is the outermost one in progress.
        own.InProgress.push_back(object);
        own.Made = 1;
        build = &own;
    }
    for (int i = 0; i < functions->GetCount(); ++i)
        Functions.push_back(CreatePDFFunction(ResolveObject(functions->GetItem(i)), *build));
}

void TPDFType3Function::Evaluate(const TPDFDoubleArray& inputs, TPDFDoubleArray& outputs) {
    const std::size_t k = Functions.size();
    if (k == 0) return;
    const double x = Clip(At(inputs, 0), At(Domain, 0), At(Domain, 1));
    for (std::size_t i = 0; i < k; ++i) {
        const bool last = i + 1 == k;
        // The last subdomain ends at the domain's end, however many bounds the file lists.
        const double low = i == 0 ? At(Domain, 0) : At(Bounds, i - 1);
        const double high = last ? At(Domain, 1) : At(Bounds, i);
        if (!(x >= low && (x < high || (last && x <= high)))) continue;
        if (!Functions[i]) return;
        TPDFDoubleArray subInputs = inputs;
        if (subInputs.empty()) subInputs.push_back(0);
        subInputs[0] = Interpolate(x, low, high, At(Encode, 2 * i), At(Encode, 2 * i + 1));
        Functions[i]->Evaluate(subInputs, outputs);
        return;
    }
}

// ---- Type 4, PostScript calculator

namespace {

using TToken = TPDFCalculatorToken;

constexpr bool IsCalculatorWhiteSpace(char c) {
    return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
}

// Longer names than the longest operator's ("bitshift", "truncate") name no operator.
constexpr std::size_t kLongestOperatorName = 8;

using TOp = TPDFCalculatorOp;

struct TNamedOperator {
    std::string_view Name;
    TOp Op;
};

constexpr TNamedOperator kCalculatorOperators[] = {
    {"abs", TOp::Abs},   {"add", TOp::Add},         {"and", TOp::And},     {"atan", TOp::Atan},
    {"bitshift", TOp::Bitshift}, {"ceiling", TOp::Ceiling}, {"copy", TOp::Copy}, {"cos", TOp::Cos},
    {"cvi", TOp::Cvi},   {"cvr", TOp::Cvr},         {"div", TOp::Div},     {"dup", TOp::Dup},
    {"eq", TOp::Eq},     {"exch", TOp::Exch},       {"exp", TOp::Exp},     {"false", TOp::False},
    {"floor", TOp::Floor}, {"ge", TOp::Ge},         {"gt", TOp::Gt},       {"idiv", TOp::Idiv},
    {"if", TOp::If},     {"ifelse", TOp::Ifelse},   {"index", TOp::Index}, {"le", TOp::Le},
    {"ln", TOp::Ln},     {"log", TOp::Log},         {"lt", TOp::Lt},       {"mod", TOp::Mod},
    {"mul", TOp::Mul},   {"ne", TOp::Ne},           {"neg", TOp::Neg},     {"not", TOp::Not},
    {"or", TOp::Or},     {"pop", TOp::Pop},         {"roll", TOp::Roll},   {"round", TOp::Round},
    {"sin", TOp::Sin},   {"sqrt", TOp::Sqrt},       {"sub", TOp::Sub},     {"true", TOp::True},
    {"truncate", TOp::Truncate}, {"xor", TOp::Xor},
};

// The operator of the name, looked up once when the program is read: comparing names on every
// evaluation took a quarter of the time of an image whose colours go through the program.
TOp OperatorNamed(std::string_view name) {
    for (const TNamedOperator& known : kCalculatorOperators)
        if (known.Name == name) return known.Op;
    return TOp::None;
}

TToken MakeToken(std::string_view text) {
    TToken token;
    if (text == "{") {
        token.Kind = TToken::TKind::Open;
    } else if (text == "}") {
        token.Kind = TToken::TKind::Close;
    } else if (!(text[0] >= 'a' && text[0] <= 'z')) {
        token.Value = DecimalStrToFloat(text);
    } else {
        token.Kind = TToken::TKind::Operator;
        if (text.size() <= kLongestOperatorName) token.Op = OperatorNamed(text);
    }
    return token;
}

// The program less its leading "{" (after white space) and everything from its last "}" on;
// without a "}" its last byte is dropped.
std::string_view ProgramBody(std::string_view program) {
    std::size_t start = 0;
    while (start < program.size() && IsCalculatorWhiteSpace(program[start])) ++start;
    if (start < program.size() && program[start] == '{') ++start;
    // memrchr rather than rfind: the search may cross megabytes of a damaged stream.
    const void* close = program.empty() ? nullptr : memrchr(program.data(), '}', program.size());
    std::size_t end = close ? static_cast<std::size_t>(static_cast<const char*>(close) - program.data())
                            : (program.empty() ? 0 : program.size() - 1);
    if (end < start) end = start;
    return program.substr(start, end - start);
}

// What ends a token: white space, and the braces, which are tokens of their own.
constexpr std::array<bool, 256> kEndsToken = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c) table[c] = IsCalculatorWhiteSpace(static_cast<char>(c)) || c == '{' || c == '}';
    return table;
}();

bool EndsToken(char c) {
    return kEndsToken[static_cast<unsigned char>(c)];
}

std::vector<TToken> ReadTokens(std::string_view text, std::size_t limit) {
    std::vector<TToken> tokens;
    std::size_t at = 0;
    while (tokens.size() < limit) {
        while (at < text.size() && IsCalculatorWhiteSpace(text[at])) ++at;
        if (at >= text.size()) break;
        std::size_t end = at + 1;
        if (text[at] != '{' && text[at] != '}') {
            while (end < text.size() && !EndsToken(text[end])) ++end;
        }
        tokens.push_back(MakeToken(text.substr(at, end - at)));
        at = end;
    }
    return tokens;
}

// A stretch of the program's tokens: the whole program, or a procedure's body and its closing
// brace.
struct TTokenRange {
    std::size_t Begin = 0;
    std::size_t End = 0;
};

// The tokens to run as a stack of ranges: running a procedure pushes its range, read before
// the rest of the range below it.
class TokenReader {
public:
    explicit TokenReader(const std::vector<TToken>& program) : program_(program) {
        ranges_.push_back({0, program.size()});
    }

    // The next token, or nil when none is left.
    const TToken* Next() {
        while (!ranges_.empty()) {
            TTokenRange& range = ranges_.back();
            if (range.Begin < range.End) return &program_[range.Begin++];
            ranges_.pop_back();
        }
        return nullptr;
    }
    std::size_t IndexOf(const TToken* token) const { return static_cast<std::size_t>(token - program_.data()); }

    void Insert(TTokenRange range) {
        // A range that is read to its end is dropped first, so that nesting stays shallow.
        while (!ranges_.empty() && ranges_.back().Begin >= ranges_.back().End) ranges_.pop_back();
        ranges_.push_back(range);
    }

private:
    const std::vector<TToken>& program_;
    std::vector<TTokenRange> ranges_;
};

class Calculator {
public:
    explicit Calculator(TPDFDoubleArray& stack) : stack_(stack) {}

    void Push(double value) {
        if (stack_.size() < static_cast<std::size_t>(kCalculatorStackLimit)) stack_.push_back(value);
    }
    double Pop() {
        if (stack_.empty()) return 0;
        const double value = stack_.back();
        stack_.pop_back();
        return value;
    }

    void Run(const std::vector<TToken>& program);

private:
    void Execute(TOp op);
    const TToken* TakeToken() {
        if (tokens_ >= kCalculatorTokenLimit) return nullptr;
        const TToken* token = reader_->Next();
        if (token) ++tokens_;
        return token;
    }
    // The procedure whose "{" was just taken: its tokens up to and with its closing brace (a
    // procedure is always one stretch of the program, since every range but the whole program
    // holds balanced braces).
    TTokenRange TakeProcedure();

    TPDFDoubleArray& stack_;
    TokenReader* reader_ = nullptr;
    std::vector<TTokenRange> procedures_;
    int tokens_ = 0;
};

void Calculator::Run(const std::vector<TToken>& program) {
    TokenReader reader(program);
    reader_ = &reader;
    while (const TToken* token = TakeToken()) {
        switch (token->Kind) {
            case TToken::TKind::Open: procedures_.push_back(TakeProcedure()); break;
            case TToken::TKind::Close: break;  // ignored
            case TToken::TKind::Number: Push(token->Value); break;
            case TToken::TKind::Operator: Execute(token->Op); break;
        }
    }
    reader_ = nullptr;
}

TTokenRange Calculator::TakeProcedure() {
    TTokenRange procedure;
    int depth = 1;
    bool first = true;
    while (depth > 0) {
        const TToken* inner = TakeToken();
        if (!inner) break;
        if (first) procedure.Begin = reader_->IndexOf(inner);
        first = false;
        procedure.End = reader_->IndexOf(inner) + 1;
        if (inner->Kind == TToken::TKind::Open)
            ++depth;
        else if (inner->Kind == TToken::TKind::Close)
            --depth;
    }
    return procedure;
}

double Degrees(double radians) {
    return radians * 180.0 / std::numbers::pi;
}
double Radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

void Calculator::Execute(TOp op) {
    const auto binary = [this](auto&& f) {
        const double b = Pop();
        const double a = Pop();
        Push(f(a, b));
    };
    const auto unary = [this](auto&& f) { Push(f(Pop())); };
    const auto compare = [&binary](auto&& f) { binary([&f](double a, double b) { return f(a, b) ? 1.0 : 0.0; }); };
    const auto logarithm = [&unary](bool natural) {
        unary([natural](double b) {
            if (b == 0) throw EZeroDivide("Logarithm of zero");
            if (!(b > 0)) throw EInvalidOp("Logarithm of a negative number");
            return natural ? std::log(b) : std::log10(b);
        });
    };

    switch (op) {
        case TOp::None: return;
        case TOp::Add: return binary([](double a, double b) { return Checked(a + b, "add"); });
        case TOp::Abs: return unary([](double b) { return std::fabs(b); });
        case TOp::And:
            return binary([](double a, double b) { return static_cast<double>(ToInt32(a) & ToInt32(b)); });
        case TOp::Atan:
            return binary([](double num, double den) {
                double angle = Degrees(std::atan2(num, den));
                if (angle < 0) angle += 360;
                if (angle >= 360) angle = 0;
                return angle;
            });
        case TOp::Bitshift:
            return binary([](double a, double b) {
                const std::uint32_t value = static_cast<std::uint32_t>(ToInt32(a));
                const std::int64_t shift = ToInteger(b);
                std::uint32_t result = value;
                if (shift > 0)
                    result = shift >= 32 ? 0 : value << shift;
                else if (shift < 0)
                    result = shift <= -32 ? 0 : value >> -shift;
                return static_cast<double>(static_cast<std::int32_t>(result));
            });
        case TOp::Ceiling: return unary([](double b) { return std::ceil(b); });
        case TOp::Cos: return unary([](double b) { return Checked(std::cos(Radians(b)), "cos"); });
        case TOp::Cvi: return unary([](double b) { return RoundEven(b); });
        case TOp::Cvr: return;
        case TOp::Copy: {
            const std::int64_t count = ToInteger(Pop());
            if (count > 0 && static_cast<std::uint64_t>(count) <= stack_.size()) {
                const std::size_t from = stack_.size() - static_cast<std::size_t>(count);
                const std::size_t end = stack_.size();
                for (std::size_t i = from; i < end; ++i) Push(stack_[i]);
            }
            return;
        }
        case TOp::Div:
            return binary([](double a, double b) {
                if (b == 0) throw EZeroDivide("Floating point division by zero");
                return Checked(a / b, "div");
            });
        case TOp::Dup:
            if (!stack_.empty()) Push(stack_.back());
            return;
        case TOp::Exp: return binary([](double a, double b) { return Power(a, b); });
        case TOp::Eq: return compare([](double a, double b) { return a == b; });
        case TOp::Exch: {
            const double b = Pop();
            const double a = Pop();
            Push(b);
            Push(a);
            return;
        }
        case TOp::Floor: return unary([](double b) { return std::floor(b); });
        case TOp::False: return Push(0);
        case TOp::Gt: return compare([](double a, double b) { return a > b; });
        case TOp::Ge: return compare([](double a, double b) { return a >= b; });
        case TOp::Idiv:
            return binary([](double a, double b) {
                const std::int64_t x = ToInteger(a), y = ToInteger(b);
                if (y == 0) throw EZeroDivide("Division by zero");
                if (y == -1) return -static_cast<double>(x);
                return static_cast<double>(x / y);
            });
        case TOp::Index: {
            const std::int64_t n = ToInteger(Pop());
            double value = 0;
            if (n >= 0 && static_cast<std::uint64_t>(n) < stack_.size())
                value = stack_[stack_.size() - 1 - static_cast<std::size_t>(n)];
            return Push(value);
        }
        case TOp::If: {
            const std::int64_t condition = ToInteger(Pop());
            if (condition == 1 && !procedures_.empty()) reader_->Insert(procedures_.front());
            procedures_.clear();
            return;
        }
        case TOp::Ifelse: {
            const std::int64_t condition = ToInteger(Pop());
            if (procedures_.size() >= 2) reader_->Insert(procedures_[condition == 1 ? 0 : 1]);
            procedures_.clear();
            return;
        }
        case TOp::Ln: return logarithm(true);
        case TOp::Log: return logarithm(false);
        case TOp::Lt: return compare([](double a, double b) { return a < b; });
        case TOp::Le: return compare([](double a, double b) { return a <= b; });
        case TOp::Mul: return binary([](double a, double b) { return Checked(a * b, "mul"); });
        case TOp::Mod:
            return binary([](double a, double b) {
                const std::int64_t x = ToInteger(a), y = ToInteger(b);
                if (y == 0) throw EZeroDivide("Division by zero");
                if (y == -1) return 0.0;
                return static_cast<double>(x % y);
            });
        case TOp::Neg: return unary([](double b) { return -b; });
        case TOp::Ne: return compare([](double a, double b) { return a != b; });
        case TOp::Not: return unary([](double b) { return static_cast<double>(~ToInt32(b)); });
        case TOp::Or: return binary([](double a, double b) { return static_cast<double>(ToInt32(a) | ToInt32(b)); });
        case TOp::Pop: Pop(); return;
        case TOp::Round: return unary([](double b) { return RoundEven(b); });
        case TOp::Roll: {
            const std::int64_t j = ToInteger(Pop());
            const std::int64_t n = ToInteger(Pop());
            if (n > 0 && static_cast<std::uint64_t>(n) <= stack_.size()) {
                // Positive j moves the elements toward the top: a right rotation by j mod n.
                const std::int64_t shift = ((j % n) + n) % n;
                const auto first = stack_.end() - static_cast<std::ptrdiff_t>(n);
                std::rotate(first, stack_.end() - static_cast<std::ptrdiff_t>(shift), stack_.end());
            }
            return;
        }
        case TOp::Sub: return binary([](double a, double b) { return Checked(a - b, "sub"); });
        case TOp::Sin: return unary([](double b) { return Checked(std::sin(Radians(b)), "sin"); });
        case TOp::Sqrt:
            return unary([](double b) {
                if (!(b >= 0)) throw EInvalidOp("Square root of a negative number");
                return std::sqrt(b);
            });
        case TOp::Truncate: return unary([](double b) { return std::trunc(b); });
        case TOp::True: return Push(1);
        case TOp::Xor:
            return binary([](double a, double b) { return static_cast<double>(ToInt32(a) ^ ToInt32(b)); });
    }
}

}  // namespace

TPDFType4Function::TPDFType4Function(TPDFObject* object)
    : TPDFFunction(object), program_(ReadTokens(ProgramBody(Data), kCalculatorTokenLimit)) {
    Stack.clear();
}

void TPDFType4Function::Evaluate(const TPDFDoubleArray& inputs, TPDFDoubleArray& outputs) {
    Stack.clear();
    Calculator calculator(Stack);
    for (std::size_t i = 0; i < static_cast<std::size_t>(InputCountM); ++i) calculator.Push(At(inputs, i));
    calculator.Run(program_);

    const std::size_t n = static_cast<std::size_t>(OutputCountN);
    outputs.assign(n, 0.0);
    for (std::size_t j = n; j > 0; --j) outputs[j - 1] = calculator.Pop();
}

// ---- The factory

std::unique_ptr<TPDFFunction> CreatePDFFunction(TPDFObject* object, TPDFFunctionBuild& build) {
    object = ResolveObject(object);
    const TPDFDictionary* dictionary = nullptr;
    if (TPDFStream* stream = AsStream(object))
        dictionary = stream->StreamDict;
    else
        dictionary = AsDictionary(object);
    if (!dictionary) return nullptr;
    const TPDFNumeric* type = AsNumber(ResolveObject(dictionary->GetValue("FunctionType")));
    if (!type) return nullptr;

    // A function already being made further up is a cycle.
    if (std::find(build.InProgress.begin(), build.InProgress.end(), object) != build.InProgress.end()) return nullptr;
    if (build.InProgress.size() >= static_cast<std::size_t>(kFunctionDepthLimit)) return nullptr;
    if (build.Made >= kFunctionCountLimit) return nullptr;

    const double kind = type->GetValue();
    std::unique_ptr<TPDFFunction> function;
    if (kind == 0) {
        ++build.Made;
        function = std::make_unique<TPDFType0Function>(object);
    } else if (kind == 2) {
        ++build.Made;
        function = std::make_unique<TPDFType2Function>(object);
    } else if (kind == 3) {
        ++build.Made;
        build.InProgress.push_back(object);
        ScopeExit built([&build] { build.InProgress.pop_back(); });
        function = std::make_unique<TPDFType3Function>(object, &build);
    } else if (kind == 4) {
        ++build.Made;
        function = std::make_unique<TPDFType4Function>(object);
    }
    return function;
}

std::unique_ptr<TPDFFunction> CreatePDFFunction(TPDFObject* object) {
    TPDFFunctionBuild build;
    return CreatePDFFunction(object, build);
}

}  // namespace parch
