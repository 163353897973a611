// Independent decoders and encoders (djpeg, ImageMagick, netpbm) run as
// commands, and a reader for the PNM files they print.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pelora::test {

// Runs a shell command; returns its exit status (127: the tool is missing).
[[nodiscard]] int RunCommand(const std::string& command);

// Single quotes for a shell word.
[[nodiscard]] std::string Quoted(const std::string& text);

struct PnmImage {
    int width = 0;
    int height = 0;
    int channels = 0;              // 1 (P5) or 3 (P6)
    std::vector<uint8_t> samples;  // top row first, maxval 255
};

// Binary PGM or PPM with a maximum value of 255; false otherwise.
[[nodiscard]] bool ReadPnm(const std::string& path, PnmImage& image);

}  // namespace pelora::test
