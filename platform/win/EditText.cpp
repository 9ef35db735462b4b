/*
 * Keeps an edit control's UTF-8 text together with a selection in code-point positions, a single
 * undo step and a table of laid-out lines. Every edit goes through Replace, which rewrites the
 * bytes, updates the code-point length and calls Relayout. Relayout measures only the touched
 * paragraphs again and shifts the lines after them. Positions become byte offsets through the line
 * table (LineFromChar, then ByteOffset), so lines_ must match text_ after every change; SetText
 * and SetLayout rebuild it whole.
 */
#include "platform/win/EditText.h"

#include <algorithm>

#include "platform/gdi/Utf8Text.h"

namespace parch::win {

namespace edit_text {

// Stored text is valid UTF-8, so the lead byte tells the sequence's length.
std::size_t SequenceLength(unsigned char lead) {
    // A byte below 0x80 is a whole ASCII character. Lead bytes from 0xF0 start four-byte
    // sequences, from 0xE0 three, and the rest (0xC0 to 0xDF in valid text) two.
    if (lead < 0x80) return 1;
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    return 2;
}

std::size_t EncodedLength(char32_t ch) {
    // Bytes UTF-8 needs for ch, e.g. U+00E9 takes 2 and U+4E2D takes 3; LayOutParagraph uses it to
    // turn code-point line lengths back into byte lengths.
    if (ch < 0x80) return 1;
    if (ch < 0x800) return 2;
    if (ch < 0x10000) return 3;
    return 4;
}

bool IsBlank(char32_t ch) {
    // Words split on ASCII space, tab, the two break characters and the ideographic space U+3000;
    // every other character counts as part of a word.
    return ch == U' ' || ch == U'\t' || ch == U'\r' || ch == U'\n' || ch == 0x3000;
}

}  // namespace edit_text

using namespace edit_text;

EditText::EditText(bool multiLine) : multiLine_(multiLine) {
    // Goes through SetText so lines_ holds one empty line from the start; LineFromChar and
    // ByteOffset index lines_ and need it non-empty, which a layout with reachesEnd always gives.
    SetText({});
}

void EditText::SetText(std::string_view utf8) {
    // Input is made valid UTF-8 first, which SequenceLength and PreviousByte depend on.
    text_ = ValidUtf8(utf8);
    length_ = CodePointCount(text_);
    anchor_ = caret_ = 0;
    undo_ = {};
    // Lays out the whole text with reachesEnd, so a trailing break gets its empty last line.
    lines_ = LayOutRange(0, text_.size(), 0, true);
}

void EditText::Select(std::size_t anchor, std::size_t caret) {
    // Each end is clamped to length_, then moved back by one if it falls between the "\r" and "\n"
    // of a pair.
    anchor_ = SnapOffBreak(std::min(anchor, length_));
    caret_ = SnapOffBreak(std::min(caret, length_));
}

std::string EditText::SelectedText() const {
    return TextBetween(SelStart(), SelEnd());
}

std::string EditText::TextBetween(std::size_t from, std::size_t to) const {
    from = std::min(from, length_);
    // to is kept between from and length_, so a reversed range yields an empty string rather than
    // a wrapped byte count.
    to = std::clamp(to, from, length_);
    std::size_t begin = ByteOffset(from);
    return text_.substr(begin, ByteOffset(to) - begin);
}

EditText::Change EditText::ReplaceSelection(std::string_view utf8, bool canUndo, bool typing) {
    // room is what the limit leaves once the selection is removed, e.g. limit 10, length 8 with 3
    // selected gives kept 5 and room 5; when kept already exceeds the limit, room is 0.
    std::string insert = ValidUtf8(utf8);
    const std::size_t start = SelStart();
    const std::size_t end = SelEnd();
    const std::size_t kept = length_ - (end - start);
    const std::size_t room = limit_ > kept ? limit_ - kept : 0;
    Change change;
    if (CodePointCount(insert) > room) {
        insert.resize(ByteOffsetOfCodePoint(insert, room));
        // A "\r\n" cut in two would leave a lone "\r" break.
        if (!insert.empty() && insert.back() == '\r' && multiLine_) insert.pop_back();
        change.truncated = true;
    }
    // An empty selection with nothing to insert is no change, and the stored undo step is left as
    // it was.
    if (start == end && insert.empty()) return change;
    std::string removed = TextBetween(start, end);
    std::size_t inserted = Replace(start, end, insert);
    // A change that cannot be undone drops the stored step. Typing merges into the last step when
    // nothing was removed and it starts where the last typed insert ended, e.g. a step at 4 with 2
    // inserted grows to 3 when typing at 6. Anything else starts a new step.
    if (!canUndo) {
        undo_ = {};
    } else if (typing && removed.empty() && undo_.valid && undo_.typing &&
               undo_.start + undo_.insertedLength == start) {
        undo_.insertedLength += inserted;
    } else {
        undo_ = UndoStep{true, start, inserted, std::move(removed), typing};
    }
    // The caret lands after what was really inserted, which is shorter than asked when the limit
    // cut it.
    anchor_ = caret_ = start + inserted;
    change.changed = true;
    return change;
}

bool EditText::Undo() {
    if (!undo_.valid) return false;
    // Swaps the inserted span for what it removed and stores the reverse as a new non-typing step,
    // so the next Undo redoes. restored counts the code points put back.
    UndoStep step = std::move(undo_);
    std::string current = TextBetween(step.start, step.start + step.insertedLength);
    std::size_t restored = Replace(step.start, step.start + step.insertedLength, step.removed);
    undo_ = UndoStep{true, step.start, restored, std::move(current), false};
    anchor_ = step.start;
    caret_ = step.start + restored;
    return true;
}

void EditText::SetLayout(MeasureRun measure, int wrapWidth) {
    measure_ = std::move(measure);
    // Single-line text never wraps, whatever width is given.
    wrapWidth_ = multiLine_ ? wrapWidth : 0;
    lines_ = LayOutRange(0, text_.size(), 0, true);
}

std::size_t EditText::LineFromChar(std::size_t position) const {
    auto it = std::upper_bound(lines_.begin(), lines_.end(), position,
                               [](std::size_t p, const EditLine& line) { return p < line.start; });
    return it == lines_.begin() ? 0 : static_cast<std::size_t>(it - lines_.begin()) - 1;
}

std::string_view EditText::LineText(std::size_t index) const {
    const EditLine& line = lines_[index];
    // The view leaves out the line's break and is valid only until text_ changes.
    return std::string_view(text_).substr(line.byteStart, line.byteLength);
}

int EditText::MaxLineWidth() const {
    int widest = 0;
    // Widths stay 0 while no measuring function is set.
    for (const EditLine& line : lines_) widest = std::max(widest, line.width);
    return widest;
}

std::size_t EditText::ByteOffset(std::size_t position) const {
    position = std::min(position, length_);
    // Locates the line, then walks code points in its text. A position past the line's length lies
    // inside its break, whose characters are one byte each, e.g. inLine 2 on a line of length 1,
    // byteStart 10 and byteLength 3 gives byte 14.
    const std::size_t index = LineFromChar(position);
    const EditLine& line = lines_[index];
    std::size_t inLine = position - line.start;
    if (inLine <= line.length) return line.byteStart + ByteOffsetOfCodePoint(LineText(index), inLine);
    return line.byteStart + line.byteLength + (inLine - line.length);  // inside the (ASCII) break
}

std::size_t EditText::SnapOffBreak(std::size_t position) const {
    // The start, the end and single-line text have no pair to split; otherwise a position on a
    // "\n" right after a "\r" moves back before the "\r".
    if (position == 0 || position >= length_ || !multiLine_) return position;
    std::size_t offset = ByteOffset(position);
    return text_[offset] == '\n' && text_[offset - 1] == '\r' ? position - 1 : position;
}

// The word functions step through the bytes from one position, so a long run costs its
// length once rather than a line lookup per character.
char32_t EditText::PointAtByte(std::size_t byte) const {
    // Decodes the one character whose sequence starts at byte, giving 0 if decoding yields
    // nothing; byte must lie inside text_.
    std::u32string one = DecodeUtf8(std::string_view(text_).substr(byte, SequenceLength(text_[byte])));
    return one.empty() ? 0 : one[0];
}

std::size_t EditText::PreviousByte(std::size_t byte) const {
    // Steps back over continuation bytes (10xxxxxx) to the previous character's lead byte; byte
    // must be above 0.
    do --byte;
    while (byte > 0 && (static_cast<unsigned char>(text_[byte]) & 0xC0) == 0x80);
    return byte;
}

std::size_t EditText::NextWordStart(std::size_t position) const {
    // Skips the rest of the current word, then the blanks after it, keeping position and byte in
    // step.
    std::size_t byte = ByteOffset(position);
    while (position < length_ && !IsBlank(PointAtByte(byte))) ++position, byte += SequenceLength(text_[byte]);
    while (position < length_ && IsBlank(PointAtByte(byte))) ++position, byte += SequenceLength(text_[byte]);
    return position;
}

std::size_t EditText::PreviousWordStart(std::size_t position) const {
    // Mirrors NextWordStart: first the blanks before position, then the word before them, landing
    // on that word's first character.
    std::size_t byte = ByteOffset(position);
    while (position > 0 && IsBlank(PointAtByte(PreviousByte(byte)))) --position, byte = PreviousByte(byte);
    while (position > 0 && !IsBlank(PointAtByte(PreviousByte(byte)))) --position, byte = PreviousByte(byte);
    return position;
}

std::pair<std::size_t, std::size_t> EditText::WordAround(std::size_t position) const {
    // A position at or past the end is read as the last character, so a click after the text still
    // selects the final word or blank run.
    if (length_ == 0) return {0, 0};
    if (position >= length_) position = length_ - 1;
    const std::size_t byte = ByteOffset(position);
    // Grows both ways over characters of the same kind as the one at position, blank or not,
    // giving the half-open range [from, to).
    const bool blank = IsBlank(PointAtByte(byte));
    std::size_t from = position;
    std::size_t fromByte = byte;
    while (from > 0 && IsBlank(PointAtByte(PreviousByte(fromByte))) == blank) --from, fromByte = PreviousByte(fromByte);
    std::size_t to = position;
    std::size_t toByte = byte;
    while (to < length_ && IsBlank(PointAtByte(toByte)) == blank) ++to, toByte += SequenceLength(text_[toByte]);
    return {from, to};
}

std::size_t EditText::Replace(std::size_t from, std::size_t to, std::string_view validUtf8) {
    // Both byte offsets come from the old line table, so they are taken before text_ changes.
    // Relayout then gets the old code-point range and the byte size change.
    const std::size_t byteFrom = ByteOffset(from);
    const std::size_t byteTo = ByteOffset(to);
    text_.replace(byteFrom, byteTo - byteFrom, validUtf8);
    const std::size_t inserted = CodePointCount(validUtf8);
    length_ = length_ - (to - from) + inserted;
    Relayout(from, to, inserted,
             static_cast<std::ptrdiff_t>(validUtf8.size()) - static_cast<std::ptrdiff_t>(byteTo - byteFrom));
    return inserted;
}

// Lays out again only the paragraphs the change touched (and one on each side, since a break
// may join with a "\r" or "\n" next to it); the lines after them move by the change's size.
void EditText::Relayout(std::size_t changeStart, std::size_t removedEnd, std::size_t insertedLength,
                        std::ptrdiff_t byteDelta) {
    // A paragraph is a run of lines ended by a hard break; these walk over soft-wrapped neighbours
    // (breakLength 0) to its first or last line.
    auto paragraphStart = [&](std::size_t i) {
        while (i > 0 && lines_[i - 1].breakLength == 0) --i;
        return i;
    };
    auto paragraphEnd = [&](std::size_t i) {
        while (i + 1 < lines_.size() && lines_[i].breakLength == 0) ++i;
        return i;
    };
    std::size_t first = paragraphStart(LineFromChar(changeStart));
    if (first > 0) first = paragraphStart(first - 1);
    std::size_t last = paragraphEnd(LineFromChar(removedEnd));
    if (last + 1 < lines_.size()) last = paragraphEnd(last + 1);
    // When the range reaches the last line, the new end is the text's end. Otherwise the old end
    // byte moves by byteDelta, e.g. old end 40 with 3 bytes removed and 5 inserted gives 42.
    const bool reachesEnd = last + 1 == lines_.size();
    const std::size_t byteFrom = lines_[first].byteStart;
    const std::size_t oldByteTo = lines_[last].byteStart + lines_[last].byteLength + lines_[last].breakLength;
    const std::size_t byteTo =
        reachesEnd ? text_.size() : static_cast<std::size_t>(static_cast<std::ptrdiff_t>(oldByteTo) + byteDelta);
    // The first line's code-point start lies before the change, so the change does not move it and
    // the fresh lines begin there.
    std::vector<EditLine> fresh = LayOutRange(byteFrom, byteTo, lines_[first].start, reachesEnd);
    // Lines after the range shift by the change in code points, e.g. inserting 2 over a 5-point
    // selection moves them by -3.
    const std::ptrdiff_t pointDelta =
        static_cast<std::ptrdiff_t>(insertedLength) - static_cast<std::ptrdiff_t>(removedEnd - changeStart);
    for (std::size_t i = last + 1; i < lines_.size(); ++i) {
        lines_[i].start = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(lines_[i].start) + pointDelta);
        lines_[i].byteStart = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(lines_[i].byteStart) + byteDelta);
    }
    // The old lines are replaced only after the shifts, since the loop starts at last + 1 in the
    // old table.
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(first),
                 lines_.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(first), fresh.begin(), fresh.end());
}

