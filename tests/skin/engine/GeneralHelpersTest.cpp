// The skinning library's general helpers: rectangles, words over character sets, text
// replacement, hexadecimal and INI values, paths and published properties by name.

#include <gtest/gtest.h>

#include <filesystem>

#include "bitmap32/Bitmap32Resamplers.h"
#include "bitmap32/PropertyTable.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/gdi/Fonts.h"
#include "platform/gdi/GdiObject.h"
#include "framework/graphics/Picture.h"
#include "skin/engine/acCharSetWords.h"
#include "skin/engine/acFileNames.h"
#include "skin/engine/acIniLines.h"
#include "skin/engine/acPropertyAccess.h"
#include "skin/engine/acRectMath.h"
#include "skin/engine/acSystemSettings.h"
#include "skin/engine/sControlServices.h"
#include "tests/platform/os/ScratchDir.h"

namespace parch {
namespace {

TEST(GeneralHelpers, RectangleTests) {
    EXPECT_TRUE(RectOverlaps({0, 0, 10, 10}, {9, 9, 20, 20}));
    EXPECT_FALSE(RectOverlaps({0, 0, 10, 10}, {10, 0, 20, 10}));
    EXPECT_FALSE(RectOverlaps({0, 0, 10, 10}, {5, 5, 5, 8}));
    EXPECT_TRUE(RectContains({0, 0, 10, 10}, {0, 0, 10, 10}));
    EXPECT_FALSE(RectContains({0, 0, 10, 10}, {0, 0, 11, 10}));
    EXPECT_TRUE(IsBetween(5, 10, 0));
    EXPECT_FALSE(IsBetween(11, 10, 0));
    // The value 0..100 maps onto 20..100, so 50 gives 20 + 50 × 80 / 100 = 60.
    EXPECT_EQ(ScaleToPercentRange(50, 20), 60);
    // 50.5 and 51.5: halves to the even neighbour
    EXPECT_EQ(ScaleToPercentRange(1, 50), 50);
    EXPECT_EQ(ScaleToPercentRange(3, 50), 52);
}

// Word positions are 1-based: in "  a,,b " the word "b" starts at the sixth character, and 0 means
// there is no such word.
TEST(GeneralHelpers, WordsOverCharacterSets) {
    TacCharSet blankOrComma = MakeCharSet(" ,");
    std::string text = "  a,,b ";
    EXPECT_EQ(CountWords(text, blankOrComma), 2);
    EXPECT_EQ(NthWordStart(2, text, blankOrComma), 6);
    EXPECT_EQ(NthWordStart(3, text, blankOrComma), 0);
    EXPECT_EQ(ExtractNthWord(1, "one two", blankOrComma), "one");
    EXPECT_EQ(ExtractNthWord(3, text, blankOrComma), "");

    // The position is 1-based and is moved past the delimiter that ends the token: "ab" ends at 2,
    // the comma is 3, so the next read starts at 4. At the end of the text an empty token comes
    // back.
    int pos = 1;
    EXPECT_EQ(TakeNextToken("ab,cd", pos, blankOrComma), "ab");
    EXPECT_EQ(pos, 4);
    EXPECT_EQ(TakeNextToken("ab,cd", pos, blankOrComma), "cd");
    EXPECT_EQ(TakeNextToken("ab,cd", pos, blankOrComma), "");
}

TEST(GeneralHelpers, TextValues) {
    // Matches are replaced left to right without overlap. The second case shows that inserted text
    // is not searched again, or "b" to "bb" would never end.
    EXPECT_EQ(ReplaceAllText("aaa", "aa", "b"), "ba");
    EXPECT_EQ(ReplaceAllText("abab", "b", "bb"), "abbabb");
    EXPECT_EQ(RemoveChar("a-b-c", '-'), "abc");
    struct Case {
        const char* text;
        std::int64_t value;
    };
    // A trailing H and lower-case digits are accepted. Any other letter or an empty text gives 0.
    // Eight F digits read as 4294967295, not as -1.
    for (Case c : {Case{"1fH", 31}, Case{"1G", 0}, Case{"", 0}, Case{"FFFFFFFF", 0xFFFFFFFFll}})
        EXPECT_EQ(HexStrToInt64(c.text), c.value) << c.text;
}

TEST(GeneralHelpers, IniValuesFromLines) {
    TacIniSections sections =
        ParseIniSections({"Loose=1", "[Button]", "; a comment", "", "Glow=0x1F", "Short=0x", "Name=Steel", "[Edit]"});
    ASSERT_EQ(sections.ReadSections().size(), 2u);
    // Section and key names match without regard to case, and "0x1F" reads as 31.
    EXPECT_EQ(ReadIniInt(sections, "button", 7, "GLOW"), 31);
    // "0x" with no digits is not a number, so the default 7 is returned.
    EXPECT_EQ(ReadIniInt(sections, "Button", 7, "Short"), 7);
    EXPECT_EQ(ReadIniText(sections, "Button", "none", "Name"), "Steel");
    EXPECT_EQ(ReadIniText(sections, "Edit", "none", "Name"), "none");
    EXPECT_EQ(ReadIniText(sections, "Missing", "none", "Loose"), "none");
}

TEST(GeneralHelpers, PathDelimiters) {
    struct Case {
        const char* path;
        const char* expected;
    };
    // An empty path stays empty. A single letter is taken as a drive. A trailing forward slash
    // becomes a backslash, and an existing backslash is not doubled.
    for (Case c : {Case{"", ""}, Case{"c", "c:\\"}, Case{"skins/", "skins\\"}, Case{"skins\\", "skins\\"},
                   Case{"skins", "skins\\"}})
        EXPECT_EQ(AppendPathDelimiter(c.path), c.expected) << c.path;
}

TEST(GeneralHelpers, FileNamesAndSystemSettings) {
    test::ScratchDir folder;
    folder.Write("Report Final.txt", "x");
    EXPECT_EQ(GetLongFileName(folder.Path() + "Report Final.txt"), "Report Final.txt");
    // Here the short name of a file whose name contains a blank is expected to equal its long
    // name.
    EXPECT_EQ(GetShortFileName(folder.Path() + "Report Final.txt"), "Report Final.txt");
    EXPECT_EQ(GetLongFileName(folder.Path() + "missing.txt"), "");
    EXPECT_TRUE(FolderExists(folder.Path()));
    EXPECT_FALSE(FolderExists(folder.Path() + "missing"));
    EXPECT_FALSE(IsWow64());

    HeadlessDisplay display;
    // The setting is flipped and then set back, so the test leaves the system setting as it found
    // it.
    bool before = GetMinimizeAnimation();
    SetMinimizeAnimation(!before);
    EXPECT_EQ(GetMinimizeAnimation(), !before);
    SetMinimizeAnimation(before);
    EXPECT_NE(GetCaptionFontHeight(), 0);
    HFONT caption = CreateCaptionFont();
    EXPECT_NE(caption, nullptr);
    // The caller owns the font that CreateCaptionFont returns, so it is deleted here.
    DeleteObject(caption);
}

TEST(GeneralHelpers, PathNamesRebuiltFromWhatIsFound) {
    test::ScratchDir folder;
    std::filesystem::create_directory(folder.Path() + "Sub Dir");
    folder.Write("Sub Dir/Report.txt", "x");
    const std::string found = folder.Path() + "Sub Dir/Report.txt";
    struct Case {
        std::string path;
        std::string expected;
    };
    const Case cases[] = {
        {found, found},
        // What cannot be found keeps its name: the path is never cut short.
        {folder.Path() + "Sub Dir/missing.txt", folder.Path() + "Sub Dir/missing.txt"},
        {folder.Path() + "Sub Dir/", folder.Path() + "Sub Dir/"},
        {folder.Path() + "Sub Dir/../Sub Dir/Report.txt", folder.Path() + "Sub Dir/../Sub Dir/Report.txt"},
        {"Report.txt", "Report.txt"},
        {"", ""},
    };
    // Each case expects the same result from both conversions. Relative, empty, trailing-slash and
    // ".." paths come back exactly as written.
    for (const Case& c : cases) {
        EXPECT_EQ(ToLongPathName(c.path), c.expected) << c.path;
        EXPECT_EQ(ToShortPathName(c.path), c.expected) << c.path;
    }
}

TEST(GeneralHelpers, FileIconsAndTheCurrentFolder) {
    HeadlessDisplay display;
    test::ScratchDir folder;
    folder.Write("notes.txt", "x");
    // A missing file gives no icon. An icon that is found is held by a unique_ptr, so the caller
    // owns it.
    EXPECT_EQ(GetFileIcon(folder.Path() + "missing.txt", 0), nullptr);
    std::unique_ptr<TIcon> icon = GetFileIcon(folder.Path() + "notes.txt", 0);
    ASSERT_NE(icon, nullptr);
    EXPECT_GT(icon->Width(), 0);

    // The current folder is process-wide, so it is saved here and restored at the end for the
    // tests that follow.
    const std::string before = std::filesystem::current_path().string();
    EXPECT_TRUE(SetCurrentFolder(folder.Path()));
    EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::current_path(), folder.Path()));
    EXPECT_FALSE(SetCurrentFolder(folder.Path() + "missing"));
    // An empty path is refused.
    EXPECT_FALSE(SetCurrentFolder(""));
    EXPECT_TRUE(SetCurrentFolder(before));
}

