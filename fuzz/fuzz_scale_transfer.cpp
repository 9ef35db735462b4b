// Stretch transfers between bitmaps and of a bitmap onto itself: random sizes, rectangles,
// clips, resamplers, kernels with any parameters, draw modes and point samples. Nothing may
// read or write outside a bitmap, divide by zero, or run without bound.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "FuzzInput.h"
#include "bitmap32/Bitmap32Resamplers.h"

namespace {

using parch::fuzzing::FuzzInput;

// The number is drawn before the bit that chooses how to use it, so both branches consume the same
// amount of input.
int Coordinate(FuzzInput& in) {
    const std::int64_t n = in.Number();
    // Mostly near the bitmaps, sometimes anywhere in the integer range.
    if (in.Bit()) return static_cast<int>(n % 160) - 40;
    // Otherwise the 64-bit number is converted to int as it stands, so coordinates at the far ends
    // of the int range reach the transfer.
    return static_cast<int>(n);
}

parch::RECT Rectangle(FuzzInput& in) {
    // Braced initialization evaluates its elements left to right, so the four coordinates are read
    // from the input in the order of the RECT's fields.
    return parch::RECT{Coordinate(in), Coordinate(in), Coordinate(in), Coordinate(in)};
}

// The 32 input bits are reinterpreted as a float, so NaN, infinities, subnormals, negative zero
// and huge values all reach the kernel setters and the sample points.
float Parameter(FuzzInput& in) {
    const std::uint32_t bits = in.Word32();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Each cast is tested on its own, so a kernel gets every setter whose class it derives from, and a
// kernel of none of these classes consumes no input.
void TuneKernel(parch::TCustomKernel& kernel, FuzzInput& in) {
    using namespace parch;
    if (auto* k = dynamic_cast<TCubicKernel*>(&kernel)) k->SetCoeff(Parameter(in));
    if (auto* k = dynamic_cast<TSinshKernel*>(&kernel)) {
        k->SetWidth(Parameter(in));
        k->SetCoeff(Parameter(in));
    }
    if (auto* k = dynamic_cast<TWindowedSincKernel*>(&kernel)) k->SetWidth(Parameter(in));
    if (auto* k = dynamic_cast<TGaussianKernel*>(&kernel)) k->SetSigma(Parameter(in));
    // The term count is any 64-bit number converted to int, negative and zero included.
    if (auto* k = dynamic_cast<TAlbrechtKernel*>(&kernel)) k->SetTerms(static_cast<int>(in.Number()));
    if (auto* k = dynamic_cast<THermiteKernel*>(&kernel)) {
        k->SetBias(Parameter(in));
        k->SetTension(Parameter(in));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace parch;
    FuzzInput in(data, size);
    TCustomBitmap32 src, dst;
    // The source gets sides from 0 to 47 and the target sides from 0 to 63; a zero side gives an
    // empty bitmap.
    src.SetSize(in.Byte() % 48, in.Byte() % 48);
    dst.SetSize(in.Byte() % 64, in.Byte() % 64);
    // An empty source is not filled. Each input word is mixed with a value that grows with the
    // pixel index, so pixels differ even where the input words repeat.
    if (!src.Empty())
        for (int i = 0; i < src.Width() * src.Height(); ++i)
            src.Bits()[i] = in.Word32() ^ static_cast<TColor32>(i * 0x9E3779B9u);
    // Each clip is set only when its bit is set, so unclipped transfers are covered too.
    if (in.Bit()) src.SetClipArea(Rectangle(in));
    if (in.Bit()) dst.SetClipArea(Rectangle(in));
    static const char* const resamplers[] = {"TNearestResampler", "TLinearResampler", "TDraftResampler",
                                             "TKernelResampler"};
    src.SetResamplerClassName(resamplers[in.Byte() % 4]);
    TCustomResampler* resampler = src.Resampler();
    // The access mode is cast from a byte to values 0 to 3; it decides below whether point samples
    // are taken.
    resampler->SetPixelAccessMode(static_cast<TPixelAccessMode>(in.Byte() % 4));
    if (auto* kernelResampler = dynamic_cast<TKernelResampler*>(resampler)) {
        const auto& kernels = KernelClassList();
        // The kernel class comes from the registered list. TuneKernel then feeds it raw parameters
        // before the kernel mode and the table size, which takes any int.
        kernelResampler->SetKernelClassName(kernels[in.Byte() % kernels.Count()].ClassName);
        TuneKernel(kernelResampler->Kernel(), in);
        kernelResampler->SetKernelMode(static_cast<TKernelMode>(in.Byte() % 3));
        kernelResampler->SetTableSize(static_cast<int>(in.Number()));
    }
    src.SetDrawMode(static_cast<TDrawMode>(in.Byte() % 4));
    src.SetCombineMode(static_cast<TCombineMode>(in.Byte() % 2));
    src.SetWrapMode(static_cast<TWrapMode>(in.Byte() % 3));
    src.SetMasterAlpha(in.Byte());
    src.SetOuterColor(in.Word32());
    // When set, this is a custom combine that xors into the back pixel; ScaleTransfer below
    // receives it explicitly.
    if (in.Bit()) src.OnPixelCombine = [](TColor32 f, TColor32& b, std::uint32_t m) { b ^= f + m; };
    const RECT dstRect = Rectangle(in);
    // Sometimes onto itself, where the transfer reads pixels it may already have written.
    TCustomBitmap32* target = in.Bit() ? &src : &dst;
    if (in.Bit()) {
        // DrawOnto uses the source's own draw mode, combine settings and resampler; the other
        // branch passes them explicitly along with two more random rectangles.
        src.DrawOnto(target, dstRect);
    } else {
        ScaleTransfer(target, dstRect, Rectangle(in), &src, Rectangle(in), resampler, src.DrawMode(),
                      src.OnPixelCombine);
    }
    // Point samples, only where the access mode promises safe reads.
    if (resampler->PixelAccessMode() != pamUnsafe && !src.Empty()) {
        // Sampling is bracketed by BeginSampling and EndSampling; samples read raw floats and int
        // coordinates anywhere in the range.
        resampler->BeginSampling();
        for (int i = 0; i < 4; ++i) {
            const float x = Parameter(in), y = Parameter(in);
            resampler->SampleAtFloat(x, y);
            resampler->SampleAtInt(Coordinate(in), Coordinate(in));
        }
        resampler->EndSampling();
    }
    return 0;
}
