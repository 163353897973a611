// Rotation, mirroring and flipping.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "image/ImgFile.h"
#include "image/Transform.h"
#include "tests/support/Records.h"
#include "tests/support/TestFiles.h"

namespace pelora {
namespace {

using test::TestRecord;

using Block = OwnedSnapshot;

// Every pixel distinct, so that any misplaced pixel shows.
void Number(TestRecord& image) {
    // Each coordinate gets its own value: at 24 bits x goes above bit 12 and y below it, so (3, 5)
    // is 0x3005; at 8 bits the value is (x + y) & 255.
    for (int y = 0; y < image.image.header.biHeight; ++y) {
        for (int x = 0; x < image.image.header.biWidth; ++x) {
            image.set(
                x, y,
                image.image.header.biBitCount == 8 ? uint32_t(x + y) & 255 : uint32_t(x << 12 | y));
        }
    }
}

TEST(RotateRecord, QuarterTurnsKeepEveryRowAndColumn) {
    TestRecord image(100, 50, 24);
    Number(image);
    // The arguments after the depth are the background's red, green and blue, as the 45-degree
    // test shows by reading 0x12, 0x34, 0x56 back as 0x123456.
    Block turned(RotateRecord(90, image.image, 24, 0, 0, 0));
    ASSERT_TRUE(turned);
    ASSERT_EQ(turned->image.header.biWidth, 50);
    ASSERT_EQ(turned->image.header.biHeight, 100);
    // The size field follows the new width: a padded 50-pixel row for each of 100 rows.
    EXPECT_EQ(turned->image.header.biSizeImage, uint32_t(RowStride(50, 24) * 100));
    EXPECT_EQ(turned->loadedBitCount, 24);
    // Clockwise: the top-left pixel goes to the top-right corner.
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 50; ++x) {
            // Result (x, y) comes from source (y, 49 - x): (0, 0) from (0, 49), and (49, 0) from
            // (0, 0).
            ASSERT_EQ(test::GetPixel(turned->image, x, y), image.get(y, 49 - x)) << x << "," << y;
        }
    }
    Block half(RotateRecord(180, image.image, 24, 0, 0, 0));
    Block three(RotateRecord(-90, image.image, 24, 0, 0, 0));
    Block full(RotateRecord(360, image.image, 24, 0, 0, 0));
    ASSERT_TRUE(half && three && full);
    // Half a turn sends the opposite corner, (99, 49), to (0, 0).
    EXPECT_EQ(test::GetPixel(half->image, 0, 0), image.get(99, 49));
    // Minus 90 is the other quarter turn: (0, 0) comes from (99, 0).
    EXPECT_EQ(test::GetPixel(three->image, 0, 0), image.get(99, 0));
    // A full turn reproduces the source byte for byte, padding included.
    EXPECT_EQ(std::memcmp(full->image.bits, image.image.bits, image.image.header.biSizeImage), 0);
}

TEST(RotateRecord, OtherAnglesFillTheCornersWithTheBackground) {
    TestRecord image(40, 20, 24);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 40; ++x)
            image.set(x, y, 0x00FF00);
    }
    // A solid green picture turned by 45 degrees leaves corners that no source pixel covers.
    Block turned(RotateRecord(45, image.image, 24, 0x12, 0x34, 0x56));
    ASSERT_TRUE(turned);
    const int w = turned->image.header.biWidth, h = turned->image.header.biHeight;
    EXPECT_NEAR(w, 42, 1);  // (40 + 20) / sqrt(2)
    EXPECT_NEAR(h, 42, 1);
    // Both opposite corners hold the background, while the centre keeps the picture's green.
    EXPECT_EQ(test::GetPixel(turned->image, 0, 0), 0x123456u);
    EXPECT_EQ(test::GetPixel(turned->image, w - 1, h - 1), 0x123456u);
    EXPECT_EQ(test::GetPixel(turned->image, w / 2, h / 2), 0x00FF00u);

    TestRecord palette(10, 10, 8);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x)
            palette.set(x, y, 200);
    }
    // An 8-bit picture turned with a white background keeps its depth.
    Block eight(RotateRecord(30, palette.image, 8, 255, 255, 255));
    ASSERT_TRUE(eight);
    EXPECT_EQ(eight->image.header.biBitCount, 8);
    // The uncovered corner holds index 0 even though 255, 255, 255 was passed.
    EXPECT_EQ(test::GetPixel(eight->image, 0, 0), 0u) << "index 0 behind 8-bit pictures";
}

