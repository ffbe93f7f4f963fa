#include "graphics/JpegDcPicture.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include "graphics/GreyPalette.h"

namespace graphics::jpegdc {

namespace {

// Codes up to this long resolve in one look-up.
constexpr int LookBits = 11;
constexpr int BlocksInMcuLimit = 10;  // what any decoder is built for; more is a damaged header
constexpr int EndOfBlock = 64;
constexpr std::size_t WindowBytes = 64 * 1024;  // for data in memory, copied through a window

// One Huffman table, ready for decoding.
struct Decoder {
    // Indexed by the next LookBits bits.
    // DC tables: the code's length | its symbol (the magnitude's size) << 5; 0 where the code
    // is longer.
    // AC tables: as many codes as start in those bits, each but the last with its magnitude
    // bits there too, and stopping after an end of block: the bits they take with the last one's
    // magnitude (at most LookBits + 15) | how far they move the coefficient index << 5 (64 or
    // more when the block ends) | how far the ones before the last move it << 13 (they only
    // belong to this block if that leaves the index below 64; 255 where the first code is
    // longer, so the test always fails).
    std::array<std::uint32_t, 1 << LookBits> Fast{};
    // Canonical decoding of any code: the largest code of each length (-1 for none), and the
    // index in Symbols of that length's first symbol less its first code.
    std::array<std::int32_t, 17> MaxCode{};
    std::array<std::int32_t, 17> Offset{};
    std::array<std::uint8_t, 256> Symbols{};
};

// How far an AC symbol (zero run << 4 | magnitude size) moves the coefficient index: past the
// zeros and the coefficient; 16 for sixteen zeros; to the end for the end-of-block code.
int Advance(int symbol) {
    const int run = symbol >> 4, size = symbol & 15;
    if (size) return run + 1;
    return run == 15 ? 16 : EndOfBlock;
}

// Turns an AC table's look-ups of one code each (length | symbol << 5) into look-ups of as many
// as the bits hold.
void ChainCodes(std::array<std::uint32_t, 1 << LookBits>& fast) {
    constexpr unsigned Mask = (1u << LookBits) - 1;
    const std::array<std::uint32_t, 1 << LookBits> single = fast;
    for (unsigned bits = 0; bits <= Mask; ++bits) {
        int used = 0, moved = 0, movedBefore = 0;
        while (used < LookBits) {
            const std::uint32_t code = single[(bits << used) & Mask];  // zeros shifted in at the end
            const int length = static_cast<int>(code & 31);
            if (!code || length > LookBits - used) break;  // the code does not end inside the bits
            const int symbol = static_cast<int>(code >> 5);
            movedBefore = moved;
            moved += Advance(symbol);
            used += length + (symbol & 15);
            if (Advance(symbol) == EndOfBlock) break;
        }
        fast[bits] = used ? static_cast<std::uint32_t>(used | moved << 5 | movedBefore << 13) : 255u << 13;
    }
}

// False where the counts make no prefix code (more codes of a length than fit, counting the
// all-ones code, which JPEG never uses), hold more than 256 codes, or a DC size passes 15.
bool Build(const HuffmanTable& given, bool dc, Decoder& t) {
    int total = 0;
    for (int length = 1; length <= 16; ++length) total += given.Counts[length];
    if (total > 256) return false;
    t.Symbols = given.Symbols;
    std::int32_t code = 0;
    int index = 0;
    for (int length = 1; length <= 16; ++length) {
        const int count = given.Counts[length];
        t.Offset[length] = index - code;
        t.MaxCode[length] = count ? code + count - 1 : -1;
        for (int i = 0; i < count; ++i, ++code, ++index) {
            if (code >= (std::int32_t{1} << length)) return false;  // no room left at this length
            const int symbol = given.Symbols[index];
            if (dc && symbol > 15) return false;
            if (length > LookBits) continue;
            const int first = code << (LookBits - length), last = (code + 1) << (LookBits - length);
            std::fill(t.Fast.begin() + first, t.Fast.begin() + last, static_cast<std::uint32_t>(length | symbol << 5));
        }
        if (code >= (std::int32_t{1} << length)) return false;  // the all-ones code was used
        code <<= 1;
    }
    if (!dc) ChainCodes(t.Fast);
    return true;
}

// True when one of the word's bytes is 0xFF (a zero byte of its complement).
bool HasFF(std::uint64_t word) {
    const std::uint64_t inverse = ~word;
    return ((inverse - 0x0101010101010101ull) & ~inverse & 0x8080808080808080ull) != 0;
}

// Where a BitReader is in the scan's data.
struct BitState {
    std::uint64_t Acc = 0;  // the next bits, from the top down
    int Count = 0;          // how many of them there are
    int Padded = 0;         // how many of those are zeros from past the data
    const std::uint8_t* P = nullptr;  // the window's bytes not yet taken
    const std::uint8_t* End = nullptr;
    bool AtMarker = false;  // P is at a marker or the end of the data
};

struct Bytes {
    const std::uint8_t* Begin;
    const std::uint8_t* End;
};

// Moves the window past the bytes taken; it then holds at least 8 more unless the data end.
// The reader's state never has its address taken, not even here, so the compiler keeps it in
// registers: this and Restarted take and give values.
[[gnu::noinline]] Bytes NextBytes(ByteWindow& window, const std::uint8_t* taken) {
    window.Consume(static_cast<std::size_t>(taken - window.Data()));
    window.Ensure(8);
    return Bytes{window.Data(), window.Data() + window.Available()};
}

// The state after the restart marker that must end the interval just decoded (only the bits
// that fill its last byte may be left), or nothing.
[[gnu::noinline]] std::optional<BitState> Restarted(BitState s, ByteWindow& window, int number) {
    if (s.Count < s.Padded || s.Count - s.Padded >= 8) return std::nullopt;
    const auto enough = [&] {
        if (s.End - s.P < 2) {
            const Bytes next = NextBytes(window, s.P);
            s.P = next.Begin;
            s.End = next.End;
        }
        return s.End - s.P >= 2;
    };
    while (enough() && s.P[0] == 0xFF && s.P[1] == 0xFF) ++s.P;  // 0xFF fill bytes may come first
    if (!enough() || s.P[0] != 0xFF || s.P[1] != 0xD0 + number) return std::nullopt;
    return BitState{0, 0, 0, s.P + 2, s.End, false};
}

// The scan's bits, with stuffed zero bytes taken out. Past a marker or the end of the data it
// gives zeros, and counts them, so a decode that needed them shows as an overrun.
class BitReader {
public:
    explicit BitReader(ByteWindow& data) : data_(data) {
        data_.Ensure(8);
        s_.P = data_.Data();
        s_.End = s_.P + data_.Available();
    }
    ~BitReader() { data_.Consume(static_cast<std::size_t>(s_.P - data_.Data())); }
    BitReader(const BitReader&) = delete;
    BitReader& operator=(const BitReader&) = delete;

