// Reads a PNG through libpng into 8-bit RGBA, for comparing decoded pictures
// with the reference renderings that conformance suites ship.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pelora::test {

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // top row first; 0xAARRGGBB
    [[nodiscard]] uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

// False when the file cannot be read as a PNG.
[[nodiscard]] bool ReadPng(const std::string& path, RgbaImage& image);

}  // namespace pelora::test
