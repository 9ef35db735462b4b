#pragma once
// Fixture folders that a script makes once per build tree, at build time (parch_test_data in
// cmake/Modules.cmake): every case of every test program reads the same copy, so none may change
// it.

#include <string>

namespace parch::test {

// The folder of the named fixture, with a trailing "/".
inline std::string TestDataFolder(const std::string& name) {
    return std::string(PARCH_BINARY_DIR) + "/test-data/" + name + "/";
}

}  // namespace parch::test
