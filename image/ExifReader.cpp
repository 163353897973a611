/*
 * Reads an EXIF APP1 payload far enough to find the orientation tag in IFD0 and the JPEG preview
 * that IFD1 describes. It can also rewrite the orientation in place, and it can locate the payload
 * inside a JPEG file. FindExifSegment walks the marker chain to hand a block to ReadExif, and
 * WriteExifOrientation reruns ReadExif and stores a new value at the offset it reported. TiffView
 * reads multi-byte values in the byte order named by the block's own mark, with offsets counted
 * from that mark. The offsets returned in ExifInfo count from the start of the block, so they
 * include the six header bytes.
 */
#include "image/ExifReader.h"

#include <cstring>

#include "image/ByteReader.h"

namespace pelora {
namespace {

constexpr size_t kHeaderSize = 6;  // "Exif\0\0"
// Each directory entry is a two-byte tag, a two-byte type, a four-byte count and a four-byte value
// or value offset.
constexpr size_t kEntrySize = 12;
constexpr uint16_t kTagOrientation = 0x0112;
constexpr uint16_t kTagCompression = 0x0103;
constexpr uint16_t kTagThumbnailOffset = 0x0201;
constexpr uint16_t kTagThumbnailLength = 0x0202;
constexpr uint16_t kTypeShort = 3;
constexpr uint16_t kTypeLong = 4;
constexpr uint16_t kCompressionOldJpeg = 6;

// The TIFF structure inside the block: offsets count from its byte-order mark.
struct TiffView {
    const uint8_t* data;
    size_t size;
    bool bigEndian;

