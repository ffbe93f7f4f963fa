#pragma once
#include <optional>
#include <string>

#include "app/SettingsText.h"

namespace app {

// Where the settings live: Trapella.ini beside the program when that file is there (the portable
// way: the user puts an empty one there), else Trapella\Trapella.ini in the user's application
// data folder. Empty when neither can be named.
std::string SettingsPath();

// The file's text; none when it is missing or can't be read (then *unreadable tells which: a
// file another program holds for a moment is tried again first), empty when it is far larger
// than settings are.
std::optional<SettingsText> ReadSettingsFile(const std::string& path, bool* unreadable = nullptr);

// Writes the text as the file's new content, making its folder first: a new file replaces the old
// one only once complete. False when it can't be written (a read-only file, a folder that can't
// be made): settings are never worth a message.
bool WriteSettingsFile(const std::string& path, const SettingsText& text);

}  // namespace app
