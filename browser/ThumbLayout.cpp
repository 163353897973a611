/*
 * Converts the packed on-disk structures to and from bytes field by field. Each field sits at its
 * offsetof in the packed struct, and integers go through the little-endian store and load helpers,
 * so the files read the same on any host. Record headers travel as ThumbInfo, which has no name
 * length; that length is passed in and handed back separately.
 */
#include "browser/ThumbLayout.h"

#include <cstring>

#include "image/ByteReader.h"

namespace pelora {

void EncodeNode(const ThumbDirNode& node, uint8_t out[kNodeSize]) {
    StoreLE32(out + offsetof(ThumbDirNode, firstChild), node.firstChild);
    // The name is copied as raw bytes, all 100 of them with the padding; a byte array needs no
    // byte-order conversion.
    std::memcpy(out + offsetof(ThumbDirNode, name), node.name, sizeof node.name);
    StoreLE32(out + offsetof(ThumbDirNode, nextSibling), node.nextSibling);
    StoreLE32(out + offsetof(ThumbDirNode, firstFile), node.firstFile);
}

ThumbDirNode DecodeNode(const uint8_t in[kNodeSize]) {
    ThumbDirNode node{};
    node.firstChild = LoadLE32(in + offsetof(ThumbDirNode, firstChild));
    std::memcpy(node.name, in + offsetof(ThumbDirNode, name), sizeof node.name);
    node.nextSibling = LoadLE32(in + offsetof(ThumbDirNode, nextSibling));
    node.firstFile = LoadLE32(in + offsetof(ThumbDirNode, firstFile));
    return node;
}

void EncodeRecordHeader(const ThumbInfo& info, uint16_t nameLength,
                        uint8_t out[kRecordHeaderSize]) {
    // Height comes first in the file at offset 0, width at 2 and bitCount at 4.
    StoreLE16(out + offsetof(ThumbFileRecord, height), info.height);
    StoreLE16(out + offsetof(ThumbFileRecord, width), info.width);
    StoreLE16(out + offsetof(ThumbFileRecord, bitCount), info.bitCount);
    StoreLE32(out + offsetof(ThumbFileRecord, thumbOffset), info.thumbOffset);
    StoreLE32(out + offsetof(ThumbFileRecord, timeKey), info.timeKey);
    StoreLE32(out + offsetof(ThumbFileRecord, prev), info.prev);
    StoreLE32(out + offsetof(ThumbFileRecord, next), info.next);
    StoreLE16(out + offsetof(ThumbFileRecord, nameLength), nameLength);
}

ThumbInfo DecodeRecordHeader(const uint8_t in[kRecordHeaderSize], uint16_t& nameLength) {
    ThumbInfo info;
    info.height = LoadLE16(in + offsetof(ThumbFileRecord, height));
    info.width = LoadLE16(in + offsetof(ThumbFileRecord, width));
    info.bitCount = LoadLE16(in + offsetof(ThumbFileRecord, bitCount));
    info.thumbOffset = LoadLE32(in + offsetof(ThumbFileRecord, thumbOffset));
    info.timeKey = LoadLE32(in + offsetof(ThumbFileRecord, timeKey));
    info.prev = LoadLE32(in + offsetof(ThumbFileRecord, prev));
    info.next = LoadLE32(in + offsetof(ThumbFileRecord, next));
    // The length counts the NUL, so "a.jpg" reads as 6; the name bytes follow at
    // kRecordHeaderSize.
    nameLength = LoadLE16(in + offsetof(ThumbFileRecord, nameLength));
    return info;
}

}  // namespace pelora
