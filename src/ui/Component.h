#pragma once
#include <functional>

namespace ui {

// The sender of an event, as the designer's handlers receive it.
class TComponent {
public:
    virtual ~TComponent() = default;
};

using TNotifyEvent = std::function<void(TComponent* Sender)>;

enum class TMouseButton { mbLeft, mbRight, mbMiddle };
using TMouseEvent = std::function<void(TComponent* Sender, TMouseButton Button, int X, int Y)>;

}  // namespace ui
