/*
 * Reads and writes Sun raster files. Loading reads the whole file, takes the 32-byte header as
 * eight big-endian words, checks them, and then reads the colour map and the pixel rows in that
 * order through one ByteReader, since the map sits between header and pixels. RasterBytes hands
 * ReadRows each file row, padded to an even length, either plain or decoded from the byte
 * encoding; file row r fills memory row height - 1 - r. Saving goes through SaveAt24Bits and
 * writes the standard type at 24 bits without a map, last memory row first.
 */
#include "image/codecs/SunRaster.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "image/ByteReader.h"
#include "image/FileIO.h"
#include "image/FormatCode.h"
#include "image/ResultCode.h"
#include "image/codecs/SaveAt24Bits.h"

namespace pelora {
namespace {

constexpr uint32_t kMagic = 0x59A66A95;
constexpr size_t kHeaderSize = 32;

// The loader accepts only these four types.
enum RasterType : uint32_t { kOld = 0, kStandard = 1, kByteEncoded = 2, kRgbFormat = 3 };
enum MapType : uint32_t { kNoMap = 0, kRgbMap = 1, kRawMap = 2 };

struct Header {
    uint32_t width, height, depth, length, type, mapType, mapLength;
};

// Pixel bytes of the file, plain or byte-encoded. A run of the encoding may
// go on over row ends and padding, so one reader serves the whole picture.
class RasterBytes {
  public:
    RasterBytes(ByteReader& reader, bool encoded) : reader_(reader), encoded_(encoded) {}

    // False when the data end first.
    [[nodiscard]] bool read(uint8_t* out, size_t n) {
        // take gives null when fewer than n bytes are left, which ends the read.
        if (!encoded_) {
            const uint8_t* p = reader_.take(n);
            if (p == nullptr) return false;
            std::memcpy(out, p, n);
            return true;
        }
        // runLeft_ and runValue_ live between calls, so a run left over at a row's end carries on
        // into the next row.
        for (size_t i = 0; i < n; ++i) {
            if (runLeft_ == 0 && !nextRun()) return false;
            out[i] = runValue_;
            --runLeft_;
        }
        return true;
    }

  private:
    // Any byte but 0x80 is one pixel byte; 0x80 0 is one 0x80; 0x80 n v is n + 1 copies of v. E.g.
    // 80 03 41 gives four 0x41.
    bool nextRun() {
        const uint8_t byte = reader_.u8();
        if (!reader_.ok()) return false;
        runValue_ = byte;
        runLeft_ = 1;
        if (byte != 0x80) return true;
        const uint8_t count = reader_.u8();
        if (count != 0) {
            runLeft_ = size_t{count} + 1;
            runValue_ = reader_.u8();
        }
        // Fails when the count or value byte lay past the data.
        return reader_.ok();
    }

