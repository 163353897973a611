/*
 * Turns the print dialog's millimetre layout into device dots and paints the copies. Every length
 * passes through MillimetresToDots, which clamps to ±kMaxDots, so out-of-range layout values
 * cannot overflow an int. MulDiv and PrinterFontHeight rescale font heights from points to dots.
 * FontOf builds a QFont from a logical-font record. PrintPages rewrites the block's header and
 * footer fonts and rectangles in place, so a block must come fresh from the dialog for each call.
 */
#include "viewer/PrintPages.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace pelora {

float DotsPerMillimetre(int dotsPerInch) {
    // The factor is 1/25.4: 600 dpi gives about 23.62 dots per millimetre.
    return float(dotsPerInch * 0.03937007874015748);
}

int UsableResolution(int printerResolution, int deviceDotsPerInch) {
    if (printerResolution > 0) return printerResolution;
    if (deviceDotsPerInch > 0) return deviceDotsPerInch;
    return pondel::kPdfPrinterDpi;
}

int MillimetresToDots(float millimetres, float dotsPerMillimetre) {
    const float dots = millimetres * dotsPerMillimetre;
    // Converting a NaN or out-of-range float to int is undefined, so the value is checked and
    // clamped first; 1e30 mm becomes kMaxDots.
    if (std::isnan(dots)) return 0;
    return int(std::clamp(dots, float(-kMaxDots), float(kMaxDots)));
}

QRect ImageRectInDots(const pondel::PrintSettingsBlock& block, float dotsPerMillimetre) {
    // QRect takes left, top, width and height, so the block's width and height are used directly
    // rather than as corners.
    return {MillimetresToDots(block.imageLeft, dotsPerMillimetre),
            MillimetresToDots(block.imageTop, dotsPerMillimetre),
            MillimetresToDots(block.imageWidth, dotsPerMillimetre),
            MillimetresToDots(block.imageHeight, dotsPerMillimetre)};
}

pondel::MillimetreRect RectInDots(const pondel::MillimetreRect& rect, float dotsPerMillimetre) {
    // These stay corners; PageText::paint subtracts them to get the width and height.
    return {MillimetresToDots(float(rect.left), dotsPerMillimetre),
            MillimetresToDots(float(rect.top), dotsPerMillimetre),
            MillimetresToDots(float(rect.right), dotsPerMillimetre),
            MillimetresToDots(float(rect.bottom), dotsPerMillimetre)};
}

int MulDiv(int a, int b, int c) {
    if (c == 0) return 0;
    // A product of two ints always fits in 64 bits.
    const int64_t product = int64_t(a) * b;
    const int64_t half = std::llabs(c) / 2;
    // Round the magnitude, then give it the quotient's sign.
    int64_t quotient = (std::llabs(product) + half) / std::llabs(c);
    if ((product < 0) != (c < 0)) quotient = -quotient;
    // The lower bound is INT32_MIN+1, so negating the result in PrinterFontHeight cannot overflow.
    return int(std::clamp<int64_t>(quotient, INT32_MIN + 1, INT32_MAX));
}

int PrinterFontHeight(int height, int verticalDotsPerInch) {
    // Example: 12 points at 600 dpi gives -MulDiv(12, 600, 72) = -100.
    return -MulDiv(height, verticalDotsPerInch, 72);
}

QFont FontOf(const pondel::LogicalFont& font) {
    QFont qfont(
        QString::fromUtf8(font.faceName, int(strnlen(font.faceName, sizeof font.faceName))));
    // A negative height is the characters' height (the pixel size); a
    // positive one is the cell's, ascent plus descent, which the pixel size
    // is scaled to.
    int pixels = std::abs(std::clamp(font.height, -kMaxDots, kMaxDots));
    if (font.height > 0) {
        constexpr int kProbePixels = 1000;
        QFont probe = qfont;
        probe.setPixelSize(kProbePixels);
        const qreal cell = QFontMetricsF(probe).height();
        // The cell is measured at a 1000-pixel probe and the pixel size scaled to fit: a probe
        // cell of 1150 and a wanted cell of 115 give 100 pixels.
        if (cell > 0) pixels = std::max(1, int(std::lround(pixels * kProbePixels / cell)));
    }
    // A zero height keeps the font's default size.
    if (pixels > 0) qfont.setPixelSize(pixels);
    // The weight is clamped into QFont's 1..1000; 0 keeps the default weight.
    if (font.weight > 0) qfont.setWeight(QFont::Weight(std::clamp(font.weight, 1, 1000)));
    qfont.setItalic(font.italic != 0);
    qfont.setUnderline(font.underline != 0);
    qfont.setStrikeOut(font.strikeOut != 0);
    return qfont;
}

