// BMPs written by an independent encoder (ImageMagick from Debian) load with
// the pixels that ImageMagick itself decodes from the same files.
#include <gtest/gtest.h>

#include <cstdlib>

#include "image/ImgFile.h"
#include "image/ResultCode.h"
#include "tests/support/PixelProbe.h"
#include "tests/support/TestFiles.h"

namespace pelora {
namespace {

constexpr const char* kConvert = "/usr/bin/convert";

int RunCommand(const std::string& command) {
    return std::system((command + " 2>&1").c_str());
}

TEST(BmpFromImageMagick, LoadsWithThePixelsImageMagickDecodes) {
    ASSERT_EQ(RunCommand(std::string(kConvert) + " -version >/dev/null"), 0)
        << "ImageMagick is missing: scripts/setup.sh installs it";
    struct Case {
        const char* name;
        const char* options;  // how the file is written
        int bitCount;         // what the loader must find
        int compression;
        int tolerance = 0;  // ImageMagick widens 5 and 6 bits by repeating the
                            // high bits; the probe rounds: they differ by 1 at most
    };
    const Case cases[] = {
        {"1bit", "-colors 2 -type palette -compress none BMP3:", 1, kCompressionNone},
        {"4bit", "-colors 16 -type palette -compress none BMP3:", 4, kCompressionNone},
        {"8bit", "-colors 200 -type palette -compress none BMP3:", 8, kCompressionNone},
        {"rle8", "-colors 200 -type palette -compress RLE BMP3:", 8, kCompressionRle8},
        {"24bit", "-type truecolor BMP3:", 24, kCompressionNone},
        {"32bit", "-alpha set -define bmp:format=bmp4 BMP:", 32, kCompressionBitFields},
        {"565", "-define bmp:subtype=RGB565 BMP:", 16, kCompressionBitFields, 1},
    };
    test::ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bmp = dir.file(std::string(c.name) + ".bmp");
        const std::string raw = dir.file(std::string(c.name) + ".rgba");
        // rose: is ImageMagick's built-in 70 x 46 photograph.
        ASSERT_EQ(RunCommand(std::string(kConvert) + " rose: " + c.options + bmp), 0);
        ASSERT_EQ(RunCommand(std::string(kConvert) + " " + bmp + " -depth 8 rgba:" + raw), 0);

        CImgFile file;
        ASSERT_EQ(file.Load(bmp.c_str()), kOk);
        EXPECT_EQ(file.image.header.biBitCount, c.bitCount);
        EXPECT_EQ(file.image.compression, c.compression);
        ASSERT_EQ(file.image.header.biWidth, 70);
        ASSERT_EQ(file.image.header.biHeight, 46);

        const std::vector<uint8_t> expected = test::ReadBytes(raw);
        ASSERT_EQ(expected.size(), 70u * 46 * 4);
        int differing = 0;
        for (int y = 0; y < 46; ++y) {
            for (int x = 0; x < 70; ++x) {
                const uint8_t* e = &expected[(size_t(y) * 70 + x) * 4];
                const uint32_t want = uint32_t(e[0]) << 16 | uint32_t(e[1]) << 8 | e[2];
                const uint32_t got = test::PixelAt(file.image, x, y) & 0xFFFFFF;
                if (test::ChannelDistance(got, want) > c.tolerance) ++differing;
            }
        }
        EXPECT_EQ(differing, 0);
    }
}

}  // namespace
}  // namespace pelora
