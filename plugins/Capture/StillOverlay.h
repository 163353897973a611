// The still of the screen shown over the whole desktop, on which the user
// marks what to capture: a rectangle dragged with the left button, one
// click on a window, or a frame of a given size that follows the pointer
// until a click. Escape or the right button cancels.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <optional>

namespace capture {

enum class Marking {
    Drag,   // a rectangle from press to release
    Click,  // a point
    Frame,  // a rectangle of a fixed size, placed by a click
};

class StillOverlay : public QWidget {
    Q_OBJECT
  public:
    // `still` shows the desktop `desktop` (desktop coordinates); `frame` is
    // the size a Frame marking places.
    StillOverlay(const QImage& still, const QRect& desktop, Marking marking, QSize frame = {});

    // Shows the overlay and waits for the user. The marked rectangle in
    // still coordinates (for Click, 1 x 1 at the point), or nothing when
    // cancelled.
    [[nodiscard]] std::optional<QRect> run();

    // The rectangle between two points of a drag, both corners inside.
    [[nodiscard]] static QRect DragRect(QPoint from, QPoint to);
    // A frame of `size` with its top-left corner at `at`, moved so that it
    // stays on a still of `bounds` (cut down where it is larger).
    [[nodiscard]] static QRect PlacedFrame(QPoint at, QSize size, const QRect& bounds);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void finish(std::optional<QRect> result);
    [[nodiscard]] QRect marked() const;

    QImage still_;
    Marking marking_;
    QSize frame_;
    QPoint anchor_;
    QPoint pointer_;
    bool dragging_ = false;
    bool done_ = false;
    std::optional<QRect> result_;
};

}  // namespace capture
