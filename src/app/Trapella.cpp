#include "app/Forms.h"
#include "ui/Application.h"
#include "ui/Win.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    ui::Application->Initialize();
    app::CreateForms();
    ui::Application->Run();
    app::DestroyForms();
    return 0;
}
