// SGI image files: one byte per channel, 1, 3 or 4 channels, verbatim or
// run-length in; verbatim 3 channels out.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/ImageRecord.h"

namespace pelora {

[[nodiscard]] int LoadSgi(const char* path, ImageRecord& image, int option);
// Records of any depth are written at 24 bits; the caller's record is not changed.
[[nodiscard]] int SaveSgi(const char* path, const ImageRecord& image, const int32_t options[4]);

// Decodes one run-length row of exactly width bytes; false when the packets
// make more or fewer bytes or need data the row does not have.
[[nodiscard]] bool DecodeSgiRow(const uint8_t* data, size_t size, uint8_t* out, size_t width);

}  // namespace pelora
