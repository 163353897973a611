// The TIFF saver: what it writes reads back the same through our loader and
// through ImageMagick, JPEG within its loss, and what it refuses.
#include <gtest/gtest.h>

#include <cstdlib>

#include "image/ImgFile.h"
#include "image/ResultCode.h"
#include "image/codecs/Tiff.h"
#include "tests/support/PageCompare.h"
#include "tests/support/PixelProbe.h"
#include "tests/support/TestFiles.h"
#include "tests/support/ToolReference.h"

namespace pelora {
namespace {

// A record (the saver refuses before it reads pixels, so the refusal cases
// below only relabel the depth) with a smooth colour picture (24 bits) or a palette of distinct
// colours and a pattern of indices (1, 4, 8 bits).
struct Picture {
    OwnedRecord owned;
    // Bound to the record that owned holds; owned is declared first, so it is built before this
    // reference is initialised.
    ImageRecord& image = *owned;
    Picture(int32_t width, int32_t height, uint16_t depth) {
        BITMAPINFOHEADER& h = image.header;
        h.biSize = 40;
        h.biWidth = width;
        h.biHeight = height;
        h.biPlanes = 1;
        h.biBitCount = depth;
        // The whole pixel block: one padded row stride for each of the height rows.
        h.biSizeImage = uint32_t(RowStride(width, depth) * height);
        image.bits = AllocatePixels(width, height, depth);
        image.imageCount = 1;
        image.state = Complete;
        image.kind = Raster;
        const int32_t stride = RowStride(width, depth);
        if (depth == 24) {
            SetMasksByDepth(image, 24, false);
            for (int32_t y = 0; y < height; ++y) {
                for (int32_t x = 0; x < width; ++x) {
                    // Rows are stride bytes apart and each pixel takes three bytes, blue first and
                    // red last, as the channel comments below show.
                    uint8_t* p = image.bits + size_t(y) * stride + 3 * size_t(x);
                    // x stays below width, so x * 255 / width never reaches 255 and the cast never
                    // wraps; at x = 36 of 37, blue is 248 and red is 255 - 124 = 131.
                    p[0] = uint8_t(x * 255 / width);        // blue grows to the right
                    p[1] = uint8_t(y * 255 / height);       // green towards the top
                    p[2] = uint8_t(255 - x * 128 / width);  // red falls to the right
                }
            }
            return;
        }
        // Two, sixteen or 256 palette entries for depths 1, 4 and 8.
        const int entries = 1 << depth;
        h.biClrUsed = uint32_t(entries);
        for (int i = 0; i < entries; ++i) {
            // The products wrap in the uint8_t casts, but green, 255 - i, differs for every i up
            // to 255, so no two entries are equal.
            image.palette[i] = RGBQUAD{uint8_t(i * 37), uint8_t(255 - i), uint8_t(i * 101), 0};
        }
        // Every byte of each row, padding included, gets y * 31 + i * 7 cut to eight bits; any
        // byte is a valid set of indices because the palette covers all 1 << depth values.
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t i = 0; i < stride; ++i)
                image.bits[size_t(y) * stride + i] = uint8_t(y * 31 + i * 7);
        }
    }
};

int MaxDistance(const test::RgbaImage& a, const test::RgbaImage& b) {
    // A size mismatch scores 256, above any single channel distance, so both the exact checks and
    // the tolerant ones below fail on it.
    if (a.width != b.width || a.height != b.height) return 256;
    int worst = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        worst = std::max(worst, test::ChannelDistance(a.pixels[i], b.pixels[i]));
    return worst;
}

TEST(TiffSave, EveryDepthReadsBackUnchangedHereAndInImageMagick) {
    test::ScratchDir scratch;
    for (const uint16_t depth : {1, 4, 8, 24}) {
        const Picture picture(37, 23, depth);
        const std::string path = scratch.file("saved" + std::to_string(depth) + ".tif");
        // First option 0; the JPEG tests set it to 1, and the refusal test shows that 2 is
        // rejected.
        const int32_t options[4] = {0, 0, 0, 0};
        ASSERT_EQ(SaveTiff(path.c_str(), picture.image, options), kOk) << depth;

        CImgFile loaded;
        ASSERT_EQ(loaded.Load(path.c_str()), kOk) << depth;
        EXPECT_EQ(loaded.image.header.biBitCount, depth);
        // The same compression value for every depth, and the same one the palette test expects
        // when JPEG is asked of a palette picture.
        EXPECT_EQ(loaded.image.compression, 15);
        const test::RgbaImage source = test::ToRgba(picture.image);
        EXPECT_EQ(MaxDistance(test::ToRgba(loaded.image), source), 0) << depth;

        test::RgbaImage reference;
        // A second, independent decoder must also see exactly the source colours.
        ASSERT_TRUE(test::DecodeWithImageMagick(path, 0, reference)) << depth;
        EXPECT_EQ(MaxDistance(reference, source), 0) << depth;
    }
}

