// What a user sees of Parchdesk's fades and shadows on a real X screen (a private Xvfb, once
// without a window manager and once under openbox, on a light desktop): the main window fades in
// over the desktop, the open dialog fades in over the main window, and the border window lays
// the skin's shadow around the main window. The screenshots are kept in the build's test output.

#include "tests/platform/display/OnScreenCheck.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/platform/display/ParchdeskDesktop.h"
#include "tests/platform/display/StartedProgram.h"
#include "tests/platform/display/XDesktopDriver.h"

namespace parch {
namespace {

namespace fs = std::filesystem;
using onscreen::Program;
using onscreen::WaitUntil;
using xdesktop::Place;
using xdesktop::XDriver;

constexpr POINT kAddPdfButton{58, 81};
constexpr long kDesktop = 0xC8D2DC;  // light, so that a shadow on it shows
constexpr int kReach = 24;           // beyond the skin's extended border and shadow

int Channel(long pixel, int shift) {
    return static_cast<int>((pixel >> shift) & 0xFF);
}
int Brightness(long pixel) {
    return Channel(pixel, 16) + Channel(pixel, 8) + Channel(pixel, 0);
}

// A picture of part of the screen, 0xRRGGBB per pixel.
struct Picture {
    Place area;
    std::vector<long> pixels;
    long At(int x, int y) const {  // screen coordinates
        return pixels[static_cast<std::size_t>(y - area.y) * area.width + (x - area.x)];
    }
    bool operator==(const Picture& other) const { return pixels == other.pixels; }
};

// Every change of a patch of the screen, from the picture it started with (at most 256 kept:
// the first and the latest), and whether the patch has come to rest. A loaded machine may hold
// one frame of a fade for most of a second (the sanitized program, sharing two processors with
// other tests, drew its first two frames 0.8 s apart), so the patch is at rest only once it has
// held still for two seconds and for three times the longest pause between its changes.
struct PatchChanges {
    using Clock = std::chrono::steady_clock;
    explicit PatchChanges(Picture start) : frames{std::move(start)} {}
    // Keeps a capture that differs from the last; answers whether the patch is at rest.
    bool Take(Picture now) {
        const auto at = Clock::now();
        if (!(now == frames.back())) {
            if (frames.size() > 1) longestPause = std::max(longestPause, at - since);  // not the wait for the first
            if (frames.size() == 256) frames.erase(frames.begin() + 1);
            frames.push_back(std::move(now));
            since = at;
        }
        return at - since >= std::max<Clock::duration>(std::chrono::seconds(2), 3 * longestPause);
    }
    std::vector<Picture> frames;
    Clock::time_point since = Clock::now();
    Clock::duration longestPause{};
};

// A connection of the test's own for the desktop's colour and quick screen captures (a fade
// lasts about a tenth of a second: only XGetImage is fast enough to catch it halfway).
class QuickScreen {
public:
    explicit QuickScreen(const std::string& name) : display_(XOpenDisplay(name.c_str())) {}
    ~QuickScreen() {
        if (display_) XCloseDisplay(display_);
    }
    QuickScreen(const QuickScreen&) = delete;
    QuickScreen& operator=(const QuickScreen&) = delete;

    bool Connected() const { return display_ != nullptr; }

    void PaintDesktop(long colour) {
        const Window root = DefaultRootWindow(display_);
        XSetWindowBackground(display_, root, static_cast<unsigned long>(colour));
        XClearWindow(display_, root);
        XSync(display_, False);
    }

    Picture Capture(const Place& area) {
        Picture picture{area, {}};
        XImage* image =
            XGetImage(display_, DefaultRootWindow(display_), area.x, area.y, static_cast<unsigned>(area.width),
                      static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
        if (!image) return picture;
        picture.pixels.reserve(static_cast<std::size_t>(area.width) * area.height);
        const bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst;  // Xvfb's 24-bit depth
        for (int y = 0; y < area.height; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(image->data + static_cast<std::ptrdiff_t>(y) *
                                                                                       image->bytes_per_line);
            for (int x = 0; x < area.width; ++x)
                picture.pixels.push_back(static_cast<long>((direct ? row[x] : XGetPixel(image, x, y)) & 0xFFFFFF));
        }
        XDestroyImage(image);
        return picture;
    }

private:
    Display* display_;
};

class ParchdeskFadesOnX : public onscreen::ParchdeskDesktop {
protected:
    void SetUp() override {
        if (ServersMissing()) GTEST_SKIP() << "Xvfb or openbox is not installed";
        ASSERT_NO_FATAL_FAILURE(OpenDesktop("parchdesk-fades-on-x"));
        screen_ = std::make_unique<QuickScreen>(server_->Name());
        ASSERT_TRUE(screen_->Connected());
        screen_->PaintDesktop(kDesktop);
    }

