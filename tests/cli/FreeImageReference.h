#pragma once
// What FreeImage itself writes for a scratch file: the reference for files the conversion
// writes without it.

#include "platform/os/Files.h"
#include "tests/platform/os/ScratchDir.h"

#include <FreeImage.h>

#include <string>

namespace parch::test {

// The file, loaded and saved by FreeImage, with the resolution set when dotsPerMeter is not 0.
// A picture the format does not take is first brought to 8-bit grey, as the conversion does.
inline std::string FreeImageFile(const ScratchDir& folder, const std::string& picture, FREE_IMAGE_FORMAT format,
                                 int flags, unsigned dotsPerMeter) {
    FIMEMORY* memory = FreeImage_OpenMemory(reinterpret_cast<BYTE*>(const_cast<char*>(picture.data())),
                                            static_cast<DWORD>(picture.size()));
    FIBITMAP* dib = FreeImage_LoadFromMemory(FreeImage_GetFileTypeFromMemory(memory, 0), memory, 0);
    FreeImage_CloseMemory(memory);
    if (!dib) return "not loaded";
    if (!FreeImage_FIFSupportsExportBPP(format, static_cast<int>(FreeImage_GetBPP(dib)))) {
        // What the conversion does for a 1-bit picture FreeImage cannot save as it is.
        FIBITMAP* grey = FreeImage_ConvertToGreyscale(dib);
        FreeImage_Unload(dib);
        dib = grey;
        if (!dib) return "not converted";
    }
    if (dotsPerMeter != 0) {
        FreeImage_SetDotsPerMeterX(dib, dotsPerMeter);
        FreeImage_SetDotsPerMeterY(dib, dotsPerMeter);
    }
    const std::string path = folder.Path() + "reference";
    const bool saved = FreeImage_Save(format, dib, path.c_str(), flags);
    FreeImage_Unload(dib);
    return saved ? ReadFileBytes(path, 1 << 24).value_or("unreadable") : "not saved";
}

}  // namespace parch::test
