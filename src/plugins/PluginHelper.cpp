/*
 * Runs plug-ins in a separate process and talks to it over a named pipe. Call sends a request as
 * one message, a Header followed by its payload, then reads messages until the expected answer
 * arrives. Call and ShareData begin with Start, which creates the process when none is held; Start
 * sets process_, pipe_ and event_ together and End clears them together. Once an exchange breaks
 * off midway, Lose ends the process, so a late answer cannot be read as the reply to a later
 * request.
 */
#include "plugins/PluginHelper.h"

#include <atomic>
#include <cstring>

#include "plugins/HelperWait.h"

namespace plugins {

using namespace helper;

namespace {

// The helper's first word: a helper that does not start within this is taken for one that
// cannot run here.
constexpr std::uint32_t HelloLimitMs = 20000;

// The process id tells running copies of the program apart and the counter tells calls within one
// copy apart, so two names cannot meet.
std::wstring PipeName() {
    static std::atomic<unsigned> count{0};
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    wchar_t name[128];
    swprintf(name, 128, L"\\\\.\\pipe\\Trapella-%lu-%u-%llx", GetCurrentProcessId(), count.fetch_add(1),
             static_cast<unsigned long long>(now.QuadPart));
    return name;
}

// The helpers end with the program, however it ends: a helper stuck in a plug-in would not
// notice its pipe closing.
HANDLE HelpersJob() {
    // Made once and never closed here: the system closes the last handle when the program ends,
    // and that closing is what kills the helpers.
    static const HANDLE job = [] {
        HANDLE made = CreateJobObjectW(nullptr, nullptr);
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        // Without the kill limit the job would serve no purpose, so it is dropped and Start goes
        // on without one.
        if (made && !SetInformationJobObject(made, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
            CloseHandle(made);
            made = nullptr;
        }
        return made;
    }();
    return job;
}

}  // namespace

bool PluginHelper::Start() {
    if (process_) return true;
    if (cannotStart_) return false;
    const std::wstring name = PipeName();
    // Only this program's own first instance: no other process can stand in for it.
    HANDLE server = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                     PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
                                     64 * 1024, 64 * 1024, 0, nullptr);
    // Pipe failures leave cannotStart_ unset, so a later call tries again; only a failed launch or
    // a missing Hello is final.
    if (server == INVALID_HANDLE_VALUE) return false;
    // The client end is opened here and inherited, so the helper needs only the handle's value and
    // never the pipe's name.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE client = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, &inherit, OPEN_EXISTING, 0, nullptr);
    if (client == INVALID_HANDLE_VALUE) {
        CloseHandle(server);
        return false;
    }
    // Only the pipe's end is inherited.
    SIZE_T attributeSize = 0;
    // This first call is expected to fail: it only reports how many bytes the list needs.
    InitializeProcThreadAttributeList(nullptr, 1, 0, &attributeSize);
    std::vector<std::uint8_t> attributeBytes(attributeSize);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeBytes.data());
    // The list keeps a pointer to client, not its value, so client must stay in place until the
    // list is deleted.
    const bool listed = InitializeProcThreadAttributeList(attributes, 1, 0, &attributeSize) &&
                        UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &client,
                                                  sizeof client, nullptr, nullptr);
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    if (listed) startup.lpAttributeList = attributes;
    wchar_t handle[32];
    // An inherited handle has the same value in the child, so its number can travel as text: 0x1A4
    // is passed as "1a4".
    swprintf(handle, 32, L"%llx", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(client)));
    // CreateProcessW may write into the command line, hence the modifiable string; the quotes keep
    // a path with spaces one argument.
    std::wstring commandLine = L"\"" + program_ + L"\" " + handle;
    PROCESS_INFORMATION started{};
    const BOOL created = CreateProcessW(program_.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                        (listed ? EXTENDED_STARTUPINFO_PRESENT : 0) | CREATE_NO_WINDOW | CREATE_SUSPENDED,
                                        nullptr, nullptr, &startup.StartupInfo, &started);
    if (listed) DeleteProcThreadAttributeList(attributes);
    // With our copy closed, the helper holds the client end, so its exit breaks the pipe and a
    // pending read fails instead of waiting on.
    CloseHandle(client);
    if (!created) {
        CloseHandle(server);
        cannotStart_ = true;
        return false;
    }
    // The process was created suspended so that it joins the job before it runs any code of its
    // own.
    if (const HANDLE job = HelpersJob()) AssignProcessToJobObject(job, started.hProcess);
    ResumeThread(started.hThread);
    CloseHandle(started.hThread);
    process_ = started.hProcess;
    pipe_ = server;
    // Write and Read share this one event, which works because no more than one pipe operation is
    // pending at a time.
    event_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Counted before the Hello is checked, so slots from an earlier process are already stale
    // here. The new process has no section mapped yet, whatever the old one had.
    ++generation_;
    sharedSection_ = nullptr;
    HelperWait wait(HelloLimitMs);
    Header hello{};
    std::vector<std::uint8_t> payload;
    // The helper speaks first, unasked. A process can be created and still fail to get this far,
    // so creation alone does not count as started.
    if (Receive(wait, hello, payload) != HelperEnd::Answered || hello.kind != Kind::Hello) {
        End();
        cannotStart_ = true;
        return false;
    }
    return true;
}

