// Builds GIF files byte by byte for the decoder's tests: a header with an
// optional global table, images with optional control extensions and local
// tables, LZW-coded with a clear code often enough that the code size stays fixed.
#pragma once

#include <cstdint>
#include <vector>

namespace pelora::test {

struct GifImage {
    int left = 0;
    int top = 0;
    int width = 1;
    int height = 1;
    bool interlaced = false;
    std::vector<uint32_t> localTable;  // 0x00RRGGBB; empty = none (size rounded up to 2^n)
    std::vector<uint8_t> indices;      // width * height, top row first
    bool control = false;              // write a graphic control extension first
    int delay = 0;                     // hundredths of a second
    int disposal = 0;
    int transparentIndex = -1;  // -1 = none
    int minCodeSize = 0;        // 0 = from the table size (at least 2)
};

struct GifBytes {
    const char* version = "GIF89a";
    int screenWidth = 1;
    int screenHeight = 1;
    int background = 0;
    std::vector<uint32_t> globalTable;  // empty = none
    std::vector<GifImage> images;
    bool trailer = true;
    [[nodiscard]] std::vector<uint8_t> build() const;
};

// The LZW stream of `indices` as sub-blocks (without the code size byte).
[[nodiscard]] std::vector<uint8_t> GifLzwSubBlocks(const std::vector<uint8_t>& indices,
                                                   int minCodeSize);

}  // namespace pelora::test
