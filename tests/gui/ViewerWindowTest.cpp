// The viewer frame and its view on the offscreen platform: the road of one
// file from openFile to the display bitmap, the title and the panes.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>
#include <QWheelEvent>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/Settings.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/Magick.h"
#include "tests/support/TestFiles.h"
#include "viewer/ImageView.h"
#include "viewer/MainFrameCommands.h"
#include "viewer/ViewFrame.h"
#include "viewer/ViewerCommands.h"

namespace pelora {
namespace {

// A frame of a known client size over a folder of solid pictures.
struct ViewerFixture {
    // Members are built in declaration order, so dir exists before settings reads its profile path
    // from it, and settings exists before the frame that takes it. By text the three names sort 1,
    // 10, 2; by number they sort 1, 2, 10, and the navigation tests rely on the second order. Only
    // 2.bmp is larger than the client.
    ViewerFixture() : settings(QString::fromStdString(dir.file("profile.ini"))), frame(settings) {
        test::WriteSolidBmp(dir.file("1.bmp"), 300, 200, 0xFF0000);
        test::WriteSolidBmp(dir.file("2.bmp"), 1000, 800, 0x00FF00);
        test::WriteSolidBmp(dir.file("10.bmp"), 120, 90, 0x0000FF);
        // ClosingStoresTheZoomModeAndRectangle reads this size back as the stored rectangle, 800
        // by 700.
        frame.resize(800, 700);
        frame.show();
    }
    [[nodiscard]] CImageView& view() { return *frame.view(); }
    [[nodiscard]] QString path(const char* name) const {
        return QString::fromStdString(dir.file(name));
    }
    // Returns WaitUntil's result, so callers can ASSERT on it. A picture that failed to load never
    // satisfies it, because loaded stays false.
    [[nodiscard]] bool shows(const char* name) {
        return test::WaitUntil([&] {
            return !view().loading() && view().shown().path == path(name) && view().shown().loaded;
        });
    }
    // The colour at the centre of the view's client, as painted.
    [[nodiscard]] QRgb centreColour() {
        // Reads the widget as it paints, not the bitmap, so an empty or failed view gives its
        // background colour, which the grey checks below rely on.
        QImage painted = view().grab().toImage();
        return painted.pixel(painted.width() / 2, painted.height() / 2);
    }

