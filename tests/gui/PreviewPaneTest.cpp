// The browser's preview pane offscreen: what it decodes and when, what it
// paints, animations, and the Flash control in both of its hosts.
#include <gtest/gtest.h>

#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <memory>
#include <mutex>
#include <semaphore>
#include <set>
#include <vector>

#include "controls/ShockwaveFlash.h"
#include "image/ImgFile.h"
#include "platform/Settings.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/GifBytes.h"
#include "tests/support/TestFiles.h"
#include "viewer/ImageView.h"
#include "viewer/PreviewWnd.h"
#include "viewer/ViewFrame.h"

namespace pelora {
namespace {

// Background the pane paints where there is no picture; the Flash test also expects this grey, as
// 0x808080, to be passed to the control.
const QRgb kPaneGrey = qRgb(128, 128, 128);

// A shown pane of a given size whose loads are counted.
struct PaneFixture {
    // The decode callback is wrapped so each request is recorded under the mutex before the real
    // decoder runs; the lock is needed because a decode can still be running (the semaphore test
    // blocks one) while the test thread reads the record.
    explicit PaneFixture(QSize size, CPreviewWnd::Decode decode = DecodePreview)
        : pane(nullptr, [this, decode](const PreviewRequest& request) {
              {
                  std::lock_guard lock(mutex);
                  decoded.push_back(request);
              }
              return decode(request);
          }) {
        pane.resize(size);
        pane.show();
    }
    [[nodiscard]] int decodes() {
        std::lock_guard lock(mutex);
        return int(decoded.size());
    }
    [[nodiscard]] std::vector<PreviewRequest> requests() {
        std::lock_guard lock(mutex);
        return decoded;
    }
    // Shows `path` and waits until its load is handed over.
    [[nodiscard]] bool showAndWait(const std::string& path) {
        // The spy is created before showFile, so a signal emitted during the call is counted; the
        // isEmpty check covers that case and wait covers a load that finishes later.
        QSignalSpy changed(&pane, &CPreviewWnd::pictureChanged);
        pane.showFile(path);
        return !changed.isEmpty() || changed.wait(5000);
    }
    [[nodiscard]] QImage painted() { return pane.grab().toImage(); }
    [[nodiscard]] QRgb centre() {
        QImage image = painted();
        return image.pixel(image.width() / 2, image.height() / 2);
    }
    // Every painted pixel is the pane's grey.
    [[nodiscard]] bool allGrey() {
        // Converting to RGB32 lets each pixel be compared with the opaque qRgb grey, whatever
        // format grab returns.
        QImage image = painted().convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != kPaneGrey) return false;
        return true;
    }

