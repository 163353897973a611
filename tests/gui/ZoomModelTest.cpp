/*
 * Checks ZoomModel alone, without a window: percent steps and their truncation, lower and upper
 * bounds, best-fit sizing, anchored zooms, clamped panning, the lock, and whether a relayout can
 * rescale in memory or must decode the file again. Each model comes from Loaded, which sets mode,
 * client and source and lays out once. The tests then zoom or pan and, where sizes or scroll
 * positions depend on it, call layout again before reading them.
 */
#include "viewer/ZoomModel.h"

#include <gtest/gtest.h>

#include <vector>

namespace pelora {
namespace {

ZoomModel Loaded(int width, int height, int clientWidth, int clientHeight, int mode) {
    ZoomModel zoom;
    zoom.setMode(mode);
    zoom.setClientSize(clientWidth, clientHeight);
    zoom.setSource(width, height);
    zoom.layout();
    return zoom;
}

TEST(ZoomModel, ZoomInAndOutTruncateEachStep) {
    ZoomModel in = Loaded(100, 100, 500, 500, ZOOM_ACTUAL);
    std::vector<int> ins;
    for (int i = 0; i < 5; ++i) {
        in.zoomIn();
        ins.push_back(in.percent());
    }
    // Each step multiplies the already truncated percent. 172 × 1.2 = 206.4 gives 206, where 100 ×
    // 1.2⁴ = 207.36 would give 207. Going out, 64 × 0.8 = 51.2 gives 51, and 51 × 0.8 = 40.8 gives
    // 40.
    EXPECT_EQ(ins, (std::vector<int>{120, 144, 172, 206, 247}));
    EXPECT_TRUE(in.explicitZoom());

    ZoomModel out = Loaded(100, 100, 500, 500, ZOOM_ACTUAL);
    std::vector<int> outs;
    for (int i = 0; i < 4; ++i) {
        out.zoomOut();
        outs.push_back(out.percent());
    }
    EXPECT_EQ(outs, (std::vector<int>{80, 64, 51, 40}));
}

TEST(ZoomModel, EveryStepMovesAtLeastOnePoint) {
    // A panorama fitted at a few percent must still zoom by key.
    struct Case {
        int from, in, out;
    } cases[] = {{1, 2, 1}, {2, 3, 1}, {3, 4, 2}, {4, 5, 3}, {5, 6, 4}, {10, 12, 8}};
    // Where × 1.2 or × 0.8 truncates back to the start, the step is forced by one point. Going in,
    // 1 gives 1.2, so 2, and 4 gives 4.8, so 5. Going out, 2 gives 1.6, so 1. At 1, zoomOut
    // refuses and returns false.
    for (const Case& c : cases) {
        ZoomModel in = Loaded(100000, 1000, 500, 500, ZOOM_ACTUAL);
        in.zoomTo(c.from);
        EXPECT_TRUE(in.zoomIn()) << c.from;
        EXPECT_EQ(in.percent(), c.in) << c.from;
        ZoomModel out = Loaded(100000, 1000, 500, 500, ZOOM_ACTUAL);
        out.zoomTo(c.from);
        EXPECT_EQ(out.zoomOut(), c.from > 1) << c.from;
        EXPECT_EQ(out.percent(), c.out) << c.from;
    }
}

TEST(ZoomModel, AZoomKeepsTheAnchoredPointInPlace) {
    // A 1000 x 800 picture fitted into 500 x 500 (499 x 399), then doubled
    // around the client's centre and around a corner point.
    ZoomModel zoom = Loaded(1000, 800, 500, 500, ZOOM_BEST_FIT);
    ZoomModel::Anchor centre = zoom.anchorAt(250, 250);
    zoom.zoomTo(100);
    zoom.layout();
    zoom.keepAnchor(centre);
    // Fitted 499 wide from x = 1: client x 250 is picture x 249 of 499, so
    // column 499 of 1000 comes under it.
    EXPECT_EQ(zoom.scrollX(), 249);
    // Vertically, the anchor falls near the picture's middle: 800 / 2 − 250 = 150, within two
    // pixels for rounding.
    EXPECT_NEAR(zoom.scrollY(), 800 / 2 - 250, 2);
    ZoomModel::Anchor corner = zoom.anchorAt(0, 0);
    zoom.zoomTo(200);
    zoom.layout();
    zoom.keepAnchor(corner);
    // At 100% the corner shows picture column 249. At 200% that is column 498, and keeping it at
    // client x 0 needs a scroll of about 498, close to 2 × 250 = 500.
    EXPECT_NEAR(zoom.scrollX(), 2 * (1000 / 2 - 250), 2);
    // Points beyond the edges are held back by the picture's bounds.
    ZoomModel::Anchor far = zoom.anchorAt(499, 499);
    zoom.zoomTo(50);
    zoom.layout();
    zoom.keepAnchor(far);
    // At 50% the picture is 500 × 400, no larger than the 500 × 501 client, so there is nothing to
    // scroll and both positions clamp to 0.
    EXPECT_EQ(zoom.scrollX(), 0);
    EXPECT_EQ(zoom.scrollY(), 0);
}

TEST(ZoomModel, ZoomStaysWithinBounds) {
    ZoomModel zoom = Loaded(1000, 1000, 500, 500, ZOOM_ACTUAL);
    // Forty 0.8 steps from 100 would fall far below 1; the percent stops at 1, where 1000 pixels
    // become 10.
    for (int i = 0; i < 40; ++i)
        zoom.zoomOut();
    EXPECT_EQ(zoom.percent(), 1);
    zoom.layout();
    EXPECT_GE(zoom.displayWidth(), 1);
    // Two hundred 1.2 steps run far past the limits. The pixel count is multiplied in 64 bits so
    // the check itself cannot overflow.
    for (int i = 0; i < 200; ++i)
        zoom.zoomIn();
    zoom.layout();
    EXPECT_LE(zoom.displayWidth(), ZoomModel::kMaxDisplaySide);
    EXPECT_LE(int64_t(zoom.displayWidth()) * zoom.displayHeight(), ZoomModel::kMaxDisplayPixels);
}

TEST(ZoomModel, BestFitIsOnePixelSmallerThanTheExactFit) {
    // The client height is stored one larger: 500 becomes 501.
    ZoomModel zoom = Loaded(1000, 800, 500, 500, ZOOM_BEST_FIT);
    EXPECT_EQ(zoom.clientHeight(), 501);
    // 1000 × 800 at exactly 50% would be 500 × 400 and fill the width; best fit takes one pixel
    // less each way, 499 × 399.
    EXPECT_EQ(zoom.percent(), 50);
    EXPECT_EQ(zoom.displayWidth(), 499);
    EXPECT_EQ(zoom.displayHeight(), 399);
    ZoomModel::DecodeHint hint = zoom.decodeHint();
    // The decode hint asks for the client size, with the stored height of 501, not for the display
    // size.
    EXPECT_EQ(hint.width, 500);
    EXPECT_EQ(hint.height, 501);
}

TEST(ZoomModel, BestFitOfASmallPictureIsActualSizeCentred) {
    ZoomModel zoom = Loaded(200, 100, 500, 400, ZOOM_BEST_FIT);
    EXPECT_EQ(zoom.percent(), 100);
    EXPECT_EQ(zoom.displayWidth(), 200);
    EXPECT_EQ(zoom.displayHeight(), 100);
    // Integer halves of the spare room: (500 − 200 + 1) / 2 = 150 across and (401 − 100 + 1) / 2 =
    // 151 down, using the stored client height of 401.
    EXPECT_EQ(zoom.imageLeft(), (500 - 200 + 1) / 2);
    EXPECT_EQ(zoom.imageTop(), (401 - 100 + 1) / 2);
}

TEST(ZoomModel, PanClampsToThePicture) {
    ZoomModel zoom = Loaded(2000, 300, 500, 400, ZOOM_ACTUAL);
    EXPECT_TRUE(zoom.largerThanClient());
    EXPECT_TRUE(zoom.pan(1000, 0));
    EXPECT_EQ(zoom.scrollX(), 1000);
    EXPECT_TRUE(zoom.pan(5000, 0));  // dragged far to the left
    // 2000 wide in a 500-wide client scrolls at most 2000 − 500 = 1500. pan returns true whenever
    // the position moves at all, even when clamped.
    EXPECT_EQ(zoom.scrollX(), 1500);
    // Already at 1500, a further pan changes nothing and returns false; the picture's left edge
    // sits at −1500.
    EXPECT_FALSE(zoom.pan(10, 0));
    EXPECT_EQ(zoom.imageLeft(), -1500);
    EXPECT_FALSE(zoom.pan(0, 50));  // fits vertically: no vertical scrolling
    EXPECT_EQ(zoom.scrollY(), 0);
    zoom.pan(-9999, 0);
    EXPECT_EQ(zoom.scrollX(), 0);
}

TEST(ZoomModel, LockKeepsThePercentForTheNextPicture) {
    ZoomModel zoom = Loaded(1000, 1000, 500, 500, ZOOM_ACTUAL);
    zoom.zoomTo(60);
    zoom.lock();
    // After lock, 60% no longer counts as an explicit zoom that a new picture would drop.
    EXPECT_FALSE(zoom.explicitZoom());
    zoom.resetForNewImage();
    zoom.setSource(800, 600);
    zoom.layout();
    // The 800 × 600 source kept 60%: 480 × 360, and the decoder is asked for 60% too.
    EXPECT_EQ(zoom.percent(), 60);
    EXPECT_EQ(zoom.displayWidth(), 480);
    EXPECT_EQ(zoom.displayHeight(), 360);
    EXPECT_EQ(zoom.decodeHint().option, 60);
}

TEST(ZoomModel, NewPictureDropsExplicitZoom) {
    ZoomModel zoom = Loaded(1000, 1000, 500, 500, ZOOM_BEST_FIT);
    zoom.zoomTo(420);
    zoom.pan(300, 300);
    zoom.resetForNewImage();
    zoom.layout();
    EXPECT_EQ(zoom.scrollX(), 0);
    // The explicit 420% and the pan are dropped, and best fit recomputes 50% for the same 1000 ×
    // 1000 source.
    EXPECT_EQ(zoom.percent(), 50);  // fitted again
    EXPECT_EQ(zoom.displayWidth(), 499);
    EXPECT_EQ(zoom.mode(), ZOOM_BEST_FIT);
}

TEST(ZoomModel, RelayoutRescalesOrDecodesAgain) {
    struct Case {
        const char* name;
        int source, bitmap, client, mode, percent;
        RelayoutAction expected;
    };
    const Case cases[] = {
        // A fitted decode has fewer pixels than the source: zooming in needs the file again.
        {"zoom in on a fitted bitmap", 2000, 499, 500, ZOOM_BEST_FIT, 140,
         RelayoutAction::Redecode},
        {"zoom out of a fitted bitmap", 2000, 499, 500, ZOOM_BEST_FIT, 10, RelayoutAction::Rescale},
        // A full-size bitmap only grows in memory.
        {"zoom in on full size", 400, 400, 500, ZOOM_ACTUAL, 180, RelayoutAction::Rescale},
        {"same size", 400, 400, 500, ZOOM_ACTUAL, 0, RelayoutAction::Unchanged},
    };
    // Sources, bitmaps and clients are all square. A fitted 2000 decodes to 499; 140% needs 2800
    // pixels, more than the bitmap holds, so Redecode, while 10% needs 200, so Rescale. A 400
    // bitmap at 180% becomes 720 by scaling. With no zoomTo the sizes match: Unchanged.
    for (const Case& c : cases) {
        ZoomModel zoom = Loaded(c.source, c.source, c.client, c.client, c.mode);
        if (c.percent > 0) zoom.zoomTo(c.percent);
        EXPECT_EQ(zoom.relayout(c.bitmap, c.bitmap), c.expected) << c.name;
    }
    ZoomModel empty;
    // A model never given a source reports NothingLoaded.
    EXPECT_EQ(empty.relayout(0, 0), RelayoutAction::NothingLoaded);
}

TEST(ZoomModel, UnknownStoredModeMeansActualSize) {
    ZoomModel zoom;
    // 7 is no known mode and falls back to actual size, while a known mode such as ZOOM_LOCK is
    // kept.
    zoom.setMode(7);
    EXPECT_EQ(zoom.mode(), ZOOM_ACTUAL);
    zoom.setMode(ZOOM_LOCK);
    EXPECT_EQ(zoom.mode(), ZOOM_LOCK);
}

}  // namespace
}  // namespace pelora
