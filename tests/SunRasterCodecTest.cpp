// The Sun raster codec on small files made byte by byte: row padding, runs
// over row ends, colour maps, channel order, errors, and the saver.
#include <gtest/gtest.h>

#include <cstdlib>

#include "image/ByteReader.h"
#include "image/FormatCode.h"
#include "image/ImgFile.h"
#include "image/ResultCode.h"
#include "image/codecs/SunRaster.h"
#include "tests/support/PixelProbe.h"
#include "tests/support/Records.h"
#include "tests/support/TestFiles.h"

namespace pelora {
namespace {

// Builds a 32-byte header of eight big-endian words (magic, width, height, depth, data length,
// type, map type, map length), followed by the map and then the data.
std::vector<uint8_t> SunFile(uint32_t width, uint32_t height, uint32_t depth, uint32_t type,
                             uint32_t mapType, const std::vector<uint8_t>& map,
                             const std::vector<uint8_t>& data) {
    std::vector<uint8_t> bytes(32);
    const uint32_t words[8] = {
        0x59A66A95,          width, height, depth, uint32_t(data.size()), type, mapType,
        uint32_t(map.size())};
    for (int i = 0; i < 8; ++i)
        StoreBE32(&bytes[4 * i], words[i]);
    bytes.insert(bytes.end(), map.begin(), map.end());
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

// Writes the bytes to a file in a scratch directory and returns the result code of loading it into
// image.
int LoadBytes(const std::vector<uint8_t>& bytes, CImgFile& image) {
    test::ScratchDir dir;
    const std::string path = dir.file("picture.ras");
    test::WriteBytes(path, bytes);
    return image.Load(path.c_str());
}

TEST(SunRasterLoad, MonochromeWithoutMapShowsSetBitsBlack) {
    // 10 pixels wide: rows of 2 bytes, no padding.
    CImgFile image;
    // Row 0 is 0x80 0x40: bit 0 of the first byte gives pixel 0 and the 0x40 bit of the second
    // byte gives pixel 9, so both are set; row 1 is all clear.
    ASSERT_EQ(LoadBytes(SunFile(10, 2, 1, 1, 0, {}, {0x80, 0x40, 0x00, 0x00}), image), kOk);
    EXPECT_EQ(image.image.header.biBitCount, 1);
    EXPECT_EQ(image.image.header.biClrUsed, 2u);
    // A set bit shows black and a clear bit white, as the two-colour palette that is built gives
    // them.
    EXPECT_EQ(test::PixelAt(image.image, 0, 0) & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(test::PixelAt(image.image, 1, 0) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(test::PixelAt(image.image, 9, 0) & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(test::PixelAt(image.image, 9, 1) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(SunRasterLoad, OddRowsArePaddedToEvenLengths) {
    // 9 pixels of 8 bits: 9 bytes and one padding byte per row; a grey ramp.
    std::vector<uint8_t> data;
    for (int row = 0; row < 2; ++row) {
        for (int x = 0; x < 9; ++x)
            data.push_back(uint8_t(10 * row + x));
        // The padding byte 0xEE must never appear as a pixel.
        data.push_back(0xEE);
    }
    CImgFile image;
    ASSERT_EQ(LoadBytes(SunFile(9, 2, 8, 1, 0, {}, data), image), kOk);
    EXPECT_EQ(test::GetPixel(image.image, 8, 0), 8u);
    EXPECT_EQ(test::GetPixel(image.image, 0, 1), 10u);
    EXPECT_EQ(test::GetPixel(image.image, 8, 1), 18u);
    // Value 18 (0x12) reads back as the grey 0x121212.
    EXPECT_EQ(test::PixelAt(image.image, 8, 1) & 0xFFFFFF, 0x121212u);
}

TEST(SunRasterLoad, RunsGoOnOverRowEnds) {
    // 4 x 3, 8 bits: 0x80 0x05 0x00 is six zeros, two ending row 0 and four
    // filling row 1; 0x80 0x00 is one byte 0x80.
    const std::vector<uint8_t> data = {0x11, 0x22, 0x80, 0x05, 0x00, 0x33, 0x80, 0x00, 0x55, 0x66};
    CImgFile image;
    ASSERT_EQ(LoadBytes(SunFile(4, 3, 8, 2, 0, {}, data), image), kOk);
    // Type 2 is loaded as 8-bit run-length compression.
    EXPECT_EQ(image.image.compression, kCompressionRle8);
    // Row 2 is 0x33, the escaped literal 0x80, then 0x55 and 0x66.
    const uint32_t expected[3][4] = {{0x11, 0x22, 0, 0}, {0, 0, 0, 0}, {0x33, 0x80, 0x55, 0x66}};
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(test::GetPixel(image.image, x, y), expected[y][x]) << x << "," << y;
    }
}

TEST(SunRasterLoad, ColourMapPlanesAndChannelOrder) {
    CImgFile mapped;
    // Map of two entries: red plane, green plane, blue plane.
    ASSERT_EQ(
        LoadBytes(SunFile(2, 1, 8, 1, 1, {0x10, 0x20, 0x30, 0x40, 0x50, 0x60}, {0, 1}), mapped),
        kOk);
    // Index 0 takes the first byte of each plane, giving red 0x10, green 0x30 and blue 0x50.
    EXPECT_EQ(test::PixelAt(mapped.image, 0, 0) & 0xFFFFFF, 0x103050u);
    EXPECT_EQ(test::PixelAt(mapped.image, 1, 0) & 0xFFFFFF, 0x204060u);

    // The standard type stores blue, green, red; the RGB format type red first.
    CImgFile standard;
    // A single 24-bit pixel is three bytes, padded to an even four.
    ASSERT_EQ(LoadBytes(SunFile(1, 1, 24, 1, 0, {}, {0x01, 0x02, 0x03, 0}), standard), kOk);
    EXPECT_EQ(test::PixelAt(standard.image, 0, 0) & 0xFFFFFF, 0x030201u);
    CImgFile rgb;
    ASSERT_EQ(LoadBytes(SunFile(1, 1, 24, 3, 0, {}, {0x01, 0x02, 0x03, 0}), rgb), kOk);
    EXPECT_EQ(test::PixelAt(rgb.image, 0, 0) & 0xFFFFFF, 0x010203u);

    // 32 bits: the fourth channel comes first and lands in the alpha byte.
    CImgFile wide;
    ASSERT_EQ(LoadBytes(SunFile(1, 1, 32, 3, 0, {}, {0x80, 0x01, 0x02, 0x03}), wide), kOk);
    EXPECT_EQ(wide.image.alphaMask, 0xFF000000u);
    EXPECT_EQ(test::PixelAt(wide.image, 0, 0), 0x80010203u);
}

TEST(SunRasterLoad, DamagedFilesGiveTheirCode) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int result;
    };
    std::vector<uint8_t> badMagic = SunFile(1, 1, 8, 1, 0, {}, {0, 0});
    badMagic[0] = 0x12;
    const Case cases[] = {
        {"wrong magic", badMagic, kWrongFormat},
        {"header cut short", std::vector<uint8_t>(badMagic.begin(), badMagic.begin() + 20),
         kFileError},
        {"16 bits", SunFile(1, 1, 16, 1, 0, {}, {0, 0}), kDamaged},
        {"type 4", SunFile(1, 1, 8, 4, 0, {}, {0, 0}), kDamaged},
        {"zero width", SunFile(0, 1, 8, 1, 0, {}, {0, 0}), kDamaged},
        {"24 bits with a map", SunFile(1, 1, 24, 1, 1, {1, 2, 3}, {0, 0, 0, 0}), kDamaged},
        {"map too long", SunFile(1, 1, 1, 1, 1, {1, 2, 3, 4, 5, 6, 7}, {0, 0}), kDamaged},
        {"map type 3", SunFile(1, 1, 8, 1, 3, {}, {0, 0}), kDamaged},
        {"rows cut short", SunFile(4, 2, 8, 1, 0, {}, {1, 2, 3, 4, 5}), kFileError},
        {"runs cut short", SunFile(4, 2, 8, 2, 0, {}, {0x80, 0x03, 0x00, 0x80}), kFileError},
        {"huge and empty", SunFile(0x7FFFFFFF, 0x7FFFFFFF, 8, 2, 0, {}, {0x80}), kFileError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImgFile image;
        EXPECT_EQ(LoadBytes(c.bytes, image), c.result);
        EXPECT_EQ(image.image.bits, nullptr);
    }
}

TEST(SunRasterSave, WritesPaddedTwentyFourBitRowsAndReadsBack) {
    test::TestRecord record(3, 2, 24);
    const uint32_t colours[2][3] = {{0xFF0000, 0x00FF00, 0x0000FF}, {0x123456, 0xABCDEF, 0x000001}};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x)
            record.set(x, y, colours[y][x]);
    }
    test::ScratchDir dir;
    const std::string path = dir.file("saved.ras");
    const int32_t options[4] = {};
    ASSERT_EQ(SaveSunRaster(path.c_str(), record.image, options), kOk);
    const std::vector<uint8_t> bytes = test::ReadBytes(path);
    // Three 24-bit pixels are 9 bytes, padded to 10 per row, so two rows make 20 bytes after the
    // header.
    ASSERT_EQ(bytes.size(), 32u + 2 * 10);
    EXPECT_EQ(LoadBE32(&bytes[16]), 20u);  // length of the image data
    EXPECT_EQ(LoadBE32(&bytes[20]), 1u);   // standard type: blue first
    // The first pixel, 0xFF0000, is written blue, green, red, so bytes 32 and 34 are 0x00 and
    // 0xFF.
    EXPECT_EQ(bytes[32], 0x00);
    EXPECT_EQ(bytes[34], 0xFF);

    CImgFile image;
    ASSERT_EQ(image.Load(path.c_str()), kOk);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(test::PixelAt(image.image, x, y) & 0xFFFFFF, colours[y][x]);
    }
}

TEST(SunRasterSave, TakesAnyDepthAndLeavesTheRecordAsItIs) {
    test::TestRecord record(5, 3, 8);  // grey palette
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x)
            record.set(x, y, uint32_t(40 * y + 10 * x));
    }
    // The buffer pointer is kept so the test can check that saving does not replace it.
    uint8_t* const bits = record.image.bits;
    test::ScratchDir dir;
    const std::string path = dir.file("grey.ras");
    const int32_t options[4] = {};
    ASSERT_EQ(SaveSunRaster(path.c_str(), record.image, options), kOk);
    EXPECT_EQ(record.image.header.biBitCount, 8);
    EXPECT_EQ(record.image.bits, bits);

    CImgFile image;
    ASSERT_EQ(image.Load(path.c_str()), kOk);
    // The 8-bit grey record is saved as colour, so it loads back at 24 bits.
    EXPECT_EQ(image.image.header.biBitCount, 24);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            const uint32_t grey = uint32_t(40 * y + 10 * x);
            // The test expects palette index v to be the grey v in all three channels.
            EXPECT_EQ(test::PixelAt(image.image, x, y) & 0xFFFFFF, grey * 0x010101u);
        }
    }
    // A record holding more than one image is refused.
    record.image.imageCount = 2;
    EXPECT_EQ(SaveSunRaster(path.c_str(), record.image, options), kRefused);
}

}  // namespace
}  // namespace pelora
