/*
 * Parses a binary PPM held in memory by ReadBytes: the magic, then three header numbers with white
 * space and comments skipped, then width * height RGB triples packed as opaque 0xAARRGGBB values.
 * A header that is missing a number reads it as 0, which fails the checks.
 */
#include "tests/support/PpmReference.h"

#include <cctype>
#include <cstdint>
#include <vector>

#include "tests/support/TestFiles.h"

namespace pelora::test {

bool ReadPpm(const std::string& path, RgbaImage& image) {
    const std::vector<uint8_t> bytes = ReadBytes(path);
    if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] != '6') return false;
    size_t pos = 2;
    auto number = [&]() {
        while (pos < bytes.size() && (std::isspace(bytes[pos]) || bytes[pos] == '#')) {
            if (bytes[pos] == '#') {
                while (pos < bytes.size() && bytes[pos] != '\n')
                    ++pos;
            } else {
                ++pos;
            }
        }
        int value = 0;
        // Digits stop being read once the value reaches a million, so a long number cannot
        // overflow the int.
        while (pos < bytes.size() && std::isdigit(bytes[pos]) && value < 1000000) {
            value = value * 10 + (bytes[pos++] - '0');
        }
        return value;
    };
    image.width = number();
    image.height = number();
    if (number() != 255 || image.width <= 0 || image.height <= 0) return false;
    // Exactly one white-space byte separates maxval from the samples; the samples themselves may
    // begin with bytes that look like white space.
    ++pos;  // the one white-space byte before the samples
    const size_t count = size_t(image.width) * size_t(image.height);
    // Dividing the remaining bytes by 3 avoids multiplying count by 3, and it rejects a file that
    // is cut short before any sample is read.
    if (pos > bytes.size() || (bytes.size() - pos) / 3 < count) return false;
    image.pixels.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = &bytes[pos + 3 * i];
        image.pixels[i] = 0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    return true;
}

}  // namespace pelora::test
