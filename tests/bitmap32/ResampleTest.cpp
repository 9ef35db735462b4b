#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "ResampleTestSupport.h"
#include "bitmap32/Bitmap32Blend.h"
#include "bitmap32/Bitmap32Registry.h"
#include "bitmap32/Bitmap32Resamplers.h"

namespace parch {
namespace {

using namespace resample_test;

TKernelResampler* UseKernel(TCustomBitmap32& bitmap, const char* kernelClass) {
    bitmap.SetResamplerClassName("TKernelResampler");
    auto* resampler = dynamic_cast<TKernelResampler*>(bitmap.Resampler());
    resampler->SetKernelClassName(kernelClass);
    return resampler;
}

// ---- mapping tables --------------------------------------------------------------------------

TEST(MappingTable, ShrinkEnlargeAndSingleColumn) {
    EXPECT_EQ(ComputeMappingTable(0, 2, 0, 2, 0, 4, TBoxKernel()),
              (TMappingTable{{{0, 128}, {1, 128}}, {{2, 128}, {3, 128}}}));
    const TMappingTable cubic = ComputeMappingTable(0, 4, 0, 4, 0, 2, TCubicKernel());
    EXPECT_EQ(cubic[0], (TCluster{{0, -6}, {0, 58}, {0, 222}, {1, -18}}));
    for (const TCluster& cluster : cubic) {
        int sum = 0;
        for (const TMappingEntry& e : cluster) sum += e.Weight;
        EXPECT_EQ(sum, 256);
    }
    // Halving with the cubic kernel: the kernel is stretched to the source (argument times 0.5,
    // weights times 128). For the centre 0.5 the taps at -3 .. 4 weigh K(1.75), K(1.25),
    // K(0.75), K(0.25) and back: -0.0234375, -0.0703125, 0.2265625, 0.8671875 times 128 are
    // -3, -9, 29 and 111 exactly; the taps left of column 0 and right of column 3 clamp.
    EXPECT_EQ(ComputeMappingTable(0, 2, 0, 2, 0, 4, TCubicKernel())[0],
              (TCluster{{0, -3}, {0, -9}, {0, 29}, {0, 111}, {1, 111}, {2, 29}, {3, -9}, {3, -3}}));
    EXPECT_EQ(ComputeMappingTable(0, 5, 0, 5, 7, 8, TCubicKernel()), TMappingTable(5, TCluster{{7, 256}}));
    EXPECT_TRUE(ComputeMappingTable(0, 5, 0, 5, 7, 7, TCubicKernel()).empty());
}

// A clipped cluster whose outer taps round to 0 starts right of a later one.
TEST(MappingTable, ClustersMayStartRightOfLaterOnes) {
    const TMappingTable map = ComputeMappingTable(0, 30, 4, 30, 0, 10, TCubicKernel());
    int lowest = map.front().front().SourceIndex;
    for (const TCluster& cluster : map)
        for (const TMappingEntry& e : cluster) lowest = std::min(lowest, e.SourceIndex);
    EXPECT_LT(lowest, map.front().front().SourceIndex);
}

// A kernel whose taps all round to 0 falls back to the column under the centre, inside the source.
TEST(MappingTable, EmptyClustersFallBackInsideTheSource) {
    TLanczosKernel narrow;
    narrow.SetWidth(0.1f);
    const TMappingTable map = ComputeMappingTable(0, 8, 0, 8, 0, 4, narrow);
    EXPECT_EQ(map.front(), (TCluster{{0, 256}}));
    EXPECT_EQ(map.back(), (TCluster{{3, 256}}));
}

// ---- transfers -------------------------------------------------------------------------------

TEST(ScaleTransfer, ClippedTransferEqualsTheUnclippedOneInsideTheClip) {
    struct Setup {
        const char* Resampler;
        const char* Kernel;
    };
    const Setup setups[] = {{"TKernelResampler", "TCubicKernel"},
                            {"TKernelResampler", "TLanczosKernel"},
                            {"TKernelResampler", "TBoxKernel"},
                            {"TNearestResampler", ""},
                            {"TLinearResampler", ""},
                            {"TDraftResampler", ""}};
    const int sizes[][2] = {{10, 30}, {30, 10}, {37, 23}, {9, 64}};
    for (const Setup& setup : setups)
        for (const auto& size : sizes) {
            auto src = NoiseBitmap(size[0], size[0] + 3, 11);
            src->SetResamplerClassName(setup.Resampler);
            if (*setup.Kernel) dynamic_cast<TKernelResampler*>(src->Resampler())->SetKernelClassName(setup.Kernel);
            const RECT target{0, 0, size[1], size[1] + 5};
            auto whole = std::make_unique<TCustomBitmap32>();
            whole->SetSize(size[1], size[1] + 5);
            whole->Clear(0);
            src->DrawOnto(whole.get(), target);
            auto clipped = std::make_unique<TCustomBitmap32>();
            clipped->SetSize(size[1], size[1] + 5);
            clipped->Clear(0);
            const RECT clip{4, 3, size[1] - 1, size[1] + 1};
            clipped->SetClipArea(clip);
            src->DrawOnto(clipped.get(), target);
            for (int y = 0; y < size[1] + 5; ++y)
                for (int x = 0; x < size[1]; ++x) {
                    const bool inside = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
                    ASSERT_EQ(clipped->GetPixel(x, y), inside ? whole->GetPixel(x, y) : 0u)
                        << setup.Resampler << " " << setup.Kernel << " " << size[0] << "->" << size[1] << " at " << x
                        << "," << y;
                }
        }
}

TEST(ScaleTransfer, TrimsASourceRectangleReachingOutside) {
    auto src = NoiseBitmap(100, 50, 5);
    auto viaTrim = std::make_unique<TCustomBitmap32>();
    viaTrim->SetSize(200, 100);
    viaTrim->Clear(0);
    ScaleTransfer(viaTrim.get(), RECT{0, 0, 200, 100}, viaTrim->BoundsRect(), src.get(), RECT{-10, 0, 90, 50},
                  src->Resampler(), dmOpaque, {});
    auto direct = std::make_unique<TCustomBitmap32>();
    direct->SetSize(200, 100);
    direct->Clear(0);
    ScaleTransfer(direct.get(), RECT{20, 0, 200, 100}, direct->BoundsRect(), src.get(), RECT{0, 0, 90, 50},
                  src->Resampler(), dmOpaque, {});
    EXPECT_EQ(Pixels(*viaTrim), Pixels(*direct));
    EXPECT_EQ(viaTrim->GetPixel(19, 10), 0u);
}

// Hands nothing on: records the rectangles a stretch gives to the resampler.
class RecordingResampler : public TCustomResampler {
public:
    RECT DstRect{}, SrcRect{};
    void ResampleArea(TCustomBitmap32*, const RECT& dstRect, const RECT&, TCustomBitmap32*, const RECT& srcRect,
                      TDrawMode, const TPixelCombineEvent&) override {
        DstRect = dstRect;
        SrcRect = srcRect;
    }
};

// Each side reaching outside the 8 x 4 source is cut, and the destination with it by the
// untrimmed rectangles' ratio: rounded up on the left and top, down on the right and bottom.
TEST(ScaleTransfer, TrimmingRoundsTheDestinationInwards) {
    const struct {
        RECT Src, Dst, TrimmedSrc, TrimmedDst;
    } cases[] = {
        // 15 / 10 = 1.5: 3 columns cut on the left are 4.5 destination columns, so 5.
        {{-3, 0, 7, 4}, {0, 0, 15, 6}, {0, 0, 7, 4}, {5, 0, 15, 6}},
        // 15 / 11: 3 columns on the right are 4.09, so 4.
        {{0, 0, 11, 4}, {0, 0, 15, 6}, {0, 0, 8, 4}, {0, 0, 11, 6}},
        // 7 / 4 = 1.75: one row on top is 2.
        {{0, -1, 8, 3}, {0, 0, 12, 7}, {0, 0, 8, 3}, {0, 2, 12, 7}},
        // 11 / 6: two rows at the bottom are 3.67, so 3.
        {{0, 0, 8, 6}, {0, 0, 12, 11}, {0, 0, 8, 4}, {0, 0, 12, 8}},
        // All four sides at once, each by the ratio 1.5 of the rectangles as given.
        {{-2, -1, 10, 5}, {0, 0, 18, 9}, {0, 0, 8, 4}, {3, 2, 15, 8}},
    };
    auto src = NoiseBitmap(8, 4, 3);
    auto dst = std::make_unique<TCustomBitmap32>();
    dst->SetSize(20, 20);
    for (const auto& c : cases) {
        RecordingResampler recorder;
        ScaleTransfer(dst.get(), c.Dst, dst->BoundsRect(), src.get(), c.Src, &recorder, dmOpaque, {});
        EXPECT_EQ(recorder.SrcRect, c.TrimmedSrc) << c.Src.left << "," << c.Src.top << "," << c.Src.right << ","
                                                  << c.Src.bottom;
        EXPECT_EQ(recorder.DstRect, c.TrimmedDst) << c.Src.left << "," << c.Src.top << "," << c.Src.right << ","
                                                  << c.Src.bottom;
    }
}

TEST(ScaleTransfer, QuietCasesDrawAndReportNothing) {
    auto src = NoiseBitmap(8, 8, 1);
    auto dst = std::make_unique<TCustomBitmap32>();
    dst->SetSize(16, 16);
    dst->Clear(0x12345678u);
    int reports = 0;
    dst->OnAreaChanged = [&](TObject*, const RECT&, std::uint32_t) { ++reports; };
    const std::vector<TColor32> before = Pixels(*dst);
    // An empty source rectangle that also reaches outside the source.
    ScaleTransfer(dst.get(), RECT{0, 0, 16, 16}, dst->BoundsRect(), src.get(), RECT{-5, 0, -5, 8}, src->Resampler(),
                  dmOpaque, {});
    ScaleTransfer(dst.get(), RECT{0, 0, 16, 16}, dst->BoundsRect(), src.get(), RECT{3, 9, 12, 9}, src->Resampler(),
                  dmOpaque, {});
    // A clip outside the destination rectangle; a fully transparent blend.
    ScaleTransfer(dst.get(), RECT{0, 0, 4, 4}, RECT{8, 8, 16, 16}, src.get(), src->BoundsRect(), src->Resampler(),
                  dmOpaque, {});
    src->SetMasterAlpha(0);
    ScaleTransfer(dst.get(), RECT{0, 0, 16, 16}, dst->BoundsRect(), src.get(), src->BoundsRect(), src->Resampler(),
                  dmBlend, {});
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(Pixels(*dst), before);
    EXPECT_THROW(ScaleTransfer(nullptr, RECT{}, RECT{}, src.get(), RECT{}, nullptr, dmOpaque, {}), EBitmapException);
    EXPECT_THROW(ScaleTransfer(dst.get(), RECT{}, RECT{}, nullptr, RECT{}, nullptr, dmOpaque, {}), EBitmapException);
}

// Drawing a bitmap onto itself at an offset reads the pixels as they were before the draw.
TEST(TransferBlock, WithinOneBitmapReadsTheOriginal) {
    for (TDrawMode mode : {dmOpaque, dmBlend}) {
        std::vector<TColor32> column(8);
        for (int i = 0; i < 8; ++i) column[static_cast<std::size_t>(i)] = 0xFF000000u | static_cast<TColor32>(i);
        auto bitmap = MakeBitmap(1, 8, column);
        bitmap->SetDrawMode(mode);
        bitmap->DrawOnto(bitmap.get(), RECT{0, 2, 1, 10});
        EXPECT_EQ(Pixels(*bitmap), (std::vector<TColor32>{0xFF000000u, 0xFF000001u, 0xFF000000u, 0xFF000001u,
                                                          0xFF000002u, 0xFF000003u, 0xFF000004u, 0xFF000005u}))
            << "mode " << mode;
        auto row = MakeBitmap(8, 1, column);
        row->SetDrawMode(mode);
        row->DrawOnto(row.get(), RECT{-2, 0, 6, 1});
        EXPECT_EQ(row->GetPixel(0, 0), 0xFF000002u);
        EXPECT_EQ(row->GetPixel(5, 0), 0xFF000007u);
    }
}

// A bitmap stretched onto itself reads its pixels as they were before the draw, as an
// identical copy would give them, whatever the resampler and the direction.
TEST(ScaleTransfer, StretchingWithinOneBitmapReadsTheOriginal) {
    const RECT targets[] = {{0, 0, 20, 14}, {3, 2, 7, 5}, {-4, 1, 9, 12}};
    for (const char* name : {"TNearestResampler", "TLinearResampler", "TDraftResampler", "TKernelResampler"})
        for (const RECT& target : targets) {
            auto bitmap = NoiseBitmap(10, 7, 17);
            bitmap->SetResamplerClassName(name);
            auto copy = NoiseBitmap(10, 7, 17);
            copy->SetResamplerClassName(name);
            auto expected = NoiseBitmap(10, 7, 17);
            copy->DrawOnto(expected.get(), target);
            bitmap->DrawOnto(bitmap.get(), target);
            EXPECT_EQ(Pixels(*bitmap), Pixels(*expected)) << name << " into " << target.left << "," << target.top << ","
                                                          << target.right << "," << target.bottom;
        }
}

TEST(TransferBlock, DrawModes) {
    auto src = MakeBitmap(2, 1, {0x80FF0000u, 0x00000000u});
    auto dst = MakeBitmap(2, 1, {0xFF0000FFu, 0xFF00FF00u});
    src->SetDrawMode(dmBlend);
    src->DrawOnto(dst.get(), RECT{0, 0, 2, 1});
    EXPECT_EQ(Pixels(*dst), (std::vector<TColor32>{portable::BlendPixel(0x80FF0000u, 0xFF0000FFu), 0xFF00FF00u}));
    // Half the master alpha: the result stays as opaque as the background.
    dst = MakeBitmap(2, 1, {0xFF0000FFu, 0xFF00FF00u});
    src->SetMasterAlpha(128);
    src->DrawOnto(dst.get(), RECT{0, 0, 2, 1});
    // Alpha is blended like the colours, with W = ((M + 1) * A) shr 8 = 64.
    EXPECT_EQ(dst->GetPixel(0, 0) >> 24, static_cast<TColor32>(((128 * 64 + 128) >> 8) + ((255 * 191 + 128) >> 8)));
    EXPECT_NE(dst->GetPixel(0, 0), 0xFF0000FFu);
    // The merge family for cmMerge: over a fully transparent background the source stays as it is.
    dst = MakeBitmap(2, 1, {0x000000FFu, 0x000000FFu});
    src->SetMasterAlpha(255);
    src->SetCombineMode(cmMerge);
    src->DrawOnto(dst.get(), RECT{0, 0, 2, 1});
    EXPECT_EQ(dst->GetPixel(0, 0), 0x80FF0000u);
    src->SetCombineMode(cmBlend);
    // Transparent: the outer colour is skipped; custom: the callback sees the master alpha.
    dst = MakeBitmap(2, 1, {1, 2});
    src->SetDrawMode(dmTransparent);
    src->SetOuterColor(0x80FF0000u);
    src->DrawOnto(dst.get(), RECT{0, 0, 2, 1});
    EXPECT_EQ(Pixels(*dst), (std::vector<TColor32>{1, 0}));
    src->SetDrawMode(dmCustom);
    src->SetMasterAlpha(128);
    src->OnPixelCombine = [](TColor32 f, TColor32& b, std::uint32_t m) { b = f ^ m; };
    src->DrawOnto(dst.get(), RECT{0, 0, 2, 1});
    EXPECT_EQ(Pixels(*dst), (std::vector<TColor32>{0x80FF0000u ^ 128u, 128u}));
}

TEST(SeparableResample, CubicOvershootIsClampedNotWrapped) {
    std::vector<TColor32> edge;
    for (int i = 0; i < 8; ++i) edge.push_back(i < 4 ? 0xFF000000u : 0xFFFFFFFFu);
    auto src = MakeBitmap(8, 1, edge);
    UseKernel(*src, "TCubicKernel");
    auto dst = std::make_unique<TCustomBitmap32>();
    dst->SetSize(29, 1);
    src->DrawOnto(dst.get(), dst->BoundsRect());
    for (int x = 0; x < 29; ++x) {
        const TColor32 p = dst->GetPixel(x, 0);
        // Undershoot would wrap to bright values, overshoot to dark ones.
        if (x < 12) {
            EXPECT_EQ(p & 0xFF, 0u) << x;
        }
        if (x > 17) {
            EXPECT_EQ(p & 0xFF, 0xFFu) << x;
        }
    }
}

// ---- kernels ---------------------------------------------------------------------------------

TEST(Kernels, Values) {
    THermiteKernel hermite;
    EXPECT_FLOAT_EQ(hermite.Evaluate(0.5f), 0.5625f);
    EXPECT_FLOAT_EQ(hermite.Evaluate(1.5f), -0.0625f);
    EXPECT_FLOAT_EQ(hermite.Evaluate(-1.0f), 0.0f);
    float sum = 0;
    for (int i = -3; i <= 2; ++i) sum += hermite.Evaluate(static_cast<float>(i) + 0.25f);
    EXPECT_NEAR(sum, 1.0f, 1e-6);
    TMitchellKernel mitchell;
    EXPECT_FLOAT_EQ(mitchell.Evaluate(0), 16.0f / 18.0f);
    EXPECT_FLOAT_EQ(mitchell.Evaluate(1), 1.0f / 18.0f);
    TLanczosKernel lanczos;
    EXPECT_NEAR(lanczos.Evaluate(1), 0, 1e-7);
    EXPECT_EQ(lanczos.Evaluate(3), 0.0f);
    EXPECT_NEAR(lanczos.Evaluate(2.5f), 0.0243, 1e-4);
    TSinshKernel sinsh;
    EXPECT_EQ(sinsh.Evaluate(0), 1.0f);
    EXPECT_NEAR(sinsh.Evaluate(1), 0, 1e-7);
    TCubicKernel cubic;
    EXPECT_FLOAT_EQ(cubic.Evaluate(0), 1.0f);
    EXPECT_FLOAT_EQ(cubic.Evaluate(1.5f), -0.0625f);
    // Every catalogued kernel is symmetric and its integer taps add up to about 1.
    for (int i = 0; i < KernelClassList().Count(); ++i) {
        const auto kernel = KernelClassList()[i].Create();
        float taps = 0;
        for (int k = -5; k <= 5; ++k) taps += kernel->Evaluate(static_cast<float>(k) + 0.3f);
        // The Albrecht window, a polynomial in cos, leaves the taps short of 1 by design.
        if (KernelClassList()[i].ClassName != "TAlbrechtKernel") {
            EXPECT_NEAR(taps, 1.0f, 0.1f) << KernelClassList()[i].ClassName;
        }
        EXPECT_NEAR(kernel->Evaluate(0.7f), kernel->Evaluate(-0.7f), 1e-6) << KernelClassList()[i].ClassName;
    }
}

// Each catalogued kernel's formula at a few points, with its parameters as constructed (window
// width 3, sigma 1.33, eleven Albrecht terms); the values were computed in double precision
// from the formulas, outside this code.
TEST(Kernels, CatalogueValuesFollowTheirFormulas) {
    const float points[] = {0.3f, -0.5f, 1.2f, 2.5f};
    const struct {
        const char* Name;
        double Values[4];
    } cases[] = {
        {"TCosineKernel", {0.7938926, 0.5, 0, 0}},
        {"TSplineKernel", {0.5901667, 0.4791667, 0.08533333, 0}},
        {"TBlackmanKernel", {0.8242722, 0.5685095, -0.0794834, 0.00343613}},
        {"THannKernel", {0.8373873, 0.5939743, -0.1020476, 0.008529088}},
        {"THammingKernel", {0.8390678, 0.597386, -0.106357, 0.01803268}},
        {"TGaussianKernel", {0.8190607, 0.5588504, -0.07361399, 0.004901122}},
        {"TAlbrechtKernel", {0.7268263, 0.4002216, -0.009807435, 5.572752e-08}},
        {"TLanczosKernel", {0.8443432, 0.6079271, -0.1180005, 0.02431708}},
    };
    for (const auto& c : cases) {
        const TKernelClass* kernelClass = KernelClassList().FindByName(c.Name);
        ASSERT_NE(kernelClass, nullptr) << c.Name;
        const auto kernel = kernelClass->Create();
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(kernel->Evaluate(points[i]), c.Values[i], 1e-6) << c.Name << " at " << points[i];
    }
}

TEST(Kernels, ParametersStayWithinWhatTheTapsSupport) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    TSinshKernel sinsh;
    sinsh.SetWidth(1e9f);
    EXPECT_EQ(sinsh.Width(), 4.0f);
    for (float bad : {0.0f, -2.0f, nan}) {
        sinsh.SetWidth(bad);
        EXPECT_EQ(sinsh.Width(), 4.0f);
    }
    sinsh.SetCoeff(0.0f);
    sinsh.SetCoeff(nan);
    EXPECT_EQ(sinsh.Coeff(), 0.5f);
    TLanczosKernel lanczos;
    lanczos.SetWidth(6.0f);
    EXPECT_EQ(lanczos.Width(), 4.0f);
    lanczos.SetWidth(-1.0f);
    lanczos.SetWidth(0.0f);
    EXPECT_EQ(lanczos.Width(), 4.0f);
    TGaussianKernel gaussian;
    for (float bad : {0.0f, -1.0f, nan}) gaussian.SetSigma(bad);
    EXPECT_FLOAT_EQ(gaussian.Sigma(), 1.33f);
    TAlbrechtKernel albrecht;
    albrecht.SetTerms(1);
    EXPECT_EQ(albrecht.Terms(), 2);
    albrecht.SetTerms(40);
    EXPECT_EQ(albrecht.Terms(), 11);
    TCubicKernel cubic;
    cubic.SetCoeff(nan);
    EXPECT_EQ(cubic.Coeff(), -0.5f);
    TKernelResampler resampler;
    resampler.SetTableSize(1);
    EXPECT_EQ(resampler.TableSize(), 2);
    resampler.SetTableSize(100000);
    EXPECT_EQ(resampler.TableSize(), 4096);
}

// Widths beyond the taps' range are held at 4: a windowed sinc's clusters stay within
// 2 * 4 + 2 taps when enlarging and 2 * 4 * 4 + 2 when shrinking by 4 (its taps inside the
// window are not 0, so a wider kernel would show here); the sinsh kernel's point samples keep
// to their tap arrays (the sanitizer build sees a write past them).
TEST(Kernels, WideKernelsReadBoundedTaps) {
    TLanczosKernel lanczos;
    lanczos.SetWidth(12.0f);
    const struct {
        int Source, Destination;
        std::size_t MaxTaps;
    } cases[] = {{64, 200, 2 * 4 + 2}, {64, 16, 2 * 4 * 4 + 2}};
    for (const auto& c : cases) {
        const TMappingTable map = ComputeMappingTable(0, c.Destination, 0, c.Destination, 0, c.Source, lanczos);
        ASSERT_EQ(map.size(), static_cast<std::size_t>(c.Destination));
        for (const TCluster& cluster : map) ASSERT_LE(cluster.size(), c.MaxTaps) << c.Source << "->" << c.Destination;
    }
    auto src = NoiseBitmap(64, 64, 3);
    auto* resampler = UseKernel(*src, "TSinshKernel");
    dynamic_cast<TSinshKernel&>(resampler->Kernel()).SetWidth(12.0f);
    auto dst = std::make_unique<TCustomBitmap32>();
    dst->SetSize(16, 200);
    src->DrawOnto(dst.get(), dst->BoundsRect());
    for (TKernelMode mode : {kmDynamic, kmTableNearest, kmTableLinear}) {
        resampler->SetKernelMode(mode);
        resampler->BeginSampling();
        resampler->SampleAtFloat(10.5f, 20.25f);
        resampler->EndSampling();
    }
}

TEST(KernelResampler, PropertiesByPathAndCopying) {
    auto bitmap = std::make_unique<TCustomBitmap32>();
    bitmap->SetResamplerClassName("TKernelResampler");
    auto& resampler = dynamic_cast<TKernelResampler&>(*bitmap->Resampler());
    // As a form description sets them, through the bitmap.
    SetPropertyText(*bitmap, "Resampler.KernelClassName", "TCubicKernel");
    SetPropertyText(*bitmap, "Resampler.Kernel.Coeff", "-0.75");
    SetPropertyText(resampler, "KernelMode", "kmTableLinear");
    SetPropertyText(resampler, "TableSize", "64");
    SetPropertyText(resampler, "PixelAccessMode", "pamWrap");
    EXPECT_EQ(GetPropertyText(resampler, "Kernel.Coeff"), "-0.75");
    auto copy = std::make_unique<TCustomBitmap32>();
    bitmap->CopySettingsTo(copy.get());
    auto* copied = dynamic_cast<TKernelResampler*>(copy->Resampler());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->KernelClassName(), "TCubicKernel");
    EXPECT_EQ(dynamic_cast<TCubicKernel&>(copied->Kernel()).Coeff(), -0.75f);
    EXPECT_EQ(copied->KernelMode(), kmTableLinear);
    EXPECT_EQ(copied->TableSize(), 64);
    EXPECT_EQ(copied->PixelAccessMode(), pamWrap);
    EXPECT_THROW(SetPropertyText(resampler, "Kernel.Sigma", "1"), EPropertyAccessError);
}

