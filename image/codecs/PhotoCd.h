// Kodak Photo CD image packs: the smallest picture (192 x 128) in, shown
// upright by the pack's rotation. There is no saver.
#pragma once

#include <cstdint>

#include "image/ImageRecord.h"

namespace pelora {

[[nodiscard]] int LoadPhotoCd(const char* path, ImageRecord& image, int option);

// One pixel of the pack's luma/chroma samples as 0xRRGGBB.
[[nodiscard]] uint32_t PhotoCdToRgb(uint8_t luma, uint8_t chroma1, uint8_t chroma2);

}  // namespace pelora
