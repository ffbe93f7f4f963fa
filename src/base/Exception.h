#pragma once
#include <stdexcept>
#include <string>

namespace base {

// A failure the user sees: its text is the message shown in the error box (UTF-8).
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

// A message with a file name in place of its "%s".
inline std::string WithFileName(std::string pattern, const std::string& name) {
    if (const auto at = pattern.find("%s"); at != std::string::npos) pattern.replace(at, 2, name);
    return pattern;
}

// The system refused to create a resource (a bitmap too large for the process and the like).
class OutOfResources : public Exception {
public:
    OutOfResources() : Exception("システム リソースが足りません") {}
};

}  // namespace base
