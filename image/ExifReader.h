// The few things the browser wants from a photograph's EXIF block: how the
// camera was held, and where the small JPEG preview of IFD1 lies. Every
// offset is checked against the block; anything out of place is treated as
// absent.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pelora {

struct ExifInfo {
    uint16_t orientation = 0;      // 1 to 8; 0 when absent or out of range
    size_t orientationOffset = 0;  // of the value's two bytes in the block; 0 when absent
    bool bigEndian = false;        // "MM" byte order
    size_t thumbnailOffset = 0;    // of the preview's JPEG stream in the block
    size_t thumbnailLength = 0;    // 0 when there is no usable preview
};

// The APP1 payload that starts "Exif\0\0" (the bytes after the segment's
// length word). Returns false when it is no EXIF block at all.
bool ReadExif(const uint8_t* block, size_t size, ExifInfo& info);

// Rewrites the orientation value in place to `orientation`; false when the
// block holds no orientation tag.
bool WriteExifOrientation(uint8_t* block, size_t size, uint16_t orientation);

// Finds the first EXIF APP1 segment among the markers in front of a JPEG
// file's first scan; on success block/size point into `file`.
bool FindExifSegment(const uint8_t* file, size_t size, const uint8_t*& block, size_t& blockSize);

}  // namespace pelora
