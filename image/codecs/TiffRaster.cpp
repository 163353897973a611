/*
 * Turns one TIFF directory into the record's pixel layout. ReadPageInfo gathers and checks the
 * tags, and PageDepth gives the record depth. A TiffRasterReader built on the same info then fills
 * the palette and chooses a put routine in begin, and get walks the page by strip or tile. Each
 * strip or tile is read into one buffer per plane, 16-bit samples are cut to 8 bits in place, and
 * the put routine writes the result into record rows as blue, green, red (plus alpha) or as packed
 * indices. Rows go through RowAt, which reverses their order when asked. SSSE3 shuffles take the
 * 8-bit RGB paths when the processor has them.
 */
#include "image/codecs/TiffRaster.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace pelora {
namespace {

using Block = TiffRasterReader::Block;

bool IsCcitt(uint16_t compression) {
    return compression == COMPRESSION_CCITTRLE || compression == COMPRESSION_CCITTFAX3 ||
           compression == COMPRESSION_CCITTFAX4 || compression == COMPRESSION_CCITTRLEW;
}

bool IsJpeg(uint16_t compression) {
    return compression == COMPRESSION_OJPEG || compression == COMPRESSION_JPEG;
}

// y counts the file's rows from its first.
uint8_t* RowAt(const TiffRasterReader& reader, uint32_t y) {
    // With turnRows_ set, the file's first row goes to the last record row: height 10 puts file
    // row 0 in record row 9.
    const uint32_t row = reader.turnRows_ ? reader.height_ - 1 - y : y;
    return reader.bits_ + size_t(row) * size_t(reader.stride_);
}

// Grey, palette: 1, 4 and 8 bits have the record's own packing.
template <int BitsPerSample>
void PutPacked(const TiffRasterReader& reader, const Block& block) {
    // x must fall on a byte, as walkTiles requires of tile widths: at 1 bit, x 16 starts at byte
    // 2, and 10 pixels take 2 bytes.
    const size_t offset = size_t(block.x) * BitsPerSample / 8;
    const size_t bytes = (size_t(block.w) * BitsPerSample + 7) / 8;
    for (uint32_t row = 0; row < block.h; ++row) {
        std::memcpy(RowAt(reader, block.y + row) + offset, block.planes[0] + row * block.srcStride,
                    bytes);
    }
}

// 2-bit rows are stored least significant pixel first in the record.
constexpr std::array<uint8_t, 256> kReversedPairs = [] {
    // Reverses the order of the four 2-bit pixels in a byte: 00 01 10 11 becomes 11 10 01 00.
    std::array<uint8_t, 256> table{};
    for (int b = 0; b < 256; ++b) {
        table[b] = uint8_t(((b >> 6) & 3) | (((b >> 4) & 3) << 2) | (((b >> 2) & 3) << 4) |
                           ((b & 3) << 6));
    }
    return table;
}();

void Put2Bit(const TiffRasterReader& reader, const Block& block) {
    // x is a multiple of 4 here, since a 2-bit tile width must fill whole bytes.
    const size_t offset = size_t(block.x) / 4;
    const size_t bytes = (size_t(block.w) + 3) / 4;
    for (uint32_t row = 0; row < block.h; ++row) {
        const uint8_t* src = block.planes[0] + row * block.srcStride;
        uint8_t* dst = RowAt(reader, block.y + row) + offset;
        for (size_t i = 0; i < bytes; ++i)
            dst[i] = kReversedPairs[src[i]];
    }
}

// Red and blue change places: count pixels of `step` samples into pixels of
// Bytes bytes (3, or 4 with alpha).
template <size_t Bytes>
void SwapRedBlue(const uint8_t* src, uint8_t* dst, size_t step, uint32_t count) {
    // step skips any extra samples after the first three or four; those samples are dropped.
    for (uint32_t i = 0; i < count; ++i, src += step, dst += Bytes) {
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = src[0];
        if constexpr (Bytes == 4) dst[3] = src[3];
    }
}

#if defined(__x86_64__) || defined(__i386__)
// The byte order that swaps red and blue of the 16 bytes' whole pixels.
template <size_t Bytes>
__attribute__((target("ssse3"))) __m128i SwapOrder() {
    // Output byte i takes input byte order[i]; the last byte of the 3-byte order stays where it
    // was.
    return Bytes == 3 ? _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15)
                      : _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
}