    test::ScratchDir dir;
    std::mutex mutex;
    std::vector<PreviewRequest> decoded;
    // Declared last, so the mutex and vector that the decode lambda uses are built before the pane
    // and outlive it.
    CPreviewWnd pane;
};

void WriteJpeg(const std::string& bmp, const std::string& jpeg) {
    CImgFile file;
    ASSERT_EQ(file.Load(bmp.c_str()), 0);
    const int32_t options[4] = {90, 0, 0, 0};
    ASSERT_EQ(file.Save(jpeg.c_str(), 3, options), 0);
}

TEST(PreviewPane, DecodesOncePerFileAndAgainOnlyWhenThePaneGrows) {
    PaneFixture f({100, 80});
    const std::string big = f.dir.file("big.bmp");
    test::WriteSolidBmp(big, 400, 300, 0xFF0000);
    ASSERT_TRUE(f.showAndWait(big));
    EXPECT_EQ(f.decodes(), 1);
    EXPECT_EQ(f.pane.previewKind(), 1);
    // The expected size keeps 4:3 with the width one short of the box: 99 x 300 / 400 = 74.25,
    // kept as 74.
    EXPECT_EQ(f.pane.picture().size(), QSize(99, 74)) << "fitted by the rule of mode 3";
    // The request carries the whole pane as its box, not the fitted size.
    EXPECT_EQ(f.requests().back().box, QSize(100, 80));
    EXPECT_EQ(f.centre(), qRgb(255, 0, 0));
    // The fitted picture is centred, so the corner stays grey.
    EXPECT_EQ(f.painted().pixel(0, 0), kPaneGrey);

    // Showing the file that is already shown starts no load and keeps the first decode.
    f.pane.showFile(big);
    EXPECT_TRUE(f.pane.loaderIdle()) << "the same file again asks for nothing";
    EXPECT_EQ(f.decodes(), 1);

    // Larger: decoded again for the new size.
    QSignalSpy changed(&f.pane, &CPreviewWnd::pictureChanged);
    // Growing past the box of the last decode asks for a new one; 300 x 240 gives 299 x 224 by the
    // same rule (299 x 0.75 = 224.25).
    f.pane.resize(300, 240);
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_EQ(f.decodes(), 2);
    EXPECT_EQ(f.requests().back().box, QSize(300, 240));
    EXPECT_EQ(f.pane.picture().size(), QSize(299, 224));

    // Smaller: drawn smaller from the bitmap it has.
    f.pane.resize(150, 120);
    EXPECT_TRUE(f.pane.loaderIdle());
    // Events are processed before counting, so a queued reload would be caught as well as one
    // started during resize.
    QCoreApplication::processEvents();
    EXPECT_EQ(f.decodes(), 2);
    EXPECT_EQ(f.pane.picture().size(), QSize(299, 224));
    QImage painted = f.painted();
    EXPECT_EQ(painted.size(), QSize(150, 120));
    EXPECT_EQ(painted.pixel(75, 60), qRgb(255, 0, 0));
    // Fitted at 4:3 in 150 x 120, the picture is about 112 rows tall, which leaves roughly four
    // grey rows above and below it, so row 2 is grey.
    EXPECT_EQ(painted.pixel(75, 2), kPaneGrey) << "fitted, not stretched";

    // A picture that already shows all its pixels is not decoded again.
    const std::string small = f.dir.file("small.bmp");
    test::WriteSolidBmp(small, 40, 30, 0x0000FF);
    ASSERT_TRUE(f.showAndWait(small));
    EXPECT_EQ(f.decodes(), 3);
    // At 40 x 30 the picture is smaller than every box used here, so its bitmap already holds
    // every source pixel and growing asks for nothing.
    f.pane.resize(400, 300);
    EXPECT_TRUE(f.pane.loaderIdle());
    EXPECT_EQ(f.decodes(), 3);
    EXPECT_EQ(f.pane.picture().size(), QSize(40, 30));
}

TEST(PreviewPane, DecodesJpegReducedForThePane) {
    test::ScratchDir dir;
    const std::string bmp = dir.file("wide.bmp");
    test::WriteSolidBmp(bmp, 800, 600, 0x00FF00);
    // A JPEG copy of the same 800 x 600 green picture lets the cases compare a reduced decode with
    // a BMP, which has none.
    WriteJpeg(bmp, dir.file("wide.jpg"));
    struct Case {
        const char* file;
        uint16_t code;
        QSize box;
        QSize decoded;
    } cases[] = {
        {"wide.jpg", 3, {100, 100}, {100, 75}},  // a DCT-scaled decode at 1/8
        {"wide.jpg", 3, {300, 300}, {400, 300}},
        {"wide.jpg", 3, {900, 900}, {800, 600}},
        {"wide.bmp", 1, {100, 100}, {800, 600}},  // no reduced decode: scaled after
    };
    // The expected decoded sizes are the smallest of 1/8, 1/4, 1/2 and full scale whose width
    // reaches the box: a 100 box takes 1/8 (100 x 75), a 300 box passes over 1/4 (200 wide) for
    // 1/2 (400 x 300), and a 900 box needs all 800 x 600.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " in " + std::to_string(c.box.width()));
        PreviewResult result = DecodePreview({dir.file(c.file), c.code, c.box});
        ASSERT_TRUE(result.complete) << result.result;
        EXPECT_EQ(result.decoded, c.decoded);
        EXPECT_EQ(result.source, QSize(800, 600));
        // Whatever size was decoded, the bitmap that is returned is the fitted size for the box.
        EXPECT_EQ(result.bitmap.size(), FittedPreviewSize({800, 600}, c.box));
        EXPECT_FALSE(result.animated);
    }
}

TEST(PreviewPane, ShowsOnlyTheNewestRequest) {
    // The first load waits until released, while two more files are chosen.
    std::binary_semaphore release(0);
    // exchange lets only the first decode block on the semaphore; every later decode runs straight
    // through.
    std::atomic<bool> first{true};
    PaneFixture f({120, 90}, [&](const PreviewRequest& request) {
        if (first.exchange(false)) release.acquire();
        return DecodePreview(request);
    });
    const std::string a = f.dir.file("a.bmp"), b = f.dir.file("b.bmp"), c = f.dir.file("c.bmp");
    test::WriteSolidBmp(a, 60, 40, 0xFF0000);
    test::WriteSolidBmp(b, 60, 40, 0x00FF00);
    test::WriteSolidBmp(c, 60, 40, 0x0000FF);
    f.pane.showFile(a);
    // Waiting until the first request is recorded makes sure a's decode has started and is blocked
    // before b and c are chosen.
    ASSERT_TRUE(test::WaitUntil([&] { return f.decodes() == 1; }));
    f.pane.showFile(b);
    // c is chosen while b is still waiting behind the blocked decode, so b never reaches the
    // decoder.
    f.pane.showFile(c);
    release.release();
    // a's decode finishes after the release, but only c's picture is expected to be announced.
    QSignalSpy changed(&f.pane, &CPreviewWnd::pictureChanged);
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_TRUE(f.pane.loaderIdle());
    std::vector<PreviewRequest> requests = f.requests();
    ASSERT_EQ(requests.size(), 2u) << "b was replaced before it started";
    EXPECT_EQ(requests[0].path, a);
    EXPECT_EQ(requests[1].path, c);
    EXPECT_EQ(changed.count(), 1) << "a's late picture is not shown";
    EXPECT_EQ(f.centre(), qRgb(0, 0, 255));
}

