// ImageMagick from Debian as an independent reference encoder and decoder.
#pragma once

#include <string>

#include "image/ImageRecord.h"
#include "tests/support/PngReference.h"

namespace pelora::test {

inline constexpr const char* kConvert = "/usr/bin/convert";

// Runs `convert ARGUMENTS`; its exit status (0 on success).
[[nodiscard]] int RunConvert(const std::string& arguments);

// The picture ImageMagick decodes from input ("FORMAT:path" or a path, with
// any reading options before it; no quoting), via
// a PNG in scratch; false when ImageMagick cannot decode it.
[[nodiscard]] bool MagickDecode(const std::string& input, const std::string& scratchPng,
                                RgbaImage& image);

// Pixels of the record whose colour differs from the reference's by more
// than tolerance in a channel (alpha ignored); -1 when the sizes differ.
[[nodiscard]] int CountDifferingPixels(const ImageRecord& image, const RgbaImage& reference,
                                       int tolerance);

}  // namespace pelora::test