// The same with one byte shuffle per 16 bytes: five 3-byte pixels (the
// sixteenth byte is written again by the next round) or four 4-byte pixels.
template <size_t Bytes>
__attribute__((target("ssse3"))) void SwapRedBlueShuffled(const uint8_t* src, uint8_t* dst,
                                                          uint32_t count) {
    const __m128i order = SwapOrder<Bytes>();
    constexpr uint32_t kPixels = Bytes == 3 ? 5 : 4;
    uint32_t i = 0;
    // 16 bytes must lie inside both rows.
    for (; i + (16 + Bytes - 1) / Bytes <= count; i += kPixels) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i * Bytes));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i * Bytes), _mm_shuffle_epi8(v, order));
    }
    SwapRedBlue<Bytes>(src + i * Bytes, dst + i * Bytes, Bytes, count - i);
}
#endif

template <size_t Bytes>
void PutSwapped(const TiffRasterReader& reader, const Block& block) {
    // samplesPerPixel_ is the source step; the shuffle needs pixels packed with no extra samples.
    const size_t step = reader.samplesPerPixel_;
#if defined(__x86_64__) || defined(__i386__)
    // Processor support is checked once per process.
    static const bool shuffles = __builtin_cpu_supports("ssse3");
    const bool packed = step == Bytes && shuffles;
#else
    const bool packed = false;
#endif
    for (uint32_t row = 0; row < block.h; ++row) {
        const uint8_t* src = block.planes[0] + row * block.srcStride;
        uint8_t* dst = RowAt(reader, block.y + row) + size_t(block.x) * Bytes;
#if defined(__x86_64__) || defined(__i386__)
        if (packed) {
            SwapRedBlueShuffled<Bytes>(src, dst, block.w);
            continue;
        }
#endif
        SwapRedBlue<Bytes>(src, dst, step, block.w);
    }
}

void PutRgb(const TiffRasterReader& reader, const Block& block) {
    PutSwapped<3>(reader, block);
}

void PutRgba(const TiffRasterReader& reader, const Block& block) {
    PutSwapped<4>(reader, block);
}

// Rows stored as horizontal differences (predictor 2) of 8-bit pixels of
// Bytes samples: each sample is the sum, modulo 256, of the differences from
// the row's first pixel on. Adding them up here, in the pass that swaps red
// and blue, saves libtiff's own pass over the strip. sums holds the running
// totals as red, green, blue, alpha.
template <size_t Bytes>
void AddUpAndSwap(const uint8_t* src, uint8_t* dst, uint32_t count, uint8_t sums[4]) {
    // Differences (10,20,30) then (1,2,3) give pixels (10,20,30) and (11,22,33), written blue
    // first as 30,20,10 and 33,22,11.
    for (uint32_t i = 0; i < count; ++i, src += Bytes, dst += Bytes) {
        for (size_t c = 0; c < Bytes; ++c)
            sums[c] = uint8_t(sums[c] + src[c]);
        dst[0] = sums[2];
        dst[1] = sums[1];
        dst[2] = sums[0];
        if constexpr (Bytes == 4) dst[3] = sums[3];
    }
}

#if defined(__x86_64__) || defined(__i386__)
// Five 3-byte or four 4-byte pixels per 16 bytes: the running sum inside the
// register takes two or three shifted additions, plus the last pixel of the
// round before spread over every pixel.
template <size_t Bytes>
__attribute__((target("ssse3"))) void AddUpAndSwapShuffled(const uint8_t* src, uint8_t* dst,
                                                           uint32_t count) {
    const __m128i order = SwapOrder<Bytes>();
    const __m128i lastPixel =
        Bytes == 3 ? _mm_setr_epi8(12, 13, 14, 12, 13, 14, 12, 13, 14, 12, 13, 14, 12, 13, 14, 12)
                   : _mm_setr_epi8(12, 13, 14, 15, 12, 13, 14, 15, 12, 13, 14, 15, 12, 13, 14, 15);
    constexpr uint32_t kPixels = Bytes == 3 ? 5 : 4;
    __m128i carry = _mm_setzero_si128();
    uint32_t i = 0;
    // 16 bytes must lie inside both rows.
    for (; i + (16 + Bytes - 1) / Bytes <= count; i += kPixels) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i * Bytes));
        // After the shifts by one and two pixels, each pixel holds the sum of itself and up to
        // three pixels before it. The 3-byte case adds a four-pixel shift, so all five pixels are
        // covered.
        v = _mm_add_epi8(v, _mm_slli_si128(v, Bytes));
        v = _mm_add_epi8(v, _mm_slli_si128(v, 2 * Bytes));
        if constexpr (Bytes == 3) v = _mm_add_epi8(v, _mm_slli_si128(v, 12));
        // carry holds the running total at the previous round's last pixel, in file order,
        // repeated in every pixel slot.
        v = _mm_add_epi8(v, carry);
        carry = _mm_shuffle_epi8(v, lastPixel);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i * Bytes), _mm_shuffle_epi8(v, order));
    }
    // The scalar tail continues from the last pixel the rounds wrote, reading its bytes back in
    // file order.
    uint8_t sums[4] = {};
    if (i > 0) {
        const uint8_t* last = dst + (i - 1) * Bytes;  // already swapped
        sums[0] = last[2];
        sums[1] = last[1];
        sums[2] = last[0];
        if constexpr (Bytes == 4) sums[3] = last[3];
    }
    AddUpAndSwap<Bytes>(src + i * Bytes, dst + i * Bytes, count - i, sums);
}
#endif

