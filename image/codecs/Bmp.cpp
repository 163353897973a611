/*
 * Reads and writes BMP pictures and decodes device-independent bitmaps already in memory into an
 * ImageRecord. LoadBmpFile reads the 14-byte file header, then the whole block up to the pixel
 * offset, which holds the info header and the colour table. The first word of that block chooses
 * the 12-byte core reader or the Windows reader. A palette is read for depths up to 8, then
 * ReadPixels fills a pixel buffer, unpacking run-length data with DecodeBmpRunLength. DecodeDib
 * follows the same steps from two buffers, and SaveBmp writes one complete picture uncompressed.
 */
#include "image/codecs/Bmp.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "image/ByteReader.h"
#include "image/FileIO.h"
#include "image/ResultCode.h"

namespace pelora {
namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kBitFieldsHeaderSize = 52;  // info header + three masks

// The compression numbers as stored in the file; ReadWindowsHeader maps them to the record's own
// codes.
enum FileCompression : uint32_t { kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitFields = 3 };

struct FileHeader {
    uint32_t pixelOffset;  // bfOffBits
};

int ReadFileHeader(File& file, FileHeader& header) {
    uint8_t bytes[kFileHeaderSize];
    if (!file.read(bytes, sizeof bytes)) return kWrongFormat;
    // Both "BM" and "BA" are accepted.
    const bool signature =
        (bytes[0] == 'B' && bytes[1] == 'M') || (bytes[0] == 'B' && bytes[1] == 'A');
    if (!signature) return kWrongFormat;
    // Only the pixel offset is kept; the size and reserved words at bytes 2..9 are not checked.
    header.pixelOffset = LoadLE32(bytes + 10);
    return kOk;
}

void SetStandardRgbMasks(ImageRecord& image) {
    SetMasksByDepth(image, 24, false);
}

// OS/2 1.x core header: 16-bit sizes, always bottom-up, 3-byte colour entries.
int ReadCoreHeader(const std::vector<uint8_t>& block, ImageRecord& image) {
    if (block.size() < kCoreHeaderSize) return kDamaged;
    const uint16_t width = LoadLE16(&block[4]);
    const uint16_t height = LoadLE16(&block[6]);
    const uint16_t bitCount = LoadLE16(&block[10]);
    if (width == 0 || height == 0) return kWrongFormat;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24) return kWrongFormat;
    image.header.biWidth = image.sourceWidth = width;
    image.header.biHeight = image.sourceHeight = height;
    image.header.biBitCount = bitCount;
    image.compression = kCompressionNone;
    image.bottomUp = 1;
    if (bitCount == 24) SetStandardRgbMasks(image);
    return kOk;
}

int ReadCorePalette(const std::vector<uint8_t>& block, ImageRecord& image) {
    // A core table is always full, with three bytes per entry, so an 8-bit picture needs 12 + 768
    // = 780 bytes. The bytes go into the RGBQUAD in file order.
    const uint32_t entries = 1u << image.header.biBitCount;
    if (block.size() < kCoreHeaderSize + 3 * size_t{entries}) return kDamaged;
    for (uint32_t i = 0; i < entries; ++i) {
        const uint8_t* entry = &block[kCoreHeaderSize + 3 * i];
        image.palette[i] = RGBQUAD{entry[0], entry[1], entry[2], 0};
    }
    return kOk;
}

