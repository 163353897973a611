/*
 * Reads Windows icon and cursor files from a whole-file buffer into an ImageRecord. The first
 * directory entry fills the record itself, and each further entry fills a FrameRecord chained
 * after it. DecodeDirectory checks the 6-byte header and the 16-byte entries, then takes the
 * record's size and depth from the first entry's bitmap header. It hands each entry's byte range
 * to DecodeIconImage through an IconTarget, which points into either the record or a frame. One
 * pixelBytes counter runs through all entries, so the whole file's pixel memory stays under
 * PixelMemoryLimit.
 */
#include "image/codecs/Icon.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "image/ByteReader.h"
#include "image/FileIO.h"
#include "image/FormatCode.h"
#include "image/ResultCode.h"

namespace pelora {
namespace {

// The directory header is three little-endian 16-bit words: a reserved 0, the type (1 for an icon,
// 2 for a cursor) and the entry count.
constexpr size_t kDirectoryHeaderSize = 6;
// Each entry keeps its image's byte length at offset 8 and its file offset at offset 12.
constexpr size_t kEntrySize = 16;
constexpr uint32_t kBitmapHeaderSize = 40;
constexpr int kIconType = 1;
constexpr int kCursorType = 2;

// Inverts the pixels whose mask bit is set, so that the picture looks as it
// would on a white background.
void ApplyAndMask(uint8_t* row, const uint8_t* mask, int32_t width, int depth) {
    for (int32_t x = 0; x < width; ++x) {
        // Mask bits run from the most significant bit down: for x = 10 the bit is 0x20 of mask
        // byte 1.
        if (!(mask[x >> 3] & (0x80 >> (x & 7)))) continue;
        switch (depth) {
            case 1:
                row[x >> 3] ^= uint8_t(0x80 >> (x & 7));
                break;
            case 4:
                // At 4 bits an even x is the high nibble of its byte, an odd x the low one.
                row[x >> 1] ^= uint8_t((x & 1) ? 0x0F : 0xF0);
                break;
            case 8:
                row[x] ^= 0xFF;
                break;
            case 16:
                // Flips the low 15 bits of the little-endian pixel word and leaves its top bit
                // alone.
                row[2 * x] ^= 0xFF;
                row[2 * x + 1] ^= 0x7F;
                break;
            case 24:
            // At 32 bits only the first three bytes are inverted; the fourth byte is left as it
            // was.
            case 32: {
                uint8_t* p = row + size_t(x) * (depth / 8);
                p[0] ^= 0xFF;
                p[1] ^= 0xFF;
                p[2] ^= 0xFF;
                break;
            }
            default:
                break;
        }
    }
}

// The image of a directory entry as a range of the file: 2 when its offset or
// size is 0 or points outside the file.
int EntryImage(const uint8_t* data, size_t size, const uint8_t* entry, const uint8_t*& image,
               size_t& imageSize) {
    const uint32_t length = LoadLE32(entry + 8);
    const uint32_t offset = LoadLE32(entry + 12);
    if (length == 0 || offset == 0) return kDamaged;
    // Testing offset first keeps size - offset from wrapping, and comparing against that
    // difference avoids overflowing offset + length.
    if (offset > size || length > size - offset) return kDamaged;
    image = data + offset;
    imageSize = length;
    return kOk;
}

int DecodeDirectory(const uint8_t* data, size_t size, int fileType, ImageRecord& image) {
    if (size < kDirectoryHeaderSize + kEntrySize) return kWrongFormat;
    if (LoadLE16(data) != 0 || LoadLE16(data + 2) != fileType) return kWrongFormat;
    const uint16_t count = LoadLE16(data + 4);
    if (count == 0) return kDamaged;
    // Every entry must lie inside the file before any of them is read.
    if (kDirectoryHeaderSize + kEntrySize * count > size) return kDamaged;

    const uint8_t* first = nullptr;
    size_t firstSize = 0;
    if (const int r = EntryImage(data, size, data + kDirectoryHeaderSize, first, firstSize))
        return r;
    // The first entry sets the record's format, so it must be a 40-byte bitmap header; a PNG entry
    // here is damage.
    if (firstSize < kBitmapHeaderSize || LoadLE32(first) != kBitmapHeaderSize) return kDamaged;
    const int32_t width = int32_t(LoadLE32(first + 4));
    // The stored height covers both the XOR bitmap and the AND mask, so a stored 64 gives a
    // picture height of 32.
    const int32_t height = int32_t(LoadLE32(first + 8)) >> 1;
    const uint16_t depth = LoadLE16(first + 14);
    image.kind = Raster;
    image.formatCode = fileType == kIconType ? kFormatIcon : kFormatCursor;
    image.compression = kCompressionNone;
    image.header.biWidth = image.sourceWidth = width;
    image.header.biHeight = image.sourceHeight = height;
    image.header.biBitCount = depth;
    image.bottomUp = 1;
    if (SetMasksByDepth(image, depth, false) != 0) return kDamaged;
    image.state = InfoRead;

    // The count includes the record itself, so it equals the number of frames plus one.
    image.imageCount = count;
    image.firstFrame = nullptr;
    size_t pixelBytes = 0;
    // The first entry decodes into the record and starts the pixelBytes total that the frames add
    // to.
    if (const int r = DecodeIconImage(first, firstSize, TargetOf(image), pixelBytes)) return r;

    FrameRecord* last = nullptr;
    for (uint16_t i = 1; i < count; ++i) {
        FrameRecord* frame = NewFrame();
        if (frame == nullptr) return kNoMemory;
        frame->index = i;
        frame->owner = &image;
        frame->prev = last;
        (last != nullptr ? last->next : image.firstFrame) = frame;
        last = frame;
        const uint8_t* entryImage = nullptr;
        size_t entrySize = 0;
        // Entry i starts at 6 + 16 * i, so entry 2 starts at byte 38.
        const uint8_t* entry = data + kDirectoryHeaderSize + kEntrySize * i;
        if (const int r = EntryImage(data, size, entry, entryImage, entrySize)) return r;
        if (const int r = DecodeIconImage(entryImage, entrySize, TargetOf(*frame), pixelBytes))
            return r;
    }
    image.state = Complete;
    return kOk;
}

int LoadIconFile(const char* path, ImageRecord& image, int fileType) {
    std::vector<uint8_t> bytes;
    const int read = ReadWholeFile(path, bytes);
    if (read != kOk) return read;
    return DecodeIconFile(bytes.data(), bytes.size(), fileType, image);
}

}  // namespace

IconTarget TargetOf(ImageRecord& image) {
    return IconTarget{image.header,
                      image.palette,
                      image.bits,
                      {&image.redMask, &image.greenMask, &image.blueMask, &image.alphaMask},
                      image.bottomUp};
}

IconTarget TargetOf(FrameRecord& frame) {
    return IconTarget{frame.header,
                      frame.palette,
                      frame.bits,
                      {&frame.redMask, &frame.greenMask, &frame.blueMask, &frame.alphaMask},
                      frame.bottomUp};
}

int DecodeIconImage(const uint8_t* data, size_t size, IconTarget target, size_t& pixelBytes) {
    // PNG images have no bitmap header and are refused here.
    if (size < kBitmapHeaderSize || LoadLE32(data) != kBitmapHeaderSize) return kDamaged;
    const int32_t width = int32_t(LoadLE32(data + 4));
    const int32_t height = int32_t(LoadLE32(data + 8)) / 2;
    const uint16_t depth = LoadLE16(data + 14);
    const uint32_t colourCount = LoadLE32(data + 32);
    // Also catches negative values, including heights whose stored sign bit is set.
    if (width <= 0 || height <= 0) return kDamaged;
    if (SetMasksByDepth(depth, false, target.masks[0], target.masks[1], target.masks[2],
                        target.masks[3]) != 0) {
        return kDamaged;
    }
    if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32) {
        return kDamaged;
    }
    target.header.biSize = kBitmapHeaderSize;
    target.header.biWidth = width;
    target.header.biHeight = height;
    target.header.biPlanes = 1;
    target.header.biBitCount = depth;
    target.bottomUp = 1;

