/*
 * Holds the PDF object model: names, null, booleans, numbers, strings, references, dictionaries,
 * arrays and streams, each of which writes itself as PDF syntax through Serialize. A TPDFStructure
 * makes each object in its own arena through Make and owns it in Pool, a vector of unique pointers
 * whose used slots come first and whose FreeSlots empty slots follow. Release and the delete calls
 * of dictionaries and arrays ask the structure to drop an object through RemoveObject, which keeps
 * any object that a pooled object still points at and any interned name. References resolve
 * through the structure's OnIndirectLookup callback, or through its PassingReads while a
 * TPDFPassingUse is alive.
 */
#include "pdf/core/ScrivletStructure.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/asan_interface.h>
#endif

#include "base/SysUtils.h"
#include "pdf/core/ScrivletFilters.h"

namespace parch {

// GetCommonName reuses an existing pooled name only for the names listed here; each sits between
// brackets so that a lookup can insist on a whole entry.
const std::string_view kPDFCommonNames =
    "[MediaBox][Length][CropBox][Type][Subtype][Name][Pages][Page][Parent][Font][Contents]"
    "[BaseFont][PDF][Text][ImageB][ImageC][ImageI][Resources][ProcSet][ExtGState][Type1]"
    "[TrueType][WinAnsiEncoding][Filter][FlateDecode][Annot][URI][Goto][XYZ][dWRM][Scrivlet]";

namespace {

// Walks every occurrence, not just the first: "Page" is found first inside "[Pages]", where the
// next character is 's', and only the next search reaches "[Page]".
bool IsCommonName(std::string_view bytes) {
    // A match counts only when it fills one bracketed entry of the list.
    for (std::size_t at = kPDFCommonNames.find(bytes); at != std::string_view::npos;
         at = kPDFCommonNames.find(bytes, at + 1)) {
        const std::size_t end = at + bytes.size();
        // Checking end against the size keeps the index inside the list before the closing bracket
        // is read.
        if (at > 0 && kPDFCommonNames[at - 1] == '[' && end < kPDFCommonNames.size() && kPDFCommonNames[end] == ']')
            return true;
    }
    return false;
}

// Objects made without a structure have no pool and are left alone; RemoveObject may also refuse,
// and its answer is dropped here.
void RemoveFromPool(TPDFObject* object) {
    if (object && object->Structure) object->Structure->RemoveObject(object);
}

// Growth rule shared by the pool and the arrays: exactly `count` free slots afterwards.
template <typename Vector>
void ReserveFreeSlots(Vector& slots, std::int32_t& freeSlots, int count) {
    // Grows only when fewer than count slots are free, and then just by the shortfall: with 40
    // free and a count of 1000, the vector gains 960 empty slots.
    if (freeSlots >= count) return;
    slots.resize(slots.size() + static_cast<std::size_t>(count - freeSlots));
    freeSlots = count;
}

}  // namespace

// ---- TPDFObjectArena

// Blocks for one structure's objects: bump allocation from large chunks, and freed blocks kept
// in lists by size for the next object of that size. Every block starts with a header naming
// its arena (none for heap blocks) and its size, which is how delete finds where a block goes
// back.
class TPDFObjectArena {
public:
    // The header takes a whole max_align_t, so that the object placed after it starts on the same
    // alignment boundary as the block.
    static constexpr std::size_t kHeader = alignof(std::max_align_t);

    // The block size counts the header and is rounded to the granule: a 40-byte object needs 40 +
    // 16 = 56, rounded to 64, and uses free list 4. A block from a free list of that size is used
    // before new chunk space.
    void* Allocate(std::size_t size) {
        const std::size_t total = RoundUp(size + kHeader);
        // Blocks over 256 bytes come from the heap with no arena in their header, so Free passes
        // them to operator delete.
        if (total > kLargestPooled) return Attach(::operator new(total), nullptr, total);
        FreeBlock*& list = freeLists_[total / kGranule];
        void* block;
        if (list) {
            block = list;
            Unpoison(block, total);
            list = list->Next;
        } else {
            // The bytes left in the old chunk stay unused; the chunk itself stays in chunks_, so
            // objects already placed there remain valid.
            if (chunkLeft_ < total) NewChunk();
            block = chunkNext_;
            chunkNext_ += total;
            chunkLeft_ -= total;
            Unpoison(block, total);
        }
        return Attach(block, this, total);
    }

