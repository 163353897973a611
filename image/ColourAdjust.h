// Shifts the colours of a picture in the RGB, CMYK, HSI or HLS model, in
// place and without allocating: palette pictures through their palette,
// others pixel by pixel (24 bits, or 32 bits with the fourth byte kept).
#pragma once

#include <cstdint>

#include "image/ImageRecord.h"

namespace pelora {

enum ColourModel : int { kModelRgb = 0, kModelCmyk = 1, kModelHsi = 2, kModelHls = 3 };

// a, b, c are the model's three slider values. Returns 0; a null record or an
// unknown model changes nothing.
int AdjustColours(ImageRecord* image, int model, int16_t a, int16_t b, int16_t c);

// The same with the viewer's packed arguments: the model in the high and a in
// the low 16 bits of the first word, b in the high and c in the low 16 bits of
// the second.
int AdjustColoursPacked(ImageRecord* image, uint32_t modelAndA, uint32_t bAndC);

// One colour through one model, as AdjustColours changes each palette entry
// and pixel.
void AdjustColour(int model, int a, int b, int c, uint8_t& red, uint8_t& green, uint8_t& blue);

}  // namespace pelora