    ByteReader& reader_;
    bool encoded_;
    size_t runLeft_ = 0;
    uint8_t runValue_ = 0;
};

// Deeper pixels must come without a map and get no palette.
int ReadColourMap(ByteReader& reader, const Header& header, ImageRecord& image) {
    if (header.depth > 8) {
        if (header.mapType != kNoMap) return kDamaged;
        image.header.biClrUsed = 0;
        return kOk;
    }
    // Depth here is 1 or 8, so 2 or 256 entries.
    const uint32_t entries = 1u << header.depth;
    image.header.biClrUsed = entries;
    switch (header.mapType) {
        case kNoMap:
            if (header.depth == 1) {  // monochrome: a set bit is black, as on the Sun screen
                image.palette[0] = RGBQUAD{0xFF, 0xFF, 0xFF, 0};
                image.palette[1] = RGBQUAD{0, 0, 0, 0};
                return kOk;
            }
            for (uint32_t i = 0; i < entries; ++i) {
                // With 8 bits, entries is 256 and i * 255 / 255 is i, a plain grey ramp.
                const uint8_t grey = uint8_t(i * 255 / (entries - 1));
                image.palette[i] = RGBQUAD{grey, grey, grey, 0};
            }
            return kOk;
        case kRgbMap: {
            // The map is three planes, red then green then blue, each mapLength / 3 bytes: 768
            // bytes give 256 entries with blue at 512 to 767. Longer maps than the palette are
            // refused.
            if (header.mapLength > 3 * entries) return kDamaged;
            const uint8_t* map = reader.take(header.mapLength);
            if (map == nullptr) return kFileError;
            const uint32_t plane = header.mapLength / 3;
            for (uint32_t i = 0; i < plane; ++i) {
                image.palette[i] = RGBQUAD{map[2 * plane + i], map[plane + i], map[i], 0};
            }
            return kOk;
        }
        // The map is skipped without setting any palette entry.
        case kRawMap:  // its meaning is private to whoever wrote it
            return reader.skip(header.mapLength) ? kOk : kFileError;
        default:
            return kDamaged;
    }
}

int ReadRows(ByteReader& reader, const Header& header, ImageRecord& image) {
    const int32_t width = int32_t(header.width);
    const int32_t height = int32_t(header.height);
    const int32_t stride = RowStride(width, int32_t(header.depth));
    // 1-bit rows take whole bytes, e.g. 10 pixels need 2; other depths take depth / 8 bytes per
    // pixel.
    const size_t rowBytes = header.depth == 1 ? (size_t{header.width} + 7) / 8
                                              : size_t{header.width} * (header.depth / 8);
    // File rows are padded to an even length: 15 bytes become 16.
    const size_t fileRow = rowBytes + (rowBytes & 1);
    const bool encoded = header.type == kByteEncoded;
    // A run of three bytes gives at most 256: a shorter file cannot hold the rows.
    const uint64_t needed = uint64_t{fileRow} * header.height;
    const uint64_t available = reader.remaining();
    // E.g. 300 bytes left allow 25800 pixel bytes, above the 25600 that 100 three-byte runs can
    // make.
    if (encoded ? available * 86 < needed : available < needed) return kFileError;

    image.imageCount = 1;
    image.firstFrame = nullptr;
    image.bits = AllocatePixels(width, height, int32_t(header.depth));
    if (image.bits == nullptr) return kNoMemory;

    // Standard and byte-encoded pixels are stored blue first, like the
    // record; only the RGB format type has red first.
    const bool redFirst = header.type == kRgbFormat;
    std::vector<uint8_t> row(fileRow);
    RasterBytes bytes(reader, encoded);
    for (int32_t r = 0; r < height; ++r) {
        if (!bytes.read(row.data(), fileRow)) return kFileError;
        // File rows run the other way from memory rows: file row 0 goes to the last memory row.
        uint8_t* out = image.bits + size_t(height - 1 - r) * size_t(stride);
        if (header.depth <= 8 || (header.depth == 24 && !redFirst)) {
            // Copies rowBytes, not fileRow, so the pad byte stays out of the record.
            std::memcpy(out, row.data(), rowBytes);
        } else if (header.depth == 24) {
            for (int32_t x = 0; x < width; ++x) {
                const uint8_t* p = &row[3 * size_t(x)];
                out[3 * x] = p[2];
                out[3 * x + 1] = p[1];
                out[3 * x + 2] = p[0];
            }
        } else {  // 32: fourth channel first, then the three colours
            // For the standard type the file holds the fourth channel, then blue, green, red; for
            // the RGB type the colours come red, green, blue.
            for (int32_t x = 0; x < width; ++x) {
                const uint8_t* p = &row[4 * size_t(x)];
                out[4 * x] = redFirst ? p[3] : p[1];
                out[4 * x + 1] = p[2];
                out[4 * x + 2] = redFirst ? p[1] : p[3];
                out[4 * x + 3] = p[0];
            }
        }
    }
    image.state = Complete;
    return kOk;
}

int LoadSunRasterFile(const char* path, ImageRecord& image) {
    std::vector<uint8_t> data;
    if (int rc = ReadWholeFile(path, data); rc != kOk) return rc;
    ByteReader reader(data.data(), data.size());
    const uint32_t magic = reader.be32();
    Header header{};
    header.width = reader.be32();
    header.height = reader.be32();
    header.depth = reader.be32();
    header.length = reader.be32();
    header.type = reader.be32();
    header.mapType = reader.be32();
    header.mapLength = reader.be32();
    // The reader's ok() covers all eight reads at once, so a file shorter than the header gives
    // kFileError before the magic is checked.
    if (!reader.ok()) return kFileError;
    if (magic != kMagic) return kWrongFormat;
    if (header.type > kRgbFormat || header.width == 0 || header.height == 0) return kDamaged;
    if (header.depth != 1 && header.depth != 8 && header.depth != 24 && header.depth != 32) {
        return kDamaged;
    }
    // Sizes that do not fit the record's signed fields are too large to hold.
    if (header.width > INT32_MAX || header.height > INT32_MAX) return kNoMemory;

    image.kind = Raster;
    image.formatCode = kFormatSunRaster;
    image.compression = header.type == kByteEncoded ? kCompressionRle8 : kCompressionNone;
    image.header.biWidth = image.sourceWidth = int32_t(header.width);
    image.header.biHeight = image.sourceHeight = int32_t(header.height);
    image.bottomUp = 0;
    image.header.biBitCount = uint16_t(header.depth);
    image.redMask = image.greenMask = image.blueMask = image.alphaMask = 0;
    // Masks are set only above 8 bits; 32 bits also gets an alpha mask.
    if (header.depth > 8) SetMasksByDepth(image, int32_t(header.depth), header.depth == 32);
    image.state = InfoRead;

    // Must come before ReadRows, as it moves the reader past the map.
    if (int rc = ReadColourMap(reader, header, image); rc != kOk) return rc;
    return ReadRows(reader, header, image);
}

int WriteSunRaster(const char* path, const ImageRecord& image) {
    const int32_t width = image.header.biWidth;
    const int32_t height = image.header.biHeight;
    const size_t rowBytes = 3 * size_t(width);
    // Each file row is padded to even length, e.g. 5 pixels make 15 bytes and a 16-byte row.
    const size_t fileRow = rowBytes + (rowBytes & 1);
    uint8_t header[kHeaderSize];
    StoreBE32(header, kMagic);
    StoreBE32(header + 4, uint32_t(width));
    StoreBE32(header + 8, uint32_t(height));
    StoreBE32(header + 12, 24);
    // The length word holds the pixel bytes with their padding.
    StoreBE32(header + 16, uint32_t(uint64_t{fileRow} * uint64_t(height)));
    StoreBE32(header + 20, kStandard);
    StoreBE32(header + 24, kNoMap);
    StoreBE32(header + 28, 0);

    SafeOutputFile out;
    if (!out.open(path) || !out.write(header, sizeof header)) return kFileError;
    // Zero-filled and only the first rowBytes are overwritten, so any pad byte is written as zero.
    std::vector<uint8_t> row(fileRow + 4, 0);
    const int32_t stride = RowStride(width, 24);
    // The last memory row goes first, so the loader puts it back as the last memory row.
    for (int32_t r = height - 1; r >= 0; --r) {
        // The record's blue, green, red is the standard type's own order.
        std::memcpy(row.data(), image.bits + size_t(r) * size_t(stride), rowBytes);
        if (!out.write(row.data(), fileRow)) return kFileError;
    }
    return out.commit() ? kOk : kFileError;
}

}  // namespace

int LoadSunRaster(const char* path, ImageRecord& image, int /*option*/) {
    return LoadSunRasterFile(path, image);
}

// Records of any depth reach WriteSunRaster as 24-bit pixels; options are not used.
int SaveSunRaster(const char* path, const ImageRecord& image, const int32_t* /*options*/) {
    return SaveAt24Bits(image,
                        [path](const ImageRecord& rgb) { return WriteSunRaster(path, rgb); });
}

}  // namespace pelora
