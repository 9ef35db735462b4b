/*
 * Tests reading skin text into tables of masks, patterns, sections and constant indexes. Each case
 * builds a SkinText, which writes a 198 x 350 Master.bmp and any further files into a fresh
 * folder, parses the text and hands both to ReadSkinTables through one context. Image values come
 * in several forms: fields after ^, @ or ~, a free form in parentheses, and !-separated values
 * naming their own picture file. The later groups cover parent-chain look-ups with loop and depth
 * limits, per-section state values, geometry helpers and the parsing of gradient stops.
 */
#include <gtest/gtest.h>

#include "base/SysUtils.h"
#include "framework/graphics/JPEGImage.h"
#include "skin/engine/sGradient.h"
#include "skin/engine/sSkinReader.h"
#include "skin/engine/sMaskPaint.h"
#include "tests/skin/engine/PaintFixtures.h"
#include "tests/skin/engine/SkinFixtures.h"

namespace parch {
namespace {

// Reads the skin text with a 198 x 350 master bitmap (and any further files) in a fresh folder.
class SkinText {
public:
    // dir_ is declared before files_, so the folder exists when files_ is built from its path.
    // Master.bmp is written before the extra files, so an extra file of that name replaces the
    // default master.
    explicit SkinText(const std::string& text, std::vector<std::pair<std::string, std::string>> files = {})
        : ini_(text), files_(dir_.Path()) {
        dir_.Write("Master.bmp", test::MakeBmp(198, 350));
        for (const auto& [name, bytes] : files) dir_.Write(name, bytes);
        // The context points at this object's own ini and folder, so it is valid only while this
        // SkinText lives.
        context_.Ini = &ini_;
        context_.Files = &files_;
    }
    // Each call parses afresh and returns new tables; the object itself is not changed.
    TsSkinTables Read() const { return ReadSkinTables(context_); }
    // The tables read for the manager, whose painting then cuts from their master bitmap.
    void ReadInto(TsSkinManager& manager) {
        // The manager is set as owner before reading, and the tables are then moved into it so its
        // painting cuts from their master bitmap.
        context_.Owner = &manager;
        manager.Tables() = ReadSkinTables(context_);
    }
    const TMemIniFile& Ini() const { return ini_; }

private:
    test::ScratchDir dir_;
    TMemIniFile ini_;
    TsFolderFiles files_;
    TsSkinReadContext context_;
};

// A missing mask throws with the section and key in its text instead of indexing with -1.
const TsMaskData& MaskOf(const TsSkinTables& tables, const std::string& section, const std::string& key) {
    int index = FindOwnMaskIndex(tables, section, key);
    if (index < 0) throw Exception("no mask " + section + "/" + key);
    return tables.Masks[static_cast<size_t>(index)];
}

// Keys placed in the sections argument before any header fall into GLOBALINFO, which the
// StatesAndGlobalValues and ConstantIndexes tests rely on.
std::string WithVersion(const char* version, const std::string& sections) {
    return std::string("[GLOBALINFO]\nMASTERBITMAP=Master.bmp\nVERSION=") + version + "\n" + sections;
}

// Expected values for one image value: the source rectangle, frame and band geometry, the four
// border widths, then draw flags, common border width and image kind.
struct MaskExpectation {
    const char* value;
    RECT rect;
    int frameCount, extraBands, frameWidth, bandHeight;
    int left, top, right, bottom;
    int drawFlags, commonWidth, imageKind;
};

// The image value forms at their fixed positions, with the frame and band geometry they give.
TEST(SkinImageValues, FixedPositionFormsGiveTheirEntries) {
    // Frame width is the rectangle width over FrameCount and band height its height over
    // ExtraBands + 1: the @ case gives 57 / 3 = 19 and 34 / 2 = 17. Zero border widths take
    // CommonBorderWidth when it is set (the case with common width 2 gets 2 on each side); with
    // common width 0 they become a third of frame width and band height, so 30 x 15 gives 10 and
    // 5. The free form takes its rectangle from the first brackets, frames and bands from the
    // second, and its borders are thirds as well: 10 / 3 = 3 and 15 / 3 = 5. The trailing "~0" of
    // a texture is optional.
    const MaskExpectation cases[] = {
        {"^0132^0000^0144^0021^0003^0003^0003^0009^1^0^1^1",
         {132, 0, 144, 21},
         1,
         0,
         12,
         21,
         3,
         3,
         3,
         9,
         1,
         1,
         ikBordersMask},
        {"@0108@0114@0165@0148@3@1", {108, 114, 165, 148}, 3, 1, 19, 17, 0, 0, 0, 0, 0, 0, ikPicture},
        {"~0000~0274~0126~0331~00~0", {0, 274, 126, 331}, 1, 0, 126, 57, 0, 0, 0, 0, 0, 0, ikTexture},
        {"~0000~0274~0126~0331~00", {0, 274, 126, 331}, 1, 0, 126, 57, 0, 0, 0, 0, 0, 0, ikTexture},
        {"^0126^0298^0198^0331^0000^0000^0000^0000^1^0^1^2",
         {126, 298, 198, 331},
         1,
         0,
         72,
         33,
         2,
         2,
         2,
         2,
         1,
         2,
         ikBordersMask},
        {"^0000^0000^0060^0030^0000^0000^0000^0000^2^1^0^0",
         {0, 0, 60, 30},
         2,
         1,
         30,
         15,
         10,
         5,
         10,
         5,
         0,
         0,
         ikBordersMask},
        {"X#free (10, 20, 40, 50) (3, 1, 0, 4)", {10, 20, 40, 50}, 3, 1, 10, 15, 3, 5, 3, 5, 4, 0, ikBordersMask},
    };
    for (const MaskExpectation& c : cases) {
        SCOPED_TRACE(c.value);
        SkinText skin(WithVersion("7.50", std::string("[S]\nIMG=") + c.value + "\n"));
        TsSkinTables tables = skin.Read();
        ASSERT_EQ(tables.Masks.size(), 1u);
        const TsMaskData& mask = tables.Masks[0];
        EXPECT_EQ(mask.SectionName, "S");
        EXPECT_EQ(mask.KeyName, "IMG");
        EXPECT_EQ(mask.SourceRect.left, c.rect.left);
        EXPECT_EQ(mask.SourceRect.top, c.rect.top);
        EXPECT_EQ(mask.SourceRect.right, c.rect.right);
        EXPECT_EQ(mask.SourceRect.bottom, c.rect.bottom);
        EXPECT_EQ(mask.FrameCount, c.frameCount);
        EXPECT_EQ(mask.ExtraBands, c.extraBands);
        EXPECT_EQ(MaskFrameWidth(mask), c.frameWidth);
        EXPECT_EQ(MaskStateHeight(mask), c.bandHeight);
        EXPECT_EQ(mask.LeftWidth, c.left);
        EXPECT_EQ(mask.TopWidth, c.top);
        EXPECT_EQ(mask.RightWidth, c.right);
        EXPECT_EQ(mask.BottomWidth, c.bottom);
        EXPECT_EQ(mask.DrawFlags, c.drawFlags);
        EXPECT_EQ(mask.CommonBorderWidth, c.commonWidth);
        EXPECT_EQ(mask.ImageKind, c.imageKind);
        EXPECT_EQ(mask.Picture, nullptr);
    }
}

// Skins older than 7.4 stretch a banded mask only when its centre is one pixel.
TEST(SkinImageValues, OldSkinsRepairTheDrawModeOfBandedMasks) {
    const std::string sections =
        "[SPEEDBUTTON]\nBORDERSMASK=^0000^0000^0108^0060^0017^0016^0017^0013^3^1^1^1\n"
        "[BUTTON]\nBORDERSMASK=^0126^0232^0156^0254^0004^0005^0005^0005^3^1^1^1\n";
    TsSkinTables old = SkinText(WithVersion("7.20", sections)).Read();
    EXPECT_EQ(MaskOf(old, "SPEEDBUTTON", "BORDERSMASK").DrawFlags, 0);
    EXPECT_EQ(MaskOf(old, "BUTTON", "BORDERSMASK").DrawFlags, 1);
    TsSkinTables current = SkinText(WithVersion("7.50", sections)).Read();
    EXPECT_EQ(MaskOf(current, "SPEEDBUTTON", "BORDERSMASK").DrawFlags, 1);
    EXPECT_EQ(MaskOf(current, "BUTTON", "BORDERSMASK").DrawFlags, 1);
}

TEST(SkinImageValues, PicturesFromTheirOwnFiles) {
    // BUTTONHUGE.BMP finds ButtonHuge.bmp regardless of case; 288 x 192 split into 3 frames and 2
    // bands gives 96 x 96. N/A and a name with no file each leave no mask rather than failing the
    // load.
    SkinText skin(WithVersion("7.50",
                              "[BUTTON_HUGE]\nBORDERSMASK=!BUTTONHUGE.BMP!3!1!0!0047!0047!0047!0047!0\n"
                              "[SELECTION]\nBORDERSMASK=N/A\n"
                              "[MISSING]\nBORDERSMASK=!NOWHERE.BMP!1!0!0\n"),
                  {{"ButtonHuge.bmp", test::MakeBmp(288, 192)}});
    TsSkinTables tables = skin.Read();
    const TsMaskData& huge = MaskOf(tables, "BUTTON_HUGE", "BORDERSMASK");
    ASSERT_NE(huge.Picture, nullptr);
    EXPECT_EQ(huge.Picture->PixelFormat(), pf32bit);
    // Byte 3 of the first pixel is alpha, so a loaded picture is opaque.
    EXPECT_EQ(huge.Picture->ScanLine(0)[3], 255);
    EXPECT_EQ(MaskFrameWidth(huge), 96);
    EXPECT_EQ(MaskStateHeight(huge), 96);
    EXPECT_EQ(huge.LeftWidth, 47);
    EXPECT_EQ(huge.DrawFlags, 0);
    EXPECT_EQ(huge.CornerKind, 2);
    EXPECT_EQ(FindOwnMaskIndex(tables, "SELECTION", "BORDERSMASK"), -1);
    EXPECT_EQ(FindOwnMaskIndex(tables, "MISSING", "BORDERSMASK"), -1);
    // The master bitmap becomes 32 bits with opaque alpha.
    ASSERT_NE(tables.MasterBitmap, nullptr);
    EXPECT_EQ(tables.MasterBitmap->Width(), 198);
    EXPECT_EQ(tables.MasterBitmap->PixelFormat(), pf32bit);
    // 197 * 4 + 3 is the alpha byte of the last pixel of the last row, at 4 bytes per 32-bit
    // pixel.
    EXPECT_EQ(tables.MasterBitmap->ScanLine(349)[197 * 4 + 3], 255);
}

// A grey JPEG file of the size given.
std::string GreyJpeg(int width, int height) {
    TBitmap bitmap(width, height, pf24bit);
    bitmap.Canvas().Brush().SetColor(static_cast<TColor>(0x808080));
    bitmap.Canvas().FillRect(RECT{0, 0, width, height});
    TJPEGImage jpeg;
    jpeg.AssignBitmap(bitmap);
    TMemoryStream stream;
    jpeg.SaveToStream(stream);
    return stream.Bytes();
}

// JPEG textures of 900,000 pixels or more stay compressed in the pattern table; smaller ones are
// decoded once into opaque 32-bit textures of the mask table.
TEST(SkinImageValues, LargeJpegTexturesStayCompressedSmallOnesAreDecoded) {
    // 1000 x 900 = 900,000 pixels reaches the limit and stays a pattern; 1000 x 899 = 899,000 does
    // not and becomes a decoded mask. The .jpeg extension is read the same as .jpg.
    SkinText skin(WithVersion("7.50", "[PANEL]\nPATTERN=big.jpg\nHOTPATTERN=small.jpeg\n"),
                  {{"big.jpg", GreyJpeg(1000, 900)}, {"small.jpeg", GreyJpeg(1000, 899)}});
    TsSkinTables tables = skin.Read();
    ASSERT_EQ(tables.Patterns.size(), 1u);
    EXPECT_EQ(tables.Patterns[0].SectionName, "PANEL");
    EXPECT_EQ(tables.Patterns[0].KeyName, "PATTERN");
    EXPECT_EQ(FindOwnMaskIndex(tables, "PANEL", "PATTERN"), -1);
    const TsMaskData& small = MaskOf(tables, "PANEL", "HOTPATTERN");
    EXPECT_EQ(small.ImageKind, ikTexture);
    ASSERT_NE(small.Picture, nullptr);
    EXPECT_EQ(small.Picture->PixelFormat(), pf32bit);
    EXPECT_EQ(small.Picture->Width(), 1000);
    EXPECT_EQ(small.Picture->Height(), 899);
    // The top byte of the 32-bit pixel at (500, 450) is alpha, which must be 0xFF.
    EXPECT_EQ(reinterpret_cast<const std::uint32_t*>(small.Picture->ScanLine(450))[500] >> 24, 0xFFu);
}

TEST(SkinImageValues, NamesThatLeaveTheSkinFolderNameNothing) {
    test::ScratchDir outside;
    outside.Write("Secret.bmp", test::MakeBmp(9, 6));
    // Path() ends with a separator, so parent_path() is the scratch folder itself and the relative
    // name climbs out of the skin folder into a sibling folder that holds a real file.
    std::string relative =
        "../" + std::filesystem::path(outside.Path()).parent_path().filename().string() + "/Secret.bmp";
    SkinText skin(
        WithVersion("7.50", "[A]\nUP=" + relative + "\nABS=" + outside.Path() + "Secret.bmp\nDRIVE=c:\\Secret.bmp\n"));
    // A relative climb, an absolute path and a drive-letter path each give no mask, though the
    // first two name files that exist.
    EXPECT_TRUE(skin.Read().Masks.empty());
}

TEST(SkinImageValues, FileNamesUseBackslashesAndIgnoreLetterCase) {
    test::ScratchDir dir;
    std::filesystem::create_directory(dir.Path() + "Parts");
    dir.Write("Parts/Grip.BMP", test::MakeBmp(9, 6));
    TsFolderFiles files(dir.Path());
    // Backslashes are read as separators and case is ignored, while the result keeps the name's
    // case on disk; a name with no file returns an empty string.
    EXPECT_EQ(files.Locate("parts\\grip.bmp"), dir.Path() + "Parts/Grip.BMP");
    EXPECT_EQ(files.Locate("Parts/Nothing.bmp"), "");
}

// Values that painting could not trust fail the load or are made safe here.
TEST(SkinImageValues, DamagedValuesFailTheLoadOrAreMadeSafe) {
    // Each value lacks one field of its form, or has a non-digit in a number, and throws
    // EConvertError rather than being read as zero.
    for (const char* shortValue : {"^0132^0000^0144^0021^0003", "@0108@0114@0165@0148@3", "~0000~0274~0126~0331~0",
                                   "@01x8@0114@0165@0148@3@1", "X#free (10, 20, 40) (3)"}) {
        SCOPED_TRACE(shortValue);
        EXPECT_THROW(SkinText(WithVersion("7.50", std::string("[S]\nIMG=") + shortValue + "\n")).Read(), EConvertError);
    }
    TsSkinTables tables = SkinText(WithVersion("7.50",
                                               "[S]\nZERO=@0000@0000@0030@0030@0@0\n"
                                               "OUTSIDE=@0500@0500@0600@0600@1@0\n"
                                               "PASTEDGE=@0198@0000@0300@0010@1@0\n"
                                               "FREEOUTSIDE=X#free (-40, 0, -10, 10) (1)\n"
                                               "INVERTED=@0040@0000@0010@0010@1@0\n"))
                              .Read();
    // A frame count of 0 is read as 1, so the frame width is the whole 30 pixels instead of a
    // division by zero.
    const TsMaskData& zero = MaskOf(tables, "S", "ZERO");
    EXPECT_EQ(zero.FrameCount, 1);
    EXPECT_EQ(MaskFrameWidth(zero), 30);
    // Rectangles that hold no pixel of the picture are not entered.
    for (const char* key : {"OUTSIDE", "PASTEDGE", "FREEOUTSIDE", "INVERTED"})
        EXPECT_EQ(FindOwnMaskIndex(tables, "S", key), -1) << key;
}

// A 24-bit BMP whose every pixel differs from its neighbours, so a copied pixel tells where it
// was cut from.
std::string PatternedBmp(int width, int height) {
    TBitmap bitmap(width, height, pf24bit);
    for (int y = 0; y < height; ++y) {
        BYTE* row = bitmap.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            // Blue follows the row and green and red the column; 198 columns fit in a byte, so
            // each column of a row has its own colour.
            row[x * 3 + 0] = static_cast<BYTE>(y * 9);
            row[x * 3 + 1] = static_cast<BYTE>(x);
            row[x * 3 + 2] = static_cast<BYTE>(255 - x);
        }
    }
    TMemoryStream stream;
    bitmap.SaveToStream(stream);
    return stream.Bytes();
}

// A picture rectangle reaching past the master bitmap keeps its written frames: frame 0, wholly
// inside, is drawn whole and from its own columns; of frame 1 what the picture holds is drawn.
// An empty rectangle inside the picture is the section's own entry, not its parent's.
TEST(SkinImageValues, RectanglesPartlyOutsideThePictureKeepTheirFrames) {
    // WIDE is 300 wide over 3 frames, so frames sit at columns 0, 100 and 200 of a 198-wide
    // master. FRAMED has the same reach with 4-pixel borders; EMPTY's rectangle is 0 wide at
    // column 20.
    SkinText skin(WithVersion("7.50",
                              "[PARENT]\nGLYPHMASK=@0000@0000@0010@0010@1@0\n"
                              "[WIDE]\nPARENTCLASS=PARENT\nGLYPHMASK=@0000@0000@0300@0010@3@0\n"
                              "[EMPTY]\nPARENTCLASS=PARENT\nGLYPHMASK=@0020@0000@0020@0010@1@0\n"
                              "[FRAMED]\nBORDERSMASK=^0000^0000^0300^0010^0004^0004^0004^0004^3^0^0^0\n"),
                  {{"Master.bmp", PatternedBmp(198, 20)}});
    TsSkinManager manager;
    skin.ReadInto(manager);
    const TsSkinTables& tables = manager.Tables();
    const TsMaskData& wide = MaskOf(tables, "WIDE", "GLYPHMASK");
    EXPECT_EQ(wide.SourceRect.right, 300);
    EXPECT_EQ(MaskFrameWidth(wide), 100);
    EXPECT_EQ(MaskStateHeight(wide), 10);

    TBitmap& master = *manager.Tables().MasterBitmap;
    const std::uint32_t untouched = 0xFF010203u;
    for (int frame : {0, 1}) {
        auto target = test::FilledBitmap(100, 10, untouched);
        DrawMaskGlyph(*target, POINT{0, 0}, frame, 1, wide, EmptyBackdrop);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 100; ++x) {
                // Frame 1 covers columns 100 to 199; its last two columns are past the master and
                // must leave the target untouched.
                const int sx = 100 * frame + x;
                const std::uint32_t expected = sx < 198 ? test::PixelAt(master, sx, y) : untouched;
                ASSERT_EQ(test::PixelAt(*target, x, y), expected) << "frame " << frame << " at " << x << "," << y;
            }
    }