// A kernel of the program's own: 1 within half a pixel.
class TStepKernel : public TCustomKernel {
public:
    float Evaluate(float x) const override { return std::abs(x) < 0.5f ? 1.0f : 0.0f; }
    float KernelWidth() const override { return 0.5f; }
};

TEST(KernelResampler, RegisteredKernelClassesAreFoundByName) {
    auto bitmap = std::make_unique<TCustomBitmap32>();
    bitmap->SetResamplerClassName("TKernelResampler");
    auto& resampler = dynamic_cast<TKernelResampler&>(*bitmap->Resampler());
    resampler.SetKernelClassName("TStepKernel");
    EXPECT_EQ(resampler.KernelClassName(), "TBoxKernel") << "an unknown class leaves the kernel as it was";
    RegisterKernelClass({"TStepKernel", [] { return std::unique_ptr<TCustomKernel>(new TStepKernel()); }});
    resampler.SetKernelClassName("TStepKernel");
    EXPECT_EQ(resampler.KernelClassName(), "TStepKernel");
    EXPECT_NE(dynamic_cast<TStepKernel*>(&resampler.Kernel()), nullptr);
    EXPECT_NE(KernelClassList().FindByName("THermiteKernel"), nullptr) << "the standard classes stay";
}

TEST(KernelResampler, NotificationsReachTheBitmap) {
    auto bitmap = std::make_unique<TCustomBitmap32>();
    auto* resampler = UseKernel(*bitmap, "TCubicKernel");
    int changes = 0;
    bitmap->OnChange = [&](TObject*) { ++changes; };
    resampler->SetKernelMode(kmDynamic);
    EXPECT_EQ(changes, 0);
    resampler->SetPixelAccessMode(pamTransparentEdge);
    EXPECT_EQ(changes, 1);
    dynamic_cast<TCubicKernel&>(resampler->Kernel()).SetCoeff(-1.0f);
    EXPECT_EQ(changes, 2);
    resampler->SetKernelClassName("tcubickernel");  // names are case-sensitive
    resampler->SetKernelClassName("TNoSuchKernel");
    EXPECT_EQ(resampler->KernelClassName(), "TCubicKernel");
    EXPECT_EQ(changes, 2);
    bitmap->SetSize(10, 5);
    EXPECT_EQ(resampler->SampleBounds(), (TFloatRect{-1, -1, 11, 6}));
    bitmap->SetResamplerClassName("TNearestResampler");
    EXPECT_NE(dynamic_cast<TNearestResampler*>(bitmap->Resampler()), nullptr);
}

