/*
 * Converts the remembered settings to and from sectioned text. Reading passes numbers through one
 * strict parser, and what is missing or refused falls back to its default without spoiling the
 * rest. The cut-out's size is the exception: it is worked out from the height and a reference, and
 * size and reference are accepted or dropped together. Reading and writing must agree on section
 * names, keys and the "1" and "0" of flags, or a setting is lost between runs.
 */
#include "app/Settings.h"

#include <charconv>

#include "app/SaveFormats.h"
#include "base/Numbers.h"
#include "cutout/SizeRule.h"
#include "view/ZoomSize.h"

namespace app {

namespace {

// Plain decimal only, within [low, high]: anything else is a damaged value.
std::optional<int> Integer(const SettingsText& text, const char* section, const char* key, int low, int high) {
    const std::optional<std::string> value = text.Get(section, key);
    if (!value || value->empty()) return std::nullopt;
    int number = 0;
    const char* end = value->data() + value->size();
    // The parser takes a minus sign but no plus sign or leading space, and reports a number too
    // large for an int as an error. It stops early at "12px", which is why the end must be reached
    // too.
    const auto [stop, error] = std::from_chars(value->data(), end, number);
    if (error != std::errc{} || stop != end || number < low || number > high) return std::nullopt;
    return number;
}

std::optional<bool> Flag(const SettingsText& text, const char* section, const char* key) {
    const std::optional<int> value = Integer(text, section, key, 0, 1);
    if (!value) return std::nullopt;
    return *value == 1;
}

std::optional<Settings::Point> Place(const SettingsText& text, const char* section) {
    const auto x = Integer(text, section, "Left", -MaxCoordinate, MaxCoordinate);
    const auto y = Integer(text, section, "Top", -MaxCoordinate, MaxCoordinate);
    // One coordinate alone is dropped, so a window never gets a stored left edge with a default
    // top.
    if (!x || !y) return std::nullopt;
    return Settings::Point{*x, *y};
}

std::optional<Settings::Size> SizeIn(const SettingsText& text, const char* section, const char* width,
                                     const char* height, int largest) {
    const auto w = Integer(text, section, width, 1, largest);
    const auto h = Integer(text, section, height, 1, largest);
    if (!w || !h) return std::nullopt;
    return Settings::Size{*w, *h};
}

// A folder as the dialogs take it: a whole path, one line.
std::string FolderIn(const SettingsText& text, const char* section) {
    const std::optional<std::string> value = text.Get(section, "Folder");
    if (!value || value->size() > 32000) return {};
    return *value;
}

void PutPlace(SettingsText& text, const char* section, const std::optional<Settings::Point>& place) {
    // Having no place writes nothing, so a place already in the text stays there.
    if (!place) return;
    text.Set(section, "Left", base::IntToStr(place->X));
    text.Set(section, "Top", base::IntToStr(place->Y));
}

}  // namespace

// Only the width is worked out; the height comes back as given, so a caller has to check its range
// beforehand.
Settings::Size CutoutSizeByRatio(int height, Settings::Size reference) {
    return Settings::Size{cutout::WidthForHeight(height, reference.Width, reference.Height, 0), height};
}

Settings ReadSettings(const SettingsText& text) {
    Settings s;
    s.MainPlace = Place(text, "Main");
    s.MainSize = SizeIn(text, "Main", "Width", "Height", MaxCoordinate);
    s.MainMaximised = Flag(text, "Main", "Maximized").value_or(false);
    s.CutoutPlace = Place(text, "Cutout");
    s.SizeDialogPlace = Place(text, "SizeDialog");
    s.ZoomPlace = Place(text, "Zoom");

    // The height holds and the width follows the reference's ratio, as when the frame is
    // dragged; a reference that is missing or damaged is taken from the size, as a size command
    // would take it.
    const auto width = Integer(text, "Cutout", "Width", 1, MaxCutoutSide);
    const auto height = Integer(text, "Cutout", "Height", 1, MaxCutoutSide);
    // The reference is the stored pair if both its sides are valid, else the stored size, else the
    // default 320 x 240. The stored width counts only in the second case: with a stored reference,
    // a width that disagrees with the ratio is ignored.
    Settings::Size reference = s.CutoutReference;
    if (const auto stored = SizeIn(text, "Cutout", "RefWidth", "RefHeight", MaxCutoutSide))
        reference = *stored;
    else if (width && height)
        reference = Settings::Size{*width, *height};
    // A missing height becomes the default 240, while a stored reference still sets the ratio.
    const Settings::Size size = CutoutSizeByRatio(height.value_or(s.CutoutSize.Height), reference);
    // The height was checked when read, but the width is new: a reference of 32000 x 1 asks for
    // far more than the limit at height 240. Size and reference then both keep their defaults, so
    // that they still fit each other.
    if (size.Width >= 1 && size.Width <= MaxCutoutSide) {
        s.CutoutReference = reference;
        s.CutoutSize = size;
    }
    s.Snap = Flag(text, "Cutout", "Snap").value_or(false);
    // A percentage out of range becomes 100, not the nearest limit.
    s.ZoomPercent = Integer(text, "Zoom", "Percent", view::MinPercent, view::MaxPercent).value_or(100);
    s.Smooth = Flag(text, "Zoom", "Smooth").value_or(false);
    s.OpenFolder = FolderIn(text, "OpenDialog");
    // Taken unchecked, since the plug-ins decide which types exist; ApplySettings selects the
    // first entry when no patterns match.
    s.OpenType = text.Get("OpenDialog", "Type").value_or("");
    s.SaveFolder = FolderIn(text, "SaveDialog");
    // The upper limit follows the format table, so a new row there is accepted here without a
    // change.
    s.SaveType = Integer(text, "SaveDialog", "Type", 1, static_cast<int>(SaveFormats().size())).value_or(1);
    return s;
}

void WriteSettings(const Settings& s, SettingsText& text) {
    PutPlace(text, "Main", s.MainPlace);
    // As with the places, an absent size leaves the stored one alone.
    if (s.MainSize) {
        text.Set("Main", "Width", base::IntToStr(s.MainSize->Width));
        text.Set("Main", "Height", base::IntToStr(s.MainSize->Height));
    }
    text.Set("Main", "Maximized", s.MainMaximised ? "1" : "0");
    PutPlace(text, "Cutout", s.CutoutPlace);
    text.Set("Cutout", "Width", base::IntToStr(s.CutoutSize.Width));
    text.Set("Cutout", "Height", base::IntToStr(s.CutoutSize.Height));
    text.Set("Cutout", "RefWidth", base::IntToStr(s.CutoutReference.Width));
    text.Set("Cutout", "RefHeight", base::IntToStr(s.CutoutReference.Height));
    text.Set("Cutout", "Snap", s.Snap ? "1" : "0");
    PutPlace(text, "SizeDialog", s.SizeDialogPlace);
    PutPlace(text, "Zoom", s.ZoomPlace);
    text.Set("Zoom", "Percent", base::IntToStr(s.ZoomPercent));
    text.Set("Zoom", "Smooth", s.Smooth ? "1" : "0");
    // Folders and the open type are set even when empty, which replaces an earlier value, unlike
    // an absent place or size.
    text.Set("OpenDialog", "Folder", s.OpenFolder);
    text.Set("OpenDialog", "Type", s.OpenType);
    text.Set("SaveDialog", "Folder", s.SaveFolder);
    text.Set("SaveDialog", "Type", base::IntToStr(s.SaveType));
}

}  // namespace app
