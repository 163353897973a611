// PIX: packet decoding, damaged rows, the writer's packets, and files
// written here read back.
#include <gtest/gtest.h>

#include "image/ByteReader.h"
#include "image/ImgFile.h"
#include "image/ResultCode.h"
#include "image/codecs/Pix.h"
#include "tests/support/PixelProbe.h"
#include "tests/support/Records.h"
#include "tests/support/TestFiles.h"

namespace pelora {
namespace {

// Lays out the 10-byte header with width at offset 0, height at 2 and depth at 8, each big-endian,
// leaving bytes 4 to 7 zero; for example width 600 becomes 02 58, as the wide file's expected
// bytes show.
std::vector<uint8_t> PixHeader(uint16_t width, uint16_t height, uint16_t depth) {
    std::vector<uint8_t> out(10);
    StoreBE16(&out[0], width);
    StoreBE16(&out[2], height);
    StoreBE16(&out[8], depth);
    return out;
}

// Loading goes through CImgFile::Load on a real file, and the scratch directory is only removed
// after Load has returned, so its result code is what the tests compare.
int LoadBytes(const std::vector<uint8_t>& bytes, CImgFile& file) {
    test::ScratchDir dir;
    const std::string path = dir.file("t.pix");
    test::WriteBytes(path, bytes);
    return file.Load(path.c_str());
}

TEST(PixLoad, ColourAndGreyRowsTopFirst) {
    // Each packet is a count followed by one pixel's samples; the counts 2 and 1 fill the
    // three-pixel top row, and 3 fills the bottom row.
    std::vector<uint8_t> colour = PixHeader(3, 2, 24);
    // Top row: 2 x (b 1, g 2, r 3), 1 x (4, 5, 6); bottom row: 3 x (7, 8, 9).
    for (uint8_t b : {2, 1, 2, 3, 1, 4, 5, 6, 3, 7, 8, 9})
        colour.push_back(b);
    CImgFile file;
    ASSERT_EQ(LoadBytes(colour, file), kOk);
    EXPECT_EQ(file.image.header.biBitCount, 24);
    // Zero means rows are stored top first, so y 0 is the first row in the file and y 1 the last.
    EXPECT_EQ(file.image.bottomUp, 0);
    // Samples arrive as b, g, r, so the probe sees r in bits 16 to 23: x 1 still lies in the
    // two-pixel first packet, and x 2 in the second.
    EXPECT_EQ(test::PixelAt(file.image, 1, 0) & 0xFFFFFF, 0x030201u);
    EXPECT_EQ(test::PixelAt(file.image, 2, 0) & 0xFFFFFF, 0x060504u);
    EXPECT_EQ(test::PixelAt(file.image, 0, 1) & 0xFFFFFF, 0x090807u);

    // An 8-bit packet carries a single level, and the result is an indexed record with a 256-entry
    // grey ramp, so level 0x40 reads back as 0x404040.
    std::vector<uint8_t> grey = PixHeader(2, 1, 8);
    for (uint8_t b : {1, 0x40, 1, 0xC0})
        grey.push_back(b);
    ASSERT_EQ(LoadBytes(grey, file), kOk);
    EXPECT_EQ(file.image.header.biBitCount, 8);
    EXPECT_EQ(file.image.header.biClrUsed, 256u);
    EXPECT_EQ(test::PixelAt(file.image, 0, 0) & 0xFFFFFF, 0x404040u);
    EXPECT_EQ(test::PixelAt(file.image, 1, 0) & 0xFFFFFF, 0xC0C0C0u);
}

TEST(PixLoad, BadHeadersAndRows) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int result;
    };
    auto with = [](std::vector<uint8_t> bytes, std::initializer_list<uint8_t> more) {
        bytes.insert(bytes.end(), more);
        return bytes;
    };
    // Unsupported depths and zero widths are format errors; a 5-byte header, a row that never
    // arrives or a packet missing its level is a file error; packets of 2 and 2 give 4 pixels for
    // a 3-pixel row, which counts as damage.
    const Case cases[] = {
        {"16 bits", with(PixHeader(1, 1, 16), {1, 0, 0}), kWrongFormat},
        {"zero width", with(PixHeader(0, 1, 24), {1, 0, 0, 0}), kWrongFormat},
        {"short header", {0, 1, 0, 1, 0}, kFileError},
        {"last packet too long", with(PixHeader(3, 1, 24), {2, 0, 0, 0, 2, 0, 0, 0}), kDamaged},
        {"rows missing", with(PixHeader(1, 2, 24), {1, 0, 0, 0}), kFileError},
        {"packet cut", with(PixHeader(2, 1, 8), {1, 0, 1}), kFileError},
    };
    for (const Case& c : cases) {
        CImgFile file;
        EXPECT_EQ(LoadBytes(c.bytes, file), c.result) << c.name;
        // Whatever the failure, the record ends without pixel memory.
        EXPECT_EQ(file.image.bits, nullptr) << c.name;
    }
}

