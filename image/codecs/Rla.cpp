/*
 * Reads and writes RLA scan lines of 8-bit red, green and blue. Loading reads the whole file,
 * parses and checks the 740-byte header, then follows a table of big-endian 32-bit offsets, one
 * per scan line, to three channel blocks. Each block is a 16-bit length and run data, which
 * DecodeRlaChannel unpacks for interleaving into blue, green, red memory rows. Saving goes through
 * SaveAt24Bits: WriteRla builds the header, encodes every row with EncodeRlaChannel into memory
 * while filling in the offset table, and then writes header, table and lines in that order.
 */
#include "image/codecs/Rla.h"

#include <cstdlib>
#include <cstring>

#include "image/ByteReader.h"
#include "image/FileIO.h"
#include "image/ResultCode.h"
#include "image/codecs/SaveAt24Bits.h"

namespace pelora {
namespace {

constexpr size_t kHeaderSize = 740;
constexpr uint16_t kFormatCode = 20;
// Longest run or literal group the encoder makes: a run of 127 is code 126, below 0x80, and 127
// literals is code 129, at or above it.
constexpr size_t kMaxRun = 127;

// Holds only the header fields the loader checks or uses.
struct RlaHeader {
    int32_t windowLeft, windowRight, windowBottom, windowTop;
    int32_t activeLeft, activeRight, activeBottom, activeTop;
    uint16_t storageType, colourChannels, bitsPerChannel, matteType;
    char channelType[33];
};

// Each corner is a big-endian signed 16-bit word; the 32 bytes of channel type at 580 get a
// terminator, so strcmp never reads past the field.
RlaHeader ParseHeader(const uint8_t* h) {
    RlaHeader r{};
    // Sign extends, so a stored 0xFFFF becomes -1 and not 65535.
    auto s16 = [&](size_t at) { return int32_t(int16_t(LoadBE16(h + at))); };
    r.windowLeft = s16(0);
    r.windowRight = s16(2);
    r.windowBottom = s16(4);
    r.windowTop = s16(6);
    r.activeLeft = s16(8);
    r.activeRight = s16(10);
    r.activeBottom = s16(12);
    r.activeTop = s16(14);
    r.storageType = LoadBE16(h + 18);
    r.colourChannels = LoadBE16(h + 20);
    r.bitsPerChannel = LoadBE16(h + 658);
    r.matteType = LoadBE16(h + 660);
    std::memcpy(r.channelType, h + 580, 32);
    r.channelType[32] = '\0';
    return r;
}

// Two results: unknown matte or storage types, or a window or active rectangle with a far edge
// before its near one, give kWrongFormat; a plausible header that is not 3-channel 8-bit "rgb"
// gives kDamaged.
int CheckHeader(const RlaHeader& h) {
    const bool consistent = (h.matteType == 0 || h.matteType == 4) &&
                            (h.storageType == 0 || h.storageType == 4) &&
                            h.windowRight >= h.windowLeft && h.windowTop >= h.windowBottom &&
                            h.activeRight >= h.activeLeft && h.activeTop >= h.activeBottom;
    if (!consistent) return kWrongFormat;
    if (std::strcmp(h.channelType, "rgb") != 0 || h.colourChannels != 3 || h.bitsPerChannel != 8) {
        return kDamaged;
    }
    return kOk;
}

int LoadRlaFile(const char* path, ImageRecord& image) {
    std::vector<uint8_t> file;
    if (int rc = ReadWholeFile(path, file); rc != kOk) return rc;
    if (file.size() < kHeaderSize) return kFileError;
    const RlaHeader header = ParseHeader(file.data());
    if (int rc = CheckHeader(header); rc != kOk) return rc;

    // Both edges are inclusive: active left 0 and right 639 give 640 columns; CheckHeader keeps
    // right at or past left, so the width is at least 1.
    const int32_t width = header.activeRight - header.activeLeft + 1;
    const int32_t height = header.activeTop - header.activeBottom + 1;
    image.kind = Raster;
    image.formatCode = kFormatCode;
    image.compression = kCompressionRle8;
    image.header.biWidth = image.sourceWidth = width;
    image.header.biHeight = image.sourceHeight = height;
    // Offset table entry y fills memory row y, so the first entry is the bottom scan line.
    image.bottomUp = 1;
    image.header.biBitCount = 24;
    SetMasksByDepth(image, 24, false);
    image.state = InfoRead;

    image.header.biClrUsed = 0;
    image.imageCount = 1;
    image.firstFrame = nullptr;
    // The offset table must be there before the pixels are worth allocating.
    if ((file.size() - kHeaderSize) / 4 < size_t(height)) return kFileError;
    image.bits = AllocatePixels(width, height, 24);
    if (image.bits == nullptr) return kNoMemory;

    const int32_t stride = RowStride(width, 24);
    std::vector<uint8_t> channel(static_cast<size_t>(width));
    for (int32_t y = 0; y < height; ++y) {
        // A fresh reader for each line, because the table's offsets count from the start of the
        // file.
        ByteReader line(file.data(), file.size());
        // The table entry itself lies inside the file by the size check above; an offset past the
        // end fails the seek.
        if (!line.seek(LoadBE32(&file[kHeaderSize + 4 * size_t(y)]))) return kFileError;
        uint8_t* row = image.bits + size_t(y) * size_t(stride);  // scan line 0 is the bottom
        for (int c = 0; c < 3; ++c) {
            const uint16_t count = line.be16();
            const uint8_t* data = line.take(count);
            if (!line.ok()) return kFileError;
            // An empty block cannot give the width's values, which are at least one.
            if (count == 0) return kDamaged;
            if (!DecodeRlaChannel(data, count, channel.data(), channel.size())) return kDamaged;
            // c counts red, green, blue; red goes to byte 2 and blue to byte 0 of each 3-byte
            // pixel.
            uint8_t* out = row + (2 - c);  // red, green, blue into blue, green, red
            for (int32_t x = 0; x < width; ++x)
                out[3 * size_t(x)] = channel[size_t(x)];
        }
    }
    image.state = Complete;
    return kOk;
}

// Copies without the terminator; BuildHeader zeroes the header first, so each text ends in zero
// bytes.
void StoreText(uint8_t* header, size_t at, const char* text) {
    std::memcpy(header + at, text, std::strlen(text));
}

// Left and bottom edges stay 0 and right and top become size minus 1, e.g. 640 by 480 gives 639
// and 479; storage and matte types stay 0, and with "rgb" at 580 and 8 at 658 the header passes
// CheckHeader.
void BuildHeader(uint8_t* h, int32_t width, int32_t height) {
    std::memset(h, 0, kHeaderSize);
    const uint16_t right = uint16_t(width - 1);
    const uint16_t top = uint16_t(height - 1);
    StoreBE16(h + 2, right);
    StoreBE16(h + 6, top);
    StoreBE16(h + 10, right);
    StoreBE16(h + 14, top);
    StoreBE16(h + 16, 1);  // frame
    StoreBE16(h + 20, 3);  // colour channels
    StoreBE16(h + 26, 0xFFFE);
    StoreText(h, 28, "2.2");
    StoreText(h, 44, "0.670 0.330");
    StoreText(h, 68, "0.210 0.710");
    StoreText(h, 92, "0.140 0.080");
    StoreText(h, 116, "0.310 0.316");
    StoreText(h, 272, "Saved by Tavi RLA.");
    StoreText(h, 400, "Tavi.");
    StoreText(h, 548, "user defined");
    StoreText(h, 580, "rgb");
    StoreBE16(h + 658, 8);
}

}  // namespace

// A code below 0x80 repeats the next byte code+1 times; any other code is followed by 256-code
// literal bytes. E.g. 02 41 gives three 0x41, and FE 10 20 gives 0x10, 0x20.
bool DecodeRlaChannel(const uint8_t* data, size_t size, uint8_t* values, size_t count) {
    size_t pos = 0;
    size_t filled = 0;
    while (pos < size) {
        const uint8_t code = data[pos++];
        // Every code, run or literal, needs at least one following byte.
        if (pos == size) return false;  // a code with nothing after it
        if (code < 0x80) {
            const size_t run = size_t(code) + 1;
            // filled never passes count, so count - filled cannot wrap; once all values are made
            // any further code fails here or below.
            if (run > count - filled) return false;
            std::memset(values + filled, data[pos++], run);
            filled += run;
        } else {
            const size_t literals = 256 - size_t(code);
            if (literals > count - filled || literals > size - pos) return false;
            std::memcpy(values + filled, data + pos, literals);
            pos += literals;
            filled += literals;
        }
    }
    // Reaching here means all data were used, so the block is accepted only when it made exactly
    // count values.
    return filled == count;
}

// Greedy: two equal neighbours start a run, anything else a literal group, both capped at kMaxRun.
// E.g. A A A B C C encodes as 02 A, FF B, 01 C.
void EncodeRlaChannel(const uint8_t* values, size_t count, size_t step, std::vector<uint8_t>& out) {
    auto at = [&](size_t i) { return values[i * step]; };
    size_t i = 0;
    while (i < count) {
        // The count - i test keeps i + 1 inside the values.
        if (count - i >= 2 && at(i) == at(i + 1)) {
            size_t run = 2;
            while (i + run < count && run < kMaxRun && at(i + run) == at(i))
                ++run;
            out.push_back(uint8_t(run - 1));
            out.push_back(at(i));
            i += run;
            continue;
        }
        size_t literals = 1;
        // A literal group stops just before two equal values, so that pair opens a run.
        while (i + literals < count && literals < kMaxRun &&
               !(count - (i + literals) >= 2 && at(i + literals) == at(i + literals + 1))) {
            ++literals;
        }
        out.push_back(uint8_t(256 - literals));
        for (size_t k = 0; k < literals; ++k)
            out.push_back(at(i + k));
        i += literals;
    }
}

// The option is not used.
int LoadRla(const char* path, ImageRecord& image, int /*option*/) {
    return LoadRlaFile(path, image);
}

namespace {

// Writes a 24-bit single picture.
int WriteRla(const char* path, const ImageRecord& image) {
    const int32_t width = image.header.biWidth;
    const int32_t height = image.header.biHeight;
    // The header holds the last column and row as signed 16-bit numbers.
    if (width > 0x8000 || height > 0x8000) return kRefused;
    // Rows are padded to RowStride, so pixel bytes are found through it and not through 3 * width.
    const int32_t stride = RowStride(width, 24);

    uint8_t header[kHeaderSize];
    BuildHeader(header, width, height);
    // One 4-byte big-endian offset per scan line, filled in as lines are encoded.
    std::vector<uint8_t> offsets(4 * size_t(height));
    std::vector<uint8_t> lines;  // every scan line, top row first
    std::vector<uint8_t> runs;
    // The first scan line starts right after the header and the whole table.
    uint32_t position = uint32_t(kHeaderSize + offsets.size());
    // Lines are stored top memory row first, while table entry s still points at memory row s, as
    // the loader expects.
    for (int32_t s = height - 1; s >= 0; --s) {
        StoreBE32(&offsets[4 * size_t(s)], position);
        const uint8_t* row = image.bits + size_t(s) * size_t(stride);
        // Byte 2 of a blue, green, red pixel is red, so channels go out in the loader's red,
        // green, blue order.
        for (int c = 2; c >= 0; --c) {  // red, green, blue
            runs.clear();
            EncodeRlaChannel(row + c, size_t(width), 3, runs);
            // The block length is written as a 16-bit word.
            if (runs.size() > 0xFFFF) return kRefused;
            uint8_t length[2];
            StoreBE16(length, uint16_t(runs.size()));
            lines.insert(lines.end(), length, length + 2);
            lines.insert(lines.end(), runs.begin(), runs.end());
            position += uint32_t(2 + runs.size());
        }
        // Keeps the running offset, a 32-bit file position, from wrapping.
        if (lines.size() > 0xFFFFFFFFu - kHeaderSize - offsets.size()) return kRefused;
    }

    // Header, offset table and lines are written in order and then committed; a failure at any
    // step gives kFileError.
    SafeOutputFile out;
    if (!out.open(path)) return kFileError;
    if (!out.write(header, sizeof header) || !out.write(offsets.data(), offsets.size()) ||
        !out.write(lines.data(), lines.size()) || !out.commit()) {
        return kFileError;
    }
    return kOk;
}

}  // namespace

// SaveAt24Bits refuses multi-picture, incomplete or empty records and converts other depths, so
// WriteRla only ever sees 24-bit pixels; options are not used.
int SaveRla(const char* path, const ImageRecord& record, const int32_t* /*options*/) {
    return SaveAt24Bits(record, [path](const ImageRecord& image) { return WriteRla(path, image); });
}

}  // namespace pelora
