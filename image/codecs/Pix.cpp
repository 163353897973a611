/*
 * Loads and saves run-length packet pictures that start with a 10-byte big-endian header: width,
 * height, two offset words and depth. Each packet is a count byte followed by one pixel, 3 bytes
 * at 24 bits or 1 grey byte at 8 bits. Rows run top first and no run crosses a row. The loader
 * fills the record whatever its state and writes the rows into the bottom-up buffer. The saver,
 * run through SaveAt24Bits, writes 24-bit packets of at most 255 repeats.
 */
#include "image/codecs/Pix.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "image/ByteReader.h"
#include "image/FileIO.h"
#include "image/ResultCode.h"
#include "image/codecs/SaveAt24Bits.h"

namespace pelora {
namespace {

constexpr size_t kHeaderSize = 10;
constexpr uint16_t kFormatCode = 26;
// The count is a single byte.
constexpr uint32_t kMaxCount = 255;

int LoadPixFile(const char* path, ImageRecord& image) {
    std::vector<uint8_t> file;
    if (int rc = ReadWholeFile(path, file); rc != kOk) return rc;
    ByteReader in(file.data(), file.size());
    const int32_t width = in.be16();
    const int32_t height = in.be16();
    const bool offsetSkipped = in.skip(4);  // x and y offset
    const uint16_t depth = in.be16();
    if (!offsetSkipped || !in.ok()) return kFileError;
    // Only depths 24 and 8 are accepted, and a zero width or height is refused.
    if (width == 0 || height == 0 || (depth != 24 && depth != 8)) return kWrongFormat;

    image.kind = Raster;
    image.formatCode = kFormatCode;
    image.compression = kCompressionRle8;
    image.header.biWidth = image.sourceWidth = width;
    image.header.biHeight = image.sourceHeight = height;
    image.bottomUp = 0;
    image.header.biBitCount = depth;
    SetMasksByDepth(image, depth == 24 ? 24 : 0, false);
    image.alphaMask = 0;
    image.state = InfoRead;

    if (depth == 8) {
        image.header.biClrUsed = 256;
        for (int i = 0; i < 256; ++i) {
            // 8-bit pixels are grey levels, so entry i is the grey of level i.
            image.palette[i] = RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
        }
    } else {
        image.header.biClrUsed = 0;
    }
    image.imageCount = 1;
    image.firstFrame = nullptr;
    // The count byte plus the pixel bytes.
    const size_t packetSize = depth == 24 ? 4 : 2;
    // Every row takes one packet at least: a shorter file cannot hold the rows.
    if (in.remaining() / packetSize < size_t(height)) return kFileError;
    image.bits = AllocatePixels(width, height, depth);
    if (image.bits == nullptr) return kNoMemory;

    const int32_t stride = RowStride(width, depth);
    const size_t pixelBytes = depth / 8;
    // File row r goes to buffer row height - r, so the first row read becomes the top, last row.
    for (int32_t r = 1; r <= height; ++r) {
        uint8_t* row = image.bits + size_t(height - r) * size_t(stride);
        int32_t x = 0;
        while (x < width) {
            const uint8_t* packet = in.take(packetSize);
            if (packet == nullptr) return kFileError;
            // A zero count adds nothing. A count that runs past the row's end is damage: with 10
            // pixels left, a count of 12 fails.
            const int32_t count = packet[0];
            if (count > width - x) return kDamaged;
            for (int32_t k = 0; k < count; ++k, ++x) {
                // Pixel bytes are copied as stored, so 24-bit pixels saved by WritePix load back
                // in the same byte order.
                std::memcpy(row + size_t(x) * pixelBytes, packet + 1, pixelBytes);
            }
        }
    }
    image.state = Complete;
    return kOk;
}

void PutPacket(std::vector<uint8_t>& out, uint32_t count, const uint8_t* bgr) {
    out.push_back(uint8_t(count));
    out.insert(out.end(), bgr, bgr + 3);
}

}  // namespace

int LoadPix(const char* path, ImageRecord& image, int /*option*/) {
    return LoadPixFile(path, image);
}

namespace {

// Writes a 24-bit single picture.
int WritePix(const char* path, const ImageRecord& image) {
    const int32_t width = image.header.biWidth;
    const int32_t height = image.header.biHeight;
    // The header holds the size in 16 bits.
    if (width > 0xFFFF || height > 0xFFFF) return kRefused;
    const int32_t stride = RowStride(width, 24);

    // Bytes 4 to 7, the offsets, stay zero.
    uint8_t header[kHeaderSize] = {};
    StoreBE16(header + 0, uint16_t(width));
    StoreBE16(header + 2, uint16_t(height));
    StoreBE16(header + 8, 24);

    SafeOutputFile out;
    if (!out.open(path) || !out.write(header, sizeof header)) return kFileError;
    std::vector<uint8_t> packets;
    // The buffer is bottom-up, so rows go from y = height - 1 down to 0, top first.
    for (int32_t y = height - 1; y >= 0; --y) {
        const uint8_t* row = image.bits + size_t(y) * size_t(stride);
        packets.clear();
        const uint8_t* start = row;
        uint32_t count = 1;
        for (int32_t x = 1; x < width; ++x) {
            const uint8_t* pixel = row + 3 * size_t(x);
            // A run grows while the pixel matches the run's first pixel and the count stays under
            // 255: A A A B becomes the packets (3, A) and (1, B).
            if (count < kMaxCount && std::memcmp(pixel, start, 3) == 0) {
                ++count;
            } else {
                PutPacket(packets, count, start);
                start = pixel;
                count = 1;
            }
        }
        // The last run of each row is flushed here, so every row ends on a packet boundary.
        PutPacket(packets, count, start);
        if (!out.write(packets.data(), packets.size())) return kFileError;
    }
    if (!out.commit()) return kFileError;
    return kOk;
}

}  // namespace

int SavePix(const char* path, const ImageRecord& record, const int32_t* /*options*/) {
    return SaveAt24Bits(record, [path](const ImageRecord& image) { return WritePix(path, image); });
}

}  // namespace pelora
