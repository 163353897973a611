// The thumbnail view's grid: fixed cells of 86 x 105 pixels, 89 apart across
// and 109 apart down, laid out row by row. Positions are client coordinates
// of a view scrolled to (sx, sy).
#pragma once

#include <QPoint>
#include <QRect>

namespace pelora {

struct ThumbGrid {
    static constexpr int kCellWidth = 86;
    static constexpr int kCellHeight = 105;
    static constexpr int kStrideX = kCellWidth + 3;
    static constexpr int kStrideY = kCellHeight + 4;
    static constexpr int kThumbWidth = 80;
    static constexpr int kThumbHeight = 66;
    static constexpr int kCaptionHeight = 19;
    static constexpr int kDimensionsHeight = 14;  // the "WxHxBb" line above the caption

    // Cells in a grid row for a client this wide: at least 1.
    [[nodiscard]] static int PerRow(int clientWidth);

    // Lays out itemCount cells. scrollBarHeight is added to the content when
    // the grid is one cell wide (the horizontal bar then covers the bottom).
    void layout(int clientWidth, int clientHeight, int itemCount, int scrollBarHeight);

    [[nodiscard]] QRect cellRect(int index, int sx, int sy) const;
    // The cell under a point, -1 in a gap, past the last cell or beside the
    // last column.
    [[nodiscard]] int hitTest(QPoint point, int sx, int sy) const;

    // The cells whose rectangle meets a client rectangle, as grid rows and
    // columns; empty when none does.
    struct Span {
        int firstRow = 0, lastRow = -1, firstColumn = 0, lastColumn = -1;
        [[nodiscard]] bool empty() const { return lastRow < firstRow || lastColumn < firstColumn; }
    };
    [[nodiscard]] Span cellsMeeting(QRect rect, int sx, int sy) const;
    // Whether cell `index` lies in the span (and exists).
    [[nodiscard]] bool inSpan(const Span& span, int index) const;
    // The lowest and highest index in the span, clamped to the cells there
    // are; first > last when it holds none.
    [[nodiscard]] int firstIndex(const Span& span) const;
    [[nodiscard]] int lastIndex(const Span& span) const;

    int perRow = 1;
    int rowCount = 0;
    int itemCount = 0;
    int contentWidth = 0;   // horizontal scroll range 0 .. contentWidth - 1
    int contentHeight = 0;  // vertical scroll range 0 .. contentHeight - 1
};

}  // namespace pelora