template <size_t Bytes>
void PutDifferenced(const TiffRasterReader& reader, const Block& block) {
#if defined(__x86_64__) || defined(__i386__)
    static const bool shuffles = __builtin_cpu_supports("ssse3");
#endif
    for (uint32_t row = 0; row < block.h; ++row) {
        const uint8_t* src = block.planes[0] + row * block.srcStride;
        uint8_t* dst = RowAt(reader, block.y + row) + size_t(block.x) * Bytes;
#if defined(__x86_64__) || defined(__i386__)
        if (shuffles) {
            AddUpAndSwapShuffled<Bytes>(src, dst, block.w);
            continue;
        }
#endif
        // Sums restart at zero on every row, as each row's differences start from its first pixel.
        uint8_t sums[4] = {};
        AddUpAndSwap<Bytes>(src, dst, block.w, sums);
    }
}

// Converts CMYK to blue, green, red: each channel is (255 - ink) scaled by (255 - K) / 255. Cyan
// 0, magenta 255, yellow 255 and black 0 give pure red. Samples beyond the fourth are skipped.
void PutCmyk(const TiffRasterReader& reader, const Block& block) {
    const size_t step = reader.samplesPerPixel_;
    for (uint32_t row = 0; row < block.h; ++row) {
        const uint8_t* src = block.planes[0] + row * block.srcStride;
        uint8_t* dst = RowAt(reader, block.y + row) + size_t(block.x) * 3;
        for (uint32_t i = 0; i < block.w; ++i, src += step, dst += 3) {
            const int white = 255 - src[3];
            dst[0] = uint8_t((255 - src[2]) * white / 255);
            dst[1] = uint8_t((255 - src[1]) * white / 255);
            dst[2] = uint8_t((255 - src[0]) * white / 255);
        }
    }
}

// Rows of sampling blocks: h x v luma samples, then Cb and Cr.
void PutYCbCr(const TiffRasterReader& reader, const Block& block) {
    const uint32_t h = reader.subsampleH_;
    const uint32_t v = reader.subsampleV_;
    // With 2 x 2 sampling a block is 6 bytes, four luma samples then Cb and Cr; srcStride steps
    // over one row of blocks.
    const size_t blockBytes = size_t(h) * v + 2;
    const uint32_t blocksAcross = (block.w + h - 1) / h;
    const uint32_t blocksDown = (block.h + v - 1) / v;
    for (uint32_t by = 0; by < blocksDown; ++by) {
        const uint8_t* sampling = block.planes[0] + by * block.srcStride;
        for (uint32_t bx = 0; bx < blocksAcross; ++bx, sampling += blockBytes) {
            const int32_t cb = sampling[h * v];
            const int32_t cr = sampling[h * v + 1];
            // These bounds keep blocks at the right and bottom edges from writing past the block's
            // width or height.
            for (uint32_t j = 0; j < v && by * v + j < block.h; ++j) {
                uint8_t* dst = RowAt(reader, block.y + by * v + j) + (size_t(block.x) + bx * h) * 3;
                for (uint32_t i = 0; i < h && bx * h + i < block.w; ++i, dst += 3) {
                    uint32_t r, g, b;
                    TIFFYCbCrtoRGB(reader.ycbcr_, sampling[j * h + i], cb, cr, &r, &g, &b);
                    dst[0] = uint8_t(b);
                    dst[1] = uint8_t(g);
                    dst[2] = uint8_t(r);
                }
            }
        }
    }
}

// Each sample has its own plane buffer at the same row offset; plane 3 holds alpha when Alpha is
// set.
template <bool Alpha>
void PutRgbSeparate(const TiffRasterReader& reader, const Block& block) {
    constexpr size_t kBytes = Alpha ? 4 : 3;
    for (uint32_t row = 0; row < block.h; ++row) {
        const size_t at = row * block.srcStride;
        const uint8_t* red = block.planes[0] + at;
        const uint8_t* green = block.planes[1] + at;
        const uint8_t* blue = block.planes[2] + at;
        uint8_t* dst = RowAt(reader, block.y + row) + size_t(block.x) * kBytes;
        for (uint32_t i = 0; i < block.w; ++i, dst += kBytes) {
            dst[0] = blue[i];
            dst[1] = green[i];
            dst[2] = red[i];
            if constexpr (Alpha) dst[3] = block.planes[3][at + i];
        }
    }
}

