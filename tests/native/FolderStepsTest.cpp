/*
 * Tests stepping from one file of a folder to the next. The open dialog's filter entries yield
 * patterns, the patterns select names, and NeighbourName finds the name before or after the
 * current one in an order the caller supplies. Here LogicalLess is that order, passed in by Step.
 * The last test covers the names built for quick saves.
 */
#include <gtest/gtest.h>

#include <cctype>

#include "app/FolderSteps.h"

namespace {

// Names in the order Explorer shows them, for the tests: letters without case, runs of digits
// by their value (the program itself asks Windows for that order).
bool LogicalLess(const std::string& a, const std::string& b) {
    // The two positions move separately, because equal numbers may differ in length: the 01 of
    // "a01" and the 1 of "a1" match but end at 3 and 2.
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        // Runs are compared only where both names have a digit. This puts a2 before a10, where
        // comparing characters would put '1' before '2'.
        if (std::isdigit(static_cast<unsigned char>(a[i])) && std::isdigit(static_cast<unsigned char>(b[j]))) {
            std::size_t ei = i, ej = j;
            while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei]))) ++ei;
            while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej]))) ++ej;
            const unsigned long long x = std::stoull(a.substr(i, ei - i)), y = std::stoull(b.substr(j, ej - j));
            if (x != y) return x < y;
            i = ei;
            j = ej;
            continue;
        }
        // The casts matter for bytes above 0x7F, which may be negative as char and are then
        // outside what tolower accepts.
        const int x = std::tolower(static_cast<unsigned char>(a[i])), y = std::tolower(static_cast<unsigned char>(b[j]));
        if (x != y) return x < y;
        ++i;
        ++j;
    }
    // At least one name has ended, and the one with less left sorts first, as "a" before "a1".
    // Equal names give false, as a strict order requires.
    return a.size() - i < b.size() - j;
}

std::optional<std::string> Step(const std::vector<std::string>& names, const std::string& current, bool forward) {
    return app::NeighbourName(names, current, forward, LogicalLess);
}

}  // namespace

TEST(FolderSteps, StepsThroughNamesInOrderAndStopsAtBothEnds) {
    const std::vector<std::string> names = {"b.png", "a10.bmp", "a2.bmp", "a1.bmp"};
    std::vector<std::string> visited;
    // Each result is the start of the next step, and the empty optional past the last name ends
    // the loop.
    for (auto at = std::optional<std::string>("a1.bmp"); at; at = Step(names, *at, true)) visited.push_back(*at);
    EXPECT_EQ(visited, (std::vector<std::string>{"a1.bmp", "a2.bmp", "a10.bmp", "b.png"}));
    visited.clear();
    for (auto at = std::optional<std::string>("b.png"); at; at = Step(names, *at, false)) visited.push_back(*at);
    EXPECT_EQ(visited, (std::vector<std::string>{"b.png", "a10.bmp", "a2.bmp", "a1.bmp"}));
    EXPECT_EQ(Step({}, "a.bmp", true), std::nullopt);
}

TEST(FolderSteps, AFileGoneSinceItWasShownKeepsItsPlace) {
    // a2 is not in the list but would sort between these two, so each direction finds the
    // neighbour on its side.
    const std::vector<std::string> names = {"a1.bmp", "a10.bmp"};
    EXPECT_EQ(Step(names, "a2.bmp", true), "a10.bmp");
    EXPECT_EQ(Step(names, "a2.bmp", false), "a1.bmp");
}

TEST(FolderSteps, PatternsOfTheFiltersFirstEntry) {
    const std::vector<app::FilterEntry> logoFiles = app::OpenFilterEntries({});
    ASSERT_EQ(app::FilterText(logoFiles), "ロゴファイル(*.BMP;*.SYS)|*.BMP;*.SYS");
    EXPECT_EQ(app::FolderStepPatterns(logoFiles), (std::vector<std::string>{"*.BMP", "*.SYS"}));
    // An extra pattern adds a second entry of its own, yet *.PNG is returned once, as only the
    // first entry is read.
    const std::vector<app::FilterEntry> withPng = app::OpenFilterEntries({"*.PNG"});
    ASSERT_EQ(app::FilterText(withPng), "画像ファイル(*.BMP;*.SYS;*.PNG)|*.BMP;*.SYS;*.PNG|*.PNG形式|*.PNG");
    EXPECT_EQ(app::FolderStepPatterns(withPng), (std::vector<std::string>{"*.BMP", "*.SYS", "*.PNG"}));
    EXPECT_TRUE(app::FolderStepPatterns({}).empty());
}

TEST(FolderSteps, NamesMatchPatternsWithoutRegardToCase) {
    // A star may stand for nothing, a question mark for exactly one character, so x.jpg leaves
    // none for *.JP?G. The pattern must cover the whole name, which is why picture.bmp.gif fails
    // *.BMP.
    const struct {
        const char* Name;
        const char* Pattern;
        bool Matches;
    } cases[] = {
        {"a1.bmp", "*.BMP", true},      {"A1.BMP", "*.bmp", true},   {"c.txt", "*.BMP", false},
        {"picture.bmp.gif", "*.BMP", false}, {"x.jpeg", "*.JP*G", true}, {"x.jpg", "*.JP?G", false},
        {"x.jpeg", "*.JP?G", true},     {"bmp", "*.BMP", false},     {"anything", "*", true},
        {"a.b.c", "*.*", true},         {"", "*", true},             {"x.BMP", "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(app::MatchesPattern(c.Name, c.Pattern), c.Matches) << c.Name << " " << c.Pattern;
    EXPECT_TRUE(app::MatchesAnyPattern("b.png", {"*.BMP", "*.PNG"}));
    EXPECT_FALSE(app::MatchesAnyPattern("c.txt", {"*.BMP", "*.PNG"}));
}

TEST(FolderSteps, QuickSaveNamesCountBeforeTheExtension) {
    // A count of 1 leaves the name without a number; 2 and 3 appear in brackets.
    EXPECT_EQ(app::QuickSaveName("IMG_0001", 320, 240, ".jpg", 1), "IMG_0001_320x240.jpg");
    EXPECT_EQ(app::QuickSaveName("a2", 320, 240, ".png", 2), "a2_320x240 (2).png");
    EXPECT_EQ(app::QuickSaveName("a2", 16, 9, "", 3), "a2_16x9 (3)");
}
