#pragma once
// What the targets that drive the window system share: a broken invariant or a fault of the
// program ends the run, one headless display (and, for the skinned ones, one application and
// skin manager) lives for the whole process, and a session may leave no GDI object behind.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>

#include "FuzzInput.h"
#include "framework/Application.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/gdi/GdiObject.h"
#include "skin/engine/sSkinManager.h"

namespace parch::fuzzing {

[[noreturn]] inline void Fail(const char* what, const std::string& detail = "") {
    std::fprintf(stderr, "invariant broken: %s %s\n", what, detail.c_str());
    std::abort();
}

// Made on first use and kept: a display per input would make the fonts and shared pictures
// again for every run.
inline HeadlessDisplay& SharedDisplay() {
    static HeadlessDisplay display;
    return display;
}

// An exception that reaches the application (from a window procedure, a timer, an event) is
// shown as the program shows it when it is a runtime error, what damaged input raises; any
// other is a fault of the program and ends the run, so that the fuzzer sees it.
inline void AbortOnProgramFaults(TApplication& app) {
    app.OnException = [&app](TObject*, const std::exception& error) {
        if (dynamic_cast<const std::runtime_error*>(&error) == nullptr)
            Fail("a program fault reached the application:", error.what());
        app.ShowException(error);
    };
}

// The display, the application and a skin manager, made on first use and kept.
struct SkinnedWorld {
    SkinnedWorld() { AbortOnProgramFaults(app); }

    HeadlessDisplay display;
    TApplication app;
    TsSkinManager manager;
};

inline SkinnedWorld& TheSkinnedWorld() {
    static SkinnedWorld world;
    return world;
}

// The fonts the tests pin, so runs do not depend on the machine's font setup.
inline void PinTestFonts(const char* sourceDir) {
    setenv("FONTCONFIG_FILE", (std::string(sourceDir) + "/tests/platform/gdi/fonts.conf").c_str(), 1);
}

// One session over the input, run to its end.
template <class Input, class Session>
void RunOneSession(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    Session session(in);
    session.Run();
}

// How many more GDI objects of each kind live after one session over the input.
template <class Session>
GdiObjectCounts GrowthOfOneSession(const std::uint8_t* data, std::size_t size) {
    const GdiObjectCounts before = LiveGdiObjectCounts();
    RunOneSession<FuzzInput, Session>(data, size);
    const GdiObjectCounts after = LiveGdiObjectCounts();
    GdiObjectCounts growth{};
    for (std::size_t kind = 0; kind < after.size(); ++kind) growth[kind] = after[kind] - before[kind];
    return growth;
}

// A session may leave no GDI object behind. What a path makes once and keeps for the process
// (a glyph picture loaded on first use, a picture cached per skin) shows only the first time it
// is taken, so a growth counts only when a second session over the same input shows it again.
template <class Session>
void CheckNoGdiObjectOutlives(const std::uint8_t* data, std::size_t size) {
    if (GrowthOfOneSession<Session>(data, size) == GdiObjectCounts{}) return;
    const GdiObjectCounts growth = GrowthOfOneSession<Session>(data, size);
    if (growth == GdiObjectCounts{}) return;
    for (std::size_t kind = 0; kind < growth.size(); ++kind)
        std::fprintf(stderr, "kind %zu: %zd more after the session\n", kind, static_cast<std::ptrdiff_t>(growth[kind]));
    Fail("GDI objects outlived the session");
}

}  // namespace parch::fuzzing
