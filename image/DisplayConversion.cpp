/*
 * Resamples and reduces decoded pictures for display. ConvertedCopy reads any picture through
 * RowDecoder. A 24-bit target is box-resampled. A palette picture going to a palette depth keeps
 * its palette and has its indices sampled by nearest pixel and remapped into the first 2^depth
 * entries. Any other picture is sampled by nearest pixel and reduced to black and white, the VGA
 * colours or a median-cut palette. PackIndices packs the index bytes into rows of the new depth.
 * ConvertRecord normalises the record, converts into a copy and moves only its picture, header,
 * palette and masks across; FitSize, FittedPlacement and ToDisplayBuffer serve drawing.
 */
#include "image/DisplayConversion.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "image/ColourReduction.h"
#include "image/ImgFile.h"
#include "image/Resample.h"

namespace pelora {
namespace {

// Packs one byte per pixel into rows of the given depth (first pixel in the
// high bits), `width` bytes of indices a row.
void PackIndices(const uint8_t* indices, int width, int height, int depth, uint8_t* bits) {
    const int32_t stride = RowStride(width, depth);
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = indices + size_t(y) * width;
        uint8_t* row = bits + size_t(y) * stride;
        // At depth 8 one byte per pixel is already the row layout, so only the padding is skipped.
        if (depth == 8) {
            std::memcpy(row, in, size_t(width));
            continue;
        }
        const int perByte = 8 / depth;
        for (int x = 0; x < width; ++x) {
            // The first pixel of a byte takes the high bits: at depth 4, x = 0 shifts by 4 and x =
            // 1 by 0; at depth 1, x = 0 shifts by 7 and x = 7 by 0.
            const int shift = 8 - depth * (x % perByte + 1);
            // Indices are ORed in, so the rows must start at zero and each index must fit in depth
            // bits.
            row[x / perByte] |= uint8_t(in[x] << shift);
        }
    }
}

// The palette index of pixel x of a memory row of a palette picture.
uint8_t IndexAt(const uint8_t* row, int x, int depth) {
    switch (depth) {
        case 1:
            // This reads the layout PackIndices writes: bit 7 of a byte is its first pixel.
            return (row[x >> 3] >> (7 - (x & 7))) & 1;
        case 4:
            return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
        default:
            return row[x];
    }
}

// A palette picture sampled by the nearest pixel to a new size, its indices
// mapped to the nearest of the first `entries` palette colours.
std::vector<uint8_t> ResampleIndices(const ImageRecord& image, int width, int height, int entries) {
    const int depth = image.header.biBitCount;
    uint8_t map[256];
    // Each source entry is matched once among the first entries, so pixels are remapped by table;
    // going from 8 to 4 bits, all 256 entries map to their nearest among the first 16 of the same
    // palette.
    for (int i = 0; i < (1 << depth); ++i) {
        const RGBQUAD& q = image.palette[i];
        map[i] = NearestEntry(image.palette, entries, q.rgbBlue, q.rgbGreen, q.rgbRed);
    }
    const int32_t stride = RowStride(image.header.biWidth, depth);
    std::vector<uint8_t> indices(size_t(width) * height);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row =
            image.bits + size_t(NearestSource(y, height, image.header.biHeight)) * stride;
        for (int x = 0; x < width; ++x) {
            indices[size_t(y) * width + x] =
                map[IndexAt(row, NearestSource(x, width, image.header.biWidth), depth)];
        }
    }
    return indices;
}

