/*
 * Builds EOSError messages from errno codes and sorts the exception in flight at a catch-all
 * boundary into run errors, left to the caller, and program faults, written to standard error.
 */
#include "base/Exceptions.h"

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <system_error>

namespace parch {

EOSError EOSError::FromErrno(int errorCode) {
    return EOSError(
        "System Error. Code: " + std::to_string(errorCode) + ".\n" + std::generic_category().message(errorCode),
        errorCode);
}

bool ReportProgramFault(std::string_view boundary) {
    std::string what;
    try {
        // Rethrows the current exception only to learn its class.
        throw;
    } catch (const std::runtime_error&) {
        return false;
    } catch (const std::exception& fault) {
        what = fault.what();
    } catch (...) {
        what = "an exception of no known class";
    }
    std::fprintf(stderr, "%.*s: program fault: %s\n", static_cast<int>(boundary.size()), boundary.data(), what.c_str());
    return true;
}

}  // namespace parch
