#pragma once
// The file as plug-ins are handed it in memory.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace plugins {

// Plug-ins may read this much at the data's address whatever the file's length.
constexpr std::size_t BufferGranule = 8192;

// Whole 8 KiB units, the tail zeroed: a plug-in may read 8 KiB whatever the data's length.
inline void PadForPlugins(std::vector<std::uint8_t>& data) {
    data.resize((data.size() + BufferGranule - 1) / BufferGranule * BufferGranule, 0);
}

}  // namespace plugins
