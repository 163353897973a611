// The SGI codec on small files made byte by byte: channel layouts, strict
// run-length rows, header checks, and the saver.
#include <gtest/gtest.h>

#include "image/ByteReader.h"
#include "image/ImgFile.h"
#include "image/ResultCode.h"
#include "image/codecs/Sgi.h"
#include "tests/support/PixelProbe.h"
#include "tests/support/Records.h"
#include "tests/support/TestFiles.h"

namespace pelora {
namespace {

// Builds a 512-byte header: the big-endian magic 474, the storage byte, the bytes per channel,
// dimension 3, then width, height and channel count; every other field stays zero.
std::vector<uint8_t> SgiHeader(uint16_t width, uint16_t height, uint16_t channels,
                               uint8_t storage = 0, uint8_t bytesPerChannel = 1) {
    std::vector<uint8_t> bytes(512);
    StoreBE16(&bytes[0], 474);
    bytes[2] = storage;
    bytes[3] = bytesPerChannel;
    StoreBE16(&bytes[4], 3);
    StoreBE16(&bytes[6], width);
    StoreBE16(&bytes[8], height);
    StoreBE16(&bytes[10], channels);
    return bytes;
}

// A run-length file of one row per channel, each row's bytes as given.
std::vector<uint8_t> SgiRunLength(uint16_t width, const std::vector<std::vector<uint8_t>>& rows) {
    // Height is 1 and storage is 1 (run-length), so each channel has exactly one row.
    std::vector<uint8_t> bytes = SgiHeader(width, 1, uint16_t(rows.size()), 1);
    // Two tables follow the header, the row start offsets and then the row lengths, each 4 bytes
    // per row; with three channels that is 24 bytes, so the row data starts at 536.
    const size_t tables = 8 * rows.size();
    size_t offset = 512 + tables;
    bytes.resize(offset);
    for (size_t c = 0; c < rows.size(); ++c) {
        StoreBE32(&bytes[512 + 4 * c], uint32_t(offset));
        StoreBE32(&bytes[512 + 4 * rows.size() + 4 * c], uint32_t(rows[c].size()));
        offset += rows[c].size();
    }
    for (const auto& row : rows)
        bytes.insert(bytes.end(), row.begin(), row.end());
    return bytes;
}

// Writes the bytes to a file in a scratch directory and returns the result code of loading it into
// image.
int LoadBytes(const std::vector<uint8_t>& bytes, CImgFile& image) {
    test::ScratchDir dir;
    const std::string path = dir.file("picture.sgi");
    test::WriteBytes(path, bytes);
    return image.Load(path.c_str());
}

TEST(SgiLoad, FourChannelsGiveThirtyTwoBitsWithAlpha) {
    // 2 x 2: planes red, green, blue, alpha, each bottom row first.
    std::vector<uint8_t> bytes = SgiHeader(2, 2, 4);
    // The planes are stored one after another, 4 bytes each, with the two bytes of the bottom row
    // first.
    const uint8_t planes[4][4] = {{0x10, 0x11, 0x12, 0x13},
                                  {0x20, 0x21, 0x22, 0x23},
                                  {0x30, 0x31, 0x32, 0x33},
                                  {0x40, 0x41, 0x42, 0x43}};
    for (const auto& plane : planes)
        bytes.insert(bytes.end(), plane, plane + 4);
    CImgFile image;
    ASSERT_EQ(LoadBytes(bytes, image), kOk);
    EXPECT_EQ(image.image.header.biBitCount, 32);
    EXPECT_EQ(image.image.alphaMask, 0xFF000000u);
    EXPECT_EQ(image.image.bottomUp, 1);
    // The bottom-left pixel takes the first byte of each plane: alpha 0x40, red 0x10, green 0x20,
    // blue 0x30.
    EXPECT_EQ(test::PixelAt(image.image, 0, 1), 0x40102030u);  // bottom left
    // The top-right pixel takes the last byte of each plane.
    EXPECT_EQ(test::PixelAt(image.image, 1, 0), 0x43132333u);  // top right
}

TEST(SgiLoad, RunLengthRowsMustMakeExactlyTheWidth) {
    struct Case {
        const char* name;
        std::vector<uint8_t> row;
        bool ok;
    };
    // Packets as the cases show: a count byte with 0x80 set copies that many literal bytes, a
    // count without it repeats the next byte, and 0 ends the row; 0x03 0x07 0x82 0x01 0x02 makes 7
    // 7 7 1 2, exactly the width of 5.
    const Case cases[] = {
        {"run and literal, then end", {0x03, 0x07, 0x82, 0x01, 0x02, 0x00}, true},
        {"no end packet after the last byte", {0x03, 0x07, 0x82, 0x01, 0x02}, true},
        {"one byte too many", {0x03, 0x07, 0x83, 0x01, 0x02, 0x03, 0x00}, false},
        {"end before the width", {0x03, 0x07, 0x00}, false},
        {"literal past the row's data", {0x03, 0x07, 0x82, 0x01}, false},
        {"run without its value", {0x02, 0x07, 0x03}, false},
        {"further packet after the width", {0x05, 0x07, 0x01, 0x09}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t out[5] = {};
        // The row decoder on its own and a full file load must agree on each case.
        EXPECT_EQ(DecodeSgiRow(c.row.data(), c.row.size(), out, sizeof out), c.ok);
        CImgFile image;
        EXPECT_EQ(LoadBytes(SgiRunLength(5, {c.row}), image), c.ok ? kOk : kDamaged);
        if (c.ok) {
            // With one channel the raw value is read: the run's 0x07 first and the literal 0x02
            // last.
            EXPECT_EQ(test::GetPixel(image.image, 0, 0), 0x07u);
            EXPECT_EQ(test::GetPixel(image.image, 4, 0), 0x02u);
        }
    }
}

TEST(SgiLoad, RunLengthRowLongerThanTheRowBufferIsRefused) {
    // Width 2: the compressed-row buffer holds 2 * 2 + 4 = 8 bytes.
    const std::vector<uint8_t> fits = {0x02, 0x05, 0, 0, 0, 0, 0, 0};
    std::vector<uint8_t> tooLong = fits;
    tooLong.push_back(0);
    CImgFile image;
    EXPECT_EQ(LoadBytes(SgiRunLength(2, {fits}), image), kOk);
    // A row one byte longer than the buffer is refused, and no pixel buffer is left behind.
    EXPECT_EQ(LoadBytes(SgiRunLength(2, {tooLong}), image), kDamaged);
    EXPECT_EQ(image.image.bits, nullptr);
}

TEST(SgiLoad, DamagedFilesGiveTheirCode) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int result;
    };
    std::vector<uint8_t> badMagic = SgiHeader(1, 1, 1);
    // Clearing the low byte of the magic makes the file unrecognised.
    badMagic[1] = 0;
    std::vector<uint8_t> colourMap = SgiHeader(1, 1, 1);
    // Byte 107 is the low byte of a big-endian word at 104, so this gives a nonzero colour-map
    // field.
    colourMap[107] = 1;
    std::vector<uint8_t> rowOutside = SgiRunLength(2, {{0x02, 0x05, 0x00}});
    // The first row's start offset is moved far past the end of the file.
    StoreBE32(&rowOutside[512], 100000);
    const Case cases[] = {
        {"magic", badMagic, kWrongFormat},
        {"two channels", SgiHeader(1, 1, 2), kWrongFormat},
        {"two bytes per channel", SgiHeader(1, 1, 1, 0, 2), kWrongFormat},
        {"zero width", SgiHeader(0, 1, 1), kWrongFormat},
        {"colour map", colourMap, kWrongFormat},
        {"header cut short", std::vector<uint8_t>(300, 0), kFileError},
        {"no pixels", SgiHeader(2, 2, 3), kFileError},
        {"no offset tables", SgiHeader(2, 2, 3, 1), kFileError},
        {"row outside the file", rowOutside, kFileError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImgFile image;
        EXPECT_EQ(LoadBytes(c.bytes, image), c.result);
        EXPECT_EQ(image.image.bits, nullptr);
    }
}

TEST(SgiSave, FiveByTwoIsFiveHundredFortyTwoBytesAndReadsBack) {
    test::TestRecord record(5, 2, 24);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 5; ++x)
            record.set(x, y, uint32_t(0x102030 * (x + 1) + 0x050000 * y));
    }
    test::ScratchDir dir;
    const std::string path = dir.file("saved.sgi");
    const int32_t options[4] = {};
    ASSERT_EQ(SaveSgi(path.c_str(), record.image, options), kOk);
    const std::vector<uint8_t> bytes = test::ReadBytes(path);
    // 542 is the 512-byte header plus 5 x 2 pixels x 3 channels stored verbatim.
    ASSERT_EQ(bytes.size(), 542u);
    // The name field at 24 is read up to its terminating zero byte.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[24])), "tavi image.");
    // The word at 16 holds the maximum channel value.
    EXPECT_EQ(LoadBE32(&bytes[16]), 255u);
    // The bottom-left pixel is record (0, 1): 0x102030 + 0x050000 = 0x152030, so red is 0x15.
    EXPECT_EQ(bytes[512], 0x10 + 0x05);  // red of the bottom-left pixel comes first

