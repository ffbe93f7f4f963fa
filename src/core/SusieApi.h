#pragma once
// The picture-import interface ("00IN") that decoder plug-ins export, as the host calls it.
// Every entry point uses the standard Windows calling convention. Values that carry an
// address (the buffer handed to IsSupported, lengths and the callback's user value) are
// pointer-sized: 32 bits in the 32-bit program, as the interface defines them, and 64 bits
// in a 64-bit build.
#include <cstdint>

#include <windows.h>

namespace plugins {

// Progress during GetPicture: nNum out of nDenom; returning non-zero asks the plug-in to stop.
using ProgressCallback = int(__stdcall*)(int nNum, int nDenom, std::intptr_t lData);

// Writes the text of information infono into buf (at most buflen bytes with its terminator) and
// returns its length; 0 or less means there is no such information. 0 is the interface
// version, 1 the plug-in's name, from 2 on pairs of a file pattern and its description.
using GetPluginInfoProc = int(__stdcall*)(int infono, char* buf, int buflen);

// Non-zero when the plug-in can decode the data. filename may be null; dw is the address of
// the file's first bytes in memory (at least 2 KiB readable) or a file handle.
using IsSupportedProc = int(__stdcall*)(const char* filename, std::uintptr_t dw);

#pragma pack(push, 1)
struct PictureInfo {
    std::int32_t left, top;
    std::int32_t width, height;
    std::uint16_t x_density, y_density;
    std::int16_t colorDepth;
    HLOCAL hInfo;
};
#pragma pack(pop)

// flag bit 0..2: 0 = buf is a file name (len: offset into it), 1 = buf is the file in memory
// (len: its size).
using GetPictureInfoProc = int(__stdcall*)(const char* buf, std::intptr_t len, unsigned int flag,
                                           PictureInfo* lpInfo);

// Decodes into two moveable memory blocks that the caller frees: a BITMAPINFO (header and
// colour table) and the pixel rows. 0 means success.
using GetPictureProc = int(__stdcall*)(const char* buf, std::intptr_t len, unsigned int flag, HANDLE* pHBInfo,
                                       HANDLE* pHBm, ProgressCallback progressCallback, std::intptr_t lData);

// The same as GetPicture, for a quick preview.
using GetPreviewProc = GetPictureProc;

// Results of GetPicture and friends.
enum : int {
    SpiSuccess = 0,
    SpiNotImplemented = -1,
    SpiAborted = 1,
    SpiUnknownFormat = 2,
    SpiBrokenData = 3,
    SpiNoMemory = 4,
    SpiMemoryError = 5,
    SpiFileReadError = 6,
    SpiInternalError = 8,
};

}  // namespace plugins
