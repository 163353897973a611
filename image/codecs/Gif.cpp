/*
 * Decodes GIF data in two passes: ScanFile walks every block against the buffer bounds and notes
 * each image together with the graphic control values in force before it, and only then does
 * DecodeScanned touch pixels. Each image's sub-blocks are joined into one zero-padded buffer,
 * decoded by DecodeLzw and packed row by row by RowWriter at a depth shared by all frames. A file
 * with one image gets that image's pixels and palette moved into the record itself. A file with
 * several images gets a linked chain of FrameRecords, a copy of the first frame in the record and
 * a sequence listing the frames. Decoder::reserve caps the pixel memory of all frames together at
 * one picture's limit.
 */
#include "image/codecs/Gif.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "image/ByteReader.h"
#include "image/FileIO.h"
#include "image/FormatCode.h"
#include "image/OwnedRecord.h"
#include "image/ResultCode.h"

namespace pelora {
namespace {

// Signature (6), screen width and height (4), packed flags, background index and one more byte.
constexpr size_t kHeaderSize = 13;
// LZW codes are at most 12 bits wide, so a table has 4096 codes.
constexpr int kMaxCodes = 4096;
constexpr int kMaxCodeSize = 12;
constexpr uint8_t kImageLabel = 0x2C;
constexpr uint8_t kExtensionLabel = 0x21;
constexpr uint8_t kControlExtension = 0xF9;
constexpr uint8_t kPlainTextExtension = 0x01;
constexpr uint8_t kApplicationExtension = 0xFF;
constexpr uint8_t kCommentExtension = 0xFE;

struct ColourTable {
    const uint8_t* rgb = nullptr;  // 3 bytes per entry, inside the file buffer
    int bits = 0;                  // entries = 2^bits; 0 = no table
    // bits comes from three packed bits plus one, so a present table has 2 to 256 entries.
    [[nodiscard]] int entries() const { return rgb != nullptr ? 1 << bits : 0; }
};

// The graphic control extension in force for the images that follow it.
struct Control {
    int32_t delayHundredths = 0;
    int32_t disposal = kDisposeUnspecified;
    bool transparent = false;
    uint8_t transparentIndex = 0;
};

struct ImageBlock {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool interlaced = false;
    ColourTable local;
    int codeSize = 0;
    size_t dataStart = 0;  // first sub-block length byte
    size_t dataBytes = 0;  // sum of the sub-block lengths
    Control control;
};

struct Scan {
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
    uint8_t background = 0;
    ColourTable global;
    std::vector<ImageBlock> images;
};

// Walks sub-blocks from pos to just past their zero terminator; false when a
// length byte or the data it announces lies outside the buffer.
bool SkipSubBlocks(const uint8_t* data, size_t size, size_t& pos, size_t* total) {
    for (;;) {
        if (pos >= size) return false;
        const size_t n = data[pos++];
        if (n == 0) return true;
        if (n > size - pos) return false;
        pos += n;
        if (total != nullptr) *total += n;
    }
}

bool ReadImageBlock(const uint8_t* data, size_t size, size_t& pos, ImageBlock& image) {
    // The descriptor is 10 bytes: separator, left, top, width, height and packed flags. The >=
    // test also requires the byte after it to exist.
    if (pos + 10 >= size) return false;
    const uint8_t* d = data + pos;
    image.left = LoadLE16(d + 1);
    image.top = LoadLE16(d + 3);
    image.width = LoadLE16(d + 5);
    image.height = LoadLE16(d + 7);
    const uint8_t packed = d[9];
    if (image.width == 0 || image.height == 0) return false;
    image.interlaced = (packed & 0x40) != 0;
    pos += 10;
    if (packed & 0x80) {
        // The low three bits give the table size; for example 5 gives 2^6 = 64 entries, which take
        // 192 bytes.
        image.local.bits = (packed & 7) + 1;
        const size_t bytes = 3 * (size_t{1} << image.local.bits);
        if (bytes > size - pos) return false;
        image.local.rgb = data + pos;
        pos += bytes;
    }
    if (pos >= size) return false;
    // The minimum code size is not checked here; DecodeLzw refuses sizes that leave no room in the
    // table.
    image.codeSize = data[pos++];
    image.dataStart = pos;
    return SkipSubBlocks(data, size, pos, &image.dataBytes);
}

// Extensions are a label and sub-blocks; the graphic control extension's first
// sub-block holds its values.
bool ReadExtension(const uint8_t* data, size_t size, size_t& pos, Control& control) {
    // The caller has checked pos + 1 < size, so the label byte is in range.
    const uint8_t label = data[pos + 1];
    pos += 2;
    // Values are read only when the first sub-block announces at least 4 bytes and they lie in the
    // buffer; otherwise the earlier control stays in force. Disposal is packed bits 2 and 3, and
    // the delay is 16 bits in hundredths.
    if (label == kControlExtension && pos < size && data[pos] >= 4 && pos + 4 < size) {
        const uint8_t* d = data + pos + 1;
        control.disposal = (d[0] >> 2) & 3;
        control.transparent = (d[0] & 1) != 0;
        control.delayHundredths = LoadLE16(d + 1);
        control.transparentIndex = d[3];
    }
    return SkipSubBlocks(data, size, pos, nullptr);
}

// The structure pass: every block checked against the buffer, every image noted.
bool ScanFile(const uint8_t* data, size_t size, Scan& scan) {
    if (size < kHeaderSize) return false;
    if (std::memcmp(data, "GIF89a", 6) != 0 && std::memcmp(data, "GIF87a", 6) != 0) return false;
    scan.screenWidth = LoadLE16(data + 6);
    scan.screenHeight = LoadLE16(data + 8);
    if (scan.screenWidth == 0 || scan.screenHeight == 0) return false;
    const uint8_t packed = data[10];
    size_t pos = kHeaderSize;
    if (packed & 0x80) {
        scan.global.bits = (packed & 7) + 1;
        const int entries = 1 << scan.global.bits;
        // The background index is clamped to the table; for example index 200 with 16 entries
        // becomes 15.
        scan.background = uint8_t(std::min<int>(data[11], entries - 1));
        // The >= test demands at least one byte after the table, where the next block label must
        // be.
        if (kHeaderSize + 3 * size_t(entries) >= size) return false;
        scan.global.rgb = data + kHeaderSize;
        pos += 3 * size_t(entries);
    }

    // Never reset, so each control extension applies to every later image until the next one.
    Control control;
    for (;;) {
        // A file that ends right after a complete image, without a trailer, is whole.
        if (pos >= size) return !scan.images.empty();
        const uint8_t label = data[pos];
        if (label == kImageLabel) {
            ImageBlock image;
            if (!ReadImageBlock(data, size, pos, image)) return false;
            image.control = control;
            scan.images.push_back(image);
        } else if (label == kExtensionLabel && pos + 1 < size &&
                   (data[pos + 1] == kControlExtension || data[pos + 1] == kPlainTextExtension ||
                    data[pos + 1] == kApplicationExtension || data[pos + 1] == kCommentExtension)) {
            if (!ReadExtension(data, size, pos, control)) return false;
        } else if (label == 0) {
            // Stray zero bytes between blocks are skipped.
            ++pos;
        } else {
            // The trailer, or an unknown block: the images seen so far are the file.
            return !scan.images.empty();
        }
    }
}

// Collects decoded indices row by row and packs each finished row into the
// bottom-up pixel buffer, in interlaced order when asked.
class RowWriter {
  public:
    RowWriter(uint8_t* bits, int32_t width, int32_t height, int depth, bool interlaced)
        : bits_(bits),
          width_(width),
          height_(height),
          depth_(depth),
          stride_(RowStride(width, depth)),
          row_(size_t(width)) {
        order_.reserve(size_t(height));
        if (!interlaced) {
            for (int32_t r = 0; r < height; ++r)
                order_.push_back(r);
        } else {
            // Interlaced rows arrive in four passes: every 8th row from 0, every 8th from 4, every
            // 4th from 2, then every 2nd from 1. For example height 5 gives the order 0, 4, 2, 1,
            // 3.
            static constexpr int32_t kStart[4] = {0, 4, 2, 1};
            static constexpr int32_t kStep[4] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass) {
                for (int32_t r = kStart[pass]; r < height; r += kStep[pass])
                    order_.push_back(r);
            }
        }
    }

