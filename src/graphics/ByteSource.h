#pragma once
#include <cstddef>
#include <cstdint>

namespace graphics {

// Where a reader takes a file's bytes from: the file itself (ui::FileSource) or memory. Readers
// ask for the parts they need, so a big picture is never held twice.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t Size() const = 0;
    // Copies count bytes from offset on into dest; offset + count never exceeds Size(). A source
    // that cannot deliver them (a file that shrank) throws with its message.
    virtual void Read(std::uint64_t offset, std::uint8_t* dest, std::size_t count) = 0;
};

// Bytes already in memory.
class MemorySource final : public ByteSource {
public:
    MemorySource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint64_t Size() const override { return size_; }
    void Read(std::uint64_t offset, std::uint8_t* dest, std::size_t count) override;

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

// A stretch of a source read in pieces of at most a fixed size, for decoders that walk through
// data front to back: only that much is held at a time.
class ByteWindow {
public:
    // The bytes [begin, begin + length) of source, held capacity bytes (at least 256) at a time.
    ByteWindow(ByteSource& source, std::uint64_t begin, std::uint64_t length, std::size_t capacity);
    ~ByteWindow();
    ByteWindow(const ByteWindow&) = delete;
    ByteWindow& operator=(const ByteWindow&) = delete;

    // Makes the next `count` bytes (at most the capacity) lie together at Data(), as far as the
    // stretch has them; returns how many do.
    std::size_t Ensure(std::size_t count);
    const std::uint8_t* Data() const { return buffer_ + start_; }
    std::size_t Available() const { return end_ - start_; }
    // What the stretch still has: the bytes at Data() and those not read yet.
    std::uint64_t Remaining() const { return Available() + left_; }
    void Consume(std::size_t count) { start_ += count; }

private:
    ByteSource& source_;
    std::uint64_t next_, left_;  // where the next read starts and how much the stretch has after it
    std::uint8_t* buffer_;
    std::size_t capacity_, start_ = 0, end_ = 0;
};

}  // namespace graphics
