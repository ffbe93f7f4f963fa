#pragma once
// What a JPEG file may make libjpeg do, shared by the program's own reader and the bundled
// plug-in, so that both refuse the same files.
#include <cstdio>  // jpeglib.h uses FILE without including it

#include <jpeglib.h>

namespace jpeglimits {

// A progressive file may hold any number of scans, each refining the whole picture, and the
// library goes over every block of the picture for each. Encoders write about ten; a hundred
// keeps the time a hostile file can take (scans that add nothing to a large picture) within
// that of a normal decode of its size.
constexpr int MaxScans = 100;

// For libjpeg's progress monitor, which runs for every row of iMCUs while the scans are taken in.
inline bool TooManyScans(const jpeg_decompress_struct& cinfo) { return cinfo.input_scan_number > MaxScans; }

}  // namespace jpeglimits