// ---- point sampling --------------------------------------------------------------------------

TEST(KernelResampler, PointSamplesInEveryMode) {
    auto bitmap = NoiseBitmap(12, 9, 21);
    bitmap->SetOuterColor(0x11223344u);
    auto* resampler = UseKernel(*bitmap, "TCubicKernel");
    resampler->BeginSampling();
    EXPECT_EQ(resampler->SampleAtFloat(5, 4), bitmap->GetPixel(5, 4)) << "integer points are the pixels";
    EXPECT_EQ(resampler->SampleAtFloat(-3, 4), 0x11223344u);
    resampler->EndSampling();
    resampler->SetPixelAccessMode(pamTransparentEdge);
    resampler->BeginSampling();
    EXPECT_EQ(resampler->SampleAtFloat(-3, 4), 0u);
    resampler->EndSampling();
    const TColor32 dynamic = [&] {
        resampler->SetPixelAccessMode(pamSafe);
        resampler->BeginSampling();
        const TColor32 c = resampler->SampleAtFloat(5.3f, 4.6f);
        resampler->EndSampling();
        return c;
    }();
    for (TKernelMode mode : {kmTableNearest, kmTableLinear}) {
        resampler->SetKernelMode(mode);
        resampler->SetTableSize(256);
        resampler->BeginSampling();
        const TColor32 c = resampler->SampleAtFloat(5.3f, 4.6f);
        resampler->EndSampling();
        for (int ch = 0; ch < 4; ++ch)
            EXPECT_NEAR(static_cast<int>((c >> (8 * ch)) & 0xFF), static_cast<int>((dynamic >> (8 * ch)) & 0xFF), 3)
                << mode;
    }
    resampler->SetKernelMode(kmDynamic);
    resampler->SetPixelAccessMode(pamWrap);
    bitmap->SetWrapMode(wmRepeat);
    resampler->BeginSampling();
    EXPECT_EQ(resampler->SampleAtFloat(5 + 12, 4 - 9), bitmap->GetPixel(5, 4));
    resampler->EndSampling();
}

