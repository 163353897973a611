// The thumbnail view offscreen: what it paints, how the mouse selects, the
// drag threshold, the rubber band's auto-scroll, the hover tip and the
// visible-range report.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <set>

#include "browser/FileListModel.h"
#include "browser/ThumbTip.h"
#include "browser/ThumbView.h"

namespace pelora {
namespace {

// The fixture sizes the view so the grid holds three cells per row.
constexpr int kPerRow = 3;
// The colours the test expects for the background, an unselected cell, and a selected cell with
// and without focus.
const QColor kBackground(138, 138, 128);
const QColor kCell(236, 233, 216);
const QColor kSelectedFocused(49, 106, 197);
const QColor kSelectedUnfocused(187, 181, 158);

// Builds a row under /pictures. Folders get the folder icon and a size of -1; other kinds get the
// given size.
FileItem Row(const QString& name, int kind, int64_t size = 1234) {
    FileItem row;
    row.item.id = "/pictures/" + name.toStdString();
    row.item.name = name.toStdString();
    row.item.displayName = name;
    row.item.isFolder = kind == kKindFolder;
    row.item.icon = kind == kKindFolder ? shell::ItemIcon::Folder : shell::ItemIcon::File;
    row.item.size = kind == kKindFolder ? -1 : size;
    row.item.modified = 1110186300000;  // 2005-3-7
    row.kind = kind;
    return row;
}

std::vector<FileItem> Rows(int count) {
    std::vector<FileItem> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back(Row(QStringLiteral("p%1.jpg").arg(i), 3));
    return rows;
}

struct ViewFixture {
    // The default height shows three grid rows of 109 pixels plus 10 pixels of the fourth.
    explicit ViewFixture(int rows = 10, int height = 3 * 109 + 10) {
        model.setRows(Rows(rows));
        view.setFrameShape(QFrame::NoFrame);
        view.setModel(&model);
        // 3*89 + 2 is the content width of three cells; the vertical scroll bar's width is added
        // so three still fit beside it.
        view.resize(kPerRow * 89 + 2 + view.verticalScrollBar()->sizeHint().width(), height);
        view.show();
        // Focus is needed for the focused selection colour and for the key tests.
        view.activateWindow();
        view.setFocus();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&view));
        EXPECT_EQ(view.grid().perRow, kPerRow);
    }

    // A point at offset `inside` from the top-left of a row's cell, at the current scroll
    // positions, in viewport coordinates.
    QPoint cellPoint(int row, QPoint inside = {20, 20}) const {
        return view.grid()
                   .cellRect(row, view.horizontalScrollBar()->value(),
                             view.verticalScrollBar()->value())
                   .topLeft() +
               inside;
    }
    // Sends straight to the viewport. A move carries no button of its own, a press or release
    // names the left one, and `buttons` is the state after the event.
    void send(QEvent::Type type, QPoint at, Qt::MouseButtons buttons,
              Qt::KeyboardModifiers modifiers = {}) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, view.viewport()->mapToGlobal(at), button, buttons, modifiers);
        QApplication::sendEvent(view.viewport(), &event);
    }
    void press(QPoint at, Qt::KeyboardModifiers modifiers = {}) {
        send(QEvent::MouseButtonPress, at, Qt::LeftButton, modifiers);
    }
    void release(QPoint at, Qt::KeyboardModifiers modifiers = {}) {
        // After a release no button is held.
        send(QEvent::MouseButtonRelease, at, Qt::NoButton, modifiers);
    }
    void click(QPoint at, Qt::KeyboardModifiers modifiers = {}) {
        press(at, modifiers);
        release(at, modifiers);
    }
    void dragTo(QPoint at) { send(QEvent::MouseMove, at, Qt::LeftButton); }

    std::set<int> selected() const {
        std::set<int> rows;
        for (const QModelIndex& index : view.selectionModel()->selectedRows())
            rows.insert(index.row());
        return rows;
    }
    QImage render() { return view.viewport()->grab().toImage(); }

    FileListModel model;
    ThumbView view;
};