TEST(TiffSave, JpegKeepsColoursWithinItsLossForUsAndForImageMagick) {
    test::ScratchDir scratch;
    const Picture picture(96, 64, 24);
    const std::string path = scratch.file("jpeg.tif");
    const int32_t options[4] = {1, 0, 0, 0};
    ASSERT_EQ(SaveTiff(path.c_str(), picture.image, options), kOk);
    const test::RgbaImage source = test::ToRgba(picture.image);

    CImgFile loaded;
    ASSERT_EQ(loaded.Load(path.c_str()), kOk);
    // 21 is what the loader reports for this file, against 15 for the lossless saves above.
    EXPECT_EQ(loaded.image.compression, 21);
    // JPEG loss may move any channel by up to 24.
    EXPECT_LE(MaxDistance(test::ToRgba(loaded.image), source), 24);
    // Red and blue change places in a picture read with them exchanged.
    test::RgbaImage reference;
    ASSERT_TRUE(test::DecodeWithImageMagick(path, 0, reference));
    EXPECT_LE(MaxDistance(reference, source), 24);
    // The two decoders agree to within 3, much closer than either is to the source, so the
    // tolerance above is spent on compression and not on a difference between the readers.
    EXPECT_LE(MaxDistance(reference, test::ToRgba(loaded.image)), 3);
}

TEST(TiffSave, PalettePicturesIgnoreTheJpegOption) {
    test::ScratchDir scratch;
    const Picture picture(9, 5, 8);
    const std::string path = scratch.file("palette.tif");
    const int32_t options[4] = {1, 0, 0, 0};
    // The saver accepts the JPEG option for an 8-bit picture, yet it stores it losslessly with the
    // same 15 as the first test.
    ASSERT_EQ(SaveTiff(path.c_str(), picture.image, options), kOk);
    CImgFile loaded;
    ASSERT_EQ(loaded.Load(path.c_str()), kOk);
    EXPECT_EQ(loaded.image.compression, 15);
    EXPECT_EQ(MaxDistance(test::ToRgba(loaded.image), test::ToRgba(picture.image)), 0);
}

TEST(TiffSave, RefusalsLeaveTheExistingFileAlone) {
    test::ScratchDir scratch;
    const std::string path = scratch.file("keep.tif");
    // Four marker bytes written before each case; a refused save must leave exactly these behind.
    const std::vector<uint8_t> previous = {'k', 'e', 'e', 'p'};
    const int32_t none[4] = {0, 0, 0, 0};
    // A first option of 2, beyond the 0 and 1 the other tests use.
    const int32_t badOption[4] = {2, 0, 0, 0};

    Picture sixteen(4, 4, 24);
    sixteen.image.header.biBitCount = 16;
    Picture twoPictures(4, 4, 24);
    twoPictures.image.imageCount = 2;
    const Picture plain(4, 4, 24);
    Picture fourBytes(4, 4, 24);
    fourBytes.image.header.biBitCount = 32;

    // Holds references into the Pictures above, which outlive the loop below.
    struct Case {
        const ImageRecord& image;
        const int32_t* options;
        int result;
    };
    // 32 and 16 bits fail with kOtherFailure, two pictures are refused with kRefused, and the bad
    // option on an ordinary 24-bit picture fails like the depths.
    const Case cases[] = {{fourBytes.image, none, kOtherFailure},
                          {sixteen.image, none, kOtherFailure},
                          {twoPictures.image, none, kRefused},
                          {plain.image, badOption, kOtherFailure}};
    for (const Case& c : cases) {
        // Rewritten before each case, so that a file changed by one case cannot pass unnoticed in
        // the next.
        test::WriteBytes(path, previous);
        EXPECT_EQ(SaveTiff(path.c_str(), c.image, c.options), c.result);
        EXPECT_EQ(test::ReadBytes(path), previous);
    }
}

}  // namespace
}  // namespace pelora
