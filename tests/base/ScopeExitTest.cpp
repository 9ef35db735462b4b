/*
 * Tests ScopeExit, which runs its callable whenever the scope is left, on a normal return and on a
 * throw alike. An Exception thrown by the callable on a normal exit reaches the caller. While
 * another exception is already unwinding, that first failure wins. A non-Exception throw from the
 * callable during unwinding ends the program.
 */
#include "base/ScopeExit.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "base/SysUtils.h"

namespace parch {
namespace {

TEST(ScopeExitTest, UndoesOnEveryPathOutOfTheScope) {
    int depth = 0;
    auto enter = [&depth](bool fail) {
        ++depth;
        // The guard is set only after the increment, so it undoes just the work that has been
        // entered.
        ScopeExit leave([&depth] { --depth; });
        if (fail) throw Exception("failed inside");
    };
    enter(false);
    EXPECT_EQ(depth, 0);
    EXPECT_THROW(enter(true), Exception);
    EXPECT_EQ(depth, 0);
}

TEST(ScopeExitTest, AFailingUndoReachesTheCallerOnTheNormalPath) {
    auto run = [] { ScopeExit undo([] { throw Exception("undo failed"); }); };
    EXPECT_THROW(run(), Exception);
}

TEST(ScopeExitTest, TheFirstFailureWinsOverAnErrorWhileUndoing) {
    auto run = [] {
        ScopeExit undo([] { throw Exception("undo failed"); });
        throw EConvertError("the first failure");
    };
    try {
        run();
        FAIL() << "nothing raised";
    } catch (const Exception& e) {
        // The undo's own message never shows, which proves its Exception was dropped in favour of
        // the first.
        EXPECT_EQ(std::string(e.what()), "the first failure");
    }
}

TEST(ScopeExitDeathTest, AFaultWhileUndoingEndsTheProgram) {
    auto run = [] {
        // std::logic_error is not an Exception, so raising it while unwinding is fatal even with
        // the outer catch. The empty pattern matches any output.
        ScopeExit undo([] { throw std::logic_error("broken undo"); });
        throw Exception("the first failure");
    };
    EXPECT_DEATH(
        {
            try {
                run();
            } catch (const Exception&) {}
        },
        "");
}

}  // namespace
}  // namespace parch