// The error message goes to the skinned controls' message box when they registered one.
TEST(GeneralHelpers, ErrorMessagesGoToTheSkinnedMessageBox) {
    // The recorder answers every dialog with mrOk and keeps each text and type for the checks
    // below.
    struct Recorder : TsControlServices {
        TModalResult MessageBoxDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) override {
            texts.push_back(text);
            types.push_back(type);
            // okOnly stays true only while every call has offered the OK button alone.
            okOnly = okOnly && buttons == TMsgDlgButtons{mbOK};
            return mrOk;
        }
        std::vector<std::string> texts;
        std::vector<TMsgDlgType> types;
        bool okOnly = true;
    } recorder;
    // SetControlServices returns the services registered before. They are put back right after the
    // call, because the recorder is a local object and must not stay registered once the test
    // ends.
    TsControlServices* previous = SetControlServices(&recorder);
    ShowErrorMessage("Disk full");
    SetControlServices(previous);
    EXPECT_EQ(recorder.texts, (std::vector<std::string>{"Disk full"}));
    EXPECT_EQ(recorder.types, (std::vector<TMsgDlgType>{mtError}));
    EXPECT_TRUE(recorder.okOnly);
}

// A small published class: an integer, a Boolean, a set and a held object.
struct Published : TPersistent, IPublishedProperties {
    int Count = 3;
    bool Flag = false;
    // The set property is kept as its bracketed text, and the getter and setter pass that text
    // through unchanged.
    std::string Styles = "[fsBold]";
    TPersistent Held;
    // The table is a function-local static, built once and shared by all Published objects. Its
    // lambdas cast the TObject to Published, so it fits only that class. Each entry holds a name,
    // a kind, a getter, a setter and an object accessor. Entries that do not apply get an empty
    // accessor.
    const TPropertyTable& PublishedProperties() const override {
        static const TPropertyTable table = {
            {"Count",
             TTypeKind::tkInteger,
             [](const TObject& o) { return std::to_string(static_cast<const Published&>(o).Count); },
             [](TObject& o, const std::string& t) { static_cast<Published&>(o).Count = std::stoi(t); },
             {}},
            {"Flag",
             TTypeKind::tkEnumeration,
             [](const TObject& o) { return std::string(static_cast<const Published&>(o).Flag ? "True" : "False"); },
             [](TObject& o, const std::string& t) { static_cast<Published&>(o).Flag = t == "True"; },
             {}},
            {"Styles",
             TTypeKind::tkSet,
             [](const TObject& o) { return static_cast<const Published&>(o).Styles; },
             [](TObject& o, const std::string& t) { static_cast<Published&>(o).Styles = t; },
             {}},
            {"Held",
             TTypeKind::tkClass,
             {},
             {},
             [](const TObject& o) -> TPersistent* {
                 // The accessor gets a const object but hands out a mutable pointer to the held
                 // member, hence the const_cast.
                 return &const_cast<Published&>(static_cast<const Published&>(o)).Held;
             }},
        };
        return table;
    }
};

