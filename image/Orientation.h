// Showing a photograph the way the camera was held: the eight orientation
// values of EXIF and TIFF (1 upright; 2 mirrored; 3 upside down; 4 flipped;
// 5 transposed; 6 turned a quarter clockwise to be upright; 7 transverse;
// 8 turned a quarter anticlockwise), applied once to a loaded picture.
#pragma once

#include <cstdint>

#include "image/ImageRecord.h"

namespace pelora {

// Whether loaded pictures are turned upright ("Info" / "autoRotate"); on
// unless the program turns it off. Process-wide, read by every loader.
void SetAutoRotate(bool on);
[[nodiscard]] bool AutoRotate();

// Whether the orientation puts the stored rows upright as columns, so that
// the picture as shown has width and height exchanged.
[[nodiscard]] constexpr bool SwapsSides(int orientation) {
    return orientation >= 5 && orientation <= 8;
}

// Applies image.pendingTurn (2 to 8) to the main picture: new pixels, width
// and height (and the source's size) exchanged where the turn asks for it;
// pendingTurn becomes 1. Does nothing for 0 or 1 or a picture not Complete.
// Returns 0, or 4 when the new pixels cannot be allocated (the record is
// unchanged then).
[[nodiscard]] int TurnUpright(ImageRecord& image);

}  // namespace pelora
