/*
 * Opens FreeImage, OpenJPEG and libjpeg at run time and fills, for each, a table of pointers to
 * the functions the program calls. Each table is built by a function-local static on first use and
 * then returned by reference for the rest of the process. LoadedLibrary opens one library by name
 * and Bind looks up one symbol, both raising Exception on failure, so a table is returned only
 * when every one of its functions was found.
 */
#include "cli/ImageLibraries.h"

#include "base/SysUtils.h"
#include "platform/os/SharedLibrary.h"

#include <string>

namespace parch {

namespace {

// A library opened for good: its functions are used until the process ends.
class LoadedLibrary {
public:
    // No destructor closes handle_, so the bound addresses stay valid after the LoadedLibrary
    // object inside a loader goes out of scope; the error text is taken right after the failed
    // open, while it still describes that failure.
    explicit LoadedLibrary(const char* name) : name_(name), handle_(OpenSharedLibrary(name)) {
        if (!handle_) throw Exception("Couldn't load the library \"" + name_ + "\": " + SharedLibraryError());
    }

    // Function is the pointer type of a table field, so the cast gives the found address that
    // field's exact signature; the field is left unchanged when the symbol is missing.
    template <typename Function>
    void Bind(Function& function, const char* symbol) const {
        void* address = SharedLibrarySymbol(handle_, symbol);
        if (!address) throw Exception("The library \"" + name_ + "\" has no function " + symbol + "!");
        function = reinterpret_cast<Function>(address);
    }

private:
    std::string name_;
    void* handle_;
};

FreeImageFunctions LoadFreeImage() {
    const LoadedLibrary library(PARCH_FREEIMAGE_LIBRARY);
    // Braces start every pointer at null; if any Bind raises, this partly filled table goes away
    // with the exception, so no caller ever holds a table with a null entry.
    FreeImageFunctions f{};
    library.Bind(f.Initialise, "FreeImage_Initialise");
    library.Bind(f.DeInitialise, "FreeImage_DeInitialise");
    library.Bind(f.OpenMemory, "FreeImage_OpenMemory");
    library.Bind(f.CloseMemory, "FreeImage_CloseMemory");
    library.Bind(f.SeekMemory, "FreeImage_SeekMemory");
    library.Bind(f.GetFileTypeFromMemory, "FreeImage_GetFileTypeFromMemory");
    library.Bind(f.LoadFromMemory, "FreeImage_LoadFromMemory");
    library.Bind(f.Save, "FreeImage_Save");
    library.Bind(f.Unload, "FreeImage_Unload");
    library.Bind(f.GetWidth, "FreeImage_GetWidth");
    library.Bind(f.GetHeight, "FreeImage_GetHeight");
    library.Bind(f.GetBPP, "FreeImage_GetBPP");
    library.Bind(f.GetImageType, "FreeImage_GetImageType");
    library.Bind(f.GetColorType, "FreeImage_GetColorType");
    library.Bind(f.GetScanLine, "FreeImage_GetScanLine");
    library.Bind(f.SetDotsPerMeterX, "FreeImage_SetDotsPerMeterX");
    library.Bind(f.SetDotsPerMeterY, "FreeImage_SetDotsPerMeterY");
    library.Bind(f.FIFSupportsExportType, "FreeImage_FIFSupportsExportType");
    library.Bind(f.FIFSupportsExportBPP, "FreeImage_FIFSupportsExportBPP");
    library.Bind(f.ConvertTo24Bits, "FreeImage_ConvertTo24Bits");
    library.Bind(f.ConvertToGreyscale, "FreeImage_ConvertToGreyscale");
    library.Bind(f.ConvertToStandardType, "FreeImage_ConvertToStandardType");
    return f;
}

OpenJpegFunctions LoadOpenJpeg() {
    const LoadedLibrary library(PARCH_OPENJPEG_LIBRARY);
    OpenJpegFunctions f{};
    library.Bind(f.ImageCreate, "opj_image_create");
    library.Bind(f.ImageDestroy, "opj_image_destroy");
    library.Bind(f.SetDefaultEncoderParameters, "opj_set_default_encoder_parameters");
    library.Bind(f.CreateCompress, "opj_create_compress");
    library.Bind(f.SetupEncoder, "opj_setup_encoder");
    library.Bind(f.DestroyCodec, "opj_destroy_codec");
    library.Bind(f.StreamCreateDefaultFileStream, "opj_stream_create_default_file_stream");
    library.Bind(f.StreamDestroy, "opj_stream_destroy");
    library.Bind(f.StartCompress, "opj_start_compress");
    library.Bind(f.Encode, "opj_encode");
    library.Bind(f.EndCompress, "opj_end_compress");
    return f;
}

JpegFunctions LoadJpeg() {
    const LoadedLibrary library(PARCH_JPEG_LIBRARY);
    JpegFunctions f{};
    library.Bind(f.StdError, "jpeg_std_error");
    library.Bind(f.CreateCompress, "jpeg_CreateCompress");
    library.Bind(f.DestroyCompress, "jpeg_destroy_compress");
    library.Bind(f.SetDefaults, "jpeg_set_defaults");
    library.Bind(f.SetQuality, "jpeg_set_quality");
    library.Bind(f.MemoryDestination, "jpeg_mem_dest");
    library.Bind(f.StartCompress, "jpeg_start_compress");
    library.Bind(f.WriteScanlines, "jpeg_write_scanlines");
    library.Bind(f.FinishCompress, "jpeg_finish_compress");
    return f;
}

}  // namespace

// The C++ rules for function-local statics make the first load happen once even when several
// threads call at the same time: the others wait for it.
const FreeImageFunctions& FreeImage() {
    // A failed load raises and is tried again on the next call.
    static const FreeImageFunctions functions = LoadFreeImage();
    return functions;
}

// Same rule as FreeImage: one load, kept until exit, retried after a failure.
const OpenJpegFunctions& OpenJpeg() {
    static const OpenJpegFunctions functions = LoadOpenJpeg();
    return functions;
}

const JpegFunctions& Jpeg() {
    static const JpegFunctions functions = LoadJpeg();
    return functions;
}

}  // namespace parch
