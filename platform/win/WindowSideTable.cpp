#include "platform/win/WindowSideTable.h"

#include <algorithm>
#include <vector>

namespace parch::win {

namespace {

// Every side table of the process. Kept for the life of the process: tables made as function
// statics go at exit, in any order, and take themselves out.
std::vector<SideTableBase*>& Tables() {
    static auto* tables = new std::vector<SideTableBase*>;
    return *tables;
}

}  // namespace

SideTableBase::SideTableBase() {
    Tables().push_back(this);
}

SideTableBase::~SideTableBase() {
    std::erase(Tables(), this);
}

void ForgetInSideTables(HWND hwnd) {
    for (SideTableBase* table : Tables()) table->Erase(hwnd);
}

}  // namespace parch::win
