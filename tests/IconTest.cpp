// The icon and cursor readers on small files built here.
#include <gtest/gtest.h>

#include "image/FormatCode.h"
#include "image/ImgFile.h"
#include "image/ResultCode.h"
#include "tests/support/IconBytes.h"
#include "tests/support/PixelProbe.h"
#include "tests/support/TestFiles.h"

namespace pelora {
namespace {

using test::IconFileBytes;
using test::IconImageBytes;

// Writes the bytes under the given file name in a fresh scratch directory and loads them. The
// extension matters: the cursor test shows that it must agree with the type in the directory
// header.
int LoadFileBytes(const std::vector<uint8_t>& bytes, const char* name, CImgFile& file) {
    test::ScratchDir dir;
    const std::string path = dir.file(name);
    test::WriteBytes(path, bytes);
    return file.Load(path.c_str());
}

// Reads one pixel of a frame through the frame's own header, palette, bits and colour masks.
uint32_t FramePixel(const FrameRecord& f, int x, int y) {
    return test::PixelAt(f.header, f.palette, f.bits, f.redMask, f.greenMask, f.blueMask,
                         f.alphaMask, x, y);
}

// Builds an indexed picture with a full table of 2^depth colours and pixel values that cycle
// through it. Palette entry i is i * 0x0F0E0D mod 0xFFFFFF, so entry 1 is 0x0F0E0D. Pixel i is (7i
// + 3) mod 2^depth, so at depth 4 the pixels start 3, 10, 1, 8.
IconImageBytes Indexed(int width, int height, int depth) {
    IconImageBytes image;
    image.width = width;
    image.height = height;
    image.depth = depth;
    for (int i = 0; i < (1 << depth); ++i)
        image.palette.push_back(uint32_t(i * 0x0F0E0D % 0xFFFFFF));
    for (int i = 0; i < width * height; ++i)
        image.pixels.push_back(uint32_t((i * 7 + 3) % (1 << depth)));
    return image;
}

TEST(IconReader, FirstEntryIsTheRecordAndFurtherEntriesAreFrames) {
    const IconImageBytes small = Indexed(16, 16, 4);
    const IconImageBytes large = Indexed(32, 32, 8);
    CImgFile file;
    // The first argument of IconFileBytes is the directory's type field: 1 here for an icon, 2 for
    // a cursor in the next test.
    ASSERT_EQ(LoadFileBytes(IconFileBytes(1, {small.build(), large.build()}), "two.ico", file),
              kOk);
    const ImageRecord& image = file.image;
    EXPECT_EQ(image.kind, Raster);
    EXPECT_EQ(image.formatCode, kFormatIcon);
    EXPECT_EQ(image.imageCount, 2);
    EXPECT_EQ(image.header.biWidth, 16);
    EXPECT_EQ(image.header.biHeight, 16);
    EXPECT_EQ(image.header.biBitCount, 4);
    EXPECT_EQ(image.header.biClrUsed, 16u);
    // Rows are stored bottom-up, as in a bitmap.
    EXPECT_EQ(image.bottomUp, 1);
    EXPECT_EQ(image.sequence, nullptr);
    // All 256 pixels of the 16x16 record must read as their palette colour, made opaque.
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(test::PixelAt(image, i % 16, i / 16),
                  0xFF000000u | small.palette[small.pixels[size_t(i)]]);
    }
    const FrameRecord* frame = image.firstFrame;
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->next, nullptr);
    // The frame is the second entry: index 1, with a pointer back to the record that holds it.
    EXPECT_EQ(frame->index, 1);
    EXPECT_EQ(frame->owner, &image);
    EXPECT_EQ(frame->header.biWidth, 32);
    EXPECT_EQ(frame->header.biHeight, 32);
    EXPECT_EQ(frame->header.biBitCount, 8);
    EXPECT_EQ(frame->transparentColour, kNoTransparentColour);
    // Checks every 37th of the 1024 pixels of the 32x32 frame.
    for (int i = 0; i < 1024; i += 37) {
        EXPECT_EQ(FramePixel(*frame, i % 32, i / 32),
                  0xFF000000u | large.palette[large.pixels[size_t(i)]]);
    }
}

TEST(IconReader, CursorsLoadAsCursorsAndTheTypesAreNotMixed) {
    const std::vector<uint8_t> picture = Indexed(2, 2, 1).build();
    CImgFile cursor;
    ASSERT_EQ(LoadFileBytes(IconFileBytes(2, {picture}), "arrow.cur", cursor), kOk);
    EXPECT_EQ(cursor.image.formatCode, kFormatCursor);
    CImgFile wrong;
    // Type 2 under a .ico name and type 1 under a .cur name are both refused, so the extension and
    // the type must agree.
    EXPECT_EQ(LoadFileBytes(IconFileBytes(2, {picture}), "arrow.ico", wrong), kWrongFormat);
    EXPECT_EQ(LoadFileBytes(IconFileBytes(1, {picture}), "arrow.cur", wrong), kWrongFormat);
}

