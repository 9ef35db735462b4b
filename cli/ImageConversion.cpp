#include "cli/ImageConversion.h"

#include "cli/DirectImageFiles.h"
#include "cli/FreeImageBitmap.h"
#include "cli/Jpeg2000Writer.h"
#include "base/SysUtils.h"
#include "platform/os/Files.h"
#include "platform/os/Process.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace parch {

namespace {

constexpr int kJpegQuality = 80;
constexpr int kJpeg2000Rate = 26;

using Bitmap = FreeImageBitmap;

}  // namespace

// FreeImage is initialised when the first file that needs it is read, by the thread reading it,
// and de-initialised with the conversion, after every bitmap is gone.
class FreeImageSession {
public:
    FreeImageSession() = default;
    ~FreeImageSession() {
        if (initialised_) FreeImage().DeInitialise();
    }
    FreeImageSession(const FreeImageSession&) = delete;
    FreeImageSession& operator=(const FreeImageSession&) = delete;

    void Use() {
        std::call_once(once_, [this] {
            FreeImage().Initialise(FALSE);
            initialised_ = true;
        });
    }

private:
    std::once_flag once_;
    bool initialised_ = false;  // read only once the reading thread has ended
};

namespace {

// How much the reader keeps ready ahead of the conversion, at most (but always one image).
constexpr std::size_t kReadAheadBytes = std::size_t{16} << 20;

// A picture FreeImage loads from a PNM file has 72 dots per inch.
constexpr unsigned kPictureDotsPerMeter = 2835;

bool CanSave(FIBITMAP* dib, FREE_IMAGE_FORMAT format) {
    const FREE_IMAGE_TYPE type = FreeImage().GetImageType(dib);
    if (!FreeImage().FIFSupportsExportType(format, type)) return false;
    return type != FIT_BITMAP || FreeImage().FIFSupportsExportBPP(format, static_cast<int>(FreeImage().GetBPP(dib)));
}

bool IsGrey(FIBITMAP* dib) {
    const FREE_IMAGE_COLOR_TYPE colors = FreeImage().GetColorType(dib);
    return colors == FIC_MINISBLACK || colors == FIC_MINISWHITE;
}

// JPEG and JPEG 2000 take neither 1-bit nor 16-bit-per-sample images: such an image is first
// brought to 8-bit grey or 24-bit colour. Nothing when no conversion is needed or possible.
Bitmap ConvertForSaving(FIBITMAP* dib, FREE_IMAGE_FORMAT format) {
    if (CanSave(dib, format)) return nullptr;
    Bitmap standard;
    FIBITMAP* source = dib;
    const FREE_IMAGE_TYPE type = FreeImage().GetImageType(dib);
    if (type == FIT_RGB16 || type == FIT_RGBA16) return Bitmap(FreeImage().ConvertTo24Bits(dib));
    if (type != FIT_BITMAP) {
        standard.reset(FreeImage().ConvertToStandardType(dib, TRUE));
        if (!standard) return nullptr;
        if (CanSave(standard.get(), format)) return standard;
        source = standard.get();
    }
    Bitmap converted(IsGrey(source) ? FreeImage().ConvertToGreyscale(source) : FreeImage().ConvertTo24Bits(source));
    if (converted && !CanSave(converted.get(), format)) converted.reset(FreeImage().ConvertTo24Bits(converted.get()));
    return converted;
}

// The image engine writes what the document declares; a scratch file whose header asks for
// more pixels than any real page image has is not loaded.
constexpr std::uint64_t kMaxDecodedBytes = std::uint64_t{1} << 30;

struct MemoryDeleter {
    void operator()(FIMEMORY* memory) const { FreeImage().CloseMemory(memory); }
};
using Memory = std::unique_ptr<FIMEMORY, MemoryDeleter>;

bool HeaderWithinLimits(FREE_IMAGE_FORMAT fileType, FIMEMORY* memory) {
    FreeImage().SeekMemory(memory, 0, SEEK_SET);
    const Bitmap header(FreeImage().LoadFromMemory(fileType, memory, FIF_LOAD_NOPIXELS));
    if (!header) return false;
    // Both sides fit 32 bits, so their product fits 64.
    const std::uint64_t pixels =
        std::uint64_t{FreeImage().GetWidth(header.get())} * FreeImage().GetHeight(header.get());
    const std::uint64_t bitsPerPixel = std::max(1u, FreeImage().GetBPP(header.get()));
    return pixels <= kMaxDecodedBytes * 8 / bitsPerPixel;
}

bool Save(FREE_IMAGE_FORMAT format, FIBITMAP* image, const std::string& path, int flags) {
    if (FreeImage().Save(format, image, path.c_str(), flags)) return true;
    if (format == FIF_JP2 && SaveJpeg2000(image, path, flags)) return true;
    DeleteFile(path);  // no half-written file under the user's name
    return false;
}

Bitmap Decode(std::string& bytes) {
    const Memory memory(
        FreeImage().OpenMemory(reinterpret_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size())));
    if (!memory) return nullptr;
    const FREE_IMAGE_FORMAT fileType = FreeImage().GetFileTypeFromMemory(memory.get(), 0);
    if (fileType == FIF_UNKNOWN || !HeaderWithinLimits(fileType, memory.get())) return nullptr;
    FreeImage().SeekMemory(memory.get(), 0, SEEK_SET);
    return Bitmap(FreeImage().LoadFromMemory(fileType, memory.get(), 0));
}

