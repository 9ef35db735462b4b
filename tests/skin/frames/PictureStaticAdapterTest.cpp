// The adapters of picture statics: the picture over the skinned background, the sunken edge
// from the skin around a static that paints itself, the static's picture left to the static,
// and the window given back as it was.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/graphics/Graphics.h"
#include "platform/display/PngFile.h"
#include "platform/gdi/Bitmaps.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/IconObjects.h"
#include "platform/win/Compositor.h"
#include "platform/win/StaticClass.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sConst.h"
#include "skin/engine/sSkinManager.h"
#include "skin/frames/acDials.h"
#include "skin/frames/acMiscAdapters.h"
#include "tests/skin/engine/PaintFixtures.h"
#include "tests/skin/frames/AdapterFamiliesFixtures.h"
#include "tests/skin/engine/PicturePath.h"

namespace parch {
namespace {

using test::FamilyColour;

// Flat colours for the test pictures and icon; each case below looks for one of them at a pixel
// inside its picture.
constexpr COLORREF kPictureRed = RGB(220, 30, 30);
constexpr COLORREF kPictureBlue = RGB(20, 40, 210);
constexpr COLORREF kIconGreen = RGB(30, 200, 60);

// A DIB section of the depth, every pixel given by paint(x, y) as 0xAARRGGBB.
HBITMAP MakePicture(int width, int height, int bits, const std::function<std::uint32_t(int, int)>& paint) {
    BITMAPINFO info{};
    info.bmiHeader.biWidth = width;
    // A negative height makes the DIB top-down, so row y of the pixel buffer is row y on the
    // screen and the loop below writes rows in display order.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biBitCount = static_cast<WORD>(bits);
    void* pixels = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    // On a failed creation the pixel pointer is never touched and the caller gets nullptr.
    if (!bitmap) return nullptr;
    // Rows are addressed by stride, not by width times bytes per pixel, because DIB rows are
    // padded to a multiple of four bytes: 10 pixels at 24 bits hold 30 bytes of colour in a
    // 32-byte row.
    const int stride = GdiBitmap::StrideFor(width, bits);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = paint(x, y);
            auto* at = static_cast<BYTE*>(pixels) + y * stride + x * (bits / 8);
            // Copies the low bits/8 bytes of the little-endian 0xAARRGGBB value: at 24 bits that
            // is blue, green and red with alpha dropped; at 32 bits it is all four bytes in the
            // BGRA order of a DIB pixel.
            std::memcpy(at, &p, static_cast<size_t>(bits / 8));
        }
    return bitmap;
}

// Moves a COLORREF (0x00BBGGRR) into the 0xAARRGGBB form MakePicture takes, fully opaque;
// kPictureRed, RGB(220, 30, 30), becomes 0xFFDC1E1E.
std::uint32_t Opaque(COLORREF c) {
    return 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

HICON MakeIcon(int size, COLORREF colour) {
    ICONINFO info;
    // The colour bitmap is a flat 32-bit square of the colour, and the monochrome bitmap of the
    // same size serves as the mask.
    info.hbmColor = MakePicture(size, size, 32, [colour](int, int) { return Opaque(colour); });
    info.hbmMask = CreateBitmap(size, size, 1, 1, nullptr);
    HICON icon = CreateIconIndirect(&info);
    // CreateIconIndirect makes its own copies of both bitmaps, so they are deleted here; the
    // caller keeps only the icon and must destroy it.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return icon;
}

// Colours equal but for the rounding of an alpha blend.
::testing::AssertionResult SameColour(COLORREF a, COLORREF b) {
    // Absolute difference of two channel values; each of red, green and blue may differ by at most
    // one.
    auto off = [](int x, int y) { return x > y ? x - y : y - x; };
    if (off(GetRValue(a), GetRValue(b)) <= 1 && off(GetGValue(a), GetGValue(b)) <= 1 &&
        off(GetBValue(a), GetBValue(b)) <= 1)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::hex << a << " is not " << b;
}

// Fixture that keeps the pictures and icons its tests make and frees them only after the base
// fixture's TearDown has run.
class PictureStatics : public test::FamilyTest {
public:
    void TearDown() override {
        test::FamilyTest::TearDown();
        for (HGDIOBJ object : pictures) DeleteObject(object);
        for (HICON icon : icons) DestroyIcon(icon);
    }
    // Records the bitmap for deletion at tear-down and returns it, so a call can wrap MakePicture
    // inline.
    HBITMAP Keep(HBITMAP bitmap) {
        pictures.push_back(bitmap);
        return bitmap;
    }
    void Repaint(HWND h) {
        // Invalidates client and frame, asks for the erase, and paints at once; pumping afterwards
        // delivers whatever the paint posted before any pixel is read.
        RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
        display.PumpMessages();
    }
    std::vector<HGDIOBJ> pictures;
    std::vector<HICON> icons;
};

// ---------------------------------------------------------------------------------------------
// Icon and bitmap statics

struct PictureCase {
    const char* name;
    DWORD type;  // SS_ICON or SS_BITMAP
    // Makes the case's picture through the fixture, so it is freed at tear-down; a null handle
    // leaves the static without a picture.
    std::function<HANDLE(PictureStatics&)> picture;
    COLORREF inPicture;  // expected at (3, 3)
    COLORREF beside;     // expected at (5, 14): inside a 32-bit picture's transparent rows
};

// Each case puts a picture in a 60x40 static and adapts it. It then checks a pixel inside the
// picture, the pixel at (5, 14), and (50, 30), which lies beyond every picture here, against the
// CHECKBOX family colour.
TEST_F(PictureStatics, PictureOverTheSkinnedBackground) {
    const COLORREF face = FamilyColour("CHECKBOX");
    const std::vector<PictureCase> cases = {
        {"24-bit bitmap", SS_BITMAP,
         [](PictureStatics& t) {
             return t.Keep(MakePicture(10, 10, 24, [](int, int) { return Opaque(kPictureRed); }));
         },
         kPictureRed, face},
        // Rows 10 and below are fully transparent: the skin shows through them.
        {"32-bit bitmap with alpha", SS_BITMAP,
         [](PictureStatics& t) {
             return t.Keep(MakePicture(20, 20, 32, [](int, int y) { return y < 10 ? Opaque(kPictureBlue) : 0u; }));
         },
         kPictureBlue, face},
        {"icon", SS_ICON,
         [](PictureStatics& t) {
             // The 16-pixel icon reaches down to row 14, so both checked pixels expect its green.
             t.icons.push_back(MakeIcon(16, kIconGreen));
             return static_cast<HANDLE>(t.icons.back());
         },
         kIconGreen, kIconGreen},
        {"bitmap static without a bitmap", SS_BITMAP, [](PictureStatics&) { return HANDLE{}; }, face, face},
        {"icon static without an icon", SS_ICON, [](PictureStatics&) { return HANDLE{}; }, face, face},
    };
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // SS_REALSIZEIMAGE stops the static from being resized to its picture, so the window stays
        // 60x40 and pixels beyond the picture show the background.
        HWND h = Make("Static", "", c.type | SS_REALSIZEIMAGE, {20, 20, 80, 60});
        // The picture is set before the adapter attaches, so the adapter must take up a picture
        // the static already holds; the empty cases send nothing.
        if (HANDLE picture = c.picture(*this))
            SendMessage(h, STM_SETIMAGE, c.type == SS_ICON ? IMAGE_ICON : IMAGE_BITMAP,
                        reinterpret_cast<LPARAM>(picture));
        // TacIconWnd serves both SS_ICON and SS_BITMAP statics; IsBitmap tells which kind it took
        // the static for.
        auto adapter = std::make_unique<TacIconWnd>(h, &manager, "");
        EXPECT_EQ(adapter->IsBitmap(), c.type == SS_BITMAP);
        Repaint(h);
        EXPECT_TRUE(SameColour(WindowPixel(h, 3, 3), c.inPicture));
        EXPECT_TRUE(SameColour(WindowPixel(h, 5, 14), c.beside));
        // An exact match here, not SameColour: with no picture over this pixel the background is
        // the family colour itself, not a blend.
        EXPECT_EQ(WindowPixel(h, 50, 30), face);
        // The adapter goes before its window, so each case starts with a fresh static and a fresh
        // adapter.
        adapter.reset();
        DestroyWindow(h);
    }
}

TEST_F(PictureStatics, TheBitmapStaysTheStatics) {
    HBITMAP picture = Keep(MakePicture(10, 10, 24, [](int, int) { return Opaque(kPictureRed); }));
    HWND h = Make("Static", "", SS_BITMAP | SS_REALSIZEIMAGE, {20, 20, 80, 60});
    SendMessage(h, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture));
    {
        // What painting makes once per program (shared caches) is made before counting.
        auto warmUp = std::make_unique<TacIconWnd>(h, &manager, "");
        Repaint(h);
    }
    // Painted once more with no adapter, so the count below starts from the static drawing itself.
    Repaint(h);
    // The pixel is read and its value dropped before the count, so anything the read itself
    // creates is already counted.
    WindowPixel(h, 0, 0);
    const std::size_t bitmapsBefore = LiveGdiObjectCount(GdiObjectKind::Bitmap);
    auto adapter = std::make_unique<TacIconWnd>(h, &manager, "");
    Repaint(h);
    Repaint(h);
    adapter.reset();
    // Freeing the adapter leaves the static's picture alive, and the static shows it again.
    BITMAP info{};
    // GetObject returns 0 for a handle that no longer names a bitmap, so a nonzero size shows the
    // picture is still alive.
    EXPECT_NE(GetObject(picture, sizeof(info), &info), 0);
    // The static still holds the very handle that was set, not a copy made by the adapter.
    EXPECT_EQ(reinterpret_cast<HBITMAP>(SendMessage(h, STM_GETIMAGE, IMAGE_BITMAP, 0)), picture);
    Repaint(h);
    EXPECT_EQ(WindowPixel(h, 3, 3), kPictureRed);
    // A picture replaced while adapted is the one painted.
    adapter = std::make_unique<TacIconWnd>(h, &manager, "");
    HBITMAP second = Keep(MakePicture(10, 10, 24, [](int, int) { return Opaque(kPictureBlue); }));
    // STM_SETIMAGE hands back the previous bitmap without deleting it; the first picture stays in
    // pictures and is deleted at tear-down.
    SendMessage(h, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(second));
    Repaint(h);
    EXPECT_EQ(WindowPixel(h, 3, 3), kPictureBlue);
    adapter.reset();
    DestroyWindow(h);
    display.PumpMessages();
    // Both test pictures are still alive here, but only the second was made after bitmapsBefore
    // was taken. One extra live bitmap therefore means that neither the adapter nor the destroyed
    // static left a bitmap of its own behind.
    EXPECT_EQ(LiveGdiObjectCount(GdiObjectKind::Bitmap), bitmapsBefore + 1);  // the second picture
}

