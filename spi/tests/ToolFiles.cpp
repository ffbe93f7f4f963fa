/*
 * Gives the decoder tests a temporary folder, a way to run command-line tools, whole-file reading
 * and writing, and PNG files read back as 8-bit RGBA through libpng's simplified API. It also
 * derives damaged copies of a box-based picture file and computes a pixel's colour over white.
 * Failed setup throws, whereas a PNG that cannot be read comes back as an empty optional.
 */
#include "ToolFiles.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace spitest {

ToolFolder::ToolFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "trapella-spi-XXXXXX").string();
    // mkdtemp writes the folder's real name over the six X's, so it needs the string's own
    // writable buffer.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
    path_ = pattern;
}

ToolFolder::~ToolFolder() {
    std::error_code ignored;
    // The error_code overload reports a failed removal instead of throwing, which in a destructor
    // would end the program.
    std::filesystem::remove_all(path_, ignored);
}

// command -v is built into the shell, so it works only because RunTool goes through one.
bool HasTool(const std::string& name) { return RunTool("command -v " + name); }

bool RunTool(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives empty Bytes, not an error.
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::optional<RgbaPicture> ReadPngFile(const std::string& path) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
    RgbaPicture picture;
    picture.Width = static_cast<int>(image.width);
    picture.Height = static_cast<int>(image.height);
    if (!(image.format & PNG_FORMAT_FLAG_LINEAR)) {
        // Must be set before PNG_IMAGE_SIZE, which works from the format. Stride 0 below means
        // rows without gaps.
        image.format = PNG_FORMAT_RGBA;
        picture.Pixels.resize(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, picture.Pixels.data(), 0, nullptr)) return std::nullopt;
        return picture;
    }
    // 16-bit samples, which libpng's simple reader keeps as they are only in its linear format
    // (alpha premultiplied there): each rounded to 8 bits.
    image.format = PNG_FORMAT_LINEAR_RGB_ALPHA;
    // PNG_IMAGE_SIZE counts bytes, and each sample takes two.
    std::vector<std::uint16_t> wide(PNG_IMAGE_SIZE(image) / 2);
    if (!png_image_finish_read(&image, nullptr, wide.data(), 0, nullptr)) return std::nullopt;
    picture.Pixels.resize(wide.size());
    for (std::size_t i = 0; i < wide.size(); i += 4) {
        const unsigned alpha = wide[i + 3];
        for (int c = 0; c < 4; ++c) {
            // Divides the alpha back out: 16384 at alpha 32768 gives 32767. Alpha 0 gives 0 and
            // avoids dividing by zero. The largest product, 65535 x 65535, still fits 32 bits.
            const unsigned value = c == 3 || alpha == 65535 ? wide[i + c] : alpha ? wide[i + c] * 65535u / alpha : 0;
            picture.Pixels[i + c] = static_cast<std::uint8_t>((std::min(value, 65535u) * 255u + 32767u) / 65535u);
        }
    }
    return picture;
}

std::vector<DamagedFile> DamagedBoxFiles(const Bytes& file) {
    Bytes huge = file;
    const char* const name = "ispe";
    const auto ispe = std::search(huge.begin(), huge.end(), name, name + 4);
    if (ispe == huge.end()) throw std::runtime_error("no ispe box");
    for (int i = 0; i < 2; ++i) {
        // Width and height follow the four name bytes and four of version and flags, highest byte
        // first; 60000 is 0xEA60.
        std::uint8_t* side = &*ispe + 8 + 4 * i;  // after the version and flags
        side[0] = 0, side[1] = 0, side[2] = 0xEA, side[3] = 0x60;
    }
    return {
        {"cut in the headers", Bytes(file.begin(), file.begin() + 40)},
        {"cut in the picture", Bytes(file.begin(), file.end() - std::ptrdiff_t(file.size() / 3))},
        {"60000 x 60000", huge},
        {"no picture", Bytes(200, 0x20)},
    };
}

std::uint32_t OverWhiteRgb(const std::uint8_t* rgba) {
    std::uint32_t rgb = 0;
    for (int c = 0; c < 3; ++c) {
        // A value of 100 at alpha 51 gives (5100 + 255 x 204) / 255 = 224.
        const double shown = (rgba[c] * rgba[3] + 255.0 * (255 - rgba[3])) / 255.0;
        rgb = rgb << 8 | static_cast<std::uint32_t>(shown + 0.5);
    }
    return rgb;
}

}  // namespace spitest
