// The frame adapter: where it may be placed, the skin commands the frame answers through it,
// the frame painted in its section over the form's backdrop with children on it (on the headless
// screen, printed and on an X screen), and what a skin removal and the adapter's or the frame's
// end leave behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/Application.h"
#include "framework/StdCtrls.h"
#include "platform/display/PngFile.h"
#include "platform/win/Compositor.h"
#include "skin/controls/sFrameAdapter.h"
#include "skin/controls/sPanel.h"
#include "skin/engine/sSectionPaint.h"
#include "skin/engine/sSkinManager.h"
#include "skin/frames/sSkinProvider.h"
#include "tests/platform/display/OnScreenCheck.h"
#include "tests/skin/controls/SkinnedControlFixtures.h"
#include "tests/skin/engine/PaintFixtures.h"
#include "tests/skin/engine/PicturePath.h"

namespace parch {
namespace {

// A windowed child that records the skin commands its parent passes on.
class CommandRecorder : public TWinControl {
public:
    using TWinControl::TWinControl;
    std::vector<int> Commands;

protected:
    // It counts as skinned, so skin changes are handed to it rather than to its children.
    void WndProc(TMessage& message) override {
        if (message.Msg == SkinCommandMessage) Commands.push_back(SkinCommandOf(message.WParam));
        if (message.Msg == SkinCommandMessage && SkinCommandOf(message.WParam) == scIsSkinned) {
            message.Result = 1;
            return;
        }
        TWinControl::WndProc(message);
    }
};

class FrameAdapterFixture : public FormFixture {
protected:
    void SetUp() override {
        test::LoadInternalSkin(manager);
        form = MakeForm(300, 220);
        frame = Child<TFrame>(form, 20, 20, 240, 160);
        adapter = new TsFrameAdapter(frame);
        recorder = Child<CommandRecorder>(frame, 150, 100, 60, 40);
        panel = Child<TsPanel>(frame, 12, 12, 90, 40);
        panel->SetCaption("On the frame");
        Show(form);
    }

    LRESULT Ask(TControl* control, int command, LPARAM lParam = 0) {
        return control->Perform(SkinCommandMessage, SkinCommandWParam(command), lParam);
    }
    LPARAM Manager() { return reinterpret_cast<LPARAM>(&manager); }