    // Used by the plain operator new: the header names no arena, so the one Free serves both kinds
    // of block.
    static void* AllocateFromHeap(std::size_t size) {
        return Attach(::operator new(size + kHeader), nullptr, size + kHeader);
    }

    // Static because the block itself says where it goes back: the header just before the object
    // gives the arena and the rounded size. Arena blocks go onto the arena's free list for their
    // size; their memory is returned to the system only with the chunks.
    static void Free(void* memory) {
        if (!memory) return;
        std::byte* block = static_cast<std::byte*>(memory) - kHeader;
        const Header header = *reinterpret_cast<Header*>(block);
        TPDFObjectArena* arena = header.Arena;
        const std::size_t total = header.Size;
        if (!arena) {
            ::operator delete(block);
            return;
        }
        auto* freed = reinterpret_cast<FreeBlock*>(block);
        FreeBlock*& list = arena->freeLists_[total / kGranule];
        freed->Next = list;
        list = freed;
        // Poisons only what lies after the Next link, which Allocate still reads when it takes the
        // block from the list.
        Poison(block + sizeof(FreeBlock), total - sizeof(FreeBlock));
    }

private:
    struct Header {
        TPDFObjectArena* Arena;
        std::size_t Size;
    };
    static_assert(sizeof(Header) <= kHeader);

    // Overlays the header of a freed block, which is free to reuse once the block is on a list.
    struct FreeBlock {
        FreeBlock* Next;
    };

    static constexpr std::size_t kGranule = 16;
    // The largest rounded total, header included, that the arena keeps; larger requests go to the
    // heap.
    static constexpr std::size_t kLargestPooled = 256;
    // Chunks double from the first to the largest: most structures hold a few objects (a
    // trailer parsed on its own, a small document), and a large first chunk would cost each of
    // them fresh pages from the system.
    static constexpr std::size_t kFirstChunk = 2 * 1024;
    static constexpr std::size_t kLargestChunk = 64 * 1024;

    // Rounds up to a multiple of 16: 17 gives 32, 32 stays 32.
    static std::size_t RoundUp(std::size_t size) { return (size + kGranule - 1) / kGranule * kGranule; }

    // Writes the header at the start of the raw block and gives the caller the address just past
    // it.
    static void* Attach(void* block, TPDFObjectArena* arena, std::size_t size) {
        *static_cast<Header*>(block) = {arena, size};
        return static_cast<std::byte*>(block) + kHeader;
    }

    // Chunk sizes run 2, 4, 8, 16, 32 and 64 KiB, then stay at 64 KiB; any pooled block, at most
    // 256 bytes, fits in a fresh chunk.
    void NewChunk() {
        const std::size_t size = chunks_.empty() ? kFirstChunk : std::min(2 * chunkSize_, kLargestChunk);
        chunks_.push_back(std::make_unique_for_overwrite<std::byte[]>(size));
        chunkNext_ = chunks_.back().get();
        chunkLeft_ = size;
        chunkSize_ = size;
        // The whole chunk starts poisoned, and Allocate unpoisons each block only as it hands it
        // out.
        Poison(chunkNext_, size);
    }

    // Under the address sanitizer, free arena memory stays poisoned, so that a use after
    // free is caught as it would be with heap blocks.
    static void Poison(void* memory, std::size_t size) {
#ifdef __SANITIZE_ADDRESS__
        ASAN_POISON_MEMORY_REGION(memory, size);
#else
        (void)memory;
        (void)size;
#endif
    }
    static void Unpoison(void* memory, std::size_t size) {
#ifdef __SANITIZE_ADDRESS__
        ASAN_UNPOISON_MEMORY_REGION(memory, size);
#else
        (void)memory;
        (void)size;
#endif
    }

