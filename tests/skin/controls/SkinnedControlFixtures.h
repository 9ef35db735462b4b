#pragma once
// What the skinned-control tests share: a control's pixels as the headless screen shows them,
// and comparisons of 32-bit pictures.

#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/ExtCtrls.h"
#include "framework/Forms.h"
#include "platform/win/Painting.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sBitmapUtils.h"
#include "tests/framework/FormFixture.h"
#include "tests/platform/os/ScratchDir.h"
#include "tests/skin/engine/PaintFixtures.h"

namespace parch::test {

// A picture of the given size, opaque, with the colour at each point.
inline std::unique_ptr<TBitmap> OpaqueImage(int width, int height, const std::function<COLORREF(int, int)>& colourAt) {
    auto image = NewPf32Bitmap(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            COLORREF c = colourAt(x, y);
            PixelAt(*image, x, y) =
                0xFF000000u | (std::uint32_t{GetRValue(c)} << 16) | (std::uint32_t{GetGValue(c)} << 8) | GetBValue(c);
        }
    return image;
}

// The control's area of its form's window picture, opaque.
inline std::unique_ptr<TBitmap> ScreenImage(TForm& form, const TControl& control) {
    WindowPixels pixels(&form);
    return OpaqueImage(control.Width(), control.Height(), [&](int x, int y) { return pixels.At(&control, x, y); });
}

// The control's whole window (its border included) as its form's picture shows it, opaque.
inline std::unique_ptr<TBitmap> WholeWindowImage(TForm& form, TWinControl& control) {
    WindowPixels pixels(&form);
    return OpaqueImage(control.Width(), control.Height(),
                       [&](int x, int y) { return pixels.AtWindow(&control, x, y); });
}

// The whole window repainted at once, as a user's repaint does; then the control's area.
inline std::unique_ptr<TBitmap> RepaintedImage(HeadlessDisplay& display, TForm& form, const TControl& control) {
    RedrawWindow(form.Handle(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    display.PumpMessages();
    return ScreenImage(form, control);
}

// Pixels whose colour (alpha left out) differs between two pictures of one size; -1 when the
// sizes differ.
inline int DifferingPixels(TBitmap& a, TBitmap& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return -1;
    int count = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) count += (PixelAt(a, x, y) & 0xFFFFFF) != (PixelAt(b, x, y) & 0xFFFFFF);
    return count;
}

// A change of what a control shows, for the checks of kept caches.
struct ShownChange {
    const char* what;
    std::function<void()> change;
};

// For each change: the picture repainted with the caches as they were kept must equal the
// picture repainted from caches rebuilt from scratch, and must differ from the picture before.
inline void ExpectKeptCachesFollow(const std::vector<ShownChange>& changes,
                                   const std::function<std::unique_ptr<TBitmap>()>& repaintWhole,
                                   const std::function<void()>& settle, const std::function<void()>& dirtyCaches) {
    for (const ShownChange& c : changes) {
        auto before = repaintWhole();
        c.change();
        settle();
        auto kept = repaintWhole();
        dirtyCaches();
        auto rebuilt = repaintWhole();
        EXPECT_EQ(DifferingPixels(*kept, *rebuilt), 0) << c.what;
        EXPECT_NE(DifferingPixels(*before, *rebuilt), 0) << c.what;
    }
}

// For each change, made with nothing repainted by hand afterwards: once the messages are
// pumped the screen must show what a rebuild from scratch shows, and (when changesLook) differ
// from the picture before.
inline void ExpectShownAtOnce(const std::vector<ShownChange>& changes, const std::vector<bool>& changesLook,
                              const std::function<std::unique_ptr<TBitmap>()>& screen,
                              const std::function<void()>& settle,
                              const std::function<std::unique_ptr<TBitmap>()>& rebuilt) {
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const ShownChange& c = changes[i];
        auto before = screen();
        c.change();
        settle();
        auto shown = screen();
        auto fresh = rebuilt();
        EXPECT_EQ(DifferingPixels(*shown, *fresh), 0) << c.what << ": the old picture stayed";
        if (i < changesLook.size() && changesLook[i]) {
            EXPECT_NE(DifferingPixels(*before, *fresh), 0) << c.what;
        }
    }
}

// A form in the internal skin, shown.
class SkinnedForm : public FormFixture {
protected:
    void ShowSkinnedForm(int width, int height) {
        LoadInternalSkin(manager);
        form = MakeForm(width, height);
        Show(form);
    }

    TsSkinManager manager;
    TForm* form = nullptr;
};

// A form in the internal skin, shown, with a panel in its bottom-right corner that takes the
// focus away; the virtual clock runs in 10 ms steps.
class SkinnedFaceForm : public SkinnedForm {
protected:
    void ShowSkinnedForm(int width, int height) {
        SkinnedForm::ShowSkinnedForm(width, height);
        ASSERT_TRUE(manager.SkinData().SkinActive);
        parking = Child<TPanel>(form, width - 30, height - 30, 20, 20);
        parking->SetTabStop(true);
    }
    void RunClock(int ms) {
        for (int t = 0; t < ms; t += 10) {
            display.AdvanceTime(10);
            display.PumpMessages();
        }
    }
    void MoveTo(TControl* control, int x, int y) {
        POINT p = At(control, x, y);
        display.MoveMouse(p.x, p.y);
        RunClock(100);
    }
    // The mouse off every control, the focus on the parking panel, any fade run out.
    void Rest() {
        MoveTo(form, form->ClientWidth() - 50, form->ClientHeight() - 10);
        parking->SetFocus();
        RunClock(100);
    }

    TPanel* parking = nullptr;
};

// A scratch folder tree for the shell controls, root/{alpha/{beta/}, gamma/}, and the
// application's exceptions collected instead of shown.
class ShellFolderFixture : public FormFixture {
protected:
    void MakeFolderTree() {
        root = scratch.Path() + "tree";
        std::filesystem::create_directories(root + "/alpha/beta");
        std::filesystem::create_directories(root + "/gamma");
        app.OnException = [this](TObject*, const std::exception& error) { errors.push_back(error.what()); };
    }

    ScratchDir scratch;
    std::string root;
    std::vector<std::string> errors;
    TsSkinManager manager;
};

}  // namespace parch::test