    // A borders mask of the same reach: frame 0's right border is cut at its written width.
    const TsMaskData& framed = MaskOf(tables, "FRAMED", "BORDERSMASK");
    EXPECT_EQ(MaskFrameWidth(framed), 100);
    for (int state : {0, 2}) {
        auto target = test::FilledBitmap(40, 10, untouched);
        DrawBordersMask(*target, RECT{0, 0, 40, 10}, EmptyBackdrop, framed, state, false);
        for (int x : {0, 3, 36, 39}) {
            // Target columns 0 and 3 come from the left border; columns 36 and 39 come from frame
            // 0's own right border, 100 - 4 = 96 and 99. State 2 is frame 2, wholly past the
            // master, so nothing is drawn.
            const int sx = x < 4 ? x : 100 - (40 - x);
            EXPECT_EQ(test::PixelAt(*target, x, 0), state == 0 ? test::PixelAt(master, sx, 0) : untouched)
                << "state " << state << " at " << x;
        }
    }

    // The empty glyph draws nothing where the parent's would draw its picture.
    const int index = GetMaskIndex(tables, GetSectionIndex(tables, "EMPTY"), "EMPTY", "GLYPHMASK");
    ASSERT_GE(index, 0);
    // The look-up through parents still lands on EMPTY's own entry, so its empty rectangle hides
    // PARENT's picture.
    EXPECT_EQ(index, FindOwnMaskIndex(tables, "EMPTY", "GLYPHMASK"));
    auto target = test::FilledBitmap(10, 10, untouched);
    DrawMaskGlyph(*target, POINT{0, 0}, 0, 1, tables.Masks[static_cast<size_t>(index)], EmptyBackdrop);
    EXPECT_EQ(test::PixelAt(*target, 5, 5), untouched);
}

