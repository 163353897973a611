// Fitting, conversion to other depths and sizes, and the screen buffer.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "image/ColourReduction.h"
#include "image/DisplayConversion.h"
#include "image/ImgFile.h"
#include "tests/support/PixelProbe.h"
#include "tests/support/Records.h"
#include "tests/support/TestFiles.h"

namespace pelora {
namespace {

using test::TestRecord;

// The larger of w/maxW and h/maxH divides both sides when either exceeds its limit, rounding down:
// 300x400 against 80x66 gives a ratio of about 6.06, so 49.5 becomes 49 and the height 66.
TEST(FitSize, ShrinksByTheLargerRatioOnlyWhenNeeded) {
    struct Case {
        int w, h, maxW, maxH, fitW, fitH;
        bool shrunk;
    };
    for (const Case c : {
             Case{400, 300, 80, 66, 80, 60, true},  // e = 5
             Case{300, 400, 80, 66, 49, 66, true}, Case{80, 66, 80, 66, 80, 66, false},
             Case{50, 40, 80, 66, 50, 40, false},
             Case{10000, 1, 80, 66, 80, 1, true},  // never below one pixel
         }) {
        const FittedSize fit = FitSize(c.w, c.h, c.maxW, c.maxH);
        EXPECT_EQ(fit.width, c.fitW) << c.w << "x" << c.h;
        EXPECT_EQ(fit.height, c.fitH) << c.w << "x" << c.h;
        EXPECT_EQ(fit.shrunk, c.shrunk) << c.w << "x" << c.h;
    }
}

TEST(FittedPlacement, CentresThePictureAndShrinksOneBelowTheRatio) {
    // Margins are halved for centring: (80 - 50) / 2 = 15 and (66 - 40) / 2 = 13.
    const Placement small = FittedPlacement(50, 40, 0, 0, 80, 66);
    EXPECT_EQ(small.x, 15);
    EXPECT_EQ(small.y, 13);
    EXPECT_EQ(small.width, 50);
    EXPECT_EQ(small.height, 40);
    EXPECT_FALSE(small.shrunk);

    // A shrunk picture loses one more pixel each way, 80x60 to 79x59, and odd margins round up:
    // margins 1 and 7 give offsets 1 and 4 from the origin 10,20.
    const Placement large = FittedPlacement(400, 300, 10, 20, 80, 66);
    EXPECT_EQ(large.width, 79);
    EXPECT_EQ(large.height, 59);
    EXPECT_EQ(large.x, 10 + 1);
    EXPECT_EQ(large.y, 20 + 4);
    EXPECT_TRUE(large.shrunk);
}

TEST(CreateRecordPalette, ListsTheColoursInUse) {
    TestRecord rgb(4, 4, 24);
    // Only palette depths get a palette; the 4-bit test record's is 16 greys in steps of 17, so
    // entry 1 is 17.
    EXPECT_TRUE(CreateRecordPalette(rgb.image).empty());
    TestRecord grey(4, 4, 4);
    const std::vector<RGBQUAD> palette = CreateRecordPalette(grey.image);
    ASSERT_EQ(palette.size(), 16u);
    EXPECT_EQ(palette[15].rgbRed, 255);
    EXPECT_EQ(palette[1].rgbGreen, 17);
}

TEST(ConvertRecord, SizesHeadersAndDepthMapping) {
    TestRecord big(1000, 800, 24);
    ASSERT_TRUE(ConvertRecord(big.image, 24, 100, 80));
    EXPECT_EQ(big.image.header.biWidth, 100);
    EXPECT_EQ(big.image.header.biHeight, 80);
    EXPECT_EQ(big.image.header.biBitCount, 24);
    // Rows of 100 three-byte pixels are 300 bytes, already a multiple of 4, so 300 x 80 = 24000; a
    // 24-bit result carries no colour count.
    EXPECT_EQ(big.image.header.biSizeImage, 24000u);
    EXPECT_EQ(big.image.header.biClrUsed, 0u);

    struct Case {
        int requested, depth;
        uint32_t colours;
    };
    // Requested depths go up to the next of 1, 4 and 8, with 0 counting as 1, while 16 and 32
    // become 24; biClrUsed is the whole palette of the chosen depth, and none for 24.
    for (const Case c : {Case{0, 1, 2}, Case{1, 1, 2}, Case{2, 4, 16}, Case{4, 4, 16},
                         Case{6, 8, 256}, Case{8, 8, 256}, Case{16, 24, 0}, Case{32, 24, 0}}) {
        TestRecord image(9, 7, 8);
        ASSERT_TRUE(ConvertRecord(image.image, c.requested, 9, 7)) << c.requested;
        EXPECT_EQ(image.image.header.biBitCount, c.depth) << c.requested;
        EXPECT_EQ(image.image.header.biClrUsed, c.colours) << c.requested;
        // biSizeImage counts padded rows as RowStride gives them, times the 7 rows.
        EXPECT_EQ(image.image.header.biSizeImage, uint32_t(RowStride(9, c.depth) * 7));
    }
}

TEST(ConvertRecord, RefusesWhatItCannotConvert) {
    TestRecord image(4, 4, 24);
    // Only a Complete record converts; one left at InfoRead is refused, and so is a zero width.
    image.image.state = InfoRead;
    EXPECT_FALSE(ConvertRecord(image.image, 24, 2, 2));
    image.image.state = Complete;
    EXPECT_FALSE(ConvertRecord(image.image, 24, 0, 2));
    EXPECT_FALSE(ConvertRecord(image.image, 24, 40000, 2));  // a negative 16-bit width
    EXPECT_EQ(image.image.header.biWidth, 4) << "a refused record is unchanged";
}

TEST(ConvertRecord, ShrinkingAveragesEverySourcePixelGrowingRepeats) {
    TestRecord image(4, 2, 24);
    const uint32_t top[4] = {0x000000, 0x0A1420, 0xFFFFFF, 0xFF0000};
    const uint32_t bottom[4] = {0x020406, 0x0A1420, 0x000000, 0x00FF00};
    for (int x = 0; x < 4; ++x) {
        image.set(x, 0, top[x]);
        image.set(x, 1, bottom[x]);
    }
    ASSERT_TRUE(ConvertRecord(image.image, 24, 2, 1));
    // Red (0 + 10 + 2 + 10) / 4 = 5.5 rounds to 6; blue 17.5 to 18.
    EXPECT_EQ(image.get(0, 0), 0x060B12u);
    // Right half: red (255 + 255 + 0 + 0) / 4 = 127.5 and green likewise round to 0x80, and blue
    // 255 / 4 = 63.75 rounds to 0x40.
    EXPECT_EQ(image.get(1, 0), 0x808040u);

    TestRecord small(2, 1, 24);
    small.set(0, 0, 0x112233);
    small.set(1, 0, 0x445566);
    // Doubling both sides repeats each source pixel over a 2x2 block.
    ASSERT_TRUE(ConvertRecord(small.image, 24, 4, 2));
    for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(small.get(0, y), 0x112233u);
        EXPECT_EQ(small.get(1, y), 0x112233u);
        EXPECT_EQ(small.get(2, y), 0x445566u);
        EXPECT_EQ(small.get(3, y), 0x445566u);
    }
}

TEST(ConvertRecord, PaletteTargetsTakeTheNearestEntryOfTheRecordsPalette) {
    TestRecord image(4, 1, 8);
    image.image.palette[0] = RGBQUAD{0, 0, 0, 0};
    image.image.palette[1] = RGBQUAD{255, 255, 255, 0};
    image.image.palette[7] = RGBQUAD{20, 20, 20, 0};     // near black
    // RGBQUAD lists blue, green, red, so this entry has red 220, as checked below.
    image.image.palette[9] = RGBQUAD{200, 210, 220, 0};  // near white
    for (int x = 0; x < 4; ++x)
        image.set(x, 0, std::array<uint32_t, 4>{7, 9, 1, 0}[size_t(x)]);
    // Each index maps to the nearer of entries 0 and 1 by colour: 7 is dark and goes to 0, and 9
    // is light and goes to 1.
    ASSERT_TRUE(ConvertRecord(image.image, 1, 4, 1));
    EXPECT_EQ(image.get(0, 0), 0u);
    EXPECT_EQ(image.get(1, 0), 1u);
    EXPECT_EQ(image.get(2, 0), 1u);
    EXPECT_EQ(image.get(3, 0), 0u);
    EXPECT_EQ(image.image.palette[9].rgbRed, 220) << "the palette itself is kept";
}

// A smooth picture without a palette, reduced to 1, 4 and 8 bits.
TEST(ConvertRecord, TrueColourPicturesGetAPaletteChosenForThem) {
    auto gradient = [](TestRecord& image) {
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                image.set(x, y, uint32_t(x * 4) << 16 | uint32_t(y * 4) << 8 | uint32_t(128));
            }
        }
    };
    TestRecord source(64, 64, 24);
    gradient(source);

    TestRecord eight(64, 64, 24);
    gradient(eight);
    ASSERT_TRUE(ConvertRecord(eight.image, 8, 64, 64));
    // Diffusion keeps the colour of every small area: compare 4 x 4 means.
    double error = 0;
    for (int by = 0; by < 64; by += 4) {
        for (int bx = 0; bx < 64; bx += 4) {
            for (int shift = 0; shift < 24; shift += 8) {
                int want = 0, got = 0;
                for (int y = by; y < by + 4; ++y) {
                    for (int x = bx; x < bx + 4; ++x) {
                        want += int(test::PixelAt(source.image, x, y) >> shift & 255);
                        got += int(test::PixelAt(eight.image, x, y) >> shift & 255);
                    }
                }
                // want and got are sums of 16 samples, so this is the difference of block means;
                // the total is averaged over 256 blocks and 3 channels below.
                error += std::abs(want - got) / 16.0;
            }
        }
    }
    EXPECT_LT(error / (16 * 16 * 3), 1.5) << "median cut with diffusion stays close";

    TestRecord four(64, 64, 24);
    gradient(four);
    ASSERT_TRUE(ConvertRecord(four.image, 4, 64, 64));
    // A 4-bit target of a true-colour picture gets the fixed VGA palette, compared four bytes per
    // RGBQUAD.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(std::memcmp(&four.image.palette[i], &VgaPalette()[i], 4), 0) << i;
    }

    TestRecord mid(64, 64, 24);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x)
            mid.set(x, y, 0x808080);
    }
    // At 1 bit the palette is black then white, and a uniform 0x80 grey is spread so that about
    // half of the 4096 pixels are index 1.
    ASSERT_TRUE(ConvertRecord(mid.image, 1, 64, 64));
    EXPECT_EQ(mid.image.palette[0].rgbRed, 0);
    EXPECT_EQ(mid.image.palette[1].rgbRed, 255);
    int white = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x)
            white += int(mid.get(x, y));
    }
    EXPECT_NEAR(white, 64 * 64 / 2, 64) << "diffusion renders mid-grey as half white";
}

