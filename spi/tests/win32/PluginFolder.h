#pragma once
// Where the build put the bundled plug-ins: beside the program, found from this test's own path.
#include <string>

#include "ui/Win.h"

// trpng, trjpeg, trwebp, trgif, travif and trheif.
constexpr int BundledPluginCount = 6;
// Their pattern: 32-bit plug-ins are *.spi, 64-bit ones *.sph.
constexpr const char* BundledPattern = sizeof(void*) == 8 ? "*.SPH" : "*.SPI";

inline std::string BundledPluginFolder() {
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self, length);
    path = path.substr(0, path.find_last_of(L'\\') + 1) + ui::Wide(TRAPELLA_SPI_FOLDER);
    wchar_t full[MAX_PATH];
    const DWORD fullLength = GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
    return ui::Narrow(std::wstring(full, fullLength));
}