    void TearDown() override {
        program_.reset();
        screen_.reset();
        CloseDesktop();
    }

    // Starts the program and waits until its main window shows at full strength, the border
    // window that casts its shadow is up around it, and the whole of it holds still: on a loaded
    // machine the border window may come well after the form.
    void StartMainWindow() {
        ASSERT_NO_FATAL_FAILURE(ParchdeskDesktop::StartMainWindow());
        ASSERT_TRUE(WaitUntil([&] { return BorderWindowShown(); })) << "no border window around the main window";
        ASSERT_TRUE(HoldsStill(AroundMainWindowPlace())) << "the shadow kept changing";
    }

    // Whether a window of the program that takes no keyboard, kept with the main window (as the
    // border window is shown), lies around the whole main window.
    bool BorderWindowShown() {
        for (Window w : x_->ViewableWindowsOf(program_->Pid())) {
            const Place p = x_->PlaceOf(w);
            if (w != main_ && x_->TypeOf(w) == "_NET_WM_WINDOW_TYPE_UTILITY" && p.x < home_.x && p.y < home_.y &&
                p.x + p.width > home_.x + home_.width && p.y + p.height > home_.y + home_.height)
                return true;
        }
        return false;
    }

    // Whether the area's picture comes to rest.
    bool HoldsStill(const Place& area) {
        PatchChanges changes(screen_->Capture(area));
        return WaitUntil([&] { return changes.Take(screen_->Capture(area)); });
    }

    // Where a window of the program shows on top of the main window (the main window's border
    // window, which lies around it, does not count); false when none does.
    bool WindowOverMain(Place& found) {
        for (Window w : x_->ViewableWindowsOf(program_->Pid())) {
            const Place p = x_->PlaceOf(w);
            if (w != main_ && p.x >= home_.x && p.y >= home_.y && p.x + p.width <= home_.x + home_.width &&
                p.y + p.height <= home_.y + home_.height) {
                found = p;
                return true;
            }
        }
        return false;
    }

    // The screen around the main window, as far as its border window may reach.
    Picture AroundMainWindow() { return screen_->Capture(AroundMainWindowPlace()); }
    Place AroundMainWindowPlace() const {
        return Place{home_.x - kReach, home_.y - kReach, home_.width + 2 * kReach, home_.height + 2 * kReach, true};
    }

    void Save(const Picture& picture, const std::string& name) const {
        std::vector<std::uint32_t> bits(picture.pixels.size());
        for (std::size_t i = 0; i < bits.size(); ++i)
            bits[i] = 0xFF000000u | static_cast<std::uint32_t>(picture.pixels[i]);
        HBITMAP saved = CreateBitmap(picture.area.width, picture.area.height, 1, 32, bits.data());
        EXPECT_TRUE(SavePng(saved, (shots_ / (name + ".png")).string())) << name;
        DeleteObject(saved);
    }

    static std::string Describe(const Place& p) {
        return std::to_string(p.width) + "x" + std::to_string(p.height) + " at " + std::to_string(p.x) + "," +
               std::to_string(p.y);
    }
    std::string DescribeWindows() {
        std::string shown;
        for (Window w : x_->ViewableWindowsOf(program_->Pid())) shown += Describe(x_->PlaceOf(w)) + "; ";
        return shown;
    }

    void ExpectFadesInOverMain(const std::string& name, const std::function<void()>& open,
                               const std::function<void()>& close);

