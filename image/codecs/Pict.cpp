/*
 * Loads the first bitmap or pixel map of a QuickDraw picture into a bottom-up buffer. The whole
 * file is read into memory, and ReadVersion checks the version that follows the preamble. The
 * opcode walk then hands every other opcode to SkipOpcode until IsBitmapOpcode matches, and
 * ReadBitmapHeader fills BitmapInfo and the palette. Depth and size come from that header; the
 * record is filled if it is empty and checked against them otherwise. ReadRows then unpacks each
 * row with UnpackBits and reorders it with ConvertRow. The end-of-picture opcode seen before any
 * bitmap counts as damage.
 */
#include "image/codecs/Pict.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "image/ByteReader.h"
#include "image/FileIO.h"
#include "image/ResultCode.h"

namespace pelora {
namespace {

constexpr size_t kPreambleSize = 512;
constexpr uint16_t kFormatCode = 18;
constexpr uint16_t kEndOfPicture = 0xFF;

struct Rect {
    int32_t top, left, bottom, right;
};

Rect ReadRect(ByteReader& in) {
    Rect r;
    // Each coordinate is a signed 16-bit value widened to 32 bits, so a stored 0xFFFF reads as -1.
    r.top = int16_t(in.be16());
    r.left = int16_t(in.be16());
    r.bottom = int16_t(in.be16());
    r.right = int16_t(in.be16());
    return r;
}

// What the first bitmap opcode says about its pixels.
struct BitmapInfo {
    // Raw row-length word: bit 15 set marks a pixel map, and the low 15 bits are the bytes per
    // row.
    uint16_t rowBytes = 0;
    Rect bounds{};
    bool direct = false;
    bool pixelMap = false;
    // Bits per pixel; a plain bitmap stays at 1.
    uint16_t pixelSize = 1;
    uint16_t componentCount = 1;
};

bool IsBitmapOpcode(uint16_t op) {
    // 0x9A and 0x9B are the direct ones, and 0x91, 0x99 and 0x9B also carry a region.
    return op == 0x90 || op == 0x91 || op == 0x98 || op == 0x99 || op == 0x9A || op == 0x9B;
}

// Data bytes of the fixed-length opcodes 0x02 to 0xA0.
size_t FixedLength(uint16_t op) {
    switch (op) {
        case 0x02:
        case 0x09:
        case 0x0A:
        case 0x10:
        case 0x20:
            return 8;
        case 0x03:
        case 0x05:
        case 0x08:
        case 0x0D:
        case 0x15:
        case 0x16:
        case 0x23:
        case 0xA0:
            return 2;
        case 0x04:
            return 1;
        case 0x06:
        case 0x07:
        case 0x0B:
        case 0x0C:
        case 0x0E:
        case 0x0F:
        case 0x21:
            return 4;
        case 0x1A:
        case 0x1B:
        case 0x1D:
        case 0x1F:
        case 0x22:
            return 6;
        default:
            break;
    }
    // Opcodes in these ranges take 8 bytes; an opcode matched by no case takes none.
    if ((op >= 0x30 && op <= 0x37) || (op >= 0x40 && op <= 0x47) || (op >= 0x50 && op <= 0x57)) {
        return 8;
    }
    if (op >= 0x60 && op <= 0x67) return 12;
    if (op >= 0x68 && op <= 0x6F) return 4;
    if ((op >= 0x24 && op <= 0x27) || (op >= 0x2C && op <= 0x2F) || (op >= 0x92 && op <= 0x97) ||
        (op >= 0x9C && op <= 0x9F)) {
        return 2;
    }
    return 0;
}

// A length-prefixed skip never goes backwards, so a damaged length cannot
// make the walk loop.
[[nodiscard]] bool SkipCounted(ByteReader& in, uint32_t length, uint32_t counted) {
    // A length of 10 with 2 counted skips 8 bytes; a length below 2 skips nothing.
    return in.skip(length > counted ? length - counted : 0);
}

// Skips the data of an opcode that draws nothing we read; false at the end.
bool SkipOpcode(ByteReader& in, uint16_t op) {
    if (op == 0x00 || (op >= 0x12 && op <= 0x14)) return true;
    if (op == 0x11) return in.skip(1);
    // These carry a 16-bit length that counts its own two bytes.
    if (op == 0x01 || (op >= 0x70 && op <= 0x77)) return SkipCounted(in, in.be16(), 2) && in.ok();
    if (op == 0xA1) {
        if (!in.skip(2)) return false;  // comment kind
        return in.skip(in.be16()) && in.ok();
    }
    // The version 2 header opcode is followed by 24 bytes.
    if (op == 0x0C00) return in.skip(24);
    if ((op >= 0xA2 && op <= 0xCF) || (op >= 0x8000 && op <= 0x80FF)) return true;
    // This test must come before the one for 0x8100 and above, which would otherwise take 0x8200
    // with a 16-bit length.
    if (op == 0x8200) return in.skip(in.be32()) && in.ok();
    if ((op >= 0xD0 && op <= 0xFE) || op >= 0x8100) return SkipCounted(in, in.be16(), 2) && in.ok();
    // These skip (op >> 7) & 0xFF bytes: 0x0100 skips 2 and 0x0200 skips 4.
    if (op >= 0x0100 && op <= 0x7FFF) return in.skip((op >> 7) & 0xFF);
    return in.skip(FixedLength(op));
}

int ReadColourTable(ByteReader& in, ImageRecord& image) {
    if (!in.skip(4)) return kFileError;  // seed
    const uint16_t flags = in.be16();
    // The stored count is one less than the number of entries: a stored 255 gives 256, and
    // anything above that is refused.
    const uint32_t entries = uint32_t(in.be16()) + 1;
    if (!in.ok()) return kFileError;
    if (entries > 256) return kDamaged;
    image.header.biClrUsed = entries;
    for (uint32_t i = 0; i < entries; ++i) {
        const uint16_t value = in.be16();
        const uint16_t red = in.be16();
        const uint16_t green = in.be16();
        const uint16_t blue = in.be16();
        if (!in.ok()) return kFileError;
        // With bit 15 of the flags set, entries fill the palette in order. Otherwise each entry's
        // value word picks its slot, reduced modulo the entry count so it stays below 256.
        const uint32_t index = (flags & 0x8000) ? i : value % entries;
        // Each 16-bit component keeps its high byte: 0xFFFF becomes 0xFF and 0x8000 becomes 0x80.
        image.palette[index] =
            RGBQUAD{uint8_t(blue >> 8), uint8_t(green >> 8), uint8_t(red >> 8), 0};
    }
    return kOk;
}

// Reads the bitmap opcode's fields up to its rows.
int ReadBitmapHeader(ByteReader& in, uint16_t op, BitmapInfo& info, ImageRecord& image) {
    info.direct = op == 0x9A || op == 0x9B;
    if (info.direct && !in.skip(4)) return kFileError;  // base address
    // Direct pixel maps carry their true row length here too: it decides
    // below whether rows are packed and how wide their byte counts are.
    info.rowBytes = in.be16();
    info.pixelMap = info.direct || (info.rowBytes & 0x8000) != 0;
    info.bounds = ReadRect(in);
    if (info.pixelMap) {
        const uint8_t* fields = in.take(36);
        if (fields == nullptr) return kFileError;
        // Pixel size and component count sit at bytes 18 and 20 of the 36 pixel map fields.
        info.pixelSize = LoadBE16(fields + 18);
        info.componentCount = LoadBE16(fields + 20);
    }
    if (!in.ok()) return kFileError;
    if (!info.direct) {
        if (info.pixelMap) {
            if (int rc = ReadColourTable(in, image); rc != kOk) return rc;
        } else {
            // A plain bitmap has no colour table: index 0 is white and index 1 is black.
            image.header.biClrUsed = 2;
            image.palette[0] = RGBQUAD{0xFF, 0xFF, 0xFF, 0xFF};
            image.palette[1] = RGBQUAD{0, 0, 0, 0};
        }
    }
    if (!in.skip(8 + 8 + 2)) return kFileError;  // source and destination rectangles, transfer mode
    const bool hasRegion = op == 0x91 || op == 0x99 || op == 0x9B;
    if (hasRegion && !SkipCounted(in, in.be16(), 2)) return kFileError;
    return in.ok() ? kOk : kFileError;
}

// Expands PackBits into out (items of itemSize bytes), never past its end.
void UnpackBits(const uint8_t* data, size_t size, size_t itemSize, uint8_t* out, size_t capacity) {
    size_t pos = 0;
    size_t filled = 0;
    while (pos < size && filled < capacity) {
        const uint8_t h = data[pos++];
        if (h < 0x80) {
            // A header below 0x80 copies h + 1 items literally, cut to the data left and to the
            // room left.
            size_t bytes = (size_t(h) + 1) * itemSize;
            if (bytes > size - pos) bytes = size - pos;
            const size_t copied = bytes < capacity - filled ? bytes : capacity - filled;
            std::memcpy(out + filled, data + pos, copied);
            pos += bytes;
            filled += copied;
        } else {
            // A header of 0x80 or above repeats one item 257 - h times (0xFE gives 3 copies). A
            // repeat whose item is not wholly in the data ends the row.
            if (itemSize > size - pos) break;
            const uint8_t* item = data + pos;
            pos += itemSize;
            for (size_t n = 257 - size_t(h); n > 0 && filled < capacity; --n) {
                for (size_t b = 0; b < itemSize && filled < capacity; ++b)
                    out[filled++] = item[b];
            }
        }
    }
}

void ConvertRow(const uint8_t* in, uint8_t* out, int32_t width, int32_t stride, int depth) {
    switch (depth) {
        case 2:
            // Reverses the order of the four 2-bit pixels in each byte.
            for (int32_t i = 0; i < stride; ++i) {
                const uint8_t b = in[i];
                out[i] = uint8_t((b >> 6) | ((b >> 2) & 0x0C) | ((b << 2) & 0x30) | (b << 6));
            }
            break;
        case 16:
            // Swaps the two bytes of each 16-bit pixel, from big-endian to little-endian.
            for (int32_t x = 0; x < width; ++x) {
                out[2 * x] = in[2 * x + 1];
                out[2 * x + 1] = in[2 * x];
            }
            break;
        case 24:
            // The row holds the components as planes of width bytes each. They are interleaved
            // with the third plane first, so the first plane ends up at byte 2.
            for (int32_t x = 0; x < width; ++x) {
                out[3 * x + 0] = in[2 * width + x];
                out[3 * x + 1] = in[width + x];
                out[3 * x + 2] = in[x];
            }
            break;
        case 32:
            // Of four planes the first is dropped, the other three are interleaved last plane
            // first, and the fourth byte is zeroed.
            for (int32_t x = 0; x < width; ++x) {
                out[4 * x + 0] = in[3 * width + x];
                out[4 * x + 1] = in[2 * width + x];
                out[4 * x + 2] = in[width + x];
                out[4 * x + 3] = 0;
            }
            break;
        default:  // 1, 4 and 8 bits: the same layout as ours
            std::memcpy(out, in, size_t(stride));
            break;
    }
}

int ReadRows(ByteReader& in, const BitmapInfo& info, ImageRecord& image) {
    const int32_t width = image.header.biWidth;
    const int32_t height = image.header.biHeight;
    const int depth = image.header.biBitCount;
    const int32_t stride = RowStride(width, depth);
    // A stride that cannot be computed for this width is reported as out of memory.
    if (stride <= 0) return kNoMemory;
    // Every row takes a byte at least: a shorter file cannot hold the rows.
    if (in.remaining() < size_t(height)) return kFileError;
    image.bits = AllocatePixels(width, height, depth);
    if (image.bits == nullptr) return kNoMemory;
    // A packed row longer than twice the stride plus 4 bytes is taken as damage.
    const size_t packedCapacity = 2 * size_t(stride) + 4;
    // Four spare bytes past the stride. The buffer is zeroed before each row, so a short run
    // leaves zeros rather than the previous row.
    std::vector<uint8_t> row(size_t(stride) + 4);

    uint32_t rowBytes = info.rowBytes & 0x7FFF;  // bit 15 marks a pixel map
    // A zero row length falls back to the width in bytes.
    if (rowBytes == 0) rowBytes = uint32_t(width);
    // Rows of more than 250 bytes store their packed length in a word, and shorter rows store it
    // in a byte.
    const bool wideCount = rowBytes > 250;
    for (int32_t r = 0; r < height; ++r) {
        std::memset(row.data(), 0, row.size());
        // Rows under 8 bytes are stored unpacked.
        if (rowBytes < 8) {
            const uint8_t* data = in.take(rowBytes);
            if (data == nullptr) return kFileError;
            std::memcpy(row.data(), data, rowBytes);
        } else {
            const size_t count = wideCount ? in.be16() : in.u8();
            const uint8_t* data = in.take(count);
            if (data == nullptr) return kFileError;
            // The bytes are taken before this check, so a count reaching past the file is a file
            // error rather than damage.
            if (count > packedCapacity) return kDamaged;
            // 16-bit rows are packed in two-byte items.
            UnpackBits(data, count, depth == 16 ? 2 : 1, row.data(), row.size());
        }
        // The first row read is the top one and goes to the last buffer row.
        ConvertRow(row.data(), image.bits + size_t(height - 1 - r) * size_t(stride), width, stride,
                   depth);
    }
    image.state = Complete;
    return kOk;
}

int ReadVersion(ByteReader& in, int& version) {
    // Seeks to byte 522: past the 512-byte preamble, the 2-byte picture size and the 8-byte frame.
    if (!in.seek(kPreambleSize + 10)) return kFileError;  // preamble, picture size and frame
    const uint16_t word = in.be16();
    if (!in.ok()) return kFileError;
    if (word == 0x1101) {  // version opcode and version 1 in one word
        version = 1;
        return kOk;
    }
    // Otherwise the version opcode must be the word 0x0011, followed by a version byte.
    if (word != 0x0011) return kDamaged;
    const uint8_t number = in.u8();
    if (!in.ok()) return kFileError;
    if (number == 1) {
        version = 1;
        return kOk;
    }
    if (number != 2) return kDamaged;
    version = 2;
    // A version 2 byte is followed by one more byte, which is skipped.
    return in.skip(1) ? kOk : kFileError;
}

int LoadPictFile(const char* path, ImageRecord& image) {
    std::vector<uint8_t> file;
    if (int rc = ReadWholeFile(path, file); rc != kOk) return rc;
    ByteReader in(file.data(), file.size());
    int version = 0;
    if (int rc = ReadVersion(in, version); rc != kOk) return rc;

    BitmapInfo info;
    for (;;) {
        uint16_t op;
        // Version 1 opcodes are single bytes. Version 2 opcodes are words, except that at an odd
        // position a single byte is read as the opcode.
        if (version == 1 || in.position() % 2 == 1) {
            op = in.u8();
        } else {
            op = in.be16();
        }
        if (!in.ok()) return kFileError;
        if (op == kEndOfPicture) return kDamaged;
        if (IsBitmapOpcode(op)) {
            if (int rc = ReadBitmapHeader(in, op, info, image); rc != kOk) return rc;
            break;
        }
        if (!SkipOpcode(in, op)) return kFileError;
    }

    int depth = info.pixelMap ? info.pixelSize : 1;
    // A 32-bit pixel map with other than four components is read as three 24-bit planes.
    if (depth == 32 && info.componentCount != 4) depth = 24;
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16 && depth != 24 &&
        depth != 32) {
        return kDamaged;
    }
    // Bounds with top 0, left 0, bottom 100 and right 200 give a 200 x 100 picture; empty or
    // inverted bounds are damage.
    const int32_t width = info.bounds.right - info.bounds.left;
    const int32_t height = info.bounds.bottom - info.bounds.top;
    if (width <= 0 || height <= 0) return kDamaged;
    if (image.state == Empty) {
        image.kind = Raster;
        image.formatCode = kFormatCode;
        image.compression = kCompressionRle8;
        image.bottomUp = 0;
        image.imageCount = 1;
        image.firstFrame = nullptr;
        image.header.biWidth = image.sourceWidth = width;
        image.header.biHeight = image.sourceHeight = height;
        image.header.biBitCount = uint16_t(depth);
        if (depth == 16) {
            // 16-bit pixels use 5 bits per component.
            image.redMask = 0x7C00;
            image.greenMask = 0x03E0;
            image.blueMask = 0x001F;
        } else if (depth >= 24) {
            image.redMask = 0xFF0000;
            image.greenMask = 0x00FF00;
            image.blueMask = 0x0000FF;
        }
        image.alphaMask = 0;
        image.state = InfoRead;
    }
    // A record filled earlier with other dimensions or another depth is refused before any row is
    // read.
    if (image.header.biWidth != width || image.header.biHeight != height ||
        image.header.biBitCount != depth) {
        return kOtherFailure;
    }
    return ReadRows(in, info, image);
}

}  // namespace

int LoadPict(const char* path, ImageRecord& image, int /*option*/) {
    return LoadPictFile(path, image);
}

}  // namespace pelora