    std::vector<std::unique_ptr<std::byte[]>> chunks_;
    std::byte* chunkNext_ = nullptr;
    std::size_t chunkLeft_ = 0;
    std::size_t chunkSize_ = 0;
    // Indexed by the rounded total divided by 16; totals run from 16 to 256, so indices run from 1
    // to 16.
    FreeBlock* freeLists_[kLargestPooled / kGranule + 1] = {};
};

// ---- TPDFObject

TPDFObject::TPDFObject(TPDFStructure* structure) : Structure(structure) {}

// Taken by plain new, such as the make_unique of a stream's own dictionary, which gives a heap
// block with a header so that the shared operator delete still works.
void* TPDFObject::operator new(std::size_t size) {
    return TPDFObjectArena::AllocateFromHeap(size);
}

// The form Make uses, placing the object in the structure's arena.
void* TPDFObject::operator new(std::size_t size, TPDFObjectArena& arena) {
    return arena.Allocate(size);
}

void TPDFObject::operator delete(void* memory) {
    TPDFObjectArena::Free(memory);
}

// Called only when a constructor throws inside new (arena) T, and it returns the block just as the
// plain delete does.
void TPDFObject::operator delete(void* memory, TPDFObjectArena&) {
    TPDFObjectArena::Free(memory);
}

// Asks the owning structure to drop this object; dictionaries, arrays and streams override it to
// handle what they hold first.
void TPDFObject::Release() {
    RemoveFromPool(this);
}

std::string TPDFObject::ToText() const {
    std::string text;
    Serialize(text);
    return text;
}

void TPDFObject::SetIndirect(std::int32_t objectNumber, std::int32_t generationNumber) {
    ObjectNumber = objectNumber;
    GenerationNumber = generationNumber;
    Indirect = true;
}

// ---- simple objects

TPDFName::TPDFName(TPDFStructure* structure, std::string bytes) : TPDFObject(structure), NameBytes(std::move(bytes)) {
    Kind = kPDFKindName;
}

// Bytes at or below space, at or above 127, and the delimiters and '#' are written as '#' and two
// hex digits: the name "A B" becomes /A#20B.
void TPDFName::Serialize(std::string& text) const {
    static constexpr char kHex[] = "0123456789ABCDEF";
    static constexpr std::string_view kEscaped = "#%()/<>[]{}";
    text += '/';
    for (char c : NameBytes) {
        auto byte = static_cast<unsigned char>(c);
        if (byte <= 32 || byte >= 127 || kEscaped.find(c) != std::string_view::npos) {
            text += '#';
            text += kHex[byte >> 4];
            text += kHex[byte & 15];
        } else {
            text += c;
        }
    }
}

TPDFNull::TPDFNull(TPDFStructure* structure) : TPDFObject(structure) {
    Kind = kPDFKindNull;
}

void TPDFNull::Serialize(std::string& text) const {
    text += "null";
}

TPDFBoolean::TPDFBoolean(TPDFStructure* structure, bool truth) : TPDFObject(structure), Truth(truth) {
    Kind = kPDFKindBoolean;
}

void TPDFBoolean::Serialize(std::string& text) const {
    text += Truth ? "true" : "false";
}

TPDFNumeric::TPDFNumeric(TPDFStructure* structure, double number) : TPDFObject(structure), Number(number) {
    Kind = kPDFKindNumeric;
}

// Numbers use the structure's DecimalPlaces, or 4 without a structure, and NaN is written as 0.
void TPDFNumeric::Serialize(std::string& text) const {
    // The reader takes integer parts up to 64 bits; beyond that the largest one is written,
    // so that what is written always reads back.
    constexpr double kLimit = 9223372036854774784.0;  // the largest double below 2^63
    text += FloatToPDFStr(Structure ? Structure->DecimalPlaces : 4,
                          std::isnan(Number) ? 0 : std::clamp(Number, -kLimit, kLimit));
}

// Values that RoundHalfEven cannot convert, signalled by EConvertError, give 0 instead of an
// exception.
std::int64_t TPDFNumeric::GetInteger() const {
    try {
        return RoundHalfEven(Number);
    } catch (const EConvertError&) {
        return 0;
    }
}

TPDFString::TPDFString(TPDFStructure* structure, std::string bytes, std::uint8_t form)
    : TPDFObject(structure), Bytes(std::move(bytes)), Form(form) {
    Kind = kPDFKindString;
}

// Form 0 writes a literal string with escapes, so "a(b" becomes (a\(b); Form 1 writes two
// uppercase hex digits for each byte. Bytes not in the switch, including non-ASCII ones, are
// copied as they are.
void TPDFString::Serialize(std::string& text) const {
    if (Form == 0) {
        text += '(';
        for (char c : Bytes) {
            switch (c) {
                case '\b': text += "\\b"; break;
                case '\t': text += "\\t"; break;
                case '\n': text += "\\n"; break;
                case '\f': text += "\\f"; break;
                case '\r': text += "\\r"; break;
                case '(': text += "\\("; break;
                case ')': text += "\\)"; break;
                case '\\': text += "\\\\"; break;
                default: text += c;
            }
        }
        text += ')';
    } else if (Form == 1) {
        text += '<';
        static constexpr char kHex[] = "0123456789ABCDEF";
        for (char c : Bytes) {
            auto byte = static_cast<unsigned char>(c);
            text += kHex[byte >> 4];
            text += kHex[byte & 15];
        }
        text += '>';
    }
}

TPDFIndRef::TPDFIndRef(TPDFStructure* structure, std::int32_t objectNumber, std::int32_t generationNumber)
    : TPDFObject(structure), RefGenerationNumber(generationNumber), RefObjectNumber(objectNumber) {
    Kind = kPDFKindIndRef;
}

void TPDFIndRef::Serialize(std::string& text) const {
    text += std::to_string(RefObjectNumber);
    text += ' ';
    text += std::to_string(RefGenerationNumber);
    text += " R";
}

// Adds in unsigned arithmetic, so that going past the int32 range wraps around instead of being a
// signed overflow; 5 with a delta of -1 gives 4.
void TPDFIndRef::OffsetObjectNumbers(std::int32_t delta) {
    RefObjectNumber =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(RefObjectNumber) + static_cast<std::uint32_t>(delta));
}

