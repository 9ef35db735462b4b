// The client area of a skinned form on the headless screen with the internal skin: the skin's
// form face under it (one colour, or the frame image's client part for a face with a gradient),
// windowless children painted over that face as they paint themselves, a windowless child that
// repaints alone without an erase, the backdrop the children are told of, and the form's own
// colour back once the skin is gone.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/Application.h"
#include "framework/Buttons.h"
#include "framework/ExtCtrls.h"
#include "framework/Forms.h"
#include "framework/StdCtrls.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/win/Compositor.h"
#include "platform/win/Messages.h"
#include "platform/win/WinApi.h"
#include "platform/win/WindowPos.h"
#include "skin/engine/sBackdrop.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sSkinTables.h"
#include "skin/frames/sSkinProvider.h"
#include "tests/skin/engine/PaintFixtures.h"

namespace parch::test {
namespace {

// A TColor (red in the low byte) as a pixel of our bitmaps (red in the third byte).
std::uint32_t PixelOf(TColor color) {
    const auto rgb = static_cast<std::uint32_t>(ColorToRGB(color));
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

bool Inside(const RECT& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

class FormClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        LoadInternalSkin(manager);
        manager.Effects.AllowGlowing = false;
    }

    // A form with a transparent label and a speed button on it, shown.
    TForm* MakeForm() {
        auto* form = new TForm(&app);
        form->SetBorderStyle(bsSizeable);
        form->SetBounds(80, 60, 360, 240);
        form->SetCaption("Client");
        label = new TLabel(form);
        label->SetParent(form);
        label->SetTransparent(true);
        label->SetBounds(20, 20, 120, 20);
        label->SetCaption("Pages to extract");
        button = new TSpeedButton(form);
        button->SetParent(form);
        button->SetBounds(20, 60, 90, 28);
        button->SetCaption("Open");
        form->Show();
        display.PumpMessages();
        return form;
    }

    // The client area as the screen shows it.
    static std::unique_ptr<TBitmap> ShownClient(TForm& form) {
        RECT window{}, client{};
        GetWindowRect(form.Handle(), &window);
        GetClientRect(form.Handle(), &client);
        POINT origin{0, 0};
        ClientToScreen(form.Handle(), &origin);
        HBITMAP captured = CaptureWindow(form.Handle());
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, captured);
        auto shown = NewPf32Bitmap(client.right, client.bottom);
        BitBlt(shown->Canvas().Handle(), 0, 0, client.right, client.bottom, dc, origin.x - window.left,
               origin.y - window.top, SRCCOPY);
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(captured);
        return shown;
    }

    // The child painted by itself over a face of one colour.
    static std::unique_ptr<TBitmap> PaintedAlone(TControl& child, std::uint32_t face) {
        auto picture = FilledBitmap(child.Width(), child.Height(), face);
        child.Perform(WM_PAINT, reinterpret_cast<WPARAM>(picture->Canvas().Handle()), 0);
        return picture;
    }

    // Pixels of the shown client area outside the windowless children that are not the face,
    // and of each child that differ from the child painted alone over the face.
    struct Differences {
        int Face = 0;
        int Label = 0;
        int Button = 0;
    };
    Differences Compare(TForm& form, std::uint32_t face) {
        auto shown = ShownClient(form);
        Differences found;
        for (int y = 0; y < shown->Height(); ++y)
            for (int x = 0; x < shown->Width(); ++x)
                if (!Inside(label->BoundsRect(), x, y) && !Inside(button->BoundsRect(), x, y))
                    found.Face += (PixelAt(*shown, x, y) & 0xFFFFFF) != (face & 0xFFFFFF);
        auto childDifferences = [&](TControl& child) {
            auto alone = PaintedAlone(child, face);
            int differing = 0;
            for (int y = 0; y < child.Height(); ++y)
                for (int x = 0; x < child.Width(); ++x)
                    differing += (PixelAt(*shown, child.Left() + x, child.Top() + y) & 0xFFFFFF) !=
                                 (PixelAt(*alone, x, y) & 0xFFFFFF);
            return differing;
        };
        found.Label = childDifferences(*label);
        found.Button = childDifferences(*button);
        return found;
    }

