#pragma once
// An adapted window as the screen shows it against the face tools/make_adapter_refs.py composes
// with Pillow from the internal skin (tests/skin/frames/refs/<name>.png): every pixel outside the
// masked boxes exactly, the masked boxes (captions, item texts) only as ink of some text. What
// was shown is kept in test-pictures/test_skin_frames/adapter_faces/, and each control's cells side by side with their
// references in test-pictures/test_skin_frames/adapter_faces/<prefix>_sheet.png, to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/PngFile.h"
#include "platform/win/Compositor.h"
#include "tests/platform/win/ControlTestSupport.h"
#include "tests/platform/win/MessageRecorder.h"
#include "tests/skin/engine/PaintFixtures.h"
#include "tests/skin/engine/PicturePath.h"

namespace parch::test {

// One look of an adapted control: how to bring it about, and the boxes whose pixels the
// reference leaves to the text painting.
struct FaceCell {
    std::string name;
    std::function<void()> arrange;
    std::vector<RECT> masked;
};

inline bool InsideFaceBox(const RECT& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// A rectangle of the screen as it shows it.
inline std::unique_ptr<TBitmap> ShownFace(const RECT& r) {
    const ScreenShot shot;
    auto image = NewPf32Bitmap(r.right - r.left, r.bottom - r.top);
    for (int y = 0; y < image->Height(); ++y)
        for (int x = 0; x < image->Width(); ++x) {
            const COLORREF c = shot.Pixel(r.left + x, r.top + y);
            PixelAt(*image, x, y) =
                0xFF000000u | (std::uint32_t{GetRValue(c)} << 16) | (std::uint32_t{GetGValue(c)} << 8) | GetBValue(c);
        }
    return image;
}

// Collects the shown faces of one control and their references into one picture: a row per
// cell, shown left, composed right.
class FaceSheet {
public:
    explicit FaceSheet(std::string prefix) : prefix_(std::move(prefix)) {}
    FaceSheet(const FaceSheet&) = delete;
    FaceSheet& operator=(const FaceSheet&) = delete;
    ~FaceSheet() { Save(); }

    void Add(TBitmap& shown, TBitmap& reference) {
        rows_.push_back(Copy(shown));
        rows_.push_back(Copy(reference));
    }

private:
    static std::unique_ptr<TBitmap> Copy(TBitmap& image) {
        auto copy = NewPf32Bitmap(image.Width(), image.Height());
        for (int y = 0; y < image.Height(); ++y)
            for (int x = 0; x < image.Width(); ++x) PixelAt(*copy, x, y) = PixelAt(image, x, y);
        return copy;
    }

    void Save() const {
        if (rows_.empty()) return;
        constexpr int kGap = 6;
        int width = 0, height = kGap;
        for (size_t i = 0; i < rows_.size(); i += 2) {
            width = std::max(width, rows_[i]->Width() + rows_[i + 1]->Width() + 3 * kGap);
            height += std::max(rows_[i]->Height(), rows_[i + 1]->Height()) + kGap;
        }
        auto sheet = NewPf32Bitmap(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) PixelAt(*sheet, x, y) = 0xFF606060u;
        int top = kGap;
        for (size_t i = 0; i < rows_.size(); i += 2) {
            int left = kGap;
            for (TBitmap* image : {rows_[i].get(), rows_[i + 1].get()}) {
                for (int y = 0; y < image->Height(); ++y)
                    for (int x = 0; x < image->Width(); ++x) PixelAt(*sheet, left + x, top + y) = PixelAt(*image, x, y);
                left += image->Width() + kGap;
            }
            top += std::max(rows_[i]->Height(), rows_[i + 1]->Height()) + kGap;
        }
        SavePng(sheet->Handle(), PicturePath("adapter_faces/" + prefix_ + "_sheet.png"));
    }

    std::string prefix_;
    std::vector<std::unique_ptr<TBitmap>> rows_;
};

// The screen's rectangle against refs/<name>.png (the masked boxes relative to the rectangle);
// with `within`, only the pixels inside that box are compared.
inline void ExpectFaceMatchesRef(const RECT& onScreen, const std::string& name, const std::vector<RECT>& masked,
                                 FaceSheet* sheet = nullptr, const RECT* within = nullptr) {
    auto shown = ShownFace(onScreen);
    SavePng(shown->Handle(), PicturePath("adapter_faces/" + name + ".png"));
    auto reference = ReadPngFile(PARCH_SOURCE_DIR "/tests/skin/frames/refs/" + name + ".png");
    ASSERT_TRUE(reference) << "run tools/make_adapter_refs.py tests/skin/frames/refs";
    if (sheet) sheet->Add(*shown, *reference);
    ASSERT_EQ(reference->Width(), shown->Width()) << name;
    ASSERT_EQ(reference->Height(), shown->Height()) << name;
    int differing = 0, ink = 0;
    std::string first;
    for (int y = 0; y < shown->Height(); ++y)
        for (int x = 0; x < shown->Width(); ++x) {
            if (within && !InsideFaceBox(*within, x, y)) continue;
            const std::uint32_t p = PixelAt(*shown, x, y) & 0xFFFFFF, r = PixelAt(*reference, x, y) & 0xFFFFFF;
            const bool inMask =
                std::any_of(masked.begin(), masked.end(), [&](const RECT& box) { return InsideFaceBox(box, x, y); });
            if (inMask) {
                ink += p != r;
            } else if (p != r && !differing++) {
                first = std::to_string(x) + "," + std::to_string(y) + ": shown " + std::to_string(p) + ", composed " +
                        std::to_string(r);
            }
        }
    EXPECT_EQ(differing, 0) << name << ", first at " << first;
    if (!masked.empty()) {
        EXPECT_GT(ink, 10) << name << ": the caption shows";
    }
}

// The window's whole rectangle against refs/<name>.png.
inline void ExpectFaceMatchesRef(HWND h, const std::string& name, const std::vector<RECT>& masked,
                                 FaceSheet* sheet = nullptr, const RECT* within = nullptr) {
    ExpectFaceMatchesRef(WindowRect(h), name, masked, sheet, within);
}

}  // namespace parch::test
