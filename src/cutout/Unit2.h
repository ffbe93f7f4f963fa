#pragma once
#include <memory>
#include <optional>
#include <utility>

#include "graphics/Bitmap.h"
#include "ui/Form.h"
#include "ui/Image.h"
#include "ui/Menu.h"
#include "ui/Timer.h"

// What the cut-out window asks of the window whose picture it cuts (the main window), which is
// handed to it when it is made.
class TCutoutHost {
public:
    // The window it starts beside, whose keys it passes on.
    virtual ui::TForm& HostForm() = 0;
    // The control that shows the picture: where the picture lies on the screen, and its pixels.
    virtual ui::TImage& PictureImage() = 0;
    // The preview the paint routine refreshes.
    virtual ui::TImage& PreviewImage() = 0;
    // The block grid (width, height) of the shown picture's JPEG file while it is shown at 100 %.
    virtual std::optional<std::pair<int, int>> JpegGrid() = 0;

protected:
    ~TCutoutHost() = default;
};

// The cut-out window: floats on top of the main window and shows, and defines, the part of the
// displayed picture that lies under its client area.
class TForm2 : public ui::TForm {
public:
    explicit TForm2(TCutoutHost& host);

    // The window's outer position at the last timer tick.
    int LastLeft = 0;
    int LastTop = 0;
    // The reference size whose width-to-height ratio resizing keeps.
    int RefWidth = 0;
    int RefHeight = 0;

    std::unique_ptr<ui::TTimer> Timer1;
    std::unique_ptr<ui::TPopupMenu> PopupMenu1;
    ui::TMenuItem* REPAINT1 = nullptr;
    ui::TMenuItem* N1 = nullptr;
    ui::TMenuItem* N160x1201 = nullptr;
    ui::TMenuItem* N320x2401 = nullptr;
    ui::TMenuItem* N640x4801 = nullptr;
    ui::TMenuItem* N2 = nullptr;
    ui::TMenuItem* N3 = nullptr;  // the separator before the snap
    ui::TMenuItem* JPEG1 = nullptr;  // JPEG の格子に合わせる: snap to the shown JPEG file's block grid

    void FormCreate();
    // Where the window starts: 32 (at 96 DPI) right of and below the main window's corner.
    POINT StartPlace() const;
    void FormPaint() override;
    void Timer1Timer(ui::TComponent* Sender);
    void REPAINT1Click(ui::TComponent* Sender);
    // The picture under the window is another one: paints it now and once more at the next
    // tick, when the main window has settled around it.
    void PictureChanged();
    void FormResize() override;
    // The three preset sizes; Sender tells which.
    void N320x4001Click(ui::TComponent* Sender);
    // The free size, through the size dialog.
    void N2Click(ui::TComponent* Sender);
    void JPEG1Click(ui::TComponent* Sender);

    // The rectangle of the displayed picture under the client area, from both windows'
    // positions on screen now.
    graphics::Rect CutoutRect() const;
    // The paint routine: renders the cut-out into target and refreshes the main window's preview.
    void PaintCutout(graphics::TBitmap& target);
    // What a save writes: the paint routine run into a bitmap of the client size in the
    // display's format. A window without client area fails with "切り出し範囲の大きさが 0 です".
    graphics::TBitmap Capture();
    // The grid drags and arrow keys keep the cut-out's top left on: the shown JPEG file's, while
    // the snap item is checked and the file is shown at 100 %.
    std::optional<std::pair<int, int>> SnapGrid() const;
    // Arrows move the window by 1 pixel (10 with Shift); Ctrl+arrows change its height (the
    // width follows); Ctrl+C, Ctrl+S, Page Down and Page Up as in the main window.
    bool ShortCut(UINT virtualKey) override;

protected:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    TCutoutHost& host_;
    POINT dragCursor_{}, dragWindow_{};  // where a drag of the window started
    POINT PictureOrigin() const;
    graphics::TBitmap windowImage_;  // what the client area shows
    POINT lastPictureOrigin_ = {0, 0};
    bool created_ = false;  // moves during creation are not the user's
};

extern TForm2* Form2;
