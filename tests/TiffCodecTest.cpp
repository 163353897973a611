// The TIFF codec on files written tag by tag: palettes of the grey models,
// refusals, defaults for missing tags, orientation, pages, and the saver.
#include <gtest/gtest.h>

#include <tiffio.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "image/ImgFile.h"
#include "image/ResultCode.h"
#include "image/codecs/Tiff.h"
#include "tests/support/PageCompare.h"
#include "tests/support/PixelProbe.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TiffFixture.h"

namespace pelora {
namespace {

using test::TiffPage;

// An opaque white in the 0xAARRGGBB layout that Entry and Grey produce, so palette entries can be
// compared to it directly.
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kBlack = 0xFF000000;

// Packs palette entry i as 0xAARRGGBB and always sets the alpha byte to 0xFF, whatever the palette
// holds. This lets it be compared with PixelAt and with kWhite, kBlack and Grey. For example, red
// 0x12, green 0x34 and blue 0x56 give 0xFF123456.
uint32_t Entry(const ImageRecord& image, int i) {
    const RGBQUAD& q = image.palette[i];
    return 0xFF000000u | uint32_t(q.rgbRed) << 16 | uint32_t(q.rgbGreen) << 8 | q.rgbBlue;
}

// Multiplying by 0x010101 copies v into all three colour bytes, so Grey(64) is 0xFF404040. v must
// stay within 0..255, or the product carries into the next byte.
uint32_t Grey(int v) {
    return 0xFF000000u | uint32_t(v) * 0x010101u;
}

// One row of 8-bit RGB samples from 0xRRGGBB values.
std::vector<uint8_t> RgbRow(std::initializer_list<uint32_t> colours) {
    std::vector<uint8_t> row;
    // Each colour adds three bytes, high byte first, so RgbRow({0xFF0000}) is {0xFF, 0x00, 0x00}.
    for (uint32_t c : colours)
        row.insert(row.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
    return row;
}

// Each test gets its own scratch directory, and write() puts the pages it builds into files there.
class TiffCodec : public ::testing::Test {
  protected:
    // Uses EXPECT_TRUE rather than ASSERT_TRUE because gtest's ASSERT macros can only be used in
    // functions that return void. The default name means repeated calls overwrite page.tif, so
    // each loop iteration must load its file before the next write.
    std::string write(const std::vector<TiffPage>& pages, const std::string& name = "page.tif") {
        const std::string path = scratch_.file(name);
        EXPECT_TRUE(test::WriteTiffPages(path, pages));
        return path;
    }
    test::ScratchDir scratch_;
};

// In libtiff, PHOTOMETRIC_MINISWHITE is 0 and MINISBLACK is 1. For min-is-black, entry i is Grey(i
// * 256 / levels), except that the last entry is forced to white: 2 bits give 0, 64, 128, 255
// instead of 192, and 4 bits end at 255 instead of 240. Min-is-white uses the same ramp in reverse
// order.
TEST_F(TiffCodec, GreyModelsGetTheirRampWithWhiteAtTheEnd) {
    struct Case {
        uint16_t bits;
        int photometric;
        std::vector<uint32_t> palette;
    };
    const Case cases[] = {
        {1, 0, {kWhite, kBlack}},
        {1, 1, {kBlack, kWhite}},
        {2, 1, {Grey(0), Grey(64), Grey(128), kWhite}},
        {2, 0, {kWhite, Grey(128), Grey(64), Grey(0)}},
        {4,
         1,
         {Grey(0), Grey(16), Grey(32), Grey(48), Grey(64), Grey(80), Grey(96), Grey(112), Grey(128),
          Grey(144), Grey(160), Grey(176), Grey(192), Grey(208), Grey(224), kWhite}},
    };
    for (const Case& c : cases) {
        TiffPage page;
        page.width = 1;
        page.bitsPerSample = c.bits;
        page.photometric = c.photometric;
        // A single sample of 0 is enough here, since only the palette and the bit count are
        // checked.
        page.rows = {{0}};
        CImgFile image;
        ASSERT_EQ(image.Load(write({page}).c_str()), kOk) << c.bits;
        EXPECT_EQ(image.loadedBitCount, c.bits);
        // The palette size must be 2^bits: 2, 4 or 16 entries.
        ASSERT_EQ(image.image.header.biClrUsed, c.palette.size()) << c.bits;
        for (size_t i = 0; i < c.palette.size(); ++i) {
            EXPECT_EQ(Entry(image.image, int(i)), c.palette[i]) << c.bits << " entry " << i;
        }
    }
}

// Samples are packed from the high bits of each byte down. 0x1B is 00 01 10 11, giving 0 1 2 3,
// and 0xE4 gives 3 2 1 0. With 4 bits and width 9, the low nibble of 0x90 is padding. With 1 bit,
// 0xB3 is 10110011 and the top bit of 0x80 is pixel 8. Each level is a palette index, so each
// pixel must equal its entry.
TEST_F(TiffCodec, PackedPixelsKeepTheirOrder) {
    // 2 bits: 0 1 2 3 | 3 2 1 0 ; 4 bits: 1 2 .. 9 ; 1 bit: 10110011 1
    struct Case {
        uint16_t bits;
        uint32_t width;
        std::vector<uint8_t> row;
        std::vector<int> levels;
    };
    const Case cases[] = {
        {2, 8, {0x1B, 0xE4}, {0, 1, 2, 3, 3, 2, 1, 0}},
        {4, 9, {0x12, 0x34, 0x56, 0x78, 0x90}, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {1, 9, {0xB3, 0x80}, {1, 0, 1, 1, 0, 0, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        TiffPage page;
        page.width = c.width;
        page.bitsPerSample = c.bits;
        page.rows = {c.row};
        CImgFile image;
        ASSERT_EQ(image.Load(write({page}).c_str()), kOk);
        for (uint32_t x = 0; x < c.width; ++x) {
            EXPECT_EQ(test::PixelAt(image.image, int(x), 0), Entry(image.image, c.levels[x]))
                << c.bits << " bits, pixel " << x;
        }
    }
}

// Each case has to give kDamaged and leave no pixel buffer behind.
TEST_F(TiffCodec, RefusedVariantsGiveTwo) {
    TiffPage twelveBit;
    twelveBit.bitsPerSample = 12;
    // A 12-bit sample does not fit in one byte, so the row is given two bytes.
    twelveBit.rows = {{0, 0}};
    TiffPage sixteenBitCmyk;  // only grey and RGB are reduced from 16 bits
    sixteenBitCmyk.photometric = PHOTOMETRIC_SEPARATED;
    sixteenBitCmyk.bitsPerSample = 16;
    sixteenBitCmyk.samplesPerPixel = 4;
    // One pixel of 4 samples at 2 bytes each makes 8 bytes.
    sixteenBitCmyk.rows = {std::vector<uint8_t>(8)};
    TiffPage lab;  // CIE L*a*b*: no conversion of ours
    lab.photometric = PHOTOMETRIC_CIELAB;
    lab.samplesPerPixel = 3;
    lab.rows = {{0, 0, 0}};
    TiffPage greyAlpha;  // grey with an extra sample has no put routine
    greyAlpha.samplesPerPixel = 2;
    greyAlpha.extraSamples = {EXTRASAMPLE_UNASSALPHA};
    greyAlpha.rows = {{0, 0}};
    TiffPage cmykOfFourBits;
    cmykOfFourBits.photometric = PHOTOMETRIC_SEPARATED;
    cmykOfFourBits.bitsPerSample = 4;
    cmykOfFourBits.samplesPerPixel = 4;
    // 4 samples of 4 bits make one pixel of 2 bytes.
    cmykOfFourBits.rows = {{0, 0}};
    int count = 0;
    for (const TiffPage& page : {twelveBit, sixteenBitCmyk, lab, greyAlpha, cmykOfFourBits}) {
        // count++ gives every case its own file, refused0.tif to refused4.tif. The message on the
        // next check reads count after the increment, so the cases are numbered 1 to 5 there.
        const std::string path = write({page}, "refused" + std::to_string(count++) + ".tif");
        CImgFile image;
        EXPECT_EQ(image.Load(path.c_str()), kDamaged) << "case " << count;
        EXPECT_EQ(image.image.bits, nullptr);
    }
}

// Samples in the machine's byte order (little-endian here), as libtiff takes them.
std::vector<uint8_t> Samples16(std::initializer_list<uint16_t> values) {
    // Low byte first: 0x10F0 becomes {0xF0, 0x10}.
    std::vector<uint8_t> row;
    for (uint16_t v : values)
        row.insert(row.end(), {uint8_t(v), uint8_t(v >> 8)});
    return row;
}

// Rounded to the nearest level, not cut to the high byte: 0x10F0 is 16.9 levels.
TEST_F(TiffCodec, SixteenBitSamplesBecomeTheNearestEightBitLevel) {
    // The expected level is v / 257 rounded to the nearest value. 0x10F0 is 4336, and 4336 / 257
    // is 16.87, giving 17. 0x0080 is 0.498, giving 0, while 0x0081 is 0.502, giving 1.
    // Min-is-white takes 255 minus the level, so 17 gives 238 and 1 gives 254. In the rgb case,
    // 0x8000 is 127.5, giving 0x80, and 0xFF7E is 254.5, giving 0xFE. In the rgba case, alpha
    // 0x7F00 is 126.5, giving 0x7F.
    struct Case {
        const char* name;
        int photometric;
        uint16_t samplesPerPixel;
        std::vector<uint16_t> extraSamples;
        std::vector<uint8_t> row;
        uint16_t depth;
        std::vector<uint32_t> pixels;  // 0xAARRGGBB
    };
    const Case cases[] = {
        {"grey",
         PHOTOMETRIC_MINISBLACK,
         1,
         {},
         Samples16({0x0000, 0x10F0, 0x0080, 0xFFFF}),
         8,
         {Grey(0), Grey(17), Grey(0), Grey(255)}},
        {"min-is-white",
         PHOTOMETRIC_MINISWHITE,
         1,
         {},
         Samples16({0x0000, 0x10F0, 0x0081, 0xFFFF}),
         8,
         {Grey(255), Grey(238), Grey(254), Grey(0)}},
        {"rgb",
         PHOTOMETRIC_RGB,
         3,
         {},
         Samples16({0xFFFF, 0x10F0, 0x0000, 0x0081, 0x8000, 0xFF7E, 0, 0, 0, 0, 0, 0}),
         24,
         {0xFFFF1100, 0xFF0180FE, kBlack, kBlack}},
        {"rgba unassociated",  // alpha kept beside the colours, as for 8 bits
         PHOTOMETRIC_RGB,
         4,
         {EXTRASAMPLE_UNASSALPHA},
         Samples16({0xFFFF, 0, 0, 0x7F00, 0, 0x10F0, 0, 0xFFFF, 0, 0, 0, 0, 0, 0, 0, 0}),
         32,
         {0x7FFF0000, 0xFF001100, 0, 0}},
    };
    for (const Case& c : cases) {
        TiffPage page;
        page.width = 4;
        page.bitsPerSample = 16;
        page.photometric = c.photometric;
        page.samplesPerPixel = c.samplesPerPixel;
        page.extraSamples = c.extraSamples;
        page.rows = {c.row};
        CImgFile image;
        ASSERT_EQ(image.Load(write({page}).c_str()), kOk) << c.name;
        EXPECT_EQ(image.image.header.biBitCount, c.depth) << c.name;
        // Only a 32-bit result carries an alpha mask; 8- and 24-bit results must leave it at zero.
        EXPECT_EQ(image.image.alphaMask, c.depth == 32 ? 0xFF000000u : 0u) << c.name;
        const test::RgbaImage rgba = test::PageRgba(image.image, 0);
        for (int x = 0; x < 4; ++x) {
            // Below 32 bits only the colour bytes are compared, so the alpha byte in PageRgba's
            // output is not part of the check.
            const uint32_t mask = c.depth == 32 ? 0xFFFFFFFFu : 0xFFFFFFu;
            EXPECT_EQ(rgba.at(x, 0) & mask, c.pixels[size_t(x)] & mask) << c.name << " pixel " << x;
        }
    }
}

TEST_F(TiffCodec, FourRgbSamplesWithoutExtraSamplesAreAlpha) {
    TiffPage page;
    page.width = 2;
    page.photometric = PHOTOMETRIC_RGB;
    page.samplesPerPixel = 4;
    // The fourth sample becomes the alpha byte: 10 20 30 80 reads as 0x80102030.
    page.rows = {{0x10, 0x20, 0x30, 0x80, 0xFF, 0x00, 0x00, 0xFF}};
    CImgFile image;
    ASSERT_EQ(image.Load(write({page}).c_str()), kOk);
    EXPECT_EQ(image.image.header.biBitCount, 32);
    EXPECT_EQ(image.image.alphaMask, 0xFF000000u);
    EXPECT_EQ(test::PixelAt(image.image, 0, 0), 0x80102030u);
    EXPECT_EQ(test::PixelAt(image.image, 1, 0), 0xFFFF0000u);
}

TEST_F(TiffCodec, RgbWithUnspecifiedExtraSampleDropsIt) {
    TiffPage page;
    page.width = 2;
    page.photometric = PHOTOMETRIC_RGB;
    page.samplesPerPixel = 4;
    page.extraSamples = {EXTRASAMPLE_UNSPECIFIED};
    // The 0x99 extra samples must vanish; the output is 24-bit and PixelAt reports opaque pixels.
    page.rows = {{0x10, 0x20, 0x30, 0x99, 0x40, 0x50, 0x60, 0x99}};
    CImgFile image;
    ASSERT_EQ(image.Load(write({page}).c_str()), kOk);
    EXPECT_EQ(image.image.header.biBitCount, 24);
    EXPECT_EQ(test::PixelAt(image.image, 0, 0), 0xFF102030u);
    EXPECT_EQ(test::PixelAt(image.image, 1, 0), 0xFF405060u);
}

TEST_F(TiffCodec, CmykBecomesRgb) {
    TiffPage page;
    page.width = 3;
    page.photometric = PHOTOMETRIC_SEPARATED;
    page.samplesPerPixel = 4;
    page.inkSet = INKSET_CMYK;
    // cyan; 50% black; magenta and yellow over 20% black
    page.rows = {{255, 0, 0, 0, 0, 0, 0, 128, 0, 255, 255, 51}};
    CImgFile image;
    ASSERT_EQ(image.Load(write({page}).c_str()), kOk);
    EXPECT_EQ(test::PixelAt(image.image, 0, 0), 0xFF00FFFFu);
    EXPECT_EQ(test::PixelAt(image.image, 1, 0), 0xFF7F7F7Fu);
    EXPECT_EQ(test::PixelAt(image.image, 2, 0), 0xFFCC0000u);
}

// With no photometric tag (-1), a Group 4 page is read as min-is-white, so entry 0 is white, while
// an uncompressed page is read as min-is-black. In both cases, a set bit must map to palette entry
// 1: bit 7 of 0xF0 at (0, 0) and bit 0 of 0x0F at (7, 1).
TEST_F(TiffCodec, MissingPhotometricFollowsTheCompression) {
    struct Case {
        uint16_t compression;
        uint32_t firstEntry;
    };
    for (const Case c : {Case{COMPRESSION_CCITTFAX4, kWhite}, Case{COMPRESSION_NONE, kBlack}}) {
        TiffPage page;
        page.width = 8;
        page.height = 2;
        page.bitsPerSample = 1;
        page.photometric = -1;
        page.compression = c.compression;
        page.rows = {{0xF0}, {0x0F}};
        CImgFile image;
        ASSERT_EQ(image.Load(write({page}).c_str()), kOk) << c.compression;
        EXPECT_EQ(Entry(image.image, 0), c.firstEntry) << c.compression;
        EXPECT_EQ(test::PixelAt(image.image, 0, 0), Entry(image.image, 1));
        EXPECT_EQ(test::PixelAt(image.image, 7, 1), Entry(image.image, 1));
    }
}

// Orientations 1 and 2 keep the stored row order and 3 and 4 reverse it, so 20 ends up on top. The
// horizontal mirroring of 2, 3 and 4 is not applied; with the one-pixel rows here, it could not be
// seen anyway. bottomUp is 1 for the kept order and 0 for the reversed one. topValue doubles as
// the palette index, since 8-bit grey indexes its own level.
TEST_F(TiffCodec, OrientationTurnsRowsOnlyVertically) {
    // Rows as stored: top sample 10, bottom 20.
    struct Case {
        uint16_t orientation;
        int topValue;
        int32_t bottomUp;
    };
    const Case cases[] = {{1, 10, 1}, {2, 10, 1}, {3, 20, 0}, {4, 20, 0}};
    for (const Case& c : cases) {
        TiffPage page;
        page.height = 2;
        page.orientation = c.orientation;
        page.rows = {{10}, {20}};
        CImgFile image;
        ASSERT_EQ(image.Load(write({page}).c_str()), kOk);
        EXPECT_EQ(test::PixelAt(image.image, 0, 0), Entry(image.image, c.topValue))
            << c.orientation;
        EXPECT_EQ(image.image.bottomUp, c.bottomUp) << c.orientation;
    }
}

TEST_F(TiffCodec, PagesBecomeAChainOfUprightFrames) {
    TiffPage grey;
    grey.width = 2;
    grey.height = 2;
    // Page 0 stays in the record itself; its samples are palette indices, so (1, 1) holds 4.
    grey.rows = {{1, 2}, {3, 4}};
    TiffPage rgb;
    rgb.width = 1;
    rgb.height = 2;
    rgb.photometric = PHOTOMETRIC_RGB;
    rgb.samplesPerPixel = 3;
    rgb.rows = {RgbRow({0xFF0000}), RgbRow({0x0000FF})};
    TiffPage palette;
    palette.width = 3;
    palette.bitsPerSample = 4;
    palette.photometric = PHOTOMETRIC_PALETTE;
    // A TIFF colour map has 3 * 2^bits values: 16 reds, then 16 greens, then 16 blues. Index 1 is
    // red for entry 1 and index 16 + 2 is green for entry 2. Every other entry stays black.
    palette.colorMap.assign(48, 0);
    palette.colorMap[1] = 0xFFFF;       // entry 1 red
    palette.colorMap[16 + 2] = 0xFFFF;  // entry 2 green
    // Nibbles 1, 2 and 0 give red, green and black; the last nibble is padding.
    palette.rows = {{0x12, 0x00}};
    CImgFile image;
    ASSERT_EQ(image.Load(write({grey, rgb, palette}).c_str()), kOk);
    const ImageRecord& record = image.image;
    EXPECT_EQ(record.kind, Raster);
    ASSERT_EQ(record.imageCount, 3);
    EXPECT_EQ(test::PixelAt(record, 0, 0), Entry(record, 1));
    EXPECT_EQ(test::PixelAt(record, 1, 1), Entry(record, 4));

    // Pages after the first form a chain from firstFrame through next. The chain is numbered from
    // 1, links back through prev and points to the record as its owner.
    const FrameRecord* second = record.firstFrame;
    ASSERT_NE(second, nullptr);
    const FrameRecord* third = second->next;
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->next, nullptr);
    EXPECT_EQ(second->index, 1);
    EXPECT_EQ(third->index, 2);
    EXPECT_EQ(second->owner, &record);
    EXPECT_EQ(third->prev, second);
    EXPECT_EQ(second->header.biBitCount, 24);
    EXPECT_EQ(second->redMask, 0xFF0000u);  // later pages carry masks too
    const test::RgbaImage rgbPage = test::PageRgba(record, 1);
    EXPECT_EQ(rgbPage.at(0, 0), 0xFFFF0000u);
    EXPECT_EQ(rgbPage.at(0, 1), 0xFF0000FFu);
    const test::RgbaImage palettePage = test::PageRgba(record, 2);
    ASSERT_EQ(palettePage.width, 3);
    EXPECT_EQ(palettePage.at(0, 0), 0xFFFF0000u);
    EXPECT_EQ(palettePage.at(1, 0), 0xFF00FF00u);
    EXPECT_EQ(palettePage.at(2, 0), 0xFF000000u);
}

// A refusal on page 3 must undo the pages already read: no pixels, no frames and no Complete
// state.
TEST_F(TiffCodec, ARefusedLaterPageFailsTheLoadWithoutPixels) {
    TiffPage good;
    good.rows = {{0}};
    TiffPage twelveBit;
    twelveBit.bitsPerSample = 12;
    twelveBit.rows = {{0, 0}};
    CImgFile image;
    EXPECT_EQ(image.Load(write({good, good, twelveBit}).c_str()), kDamaged);
    EXPECT_EQ(image.image.bits, nullptr);
    EXPECT_EQ(image.image.firstFrame, nullptr);
    EXPECT_NE(image.image.state, Complete);
}

TEST_F(TiffCodec, PagesTogetherStayWithinThePictureLimit) {
    TiffPage page;
    page.width = 640;
    page.height = 640;
    page.compression = COMPRESSION_LZW;
    // Each 8-bit page holds 640 * 640 = 409,600 samples.
    page.rows.assign(640, std::vector<uint8_t>(640, 7));
    const std::string path = write({page, page, page});
    // The limit is process-wide. It is put back before any check, so the second load and later
    // tests run under the usual limit.
    const size_t limit = PixelMemoryLimit();
    SetPixelMemoryLimit(1000000);  // one page of 409,604 bytes fits, three do not
    CImgFile image;
    const int result = image.Load(path.c_str());
    SetPixelMemoryLimit(limit);
    EXPECT_EQ(result, kNoMemory);
    EXPECT_EQ(image.image.bits, nullptr);
    EXPECT_EQ(image.image.firstFrame, nullptr);
    CImgFile again;
    EXPECT_EQ(again.Load(path.c_str()), kOk);
    EXPECT_EQ(again.image.imageCount, 3);
}

TEST_F(TiffCodec, UnreadableFilesGiveFive) {
    const std::string notTiff = scratch_.file("not.tif");
    // The bytes start with a GIF signature, so there is no TIFF header to read.
    test::WriteBytes(notTiff, {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0});
    TiffPage page;
    page.width = 64;
    page.height = 64;
    page.compression = COMPRESSION_LZW;
    page.rows.assign(64, std::vector<uint8_t>(64));
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x)
            page.rows[y][x] = uint8_t(std::rand());
    }
    // The strip claims more bytes than the file holds: the strip read fails.
    const std::string shortStrip = write({page}, "short.tif");
    // A byte count of 0x00FFFFFF, about 16.7 million, points well past the end of the written
    // file.
    ASSERT_TRUE(test::PatchTiffEntry(shortStrip, TIFFTAG_STRIPBYTECOUNTS, 0x00FFFFFF));
    // missing.tif is never written, so opening it fails. All three cases must give kFileError and
    // leave no pixels.
    for (const std::string& path : {notTiff, shortStrip, scratch_.file("missing.tif")}) {
        CImgFile image;
        EXPECT_EQ(image.Load(path.c_str()), kFileError) << path;
        EXPECT_EQ(image.image.bits, nullptr);
    }
}

}  // namespace
}  // namespace pelora
