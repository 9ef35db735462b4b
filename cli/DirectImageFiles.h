#pragma once
// The image engine's plain scratch files written as JPEG or BMP without FreeImage: JPEG through
// the libjpeg FreeImage itself uses (1-bit pictures as 8-bit grey, as FreeImage converts them),
// BMP by hand. The files come out byte for byte as FreeImage writes them; loading FreeImage
// and its libraries costs more than converting a document's images.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace parch {

// A binary PNM picture: 'P4' one bit per pixel (1 is black), 'P5' 8-bit grey, 'P6' 8-bit RGB.
struct AnymapLayout {
    char Kind = 0;  // '4', '5' or '6'
    unsigned Width = 0, Height = 0;
    std::size_t PixelOffset = 0;  // where the rows start in the file
};

// The layout of a file in the plain form the engine writes: header tokens apart by white space,
// no comments, a maximum value of 255, and exactly the rows the header asks for after it.
// Nothing for anything else (FreeImage reads those).
std::optional<AnymapLayout> ParseAnymap(std::string_view file);

// A file in that plain form whose rows end before the header's count: the engine was cut short
// (its disk ran full). Other readers would fill the missing rows up.
bool IsCutShortAnymap(std::string_view file);

// A JPEG file of the picture, a 1-bit one as black and white grey; nothing when libjpeg refuses it (a side over
// its limit). Raises Exception when libjpeg cannot be loaded.
std::optional<std::string> EncodeJpeg(const AnymapLayout& layout, std::string_view file, int quality,
                                      unsigned dotsPerMeter);

// EncodeJpeg for the pictures of a run, one after another: libjpeg's compressor, with its
// settings, tables and memory, is created and set up once for the grey pictures and once for
// the colour ones instead of once a picture (7 % of the work on a document's small images; what
// libjpeg derives from the tables at each picture's start remains). A picture libjpeg refuses
// takes its compressor along; the next one sets up anew.
class JpegEncoder {
public:
    JpegEncoder();
    ~JpegEncoder();
    JpegEncoder(const JpegEncoder&) = delete;
    JpegEncoder& operator=(const JpegEncoder&) = delete;

    // As EncodeJpeg, byte for byte.
    std::optional<std::string> Encode(const AnymapLayout& layout, std::string_view file, int quality,
                                      unsigned dotsPerMeter);

private:
    struct Compressor;
    std::unique_ptr<Compressor> grey_, colour_;
    std::vector<unsigned char> greyRow_;  // a 1-bit row as grey
};

// A BMP file of the picture: 1-bit with a black and white palette, 8-bit grey with a grey
// ramp palette, colour as 24-bit; nothing when the file would be larger than its 32-bit size
// field can say.
std::optional<std::string> EncodeBmp(const AnymapLayout& layout, std::string_view file, unsigned dotsPerMeter);

}  // namespace parch