// ---------------------------------------------------------------------------------------------
// Statics with a sunken edge

TEST_F(PictureStatics, EdgeFromTheSkinAroundTheStaticsOwnFace) {
    // A 40x30 picture in a 60x40 static with WS_EX_STATICEDGE, so the static's own face and the
    // edge around it both show.
    HBITMAP picture = Keep(MakePicture(40, 30, 24, [](int, int) { return Opaque(kPictureRed); }));
    HWND h = Make("Static", "", SS_BITMAP | SS_REALSIZEIMAGE, {20, 20, 80, 60}, WS_EX_STATICEDGE);
    SendMessage(h, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture));
    Repaint(h);
    // The corner as the system draws the edge; the assert makes sure that the EDIT colour expected
    // later can be told apart from it.
    const COLORREF systemCorner = WindowPixel(h, 0, 0);
    ASSERT_NE(systemCorner, FamilyColour("EDIT"));
    auto adapter = std::make_unique<TacEdgeWnd>(h, &manager, "EDIT");
    // own[h] counts the messages that reach the static's own procedure; a rising WM_PAINT count
    // shows that the adapter leaves the face to the static.
    const int ownPaints = own[h].Count(WM_PAINT);
    Repaint(h);
    EXPECT_GT(own[h].Count(WM_PAINT), ownPaints);
    // Window pixels on the frame: the top-left corner, one pixel in from it, the bottom-right
    // corner of the 60x40 window, and the middles of the top and left sides.
    for (POINT p : {POINT{0, 0}, POINT{1, 1}, POINT{59, 39}, POINT{30, 0}, POINT{0, 20}})
        EXPECT_EQ(WindowPixel(h, p.x, p.y), FamilyColour("EDIT")) << p.x << "," << p.y;
    // Inside the picture, the static's own painting shows through the skinned edge unchanged.
    EXPECT_EQ(WindowPixel(h, 10, 10), kPictureRed);
    adapter.reset();
    Repaint(h);
    // Once the adapter is freed, the system draws its own edge again.
    EXPECT_EQ(WindowPixel(h, 0, 0), systemCorner);
    DestroyWindow(h);
}