    TsSkinManager manager;
    TForm* form = nullptr;
    TFrame* frame = nullptr;
    TsFrameAdapter* adapter = nullptr;
    CommandRecorder* recorder = nullptr;
    TsPanel* panel = nullptr;
};

TEST(FrameAdapterPlacement, OnlyAFrameTakesTheAdapter) {
    TApplication app;
    TPanel notAFrame(nullptr);
    try {
        TsFrameAdapter adapter(&notAFrame);
        FAIL() << "placed on a panel";
    } catch (const EComponentError& error) {
        EXPECT_EQ(std::string(error.what()), "TsFrameAdapter adapter must be placed on the handled frame");
    }
    EXPECT_EQ(notAFrame.ComponentCount(), 0);  // the failed adapter is not left among its components
}

class FrameOnSkinnedForm : public test::SkinnedForm {};

// Form skinning makes the adapter by its registered class for a frame it finds on a skinned form.
TEST_F(FrameOnSkinnedForm, GetsTheAdapterOnce) {
    RegisterFrameAdapterClass();
    ShowSkinnedForm(300, 200);
    TFrame* frame = Child<TFrame>(form, 10, 10, 200, 120);
    frame->HandleNeeded();
    new TsSkinProvider(form);
    display.PumpMessages();
    form->Perform(SkinCommandMessage, SkinCommandWParam(scRefreshFromSkin), reinterpret_cast<LPARAM>(&manager));
    display.PumpMessages();
    std::vector<TsFrameAdapter*> adapters;
    for (int i = 0; i < frame->ComponentCount(); ++i)
        if (auto* adapter = dynamic_cast<TsFrameAdapter*>(frame->Components(i))) adapters.push_back(adapter);
    ASSERT_EQ(adapters.size(), 1u);
    EXPECT_EQ(adapters[0]->SkinData().SkinSection(), "GROUPBOX");
    EXPECT_EQ(frame->Perform(SkinCommandMessage, SkinCommandWParam(scIsSkinned), 0), 1);
}

TEST_F(FrameAdapterFixture, AnswersTheSkinCommandsOfItsChildren) {
    TacSectionInfo info;
    Ask(frame, scGetSection, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.Index, GetSectionIndex(manager.Tables(), "GROUPBOX"));
    EXPECT_EQ(adapter->SkinData().ControlKind, 226);
    EXPECT_EQ(Ask(frame, scIsSkinned), 1);
    EXPECT_EQ(Ask(frame, scGetApplication), reinterpret_cast<LRESULT>(Application));

    // The frame's colour as its children ask for it: the section's, mixed with what lies behind.
    const TsGeneralData* section = adapter->SkinData().Section();
    ASSERT_NE(section, nullptr);
    auto colour = static_cast<TColor>(Ask(frame, scGetBackgroundColor));
    if (section->Transparency == 0) {
        EXPECT_EQ(colour, static_cast<TColor>(section->Color));
    }

    // Skin changes of its own manager reach the children; another manager's do not.
    TsSkinManager other;
    struct Case {
        int command;
        LPARAM from;
        bool passedOn;
    };
    const Case cases[] = {
        {scSkinLoaded, Manager(), true},
        {scRefreshFromSkin, Manager(), true},
        {scSkinLoaded, reinterpret_cast<LPARAM>(&other), false},
        {scRefreshFromSkin, reinterpret_cast<LPARAM>(&other), false},
    };
    for (const Case& c : cases) {
        recorder->Commands.clear();
        Ask(frame, c.command, c.from);
        bool reached =
            std::find(recorder->Commands.begin(), recorder->Commands.end(), c.command) != recorder->Commands.end();
        EXPECT_EQ(reached, c.passedOn) << "command " << c.command << (c.passedOn ? " own" : " other");
    }
}

TEST_F(FrameAdapterFixture, AnswersItsColourAsItIsPainted) {
    // A partly transparent frame answers each channel moved from the section colour towards the
    // parent's by TRANSPARENCY/256 (the colour query weighs by 256, painting by percent), a fully
    // transparent one the parent's answer.
    TsGeneralData& section = manager.Tables().Sections[static_cast<size_t>(adapter->SkinData().SectionIndex)];
    section.Color = RGB(200, 40, 120);
    auto behind = static_cast<COLORREF>(Ask(form, scGetBackgroundColor));
    if (behind == static_cast<COLORREF>(TransparentKey)) behind = ColorToRGB(form->Color());
    struct Case {
        int transparency;
        double behindShare;
    };
    const Case cases[] = {{0, 0.0}, {50, 50.0 / 256}, {100, 1.0}};
    for (const Case& c : cases) {
        section.Transparency = c.transparency;
        auto answer = static_cast<COLORREF>(Ask(frame, scGetBackgroundColor));
        auto channel = [&](int (*part)(COLORREF)) {
            return part(section.Color) + c.behindShare * (part(behind) - part(section.Color));
        };
        EXPECT_NEAR(GetRValue(answer), channel([](COLORREF v) { return int{GetRValue(v)}; }), 1.0) << c.transparency;
        EXPECT_NEAR(GetGValue(answer), channel([](COLORREF v) { return int{GetGValue(v)}; }), 1.0) << c.transparency;
        EXPECT_NEAR(GetBValue(answer), channel([](COLORREF v) { return int{GetBValue(v)}; }), 1.0) << c.transparency;
    }
}

// A frame whose face is drawn from the skin (a texture here) answers no flat colour, so that its
// children take its picture; a plain one answers its section colour.
TEST_F(FrameAdapterFixture, ATexturedFrameAnswersNoFlatColour) {
    TsGeneralData& section = manager.Tables().Sections[static_cast<size_t>(adapter->SkinData().SectionIndex)];
    section.Color = RGB(200, 40, 120);
    section.Transparency = 0;
    section.GradientPercent = 0;
    struct Case {
        int imagePercent;
        COLORREF expected;
    };
    for (const Case& c : {Case{50, static_cast<COLORREF>(TransparentKey)}, Case{0, RGB(200, 40, 120)}}) {
        section.ImagePercent = c.imagePercent;
        adapter->SkinData().UpdateBackgroundKind(false);
        EXPECT_EQ(static_cast<COLORREF>(Ask(frame, scGetBackgroundColor)), c.expected) << c.imagePercent;
    }
}

TEST_F(FrameAdapterFixture, PaintingWaitsWhileTheFrameIsUpdating) {
    TsCommonData& data = adapter->SkinData();
    struct Case {
        int command;
        int subArgument;
        bool updating;
    };
    const Case cases[] = {{scSetUpdating, 1, true}, {scSetUpdating, 0, false}};
    for (const Case& c : cases) {
        recorder->Commands.clear();
        frame->Perform(SkinCommandMessage, SkinCommandWParam(c.command, c.subArgument), 0);
        EXPECT_EQ(data.PaintSuspended, c.updating);
        EXPECT_EQ(recorder->Commands, std::vector<int>{scSetUpdating}) << "every child is told";
        bool plain = (data.StateFlags & sfPlainBackground) != 0;
        EXPECT_EQ(Ask(frame, scMustPaintingWait), c.updating && !plain ? 1 : 0);
    }
    // A frame that waits is painted and its children refreshed once painting resumes.
    frame->Perform(SkinCommandMessage, SkinCommandWParam(scSetUpdating, 1), 0);
    Ask(frame, scResumePainting);
    EXPECT_FALSE(data.PaintSuspended);
}

// While the cache is to be kept (skin command 9), a frame marked out of date shows its kept
// picture; once released, it rebuilds.
TEST_F(FrameAdapterFixture, AKeptCacheIsShownUntilReleased) {
    TsCommonData& data = adapter->SkinData();
    data.SetSkinSection("FORMTITLE");  // a gradient: painted through the cache
    data.UpdateIndexes();
    data.BackgroundDirty = true;
    frame->Invalidate();
    display.PumpMessages();
    ASSERT_TRUE(data.NeedsSkinPainting());
    ASSERT_NE(data.CacheBitmap, nullptr);
    const std::uint32_t marker = 0xFF123456u;
    const int x = 4, y = frame->Height() - 4;  // a corner clear of the children
    for (bool kept : {true, false}) {
        SCOPED_TRACE(kept ? "kept" : "released");
        frame->Perform(SkinCommandMessage, SkinCommandWParam(scSetUrgentPainting, kept ? 1 : 0), 0);
        test::PixelAt(*data.CacheBitmap, x, y) = marker;
        data.BackgroundDirty = true;
        RedrawWindow(frame->Handle(), nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE);
        display.PumpMessages();
        auto shown = test::ScreenImage(*form, *frame);
        EXPECT_EQ((test::PixelAt(*shown, x, y) & 0xFFFFFF) == (marker & 0xFFFFFF), kept);
    }
}

// A cached frame's hue and saturation turn its face as they turn any other skinned control's:
// the frame shows the face its untinted twin would show, turned.
TEST_F(FrameAdapterFixture, ACachedFaceTakesTheFramesHueAndSaturation) {
    TsCommonData& data = adapter->SkinData();
    data.SetSkinSection("FORMTITLE");  // a gradient: painted through the cache
    data.UpdateIndexes();
    ASSERT_TRUE(data.NeedsSkinPainting());
    auto untintedFace = [&] {
        auto bitmap = NewPf32Bitmap(frame->Width(), frame->Height());
        PaintControlFaceOnParent(data, *form, 0, RECT{0, 0, frame->Width(), frame->Height()},
                                 POINT{frame->Left(), frame->Top()}, *bitmap, true);
        return bitmap;
    };
    auto untinted = untintedFace();
    struct Case {
        int hue;
        int saturation;
    };
    const Case cases[] = {{120, 0}, {0, -100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "hue " << c.hue << " saturation " << c.saturation);
        data.HUEOffset = c.hue;
        data.Saturation = c.saturation;
        auto expected = untintedFace();
        ApplyHueAndSaturation(data, *expected);
        ASSERT_GT(test::DifferingPixels(*expected, *untinted), 0) << "the tint must show on this face";
        data.BackgroundDirty = true;
        RedrawWindow(frame->Handle(), nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE);
        display.PumpMessages();
        auto shown = test::ScreenImage(*form, *frame);
        const int x = 4, y = frame->Height() - 4;  // a corner clear of the children
        EXPECT_EQ(test::PixelAt(*shown, x, y) & 0xFFFFFF, test::PixelAt(*expected, x, y) & 0xFFFFFF);
        EXPECT_EQ(test::PixelAt(*shown, frame->Width() / 2, 4) & 0xFFFFFF,
                  test::PixelAt(*expected, frame->Width() / 2, 4) & 0xFFFFFF);
    }
}

TEST_F(FrameAdapterFixture, PaintsTheSectionOverTheFormsBackdropAroundItsChildren) {
    struct Case {
        const char* section;
        bool cached;  // a gradient section paints through the cache, a plain one flat
    };
    const Case cases[] = {{"GROUPBOX", false}, {"FORMTITLE", true}};
    auto inside = [](const TControl* child, int x, int y) {
        return x >= child->Left() && x < child->Left() + child->Width() && y >= child->Top() &&
               y < child->Top() + child->Height();
    };
    COLORREF face = ColorToRGB(clBtnFace);
    const std::uint32_t unskinned = (GetRValue(face) << 16) | (GetGValue(face) << 8) | GetBValue(face);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        TsCommonData& data = adapter->SkinData();
        data.SetSkinSection(c.section);
        data.UpdateIndexes();
        data.BackgroundDirty = true;
        RedrawWindow(frame->Handle(), nullptr, nullptr, RDW_FRAME | RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN);
        display.PumpMessages();
        ASSERT_TRUE(data.IsSkinned());
        EXPECT_EQ(data.NeedsSkinPainting(), c.cached);

        // What the frame should show: its face for the normal state over the form's backdrop.
        auto expected = NewPf32Bitmap(frame->Width(), frame->Height());
        PaintControlFaceOnParent(data, *form, 0, RECT{0, 0, frame->Width(), frame->Height()},
                                 POINT{frame->Left(), frame->Top()}, *expected, true);
        auto shown = test::ScreenImage(*form, *frame);
        // WM_PRINT puts into the caller's DC what the screen shows (not onto the screen).
        auto printed = NewPf32Bitmap(frame->Width(), frame->Height());
        frame->Perform(WM_PRINT, reinterpret_cast<WPARAM>(printed->Canvas().Handle()), PRF_CLIENT);
        int shownDiffering = 0;
        int printedDiffering = 0;
        int plain = 0;
        for (int y = 0; y < frame->Height(); ++y)
            for (int x = 0; x < frame->Width(); ++x) {
                if (inside(panel, x, y) || inside(recorder, x, y)) continue;
                std::uint32_t want = test::PixelAt(*expected, x, y) & 0xFFFFFF;
                shownDiffering += want != (test::PixelAt(*shown, x, y) & 0xFFFFFF);
                printedDiffering += want != (test::PixelAt(*printed, x, y) & 0xFFFFFF);
                plain += want == unskinned;
            }
        EXPECT_EQ(shownDiffering, 0);
        EXPECT_EQ(printedDiffering, 0);
        EXPECT_LT(plain, frame->Width() * frame->Height() / 2) << "the face must not be the unskinned colour";

        // The skinned panel on the frame paints itself over it: its caption shows.
        auto panelPixels = test::ScreenImage(*form, *panel);
        auto panelReference = NewPf32Bitmap(panel->Width(), panel->Height());
        PaintControlFaceOnParent(panel->SkinData(), *frame, 0, RECT{0, 0, panel->Width(), panel->Height()},
                                 POINT{panel->Left(), panel->Top()}, *panelReference, true);
        EXPECT_GT(test::DifferingPixels(*panelPixels, *panelReference), 0) << "the caption is missing";

        HBITMAP picture = CaptureWindow(form->Handle());
        EXPECT_TRUE(SavePng(picture, parch::test::PicturePath(std::string("frame_adapter_") + c.section + ".png")));
        // The same form on a private X screen through the SDL display looks the same.
        if (onscreen::Xvfb::Installed()) {
            EXPECT_EQ(onscreen::CompareWithScreen(form->Handle(), picture, std::string("frame_adapter_") + c.section),
                      "");
        }
        DeleteObject(picture);
    }
}

// A frame whose own window procedure keeps the skin commands it is left.
class CommandKeepingFrame : public TFrame {
public:
    using TFrame::TFrame;
    std::vector<int> Commands;

protected:
    void WndProc(TMessage& message) override {
        if (message.Msg == SkinCommandMessage) Commands.push_back(SkinCommandOf(message.WParam));
        TFrame::WndProc(message);
    }
};

// The start and end of a scroll are skin commands like any other: the skin takes them while it
// is on, and only a frame it does not skin handles them itself.
TEST_F(FrameAdapterFixture, ScrollCommandsReachTheFrameItselfOnlyWhileItIsNotSkinned) {
    auto* own = Child<CommandKeepingFrame>(form, 20, 190, 100, 20);
    new TsFrameAdapter(own);
    display.PumpMessages();
    for (bool skinOn : {true, false}) {
        manager.SetActive(skinOn);
        display.PumpMessages();
        for (int command : {scScrollNotify1, scScrollNotify2}) {
            own->Commands.clear();
            Ask(own, command);
            EXPECT_EQ(std::count(own->Commands.begin(), own->Commands.end(), command), skinOn ? 0 : 1)
                << "command " << command << (skinOn ? " with the skin on" : " with the skin off");
        }
    }
}

TEST_F(FrameAdapterFixture, SkinRemovalFreesOnlyTheScrollAdapter) {
    ASSERT_NE(adapter->ScrollAdapter(), nullptr) << "a skinned frame draws its bars in the skin";
    for (int removal = 0; removal < 2; ++removal) {
        Ask(frame, scSkinRemoved, Manager());
        EXPECT_EQ(adapter->ScrollAdapter(), nullptr) << removal;
        EXPECT_TRUE(adapter->Subclassing()) << removal;
        EXPECT_EQ(Ask(frame, scIsSkinned), 1) << removal;
    }
}

TEST_F(FrameAdapterFixture, TheFrameHandlesItsMessagesAloneOnceTheAdapterGoes) {
    // Another subclasser joins after the adapter and must outlive it in the chain.
    int seen = 0;
    TWindowProcChain::Link later = frame->WindowProcChain().Join([&](TMessage& message, const TWndMethod& inherited) {
        if (message.Msg == WM_USER + 7) ++seen;
        inherited(message);
    });
    delete adapter;
    adapter = nullptr;
    EXPECT_EQ(Ask(frame, scIsSkinned), 0);
    frame->Perform(WM_USER + 7);
    EXPECT_EQ(seen, 1);
    frame->Invalidate();
    display.PumpMessages();  // paints unskinned without the adapter
}

TEST_F(FrameAdapterFixture, DestroyingTheFrameTakesTheAdapterAlong) {
    delete frame;  // owns the adapter; nothing of the frame may be touched once it is going
    frame = nullptr;
    display.PumpMessages();
    EXPECT_EQ(form->ControlCount(), 0);
}

}  // namespace
}  // namespace parch
