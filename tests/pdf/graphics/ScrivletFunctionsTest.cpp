/*
 * Google Test cases for the factory that turns PDF function objects into evaluators, and for the
 * sampled (0), exponential (2), stitching (3) and calculator (4) function types. Each test builds
 * dictionaries or streams in a testfunctions::Objects store, passes them to CreatePDFFunction and
 * evaluates the result, usually through Eval. Calculator and CalculatorResult wrap calculator
 * programs with wide Domain and Range. Besides results and defaults, the tests pin the exceptions
 * raised for arithmetic faults and the limits on nesting depth, function count, stack size, token
 * count and decoded data length. CalculatorModel builds random programs together with a step tree
 * and runs that tree on its own stack, so the random test can compare both the output and the
 * leftover stack with the real function.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "FunctionObjects.h"
#include "base/Exceptions.h"
#include "base/NumberText.h"
#include "pdf/core/ScrivletFilters.h"
#include "pdf/graphics/ScrivletFunctions.h"

namespace parch {
namespace {

using testfunctions::CalculatorDictionary;
using testfunctions::Objects;

// Evaluates into a fresh empty vector and returns it, so a check never sees values left from an
// earlier call; tests that need to watch what a function leaves in existing outputs call Evaluate
// themselves.
TPDFDoubleArray Eval(TPDFFunction& function, const TPDFDoubleArray& inputs) {
    TPDFDoubleArray outputs;
    function.Evaluate(inputs, outputs);
    return outputs;
}

// A calculator function of `inputs` inputs (Domain [-1000 1000] each) and `outputs` outputs.
std::unique_ptr<TPDFFunction> Calculator(Objects& objects, const std::string& program, int inputs = 1,
                                         int outputs = 1) {
    // Builds the Domain and Range texts by repetition; with inputs 2 the Domain becomes "[ -1000
    // 1000 -1000 1000 ]" once " ]" is appended on the next call, and the function takes its input
    // and output counts from these pair counts.
    std::string domain = "[", range = "[";
    for (int i = 0; i < inputs; ++i) domain += " -1000 1000";
    for (int i = 0; i < outputs; ++i) range += " -1000000000 1000000000";
    // The program is the stream's data; the Range is wide enough for every result these tests
    // expect.
    auto function = CreatePDFFunction(objects.Stream(CalculatorDictionary(domain + " ]", range + " ]"), program));
    // EXPECT rather than ASSERT, because gtest's fatal assertions only work in functions returning
    // void; a failed creation is reported and the null pointer is still returned to the caller.
    EXPECT_NE(function, nullptr);
    return function;
}

// With zero inputs and one output, the result is the value on top of the stack once the program
// has run. The Objects store only lives for this call, so the function is evaluated before it is
// gone.
double CalculatorResult(const std::string& program) {
    Objects objects;
    auto function = Calculator(objects, program, 0, 1);
    // at(0) throws if the evaluation produced no output at all.
    return Eval(*function, {}).at(0);
}

// ---- The factory

TEST(CreatePDFFunction, MakesTheClassOfTheFunctionType) {
    // Types 0 and 4 are given as streams, with empty sample data and the empty program "{}", while
    // types 2 and 3 are plain dictionaries.
    Objects objects;
    EXPECT_NE(
        dynamic_cast<TPDFType2Function*>(CreatePDFFunction(objects.Parse("<< /FunctionType 2 /Domain [0 1] >>")).get()),
        nullptr);
    EXPECT_NE(
        dynamic_cast<TPDFType3Function*>(CreatePDFFunction(objects.Parse("<< /FunctionType 3 /Domain [0 1] >>")).get()),
        nullptr);
    EXPECT_NE(dynamic_cast<TPDFType0Function*>(
                  CreatePDFFunction(objects.Stream("<< /FunctionType 0 /Domain [0 1] >>", "")).get()),
              nullptr);
    EXPECT_NE(dynamic_cast<TPDFType4Function*>(
                  CreatePDFFunction(objects.Stream("<< /FunctionType 4 /Domain [0 1] >>", "{}")).get()),
              nullptr);
}

// Null, an array instead of a dictionary, a missing type, the unsupported numbers 1 and 5 and a
// name in place of a number all give null.
TEST(CreatePDFFunction, GivesNilForOtherObjectsAndTypes) {
    Objects objects;
    EXPECT_EQ(CreatePDFFunction(nullptr), nullptr);
    EXPECT_EQ(CreatePDFFunction(objects.Parse("[ /FunctionType 2 ]")), nullptr);
    EXPECT_EQ(CreatePDFFunction(objects.Parse("<< /Domain [0 1] >>")), nullptr);
    EXPECT_EQ(CreatePDFFunction(objects.Parse("<< /FunctionType 1 /Domain [0 1] >>")), nullptr);
    EXPECT_EQ(CreatePDFFunction(objects.Parse("<< /FunctionType 5 /Domain [0 1] >>")), nullptr);
    EXPECT_EQ(CreatePDFFunction(objects.Parse("<< /FunctionType /Two /Domain [0 1] >>")), nullptr);
    // A reference is followed, to the function and to its type.
    objects.Number(7, objects.Parse("<< /FunctionType 8 0 R /Domain [0 1] >>"));
    // The type number itself lives in object 8, so creation only succeeds if the reference inside
    // FunctionType is followed to the number 2.
    objects.Number(8, objects.Parse("2"));
    EXPECT_NE(CreatePDFFunction(objects.Parse("7 0 R")), nullptr);
}

// Domain is read through reference 3, and its non-number /x reads as 0. InputCount is half the
// Domain's length, so 4 entries give 2 inputs. A string under C0 gives an empty array.
TEST(TPDFFunction, ReadsArraysAndNumbersThroughReferences) {
    Objects objects;
    objects.Number(3, objects.Parse("[0 1 0.5 /x]"));
    objects.Number(4, objects.Parse("2.5"));
    auto function = CreatePDFFunction(objects.Parse("<< /FunctionType 2 /Domain 3 0 R /N 4 0 R /C0 (text) >>"));
    ASSERT_NE(function, nullptr);
    EXPECT_EQ(function->Domain, (TPDFDoubleArray{0, 1, 0.5, 0}));
    EXPECT_EQ(function->InputCount(), 2);
    EXPECT_EQ(function->ReadNumber("N", 1), 2.5);
    EXPECT_EQ(function->ReadNumber("Missing", 7), 7);
    EXPECT_EQ(function->ReadInteger("N", 1), 2);  // half to even
    EXPECT_TRUE(function->ReadNumberArray("C0").empty());
}

// The mapping is ymin + (x - xmin)(ymax - ymin)/(xmax - xmin). For example, 0.25 on [0,1] to
// [10,20] gives 10 + 0.25·10 = 12.5, and 3 on [2,4] to [1,0] gives 1 + 1·(−1)/2 = 0.5. An empty
// input interval throws EZeroDivide instead of giving infinity.
TEST(Interpolate, MapsLinearlyAndRefusesAnEmptyInterval) {
    EXPECT_DOUBLE_EQ(Interpolate(0.25, 0, 1, 10, 20), 12.5);
    EXPECT_DOUBLE_EQ(Interpolate(3, 2, 4, 1, 0), 0.5);
    EXPECT_THROW(Interpolate(1, 2, 2, 0, 1), EZeroDivide);
}

// ---- Type 2

TEST(TPDFType2Function, WithoutRangeHasTheOutputsOfC0) {
    // Without Range, the output count is the length of C0, here 3. N 1 makes each output C0 + x(C1
    // − C0), so 0.4 gives 0.4, 0, 0.
    Objects objects;
    auto function =
        CreatePDFFunction(objects.Parse("<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0] /C1 [1 0 0] /N 1 >>"));
    ASSERT_NE(function, nullptr);
    EXPECT_EQ(function->OutputCount(), 3);
    EXPECT_EQ(Eval(*function, {0.4}), (TPDFDoubleArray{0.4, 0, 0}));
}

TEST(TPDFType2Function, DefaultsAndExponent) {
    Objects objects;
    struct Case {
        std::string dictionary;
        double input;
        TPDFDoubleArray expected;
    };
    // Third case: 0.25^0.5 = 0.5, so the outputs are 1 + 0.5·2 = 2 and 2 + 0.5·4 = 4. Fifth case:
    // Range gives two outputs; output 0 is 5 + 1·(1 − 5) = 1, and output 1 reads both coefficients
    // as 0.
    const std::vector<Case> cases = {
        {"<< /FunctionType 2 /Domain [0 1] >>", 0.3, {0.3}},        // C0 [0], C1 [1], N 1
        {"<< /FunctionType 2 /Domain [0 1] /N 2 >>", 0.5, {0.25}},  // x^N
        {"<< /FunctionType 2 /Domain [0 1] /C0 [1 2] /C1 [3 6] /N 0.5 >>", 0.25, {2, 4}},
        {"<< /FunctionType 2 /Domain [0 1] /N 1 >>", 2, {2}},  // not clipped
        {"<< /FunctionType 2 /Domain [0 1] /Range [0 1 0 1] /C0 [5] >>",
         1,
         {1, 0}},  // n from Range, C0/C1 read 0 past their ends
    };
    // All cases share one Objects store; each dictionary is parsed afresh.
    for (const Case& c : cases) {
        auto function = CreatePDFFunction(objects.Parse(c.dictionary));
        ASSERT_NE(function, nullptr) << c.dictionary;
        const TPDFDoubleArray outputs = Eval(*function, {c.input});
        ASSERT_EQ(outputs.size(), c.expected.size()) << c.dictionary;
        for (std::size_t i = 0; i < outputs.size(); ++i) EXPECT_DOUBLE_EQ(outputs[i], c.expected[i]) << c.dictionary;
    }
}

// The input is not clipped to Domain, so −1 reaches the power. N −1 is 1/x: at 0 it raises
// EZeroDivide, and at 0.5 it gives 2. N 0.5 is a square root, so −1 raises EMathError.
TEST(TPDFType2Function, FaultsRaiseArithmeticErrors) {
    Objects objects;
    auto reciprocal = CreatePDFFunction(objects.Parse("<< /FunctionType 2 /Domain [0 1] /N -1 >>"));
    EXPECT_THROW(Eval(*reciprocal, {0}), EZeroDivide);
    EXPECT_DOUBLE_EQ(Eval(*reciprocal, {0.5})[0], 2);
    auto root = CreatePDFFunction(objects.Parse("<< /FunctionType 2 /Domain [0 1] /N 0.5 >>"));
    EXPECT_THROW(Eval(*root, {-1}), EMathError);
}

// ---- Type 3

TEST(TPDFType3Function, SendsEachSubdomainToItsFunction) {
    // Two linear subfunctions split at 0.5, with 0..1 and 100..200 as their output ranges, each
    // with its subdomain encoded onto [0,1].
    Objects objects;
    auto function =
        CreatePDFFunction(objects.Parse("<< /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 0 1] /Functions ["
                                        " << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] >>"
                                        " << /FunctionType 2 /Domain [0 1] /C0 [100] /C1 [200] >> ] >>"));
    ASSERT_NE(function, nullptr);
    auto* stitching = dynamic_cast<TPDFType3Function*>(function.get());
    ASSERT_NE(stitching, nullptr);
    // The stored Bounds end with the Domain's upper end appended, so a single given bound becomes
    // [0.5, 1].
    EXPECT_EQ(stitching->Bounds, (TPDFDoubleArray{0.5, 1}));
    struct Case {
        double input, expected;
    };
    // 0.25 lies in [0,0.5) and encodes to 0.5, giving 0.5. A bound belongs to the later subdomain,
    // so 0.5 encodes to 0 there and gives 100, and 0.75 encodes to 0.5 and gives 150. Unlike type
    // 2, inputs are clipped to Domain first: 1.5 acts as 1 and gives 200, and −3 acts as 0 and
    // gives 0.
    for (const Case c :
         {Case{0.25, 0.5}, Case{0, 0}, Case{0.5, 100}, Case{0.75, 150}, Case{1.0, 200}, Case{1.5, 200}, Case{-3, 0}}) {
        const TPDFDoubleArray outputs = Eval(*function, {c.input});
        ASSERT_EQ(outputs.size(), 1u) << c.input;
        EXPECT_DOUBLE_EQ(outputs[0], c.expected) << c.input;
    }
}

// The Functions array is reached through reference 10. Its second entry has the unknown type 9 and
// stays in the list as null, so the positions of the functions still match the subdomains.
TEST(TPDFType3Function, ResolvesFunctionsAndKeepsNilEntries) {
    Objects objects;
    objects.Number(10, objects.Parse("[ 11 0 R << /FunctionType 9 >> ]"));
    objects.Number(11, objects.Parse("<< /FunctionType 2 /Domain [0 1] /C0 [7] /C1 [7] >>"));
    auto function =
        CreatePDFFunction(objects.Parse("<< /FunctionType 3 /Domain [0 2] /Bounds [1] /Functions 10 0 R >>"));
    auto* stitching = dynamic_cast<TPDFType3Function*>(function.get());
    ASSERT_NE(stitching, nullptr);
    ASSERT_EQ(stitching->Functions.size(), 2u);
    EXPECT_NE(stitching->Functions[0], nullptr);
    EXPECT_EQ(stitching->Functions[1], nullptr);
    EXPECT_EQ(stitching->Encode, (TPDFDoubleArray{0, 1}));  // the default
    // 0.5 falls in the first subdomain, whose function is the constant 7.
    EXPECT_EQ(Eval(*function, {0.5}), (TPDFDoubleArray{7}));
    // The nil function leaves the outputs as they are.
    TPDFDoubleArray outputs = {42, 43};
    // 1.5 falls in the second subdomain, whose entry is null; the outputs already filled with 42
    // and 43 come back unchanged rather than cleared or resized.
    function->Evaluate({1.5}, outputs);
    EXPECT_EQ(outputs, (TPDFDoubleArray{42, 43}));
}

// Bounds [1] equals the Domain's end, so the second subdomain is [1,1] and has zero width. Input
// 0.5 still maps through [0,1) to 0.5, but input 1 lands in the empty one, whose interpolation
// raises.
TEST(TPDFType3Function, ASubdomainOfZeroWidthRaises) {
    Objects objects;
    auto function = CreatePDFFunction(
        objects.Parse("<< /FunctionType 3 /Domain [0 1] /Bounds [1] /Encode [0 1 0 1] /Functions ["
                      " << /FunctionType 2 /Domain [0 1] >> << /FunctionType 2 /Domain [0 1] >> ] >>"));
    ASSERT_NE(function, nullptr);
    EXPECT_DOUBLE_EQ(Eval(*function, {0.5})[0], 0.5);
    EXPECT_THROW(Eval(*function, {1}), EZeroDivide);  // the closed last subdomain [1, 1]
}

// The last function's subdomain reaches the domain's end also when the file lists more bounds
// than the functions need (pdftoppm and mutool read it so): 0.8 lies beyond the stray 0.7.
TEST(TPDFType3Function, TheLastSubdomainEndsAtTheDomainsEnd) {
    // 0.6 already belongs to the second function's subdomain [0.5,1]; it encodes to (0.6 −
    // 0.5)/0.5 = 0.2 and gives 120. 0.8 encodes to 0.6 and gives 160, and 2.0 is clipped to 1 and
    // gives 200.
    Objects objects;
    auto function = CreatePDFFunction(
        objects.Parse("<< /FunctionType 3 /Domain [0 1] /Bounds [0.5 0.7] /Encode [0 1 0 1] /Functions ["
                      " << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] >>"
                      " << /FunctionType 2 /Domain [0 1] /C0 [100] /C1 [200] >> ] >>"));
    ASSERT_NE(function, nullptr);
    struct Case {
        double input, expected;
    };
    for (const Case c : {Case{0.25, 0.5}, Case{0.6, 120}, Case{0.8, 160}, Case{1.0, 200}, Case{2.0, 200}}) {
        const TPDFDoubleArray outputs = Eval(*function, {c.input});
        ASSERT_EQ(outputs.size(), 1u) << c.input;
        EXPECT_DOUBLE_EQ(outputs[0], c.expected) << c.input;
    }
}

// Counts the functions of a tree and its depth.
void Measure(const TPDFFunction* function, int depth, int& count, int& deepest) {
    // Null entries count nothing. Only stitching functions are descended, and depth counts from
    // the caller's starting value, which these tests set to 1 for the root.
    if (!function) return;
    ++count;
    deepest = std::max(deepest, depth);
    if (auto* stitching = dynamic_cast<const TPDFType3Function*>(function))
        for (const auto& sub : stitching->Functions) Measure(sub.get(), depth + 1, count, deepest);
}

TEST(TPDFType3Function, AFunctionThatContainsItselfGetsNilThere) {
    Objects objects;
    // Object 5 lists itself; the inner reference becomes a null entry instead of an endless
    // recursion.
    objects.Number(5, objects.Parse("<< /FunctionType 3 /Domain [0 1] /Functions [ 5 0 R ] >>"));
    auto direct = CreatePDFFunction(objects.Parse("5 0 R"));
    auto* stitching = dynamic_cast<TPDFType3Function*>(direct.get());
    ASSERT_NE(stitching, nullptr);
    ASSERT_EQ(stitching->Functions.size(), 1u);
    EXPECT_EQ(stitching->Functions[0], nullptr);
    // With its only subfunction null, evaluation leaves the prefilled output 9 as it is.
    TPDFDoubleArray outputs = {9};
    direct->Evaluate({0.5}, outputs);
    EXPECT_EQ(outputs, (TPDFDoubleArray{9}));

    // Through another function: 6 → 7 → 6.
    objects.Number(6, objects.Parse("<< /FunctionType 3 /Domain [0 1] /Functions [ 7 0 R ] >>"));
    objects.Number(7, objects.Parse("<< /FunctionType 3 /Domain [0 1] /Functions [ 6 0 R ] >>"));
    auto indirect = CreatePDFFunction(objects.Parse("6 0 R"));
    int count = 0, deepest = 0;
    Measure(indirect.get(), 1, count, deepest);
    // Only objects 6 and 7 are built; 7's reference back to 6 is null.
    EXPECT_EQ(count, 2);
    // The same sub-function twice side by side is no cycle.
    objects.Number(8, objects.Parse("<< /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Functions [ 9 0 R 9 0 R ] >>"));
    objects.Number(9, objects.Parse("<< /FunctionType 2 /Domain [0 1] >>"));
    auto twice = CreatePDFFunction(objects.Parse("8 0 R"));
    count = 0;
    Measure(twice.get(), 1, count, deepest);
    // Three functions: object 8 and both copies of object 9. A function is refused only when it
    // already encloses itself along the current chain, not because it was read once before.
    EXPECT_EQ(count, 3);
    // A stitching function made directly also finds itself.
    TPDFType3Function made(objects.numbered[5]);
    ASSERT_EQ(made.Functions.size(), 1u);
    EXPECT_EQ(made.Functions[0], nullptr);
}

// Objects 100 to 199 each reference the next one and end in the type 2 object 200, which makes a
// chain 101 functions deep.
TEST(TPDFType3Function, NestingAndSizeAreBounded) {
    Objects objects;
    // A chain 100 deep is cut at the depth limit.
    for (int i = 100; i < 200; ++i)
        objects.Number(
            i, objects.Parse("<< /FunctionType 3 /Domain [0 1] /Functions [ " + std::to_string(i + 1) + " 0 R ] >>"));
    objects.Number(200, objects.Parse("<< /FunctionType 2 /Domain [0 1] >>"));
    auto chain = CreatePDFFunction(objects.Parse("100 0 R"));
    int count = 0, deepest = 0;
    Measure(chain.get(), 1, count, deepest);
    // The deepest function built sits exactly at kFunctionDepthLimit; anything below it is not
    // built.
    EXPECT_EQ(deepest, kFunctionDepthLimit);

    // Ten levels of ten references each would be 10^10 functions.
    for (int level = 0; level < 10; ++level) {
        std::string functions;
        for (int k = 0; k < 10; ++k) functions += std::to_string(301 + level) + " 0 R ";
        objects.Number(300 + level,
                       objects.Parse("<< /FunctionType 3 /Domain [0 1] /Functions [ " + functions + "] >>"));
    }
    objects.Number(310, objects.Parse("<< /FunctionType 2 /Domain [0 1] >>"));
    const auto start = std::chrono::steady_clock::now();
    auto wide = CreatePDFFunction(objects.Parse("300 0 R"));
    count = 0;
    deepest = 0;
    Measure(wide.get(), 1, count, deepest);
    // The total stays within kFunctionCountLimit, and building has to finish in under five
    // seconds, instead of expanding every repeated reference.
    EXPECT_LE(count, kFunctionCountLimit);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // The cut-down tree has to evaluate without throwing; its value is not checked.
    Eval(*wide, {0.5});
}

// ---- Type 0

TEST(TPDFType0Function, InterpolatesBetweenSamples) {
    // Two 8-bit samples, 0 and 255. Decode defaults to Range [0 1], so they map to 0 and 1 and
    // inputs interpolate linearly between them. 0.51 checks that the result is interpolated and
    // not taken from the nearest sample, and 7 and −2 are clipped to Domain.
    Objects objects;
    auto function = CreatePDFFunction(objects.Stream(
        "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 8 >>", std::string("\x00\xff", 2)));
    ASSERT_NE(function, nullptr);
    struct Case {
        double input, expected;
    };
    for (const Case c :
         {Case{0, 0}, Case{0.25, 0.25}, Case{0.5, 0.5}, Case{0.51, 0.51}, Case{1, 1}, Case{7, 1}, Case{-2, 0}}) {
        const TPDFDoubleArray outputs = Eval(*function, {c.input});
        ASSERT_EQ(outputs.size(), 1u);
        EXPECT_NEAR(outputs[0], c.expected, 1e-12) << c.input;
    }
}

// With Size [2 2], the sample at (i0, i1) is number i0 + 2·i1 in the data. Decode [0 255] keeps
// the raw values, so the corners read 0, 85, 170 and 255.
TEST(TPDFType0Function, FirstInputVariesFastest) {
    Objects objects;
    auto function = CreatePDFFunction(objects.Stream(
        "<< /FunctionType 0 /Domain [0 1 0 1] /Range [0 255] /Decode [0 255] /Size [2 2] /BitsPerSample 8 >>",
        std::string("\x00\x55\xaa\xff", 4)));
    ASSERT_NE(function, nullptr);
    EXPECT_EQ(Eval(*function, {0, 0}), (TPDFDoubleArray{0}));
    EXPECT_EQ(Eval(*function, {1, 0}), (TPDFDoubleArray{85}));
    EXPECT_EQ(Eval(*function, {0, 1}), (TPDFDoubleArray{170}));
    EXPECT_EQ(Eval(*function, {1, 1}), (TPDFDoubleArray{255}));
    // between all four corners (a corner was taken)
    EXPECT_EQ(Eval(*function, {0.5, 0.5}), (TPDFDoubleArray{127.5}));
    EXPECT_EQ(Eval(*function, {0.25, 0}), (TPDFDoubleArray{21.25}));
    EXPECT_EQ(Eval(*function, {1, 0.75}), (TPDFDoubleArray{212.5}));
}

TEST(TPDFType0Function, SampleWidthsDecodeAndRange) {
    Objects objects;
    struct Case {
        std::string dictionary, data;
        double input;
        TPDFDoubleArray expected;
    };
    // The 12-bit case reads its second sample from bits 12 to 23, across a byte boundary. The
    // 32-bit cases divide by 2^32 − 1. In the 1-bit case, with Size 8, the input 1/7 encodes to
    // exactly sample 1. In the Encode [1 0] case, input 0 picks sample 1. In the past-the-end
    // case, with Size 4, input 1 picks sample 3, which lies beyond the two data bytes.
    const std::vector<Case> cases = {
        // Two 4-bit outputs per sample, most significant bits first.
        {"<< /FunctionType 0 /Domain [0 1] /Range [0 15 0 15] /Decode [0 15 0 15] /Size [2] /BitsPerSample 4 >>",
         std::string("\x12\x34", 2),
         1,
         {3, 4}},
        // 12 bits, the second sample straddling a byte.
        {"<< /FunctionType 0 /Domain [0 1] /Range [0 4095] /Decode [0 4095] /Size [2] /BitsPerSample 12 >>",
         std::string("\x00\x0A\xBC", 3),
         1,
         {0xABC}},
        // 16 bits, two outputs, the second cut short by the data's end: its missing bits read 0.
        {"<< /FunctionType 0 /Domain [0 1] /Range [0 65535 0 65535] /Decode [0 65535 0 65535] /Size [2] "
         "/BitsPerSample 16 >>",
         std::string("\x00\x00\x00\x00\x12\x34\x56", 7),
         1,
         {0x1234, 0x5600}},
        // 32 bits: the largest sample is the top of Decode.
        {"<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [1] /BitsPerSample 32 >>",
         std::string("\xff\xff\xff\xff", 4),
         0.5,
         {1}},
        {"<< /FunctionType 0 /Domain [0 1] /Range [0 10] /Decode [0 10] /Size [1] /BitsPerSample 32 >>",
         std::string("\x80\x00\x00\x00", 4),
         0.5,
         {10.0 * 2147483648.0 / 4294967295.0}},
        // 1 bit.
        {"<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [8] /BitsPerSample 1 >>",
         std::string("\x40", 1),
         1.0 / 7,
         {1}},
        // Decode inverts; the result is clipped to Range.
        {"<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Decode [1 0] /Size [2] /BitsPerSample 8 >>",
         std::string("\x00\xff", 2),
         0,
         {1}},
        {"<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Decode [0 2] /Size [2] /BitsPerSample 8 >>",
         std::string("\x00\xff", 2),
         1,
         {1}},
        // Encode picks the samples backwards.
        {"<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Encode [1 0] /Size [2] /BitsPerSample 8 >>",
         std::string("\x00\xff", 2),
         0,
         {1}},
        // Samples past the end of the data read 0.
        {"<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [4] /BitsPerSample 8 >>",
         std::string("\xff\xff", 2),
         1,
         {0}},
        // Negative and missing sizes.
        {"<< /FunctionType 0 /Domain [0 1 0 1] /Range [0 1] /Size [-5] /BitsPerSample 8 >>",
         std::string("\xff", 1),
         1,
         {1}},
    };
    for (const Case& c : cases) {
        auto function = CreatePDFFunction(objects.Stream(c.dictionary, c.data));
        ASSERT_NE(function, nullptr) << c.dictionary;
        // Each case gets the same value three times, so one Case shape can serve tables with
        // either one or two inputs.
        const TPDFDoubleArray outputs = Eval(*function, {c.input, c.input, c.input});
        ASSERT_EQ(outputs.size(), c.expected.size()) << c.dictionary;
        for (std::size_t i = 0; i < outputs.size(); ++i) EXPECT_DOUBLE_EQ(outputs[i], c.expected[i]) << c.dictionary;
    }
}

// Size and Encode are overwritten after creation with values far past any integer type. Sample
// offsets must then land beyond the single data byte, which reads 0, instead of wrapping back into
// it; only the all-zero corner reads the stored sample and gives 1.
TEST(TPDFType0Function, HugeSizesSaturatePastTheData) {
    Objects objects;
    auto function = CreatePDFFunction(
        objects.Stream("<< /FunctionType 0 /Domain [0 1 0 1 0 1 0 1] /Range [0 1] /Size [2 2 2 2] /BitsPerSample 8 >>",
                       std::string("\xff", 1)));
    auto* sampled = dynamic_cast<TPDFType0Function*>(function.get());
    ASSERT_NE(sampled, nullptr);
    sampled->Size = {1e300, 1e300, 4e9, 4e9};
    sampled->Encode = {0, 1e300, 0, 1e300, 0, 4e9, 0, 4e9};
    EXPECT_EQ(Eval(*function, {1, 1, 1, 1}), (TPDFDoubleArray{0}));
    EXPECT_EQ(Eval(*function, {0, 0, 1, 1}), (TPDFDoubleArray{0}));
    EXPECT_EQ(Eval(*function, {0, 0, 0, 0}), (TPDFDoubleArray{1}));
    // The next check uses 32-bit samples with Size 2^32 on the first two inputs, so offsets exceed
    // 32 bits even for ordinary sizes.
    sampled->BitsPerSample = 32;
    sampled->Size = {4294967296.0, 4294967296.0};
    sampled->Encode = {0, 4294967295.0, 0, 4294967295.0};
    EXPECT_EQ(Eval(*function, {1, 1, 0, 0}), (TPDFDoubleArray{0}));
}

// A sample table that its filters expand far past the samples its dictionary describes is damaged
// data, found while decoding, as a calculator program is; one a little longer than its samples
// is read as ever.
TEST(TPDFType0Function, ATableItsFiltersBlowUpIsDamaged) {
    // Builds RunLengthDecode data. The literal run "\x00\x80" yields one byte of 128, and each
    // "\x81\x00" pair repeats a zero byte 128 times, so the decoded table is about `bytes` long
    // for a dictionary that needs only two bytes.
    const auto sampled = [](std::size_t bytes) {
        Objects objects;
        std::string runs = std::string("\x00\x80", 2);  // one byte of 128: the first sample of a one-output table
        // The first byte was already produced by the literal run, so it is taken off before the
        // 128-byte runs are counted.
        for (bytes -= 1; bytes >= 128; bytes -= 128) runs += std::string("\x81\x00", 2);
        return CreatePDFFunction(
            objects.Stream("<< /FunctionType 0 /Filter /RunLengthDecode /Domain [0 1] "
                           "/Range [0 1] /Size [2] /BitsPerSample 8 >>",
                           runs));
    };
    auto padded = sampled(kCalculatorProgramLimit);
    ASSERT_NE(padded, nullptr);
    // At kCalculatorProgramLimit decoded bytes, creation still succeeds, and sample 0 is 128,
    // which Decode [0 1] scales to 128/255.
    EXPECT_NEAR(Eval(*padded, {0}).at(0), 128.0 / 255, 1e-9);
    // 1024 bytes more, and CreatePDFFunction itself throws EPDFDamagedData; the error comes while
    // decoding, before any evaluation.
    EXPECT_THROW(sampled(kCalculatorProgramLimit + 1024), EPDFDamagedData);
}

TEST(TPDFType0Function, DefaultsOfEncodeAndDecode) {
    Objects objects;
    // The data is empty, yet creation still succeeds; only the stored defaults are checked.
    auto function = CreatePDFFunction(objects.Stream(
        "<< /FunctionType 0 /Domain [0 1 0 2] /Range [0 1] /Size [3 5] /BitsPerSample 8 /Order 3 >>", ""));
    auto* sampled = dynamic_cast<TPDFType0Function*>(function.get());
    ASSERT_NE(sampled, nullptr);
    // Encode defaults to [0, Size − 1] for each input, so Size [3 5] gives [0 2 0 4]. Decode
    // defaults to Range, and Order is kept as read.
    EXPECT_EQ(sampled->Encode, (TPDFDoubleArray{0, 2, 0, 4}));
    EXPECT_EQ(sampled->Decode, (TPDFDoubleArray{0, 1}));
    EXPECT_EQ(sampled->Order, 3);
    EXPECT_EQ(sampled->BitsPerSample, 8);
}

TEST(TPDFType0Function, FaultsRaise) {
    Objects objects;
    // Each of these is created without error and only faults when evaluated.
    auto noBits = CreatePDFFunction(
        objects.Stream("<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] >>", std::string("\x00\xff", 2)));
    // Without BitsPerSample, evaluation raises EZeroDivide.
    EXPECT_THROW(Eval(*noBits, {0.5}), EZeroDivide);
    auto flat = CreatePDFFunction(objects.Stream(
        "<< /FunctionType 0 /Domain [1 1] /Range [0 1] /Size [2] /BitsPerSample 8 >>", std::string("\x00\xff", 2)));
    // The Domain [1 1] has zero width, so the input cannot be mapped onto Encode.
    EXPECT_THROW(Eval(*flat, {1}), EZeroDivide);
    auto wide = CreatePDFFunction(objects.Stream(
        "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 64 >>", std::string(16, '\xff')));
    // 64-bit samples raise EMathError.
    EXPECT_THROW(Eval(*wide, {0.5}), EMathError);
}

// ---- Type 4

TEST(TPDFType4Function, TheSmallerOfTwoInputs) {
    Objects objects;
    // "2 copy gt { exch } if pop" duplicates both values, swaps them if the first is greater, and
    // drops the top. For inputs 5, 3: 5 3 5 3, then gt gives 1, exch gives 3 5, and pop leaves 3.
    auto function = Calculator(objects, "{ 2 copy gt { exch } if pop }", 2, 1);
    EXPECT_EQ(Eval(*function, {3, 5}), (TPDFDoubleArray{3}));
    EXPECT_EQ(Eval(*function, {5, 3}), (TPDFDoubleArray{3}));
    EXPECT_EQ(Eval(*function, {-1, -1}), (TPDFDoubleArray{-1}));
}

// atan gives degrees in [0, 360). cvi of −1.7 gives −2, and round takes halves to even. bitshift
// works on 32-bit integers: −1 shifted right gives 2147483647, 1 shifted by 31 gives −2^31, and a
// shift of 40 gives 0. mod takes the sign of the dividend. Counts that do not fit, such as 5
// index, 4 roll on three values or 5 copy on two, change nothing or push 0. Roll amounts wrap
// around the count, and 1000000000 on three values acts as 1. Unknown names and text after the
// closing brace are ignored.
TEST(TPDFType4Function, Operators) {
    struct Case {
        std::string program;
        double expected;
    };
    const std::vector<Case> cases = {
        {"{ 1 0 atan }", 90},
        {"{ 0 -1 atan }", 180},
        {"{ -1 0 atan }", 270},
        {"{ 0 1 atan }", 0},
        {"{ -1.7 cvi }", -2},
        {"{ -1.2 truncate }", -1},
        {"{ 2.5 round }", 2},
        {"{ 3.5 round }", 4},
        {"{ 1 3 bitshift }", 8},
        {"{ 8 -3 bitshift }", 1},
        {"{ -1 -1 bitshift }", 2147483647},
        {"{ 1 31 bitshift }", -2147483648.0},
        {"{ 1 40 bitshift }", 0},
        {"{ 7 2 add }", 9},
        {"{ 7 2 sub }", 5},
        {"{ 7 2 mul }", 14},
        {"{ 7 2 div }", 3.5},
        {"{ -7 2 idiv }", -3},
        {"{ -7 3 mod }", -1},
        {"{ 7 -3 mod }", 1},
        {"{ 7.6 2 idiv }", 4},
        {"{ 5 neg }", -5},
        {"{ -5 abs }", 5},
        {"{ 1.2 ceiling }", 2},
        {"{ -1.2 floor }", -2},
        {"{ 3.25 cvr }", 3.25},
        {"{ 16 sqrt }", 4},
        {"{ 90 sin }", 1},
        {"{ 0 cos }", 1},
        {"{ 2 10 exp }", 1024},
        {"{ 100 log }", 2},
        {"{ 1 ln }", 0},
        {"{ 1 1 eq }", 1},
        {"{ 1 2 eq }", 0},
        {"{ 1 2 ne }", 1},
        {"{ 2 1 gt }", 1},
        {"{ 1 1 ge }", 1},
        {"{ 1 2 lt }", 1},
        {"{ 2 2 le }", 1},
        {"{ 3 2 le }", 0},
        {"{ 12 10 and }", 8},
        {"{ 12 10 or }", 14},
        {"{ 12 10 xor }", 6},
        {"{ 5 not }", -6},
        {"{ true }", 1},
        {"{ false }", 0},
        {"{ 1 2 pop }", 1},
        {"{ 1 2 exch }", 1},
        {"{ 4 dup add }", 8},
        {"{ 1 2 3 2 index }", 1},
        {"{ 1 2 3 0 index }", 3},
        {"{ 1 2 3 5 index }", 0},
        {"{ 1 2 3 -1 index }", 0},
        {"{ 1 2 3 3 1 roll }", 2},
        {"{ 1 2 3 3 -1 roll }", 1},
        {"{ 1 2 3 3 1000000000 roll }", 2},
        {"{ 1 2 3 3 -1000000001 roll }", 2},
        {"{ 1 2 3 4 1 roll }", 3},
        {"{ 1 2 2 copy add add add }", 6},
        {"{ 1 2 5 copy }", 2},
        {"{ 0 { 10 } { 20 } ifelse }", 20},
        {"{ 1 { 10 } { 20 } ifelse }", 10},
        {"{ 2 { 10 } { 20 } ifelse }", 20},
        {"{ 5 1 { 10 } if }", 10},
        {"{ 5 0 { 10 } if }", 5},
        {"{ 5 2 { 10 } if }", 5},
        {"{ 5 0.6 { 10 } if }", 10},
        {"{ 1 { 1 { 7 } if } if }", 7},
        {"{ 1 { 0 { 7 } { 8 } ifelse } if }", 8},
        {"{ 5 1 { 10 } { 20 } { 30 } ifelse }", 10},
        {"{ 5 1 if }", 5},
        {"{ 5 1 { 10 } ifelse }", 5},
        {"{ pop pop pop }", 0},
        {"{ 4 unknown }", 4},
        {"{ 3 } } 4", 3},
        {"{ 1.5 x9 }", 1.5},
        {"{ 6 Q }", 0},
        {"\n { 6 }", 6},
        {"{ 1 2 { 3 4 }", 2},
        {"6 }", 6},
    };
    for (const Case& c : cases) {
        // Each program gets its own Objects store. EXPECT_NO_THROW lets a throwing program be
        // reported while the loop goes on, comparing the 0 it leaves.
        double result = 0;
        EXPECT_NO_THROW(result = CalculatorResult(c.program)) << c.program;
        EXPECT_NEAR(result, c.expected, 1e-9) << c.program;
    }
}

TEST(TPDFType4Function, RollTurnsTheTopElements) {
    Objects objects;
    // "4 2 roll" turns the top four values 2 3 4 5 up by two, giving 4 5 2 3. "4 −2 roll" gives
    // the same result, since turning four values by −2 equals turning them by 2. "3 −1 roll" turns
    // 3 4 5 into 4 5 3.
    auto function = Calculator(objects, "{ 1 2 3 4 5 4 2 roll }", 0, 5);
    EXPECT_EQ(Eval(*function, {}), (TPDFDoubleArray{1, 4, 5, 2, 3}));
    auto back = Calculator(objects, "{ 1 2 3 4 5 4 -2 roll }", 0, 5);
    EXPECT_EQ(Eval(*back, {}), (TPDFDoubleArray{1, 4, 5, 2, 3}));
    auto one = Calculator(objects, "{ 1 2 3 4 5 3 -1 roll }", 0, 5);
    EXPECT_EQ(Eval(*one, {}), (TPDFDoubleArray{1, 2, 4, 5, 3}));
}

// White space before the opening brace (a line end left by the writer) does not turn the whole
// program into a procedure that never runs.
TEST(TPDFType4Function, WhiteSpaceBeforeTheProgramsBrace) {
    EXPECT_EQ(CalculatorResult("\n { 3 4 add }"), 7);
    EXPECT_EQ(CalculatorResult("\r\n\t{ 2 3 mul }\n"), 6);
}

TEST(TPDFType4Function, AProgramWithoutAClosingBraceLosesItsLastByte) {
    // "{ 3 45" is read as "3 4", so 4 is on top, while "{ 3 4" is read as "{ 3 " and leaves 3.
    EXPECT_EQ(CalculatorResult("{ 3 45"), 4);
    EXPECT_EQ(CalculatorResult("{ 3 4"), 3);
}

TEST(TPDFType4Function, InputsArePushedInOrderAndOutputsPoppedFromTheTop) {
    Objects objects;
    // The empty program returns its inputs in order: the last output is popped first, from the
    // top, where the last input was pushed.
    auto function = Calculator(objects, "{ }", 3, 3);
    EXPECT_EQ(Eval(*function, {1, 2, 3}), (TPDFDoubleArray{1, 2, 3}));
    // Inputs are not clipped, outputs not clipped to Range.
    auto unclipped = CreatePDFFunction(objects.Stream("<< /FunctionType 4 /Domain [0 1] /Range [0 1] >>", "{ 2 mul }"));
    EXPECT_EQ(Eval(*unclipped, {5}), (TPDFDoubleArray{10}));
    // Missing inputs are 0.
    EXPECT_EQ(Eval(*function, {1}), (TPDFDoubleArray{1, 0, 0}));
}

TEST(TPDFType4Function, TheStackStartsEmptyOnEveryEvaluation) {
    Objects objects;
    // The program leaves 7 below its output.
    auto function = Calculator(objects, "{ pop 7 8 }", 1, 1);
    auto* calculator = dynamic_cast<TPDFType4Function*>(function.get());
    ASSERT_NE(calculator, nullptr);
    // Stack holds exactly [7] after each of five runs, so nothing piles up from one evaluation to
    // the next.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Eval(*function, {1}), (TPDFDoubleArray{8}));
        EXPECT_EQ(calculator->Stack, (TPDFDoubleArray{7}));
    }
    // What an evaluation leaves does not reach the next one's outputs.
    auto leaves = Calculator(objects, "{ 1 2 3 }", 0, 1);
    EXPECT_EQ(Eval(*leaves, {}), (TPDFDoubleArray{3}));
    auto pops = Calculator(objects, "{ pop pop pop pop }", 0, 1);
    // Popping an empty stack yields 0, and so does taking an output from an empty stack.
    EXPECT_EQ(Eval(*pops, {}), (TPDFDoubleArray{0}));
}

TEST(TPDFType4Function, TheStackHoldsAtMostAHundredValues) {
    Objects objects;
    // 1 2 3, followed by forty rounds of "3 copy", would push 123 values, more than the stack
    // limit allows.
    std::string program = "{ 1 2 3";
    for (int i = 0; i < 40; ++i) program += " 3 copy";
    program += " 200 }";  // dropped: the stack is full
    auto function = Calculator(objects, program, 0, 1);
    auto* calculator = dynamic_cast<TPDFType4Function*>(function.get());
    // Once the stack is full a copy's count is dropped too, and the copy takes the top value
    // as its count: the result is whatever the bounded stack holds, but it is bounded.
    EXPECT_EQ(Eval(*function, {}), (TPDFDoubleArray{3}));
    // After the single output is popped, one value less than kCalculatorStackLimit remains, so the
    // stack was full and no fuller.
    EXPECT_EQ(calculator->Stack.size(), static_cast<std::size_t>(kCalculatorStackLimit - 1));

    // Copies of the whole stack would double it each time.
    auto doubler = Calculator(objects, "{ 1 1 copy 2 copy 4 copy 8 copy 16 copy 32 copy 64 copy 99 copy }", 0, 1);
    // The doubling copies stop growing at the limit; the top is still 1, and again one value less
    // than the limit remains.
    EXPECT_EQ(Eval(*doubler, {}), (TPDFDoubleArray{1}));
    EXPECT_EQ(dynamic_cast<TPDFType4Function*>(doubler.get())->Stack.size(),
              static_cast<std::size_t>(kCalculatorStackLimit - 1));
}

TEST(TPDFType4Function, DeeplyNestedProceduresStopAtTheTokenLimit) {
    Objects objects;
    // Builds 3000 procedures nested one inside the next, each run by "1 … if", around a final 7.
    std::string program = "{";
    const int depth = 3000;
    for (int i = 0; i < depth; ++i) program += " 1 {";
    program += " 7";
    for (int i = 0; i < depth; ++i) program += " } if";
    program += " }";
    auto function = Calculator(objects, program, 0, 1);
    const auto start = std::chrono::steady_clock::now();
    // Only the running time is bounded here; how far the run gets before the token limit cuts it
    // off is not checked.
    Eval(*function, {});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

    // A shallow one runs to its end.
    EXPECT_EQ(CalculatorResult("{ 1 { 1 { 1 { 9 } if } if } if }"), 9);
}

TEST(TPDFType4Function, ALongProgramIsReadOnceNotOnEveryEvaluation) {
    // Sixteen megabytes of white space and a number as long: a shading evaluates its function
    // thousands of times, and reading the text again each time took minutes.
    Objects objects;
    // 8 << 20 is 8388608, so the program holds 8 MiB of blanks and a number with 8 MiB of digits
    // after "2.".
    const std::string padding(8 << 20, ' ');
    const std::string longNumber = "2." + std::string(8 << 20, '5');
    TPDFStream* stream = objects.Stream(CalculatorDictionary("[-1000 1000]", "[-1000000000 1000000000]"),
                                        "{" + padding + longNumber + " mul }");
    auto function = CreatePDFFunction(stream);
    ASSERT_NE(function, nullptr);
    ASSERT_DOUBLE_EQ(Eval(*function, {2}).at(0), 2 * 2.555555555);
    // Another program in the stream and in the function's copy of its text changes nothing: the
    // evaluations read neither, the program was read once into the function.
    stream->SetRawData("{ 7 }");
    // Data is the function's own copy of the program text; changing it, like changing the stream,
    // must not affect evaluation.
    function->Data = "{ 7 }";
    for (int i = 0; i < 2000; ++i) ASSERT_DOUBLE_EQ(Eval(*function, {2}).at(0), 2 * 2.555555555) << i;

    // Tokens beyond the limit are never read, and a name too long for an operator does nothing.
    std::string manyTokens = "{";
    // Exactly kCalculatorTokenLimit tokens of "4" follow the brace, so " 6 mul" is never read and
    // the top stays 4 instead of becoming 24.
    for (int i = 0; i < kCalculatorTokenLimit; ++i) manyTokens += " 4";
    auto limited = Calculator(objects, manyTokens + " 6 mul }", 0, 1);
    EXPECT_EQ(Eval(*limited, {}), (TPDFDoubleArray{4}));
    // Neither bitshiftx nor dupdupdup is an operator, so the 3 stays on top.
    EXPECT_EQ(CalculatorResult("{ 3 bitshiftx dupdupdup }"), 3);
}

// A program that its filters expand past the calculator's limit is damaged, found while it
// is decoded: a few hundred bytes of runs once made a quarter of a gigabyte of text that was then
// read from end to end, for every colour space that used the function.
TEST(TPDFType4Function, AProgramItsFiltersBlowUpIsDamaged) {
    // RunLengthDecode input. "\x00{" is a literal run of the single byte '{', each "\x81 " expands
    // to 128 blanks, and "\x04 7 } " is a literal run of the five bytes " 7 } ".
    const auto runsOfBlanks = [](std::size_t blanks) {
        std::string runs = std::string("\x00{", 2);
        for (; blanks >= 128; blanks -= 128) runs += "\x81 ";
        return runs + "\x04 7 } ";
    };
    const auto program = [&](std::size_t blanks) {
        Objects objects;
        return CreatePDFFunction(objects.Stream(
            "<< /FunctionType 4 /Filter /RunLengthDecode /Domain [] /Range [-10 10] >>", runsOfBlanks(blanks)));
    };
    // 1024 bytes below the limit, the program is accepted and gives 7. At the limit, creation
    // throws EPDFDamagedData.
    auto within = program(kCalculatorProgramLimit - 1024);
    ASSERT_NE(within, nullptr);
    EXPECT_EQ(Eval(*within, {}), (TPDFDoubleArray{7}));
    EXPECT_THROW(program(kCalculatorProgramLimit), EPDFDamagedData);
}

TEST(TPDFType4Function, ProceduresRunAsWritten) {
    struct Case {
        std::string program;
        double expected;
    };
    // The compact "{1{2}if}" shows that braces end tokens by themselves, without blanks around
    // them.
    const std::vector<Case> cases = {
        {"{ 1 { 1 { 3 } { 4 } ifelse } if }", 3},
        {"{ 1 { 2 { 3 } { 4 } ifelse } if }", 4},  // only 1 is true
        {"{ 0 { 2 } { 0 { 5 } { 6 } ifelse } ifelse }", 6},
        {"{1{2}if}", 2},
        {"{ 1 { 7 } { 8 } if }", 7},  // "if" runs the first of the procedures given
        {"{ 9 { 1 2 add", 9},         // a procedure that never closes is not run
        {"{ 1 { } if 5 }", 5},
    };
    for (const Case& c : cases) EXPECT_EQ(CalculatorResult(c.program), c.expected) << c.program;
}

// A model of the calculator for random programs: the program as a tree of steps, run here on
// a stack of its own, beside the function that reads the same program from its text. Operators
// are told apart once when the program is read; what every operator does must not change.
class CalculatorModel {
public:
    // The seed drives only program generation; inputs come from a separate generator in the test.
    explicit CalculatorModel(unsigned seed) : random_(seed) {}

    // A program of `count` steps, nested procedures `depth` deep at most; its text and its steps.
    std::string Program(int count, int depth) {
        // Steps appends to the text while it builds the tree, so the text and steps_ always
        // describe the same program. Each call replaces the previous program.
        std::string text = "{";
        steps_ = Steps(count, depth, text);
        return text + " }";
    }

    std::vector<double> Run(const std::vector<double>& inputs) {
        // Inputs go through Push, so the model's stack is bounded from the start, just like the
        // function's.
        stack_.clear();
        for (double input : inputs) Push(input);
        Run(steps_);
        // The whole stack is returned, with the output on top; the test separates the two.
        return stack_;
    }

private:
    // Value holds a number step's value, the count for copy or index, or n·10 + j for roll. Then
    // and Else hold the procedures of if and ifelse.
    struct Step {
        std::string Op;  // empty for a number
        double Value = 0;
        std::vector<Step> Then, Else;
    };

    // The operators random programs draw from; if and ifelse are replaced by lt once no nesting
    // depth is left.
    static constexpr const char* kOperators[] = {"add", "sub",   "mul", "neg", "abs", "dup", "exch", "pop", "floor",
                                                 "ceiling", "truncate", "eq", "ne",  "gt",  "ge",  "lt",  "le",  "true",
                                                 "false", "sin", "cos", "copy", "index", "roll", "if", "ifelse"};

    // A uniform integer from 0 to n − 1.
    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

    std::vector<Step> Steps(int count, int depth, std::string& text) {
        std::vector<Step> steps;
        for (int i = 0; i < count; ++i) {
            // Picks 0 to 2 make numbers, and the rest pick operators.
            const int pick = Below(3 + static_cast<int>(std::size(kOperators)));
            if (pick < 3) {
                // numbers, whole ones most
                const double value = pick == 0 ? Below(2001) / 100.0 - 10 : Below(7) - 3;
                text += " " + FloatToPDFStr(2, value);
                // The model stores the number parsed back from the very text it wrote, so the
                // model and the function start from the same double.
                steps.push_back({"", DecimalStrToFloat(FloatToPDFStr(2, value)), {}, {}});
                continue;
            }
            std::string op = kOperators[pick - 3];
            // At depth 0 no procedure may open, so a lt comparison takes the operator's place.
            if ((op == "if" || op == "ifelse") && depth == 0) op = "lt";
            Step step{op, 0, {}, {}};
            if (op == "copy" || op == "index") {
                // counts given just before, as programs do
                step.Value = Below(4);
                text += " " + std::to_string(static_cast<int>(step.Value));
            } else if (op == "roll") {
                // n is 0 to 3 and j is −3 to 3. For example, n 2 and j −1 give 19, and the next
                // line recovers (19 + 3)/10 = 2 and 19 − 20 = −1; n 0 and j −3 give −3, which
                // recovers 0 and −3.
                step.Value = Below(4) * 10 + Below(7) - 3;  // n * 10 + j
                const int n = static_cast<int>(step.Value + 3) / 10, j = static_cast<int>(step.Value) - n * 10;
                text += " " + std::to_string(n) + " " + std::to_string(j);
            } else if (op == "if" || op == "ifelse") {
                // a comparison decides
                text += " 0 lt {";
                // Procedures hold one to four steps, and one level less nesting than their
                // enclosing step.
                step.Then = Steps(1 + Below(4), depth - 1, text);
                text += " }";
                if (op == "ifelse") {
                    text += " {";
                    step.Else = Steps(1 + Below(4), depth - 1, text);
                    text += " }";
                }
            }
            // The operator's name follows its counts and procedures, as the function expects when
            // it reads the text.
            text += " " + op;
            steps.push_back(step);
        }
        return steps;
    }

    void Push(double value) {
        // Values past 100 are silently dropped, matching the function's bounded stack.
        if (stack_.size() < 100) stack_.push_back(value);
    }
    double Pop() {
        // Popping an empty stack gives 0, as it does in the function.
        if (stack_.empty()) return 0;
        const double value = stack_.back();
        stack_.pop_back();
        return value;
    }
    void Binary(double (*f)(double, double)) {
        // b is popped first, so a is the deeper value, and "7 2 sub" gives 5.
        const double b = Pop(), a = Pop();
        Push(f(a, b));
    }

    void Run(const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            const std::string& op = step.Op;
            // Angles are in degrees, as in the function, where "90 sin" gives 1.
            const double radians = 3.14159265358979323846 / 180.0;
            if (op.empty()) Push(step.Value);
            else if (op == "add") Binary([](double a, double b) { return a + b; });
            else if (op == "sub") Binary([](double a, double b) { return a - b; });
            else if (op == "mul") Binary([](double a, double b) { return a * b; });
            else if (op == "neg") Push(-Pop());
            else if (op == "abs") Push(std::fabs(Pop()));
            else if (op == "dup") { if (!stack_.empty()) Push(stack_.back()); }
            else if (op == "exch") { const double b = Pop(), a = Pop(); Push(b); Push(a); }
            else if (op == "pop") Pop();
            else if (op == "floor") Push(std::floor(Pop()));
            else if (op == "ceiling") Push(std::ceil(Pop()));
            else if (op == "truncate") Push(std::trunc(Pop()));
            else if (op == "eq") Binary([](double a, double b) { return a == b ? 1.0 : 0.0; });
            else if (op == "ne") Binary([](double a, double b) { return a != b ? 1.0 : 0.0; });
            else if (op == "gt") Binary([](double a, double b) { return a > b ? 1.0 : 0.0; });
            else if (op == "ge") Binary([](double a, double b) { return a >= b ? 1.0 : 0.0; });
            else if (op == "lt") Binary([](double a, double b) { return a < b ? 1.0 : 0.0; });
            else if (op == "le") Binary([](double a, double b) { return a <= b ? 1.0 : 0.0; });
            else if (op == "true") Push(1);
            else if (op == "false") Push(0);
            else if (op == "sin") Push(std::sin(Pop() * radians));
            else if (op == "cos") Push(std::cos(Pop() * radians));
            else if (op == "copy") Copy(static_cast<std::size_t>(step.Value));
            else if (op == "index") Index(static_cast<std::size_t>(step.Value));
            else if (op == "roll") Roll(static_cast<int>(step.Value + 3) / 10, static_cast<int>(step.Value + 3) % 10 - 3);
            else if (op == "if" || op == "ifelse") Choose(step);
        }
    }
    // A count of 0, or one larger than the stack, does nothing, as "1 2 5 copy" leaving 2 shows.
    // from and end are fixed before the loop, so the values just pushed are not copied again; Push
    // drops any overflow.
    void Copy(std::size_t count) {
        if (count == 0 || count > stack_.size()) return;
        const std::size_t from = stack_.size() - count, end = stack_.size();
        for (std::size_t i = from; i < end; ++i) Push(stack_[i]);
    }
    // An index past the bottom of the stack pushes 0.
    void Index(std::size_t n) { Push(n < stack_.size() ? stack_[stack_.size() - 1 - n] : 0); }
    // Value i of the top n moves to position (i + j) mod n; the double modulo keeps negative j in
    // range. For example, n 3 and j 1 turn 1 2 3 into 3 1 2.
    void Roll(int n, int j) {
        if (n <= 0 || static_cast<std::size_t>(n) > stack_.size()) return;
        std::vector<double> top(stack_.end() - n, stack_.end());
        for (int i = 0; i < n; ++i) stack_[stack_.size() - n + static_cast<std::size_t>(((i + j) % n + n) % n)] = top[static_cast<std::size_t>(i)];
    }
    // Pushes 0 and applies lt, exactly as the " 0 lt" in the text does. The Then steps run only
    // when the result is 1; otherwise ifelse runs its Else steps, and if runs nothing.
    void Choose(const Step& step) {
        Push(0);
        Binary([](double a, double b) { return a < b ? 1.0 : 0.0; });
        const bool yes = Pop() == 1;
        if (yes) Run(step.Then);
        else if (step.Op == "ifelse") Run(step.Else);
    }

    // random_ is used only while a program is generated. steps_ is the tree of the last generated
    // program, and stack_ is reused and cleared by each Run.
    std::mt19937 random_;
    std::vector<Step> steps_;
    std::vector<double> stack_;
};

TEST(TPDFType4Function, RandomProgramsOnRandomInputsGiveTheModelsResults) {
    for (unsigned seed = 1; seed <= 300; ++seed) {
        CalculatorModel model(seed);
        // 300 seeds, with programs of 4 to 23 steps and nesting at most 2 deep. Each program is
        // read by a function with two inputs and one output.
        const std::string program = model.Program(4 + static_cast<int>(seed % 20), 2);
        Objects objects;
        auto function = Calculator(objects, program, 2, 1);
        auto* calculator = dynamic_cast<TPDFType4Function*>(function.get());
        ASSERT_NE(calculator, nullptr);
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> input(-10, 10);
        for (int run = 0; run < 5; ++run) {
            const std::vector<double> inputs = {input(random), input(random)};
            std::vector<double> expected = model.Run(inputs);
            // The model's top value is the output. The rest has to equal what the function's Stack
            // still holds after its output was popped; an empty model stack stands for the output
            // 0.
            const double top = expected.empty() ? 0 : expected.back();
            if (!expected.empty()) expected.pop_back();
            const TPDFDoubleArray outputs = Eval(*function, inputs);
            ASSERT_EQ(outputs.size(), 1u);
            // On a failure, the program text is shown alongside the values that differ.
            SCOPED_TRACE(program);
            EXPECT_DOUBLE_EQ(outputs[0], top);
            ASSERT_EQ(calculator->Stack.size(), expected.size());
            for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_DOUBLE_EQ(calculator->Stack[i], expected[i]) << i;
        }
    }
}

TEST(TPDFType4Function, ArithmeticFaultsRaise) {
    // Division by zero; square roots and logarithms of negative numbers or zero; 0 raised to a
    // negative power; a negative base with a fractional exponent; results that overflow a double,
    // such as 10^300 squared, 10^308 doubled or 10^400; and values far too large for an integer
    // where one is needed, as in roll, and and idiv.
    for (const std::string program :
         {"{ 1 0 div }", "{ 1 0 idiv }", "{ 1 0 mod }", "{ 0.4 0 idiv }", "{ -1 sqrt }", "{ 0 ln }", "{ -1 ln }",
          "{ 0 log }", "{ -5 log }", "{ 0 -1 exp }", "{ -8 0.5 exp }", "{ 10 300 exp dup mul }",
          "{ 10 308 exp dup add }", "{ 10 400 exp }", "{ 1 10 300 exp roll }", "{ 10 300 exp 1 and }",
          "{ 10 300 exp 2 idiv }"}) {
        EXPECT_THROW(CalculatorResult(program), EMathError) << program;
    }
    // The error is one of the framework's exceptions.
    EXPECT_THROW(CalculatorResult("{ 1 0 div }"), Exception);
}

}  // namespace
}  // namespace parch
