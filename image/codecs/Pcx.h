// ZSoft PCX: run-length encoded scan lines of one or more bit planes in;
// version 5 files of 1, 4, 8 or 24 bits out.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/ImageRecord.h"

namespace pelora {

[[nodiscard]] int LoadPcx(const char* path, ImageRecord& image, int option);
[[nodiscard]] int SavePcx(const char* path, const ImageRecord& image, const int32_t options[4]);

// Decodes one scan line of `lineBytes` bytes from data starting at *pos. A run
// that reaches past the line is cut at its end. False when the data run out.
[[nodiscard]] bool DecodePcxLine(const uint8_t* data, size_t size, size_t* pos, uint8_t* line,
                                 size_t lineBytes);

// Encodes one scan line into out (room for 2 * size bytes); returns the bytes written.
size_t EncodePcxLine(const uint8_t* line, size_t size, uint8_t* out);

}  // namespace pelora
