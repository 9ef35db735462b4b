/*
 * Tests ReportProgramFault, which is called inside a catch-all handler with a program name.
 * Library errors and std::runtime_error count as errors of the run and leave the caller with false
 * and nothing printed. Logic errors, including out_of_range, bad_alloc and values of no exception
 * class count as faults: the call prints the name, "program fault:" and the message to stderr,
 * then returns true.
 */
#include "base/Exceptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

namespace parch {
namespace {

// One case holds a label, a thrower, the expected result and the exact expected stderr text.
struct BoundaryCase {
    const char* name;
    std::function<void()> raise;
    bool fault;
    std::string report;
};

TEST(ReportProgramFaultTest, ReportsFaultsAndLeavesErrorsOfTheRunToTheCaller) {
    const BoundaryCase cases[] = {
        {"library error", [] { throw EReadError("short read"); }, false, ""},
        {"runtime error", [] { throw std::runtime_error("failed call"); }, false, ""},
        {"logic error", [] { throw std::logic_error("table is full"); }, true,
         "worker: program fault: table is full\n"},
        {"out of range", [] { throw std::out_of_range("index"); }, true, "worker: program fault: index\n"},
        {"no memory", [] { throw std::bad_alloc(); }, true, "worker: program fault: std::bad_alloc\n"},
        {"no class", [] { throw 42; }, true, "worker: program fault: an exception of no known class\n"},
    };
    for (const BoundaryCase& c : cases) {
        SCOPED_TRACE(c.name);
        ::testing::internal::CaptureStderr();
        bool fault = false;
        try {
            c.raise();
        } catch (...) {
            // The call takes no exception argument, so it is made inside the handler while the
            // caught exception is still current.
            fault = ReportProgramFault("worker");
        }
        EXPECT_EQ(fault, c.fault);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.report);
    }
}

}  // namespace
}  // namespace parch
