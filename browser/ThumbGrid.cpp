#include "browser/ThumbGrid.h"

#include <algorithm>

namespace pelora {

namespace {

// Floor division, so that points left of or above the content fall outside.
int FloorDiv(int value, int divisor) {
    // FloorDiv(-1, 89) is -((1 + 88) / 89) = -1, where plain division gives 0.
    return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor);
}

}  // namespace

int ThumbGrid::PerRow(int clientWidth) {
    // A width of 400 gives 398 / 89 = 4 cells; any width of 89 or less gives 1.
    return kStrideX < clientWidth ? std::max(1, (clientWidth - 2) / kStrideX) : 1;
}

void ThumbGrid::layout(int clientWidth, int clientHeight, int count, int scrollBarHeight) {
    itemCount = std::max(0, count);
    perRow = PerRow(clientWidth);
    // Ceiling division: 10 items at 4 per row make 3 rows, the last half full.
    rowCount = (itemCount + perRow - 1) / perRow;
    contentHeight = std::max(rowCount * kStrideY + 2, clientHeight);
    if (perRow == 1) contentHeight += scrollBarHeight;
    contentWidth = perRow * kStrideX + 2;
}

QRect ThumbGrid::cellRect(int index, int sx, int sy) const {
    // In content coordinates a cell starts 3 pixels right of and 4 below its stride corner.
    return {(index % perRow) * kStrideX - sx + 3, (index / perRow) * kStrideY - sy + 4, kCellWidth,
            kCellHeight};
}

int ThumbGrid::hitTest(QPoint point, int sx, int sy) const {
    const int x = point.x() + sx;
    const int y = point.y() + sy;
    if (x < 0 || y < 0) return -1;
    const int column = x / kStrideX;
    if (column >= perRow) return -1;
    const int index = (y / kStrideY) * perRow + column;
    if (index >= itemCount) return -1;
    // Points in the first 4 pixels of a column stride or the first 5 of a row stride fall in the
    // gap.
    if (y % kStrideY < 5 || x % kStrideX <= 3) return -1;
    return index;
}

ThumbGrid::Span ThumbGrid::cellsMeeting(QRect rect, int sx, int sy) const {
    Span span;
    if (rect.isEmpty() || itemCount == 0) return span;
    // Content coordinates of the rectangle's first and last pixel.
    const int left = rect.left() + sx, right = rect.right() + sx;
    const int top = rect.top() + sy, bottom = rect.bottom() + sy;
    // Cell c spans [c * stride + offset, c * stride + offset + size - 1].
    span.firstColumn = std::max(0, FloorDiv(left - 3 - kCellWidth, kStrideX) + 1);
    span.lastColumn = std::min(perRow - 1, FloorDiv(right - 3, kStrideX));
    span.firstRow = std::max(0, FloorDiv(top - 4 - kCellHeight, kStrideY) + 1);
    span.lastRow = std::min(rowCount - 1, FloorDiv(bottom - 4, kStrideY));
    return span;
}

bool ThumbGrid::inSpan(const Span& span, int index) const {
    if (index < 0 || index >= itemCount || span.empty()) return false;
    const int row = index / perRow, column = index % perRow;
    return row >= span.firstRow && row <= span.lastRow && column >= span.firstColumn &&
           column <= span.lastColumn;
}

int ThumbGrid::firstIndex(const Span& span) const {
    if (span.empty()) return 0;
    return span.firstRow * perRow + span.firstColumn;
}

int ThumbGrid::lastIndex(const Span& span) const {
    if (span.empty()) return -1;
    // The last row may be partly filled, so the span's corner index is clamped to the final item.
    return std::min(itemCount - 1, span.lastRow * perRow + span.lastColumn);
}

}  // namespace pelora
