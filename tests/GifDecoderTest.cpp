// The GIF decoder on small files built here, each showing one rule.
#include <gtest/gtest.h>

#include <cstring>

#include "image/ImgFile.h"
#include "image/ResultCode.h"
#include "image/codecs/Gif.h"
#include "tests/support/GifBytes.h"
#include "tests/support/PixelProbe.h"
#include "tests/support/TestFiles.h"

namespace pelora {
namespace {

using test::GifBytes;
using test::GifImage;

// Index 0 is red, 2 blue and 3 white; the tests below rely on this order, for instance for the
// colour a transparent index 2 turns into and for index 0 as the colour of undecoded pixels.
const std::vector<uint32_t> kFourColours = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};

// Writes the bytes to a scratch file named picture.gif and returns the result code of loading it
// by path; the caller's CImgFile keeps whatever the load filled in.
int LoadGifBytes(const std::vector<uint8_t>& bytes, CImgFile& file) {
    test::ScratchDir dir;
    const std::string path = dir.file("picture.gif");
    test::WriteBytes(path, bytes);
    return file.Load(path.c_str());
}

// PixelAt gives 0xAARRGGBB and palette pixels come back fully opaque, so expected table colours
// get alpha 0xFF: 0xFF0000 becomes 0xFFFF0000.
uint32_t Opaque(uint32_t rgb) {
    return 0xFF000000u | rgb;
}

// Reads through the frame's own header, palette and masks, because a frame can have a different
// depth and palette from the record.
uint32_t FramePixel(const FrameRecord& f, int x, int y) {
    return test::PixelAt(f.header, f.palette, f.bits, f.redMask, f.greenMask, f.blueMask,
                         f.alphaMask, x, y);
}

// The indices are one per pixel in row-major order, width times height of them; all other GifImage
// fields keep their defaults.
GifImage Picture(int width, int height, std::vector<uint8_t> indices) {
    GifImage image;
    image.width = width;
    image.height = height;
    image.indices = std::move(indices);
    return image;
}

// Four table entries give a two-bit code size, which loadedBitCount reports, while the stored
// pixels use four bits each; a single picture has no frame chain.
TEST(GifDecoder, FourEntryTableGivesTwoBitsWidenedToFour) {
    GifBytes gif;
    gif.screenWidth = 5;
    gif.screenHeight = 2;
    gif.globalTable = kFourColours;
    gif.images = {Picture(5, 2, {0, 1, 2, 3, 0, 3, 2, 1, 0, 3})};
    CImgFile file;
    ASSERT_EQ(LoadGifBytes(gif.build(), file), kOk);
    const ImageRecord& image = file.image;
    EXPECT_EQ(file.loadedBitCount, 2);
    EXPECT_EQ(image.header.biBitCount, 4);
    EXPECT_EQ(image.kind, Raster);
    EXPECT_EQ(image.imageCount, 1);
    EXPECT_EQ(image.firstFrame, nullptr);
    EXPECT_EQ(image.compression, kCompressionGifLzw);
    EXPECT_EQ(image.header.biClrUsed, 4u);
    EXPECT_EQ(image.sourceWidth, 5);
    EXPECT_EQ(image.sourceHeight, 2);
    // i % 5 and i / 5 turn the flat index into x and y: i = 7 is pixel (2, 1), index 2, blue.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(test::PixelAt(image, i % 5, i / 5),
                  Opaque(kFourColours[gif.images[0].indices[i]]))
            << i;
    }
}

// Width 13 keeps rows from ending on a byte boundary at the low depths, and the table has exactly
// 2^bits entries for each depth.
TEST(GifDecoder, EveryDepthPacksIndicesAsTheRecordExpects) {
    for (int bits = 1; bits <= 8; ++bits) {
        GifBytes gif;
        gif.screenWidth = 13;
        gif.screenHeight = 3;
        // Each entry gets a different colour, so any misplaced index shows up as a wrong colour.
        for (int i = 0; i < (1 << bits); ++i)
            gif.globalTable.push_back(uint32_t(i * 0x010203 + 7));
        std::vector<uint8_t> indices;
        // (i * 37 + 5) mod 2^bits spreads the indices over the table: at depth 1, pixel 0 gets 5 %
        // 2 = 1.
        for (int i = 0; i < 39; ++i)
            indices.push_back(uint8_t((i * 37 + 5) % (1 << bits)));
        gif.images = {Picture(13, 3, indices)};
        CImgFile file;
        ASSERT_EQ(LoadGifBytes(gif.build(), file), kOk) << bits;
        EXPECT_EQ(file.loadedBitCount, bits);
        for (int i = 0; i < 39; ++i) {
            ASSERT_EQ(test::PixelAt(file.image, i % 13, i / 13),
                      Opaque(gif.globalTable[indices[size_t(i)]]))
                << "depth " << bits << " pixel " << i;
        }
    }
}

