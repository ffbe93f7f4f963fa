// Ctrl+C: the cut-out on the clipboard.
#include "app/Unit1.h"
#include "cutout/Unit2.h"
#include "graphics/BmpWriter.h"
#include "ui/Clipboard.h"

void TForm1::CopyCutout() {
    const std::vector<std::uint8_t> file = graphics::WriteBmp(Form2->Capture());
    constexpr std::size_t FileHeaderSize = 14;  // the clipboard's DIB is the file without it
    ui::CopyDibToClipboard(Handle(), file.data() + FileHeaderSize, file.size() - FileHeaderSize);
}
