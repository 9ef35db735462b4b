// Skinned labels painted on the headless display from hostile skin values (shadow blur, offset
// and colour, font and contour colours, transparency) and hostile properties (blur, distance,
// colours, captions of any bytes, sizes, sections the skin may lack). Each paint must stay
// bounded: the shadow reaches at most its limits and the blur plane never outgrows the label.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "FuzzHarness.h"
#include "FuzzInput.h"
#include "framework/Application.h"
#include "framework/Forms.h"
#include "platform/display/HeadlessDisplay.h"
#include "skin/controls/sLabel.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sSkinManager.h"

namespace parch::fuzzlabels {
namespace {

// Caps how many changes one input may apply in Run, however many bytes remain.
constexpr std::size_t kMaxSteps = 16;
constexpr std::size_t kMaxCaptionBytes = 48;

// Prints the broken invariant and its value, then aborts so the fuzzer keeps the input as a crash.
[[noreturn]] void Fail(const char* what, long value) {
    std::fprintf(stderr, "invariant broken: %s (%ld)\n", what, value);
    std::abort();
}

class Input : public fuzzing::FuzzInput {
public:
    using FuzzInput::FuzzInput;
    // Takes a length byte capped at 48, then one byte per character; the caption ends early when
    // the input runs out, and may hold any byte, zero included.
    std::string Caption() {
        std::size_t length = std::min<std::size_t>(Byte(), kMaxCaptionBytes);
        std::string text;
        while (length-- > 0 && !Empty()) text.push_back(static_cast<char>(Byte()));
        return text;
    }
    // A quarter of the picks give clNone, a quarter a system colour whose index is 0 to 31 under
    // the high bit, and half any 32-bit value.
    TColor Color() {
        switch (Byte() % 4) {
            case 0: return clNone;
            case 1: return static_cast<TColor>(0x80000000u | (Byte() % 32));  // a system colour
            default: return static_cast<TColor>(Word32());
        }
    }
    // Values beyond the int range are pinned to its ends, so 5000000000 becomes INT32_MAX rather
    // than wrapping.
    int Int() { return static_cast<int>(std::clamp<std::int64_t>(Number(), INT32_MIN, INT32_MAX)); }
};

TsGeneralData Section(Input& in, const std::string& name) {
    TsGeneralData section;
    section.SectionName = name;
    // One to three states, never zero.
    section.StateCount = 1 + in.Byte() % 3;
    section.Color = in.Word32();
    section.FontColor = in.Word32();
    section.Transparency = in.Byte() % 101;
    section.GiveOwnFont = in.Bit();
    // Each text contour edge is, half the time, all ones and otherwise any 32-bit value.
    section.TCLeft = in.Bit() ? 0xFFFFFFFFu : in.Word32();
    section.TCTop = in.Bit() ? 0xFFFFFFFFu : in.Word32();
    section.TCRight = in.Bit() ? 0xFFFFFFFFu : in.Word32();
    section.TCBottom = in.Bit() ? 0xFFFFFFFFu : in.Word32();
    // State 0 repeats the section's own colour, font colour and transparency.
    section.StateProps[0].Color = section.Color;
    section.StateProps[0].FontColor = section.FontColor;
    section.StateProps[0].Transparency = section.Transparency;
    return section;
}

// Replaces every section, so a reload during a run drops the previous skin's values; the shadow
// values are cut to 16 bits and may be negative.
void LoadSkin(Input& in, TsSkinManager& manager) {
    manager.Tables().Sections = {Section(in, "GLOBALINFO"), Section(in, "PANEL"), Section(in, "BAND")};
    TsSkinData& skin = manager.SkinData();
    skin.Shadow1Blur = static_cast<std::int16_t>(in.Word32());
    skin.Shadow1Offset = static_cast<std::int16_t>(in.Word32());
    skin.Shadow1Color = in.Word32();
    skin.SkinActive = true;
}

// Empty, present, absent and lower-case names, so lookups meet every kind of section name.
const char* const kSections[] = {"", "BAND", "PANEL", "GLOBALINFO", "NOSUCH", "band"};

// The effect cases 1 to 5 do nothing for the plain label and then read no further bytes.
void Change(Input& in, TsCustomLabel& label, TsLabelFX* fx, TsSkinManager& manager) {
    switch (in.Byte() % 14) {
        case 0: label.SetCaption(in.Caption()); break;
        case 1:
            if (fx) fx->Shadow().SetMode(static_cast<TsShadowMode>(in.Byte() % 3));
            break;
        case 2:
            if (fx) fx->Shadow().SetBlurCount(in.Int());
            break;
        case 3:
            if (fx) fx->Shadow().SetDistance(in.Int());
            break;
        case 4:
            if (fx) fx->Shadow().SetColor(in.Color());
            break;
        case 5:
            if (fx) {
                fx->Kind().SetKindType(static_cast<TsKindType>(in.Byte() % 3));
                fx->Kind().SetColor(in.Color());
            }
            break;
        case 6: label.SetSkinSection(kSections[in.Byte() % std::size(kSections)]); break;
        case 7: label.SetEnabled(in.Bit()); break;
        case 8: label.SetTransparent(in.Bit()); break;
        case 9:
            label.SetWordWrap(in.Bit());
            label.SetLayout(static_cast<TTextLayout>(in.Byte() % 3));
            label.SetAlignment(static_cast<TAlignment>(in.Byte() % 3));
            label.SetAutoSize(in.Bit());
            break;
        // Heights from -64 to 64, zero included.
        case 10: label.Font().SetHeight(static_cast<int>(in.Byte() % 129) - 64); break;
        case 11:
            label.SetAutoSize(false);
            // Left and top run from -20 to 235, width over even values 0 to 510, height 0 to 255.
            label.SetBounds(in.Byte() - 20, in.Byte() - 20, in.Byte() * 2, in.Byte());
            break;
        case 12:
            // Either drops the skin or loads a fresh one from further bytes, in the middle of a
            // run.
            if (in.Bit())
                manager.RemoveSkin();
            else
                LoadSkin(in, manager);
            break;
        case 13: label.SetShowAccelChar(in.Bit()); break;
    }
}

// The top-left extent must lie between -2 * kMaxDistance and 0, the right-bottom one between 0 and
// 2 * kMaxBlur; anything else aborts.
void CheckBounded(const TsLabelFX& fx) {
    if (fx.TopLeftExtent() < -2 * TsShadow::kMaxDistance || fx.TopLeftExtent() > 0)
        Fail("top-left extent", fx.TopLeftExtent());
    if (fx.RightBottomExtent() < 0 || fx.RightBottomExtent() > 2 * TsShadow::kMaxBlur)
        Fail("right-bottom extent", fx.RightBottomExtent());
}

// What lives as long as the process: the screen, the application and the skin manager (the
// default one). Each input gets a fresh form.
struct World {
    // The body runs after every member is built, so the application exists when fault handling is
    // set up.
    World() { fuzzing::AbortOnProgramFaults(app); }

