/*
 * Tests unpacking of skin packs and the inflate stream under them. A pack, as built here, is the
 * four-byte tag "VLzf", a 32-bit member count and the member bytes; UnpackBytes turns it into an
 * object whose options member is kept apart from the picture members, which keep pack order.
 * Damaged headers, counts, sizes and streams must each end in an Exception. The
 * TZDecompressionStream test checks that reading a deflate stream leaves its source just after the
 * stream, so the next member header can be read from there.
 */
#include <gtest/gtest.h>

#include "base/Exceptions.h"
#include "skin/engine/acSkinPack.h"
#include "skin/engine/acZLibEx.h"
#include "tests/skin/engine/SkinFixtures.h"

namespace parch {
namespace {

using test::AppendInt32;
using test::MakePack;
using test::PackMember;

// The options member goes to Options, not ImageItems, so three members give two pictures. IsBitmap
// follows the member name, not its bytes: Master.png holds BMP data yet reads false. FindMember
// finds "Master.png" from "MASTER.PNG", so letter case is ignored.
TEST(SkinPack, UnpacksOptionsAndPicturesInPackOrder) {
    std::string options = "[GLOBALINFO]\r\nVERSION=7.50\r\n";
    std::string huge = test::MakeBmp(6, 4);
    std::string master = test::MakeBmp(3, 3);
    auto pack = UnpackBytes(MakePack({{"options.DAT", options}, {"ButtonHuge.bmp", huge}, {"Master.png", master}}));

    EXPECT_EQ(pack->FrameCount, 2);
    ASSERT_TRUE(pack->Options);
    EXPECT_EQ(pack->Options->Bytes(), options);
    ASSERT_EQ(pack->ImageItems.size(), 2u);
    EXPECT_EQ(pack->ImageItems[0].Name, "ButtonHuge.bmp");
    EXPECT_TRUE(pack->ImageItems[0].IsBitmap);
    EXPECT_EQ(pack->ImageItems[0].Data->Bytes(), huge);
    EXPECT_FALSE(pack->ImageItems[1].IsBitmap);
    EXPECT_EQ(pack->FindMember("MASTER.PNG")->Bytes(), master);
}

TEST(SkinPack, RefusesWhatIsNoPack) {
    try {
        // These 24 bytes start with the ZIP local file header signature, not the pack's own tag,
        // so the unpacker refuses them before reading any count.
        UnpackBytes(std::string("PK\x03\x04", 4) + std::string(20, '\0'));
        FAIL() << "no exception";
    } catch (const Exception& error) {
        EXPECT_STREQ(error.what(), "Loaded data is not a packed Velvorin file");
    }
}

struct DamagedPackCase {
    const char* name;
    std::string bytes;
};

// Builds a header by hand so the stated count can disagree with the members that follow, as the
// damaged cases need.
std::string PackWithCount(std::int32_t count, const std::string& members) {
    std::string out = "VLzf";
    AppendInt32(out, count);
    return out + members;
}

// The member holds only a name length and the 11 characters of "Options.dat", with no size or
// stream after them, so a length of 0 or 256 must be refused when the name is read.
std::string PackWithNameLength(std::int32_t length) {
    std::string member;
    AppendInt32(member, length);
    member += "Options.dat";
    return PackWithCount(1, member);
}

// Counts and sizes are checked before anything is allocated, and each member must inflate to
// exactly its stated size.
TEST(SkinPack, DamagedPacksFailWithAnError) {
    std::string data(1000, 'x');
    // HugeCount states 1,073,741,824 members but supplies one, so it must fail without first
    // reserving room for them. CorruptStream keeps the first 17 bytes of the member and replaces
    // the rest with 40 bytes of 0x55, so inflating fails. TruncatedStream cuts the whole pack to
    // 30 bytes.
    std::vector<DamagedPackCase> cases = {
        {"NegativeCount", PackWithCount(-1, "")},
        {"HugeCount", PackWithCount(1 << 30, PackMember("a.bmp", data, 1000))},
        {"EmptyName", PackWithNameLength(0)},
        {"LongName", PackWithNameLength(256)},
        {"HugeStatedSize", PackWithCount(1, PackMember("a.bmp", data, 0x7FFFFFFF))},
        {"NegativeStatedSize", PackWithCount(1, PackMember("a.bmp", data, -5))},
        {"StreamShorterThanStated", PackWithCount(1, PackMember("a.bmp", data, 1001))},
        {"StreamLongerThanStated", PackWithCount(1, PackMember("a.bmp", data, 999))},
        {"TruncatedStream", PackWithCount(1, PackMember("a.bmp", data, 1000)).substr(0, 30)},
        {"CountBeyondMembers", PackWithCount(2, PackMember("a.bmp", data, 1000))},
        {"CorruptStream", PackWithCount(1, PackMember("a.bmp", data, 1000).substr(0, 17) + std::string(40, '\x55'))},
    };
    for (const DamagedPackCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(UnpackBytes(c.bytes), Exception);
    }
    // A member that inflates to less than its size fails as any short read of a stream does.
    try {
        // Stated size 1001 against 1000 inflated bytes: the error type is EReadError and its text
        // is the generic stream one.
        UnpackBytes(PackWithCount(1, PackMember("a.bmp", data, 1001)));
        ADD_FAILURE() << "unpacked";
    } catch (const EReadError& error) {
        EXPECT_EQ(error.Message(), "Stream read error");
    }
}

// A member of 65,536 bytes followed by another: the second member's header is read exactly
// where the first stream ends.
TEST(SkinPack, BackToBackMembersAcrossTheInputBuffer) {
    std::string first(65536, '\0');
    // Each byte is taken from a product of the index, so the data varies along the 65,536 bytes
    // and the deflate stream must carry them all.
    for (size_t i = 0; i < first.size(); ++i) first[i] = static_cast<char>((i * 7919) >> 3);
    std::string second = "second member";
    auto pack = UnpackBytes(MakePack({{"one.bmp", first}, {"two.bmp", second}}));
    ASSERT_EQ(pack->ImageItems.size(), 2u);
    EXPECT_EQ(pack->ImageItems[0].Data->Bytes(), first);
    EXPECT_EQ(pack->ImageItems[1].Data->Bytes(), second);
}

TEST(ZDecompressionStream, LeavesTheSourceAfterTheStreamAndRestartsAtItsStart) {
    std::string prefix = "HEADER";
    std::string payload = "payload bytes, payload bytes, payload bytes";
    TStringStream source(prefix + test::Deflate(payload) + "NEXT");
    // The source starts at offset 6, so the stream must treat that position, not 0, as its own
    // start.
    source.SetPosition(static_cast<std::int64_t>(prefix.size()));

    TZDecompressionStream stream(source);
    std::string out(payload.size(), '\0');
    // Asks for 10 bytes more than the payload; only the payload length comes back, and the source
    // is left at "NEXT", so no unused input remains consumed.
    ASSERT_EQ(stream.Read(out.data(), static_cast<std::int64_t>(out.size()) + 10),
              static_cast<std::int64_t>(payload.size()));
    EXPECT_EQ(out, payload);
    EXPECT_EQ(source.ReadToEnd(), "NEXT");

    // Seeking to 0 restarts at the stream's own first byte, not at the source's.
    EXPECT_EQ(stream.Seek(0, TSeekOrigin::soBeginning), 0);
    std::string again(7, '\0');
    ASSERT_EQ(stream.Read(again.data(), 7), 7);
    EXPECT_EQ(again, payload.substr(0, 7));
    // After Seek(0) and reading 7 bytes, a forward seek of 3 lands at 10; a backward seek and any
    // write throw EZDecompressionError.
    EXPECT_EQ(stream.Seek(3, TSeekOrigin::soCurrent), 10);
    EXPECT_THROW(stream.Seek(-1, TSeekOrigin::soCurrent), EZDecompressionError);
    EXPECT_THROW(stream.Write("x", 1), EZDecompressionError);
}

}  // namespace
}  // namespace parch
