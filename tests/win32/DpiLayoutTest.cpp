// The windows laid out for the DPI they are shown at: every place and size designed at 96 DPI
// scaled as Windows rounds it, texts in fonts of that DPI that fit their controls, and the
// cut-out window's client area in device pixels at any DPI. The test runs at the prefix's DPI
// (tests/scripts/at-dpi.sh runs it at others) and, for each window, after a WM_DPICHANGED to
// another DPI, as Windows sends it when a window moves to a monitor of another scaling.
#include "FormsFixture.h"
#include "ui/Dpi.h"
#include "ui/Label.h"
#include "ui/WinControl.h"

#include <functional>
#include <string>

namespace {

struct Placed {
    int Left, Top, Width, Height;
    bool operator==(const Placed&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Placed& p) {
    return out << p.Left << "," << p.Top << " " << p.Width << "x" << p.Height;
}

Placed PlaceOf(const ui::TWinControl& control) { return {control.Left(), control.Top(), control.Width(), control.Height()}; }

Placed Scaled(Placed designed, int dpi) {
    return {ui::Scaled(designed.Left, dpi), ui::Scaled(designed.Top, dpi), ui::Scaled(designed.Width, dpi),
            ui::Scaled(designed.Height, dpi)};
}

// The label's text in its font fits the label: nothing of it is cut.
::testing::AssertionResult TextFits(const ui::TLabel& label) {
    HDC dc = GetDC(label.Handle());
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label.Handle(), WM_GETFONT, 0, 0)));
    const std::wstring text = ui::Wide(label.Text());
    SIZE extent = {};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    SelectObject(dc, old);
    ReleaseDC(label.Handle(), dc);
    if (extent.cx <= label.Width() && extent.cy <= label.Height()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << label.Text() << ": " << extent.cx << "x" << extent.cy << " in "
                                         << label.Width() << "x" << label.Height();
}

// A button's or check box's caption fits inside it, beside the check box's square.
::testing::AssertionResult CaptionFits(const ui::TWinControl& control, int beside) {
    HDC dc = GetDC(control.Handle());
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control.Handle(), WM_GETFONT, 0, 0)));
    std::wstring text = ui::Wide(control.Text());
    std::erase(text, L'&');  // the access key's marker is not drawn
    SIZE extent = {};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    SelectObject(dc, old);
    ReleaseDC(control.Handle(), dc);
    if (extent.cx + beside <= control.Width() && extent.cy <= control.Height()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << control.Text() << ": " << extent.cx << "+" << beside << "x" << extent.cy
                                         << " in " << control.Width() << "x" << control.Height();
}

class DpiLayoutTest : public FormsTest {
protected:
    // The designed controls of every window, with their places at 96 DPI.
    static std::vector<std::pair<const ui::TWinControl*, Placed>> DesignedControls() {
        return {
            {Form1->Image2.get(), {16, 16, 192, 144}},    {Form1->Button1.get(), {24, 168, 169, 25}},
            {Form1->Button2.get(), {24, 200, 169, 25}},   {Form1->Button3.get(), {24, 232, 169, 25}},
            {Form1->GroupBox1.get(), {8, 264, 201, 153}}, {Form3->Edit1.get(), {40, 8, 73, 20}},
            {Form3->Edit2.get(), {40, 32, 73, 20}},       {Form3->Button1.get(), {24, 56, 75, 25}},
            {Form4->TrackBar1.get(), {8, 24, 497, 25}},   {Form4->CheckBox1.get(), {318, 4, 98, 17}},
            {Form4->Button1.get(), {424, 0, 75, 25}},
        };
    }
    static std::vector<std::pair<const ui::TLabel*, POINT>> Labels() {
        return {{Form1->Label1.get(), {12, 13}}, {Form1->Label2.get(), {48, 40}}, {Form1->Label3.get(), {14, 53}},
                {Form1->Label5.get(), {8, 80}},  {Form1->Label6.get(), {24, 96}}, {Form1->Label7.get(), {8, 112}},
                {Form1->Label8.get(), {24, 128}}, {Form3->Label1.get(), {8, 12}},  {Form3->Label2.get(), {8, 36}},
                {Form4->Label1.get(), {16, 8}}};
    }

