// The filestrip: its geometry as plain arithmetic, the window offscreen over
// a folder of solid pictures, and the strip in the viewer frame (dock
// thickness, orientation, the toggle, and a close or double click refused
// while the worker runs).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <set>

#include "browser/FileStripGeometry.h"
#include "browser/FileStripWnd.h"
#include "browser/ThumbStore.h"
#include "controls/DockBar.h"
#include "platform/Settings.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/TestFiles.h"
#include "viewer/ImageView.h"
#include "viewer/ViewFrame.h"
#include "viewer/ViewerCommands.h"

namespace pelora {
namespace {

// Short names for the two orientations in the tables below.
constexpr auto H = StripOrientation::Horizontal;
constexpr auto V = StripOrientation::Vertical;

// Only orientation and count are set, so every case below uses the default cell sizes: a pitch of
// 85 across and 71 down.
FileStripGeometry Strip(StripOrientation orientation, int count) {
    FileStripGeometry geometry;
    geometry.orientation = orientation;
    geometry.count = count;
    return geometry;
}

TEST(FileStripGeometry, PlacesCellsAndHitsThemInBothOrientations) {
    // A cell is 80 by 66. Across it sits at x 5 + (position-1)*85 - scroll and y 17; down at x 2
    // and y 5 + (position-1)*71 - scroll. For example, third across scrolled 100 gives 5 + 170 -
    // 100 = 75.
    struct Case {
        const char* what;
        StripOrientation orientation;
        int position, scroll;
        QRect cell;
    } cells[] = {
        {"first, across", H, 1, 0, {5, 17, 80, 66}},
        {"third, across", H, 3, 0, {175, 17, 80, 66}},
        {"third, scrolled across", H, 3, 100, {75, 17, 80, 66}},
        {"first, down", V, 1, 0, {2, 5, 80, 66}},
        {"third, down", V, 3, 0, {2, 147, 80, 66}},
        {"third, scrolled down", V, 3, 40, {2, 107, 80, 66}},
    };
    for (const Case& c : cells)
        EXPECT_EQ(Strip(c.orientation, 5).cellRect(c.position, c.scroll), c.cell) << c.what;

    // Content length is count times the pitch plus 4, so five cells across need 429 pixels.
    EXPECT_EQ(Strip(H, 5).contentLength(), 5 * 85 + 4);
    EXPECT_EQ(Strip(V, 5).contentLength(), 5 * 71 + 4);

    // The hit test leaves out the 5-pixel margin and divides point plus scroll by the pitch. So x
    // 84 is cell 1 and x 85 is cell 2, and x 10 scrolled 170 gives 180 / 85 = 2, position 3. A
    // position past the count, or a negative point, gives 0.
    struct Hit {
        const char* what;
        StripOrientation orientation;
        QPoint point;
        int scroll, position;
    } hits[] = {
        {"first cell", H, {10, 40}, 0, 1},
        {"x 84 is still the first", H, {84, 40}, 0, 1},
        {"x 85 is the second", H, {85, 40}, 0, 2},
        {"scrolled", H, {10, 40}, 170, 3},
        {"the last", H, {4 * 85 + 1, 40}, 0, 5},
        {"past the last", H, {5 * 85 + 1, 40}, 0, 0},
        {"left of the content", H, {-1, 40}, 0, 0},
        {"down: y 70 is the first", V, {10, 70}, 0, 1},
        {"down: y 71 is the second", V, {10, 71}, 0, 2},
        {"down, scrolled", V, {10, 5}, 142, 3},
        {"down, past the last", V, {10, 5 * 71}, 0, 0},
    };
    for (const Hit& c : hits)
        EXPECT_EQ(Strip(c.orientation, 5).hitTest(c.point, c.scroll), c.position) << c.what;
}

TEST(FileStripGeometry, SelectScrollsJustEnoughToShowTheCell) {
    // Across, a cell spans (position-1)*85 to (position-1)*85 + 90 of the content; down,
    // (position-1)*71 to (position-1)*71 + 71. A cell before the scroll brings its start to the
    // edge, and one past the far edge brings its end there. The result stays between 0 and content
    // length minus visible, as the last and all-fits cases show.
    struct Case {
        const char* what;
        StripOrientation orientation;
        int count, position, scroll, visible, wanted;
    } cases[] = {
        {"in sight: no scroll", H, 20, 3, 0, 400, 0},
        {"left of the scroll position: to its start", H, 20, 3, 300, 400, 170},
        {"beyond the right edge: its end at the edge", H, 20, 10, 0, 400, 9 * 85 + 90 - 400},
        {"just fits: (n-1)*85+90 = scroll+visible", H, 20, 5, 0, 430, 0},
        {"one pixel short", H, 20, 5, 0, 429, 1},
        {"the last: held at the end of the range", H, 20, 20, 0, 400, 20 * 85 + 4 - 400},
        {"everything fits: back to 0", H, 3, 3, 50, 400, 0},
        {"down: above the scroll position", V, 20, 2, 200, 300, 71},
        {"down: below the bottom edge", V, 20, 10, 0, 300, 9 * 71 + 71 - 300},
        {"down: in sight", V, 20, 4, 0, 300, 0},
        {"no such position keeps the scroll", H, 20, 0, 120, 400, 120},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Strip(c.orientation, c.count).scrollToShow(c.position, c.scroll, c.visible),
                  c.wanted)
            << c.what;
}

TEST(FileStripGeometry, DockThicknessIs111PlusAScrollBarWhenTheCellsDoNotFit) {
    constexpr int kBar = 17;
    // The thickness is 111 when the visible length reaches the content length, and 111 plus the
    // bar otherwise; four cells across need 4*85 + 4 = 344.
    EXPECT_EQ(Strip(H, 4).thickness(4 * 85 + 4, kBar), 111) << "exactly fits";
    EXPECT_EQ(Strip(H, 4).thickness(4 * 85 + 3, kBar), 111 + kBar);
    EXPECT_EQ(Strip(V, 4).thickness(4 * 71 + 4, kBar), 111);
    EXPECT_EQ(Strip(V, 4).thickness(4 * 71 + 3, kBar), 111 + kBar);
    // Even with no cells the content length is 4, which 0 pixels cannot hold, so the bar is added.
    EXPECT_EQ(Strip(H, 0).thickness(0, kBar), 111 + kBar) << "a strip with no room";
}

// The cells and holes a paint visits are exactly those whose rectangles meet
// the update area, checked against a walk over every one of them.
TEST(FileStripGeometry, PaintsExactlyTheCellsAndHolesMeetingTheArea) {
    // The areas lie on cell edges, in the gaps and wholly off the cells. At scroll 0 the 1-pixel
    // area at x 86 meets only the first widened cell, and x 87 meets the first and the second.
    const QRect areas[] = {{0, 0, 600, 111},  {84, 0, 5, 5},     {87, 50, 1, 1},
                           {86, 50, 1, 1},    {0, 90, 400, 10},  {300, 0, 1, 111},
                           {-50, 0, 40, 111}, {0, 300, 111, 50}, {0, 142, 111, 2}};
    for (StripOrientation orientation : {H, V}) {
        const FileStripGeometry strip = Strip(orientation, 12);
        // Scrolls of whole pitches across (85, 170) and of other offsets (3, 401) cut the cells at
        // different points.
        for (int scroll : {0, 3, 85, 170, 401}) {
            for (const QRect& area : areas) {
                const FileStripGeometry::Span span = strip.cellsMeeting(area, scroll);
                for (int position = 1; position <= strip.count; ++position) {
                    // A cell counts as met when its rectangle, widened by 3 pixels on each side,
                    // meets the area, so the paint also covers the frame drawn just outside the
                    // cell.
                    const bool meets =
                        strip.cellRect(position, scroll).adjusted(-3, -3, 3, 3).intersects(area);
                    // The span is an inclusive first..last range; when no cell meets the area, it
                    // must leave out every position from 1 to count.
                    const bool visited = position >= span.first && position <= span.last;
                    EXPECT_EQ(visited, meets) << "position " << position << " scroll " << scroll
                                              << " area " << area.x() << "," << area.y();
                }
                // Down, no perforations are painted.
                if (orientation == V) {
                    EXPECT_TRUE(strip.perforations(area, scroll).empty());
                    continue;
                }
                std::vector<QRect> expected;
                // Holes are 12 by 10, every 22 pixels from x 10 - scroll, in rows at y 2 and y 88.
                // The list runs left to right, with the top hole first at each x; 2000 lies past
                // every area here.
                for (int x = 10 - scroll; x < 2000; x += 22)
                    for (int top : {2, 88})
                        if (QRect(x, top, 12, 10).intersects(area))
                            expected.emplace_back(x, top, 12, 10);
                EXPECT_EQ(strip.perforations(area, scroll), expected)
                    << "scroll " << scroll << " area " << area.x() << "," << area.y();
            }
        }
    }
}

// ---- The window over real files

struct StripFixture {
    // Four 200 by 150 solid pictures, any extra 8 by 8 grey ones, and broken.bmp, which has the
    // bitmap signature but no bitmap. In the list they come as a, b, broken, c, d, then the x
    // files.
    explicit StripFixture(int extra = 0) {
        const uint32_t colours[] = {0x1199DD, 0xDD4411, 0x22AA44, 0xCC33AA};
        const char* names[] = {"a.bmp", "b.bmp", "c.bmp", "d.bmp"};
        for (int i = 0; i < 4; ++i)
            test::WriteSolidBmp(dir.file(names[i]), 200, 150, colours[i]);
        // Numbering from 100 gives every name three digits, so the names sort in the order made.
        for (int i = 0; i < extra; ++i)
            test::WriteSolidBmp(dir.file("x" + std::to_string(100 + i) + ".bmp"), 8, 8, 0x808080);
        std::ofstream(dir.file("broken.bmp")) << "BM no bitmap";
    }
    [[nodiscard]] std::string file(const char* name) const { return dir.file(name); }