TEST(SkinImageValues, CornerScanFindsTheKeyColourInACornerBlock) {
    const std::string value = "[S]\nBORDERSMASK=^0000^0000^0030^0030^0005^0005^0005^0005^1^0^1^0\n";
    // Builds a master with a key pixel at the given place; the 30 x 30 mask has 5-pixel borders.
    auto cornerKind = [&](int keyX, int keyY) {
        SkinText skin(WithVersion("7.50", value), {{"Master.bmp", test::MakeBmp(198, 350, keyX, keyY)}});
        return MaskOf(skin.Read(), "S", "BORDERSMASK").CornerKind;
    };
    // (2, 2) falls in the top-left 5 x 5 block and (27, 27) in the bottom-right one, which spans
    // columns and rows 25 to 29; the centre point and a master with no key pixel give 0.
    EXPECT_EQ(cornerKind(2, 2), 1);
    EXPECT_EQ(cornerKind(27, 27), 1);
    EXPECT_EQ(cornerKind(15, 15), 0);
    EXPECT_EQ(cornerKind(-1, -1), 0);
}

// ---------------------------------------------------------------------------------------------

const char* const kInheritanceText =
    "[GLOBALINFO]\nCOLOR=1\n"
    "[GRAND]\nCOLOR=0x00123456\nFONTCOLOR=77\nBORDERSMASK=@0000@0000@0010@0010@1@0\n"
    "[PARENT]\nPARENTCLASS=GRAND\n"
    "[CHILD]\nPARENTCLASS=PARENT\nFONTCOLOR=5\n"
    "[SELF]\nPARENTCLASS=SELF\n"
    "[LOOPA]\nPARENTCLASS=LOOPB\n"
    "[LOOPB]\nPARENTCLASS=LOOPA\n"
    "[EXPLICIT]\nPARENTCLASS=GRAND\nFONTCOLOR=-1\n";

