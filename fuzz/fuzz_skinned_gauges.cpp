// Skinned check boxes, gauges and status bars painted from hostile skin values and properties:
// glyph frame counts and bands, mask rectangles, ranges and progress, kinds, captions, spacings,
// image lists, light ticks, panel counts and widths. Every paint must end, allocate only what the
// control's size asks for, leave the gauge's progress inside its range and paint no more panels
// than a status bar's window holds.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "FuzzHarness.h"
#include "FuzzInput.h"
#include "base/Classes.h"
#include "framework/Application.h"
#include "framework/Forms.h"
#include "framework/ImgList.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/win/StatusBarClass.h"
#include "platform/win/WinApi.h"
#include "skin/controls/sCheckBox.h"
#include "skin/controls/sGauge.h"
#include "skin/controls/sStatusBar.h"
#include "skin/engine/sBitmapUtils.h"
#include "skin/engine/sSkinManager.h"

namespace parch::fuzzgauges {
namespace {

constexpr int kMaxSide = 300;
constexpr int kMaxTicks = 40;
constexpr int kMasterSide = 64;
constexpr std::size_t kMaxCaption = 200;

class Input : public fuzzing::FuzzInput {
public:
    using FuzzInput::FuzzInput;
    int Side() { return static_cast<int>(Byte() | (Byte() & 1) << 8) % (kMaxSide + 1); }
    int Int() { return static_cast<int>(static_cast<std::int32_t>(Number())); }
    std::string Text() {
        std::size_t length = std::min<std::size_t>(Byte(), kMaxCaption);
        std::string text;
        while (length-- > 0 && !Empty()) text.push_back(static_cast<char>(Byte()));
        return text;
    }
};

struct World {
    HeadlessDisplay display;
    TApplication app;
    TsSkinManager manager;
    TForm form{&app};
    World() {
        fuzzing::AbortOnProgramFaults(app);
        form.SetBounds(0, 0, 400, 300);
        form.Show();
    }
};

World& TheWorld() {
    static World* world = new World;  // lives for the whole run
    return *world;
}

TsGeneralData Section(const std::string& name, Input& in) {
    TsGeneralData section;
    section.SectionName = name;
    section.StateCount = in.Byte() % 4;
    section.Color = in.Word32();
    section.Transparency = in.Int();
    section.HotColor = section.Color;
    section.HotTransparency = section.Transparency;
    section.ReservedBoolean = in.Bit();
    section.StateProps[0].Color = section.Color;
    section.StateProps[0].Transparency = section.Transparency;
    return section;
}

// A mask cut from the master bitmap with hostile rectangle, frames and bands. The skin reader
// keeps a rectangle inside its picture; here its edges stray a little past the picture's, and
// may cross.
TsMaskData Mask(const std::string& section, const std::string& key, Input& in, TsSkinManager& manager) {
    TsMaskData mask;
    mask.SectionName = section;
    mask.KeyName = key;
    const auto edge = [&in] { return std::clamp(in.Int(), -kMasterSide / 4, kMasterSide + kMasterSide / 4); };
    mask.SourceRect = RECT{edge(), edge(), edge(), edge()};
    if (in.Bit()) mask.SourceRect = RECT{in.Byte() % 64, in.Byte() % 64, in.Byte() % 80, in.Byte() % 80};
    mask.FrameCount = static_cast<std::int16_t>(in.Number());
    mask.ExtraBands = static_cast<std::int16_t>(in.Number());
    mask.LeftWidth = static_cast<std::int16_t>(in.Number());
    mask.RightWidth = static_cast<std::int16_t>(in.Number());
    mask.TopWidth = static_cast<std::int16_t>(in.Number());
    mask.BottomWidth = static_cast<std::int16_t>(in.Number());
    mask.OwnerManager = &manager;
    return mask;
}

void LoadSkin(World& world, Input& in) {
    TsSkinTables& tables = world.manager.Tables();
    tables.Masks.clear();
    tables.Sections = {Section("CHECKBOX", in), Section("GAUGE", in), Section("PROGRESSH", in),
                       Section("PROGRESSV", in), Section("GLOBALINFO", in)};
    // Pixels from a seed: key colour, every alpha and mask value turn up.
    tables.MasterBitmap = NewPf32Bitmap(kMasterSide, kMasterSide);
    const std::uint32_t seed = in.Word32();
    for (int y = 0; y < kMasterSide; ++y)
        for (int x = 0; x < kMasterSide; ++x) {
            std::uint32_t pixel = seed * static_cast<std::uint32_t>(x * 64 + y + 1) ^ (seed >> (x % 17));
            reinterpret_cast<std::uint32_t*>(tables.MasterBitmap->ScanLine(y))[x] =
                (x + y) % 7 == 0 ? 0xFFFF00FFu : pixel;
        }
    tables.ConstData = TsSkinConstIndexes{};
    const char* glyphs[3] = {"BOXCHECKED", "BOXUNCHECKED", "BOXGRAYED"};
    for (int i = 0; i < 3; ++i) {
        tables.Masks.push_back(Mask("GLOBALINFO", glyphs[i], in, world.manager));
        tables.ConstData.CheckGlyph[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(tables.Masks.size() - 1);
    }
    tables.Masks.push_back(Mask("PROGRESSH", "LRGN", in, world.manager));
    tables.Masks.push_back(Mask("GAUGE", "BORDERSMASK", in, world.manager));
    world.manager.SkinData().SkinActive = true;
}

// Auto size follows a long caption, spacings and margins up to the largest window; painting
// such a box would only measure memory.
void KeepSmall(TsCheckBox& box) {
    if (box.Width() <= 4 * kMaxSide && box.Height() <= 4 * kMaxSide) return;
    box.SetAutoSize(false);
    box.SetBounds(box.Left(), box.Top(), kMaxSide, kMaxSide);
}

void PaintInto(TControl& control) {
    if (control.Width() <= 0 || control.Height() <= 0) return;
    auto target = NewPf32Bitmap(control.Width(), control.Height());
    control.Perform(WM_PAINT, reinterpret_cast<WPARAM>(target->Canvas().Handle()), 0);
}

void FuzzGauge(World& world, Input& in) {
    auto gauge = std::make_unique<TsGauge>(&world.form);
    gauge->SetParent(&world.form);
    gauge->SetBounds(in.Byte(), in.Byte(), in.Side(), in.Side());
    gauge->SetKind(static_cast<TsGaugeKind>(in.Byte() % 5));
    gauge->SetAnimated(in.Bit());
    gauge->SetShowText(in.Bit());
    gauge->SetCalcPercents(in.Bit());
    gauge->SetSuffix(in.Text());
    if (in.Bit()) gauge->SetProgressSkin(in.Bit() ? "PROGRESSV" : in.Text());
    for (int step = in.Byte() % 6; step > 0; --step) {
        try {
            switch (in.Byte() % 3) {
                case 0: gauge->SetMinValue(in.Int()); break;
                case 1: gauge->SetMaxValue(in.Int()); break;
                default: gauge->SetProgress(in.Int()); break;
            }
        } catch (const EInvalidOperation&) {}
        if (gauge->Progress() < gauge->MinValue() || gauge->Progress() > gauge->MaxValue()) {
            std::fprintf(stderr, "progress %d outside %d..%d\n", gauge->Progress(), gauge->MinValue(),
                         gauge->MaxValue());
            std::abort();
        }
        int percent = gauge->GetPercent();
        if (percent < 0 || percent > 100) {
            std::fprintf(stderr, "percentage %d\n", percent);
            std::abort();
        }
    }
    PaintInto(*gauge);
    for (int tick = in.Byte() % kMaxTicks; tick > 0; --tick) gauge->AnimationTick();
    PaintInto(*gauge);
}

void FuzzCheckBox(World& world, Input& in) {
    auto box = std::make_unique<TsCheckBox>(&world.form);
    box->SetParent(&world.form);
    box->SetAutoSize(in.Bit());
    box->SetCaption(in.Text());
    // Margins and indents are a program's few pixels either way: one in the millions sizes an
    // automatic box to the largest a window can be, whose every paint fills gigabytes.
    box->SetMargin(in.Int() % kMaxSide);
    box->SetTextIndent(in.Int() % kMaxSide);
    box->SetWordWrap(in.Bit());
    box->SetAllowGrayed(in.Bit());
    box->SetAlignment(in.Bit() ? taLeftJustify : taRightJustify);
    if (in.Bit()) {
        TBitmap glyph(in.Byte() % 80, in.Byte() % 40, pf32bit);
        box->SetGlyphUnChecked(&glyph);
        box->SetGlyphChecked(&glyph);
    }
    box->SetBounds(in.Byte(), in.Byte(), in.Side(), in.Side());
    // An image list of any frame size, empty or not, and indexes it may not have.
    std::unique_ptr<TCustomImageList> images;
    if (in.Bit()) {
        images = std::make_unique<TCustomImageList>(nullptr, in.Byte() % 80, in.Byte() % 40);
        for (int count = in.Byte() % 3; count > 0; --count) {
            TBitmap picture(images->Width(), images->Height(), pf32bit);
            images->Add(&picture, nullptr);
        }
        box->SetImages(images.get());
        box->SetImgChecked(static_cast<int>(in.Number()));
        box->SetImgUnchecked(static_cast<int>(in.Number()));
    }
    KeepSmall(*box);
    box->HandleNeeded();
    for (int step = in.Byte() % 8; step > 0; --step) {
        switch (in.Byte() % 4) {
            case 0: box->Perform(WM_LBUTTONDOWN, MK_LBUTTON, static_cast<LPARAM>(in.Word32())); break;
            case 1: box->Perform(WM_LBUTTONUP, 0, static_cast<LPARAM>(in.Word32())); break;
            case 2: box->Perform(WM_KEYDOWN, VK_SPACE, 0); break;
            default: box->Perform(WM_KEYUP, VK_SPACE, 0); break;
        }
        KeepSmall(*box);  // a new state sizes the box again
        PaintInto(*box);
    }
    PaintInto(*box);
    box->SetImages(nullptr);
}

// The status bar's own sections and images, from hostile values, beside the common ones.
void AddStatusBarSkin(World& world, Input& in) {
    TsSkinTables& tables = world.manager.Tables();
    tables.Sections.push_back(Section("STATUSBAR", in));
    tables.Sections.push_back(Section("DIVIDER", in));
    if (in.Bit()) tables.Masks.push_back(Mask("STATUSBAR", "STATUSPANELMASK", in, world.manager));
    tables.Masks.push_back(Mask("DIVIDER", "BORDERSMASK", in, world.manager));
    tables.Masks.push_back(Mask("GLOBALINFO", "GRIPIMAGE", in, world.manager));
    tables.ConstData.GripImage = static_cast<int>(tables.Masks.size()) - 1;
}

void FuzzStatusBar(World& world, Input& in) {
    AddStatusBarSkin(world, in);
    auto bar = std::make_unique<TsStatusBar>(&world.form);
    bar->SetParent(&world.form);
    bar->SetBounds(in.Byte(), in.Byte(), in.Side(), in.Side() % 64);
    bar->SetBorderWidth(in.Byte() % 6);
    bar->SetSizeGrip(in.Bit());
    bar->SetSimpleText(in.Text());
    {
        TUpdateGuard update(bar->Panels());
        // More panels than a window holds; widths kept where the framework's own sum of the
        // panels' edges does not overflow.
        for (int count = in.Bit() ? in.Byte() % 8 : 200 + in.Byte() * 2; count > 0; --count) {
            TStatusPanel* panel = bar->Panels().Add();
            panel->SetWidth(static_cast<int>(in.Number() % (1 << 22)));
            panel->SetStyle(in.Byte() % 4 == 0 ? psOwnerDraw : psText);
            panel->SetAlignment(static_cast<TAlignment>(in.Byte() % 3));
            if (in.Bit()) panel->SetText(in.Text());
        }
    }
    int drawn = 0;
    bar->OnDrawPanel = [&drawn](TStatusBar* sender, TStatusPanel*, const RECT& r) {
        ++drawn;
        sender->Canvas().FillRect(r);
    };
    for (int step = in.Byte() % 4; step >= 0; --step) {
        bar->SetSimplePanel(in.Bit());
        bar->SkinData().BackgroundDirty = in.Bit();
        drawn = 0;
        if (bar->Width() > 0 && bar->Height() > 0) {
            auto target = NewPf32Bitmap(bar->Width(), bar->Height());
            bar->Perform(in.Bit() ? WM_PRINT : WM_PAINT, reinterpret_cast<WPARAM>(target->Canvas().Handle()),
                         PRF_CLIENT | PRF_NONCLIENT);
        }
        // A paint prepares the cache at most twice (a print and the paint it runs).
        if (drawn > 2 * kStatusBarMaxParts) {
            std::fprintf(stderr, "%d panels drawn in one paint\n", drawn);
            std::abort();
        }
    }
}

}  // namespace
}  // namespace parch::fuzzgauges

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace parch::fuzzgauges;
    World& world = TheWorld();
    Input in(data, size);
    LoadSkin(world, in);
    if (in.Bit())
        FuzzGauge(world, in);
    else
        FuzzCheckBox(world, in);
    if (in.Bit()) FuzzStatusBar(world, in);
    return 0;
}
