// Photoshop files: the merged picture of bitmap, greyscale, indexed, RGB,
// CMYK, multichannel, duotone and Lab files at 1, 8 or 16 bits per channel,
// raw or PackBits. Layers, masks and resources are skipped. No saver.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/ImageRecord.h"

namespace pelora {

[[nodiscard]] int LoadPsd(const char* path, ImageRecord& image, int option);

// Unpacks one PackBits row into out (outSize bytes). Output past outSize is
// cut off; a row whose data end early keeps what it has. Returns the bytes made.
size_t UnpackBitsRow(const uint8_t* data, size_t size, uint8_t* out, size_t outSize);

}  // namespace pelora