    // Declared first, so the display is built before the application and destroyed after it.
    HeadlessDisplay display;
    TApplication app;
    TsSkinManager manager;
};

class Session {
public:
    // Bytes are read in a fixed order: the skin first, then one caption for each label in the
    // order they are added.
    Session(Input& in, World& world) : in_(in), world_(world) {
        form_ = new TForm(&world_.app);
        form_->SetBounds(0, 0, 320, 200);
        LoadSkin(in_, world_.manager);
        plain_ = AddLabel<TsLabel>(10);
        fx_ = AddLabel<TsLabelFX>(60);
        second_ = AddLabel<TsLabelFX>(120);
        // Pending messages are handled before any change is applied.
        form_->Show();
        world_.display.PumpMessages();
    }
    // Only the form is deleted; the labels were made with it as their owner.
    ~Session() { delete form_; }
    // Copies are deleted, since each copy would delete the same form.
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void Run() {
        // A label's size plus two on each side, with negative sizes taken as zero: 100 by 20 gives
        // 102 * 22 = 2244.
        auto plane = [](const TsLabelFX& fx) {
            return static_cast<std::size_t>(std::max(0, fx.Width()) + 2) *
                   static_cast<std::size_t>(std::max(0, fx.Height()) + 2);
        };
        std::size_t largestPlane = std::max(plane(*fx_), plane(*second_));
        for (std::size_t step = 0; step < kMaxSteps && !in_.Empty(); ++step) {
            switch (in_.Byte() % 3) {
                case 0: Change(in_, *plain_, nullptr, world_.manager); break;
                case 1: Change(in_, *fx_, fx_, world_.manager); break;
                default: Change(in_, *second_, second_, world_.manager); break;
            }
            // The repaint and the pump run the paints before the checks look at their results.
            form_->Repaint();
            world_.display.PumpMessages();
            for (TsLabelFX* fx : {fx_, second_}) {
                CheckBounded(*fx);
                // The largest plane only grows, so a label that shrinks is judged against the
                // largest size it has had.
                largestPlane = std::max(largestPlane, plane(*fx));
            }
            if (fx_->BlurBufferSize() > largestPlane || second_->BlurBufferSize() > largestPlane)
                Fail("blur plane larger than any label", static_cast<long>(largestPlane));
        }
    }

private:
    template <class Label>
    Label* AddLabel(int top) {
        auto* label = new Label(form_);
        label->SetParent(form_);
        label->Font().SetName("DejaVu Sans");
        label->SetBounds(10, top, 100, 20);
        label->SetCaption(in_.Caption());
        return label;
    }

    // References: the input and the world outlive every session.
    Input& in_;
    World& world_;
    TForm* form_ = nullptr;
    TsLabel* plain_ = nullptr;
    TsLabelFX* fx_ = nullptr;
    TsLabelFX* second_ = nullptr;
};

World& TheWorld() {
    // Never freed, so the world's members are never destroyed.
    static World* world = new World;  // lives until the process ends
    return *world;
}

}  // namespace
}  // namespace parch::fuzzlabels

// Captions load fonts; fontconfig keeps its caches until the process ends.
extern "C" const char* __lsan_default_suppressions() {
    // Leaks reported inside fontconfig are ignored.
    return "leak:libfontconfig.so\n";
}

// The fonts the tests pin, when the source tree is at hand, so that runs do not depend on the
// machine's fonts; the world is made before any input is judged for leaks.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // From /src/fuzz/fuzz_skinned_labels.cpp the path becomes
    // /src/fuzz/../tests/platform/gdi/fonts.conf; with no slash, npos + 1 is 0 and the path stays
    // relative.
    std::string source = __FILE__;
    std::string fonts = source.substr(0, source.find_last_of('/') + 1) + "../tests/platform/gdi/fonts.conf";
    if (std::FILE* file = std::fopen(fonts.c_str(), "r")) {
        std::fclose(file);
        // Set only when the file opens, replacing any value already in the environment.
        setenv("FONTCONFIG_FILE", fonts.c_str(), 1);
    }
    // Building the world here keeps its allocations out of each input's leak check.
    parch::fuzzlabels::TheWorld();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Larger inputs are refused; -1 tells libFuzzer not to add them to the corpus.
    if (size > 4096) return -1;
    parch::fuzzlabels::Input in(data, size);
    // A fresh session per input; leaving the scope deletes its form.
    parch::fuzzlabels::Session session(in, parch::fuzzlabels::TheWorld());
    session.Run();
    return 0;
}
