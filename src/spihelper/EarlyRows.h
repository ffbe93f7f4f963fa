#pragma once
// The rows' section, made ready while the plug-in is still decoding. Most of what handing the
// rows over costs is the system's first touch of a new section's pages; a plug-in asks for its
// pixel block long before it is done, so from then on a thread of ours makes a section of that
// size and touches every page of it, and after GetPicture only the copy is left.
#include <cstddef>

#include <windows.h>

namespace spihelper {

// Routes the module's calls of LocalAlloc, GlobalAlloc and their ReAlloc through wrappers that
// call them unchanged and only take note of a large size asked for during a picture.
void WatchAllocations(HMODULE module);

// One GetPicture: from construction to Take, a block of 1 MiB or more asked for by the plug-in,
// on any of its threads, has a section of the largest such size prepared.
class EarlyRows {
public:
    EarlyRows();
    ~EarlyRows();
    EarlyRows(const EarlyRows&) = delete;
    EarlyRows& operator=(const EarlyRows&) = delete;

    // Ends the watch. A prepared section that holds size bytes without wasting much, mapped
    // writeable at rows (the caller unmaps it), or null: then the caller makes one itself.
    HANDLE Take(std::size_t size, void*& rows);

private:
    bool taken_ = false;
};

}  // namespace spihelper