    // At least 32 bits are ready after this.
    void Ensure32() {
        if (s_.Count < 32) Refill();
    }
    // As many bits as a refill gives (at least 56): refilling before each look-up, which mostly
    // takes one branch the same way, is quicker than a test that goes either way.
    void EnsureMost() {
        if (s_.Count < 57) Refill();
    }
    std::uint32_t Peek(int n) const { return static_cast<std::uint32_t>(s_.Acc >> (64 - n)); }
    void Skip(int n) {
        s_.Acc <<= n;
        s_.Count -= n;
    }
    bool Overrun() const { return s_.Count < s_.Padded; }
    bool Restart(int number) {
        const std::optional<BitState> after = Restarted(s_, data_, number);
        if (after) s_ = *after;
        return after.has_value();
    }

private:
    [[gnu::always_inline]] void Refill() {
        if (!s_.AtMarker && s_.End - s_.P >= 8) {
            std::uint64_t word;
            std::memcpy(&word, s_.P, sizeof word);
            word = __builtin_bswap64(word);  // the file's bytes from the top down (x86 is little-endian)
            if (!HasFF(word)) {
                // Takes the whole bytes that fit; the bits of a part byte below Count are that
                // byte's own, so taking it again later changes nothing.
                s_.Acc |= word >> s_.Count;
                s_.P += (63 - s_.Count) >> 3;
                s_.Count |= 56;
                return;
            }
        }
        // A byte at a time near 0xFF bytes, markers and the window's end.
        while (s_.Count <= 56) {
            if (!s_.AtMarker && s_.End - s_.P < 2) {
                const Bytes next = NextBytes(data_, s_.P);
                s_.P = next.Begin;
                s_.End = next.End;
            }
            if (s_.AtMarker || s_.P == s_.End) {
                s_.AtMarker = true;
                s_.Count += 8;
                s_.Padded += 8;
                continue;
            }
            const std::uint8_t byte = *s_.P;
            if (byte == 0xFF) {
                if (s_.End - s_.P < 2 || s_.P[1] != 0x00) {  // a marker, not a stuffed 0xFF
                    s_.AtMarker = true;
                    continue;
                }
                s_.P += 2;
            } else {
                ++s_.P;
            }
            s_.Acc |= std::uint64_t{byte} << (56 - s_.Count);
            s_.Count += 8;
        }
    }

