/*
 * Reads a whole TGA file into memory, checks its header and fills the record's description,
 * palette and pixels; also writes uncompressed files. Loading goes header, then palette (a grey
 * ramp or the file's colour map), then pixels. Each file row is decoded, raw or run-length, into
 * one scratch row. It is then stored so that record row 0 is the picture's bottom row, mirrored
 * when the file runs right to left, with 16-bit grey cut to its grey byte. Saving sends the
 * header, the image ID, an opaque 32-bit map for 8-bit records, the record's rows and the footer
 * through a SafeOutputFile that is committed only when every write succeeded.
 */
#include "image/codecs/Tga.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "image/ByteReader.h"
#include "image/FileIO.h"
#include "image/ResultCode.h"

namespace pelora {
namespace {

constexpr size_t kHeaderSize = 18;
// Descriptor bit 4 set means each file row runs right to left; bit 5 set means the first file row
// is the top one.
constexpr uint8_t kRightToLeft = 0x10;
constexpr uint8_t kTopFirst = 0x20;

// ParseHeader fills these fields by position, so their order has to match it.
struct TgaHeader {
    uint8_t idLength;
    uint8_t mapType;
    uint8_t imageType;
    uint16_t mapFirst;
    uint16_t mapLength;
    uint8_t mapEntryBits;
    uint16_t width;
    uint16_t height;
    uint8_t depth;
    uint8_t descriptor;