int ReadWindowsHeader(const std::vector<uint8_t>& block, ImageRecord& image,
                      uint32_t& fileCompression) {
    if (block.size() < kInfoHeaderSize) return kDamaged;
    const int32_t width = int32_t(LoadLE32(&block[4]));
    const int32_t height = int32_t(LoadLE32(&block[8]));
    const uint16_t bitCount = LoadLE16(&block[14]);
    fileCompression = LoadLE32(&block[16]);
    if (width == 0 || height == 0) return kWrongFormat;
    // Negative widths and a height whose absolute value does not fit are not pictures.
    if (width < 0 || height == INT32_MIN) return kWrongFormat;

    switch (fileCompression) {
        case kBiRgb:
            image.compression = kCompressionNone;
            break;
        case kBiRle8:
            image.compression = kCompressionRle8;
            break;
        case kBiRle4:
            image.compression = kCompressionRle4;
            break;
        case kBiBitFields:
            image.compression = kCompressionBitFields;
            break;
        default:
            return kWrongFormat;
    }
    image.header.biWidth = image.sourceWidth = width;
    // A negative height marks a top-down file; the record keeps the absolute value, and bottomUp
    // gives the row order.
    image.header.biHeight = image.sourceHeight = height < 0 ? -height : height;
    image.bottomUp = height >= 0 ? 1 : 0;
    // For run-length data the record's depth comes from the compression, but the switch below
    // still checks the stored count.
    image.header.biBitCount = fileCompression == kBiRle4   ? 4
                              : fileCompression == kBiRle8 ? 8
                                                           : bitCount;
    image.header.biXPelsPerMeter = int32_t(LoadLE32(&block[24]));
    image.header.biYPelsPerMeter = int32_t(LoadLE32(&block[28]));

    switch (bitCount) {
        case 1:
        case 4:
        case 8:
            // Bit fields mean nothing for palette pixels; OS/2 uses the same
            // number for Huffman-coded bitmaps, which are not read.
            if (fileCompression == kBiBitFields) return kDamaged;
            break;
        case 16:
        case 32:
            // For any compression other than none, the three masks are read from bytes 40..51,
            // just after a 40-byte header.
            if (fileCompression != kBiRgb) {
                if (block.size() < kBitFieldsHeaderSize) return kDamaged;
                image.redMask = LoadLE32(&block[40]);
                image.greenMask = LoadLE32(&block[44]);
                image.blueMask = LoadLE32(&block[48]);
            } else {
                SetMasksByDepth(image, bitCount, false);
            }
            break;
        case 24:
            SetStandardRgbMasks(image);
            break;
        default:
            return kWrongFormat;
    }
    // No alpha is taken from the file at any depth.
    image.alphaMask = 0;
    return kOk;
}

int ReadWindowsPalette(const std::vector<uint8_t>& block, ImageRecord& image) {
    const uint32_t maxEntries = 1u << image.header.biBitCount;
    // A zero count means a full table: a 4-bit picture with 0 reads 16 entries. Entries past the
    // count keep whatever the palette held before.
    uint32_t entries = LoadLE32(&block[32]);
    if (entries == 0) entries = maxEntries;
    if (entries > maxEntries) return kWrongFormat;
    // Version 4 and 5 headers are longer than 40 bytes; their table follows them.
    const uint32_t headerSize = LoadLE32(&block[0]);
    // A stated header size of 108 puts the table at 108, while a smaller stated size still reads
    // it from byte 40.
    const size_t tableOffset = std::max(headerSize, kInfoHeaderSize);
    // Dividing the space left avoids multiplying the entry count.
    if (tableOffset > block.size() || (block.size() - tableOffset) / 4 < entries) return kDamaged;
    for (uint32_t i = 0; i < entries; ++i) {
        const uint8_t* entry = &block[tableOffset + 4 * size_t{i}];
        image.palette[i] = RGBQUAD{entry[0], entry[1], entry[2], 0};
    }
    return kOk;
}

int ReadPixels(File& file, ImageRecord& image, uint32_t pixelOffset, int64_t dataLength) {
    const int32_t width = image.header.biWidth;
    const int32_t height = image.header.biHeight;
    const int32_t stride = RowStride(width, image.header.biBitCount);
    const bool runLength =
        image.compression == kCompressionRle8 || image.compression == kCompressionRle4;
    // A file too short for its rows would fail the read below: say so before
    // allocating for them.
    if (!runLength && dataLength < int64_t{stride} * height) return kFileError;

    image.imageCount = 1;
    image.firstFrame = nullptr;
    image.bits = AllocatePixels(width, height, image.header.biBitCount);
    if (image.bits == nullptr) return kNoMemory;

    if (!file.seek(pixelOffset)) return kFileError;
    if (runLength) {
        // Every byte from the pixel offset to the end of the file is handed to the run-length
        // decoder.
        std::vector<uint8_t> data(static_cast<size_t>(dataLength));
        if (!file.read(data.data(), data.size())) return kFileError;
        DecodeBmpRunLength(data.data(), data.size(), image.compression == kCompressionRle4,
                           image.bits, width, height, stride);
    } else if (image.bottomUp) {
        // Bottom-up rows already match the buffer, so one read fills it.
        if (!file.read(image.bits, size_t(stride) * size_t(height))) return kFileError;
    } else {
        // Top-down rows are read in reverse order, so the first row in the file lands in the last
        // row of the buffer.
        for (int32_t row = height - 1; row >= 0; --row) {
            if (!file.read(image.bits + size_t(row) * size_t(stride), size_t(stride))) {
                return kFileError;
            }
        }
    }
    image.state = Complete;
    return kOk;
}