    test::ScratchDir dir;
};

// True once the worker has finished its pass; false if it still runs after 10 seconds.
bool PassDone(CFileStripWnd& strip) {
    return test::WaitUntil([&] { return !strip.makingThumbnails(); }, 10000);
}

TEST(FileStripWnd, ShowsThumbnailsNumbersAndTheCurrentCell) {
    StripFixture f;
    FolderImageList list;
    ThumbStore noDatabase;
    CFileStripWnd strip(list, noDatabase);
    // 600 pixels hold all five cells (429), so no scroll bar is needed.
    strip.resize(600, 111);
    strip.show();
    list.buildFromFile(f.file("b.bmp"));  // a, b, broken, c, d
    list.select(list.position());
    ASSERT_TRUE(PassDone(strip));
    ASSERT_EQ(list.count(), 5);
    const ImageListItem& b = list.itemAt(2);
    // 200 by 150 fitted to the 80-pixel cell width keeps 4:3, giving 80 by 60.
    EXPECT_EQ(b.thumbnail.width, 80);
    EXPECT_EQ(b.thumbnail.height, 60);
    EXPECT_EQ(b.thumbnail.imageWidth, 200);
    EXPECT_EQ(b.thumbnail.bitCount, 24);
    EXPECT_TRUE(list.itemAt(3).thumbnailMade);
    // Position 3 is broken.bmp: its thumbnail counts as made, yet it is not flagged as a bitmap.
    EXPECT_EQ(list.itemAt(3).flags & kItemPictureIsBitmap, 0u) << "the broken file keeps an icon";

    // Without focus, the current cell gets the one-pixel frame checked below.
    strip.clearFocus();
    QImage painted = strip.viewport()->grab().toImage();
    // Reads the grabbed pixel at an offset from a cell's top left at scroll 0; 40,33 is the centre
    // of an 80 by 66 cell.
    auto at = [&](int position, int dx, int dy) {
        const QRect cell = strip.stripLayout().cellRect(position, 0);
        return QColor(painted.pixel(cell.left() + dx, cell.top() + dy));
    };
    EXPECT_EQ(at(1, 40, 33), QColor(0x11, 0x99, 0xDD)) << "a's thumbnail, centred";
    EXPECT_EQ(at(4, 40, 33), QColor(0x22, 0xAA, 0x44)) << "c's thumbnail";
    // Offset -2 lies just outside the cell rectangle, where only the current cell draws its frame.
    EXPECT_EQ(at(1, -2, 33), QColor(74, 74, 74)) << "no frame around a cell not current";
    EXPECT_EQ(at(2, -2, 33), QColor(170, 181, 212)) << "the current cell's frame, 1 inside";
    EXPECT_EQ(at(2, -3, 33), QColor(74, 74, 74));
    EXPECT_EQ(QColor(painted.pixel(600 - 10, 105)), QColor(74, 74, 74)) << "background";
    // Looks for any yellow pixel of the position number in the 14 by 14 top-left corner of cell 5.
    bool yellow = false;  // the position number at the cell's top left
    for (int y = 0; y < 14 && !yellow; ++y)
        for (int x = 0; x < 14 && !yellow; ++x)
            yellow = at(5, x, y) == QColor(255, 255, 51);
    EXPECT_TRUE(yellow) << "no yellow number in cell 5";
    // Focused: a two-pixel frame.
    strip.setFocus();
    // With focus, the frame covers offsets -3 and -2, and offset -1 beside the picture carries the
    // bevel.
    painted = strip.viewport()->grab().toImage();
    EXPECT_EQ(at(2, -3, 33), QColor(170, 181, 212));
    EXPECT_EQ(at(2, -2, 33), QColor(170, 181, 212));
    // Row 1 lies above the 60-high picture centred in the 66-high cell, so the bevel does not
    // reach it.
    EXPECT_EQ(at(2, -1, 1), QColor(74, 74, 74));
    EXPECT_EQ(at(2, -1, 33).rgb(), strip.palette().color(QPalette::Dark).rgb())
        << "the bevel's shadow";
    EXPECT_EQ(at(2, 80, 33).rgb(), strip.palette().color(QPalette::Light).rgb()) << "its highlight";
}

TEST(FileStripWnd, AClickTakesTheFocusAndSelects) {
    StripFixture f;
    FolderImageList list;
    ThumbStore noDatabase;
    CFileStripWnd strip(list, noDatabase);
    strip.resize(600, 111);
    strip.show();
    list.buildFromFile(f.file("a.bmp"));
    list.select(1);
    ASSERT_TRUE(PassDone(strip));
    QTest::mouseClick(strip.viewport(), Qt::LeftButton, {},
                      strip.stripLayout().cellRect(4, 0).center());
    EXPECT_EQ(list.position(), 4);
    EXPECT_TRUE(strip.hasFocus());
    // 445 / 85 = 5 gives position 6, past the count of 5, so the hit test yields 0.
    QTest::mouseClick(strip.viewport(), Qt::LeftButton, {}, QPoint(5 * 85 + 20, 40));
    EXPECT_EQ(list.position(), 4) << "a click past the last cell selects nothing";
}

TEST(FileStripWnd, SelectingScrollsTheCurrentCellIntoSight) {
    // The 4 pictures, broken.bmp and 26 extras make 31 items; 31*85 + 4 = 2639 pixels of content
    // against 400 visible.
    StripFixture f(26);  // 31 items
    FolderImageList list;
    ThumbStore noDatabase;
    CFileStripWnd strip(list, noDatabase);
    strip.resize(400, 200);
    strip.show();
    list.buildFromFile(f.file("a.bmp"));
    list.select(1);
    ASSERT_EQ(list.count(), 31);
    const int bar = strip.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    EXPECT_EQ(strip.height(), 111 + bar) << "the cells do not fit: room for the scroll bar";
    EXPECT_TRUE(strip.horizontalScrollBar()->isVisible());
    // The range ends where the last cell's end meets the right edge: 2639 - 400 = 2239.
    EXPECT_EQ(strip.horizontalScrollBar()->maximum(), 31 * 85 + 4 - 400);
    list.select(20);
    // Position 20 ends at 19*85 + 90 = 1705, which lands at the 400-pixel edge at scroll 1305.
    EXPECT_EQ(strip.scrollPosition(), 19 * 85 + 90 - 400);
    list.select(2);
    // Position 2 starts at 85, before the scroll of 1305, so the scroll moves to that start.
    EXPECT_EQ(strip.scrollPosition(), 85);
    list.step(StepDirection::Previous);
    // From 2, one step reaches 1 and the next wraps to 31, whose scroll is held at the end of the
    // range.
    list.step(StepDirection::Previous);  // wraps to the last
    EXPECT_EQ(strip.scrollPosition(), strip.horizontalScrollBar()->maximum());
    ASSERT_TRUE(PassDone(strip));
}

TEST(FileStripWnd, HoverTipNamesDimensionFolderAndPosition) {
    StripFixture f;
    FolderImageList list;
    ThumbStore noDatabase;
    CFileStripWnd strip(list, noDatabase);
    strip.resize(600, 111);
    strip.show();
    strip.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&strip));
    list.buildFromFile(f.file("a.bmp"));
    ASSERT_TRUE(PassDone(strip));
    // Position 4 is c.bmp, and the dimension reads width x height x bit count.
    const QString text = "Name: c.bmp\nDimension: 200x150x24 bits\nPath: " +
                         QString::fromStdString(f.dir.path().string()) + "/\nPosition: 4 of 5";
    EXPECT_EQ(FileStripTipText(list, 4), text);
    // A position past the count of 5 gives an empty text.
    EXPECT_EQ(FileStripTipText(list, 6), QString());

