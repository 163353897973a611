// PngSuite: every valid file of 8 bits or less against the suite's own
// rendering (read by libpng's simplified reader) where no gamma correction
// applies, and against libpng's low-level reader with the loader's own
// transformations everywhere; 16-bit files against their raw samples reduced
// and gamma-corrected here; corrupt files fail.
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include "image/ImgFile.h"
#include "tests/support/PixelProbe.h"
#include "tests/support/TestFiles.h"

namespace pelora {
namespace {

struct PngFacts {
    int bitDepth = 0;
    int colourType = 0;
    double fileGamma = 0.45455;
};

// The picture as libpng delivers it with the loader's gamma rule: RGB(A) for
// colour and 8-bit grey, one raw sample per pixel for grey below 8 bits, the
// uncorrected PLTE colours for palette pictures. 16-bit samples are read
// raw and brought to 8 bits here, gamma corrected in floating point.
// False on a libpng error.
bool ReadWithLibpng(const std::string& path, PngFacts& facts, test::RgbaImage& out,
                    std::vector<uint8_t>& raw) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    facts.bitDepth = png_get_bit_depth(png, info);
    facts.colourType = png_get_color_type(png, info);
    int intent = 0;
    double gamma = 0;
    if (png_get_sRGB(png, info, &intent) == 0 && png_get_gAMA(png, info, &gamma) != 0)
        facts.fileGamma = gamma;
    const bool palette = facts.colourType == PNG_COLOR_TYPE_PALETTE;
    const bool lowGrey = facts.colourType == PNG_COLOR_TYPE_GRAY && facts.bitDepth < 8;
    const bool sixteen = facts.bitDepth == 16;
    if (palette) {
        png_set_palette_to_rgb(png);
    } else if (sixteen) {
        png_set_gray_to_rgb(png);
    } else {
        png_set_gamma(png, 2.2, facts.fileGamma);
        if (lowGrey)
            png_set_packing(png);
        else
            png_set_gray_to_rgb(png);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info),
                      height = png_get_image_height(png, info);
    const int channels = png_get_channels(png, info);
    std::vector<uint8_t> pixels(png_get_rowbytes(png, info) * height);
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = &pixels[y * png_get_rowbytes(png, info)];
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);

    out.width = int(width);
    out.height = int(height);
    out.pixels.assign(size_t(width) * height, 0);
    raw.assign(size_t(width) * height, 0);
    const double exponent = 1.0 / (2.2 * facts.fileGamma);
    const auto level = [](const uint8_t* sample, double power) {
        const double v = (sample[0] << 8 | sample[1]) / 65535.0;
        return uint32_t(std::lround(255.0 * std::pow(v, power)));
    };
    for (size_t i = 0; i < out.pixels.size(); ++i) {
        const uint8_t* p = &pixels[i * channels * (sixteen ? 2 : 1)];
        if (sixteen) {
            const uint32_t alpha = channels == 4 ? level(p + 6, 1.0) : 0xFF;
            out.pixels[i] = alpha << 24 | level(p, exponent) << 16 | level(p + 2, exponent) << 8 |
                            level(p + 4, exponent);
        } else if (lowGrey) {
            raw[i] = p[0];
        } else {
            const uint32_t alpha = channels == 4 ? p[3] : 0xFF;
            out.pixels[i] = alpha << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        }
    }
    return true;
}

uint8_t RampLevel(int depth, unsigned value) {
    static constexpr uint8_t kTwoBit[4] = {0x00, 0x3F, 0x7F, 0xFF};
    if (depth == 1) return value ? 0xFF : 0x00;
    if (depth == 2) return kTwoBit[value];
    return value == 0 ? 0x00 : value == 15 ? 0xFF : uint8_t(0x0F + 0x10 * value);
}

bool ChannelsWithin(uint32_t a, uint32_t b, int tolerance) {
    for (int shift = 0; shift < 32; shift += 8) {
        if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > tolerance) return false;
    }
    return true;
}