// Null without a structure or without a lookup callback; the callback takes a non-const reference,
// hence the cast.
TPDFObject* TPDFIndRef::Resolve() const {
    if (!Structure || !Structure->OnIndirectLookup) return nullptr;
    return Structure->OnIndirectLookup(const_cast<TPDFIndRef*>(this), RefObjectNumber, RefGenerationNumber);
}

// ---- TPDFDictionary

TPDFDictionary::TPDFDictionary(TPDFStructure* structure) : TPDFObject(structure) {
    Kind = kPDFKindDictionary;
}

// More than one pair always puts each pair on its own line; a single pair with
// MultiLineDictionaries off gives "<< /Key value >>" on one line.
void TPDFDictionary::Serialize(std::string& text) const {
    const bool multiLine = Structure ? Structure->MultiLineDictionaries : true;
    const bool breakLines = Pairs.size() > 1 || multiLine;
    text += "<<";
    text += breakLines ? '\n' : ' ';
    for (const TPDFPair& pair : Pairs) {
        // The text length before the pair, so that a failed pair can be cut back out of the text.
        const std::size_t mark = text.size();
        try {
            if (pair.Key) pair.Key->Serialize(text);
            text += ' ';
            if (pair.Value) pair.Value->Serialize(text);
            if (breakLines && text.back() != '\n') text += '\n';
        } catch (const std::runtime_error&) {
            // A value that cannot be written (damaged data) is marked; a fault of the program
            // reaches the caller.
            text.resize(mark);
            text += "% bug \n";
        }
    }
    if (Pairs.size() == 1 && !multiLine) text += ' ';
    text += ">>\n";
}

// Asks for each key and value to be released before the dictionary itself.
void TPDFDictionary::Release() {
    for (const TPDFPair& pair : Pairs) {
        if (pair.Key) pair.Key->Release();
        if (pair.Value) pair.Value->Release();
    }
    TPDFObject::Release();
}

// Only values can hold references; keys are names.
void TPDFDictionary::OffsetObjectNumbers(std::int32_t delta) {
    for (const TPDFPair& pair : Pairs)
        if (pair.Value) pair.Value->OffsetObjectNumbers(delta);
}

// Looks at direct keys and values only, not inside nested containers.
bool TPDFDictionary::References(const TPDFObject* object) const {
    return std::any_of(Pairs.begin(), Pairs.end(),
                       [object](const TPDFPair& pair) { return pair.Key == object || pair.Value == object; });
}

// Uses the first pair with the key and follows at most one reference; a reference that does not
// resolve gives null.
TPDFObject* TPDFDictionary::GetValue(std::string_view key, bool resolve) const {
    int index = IndexOfKey(key);
    if (index < 0) return nullptr;
    TPDFObject* value = Pairs[static_cast<std::size_t>(index)].Value;
    if (resolve && value && value->Kind == kPDFKindIndRef) return static_cast<TPDFIndRef*>(value)->Resolve();
    return value;
}

