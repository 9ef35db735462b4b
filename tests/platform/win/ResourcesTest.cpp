/*
 * Checks how registered resources are found and read back through module handles made up per test:
 * raw data looked up by name or number, UTF-8 strings cut to a buffer, bitmaps with or without a
 * file header, and icon groups from which LoadImage picks an entry by size. Each test registers
 * under its own module number, so look-ups never see another test's data. A second part checks the
 * geometry and states that GetScrollBarInfo reports for window bars and for a scroll-bar control.
 * It also checks which user32 and msimg32 exports can be found by name.
 */
#include <gtest/gtest.h>

#include "platform/gdi/BmpFile.h"
#include "platform/gdi/IconFile.h"
#include "platform/win/ImageLoading.h"
#include "platform/win/ScrollBarInfo.h"
#include "platform/win/SystemBitmaps.h"
#include "tests/platform/win/ImageTestSupport.h"
#include "tests/platform/win/MessageRecorder.h"

namespace parch {
namespace {

// Gives each number a different handle value, e.g. n = 1 gives 0x7E000010 and n = 2 gives
// 0x7E000020, so resources registered under one module are not found under another.
HINSTANCE Module(std::uintptr_t n) {
    return reinterpret_cast<HINSTANCE>(0x7E000000 + n * 16);
}

// Builds a side x side icon filled with one color and an all-zero mask; hasAlpha follows the
// color's top byte, so 0xFF0000FF counts as having alpha while 0x00336699 would not.
IconImage Square(int side, std::uint32_t color) {
    IconImage image;
    image.width = image.height = side;
    image.color.assign(static_cast<std::size_t>(side) * side, color);
    image.mask.assign(image.color.size(), 0);
    image.hasAlpha = (color >> 24) != 0;
    return image;
}

// Names match without regard to case, "#7" finds the entry registered as number 7, and the type
// must match as well as the name.
TEST(Resources, FoundByNameOrNumberAndMissingOnesFail) {
    HINSTANCE m = Module(1);
    RegisterResource(m, RT_RCDATA, "Config", "abc");
    RegisterResource(m, RT_RCDATA, MAKEINTRESOURCE(7), "seven");
    struct Case {
        const char* name;
        const char* type;
        const char* bytes;  // null: not found
    };
    const Case cases[] = {
        {"Config", RT_RCDATA, "abc"},  {"CONFIG", RT_RCDATA, "abc"},
        {"config", RT_RCDATA, "abc"},  {MAKEINTRESOURCE(7), RT_RCDATA, "seven"},
        {"#7", RT_RCDATA, "seven"},    {"Config", RT_BITMAP, nullptr},
        {"Other", RT_RCDATA, nullptr}, {MAKEINTRESOURCE(8), RT_RCDATA, nullptr},
    };
    for (const Case& c : cases) {
        HRSRC r = FindResource(m, c.name, c.type);
        // A null bytes field marks a case whose look-up must fail.
        if (!c.bytes) {
            EXPECT_EQ(r, nullptr);
            continue;
        }
        ASSERT_NE(r, nullptr);
        // The data is not terminated, so its length comes from SizeofResource rather than from a
        // trailing zero.
        const auto* data = static_cast<const char*>(LockResource(LoadResource(m, r)));
        EXPECT_EQ(std::string(data, SizeofResource(m, r)), c.bytes);
    }
    EXPECT_EQ(FindResource(Module(2), "Config", RT_RCDATA), nullptr);  // another module
    // A handle that FindResource never returned loads as null, and a null handle has size zero.
    EXPECT_EQ(LoadResource(m, reinterpret_cast<HRSRC>(&m)), nullptr);
    EXPECT_EQ(SizeofResource(m, nullptr), 0u);

    // Registering again replaces the data for later look-ups; a handle already found keeps its bytes.
    HRSRC before = FindResource(m, "Config", RT_RCDATA);
    RegisterResource(m, RT_RCDATA, "Config", "new");
    EXPECT_EQ(ResourceBytes(m, "Config", RT_RCDATA), "new");
    // The handle found before re-registering still yields the old "abc", while a fresh look-up
    // sees "new".
    EXPECT_EQ(std::string(static_cast<const char*>(LoadResource(m, before)), SizeofResource(m, before)), "abc");
}

// The buffer size counts the terminating zero, so size 4 leaves room for 3 bytes: "Gr" takes 2,
// and "ö" needs 2 more, so the cut falls before it; size 5 leaves 4 bytes, exactly "Grö".
TEST(Resources, StringsAreCutAtCharacterBoundaries) {
    HINSTANCE m = Module(3);
    RegisterString(m, 905, "Größe");  // G r ö(2) ß(2) e: 7 bytes
    char buffer[16];
    EXPECT_EQ(LoadString(m, 905, buffer, sizeof buffer), 7);
    EXPECT_STREQ(buffer, "Größe");
    EXPECT_EQ(LoadString(m, 905, buffer, 4), 2);  // "Gr" + half of "ö" would not fit
    EXPECT_STREQ(buffer, "Gr");
    EXPECT_EQ(LoadString(m, 905, buffer, 5), 4);
    EXPECT_STREQ(buffer, "Grö");
    // An unknown id answers 0 and still leaves an empty string in the buffer.
    EXPECT_EQ(LoadString(m, 906, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    // A zero size or a null buffer answers 0 without writing.
    EXPECT_EQ(LoadString(m, 905, buffer, 0), 0);
    EXPECT_EQ(LoadString(m, 905, nullptr, 10), 0);
}

TEST(Resources, BitmapsAndIconGroups) {
    HINSTANCE m = Module(4);
    HBITMAP source = test::Solid(3, 2, 0x00336699);
    std::vector<BYTE> bmp = WriteBmp(source);
    DeleteObject(source);
    RegisterResource(m, RT_BITMAP, "WITHHEADER", std::string(bmp.begin(), bmp.end()));
    // Skipping the 14-byte file header leaves the info header and pixels; both the full and the
    // headerless form must load.
    RegisterResource(m, RT_BITMAP, "PLAIN", std::string(bmp.begin() + 14, bmp.end()));  // as compiled
    // Only 16 bytes of the info header remain, too few to describe a bitmap, so loading fails.
    RegisterResource(m, RT_BITMAP, "BROKEN", std::string(bmp.begin() + 14, bmp.begin() + 30));
    for (const char* name : {"WithHeader", "Plain"}) {
        HBITMAP b = LoadBitmap(m, name);  // a module's bitmaps, not the system's
        ASSERT_NE(b, nullptr) << name;
        BITMAP bm{};
        GetObject(b, sizeof bm, &bm);
        EXPECT_EQ(bm.bmWidth, 3);
        EXPECT_EQ(bm.bmHeight, 2);
        // Only the low 24 bits of the first pixel are compared; the top byte is left out of the
        // check.
        EXPECT_EQ(static_cast<std::uint32_t*>(bm.bmBits)[0] & 0xFFFFFF, 0x336699u);
        DeleteObject(b);
    }
    EXPECT_EQ(LoadBitmapResource(m, "Broken"), nullptr);
    EXPECT_EQ(LoadBitmapResource(m, "Missing"), nullptr);
    // LoadImage with a size of 6 x 4 also loads the headerless resource; only success is checked
    // here.
    HBITMAP viaLoadImage = static_cast<HBITMAP>(LoadImage(m, "PLAIN", IMAGE_BITMAP, 6, 4, 0));
    ASSERT_NE(viaLoadImage, nullptr);
    DeleteObject(viaLoadImage);

    // An icon file becomes a group; LoadImage takes the entry closest to the size.
    std::vector<BYTE> ico = EncodeIconFile({Square(16, 0xFF0000FF), Square(32, 0xFF00FF00), Square(48, 0xFFFF0000)});
    ASSERT_TRUE(
        RegisterIconResource(m, "APPICON", std::string_view(reinterpret_cast<const char*>(ico.data()), ico.size())));
    // Data that does not parse as an icon file is refused, and no group is left behind under that
    // name.
    EXPECT_FALSE(RegisterIconResource(m, "BAD", "nonsense"));
    EXPECT_EQ(FindResource(m, "BAD", RT_GROUP_ICON), nullptr);
    ASSERT_NE(FindResource(m, "AppIcon", RT_GROUP_ICON), nullptr);
    struct Case {
        int size;
        std::uint32_t color;
    };
    // 30 lies nearest the 32 entry and 44 nearest the 48 entry (4 away versus 12 from 32); the
    // width equals the requested size, while color[0] shows which entry was chosen.
    for (const Case& c : {Case{16, 0xFF0000FF}, Case{30, 0xFF00FF00}, Case{44, 0xFFFF0000}}) {
        auto icon = static_cast<HICON>(LoadImage(m, "appicon", IMAGE_ICON, c.size, c.size, 0));
        ASSERT_NE(icon, nullptr);
        IconImage image;
        GetIconImage(icon, image);
        EXPECT_EQ(image.width, c.size);
        EXPECT_EQ(image.color[0], c.color) << c.size;
        // Copied at 48 from the resource: the 48 entry itself.
        auto big = static_cast<HICON>(CopyImage(icon, IMAGE_ICON, 48, 48, LR_COPYFROMRESOURCE));
        GetIconImage(big, image);
        EXPECT_EQ(image.color[0], 0xFFFF0000u);
        DestroyIcon(big);
        DestroyIcon(icon);
    }
    EXPECT_EQ(LoadImage(m, "NoSuchIcon", IMAGE_ICON, 16, 16, 0), nullptr);
    // A group registered as an icon is not found when asked for as a cursor.
    EXPECT_EQ(LoadImage(m, "appicon", IMAGE_CURSOR, 16, 16, 0), nullptr);
}

class ScrollBarInfoTest : public test::RecorderTest {};

// At position 0 the thumb starts right after the top arrow. Disabling and hiding a bar show up as
// state bits in rgstate[0].
TEST_F(ScrollBarInfoTest, PartsAndStatesOfTheWindowBars) {
    HWND w = rec.Create("w", WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL, nullptr, {100, 100, 500, 400});
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    si.nMax = 99;
    si.nPage = 10;
    si.nPos = 0;
    SetScrollInfo(w, SB_VERT, &si, 0);
    SCROLLBARINFO info;
    ASSERT_TRUE(GetScrollBarInfo(w, OBJID_VSCROLL, &info));
    const RECT bar = win::ScrollBarRectOnScreen(w, SB_VERT);
    EXPECT_EQ(info.rcScrollBar.left, bar.left);
    EXPECT_EQ(info.rcScrollBar.bottom, bar.bottom);
    EXPECT_GT(info.dxyLineButton, 0);
    EXPECT_EQ(info.xyThumbTop, info.dxyLineButton);  // at the top, right after the arrow
    EXPECT_GT(info.xyThumbBottom, info.xyThumbTop);
    // rgstate[0] describes the bar as a whole; zero means neither unavailable nor invisible.
    EXPECT_EQ(info.rgstate[0], 0u);

    EnableScrollBar(w, SB_VERT, ESB_DISABLE_BOTH);
    ASSERT_TRUE(GetScrollBarInfo(w, OBJID_VSCROLL, &info));
    EXPECT_EQ(info.rgstate[0] & STATE_SYSTEM_UNAVAILABLE, STATE_SYSTEM_UNAVAILABLE);

    // A hidden bar can still be queried; it reports itself as invisible.
    ShowScrollBar(w, SB_HORZ, 0);
    ASSERT_TRUE(GetScrollBarInfo(w, OBJID_HSCROLL, &info));
    EXPECT_EQ(info.rgstate[0] & STATE_SYSTEM_INVISIBLE, STATE_SYSTEM_INVISIBLE);

    SCROLLBARINFO wrongSize;
    wrongSize.cbSize = 4;
    // A structure whose cbSize is not the full size is refused.
    EXPECT_FALSE(GetScrollBarInfo(w, OBJID_VSCROLL, &wrongSize));
    EXPECT_FALSE(GetScrollBarInfo(w, 3, &info));
    EXPECT_FALSE(GetScrollBarInfo(w, OBJID_CLIENT, &info));  // not a scroll-bar control

    // A vertical scroll-bar control: the whole client area is the bar.
    HWND control = CreateWindowEx(0, "scrollbar", "", WS_CHILD | WS_VISIBLE | SBS_VERT, 10, 10, 17, 120, w, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(control, nullptr);
    SCROLLINFO range;
    range.fMask = SIF_RANGE | SIF_PAGE;
    range.nMax = 9;
    range.nPage = 5;
    SetScrollInfo(control, SB_CTL, &range, 0);
    SCROLLBARINFO controlInfo;
    ASSERT_TRUE(GetScrollBarInfo(control, OBJID_CLIENT, &controlInfo));
    // For the control the bar spans its full 120-pixel height, each arrow is as long as the
    // control is wide (17), and at position 0 the thumb starts at 17.
    EXPECT_EQ(controlInfo.rcScrollBar.bottom - controlInfo.rcScrollBar.top, 120);
    EXPECT_EQ(controlInfo.dxyLineButton, 17);
    EXPECT_EQ(controlInfo.xyThumbTop, 17);
    EXPECT_GT(controlInfo.xyThumbBottom, controlInfo.xyThumbTop);

    // The same function through the by-name table.
    HMODULE user32 = LoadLibrary("user32.dll");
    ASSERT_NE(user32, nullptr);
    // Looking the function up by name gives a callable that answers like the direct call.
    auto* bound = GetProcAddressOf<BOOL(HWND, LONG, SCROLLBARINFO*)>(user32, "GetScrollBarInfo");
    ASSERT_NE(bound, nullptr);
    EXPECT_TRUE(bound(w, OBJID_VSCROLL, &info));
    for (const char* name : {"SetLayeredWindowAttributes", "UpdateLayeredWindow", "GetLayeredWindowAttributes"})
        EXPECT_NE(GetProcAddress(user32, name), nullptr) << name;
    HMODULE msimg32 = LoadLibrary("msimg32");
    for (const char* name : {"GradientFill", "AlphaBlend", "TransparentBlt"})
        EXPECT_NE(GetProcAddress(msimg32, name), nullptr) << name;
    // Neither comctl32 nor the flat scroll-bar entry point can be found.
    EXPECT_EQ(LoadLibrary("comctl32.dll"), nullptr);  // no flat scroll bars
    EXPECT_EQ(GetProcAddress(user32, "InitializeFlatSB"), nullptr);
    FreeLibrary(user32);
    FreeLibrary(msimg32);
}

}  // namespace
}  // namespace parch