    ByteWindow& data_;
    BitState s_;
};

// One code, the slow way, from the next 16 bits: its symbol | its length << 8, or -1 for bits
// that start no code of the table.
int DecodeSlowly(std::uint32_t next16, const Decoder& t) {
    for (int length = 1; length <= 16; ++length) {
        const auto code = static_cast<std::int32_t>(next16 >> (16 - length));
        if (code <= t.MaxCode[length]) return t.Symbols[static_cast<std::size_t>(t.Offset[length] + code)] | length << 8;
    }
    return -1;
}

// The same, taking the code's bits; -1 leaves them.
int TakeSlowly(BitReader& bits, const Decoder& t) {
    const int decoded = DecodeSlowly(bits.Peek(16), t);
    if (decoded < 0) return -1;
    bits.Skip(decoded >> 8);
    return decoded & 255;
}

// A magnitude of `size` bits as the signed value it codes.
int Extend(std::uint32_t raw, int size) {
    const int value = static_cast<int>(raw);
    return value < (1 << (size - 1)) ? value - (1 << size) + 1 : value;
}

// One block: its DC difference added to `dc`; the AC coefficients stepped over.
bool DecodeBlock(BitReader& bits, const Decoder& dcTable, const Decoder& acTable, int& dc) {
    bits.Ensure32();  // a code of at most 16 bits and a magnitude of at most 15
    int size;
    if (const unsigned entry = dcTable.Fast[bits.Peek(LookBits)]) {
        bits.Skip(static_cast<int>(entry & 31));
        size = static_cast<int>(entry >> 5);
    } else if ((size = TakeSlowly(bits, dcTable)) < 0) {
        return false;
    }
    if (size) {
        const int difference = Extend(bits.Peek(size), size);
        bits.Skip(size);
        // A damaged file may add up past the int's range: wrap as two's complement does.
        dc = static_cast<int>(static_cast<unsigned>(dc) + static_cast<unsigned>(difference));
    }
    for (int k = 1; k < EndOfBlock;) {
        bits.EnsureMost();  // codes and magnitudes: at most LookBits + 15 bits, or 31 for one
        const std::uint32_t entry = acTable.Fast[bits.Peek(LookBits)];
        if (k + static_cast<int>(entry >> 13) < EndOfBlock) {
            bits.Skip(static_cast<int>(entry & 31));
            k += static_cast<int>((entry >> 5) & 255);
            continue;
        }
        const int symbol = TakeSlowly(bits, acTable);
        if (symbol < 0) return false;
        bits.Skip(symbol & 15);
        k += Advance(symbol);
    }
    return true;
}

// The block's mean as a sample. The coefficient and the table entry are kept in 16 bits and the
// result wraps at 10 bits before it is clamped, as in libjpeg's decoder at this scale, so both
// show the same picture even for a damaged file.
std::uint8_t Sample(int dc, std::uint16_t quant) {
    const int value = (static_cast<std::int16_t>(dc) * static_cast<std::int16_t>(quant) + 4) >> 3;
    const int wrapped = ((value + 512) & 1023) - 512;
    return static_cast<std::uint8_t>(std::clamp(wrapped + 128, 0, 255));
}

// YCbCr to RGB as JFIF defines it, in 16-bit fixed point rounded as libjpeg rounds.
struct YccTables {
    std::array<int, 256> CrToR, CbToB, CrToG, CbToG;  // CrToG and CbToG still scaled
};

const YccTables& Ycc() {
    static const YccTables tables = [] {
        YccTables t;
        constexpr auto Fix = [](double x) { return static_cast<int>(x * 65536 + 0.5); };
        constexpr int Half = 1 << 15;
        for (int i = 0; i < 256; ++i) {
            const int x = i - 128;
            t.CrToR[i] = (Fix(1.40200) * x + Half) >> 16;
            t.CbToB[i] = (Fix(1.77200) * x + Half) >> 16;
            t.CrToG[i] = -Fix(0.71414) * x;
            t.CbToG[i] = -Fix(0.34414) * x + Half;
        }
        return t;
    }();
    return tables;
}

std::uint8_t Clamped(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); }

// A component as it is decoded: its tables, and the samples of the MCU row at hand (`Across`
// blocks in each of the component's block rows).
struct Plane {
    const Component* Of = nullptr;
    Decoder DcCodes, AcCodes;
    int Across = 0;
    std::vector<std::uint8_t> Samples;
    int Dc = 0;  // the last block's DC coefficient, which the next one's is coded against
};

// The picture's rows of one MCU row: `rows` of them from `y` on, in planes ordered by channel
// (Y, Cb, Cr), colour that covers several pixels repeated (through the `spread` buffers).
void PutRows(const std::array<const Plane*, 3>& channels, int maxH, int maxV, int y, int rows,
             std::array<std::vector<std::uint8_t>, 3>& spread, TBitmap& out) {
    const int width = out.Width();
    const YccTables& ycc = Ycc();
    for (int row = 0; row < rows; ++row) {
        std::uint8_t* to = out.Scanline(y + row);
        const std::uint8_t* from[3];
        for (int ch = 0; ch < 3; ++ch) {
            const Plane& plane = *channels[static_cast<std::size_t>(ch)];
            const int repeat = maxH / plane.Of->H;
            const std::uint8_t* samples =
                &plane.Samples[static_cast<std::size_t>(row / (maxV / plane.Of->V) * plane.Across)];
            from[ch] = samples;
            if (repeat == 1) continue;
            std::uint8_t* wide = spread[static_cast<std::size_t>(ch)].data();
            for (int x = 0; x < width; x += repeat, ++samples) std::fill_n(wide + x, repeat, *samples);
            from[ch] = wide;
        }
        for (int x = 0; x < width; ++x, to += 3) {
            const int luma = from[0][x], cb = from[1][x], cr = from[2][x];
            to[0] = Clamped(luma + ycc.CbToB[cb]);
            to[1] = Clamped(luma + ((ycc.CbToG[cb] + ycc.CrToG[cr]) >> 16));
            to[2] = Clamped(luma + ycc.CrToR[cr]);
        }
    }
}

}  // namespace

