/*
 * Handle-owning waitable objects: each closes its handle when destroyed, WaitFor maps the window
 * system's wait results onto TWaitResult, and TEvent gets its handle from NewEvent, which throws
 * rather than return none.
 */
#include "framework/SyncObjs.h"

#include "platform/win/WinUser.h"

namespace parch {

THandleObject::~THandleObject() {
    if (handle_) CloseHandle(handle_);
}

TWaitResult THandleObject::WaitFor(DWORD timeoutMs) {
    switch (WaitForSingleObject(handle_, timeoutMs)) {
        case WAIT_OBJECT_0: return wrSignaled;
        case WAIT_TIMEOUT: return wrTimeout;
        case WAIT_ABANDONED_0: return wrAbandoned;
        // Any other result is an error; its code is kept in lastError_.
        default: lastError_ = static_cast<int>(GetLastError()); return wrError;
    }
}

namespace syncobjs {

HANDLE NewEvent(bool manualReset, bool initialState) {
    HANDLE event = CreateEvent(manualReset, initialState);
    // Throwing here means no TEvent is ever built on a null handle.
    if (!event) throw ESyncObjectException("Cannot create an event");
    return event;
}

}  // namespace syncobjs

TEvent::TEvent(bool manualReset, bool initialState) : THandleObject(syncobjs::NewEvent(manualReset, initialState)) {}

void TEvent::SetEvent() {
    parch::SetEvent(Handle());
}

void TEvent::ResetEvent() {
    parch::ResetEvent(Handle());
}

}  // namespace parch
