/*
 * Answers MIME type questions from the shared MIME-info files found in a list of folders: globs2,
 * aliases, subclasses, generic-icons, icons and magic are parsed into maps and lists, and per-type
 * XML files are read on demand for comments. File names are typed through glob patterns, split
 * lazily into exact names, plain suffixes and other globs under indexMutex_; contents are typed
 * through magic sections whose nested rules are matched against a file's first bytes. Aliases are
 * resolved on every answer, and comments are cached under a separate mutex.
 */
#include "platform/os/MimeDatabase.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "platform/os/Files.h"

namespace parch {

namespace mimedb {

// Size limits handed to ReadFileBytes for a database file (16 MiB) and for one type's XML file (4
// MiB).
constexpr std::size_t kMaxDatabaseFile = 16u << 20;
constexpr std::size_t kMaxTypeXml = 4u << 20;

// Only A to Z change; every other byte, UTF-8 included, passes through.
std::string AsciiLowerText(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// Calls line(text) for each non-empty line that is no comment.
template <typename Fn>
void ForEachLine(std::string_view text, Fn line) {
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view current = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // One trailing '\r' is dropped, so CRLF files read like LF ones.
        if (!current.empty() && current.back() == '\r') current.remove_suffix(1);
        if (current.empty() || current[0] == '#') continue;
        line(current);
    }
}

// Always gives at least one part and keeps empty ones: "a::b" gives "a", "", "b", and "" gives one
// empty part, which is why callers check field counts and emptiness.
std::vector<std::string_view> SplitAt(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    while (true) {
        std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) break;
        text = text.substr(at + 1);
    }
    return parts;
}

// Matches the whole name, backtracking to the last '*' on a mismatch. For "*.t?t" against "a.txt":
// the star is recorded, '.' fails against 'a', so the star takes "a" and matching resumes with
// '.', then 't', '?' for 'x', and 't'.
bool MatchesCase(std::string_view name, std::string_view pattern) {
    // Globs may hold "[...]" classes; fnmatch-style matching, case taken as given.
    std::size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        bool matched = false;
        std::size_t nextP = p;
        if (p < pattern.size()) {
            char c = pattern[p];
            if (c == '*') {
                starP = p++;
                starN = n;
                continue;
            }
            if (c == '?') {
                matched = true;
                nextP = p + 1;
            } else if (c == '[') {
                // Searching from p + 2 makes a ']' right after '[' a member, so "[]a]" matches ']'
                // or 'a'.
                std::size_t close = pattern.find(']', p + 2);
                if (close != std::string_view::npos) {
                    std::string_view set = pattern.substr(p + 1, close - p - 1);
                    bool negate = !set.empty() && (set[0] == '!' || set[0] == '^');
                    if (negate) set.remove_prefix(1);
                    bool in = false;
                    for (std::size_t i = 0; i < set.size(); ++i) {
                        // "a-z" is a range; a '-' first or last in the class is a member itself.
                        if (i + 2 < set.size() && set[i + 1] == '-') {
                            in = in || (name[n] >= set[i] && name[n] <= set[i + 2]);
                            i += 2;
                        } else {
                            in = in || name[n] == set[i];
                        }
                    }
                    matched = in != negate;
                    nextP = close + 1;
                } else {
                    matched = name[n] == '[';
                    nextP = p + 1;
                }
            } else {
                matched = name[n] == c;
                nextP = p + 1;
            }
        }
        if (matched) {
            p = nextP;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

// Replaces the five named XML entities; numeric references and any other '&' pass through
// unchanged.
std::string DecodeEntities(std::string_view text) {
    static constexpr std::pair<std::string_view, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        bool replaced = false;
        if (text[i] == '&') {
            for (auto [entity, c] : kEntities) {
                if (text.substr(i, entity.size()) == entity) {
                    out += c;
                    i += entity.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) out += text[i++];
    }
    return out;
}

}  // namespace mimedb

MimeDatabase::MimeDatabase(MimeDatabase&& other) noexcept
    : magic_(std::move(other.magic_)),
      globs_(std::move(other.globs_)),
      aliases_(std::move(other.aliases_)),
      parents_(std::move(other.parents_)),
      genericIcons_(std::move(other.genericIcons_)),
      icons_(std::move(other.icons_)),
      typeFolders_(std::move(other.typeFolders_)) {
    // The other database's comment cache may be in use, so it is taken under that database's lock.
    std::lock_guard guard(other.commentMutex_);
    comments_ = std::move(other.comments_);
}

// Runs with indexMutex_ held: literal patterns are indexed under their full text, "*suffix"
// patterns under the suffix ("*.txt" under ".txt"), and the rest listed in otherGlobs_. Each entry
// holds a position in globs_, so every change to globs_ has to clear indexed_.
void MimeDatabase::Reindex() const {
    literalIndex_.clear();
    suffixIndex_.clear();
    otherGlobs_.clear();
    for (std::size_t i = 0; i < globs_.size(); ++i) {
        const std::string& pattern = globs_[i].pattern;
        if (IsLiteral(pattern))
            literalIndex_.emplace(pattern, i);
        else if (IsSimpleSuffix(pattern))
            suffixIndex_.emplace(pattern.substr(1), i);
        else
            otherGlobs_.push_back(i);
    }
    indexed_ = true;
}

// Most important first: the user data folder's mime folder (XDG_DATA_HOME, else ~/.local/share),
// then each XDG_DATA_DIRS entry's, by default /usr/local/share then /usr/share; empty entries are
// skipped.
std::vector<std::string> MimeDatabase::DefaultMimeFolders() {
    std::vector<std::string> folders;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (dataHome && *dataHome)
        folders.push_back(std::string(dataHome) + "/mime");
    else if (home && *home)
        folders.push_back(std::string(home) + "/.local/share/mime");
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    std::string dirs = (dataDirs && *dataDirs) ? dataDirs : "/usr/local/share:/usr/share";
    for (std::string_view dir : mimedb::SplitAt(dirs, ':'))
        if (!dir.empty()) folders.push_back(std::string(dir) + "/mime");
    return folders;
}

MimeDatabase MimeDatabase::FromMimeFolders(const std::vector<std::string>& mimeFolders) {
    MimeDatabase db;
    auto read = [](const std::string& path) {
        // A missing or unreadable file reads as empty text, which adds nothing.
        return ReadFileBytes(path, mimedb::kMaxDatabaseFile).value_or(std::string{});
    };
    // Later folders are read first so that the more important ones' entries come last and
    // override the maps.
    for (auto it = mimeFolders.rbegin(); it != mimeFolders.rend(); ++it) {
        std::string folder = IncludeTrailingSlash(*it);
        db.AddGlobs2(read(folder + "globs2"));
        db.AddAliases(read(folder + "aliases"));
        db.AddSubclasses(read(folder + "subclasses"));
        db.AddGenericIcons(read(folder + "generic-icons"));
        db.AddIcons(read(folder + "icons"));
        db.AddMagic(read(folder + "magic"));
    }
    // Type folders keep the given order, so Comment takes the first, most important, folder that
    // yields a comment.
    for (const auto& folder : mimeFolders) db.AddTypeFolder(IncludeTrailingSlash(folder));
    return db;
}

void MimeDatabase::AddGlobs2(std::string_view text) {
    // Lines read weight:type:pattern[:flags], of which only the "cs" flag is used; a weight that
    // is not a number reads as 0.
    mimedb::ForEachLine(text, [&](std::string_view line) {
        auto fields = mimedb::SplitAt(line, ':');
        if (fields.size() < 3 || fields[1].empty() || fields[2].empty()) return;
        Glob glob;
        glob.weight = std::atoi(std::string(fields[0]).c_str());
        glob.type = std::string(fields[1]);
        glob.pattern = std::string(fields[2]);
        if (fields.size() >= 4)
            for (std::string_view flag : mimedb::SplitAt(fields[3], ','))
                if (flag == "cs") glob.caseSensitive = true;
        // "__NOGLOBS__" removes the type's globs read so far, those from less important folders,
        // so a more important folder can withdraw them.
        if (glob.pattern == "__NOGLOBS__") {
            std::erase_if(globs_, [&](const Glob& g) { return g.type == glob.type; });
            indexed_ = false;
            return;
        }
        // Case-insensitive patterns are stored lowercased and matched against the lowercased name.
        if (!glob.caseSensitive) glob.pattern = mimedb::AsciiLowerText(glob.pattern);
        globs_.push_back(std::move(glob));
        indexed_ = false;
    });
}

// Each line is "alias canonical"; a later line for the same alias replaces the earlier one.
void MimeDatabase::AddAliases(std::string_view text) {
    mimedb::ForEachLine(text, [&](std::string_view line) {
        auto fields = mimedb::SplitAt(line, ' ');
        if (fields.size() == 2 && !fields[0].empty() && !fields[1].empty())
            aliases_[std::string(fields[0])] = std::string(fields[1]);
    });
}

// A type's parents accumulate across lines and folders, each listed once, in the order first seen.
void MimeDatabase::AddSubclasses(std::string_view text) {
    mimedb::ForEachLine(text, [&](std::string_view line) {
        auto fields = mimedb::SplitAt(line, ' ');
        if (fields.size() != 2 || fields[0].empty() || fields[1].empty()) return;
        auto& list = parents_[std::string(fields[0])];
        if (std::find(list.begin(), list.end(), fields[1]) == list.end()) list.emplace_back(fields[1]);
    });
}

// Lines read type:icon-name; as in AddIcons, a later line for the type replaces the earlier one.
void MimeDatabase::AddGenericIcons(std::string_view text) {
    mimedb::ForEachLine(text, [&](std::string_view line) {
        std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0 || colon + 1 == line.size()) return;
        genericIcons_[std::string(line.substr(0, colon))] = std::string(line.substr(colon + 1));
    });
}

void MimeDatabase::AddIcons(std::string_view text) {
    mimedb::ForEachLine(text, [&](std::string_view line) {
        std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0 || colon + 1 == line.size()) return;
        icons_[std::string(line.substr(0, colon))] = std::string(line.substr(colon + 1));
    });
}

namespace mimedb {

// Bound on every number read from the magic file, which keeps offsets, indents, word sizes and
// ranges small.
constexpr std::size_t kMaxMagicOffset = 1u << 20;

// Reads a decimal number; nothing when there is none or it is too large.
std::optional<std::size_t> ReadNumber(std::string_view& text) {
    std::size_t value = 0, digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
        value = value * 10 + static_cast<std::size_t>(text[digits] - '0');
        if (value > kMaxMagicOffset) return std::nullopt;
        ++digits;
    }
    if (digits == 0) return std::nullopt;
    text.remove_prefix(digits);
    return value;
}

void SkipLine(std::string_view& text) {
    std::size_t end = text.find('\n');
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
}

}  // namespace mimedb

