/*
 * Shows a frozen still of the desktop in a frameless top-level window that covers the whole
 * desktop, and waits in run for one marking. The mouse and key handlers update pointer_ and
 * anchor_, then call finish, which sets result_ and done_. The event loop in run returns on done_
 * or when the window is hidden, then releases the grabs. paintEvent draws the still and, for Drag
 * and Frame, the current mark from marked().
 */
#include "StillOverlay.h"

#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace capture {

StillOverlay::StillOverlay(const QImage& still, const QRect& desktop, Marking marking, QSize frame)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::X11BypassWindowManagerHint),
      still_(still),
      marking_(marking),
      frame_(frame) {
    // The overlay lives on the caller's stack, so it must not delete itself when it closes.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle("Capture");
    setCursor(Qt::CrossCursor);
    setMouseTracking(true);
    setGeometry(desktop);
    // Starts from the cursor, so a Frame shows where the pointer is before any move.
    pointer_ = mapFromGlobal(QCursor::pos());
}

QRect StillOverlay::DragRect(QPoint from, QPoint to) {
    // The far corner is exclusive: a drag from (10,10) to (50,30) gives (10,10) to (49,29), 40x20
    // pixels; a press and release at one point give an empty rectangle.
    return QRect(QPoint(std::min(from.x(), to.x()), std::min(from.y(), to.y())),
                 QPoint(std::max(from.x(), to.x()) - 1, std::max(from.y(), to.y()) - 1));
}

QRect StillOverlay::PlacedFrame(QPoint at, QSize size, const QRect& bounds) {
    const int width = std::min(size.width(), bounds.width());
    const int height = std::min(size.height(), bounds.height());
    // The frame is first cut to the bounds, so the clamp range is never inverted. A 400x300 frame
    // at (1800,1000) on 1920x1080 bounds moves to (1520,780).
    const int x = std::clamp(at.x(), bounds.left(), bounds.left() + bounds.width() - width);
    const int y = std::clamp(at.y(), bounds.top(), bounds.top() + bounds.height() - height);
    return QRect(x, y, width, height);
}

std::optional<QRect> StillOverlay::run() {
    show();
    raise();
    activateWindow();
    // Without a window manager nothing gives the overlay the keys.
    grabKeyboard();
    grabMouse();
    QEventLoop loop;
    // If the window is hidden some other way, the loop also ends and result_ stays empty.
    while (!done_ && isVisible())
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    releaseMouse();
    releaseKeyboard();
    hide();
    return result_;
}

void StillOverlay::finish(std::optional<QRect> result) {
    result_ = result;
    done_ = true;
}

QRect StillOverlay::marked() const {
    switch (marking_) {
        case Marking::Drag:
            // No drag in progress gives an empty rectangle, so paintEvent draws no mark.
            return dragging_ ? DragRect(anchor_, pointer_) : QRect();
        case Marking::Frame:
            return PlacedFrame(pointer_, frame_, rect());
        case Marking::Click:
            return {};
    }
    return {};
}

void StillOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, still_);
    const QRect mark = marked();
    if (mark.isEmpty()) return;
    // Dark outside and on the outline: visible on light and dark screens.
    painter.setPen(QPen(Qt::white, 1, Qt::DashLine));
    // Both outlines lie just outside the marked pixels, white dashes first and black dots one
    // pixel further out, leaving the marked area itself uncovered.
    painter.drawRect(mark.adjusted(-1, -1, 0, 0));
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    painter.drawRect(mark.adjusted(-2, -2, 1, 1));
}

void StillOverlay::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        finish(std::nullopt);
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    pointer_ = at;
    switch (marking_) {
        case Marking::Drag:
            anchor_ = at;
            dragging_ = true;
            break;
        case Marking::Click:
            // Click yields 1x1 at the point; the caller looks up the window there.
            finish(QRect(at, QSize(1, 1)));
            break;
        case Marking::Frame:
            // Frame finishes with its current placement at the press point.
            finish(marked());
            break;
    }
}

void StillOverlay::mouseMoveEvent(QMouseEvent* event) {
    pointer_ = event->position().toPoint();
    // Click draws no mark, so a move needs no repaint.
    if (marking_ != Marking::Click) update();
}

void StillOverlay::mouseReleaseEvent(QMouseEvent* event) {
    // A release without a left press inside the overlay is ignored.
    if (marking_ != Marking::Drag || !dragging_ || event->button() != Qt::LeftButton) return;
    pointer_ = event->position().toPoint();
    finish(DragRect(anchor_, pointer_));
}

void StillOverlay::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        finish(std::nullopt);
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace capture
