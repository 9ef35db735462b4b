/*
 * Supplies string-list, integer-set, file, byte-string and date helpers. Strings are compared byte
 * by byte with optional ASCII case folding, and that comparison serves the sorted string list and
 * both compare functions. Dates are floating-point day counts whose fraction is the time of day;
 * DecodeDateTime splits one into calendar fields for FormatDateTimeA. The file helpers open files
 * and read stat times, and InsertIntoStream shifts a stream's tail to make room for new bytes.
 */
#include "pdf/core/ScrivletExtra.h"

#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <ctime>
#include <utility>

#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "pdf/core/ScrivletDigest.h"
#include "platform/os/Files.h"

namespace parch {

namespace {

char FoldCase(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

// Bytes compare as unsigned values. When one string is a prefix of the other, the shorter one
// sorts first, so "ab" < "abc".
int CompareOrdinal(std::string_view a, std::string_view b, bool matchCase) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        auto x = static_cast<unsigned char>(matchCase ? a[i] : FoldCase(a[i]));
        auto y = static_cast<unsigned char>(matchCase ? b[i] : FoldCase(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

// The moment as a date-time: days since 1899-12-30, the fraction being the time of day.
double LocalNowAsDateTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_gmtoff turns UTC seconds into local wall-clock seconds. For example, now = 0 at offset 0
    // gives exactly 25569.0.
    const auto localSeconds = static_cast<double>(now) + static_cast<double>(local.tm_gmtoff);
    constexpr double kUnixEpochAsDateTime = 25569.0;
    return kUnixEpochAsDateTime + localSeconds / 86400.0;
}

struct CivilDateTime {
    int year, month, day, hour, minute, second, millisecond, weekday;  // weekday 0 = Sunday
};

// Worked example, t = 25569.5: days 25569 and millis 43200000 give z = 719468, era 4, doe 135080,
// yoe 369, doy 306 and mp 10. That yields day 1, month 1, year 1970, hour 12.
CivilDateTime DecodeDateTime(double t) {
    double days = std::floor(t);
    auto millis = static_cast<std::int64_t>(std::llround((t - days) * 86400000.0));
    // Rounding the fraction can reach a whole day, for example .9999999999; the value then rolls
    // over to 00:00 of the next day.
    if (millis >= 86400000) {
        millis -= 86400000;
        days += 1;
    }
    // Days since 1970-01-01, then the civil-from-days conversion of the proleptic calendar.
    std::int64_t z = static_cast<std::int64_t>(days) - 25569 + 719468;
    // The internal year starts in March (mp 0 = March), so January and February get +1 on the year
    // below. The shift to z - 146096 makes the division round down for dates before year 0.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    CivilDateTime c{};
    c.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    c.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    c.year = static_cast<int>(yoe + era * 400 + (c.month <= 2 ? 1 : 0));
    const std::int64_t unixDays = static_cast<std::int64_t>(days) - 25569;
    c.weekday = static_cast<int>(((unixDays % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    c.hour = static_cast<int>(millis / 3600000);
    c.minute = static_cast<int>(millis / 60000 % 60);
    c.second = static_cast<int>(millis / 1000 % 60);
    c.millisecond = static_cast<int>(millis % 1000);
    return c;
}

// Rejects a mode whose two access bits are both set, and any mode above 0x4F.
bool IsValidOpenMode(std::uint16_t mode) {
    return (mode & 3) != 3 && mode <= 0x4F;
}

}  // namespace

// ---- TScrivletStringList

int TScrivletStringList::TItems::CompareStrings(std::string_view a, std::string_view b) const {
    return CompareOrdinal(a, b, matchCase_);
}

int TScrivletStringList::AddObject(std::string_view s, void* object) {
    int index = GetCount();
    // Unsorted lists always append. Sorted lists return the index Find reports for an existing
    // string without inserting it, and otherwise insert where Find leaves index.
    if (keepSorted_ && Find(s, index)) return index;
    InsertObject(index, s, object);
    return index;
}

int TScrivletStringList::Add(std::string&& s) {
    int index = GetCount();
    if (keepSorted_ && Find(s, index)) return index;
    // Goes straight to items_, because index is either the count or Find's insertion point.
    items_.InsertObject(index, std::move(s), nullptr);
    return index;
}

void TScrivletStringList::AddStrings(const TScrivletStringList& other) {
    // Counted first and each string copied before it goes in: a list added to itself is
    // added once, and no string is read from storage that the insert moves.
    const int count = other.GetCount();
    for (int i = 0; i < count; ++i) AddObject(std::string(other.Get(i)), other.GetObject(i));
}

void TScrivletStringList::InsertObject(int index, std::string_view s, void* object) {
    if (index < 0 || index > GetCount()) return;
    items_.InsertObject(index, std::string(s), static_cast<TObject*>(object));
}

void TScrivletStringList::Delete(int index) {
    if (InRange(index)) items_.Delete(index);
}

const std::string& TScrivletStringList::Get(int index) const {
    // Only Get throws on a bad index. Delete, Put, GetObject and PutObject ignore it, and
    // GetObject returns null.
    if (!InRange(index)) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return items_.StringRef(index);
}

void TScrivletStringList::Put(int index, std::string_view s) {
    if (InRange(index)) items_.Put(index, std::string(s));
}

void* TScrivletStringList::GetObject(int index) const {
    return InRange(index) ? items_.GetObject(index) : nullptr;
}

void TScrivletStringList::PutObject(int index, void* object) {
    if (InRange(index)) items_.PutObject(index, static_cast<TObject*>(object));
}

int TScrivletStringList::IndexOf(std::string_view s) const {
    // Unsorted lists are searched item by item; sorted lists use Find and give -1 when it fails.
    if (!keepSorted_) return items_.IndexOf(s);
    int index = 0;
    return Find(s, index) ? index : -1;
}

int TScrivletStringList::IndexOfObject(const void* object) const {
    return items_.IndexOfObject(static_cast<const TObject*>(object));
}

void TScrivletStringList::SetText(std::string_view text) {
    Clear();
    // Empty text still yields one empty line.
    if (text.empty()) {
        Add("");
        return;
    }
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = pos;
        while (end < text.size() && text[end] != '\0' && text[end] != '\n' && text[end] != '\r') ++end;
        Add(text.substr(pos, end - pos));
        pos = end;
        // A NUL ends its line and is passed over like a line break, so the split always moves on.
        if (pos < text.size() && text[pos] == '\0') {
            ++pos;
            continue;
        }
        // A CR, an LF or a CR LF pair each end one line. For example, "a\r\nb\n\nc" gives "a",
        // "b", "" and "c", while a final break adds no empty last line.
        if (pos < text.size() && text[pos] == '\r') ++pos;
        if (pos < text.size() && text[pos] == '\n') ++pos;
    }
}

void TScrivletStringList::SetSorted(bool sorted) {
    // Sorts once when switching on; switching off leaves the current order.
    if (sorted && !keepSorted_) Sort();
    keepSorted_ = sorted;
}

// ---- TSVLSortedUniqueIntegerList

bool TSVLSortedUniqueIntegerList::Take(std::int32_t n) {
    // Numbers are tracked in lazily made pages of 65536 flags, all starting untaken. For example,
    // 70000 is slot 4464 of page 1. A negative n goes through uint32, so -1 lands in page 65535.
    constexpr std::uint32_t kPageSize = 65536;
    const auto value = static_cast<std::uint32_t>(n);
    const std::size_t page = value / kPageSize;
    if (pages_.size() <= page) pages_.resize(page + 1);
    auto& flags = pages_[page];
    if (!flags) flags = std::make_unique<std::vector<bool>>(kPageSize, true);
    const bool untaken = (*flags)[value % kPageSize];
    (*flags)[value % kPageSize] = false;
    // True only the first time a given n is taken.
    return untaken;
}

// ---- files

int WideFileOpen(const std::string& path, std::uint16_t mode) {
    // Only the low two access bits reach FileOpenForAccess.
    if (!IsValidOpenMode(mode)) return -1;
    return FileOpenForAccess(path, mode & 3);
}

namespace {

int OpenWideFileStreamHandle(const std::string& fileName, std::uint16_t mode) {
    // The handle is made in a helper because the THandleStream base must receive it before the
    // constructor body runs. A negative handle throws instead.
    const int handle = mode == kScrivletCreateMode ? WideFileCreate(fileName) : WideFileOpen(fileName, mode);
    if (handle < 0) throw EFCreateError("Error");
    return handle;
}

}  // namespace

TScrivletWideFileStream::TScrivletWideFileStream(const std::string& fileName, std::uint16_t mode)
    : THandleStream(OpenWideFileStreamHandle(fileName, mode)) {}

std::int32_t WideFileAge(const std::string& path) {
    struct stat info {};
    // Directories and failed stats answer -1.
    if (::stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return -1;
    std::tm local{};
    const std::time_t modified = info.st_mtime;
    if (!localtime_r(&modified, &local)) return -1;
    const int year = local.tm_year + 1900;
    // The year is stored as 7 bits counted from 1980, so only 1980 to 2107 fit.
    if (year < 1980 || year > 2107) return -1;
    // Date goes in the high 16 bits and time in the low 16 bits, with seconds halved. For example,
    // 2000-01-01 00:00:00 packs as (20<<9 | 1<<5 | 1) << 16 = 10273 << 16.
    const auto date = static_cast<std::uint32_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    const auto time = static_cast<std::uint32_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    return static_cast<std::int32_t>((date << 16) | time);
}

// ---- byte strings

std::size_t PosA(std::string_view sub, std::string_view s) {
    // The position is 1-based: 0 means not found or an empty sub, and "cd" in "abcd" gives 3.
    if (sub.empty()) return 0;
    const std::size_t found = s.find(sub);
    return found == std::string_view::npos ? 0 : found + 1;
}

std::string CopyA(std::string_view s, std::int64_t index, std::int64_t count) {
    if (index < 1) index = 1;
    const auto size = static_cast<std::int64_t>(s.size());
    if (index > size || count <= 0) return {};
    // Index is 1-based and clamped up to 1, and count is cut at the end. For example,
    // CopyA("abcdef", 3, 10) gives "cdef".
    count = std::min(count, size - index + 1);
    return std::string(s.substr(static_cast<std::size_t>(index - 1), static_cast<std::size_t>(count)));
}

std::string StringReplaceA(std::string_view s, std::string_view oldPattern, std::string_view newPattern,
                           unsigned flags) {
    if (oldPattern.empty()) return std::string(s);
    const bool ignoreCase = (flags & rfIgnoreCase) != 0;
    // The search runs on the upper-cased copies, but the kept text is cut from s, so unmatched
    // parts keep their case.
    const std::string haystack = ignoreCase ? UpperCase(s) : std::string(s);
    const std::string needle = ignoreCase ? UpperCase(oldPattern) : std::string(oldPattern);
    std::string out;
    std::size_t pos = 0;
    while (true) {
        const std::size_t found = haystack.find(needle, pos);
        if (found == std::string::npos) break;
        out.append(s.substr(pos, found - pos));
        out.append(newPattern);
        pos = found + needle.size();
        // Without rfReplaceAll, only the first match is replaced.
        if ((flags & rfReplaceAll) == 0) break;
    }
    out.append(s.substr(pos));
    return out;
}

std::string FormatDateTimeA(std::string_view format, double t) {
    static constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                              "July",    "August",   "September", "October", "November", "December"};
    static constexpr const char* kDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                            "Thursday", "Friday", "Saturday"};
    const CivilDateTime c = DecodeDateTime(t);
    auto padded = [](int value, int width) { return IntToZeroPaddedStr(value, width); };
    std::string out;
    bool lastWasHour = false;
    std::size_t i = 0;
    auto run = [&](char letter) {
        std::size_t n = 0;
        while (i + n < format.size() && FoldCase(format[i + n]) == letter) ++n;
        return n;
    };
    while (i < format.size()) {
        const char c0 = format[i];
        const char upper = FoldCase(c0);
        // Quoted text is copied without its quotes. An unclosed quote copies the rest of the
        // format.
        if (c0 == '"' || c0 == '\'') {
            const std::size_t close = format.find(c0, i + 1);
            const std::size_t end = close == std::string_view::npos ? format.size() : close;
            out.append(format.substr(i + 1, end - i - 1));
            i = std::min(end + 1, format.size());
            continue;
        }
        if (StartsText("am/pm", format.substr(i))) {
            out += c.hour < 12 ? "am" : "pm";
            i += 5;
            continue;
        }
        std::size_t n = 0;
        bool isHour = false;
        switch (upper) {
            case 'Y':
                n = run('Y');
                // One or two Y give a two-digit year; three or more give four digits.
                out += n <= 2 ? padded(c.year % 100, 2) : padded(c.year, 4);
                break;
            case 'M':
                n = run('M');
                // An M run right after an hour means minutes, so "h:m" prints the minute rather
                // than the month.
                if (lastWasHour && n <= 2)
                    out += padded(c.minute, static_cast<int>(n));
                else if (n <= 2)
                    out += padded(c.month, static_cast<int>(n));
                else if (n == 3)
                    out += std::string(kMonths[c.month - 1]).substr(0, 3);
                else
                    out += kMonths[c.month - 1];
                break;
            case 'D':
                n = run('D');
                if (n <= 2)
                    out += padded(c.day, static_cast<int>(n));
                else if (n == 3)
                    out += std::string(kDays[c.weekday]).substr(0, 3);
                else
                    out += kDays[c.weekday];
                break;
            case 'H':
                n = run('H');
                out += padded(c.hour, n >= 2 ? 2 : 1);
                isHour = true;
                break;
            case 'N':
                n = run('N');
                out += padded(c.minute, n >= 2 ? 2 : 1);
                break;
            case 'S':
                n = run('S');
                out += padded(c.second, n >= 2 ? 2 : 1);
                break;
            case 'Z':
                n = run('Z');
                out += padded(c.millisecond, n >= 3 ? 3 : 1);
                break;
            default:
                n = 1;
                out += c0;
                // For example, in "hh:mm" the ':' carries the hour flag over, so "mm" prints
                // minutes. Any other character clears the flag.
                if (c0 == ' ' || c0 == ':') isHour = lastWasHour;  // "hh:mm" keeps minutes
        }
        lastWasHour = isHour;
        // Every branch moves i forward by at least one character, so the loop ends.
        i += std::max<std::size_t>(n, 1);
    }
    return out;
}

int AnsiCompareStrA(std::string_view a, std::string_view b) {
    return CompareOrdinal(a, b, true);
}
int AnsiCompareTextA(std::string_view a, std::string_view b) {
    return CompareOrdinal(a, b, false);
}

// ---- dates, identifiers, streams

std::string CurrentPDFDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // If the local time cannot be read, a fixed UTC stamp is returned.
    if (!localtime_r(&now, &local)) return "D:19700101000000Z";
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "D:%Y%m%d%H%M%S", &local);
    std::string date = stamp;
    const long offset = local.tm_gmtoff;  // seconds east of UTC
    if (offset == 0) return date + "Z";
    const long minutes = std::labs(offset) / 60;
    date += offset > 0 ? '+' : '-';
    // The offset is written as hours'minutes'. For example, tm_gmtoff 7200 gives "+02'00'" and
    // -19800 gives "-05'30'".
    date += IntToZeroPaddedStr(minutes / 60, 2) + "'" + IntToZeroPaddedStr(minutes % 60, 2) + "'";
    return date;
}

std::string NewRandomId() {
    std::string seed(16, '\0');
    std::size_t filled = 0;
    while (filled < seed.size()) {
        const ssize_t n = ::getrandom(seed.data() + filled, seed.size() - filled, 0);
        if (n < 0 && errno == EINTR) continue;
        // If getrandom fails, the unfilled seed bytes stay zero.
        if (n <= 0) break;  // the time below still makes the identifier differ
        filled += static_cast<std::size_t>(n);
    }
    seed += FloatToStrA(LocalNowAsDateTime());
    // Returns the first 8 hex digits of the MD5 of the seed bytes plus the current local
    // date-time.
    return MD5ToHex(MD5OfString(seed)).substr(0, 8);
}

void InsertIntoStream(TStream& stream, std::string_view bytes, std::int64_t position) {
    if (bytes.empty()) return;
    const std::int64_t saved = stream.GetPosition();
    const std::int64_t oldSize = stream.GetSize();
    position = std::clamp<std::int64_t>(position, 0, oldSize);
    const auto length = static_cast<std::int64_t>(bytes.size());

    // Appending the bytes first lengthens the stream by their count before the tail is moved.
    stream.Seek(0, TSeekOrigin::soEnd);
    stream.WriteString(bytes);  // grows the stream
    constexpr std::int64_t kBlock = 65536;
    std::string block;
    // The tail is moved in 64 KiB blocks from its end backward, so no block overwrites bytes not
    // yet read. For example, with size 10, position 4 and length 3, bytes 4..9 move to 7..12.
    for (std::int64_t remaining = oldSize - position; remaining > 0;) {
        const std::int64_t n = std::min(remaining, kBlock);
        const std::int64_t from = position + remaining - n;
        block.resize(static_cast<std::size_t>(n));
        stream.SetPosition(from);
        stream.ReadBuffer(block.data(), n);
        stream.SetPosition(from + length);
        stream.WriteString(block);
        remaining -= n;
    }
    stream.SetPosition(position);
    stream.WriteString(bytes);
    // A saved position at or after the insertion point moves with the shifted data. In the example
    // above, saved 5 becomes 8.
    stream.SetPosition(saved >= position ? saved + length : saved);
}

}  // namespace parch
