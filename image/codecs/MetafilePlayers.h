// Record players: walk a metafile's records and draw them on a canvas.
#pragma once

#include <QImage>
#include <cstddef>
#include <cstdint>

namespace pelora::metafile {

// Plays the WMF records that start at `records` (after the standard header)
// onto `target`, fitting SetWindowExt to the picture as the loader requires.
// The bitmaps inside the records may take bitmapAllowance bytes: one that
// would take more is not drawn, and pattern brushes keep theirs while the
// picture is played.
void PlayWmf(const uint8_t* data, size_t size, QImage& target, uint64_t bitmapAllowance);

// Plays a whole EMF (header record first) into the whole of `target`; the
// bitmaps inside its records as for PlayWmf.
void PlayEmf(const uint8_t* data, size_t size, QImage& target, uint64_t bitmapAllowance);

// A bitmap held in a metafile record as a QImage (RGB32 or ARGB32 when it
// carries alpha); null when damaged, or when converting it would hold more
// than allowance bytes.
[[nodiscard]] QImage DibToImage(const uint8_t* info, size_t infoSize, const uint8_t* bits,
                                size_t bitsSize, uint64_t allowance);
// What a pattern brush's image keeps of the allowance.
[[nodiscard]] uint64_t KeptBytes(const QImage& image);
// The length of a packed bitmap's header, masks and colour table; 0 if damaged.
[[nodiscard]] size_t PackedDibInfoSize(const uint8_t* dib, size_t size);

}  // namespace pelora::metafile
