#pragma once
// Reads a printed file back as pictures: PDF through pdftoppm, PostScript through ghostscript,
// each page as 8-bit RGB at a given resolution. Also a scratch folder for the jobs and the
// render oracle's measure of how far two pictures lie apart.

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <istream>
#include <iterator>
#include <string>
#include <vector>

namespace parch::test {

struct RgbPicture {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Rgb;  // rows top down, three bytes a pixel

    RgbPicture() = default;
    RgbPicture(int width, int height, std::uint8_t fill = 255)
        : Width(width), Height(height), Rgb(static_cast<std::size_t>(width) * height * 3, fill) {}
    std::uint8_t* At(int x, int y) { return Rgb.data() + (static_cast<std::size_t>(y) * Width + x) * 3; }
    const std::uint8_t* At(int x, int y) const {
        return Rgb.data() + (static_cast<std::size_t>(y) * Width + x) * 3;
    }
    // 0xRRGGBB.
    std::uint32_t Pixel(int x, int y) const {
        const std::uint8_t* p = At(x, y);
        return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
    }
};

class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name)
        : path_(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()))) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        if (!std::getenv("PARCH_KEEP_PRINTS")) std::filesystem::remove_all(path_);
    }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// The next header word of a PPM, past blanks and "#" comments.
inline std::string PpmWord(std::istream& in) {
    std::string word;
    while (in >> word && word[0] == '#') {
        std::string rest;
        std::getline(in, rest);
    }
    return word;
}

// A binary PPM (P6, maxval 255); an empty picture when the file is not one.
inline RgbPicture ReadPpm(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string magic = PpmWord(in);
    const int width = std::atoi(PpmWord(in).c_str());
    const int height = std::atoi(PpmWord(in).c_str());
    const int maxval = std::atoi(PpmWord(in).c_str());
    in.get();
    if (magic != "P6" || maxval != 255 || width <= 0 || height <= 0) return {};
    RgbPicture picture(width, height);
    in.read(reinterpret_cast<char*>(picture.Rgb.data()), static_cast<std::streamsize>(picture.Rgb.size()));
    return in ? picture : RgbPicture{};
}

inline bool PrintReaderInstalled(bool postScript) {
    return std::filesystem::exists(postScript ? "/usr/bin/gs" : "/usr/bin/pdftoppm");
}

// Every page of a printed PDF or PostScript file at dpi dots per inch, in order.
inline std::vector<RgbPicture> ReadPrintedPages(const std::string& file, int dpi, bool postScript) {
    const std::string prefix = file + "-page";
    const std::string command =
        postScript ? "/usr/bin/gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r" + std::to_string(dpi) +
                         " -sOutputFile=" + prefix + "-%d.ppm " + file + " >/dev/null 2>&1"
                   : "/usr/bin/pdftoppm -r " + std::to_string(dpi) + " " + file + " " + prefix + " 2>/dev/null";
    std::vector<RgbPicture> pages;
    if (std::system(command.c_str()) != 0) return pages;
    for (int page = 1;; ++page) {
        const std::string number = std::to_string(page);
        std::string name = prefix + "-" + number + ".ppm";
        // pdftoppm pads the number to the width of the page count.
        if (!std::filesystem::exists(name)) name = prefix + "-0" + number + ".ppm";
        if (!std::filesystem::exists(name)) break;
        pages.push_back(ReadPpm(name));
    }
    return pages;
}

// The render oracle's measure: the mean difference over all channels, and the share of pixels
// with a channel more than 64 apart.
struct PictureDistance {
    double MeanDifference = 0;
    double ShareFarOff = 0;
    bool Close() const { return MeanDifference <= 2.0 && ShareFarOff <= 0.01; }
};

inline PictureDistance Distance(const RgbPicture& a, const RgbPicture& b) {
    PictureDistance d;
    if (a.Width != b.Width || a.Height != b.Height || a.Rgb.empty()) return {255, 1};
    double sum = 0;
    std::size_t far = 0;
    for (std::size_t i = 0; i < a.Rgb.size(); i += 3) {
        int worst = 0;
        for (int c = 0; c < 3; ++c) {
            const int diff = std::abs(int{a.Rgb[i + c]} - int{b.Rgb[i + c]});
            sum += diff;
            worst = std::max(worst, diff);
        }
        far += worst > 64;
    }
    d.MeanDifference = sum / static_cast<double>(a.Rgb.size());
    d.ShareFarOff = static_cast<double>(far) / static_cast<double>(a.Rgb.size() / 3);
    return d;
}

}  // namespace parch::test