// The engine's plain pictures become JPEG and BMP files without FreeImage; everything else
// goes through it.
bool GoesStraightTo(int format) {
    return format == FIF_JPEG || format == FIF_BMP;
}

// A scratch file read ahead: its bytes when it goes straight to its format, else FreeImage's
// picture of it; neither when it could not be read.
struct ScratchImage {
    std::string File;
    std::optional<AnymapLayout> Plain;
    Bitmap Decoded;

    bool Readable() const { return Plain || Decoded; }
    unsigned Width() const { return Plain ? Plain->Width : FreeImage().GetWidth(Decoded.get()); }
    unsigned Height() const { return Plain ? Plain->Height : FreeImage().GetHeight(Decoded.get()); }
    std::size_t MemoryBytes() const {
        if (!Decoded) return File.size();
        return std::size_t{Width()} * Height() * FreeImage().GetBPP(Decoded.get()) / 8;
    }
};

// The file is read from disk once; type, header and pixels all come from that copy.
ScratchImage ReadScratchImage(const std::string& path, int saveFormat, FreeImageSession& freeImage) {
    ScratchImage image;
    std::optional<std::string> bytes = ReadFileBytes(path, kMaxDecodedBytes);
    if (!bytes || bytes->empty() || IsCutShortAnymap(*bytes)) return image;
    const std::optional<AnymapLayout> plain = GoesStraightTo(saveFormat) ? ParseAnymap(*bytes) : std::nullopt;
    if (plain) {
        image.Plain = plain;
        image.File = std::move(*bytes);
        return image;
    }
    freeImage.Use();
    image.Decoded = Decode(*bytes);
    return image;
}

// A file under the target's name that the user may not write (write-protected) stays as it is:
// the save fails without touching it, instead of failing and deleting it as half written.
bool MayWrite(const std::string& path) {
    return ::access(path.c_str(), W_OK) == 0 || errno == ENOENT;
}

bool SaveStraight(const ScratchImage& image, const ImageSaveFormat& save, unsigned dotsPerMeter,
                  const std::string& path, JpegEncoder& jpeg) {
    const std::optional<std::string> file = save.Format == FIF_JPEG
                                                ? jpeg.Encode(*image.Plain, image.File, save.Flags, dotsPerMeter)
                                                : EncodeBmp(*image.Plain, image.File, dotsPerMeter);
    if (file && WriteFileBytes(path, *file)) return true;
    DeleteFile(path);  // no half-written file under the user's name
    return false;
}