TEST(RotateRecord, MatchesImageMagickForAQuarterTurn) {
    test::ScratchDir dir;
    const std::string source = dir.file("rose.bmp"), expected = dir.file("turned.bmp");
    // Needs ImageMagick's convert at that fixed path; rose: is its built-in sample picture, and
    // -type truecolor with BMP3: asks for a 24-bit BMP, so the loader reads both files at one
    // depth.
    ASSERT_EQ(std::system(("/usr/bin/convert rose: -type truecolor BMP3:" + source).c_str()), 0);
    ASSERT_EQ(
        std::system(("/usr/bin/convert rose: -rotate 90 -type truecolor BMP3:" + expected).c_str()),
        0);
    CImgFile rose, reference;
    ASSERT_EQ(rose.Load(source.c_str()), 0);
    ASSERT_EQ(reference.Load(expected.c_str()), 0);
    // The loaded depth is passed on, so the rotation runs at the depth the file had.
    Block turned(RotateRecord(90, rose.image, rose.loadedBitCount, 0, 0, 0));
    ASSERT_TRUE(turned);
    ASSERT_EQ(turned->image.header.biWidth, reference.image.header.biWidth);
    ASSERT_EQ(turned->image.header.biHeight, reference.image.header.biHeight);
    // A byte comparison over the reference's size, so the rotation must match ImageMagick's pixels
    // and its row padding exactly.
    EXPECT_EQ(
        std::memcmp(turned->image.bits, reference.image.bits, reference.image.header.biSizeImage),
        0);
}

TEST(MirrorRecord, ReversesEachRowAndKeepsThePadding) {
    TestRecord image(3, 2, 8);
    image.set(0, 0, 'a');
    image.set(1, 0, 'b');
    image.set(2, 0, 'c');
    Block mirrored(MirrorRecord(image.image, 8));
    ASSERT_TRUE(mirrored);
    // Three index bytes are padded to a stride of 4, so the second row starts at byte 4.
    const uint8_t* top = mirrored->image.bits + 4;  // the top row is the second in memory
    EXPECT_EQ(top[0], 'c');
    EXPECT_EQ(top[1], 'b');
    EXPECT_EQ(top[2], 'a');
    // The pad byte stays zero after the reversal.
    EXPECT_EQ(top[3], 0);

    TestRecord colour(5, 1, 24);
    Number(colour);
    Block wide(MirrorRecord(colour.image, 24));
    ASSERT_TRUE(wide);
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(test::GetPixel(wide->image, x, 0), colour.get(4 - x, 0));
}

TEST(MirrorRecord, OtherDepthsComeBackAsTwentyFourBits) {
    TestRecord image(3, 1, 4);
    image.set(0, 0, 15);  // white in the grey palette
    // A 4-bit source comes back widened to 24 bits, while loadedBitCount still reports 4.
    Block mirrored(MirrorRecord(image.image, 4));
    ASSERT_TRUE(mirrored);
    EXPECT_EQ(mirrored->image.header.biBitCount, 24);
    EXPECT_EQ(mirrored->loadedBitCount, 4);
    EXPECT_EQ(test::GetPixel(mirrored->image, 2, 0), 0xFFFFFFu);
    // Unset pixels are index 0, black in the grey palette.
    EXPECT_EQ(test::GetPixel(mirrored->image, 0, 0), 0u);
}

TEST(FlipRecord, AnyDepthAndTwiceIsTheOriginal) {
    for (int depth : {1, 4, 8, 16, 24, 32}) {
        TestRecord image(7, 3, depth);
        // Marks the diagonal (0, 0), (1, 1) and (2, 2) at every depth, 16 and 32 bits included.
        for (int y = 0; y < 3; ++y)
            image.set(y, y, 1);
        Block once(FlipRecord(image.image, uint16_t(depth)));
        ASSERT_TRUE(once);
        // With three rows, row 0 and row 2 change places, so the mark from (0, 0) shows at (0, 2),
        // and row 0 now holds the mark from (2, 2) at x 2, not at x 0.
        EXPECT_EQ(test::GetPixel(once->image, 0, 2), 1u) << depth;
        EXPECT_EQ(test::GetPixel(once->image, 0, 0), 0u) << depth;
        Block twice(FlipRecord(once->image, uint16_t(depth)));
        // Flipping back restores every byte of the source.
        EXPECT_EQ(std::memcmp(twice->image.bits, image.image.bits, image.image.header.biSizeImage),
                  0);
    }
}

TEST(Transforms, RefuseARecordWithoutPixels) {
    // A zero-filled record has no pixel pointer, and all three transforms return null for it.
    ImageRecord empty{};
    EXPECT_EQ(RotateRecord(90, empty, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(MirrorRecord(empty, 0), nullptr);
    EXPECT_EQ(FlipRecord(empty, 0), nullptr);
}

}  // namespace
}  // namespace pelora