    // Every window and control where the designed layout scaled to dpi puts it.
    static void ExpectLaidOutFor(int dpi) {
        for (const auto& [control, designed] : DesignedControls())
            EXPECT_EQ(PlaceOf(*control), Scaled(designed, dpi)) << control->Text();
        for (const auto& [label, at] : Labels()) {
            EXPECT_EQ(label->Left(), ui::Scaled(at.x, dpi)) << label->Text();
            EXPECT_EQ(label->Top(), ui::Scaled(at.y, dpi)) << label->Text();
            EXPECT_TRUE(TextFits(*label));
        }
        for (const ui::TWinControl* button : {static_cast<const ui::TWinControl*>(Form1->Button1.get()),
                                              static_cast<const ui::TWinControl*>(Form1->Button2.get()),
                                              static_cast<const ui::TWinControl*>(Form1->Button3.get()),
                                              static_cast<const ui::TWinControl*>(Form3->Button1.get()),
                                              static_cast<const ui::TWinControl*>(Form4->Button1.get())})
            EXPECT_TRUE(CaptionFits(*button, 2 * ui::SystemMetricAt(SM_CXEDGE, dpi)));
        EXPECT_TRUE(CaptionFits(*Form4->CheckBox1, ui::SystemMetricAt(SM_CXMENUCHECK, dpi) + ui::Scaled(4, dpi)));
        // The side panel's preview is made at its box's device size: drawn one to one.
        Form2->FormPaint();
        EXPECT_EQ(Form1->Image2->Picture().Width(), Form1->Image2->Width());
        EXPECT_EQ(Form1->Image2->Picture().Height(), Form1->Image2->Height());
        EXPECT_EQ(Form1->ClientWidth(), ui::Scaled(608, dpi));
        EXPECT_EQ(Form1->ClientHeight(), ui::Scaled(424, dpi));
        // The side panel at the right edge, as wide as designed.
        EXPECT_EQ(PlaceOf(*Form1->PanelEx1),
                  (Placed{Form1->ClientWidth() - ui::Scaled(217, dpi), 0, ui::Scaled(217, dpi), Form1->ClientHeight()}));
        EXPECT_EQ(Form3->ClientWidth(), ui::Scaled(121, dpi));
        EXPECT_EQ(Form3->ClientHeight(), ui::Scaled(86, dpi));
        EXPECT_EQ(Form4->ClientWidth(), ui::Scaled(511, dpi));
        EXPECT_EQ(Form4->ClientHeight(), ui::Scaled(53, dpi));
        // The cut-out: picture pixels, whatever the DPI.
        EXPECT_EQ(Form2->ClientWidth(), 320);
        EXPECT_EQ(Form2->ClientHeight(), 240);
    }
};

}  // namespace

TEST_F(DpiLayoutTest, EveryWindowIsLaidOutForTheDpiItIsShownAt) {
    const int dpi = ui::DpiOfWindow(Form1->Handle());
    EXPECT_EQ(Form1->Dpi(), dpi);
    ExpectLaidOutFor(dpi);
}

// Moved to a monitor of another DPI, each window takes the rectangle Windows suggests and lays
// its controls out again; the cut-out window keeps its client size in device pixels, and the
// main window fits the picture it shows again.
TEST_F(DpiLayoutTest, AWindowMovedToAnotherDpiIsLaidOutAgain) {
    const int from = Form1->Dpi();
    // Larger, as the system's least size for a window with a caption stays that of the real DPI,
    // which a smaller one could meet; but not so large that the main window outgrows the test's
    // 1280 x 1024 screen.
    const int to = std::min(from + 48, 200);
    // What Windows suggests: the window somewhere else, its client area scaled. (Its frame stays
    // as it is here: Wine moves no window between DPIs, so the test's message changes none.)
    const auto suggest = [](const ui::TForm& form, int dpi, SIZE designed) {
        RECT window, client;
        GetWindowRect(form.Handle(), &window);
        GetClientRect(form.Handle(), &client);
        const int frameX = window.right - window.left - client.right, frameY = window.bottom - window.top - client.bottom;
        const int left = window.left + 40, top = window.top + 30;
        return RECT{left, top, left + frameX + ui::Scaled(designed.cx, dpi), top + frameY + ui::Scaled(designed.cy, dpi)};
    };
    const std::pair<ui::TForm*, SIZE> forms[] = {
        {Form1, {608, 424}}, {Form2, {320, 240}}, {Form3, {121, 86}}, {Form4, {511, 53}}};
    for (const auto& [form, designed] : forms) {
        const RECT suggested = suggest(*form, to, designed);
        SendMessageW(form->Handle(), WM_DPICHANGED, MAKEWPARAM(to, to), reinterpret_cast<LPARAM>(&suggested));
        EXPECT_EQ(form->Dpi(), to);
        RECT now;
        GetWindowRect(form->Handle(), &now);
        EXPECT_EQ(now.left, suggested.left);
        EXPECT_EQ(now.top, suggested.top);
    }
    ExpectLaidOutFor(to);

    // With a picture, the main window fits it: its pixels are device pixels at any DPI.
    Form1->Image1->Picture().Assign(MakePattern(300, 500));
    Form1->FullSizeBitmap->Assign(Form1->Image1->Picture());
    const RECT suggested = suggest(*Form1, from, {608, 424});
    SendMessageW(Form1->Handle(), WM_DPICHANGED, MAKEWPARAM(from, from), reinterpret_cast<LPARAM>(&suggested));
    EXPECT_EQ(Form1->Image1->Width(), 300);
    EXPECT_EQ(Form1->ClientWidth(), 300 + ui::Scaled(217, from));
    EXPECT_EQ(Form1->ClientHeight(), std::max(500, ui::Scaled(424, from)));
}
