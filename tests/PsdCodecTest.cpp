// The Photoshop reader on small files made byte by byte: modes, 16-bit
// samples, PackBits rows that end early or point past the data, errors.
#include <gtest/gtest.h>

#include <cstring>

#include "image/ByteReader.h"
#include "image/ImgFile.h"
#include "image/ResultCode.h"
#include "image/codecs/Psd.h"
#include "tests/support/PixelProbe.h"
#include "tests/support/Records.h"
#include "tests/support/TestFiles.h"

namespace pelora {
namespace {

// Builds a minimal Photoshop file. A 26-byte header holds the signature, version 1 at offset 4,
// the channels at 12, the height at 14, the width at 18, the depth at 22 and the mode at 24, all
// big-endian, with bytes 6 to 11 left zero. After it come the colour-data length and bytes, a
// 4-byte resource block, a zero layer length, the compression word, the PackBits counts and the
// data. The defaults give a 1 x 1 RGB image at 8 bits with no compression.
struct PsdBytes {
    uint16_t channels = 3;
    uint32_t width = 1;
    uint32_t height = 1;
    uint16_t bits = 8;
    uint16_t mode = 3;
    std::vector<uint8_t> colourData;
    uint16_t compression = 0;
    // The tests give one count for each row of each channel: four for four channels of one row,
    // two for one channel of two rows.
    std::vector<uint16_t> counts;  // PackBits byte counts
    std::vector<uint8_t> data;