// Enumerations read and write as the position of their names; a Boolean lists none.
TEST(GeneralHelpers, EnumerationsByNameAreTheirOrdinals) {
    TKernelResampler resampler;
    resampler.SetKernelMode(kmTableLinear);
    // kmTableLinear reads as 2 because it is the third name of its enumeration.
    EXPECT_EQ(GetOrdPropertyByName(resampler, "KernelMode"), 2);
    EXPECT_EQ(GetOrdPropertyByName(resampler, "PixelAccessMode"), static_cast<int>(resampler.PixelAccessMode()));
    struct Case {
        int value;
        TKernelMode expected;
    };
    // 1 selects kmTableNearest. The out-of-range values 3 and -1 then leave that mode in place,
    // and 0 selects kmDynamic.
    const Case cases[] = {{1, kmTableNearest}, {3, kmTableNearest}, {-1, kmTableNearest}, {0, kmDynamic}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        SetOrdPropertyByName(resampler, "KernelMode", c.value);
        EXPECT_EQ(resampler.KernelMode(), c.expected);  // a value naming no element changes nothing
        EXPECT_EQ(GetOrdPropertyByName(resampler, "KernelMode"), static_cast<int>(c.expected));
    }

    Published object;
    EXPECT_EQ(GetOrdPropertyByName(object, "Flag"), 0);
    // Unlike the resampler's enumeration, the Boolean does not ignore 5: its setter receives
    // "True", so the flag reads back as 1.
    SetOrdPropertyByName(object, "Flag", 5);
    EXPECT_EQ(GetOrdPropertyByName(object, "Flag"), 1);
    EXPECT_EQ(GetOrdPropertyByName(object, "Styles"), -1);  // a set is not ordinal
}

