#include "app/FolderSteps.h"

#include "base/AsciiCase.h"
#include "base/Numbers.h"

namespace app {

std::vector<std::string> FirstEntryPatterns(std::string_view filter) {
    std::vector<std::string> patterns;
    const std::size_t bar = filter.find('|');
    if (bar == std::string_view::npos) return patterns;
    std::string_view list = filter.substr(bar + 1);
    list = list.substr(0, list.find('|'));
    while (!list.empty()) {
        const std::size_t semicolon = list.find(';');
        const std::string_view pattern = list.substr(0, semicolon);
        if (!pattern.empty()) patterns.emplace_back(pattern);
        if (semicolon == std::string_view::npos) break;
        list.remove_prefix(semicolon + 1);
    }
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
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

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