TEST(SkinInheritance, KeysComeFromTheParentChainAndLoopsStop) {
    // GLOBALINFO's COLOR=1 is not a fallback: SELF and LOOPA, which find no COLOR, get the
    // caller's default 9.
    TMemIniFile ini(kInheritanceText);
    // CHILD has no COLOR and PARENT none either, so the value comes two steps up from GRAND, read
    // from its hexadecimal text.
    EXPECT_EQ(LookUpInheritedInt(ini, "CHILD", "COLOR", 9), 0x123456);
    EXPECT_EQ(LookUpInheritedInt(ini, "CHILD", "FONTCOLOR", 9), 5);
    EXPECT_EQ(LookUpInheritedInt(ini, "SELF", "COLOR", 9), 9);
    EXPECT_EQ(LookUpInheritedInt(ini, "LOOPA", "COLOR", 9), 9);
    EXPECT_EQ(LookUpInheritedValue(ini, "LOOPB", "GRADIENTDATA", "none"), "none");
    // An explicit -1 counts as missing.
    EXPECT_EQ(LookUpInheritedInt(ini, "EXPLICIT", "FONTCOLOR", 9), 77);
    EXPECT_EQ(LookUpInheritedValue(ini, "CHILD", "BORDERSMASK", ""), "@0000@0000@0010@0010@1@0");
}

