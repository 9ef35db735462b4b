// The skin data of skinned controls: section names and defaults, the answers to skin commands
// on fake controls, background colours and requests through skinned and unskinned parents, and
// the messages every skinned control shares.

#include <gtest/gtest.h>

#include <memory>

#include "framework/Application.h"
#include "framework/FormDescription.h"
#include "framework/Forms.h"
#include "framework/Menus.h"
#include "framework/StdCtrls.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/win/Messages.h"
#include "platform/win/WinMessages.h"
#include "skin/engine/sControlQueries.h"
#include "skin/engine/sSkinEngineClasses.h"
#include "tests/skin/engine/CommonDataFixtures.h"
#include "tests/skin/engine/SkinnedFormFixtures.h"

namespace parch {
namespace {

using test::MakeSection;
using test::TsGraphic;
using test::TsPanel;

class CommonData : public ::testing::Test {
protected:
    void SetUp() override {
        test::LoadSections(manager, {MakeSection("PANEL", 0x00FF0000, 0), MakeSection("EDIT", 0x00FFFFFF, 0),
                                     MakeSection("CLEAR", 0x00000000, 100), MakeSection("HALF", 0x00000000, 50),
                                     MakeSection("SHADED", 0x00000000, 0, 50), MakeSection("RED", 0x000000FF, 0)});
        form.SetBounds(0, 0, 300, 200);
        form.Show();
    }

    TsPanel* AddPanel(TWinControl& parent, const std::string& section, RECT bounds = {10, 20, 110, 70}) {
        auto* panel = new TsPanel(&form, 51);
        panel->SetParent(&parent);
        panel->SetBoundsRect(bounds);
        panel->SkinData.SetSkinSection(section);
        return panel;
    }

