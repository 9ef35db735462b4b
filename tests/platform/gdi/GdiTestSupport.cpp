/*
 * Test helpers: Surface owns a DIB section selected into a memory context, reads and writes its
 * pixels through PixelView over the bitmap object the handle resolves to, fills it, and renders it
 * as text with one character per pixel. Picture's rows end in newlines, in the same format Rows
 * builds from string literals, so a test can compare a whole image as one string. The constructor
 * creates the bitmap, then the context, then selects the bitmap; the destructor undoes these steps
 * in reverse.
 */
#include "GdiTestSupport.h"

#include <cstring>

#include "platform/gdi/Drawing.h"
#include "platform/gdi/PensBrushes.h"
#include "platform/gdi/PixelView.h"

namespace parch::test {

Surface::Surface(int width, int height, int bitsPerPixel, bool topDown, const std::vector<RGBQUAD>& colors)
    : width_(width), height_(height) {
    // Sized for the header plus a full 256-entry colour table, because BITMAPINFO itself declares
    // room for only one colour.
    std::vector<BYTE> storage(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
    auto* info = reinterpret_cast<BITMAPINFO*>(storage.data());
    info->bmiHeader = BITMAPINFOHEADER{};
    info->bmiHeader.biWidth = width;
    // A negative height asks for a top-down DIB, whose first row in memory is y = 0.
    info->bmiHeader.biHeight = topDown ? -height : height;
    info->bmiHeader.biBitCount = static_cast<WORD>(bitsPerPixel);
    info->bmiHeader.biClrUsed = static_cast<DWORD>(colors.size());
    if (!colors.empty()) std::memcpy(info->bmiColors, colors.data(), colors.size() * sizeof(RGBQUAD));
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &bits, nullptr, 0);
    dc_ = CreateCompatibleDC(nullptr);
    // The previous object is kept so the destructor can select it back before deleting the bitmap.
    previous_ = SelectObject(dc_, bitmap_);
}

Surface::~Surface() {
    SelectObject(dc_, previous_);
    DeleteDC(dc_);
    DeleteObject(bitmap_);
}

GdiBitmap& Surface::pixels() const {
    return *ResolveHandle(bitmap_);
}

DWORD Surface::Value(int x, int y) const {
    return PixelView::Of(pixels()).ReadValue(x, y);
}

COLORREF Surface::Color(int x, int y) const {
    // Only the low 24 bits are kept, so the top byte of the stored pixel never reaches the
    // COLORREF.
    return ColorRefOfColor(PixelView::Of(pixels()).ReadColor(x, y) & 0xFFFFFF);
}

void Surface::SetValue(int x, int y, DWORD value) {
    PixelView::Of(pixels()).WriteValue(x, y, value);
}

// Fills the whole bitmap whatever clip region and origins the test has set, then restores them
// with RestoreDC.
void Surface::Fill(COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    const RECT all{0, 0, width_, height_};
    HRGN none = nullptr;
    SaveDC(dc_);
    SelectClipRgn(dc_, none);
    SetViewportOrgEx(dc_, 0, 0, nullptr);
    SetWindowOrgEx(dc_, 0, 0, nullptr);
    FillRect(dc_, &all, brush);
    RestoreDC(dc_, -1);
    DeleteObject(brush);
}

std::string Surface::Picture(COLORREF ink) const {
    // CLR_INVALID matches any colour, so "." marks every pixel that is not ink; because the legend
    // is searched in order, a wildcard entry must come last.
    return Picture({{ink, '#'}, {CLR_INVALID, '.'}});
}

std::string Surface::Picture(const std::vector<std::pair<COLORREF, char>>& legend) const {
    std::string out;
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            const COLORREF c = Color(x, y);
            // "?" is left only when no entry matches and the legend has no wildcard.
            char ch = '?';
            for (const auto& [color, symbol] : legend)
                if (color == c || color == CLR_INVALID) {
                    ch = symbol;
                    break;
                }
            out += ch;
        }
        out += '\n';
    }
    return out;
}

// Each row gets a trailing newline, so Rows({"#.", ".#"}) yields "#.\n.#\n", the form Picture
// produces.
std::string Rows(std::initializer_list<const char*> rows) {
    std::string out;
    for (const char* row : rows) (out += row) += '\n';
    return out;
}

}  // namespace parch::test
