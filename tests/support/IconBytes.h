// Builds icon, cursor and animated cursor files byte by byte for the readers' tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pelora::test {

// One icon image: a 40-byte bitmap header, the colour table, the XOR bitmap
// and the AND mask, rows bottom-up as the format stores them.
struct IconImageBytes {
    int width = 1;
    int height = 1;
    int depth = 8;
    uint32_t colourCount = 0;       // the header's biClrUsed
    std::vector<uint32_t> palette;  // 0x00RRGGBB entries written
    std::vector<uint32_t> pixels;   // top row first: indices, or 0xAARRGGBB / 5-5-5 values
    std::vector<bool> masked;       // top row first; empty = nothing masked
    [[nodiscard]] std::vector<uint8_t> build() const;
};

// A directory of type 1 (icon) or 2 (cursor) followed by the images.
[[nodiscard]] std::vector<uint8_t> IconFileBytes(int type,
                                                 const std::vector<std::vector<uint8_t>>& images);

// A RIFF chunk with its pad byte.
[[nodiscard]] std::vector<uint8_t> RiffChunk(const std::string& id,
                                             const std::vector<uint8_t>& data);
[[nodiscard]] std::vector<uint8_t> AnihChunk(uint32_t frames, uint32_t steps, uint32_t rate,
                                             uint32_t flags);
[[nodiscard]] std::vector<uint8_t> WordsChunk(const std::string& id,
                                              const std::vector<uint32_t>& words);
// "RIFF", the length, "ACON", then the chunks.
[[nodiscard]] std::vector<uint8_t> AniFileBytes(const std::vector<std::vector<uint8_t>>& chunks);

}  // namespace pelora::test
