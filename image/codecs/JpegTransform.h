// Lossless quarter turns and mirrors of a JPEG file: the coded blocks are
// rearranged (libjpeg-turbo's transform functions), nothing is decoded and
// encoded again, and the file's markers are kept.
#pragma once

namespace pelora {

enum class JpegTransformOp { Rotate90, Rotate180, Rotate270, Mirror, Flip };

// Rewrites the JPEG file at `path` turned clockwise or mirrored as it is
// shown: when pictures are shown upright by their orientation, the file's
// EXIF orientation goes into the turn and the tag is rewritten as 1. The new
// file replaces the old one only when it is complete (its permissions kept).
// 0; kRefused when the picture's size is not a whole number of coding blocks
// along the edges the transform moves (it would not be lossless); kDamaged
// when libjpeg-turbo cannot read the file; kFileError, kNoMemory otherwise.
[[nodiscard]] int TransformJpegFile(const char* path, JpegTransformOp op);

}  // namespace pelora
