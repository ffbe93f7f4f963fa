#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/OpenFilter.h"

namespace app {

// The patterns of the files the steps go through: those of the open filter's first entry, which
// shows every readable format; none without entries.
std::vector<std::string> FolderStepPatterns(const std::vector<FilterEntry>& openFilter);

// A file name against a pattern of '*' and '?', ASCII letters in either case (as the file
// system compares names).
bool MatchesPattern(std::string_view name, std::string_view pattern);
bool MatchesAnyPattern(std::string_view name, const std::vector<std::string>& patterns);

// Of the names, the one that comes next after current (forward) or last before it, in the
// order that less gives; none at either end. current need not be among the names: a file
// deleted since it was shown still has its place in the order.
template <class Less>
std::optional<std::string> NeighbourName(const std::vector<std::string>& names, const std::string& current,
                                         bool forward, Less less) {
    const std::string* best = nullptr;
    for (const std::string& name : names) {
        const bool beyond = forward ? less(current, name) : less(name, current);
        if (!beyond) continue;
        if (!best || (forward ? less(name, *best) : less(*best, name))) best = &name;
    }
    if (!best) return std::nullopt;
    return *best;
}

// The name a quick save tries: "<stem>_<width>x<height><extension>" for attempt 1, and
// "<stem>_<width>x<height> (<attempt>)<extension>" from attempt 2 on.
std::string QuickSaveName(std::string_view stem, int width, int height, std::string_view extension, int attempt);

}  // namespace app
