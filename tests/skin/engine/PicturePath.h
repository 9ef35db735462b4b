#pragma once
// Where tests leave the pictures they make for people to look at: a folder of the build tree
// for each test program (build/<preset>/test-pictures/<program>), whatever the working folder
// of the run.

#include <errno.h>

#include <filesystem>
#include <string>

namespace parch::test {

// The path for a picture named relative to that folder ("sheet.png", "faces/cell.png"), its
// folder made when missing.
inline std::string PicturePath(const std::string& name) {
    const std::filesystem::path path =
        std::filesystem::path(PARCH_BINARY_DIR) / "test-pictures" / program_invocation_short_name / name;
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    return path.string();
}

}  // namespace parch::test