int LoadBmpFile(const char* path, ImageRecord& image) {
    // Set before any check, so the record holds a 40-byte header size even when loading fails.
    image.header.biSize = kInfoHeaderSize;
    File file;
    if (!file.open(path, File::Mode::Read) || !file.seek(0)) return kFileError;
    const int64_t fileLength = file.length();
    if (fileLength < 0) return kFileError;

    FileHeader fileHeader{};
    if (int rc = ReadFileHeader(file, fileHeader); rc != kOk) return rc;
    // At least four bytes must follow the file header so that the header-size word in block[0]
    // exists.
    if (fileHeader.pixelOffset < kFileHeaderSize + 4) return kWrongFormat;
    if (fileHeader.pixelOffset > fileLength) return kFileError;

    // Holds the info header, the colour table and anything else stored before the pixels.
    std::vector<uint8_t> block(fileHeader.pixelOffset - kFileHeaderSize);
    if (!file.seek(kFileHeaderSize) || !file.read(block.data(), block.size())) return kFileError;

    const bool core = LoadLE32(&block[0]) == kCoreHeaderSize;
    uint32_t fileCompression = kBiRgb;
    int rc = core ? ReadCoreHeader(block, image) : ReadWindowsHeader(block, image, fileCompression);
    if (rc != kOk) return rc;
    image.kind = Raster;
    image.formatCode = 1;
    image.state = InfoRead;

    if (image.header.biBitCount <= 8) {
        // The record always states a full table, even when the file lists fewer entries.
        image.header.biClrUsed = 1u << image.header.biBitCount;
        rc = core ? ReadCorePalette(block, image) : ReadWindowsPalette(block, image);
        if (rc != kOk) return rc;
    } else {
        image.header.biClrUsed = 0;
    }
    return ReadPixels(file, image, fileHeader.pixelOffset, fileLength - fileHeader.pixelOffset);
}

// Stores the 40-byte info header little-endian, field by field in declaration order.
void WriteHeader(uint8_t* out, const BITMAPINFOHEADER& h) {
    StoreLE32(out + 0, h.biSize);
    StoreLE32(out + 4, uint32_t(h.biWidth));
    StoreLE32(out + 8, uint32_t(h.biHeight));
    StoreLE16(out + 12, h.biPlanes);
    StoreLE16(out + 14, h.biBitCount);
    StoreLE32(out + 16, h.biCompression);
    StoreLE32(out + 20, h.biSizeImage);
    StoreLE32(out + 24, uint32_t(h.biXPelsPerMeter));
    StoreLE32(out + 28, uint32_t(h.biYPelsPerMeter));
    StoreLE32(out + 32, h.biClrUsed);
    StoreLE32(out + 36, h.biClrImportant);
}

// Masks that a reader of an uncompressed file at this depth would not assume.
bool NeedsBitFields(const ImageRecord& image, int depth) {
    // All-zero masks count as the default for the depth.
    if (depth != 16 && depth != 32) return false;
    if (image.redMask == 0 && image.greenMask == 0 && image.blueMask == 0) return false;
    uint32_t red, green, blue, alpha;
    // The masks a reader assumes for uncompressed data at this depth.
    SetMasksByDepth(depth, false, &red, &green, &blue, &alpha);
    return image.redMask != red || image.greenMask != green || image.blueMask != blue;
}

}  // namespace

