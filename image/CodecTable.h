// The one table from format code to loader and saver.
#pragma once

#include <cstdint>

#include "image/ImageRecord.h"

namespace pelora {

// Fills image from the file at path. option is the caller's decode option
// (the JPEG loader's scale percentage); other loaders ignore it. A loader only
// returns its result code: a failed one may leave pictures behind or throw,
// so callers run it through GuardedLoad (image/GuardedLoad.h).
using LoadFunc = int (*)(const char* path, ImageRecord& image, int option);
// Writes image to path; options are the saver's four option words.
using SaveFunc = int (*)(const char* path, const ImageRecord& image, const int32_t options[4]);

struct Codec {
    LoadFunc load;  // null: the code cannot be read
    SaveFunc save;  // null: the code cannot be written
};

// The codec of a format code; both members null for codes without one.
[[nodiscard]] Codec CodecFor(int formatCode);

// Adds the codec of a code that lives outside this library (the metafile
// codec links Qt, which this layer does not). Call before loading starts.
void RegisterCodec(int formatCode, Codec codec);

// Tests put a codec of their own in place of a code's; an empty Codec{}
// restores the table's.
void OverrideCodecForTesting(int formatCode, Codec codec);

}  // namespace pelora
