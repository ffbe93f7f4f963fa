/*
 * Keeps a file's bytes in one shared memory section, made at once by Room or on first need by
 * Section, which copies them in.
 */
#include "plugins/SharedInput.h"

#include <cstring>

#include "plugins/PluginInput.h"

namespace plugins {

SharedInput::~SharedInput() {
    // The helpers compare handle values, so they forget this one before it is closed.
    for (PluginHelper* helper : givenTo_) helper->ForgetData();
    if (view_) UnmapViewOfFile(view_);
    if (section_) CloseHandle(section_);
}

std::uint8_t* SharedInput::MapNew(std::size_t size) {
    // An empty file still gets one unit, as a section cannot have zero length; 8193 bytes get
    // 16384.
    const std::uint64_t length = std::max<std::uint64_t>(size, 1);
    bytes_ = (length + BufferGranule - 1) / BufferGranule * BufferGranule;
    section_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, static_cast<DWORD>(bytes_ >> 32),
                                  static_cast<DWORD>(bytes_), nullptr);
    view_ = section_ ? static_cast<std::uint8_t*>(MapViewOfFile(section_, FILE_MAP_WRITE, 0, 0, 0)) : nullptr;
    if (!view_) {
        if (section_) CloseHandle(section_);
        section_ = nullptr;
        failed_ = true;
    }
    return view_;  // a new section is zeros
}

std::uint8_t* SharedInput::Room(std::size_t size) {
    if (size > 0x7FFFFFFF || !MapNew(size)) return nullptr;
    data_ = view_;
    size_ = static_cast<std::int32_t>(size);
    return view_;
}

HANDLE SharedInput::Section() {
    // A failed attempt is not repeated.
    if (section_ || failed_) return section_;
    if (!MapNew(static_cast<std::size_t>(std::max(size_, 0)))) return nullptr;
    std::memcpy(view_, data_, static_cast<std::size_t>(std::max(size_, 0)));
    return section_;
}

}  // namespace plugins
