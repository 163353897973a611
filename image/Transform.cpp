/*
 * Builds new pictures from a record by rotating, mirroring or flipping it. Each result is a
 * freshly allocated RecordSnapshot without frames or sequence, which the caller frees with
 * FreeSnapshot. NewBlock allocates the block and its pixels. Rotation and mirroring first pass
 * through OnEightOrTwentyFourBits, which widens other depths to a 24-bit copy, while flipping
 * moves whole rows at any depth. Failures return null, and the source record is never modified.
 */
#include "image/Transform.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "image/DisplayConversion.h"
#include "image/OwnedRecord.h"

namespace pelora {
namespace {

// A block holding a copy of the record's fields with a new, zeroed pixel
// buffer of width x height at its depth, without frames or sequence.
RecordSnapshot* NewBlock(const ImageRecord& image, uint16_t loadedBitCount, int width, int height) {
    uint8_t* bits = AllocatePixels(width, height, image.header.biBitCount);
    if (bits == nullptr) return nullptr;
    // calloc zeroes the whole block, so any snapshot field not set below starts at zero.
    auto* block = static_cast<RecordSnapshot*>(std::calloc(1, sizeof(RecordSnapshot)));
    if (block == nullptr) {
        std::free(bits);
        return nullptr;
    }
    // The whole record is copied first for its header and other fields. The frame and sequence
    // pointers are then cleared so that the block refers to none of the source's chains.
    block->image = image;
    block->loadedBitCount = loadedBitCount;
    ImageRecord& copy = block->image;
    copy.bits = bits;
    copy.firstFrame = nullptr;
    copy.sequence = nullptr;
    copy.sequenceLength = 0;
    copy.imageCount = 1;
    copy.header.biWidth = width;
    copy.header.biHeight = height;
    // biSizeImage follows the padded stride of the new size, not the source's.
    copy.header.biSizeImage = uint32_t(RowStride(width, image.header.biBitCount) * height);
    return block;
}

RecordSnapshot* CopyBlock(const ImageRecord& image, uint16_t loadedBitCount) {
    const int w = image.header.biWidth, h = image.header.biHeight;
    RecordSnapshot* block = NewBlock(image, loadedBitCount, w, h);
    if (block != nullptr) {
        // Source and copy share width and depth, so their strides match and one memcpy moves every
        // row, padding included.
        std::memcpy(block->image.bits, image.bits,
                    size_t(RowStride(w, image.header.biBitCount)) * h);
    }
    return block;
}

// Runs a transform on the record, or on a 24-bit copy of it when its depth
// is neither 8 nor 24.
template <typename Transform>
RecordSnapshot* OnEightOrTwentyFourBits(const ImageRecord& image, uint16_t loadedBitCount,
                                        Transform transform) {
    if (image.bits == nullptr || image.header.biWidth <= 0 || image.header.biHeight <= 0) {
        return nullptr;
    }
    const int depth = image.header.biBitCount;
    // 8- and 24-bit records are read directly, since the transforms move whole bytes per pixel.
    if (depth == 8 || depth == 24) return transform(image);
    // The widened copy lives only until the transform has read it. It is freed on return whether
    // or not the transform succeeds, and the result is always a separate block.
    const OwnedSnapshot wide(SnapshotCopy(image, loadedBitCount));
    if (wide == nullptr) return nullptr;
    wide->image.state = Complete;
    if (!ConvertRecord(wide->image, 24, image.header.biWidth, image.header.biHeight))
        return nullptr;
    return transform(wide->image);
}

// Exact quarter turns clockwise (1, 2 or 3), in memory coordinates (row 0
// is the bottom row).
RecordSnapshot* QuarterTurns(const ImageRecord& image, uint16_t loadedBitCount, int turns) {
    const int w = image.header.biWidth, h = image.header.biHeight;
    // The depth here is 8 or 24, so a pixel is 1 or 3 whole bytes.
    const int bytes = image.header.biBitCount / 8;
    const bool sideways = turns % 2 == 1;
    RecordSnapshot* block = NewBlock(image, loadedBitCount, sideways ? h : w, sideways ? w : h);
    if (block == nullptr) return nullptr;
    const int32_t sourceStride = RowStride(w, image.header.biBitCount);
    const int newWidth = block->image.header.biWidth;
    const int newHeight = block->image.header.biHeight;
    const int32_t stride = RowStride(newWidth, image.header.biBitCount);
    for (int y = 0; y < newHeight; ++y) {
        uint8_t* row = block->image.bits + size_t(y) * stride;
        for (int x = 0; x < newWidth; ++x) {
            int sx, sy;
            switch (turns) {
                // For one turn of a 4 x 2 source the target is 2 x 4, and target pixel (0, 0)
                // takes source pixel (3, 0).
                case 1:
                    sx = w - 1 - y;
                    sy = x;
                    break;
                case 2:
                    sx = w - 1 - x;
                    sy = h - 1 - y;
                    break;
                default:
                    sx = y;
                    sy = h - 1 - x;
                    break;
            }
            std::memcpy(row + x * bytes, image.bits + size_t(sy) * sourceStride + sx * bytes,
                        size_t(bytes));
        }
    }
    return block;
}

RecordSnapshot* AnyAngle(const ImageRecord& image, uint16_t loadedBitCount, double degrees,
                         const uint8_t background[3]) {
    const double pi = 2 * std::acos(0.0);
    const double theta = -degrees * pi / 180;
    const double c = std::cos(theta), s = std::sin(theta);
    const int w = image.header.biWidth, h = image.header.biHeight;
    int minX = 0, maxX = 0, minY = 0, maxY = 0;
    // The target size is the bounding box of the turned corners, each truncated to an integer,
    // with the box always including the origin.
    const double corners[4][2] = {
        {0, 0}, {double(w), 0}, {0, double(h)}, {double(w - 1), double(h)}};
    for (const auto& corner : corners) {
        const int x = int(c * corner[0] - s * corner[1]);
        const int y = int(s * corner[0] + c * corner[1]);
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    RecordSnapshot* block = NewBlock(image, loadedBitCount, maxX - minX, maxY - minY);
    if (block == nullptr) return nullptr;
    const int bytes = image.header.biBitCount / 8;
    const int32_t sourceStride = RowStride(w, image.header.biBitCount);
    const int32_t stride = RowStride(maxX - minX, image.header.biBitCount);
    for (int y = minY; y < maxY; ++y) {
        uint8_t* out = block->image.bits + size_t(y - minY) * stride;
        for (int x = minX; x < maxX; ++x, out += bytes) {
            // Each target pixel is mapped back through the inverse rotation, so every target pixel
            // gets one source pixel or the background and the result has no gaps.
            const int sx = int(c * x + s * y - 0.5);
            const int sy = int(c * y - s * x - 0.5);
            if (sx >= 0 && sx < w && sy >= 0 && sy < h) {
                std::memcpy(out, image.bits + size_t(sy) * sourceStride + sx * bytes,
                            size_t(bytes));
            } else if (bytes == 3) {
                std::memcpy(out, background, 3);
            } else {
                *out = 0;
            }
        }
    }
    return block;
}

}  // namespace

RecordSnapshot* RotateRecord(double degrees, const ImageRecord& image, uint16_t loadedBitCount,
                             uint8_t red, uint8_t green, uint8_t blue) {
    const uint8_t background[3] = {blue, green, red};
    return OnEightOrTwentyFourBits(image, loadedBitCount, [&](const ImageRecord& picture) {
        const double turns = degrees / 90;
        // Whole multiples of 90 degrees use the exact turns. For -90, turns is -1 and the double
        // fmod gives quarter 3, while 360 gives 0 and only copies the picture.
        if (turns == std::floor(turns)) {
            const int quarter = int(std::fmod(std::fmod(turns, 4) + 4, 4));
            if (quarter == 0) return CopyBlock(picture, loadedBitCount);
            return QuarterTurns(picture, loadedBitCount, quarter);
        }
        // Any other angle samples the nearest source pixel and enlarges the picture to hold every
        // corner.
        return AnyAngle(picture, loadedBitCount, degrees, background);
    });
}

RecordSnapshot* MirrorRecord(const ImageRecord& image, uint16_t loadedBitCount) {
    return OnEightOrTwentyFourBits(image, loadedBitCount, [&](const ImageRecord& picture) {
        const int w = picture.header.biWidth, h = picture.header.biHeight;
        const int bytes = picture.header.biBitCount / 8;
        RecordSnapshot* block = NewBlock(picture, loadedBitCount, w, h);
        if (block == nullptr) return block;
        const int32_t stride = RowStride(w, picture.header.biBitCount);
        for (int y = 0; y < h; ++y) {
            const uint8_t* in = picture.bits + size_t(y) * stride;
            uint8_t* out = block->image.bits + size_t(y) * stride;
            // Each row is reversed pixel by pixel within its own width; row order and stride stay
            // the same.
            for (int x = 0; x < w; ++x) {
                std::memcpy(out + x * bytes, in + (w - 1 - x) * bytes, size_t(bytes));
            }
        }
        return block;
    });
}

RecordSnapshot* FlipRecord(const ImageRecord& image, uint16_t loadedBitCount) {
    // Flipping needs no widening: whole rows, padding included, are exchanged end for end, so the
    // transform works at any depth.
    if (image.bits == nullptr) return nullptr;
    const int w = image.header.biWidth, h = image.header.biHeight;
    RecordSnapshot* block = NewBlock(image, loadedBitCount, w, h);
    if (block == nullptr) return nullptr;
    const int32_t stride = RowStride(w, image.header.biBitCount);
    for (int y = 0; y < h; ++y) {
        std::memcpy(block->image.bits + size_t(y) * stride, image.bits + size_t(h - 1 - y) * stride,
                    size_t(stride));
    }
    return block;
}

}  // namespace pelora