    const QPoint onC = strip.stripLayout().cellRect(4, 0).center();
    QTest::mouseMove(strip.viewport(), onC);
    // The tip waits for a hover delay, so a check right after the move finds none.
    EXPECT_FALSE(strip.tipShown()) << "not before its delay";
    ASSERT_TRUE(test::WaitUntil([&] { return strip.tipShown(); }, 2000));
    EXPECT_EQ(strip.tipText(), text);
    QTest::mousePress(strip.viewport(), Qt::RightButton, {}, onC);
    EXPECT_FALSE(strip.tipShown()) << "a button hides it";
    QTest::mouseRelease(strip.viewport(), Qt::RightButton, {}, onC);
    // One pitch to the right of c's centre is position 5, d.bmp.
    QTest::mouseMove(strip.viewport(), onC + QPoint(85, 0));
    ASSERT_TRUE(test::WaitUntil([&] { return strip.tipShown(); }, 2000));
    EXPECT_TRUE(strip.tipText().endsWith("Position: 5 of 5"));
    QTest::keyClick(&strip, Qt::Key_Shift);
    EXPECT_FALSE(strip.tipShown()) << "a key hides it";
}

TEST(FileStripWnd, ASecondVisitReadsTheDatabase) {
    StripFixture f;
    test::ScratchDir databaseDir;
    ThumbStore store;
    ASSERT_TRUE(store.open(databaseDir.path().string()));
    FolderImageList list;
    CFileStripWnd strip(list, store);
    list.buildFromFile(f.file("a.bmp"));
    ASSERT_TRUE(PassDone(strip));
    EXPECT_EQ(strip.worker().decodes(), 5) << "four pictures and the broken file";
    EXPECT_EQ(strip.worker().hits(), 0);
    list.buildFromFile(f.file("c.bmp"));
    ASSERT_TRUE(PassDone(strip));
    // On this visit, through another file of the same folder, the four pictures come from the
    // store, while broken.bmp is not served from it.
    EXPECT_EQ(strip.worker().hits(), 4);
    EXPECT_EQ(strip.worker().decodes(), 1) << "a file that fails is tried again";
    // Position 5 is d.bmp, its 80-wide thumbnail read back from the store.
    EXPECT_EQ(list.itemAt(5).thumbnail.width, 80);
}

