// Reads the pixel rows of a record or frame, whatever their depth, as
// blue-green-red(-alpha): palette pictures through their palette, 16- and
// 32-bit pictures through their colour masks.
#pragma once

#include <cstdint>
#include <vector>

#include "image/ImageRecord.h"

namespace pelora {

// The fields of a record or a frame that describe its pixels.
struct PictureView {
    const BITMAPINFOHEADER* header = nullptr;
    const RGBQUAD* palette = nullptr;
    const uint8_t* bits = nullptr;
    uint32_t redMask = 0, greenMask = 0, blueMask = 0, alphaMask = 0;
};

[[nodiscard]] PictureView ViewOf(const ImageRecord& image);
[[nodiscard]] PictureView ViewOf(const FrameRecord& frame);

class RowDecoder {
  public:
    // The view must stay valid while the decoder is used. ok() is false for a
    // depth other than 1, 4, 8, 16, 24 or 32, or missing pixels.
    explicit RowDecoder(const PictureView& view);

    [[nodiscard]] bool ok() const { return ok_; }
    [[nodiscard]] int width() const { return width_; }
    [[nodiscard]] int height() const { return height_; }

    // Row `row` in memory order (0 = bottom) as 0xAARRGGBB values, alpha 0xFF
    // unless the picture has an alpha mask.
    void toBgra(int row, uint32_t* out) const;
    // The same row as blue, green, red bytes. Not for concurrent use.
    void toBgr(int row, uint8_t* out) const;
    // The row as blue, green, red bytes: the record's own row when it is
    // 24-bit, else decoded into `buffer` (3 x width bytes).
    [[nodiscard]] const uint8_t* bgrRow(int row, uint8_t* buffer) const {
        if (depth_ == 24) return rowBits(row);
        toBgr(row, buffer);
        return buffer;
    }

  private:
    [[nodiscard]] const uint8_t* rowBits(int row) const { return bits_ + size_t(row) * stride_; }
    [[nodiscard]] uint32_t maskedPixel(uint32_t value) const;

    bool ok_ = false;
    int width_ = 0, height_ = 0, depth_ = 0;
    int32_t stride_ = 0;
    const uint8_t* bits_ = nullptr;
    uint32_t colours_[256] = {};  // palette as 0xFFRRGGBB
    // Per channel: mask, shift and a table from field value to 8 bits (for
    // fields up to 16 bits wide; wider ones are scaled arithmetically).
    struct Channel {
        uint32_t mask = 0;
        int shift = 0;
        uint32_t max = 0;
        std::vector<uint8_t> table;
        [[nodiscard]] uint32_t scale(uint32_t pixel) const;
    };
    Channel red_, green_, blue_, alpha_;
    bool plainBgrx_ = false;  // 32 bits with 8-bit channels in the usual bytes
    mutable std::vector<uint32_t> scratch_;
};

// Widens a mask field of `max` (2^n - 1) to 8 bits, rounding to nearest.
[[nodiscard]] inline uint32_t WidenField(uint64_t value, uint64_t max) {
    return max == 0 ? 0 : uint32_t((value * 255 + max / 2) / max);
}

}  // namespace pelora
