// JPEG files over libjpeg: a loader that can decode at 1/2, 1/4 or 1/8 of the
// size, a saver, and two stream entry points for the thumbnail database, which
// keeps its thumbnails as JPEG streams inside one open data file.
#pragma once

#include <cstdint>
#include <cstdio>

#include "image/ImageRecord.h"

namespace pelora {

// On entry image.header.biWidth / biHeight hold the box the caller will show
// the picture in (0 = any); scalePercent 1 to 49 asks for a reduced decode
// when no box is given.
[[nodiscard]] int LoadJpeg(const char* path, ImageRecord& image, int scalePercent);
// As LoadJpeg with the box, for a thumbnail: a JPEG preview in the EXIF block
// that has the picture's proportions and covers the box's fit is decoded
// instead (sourceWidth / sourceHeight stay the picture's), and a progressive
// picture reduced to an eighth decodes only its DC scans.
[[nodiscard]] int LoadJpegThumbnail(const char* path, ImageRecord& image);
// options[0] is the quality, 0 to 100; a negative quality writes nothing.
[[nodiscard]] int SaveJpeg(const char* path, const ImageRecord& image, const int32_t options[4]);

// Decodes the JPEG stream that starts at offset of an open file, at full
// size; the file stays open. A stream cut short or corrupt gives 2, even
// where libjpeg could fill it in. Call it through GuardedLoad, as every
// loader.
[[nodiscard]] int LoadJpegStream(ImageRecord& image, std::FILE* file, int64_t offset);
// Appends the JPEG encoding of image (libjpeg's default quality) to the end of
// an open file; the file stays open.
[[nodiscard]] int AppendJpegStream(const ImageRecord& image, std::FILE* file);

}  // namespace pelora
