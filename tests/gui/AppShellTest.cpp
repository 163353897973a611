// The application object switching its two frames, and the start-up steps,
// on the offscreen platform.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QMouseEvent>
#include <filesystem>

#include "browser/FolderImageList.h"
#include "browser/RightBaseWnd.h"
#include "platform/Settings.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/TestFiles.h"
#include "viewer/ImageView.h"
#include "viewer/MainFrame.h"
#include "viewer/PeloraApp.h"
#include "viewer/ViewFrame.h"

namespace pelora {
namespace {

struct AppFixture {
    // Two 60 by 40 solid pictures, red and green, which the tests open by path.
    AppFixture() {
        test::WriteSolidBmp(dir.file("a.bmp"), 60, 40, 0xFF0000);
        test::WriteSolidBmp(dir.file("b.bmp"), 60, 40, 0x00FF00);
    }
    // Every app made here reads and writes the same profile.ini, so a later app sees what an
    // earlier one stored.
    std::unique_ptr<CPeloraApp> makeApp() {
        return std::make_unique<CPeloraApp>(
            std::make_unique<Settings>(QString::fromStdString(dir.file("profile.ini"))));
    }
    test::ScratchDir dir;
};

TEST(AppShell, ACommandLinePathOpensTheViewerWithoutTheBrowser) {
    AppFixture f;
    auto app = f.makeApp();
    // The path arrives wrapped in double quotes; the file shown below is the bare path, so start
    // removes them.
    app->start({"pelora", "\"" + f.dir.file("a.bmp") + "\""});
    ASSERT_NE(app->viewFrame(), nullptr);
    EXPECT_EQ(app->mainFrame(), nullptr);
    EXPECT_EQ(app->mainWindow(), app->viewFrame());
    // WaitUntil polls until the view reports the picture loaded.
    ASSERT_TRUE(test::WaitUntil([&] { return app->viewFrame()->view()->shown().loaded; }));
    EXPECT_EQ(app->viewFrame()->view()->shown().file, f.dir.file("a.bmp"));
}

TEST(AppShell, WithoutALayoutTheBrowserOpensAt66With670By570) {
    AppFixture f;
    auto app = f.makeApp();
    app->start({"pelora"});
    ASSERT_NE(app->mainFrame(), nullptr);
    EXPECT_EQ(app->viewFrame(), nullptr);
    // With no stored layout, the browser is placed at 66, 66 and sized 670 by 570.
    EXPECT_EQ(app->mainFrame()->geometry(), QRect(66, 66, 670, 570));
}

// A folder given on the command line is browsed; without one the browser
// opens at the saved folder, or at Home when that folder is gone.
TEST(AppShell, StartsTheBrowserAtTheCommandLineFolderOrTheSavedOne) {
    AppFixture f;
    // A folder for the saved setting; it is removed before the third run to force the fallback.
    std::filesystem::create_directories(f.dir.file("saved"));
    {
        // Each block's app is destroyed at its closing brace, before the next one is made.
        auto app = f.makeApp();
        app->start({"pelora", f.dir.path().string()});
        EXPECT_EQ(app->viewFrame(), nullptr);
        ASSERT_NE(app->mainFrame(), nullptr);
        EXPECT_TRUE(test::WaitUntil([&] {
            return app->mainFrame()->fileList()->currentFolder() == f.dir.path().string();
        }));
    }
    {
        auto app = f.makeApp();
        // The folder is stored under Info/bfolder before start, which opens it when no folder is
        // given.
        app->settings().writeString("Info", "bfolder", QString::fromStdString(f.dir.file("saved")));
        app->start({"pelora"});
        EXPECT_TRUE(test::WaitUntil(
            [&] { return app->mainFrame()->fileList()->currentFolder() == f.dir.file("saved"); }));
    }
    // The saved setting still names this folder, so the third app falls back to Home.
    std::filesystem::remove(f.dir.file("saved"));
    auto app = f.makeApp();
    app->start({"pelora"});
    const std::string home = QDir::homePath().toStdString();
    EXPECT_TRUE(
        test::WaitUntil([&] { return app->mainFrame()->fileList()->currentFolder() == home; }));
}

TEST(AppShell, TheFirstRunStepsHappenOnce) {
    AppFixture f;
    {
        auto app = f.makeApp();
        app->start({"pelora"});
        // The first start stores 1 under Info/fAsso and a Capture/location ending in /Capture/.
        EXPECT_EQ(app->settings().readInt("Info", "fAsso", 0), 1);
        EXPECT_TRUE(app->settings().readString("Capture", "location").endsWith("/Capture/"));
        // Changed so that the second run can show it does not reset the location.
        app->settings().writeString("Capture", "location", "/somewhere/else/");
    }
    auto again = f.makeApp();
    again->start({"pelora"});
    EXPECT_EQ(again->settings().readString("Capture", "location"), "/somewhere/else/");
}

// The browser opens an image: the viewer shows it and the browser hides; a
// double click on the picture brings the browser back and keeps the viewer;
// closing the viewer destroys it and shows the browser with its file.
TEST(AppShell, FramesSwitchAsTheUserGoesBackAndForth) {
    AppFixture f;
    auto app = f.makeApp();
    app->start({"pelora"});
    CMainFrame* browser = app->mainFrame();
    ASSERT_NE(browser, nullptr);
    // A folder row (flag 0) and then two images (flag 1); index 2 picks b.bmp.
    std::vector<ImageListRow> rows = {
        {f.dir.file("folder"), 0}, {f.dir.file("a.bmp"), 1}, {f.dir.file("b.bmp"), 1}};
    emit browser->openImages(rows, 2);
    ASSERT_TRUE(test::WaitUntil([&] { return app->viewFrame() != nullptr; }));
    CViewFrame* viewer = app->viewFrame();
    ASSERT_TRUE(test::WaitUntil([&] { return viewer->view()->shown().loaded; }));
    EXPECT_EQ(viewer->view()->shown().file, f.dir.file("b.bmp"));
    EXPECT_EQ(viewer->imageList().position(), 2) << "positions count images only";
    EXPECT_FALSE(browser->isVisible());
    EXPECT_EQ(app->mainWindow(), viewer);

    // A left-button double click at (30, 30), inside the 60 by 40 picture, sent straight to the
    // view widget.
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(30, 30), QPointF(30, 30), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewer->view(), &click);
    ASSERT_TRUE(test::WaitUntil([&] { return browser->isVisible(); }));
    EXPECT_FALSE(viewer->isVisible());
    EXPECT_EQ(app->viewFrame(), viewer) << "hidden, not destroyed";

    // Index 1 now opens a.bmp in the same hidden viewer, which shows again.
    emit browser->openImages(rows, 1);
    ASSERT_TRUE(test::WaitUntil([&] { return viewer->isVisible(); }));
    ASSERT_TRUE(test::WaitUntil([&] { return viewer->view()->shown().loaded; }));
    viewer->close();
    // The browser is visible as soon as close returns, but the viewer frame goes only later, hence
    // the wait.
    EXPECT_TRUE(browser->isVisible());
    ASSERT_TRUE(test::WaitUntil([&] { return app->viewFrame() == nullptr; }));
    EXPECT_EQ(app->mainWindow(), browser);
}

}  // namespace
}  // namespace pelora
