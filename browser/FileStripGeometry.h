// The filestrip's layout: cells of 80 x 66 in one row (docked at the top or
// bottom) or one column (docked left or right), 85 apart across and 71 apart
// down. Positions count from 1; coordinates are those of a strip scrolled
// along its length to `scroll`.
#pragma once

#include <QPoint>
#include <QRect>
#include <vector>

namespace pelora {

enum class StripOrientation { Horizontal, Vertical };

struct FileStripGeometry {
    static constexpr int kCellWidth = 80;
    static constexpr int kCellHeight = 66;
    static constexpr int kStrideX = 85;
    static constexpr int kStrideY = 71;
    static constexpr int kThickness = 111;  // across the strip, without a scroll bar
    static constexpr int kLineStep = 10;
    static constexpr int kFrame = 3;  // the highlight around a cell

    StripOrientation orientation = StripOrientation::Horizontal;
    int count = 0;

    [[nodiscard]] bool horizontal() const { return orientation == StripOrientation::Horizontal; }
    [[nodiscard]] int stride() const { return horizontal() ? kStrideX : kStrideY; }
    // Along the strip: count cells and a 4-pixel margin.
    [[nodiscard]] int contentLength() const { return count * stride() + 4; }
    [[nodiscard]] QRect cellRect(int position, int scroll) const;
    // The cell at a point (from 1), 0 when none.
    [[nodiscard]] int hitTest(QPoint point, int scroll) const;
    // The scroll position that brings cell `position` into a strip showing
    // `visible` pixels of its length, scrolling as little as it takes; kept
    // inside the scroll range.
    [[nodiscard]] int scrollToShow(int position, int scroll, int visible) const;
    [[nodiscard]] int maxScroll(int visible) const;
    // The dock bar's thickness: a scroll bar's extent more while the content
    // is longer than the strip.
    [[nodiscard]] int thickness(int visible, int scrollBarExtent) const;

    // The cells whose highlight rectangle meets `rect`, as first and last
    // position; first > last when none does.
    struct Span {
        int first = 1, last = 0;
    };
    [[nodiscard]] Span cellsMeeting(QRect rect, int scroll) const;
    // The film's perforations (horizontal only) that meet `rect`.
    [[nodiscard]] std::vector<QRect> perforations(QRect rect, int scroll) const;
};

}  // namespace pelora