// Settings changed between BeginSampling and EndSampling never lead a sample past the weight
// table built for the old ones: the sample is then taken directly.
TEST(KernelResampler, SettingsChangedWhileSamplingStayWithinTheTable) {
    auto bitmap = NoiseBitmap(12, 9, 21);
    auto* resampler = UseKernel(*bitmap, "TBoxKernel");
    for (TKernelMode mode : {kmTableNearest, kmTableLinear}) {
        resampler->SetKernelClassName("TBoxKernel");
        resampler->SetKernelMode(mode);
        resampler->SetTableSize(2);
        resampler->BeginSampling();  // three taps, three rows
        resampler->SetTableSize(4096);
        resampler->SetKernelClassName("TLanczosKernel");
        const TColor32 changed = resampler->SampleAtFloat(5.9f, 4.9f);
        resampler->EndSampling();
        resampler->SetKernelMode(kmDynamic);
        resampler->BeginSampling();
        EXPECT_EQ(changed, resampler->SampleAtFloat(5.9f, 4.9f)) << mode;
        resampler->EndSampling();
    }
}

// An empty clip answers with the outer colour (or transparent) and reads no pixel.
TEST(Resamplers, EmptyClipSamplesWithoutReading) {
    for (const char* name : {"TKernelResampler", "TNearestResampler", "TLinearResampler"})
        for (TPixelAccessMode mode : {pamSafe, pamWrap, pamTransparentEdge}) {
            auto bitmap = NoiseBitmap(6, 6, 2);
            bitmap->SetOuterColor(0x55667788u);
            bitmap->SetResamplerClassName(name);
            bitmap->SetWrapMode(wmMirror);
            bitmap->SetClipArea(RECT{0, 0, 0, 0});
            TCustomResampler* resampler = bitmap->Resampler();
            resampler->SetPixelAccessMode(mode);
            resampler->BeginSampling();
            const TColor32 expected = mode == pamTransparentEdge ? 0u : 0x55667788u;
            EXPECT_EQ(resampler->SampleAtFloat(2.5f, 3.25f), expected) << name << " mode " << mode;
            EXPECT_EQ(resampler->SampleAtInt(-1, -1), expected) << name << " mode " << mode;
            resampler->EndSampling();
        }
}