std::vector<EditLine> EditText::LayOutRange(std::size_t byteFrom, std::size_t byteTo, std::size_t start,
                                            bool reachesEnd) const {
    // Splits the byte range at hard breaks, hands each paragraph to LayOutParagraph and carries
    // the code-point start past each break.
    std::vector<EditLine> out;
    const std::string_view all(text_);
    std::size_t pos = byteFrom;
    while (true) {
        // Single-line text looks for no break, so "\r" and "\n" stay inside its one paragraph.
        std::size_t brk = multiLine_ ? all.find_first_of("\r\n", pos) : std::string_view::npos;
        if (brk == std::string_view::npos || brk >= byteTo) {
            // With no further break, the rest is one paragraph. An empty tail is laid out only
            // when the range ends the text.
            if (pos < byteTo || reachesEnd) LayOutParagraph(all.substr(pos, byteTo - pos), pos, start, 0, out);
            break;
        }
        // A "\r" followed by "\n" is one two-byte break; any other "\r" or "\n" is a one-byte
        // break. The check may look at the byte just past byteTo.
        std::size_t breakLength = all[brk] == '\r' && brk + 1 < all.size() && all[brk + 1] == '\n' ? 2 : 1;
        std::string_view paragraph = all.substr(pos, brk - pos);
        LayOutParagraph(paragraph, pos, start, breakLength, out);
        // The next start is the last pushed line's end plus the break, which holds even when the
        // paragraph wrapped into several lines.
        start = out.back().start + out.back().length + breakLength;
        pos = brk + breakLength;
        if (pos >= byteTo) {
            // A break ending the text is followed by an empty line for the caret to sit on; inside
            // the text, the lines already after the range follow it.
            if (reachesEnd) LayOutParagraph({}, pos, start, 0, out);
            break;
        }
    }
    return out;
}