// Parses the binary magic file: the header, then sections "[priority:type]\n" each followed by
// rule lines. A section header that cannot be read leaves no current section, so its rules are
// parsed and dropped; a header without "]\n", or a value or mask cut short, ends the parse and
// keeps what came before.
void MimeDatabase::AddMagic(std::string_view bytes) {
    // The header holds a NUL byte, so its length is given explicitly.
    constexpr std::string_view kHeader("MIME-Magic\0\n", 12);
    if (bytes.substr(0, kHeader.size()) != kHeader) return;
    bytes.remove_prefix(kHeader.size());
    MagicSection* section = nullptr;
    while (!bytes.empty()) {
        if (bytes.front() == '[') {
            std::size_t close = bytes.find("]\n");
            std::size_t colon = bytes.find(':');
            section = nullptr;
            if (close == std::string_view::npos) return;
            // An absent colon is npos, larger than close, so such a header gets no section.
            if (colon < close) {
                std::string_view priority = bytes.substr(1, colon - 1);
                auto value = mimedb::ReadNumber(priority);
                // The priority must be digits only, so "[50x:...]" is rejected.
                if (value && priority.empty()) {
                    magic_.push_back(
                        {static_cast<int>(*value), std::string(bytes.substr(colon + 1, close - colon - 1)), {}});
                    section = &magic_.back();
                }
            }
            bytes.remove_prefix(close + 2);
            continue;
        }
        // [indent]>offset=<2-byte length><value>[&mask][~word size][+range]\n
        MagicRule rule;
        if (bytes.front() != '>') {
            auto indent = mimedb::ReadNumber(bytes);
            // Indents above 64 are refused, which keeps MagicSection::Matches' 66-entry table in
            // range.
            if (!indent || *indent > 64) {
                mimedb::SkipLine(bytes);
                continue;
            }
            rule.indent = static_cast<int>(*indent);
        }
        if (bytes.empty() || bytes.front() != '>') {
            mimedb::SkipLine(bytes);
            continue;
        }
        bytes.remove_prefix(1);
        auto offset = mimedb::ReadNumber(bytes);
        if (!offset || bytes.size() < 3 || bytes.front() != '=') {
            mimedb::SkipLine(bytes);
            continue;
        }
        rule.offset = *offset;
        // The value's length is a 2-byte big-endian count: bytes 0x01 0x02 give 258.
        std::size_t length = (static_cast<unsigned char>(bytes[1]) << 8) | static_cast<unsigned char>(bytes[2]);
        bytes.remove_prefix(3);
        if (bytes.size() < length) return;
        rule.value = std::string(bytes.substr(0, length));
        bytes.remove_prefix(length);
        if (!bytes.empty() && bytes.front() == '&') {
            // A mask has the same length as the value.
            if (bytes.size() < 1 + length) return;
            rule.mask = std::string(bytes.substr(1, length));
            bytes.remove_prefix(1 + length);
        }
        if (!bytes.empty() && bytes.front() == '~') {
            bytes.remove_prefix(1);
            rule.wordSize = mimedb::ReadNumber(bytes).value_or(1);
        }
        if (!bytes.empty() && bytes.front() == '+') {
            bytes.remove_prefix(1);
            // A range of 0 or one that cannot be read becomes 1, so the rule is tried at one
            // offset at least.
            rule.range = std::max<std::size_t>(1, mimedb::ReadNumber(bytes).value_or(1));
        }
        // A rule line that does not end right after its fields is dropped, as are empty values and
        // rules outside a readable section.
        bool wellFormed = !bytes.empty() && bytes.front() == '\n';
        mimedb::SkipLine(bytes);
        if (!wellFormed || !section || length == 0) continue;
        // The file stores words big-endian; this machine reads them little-endian.
        if ((rule.wordSize == 2 || rule.wordSize == 4) && length % rule.wordSize == 0) {
            for (std::size_t i = 0; i < length; i += rule.wordSize) {
                std::reverse(rule.value.begin() + static_cast<std::ptrdiff_t>(i),
                             rule.value.begin() + static_cast<std::ptrdiff_t>(i + rule.wordSize));
                if (!rule.mask.empty())
                    std::reverse(rule.mask.begin() + static_cast<std::ptrdiff_t>(i),
                                 rule.mask.begin() + static_cast<std::ptrdiff_t>(i + rule.wordSize));
            }
        }
        section->rules.push_back(std::move(rule));
    }
}

