#pragma once
// Progress reported a band of rows at a time, as every bundled decoder reports it: often enough
// for a progress bar and a stop, rarely enough to cost nothing.
#include <cstdint>

namespace core {

// Rows between progress reports.
constexpr std::uint32_t BandRows = 64;

// Whoever wants to know how far a decode has come.
class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    // Before each band of rows, done out of total, and (total, total) at the end; false asks the
    // decoder to stop.
    virtual bool Progress(int done, int total) noexcept = 0;
};

// Reports the start of each band of rows once the rows before it are done.
class BandProgress {
public:
    BandProgress(ProgressSink& sink, std::uint32_t total) : sink_(sink), total_(total) {}
    // Every band that starts at or before done; false when the sink asks to stop.
    bool UpTo(std::uint64_t done) {
        for (; next_ <= done && next_ < total_; next_ += BandRows)
            if (!sink_.Progress(static_cast<int>(next_), static_cast<int>(total_))) return false;
        return true;
    }
    // The end: (total, total); false when the sink asks to stop even so.
    bool End() { return sink_.Progress(static_cast<int>(total_), static_cast<int>(total_)); }

private:
    ProgressSink& sink_;
    std::uint32_t total_;
    std::uint64_t next_ = 0;
};

}  // namespace core
