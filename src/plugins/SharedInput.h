#pragma once
// The file's bytes in a section that the helpers map: whole 8 KiB units, the tail zeroed, as
// the program hands them to its own plug-ins.
#include <algorithm>
#include <cstdint>
#include <vector>

#include <windows.h>

#include "plugins/PluginHelper.h"

namespace plugins {

class SharedInput {
public:
    // Bytes that lie elsewhere: copied into a section when a helper first needs them.
    SharedInput(const std::uint8_t* data, std::int32_t size) : data_(data), size_(size) {}
    // Bytes still to come: Room gives the section's own memory to read them into.
    SharedInput() = default;
    ~SharedInput();
    SharedInput(const SharedInput&) = delete;
    SharedInput& operator=(const SharedInput&) = delete;

    // Memory for size bytes in a new section, zeroed past them; null when there is none.
    std::uint8_t* Room(std::size_t size);
    // The section holding the bytes, made now if need be; null when it cannot be made.
    HANDLE Section();
    std::uint64_t Bytes() const { return bytes_; }
    const std::uint8_t* Data() const { return data_; }
    // The helper maps the section: it forgets it when the section goes (its handle value may
    // come again).
    void GivenTo(PluginHelper& helper) {
        if (std::find(givenTo_.begin(), givenTo_.end(), &helper) == givenTo_.end()) givenTo_.push_back(&helper);
    }

private:
    std::uint8_t* MapNew(std::size_t size);

    const std::uint8_t* data_ = nullptr;
    std::int32_t size_ = 0;
    HANDLE section_ = nullptr;
    std::uint8_t* view_ = nullptr;
    std::uint64_t bytes_ = 0;
    bool failed_ = false;
    std::vector<PluginHelper*> givenTo_;
};

}  // namespace plugins