// The fallback covers both a missing key and a value that is not a number.
std::int64_t TPDFDictionary::GetInteger(std::string_view key, std::int64_t fallback) const {
    TPDFObject* value = GetValue(key, true);
    if (value && value->Kind == kPDFKindNumeric) return static_cast<TPDFNumeric*>(value)->GetInteger();
    return fallback;
}

// Reads /Type without following a reference, so a /Type given by reference gives an empty string.
std::string TPDFDictionary::GetTypeName() const {
    TPDFObject* value = GetValue("Type");
    if (value && value->Kind == kPDFKindName) return static_cast<TPDFName*>(value)->NameBytes;
    return {};
}

// A dictionary never holds itself, and without a structure nothing is set, since the key's name
// object comes from the structure.
void TPDFDictionary::SetValue(std::string_view key, TPDFObject* value) {
    if (value == this || !Structure) return;
    PutPair(Structure->GetCommonName(key), value);
}

// An existing key is replaced in place, keeping the order of pairs; a null key always appends.
void TPDFDictionary::PutPair(TPDFName* key, TPDFObject* value) {
    int index = key ? IndexOfKey(key->NameBytes) : -1;
    if (index >= 0)
        Pairs[static_cast<std::size_t>(index)] = {key, value};
    else
        Pairs.push_back({key, value});
}

// A linear search that returns the first pair with the key, or -1.
int TPDFDictionary::IndexOfKey(std::string_view key) const {
    for (std::size_t i = 0; i < Pairs.size(); ++i)
        if (Pairs[i].Key && Pairs[i].Key->NameBytes == key) return static_cast<int>(i);
    return -1;
}

// An index out of range gives an empty pair rather than failing.
TPDFPair TPDFDictionary::GetEntry(int index) const {
    if (index < 0 || index >= GetCount()) return {};
    return Pairs[static_cast<std::size_t>(index)];
}

// Only unlinks the pair; unlike DeleteKey, it asks the pool to drop nothing.
void TPDFDictionary::RemoveKey(std::string_view key) {
    int index = IndexOfKey(key);
    if (index >= 0) Pairs.erase(Pairs.begin() + index);
}

// A dictionary or array value is released; other values are only unlinked.
void TPDFDictionary::DeleteKey(std::string_view key) {
    int index = IndexOfKey(key);
    if (index < 0) return;
    TPDFPair pair = Pairs[static_cast<std::size_t>(index)];
    if (pair.Value && (pair.Value->Kind == kPDFKindDictionary || pair.Value->Kind == kPDFKindArray))
        pair.Value->Release();
    if (!IsCommonName(key)) RemoveFromPool(pair.Key);
    Pairs.erase(Pairs.begin() + index);
}

// Asks for every key and value to be dropped and then empties the pairs, whatever the pool
// answered.
void TPDFDictionary::Clear() {
    for (const TPDFPair& pair : Pairs) {
        RemoveFromPool(pair.Key);
        RemoveFromPool(pair.Value);
    }
    Pairs.clear();
}

// ---- TPDFArray

TPDFArray::TPDFArray(TPDFStructure* structure) : TPDFObject(structure) {
    Kind = kPDFKindArray;
}

// Starts a new line once a line passes 80 characters; lineStart points at the "[", so the bracket
// counts towards the first line.
void TPDFArray::Serialize(std::string& text) const {
    static constexpr std::size_t kLineLength = 80;
    text += "[ ";
    std::size_t lineStart = text.size() - 2;
    for (int i = 0; i < GetCount(); ++i) {
        if (TPDFObject* item = Elements[static_cast<std::size_t>(i)]) item->Serialize(text);
        if (text.back() != '\n') text += ' ';
        if (text.size() - lineStart > kLineLength) {
            text += '\n';
            lineStart = text.size();
        }
    }
    text += ']';
}

void TPDFArray::Release() {
    for (int i = 0; i < GetCount(); ++i)
        if (TPDFObject* item = Elements[static_cast<std::size_t>(i)]) item->Release();
    TPDFObject::Release();
}

void TPDFArray::OffsetObjectNumbers(std::int32_t delta) {
    for (int i = 0; i < GetCount(); ++i)
        if (TPDFObject* item = Elements[static_cast<std::size_t>(i)]) item->OffsetObjectNumbers(delta);
}