// ---- In the viewer frame

struct FrameFixture {
    // ImgDockShowing is written before the frame is built: 1 shows the strip dock, and 0 leaves
    // the bar unmade.
    explicit FrameFixture(int dockShowing = 1)
        : settings(QString::fromStdString(dir.file("profile.ini"))) {
        settings.writeInt("ViewFr", "ImgDockShowing", dockShowing);
        frame = std::make_unique<CViewFrame>(settings);
        frame->resize(800, 600);
        frame->show();
    }
    // Members are built in this order, so dir exists before settings names a file in it, and frame
    // is destroyed first, before the settings and folders it uses.
    test::ScratchDir dir;
    StripFixture pictures;
    Settings settings;
    std::unique_ptr<CViewFrame> frame;
};

TEST(FileStripFrame, DocksAtTheBottom111ThickAndTurnsAtTheSides) {
    FrameFixture f;
    CDockBar* bar = f.frame->stripBar();
    ASSERT_NE(bar, nullptr) << "shown by default";
    EXPECT_EQ(bar->objectName(), "ImgDockBar");
    EXPECT_EQ(f.frame->dockWidgetArea(bar), Qt::BottomDockWidgetArea);
    f.frame->openFile(f.pictures.file("a.bmp"));
    // The bar is 111 high only after layout, so the test waits for it.
    ASSERT_TRUE(test::WaitUntil([&] { return bar->height() == 111; }));
    EXPECT_EQ(f.frame->strip()->orientation(), StripOrientation::Horizontal);

    f.frame->addDockWidget(Qt::LeftDockWidgetArea, bar);
    ASSERT_TRUE(test::WaitUntil([&] { return bar->width() == 111; }));
    EXPECT_EQ(f.frame->strip()->orientation(), StripOrientation::Vertical);
    // Down, cell 2 starts at y 5 + 71 = 76.
    EXPECT_EQ(f.frame->strip()->stripLayout().cellRect(2, 0), QRect(2, 76, 80, 66));
    ASSERT_TRUE(PassDone(*f.frame->strip()));
}

