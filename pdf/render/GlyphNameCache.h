#pragma once
// What a font has made of its glyphs (outlines, command texts), kept by glyph name so that a
// glyph shown again is not made again, within a bound on the room it takes: a damaged or
// hostile font packs outlines of megabytes into a few hundred bytes each, and a page showing
// thousands of them would otherwise keep them all. Real fonts stay far below the bound.

#include <algorithm>
#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>

namespace parch {

template <typename Value>
class GlyphNameCache {
public:
    explicit GlyphNameCache(std::size_t maxBytes) : maxBytes_(maxBytes) {}

    // The value kept under the name; nullptr when none is.
    const Value* Find(const std::string& name) const {
        auto found = entries_.find(name);
        return found == entries_.end() ? nullptr : &found->second.value;
    }

    // Keeps the value under the name, `bytes` being the room it takes, and gives it back. When
    // it would take the kept values past the bound, every value kept before is forgotten
    // first: references to them must no longer be in use. A value larger than the bound alone
    // is still kept, until the next one comes.
    const Value& Keep(const std::string& name, Value value, std::size_t bytes) {
        bytes += name.size() + sizeof(Entry) + kEntryOverhead;
        if (auto kept = entries_.find(name); kept != entries_.end()) {
            bytes_ -= kept->second.bytes;
            entries_.erase(kept);
        }
        if (bytes > maxBytes_ - std::min(bytes_, maxBytes_)) {
            entries_.clear();
            bytes_ = 0;
        }
        bytes_ += bytes;
        return entries_.emplace(name, Entry{std::move(value), bytes}).first->second.value;
    }

    std::size_t Bytes() const { return bytes_; }
    std::size_t MaxBytes() const { return maxBytes_; }

private:
    // The map's own node and bucket per entry, roughly.
    static constexpr std::size_t kEntryOverhead = 64;

    struct Entry {
        Value value;
        std::size_t bytes;
    };

    std::unordered_map<std::string, Entry> entries_;
    std::size_t bytes_ = 0;
    std::size_t maxBytes_;
};

}  // namespace parch