namespace {

// One of the texts above or below the picture.
struct PageText {
    // The read is bounded by strnlen with the header field's size, for the footer too, so an
    // unterminated field stops at the field's end.
    const char* text;  // a zero-terminated field of 256 bytes
    pondel::LogicalFont& font;
    uint32_t colour;  // 0x00BBGGRR
    // The font and rect are references into the block, which is how convert writes its results
    // back.
    pondel::MillimetreRect& rect;
    int32_t alignment;

    [[nodiscard]] QString string() const {
        return QString::fromUtf8(
            text, int(strnlen(text, sizeof(pondel::PrintSettingsBlock::headerText))));
    }
    [[nodiscard]] bool empty() const { return text[0] == '\0'; }

    // Font height and rectangle from the dialog's units to the device's.
    void convert(int verticalDotsPerInch, float dotsPerMillimetre) {
        font.height = PrinterFontHeight(font.height, verticalDotsPerInch);
        rect = RectInDots(rect, dotsPerMillimetre);
    }

    void paint(QPainter& painter) const {
        painter.setFont(FontOf(font));
        painter.setPen(
            QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF)));
        // 1 centres, 2 aligns right, and any other value aligns left.
        const Qt::Alignment horizontal = alignment == 1   ? Qt::AlignHCenter
                                         : alignment == 2 ? Qt::AlignRight
                                                          : Qt::AlignLeft;
        const QRect box(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
        painter.drawText(box, int(horizontal | Qt::AlignTop), string());
    }
};

}  // namespace

PrintOutcome PrintPages(QPagedPaintDevice& device, int resolution,
                        pondel::PrintSettingsBlock& block, const QImage& picture) {
    // This is checked before the painter begins, so no job is started.
    if (block.copies < 1) return PrintOutcome::NoCopies;
    const float dotsPerMillimetre = DotsPerMillimetre(resolution);
    const QRect imageRect = ImageRectInDots(block, dotsPerMillimetre);
    PageText header{block.headerText, block.headerFont, block.headerColour, block.headerRect,
                    block.headerAlignment};
    PageText footer{block.footerText, block.footerFont, block.footerColour, block.footerRect,
                    block.footerAlignment};

    QPainter painter;
    if (!painter.begin(&device)) return PrintOutcome::StartFailed;
    // The device's vertical dots per inch comes first here, and `resolution` is only the fallback.
    const int verticalDotsPerInch = UsableResolution(device.logicalDpiY(), resolution);
    for (int page = 0; page < block.copies; ++page) {
        // The first page comes with the painter; each further one is asked for.
        if (page > 0 && !device.newPage()) {
            // Only a QPrinter can abort and drop the pages already sent; other devices are just
            // ended.
            if (auto* printer = dynamic_cast<QPrinter*>(&device)) printer->abort();
            painter.end();
            return PrintOutcome::PageFailed;
        }
        for (PageText* text : {&header, &footer}) {
            if (text->empty()) continue;
            // Converting on the first page only lets later copies reuse the converted values;
            // converting again would scale them twice.
            if (page == 0) text->convert(verticalDotsPerInch, dotsPerMillimetre);
        }
        if (!header.empty()) header.paint(painter);
        // drawImage stretches the picture to fill imageRect.
        painter.drawImage(imageRect, picture);
        if (!footer.empty()) footer.paint(painter);
    }
    // A failing end() counts as PageFailed.
    return painter.end() ? PrintOutcome::Printed : PrintOutcome::PageFailed;
}

}  // namespace pelora
