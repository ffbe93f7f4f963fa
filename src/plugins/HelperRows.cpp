#include "plugins/HelperRows.h"

#include <cstddef>

namespace plugins {

void* MapHelperRows(HANDLE section, std::uint64_t bytes) {
    if (!section || bytes == 0 || bytes > SIZE_MAX) return nullptr;
    // The whole section: a helper may hand over one it prepared larger than the rows, and the
    // picture keeps it as its memory as it is.
    void* view = MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, 0);
    if (!view) return nullptr;
    // How far the view reaches is asked of the system, not taken from the helper.
    MEMORY_BASIC_INFORMATION region{};
    std::uint64_t reached = 0;
    for (auto* at = static_cast<std::uint8_t*>(view); reached < bytes; at += region.RegionSize) {
        if (!VirtualQuery(at, &region, sizeof region) || region.AllocationBase != view || region.State != MEM_COMMIT)
            break;
        reached += region.RegionSize;
    }
    if (reached < bytes) {
        UnmapViewOfFile(view);
        return nullptr;
    }
    return view;
}

}  // namespace plugins
