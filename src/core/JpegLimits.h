#pragma once
// What a JPEG file may make libjpeg do, shared by the program's own reader and the bundled
// plug-in, so that both refuse the same files.
#include <cstdint>
#include <cstdio>  // jpeglib.h uses FILE without including it

#include <jerror.h>
#include <jpeglib.h>

namespace jpeglimits {

// A progressive file may hold any number of scans, each refining the whole picture, and the
// library goes over every block of the picture for each. Encoders write about ten; a hundred
// keeps the time a hostile file can take (scans that add nothing to a large picture) within
// that of a normal decode of its size.
constexpr int MaxScans = 100;

// For libjpeg's progress monitor, which runs for every row of iMCUs while the scans are taken in.
inline bool TooManyScans(const jpeg_decompress_struct& cinfo) { return cinfo.input_scan_number > MaxScans; }

// Where a scan's data ends before its blocks do, the library makes up zero coefficients until
// the next marker, so a damaged file still shows. A few bytes could so make it go over a huge
// picture, or over every block for each of a hundred scans without data: a file may make up no
// more rows than it really has (and a band at the end of a small picture). Arithmetic-coded data
// has no such warning (zeros past its end are legal there).
class MadeUpRows {
public:
    // From the error manager's message hook: the entropy decoder met a marker before the blocks
    // of its scan or restart interval ended.
    void Warned(int messageCode) {
        if (messageCode == JWRN_HIT_MARKER) dataRanOut_ = true;
    }
    // For every row of iMCUs taken in and every row put out (the progress monitor's calls); false
    // once the file has made up more rows than it has.
    bool Row(const jpeg_decompress_struct& cinfo) {
        if (dataRanOut_ && cinfo.unread_marker == 0) dataRanOut_ = false;  // a new interval or scan, with data
        ++(dataRanOut_ ? madeUp_ : real_);
        return madeUp_ <= real_ + Allowed;
    }

private:
    static constexpr std::uint64_t Allowed = 16;
    bool dataRanOut_ = false;
    std::uint64_t madeUp_ = 0;  // rows taken in or put out while the data had run out
    std::uint64_t real_ = 0;    // rows taken in or put out from data
};

}  // namespace jpeglimits
