// Compares a loaded record with a reference picture, and runs the outside
// tools (ImageMagick, netpbm) that serve as independent coders in tests.
#pragma once

#include <string>

#include "image/ImageRecord.h"
#include "tests/support/PngReference.h"

namespace pelora::test {

// Empty when the record matches the reference in size and, wherever the
// reference is not fully transparent, in red, green and blue within
// `tolerance`; otherwise a description of the first difference.
[[nodiscard]] std::string CompareRgb(const ImageRecord& image, const RgbaImage& reference,
                                     int tolerance);

// Loads `path` through CImgFile and compares it with the PNG `referencePng`.
[[nodiscard]] std::string LoadAndCompare(const std::string& path, const std::string& referencePng,
                                         int tolerance);

// Runs a shell command; throws with its text when it fails or is missing.
void RunTool(const std::string& command);

// Decodes any file with ImageMagick into RGBA (through a PNG in `scratchPng`).
[[nodiscard]] RgbaImage DecodeWithImageMagick(const std::string& path,
                                              const std::string& scratchPng);

// Makes `image` a complete one-picture record of width x height at depth
// with a varied pattern (and palette), row padding and unused bits zero.
void FillPattern(ImageRecord& image, int width, int height, int depth);

}  // namespace pelora::test
