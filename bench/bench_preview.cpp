// The preview's show step for one page: an A4 page at 96 dpi as a BMP stream (made once from
// pdftoppm's output), loaded into a framework bitmap, assigned to the 600 x 800 image control,
// fitted (scale below 1, cubic kernel) and composed centred on silver as the desktop program
// shows it; against Pillow opening the same BMP bytes, resizing them to the same size (BICUBIC)
// and pasting them centred on a silver image of the control's size. Pillow runs in a Python
// worker started once and asked over a pipe in every repetition, timing the show step alone;
// the two sides alternate within one run and the ratio is the median of the repetitions'.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "PeerComparison.h"
#include "PillowPeer.h"
#include "PreviewPage.h"
#include "base/Streams.h"
#include "bitmap32/view/Image32.h"
#include "framework/Application.h"
#include "framework/Forms.h"
#include "bitmap32/PropertyTable.h"
#include "framework/graphics/Bitmap.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/os/Process.h"

namespace {

using namespace parch;
using namespace parch::bench;

constexpr int kViewWidth = 600;
constexpr int kViewHeight = 800;

// The page as a 24-bit BMP file, converted once from pdftoppm's PNG.
std::string PageBmp() {
    const std::string bmp = std::string(PARCH_BENCH_CACHE_DIR) + "a4-page-96dpi.bmp";
    if (!std::filesystem::exists(bmp)) {
        const ProcessResult r = RunProcessCaptured(
            {"/usr/bin/python3", "-c",
             "import sys\nfrom PIL import Image\nImage.open(sys.argv[1]).convert('RGB').save(sys.argv[2])", PagePng(),
             bmp},
            PARCH_SOURCE_DIR);
        if (r.ExitCode != 0) throw std::runtime_error("the BMP could not be made: " + r.Output);
    }
    return bmp;
}

std::string FileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

float FitScale(int width, int height) {
    return std::min({static_cast<float>(kViewWidth) / static_cast<float>(width),
                     static_cast<float>(kViewHeight) / static_cast<float>(height), 1.0f});
}

// Pillow's show step, the same as ours: open the BMP bytes, resize them by the fit scale
// (BICUBIC) and paste the result centred onto a silver view of the control's size. A view is
// made per run, as Pillow has no image to compose into in place.
constexpr const char* kPillowShow =
    "import io, sys\n"
    "from PIL import Image\n"
    "data = open(sys.argv[1], 'rb').read()\n"
    "s = float(sys.argv[2])\n"
    "view_size = (int(sys.argv[3]), int(sys.argv[4]))\n"
    "def show():\n"
    "    page = Image.open(io.BytesIO(data))\n"
    "    page.load()\n"
    "    small = page.resize((round(page.width * s), round(page.height * s)), Image.BICUBIC)\n"
    "    view = Image.new('RGB', view_size, (192, 192, 192))\n"
    "    view.paste(small, ((view_size[0] - small.width) // 2, (view_size[1] - small.height) // 2))\n"
    "    return view\n"
    "operations = {'show': show}\n";

// The image control with its composition reachable.
class TShownImage : public TImage32 {
public:
    using TImage32::TImage32;
    void Compose() {
        InvalidateWhole();
        RenderBuffer();
    }
    const TBitmap32& Composed() const { return Buffer(); }
};

// A shown form with the preview's control, set up as the desktop program's description does.
class PreviewView {
public:
    PreviewView() : form_(new TForm(&app_)) {
        form_->SetBounds(0, 0, 10, 10);
        form_->SetClientSize(kViewWidth, kViewHeight);
        image_ = new TShownImage(form_);
        image_->SetParent(form_);
        image_->SetAlign(alClient);
        image_->SetColor(clSilver);
        image_->SetBitmapAlign(baCenter);
        image_->SetScaleMode(smScale);
        image_->Bitmap().SetResamplerClassName("TKernelResampler");
        SetPropertyText(image_->Bitmap(), "Resampler.KernelClassName", "TCubicKernel");
        SetPropertyText(image_->Bitmap(), "Resampler.Kernel.Coeff", "-0.5");
        SetPropertyText(image_->Bitmap(), "Resampler.KernelMode", "kmDynamic");
        SetPropertyText(image_->Bitmap(), "Resampler.TableSize", "32");
        form_->Show();
        display_.PumpMessages();
    }

    // The show step: load the stream, assign, fit, compose.
    void Show(const std::string& bmp) {
        TMemoryStream stream;
        stream.Write(bmp.data(), static_cast<std::int64_t>(bmp.size()));
        stream.Seek(0, TSeekOrigin::soBeginning);
        TBitmap page;
        page.LoadFromStream(stream);
        image_->Bitmap().Assign(page);
        image_->SetScale(FitScale(image_->Bitmap().Width(), image_->Bitmap().Height()));
        image_->Compose();
    }
    TShownImage& Image() { return *image_; }

private:
    HeadlessDisplay display_;
    TApplication app_;
    TForm* form_;
    TShownImage* image_ = nullptr;
};

void BM_ShowPreviewPage(benchmark::State& state) {
    try {
        const std::string bmpPath = PageBmp();
        const std::string bmp = FileBytes(bmpPath);
        PreviewView view;
        view.Show(bmp);
        if (view.Image().Bitmap().Width() != kPageWidth || view.Image().Bitmap().Height() != kPageHeight)
            throw std::runtime_error("the BMP did not load at its size");
        const TBitmap32& composed = view.Image().Composed();
        if (composed.GetPixel(5, kViewHeight / 2) != ToColor32(clSilver) ||
            composed.GetPixel(kViewWidth / 2, kViewHeight / 2) == ToColor32(clSilver))
            throw std::runtime_error("the composed preview is not the centred page on silver");
        PillowPeer pillow(kPillowShow, {bmpPath, std::to_string(FitScale(kPageWidth, kPageHeight)),
                                        std::to_string(kViewWidth), std::to_string(kViewHeight)});
        CompareWithPeersAndPillow(
            state, [&] { view.Show(bmp); }, {}, pillow, "show");
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
}
BENCHMARK(BM_ShowPreviewPage)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