TEST(ThumbView, PaintsBackgroundCellsCaptionsAndSelection) {
    ViewFixture f;
    std::vector<FileItem> rows = Rows(6);
    // Rows 1 and 2 take other kinds, each with its own caption colour.
    rows[1] = Row("b.png", 13);  // caption (217, 247, 227)
    rows[2] = Row("dir", kKindFolder);
    f.model.setRows(std::move(rows));
    f.view.selectionModel()->select(f.model.index(4, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_TRUE(f.view.hasFocus());
    QImage image = f.render();
    auto colour = [&](int row, int dx, int dy) {
        const QRect cell = f.view.grid().cellRect(row, 0, 0);
        return QColor(image.pixel(cell.left() + dx, cell.top() + dy));
    };
    // The caption band fills the cell's last 19 rows, and kBand + 3 lands inside it.
    constexpr int kBand = 105 - 19;
    EXPECT_EQ(QColor(image.pixel(1, 1)), kBackground);
    EXPECT_EQ(QColor(image.pixel(90, 50)), kBackground) << "the gap between cells";
    EXPECT_EQ(colour(0, 2, 2), kCell);
    EXPECT_EQ(colour(0, 2, kBand + 3), QColor(237, 237, 202)) << "a JPEG's caption";
    EXPECT_EQ(colour(1, 2, kBand + 3), QColor(217, 247, 227)) << "a PNG's caption";
    EXPECT_EQ(colour(2, 2, kBand + 3), QColor(Qt::white)) << "a folder's caption";
    EXPECT_EQ(colour(4, 2, 2), kSelectedFocused);
    EXPECT_EQ(colour(4, 2, kBand + 3), kSelectedFocused);
    // The cell's edge pixels take palette colours: Button on the left at the band's top, and Light
    // at the bottom-right corner (85, 104).
    EXPECT_EQ(colour(0, 0, kBand).rgb(), f.view.palette().color(QPalette::Button).rgb());
    EXPECT_EQ(colour(0, 85, 104).rgb(), f.view.palette().color(QPalette::Light).rgb());

    // Without focus, the selected cell takes the unfocused colour and its caption goes back to the
    // plain cell colour.
    f.view.clearFocus();
    ASSERT_FALSE(f.view.hasFocus());
    image = f.render();
    EXPECT_EQ(colour(4, 2, 2), kSelectedUnfocused);
    EXPECT_EQ(colour(4, 2, kBand + 3), kCell) << "an unfocused selection's caption";
}

TEST(ThumbView, CentresAThumbnailInsideItsBevelWithTheSizeLine) {
    ViewFixture f;
    QImage thumb(20, 20, QImage::Format_RGB32);
    thumb.fill(QColor(255, 0, 0));
    // setThumbnail takes the model's current generation and the row's id; the 640x480x24 size
    // feeds the size line.
    ASSERT_TRUE(
        f.model.setThumbnail(f.model.generation(), 4, f.model.row(4).item.id, thumb, 640, 480, 24));
    const QImage image = f.render();
    const QRect cell = f.view.grid().cellRect(4, 0, 0);
    // The 20×20 thumbnail is expected 33 pixels right of and 26 pixels below the cell's corner.
    const int x = cell.left() + 30 + 3, y = cell.top() + 23 + 3;
    const QRgb shadow = f.view.palette().color(QPalette::Dark).rgb();
    const QRgb light = f.view.palette().color(QPalette::Light).rgb();
    auto at = [&](int px, int py) { return QColor(image.pixel(px, py)).rgb(); };
    EXPECT_EQ(at(x, y), qRgb(255, 0, 0));
    EXPECT_EQ(at(x + 19, y + 19), qRgb(255, 0, 0));
    // A bevel one pixel around the picture: shadow along the top and left, light along the bottom
    // and right, and the cell colour beyond it.
    EXPECT_EQ(at(x - 1, y - 1), shadow);
    EXPECT_EQ(at(x + 20, y - 1), shadow);
    EXPECT_EQ(at(x - 1, y + 19), shadow);
    EXPECT_EQ(at(x - 1, y + 20), light);
    EXPECT_EQ(at(x + 20, y + 20), light);
    EXPECT_EQ(at(x + 20, y), light);
    EXPECT_EQ(at(x - 2, y), kCell.rgb());
    EXPECT_EQ(at(x + 21, y + 21), kCell.rgb());
    // "640x480x24b" darkens part of the 14 pixels above the caption.
    int dark = 0;
    // Rows 72 to 85 of the cell are the 14 just above the caption band, which starts at 86.
    for (int py = cell.top() + 72; py < cell.top() + 86; ++py)
        for (int px = cell.left(); px < cell.right(); ++px)
            dark += qGray(at(px, py)) < 100 ? 1 : 0;
    EXPECT_GT(dark, 10);
    // A row without a thumbnail has no size line.
    const QRect plain = f.view.grid().cellRect(3, 0, 0);
    // With no thumbnail there is no size line, so the same rows keep the cell colour.
    for (int py = plain.top() + 72; py < plain.top() + 86; ++py)
        for (int px = plain.left(); px < plain.right(); ++px)
            ASSERT_EQ(at(px, py), kCell.rgb());
}

TEST(ThumbView, PlainShiftAndControlClicks) {
    ViewFixture f;
    // currentChanged stands for the preview request, one per click that moves the current row.
    QSignalSpy current(f.view.selectionModel(), &QItemSelectionModel::currentChanged);
    f.click(f.cellPoint(1));
    EXPECT_EQ(f.selected(), std::set<int>{1});
    EXPECT_EQ(current.count(), 1) << "the preview request";

    // Shift extends from the anchor, row 1, to row 4. A second shift-click replaces that range
    // with 0 to 1.
    f.click(f.cellPoint(4), Qt::ShiftModifier);
    EXPECT_EQ(f.selected(), (std::set<int>{1, 2, 3, 4}));
    f.click(f.cellPoint(0), Qt::ShiftModifier);
    EXPECT_EQ(f.selected(), (std::set<int>{0, 1})) << "the anchor stays, the others go";

    // A Ctrl press changes nothing until the release, which toggles row 6 in.
    f.press(f.cellPoint(6), Qt::ControlModifier);
    EXPECT_EQ(f.selected(), (std::set<int>{0, 1})) << "Ctrl toggles at release";
    f.release(f.cellPoint(6), Qt::ControlModifier);
    EXPECT_EQ(f.selected(), (std::set<int>{0, 1, 6}));
    // A Ctrl-click on 0 toggles it out and makes 0 the anchor, so a shift-click on 8 then selects
    // 0 to 8.
    f.click(f.cellPoint(0), Qt::ControlModifier);
    EXPECT_EQ(f.selected(), (std::set<int>{1, 6}));
    f.click(f.cellPoint(8), Qt::ShiftModifier);
    EXPECT_EQ(f.selected(), (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8})) << "anchor moved to 0";

    // A plain press on a selected row keeps the selection; the release narrows it to that row.
    f.press(f.cellPoint(5));
    EXPECT_EQ(f.selected().size(), 9u) << "a press on a selected row keeps the others";
    f.release(f.cellPoint(5));
    EXPECT_EQ(f.selected(), std::set<int>{5});

    // (90, 50) and x = 181 (181 mod 89 = 3) both miss every cell.
    f.click({90, 50});
    EXPECT_TRUE(f.selected().empty()) << "a click in the gap deselects all";
    f.click(f.cellPoint(2));
    f.click({2 * 89 + 3, 50});
    EXPECT_TRUE(f.selected().empty()) << "x mod 89 = 3 is in the gap";
}

TEST(ThumbView, RightButtonAndDoubleClick) {
    ViewFixture f;
    f.click(f.cellPoint(0));
    f.click(f.cellPoint(2), Qt::ShiftModifier);
    // A right click on a selected row keeps the selection, on another row it selects only that
    // row, and in empty space it clears the selection.
    QTest::mouseClick(f.view.viewport(), Qt::RightButton, {}, f.cellPoint(1));
    EXPECT_EQ(f.selected().size(), 3u) << "a right click on a selected row keeps the selection";
    QTest::mouseClick(f.view.viewport(), Qt::RightButton, {}, f.cellPoint(5));
    EXPECT_EQ(f.selected(), std::set<int>{5});
    QTest::mouseClick(f.view.viewport(), Qt::RightButton, {}, {1, 1});
    EXPECT_TRUE(f.selected().empty());

    QSignalSpy activated(&f.view, &QAbstractItemView::activated);
    QSignalSpy doubleClicked(&f.view, &QAbstractItemView::doubleClicked);
    // A double-click on a cell emits activated and doubleClicked once each; in the gap it
    // activates nothing.
    QTest::mouseDClick(f.view.viewport(), Qt::LeftButton, {}, f.cellPoint(7));
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated.at(0).at(0).toModelIndex().row(), 7);
    EXPECT_EQ(doubleClicked.count(), 1);
    QTest::mouseDClick(f.view.viewport(), Qt::LeftButton, {}, {90, 50});
    EXPECT_EQ(activated.count(), 1) << "nothing opens from the gap";
}

