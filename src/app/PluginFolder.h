#pragma once
#include <string>
#include <vector>

namespace app {

// The picture viewer's plug-in folder recorded under HKCU "SOFTWARE\Quenlock\Susie\Plug-in",
// value "Path", with a trailing backslash; empty when the key or value is missing or empty, or
// the value is not text (an expandable string is used as stored).
std::string RegisteredPluginFolder();

// The program's own folder with a trailing backslash, where its bundled plug-ins lie; empty when
// it is the current folder, whose scan finds them already. Started through "Open with", a file
// association or a drop onto its icon, the program runs in another folder.
std::string ProgramFolderUnlessCurrent();

// The program's own folder with a trailing backslash.
std::string ProgramFolder();

// The file names of the plug-ins that come with the 64-bit edition: they run in the program.
std::vector<std::string> BundledPlugIns();

}  // namespace app
