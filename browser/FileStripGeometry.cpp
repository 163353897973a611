/*
 * Places the strip's cells and perforations from `count` and the orientation: cell rectangles, hit
 * tests, scroll limits, and the cells and holes that a repaint rectangle meets. Every coordinate
 * is in the viewport; `scroll` is subtracted along the strip's length and has no effect across it.
 */
#include "browser/FileStripGeometry.h"

#include <algorithm>

namespace pelora {

namespace {

constexpr int kMarginX = 90;  // what must show right of a cell's left edge
// Equal to kStrideY, so showing a vertical cell brings a whole stride into view.
constexpr int kMarginY = 71;
constexpr int kPerforationStep = 22;
constexpr int kPerforationLeft = 10;
// Two rows of holes, one above the cells and one below them.
constexpr int kPerforationTops[] = {2, 88};
constexpr int kPerforationWidth = 12;
constexpr int kPerforationHeight = 10;

// Rounds toward minus infinity, where C++ division rounds toward zero. For example, FloorDiv(-1,
// 85) is -1, while -1 / 85 is 0. The divisor must be positive.
int FloorDiv(int value, int divisor) {
    return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor);
}

}  // namespace

QRect FileStripGeometry::cellRect(int position, int scroll) const {
    // Position 1 starts 5 pixels into the content. Horizontal cells sit 17 pixels down, vertical
    // ones 2 pixels in.
    if (horizontal()) return {(position - 1) * kStrideX - scroll + 5, 17, kCellWidth, kCellHeight};
    return {2, (position - 1) * kStrideY - scroll + 5, kCellWidth, kCellHeight};
}

int FileStripGeometry::hitTest(QPoint point, int scroll) const {
    const int along = (horizontal() ? point.x() : point.y()) + scroll;
    if (along < 0) return 0;
    // The gap after a cell belongs to that cell. For example, x 170 at scroll 0 gives 170 / 85 + 1
    // = 3.
    const int position = along / stride() + 1;
    return position <= count ? position : 0;
}

int FileStripGeometry::maxScroll(int visible) const {
    return std::max(0, contentLength() - std::max(0, visible));
}

int FileStripGeometry::scrollToShow(int position, int scroll, int visible) const {
    // With no such cell, the scroll stays where it is, only clamped.
    if (position < 1 || position > count) return std::clamp(scroll, 0, maxScroll(visible));
    const int start = (position - 1) * stride();
    // Only the margin, not the whole stride, has to show. Example: horizontal position 3 gives
    // start 170 and end 260; with visible 200 and scroll 0, wanted becomes 60.
    const int end = start + (horizontal() ? kMarginX : kMarginY);
    int wanted = scroll;
    if (start < scroll) {
        wanted = start;
    } else if (end > scroll + visible) {
        wanted = end - visible;
    }
    return std::clamp(wanted, 0, maxScroll(visible));
}

int FileStripGeometry::thickness(int visible, int scrollBarExtent) const {
    return contentLength() > visible ? kThickness + scrollBarExtent : kThickness;
}

FileStripGeometry::Span FileStripGeometry::cellsMeeting(QRect rect, int scroll) const {
    Span span;
    if (rect.isEmpty() || count == 0) return span;
    // Across the strip every highlight spans the same band.
    const QRect band = cellRect(1, 0).adjusted(-kFrame, -kFrame, kFrame, kFrame);
    const bool across = horizontal() ? rect.top() <= band.bottom() && rect.bottom() >= band.top()
                                     : rect.left() <= band.right() && rect.right() >= band.left();
    if (!across) return span;
    // Along the strip, the highlight of cell p spans
    // [(p - 1) * stride + 2, (p - 1) * stride + 5 + size + 2].
    const int size = horizontal() ? kCellWidth : kCellHeight;
    const int from = (horizontal() ? rect.left() : rect.top()) + scroll;
    const int to = (horizontal() ? rect.right() : rect.bottom()) + scroll;
    // The first cell whose highlight ends at or after `from`, by ceiling division. Example:
    // horizontal, `from` 100 gives FloorDiv(100 - 87 + 84, 85) + 1 = 2; cell 1's highlight ends at
    // 87.
    span.first = std::max(1, FloorDiv(from - (5 + size + 2) + stride() - 1, stride()) + 1);
    // The last cell whose highlight starts at or before `to`, limited to `count`.
    span.last = std::min(count, FloorDiv(to - 2, stride()) + 1);
    return span;
}

std::vector<QRect> FileStripGeometry::perforations(QRect rect, int scroll) const {
    std::vector<QRect> holes;
    if (!horizontal() || rect.isEmpty()) return holes;
    // Hole k lies at kPerforationLeft + k * step - scroll.
    const int first = std::max(0, FloorDiv(rect.left() + scroll - kPerforationLeft -
                                               kPerforationWidth + 1 + kPerforationStep - 1,
                                           kPerforationStep));
    for (int k = first;; ++k) {
        const int x = kPerforationLeft + k * kPerforationStep - scroll;
        // Holes only move right as k grows, so the first one past the rectangle ends the loop.
        if (x > rect.right()) break;
        for (int top : kPerforationTops) {
            QRect hole(x, top, kPerforationWidth, kPerforationHeight);
            if (hole.intersects(rect)) holes.push_back(hole);
        }
    }
    return holes;
}

}  // namespace pelora
