/*
 * Points PARCH_REGISTRY_HIVE at REGEDIT4 text files and checks the version and website readers,
 * alone and through ReadProductValues. A value comes back only when it is a string under the
 * product's key. A dword value, another key or a hive file that does not exist gives an empty
 * string.
 */
#include "cli/RegistryAccess.h"

#include "tests/platform/os/ScratchDir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace parch {
namespace {

TEST(RegistryAccessTest, ReadsTheProductValuesAndAnswersEmptyWhenMissing) {
    const test::ScratchDir dir;
    struct Case {
        const char* hive;
        const char* version;
        const char* website;
    };
    const Case cases[] = {
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\\Tolvane\\Parchwise]\n\"Version\"=\"2.1\"\n"
         "\"Website\"=\"http://w.example/\"\n",
         "2.1", "http://w.example/"},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\\Tolvane\\Parchwise]\n\"Version\"=\"2.1\"\n", "2.1", ""},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\\Tolvane\\Parchwise]\n\"Version\"=dword:00000002\n"
         "\"Website\"=\"w\"\n",
         "", "w"},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\\Tolvane\\Other]\n\"Version\"=\"2.1\"\n", "", ""},
    };
    // Every case rewrites the same hive file, and setenv is called with overwrite set to 1, so
    // each case replaces the variable left by the one before it.
    for (const Case& c : cases) {
        ::setenv("PARCH_REGISTRY_HIVE", dir.Write("hive.reg", c.hive).c_str(), 1);
        EXPECT_EQ(ReadVersionValue("Parchwise"), c.version) << c.hive;
        EXPECT_EQ(ReadWebsiteValue("Parchwise"), c.website) << c.hive;
        const ProductValues both = ReadProductValues("Parchwise");
        EXPECT_EQ(both.Version, c.version) << c.hive;
        EXPECT_EQ(both.Website, c.website) << c.hive;
    }
    ::setenv("PARCH_REGISTRY_HIVE", (dir.Path() + "none.reg").c_str(), 1);
    EXPECT_EQ(ReadVersionValue("Parchwise"), "");
    EXPECT_EQ(ReadProductValues("Parchwise").Website, "");
    ::unsetenv("PARCH_REGISTRY_HIVE");
}

}  // namespace
}  // namespace parch
