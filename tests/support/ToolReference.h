// Runs the independent tools the tests compare with (ImageMagick, libtiff's
// tiffcp, netpbm) and reads what they decode.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/PngReference.h"

namespace pelora::test {

// Runs argv[0] found on PATH with the arguments, no shell in between. Returns
// the exit status (-1 when it could not run); stdout goes to *output if given.
int RunTool(const std::vector<std::string>& argv, std::string* output = nullptr);

// Page `page` of an image file as ImageMagick decodes it, as 8-bit RGBA.
// False when convert fails or prints something that is not a PAM image.
[[nodiscard]] bool DecodeWithImageMagick(const std::string& path, int page, RgbaImage& image);

// The first page of a TIFF file as netpbm's tifftopnm decodes it (no alpha).
[[nodiscard]] bool DecodeWithTifftopnm(const std::string& path, RgbaImage& image);

// A binary PBM, PGM or PPM image of at most 8 bits per sample, as opaque RGBA.
[[nodiscard]] bool ParsePnm(const std::string& bytes, RgbaImage& image);

// One 16-bit tag of a TIFF page as libtiff reads it (its default when absent).
[[nodiscard]] uint16_t TiffPageTag(const std::string& path, int page, uint32_t tag);

// A TIFF page as the reference tools decode it: ImageMagick, except for
// uncompressed YCbCr (libtiff's own conversion through tiff2rgba, written to
// scratchFile) and a first page that is min-is-white (tifftopnm).
[[nodiscard]] bool DecodeTiffReference(const std::string& path, int page, RgbaImage& reference,
                                       const std::string& scratchFile);

}  // namespace pelora::test