// GIF87a with no global table: pixel 0 has index 1, so it must show the second local entry.
TEST(GifDecoder, Gif87aWithOnlyALocalTableUsesIt) {
    GifBytes gif;
    gif.version = "GIF87a";
    gif.screenWidth = 2;
    gif.screenHeight = 1;
    GifImage image = Picture(2, 1, {1, 0});
    image.localTable = {0x102030, 0x405060};
    gif.images = {image};
    CImgFile file;
    ASSERT_EQ(LoadGifBytes(gif.build(), file), kOk);
    EXPECT_EQ(test::PixelAt(file.image, 0, 0), Opaque(0x405060));
    EXPECT_EQ(test::PixelAt(file.image, 1, 0), Opaque(0x102030));
}

TEST(GifDecoder, InterlacedRowsLandInTheirPlaces) {
    GifBytes gif;
    gif.screenWidth = 1;
    gif.screenHeight = 10;
    // Entry y has colour y, so the colour read at row y tells which data row was stored there.
    for (int i = 0; i < 16; ++i)
        gif.globalTable.push_back(uint32_t(i));
    GifImage image = Picture(1, 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    image.interlaced = true;
    gif.images = {image};
    const std::vector<uint8_t> bytes = gif.build();
    CImgFile file;
    ASSERT_EQ(LoadGifBytes(bytes, file), kOk);
    for (int y = 0; y < 10; ++y)
        EXPECT_EQ(test::PixelAt(file.image, 0, y), Opaque(uint32_t(y))) << y;

    // The data order is 0, 8, 4, 2, 6, 1, 3, 5, 7, 9: the same stream read
    // without the interlace flag shows it.
    std::vector<uint8_t> flat = bytes;
    // The flags byte of the image descriptor follows 13 header and screen bytes, the 48-byte table
    // and 9 descriptor bytes (separator plus four 16-bit fields); 0x40 is the interlace bit, which
    // 0xBF clears.
    const size_t descriptorFlags = 13 + 3 * 16 + 9;
    ASSERT_EQ(flat[descriptorFlags] & 0x40, 0x40);
    flat[descriptorFlags] &= 0xBF;
    CImgFile plain;
    ASSERT_EQ(LoadGifBytes(flat, plain), kOk);
    // The interlace passes store rows 0 and 8, then 4, then 2 and 6, then the odd rows; read flat,
    // data row k lands on row k.
    const int order[10] = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};
    for (int y = 0; y < 10; ++y) {
        EXPECT_EQ(test::PixelAt(plain.image, 0, y), Opaque(uint32_t(order[y]))) << y;
    }
}

// Only the first two pictures carry control extensions; the second sits at (1, 1) with index 2
// transparent.
TEST(GifDecoder, AnimationChainsFramesWithTheirControlValues) {
    GifBytes gif;
    gif.screenWidth = 4;
    gif.screenHeight = 3;
    gif.globalTable = kFourColours;
    GifImage first = Picture(4, 3, {0, 1, 2, 3, 3, 2, 1, 0, 0, 0, 1, 1});
    first.control = true;
    first.delay = 0;
    first.disposal = kDisposeToBackground;
    GifImage second = Picture(2, 2, {3, 3, 3, 2});
    second.left = 1;
    second.top = 1;
    second.control = true;
    second.delay = 7;
    second.disposal = kDisposeToPrevious;
    second.transparentIndex = 2;
    GifImage third = Picture(1, 1, {1});  // no extension: the previous values hold
    gif.images = {first, second, third};
    CImgFile file;
    ASSERT_EQ(LoadGifBytes(gif.build(), file), kOk);
    const ImageRecord& image = file.image;
    EXPECT_EQ(image.kind, Animation);
    // imageCount here is one more than the number of frames: three frames give 4, and six give 7
    // in the memory-limit test.
    EXPECT_EQ(image.imageCount, 4);
    ASSERT_EQ(image.sequenceLength, 3);
    EXPECT_EQ(std::vector<int32_t>(image.sequence, image.sequence + 3),
              (std::vector<int32_t>{1, 2, 3}));

    const FrameRecord* f1 = image.firstFrame;
    ASSERT_NE(f1, nullptr);
    const FrameRecord* f2 = f1->next;
    ASSERT_NE(f2, nullptr);
    const FrameRecord* f3 = f2->next;
    ASSERT_NE(f3, nullptr);
    EXPECT_EQ(f3->next, nullptr);
    EXPECT_EQ(f1->index, 1);
    EXPECT_EQ(f2->index, 2);
    EXPECT_EQ(f3->index, 3);
    EXPECT_EQ(f2->prev, f1);
    EXPECT_EQ(f3->owner, &image);
    // A delay of 7 in the file comes out as 70, and a delay of 0 as 100; the third frame has no
    // extension and repeats 70 from the second.
    EXPECT_EQ(f1->delay, 100) << "delay 0 plays as 100 ms";
    EXPECT_EQ(f2->delay, 70);
    EXPECT_EQ(f3->delay, 70);
    EXPECT_EQ(f1->disposal, kDisposeToBackground);
    EXPECT_EQ(f2->disposal, kDisposeToPrevious);
    EXPECT_EQ(f1->transparentColour, kNoTransparentColour);
    // The transparent index 2 is reported as its colour, kFourColours[2], rather than as an index.
    EXPECT_EQ(f2->transparentColour, 0x0000FFu);
    EXPECT_EQ(f2->left, 1);
    EXPECT_EQ(f2->top, 1);
    // Pixel (1, 1) of the second picture has the transparent index yet still reads as opaque blue:
    // transparency is given only by transparentColour.
    EXPECT_EQ(FramePixel(*f2, 1, 1), Opaque(kFourColours[2]));

    // The record is a copy of the first frame.
    EXPECT_EQ(image.header.biWidth, 4);
    EXPECT_EQ(image.header.biHeight, 3);
    EXPECT_EQ(std::memcmp(image.palette, f1->palette, sizeof image.palette), 0);
    // RowStride(4, 4) is one row of four pixels at four bits, times three rows, so the whole first
    // frame is compared.
    EXPECT_EQ(std::memcmp(image.bits, f1->bits, size_t(RowStride(4, 4)) * 3), 0);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(test::PixelAt(image, i % 4, i / 4),
                  Opaque(kFourColours[first.indices[size_t(i)]]));
    }
}