// Alpha counts only where the file has an alpha channel: tRNS is not applied.
uint32_t Comparable(uint32_t pixel, bool alphaChannel) {
    return alphaChannel ? pixel : (pixel & 0xFFFFFFu);
}

TEST(PngSuite, EveryFileLoadsAsLibpngAndTheSuiteRenderIt) {
    int valid = 0, againstSuite = 0, sixteen = 0, corrupt = 0;
    for (const auto& path : test::FilesUnder(test::CorpusPath("pngsuite/png"), {".png"})) {
        const std::string name = path.filename().string();
        CImgFile file;
        const int result = file.Load(path.c_str());
        if (name[0] == 'x') {
            EXPECT_NE(result, 0) << name;
            EXPECT_EQ(file.image.bits, nullptr) << name;
            ++corrupt;
            continue;
        }
        PngFacts facts;
        test::RgbaImage expected;
        std::vector<uint8_t> raw;
        ASSERT_EQ(result, 0) << name;
        ASSERT_TRUE(ReadWithLibpng(path, facts, expected, raw)) << name;
        const test::RgbaImage ours = test::ToRgba(file.image);
        ASSERT_EQ(ours.width, expected.width) << name;
        ASSERT_EQ(ours.height, expected.height) << name;
        const bool alphaChannel = (facts.colourType & PNG_COLOR_MASK_ALPHA) != 0;
        const bool lowGrey = facts.colourType == PNG_COLOR_TYPE_GRAY && facts.bitDepth < 8;
        // Rounding to 8 bits may land one level apart from the exact reduction;
        // libpng's 16-bit gamma tables drop the lowest bits, which the
        // correction for a 2.2 screen brightens to two levels near black.
        const bool gammaApplies = std::fabs(2.2 * facts.fileGamma - 1.0) > 0.05;
        const int tolerance = facts.bitDepth != 16 ? 0 : gammaApplies ? 2 : 1;
        if (facts.bitDepth == 16) ++sixteen;
        int mismatches = 0;
        for (int y = 0; y < ours.height; ++y) {
            for (int x = 0; x < ours.width; ++x) {
                uint32_t want = Comparable(expected.at(x, y), alphaChannel);
                if (lowGrey)
                    want = 0x010101u * RampLevel(facts.bitDepth, raw[size_t(y) * ours.width + x]);
                if (!ChannelsWithin(Comparable(ours.at(x, y), alphaChannel), want, tolerance))
                    ++mismatches;
            }
        }
        EXPECT_EQ(mismatches, 0) << name;

        // The suite's rendering, where the loader's output means the same colours.
        // (The suite's renderer takes 16-bit samples as linear light.)
        if (!gammaApplies && !lowGrey && facts.bitDepth != 16) {
            test::RgbaImage suite;
            ASSERT_TRUE(test::ReadPng(path.string(), suite)) << name;
            int differ = 0;
            for (size_t i = 0; i < suite.pixels.size(); ++i) {
                if (Comparable(suite.pixels[i], alphaChannel) !=
                    Comparable(ours.pixels[i], alphaChannel))
                    ++differ;
            }
            EXPECT_EQ(differ, 0) << name;
            ++againstSuite;
        }
        ++valid;
    }
    // Most of the suite carries gAMA 1.0, which the loader corrects for a 2.2
    // screen: those are held to libpng's output only.
    std::printf(
        "pngsuite: %d valid, %d of them against the suite's rendering, %d 16-bit, %d corrupt\n",
        valid, againstSuite, sixteen, corrupt);
    EXPECT_EQ(corrupt, 14);
    EXPECT_EQ(valid + corrupt, 175);
    EXPECT_EQ(valid, 161);
    EXPECT_EQ(sixteen, 33);
    EXPECT_GE(againstSuite, 18);
}

}  // namespace
}  // namespace pelora
