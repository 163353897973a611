// The viewer's document without a window: loading states, the record it
// holds, edits in memory and what the cache then knows.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <semaphore>
#include <vector>

#include "image/Transform.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/TestFiles.h"
#include "viewer/ImageDocument.h"

namespace pelora {
namespace {

// A zoom at actual size over a square client of `client` pixels, so that every open and every
// cache lookup in these tests uses the same layout.
ZoomModel Actual(int client = 800) {
    ZoomModel zoom;
    zoom.setMode(ZOOM_ACTUAL);
    zoom.setClientSize(client, client);
    return zoom;
}

// Runs the event loop for up to WaitUntil's default 5000 ms until the document is no longer
// Loading. It answers false only if it is still loading then.
bool Settled(const CImageDocument& document) {
    return test::WaitUntil([&] { return document.state() != DocumentState::Loading; });
}

TEST(ImageDocument, GoesThroughItsStatesAndHoldsTheRecord) {
    test::ScratchDir dir;
    test::WriteSolidBmp(dir.file("a.bmp"), 40, 30, 0x204060);
    // Starts with BM but stops after five bytes, so it is taken as a picture that then fails to
    // decode.
    test::WriteBytes(dir.file("bad.bmp"), {'B', 'M', 1, 2, 3});
    test::WriteBytes(dir.file("notes.txt"), {'h', 'i'});
    CImageDocument document;
    EXPECT_EQ(document.state(), DocumentState::Empty);
    EXPECT_EQ(document.record(), nullptr);

    // open returns before decoding finishes. The document reports Loading and holds no record
    // until the result arrives.
    document.open(dir.file("a.bmp"), 0, Actual());
    EXPECT_EQ(document.state(), DocumentState::Loading);
    EXPECT_EQ(document.record(), nullptr);
    ASSERT_TRUE(Settled(document));
    ASSERT_EQ(document.state(), DocumentState::Shown);
    const ImageRecord* record = document.record();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->state, Complete);
    EXPECT_EQ(record->header.biWidth, 40);
    EXPECT_EQ(record->header.biBitCount, 24);
    EXPECT_EQ(document.sourceBitCount(), 24);
    EXPECT_EQ(document.bitmap().size(), QSize(40, 30));
    // The solid 0x204060 fixture reads back as red 0x20, green 0x40, blue 0x60 at any pixel.
    EXPECT_EQ(document.bitmap().pixel(5, 5), qRgb(0x20, 0x40, 0x60));

    document.open(dir.file("bad.bmp"), 0, Actual());
    ASSERT_TRUE(Settled(document));
    EXPECT_EQ(document.state(), DocumentState::Failed);
    // The failure leaves a non-zero result, no record and a null bitmap.
    EXPECT_NE(document.result(), 0);
    EXPECT_EQ(document.record(), nullptr);
    EXPECT_TRUE(document.bitmap().isNull());

    // No Settled wait: a file that is not a picture is already NoPicture when open returns.
    document.open(dir.file("notes.txt"), 0, Actual());
    EXPECT_EQ(document.state(), DocumentState::NoPicture) << "nothing to decode";

