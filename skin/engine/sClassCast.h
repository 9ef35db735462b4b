#pragma once
// A dynamic_cast whose answer is kept per class. The skin asks the same few questions ("is this
// control windowed?") of the same few control classes many times in every repaint, and a
// dynamic_cast walks the class tree comparing type names each time. The answer depends only on
// the object's class and on where the given pointer lies inside the object, so both together
// key it. One exception: an object with virtual bases that is still being built or already being
// torn down places them as its final class does, not as its current one; such objects are not
// asked (the controls have no virtual bases).
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <typeinfo>

namespace parch {

namespace class_cast_detail {

inline std::ptrdiff_t AddressDistance(const volatile void* from, const volatile void* to) {
    return reinterpret_cast<const volatile char*>(to) - reinterpret_cast<const volatile char*>(from);
}

// What one class answered, found by the class and the place of the given pointer in the object.
// Plain data, so that the per-thread table needs no guarded set-up on every use.
struct Answer {
    const std::type_info* Type;
    std::ptrdiff_t OffsetToTop;
    std::ptrdiff_t Distance;  // from the given pointer to the cast one, or kNotA
};

constexpr std::ptrdiff_t kNotA = std::numeric_limits<std::ptrdiff_t>::min();

// A program has some dozens of control classes: a slot per class, and a class that meets another
// in its slot simply asks again.
constexpr std::size_t kSlots = 128;

inline std::size_t SlotOf(const std::type_info* type, std::ptrdiff_t offsetToTop) {
    const auto key = reinterpret_cast<std::uintptr_t>(type) ^ static_cast<std::uintptr_t>(offsetToTop);
    return static_cast<std::size_t>((key >> 4) ^ (key >> 12)) & (kSlots - 1);
}

}  // namespace class_cast_detail

// dynamic_cast<To*>(object), answered from what the last object of the same class answered.
template <typename To, typename From>
To* ClassCast(From* object) {
    using namespace class_cast_detail;
    if (object == nullptr) return nullptr;
    // Per thread: no lock, and a worker that paints never waits on the GUI thread.
    thread_local std::array<Answer, kSlots> answers{};
    const std::type_info* type = &typeid(*object);
    const std::ptrdiff_t offsetToTop = AddressDistance(dynamic_cast<const volatile void*>(object), object);
    Answer& answer = answers[SlotOf(type, offsetToTop)];
    if (answer.Type != type || answer.OffsetToTop != offsetToTop) {
        To* cast = dynamic_cast<To*>(object);
        answer = Answer{type, offsetToTop, cast != nullptr ? AddressDistance(object, cast) : kNotA};
    }
    if (answer.Distance == kNotA) return nullptr;
    using Byte = std::conditional_t<std::is_const_v<From>, const char, char>;
    return reinterpret_cast<To*>(reinterpret_cast<Byte*>(object) + answer.Distance);
}

}  // namespace parch