// Searches only the used elements; the empty free slots after them never count as a match.
bool TPDFArray::References(const TPDFObject* object) const {
    auto used = Elements.begin() + GetCount();
    return std::find(Elements.begin(), used, object) != used;
}

// Elements holds the used items first and FreeSlots empty slots after them; Add fills the first
// empty slot, or appends when none is left.
void TPDFArray::Add(TPDFObject* object) {
    if (FreeSlots == 0) {
        Elements.push_back(object);
        return;
    }
    Elements[static_cast<std::size_t>(GetCount())] = object;
    --FreeSlots;
}

TPDFObject* TPDFArray::GetItem(int index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    return Elements[static_cast<std::size_t>(index)];
}

// The vector keeps its length: the item is erased and an empty slot is appended, so FreeSlots
// grows by one.
void TPDFArray::Delete(int index) {
    if (index < 0 || index >= GetCount()) return;
    RemoveFromPool(Elements[static_cast<std::size_t>(index)]);
    Elements.erase(Elements.begin() + index);
    Elements.push_back(nullptr);
    ++FreeSlots;
}

// The old item is offered to the pool for removal before it is overwritten.
void TPDFArray::ReplaceItem(int index, TPDFObject* object) {
    if (index < 0 || index >= GetCount()) return;
    RemoveFromPool(Elements[static_cast<std::size_t>(index)]);
    Elements[static_cast<std::size_t>(index)] = object;
}

void TPDFArray::ReserveSlots(int count) {
    ReserveFreeSlots(Elements, FreeSlots, count);
}

// True for an empty array, since no element fails the check.
bool TPDFArray::IsNumberArray() const {
    for (int i = 0; i < GetCount(); ++i) {
        TPDFObject* item = Elements[static_cast<std::size_t>(i)];
        if (!item || item->Kind != kPDFKindNumeric) return false;
    }
    return true;
}

// ---- TPDFStream

TPDFStream::TPDFStream(TPDFStructure* structure) : TPDFObject(structure) {
    // With a structure the dictionary is pooled like any object; without one the stream owns it
    // through unpooledDict_.
    Kind = kPDFKindStream;
    if (structure) {
        StreamDict = structure->NewDictionary();
    } else {
        unpooledDict_ = std::make_unique<TPDFDictionary>(nullptr);
        StreamDict = unpooledDict_.get();
    }
}

TPDFStream::TPDFStream(TPDFStructure* structure, TPDFDictionary* dictionary) : TPDFObject(structure) {
    Kind = kPDFKindStream;
    StreamDict = dictionary;
}

// The dictionary's text ends with ">>\n", so "stream" starts on its own line.
void TPDFStream::Serialize(std::string& text) const {
    if (StreamDict) StreamDict->Serialize(text);
    text += "stream\n";
    text += Data;
    text += "\nendstream";
}

void TPDFStream::Release() {
    // The dictionary leaves the pool only after the stream itself, so that a stream still
    // held elsewhere never points at a freed dictionary.
    TPDFDictionary* dictionary = StreamDict;
    TPDFStructure* structure = Structure;
    // When RemoveObject refuses (the stream is not pooled or is still referenced), the dictionary
    // is kept.
    if (structure && structure->RemoveObject(this) && dictionary) dictionary->Release();
}

// Only the dictionary can hold references; the stream's data is not touched.
void TPDFStream::OffsetObjectNumbers(std::int32_t delta) {
    if (StreamDict) StreamDict->OffsetObjectNumbers(delta);
}

bool TPDFStream::References(const TPDFObject* object) const {
    return StreamDict && (object == StreamDict || StreamDict->References(object));
}

// An existing numeric /Length is updated in place, so 1234 bytes make it 1234; any other /Length,
// such as a reference, is replaced by a new number when there is a structure.
void TPDFStream::SetRawData(std::string bytes) {
    Data = std::move(bytes);
    const auto count = static_cast<double>(Data.size());
    TPDFObject* length = StreamDict->GetValue("Length");
    if (length && length->Kind == kPDFKindNumeric)
        static_cast<TPDFNumeric*>(length)->SetValue(count);
    else if (Structure)
        StreamDict->SetValue("Length", Structure->NewNumeric(count));
}