    [[nodiscard]] std::vector<uint8_t> build() const {
        std::vector<uint8_t> bytes(26);
        std::memcpy(bytes.data(), "8BPS", 4);
        StoreBE16(&bytes[4], 1);
        StoreBE16(&bytes[12], channels);
        StoreBE32(&bytes[14], height);
        StoreBE32(&bytes[18], width);
        StoreBE16(&bytes[22], bits);
        StoreBE16(&bytes[24], mode);
        auto be32 = [&](uint32_t v) {
            bytes.resize(bytes.size() + 4);
            StoreBE32(&bytes[bytes.size() - 4], v);
        };
        auto be16 = [&](uint16_t v) {
            bytes.resize(bytes.size() + 2);
            StoreBE16(&bytes[bytes.size() - 2], v);
        };
        be32(uint32_t(colourData.size()));
        bytes.insert(bytes.end(), colourData.begin(), colourData.end());
        // The resource length is 4, so the next word is filler that the loader steps over.
        be32(4);  // resources: four bytes skipped
        be32(0xDEADBEEF);
        be32(0);  // no layers
        be16(compression);
        for (uint16_t count : counts)
            be16(count);
        bytes.insert(bytes.end(), data.begin(), data.end());
        return bytes;
    }
};

// Writes the bytes as picture.psd in a local scratch directory and loads it while that directory
// object is in scope.
int LoadBytes(const std::vector<uint8_t>& bytes, CImgFile& image) {
    test::ScratchDir dir;
    const std::string path = dir.file("picture.psd");
    test::WriteBytes(path, bytes);
    return image.Load(path.c_str());
}

TEST(PsdLoad, PackBitsRgbAndExtraChannels) {
    PsdBytes psd;
    psd.channels = 4;  // the fourth (alpha) is ignored
    psd.compression = 1;
    psd.counts = {2, 2, 2, 2};
    // Each row is a PackBits header of 0 (one literal byte) followed by its byte; the fourth
    // channel's 0 does not appear in the result.
    psd.data = {0x00, 0x12, 0x00, 0x34, 0x00, 0x56, 0x00, 0x00};
    CImgFile image;
    ASSERT_EQ(LoadBytes(psd.build(), image), kOk);
    EXPECT_EQ(image.image.header.biBitCount, 24);
    EXPECT_EQ(image.image.compression, kCompressionRle8);
    EXPECT_EQ(test::PixelAt(image.image, 0, 0), 0xFF123456u);
}

// Each case is a 1 x 1 picture (2 x 1 for the bitmaps) whose top-left colour depends on the mode.
TEST(PsdLoad, ModesBecomeTheirColours) {
    struct Case {
        const char* name;
        PsdBytes psd;
        uint32_t expected;  // 0xRRGGBB of the top-left pixel
    };
    PsdBytes bitmap;
    bitmap.channels = 1, bitmap.mode = 0, bitmap.bits = 1, bitmap.width = 2;
    bitmap.data = {0x80};  // a set bit is black
    PsdBytes bitmapWhite = bitmap;
    bitmapWhite.data = {0x7F};
    PsdBytes grey;
    grey.channels = 1, grey.mode = 1, grey.data = {0x64};
    PsdBytes cmyk;
    // Both CMYK cases fit R = C x K / 255, with G from M and B from Y in the same way; for
    // instance 255 x 128 / 255 = 128 = 0x80 in the half-black case.
    cmyk.channels = 4, cmyk.mode = 4, cmyk.data = {0xFF, 0x80, 0x00, 0xFF};
    PsdBytes cmykHalf = cmyk;
    cmykHalf.data = {0xFF, 0xFF, 0xFF, 0x80};
    PsdBytes rgb16;
    // Only the high byte of each 16-bit sample shows up in the result.
    rgb16.bits = 16, rgb16.data = {0x12, 0xFF, 0x34, 0x00, 0xAB, 0x80};  // high bytes
    PsdBytes multichannel;
    multichannel.channels = 2, multichannel.mode = 7, multichannel.data = {0x11, 0x22};
    PsdBytes indexed;
    indexed.channels = 1, indexed.mode = 2, indexed.data = {7};
    // The table holds 256 reds, then 256 greens, then 256 blues, so index 7 picks 0xA1, 0xB2 and
    // 0xC3.
    indexed.colourData.assign(768, 0);
    indexed.colourData[7] = 0xA1, indexed.colourData[256 + 7] = 0xB2,
    indexed.colourData[512 + 7] = 0xC3;
    PsdBytes labWhite;
    labWhite.mode = 9, labWhite.data = {0xFF, 0x80, 0x80};
    // Beyond the tables' range: X and Z are held at 255.
    PsdBytes labExtreme = labWhite;
    labExtreme.data = {0xFF, 0xFF, 0x00};
    PsdBytes labBlack = labWhite;
    labBlack.data = {0x00, 0x00, 0xFF};
    const Case cases[] = {
        {"bitmap, bit set", bitmap, 0x000000},
        {"bitmap, bit clear", bitmapWhite, 0xFFFFFF},
        {"greyscale", grey, 0x646464},
        {"cmyk", cmyk, 0xFF8000},
        {"cmyk, half black", cmykHalf, 0x808080},
        {"rgb 16 bits", rgb16, 0x1234AB},
        {"multichannel", multichannel, 0x112200},
        {"indexed", indexed, 0xA1B2C3},
        {"lab white", labWhite, 0xFFDED5},
        {"lab extreme", labExtreme, 0xFFCCEB},
        {"lab black", labBlack, 0x000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImgFile image;
        ASSERT_EQ(LoadBytes(c.psd.build(), image), kOk);
        EXPECT_EQ(test::PixelAt(image.image, 0, 0) & 0xFFFFFF, c.expected);
    }
}

// 16-bit grey becomes a 5-5-5 pixel with no palette, and the top five bits of the sample go into
// all three fields. 0xFFFF gives 31 in each field, which is 0x7FFF; 0x0800 gives 1 in each field,
// which is 0x0421; 0x07FF gives 0.
TEST(PsdLoad, SixteenBitGreyKeepsTheTopFiveBits) {
    PsdBytes psd;
    psd.channels = 1, psd.mode = 1, psd.bits = 16, psd.width = 3;
    psd.data = {0xFF, 0xFF, 0x08, 0x00, 0x07, 0xFF};
    CImgFile image;
    ASSERT_EQ(LoadBytes(psd.build(), image), kOk);
    EXPECT_EQ(image.image.header.biBitCount, 16);
    EXPECT_EQ(image.image.redMask, 0x7C00u);
    EXPECT_EQ(image.image.header.biClrUsed, 0u);
    EXPECT_EQ(test::GetPixel(image.image, 0, 0), 0x7FFFu);
    EXPECT_EQ(test::GetPixel(image.image, 1, 0), 0x0421u);
    EXPECT_EQ(test::GetPixel(image.image, 2, 0), 0x0000u);
}

TEST(PsdLoad, PackBitsRowsKeepWhatTheyHave) {
    // 4 x 2 grey: row 0 ends after two bytes; row 1's count points past the
    // end of the file and gets the one byte there is.
    PsdBytes psd;
    psd.channels = 1, psd.mode = 1, psd.width = 4, psd.height = 2, psd.compression = 1;
    psd.counts = {2, 500};
    // In row 0, 0xFE is -2 in PackBits, a run of three 0x33 that leaves pixel 3 at zero; row 1
    // gets only 0x01, a literal header with no bytes after it, so that row stays zero.
    psd.data = {0xFE, 0x33, 0x01};  // run of three 0x33, then a literal cut short
    CImgFile image;
    ASSERT_EQ(LoadBytes(psd.build(), image), kOk);
    EXPECT_EQ(test::GetPixel(image.image, 0, 0), 0x33u);
    EXPECT_EQ(test::GetPixel(image.image, 2, 0), 0x33u);
    EXPECT_EQ(test::GetPixel(image.image, 3, 0), 0u);
    EXPECT_EQ(test::GetPixel(image.image, 0, 1), 0u);

    // Output past the row's end is cut off.
    uint8_t row[4] = {};
    // 0x81 is a run of 128 copies of 0x44, cut to the 4-byte row; the return is the 4 bytes
    // written, and the bytes after the run are never reached.
    const uint8_t longRun[] = {0x81, 0x44, 0x80, 0x02, 1, 2, 3};
    EXPECT_EQ(UnpackBitsRow(longRun, sizeof longRun, row, sizeof row), 4u);
    EXPECT_EQ(row[3], 0x44);
}

TEST(PsdLoad, DamagedFilesGiveTheirCode) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int result;
    };
    // Each changed case starts from a valid 1 x 1 RGB file with three raw bytes and alters one
    // field.
    PsdBytes good;
    good.data = {1, 2, 3};
    auto changed = [&](auto change) {
        PsdBytes psd = good;
        change(psd);
        return psd.build();
    };
    std::vector<uint8_t> badSignature = good.build();
    badSignature[0] = '9';
    std::vector<uint8_t> badVersion = good.build();
    // Byte 5 is the low byte of the big-endian version.
    badVersion[5] = 2;
    const Case cases[] = {
        {"signature", badSignature, kWrongFormat},
        {"version", badVersion, kWrongFormat},
        {"header cut short", std::vector<uint8_t>(badSignature.begin(), badSignature.begin() + 25),
         kWrongFormat},
        {"width 30001", changed([](PsdBytes& p) { p.width = 30001; }), kWrongFormat},
        {"height 0", changed([](PsdBytes& p) { p.height = 0; }), kWrongFormat},
        {"25 channels", changed([](PsdBytes& p) { p.channels = 25; }), kWrongFormat},
        {"mode 5", changed([](PsdBytes& p) { p.mode = 5; }), kWrongFormat},
        {"rgb at 1 bit", changed([](PsdBytes& p) { p.bits = 1; }), kWrongFormat},
        {"rgb of 2 channels", changed([](PsdBytes& p) { p.channels = 2; }), kDamaged},
        {"cmyk of 3 channels", changed([](PsdBytes& p) { p.mode = 4; }), kDamaged},
        {"compression 2", changed([](PsdBytes& p) { p.compression = 2; }), kDamaged},
        {"indexed without table", changed([](PsdBytes& p) { p.mode = 2, p.channels = 1; }),
         kDamaged},
        {"raw rows cut short", changed([](PsdBytes& p) {
             p.data = {1, 2};
         }),
         kFileError},
        {"counts cut short", changed([](PsdBytes& p) {
             // Three channels of one row need three count words, 6 bytes, but only 2 bytes follow
             // the compression word.
             p.compression = 1, p.counts = {}, p.data = {0, 1};
         }),
         kFileError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImgFile image;
        EXPECT_EQ(LoadBytes(c.bytes, image), c.result);
        // Every failure must leave bits null.
        EXPECT_EQ(image.image.bits, nullptr);
    }
}

}  // namespace
}  // namespace pelora