// May be called with nothing started and more than once, since the handles are null afterwards.
// generation_ stays as it is until the next Start.
void PluginHelper::End() {
    if (process_) {
        TerminateProcess(process_, 1);
        // TerminateProcess returns before the process is gone; the wait is bounded so that it
        // cannot hold the program for more than five seconds.
        WaitForSingleObject(process_, 5000);
        CloseHandle(process_);
    }
    if (pipe_) CloseHandle(pipe_);
    if (event_) CloseHandle(event_);
    process_ = pipe_ = event_ = nullptr;
    sharedSection_ = nullptr;
}

// Hands the reason back so that a caller can end the helper and return in one statement.
HelperEnd PluginHelper::Lose(HelperEnd why) {
    End();
    return why;
}

bool PluginHelper::Write(const void* data, std::size_t size) {
    OVERLAPPED overlapped{};
    overlapped.hEvent = event_;
    ResetEvent(event_);
    DWORD written = 0;
    if (!WriteFile(pipe_, data, static_cast<DWORD>(size), &written, &overlapped)) {
        if (GetLastError() != ERROR_IO_PENDING) return false;
        // Our messages are small and the helper reads them; the pipe's buffer holds them.
        if (!GetOverlappedResult(pipe_, &overlapped, &written, TRUE)) return false;
    }
    return written == size;
}

// Fills exactly size bytes, however the byte pipe splits them: if 100 are wanted and 60 arrive,
// the next round asks for 40 at bytes + 60.
HelperEnd PluginHelper::Read(HelperWait& wait, void* data, std::size_t size) {
    auto* bytes = static_cast<std::uint8_t*>(data);
    while (size > 0) {
        OVERLAPPED overlapped{};
        overlapped.hEvent = event_;
        ResetEvent(event_);
        DWORD read = 0;
        if (!ReadFile(pipe_, bytes, static_cast<DWORD>(size), &read, &overlapped)) {
            if (GetLastError() != ERROR_IO_PENDING) return HelperEnd::Lost;
            const WaitEnd end = wait.Until(event_, process_);
            if (end != WaitEnd::Ready) {
                // CancelIo only requests the cancelling. The system may still write to overlapped
                // and the caller's buffer until the operation finishes, so that is waited for
                // before they go out of scope.
                CancelIo(pipe_);
                GetOverlappedResult(pipe_, &overlapped, &read, TRUE);
                return end == WaitEnd::Hung ? HelperEnd::Hung
                       : end == WaitEnd::Cancelled ? HelperEnd::Cancelled
                                                    : HelperEnd::Lost;
            }
            if (!GetOverlappedResult(pipe_, &overlapped, &read, FALSE)) return HelperEnd::Lost;
        }
        // A read of nothing would leave size unchanged and the loop without an end.
        if (read == 0) return HelperEnd::Lost;
        bytes += read;
        size -= read;
    }
    return HelperEnd::Answered;
}

