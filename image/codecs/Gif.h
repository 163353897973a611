// GIF 87a and 89a, still and animated, read into a record and a frame chain.
// There is no GIF writer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/ImageRecord.h"

namespace pelora {

[[nodiscard]] int LoadGif(const char* path, ImageRecord& image, int option);

// The same as LoadGif on a file already in memory (call it through GuardedLoad).
[[nodiscard]] int DecodeGif(const uint8_t* data, size_t size, ImageRecord& image);

// Frame disposal methods kept from the graphic control extension.
enum GifDisposal : int32_t {
    kDisposeUnspecified = 0,
    kDisposeKeep = 1,
    kDisposeToBackground = 2,
    kDisposeToPrevious = 3,
};

}  // namespace pelora
