#pragma once
// Which processor a plug-in's library was built for, read from its PE header: a 64-bit program
// can load only 64-bit libraries and a 32-bit helper only 32-bit ones, whatever the file's name.
#include <string>

namespace plugins {

enum class PluginWidth { Unknown, Bits32, Bits64 };

// Unknown for a file that is not an x86 or x86-64 library, or cannot be read.
PluginWidth WidthOfLibrary(const std::wstring& path);

constexpr PluginWidth ProgramWidth = sizeof(void*) == 8 ? PluginWidth::Bits64 : PluginWidth::Bits32;

}  // namespace plugins
