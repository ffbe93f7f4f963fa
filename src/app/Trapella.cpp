#include "app/CommandLine.h"
#include "app/Forms.h"
#include "app/Unit1.h"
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
        if (const std::string file = app::FirstFileArgument(GetCommandLineW()); !file.empty())
            Form1->OpenAtStart(file);
        ui::Application->Run();
    }
    app::DestroyForms();
    return created ? 0 : 1;
}
