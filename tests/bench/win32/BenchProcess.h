#pragma once
// What the Windows benchmarks share: the clock, a temporary folder for their pictures, and this
// program run again with other arguments (a process of its own, whose peak memory is one task's).
#include <string>

#include "ui/Win.h"

namespace bench {

// Milliseconds of the performance counter.
inline double Now() {
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(count.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// A new folder in the temporary folder, named after the benchmark.
inline std::string TempFolder(const std::wstring& prefix) {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    for (unsigned n = GetTickCount();; ++n) {
        const std::wstring path = std::wstring(base) + prefix + std::to_wstring(n);
        if (CreateDirectoryW(path.c_str(), nullptr)) return ui::Narrow(path);
    }
}

inline std::string ThisProgram() {
    wchar_t path[MAX_PATH * 2];
    GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
    return ui::Narrow(path);
}

// Runs this program with the arguments (already quoted as needed) and returns what it prints,
// without its last line end.
inline std::string RunThisProgram(const std::wstring& arguments) {
    std::wstring command = L"\"" + ui::Wide(ThisProgram()) + L"\" " + arguments;
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    HANDLE readEnd, writeEnd;
    CreatePipe(&readEnd, &writeEnd, &inherit, 0);
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup = {sizeof(startup)};
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        CloseHandle(readEnd);
        CloseHandle(writeEnd);
        return "(could not start)";
    }
    CloseHandle(writeEnd);
    std::string output;
    char buffer[256];
    DWORD got = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) output.append(buffer, got);
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    CloseHandle(readEnd);
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
    return output;
}

}  // namespace bench