void TPDFStream::SetData(std::string_view bytes, bool compress) {
    if (compress) {
        SetRawData(FlateCompressStr(bytes));
        // The old /Filter is deleted first, so that a filter array is released and not just
        // replaced.
        StreamDict->DeleteKey("Filter");
        if (Structure) StreamDict->SetValue("Filter", Structure->NewName("FlateDecode"));
    } else {
        SetRawData(std::string(bytes));
        StreamDict->DeleteKey("Filter");
    }
}

// The old dictionary is offered to the pool for removal only when a different one takes its place.
void TPDFStream::SetDictionary(TPDFDictionary* dictionary) {
    TPDFDictionary* old = StreamDict;
    StreamDict = dictionary;
    if (old != dictionary) RemoveFromPool(old);
}

// ---- TPDFStructure

TPDFStructure::TPDFStructure() : arena_(std::make_unique<TPDFObjectArena>()) {
    Clear();
}

TPDFStructure::~TPDFStructure() = default;

// Clearing the pool destroys every object it owns through its unique pointers; the arena's chunks
// stay, with the freed blocks on its free lists.
void TPDFStructure::Clear() {
    Pool.clear();
    FreeSlots = 0;
    DecimalPlaces = 4;
    MultiLineDictionaries = true;
}

template <typename T, typename... Args>
T* TPDFStructure::Make(Args&&... args) {
    // The unique pointer holds the object before AddToPool, so that a failure while the pool grows
    // still frees it; a throwing constructor frees its block through the placement delete.
    std::unique_ptr<T> object(new (*arena_) T(this, std::forward<Args>(args)...));
    T* result = object.get();
    AddToPool(std::move(object));
    return result;
}

TPDFNull* TPDFStructure::NewNull() {
    return Make<TPDFNull>();
}
TPDFDictionary* TPDFStructure::NewDictionary() {
    return Make<TPDFDictionary>();
}
TPDFArray* TPDFStructure::NewArray() {
    return Make<TPDFArray>();
}
TPDFBoolean* TPDFStructure::NewBoolean(bool value) {
    return Make<TPDFBoolean>(value);
}
TPDFNumeric* TPDFStructure::NewNumeric(double value) {
    return Make<TPDFNumeric>(value);
}
TPDFName* TPDFStructure::NewName(std::string bytes) {
    return Make<TPDFName>(std::move(bytes));
}

TPDFString* TPDFStructure::NewString(std::string bytes, std::uint8_t form) {
    return Make<TPDFString>(std::move(bytes), form);
}

TPDFIndRef* TPDFStructure::NewIndRef(std::int32_t objectNumber, std::int32_t generationNumber) {
    return Make<TPDFIndRef>(objectNumber, generationNumber);
}

TPDFStream* TPDFStructure::NewStream(std::string_view bytes, bool compress) {
    TPDFStream* stream = Make<TPDFStream>();
    stream->SetData(bytes, compress);
    return stream;
}

TPDFStream* TPDFStructure::NewStream(TPDFDictionary* dictionary, std::string rawBytes) {
    TPDFStream* stream = Make<TPDFStream>(dictionary);
    stream->SetRawData(std::move(rawBytes));
    return stream;
}

// highIndex is inclusive, so an empty source passes -1; the array holds the given pointers
// themselves.
TPDFArray* TPDFStructure::NewArrayOfObjects(const TPDFObject* const* objects, int highIndex) {
    TPDFArray* array = NewArray();
    for (int i = 0; i <= highIndex; ++i) array->Add(const_cast<TPDFObject*>(objects[i]));
    return array;
}

TPDFArray* TPDFStructure::NewArrayOfObjects(const std::vector<TPDFObject*>& objects) {
    return NewArrayOfObjects(objects.data(), static_cast<int>(objects.size()) - 1);
}

TPDFArray* TPDFStructure::NewIntegerArray(const std::int32_t* integers, int highIndex) {
    TPDFArray* array = NewArray();
    for (int i = 0; i <= highIndex; ++i) array->Add(NewNumeric(integers[i]));
    return array;
}

TPDFArray* TPDFStructure::NewIntegerArray(const std::vector<std::int32_t>& integers) {
    return NewIntegerArray(integers.data(), static_cast<int>(integers.size()) - 1);
}