TEST(PreviewPane, FilesWithoutAPictureLeaveThePaneGrey) {
    PaneFixture f({120, 90});
    const std::string good = f.dir.file("good.bmp");
    test::WriteSolidBmp(good, 60, 40, 0x2080C0);
    // damaged.bmp and cut.jpg hold only a few header bytes, and missing.png is never written.
    test::WriteBytes(f.dir.file("damaged.bmp"), {'B', 'M', 0x40, 0, 0, 0, 0, 0, 0, 0, 9});
    test::WriteBytes(f.dir.file("cut.jpg"), {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F'});
    test::WriteBytes(f.dir.file("notes.txt"), {'h', 'i'});
    test::WriteBytes(f.dir.file("bitmap.xpm"), {'/', '*', ' ', 'X', 'P', 'M'});
    for (const char* name : {"damaged.bmp", "cut.jpg", "missing.png", "notes.txt", "bitmap.xpm"}) {
        SCOPED_TRACE(name);
        // A good picture is shown first in every round, which proves that the failed file clears a
        // picture and does not just keep the grey left by the round before.
        ASSERT_TRUE(f.showAndWait(good));
        ASSERT_EQ(f.centre(), qRgb(0x20, 0x80, 0xC0));
        ASSERT_TRUE(f.showAndWait(f.dir.file(name)));
        EXPECT_TRUE(f.pane.picture().isNull());
        EXPECT_TRUE(f.allGrey());
    }
}

TEST(PreviewPane, PlaysAnAnimatedGif) {
    PaneFixture f({100, 100});
    test::GifBytes gif;
    gif.screenWidth = gif.screenHeight = 20;
    gif.globalTable = {0xFF0000, 0x00FF00};
    // Two 20 x 20 frames, one filled with palette index 0 (red) and one with index 1 (green), each
    // with a control block and a delay of 3.
    for (uint8_t index : {0, 1}) {
        test::GifImage frame;
        frame.width = frame.height = 20;
        frame.indices.assign(400, index);
        frame.control = true;
        frame.delay = 3;
        gif.images.push_back(frame);
    }
    const std::string path = f.dir.file("two.gif");
    test::WriteBytes(path, gif.build());
    ASSERT_TRUE(f.showAndWait(path));
    EXPECT_TRUE(f.pane.animating());
    EXPECT_EQ(f.pane.picture().size(), QSize(20, 20));
    std::set<QRgb> seen;
    QSignalSpy frames(&f.pane, &CPreviewWnd::pictureChanged);
    // Up to six frame changes are sampled, and sampling stops once both colours have been seen or
    // when no frame arrives within two seconds.
    for (int i = 0; i < 6 && seen.size() < 2; ++i) {
        seen.insert(f.centre());
        if (!frames.wait(2000)) break;
    }
    EXPECT_EQ(seen, (std::set<QRgb>{qRgb(255, 0, 0), qRgb(0, 255, 0)}));

    // A picture after it stops the animation.
    const std::string still = f.dir.file("still.bmp");
    test::WriteSolidBmp(still, 10, 10, 0x000000);
    ASSERT_TRUE(f.showAndWait(still));
    EXPECT_FALSE(f.pane.animating());
}

TEST(PreviewPane, HostsAFlashControlWhileAMovieIsShown) {
    PaneFixture f({200, 150});
    const std::string movie = f.dir.file("intro.swf");
    // Only four header bytes are written; the test expects a movie to go to the control without
    // being decoded, so no more content is needed.
    test::WriteBytes(movie, {'F', 'W', 'S', 6});
    f.pane.showFile(movie);
    // A movie reports a different previewKind from the 1 seen for pictures.
    EXPECT_EQ(f.pane.previewKind(), 32);
    QPointer<CShockwaveFlash> control = f.pane.flash();
    ASSERT_TRUE(control);
    EXPECT_EQ(f.pane.findChild<QWidget*>("108"), control.data());
    EXPECT_TRUE(control->isVisible());
    EXPECT_EQ(control->geometry(), f.pane.rect());
    // The control records each call it receives; exactly three are expected after showFile, in
    // this order: the second carries the pane grey and the third the movie's path.
    const std::vector<CShockwaveFlash::Call>& calls = control->calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].dispatchId, 135);
    EXPECT_EQ(calls[0].argument, QVariant(true));
    EXPECT_EQ(calls[1].dispatchId, 123);
    EXPECT_EQ(calls[1].argument.toUInt(), 0x808080u);
    EXPECT_EQ(calls[2].dispatchId, 102);
    EXPECT_EQ(calls[2].argument.toString(), QString::fromStdString(movie));
    EXPECT_TRUE(f.pane.loaderIdle());
    EXPECT_EQ(f.decodes(), 0) << "a movie is not decoded";

    // Grey with a line of text.
    QImage shown = control->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown.pixel(2, 2), kPaneGrey);
    // More than 20 pixels that differ from the grey are taken to mean a line of text was drawn.
    int text = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            text += shown.pixel(x, y) != kPaneGrey ? 1 : 0;
    EXPECT_GT(text, 20) << "no line of text";
    EXPECT_TRUE(control->explanation().endsWith("intro.swf"));

    // The control follows the pane's size on resize, with no need to wait for events.
    f.pane.resize(260, 190);
    EXPECT_EQ(control->geometry(), QRect(0, 0, 260, 190));

    // Hiding the pane sends one more call and leaves the control not playing.
    f.pane.hide();
    ASSERT_EQ(control->calls().size(), 4u);
    EXPECT_EQ(control->calls().back().dispatchId, 113);
    EXPECT_FALSE(control->playing());
    // The pane is shown again so the next movie goes to a visible pane.
    f.pane.show();

    // Another movie: a control of its own.
    const std::string other = f.dir.file("outro.swf");
    f.pane.showFile(other);
    // The QPointer goes null when the first control is destroyed, so a new movie gets a new
    // control and the old one is not reused.
    EXPECT_FALSE(control) << "the first movie's control is gone";
    control = f.pane.flash();
    ASSERT_TRUE(control);
    EXPECT_EQ(control->movie(), QString::fromStdString(other));

    // A picture removes it.
    const std::string picture = f.dir.file("p.bmp");
    test::WriteSolidBmp(picture, 30, 30, 0x00FF00);
    ASSERT_TRUE(f.showAndWait(picture));
    EXPECT_FALSE(control);
    EXPECT_EQ(f.pane.flash(), nullptr);
    EXPECT_EQ(f.centre(), qRgb(0, 255, 0));

    // A pane that goes takes its movie's control with it.
    auto pane = std::make_unique<CPreviewWnd>();
    pane->showFile(movie);
    control = pane->flash();
    ASSERT_TRUE(control);
    pane.reset();
    EXPECT_FALSE(control);
}

