#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include <windows.h>

#include "plugins/PluginHelper.h"
#include "plugins/PluginInput.h"

namespace plugins {

// The file's bytes in a section that the helpers map, made at the first plug-in in a helper
// that is offered them and kept for the others: whole 8 KiB units, the tail zeroed, as in the
// program.
class SharedInput {
public:
    SharedInput(const std::uint8_t* data, std::int32_t size) : data_(data), size_(size) {}
    ~SharedInput() {
        for (PluginHelper* helper : givenTo_) helper->ForgetData();  // the handle's value may come again
        if (section_) CloseHandle(section_);
    }
    SharedInput(const SharedInput&) = delete;
    SharedInput& operator=(const SharedInput&) = delete;

    HANDLE Section() {
        if (section_ || failed_) return section_;
        const std::uint64_t length = static_cast<std::uint64_t>(std::max(size_, 1));
        bytes_ = (length + BufferGranule - 1) / BufferGranule * BufferGranule;
        section_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, static_cast<DWORD>(bytes_ >> 32),
                                      static_cast<DWORD>(bytes_), nullptr);
        void* view = section_ ? MapViewOfFile(section_, FILE_MAP_WRITE, 0, 0, 0) : nullptr;
        if (!view) {
            if (section_) CloseHandle(section_);
            section_ = nullptr;
            failed_ = true;
            return nullptr;
        }
        std::memcpy(view, data_, static_cast<std::size_t>(std::max(size_, 0)));  // a new section is zeros
        UnmapViewOfFile(view);
        return section_;
    }
    std::uint64_t Bytes() const { return bytes_; }
    void GivenTo(PluginHelper& helper) {
        if (std::find(givenTo_.begin(), givenTo_.end(), &helper) == givenTo_.end()) givenTo_.push_back(&helper);
    }

private:
    const std::uint8_t* data_;
    std::int32_t size_;
    HANDLE section_ = nullptr;
    std::uint64_t bytes_ = 0;
    bool failed_ = false;
    std::vector<PluginHelper*> givenTo_;
};

}  // namespace plugins
