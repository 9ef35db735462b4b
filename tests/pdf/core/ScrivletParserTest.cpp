/*
 * Tests the object parser and the text writer of the PDF object model together. Each case parses a
 * text into a fresh TPDFStructure, then checks the object's written form from ToText, the offset
 * where parsing stopped, or the decoded string bytes. Parse wraps ParseObjectAt to get both the
 * object and that end offset, while the other tests call ParseObject and keep only the object.
 * Damaged, unterminated and deeply nested inputs are checked to come back as shortened containers
 * or null objects. The writer options on the structure, MultiLineDictionaries and DecimalPlaces,
 * shape the expected texts. The free functions for literal and hex strings are tested apart from
 * the parser.
 */
#include "pdf/core/ScrivletParser.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

#include "pdf/core/ScrivletStructure.h"

namespace parch {
namespace {

// Pairs the parsed object with the end offset ParseObjectAt reported, so one table row can check
// both.
struct Parsed {
    TPDFObject* object;
    std::int64_t end;
};

// end starts at -1, and every row in ScalarsAndTheirEnds expects 0 or more, so a row whose end was
// never written fails.
Parsed Parse(TPDFStructure& s, std::string_view text) {
    std::int64_t end = -1;
    TPDFObject* object = ParseObjectAt(s, text, end);
    return {object, end};
}

// Casts without checking Kind, so it is only called on texts that parse to a number.
double NumberOf(TPDFObject* object) {
    return static_cast<TPDFNumeric*>(object)->Number;
}

// Each row gives an input, the text ToText writes for what was parsed, and the end offset. A
// reference needs a whole object number: "1.5 0 R" stops at 3 and keeps 1.5, and "12 0 obj" keeps
// only 12 with end 2. A real generation is cut instead, so "1 2.5 R" writes "1 2 R". An object
// number too large is written as 2147483647, and a generation of 12345678901 becomes 0. Text that
// yields nothing writes null, with end 0 for "truex" and 2 for three spaces.
TEST(ScrivletParserTest, ScalarsAndTheirEnds) {
    struct Case {
        std::string text;
        std::string written;
        std::int64_t end;
    };
    const Case cases[] = {
        {"", "null", 0},
        {"   ", "null", 2},
        {"123", "123", 3},
        {"12345678", "12345678", 8},
        {"123456789", "123456789", 9},
        {".5", "0.5", 2},
        {"5.", "5", 2},
        {"-.5", "-0.5", 3},
        {"-", "0", 1},
        {"+5", "5", 2},
        {"+.5", "0.5", 3},
        {"+", "0", 1},
        {"+12 0 R", "12 0 R", 7},
        {"1.5 0 R", "1.5", 3},
        {"12 0 R", "12 0 R", 6},
        {"12 0 obj", "12", 2},
        {"1 0 RG", "1 0 R", 5},
        {"truex", "null", 0},
        {"true", "true", 4},
        {"true]", "true", 4},
        {"false ", "false", 5},
        {"null", "null", 4},
        {"% c\n 7", "7", 6},
        {"/A#20B", "/A#20B", 6},
        {"/A#2", "/A#232", 4},
        {"/a}b", "/a#7Db", 4},
        {"/", "null", 0},
        {"/ ", "/", 1},
        {"1 2", "1", 1},
        {"9999999999 0 R", "2147483647 0 R", 14},
        {"<</A 1>> 5", "<<\n/A 1\n>>\n", 8},
        {"[1] 2", "[ 1 ]", 3},
        // numbers with a "+" sign end nothing: the pairs and elements after them stay
        {"<</Rotate +0 /Contents 5 0 R /MediaBox [0 0 +72 +72.5]>>",
         "<<\n/Rotate 0\n/Contents 5 0 R\n/MediaBox [ 0 0 72 72.5 ]\n>>\n", 56},
        {" %x\r[ ]%y", "[ ]", 7},
        // number and reference edges: padding of a bare dot, lone signs, long and odd parts
        {".", "0", 1},
        {"-.", "0", 2},
        {"-0", "0", 2},
        {"-12345678", "-12345678", 9},
        {"-123456789", "-123456789", 10},
        {"1 5. R", "1 5 R", 6},
        {"1 2.5 R", "1 2 R", 7},
        {"-7 0 R", "-7 0 R", 6},
        {"1 12345678901 R", "1 0 R", 15},
        {"1 123456789 R", "1 123456789 R", 13},
        {"0.5.5", "0.5", 3},
        {"12a", "12", 2},
        // first characters shared by several kinds of token
        {"t", "null", 0},
        {"nul", "null", 0},
        {"f", "null", 0},
        {"<", "null", 0},
        {"<<", "<>", 2},
        {"<<>", "<>", 3},
        {"/A#41#", "/AA#23", 6},
        {"/#4g", "/#234g", 4},
        {"/Ab(c)", "/Ab", 3},
    };
    // A fresh structure for each row starts with an empty pool and the default writer options.
    for (const Case& c : cases) {
        TPDFStructure s;
        Parsed p = Parse(s, c.text);
        EXPECT_EQ(p.object->ToText(), c.written) << c.text;
        EXPECT_EQ(p.end, c.end) << c.text;
    }
}

// Doubles are compared exactly. Integers of up to nine digits and -0.25 come back unchanged, while
// "3.1415926535" is expected as 3.141592653, cut at nine decimal places; rounding would have given
// ...654.
TEST(ScrivletParserTest, NumbersAreExact) {
    TPDFStructure s;
    EXPECT_EQ(NumberOf(ParseObject(s, "12345678")), 12345678);
    EXPECT_EQ(NumberOf(ParseObject(s, "123456789")), 123456789);
    EXPECT_EQ(NumberOf(ParseObject(s, "-0.25")), -0.25);
    EXPECT_EQ(NumberOf(ParseObject(s, "3.1415926535")), 3.141592653);
}

// Form 1 marks a hex string and form 0 a literal one. In hex, a lone last digit is padded with
// zero, so "<4>" gives 0x40. A G is passed over, and a missing > still gives a hex string. In
// literal strings, balanced inner parentheses are kept and an unknown escape keeps its backslash.
// CR and CR LF both become LF, and a backslash before a line end drops both. Octal keeps the low
// byte: \501 is 321, and 321 - 256 = 65 = 'A'.
TEST(ScrivletParserTest, Strings) {
    struct Case {
        std::string text;
        std::string bytes;
        int form;
    };
    const Case cases[] = {
        {"<48 65 6c 6C 6f>", "Hello", 1},
        {"<4>", "\x40", 1},
        {"<48", "\x40", 1},
        {"(a(b)c)", "a(b)c", 0},
        {"(a\\)b)", "a)b", 0},
        {"(\\101\\102)", "AB", 0},
        {"(\\q)", "\\q", 0},
        {"(line\\\r\nnext)", "linenext", 0},
        {"(a\r\nb)", "a\nb", 0},
        {"(\\1a)",
         "\x01"
         "a",
         0},
        {"(\\7)", "\x07", 0},
        {"(\\n\\r\\t\\b\\f\\\\)", "\n\r\t\b\f\\", 0},
        {"(\\\nx)", "x", 0},
        {"(\\501)", "A", 0},
        {"(a\rb)", "a\nb", 0},
        {"<>", "", 1},
        {"<4G>", "\x40", 1},
    };
    for (const Case& c : cases) {
        TPDFStructure s;
        TPDFObject* object = ParseObject(s, c.text);
        ASSERT_EQ(object->Kind, kPDFKindString) << c.text;
        auto* string = static_cast<TPDFString*>(object);
        EXPECT_EQ(string->Bytes, c.bytes) << c.text;
        EXPECT_EQ(string->Form, c.form) << c.text;
    }
    // An unterminated literal string gives a null object, unlike the unterminated hex string in
    // the rows above.
    TPDFStructure s;
    EXPECT_EQ(ParseObject(s, "(abc")->Kind, kPDFKindNull);
}

// With MultiLineDictionaries off, these short dictionaries are written on one line. The rows show
// what each kind of damage keeps. A repeated key keeps its last value, and values that follow a
// complete pair are dropped. An array stops at a character it cannot read, so "{3}" ends it after
// 1 2. Unclosed containers are closed after their last whole item. A key whose value is missing or
// never ends is left out.
TEST(ScrivletParserTest, DamagedContainersKeepWhatWasRead) {
    struct Case {
        std::string text;
        std::string written;
    };
    const Case cases[] = {
        {"<< /A 1 /A 2 >>", "<< /A 2 >>\n"},
        {"<< /A 1 2 3 >>", "<< /A 1 >>\n"},
        {"[1 2 {3}]", "[ 1 2 ]"},
        {"[1 (abc", "[ 1 ]"},
        {"<< /A [1 2", "<< /A [ 1 2 ] >>\n"},
        {"<< /K (unbalanced >>", "<< >>\n"},
        {"[ /A /B", "[ /A /B ]"},
        {"<<>>", "<< >>\n"},
        {"[]", "[ ]"},
        {"<< /A >>", "<< >>\n"},
    };
    for (const Case& c : cases) {
        TPDFStructure s;
        s.MultiLineDictionaries = false;
        EXPECT_EQ(ParseObject(s, c.text)->ToText(), c.written) << c.text;
    }
}

// Each "n 0 R" is three tokens but a single element, so the array must hold exactly three elements
// and keep no free slot.
TEST(ScrivletParserTest, ArrayOfReferencesReservesItsSlotsOnce) {
    TPDFStructure s;
    auto* array = static_cast<TPDFArray*>(ParseObject(s, "[1 0 R 2 0 R 3 0 R]"));
    EXPECT_EQ(array->GetCount(), 3);
    EXPECT_EQ(array->FreeSlots, 0);
    EXPECT_EQ(array->Elements.size(), 3u);
}

// Nesting 100000 levels deep does not fail. The parser keeps the outer arrays down to
// kMaxParseDepth, so walking first items counts exactly that many arrays.
TEST(ScrivletParserTest, DeepNestingEndsInAShortenedContainer) {
    TPDFStructure s;
    const int depth = 100000;
    const std::string text = std::string(depth, '[') + "1" + std::string(depth, ']');
    TPDFObject* object = ParseObject(s, text);
    ASSERT_EQ(object->Kind, kPDFKindArray);
    int levels = 0;
    // The innermost kept array's first item is no array, or is null, which ends the walk.
    while (object && object->Kind == kPDFKindArray) {
        ++levels;
        object = static_cast<TPDFArray*>(object)->GetItem(0);
    }
    EXPECT_EQ(levels, kMaxParseDepth);

    // 5000 dictionaries, each left open with a key whose value is another open dictionary, must
    // still come back as a dictionary.
    const std::string dictionaries = [] {
        std::string t;
        for (int i = 0; i < 5000; ++i) t += "<< /K ";
        return t;
    }();
    EXPECT_EQ(ParseObject(s, dictionaries)->Kind, kPDFKindDictionary);
}

// Builds one dictionary holding every kind, including names and strings with spaces, delimiters,
// control bytes and high bytes. For both dictionary layouts it checks that the text parsed into a
// second structure writes the same text again and returns the exact name and string bytes.
TEST(ScrivletParserTest, WriterAndParserRoundTripEveryKind) {
    TPDFStructure s;
    TPDFDictionary* d = s.NewDictionary();
    d->SetValue("Null", s.NewNull());
    d->SetValue("True", s.NewBoolean(true));
    d->SetValue("False", s.NewBoolean(false));
    d->SetValue("Int", s.NewNumeric(-42));
    d->SetValue("Real", s.NewNumeric(3.25));
    d->SetValue("Name", s.NewName(std::string("A B#/\x01\xFF", 7)));
    d->SetValue("Empty Name", s.NewName(""));
    // The explicit length 14 keeps the embedded zero byte and the last byte in the string.
    d->SetValue("Literal", s.NewString(std::string("a(b\\c)\r\n\t\b\f\0\xFF", 14), 0));
    d->SetValue("Hex", s.NewString("a(b", 1));
    d->SetValue("Ref", s.NewIndRef(12, 3));
    TPDFArray* array = s.NewArray();
    for (int i = 0; i < 40; ++i) array->Add(s.NewNumeric(i * 1000.5));  // wraps lines
    array->Add(s.NewDictionary());
    d->SetValue("Array", array);
    TPDFDictionary* inner = s.NewDictionary();
    inner->SetValue("X", s.NewName("Y"));
    d->SetValue("Inner", inner);

    for (bool multiLine : {true, false}) {
        s.MultiLineDictionaries = multiLine;
        const std::string text = d->ToText();
        TPDFStructure other;
        other.MultiLineDictionaries = multiLine;
        TPDFObject* back = ParseObject(other, text);
        ASSERT_EQ(back->Kind, kPDFKindDictionary);
        EXPECT_EQ(back->ToText(), text);
        auto* dict = static_cast<TPDFDictionary*>(back);
        EXPECT_EQ(static_cast<TPDFName*>(dict->GetValue("Name"))->NameBytes, std::string("A B#/\x01\xFF", 7));
        EXPECT_EQ(static_cast<TPDFString*>(dict->GetValue("Literal"))->Bytes,
                  std::string("a(b\\c)\r\n\t\b\f\0\xFF", 14));
        // 41 is the forty numbers plus the empty dictionary added after them.
        EXPECT_EQ(static_cast<TPDFArray*>(dict->GetValue("Array"))->GetCount(), 41);
        // Twelve entries, one for each SetValue call above, the empty-named key included.
        EXPECT_EQ(dict->GetCount(), 12);
    }
}

// Pins the exact text the writer makes. Spaces in names become #20 and parentheses in literal
// strings are escaped. Form 1 writes hex digits, and form 2 writes nothing at all.
TEST(ScrivletParserTest, WriterForms) {
    TPDFStructure s;
    EXPECT_EQ(s.NewName("A B")->ToText(), "/A#20B");
    EXPECT_EQ(s.NewString("a(b", 0)->ToText(), "(a\\(b)");
    EXPECT_EQ(s.NewString("a(b", 1)->ToText(), "<612862>");
    EXPECT_EQ(s.NewString("a(b", 2)->ToText(), "");
    EXPECT_EQ(s.NewIntegerArray({0, 0, 612, 792})->ToText(), "[ 0 0 612 792 ]");
    TPDFDictionary* d = s.NewDictionary();
    // Even with no entries, the default layout puts << and >> on their own lines, followed by a
    // newline.
    EXPECT_EQ(d->ToText(), "<<\n>>\n");
    d->SetValue("A", s.NewNumeric(1));
    EXPECT_EQ(d->ToText(), "<<\n/A 1\n>>\n");
    d->SetValue("B", s.NewNumeric(2));
    EXPECT_EQ(d->ToText(), "<<\n/A 1\n/B 2\n>>\n");
    // With MultiLineDictionaries off, two entries are still written on separate lines. Only once
    // RemoveKey leaves a single entry does the dictionary go on one line.
    s.MultiLineDictionaries = false;
    EXPECT_EQ(d->ToText(), "<<\n/A 1\n/B 2\n>>\n");
    d->RemoveKey("B");
    EXPECT_EQ(d->ToText(), "<< /A 1 >>\n");
    // DecimalPlaces 2 writes 1.23456 as 1.23.
    s.DecimalPlaces = 2;
    EXPECT_EQ(s.NewNumeric(1.23456)->ToText(), "1.23");

    std::string line;
    TPDFArray* long_array = s.NewArray();
    for (int i = 0; i < 30; ++i) long_array->Add(s.NewName("Name" + std::to_string(i)));
    const std::string text = long_array->ToText();
    std::size_t start = 0;
    // Each line of the thirty-name array, up to its last newline, must be at most 90 characters.
    // The text after the last newline is not measured.
    for (std::size_t pos = text.find('\n'); pos != std::string::npos; pos = text.find('\n', start)) {
        EXPECT_LE(pos - start, 90u);
        start = pos + 1;
    }
    // At least one break must exist, or the loop above would have checked nothing.
    EXPECT_NE(text.find('\n'), std::string::npos);
}

// A value that cannot be written, as damaged data raises, leaves a marker line in place of its
// entry and the rest of the dictionary is written; running out of memory is no damaged value
// and reaches the caller, which would otherwise get a text with an entry silently missing.
class UnwritableValue : public TPDFObject {
public:
    // Built with a null structure, like the loose objects in the structure tests; the test keeps
    // these values on its own stack.
    explicit UnwritableValue(bool outOfMemory) : TPDFObject(nullptr), outOfMemory_(outOfMemory) {}
    // Text is appended before the throw, and the expected dictionary text holds no "(half". The
    // partial output of a failed value therefore does not reach the result.
    void Serialize(std::string& text) const override {
        text += "(half";
        if (outOfMemory_) throw std::bad_alloc();
        throw std::runtime_error("damaged");
    }

private:
    bool outOfMemory_;
};

// A runtime_error from value B leaves "% bug " in its place while /A and /C are still written. A
// bad_alloc is not turned into a marker and passes out of ToText.
TEST(ScrivletParserTest, AnEntryThatCannotBeWrittenLeavesAMarker) {
    TPDFStructure s;
    UnwritableValue damaged(false), outOfMemory(true);
    TPDFDictionary* d = s.NewDictionary();
    d->SetValue("A", s.NewNumeric(1));
    d->SetValue("B", &damaged);
    d->SetValue("C", s.NewNumeric(2));
    EXPECT_EQ(d->ToText(), "<<\n/A 1\n% bug \n/C 2\n>>\n");
    d->SetValue("B", &outOfMemory);
    EXPECT_THROW(d->ToText(), std::bad_alloc);
    d->RemoveKey("B");  // the values live on this stack frame, outside the pool
}

// DecodeLiteralString does not treat escapes the way the object parser does: \q gives only q, and
// a lone CR stays CR. An octal escape takes at most three digits, so \0053 is 0x05 followed by 3.
// A backslash before CR LF drops all three characters. An unclosed string gives what it had, so
// "(" gives nothing and "(ab\)" gives ab.
TEST(ScrivletParserTest, ContentStreamLiteralStrings) {
    struct Case {
        std::string text;
        std::string bytes;
    };
    const Case cases[] = {
        {"(\\q)", "q"},
        {"(\\18)", "\x10"},
        {"(\\8)", "8"},
        {"(\\101)", "A"},
        {"(\\0053)",
         "\x05"
         "3"},
        {"(a\rb)", "a\rb"},
        {"(a\\\r\nb)", "ab"},
        {"(\\()", "("},
        {"(\\777)", "\xFF"},
        {"(\\7)", "\x07"},
        {"()", ""},
        {"(", ""},
        {"(ab\\)", "ab"},
        {"(\\12", "\x01"},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeLiteralString(c.text), c.bytes) << c.text;
}

// HexStringToBytes needs the leading <; "48>" gives nothing. Whitespace between digits is skipped:
// "<6 1 6>" pairs 6 and 1 into 0x61 'a', and the lone last 6 is padded to 0x60 '`'. Unlike the
// parser, "<4G>" gives a single zero byte.
TEST(ScrivletParserTest, HexStringToBytes) {
    struct Case {
        std::string text;
        std::string bytes;
    };
    const Case cases[] = {
        {"<4G>", std::string(1, '\0')},
        {"48>", ""},
        {"<48656C6C6F>", "Hello"},
        {"<6 1 6>", "a`"},
        {"<>", ""},
        {"<", ""},
        {"<7>", "\x70"},
        {"<zz41>", std::string("\0A", 2)},
    };
    for (const Case& c : cases) EXPECT_EQ(HexStringToBytes(c.text), c.bytes) << c.text;
    // DecodeHexString on a well-formed string gives the plain bytes.
    EXPECT_EQ(DecodeHexString("<41>"), "A");
}

}  // namespace
}  // namespace parch
