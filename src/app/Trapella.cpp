/*
 * Runs the program from creating the windows to destroying them. In between it captures the
 * designed state, applies the remembered settings, and hands both the keeper and the late Shift
 * watch what they need before the message loop starts.
 */
#include "app/CommandLine.h"
#include "app/Forms.h"
#include "app/RememberedState.h"
#include "app/SettingsFile.h"
#include "app/SettingsKeeper.h"
#include "app/StartShift.h"
#include "app/Unit1.h"
#include "cutout/Unit2.h"
#include "ui/Application.h"
#include "ui/WinControl.h"
#include "ui/Win.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    ui::Application->Initialize();
    bool created = false;
    ui::Guarded([&] {
        app::CreateForms();
        created = true;
    });
    if (created) {
        // Shift held at start: the designed start, whatever the settings file says; a fresh file
        // is written at the end.
        app::StartShift shift;
        const bool fresh = shift.HeldAtStart();
        const std::string path = app::SettingsPath();
        bool unreadable = false;
        std::optional<app::SettingsText> text = fresh ? std::nullopt : app::ReadSettingsFile(path, &unreadable);
        // Captured before ApplySettings changes the windows; later, a late Shift would only bring
        // back the remembered state.
        const app::Settings designed = app::CaptureSettings();
        const std::string designedCaption = Form2->Caption();
        if (text) {
            const app::Settings settings = app::ReadSettings(*text);
            ui::Guarded([&] { app::ApplySettings(settings); });
            if (settings.MainMaximised) ShowWindow(Form1->Handle(), SW_SHOWMAXIMIZED);
        }
        // Built after the settings are applied, because its constructor takes the windows' present
        // state as already written.
        app::SettingsKeeper keeper(path, text.value_or(app::SettingsText{}), fresh, !unreadable);
        shift.WatchLate(keeper, designed, designedCaption);
        app::TheSettingsKeeper = &keeper;
        if (const std::string file = app::FirstFileArgument(GetCommandLineW()); !file.empty())
            Form1->OpenAtStart(file);
        ui::Application->Run();
        // The keeper dies at the end of this block, and FormClose uses this pointer whenever it is
        // set.
        app::TheSettingsKeeper = nullptr;
    }
    app::DestroyForms();
    return created ? 0 : 1;
}