    test::ScratchDir dir;
    Settings settings;
    CViewFrame frame;
};

// Every action of a menu, its submenus' included.
void CollectActions(const QMenu* menu, std::vector<const QAction*>& into) {
    // Depth first, each action before its submenu's actions, so a submenu's commands land at the
    // submenu's place in the flat list.
    for (const QAction* action : menu->actions()) {
        into.push_back(action);
        if (action->menu() != nullptr) CollectActions(action->menu(), into);
    }
}

TEST(ViewerWindow, MenusAndToolbarHoldTheirCommands) {
    ViewerFixture f;
    const std::vector<std::pair<QString, std::vector<int>>> menus = {
        {"&File", {ID_FILE_OPEN, ID_SAVE_AS_JPG, ID_FILE_PRINT, ID_VIEWER_CLOSE, ID_APP_EXIT}},
        {"&Edit", {ID_COPY_TO, ID_MOVE_TO, ID_DELETE, ID_RENAME}},
        {"&View",
         {ID_VIEW_TOOLBAR, ID_TOOLBAR_TEXT, ID_VIEW_STATUS_BAR, ID_FILESTRIP_THUMB, ID_FULL_SCREEN,
          ID_DISPLAY_EFFECT, ID_DISPLAY_GENERAL, ID_IMAGE_PREVIOUS, ID_IMAGE_NEXT, ID_IMAGE_FIRST,
          ID_IMAGE_LAST}},
        {"&Zoom",
         {ID_ZOOM_IN, ID_ZOOM_OUT, ID_ZOOM_ACTUAL, ID_ZOOM_BEST_FIT, ID_ZOOM_LOCK, ID_ZOOM_10,
          ID_ZOOM_420}},
        {"&Tools",
         {ID_SLIDE_SET, ID_SLIDE_SHOW, ID_ROTATE_FLIP, ID_RESIZE, ID_ADJUST_COLOR,
          ID_WALLPAPER_CENTERED, ID_WALLPAPER_TILED, ID_WALLPAPER_STRETCH, ID_WALLPAPER_RESTORE,
          ID_WALLPAPER_CLEAR, ID_FILE_ASSOCIATIONS}},
        {"&Capture",
         {ID_CAPTURE_FULL_SCREEN, ID_CAPTURE_SELECT, ID_CAPTURE_WINDOW, ID_CAPTURE_DEFINITE_AREA,
          ID_CAPTURE_OPTIONS}},
        {"&Help", {ID_HELP, ID_HOME, ID_TIP, ID_APP_ABOUT}},
    };
    // Finds the top-level entry by its text, mnemonic ampersand included. If two entries matched,
    // the last one would win.
    for (const auto& [title, ids] : menus) {
        SCOPED_TRACE(title.toStdString());
        const QMenu* menu = nullptr;
        for (const QAction* entry : f.frame.menuBar()->actions())
            if (entry->text() == title) menu = entry->menu();
        ASSERT_NE(menu, nullptr);
        std::vector<const QAction*> actions;
        CollectActions(menu, actions);
        // The listed commands in the menu's order (submenus in their place).
        std::vector<const QAction*> expected;
        for (int id : ids) {
            ASSERT_NE(f.frame.action(id), nullptr) << id;
            expected.push_back(f.frame.action(id));
        }
        // Keeps only the listed commands, in menu order. Unlisted entries and separators may sit
        // anywhere, but each listed command must be present and in the given order. Example: a
        // menu A, separator, B, X with ids {A, B} gives {A, B}.
        std::vector<const QAction*> listed;
        for (const QAction* action : actions)
            if (std::find(expected.begin(), expected.end(), action) != expected.end())
                listed.push_back(action);
        EXPECT_EQ(listed, expected);
    }
    // The toolbar's buttons in order (separators left out).
    const QToolBar* toolbar = f.frame.findChild<QToolBar*>("ViewerToolbar");
    ASSERT_NE(toolbar, nullptr);
    std::vector<const QAction*> buttons;
    for (const QAction* action : toolbar->actions())
        if (!action->isSeparator()) buttons.push_back(action);
    std::vector<const QAction*> expected;
    for (int id : std::initializer_list<int>{ID_FILE_OPEN, ID_SAVE_AS_JPG, ID_IMAGE_PREVIOUS,
                                             ID_IMAGE_NEXT, ID_SLIDE_SHOW, ID_ZOOM_IN, ID_ZOOM_OUT,
                                             ID_ZOOM, ID_WALLPAPER_CENTERED, ID_CAPTURE, ID_COPY_TO,
                                             ID_MOVE_TO, ID_DELETE, ID_HELP})
        expected.push_back(f.frame.action(id));
    EXPECT_EQ(buttons, expected);
    EXPECT_EQ(f.frame.action(ID_HELP)->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(f.frame.action(ID_FILE_PRINT)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
    // The view's context menu: the one without a title that offers Delete.
    const QMenu* context = nullptr;
    // Any menu with an empty title that holds Delete qualifies; if there are several, the last one
    // found is taken.
    for (const QMenu* menu : f.frame.findChildren<QMenu*>())
        if (menu->title().isEmpty() && menu->actions().contains(f.frame.action(ID_DELETE)))
            context = menu;
    ASSERT_NE(context, nullptr);
    EXPECT_TRUE(context->actions().contains(f.frame.action(ID_FILE_PRINT)));
}

TEST(ViewerWindow, OpensAFileAndFillsTitleAndPanes) {
    ViewerFixture f;
    f.frame.openFile(f.path("1.bmp"));
    ASSERT_TRUE(f.shows("1.bmp"));
    // The title carries the full path, not just the file name.
    EXPECT_EQ(f.frame.windowTitle(), "Pelora Viewer 2.0 - " + f.path("1.bmp"));
    // Pane 0 counts the folder's images from 1: 1.bmp is the first of three.
    EXPECT_EQ(f.frame.statusPaneText(0), "1/3 image files");
    // 300 by 200 at 24 bits is 900 bytes a row, already a multiple of four. That gives 200 × 900 =
    // 180,000 bytes of pixels, plus the 54-byte header, 180,054, shown with a thousands separator.
    EXPECT_EQ(f.frame.statusPaneText(2), "180,054 Bytes");
    EXPECT_EQ(f.frame.statusPaneText(3), "300x200x24 bits");
    EXPECT_EQ(f.frame.statusPaneText(4), "100%");
    EXPECT_TRUE(f.frame.statusPaneText(5).startsWith("loaded:"));
    EXPECT_EQ(f.centreColour(), qRgb(255, 0, 0));
}

TEST(ViewerWindow, NavigationWrapsAndPreloadsTheNeighbours) {
    ViewerFixture f;
    f.frame.openFile(f.path("10.bmp"));  // natural order: 1, 2, 10
    ASSERT_TRUE(f.shows("10.bmp"));
    // Let the preloads of 1.bmp (next, wrapped) and 2.bmp (previous) finish.
    ASSERT_TRUE(test::WaitUntil([&] { return f.view().decoderIdle(); }));
    // Without this, the last preload's result could still sit in the event queue, and Next would
    // start a fresh load instead of showing the cached picture.
    QCoreApplication::sendPostedEvents(&f.frame.document());  // deliver the last result
    f.frame.action(ID_IMAGE_NEXT)->trigger();
    EXPECT_FALSE(f.view().loading()) << "the preloaded neighbour shows at once";
    EXPECT_EQ(f.view().shown().path, f.path("1.bmp"));
    EXPECT_EQ(f.centreColour(), qRgb(255, 0, 0));
    // Previous twice from 1.bmp wraps to 10.bmp and then moves to 2.bmp, the second of three.
    f.frame.action(ID_IMAGE_PREVIOUS)->trigger();
    f.frame.action(ID_IMAGE_PREVIOUS)->trigger();
    ASSERT_TRUE(f.shows("2.bmp"));
    EXPECT_EQ(f.frame.statusPaneText(0), "2/3 image files");
}

TEST(ViewerWindow, ZoomCommandsRelayoutTheBitmap) {
    ViewerFixture f;
    // Chosen before opening, so the first layout already fits the 1000 × 800 picture instead of
    // showing it at actual size.
    f.frame.action(ID_ZOOM_BEST_FIT)->trigger();
    f.frame.openFile(f.path("2.bmp"));
    ASSERT_TRUE(f.shows("2.bmp"));
    const ZoomModel& zoom = f.view().zoom();
    // The fitted picture is narrower than the client, and the bitmap is produced at the display
    // width rather than the source's 1000.
    EXPECT_LT(zoom.displayWidth(), zoom.clientWidth());
    EXPECT_EQ(f.view().displayBitmap().width(), zoom.displayWidth());
    EXPECT_EQ(f.centreColour(), qRgb(0, 255, 0));
    f.frame.action(ID_ZOOM_60)->trigger();
    f.frame.action(ID_ZOOM_LOCK)->trigger();
    // 60% of 1000 is 600. The wait covers whatever rescale or decode the new percent starts.
    ASSERT_TRUE(test::WaitUntil([&] { return f.view().displayBitmap().width() == 600; }));
    // Locked at 60 percent: the next picture comes at 60 percent too.
    f.frame.action(ID_IMAGE_NEXT)->trigger();
    ASSERT_TRUE(f.shows("10.bmp"));
    // From 2.bmp the next image is 10.bmp; 120 × 90 at the locked 60% gives 72 × 54.
    EXPECT_EQ(f.view().displayBitmap().size(), QSize(72, 54));
    EXPECT_EQ(f.frame.statusPaneText(4), "60%");
}

TEST(ViewerWindow, WheelStepsWithoutWrapping) {
    ViewerFixture f;
    f.frame.openFile(f.path("1.bmp"));
    ASSERT_TRUE(f.shows("1.bmp"));
    // A vertical angle delta. In Qt's units 120 is one notch, and a positive value means the wheel
    // turned away from the user.
    auto wheel = [&](int delta) {
        QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&f.view(), &event);
    };
    // Unlike Previous and Next, the wheel does not wrap: turning back at position 1 leaves the
    // position alone.
    wheel(120);  // back from the first: not possible
    EXPECT_EQ(f.frame.imageList().position(), 1);
    wheel(-20);  // too small a turn
    EXPECT_EQ(f.frame.imageList().position(), 1);
    // A full notch forward moves from the first image to the second.
    wheel(-120);
    EXPECT_EQ(f.frame.imageList().position(), 2);
}

TEST(ViewerWindow, DeletingTheLastShowsTheFirst) {
    ViewerFixture f;
    f.frame.openFile(f.path("10.bmp"));
    ASSERT_TRUE(f.shows("10.bmp"));
    // Deleting the last of three moves to the first, not to the one before it, and the file lands
    // in the freedesktop.org trash under XDG_DATA_HOME.
    f.view().deleteCurrent(false);
    EXPECT_FALSE(QFileInfo::exists(f.path("10.bmp")));
    EXPECT_TRUE(QFileInfo::exists(qEnvironmentVariable("XDG_DATA_HOME") + "/Trash/files/10.bmp"));
    ASSERT_TRUE(f.shows("1.bmp"));
    EXPECT_EQ(f.frame.statusPaneText(0), "1/2 image files");
    // These delete 1.bmp and 2.bmp in turn. The view then has nothing to show and paints only its
    // grey background.
    f.view().deleteCurrent(false);
    f.view().deleteCurrent(false);
    ASSERT_TRUE(test::WaitUntil([&] { return f.view().shown().path.isEmpty(); }));
    EXPECT_TRUE(f.view().displayBitmap().isNull());
    EXPECT_EQ(f.centreColour(), qRgb(128, 128, 128));
}

TEST(ViewerWindow, NonAsciiFileNames) {
    ViewerFixture f;
    // Written after the fixture was built, so it joins the list as a fourth file and sorts after
    // the three numbered ones, hence 4/4.
    test::WriteSolidBmp(f.dir.file("Grüße ünd Ä.bmp"), 40, 30, 0x00FF00);
    f.frame.openFile(f.path("Grüße ünd Ä.bmp"));
    ASSERT_TRUE(f.shows("Grüße ünd Ä.bmp"));
    EXPECT_EQ(f.frame.statusPaneText(0), "4/4 image files");
    EXPECT_EQ(f.frame.statusPaneText(3), "40x30x24 bits");
}

// A name with a Latin-1 byte, as old disks and archives hold them: it loads,
// steps and goes to the Trash under its own bytes.
TEST(ViewerWindow, FileNamesThatAreNotUtf8) {
    ViewerFixture f;
    // The name holds the raw byte 0xE9, which is not valid UTF-8 on its own. The std::string
    // overload of openFile is given the bytes as they are.
    const std::string latin1 = f.dir.file("caf\xe9.bmp");
    test::WriteSolidBmp(latin1, 40, 30, 0x00FF00);
    f.frame.openFile(latin1);
    // The wait checks loaded, and the name is compared as bytes through shown().file instead of
    // through path().
    ASSERT_TRUE(test::WaitUntil([&] { return f.view().shown().loaded; }));
    EXPECT_EQ(f.view().shown().file, latin1);
    EXPECT_EQ(f.frame.statusPaneText(3), "40x30x24 bits");
    EXPECT_EQ(f.centreColour(), qRgb(0, 255, 0));
    f.frame.action(ID_IMAGE_PREVIOUS)->trigger();  // natural order: 1, 2, 10, caf\xe9
    ASSERT_TRUE(f.shows("10.bmp"));
    // Next from 10.bmp comes back to the Latin-1 file, so the list stepped over it by its own
    // bytes.
    f.frame.action(ID_IMAGE_NEXT)->trigger();
    ASSERT_TRUE(test::WaitUntil([&] { return f.view().shown().file == latin1; }));
    f.view().deleteCurrent(false);
    EXPECT_FALSE(std::filesystem::exists(latin1));
    const std::string trash = qEnvironmentVariable("XDG_DATA_HOME").toStdString() + "/Trash";
    EXPECT_TRUE(std::filesystem::exists(trash + "/files/caf\xe9.bmp"));
    std::ifstream info(trash + "/info/caf\xe9.bmp.trashinfo");
    std::string text((std::istreambuf_iterator<char>(info)), std::istreambuf_iterator<char>());
    // The trash info percent-encodes the path's bytes, so 0xE9 appears as %E9; f.dir.file builds
    // the expected Path value in that form.
    EXPECT_NE(text.find("Path=" + f.dir.file("caf%E9.bmp")), std::string::npos) << text;
    EXPECT_NE(text.find("DeletionDate="), std::string::npos) << text;
}

TEST(ViewerWindow, AFileThatDoesNotLoadSaysWhyAndClearsItsPanes) {
    ViewerFixture f;
    f.frame.openFile(f.path("1.bmp"));
    ASSERT_TRUE(f.shows("1.bmp"));
    // Only a BMP signature and two zero bytes, so the header the decoder needs is missing. As
    // 0.bmp it sorts before the others.
    test::WriteBytes(f.dir.file("0.bmp"), {'B', 'M', 0, 0});
    f.frame.openFile(f.path("0.bmp"));
    // shows() would wait for loaded, which never comes; this waits only for the load to end on
    // 0.bmp.
    ASSERT_TRUE(test::WaitUntil(
        [&] { return !f.view().loading() && f.view().shown().path == f.path("0.bmp"); }));
    EXPECT_FALSE(f.view().shown().loaded);
    // The title still follows the file that failed, while the view paints its grey background and
    // a notice names the file.
    EXPECT_EQ(f.frame.windowTitle(), "Pelora Viewer 2.0 - " + f.path("0.bmp"));
    EXPECT_EQ(f.centreColour(), qRgb(128, 128, 128));
    EXPECT_TRUE(f.view().notice().startsWith("0.bmp cannot be shown: "))
        << f.view().notice().toStdString();
    // The size, zoom and load panes are emptied rather than left over from 1.bmp; pane 0 is not
    // checked.
    for (int pane : {3, 4, 5})
        EXPECT_EQ(f.frame.statusPaneText(pane), "") << pane;
}

// Started on a folder, or on a file that is not an image or not there: the
// viewer opens on the folder's images and says what happened.
TEST(ViewerWindow, StartPathsThatAreNotImages) {
    ViewerFixture f;
    test::WriteBytes(f.dir.file("notes.txt"), {'h', 'i'});
    // The first case is the folder itself, dir.file(""), which gives no notice; the other two name
    // the file. notes.txt is not counted as an image, so the list stays at three.
    struct Case {
        std::string path;
        const char* notice;
    } cases[] = {
        {f.dir.file(""), ""},
        {f.dir.file("notes.txt"), "notes.txt is not an image file."},
        {f.dir.file("gone.jpg"), "gone.jpg does not exist."},
    };
    // All cases run in one fixture, one after another, and each starts from the state the previous
    // one left.
    for (const Case& c : cases) {
        f.frame.openFile(c.path);
        ASSERT_TRUE(f.shows("1.bmp")) << c.path;
        EXPECT_EQ(f.frame.statusPaneText(0), "1/3 image files") << c.path;
        EXPECT_EQ(f.view().notice(), c.notice) << c.path;
        EXPECT_TRUE(f.frame.action(ID_IMAGE_NEXT)->isEnabled()) << c.path;
    }
}

// Pictures with transparent pixels show a checkerboard there, never black.
TEST(ViewerWindow, TransparentPixelsShowTheCheckerboard) {
    ViewerFixture f;
    // Made with ImageMagick's convert. xc:none is a fully transparent canvas, and PNG32 keeps an
    // 8-bit alpha channel. RunConvert must return 0.
    const std::string png = f.dir.file("clear.png");
    // Left half fully transparent, right half half-transparent red.
    ASSERT_EQ(test::RunConvert("-size 400x300 xc:none -fill 'rgba(255,0,0,0.5)' -draw 'rectangle "
                               "200,0 399,299' PNG32:" +
                               png),
              0);
    // 400 × 300 fits the client, so best fit shows it at actual size. The samples are taken from
    // imageLeft and imageTop, so they fall inside the picture wherever it is placed.
    f.frame.action(ID_ZOOM_BEST_FIT)->trigger();
    f.frame.openFile(png);
    ASSERT_TRUE(test::WaitUntil([&] { return f.view().shown().loaded; }));
    QImage painted = f.view().grab().toImage();
    const ZoomModel& zoom = f.view().zoom();
    int left = zoom.imageLeft(), top = zoom.imageTop();
    QRgb clear = painted.pixel(left + zoom.displayWidth() / 4, top + zoom.displayHeight() / 2);
    QRgb half = painted.pixel(left + 3 * zoom.displayWidth() / 4, top + zoom.displayHeight() / 2);
    // The checkerboard's two greys are 153 and 204; which one lies under the sample depends on the
    // square it hits.
    EXPECT_TRUE(clear == qRgb(153, 153, 153) || clear == qRgb(204, 204, 204)) << std::hex << clear;
    // With plain alpha blending, half red over the 153 grey gives about 204 red and 76 green, and
    // over the 204 grey about 230 and 102. Over black the red would be near 128 and fail this
    // check.
    EXPECT_GT(qRed(half), 150) << std::hex << half;
    EXPECT_GT(qGreen(half), 50) << "half-transparent red lets the checkerboard through";
}

TEST(ViewerWindow, ArrowsPanALargePictureAndStepThroughFittingOnes) {
    ViewerFixture f;
    f.frame.openFile(f.path("2.bmp"));  // 1000 x 800 at actual size in a smaller view
    ASSERT_TRUE(f.shows("2.bmp"));
    auto press = [&](Qt::Key key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&f.view(), &event);
    };
    // At actual size 1000 × 800 is larger than the client, so the arrows scroll the picture
    // instead of stepping, and the position stays at 2.
    press(Qt::Key_Right);
    press(Qt::Key_Down);
    EXPECT_GT(f.view().zoom().scrollX(), 0);
    EXPECT_GT(f.view().zoom().scrollY(), 0);
    EXPECT_EQ(f.frame.imageList().position(), 2);
    f.frame.action(ID_ZOOM_BEST_FIT)->trigger();
    ASSERT_TRUE(test::WaitUntil([&] { return !f.view().zoom().largerThanClient(); }));
    // Once the picture fits, the same arrows step: Right to the next image, Left back.
    press(Qt::Key_Right);
    ASSERT_TRUE(f.shows("10.bmp"));
    press(Qt::Key_Left);
    ASSERT_TRUE(f.shows("2.bmp"));
}

TEST(ViewerWindow, ARefusedZoomStepSaysSo) {
    ViewerFixture f;
    f.frame.openFile(f.path("1.bmp"));
    ASSERT_TRUE(f.shows("1.bmp"));
    // Each step multiplies by about 1.2, so sixty steps run into the zoom model's display limits.
    // The refused step leaves a status message naming the command.
    for (int i = 0; i < 60; ++i)
        f.frame.action(ID_ZOOM_IN)->trigger();
    EXPECT_TRUE(f.frame.statusBar()->currentMessage().startsWith("Zoom In: "))
        << f.frame.statusBar()->currentMessage().toStdString();
}

// At the default width the six panes lie side by side, none cut off: the
// path gives way, elided in the middle.
TEST(ViewerWindow, StatusPanesFitTheDefaultWidth) {
    ViewerFixture f;
    const std::string deep = f.dir.file("a-rather-long-folder-name/another-long-folder-name/");
    std::filesystem::create_directories(deep);
    test::WriteSolidBmp(deep + "picture-with-a-long-name.bmp", 64, 48, 0x808000);
    // The long nested path makes pane 1 want more room than 670 pixels leave.
    f.frame.resize(670, 500);
    f.frame.openFile(deep + "picture-with-a-long-name.bmp");
    ASSERT_TRUE(test::WaitUntil([&] { return f.view().shown().loaded; }));
    // Lets the status bar lay out its labels after the load has filled them.
    QCoreApplication::processEvents();
    int right = 0;
    // Each of the labels pane0 to pane5 must start at or after the previous one's right edge.
    // Every label except pane 1, the elided path, must also be at least as wide as its size hint.
    for (int pane = 0; pane < 6; ++pane) {
        auto* label = f.frame.statusBar()->findChild<QLabel*>(QString("pane%1").arg(pane));
        ASSERT_NE(label, nullptr);
        QRect box = label->geometry();
        EXPECT_GE(box.left(), right) << "pane " << pane << " overlaps the one before";
        if (pane != 1) {
            EXPECT_GE(box.width(), label->sizeHint().width()) << "pane " << pane << " is cut";
        }
        right = box.right();
    }
    EXPECT_LE(right, f.frame.statusBar()->width());
    // statusPaneText returns the full path, not the elided text on screen.
    EXPECT_EQ(f.frame.statusPaneText(1).toStdString(), deep + "picture-with-a-long-name.bmp");
}

TEST(ViewerWindow, TheEmptyViewerSaysHowToOpenAndTakesADrop) {
    ViewerFixture f;
    QImage painted = f.view().grab().toImage();
    // Any pixel other than the grey background counts as the hint's text.
    bool text = false;
    for (int y = 0; y < painted.height() && !text; ++y)
        for (int x = 0; x < painted.width() && !text; ++x)
            text = painted.pixel(x, y) != qRgb(128, 128, 128);
    EXPECT_TRUE(text) << "the hint is drawn";

    const std::string latin1 = f.dir.file("dropped\xe9.bmp");
    test::WriteSolidBmp(latin1, 50, 40, 0x0000FF);
    QMimeData data;
    // setUrls carries the name through a QString: fromLatin1 turns byte 0xE9 into a character that
    // percent-encodes as UTF-8. The text/uri-list set next replaces that list with the raw bytes
    // encoded as %E9.
    data.setUrls({QUrl(
        "file://" + QString(QUrl::toPercentEncoding(QString::fromLatin1(latin1.c_str()), "/")))});
    // The URL carries the name's bytes percent-encoded, as file managers send them.
    data.setData("text/uri-list",
                 "file://" + QByteArray::fromStdString(latin1).toPercentEncoding("/") + "\r\n");
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&f.view(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    // The drop opens the file from the bytes decoded out of the URL; shown().file is then compared
    // with the Latin-1 name.
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&f.view(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    ASSERT_TRUE(test::WaitUntil([&] { return f.view().shown().loaded; }))
        << f.view().shown().file << " " << f.view().notice().toStdString();
    EXPECT_EQ(f.view().shown().file, latin1);
}

TEST(ViewerWindow, EscapeLeavesFullScreen) {
    ViewerFixture f;
    // Kept so the test can check that leaving full screen restores the exact window rectangle.
    QRect before = f.frame.geometry();
    f.frame.action(ID_FULL_SCREEN)->trigger();
    EXPECT_TRUE(f.view().fullScreen());
    EXPECT_TRUE(f.frame.isFullScreen());
    EXPECT_FALSE(f.frame.menuBar()->isVisible());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Escape is sent to the view, not the frame, yet the frame must leave full screen and show its
    // menu bar again.
    QCoreApplication::sendEvent(&f.view(), &escape);
    EXPECT_FALSE(f.view().fullScreen());
    EXPECT_FALSE(f.frame.isFullScreen());
    EXPECT_TRUE(f.frame.menuBar()->isVisible());
    EXPECT_EQ(f.frame.geometry(), before);
}

TEST(ViewerWindow, ClosingStoresTheZoomModeAndRectangle) {
    ViewerFixture f;
    f.frame.action(ID_ZOOM_BEST_FIT)->trigger();
    f.frame.close();
    // Read back from the same Settings after close. Right minus left equals the width, 800, and
    // bottom minus top the height, 700.
    ViewFrameSettings stored = ViewFrameSettings::read(f.settings);
    EXPECT_EQ(stored.showMode, ZOOM_BEST_FIT);
    EXPECT_EQ(stored.right - stored.left, 800);
    EXPECT_EQ(stored.bottom - stored.top, 700);
}

}  // namespace
}  // namespace pelora
