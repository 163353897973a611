// The BMP loader's header rules, its run-length decoder at the edges of its
// buffers, and the saver.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>

#include "image/ImgFile.h"
#include "image/ResultCode.h"
#include "image/codecs/Bmp.h"
#include "tests/support/PixelProbe.h"
#include "tests/support/TestFiles.h"

namespace pelora {
namespace {

using test::BmpBytes;

// Each test writes its bytes into a scratch folder and loads them through one CImgFile, so every
// load replaces the record that the previous load left.
class BmpTest : public ::testing::Test {
  protected:
    int load(const std::vector<uint8_t>& bytes, const char* name = "picture.bmp") {
        const std::string path = dir_.file(name);
        test::WriteBytes(path, bytes);
        return file_.Load(path.c_str());
    }
    const ImageRecord& image() const { return file_.image; }
    // Palette index of pixel (x, y), y from the bottom row, for 8-bit records.
    uint8_t index8(int x, int yFromBottom) const {
        // The stored rows start at the bottom, so yFromBottom indexes them directly; the stride
        // comes from the header width at 8 bits.
        return image().bits[yFromBottom * RowStride(image().header.biWidth, 8) + x];
    }

    test::ScratchDir dir_;
    CImgFile file_;
};

// Evenly spaced greys from black to white; entries must be at least 2. For 16 entries the step is
// 255 / 15 = 17, so the last entry is 0xFFFFFF.
std::vector<uint32_t> GreyPalette(int entries) {
    std::vector<uint32_t> palette;
    for (int i = 0; i < entries; ++i)
        palette.push_back(uint32_t(i * 0x010101 * (255 / (entries - 1))));
    return palette;
}

TEST_F(BmpTest, BitFieldMasksAreKeptWithThePixelsAsStored) {
    BmpBytes bmp;
    bmp.width = 2;
    bmp.bitCount = 16;
    bmp.compression = 3;
    bmp.masks = {0xF800, 0x07E0, 0x001F};
    // Little-endian 16-bit words: the bytes 00 F8 make 0xF800 (all red bits), and E0 07 make
    // 0x07E0 (all green bits).
    bmp.pixels = {0x00, 0xF8, 0xE0, 0x07};  // pure red, pure green
    ASSERT_EQ(load(bmp.build()), kOk);
    EXPECT_EQ(image().compression, kCompressionBitFields);
    EXPECT_EQ(image().redMask, 0xF800u);
    EXPECT_EQ(image().greenMask, 0x07E0u);
    EXPECT_EQ(image().blueMask, 0x001Fu);
    // The pixels are kept exactly as they were stored, not converted, and the masks go with them.
    EXPECT_EQ(std::memcmp(image().bits, bmp.pixels.data(), 4), 0);
    EXPECT_EQ(test::PixelAt(image(), 0, 0), 0xFFFF0000u);
    EXPECT_EQ(test::PixelAt(image(), 1, 0), 0xFF00FF00u);
}

TEST_F(BmpTest, RunLengthFilesTakeTheirDepthFromTheCompression) {
    BmpBytes rle8;
    rle8.width = 4;
    rle8.bitCount = 4;  // wrong on purpose: RLE8 means 8 bits
    rle8.compression = 1;
    rle8.palette = GreyPalette(256);
    // A run of 4 pixels of index 7, then the end-of-bitmap escape 0, 1.
    rle8.pixels = {4, 7, 0, 1};
    ASSERT_EQ(load(rle8.build()), kOk);
    EXPECT_EQ(image().compression, kCompressionRle8);
    EXPECT_EQ(image().header.biBitCount, 8);
    // The header ends up with the full 256 colours of the 8-bit table.
    EXPECT_EQ(image().header.biClrUsed, 256u);
    EXPECT_EQ(index8(3, 0), 7);

    // The copy keeps width 4; only the depth, the compression, the palette and the stream change.
    BmpBytes rle4 = rle8;
    rle4.bitCount = 8;
    rle4.compression = 2;
    rle4.palette = GreyPalette(16);
    // A 4-bit run of 3 alternates the two nibbles 5, A, 5, which gives the bytes 0x5A and 0x50.
    rle4.pixels = {3, 0x5A, 0, 1};
    ASSERT_EQ(load(rle4.build()), kOk);
    EXPECT_EQ(image().compression, kCompressionRle4);
    EXPECT_EQ(image().header.biBitCount, 4);
    EXPECT_EQ(image().bits[0], 0x5A);
    EXPECT_EQ(image().bits[1], 0x50);
}

TEST_F(BmpTest, Os2CoreHeaderGivesEveryPaletteEntryFromThreeBytes) {
    std::vector<uint8_t> file = {'B', 'A', 0, 0, 0, 0, 0, 0, 0, 0};
    // 14-byte file header, 12-byte core header, then 256 entries of 3 bytes: 794.
    const uint32_t offset = 14 + 12 + 3 * 256;
    for (int i = 0; i < 4; ++i)
        file.push_back(uint8_t(offset >> (8 * i)));
    // Core header fields are 16 bits wide: size 12, width 2, height 1, 1 plane, 8 bits.
    file.insert(file.end(), {12, 0, 0, 0, 2, 0, 1, 0, 1, 0, 8, 0});  // 2 x 1, 8 bits
    for (int i = 0; i < 256; ++i)
        file.insert(file.end(), {uint8_t(i), 0, uint8_t(255 - i)});
    // Pixel 0 uses index 255 and pixel 1 uses index 1, and the row is padded to 4 bytes.
    file.insert(file.end(), {255, 1, 0, 0});
    ASSERT_EQ(load(file), kOk);
    EXPECT_EQ(image().header.biClrUsed, 256u);
    EXPECT_EQ(image().bottomUp, 1);
    EXPECT_EQ(image().palette[255].rgbBlue, 255);
    EXPECT_EQ(image().palette[255].rgbRed, 0);
    EXPECT_EQ(image().palette[1].rgbRed, 254);
    // Entry 1 has red 254 and blue 1, so it reads 0xFFFE0001.
    EXPECT_EQ(test::PixelAt(image(), 1, 0), 0xFFFE0001u);
}

TEST_F(BmpTest, TopDownRowsAreStoredBottomRowFirst) {
    BmpBytes bmp;
    bmp.height = -3;
    bmp.palette = GreyPalette(256);
    // Width 1 at 8 bits gives a 4-byte stride; one value per row, top row first.
    bmp.pixels = {10, 0, 0, 0, 20, 0, 0, 0, 30, 0, 0, 0};  // top row first
    ASSERT_EQ(load(bmp.build()), kOk);
    EXPECT_EQ(image().bottomUp, 0);
    // The height is stored positive, and bottomUp = 0 records that the file's rows were top-down.
    EXPECT_EQ(image().header.biHeight, 3);
    EXPECT_EQ(image().sourceHeight, 3);
    EXPECT_EQ(index8(0, 0), 30);
    EXPECT_EQ(index8(0, 2), 10);
}

TEST_F(BmpTest, LongerHeadersHaveTheirColourTableAfterThem) {
    for (uint32_t headerSize : {108u, 124u}) {
        BmpBytes bmp;
        bmp.headerSize = headerSize;
        bmp.bitCount = 1;
        bmp.palette = {0x123456, 0xABCDEF};
        // 0x80 sets the leftmost bit, so pixel 0 takes palette entry 1, 0xABCDEF.
        bmp.pixels = {0x80, 0, 0, 0};
        ASSERT_EQ(load(bmp.build()), kOk) << headerSize;
        EXPECT_EQ(test::PixelAt(image(), 0, 0), 0xFFABCDEFu) << headerSize;
    }
}

TEST_F(BmpTest, HeaderRefusals) {
    struct Case {
        const char* what;
        BmpBytes bmp;
        int result;
    };
    // Starts from a valid 1 x 1, 1-bit image with a two-entry table and one row padded to 4 bytes,
    // then applies the case's single change.
    auto with = [](auto change) {
        BmpBytes bmp;
        bmp.bitCount = 1;
        bmp.palette = {0, 0xFFFFFF};
        bmp.pixels = {0, 0, 0, 0};
        change(bmp);
        return bmp;
    };
    const Case cases[] = {
        {"zero width", with([](BmpBytes& b) { b.width = 0; }), kWrongFormat},
        {"zero height", with([](BmpBytes& b) { b.height = 0; }), kWrongFormat},
        {"negative width", with([](BmpBytes& b) { b.width = -4; }), kWrongFormat},
        {"compression 4", with([](BmpBytes& b) { b.compression = 4; }), kWrongFormat},
        {"depth 2", with([](BmpBytes& b) { b.bitCount = 2; }), kWrongFormat},
        {"depth 64", with([](BmpBytes& b) { b.bitCount = 64; }), kWrongFormat},
        {"3 colours for 1 bit", with([](BmpBytes& b) { b.clrUsed = 3; }), kWrongFormat},
        {"table shorter than declared", with([](BmpBytes& b) { b.palette = {0}; }), kDamaged},
        {"masks missing", with([](BmpBytes& b) {
             b.bitCount = 16;
             b.compression = 3;
             b.palette.clear();
         }),
         kDamaged},
        {"rows cut short", with([](BmpBytes& b) { b.height = 2; }), kFileError},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(load(c.bmp.build()), c.result) << c.what;
        // No refusal leaves pixels behind.
        EXPECT_EQ(image().bits, nullptr) << c.what;
    }
}

TEST_F(BmpTest, BrokenFileHeaders) {
    // A loadable baseline that each of the corruptions below starts from.
    std::vector<uint8_t> good = BmpBytes{.bitCount = 24, .pixels = {1, 2, 3, 0}}.build();
    ASSERT_EQ(load(good), kOk);

    std::vector<uint8_t> signature = good;
    signature[1] = 'X';
    EXPECT_EQ(load(signature), kWrongFormat);
    // 10 bytes is shorter than the 14-byte file header.
    EXPECT_EQ(load(std::vector<uint8_t>(good.begin(), good.begin() + 10)), kWrongFormat);
    std::vector<uint8_t> offsetPastEnd = good;
    // Byte 13 is the top byte of the little-endian pixel offset at bytes 10..13; 0x7F puts the
    // offset far past the end of the file.
    offsetPastEnd[13] = 0x7F;
    EXPECT_EQ(load(offsetPastEnd), kFileError);
    std::vector<uint8_t> offsetInsideFileHeader = good;
    // An offset of 6 points inside the 14-byte file header itself.
    offsetInsideFileHeader[10] = 6;
    EXPECT_EQ(load(offsetInsideFileHeader), kWrongFormat);
    EXPECT_EQ(file_.Load(dir_.file("missing.bmp").c_str()), kFileError);
    // A failed load leaves the record Empty, not the state of the earlier good load.
    EXPECT_EQ(image().state, Empty);
}

TEST_F(BmpTest, TruncatedRowsLeaveTheHeaderWithoutPixels) {
    // Four rows of 4 x 24 bits need a 12-byte stride, so 48 bytes in all; only 40 are given.
    BmpBytes bmp{.width = 4, .height = 4, .bitCount = 24, .pixels = std::vector<uint8_t>(40)};
    ASSERT_EQ(load(bmp.build()), kFileError);
    // The header was read, so the state stays at InfoRead even though the pixels were dropped.
    EXPECT_EQ(image().state, InfoRead);
    EXPECT_EQ(image().bits, nullptr);
    EXPECT_EQ(image().header.biWidth, 4);
}

// The decoder on its own: each stream against the 8 x 3 picture it must give
// (rows listed bottom first, as stored).
TEST(BmpRunLength, StopsAtTheRowTheBufferAndTheInput) {
    struct Case {
        const char* what;
        bool fourBit;
        std::vector<uint8_t> data;
        std::vector<std::string> rows;  // one hex digit per pixel, bottom row first
    };
    const Case cases[] = {
        {"encoded run", false, {3, 5, 0, 0, 2, 6, 0, 1}, {"55500000", "66000000", "00000000"}},
        {"run clipped at the row end",
         false,
         {10, 7, 0, 0, 1, 2, 0, 1},
         {"77777777", "20000000", "00000000"}},
        {"absolute run, odd length padded",
         false,
         {0, 3, 1, 2, 3, 0, 1, 9, 0, 1},
         {"12390000", "00000000", "00000000"}},
        {"delta right and up",
         false,
         {0, 2, 2, 1, 1, 4, 0, 1},
         {"00000000", "00400000", "00000000"}},
        {"no end of bitmap", false, {2, 1, 0, 0, 2, 2}, {"11000000", "22000000", "00000000"}},
        {"delta past the top", false, {0, 2, 0, 9, 1, 5}, {"00000000", "00000000", "00000000"}},
        {"lines past the top",
         false,
         {0, 0, 0, 0, 0, 0, 0, 0, 1, 3},
         {"00000000", "00000000", "00000000"}},
        {"absolute run cut by the input",
         false,
         {0, 5, 1, 2},
         {"12000000", "00000000", "00000000"}},
        {"delta cut by the input", false, {1, 1, 0, 2, 1}, {"10000000", "00000000", "00000000"}},
        {"four-bit run alternates nibbles",
         true,
         {5, 0x12, 0, 1},
         {"12121000", "00000000", "00000000"}},
        {"four-bit absolute run in whole words",
         true,
         {0, 5, 0x34, 0x56, 0x70, 0, 1, 0x88, 0, 1},
         {"34567800", "00000000", "00000000"}},
        {"four-bit run clipped at the row end",
         true,
         {9, 0xAB, 0, 1},
         {"ABABABAB", "00000000", "00000000"}},
    };
    for (const Case& c : cases) {
        const int width = 8, height = 3, depth = c.fourBit ? 4 : 8;
        const int32_t stride = RowStride(width, depth);
        // Four guard bytes past the last row must stay zero after decoding.
        std::vector<uint8_t> bits(size_t(stride) * height + 4, 0);
        DecodeBmpRunLength(c.data.data(), c.data.size(), c.fourBit, bits.data(), width, height,
                           stride);
        for (int y = 0; y < height; ++y) {
            std::string row;
            for (int x = 0; x < width; ++x) {
                const uint8_t* r = bits.data() + y * stride;
                // In a 4-bit row the high nibble is the left pixel.
                const int v = c.fourBit ? (r[x / 2] >> (x % 2 ? 0 : 4)) & 15 : r[x];
                row += "0123456789ABCDEF"[v & 15];
            }
            EXPECT_EQ(row, c.rows[y]) << c.what << ", row " << y;
        }
        for (size_t i = size_t(stride) * height; i < bits.size(); ++i) {
            EXPECT_EQ(bits[i], 0) << c.what << ": wrote past the rows";
        }
    }
}

// Records as the loader makes them, at every depth the saver writes.
void MakeRecord(ImageRecord& image, int depth, uint32_t redMask = 0, uint32_t greenMask = 0,
                uint32_t blueMask = 0) {
    // A width of 13 leaves padding at the end of each row at every depth, for example 39 bytes
    // rounded up to 40 at 24 bits.
    const int width = 13, height = 5;
    image.header = BITMAPINFOHEADER{40, width, height, 1, uint16_t(depth), 0, 0, 2835, 2835, 0, 0};
    image.header.biSizeImage = uint32_t(RowStride(width, depth) * height);
    if (depth <= 8) {
        image.header.biClrUsed = 1u << depth;
        for (int i = 0; i < (1 << depth); ++i) {
            // RGBQUAD is blue, green, red, reserved, so every entry is distinct.
            image.palette[i] = RGBQUAD{uint8_t(i), uint8_t(i * 3), uint8_t(255 - i), 0};
        }
    }
    SetMasksByDepth(image, depth, false);
    if (redMask != 0) {
        image.redMask = redMask;
        image.greenMask = greenMask;
        image.blueMask = blueMask;
    }
    image.bits = AllocatePixels(width, height, depth);
    const int32_t stride = RowStride(width, depth);
    for (int y = 0; y < height; ++y) {
        // Only the row's data bytes get the pattern; each byte differs by row and by position.
        for (int i = 0; i < (width * depth + 7) / 8; ++i)
            image.bits[y * stride + i] = uint8_t(y * 31 + i * 7);
    }
    image.kind = Raster;
    image.formatCode = 1;
    image.imageCount = 1;
    image.bottomUp = 1;
    image.state = Complete;
}

TEST(BmpSave, EveryDepthRoundTripsToTheSameRecord) {
    struct Case {
        int depth;
        uint32_t red, green, blue;
    };
    test::ScratchDir dir;
    for (const Case c : {Case{1}, Case{4}, Case{8}, Case{16}, Case{16, 0xF800, 0x07E0, 0x001F},
                         Case{24}, Case{32}, Case{32, 0x3FF00000, 0x000FFC00, 0x000003FF}}) {
        SCOPED_TRACE(testing::Message() << c.depth << " bits, red mask " << c.red);
        OwnedRecord owned;
        ImageRecord& source = *owned;
        MakeRecord(source, c.depth, c.red, c.green, c.blue);
        const int32_t options[4] = {};
        const std::string path = dir.file("round.bmp");
        ASSERT_EQ(SaveBmp(path.c_str(), source, options), kOk);
        CImgFile back;
        ASSERT_EQ(back.Load(path.c_str()), kOk);
        const ImageRecord& loaded = back.image;
        // The whole header must come back byte for byte, biSizeImage and the resolution fields
        // included.
        EXPECT_EQ(std::memcmp(&loaded.header, &source.header, sizeof source.header), 0);
        EXPECT_EQ(std::memcmp(loaded.palette, source.palette, sizeof source.palette), 0);
        EXPECT_EQ(std::memcmp(loaded.bits, source.bits, source.header.biSizeImage), 0);
        EXPECT_EQ(loaded.redMask, source.redMask);
        EXPECT_EQ(loaded.greenMask, source.greenMask);
        EXPECT_EQ(loaded.blueMask, source.blueMask);
        EXPECT_EQ(loaded.alphaMask, 0u);
    }
}

TEST(BmpSave, HeaderAreaSizes) {
    struct Case {
        int depth;
        uint32_t offset;
    };
    test::ScratchDir dir;
    for (const Case c :
         {Case{24, 54}, Case{8, 1078}, Case{4, 118}, Case{1, 62}, Case{16, 66}, Case{32, 66}}) {
        OwnedRecord owned;
        ImageRecord& image = *owned;
        MakeRecord(image, c.depth);
        const int32_t options[4] = {};
        ASSERT_EQ(SaveBmp(dir.file("h.bmp").c_str(), image, options), kOk);
        const std::vector<uint8_t> bytes = test::ReadBytes(dir.file("h.bmp"));
        ASSERT_GE(bytes.size(), 14u);
        EXPECT_EQ(bytes[10] | bytes[11] << 8, int(c.offset)) << c.depth;
        EXPECT_EQ(bytes.size(), c.offset + image.header.biSizeImage) << c.depth;
        // The file size field at bytes 2..4 must match the bytes actually written.
        EXPECT_EQ(bytes[2] | bytes[3] << 8 | bytes[4] << 16, int(bytes.size())) << c.depth;
    }
}

TEST(BmpSave, RefusalsWriteNothingAndKeepTheFileThatWasThere) {
    test::ScratchDir dir;
    const std::string path = dir.file("keep.bmp");
    test::WriteBytes(path, {'o', 'l', 'd'});
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    const int32_t options[4] = {};

    OwnedRecord animation;
    MakeRecord(*animation, 8);
    animation->imageCount = 3;
    // A record with more than one image is refused.
    EXPECT_EQ(SaveBmp(path.c_str(), *animation, options), kRefused);

    OwnedRecord twoBit;
    MakeRecord(*twoBit, 8);
    twoBit->header.biBitCount = 2;
    // A depth that the saver cannot write fails as kOtherFailure, not kRefused.
    EXPECT_EQ(SaveBmp(path.c_str(), *twoBit, options), kOtherFailure);

    ImageRecord empty{};
    empty.imageCount = 1;
    empty.header.biBitCount = 24;
    // A record with no pixels is refused.
    EXPECT_EQ(SaveBmp(path.c_str(), empty, options), kRefused);

    EXPECT_EQ(test::ReadBytes(path), (std::vector<uint8_t>{'o', 'l', 'd'}));
    // The only entry left in the folder is keep.bmp.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1)
        << "no temporary file is left behind";

    OwnedRecord good;
    MakeRecord(*good, 24);
    ASSERT_EQ(SaveBmp(path.c_str(), *good, options), kOk);
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u) << "replacing a file keeps its permissions";
    // A folder that does not exist gives kFileError.
    EXPECT_EQ(SaveBmp(dir.file("no/such/folder.bmp").c_str(), *good, options), kFileError);
}

}  // namespace
}  // namespace pelora
