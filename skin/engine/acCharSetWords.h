#pragma once
// Words over character sets and small text helpers of the skinning library.

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

namespace parch {

// Bit n stands for character code n.
using TacCharSet = std::bitset<256>;
TacCharSet MakeCharSet(std::string_view characters);

// Words are maximal runs of characters outside the delimiter set; positions are 1-based.
int CountWords(std::string_view text, const TacCharSet& delimiters);
// 0 when there are fewer words.
int NthWordStart(int n, std::string_view text, const TacCharSet& delimiters);
std::string ExtractNthWord(int n, std::string_view text, const TacCharSet& delimiters);
// The text from pos (1-based) to the next delimiter; pos moves past that delimiter.
std::string TakeNextToken(std::string_view text, int& pos, const TacCharSet& delimiters);
std::string RemoveChar(std::string_view text, char c);
// Left to right, case-sensitive; replaced text is not scanned again.
std::string ReplaceAllText(std::string_view text, std::string_view oldText, std::string_view newText);
// Hexadecimal with an optional trailing "H"; 0 for any other character.
std::int64_t HexStrToInt64(std::string_view text);

}  // namespace parch
