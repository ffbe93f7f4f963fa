#pragma once
#include <optional>
#include <string>

#include "app/SettingsText.h"

namespace app {

// What Trapella remembers between runs: where its windows were and how its tools were set, never
// anything of a picture. Every member's default is the designed start state; a value the file
// lacks or that fails its check keeps its default, alone.
struct Settings {
    struct Point {
        int X = 0, Y = 0;
        bool operator==(const Point&) const = default;
    };
    struct Size {
        int Width = 0, Height = 0;
        bool operator==(const Size&) const = default;
    };

    // Outer positions; none: where the system (or, for the cut-out window, the main window's
    // place) puts the window.
    std::optional<Point> MainPlace, CutoutPlace, SizeDialogPlace, ZoomPlace;
    // The main window's outer size when not maximised; none: the designed 616 x 451.
    std::optional<Size> MainSize;
    bool MainMaximised = false;
    // The cut-out window's client size and the reference whose ratio its frame keeps.
    Size CutoutSize{320, 240};
    Size CutoutReference{320, 240};
    bool Snap = false;  // "JPEG の格子に合わせる"
    int ZoomPercent = 100;
    bool Smooth = false;  // "なめらか"
    // The folders the dialogs start in (empty: their own default) and the open dialog's file
    // type by its patterns (empty: the first), the save dialog's by its number (from 1).
    std::string OpenFolder, OpenType, SaveFolder;
    int SaveType = 1;

    bool operator==(const Settings&) const = default;
};

// The largest coordinate and size taken: beyond any desktop, within what Windows keeps.
constexpr int MaxCoordinate = 32000;
constexpr int MaxCutoutSide = 32000;

// The settings the text holds, each value checked on its own.
Settings ReadSettings(const SettingsText& text);
// Puts every value into the text, keeping whatever else it holds.
void WriteSettings(const Settings& settings, SettingsText& text);

// The cut-out size that the frame's ratio rule gives for the height and reference: the height
// holds and the width follows, as when the frame is dragged.
Settings::Size CutoutSizeByRatio(int height, Settings::Size reference);

}  // namespace app
