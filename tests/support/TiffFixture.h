// Writes small TIFF files tag by tag through libtiff, for tests that need a
// variant no other tool writes (missing tags, odd orientations, 16-bit).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pelora::test {

struct TiffPage {
    uint32_t width = 1;
    uint32_t height = 1;
    uint16_t bitsPerSample = 8;
    uint16_t samplesPerPixel = 1;
    int photometric = 1;  // -1: the tag is left out of the file
    uint16_t compression = 1;
    uint16_t orientation = 1;
    uint16_t planar = 1;
    std::vector<uint16_t> extraSamples;
    std::vector<uint16_t> colorMap;          // red, then green, then blue entries
    uint16_t inkSet = 0;                     // 0: not written
    std::vector<std::vector<uint8_t>> rows;  // packed samples, file order
};

// False when libtiff refuses a tag or a row.
[[nodiscard]] bool WriteTiffPages(const std::string& path, const std::vector<TiffPage>& pages);

// Sets the value of a one-value entry of the first directory of a
// little-endian file (an entry written by WriteTiffPages). False if absent.
[[nodiscard]] bool PatchTiffEntry(const std::string& path, uint16_t tag, uint32_t value);

}  // namespace pelora::test