// Masked pixels are drawn as on a white background: their bits are inverted.
TEST(IconReader, MaskedPixelsAreInvertedAtEveryDepth) {
    struct Case {
        int depth;
        uint32_t value;     // the stored pixel
        uint32_t expected;  // what a masked pixel reads as
    };
    // Masked pixels are inverted at every depth. At 1, 4 and 8 bits a 0 becomes the all-ones index
    // 1, 15 or 255, and 5 becomes 10. At 16 bits 0 becomes 0x7FFF, with the top bit left clear. At
    // 24 bits 0x123456 becomes 0xEDCBA9. At 32 bits the colour bytes are inverted and the 0x80
    // alpha byte is kept.
    for (const Case& c :
         {Case{1, 0, 1}, Case{4, 0, 15}, Case{4, 5, 10}, Case{8, 0, 255}, Case{16, 0x0000, 0x7FFF},
          Case{24, 0x123456, 0xEDCBA9}, Case{32, 0x80123456, 0x80EDCBA9}}) {
        IconImageBytes image;
        image.width = 3;
        image.height = 2;
        image.depth = c.depth;
        if (c.depth <= 8) {
            // Identity palettes make each stored value its own index, so the raw bits can be
            // compared directly.
            for (int i = 0; i < (1 << c.depth); ++i)
                image.palette.push_back(uint32_t(i));
        }
        image.pixels.assign(6, c.value);
        // Mask flags in row-major order from the top row.
        image.masked = {false, true, false, true, true, false};
        CImgFile file;
        ASSERT_EQ(LoadFileBytes(IconFileBytes(1, {image.build()}), "mask.ico", file), kOk)
            << c.depth;
        const int32_t stride = RowStride(3, c.depth);
        for (int i = 0; i < 6; ++i) {
            const int x = i % 3, y = i / 3;
            // The buffer is bottom-up, so top row y = 0 is the second stored row. For example, y =
            // 0 starts one stride into the buffer.
            const uint8_t* row = file.image.bits + size_t(1 - y) * size_t(stride);
            uint32_t got = 0;
            switch (c.depth) {
                case 1:
                    // At 1 bit the leftmost pixel is the byte's high bit.
                    got = row[0] >> (7 - x) & 1;
                    break;
                case 4:
                    // At 4 bits even x is the high nibble and odd x the low one.
                    got = row[x / 2] >> (x % 2 == 0 ? 4 : 0) & 15;
                    break;
                case 8:
                    got = row[x];
                    break;
                default:
                    // At 16, 24 and 32 bits the pixel's bytes are read little-endian.
                    for (int b = 0; b < c.depth / 8; ++b)
                        got |= uint32_t(row[x * c.depth / 8 + b]) << (8 * b);
            }
            EXPECT_EQ(got, image.masked[size_t(i)] ? c.expected : c.value)
                << c.depth << " pixel " << i;
        }
    }
}

TEST(IconReader, BlackMaskedPixelsOfAFourBitIconBecomeIndexFifteen) {
    IconImageBytes image = Indexed(4, 1, 4);
    image.pixels = {0, 0, 3, 0};
    image.masked = {true, false, false, true};
    CImgFile file;
    ASSERT_EQ(LoadFileBytes(IconFileBytes(1, {image.build()}), "black.ico", file), kOk);
    // The 4-bit pixels {0, 0, 3, 0} with the first and last masked become {15, 0, 3, 15}. Packed
    // two per byte with the high nibble first, that gives 0xF0 and 0x3F.
    EXPECT_EQ(file.image.bits[0], 0xF0);
    EXPECT_EQ(file.image.bits[1], 0x3F);
}

// An 8-bit image whose entry names two colours supplies a two-entry table. The record still
// reports 256 colours used, and indices 1 and 0 read as the two given colours.
TEST(IconReader, ColourCountLimitsTheCopiedTable) {
    IconImageBytes image = Indexed(2, 1, 8);
    image.colourCount = 2;
    image.palette = {0x112233, 0x445566};
    image.pixels = {1, 0};
    CImgFile file;
    ASSERT_EQ(LoadFileBytes(IconFileBytes(1, {image.build()}), "two.ico", file), kOk);
    EXPECT_EQ(file.image.header.biClrUsed, 256u);
    EXPECT_EQ(test::PixelAt(file.image, 0, 0), 0xFF445566u);
    EXPECT_EQ(test::PixelAt(file.image, 1, 0), 0xFF112233u);
}