    [[nodiscard]] bool full() const { return rowIndex_ >= height_; }

    void put(const uint8_t* p, size_t n) {
        // A run spanning several rows is split at each row's end; data after the last row is
        // dropped.
        while (n > 0 && !full()) {
            const size_t take = std::min(n, size_t(width_ - x_));
            std::memcpy(row_.data() + x_, p, take);
            x_ += int32_t(take);
            p += take;
            n -= take;
            if (x_ == width_) flushRow();
        }
    }

    // Places the pixels of a row that the data left unfinished.
    void finish() {
        // Rows never started are left untouched.
        if (!full() && x_ > 0) {
            std::fill(row_.begin() + x_, row_.end(), 0);
            flushRow();
        }
    }

  private:
    void flushRow() {
        const int32_t pictureRow = order_[size_t(rowIndex_)];
        // Picture row r goes to buffer row height - 1 - r, so picture row 0 lands last in memory.
        uint8_t* out = bits_ + size_t(height_ - 1 - pictureRow) * size_t(stride_);
        const uint8_t* in = row_.data();
        const uint32_t mask = (1u << depth_) - 1;
        // Depths below 8 OR bits into the output, so the buffer must start zeroed.
        switch (depth_) {
            case 8:
                std::memcpy(out, in, size_t(width_));
                break;
            case 4:
                for (int32_t x = 0; x < width_; ++x) {
                    // Two pixels per byte, the left one in the high nibble.
                    out[x >> 1] |= uint8_t((in[x] & 15) << ((x & 1) ? 0 : 4));
                }
                break;
            case 1:
                for (int32_t x = 0; x < width_; ++x) {
                    // Eight pixels per byte, the leftmost in the most significant bit.
                    out[x >> 3] |= uint8_t((in[x] & 1) << (7 - (x & 7)));
                }
                break;
            default:  // 2, 3, 5, 6, 7: least significant bits first, widened later
                for (int32_t x = 0; x < width_; ++x) {
                    const size_t bit = size_t(x) * size_t(depth_);
                    // For example depth 3 at x 2 starts at bit 6, so the value's top bit spills
                    // into the next byte.
                    const uint32_t v = (in[x] & mask) << (bit & 7);
                    out[bit >> 3] |= uint8_t(v);
                    if (v >> 8) out[(bit >> 3) + 1] |= uint8_t(v >> 8);
                }
                break;
        }
        ++rowIndex_;
        x_ = 0;
    }