// 16-bit samples (in the machine's byte order, as libtiff delivers them) to
// the nearest 8-bit level, v * 255 / 65535, packed to the front of the buffer.
void ReduceSamples(uint8_t* buffer, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        uint16_t v;
        std::memcpy(&v, buffer + 2 * i, 2);
        // Adding 128 and subtracting w >> 8 before the shift rounds: 65535 gives 255, 257 gives 1,
        // 0 gives 0. Sample i is read from byte 2i before byte i is overwritten, so the packing
        // can run in place.
        const uint32_t w = v + 128u;
        buffer[i] = uint8_t((w - (w >> 8)) >> 8);
    }
}

bool SupportedSubsampling(uint16_t h, uint16_t v) {
    return (h == 1 && v == 1) || (h == 2 && (v == 1 || v == 2)) ||
           (h == 4 && (v == 1 || v == 2 || v == 4));
}

}  // namespace

// Reads one directory's tags into info and checks that the layout is one the reader can turn into
// a record. Width and height are not defaulted, so they stay 0 when missing.
RasterCode ReadPageInfo(TIFF* tif, TiffPageInfo& info) {
    info = {};
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &info.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &info.height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &info.bitsPerSample);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &info.samplesPerPixel);
    uint16_t extraCount = 0;
    uint16_t* extraTypes = nullptr;
    // Not the defaulted value: libtiff invents unspecified extra samples for
    // a file without the tag, and four RGB samples without it mean alpha.
    if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes) != 1) extraCount = 0;
    info.extraCount = extraCount;
    info.extraIsAlpha =
        extraCount == 1 && extraTypes != nullptr &&
        (extraTypes[0] == EXTRASAMPLE_ASSOCALPHA || extraTypes[0] == EXTRASAMPLE_UNASSALPHA);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &info.planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &info.compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &info.orientation);
    info.hasPhotometric = TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &info.photometric) == 1;

    const uint16_t bps = info.bitsPerSample;
    if (bps != 1 && bps != 2 && bps != 4 && bps != 8 && bps != 16) return kRasterBadDepth;
    // More extra samples than samples is a broken layout; channels is what is left for colour.
    if (info.extraCount > info.samplesPerPixel) return kRasterBadLayout;
    const int channels = info.samplesPerPixel - info.extraCount;
    if (!info.hasPhotometric) {
        // Without a photometric tag, one channel is taken as grey (white at 0 for CCITT data,
        // black at 0 otherwise) and three channels as RGB.
        if (channels == 1) {
            info.photometric =
                IsCcitt(info.compression) ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK;
        } else if (channels == 3) {
            info.photometric = PHOTOMETRIC_RGB;
        } else {
            return kRasterBadPhotometric;
        }
    }
    switch (info.photometric) {
        case PHOTOMETRIC_MINISWHITE:
        case PHOTOMETRIC_MINISBLACK:
        case PHOTOMETRIC_PALETTE:
            // A grey or palette page below 8 bits with more than one contiguous sample per pixel
            // is refused.
            if (info.planar == PLANARCONFIG_CONTIG && info.samplesPerPixel != 1 && bps < 8) {
                return kRasterBadLayout;
            }
            break;
        case PHOTOMETRIC_RGB:
            if (channels < 3) return kRasterBadLayout;
            break;
        case PHOTOMETRIC_SEPARATED: {
            uint16_t inkSet = INKSET_CMYK;
            TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &inkSet);
            // Only four-ink CMYK is accepted.
            if (inkSet != INKSET_CMYK || info.samplesPerPixel < 4) return kRasterBadLayout;
            break;
        }
        case PHOTOMETRIC_YCBCR:
            if (info.planar != PLANARCONFIG_CONTIG) return kRasterBadLayout;
            break;
        default:
            return kRasterBadPhotometric;
    }
    if (bps == 16) {  // unsigned grey and RGB only; they are reduced to 8 bits
        uint16_t format = SAMPLEFORMAT_UINT;
        TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
        const bool reducible = info.photometric == PHOTOMETRIC_MINISBLACK ||
                               info.photometric == PHOTOMETRIC_MINISWHITE ||
                               info.photometric == PHOTOMETRIC_RGB;
        if (format != SAMPLEFORMAT_UINT || !reducible) return kRasterBadDepth;
    }

    // A single extra sample marked as alpha sets the alpha kind; an RGB page of four samples with
    // no extra-samples tag is taken as associated alpha.
    if (info.extraIsAlpha) {
        info.alpha =
            extraTypes[0] == EXTRASAMPLE_ASSOCALPHA ? kAssociatedAlpha : kUnassociatedAlpha;
    } else if (info.extraCount == 0 && info.samplesPerPixel == 4 &&
               info.photometric == PHOTOMETRIC_RGB) {
        info.alpha = kAssociatedAlpha;
    }
    return kRasterOk;
}