TEST(SkinInheritance, MaskLookUpsFollowParentsAndStopAtLoops) {
    // Drops the leading GLOBALINFO lines so WithVersion's own GLOBALINFO header is the only one.
    SkinText skin(
        WithVersion("7.50", std::string(kInheritanceText).substr(std::string("[GLOBALINFO]\nCOLOR=1\n").size())));
    TsSkinTables tables = skin.Read();
    int grandMask = FindOwnMaskIndex(tables, "GRAND", "BORDERSMASK");
    ASSERT_GE(grandMask, 0);
    int child = GetSectionIndex(tables, "CHILD");
    // CHILD's borders mask comes through PARENT from GRAND and is also stored in the section's
    // BordersMaskIdx.
    EXPECT_EQ(GetMaskIndex(tables, child, "CHILD", "BORDERSMASK"), grandMask);
    EXPECT_EQ(tables.Sections[static_cast<size_t>(child)].BordersMaskIdx, grandMask);
    EXPECT_EQ(GetMaskIndex(tables, child, "CHILD", "GLYPHMASK"), -1);
    int loop = GetSectionIndex(tables, "LOOPA");
    EXPECT_EQ(GetMaskIndex(tables, loop, "LOOPA", "BORDERSMASK"), -1);
    EXPECT_EQ(GetMaskIndex(tables, -1, "CHILD", "BORDERSMASK"), -1);
    // GRAND's mask is a picture, not a texture, so the texture look-up finds nothing for the same
    // key.
    EXPECT_EQ(GetTextureIndex(tables, child, "CHILD", "BORDERSMASK"), -1);
    EXPECT_EQ(tables.Sections[static_cast<size_t>(child)].Color, 0x123456u);
}

