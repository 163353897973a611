/*
 * Writes GIF files byte by byte from the GifBytes and GifImage descriptions: the header, the
 * logical screen, an optional global table, then for each image an optional graphic control
 * extension, the image descriptor, an optional local table and the LZW data. GifLzwSubBlocks codes
 * each image's indices at a fixed code size and splits the stream into sub-blocks. TableExponent
 * decides both the size field written to the packed bytes and how many entries PutTable writes, so
 * the two always agree.
 */
#include "tests/support/GifBytes.h"

#include <algorithm>
#include <cstring>

namespace pelora::test {
namespace {

void PutLE16(std::vector<uint8_t>& out, int value) {
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

// Exponent s of a table of 2^(s+1) entries holding `entries`.
int TableExponent(size_t entries) {
    // The smallest s with 2^(s+1) >= entries: 5 entries give s = 2, a table of 8; 0, 1 or 2
    // entries give s = 0.
    int s = 0;
    while ((size_t{2} << s) < entries)
        ++s;
    return s;
}

void PutTable(std::vector<uint8_t>& out, const std::vector<uint32_t>& table) {
    // Entries past the given table are written as black, so the table fills the power-of-two size
    // the header declares.
    const size_t entries = size_t{2} << TableExponent(table.size());
    for (size_t i = 0; i < entries; ++i) {
        const uint32_t c = i < table.size() ? table[i] : 0;
        out.push_back(uint8_t(c >> 16));
        out.push_back(uint8_t(c >> 8));
        out.push_back(uint8_t(c));
    }
}

}  // namespace

std::vector<uint8_t> GifLzwSubBlocks(const std::vector<uint8_t>& indices, int minCodeSize) {
    const int clear = 1 << minCodeSize;
    const int codeSize = minCodeSize + 1;
    // After a clear the decoder adds one entry per code from the second on;
    // a clear every clear - 2 codes keeps the code size from growing.
    const size_t run = size_t(std::max(1, clear - 2));
    std::vector<uint8_t> stream;
    uint32_t bitBuffer = 0;
    int bitCount = 0;
    // Codes are packed least significant bit first, and a whole byte is written as soon as eight
    // bits are ready.
    auto put = [&](int code) {
        bitBuffer |= uint32_t(code) << bitCount;
        bitCount += codeSize;
        while (bitCount >= 8) {
            stream.push_back(uint8_t(bitBuffer));
            bitBuffer >>= 8;
            bitCount -= 8;
        }
    };
    for (size_t i = 0; i < indices.size(); ++i) {
        // With minCodeSize 2, clear is 4 and codes are 3 bits wide; a clear goes before index 0,
        // 2, 4 and so on, so the decoder's table never reaches 8 entries.
        if (i % run == 0) put(clear);
        put(indices[i]);
    }
    // The end-of-information code is clear + 1, and any bits left after it are flushed as one
    // partial byte.
    put(clear + 1);
    if (bitCount > 0) stream.push_back(uint8_t(bitBuffer));

    std::vector<uint8_t> out;
    // Data sub-blocks hold at most 255 bytes, each one preceded by its length byte.
    for (size_t pos = 0; pos < stream.size(); pos += 255) {
        const size_t n = std::min<size_t>(255, stream.size() - pos);
        out.push_back(uint8_t(n));
        out.insert(out.end(), stream.begin() + long(pos), stream.begin() + long(pos + n));
    }
    // A zero-length sub-block ends the image data.
    out.push_back(0);
    return out;
}

std::vector<uint8_t> GifBytes::build() const {
    std::vector<uint8_t> out(version, version + 6);
    PutLE16(out, screenWidth);
    PutLE16(out, screenHeight);
    const bool global = !globalTable.empty();
    // The packed field holds the global table flag and its size exponent; the colour resolution
    // and sort bits stay zero.
    out.push_back(uint8_t(global ? 0x80 | TableExponent(globalTable.size()) : 0));
    out.push_back(uint8_t(background));
    out.push_back(0);
    if (global) PutTable(out, globalTable);

    for (const GifImage& image : images) {
        if (image.control) {
            const bool transparent = image.transparentIndex >= 0;
            out.insert(out.end(), {0x21, 0xF9, 0x04});
            // Disposal goes in bits 2 to 4 and the transparency flag in bit 0.
            out.push_back(uint8_t(image.disposal << 2 | (transparent ? 1 : 0)));
            PutLE16(out, image.delay);
            out.push_back(uint8_t(transparent ? image.transparentIndex : 0));
            out.push_back(0);
        }
        out.push_back(0x2C);
        PutLE16(out, image.left);
        PutLE16(out, image.top);
        PutLE16(out, image.width);
        PutLE16(out, image.height);
        const bool local = !image.localTable.empty();
        out.push_back(uint8_t((local ? 0x80 | TableExponent(image.localTable.size()) : 0) |
                              (image.interlaced ? 0x40 : 0)));
        if (local) PutTable(out, image.localTable);

        const size_t tableSize = local ? image.localTable.size() : globalTable.size();
        const int minCodeSize =
            image.minCodeSize != 0 ? image.minCodeSize : std::max(2, TableExponent(tableSize) + 1);
        out.push_back(uint8_t(minCodeSize));
        std::vector<uint8_t> rows = image.indices;
        if (image.interlaced) {
            rows.clear();
            // Rows leave in the order of the four interlace passes; a height of 8 gives rows 0, 4,
            // 2, 6, 1, 3, 5, 7.
            static constexpr int kStart[4] = {0, 4, 2, 1};
            static constexpr int kStep[4] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass) {
                for (int r = kStart[pass]; r < image.height; r += kStep[pass]) {
                    const auto row = image.indices.begin() + long(r) * image.width;
                    rows.insert(rows.end(), row, row + image.width);
                }
            }
        }
        const std::vector<uint8_t> data = GifLzwSubBlocks(rows, minCodeSize);
        out.insert(out.end(), data.begin(), data.end());
    }
    if (trailer) out.push_back(0x3B);
    return out;
}

}  // namespace pelora::test
