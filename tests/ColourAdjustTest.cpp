// Colour adjustment in the four models.
#include <gtest/gtest.h>

#include <cstdlib>

#include "image/ColourAdjust.h"
#include "tests/support/Records.h"

namespace pelora {
namespace {

struct Rgb {
    int r, g, b;
};

// Narrows each channel to uint8_t first, so inputs must lie in 0..255; AdjustColour changes the
// three bytes in place.
Rgb Adjusted(int model, int a, int b, int c, Rgb colour) {
    uint8_t r = uint8_t(colour.r), g = uint8_t(colour.g), bl = uint8_t(colour.b);
    AdjustColour(model, a, b, c, r, g, bl);
    return {r, g, bl};
}

TEST(AdjustColours, NamedCases) {
    struct Case {
        const char* what;
        int model, a, b, c;
        Rgb in, out;
        int tolerance;
    };
    // In the rgb rows the three values are added to red, green and blue and clamped: 100 becomes
    // 90, 120 and, after 100 - 300, 0.
    const Case cases[] = {
        {"rgb clamps", kModelRgb, 50, 0, 0, {250, 0, 0}, {255, 0, 0}, 0},
        {"rgb lowers", kModelRgb, -10, 20, -300, {100, 100, 100}, {90, 120, 0}, 0},
        {"cmyk on white", kModelCmyk, -50, 0, 0, {255, 255, 255}, {255, 255, 255}, 0},
        {"cmyk adds cyan", kModelCmyk, 100, 0, 0, {255, 0, 0}, {155, 0, 0}, 0},
        {"hsi red to green", kModelHsi, 120, 0, 0, {255, 0, 0}, {0, 255, 0}, 1},
        {"hsi red to blue", kModelHsi, 240, 0, 0, {255, 0, 0}, {0, 0, 255}, 1},
        {"hsi brighter grey", kModelHsi, 0, 0, 30, {100, 100, 100}, {117, 117, 117}, 1},
        {"hls grey keeps no hue", kModelHls, 200, 0, 0, {128, 128, 128}, {128, 128, 128}, 1},
        {"hls desaturated colour is black", kModelHls, 0, 0, -100, {255, 0, 0}, {0, 0, 0}, 0},
        {"hls desaturated grey stays grey", kModelHls, 0, 0, -100, {90, 90, 90}, {90, 90, 90}, 1},
        {"hls hue turns red to green", kModelHls, 120, 0, 0, {255, 0, 0}, {0, 255, 0}, 1},
        {"hls lighter", kModelHls, 0, 50, 0, {0, 0, 0}, {127, 127, 127}, 1},
    };
    for (const Case& c : cases) {
        const Rgb got = Adjusted(c.model, c.a, c.b, c.c, c.in);
        EXPECT_NEAR(got.r, c.out.r, c.tolerance) << c.what;
        EXPECT_NEAR(got.g, c.out.g, c.tolerance) << c.what;
        EXPECT_NEAR(got.b, c.out.b, c.tolerance) << c.what;
    }
}

TEST(AdjustColours, ZeroValuesLeaveEveryColourAlone) {
    for (int model : {kModelRgb, kModelCmyk, kModelHsi, kModelHls}) {
        // Relies on kModelHsi and kModelHls ordering after the other two models: only those two
        // may be off by one at zero.
        const int tolerance = model >= kModelHsi ? 1 : 0;
        int worst = 0;
        // Steps of 15 reach 255 exactly, giving 18 values a channel and 5832 colours a model.
        for (int r = 0; r < 256; r += 15) {
            for (int g = 0; g < 256; g += 15) {
                for (int b = 0; b < 256; b += 15) {
                    const Rgb got = Adjusted(model, 0, 0, 0, {r, g, b});
                    worst = std::max(
                        {worst, std::abs(got.r - r), std::abs(got.g - g), std::abs(got.b - b)});
                }
            }
        }
        EXPECT_LE(worst, tolerance) << "model " << model;
    }
}

TEST(AdjustColours, PalettePicturesChangeOnlyTheirPalette) {
    test::TestRecord image(4, 4, 8);
    image.set(1, 1, 200);
    // An 8-bit record is adjusted through its palette: entry 200 gains 10 red, the pixel keeps
    // index 200, and entry 255 ends at 255 rather than wrapping.
    const uint8_t before = image.image.palette[200].rgbRed;
    EXPECT_EQ(AdjustColours(&image.image, kModelRgb, 10, 0, 0), 0);
    EXPECT_EQ(image.image.palette[200].rgbRed, before + 10);
    EXPECT_EQ(image.get(1, 1), 200u);
    EXPECT_EQ(image.image.palette[255].rgbRed, 255);
}

TEST(AdjustColours, PixelsStepOverThePaddingAndPackedArgumentsUnpack) {
    test::TestRecord image(3, 2, 24);  // 9 bytes a row, 3 of padding
    image.set(2, 0, 0x102030);
    // The high half of each word holds the model and the green change, the low half red and blue:
    // 0x102030 becomes 0x15, 0x20 - 16, 0x32, and a black pixel becomes 0x05, 0 after clamping,
    // 0x02.
    EXPECT_EQ(AdjustColoursPacked(&image.image, uint32_t(kModelRgb) << 16 | 5,
                                  uint32_t(uint16_t(-16)) << 16 | 2),
              0);
    EXPECT_EQ(image.get(2, 0), 0x151032u);
    EXPECT_EQ(image.get(0, 1), 0x050002u);
    // A 3-pixel 24-bit row holds 9 bytes, so the three after them are padding that must stay zero.
    const uint8_t* padding = image.image.bits + 9;
    EXPECT_EQ(padding[0] | padding[1] | padding[2], 0);
    // A null record gives 0 as well.
    EXPECT_EQ(AdjustColours(nullptr, kModelRgb, 1, 1, 1), 0);
}

}  // namespace
}  // namespace pelora
