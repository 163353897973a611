// Making one thumbnail: the database first, and only on a miss a decode with
// the thumbnail box as the size hint, a fit into 80 x 66, a conversion to 24
// bits and a new record. Safe to call from several threads at once.
#pragma once

#include <cstdint>
#include <string>

#include "browser/ThumbStore.h"
#include "image/OwnedRecord.h"

namespace pelora {

inline constexpr int kThumbBoxWidth = 80;
inline constexpr int kThumbBoxHeight = 66;

struct Thumbnail {
    OwnedRecord image;       // 24 bits, one picture; no pixels when the result is not 0
    int32_t imageWidth = 0;  // of the source
    int32_t imageHeight = 0;
    uint16_t bitCount = 0;
    bool hit = false;     // came from the database
    bool stored = false;  // made, and now in the database
};

// What one pass over a folder's files keeps between them: the folder's node
// and where the last lookup ended, so a pass in chain order reads each
// record once.
struct ThumbPassCursor {
    std::string folder;
    FolderLookup lookup;
    uint32_t resumeAt = 0;
};

// Fills thumb for the file at path (an absolute path) whose time key is
// timeKey. Returns 0, or the failing decoder's result code; a failed decode
// stores nothing. A hit whose stream does not decode is a miss: the database
// has mended itself, and the thumbnail is made and stored again. When the
// result is 0, either hit or stored is set, unless the database could not
// take the thumbnail. cursor may be null, or one per thread and pass.
[[nodiscard]] int MakeThumbnail(ThumbStore& store, const std::string& path, uint32_t timeKey,
                                Thumbnail& thumb, ThumbPassCursor* cursor = nullptr);

}  // namespace pelora
