// PNM and XBM files of the public suites against their references.
#include <gtest/gtest.h>

#include <string>

#include "image/ImgFile.h"
#include "tests/support/PixelProbe.h"
#include "tests/support/ReferenceCheck.h"
#include "tests/support/TestFiles.h"

namespace pelora {
namespace {

using test::CorpusPath;

// Both pixmap encodings must match the PNG reference exactly, with a tolerance of 0.
TEST(PnmCorpus, PillowHopperEncodingsMatchTheReference) {
    for (const char* file : {"hopper_8bit.ppm", "hopper_8bit_plain.ppm"}) {
        EXPECT_EQ(test::LoadAndCompare(CorpusPath(std::string("pillow/pnm/") + file),
                                       CorpusPath("pillow/reference/hopper.png"), 0),
                  "")
            << file;
    }
    // The raw and plain forms of one greymap and one bitmap decode alike.
    for (const auto& pair : {std::pair{"hopper_8bit.pgm", "hopper_8bit_plain.pgm"},
                             std::pair{"hopper_1bit.pbm", "hopper_1bit_plain.pbm"}}) {
        // The raw and plain files of each pair are loaded separately, then compared pixel for
        // pixel after their compression tags are checked.
        CImgFile raw, plain;
        ASSERT_EQ(raw.Load(CorpusPath(std::string("pillow/pnm/") + pair.first).c_str()), 0);
        ASSERT_EQ(plain.Load(CorpusPath(std::string("pillow/pnm/") + pair.second).c_str()), 0);
        EXPECT_EQ(raw.image.compression, kCompressionPnmRaw);
        EXPECT_EQ(plain.image.compression, kCompressionPnmPlain);
        EXPECT_EQ(test::CompareRgb(raw.image, test::ToRgba(plain.image), 0), "") << pair.first;
    }
}

TEST(PnmCorpus, ImageRsBitmapsMatch) {
    for (const char* name : {"issue-794.pbm", "narrow.pbm"}) {
        EXPECT_EQ(
            test::LoadAndCompare(
                CorpusPath(std::string("image-rs-image/images/pbm/images/") + name),
                CorpusPath(std::string("image-rs-image/reference/pbm/images/") + name + ".png"), 0),
            "")
            << name;
    }
}

// The format codes follow the content, not the extension: the .pnm files come back as 31 pixmap,
// 29 bitmap or 30 greymap, the same codes that PnmCodecTest uses.
TEST(PnmCorpus, TwelveMonkeysSizesAndKinds) {
    const struct {
        const char* file;
        int width, height, formatCode;
    } cases[] = {
        {"ppm/snail2.pnm", 256, 256, 31},  {"ppm/colors.ppm", 3, 2, 31},
        {"pbm/j.pbm", 6, 10, 29},          {"pbm/circle2.pnm", 200, 200, 29},
        {"pgm/feep.pgm", 24, 7, 30},       {"pgm/rays2.pnm", 200, 200, 30},
        {"pgm/house.l.pgm", 367, 241, 30},
    };
    for (const auto& c : cases) {
        CImgFile file;
        ASSERT_EQ(file.Load(CorpusPath(std::string("twelvemonkeys/pnm/") + c.file).c_str()), 0)
            << c.file;
        EXPECT_EQ(file.image.header.biWidth, c.width) << c.file;
        EXPECT_EQ(file.image.header.biHeight, c.height) << c.file;
        EXPECT_EQ(file.image.formatCode, c.formatCode) << c.file;
    }
    // colors.ppm: red, green, blue over yellow, white, black.
    CImgFile colors;
    ASSERT_EQ(colors.Load(CorpusPath("twelvemonkeys/pnm/ppm/colors.ppm").c_str()), 0);
    // Top-left must be red, top-right blue and bottom-left yellow, as the comment above describes.
    EXPECT_EQ(test::PixelAt(colors.image, 0, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(test::PixelAt(colors.image, 2, 0) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(test::PixelAt(colors.image, 0, 1) & 0xFFFFFF, 0xFFFF00u);
}

// Files with 16-bit samples are refused just as a maximum of 65535 is in PnmCodecTest; whatever
// the code, a failed load must leave bits null.
TEST(PnmCorpus, SixteenBitAndBrokenFilesFailCleanly) {
    const struct {
        const char* file;
        int result;
    } cases[] = {
        {"twelvemonkeys/pnm/pgm/feep16.pgm", 2}, {"pillow/pnm/hopper_16bit.pgm", 2},
        {"pillow/pnm/16_bit_binary.pgm", 2},     {"pillow/pnm/negative_size.ppm", 2},
        {"pillow/pnm/courB08.pbm", 3},           {"gdk-pixbuf/fail/invalid.1.ppm", 5},
        {"gdk-pixbuf/fail/invalid.3.ppm", 2},
    };
    for (const auto& c : cases) {
        CImgFile file;
        EXPECT_EQ(file.Load(CorpusPath(c.file).c_str()), c.result) << c.file;
        EXPECT_EQ(file.image.bits, nullptr) << c.file;
    }
    // The modified and failing files have no fixed result: each one must either load completely or
    // fail with no raster left.
    for (const auto& folder : {"gdk-pixbuf/fail", "gdk-pixbuf/randomly-modified"}) {
        for (const auto& path : test::FilesUnder(CorpusPath(folder), {".ppm", ".pnm", ".xbm"})) {
            CImgFile file;
            const int rc = file.Load(path.c_str());
            EXPECT_TRUE(rc == 0 ? file.image.state == Complete : file.image.bits == nullptr)
                << path;
        }
    }
}

// Each XBM file sits next to a PNG of the same base name, and the two must match exactly.
TEST(XbmCorpus, ImageRsExtrasMatchTheirReferences) {
    for (const char* name : {"1x1", "hotspot", "spiral"}) {
        const std::string base = std::string("image-rs-image-extras/xbm/") + name;
        EXPECT_EQ(test::LoadAndCompare(CorpusPath(base + ".xbm"), CorpusPath(base + ".png"), 0), "")
            << name;
    }
}

// Both variants must decode to the same 128 x 128 pixels.
TEST(XbmCorpus, PillowHopperBitmapsLoadAlike) {
    CImgFile plain, underscore;
    ASSERT_EQ(plain.Load(CorpusPath("pillow/xbm/hopper.xbm").c_str()), 0);
    ASSERT_EQ(underscore.Load(CorpusPath("pillow/xbm/hopper_underscore.xbm").c_str()), 0);
    EXPECT_EQ(plain.image.header.biWidth, 128);
    EXPECT_EQ(plain.image.header.biHeight, 128);
    EXPECT_EQ(test::CompareRgb(plain.image, test::ToRgba(underscore.image), 0), "");
}

}  // namespace
}  // namespace pelora