    document.close();
    EXPECT_EQ(document.state(), DocumentState::Empty);
    EXPECT_TRUE(document.path().empty());
}

TEST(ImageDocument, APreloadedPictureIsShownAtOnce) {
    test::ScratchDir dir;
    test::WriteSolidBmp(dir.file("a.bmp"), 300, 200, 0xFF0000);
    test::WriteSolidBmp(dir.file("b.bmp"), 300, 200, 0x00FF00);
    CImageDocument document;
    std::string a = dir.file("a.bmp");
    std::string b = dir.file("b.bmp");
    document.open(a, 0, Actual());
    // Decodes b in the background while a is shown, so both end up in the cache.
    document.preload({b}, Actual());
    ASSERT_TRUE(test::WaitUntil(
        [&] { return document.decoderIdle() && document.state() == DocumentState::Shown; }));
    // Delivers events still posted to the document, so a finished preload has reached it before b
    // is opened.
    QCoreApplication::sendPostedEvents(&document);
    // There is no wait after this open, so b must come from the cache. The check below is 2
    // pictures × 60000 pixels × (4 + 3) bytes = 840000.
    document.open(b, 0, Actual());
    EXPECT_EQ(document.state(), DocumentState::Shown);
    EXPECT_EQ(document.bitmap().pixel(0, 0), qRgb(0, 255, 0));
    // The cache counts the record's pixels as well as the bitmap's.
    EXPECT_GE(document.cache().usedBytes(), 2 * (300 * 200 * 4 + 300 * 200 * 3));
}

TEST(ImageDocument, AnEditChangesTheRecordNotTheFileAndTheCacheForgetsIt) {
    test::ScratchDir dir;
    test::WriteSolidBmp(dir.file("a.bmp"), 60, 20, 0x0000FF);
    std::string path = dir.file("a.bmp");
    CImageDocument document;
    int changes = 0;
    QObject::connect(&document, &CImageDocument::changed, [&] { ++changes; });
    document.open(path, 0, Actual());
    ASSERT_TRUE(Settled(document));
    // Before the edit, the cache holds this path at this zoom.
    ASSERT_NE(document.cache().find(path, Actual()), nullptr);
    const ImageRecord* loaded = document.record();
    // Resets the count so that only the edit's changed signal is counted.
    changes = 0;

    // A quarter turn through the codec layer's rotation.
    bool turned = document.edit([](ImageRecord& image) {
        // On success the rotated pixels move into `image`. The old pixels are released first, and
        // the snapshot's image is emptied before FreeSnapshot, so the snapshot no longer refers to
        // them when it is freed.
        RecordSnapshot* rotated = RotateRecord(90, image, 24, 0, 0, 0);
        if (rotated == nullptr) return false;
        ReleaseRecord(image);
        image = rotated->image;
        rotated->image = ImageRecord{};
        FreeSnapshot(rotated);
        // The source size follows the rotated header, so the 60×20 picture becomes 20×60.
        image.sourceWidth = image.header.biWidth;
        image.sourceHeight = image.header.biHeight;
        return true;
    });
    ASSERT_TRUE(turned);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(document.edited());
    ASSERT_NE(document.record(), loaded) << "the edit works on a copy";
    EXPECT_EQ(document.sourceWidth(), 20);
    EXPECT_EQ(document.sourceHeight(), 60);
    EXPECT_EQ(document.bitmap().size(), QSize(20, 60));
    // The edited picture no longer matches the file, so the cache entry for this path and zoom is
    // gone.
    EXPECT_EQ(document.cache().find(path, Actual()), nullptr);

    // A layout that needs another size converts the edited record again
    // instead of decoding the unchanged file.
    ZoomModel zoom = Actual();
    // At 200 the edited 20×60 record converts to a 40×120 bitmap. It is Shown at once, with no
    // wait for a decode.
    zoom.zoomTo(200);
    document.reload(zoom);
    EXPECT_EQ(document.state(), DocumentState::Shown);
    EXPECT_EQ(document.bitmap().size(), QSize(40, 120));

    // An edit callback that returns false makes edit return false and leaves the record as it was.
    EXPECT_FALSE(document.edit([](ImageRecord&) { return false; }));
    EXPECT_EQ(document.sourceWidth(), 20) << "a failed edit changes nothing";
}

// Holding Page Down over pictures that take long to decode: every request
// supersedes the waiting one, but a decode in progress finishes and shows.
TEST(ImageDocument, AHeldKeyShowsEveryPictureTheDecoderFinishes) {
    test::ScratchDir dir;
    std::vector<std::string> paths;
    for (int i = 1; i <= 6; ++i) {
        paths.push_back(dir.file("p" + std::to_string(i) + ".bmp"));
        // Picture i is 0x101010 × i, so p5 is 0x505050 and its pixel reads 0x50 in each channel.
        test::WriteSolidBmp(paths.back(), 30, 20, 0x101010u * uint32_t(i));
    }
    // The decoder starts a job only when the test lets it.
    std::counting_semaphore<16> allowed{0};
    std::counting_semaphore<16> started{0};
    std::vector<std::string> decoded;  // written by the decode thread, read after `started`
    // Runs on the decode thread. It records the path, tells the test that a job started, then
    // blocks until the test releases `allowed`.
    CImageDocument document(nullptr, [&](const DecodeRequest& request) {
        decoded.push_back(request.path);
        started.release();
        allowed.acquire();
        return DecodeForDisplay(request);
    });
    std::vector<std::string> shown;
    // Records each newly shown path once, since `changed` may fire more than once for the same
    // picture.
    QObject::connect(&document, &CImageDocument::changed, [&] {
        if (!document.bitmap().isNull() && (shown.empty() || shown.back() != document.shownPath()))
            shown.push_back(document.shownPath());
    });
    // n counts from 1, like the file names.
    auto press = [&](int n) { document.open(paths[size_t(n - 1)], 0, Actual()); };
    // Lets exactly one blocked decode finish, then waits until one more picture than before has
    // been shown.
    auto decodeOne = [&](size_t shownBefore) {
        allowed.release();
        ASSERT_TRUE(test::WaitUntil([&] { return shown.size() > shownBefore; }));
    };

    press(1);
    started.acquire();  // 1 is decoding
    // 2 waits while 1 decodes, and 3 then replaces it, so 2 is never decoded.
    press(2);
    press(3);  // 2 never starts
    decodeOne(0);
    // 1 is shown but 3 is still requested, so the document stays Loading.
    EXPECT_EQ(document.state(), DocumentState::Loading) << "3 is still to come";
    started.acquire();  // 3 is decoding
    press(4);
    press(5);
    decodeOne(1);
    started.acquire();  // 5 is decoding: the key is released on 5
    decodeOne(2);
    // Only 1, 3 and 5 were decoded and each was shown. 2 and 4 were replaced while they waited.
    EXPECT_EQ(shown, (std::vector<std::string>{paths[0], paths[2], paths[4]}));
    EXPECT_EQ(decoded, (std::vector<std::string>{paths[0], paths[2], paths[4]}));
    EXPECT_EQ(document.state(), DocumentState::Shown);
    EXPECT_EQ(document.path(), paths[4]);
    EXPECT_EQ(document.bitmap().pixel(0, 0), qRgb(0x50, 0x50, 0x50));
}

}  // namespace
}  // namespace pelora
