// Record players: walk a metafile's records and draw them on a canvas.
#pragma once

#include <QImage>
#include <cstddef>
#include <cstdint>

namespace pelora::metafile {

// Plays the WMF records that start at `records` (after the standard header)
// onto `target`, fitting SetWindowExt to the picture as the loader requires.
void PlayWmf(const uint8_t* data, size_t size, QImage& target);

// Plays a whole EMF (header record first) into the whole of `target`.
void PlayEmf(const uint8_t* data, size_t size, QImage& target);

// A bitmap held in a metafile record as a QImage (RGB32 or ARGB32 when it
// carries alpha); null when damaged.
[[nodiscard]] QImage DibToImage(const uint8_t* info, size_t infoSize, const uint8_t* bits,
                                size_t bitsSize);
// The length of a packed bitmap's header, masks and colour table; 0 if damaged.
[[nodiscard]] size_t PackedDibInfoSize(const uint8_t* dib, size_t size);

}  // namespace pelora::metafile
