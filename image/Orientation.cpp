#include "image/Orientation.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "image/ResultCode.h"

namespace pelora {
namespace {

std::atomic<bool> g_autoRotate{true};

// Where the shown pixel (x, y) comes from in the stored picture, both
// counted from the top-left corner; w and h are the stored size.
struct SourceMap {
    // source x = ax * x + bx * y + cx, source y = ay * x + by * y + cy
    int64_t ax, bx, cx, ay, by, cy;
};

SourceMap MapFor(int orientation, int64_t w, int64_t h) {
    switch (orientation) {
        case 2:
            return {-1, 0, w - 1, 0, 1, 0};
        case 3:
            return {-1, 0, w - 1, 0, -1, h - 1};
        case 4:
            return {1, 0, 0, 0, -1, h - 1};
        case 5:
            return {0, 1, 0, 1, 0, 0};
        case 6:
            return {0, 1, 0, -1, 0, h - 1};
        case 7:
            return {0, -1, w - 1, -1, 0, h - 1};
        case 8:
            return {0, -1, w - 1, 1, 0, 0};
        default:
            return {1, 0, 0, 0, 1, 0};
    }
}

// Whole bytes per pixel: the bytes move as a block. A quarter turn walks the
// picture in square tiles, so that it reads each stored row's stretch while
// it is still in the cache; the other turns go row by row.
template <int kBytes>
void MoveWholePixels(const uint8_t* source, size_t sourceStride, int32_t sourceHeight,
                     uint8_t* target, size_t targetStride, int32_t width, int32_t height,
                     const SourceMap& map) {
    const int32_t tile = map.ax == 0 ? 32 : std::max(width, height);
    for (int32_t y0 = 0; y0 < height; y0 += tile) {
        const int32_t y1 = std::min(height, y0 + tile);
        for (int32_t x0 = 0; x0 < width; x0 += tile) {
            const int32_t x1 = std::min(width, x0 + tile);
            for (int32_t y = y0; y < y1; ++y) {
                // Memory rows are bottom-up: shown row y is memory row height - 1 - y.
                uint8_t* out = target + size_t(height - 1 - y) * targetStride + size_t(x0) * kBytes;
                int64_t sx = map.ax * x0 + map.bx * y + map.cx;
                int64_t sy = map.ay * x0 + map.by * y + map.cy;
                for (int32_t x = x0; x < x1; ++x, sx += map.ax, sy += map.ay, out += kBytes) {
                    const uint8_t* in =
                        source + size_t(sourceHeight - 1 - sy) * sourceStride + size_t(sx) * kBytes;
                    std::memcpy(out, in, kBytes);
                }
            }
        }
    }
}

// 1 and 4 bits per pixel, most significant first.
void MovePackedPixels(const uint8_t* source, size_t sourceStride, int32_t sourceHeight,
                      uint8_t* target, size_t targetStride, int32_t width, int32_t height,
                      int depth, const SourceMap& map) {
    const int perByte = 8 / depth;
    const unsigned mask = (1u << depth) - 1;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* out = target + size_t(height - 1 - y) * targetStride;
        for (int32_t x = 0; x < width; ++x) {
            const int64_t sx = map.ax * x + map.bx * y + map.cx;
            const int64_t sy = map.ay * x + map.by * y + map.cy;
            const uint8_t* in = source + size_t(sourceHeight - 1 - sy) * sourceStride;
            const int inShift = 8 - depth * int(sx % perByte + 1);
            const unsigned value = (in[sx / perByte] >> inShift) & mask;
            const int outShift = 8 - depth * int(x % perByte + 1);
            out[x / perByte] |= uint8_t(value << outShift);
        }
    }
}

}  // namespace

void SetAutoRotate(bool on) {
    g_autoRotate.store(on, std::memory_order_relaxed);
}

bool AutoRotate() {
    return g_autoRotate.load(std::memory_order_relaxed);
}

int TurnUpright(ImageRecord& image) {
    const int turn = image.pendingTurn;
    if (turn < 2 || turn > 8 || image.state != Complete || image.bits == nullptr) return kOk;
    const int32_t w = image.header.biWidth, h = image.header.biHeight;
    const int depth = image.header.biBitCount;
    const bool swap = SwapsSides(turn);
    const int32_t width = swap ? h : w, height = swap ? w : h;
    uint8_t* bits = AllocatePixels(width, height, depth);
    if (bits == nullptr) return kNoMemory;
    const size_t sourceStride = size_t(RowStride(w, depth));
    const size_t stride = size_t(RowStride(width, depth));
    const SourceMap map = MapFor(turn, w, h);
    switch (depth) {
        case 8:
            MoveWholePixels<1>(image.bits, sourceStride, h, bits, stride, width, height, map);
            break;
        case 16:
            MoveWholePixels<2>(image.bits, sourceStride, h, bits, stride, width, height, map);
            break;
        case 24:
            MoveWholePixels<3>(image.bits, sourceStride, h, bits, stride, width, height, map);
            break;
        case 32:
            MoveWholePixels<4>(image.bits, sourceStride, h, bits, stride, width, height, map);
            break;
        case 1:
        case 4:
            MovePackedPixels(image.bits, sourceStride, h, bits, stride, width, height, depth, map);
            break;
        default:  // a depth no loader leaves after normalising: shown as stored
            std::free(bits);
            image.pendingTurn = 1;
            return kOk;
    }
    std::free(image.bits);
    image.bits = bits;
    image.header.biWidth = width;
    image.header.biHeight = height;
    image.header.biSizeImage = uint32_t(stride * size_t(height));
    if (swap) {
        std::swap(image.sourceWidth, image.sourceHeight);
        std::swap(image.header.biXPelsPerMeter, image.header.biYPelsPerMeter);
    }
    image.pendingTurn = 1;
    return kOk;
}

}  // namespace pelora
