// The settings block's Windows records met with Qt's types at the block's
// edge: logical fonts, colour references and the bitmap handed over.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>

#include "dialogs/PondelInterface.h"

namespace pondel {

// A logical font as a QFont; the height (pixels at `dpiY`) becomes a point size.
[[nodiscard]] QFont FontFromLogical(const LogicalFont& font, double dpiY);
// A QFont as a logical font, its point size as a height of `dpiY` pixels.
[[nodiscard]] LogicalFont LogicalFromFont(const QFont& font, double dpiY);

[[nodiscard]] QColor ColourFromReference(uint32_t reference);  // 0x00BBGGRR
[[nodiscard]] uint32_t ReferenceFromColour(const QColor& colour);

// The bitmap as a top-down RGB picture of at most `maxSide` pixels on its
// longer side (sampled, never read beyond its rows); null for a bitmap it
// cannot read.
[[nodiscard]] QImage PreviewFromDib(const DibImage* image, int maxSide);

}  // namespace pondel