// ---------------------------------------------------------------------------------------------
// The chain

struct PictureAdapterCase {
    const char* name;
    DWORD style;
    DWORD exStyle;
    std::function<std::unique_ptr<TacMainWnd>(HWND, TsSkinManager*)> make;
};

// Two adapters are stacked on one static and torn down in both orders, and the window must still
// see its destroy messages exactly once.
TEST_F(PictureStatics, AdaptersLeaveTheChainInAnyOrder) {
    const std::vector<PictureAdapterCase> cases = {
        {"icon", SS_ICON, 0, [](HWND h, TsSkinManager* m) { return std::make_unique<TacIconWnd>(h, m, ""); }},
        {"bitmap", SS_BITMAP, 0, [](HWND h, TsSkinManager* m) { return std::make_unique<TacIconWnd>(h, m, ""); }},
        {"edge", SS_BITMAP, WS_EX_STATICEDGE,
         [](HWND h, TsSkinManager* m) { return std::make_unique<TacEdgeWnd>(h, m, "EDIT"); }},
    };
    for (const PictureAdapterCase& c : cases)
        for (bool windowFirst : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (windowFirst ? ", window destroyed first" : ", adapter freed first"));
            HWND h = Make("Static", "", c.style, {20, 20, 80, 60}, c.exStyle);
            std::unique_ptr<TacMainWnd> adapter = c.make(h, &manager);
            // A second adapter in front of the first.
            auto second = std::make_unique<TacStaticWnd>(h, &manager, "");
            Repaint(h);
            // GetAdapterOfWnd reports the adapter in front.
            EXPECT_EQ(GetAdapterOfWnd(h), second.get());
            if (windowFirst) {
                DestroyWindow(h);
                // The adapter behind the front one still learnt that its window was destroyed.
                EXPECT_TRUE(adapter->Destroyed());
                adapter.reset();
                second.reset();
            } else {
                adapter.reset();
                // The one in front still works and the window still answers as skinned.
                EXPECT_EQ(SendMessage(h, SkinCommandMessage, MAKEWPARAM(0, kCmdIsSkinned), 0), 1);
                second.reset();
                // With both adapters gone, the window property that names its adapter is removed.
                EXPECT_EQ(GetProp(h, kAdapterProperty), nullptr);
                DestroyWindow(h);
            }
            // Whatever the order, the window's own procedure got one WM_DESTROY and one
            // WM_NCDESTROY: neither adapter swallowed or repeated them.
            EXPECT_EQ(own[h].Count(WM_DESTROY), 1);
            EXPECT_EQ(own[h].Count(WM_NCDESTROY), 1);
            display.PumpMessages();
        }
}

