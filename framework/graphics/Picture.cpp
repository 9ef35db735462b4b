/*
 * TIcon keeps its picture as a 32-bit bitmap whose alpha marks transparency. It builds the icon
 * handle only when asked, and it keeps the bytes of a file it read so that saving returns them
 * unchanged; any outside change to the pixels drops both the handle and those bytes. TPicture owns
 * one graphic at a time and forwards its change notices. LoadFromFile picks the graphic's class by
 * the file's extension from a process-wide registry guarded by a mutex, and RegisterFileFormat
 * adds to that registry.
 */
#include "framework/graphics/Picture.h"

#include <map>
#include <mutex>

#include "base/SysUtils.h"
#include "framework/graphics/JPEGImage.h"
#include "framework/graphics/Metafile.h"
#include "platform/gdi/IconFile.h"
#include "platform/gdi/PngFile.h"
#include "base/Streams.h"

namespace parch {

// Largest icon or PNG file a TIcon reads.
constexpr std::int64_t kMaxIconFileBytes = std::int64_t{64} << 20;

// --- TIcon ---

TIcon::TIcon() : image_(std::make_unique<TBitmap>(0, 0, pf32bit)) {
    // Edits to the bitmap from outside make the handle and the file bytes stale; TIcon's own
    // writes set loading_, so this callback ignores them.
    image_->OnChange = [this] { PixelsChanged(); };
}

TIcon::~TIcon() {
    DropHandle();
}

void TIcon::DropHandle() {
    if (handle_) DestroyIcon(handle_);
    handle_ = nullptr;
}

// The pixels changed: the icon object and the file read no longer show them.
void TIcon::PixelsChanged() {
    if (loading_) return;
    DropHandle();
    data_.clear();
    Changed();
}

void TIcon::SetSize(int width, int height) {
    image_->SetSize(width, height);
}

// Built lazily from the pixels and cached until they change. A pixel with alpha 0 gets mask bit 1;
// any other alpha leaves the bit at 0.
HICON TIcon::Handle() {
    if (handle_ || Empty()) return handle_;
    IconImage picture;
    picture.width = Width();
    picture.height = Height();
    for (int y = 0; y < Height(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(image_->ScanLine(y));
        for (int x = 0; x < Width(); ++x) {
            picture.color.push_back(row[x]);
            picture.mask.push_back((row[x] >> 24) == 0 ? 1 : 0);
        }
    }
    handle_ = CreateIconFromImage(std::move(picture), true, POINT{0, 0});
    return handle_;
}

// When the icon has no alpha, the mask decides: masked pixels get alpha 0 and the others 255, and
// monochrome icons take white or black from their XOR bits. loading_ is set while the pixels are
// written, so only the final change is reported. An icon that GetIconImage cannot read leaves an
// empty picture and no handle.
void TIcon::SetHandle(HICON icon) {
    IconImage picture;
    const bool alive = GetIconImage(icon, picture);
    loading_ = true;
    image_->SetSize(alive ? picture.width : 0, alive ? picture.height : 0);
    for (int y = 0; alive && y < picture.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image_->ScanLine(y));
        for (int x = 0; x < picture.width; ++x) {
            const std::size_t k = static_cast<std::size_t>(y) * picture.width + x;
            const std::uint32_t c = picture.Monochrome() ? (picture.xorBits[k] ? 0xFFFFFFu : 0u) : picture.color[k];
            row[x] = picture.hasAlpha ? c : (c & 0xFFFFFF) | (picture.mask[k] ? 0u : 0xFF000000u);
        }
    }
    loading_ = false;
    DropHandle();
    data_.clear();
    handle_ = alive ? icon : nullptr;
    Changed();
}

// The caller owns the returned icon; the next Handle call builds a new one from the pixels.
HICON TIcon::ReleaseHandle() {
    HICON icon = Handle();
    handle_ = nullptr;
    return icon;
}

void TIcon::Draw(TCanvas& canvas, const RECT& rect) {
    if (Empty() || !Handle()) return;
    DrawIconEx(canvas.Handle(), rect.left, rect.top, handle_, rect.right - rect.left, rect.bottom - rect.top, 0,
               nullptr, DI_NORMAL);
}

// At most 64 MiB from the current position are read. PNG data is decoded as a single picture, and
// other data as an icon file, choosing the image for the system icon size. data_ is set only after
// SetHandle, because SetHandle clears it.
void TIcon::LoadFromStream(TStream& stream) {
    const std::int64_t remaining = stream.GetSize() - stream.GetPosition();
    if (remaining <= 0 || remaining > kMaxIconFileBytes) throw EInvalidGraphic("Invalid icon data");
    std::string data(static_cast<std::size_t>(remaining), '\0');
    stream.ReadBuffer(data.data(), remaining);
    const auto* bytes = reinterpret_cast<const BYTE*>(data.data());
    IconImage picture;
    std::string error;
    bool decoded;
    if (IsPngData(bytes, data.size())) {
        decoded = DecodeIconPicture(bytes, data.size(), picture, error);
    } else {
        POINT hotspot;
        bool cursor = false;
        decoded = DecodeIconFile(bytes, data.size(), kSystemIconSize, kSystemIconSize, picture, hotspot, cursor, error);
    }
    if (!decoded) throw EInvalidGraphic("Invalid icon data: " + error);
    HICON icon = CreateIconFromImage(std::move(picture), true, POINT{0, 0});
    if (!icon) throw EInvalidGraphic("Invalid icon data");
    SetHandle(icon);
    data_ = std::move(data);
}

// A file that was read is written back byte for byte. Otherwise the handle's image is encoded as
// an icon file with one image, and an empty result means the image was too large.
void TIcon::SaveToStream(TStream& stream) {
    if (!data_.empty()) return stream.WriteString(data_);
    if (Empty() || !Handle()) throw EInvalidGraphic("An empty icon cannot be saved");
    IconImage picture;
    GetIconImage(handle_, picture);
    std::vector<BYTE> file = EncodeIconFile({picture});
    if (file.empty()) throw EInvalidGraphic("Icons larger than 256 x 256 cannot be saved");
    stream.WriteBuffer(file.data(), static_cast<std::int64_t>(file.size()));
}

// Another icon gives its pixels and its file bytes. Any other picture is copied into the bitmap
// and made opaque by setting each pixel's alpha byte to 255, and nullptr empties it. Only the
// final Changed is reported.
void TIcon::Assign(TGraphic* source) {
    if (source == this) return;
    loading_ = true;
    if (auto* icon = dynamic_cast<TIcon*>(source)) {
        image_->Assign(icon->image_.get());
    } else if (source) {
        image_->Assign(source);
        // Drawn pictures are opaque.
        for (int y = 0; y < image_->Height(); ++y) {
            BYTE* row = image_->ScanLine(y);
            for (int x = 0; x < image_->Width(); ++x) row[x * 4 + 3] = 255;
        }
    } else {
        image_->SetSize(0, 0);
    }
    image_->SetPixelFormat(pf32bit);
    loading_ = false;
    DropHandle();
    auto* icon = dynamic_cast<TIcon*>(source);
    data_ = icon ? icon->data_ : std::string();
    Changed();
}

// --- TPicture ---

namespace {

struct FileFormat {
    std::string description;
    TPicture::GraphicFactory factory;
};

struct FormatRegistry {
    std::mutex lock;
    std::map<std::string, FileFormat> formats;
};

// Created on the first call, which the rules for function statics make thread-safe, and never
// deleted. Extensions are lowercase keys; png files load as TIcon, and the wmf entry saves as a
// placeable WMF because its enhanced flag is off.
FormatRegistry& Registry() {
    static FormatRegistry* registry = [] {
        auto* created = new FormatRegistry;
        created->formats["bmp"] = {"Bitmaps", [] { return std::make_unique<TBitmap>(); }};
        created->formats["ico"] = {"Icons", [] { return std::make_unique<TIcon>(); }};
        created->formats["png"] = {"Portable network graphics", [] { return std::make_unique<TIcon>(); }};
        created->formats["jpg"] = {"JPEG image file", [] { return std::make_unique<TJPEGImage>(); }};
        created->formats["jpeg"] = {"JPEG image file", [] { return std::make_unique<TJPEGImage>(); }};
        created->formats["emf"] = {"Enhanced metafiles", [] { return std::make_unique<TMetafile>(); }};
        created->formats["wmf"] = {"Metafiles", [] {
                                       auto metafile = std::make_unique<TMetafile>();
                                       metafile->SetEnhanced(false);
                                       return metafile;
                                   }};
        return created;
    }();
    return *registry;
}

// Takes the text after the last dot, lowercased, provided no '/' comes after that dot: "a/b.PNG"
// gives "png", while "dir.x/file" and "file" give an empty string.
std::string ExtensionOf(const std::string& fileName) {
    const std::size_t dot = fileName.rfind('.');
    const std::size_t slash = fileName.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return LowerCase(fileName.substr(dot + 1));
}

}  // namespace

// A second registration of the same extension, in any letter case, replaces the first.
void TPicture::RegisterFileFormat(const std::string& extension, const std::string& description,
                                  GraphicFactory factory) {
    FormatRegistry& registry = Registry();
    std::lock_guard guard(registry.lock);
    registry.formats[LowerCase(extension)] = {description, std::move(factory)};
}

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::Changed() {
    if (OnChange) OnChange();
}

// Takes ownership, destroys the graphic held before, and routes the new graphic's change notices
// to this picture.
void TPicture::Hold(std::unique_ptr<TGraphic> graphic) {
    graphic_ = std::move(graphic);
    if (graphic_) graphic_->OnChange = [this] { Changed(); };
    Changed();
}

// The caller keeps its own graphic; an empty one of the same class is made with NewEmpty and
// filled by Assign.
void TPicture::SetGraphic(TGraphic* graphic) {
    if (graphic == graphic_.get()) return;
    if (!graphic) return Hold(nullptr);
    std::unique_ptr<TGraphic> copy = graphic->NewEmpty();
    copy->Assign(graphic);
    Hold(std::move(copy));
}

// A graphic of any other kind is discarded for an empty bitmap; Icon below does the same for
// icons.
TBitmap& TPicture::Bitmap() {
    if (!dynamic_cast<TBitmap*>(graphic_.get())) Hold(std::make_unique<TBitmap>());
    return static_cast<TBitmap&>(*graphic_);
}

TIcon& TPicture::Icon() {
    if (!dynamic_cast<TIcon*>(graphic_.get())) Hold(std::make_unique<TIcon>());
    return static_cast<TIcon&>(*graphic_);
}

// The factory is copied under the lock and called after the lock is released, so loading does not
// block registration. The new graphic replaces the current one only once it has loaded, so a load
// that throws leaves the picture as it was.
void TPicture::LoadFromFile(const std::string& fileName) {
    const std::string extension = ExtensionOf(fileName);
    GraphicFactory factory;
    {
        FormatRegistry& registry = Registry();
        std::lock_guard guard(registry.lock);
        if (auto found = registry.formats.find(extension); found != registry.formats.end())
            factory = found->second.factory;
    }
    if (!factory) throw EInvalidGraphic("Unknown picture file extension (." + extension + ")");
    std::unique_ptr<TGraphic> graphic = factory();
    graphic->LoadFromFile(fileName);
    Hold(std::move(graphic));
}

// An empty picture writes no file.
void TPicture::SaveToFile(const std::string& fileName) {
    if (graphic_) graphic_->SaveToFile(fileName);
}

}  // namespace parch