// A long but honest chain is followed; one past the depth limit counts as missing.
TEST(SkinInheritance, ChainDepthIsLimited) {
    std::string text = "[S0]\nCOLOR=42\n";
    // Each section S1 to S(limit + 1) names the one before it as parent, so Si is i steps from the
    // only COLOR in S0.
    for (int i = 1; i <= kMaxParentDepth + 1; ++i)
        text += "[S" + IntToStr(i) + "]\nPARENTCLASS=S" + IntToStr(i - 1) + "\n";
    TMemIniFile ini(text);
    EXPECT_EQ(LookUpInheritedInt(ini, "S" + IntToStr(kMaxParentDepth), "COLOR", 9), 42);
    EXPECT_EQ(LookUpInheritedInt(ini, "S" + IntToStr(kMaxParentDepth + 1), "COLOR", 9), 9);
}

// ---------------------------------------------------------------------------------------------

TEST(SkinSections, StatesAndGlobalValues) {
    // Version 7.20 and global keys written before the first section, so they are read from
    // GLOBALINFO.
    SkinText skin(WithVersion("7.20",
                              "TITLEHEIGHT=30\nSHADOW1OFFSET=1\nSHADOW1BLUR=2\nBORDERCOLOR=7763574\n"
                              "[ONE]\nSTATES=1\nCOLOR=100\nHOTCOLOR=200\n"
                              "[TWO]\nSTATES=2\nCOLOR=100\nHOTCOLOR=200\nGIVEOWNFONT=true\nTCLEFT=0\nHOTTCTOP=255\n"
                              "GRADIENTDATA=1;2;30;0;0;3;4;70;0;0\nGRADIENTPERCENT=40\n"
                              "[ZERO]\nSTATES=0\nGRADIENTPERCENT=40\nGRADIENTDATA=x\n"));
    TsSkinTables tables = skin.Read();
    EXPECT_DOUBLE_EQ(tables.SkinData.Version, 7.2);
    EXPECT_EQ(tables.SkinData.TitleHeight, 30);
    EXPECT_EQ(tables.SkinData.MaxHeight, 30);
    EXPECT_EQ(tables.SkinData.Shadow1Offset, 1);
    EXPECT_EQ(tables.SkinData.Shadow1Blur, 2);
    EXPECT_EQ(tables.SkinData.BorderColor, 7763574u);
    EXPECT_EQ(tables.SkinData.BorderWidth, 4);

    const TsGeneralData& one = tables.Sections[static_cast<size_t>(GetSectionIndex(tables, "ONE"))];
    // With one state, the hot state copies the normal colour and HOTCOLOR is ignored, leaving
    // HotColor 0.
    EXPECT_EQ(one.StateProps[1].Color, 100u);
    EXPECT_EQ(one.HotColor, 0u);
    const TsGeneralData& two = tables.Sections[static_cast<size_t>(GetSectionIndex(tables, "TWO"))];
    EXPECT_EQ(two.StateProps[1].Color, 200u);
    EXPECT_EQ(two.HotColor, 200u);
    EXPECT_TRUE(two.GiveOwnFont);
    // Ten fields make two stops of five; the second stop's third field, 70, is its percent.
    ASSERT_EQ(two.GradientArray.size(), 2u);
    EXPECT_EQ(two.GradientArray[1].Percent, 70);
    EXPECT_EQ(two.GradientPercent, 40);
    // Contour colours: black or any colour when given, none when no section gives one.
    EXPECT_EQ(two.StateProps[0].TCLeft, 0u);
    EXPECT_EQ(two.StateProps[1].TCTop, 255u);
    EXPECT_EQ(two.StateProps[0].TCTop, 0xFFFFFFFFu);
    EXPECT_EQ(two.HotTCLeft, 0xFFFFFFFFu);
    const TsGeneralData& zero = tables.Sections[static_cast<size_t>(GetSectionIndex(tables, "ZERO"))];
    // STATES=0 is read as 1. "x" is a single field, short of a group of five, so no stop is parsed
    // and the stated percent falls to 0.
    EXPECT_EQ(zero.StateCount, 1);
    EXPECT_EQ(zero.GradientPercent, 0);
}