bool SaveThroughFreeImage(Bitmap image, const ImageSaveFormat& save, std::optional<unsigned> dotsPerMeter,
                          const std::string& path) {
    const auto format = static_cast<FREE_IMAGE_FORMAT>(save.Format);
    if (Bitmap converted = ConvertForSaving(image.get(), format)) image = std::move(converted);
    if (dotsPerMeter) {
        FreeImage().SetDotsPerMeterX(image.get(), *dotsPerMeter);
        FreeImage().SetDotsPerMeterY(image.get(), *dotsPerMeter);
    }
    return Save(format, image.get(), path, save.Flags);
}

// Reads and decodes the scratch files in their order on one thread of its own, ahead of the
// caller: the next images are read while the current one is converted and saved. One thread
// serves the whole folder; starting one per image cost more than decoding the small ones. It
// reads up to kReadAheadBytes of images ahead (always at least one), so that the two threads
// seldom wait for each other: a thread handing over one image at a time woke the other for
// every image, which cost more than converting small ones.
class ScratchImageReader {
public:
    ScratchImageReader(std::string folder, std::vector<std::string> names, std::string imageFormat,
                       FreeImageSession& freeImage)
        : freeImage_(freeImage),
          thread_([this, folder = std::move(folder), names = std::move(names), imageFormat = std::move(imageFormat)] {
              ReadAll(folder, names, imageFormat);
          }) {}

    ~ScratchImageReader() {
        {
            const std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    ScratchImageReader(const ScratchImageReader&) = delete;
    ScratchImageReader& operator=(const ScratchImageReader&) = delete;

    // The image of the next file; once per name. Raises what reading the file raised.
    ScratchImage Next() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !ready_.empty(); });
        Read read = std::move(ready_.front());
        ready_.pop_front();
        readyBytes_ -= read.Bytes;
        lock.unlock();
        changed_.notify_all();
        if (read.Error) std::rethrow_exception(read.Error);
        return std::move(read.Image);
    }

private:
    struct Read {
        ScratchImage Image;
        std::exception_ptr Error;
        std::size_t Bytes = 0;  // what the image holds in memory
    };

    void ReadAll(const std::string& folder, const std::vector<std::string>& names, const std::string& imageFormat) {
        for (const std::string& name : names) {
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return stopped_ || readyBytes_ < kReadAheadBytes; });
                if (stopped_) return;
            }
            Read read;
            try {
                read.Image = ReadScratchImage(folder + name, ChooseSaveFormat(imageFormat, name).Format, freeImage_);
                read.Bytes = read.Image.MemoryBytes();
            } catch (...) {
                read.Error = std::current_exception();
            }
            {
                const std::lock_guard lock(mutex_);
                readyBytes_ += read.Bytes;
                ready_.push_back(std::move(read));
            }
            changed_.notify_all();
        }
    }

    FreeImageSession& freeImage_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Read> ready_;
    std::size_t readyBytes_ = 0;
    bool stopped_ = false;
    std::thread thread_;  // last: it starts once the members above exist
};

// Reads each file only when the conversion asks for it, on the caller's thread: for pictures
// that go straight to their format, reading is a small share of the work, and a reader thread
// would cost more than it overlaps (its start, and fresh memory for every image it holds).
class InTurnImageReader {
public:
    InTurnImageReader(const std::string& folder, const std::vector<std::string>& names, const std::string& imageFormat,
                      FreeImageSession& freeImage)
        : freeImage_(freeImage), folder_(folder), names_(names), imageFormat_(imageFormat) {}

    ScratchImage Next() {
        const std::string& name = names_.at(next_++);
        return ReadScratchImage(folder_ + name, ChooseSaveFormat(imageFormat_, name).Format, freeImage_);
    }

private:
    FreeImageSession& freeImage_;
    const std::string& folder_;
    const std::vector<std::string>& names_;
    const std::string& imageFormat_;
    std::size_t next_ = 0;
};

}  // namespace

