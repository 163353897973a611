/*
 * Turns the packed bitmaps that metafile records carry into QImages, and measures their headers.
 * PackedDibInfoSize finds where a packed bitmap's pixel bits begin. DibToImage first screens the
 * header's declared size against a pixel cap and the caller's byte allowance, then decodes through
 * the BMP decoder and copies the rows into a 32-bit image. KeptBytes is what a kept image counts
 * against that allowance.
 */
#include <cstdlib>
#include <vector>

#include "image/ByteReader.h"
#include "image/OwnedRecord.h"
#include "image/PixelRows.h"
#include "image/codecs/Bmp.h"
#include "image/codecs/MetafilePlayers.h"

namespace pelora::metafile {

size_t PackedDibInfoSize(const uint8_t* dib, size_t size) {
    if (size < 12) return 0;
    const uint32_t headerSize = LoadLE32(dib);
    // A 12-byte core header is followed by 3-byte colour entries, so depth 4 gives 12 + 3 * 16 =
    // 60. Longer headers use 4-byte entries: a 40-byte 8-bit header with a count of 0 gives 40 + 4
    // * 256 = 1064.
    if (headerSize == 12) {
        const uint16_t depth = LoadLE16(dib + 10);
        return depth <= 8 ? 12 + 3 * (size_t{1} << depth) : 12;
    }
    if (headerSize < 40 || headerSize > size) return 0;
    const uint16_t depth = LoadLE16(dib + 14);
    const uint32_t compression = LoadLE32(dib + 16);
    uint32_t colours = LoadLE32(dib + 32);
    // A count of zero, or one above what the depth can index, means the full table for that depth.
    if (depth <= 8 && (colours == 0 || colours > (1u << depth))) colours = 1u << depth;
    if (depth > 8 && colours > 256) return 0;
    size_t length = headerSize + 4 * size_t{colours};
    // With compression 3, a 40-byte header is followed by three 4-byte masks.
    if (headerSize == 40 && compression == 3) length += 12;
    return length <= size ? length : 0;
}

namespace {

// The width and height a packed bitmap's header gives; false when damaged.
bool DibSize(const uint8_t* info, size_t infoSize, int64_t& width, int64_t& height) {
    if (infoSize < 12) return false;
    if (LoadLE32(info) == 12) {
        width = LoadLE16(info + 4);
        height = LoadLE16(info + 6);
    } else {
        width = int32_t(LoadLE32(info + 4));
        // Height is signed, and only its size counts here.
        height = std::abs(int64_t{int32_t(LoadLE32(info + 8))});
    }
    return width > 0 && height > 0;
}

// 2^26, which is 67,108,864 pixels. It is checked on the declared size and again on the decoded
// header.
constexpr int64_t kMaxBitmapPixels = int64_t{1} << 26;

}  // namespace

uint64_t KeptBytes(const QImage& image) {
    return image.isNull() ? 0 : uint64_t(image.sizeInBytes());
}

QImage DibToImage(const uint8_t* info, size_t infoSize, const uint8_t* bits, size_t bitsSize,
                  uint64_t allowance) {
    // While it is converted a bitmap is held twice: decoded, at up to 32
    // bits a pixel, and as the 32-bit image.
    int64_t declaredWidth = 0, declaredHeight = 0;
    if (!DibSize(info, infoSize, declaredWidth, declaredHeight)) return {};
    const int64_t pixels = declaredWidth * declaredHeight;
    // 8 bytes a pixel covers the two copies, so 1000 by 1000 pixels need an allowance of at least
    // 8,000,004 bytes.
    if (pixels > kMaxBitmapPixels || uint64_t(pixels) * 8 + 4 > allowance) return {};
    OwnedRecord owned;
    ImageRecord& record = *owned;
    QImage image;
    // A result of 0 from DecodeDib is taken as success; any other result leaves the image null.
    if (DecodeDib(info, infoSize, bits, bitsSize, record) == 0) {
        RowDecoder rows(ViewOf(record));
        const int32_t width = record.header.biWidth, height = record.header.biHeight;
        if (rows.ok() && width > 0 && height > 0 && int64_t{width} * height <= kMaxBitmapPixels) {
            const bool alpha = record.alphaMask != 0;
            image = QImage(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
            if (!image.isNull()) {
                for (int32_t row = 0; row < height; ++row) {
                    rows.toBgra(row, reinterpret_cast<uint32_t*>(image.scanLine(height - 1 - row)));
                }
            }
        }
    }
    return image;
}

}  // namespace pelora::metafile
