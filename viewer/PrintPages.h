// The pages of the viewer's Print command, apart from any dialog: the
// layout the print dialog chose (in millimetres) turned into printer dots,
// the header and footer fonts at the printer's resolution, and the pages
// (header, picture, footer) painted on any paged device.
#pragma once

#include <QFont>
#include <QRect>

#include "dialogs/PondelInterface.h"

class QImage;
class QPagedPaintDevice;

namespace pelora {

// Dots per millimetre of a printer that prints at `dotsPerInch`, as a float.
[[nodiscard]] float DotsPerMillimetre(int dotsPerInch);
// The resolution to scale by: the printer's when positive, else the device's
// own vertical dots per inch, else 600 (the PDF printer's).
[[nodiscard]] int UsableResolution(int printerResolution, int deviceDotsPerInch);

// Millimetres times dots per millimetre, truncated towards zero; values
// beyond any paper are held at +-kMaxDots and NaN counts as 0.
inline constexpr int kMaxDots = 1 << 24;
[[nodiscard]] int MillimetresToDots(float millimetres, float dotsPerMillimetre);
// The picture's place: left, top, width and height of the block in dots.
[[nodiscard]] QRect ImageRectInDots(const pondel::PrintSettingsBlock& block,
                                    float dotsPerMillimetre);
// Each of the four values times dots per millimetre, truncated.
[[nodiscard]] pondel::MillimetreRect RectInDots(const pondel::MillimetreRect& rect,
                                                float dotsPerMillimetre);

// a x b / c rounded to the nearest integer, halves away from zero; 0 for a
// zero divisor, held within the int range.
[[nodiscard]] int MulDiv(int a, int b, int c);
// The height a font stored as `height` is created with on a printer of
// `verticalDotsPerInch`: -(height x dots per inch / 72), rounded.
[[nodiscard]] int PrinterFontHeight(int height, int verticalDotsPerInch);
// The font a logical-font record describes, its height in device pixels
// (negative: of the characters; positive: of the whole cell).
[[nodiscard]] QFont FontOf(const pondel::LogicalFont& font);

enum class PrintOutcome {
    Printed,      // every copy is a page
    NoCopies,     // copies below 1: nothing was started
    StartFailed,  // the device would not take a painter
    PageFailed,   // a new page (or the end of the document) failed
};

// Prints block.copies identical pages on `device` at `resolution` dots per
// inch (see UsableResolution); its coordinates count from the paper's
// corner. On the first page the header and footer fonts and rectangles of
// `block` are converted to the device in place, once for the whole job.
[[nodiscard]] PrintOutcome PrintPages(QPagedPaintDevice& device, int resolution,
                                      pondel::PrintSettingsBlock& block, const QImage& picture);

}  // namespace pelora
