/*
 * Decodes a PNG file into an RgbaImage through libpng's simplified read API, asking for BGRA so
 * that each pixel lands as one 0xAARRGGBB word.
 */
#include "tests/support/PngReference.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace pelora::test {

bool ReadPng(const std::string& path, RgbaImage& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
    png.format = PNG_FORMAT_BGRA;  // in memory, a little-endian 0xAARRGGBB
    image.width = int(png.width);
    image.height = int(png.height);
    image.pixels.assign(size_t(png.width) * png.height, 0);
    // A row stride of 0 tells libpng to use the packed width * 4 bytes, which matches the vector's
    // layout.
    const bool ok = png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr) != 0;
    png_image_free(&png);
    return ok;
}

}  // namespace pelora::test
