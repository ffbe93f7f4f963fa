/*
 * Keeps the save formats in one fixed table, from which the dialog's filter, the encoder for a
 * file name and the check of a remembered type are drawn. A name's extension is compared with the
 * rows in turn, and the bitmap row serves when none claims it. A row's place is also its type
 * number, so reordering the rows would make stored settings name another format.
 */
#include "app/SaveFormats.h"

#include <algorithm>
#include <string>

#include "base/AsciiCase.h"
#include "base/PathParts.h"
#include "graphics/BmpWriter.h"
#include "graphics/JpegWriter.h"
#include "graphics/PngWriter.h"

namespace app {

namespace {

constexpr std::array<SaveFormatEntry, 3> Table = {{
    {"JPEGファイル(*.JPG)", "*.JPG", {".JPG", ".JPEG"}, SaveFormat::Jpeg, 1, graphics::WriteJpeg},
    {"ビットマップファイル(*.BMP)", "*.BMP", {".BMP", ""}, SaveFormat::Bmp, 2, graphics::WriteBmp},
    {"PNG ファイル(*.PNG)", "*.PNG", {".PNG", ""}, SaveFormat::Png, 3, graphics::WritePng},
}};

// The settings remember a type by its place in the dialog's filter, which Windows counts from 1.
constexpr bool TypesAreFilterPlaces() {
    for (std::size_t i = 0; i < Table.size(); ++i)
        if (Table[i].Type != static_cast<int>(i) + 1) return false;
    return true;
}
// A row whose number differs from its place stops the build.
static_assert(TypesAreFilterPlaces());

// A name no entry claims is written as a bitmap, which every viewer reads.
constexpr SaveFormat UnclaimedNames = SaveFormat::Bmp;

bool Claims(const SaveFormatEntry& entry, std::string_view extension) {
    return std::any_of(entry.Extensions.begin(), entry.Extensions.end(), [&](std::string_view e) {
        // Unused slots are skipped, or an empty extension would match them.
        return !e.empty() && base::EqualsIgnoringAsciiCase(e, extension);
    });
}

}  // namespace

std::span<const SaveFormatEntry> SaveFormats() { return Table; }

std::vector<FilterEntry> SaveFilterEntries() {
    std::vector<FilterEntry> entries;
    for (const SaveFormatEntry& entry : Table)
        entries.push_back(FilterEntry{std::string(entry.Description), {std::string(entry.Pattern)}});
    return entries;
}

// The second search relies on the table having a row for UnclaimedNames. The reference points into
// the table, so it stays valid while the program runs.
const SaveFormatEntry& SaveFormatEntryFor(std::string_view fileName) {
    const std::string extension = base::ExtensionPart(fileName);
    const auto claimed = std::find_if(Table.begin(), Table.end(), [&](const SaveFormatEntry& e) { return Claims(e, extension); });
    if (claimed != Table.end()) return *claimed;
    return *std::find_if(Table.begin(), Table.end(), [](const SaveFormatEntry& e) { return e.Format == UnclaimedNames; });
}

SaveFormat SaveFormatFor(std::string_view fileName) { return SaveFormatEntryFor(fileName).Format; }

// With three rows, 3 stands, while 0 and 4 become 1.
int SaveTypeOrFirst(int type) {
    return std::any_of(Table.begin(), Table.end(), [&](const SaveFormatEntry& e) { return e.Type == type; }) ? type : 1;
}

}  // namespace app
