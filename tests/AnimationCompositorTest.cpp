// The animation compositor on frame chains built here, on an animated cursor
// and on the GIF suite whose expected frames come with it.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "image/AnimationCompositor.h"
#include "image/DisplayConversion.h"
#include "image/ImgFile.h"
#include "image/OwnedRecord.h"
#include "image/codecs/Gif.h"
#include "tests/support/IconBytes.h"
#include "tests/support/PngReference.h"
#include "tests/support/TestFiles.h"

namespace pelora {
namespace {

// Alpha byte of a composed pixel: the canvas holds 0xAARRGGBB, so a cell covered by an opaque
// frame of colour A reads kOpaque | A.
constexpr uint32_t kOpaque = 0xFF000000u;

// One frame of a test animation; the defaults give a 1 x 1 frame at the canvas origin, with
// unspecified disposal, no transparent key and a delay of 100.
struct FrameSpec {
    int left = 0, top = 0, width = 1, height = 1;
    std::vector<uint32_t> pixels;  // top row first, 0x00RRGGBB; one value fills the frame
    int32_t disposal = kDisposeUnspecified;
    uint32_t transparent = kNoTransparentColour;
    int32_t delay = 100;
};

// A Complete 24-bit animation record of width x height with the frames given,
// indices 1..n; `sequence` as given (null when `withSequence` is false).
OwnedRecord AnimationOf(int width, int height, const std::vector<FrameSpec>& specs,
                        std::vector<int32_t> sequence = {}, bool withSequence = true) {
    OwnedRecord owned;
    ImageRecord& image = *owned;
    image.header = BITMAPINFOHEADER{40, width, height, 1, 24, 0, 0, 0, 0, 0, 0};
    image.bits = AllocatePixels(width, height, 24);
    image.kind = Animation;
    // One picture more than the frames, because picture 0 is the record itself and frames are
    // numbered from 1.
    image.imageCount = int32_t(specs.size()) + 1;
    SetMasksByDepth(image, 24, false);
    if (withSequence) {
        if (sequence.empty()) {
            // With no sequence given, the steps show frames 1..n in order and never picture 0.
            for (size_t i = 1; i <= specs.size(); ++i)
                sequence.push_back(int32_t(i));
        }
        image.sequence = static_cast<int32_t*>(std::malloc(sequence.size() * sizeof(int32_t)));
        std::copy(sequence.begin(), sequence.end(), image.sequence);
        image.sequenceLength = int32_t(sequence.size());
    }
    // Frames are chained both ways through prev and next; the first one hangs off
    // image.firstFrame, and each later one off the previous frame's next.
    FrameRecord* last = nullptr;
    for (const FrameSpec& spec : specs) {
        FrameRecord* frame = NewFrame();
        frame->index = last != nullptr ? last->index + 1 : 1;
        frame->owner = &image;
        frame->prev = last;
        (last != nullptr ? last->next : image.firstFrame) = frame;
        last = frame;
        frame->header = BITMAPINFOHEADER{40, spec.width, spec.height, 1, 24, 0, 0, 0, 0, 0, 0};
        SetMasksByDepth(24, false, &frame->redMask, &frame->greenMask, &frame->blueMask,
                        &frame->alphaMask);
        frame->left = spec.left;
        frame->top = spec.top;
        frame->disposal = spec.disposal;
        frame->transparentColour = spec.transparent;
        frame->delay = spec.delay;
        frame->bits = AllocatePixels(spec.width, spec.height, 24);
        const int32_t stride = RowStride(spec.width, 24);
        for (int y = 0; y < spec.height; ++y) {
            // Rows are stored bottom row first, so the spec's top row (y = 0) goes into the last
            // stored row; for a height of 3, y = 0 lands at offset 2 * stride.
            uint8_t* row = frame->bits + size_t(spec.height - 1 - y) * size_t(stride);
            for (int x = 0; x < spec.width; ++x) {
                // A spec with a single pixel value paints the whole frame with it; any other spec
                // must list width * height values.
                const uint32_t c = spec.pixels.size() == 1
                                       ? spec.pixels[0]
                                       : spec.pixels[size_t(y * spec.width + x)];
                // 24-bit pixels are stored blue, green, red: A = 0x112233 becomes the bytes 0x33,
                // 0x22, 0x11.
                row[3 * x] = uint8_t(c);
                row[3 * x + 1] = uint8_t(c >> 8);
                row[3 * x + 2] = uint8_t(c >> 16);
            }
        }
    }
    // Marked Complete, because the compositor refuses records in any other state (see
    // RecordsThatCannotPlayAreRefused).
    image.state = Complete;
    return owned;
}

// The canvas as 0x00RRGGBB values, top row first: what tests spell out.
std::vector<uint32_t> Colours(const AnimationCompositor& player) {
    // Copies the whole canvas, then masks off the alpha byte so tests can compare against plain
    // RGB constants.
    std::vector<uint32_t> colours(player.pixels(),
                                  player.pixels() + player.width() * player.height());
    for (uint32_t& c : colours)
        c &= 0x00FFFFFFu;
    return colours;
}

// Three distinct colours, plus T, which frames use as their transparent key.
constexpr uint32_t A = 0x112233, B = 0x445566, C = 0x778899, T = 0x00FF00;

TEST(AnimationCompositor, TransparentPixelsOfAnOffsetFrameKeepWhatWasThere) {
    const OwnedRecord image =
        AnimationOf(4, 3, {FrameSpec{0, 0, 4, 3, {A}}, FrameSpec{1, 1, 2, 2, {T, B, B, T}, 0, T}});
    AnimationCompositor player(*image);
    ASSERT_TRUE(player.ok());
    EXPECT_EQ(player.stepCount(), 2);
    EXPECT_EQ(player.width(), 4);
    EXPECT_EQ(player.height(), 3);

    // compose returns the delay of the frame it drew.
    EXPECT_EQ(player.compose(0), 100);
    // The first step is the first frame as the display conversion shows it.
    std::vector<uint32_t> shown(12);
    // The stride is given in bytes: 4 pixels of 4 bytes for each row.
    ASSERT_TRUE(ToDisplayBuffer(ViewOf(*image->firstFrame), shown.data(), 4 * sizeof(uint32_t)));
    EXPECT_EQ(std::vector<uint32_t>(player.pixels(), player.pixels() + 12), shown);
    EXPECT_EQ(player.pixels()[0], kOpaque | A);

    // Frame pixel (1, 0) lands on canvas (2, 1) and frame pixel (0, 1) lands on (1, 2); the T
    // corners leave A underneath.
    player.compose(1);
    EXPECT_EQ(Colours(player), (std::vector<uint32_t>{A, A, A, A,  //
                                                      A, A, B, A,  //
                                                      A, B, A, A}));
}

// What the step after a frame sees of it, by the frame's disposal.
TEST(AnimationCompositor, DisposalDecidesWhatTheNextStepSees) {
    // An opaque blue, so a cell that the background disposal cleared can be told apart from A, B
    // and C.
    constexpr uint32_t kBackground = 0xFF0000FFu;
    const struct {
        int32_t disposal;
        uint32_t left;  // under the second frame when the third is drawn
    } cases[] = {
        {kDisposeUnspecified, B},
        {kDisposeKeep, B},
        {kDisposeToBackground, kBackground & 0xFFFFFF},
        {kDisposeToPrevious, A},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.disposal);
        const OwnedRecord image =
            AnimationOf(3, 1,
                        {FrameSpec{0, 0, 3, 1, {A}}, FrameSpec{1, 0, 1, 1, {B}, c.disposal},
                         FrameSpec{0, 0, 1, 1, {C}}});
        AnimationCompositor player(*image, kBackground);
        player.compose(0);
        player.compose(1);
        // A frame's disposal is only carried out when the next step draws, so step 1 still shows B
        // at x = 1.
        EXPECT_EQ(Colours(player), (std::vector<uint32_t>{A, B, A})) << "shown until the next step";
        player.compose(2);
        // Frame 3 covers only x = 0, so x = 1 shows what frame 2's disposal left: B for
        // unspecified and keep, the background for background, and A (the state before frame 2)
        // for previous.
        EXPECT_EQ(Colours(player), (std::vector<uint32_t>{C, c.left, A}));
        player.restart();
        // restart clears the whole canvas to the background colour.
        EXPECT_EQ(Colours(player), (std::vector<uint32_t>(3, kBackground & 0xFFFFFF)));
        player.compose(2);
        // Composing step 2 straight after a restart draws only frame 3; steps 0 and 1 are not
        // replayed.
        EXPECT_EQ(Colours(player)[1], kBackground & 0xFFFFFF) << "restart drops a pending disposal";
    }
}

TEST(AnimationCompositor, RestoringToPreviousOnTheFirstFrameGivesTheBackground) {
    const OwnedRecord image = AnimationOf(2, 1,
                                          {FrameSpec{0, 0, 2, 1, {A}, kDisposeToPrevious},
                                           FrameSpec{1, 0, 1, 1, {B}, kDisposeToPrevious}});
    AnimationCompositor player(*image, kOpaque | C);
    player.compose(0);
    // Restoring to the state before the first frame gives the background C for both cells, and
    // then B is drawn at x = 1.
    player.compose(1);
    EXPECT_EQ(Colours(player), (std::vector<uint32_t>{C, B}));
    player.compose(0);  // round again: the second frame's area comes back as it was
    // The second frame restores x = 1 to C, and the first frame then covers both cells with A
    // again.
    EXPECT_EQ(Colours(player), (std::vector<uint32_t>{A, A}));
}

// Frames reaching past any edge are clipped; offsets far outside draw nothing.
TEST(AnimationCompositor, FramesPartlyOrWhollyOutsideAreClipped) {
    const struct {
        const char* what;
        FrameSpec frame;
        // Every case starts from a first frame that fills the 3 x 2 canvas with C.
        std::vector<uint32_t> canvas;  // 3 x 2 after the frame, over a canvas of C
    } cases[] = {
        {"above left", {-1, -1, 2, 2, {A, A, A, B}}, {B, C, C, C, C, C}},
        {"below right", {2, 1, 3, 3, {B, A, A, A, A, A, A, A, A}}, {C, C, C, C, C, B}},
        {"wider than the canvas", {-2, 1, 7, 1, {A, A, B, B, B, A, A}}, {C, C, C, B, B, B}},
        {"far right", {INT_MAX - 1, 0, 2, 2, {A}}, {C, C, C, C, C, C}},
        {"far above", {0, INT_MIN + 1, 2, 2, {A}}, {C, C, C, C, C, C}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const OwnedRecord image = AnimationOf(3, 2, {FrameSpec{0, 0, 3, 2, {C}}, c.frame});
        AnimationCompositor player(*image);
        player.compose(0);
        player.compose(1);
        EXPECT_EQ(Colours(player), c.canvas);
    }
}

TEST(AnimationCompositor, StepsFollowTheSequenceAndSkipTheRecordAndMissingFrames) {
    const OwnedRecord image = AnimationOf(1, 1,
                                          {FrameSpec{0, 0, 1, 1, {A}, 0, kNoTransparentColour, 0},
                                           FrameSpec{0, 0, 1, 1, {B}, 0, kNoTransparentColour, 7},
                                           FrameSpec{0, 0, 1, 1, {C}, 0, kNoTransparentColour, 70}},
                                          {3, 0, 1, 9, 2});
    AnimationCompositor player(*image);
    ASSERT_EQ(player.stepCount(), 5);
    EXPECT_EQ(player.compose(0), 70);
    EXPECT_EQ(Colours(player)[0], C);
    EXPECT_EQ(player.compose(1), 0) << "picture 0 is the record itself";
    EXPECT_EQ(player.compose(3), 0) << "no frame 9";
    EXPECT_EQ(Colours(player)[0], C) << "skipped steps draw nothing";
    // Step 2 shows frame 1, whose delay of 0 comes back as 10.
    EXPECT_EQ(player.compose(2), 10) << "a delay of 0 plays at the shortest delay";
    EXPECT_EQ(Colours(player)[0], A);
    EXPECT_EQ(player.compose(4), 10) << "7 ms is raised too";
    // Step 7 wraps to 7 mod 5 = 2, so frame 1 is drawn again.
    EXPECT_EQ(player.compose(5 + 2), 10);
    EXPECT_EQ(Colours(player)[0], A) << "steps wrap around";
    // Negative steps wrap as well: -5 maps to step 0, which shows frame 3.
    EXPECT_EQ(player.compose(-5), 70);
    EXPECT_EQ(Colours(player)[0], C);

    const OwnedRecord unsequenced =
        AnimationOf(1, 1, {FrameSpec{0, 0, 1, 1, {A}}, FrameSpec{0, 0, 1, 1, {B}}}, {}, false);
    AnimationCompositor inOrder(*unsequenced);
    ASSERT_EQ(inOrder.stepCount(), 3) << "imageCount steps without a sequence";
    // Without a sequence, step 0 is picture 0 and draws nothing; steps 1 and 2 show frames 1 and
    // 2.
    EXPECT_EQ(inOrder.compose(0), 0);
    EXPECT_EQ(inOrder.compose(1), 100);
    EXPECT_EQ(Colours(inOrder)[0], A);
    inOrder.compose(2);
    EXPECT_EQ(Colours(inOrder)[0], B);
}

TEST(AnimationCompositor, RecordsThatCannotPlayAreRefused) {
    auto notComplete = AnimationOf(2, 2, {FrameSpec{0, 0, 1, 1, {A}}});
    notComplete->state = InfoRead;
    auto noFrames = AnimationOf(2, 2, {});
    // Both steps name picture 0, so no step would ever draw a frame.
    auto onlyTheRecord = AnimationOf(2, 2, {FrameSpec{0, 0, 1, 1, {A}}}, {0, 0});
    auto hugeCanvas = AnimationOf(2, 2, {FrameSpec{0, 0, 1, 1, {A}}});
    // 2^20 x 2^20 is 2^40 pixels, which is past the compositor's pixel limit.
    hugeCanvas->header.biWidth = 1 << 20;
    hugeCanvas->header.biHeight = 1 << 20;
    const struct {
        const char* what;
        const ImageRecord& image;
    } cases[] = {{"not complete", *notComplete},
                 {"no frames", *noFrames},
                 {"no step shows a frame", *onlyTheRecord},
                 {"canvas past the pixel limit", *hugeCanvas}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AnimationCompositor player(c.image);
        EXPECT_FALSE(player.ok());
        EXPECT_EQ(player.stepCount(), 0);
        EXPECT_EQ(player.pixels(), nullptr);
        EXPECT_EQ(player.compose(0), 0);
        // restart on a refused player must be harmless as well.
        player.restart();
    }
}

// A 1 x 1 one-bit icon image of `colour`, for each colour.
std::vector<uint8_t> IconChunk(const std::vector<uint32_t>& colours) {
    std::vector<std::vector<uint8_t>> images;
    // One 1 x 1 image for each colour, with the colour at palette entry 1; the images are wrapped
    // into an "icon" RIFF chunk.
    for (uint32_t colour : colours) {
        test::IconImageBytes image;
        image.depth = 1;
        image.palette = {0x000000, colour};
        image.pixels = {1};
        images.push_back(image.build());
    }
    return test::RiffChunk("icon", test::IconFileBytes(1, images));
}

TEST(AnimationCompositor, AnimatedCursorPlaysItsSequenceWithItsRates) {
    // T is only a fourth distinct colour here; these frames have no transparent key.
    const auto icons = IconChunk({A, B, C, T});  // the record, then frames 1 to 3
    const struct {
        const char* what;
        std::vector<std::vector<uint8_t>> chunks;
        std::vector<std::pair<int, uint32_t>> steps;  // delay and colour; 0: skipped
    } cases[] = {
        {"sequence and rates",
         {test::AnihChunk(4, 5, 10, 1), test::WordsChunk("seq ", {0, 3, 1, 3, 2}),
          test::WordsChunk("rate", {1, 2, 3, 4, 5}), icons},
         // A picture plays at the rate of the last step that shows it.
         {{0, 0}, {64, T}, {48, B}, {64, T}, {80, C}}},
        {"in file order at the header's rate",
         {test::AnihChunk(4, 4, 3, 1), icons},
         {{0, 0}, {48, B}, {48, C}, {48, T}}},
    };
    // One scratch folder for all the cases; each case rewrites the same cursor file before loading
    // it.
    const test::ScratchDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::WriteBytes(dir.file("cursor.ani"), test::AniFileBytes(c.chunks));
        CImgFile file;
        ASSERT_EQ(file.Load(dir.file("cursor.ani").c_str()), 0);
        AnimationCompositor player(file.image);
        ASSERT_TRUE(player.ok());
        ASSERT_EQ(player.stepCount(), int(c.steps.size()));
        for (int step = 0; step < player.stepCount(); ++step) {
            // A delay of 0 marks a step that draws nothing; its colour is ignored.
            const auto [delay, colour] = c.steps[size_t(step)];
            EXPECT_EQ(player.compose(step), delay) << "step " << step;
            if (delay != 0) {
                EXPECT_EQ(Colours(player)[0], colour) << "step " << step;
            }
        }
    }
}

// The suite's expected frames are the composed canvas over a transparent
// screen: played over a transparent background, every step must match them.
TEST(AnimationCompositor, GifSuiteFramesMatchTheirExpectedPictures) {
    const std::string folder = test::CorpusPath("peterdn-gif-test-suite/gifs").string();
    int compared = 0;
    for (const auto& path : test::FilesUnder(folder, {".gif"})) {
        const std::string name = path.stem().string();
        // Only the animated files of the suite have per-step expected frames.
        if (name.rfind("animated", 0) != 0) continue;
        SCOPED_TRACE(name);
        CImgFile file;
        ASSERT_EQ(file.Load(path.c_str()), 0);
        // A background of 0 is fully transparent, matching the screen that the expected frames
        // were composed over.
        AnimationCompositor player(file.image, 0);
        ASSERT_TRUE(player.ok());
        for (int step = 0; step < player.stepCount(); ++step) {
            // Every step of these files shows a frame, so none may return 0, and no delay may be
            // below the 10 ms floor.
            EXPECT_GE(player.compose(step), 10);
            test::RgbaImage expected;
            ASSERT_TRUE(test::ReadPng(
                folder + "/frames/" + name + "-" + std::to_string(step) + ".png", expected));
            ASSERT_EQ(expected.width, player.width());
            ASSERT_EQ(expected.height, player.height());
            int differing = 0;
            for (size_t i = 0; i < expected.pixels.size(); ++i) {
                const uint32_t want = expected.pixels[i];
                const uint32_t got = player.pixels()[i];
                // Where the expected pixel is fully transparent only the alpha is compared,
                // because its colour bytes carry no meaning; everywhere else the whole ARGB value
                // must match.
                differing += want >> 24 == 0 ? got >> 24 != 0 : got != want;
            }
            EXPECT_EQ(differing, 0) << "step " << step;
            ++compared;
        }
    }
    // Guards against the name filter or the folder matching nothing, which would let the test pass
    // without comparing any frame.
    EXPECT_GT(compared, 30);
}

}  // namespace
}  // namespace pelora

