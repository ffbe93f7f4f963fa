#pragma once
// The rows a helper hands over: a section it made, and the number of bytes it says the rows take.
// A helper runs third-party code, so what it says is not trusted: a section whose view holds fewer
// bytes than claimed is not used at all. The picture then never reads past what the program
// mapped, whatever the helper claimed.
#include <cstdint>

#include "ui/Win.h"

namespace plugins {

// A writable view of the whole section, which holds at least `bytes` bytes; null for no section,
// no bytes, more bytes than this process can address, or a section smaller than that.
void* MapHelperRows(HANDLE section, std::uint64_t bytes);

}  // namespace plugins
