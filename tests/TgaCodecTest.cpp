// TGA loader and saver on small files built byte by byte.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "image/ImgFile.h"
#include "image/ResultCode.h"
#include "tests/support/PixelProbe.h"
#include "tests/support/ReferenceCheck.h"
#include "tests/support/TestFiles.h"

namespace pelora {
namespace {

// Describes one TGA file field by field. The defaults give a 1 x 1 uncompressed true-colour
// picture at 24 bits with no ID and no colour map, so each test sets only the fields it is about.
struct TgaBytes {
    uint8_t type = 2;
    uint8_t depth = 24;
    uint8_t descriptor = 0;
    uint16_t width = 1;
    uint16_t height = 1;
    std::vector<uint8_t> id{};
    // Index of the first colour map entry. It is written to the header as a little-endian 16-bit
    // value, and the file's entries fill palette slots from this index upwards.
    uint16_t mapFirst = 0;
    uint8_t mapEntryBits = 0;
    std::vector<uint8_t> map{};  // raw entries
    std::vector<uint8_t> pixels{};

    // Produces the 18-byte header followed by the ID, the colour map and the pixel bytes exactly
    // as given, so a test can also hand in too few or too many pixel bytes.
    [[nodiscard]] std::vector<uint8_t> build() const {
        // The entry count is the map's byte length divided by the bytes per entry, with bits
        // rounded up to whole bytes: 6 bytes of 24-bit entries give 2, and 15-bit entries take 2
        // bytes each. With mapEntryBits at 0 the header claims no map even if map holds bytes.
        const uint16_t mapLength =
            mapEntryBits ? uint16_t(map.size() / ((mapEntryBits + 7) / 8)) : 0;
        // Header fields go in TGA order, with 16-bit values low byte first. The colour map type is
        // 1 only when a map length was derived, and the four zero bytes are the x and y origin.
        std::vector<uint8_t> out = {uint8_t(id.size()),
                                    uint8_t(mapLength ? 1 : 0),
                                    type,
                                    uint8_t(mapFirst),
                                    uint8_t(mapFirst >> 8),
                                    uint8_t(mapLength),
                                    uint8_t(mapLength >> 8),
                                    mapEntryBits,
                                    0,
                                    0,
                                    0,
                                    0,
                                    uint8_t(width),
                                    uint8_t(width >> 8),
                                    uint8_t(height),
                                    uint8_t(height >> 8),
                                    depth,
                                    descriptor};
        out.insert(out.end(), id.begin(), id.end());
        out.insert(out.end(), map.begin(), map.end());
        out.insert(out.end(), pixels.begin(), pixels.end());
        return out;
    }
};

// Writes the bytes to t.tga in a fresh scratch directory and returns the loader's result code for
// that path.
int LoadBytes(const std::vector<uint8_t>& bytes, CImgFile& file) {
    test::ScratchDir dir;
    const std::string path = dir.file("t.tga");
    test::WriteBytes(path, bytes);
    return file.Load(path.c_str());
}

uint32_t Rgb(const ImageRecord& image, int x, int y) {
    return test::PixelAt(image, x, y) & 0xFFFFFF;
}

TEST(TgaLoad, FifteenBitsBecomeSixteenWithFiveFiveFiveMasks) {
    // Both pixels are 16-bit little-endian words: 0x7C00 sets all five red bits and 0x001F all
    // five blue bits. After widening, the top five bits of red in pixel 0 and of blue in pixel 1
    // must therefore be set.
    TgaBytes tga{.type = 2, .depth = 15, .width = 2, .pixels = {0x00, 0x7C, 0x1F, 0x00}};
    CImgFile file;
    ASSERT_EQ(LoadBytes(tga.build(), file), kOk);
    EXPECT_EQ(file.image.header.biBitCount, 16);
    EXPECT_EQ(file.image.redMask, 0x7C00u);
    EXPECT_EQ(file.image.greenMask, 0x03E0u);
    EXPECT_EQ(file.image.blueMask, 0x001Fu);
    EXPECT_EQ(file.image.alphaMask, 0u);
    EXPECT_EQ(Rgb(file.image, 0, 0) & 0xF80000, 0xF80000u);
    EXPECT_EQ(Rgb(file.image, 1, 0) & 0x0000F8, 0x0000F8u);
}

TEST(TgaLoad, ColourMapStartingAtSixteenFillsSlotsFromSixteen) {
    // The map holds two 24-bit entries in blue, green, red order, the first pure red and the
    // second pure blue. Pixel values 16 and 17 pick them, so file entry 0 must land in slot 16
    // while the palette keeps 256 slots.
    TgaBytes tga{.type = 1,
                 .depth = 8,
                 .width = 2,
                 .mapFirst = 16,
                 .mapEntryBits = 24,
                 .map = {0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00},
                 .pixels = {16, 17}};
    CImgFile file;
    ASSERT_EQ(LoadBytes(tga.build(), file), kOk);
    EXPECT_EQ(file.image.header.biClrUsed, 256u);
    EXPECT_EQ(Rgb(file.image, 0, 0), 0xFF0000u);
    EXPECT_EQ(Rgb(file.image, 1, 0), 0x0000FFu);
    // Slots below the map's first index get no entry from the file, so they must carry neither red
    // nor blue.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(file.image.palette[i].rgbRed | file.image.palette[i].rgbBlue, 0) << i;
}

TEST(TgaLoad, MapEntriesBeyondSlot255AreDamaged) {
    // Two entries starting at 255 would need slots 255 and 256, one past a 256-entry palette, so
    // the load is refused as damaged.
    TgaBytes tga{.type = 1,
                 .depth = 8,
                 .mapFirst = 255,
                 .mapEntryBits = 24,
                 .map = std::vector<uint8_t>(6),
                 .pixels = {0}};
    CImgFile file;
    EXPECT_EQ(LoadBytes(tga.build(), file), kDamaged);
}

TEST(TgaLoad, RunLengthPacketsMustEndWithTheirRow) {
    // 2 x 2 at 8 bits grey: one run of 2 per row loads; a run of 3 spills.
    TgaBytes tga{.type = 11, .depth = 8, .width = 2, .height = 2, .pixels = {0x81, 10, 0x81, 20}};
    CImgFile good;
    ASSERT_EQ(LoadBytes(tga.build(), good), kOk);
    EXPECT_EQ(good.image.compression, kCompressionRle8);
    EXPECT_EQ(Rgb(good.image, 0, 1), 0x0A0A0Au);  // first file row at the bottom
    // Descriptor 0 stores rows bottom first, so the second file row, value 20 = 0x14, is the top
    // row at y 0.
    EXPECT_EQ(Rgb(good.image, 1, 0), 0x141414u);

    // 0x82 is a run of three, one more than a row holds, so it crosses into the next row and the
    // load fails without leaving a pixel buffer.
    tga.pixels = {0x82, 10, 0x80, 20};
    CImgFile spill;
    EXPECT_EQ(LoadBytes(tga.build(), spill), kDamaged);
    EXPECT_EQ(spill.image.bits, nullptr);
    tga.pixels = {0x81, 10};  // no data at all for the second row
    CImgFile shortFile;
    // Running out of data after the first row is a file error, not the damage verdict a spilling
    // run gets.
    EXPECT_EQ(LoadBytes(tga.build(), shortFile), kFileError);
}

TEST(TgaLoad, OriginBitsGiveAnUprightUnmirroredPicture) {
    // 2 x 2 grey; in file order the rows are (1, 2) then (3, 4).
    for (uint8_t descriptor : {0x00, 0x10, 0x20, 0x30}) {
        TgaBytes tga{.type = 3,
                     .depth = 8,
                     .descriptor = descriptor,
                     .width = 2,
                     .height = 2,
                     .pixels = {1, 2, 3, 4}};
        CImgFile file;
        ASSERT_EQ(LoadBytes(tga.build(), file), kOk);
        // Bit 0x20 puts the first stored row at the top, and bit 0x10 stores each row right to
        // left. Each case checks where value 1 (the first stored pixel) and value 4 (the last) end
        // up.
        const bool topFirst = descriptor & 0x20;
        const bool mirrored = descriptor & 0x10;
        const int firstRowY = topFirst ? 0 : 1;
        EXPECT_EQ(Rgb(file.image, mirrored ? 1 : 0, firstRowY), 0x010101u) << int(descriptor);
        EXPECT_EQ(Rgb(file.image, mirrored ? 0 : 1, 1 - firstRowY), 0x040404u) << int(descriptor);
        EXPECT_EQ(file.image.bottomUp, topFirst ? 0 : 1);
    }
}

TEST(TgaLoad, SizeCheckOfUncompressedFilesCountsIdMapAndPixels) {
    // A 100 x 100 colour-mapped picture at 8 bits with a 3-byte ID and 256 map entries of 3 bytes
    // each, uncompressed, so its exact size follows from the header.
    TgaBytes tga{.type = 1,
                 .depth = 8,
                 .width = 100,
                 .height = 100,
                 .id = {'a', 'b', 'c'},
                 .mapEntryBits = 24,
                 .map = std::vector<uint8_t>(768),
                 .pixels = std::vector<uint8_t>(10000)};
    std::vector<uint8_t> bytes = tga.build();
    // 18 header bytes + 3 ID bytes + 768 map bytes + 10000 pixel bytes = 10789.
    ASSERT_EQ(bytes.size(), 10000u + 768 + 18 + 3);
    CImgFile exact;
    EXPECT_EQ(LoadBytes(bytes, exact), kOk);
    // One byte short of the size the header implies is rejected up front as wrong format, before a
    // picture is set up, so the image stays Empty.
    bytes.pop_back();
    CImgFile shortOne;
    EXPECT_EQ(LoadBytes(bytes, shortOne), kWrongFormat);
    EXPECT_EQ(shortOne.image.state, Empty);
}

TEST(TgaLoad, HeaderChecks) {
    const struct {
        uint8_t type, depth;
        int result;
    } cases[] = {{4, 8, kWrongFormat}, {0, 8, kWrongFormat}, {2, 12, kDamaged}, {2, 0, kDamaged}};
    for (const auto& c : cases) {
        TgaBytes tga{.type = c.type, .depth = c.depth, .pixels = std::vector<uint8_t>(8)};
        CImgFile file;
        EXPECT_EQ(LoadBytes(tga.build(), file), c.result) << int(c.type) << "/" << int(c.depth);
    }
    CImgFile shortHeader;
    // 17 bytes are one short of a full header, which gives a file error rather than a format
    // verdict.
    EXPECT_EQ(LoadBytes(std::vector<uint8_t>(17), shortHeader), kFileError);
    // A colour map with 8-bit entries is refused with kOtherFailure, not as damage or wrong
    // format.
    TgaBytes badMap{.type = 1, .depth = 8, .mapEntryBits = 8, .map = {1}, .pixels = {0}};
    CImgFile file;
    EXPECT_EQ(LoadBytes(badMap.build(), file), kOtherFailure);
}

TEST(TgaLoad, GreyWithAttributeByteLoadsAsEightBitGrey) {
    // Descriptor 0x08 declares 8 attribute bits, so each 16-bit grey pixel is a grey byte followed
    // by an attribute byte. The loader keeps the first and drops the second, giving 0x40 and 0xC0.
    TgaBytes tga{
        .type = 3, .depth = 16, .descriptor = 0x08, .width = 2, .pixels = {0x40, 0xFF, 0xC0, 0x00}};
    CImgFile file;
    ASSERT_EQ(LoadBytes(tga.build(), file), kOk);
    EXPECT_EQ(file.image.header.biBitCount, 8);
    EXPECT_EQ(Rgb(file.image, 0, 0), 0x404040u);
    EXPECT_EQ(Rgb(file.image, 1, 0), 0xC0C0C0u);
}

TEST(TgaSave, RoundTripsEveryWritableDepth) {
    test::ScratchDir dir;
    for (int depth : {8, 16, 24, 32}) {
        CImgFile source;
        test::FillPattern(source.image, 7, 5, depth);
        const std::string path = dir.file("out" + std::to_string(depth) + ".tga");
        ASSERT_EQ(source.Save(path.c_str(), 7, nullptr), kOk) << depth;
        CImgFile back;
        ASSERT_EQ(back.Load(path.c_str()), kOk) << depth;
        ASSERT_EQ(back.image.header.biBitCount, depth);
        // Rows are compared with their padding, 5 rows of RowStride(7, depth) bytes each, so saver
        // and loader must agree on every byte of the buffer.
        EXPECT_EQ(std::memcmp(back.image.bits, source.image.bits, size_t(RowStride(7, depth)) * 5),
                  0)
            << depth;
        if (depth == 8) {
            for (int i = 0; i < 256; ++i) {
                // Only the first three bytes of each palette entry are compared; the fourth is
                // left out.
                EXPECT_EQ(std::memcmp(&back.image.palette[i], &source.image.palette[i], 3), 0) << i;
            }
        }
        const std::vector<uint8_t> bytes = test::ReadBytes(path);
        const size_t mapBytes = depth == 8 ? 1024 : 0;
        // Expected size = 18 header bytes + 4 ID bytes + a map of 256 four-byte entries at 8 bits
        // + 7 x 5 pixels at depth / 8 bytes with no row padding + a 26-byte footer. At 24 bits
        // that is 18 + 4 + 105 + 26 = 153.
        EXPECT_EQ(bytes.size(), 18 + 4 + mapBytes + 7u * 5 * (depth / 8) + 26) << depth;
        // One byte follows the signature text, so the compared range stops one byte before the
        // end.
        EXPECT_EQ(std::string(bytes.end() - 18, bytes.end() - 1), "TRUEVISION-XFILE.");
        EXPECT_EQ(std::string(bytes.begin() + 18, bytes.begin() + 22), "Tavi");
    }
}

TEST(TgaSave, RefusesSeveralPicturesAndOtherDepths) {
    test::ScratchDir dir;
    CImgFile several;
    test::FillPattern(several.image, 4, 4, 24);
    several.image.imageCount = 2;
    EXPECT_EQ(several.Save(dir.file("a.tga").c_str(), 7, nullptr), kRefused);
    CImgFile fourBit;
    test::FillPattern(fourBit.image, 4, 4, 4);
    // A 4-bit source is not among the writable depths and fails with kOtherFailure; neither
    // refusal may leave a file behind.
    EXPECT_EQ(fourBit.Save(dir.file("b.tga").c_str(), 7, nullptr), kOtherFailure);
    EXPECT_FALSE(std::filesystem::exists(dir.file("a.tga")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("b.tga")));
}

}  // namespace
}  // namespace pelora