TEST(FileStripFrame, TheToggleHidesShowsAndIsKept) {
    FrameFixture f(0);
    EXPECT_EQ(f.frame->stripBar(), nullptr) << "not made while not wanted";
    QAction* toggle = f.frame->action(ID_FILESTRIP_THUMB);
    EXPECT_EQ(toggle->shortcut(), QKeySequence(Qt::Key_U));
    f.frame->openFile(f.pictures.file("a.bmp"));
    toggle->trigger();
    ASSERT_NE(f.frame->stripBar(), nullptr);
    EXPECT_TRUE(f.frame->stripBar()->isVisible());
    EXPECT_TRUE(toggle->isChecked());
    ASSERT_TRUE(PassDone(*f.frame->strip()));
    // Position 5 is d.bmp; its thumbnail is made once the toggle first shows the strip.
    EXPECT_TRUE(f.frame->imageList().itemAt(5).thumbnailMade) << "made when first shown";
    // Full screen leaves the view alone on the screen, and gives the bar back.
    f.frame->toggleFullScreen();
    EXPECT_FALSE(f.frame->stripBar()->isVisible());
    f.frame->toggleFullScreen();
    EXPECT_TRUE(f.frame->stripBar()->isVisible());
    toggle->trigger();
    EXPECT_FALSE(f.frame->stripBar()->isVisible());
    EXPECT_FALSE(toggle->isChecked());
    f.frame->close();
    // Closing the frame stores the hidden state as 0. It is read back with a default of 1, so a
    // key that was never written would fail the check.
    EXPECT_EQ(f.settings.readInt("ViewFr", "ImgDockShowing", 1), 0);
}