// Any picture sampled by the nearest pixel into 24-bit rows.
std::vector<uint8_t> ResampleNearestBgr(const RowDecoder& source, int width, int height) {
    const int32_t stride = width * 3;
    std::vector<uint8_t> out(size_t(stride) * height);
    std::vector<uint8_t> line(size_t(source.width()) * 3);
    // An output column's source column is the same for every row, so the table is built once.
    std::vector<int> columns(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x)
        columns[size_t(x)] = NearestSource(x, width, source.width());
    for (int y = 0; y < height; ++y) {
        // line gives bgrRow room for one source row; the returned bytes are copied before the next
        // row is read.
        const uint8_t* bgr = source.bgrRow(NearestSource(y, height, source.height()), line.data());
        uint8_t* target = out.data() + size_t(y) * stride;
        for (int x = 0; x < width; ++x)
            std::memcpy(target + 3 * x, bgr + 3 * columns[size_t(x)], 3);
    }
    return out;
}

}  // namespace

// Example: 2 becomes 4, 16 becomes 24, and 0 or a negative depth becomes 1.
int ConvertedBitCount(int requested) {
    if (requested <= 1) return 1;
    if (requested <= 4) return 4;
    if (requested <= 8) return 8;
    return 24;
}

FittedSize FitSize(int width, int height, int maxWidth, int maxHeight) {
    // Taking the larger ratio makes the result fit both limits: 800 x 600 in 400 x 400 gives e = 2
    // and 400 x 300.
    if (width <= maxWidth && height <= maxHeight) return {width, height, false};
    // A limit of zero or below cannot hold the picture, so the result is 0 x 0 and marked shrunk.
    if (maxWidth <= 0 || maxHeight <= 0) return {0, 0, true};
    const double e = std::max(double(width) / maxWidth, double(height) / maxHeight);
    return {std::max(1, int(width / e)), std::max(1, int(height / e)), true};
}

Placement FittedPlacement(int width, int height, int boxLeft, int boxTop, int boxWidth,
                          int boxHeight) {
    Placement placement{0, 0, width, height, false};
    if ((width > boxWidth || height > boxHeight) && boxWidth > 0 && boxHeight > 0) {
        const double e = std::max(double(width) / boxWidth, double(height) / boxHeight);
        // Example: 800 x 600 in a 400 x 400 box at 0, 0 gives e = 2, a size of 399 x 299, and a
        // position of x = 1, y = 51.
        placement.width = std::max(1, int(width / e - 1));
        placement.height = std::max(1, int(height / e - 1));
        placement.shrunk = true;
    }
    placement.x = boxLeft + (boxWidth - placement.width + 1) / 2;
    placement.y = boxTop + (boxHeight - placement.height + 1) / 2;
    return placement;
}

std::vector<RGBQUAD> CreateRecordPalette(const ImageRecord& image) {
    // biClrUsed above 256 still yields only the 256 stored entries; biClrUsed 0 gives an empty
    // vector.
    const uint32_t used = std::min<uint32_t>(image.header.biClrUsed, 256);
    return std::vector<RGBQUAD>(image.palette, image.palette + used);
}

