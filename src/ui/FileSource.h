#pragma once
#include <memory>
#include <string>
#include <type_traits>

#include "graphics/ByteSource.h"
#include "ui/Win.h"

namespace ui {

// A file read in the parts a reader asks for, opened for reading with others allowed to read but
// not write. Opening fails with "ファイル %s は開けません"; a read the file cannot satisfy (it
// shrank meanwhile) with "ストリームからの読み込みエラー".
class FileSource final : public graphics::ByteSource {
public:
    explicit FileSource(const std::string& name);
    std::uint64_t Size() const override { return size_; }
    void Read(std::uint64_t offset, std::uint8_t* dest, std::size_t count) override;

private:
    struct Closer {
        void operator()(HANDLE h) const { CloseHandle(h); }
    };
    std::unique_ptr<std::remove_pointer_t<HANDLE>, Closer> file_;
    std::uint64_t size_ = 0;
};

}  // namespace ui