TEST(PreviewPane, TheImageViewHostsAMovieInPlaceOfThePicture) {
    test::ScratchDir dir;
    Settings settings(QString::fromStdString(dir.file("profile.ini")));
    test::WriteSolidBmp(dir.file("a.bmp"), 60, 40, 0xFF0000);
    test::WriteBytes(dir.file("b.swf"), {'F', 'W', 'S', 6});
    CViewFrame frame(settings);
    frame.resize(640, 480);
    frame.show();
    CImageView& view = *frame.view();
    frame.openFile(dir.file("b.swf"));
    // The control is looked up from the view, not from the frame, and then its name, title,
    // geometry and movie are checked.
    QPointer<CShockwaveFlash> control = CShockwaveFlash::Of(&view);
    ASSERT_TRUE(control);
    EXPECT_EQ(control->objectName(), "108");
    EXPECT_EQ(control->windowTitle(), "swf");
    EXPECT_EQ(control->geometry(), view.rect());
    EXPECT_EQ(control->movie(), QString::fromStdString(dir.file("b.swf")));
    frame.resize(700, 520);
    // The control's geometry reaches the view's new size only after the frame resize has been
    // handled, so the test polls instead of checking at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return control->geometry() == view.rect(); }));

    // Going back reaches a.bmp; once that has loaded, the movie's control must be gone.
    view.previous();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.shown().loaded; }));
    EXPECT_FALSE(control) << "the next picture removes the movie";
    EXPECT_EQ(view.shown().path, QString::fromStdString(dir.file("a.bmp")));
}

}  // namespace
}  // namespace pelora
