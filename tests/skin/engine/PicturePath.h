#pragma once
// Where the skin tests leave the pictures they make for people to look at: the build/ folder
// of the tree the tests were built from (beside the build's own folder), whatever the working
// folder of the run.

#include <filesystem>
#include <string>

namespace parch::test {

// The path for a picture named relative to that folder ("sheet.png", "faces/cell.png"), its
// folder made when missing.
inline std::string PicturePath(const std::string& name) {
    const std::filesystem::path path = std::filesystem::path(PARCH_BINARY_DIR).parent_path() / name;
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    return path.string();
}

}  // namespace parch::test
