// PCX files of the public suites against the references they ship.
#include <gtest/gtest.h>

#include <string>

#include "image/ImgFile.h"
#include "tests/support/PixelProbe.h"
#include "tests/support/ReferenceCheck.h"
#include "tests/support/TestFiles.h"

namespace pelora {
namespace {

using test::CorpusPath;

// Each .pcx is loaded and compared with the .png of the same base name at tolerance 0. An empty
// string from LoadAndCompare means every pixel matched.
TEST(PcxCorpus, FilesWithReferencesMatch) {
    const char* cases[] = {
        "image-rs-image-extras/pcx/24bit",
        "image-rs-image-extras/pcx/256-palette",
        "kde-kimageformats/read/pcx/16color",
        "kde-kimageformats/read/pcx/CGA_FSD",
        "kde-kimageformats/read/pcx/ICONDOC",
        "kde-kimageformats/read/pcx/bw",
        "kde-kimageformats/read/pcx/ccbug_463951",
        "kde-kimageformats/read/pcx/indexed4",
        "kde-kimageformats/read/pcx/indexed8",
        "kde-kimageformats/read/pcx/mono",
        "kde-kimageformats/read/pcx/rgb-gimp-2.8.10",
        "kde-kimageformats/read/pcx/rgb",
    };
    for (const char* base : cases) {
        const std::string name(base);
        EXPECT_EQ(test::LoadAndCompare(CorpusPath(name + ".pcx"), CorpusPath(name + ".png"), 0), "")
            << name;
    }
}

TEST(PcxCorpus, TwelveMonkeysSizesAndLayouts) {
    const struct {
        const char* file;
        int width, height, loadedDepth;
    } cases[] = {
        {"input.pcx", 70, 46, 24},
        {"rose.pcx", 38, 48, 4},
        {"animals.pcx", 239, 157, 3},
        {"DARKSTAR.PCX", 88, 52, 1},
        {"no-palette-monochrome.pcx", 128, 152, 1},
        {"CGA_BW.PCX", 640, 200, 1},
        {"CGA_FSD.PCX", 320, 200, 2},
        {"CGA_RGBI.PCX", 320, 200, 2},
        {"CGA_TST1.PCX", 320, 200, 2},
    };
    for (const auto& c : cases) {
        CImgFile file;
        // 0 is the success result here.
        ASSERT_EQ(file.Load(CorpusPath(std::string("twelvemonkeys/pcx/") + c.file).c_str()), 0)
            << c.file;
        EXPECT_EQ(file.image.header.biWidth, c.width) << c.file;
        EXPECT_EQ(file.image.header.biHeight, c.height) << c.file;
        EXPECT_EQ(file.loadedBitCount, c.loadedDepth) << c.file;
    }
    // A version 3 mono file without a palette is black and white.
    CImgFile mono;
    ASSERT_EQ(mono.Load(CorpusPath("twelvemonkeys/pcx/no-palette-monochrome.pcx").c_str()), 0);
    // A pixel counts as black or white only if its RGB is exactly 0 or 0xFFFFFF.
    int black = 0, white = 0;
    for (uint32_t pixel : test::ToRgba(mono.image).pixels) {
        black += (pixel & 0xFFFFFF) == 0;
        white += (pixel & 0xFFFFFF) == 0xFFFFFF;
    }
    EXPECT_GT(black, 0);
    EXPECT_GT(white, 0);
    // The two counts must cover all 128 * 152 = 19456 pixels, so no third colour appears.
    EXPECT_EQ(black + white, 128 * 152);
}

TEST(PcxCorpus, BrokenAndUnsupportedFilesFailCleanly) {
    const struct {
        const char* file;
        int result;
    } cases[] = {
        {"pillow/pcx/pcx_overrun.bin", 2},   // lines shorter than the width
        {"pillow/pcx/pcx_overrun2.bin", 3},  // one row high
        {"pillow/pcx/ossfuzz-4836216264589312.pcx", 3},
        {"pillow/pcx/p_4_planes.pcx", 3},                 // 1 x 1: degenerate
        {"kde-kimageformats/read/pcx/dice_rgba.pcx", 2},  // four planes of 8 bits
    };
    for (const auto& c : cases) {
        CImgFile file;
        // Every case must fail with its listed code and leave no pixel buffer behind.
        EXPECT_EQ(file.Load(CorpusPath(c.file).c_str(), 8), c.result) << c.file;
        EXPECT_EQ(file.image.bits, nullptr) << c.file;
    }
}

}  // namespace
}  // namespace pelora