// Tries each start from offset to offset + range - 1; once the value would run past the end of
// head no later start can fit, so it fails there. A mask byte clears the same bits in the file's
// byte and in the wanted one.
bool MimeDatabase::MagicRule::Matches(std::string_view head) const {
    for (std::size_t start = offset; start < offset + range; ++start) {
        if (start + value.size() > head.size()) return false;
        bool equal = true;
        for (std::size_t i = 0; i < value.size() && equal; ++i) {
            auto byte = static_cast<unsigned char>(head[start + i]);
            auto want = static_cast<unsigned char>(value[i]);
            if (!mask.empty()) {
                auto bits = static_cast<unsigned char>(mask[i]);
                byte &= bits;
                want &= bits;
            }
            equal = byte == want;
        }
        if (equal) return true;
    }
    return false;
}

bool MimeDatabase::MagicSection::Matches(std::string_view head) const {
    // A rule counts when it matches and, if rules are nested below it, one of those counts.
    // Walked from the end, so each rule knows whether a child below it counted.
    std::vector<bool> childCounted(66, false);
    for (std::size_t i = rules.size(); i-- > 0;) {
        const MagicRule& rule = rules[i];
        // Rules are in file order, so a rule's children follow it directly with larger indents.
        // With A at 0 and then B and C at 1: C and B each set entry 1 when they match, and A
        // counts when it matches and entry 1 is set, which at indent 0 makes the section match.
        bool hasChildren = i + 1 < rules.size() && rules[i + 1].indent > rule.indent;
        bool counts = rule.Matches(head) && (!hasChildren || childCounted[static_cast<std::size_t>(rule.indent) + 1]);
        // Children of the next rule up belong to it alone.
        childCounted[static_cast<std::size_t>(rule.indent) + 1] = false;
        if (counts) {
            if (rule.indent == 0) return true;
            childCounted[static_cast<std::size_t>(rule.indent)] = true;
        }
    }
    return false;
}