TEST(ToDisplayBuffer, EveryDepthGivesTopDownArgb) {
    struct Case {
        int depth;
        uint32_t value;     // stored at the top-left pixel
        uint32_t expected;  // what the screen buffer holds
    };
    // Palette depths look up the test record's palette, 16 bits with no masks set read 0x7C00 as
    // full red, and every result without an alpha mask has alpha 0xFF.
    for (const Case c : {Case{1, 1, 0xFFFFFFFF}, Case{4, 15, 0xFFFFFFFF}, Case{8, 0x80, 0xFF808080},
                         Case{16, 0x7C00, 0xFFFF0000}, Case{24, 0x123456, 0xFF123456},
                         Case{32, 0x00ABCDEF, 0xFFABCDEF}}) {
        TestRecord image(3, 2, c.depth);
        image.set(0, 0, c.value);
        std::vector<uint32_t> screen(3 * 2, 0);
        // The third argument is the byte pitch of a screen row: 3 pixels of 4 bytes.
        ASSERT_TRUE(ToDisplayBuffer(ViewOf(image.image), screen.data(), 3 * 4)) << c.depth;
        EXPECT_EQ(screen[0], c.expected) << c.depth;
        EXPECT_EQ(screen[3] & 0xFFFFFF, 0u) << c.depth << ": the bottom row comes last";
    }
    TestRecord alpha(1, 1, 32);
    // With an alpha mask set, the stored alpha 0x80 is passed through instead of being forced to
    // 0xFF.
    alpha.image.alphaMask = 0xFF000000u;
    alpha.set(0, 0, 0x80102030);
    uint32_t pixel = 0;
    ASSERT_TRUE(ToDisplayBuffer(ViewOf(alpha.image), &pixel, 4));
    EXPECT_EQ(pixel, 0x80102030u);

    TestRecord masks(1, 1, 16);
    masks.image.redMask = 0xF800;
    masks.image.greenMask = 0x07E0;
    masks.image.blueMask = 0x001F;
    // With red 5, green 6 and blue 5 bits, a full green field widens to 0xFF.
    masks.set(0, 0, 0x07E0);
    ASSERT_TRUE(ToDisplayBuffer(ViewOf(masks.image), &pixel, 4));
    EXPECT_EQ(pixel, 0xFF00FF00u);
}

