#pragma once
// Gives a variable a value for the lifetime of a scope, and back the one it had at the end.

#include <utility>

namespace parch {

template <typename T>
class ScopedAssign {
public:
    ScopedAssign(T& variable, T value) : variable_(variable), saved_(std::exchange(variable, std::move(value))) {}
    ~ScopedAssign() { variable_ = std::move(saved_); }
    ScopedAssign(const ScopedAssign&) = delete;
    ScopedAssign& operator=(const ScopedAssign&) = delete;

private:
    T& variable_;
    T saved_;
};

}  // namespace parch
