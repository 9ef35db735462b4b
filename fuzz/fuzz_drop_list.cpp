// Hostile drop lists on a directory edit on the headless display: many names or none, names of
// any length (far past the edit's typing limit) and of any bytes (line breaks, separators,
// bytes that are no UTF-8, nulls). Nothing may raise; a name that can name a file arrives
// whole, never cut: the text becomes the first name (or the folder of an existing file), or
// with several folders allowed each name joined to the text with ";"; a name holding a null
// byte names no file and is passed over.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "FuzzHarness.h"
#include "FuzzInput.h"
#include "framework/Application.h"
#include "framework/Forms.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/os/Files.h"
#include "platform/win/FileDrop.h"
#include "skin/controls/sTooledit.h"
#include "skin/engine/sSkinManager.h"

// The edit's text is drawn with fonts; fontconfig keeps its caches until the process ends.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace parch::fuzzdrops {
namespace {

constexpr int kMaxDrops = 6;
constexpr std::size_t kMaxNames = 40;
constexpr std::size_t kMaxNameBytes = 4096;
constexpr std::size_t kMaxDropBytes = 32 * 1024;

[[noreturn]] void Fail(const char* what, const std::string& expected, const std::string& text) {
    fuzzing::Fail(what, "(expected " + std::to_string(expected.size()) + " bytes, text " + std::to_string(text.size()) +
                            " bytes)");
}

// A name: short ones byte by byte, long ones as runs of a byte so a small input reaches far.
std::string Name(fuzzing::FuzzInput& in) {
    std::string name;
    switch (in.Byte() % 4) {
        case 0: name = "/tmp/"; [[fallthrough]];
        case 1: {
            std::size_t length = in.Byte() % 48;
            while (length-- > 0 && !in.Empty()) name.push_back(static_cast<char>(in.Byte()));
            break;
        }
        default: {
            std::size_t runs = 1 + in.Byte() % 8;
            while (runs-- > 0 && name.size() < kMaxNameBytes) {
                const char c = static_cast<char>(in.Byte());
                const std::size_t count = std::size_t{in.Byte()} * (1 + in.Byte() % 16);
                name.append(std::min(count, kMaxNameBytes - name.size()), c);
            }
            break;
        }
    }
    return name;
}

std::vector<std::string> DropList(fuzzing::FuzzInput& in) {
    std::vector<std::string> names;
    std::size_t count = in.Byte() % 5 == 0 ? in.Byte() % (kMaxNames + 1) : in.Byte() % 4;
    std::size_t bytes = 0;
    while (count-- > 0 && bytes < kMaxDropBytes) {
        names.push_back(Name(in));
        bytes += names.back().size();
    }
    return names;
}

// What the edit's text must read after the drop: the Part's rule, names kept whole.
std::string ExpectedText(std::string text, const std::vector<std::string>& names, bool multiple) {
    for (const std::string& name : names) {
        if (name.find('\0') != std::string::npos) {
            if (!multiple) break;
            continue;
        }
        std::string folder = name;
        if (FileExists(name)) {
            folder = ExtractFilePath(name);
            if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        }
        text = multiple && !text.empty() ? text + ";" + folder : folder;
        if (!multiple) break;
    }
    return text;
}

void Run(fuzzing::FuzzInput& in) {
    fuzzing::SkinnedWorld& world = fuzzing::TheSkinnedWorld();
    TForm form(&world.app);
    form.SetBounds(0, 0, 320, 80);
    form.Show();
    auto* edit = new TsDirectoryEdit(&form);
    edit->SetParent(&form);
    edit->SetBounds(8, 8, 300, 22);
    edit->SetAcceptFiles(true);
    edit->SetDirectInput(in.Bit());
    int told = 0;
    edit->OnDropFiles = [&told](TObject*) { ++told; };
    world.display.PumpMessages();

    for (int drop = 0; drop < kMaxDrops && !in.Empty(); ++drop) {
        edit->SetMultipleDirs(in.Bit());
        if (in.Bit()) edit->SetText(in.Bit() ? "" : "/start");
        const std::vector<std::string> names = DropList(in);
        const std::string expected = ExpectedText(edit->Text(), names, edit->MultipleDirs());
        const int toldBefore = told;
        if (!win::DropFiles(edit->ClientToScreen(POINT{5, 5}), names)) Fail("the edit took no drop", expected, "");
        world.display.PumpMessages();
        const std::string text = edit->Text();
        if (text != expected) Fail("the text is not the dropped names, whole", expected, text);
        if (told != toldBefore + (names.empty() ? 0 : 1)) Fail("OnDropFiles not told once per drop", expected, text);
        if (edit->MaxLength() != 255) Fail("the typing limit changed", expected, text);
    }
}

}  // namespace
}  // namespace parch::fuzzdrops

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    parch::fuzzing::FuzzInput in(data, size);
    try {
        parch::fuzzdrops::Run(in);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "raised: %s\n", e.what());
        std::abort();
    }
    return 0;
}