// The access mode is read at every sample, not fixed by BeginSampling: a mode set while sampling
// reads by it at once, as the sample bounds already answer for it, and a resampler sampled
// before any BeginSampling reads its pixels.
TEST(Resamplers, AccessModeTakesEffectAtTheNextSample) {
    for (const char* resampler : {"TNearestResampler", "TLinearResampler"}) {
        auto bitmap = MakeBitmap(2, 2, {0xFF102030u, 0xFF405060u, 0xFF708090u, 0xFFA0B0C0u});
        bitmap->SetOuterColor(0x12345678u);
        bitmap->SetResamplerClassName(resampler);
        TCustomResampler& sampler = *bitmap->Resampler();
        EXPECT_EQ(sampler.SampleAtFixed(65536, 65536), 0xFFA0B0C0u) << resampler;
        sampler.SetPixelAccessMode(pamSafe);
        sampler.BeginSampling();
        EXPECT_EQ(sampler.SampleAtFixed(-65536, 0), 0x12345678u) << resampler;
        sampler.SetPixelAccessMode(pamTransparentEdge);
        EXPECT_TRUE(sampler.HasBounds());
        EXPECT_EQ(sampler.SampleBounds().Left, -1.0f) << resampler;
        EXPECT_EQ(sampler.SampleAtFixed(-65536, 0), 0x00102030u) << resampler;
        sampler.EndSampling();
    }
}

TEST(NearestResampler, ReadsAndMaps) {
    auto bitmap = NoiseBitmap(10, 10, 4);
    bitmap->Resampler()->SetPixelAccessMode(pamTransparentEdge);
    auto& nearest = dynamic_cast<TNearestResampler&>(*bitmap->Resampler());
    EXPECT_EQ(nearest.TransparentEdgeRead(-1, 3), bitmap->GetPixel(0, 3) & 0x00FFFFFFu);
    EXPECT_EQ(nearest.TransparentEdgeRead(4, 3), bitmap->GetPixel(4, 3));
    auto row = MakeBitmap(2, 1, {10, 20});
    auto wide = std::make_unique<TCustomBitmap32>();
    wide->SetSize(4, 1);
    row->DrawOnto(wide.get(), wide->BoundsRect());
    EXPECT_EQ(Pixels(*wide), (std::vector<TColor32>{10, 10, 20, 20}));
    auto five = MakeBitmap(5, 1, {1, 2, 3, 4, 5});
    auto one = std::make_unique<TCustomBitmap32>();
    one->SetSize(1, 1);
    five->DrawOnto(one.get(), one->BoundsRect());
    EXPECT_EQ(one->GetPixel(0, 0), 3u);
}