namespace pelora {
namespace {

// Larger animations of the corpus, played round twice: the sanitizer build
// watches every step, the disposals carried over the wrap included.
TEST(AnimationCompositor, CorpusAnimationsPlayThrough) {
    const char* files[] = {"gdk-pixbuf/misc/aero.gif", "gdk-pixbuf/misc/test-animation.gif",
                           "gdk-pixbuf/misc/test-animation.ani",
                           "oiio-images/gif/gif_test_disposal_method.gif"};
    for (const char* name : files) {
        SCOPED_TRACE(name);
        CImgFile file;
        ASSERT_EQ(file.Load(test::CorpusPath(name).c_str()), 0);
        AnimationCompositor player(file.image);
        ASSERT_TRUE(player.ok());
        // Without a sequence, the step count falls back to imageCount, picture 0 included.
        EXPECT_EQ(player.stepCount(), file.image.sequence != nullptr ? file.image.sequenceLength
                                                                     : file.image.imageCount);
        int shown = 0;
        // Two rounds, so that the last step's disposal is carried out when playback wraps to step
        // 0.
        for (int step = 0; step < 2 * player.stepCount(); ++step) {
            const int delay = player.compose(step);
            // Skipped steps return 0; every other step returns at least the 10 ms floor.
            EXPECT_TRUE(delay == 0 || delay >= 10) << delay;
            shown += delay != 0;
        }
        // More than two steps must actually draw, so that disposal between frames is exercised.
        EXPECT_GT(shown, 2);
    }
}

}  // namespace
}  // namespace pelora
