/*
 * Builds PNG and JPEG files in memory from plain sample arrays, works out the colours a PNG
 * picture should show, and patches finished files into unusual ones. Each format is written in two
 * layers: the public writer owns the memory and throws on failure, while an inner encoder makes
 * the library calls and returns false when the library jumps back with an error. ShownColour works
 * from the picture's samples and not from the written file, so its answer does not depend on
 * libpng.
 */
#include "Encoders.h"

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <zlib.h>

#include "core/JpegErrorManager.h"

namespace spitest {

// Mixes the three coordinates into one hash in unsigned arithmetic, where overflow simply wraps,
// then takes the remainder. Adding 1 keeps channel 0 in the mix. max must stay below 2^32 - 1,
// since max + 1 is the divisor.
unsigned Sample(unsigned x, unsigned y, unsigned channel, unsigned max) {
    std::uint32_t h = x * 73856093u ^ y * 19349663u ^ (channel + 1) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h % (max + 1);
}

int PngPicture::Channels() const {
    switch (ColourType) {
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;  // grey, palette
    }
}

PngPicture PatternPng(int width, int height, int colourType, int depth, bool interlaced) {
    PngPicture p;
    p.Width = width;
    p.Height = height;
    p.ColourType = colourType;
    p.Depth = depth;
    p.Interlaced = interlaced;
    const unsigned max = (1u << depth) - 1;
    // Channels reads ColourType, so the type has to be set before the size is worked out.
    p.Samples.resize(std::size_t(width) * height * p.Channels());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < p.Channels(); ++c)
                p.Samples[(std::size_t(y) * width + x) * p.Channels() + c] = static_cast<std::uint16_t>(Sample(x, y, c, max));
    // Gives each index a sample can hold a colour: depth 2 means max 3 and four entries.
    // ShownColour indexes the palette without a bounds check and relies on this.
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        for (unsigned i = 0; i <= max; ++i)
            p.Palette.push_back(png_color{static_cast<png_byte>(Sample(i, 1000, 0, 255)),
                                          static_cast<png_byte>(Sample(i, 1000, 1, 255)),
                                          static_cast<png_byte>(Sample(i, 1000, 2, 255))});
    }
    return p;
}

