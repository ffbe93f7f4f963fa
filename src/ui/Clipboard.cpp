/*
 * Copies a bitmap into a movable global block and hands that block to the clipboard, which a scope
 * object keeps open meanwhile and closes on every exit, throws included.
 */
#include "ui/Clipboard.h"

#include <cstring>

#include "base/Exception.h"

namespace ui {

namespace {

struct ClipboardScope {
    bool Open;
    explicit ClipboardScope(HWND owner) : Open(OpenClipboard(owner) != FALSE) {}
    ~ClipboardScope() {
        if (Open) CloseClipboard();
    }
};

}  // namespace

void CopyDibToClipboard(HWND owner, const std::uint8_t* dib, std::size_t size) {
    ClipboardScope clipboard(owner);
    if (!clipboard.Open) throw base::Exception("クリップボードを開けません");
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!block) throw base::OutOfResources();
    void* data = GlobalLock(block);
    if (!data) {
        GlobalFree(block);
        throw base::OutOfResources();
    }
    std::memcpy(data, dib, size);
    GlobalUnlock(block);
    // Emptied only once the copy is ready, so a failed allocation leaves the old contents in
    // place.
    EmptyClipboard();
    if (!SetClipboardData(CF_DIB, block)) {
        GlobalFree(block);  // still ours: the clipboard did not take it
        throw base::Exception("クリップボードを開けません");
    }
}

}  // namespace ui