TEST(SkinSections, GlobalNumbersReadAsTextMustBeNumbers) {
    EXPECT_THROW(SkinText(WithVersion("7.50", "SHADOW1BLUR=soft\n")).Read(), EConvertError);
}

TEST(SkinSections, ConstantIndexes) {
    SkinText skin(WithVersion("7.50",
                              "EXBORDER=@0000@0000@0010@0010@1@0\nBOXCHECKED=@0000@0000@0010@0010@1@0\n"
                              "[TABTOP]\nBORDERSMASK=@0010@0000@0020@0010@1@0\n"
                              "[TABBOTTOM]\nPARENTCLASS=TABTOP\n"
                              "[COMBOBTN]\nPARENTCLASS=TABTOP\n"
                              "[SCROLLSLIDERH]\nPATTERN=~0000~0000~0010~0010~00\n"));
    TsSkinTables tables = skin.Read();
    const TsSkinConstIndexes& c = tables.ConstData;
    EXPECT_EQ(c.GlobalInfo, GetSectionIndex(tables, "GLOBALINFO"));
    EXPECT_EQ(c.ExBorderMask, FindOwnMaskIndex(tables, "GLOBALINFO", "EXBORDER"));
    EXPECT_EQ(c.CheckGlyph[0], FindOwnMaskIndex(tables, "GLOBALINFO", "BOXCHECKED"));
    EXPECT_EQ(c.CheckGlyph[1], -1);
    int tabMask = FindOwnMaskIndex(tables, "TABTOP", "BORDERSMASK");
    // Both tab entries hold TABTOP's mask; TABBOTTOM has no mask of its own, only its parent link.
    EXPECT_EQ(c.TabBorders[0], tabMask);
    EXPECT_EQ(c.TabBorders[1], tabMask);
    EXPECT_EQ(c.TabSection[2], -1);
    EXPECT_EQ(c.ComboBtnSection, GetSectionIndex(tables, "COMBOBTN"));
    EXPECT_EQ(c.ComboBtnBorders, -1);  // its own only
    // A texture value under PATTERN is entered as a mask, and its index is taken here.
    EXPECT_EQ(c.SliderHPattern, FindOwnMaskIndex(tables, "SCROLLSLIDERH", "PATTERN"));
    EXPECT_EQ(c.SliderVPattern, -1);
}