    std::unique_ptr<QuickScreen> screen_;
};

// How a frame of a fade stands to the screen before it and the box at rest.
struct FadeFrame {
    long differFromBefore = 0;
    long differFromFinal = 0;
    long outsideBoth = 0;  // pixels not between the two (one step of rounding allowed)
};

FadeFrame Compare(const Picture& frame, const Picture& before, const Picture& final, const Place& box) {
    FadeFrame result;
    for (int y = box.y; y < box.y + box.height; ++y)
        for (int x = box.x; x < box.x + box.width; ++x) {
            const long m = frame.At(x, y), b = before.At(x, y), f = final.At(x, y);
            result.differFromBefore += m != b;
            result.differFromFinal += m != f;
            for (int shift : {16, 8, 0}) {
                const int low = std::min(Channel(b, shift), Channel(f, shift)) - 1;
                const int high = std::max(Channel(b, shift), Channel(f, shift)) + 1;
                if (Channel(m, shift) < low || Channel(m, shift) > high) {
                    ++result.outsideBoth;
                    break;
                }
            }
        }
    return result;
}

double MeanBrightness(const Picture& picture) {
    double sum = 0;
    for (long pixel : picture.pixels) sum += Brightness(pixel);
    return picture.pixels.empty() ? 0 : sum / static_cast<double>(picture.pixels.size());
}

// A patch in the middle of the main window, where its boxes and dialogs come to lie: small
// enough to be caught several times during a fade.
Place MiddleOf(const Place& window) {
    return Place{window.x + window.width / 2 - 120, window.y + window.height / 2 - 60, 240, 120, true};
}

// A window coming over the main window fades in: a frame caught while it comes shows the main
// window and the new window mixed, each pixel between what lay there before and the window at
// rest. `open` shows the window, `close` takes it away again; a loaded machine may starve the
// captures for the whole tenth of a second a fade lasts, and then the window is opened again, up
// to three times, until frames between were caught.
void ParchdeskFadesOnX::ExpectFadesInOverMain(const std::string& name, const std::function<void()>& open,
                                              const std::function<void()>& close) {
    const Place patch = MiddleOf(home_);
    const Picture before = screen_->Capture(patch);
    PatchChanges changes(before);
    Place shown;
    for (int attempt = 0; attempt < 3 && changes.frames.size() <= 2; ++attempt) {
        if (attempt > 0) {
            // Told in the test command's summary, as every step taken a second time is.
            std::cerr << "retried: no frame between caught as the " << name << " came; opened again\n";
            close();
            ASSERT_TRUE(WaitUntil([&] { return screen_->Capture(patch) == before; }))
                << "the " << name << " did not go";
        }
        changes = PatchChanges(before);
        open();
        // Every change of the patch until the window holds still (the frames of a fade differ
        // one from the next; a screen at rest adds nothing).
        ASSERT_TRUE(WaitUntil([&] { return changes.Take(screen_->Capture(patch)) && WindowOverMain(shown); }))
            << "the " << name << " did not come to rest over the main window " << Describe(home_)
            << "; the program shows " << DescribeWindows();
    }
    const std::vector<Picture>& frames = changes.frames;
    Save(screen_->Capture(home_), name);
    ASSERT_TRUE(shown.x <= patch.x && shown.y <= patch.y && shown.x + shown.width >= patch.x + patch.width &&
                shown.y + shown.height >= patch.y + patch.height)
        << "the " << name << " does not cover the middle of the main window";
    const Picture& final = frames.back();
    const long area = static_cast<long>(patch.width) * patch.height;
    // The pixels the window changes (a dialog's white list over the main window's white list
    // changes none).
    const long changed = Compare(final, before, final, patch).differFromBefore;
    ASSERT_GT(changed, area / 8) << "the " << name << " does not show";

    int blends = 0;
    for (std::size_t i = 1; i + 1 < frames.size(); ++i) {
        const FadeFrame f = Compare(frames[i], before, final, patch);
        // Halfway: most of what changes already changed and most is not yet at rest; and the
        // picture lies between the two, pixel by pixel, or (where the window grows out of its
        // middle as it fades, and moves its parts over the pixels) on the whole.
        const double level = MeanBrightness(frames[i]), from = MeanBrightness(before), to = MeanBrightness(final);
        const bool between = f.outsideBoth < area / 100 ||
                             (std::abs(to - from) > 8 && (level - from) / (to - from) > 0.1 &&
                              (level - from) / (to - from) < 0.9);
        if (f.differFromBefore > changed / 2 && f.differFromFinal > changed / 2 && between) {
            if (blends++ == 0) {
                Save(before, "patch-before-" + name);
                Save(frames[i], "patch-fading-" + name);
                Save(final, "patch-" + name);
            }
        }
    }
    EXPECT_GT(blends, 0) << "none of " << frames.size() - 2 << " frames between showed a blend";
}

// The open dialog of Add PDF fades in over the main window.
TEST_P(ParchdeskFadesOnX, OpenDialogFadesIn) {
    ASSERT_NO_FATAL_FAILURE(StartMainWindow());
    Save(screen_->Capture(home_), "before-open-dialog");
    ExpectFadesInOverMain(
        "open-dialog", [this] { x_->Click(home_.x + kAddPdfButton.x, home_.y + kAddPdfButton.y); },
        [this] { x_->Tap(XK_Escape); });
}

// The About box fades in over the main window. It came up in one step: skinned by the hook only
// when activated, its show had begun by then; and the picture of a show was taken before the
// form's children were showing, so it held an empty box.
TEST_P(ParchdeskFadesOnX, AboutBoxFadesIn) {
    ASSERT_NO_FATAL_FAILURE(StartMainWindow());
    Save(screen_->Capture(home_), "before");
    ExpectFadesInOverMain(
        "about-box", [this] { ClickAt(kAboutButton); },
        [this] { x_->Tap(XK_Escape); });
}

// How many pixels of the frame are darker than both the screen before and the screen at rest.
long DarkerThanBoth(const Picture& frame, const Picture& before, const Picture& final) {
    long darker = 0;
    for (std::size_t i = 0; i < frame.pixels.size(); ++i)
        darker += Brightness(frame.pixels[i]) < std::min(Brightness(before.pixels[i]), Brightness(final.pixels[i])) - 6;
    return darker;
}

// The main window fades in over the desktop: no frame caught while it comes is darker than
// both the desktop and the window at rest (composed over black, the frames came up dark), and
// some frame shows the two mixed. The frames are taken of a patch in the middle of the screen,
// where the window comes to lie (the window's children may paint after the fade, so a frame
// need not lie between the two).
TEST_P(ParchdeskFadesOnX, MainWindowFadesInOverTheDesktop) {
    const Place patch{640 - 120, 450 - 60, 240, 120, true};
    const Picture before = screen_->Capture(patch);
    const long area = static_cast<long>(patch.width) * patch.height;
    int blends = 0;
    std::size_t between = 0;
    // A loaded machine may starve the captures for the whole tenth of a second the fade lasts, or
    // let them catch only the children painting after it: then the program is started again, up
    // to five times, until a frame between showed the two mixed. Every frame caught, in every
    // start, is looked at for darkness.
    for (int attempt = 0; attempt < 5 && blends == 0; ++attempt) {
        if (program_) {
            std::cerr << "retried: no frame of the main window's fade showed a blend; started again\n";
            program_.reset();
            ASSERT_TRUE(WaitUntil([&] { return screen_->Capture(patch) == before; })) << "the window did not go";
        }
        program_ = std::make_unique<Program>(work_ / "program" / "Parchdesk", Environment());
        PatchChanges changes(before);
        ASSERT_TRUE(WaitUntil([&] {
            const bool atRest = changes.Take(screen_->Capture(patch));
            main_ = x_->WindowNamed(program_->Pid(), "Parchwise");
            home_ = main_ ? x_->PlaceOf(main_) : Place{};
            return home_.viewable && home_.width == 952 && changes.frames.size() > 1 && atRest;
        })) << "the main window did not come up and hold still";
        const std::vector<Picture>& frames = changes.frames;
        ASSERT_TRUE(home_.x <= patch.x && home_.y <= patch.y && home_.x + home_.width >= patch.x + patch.width &&
                    home_.y + home_.height >= patch.y + patch.height)
            << "the main window does not cover the middle of the screen";
        const Picture& final = frames.back();
        for (std::size_t i = 1; i + 1 < frames.size(); ++i) {
            ++between;
            const FadeFrame f = Compare(frames[i], before, final, patch);
            const long darker = DarkerThanBoth(frames[i], before, final);
            EXPECT_LT(darker, area / 100) << "frame " << i << " of " << frames.size() << " comes up dark";
            if (darker >= area / 100) Save(frames[i], "patch-dark-" + std::to_string(i));
            if (f.differFromBefore > area / 4 && f.differFromFinal > area / 4 && f.outsideBoth < area / 100 &&
                blends++ == 0)
                Save(frames[i], "patch-fading");
        }
    }
    EXPECT_GT(blends, 0) << "none of " << between << " frames between showed a blend";
}

// One side of the main window, as the step that leads away from it.
struct Edge {
    const char* name;
    int dx, dy;
};
constexpr Edge kEdges[] = {{"left", -1, 0}, {"right", 1, 0}, {"top", 0, -1}, {"bottom", 0, 1}};

// What lies between the window's edge and the desktop at one place.
struct BeyondEdge {
    long darkest = kDesktop;
    long last = kDesktop;  // the pixel next to the desktop
};

// Going out from the window's edge at places along it (away from the corners, whose shape the
// skin rounds): the pixels before the desktop at each.
std::vector<BeyondEdge> BeforeDesktop(const Picture& shot, const Place& window, const Edge& edge) {
    const bool vertical = edge.dx != 0;
    const int length = vertical ? window.height : window.width;
    std::vector<BeyondEdge> found;
    for (int along = length / 8; along < length - length / 8; along += 4) {
        int x = vertical ? (edge.dx < 0 ? window.x - 1 : window.x + window.width) : window.x + along;
        int y = vertical ? window.y + along : (edge.dy < 0 ? window.y - 1 : window.y + window.height);
        BeyondEdge beyond;
        for (int step = 0; step < kReach - 1 && shot.At(x, y) != kDesktop; ++step, x += edge.dx, y += edge.dy) {
            beyond.last = shot.At(x, y);
            if (Brightness(beyond.last) < Brightness(beyond.darkest)) beyond.darkest = beyond.last;
        }
        found.push_back(beyond);
    }
    return found;
}

// The border window lays the skin's shadow on the desktop around the main window: going out
// from each edge of the window, pixels before the desktop are darker than it.
TEST_P(ParchdeskFadesOnX, MainWindowCastsTheSkinsShadow) {
    ASSERT_NO_FATAL_FAILURE(StartMainWindow());
    const Picture shot = AroundMainWindow();
    Save(shot, "main-window-shadow");
    for (const Edge& edge : kEdges) {
        SCOPED_TRACE(edge.name);
        const std::vector<BeyondEdge> shadow = BeforeDesktop(shot, home_, edge);
        const auto shaded = std::count_if(shadow.begin(), shadow.end(), [](const BeyondEdge& b) {
            return Brightness(b.darkest) < Brightness(kDesktop) - 6;
        });
        EXPECT_GT(shaded, static_cast<long>(shadow.size()) * 3 / 4)
            << shaded << " of " << shadow.size() << " places show a shadow";
    }
    // Far from the window the desktop shows as it is.
    EXPECT_EQ(shot.pixels.front(), kDesktop);
}

// The shadow is laid over the desktop, not painted: its outer edge keeps some of the desktop's
// colour (composed over black, it showed as a hard black line).
TEST_P(ParchdeskFadesOnX, ShadowLetsTheDesktopThrough) {
    ASSERT_NO_FATAL_FAILURE(StartMainWindow());
    const Picture shot = AroundMainWindow();
    for (const Edge& edge : kEdges) {
        SCOPED_TRACE(edge.name);
        for (const BeyondEdge& b : BeforeDesktop(shot, home_, edge))
            EXPECT_GT(Brightness(b.last), Brightness(kDesktop) / 3);
    }
}

// How far the internal skin's shadow reaches beyond the form on each side (left, top, right,
// bottom): its extended border's width there less the form's offset inside it, as the skin's
// options give them. Zero everywhere when the options cannot be read.
std::array<int, 4> SkinShadowDepths() {
    std::ifstream options(fs::path(PARCH_SOURCE_DIR) / "resources" / "skins" / "Steelmoor" / "Options.dat");
    int formOffset = 0;
    std::array<int, 4> widths{};
    for (std::string line; std::getline(options, line);) {
        if (line.rfind("FORMOFFSET=", 0) == 0) formOffset = std::stoi(line.substr(11));
        if (line.rfind("EXBORDER=!", 0) != 0) continue;
        // !file!frames!bands!kind!left!top!right!bottom!flags
        std::vector<std::string> fields;
        std::istringstream value(line.substr(10));
        for (std::string field; std::getline(value, field, '!');) fields.push_back(field);
        for (std::size_t side = 0; side < 4 && fields.size() > 4 + side; ++side) widths[side] = std::stoi(fields[4 + side]);
    }
    std::array<int, 4> depths{};
    for (std::size_t side = 0; side < 4; ++side) depths[side] = std::max(0, widths[side] - formOffset);
    return depths;
}

// Whether a pixel is the desktop under a black shadow: no channel brighter, one darker.
bool Shaded(long pixel, long desktop) {
    bool darker = false;
    for (int shift : {16, 8, 0}) {
        if (Channel(pixel, shift) > Channel(desktop, shift)) return false;
        darker = darker || Channel(pixel, shift) < Channel(desktop, shift);
    }
    return darker;
}

// The shadow darkens the desktop beside the form by the skin's shadow depth: going in from the
// desktop toward the window, as many pixels as the skin's shadow reaches on that side are
// shaded before the form's frame begins, each at least as dark as the one outside it, and the
// one next to the frame clearly dark. (The skin's shadow lay two pixels beside the form at
// alpha 3 and 1, one level darker than the desktop.) A warm desktop, whose shaded pixels no
// colour of the skin's frame can pass for.
TEST_P(ParchdeskFadesOnX, ShadowDarkensTheDesktopBesideTheFormByTheSkinsDepth) {
    constexpr long kWarmDesktop = 0xC89650;
    constexpr int kFar = 48;  // beyond the extended title and frame, and the shadow
    const std::array<int, 4> depths = SkinShadowDepths();
    ASSERT_GT(*std::min_element(depths.begin(), depths.end()), 0) << "the skin casts no shadow";
    screen_->PaintDesktop(kWarmDesktop);
    ASSERT_NO_FATAL_FAILURE(StartMainWindow());
    const Place around{home_.x - kFar, home_.y - kFar, home_.width + 2 * kFar, home_.height + 2 * kFar, true};
    const Picture shot = screen_->Capture(around);
    Save(shot, "main-window-shadow-depth");
    ASSERT_EQ(shot.At(around.x, around.y), kWarmDesktop) << "the shadow reaches past " << kFar << " pixels";
    for (std::size_t side = 0; side < 4; ++side) {
        const Edge& edge = kEdges[side];  // left, right, top, bottom
        const int depth = depths[side == 1 ? 2 : side == 2 ? 1 : side];
        SCOPED_TRACE(std::string(edge.name) + ", the skin's depth " + std::to_string(depth));
        const bool vertical = edge.dx != 0;
        const int length = vertical ? home_.height : home_.width;
        int wrong = 0, places = 0;
        std::string seen;
        for (int along = length / 8; along < length - length / 8; along += 8, ++places) {
            // From the desktop inward.
            int x = vertical ? (edge.dx < 0 ? around.x : around.x + around.width - 1) : home_.x + along;
            int y = vertical ? home_.y + along : (edge.dy < 0 ? around.y : around.y + around.height - 1);
            int band = 0;
            long outer = kWarmDesktop, inner = kWarmDesktop;
            bool darkening = true;
            for (int step = 0; step < kFar; ++step, x -= edge.dx, y -= edge.dy) {
                const long pixel = shot.At(x, y);
                if (pixel == kWarmDesktop && band == 0) continue;
                if (!Shaded(pixel, kWarmDesktop)) break;
                darkening = darkening && Brightness(pixel) <= Brightness(outer) + 1;
                outer = inner = pixel;
                ++band;
            }
            const bool dark = Brightness(inner) <= Brightness(kWarmDesktop) * 85 / 100;
            if (band != depth || !darkening || !dark) {
                ++wrong;
                if (seen.size() < 400)
                    seen += std::to_string(along) + ": " + std::to_string(band) + " shaded" +
                            (darkening ? "" : ", lighter inward") + (dark ? "" : ", faint by the frame") + "; ";
            }
        }
        EXPECT_EQ(wrong, 0) << "of " << places << " places: " << seen;
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, ParchdeskFadesOnX, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "UnderOpenbox" : "WithoutWindowManager";
                         });

}  // namespace
}  // namespace parch
