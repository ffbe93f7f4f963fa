#include "ui/PreviewWorker.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

namespace ui {

namespace {

using Clock = std::chrono::steady_clock;

struct Job {
    std::uint64_t Id = 0;
    std::string FileName;
    int Width = 0, Height = 0;
    std::atomic<bool> Stop{false};
};

// The dialog's own readers first (they know their files by the name's extension), then the
// decoder; the picture comes reduced to the area. Nothing once the read is no longer wanted.
std::optional<PanePicture> Read(const Job& job, const PreviewDecoder& decode) {
    try {
        std::optional<PanePicture> pane = LoadPanePicture(job.FileName, job.Width, job.Height);
        if (!pane && decode && !job.Stop) pane = decode(job.FileName, job.Width, job.Height, job.Stop);
        if (!pane || job.Stop || pane->Picture.Empty()) return std::nullopt;
        FitToPane(*pane, job.Width, job.Height);
        return pane;
    } catch (...) {  // no preview, no message: the thread must not end the program
        return std::nullopt;
    }
}

}  // namespace

// What the window thread and one worker thread share, under Lock.
struct PreviewWorker::Shared {
    std::mutex Lock;
    std::condition_variable Wake;
    HWND Window = nullptr;
    UINT Message = 0;
    PreviewDecoder Decode;  // used by the thread alone
    std::shared_ptr<Job> Pending, Running;
    Clock::time_point RunningSince;
    std::uint64_t Wanted = 0;
    std::optional<PanePicture> Result;
    std::uint64_t ResultId = 0;
    bool Closed = false;  // the thread ends as soon as it can and reports nothing more

    static void Run(const std::shared_ptr<Shared>& shared) {
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock<std::mutex> lock(shared->Lock);
                shared->Wake.wait(lock, [&] { return shared->Closed || shared->Pending; });
                if (shared->Closed) return;
                job = std::move(shared->Pending);
                shared->Running = job;
                shared->RunningSince = Clock::now();
            }
            std::optional<PanePicture> picture = Read(*job, shared->Decode);
            const std::lock_guard<std::mutex> lock(shared->Lock);
            shared->Running.reset();
            if (shared->Closed) return;
            if (job->Id != shared->Wanted) continue;  // a late picture of an old selection
            shared->Result = std::move(picture);
            shared->ResultId = job->Id;
            PostMessageW(shared->Window, shared->Message, 0, 0);
        }
    }
};

PreviewWorker::PreviewWorker(HWND window, UINT doneMessage, PreviewSource source)
    : window_(window), message_(doneMessage), source_(std::move(source)) {
    auto shared = std::make_shared<Shared>();
    Start(std::move(shared));
}

void PreviewWorker::Start(std::shared_ptr<Shared> shared) {
    shared->Window = window_;
    shared->Message = message_;
    shared->Decode = source_.Decode;
    std::thread([shared] { Shared::Run(shared); }).detach();
    shared_ = std::move(shared);
}

PreviewWorker::~PreviewWorker() {
    const std::lock_guard<std::mutex> lock(shared_->Lock);
    shared_->Closed = true;
    if (shared_->Running) shared_->Running->Stop = true;
    shared_->Pending.reset();
    shared_->Result.reset();
    shared_->Wake.notify_all();
}

void PreviewWorker::Request(const std::string& fileName, int areaWidth, int areaHeight) {
    const std::lock_guard<std::mutex> lock(shared_->Lock);
    shared_->Wanted = ++lastId_;
    if (shared_->Running) shared_->Running->Stop = true;
    shared_->Result.reset();
    shared_->Pending.reset();
    if (fileName.empty()) return;
    auto job = std::make_shared<Job>();
    job->Id = lastId_;
    job->FileName = fileName;
    job->Width = areaWidth;
    job->Height = areaHeight;
    shared_->Pending = std::move(job);
    shared_->Wake.notify_all();
}

std::optional<PanePicture> PreviewWorker::Take() {
    const std::lock_guard<std::mutex> lock(shared_->Lock);
    if (shared_->ResultId != shared_->Wanted) return std::nullopt;
    return std::exchange(shared_->Result, std::nullopt);
}

bool PreviewWorker::CheckTime() {
    std::shared_ptr<Job> pending;
    {
        const std::lock_guard<std::mutex> lock(shared_->Lock);
        if (!shared_->Running || Clock::now() - shared_->RunningSince < source_.TimeLimit) return false;
        // The thread stays inside whatever holds it; it reports nothing more when it comes back.
        shared_->Running->Stop = true;
        shared_->Closed = true;
        pending = std::move(shared_->Pending);
        shared_->Wake.notify_all();
    }
    auto next = std::make_shared<Shared>();
    next->Wanted = lastId_;
    next->Pending = std::move(pending);
    Start(std::move(next));
    return true;
}

}  // namespace ui
