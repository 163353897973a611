/*
 * Uses the ImageMagick convert program as a reference decoder. MagickDecode converts the input to
 * an 8-bit RGBA PNG in a scratch file and reads it back through ReadPng. CountDifferingPixels then
 * compares a record with that decode, pixel by pixel.
 */
#include "tests/support/Magick.h"

#include <cstdlib>

#include "tests/support/PixelProbe.h"

namespace pelora::test {

int RunConvert(const std::string& arguments) {
    // Standard error is sent to standard output, so the tool's messages come out through the same
    // stream.
    return std::system((std::string(kConvert) + " " + arguments + " 2>&1").c_str());
}

bool MagickDecode(const std::string& input, const std::string& scratchPng, RgbaImage& image) {
    if (RunConvert(input + " -depth 8 PNG32:'" + scratchPng + "'") != 0) return false;
    return ReadPng(scratchPng, image);
}

int CountDifferingPixels(const ImageRecord& image, const RgbaImage& reference, int tolerance) {
    if (image.header.biWidth != reference.width || image.header.biHeight != reference.height) {
        return -1;
    }
    int differing = 0;
    for (int y = 0; y < reference.height; ++y) {
        for (int x = 0; x < reference.width; ++x) {
            // Alpha is masked off on both sides, so only the three colour channels count toward
            // the tolerance.
            const uint32_t got = PixelAt(image, x, y) & 0xFFFFFF;
            if (ChannelDistance(got, reference.at(x, y) & 0xFFFFFF) > tolerance) ++differing;
        }
    }
    return differing;
}

}  // namespace pelora::test
