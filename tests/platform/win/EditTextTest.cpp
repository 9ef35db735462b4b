/*
 * Tests the EditText buffer without a window: positions counted in code points over UTF-8 storage,
 * a length limit that cuts inserts short, a single undo slot, line splitting at hard breaks, word
 * wrap under a layout callback, selection clamping and word boundaries. Two helpers make the
 * results easy to compare. TenEach gives every code point the same width, so wraps can be worked
 * out by hand. LinesOf turns a whole layout into strings, so one assertion checks it. The
 * incremental layout test builds a second EditText from scratch after every edit and every undo,
 * so any drift between incremental and full layout shows up as a different line list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/Utf8Text.h"
#include "platform/win/EditText.h"

namespace parch::win {
namespace {

// Every code point 10 pixels wide: line breaking becomes a matter of counting.
std::vector<int> TenEach(std::string_view utf8) {
    // One entry per code point, not per byte, so a multi-byte character still takes one 10-pixel
    // step.
    std::vector<int> ends(CodePointCount(utf8));
    // Values are cumulative: "abc" gives 10, 20, 30.
    for (std::size_t i = 0; i < ends.size(); ++i) ends[i] = static_cast<int>(10 * (i + 1));
    return ends;
}

// Lines as "start+length/break" for comparison in one go.
std::vector<std::string> LinesOf(const EditText& t) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < t.LineCount(); ++i) {
        const EditLine& l = t.Line(i);
        // "0+3/2 one" reads as a three-character line at 0, followed by a two-character break.
        out.push_back(std::to_string(l.start) + "+" + std::to_string(l.length) + "/" + std::to_string(l.breakLength) +
                      " " + std::string(t.LineText(i)));
    }
    return out;
}

TEST(EditText, PositionsCountCodePointsAndTextStaysValid) {
    EditText t(false);
    t.SetText("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z");  // a é € 😀 z
    // Length counts code points (5), while ByteOffset(4) adds up the byte lengths of the first
    // four: 1 + 2 + 3 + 4 = 10.
    EXPECT_EQ(t.Length(), 5u);
    EXPECT_EQ(t.ByteOffset(4), 10u);
    t.Select(1, 4);
    EXPECT_EQ(t.SelectedText(), "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");

    // Malformed input is stored as ValidUtf8 of it, and the U+FFFD at UTF-16 index 2 shows that
    // the bad byte after "ok" is replaced rather than dropped.
    t.SetText("ok\xFF\xC3");  // malformed bytes
    EXPECT_EQ(t.Text(), ValidUtf8("ok\xFF\xC3"));
    EXPECT_EQ(Utf16FromUtf8(t.Text()).find(u'\uFFFD'), 2u);
}

TEST(EditText, TheLimitCutsInsertionsAtACharacterAndSaysSo) {
    struct Case {
        const char* before;
        std::size_t limit;
        std::size_t selFrom, selTo;
        const char* insert;
        const char* after;
        bool truncated;
    };
    // In the first case, limit 5 with 3 characters leaves room for two of the three euro signs, so
    // the cut falls between characters.
    const Case cases[] = {
        {"abc", 5, 3, 3, "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC", "abc\xE2\x82\xAC\xE2\x82\xAC", true},
        {"abcde", 5, 1, 3, "XY", "aXYde", false},  // the selection makes room
        {"abcde", 5, 5, 5, "X", "abcde", true},    // full: nothing goes in
        {"ab", 3, 2, 2, "\r\nz", "ab", true},      // half a line break is no break
    };
    for (const Case& c : cases) {
        EditText t(true);
        t.SetText(c.before);
        t.SetLimit(c.limit);
        t.Select(c.selFrom, c.selTo);
        EditText::Change change = t.ReplaceSelection(c.insert, true);
        EXPECT_EQ(t.Text(), c.after) << c.before << " + " << c.insert;
        EXPECT_EQ(change.truncated, c.truncated) << c.before << " + " << c.insert;
    }
}

TEST(EditText, OneLevelOfUndoThatRedoesWhenRepeated) {
    EditText t(false);
    t.SetText("hello world");
    t.Select(6, 11);
    t.ReplaceSelection("there", true);
    EXPECT_EQ(t.Text(), "hello there");
    // The first Undo restores both the text and the selection; a second Undo with nothing in
    // between applies the change again.
    ASSERT_TRUE(t.Undo());
    EXPECT_EQ(t.Text(), "hello world");
    EXPECT_EQ(t.SelStart(), 6u);
    EXPECT_EQ(t.SelEnd(), 11u);
    ASSERT_TRUE(t.Undo());
    EXPECT_EQ(t.Text(), "hello there");

    // Typing one character after another is one step; a change without undo empties it.
    t.Select(11, 11);
    for (const char* ch : {"!", "?", "!"}) t.ReplaceSelection(ch, true, true);
    t.Undo();
    EXPECT_EQ(t.Text(), "hello there");
    // A change made with false as the second argument clears the undo slot.
    t.ReplaceSelection("x", false);
    EXPECT_FALSE(t.CanUndo());
    EXPECT_FALSE(t.Undo());
}

TEST(EditText, HardBreaksMakeLinesInMultiLineTextOnly) {
    EditText multi(true);
    multi.SetText("one\r\ntwo\nthree\rfour\r\n");
    // CR LF, LF and a lone CR end lines with break lengths 2, 1 and 1. A trailing break leaves an
    // empty last line at 21 with no break.
    EXPECT_EQ(LinesOf(multi),
              (std::vector<std::string>{"0+3/2 one", "5+3/1 two", "9+5/1 three", "15+4/2 four", "21+0/0 "}));
    EXPECT_EQ(multi.LineFromChar(4), 0u);  // inside the break
    EXPECT_EQ(multi.LineFromChar(5), 1u);
    EXPECT_EQ(multi.LineFromChar(21), 4u);

    EditText single(false);
    single.SetText("one\r\ntwo");
    // In single-line mode the break characters stay inside the one line's text, and they count in
    // its length of 8.
    EXPECT_EQ(LinesOf(single), (std::vector<std::string>{"0+8/0 one\r\ntwo"}));
}

TEST(EditText, WrapsAtSpacesLetsSpacesHangAndBreaksLongWords) {
    EditText t(true);
    t.SetLayout(&TenEach, 60);  // six characters a line
    t.SetText("aa bb cc\r\nabcdefghij   k");
    // Trailing spaces stay on the line they follow even past the width: "ghij   " is 70 pixels on
    // a 60-pixel line. A ten-letter word is cut after six letters.
    EXPECT_EQ(LinesOf(t),
              (std::vector<std::string>{"0+6/0 aa bb ", "6+2/2 cc", "10+6/0 abcdef", "16+7/0 ghij   ", "23+1/0 k"}));
    // The width is the laid-out pixels of the line: six characters at 10 each.
    EXPECT_EQ(t.Line(0).width, 60);
}

// Edits lay out only the paragraphs they touch; the result must equal a fresh layout.
TEST(EditText, IncrementalLayoutMatchesAFreshOne) {
    struct Edit {
        std::size_t from, to;
        const char* insert;
    };
    // The edits include an end (400) past the text, a lone CR followed by an LF next to it, and
    // deletions that cross paragraphs.
    const Edit edits[] = {
        {0, 0, "word "}, {7, 7, "\r\n"},       {3, 12, ""},           {5, 5, "a very long sentence here"},
        {2, 3, "\r"},    {3, 3, "\n"},         {0, 400, "x\ny\r\nz"}, {6, 6, "\r\n\r\n"},
        {1, 2, ""},      {4, 4, "tail words"},
    };
    EditText t(true);
    t.SetLayout(&TenEach, 50);
    t.SetText("first line of text\r\nsecond one\nthird\r\n\r\nlast paragraph words");
    for (const Edit& e : edits) {
        t.Select(e.from, e.to);
        t.ReplaceSelection(e.insert, true);
        EditText fresh(true);
        fresh.SetLayout(&TenEach, 50);
        fresh.SetText(t.Text());
        ASSERT_EQ(LinesOf(t), LinesOf(fresh)) << "after inserting '" << e.insert << "' at " << e.from;
        // The first Undo reverts the edit and the second applies it again, so each edit builds on
        // the one before.
        t.Undo();
        fresh.SetText(t.Text());
        ASSERT_EQ(LinesOf(t), LinesOf(fresh)) << "after undoing '" << e.insert << "'";
        t.Undo();
    }
}

TEST(EditText, SelectionKeepsOutOfTheMiddleOfALineBreak) {
    EditText t(true);
    t.SetText("ab\r\ncd");
    t.Select(3, 3);
    // Position 3 lies between CR and LF, so the caret moves back to 2.
    EXPECT_EQ(t.Caret(), 2u);
    t.Select(0, 99);
    // An end past the text is clamped to the length, 6.
    EXPECT_EQ(t.SelEnd(), 6u);
}

TEST(EditText, WordsForCtrlArrowsAndDoubleClicks) {
    EditText t(true);
    t.SetText("alpha  beta\r\ngamma");
    // NextWordStart skips the word and the spaces after it (0 to 7). From 7 it crosses the CR LF
    // to 13, the start of "gamma".
    EXPECT_EQ(t.NextWordStart(0), 7u);
    EXPECT_EQ(t.NextWordStart(7), 13u);
    EXPECT_EQ(t.PreviousWordStart(13), 7u);
    EXPECT_EQ(t.PreviousWordStart(9), 7u);
    EXPECT_EQ(t.WordAround(8), (std::pair<std::size_t, std::size_t>{7, 11}));
    // At 5, just after "alpha", WordAround returns the run of spaces 5..7 instead of the word.
    EXPECT_EQ(t.WordAround(5), (std::pair<std::size_t, std::size_t>{5, 7}));
}

}  // namespace
}  // namespace parch::win
