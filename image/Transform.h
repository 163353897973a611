// Rotation, mirroring and flipping of a still picture. Each returns a new
// block (a copy of the record with new pixels and its owner's loaded depth),
// or null; the source is not changed and the caller frees the block with
// FreeSnapshot. Pictures of other depths than 8 and 24 are rotated and
// mirrored as 24-bit pictures.
#pragma once

#include <cstdint>

#include "image/ImageRecord.h"

namespace pelora {

// Turns the picture by `degrees` clockwise; corners that no source pixel
// covers get the background (index 0 for 8-bit pictures). Multiples of 90
// degrees are exact: every row and column is kept.
[[nodiscard]] RecordSnapshot* RotateRecord(double degrees, const ImageRecord& image,
                                           uint16_t loadedBitCount, uint8_t red, uint8_t green,
                                           uint8_t blue);

// Left to right.
[[nodiscard]] RecordSnapshot* MirrorRecord(const ImageRecord& image, uint16_t loadedBitCount);

// Top to bottom, at any depth.
[[nodiscard]] RecordSnapshot* FlipRecord(const ImageRecord& image, uint16_t loadedBitCount);

}  // namespace pelora