// Multiplies the samples that reach the record by at most 8 bits, as 16-bit samples are reduced.
// Four RGB samples with one unmarked extra give 3 x 8 = 24, and CMYK drops one sample, so 4 x 8
// becomes 24. Depths over 32 come back as 0, meaning unsupported.
int32_t PageDepth(const TiffPageInfo& info) {
    int32_t samples = info.samplesPerPixel;
    if (info.photometric == PHOTOMETRIC_RGB) {
        samples -= info.extraIsAlpha ? 0 : info.extraCount;
    } else if (info.photometric == PHOTOMETRIC_SEPARATED) {
        samples -= 1;
    }
    const int32_t depth = samples * std::min<int32_t>(info.bitsPerSample, 8);
    return depth > 0 && depth <= 32 ? depth : 0;
}

TiffRasterReader::TiffRasterReader(TIFF* tif, const TiffPageInfo& info) : tif_(tif), info_(info) {
    samplesPerPixel_ = info.samplesPerPixel;
    // wide_ marks 16-bit samples, which readPlanes reduces to 8 bits.
    wide_ = info.bitsPerSample == 16;
    const int channels = info.samplesPerPixel - info.extraCount;
    // Planes count as separate only for planar-separate pages with more than one colour channel.
    contiguous_ = !(info.planar == PLANARCONFIG_SEPARATE && channels > 1);
}

TiffRasterReader::~TiffRasterReader() {
    // Allocated with _TIFFmalloc in initYCbCr, so it is freed with _TIFFfree.
    if (ycbcr_ != nullptr) _TIFFfree(ycbcr_);
}