// ---------------------------------------------------------------------------------------------

TEST(SkinGeometry, BandsFramesAndBorderWidths) {
    TsSkinTables tables;
    TsMaskData mask;
    mask.SourceRect = RECT{0, 0, 30, 21};
    mask.ExtraBands = 1;
    tables.Masks.push_back(std::move(mask));
    // 21 rows over two bands is 10 by integer division.
    EXPECT_EQ(MaskStateHeight(tables.Masks[0]), 10);
    tables.Masks[0].ExtraBands = -1;
    // With ExtraBands -1, band height and frame width both read 0 rather than dividing by zero.
    EXPECT_EQ(MaskStateHeight(tables.Masks[0]), 0);
    EXPECT_EQ(MaskFrameWidth(tables.Masks[0]), 0);
    EXPECT_EQ(RightBorderWidth(tables, 0), 0);
    EXPECT_EQ(LeftBorderWidth(tables, 0), 30);
    EXPECT_EQ(tables.Masks[0].FrameCount, 1);
    tables.Masks[0].CommonBorderWidth = 4;
    tables.Masks[0].TopWidth = 6;
    // TopWidth is set and used as is; BottomWidth is 0, so the bottom border falls back to
    // CommonBorderWidth 4.
    EXPECT_EQ(TopBorderWidth(tables, 0), 6);
    EXPECT_EQ(BottomBorderWidth(tables, 0), 4);
}

struct GradientCase {
    const char* text;
    size_t stops;
};

TEST(SkinGradients, StopsComeFromNonEmptyFieldsInGroupsOfFive) {
    // Trailing empty fields are dropped and a group of fewer than five makes no stop, so eleven
    // fields give two stops and "1;2;3;4" none.
    const GradientCase cases[] = {{"", 0}, {"1;2;3;4", 0}, {"1;2;3;4;5;;;;;", 1}, {"1;2;3;4;5;6;7;8;9;10;11", 2}};
    for (const GradientCase& c : cases) {
        SCOPED_TRACE(c.text);
        TsGradArray stops;
        ParseGradientData(c.text, stops);
        EXPECT_EQ(stops.size(), c.stops);
    }
    TsGradArray stops;
    // A negative colour is read as 0 and a percent of 150 as 100.
    ParseGradientData("255;-4;150;1;0", stops);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].Color1, 255u);
    EXPECT_EQ(stops[0].Color2, 0u);
    EXPECT_EQ(stops[0].Percent, 100);
    EXPECT_EQ(stops[0].Mode, 1);
    // A non-number inside a complete group throws EConvertError, and the array is left with two
    // entries.
    EXPECT_THROW(ParseGradientData("1;2;3;4;5;x;7;8;9;10", stops), EConvertError);
    EXPECT_EQ(stops.size(), 2u);
}

}  // namespace
}  // namespace parch
