// Grabbing the screen: the still of the whole virtual desktop (all screens
// side by side), taken while the caller's window is out of the way, and
// whether this session lets a program read the screen at all.
#pragma once

#include <QImage>
#include <QPointer>
#include <QRect>

class QWidget;

namespace capture {

// Hides the top-level window of `widget` while it lives, so that a capture
// does not show the window that asked for it; shows it again afterwards.
class HiddenWindow {
  public:
    explicit HiddenWindow(QWidget* widget);
    ~HiddenWindow();
    HiddenWindow(const HiddenWindow&) = delete;
    HiddenWindow& operator=(const HiddenWindow&) = delete;

  private:
    QPointer<QWidget> window_;
};

// The bounding rectangle of all screens, in desktop coordinates.
[[nodiscard]] QRect VirtualDesktop();

// False where a program cannot read the screen (a Wayland session).
[[nodiscard]] bool ScreenReadable();

// The whole virtual desktop as 32-bit pixels, its top-left pixel at
// VirtualDesktop().topLeft(). Null when the screen could not be read: no
// screen answered, or a platform that hands out a black picture instead of
// the screen did so.
[[nodiscard]] QImage GrabDesktop();

// Whether every pixel of `image` is black.
[[nodiscard]] bool AllBlack(const QImage& image);

}  // namespace capture