TEST(LinearResampler, BilinearWeightsAtTheEdges) {
    auto src = MakeBitmap(2, 2, {0xFF000000u, 0xFF0000FFu, 0xFF000000u, 0xFF0000FFu});
    src->SetResamplerClassName("TLinearResampler");
    auto dst = std::make_unique<TCustomBitmap32>();
    dst->SetSize(4, 4);
    src->DrawOnto(dst.get(), dst->BoundsRect());
    // Rows 0 and 3 take one source row whole (weights 256, clamped to 255, and 0); the rows
    // between mix the two equal rows, which keeps them.
    for (int y : {0, 3}) {
        EXPECT_EQ(dst->GetPixel(0, y) & 0xFF, 0u);
        EXPECT_EQ(dst->GetPixel(1, y) & 0xFF, 63u);
        EXPECT_EQ(dst->GetPixel(2, y) & 0xFF, 191u);
        EXPECT_EQ(dst->GetPixel(3, y) & 0xFF, 255u);
    }
}

// The transparent edge of the linear resampler against a literal model: the four pixels around
// the point mixed by its fractions (the weight of the upper-left one (255 - fraction) / 255
// through the gamma map),
// where a pixel outside the clip is the clip's nearest pixel with its alpha cleared, and points
// more than a pixel outside the clip are clear. Random clips (most not starting at 0), random
// points in and around them. The two mixes of 255-based weights divide by 256, each a level or
// so low: the model allows three.
TEST(LinearResampler, TransparentEdgeFollowsTheModelOnRandomClipsAndPoints) {
    std::mt19937 random(126);
    for (int round = 0; round < 40; ++round) {
        auto bitmap = NoiseBitmap(9, 7, 300 + static_cast<unsigned>(round), false);
        std::uniform_int_distribution<int> column(0, 8), row(0, 6);
        int l = column(random), r = column(random), t = row(random), b = row(random);
        if (l > r) std::swap(l, r);
        if (t > b) std::swap(t, b);
        const RECT clip{l, t, r + 1, b + 1};  // one pixel wide or high in some rounds
        bitmap->SetClipArea(clip);
        bitmap->SetResamplerClassName("TLinearResampler");
        TCustomResampler* resampler = bitmap->Resampler();
        resampler->SetPixelAccessMode(pamTransparentEdge);
        resampler->BeginSampling();
        std::uniform_int_distribution<TFixed> xs((l - 2) * 65536, (r + 2) * 65536), ys((t - 2) * 65536, (b + 2) * 65536);
        for (int sample = 0; sample < 200; ++sample) {
            // Whole pixels half the time: the edge pixels at their own positions.
            const bool whole = sample % 2 == 0;
            const TFixed x = whole ? (xs(random) >> 16) * 65536 : xs(random);
            const TFixed y = whole ? (ys(random) >> 16) * 65536 : ys(random);
            const int xi = x >> 16, yi = y >> 16;
            auto pixel = [&](int c, int rw) -> TColor32 {
                const TColor32 p = bitmap->GetPixel(std::clamp(c, l, r), std::clamp(rw, t, b));
                return c >= l && c <= r && rw >= t && rw <= b ? p : p & 0x00FFFFFFu;
            };
            // The weights go through the gamma map (exponent 0.7) as every linear read does.
            auto weight = [](TFixed v) {
                const double f = (255 - ((static_cast<std::uint32_t>(v) >> 8) & 0xFF)) / 255.0;
                return std::nearbyint(255.0 * std::pow(f, static_cast<double>(0.7f))) / 255.0;
            };
            const double wx = weight(x), wy = weight(y);
            const bool far = xi < l - 1 || xi > r || yi < t - 1 || yi > b;
            const TColor32 got = resampler->SampleAtFixed(x, y);
            for (int ch = 0; ch < 4; ++ch) {
                auto channel = [&](TColor32 c) { return static_cast<double>((c >> (8 * ch)) & 0xFF); };
                const double top = wx * channel(pixel(xi, yi)) + (1 - wx) * channel(pixel(xi + 1, yi));
                const double bottom = wx * channel(pixel(xi, yi + 1)) + (1 - wx) * channel(pixel(xi + 1, yi + 1));
                const double expected = far ? 0 : wy * top + (1 - wy) * bottom;
                EXPECT_NEAR(static_cast<double>((got >> (8 * ch)) & 0xFF), expected, 3)
                    << "clip " << l << "," << t << "-" << r << "," << b << " at " << x / 65536.0 << ","
                    << y / 65536.0 << " channel " << ch;
            }
        }
        resampler->EndSampling();
    }
}

// The two cases the model stands for: the one pixel of a clip one pixel wide read at its own
// position is the pixel itself; half a pixel left of a clip that starts at 2, the clip's edge
// pixel at part of its alpha, nothing of the pixels outside the clip.
TEST(LinearResampler, TransparentEdgeKeepsOwnPixelsAndReadsNothingOutsideTheClip) {
    auto bitmap = std::make_unique<TCustomBitmap32>();
    bitmap->SetSize(6, 6);
    bitmap->Clear(0xFF00FF00u);
    bitmap->FillRect(2, 2, 5, 5, 0xFFFF0000u);
    bitmap->SetPixel(2, 3, 0xFF0000FFu);
    bitmap->SetResamplerClassName("TLinearResampler");
    TCustomResampler* resampler = bitmap->Resampler();
    resampler->SetPixelAccessMode(pamTransparentEdge);
    bitmap->SetClipArea(RECT{2, 2, 5, 5});
    resampler->BeginSampling();
    const TColor32 left = resampler->SampleAtFloat(1.5f, 3.0f);
    resampler->EndSampling();
    EXPECT_EQ(left & 0x00FFFF00u, 0u) << std::hex << left;  // no red, no green
    EXPECT_GE(left & 0xFFu, 0xFEu) << std::hex << left;
    // Half of the weight through the gamma map: 255 - 157 of the alpha.
    EXPECT_NEAR(static_cast<int>(left >> 24), 98, 1);
    bitmap->SetClipArea(RECT{2, 2, 3, 5});
    resampler->BeginSampling();
    EXPECT_EQ(resampler->SampleAtFloat(2.0f, 3.0f), 0xFF0000FFu);
    EXPECT_EQ(resampler->SampleAtFloat(2.0f, 2.0f), 0xFFFF0000u);
    resampler->EndSampling();
}

// Enlarging a rectangle inside a larger picture reads no pixel outside it, on any side: a black
// rectangle in white surroundings stays black, where the left column and top row took a
// quarter of the white beside them. (Alpha may come out 254: the 255-based mix.)
TEST(LinearResampler, BilinearStretchKeepsToTheSourceRectangle) {
    auto src = std::make_unique<TCustomBitmap32>();
    src->SetSize(6, 5);
    src->Clear(0xFFFFFFFFu);
    src->FillRect(2, 1, 4, 3, 0xFF000000u);
    src->SetResamplerClassName("TLinearResampler");
    auto dst = std::make_unique<TCustomBitmap32>();
    dst->SetSize(4, 4);
    ScaleTransfer(dst.get(), dst->BoundsRect(), dst->BoundsRect(), src.get(), RECT{2, 1, 4, 3}, src->Resampler(),
                  dmOpaque, {});
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(dst->GetPixel(x, y) & 0x00FFFFFFu, 0u) << x << "," << y;
}

