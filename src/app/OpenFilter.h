#pragma once
#include <string>
#include <vector>

namespace app {

// One entry of a file dialog's filter: what the user reads, and the patterns of the files it
// shows.
struct FilterEntry {
    std::string Description;
    std::vector<std::string> Patterns;
    bool operator==(const FilterEntry&) const = default;
};

// The open dialog's entries for the readable formats. Without plug-ins, the logo files alone:
// ロゴファイル(*.BMP;*.SYS)|*.BMP;*.SYS. With them, first every pattern at once, then one entry
// per plug-in: 画像ファイル(*.BMP;*.SYS;*.PIC)|*.BMP;*.SYS;*.PIC|*.PIC形式|*.PIC. A plug-in's
// extension may list several patterns itself ("*.JPG;*.JPEG"); each becomes one pattern.
std::vector<FilterEntry> OpenFilterEntries(const std::vector<std::string>& pluginExtensions);

// Patterns joined by semicolons, as an entry shows them: "*.JPG;*.JPEG".
std::string JoinPatterns(const std::vector<std::string>& patterns);

// The filter as the dialog takes it: each entry's description and its patterns joined by
// semicolons, all joined by bars.
std::string FilterText(const std::vector<FilterEntry>& entries);

}  // namespace app
