// Wavefront RLA: 8-bit RGB run-length images in and out; matte and auxiliary
// channels are skipped on reading and never written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/ImageRecord.h"

namespace pelora {

[[nodiscard]] int LoadRla(const char* path, ImageRecord& image, int option);
[[nodiscard]] int SaveRla(const char* path, const ImageRecord& image, const int32_t options[4]);

// One channel of a scan line: `count` values, `step` bytes apart, as runs.
void EncodeRlaChannel(const uint8_t* values, size_t count, size_t step, std::vector<uint8_t>& out);
// Decodes run data into exactly `count` values; false for data that makes
// more or fewer, or ends inside a run.
[[nodiscard]] bool DecodeRlaChannel(const uint8_t* data, size_t size, uint8_t* values,
                                    size_t count);

}  // namespace pelora
