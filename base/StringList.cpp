/*
 * Implements a list of strings with an object pointer per line. TStrings builds searching,
 * name=value access, text splitting and joining, and stream and file loading out of a few virtual
 * calls, so a derived list gets them all. TStringList keeps the lines in a vector and adds sorting
 * with binary search, a duplicates rule, case-sensitive or folded comparison, and deletion of
 * owned objects. Its changes are bracketed by Changing and Changed, which fire OnChanging and
 * OnChange only while no BeginUpdate/EndUpdate batch is open.
 */
#include "base/StringList.h"

#include <algorithm>
#include <utility>

#include "base/ScopeExit.h"
#include "base/Streams.h"

namespace parch {

namespace {

int CompareOrdinal(std::string_view a, std::string_view b) {
    int c = a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

char FoldAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Folds only ASCII A to Z and compares bytes as unsigned; when one string is a prefix of the other
// the shorter sorts first, so "ab" precedes "abc" and "abc" equals "ABC".
int CompareFolded(std::string_view a, std::string_view b) {
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        auto x = static_cast<unsigned char>(FoldAscii(a[i]));
        auto y = static_cast<unsigned char>(FoldAscii(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

[[noreturn]] void IndexError(int index) {
    throw EStringListError("List index out of bounds (" + IntToStr(index) + ")");
}

}  // namespace

// TStrings

int TStrings::AddObject(const std::string& text, TObject* object) {
    int index = Count();
    Insert(index, text);
    if (object) PutObject(index, object);
    return index;
}

void TStrings::InsertObject(int index, const std::string& text, TObject* object) {
    Insert(index, text);
    if (object) PutObject(index, object);
}

void TStrings::Put(int index, const std::string& text) {
    // Replaces a line by deleting and reinserting it, carrying its object over.
    TObject* object = GetObject(index);
    Delete(index);
    InsertObject(index, text, object);
}

void TStrings::Exchange(int index1, int index2) {
    BeginUpdate();
    std::string text = Get(index1);
    TObject* object = GetObject(index1);
    Put(index1, Get(index2));
    PutObject(index1, GetObject(index2));
    Put(index2, text);
    PutObject(index2, object);
    EndUpdate();
}

void TStrings::Move(int currentIndex, int newIndex) {
    if (currentIndex == newIndex) return;
    BeginUpdate();
    std::string text = Get(currentIndex);
    TObject* object = GetObject(currentIndex);
    Delete(currentIndex);
    InsertObject(newIndex, text, object);
    EndUpdate();
}

void TStrings::AddStrings(const TStrings& strings) {
    BeginUpdate();
    // Each line is appended together with its object, all inside one update batch.
    for (int i = 0; i < strings.Count(); ++i) AddObject(strings.Get(i), strings.GetObject(i));
    EndUpdate();
}

int TStrings::IndexOf(std::string_view text) const {
    for (int i = 0; i < Count(); ++i)
        if (CompareStrings(Get(i), text) == 0) return i;
    return -1;
}

int TStrings::IndexOfObject(const TObject* object) const {
    for (int i = 0; i < Count(); ++i)
        if (GetObject(i) == object) return i;
    return -1;
}

// Splits at the first separator: "a=b=c" has name "a" and value "b=c"; a line without one gives an
// empty name and an empty value.
std::string TStrings::Names(int index) const {
    std::string line = Get(index);
    auto at = line.find(NameValueSeparator);
    return at == std::string::npos ? std::string() : line.substr(0, at);
}

std::string TStrings::ValueFromIndex(int index) const {
    std::string line = Get(index);
    auto at = line.find(NameValueSeparator);
    return at == std::string::npos ? std::string() : line.substr(at + 1);
}

int TStrings::IndexOfName(std::string_view name) const {
    for (int i = 0; i < Count(); ++i) {
        std::string line = Get(i);
        auto at = line.find(NameValueSeparator);
        // Names are matched with CompareStrings, so a case-insensitive list finds "Key" for "key";
        // lines without a separator never match.
        if (at != std::string::npos && CompareStrings(std::string_view(line).substr(0, at), name) == 0) return i;
    }
    return -1;
}

std::string TStrings::Values(std::string_view name) const {
    int index = IndexOfName(name);
    return index < 0 ? std::string() : ValueFromIndex(index);
}

void TStrings::SetValues(std::string_view name, const std::string& value) {
    int index = IndexOfName(name);
    // An empty value removes the entry instead of storing "name=", and does nothing when the name
    // is absent.
    if (value.empty()) {
        if (index >= 0) Delete(index);
        return;
    }
    std::string line = std::string(name) + NameValueSeparator + value;
    if (index < 0)
        Add(line);
    else
        Put(index, line);
}

std::string TStrings::Text() const {
    std::string text;
    for (int i = 0; i < Count(); ++i) {
        text += Get(i);
        // Every line, the last included, ends with CR LF; an empty list gives an empty string.
        text += "\r\n";
    }
    return text;
}

void TStrings::SetText(std::string_view text) {
    BeginUpdate();
    // EndUpdate runs even if Clear or Add throws, so the update count is not left raised.
    ScopeExit endUpdate([this] { EndUpdate(); });
    Clear();
    std::size_t start = 0;
    while (start < text.size()) {
        // Lines end at CR, LF or a CR LF pair: "a\r\nb\n\nc" gives "a", "b", "" and "c", and a
        // final terminator adds no empty line.
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        Add(std::string(text.substr(start, end - start)));
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
        start = end + 1;
    }
}

void TStrings::LoadFromStream(TStream& stream) {
    SetText(stream.ReadToEnd());
}

void TStrings::SaveToStream(TStream& stream) const {
    stream.WriteString(Text());
}

void TStrings::LoadFromFile(const std::string& fileName) {
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(stream);
}

void TStrings::SaveToFile(const std::string& fileName) const {
    TFileStream stream(fileName, fmCreate);
    SaveToStream(stream);
}

void TStrings::BeginUpdate() {
    // Counts nest: only the first BeginUpdate and the matching last EndUpdate reach
    // SetUpdateState, and an EndUpdate at count 0 is ignored.
    if (updateCount_ == 0) SetUpdateState(true);
    ++updateCount_;
}

void TStrings::EndUpdate() {
    if (updateCount_ > 0 && --updateCount_ == 0) SetUpdateState(false);
}

void TStrings::Assign(const TPersistent* source) {
    auto* other = dynamic_cast<const TStrings*>(source);
    if (!other) return TPersistent::Assign(source);
    // Assigning a list to itself returns early, since Clear would otherwise empty the source
    // before it is copied.
    if (other == this) return;
    BeginUpdate();
    ScopeExit endUpdate([this] { EndUpdate(); });
    Clear();
    NameValueSeparator = other->NameValueSeparator;
    AddStrings(*other);
}

bool TStrings::Equals(const TStrings& other) const {
    // Lines are compared byte for byte whatever the list's case rule, and objects are ignored.
    if (Count() != other.Count()) return false;
    for (int i = 0; i < Count(); ++i)
        if (Get(i) != other.Get(i)) return false;
    return true;
}

int TStrings::CompareStrings(std::string_view a, std::string_view b) const {
    return CompareFolded(a, b);
}

// TStringList

TStringList::~TStringList() {
    OnChange = nullptr;
    OnChanging = nullptr;
    // Objects are deleted only when the list owns them.
    if (OwnsObjects)
        for (Item& item : items_) delete item.object;
}

int TStringList::AddObject(const std::string& text, TObject* object) {
    int index = Count();
    // In a sorted list Find gives the insertion point; for an equal line dupIgnore returns the
    // existing index without storing text or object, dupError throws, and any other setting
    // inserts before the equal lines.
    if (sorted_ && Find(text, index)) {
        if (Duplicates == TDuplicates::dupIgnore) return index;
        if (Duplicates == TDuplicates::dupError) throw EStringListError("String list does not allow duplicates");
    }
    InsertItem(index, text, object);
    return index;
}

void TStringList::Insert(int index, const std::string& text) {
    if (sorted_) throw EStringListError("Operation not allowed on sorted list");
    // An index equal to Count appends.
    if (index < 0 || index > Count()) IndexError(index);
    InsertItem(index, text, nullptr);
}

void TStringList::InsertObject(int index, std::string&& text, TObject* object) {
    if (sorted_) throw EStringListError("Operation not allowed on sorted list");
    if (index < 0 || index > Count()) IndexError(index);
    InsertItem(index, std::move(text), object);
}

void TStringList::Delete(int index) {
    CheckIndex(index);
    Changing();
    // The object is taken before the erase and deleted only after its item is gone.
    TObject* object = items_[static_cast<std::size_t>(index)].object;
    items_.erase(items_.begin() + index);
    if (OwnsObjects) delete object;
    Changed();
}

void TStringList::Clear() {
    if (items_.empty()) return;
    Changing();
    std::vector<Item> old;
    // items_ is already empty when owned objects are deleted, and capacity_ restarts at 0 so Grow
    // begins again; an empty list returns before any notification.
    old.swap(items_);
    capacity_ = 0;
    if (OwnsObjects)
        for (Item& item : old) delete item.object;
    Changed();
}

void TStringList::Exchange(int index1, int index2) {
    CheckIndex(index1);
    CheckIndex(index2);
    Changing();
    std::swap(items_[static_cast<std::size_t>(index1)], items_[static_cast<std::size_t>(index2)]);
    Changed();
}

int TStringList::IndexOf(std::string_view text) const {
    int index = 0;
    // Sorted lists use the binary search; others are scanned in order.
    if (sorted_) return Find(text, index) ? index : -1;
    for (const Item& item : items_) {
        if (CompareStrings(item.text, text) == 0) return index;
        ++index;
    }
    return -1;
}

bool TStringList::Find(std::string_view text, int& index) const {
    // lower_bound needs the items ordered by the current CompareStrings. index is set even when
    // nothing matches: in ["a","c"] a search for "b" returns false with index 1.
    auto it = std::lower_bound(items_.begin(), items_.end(), text, [this](const Item& item, std::string_view t) {
        return CompareStrings(item.text, t) < 0;
    });
    index = static_cast<int>(it - items_.begin());
    return it != items_.end() && CompareStrings(it->text, text) == 0;
}

void TStringList::Sort() {
    CustomSort([](const TStringList& list, int a, int b) {
        return list.CompareStrings(list.items_[static_cast<std::size_t>(a)].text,
                                   list.items_[static_cast<std::size_t>(b)].text);
    });
}

void TStringList::CustomSort(const TStringListSortCompare& compare) {
    // Fewer than two items need no sorting and send no notification.
    if (items_.size() < 2) return;
    Changing();
    // Sort positions, so compare sees the list as it stands, then reorder once.
    std::vector<int> order(items_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    // stable_sort keeps equal lines in their present order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compare(*this, a, b) < 0; });
    std::vector<Item> sorted;
    sorted.reserve(items_.size());
    for (int i : order) sorted.push_back(std::move(items_[static_cast<std::size_t>(i)]));
    items_.swap(sorted);
    // The swapped-in vector holds exactly the items, so the capacity tracked in capacity_ is
    // reserved again.
    items_.reserve(static_cast<std::size_t>(capacity_));
    Changed();
}

void TStringList::SetSorted(bool sorted) {
    if (sorted == sorted_) return;
    // The list is sorted before the flag is set; clearing the flag leaves the order as it is.
    if (sorted) Sort();
    sorted_ = sorted;
}

void TStringList::SetCaseSensitive(bool caseSensitive) {
    if (caseSensitive == caseSensitive_) return;
    caseSensitive_ = caseSensitive;
    // The order depends on the comparison, so a sorted list is sorted again for Find to keep
    // working.
    if (sorted_) Sort();
}

std::string TStringList::Get(int index) const {
    // Returns a copy; StringRef gives a reference that lasts only until the items change.
    return StringRef(index);
}

const std::string& TStringList::StringRef(int index) const {
    CheckIndex(index);
    return items_[static_cast<std::size_t>(index)].text;
}

void TStringList::SetCapacity(int capacity) {
    // Capacity only grows.
    if (capacity <= capacity_) return;
    capacity_ = capacity;
    items_.reserve(static_cast<std::size_t>(capacity_));
}

void TStringList::Grow() {
    // Steps of 4 up to 8, then 16 up to 64, then a quarter: 0, 4, 8, 12, 28, 44, 60, 76, 95.
    const int delta = capacity_ > 64 ? capacity_ / 4 : capacity_ > 8 ? 16 : 4;
    SetCapacity(capacity_ + delta);
}

void TStringList::Put(int index, const std::string& text) {
    if (sorted_) throw EStringListError("Operation not allowed on sorted list");
    CheckIndex(index);
    Changing();
    // The text changes in place and the line keeps its object.
    items_[static_cast<std::size_t>(index)].text = text;
    Changed();
}

TObject* TStringList::GetObject(int index) const {
    CheckIndex(index);
    return items_[static_cast<std::size_t>(index)].object;
}

void TStringList::PutObject(int index, TObject* object) {
    CheckIndex(index);
    Changing();
    items_[static_cast<std::size_t>(index)].object = object;
    Changed();
}

void TStringList::SetUpdateState(bool updating) {
    // BeginUpdate calls this before raising its count and EndUpdate after lowering it to 0, so the
    // notifications here are not suppressed by the batch they mark.
    if (updating)
        Changing();
    else
        Changed();
}

int TStringList::CompareStrings(std::string_view a, std::string_view b) const {
    return caseSensitive_ ? CompareOrdinal(a, b) : CompareFolded(a, b);
}

void TStringList::Changing() {
    // While a batch is open the handler is skipped.
    if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}

void TStringList::Changed() {
    if (UpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringList::InsertItem(int index, std::string text, TObject* object) {
    Changing();
    // capacity_ grows in steps and is reserved ahead, before the vector would reallocate on its
    // own.
    if (Count() == capacity_) Grow();
    items_.insert(items_.begin() + index, Item{std::move(text), object});
    Changed();
}

void TStringList::CheckIndex(int index) const {
    // Valid indexes run from 0 to Count - 1; IndexError puts the bad index in its message.
    if (index < 0 || index >= Count()) IndexError(index);
}

}  // namespace parch
