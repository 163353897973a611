/*
 * Shifts colours by one of four colour models, for a single colour, a palette or the pixels of a
 * 24- or 32-bit picture. Adjustment holds the model and its three values, works out the HSI
 * rotation once, and maps one colour in place. AdjustColours builds one Adjustment and applies it
 * to each palette entry when biClrUsed is nonzero, and otherwise to every pixel through
 * ForEachPixel. RGB pixels go through three per-channel tables; CMYK, HSI and HLS pixels go
 * through Remembered, a per-thread table of recent results that is cleared at the start of each
 * picture.
 */
#include "image/ColourAdjust.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace pelora {
namespace {

// Keeps a channel sum in 0..255, so 200 + 100 gives 255 and 10 - 30 gives 0.
int Clamp255(int v) {
    return std::clamp(v, 0, 255);
}
// Example: 254.9 becomes 254, -0.7 becomes 0 and 300.2 becomes 255.
uint8_t ToByte(double v) {
    return uint8_t(Clamp255(int(v)));
}  // truncated, then clamped

// Folds any angle into 0..359: -30 gives 330 and 725 gives 5; the added 360 is needed because %
// keeps the sign of a negative left side.
int DegreesIn360(int a) {
    return ((a % 360) + 360) % 360;
}

// The per-picture constants of a model, worked out once per call.
struct Adjustment {
    // model is one of the ColourModel values; a, b and c mean what that model's method does with
    // them.
    int model, a, b, c;
    double cosA = 1, sinA = 0;  // HSI hue rotation

    // 2 * acos(0) is pi, so a = 90 gives pi/2, cosA 0 and sinA 1; these are computed once here
    // rather than for each pixel, and other models keep the identity rotation.
    Adjustment(int m, int a_, int b_, int c_) : model(m), a(a_), b(b_), c(c_) {
        if (model == kModelHsi) {
            const double radians = DegreesIn360(a) * (2 * std::acos(0.0)) / 180;
            cosA = std::cos(radians);
            sinA = std::sin(radians);
        }
    }

    // An unknown model leaves the colour as it is.
    void operator()(uint8_t& red, uint8_t& green, uint8_t& blue) const {
        switch (model) {
            case kModelRgb:
                Rgb(red, green, blue);
                break;
            case kModelCmyk:
                Cmyk(red, green, blue);
                break;
            case kModelHsi:
                Hsi(red, green, blue);
                break;
            case kModelHls:
                Hls(red, green, blue);
                break;
            default:
                break;
        }
    }

    // a, b and c are offsets added to red, green and blue.
    void Rgb(uint8_t& r, uint8_t& g, uint8_t& bl) const {
        r = uint8_t(Clamp255(r + a));
        g = uint8_t(Clamp255(g + b));
        bl = uint8_t(Clamp255(bl + c));
    }

    // The grey part k is taken out before a, b and c shift cyan, magenta and yellow, then put
    // back. With zero offsets r 200, g 100, b 50 gives cyan 55, magenta 155, yellow 205, k 55,
    // then 0, 100, 150, and returns to 200, 100, 50.
    void Cmyk(uint8_t& r, uint8_t& g, uint8_t& bl) const {
        int cyan = 255 - r, magenta = 255 - g, yellow = 255 - bl;
        const int k = std::min({cyan, magenta, yellow});
        cyan = Clamp255(cyan - k + a);
        magenta = Clamp255(magenta - k + b);
        yellow = Clamp255(yellow - k + c);
        r = uint8_t(Clamp255(255 - cyan - k));
        g = uint8_t(Clamp255(255 - magenta - k));
        bl = uint8_t(Clamp255(255 - yellow - k));
    }

