#include "gif/GifLzw.h"

#include <cstring>

namespace spi {

GifLzw::GifLzw(int minimumCodeSize, NextBlock next, void* context) : next_(next), context_(context) {
    if (minimumCodeSize < 0 || minimumCodeSize > 8) return;
    clear_ = 1u << minimumCodeSize;
    for (unsigned c = 0; c < clear_; ++c) {
        suffix_[c] = first_[c] = static_cast<std::uint8_t>(c);
        length_[c] = 1;
    }
    afterClear_.Width = static_cast<unsigned>(minimumCodeSize) + 1;
    afterClear_.Next = clear_ + 2;
    table_ = afterClear_;
}

bool GifLzw::Row(std::uint8_t* out, std::uint32_t count) {
    if (!Valid()) return false;
    std::uint32_t i = 0;
    while (pendingAt_ < pendingEnd_ && i < count) out[i++] = pending_[pendingAt_++];

    // Every way out of the loop below passes the store of these at its end.
    BitReader r = reader_;
    CodeTable t = table_;
    const unsigned clear = clear_;
    Stop stop = Stop::None;
    while (i < count) {
        // The next code, least significant bits first, taking whole bytes from the blocks.
        while (r.Count < static_cast<int>(t.Width)) {
            if (r.Left == 0) {
                const std::uint8_t* data = r.Block;
                std::size_t size = r.Left;
                const bool more = next_(context_, data, size);
                r.Block = data, r.Left = size;
                if (!more) break;
                continue;
            }
            r.Bits |= std::uint32_t{*r.Block++} << r.Count;
            --r.Left;
            r.Count += 8;
        }
        if (r.Count < static_cast<int>(t.Width)) {
            stop = Stop::NoMoreData;
            break;
        }
        const unsigned code = r.Bits & ((1u << t.Width) - 1);
        r.Bits >>= t.Width;
        r.Count -= static_cast<int>(t.Width);

        if (code == clear) {
            t = afterClear_;
            continue;
        }
        if (code == clear + 1) {  // the end, before the row's
            stop = Stop::EndCode;
            break;
        }
        if (code < t.Next) {
            if (t.HasPrevious && t.Next < MaxCodes) {
                prefix_[t.Next] = static_cast<std::uint16_t>(t.Previous);
                suffix_[t.Next] = first_[code];
                first_[t.Next] = first_[t.Previous];
                length_[t.Next] = static_cast<std::uint16_t>(length_[t.Previous] + 1);
                ++t.Next;
            }
        } else if (code == t.Next && t.HasPrevious && t.Next < MaxCodes) {
            // The string being defined: the last one and its own first byte.
            prefix_[t.Next] = static_cast<std::uint16_t>(t.Previous);
            suffix_[t.Next] = first_[t.Previous];
            first_[t.Next] = first_[t.Previous];
            length_[t.Next] = static_cast<std::uint16_t>(length_[t.Previous] + 1);
            ++t.Next;
        } else {
            stop = Stop::UndefinedCode;
            break;
        }
        // The codes widen once the next entry needs another bit (at once, for a code size of 0
        // or 1, where the first entries lie past the first width).
        if (t.Next >= (1u << t.Width) && t.Width < 12) ++t.Width;
        t.Previous = code;
        t.HasPrevious = true;

        // The string from its end back: entries above the literals each add their suffix. One
        // that runs past the row goes whole into the pending bytes.
        const std::uint32_t length = length_[code];
        const bool spills = length > count - i;
        std::uint8_t* end = spills ? pending_ + length : out + i + length;
        unsigned c = code;
        while (c >= clear) {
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
    reader_ = r;
    table_ = t;
    if (stop == Stop::None) return true;
    stopped_ = stop;
    return false;
}

}  // namespace spi
