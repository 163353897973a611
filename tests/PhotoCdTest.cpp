// Photo CD: the colour conversion, the sample layout and rotation, damaged
// packs, and packs from Pillow's suite and ImageMagick set beside
// ImageMagick's own decoding.
#include <gtest/gtest.h>

#include <cstdlib>

#include "image/ImgFile.h"
#include "image/ResultCode.h"
#include "image/codecs/PhotoCd.h"
#include "tests/support/Magick.h"
#include "tests/support/PixelProbe.h"
#include "tests/support/TestFiles.h"

namespace pelora {
namespace {

constexpr size_t kPackSize = 8192 + 64 * 576;

// A pack of neutral chroma and black luma, one white pixel at (x, y) of the
// stored picture (y from its first row).
std::vector<uint8_t> PackWithWhitePixel(int x, int y, uint8_t attributes) {
    std::vector<uint8_t> pack(kPackSize, 0);
    pack[72] = attributes;
    for (int group = 0; group < 64; ++group) {
        uint8_t* chroma = &pack[8192 + 576 * size_t(group) + 384];
        std::fill(chroma, chroma + 96, 156);
        std::fill(chroma + 96, chroma + 192, 137);
    }
    pack[8192 + 576 * size_t(y / 2) + 192 * size_t(y % 2) + size_t(x)] = 182;
    return pack;
}

int LoadBytes(const std::vector<uint8_t>& bytes, CImgFile& file) {
    test::ScratchDir dir;
    const std::string path = dir.file("t.pcd");
    test::WriteBytes(path, bytes);
    return file.Load(path.c_str());
}

TEST(PhotoCdColour, NeutralChromaAndClamping) {
    EXPECT_EQ(PhotoCdToRgb(0, 156, 137), 0x000000u);
    EXPECT_EQ(PhotoCdToRgb(182, 156, 137), 0xFFFFFFu);  // 256.2 clamps to 255
    // Far from neutral: red goes below 0, blue above 255; neither wraps.
    EXPECT_EQ(PhotoCdToRgb(128, 255, 0), 0x00E9FFu);
    EXPECT_EQ(PhotoCdToRgb(100, 156, 137), 0x8D8D8Du);
}

TEST(PhotoCdLoad, StoredRowsAreShownUprightByTheRotation) {
    struct Case {
        uint8_t attributes;
        int width, height;
        int x, y;  // where the stored picture's pixel (5, 3) is shown
    };
    const Case cases[] = {
        {0x00, 192, 128, 5, 3},     {0x08, 192, 128, 5, 3},  // other attribute bits do not turn it
        {0x01, 128, 192, 3, 186},                            // a quarter turn counter-clockwise
        {0x02, 192, 128, 186, 124}, {0x03, 128, 192, 124, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.attributes));
        CImgFile file;
        ASSERT_EQ(LoadBytes(PackWithWhitePixel(5, 3, c.attributes), file), kOk);
        ASSERT_EQ(file.image.header.biWidth, c.width);
        ASSERT_EQ(file.image.header.biHeight, c.height);
        EXPECT_EQ(file.image.header.biBitCount, 24);
        EXPECT_EQ(file.image.bottomUp, c.attributes == 0x08 ? 0 : 1);
        const test::RgbaImage rgba = test::ToRgba(file.image);
        int white = 0;
        for (uint32_t p : rgba.pixels)
            white += (p & 0xFFFFFF) == 0xFFFFFF;
        EXPECT_EQ(white, 1);
        EXPECT_EQ(rgba.at(c.x, c.y) & 0xFFFFFF, 0xFFFFFFu);
    }
}

TEST(PhotoCdLoad, TruncatedPacksFail) {
    std::vector<uint8_t> pack = PackWithWhitePixel(0, 0, 0);
    for (size_t size : {kPackSize - 1, size_t(8192), size_t(50)}) {
        pack.resize(size);
        CImgFile file;
        EXPECT_EQ(LoadBytes(pack, file), kFileError) << size;
        EXPECT_EQ(file.image.bits, nullptr);
    }
}

// Our conversion is not ImageMagick's (which also keeps white a little
// grey), so the pictures agree on average, not pixel for pixel.
double MeanChannelDistance(const ImageRecord& image, const test::RgbaImage& reference) {
    const test::RgbaImage ours = test::ToRgba(image);
    double sum = 0;
    for (size_t i = 0; i < ours.pixels.size(); ++i) {
        for (int shift = 0; shift < 24; shift += 8) {
            sum += std::abs(int(ours.pixels[i] >> shift & 0xFF) -
                            int(reference.pixels[i] >> shift & 0xFF));
        }
    }
    return sum / (3.0 * double(ours.pixels.size()));
}

TEST(PhotoCdLoad, PacksLookAsImageMagickDecodesThem) {
    test::ScratchDir dir;
    const std::string written = dir.file("quarters.pcd");
    // Blue top left, green bottom right, red elsewhere, filling the base picture.
    ASSERT_EQ(test::RunConvert("-size 768x512 xc:red -fill blue -draw 'rectangle 0,0 383,255' "
                               "-fill lime -draw 'rectangle 384,256 767,511' " +
                               written),
              0);
    struct Case {
        std::string path;
        double maxMeanDistance;
    };
    const Case cases[] = {
        {written, 24},
        {test::CorpusPath("pillow/pcd/hopper.pcd").string(), 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        CImgFile file;
        ASSERT_EQ(file.Load(c.path.c_str()), kOk);
        test::RgbaImage reference;
        ASSERT_TRUE(test::MagickDecode("-size 192x128 " + c.path, dir.file("ref.png"), reference));
        ASSERT_EQ(reference.width, file.image.header.biWidth);
        ASSERT_EQ(reference.height, file.image.header.biHeight);
        EXPECT_LT(MeanChannelDistance(file.image, reference), c.maxMeanDistance);
    }
    CImgFile file;
    ASSERT_EQ(file.Load(written.c_str()), kOk);
    auto dominant = [&](int x, int y) {
        const uint32_t p = test::PixelAt(file.image, x, y);
        const int r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
        return r > g + 100 && r > b + 100   ? 'r'
               : g > r + 100 && g > b + 100 ? 'g'
               : b > r + 100 && b > g + 100 ? 'b'
                                            : '?';
    };
    EXPECT_EQ(dominant(40, 30), 'b');
    EXPECT_EQ(dominant(150, 30), 'r');
    EXPECT_EQ(dominant(40, 100), 'r');
    EXPECT_EQ(dominant(150, 100), 'g');
}

}  // namespace
}  // namespace pelora
