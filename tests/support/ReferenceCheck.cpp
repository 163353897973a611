/*
 * Checks decoded pictures against reference pictures, runs shell tools and builds patterned test
 * records. CompareRgb compares sizes first and then each pixel, stopping at the first one outside
 * the tolerance. LoadAndCompare reads the reference PNG, loads the file through CImgFile and hands
 * both to CompareRgb. DecodeWithImageMagick uses RunTool to write a scratch PNG and then reads it
 * back. FillPattern sets up a record on its own and draws a repeatable bit pattern into it.
 */
#include "tests/support/ReferenceCheck.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "image/ImgFile.h"
#include "tests/support/PixelProbe.h"

namespace pelora::test {

// Only the red, green and blue bytes are compared; the alpha byte only decides whether a pixel is
// checked at all.
std::string CompareRgb(const ImageRecord& image, const RgbaImage& reference, int tolerance) {
    if (image.header.biWidth != reference.width || image.header.biHeight != reference.height) {
        return "size " + std::to_string(image.header.biWidth) + "x" +
               std::to_string(image.header.biHeight) + ", reference " +
               std::to_string(reference.width) + "x" + std::to_string(reference.height);
    }
    for (int y = 0; y < reference.height; ++y) {
        for (int x = 0; x < reference.width; ++x) {
            const uint32_t want = reference.at(x, y);
            // A reference alpha of zero means the pixel is not checked, so any colour in the
            // record passes there.
            if ((want >> 24) == 0) continue;
            // Both values get an opaque alpha byte, so ChannelDistance sees equal alpha and only
            // the colour channels can push it past the tolerance.
            const uint32_t got = PixelAt(image, x, y) | 0xFF000000u;
            if (ChannelDistance(got, want | 0xFF000000u) > tolerance) {
                char text[96];
                std::snprintf(text, sizeof text, "pixel %d,%d is %06X, reference %06X", x, y,
                              got & 0xFFFFFFu, want & 0xFFFFFFu);
                return text;
            }
        }
    }
    return {};
}

std::string LoadAndCompare(const std::string& path, const std::string& referencePng,
                           int tolerance) {
    RgbaImage reference;
    if (!ReadPng(referencePng, reference)) return "cannot read " + referencePng;
    CImgFile file;
    const int rc = file.Load(path.c_str());
    // A nonzero result from Load is reported as a number and no pixels are compared.
    if (rc != 0) return "load result " + std::to_string(rc);
    return CompareRgb(file.image, reference, tolerance);
}

void RunTool(const std::string& command) {
    const int status = std::system(command.c_str());
    if (status != 0)
        throw std::runtime_error("command failed (" + std::to_string(status) + "): " + command);
}

RgbaImage DecodeWithImageMagick(const std::string& path, const std::string& scratchPng) {
    // TGA rows are placed by ImageMagick only when asked to orient them.
    RunTool("convert '" + path + "' -auto-orient PNG32:'" + scratchPng + "'");
    RgbaImage image;
    if (!ReadPng(scratchPng, image)) throw std::runtime_error("cannot read " + scratchPng);
    return image;
}

void FillPattern(ImageRecord& image, int width, int height, int depth) {
    image.header.biWidth = width;
    image.header.biHeight = height;
    image.header.biBitCount = uint16_t(depth);
    image.imageCount = 1;
    image.kind = Raster;
    image.state = Complete;
    if (depth <= 8) {
        // With depth 4 there are 16 entries, and entry 5 holds the bytes 15, 250, 35, 0. At depth
        // 8 the products i * 3 and i * 7 wrap modulo 256 through the uint8_t casts.
        image.header.biClrUsed = 1u << depth;
        for (int i = 0; i < (1 << depth); ++i) {
            image.palette[i] = RGBQUAD{uint8_t(i * 3), uint8_t(255 - i), uint8_t(i * 7), 0};
        }
    } else {
        // Depths above 8 have no palette, so the channel masks of that depth are set instead.
        SetMasksByDepth(image, depth, false);
    }
    image.bits = AllocatePixels(width, height, depth);
    if (image.bits == nullptr) throw std::runtime_error("no memory for a test picture");
    const int32_t stride = RowStride(width, depth);
    const int64_t usedBits = int64_t(width) * depth;
    // The loop only sets bits and never clears any, so every bit it leaves alone keeps the value
    // AllocatePixels gave it.
    for (int y = 0; y < height; ++y) {
        uint8_t* row = image.bits + size_t(y) * size_t(stride);
        for (int64_t bit = 0; bit < usedBits; ++bit) {
            // The 32-bit hash is shifted right by 13, and its low bit decides the pixel bit. For
            // bit 1 of row 0, 2654435761 >> 13 = 324027, which is odd, so the bit is set. Bit 0 of
            // row 0 gives 0, so it stays clear.
            const uint32_t value = uint32_t(bit * 2654435761u + uint32_t(y) * 40503u) >> 13;
            // Bits are packed most significant first: bit 1 of a row sets 0x40 in its first byte.
            if (value & 1) row[bit / 8] |= uint8_t(0x80 >> (bit % 8));
        }
    }
}

}  // namespace pelora::test