    uint8_t* bits_;
    int32_t width_;
    int32_t height_;
    int depth_;
    int32_t stride_;
    std::vector<uint8_t> row_;
    std::vector<int32_t> order_;
    int32_t rowIndex_ = 0;
    int32_t x_ = 0;
};

// Each code keeps its prefix code, last byte, first byte and length, so a string is rebuilt
// backwards from its end in one walk, and the first byte needs no walk.
struct LzwTable {
    int16_t prefix[kMaxCodes];
    uint16_t length[kMaxCodes];
    uint8_t suffix[kMaxCodes];
    uint8_t first[kMaxCodes];
};

// Damaged data never fail: decoding stops at the end code, at the end of the
// data, or at a code that cannot be decoded; pixels not reached stay 0.
// `data` has at least 3 readable zero bytes after `size`.
void DecodeLzw(const uint8_t* data, size_t size, int minCodeSize, RowWriter& out) {
    if (minCodeSize >= kMaxCodeSize) return;  // the clear code would not fit the table
    // Thread-local, so decodes on different threads each use their own table and the arrays stay
    // off the stack.
    static thread_local LzwTable table;
    const int clear = 1 << minCodeSize;
    const int end = clear + 1;
    for (int i = 0; i < clear; ++i) {
        table.prefix[i] = -1;
        table.length[i] = 1;
        table.suffix[i] = uint8_t(i);
        table.first[i] = uint8_t(i);
    }
    int codeSize = minCodeSize + 1;
    int firstFree = clear + 2;
    int previous = -1;
    size_t bitPos = 0;
    // No string is longer than the number of codes, so kMaxCodes bytes hold any one.
    uint8_t string[kMaxCodes];

    auto addEntry = [&](int prefix, uint8_t byte) {
        table.prefix[firstFree] = int16_t(prefix);
        table.suffix[firstFree] = byte;
        table.first[firstFree] = table.first[prefix];
        table.length[firstFree] = uint16_t(table.length[prefix] + 1);
        ++firstFree;
    };

    while (!out.full() && (bitPos >> 3) < size) {
        const uint8_t* p = data + (bitPos >> 3);
        // Three bytes cover a code of up to 12 bits at any bit offset; the zero padding keeps p[1]
        // and p[2] readable at the data's end.
        const uint32_t window = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
        const int code = int(window >> (bitPos & 7)) & ((1 << codeSize) - 1);
        bitPos += size_t(codeSize);
        if (code == clear) {
            codeSize = minCodeSize + 1;
            firstFree = clear + 2;
            previous = -1;
            continue;
        }
        if (code == end) break;

        int output = code;
        // A known code adds the previous string plus this string's first byte. A code not yet in
        // the table must be the entry being made: the previous string plus its own first byte.
        if (code < firstFree) {
            // Once the table is full, no entries are added until a clear code arrives.
            if (previous >= 0 && firstFree < kMaxCodes) addEntry(previous, table.first[code]);
        } else {
            if (previous < 0) break;  // nothing to extend
            addEntry(previous, table.first[previous]);
            output = firstFree - 1;
        }
        const int length = table.length[output];
        int c = output;
        for (int i = length - 1; i >= 0; --i) {
            string[i] = table.suffix[c];
            c = table.prefix[c];
        }
        out.put(string, size_t(length));
        previous = output;
        // The width grows when the next free code needs one more bit; with minimum size 8, codes
        // start at 9 bits and widen to 10 when firstFree reaches 512.
        if (firstFree == (1 << codeSize) && codeSize < kMaxCodeSize) ++codeSize;
    }
    out.finish();
}

class Decoder {
  public:
    Decoder(const uint8_t* data, const Scan& scan, ImageRecord& image, int depth)
        : data_(data), scan_(scan), image_(image), depth_(depth) {}

