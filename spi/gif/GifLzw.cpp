#include "gif/GifLzw.h"

#include <cstring>

namespace spi {

GifLzw::GifLzw(int minimumCodeSize, NextBlock next, void* context) : next_(next), context_(context) {
    if (minimumCodeSize < 0 || minimumCodeSize > 8) return;
    clear_ = 1u << minimumCodeSize;
    minimumWidth_ = static_cast<unsigned>(minimumCodeSize) + 1;
    for (unsigned c = 0; c < clear_; ++c) {
        suffix_[c] = first_[c] = static_cast<std::uint8_t>(c);
        length_[c] = 1;
    }
    Reset();
}

void GifLzw::Reset() {
    width_ = minimumWidth_;
    nextCode_ = clear_ + 2;
    hasPrevious_ = false;
}

bool GifLzw::Code(unsigned& code) {
    while (bitCount_ < static_cast<int>(width_)) {
        while (left_ == 0)
            if (!next_(context_, block_, left_)) return false;
        bits_ |= std::uint32_t{*block_++} << bitCount_;
        --left_;
        bitCount_ += 8;
    }
    code = bits_ & ((1u << width_) - 1);
    bits_ >>= width_;
    bitCount_ -= static_cast<int>(width_);
    return true;
}

bool GifLzw::Row(std::uint8_t* out, std::uint32_t count) {
    if (!Valid()) return false;
    std::uint32_t i = 0;
    while (pendingAt_ < pendingEnd_ && i < count) out[i++] = pending_[pendingAt_++];
    while (i < count) {
        unsigned code = 0;
        if (!Code(code)) {
            stopped_ = Stop::NoMoreData;
            return false;
        }
        if (code == clear_) {
            Reset();
            continue;
        }
        if (code == clear_ + 1) {  // the end, before the row's
            stopped_ = Stop::EndCode;
            return false;
        }
        if (code < nextCode_) {
            if (hasPrevious_ && nextCode_ < MaxCodes) {
                prefix_[nextCode_] = static_cast<std::uint16_t>(previous_);
                suffix_[nextCode_] = first_[code];
                first_[nextCode_] = first_[previous_];
                length_[nextCode_] = static_cast<std::uint16_t>(length_[previous_] + 1);
                ++nextCode_;
            }
        } else if (code == nextCode_ && hasPrevious_ && nextCode_ < MaxCodes) {
            // The string being defined: the last one and its own first byte.
            prefix_[nextCode_] = static_cast<std::uint16_t>(previous_);
            suffix_[nextCode_] = first_[previous_];
            first_[nextCode_] = first_[previous_];
            length_[nextCode_] = static_cast<std::uint16_t>(length_[previous_] + 1);
            ++nextCode_;
        } else {
            stopped_ = Stop::UndefinedCode;
            return false;
        }
        // The codes widen once the next entry needs another bit (at once, for a code size of 0
        // or 1, where the first entries lie past the first width).
        if (nextCode_ >= (1u << width_) && width_ < 12) ++width_;
        previous_ = code;
        hasPrevious_ = true;

        // The string from its end back: entries above the literals each add their suffix. One
        // that runs past the row goes whole into the pending bytes.
        const std::uint32_t length = length_[code];
        const bool spills = length > count - i;
        std::uint8_t* end = spills ? pending_ + length : out + i + length;
        unsigned c = code;
        while (c >= clear_) {
            *--end = suffix_[c];
            c = prefix_[c];
        }
        *--end = static_cast<std::uint8_t>(c);
        if (spills) {
            pendingAt_ = count - i;
            pendingEnd_ = length;
            std::memcpy(out + i, pending_, pendingAt_);
            i = count;
        } else {
            i += length;
        }
    }
    return true;
}

}  // namespace spi