TEST(FileStripFrame, TheBarsOwnCloseButtonCountsAsHidingIt) {
    FrameFixture f;
    // Closing the dock bar itself unchecks the toggle and is saved just as the toggle would be.
    f.frame->stripBar()->close();
    EXPECT_FALSE(f.frame->action(ID_FILESTRIP_THUMB)->isChecked());
    f.frame->close();
    EXPECT_EQ(f.settings.readInt("ViewFr", "ImgDockShowing", 1), 0);
}

TEST(FileStripFrame, KeysStillStepWhileTheStripHasTheFocus) {
    FrameFixture f;
    f.frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.frame.get()));
    f.frame->openFile(f.pictures.file("a.bmp"));
    CFileStripWnd& strip = *f.frame->strip();
    QTest::mouseClick(strip.viewport(), Qt::LeftButton, {},
                      strip.stripLayout().cellRect(2, 0).center());
    ASSERT_TRUE(strip.hasFocus());
    EXPECT_EQ(f.frame->imageList().position(), 2);
    // Page Down steps from 2 to 3 even though the strip has the focus.
    QTest::keyClick(&strip, Qt::Key_PageDown);
    EXPECT_EQ(f.frame->imageList().position(), 3);
    // End goes to the last position, 5.
    QTest::keyClick(&strip, Qt::Key_End);
    EXPECT_EQ(f.frame->imageList().position(), 5);
    ASSERT_TRUE(PassDone(strip));
}

