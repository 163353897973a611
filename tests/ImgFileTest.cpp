/*
 * Tests CImgFile's load pipeline and NormalisePicture, partly with real files and partly with fake
 * codecs put into the codec table by OverrideCodecForTesting. NormalisePicture is checked alone:
 * it widens packed 2, 3, 5, 6 and 7 bit pixels to 4 or 8 bits and rewrites the header. Load is
 * then checked on the main record and on its frames. The failure tests check that a failed or
 * throwing load drops pixels, frames and sequence but keeps the header, with exceptions turned
 * into result codes. The fixture passes an empty entry for each overridden code after every test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <stdexcept>

#include "image/CodecTable.h"
#include "image/FormatCode.h"
#include "image/ImgFile.h"
#include "image/ResultCode.h"
#include "tests/support/GifBytes.h"
#include "tests/support/IconBytes.h"
#include "tests/support/TestFiles.h"

namespace pelora {
namespace {

// Writes `values` at `depth` bits each into a row, least significant bits first.
void PackLsbFirst(uint8_t* row, const std::vector<uint32_t>& values, int depth) {
    // Index i takes bits i*depth up to i*depth+depth-1, counting from bit 0 of byte 0. For depth 3
    // and values {5, 2}, bits 0, 2 and 4 are set, so row[0] becomes 0x15. The loop only ORs bits
    // in, so the row must start cleared.
    for (size_t i = 0; i < values.size(); ++i) {
        for (int b = 0; b < depth; ++b) {
            const size_t bit = i * depth + b;
            if (values[i] >> b & 1) row[bit / 8] |= uint8_t(1 << (bit % 8));
        }
    }
}

uint32_t WideIndex(const uint8_t* row, int x, int depth) {
    // Reads index x from a widened row. At 8 bits each pixel is one byte. At 4 bits there are two
    // pixels per byte, with the even pixel in the high nibble, the reverse of the input packing:
    // row[0] = 0x23 gives 2 at x = 0 and 3 at x = 1.
    return depth == 8 ? row[x] : (row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 15;
}

TEST(Normalise, PackedDepthsWidenKeepingEveryIndexAndThePalette) {
    for (int depth : {2, 3, 5, 6, 7}) {
        const int width = 11, height = 3;
        // The fields follow BITMAPINFOHEADER order. biSize 0, biPlanes 0 and biCompression 5
        // differ from the values NormalisePicture must leave, so the checks below show that it
        // rewrites them.
        BITMAPINFOHEADER header{0, width, height, 0, uint16_t(depth), 5, 0, 0, 0, 1u << depth, 0};
        uint8_t* bits = AllocatePixels(width, height, depth);
        const int32_t stride = RowStride(width, depth);
        std::vector<std::vector<uint32_t>> rows;
        for (int y = 0; y < height; ++y) {
            std::vector<uint32_t> values;
            for (int x = 0; x < width; ++x)
                values.push_back(uint32_t(x * 7 + y * 3) % (1u << depth));
            PackLsbFirst(bits + y * stride, values, depth);
            rows.push_back(values);
        }
        ASSERT_EQ(NormalisePicture(header, bits), kOk);
        // Depths 2 and 3 widen to 4 bits; depths 5 to 7 widen to 8 bits.
        const int wide = depth < 4 ? 4 : 8;
        EXPECT_EQ(header.biBitCount, wide) << depth;
        EXPECT_EQ(header.biSize, 40u);
        EXPECT_EQ(header.biPlanes, 1);
        EXPECT_EQ(header.biCompression, 0u);
        EXPECT_EQ(header.biClrUsed, 1u << depth) << "the original count is kept";
        // biSizeImage is the widened stride times the height. Rows here pad to four bytes, so 11
        // pixels at 4 bits take 8 bytes, and 3 rows make 24.
        EXPECT_EQ(header.biSizeImage, uint32_t(RowStride(width, wide) * height));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // The rows are read back with the widened stride, so the buffer bits now points at
                // must hold the repacked pixels.
                EXPECT_EQ(WideIndex(bits + y * RowStride(width, wide), x, wide), rows[y][x])
                    << "depth " << depth << " at " << x << "," << y;
            }
        }
        std::free(bits);
    }
}

TEST(Normalise, StandardDepthsKeepTheirPixels) {
    // Fields are biSize 12, 3 x 2 pixels, biPlanes 4, 24 bits, biCompression 3 and biSizeImage 1.
    // The depth needs no widening, but the other fields are still rewritten.
    BITMAPINFOHEADER header{12, 3, 2, 4, 24, 3, 1, 0, 0, 0, 0};
    uint8_t* bits = AllocatePixels(3, 2, 24);
    bits[5] = 77;
    uint8_t* before = bits;
    ASSERT_EQ(NormalisePicture(header, bits), kOk);
    // A standard depth keeps the same buffer and its bytes, unlike the packed depths above.
    EXPECT_EQ(bits, before);
    EXPECT_EQ(bits[5], 77);
    // 3 pixels of 3 bytes are 9 bytes, padded to a 12-byte stride; two rows give 24.
    EXPECT_EQ(header.biSizeImage, 24u);
    EXPECT_EQ(header.biSize, 40u);
    EXPECT_EQ(header.biCompression, 0u);
    std::free(bits);
}

// Fake codecs, installed over real codes for one test each.
int g_seenWidth, g_seenHeight, g_seenOption;

int LoadTwoBitWithFrame(const char*, ImageRecord& image, int) {
    image.header = BITMAPINFOHEADER{40, 4, 1, 1, 2, 0, 0, 0, 0, 4, 0};
    image.bits = AllocatePixels(4, 1, 2);
    // Pixels are packed least significant bits first, so the low two bits hold pixel 0. After
    // widening to 4 bits the high nibble comes first, giving bytes 0x01 and 0x23.
    image.bits[0] = 0b11'10'01'00;  // pixels 0, 1, 2, 3
    image.imageCount = 2;
    FrameRecord* frame = NewFrame();
    // A 2 x 1 frame at 5 bits with 32 colours, which Load widens to 8 bits.
    frame->header = BITMAPINFOHEADER{40, 2, 1, 1, 5, 0, 0, 0, 0, 32, 0};
    frame->bits = AllocatePixels(2, 1, 5);
    // The low five bits give pixel 0 the value 31. Pixel 1 starts at bit 5 and its other bits are
    // in the next byte, so it reads 0.
    frame->bits[0] = 0b000'11111;  // pixels 31, 0
    frame->owner = &image;
    image.firstFrame = frame;
    image.state = Complete;
    return kOk;
}

// Makes pixels and a frame and then reports kDamaged, so Load must discard them while keeping the
// 4 x 4 header.
int LoadThenFail(const char*, ImageRecord& image, int) {
    image.header = BITMAPINFOHEADER{40, 4, 4, 1, 8, 0, 0, 0, 0, 256, 0};
    image.bits = AllocatePixels(4, 4, 8);
    image.firstFrame = NewFrame();
    image.state = Complete;
    return kDamaged;
}

// Pixels, a frame and a sequence, then an exception: the guard must free them.
void FillThenThrow(ImageRecord& image, bool outOfMemory) {
    image.header = BITMAPINFOHEADER{40, 4, 4, 1, 8, 0, 0, 0, 0, 256, 0};
    image.state = InfoRead;
    image.bits = AllocatePixels(4, 4, 8);
    image.firstFrame = NewFrame();
    image.firstFrame->owner = &image;
    image.sequence = static_cast<int32_t*>(std::calloc(2, sizeof(int32_t)));
    image.sequenceLength = 2;
    image.imageCount = 2;
    // The test that uses both cases expects bad_alloc to come back as kNoMemory and any other
    // exception as kOtherFailure.
    if (outOfMemory) throw std::bad_alloc();
    throw std::runtime_error("inside a codec");
}
int LoadThrowing(const char*, ImageRecord& image, int) {
    FillThenThrow(image, false);
    return kOk;
}
int LoadOutOfMemory(const char*, ImageRecord& image, int) {
    FillThenThrow(image, true);
    return kOk;
}

// The state a failed load must leave: back to InfoRead, with null pointers and zero counts.
void ExpectNothingLeft(const ImageRecord& image) {
    EXPECT_EQ(image.state, InfoRead);
    EXPECT_EQ(image.bits, nullptr);
    EXPECT_EQ(image.firstFrame, nullptr);
    EXPECT_EQ(image.sequence, nullptr);
    EXPECT_EQ(image.sequenceLength, 0);
    EXPECT_EQ(image.imageCount, 0);
}
// Records the size and option that are in the header when the codec is called, then fails so that
// no picture is kept.
int LoadRecordingRequest(const char*, ImageRecord& image, int option) {
    g_seenWidth = image.header.biWidth;
    g_seenHeight = image.header.biHeight;
    g_seenOption = option;
    return kDamaged;
}

class ImgFileWithFakeCodec : public ::testing::Test {
  protected:
    // Passes an empty entry for each code these tests override.
    void TearDown() override {
        for (int code : {kFormatBmp, kFormatJpeg, kFormatTga})
            OverrideCodecForTesting(code, {});
    }
};

TEST_F(ImgFileWithFakeCodec, LoadWidensTheRecordAndEveryFrame) {
    OverrideCodecForTesting(kFormatTga, {LoadTwoBitWithFrame, nullptr});
    CImgFile file;
    ASSERT_EQ(file.Load("picture.tga"), kOk);
    // Both bit counts keep the depth the codec produced, 2, while the header now says 4.
    EXPECT_EQ(file.loadedBitCount, 2);
    EXPECT_EQ(file.sourceBitCount, 2);
    EXPECT_EQ(file.image.header.biBitCount, 4);
    // 4 pixels at 4 bits are 2 bytes, padded to a 4-byte stride.
    EXPECT_EQ(file.image.header.biSizeImage, 4u);
    EXPECT_EQ(file.image.bits[0], 0x01);
    EXPECT_EQ(file.image.bits[1], 0x23);
    EXPECT_EQ(file.image.formatCode, kFormatTga);
    const FrameRecord* frame = file.image.firstFrame;
    // The frame is widened too, from 5 to 8 bits.
    EXPECT_EQ(frame->header.biBitCount, 8);
    EXPECT_EQ(frame->bits[0], 31);
    EXPECT_EQ(frame->bits[1], 0);
}

TEST_F(ImgFileWithFakeCodec, AFailedLoadKeepsTheHeaderWithoutPixels) {
    OverrideCodecForTesting(kFormatTga, {LoadThenFail, nullptr});
    CImgFile file;
    EXPECT_EQ(file.Load("picture.tga"), kDamaged);
    // The header survives, so biWidth is still 4; the pixels and frames do not.
    EXPECT_EQ(file.image.state, InfoRead);
    EXPECT_EQ(file.image.bits, nullptr);
    EXPECT_EQ(file.image.firstFrame, nullptr);
    EXPECT_EQ(file.image.header.biWidth, 4);
}

TEST_F(ImgFileWithFakeCodec, ExceptionsBecomeResultCodesAndLeaveNothing) {
    OverrideCodecForTesting(kFormatTga, {LoadThrowing, nullptr});
    CImgFile file;
    EXPECT_EQ(file.Load("picture.tga"), kOtherFailure);
    ExpectNothingLeft(file.image);
    EXPECT_EQ(file.image.header.biWidth, 4);
    // The same object loads again and fails in another way, so cleanup must also work after an
    // earlier failure.
    OverrideCodecForTesting(kFormatTga, {LoadOutOfMemory, nullptr});
    EXPECT_EQ(file.Load("picture.tga"), kNoMemory);
    ExpectNothingLeft(file.image);
}

// Loaders that fail after they made pixels, frames or a sequence: the one
// guard in CImgFile::Load drops all of it and keeps the header.
TEST(ImgFile, AFailedLoadLeavesTheHeaderAndNoPictures) {
    test::GifBytes gif;
    gif.screenWidth = 2;
    test::GifImage frame;
    frame.width = 2;
    frame.indices = {0, 1};
    frame.localTable = {0x000000, 0xFFFFFF};
    gif.images = {frame, frame, frame};
    gif.images[2].localTable.clear();  // and no global table: the third frame has no colours

    test::IconImageBytes icon;
    icon.depth = 1;
    icon.palette = {0x000000, 0xFFFFFF};
    icon.pixels = {1};
    std::vector<uint8_t> cutIcon = icon.build();
    cutIcon.resize(cutIcon.size() - 1);  // its mask one byte short
    const std::vector<uint8_t> iconChunk =
        test::RiffChunk("icon", test::IconFileBytes(1, {icon.build(), icon.build()}));

    test::BmpBytes bmp;
    bmp.width = 4;
    bmp.height = 4;
    bmp.bitCount = 24;
    // 4 pixels of 3 bytes are 12, padded to 16 bytes per row; 4 rows give 64.
    bmp.pixels.assign(16 * 4, 0x40);
    std::vector<uint8_t> cutBmp = bmp.build();
    cutBmp.resize(cutBmp.size() - 20);  // the last rows cut short

    // Each file is loaded by its extension. The .ani sequence names picture 5 while its icon chunk
    // holds two pictures. The cut .bmp gives kFileError, not kDamaged.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        int result;
    } cases[] = {
        {"third-frame-without-colours.gif", gif.build(), kDamaged},
        {"second-entry-cut.ico", test::IconFileBytes(1, {icon.build(), cutIcon}), kDamaged},
        {"sequence-past-the-pictures.ani",
         test::AniFileBytes(
             {test::AnihChunk(2, 3, 10, 1), test::WordsChunk("seq ", {1, 0, 5}), iconChunk}),
         kDamaged},
        {"rows-cut.bmp", cutBmp, kFileError},
    };
    const test::ScratchDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteBytes(dir.file(c.name), c.bytes);
        CImgFile file;
        EXPECT_EQ(file.Load(dir.file(c.name).c_str()), c.result);
        ExpectNothingLeft(file.image);
        EXPECT_GT(file.image.header.biWidth, 0) << "the header as read stays";
    }
}

TEST_F(ImgFileWithFakeCodec, OnlyJpegGetsTheWantedSizeAndOption) {
    OverrideCodecForTesting(kFormatJpeg, {LoadRecordingRequest, nullptr});
    OverrideCodecForTesting(kFormatTga, {LoadRecordingRequest, nullptr});
    CImgFile file;
    // Only the JPEG call may see these values; the TGA call below finds zeros in the header and in
    // the option. The upper-case .JPG is still matched.
    file.decodeWidth = 80;
    file.decodeHeight = 66;
    file.decodeOption = 25;
    EXPECT_EQ(file.Load("photo.JPG"), kDamaged);
    EXPECT_EQ(g_seenWidth, 80);
    EXPECT_EQ(g_seenHeight, 66);
    EXPECT_EQ(g_seenOption, 25);
    EXPECT_EQ(file.Load("picture.tga"), kDamaged);
    EXPECT_EQ(g_seenWidth, 0);
    EXPECT_EQ(g_seenHeight, 0);
    EXPECT_EQ(g_seenOption, 0);
}

TEST(ImgFile, UnknownExtensionLoadsNothingAndSucceeds) {
    CImgFile file;
    // An extension that matches no codec is not an error: Load stores the path and leaves the
    // record Empty.
    EXPECT_EQ(file.Load("archive.tar.gz"), kOk);
    EXPECT_EQ(file.image.state, Empty);
    EXPECT_EQ(file.image.formatCode, 0);
    EXPECT_EQ(file.path, "archive.tar.gz");
}

TEST(ImgFile, CodesWithoutALoaderOrSaverAnswerSeven) {
    // Every code listed, including the large and negative ones, gives kNoCodec from both Load and
    // Save.
    for (int code : {9, 11, 12, 17, 23, 27, 32, 33, 0x10000, -2}) {
        CImgFile file;
        EXPECT_EQ(file.Load("anything", code), kNoCodec) << code;
        EXPECT_EQ(file.Save("anything", code), kNoCodec) << code;
    }
}

TEST(ImgFile, SavingAsGifAnswersSevenAndLeavesTheRecord) {
    test::ScratchDir dir;
    test::BmpBytes bmp;
    bmp.width = 2;
    bmp.height = 2;
    bmp.bitCount = 24;
    bmp.pixels = std::vector<uint8_t>(16, 0x40);
    test::WriteBytes(dir.file("a.bmp"), bmp.build());
    CImgFile file;
    ASSERT_EQ(file.Load(dir.file("a.bmp").c_str()), kOk);
    const ImageRecord before = file.image;
    EXPECT_EQ(file.Save(dir.file("a.gif").c_str(), kFormatGif), kNoCodec);
    // Compares the whole record byte by byte, pointers included, so a refused save must change no
    // field.
    EXPECT_EQ(std::memcmp(&before, &file.image, sizeof before), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file("a.gif")));
}

TEST(ImgFile, ResetEmptiesTheRecord) {
    test::ScratchDir dir;
    test::BmpBytes bmp;
    bmp.bitCount = 1;
    bmp.pixels = {0x80, 0, 0, 0};
    bmp.palette = {0, 0xFFFFFF};
    test::WriteBytes(dir.file("a.bmp"), bmp.build());
    CImgFile file;
    ASSERT_EQ(file.Load(dir.file("a.bmp").c_str()), kOk);
    ASSERT_EQ(file.image.state, Complete);
    // Reset returns the record to Empty and clears loadedBitCount, while record still points at
    // the embedded image.
    file.Reset();
    EXPECT_EQ(file.image.state, Empty);
    EXPECT_EQ(file.image.bits, nullptr);
    EXPECT_EQ(file.loadedBitCount, 0);
    EXPECT_EQ(file.record, &file.image);
}

}  // namespace
}  // namespace pelora