// Picks the highest-priority matching section; among equal priorities the first in magic_ wins,
// since only a strictly higher one replaces it, and a section that cannot beat the best is not
// matched at all. No match gives an empty string.
std::string MimeDatabase::TypeFromMagic(std::string_view head) const {
    const MagicSection* best = nullptr;
    for (const auto& section : magic_)
        if ((!best || section.priority > best->priority) && section.Matches(head)) best = &section;
    return best ? Unalias(best->type) : std::string{};
}

void MimeDatabase::AddTypeFolder(std::string folder) {
    typeFolders_.push_back(std::move(folder));
}

// With none of '*', '?' or '[' the pattern is a plain name.
bool MimeDatabase::IsLiteral(std::string_view pattern) {
    return pattern.find_first_of("*?[") == std::string_view::npos;
}

// "*.tar.gz" qualifies; "*" alone and "*.[ch]" do not.
bool MimeDatabase::IsSimpleSuffix(std::string_view pattern) {
    return pattern.size() > 1 && pattern[0] == '*' && IsLiteral(pattern.substr(1));
}

// Returns the canonical types of the best-tying globs for the name, or nothing when no glob
// matches.
std::vector<std::string> MimeDatabase::TypesForFileName(std::string_view fileName) const {
    std::string lower = mimedb::AsciiLowerText(fileName);
    auto text = [&](const Glob& g) { return g.caseSensitive ? std::string_view(fileName) : std::string_view(lower); };
    std::vector<const Glob*> found;
    {
        std::lock_guard guard(indexMutex_);
        // The index is rebuilt lazily after an Add call changed globs_; the lock makes concurrent
        // first lookups build it once.
        if (!indexed_) Reindex();
        // Literal names win over suffixes, suffixes over other globs.
        for (std::string_view key : {std::string_view(lower), fileName}) {
            auto [from, to] = literalIndex_.equal_range(key);
            for (auto it = from; it != to; ++it) {
                const Glob& g = globs_[it->second];
                // Both keys are tried because case-sensitive globs are indexed as written and the
                // others in lower case; comparing with text(g) drops a hit reached through the
                // wrong case, and the duplicate check drops the second hit when the name is
                // already lower case.
                if (text(g) == it->first && std::find(found.begin(), found.end(), &g) == found.end())
                    found.push_back(&g);
            }
        }
        // Stops at the first suffix position that finds anything, so for "a.tar.gz" the ".tar.gz"
        // glob is found before ".gz" is tried.
        for (std::size_t at = 0; found.empty() && at < fileName.size(); ++at) {
            // Every suffix of the name, longest first, in both cases.
            for (std::string_view candidate : {std::string_view(lower).substr(at), fileName.substr(at)}) {
                auto [from, to] = suffixIndex_.equal_range(candidate);
                for (auto it = from; it != to; ++it) {
                    const Glob& g = globs_[it->second];
                    bool fits = text(g).substr(at) == it->first;
                    if (fits && std::find(found.begin(), found.end(), &g) == found.end()) found.push_back(&g);
                }
            }
        }
        // Other globs are tried only when no literal or suffix glob matched, each against the name
        // in its own case.
        if (found.empty())
            for (std::size_t i : otherGlobs_)
                if (mimedb::MatchesCase(text(globs_[i]), globs_[i].pattern)) found.push_back(&globs_[i]);
    }
    if (found.empty()) return {};
    // A case-sensitive match is the more specific one.
    std::stable_sort(found.begin(), found.end(), [](const Glob* a, const Glob* b) {
        if (a->caseSensitive != b->caseSensitive) return a->caseSensitive;
        if (a->weight != b->weight) return a->weight > b->weight;
        return a->pattern.size() > b->pattern.size();
    });
    std::vector<std::string> types;
    // Only entries tied with the first on case, weight and pattern length are returned: two types
    // both claiming "*.c" at weight 50 both come back.
    for (const Glob* g : found) {
        if (g->caseSensitive != found[0]->caseSensitive || g->weight != found[0]->weight ||
            g->pattern.size() != found[0]->pattern.size())
            break;
        std::string type = Unalias(g->type);
        if (std::find(types.begin(), types.end(), type) == types.end()) types.push_back(std::move(type));
    }
    return types;
}