    CImgFile image;
    ASSERT_EQ(image.Load(path.c_str()), kOk);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 5; ++x) {
            EXPECT_EQ(test::PixelAt(image.image, x, y) & 0xFFFFFF, record.get(x, y));
        }
    }
}

TEST(SgiSave, TakesAnyDepthAndLeavesTheRecordAsItIs) {
    test::TestRecord record(3, 2, 1);  // black and white palette
    record.set(1, 0, 1);
    record.set(2, 1, 1);
    test::ScratchDir dir;
    const std::string path = dir.file("mono.sgi");
    const int32_t options[4] = {};
    // A 1-bit palette record saves without first being converted.
    ASSERT_EQ(SaveSgi(path.c_str(), record.image, options), kOk);
    EXPECT_EQ(record.image.header.biBitCount, 1);
    CImgFile image;
    ASSERT_EQ(image.Load(path.c_str()), kOk);
    // Index 1 reads back white and index 0 black.
    EXPECT_EQ(test::PixelAt(image.image, 1, 0) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(test::PixelAt(image.image, 0, 0) & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(test::PixelAt(image.image, 2, 1) & 0xFFFFFF, 0xFFFFFFu);
    // A record with no image is refused.
    record.image.imageCount = 0;
    EXPECT_EQ(SaveSgi(path.c_str(), record.image, options), kRefused);
}

}  // namespace
}  // namespace pelora
