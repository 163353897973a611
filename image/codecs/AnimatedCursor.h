// Windows animated cursors (ani): a RIFF "ACON" file of icon chunks, played
// with per-picture rates and an optional sequence. There is no writer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/ImageRecord.h"

namespace pelora {

[[nodiscard]] int LoadAnimatedCursor(const char* path, ImageRecord& image, int option);

// The same as LoadAnimatedCursor on a file already in memory (call it through
// GuardedLoad).
[[nodiscard]] int DecodeAnimatedCursor(const uint8_t* data, size_t size, ImageRecord& image);

}  // namespace pelora
