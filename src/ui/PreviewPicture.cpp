/*
 * Turns a picture file into a TBitmap, choosing the reader by the name's extension. Bitmaps and
 * JPEGs go to the graphics readers, while icons and metafiles are drawn by GDI onto a Canvas and
 * copied out. LoadPreviewPicture gives the whole picture; LoadPanePicture gives one meant for a
 * pane together with the file's full size, and FitToPane then brings it down to the size shown.
 * The loaders inside fail by nullopt or by exception, and the two public loaders turn both into
 * nothing. FitToPane catches nothing, so its caller has to.
 */
#include "ui/PreviewPicture.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "base/AsciiCase.h"
#include "base/Exception.h"
#include "base/PathParts.h"
#include "graphics/BmpPreview.h"
#include "graphics/BmpReader.h"
#include "graphics/JpegReader.h"
#include "ui/FileSource.h"
#include "ui/Files.h"
#include "ui/FitRect.h"
#include "ui/Gdi.h"
#include "ui/Win.h"

namespace ui {

namespace {

using graphics::PixelFormat;
using graphics::TBitmap;

// Icons and metafiles are drawn at the size their headers claim; a hostile header must not make
// us allocate without bound.
constexpr std::int64_t MaxRenderSide = 4096;
// The resolution used to turn a metafile's physical size into pixels, whatever the real screen
// has.
constexpr int ScreenDpi = 96;

// GDI frees each kind of handle with its own call, so each kind needs its own deleter.
struct DcDeleter {
    void operator()(HDC dc) const { DeleteDC(dc); }
};
struct IconDeleter {
    void operator()(HICON icon) const { DestroyIcon(icon); }
};
struct EnhMetaFileDeleter {
    void operator()(HENHMETAFILE metafile) const { DeleteEnhMetaFile(metafile); }
};
using DcHandle = std::unique_ptr<std::remove_pointer_t<HDC>, DcDeleter>;
using BitmapHandle = std::unique_ptr<std::remove_pointer_t<HBITMAP>, GdiObjectDeleter>;
using IconHandle = std::unique_ptr<std::remove_pointer_t<HICON>, IconDeleter>;
using EnhMetaFileHandle = std::unique_ptr<std::remove_pointer_t<HENHMETAFILE>, EnhMetaFileDeleter>;

// ".bmp" from "C:\Pictures\Logo.BMP"; empty when the name has no extension.
std::string LowerExtension(const std::string& fileName) { return base::AsciiLower(base::ExtensionPart(fileName)); }

// Takes 64 bits so that a size worked out from a header is checked before it is narrowed. 4096
// passes, 4097 and 0 throw; a Canvas therefore needs at most 4096 * 4096 * 4 bytes, 64 MiB.
int CheckedSide(std::int64_t side) {
    if (side < 1 || side > MaxRenderSide) throw base::Exception("picture size out of range");
    return static_cast<int>(side);
}

// A 32-bit bottom-up DIB section in a memory DC, filled with one colour, for GDI to draw a
// picture onto: the layout of a 32-bit TBitmap, so taking the result is one copy.
class Canvas {
public:
    Canvas(std::int64_t width, std::int64_t height, COLORREF background)
        : width_(CheckedSide(width)), height_(CheckedSide(height)) {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width_;
        info.bmiHeader.biHeight = height_;  // positive: bottom-up
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        bitmap_.reset(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits_, nullptr, 0));
        dc_.reset(CreateCompatibleDC(nullptr));
        // The destructor does not run when the constructor throws, but the handle members still
        // free whatever was made.
        if (!bitmap_ || !bits_ || !dc_) throw base::OutOfResources();
        old_ = SelectObject(dc_.get(), bitmap_.get());
        const RECT all{0, 0, width_, height_};
        const BrushHandle brush(CreateSolidBrush(background));
        FillRect(dc_.get(), &all, brush.get());
    }
    ~Canvas() {
        // A bitmap must not be deleted while it is selected into a DC, so the old one goes back
        // first; the members free both handles after this body.
        if (old_) SelectObject(dc_.get(), old_);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC Dc() const { return dc_.get(); }
    RECT Bounds() const { return RECT{0, 0, width_, height_}; }

    TBitmap Picture() const {
        // GDI may hold drawing calls in a batch. Without the flush the copy below, which reads the
        // memory directly, could miss the last of them.
        GdiFlush();
        TBitmap picture(PixelFormat::pf32bit);
        picture.SetSize(width_, height_);
        // Rows of 32-bit pixels need no padding, so the section holds width * height * 4 bytes:
        // 20000 for 100 x 50.
        std::memcpy(picture.Bits(), bits_, picture.BitsSize());
        // GDI may leave alpha in the fourth byte, which a 32-bit TBitmap keeps unused.
        std::uint8_t* p = picture.Bits();
        for (size_t i = 3; i < picture.BitsSize(); i += 4) p[i] = 0;
        return picture;
    }

private:
    int width_, height_;
    BitmapHandle bitmap_;
    DcHandle dc_;  // after bitmap_: deleted first
    // Points into the DIB section's own memory, which goes away with bitmap_ and is not freed
    // separately.
    void* bits_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

// A normal return always carries a picture, so failure shows only as an exception or as an empty
// picture, which the public loaders check for.
std::optional<TBitmap> LoadBmp(const std::string& fileName) {
    FileSource file(fileName);
    TBitmap picture;
    graphics::ReadBmp(file, picture);
    return picture;
}

std::optional<TBitmap> LoadJpeg(const std::string& fileName) {
    FileSource file(fileName);
    TBitmap picture;
    graphics::ReadJpeg(file, picture);
    return picture;
}

// The icon's first picture on the button face, as the dialog around it.
std::optional<TBitmap> LoadIcon(const std::string& fileName) {
    const std::vector<std::uint8_t> data = ReadWholeFile(fileName);
    // The directory: reserved 0, type 1 (icon), the count, then 16-byte entries starting with
    // width and height (0 meaning 256).
    if (data.size() < 6 + 16 || data[0] || data[1] || data[2] != 1 || data[3] || (!data[4] && !data[5]))
        return std::nullopt;
    const int width = data[6] ? data[6] : 256, height = data[7] ? data[7] : 256;
    // LoadImageW opens the file again by name; the bytes read above serve only to check the header
    // and to give the size.
    const IconHandle icon(
        static_cast<HICON>(LoadImageW(nullptr, Wide(fileName).c_str(), IMAGE_ICON, width, height, LR_LOADFROMFILE)));
    if (!icon) return std::nullopt;
    // The background shows through wherever the icon is transparent.
    Canvas canvas(width, height, ButtonFaceColor());
    if (!DrawIconEx(canvas.Dc(), 0, 0, icon.get(), width, height, 0, nullptr, DI_NORMAL)) return std::nullopt;
    return canvas.Picture();
}

// Plays the metafile over the whole of a width x height white picture.
std::optional<TBitmap> Render(HENHMETAFILE metafile, std::int64_t width, std::int64_t height) {
    Canvas canvas(width, height, RGB(255, 255, 255));
    const RECT all = canvas.Bounds();
    // The metafile's frame is stretched to this rectangle, so width and height alone set the
    // scale, and the caller must keep the proportions.
    if (!PlayEnhMetaFile(canvas.Dc(), metafile, &all)) return std::nullopt;
    return canvas.Picture();
}

// Converts a length to other units, rounded to the nearest for lengths of 0 and up: 1000 (.01 mm)
// at 96 per 2540 gives (96000 + 1270) / 2540 = 38. unitsPerInch must not be 0.
std::int64_t Scaled(std::int64_t length, std::int64_t perInch, std::int64_t unitsPerInch) {
    return (length * perInch + unitsPerInch / 2) / unitsPerInch;
}

// The picture's size on the screen: its frame (in .01 mm) at 96 dpi, or else its bounds (pixels).
std::optional<TBitmap> RenderAtFrameSize(HENHMETAFILE metafile) {
    ENHMETAHEADER header = {};
    if (!GetEnhMetaFileHeader(metafile, sizeof header, &header)) return std::nullopt;
    const RECTL& frame = header.rclFrame;
    const RECTL& bounds = header.rclBounds;
    const std::int64_t frameWidth = std::int64_t{frame.right} - frame.left;
    const std::int64_t frameHeight = std::int64_t{frame.bottom} - frame.top;
    // A frame of 10000 x 7500, 100 x 75 mm, becomes 378 x 283 pixels. A frame so small that a side
    // rounds to 0 ends in the exception from CheckedSide.
    if (frameWidth > 0 && frameHeight > 0)
        return Render(metafile, Scaled(frameWidth, ScreenDpi, 2540), Scaled(frameHeight, ScreenDpi, 2540));
    // The bounds include their last pixel, hence the + 1: 0 to 99 is 100 wide. The subtraction is
    // done in 64 bits because extreme LONG values would overflow.
    return Render(metafile, std::int64_t{bounds.right} - bounds.left + 1, std::int64_t{bounds.bottom} - bounds.top + 1);
}

std::optional<TBitmap> LoadEmf(const std::string& fileName) {
    const EnhMetaFileHandle metafile(GetEnhMetaFileW(Wide(fileName).c_str()));
    if (!metafile) return std::nullopt;
    return RenderAtFrameSize(metafile.get());
}

// Reads a signed little-endian value: the bytes F6 FF give -10.
std::int16_t Int16At(const std::uint8_t* p) { return static_cast<std::int16_t>(p[0] | (p[1] << 8)); }

// A Windows metafile, with or without the placeable header that gives its size.
std::optional<TBitmap> LoadWmf(const std::string& fileName) {
    const std::vector<std::uint8_t> data = ReadWholeFile(fileName);
    constexpr std::uint32_t PlaceableKey = 0x9AC6CDD7;
    constexpr size_t PlaceableHeaderSize = 22;
    if (data.size() >= PlaceableHeaderSize &&
        (data[0] | (data[1] << 8) | (data[2] << 16) | (std::uint32_t{data[3]} << 24)) == PlaceableKey) {
        // Key, handle, the bounding box (left, top, right, bottom) in units of which `inch`
        // make an inch, reserved, checksum.
        const std::uint8_t* p = data.data();
        // The box may run from right to left or from bottom to top, so only the distance counts.
        const std::int64_t width = std::abs(Int16At(p + 10) - Int16At(p + 6));
        const std::int64_t height = std::abs(Int16At(p + 12) - Int16At(p + 8));
        // The cast back to unsigned keeps values above 32767 from turning negative.
        const std::int64_t inch = static_cast<std::uint16_t>(Int16At(p + 14));
        // Scaled divides by inch, so 0 must stop here.
        if (inch == 0) return std::nullopt;
        METAFILEPICT picture = {};
        picture.mm = MM_ANISOTROPIC;
        // With 1440 units to the inch, a width of 2880 gives 5080 here, two inches in .01 mm, and
        // 192 pixels in the Render call below.
        picture.xExt = static_cast<LONG>(Scaled(width, 2540, inch));  // .01 mm
        picture.yExt = static_cast<LONG>(Scaled(height, 2540, inch));
        // The placeable header is not part of the metafile GDI reads, so the bits start after it.
        const EnhMetaFileHandle metafile(SetWinMetaFileBits(static_cast<UINT>(data.size() - PlaceableHeaderSize),
                                                            p + PlaceableHeaderSize, nullptr, &picture));
        if (!metafile) return std::nullopt;
        return Render(metafile.get(), Scaled(width, ScreenDpi, inch), Scaled(height, ScreenDpi, inch));
    }
    // Without a placeable header nothing here gives a size, so GDI picks one in the conversion and
    // RenderAtFrameSize takes it from the new header.
    const EnhMetaFileHandle metafile(
        SetWinMetaFileBits(static_cast<UINT>(data.size()), data.data(), nullptr, nullptr));
    if (!metafile) return std::nullopt;
    return RenderAtFrameSize(metafile.get());
}

std::optional<TBitmap> LoadByExtension(const std::string& fileName) {
    const std::string extension = LowerExtension(fileName);
    if (extension == ".bmp" || extension == ".dib") return LoadBmp(fileName);
    if (extension == ".jpg" || extension == ".jpeg") return LoadJpeg(fileName);
    if (extension == ".ico") return LoadIcon(fileName);
    if (extension == ".wmf") return LoadWmf(fileName);
    if (extension == ".emf") return LoadEmf(fileName);
    return std::nullopt;
}

// Fills Width and Height with the file's own size even when Picture holds fewer pixels. The bitmap
// and JPEG readers report that size; the other kinds are loaded whole, so their picture's size is
// the full one.
std::optional<PanePicture> LoadReduced(const std::string& fileName, int boxWidth, int boxHeight) {
    const std::string extension = LowerExtension(fileName);
    PanePicture pane;
    graphics::PictureSize full;
    if (extension == ".bmp" || extension == ".dib") {
        FileSource file(fileName);
        full = graphics::ReadBmpPreview(file, boxWidth, boxHeight, pane.Picture);
    } else if (extension == ".jpg" || extension == ".jpeg") {
        FileSource file(fileName);
        full = graphics::ReadJpegPreview(file, boxWidth, boxHeight, pane.Picture);
    } else {
        std::optional<TBitmap> picture = LoadByExtension(fileName);
        if (!picture) return std::nullopt;
        // Has to come before the move below, which takes the picture away.
        full = graphics::PictureSize{picture->Width(), picture->Height()};
        pane.Picture = std::move(*picture);
    }
    pane.Width = full.Width;
    pane.Height = full.Height;
    return pane;
}

}  // namespace

std::optional<TBitmap> LoadPreviewPicture(const std::string& fileName) {
    try {
        std::optional<TBitmap> picture = LoadByExtension(fileName);
        if (picture && picture->Empty()) return std::nullopt;
        return picture;
    } catch (const std::exception&) {  // base::Exception among them: no preview, no message
        return std::nullopt;
    }
}

// Like LoadPreviewPicture, treats an unknown extension, a failed read and an empty picture alike.
// Only exceptions derived from std::exception are caught.
std::optional<PanePicture> LoadPanePicture(const std::string& fileName, int boxWidth, int boxHeight) {
    try {
        std::optional<PanePicture> pane = LoadReduced(fileName, boxWidth, boxHeight);
        if (pane && pane->Picture.Empty()) return std::nullopt;
        return pane;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Changes only pane.Picture; Width and Height go on giving the file's own size. An 800 x 600
// picture in a 200 x 200 area becomes 200 x 150.
void FitToPane(PanePicture& pane, int areaWidth, int areaHeight) {
    TBitmap& picture = pane.Picture;
    const graphics::Rect fit = FitRect(picture.Width(), picture.Height(), areaWidth, areaHeight);
    // An area with no room gives no width to draw, and a picture already at its shown size needs
    // no second pass.
    if (fit.Width() <= 0 || (fit.Width() == picture.Width() && fit.Height() == picture.Height())) return;
    Canvas canvas(fit.Width(), fit.Height(), ButtonFaceColor());
    const DibHeader dib(picture);
    SetStretchBltMode(canvas.Dc(), HALFTONE);
    SetBrushOrgEx(canvas.Dc(), 0, 0, nullptr);
    StretchDIBits(canvas.Dc(), 0, 0, fit.Width(), fit.Height(), 0, 0, picture.Width(), picture.Height(),
                  picture.ConstBits(), dib.Info(), DIB_RGB_COLORS, SRCCOPY);
    // Replaced only now, because StretchDIBits reads the old pixels.
    picture = canvas.Picture();
}

}  // namespace ui