// White stays white through every mix of the interpolating resamplers: the reads between pixels,
// the linear resampler enlarging and shrinking, the draft one averaging blocks of every size.
// The mix of 255-based weights divided by 256 lost a level (GetPixel256(128, 0) gave FEFEFEFE)
// and so did the block average through the reciprocal 2^24 div N (a block of 3 pixels gave FE).
TEST(Resamplers, WhiteStaysWhite) {
    auto white = MakeBitmap(3, 3, std::vector<TColor32>(9, 0xFFFFFFFFu));
    for (int y = 0; y < 512; y += 3)
        for (int x = 0; x < 512; ++x)
            ASSERT_EQ(white->GetPixel256(x, y), 0xFFFFFFFFu) << x << "," << y;
    for (const char* resampler : {"TLinearResampler", "TDraftResampler"}) {
        white->SetResamplerClassName(resampler);
        for (int height = 1; height <= 8; ++height)
            for (int width = 1; width <= 8; ++width) {
                auto dst = std::make_unique<TCustomBitmap32>();
                dst->SetSize(width, height);
                white->DrawOnto(dst.get(), dst->BoundsRect());
                EXPECT_EQ(Pixels(*dst), std::vector<TColor32>(static_cast<std::size_t>(width) * height, 0xFFFFFFFFu))
                    << resampler << " onto " << width << " x " << height;
            }
    }
}

// The reads between pixels against a literal model on random pixels and points: the weight of
// the left column (and upper row) is 255 * ((255 - fraction) / 255)^0.7, rounded, and each of
// the three mixes Round((a * w + b * (255 - w)) / 255) per channel.
TEST(Resamplers, InterpolatedReadsFollowTheModel) {
    const auto weight = [](int fraction) {
        return static_cast<int>(std::nearbyint(255.0 * std::pow((255 - fraction) / 255.0, static_cast<double>(0.7f))));
    };
    const auto mix = [](TColor32 a, TColor32 b, int w) {
        if (w >= 255) return a;
        if (w <= 0) return b;
        TColor32 result = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const int x = static_cast<int>((a >> shift) & 0xFF), y = static_cast<int>((b >> shift) & 0xFF);
            result |= static_cast<TColor32>((x * w + y * (255 - w) + 127) / 255) << shift;
        }
        return result;
    };
    auto bitmap = NoiseBitmap(6, 5, 61, false);
    std::mt19937 random(121);
    std::uniform_int_distribution<int> column(0, 5 * 256 - 1), row(0, 4 * 256 - 1);
    for (int i = 0; i < 20000; ++i) {
        const int x = column(random), y = row(random);
        const int cx = x >> 8, cy = y >> 8, wx = weight(x & 0xFF), wy = weight(y & 0xFF);
        const TColor32 top = mix(bitmap->GetPixel(cx, cy), bitmap->GetPixel(cx + 1, cy), wx);
        const TColor32 bottom = mix(bitmap->GetPixel(cx, cy + 1), bitmap->GetPixel(cx + 1, cy + 1), wx);
        ASSERT_EQ(bitmap->GetPixel256(x, y), mix(top, bottom, wy)) << x << "," << y;
    }
}

TEST(DraftResampler, AveragesBlocks) {
    auto src = MakeBitmap(3, 3, {0, 30, 60, 90, 120, 150, 180, 210, 240});
    src->SetResamplerClassName("TDraftResampler");
    auto dst = std::make_unique<TCustomBitmap32>();
    dst->SetSize(2, 2);
    src->DrawOnto(dst.get(), dst->BoundsRect());
    // Blocks of 1 and 2 pixels per direction: boundaries 0, 1, 3.
    EXPECT_EQ(Pixels(*dst), (std::vector<TColor32>{0, 45, 135, 180}));
}

// ---- bound block routines --------------------------------------------------------------------

class BlockVariants : public ::testing::TestWithParam<TCpuFeature> {
protected:
    void SetUp() override {
        if (!HasFeature(CpuFeatures(), GetParam())) GTEST_SKIP() << "the processor lacks this instruction set";
    }
    template <class F>
    F* Variant(int id) const {
        const TCpuFeatures wanted = FeatureSet(GetParam());
        return ResamplerBindings().Registry->Find<F>(
            id, [wanted](const TFunctionInfo& v) { return v.Features == wanted ? 0 : NoPriority; });
    }
};

// Every registered variant of the two block routines (whatever instruction set it needs, as
// long as this processor has it) against results worked out by hand. The interpolation mixes
// by the combine's rounded quotient, a weight of 255 or more taking the pixel whole, so a
// pixel read at its own position comes back unchanged; the truncating 256-weight form of older
// vector code, or mix255, would give the rows marked so. Block sums never overflow, however
// long a row.
TEST(ResamplerRegistry, EveryRegisteredBlockVariantGivesTheseResults) {
    struct QuadCase {
        int wx, wy;
        TColor32 p0[2], p1[2];
        TColor32 expected;
    };
    const QuadCase quads[] = {
        {255, 255, {0xFFFFFFFFu, 0}, {0, 0}, 0xFFFFFFFFu},  // truncating: FDFDFDFD
        {256, 256, {0xFFFFFFFFu, 0}, {0, 0}, 0xFFFFFFFFu},
        {128, 128, {0xFFFFFFFFu, 0}, {0, 0}, 0x40404040u},  // truncating: 3F3F3F3F
        {0, 0, {1, 2}, {3, 0x89ABCDEFu}, 0x89ABCDEFu},
        {200, 60, {0x10203040u, 0xF0E0D0C0u}, {0x80808080u, 0x01FF7F00u}, 0x5C887562u},  // mix255: 5B877461
        {255, 0, {0xFF00FF00u, 0}, {0x00FF00FFu, 0x12345678u}, 0x00FF00FFu},           // truncating: 00FE00FE
    };
    const std::vector<TColor32> white(512, 0xFFFFFFFFu);
    std::vector<TColor32> halves(512, 0xFF000000u);
    std::fill_n(halves.begin(), 256, 0xFF0000FFu);
    int checked = 0;
    for (const TFunctionInfo& variant : ResamplerBindings().Registry->Variants()) {
        if ((variant.Features & CpuFeatures()) != variant.Features) continue;
        const int features = variant.Features;
        if (variant.FunctionID == idInterpolateQuad) {
            auto* interpolate = reinterpret_cast<TInterpolateQuadProc*>(variant.Code);
            for (const QuadCase& c : quads)
                EXPECT_EQ(interpolate(c.wx, c.wy, c.p0, c.p1), c.expected)
                    << c.wx << " " << c.wy << ", features " << features;
            ++checked;
        } else if (variant.FunctionID == idAverageBlock) {
            auto* average = reinterpret_cast<TAverageBlockProc*>(variant.Code);
            const TColor32 pair[2] = {0xFF000000u, 0xFF0000FFu};
            EXPECT_EQ(average(2, 1, pair, 8), 0xFF00007Fu) << "features " << features;
            // One row of 512 pixels (2^24 div 512 is exact): 130,560 per channel, beyond a
            // 16-bit sum; half of them blue, 127.5 truncated.
            EXPECT_EQ(average(512, 1, white.data(), 0), 0xFFFFFFFFu) << "features " << features;
            EXPECT_EQ(average(512, 1, halves.data(), 0), 0xFF00007Fu) << "features " << features;
            ++checked;
        }
    }
    EXPECT_GE(checked, 2);  // the portable variants at least
}

