#pragma once
// The bindings of the drawing surface's two library back ends. Both libraries are built in here:
// the anti-aliased service of platform/gdi stands in for the dynamically loaded GDI+ library,
// and cairo is linked directly. The bindings keep the load answers the surface relies on.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/gdi/AntiAliasedGraphics.h"

namespace parch {

// Load states of the anti-aliased binding.
inline constexpr std::int32_t kGDIPlusNotLoaded = 0;
inline constexpr std::int32_t kGDIPlusNotFound = 1;
inline constexpr std::int32_t kGDIPlusIncomplete = 2;
inline constexpr std::int32_t kGDIPlusComplete = 3;

// The library name the settings mean when they name none.
inline constexpr std::u16string_view kGDIPlusDefaultLibrary = u"gdiplus.dll";
// The library name that makes a surface skip start-up and shut-down.
inline constexpr std::u16string_view kGDIPlusLazyInit = u"LazyInit";

// Unloads first, so every call starts from state 0; an empty name means the default library.
// The names of the built-in service ("gdiplus.dll", empty, "LazyInit") load completely; any
// other name is not found. Returns the new state.
std::int32_t LoadGDIPlus(std::u16string_view libraryName);
void UnloadGDIPlus();
std::int32_t GDIPlusState();

// The image encoders the service offers: BMP and PNG its own, TIFF the image library's writer.
enum class TPDFImageEncoder : std::uint8_t { Bmp, Png, Tiff };

// The service's image encoder for a MIME type ("image/bmp", "image/png", "image/tiff"), compared
// case-sensitively; only with a complete binding.
bool FindImageEncoderClsid(std::u16string_view mimeType, TPDFImageEncoder& encoder);

// The cairo binding of one surface. The surface draws through the cairo linked into the
// program, but only once the library the caller names opens through the dynamic loader: an
// empty path is refused without touching the file system, a path the loader cannot open fails
// the load. The binding frees the library it opened when it goes.
class TCairoDLL {
public:
    TCairoDLL() = default;
    ~TCairoDLL();
    TCairoDLL(const TCairoDLL&) = delete;
    TCairoDLL& operator=(const TCairoDLL&) = delete;

    bool Load(const std::u16string& path);
    bool Loaded() const { return library_ != nullptr; }

private:
    void Free();

    void* library_ = nullptr;
};

}  // namespace parch
