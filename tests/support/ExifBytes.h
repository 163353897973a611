// Builds the EXIF block of a camera's JPEG byte by byte (orientation in IFD0,
// a JPEG preview in IFD1), with the damage the reader must survive, and puts
// it into a JPEG file's bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/ImageRecord.h"

namespace pelora::test {

struct ExifBytes {
    bool bigEndian = false;
    uint16_t orientation = 0;        // 0: no orientation entry
    std::vector<uint8_t> preview;    // IFD1's JPEG stream; empty: no IFD1
    int64_t previewOffsetShift = 0;  // added to the preview's offset entry
    int64_t previewLengthShift = 0;  // added to its length entry
    bool loopToFirst = false;        // IFD0's next directory is IFD0 itself
    uint32_t firstOffset = 8;        // where the header says IFD0 lies

    // The APP1 payload: "Exif\0\0" and the TIFF structure.
    [[nodiscard]] std::vector<uint8_t> build() const;
};

// The usual block: orientation and preview in the given byte order.
[[nodiscard]] ExifBytes CameraExif(bool bigEndian, uint16_t orientation,
                                   std::vector<uint8_t> preview = {});

// A JPEG file's bytes with an APP1 segment holding payload right after SOI.
[[nodiscard]] std::vector<uint8_t> WithApp1(const std::vector<uint8_t>& jpeg,
                                            const std::vector<uint8_t>& payload);

// The bytes SaveJpeg writes for image at quality, through scratchPath.
[[nodiscard]] std::vector<uint8_t> JpegBytes(const ImageRecord& image, int quality,
                                             const std::string& scratchPath);

}  // namespace pelora::test
