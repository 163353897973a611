// The thumbnail grid's layout, hit test and the cells meeting a rectangle.
#include <gtest/gtest.h>

#include <set>

#include "browser/ThumbGrid.h"

namespace pelora {
namespace {

// Scroll bar thickness passed to layout. It shows up in the expected content height of the
// one-per-row cases.
constexpr int kScrollBar = 17;

// Cells sit on a pitch of 89 by 109 pixels. perRow is (width - 2) / 89 but at least one, so 268
// gives 2 and 269 gives 3. The content is rows*109 + 2 high and perRow*89 + 2 wide, with the
// height raised to the client's when that is taller. In the one-per-row cases the expected height
// also adds the scroll bar.
TEST(ThumbGrid, LaysOutCellsPerRowAndContentHeight) {
    struct Case {
        const char* what;
        int width, height, items;
        int perRow, rows, contentHeight, contentWidth;
    } cases[] = {
        {"180 wide holds two", 180, 100, 10, 2, 5, 5 * 109 + 2, 2 * 89 + 2},
        {"10 rows at 3 per row", 269, 100, 10, 3, 4, 438, 3 * 89 + 2},
        {"one short of three", 268, 100, 10, 2, 5, 547, 180},
        {"a tall client is the content", 269, 600, 10, 3, 4, 600, 269},
        {"89 wide: one, plus the scroll bar", 89, 100, 3, 1, 3, 3 * 109 + 2 + kScrollBar, 91},
        {"narrow and tall: client plus bar", 40, 1000, 3, 1, 3, 1000 + kScrollBar, 91},
        {"90 wide still one", 90, 100, 3, 1, 3, 3 * 109 + 2 + kScrollBar, 91},
        {"91 wide: one, by the division", 91, 100, 3, 1, 3, 3 * 109 + 2 + kScrollBar, 91},
        {"no rows", 269, 100, 0, 3, 0, 100, 269},
    };
    for (const Case& c : cases) {
        ThumbGrid grid;
        grid.layout(c.width, c.height, c.items, kScrollBar);
        EXPECT_EQ(grid.perRow, c.perRow) << c.what;
        EXPECT_EQ(grid.rowCount, c.rows) << c.what;
        EXPECT_EQ(grid.contentHeight, c.contentHeight) << c.what;
        EXPECT_EQ(grid.contentWidth, c.contentWidth) << c.what;
    }
}

// Each cell is 86 by 105 at offset (3, 4) inside its pitch, shifted back by the scroll; row 4 is
// column 1 of grid row 1. The hit test answers only for x mod 89 from 4 to 88 and (y + sy) mod 109
// from 5 to 108, one pixel inside the cell rectangle's left and top edges. It gives -1 beyond the
// last item.
TEST(ThumbGrid, PlacesCellsAndHitsOnlyInsideThem) {
    ThumbGrid grid;
    grid.layout(269, 300, 10, kScrollBar);  // 3 per row, 4 rows, the last holds one
    EXPECT_EQ(grid.cellRect(0, 0, 0), QRect(3, 4, 86, 105));
    EXPECT_EQ(grid.cellRect(4, 5, 10), QRect(89 - 5 + 3, 109 - 10 + 4, 86, 105));
    struct Case {
        const char* what;
        int x, y, sx, sy, row;
    } cases[] = {
        {"inside the first cell", 4, 5, 0, 0, 0},
        {"the cell's last pixel", 88, 108, 0, 0, 0},
        {"x mod 89 = 3 is outside", 3, 50, 0, 0, -1},
        {"(y + sy) mod 109 < 5 is outside", 40, 4, 0, 0, -1},
        {"the gap between two cells", 90, 50, 0, 0, -1},
        {"the second column", 93, 50, 0, 0, 1},
        {"beside the last column", 3 * 89 + 10, 50, 0, 0, -1},
        {"below the last cell of a short row", 100, 3 * 109 + 50, 0, 0, -1},
        {"the last row's only cell", 10, 3 * 109 + 50, 0, 0, 9},
        {"scrolled: row gap at the top", 10, 0, 0, 109, -1},
        {"scrolled: second row", 10, 5, 0, 109, 3},
        {"scrolled across", 10, 50, 89, 0, 1},
        {"left of the content", -5, 50, 0, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(grid.hitTest({c.x, c.y}, c.sx, c.sy), c.row) << c.what;
}

// The span of cells meeting a rectangle must be exactly the cells whose
// rectangle intersects it, found without walking the rows.
TEST(ThumbGrid, CellsMeetingARectangleAreThoseItIntersects) {
    // 4*89 + 2 = 358 wide gives 4 per row, and 23 items fill 5 rows plus 3 cells of the sixth.
    ThumbGrid grid;
    grid.layout(4 * 89 + 2, 300, 23, kScrollBar);  // 4 per row, 6 rows, 3 in the last
    // The edges sit on cell boundaries: 2, 3 and 4 around the cell's left offset, 88 to 92 around
    // its right end and the next pitch, and 108 to 112 around the row pitch, plus points far
    // outside.
    const int edges[] = {-30, 0, 2, 3, 4, 50, 88, 89, 91, 92, 108, 109, 112, 300, 500, 700};
    const QPoint scrolls[] = {{0, 0}, {7, 100}, {89, 109}};
    for (const QPoint scroll : scrolls) {
        for (int left : edges)
            for (int right : edges)
                for (int top : edges)
                    for (int bottom : {top, top + 1, top + 120, top + 400}) {
                        if (right < left) continue;
                        const QRect rect(QPoint(left, top), QPoint(right, bottom));
                        // The expected set comes from testing every cell's rectangle at the same
                        // scroll.
                        std::set<int> expected, found;
                        for (int i = 0; i < 23; ++i)
                            if (grid.cellRect(i, scroll.x(), scroll.y()).intersects(rect))
                                expected.insert(i);
                        const ThumbGrid::Span span =
                            grid.cellsMeeting(rect, scroll.x(), scroll.y());
                        // A span may cover some columns of several rows, so the indices between
                        // first and last are filtered by inSpan.
                        for (int i = grid.firstIndex(span); i <= grid.lastIndex(span); ++i)
                            if (grid.inSpan(span, i)) found.insert(i);
                        ASSERT_EQ(found, expected)
                            << "rect " << left << "," << top << " - " << right << "," << bottom
                            << " scrolled " << scroll.x() << "," << scroll.y();
                    }
    }
}

}  // namespace
}  // namespace pelora