    // Hue, saturation and intensity are the angle, length and height of the
    // colour in a rotated RGB cube. Turning the hue by a is a rotation of the
    // chroma vector, so no angle has to be computed per colour.
    void Hsi(uint8_t& r, uint8_t& g, uint8_t& bl) const {
        // x and y are the chroma vector across the grey axis; a grey pixel gives x = y = 0.
        const double x = 0.816496 * r - 0.40824 * (g + bl);
        const double y = 0.7071 * (g - bl);
        const double saturation = std::sqrt(x * x + y * y);
        // c moves intensity along the grey axis, while b lengthens the chroma, so a positive b
        // colours even a grey pixel, along the red direction turned by a.
        const double intensity = 0.57735 * (r + g + bl) + c;
        double u = 1, v = 0;  // cos and sin of the hue (atan2(0, 0) is 0)
        if (saturation > 0) {
            u = x / saturation;
            v = y / saturation;
        }
        const double length = saturation + b;
        // Angle addition gives cos and sin of hue + a from the unit vector (u, v) and the
        // precomputed cosA and sinA.
        const double cosHue = u * cosA - v * sinA;
        const double sinHue = v * cosA + u * sinA;
        const double grey = 0.57735 * intensity;
        const double along = length * cosHue, across = length * sinHue;
        r = ToByte(grey + 0.816496 * along);
        g = ToByte(grey - 0.40824 * along + 0.7071 * across);
        bl = ToByte(grey - 0.40824 * along - 0.7071 * across);
    }

    void Hls(uint8_t& r8, uint8_t& g8, uint8_t& b8) const {
        // hue -1 marks a grey colour (max equals min), which has no hue.
        const double r = r8 / 255.0, g = g8 / 255.0, bl = b8 / 255.0;
        const double max = std::max({r, g, bl}), min = std::min({r, g, bl});
        double lightness = (max + min) / 2;
        double saturation = 0, hue = -1;
        if (max != min) {
            const double delta = max - min;
            // Example: r 1, g 0.5, b 0 gives lightness 0.5, delta 1, saturation 1 / (2 - 1) = 1
            // and hue (0.5 - 0) / 1 * 60 = 30.
            saturation = lightness < 0.5 ? delta / (max + min) : delta / (2 - max - min);
            if (r == max) {
                hue = (g - bl) / delta;
            } else if (g == max) {
                hue = 2 + (bl - r) / delta;
            } else {
                hue = 4 + (r - g) / delta;
            }
            hue *= 60;
            if (hue < 0) hue += 360;
            if (hue > 360) hue -= 360;
        }
        // a turns the hue in degrees; b and c add percentage points, so b = 10 raises lightness by
        // 0.1, each result kept in 0..1.
        if (hue != -1) hue = std::fmod(hue + DegreesIn360(a), 360.0);
        lightness = std::clamp(lightness + b / 100.0, 0.0, 1.0);
        saturation = std::clamp(saturation + c / 100.0, 0.0, 1.0);

        // m1 and m2 are the lowest and highest channel of the result; value gives one channel from
        // its hue offset.
        const double m2 = lightness <= 0.5 ? lightness * (1 + saturation)
                                           : lightness + saturation - lightness * saturation;
        const double m1 = 2 * lightness - m2;
        auto value = [&](double h) {
            if (h < 0) h += 360;
            if (h > 360) h -= 360;
            if (h < 60) return m1 + (m2 - m1) * h / 60;
            if (h < 180) return m2;
            if (h < 240) return m1 + (m2 - m1) * (240 - h) / 60;
            return m1;
        };
        double rr, gg, bb;
        if (saturation != 0) {
            rr = value(hue + 120);
            gg = value(hue);
            bb = value(hue - 120);
        } else if (hue == -1) {
            rr = gg = bb = lightness;
        } else {
            rr = gg = bb = 0;
        }
        r8 = ToByte(rr * 255);
        g8 = ToByte(gg * 255);
        b8 = ToByte(bb * 255);
    }
};

// Photos repeat their colours: the models that cost more than a few
// operations remember the last result for each of 65536 colour slots. One
// table per thread, made once, so that a call allocates nothing.
template <typename Change>
auto Remembered(Change change) {
    // The high 32 bits hold the 24-bit colour key, bit 31 is a valid flag and the low 24 bits hold
    // the result. The flag stops a zeroed slot from passing as a stored result for black, whose
    // key is 0.
    thread_local std::array<uint64_t, 65536> slots;  // key << 32 | result | valid bit
    // The table is shared by every call on this thread, so it is emptied before each picture;
    // otherwise results from another model or other values would be reused.
    slots.fill(0);
    return [change](uint8_t& r, uint8_t& g, uint8_t& b) {
        const uint32_t key = uint32_t(r) << 16 | uint32_t(g) << 8 | b;
        // Multiplicative hashing: the top 16 bits of the 32-bit product give an index in 0..65535.
        // Two colours that meet in one slot just replace each other's result.
        uint64_t& slot = slots[(key * 2654435761u) >> 16];
        if ((slot >> 32) == key && (slot & 0x80000000u) != 0) {
            r = uint8_t(slot >> 16);
            g = uint8_t(slot >> 8);
            b = uint8_t(slot);
            return;
        }
        change(r, g, b);
        slot = uint64_t(key) << 32 | 0x80000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
    };
}

// Runs `change` over every pixel of a 24- or 32-bit picture, row padding
// and fourth bytes untouched.
template <typename Change>
void ForEachPixel(ImageRecord& image, int bytes, Change change) {
    const BITMAPINFOHEADER& header = image.header;
    const int32_t stride = RowStride(header.biWidth, header.biBitCount);
    for (int y = 0; y < header.biHeight; ++y) {
        // Rows start stride bytes apart, so row padding is never visited.
        uint8_t* p = image.bits + size_t(y) * stride;
        // Memory holds blue, green, red, so p[2] is red; stepping by bytes (3 or 4) passes over
        // the fourth byte unread.
        for (int x = 0; x < header.biWidth; ++x, p += bytes)
            change(p[2], p[1], p[0]);
    }
}

}  // namespace