int DecodeDib(const uint8_t* info, size_t infoSize, const uint8_t* pixels, size_t pixelsSize,
              ImageRecord& image) {
    if (info == nullptr || infoSize < 4) return kDamaged;
    // Copied into a vector so that the same header and palette readers as the file path can be
    // used.
    const std::vector<uint8_t> block(info, info + infoSize);
    const bool core = LoadLE32(&block[0]) == kCoreHeaderSize;
    uint32_t fileCompression = kBiRgb;
    int rc = core ? ReadCoreHeader(block, image) : ReadWindowsHeader(block, image, fileCompression);
    if (rc != kOk) return rc;
    image.header.biSize = kInfoHeaderSize;
    image.header.biPlanes = 1;
    image.kind = Raster;
    if (image.header.biBitCount <= 8) {
        image.header.biClrUsed = 1u << image.header.biBitCount;
        rc = core ? ReadCorePalette(block, image) : ReadWindowsPalette(block, image);
        if (rc != kOk) return rc;
    } else {
        image.header.biClrUsed = 0;
    }
    const int32_t width = image.header.biWidth;
    const int32_t height = image.header.biHeight;
    const int32_t stride = RowStride(width, image.header.biBitCount);
    const bool runLength =
        image.compression == kCompressionRle8 || image.compression == kCompressionRle4;
    // Run-length pixels may be absent; the buffer is then left as AllocatePixels returned it.
    if (!runLength && (pixels == nullptr || int64_t(pixelsSize) < int64_t{stride} * height)) {
        return kDamaged;
    }
    image.imageCount = 1;
    image.firstFrame = nullptr;
    image.bits = AllocatePixels(width, height, image.header.biBitCount);
    if (image.bits == nullptr) return kNoMemory;
    if (runLength) {
        if (pixels != nullptr) {
            DecodeBmpRunLength(pixels, pixelsSize, image.compression == kCompressionRle4,
                               image.bits, width, height, stride);
        }
    } else if (image.bottomUp) {
        std::memcpy(image.bits, pixels, size_t(stride) * size_t(height));
    } else {
        // Top-down rows are reversed during the copy, which is why bottomUp is set to 1 afterwards
        // on every path.
        for (int32_t row = 0; row < height; ++row) {
            std::memcpy(image.bits + size_t(height - 1 - row) * size_t(stride),
                        pixels + size_t(row) * size_t(stride), size_t(stride));
        }
    }
    image.bottomUp = 1;
    image.state = Complete;
    return kOk;
}

// Reads pairs of count and value. A nonzero count repeats the value, and zero introduces an
// escape. Row y = 0 is the first buffer row. Decoding stops at the end of data, at the
// end-of-bitmap escape, or once y reaches height, and pixels that are never written keep the
// buffer's prior contents.
void DecodeBmpRunLength(const uint8_t* data, size_t size, bool fourBit, uint8_t* bits,
                        int32_t width, int32_t height, int32_t stride) {
    int64_t x = 0;
    int32_t y = 0;
    // Pixels at or past the width are dropped. In 4-bit rows an even x takes the high nibble and
    // an odd x the low one.
    auto put = [&](int64_t px, uint8_t value) {
        if (px >= width) return;
        uint8_t* row = bits + size_t(y) * size_t(stride);
        if (!fourBit) {
            row[px] = value;
        } else if (px % 2 == 0) {
            row[px / 2] = uint8_t((row[px / 2] & 0x0F) | value << 4);
        } else {
            row[px / 2] = uint8_t((row[px / 2] & 0xF0) | (value & 0x0F));
        }
    };

    size_t pos = 0;
    while (pos + 2 <= size && y < height) {
        const uint8_t count = data[pos];
        const uint8_t value = data[pos + 1];
        pos += 2;
        if (count > 0) {
            for (int i = 0; i < count; ++i) {
                // A 4-bit run alternates the value's two nibbles, so count 5 with value 0x12 gives
                // 1, 2, 1, 2, 1.
                put(x + i, fourBit ? uint8_t(i % 2 == 0 ? value >> 4 : value & 0x0F) : value);
            }
            x += count;
            continue;
        }
        switch (value) {
            case 0:  // end of line
                ++y;
                x = 0;
                break;
            case 1:  // end of bitmap
                return;
            case 2:  // delta: right and up
                if (pos + 2 > size) return;
                // The delta moves right by the first byte and on to later rows by the second; a y
                // at or past height ends the loop.
                x += data[pos];
                y += data[pos + 1];
                pos += 2;
                break;
            default: {  // absolute run of `value` pixels
                // An absolute run of 5 pixels takes 3 bytes at 4 bits and 5 bytes at 8 bits.
                const size_t bytes = fourBit ? (value + 1u) / 2 : value;
                const size_t available = std::min(bytes, size - pos);
                for (size_t i = 0; i < value; ++i) {
                    const size_t byte = fourBit ? i / 2 : i;
                    if (byte >= available) break;
                    const uint8_t b = data[pos + byte];
                    put(x + int64_t(i), fourBit ? uint8_t(i % 2 == 0 ? b >> 4 : b & 0x0F) : b);
                }
                x += value;
                // The run is padded to whole words, so 3 bytes advance 4 and 5 bytes advance 6,
                // stopping at the end of the data.
                pos += std::min((bytes + 1) / 2 * 2, size - pos);  // whole 16-bit words
                break;
            }
        }
    }
}

