#pragma once
#include "ui/Component.h"
#include "ui/Win.h"

namespace ui {

// Calls OnTimer every Interval milliseconds while enabled, from the message loop.
class TTimer : public TComponent {
public:
    explicit TTimer(unsigned interval = 1000);
    ~TTimer() override;
    TTimer(const TTimer&) = delete;
    TTimer& operator=(const TTimer&) = delete;

    void SetEnabled(bool enabled);
    bool Enabled() const { return id_ != 0; }
    unsigned Interval() const { return interval_; }

    TNotifyEvent OnTimer;

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD);
    unsigned interval_;
    UINT_PTR id_ = 0;
};

}  // namespace ui