// The first picture uses the two-entry global table and the second a 256-entry local one; both
// frames are stored at 8 bits, and the record still shows the first picture, where index 1 is
// white.
TEST(GifDecoder, FramesShareADepthThatHoldsTheLargestLocalTable) {
    GifBytes gif;
    gif.screenWidth = 3;
    gif.screenHeight = 1;
    gif.globalTable = {0x000000, 0xFFFFFF};
    GifImage small = Picture(3, 1, {1, 0, 1});
    GifImage wide = Picture(3, 1, {200, 17, 255});
    for (int i = 0; i < 256; ++i)
        wide.localTable.push_back(uint32_t(i) << 8);
    gif.images = {small, wide};
    CImgFile file;
    ASSERT_EQ(LoadGifBytes(gif.build(), file), kOk);
    const FrameRecord* second = file.image.firstFrame->next;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->header.biBitCount, 8);
    EXPECT_EQ(FramePixel(*second, 0, 0), Opaque(200u << 8));
    EXPECT_EQ(FramePixel(*second, 1, 0), Opaque(17u << 8));
    EXPECT_EQ(FramePixel(*second, 2, 0), Opaque(255u << 8));
    EXPECT_EQ(test::PixelAt(file.image, 0, 0), Opaque(0xFFFFFF));
}

// How the file ends: a trailer, an unknown byte, or nothing after the image
// all load; a file cut inside the image data is damaged.
TEST(GifDecoder, EndsOfFile) {
    GifBytes gif;
    gif.screenWidth = 2;
    gif.screenHeight = 2;
    gif.globalTable = kFourColours;
    gif.images = {Picture(2, 2, {3, 2, 1, 0})};
    // Without a trailer the bytes end with the data's zero-length block terminator: cut drops that
    // terminator and one data byte, and noTerminator drops only the terminator.
    gif.trailer = false;
    const std::vector<uint8_t> bare = gif.build();

    std::vector<uint8_t> unknownByte = bare;
    unknownByte.insert(unknownByte.end(), {0x99, 0x01, 0x02});
    std::vector<uint8_t> cut(bare.begin(), bare.end() - 2);
    std::vector<uint8_t> noTerminator(bare.begin(), bare.end() - 1);

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int result;
    };
    for (const Case& c : {Case{"no trailer", bare, kOk}, Case{"unknown byte", unknownByte, kOk},
                          Case{"cut in the data", cut, kDamaged},
                          Case{"no block terminator", noTerminator, kDamaged}}) {
        CImgFile file;
        EXPECT_EQ(LoadGifBytes(c.bytes, file), c.result) << c.name;
        if (c.result == kOk) {
            // Index 3 at (0, 0) is white and index 0 at (1, 1) is red.
            EXPECT_EQ(test::PixelAt(file.image, 0, 0), Opaque(0xFFFFFF)) << c.name;
            EXPECT_EQ(test::PixelAt(file.image, 1, 1), Opaque(0xFF0000)) << c.name;
        } else {
            EXPECT_EQ(file.image.bits, nullptr) << c.name;
            EXPECT_NE(file.image.state, Complete) << c.name;
        }
    }
}

