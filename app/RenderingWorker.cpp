#include "app/RenderingWorker.h"

#include "base/ScopeExit.h"

#include <stdexcept>

namespace parch {

TRenderingPageProcess::TRenderingPageProcess(PreviewWindow& form, std::string path, std::string password)
    : form_(form), path_(std::move(path)), password_(std::move(password)) {}

void TRenderingPageProcess::Execute() {
    DesktopShared& shared = form_.Shared();
    shared.IsRendering = true;
    const ScopeExit rendered([&shared] { shared.IsRendering = false; });
    try {
        Synchronize([this] { form_.ShowPreviewPage(path_, password_); });
    } catch (const std::runtime_error&) {
        // The program is ending, or the page step failed after reporting what it could. A fault
        // of the program goes on to the thread's top, which tells it.
    }
}

}  // namespace parch
