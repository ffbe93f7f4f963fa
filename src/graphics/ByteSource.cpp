/*
 * Copies bytes out of memory and slides a bounded buffer over a stretch of a source. A decoder
 * calls Ensure, reads at Data, then calls Consume; a refill moves the unread bytes, so pointers
 * taken from Data before it no longer hold.
 */
#include "graphics/ByteSource.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/Exception.h"

namespace graphics {

void MemorySource::Read(std::uint64_t offset, std::uint8_t* dest, std::size_t count) {
    if (count != 0) std::memcpy(dest, data_ + offset, count);
}

ByteWindow::ByteWindow(ByteSource& source, std::uint64_t begin, std::uint64_t length, std::size_t capacity)
    : source_(source), next_(begin), left_(length) {
    capacity_ = static_cast<std::size_t>(std::min<std::uint64_t>(std::max<std::size_t>(capacity, 256), length));
    // At least one byte, since malloc(0) may return null and would look like a failure.
    buffer_ = static_cast<std::uint8_t*>(std::malloc(std::max<std::size_t>(capacity_, 1)));
    if (!buffer_) throw base::OutOfResources();
}

ByteWindow::~ByteWindow() { std::free(buffer_); }

std::size_t ByteWindow::Ensure(std::size_t count) {
    if (Available() >= count || left_ == 0) return Available();
    // What is left moves to the front; the rest of the buffer is filled from the source.
    std::memmove(buffer_, buffer_ + start_, Available());
    end_ -= start_;
    start_ = 0;
    const auto more = static_cast<std::size_t>(std::min<std::uint64_t>(capacity_ - end_, left_));
    source_.Read(next_, buffer_ + end_, more);
    // Advanced only after Read returns, so a throw leaves the counters matching the buffer.
    next_ += more;
    left_ -= more;
    end_ += more;
    return Available();
}

}  // namespace graphics