void EditText::LayOutParagraph(std::string_view paragraph, std::size_t byteStart, std::size_t start,
                               std::size_t breakLength, std::vector<EditLine>& out) const {
    const std::u32string points = DecodeUtf8(paragraph);
    const std::size_t count = points.size();
    // An empty paragraph, or any paragraph while nothing measures, becomes one line of width 0.
    if (count == 0 || !measure_) {
        out.push_back(EditLine{start, byteStart, count, paragraph.size(), breakLength, 0});
        return;
    }
    const std::vector<int> ends = measure_(paragraph);
    // endOf(i) is the x-extent after the first i code points; indexes past the measured entries
    // reuse the last entry.
    auto endOf = [&](std::size_t i) { return i == 0 ? 0 : ends[std::min(i, ends.size()) - 1]; };
    std::size_t s = 0;
    std::size_t byte = byteStart;
    while (true) {
        std::size_t k = count;
        // Takes as many characters from s as fit within the wrap width, measured from the extent
        // where the line begins.
        if (wrapWidth_ > 0) {
            const int base = endOf(s);
            std::size_t e = s;
            while (e < count && endOf(e + 1) - base <= wrapWidth_) ++e;
            if (e < count) {
                if (e == s) e = s + 1;  // a character wider than the line still takes one
                k = e;
                // The first character that does not fit decides the break. On a blank, the whole
                // blank run stays on this line. Inside a word, the line is cut back to just after
                // the last blank, unless no blank precedes the word on this line; then it breaks
                // at e.
                if (IsBlank(points[e])) {
                    while (k < count && IsBlank(points[k])) ++k;  // spaces hang past the edge
                } else {
                    std::size_t j = e;
                    while (j > s && !IsBlank(points[j - 1])) --j;
                    if (j > s) k = j;
                }
            }
        }
        std::size_t bytes = 0;
        // Byte length is summed from the decoded points, keeping byte and code-point offsets in
        // step.
        for (std::size_t i = s; i < k; ++i) bytes += EncodedLength(points[i]);
        const bool lastLine = k == count;
        // Only a paragraph's last line carries the hard break length; wrapped lines get 0, which
        // is how paragraphStart and paragraphEnd tell them apart.
        out.push_back(EditLine{start + s, byte, k - s, bytes, lastLine ? breakLength : 0, endOf(k) - endOf(s)});
        if (lastLine) return;
        byte += bytes;
        s = k;
    }
}

}  // namespace parch::win
