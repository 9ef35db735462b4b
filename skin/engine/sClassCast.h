#pragma once
// A dynamic_cast whose answer is kept per class. The skin asks the same few questions ("is this
// control windowed?") of the same few control classes many times in every repaint, and a
// dynamic_cast walks the class tree comparing type names each time. The answer depends only on
// the object's class and on where the given pointer lies inside the object, so both together
// key it.
#include <cstddef>
#include <limits>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>

namespace parch {

namespace class_cast_detail {

struct ClassPlace {
    const std::type_info* Type;
    std::ptrdiff_t OffsetToTop;  // of the given pointer inside the whole object
    bool operator==(const ClassPlace&) const = default;
};

struct ClassPlaceHash {
    std::size_t operator()(const ClassPlace& place) const noexcept {
        return std::hash<const void*>()(place.Type) ^ static_cast<std::size_t>(place.OffsetToTop);
    }
};

inline std::ptrdiff_t AddressDistance(const volatile void* from, const volatile void* to) {
    return reinterpret_cast<const volatile char*>(to) - reinterpret_cast<const volatile char*>(from);
}

}  // namespace class_cast_detail

// dynamic_cast<To*>(object), answered from what the first object of the same class answered.
template <typename To, typename From>
To* ClassCast(From* object) {
    using namespace class_cast_detail;
    if (object == nullptr) return nullptr;
    constexpr std::ptrdiff_t kNotA = std::numeric_limits<std::ptrdiff_t>::min();  // the class is no To
    // Per thread: no lock, and a worker that paints never waits on the GUI thread.
    thread_local std::unordered_map<ClassPlace, std::ptrdiff_t, ClassPlaceHash> answers;
    const ClassPlace place{&typeid(*object), AddressDistance(dynamic_cast<const volatile void*>(object), object)};
    auto found = answers.find(place);
    if (found == answers.end()) {
        To* cast = dynamic_cast<To*>(object);
        found = answers.emplace(place, cast != nullptr ? AddressDistance(object, cast) : kNotA).first;
    }
    if (found->second == kNotA) return nullptr;
    using Byte = std::conditional_t<std::is_const_v<From>, const char, char>;
    return reinterpret_cast<To*>(reinterpret_cast<Byte*>(object) + found->second);
}

}  // namespace parch