ImageSaveFormat ChooseSaveFormat(std::string_view imageFormat, std::string_view scratchName) {
    if (imageFormat == "bmp") return {FIF_BMP, 0, "bmp"};
    if (imageFormat == "jpg") return {FIF_JPEG, kJpegQuality, "jpg"};
    if (imageFormat == "jp2") return {FIF_JP2, kJpeg2000Rate, "jp2"};
    if (imageFormat == "png") return {FIF_PNG, 0, "png"};
    if (!imageFormat.empty()) return {FIF_TIFF, 0, std::string(imageFormat)};  // tif, tiff
    if (EndsText(".ppm", scratchName)) return {FIF_JPEG, kJpegQuality, "jpg"};
    return {FIF_BMP, 0, "bmp"};
}

bool PassesSizeFilter(std::string_view filter, unsigned width, unsigned height) {
    if (filter.size() <= 3) return true;
    const std::string kind(filter.substr(0, 3));
    if (kind != "st " && kind != "lt ") return true;
    const std::optional<std::int32_t> limit = TryStrToInt(Trim(filter.substr(3)));
    if (!limit) return true;
    const std::int64_t n = *limit, w = width, h = height;
    return kind == "st " ? (w < n && h < n) : (w > n && h > n);
}

std::optional<unsigned> DotsPerMeter(std::string_view dpi) {
    const std::optional<std::int32_t> d = TryStrToInt(dpi);
    if (!d || *d <= 0 || *d > kMaxDpi) return std::nullopt;
    return static_cast<unsigned>(RoundHalfEven(*d * 1000.0 / 25.4));
}

struct ExtractedImageConversion {
    ExtractedImageConversion(const RunParameters& params, std::string scratchFolder, std::int32_t page)
        : Params(params), ScratchFolder(std::move(scratchFolder)), Page(page), Resolution(DotsPerMeter(params.Dpi)) {}

    const RunParameters Params;  // a copy: a converter may outlive the caller's
    const std::string ScratchFolder;
    const std::int32_t Page;
    const std::optional<unsigned> Resolution;  // dots per metre asked for
    FreeImageSession FreeImage;                // outlives every reader and bitmap
    JpegEncoder Jpeg;
    int Numbered = 0;
    bool AllSaved = true;
    std::vector<std::string> Saved;  // in the output folder, in the order saved
};

ExtractedImageConverter::ExtractedImageConverter(const RunParameters& params, std::string scratchFolder,
                                                 std::int32_t page)
    : state_(std::make_unique<ExtractedImageConversion>(params, std::move(scratchFolder), page)) {}

ExtractedImageConverter::~ExtractedImageConverter() = default;

bool ExtractedImageConverter::AllSaved() const {
    return state_->AllSaved;
}

const std::vector<std::string>& ExtractedImageConverter::Saved() const {
    return state_->Saved;
}

void ExtractedImageConverter::RemoveSaved() {
    for (const std::string& file : state_->Saved) DeleteFile(file);
    state_->Saved.clear();
}

std::string ExtractedImageConverter::NextTarget(std::string_view scratchName) const {
    const ExtractedImageConversion& s = *state_;
    return ImageOutputName(s.Params, s.Page, s.Numbered + 1,
                           ChooseSaveFormat(s.Params.ImageFormat, scratchName).Extension);
}

