#pragma once
// libjpeg's error handling as the program's JPEG code and the JPEG plug-in share it. libjpeg is
// C: nothing may unwind through it. Its errors longjmp back to the one function that drives the
// library, which holds only plain data, and that function says what failed.
#include <csetjmp>
#include <cstdio>  // jpeglib.h uses FILE without including it

#include <jpeglib.h>

namespace core {

struct JpegErrorManager {
    jpeg_error_mgr Pub;  // first, so the library's pointer is ours
    std::jmp_buf Jump;
    void* Owner;         // for a message hook that needs its decoder
};

// Sets up err to jump back on an error and to print nothing (warnings about slightly damaged
// data are not reported; errors by their number in Pub.msg_code). The result goes into
// cinfo.err; a caller may then put a message hook of its own in Pub.emit_message.
inline jpeg_error_mgr* InstallJpegErrorManager(JpegErrorManager& err, void* owner = nullptr) {
    jpeg_std_error(&err.Pub);
    err.Pub.error_exit = [](j_common_ptr cinfo) {
        std::longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->Jump, 1);
    };
    err.Pub.output_message = [](j_common_ptr) {};
    err.Owner = owner;
    return &err.Pub;
}

}  // namespace core