    // Types 9-11 are the run-length forms; LoadTgaFile rejects types outside 1-3 and 9-11 before
    // these helpers matter.
    [[nodiscard]] bool runLength() const { return imageType >= 9; }
    [[nodiscard]] bool grey() const { return imageType == 3 || imageType == 11; }
    // Entries round up to whole bytes: 256 entries of 24 bits take 768 bytes, and 15-bit entries
    // take two bytes each.
    [[nodiscard]] size_t mapBytes() const { return size_t(mapEntryBits + 7) / 8 * mapLength; }
    [[nodiscard]] size_t pixelOffset() const { return kHeaderSize + idLength + mapBytes(); }
    [[nodiscard]] int bytesPerPixel() const { return (depth + 7) / 8; }
};

TgaHeader ParseHeader(const uint8_t* p) {
    return TgaHeader{p[0],
                     p[1],
                     p[2],
                     LoadLE16(p + 3),
                     LoadLE16(p + 5),
                     p[7],
                     LoadLE16(p + 12),
                     LoadLE16(p + 14),
                     p[16],
                     p[17]};
}

int32_t CompressionOf(const TgaHeader& h) {
    if (!h.runLength()) return kCompressionNone;
    switch (h.depth) {
        case 8:
            return kCompressionRle8;
        case 15:
        case 16:
            return kCompressionTgaRle16;
        case 24:
            return kCompressionTgaRle24;
        default:
            return kCompressionTgaRle32;
    }
}

// A grey file of 16 bits holds grey and an attribute byte per pixel; it is
// kept as an 8-bit grey record (the 5-5-5 masks would turn it into colour).
bool IsGreyWithAttribute(const TgaHeader& h) {
    return h.grey() && h.depth == 16;
}

int ReadColourMap(const std::vector<uint8_t>& file, const TgaHeader& h, ImageRecord& image) {
    const int entryBytes = (h.mapEntryBits + 7) / 8;
    if (h.mapEntryBits != 15 && h.mapEntryBits != 16 && h.mapEntryBits != 24 &&
        h.mapEntryBits != 32) {
        return kOtherFailure;
    }
    ByteReader reader(file.data(), file.size());
    if (!reader.seek(kHeaderSize + h.idLength)) return kFileError;
    for (uint32_t j = 0; j < h.mapLength; ++j) {
        const uint8_t* entry = reader.take(size_t(entryBytes));
        if (entry == nullptr) return kFileError;
        // Entries fill the palette from mapFirst on. mapFirst 250 with 10 entries reaches index
        // 256, and the file is reported damaged. Palette slots that no entry names are left as
        // they were.
        const uint32_t index = uint32_t(h.mapFirst) + j;
        if (index > 255) return kDamaged;
        RGBQUAD& slot = image.palette[index];
        if (entryBytes == 2) {
            // A two-byte entry packs blue in bits 0-4, green in 5-9 and red in 10-14. Shifting by
            // 3 spreads 0..31 over 0..248, and bit 15 is dropped.
            const uint16_t w = LoadLE16(entry);
            slot = RGBQUAD{uint8_t((w & 0x1F) << 3), uint8_t(((w >> 5) & 0x1F) << 3),
                           uint8_t(((w >> 10) & 0x1F) << 3), 0};
        } else {
            slot = RGBQUAD{entry[0], entry[1], entry[2], 0};
        }
    }
    return kOk;
}

// Decodes packets into one row of `rowBytes`; the packets must end exactly at
// the row's end and within `size`. Returns the bytes consumed, or 0 when a
// packet runs past either.
size_t DecodeRunLengthRow(const uint8_t* data, size_t size, int bpp, uint8_t* row,
                          size_t rowBytes) {
    size_t in = 0;
    size_t out = 0;
    while (out < rowBytes) {
        if (in >= size) return 0;
        const uint8_t h = data[in++];
        // The low seven bits hold the pixel count minus one, so a packet covers 1 to 128 pixels.
        const size_t n = size_t(h & 0x7F) + 1;
        // A packet may not spill into the next row: with 3-byte pixels, 27 of 30 bytes filled and
        // a count of 2, 6 > 3 rejects it.
        if (n * size_t(bpp) > rowBytes - out) return 0;
        // High bit set: one pixel value follows and is repeated n times. Clear: n literal pixels
        // follow.
        if (h & 0x80) {
            if (size - in < size_t(bpp)) return 0;
            for (size_t i = 0; i < n; ++i)
                std::memcpy(row + out + i * bpp, data + in, size_t(bpp));
            in += size_t(bpp);
        } else {
            const size_t bytes = n * size_t(bpp);
            if (size - in < bytes) return 0;
            std::memcpy(row + out, data + in, bytes);
            in += bytes;
        }
        out += n * size_t(bpp);
    }
    return in;
}

// Stores one decoded file row into a record row, mirrored when the file runs
// right to left, narrowing grey-with-attribute pixels to their grey byte.
void StoreRow(const uint8_t* source, uint8_t* target, int32_t width, int bpp, bool mirrored,
              bool greyAttribute) {
    // Each grey-with-attribute pixel is two bytes; only its first byte, the grey level, is kept.
    if (greyAttribute) {
        for (int32_t x = 0; x < width; ++x) {
            target[mirrored ? width - 1 - x : x] = source[size_t(x) * 2];
        }
    } else if (mirrored) {
        for (int32_t x = 0; x < width; ++x) {
            std::memcpy(target + size_t(width - 1 - x) * bpp, source + size_t(x) * bpp,
                        size_t(bpp));
        }
    } else {
        std::memcpy(target, source, size_t(width) * bpp);
    }
}

// Needs the record's width, height and bit count from LoadTgaFile. The pixels are allocated before
// any row is read, so after an error the record keeps a partly filled buffer.
int ReadPixels(const std::vector<uint8_t>& file, const TgaHeader& h, ImageRecord& image) {
    const int32_t width = image.header.biWidth;
    const int32_t height = image.header.biHeight;
    const int bpp = h.bytesPerPixel();
    // The record stride comes from the record depth, which for grey-with-attribute is 8 while the
    // file pixel is 2 bytes.
    const int32_t stride = RowStride(width, image.header.biBitCount);
    image.imageCount = 1;
    image.firstFrame = nullptr;
    image.bits = AllocatePixels(width, height, image.header.biBitCount);
    if (image.bits == nullptr) return kNoMemory;

    const size_t rowBytes = size_t(width) * size_t(bpp);
    std::vector<uint8_t> row(rowBytes);
    const bool mirrored = (h.descriptor & kRightToLeft) != 0;
    const bool topFirst = (h.descriptor & kTopFirst) != 0;
    const bool greyAttribute = IsGreyWithAttribute(h);
    size_t position = h.pixelOffset();
    if (position > file.size()) return kFileError;
    for (int32_t y = 0; y < height; ++y) {
        const size_t available = file.size() - position;
        if (h.runLength()) {
            if (available == 0) return kFileError;
            // The longest possible row is all one-pixel raw packets, one header byte plus bpp per
            // pixel. Width 100 at 3 bytes gives a window of 400 bytes, or less near the end of the
            // file.
            const size_t window = std::min(available, (size_t(bpp) + 1) * size_t(width));
            const size_t used =
                DecodeRunLengthRow(file.data() + position, window, bpp, row.data(), rowBytes);
            // A zero from the decoder means a packet ran past the row or the window.
            if (used == 0) return kDamaged;
            position += used;
        } else {
            if (available < rowBytes) return kFileError;
            std::memcpy(row.data(), file.data() + position, rowBytes);
            position += rowBytes;
        }
        // The first file row is the bottom one unless the file says it is the top.
        const int32_t target = topFirst ? height - 1 - y : y;
        // With height 4 and the top-first bit set, file row 0 lands in record row 3.
        StoreRow(row.data(), image.bits + size_t(target) * size_t(stride), width, bpp, mirrored,
                 greyAttribute);
    }
    image.state = Complete;
    return kOk;
}

int LoadTgaFile(const char* path, ImageRecord& image) {
    std::vector<uint8_t> file;
    if (const int rc = ReadWholeFile(path, file); rc != kOk) return rc;
    if (file.size() < kHeaderSize) return kFileError;
    const TgaHeader h = ParseHeader(file.data());

    switch (h.imageType) {
        case 1:
        case 2:
        case 3:
            // Uncompressed types must hold every pixel: 100 x 50 at 24 bits with no ID or map
            // needs 18 + 15000 bytes. The 64-bit sum keeps 65535 x 65535 x 4 from overflowing.
            // Encoded types are checked row by row while decoding instead.
            if (file.size() < uint64_t(h.bytesPerPixel()) * h.width * h.height + h.mapBytes() +
                                  h.idLength + kHeaderSize) {
                return kWrongFormat;
            }
            break;
        case 9:
        case 10:
        case 11:
            break;
        default:
            return kWrongFormat;
    }
    if (h.depth != 8 && h.depth != 15 && h.depth != 16 && h.depth != 24 && h.depth != 32) {
        return kDamaged;
    }
    if (h.width == 0 || h.height == 0) return kDamaged;

    const bool greyAttribute = IsGreyWithAttribute(h);
    image.kind = Raster;
    image.formatCode = 7;
    image.compression = CompressionOf(h);
    image.header.biWidth = image.sourceWidth = h.width;
    image.header.biHeight = image.sourceHeight = h.height;
    image.bottomUp = (h.descriptor & kTopFirst) ? 0 : 1;
    // Grey with attribute becomes 8 bits, 15-bit pixels are held as 16, and other depths stay as
    // they are.
    image.header.biBitCount = greyAttribute ? 8 : h.depth == 15 ? 16 : h.depth;
    if (image.header.biBitCount > 8) SetMasksByDepth(image, image.header.biBitCount, false);
    image.alphaMask = 0;
    image.state = InfoRead;

    // Every 8-bit record gets a full 256-entry palette: a grey ramp for grey types, the file's map
    // otherwise.
    if (image.header.biBitCount == 8) {
        image.header.biClrUsed = 256;
        if (h.grey()) {
            for (int i = 0; i < 256; ++i)
                image.palette[i] = RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
        } else if (const int rc = ReadColourMap(file, h, image); rc != kOk) {
            return rc;
        }
    } else {
        image.header.biClrUsed = 0;
    }
    return ReadPixels(file, h, image);
}

}  // namespace

int LoadTga(const char* path, ImageRecord& image, int /*option*/) {
    return LoadTgaFile(path, image);
}

int SaveTga(const char* path, const ImageRecord& image, const int32_t* /*options*/) {
    if (image.imageCount != 1) return kRefused;
    const int depth = image.header.biBitCount;
    if (depth != 8 && depth != 16 && depth != 24 && depth != 32) return kOtherFailure;
    const int32_t width = image.header.biWidth;
    const int32_t height = image.header.biHeight;
    // Width and height are 16-bit header fields, so 65535 is the largest either can be.
    if (image.bits == nullptr || width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) {
        return kRefused;
    }
    const bool mapped = depth == 8;

    uint8_t header[kHeaderSize] = {};
    // ID length 4, for the four ID bytes written right after the header.
    header[0] = 4;
    // Map type 1 and image type 1 for 8-bit records; otherwise no map and image type 2. The map
    // starts at index 0 and has 256 entries of 32 bits. Origin and descriptor stay 0, so rows run
    // left to right with the bottom row first.
    header[1] = mapped ? 1 : 0;
    header[2] = mapped ? 1 : 2;
    StoreLE16(header + 5, mapped ? 256 : 0);
    header[7] = 32;
    StoreLE16(header + 12, uint16_t(width));
    StoreLE16(header + 14, uint16_t(height));
    header[16] = uint8_t(depth);

    SafeOutputFile out;
    if (!out.open(path)) return kFileError;
    bool ok = out.write(header, sizeof header) && out.write("Tavi", 4);
    if (ok && mapped) {
        // Readers take the fourth byte of a 32-bit map entry for alpha: opaque.
        uint8_t map[4 * 256];
        for (int i = 0; i < 256; ++i) {
            map[4 * i] = image.palette[i].rgbBlue;
            map[4 * i + 1] = image.palette[i].rgbGreen;
            map[4 * i + 2] = image.palette[i].rgbRed;
            map[4 * i + 3] = 0xFF;
        }
        ok = out.write(map, sizeof map);
    }
    const int32_t stride = RowStride(width, depth);
    const size_t rowBytes = size_t(width) * size_t(depth / 8);
    for (int32_t y = 0; ok && y < height; ++y) {
        ok = out.write(image.bits + size_t(y) * size_t(stride), rowBytes);
    }
    // The footer is two zero 32-bit offsets, for no extension area and no developer directory,
    // then the signature and a final zero byte from the initializer.
    uint8_t footer[26] = {};
    std::memcpy(footer + 8, "TRUEVISION-XFILE.", 17);
    if (!ok || !out.write(footer, sizeof footer) || !out.commit()) return kFileError;
    return kOk;
}

}  // namespace pelora