TEST(GifDecoder, StructuralDamageIsRefusedWithTwo) {
    GifBytes good;
    good.screenWidth = 2;
    good.screenHeight = 1;
    good.globalTable = kFourColours;
    good.images = {Picture(2, 1, {0, 1})};

    GifBytes zeroScreen = good;
    zeroScreen.screenWidth = 0;
    GifBytes zeroImage = good;
    zeroImage.images[0].width = 0;
    GifBytes noTable = good;
    noTable.globalTable.clear();
    GifBytes noImage = good;
    noImage.images.clear();
    // Byte 3 is the first version digit, 8 in GIF87a and GIF89a; headerOnly puts it back and keeps
    // only the 13 header and screen bytes, so a valid signature is followed by nothing.
    std::vector<uint8_t> badSignature = good.build();
    badSignature[3] = '9';
    std::vector<uint8_t> headerOnly(badSignature.begin(), badSignature.begin() + 13);
    headerOnly[3] = '8';

    for (const auto& bytes : {zeroScreen.build(), zeroImage.build(), noTable.build(),
                              noImage.build(), badSignature, headerOnly}) {
        CImgFile file;
        EXPECT_EQ(LoadGifBytes(bytes, file), kDamaged);
        EXPECT_EQ(file.image.bits, nullptr);
        EXPECT_EQ(file.image.firstFrame, nullptr);
    }
}

// Damaged code streams never fail: pixels not reached stay at index 0.
TEST(GifDecoder, DamagedCodeStreamsKeepWhatWasDecoded) {
    GifBytes gif;
    gif.screenWidth = 4;
    gif.screenHeight = 1;
    gif.globalTable = kFourColours;
    gif.images = {Picture(4, 1, {3, 3, 3, 3})};

    GifBytes hugeCodeSize = gif;
    // A minimum code size of 12 still loads, but no pixel is decoded, so all four stay at index 0,
    // red.
    hugeCodeSize.images[0].minCodeSize = 12;
    CImgFile huge;
    ASSERT_EQ(LoadGifBytes(hugeCodeSize.build(), huge), kOk);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(test::PixelAt(huge.image, x, 0), Opaque(0xFF0000));

    // Code 7 right after a clear code extends nothing: decoding stops there.
    std::vector<uint8_t> bytes = gif.build();
    // 13 header and screen bytes, 12 table bytes, the 10-byte descriptor and the code-size byte
    // come first, so data is the length byte of the first sub-block and data + 1 its first code
    // byte.
    const size_t data = 13 + 12 + 10 + 1;
    ASSERT_EQ(bytes[data - 1], 2);
    // 3-bit codes: clear (4), 3, clear (4), then 7.
    bytes[data + 1] = uint8_t(4 | 3 << 3 | (4 & 3) << 6);
    bytes[data + 2] = uint8_t(4 >> 2 | 7 << 1);
    CImgFile stopped;
    ASSERT_EQ(LoadGifBytes(bytes, stopped), kOk);
    EXPECT_EQ(test::PixelAt(stopped.image, 0, 0), Opaque(0xFFFFFF));
    EXPECT_EQ(test::PixelAt(stopped.image, 1, 0), Opaque(0xFF0000));
}

// A few bytes of data can declare many large frames: together they may not
// pass one picture's memory limit.
TEST(GifDecoder, FramesShareOnePicturesMemoryLimit) {
    GifBytes gif;
    gif.screenWidth = 100;
    gif.screenHeight = 100;
    gif.globalTable = kFourColours;
    gif.images.assign(6, Picture(100, 100, std::vector<uint8_t>(10000, 1)));
    const size_t limit = PixelMemoryLimit();
    // The limit is four times 100 rows of RowStride(100, 2) bytes, below what six full frames and
    // the record need. It is restored right after the load, so the unlimited load and later tests
    // run with the old limit.
    SetPixelMemoryLimit(size_t(RowStride(100, 2)) * 100 * 4);
    CImgFile limited;
    const int result = LoadGifBytes(gif.build(), limited);
    SetPixelMemoryLimit(limit);
    EXPECT_EQ(result, kDamaged);
    EXPECT_EQ(limited.image.firstFrame, nullptr);
    CImgFile unlimited;
    ASSERT_EQ(LoadGifBytes(gif.build(), unlimited), kOk);
    EXPECT_EQ(unlimited.image.imageCount, 7);
}

TEST(GifDecoder, SavingAsGifHasNoSaver) {
    GifBytes gif;
    gif.globalTable = kFourColours;
    gif.images = {Picture(1, 1, {2})};
    CImgFile file;
    ASSERT_EQ(LoadGifBytes(gif.build(), file), kOk);
    test::ScratchDir dir;
    // Loading a GIF works, but Save to a .gif path reports kNoCodec.
    EXPECT_EQ(file.Save(dir.file("out.gif").c_str()), kNoCodec);
}

}  // namespace
}  // namespace pelora
