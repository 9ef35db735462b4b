#pragma once
// Name helpers that the shell items and the folder model share.

#include <string>
#include <string_view>

namespace parch::acshell {

// The extension of a name: from its last "." on, "" when it has none (or only a leading one).
std::string NameExtension(std::string_view name);

}  // namespace parch::acshell
