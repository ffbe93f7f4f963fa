#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "app/OpenFilter.h"
#include "graphics/Bitmap.h"

namespace app {

enum class SaveFormat { Bmp, Jpeg, Png };

// One format the save command writes: the save dialog's entry, the names that ask for it, and
// its encoder.
struct SaveFormatEntry {
    std::string_view Description;                // as the save dialog shows it
    std::string_view Pattern;                    // the files the dialog lists for it
    std::array<std::string_view, 2> Extensions;  // the names that ask for it, in any case; "" unused
    SaveFormat Format;
    int Type;  // the number the settings remember it by: its place in the dialog's filter, from 1
    std::vector<std::uint8_t> (*Encode)(const graphics::TBitmap& picture);
};

// Every format, in the save dialog's order.
std::span<const SaveFormatEntry> SaveFormats();

// The save dialog's filter: one entry a format, in the table's order.
std::vector<FilterEntry> SaveFilterEntries();

// The format a name asks for by its extension: JPEG for ".JPG" and ".JPEG", PNG for ".PNG" (in
// any case), BMP for every other name, one without an extension included.
const SaveFormatEntry& SaveFormatEntryFor(std::string_view fileName);
SaveFormat SaveFormatFor(std::string_view fileName);

// A remembered save type as the dialog takes it: a type that names a format (1 to their count)
// stands, any other is the first.
int SaveTypeOrFirst(int type);

}  // namespace app
