#pragma once
// libjpeg's error handling as the reader and writer share it. libjpeg is C: nothing may unwind
// through it. Its errors longjmp back to the one function that drives the library, which holds
// only plain data; the C++ caller then throws JpegFailure.
#include <csetjmp>
#include <cstdio>  // jpeglib.h uses FILE without including it
#include <string>

#include <jpeglib.h>

#include "base/Exception.h"

namespace graphics::jpeg {

struct ErrorManager {
    jpeg_error_mgr pub;  // first, so the library's pointer is ours
    std::jmp_buf jump;
};

// Sets up err to jump back on an error and to print nothing (warnings about slightly damaged
// data are not reported; errors by their number). The result goes into cinfo.err.
inline jpeg_error_mgr* InstallErrorManager(ErrorManager& err) {
    jpeg_std_error(&err.pub);
    err.pub.error_exit = [](j_common_ptr cinfo) {
        std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
    };
    err.pub.output_message = [](j_common_ptr) {};
    return &err.pub;
}

// "JPEG エラー #<the library's message number>".
inline base::Exception JpegFailure(const ErrorManager& err) {
    return base::Exception("JPEG エラー #" + std::to_string(err.pub.msg_code));
}

}  // namespace graphics::jpeg