// Only names in the common list are looked up; any other name always gets a new object. Either way
// it is marked Interned, which RemoveObject and FreeUnloadedObjects respect.
TPDFName* TPDFStructure::GetCommonName(std::string_view bytes) {
    TPDFName* name = IsCommonName(bytes) ? FindName(bytes) : nullptr;
    if (!name) name = NewName(std::string(bytes));
    name->Interned = true;
    return name;
}

// A linear scan over the used slots that returns the first name with these bytes.
TPDFName* TPDFStructure::FindName(std::string_view bytes) const {
    for (int i = 0; i < PoolCount(); ++i) {
        TPDFObject* object = Pool[static_cast<std::size_t>(i)].get();
        if (object->Kind == kPDFKindName && static_cast<TPDFName*>(object)->NameBytes == bytes)
            return static_cast<TPDFName*>(object);
    }
    return nullptr;
}

// Refuses an object that is not pooled, an interned name, or one that any pooled object still
// references. Otherwise the object rotates to the end of the used slots, keeping the others in
// order, and is destroyed there: removing a from [a, b, c] gives [b, c, empty].
bool TPDFStructure::RemoveObject(TPDFObject* object) {
    if (!object) return false;
    int index = PoolCount() - 1;
    while (index >= 0 && Pool[static_cast<std::size_t>(index)].get() != object) --index;
    if (index < 0) return false;
    if (object->Kind == kPDFKindName && static_cast<TPDFName*>(object)->Interned) return false;
    // From the newest: a container being released holds its items there, and releases them first.
    for (int i = PoolCount() - 1; i >= 0; --i)
        if (Pool[static_cast<std::size_t>(i)]->References(object)) return false;
    const auto first = Pool.begin() + index;
    const auto usedEnd = Pool.begin() + PoolCount();
    std::rotate(first, first + 1, usedEnd);
    (usedEnd - 1)->reset();
    ++FreeSlots;
    return true;
}

// Interned names lose their Unloaded mark and stay pooled; every other object marked Unloaded is
// destroyed.
void TPDFStructure::FreeUnloadedObjects() {
    const auto usedEnd = Pool.begin() + PoolCount();
    auto freed = [](const std::unique_ptr<TPDFObject>& object) {
        if (object->Kind == kPDFKindName && static_cast<const TPDFName*>(object.get())->Interned)
            object->Unloaded = false;
        return object->Unloaded;
    };
    // Objects moved over are freed by the move; those left behind the kept ones, here.
    const auto keptEnd = std::remove_if(Pool.begin(), usedEnd, freed);
    for (auto slot = keptEnd; slot != usedEnd; ++slot) slot->reset();
    FreeSlots += static_cast<std::int32_t>(usedEnd - keptEnd);
}

void TPDFStructure::AddToPool(std::unique_ptr<TPDFObject> object) {
    // With fewer than 100 free slots the pool is grown to 1000 free ones: 99 free gives 901 more
    // slots.
    if (FreeSlots < 100) ReserveSlots(1000);
    Pool[static_cast<std::size_t>(PoolCount())] = std::move(object);
    --FreeSlots;
}

void TPDFStructure::ReserveSlots(int count) {
    ReserveFreeSlots(Pool, FreeSlots, count);
}

// Pairs BeginPassingUse with the EndPassingUse of the destructor for the life of this object;
// without a structure or its PassingReads, both do nothing.
TPDFPassingUse::TPDFPassingUse(TPDFStructure* structure) : reads_(structure ? structure->PassingReads : nullptr) {
    if (reads_) reads_->BeginPassingUse();
}

TPDFPassingUse::~TPDFPassingUse() {
    if (reads_) reads_->EndPassingUse();
}

// A reference of the same PassingReads is looked up by its object number alone, ignoring the
// generation; any other reference resolves as usual.
TPDFObject* TPDFPassingUse::Resolve(const TPDFIndRef& reference) const {
    if (!reads_ || !reference.Structure || reference.Structure->PassingReads != reads_) return reference.Resolve();
    return reads_->LookupForPassingUse(reference.RefObjectNumber);
}

// An index out of range gives null.
TPDFObject* TPDFStructure::PoolItem(int index) const {
    if (index < 0 || index >= PoolCount()) return nullptr;
    return Pool[static_cast<std::size_t>(index)].get();
}

}  // namespace parch
