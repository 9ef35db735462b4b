/*
 * Runs the launch's web check on its own thread. Ask posts the product field to a path under the
 * base address, and the request aborts as soon as the thread is terminated. Execute asks about the
 * video first and about the version second. It touches the window only through Synchronize.
 * upgradeMessage_ is written on the worker and then read by AskUpgrade on the GUI thread inside
 * that call.
 */
#include "app/WebCheckWorker.h"

#include "app/VersionReply.h"
#include "platform/os/HttpPost.h"
#include "platform/os/ShellExecute.h"

#include <cstdlib>
#include <stdexcept>

namespace parch {

namespace {

constexpr const char* kUserAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)";
constexpr const char* kProductField = "product_id=12";
constexpr const char* kNo = "false";

}  // namespace

std::string WebCheckBase(const std::string& webDomain) {
    // A set but empty variable falls back to the domain.
    if (const char* base = std::getenv("PARCH_WEB_BASE"); base && *base) return base;
    return "http://" + webDomain + "/";
}

TCheckForNewVersionProcess::TCheckForNewVersionProcess(WebCheckWindow& form) : form_(form) {}

std::optional<std::string> TCheckForNewVersionProcess::Ask(const std::string& base, const std::string& path) const {
    HttpPostRequest request;
    request.Url = base + path;
    request.Body = kProductField;
    request.UserAgent = kUserAgent;
    // The request polls this, so terminating the thread cuts a running request short.
    request.ShouldAbort = [this] { return Terminated(); };
    HttpReply reply = HttpPost(request);
    // Every failed request comes back as nothing, which Execute treats the same as a "false"
    // reply.
    if (!reply.Succeeded) return std::nullopt;
    return std::move(reply.Body);
}

void TCheckForNewVersionProcess::Execute() {
    // The window's texts are written once before this worker starts.
    const std::string base = WebCheckBase(form_.Shared().WebDomain);
    const std::string installed = form_.Shared().VersionText;
    try {
        const std::optional<std::string> video = Ask(base, "requests/getytvideoid.php");
        // The reply "false" means no video; any other successful reply shows the item.
        if (video && *video != kNo && !Terminated()) Synchronize([this] { ShowVideoTutorial(); });
        if (Terminated()) return;
        const std::optional<std::string> version = Ask(base, "requests/checkversionid.php");
        if (!version || *version == kNo || Terminated()) return;
        // With no text from the comparison there is no prompt.
        const std::optional<std::string> newer = NewerVersionText(installed, *version);
        if (!newer) return;
        // The message is built on the worker before the synchronous call, so the GUI step only
        // shows it.
        upgradeMessage_ =
            "Newer Parchwise available!\r\nVersion number: " + *newer + "\r\n\r\nWould you like to upgrade now?";
        Synchronize([this] { AskUpgrade(); });
    } catch (const std::runtime_error&) {
        // Failures of the web check are never shown, the end of the program included. A fault
        // of the program goes on to the thread's top, which tells it.
    }
}

void TCheckForNewVersionProcess::ShowVideoTutorial() {
    form_.ShowVideoTutorialItem();
}

void TCheckForNewVersionProcess::AskUpgrade() {
    // Only Yes opens the website address through the shell.
    if (form_.Prompts().Message(upgradeMessage_ + "\r\n", mtConfirmation, {mbYes, mbNo}) == mrYes)
        ShellExecute("open", form_.Shared().WebsiteAddress);
}

}  // namespace parch
