#pragma once
// Small containers and byte-string helpers that the whole PDF library uses: a string list with
// an object per item, a set of taken integers, a file stream, path, number and date helpers.
// Strings are byte strings unless said otherwise; file names are UTF-8.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/NumberText.h"
#include "base/Streams.h"
#include "base/StringList.h"
#include "base/SysUtils.h"
#include "platform/os/Files.h"

namespace parch {

// A list of byte strings, each with an attached object that the list never owns. Comparisons
// are ordinal, with ASCII case folding (to upper case) unless MatchCase is on. A sorted list
// never holds two equal strings. The lines live in the runtime's string list; this class keeps
// the library's rules on top: out-of-range indices do nothing, and a sorted list still takes
// an item inserted at a given place.
class TScrivletStringList {
public:
    TScrivletStringList() : TScrivletStringList(false) {}
    virtual ~TScrivletStringList() = default;

    int Add(std::string_view s) { return AddObject(s, nullptr); }
    // Takes the string over instead of copying it (long lines of generated text).
    int Add(std::string&& s);
    int Add(const char* s) { return Add(std::string_view(s)); }
    // Sorted: an equal string already present is not added again; its index is returned.
    int AddObject(std::string_view s, void* object);
    void AddStrings(const TScrivletStringList& other);
    // Index 0 to count inclusive, otherwise nothing; a sorted list is not kept in order.
    void Insert(int index, std::string_view s) { InsertObject(index, s, nullptr); }
    void InsertObject(int index, std::string_view s, void* object);
    void Delete(int index);
    // Removes every item and releases the item storage.
    void Clear() { items_.Clear(); }

    // The caller keeps the index in range; EListError otherwise.
    const std::string& Get(int index) const;
    void Put(int index, std::string_view s);
    void* GetObject(int index) const;
    void PutObject(int index, void* object);
    int GetCount() const { return items_.Count(); }
    int GetCapacity() const { return items_.Capacity(); }
    // Makes room for at least `capacity` items at once; never shrinks.
    void SetCapacity(int capacity) { items_.SetCapacity(capacity); }

    int IndexOf(std::string_view s) const;
    int IndexOfObject(const void* object) const;
    // The first item "name=value" whose name part compares equal.
    int IndexOfName(std::string_view name) const { return items_.IndexOfName(name); }
    std::string GetValue(std::string_view name) const { return items_.Values(name); }

    // Lines split at CR, LF, CR LF and NUL; an empty text gives one empty item.
    void SetText(std::string_view text);
    // Every string followed by CR LF.
    std::string GetText() const { return items_.Text(); }
    void SaveToStream(TStream& stream) const { items_.SaveToStream(stream); }

    bool GetSorted() const { return keepSorted_; }
    void SetSorted(bool sorted);
    void Sort() { items_.Sort(); }
    // Binary search of a sorted list: the first equal item, or the insertion point.
    bool Find(std::string_view s, int& index) const { return items_.Find(s, index); }
    int CompareStrings(std::string_view a, std::string_view b) const { return items_.Compare(a, b); }
    bool GetMatchCase() const { return items_.MatchCase(); }

protected:
    explicit TScrivletStringList(bool matchCase) : items_(matchCase) {}

private:
    // The runtime's list with this library's comparison. It is never marked sorted: the order
    // is kept here, so that placed inserts stay allowed.
    class TItems final : public TStringList {
    public:
        explicit TItems(bool matchCase) : matchCase_(matchCase) {}
        bool MatchCase() const { return matchCase_; }
        int Compare(std::string_view a, std::string_view b) const { return CompareStrings(a, b); }
        using TStringList::GetObject;
        using TStringList::Put;
        using TStringList::PutObject;

    protected:
        int CompareStrings(std::string_view a, std::string_view b) const override;

    private:
        bool matchCase_;
    };

    bool InRange(int index) const { return index >= 0 && index < GetCount(); }

