// Windows and OS/2 bitmaps: uncompressed, RLE8, RLE4 and bit fields in;
// uncompressed (or bit fields, for masks other than the defaults) out.
#pragma once

#include <cstdint>

#include "image/ImageRecord.h"

namespace pelora {

[[nodiscard]] int LoadBmp(const char* path, ImageRecord& image, int option);
[[nodiscard]] int SaveBmp(const char* path, const ImageRecord& image, const int32_t options[4]);

// Decodes run-length pixel data (RLE8, or RLE4 when fourBit) into zeroed
// bottom-up rows. Runs are clipped at the row's end, decoding stops at the end
// of the rows or of the input; pixels never reached keep their value.
void DecodeBmpRunLength(const uint8_t* data, size_t size, bool fourBit, uint8_t* bits,
                        int32_t width, int32_t height, int32_t stride);

// Decodes a bitmap held in memory (as metafiles carry them): `info` is the
// info or core header with its masks and colour table, `pixels` the rows.
// Fills image as LoadBmp does, `state` Complete; damaged input gives 2 or 3.
[[nodiscard]] int DecodeDib(const uint8_t* info, size_t infoSize, const uint8_t* pixels,
                            size_t pixelsSize, ImageRecord& image);

}  // namespace pelora
