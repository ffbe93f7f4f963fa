// The main window's own messages: a dropped file, the file named at start, plug-ins set aside
// during the start-up scan.
#include <utility>

#include "app/SettingsKeeper.h"
#include "app/Unit1.h"
#include "ui/Win.h"

#include <shellapi.h>

using namespace ui;

// Registered rather than a WM_APP number, which the form layer uses for its own messages.
static UINT OpenAtStartMessage() {
    static const UINT message = RegisterWindowMessageW(L"Trapella.OpenAtStart");
    return message;
}

UINT TForm1::TellFaultsMessage() {
    static const UINT message = RegisterWindowMessageW(L"Trapella.TellFaults");
    return message;
}

void TForm1::OpenAtStart(const std::string& name) {
    startFile_ = name;
    PostMessageW(Handle(), OpenAtStartMessage(), 0, 0);
}

LRESULT TForm1::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DROPFILES) {
        const auto drop = reinterpret_cast<HDROP>(wParam);
        std::wstring name(DragQueryFileW(drop, 0, nullptr, 0) + 1, L'\0');
        name.resize(DragQueryFileW(drop, 0, name.data(), static_cast<UINT>(name.size())));
        DragFinish(drop);
        if (!name.empty()) LoadPicture(Narrow(name));
        return 0;
    }
    if (message == OpenAtStartMessage() && !startFile_.empty()) {
        LoadPicture(std::exchange(startFile_, std::string()));
        return 0;
    }
    if (message == TellFaultsMessage()) {
        TellFaultedPlugIns();
        return 0;
    }
    // Windows is ending the session: the program ends without its windows being closed.
    if (message == WM_ENDSESSION && wParam && app::TheSettingsKeeper) app::TheSettingsKeeper->Finish();
    return TForm::WndProc(message, wParam, lParam);
}