    size_t pos = kBitmapHeaderSize;
    if (depth <= 8) {
        // A depth of 4 gives a 16-entry table and a depth of 8 gives 256.
        const uint32_t entries = 1u << depth;
        if (colourCount > entries) return kDamaged;
        // A colour count of 0 means the full table is stored.
        const uint32_t copied = colourCount != 0 ? colourCount : entries;
        if (size_t{copied} * 4 > size - pos) return kDamaged;
        // biClrUsed always names the full table size, even when the file stores fewer entries.
        target.header.biClrUsed = entries;
        for (uint32_t i = 0; i < copied; ++i) {
            const uint8_t* q = data + pos + 4 * i;
            target.palette[i] = RGBQUAD{q[0], q[1], q[2], 0};
        }
        pos += size_t{copied} * 4;
    } else {
        target.header.biClrUsed = 0;
    }

    const size_t stride = size_t(RowStride(width, depth));
    const size_t maskStride = size_t(RowStride(width, 1));
    const size_t xorBytes = stride * size_t(height);
    // Both bitmaps must lie inside the image's data.
    if (RowStride(width, depth) <= 0 || xorBytes / size_t(height) != stride ||
        xorBytes > size - pos || maskStride * size_t(height) > size - pos - xorBytes) {
        return kDamaged;
    }
    const size_t bufferBytes = PixelBufferSize(width, height, depth);
    // The limit is reduced by what earlier entries already took, so many entries pointing at one
    // large image cannot add up past it.
    if (bufferBytes == 0 || bufferBytes > PixelMemoryLimit() - pixelBytes) return kNoMemory;
    target.bits = AllocatePixels(width, height, depth);
    if (target.bits == nullptr) return kNoMemory;
    pixelBytes += bufferBytes;
    // Rows are copied in stored bottom-up order, which matches bottomUp = 1.
    std::memcpy(target.bits, data + pos, xorBytes);
    const uint8_t* mask = data + pos + xorBytes;
    for (int32_t y = 0; y < height; ++y) {
        // Mask row y lines up with pixel row y because both bitmaps are stored bottom-up.
        ApplyAndMask(target.bits + stride * size_t(y), mask + maskStride * size_t(y), width, depth);
    }
    return kOk;
}

int DecodeIconFile(const uint8_t* data, size_t size, int fileType, ImageRecord& image) {
    return DecodeDirectory(data, size, fileType, image);
}

int LoadIcon(const char* path, ImageRecord& image, int /*option*/) {
    // The option argument is ignored; only the file type differs between the two loaders.
    return LoadIconFile(path, image, kIconType);
}

int LoadCursor(const char* path, ImageRecord& image, int /*option*/) {
    return LoadIconFile(path, image, kCursorType);
}

}  // namespace pelora