    TItems items_;
    bool keepSorted_ = false;
};

class TScrivletCaseSensitiveStringList : public TScrivletStringList {
public:
    TScrivletCaseSensitiveStringList() : TScrivletStringList(true) {}
};

// Remembers which non-negative integers have been taken, in pages of 65,536 flags that exist
// only where integers occur.
class TSVLSortedUniqueIntegerList {
public:
    // True the first time n is taken, false every later time.
    bool Take(std::int32_t n);
    void Clear() { pages_.clear(); }

private:
    std::vector<std::unique_ptr<std::vector<bool>>> pages_;  // a flag is true while untaken
};

// Open modes of TScrivletWideFileStream besides fmOpenRead and the sharing bits.
inline constexpr std::uint16_t kScrivletCreateMode = 0xFFFF;

// A file stream. Mode kScrivletCreateMode creates (or empties) the file for reading and
// writing; any other mode opens an existing file with the access in its low two bits
// (0 read, 1 write, 2 both) and sharing in bits 4 to 7. EFCreateError "Error" when the file
// cannot be created or opened, or the mode is not valid.
class TScrivletWideFileStream : public THandleStream {
public:
    TScrivletWideFileStream(const std::string& fileName, std::uint16_t mode);
    int FileHandle() const { return Handle(); }
};

// -1 when the file cannot be opened or created, or the mode is not valid.
int WideFileOpen(const std::string& path, std::uint16_t mode);
inline int WideFileCreate(const std::string& path) {
    return FileCreateEmpty(path);
}
// The last write time as a local DOS date-time; -1 for a missing path, a folder or a time
// that a DOS date cannot hold.
std::int32_t WideFileAge(const std::string& path);
// The file helpers below are the platform's, under the names this library's code uses.
// True for any existing path that is not a folder, whatever its date.
inline bool WideFileExists(const std::string& path) {
    return FileExists(path);
}
inline bool WideDeleteFile(const std::string& path) {
    return DeleteFile(path);
}
// The part after the last "/" (the whole path when it has none).
inline std::string WideExtractFileName(std::string_view path) {
    return ExtractFileName(path);
}
// The path up to and including the last "/".
inline std::string WideExtractFilePath(std::string_view path) {
    return ExtractFilePath(path);
}
inline std::unique_ptr<TScrivletWideFileStream> CreateWideFileStream(const std::string& path, std::uint16_t mode) {
    return std::make_unique<TScrivletWideFileStream>(path, mode);
}

// Byte-string helpers. The one-line ones are the runtime's routines under the names this
// library's code uses; code of the library may call either.
std::size_t PosA(std::string_view sub, std::string_view s);                     // 1-based, 0 when absent
std::string CopyA(std::string_view s, std::int64_t index, std::int64_t count);  // 1-based
inline std::string TrimA(std::string_view s) {
    return Trim(s);
}
inline std::string UpperCaseA(std::string_view s) {
    return UpperCase(s);
}
inline std::int32_t StrToIntA(std::string_view s) {  // EConvertError on bad text
    return StrToInt(s);
}
inline std::int32_t StrToIntDefA(std::string_view s, std::int32_t fallback) {
    return StrToIntDef(s, fallback);
}
inline std::int64_t StrToInt64DefA(std::string_view s, std::int64_t fallback) {
    return StrToInt64Def(s, fallback);
}
inline std::string IntToStrA(std::int64_t n) {
    return IntToStr(n);
}
inline std::string IntToHexA(std::int64_t n, int digits) {
    return IntToHex(n, digits);
}
enum TReplaceFlag : unsigned { rfReplaceAll = 1, rfIgnoreCase = 2 };
std::string StringReplaceA(std::string_view s, std::string_view oldPattern, std::string_view newPattern,
                           unsigned flags);
inline std::string FloatToStrA(double x) {
    return FloatToStr(x);
}
inline std::string FormatFloatA(std::string_view format, double x) {
    return FormatFloat(format, x);
}
// t is a date-time in days since 1899-12-30, the fraction being the time of day.
std::string FormatDateTimeA(std::string_view format, double t);
inline std::string UniqueCopyA(std::string_view s) {
    return std::string(s);
}
int AnsiCompareStrA(std::string_view a, std::string_view b);
int AnsiCompareTextA(std::string_view a, std::string_view b);

// The current local time as a PDF date "D:yyyymmddhhmmss" followed by the zone.
std::string CurrentPDFDate();
// Eight lower-case hexadecimal digits, fresh each call.
std::string NewRandomId();
// Inserts the bytes at the position, moving the tail in 64 KB blocks; the stream's position
// moves on by the inserted length when it lay at or after the insertion point.
void InsertIntoStream(TStream& stream, std::string_view bytes, std::int64_t position);

}  // namespace parch
