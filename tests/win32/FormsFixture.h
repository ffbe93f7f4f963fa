#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Forms.h"
#include "app/Unit1.h"
#include "cutout/Unit2.h"
#include "cutout/Unit3.h"
#include "ui/Application.h"
#include "ui/Seam.h"
#include "zoom/Unit4.h"

// The program's four windows, made as the program makes them, with the seam answering every
// message box and shell call.
class FormsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::TheSeam().MessageBox = [this](const ui::MessageBoxRequest& r) {
            Boxes.push_back(r);
            return IDOK;
        };
        ui::TheSeam().ShellExecute = [this](const ui::ShellRequest& r) {
            ShellCalls.push_back(r);
            return std::intptr_t{0};
        };
        app::CreateForms();
        Pump();
    }
    void TearDown() override {
        app::DestroyForms();
        DropQuit();
        ui::TheSeam() = ui::Seam{};
    }
    static void Pump() { ui::Application->ProcessMessages(); }
    // Closing the main form posts the loop's end; tests have no loop to end.
    static void DropQuit() {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
    }

    // A key pressed while modifiers are held, through the program's message loop.
    static void Press(HWND target, UINT key, bool ctrl = false, bool shift = false) {
        BYTE state[256];
        GetKeyboardState(state);
        state[VK_CONTROL] = ctrl ? 0x80 : 0;
        state[VK_SHIFT] = shift ? 0x80 : 0;
        SetKeyboardState(state);
        PostMessageW(target, WM_KEYDOWN, key, 1);
        Pump();
        state[VK_CONTROL] = state[VK_SHIFT] = 0;
        SetKeyboardState(state);
    }

    // The whole picture the main window shows, at the magnification on show, made from its view.
    static graphics::TBitmap ShownPicture() {
        const graphics::PictureView& shown = Form1->Image1->Shown();
        return shown.Piece(graphics::Rect{0, 0, shown.Width(), shown.Height()});
    }

    std::vector<ui::MessageBoxRequest> Boxes;
    std::vector<ui::ShellRequest> ShellCalls;
};

// A picture whose every pixel differs from its neighbours in both directions, so offsets,
// flips and channel swaps show: red grows with x, green with y, blue is fixed.
inline graphics::TColor PatternAt(int x, int y) { return graphics::MakeColor(x % 251, y % 241, 200); }

inline graphics::TBitmap MakePattern(int width, int height) {
    graphics::TBitmap bitmap(graphics::PixelFormat::pf24bit);
    bitmap.SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = bitmap.Scanline(y);
        for (int x = 0; x < width; ++x) {
            const graphics::TColor c = PatternAt(x, y);
            row[3 * x] = static_cast<std::uint8_t>(graphics::GetB(c));
            row[3 * x + 1] = static_cast<std::uint8_t>(graphics::GetG(c));
            row[3 * x + 2] = static_cast<std::uint8_t>(graphics::GetR(c));
        }
    }
    return bitmap;
}