std::optional<Frame> FrameOf(const jpeg_decompress_struct& c) {
    const bool grey = c.jpeg_color_space == JCS_GRAYSCALE && c.num_components == 1;
    const bool ycc = c.jpeg_color_space == JCS_YCbCr && c.num_components == 3;
    if ((!grey && !ycc) || c.progressive_mode || c.arith_code || c.data_precision != 8 ||
        c.comps_in_scan != c.num_components || c.Ss != 0 || c.Se != DCTSIZE2 - 1 || c.Ah != 0 || c.Al != 0)
        return std::nullopt;
    Frame frame;
    frame.Width = static_cast<int>(c.image_width);
    frame.Height = static_cast<int>(c.image_height);
    frame.Count = c.comps_in_scan;
    frame.RestartInterval = c.restart_interval;
    const auto copy = [](const JHUFF_TBL& from, HuffmanTable& to) {
        std::copy(std::begin(from.bits), std::end(from.bits), to.Counts.begin());
        std::copy(std::begin(from.huffval), std::end(from.huffval), to.Symbols.begin());
    };
    for (int i = 0; i < c.comps_in_scan; ++i) {
        const jpeg_component_info& info = *c.cur_comp_info[i];
        // The header reader keeps table numbers as the file gives them; the decoder checks them.
        if (info.quant_tbl_no < 0 || info.quant_tbl_no >= NUM_QUANT_TBLS || info.dc_tbl_no < 0 ||
            info.dc_tbl_no >= NUM_HUFF_TBLS || info.ac_tbl_no < 0 || info.ac_tbl_no >= NUM_HUFF_TBLS)
            return std::nullopt;
        const JQUANT_TBL* quant = c.quant_tbl_ptrs[info.quant_tbl_no];
        const JHUFF_TBL* dc = c.dc_huff_tbl_ptrs[info.dc_tbl_no];
        const JHUFF_TBL* ac = c.ac_huff_tbl_ptrs[info.ac_tbl_no];
        if (!quant || !dc || !ac) return std::nullopt;
        Component& component = frame.Components[static_cast<std::size_t>(i)];
        component.H = info.h_samp_factor;
        component.V = info.v_samp_factor;
        component.Channel = info.component_index;
        component.DcQuant = quant->quantval[0];
        copy(*dc, component.Dc);
        copy(*ac, component.Ac);
    }
    return frame;
}

bool ReadDcPicture(const Frame& frame, const std::uint8_t* data, std::size_t size, TBitmap& picture) {
    MemorySource memory(data, size);
    ByteWindow scan(memory, 0, size, WindowBytes);
    return ReadDcPicture(frame, scan, picture);
}