// Resolves one step only.
std::string MimeDatabase::Unalias(std::string_view type) const {
    auto it = aliases_.find(type);
    return it == aliases_.end() ? std::string(type) : it->second;
}

// The parents listed under the canonical name, each resolved through aliases.
std::vector<std::string> MimeDatabase::Parents(std::string_view type) const {
    std::string canonical = Unalias(type);
    auto it = parents_.find(canonical);
    std::vector<std::string> result;
    if (it != parents_.end())
        for (const auto& parent : it->second) result.push_back(Unalias(parent));
    return result;
}

// Walks parents depth-first; a type counts as a subclass of itself, so IsSubclassOf(x, x) is true.
bool MimeDatabase::IsSubclassOf(std::string_view type, std::string_view base) const {
    std::string target = Unalias(base);
    std::vector<std::string> pending{Unalias(type)};
    std::vector<std::string> seen;
    // Subclass files may hold cycles; each type is visited once.
    while (!pending.empty()) {
        std::string current = std::move(pending.back());
        pending.pop_back();
        if (current == target) return true;
        if (std::find(seen.begin(), seen.end(), current) != seen.end()) continue;
        seen.push_back(current);
        for (auto& parent : Parents(current)) pending.push_back(std::move(parent));
    }
    return false;
}

// Names in order of preference: the icons entry, the type with '/' as '-', the generic-icons entry
// or "<media>-x-generic", then each of these with "-symbolic". For text/plain without entries:
// text-plain, text-x-generic, text-plain-symbolic, text-x-generic-symbolic.
std::vector<std::string> MimeDatabase::IconNames(std::string_view type) const {
    std::string canonical = Unalias(type);
    std::vector<std::string> names;
    if (auto it = icons_.find(canonical); it != icons_.end()) names.push_back(it->second);
    std::string dashed = canonical;
    std::replace(dashed.begin(), dashed.end(), '/', '-');
    names.push_back(dashed);
    if (auto it = genericIcons_.find(canonical); it != genericIcons_.end()) {
        names.push_back(it->second);
    } else {
        std::size_t slash = canonical.find('/');
        // With no '/', the whole name is taken as the media part.
        names.push_back(canonical.substr(0, slash) + "-x-generic");
    }
    std::size_t plain = names.size();
    for (std::size_t i = 0; i < plain; ++i) names.push_back(names[i] + "-symbolic");
    return names;
}

