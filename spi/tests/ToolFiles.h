#pragma once
// Files made and read by other programs for the decoder tests: Debian's avifenc and heif-enc
// make the test pictures, and PNG files (ours in, theirs out) pass between us through a
// folder of the test's own.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Encoders.h"

namespace spitest {

// A folder of its own, removed with everything in it at the end.
class ToolFolder {
public:
    ToolFolder();
    ~ToolFolder();
    ToolFolder(const ToolFolder&) = delete;
    ToolFolder& operator=(const ToolFolder&) = delete;
    std::string Path(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// True when the program is on PATH.
bool HasTool(const std::string& name);
// Runs a shell command line, its output thrown away; true when it succeeded.
bool RunTool(const std::string& command);

Bytes ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const Bytes& bytes);

// A PNG read to 8-bit R, G, B, A (grey and palette pictures expanded, 16-bit ones rounded).
struct RgbaPicture {
    int Width = 0, Height = 0;
    std::vector<std::uint8_t> Pixels;  // top row first
    const std::uint8_t* At(int x, int y) const { return Pixels.data() + (std::size_t(y) * Width + x) * 4; }
};
std::optional<RgbaPicture> ReadPngFile(const std::string& path);

// Damaged copies of an AVIF or HEIF file, each named: cut in its headers, cut in its picture data,
// its first stored size ('ispe') made 60000 x 60000, and bytes of no picture at all.
struct DamagedFile {
    std::string Name;
    Bytes Data;
};
std::vector<DamagedFile> DamagedBoxFiles(const Bytes& file);

// What a viewer shows of an R, G, B, A pixel over white, as 0xRRGGBB.
std::uint32_t OverWhiteRgb(const std::uint8_t* rgba);

}  // namespace spitest