bool ReadDcPicture(const Frame& frame, ByteWindow& scan, TBitmap& picture) {
    if ((frame.Count != 1 && frame.Count != 3) || frame.Width < 1 || frame.Height < 1) return false;
    const bool grey = frame.Count == 1;

    // A lone component's scan is one block per MCU, whatever its sampling factors.
    int maxH = 1, maxV = 1, blocksInMcu = 0;
    for (int c = 0; c < frame.Count; ++c) {
        const Component& component = frame.Components[c];
        if (component.H < 1 || component.H > 4 || component.V < 1 || component.V > 4) return false;
        maxH = std::max(maxH, grey ? 1 : component.H);
        maxV = std::max(maxV, grey ? 1 : component.V);
        blocksInMcu += grey ? 1 : component.H * component.V;
    }
    if (blocksInMcu > BlocksInMcuLimit) return false;

    std::vector<Plane> planes(static_cast<std::size_t>(frame.Count));
    const int mcusAcross = (frame.Width + 8 * maxH - 1) / (8 * maxH);
    const int mcuRows = (frame.Height + 8 * maxV - 1) / (8 * maxV);
    std::array<const Plane*, 3> byChannel{};
    for (int c = 0; c < frame.Count; ++c) {
        const Component& component = frame.Components[c];
        Plane& plane = planes[static_cast<std::size_t>(c)];
        plane.Of = &component;
        const int h = grey ? 1 : component.H, v = grey ? 1 : component.V;
        if (maxH % h || maxV % v) return false;  // colour that covers a fraction of a pixel
        if (!Build(component.Dc, true, plane.DcCodes) || !Build(component.Ac, false, plane.AcCodes)) return false;
        if (component.Channel < 0 || component.Channel >= frame.Count || byChannel[component.Channel]) return false;
        byChannel[component.Channel] = &plane;
        plane.Across = mcusAcross * h;
        plane.Samples.resize(static_cast<std::size_t>(plane.Across) * v);
    }

    // Every block takes at least two bits (a DC code and an end of block or a coefficient):
    // data too short for that is cut short, whatever picture size the header claims.
    if (scan.Remaining() * 8 < std::uint64_t(mcusAcross) * std::uint64_t(mcuRows) * blocksInMcu * 2) return false;

    const int width = (frame.Width + 7) / 8, height = (frame.Height + 7) / 8;
    TBitmap out(grey ? PixelFormat::pf8bit : PixelFormat::pf24bit);
    if (grey) out.SetPalette(GreyPalette(256));
    out.SetSize(width, height);  // checks the size against the bitmap's limits

    BitReader bits(scan);
    unsigned untilRestart = frame.RestartInterval;
    int restartNumber = 0;
    // As wide as the MCUs: the last repeat may pass the picture's edge.
    std::array<std::vector<std::uint8_t>, 3> spread;
    if (!grey)
        for (auto& row : spread) row.resize(static_cast<std::size_t>(mcusAcross) * maxH);
    for (int mcuRow = 0; mcuRow < mcuRows; ++mcuRow) {
        for (int mcu = 0; mcu < mcusAcross; ++mcu) {
            if (frame.RestartInterval) {
                if (untilRestart == 0) {
                    if (!bits.Restart(restartNumber)) return false;
                    restartNumber = (restartNumber + 1) & 7;
                    untilRestart = frame.RestartInterval;
                    for (Plane& plane : planes) plane.Dc = 0;
                }
                --untilRestart;
            }
            for (Plane& plane : planes) {
                const int h = grey ? 1 : plane.Of->H, v = grey ? 1 : plane.Of->V;
                for (int y = 0; y < v; ++y) {
                    std::uint8_t* sample = &plane.Samples[static_cast<std::size_t>(y * plane.Across + mcu * h)];
                    for (int x = 0; x < h; ++x) {
                        if (!DecodeBlock(bits, plane.DcCodes, plane.AcCodes, plane.Dc)) return false;
                        sample[x] = Sample(plane.Dc, plane.Of->DcQuant);
                    }
                }
            }
            if (bits.Overrun()) return false;
        }
        const int y = mcuRow * maxV, rows = std::min(maxV, height - y);
        if (grey) {
            std::copy_n(planes[0].Samples.begin(), width, out.Scanline(y));
        } else {
            PutRows(byChannel, maxH, maxV, y, rows, spread, out);
        }
    }
    picture.Take(std::move(out));
    return true;
}

}  // namespace graphics::jpegdc