TEST(PixSave, PacketsAndSmallestFile) {
    test::ScratchDir dir;
    const int32_t options[4] = {};
    test::TestRecord wide(600, 1, 24);
    // 600 equal pixels show how the writer splits runs: counts stop at 255, so the row becomes
    // packets of 255, 255 and 90.
    for (int x = 0; x < 600; ++x)
        wide.set(x, 0, 0xABCDEF);
    ASSERT_EQ(SavePix(dir.file("wide.pix").c_str(), wide.image, options), kOk);
    const std::vector<uint8_t> expected{0x02, 0x58, 0x00, 0x01, 0,    0,    0,   0,
                                        0,    24,   255,  0xEF, 0xCD, 0xAB, 255, 0xEF,
                                        0xCD, 0xAB, 90,   0xEF, 0xCD, 0xAB};
    EXPECT_EQ(test::ReadBytes(dir.file("wide.pix")), expected);

    // A single pixel gives the shortest possible file: the 10-byte header plus one 4-byte packet,
    // with the samples written b, g, r.
    test::TestRecord one(1, 1, 24);
    one.set(0, 0, 0x010203);
    ASSERT_EQ(SavePix(dir.file("one.pix").c_str(), one.image, options), kOk);
    EXPECT_EQ(test::ReadBytes(dir.file("one.pix")),
              (std::vector<uint8_t>{0, 1, 0, 1, 0, 0, 0, 0, 0, 24, 1, 3, 2, 1}));
}

// ImageMagick 6.9 decodes no PIX file at all (not even a 1 x 1 one), so the
// files are only read back here.
TEST(PixSave, EveryDepthRoundTrips) {
    test::ScratchDir dir;
    const int32_t options[4] = {};
    for (int depth : {24, 8, 1}) {
        SCOPED_TRACE(depth);
        test::TestRecord record(70, 9, depth);
        for (int y = 0; y < 9; ++y) {
            for (int x = 0; x < 70; ++x) {
                // In the 24-bit case, the first 30 pixels form one run and the rest vary with x,
                // shifted right by 8 to stay within 24 bits. The palette depths use (x / 3 + y)
                // modulo the entry count, giving runs of three that shift by one on each row.
                const uint32_t v = depth == 24
                                       ? (x < 30 ? 0x336699u : uint32_t(x * 2654435761u) >> 8)
                                       : uint32_t((x / 3 + y) % (1 << depth));
                record.set(x, y, v);
            }
        }
        const std::string path = dir.file("out" + std::to_string(depth) + ".pix");
        ASSERT_EQ(SavePix(path.c_str(), record.image, options), kOk);
        // SavePix must not convert the caller's record in place, even when it writes 24-bit
        // samples from an indexed picture.
        EXPECT_EQ(record.image.header.biBitCount, depth);  // the caller's record is untouched

        CImgFile file;
        ASSERT_EQ(file.Load(path.c_str()), kOk);
        // Every depth reloads as 24 bits, so pixels are compared as RGBA colours rather than as
        // indices.
        ASSERT_EQ(file.image.header.biBitCount, 24);
        const test::RgbaImage original = test::ToRgba(record.image);
        EXPECT_EQ(test::ToRgba(file.image).pixels, original.pixels);
    }
}

}  // namespace
}  // namespace pelora
