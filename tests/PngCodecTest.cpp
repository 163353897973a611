// The PNG codec's own rules: record layouts and grey ramps, interlacing,
// damage, SCREEN_GAMMA, and the saver (always Adam7, exact palettes).
#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "image/ByteReader.h"
#include "image/ImgFile.h"
#include "image/codecs/Png.h"
#include "tests/support/PixelProbe.h"
#include "tests/support/RecordBuilder.h"
#include "tests/support/TestFiles.h"

namespace pelora {
namespace {

std::string Suite(const std::string& name) {
    return test::CorpusPath("pngsuite/png/" + name).string();
}

// Bytes of pixel data, meaning the padded row stride times the height; this assumes biHeight is
// positive.
size_t PixelBytes(const ImageRecord& image) {
    return size_t(RowStride(image.header.biWidth, image.header.biBitCount)) *
           size_t(image.header.biHeight);
}

TEST(PngCodec, RecordLayoutsByColourType) {
    struct Case {
        const char* file;
        int loadedDepth, depth, compression;
        uint32_t clrUsed, redMask, alphaMask;
    };
    // loadedDepth is the file's own depth and depth is the record's: 2-bit samples are widened to
    // 4 and 16-bit ones are reduced to 8. basn3p04 keeps its 15 real palette entries instead of
    // 16.
    const Case cases[] = {
        {"basn0g01.png", 1, 1, 38, 2, 0, 0},
        {"basn0g02.png", 2, 4, 38, 4, 0, 0},
        {"basn0g04.png", 4, 4, 38, 16, 0, 0},
        {"basn0g08.png", 8, 8, 38, 256, 0, 0},
        {"basn3p02.png", 2, 4, 39, 4, 0, 0},
        {"basn3p04.png", 4, 4, 39, 15, 0, 0},
        {"basn2c08.png", 24, 24, 40, 0, 0xFF0000, 0},
        {"basn4a08.png", 32, 32, 40, 0, 0xFF0000, 0xFF000000},  // grey with alpha
        {"basn6a08.png", 32, 32, 40, 0, 0xFF0000, 0xFF000000},
        {"basn0g16.png", 8, 8, 38, 256, 0, 0},  // 16-bit samples become 8-bit ones
        {"basn2c16.png", 24, 24, 40, 0, 0xFF0000, 0},
        {"basn4a16.png", 32, 32, 40, 0, 0xFF0000, 0xFF000000},
        {"basn6a16.png", 32, 32, 40, 0, 0xFF0000, 0xFF000000},
    };
    for (const Case& c : cases) {
        CImgFile file;
        ASSERT_EQ(file.Load(Suite(c.file).c_str()), 0) << c.file;
        const ImageRecord& image = file.image;
        EXPECT_EQ(file.loadedBitCount, c.loadedDepth) << c.file;
        EXPECT_EQ(image.header.biBitCount, c.depth) << c.file;
        EXPECT_EQ(image.compression, c.compression) << c.file;
        EXPECT_EQ(image.header.biClrUsed, c.clrUsed) << c.file;
        EXPECT_EQ(image.redMask, c.redMask) << c.file;
        EXPECT_EQ(image.alphaMask, c.alphaMask) << c.file;
        // Every colour type loads bottom-up, and all of these suite files are 32 pixels wide.
        EXPECT_EQ(image.bottomUp, 1) << c.file;
        EXPECT_EQ(image.sourceWidth, 32) << c.file;
    }
    // The fixed grey ramps.
    const std::pair<const char*, std::vector<uint8_t>> ramps[] = {
        {"basn0g01.png", {0x00, 0xFF}},
        {"basn0g02.png", {0x00, 0x3F, 0x7F, 0xFF}},
        {"basn0g04.png",
         {0x00, 0x1F, 0x2F, 0x3F, 0x4F, 0x5F, 0x6F, 0x7F, 0x8F, 0x9F, 0xAF, 0xBF, 0xCF, 0xDF, 0xEF,
          0xFF}},
    };
    // Each ramp entry must be an equal grey in all three channels; the 4-bit ramp runs 0x0F + 0x10
    // × i, except its ends, which are 0x00 and 0xFF.
    for (const auto& [name, levels] : ramps) {
        CImgFile file;
        ASSERT_EQ(file.Load(Suite(name).c_str()), 0);
        for (size_t i = 0; i < levels.size(); ++i) {
            const RGBQUAD q = file.image.palette[i];
            EXPECT_TRUE(q.rgbRed == levels[i] && q.rgbGreen == levels[i] && q.rgbBlue == levels[i])
                << name << " entry " << i;
        }
    }
}

// One row of 16-bit grey or grey + alpha samples, marked sRGB so that no
// gamma correction applies.
void WriteSixteenBitRow(const std::string& path, const std::vector<uint16_t>& samples, bool alpha) {
    std::vector<png_byte> row;
    for (uint16_t v : samples)
        row.insert(row.end(), {png_byte(v >> 8), png_byte(v)});  // most significant byte first
    // With alpha, each pixel takes two samples, so four samples make a two-pixel row.
    const auto width = png_uint_32(samples.size() / (alpha ? 2 : 1));
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // On an error, libpng jumps back here; FAIL() then returns from this void helper after
    // releasing the write struct and the file.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        FAIL() << "libpng could not write " << path;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, 1, 16, alpha ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_write_info(png, info);
    png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

// Each sample, alpha too, becomes the nearest 8-bit level (0x10F0 is 16.9
// levels: 17, where the high byte alone would give 16).
TEST(PngCodec, SixteenBitSamplesBecomeTheNearestLevel) {
    test::ScratchDir dir;
    // The expected levels are sample / 257 rounded: 0x0080 is 128 / 257 ≈ 0.498, giving 0; 0x0081
    // is 0.502, giving 1; 0xFF7E is 254.498, giving 254.
    const std::vector<uint16_t> grey = {0x0000, 0x10F0, 0x0080, 0x0081, 0xFF7E, 0xFFFF};
    const std::string greyPath = dir.file("grey16.png");
    WriteSixteenBitRow(greyPath, grey, false);
    CImgFile greyFile;
    ASSERT_EQ(greyFile.Load(greyPath.c_str()), 0);
    ASSERT_EQ(greyFile.image.header.biBitCount, 8);
    const uint8_t levels[] = {0, 17, 0, 1, 254, 255};
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(test::PixelAt(greyFile.image, x, 0), 0xFF000000u | levels[x] * 0x010101u) << x;

    const std::string alphaPath = dir.file("greyalpha16.png");
    WriteSixteenBitRow(alphaPath, {0x10F0, 0x10F0, 0xFFFF, 0x0081}, true);
    CImgFile alphaFile;
    ASSERT_EQ(alphaFile.Load(alphaPath.c_str()), 0);
    ASSERT_EQ(alphaFile.image.header.biBitCount, 32);
    // Alpha goes in the top byte: grey 0x10F0 with alpha 0x10F0 gives 0x11 for all four bytes, and
    // grey 0xFFFF with alpha 0x0081 gives alpha 1 over white.
    EXPECT_EQ(test::PixelAt(alphaFile.image, 0, 0), 0x11111111u);
    EXPECT_EQ(test::PixelAt(alphaFile.image, 1, 0), 0x01FFFFFFu);
}

TEST(PngCodec, InterlacedFilesLoadLikeTheirTwins) {
    int pairs = 0;
    for (const auto& path : test::FilesUnder(test::CorpusPath("pngsuite/png"), {".png"})) {
        std::string name = path.filename().string();
        // Only basi files are used as starting points; each one's twin has the same name with basn
        // in place of basi.
        if (name.rfind("basi", 0) != 0) continue;
        CImgFile interlaced, plain;
        ASSERT_EQ(interlaced.Load(path.c_str()), 0) << name;
        ASSERT_EQ(plain.Load(Suite("basn" + name.substr(4)).c_str()), 0) << name;
        ASSERT_EQ(interlaced.image.header.biBitCount, plain.image.header.biBitCount) << name;
        // Besides equal colours, the pixel bytes must be identical, so deinterlacing may not
        // change the record's layout.
        EXPECT_EQ(0, std::memcmp(interlaced.image.bits, plain.image.bits, PixelBytes(plain.image)))
            << name;
        ++pairs;
    }
    EXPECT_EQ(pairs, 15);  // four of them 16-bit
}

TEST(PngCodec, TruncatedFileFailsWithoutPixels) {
    test::ScratchDir dir;
    const std::vector<uint8_t> bytes = test::ReadBytes(Suite("basn2c08.png"));
    // The cuts land inside the signature, at 40 bytes, at half the file, and 13 bytes short of the
    // end: the 12-byte IEND chunk plus the last byte of the chunk before it.
    for (size_t keep : {size_t(4), size_t(40), bytes.size() / 2, bytes.size() - 13}) {
        test::WriteBytes(dir.file("cut.png"),
                         std::vector<uint8_t>(bytes.begin(), bytes.begin() + keep));
        CImgFile file;
        EXPECT_EQ(file.Load(dir.file("cut.png").c_str()), 5) << keep;
        EXPECT_EQ(file.image.bits, nullptr) << keep;
        // A failed load must not leave a half-filled record marked Complete.
        EXPECT_NE(file.image.state, Complete) << keep;
    }
}

// A file without gAMA counts as 0.45455: with the default screen (2.2) no
// correction, with SCREEN_GAMMA 1.0 a visible one.
TEST(PngCodec, ScreenGammaFromTheEnvironment) {
    test::ScratchDir dir;
    // Colour, because palette entries are never corrected.
    const OwnedRecord owned = test::MakeBlockRecord(64, 64, 24);
    const ImageRecord& grey = *owned;
    // The saver writes no gAMA chunk, so on reload the file takes the default gamma.
    ASSERT_EQ(SavePng(dir.file("grey.png").c_str(), grey, nullptr), 0);

    // The old value is captured before any change so it can be put back; restoring comes before
    // the ASSERTs, so a failed assertion cannot leave SCREEN_GAMMA altered for later tests.
    const char* saved = std::getenv("SCREEN_GAMMA");
    const std::string previous = saved != nullptr ? saved : "";
    unsetenv("SCREEN_GAMMA");
    CImgFile plain;
    ASSERT_EQ(plain.Load(dir.file("grey.png").c_str()), 0);
    setenv("SCREEN_GAMMA", "1.0", 1);
    CImgFile corrected;
    const int result = corrected.Load(dir.file("grey.png").c_str());
    // A value that is not a positive number counts as unset.
    CImgFile garbled;
    setenv("SCREEN_GAMMA", "abc", 1);
    const int garbledResult = garbled.Load(dir.file("grey.png").c_str());
    if (saved != nullptr) {
        setenv("SCREEN_GAMMA", previous.c_str(), 1);
    } else {
        unsetenv("SCREEN_GAMMA");
    }
    ASSERT_EQ(result, 0);
    ASSERT_EQ(garbledResult, 0);
    EXPECT_EQ(0, std::memcmp(garbled.image.bits, grey.bits, PixelBytes(grey)));

    // The default gamma times the 2.2 screen is close to 1, so an unset variable must reproduce
    // the saved bytes exactly.
    EXPECT_EQ(0, std::memcmp(plain.image.bits, grey.bits, PixelBytes(grey)));
    int changed = 0;
    for (size_t i = 0; i < PixelBytes(grey); ++i) {
        const uint8_t level = grey.bits[i];
        // 0 and 255 are fixed points of any power curve, so even the corrected load must keep
        // them.
        if (level == 0 || level == 255) {
            EXPECT_EQ(corrected.image.bits[i], level);
        }
        if (corrected.image.bits[i] != level) ++changed;
    }
    // A gamma of 1.0 against the file's 0.45455 must change more than half of the bytes, showing
    // that the variable was actually read.
    EXPECT_GT(changed, int(PixelBytes(grey) / 2));
}

// A smaller palette, with every pixel's index brought inside it.
void LimitIndices(ImageRecord& image, uint32_t entries) {
    const int depth = image.header.biBitCount;
    const uint32_t mask = (1u << depth) - 1;
    for (size_t i = 0; i < PixelBytes(image); ++i) {
        uint32_t byte = image.bits[i], limited = 0;
        for (int shift = 0; shift < 8; shift += depth)
            limited |= (((byte >> shift) & mask) % entries) << shift;
        image.bits[i] = uint8_t(limited);
    }
    image.header.biClrUsed = entries;
}

// The chunks of a PNG file: (type, data) in file order.
std::vector<std::pair<std::string, std::vector<uint8_t>>> Chunks(
    const std::vector<uint8_t>& bytes) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> chunks;
    // Walking starts after the 8-byte signature; each chunk is a 4-byte length, a 4-byte type, its
    // data and a 4-byte CRC. The walk stops at a chunk whose stated length runs past the end, and
    // CRCs are not checked.
    for (size_t at = 8; at + 12 <= bytes.size();) {
        const uint32_t length = LoadBE32(&bytes[at]);
        if (at + 12 + length > bytes.size()) break;
        chunks.emplace_back(
            std::string(bytes.begin() + at + 4, bytes.begin() + at + 8),
            std::vector<uint8_t>(bytes.begin() + at + 8, bytes.begin() + at + 8 + length));
        at += 12 + length;
    }
    return chunks;
}

TEST(PngCodec, SavedFilesAreInterlacedAndReloadAlike) {
    struct Case {
        int depth;
        bool alpha;
        uint32_t clrUsed;  // 0: keep what the builder set
        int reloadDepth;
        int tolerance;
    };
    // 16 bits: 5-5-5 widened, where the probe rounds and the saver truncates.
    const Case cases[] = {
        {1, false, 0, 1, 0},   {2, false, 3, 4, 0},   {4, false, 11, 4, 0},  {8, false, 0, 8, 0},
        {16, false, 0, 24, 1}, {24, false, 0, 24, 0}, {32, false, 0, 24, 0}, {32, true, 0, 32, 0},
    };
    test::ScratchDir dir;
    for (const Case& c : cases) {
        OwnedRecord owned = test::MakeBlockRecord(83, 37, c.depth, c.alpha);
        ImageRecord& image = *owned;
        // Cutting the palette shows that the saver writes only the entries in use, not the full
        // 2^depth.
        if (c.clrUsed != 0) LimitIndices(image, c.clrUsed);
        const std::string path = dir.file("saved" + std::to_string(c.depth) + ".png");
        ASSERT_EQ(SavePng(path.c_str(), image, nullptr), 0) << c.depth;

        const auto chunks = Chunks(test::ReadBytes(path));
        ASSERT_FALSE(chunks.empty());
        ASSERT_EQ(chunks[0].first, "IHDR");
        // Byte 12 of IHDR data is the interlace method, after width, height, depth, colour type,
        // compression and filter.
        EXPECT_EQ(chunks[0].second[12], 1) << c.depth;  // Adam7
        size_t paletteBytes = 0;
        for (const auto& [type, data] : chunks) {
            if (type == "PLTE") paletteBytes = data.size();
            // No ancillary chunk is allowed, so gAMA, sRGB and tRNS are never written.
            EXPECT_TRUE(type == "IHDR" || type == "PLTE" || type == "IDAT" || type == "IEND")
                << type;
        }
        // Exact palettes: 3 bytes per used entry up to 8 bits, and no PLTE at all above that.
        EXPECT_EQ(paletteBytes, c.depth <= 8 ? 3 * size_t{image.header.biClrUsed} : 0) << c.depth;

        CImgFile file;
        ASSERT_EQ(file.Load(path.c_str()), 0) << c.depth;
        EXPECT_EQ(file.image.header.biBitCount, c.reloadDepth) << c.depth;
        if (c.depth == 2) {
            ASSERT_EQ(NormalisePicture(image.header, image.bits), 0);  // as a load widens it
        }
        // Our loader and libpng's own reader both see the record's colours.
        test::RgbaImage byLibpng;
        ASSERT_TRUE(test::ReadPng(path, byLibpng)) << c.depth;
        const test::RgbaImage want = test::ToRgba(image), got = test::ToRgba(file.image);
        ASSERT_EQ(byLibpng.pixels.size(), want.pixels.size());
        int worst = 0, worstLibpng = 0;
        for (size_t i = 0; i < want.pixels.size(); ++i) {
            worst = std::max(worst, test::ChannelDistance(want.pixels[i], got.pixels[i]));
            worstLibpng =
                std::max(worstLibpng, test::ChannelDistance(want.pixels[i], byLibpng.pixels[i]));
        }
        // The same tolerance binds both readers, so a fault in the loader cannot hide a fault in
        // the saver.
        EXPECT_LE(worst, c.tolerance) << c.depth;
        EXPECT_LE(worstLibpng, c.tolerance) << c.depth;
    }
}

TEST(PngCodec, SaverRefusals) {
    test::ScratchDir dir;
    OwnedRecord owned = test::MakeBlockRecord(8, 8, 24);
    ImageRecord& image = *owned;
    // Both refusals must leave the directory empty, so no partial file is written before the
    // checks run.
    image.imageCount = 2;
    EXPECT_EQ(SavePng(dir.file("two.png").c_str(), image, nullptr), 8);
    image.imageCount = 1;
    image.header.biBitCount = 15;
    EXPECT_EQ(SavePng(dir.file("fifteen.png").c_str(), image, nullptr), 6);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace pelora