    const TsGeneralData& FormSection(TsSkinProvider& provider) {
        return manager.Tables().Sections.at(static_cast<size_t>(provider.SkinData().SectionIndex));
    }
    // An active form shows its section's hot colour, an inactive one its colour.
    TColor ClientFace(TsSkinProvider& provider, bool active) {
        const TsGeneralData& section = FormSection(provider);
        return static_cast<TColor>(active && section.StateCount > 1 ? section.HotColor : section.Color);
    }

    HeadlessDisplay display{800, 600, 0};
    TApplication app;
    TsSkinManager manager;
    TLabel* label = nullptr;
    TSpeedButton* button = nullptr;
};

// With the skinned frame, the border window's or the window system's, the client shows the form
// section's colour (its hot colour while the form is active, as a skinned dialog's body), and the
// children their own painting over it; without the skin the form's own colour comes back.
TEST_F(FormClientTest, ClientShowsTheFaceAndTheWindowlessChildren) {
    struct Case {
        const char* Name;
        bool Extended;
        bool Active;
        bool SkinnedFrame;
        bool DoubleBuffered = false;  // the form's own choice, which the skin's painting replaces
    };
    for (const Case& c : {Case{"active", false, true, true}, Case{"inactive", false, false, true},
                          Case{"border window", true, true, true}, Case{"window system's frame", false, true, false},
                          Case{"double buffered", false, true, true, true}}) {
        SCOPED_TRACE(c.Name);
        manager.SetExtendedBorders(c.Extended);
        TForm* form = MakeForm();
        form->SetDoubleBuffered(c.DoubleBuffered);
        auto* provider = new TsSkinProvider(form);
        // The form keeps its own colour, so the skin's face can be told from it.
        provider->SetUseGlobalColor(false);
        provider->SetDrawNonClientArea(c.SkinnedFrame);
        display.PumpMessages();
        SendMessage(form->Handle(), WM_NCACTIVATE, c.Active ? 1 : 0, 0);
        RedrawWindow(form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
        display.PumpMessages();
        ASSERT_EQ(provider->BorderForm() != nullptr, c.Extended);

        const TColor faceColor = ClientFace(*provider, c.Active);
        const std::uint32_t face = PixelOf(faceColor);
        ASSERT_NE(face & 0xFFFFFF, PixelOf(form->Color()) & 0xFFFFFF) << "the skin's face must differ from the form's";
        Differences skinned = Compare(*form, face);
        EXPECT_EQ(skinned.Face, 0) << "client pixels that are not the face";
        EXPECT_EQ(skinned.Label, 0) << "label pixels that are not its own over the face";
        EXPECT_EQ(skinned.Button, 0) << "speed button pixels that are not its own over the face";
        // The children told of what lies behind them hear of the same face.
        TsBackgroundRequest request;
        GetControlBackdrop(request, *form, false);
        EXPECT_EQ(request.Kind, 1);
        EXPECT_EQ(request.Color & 0xFFFFFF, static_cast<std::uint32_t>(ColorToRGB(faceColor)));

        manager.SetActive(false);
        display.PumpMessages();
        Differences plain = Compare(*form, PixelOf(form->Color()));
        EXPECT_EQ(plain.Face, 0) << "client pixels that are not the form's colour";
        EXPECT_EQ(plain.Label, 0);
        EXPECT_EQ(plain.Button, 0);
        // And the skin's face once the skin is back.
        manager.SetActive(true);
        display.PumpMessages();
        EXPECT_EQ(Compare(*form, face).Face, 0) << "client pixels that are not the face again";
        delete form;
    }
}

// The client follows the form's activation by itself: the other face is painted at once, and
// the children over it show the new face behind them.
TEST_F(FormClientTest, ClientTakesTheOtherFaceWhenTheFormIsActivatedOrDeactivated) {
    TForm* form = MakeForm();
    auto* provider = new TsSkinProvider(form);
    provider->SetUseGlobalColor(false);
    display.PumpMessages();
    ASSERT_NE(ClientFace(*provider, true), ClientFace(*provider, false));
    for (bool active : {false, true, false}) {
        SendMessage(form->Handle(), WM_NCACTIVATE, active ? 1 : 0, 0);
        display.PumpMessages();
        Differences shown = Compare(*form, PixelOf(ClientFace(*provider, active)));
        EXPECT_EQ(shown.Face, 0) << (active ? "active" : "inactive");
        EXPECT_EQ(shown.Label, 0) << (active ? "active" : "inactive");
        EXPECT_EQ(shown.Button, 0) << (active ? "active" : "inactive");
    }
    delete form;
}

// A windowless child that repaints alone invalidates its place without an erase: it is
// painted again over the face, the face around it stays.
TEST_F(FormClientTest, WindowlessChildRepaintsOverTheFaceWithoutAnErase) {
    TForm* form = MakeForm();
    auto* provider = new TsSkinProvider(form);
    display.PumpMessages();
    SendMessage(form->Handle(), WM_NCACTIVATE, 0, 0);
    display.PumpMessages();
    const std::uint32_t face = PixelOf(ClientFace(*provider, false));
    // Opaque, so its repaint asks for no erase.
    label->SetTransparent(false);
    label->SetColor(clYellow);
    display.PumpMessages();
    label->SetCaption("Pages 1 to 20");
    display.PumpMessages();
    Differences shown = Compare(*form, face);
    EXPECT_EQ(shown.Face, 0);
    EXPECT_EQ(shown.Label, 0);
    EXPECT_EQ(shown.Button, 0);
    delete form;
}

// A face with a gradient is held by the frame image, client part included: the client shows
// that part, the children are told of the image at the client's place in it, and a windowless
// child is painted over the gradient under it.
TEST_F(FormClientTest, GradientFaceComesFromTheFrameImage) {
    TForm* form = MakeForm();
    auto* provider = new TsSkinProvider(form);
    display.PumpMessages();
    auto& section = const_cast<TsGeneralData&>(FormSection(*provider));
    section.GradientPercent = section.HotGradientPercent = 100;
    section.GradientData = section.HotGradientData = "16711680;255;100;0;0";
    provider->SkinData().UpdateBackgroundKind(false);
    provider->SkinData().BackgroundDirty = true;
    RedrawWindow(form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
    display.PumpMessages();

    TBitmap& image = *provider->SkinData().CacheBitmap;
    const int x0 = provider->ClientOffsetX(), y0 = provider->ClientOffsetY();
    TsBackgroundRequest request;
    GetControlBackdrop(request, *form, false);
    ASSERT_EQ(request.Kind, 2);
    EXPECT_EQ(request.Bmp, &image);
    EXPECT_EQ(request.X, x0);
    EXPECT_EQ(request.Y, y0);

    auto shown = ShownClient(*form);
    int differing = 0, distinct = 0;
    const std::uint32_t first = PixelAt(image, x0, y0) & 0xFFFFFF;
    for (int y = 0; y < shown->Height(); ++y)
        for (int x = 0; x < shown->Width(); ++x) {
            if (Inside(label->BoundsRect(), x, y) || Inside(button->BoundsRect(), x, y)) continue;
            const std::uint32_t expected = PixelAt(image, x0 + x, y0 + y) & 0xFFFFFF;
            differing += (PixelAt(*shown, x, y) & 0xFFFFFF) != expected;
            distinct += expected != first;
        }
    EXPECT_EQ(differing, 0) << "client pixels that are not the image's";
    EXPECT_GT(distinct, shown->Width()) << "the face is a gradient, not one colour";
    // The transparent label shows the gradient under it wherever it has no text.
    int backdropShown = 0;
    for (int y = 0; y < label->Height(); ++y)
        for (int x = 0; x < label->Width(); ++x)
            backdropShown += (PixelAt(*shown, label->Left() + x, label->Top() + y) & 0xFFFFFF) ==
                             (PixelAt(image, x0 + label->Left() + x, y0 + label->Top() + y) & 0xFFFFFF);
    EXPECT_GT(backdropShown, label->Width() * label->Height() / 2);
    delete form;
}

}  // namespace
}  // namespace parch::test
