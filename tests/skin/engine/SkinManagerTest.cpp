/*
 * Tests how the skin manager switches between folder, pack and internal skins, and covers its
 * fallbacks, failed loads, tint re-reads, colour queries, catalogue, directory resolution, editor
 * records sent as copy-data messages, engine start-up and the application-window hook. The fixture
 * routes the manager's message sink, its before and after callbacks and a fake form skinning with
 * a recording form into one event list. Tests can then assert the exact order of announcements,
 * applications, repaints and removals. Skins are written into a scratch folder or added as
 * internal packs built in memory. The process-wide flags SkinLoading, SkinApplying and
 * EditorLinkActive are checked or reset because they outlive a single manager.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <functional>
#include <utility>

#include "framework/Application.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/win/Resources.h"
#include "platform/win/SystemValues.h"
#include "platform/win/WinMessages.h"
#include "skin/engine/sSkinManager.h"
#include "tests/skin/engine/SkinFixtures.h"
#include "tests/skin/engine/SkinnedFormFixtures.h"

namespace parch {
namespace {

// Options.dat text with the version and global colour filled in, plus an EDIT section whose
// BORDERSMASK gives the skin at least one mask.
std::string SkinOptions(const char* version, const char* color) {
    return std::string("[GLOBALINFO]\r\nMASTERBITMAP=Master.bmp\r\nVERSION=") + version + "\r\nCOLOR=" + color +
           "\r\n[EDIT]\r\nBORDERSMASK=^0000^0000^0012^0012^0003^0003^0003^0003^1^0^1^1\r\n";
}

// Shared log: the manager's callbacks and the recording form append to the same vector, so their
// relative order is kept.
struct Recorder {
    std::vector<std::string> events;
};

class SkinManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        formSkinning.logSteps = false;
        // Registers the recording form, so applying, repainting and removing a skin are logged on
        // it.
        formSkinning.providers.insert(skinnedForm.form);
        // Each user message is logged as "message " plus its text, so tests find it by that
        // prefix.
        manager.MessageSink = [this](const std::string& text, TMsgDlgType) {
            recorder.events.push_back("message " + text);
        };
        manager.OnBeforeChange = [this](TsSkinManager&) { recorder.events.push_back("before"); };
        // "after loading" would mean that SkinLoading is still set when the after-change callback
        // runs; the tests expect plain "after".
        manager.OnAfterChange = [this](TsSkinManager& m) {
            recorder.events.push_back(std::string("after") + (SkinLoading ? " loading" : ""));
            (void)m;
        };
        // Set before any test names a skin, so folder and pack names are looked up in the scratch
        // folder.
        manager.SetSkinDirectory(skins.Path());
    }
    // An editor record switches the program-wide editor link on; later tests start without it.
    void TearDown() override { EditorLinkActive = false; }

    void WriteFolderSkin(const std::string& name, const std::string& options) {
        std::filesystem::create_directory(skins.Path() + name);
        skins.Write(name + "/Options.dat", options);
        skins.Write(name + "/Master.bmp", test::MakeBmp(20, 20));
    }

    // Internal skins are packs in memory; the colour given tells which of them loaded.
    void AddInternalSkin(const std::string& name, const std::string& color) {
        TsStoredSkin& stored = manager.InternalSkins().Add();
        stored.Name = name;
        stored.Data = test::MakePack(
            {{"Options.dat", SkinOptions("7.50", color.c_str())}, {"Master.bmp", test::MakeBmp(20, 20)}});
    }

    TColor GlobalColor() const { return manager.GetGlobalColor(); }

    // Order matters: recorder precedes formSkinning and skinnedForm, which take its vector when
    // they are built, and manager, declared last, is destroyed first.
    test::ScratchDir skins;
    HeadlessDisplay display;
    TApplication app;
    Recorder recorder;
    test::FakeFormSkinning formSkinning{recorder.events};
    test::RecordingForm skinnedForm{&app, "", recorder.events, true};
    TsSkinManager manager;
};

TEST_F(SkinManagerTest, FolderPackAndInternalSkinsLoadAndApplyInOrder) {
    WriteFolderSkin("Ocean", SkinOptions("7.50", "11"));
    skins.Write("Forest.vlz",
                test::MakePack({{"OPTIONS.dat", SkinOptions("7.50", "22")}, {"master.BMP", test::MakeBmp(20, 20)}}));
    AddInternalSkin("Steelmoor (internal)", "33");

    // For a folder skin Packed is false, and SkinFolder is the subfolder with a trailing slash.
    manager.SetSkinName("Ocean");
    EXPECT_EQ(GlobalColor(), 11);
    EXPECT_FALSE(manager.Packed());
    EXPECT_EQ(manager.SkinData().SkinFolder, skins.Path() + "Ocean/");
    EXPECT_GE(manager.GetMaskIndex(GetSectionIndex(&manager, "EDIT"), "EDIT", "BORDERSMASK"), 0);

    // The extension matches in any case and is dropped from SkinName; the pack members OPTIONS.dat
    // and master.BMP are found despite their case.
    manager.SetSkinName("Forest.VLZ");
    EXPECT_EQ(manager.SkinName(), "Forest");
    EXPECT_TRUE(manager.Packed());
    EXPECT_EQ(GlobalColor(), 22);
    EXPECT_EQ(manager.Tables().MasterBitmap->Width(), 20);

    manager.SetSkinName("Steelmoor (internal)");
    EXPECT_EQ(GlobalColor(), 33);
    // VERSION=7.50 is reported as "7.5".
    EXPECT_EQ(manager.GetSkinInfo(), "7.5");

    // Each switch logs before, the application on the recording form and after, with no message in
    // between.
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"before", "applied Ocean frozen", "after", "before", "applied Forest frozen",
                                        "after", "before", "applied Steelmoor (internal) frozen", "after"}));
    EXPECT_FALSE(SkinLoading);
    EXPECT_FALSE(SkinApplying);
}

TEST_F(SkinManagerTest, UnknownNamesFallBackToTheFirstInternalSkin) {
    AddInternalSkin("Steelmoor (internal)", "33");
    AddInternalSkin("Second", "44");
    // Names with path parts are not looked up as folders; like unknown names, they give the first
    // internal skin and not the second.
    for (const char* name : {"Nowhere", "../Ocean", "a/b", ".."}) {
        SCOPED_TRACE(name);
        manager.SetSkinName(name);
        EXPECT_EQ(manager.SkinName(), "Steelmoor (internal)");
        EXPECT_EQ(GlobalColor(), 33);
    }
    // IndexOf compares names case-sensitively.
    EXPECT_EQ(manager.InternalSkins().IndexOf("steelmoor (internal)"), -1);
}

TEST_F(SkinManagerTest, DriveLetterDirectoriesGiveTheInternalSkin) {
    WriteFolderSkin("Ocean", SkinOptions("7.50", "11"));
    AddInternalSkin("Steelmoor (internal)", "33");
    // A drive-letter directory resolves to nothing (see the directory cases), so even an existing
    // folder skin is not found.
    manager.SetSkinDirectory("c:\\Skins");
    manager.SetSkinName("Ocean");
    EXPECT_EQ(manager.SkinName(), "Steelmoor (internal)");
}

TEST_F(SkinManagerTest, WithoutAnySourceTheManagerTurnsOff) {
    // With no folder skin and no internal skin the manager switches itself off, yet still sends
    // the after-change event.
    manager.SetSkinName("Nowhere");
    EXPECT_FALSE(manager.Active());
    EXPECT_EQ(manager.GetSkinInfo(), "N/A");
    EXPECT_EQ(recorder.events.back(), "after");
}

// A damaged skin keeps the skin in use: its name, its tables, and the windows' look.
TEST_F(SkinManagerTest, AFailedLoadKeepsTheSkinInUse) {
    WriteFolderSkin("Ocean", SkinOptions("7.50", "11"));
    // Broken has no VERSION and a cut-off BORDERSMASK; Bad.vlz has the extension but not the pack
    // header.
    WriteFolderSkin("Broken",
                    "[GLOBALINFO]\r\nMASTERBITMAP=Master.bmp\r\nCOLOR=99\r\n[EDIT]\r\nBORDERSMASK=^0000^00\r\n");
    skins.Write("Bad.vlz", "PK\x03\x04 not a pack");
    manager.SetSkinName("Ocean");
    size_t masks = manager.Tables().Masks.size();

    // Both failures log four events: before, the message, the skin in use applied again, and
    // after.
    for (const char* name : {"Broken", "Bad"}) {
        SCOPED_TRACE(name);
        recorder.events.clear();
        manager.SetSkinName(name);
        EXPECT_EQ(manager.SkinName(), "Ocean");
        EXPECT_EQ(GlobalColor(), 11);
        EXPECT_EQ(manager.Tables().Masks.size(), masks);
        EXPECT_EQ(manager.GetSkinInfo(), "7.5");
        ASSERT_EQ(recorder.events.size(), 4u);
        EXPECT_EQ(recorder.events[1].rfind("message ", 0), 0u);
        EXPECT_EQ(recorder.events[2], "applied Ocean frozen");
        EXPECT_FALSE(SkinLoading);
    }
    // Bad runs last, so the message left in the log is the pack error.
    EXPECT_EQ(recorder.events[1], "message Loaded data is not a packed Velvorin file");
}

// A new tint or border setting reads the skin in use again and repaints the forms: no switch is
// announced (no change events, no skin-loaded command), and a failed read reaches the caller with
// the skin in use kept.
TEST_F(SkinManagerTest, TintAndBorderSettingsReadTheSkinAgainWithoutASwitch) {
    WriteFolderSkin("Ocean", SkinOptions("7.50", "200"));
    manager.SetSkinName("Ocean");
    skinnedForm.logRepaints = true;
    struct Setting {
        const char* name;
        std::function<void()> change;
        std::function<bool()> colourChanged;
    };
    TColor colour = GlobalColor();
    // Stores the new colour and reports whether it differs from the previous one, so each tint
    // must move the colour again.
    auto changed = [&] { return std::exchange(colour, GlobalColor()) != GlobalColor(); };
    const Setting settings[] = {
        {"hue", [&] { manager.SetHueOffset(120); }, changed},
        {"saturation", [&] { manager.SetSaturation(-100); }, changed},
        {"extended borders", [&] { manager.SetExtendedBorders(!manager.ExtendedBorders()); }, [] { return true; }},
    };
    for (const Setting& setting : settings) {
        SCOPED_TRACE(setting.name);
        recorder.events.clear();
        setting.change();
        EXPECT_TRUE(setting.colourChanged());
        EXPECT_EQ(recorder.events, (std::vector<std::string>{"repainted frozen"}));
        EXPECT_TRUE(manager.SectionsUsable());
        EXPECT_FALSE(SkinLoading);
    }

    // The re-read now finds this damaged pack under the skin's name, so the next tint fails.
    skins.Write("Ocean.vlz", "PK\x03\x04 not a pack");
    recorder.events.clear();
    const TColor kept = GlobalColor();
    EXPECT_THROW(manager.SetHueOffset(240), Exception);
    EXPECT_TRUE(recorder.events.empty());  // nothing shown, nothing repainted
    EXPECT_EQ(GlobalColor(), kept);
    EXPECT_EQ(manager.SkinName(), "Ocean");
    EXPECT_TRUE(manager.SectionsUsable());
    EXPECT_FALSE(SkinLoading);
}

// Before any skin is applied a tint is only stored: read then, the manager without internal
// skins would find none and switch itself off, and the skin named next would never load.
TEST_F(SkinManagerTest, ATintBeforeAnySkinIsKeptForTheFirstLoad) {
    WriteFolderSkin("Ocean", SkinOptions("7.50", "200"));
    TsSkinManager plain;
    plain.SetSkinDirectory(skins.Path());
    plain.SetSkinName("Ocean");
    // The same skin without a tint, as a reference colour.
    const TColor untinted = plain.GetGlobalColor();
    TsSkinManager tinted;
    tinted.SetSkinDirectory(skins.Path());
    tinted.SetHueOffset(120);
    EXPECT_TRUE(tinted.Active());
    tinted.SetSkinName("Ocean");
    EXPECT_TRUE(tinted.SectionsUsable());
    // The first load uses the hue offset of 120 that was stored before it.
    EXPECT_NE(tinted.GetGlobalColor(), untinted);
}

// Whatever leaves a switch, the process-wide loading flag does not stay set.
TEST_F(SkinManagerTest, TheLoadingFlagDoesNotOutliveAnException) {
    // Version 8.10 triggers the newer-skin message, and the throwing sink turns it into an
    // exception in the middle of the switch.
    WriteFolderSkin("Future", SkinOptions("8.10", "11"));
    manager.MessageSink = [](const std::string&, TMsgDlgType) { throw std::runtime_error("sink failed"); };
    EXPECT_THROW(manager.SetSkinName("Future"), std::runtime_error);
    EXPECT_FALSE(SkinLoading);
    EXPECT_FALSE(SkinApplying);
}

TEST_F(SkinManagerTest, SelectionAndEditColours) {
    WriteFolderSkin("One", SkinOptions("7.50", "11") +
                               "[SELECTION]\r\nSTATES=1\r\nCOLOR=500\r\nHOTCOLOR=600\r\n"
                               "FONTCOLOR=7\r\n[EDIT2]\r\nFONTCOLOR=3\r\n");
    WriteFolderSkin("Two", SkinOptions("7.50", "11") +
                               "[MENUITEM]\r\nHOTCOLOR=16777215\r\nHOTFONTCOLOR=9\r\n"
                               "[EDIT]\r\nFONTCOLOR=3\r\n");
    manager.SetSkinName("One");
    EXPECT_EQ(manager.GetSelectionColor(true), 500);  // one state: the normal colour
    EXPECT_EQ(manager.GetSelectionFontColor(false), 7);
    EXPECT_EQ(manager.GetEditFontColor(), 0);  // EDIT without FONTCOLOR
    manager.SetSkinName("Two");
    // Two has no SELECTION section, so the selection colour falls back to clHighlight; the hot
    // font colour comes from MENUITEM's HOTFONTCOLOR.
    EXPECT_EQ(manager.GetSelectionColor(false), clHighlight);
    EXPECT_EQ(manager.GetSelectionFontColor(true), 9);
    EXPECT_EQ(manager.GetEditFontColor(), 3);
}

TEST_F(SkinManagerTest, ApplicationHookRemembersSystemCommandsWhileSkinned) {
    // Sends one message through the hook and returns whether the hook consumed it.
    auto send = [&](UINT msg, WPARAM wParam) {
        TMessage message;
        message.Msg = msg;
        message.WParam = wParam;
        return manager.ApplicationHook(message);
    };
    EXPECT_FALSE(send(WM_SYSCOMMAND, 0xF020));
    EXPECT_EQ(manager.SysCommandState(), 0);  // no skin yet
    WriteFolderSkin("Ocean", SkinOptions("7.50", "11"));
    manager.SetSkinName("Ocean");
    // Each system command is passed on (false), while the remembered state changes to 2, then 1,
    // then 0.
    EXPECT_FALSE(send(WM_SYSCOMMAND, 0xF022));
    EXPECT_EQ(manager.SysCommandState(), 2);
    EXPECT_FALSE(send(WM_SYSCOMMAND, 0xF120));
    EXPECT_EQ(manager.SysCommandState(), 1);
    EXPECT_FALSE(send(WM_SYSCOMMAND, 0xF060));
    EXPECT_EQ(manager.SysCommandState(), 0);
    // One message is consumed and the other is passed on.
    EXPECT_TRUE(send(0x031A, 0));
    EXPECT_FALSE(send(0x0010, 0));
}

TEST_F(SkinManagerTest, AFailedFirstLoadAppliesNothing) {
    // SHADOW1BLUR holds text where a number is read, so the first load fails and there is no
    // earlier skin to keep.
    WriteFolderSkin("Broken", "[GLOBALINFO]\r\nSHADOW1BLUR=soft\r\n");
    manager.SetSkinName("Broken");
    EXPECT_EQ(manager.SkinName(), "");
    EXPECT_EQ(manager.GetSkinInfo(), "N/A");
    EXPECT_EQ(recorder.events.size(), 3u);  // before, the message, after: nothing applied
}

// Announced at every reading of the skin: switched to, and read again for a new tint.
TEST_F(SkinManagerTest, NewerSkinsAreAnnounced) {
    WriteFolderSkin("Future", SkinOptions("8.10", "11"));
    // Counts the newer-version announcements in the whole log.
    auto announcements = [&] {
        return std::count_if(recorder.events.begin(), recorder.events.end(), [](const std::string& event) {
            return event.rfind("message This version of the skin have not complete support", 0) == 0;
        });
    };
    manager.SetSkinName("Future");
    ASSERT_GE(recorder.events.size(), 2u);
    // The announcement comes right after "before", ahead of the application.
    EXPECT_EQ(recorder.events[1].rfind("message This version of the skin have not complete support", 0), 0u);
    EXPECT_EQ(GlobalColor(), 11);
    // The re-read for the tint announces again, which makes two.
    manager.SetHueOffset(30);
    EXPECT_EQ(announcements(), 2);
}

TEST_F(SkinManagerTest, TurningOffRemovesTheSkin) {
    WriteFolderSkin("Ocean", SkinOptions("7.50", "11"));
    manager.SetSkinName("Ocean");
    manager.SetActive(false);
    EXPECT_EQ(recorder.events.back(), "removed Ocean");
    EXPECT_TRUE(manager.Tables().Sections.empty());
    // -1 marks that there is no global section.
    EXPECT_EQ(manager.ConstData().GlobalInfo, -1);
    EXPECT_EQ(manager.GetSkinInfo(), "N/A");
    // Switching on again reloads the remembered skin name.
    manager.SetActive(true);
    EXPECT_EQ(GlobalColor(), 11);
}

// Switched off while its form is being read, the manager has applied nothing yet: nothing is
// taken off, and the end of reading applies nothing either.
TEST_F(SkinManagerTest, TurningOffWhileReadingTakesNothingOff) {
    WriteFolderSkin("Ocean", SkinOptions("7.50", "11"));
    manager.BeginLoading();
    manager.SetSkinName("Ocean");
    recorder.events.clear();
    manager.SetActive(false);
    EXPECT_TRUE(recorder.events.empty());
    // The tables stay filled; only the application is withheld.
    EXPECT_FALSE(manager.Tables().Sections.empty());
    manager.Loaded();
    EXPECT_TRUE(recorder.events.empty());
    // Active was turned off before reading ended, so Loaded leaves SkinActive false.
    EXPECT_FALSE(manager.SkinData().SkinActive);
}

TEST_F(SkinManagerTest, CatalogueKinds) {
    WriteFolderSkin("Ocean", SkinOptions("7.50", "11"));
    // A folder without Options.dat is not listed.
    std::filesystem::create_directory(skins.Path() + "Empty");
    // Per the catalogue below, "Blue.Night.vlz" is listed as Blue, cut at its first dot, while
    // "Red.VLZ" and ".Hidden.vlz" are not listed.
    skins.Write("Blue.Night.vlz", "x");
    skins.Write("Red.VLZ", "x");
    skins.Write(".Hidden.vlz", "x");
    AddInternalSkin("Steelmoor (internal)", "33");
    std::string first;
    using Names = std::vector<std::string>;
    // first receives the name of the first internal skin.
    EXPECT_EQ(manager.BuildSkinCatalogue(sckFolders, first), (Names{"Ocean", "Steelmoor (internal)"}));
    EXPECT_EQ(first, "Steelmoor (internal)");
    EXPECT_EQ(manager.BuildSkinCatalogue(sckPacks, first), (Names{"Blue", "Steelmoor (internal)"}));
    EXPECT_EQ(manager.BuildSkinCatalogue(sckBoth, first), (Names{"Blue", "Ocean", "Steelmoor (internal)"}));
    // Kind 3 lists only the internal skins.
    EXPECT_EQ(manager.BuildSkinCatalogue(3, first), (Names{"Steelmoor (internal)"}));
    // Sorted as a person reads the list, whatever the case of the first letters.
    WriteFolderSkin("amber", SkinOptions("7.50", "11"));
    EXPECT_EQ(manager.BuildSkinCatalogue(sckFolders, first), (Names{"amber", "Ocean", "Steelmoor (internal)"}));
}

struct DirectoryCase {
    const char* directory;
    const char* resolved;
};

TEST(SkinDirectory, ResolvesAgainstTheProgramFolder) {
    // Relative paths resolve against "/apps/tool/": ".." steps up to "/apps", a leading "." or no
    // prefix stays in the folder, backslashes become slashes and a trailing slash is kept.
    // Absolute paths stay as given, while drive-letter and UNC paths give "".
    const DirectoryCase cases[] = {
        {"..\\Skins", "/apps/Skins"},
        {"../Skins/", "/apps/Skins/"},
        {".\\Skins", "/apps/tool/Skins"},
        {"./Skins", "/apps/tool/Skins"},
        {"Skins", "/apps/tool/Skins"},
        {"/opt/skins", "/opt/skins"},
        {"c:\\Skins", ""},
        {"\\\\server\\share", ""},
    };
    for (const DirectoryCase& c : cases) {
        SCOPED_TRACE(c.directory);
        EXPECT_EQ(ResolveSkinDirectoryAgainst(c.directory, "/apps/tool/"), c.resolved);
    }
}

TEST(SkinManagerDefault, TheFirstManagerIsTheDefault) {
    // The first manager alive becomes the default; a second one made while it lives does not.
    TsSkinManager first;
    TsSkinManager second;
    EXPECT_TRUE(first.IsDefault());
    EXPECT_FALSE(second.IsDefault());
    EXPECT_EQ(GetSectionIndex(nullptr, "GLOBALINFO"), -1);
    EXPECT_EQ(TsSkinManager::GetVersion(), "7.60");
}

}  // namespace
}  // namespace parch

namespace parch {
namespace {

// Fixed layout: marker bytes at 0 and 1, the name at 4 (128 bytes), the directory at 132 (4 + 128,
// 513 bytes) and the options at 645 (132 + 513, 30001 bytes), 645 + 30001 = 30646 in all. Longer
// inputs are cut to their field, and unused bytes stay zero.
std::string EditorRecord(const std::string& name, const std::string& directory, const std::string& options) {
    std::string record(30646, '\0');
    record[0] = '\x00';
    record[1] = '\xA4';
    record.replace(4, std::min<size_t>(name.size(), 128), name.substr(0, 128));
    record.replace(132, std::min<size_t>(directory.size(), 513), directory.substr(0, 513));
    record.replace(645, std::min<size_t>(options.size(), 30001), options.substr(0, 30001));
    return record;
}

// The copy-data block points into record, so the record must outlive the message; WParam 7 is
// accepted, and 6 is shown below to be ignored.
TMessage CopyDataMessage(TacCopyData& data, const std::string& record, WPARAM kind = 7) {
    data.Size = static_cast<std::uint32_t>(record.size());
    data.Data = record.data();
    TMessage message;
    message.Msg = 0x004A;
    message.WParam = kind;
    message.LParam = reinterpret_cast<LPARAM>(&data);
    return message;
}

TEST_F(SkinManagerTest, AnEditorRecordLoadsItsTextInPlaceOfOptions) {
    WriteFolderSkin("Ocean", SkinOptions("7.50", "11"));
    std::string record = EditorRecord("Ocean", skins.Path(), SkinOptions("7.50", "77"));
    TacCopyData data;
    TMessage message = CopyDataMessage(data, record);
    // Result 1 means the record was taken.
    ReceiveEditorSkin(message, manager);
    EXPECT_EQ(message.Result, 1);
    EXPECT_EQ(manager.SkinName(), "Ocean");
    EXPECT_EQ(GlobalColor(), 77);
    // The editor link stays on after the call; TearDown switches it off again.
    EXPECT_TRUE(EditorLinkActive);
    // The editor's text is used for that load only.
    manager.SetSkinName("Ocean");
    EXPECT_EQ(GlobalColor(), 11);
}

// Fields without their zero byte end at their own size; records that are short, carry another
// marker or come with another WParam are ignored.
TEST_F(SkinManagerTest, EditorRecordsAreReadInsideTheirBounds) {
    AddInternalSkin("Steelmoor (internal)", "33");
    // Each field is filled to capacity with no zero byte, so it has to end at its own size.
    std::string record = EditorRecord(std::string(128, 'N'), std::string(513, 'D'), std::string(30001, ';'));
    TacCopyData data;
    TMessage message = CopyDataMessage(data, record);
    ReceiveEditorSkin(message, manager);
    EXPECT_EQ(message.Result, 1);
    // The directory and the name are taken whole, 513 and 128 bytes.
    EXPECT_EQ(manager.SkinDirectory(), std::string(513, 'D'));
    EXPECT_EQ(manager.SkinName(), std::string(128, 'N'));

    std::string wrongMarker = EditorRecord("Ocean", skins.Path(), "");
    // Changing only the second marker byte is enough to get the record ignored.
    wrongMarker[1] = '\xA5';
    for (const std::string* bytes : {&wrongMarker}) {
        TMessage ignored = CopyDataMessage(data, *bytes);
        ReceiveEditorSkin(ignored, manager);
        EXPECT_EQ(ignored.Result, 0);
    }
    // 700 bytes reach past the start of the options field yet fall short of 30646, so the record
    // is refused.
    std::string shortRecord = EditorRecord("Ocean", skins.Path(), "").substr(0, 700);
    TMessage tooShort = CopyDataMessage(data, shortRecord);
    ReceiveEditorSkin(tooShort, manager);
    EXPECT_EQ(tooShort.Result, 0);
    TMessage otherKind = CopyDataMessage(data, record, 6);
    ReceiveEditorSkin(otherKind, manager);
    EXPECT_EQ(otherKind.Result, 0);
}

}  // namespace
}  // namespace parch

namespace parch {
namespace {

TEST(SkinEngineStart, LoadsTheShadowPicturesAndReadsSwitches) {
    std::vector<std::string> messages;
    StartSkinEngine([&](const std::string& text, TMsgDlgType) { messages.push_back(text); });
    EXPECT_TRUE(messages.empty());  // the test program is not started with "/acver"
    // The shadow pictures load 33 pixels in size and in 32-bit format.
    EXPECT_EQ(ActiveShadowPicture().Width(), 33);
    EXPECT_EQ(InactiveShadowPicture().Height(), 33);
    EXPECT_EQ(ActiveShadowPicture().PixelFormat(), pf32bit);
    // Form descriptions find the shadows as the program's named raw-data resources.
    EXPECT_FALSE(ResourceBytes(nullptr, "acSHDA", RT_RCDATA).empty());
    EXPECT_FALSE(ResourceBytes(nullptr, "ACSHDI", RT_RCDATA).empty());
    // The arrow width is what the system answers (17 here), not the 16 that stands before.
    EXPECT_EQ(ScrollBarArrowWidth(), GetSystemMetrics(SM_CXHSCROLL));
    EXPECT_EQ(ScrollBarArrowWidth(), 17);
    // A switch matches a whole argument in any case; "/acversion" and "acver" without the slash
    // don't count.
    EXPECT_TRUE(HasCommandLineSwitch({"x", "/ACVer"}, "/acver"));
    EXPECT_FALSE(HasCommandLineSwitch({"/acversion", "acver"}, "/acver"));
    EXPECT_EQ(SkinCommandMessage, 0xA100u);
    // The backdrop that names nothing lies outside any picture.
    EXPECT_EQ(EmptyBackdrop.X, -99);
    EXPECT_FALSE(EmptyBackdrop.Valid);
}

TEST(SkinEngineStart, TheVersionSwitchShowsTheVersionOnce) {
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> shown;
    };
    // Two matching arguments still show the version only once.
    const Case cases[] = {
        {{"/ACVER"}, {"Velvane v7.60"}},
        {{"/acver", "/AcVer"}, {"Velvane v7.60"}},
        {{"/acversion", "acver"}, {}},
        {{}, {}},
    };
    // A fresh list for each case, so each start's output is checked on its own.
    for (const Case& c : cases) {
        std::vector<std::string> shown;
        StartSkinEngine([&](const std::string& text, TMsgDlgType) { shown.push_back(text); }, c.arguments);
        EXPECT_EQ(shown, c.shown) << (c.arguments.empty() ? "" : c.arguments[0]);
    }
}

}  // namespace
}  // namespace parch

#include "framework/Application.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/win/Messages.h"
#include "platform/win/Resources.h"

namespace parch {
namespace {

// The default manager watches the application window from its creation to its destruction.
TEST(SkinManagerApplicationHook, TheDefaultManagerHooksTheApplicationWindow) {
    // Its own display and application, since this test has no fixture.
    HeadlessDisplay display;
    TApplication app;
    test::ScratchDir skins;
    std::filesystem::create_directory(skins.Path() + "Ocean");
    skins.Write("Ocean/Options.dat", SkinOptions("7.50", "11"));
    {
        TsSkinManager manager;
        ASSERT_TRUE(manager.IsDefault());
        manager.SetSkinDirectory(skins.Path());
        // Loading a skin arms the hook, which records nothing while no skin is loaded.
        manager.SetSkinName("Ocean");
        // Sent to the application window, the command reaches the manager's hook and gives the
        // same state 1 as a direct ApplicationHook call.
        SendMessage(app.Handle(), WM_SYSCOMMAND, 0xF120, 0);
        EXPECT_EQ(manager.SysCommandState(), 1);
    }
    // The hook left with the manager: no message reaches the destroyed object (the sanitizer
    // build reports any that does).
    SendMessage(app.Handle(), WM_SYSCOMMAND, 0xF060 + 0x100, 0);
    // Destroying the default manager leaves no default.
    EXPECT_EQ(TsSkinManager::DefaultManager(), nullptr);
}

}  // namespace
}  // namespace parch