// A photo shrunk by the box filter against ImageMagick's box-filter resize.
TEST(ConvertRecord, ShrunkPhotoMatchesAnIndependentBoxFilter) {
    test::ScratchDir dir;
    const std::string photo = dir.file("photo.bmp");
    const std::string reference = dir.file("reference.rgb");
    // rose: enlarged four times gives 280x184 pixels, so each of the 70x46 output pixels covers a
    // 4x4 block of the photo.
    ASSERT_EQ(
        std::system(("/usr/bin/convert rose: -resize 400% -type truecolor BMP3:" + photo).c_str()),
        0);
    ASSERT_EQ(std::system(("/usr/bin/convert " + photo +
                           " -filter box -resize 70x46! -depth 8 rgb:" + reference)
                              .c_str()),
              0);
    CImgFile file;
    ASSERT_EQ(file.Load(photo.c_str()), 0);
    ASSERT_EQ(file.image.header.biWidth, 280);
    ASSERT_TRUE(ConvertRecord(file.image, 24, 70, 46));
    const std::vector<uint8_t> expected = test::ReadBytes(reference);
    ASSERT_EQ(expected.size(), 70u * 46 * 3);
    double error = 0;
    for (int y = 0; y < 46; ++y) {
        for (int x = 0; x < 70; ++x) {
            const uint32_t got = test::PixelAt(file.image, x, y);
            const uint8_t* e = &expected[(size_t(y) * 70 + x) * 3];
            error += std::abs(int(got >> 16 & 255) - e[0]) + std::abs(int(got >> 8 & 255) - e[1]) +
                     std::abs(int(got & 255) - e[2]);
        }
    }
    // The mean absolute difference per channel must stay under one level.
    EXPECT_LT(error / (70 * 46 * 3), 1.0);
}

}  // namespace
}  // namespace pelora
