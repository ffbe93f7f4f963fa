#include <gtest/gtest.h>

#include <windows.h>

#include "ui/Application.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // A run that was ended half-way (a test that crashed the process) may have left a registered
    // plug-in folder in the prefix; every test starts without one, or sets its own.
    RegDeleteKeyW(HKEY_CURRENT_USER, L"SOFTWARE\\Quenlock\\Susie\\Plug-in");
    ui::Application->Initialize();
    return RUN_ALL_TESTS();
}