TEST(ThumbView, DragStartsPastSixPixelsOncePerPress) {
    ViewFixture f;
    QSignalSpy drag(&f.view, &ThumbView::dragRequested);
    const QPoint start = f.cellPoint(4);
    f.press(start);
    // Six pixels in both directions is still within the threshold; seven in one direction starts
    // the drag.
    f.dragTo(start + QPoint(6, -6));
    EXPECT_EQ(drag.count(), 0) << "six pixels is not a drag";
    f.dragTo(start + QPoint(0, 7));
    EXPECT_EQ(drag.count(), 1);
    // Further moves within the same press do not request again; a new press does, also leftwards.
    f.dragTo(start + QPoint(30, 30));
    EXPECT_EQ(drag.count(), 1) << "once per press";
    f.release(start + QPoint(30, 30));
    f.press(start);
    f.dragTo(start + QPoint(-7, 0));
    EXPECT_EQ(drag.count(), 2);
    f.release(start);
}

TEST(ThumbView, RubberBandSelectsAndScrollsBelowTheWindow) {
    // 30 items fill 10 grid rows. The viewport is 238 high: two full rows plus the top of the
    // third, which starts at 222.
    ViewFixture f(30, 2 * 109 + 20);  // 10 grid rows, two on screen
    QScrollBar* bar = f.view.verticalScrollBar();
    ASSERT_EQ(bar->value(), 0);
    const int height = f.view.viewport()->height();
    f.click(f.cellPoint(0));
    f.press({1, 1});  // empty space
    EXPECT_TRUE(f.selected().empty());
    // The band from (1, 1) to (100, 60) reaches the second column, which starts at 92, in the
    // first grid row only.
    f.dragTo({100, 60});
    EXPECT_EQ(f.selected(), (std::set<int>{0, 1})) << "the cells the band meets";
    EXPECT_FALSE(f.view.autoScrollActive());

    // The band's bottom is held at the client's edge, 238, where it meets grid row 2, and
    // auto-scroll starts.
    f.dragTo({100, height + 40});  // below: clamped to the client, scrolling
    EXPECT_EQ(f.selected(), (std::set<int>{0, 1, 3, 4, 6, 7})) << "the third row shows its top";
    ASSERT_TRUE(f.view.autoScrollActive());
    // Ticks are driven by hand. Thirty ticks of 10 pixels scroll to 300, where the band ends at
    // 538 in content coordinates and meets grid rows up to 4, which starts at 440.
    for (int tick = 0; tick < 30; ++tick)
        f.view.autoScrollTick();
    EXPECT_EQ(bar->value(), 300) << "one line of 10 pixels per tick";
    EXPECT_EQ(f.selected(), (std::set<int>{0, 1, 3, 4, 6, 7, 9, 10, 12, 13}))
        << "the band grew with the scrolling";

    // The band's anchor stays in content coordinates. x from 1 to 30 holds only the first column,
    // and y from 1 to 419 reaches grid row 3, which starts at 331, giving 0, 3, 6 and 9.
    f.dragTo({30, height / 2});
    EXPECT_FALSE(f.view.autoScrollActive()) << "back inside: no scrolling";
    EXPECT_EQ(f.selected(), (std::set<int>{0, 3, 6, 9}));
    f.release({30, height / 2});
    EXPECT_FALSE(f.view.autoScrollActive());
    EXPECT_EQ(f.selected(), (std::set<int>{0, 3, 6, 9})) << "the band's selection stays";
}

