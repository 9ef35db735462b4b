// The form shadow of extended borders: its reach on each side and its two pictures, from the
// skin's EXBORDER or from the default shadows.

#include <gtest/gtest.h>

#include <filesystem>

#include "framework/Application.h"
#include "platform/display/HeadlessDisplay.h"
#include "skin/engine/sSkinManager.h"
#include "tests/skin/engine/SkinFixtures.h"

namespace parch {
namespace {

// A 24-bit master bitmap of two 10 x 8 frames: the left one red, the right one blue.
std::string TwoFrameMaster() {
    // Each 24-bit pixel takes three bytes, blue first and red third, so columns 0 to 9 come out
    // red and columns 10 to 19 blue.
    TBitmap bitmap(20, 8, pf24bit);
    for (int y = 0; y < 8; ++y) {
        BYTE* row = bitmap.ScanLine(y);
        for (int x = 0; x < 20; ++x) {
            row[x * 3 + 0] = x < 10 ? 0x00 : 0xFF;
            row[x * 3 + 2] = x < 10 ? 0xFF : 0x00;
            row[x * 3 + 1] = 0;
        }
    }
    // The saved stream holds the whole bitmap file, which Load writes out as Master.bmp.
    TMemoryStream stream;
    bitmap.SaveToStream(stream);
    return stream.Bytes();
}

std::uint32_t Pixel(const TBitmap* bitmap, int x, int y) {
    // The row is read as 4-byte pixels, so this only fits 32-bit pictures such as the templates.
    // Masking off the top byte drops alpha, so a red pixel reads 0xFF0000.
    return reinterpret_cast<const std::uint32_t*>(const_cast<TBitmap*>(bitmap)->ScanLine(y))[x] & 0xFFFFFFu;
}

class ShadowTemplates : public ::testing::Test {
protected:
    void SetUp() override {
        // Both message handlers discard their text, so skin loading reports no dialog during the
        // tests.
        StartSkinEngine([](const std::string&, TMsgDlgType) {});
        manager.MessageSink = [](const std::string&, TMsgDlgType) {};
        manager.SetSkinDirectory(skins.Path());
        manager.SetExtendedBorders(true);
    }

    // Each call writes a fresh skin directory and selects it. The ASSERT ends only this helper,
    // but it still fails the test if the skin did not load under that name.
    void Load(const std::string& name, const std::string& globalKeys) {
        std::filesystem::create_directory(skins.Path() + name);
        skins.Write(name + "/Options.dat", "[GLOBALINFO]\r\nMASTERBITMAP=Master.bmp\r\nVERSION=7.50\r\n" + globalKeys);
        skins.Write(name + "/Master.bmp", TwoFrameMaster());
        manager.SetSkinName(name);
        ASSERT_EQ(manager.SkinName(), name);
    }

    test::ScratchDir skins;
    HeadlessDisplay display;
    TApplication app;
    TsSkinManager manager;
};

TEST_F(ShadowTemplates, ReachComesFromTheBorderWidthsBeyondTheFormOffset) {
    struct Case {
        const char* what;
        const char* keys;
        RECT reach;
    };
    // In the first case the last four EXBORDER widths 5, 6, 7 and 1, less FORMOFFSET 2, give 3, 4,
    // 5 and -1, which is held at 0.
    const Case cases[] = {
        {"widths less the offset, never below 0",
         "FORMOFFSET=2\r\nEXBORDER=^0000^0000^0020^0008^0005^0006^0007^0001^2^0^0^0\r\n", RECT{3, 4, 5, 0}},
        {"a border mode gives the offset all round",
         "FORMOFFSET=3\r\nBORDERMODE=1\r\nEXBORDER=^0000^0000^0020^0008^0005^0006^0007^0001^2^0^0^0\r\n",
         RECT{3, 3, 3, 3}},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Every case loads under its own directory name.
        Load("Skin" + std::to_string(n++), c.keys);
        RECT reach = manager.FormShadowSize();
        EXPECT_EQ(reach.left, c.reach.left) << c.what;
        EXPECT_EQ(reach.top, c.reach.top) << c.what;
        EXPECT_EQ(reach.right, c.reach.right) << c.what;
        EXPECT_EQ(reach.bottom, c.reach.bottom) << c.what;
    }
}

TEST_F(ShadowTemplates, InactiveIsTheFirstFrameAndActiveTheSecond) {
    // The 20 x 8 master split into two frames gives templates of 10 x 8 each.
    Load("Two", "EXBORDER=^0000^0000^0020^0008^0004^0004^0004^0004^2^0^0^0\r\n");
    const TBitmap* inactive = manager.InactiveShadowTemplate();
    const TBitmap* active = manager.ActiveShadowTemplate();
    ASSERT_NE(inactive, nullptr);
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(inactive->Width(), 10);
    EXPECT_EQ(inactive->Height(), 8);
    // The bottom-right corner is still red, so the inactive template is wholly the left frame.
    EXPECT_EQ(Pixel(inactive, 9, 7), 0xFF0000u);
    EXPECT_EQ(Pixel(active, 0, 0), 0x0000FFu);

    // One frame: both shadows are that frame.
    Load("One", "EXBORDER=^0000^0000^0010^0008^0004^0004^0004^0004^1^0^0^0\r\n");
    // With a width of 10 and one frame, only the red half is used, so the active shadow is red as
    // well.
    EXPECT_EQ(Pixel(manager.ActiveShadowTemplate(), 5, 5), 0xFF0000u);
}

TEST_F(ShadowTemplates, WithoutExBorderTheDefaultShadowsServe) {
    // The default shadow pictures already exist before any skin is loaded.
    ASSERT_FALSE(ActiveShadowPicture().Empty());
    Load("Plain", "");
    RECT reach = manager.FormShadowSize();
    EXPECT_EQ(reach.left, 9);
    EXPECT_EQ(reach.bottom, 9);
    ASSERT_NE(manager.ActiveShadowTemplate(), nullptr);
    EXPECT_EQ(manager.ActiveShadowTemplate()->Width(), ActiveShadowPicture().Width());

    // Without extended borders no form casts a shadow; the templates are left for the next build.
    manager.SetExtendedBorders(false);
    EXPECT_EQ(manager.FormShadowSize().left, 0);
    EXPECT_EQ(manager.FormShadowSize().bottom, 0);
    ASSERT_NE(manager.ActiveShadowTemplate(), nullptr);
    EXPECT_EQ(manager.ActiveShadowTemplate()->Width(), ActiveShadowPicture().Width());
    // Switching extended borders back on restores the reach of 9 without loading the skin again.
    manager.SetExtendedBorders(true);
    EXPECT_EQ(manager.FormShadowSize().left, 9);
}

}  // namespace
}  // namespace parch