HelperEnd PluginHelper::Receive(HelperWait& wait, Header& header, std::vector<std::uint8_t>& payload) {
    if (const HelperEnd end = Read(wait, &header, sizeof header); end != HelperEnd::Answered) return end;
    // The size comes from the other process, so it is checked before memory is reserved for it.
    if (header.size > MaxPayload) return HelperEnd::Lost;
    payload.resize(header.size);
    if (header.size == 0) return HelperEnd::Answered;
    return Read(wait, payload.data(), header.size);
}

HelperEnd PluginHelper::Call(Kind kind, const void* payload, std::uint32_t size, Kind answer,
                             std::vector<std::uint8_t>& reply, const std::function<bool(int, int)>* progress) {
    if (!Start()) return HelperEnd::Lost;
    std::vector<std::uint8_t> message(sizeof(Header) + size);
    const Header header{kind, size};
    std::memcpy(message.data(), &header, sizeof header);
    if (size) std::memcpy(message.data() + sizeof header, payload, size);
    if (!Write(message.data(), message.size())) return Lose(HelperEnd::Lost);
    // The limit is on silence, not on the whole call: Heard follows each message, so a slow
    // picture may take longer while progress keeps coming.
    HelperWait wait(SilenceLimitMs);
    bool stopAsked = false;
    for (;;) {
        Header got{};
        if (const HelperEnd end = Receive(wait, got, reply); end != HelperEnd::Answered) return Lose(end);
        wait.Heard();
        if (got.kind == answer) return HelperEnd::Answered;
        // Progress is acceptable only when the caller gave a callback; anything else out of turn
        // means the two ends no longer agree.
        if (got.kind != Kind::Progress || !progress || reply.size() != sizeof(ProgressMessage)) return Lose(HelperEnd::Lost);
        ProgressMessage step{};
        std::memcpy(&step, reply.data(), sizeof step);
        // The callback runs for each progress message, even after a stop was asked, but Stop is
        // sent once. The loop then goes on, because the plug-in still has to return and its answer
        // must be taken off the pipe.
        if ((*progress)(step.num, step.denom) && !stopAsked) {
            stopAsked = true;
            const Header stop{Kind::Stop, 0};
            if (!Write(&stop, sizeof stop)) return Lose(HelperEnd::Lost);
        }
    }
}

// A call whose answer is one fixed-size message: Answered with done filled, or how it ended.
template <class Done>
HelperEnd PluginHelper::Ask(Kind kind, const void* payload, std::uint32_t size, Kind answer, Done& done) {
    std::vector<std::uint8_t> reply;
    const HelperEnd end = Call(kind, payload, size, answer, reply);
    if (end != HelperEnd::Answered) return end;
    // Both ends must agree on the exact size; done is left untouched otherwise.
    if (reply.size() != sizeof done) return Lose(HelperEnd::Lost);
    std::memcpy(&done, reply.data(), sizeof done);
    return HelperEnd::Answered;
}

HelperEnd PluginHelper::Load(const std::wstring& path, LoadedMessage& loaded) {
    // The length is in bytes and no terminating null is sent: 20 characters make 40 bytes.
    const auto bytes = static_cast<std::uint32_t>(std::min<std::size_t>(path.size() * sizeof(wchar_t), MaxPayload));
    if (const HelperEnd end = Ask(Kind::Load, path.data(), bytes, Kind::Loaded, loaded); end != HelperEnd::Answered)
        return end;
    // Other load failures come back as Answered, so the caller must look at loaded.status too.
    if (loaded.status == LoadStatus::Faulted) return Lose(HelperEnd::Faulted);
    return HelperEnd::Answered;
}

HelperEnd PluginHelper::Info(std::uint32_t slot, int number, char (&buffer)[InfoBufferSize], int& result) {
    InfoMessage request{slot, number, {}};
    // The text goes both ways: a plug-in may write nothing, and the caller then gets back what it
    // put in.
    std::memcpy(request.buffer, buffer, InfoBufferSize);
    std::vector<std::uint8_t> reply;
    const HelperEnd end = Call(Kind::Info, &request, sizeof request, Kind::InfoDone, reply);
    if (end != HelperEnd::Answered) return end;
    InfoDoneMessage done{};
    if (reply.size() == sizeof done) {
        std::memcpy(&done, reply.data(), sizeof done);
        std::memcpy(buffer, done.buffer, InfoBufferSize);
        buffer[InfoBufferSize - 1] = '\0';
        result = done.result;
        if (done.returned) return HelperEnd::Answered;
        return Lose(HelperEnd::Faulted);
    }
    return reply.size() == 4 ? Lose(HelperEnd::Faulted) : Lose(HelperEnd::Lost);
}

