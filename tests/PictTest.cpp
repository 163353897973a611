// PICT: pictures built here for each bitmap opcode and failure, the public
// files beside their recorded sizes and ImageMagick's decoding, and pictures
// ImageMagick writes.
#include <gtest/gtest.h>

#include "image/ImgFile.h"
#include "image/ResultCode.h"
#include "tests/support/Magick.h"
#include "tests/support/PixelProbe.h"
#include "tests/support/TestFiles.h"

namespace pelora {
namespace {

// Passed as the second argument of Load in every PICT test and expected back in image.formatCode.
constexpr int kPictCode = 18;

// A picture byte by byte: preamble, size, frame, version, then opcodes.
struct PictBytes {
    std::vector<uint8_t> bytes;
    // The 512 zero bytes are the file preamble, and the next 10 are the size word and the frame
    // rectangle, left zero. Version 2 then writes opcode 0x0011, version 0x02FF and opcode 0x0C00
    // with 24 zero header bytes; version 1 writes the two bytes 0x11 0x01.
    explicit PictBytes(int version = 2) : bytes(512 + 10, 0) {
        if (version == 2) {
            word(0x0011).word(0x02FF).word(0x0C00);
            bytes.resize(bytes.size() + 24);
        } else {
            word(0x1101);
        }
    }
    PictBytes& byte(uint8_t b) {
        bytes.push_back(b);
        return *this;
    }
    // Words are big-endian, high byte first.
    PictBytes& word(uint16_t w) { return byte(uint8_t(w >> 8)).byte(uint8_t(w)); }
    PictBytes& rect(int16_t top, int16_t left, int16_t bottom, int16_t right) {
        return word(uint16_t(top))
            .word(uint16_t(left))
            .word(uint16_t(bottom))
            .word(uint16_t(right));
    }
    PictBytes& data(std::initializer_list<uint8_t> list) {
        bytes.insert(bytes.end(), list);
        return *this;
    }
    // The 36 pixel-map bytes after the bounds.
    PictBytes& pixelMap(uint16_t pixelSize, uint16_t components) {
        // These are the version, pack type 4, pack size and the two resolutions of 72.0 in 16.16
        // fixed point. After them come the pixel type (16 for direct pixels, 0 for indexed), pixel
        // size, component count and component size 8. The six zero words end the 36 bytes.
        word(0).word(4).word(0).word(0).word(0x48).word(0).word(0x48).word(0);
        word(pixelSize > 8 ? 16 : 0).word(pixelSize).word(components).word(8);
        for (int i = 0; i < 6; ++i)
            word(0);
        return *this;
    }
    // Source and destination rectangles and the transfer mode.
    PictBytes& copyFields(int16_t height, int16_t width) {
        // The trailing 0 is the transfer mode.
        return rect(0, 0, height, width).rect(0, 0, height, width).word(0);
    }
};

int Load(const std::vector<uint8_t>& bytes, CImgFile& file) {
    test::ScratchDir dir;
    const std::string path = dir.file("t.pict");
    test::WriteBytes(path, bytes);
    // The format code is given explicitly rather than left to the loader.
    return file.Load(path.c_str(), kPictCode);
}

TEST(PictLoad, DirectBitsOfThirtyTwoBitsWithThreeComponents) {
    PictBytes p;
    // Opcodes skipped on the way: a long comment and a clip region.
    p.word(0xA1).word(100).word(2).data({7, 7});
    p.word(0x01).word(10).rect(0, 0, 2, 3);
    // 0x9A is DirectBitsRect: four base-address bytes, then row bytes 12 with bit 15 set to mark a
    // pixel map, then the 2 x 3 bounds.
    p.word(0x9A).data({0, 0, 0, 0xFF}).word(0x8000 | 12).rect(0, 0, 2, 3).pixelMap(32, 3);
    p.copyFields(2, 3);
    // Row 0: red 10 11 12, green 20 21 22, blue 30 31 32, one literal run of 9.
    p.byte(10).data({8, 10, 11, 12, 20, 21, 22, 30, 31, 32});
    // Row 1: every plane byte 0x40, a repeat of 9.
    p.byte(2).data({0xF8, 0x40});
    p.word(0xFF);
    CImgFile file;
    ASSERT_EQ(Load(p.bytes, file), kOk);
    EXPECT_EQ(file.image.header.biBitCount, 24);
    EXPECT_EQ(file.image.header.biWidth, 3);
    EXPECT_EQ(file.image.header.biHeight, 2);
    EXPECT_EQ(file.image.formatCode, kPictCode);
    // The first file row is the top row.
    EXPECT_EQ(test::PixelAt(file.image, 0, 0) & 0xFFFFFF, 0x0A141Eu);
    EXPECT_EQ(test::PixelAt(file.image, 2, 0) & 0xFFFFFF, 0x0C1620u);
    EXPECT_EQ(test::PixelAt(file.image, 1, 1) & 0xFFFFFF, 0x404040u);
}

TEST(PictLoad, PlainBitmapsAndColourTables) {
    // Version 1, one-byte opcodes: a 10 x 2 BitsRect, rows of 2 bytes unpacked.
    PictBytes plain(1);
    // 0x90 is BitsRect. Row bytes 2 without bit 15 make it a plain bitmap, and rows this short are
    // stored without packing.
    plain.byte(0x90).word(2).rect(0, 0, 2, 10).copyFields(2, 10);
    // 0x80 and 0x40 set pixels 0 and 9 of row 0. Set bits show black and clear bits show white,
    // which the checks below expect.
    plain.data({0x80, 0x40, 0x00, 0x00}).byte(0xFF);
    CImgFile file;
    ASSERT_EQ(Load(plain.bytes, file), kOk);
    EXPECT_EQ(file.image.header.biBitCount, 1);
    EXPECT_EQ(file.image.header.biClrUsed, 2u);
    EXPECT_EQ(test::PixelAt(file.image, 0, 0) & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(test::PixelAt(file.image, 1, 0) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(test::PixelAt(file.image, 9, 0) & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(test::PixelAt(file.image, 9, 1) & 0xFFFFFF, 0xFFFFFFu);

    // An 8-bit PackBitsRect whose table entries name their indices.
    PictBytes indexed;
    indexed.word(0x98).word(0x8000 | 8).rect(0, 0, 1, 8).pixelMap(8, 1);
    // The size word holds the entry count minus one, so 1 means two entries.
    indexed.data({0, 0, 0, 0}).word(0).word(1);  // seed, flags, two entries
    // The first entry carries value 1 and is red. The colour lands at index 1, so each entry's
    // value, not its position, chooses its index.
    indexed.word(1).word(0xFF00).word(0).word(0);
    indexed.word(0).word(0).word(0).word(0xFF00);
    // 0xFD (-3) repeats 1 four times and 0xFE (-2) repeats 0 three times. Pixel 3 is therefore red
    // and pixel 4 blue.
    indexed.copyFields(1, 8).byte(4).data({0xFD, 1, 0xFE, 0});  // 4 x 1 then 3 x 0
    indexed.word(0xFF);
    // The same CImgFile is loaded a second time.
    ASSERT_EQ(Load(indexed.bytes, file), kOk);
    EXPECT_EQ(file.image.header.biBitCount, 8);
    EXPECT_EQ(file.image.header.biClrUsed, 2u);
    EXPECT_EQ(test::PixelAt(file.image, 3, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(test::PixelAt(file.image, 4, 0) & 0xFFFFFF, 0x0000FFu);
}

TEST(PictLoad, DamagedPicturesFail) {
    PictBytes endFirst;
    // 0x1E carries no data, so the end opcode comes before any bitmap.
    endFirst.word(0x1E).word(0xFF);
    PictBytes manyColours;
    manyColours.word(0x98).word(0x8000 | 8).rect(0, 0, 1, 8).pixelMap(8, 1);
    // A size word of 299 declares 300 entries.
    manyColours.data({0, 0, 0, 0}).word(0).word(299);
    for (int i = 0; i < 300; ++i)
        manyColours.word(uint16_t(i)).word(0).word(0).word(0);
    PictBytes oversizedRow;
    oversizedRow.word(0x98).word(0x8000 | 8).rect(0, 0, 1, 8).pixelMap(8, 1);
    oversizedRow.data({0, 0, 0, 0}).word(0).word(0).word(0).word(0).word(0).word(0);
    // The row claims 200 bytes, and 0x7F starts a literal run of 128, far more than the 8 bytes of
    // the row.
    oversizedRow.copyFields(1, 8).byte(200);
    oversizedRow.bytes.resize(oversizedRow.bytes.size() + 200, 0x7F);
    PictBytes notPict;
    // Offset 523 is the low byte of the version opcode 0x0011 that comes after the preamble, size
    // and frame.
    notPict.bytes[523] = 0x12;
    PictBytes truncated;
    // This picture stops right after the bounds; noRows copies it before the pixel map is added.
    truncated.word(0x9A).data({0, 0, 0, 0}).word(0x8000 | 12).rect(0, 0, 2, 3);
    PictBytes noRows = truncated;
    // The row length of 10 is followed by no row bytes.
    noRows.pixelMap(32, 4).copyFields(2, 3).byte(10);
    struct Case {
        const char* name;
        const std::vector<uint8_t>& bytes;
        int result;
    };
    // Running out of bytes gives kFileError; bytes that are present but wrong give kDamaged.
    const Case cases[] = {
        {"end before a bitmap", endFirst.bytes, kDamaged},
        {"300 colours", manyColours.bytes, kDamaged},
        {"row longer than its buffer", oversizedRow.bytes, kDamaged},
        {"not a picture", notPict.bytes, kDamaged},
        {"cut in the pixel map", truncated.bytes, kFileError},
        {"cut in the rows", noRows.bytes, kFileError},
    };
    for (const Case& c : cases) {
        CImgFile file;
        EXPECT_EQ(Load(c.bytes, file), c.result) << c.name;
        EXPECT_EQ(file.image.bits, nullptr) << c.name;
    }
}

TEST(PictLoad, PublicFilesMatchTheirRecordsAndImageMagick) {
    test::ScratchDir dir;
    struct Case {
        const char* name;
        int width, height, bitCount;
        bool compare;   // ImageMagick decodes this picture fully
        int tolerance;  // 16-bit pixels widen differently
    };
    const Case cases[] = {
        {"test.pct", 300, 200, 24, true, 0},     {"food.pct", 146, 194, 32, false, 0},
        {"FLAG_B24.PCT", 124, 124, 24, true, 0}, {"FC10.PCT", 2265, 2593, 1, false, 0},
        {"VENUS.PCT", 300, 150, 8, true, 1},     {"TRU256.PCT", 256, 64, 24, true, 0},
        {"32bit.pict", 270, 269, 24, true, 0},   {"16bit.pict", 270, 269, 16, true, 8},
        {"mire16.pict", 64, 64, 16, true, 8},    {"mire32.pict", 64, 64, 24, false, 0},
        {"YEL.PCT", 200, 144, 24, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path =
            test::CorpusPath(std::string("twelvemonkeys/pict/") + c.name).string();
        CImgFile file;
        ASSERT_EQ(file.Load(path.c_str(), kPictCode), kOk);
        EXPECT_EQ(file.image.header.biWidth, c.width);
        EXPECT_EQ(file.image.header.biHeight, c.height);
        EXPECT_EQ(file.loadedBitCount, c.bitCount);
        if (!c.compare) continue;
        test::RgbaImage reference;
        ASSERT_TRUE(test::MagickDecode("PICT:" + path, dir.file("ref.png"), reference));
        // tolerance is passed to CountDifferingPixels, and no pixel may differ by more than it.
        EXPECT_EQ(test::CountDifferingPixels(file.image, reference, c.tolerance), 0);
    }
    // The spot colours recorded for Picture14.pict (its one bitmap is 7
    // pixels wider than the frame, on the same left edge).
    CImgFile spots;
    ASSERT_EQ(spots.Load(test::CorpusPath("twelvemonkeys/pict/Picture14.pict").c_str(), kPictCode),
              kOk);
    EXPECT_EQ(test::PixelAt(spots.image, 4, 4) & 0xFFFFFF, 0xCCCCCCu);
    EXPECT_EQ(test::PixelAt(spots.image, 5, 118) & 0xFFFFFF, 0xCCCCCCu);
    EXPECT_EQ(test::PixelAt(spots.image, 28, 60) & 0xFFFFFF, 0xCC6666u);
    // ImageMagick draws nothing of this line drawing; it is a black bird on white.
    CImgFile bird;
    ASSERT_EQ(bird.Load(test::CorpusPath("twelvemonkeys/pict/FC10.PCT").c_str(), kPictCode), kOk);
    EXPECT_EQ(test::PixelAt(bird.image, 10, 10) & 0xFFFFFF, 0xFFFFFFu);
    // Pictures without a bitmap before their end, or only QuickTime data.
    for (const char* name : {"6.pict", "7.pict", "qt_jpeg.pict"}) {
        CImgFile file;
        const std::string path =
            test::CorpusPath(std::string("twelvemonkeys/pict/") + name).string();
        // Any result other than kOk is accepted, but no pixel buffer may be left.
        EXPECT_NE(file.Load(path.c_str(), kPictCode), kOk) << name;
        EXPECT_EQ(file.image.bits, nullptr);
    }
}

TEST(PictLoad, PicturesWrittenByImageMagick) {
    test::ScratchDir dir;
    struct Case {
        const char* name;
        const char* options;
        int bitCount;
        int tolerance;  // palette entries are 16-bit; ImageMagick rounds them
    };
    const Case cases[] = {
        {"direct", "", 24, 0},
        {"alpha", "-alpha set -channel A -evaluate set 50% +channel", 32, 0},
        {"palette", "-colors 16 -type palette", 8, 1},
        {"narrow", "-resize 5x3!", 24, 0},
        {"wide", "-resize 300x20!", 24, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(std::string(c.name) + ".pict");
        // rose: is ImageMagick's built-in sample picture, written as PICT with each case's
        // options, and 0 means convert succeeded.
        ASSERT_EQ(test::RunConvert(std::string("rose: ") + c.options + " PICT:" + path), 0);
        CImgFile file;
        ASSERT_EQ(file.Load(path.c_str(), kPictCode), kOk);
        EXPECT_EQ(file.loadedBitCount, c.bitCount);
        test::RgbaImage reference;
        ASSERT_TRUE(test::MagickDecode("PICT:" + path, dir.file("ref.png"), reference));
        EXPECT_EQ(test::CountDifferingPixels(file.image, reference, c.tolerance), 0);
    }
}

}  // namespace
}  // namespace pelora
