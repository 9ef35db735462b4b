#include "pdf/render/ScrivletRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/SysUtils.h"
#include "framework/graphics/Bitmap.h"
#include "framework/graphics/Canvas.h"
#include "framework/graphics/Metafile.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Printing.h"
#include "pdf/core/ScrivletStructure.h"
#include "pdf/graphics/ScrivletColor.h"
#include "pdf/graphics/ScrivletEPSOperations.h"
#include "pdf/images/ScrivletBitmapMemory.h"
#include "pdf/images/ScrivletImageDecoder.h"
#include "pdf/render/ScrivletContentRun.h"
#include "pdf/render/ScrivletFontCollection.h"
#include "pdf/render/ScrivletPicasso.h"
#include "pdf/render/ScrivletPrinting.h"
#include "pdf/render/ScrivletTextFunnel.h"

namespace parch {

namespace {

constexpr int kRendererMaxReferenceChain = 16;

const char* const kRendererBoxNames[] = {"MediaBox", "CropBox", "BleedBox", "TrimBox", "ArtBox"};

// The pixel-size rule: rounded, and one more when rounding lost part of a pixel. -1 beyond
// the largest side a render may have.
std::int64_t RendererPixels(double points, double resolution) {
    const double exact = points * resolution / 72;
    if (!(exact <= static_cast<double>(kMaxRenderSide))) return -1;
    auto pixels = static_cast<std::int64_t>(std::nearbyint(exact));
    if (static_cast<double>(pixels) * 72 < points * resolution) ++pixels;
    return pixels <= kMaxRenderSide ? pixels : -1;
}

std::int32_t RendererCorner(double value) {
    return static_cast<std::int32_t>(std::clamp(std::nearbyint(value), -2e9, 2e9)) + 1;
}

}  // namespace

struct TPDFRenderer::PageGeometry {
    double X1 = 0, Y1 = 0, X2 = 612, Y2 = 792;
    double W = 612, H = 792;
    int Rotation = 0;
    std::int64_t PixelWidth = 10, PixelHeight = 10;
};

TPDFRenderer::TPDFRenderer(TPDFFontCollection* fontCollection)
    : Bitmap(std::make_unique<TBitmap>()),
      Metafile(std::make_unique<TMetafile>()),
      EPSExport(std::make_unique<TPDFEPSExport>()),
      FontCollection(fontCollection),
      TextFunnel(std::make_unique<TPDFTextFunnel>()),
      ColorManager(std::make_unique<TPDFSimpleColorManager>()) {
    Bitmap->SetPixelFormat(pf24bit);
    GDIPlusSettings.LibraryName = u"gdiplus.dll";
    GDIPlusSettings.AntiAlias = 1;
}

TPDFRenderer::~TPDFRenderer() {
    if (FunnelShared) (void)TextFunnel.release();
}

namespace {

std::uint64_t CachedImageBytes(const TPDFImageCollection& entry) {
    return static_cast<std::uint64_t>(std::max<std::int64_t>(0, entry.Decoder->GetDataSize()));
}

std::uint64_t CachedImageBytes(const std::vector<TPDFImageCollection>& cache) {
    std::uint64_t bytes = 0;
    for (const TPDFImageCollection& entry : cache) bytes += CachedImageBytes(entry);
    return bytes;
}

}  // namespace

// Each image is added once it has been drawn (its pixels kept by then): summing the whole cache
// for every image made a page of many images quadratic. A cache changed otherwise (an entry
// taken out, the cache emptied) is counted anew, and so is one that seems to be over the limit
// before it is emptied.
void TPDFRenderer::TrimImageCache() {
    const bool oneAdded = ImageCache.size() == countedImages_ + 1;
    countedImageBytes_ = oneAdded ? countedImageBytes_ + CachedImageBytes(ImageCache.back()) : CachedImageBytes(ImageCache);
    countedImages_ = ImageCache.size();
    if (countedImageBytes_ > kImageCacheLimit) countedImageBytes_ = CachedImageBytes(ImageCache);
    ImageCacheSize = countedImageBytes_;
    if (ImageCacheSize <= kImageCacheLimit) return;
    ImageCache.clear();
    ImageCacheSize = 0;
    countedImages_ = 0;
    countedImageBytes_ = 0;
}

TPDFObject* TPDFRenderer::ResolveReference(TPDFObject* object) {
    for (int step = 0; object && object->Kind == kPDFKindIndRef && step < kRendererMaxReferenceChain; ++step) {
        auto* reference = static_cast<TPDFIndRef*>(object);
        object = OnLookup ? OnLookup(reference) : reference->Resolve();
    }
    return object && object->Kind == kPDFKindIndRef ? nullptr : object;
}

// /Parent chains end at a loop or at a depth no real page tree has.
TPDFObject* TPDFRenderer::FindInheritedKey(TPDFDictionary* dictionary, std::string_view name) {
    std::unordered_set<const TPDFDictionary*> visited;
    for (int depth = 0; dictionary && depth < kMaxInheritanceDepth; ++depth) {
        if (!visited.insert(dictionary).second) return nullptr;
        if (TPDFObject* value = dictionary->GetValue(name)) return ResolveReference(value);
        dictionary = AsDictionary(ResolveReference(dictionary->GetValue("Parent")));
    }
    return nullptr;
}

bool TPDFRenderer::GetPageBox(std::string_view name, double& x1, double& y1, double& x2, double& y2) {
    TPDFObject* box = FindInheritedKey(Page, name);
    if (!box && name == "CropBox") box = FindInheritedKey(Page, "MediaBox");
    if (!box && name != "MediaBox" && name != "CropBox") {
        box = FindInheritedKey(Page, "CropBox");
        if (!box) box = FindInheritedKey(Page, "MediaBox");
    }
    TPDFArray* array = AsArray(box);
    if (!array || array->GetCount() != 4) return false;
    double values[4];
    for (int i = 0; i < 4; ++i) {
        const TPDFNumeric* number = AsNumber(ResolveReference(array->GetItem(i)));
        if (!number || !std::isfinite(number->GetValue())) return false;
        values[i] = number->GetValue();
    }
    x1 = std::min(values[0], values[2]);
    x2 = std::max(values[0], values[2]);
    y1 = std::min(values[1], values[3]);
    y2 = std::max(values[1], values[3]);
    return true;
}

const std::string& TPDFRenderer::RunningGlyph() const {
    static const std::string none;
    return runChain_.empty() ? none : runChain_.back().second;
}

void TPDFRenderer::RunContent(TPDFObject* object, TPDFIndRef* reference, const std::string* glyphText,
                              const std::string& glyphName) {
    const std::pair<const TPDFObject*, std::string> key{object, glyphText ? glyphName : std::string()};
    // A content that draws itself, directly or through others, is drawn once.
    if (!object || static_cast<int>(runChain_.size()) >= kMaxNestedRuns ||
        std::find(runChain_.begin(), runChain_.end(), key) != runChain_.end()) {
        InheritState = false;
        return;
    }
    runChain_.push_back(key);
    struct ChainGuard {
        std::vector<std::pair<const TPDFObject*, std::string>>& Chain;
        ~ChainGuard() { Chain.pop_back(); }
    } guard{runChain_};
    TPDFContentRun run(*this, object, reference, glyphText);
    run.Execute();
}

// The box to draw: the selected box cut to the MediaBox, its rotation, and the pixel size for
// the kinds that have one.
bool TPDFRenderer::MeasurePage(PageGeometry& g) {
    const int selector = std::clamp<std::int32_t>(PageBox, 1, 5);
    GetPageBox(kRendererBoxNames[selector - 1], g.X1, g.Y1, g.X2, g.Y2);
    double mx1 = 0, my1 = 0, mx2 = 612, my2 = 792;
    GetPageBox("MediaBox", mx1, my1, mx2, my2);
    // A box shrunk to a point (writers leave [0 0 0 0]) says nothing of the page's size.
    if (mx1 == mx2 && my1 == my2) mx1 = 0, my1 = 0, mx2 = 612, my2 = 792;
    if (g.X1 == g.X2 && g.Y1 == g.Y2) g.X1 = mx1, g.Y1 = my1, g.X2 = mx2, g.Y2 = my2;
    const double x1 = std::max(g.X1, mx1), y1 = std::max(g.Y1, my1);
    const double x2 = std::min(g.X2, mx2), y2 = std::min(g.Y2, my2);
    // Boxes that do not meet leave an empty page.
    g.X1 = std::min(x1, mx2), g.Y1 = std::min(y1, my2);
    g.X2 = std::max(x2, g.X1), g.Y2 = std::max(y2, g.Y1);
    g.W = g.X2 - g.X1;
    g.H = g.Y2 - g.Y1;
    // An empty side is one point wide.
    if (g.W == 0) g.W = 1;
    if (g.H == 0) g.H = 1;

    const TPDFNumeric* rotate = AsNumber(FindInheritedKey(Page, "Rotate"));
    const std::int64_t degrees = rotate ? rotate->GetInteger() : 0;
    g.Rotation = static_cast<int>(((degrees / 90) % 4) * 90);
    if (g.Rotation < 0) g.Rotation += 360;
    if (g.Rotation == 90 || g.Rotation == 270) std::swap(g.W, g.H);

    // A printer's page has the size of its paper.
    const bool sized =
        Kind != kRenderEPS && Kind != kRenderTextFunnel && Kind != kRenderImageList && Kind != kRenderPrinter;
    if (!sized) return true;
    g.PixelWidth = RendererPixels(g.W, Resolution);
    g.PixelHeight = RendererPixels(g.H, Resolution);
    // Metafiles take the rounded size, without the extra pixel.
    if ((Kind == kRenderWMF || Kind == kRenderEMF) && g.PixelWidth >= 0 && g.PixelHeight >= 0) {
        g.PixelWidth = static_cast<std::int64_t>(std::nearbyint(g.W * Resolution / 72));
        g.PixelHeight = static_cast<std::int64_t>(std::nearbyint(g.H * Resolution / 72));
    }
    if (g.PixelWidth < 0 || g.PixelHeight < 0 || g.PixelWidth * g.PixelHeight > kMaxRenderPixels) {
        ErrorText = "The page is too large to render at this resolution";
        return false;
    }
    return true;
}

bool TPDFRenderer::PreparePage() {
    ErrorText.clear();
    InheritState = false;
    if (FontCollection) FontCollection->KeepSymbolicDifferences = Kind == kRenderTextFunnel;
    if (Resolution == 0) Resolution = 1;
    if (!std::isfinite(Resolution) || Resolution < 0) {
        ErrorText = "The resolution is not valid";
        return false;
    }
    if (!Page) {
        ErrorText = "The page does not exist";
        return false;
    }
    if (Kind == kRenderTextFunnel) {
        TextFunnel->Reset();
        Resolution = 72;
    }
    PageGeometry geometry;
    if (!MeasurePage(geometry)) return false;
    CTM = TPDFMatrix::Identity();
    if (Kind == kRenderEPS || Kind == kRenderTextFunnel || Kind == kRenderImageList) {
        RenderWithoutDevice(geometry);
        return true;
    }
    Width = static_cast<std::int32_t>(geometry.PixelWidth);
    Height = static_cast<std::int32_t>(geometry.PixelHeight);
    if (Kind == kRenderBitmap) {
        try {
            Bitmap->SetSize(Width, Height);
        } catch (const Exception& error) {
            ErrorText = error.Message();
            return false;
        }
        // The page is painted white whole at once.
        PrepareBitmapForFilling(*Bitmap);
        TCanvas& canvas = Bitmap->Canvas();
        canvas.Brush().SetColor(clWhite);
        canvas.FillRect(RECT{0, 0, Width, Height});
    }
    if (Kind == kRenderWMF || Kind == kRenderEMF) {
        Metafile->Clear();
        Metafile->SetEnhanced(Kind == kRenderEMF);
        Metafile->SetSize(Width, Height);
        // The recording completes when its canvas is freed, after the page's canvas.
        TMetafileCanvas recording(*Metafile, Bitmap->Canvas().Handle());
        recording.Brush().SetColor(clWhite);
        recording.FillRect(RECT{0, 0, Width, Height});
        RenderDeviceKind(geometry, &recording);
        return true;
    }
    if (Kind == kRenderPrinter) {
        // A printer that cannot be opened fails the page as a damaged page would.
        try {
            RenderOnPrinter(geometry);
        } catch (const Exception& error) {
            ErrorText = error.Message();
            return false;
        }
        return true;
    }
    if (Kind == kRenderTargetDC) RenderOnTargetDC(geometry);
    if (Kind == kRenderBitmap || Kind == kRenderHTML || Kind == kRenderCairo || Kind == kRenderEMFPlus)
        RenderDeviceKind(geometry, Kind == kRenderBitmap ? &Bitmap->Canvas() : nullptr);
    return true;
}

// The printer's whole sheet is the output; without a printer nothing is drawn.
void TPDFRenderer::RenderOnPrinter(PageGeometry g) {
    TCanvas* canvas = Printer ? Printer->GetCanvas() : nullptr;
    if (!canvas) return;
    HDC dc = Printer->GetDeviceContext();
    Width = GetDeviceCaps(dc, PHYSICALWIDTH);
    Height = GetDeviceCaps(dc, PHYSICALHEIGHT);
    g.PixelWidth = Width;
    g.PixelHeight = Height;
    canvas->Brush().SetColor(clWhite);
    canvas->FillRect(RECT{0, 0, Width, Height});
    RenderDeviceKind(g, canvas);
}

// The caller's context, with the page's top-left corner at TargetX, TargetY.
void TPDFRenderer::RenderOnTargetDC(const PageGeometry& g) {
    if (FillTargetDC) PatBlt(TargetDC, TargetX, TargetY, Width, Height, WHITENESS);
    MatrixMultiply(CTM, TPDFMatrix{1, 0, 0, 1, static_cast<double>(TargetX), static_cast<double>(TargetY)}, CTM);
    RenderDeviceKind(g, nullptr);
}

// Printer pixels to the page: the sheet's bottom-left corner as the origin, then the page
// placed at the top of the sheet, centred on the printable area or turned to the paper.
void TPDFRenderer::MultiplyPrinterMatrix(const PageGeometry& g) {
    HDC dc = Printer->GetDeviceContext();
    const double pw = Printer->GetPageWidth(), ph = Printer->GetPageHeight();
    const double wpx = GetDeviceCaps(dc, PHYSICALWIDTH), hpx = GetDeviceCaps(dc, PHYSICALHEIGHT);
    const double ox = GetDeviceCaps(dc, PHYSICALOFFSETX), oy = GetDeviceCaps(dc, PHYSICALOFFSETY);
    const double s = 72 / Resolution;
    const double bottomMargin = hpx - ph - oy;
    double w = g.W, h = g.H;
    MatrixMultiply(CTM, TPDFMatrix{1, 0, 0, 1, -ox, hpx - oy}, CTM);
    MatrixMultiply(CTM, TPDFMatrix{1 / s, 0, 0, -1 / s, 0, 0}, CTM);

    const bool scaled = PrinterScaleMode == 1 || PrinterScaleMode == 2;
    const bool crossed = PrinterAutoRotate && ((w > h && pw < ph) || (w < h && pw > ph));
    double m = 1;
    if (scaled) {
        m = crossed ? std::min(pw * s / h, ph * s / w) : std::min(pw * s / w, ph * s / h);
        if (PrinterScaleMode == 2) m = std::min(m, 1.0);
        w *= m;
        h *= m;
        if (!PrinterAutoRotate) {
            const double cx = (w - pw * s) / 2 - ox * s, cy = (h - ph * s) / 2 - bottomMargin * s;
            MatrixMultiply(CTM, TPDFMatrix{1, 0, 0, 1, -cx, -cy}, CTM);
        }
    }
    if (PrinterAutoRotate) {
        double cx = 0, cy = 0;
        if (m != 1 && crossed) {
            // Turned, the page's width runs down the paper: each half keeps the margin of the
            // paper's side it centres along, so the page stays inside the printable area.
            cx = (w - ph * s) / 2 - bottomMargin * s;
            cy = (h - pw * s) / 2 - ox * s;
        } else if (m != 1) {
            cx = (w - pw * s) / 2 - ox * s;
            cy = (h - ph * s) / 2 - bottomMargin * s;
        } else {
            cx = (w - (crossed ? hpx : wpx) * s) / 2;
            cy = (h - (crossed ? wpx : hpx) * s) / 2;
        }
        if (crossed)
            MatrixMultiply(CTM, TPDFMatrix{0, 1, -1, 0, h - cy, -cx}, CTM);
        else
            MatrixMultiply(CTM, TPDFMatrix{1, 0, 0, 1, -cx, -cy}, CTM);
    }
    if (!scaled && !PrinterAutoRotate) MatrixMultiply(CTM, TPDFMatrix{1, 0, 0, 1, 0, hpx * s - h}, CTM);
    if (m != 1) MatrixMultiply(CTM, TPDFMatrix{m, 0, 0, m, 0, 0}, CTM);
}

// The page's rotation and the box's origin, in page units (the printer's scale comes after).
void TPDFRenderer::MultiplyPageMatrix(const PageGeometry& g) {
    switch (g.Rotation) {
        case 90: MatrixMultiply(CTM, TPDFMatrix{0, -1, 1, 0, 0, g.H}, CTM); break;
        case 180: MatrixMultiply(CTM, TPDFMatrix{-1, 0, 0, -1, g.W, g.H}, CTM); break;
        case 270: MatrixMultiply(CTM, TPDFMatrix{0, 1, -1, 0, g.W, 0}, CTM); break;
        default: break;
    }
    MatrixMultiply(CTM, TPDFMatrix{1, 0, 0, 1, -g.X1, -g.Y1}, CTM);
}

void TPDFRenderer::RenderDeviceKind(const PageGeometry& g, TCanvas* target) {
    if (Kind == kRenderPrinter) {
        MultiplyPrinterMatrix(g);
    } else {
        const double scale = Resolution / 72;
        // The page's top edge maps to row 0 exactly: flipped about the output's whole-pixel
        // height, a page whose height ends within a pixel would be drawn up to a pixel too low.
        MatrixMultiply(CTM, TPDFMatrix{scale, 0, 0, -scale, 0, g.H * scale}, CTM);
    }
    MultiplyPageMatrix(g);

    Canvas = std::make_unique<TPDFPicasso>();
    struct CanvasGuard {
        std::unique_ptr<TPDFPicasso>& Owned;
        ~CanvasGuard() { Owned.reset(); }
    } guard{Canvas};
    AttachCanvas(target);
    if (Kind == kRenderHTML && !HTMLStream) return;
    // The EMF+ recording and a caller's context draw only through the anti-aliased service.
    if ((Kind == kRenderEMFPlus || Kind == kRenderTargetDC) && Canvas->BackEnd() != TPicassoBackEnd::GDIPlus) return;
    DeviceMatrix = CTM;
    RunPage();
    if (Kind == kRenderHTML) Canvas->EndHTML(Width, Height);
}

void TPDFRenderer::AttachCanvas(TCanvas* target) {
    switch (Kind) {
        case kRenderEMFPlus:
            if (!MetafileStream || !GDIPlusSettings.UseGDIPlus) break;
            Canvas->AttachMetafileStream(Width, Height, MetafileStream);
            Canvas->AttachCanvasGDIPlus(nullptr, GDIPlusSettings);
            break;
        case kRenderTargetDC:
            if (!TargetDC || !GDIPlusSettings.UseGDIPlus) break;
            Canvas->AttachDC(Width, Height, TargetDC);
            Canvas->AttachCanvasGDIPlus(nullptr, GDIPlusSettings);
            break;
        case kRenderHTML:
            if (HTMLStream) Canvas->BeginHTML(HTMLStream);
            break;
        case kRenderCairo: Canvas->AttachCairo(CairoDC, CairoLibrary, CairoFillWhite); break;
        default:
            if (GDIPlusSettings.UseGDIPlus)
                Canvas->AttachCanvasGDIPlus(target, GDIPlusSettings);
            else
                Canvas->AttachCanvas(target);
            break;
    }
}

// EPS, the text funnel and the image list work in user space: no rotation, no device.
void TPDFRenderer::RenderWithoutDevice(const PageGeometry& g) {
    Width = RendererCorner(g.X2);
    Height = RendererCorner(g.Y2);
    Canvas = std::make_unique<TPDFPicasso>();
    struct CanvasGuard {
        std::unique_ptr<TPDFPicasso>& Owned;
        ~CanvasGuard() { Owned.reset(); }
    } guard{Canvas};
    DeviceMatrix = CTM;
    if (UsesEPS()) BeginEPSPage(g);
    RunPage();
    if (UsesEPS()) EPSExport->EndDocument();
}

// The page box is the EPS file's bounding box, and the page's content is cut to it as a bitmap
// page's is: marks outside would fall beyond the box that a placing program reserves.
void TPDFRenderer::BeginEPSPage(const PageGeometry& g) {
    EPSExport->BeginDocument(g.X1, g.Y1, g.X2, g.Y2);
    EPSExport->NewPath();
    EPSExport->MoveTo(g.X1, g.Y1);
    EPSExport->LineTo(g.X2, g.Y1);
    EPSExport->LineTo(g.X2, g.Y2);
    EPSExport->LineTo(g.X1, g.Y2);
    EPSExport->ClosePath();
    EPSExport->Clip(false);
    EPSExport->NewPath();
}

// Failures while the page's content is being set up (a damaged content stream) end the page
// like failures inside it.
void TPDFRenderer::RunPage() {
    try {
        OptionalContent.Load(Catalog, [this](TPDFObject* object) { return ResolveReference(object); });
        RunContent(Page, nullptr, nullptr);
    } catch (const Exception& error) {
        if (ErrorText.empty()) ErrorText = "Rendering exception: " + error.Message();
        ContentNotDrawn = true;
    }
}

}  // namespace parch