void AdjustColour(int model, int a, int b, int c, uint8_t& red, uint8_t& green, uint8_t& blue) {
    Adjustment(model, a, b, c)(red, green, blue);
}

int AdjustColours(ImageRecord* image, int model, int16_t a, int16_t b, int16_t c) {
    // Returns 0 whether or not anything changed.
    if (image == nullptr || model < kModelRgb || model > kModelHls) return 0;
    const Adjustment adjust(model, a, b, c);
    const BITMAPINFOHEADER& header = image->header;
    // A nonzero biClrUsed marks a palette picture: at most 256 entries change and the pixel
    // indices are left alone.
    if (header.biClrUsed != 0) {
        const uint32_t entries = std::min<uint32_t>(header.biClrUsed, 256);
        for (uint32_t i = 0; i < entries; ++i) {
            RGBQUAD& q = image->palette[i];
            adjust(q.rgbRed, q.rgbGreen, q.rgbBlue);
        }
        return 0;
    }
    // 24 bits gives 3 and 32 gives 4; any other depth, such as 16, leaves the picture unchanged.
    const int bytes = header.biBitCount / 8;
    if (image->bits == nullptr || (bytes != 3 && bytes != 4)) return 0;
    switch (model) {
        case kModelRgb: {
            // Each channel on its own: three tables.
            uint8_t red[256], green[256], blue[256];
            for (int v = 0; v < 256; ++v) {
                red[v] = uint8_t(Clamp255(v + a));
                green[v] = uint8_t(Clamp255(v + b));
                blue[v] = uint8_t(Clamp255(v + c));
            }
            ForEachPixel(*image, bytes, [&](uint8_t& r, uint8_t& g, uint8_t& bl) {
                r = red[r];
                g = green[g];
                bl = blue[bl];
            });
            break;
        }
        case kModelCmyk:
            ForEachPixel(*image, bytes, Remembered([&](auto&... v) { adjust.Cmyk(v...); }));
            break;
        case kModelHsi:
            ForEachPixel(*image, bytes, Remembered([&](auto&... v) { adjust.Hsi(v...); }));
            break;
        // Only kModelHls can reach this branch, because the model was range-checked above.
        default:
            ForEachPixel(*image, bytes, Remembered([&](auto&... v) { adjust.Hls(v...); }));
            break;
    }
    return 0;
}

int AdjustColoursPacked(ImageRecord* image, uint32_t modelAndA, uint32_t bAndC) {
    // Example: modelAndA 0x0002FFF6 gives model 2 (HSI) and a = -10, because the int16_t cast
    // reads the low half as signed.
    return AdjustColours(image, int(modelAndA >> 16), int16_t(modelAndA & 0xFFFF),
                         int16_t(bAndC >> 16), int16_t(bAndC & 0xFFFF));
}

}  // namespace pelora
