#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ui/PreviewDecoder.h"
#include "ui/Win.h"

namespace ui {

// Reads the open dialog's preview pictures on a thread of its own, so that the window thread
// only asks and takes: the newest wish alone counts. A read no longer wanted is asked to stop
// and whatever it still makes is dropped. When the picture is ready the worker posts doneMessage
// to the window, which then takes it (Take). A read that outlasts the source's time limit is
// left to its thread and a new thread reads what is wanted next (CheckTime, from a timer). No
// thread of it is ever waited for: the destructor asks the running read to stop and lets the
// thread end by itself.
class PreviewWorker {
public:
    PreviewWorker(HWND window, UINT doneMessage, PreviewSource source);
    ~PreviewWorker();
    PreviewWorker(const PreviewWorker&) = delete;
    PreviewWorker& operator=(const PreviewWorker&) = delete;

    // Wants the picture of fileName for a pane area of that size; an empty name wants nothing.
    void Request(const std::string& fileName, int areaWidth, int areaHeight);
    // On doneMessage: the wanted picture, or nothing when none could be read or the message came
    // for a read no longer wanted.
    std::optional<PanePicture> Take();
    // Gives up a read that has run longer than the limit; true when it did.
    bool CheckTime();

private:
    struct Shared;
    void Start(std::shared_ptr<Shared> shared);

    HWND window_;
    UINT message_;
    PreviewSource source_;
    std::uint64_t lastId_ = 0;
    std::shared_ptr<Shared> shared_;
};

}  // namespace ui
