// The icon and cursor readers against the public samples with references,
// icons written by ImageMagick, and every icon and cursor of the corpus.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "image/ImgFile.h"
#include "image/ResultCode.h"
#include "tests/support/PixelProbe.h"
#include "tests/support/PngReference.h"
#include "tests/support/TestFiles.h"

namespace pelora {
namespace {

// One decoded picture: its size and a function that returns its ARGB value at (x, y).
struct Picture {
    int width;
    int height;
    std::function<uint32_t(int, int)> pixel;
};

// Lists the record's own picture first, then one per frame in chain order, so index i lines up
// with the i-th picture of the file. The lambdas keep a reference to the record and pointers to
// its frames. The list is usable only while `image` is alive and unchanged.
std::vector<Picture> Pictures(const ImageRecord& image) {
    std::vector<Picture> pictures;
    pictures.push_back({image.header.biWidth, image.header.biHeight,
                        [&image](int x, int y) { return test::PixelAt(image, x, y); }});
    for (const FrameRecord* f = image.firstFrame; f != nullptr; f = f->next) {
        pictures.push_back({f->header.biWidth, f->header.biHeight, [f](int x, int y) {
                                return test::PixelAt(f->header, f->palette, f->bits, f->redMask,
                                                     f->greenMask, f->blueMask, f->alphaMask, x, y);
                            }});
    }
    return pictures;
}

// Pixels that the reference shows opaque must match within `tolerance`;
// translucent ones depend on the background and are not compared.
int Mismatches(const Picture& picture, const test::RgbaImage& expected, int tolerance,
               int& compared) {
    int wrong = 0;
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            const uint32_t want = expected.at(x, y);
            // The reference's alpha decides which pixels count. Anything below 0xFF is skipped.
            if (want >> 24 != 0xFF) continue;
            // `compared` is added to, never reset, so callers must start it at zero.
            ++compared;
            // The decoder's alpha is forced to opaque, so only the colour channels are measured
            // against `tolerance`.
            if (test::ChannelDistance(picture.pixel(x, y) | 0xFF000000u, want) > tolerance) ++wrong;
        }
    }
    return wrong;
}

// A picture of the reference's size must match it (a file may hold the same
// size at several depths; the reference shows one of them).
void ExpectMatchingPicture(const std::string& name, const ImageRecord& image,
                           const test::RgbaImage& expected, int tolerance) {
    int matching = 0;
    for (const Picture& picture : Pictures(image)) {
        if (picture.width != expected.width || picture.height != expected.height) continue;
        int compared = 0;
        // A picture with no opaque reference pixel (compared stays 0) does not count as matching.
        // An all-transparent reference cannot pass without any comparison.
        if (Mismatches(picture, expected, tolerance, compared) == 0 && compared > 0) ++matching;
    }
    EXPECT_GT(matching, 0) << name;
}

TEST(IconCorpus, BitmapIconsMatchTheirReferences) {
    const auto images = test::CorpusPath("image-rs-image/images/ico/images");
    const auto references = test::CorpusPath("image-rs-image/reference/ico/images");
    struct Sample {
        const char* name;
        int result;
    };
    // PNG images and headers other than 40 bytes are refused; a file with one
    // is refused as a whole.
    for (const Sample& s :
         {Sample{"bmp-24bpp-mask.ico", kOk}, Sample{"bmp-32bpp-alpha.ico", kOk},
          Sample{"multiple_entries_with_different_bit_depth.ico", kOk}, Sample{"smile.ico", kOk},
          Sample{"two-entry-order-test.ico", kOk}, Sample{"png-32bpp-alpha.ico", kDamaged},
          Sample{"png_l8.ico", kDamaged}, Sample{"bmp_v5_with_icc.ico", kDamaged},
          Sample{"truncated_mask_32bpp.ico", kDamaged}}) {
        // The reference for each sample is its name plus ".png". Refused files only have their
        // result code checked.
        CImgFile file;
        ASSERT_EQ(file.Load((images / s.name).c_str()), s.result) << s.name;
        if (s.result != kOk) continue;
        test::RgbaImage expected;
        ASSERT_TRUE(
            test::ReadPng((references / (std::string(s.name) + ".png")).string(), expected));
        ExpectMatchingPicture(s.name, file.image, expected, 0);
    }
    // A sample from a second corpus, whose reference is named ".ico.ref.png", must match exactly
    // too.
    CImgFile squares;
    ASSERT_EQ(squares.Load(test::CorpusPath("gdk-pixbuf/reftests/squares.ico").c_str()), kOk);
    test::RgbaImage expected;
    ASSERT_TRUE(test::ReadPng(test::CorpusPath("gdk-pixbuf/reftests/squares.ico.ref.png").string(),
                              expected));
    ExpectMatchingPicture("squares.ico", squares.image, expected, 0);
}