// A close or a double click while the worker runs waits for it to stop at
// its next item; the window thread goes on meanwhile.
TEST(FileStripFrame, CloseAndDoubleClickWaitForTheWorkerToStop) {
    // Runs the same check twice: once closing the frame, once double-clicking the view.
    for (bool close : {true, false}) {
        SCOPED_TRACE(close ? "close" : "double click");
        FrameFixture f;
        // With 45 items, the worker is still making thumbnails when the request comes, as the
        // assertion after openFile requires.
        StripFixture many(40);
        // Records each position whose thumbnail is made, as the list reports item changes.
        struct MadeCounter : FolderImageListener {
            explicit MadeCounter(const FolderImageList& list) : list(list) {}
            void itemChanged(int position) override {
                if (list.itemAt(position).thumbnailMade) made.insert(position);
            }
            const FolderImageList& list;
            std::set<int> made;
        } counter(f.frame->imageList());
        // The counter is declared after f, so it dies first; it is removed from the frame's list
        // at the end of each pass.
        f.frame->imageList().addListener(&counter);
        QSignalSpy closing(f.frame.get(), &CViewFrame::closing);
        QSignalSpy back(f.frame.get(), &CViewFrame::browserRequested);
        f.frame->openFile(many.file("b.bmp"));
        ASSERT_TRUE(f.frame->strip()->makingThumbnails());
        if (close) {
            f.frame->close();
        } else {
            QTest::mouseDClick(f.frame->view(), Qt::LeftButton);
        }
        // Neither close nor double click takes effect at once: the frame stays visible and no
        // signal has been sent.
        EXPECT_TRUE(f.frame->isVisible()) << "refused while the worker runs";
        EXPECT_EQ(closing.count() + back.count(), 0);
        ASSERT_TRUE(test::WaitUntil([&] { return closing.count() + back.count() > 0; }));
        EXPECT_EQ((close ? closing : back).count(), 1);
        // The signal carries the path of the file open in the frame.
        EXPECT_EQ((close ? closing : back).takeFirst().at(0).value<std::string>(),
                  many.file("b.bmp"));
        EXPECT_LE(counter.made.size(), 2u) << "the pass ended at the next item";
        f.frame->imageList().removeListener(&counter);
    }
}

}  // namespace
}  // namespace pelora