    HeadlessDisplay display;
    TApplication app;
    TsSkinManager manager;
    TForm form{&app};
};

TEST_F(CommonData, SectionNamesAreUpperCasedAndDefaultByKind) {
    // A fresh control's empty name is named too.
    TsPanel fresh(&form, 0);
    fresh.SkinData.SetSkinSection("");
    EXPECT_EQ(fresh.SkinData.SkinSection(), "UNKNOWN");

    TsPanel panel(&form, 0);
    panel.SkinData.SetSkinSection("Edit");
    EXPECT_EQ(panel.SkinData.SkinSection(), "EDIT");
    EXPECT_EQ(panel.SkinData.SectionIndex, 1);
    panel.SkinData.SetSkinSection("");
    EXPECT_EQ(panel.SkinData.SkinSection(), "UNKNOWN");
    EXPECT_EQ(panel.SkinData.SectionIndex, -1);

    struct Case {
        int kind;
        const char* section;
    };
    for (Case c : {Case{3, "EDIT"}, Case{58, "PANEL_LOW"}, Case{165, "TRACKBAR"}, Case{300, "TSPANEL"}}) {
        TsPanel fresh(&form, c.kind);
        fresh.SkinData.Loaded();
        EXPECT_EQ(fresh.SkinData.SkinSection(), c.section) << "kind " << c.kind;
    }
}

TEST_F(CommonData, ChangingTheSectionTellsAParentedHostOnce) {
    TsPanel* panel = AddPanel(form, "PANEL");
    panel->Commands.clear();
    panel->SkinData.SetSkinSection("RED");
    panel->SkinData.SetSkinSection("RED");
    panel->SkinData.SetSkinSection("NOSUCH");
    EXPECT_EQ(panel->Commands, (std::vector<int>{scRefreshFromSkin, scSkinRemoved}));
}

TEST_F(CommonData, CommandAnswers) {
    TsPanel* panel = AddPanel(form, "PANEL");
    TsCommonData& data = panel->SkinData;
    data.StateFlags = 0x0801;
    struct Case {
        const char* what;
        int command;
        int subArgument;
        LPARAM lParam;
        LRESULT expected;
    };
    HDC printTarget = reinterpret_cast<HDC>(0x1234);
    const Case cases[] = {
        {"skinned", scIsSkinned, 0, 0, 1},
        {"state flags", scBackgroundKind, 0, 0, 0x0801},
        {"own data", scGetCommonData, 0, 0, reinterpret_cast<LRESULT>(&data)},
        {"must wait while dirty", scMustPaintingWait, 0, 0, 1},
        {"partly outside", scIsPartlyOutside, 0, 0, 1},
        {"section colour", scGetBackgroundColor, 0, 0, 0x00FF0000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            SendMessage(panel->Handle(), SkinCommandMessage, SkinCommandWParam(c.command, c.subArgument), c.lParam),
            c.expected)
            << c.what;

    SendMessage(panel->Handle(), SkinCommandMessage, SkinCommandWParam(scSetUpdating, 1), 0);
    EXPECT_TRUE(data.PaintSuspended);
    SendMessage(panel->Handle(), SkinCommandMessage, SkinCommandWParam(scSetUpdating, 0), 0);
    EXPECT_FALSE(data.PaintSuspended);
    SendMessage(panel->Handle(), SkinCommandMessage, SkinCommandWParam(scSetUrgentPainting, 1), 0);
    EXPECT_TRUE(data.PaintUrgent);
    SendMessage(panel->Handle(), SkinCommandMessage, SkinCommandWParam(scPrinting),
                reinterpret_cast<LPARAM>(printTarget));
    EXPECT_EQ(data.PrintTarget, printTarget);
    EXPECT_NE(data.StateFlags & sfPrinting, 0);
    SendMessage(panel->Handle(), SkinCommandMessage, SkinCommandWParam(scPrinting), 0);
    EXPECT_EQ(data.PrintTarget, nullptr);
    EXPECT_EQ(data.StateFlags & sfPrinting, 0);

    // Recomputing the background kind answers as handled without a result.
    TMessage recompute{SkinCommandMessage, SkinCommandWParam(scBackgroundKind), 1, 77};
    EXPECT_TRUE(HandleSkinCommand(recompute, &data));
    EXPECT_EQ(recompute.Result, 77);

    TacSectionInfo info;
    info.Index = 5;
    TsPanel unskinned(&form, 0);
    unskinned.SkinData.SetSkinSection("NOSUCH");
    TMessage ask{SkinCommandMessage, SkinCommandWParam(scGetSection), reinterpret_cast<LPARAM>(&info), 0};
    EXPECT_TRUE(HandleSkinCommand(ask, &unskinned.SkinData));
    EXPECT_EQ(info.Index, -1);
    info.Name = "edit";
    TMessage take{SkinCommandMessage, SkinCommandWParam(scTakeSection), reinterpret_cast<LPARAM>(&info), 0};
    EXPECT_FALSE(HandleSkinCommand(take, &unskinned.SkinData));
    EXPECT_EQ(unskinned.SkinData.SkinSection(), "EDIT");
}

TEST_F(CommonData, SkinLoadAndRemovalActOnlyForTheOwnManager) {
    auto* edit = new TEdit(&form);
    edit->SetParent(&form);
    TsCommonData data(edit, true);
    data.ControlKind = 3;
    data.SetSkinSection("EDIT");
    data.CacheBitmap->SetSize(20, 10);
    edit->SetColor(clRed);
    TsSkinManager other;

    TMessage removedElsewhere{SkinCommandMessage, SkinCommandWParam(scSkinRemoved), reinterpret_cast<LPARAM>(&other),
                              0};
    HandleSkinCommand(removedElsewhere, &data);
    EXPECT_EQ(data.SectionIndex, 1);
    EXPECT_EQ(data.CacheBitmap->Width(), 20);
    EXPECT_EQ(edit->Color(), clRed);

    TMessage removed{SkinCommandMessage, SkinCommandWParam(scSkinRemoved), reinterpret_cast<LPARAM>(&manager), 0};
    EXPECT_FALSE(HandleSkinCommand(removed, &data));
    EXPECT_EQ(data.SectionIndex, -1);
    EXPECT_TRUE(data.PaintSuspended);
    EXPECT_EQ(data.CacheBitmap->Width(), 0);
    EXPECT_EQ(edit->Color(), clWindow);
    EXPECT_EQ(edit->Font().Color(), clWindowText);

    SkinApplying = true;
    TMessage loaded{SkinCommandMessage, SkinCommandWParam(scSkinLoaded), reinterpret_cast<LPARAM>(&manager), 0};
    HandleSkinCommand(loaded, &data);
    EXPECT_EQ(data.SectionIndex, 1);
    EXPECT_FALSE(SkinApplying);
}

// A control given a second manager of its own hears that manager's skin go when the manager is
// freed first, and forgets it: the control is not skinned by a manager on its way out, and what
// it reaches afterwards is the default manager, not the freed one.
TEST_F(CommonData, AManagerFreedFirstIsForgottenByItsControls) {
    auto other = std::make_unique<TsSkinManager>();
    test::LoadSections(*other, {MakeSection("PANEL", 0x0000FF00, 0)});
    TsPanel* panel = AddPanel(form, "PANEL");
    panel->SkinData.SetSkinManager(other.get());
    ASSERT_EQ(panel->SkinData.SkinManager(), other.get());
    ASSERT_TRUE(panel->SkinData.IsSkinned());

    other->Destroying();
    EXPECT_FALSE(panel->SkinData.IsSkinned()) << "a manager being destroyed skins nothing";
    other.reset();
    EXPECT_EQ(panel->SkinData.SkinManager(), nullptr);
    EXPECT_EQ(panel->SkinData.GetSkinManager(), &manager);
    // The control goes on with the default manager's skin.
    panel->SkinData.UpdateIndexes();
    EXPECT_TRUE(panel->SkinData.IsSkinned());
}


// The same when the second manager has no skin on at the time it is freed: it never had one, or
// it was switched off first. Nothing is broadcast then, yet the control must not keep the
// pointer (reading it afterwards reads freed memory).
TEST_F(CommonData, AManagerFreedWithoutASkinIsForgottenByItsControls) {
    struct Case {
        const char* name;
        bool loadThenSwitchOff;
    } cases[] = {{"never skinned", false}, {"switched off", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto other = std::make_unique<TsSkinManager>();
        TsPanel* panel = AddPanel(form, "PANEL");
        panel->SkinData.SetSkinManager(other.get());
        if (c.loadThenSwitchOff) {
            test::LoadSections(*other, {MakeSection("PANEL", 0x0000FF00, 0)});
            panel->SkinData.UpdateIndexes();
            ASSERT_TRUE(panel->SkinData.IsSkinned());
            other->SetActive(false);
        }
        ASSERT_FALSE(other->SkinData().SkinActive);
        ASSERT_EQ(panel->SkinData.SkinManager(), other.get());

        other.reset();
        EXPECT_EQ(panel->SkinData.SkinManager(), nullptr);
        EXPECT_EQ(panel->SkinData.GetSkinManager(), &manager);
        panel->SkinData.UpdateIndexes();
        EXPECT_TRUE(panel->SkinData.IsSkinned());
        delete panel;
    }
}

// A description gives a control another manager by the manager's name, found among the
// components of the control's form; a name that is no manager there is refused.
TEST_F(CommonData, ADescriptionNamesTheControlsManager) {
    auto* other = new TsSkinManager(&form);
    other->SetName("sSkinManager2");
    test::LoadSections(*other, {MakeSection("PANEL", 0x0000FF00, 0)});
    TsPanel* panel = AddPanel(form, "PANEL");
    SetPropertyText(*panel, "SkinData.SkinManager", "sSkinManager2");
    EXPECT_EQ(panel->SkinData.SkinManager(), other);
    EXPECT_EQ(GetPropertyText(*panel, "SkinData.SkinManager"), "sSkinManager2");
    EXPECT_THROW(SetPropertyText(*panel, "SkinData.SkinManager", "nowhere"), EPropertyAccessError);
    EXPECT_EQ(panel->SkinData.SkinManager(), other);
    SetPropertyText(*panel, "SkinData.SkinManager", "");
    EXPECT_EQ(panel->SkinData.SkinManager(), nullptr);
}

// A panel whose description reaches its skin data, as the library's skinned controls' do.
class DescribedPanel : public TsPanel {
public:
    explicit DescribedPanel(TComponent* owner) : TsPanel(owner, 51) {}
    void SetPropertyText(const std::string& name, const std::string& value) override {
        const std::string prefix = "SkinData.";
        if (name.rfind(prefix, 0) == 0) return parch::SetPropertyText(SkinData, name.substr(prefix.size()), value);
        TsPanel::SetPropertyText(name, value);
    }
};

// A description may list the manager a control names after the control: the name is found once
// the whole description has been read. A name found nowhere still fails the reading.
TEST_F(CommonData, ADescriptionMayNameAManagerListedAfterTheControl) {
    RegisterSkinEngineClasses();
    RegisterComponentClass(
        "TsDescribedPanel",
        TComponentClass{[](TComponent* owner) -> TComponent* { return new DescribedPanel(owner); }, {}, {}});
    auto describe = [](const std::string& managerName) {
        return TComponentDescription{"TForm",
                                     "DescribedWith" + managerName,
                                     {},
                                     {},
                                     {{"TsDescribedPanel", "Panel", {{"SkinData.SkinManager", managerName}}, {}, {}},
                                      {"TsSkinManager", "LaterManager", {}, {}, {}}}};
    };
    auto* described = new TForm(&app);
    described->ReadDescription(describe("LaterManager"), {});
    auto* panel = dynamic_cast<DescribedPanel*>(described->FindComponent("Panel"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->SkinData.SkinManager(), described->FindComponent("LaterManager"));

    auto* failing = new TForm(&app);
    EXPECT_THROW(failing->ReadDescription(describe("Nowhere"), {}), EPropertyError);
}

// Taking the control's own manager away leaves it with the default manager and its skin; a
// section that no longer resolves leaves nothing of its own behind, its borders mask included.
TEST_F(CommonData, WithoutAManagerOfItsOwnTheControlKeepsTheDefaultSkin) {
    auto other = std::make_unique<TsSkinManager>();
    test::LoadSections(*other, {MakeSection("PANEL", 0x0000FF00, 0)});
    TsPanel* panel = AddPanel(form, "PANEL");
    panel->SkinData.SetSkinManager(other.get());
    ASSERT_TRUE(panel->SkinData.IsSkinned());
    panel->SkinData.SetSkinManager(nullptr);
    EXPECT_EQ(panel->SkinData.GetSkinManager(), &manager);
    EXPECT_TRUE(panel->SkinData.IsSkinned());

    const int section = GetSectionIndex(manager.Tables(), "PANEL");
    ASSERT_GE(section, 0);
    manager.Tables().Sections[static_cast<size_t>(section)].BordersMaskIdx = 0;
    panel->SkinData.UpdateIndexes();
    ASSERT_EQ(panel->SkinData.BordersMaskIndex, 0);
    panel->SkinData.SetSkinSection("NOSUCHSECTION");
    EXPECT_EQ(panel->SkinData.SectionIndex, -1);
    EXPECT_EQ(panel->SkinData.BordersMaskIndex, -1);
}

// Painting shows T percent of the parent behind a section; the colour query of command 21
// weighs the parent by T/256 instead. Over a red parent (0x0000FF) with a black section:
TEST_F(CommonData, BackgroundColourMixesTheParentByTransparency) {
    TsPanel* red = AddPanel(form, "RED", {0, 0, 200, 150});
    TsPanel* half = AddPanel(*red, "HALF");
    auto askColour = [&] {
        return SendMessage(half->Handle(), SkinCommandMessage, SkinCommandWParam(scGetBackgroundColor), 0);
    };
    // (50 x (255 - 0) + 0 x 256) shr 8.
    EXPECT_EQ(askColour(), 49);
    EXPECT_EQ(half->SkinData.GetBackgroundColor(0, nullptr), static_cast<TColor>(0x80));

    struct Case {
        int transparency;
        LRESULT answered;
    } cases[] = {{0, 0x00}, {1, 0x00}, {30, 29}, {50, 49}, {99, 98}, {100, 0xFF}};
    for (const Case& c : cases) {
        manager.Tables().Sections[3].Transparency = c.transparency;
        manager.Tables().Sections[3].HotTransparency = c.transparency;
        EXPECT_EQ(askColour(), c.answered) << c.transparency;
        EXPECT_EQ(static_cast<int>(half->SkinData.GetBackgroundColor(0, nullptr)) & 0xFF,
                  static_cast<int>(std::nearbyint(255 * c.transparency / 100.0)))
            << c.transparency;
    }

    // A grey section over the red parent: every channel moves towards the parent's, the parent's
    // top byte is kept.
    manager.Tables().Sections[3].Color = 0x00808080;
    manager.Tables().Sections[3].Transparency = 64;
    manager.Tables().Sections[5].Color = 0x020000FF;
    EXPECT_EQ(askColour(), 0x0260609F);

    // A parent that answers with the key colour (no colour of its own) gives its Color property
    // instead, at any transparency: mixed in, the key would tint the answer magenta.
    manager.Tables().Sections[5].Color = 0x00FF00FF;
    red->SetColor(static_cast<TColor>(0x0000FF00));
    manager.Tables().Sections[3].Color = 0;
    for (int transparency : {50, 100}) {
        manager.Tables().Sections[3].Transparency = transparency;
        EXPECT_EQ(askColour(), transparency == 100 ? 0x0000FF00 : (transparency * 255 >> 8) << 8) << transparency;
    }
    manager.Tables().Sections[3].Transparency = 64;

    // Unskinned: the control's own colour; a fully transparent one over an unskinned parent
    // takes the parent's colour.
    TsPanel* plain = AddPanel(form, "NOSUCH");
    plain->SetColor(clBtnFace);
    EXPECT_EQ(static_cast<COLORREF>(
                  SendMessage(plain->Handle(), SkinCommandMessage, SkinCommandWParam(scGetBackgroundColor), 0)),
              ColorToRGB(clBtnFace));
    TsPanel* clear = AddPanel(*plain, "CLEAR");
    EXPECT_EQ(GetControlBgColor(clear), static_cast<TColor>(ColorToRGB(clBtnFace)));
}

// A parent that has no colour of its own to answer gives its Color property, which may be a
// system colour code: the mix takes the colour it stands for, never the code's bytes.
TEST_F(CommonData, BackgroundColourMixesASystemColourOfTheParentAsItsRgb) {
    TPanel* parent = new TPanel(&form);
    parent->SetParent(&form);
    parent->SetBoundsRect({0, 0, 200, 150});
    parent->SetColor(clBtnFace);
    TWndMethod inherited = parent->WindowProc;
    parent->WindowProc = [inherited](TMessage& message) {
        if (message.Msg == SkinCommandMessage && SkinCommandOf(message.WParam) == scGetBackgroundColor) {
            message.Result = static_cast<LRESULT>(TransparentKey);
            return;
        }
        inherited(message);
    };
    TsPanel* child = AddPanel(*parent, "HALF");
    const auto face = static_cast<std::uint32_t>(ColorToRGB(clBtnFace));
    // The section is black: each channel of the answer is the face's weighted by T/256.
    auto weighted = [face](int transparency) {
        std::uint32_t mixed = 0;
        for (int shift = 0; shift < 24; shift += 8)
            mixed |= ((((face >> shift) & 0xFFu) * static_cast<std::uint32_t>(transparency)) >> 8) << shift;
        return mixed;
    };
    struct Case {
        int transparency;
        std::uint32_t answer;
    } cases[] = {{50, weighted(50)}, {100, face}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.transparency);
        manager.Tables().Sections[3].Transparency = c.transparency;
        const auto answered = static_cast<std::uint32_t>(
            SendMessage(child->Handle(), SkinCommandMessage, SkinCommandWParam(scGetBackgroundColor), 0));
        EXPECT_EQ(answered, c.answer);
    }
}

TEST_F(CommonData, BackgroundRequestsAnswerFromTheCacheOrTheParent) {
    TsPanel* shaded = AddPanel(form, "SHADED", {0, 0, 200, 150});
    shaded->SkinData.PrepareCacheBitmap();
    TsPanel* clear = AddPanel(*shaded, "CLEAR", {7, 9, 57, 39});
    clear->SkinData.PrepareCacheBitmap();

    TsBackgroundRequest request;
    clear->SkinData.BackgroundDirty = true;
    SendMessage(clear->Handle(), SkinCommandMessage, SkinCommandWParam(scGetBackground),
                reinterpret_cast<LPARAM>(&request));
    EXPECT_EQ(request.Kind, 2);
    EXPECT_EQ(request.Bmp, shaded->SkinData.CacheBitmap.get());
    EXPECT_EQ(request.X, 7);
    EXPECT_EQ(request.Y, 9);

    request = TsBackgroundRequest{};
    clear->SkinData.BackgroundDirty = false;
    SendMessage(clear->Handle(), SkinCommandMessage, SkinCommandWParam(scGetBackground),
                reinterpret_cast<LPARAM>(&request));
    EXPECT_EQ(request.Kind, 2);
    EXPECT_EQ(request.Bmp, clear->SkinData.CacheBitmap.get());
    EXPECT_EQ(request.X, 0);

    // Asked to paint but given no DC to paint into, the answer describes the cache.
    request = TsBackgroundRequest{};
    request.PaintIt = 1;
    request.R = RECT{0, 0, 10, 10};
    SendMessage(clear->Handle(), SkinCommandMessage, SkinCommandWParam(scGetBackground),
                reinterpret_cast<LPARAM>(&request));
    EXPECT_EQ(request.Kind, 2);
    EXPECT_EQ(request.Bmp, clear->SkinData.CacheBitmap.get());

    TsPanel* plainFill = AddPanel(form, "RED");
    request = TsBackgroundRequest{};
    SendMessage(plainFill->Handle(), SkinCommandMessage, SkinCommandWParam(scGetBackground),
                reinterpret_cast<LPARAM>(&request));
    EXPECT_EQ(request.Kind, 1);
    EXPECT_EQ(request.Color, 0x000000FFu);

    TsPanel* uncached = AddPanel(form, "HALF");
    uncached->SkinData.CacheBitmap.reset();
    request = TsBackgroundRequest{};
    SendMessage(uncached->Handle(), SkinCommandMessage, SkinCommandWParam(scGetBackground),
                reinterpret_cast<LPARAM>(&request));
    EXPECT_EQ(request.Kind, 1);
    EXPECT_EQ(request.Color, TransparentKey);
}

TEST_F(CommonData, SharedMessages) {
    TsPanel* skinned = AddPanel(form, "PANEL");
    TsPanel* unskinned = AddPanel(form, "NOSUCH");
    skinned->Commands.clear();
    TMessage uiState{WM_UPDATEUISTATE, 0, 0, 0};
    EXPECT_TRUE(SharedControlMessageHandler(uiState, &skinned->SkinData));
    EXPECT_FALSE(SharedControlMessageHandler(uiState, &unskinned->SkinData));
    EXPECT_FALSE(SharedControlMessageHandler(uiState, nullptr));

    // Hover: a no-hover kind (a panel, a bar) never becomes hot.
    skinned->SkinData.ControlKind = 93;
    skinned->Perform(CM_MOUSEENTER, 0, 0);
    EXPECT_TRUE(skinned->SkinData.MouseInside);
    skinned->Perform(CM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(skinned->SkinData.MouseInside);
    skinned->SkinData.ControlKind = 19;
    skinned->Perform(CM_MOUSEENTER, 0, 0);
    EXPECT_FALSE(skinned->SkinData.MouseInside);

    // Hiding gives the caches back, the children's too.
    TsGraphic* child = new TsGraphic(&form, 0);
    child->SetParent(skinned);
    child->SkinData.SetSkinSection("PANEL");
    child->SkinData.CacheBitmap->SetSize(5, 5);
    skinned->SkinData.PrepareCacheBitmap();
    skinned->SkinData.BackgroundDirty = false;
    skinned->Perform(CM_VISIBLECHANGED, 0, 0);
    EXPECT_EQ(skinned->SkinData.CacheBitmap->Width(), 0);
    EXPECT_TRUE(skinned->SkinData.BackgroundDirty);
    EXPECT_EQ(child->SkinData.CacheBitmap->Width(), 0);
    EXPECT_TRUE(child->SkinData.PaintSuspended);
    skinned->Perform(CM_VISIBLECHANGED, 1, 0);
    EXPECT_FALSE(skinned->SkinData.PaintSuspended);
}

// A context menu about to show is the control's own: that menu, and no other, is drawn skinned
// while the control's manager is active and plainly once it is not.
TEST_F(CommonData, AContextMenuHooksTheControlsOwnPopupMenuWithTheManagersState) {
    std::vector<std::string> log;
    test::FakeFormSkinning skinning{log};
    TsPanel* withMenu = AddPanel(form, "PANEL");
    TsPanel* withoutMenu = AddPanel(form, "PANEL");
    auto* menu = new TPopupMenu(&form);
    menu->SetName("PanelMenu");
    withMenu->SetPopupMenu(menu);
    // The shared handler alone: the control's own handling would show the menu.
    auto contextMenu = [](TsPanel* panel) {
        TMessage message{WM_CONTEXTMENU, 0, 0, 0};
        return SharedControlMessageHandler(message, &panel->SkinData);
    };
    auto* unused = new TPopupMenu(&form);
    unused->SetName("OtherMenu");

    EXPECT_FALSE(contextMenu(withoutMenu));
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(contextMenu(withMenu));  // the control goes on to show it
    EXPECT_EQ(log, (std::vector<std::string>{"popup menu PanelMenu skinned"}));
    manager.SetActive(false);
    log.clear();
    EXPECT_FALSE(contextMenu(withMenu));  // the control goes on to show it
    EXPECT_EQ(log, (std::vector<std::string>{"popup menu PanelMenu plain"}));
}

TEST_F(CommonData, UpdatesNestAndTellTheHost) {
    TsPanel* panel = AddPanel(form, "PANEL");
    panel->Commands.clear();
    panel->SkinData.BeginUpdate();
    panel->SkinData.BeginUpdate();
    EXPECT_NE(panel->SkinData.StateFlags & sfUpdating, 0);
    panel->SkinData.EndUpdate();
    EXPECT_EQ(panel->SkinData.UpdateLevel, 1);
    panel->SkinData.EndUpdate();
    EXPECT_EQ(panel->Commands, (std::vector<int>{scUpdateBegins, scUpdateBegins, scUpdateEnds}));
}

TEST_F(CommonData, FontSectionComesFromTheNearestOpaqueParentThatGivesItsFont) {
    manager.Tables().Sections[0].GiveOwnFont = true;  // PANEL
    TsPanel* outer = AddPanel(form, "PANEL", {0, 0, 200, 150});
    TsPanel* clear = AddPanel(*outer, "CLEAR", {5, 5, 150, 100});
    TsGraphic label(&form, 0);
    label.SetParent(clear);
    EXPECT_EQ(FindFontSectionIndex(&label, -7, &manager, 0), 0);
    TsGraphic direct(&form, 0);
    direct.SetParent(outer);
    EXPECT_EQ(FindFontSectionIndex(&direct, -7, &manager, 0), 0);
    manager.Tables().Sections[0].GiveOwnFont = false;
    EXPECT_EQ(FindFontSectionIndex(&direct, -7, &manager, 0), -7);
}

// A parent whose skin data names no section is asked through its window which section it
// shows; an index the tables do not hold gives the default.
TEST_F(CommonData, FontSectionOfAParentWithoutOwnSectionComesFromItsWindow) {
    manager.Tables().Sections[0].GiveOwnFont = true;  // PANEL
    TsPanel* host = AddPanel(form, "NOSUCH");
    ASSERT_EQ(host->SkinData.SectionIndex, -1);
    int answered = 0;
    TWndMethod inherited = host->WindowProc;
    host->WindowProc = [&answered, inherited](TMessage& message) {
        if (message.Msg == SkinCommandMessage && SkinCommandOf(message.WParam) == scGetSection) {
            reinterpret_cast<TacSectionInfo*>(message.LParam)->Index = answered;
            return;
        }
        inherited(message);
    };
    TsGraphic label(&form, 0);
    label.SetParent(host);
    EXPECT_EQ(FindFontSectionIndex(&label, -7, &manager, 0), 0);
    answered = 99;
    EXPECT_EQ(FindFontSectionIndex(&label, -7, &manager, 0), -7);
    host->SkinData.SectionIndex = 99;
    EXPECT_EQ(FindFontSectionIndex(&label, -7, &manager, 0), -7);
}

}  // namespace
}  // namespace parch