    // Every image of the file as a frame of the record's chain.
    [[nodiscard]] bool decodeFrames() {
        // Frames are numbered from 1 and doubly linked; the first one becomes image_.firstFrame. A
        // failing frame ends the chain there.
        FrameRecord* last = nullptr;
        for (const ImageBlock& block : scan_.images) {
            FrameRecord* frame = makeFrame(block);
            if (frame == nullptr) return false;
            frame->index = last != nullptr ? last->index + 1 : 1;
            frame->owner = &image_;
            frame->prev = last;
            (last != nullptr ? last->next : image_.firstFrame) = frame;
            last = frame;
        }
        return true;
    }

    // Pixel memory given out so far; a file may not ask for more than one
    // picture's limit in all.
    [[nodiscard]] bool reserve(int32_t width, int32_t height) {
        const size_t bytes = PixelBufferSize(width, height, depth_);
        // Comparing against limit minus used avoids overflow; a zero size, meaning an invalid
        // request, is refused as well.
        if (bytes == 0 || bytes > PixelMemoryLimit() - used_) return false;
        used_ += bytes;
        return true;
    }

  private:
    FrameRecord* makeFrame(const ImageBlock& block) {
        // A local table wins over the global one; an image with neither fails the file.
        const ColourTable& table = block.local.rgb != nullptr ? block.local : scan_.global;
        if (table.rgb == nullptr) return nullptr;
        if (!reserve(block.width, block.height)) return nullptr;
        // Freed here unless it makes it into the chain.
        OwnedFrame owned(NewFrame());
        FrameRecord* frame = owned.get();
        if (frame == nullptr) return nullptr;
        frame->left = block.left;
        frame->top = block.top;
        frame->header.biWidth = block.width;
        frame->header.biHeight = block.height;
        frame->header.biBitCount = uint16_t(depth_);
        frame->header.biPlanes = 1;
        frame->header.biSize = 40;
        frame->bottomUp = 0;
        const int32_t hundredths = block.control.delayHundredths;
        // Hundredths become milliseconds; for example 5 gives 50, and 0 becomes 100.
        frame->delay = hundredths != 0 ? hundredths * 10 : 100;
        frame->disposal = block.control.disposal;
        frame->header.biClrUsed = 1u << depth_;
        // A table smaller than the depth leaves the further entries black.
        const int entries = std::min(table.entries(), 1 << depth_);
        for (int i = 0; i < entries; ++i) {
            const uint8_t* rgb = table.rgb + 3 * i;
            frame->palette[i] = RGBQUAD{rgb[2], rgb[1], rgb[0], 0};
        }
        if (block.control.transparent) {
            const RGBQUAD& entry = frame->palette[block.control.transparentIndex];
            // Packs the entry with blue in the low byte and the reserved byte on top.
            frame->transparentColour = uint32_t(entry.rgbBlue) | uint32_t(entry.rgbGreen) << 8 |
                                       uint32_t(entry.rgbRed) << 16 |
                                       uint32_t(entry.rgbReserved) << 24;
        }
        frame->bits = AllocatePixels(block.width, block.height, depth_);
        if (frame->bits == nullptr) return nullptr;
        joinSubBlocks(block);
        RowWriter writer(frame->bits, block.width, block.height, depth_, block.interlaced);
        // dataBytes excludes the padding, so the decoder stops at the real end of the data.
        DecodeLzw(joined_.data(), block.dataBytes, block.codeSize, writer);
        return owned.release();
    }

