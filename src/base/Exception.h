#pragma once
#include <stdexcept>
#include <string>

namespace base {

// A failure the user sees: its text is the message shown in the error box (UTF-8).
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

// The system refused to create a resource (a bitmap too large for the process and the like).
class OutOfResources : public Exception {
public:
    OutOfResources() : Exception("システム リソースが足りません") {}
};

}  // namespace base