std::string MimeDatabase::Comment(std::string_view type) const {
    std::string canonical = Unalias(type);
    // A type name becomes a file path below; refuse anything that could leave the folder.
    if (canonical.find("..") != std::string::npos || canonical.find('/') == std::string::npos ||
        canonical.find('/') != canonical.rfind('/'))
        return {};
    // Results, empty ones included, are cached per canonical type, so each type's XML files are
    // read at most once.
    std::lock_guard guard(commentMutex_);
    if (auto it = comments_.find(canonical); it != comments_.end()) return it->second;
    std::string comment;
    // Folders are tried in order until one yields a comment; a file without one falls through to
    // the next folder.
    for (const auto& folder : typeFolders_) {
        auto xml = ReadFileBytes(folder + canonical + ".xml", mimedb::kMaxTypeXml);
        if (!xml) continue;
        comment = CommentFromMimeXml(*xml);
        if (!comment.empty()) break;
    }
    comments_.emplace(canonical, comment);
    return comment;
}

// Takes the text of the first comment element that has no xml:lang attribute, with entities
// decoded; a self-closing one, a missing close tag or no such element gives an empty string.
std::string CommentFromMimeXml(std::string_view xml) {
    std::size_t at = 0;
    while ((at = xml.find("<comment", at)) != std::string_view::npos) {
        std::size_t tagEnd = xml.find('>', at);
        if (tagEnd == std::string_view::npos) return {};
        std::string_view tag = xml.substr(at, tagEnd - at);
        at = tagEnd + 1;
        // "<comment>" or "<comment >" without a language is the English text.
        if (tag.size() > 8 && tag[8] != ' ' && tag[8] != '\t') continue;
        if (tag.find("xml:lang") != std::string_view::npos) continue;
        if (!tag.empty() && tag.back() == '/') return {};
        std::size_t close = xml.find("</comment>", at);
        if (close == std::string_view::npos) return {};
        return mimedb::DecodeEntities(xml.substr(at, close - at));
    }
    return {};
}

}  // namespace parch