TEST(ThumbView, ArrowsMoveByCellAndRow) {
    ViewFixture f;
    f.click(f.cellPoint(1));
    // Down moves one grid row (1 to 4) and Right moves one cell. With ten items nothing lies below
    // row 8, so Down leaves it there.
    QTest::keyClick(&f.view, Qt::Key_Down);
    EXPECT_EQ(f.view.currentIndex().row(), 4);
    QTest::keyClick(&f.view, Qt::Key_Right);
    EXPECT_EQ(f.view.currentIndex().row(), 5);
    QTest::keyClick(&f.view, Qt::Key_Down);
    QTest::keyClick(&f.view, Qt::Key_Down);
    EXPECT_EQ(f.view.currentIndex().row(), 8) << "no row below: stays";
    QTest::keyClick(&f.view, Qt::Key_End);
    EXPECT_EQ(f.view.currentIndex().row(), 9);
    EXPECT_EQ(f.selected(), std::set<int>{9});
    QTest::keyClick(&f.view, Qt::Key_Home);
    EXPECT_EQ(f.view.currentIndex().row(), 0);
}

TEST(ThumbView, ReportsTheRowsOnScreen) {
    ViewFixture f(30, 2 * 109 + 20);
    QSignalSpy spy(&f.view, &ThumbView::visibleRangeChanged);
    // The report is flushed by hand. With 238 visible pixels, grid rows 0 to 2 meet the client,
    // giving items 0 to 8.
    f.view.flushVisibleRange();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 0);
    EXPECT_EQ(spy.at(0).at(1).toInt(), 8) << "three grid rows meet the client";
    f.view.flushVisibleRange();
    EXPECT_EQ(spy.count(), 1) << "nothing changed";
    // Scrolled to 545, the client covers 545 to 782. Row 4 ends at 544, so rows 5 to 7 give items
    // 15 to 23.
    f.view.verticalScrollBar()->setValue(5 * 109);
    f.view.flushVisibleRange();
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(0).toInt(), 15);
    EXPECT_EQ(spy.at(1).at(1).toInt(), 23);
    // Refilling the model with two rows is reported through the view's timer rather than by a
    // flush.
    f.model.setRows(Rows(2));
    ASSERT_TRUE(spy.wait(1000)) << "a refill is reported by the timer";
    EXPECT_EQ(spy.last().at(0).toInt(), 0);
    EXPECT_EQ(spy.last().at(1).toInt(), 1);
}

