/*
 * Reads SGI image files of one byte per channel and writes 3-channel verbatim ones. Loading reads
 * the whole file and checks the 512-byte header, then takes each row of every channel, either
 * straight from the planes that follow the header or through start and length tables decoded by
 * DecodeSgiRow. StoreRow then interleaves the channel rows into blue, green, red and alpha memory
 * rows, bottom row first. Saving goes through SaveAt24Bits, so WriteSgi gets a 24-bit record and
 * writes its red, green and blue planes one after the other.
 */
#include "image/codecs/Sgi.h"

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

// The first big-endian word of the file must equal this.
constexpr uint16_t kMagic = 474;
constexpr size_t kHeaderSize = 512;
// Copied into the header without its terminator.
constexpr char kImageName[] = "tavi image.";

struct Header {
    bool runLength;
    uint32_t width, height, channels;
};

// The fields are filled before the checks, so header holds values even when kWrongFormat comes
// back. Byte 2 picks run-length data, byte 3 must be 1, the dimension word 1 to 3, the channel
// count 1, 3 or 4, and the word at 104 zero.
int ReadHeader(const std::vector<uint8_t>& file, Header& header) {
    if (file.size() < kHeaderSize) return kFileError;
    const uint8_t* h = file.data();
    const uint16_t dimension = LoadBE16(h + 4);
    header.runLength = h[2] != 0;
    header.width = LoadBE16(h + 6);
    header.height = LoadBE16(h + 8);
    header.channels = LoadBE16(h + 10);
    const bool channelsOk = header.channels == 1 || header.channels == 3 || header.channels == 4;
    if (LoadBE16(h) != kMagic || h[3] != 1 || dimension < 1 || dimension > 3 || header.width == 0 ||
        header.height == 0 || !channelsOk || LoadBE32(h + 104) != 0) {
        return kWrongFormat;
    }
    return kOk;
}

// Puts one row of each channel into memory row `row` (both count from the bottom).
void StoreRow(const Header& header, const std::vector<uint8_t>* planes, ImageRecord& image,
              uint32_t row) {
    // Memory rows are padded, so rows are reached through the stride.
    const int32_t stride = RowStride(image.header.biWidth, image.header.biBitCount);
    uint8_t* out = image.bits + size_t(row) * size_t(stride);
    // A single channel is the index into the grey palette, so the row is copied as it is.
    if (header.channels == 1) {
        std::memcpy(out, planes[0].data(), header.width);
        return;
    }
    // Plane 0 goes to byte 2 and plane 2 to byte 0, making blue, green, red order; a fourth plane
    // goes to byte 3. E.g. x = 1 with 4 channels fills bytes 4 to 7.
    const uint32_t step = header.channels;
    for (uint32_t x = 0; x < header.width; ++x) {
        out[step * x] = planes[2][x];
        out[step * x + 1] = planes[1][x];
        out[step * x + 2] = planes[0][x];
        if (step == 4) out[4 * x + 3] = planes[3][x];
    }
}

int ReadVerbatim(const std::vector<uint8_t>& file, const Header& header, ImageRecord& image) {
    std::vector<uint8_t> planes[4];
    for (uint32_t c = 0; c < header.channels; ++c)
        planes[c].resize(header.width);
    for (uint32_t row = 0; row < header.height; ++row) {
        for (uint32_t c = 0; c < header.channels; ++c) {
            // Planes lie one after another, each height rows of width bytes: width 10, height 4,
            // channel 1, row 2 start at 512 + (4 + 2) * 10 = 572.
            const size_t at = kHeaderSize + (size_t{c} * header.height + row) * header.width;
            std::memcpy(planes[c].data(), file.data() + at, header.width);  // size checked
        }
        StoreRow(header, planes, image, row);
    }
    return kOk;
}

// The start table holds 4 bytes per row of every channel and the length table follows it; both use
// the index row + channel * height.
int ReadRunLength(const std::vector<uint8_t>& file, const Header& header, ImageRecord& image) {
    const size_t rows = size_t{header.height} * header.channels;
    const uint8_t* starts = file.data() + kHeaderSize;
    const uint8_t* lengths = starts + 4 * rows;  // both tables checked by the caller
    // Longer rows than this buffer holds are not made by any encoder.
    const size_t bufferSize = 2 * size_t{header.width} + 4;
    std::vector<uint8_t> planes[4];
    for (uint32_t c = 0; c < header.channels; ++c)
        planes[c].resize(header.width);
    for (uint32_t row = 0; row < header.height; ++row) {
        for (uint32_t c = 0; c < header.channels; ++c) {
            const size_t index = row + size_t{c} * header.height;
            const uint32_t start = LoadBE32(starts + 4 * index);
            const uint32_t length = LoadBE32(lengths + 4 * index);
            // Start is checked before it is subtracted from the file size, so that the subtraction
            // cannot wrap.
            if (start > file.size()) return kFileError;
            if (length > bufferSize) return kDamaged;
            if (length > file.size() - start) return kFileError;
            if (!DecodeSgiRow(file.data() + start, length, planes[c].data(), header.width)) {
                return kDamaged;
            }
        }
        StoreRow(header, planes, image, row);
    }
    return kOk;
}

