#pragma once
// GIF's LZW: a frame's codes, packed least significant bit first into sub-blocks, turned into
// pixel values row by row. Each code's string is written straight into the row from its last
// byte back along the table's chain, so every pixel costs one step; a string that runs past the
// row's end is kept for the next row. The table holds each entry's length, so a string is walked
// once (giflib walks it twice, once more for its first byte).
#include <cstddef>
#include <cstdint>

namespace spi {

class GifLzw {
public:
    // The next sub-block's bytes; false when there are no more.
    using NextBlock = bool (*)(void* context, const std::uint8_t*& data, std::size_t& size);

    // minimumCodeSize: the data's first byte; pixel values are bytes, so at most 8 (0 works as
    // giflib reads it: one value, codes starting 1 bit wide).
    GifLzw(int minimumCodeSize, NextBlock next, void* context);
    bool Valid() const { return clear_ != 0; }

    // Why the last Row stopped short.
    enum class Stop { None, EndCode, NoMoreData, UndefinedCode };

    // The next count pixel values into out. False when the data ends (its end code or its last
    // block) or breaks (a code the table does not hold yet; giflib makes up a string for it and
    // goes on) before they are all there: how much of out was written is then unknown.
    bool Row(std::uint8_t* out, std::uint32_t count);
    Stop Stopped() const { return stopped_; }

private:
    static constexpr int MaxCodes = 4096;

    // What every code reads and changes. Row keeps both in locals while it decodes and puts them
    // back when it returns: its pixel stores are bytes, which may alias anything, so fields
    // reached through this would be read again from memory after each one.
    struct BitReader {
        const std::uint8_t* Block = nullptr;
        std::size_t Left = 0;  // bytes of the block not yet taken
        std::uint32_t Bits = 0;
        int Count = 0;  // of Bits
    };
    struct CodeTable {
        unsigned Width = 0, Next = 0, Previous = 0;
        bool HasPrevious = false;
    };

    NextBlock next_;
    void* context_;
    BitReader reader_;
    unsigned clear_ = 0;
    CodeTable table_, afterClear_;  // afterClear_: the table as a clear code leaves it
    std::uint16_t prefix_[MaxCodes];
    std::uint8_t suffix_[MaxCodes];
    std::uint8_t first_[MaxCodes];
    std::uint16_t length_[MaxCodes];
    // The end of a string that ran past the last row.
    std::uint8_t pending_[MaxCodes];
    std::uint32_t pendingAt_ = 0, pendingEnd_ = 0;
    Stop stopped_ = Stop::None;
};

}  // namespace spi
