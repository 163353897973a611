/*
 * Exercises the display decode path from a file to a fitted bitmap. DecodeForDisplay turns a
 * DecodeRequest built by FitRequest into a DecodeResult that carries the bitmap, the zoom and a
 * result code. DecodeThread runs such requests off the calling thread and posts each result back
 * to a QObject as a WM_VIEW_DECODED event. DisplayCache keeps finished results, keyed by path and
 * zoom, within a byte budget. The thread tests collect results in ResultSink and poll with
 * WaitUntil until the expected result has arrived.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <set>

#include "tests/gui/GuiTestSupport.h"
#include "tests/support/TestFiles.h"
#include "viewer/DecodeJob.h"
#include "viewer/DecodeThread.h"
#include "viewer/DisplayCache.h"

namespace pelora {
namespace {

// Builds a best-fit request for a square client `client` pixels on each side. Only the path, the
// zoom mode and the client size are set here, so serial and preload keep their DecodeRequest
// defaults.
DecodeRequest FitRequest(const std::string& path, int client) {
    DecodeRequest request;
    request.path = path;
    request.zoom.setMode(ZOOM_BEST_FIT);
    request.zoom.setClientSize(client, client);
    return request;
}

// A 1000 x 800 picture fitted into 500 x 500 is limited by its width. At 50 percent it would be
// 500 x 400, and the bitmap is expected one pixel smaller each way, 499 x 399. The centre sample
// at (250, 200) checks that the solid colour survives the scaling.
TEST(DecodeJob, FitsThePictureIntoTheClient) {
    test::ScratchDir dir;
    test::WriteSolidBmp(dir.file("wide.bmp"), 1000, 800, 0x3366CC);
    DecodeResult result = DecodeForDisplay(FitRequest(dir.file("wide.bmp"), 500));
    ASSERT_TRUE(result.complete);
    EXPECT_EQ(result.result, 0);
    EXPECT_EQ(result.sourceWidth, 1000);
    EXPECT_EQ(result.sourceHeight, 800);
    EXPECT_EQ(result.bitCount, 24);
    EXPECT_EQ(result.bitmap.size(), QSize(499, 399));
    EXPECT_EQ(result.zoom.percent(), 50);
    EXPECT_EQ(result.bitmap.pixel(250, 200), qRgb(0x33, 0x66, 0xCC));
    EXPECT_GE(result.loadSeconds, 0.0f);
}

// A BMP signature followed by three bytes cannot be decoded, so the result is incomplete, carries
// a nonzero code and has a null bitmap. A path that does not exist must give code 5 exactly.
TEST(DecodeJob, FailuresCarryTheirResultCode) {
    test::ScratchDir dir;
    test::WriteBytes(dir.file("broken.bmp"), {'B', 'M', 1, 2, 3});
    DecodeResult broken = DecodeForDisplay(FitRequest(dir.file("broken.bmp"), 500));
    EXPECT_FALSE(broken.complete);
    EXPECT_NE(broken.result, 0);
    EXPECT_TRUE(broken.bitmap.isNull());
    DecodeResult missing = DecodeForDisplay(FitRequest(dir.file("missing.bmp"), 500));
    EXPECT_FALSE(missing.complete);
    EXPECT_EQ(missing.result, 5);
}

// Collects what the decode thread posts back.
class ResultSink : public QObject {
  public:
    // Handles only WM_VIEW_DECODED events, copying their result into results. Every other event
    // goes to QObject's own handling, so the sink still works as an ordinary object.
    bool event(QEvent* event) override {
        if (event->type() != EventType(WM_VIEW_DECODED)) return QObject::event(event);
        results.push_back(static_cast<DecodedEvent*>(event)->result);
        return true;
    }
    std::vector<DecodeResult> results;
};

// Thirty show requests for a large picture are queued far faster than one can be decoded. Requests
// that have not started must give way to the newest, so only a handful of results arrive and the
// last one answers serial 30. The client sizes run from 101 to 130. The last, 130, is expected to
// give a 129-pixel-wide bitmap, the same one-pixel shortfall seen in the fit test.
TEST(DecodeThread, NewerRequestSupersedesOnesNotStarted) {
    test::ScratchDir dir;
    test::WriteSolidBmp(dir.file("big.bmp"), 2000, 2000, 0x808080);
    ResultSink sink;
    DecodeThread thread(&sink);
    constexpr int kRequests = 30;
    for (int i = 1; i <= kRequests; ++i) {
        DecodeRequest request = FitRequest(dir.file("big.bmp"), 100 + i);  // all different
        request.serial = uint64_t(i);
        thread.requestShow(request);
    }
    ASSERT_TRUE(test::WaitUntil(
        [&] { return !sink.results.empty() && sink.results.back().request.serial == kRequests; }));
    EXPECT_LE(sink.results.size(), 5u) << "a backlog was decoded";
    EXPECT_EQ(sink.results.back().bitmap.width(), 130 - 1);
}

// A preload and a show request for the same file and size are issued back to back. The show must
// be answered by a single decode, whether it joined the queued preload or the running one. The
// result's request must match the show under SameDecode and be complete.
TEST(DecodeThread, APictureWaitingOrRunningIsDecodedOnce) {
    test::ScratchDir dir;
    test::WriteSolidBmp(dir.file("a.bmp"), 3000, 2000, 0x102030);
    ResultSink sink;
    DecodeThread thread(&sink);
    DecodeRequest preload = FitRequest(dir.file("a.bmp"), 300);
    preload.preload = true;
    thread.requestPreloads({preload});
    DecodeRequest show = preload;
    show.preload = false;
    show.serial = 7;
    thread.requestShow(show);
    // Whether the preload had started or not, one decode answers the request.
    ASSERT_TRUE(test::WaitUntil([&] { return thread.idle(); }));
    // idle() can turn true before the posted result has been handled, so the sink's pending events
    // are delivered explicitly before they are counted.
    QCoreApplication::sendPostedEvents(&sink);
    ASSERT_EQ(sink.results.size(), 1u);
    EXPECT_TRUE(SameDecode(sink.results[0].request, show));
    EXPECT_TRUE(sink.results[0].complete);
}

// A 499 x 399 result costs at least 499 * 399 * 4 bytes, four per pixel. A lookup with the same
// zoom hits, while a 700-pixel client fits to another size and misses. Once the file is rewritten
// with a height of 801, the same lookup misses, so a hit depends on the file on disk and not only
// on its path.
TEST(DisplayCache, HitsOnlyForTheSameFileAndSize) {
    test::ScratchDir dir;
    test::WriteSolidBmp(dir.file("a.bmp"), 1000, 800, 0x112233);
    DecodeResult result = DecodeForDisplay(FitRequest(dir.file("a.bmp"), 500));
    DisplayCache cache(qint64(64) << 20);
    cache.insert(result);
    EXPECT_GT(cache.usedBytes(), 499 * 399 * 4 - 1);
    ZoomModel same = FitRequest(dir.file("a.bmp"), 500).zoom;
    ZoomModel larger = FitRequest(dir.file("a.bmp"), 700).zoom;
    EXPECT_NE(cache.find(result.request.path, same), nullptr);
    EXPECT_EQ(cache.find(result.request.path, larger), nullptr);
    test::WriteSolidBmp(dir.file("a.bmp"), 1000, 801, 0x112233);  // rewritten: another size
    EXPECT_EQ(cache.find(result.request.path, same), nullptr);
}

// Six pictures of 512 x 512 go into a 3 MB budget, and usage must stay within it after every
// insert. The first one inserted is gone by the end while the last is still found, so the oldest
// entries are evicted first.
TEST(DisplayCache, StaysWithinItsBudget) {
    test::ScratchDir dir;
    DisplayCache cache(qint64(3) << 20);  // room for three 1 MB bitmaps
    for (int i = 0; i < 6; ++i) {
        std::string path = dir.file("p" + std::to_string(i) + ".bmp");
        test::WriteSolidBmp(path, 512, 512, 0x445566);
        DecodeRequest request = FitRequest(path, 1000);
        cache.insert(DecodeForDisplay(request));
        EXPECT_LE(cache.usedBytes(), qint64(3) << 20);
    }
    // Only the zoom of this request is passed to find, so its path plays no part.
    ZoomModel zoom = FitRequest("", 1000).zoom;
    EXPECT_EQ(cache.find(dir.file("p0.bmp"), zoom), nullptr);
    EXPECT_NE(cache.find(dir.file("p5.bmp"), zoom), nullptr);
}

}  // namespace
}  // namespace pelora