int LoadSgiFile(const char* path, ImageRecord& image) {
    std::vector<uint8_t> file;
    if (int rc = ReadWholeFile(path, file); rc != kOk) return rc;
    Header header{};
    if (int rc = ReadHeader(file, header); rc != kOk) return rc;

    // One byte per channel gives 8, 24 or 32 bits.
    const int32_t depth = int32_t(8 * header.channels);
    image.kind = Raster;
    image.formatCode = kFormatSgi;
    image.compression = header.runLength ? kCompressionRle8 : kCompressionNone;
    image.header.biWidth = image.sourceWidth = int32_t(header.width);
    image.header.biHeight = image.sourceHeight = int32_t(header.height);
    image.bottomUp = 1;
    image.header.biBitCount = uint16_t(depth);
    image.redMask = image.greenMask = image.blueMask = image.alphaMask = 0;
    // Only 24 and 32 bits get masks; 32 bits also gets an alpha mask.
    if (depth > 8) SetMasksByDepth(image, depth, depth == 32);
    image.state = InfoRead;
    if (depth == 8) {
        // Palette entry i is grey i, so the single channel's bytes index themselves.
        for (int i = 0; i < 256; ++i) {
            image.palette[i] = RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
        }
        image.header.biClrUsed = 256;
    } else {
        image.header.biClrUsed = 0;
    }

    // Say what a short file lacks before allocating for its pixels.
    const size_t rows = size_t{header.height} * header.channels;
    // Run-length files need both 4-byte tables and verbatim files every plane: height 100, 3
    // channels, width 200 need 2400 or 60000 bytes.
    const size_t needed = header.runLength ? 8 * rows : rows * header.width;
    // ReadHeader has made sure of 512 bytes, so the subtraction cannot wrap.
    if (file.size() - kHeaderSize < needed) return kFileError;

    image.imageCount = 1;
    image.firstFrame = nullptr;
    image.bits = AllocatePixels(image.header.biWidth, image.header.biHeight, depth);
    if (image.bits == nullptr) return kNoMemory;
    const int rc =
        header.runLength ? ReadRunLength(file, header, image) : ReadVerbatim(file, header, image);
    if (rc != kOk) return rc;
    image.state = Complete;
    return kOk;
}

int WriteSgi(const char* path, const ImageRecord& image) {
    const int32_t width = image.header.biWidth;
    const int32_t height = image.header.biHeight;
    // The header's sizes are 16-bit.
    if (width > 0xFFFF || height > 0xFFFF) return kRefused;
    // Zeroed, so the word at 104 is zero as the loader requires and the name is followed by zero
    // bytes.
    uint8_t header[kHeaderSize] = {};
    StoreBE16(header, kMagic);
    header[2] = 0;  // verbatim
    header[3] = 1;  // one byte per channel
    StoreBE16(header + 4, 3);
    StoreBE16(header + 6, uint16_t(width));
    StoreBE16(header + 8, uint16_t(height));
    StoreBE16(header + 10, 3);
    StoreBE32(header + 12, 0);
    StoreBE32(header + 16, 255);
    std::memcpy(header + 24, kImageName, sizeof kImageName - 1);

    SafeOutputFile out;
    if (!out.open(path) || !out.write(header, sizeof header)) return kFileError;
    const int32_t stride = RowStride(width, 24);
    // Only the first width bytes are filled and written.
    std::vector<uint8_t> row(size_t(width) + 4);
    // Byte 2 of each pixel first, so planes go out red, green, blue, which the loader reads back
    // as planes 0, 1 and 2.
    for (int channel = 2; channel >= 0; --channel) {  // red, green, blue planes
        // File row 0 is memory row 0, the bottom row, matching the loader.
        for (int32_t r = 0; r < height; ++r) {
            const uint8_t* pixels = image.bits + size_t(r) * size_t(stride);
            for (int32_t x = 0; x < width; ++x)
                row[size_t(x)] = pixels[3 * size_t(x) + channel];
            if (!out.write(row.data(), size_t(width))) return kFileError;
        }
    }
    return out.commit() ? kOk : kFileError;
}

}  // namespace

// The low 7 bits of a control byte count bytes; with the high bit set that many literal bytes
// follow, else the next byte is repeated. E.g. width 5 with 83 a b c 02 d 00 gives a b c d d.
bool DecodeSgiRow(const uint8_t* data, size_t size, uint8_t* out, size_t width) {
    size_t in = 0;
    size_t made = 0;
    while (made < width) {
        if (in >= size) return false;
        const uint8_t control = data[in++];
        const size_t count = control & 0x7F;
        // A zero count ends a row, so it fails while bytes are still missing; a count past width
        // fails too.
        if (count == 0 || count > width - made) return false;
        if (control & 0x80) {
            if (count > size - in) return false;
            std::memcpy(out + made, data + in, count);
            in += count;
        } else {
            if (in >= size) return false;
            std::memset(out + made, data[in++], count);
        }
        made += count;
    }
    // After width bytes the row must end or hold only a zero-count control byte as its next byte.
    return in == size || (data[in] & 0x7F) == 0;
}

// The option is not used.
int LoadSgi(const char* path, ImageRecord& image, int /*option*/) {
    return LoadSgiFile(path, image);
}

// Records of another depth are converted on a copy first; options are not used.
int SaveSgi(const char* path, const ImageRecord& image, const int32_t* /*options*/) {
    return SaveAt24Bits(image, [path](const ImageRecord& rgb) { return WriteSgi(path, rgb); });
}

}  // namespace pelora
