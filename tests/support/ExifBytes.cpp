/*
 * Writes test EXIF blocks byte by byte. A Writer appends 16- and 32-bit values in the chosen byte
 * order. build lays out a TIFF header, then IFD0 with an optional orientation, then IFD1 pointing
 * at a JPEG preview stored right after it, and prefixes the Exif marker. WithApp1 splices such a
 * payload into a JPEG after its first two bytes, and JpegBytes makes that JPEG through SaveJpeg
 * and a scratch file.
 */
#include "tests/support/ExifBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "image/codecs/Jpeg.h"
#include "tests/support/TestFiles.h"

namespace pelora::test {
namespace {

struct Writer {
    bool bigEndian;
    std::vector<uint8_t> bytes;

    // Only the low 16 bits of value are written.
    void u16(uint32_t value) {
        const uint8_t a = uint8_t(value), b = uint8_t(value >> 8);
        bytes.insert(bytes.end(), bigEndian ? std::initializer_list<uint8_t>{b, a}
                                            : std::initializer_list<uint8_t>{a, b});
    }
    void u32(uint32_t value) {
        if (bigEndian) {
            u16(value >> 16);
            u16(value & 0xFFFF);
        } else {
            u16(value & 0xFFFF);
            u16(value >> 16);
        }
    }
    // One entry of count 1; a short sits in the first two bytes of the value.
    void entry(uint16_t tag, uint16_t type, uint32_t value) {
        u16(tag);
        u16(type);
        u32(1);
        if (type == 3) {
            u16(value);
            u16(0);
        } else {
            u32(value);
        }
    }
};

}  // namespace

std::vector<uint8_t> ExifBytes::build() const {
    Writer tiff{bigEndian, {}};
    tiff.bytes = bigEndian ? std::vector<uint8_t>{'M', 'M'} : std::vector<uint8_t>{'I', 'I'};
    tiff.u16(42);
    // Offsets count from the II or MM mark. IFD0 is always written at offset 8, so a firstOffset
    // other than 8 points the header elsewhere.
    tiff.u32(firstOffset);
    const uint32_t firstEntries = orientation != 0 ? 1 : 0;
    // IFD1 starts after the 8-byte header, IFD0's count, its 12-byte entries and its next pointer:
    // 8 + 2 + 12 + 4 = 26 with an orientation, 14 without.
    const uint32_t second = 8 + 2 + 12 * firstEntries + 4;
    tiff.u16(firstEntries);
    if (orientation != 0) tiff.entry(0x0112, 3, orientation);
    tiff.u32(loopToFirst ? 8 : preview.empty() ? 0 : second);
    if (!preview.empty()) {
        // The preview follows IFD1's count, its three entries and its next pointer: second + 42,
        // which is 68 with an orientation.
        const uint32_t streamAt = second + 2 + 3 * 12 + 4;
        tiff.u16(3);
        tiff.entry(0x0103, 3, 6);
        // The shifts are added in 64 bits and cut to 32, so a negative shift wraps to a large
        // offset or length.
        tiff.entry(0x0201, 4, uint32_t(int64_t(streamAt) + previewOffsetShift));
        tiff.entry(0x0202, 4, uint32_t(int64_t(preview.size()) + previewLengthShift));
        tiff.u32(0);
        tiff.bytes.insert(tiff.bytes.end(), preview.begin(), preview.end());
    }
    std::vector<uint8_t> block(6 + tiff.bytes.size());
    // The literal's five characters and its terminating null make six bytes: Exif followed by two
    // zero bytes.
    std::memcpy(block.data(), "Exif\0", 6);
    std::memcpy(block.data() + 6, tiff.bytes.data(), tiff.bytes.size());
    return block;
}

ExifBytes CameraExif(bool bigEndian, uint16_t orientation, std::vector<uint8_t> preview) {
    ExifBytes exif;
    exif.bigEndian = bigEndian;
    exif.orientation = orientation;
    exif.preview = std::move(preview);
    return exif;
}

std::vector<uint8_t> WithApp1(const std::vector<uint8_t>& jpeg,
                              const std::vector<uint8_t>& payload) {
    EXPECT_LE(payload.size() + 2, 0xFFFFu);
    std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
    const size_t length = payload.size() + 2;
    // The segment length counts its own two bytes and is written high byte first, as JPEG
    // requires.
    out.insert(out.end(), {0xFF, 0xE1, uint8_t(length >> 8), uint8_t(length)});
    out.insert(out.end(), payload.begin(), payload.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

std::vector<uint8_t> JpegBytes(const ImageRecord& image, int quality,
                               const std::string& scratchPath) {
    // Quality is the first option; the other three are passed as 0.
    const int32_t options[4] = {quality, 0, 0, 0};
    EXPECT_EQ(SaveJpeg(scratchPath.c_str(), image, options), 0);
    return ReadBytes(scratchPath);
}

}  // namespace pelora::test