// TacProvider looks only at the window's style and extended style to choose an adapter class, and
// it uses the default manager, which must be this fixture's.
TEST_F(PictureStatics, DialogsGivePictureStaticsTheirAdapters) {
    ASSERT_EQ(TsSkinManager::DefaultManager(), &manager);
    HWND icon = Make("Static", "", SS_ICON, {10, 10, 40, 40});
    HWND bitmap = Make("Static", "", SS_BITMAP, {50, 10, 80, 40});
    HWND edged = Make("Static", "", SS_BITMAP, {90, 10, 120, 40}, WS_EX_STATICEDGE);
    TacProvider provider;
    for (HWND h : {icon, bitmap, edged}) ASSERT_TRUE(provider.AdaptChild(h));
    // SkinnedControls keeps the order of the AdaptChild calls, which the index checks below depend
    // on.
    ASSERT_EQ(provider.SkinnedControls().size(), 3u);
    EXPECT_NE(dynamic_cast<TacIconWnd*>(provider.SkinnedControls()[0]), nullptr);
    EXPECT_NE(dynamic_cast<TacIconWnd*>(provider.SkinnedControls()[1]), nullptr);
    // The WS_EX_STATICEDGE bitmap static gets the edge adapter rather than TacIconWnd.
    EXPECT_NE(dynamic_cast<TacEdgeWnd*>(provider.SkinnedControls()[2]), nullptr);
}

// ---------------------------------------------------------------------------------------------
// A sheet to look at: test-pictures/test_skin_frames/picture_statics-headless.png