// Call after ReadPageHeader, whose bit count it reads. It fills the palette and biClrUsed for grey
// and palette pages, sets the JPEG colour mode, and ends by choosing the put routine that get
// uses.
RasterCode TiffRasterReader::begin(BITMAPINFOHEADER& header, RGBQUAD* palette) {
    header.biClrUsed = 0;
    const uint32_t entries = 1u << sampleBits();
    switch (info_.photometric) {
        case PHOTOMETRIC_MINISWHITE:
        case PHOTOMETRIC_MINISBLACK: {
            if (info_.samplesPerPixel != 1) return kRasterBadLayout;
            // Builds a ramp of entries levels: 4 bits give 16 entries in steps of 16, 0 to 240,
            // and the brightest entry is then set to 255.
            const uint32_t step = 256 / entries;
            const bool minIsWhite = info_.photometric == PHOTOMETRIC_MINISWHITE;
            for (uint32_t i = 0; i < entries; ++i) {
                const auto grey = uint8_t(step * (minIsWhite ? entries - 1 - i : i));
                palette[i] = RGBQUAD{grey, grey, grey, 0};
            }
            palette[minIsWhite ? 0 : entries - 1] = RGBQUAD{255, 255, 255, 0};
            header.biClrUsed = entries;
            break;
        }
        case PHOTOMETRIC_PALETTE: {
            if (info_.samplesPerPixel != 1) return kRasterBadLayout;
            uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
            if (TIFFGetField(tif_, TIFFTAG_COLORMAP, &red, &green, &blue) != 1 || red == nullptr ||
                green == nullptr || blue == nullptr) {
                return kRasterNoColorMap;
            }
            // The 16-bit maps are kept in the reader; the palette takes their high bytes, so 65535
            // becomes 255.
            redMap_.assign(red, red + entries);
            greenMap_.assign(green, green + entries);
            blueMap_.assign(blue, blue + entries);
            for (uint32_t i = 0; i < entries; ++i) {
                palette[i] = RGBQUAD{uint8_t(blueMap_[i] >> 8), uint8_t(greenMap_[i] >> 8),
                                     uint8_t(redMap_[i] >> 8), 0};
            }
            header.biClrUsed = entries;
            break;
        }
        case PHOTOMETRIC_RGB:
            // JPEG data delivered as RGB is red, green, blue like any other RGB
            // page and takes the same put routine, so other programs' files
            // keep their colours.
            if (IsJpeg(info_.compression)) {
                (void)TIFFSetField(tif_, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
            }
            break;
        case PHOTOMETRIC_SEPARATED:
            break;  // ink set and samples checked with the page
        case PHOTOMETRIC_YCBCR:
            // libjpeg converts JPEG data to RGB itself; old-style JPEG comes as
            // sampling blocks, like uncompressed YCbCr.
            if (info_.compression == COMPRESSION_JPEG &&
                TIFFSetField(tif_, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB) == 1) {
                // Once libjpeg delivers RGB, the page is treated as RGB from here on, including
                // the choice of put routine.
                info_.photometric = PHOTOMETRIC_RGB;
            }
            break;
        default:
            return kRasterBadPhotometric;
    }
    depth_ = header.biBitCount;
    return choosePutRoutine(depth_);
}

RasterCode TiffRasterReader::choosePutRoutine(int32_t depth) {
    const uint16_t bps = sampleBits();
    const uint16_t spp = info_.samplesPerPixel;
    const uint16_t photometric = info_.photometric;
    // With separate planes, only 8-bit RGB is accepted, with or without an alpha plane.
    if (!contiguous_) {
        if (photometric != PHOTOMETRIC_RGB || bps != 8) return kRasterNoPutRoutine;
        if (info_.alpha != kNoAlpha && depth == 32 && spp >= 4) {
            put_ = PutRgbSeparate<true>;
            planes_ = 4;
        } else if (info_.alpha == kNoAlpha && depth == 24) {
            put_ = PutRgbSeparate<false>;
            planes_ = 3;
        }
        return put_ != nullptr ? kRasterOk : kRasterNoPutRoutine;
    }
    switch (photometric) {
        case PHOTOMETRIC_MINISWHITE:
        case PHOTOMETRIC_MINISBLACK:
        case PHOTOMETRIC_PALETTE:
            // Grey and palette pages keep the file's packing, so the record depth must equal the
            // sample bits.
            if (depth != bps) break;
            if (bps == 1) put_ = PutPacked<1>;
            if (bps == 2) put_ = Put2Bit;
            if (bps == 4) put_ = PutPacked<4>;
            if (bps == 8) put_ = PutPacked<8>;
            break;
        case PHOTOMETRIC_RGB:
            if (bps != 8) break;
            if (info_.alpha != kNoAlpha && depth == 32 && spp >= 4) put_ = PutRgba;
            if (info_.alpha == kNoAlpha && depth == 24 && spp >= 3) put_ = PutRgb;
            // When libtiff agrees to leave horizontal differences in place, the differencing put
            // routine replaces the plain one.
            if (put_ != nullptr && takeOverPredictor(uint16_t(depth / 8))) {
                put_ = depth == 32 ? PutDifferenced<4> : PutDifferenced<3>;
            }
            break;
        case PHOTOMETRIC_SEPARATED:
            if (bps == 8 && depth == 24 && spp >= 4) put_ = PutCmyk;
            break;
        case PHOTOMETRIC_YCBCR: {
            if (bps != 8 || spp != 3 || depth != 24) break;
            // Subsampling defaults to 2 x 2 when the tag is absent.
            TIFFGetFieldDefaulted(tif_, TIFFTAG_YCBCRSUBSAMPLING, &subsampleH_, &subsampleV_);
            if (!SupportedSubsampling(subsampleH_, subsampleV_)) break;
            if (const RasterCode code = initYCbCr(); code != kRasterOk) return code;
            subsampled_ = true;
            put_ = PutYCbCr;
            break;
        }
        default:
            break;
    }
    return put_ != nullptr ? kRasterOk : kRasterNoPutRoutine;
}

// Horizontal differencing of 8-bit pixels with no other samples, in the
// codecs that carry a predictor, is undone by the put routine: libtiff is
// told to leave the differences as they are.
bool TiffRasterReader::takeOverPredictor(uint16_t samples) {
    const uint16_t compression = info_.compression;
    const bool predictorCodec = compression == COMPRESSION_LZW ||
                                compression == COMPRESSION_DEFLATE ||
                                compression == COMPRESSION_ADOBE_DEFLATE;
    uint16_t predictor = PREDICTOR_NONE;
    // Only when the samples per pixel equal the record's bytes per pixel, so every source pixel is
    // exactly the 3 or 4 bytes the put routine adds up.
    if (!predictorCodec || wide_ || !contiguous_ || info_.samplesPerPixel != samples ||
        TIFFGetField(tif_, TIFFTAG_PREDICTOR, &predictor) != 1 ||
        predictor != PREDICTOR_HORIZONTAL) {
        return false;
    }
    // This runs in begin, before get reads any strip, so libtiff never adds the differences up
    // itself.
    return TIFFSetField(tif_, TIFFTAG_PREDICTOR, PREDICTOR_NONE) == 1;
}

RasterCode TiffRasterReader::initYCbCr() {
    float* luma = nullptr;
    float* referenceBlackWhite = nullptr;
    if (TIFFGetFieldDefaulted(tif_, TIFFTAG_YCBCRCOEFFICIENTS, &luma) != 1 || luma == nullptr ||
        TIFFGetFieldDefaulted(tif_, TIFFTAG_REFERENCEBLACKWHITE, &referenceBlackWhite) != 1 ||
        referenceBlackWhite == nullptr) {
        return kRasterBadLayout;
    }
    // The conversion divides by the green coefficient.
    const bool finite = std::all_of(luma, luma + 3, [](float f) { return std::isfinite(f); }) &&
                        std::all_of(referenceBlackWhite, referenceBlackWhite + 6,
                                    [](float f) { return std::isfinite(f); });
    if (!finite || luma[1] == 0.0f) return kRasterBadLayout;
    // The tables follow the structure in the same block, as the library lays them out.
    const size_t head = (sizeof(TIFFYCbCrToRGB) + sizeof(long) - 1) / sizeof(long) * sizeof(long);
    const size_t size =
        head + 4 * 256 * sizeof(TIFFRGBValue) + 2 * 256 * sizeof(int) + 3 * 256 * sizeof(int32_t);
    ycbcr_ = static_cast<TIFFYCbCrToRGB*>(_TIFFmalloc(tmsize_t(size)));
    if (ycbcr_ == nullptr) return kRasterNoMemory;
    if (TIFFYCbCrToRGBInit(ycbcr_, luma, referenceBlackWhite) < 0) return kRasterBadLayout;
    return kRasterOk;
}

// For sampling blocks, a row of the buffer is one row of blocks: width 10 with 2 x 2 gives 5
// blocks of 6 bytes, 30 bytes. Otherwise libtiff's own row size is used.
size_t TiffRasterReader::blockRowBytes(uint32_t bufferWidth, size_t plainRowBytes) const {
    if (!subsampled_) return plainRowBytes;
    const size_t blocks = (size_t(bufferWidth) + subsampleH_ - 1) / subsampleH_;
    return blocks * (size_t(subsampleH_) * subsampleV_ + 2);
}

// Decodes the whole page into bits, whose rows are stride_ apart; turnRows reverses the row order
// through RowAt.
RasterCode TiffRasterReader::get(uint8_t* bits, bool turnRows) {
    if (put_ == nullptr) return kRasterNoPutRoutine;
    bits_ = bits;
    turnRows_ = turnRows;
    height_ = info_.height;
    stride_ = RowStride(int32_t(info_.width), depth_);
    // A stride that is zero or negative is reported as lack of memory.
    if (stride_ <= 0) return kRasterNoMemory;
    return TIFFIsTiled(tif_) ? walkTiles() : walkStrips();
}

// Reads one strip or tile of every plane and checks that it holds at least
// the rows the put routine will look at.
RasterCode TiffRasterReader::readPlanes(bool tiled, uint32_t x, uint32_t y, size_t need) {
    for (int plane = 0; plane < planes_; ++plane) {
        const auto sample = uint16_t(plane);
        tmsize_t got;
        if (tiled) {
            got = TIFFReadEncodedTile(tif_, TIFFComputeTile(tif_, x, y, 0, sample),
                                      buffers_[plane].data(), tmsize_t(buffers_[plane].size()));
        } else {
            got = TIFFReadEncodedStrip(tif_, TIFFComputeStrip(tif_, y, sample),
                                       buffers_[plane].data(), tmsize_t(buffers_[plane].size()));
        }
        // need counts the bytes the put routine will read, 16-bit samples included; a shorter read
        // fails the page.
        if (got < 0 || size_t(got) < need) return kRasterReadFailed;
        // need / 2 samples are reduced, so the rows the put routine reads are half as long
        // afterwards.
        if (wide_) ReduceSamples(buffers_[plane].data(), need / 2);
    }
    return kRasterOk;
}

RasterCode TiffRasterReader::allocateBuffers(size_t libraryBytes, size_t ourBytes) {
    // Buffers take the larger of libtiff's strip or tile size and what the put routine reads, so a
    // read of a whole strip or tile fits.
    const size_t bytes = std::max(libraryBytes, ourBytes);
    if (bytes == 0 || bytes > PixelMemoryLimit()) return kRasterNoMemory;
    for (int plane = 0; plane < planes_; ++plane)
        buffers_[plane].resize(bytes);
    return kRasterOk;
}

RasterCode TiffRasterReader::walkStrips() {
    const uint32_t width = info_.width;
    const uint32_t height = info_.height;
    uint32_t rowsPerStrip = 0;
    TIFFGetFieldDefaulted(tif_, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    // A missing, zero or oversized value makes the whole page one strip.
    if (rowsPerStrip == 0 || rowsPerStrip > height) rowsPerStrip = height;
    // A sampling block may not straddle two strips.
    if (subsampled_ && rowsPerStrip % subsampleV_ != 0 && rowsPerStrip < height) {
        return kRasterBadLayout;
    }
    const tmsize_t scanline = TIFFScanlineSize(tif_);
    if (scanline <= 0) return kRasterBadLayout;
    const size_t rowBytes = blockRowBytes(width, size_t(scanline));
    // Subsampled strips hold rows of blocks: 5 image rows with 2 lines per block need 3.
    const size_t rowsInStrip =
        subsampled_ ? (rowsPerStrip + subsampleV_ - 1) / subsampleV_ : rowsPerStrip;
    const tmsize_t stripSize = TIFFStripSize(tif_);
    if (const RasterCode code =
            allocateBuffers(size_t(std::max<tmsize_t>(stripSize, 0)), rowsInStrip * rowBytes);
        code != kRasterOk) {
        return code;
    }
    for (uint32_t y = 0; y < height; y += rowsPerStrip) {
        // Height 100 with 32 rows per strip reads strips at 0, 32, 64 and 96, the last one with 4
        // rows.
        const uint32_t rows = std::min(rowsPerStrip, height - y);
        const size_t sourceRows = subsampled_ ? (rows + subsampleV_ - 1) / subsampleV_ : rows;
        if (const RasterCode code = readPlanes(false, 0, y, sourceRows * rowBytes);
            code != kRasterOk) {
            return code;
        }
        put_(*this, blockAt(rowBytes, 0, y, width, rows));
        if (height - y <= rowsPerStrip) break;
    }
    return kRasterOk;
}

RasterCode TiffRasterReader::walkTiles() {
    const uint32_t width = info_.width;
    const uint32_t height = info_.height;
    uint32_t tileWidth = 0;
    uint32_t tileHeight = 0;
    if (TIFFGetField(tif_, TIFFTAG_TILEWIDTH, &tileWidth) != 1 ||
        TIFFGetField(tif_, TIFFTAG_TILELENGTH, &tileHeight) != 1 || tileWidth == 0 ||
        tileHeight == 0) {
        return kRasterBadLayout;
    }
    // Tiles must start on a byte and on a sampling block.
    if ((uint64_t(tileWidth) * info_.bitsPerSample) % 8 != 0) return kRasterNoPutRoutine;
    if (subsampled_ && (tileWidth % subsampleH_ != 0 || tileHeight % subsampleV_ != 0)) {
        return kRasterBadLayout;
    }
    const tmsize_t tileRowSize = TIFFTileRowSize(tif_);
    if (tileRowSize <= 0) return kRasterBadLayout;
    // Tile buffers are laid out in full tile rows even at the picture's edge; only the columns and
    // rows inside the picture are put.
    const size_t rowBytes = blockRowBytes(tileWidth, size_t(tileRowSize));
    // Tile heights are a multiple of the vertical sampling here, so the division is exact.
    const size_t rowsInTile = subsampled_ ? tileHeight / subsampleV_ : tileHeight;
    const tmsize_t tileSize = TIFFTileSize(tif_);
    if (const RasterCode code =
            allocateBuffers(size_t(std::max<tmsize_t>(tileSize, 0)), rowsInTile * rowBytes);
        code != kRasterOk) {
        return code;
    }
    // 64-bit counters keep x and y from wrapping when a tile size is near the 32-bit limit.
    for (uint64_t y = 0; y < height; y += tileHeight) {
        const auto rows = uint32_t(std::min<uint64_t>(tileHeight, height - y));
        const size_t sourceRows = subsampled_ ? (rows + subsampleV_ - 1) / subsampleV_ : rows;
        for (uint64_t x = 0; x < width; x += tileWidth) {
            const auto columns = uint32_t(std::min<uint64_t>(tileWidth, width - x));
            if (const RasterCode code =
                    readPlanes(true, uint32_t(x), uint32_t(y), sourceRows * rowBytes);
                code != kRasterOk) {
                return code;
            }
            put_(*this, blockAt(rowBytes, uint32_t(x), uint32_t(y), columns, rows));
        }
    }
    return kRasterOk;
}

TiffRasterReader::Block TiffRasterReader::blockAt(size_t rowBytes, uint32_t x, uint32_t y,
                                                  uint32_t w, uint32_t h) const {
    Block block{};
    for (int plane = 0; plane < planes_; ++plane)
        block.planes[plane] = buffers_[plane].data();
    // After ReduceSamples, each row of 16-bit samples is half as long.
    block.srcStride = wide_ ? rowBytes / 2 : rowBytes;
    block.x = x;
    block.y = y;
    block.w = w;
    block.h = h;
    return block;
}

}  // namespace pelora
