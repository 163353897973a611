// The byte layouts of the three thumbnail database files. Every integer is
// little-endian; offsets count from the start of their file and 0 means none.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pelora {

inline constexpr uint32_t kThumbHeaderSize = 32;  // zero bytes that open each file

#pragma pack(push, 1)
// One path component in image.ddf.
struct ThumbDirNode {
    uint32_t firstChild;
    char name[100];  // NUL-terminated, zero-padded
    uint32_t nextSibling;
    uint32_t firstFile;  // first record of this folder in image.dff
};

// The fixed part of one record in image.dff; the name follows it.
struct ThumbFileRecord {
    uint16_t height;  // of the source image
    uint16_t width;
    uint16_t bitCount;
    uint32_t thumbOffset;  // JPEG stream in image.dtf
    uint32_t timeKey;
    uint32_t prev;
    uint32_t next;
    uint16_t nameLength;  // including the NUL
};
#pragma pack(pop)

static_assert(sizeof(ThumbDirNode) == 112);
static_assert(offsetof(ThumbDirNode, name) == 4);
static_assert(offsetof(ThumbDirNode, nextSibling) == 104);
static_assert(offsetof(ThumbDirNode, firstFile) == 108);
static_assert(sizeof(ThumbFileRecord) == 24);
static_assert(offsetof(ThumbFileRecord, thumbOffset) == 6);
static_assert(offsetof(ThumbFileRecord, timeKey) == 10);
static_assert(offsetof(ThumbFileRecord, prev) == 14);
static_assert(offsetof(ThumbFileRecord, next) == 18);
static_assert(offsetof(ThumbFileRecord, nameLength) == 22);

inline constexpr uint32_t kNodeSize = sizeof(ThumbDirNode);
inline constexpr uint32_t kRecordHeaderSize = sizeof(ThumbFileRecord);
inline constexpr size_t kMaxComponentLength = sizeof(ThumbDirNode::name) - 1;

// What a lookup returns: the first 22 bytes of a record.
struct ThumbInfo {
    uint16_t height = 0;
    uint16_t width = 0;
    uint16_t bitCount = 0;
    uint32_t thumbOffset = 0;
    uint32_t timeKey = 0;
    uint32_t prev = 0;
    uint32_t next = 0;
};

// Encoding and decoding in file byte order, whatever the host's.
void EncodeNode(const ThumbDirNode& node, uint8_t out[kNodeSize]);
[[nodiscard]] ThumbDirNode DecodeNode(const uint8_t in[kNodeSize]);
void EncodeRecordHeader(const ThumbInfo& info, uint16_t nameLength, uint8_t out[kRecordHeaderSize]);
[[nodiscard]] ThumbInfo DecodeRecordHeader(const uint8_t in[kRecordHeaderSize],
                                           uint16_t& nameLength);

}  // namespace pelora
