// The skinned program on a real X screen: Parchdesk runs in a child process over the SDL2
// display on a private Xvfb server; screenshots of the idle window, a run with its gauge, the
// menu tab's menu, the About box and the folder dialog are kept in the test output, and each
// window's place on the screen shows exactly what the window system captures of it. Start shows
// its green arrow, and Stop its red square instead.

#include "app/UnitAboutDialog.h"
#include "framework/Application.h"
#include "framework/Timer.h"
#include "platform/display/SdlDisplay.h"
#include "platform/gdi/Regions.h"
#include "platform/win/Compositor.h"
#include "platform/win/Painting.h"
#include "platform/win/PopupMenus.h"
#include "platform/win/WinApi.h"
#include "skin/engine/sAnimations.h"
#include "tests/app/DesktopFixture.h"
#include "tests/platform/display/OnScreenCheck.h"

#include <cstdlib>

namespace parch {
namespace {

namespace fs = std::filesystem;
using onscreen::Screenshot;

// An Xvfb server large enough for the main window, on a display number it picks itself.
class LargeXvfb {
public:
    LargeXvfb() {
        int told[2];
        if (pipe(told) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(told[0]);
            const std::string fd = std::to_string(told[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x900x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(told[1]);
        std::string number;
        if (pid_ > 0 && onscreen::ReadLine(told[0], number)) name_ = ":" + number;
        close(told[0]);
    }
    ~LargeXvfb() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    LargeXvfb(const LargeXvfb&) = delete;
    LargeXvfb& operator=(const LargeXvfb&) = delete;
    const std::string& Name() const { return name_; }

    // The screen as a PNG file (import -window root).
    bool SavePngShot(const std::string& path) const {
        const std::string command = "import -display " + name_ + " -window root '" + path + "' 2>/dev/null";
        return std::system(command.c_str()) == 0;
    }
    Screenshot Take() const {
        Screenshot shot;
        FILE* pipe = popen(("import -display " + name_ + " -window root -depth 8 ppm:- 2>/dev/null").c_str(), "r");
        if (!pipe) return shot;
        int width = 0, height = 0, maximum = 0;
        if (std::fscanf(pipe, "P6 %d %d %d", &width, &height, &maximum) == 3 && std::fgetc(pipe) != EOF && width > 0 &&
            height > 0 && width <= 8192 && height <= 8192) {
            std::vector<unsigned char> bytes(static_cast<std::size_t>(width) * height * 3);
            if (std::fread(bytes.data(), 1, bytes.size(), pipe) == bytes.size()) {
                shot.width = width;
                shot.height = height;
                shot.pixels.resize(static_cast<std::size_t>(width) * height);
                for (std::size_t i = 0; i < shot.pixels.size(); ++i)
                    shot.pixels[i] = (long{bytes[i * 3]} << 16) | (long{bytes[i * 3 + 1]} << 8) | bytes[i * 3 + 2];
            }
        }
        pclose(pipe);
        return shot;
    }

private:
    std::string name_;
    pid_t pid_ = -1;
};

// How many pixels of the control's place on the screen are near the colour (0xRRGGBB).
int PixelsNear(const Screenshot& shot, TControl& control, long colour) {
    const POINT origin = control.ClientToScreen({0, 0});
    int count = 0;
    for (int y = 0; y < control.Height(); ++y)
        for (int x = 0; x < control.Width(); ++x) {
            const long pixel = shot.At(origin.x + x, origin.y + y);
            bool near = pixel >= 0;
            for (int shift : {0, 8, 16})
                near = near && std::abs(((pixel >> shift) & 0xFF) - ((colour >> shift) & 0xFF)) <= 24;
            count += near ? 1 : 0;
        }
    return count;
}

constexpr long kStartGreen = 0x30B030, kStopRed = 0xD02020;
// The real time between two looks at the screen (onscreen::WaitUntil).
constexpr std::uint64_t kLookMs = 10;

class OnScreenTest : public test::DesktopFixture {
protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        fs::copy_file(std::string(PARCH_SOURCE_DIR) + "/samples/sample.pdf", docs.Path() + "sample.pdf");
        outputFolder = std::string(PARCH_BINARY_DIR) + "/test-output/parchdesk-on-screen";
        fs::create_directories(outputFolder);
    }

    // One look's worth of serving: the program's messages, the screen, and the program's time
    // moved on by the real time between looks, so that its timers (a dialog's closing fade) go
    // on while the test watches the screen.
    void Serve(SdlDisplay& screen) {
        Application->ProcessMessages();
        screen.Pump();
        display.Clock().Advance(kLookMs);
    }

    // Serves the program and the screen until the window's place on the screen shows what the
    // window system captures of it; empty then, else what differs. The screen is then kept as
    // <name>.png.
    std::string ShowAndShoot(SdlDisplay& screen, const LargeXvfb& server, HWND window, const std::string& name) {
        // A window closed just before fades out in a topmost helper over the others; the screen
        // shows what the window system captures of a window only once that fade has ended. Its
        // frames follow the program's clock, which moves on only as the test serves, so on a
        // loaded machine the fade lasts as many looks as it takes, however long they are.
        if (!onscreen::WaitUntil([&] {
                Serve(screen);
                return !HideAnimationRunning();
            }))
            return name + ": a hide fade never ended; ";
        std::string difference = "never compared";
        onscreen::WaitUntil(
            [&] {
                Serve(screen);
                RECT place;
                GetWindowRect(window, &place);
                const int width = place.right - place.left, height = place.bottom - place.top;
                HBITMAP captured = CaptureWindow(window);
                const std::vector<long> expected = onscreen::PicturePixels(captured, width, height);
                DeleteObject(captured);
                const Screenshot shot = server.Take();
                // A window with a region (the skinned menu's cut corners) shows what lies beneath
                // outside it; only its region is the window's own.
                HRGN region = CreateRectRgn(0, 0, 0, 0);
                const bool hasRegion = GetWindowRgn(window, region) != ERROR;
                std::size_t differing = 0;
                std::string first;
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x) {
                        const long seen = shot.At(place.left + x, place.top + y);
                        const long wanted = expected[static_cast<std::size_t>(y) * width + x];
                        if (seen == wanted || (hasRegion && !PtInRegion(region, x, y))) continue;
                        if (differing++ == 0)
                            first = ", first at " + std::to_string(x) + "," + std::to_string(y) + ": screen " +
                                    std::to_string(seen) + ", captured " + std::to_string(wanted);
                    }
                DeleteObject(region);
                difference = differing == 0 ? ""
                                            : std::to_string(differing) + " of " + std::to_string(width * height) +
                                                  " pixels differ" + first;
                return differing == 0;
            },
            onscreen::kGenerousBound / 2);
        if (!server.SavePngShot(outputFolder + "/" + name + ".png")) difference += " (no screenshot saved)";
        return difference.empty() ? "" : name + ": " + difference + "; ";
    }

    // Runs step from a timer once the modal window `shown` answers is up; the step ends it.
    static void WhenShown(TComponent& owner, std::function<HWND()> shown, std::function<void(HWND)> step) {
        auto* timer = new TTimer(&owner);
        timer->SetInterval(30);
        timer->SetOnTimer([timer, shown = std::move(shown), step = std::move(step)](TObject*) {
            HWND window = shown();
            if (!window || !IsWindowVisible(window)) return;
            timer->SetEnabled(false);
            step(window);
        });
    }

    std::string outputFolder;
};

TEST_F(OnScreenTest, TheSkinnedProgramLooksOnScreenAsItsWindowsAreDrawn) {
    if (!onscreen::Xvfb::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    LargeXvfb server;
    ASSERT_FALSE(server.Name().empty()) << "Xvfb did not start";
    // An engine that holds the run until released, so the gauge and "Processing:" stay up.
    const std::string release = docs.Path() + "release";
    fs::permissions(
        program.Write("textract.bin", "#!/bin/sh\nwhile [ ! -e '" + release + "' ]; do sleep 0.02; done\nexit 0\n"),
        fs::perms::owner_all);
    const std::string report = onscreen::RunInChild([&]() -> std::string {
        setenv("DISPLAY", server.Name().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        std::unique_ptr<SdlDisplay> screen = SdlDisplay::Open();
        if (!screen) return "no display";
        std::string problems;
        ParchdeskOptions options;
        options.LockPath = program.Path() + "Parchwise.lock";
        options.ProgramFolder = program.Path();
        options.Prompts = &prompts;
        options.RunLoop = [&](TMainForm& form) {
            form.Show();
            problems += ShowAndShoot(*screen, server, form.Handle(), "idle-main-window");
            if (PixelsNear(server.Take(), *form.sBitBtnStart, kStartGreen) < 30) problems += "Start shows no picture; ";

            WhenShown(
                form, [] { return FindWindow("#32768", nullptr); },
                [&](HWND menu) {
                    problems += ShowAndShoot(*screen, server, menu, "menu-tab-menu");
                    EndMenu();
                });
            ClickMenuTab(form);

            WhenShown(
                form, [&form] { return form.AboutBox ? form.AboutBox->Handle() : HWND{}; },
                [&](HWND about) {
                    problems += ShowAndShoot(*screen, server, about, "about-box");
                    form.AboutBox->Close();
                });
            form.sBitBtnAboutClick(&form);

            WhenShown(
                form, [] { return PathDialogForm() ? PathDialogForm()->Handle() : HWND{}; },
                [&](HWND dialog) {
                    problems += ShowAndShoot(*screen, server, dialog, "folder-dialog");
                    PathDialogForm()->SetModalResult(mrCancel);
                });
            form.sFilenameEditOutputClick(&form);

            prompts.FilesToChoose = {docs.Path() + "sample.pdf"};
            form.sBitBtnAddPDFClick(&form);
            onscreen::WaitUntil([&] {
                Serve(*screen);
                return !form.Shared().IsReading && form.ItemCount() == 1;
            });
            form.sFilenameEditOutput->SetText(docs.Path() + "out");
            form.sCheckBoxImagesEnabled->SetChecked(false);
            form.sBitBtnStartClick(&form);
            // The run enters its busy state through its first call onto this thread.
            onscreen::WaitUntil([&] {
                Serve(*screen);
                return form.sLabelFXProcessing->Visible();
            });
            if (!form.sLabelFXProcessing->Visible() || form.sLabelFXProcessing->Caption() != "Processing:")
                problems += "no \"Processing:\" during the run; ";
            if (!form.sGaugeProcess->ShowText()) problems += "the gauge shows no text during the run; ";
            problems += ShowAndShoot(*screen, server, form.Handle(), "run-with-gauge");
            {
                const Screenshot shot = server.Take();
                if (PixelsNear(shot, *form.sBitBtnStart, kStopRed) < 30 ||
                    PixelsNear(shot, *form.sBitBtnStart, kStartGreen) > 0)
                    problems += "Stop does not show its own picture; ";
            }
            docs.Write("release", "");
            onscreen::WaitUntil([&] {
                Serve(*screen);
                return !form.Shared().IsExtracting;
            });
            form.Close();
            Application->ProcessMessages();
        };
        RunParchdesk(options);
        return problems.empty() ? "shown" : problems;
    });
    EXPECT_EQ(report, "shown");
    for (const char* shot : {"idle-main-window", "menu-tab-menu", "about-box", "folder-dialog", "run-with-gauge"})
        EXPECT_TRUE(fs::exists(outputFolder + "/" + std::string(shot) + ".png")) << shot;
}

}  // namespace
}  // namespace parch