    // These reads are unchecked, so each caller first confirms the bytes lie inside `size`, as the
    // header length check and EntriesEnd do.
    uint16_t u16(size_t at) const { return bigEndian ? LoadBE16(data + at) : LoadLE16(data + at); }
    uint32_t u32(size_t at) const { return bigEndian ? LoadBE32(data + at) : LoadLE32(data + at); }
};

// One directory entry's short or long value, when it has count 1.
bool ScalarValue(const TiffView& tiff, size_t entry, uint32_t& value) {
    const uint16_t type = tiff.u16(entry + 2);
    // The count must be exactly 1 so that the value sits inline in the entry's last four bytes; a
    // short takes the first two of them.
    if (tiff.u32(entry + 4) != 1) return false;
    if (type == kTypeShort) {
        value = tiff.u16(entry + 8);
        return true;
    }
    if (type == kTypeLong) {
        value = tiff.u32(entry + 8);
        return true;
    }
    return false;
}

// Where the directory at `offset` ends its entries, or 0 when it does not fit.
size_t EntriesEnd(const TiffView& tiff, size_t offset) {
    // An offset below 8 would point into the TIFF header itself, and the subtraction form keeps
    // offset + 2 from wrapping.
    if (offset < 8 || offset > tiff.size || tiff.size - offset < 2) return 0;
    const size_t count = tiff.u16(offset);
    // Example: count 3 at offset 8 gives end 8 + 2 + 36 = 46, and the size must then be at least
    // 50 to hold the next-directory word.
    const size_t end = offset + 2 + count * kEntrySize;
    if (end + 4 > tiff.size) return 0;  // the next-directory word must fit too
    return end;
}

}  // namespace

bool ReadExif(const uint8_t* block, size_t size, ExifInfo& info) {
    info = ExifInfo{};
    // Fourteen bytes is the minimum: six header bytes plus the eight-byte TIFF header (mark, 42,
    // first directory offset).
    if (block == nullptr || size < kHeaderSize + 8 || std::memcmp(block, "Exif\0\0", 6) != 0)
        return false;
    TiffView tiff{block + kHeaderSize, size - kHeaderSize, false};
    if (tiff.data[0] == 'M' && tiff.data[1] == 'M') {
        tiff.bigEndian = true;
    } else if (tiff.data[0] != 'I' || tiff.data[1] != 'I') {
        return false;
    }
    // 42 is the fixed TIFF magic number that follows the byte-order mark.
    if (tiff.u16(2) != 42) return false;
    info.bigEndian = tiff.bigEndian;

    const size_t first = tiff.u32(4);
    const size_t firstEnd = EntriesEnd(tiff, first);
    if (firstEnd == 0) return true;  // an EXIF block, but nothing in it can be trusted
    // The loop stops at the first SHORT orientation entry even when its value is out of range,
    // which leaves orientation and its offset at 0.
    for (size_t entry = first + 2; entry < firstEnd; entry += kEntrySize) {
        uint32_t value = 0;
        if (tiff.u16(entry) == kTagOrientation && tiff.u16(entry + 2) == kTypeShort &&
            ScalarValue(tiff, entry, value)) {
            if (value >= 1 && value <= 8) {
                info.orientation = uint16_t(value);
                // This offset counts from the caller's block, so the six header bytes are added
                // back; WriteExifOrientation stores here.
                info.orientationOffset = kHeaderSize + entry + 8;
            }
            break;
        }
    }

    // IFD1, the preview's directory; a chain that points back is no preview.
    // Only these two directories are read, so no chain can keep the reader.
    const size_t second = tiff.u32(firstEnd);
    // An offset of 0 ends the chain.
    if (second == 0 || second == first) return true;
    const size_t secondEnd = EntriesEnd(tiff, second);
    if (secondEnd == 0) return true;
    // Compression defaults to old-style JPEG, so a directory without a compression tag still
    // counts as a preview.
    uint32_t offset = 0, length = 0, compression = kCompressionOldJpeg;
    for (size_t entry = second + 2; entry < secondEnd; entry += kEntrySize) {
        const uint16_t tag = tiff.u16(entry);
        uint32_t value = 0;
        // Entries whose count is not 1 or whose type is neither SHORT nor LONG are skipped, and a
        // later duplicate of a tag overrides an earlier one.
        if (!ScalarValue(tiff, entry, value)) continue;
        if (tag == kTagThumbnailOffset) offset = value;
        if (tag == kTagThumbnailLength) length = value;
        if (tag == kTagCompression) compression = value;
    }
    // A length of at least 4 keeps the two-byte start check below inside the stream.
    if (compression != kCompressionOldJpeg || offset == 0 || length < 4) return true;
    // This is written as a subtraction so that offset + length cannot wrap.
    if (offset > tiff.size || length > tiff.size - offset) return true;  // past the block
    const uint8_t* stream = tiff.data + offset;
    // The stream must begin with the JPEG start-of-image marker FF D8.
    if (stream[0] != 0xFF || stream[1] != 0xD8) return true;
    info.thumbnailOffset = kHeaderSize + offset;
    info.thumbnailLength = length;
    return true;
}

bool WriteExifOrientation(uint8_t* block, size_t size, uint16_t orientation) {
    ExifInfo info;
    // An out-of-range orientation is never recorded, so it leaves offset 0 and cannot be rewritten
    // here.
    if (!ReadExif(block, size, info) || info.orientationOffset == 0) return false;
    uint8_t* value = block + info.orientationOffset;
    if (info.bigEndian) {
        // The value is stored in the block's own byte order so that later reads see it the same
        // way.
        StoreBE16(value, orientation);
    } else {
        StoreLE16(value, orientation);
    }
    return true;
}

bool FindExifSegment(const uint8_t* file, size_t size, const uint8_t*& block, size_t& blockSize) {
    if (size < 4 || file[0] != 0xFF || file[1] != 0xD8) return false;
    size_t at = 2;
    // Each segment header needs four bytes: FF, the marker, and a two-byte big-endian length.
    while (at + 4 <= size) {
        if (file[at] != 0xFF) return false;
        const uint8_t marker = file[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) return false;  // scan or end: no more headers
        const size_t length = LoadBE16(file + at + 2);
        // The length counts its own two bytes but not the marker, and it must fit in what remains
        // of the file.
        if (length < 2 || length > size - at - 2) return false;
        // Only APP1 segments with the Exif header qualify; other APP1 payloads are stepped over.
        if (marker == 0xE1 && length - 2 >= kHeaderSize &&
            std::memcmp(file + at + 4, "Exif\0\0", 6) == 0) {
            block = file + at + 4;
            blockSize = length - 2;
            return true;
        }
        // Example: a segment at 2 with length 16 puts the next marker at 20.
        at += 2 + length;
    }
    return false;
}

}  // namespace pelora
