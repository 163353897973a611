/*
 * Decodes the pixel rows of a record or frame into 0xAARRGGBB words or blue-green-red bytes.
 * ViewOf gathers the fields that describe the pixels. RowDecoder's constructor reads the header
 * once and builds a palette lookup for 1, 4 and 8 bits or a per-channel mask table for 16 and 32
 * bits. After that, toBgra decodes one row per call, and toBgr and bgrRow build on it.
 */
#include "image/PixelRows.h"

#include <bit>
#include <cstring>

namespace pelora {

PictureView ViewOf(const ImageRecord& image) {
    return {&image.header,   image.palette,  image.bits,     image.redMask,
            image.greenMask, image.blueMask, image.alphaMask};
}

PictureView ViewOf(const FrameRecord& frame) {
    return {&frame.header,   frame.palette,  frame.bits,     frame.redMask,
            frame.greenMask, frame.blueMask, frame.alphaMask};
}

// A zero mask yields 0. Fields up to 16 bits wide are looked up in the table and wider ones go
// through WidenField. For mask 0x7C00 (shift 10, max 31), a field of 16 gives (16 * 255 + 15) / 31
// = 132.
uint32_t RowDecoder::Channel::scale(uint32_t pixel) const {
    if (mask == 0) return 0;
    const uint32_t value = (pixel & mask) >> shift;
    return table.empty() ? WidenField(value, max) : table[value];
}

RowDecoder::RowDecoder(const PictureView& view) {
    // ok() stays false for a missing header or missing pixels, and for a zero or negative width or
    // height.
    if (view.header == nullptr || view.bits == nullptr) return;
    width_ = view.header->biWidth;
    height_ = view.header->biHeight;
    depth_ = view.header->biBitCount;
    if (width_ <= 0 || height_ <= 0) return;
    switch (depth_) {
        case 1:
        case 4:
        case 8:
            // All 256 palette entries are read whatever the depth, so the view's palette must hold
            // 256 entries. Alpha is forced to opaque.
            for (int i = 0; i < 256; ++i) {
                const RGBQUAD& q = view.palette[i];
                colours_[i] =
                    0xFF000000u | uint32_t(q.rgbRed) << 16 | uint32_t(q.rgbGreen) << 8 | q.rgbBlue;
            }
            break;
        case 16:
        case 32: {
            auto setUp = [](Channel& channel, uint32_t mask) {
                channel.mask = mask;
                if (mask == 0) return;
                channel.shift = std::countr_zero(mask);
                channel.max = mask >> channel.shift;
                // Tables are built only for fields up to 16 bits wide (at most 65536 entries). A
                // wider field, such as one with mask 0xFFFFFFFF, is scaled by WidenField for each
                // pixel.
                if (channel.max <= 0xFFFF) {
                    channel.table.resize(size_t(channel.max) + 1);
                    for (uint32_t v = 0; v <= channel.max; ++v) {
                        channel.table[v] = uint8_t(WidenField(v, channel.max));
                    }
                }
            };
            // Only the bits a pixel has can be part of a mask.
            const uint32_t usable = depth_ == 16 ? 0xFFFFu : 0xFFFFFFFFu;
            setUp(red_, view.redMask & usable);
            setUp(green_, view.greenMask & usable);
            setUp(blue_, view.blueMask & usable);
            setUp(alpha_, view.alphaMask & usable);
            // Only this standard 8-bit layout takes the memcpy path in toBgra; any other set of
            // masks goes through maskedPixel for each pixel.
            plainBgrx_ = depth_ == 32 && red_.mask == 0xFF0000 && green_.mask == 0xFF00 &&
                         blue_.mask == 0xFF && (alpha_.mask == 0 || alpha_.mask == 0xFF000000u);
            break;
        }
        case 24:
            break;
        default:
            return;
    }
    stride_ = RowStride(width_, depth_);
    bits_ = view.bits;
    ok_ = stride_ > 0;
}

uint32_t RowDecoder::maskedPixel(uint32_t value) const {
    // Without an alpha mask every pixel is opaque (0xFF).
    const uint32_t alpha = alpha_.mask != 0 ? alpha_.scale(value) : 0xFF;
    return alpha << 24 | red_.scale(value) << 16 | green_.scale(value) << 8 | blue_.scale(value);
}

void RowDecoder::toBgra(int row, uint32_t* out) const {
    const uint8_t* p = rowBits(row);
    switch (depth_) {
        case 1:
            for (int x = 0; x < width_; ++x)
                out[x] = colours_[(p[x >> 3] >> (7 - (x & 7))) & 1];
            break;
        case 4:
            for (int x = 0; x < width_; ++x) {
                // Even pixels sit in the high nibble, odd ones in the low nibble.
                out[x] = colours_[(p[x >> 1] >> ((x & 1) ? 0 : 4)) & 15];
            }
            break;
        case 8:
            for (int x = 0; x < width_; ++x)
                out[x] = colours_[p[x]];
            break;
        case 16:
            for (int x = 0; x < width_; ++x) {
                // 16-bit pixels are little-endian words: the bytes 0x1F, 0x7C give 0x7C1F.
                out[x] = maskedPixel(uint32_t(p[2 * x] | p[2 * x + 1] << 8));
            }
            break;
        case 24:
            for (int x = 0; x < width_; ++x, p += 3) {
                out[x] = 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            }
            break;
        case 32:
            if (plainBgrx_) {
                // The bytes B, G, R, X are copied straight into the words, which read as
                // 0xXXRRGGBB on a little-endian machine. Without an alpha mask the top byte is
                // then overwritten with 0xFF.
                std::memcpy(out, p, size_t(width_) * 4);
                if (alpha_.mask == 0) {
                    for (int x = 0; x < width_; ++x)
                        out[x] |= 0xFF000000u;
                }
            } else {
                for (int x = 0; x < width_; ++x, p += 4) {
                    uint32_t value;
                    std::memcpy(&value, p, 4);
                    out[x] = maskedPixel(value);
                }
            }
            break;
    }
}

void RowDecoder::toBgr(int row, uint8_t* out) const {
    // 24-bit rows are already blue-green-red and are copied as they are. Every other depth is
    // decoded through toBgra into the shared scratch_, which is why toBgr is not for concurrent
    // use.
    if (depth_ == 24) {
        std::memcpy(out, rowBits(row), size_t(width_) * 3);
        return;
    }
    scratch_.resize(size_t(width_));
    toBgra(row, scratch_.data());
    for (int x = 0; x < width_; ++x, out += 3) {
        const uint32_t c = scratch_[size_t(x)];
        out[0] = uint8_t(c);
        out[1] = uint8_t(c >> 8);
        out[2] = uint8_t(c >> 16);
    }
}

}  // namespace pelora