TEST(ThumbView, HoverTipShowsTheRowAfterItsDelay) {
    ViewFixture f;
    f.model.setThumbnail(f.model.generation(), 2, f.model.row(2).item.id,
                         QImage(8, 8, QImage::Format_RGB32), 1600, 1200, 24);
    // A move onto a row arms the tip, and showPendingTip stands in for its delay.
    f.send(QEvent::MouseMove, f.cellPoint(2), Qt::NoButton);
    ASSERT_TRUE(f.view.tipPending());
    EXPECT_FALSE(f.view.tipShown());
    f.view.showPendingTip();
    ASSERT_TRUE(f.view.tipShown());
    // Name, size in pixels and bits, byte count and modified time, one per line. The tip sits 20
    // pixels below the pointer.
    EXPECT_EQ(f.view.tipWindow()->text(),
              QString("p2.jpg\n1600x1200x24b\n1,234 Bytes\n") + ModifiedText(1110186300000));
    const QPoint pointer = f.view.viewport()->mapToGlobal(f.cellPoint(2));
    EXPECT_EQ(f.view.tipWindow()->pos(), pointer + QPoint(0, 20));
    // A move within the row already shown arms no new tip. Empty space hides the tip, and so does
    // any key, here Shift.
    f.send(QEvent::MouseMove, f.cellPoint(2, {25, 25}), Qt::NoButton);
    EXPECT_FALSE(f.view.tipPending()) << "the row already shown";
    f.send(QEvent::MouseMove, {90, 50}, Qt::NoButton);
    EXPECT_FALSE(f.view.tipShown()) << "empty space hides it";
    f.send(QEvent::MouseMove, f.cellPoint(3), Qt::NoButton);
    f.view.showPendingTip();
    ASSERT_TRUE(f.view.tipShown());
    QTest::keyClick(&f.view, Qt::Key_Shift);
    EXPECT_FALSE(f.view.tipShown()) << "a key hides it";
}