TEST(IconCorpus, TwelveMonkeysSamplesHaveTheirRecordedSizes) {
    for (const char* name :
         {"ico/favicon.ico", "ico/rgb24bitmask.ico", "cur/hand.cur", "cur/zoom.cur"}) {
        CImgFile file;
        ASSERT_EQ(
            file.Load(test::CorpusPath(std::string("twelvemonkeys/bmp-ico-cur/") + name).c_str()),
            kOk)
            << name;
        // Only the record's own picture is checked for 32x32. Further frames are not.
        EXPECT_EQ(file.image.header.biWidth, 32) << name;
        EXPECT_EQ(file.image.header.biHeight, 32) << name;
    }
}

TEST(IconCorpus, EveryCorpusIconAndCursorLoadsOrFailsCleanly) {
    int loaded = 0, failed = 0;
    // Walks every .ico, .cur and .ani file under the corpus root.
    for (const auto& path : test::FilesUnder(test::CorpusPath(""), {".ico", ".cur", ".ani"})) {
        CImgFile file;
        const int result = file.Load(path.c_str());
        if (result == kOk) {
            // A successful load must leave a complete record whose chain holds imageCount - 1
            // frames. The record itself is the first picture.
            EXPECT_EQ(file.image.state, Complete) << path;
            int frames = 0;
            for (const FrameRecord* f = file.image.firstFrame; f != nullptr; f = f->next)
                ++frames;
            EXPECT_EQ(frames, file.image.imageCount - 1) << path;
            ++loaded;
        } else {
            // A refused file must give one of these two codes and leave no pixels or frames
            // allocated.
            EXPECT_TRUE(result == kDamaged || result == kWrongFormat) << path << " " << result;
            EXPECT_EQ(file.image.bits, nullptr) << path;
            EXPECT_EQ(file.image.firstFrame, nullptr) << path;
            ++failed;
        }
    }
    // Requires a real number of loads, so a missing or empty corpus cannot pass with no files
    // read.
    EXPECT_GT(loaded, 20);
    // The counts go into the test's recorded properties in the test output.
    RecordProperty("loaded", loaded);
    RecordProperty("failed", failed);
}

// Runs a shell command and fails the test with the command text when its exit status is not zero.
void RunTool(const std::string& command) {
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// ImageMagick writes each size as a bitmap with its AND mask; what it decodes
// from the same file is the reference for every picture.
TEST(IconIndependent, ImageMagickIconWithSeveralSizes) {
    test::ScratchDir dir;
    const std::string ico = dir.file("sizes.ico");
    RunTool(
        "/usr/bin/convert -size 48x48 plasma:fractal -seed 7 -alpha set -channel A -fx 'i<4?0:1' "
        "+channel -define icon:auto-resize=48,32,16 " +
        ico);
    CImgFile file;
    ASSERT_EQ(file.Load(ico.c_str()), kOk);
    const std::vector<Picture> pictures = Pictures(file.image);
    ASSERT_EQ(pictures.size(), 3u);
    for (size_t i = 0; i < pictures.size(); ++i) {
        const std::string png = dir.file("decoded-" + std::to_string(i) + ".png");
        // ImageMagick decodes the i-th picture of the same file, which is paired with
        // Pictures()[i].
        RunTool("/usr/bin/convert '" + ico + "[" + std::to_string(i) + "]' PNG32:" + png);
        test::RgbaImage expected;
        ASSERT_TRUE(test::ReadPng(png, expected));
        // Only the width is asserted. Mismatches walks the reference's size, so a matching width
        // keeps it inside the picture's columns.
        ASSERT_EQ(pictures[i].width, expected.width) << i;
        int compared = 0;
        EXPECT_EQ(Mismatches(pictures[i], expected, 0, compared), 0) << "picture " << i;
        // More than half the pixels must be opaque and compared, so a mostly transparent picture
        // cannot pass on few comparisons.
        EXPECT_GT(compared, expected.width * expected.height / 2) << i;
    }
}

}  // namespace
}  // namespace pelora
