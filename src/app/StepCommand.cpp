// Page Down / Page Up: the next and previous picture of the shown picture's folder.
#include <algorithm>

#include "app/FolderSteps.h"
#include "app/Unit1.h"
#include "base/PathParts.h"
#include "ui/Application.h"
#include "ui/Files.h"
#include "ui/Win.h"

#include <shlwapi.h>

using namespace ui;

namespace {

// Explorer's order: numbers in names compared as numbers (a2 before a10).
bool ExplorerLess(const std::string& a, const std::string& b) {
    return StrCmpLogicalW(Wide(a).c_str(), Wide(b).c_str()) < 0;
}

}  // namespace

void TForm1::StepPicture(bool forward) {
    if (PictureFileName.empty()) return Beep();
    // Read afresh at every step, so files added or removed since are seen.
    const std::string folder = base::FolderPart(PictureFileName);
    const std::vector<std::string> patterns = app::FolderStepPatterns(OpenFilter);
    std::vector<std::string> names = FileNamesIn(folder);
    std::erase_if(names, [&](const std::string& name) { return !app::MatchesAnyPattern(name, patterns); });
    const std::string current = PictureFileName.substr(folder.size());
    const std::optional<std::string> next = app::NeighbourName(names, current, forward, ExplorerLess);
    if (!next) return Beep();
    PictureFileName = folder + *next;  // a file that fails to open is still the place to go on from
    LoadPicture(PictureFileName);
    // Stepping keeps the magnification on show, as a change of the slider would.
    if (Shown.ChosenPercent() != 100) Shown.ShowAgain();
}
