#pragma once
// What the user reads when libjpeg fails in the program's own JPEG code.
#include <string>

#include "base/Exception.h"
#include "core/JpegErrorManager.h"

namespace graphics::jpeg {

// "JPEG エラー #<the library's message number>".
inline base::Exception JpegFailure(const core::JpegErrorManager& err) {
    return base::Exception("JPEG エラー #" + std::to_string(err.Pub.msg_code));
}

}  // namespace graphics::jpeg