// Damaged directories and images: a result code, nothing read outside the file.
TEST(IconReader, DamagedFilesAreRefused) {
    const std::vector<uint8_t> good =
        IconFileBytes(1, {Indexed(4, 4, 4).build(), Indexed(2, 2, 1).build()});
    // Returns a copy of the good file with `bytes` written over it from offset `at`.
    auto with = [&](size_t at, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> out = good;
        for (size_t i = 0; i < bytes.size(); ++i)
            out[at + i] = bytes[i];
        return out;
    };
    // The directory header is 6 bytes and each entry is 16, so with two entries the first image
    // starts at 38 and the second entry at 22. Within an entry, offset 8 holds the image size and
    // offset 12 its file offset. Within the bitmap header, offset 4 is the width and offset 14 the
    // bit count.
    const size_t firstImage = 6 + 32;
    const size_t secondEntry = 6 + 16;
    std::vector<uint8_t> png = good;
    const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::copy(signature, signature + 8, png.begin() + long(firstImage));
    IconImageBytes tooManyColours = Indexed(2, 2, 1);
    tooManyColours.colourCount = 3;
    IconImageBytes depth15 = Indexed(1, 1, 8);
    depth15.depth = 15;
    depth15.palette.clear();

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int result;
    };
    const std::vector<Case> cases = {
        {"shorter than a directory entry", std::vector<uint8_t>(good.begin(), good.begin() + 21),
         kWrongFormat},
        {"reserved field set", with(0, {1}), kWrongFormat},
        {"no images", with(4, {0, 0}), kDamaged},
        {"directory past the end", with(4, {0xFF, 0x00}), kDamaged},
        {"offset 0", with(6 + 12, {0, 0, 0, 0}), kDamaged},
        {"size 0", with(6 + 8, {0, 0, 0, 0}), kDamaged},
        {"offset past the end", with(secondEntry + 12, {0xF0, 0xFF, 0, 0}), kDamaged},
        {"size past the end", with(secondEntry + 8, {0xF0, 0xFF, 0, 0}), kDamaged},
        {"size too small for the bitmaps", with(6 + 8, {60, 0, 0, 0}), kDamaged},
        {"PNG image", png, kDamaged},
        {"header size not 40", with(firstImage, {12}), kDamaged},
        {"negative width", with(firstImage + 4, {0xFF, 0xFF, 0xFF, 0xFF}), kDamaged},
        {"colour count above the depth", IconFileBytes(1, {tooManyColours.build()}), kDamaged},
        {"15-bit pixels", IconFileBytes(1, {depth15.build()}), kDamaged},
        {"2-bit pixels", with(firstImage + 14, {2}), kDamaged},
        {"huge width", with(firstImage + 4, {0xFF, 0xFF, 0xFF, 0x7F}), kDamaged},
    };
    for (const Case& c : cases) {
        CImgFile file;
        EXPECT_EQ(LoadFileBytes(c.bytes, "damaged.ico", file), c.result) << c.name;
        // No refused case may leave pixels or frames allocated.
        EXPECT_EQ(file.image.bits, nullptr) << c.name;
        EXPECT_EQ(file.image.firstFrame, nullptr) << c.name;
    }
}

// Entries may all name the same image data: the pictures of one file share
// one picture's memory limit.
TEST(IconReader, RepeatedEntriesCannotPassThePixelMemoryLimit) {
    const std::vector<uint8_t> picture = Indexed(64, 64, 8).build();
    std::vector<uint8_t> bytes = IconFileBytes(1, std::vector<std::vector<uint8_t>>(8, picture));
    // Every entry points at the first image.
    for (size_t i = 1; i < 8; ++i) {
        // Copies entry 0's offset field (entry bytes 12 to 15) into entry i, so all eight entries
        // name the same image data.
        std::copy(bytes.begin() + 6 + 12, bytes.begin() + 6 + 16,
                  bytes.begin() + long(6 + 16 * i + 12));
    }
    const size_t limit = PixelMemoryLimit();
    // A 64-pixel 8-bit row takes 64 bytes, so the limit is 64 * 64 * 5 = 20480 bytes. That is room
    // for about five copies of the picture, not eight.
    SetPixelMemoryLimit(size_t(RowStride(64, 8)) * 64 * 5);
    CImgFile limited;
    const int result = LoadFileBytes(bytes, "repeated.ico", limited);
    // The limit is restored before any expectation is checked, so later tests run with the usual
    // limit even if this one fails.
    SetPixelMemoryLimit(limit);
    EXPECT_EQ(result, kNoMemory);
    EXPECT_EQ(limited.image.firstFrame, nullptr);
    CImgFile unlimited;
    ASSERT_EQ(LoadFileBytes(bytes, "repeated.ico", unlimited), kOk);
    EXPECT_EQ(unlimited.image.imageCount, 8);
}

}  // namespace
}  // namespace pelora