TEST_F(PictureStatics, SheetInTheInternalSkin) {
    // The fixture's sections are cleared so that only the internal skin's sections remain.
    manager.Tables().Sections.clear();
    test::LoadInternalSkin(manager);
    const auto backdrop = static_cast<COLORREF>(ColorToRGB(manager.GetGlobalColor()));
    // The parent answers the background query and erases itself in the same colour, so adapted and
    // plain statics sit on one backdrop.
    rec.SetHandler([this, backdrop](HWND h, UINT m, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
        if (h != parent) return std::nullopt;
        // The command is in the high word of wParam, and a null lParam carries no request to fill.
        if (m == SkinCommandMessage && HIWORD(static_cast<DWORD>(wp)) == scGetBackground && lp) {
            auto* request = reinterpret_cast<TsBackgroundRequest*>(lp);
            request->Kind = 1;
            request->Color = backdrop;
            return 1;
        }
        if (m == WM_ERASEBKGND) {
            RECT r;
            GetClientRect(h, &r);
            HBRUSH brush = CreateSolidBrush(backdrop);
            FillRect(reinterpret_cast<HDC>(wp), &r, brush);
            DeleteObject(brush);
            return 1;
        }
        return std::nullopt;
    });
    std::vector<std::unique_ptr<TacMainWnd>> adapters;
    // Top row adapted, bottom row the same statics as the system draws them.
    for (int row = 0; row < 2; ++row) {
        // The rows lie 120 pixels apart, and each static is 80 high.
        const int top = 20 + row * 120;
        HWND plain = Make("Static", "", SS_BITMAP | SS_REALSIZEIMAGE, {10, top, 100, top + 80});
        SendMessage(plain, STM_SETIMAGE, IMAGE_BITMAP,
                    reinterpret_cast<LPARAM>(Keep(MakePicture(40, 40, 24, [](int x, int y) {
                        // A checkerboard of 8-pixel squares: the square is red where x/8 + y/8 is
                        // odd.
                        return ((x / 8 + y / 8) % 2) ? Opaque(kPictureRed) : Opaque(RGB(250, 250, 250));
                    }))));
        HWND alpha = Make("Static", "", SS_BITMAP | SS_REALSIZEIMAGE, {120, top, 210, top + 80});
        SendMessage(alpha, STM_SETIMAGE, IMAGE_BITMAP,
                    reinterpret_cast<LPARAM>(Keep(MakePicture(60, 60, 32, [](int x, int y) {
                        const int dx = x - 30, dy = y - 30;
                        // A disc of radius 28 centred at (30, 30); pixels outside it are fully
                        // transparent zeros.
                        if (dx * dx + dy * dy > 28 * 28) return 0u;
                        // The alpha is 255 on the centre column and drops by 6 for each pixel away
                        // from it: at dx = 28 it is 87, and the blue is 87 * 210 / 255 = 71.
                        const std::uint32_t a = static_cast<std::uint32_t>(255 - 6 * (dx < 0 ? -dx : dx));
                        // Premultiplied blue, fading toward the sides.
                        return (a << 24) | (a * 210 / 255);
                    }))));
        HWND icon = Make("Static", "", SS_ICON | SS_REALSIZEIMAGE, {230, top, 320, top + 80});
        icons.push_back(MakeIcon(32, kIconGreen));
        SendMessage(icon, STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icons.back()));
        // An icon static left without an icon, so only the background should show.
        HWND empty = Make("Static", "", SS_ICON | SS_REALSIZEIMAGE, {340, top, 430, top + 80});
        HWND edged = Make("Static", "", SS_BITMAP | SS_REALSIZEIMAGE, {450, top, 540, top + 80}, WS_EX_STATICEDGE);
        // A horizontal ramp, larger than its static: red rises by 2 per column from 40 and blue
        // falls from 200, so at x = 89 red is 218 and blue is 22.
        SendMessage(edged, STM_SETIMAGE, IMAGE_BITMAP,
                    reinterpret_cast<LPARAM>(Keep(MakePicture(
                        90, 90, 24, [](int x, int) { return Opaque(RGB(40 + x * 2, 120, 200 - x * 2)); }))));
        // Only the top row is adapted; the bottom row is left to the system for comparison.
        if (row == 0) {
            for (HWND h : {plain, alpha, icon, empty})
                adapters.push_back(std::make_unique<TacIconWnd>(h, &manager, ""));
            adapters.push_back(std::make_unique<TacEdgeWnd>(edged, &manager, "EDIT"));
        }
    }
    // RDW_ALLCHILDREN repaints every static in the same pass as the parent before the capture.
    RedrawWindow(parent, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    display.PumpMessages();
    HBITMAP shot = CaptureWindow(parent);
    ASSERT_NE(shot, nullptr);
    // The sheet is written out to be looked at; the test checks only that saving succeeds.
    EXPECT_TRUE(SavePng(shot, test::PicturePath("picture_statics-headless.png")));
    DeleteObject(shot);
    // Adapters are freed before the fixture tears down the windows.
    adapters.clear();
}

}  // namespace
}  // namespace parch