TEST_P(BlockVariants, AverageBlockMatchesPortableForEveryWidth) {
    auto* average = Variant<TAverageBlockProc>(idAverageBlock);
    ASSERT_NE(average, nullptr);
    std::mt19937 random(9);
    std::vector<TColor32> pixels(600 * 3);
    for (TColor32& p : pixels) p = random() | 0xF0F0F0F0u;
    for (int w = 1; w <= 600; ++w)
        for (int h = 1; h <= 3; ++h)
            ASSERT_EQ(average(w, h, pixels.data(), 600 * 4), portable::AverageBlock(w, h, pixels.data(), 600 * 4))
                << w << "x" << h;
    // Every block is its truncated mean, where the reciprocal 2^24 div N took white to 254
    // (255 x 257 and 66000 pixels), to 136 (nine million) and to black (past 2^24). Rows repeat
    // through a row step of 0.
    const std::vector<TColor32> white(600, 0xFFFFFFFFu), black(600, 0);
    EXPECT_EQ(portable::AverageBlock(256, 256, white.data(), 0), 0xFFFFFFFFu);
    EXPECT_EQ(portable::AverageBlock(255, 257, white.data(), 0), 0xFFFFFFFFu);
    for (int h : {110, 15000, 27962, 27963}) {
        EXPECT_EQ(average(600, h, white.data(), 0), 0xFFFFFFFFu) << h;
        EXPECT_EQ(portable::AverageBlock(600, h, white.data(), 0), 0xFFFFFFFFu) << h;
    }
    EXPECT_EQ(average(600, 27963, black.data(), 0), 0u);
    // Rows half white, half black: the mean 127.5 truncates to 127.
    std::vector<TColor32> halves(600, 0);
    std::fill_n(halves.begin(), 300, 0xFFFFFFFFu);
    EXPECT_EQ(average(600, 200, halves.data(), 0), 0x7F7F7F7Fu);
    EXPECT_EQ(portable::AverageBlock(600, 200, halves.data(), 0), 0x7F7F7F7Fu);
}

// One interpolated pixel at a time: only SSE2 has a variant.
class QuadVariants : public BlockVariants {};

TEST_P(QuadVariants, InterpolateQuadMatchesPortable) {
    auto* interpolate = Variant<TInterpolateQuadProc>(idInterpolateQuad);
    ASSERT_NE(interpolate, nullptr);
    std::mt19937 random(13);
    for (int i = 0; i < 20000; ++i) {
        const TColor32 p0[2] = {static_cast<TColor32>(random()), static_cast<TColor32>(random())};
        const TColor32 p1[2] = {static_cast<TColor32>(random()), static_cast<TColor32>(random())};
        const int wx = static_cast<int>(random() % 258), wy = static_cast<int>(random() % 258);
        ASSERT_EQ(interpolate(wx, wy, p0, p1), portable::InterpolateQuad(wx, wy, p0, p1)) << wx << " " << wy;
    }
}

TEST_P(BlockVariants, SeparablePassesMatchPortable) {
    std::mt19937 random(17);
    auto* vertical = Variant<TResampleVerticalProc>(idResampleVertical);
    auto* horizontal = Variant<TResampleHorizontalProc>(idResampleHorizontal);
    if (!vertical && !horizontal) GTEST_SKIP() << "no pass variants for this instruction set";
    std::vector<TColor32> pixels(9 * 80);
    for (TColor32& p : pixels) p = static_cast<TColor32>(random());
    for (int span = 1; span <= 70; ++span)
        for (int taps = 1; taps <= 9; ++taps) {
            std::vector<const TColor32*> rows;
            std::vector<int> weights;
            for (int k = 0; k < taps; ++k) {
                rows.push_back(pixels.data() + k * 80 + static_cast<int>(random() % 10));
                // Mostly kernel-like weights, sometimes beyond 16 bits.
                weights.push_back(random() % 16 == 0 ? static_cast<int>(random())
                                                     : static_cast<int>(random() % 700) - 200);
            }
            std::vector<std::uint32_t> ours(span * 4, 7), theirs(span * 4, 9);
            if (vertical) {
                vertical(ours.data(), rows.data(), weights.data(), taps, span);
                portable::ResampleVertical(theirs.data(), rows.data(), weights.data(), taps, span);
                ASSERT_EQ(ours, theirs) << "vertical, span " << span << " taps " << taps;
            }
            if (!horizontal) continue;
            std::vector<int> offsets, entryWeights, starts{0};
            for (int i = 0; i < span; ++i) {
                const int entries = 1 + static_cast<int>(random() % 7);
                for (int e = 0; e < entries; ++e) {
                    offsets.push_back(static_cast<int>(random() % span) * 4);
                    entryWeights.push_back(static_cast<int>(random() % 600) - 150);
                }
                starts.push_back(static_cast<int>(offsets.size()));
            }
            for (bool clamp : {false, true}) {
                std::vector<TColor32> a(span), b(span);
                horizontal(theirs.data(), offsets.data(), entryWeights.data(), starts.data(), span, clamp, a.data());
                portable::ResampleHorizontal(theirs.data(), offsets.data(), entryWeights.data(), starts.data(), span,
                                             clamp, b.data());
                ASSERT_EQ(a, b) << "horizontal, span " << span << " clamp " << clamp;
            }
        }
}

INSTANTIATE_TEST_SUITE_P(Simd, BlockVariants, ::testing::Values(cfSSE2, cfAVX2),
                         [](const ::testing::TestParamInfo<TCpuFeature>& info) {
                             return info.param == cfSSE2 ? std::string("SSE2") : std::string("AVX2");
                         });
INSTANTIATE_TEST_SUITE_P(Simd, QuadVariants, ::testing::Values(cfSSE2),
                         [](const ::testing::TestParamInfo<TCpuFeature>&) { return std::string("SSE2"); });

TEST(AverageBlock, TruncatesTheMean) {
    const TColor32 pair[2] = {0xFF000000u, 0xFF0000FFu};
    EXPECT_EQ(ResamplerBindings().AverageBlock(2, 1, pair, 8), 0xFF00007Fu);
}

// A large picture drawn small in one block keeps its brightness.
TEST(DraftResampler, LargeBlocksKeepTheirBrightness) {
    auto src = std::make_unique<TCustomBitmap32>();
    src->SetSize(600, 600);
    src->Clear(0xFFFFFFFFu);
    src->SetResamplerClassName("TDraftResampler");
    auto dst = std::make_unique<TCustomBitmap32>();
    dst->SetSize(1, 1);
    src->DrawOnto(dst.get(), dst->BoundsRect());
    EXPECT_EQ(dst->GetPixel(0, 0), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace parch
