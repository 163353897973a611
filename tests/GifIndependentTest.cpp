// GIF files written by ImageMagick decode to the pixels ImageMagick decodes.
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

void RunTool(const std::string& command) {
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Has ImageMagick decode one GIF frame to a 32-bit RGBA PNG in the scratch directory and reads it
// back. The frame number is part of the PNG name, so each frame gets its own file.
test::RgbaImage MagickDecode(const test::ScratchDir& dir, const std::string& gif, int frame) {
    const std::string png = dir.file("frame" + std::to_string(frame) + ".png");
    RunTool("/usr/bin/convert '" + gif + "[" + std::to_string(frame) + "]' PNG32:" + png);
    test::RgbaImage image;
    EXPECT_TRUE(test::ReadPng(png, image)) << png;
    return image;
}

// Counts the pixels that differ from the reference, with the reference's alpha forced to opaque.
// Only colour decides the result, and `pixel` must return opaque ARGB to match. A size difference
// returns -1, so it also fails the callers' comparison with 0.
int Mismatches(const test::RgbaImage& expected, int width, int height,
               const std::function<uint32_t(int, int)>& pixel) {
    if (expected.width != width || expected.height != height) return -1;
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (pixel(x, y) != (expected.at(x, y) | 0xFF000000u)) ++wrong;
        }
    }
    return wrong;
}

TEST(GifIndependent, StillAndInterlacedImagesFromImageMagick) {
    struct Case {
        const char* name;
        const char* options;
        int loadedBits;
    };
    // Each case sets the palette ImageMagick writes and the depth the loader must report for it:
    // 200 colours load at 8 bits, 120 interlaced at 7, 4 colours at 2 and monochrome at 1.
    for (const Case& c :
         {Case{"still", "-colors 200", 8}, Case{"interlaced", "-colors 120 -interlace GIF", 7},
          Case{"four-colour", "-colors 4", 2}, Case{"two-colour", "-monochrome", 1}}) {
        test::ScratchDir dir;
        const std::string gif = dir.file(std::string(c.name) + ".gif");
        // The fixed seed makes the plasma picture the same on every run, so the files are the same
        // 61x47 picture at different palette sizes.
        RunTool(std::string("/usr/bin/convert -size 61x47 plasma:fractal -seed 11 ") + c.options +
                " " + gif);
        CImgFile file;
        ASSERT_EQ(file.Load(gif.c_str()), kOk) << c.name;
        EXPECT_EQ(file.loadedBitCount, c.loadedBits) << c.name;
        const test::RgbaImage expected = MagickDecode(dir, gif, 0);
        EXPECT_EQ(Mismatches(expected, file.image.header.biWidth, file.image.header.biHeight,
                             [&](int x, int y) { return test::PixelAt(file.image, x, y); }),
                  0)
            << c.name;
    }
}

TEST(GifIndependent, AnimationFromImageMagick) {
    test::ScratchDir dir;
    const std::string gif = dir.file("animation.gif");
    RunTool(
        "/usr/bin/convert -delay 7 -size 40x30 plasma:fractal -seed 5 gradient:red-blue "
        "-delay 0 pattern:checkerboard -crop 40x30+0+0 +repage -loop 0 " +
        gif);
    CImgFile file;
    ASSERT_EQ(file.Load(gif.c_str()), kOk);
    ASSERT_EQ(file.image.kind, Animation);
    ASSERT_EQ(file.image.imageCount, 4);
    // The first two images were written with -delay 7 and are expected as 70, ten times the value.
    // The last was written with -delay 0 and is expected as 100.
    const int delays[3] = {70, 70, 100};
    int i = 0;
    // The chain's i-th frame is compared with ImageMagick's frame i and checked against delays[i],
    // so the chain must start at the GIF's first image.
    for (const FrameRecord* f = file.image.firstFrame; f != nullptr; f = f->next, ++i) {
        const test::RgbaImage expected = MagickDecode(dir, gif, i);
        EXPECT_EQ(Mismatches(expected, f->header.biWidth, f->header.biHeight,
                             [&](int x, int y) {
                                 // The frame is read through its own header, palette and bits,
                                 // with all four colour masks passed as zero.
                                 return test::PixelAt(f->header, f->palette, f->bits, 0, 0, 0, 0, x,
                                                      y);
                             }),
                  0)
            << "frame " << i;
        EXPECT_EQ(f->delay, delays[i]) << "frame " << i;
    }
}

}  // namespace
}  // namespace pelora