int LoadBmp(const char* path, ImageRecord& image, int /*option*/) {
    return LoadBmpFile(path, image);
}

int SaveBmp(const char* path, const ImageRecord& image, const int32_t* /*options*/) {
    // Only a record holding a single picture is written.
    if (image.imageCount != 1) return kRefused;
    const BITMAPINFOHEADER& source = image.header;
    const int depth = source.biBitCount;
    if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32) {
        return kOtherFailure;
    }
    if (image.state != Complete || image.bits == nullptr || source.biWidth <= 0 ||
        source.biHeight <= 0) {
        return kRefused;
    }
    const int32_t stride = RowStride(source.biWidth, depth);
    if (stride <= 0) return kRefused;
    const uint64_t pixelBytes = uint64_t(stride) * uint64_t(source.biHeight);

    // The copy keeps the dimensions, resolution and biClrImportant from the record.
    BITMAPINFOHEADER header = source;
    header.biSize = kInfoHeaderSize;
    header.biPlanes = 1;
    header.biCompression = kBiRgb;
    header.biSizeImage = uint32_t(pixelBytes);
    uint8_t info[kInfoHeaderSize + 4 * 256] = {};
    size_t infoSize = kInfoHeaderSize;
    if (depth <= 8) {
        // A table of every entry the pixels can name, unless the record says fewer.
        const uint32_t maxEntries = 1u << depth;
        const uint32_t entries =
            source.biClrUsed >= 1 && source.biClrUsed <= maxEntries ? source.biClrUsed : maxEntries;
        header.biClrUsed = entries;
        std::memcpy(info + kInfoHeaderSize, image.palette, 4 * size_t{entries});
        infoSize += 4 * size_t{entries};
    } else if (depth == 16 || depth == 32) {
        header.biClrUsed = 0;
        // 16- and 32-bit files always carry 12 bytes after the header: the masks under
        // BI_BITFIELDS, otherwise the first 12 palette bytes under BI_RGB.
        infoSize = kBitFieldsHeaderSize;
        if (NeedsBitFields(image, depth)) {
            // Other masks (5-6-5, say) only read back the same as bit fields.
            header.biCompression = kBiBitFields;
            StoreLE32(info + 40, image.redMask);
            StoreLE32(info + 44, image.greenMask);
            StoreLE32(info + 48, image.blueMask);
        } else {
            std::memcpy(info + kInfoHeaderSize, image.palette, 12);
        }
    } else {
        header.biClrUsed = 0;
    }
    WriteHeader(info, header);

    uint8_t fileHeader[kFileHeaderSize] = {'B', 'M'};
    // The pixels follow the headers directly: with a full 8-bit table infoSize is 1064, so the
    // pixels start at byte 1078.
    StoreLE32(fileHeader + 2, uint32_t(pixelBytes + infoSize + kFileHeaderSize));
    StoreLE32(fileHeader + 10, uint32_t(infoSize + kFileHeaderSize));

    SafeOutputFile out;
    // Every write result is checked, and any failure returns before commit is called.
    if (!out.open(path)) return kFileError;
    if (!out.write(fileHeader, sizeof fileHeader) || !out.write(info, infoSize) ||
        !out.write(image.bits, size_t(pixelBytes)) || !out.commit()) {
        return kFileError;
    }
    return kOk;
}

}  // namespace pelora
