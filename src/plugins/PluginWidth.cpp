/*
 * Tells a library's processor type from the first 4096 bytes of the file, without loading it or
 * running its code.
 */
#include "plugins/PluginWidth.h"

#include <cstdint>
#include <cstring>

#include <windows.h>

namespace plugins {

PluginWidth WidthOfLibrary(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return PluginWidth::Unknown;
    // The DOS header's e_lfanew at 0x3C points at "PE\0\0" and the file header's machine.
    std::uint8_t head[4096] = {};
    DWORD read = 0;
    const BOOL ok = ReadFile(file, head, sizeof head, &read, nullptr);
    CloseHandle(file);
    // 0x40 bytes are the least that hold the four-byte offset at 0x3C.
    if (!ok || read < 0x40 || head[0] != 'M' || head[1] != 'Z') return PluginWidth::Unknown;
    std::uint32_t offset = 0;
    std::memcpy(&offset, head + 0x3C, sizeof offset);
    // Six bytes are needed from offset on: with 4096 read, 4090 is the last that fits. Subtracting
    // from read, at least 0x40 here, avoids overflow in offset + 6.
    if (offset > read - 6 || std::memcmp(head + offset, "PE\0\0", 4) != 0) return PluginWidth::Unknown;
    const std::uint16_t machine = static_cast<std::uint16_t>(head[offset + 4] | head[offset + 5] << 8);
    if (machine == IMAGE_FILE_MACHINE_I386) return PluginWidth::Bits32;
    if (machine == IMAGE_FILE_MACHINE_AMD64) return PluginWidth::Bits64;
    return PluginWidth::Unknown;
}

}  // namespace plugins