    // The code reader then needs no block logic; 4 zero bytes follow the data.
    void joinSubBlocks(const ImageBlock& block) {
        // The 4 trailing zeros give DecodeLzw the 3 readable bytes it needs past the data.
        joined_.assign(block.dataBytes + 4, 0);
        size_t pos = block.dataStart;
        size_t out = 0;
        for (;;) {
            // No bounds checks here: ScanFile already walked these sub-blocks.
            const size_t n = data_[pos++];
            if (n == 0) break;
            std::memcpy(joined_.data() + out, data_ + pos, n);
            out += n;
            pos += n;
        }
    }

    const uint8_t* data_;  // the whole file; the scan checked every sub-block
    const Scan& scan_;
    ImageRecord& image_;
    int depth_;
    size_t used_ = 0;
    std::vector<uint8_t> joined_;
};

int BitsOf(const ImageBlock& block, const Scan& scan) {
    if (block.local.rgb != nullptr) return block.local.bits;
    // An image with no table at all reports depth 1, and makeFrame then rejects it.
    return scan.global.rgb != nullptr ? scan.global.bits : 1;
}

// The lone frame's pixels, palette and colour count move into the record, and the frame is freed,
// so no chain remains.
bool FinishStill(ImageRecord& image) {
    FrameRecord* frame = image.firstFrame;
    std::memcpy(image.palette, frame->palette, sizeof image.palette);
    image.header.biClrUsed = frame->header.biClrUsed;
    image.bits = frame->bits;
    frame->bits = nullptr;
    image.sourceWidth = image.header.biWidth;
    image.sourceHeight = image.header.biHeight;
    FreeFrame(frame);
    image.firstFrame = nullptr;
    image.imageCount = 1;
    return true;
}

bool FinishAnimation(ImageRecord& image, const Scan& scan, Decoder& decoder, int depth) {
    // The background canvas, replaced below by a copy of the first frame.
    if (!decoder.reserve(scan.screenWidth, scan.screenHeight)) return false;
    image.bits = AllocatePixels(scan.screenWidth, scan.screenHeight, depth);
    if (image.bits == nullptr) return false;
    uint8_t fill = scan.background;
    // The background index is repeated across each byte; for example index 5 at depth 4 gives
    // 0x55, and at depth 1 any odd index gives 0xFF. Other depths keep the buffer as allocated.
    if (depth == 1) fill = fill & 1 ? 0xFF : 0;
    if (depth == 4) fill = uint8_t((fill & 15) * 0x11);
    if (depth == 8) {
        std::memset(image.bits, fill,
                    size_t(RowStride(scan.screenWidth, 8)) * size_t(scan.screenHeight));
    } else if (depth == 1 || depth == 4) {
        std::memset(image.bits, fill,
                    size_t(RowStride(scan.screenWidth, depth)) * size_t(scan.screenHeight));
    }
    const int entries = std::min(scan.global.entries(), 1 << depth);
    for (int i = 0; i < entries; ++i) {
        const uint8_t* rgb = scan.global.rgb + 3 * i;
        image.palette[i] = RGBQUAD{rgb[2], rgb[1], rgb[0], 0};
    }

    // The record counts as one image and each frame adds one, so two frames give 3.
    image.imageCount = 1;
    if (!decoder.decodeFrames()) return false;
    for (const FrameRecord* f = image.firstFrame; f != nullptr; f = f->next)
        ++image.imageCount;

    const FrameRecord& first = *image.firstFrame;
    const size_t canvasBytes =
        size_t(RowStride(scan.screenWidth, depth)) * size_t(scan.screenHeight);
    const size_t firstBytes =
        size_t(RowStride(first.header.biWidth, depth)) * size_t(first.header.biHeight);
    // If the first frame needs more bytes than the screen canvas, the buffer is replaced with a
    // zeroed one large enough, plus 4 bytes.
    if (canvasBytes < firstBytes) {
        std::free(image.bits);
        image.bits = static_cast<uint8_t*>(std::calloc(firstBytes + 4, 1));
        if (image.bits == nullptr) return false;
    }
    std::memcpy(image.bits, first.bits, firstBytes);
    // The record takes the first frame's header, so its size becomes the first frame's size rather
    // than the screen's.
    image.header = first.header;
    std::memcpy(image.palette, first.palette, sizeof image.palette);
    image.sourceWidth = first.header.biWidth;
    image.sourceHeight = first.header.biHeight;

    const int32_t frames = image.imageCount - 1;
    // The sequence lists frames 1 to n in order; if it cannot be allocated it stays unset and
    // decoding still succeeds.
    image.sequence = static_cast<int32_t*>(std::malloc(size_t(frames) * sizeof(int32_t)));
    if (image.sequence != nullptr) {
        for (int32_t i = 0; i < frames; ++i)
            image.sequence[i] = i + 1;
        image.sequenceLength = frames;
    }
    return true;
}

int DecodeScanned(const uint8_t* data, const Scan& scan, ImageRecord& image) {
    const bool animated = scan.images.size() > 1;
    const ImageBlock& first = scan.images.front();
    image.kind = animated ? Animation : Raster;
    image.formatCode = kFormatGif;
    image.compression = kCompressionGifLzw;
    image.bottomUp = 0;
    image.redMask = image.greenMask = image.blueMask = image.alphaMask = 0;
    int depth = BitsOf(first, scan);
    if (animated) {
        // The global table's bits, or the first image's, are raised to the widest local table; for
        // example a 4-bit global table with an 8-bit local one gives depth 8.
        depth = scan.global.rgb != nullptr ? scan.global.bits : depth;
        // All frames share one depth: it must hold the largest local table's indices.
        for (const ImageBlock& block : scan.images)
            depth = std::max(depth, block.local.bits);
        image.header.biWidth = scan.screenWidth;
        image.header.biHeight = scan.screenHeight;
    } else {
        image.header.biWidth = first.width;
        image.header.biHeight = first.height;
    }
    image.header.biSize = 40;
    image.header.biPlanes = 1;
    image.header.biBitCount = uint16_t(depth);
    image.state = InfoRead;

    Decoder decoder(data, scan, image, depth);
    const bool decoded = animated ? FinishAnimation(image, scan, decoder, depth)
                                  : decoder.decodeFrames() && FinishStill(image);
    if (!decoded) return kDamaged;
    image.state = Complete;
    return kOk;
}

}  // namespace

int DecodeGif(const uint8_t* data, size_t size, ImageRecord& image) {
    Scan scan;
    // A scan that fails leaves the record untouched and returns kDamaged.
    return ScanFile(data, size, scan) ? DecodeScanned(data, scan, image) : kDamaged;
}

// The option is ignored; a read error is returned as it is.
int LoadGif(const char* path, ImageRecord& image, int /*option*/) {
    std::vector<uint8_t> bytes;
    const int read = ReadWholeFile(path, bytes);
    if (read != kOk) return read;
    return DecodeGif(bytes.data(), bytes.size(), image);
}

}  // namespace pelora