TEST(ThumbTip, TextsByKind) {
    // Both models get the same rows; only the search model adds the path column's text as a last
    // line.
    FileListModel list(4), search(5);
    std::vector<FileItem> rows = {Row("dir", kKindFolder), Row("notes.txt", 0, 999),
                                  Row("movie.swf", 32, 1234567), Row("big.bmp", 1, 1000)};
    rows[3].imageWidth = 40;
    rows[3].imageHeight = 30;
    rows[3].bitCount = 8;
    list.setRows(rows);
    search.setRows(rows);
    const QString modified = ModifiedText(1110186300000);
    // A folder shows no size, and a file without an image size shows no dimension line; big.bmp,
    // with 40x30x8, does.
    EXPECT_EQ(ThumbTipText(list, 0), "dir\n" + modified);
    EXPECT_EQ(ThumbTipText(list, 1), "notes.txt\n999 Bytes\n" + modified);
    EXPECT_EQ(ThumbTipText(list, 2), "movie.swf\n1,234,567 Bytes\n" + modified);
    EXPECT_EQ(ThumbTipText(list, 3), "big.bmp\n40x30x8b\n1,000 Bytes\n" + modified);
    EXPECT_EQ(ThumbTipText(search, 1),
              "notes.txt\n999 Bytes\n" + modified + "\n" +
                  search.data(search.index(1, kColumnPath), Qt::DisplayRole).toString());
    EXPECT_TRUE(
        search.data(search.index(1, kColumnPath), Qt::DisplayRole).toString().contains("pictures"));
}

TEST(ThumbTip, StaysEightPixelsInsideTheScreen) {
    const QRect screen(0, 0, 1000, 800);
    // The tip goes 20 pixels below the pointer and is pushed back to stay 8 pixels inside the
    // right and bottom edges of the given screen, whose origin need not be 0.
    EXPECT_EQ(TipPosition({100, 100}, {150, 60}, screen), QPoint(100, 120));
    EXPECT_EQ(TipPosition({900, 100}, {150, 60}, screen), QPoint(1000 - 8 - 150, 120));
    EXPECT_EQ(TipPosition({100, 760}, {150, 60}, screen), QPoint(100, 800 - 8 - 60));
    EXPECT_EQ(TipPosition({1400, 780}, {150, 60}, QRect(1000, 0, 500, 800)),
              QPoint(1500 - 8 - 150, 800 - 8 - 60))
        << "a second screen to the right";
}

}  // namespace
}  // namespace pelora