namespace {

void AppendData(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
// Nothing is buffered, but given a null pointer instead libpng would fall back on its own flush,
// which takes the io pointer for a FILE.
void Flush(png_structp) {}

// No object with a destructor here: libpng longjmps back on an error.
bool EncodePng(const PngPicture& p, png_bytepp rows, Bytes& out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // A library error arrives here as a second return from setjmp. png and info were set before it
    // and not changed since, so they still hold their values and can be destroyed.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, AppendData, Flush);
    png_set_IHDR(png, info, p.Width, p.Height, p.Depth, p.ColourType,
                 p.Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!p.Palette.empty()) png_set_PLTE(png, info, p.Palette.data(), static_cast<int>(p.Palette.size()));
    if (!p.PaletteAlpha.empty())
        png_set_tRNS(png, info, p.PaletteAlpha.data(), static_cast<int>(p.PaletteAlpha.size()), nullptr);
    if (p.Transparent) {
        png_color_16 colour = *p.Transparent;
        png_set_tRNS(png, info, nullptr, 0, &colour);
    }
    if (p.PixelsPerMetre) png_set_pHYs(png, info, *p.PixelsPerMetre, *p.PixelsPerMetre, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    // WritePng hands over one sample per byte at these depths; this makes libpng pack them, four
    // to a byte at depth 2. Write transformations belong after png_write_info.
    if (p.Depth < 8) png_set_packing(png);
    // Runs all the Adam7 passes itself for an interlaced picture, so the rows are the full picture
    // in both cases.
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// No object with a destructor here: libjpeg longjmps back on an error.
bool EncodeJpeg(const JpegPicture& p, unsigned char** buffer, unsigned long* size) {
    jpeg_compress_struct c;
    core::JpegErrorManager errors;
    c.err = core::InstallJpegErrorManager(errors);
    // Set before jpeg_create_compress, because that call can already report an error through the
    // manager.
    if (setjmp(errors.Jump)) {
        jpeg_destroy_compress(&c);
        return false;
    }
    jpeg_create_compress(&c);
    jpeg_mem_dest(&c, buffer, size);
    c.image_width = static_cast<JDIMENSION>(p.Width);
    c.image_height = static_cast<JDIMENSION>(p.Height);
    c.input_components = p.Components();
    c.in_color_space = p.Input;
    // The order matters from here: the defaults depend on in_color_space and overwrite earlier
    // settings, and jpeg_set_colorspace resets the sampling factors and the Adobe flag. The
    // picture's own choices therefore come after both.
    jpeg_set_defaults(&c);
    jpeg_set_colorspace(&c, p.Stored);
    jpeg_set_quality(&c, p.Quality, TRUE);
    if (p.FullChroma)
        for (int i = 0; i < c.num_components; ++i) c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
    if (p.AdobeMarker) c.write_Adobe_marker = *p.AdobeMarker;
    if (p.Progressive) jpeg_simple_progression(&c);
    // Replaces the script jpeg_simple_progression may have set. libjpeg keeps the pointer, so
    // p.Scans must stay unchanged until compression ends.
    if (!p.Scans.empty()) {
        c.scan_info = p.Scans.data();
        c.num_scans = static_cast<int>(p.Scans.size());
    }
    jpeg_start_compress(&c, TRUE);
    // Extra markers are allowed only between jpeg_start_compress and the first scanline. A payload
    // above 65533 bytes does not fit the marker's length field and ends in the error path.
    for (const Bytes& app1 : p.App1) jpeg_write_marker(&c, JPEG_APP0 + 1, app1.data(), static_cast<unsigned>(app1.size()));
    const std::size_t stride = std::size_t(p.Width) * p.Components();
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(p.Samples.data() + c.next_scanline * stride);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    return true;
}

void Put16(Bytes& b, unsigned v, bool little) {
    if (little) b.insert(b.end(), {std::uint8_t(v), std::uint8_t(v >> 8)});
    else b.insert(b.end(), {std::uint8_t(v >> 8), std::uint8_t(v)});
}
// Puts the halves in the same order as the bytes within them: 8 becomes 08 00 00 00 in
// little-endian and 00 00 00 08 in big-endian.
void Put32(Bytes& b, std::uint32_t v, bool little) {
    Put16(b, little ? v & 0xFFFF : v >> 16, little);
    Put16(b, little ? v >> 16 : v & 0xFFFF, little);
}

}  // namespace

Bytes WritePng(const PngPicture& p) {
    const int bytesPerSample = p.Depth == 16 ? 2 : 1;
    const std::size_t stride = std::size_t(p.Width) * p.Channels() * bytesPerSample;
    Bytes pixels(stride * p.Height);
    std::vector<png_bytep> rows(p.Height);
    for (int y = 0; y < p.Height; ++y) {
        rows[y] = pixels.data() + y * stride;
        for (int i = 0; i < p.Width * p.Channels(); ++i) {
            const std::uint16_t v = p.Samples[std::size_t(y) * p.Width * p.Channels() + i];
            if (bytesPerSample == 2) {
                // PNG stores 16-bit samples high byte first, whatever the machine's own order:
                // 0x1234 becomes 12 34.
                rows[y][2 * i] = static_cast<std::uint8_t>(v >> 8);
                rows[y][2 * i + 1] = static_cast<std::uint8_t>(v);
            } else {
                rows[y][i] = static_cast<std::uint8_t>(v);
            }
        }
    }
    Bytes out;
    if (!EncodePng(p, rows.data(), out)) throw std::runtime_error("libpng could not write the test picture");
    return out;
}

namespace {

// Adding half the divisor rounds 16-bit samples to the nearest value: 128 gives 0, 129 gives 1.
// Lower depths need no rounding, as 255 divides evenly by 1, 3, 15 and 255; 2 at depth 2 gives
// 170.
unsigned To8(unsigned v, int depth) {
    if (depth == 16) return (v * 255 + 32767) / 65535;
    return v * 255 / ((1u << depth) - 1);
}

// Adding 127 rounds to the nearest value. Alpha 255 returns c unchanged and alpha 0 gives 255,
// which is how a transparent colour turns white.
unsigned OverWhite(unsigned c, unsigned a) { return (c * a + 255 * (255 - a) + 127) / 255; }

std::uint32_t Rgb(unsigned r, unsigned g, unsigned b, unsigned a = 255) {
    return OverWhite(r, a) << 16 | OverWhite(g, a) << 8 | OverWhite(b, a);
}

}  // namespace

std::uint32_t ShownColour(const PngPicture& p, int x, int y) {
    const int d = p.Depth;
    switch (p.ColourType) {
    case PNG_COLOR_TYPE_GRAY: {
        const unsigned v = To8(p.At(x, y, 0), d);
        // The transparent colour is compared with the raw sample, before scaling: at 16 bits 0 and
        // 128 both scale to 0, yet only an exact match is clear.
        return Rgb(v, v, v, p.Transparent && p.At(x, y, 0) == p.Transparent->gray ? 0 : 255);
    }
    case PNG_COLOR_TYPE_GRAY_ALPHA: {
        const unsigned v = To8(p.At(x, y, 0), d);
        return Rgb(v, v, v, To8(p.At(x, y, 1), d));
    }
    case PNG_COLOR_TYPE_RGB: {
        const bool clear = p.Transparent && p.At(x, y, 0) == p.Transparent->red &&
                           p.At(x, y, 1) == p.Transparent->green && p.At(x, y, 2) == p.Transparent->blue;
        return Rgb(To8(p.At(x, y, 0), d), To8(p.At(x, y, 1), d), To8(p.At(x, y, 2), d), clear ? 0 : 255);
    }
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return Rgb(To8(p.At(x, y, 0), d), To8(p.At(x, y, 1), d), To8(p.At(x, y, 2), d), To8(p.At(x, y, 3), d));
    default: {
        const unsigned i = p.At(x, y, 0);
        const png_color c = p.Palette[i];
        // The alpha list may be shorter than the palette; entries past its end are opaque.
        return Rgb(c.red, c.green, c.blue, i < p.PaletteAlpha.size() ? p.PaletteAlpha[i] : 255);
    }
    }
}

// A chunk is a 4-byte length, a 4-byte type, the data and the CRC, which covers type and data but
// not the length. For the IHDR chunk at offset 8 with 13 data bytes, the CRC is written at 29. The
// length field must already be right, since it decides where the CRC goes.
void FixChunkCrc(Bytes& png, std::size_t at) {
    const std::uint32_t length = std::uint32_t(png[at]) << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
    const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, png.data() + at + 4, 4 + length));
    const std::size_t end = at + 8 + length;
    png[end] = static_cast<std::uint8_t>(crc >> 24);
    png[end + 1] = static_cast<std::uint8_t>(crc >> 16);
    png[end + 2] = static_cast<std::uint8_t>(crc >> 8);
    png[end + 3] = static_cast<std::uint8_t>(crc);
}

Bytes WriteJpeg(const JpegPicture& p) {
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const bool written = EncodeJpeg(p, &buffer, &size);
    Bytes out;
    if (written) out.assign(buffer, buffer + size);
    std::free(buffer);
    if (!written) throw std::runtime_error("libjpeg could not write the test picture");
    return out;
}

Bytes EmptyScansJpeg(int width, int height, int emptyScans) {
    JpegPicture p;
    p.Width = p.Height = 16;
    p.Input = p.Stored = JCS_GRAYSCALE;
    p.Samples.assign(16 * 16, 128);
    p.Scans = {jpeg_scan_info{1, {0, 0, 0, 0}, 0, 0, 0, 0}};  // the DC scan alone
    Bytes file = WriteJpeg(p);
    // After the two marker bytes come a 2-byte length and the precision, so height sits at offset
    // 5 and width at 7, high byte first: a height of 300 is written as 1, 44. Only these fields
    // change; the scan data still describes 16 x 16.
    for (std::size_t at = 0; at + 9 < file.size(); ++at)
        if (file[at] == 0xFF && file[at + 1] == 0xC2) {  // the progressive frame's size
            file[at + 5] = static_cast<std::uint8_t>(height >> 8), file[at + 6] = static_cast<std::uint8_t>(height);
            file[at + 7] = static_cast<std::uint8_t>(width >> 8), file[at + 8] = static_cast<std::uint8_t>(width);
            break;
        }
    // An AC table of one code, then the scans: component 1, AC table 0, coefficients 1 to 63.
    Bytes tail = {0xFF, 0xC4, 0x00, 0x14, 0x10, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00};
    // Each scan is a ten-byte header with no coded data behind it, so 1000 of them add 10,000
    // bytes.
    for (int i = 0; i < emptyScans; ++i) tail.insert(tail.end(), {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x01, 0x3F, 0x00});
    file.insert(file.end() - 2, tail.begin(), tail.end());  // before the end-of-image marker
    return file;
}

// Offsets in the block count from the byte order mark, not from the Exif name. Each entry takes 12
// bytes, and values of up to four bytes sit in the entry itself, as the two strings do with their
// final zero. The tags are written in ascending order, as TIFF requires.
Bytes ExifWithOrientation(int orientation, bool littleEndian) {
    Bytes b = {'E', 'x', 'i', 'f', 0, 0};
    b.insert(b.end(), littleEndian ? std::initializer_list<std::uint8_t>{'I', 'I'} : std::initializer_list<std::uint8_t>{'M', 'M'});
    Put16(b, 42, littleEndian);
    Put32(b, 8, littleEndian);  // the first directory right after the header
    Put16(b, 3, littleEndian);
    const std::uint8_t make[4] = {'C', 'a', 'm', 0}, model[4] = {'P', 'h', 'o', 0};
    Put16(b, 0x010F, littleEndian), Put16(b, 2, littleEndian), Put32(b, 4, littleEndian);
    b.insert(b.end(), make, make + 4);
    Put16(b, 0x0110, littleEndian), Put16(b, 2, littleEndian), Put32(b, 4, littleEndian);
    b.insert(b.end(), model, model + 4);
    // A short fills the first two bytes of the value field in either byte order, with padding
    // after it. Written through Put32, a big-endian 6 would land in the last two and the first two
    // would read 0.
    Put16(b, 0x0112, littleEndian), Put16(b, 3, littleEndian), Put32(b, 1, littleEndian);
    Put16(b, static_cast<unsigned>(orientation), littleEndian), Put16(b, 0, littleEndian);
    Put32(b, 0, littleEndian);  // no next directory
    return b;
}

}  // namespace spitest
