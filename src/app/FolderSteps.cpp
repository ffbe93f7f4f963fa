/*
 * Decides which file names fit the open filter's patterns and builds the names for quick saves.
 * The patterns copied from the filter's first entry are what the matcher tries in turn, stopping
 * at the first that fits.
 */
#include "app/FolderSteps.h"

#include "base/AsciiCase.h"
#include "base/Numbers.h"

namespace app {

std::vector<std::string> FolderStepPatterns(const std::vector<FilterEntry>& openFilter) {
    std::vector<std::string> patterns;
    if (openFilter.empty()) return patterns;
    for (const std::string& pattern : openFilter.front().Patterns)
        if (!pattern.empty()) patterns.push_back(pattern);  // a stray semicolon's piece names no file
    return patterns;
}

bool MatchesPattern(std::string_view name, std::string_view pattern) {
    // Greedy matching with one remembered star: linear in practice, never exponential.
    std::size_t n = 0, p = 0, starAt = std::string_view::npos, resumeAt = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || base::AsciiUpper(pattern[p]) == base::AsciiUpper(name[n]))) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            resumeAt = n;
        } else if (starAt != std::string_view::npos) {
            // The last star takes one more character and the rest is tried again: for "aab"
            // against "*ab", 'b' fails on the second 'a', the star then holds "a", and "ab" fits.
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Anything left but stars still needs a character: "a" does not match "a?".
    return p == pattern.size();
}

// An empty list matches no name.
bool MatchesAnyPattern(std::string_view name, const std::vector<std::string>& patterns) {
    for (const std::string& pattern : patterns)
        if (MatchesPattern(name, pattern)) return true;
    return false;
}

std::string QuickSaveName(std::string_view stem, int width, int height, std::string_view extension, int attempt) {
    std::string name = std::string(stem) + "_" + base::IntToStr(width) + "x" + base::IntToStr(height);
    if (attempt > 1) name += " (" + base::IntToStr(attempt) + ")";
    return name + std::string(extension);
}

}  // namespace app
