// Macintosh QuickDraw pictures (PICT 1 and 2): the first bitmap or pixel map
// in, stored the right way up. Only reached by its format code. No saver.
#pragma once

#include <cstdint>

#include "image/ImageRecord.h"

namespace pelora {

[[nodiscard]] int LoadPict(const char* path, ImageRecord& image, int option);

}  // namespace pelora