bool ConvertedCopy(const ImageRecord& image, int depth, int width, int height, ImageRecord& out) {
    if (image.state != Complete || image.bits == nullptr) return false;
    const int newDepth = ConvertedBitCount(depth);
    // colours becomes the result's biClrUsed: 2, 16 or 256, or 0 for 24 bits.
    const int colours = newDepth == 24 ? 0 : 1 << newDepth;
    // The wanted size is taken as 16-bit values, as the display code passes it.
    width = int16_t(width);
    height = int16_t(height);
    if (width <= 0 || height <= 0) return false;

    const RowDecoder source(ViewOf(image));
    if (!source.ok()) return false;
    // From here bits must be freed on a failure or handed to out.
    uint8_t* bits = AllocatePixels(width, height, newDepth);
    if (bits == nullptr) return false;

    const int oldDepth = image.header.biBitCount;
    const bool sourceHasPalette = oldDepth <= 8;
    std::vector<RGBQUAD> newPalette;
    if (newDepth == 24) {
        if (!BoxResampleToBgr(source, width, height, bits, RowStride(width, 24))) {
            std::free(bits);
            return false;
        }
    } else if (sourceHasPalette) {
        // colours limits the remap to the first 2, 16 or 256 entries of the existing palette,
        // which out keeps because newPalette stays empty.
        PackIndices(ResampleIndices(image, width, height, colours).data(), width, height, newDepth,
                    bits);
    } else {
        // A picture without a palette gets one chosen for it.
        const std::vector<uint8_t> bgr = ResampleNearestBgr(source, width, height);
        std::vector<uint8_t> indices(size_t(width) * height);
        if (newDepth == 1) {
            // Entry 0 is black and entry 1 is white, matching the 0 and 1 that
            // ReduceToBlackAndWhite writes.
            newPalette = {{0, 0, 0, 0}, {255, 255, 255, 0}};
            ReduceToBlackAndWhite(bgr.data(), width, height, width * 3, indices.data());
        } else if (newDepth == 4) {
            newPalette.assign(VgaPalette(), VgaPalette() + 16);
            // VGA colours are mapped without diffusion; only the median-cut path diffuses errors.
            ReduceToPalette(bgr.data(), width, height, width * 3, newPalette.data(), 16, false,
                            indices.data());
        } else {
            // Median cut can return fewer than 256 entries, so the vector's size is passed on,
            // while biClrUsed still says 256.
            newPalette = MedianCutPalette(bgr.data(), width, height, width * 3, 256);
            ReduceToPalette(bgr.data(), width, height, width * 3, newPalette.data(),
                            int(newPalette.size()), true, indices.data());
        }
        PackIndices(indices.data(), width, height, newDepth, bits);
    }

    // Copying the whole record keeps its other fields; frames and sequence are cleared so out
    // never refers to those of image.
    out = image;
    out.bits = bits;
    out.firstFrame = nullptr;
    out.sequence = nullptr;
    out.sequenceLength = 0;
    out.imageCount = 1;
    // The header is 40 bytes with one plane, no compression, the packed image size and colours as
    // biClrUsed; resolution and biClrImportant are zero.
    out.header = BITMAPINFOHEADER{40,
                                  width,
                                  height,
                                  1,
                                  uint16_t(newDepth),
                                  0,
                                  uint32_t(RowStride(width, newDepth) * height),
                                  0,
                                  0,
                                  uint32_t(colours),
                                  0};
    if (!newPalette.empty()) {
        // The palette is zeroed first, so entries after a short median-cut palette are black
        // rather than left over from the source.
        std::memset(out.palette, 0, sizeof out.palette);
        std::copy(newPalette.begin(), newPalette.end(), out.palette);
    }
    SetMasksByDepth(out, newDepth, false);
    return true;
}

bool ConvertRecord(ImageRecord& image, int depth, int width, int height) {
    if (image.state != Complete || image.bits == nullptr) return false;
    // The size is checked here as well, so the record is not normalised for a size that would be
    // refused.
    if (int16_t(width) <= 0 || int16_t(height) <= 0) return false;
    if (NormalisePicture(image.header, image.bits) != 0) return false;
    ImageRecord converted;
    if (!ConvertedCopy(image, depth, width, height, converted)) return false;
    // Frames and sequence stay with the record; only the picture is replaced.
    std::free(image.bits);
    image.bits = converted.bits;
    image.header = converted.header;
    std::memcpy(image.palette, converted.palette, sizeof image.palette);
    image.redMask = converted.redMask;
    image.greenMask = converted.greenMask;
    image.blueMask = converted.blueMask;
    image.alphaMask = converted.alphaMask;
    return true;
}

bool ToDisplayBuffer(const PictureView& picture, uint32_t* out, size_t strideBytes) {
    const RowDecoder source(picture);
    if (!source.ok()) return false;
    for (int y = 0; y < source.height(); ++y) {
        // Output row y starts y * strideBytes bytes in and takes decoder row height - 1 - y; for a
        // height of 3, output row 0 comes from row 2.
        auto* row = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(out) + y * strideBytes);
        source.toBgra(source.height() - 1 - y, row);
    }
    return true;
}

}  // namespace pelora