TEST(GeneralHelpers, PublishedPropertiesByName) {
    Published object;
    // Property names match without regard to case.
    EXPECT_TRUE(HasPublishedProperty(object, "count"));
    EXPECT_FALSE(HasPublishedProperty(object, "SkinData"));
    EXPECT_EQ(GetObjectPropertyByName(object, "Held"), &object.Held);
    EXPECT_EQ(GetObjectPropertyByName(object, "Missing"), nullptr);
    EXPECT_EQ(GetOrdPropertyByName(object, "Count"), 3);
    EXPECT_EQ(GetOrdPropertyByName(object, "Missing"), -1);
    SetOrdPropertyByName(object, "Flag", 1);
    EXPECT_TRUE(object.Flag);
    // Writing a property that does not exist changes nothing and does not fail the test.
    SetOrdPropertyByName(object, "Missing", 1);

    EXPECT_TRUE(SetPropertyHasElement(object, "Styles", "fsBold"));
    // Unlike property names, set element names are compared with case.
    EXPECT_FALSE(SetPropertyHasElement(object, "Styles", "fsbold"));
    // The answer tells nothing of the change: always false.
    EXPECT_FALSE(ChangeSetPropertyElement(object, "Styles", "fsItalic", true));
    // A new element is appended after the existing ones, joined by a comma without a blank.
    EXPECT_EQ(object.Styles, "[fsBold,fsItalic]");
    EXPECT_FALSE(ChangeSetPropertyElement(object, "Styles", "fsBold", false));
    EXPECT_EQ(object.Styles, "[fsItalic]");
}

}  // namespace
}  // namespace parch