namespace {

// Saves one scratch file's image under the next number (unless the size filter drops it) and
// deletes the scratch file. Problems are printed. The file saved, if any.
std::optional<std::string> SaveNext(ExtractedImageConversion& s, const std::string& scratchName, ScratchImage image,
                                    const LinePrinter& printLine) {
    std::optional<std::string> saved;
    if (!image.Readable()) {
        printLine("Couldn't read the extracted image \"" + scratchName + "\"!");
        s.AllSaved = false;
    } else if (PassesSizeFilter(s.Params.SizeFilter, image.Width(), image.Height())) {
        const ImageSaveFormat save = ChooseSaveFormat(s.Params.ImageFormat, scratchName);
        const std::string target = ImageOutputName(s.Params, s.Page, ++s.Numbered, save.Extension);
        const bool written =
            MayWrite(target) &&
            (image.Plain ? SaveStraight(image, save, s.Resolution.value_or(kPictureDotsPerMeter), target, s.Jpeg)
                         : SaveThroughFreeImage(std::move(image.Decoded), save, s.Resolution, target));
        if (written) {
            s.Saved.push_back(target);
            saved = target;
        } else {
            printLine("Couldn't save the image \"" + target + "\"!");
            s.AllSaved = false;
        }
    }
    DeleteFile(s.ScratchFolder + scratchName);
    return saved;
}

// Saves the files in turn until one fails; the number of files taken. Stops early, too, when
// a signal interrupts the run.
template <typename Reader>
std::size_t SaveUntilOneFails(ExtractedImageConversion& s, const std::vector<std::string>& names, Reader& reader,
                              const LinePrinter& printLine) {
    std::size_t taken = 0;
    while (taken < names.size() && s.AllSaved) {
        ScratchImage image = reader.Next();
        if (TerminationSignals::Received() != 0) break;
        SaveNext(s, names[taken++], std::move(image), printLine);
    }
    return taken;
}

// The pass has failed: the rest of its scratch files are deleted without being read, so that
// no result of a failed pass is left behind in the output folder.
void DeleteUnread(const ExtractedImageConversion& s, const std::vector<std::string>& names, std::size_t from) {
    for (std::size_t i = from; i < names.size(); ++i) DeleteFile(s.ScratchFolder + names[i]);
}

}  // namespace

std::optional<std::string> ExtractedImageConverter::Convert(const std::string& scratchName,
                                                            const LinePrinter& printLine) {
    ExtractedImageConversion& s = *state_;
    if (!s.AllSaved) {
        DeleteUnread(s, {scratchName}, 0);
        return std::nullopt;
    }
    const int format = ChooseSaveFormat(s.Params.ImageFormat, scratchName).Format;
    return SaveNext(s, scratchName, ReadScratchImage(s.ScratchFolder + scratchName, format, s.FreeImage), printLine);
}

bool ExtractedImageConverter::ConvertRemaining(const LinePrinter& printLine) {
    ExtractedImageConversion& s = *state_;
    const std::vector<std::string> names = ListFiles(s.ScratchFolder, "tmp-*.*");
    if (names.empty()) return s.AllSaved;
    std::size_t taken = 0;
    if (!s.AllSaved) {
        // An earlier step failed: nothing more is read.
    } else if (ConversionPreloadsFreeImage(s.Params.ImageFormat)) {
        // Pictures FreeImage decodes are worth reading ahead on a thread of their own.
        ScratchImageReader reader(s.ScratchFolder, names, s.Params.ImageFormat, s.FreeImage);
        taken = SaveUntilOneFails(s, names, reader, printLine);
    } else {
        InTurnImageReader reader(s.ScratchFolder, names, s.Params.ImageFormat, s.FreeImage);
        taken = SaveUntilOneFails(s, names, reader, printLine);
    }
    // An interrupted run leaves the rest to the scratch folder's removal.
    if (TerminationSignals::Received() != 0) return false;
    DeleteUnread(s, names, taken);
    return s.AllSaved;
}

bool ConvertExtractedImages(const RunParameters& params, const std::string& scratchFolder, std::int32_t page,
                            const LinePrinter& printLine) {
    return ExtractedImageConverter(params, scratchFolder, page).ConvertRemaining(printLine);
}

bool ConversionPreloadsFreeImage(std::string_view imageFormat) {
    // Without "-imf" the format follows each scratch file, and every default goes straight.
    return !imageFormat.empty() && !GoesStraightTo(ChooseSaveFormat(imageFormat, {}).Format);
}

}  // namespace parch
