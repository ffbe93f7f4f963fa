/*
 * Builds the open dialog's filter as a list of entries and turns such a list into text. Each
 * plug-in's extension text is split at its semicolons, and the pieces go both into the plug-in's
 * own entry and into the combined first one. Duplicates are kept, so a pattern that two plug-ins
 * share stands twice in the first entry.
 */
#include "app/OpenFilter.h"

#include <string_view>

namespace app {

namespace {

// Every piece between semicolons, empty ones too, so joining them again gives the text back.
std::vector<std::string> SplitPatterns(std::string_view list) {
    std::vector<std::string> patterns;
    // For "*.JPG;*.JPEG" the loop takes "*.JPG" and leaves "*.JPEG" to the line after it; an empty
    // list gives one empty pattern.
    for (std::size_t semicolon; (semicolon = list.find(';')) != std::string_view::npos;) {
        patterns.emplace_back(list.substr(0, semicolon));
        list.remove_prefix(semicolon + 1);
    }
    patterns.emplace_back(list);
    return patterns;
}

}  // namespace

std::string JoinPatterns(const std::vector<std::string>& patterns) {
    std::string list;
    for (std::size_t i = 0; i < patterns.size(); ++i) list += (i == 0 ? "" : ";") + patterns[i];
    return list;
}

std::vector<FilterEntry> OpenFilterEntries(const std::vector<std::string>& pluginExtensions) {
    const std::vector<std::string> logoFiles = {"*.BMP", "*.SYS"};
    if (pluginExtensions.empty()) return {{"ロゴファイル(" + JoinPatterns(logoFiles) + ")", logoFiles}};
    // The combined entry is made now to hold the first place, but its description must wait until
    // the loop has gathered the patterns.
    std::vector<FilterEntry> entries(1);
    entries[0].Patterns = logoFiles;
    for (const std::string& extension : pluginExtensions) {
        std::vector<std::string> patterns = SplitPatterns(extension);
        entries[0].Patterns.insert(entries[0].Patterns.end(), patterns.begin(), patterns.end());
        // Moved only here, after the combined entry has copied them.
        entries.push_back(FilterEntry{extension + "形式", std::move(patterns)});
    }
    entries[0].Description = "画像ファイル(" + JoinPatterns(entries[0].Patterns) + ")";
    return entries;
}

std::string FilterText(const std::vector<FilterEntry>& entries) {
    std::string text;
    for (std::size_t i = 0; i < entries.size(); ++i)
        text += (i == 0 ? "" : "|") + entries[i].Description + "|" + JoinPatterns(entries[i].Patterns);
    return text;
}

}  // namespace app
