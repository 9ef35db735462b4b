#pragma once
// A skin in extended draw mode 1 for the tests: the internal skin with its extended border
// replaced by a picture whose top border holds a whole title, in a colour of its own for the
// active and the inactive look.

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/display/PngFile.h"
#include "resources/EmbeddedResources.h"
#include "skin/engine/acSkinPack.h"
#include "skin/engine/sConst.h"
#include "skin/engine/sSkinManager.h"
#include "tests/skin/engine/PaintFixtures.h"
#include "tests/skin/engine/PicturePath.h"
#include "tests/skin/engine/SkinFixtures.h"

namespace parch::test {

// The extended border picture of the test skin: two frames (inactive, active), each a faint
// shadow kModeOneOffset wide around a border kModeOneSide wide, a title band and the form's face
// below.
constexpr int kModeOneFrame = 64;
constexpr int kModeOneOffset = 8;  // the internal skin's, and so the shadow's reach in mode 1
constexpr int kModeOneSide = 12;
constexpr int kModeOneTitleRows = 38;  // shadow and title: the picture's top border
constexpr std::uint32_t kModeOneInactiveTitle = 0xFF963C3Cu;
constexpr std::uint32_t kModeOneActiveTitle = 0xFF288C3Cu;
constexpr std::uint32_t kModeOneCornerMark = 0xFFF0F0F0u;
constexpr std::uint32_t kModeOneBorder = 0xFF3C3C5Au;
constexpr std::uint32_t kModeOneFace = 0xFFD2D2DCu;

inline std::uint32_t ModeOnePixel(int frame, int x, int y) {
    const int inX = std::min(x, kModeOneFrame - 1 - x), inY = std::min(y, kModeOneFrame - 1 - y);
    if (inX < kModeOneOffset || inY < kModeOneOffset) return 0x50000000u;
    // A mark in the top-left corner shows that the corner is copied, not stretched.
    if (x < kModeOneSide && y < kModeOneOffset + 4) return kModeOneCornerMark;
    if (y < kModeOneTitleRows) return frame == 1 ? kModeOneActiveTitle : kModeOneInactiveTitle;
    if (inX < kModeOneSide || inY < kModeOneSide) return kModeOneBorder;
    return kModeOneFace;
}

// The picture as PNG bytes (straight alpha).
inline std::string ModeOnePicture() {
    auto bitmap = NewPf32Bitmap(2 * kModeOneFrame, kModeOneFrame);
    for (int y = 0; y < kModeOneFrame; ++y)
        for (int x = 0; x < 2 * kModeOneFrame; ++x) PixelAt(*bitmap, x, y) = ModeOnePixel(x / kModeOneFrame, x % kModeOneFrame, y);
    const std::string path = PicturePath("mode_one_exborder.png");
    EXPECT_TRUE(SavePng(bitmap->Handle(), path));
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The internal skin with the GLOBALINFO keys given put first and its extended border replaced
// by the picture above.
inline std::string ModeOneSkinWith(const std::string& keys) {
    auto pack = UnpackBytes(*ReadEmbeddedResource(kInternalSkinResource));
    std::vector<std::pair<std::string, std::string>> members;
    std::string options = pack->Options->Bytes();
    const size_t section = options.find("[GLOBALINFO]");
    const size_t lineEnd = options.find('\n', section);
    options.insert(lineEnd + 1, keys);
    const size_t exBorder = options.find("EXBORDER=");
    options.replace(exBorder, options.find('\n', exBorder) - exBorder,
                    "EXBORDER=!MODEONE.PNG!2!0!0!0012!0038!0012!0012!0\r");
    members.emplace_back("Options.dat", options);
    for (const TacImageItem& item : pack->ImageItems) members.emplace_back(item.Name, item.Data->Bytes());
    members.emplace_back("ModeOne.png", ModeOnePicture());
    return MakePack(members);
}

// The internal skin in the border mode given (1 by default) without an extended border picture.
inline std::string ModeOneSkinWithoutPicture(int borderMode = 1) {
    auto pack = UnpackBytes(*ReadEmbeddedResource(kInternalSkinResource));
    std::vector<std::pair<std::string, std::string>> members;
    std::string options = pack->Options->Bytes();
    const size_t section = options.find("[GLOBALINFO]");
    options.insert(options.find('\n', section) + 1, "BORDERMODE=" + std::to_string(borderMode) + "\r\n");
    const size_t exBorder = options.find("EXBORDER=");
    options.erase(exBorder, options.find('\n', exBorder) + 1 - exBorder);
    members.emplace_back("Options.dat", options);
    for (const TacImageItem& item : pack->ImageItems) members.emplace_back(item.Name, item.Data->Bytes());
    return MakePack(members);
}

// Loads the internal skin in the border mode given (0 or 1) with the picture above.
inline void LoadModeOneSkin(TsSkinManager& manager, int borderMode) {
    TsStoredSkin& stored = manager.InternalSkins().Add();
    stored.Name = "Mode" + std::to_string(borderMode);
    stored.Data = ModeOneSkinWith("BORDERMODE=" + std::to_string(borderMode) + "\r\n");
    manager.SetSkinName(stored.Name);
}

}  // namespace parch::test
