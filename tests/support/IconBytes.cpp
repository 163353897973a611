/*
 * Builds the parts of icon, cursor and animated cursor files as byte vectors, with every number
 * written little-endian through PutLE. IconImageBytes::build produces one image (header, palette,
 * XOR bitmap, AND mask). IconFileBytes puts a directory in front of such images. RiffChunk,
 * AnihChunk and WordsChunk make chunks that AniFileBytes wraps in a RIFF ACON container.
 */
#include "tests/support/IconBytes.h"

namespace pelora::test {
namespace {

void PutLE(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& more) {
    out.insert(out.end(), more.begin(), more.end());
}

size_t Stride(int width, int depth) {
    // Rows are padded to 32-bit boundaries: width 3 at depth 1 gives 4 bytes, width 10 at depth 24
    // gives 32 bytes rather than 30.
    return size_t((width * depth + 31) / 32 * 4);
}

}  // namespace

std::vector<uint8_t> IconImageBytes::build() const {
    std::vector<uint8_t> out;
    PutLE(out, 40, 4);
    PutLE(out, uint32_t(width), 4);
    // The header height counts both the XOR bitmap and the AND mask, so it is twice the picture
    // height.
    PutLE(out, uint32_t(height * 2), 4);
    PutLE(out, 1, 2);
    PutLE(out, uint32_t(depth), 2);
    PutLE(out, 0, 4);
    PutLE(out, 0, 4);
    PutLE(out, 0, 4);
    PutLE(out, 0, 4);
    PutLE(out, colourCount, 4);
    PutLE(out, 0, 4);
    for (uint32_t c : palette)
        PutLE(out, c, 4);

    const size_t stride = Stride(width, depth);
    // Rows are written bottom-up, while pixels and masked are stored top row first.
    for (int y = height - 1; y >= 0; --y) {
        std::vector<uint8_t> row(stride, 0);
        for (int x = 0; x < width; ++x) {
            const uint32_t v = pixels[size_t(y) * size_t(width) + size_t(x)];
            switch (depth) {
                case 1:
                    // At 1 and 4 bits the leftmost pixel goes in the highest bits of its byte.
                    row[size_t(x / 8)] |= uint8_t((v & 1) << (7 - x % 8));
                    break;
                case 4:
                    row[size_t(x / 2)] |= uint8_t((v & 15) << (x % 2 == 0 ? 4 : 0));
                    break;
                case 8:
                    row[size_t(x)] = uint8_t(v);
                    break;
                default:
                    // Deeper pixels are written low byte first, depth / 8 bytes each, so 16-bit
                    // values and 0xAARRGGBB values come out in BGRA byte order.
                    for (int b = 0; b < depth / 8; ++b)
                        row[size_t(x * depth / 8 + b)] = uint8_t(v >> (8 * b));
                    break;
            }
        }
        Append(out, row);
    }
    const size_t maskStride = Stride(width, 1);
    for (int y = height - 1; y >= 0; --y) {
        std::vector<uint8_t> row(maskStride, 0);
        // When masked is empty every mask row stays zero, which marks every pixel as not masked.
        for (int x = 0; x < width && !masked.empty(); ++x) {
            if (masked[size_t(y) * size_t(width) + size_t(x)])
                row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
        }
        Append(out, row);
    }
    return out;
}

std::vector<uint8_t> IconFileBytes(int type, const std::vector<std::vector<uint8_t>>& images) {
    std::vector<uint8_t> out;
    PutLE(out, 0, 2);
    PutLE(out, uint32_t(type), 2);
    PutLE(out, uint32_t(images.size()), 2);
    // The first image starts after the 6-byte directory header and one 16-byte entry per image.
    uint32_t offset = uint32_t(6 + 16 * images.size());
    for (const auto& image : images) {
        // Byte 4 of an image built by IconImageBytes is the low byte of its biWidth; that byte is
        // written for both width and height, and shorter inputs give 0.
        const uint32_t width = image.size() >= 8 ? image[4] : 0;
        out.insert(out.end(), {uint8_t(width), uint8_t(width), 0, 0});
        PutLE(out, 1, 2);
        PutLE(out, 0, 2);
        PutLE(out, uint32_t(image.size()), 4);
        PutLE(out, offset, 4);
        offset += uint32_t(image.size());
    }
    for (const auto& image : images)
        Append(out, image);
    return out;
}

std::vector<uint8_t> RiffChunk(const std::string& id, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out(id.begin(), id.end());
    PutLE(out, uint32_t(data.size()), 4);
    Append(out, data);
    // A chunk with an odd data size gets a zero pad byte that its size field does not count.
    if (data.size() % 2 == 1) out.push_back(0);
    return out;
}

std::vector<uint8_t> AnihChunk(uint32_t frames, uint32_t steps, uint32_t rate, uint32_t flags) {
    std::vector<uint8_t> data;
    // The first word, 36, is the size of this chunk's own data: nine 4-byte words.
    for (uint32_t v : {36u, frames, steps, 0u, 0u, 0u, 0u, rate, flags})
        PutLE(data, v, 4);
    return RiffChunk("anih", data);
}

std::vector<uint8_t> WordsChunk(const std::string& id, const std::vector<uint32_t>& words) {
    std::vector<uint8_t> data;
    for (uint32_t v : words)
        PutLE(data, v, 4);
    return RiffChunk(id, data);
}

std::vector<uint8_t> AniFileBytes(const std::vector<std::vector<uint8_t>>& chunks) {
    std::vector<uint8_t> body = {'A', 'C', 'O', 'N'};
    for (const auto& chunk : chunks)
        Append(body, chunk);
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
    // The length counts "ACON" and the chunks, not "RIFF" or the length field.
    PutLE(out, uint32_t(body.size()), 4);
    Append(out, body);
    return out;
}

}  // namespace pelora::test