HelperEnd PluginHelper::ShareData(HANDLE section, std::uint64_t bytes) {
    if (!Start()) return HelperEnd::Lost;
    // Compared after Start, because a new helper clears sharedSection_ and must be given the
    // section again.
    if (sharedSection_ == section) return HelperEnd::Answered;
    HANDLE theirs = nullptr;
    // theirs is a handle value that means something only inside the helper, which is why it is
    // sent as a number.
    if (!DuplicateHandle(GetCurrentProcess(), section, process_, &theirs, FILE_MAP_READ | FILE_MAP_WRITE, FALSE, 0))
        return HelperEnd::Lost;
    const DataMessage request{reinterpret_cast<std::uintptr_t>(theirs), bytes};
    DataDoneMessage done{};
    if (const HelperEnd end = Ask(Kind::Data, &request, sizeof request, Kind::DataDone, done); end != HelperEnd::Answered)
        return end;
    // The helper keeps running here, and sharedSection_ stays unset, so the next call offers the
    // section again.
    if (!done.mapped) return HelperEnd::Lost;  // too large for the helper's address space
    sharedSection_ = section;
    return HelperEnd::Answered;
}

HelperEnd PluginHelper::Supported(std::uint32_t slot, int& result) {
    const SlotMessage request{slot};
    SupportedDoneMessage done{};
    if (const HelperEnd end = Ask(Kind::Supported, &request, sizeof request, Kind::SupportedDone, done);
        end != HelperEnd::Answered)
        return end;
    if (!done.returned) return Lose(HelperEnd::Faulted);
    result = done.result;
    return HelperEnd::Answered;
}

HelperEnd PluginHelper::Picture(std::uint32_t slot, std::int64_t size, const std::function<bool(int, int)>& progress,
                                int& result, std::vector<std::uint8_t>& info, HANDLE& rows, std::uint64_t& rowsSize) {
    // Cleared first, so a call that fails leaves no handle or bytes of an earlier picture.
    rows = nullptr;
    rowsSize = 0;
    info.clear();
    const PictureMessage request{slot, size};
    std::vector<std::uint8_t> reply;
    const HelperEnd end = Call(Kind::Picture, &request, sizeof request, Kind::PictureDone, reply, &progress);
    if (end != HelperEnd::Answered) return end;
    PictureDoneMessage done{};
    if (reply.size() < sizeof done) return Lose(HelperEnd::Lost);
    std::memcpy(&done, reply.data(), sizeof done);
    if (!done.returned) return Lose(HelperEnd::Faulted);
    // The BITMAPINFO follows the fixed part: with infoSize 40 the reply must be exactly sizeof
    // done + 40 bytes.
    if (reply.size() != sizeof done + done.infoSize) return Lose(HelperEnd::Lost);
    result = done.result;
    info.assign(reply.begin() + sizeof done, reply.end());
    if (done.bitsSection != 0) {
        // Taken over: closed in the helper, ours from now on.
        const auto theirs = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(done.bitsSection));
        // If this fails the call still ends as Answered, with rows null and rowsSize 0.
        if (!DuplicateHandle(process_, theirs, GetCurrentProcess(), &rows, FILE_MAP_READ | FILE_MAP_WRITE, FALSE,
                             DUPLICATE_CLOSE_SOURCE))
            rows = nullptr;
        else
            rowsSize = done.bitsSize;
    }
    return HelperEnd::Answered;
}

HelperEnd PluginHelper::Unload(std::uint32_t slot) {
    const SlotMessage request{slot};
    UnloadDoneMessage done{};
    if (const HelperEnd end = Ask(Kind::Unload, &request, sizeof request, Kind::UnloadDone, done);
        end != HelperEnd::Answered)
        return end;
    // A fault while unloading costs the whole process, and with it the other plug-ins loaded
    // there.
    return done.returned ? HelperEnd::Answered : Lose(HelperEnd::Faulted);
}

}  // namespace plugins
