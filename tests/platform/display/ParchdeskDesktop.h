#pragma once
// The private X desktop the on-screen cases start Parchdesk on, as a user starts it: an Xvfb
// server, openbox when the case's parameter asks for a window manager, a runtime folder and a
// copy of the program folder of the case's own (its scratch folder and lock), and a folder for
// the case's screenshots in the build's test output.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/platform/display/OnScreenCheck.h"
#include "tests/platform/display/StartedProgram.h"
#include "tests/platform/display/XDesktopDriver.h"

namespace parch::onscreen {

class ParchdeskDesktop : public testing::TestWithParam<bool> {
protected:
    bool WithWindowManager() const { return GetParam(); }

    // kind names the case's folders ("parchdesk-on-x"). Fails the case when a server does not
    // start; the caller skips first when Xvfb or openbox is not installed (SkipWithoutServers).
    void OpenDesktop(const std::string& kind) {
        server_ = std::make_unique<Xvfb>("1280x900x24");
        ASSERT_TRUE(server_->Running());
        x_ = std::make_unique<xdesktop::XDriver>(server_->Name());
        ASSERT_TRUE(x_->Connected());
        work_ = std::filesystem::temp_directory_path() / (kind + "-" + std::to_string(getpid()));
        std::filesystem::remove_all(work_);
        std::filesystem::create_directories(work_ / "runtime");
        // A home of the case's own, with two folders whose names can be typed in a folder tree.
        for (const char* folder : {"alpha", "beta"}) std::filesystem::create_directories(work_ / "home" / folder);
        std::filesystem::permissions(work_ / "runtime", std::filesystem::perms::owner_all);
        if (WithWindowManager()) {
            windowManager_ = std::make_unique<Program>("/usr/bin/openbox", Environment());
            ASSERT_TRUE(WaitUntil([&] { return x_->WindowManagerRuns(); })) << "openbox did not start";
        }
        std::filesystem::copy(PARCH_PROGRAM_DIR, work_ / "program", std::filesystem::copy_options::recursive);
        const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        shots_ = std::filesystem::path(PARCH_BINARY_DIR) / "test-output" / kind /
                 ((WithWindowManager() ? "openbox-" : "bare-") + name.substr(0, name.find('/')));
        std::filesystem::create_directories(shots_);
    }

    // After the case's own programs have gone.
    void CloseDesktop() {
        windowManager_.reset();
        x_.reset();
        server_.reset();
        if (!work_.empty()) std::filesystem::remove_all(work_);
    }

    bool ServersMissing() const {
        return !Xvfb::Installed() || (WithWindowManager() && access("/usr/bin/openbox", X_OK) != 0);
    }

    std::vector<std::string> Environment() const {
        return {"DISPLAY=" + server_->Name(), "XDG_RUNTIME_DIR=" + (work_ / "runtime").string(),
                "HOME=" + (work_ / "home").string()};
    }

    std::unique_ptr<Xvfb> server_;
    std::unique_ptr<xdesktop::XDriver> x_;
    std::unique_ptr<Program> windowManager_;
    std::filesystem::path work_;
    std::filesystem::path shots_;
};

}  // namespace parch::onscreen
