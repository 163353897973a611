/*
 * Converts between stored logical fonts and colour references and their Qt forms, and scales a
 * device-independent bitmap into a small RGB32 preview. The font conversions go through the
 * screen's vertical dpi; the preview reads the bitmap's rows with their 4-byte padding and samples
 * the nearest source pixel.
 */
#include "dialogs/BlockEdge.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pondel {

QFont FontFromLogical(const LogicalFont& font, double dpiY) {
    // One more byte than the field, zero-filled, so a face name that fills the field still ends.
    char face[sizeof font.faceName + 1] = {};
    std::memcpy(face, font.faceName, sizeof font.faceName);
    QFont result(QString::fromUtf8(face));
    const double pixels = std::abs(double(font.height));
    // A negative height is taken by its magnitude: 16 pixels at 96 dpi give 16 × 72 / 96 = 12
    // points; a zero height or dpi leaves the default size.
    if (pixels > 0 && dpiY > 0) result.setPointSizeF(pixels * 72.0 / dpiY);
    // Weights from 600 up count as bold.
    result.setWeight(font.weight >= 600 ? QFont::Bold : QFont::Normal);
    result.setItalic(font.italic != 0);
    result.setUnderline(font.underline != 0);
    result.setStrikeOut(font.strikeOut != 0);
    return result;
}

LogicalFont LogicalFromFont(const QFont& font, double dpiY) {
    LogicalFont result{};
    // A font with no point size is taken as 12 points.
    const double points = font.pointSizeF() > 0 ? font.pointSizeF() : 12.0;
    // Stored negative: 12 points at 96 dpi give -16.
    result.height = -int(std::lround(points * dpiY / 72.0));
    result.weight = font.bold() ? 700 : 400;
    result.italic = font.italic() ? 1 : 0;
    result.underline = font.underline() ? 1 : 0;
    result.strikeOut = font.strikeOut() ? 1 : 0;
    const QByteArray face = font.family().toUtf8();
    // Cut at a character boundary so the name stays valid UTF-8.
    qsizetype length = std::min<qsizetype>(face.size(), sizeof result.faceName - 1);
    // A byte of the form 10xxxxxx continues a character, so the cut moves back to the character's
    // first byte; the zeroed tail of the field ends the name.
    while (length > 0 && length < face.size() && (uint8_t(face[length]) & 0xC0) == 0x80)
        --length;
    std::memcpy(result.faceName, face.constData(), size_t(length));
    return result;
}

QColor ColourFromReference(uint32_t reference) {
    // The reference keeps red in the low byte, then green, then blue: 0x00FF8000 gives red 0,
    // green 128, blue 255.
    return QColor(int(reference & 0xFF), int((reference >> 8) & 0xFF),
                  int((reference >> 16) & 0xFF));
}

uint32_t ReferenceFromColour(const QColor& colour) {
    return uint32_t(colour.red()) | uint32_t(colour.green()) << 8 | uint32_t(colour.blue()) << 16;
}

namespace {

QRgb PaletteColour(const DibImage& image, unsigned index) {
    // The index is masked to the 256 entries; each entry holds blue, green, red in that order.
    const uint8_t* entry = image.palette[index & 0xFF];
    return qRgb(entry[2], entry[1], entry[0]);
}

// The colour of pixel `x` in one bottom-up row.
QRgb PixelAt(const DibImage& image, const uint8_t* row, int x) {
    switch (image.header.bitCount) {
        case 1:
            // One bit per pixel, the highest bit first: pixel 9 is bit 6 of byte 1.
            return PaletteColour(image, (row[x >> 3] >> (7 - (x & 7))) & 1);
        case 4:
            // Two pixels per byte, the even pixel in the high nibble.
            return PaletteColour(image, (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4);
        case 8:
            return PaletteColour(image, row[x]);
        case 16: {
            const unsigned v = unsigned(row[2 * x]) | unsigned(row[2 * x + 1]) << 8;
            // Five bits widened to eight by repeating their top bits: 31 gives 255, 16 gives 132.
            const auto expand = [](unsigned five) { return int((five << 3) | (five >> 2)); };
            // The 16-bit value holds red in bits 10 to 14, green in 5 to 9 and blue in 0 to 4.
            return qRgb(expand((v >> 10) & 31), expand((v >> 5) & 31), expand(v & 31));
        }
        case 24:
            // Bytes are stored blue, green, red; at 32 bits the fourth byte is not read.
            return qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
        default:  // 32
            return qRgb(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
    }
}

}  // namespace

QImage PreviewFromDib(const DibImage* image, int maxSide) {
    if (image == nullptr || image->bits == nullptr || maxSide <= 0) return {};
    const DibHeader& header = image->header;
    const int depth = header.bitCount;
    if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32)
        return {};
    const int width = header.width;
    // A negative height marks rows stored top-down.
    const int height = header.height < 0 ? -header.height : header.height;
    // A height of INT32_MIN has no positive magnitude in an int, so it is refused.
    if (width <= 0 || height <= 0 || header.height == INT32_MIN) return {};
    // Rows are padded to 4 bytes: width 10 at 24 bits gives (240 + 31) / 32 × 4 = 32 bytes.
    const int64_t stride = (int64_t(width) * depth + 31) / 32 * 4;
    // Only shrinks: 800 × 600 with maxSide 200 gives scale 0.25 and a 200 × 150 preview; smaller
    // images keep their size.
    const double scale = std::min(1.0, double(maxSide) / double(std::max(width, height)));
    const int outW = std::max(1, int(width * scale));
    const int outH = std::max(1, int(height * scale));
    QImage out(outW, outH, QImage::Format_RGB32);
    if (out.isNull()) return {};
    const bool topDown = header.height < 0;
    for (int y = 0; y < outH; ++y) {
        // Nearest sampling: output row y takes source row y × height / outH, in 64 bits so the
        // product cannot overflow.
        const int srcY = int(int64_t(y) * height / outH);
        // Bottom-up bitmaps store the top row last.
        const int storedRow = topDown ? srcY : height - 1 - srcY;
        const uint8_t* row = image->bits + stride * storedRow;
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < outW; ++x)
            line[x] = PixelAt(*image, row, int(int64_t(x) * width / outW));
    }
    return out;
}

}  // namespace pondel
